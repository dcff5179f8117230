// The entity world the 3D physics component benchmarks run in: the time manager at the fixed step, the
// physics module started by the class stages as the program starts it (its module interface among what it
// installs), and its manager in its slot. The bench keeps the frame hooks the module hands the shell and
// calls the fixed step's itself. A benchmark passes the registrations of the classes it adds beyond the rigid
// body and the colliders, and the services it starts once the classes are initialised.
#pragma once

#include "physics/PhysicsManager.h"
#include "physics/PhysicsModule.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"
#include "support/EntityTestWorld.h"
#include "world/EnableableComponent.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ManagerTable.h"
#include "world/entities/NamedAsset.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <vector>

namespace vireo {

// One step of the engine's fixed delta, and the gravity both sides of every benchmark fall by.
constexpr float kPhysicsBenchStep = 0.02f;
constexpr float kPhysicsBenchGravity = kPhysicsDefaultGravityY;

inline double benchSeconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

inline double benchMedian(std::vector<double> passes) {
    std::sort(passes.begin(), passes.end());
    return passes.empty() ? 0.0 : passes[passes.size() / 2];
}

// What a benchmark adds to the world: its classes' registrations and message handlers, and the services it
// starts after the classes' initialisation (stopped again before their cleanup). Any may be null.
struct PhysicsBenchExtras {
    void (*registerClasses)() = nullptr;
    void (*registerMessageHandlers)() = nullptr;
    void (*startServices)() = nullptr;
    void (*stopServices)() = nullptr;
};

inline PhysicsFrameHook g_physicsBenchHooks[kPhysicsFrameHookFirstSlot + kPhysicsFrameHookCount] = {};
inline PhysicsBenchExtras g_physicsBenchExtras;

inline void physicsBenchSetHook(int slot, PhysicsFrameHook hook) {
    if (slot >= 0 && slot < kPhysicsFrameHookFirstSlot + kPhysicsFrameHookCount) {
        g_physicsBenchHooks[slot] = hook;
    }
}
inline void physicsBenchAddUnloadHook(PhysicsFrameHook) {}
inline int physicsBenchProcessors() {
    return 1;
}

class PhysicsBenchWorld {
public:
    explicit PhysicsBenchWorld(const PhysicsBenchExtras& extras = {}) {
        g_physicsBenchExtras = extras;
        setPhysicsShellHooks({physicsBenchSetHook, physicsBenchAddUnloadHook, physicsBenchProcessors});
        startEntityTestWorld(
            [] {
                registerTimeManagerClass();
                registerEnableableComponentClass();
                registerNamedAssetClass();
                registerPhysicsManagerCallbacks();
                registerRigidBodyClass();
                registerColliderClass();
                registerPrimitiveColliderClasses();
                if (g_physicsBenchExtras.registerClasses != nullptr) {
                    g_physicsBenchExtras.registerClasses();
                }
            },
            [] {
                registerRigidBodyMessageHandlers();
                registerColliderMessageHandlers();
                if (g_physicsBenchExtras.registerMessageHandlers != nullptr) {
                    g_physicsBenchExtras.registerMessageHandlers();
                }
            });
        auto* time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        time->fixedClock.deltaTime = kPhysicsBenchStep;
        time->activeClock.deltaTime = kPhysicsBenchStep;
        time->activeClock.inverseDeltaTime = 1.0f / kPhysicsBenchStep;
        runClassInitCallbacks();
        if (g_physicsBenchExtras.startServices != nullptr) {
            g_physicsBenchExtras.startServices();
        }
        manager = static_cast<PhysicsManager*>(
            produceObject(PhysicsManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        setManagerInTable(kManagerSlotPhysics, manager);
        manager->awake(kAwakeDefault);
        manager->setGravity({0.0f, kPhysicsBenchGravity, 0.0f});
        manager->setSolverPassCount(kPhysicsSolverPassesDefault);
        setGameRunning(true);
    }
    ~PhysicsBenchWorld() {
        setGameRunning(false);
        if (g_physicsBenchExtras.stopServices != nullptr) {
            g_physicsBenchExtras.stopServices();
        }
        runClassCleanupCallbacks();
        setPhysicsShellHooks({});
        std::fill(std::begin(g_physicsBenchHooks), std::end(g_physicsBenchHooks), nullptr);
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotPhysics, nullptr);
        });
        g_physicsBenchExtras = {};
    }
    PhysicsBenchWorld(const PhysicsBenchWorld&) = delete;
    PhysicsBenchWorld& operator=(const PhysicsBenchWorld&) = delete;

    // An active entity with a transform at that pose.
    static Entity* entityAt(const Vector3& position, const Quaternion& rotation = kQuaternionIdentity) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        transform->setWorldPositionAndRotationSilently(position, rotation);
        entity->activate();
        return entity;
    }
    // A component of class T made, attached to the entity and awoken.
    template <typename T> static T* add(Entity* entity) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        component->awake(kAwakeDefault);
        return component;
    }

    void fixedStep() { g_physicsBenchHooks[kPhysicsFrameHookFirstSlot](); }
    bool hasFixedStepHook() const { return g_physicsBenchHooks[kPhysicsFrameHookFirstSlot] != nullptr; }

    PhysicsManager* manager = nullptr;
};

} // namespace vireo
