#pragma once
// The world that the particle system tests run in: the entity world with the time manager, meshes, force
// zones and the particle system class (its mesh-message handlers included), the game running, and helpers
// that make an entity with a transform, a particle system configured before it awakes, and one frame of
// the particle update at a given delta. A fake physics module gives the gravity when a test asks for it.

#include "core/jobs/JobQueue.h"
#include "core/objects/ClassRegistry.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/MeshRenderers.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/PhysicsModuleInterface.h"
#include "particles/ParticleRenderComponent.h"
#include "particles/ParticleSystemComponent.h"
#include "particles/ParticleUpdate.h"
#include "particles/simple/SimpleParticleEmitter.h"
#include "render/TunableForce.h"
#include "support/EntityTestWorld.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vireo {

class ParticleTestGravity : public PhysicsModuleInterface {
public:
    Vector3 getGravity() const override {
        // The physics module is the main thread's: a read from a job's thread is counted.
        if (std::this_thread::get_id() != mainThread) {
            offMainThreadReads.fetch_add(1);
        }
        return gravity;
    }
    Vector3 gravity{0.0f, -10.0f, 0.0f};
    std::thread::id mainThread = std::this_thread::get_id();
    mutable std::atomic<int> offMainThreadReads{0};
};

class ParticleTestWorld : public testing::Test {
protected:
    static constexpr float kStep = 0.02f;

    void SetUp() override {
        startEntityTestWorld(
            [] {
                // The class callback rows outlive the registry: recorded once, they run for every test.
                registerTimeManagerClass();
                static const bool recorded = [] {
                    registerMeshClass();
                    registerParticleSystemCallbacks();
                    registerParticleRenderComponentCallbacks();
                    registerTunableComponentClassCallbacks();
                    registerSimpleParticleCallbacks();
                    registerMeshLinkClassCallbacks();
                    return true;
                }();
                (void)recorded;
            },
            [] {
                registerParticleSystemMessageHandlers();
                if (extraMessageHandlers != nullptr) {
                    extraMessageHandlers();
                }
            });
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        time->fixedClock.deltaTime = kStep;
        time->activeClock.deltaTime = kStep;
        setGameRunning(true);
    }
    void TearDown() override {
        setPhysicsModuleInterface(nullptr);
        setGameRunning(false);
        stopEntityTestWorld([] { setManagerInTable(kManagerSlotTime, nullptr); });
        EXPECT_TRUE(getLiveParticleSystems().empty());
    }

    static Entity* makeEntity(const Vector3& position = {0.0f, 0.0f, 0.0f}, bool active = true) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        transform->setWorldPosition(position);
        if (active) {
            entity->activate();
        }
        return entity;
    }

    // A system with a fixed seed; configure runs before it is attached (and awakes).
    template <typename Configure>
    static ParticleSystemComponent* makeSystem(Entity* entity, Configure&& configure) {
        auto* system = static_cast<ParticleSystemComponent*>(
            produceObject(ParticleSystemComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        system->settings->randomSeed = 7;
        configure(*system);
        system->emissionModule.rate.rebuildFastForms();
        system->startValuesModule.startSpeed.rebuildFastForms();
        system->startValuesModule.startLifetime.rebuildFastForms();
        entity->attachComponent(system);
        return system;
    }
    static ParticleSystemComponent* makeSystem(Entity* entity) {
        return makeSystem(entity, [](ParticleSystemComponent&) {});
    }

    // One frame of the particle update with the given delta, its jobs on queue (null: this thread).
    void frame(float dt = kStep, JobQueue* queue = nullptr) {
        time->activeClock.deltaTime = dt;
        startParticleUpdateOn(queue);
        finishParticleUpdate();
    }

    static Transform* transformOf(ParticleSystemComponent* system) {
        return static_cast<Transform*>(system->getEntity()->getTransform());
    }

    TimeManager* time = nullptr;
    ParticleTestGravity gravity;
    // Handlers a fixture registers besides the particle system's own (set before SetUp).
    static inline EntityTestWorldStep extraMessageHandlers = nullptr;
};

} // namespace vireo
