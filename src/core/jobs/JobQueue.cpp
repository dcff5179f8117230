#include "core/jobs/JobQueue.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"

#include <cstdio>
#include <new>

#include <sched.h>
#include <unistd.h>

namespace vireo {

namespace {

constexpr MemoryLabel kJobQueueLabel = kMemLabelScriptHandlers;
// Linux keeps 15 characters of a thread name.
constexpr const char* kJobQueueWorkerName = "vireo-worker";

JobQueue* g_jobQueue = nullptr;

void jobQueueReport(const char* message) {
    VIREO_REPORT_ERROR(message);
}

constexpr int kJobQueueLockSpins = 200;
// Pause rounds an out-of-work worker (and a waiter whose jobs are all claimed) keeps looking before it
// sleeps; a few tens of microseconds, less than a sleep and wake-up costs.
constexpr int kJobQueueIdleSpins = 4000;

inline void jobQueuePause() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// The processors this process may run on (its affinity mask), else those online: more workers than that
// only take turns on the same cores.
int32_t jobQueueProcessorCount() {
    cpu_set_t mask;
    CPU_ZERO(&mask);
    if (::sched_getaffinity(0, sizeof(mask), &mask) == 0) {
        const int allowed = CPU_COUNT(&mask);
        if (allowed > 0) {
            return static_cast<int32_t>(allowed);
        }
    }
    long count = ::sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int32_t>(count > 4096 ? 4096 : count) : 1;
}

} // namespace

JobGroup::JobGroup() : jobs(kJobQueueLabel) {}

JobQueue::JobQueue(int32_t requestedWorkers, int32_t requestedGroups, int32_t firstProcessor) {
    if (requestedWorkers > kMaxWorkers) {
        char message[128];
        std::snprintf(message, sizeof(message), "Job queue: %d workers requested, %d is the most",
                      static_cast<int>(requestedWorkers), static_cast<int>(kMaxWorkers));
        jobQueueReport(message);
        requestedWorkers = kMaxWorkers;
    }
    groupCount = requestedGroups > 0 ? requestedGroups : 0;
    if (groupCount > 0) {
        void* block = allocateLabeled(sizeof(JobGroup) * static_cast<size_t>(groupCount), alignof(JobGroup),
                                      kJobQueueLabel, kAllocNoFlags, __FILE__, __LINE__);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        groups = static_cast<JobGroup*>(block);
        for (int32_t i = 0; i < groupCount; ++i) {
            new (groups + i) JobGroup();
        }
    }
    workerCount = requestedWorkers > 0 ? requestedWorkers : 0;
    if (workerCount > 0) {
        void* block = allocateLabeled(sizeof(Thread) * static_cast<size_t>(workerCount), alignof(Thread),
                                      kJobQueueLabel, kAllocNoFlags, __FILE__, __LINE__);
        if (block == nullptr) {
            throw std::bad_alloc();
        }
        workers = static_cast<Thread*>(block);
        for (int32_t i = 0; i < workerCount; ++i) {
            new (workers + i) Thread();
        }
        for (int32_t i = 0; i < workerCount; ++i) {
            workers[i].setName(kJobQueueWorkerName);
            workers[i].run(&JobQueue::workerMain, this, 0, firstProcessor < 0 ? -1 : firstProcessor + i);
        }
    }
}

JobQueue::~JobQueue() {
    shutdown();
}

void JobQueue::acquireQueueLock() {
    // Holders keep the lock for a few hundred instructions: a short spin for a free lock (a 0 -> 1
    // increment) spares a sleep and a wake-up, which cost microseconds each.
    for (int spin = 0; spin < kJobQueueLockSpins; ++spin) {
        int32_t expected = 0;
        if (queueLockHolders.compare_exchange_weak(expected, 1, std::memory_order_acq_rel,
                                                   std::memory_order_relaxed)) {
            return;
        }
        jobQueuePause();
    }
    if (queueLockHolders.fetch_add(1, std::memory_order_acq_rel) != 0) {
        queueLockSemaphore.wait();
    }
}

void JobQueue::releaseQueueLock() {
    if (queueLockHolders.fetch_sub(1, std::memory_order_acq_rel) != 1) {
        queueLockSemaphore.signal(1);
    }
}

bool JobQueue::isValidGroup(int32_t group, const char* operation) const {
    if (group < 0 || group >= groupCount) {
        char message[128];
        std::snprintf(message, sizeof(message), "Job queue: %s of group %d, which is not one of 0 to %d",
                      operation, static_cast<int>(group), static_cast<int>(groupCount - 1));
        jobQueueReport(message);
        return false;
    }
    if (groups[group].pending.load(std::memory_order_acquire) < 1) {
        char message[128];
        std::snprintf(message, sizeof(message), "Job queue: %s of group %d, which was not created", operation,
                      static_cast<int>(group));
        jobQueueReport(message);
        return false;
    }
    return true;
}

int32_t JobQueue::createGroup(int32_t jobCount) {
    if (jobCount < 0) {
        char message[96];
        std::snprintf(message, sizeof(message), "Job queue: a group of %d jobs cannot be created",
                      static_cast<int>(jobCount));
        jobQueueReport(message);
        return -1;
    }
    // The first pass leaves out slots that a worker still stands on; the second takes those too and waits
    // for the worker to step off (workers detach under the queue lock).
    for (int pass = 0; pass < 2; ++pass) {
        acquireQueueLock();
        int32_t found = -1;
        for (int32_t i = 0; i < groupCount; ++i) {
            JobGroup& g = groups[i];
            if (g.pending.load(std::memory_order_acquire) == -1 &&
                (pass == 1 || g.attachedWorkers.load(std::memory_order_relaxed) == 0)) {
                found = i;
                break;
            }
        }
        if (found < 0) {
            releaseQueueLock();
            continue;
        }
        JobGroup& g = groups[found];
        g.pending.store(1, std::memory_order_release);
        while (g.attachedWorkers.load(std::memory_order_relaxed) != 0) {
            releaseQueueLock();
            acquireQueueLock();
        }
        g.claimIndex.store(0, std::memory_order_relaxed);
        g.jobCount.store(0, std::memory_order_release);
        size_t reserved =
            (static_cast<size_t>(jobCount) + kJobReserveStep - 1) / kJobReserveStep * kJobReserveStep;
        g.jobs.reserve(reserved);
        g.jobs.resize(static_cast<size_t>(jobCount));
        releaseQueueLock();
        return found;
    }
    char message[96];
    std::snprintf(message, sizeof(message), "Job queue: all %d job groups are in use",
                  static_cast<int>(groupCount));
    jobQueueReport(message);
    return -1;
}

bool JobQueue::scheduleJob(int32_t group, JobFunction entry, void* userData, uint32_t* resultSlot) {
    if (!isValidGroup(group, "scheduling")) {
        return false;
    }
    JobGroup& g = groups[group];
    // Only this thread writes the job count of the group. Jobs past the count the group was created for
    // are refused with or without workers, so that callers behave alike on every machine.
    int32_t index = g.jobCount.load(std::memory_order_relaxed);
    if (static_cast<size_t>(index) >= g.jobs.size()) {
        char message[128];
        std::snprintf(message, sizeof(message), "Job queue: group %d was created for %d jobs; job %d refused",
                      static_cast<int>(group), static_cast<int>(g.jobs.size()), static_cast<int>(index + 1));
        jobQueueReport(message);
        return false;
    }
    if (workerCount == 0) {
        // Nothing to hand out: the job runs now and only its place is counted.
        g.jobCount.store(index + 1, std::memory_order_relaxed);
        g.claimIndex.store(index + 1, std::memory_order_relaxed);
        uint32_t result = entry(userData);
        if (resultSlot != nullptr) {
            *resultSlot = result;
        }
        return true;
    }
    g.pending.fetch_add(1, std::memory_order_acq_rel);
    g.jobs[static_cast<size_t>(index)] = Job{entry, userData, resultSlot};
    g.jobCount.fetch_add(1, std::memory_order_seq_cst);
    wakeOneWorker();
    return true;
}

void JobQueue::wakeOneWorker() {
    // One wake-up at a time: the woken worker wakes the next while work is left, so a burst of jobs costs
    // the scheduling thread one wake-up, not one per job.
    if (idleWorkers.load(std::memory_order_seq_cst) <= 0 || wakePending.load(std::memory_order_seq_cst)) {
        return;
    }
    if (wakePending.exchange(true, std::memory_order_seq_cst)) {
        return;
    }
    if (takeIdleWorker()) {
        workSemaphore.signal(1);
    } else {
        wakePending.store(false, std::memory_order_seq_cst);
    }
}

bool JobQueue::takeIdleWorker() {
    int32_t idle = idleWorkers.load(std::memory_order_seq_cst);
    while (idle > 0) {
        if (idleWorkers.compare_exchange_weak(idle, idle - 1, std::memory_order_seq_cst)) {
            return true;
        }
    }
    return false;
}

bool JobQueue::hasUnclaimedJob() const {
    for (int32_t i = 0; i < groupCount; ++i) {
        const JobGroup& g = groups[i];
        if (g.claimIndex.load(std::memory_order_seq_cst) < g.jobCount.load(std::memory_order_seq_cst)) {
            return true;
        }
    }
    return false;
}

void JobQueue::parkWorker() {
    idleWorkers.fetch_add(1, std::memory_order_seq_cst);
    // Work published between the last look and the count above was seen by a scheduler that found no idle
    // worker: look once more, and stay awake when the worker can take its own idle count back.
    if ((hasUnclaimedJob() || quit.load(std::memory_order_seq_cst)) && takeIdleWorker()) {
        return;
    }
    workSemaphore.wait();
    // Passes the wake-up on while jobs are left for more hands.
    wakePending.store(false, std::memory_order_seq_cst);
    if (hasUnclaimedJob()) {
        wakeOneWorker();
    }
}

Job* JobQueue::claimJobFromGroup(int32_t group) {
    JobGroup& g = groups[group];
    int32_t i = g.claimIndex.load(std::memory_order_acquire);
    while (i < g.jobCount.load(std::memory_order_acquire)) {
        if (g.claimIndex.compare_exchange_weak(i, i + 1, std::memory_order_acq_rel,
                                               std::memory_order_acquire)) {
            return g.jobs.data() + i;
        }
    }
    return nullptr;
}

Job* JobQueue::claimJob(int32_t& currentGroup) {
    // Staying on the group last served takes no lock.
    if (currentGroup != -1 && currentGroup == lastServedGroup.load(std::memory_order_relaxed)) {
        if (Job* job = claimJobFromGroup(currentGroup)) {
            return job;
        }
    }
    acquireQueueLock();
    if (currentGroup != -1) {
        groups[currentGroup].attachedWorkers.fetch_sub(1, std::memory_order_relaxed);
    }
    int32_t start = lastServedGroup.load(std::memory_order_relaxed);
    for (int32_t k = 0; k < groupCount; ++k) {
        int32_t index = (start + k) % groupCount;
        if (Job* job = claimJobFromGroup(index)) {
            groups[index].attachedWorkers.fetch_add(1, std::memory_order_relaxed);
            lastServedGroup.store(index, std::memory_order_relaxed);
            currentGroup = index;
            releaseQueueLock();
            return job;
        }
    }
    currentGroup = -1;
    releaseQueueLock();
    return nullptr;
}

void JobQueue::runClaimedJob(const Job* claimed, int32_t group) {
    // The slot may be reused as soon as the pending count falls, so nothing of the job is read after it.
    Job job = *claimed;
    uint32_t result = job.entry(job.userData);
    // The decrement below releases the job's work and its result to the waiter, which acquires the count.
    if (job.resultSlot != nullptr) {
        *job.resultSlot = result;
    }
    JobGroup& g = groups[group];
    if (g.pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        g.completionSemaphore.signal(1);
    }
}

bool JobQueue::spinForWork() {
    for (int spin = 0; spin < kJobQueueIdleSpins; ++spin) {
        if (quit.load(std::memory_order_relaxed)) {
            return true;
        }
        if (hasUnclaimedJob()) {
            return true;
        }
        jobQueuePause();
    }
    return false;
}

uint32_t JobQueue::workerMain(void* data) {
    JobQueue* queue = static_cast<JobQueue*>(data);
    int32_t currentGroup = -1;
    while (!queue->quit.load(std::memory_order_acquire)) {
        if (Job* job = queue->claimJob(currentGroup)) {
            queue->runClaimedJob(job, currentGroup);
        } else if (!queue->spinForWork()) {
            // A worker that sleeps costs the next scheduler a wake-up: it looks for work a little first.
            queue->parkWorker();
        }
    }
    return 0;
}

void JobQueue::waitForGroup(int32_t group) {
    if (!isValidGroup(group, "waiting")) {
        return;
    }
    JobGroup& g = groups[group];
    if (g.pending.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        // No job outstanding: free the slot without touching the semaphore.
        g.pending.fetch_sub(1, std::memory_order_acq_rel);
        return;
    }
    lastServedGroup.store(group, std::memory_order_relaxed);
    // Help: the waiting thread never sleeps while jobs of its group are unclaimed. Finishing the last job
    // releases the semaphore, so the wait below then returns at once.
    while (Job* job = claimJobFromGroup(group)) {
        runClaimedJob(job, group);
    }
    // The workers are finishing the last jobs: a short look before sleeping usually finds them done.
    for (int spin = 0; spin < kJobQueueIdleSpins && g.pending.load(std::memory_order_acquire) > 0; ++spin) {
        jobQueuePause();
    }
    g.completionSemaphore.wait();
    g.pending.fetch_sub(1, std::memory_order_acq_rel);
}

void JobQueue::shutdown() {
    if (workers != nullptr) {
        quit.store(true, std::memory_order_seq_cst);
        for (int32_t i = 0; i < workerCount; ++i) {
            workSemaphore.signal(1);
        }
        for (int32_t i = 0; i < workerCount; ++i) {
            workers[i].waitForExit(true);
        }
        for (int32_t i = 0; i < workerCount; ++i) {
            workers[i].~Thread();
        }
        freeLabeled(workers, kJobQueueLabel);
        workers = nullptr;
    }
    workerCount = 0;
    if (groups != nullptr) {
        for (int32_t i = 0; i < groupCount; ++i) {
            groups[i].~JobGroup();
        }
        freeLabeled(groups, kJobQueueLabel);
        groups = nullptr;
    }
    groupCount = 0;
}

JobQueue* createJobQueue() {
    if (g_jobQueue != nullptr) {
        jobQueueReport("Job queue: the queue exists already");
        return g_jobQueue;
    }
    int32_t workers = jobQueueProcessorCount() - 1;
    if (workers > JobQueue::kMaxWorkers) {
        workers = JobQueue::kMaxWorkers;
    }
    g_jobQueue = VIREO_NEW(JobQueue, kJobQueueLabel, workers, JobQueue::kGlobalGroupCount, -1);
    if (g_jobQueue == nullptr) {
        throw std::bad_alloc();
    }
    return g_jobQueue;
}

JobQueue* getJobQueue() {
    return g_jobQueue;
}

void destroyJobQueue() {
    if (g_jobQueue == nullptr) {
        return;
    }
    JobQueue* queue = g_jobQueue;
    queue->shutdown();
    g_jobQueue = nullptr;
    VIREO_DELETE(queue, kJobQueueLabel);
}

} // namespace vireo
