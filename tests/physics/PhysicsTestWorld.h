#pragma once
// The world that the 3D physics tests run in: the entity world with the time manager, the physics manager
// in its manager slot, the physics module started (SDK, main scene, inactive-body scene), and helpers that
// make entities and add components to them.

#include "core/objects/ClassRegistry.h"
#include "physics/Collider.h"
#include "physics/JointKinds.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsModule.h"
#include "physics/PhysicsSdkBinding.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "physics/SteadyForce.h"
#include "support/EntityTestWorld.h"
#include "world/EnableableComponent.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"
#include "world/entities/NamedAsset.h"

#include <gtest/gtest.h>

namespace vireo {

class PhysicsTestWorld : public testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        startEntityTestWorld(
            [] {
                registerTimeManagerClass();
                registerEnableableComponentClass();
                registerNamedAssetClass();
                registerPhysicsManagerClass();
                registerRigidBodyClass();
                registerColliderClass();
                registerPrimitiveColliderClasses();
                registerJointClasses();
                registerSteadyForceClass();
            },
            [] {
                registerRigidBodyMessageHandlers();
                registerColliderMessageHandlers();
            });
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        time->fixedClock.deltaTime = kStep;
        time->activeClock.deltaTime = kStep;
        manager = static_cast<PhysicsManager*>(
            produceObject(PhysicsManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        setManagerInTable(kManagerSlotPhysics, manager);
        initializePhysicsModule();
        setGameRunning(true);
    }
    void TearDown() override {
        setGameRunning(false);
        cleanupPhysicsModule();
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotPhysics, nullptr);
        });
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
    static Transform* transformOf(Entity* entity) { return static_cast<Transform*>(entity->getTransform()); }

    TimeManager* time = nullptr;
    PhysicsManager* manager = nullptr;
};

} // namespace vireo
