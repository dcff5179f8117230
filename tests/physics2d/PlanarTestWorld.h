#pragma once
// The world that the 2D physics tests run in: the entity world with the time manager, the 2D settings in
// their manager slot, the 2D classes with their message handlers, a recording component that keeps every
// contact message its entity receives, and the module started. Helpers make entities with bodies and box
// or circle colliders, and run fixed steps through the world.

#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/MeshRenderers.h"
#include "gfx/textures/Sprite.h"
#include "gfx/textures/TextureClasses.h"
#include "physics2d/PlanarColliderBase.h"
#include "physics2d/PlanarContactListener.h"
#include "physics2d/PlanarEdgeCollider.h"
#include "physics2d/PlanarJointKinds.h"
#include "physics2d/PlanarPhysicsMaterial.h"
#include "physics2d/PlanarPhysicsSettings.h"
#include "physics2d/PlanarPhysicsWorld.h"
#include "physics2d/PlanarPolygonCollider.h"
#include "physics2d/PlanarRigidBody.h"
#include "physics2d/PlanarShapeColliders.h"
#include "support/EntityTestWorld.h"
#include "world/EnableableComponent.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ComponentMessages.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"
#include "world/entities/NamedAsset.h"

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

namespace vireo {

// One contact message as a recorder saw it.
struct PlanarRecordedMessage {
    int messageId;
    Entity* receiver;
    // Trigger messages: the other collider. Collision messages: the record's colliderB or colliderA,
    // whichever is not on the receiver's side.
    PlanarColliderBase* other;
    bool flipped;
};

// A component that records the six contact messages.
class PlanarMessageRecorder : public Component {
public:
    static constexpr int32_t kClassId = 217;
    PlanarMessageRecorder(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    static std::vector<PlanarRecordedMessage>& log() {
        static std::vector<PlanarRecordedMessage> messages;
        return messages;
    }
    // Runs inside every delivery (after recording), when set.
    static std::function<void(const PlanarRecordedMessage&)>& onMessage() {
        static std::function<void(const PlanarRecordedMessage&)> hook;
        return hook;
    }
    // The transform-changed messages, apart from the contact log: the receiver and the change flags.
    static std::vector<std::pair<Entity*, int>>& transformChanges() {
        static std::vector<std::pair<Entity*, int>> changes;
        return changes;
    }
    static int handleTransformChanged(Object* component, int, MessageData* data) {
        transformChanges().emplace_back(static_cast<PlanarMessageRecorder*>(component)->getEntity(),
                                        data != nullptr ? data->getInt() : -1);
        return 1;
    }
    static int handle(Object* component, int messageId, MessageData* data) {
        auto* recorder = static_cast<PlanarMessageRecorder*>(component);
        PlanarRecordedMessage message{messageId, recorder->getEntity(), nullptr, false};
        if (data != nullptr && data->type == kMessageParameterPhysics2DContact) {
            const auto* record = reinterpret_cast<const PlanarContactRecord*>(data->value);
            message.flipped = record->flipped;
            message.other = record->flipped ? record->colliderB : record->colliderA;
        } else if (data != nullptr) {
            message.other = static_cast<PlanarColliderBase*>(data->getObject());
        }
        log().push_back(message);
        if (onMessage()) {
            onMessage()(message);
        }
        return 1;
    }
};

class PlanarTestWorld : public testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        PlanarMessageRecorder::log().clear();
        PlanarMessageRecorder::transformChanges().clear();
        PlanarMessageRecorder::onMessage() = nullptr;
        startEntityTestWorld(
            [] {
                registerTimeManagerClass();
                registerEnableableComponentClass();
                registerNamedAssetClass();
                registerPlanarPhysicsSettingsClass();
                registerPlanarRigidBodyClass();
                registerPlanarColliderBaseClass();
                registerPlanarShapeColliderClasses();
                registerPlanarJointClasses();
                registerPlanarEdgeColliderClass();
                registerPlanarPolygonColliderClasses();
                // The polygon collider's sprite outlines.
                registerTextureClasses();
                registerSpriteAndMarkerClasses();
                registerPlanarPhysicsMaterialClass();
                // The drawn bounds colliders added at run time fit themselves to.
                registerMeshClass();
                registerMeshLinkClassCallbacks();
                addClassRecord(
                    PlanarMessageRecorder::kClassId, Component::kClassId, "PlanarMessageRecorder",
                    static_cast<int32_t>(sizeof(PlanarMessageRecorder)),
                    [](MemoryLabel label, ObjectCreationMode mode) -> Object* {
                        return VIREO_NEW(PlanarMessageRecorder, label, label, mode);
                    },
                    false);
            },
            [] {
                registerPlanarRigidBodyMessageHandlers();
                registerPlanarColliderMessageHandlers();
                for (const MessageIdentifier* message :
                     {&kPlanarCollisionEnterMessage, &kPlanarCollisionStayMessage,
                      &kPlanarCollisionExitMessage, &kPlanarTriggerEnterMessage, &kPlanarTriggerStayMessage,
                      &kPlanarTriggerExitMessage}) {
                    registerMessageHandler(PlanarMessageRecorder::kClassId, *message,
                                           PlanarMessageRecorder::handle, kMessageParameterNone);
                }
                registerMessageHandler(PlanarMessageRecorder::kClassId, kTransformChangedMessage,
                                       PlanarMessageRecorder::handleTransformChanged, kMessageParameterInt);
            });
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        time->fixedClock.deltaTime = kStep;
        time->activeClock.deltaTime = kStep;
        settings = static_cast<PlanarPhysicsSettings*>(
            produceObject(PlanarPhysicsSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        settings->reset();
        setManagerInTable(kManagerSlotPlanarPhysics, settings);
        settings->applyPlanarTunables();
        initializePlanarPhysicsModule();
        world = getPlanarPhysicsWorld();
        setGameRunning(true);
    }
    void TearDown() override {
        setGameRunning(false);
        shutdownPlanarPhysicsModule();
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotPlanarPhysics, nullptr);
        });
        PlanarMessageRecorder::onMessage() = nullptr;
    }

    static Entity* makeEntity(const Vector3& position = {0.0f, 0.0f, 0.0f}, Entity* parent = nullptr,
                              bool active = true) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        if (parent != nullptr) {
            transform->setParent(static_cast<Transform*>(parent->getTransform()));
        }
        transform->setWorldPosition(position);
        if (active) {
            entity->activate();
        }
        return entity;
    }
    template <typename T> static T* add(Entity* entity) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        component->awake(kAwakeDefault);
        return component;
    }
    static PlanarRecordedMessage recorded(size_t i) { return PlanarMessageRecorder::log()[i]; }
    static Transform* transformOf(Entity* entity) { return static_cast<Transform*>(entity->getTransform()); }

    // A static ground box: 20 wide, 1 high, its top at y = 0.
    Entity* makeGround() {
        Entity* ground = makeEntity({0.0f, -0.5f, 0.0f});
        add<PlanarBoxCollider>(ground)->setSize({20.0f, 1.0f});
        return ground;
    }
    // A fixed step as the frame runs it: the fixed clock advances, then the world steps.
    void step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            time->fixedClock.time += kStep;
            world->step();
        }
    }

    TimeManager* time = nullptr;
    PlanarPhysicsSettings* settings = nullptr;
    PlanarPhysicsWorld* world = nullptr;
};

} // namespace vireo
