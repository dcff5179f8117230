#pragma once
// The world that the 3D physics tests run in: the entity world with the time manager, the physics module
// started by the class stages as the program starts it (its shell hooks recorded here in place of the shell's
// frame hook table and scene-unload list, the SDK, the main scene and the inactive-body scene), then (unless
// the test world says otherwise) the physics manager made, reset and awoken in its manager slot, and helpers
// that make entities, components and material assets.

#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/objects/SceneMaterialCore.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics/CharacterMover.h"
#include "physics/Collider.h"
#include "physics/HeightfieldCollider.h"
#include "physics/JointKinds.h"
#include "physics/MeshCollider.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsMaterial.h"
#include "physics/PhysicsMessageRecorder.h"
#include "physics/PhysicsModule.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "physics/SteadyForce.h"
#include "physics/SuspensionWheelCollider.h"
#include "physics/sdk/PhysicsSdkBinding.h"
#include "support/EntityTestWorld.h"
#include "world/EnableableComponent.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"
#include "world/entities/NamedAsset.h"

#include <gtest/gtest.h>

namespace vireo {

// What the module installed through its shell hooks, and the processor count it is told.
struct PhysicsTestShell {
    PhysicsFrameHook frameHooks[kPhysicsFrameHookFirstSlot + kPhysicsFrameHookCount] = {};
    int frameHookCalls = 0;
    PhysicsFrameHook sceneUnloadedHook = nullptr;
    int processorCount = 1;

    static PhysicsTestShell& get() {
        static PhysicsTestShell shell;
        return shell;
    }
    static void setFrameHook(int slot, PhysicsFrameHook hook) {
        PhysicsTestShell& shell = get();
        ++shell.frameHookCalls;
        if (slot >= 0 && slot < kPhysicsFrameHookFirstSlot + kPhysicsFrameHookCount) {
            shell.frameHooks[slot] = hook;
        }
    }
    static void addSceneUnloadedHook(PhysicsFrameHook hook) { get().sceneUnloadedHook = hook; }
    static int getProcessorCount() { return get().processorCount; }
    // Forgets what was installed and installs the recording hooks with the processor count.
    static void install(int processors) {
        get() = PhysicsTestShell();
        get().processorCount = processors;
        setPhysicsShellHooks({setFrameHook, addSceneUnloadedHook, getProcessorCount});
    }
};

class PhysicsTestWorld : public testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        // The module's classes register through their class callbacks and start and stop with the class
        // stages, as in the program.
        PhysicsTestShell::install(processorCount());
        PhysicsMessageRecorder::log().clear();
        PhysicsMessageRecorder::onMessage() = nullptr;
        startEntityTestWorld(
            [] {
                registerTimeManagerClass();
                registerEnableableComponentClass();
                registerNamedAssetClass();
                registerPhysicsManagerCallbacks();
                registerPhysicsMaterialCallbacks();
                registerRigidBodyClass();
                registerColliderClass();
                registerPrimitiveColliderClasses();
                registerSuspensionWheelColliderClass();
                registerMeshColliderClass();
                registerJointClasses();
                registerSteadyForceClass();
                registerHeightfieldColliderClass();
                registerCharacterMoverClass();
                // What the colliders' fitting measures.
                registerMeshClass();
                registerMeshLinkClassCallbacks();
                if (extraClasses != nullptr) {
                    extraClasses();
                }
                registerPhysicsMessageRecorderClass();
            },
            [] {
                registerRigidBodyMessageHandlers();
                registerColliderMessageHandlers();
                registerHeightfieldColliderMessageHandlers();
                registerCharacterMoverMessageHandlers();
                registerMeshColliderMessageHandlers();
                if (extraMessageHandlers != nullptr) {
                    extraMessageHandlers();
                }
                registerPhysicsMessageRecorderHandlers();
            });
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        time->fixedClock.deltaTime = kStep;
        time->activeClock.deltaTime = kStep;
        runClassInitCallbacks();
        if (makesManager()) {
            manager = static_cast<PhysicsManager*>(
                produceObject(PhysicsManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
            manager->reset();
            setManagerInTable(kManagerSlotPhysics, manager);
            manager->awake(kAwakeDefault);
        }
        setGameRunning(true);
    }
    void TearDown() override {
        setGameRunning(false);
        runClassCleanupCallbacks();
        setPhysicsShellHooks({});
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotPhysics, nullptr);
        });
    }
    // The processor count the module is started with; a test world may choose another.
    virtual int processorCount() const { return 1; }
    // Whether the manager is made after the module started (its awake applies its settings to the scene).
    virtual bool makesManager() const { return true; }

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
    // A reset, awoken material asset named name.
    static PhysicsMaterial* makeMaterial(const char* name) {
        auto* material = static_cast<PhysicsMaterial*>(
            produceObject(PhysicsMaterial::kClassId, 0, kMemLabelObject, kCreateRegistered));
        material->reset();
        material->setName(name);
        material->awake(kAwakeDefault);
        return material;
    }
    static Transform* transformOf(Entity* entity) { return static_cast<Transform*>(entity->getTransform()); }
    // The scene behind the interface, for what only it answers (counts, material table, step count).
    static physicssdk::SdkScene* sdkSceneOf(physicssdk::PhysicsScene* scene) {
        return static_cast<physicssdk::SdkScene*>(scene);
    }
    static physicssdk::SdkScene* mainSdkScene() { return sdkSceneOf(getMainPhysicsScene()); }
    // The values the scene core keeps for a material index of the scene.
    static physicssdk::MaterialDescriptor sceneMaterialValues(physicssdk::PhysicsScene* scene,
                                                              uint16_t index) {
        physicssdk::MaterialDescriptor out;
        if (physicssdk::MaterialCore* core = sdkSceneOf(scene)->getLowLevelScene()->getMaterial(index)) {
            physicssdk::SceneMaterialCore(core).fillDescriptor(out);
        }
        return out;
    }

    TimeManager* time = nullptr;
    PhysicsManager* manager = nullptr;
    // Classes and message handlers a fixture registers besides the physics ones (set before SetUp).
    static inline EntityTestWorldStep extraClasses = nullptr;
    static inline EntityTestWorldStep extraMessageHandlers = nullptr;
};

} // namespace vireo
