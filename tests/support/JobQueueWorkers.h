#pragma once
// The process's job queue with a chosen number of workers, for tests and benchmarks that compare worker
// counts. The queue takes one worker less than the processors the process may run on, so the process is
// held to workers + 1 of its processors while the queue starts (its workers keep that set) and given its
// full set back afterwards. A machine with fewer processors gives fewer workers: the result is the count
// the queue has.

#include "core/jobs/JobQueue.h"

#include <sched.h>

namespace vireo {

inline int32_t startJobQueueWithWorkers(int32_t workers) {
    cpu_set_t all;
    CPU_ZERO(&all);
    const bool masked = ::sched_getaffinity(0, sizeof(all), &all) == 0;
    if (masked) {
        cpu_set_t some;
        CPU_ZERO(&some);
        int32_t taken = 0;
        for (int cpu = 0; cpu < CPU_SETSIZE && taken < workers + 1; ++cpu) {
            if (CPU_ISSET(cpu, &all)) {
                CPU_SET(cpu, &some);
                ++taken;
            }
        }
        ::sched_setaffinity(0, sizeof(some), &some);
    }
    JobQueue* queue = createJobQueue();
    if (masked) {
        ::sched_setaffinity(0, sizeof(all), &all);
    }
    return queue != nullptr ? queue->getWorkerCount() : 0;
}

} // namespace vireo
