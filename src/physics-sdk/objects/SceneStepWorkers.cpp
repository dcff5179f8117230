#include "physics-sdk/objects/SceneStepWorkers.h"

#include "physics-sdk/objects/SceneTaskQueue.h"

namespace vireo::physicssdk {

void SceneStepWorkers::dispatch(uint32_t phase, LowLevelTaskFunction task, void* taskData, void* workers) {
    auto* self = static_cast<SceneStepWorkers*>(workers);
    if (phase == kDispatchPhaseSubmit) {
        self->submit(task, taskData);
    } else if (phase == kDispatchPhaseWait) {
        self->waitForGroup();
    }
}

void SceneStepWorkers::submit(LowLevelTaskFunction task, void* taskData) {
    if (workerCount() == 0 || !m_tasks.pushBack(Task{task, taskData})) {
        task(taskData);
    }
}

void SceneStepWorkers::waitForGroup() {
    const uint32_t taskCount = m_tasks.count;
    if (taskCount == 0) {
        return;
    }
    const uint32_t workers = workerCount();
    if (workers == 0) {
        // The workers stopped after the group began: its tasks run here.
        runTasks();
    } else {
        const uint32_t helpers = workers < taskCount ? workers : taskCount;
        m_floatState = saveFloatUnitState();
        m_nextTask.store(0, std::memory_order_relaxed);
        m_helpersRunning.store(helpers, std::memory_order_relaxed);
        m_helpersInside.store(helpers, std::memory_order_relaxed);
        m_groupDone.reset();
        m_queue.openForStep();
        uint32_t refused = 0;
        for (uint32_t i = 0; i < helpers; ++i) {
            refused += m_queue.pushFirst(&m_helper) ? 0 : 1;
        }
        // A helper the queue could not take (its ring could not grow) is run by this thread.
        for (uint32_t i = 0; i < refused; ++i) {
            help();
        }
        m_groupDone.wait(kWaitForever);
        // The event and the task list are reused by the next group only once every helper is out.
        waitForHelpersToLeave();
        m_queue.closeForStep();
        ++m_groupsOnWorkers;
    }
    m_tasks.count = 0;
}

void SceneStepWorkers::runTasks() {
    for (uint32_t i = 0; i < m_tasks.count; ++i) {
        m_tasks.data[i].function(m_tasks.data[i].data);
    }
}

void SceneStepWorkers::help() {
    // The tasks compute under the stepping thread's floating-point mode; the worker's own comes back after.
    const FloatUnitState own = saveFloatUnitState();
    restoreFloatUnitState(m_floatState);
    const uint32_t taskCount = m_tasks.count;
    for (uint32_t i = m_nextTask.fetch_add(1, std::memory_order_relaxed); i < taskCount;
         i = m_nextTask.fetch_add(1, std::memory_order_relaxed)) {
        m_tasks.data[i].function(m_tasks.data[i].data);
    }
    restoreFloatUnitState(own);
    // The last helper done wakes the waiting thread; leaving is the very last thing each helper does here.
    if (m_helpersRunning.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        m_groupDone.set();
    }
    m_helpersInside.fetch_sub(1, std::memory_order_release);
}

void SceneStepWorkers::waitForHelpersToLeave() const {
    while (m_helpersInside.load(std::memory_order_acquire) != 0) {
        __builtin_ia32_pause();
    }
}

} // namespace vireo::physicssdk
