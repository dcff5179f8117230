#pragma once
// The task scheduler a scene runs its parallel work on: the scene descriptor's own when the application
// gives one, else the scene's built-in one. The effector stepper submits its batches to it and waits for
// them; the low-level layer's work items reach it through the scheduler task adapter.

#include <cstdint>

namespace vireo::physicssdk {

// One unit of work; a scheduler calls nothing else of it.
class SceneTask {
public:
    virtual ~SceneTask() = default;
    virtual void run() = 0;
};

// What runWorkerTask and runBackgroundTask answer.
inline constexpr int32_t kSchedulerRanNothing = 0;
inline constexpr int32_t kSchedulerRanTask = 1;
inline constexpr int32_t kSchedulerStopped = 2;
inline constexpr int32_t kSchedulerShutDown = 3;
// The mode that keeps waiting for work.
inline constexpr int32_t kSchedulerModeWaitForWork = 2;

class SceneTaskScheduler {
public:
    virtual ~SceneTaskScheduler() = default;
    // Queues the task for the worker threads (or runs it, for a scheduler without workers).
    virtual void submit(SceneTask* task) = 0;
    // One task on the calling worker thread (kScheduler... answers).
    virtual int32_t runWorkerTask(int32_t mode) = 0;
    // Returns when every submitted task has run.
    virtual void waitAll() = 0;
    virtual int32_t runBackgroundTask(int32_t mode) = 0;
    // A request the low-level layer forwards unchanged (its second task-callback operation).
    virtual int32_t handleRequest(int32_t operation, void* a, void* b) = 0;
};

} // namespace vireo::physicssdk
