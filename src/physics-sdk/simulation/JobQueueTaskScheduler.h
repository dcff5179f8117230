#pragma once
// A scene task scheduler over the engine's job queue: each submitted task becomes a job of the wave the
// scheduler has open, and waitAll waits for the wave (the waiting thread runs the jobs still unclaimed).
// A wave holds up to kJobQueueWaveJobs tasks; a submission past that waits for the full wave first. With a
// queue of no workers every task runs at once on the submitting thread. Submissions and waits come from
// one thread at a time (the scene's step).

#include "physics-sdk/simulation/SceneTaskScheduler.h"

#include <cstdint>

namespace vireo {
class JobQueue;
}

namespace vireo::physicssdk {

inline constexpr int32_t kJobQueueWaveJobs = 1024;

class JobQueueTaskScheduler final : public SceneTaskScheduler {
public:
    explicit JobQueueTaskScheduler(JobQueue& queue) : m_queue(queue) {}
    ~JobQueueTaskScheduler() override { waitAll(); }
    JobQueueTaskScheduler(const JobQueueTaskScheduler&) = delete;
    JobQueueTaskScheduler& operator=(const JobQueueTaskScheduler&) = delete;

    // Runs the task at once when no wave can be opened (every group of the queue busy).
    void submit(SceneTask* task) override;
    // The queue's workers run the tasks; nothing runs here.
    int32_t runWorkerTask(int32_t) override { return kSchedulerRanNothing; }
    void waitAll() override;
    int32_t runBackgroundTask(int32_t) override { return kSchedulerRanNothing; }
    int32_t handleRequest(int32_t, void*, void*) override { return 0; }

private:
    JobQueue& m_queue;
    int32_t m_group = -1;
    int32_t m_waveJobs = 0;
};

} // namespace vireo::physicssdk
