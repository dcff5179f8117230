#include "physics-sdk/objects/SceneStepWorkers.h"

#include "physics-sdk/objects/SceneTaskQueue.h"

#include <chrono>
#include <thread>

namespace vireo::physicssdk {

namespace {

// The looks at the helpers' count between two readings of the clock in the watch for a group's end.
constexpr uint32_t kStepWorkersLooksPerReading = 64;

} // namespace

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
        // The last round starts where fewer tasks are left than helpers run them.
        m_lastRound = taskCount - helpers;
        m_groupDone.reset();
        m_lastRoundTaken.reset();
        m_queue.openForStep();
        uint32_t refused = 0;
        for (uint32_t i = 0; i < helpers; ++i) {
            refused += m_queue.pushFirst(&m_helper) ? 0 : 1;
        }
        // A helper the queue could not take (its ring could not grow) is run by this thread.
        finishBesideWork();
        for (uint32_t i = 0; i < refused; ++i) {
            help();
        }
        waitForHelpersToFinish();
        // The event and the task list are reused by the next group only once every helper is out.
        waitForHelpersToLeave();
        m_queue.closeForStep();
        ++m_groupsOnWorkers;
    }
    m_tasks.count = 0;
}

void SceneStepWorkers::runBesideNextGroup(LowLevelTaskFunction work, void* data) {
    if (workerCount() == 0 || m_beside.function != nullptr) {
        work(data);
        return;
    }
    m_beside = Task{work, data};
}

void SceneStepWorkers::finishBesideWork() {
    const Task work = m_beside;
    m_beside = Task{nullptr, nullptr};
    if (work.function != nullptr) {
        work.function(work.data);
    }
}

void SceneStepWorkers::waitForHelpersToFinish() {
    m_lastRoundTaken.wait(kWaitForever);
    const auto start = std::chrono::steady_clock::now();
    const auto limit = std::chrono::nanoseconds(kStepWorkersWatchLimit);
    for (uint32_t look = 1; m_helpersRunning.load(std::memory_order_acquire) != 0; ++look) {
        __builtin_ia32_pause();
        // The clock is read now and then (a look is much cheaper than a reading), and a worker sharing the
        // processor gets it meanwhile.
        if (look % kStepWorkersLooksPerReading == 0) {
            if (std::chrono::steady_clock::now() - start > limit) {
                m_groupDone.wait(kWaitForever);
                return;
            }
            std::this_thread::yield();
        }
    }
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
        if (i == m_lastRound) {
            m_lastRoundTaken.set();
        }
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
