#pragma once
// The scene's effectors: the registry of its effectors, effector shape objects, groups and scale table, the
// stepper that runs their work in the scene's step, and what the two need of the scene - its change
// records, its two locks, its row and column id pools and its task scheduler (the descriptor's, else the
// scene's built-in one).

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/objects/EffectorRegistry.h"
#include "physics-sdk/objects/EffectorStepper.h"
#include "physics-sdk/simulation/SceneTaskScheduler.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneTaskQueue;
class SdkScene;

// Memory tag of the scene's effector set.
inline constexpr int32_t kPhysicsTagSceneEffectors = 0;

// The scene's built-in task queue as a task scheduler: tasks go to its first queue, whose loops the
// scene's worker threads run, and a wait runs what is left on the waiting thread. A task the queue will
// not hand out (stopped or shut down) or cannot take (a full ring that cannot grow) runs at once, so a
// wait never returns with a submitted task still queued.
class BuiltInTaskScheduler final : public SceneTaskScheduler {
public:
    explicit BuiltInTaskScheduler(SceneTaskQueue& queue) : m_queue(queue) {}
    void submit(SceneTask* task) override;
    int32_t runWorkerTask(int32_t mode) override;
    void waitAll() override;
    int32_t runBackgroundTask(int32_t mode) override;
    int32_t handleRequest(int32_t, void*, void*) override { return 0; }

private:
    SceneTaskQueue& m_queue;
};

class SceneEffectors final : public EffectorSceneHooks {
public:
    SceneEffectors(SdkScene& scene, PhysicsMutex* writeLock, PhysicsMutex* auxiliaryLock, IdPool& rowIds,
                   IdPool& columnIds, SceneTaskQueue& builtInQueue);
    // The effectors' work for one step with the step's two values, on the scene's scheduler.
    void step(float a, float b);
    // The descriptor's scheduler; null selects the built-in one.
    void useScheduler(SceneTaskScheduler* scheduler);
    SceneTaskScheduler* getScheduler() { return m_scheduler; }

    EffectorRegistry& getRegistry() { return m_registry; }
    EffectorStepper& getStepper() { return m_stepper; }

    // ---- EffectorSceneHooks ----
    void notifyChange(uint32_t kind, uintptr_t subject) override;
    // The scene keeps no mirrors of effector groups and no debugger publication of effectors yet.
    void registerEffectorGroup(EffectorGroup*) override {}
    void unregisterEffectorGroup(EffectorGroup*) override {}
    void withdrawFromDebugger(Effector*) override {}

private:
    SdkScene& m_scene;
    BuiltInTaskScheduler m_builtIn;
    SceneTaskScheduler* m_scheduler;
    EffectorStepper m_stepper;
    EffectorRegistry m_registry;
    PointerArray m_stepWork; // EffectorStepWork*: the effectors handed to the stepper
};

// A new effector set from the physics allocator; null when memory fails.
SceneEffectors* createSceneEffectors(SdkScene& scene, PhysicsMutex* writeLock, PhysicsMutex* auxiliaryLock,
                                     IdPool& rowIds, IdPool& columnIds, SceneTaskQueue& builtInQueue);
void destroySceneEffectors(SceneEffectors* effectors);

} // namespace vireo::physicssdk
