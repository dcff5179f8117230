/*
 * Gathers a scene's registered effectors on each step and hands them to a stepper, which gets its
 * scheduler from here. That scheduler is an adapter over the scene's own task queue until
 * useScheduler supplies another. Change notices go the other way, from the effector side into the
 * scene as change records.
 */
#include "physics-sdk/objects/SceneEffectors.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/objects/SceneTaskQueue.h"
#include "physics-sdk/objects/SdkScene.h"

#include <new>

namespace vireo::physicssdk {

// ---- the built-in scheduler ----

void BuiltInTaskScheduler::submit(SceneTask* task) {
    // The stop checks come first, so pushFirst is tried only on a live queue. When it fails, the
    // task runs on the submitting thread before submit returns.
    if (m_queue.isStopping() || m_queue.isShutDown() || !m_queue.pushFirst(task)) {
        task->run();
    }
}

int32_t BuiltInTaskScheduler::runWorkerTask(int32_t mode) {
    return m_queue.runFirst(mode);
}

void BuiltInTaskScheduler::waitAll() {
    m_queue.drainFirst();
}

int32_t BuiltInTaskScheduler::runBackgroundTask(int32_t mode) {
    return m_queue.runSecond(mode);
}

// ---- the scene's effectors ----

SceneEffectors::SceneEffectors(SdkScene& scene, PhysicsMutex* writeLock, PhysicsMutex* auxiliaryLock,
                               IdPool& rowIds, IdPool& columnIds, SceneTaskQueue& builtInQueue)
    : m_scene(scene), m_builtIn(builtInQueue), m_scheduler(&m_builtIn), m_stepper(&m_builtIn),
      m_registry(*this, writeLock, auxiliaryLock, rowIds, columnIds) {}

void SceneEffectors::useScheduler(SceneTaskScheduler* scheduler) {
    m_scheduler = scheduler != nullptr ? scheduler : &m_builtIn;
    // The stepper holds its own scheduler pointer, so both must change together.
    m_stepper.setScheduler(m_scheduler);
}

void SceneEffectors::step(float a, float b) {
    const uint32_t count = m_registry.getEffectorCount();
    if (count == 0) {
        return;
    }
    // The stepper takes the effectors as their step-work side; the list keeps its room between steps.
    m_stepWork.clear();
    // Room for the whole list is taken before filling it, so a failed allocation skips this step's
    // effector work instead of passing on a partial list.
    if (!m_stepWork.reserveExact(count)) {
        return;
    }
    Effector* const* effectors = m_registry.getEffectors();
    for (uint32_t i = 0; i < count; ++i) {
        // Convert before the entry loses its type: the stepper call below reads entries as
        // EffectorStepWork*, and a base part may lie at a different address from its Effector.
        m_stepWork.pushBack(static_cast<EffectorStepWork*>(effectors[i]));
    }
    m_stepper.step(reinterpret_cast<EffectorStepWork* const*>(m_stepWork.begin()), count, a, b);
}

void SceneEffectors::notifyChange(uint32_t kind, uintptr_t subject) {
    m_scene.notifyChange(SceneChangeRecord{kind, reinterpret_cast<const void*>(subject)});
}

SceneEffectors* createSceneEffectors(SdkScene& scene, PhysicsMutex* writeLock, PhysicsMutex* auxiliaryLock,
                                     IdPool& rowIds, IdPool& columnIds, SceneTaskQueue& builtInQueue) {
    return sdkNew<SceneEffectors>(kPhysicsTagSceneEffectors, scene, writeLock, auxiliaryLock, rowIds,
                                  columnIds, builtInQueue);
}

void destroySceneEffectors(SceneEffectors* effectors) {
    if (effectors != nullptr) {
        sdkDelete(effectors);
    }
}

} // namespace vireo::physicssdk
