#pragma once
// The scene's worker threads as the dispatcher of its low-level scene: the step's parallel work (the pair
// update's pair tasks, the dynamics' island tasks) runs on them. A group's tasks are gathered as the
// low-level scene submits them; its wait opens the built-in queue for the step, hands the queue one helper
// per worker (never more helpers than tasks), and sleeps until every helper is done. Each helper takes the
// group's tasks one at a time, in submission order, until none is left, under the stepping thread's
// floating-point mode.
//
// The stepping thread is woken once the group's last round of tasks is taken (a helper claims one of its
// last tasks) and watches the helpers' count for the end from then on, for at most kStepWorkersWatchLimit,
// so that its own wake overlaps the last tasks instead of following them. Work that reads nothing the
// group's tasks write (runBesideNextGroup) runs on the stepping thread while the workers take the tasks.
//
// Which worker runs which task is left to the race. The low-level layer makes its results independent of
// that: each task writes only its own pairs or islands and its own context, and what the contexts gather is
// merged in a fixed order after the wait. With no worker (the scene's threads stopped) a task runs at once
// on the submitting thread, as the default dispatcher runs it.

#include "host/FloatControl.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/ObjectPool.h"
#include "physics-sdk/lowlevel/PhysicsThread.h"
#include "physics-sdk/simulation/SceneTaskScheduler.h"

#include <atomic>
#include <cstdint>

namespace vireo::physicssdk {

class SceneTaskQueue;

// How long the stepping thread watches for a group's end once its last tasks are taken, in nanoseconds,
// before it sleeps until the last helper wakes it.
inline constexpr uint64_t kStepWorkersWatchLimit = 250000;

class SceneStepWorkers {
public:
    explicit SceneStepWorkers(SceneTaskQueue& queue) : m_queue(queue), m_helper(*this) {}
    // The task list came from the low-level layer's hooks; a scene that never stepped has none to give back
    // (and may outlive no layer at all).
    ~SceneStepWorkers() {
        waitForHelpersToLeave();
        if (m_tasks.data != nullptr) {
            m_tasks.release();
        }
    }
    SceneStepWorkers(const SceneStepWorkers&) = delete;
    SceneStepWorkers& operator=(const SceneStepWorkers&) = delete;

    // The dispatcher function of the low-level scene (LowLevelDispatcher), with the object as its user data.
    static void dispatch(uint32_t phase, LowLevelTaskFunction task, void* taskData, void* workers);

    // The worker threads a wait may hand helpers to: the scene's running workers, 0 once they stop.
    void setWorkerCount(uint32_t count) { m_workerCount.store(count, std::memory_order_release); }
    uint32_t workerCount() const { return m_workerCount.load(std::memory_order_acquire); }

    // Queues a task of the group (at once on this thread with no worker, or when the task list cannot grow).
    void submit(LowLevelTaskFunction task, void* taskData);
    // Runs the group's tasks on the workers and returns once every one has run.
    void waitForGroup();
    // Work for the stepping thread to do while the next group whose tasks go to the workers runs: it must
    // read nothing the group's tasks write and write nothing they read. One piece is kept at a time; with
    // no worker, or with a piece already kept, it runs at once.
    void runBesideNextGroup(LowLevelTaskFunction work, void* data);
    // Runs the kept piece, if any, now: its results are needed before the next such group.
    void finishBesideWork();
    // The groups whose tasks went to the workers so far (for inspection).
    uint64_t groupsOnWorkers() const { return m_groupsOnWorkers; }

private:
    struct Task {
        LowLevelTaskFunction function;
        void* data;
    };
    // What a worker runs: the group's tasks in turn. One object serves every helper of a group.
    class Helper final : public SceneTask {
    public:
        explicit Helper(SceneStepWorkers& owner) : m_owner(owner) {}
        void run() override { m_owner.help(); }

    private:
        SceneStepWorkers& m_owner;
    };

    // Takes tasks until none is left; the last helper to finish wakes the waiting thread.
    void help();
    // Returns once no helper is inside help() (the last one may still be signalling the event).
    void waitForHelpersToLeave() const;
    // Sleeps until the group's last tasks are taken, then watches for the last helper's end for a while
    // before sleeping until it signals.
    void waitForHelpersToFinish();
    void runTasks();

    SceneTaskQueue& m_queue;
    Helper m_helper;
    std::atomic<uint32_t> m_workerCount{0};
    LowLevelArray<Task> m_tasks;
    std::atomic<uint32_t> m_nextTask{0};
    std::atomic<uint32_t> m_helpersRunning{0};
    // Helpers not yet out of help(): the last one still signals the event after it counted itself done.
    std::atomic<uint32_t> m_helpersInside{0};
    // The first task of the group's last round: a helper that claims it wakes the stepping thread.
    uint32_t m_lastRound = 0;
    FloatUnitState m_floatState{};
    SyncEvent m_groupDone;
    SyncEvent m_lastRoundTaken;
    Task m_beside{nullptr, nullptr};
    uint64_t m_groupsOnWorkers = 0;
};

} // namespace vireo::physicssdk
