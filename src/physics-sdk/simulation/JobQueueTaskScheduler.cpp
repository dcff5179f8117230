/*
 * Hands scene tasks to the job queue in waves: submit opens a group when none is open, and waitAll
 * drops it after waiting, so the next submit opens a new one.
 */
#include "physics-sdk/simulation/JobQueueTaskScheduler.h"

#include "core/jobs/JobQueue.h"

namespace vireo::physicssdk {

namespace {

uint32_t jobQueueRunTask(void* task) {
    static_cast<SceneTask*>(task)->run();
    return 0;
}

} // namespace

void JobQueueTaskScheduler::submit(SceneTask* task) {
    if (m_group >= 0 && m_waveJobs == kJobQueueWaveJobs) {
        waitAll();
    }
    if (m_group < 0) {
        m_group = m_queue.createGroup(kJobQueueWaveJobs);
        m_waveJobs = 0;
    }
    // A task the queue does not take runs here and is not counted in the wave.
    if (m_group < 0 || !m_queue.scheduleJob(m_group, &jobQueueRunTask, task, nullptr)) {
        task->run();
        return;
    }
    ++m_waveJobs;
}

void JobQueueTaskScheduler::waitAll() {
    if (m_group < 0) {
        return;
    }
    m_queue.waitForGroup(m_group);
    m_group = -1;
    m_waveJobs = 0;
}

} // namespace vireo::physicssdk
