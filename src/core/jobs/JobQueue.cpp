#include "core/jobs/JobQueue.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"

#include <cstdio>
#include <new>

#include <linux/futex.h>
#include <linux/membarrier.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vireo {

namespace {

constexpr MemoryLabel kJobQueueLabel = kMemLabelScriptHandlers;
// Linux keeps 15 characters of a thread name.
constexpr const char* kJobQueueWorkerName = "vireo-worker";

JobQueue* g_jobQueue = nullptr;

// 1 + the worker's number on a worker thread, 0 elsewhere.
thread_local int32_t t_jobQueueThreadIndex = 0;

void jobQueueReport(const char* message) {
    VIREO_REPORT_ERROR(message);
}

// Pause rounds a waiter whose jobs are all claimed watches the group's count before it sleeps; a few tens
// of microseconds, less than a sleep and wake-up costs.
constexpr int kJobQueueWaiterSpins = 4000;
// An out-of-work worker looks for work this many times before it sleeps, pausing between looks for about
// as long as a few transfers of a cache line between cores take (a pause is some tens of nanoseconds).
// Spread out like this, the idle workers neither keep the groups' lines away from the scheduling thread
// nor race it and the waiter for the jobs of a short burst, which those two finish sooner alone; a longer
// burst is still found within microseconds.
constexpr int kJobQueueIdleLooks = 25;
constexpr int kJobQueuePausesBetweenLooks = 200;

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

// Pause rounds a semaphore waiter looks for the count before it sleeps.
constexpr int kJobSemaphoreSpins = 200;

void jobQueueFutexWait(std::atomic<int32_t>* word, int32_t expected) {
    // Returns at once when the word no longer holds expected; interruptions and spurious returns are
    // handled by the caller's loop.
    ::syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void jobQueueFutexWake(std::atomic<int32_t>* word, int32_t count) {
    ::syscall(SYS_futex, reinterpret_cast<int32_t*>(word), FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0);
}

// Registers the process for expedited process-wide barriers; false where the kernel has none.
bool jobQueueRegisterProcessBarrier() {
    const long commands = ::syscall(SYS_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
    if (commands < 0 || (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) == 0) {
        return false;
    }
    return ::syscall(SYS_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
}

// Every running thread of the process passes a full memory barrier before this returns.
void jobQueueProcessBarrier() {
    ::syscall(SYS_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
}

// Takes one from counter when it is positive; false when it is not.
bool jobQueueTakeOne(std::atomic<int32_t>& counter) {
    int32_t current = counter.load(std::memory_order_seq_cst);
    while (current > 0) {
        if (counter.compare_exchange_weak(current, current - 1, std::memory_order_seq_cst)) {
            return true;
        }
    }
    return false;
}

} // namespace

bool JobSemaphore::signal(int32_t added) {
    int32_t before = count.load(std::memory_order_relaxed);
    for (;;) {
        if (added <= 0 || added > kMaximumCount - before) {
            char message[128];
            std::snprintf(message, sizeof(message),
                          "Job queue: semaphore release of %d refused: the count is %d, its maximum %d",
                          static_cast<int>(added), static_cast<int>(before), static_cast<int>(kMaximumCount));
            jobQueueReport(message);
            return false;
        }
        if (count.compare_exchange_weak(before, before + added, std::memory_order_seq_cst)) {
            break;
        }
    }
    // A waiter counts itself a sleeper before its futex wait, which sleeps only while the count is still
    // zero: either it sees the count added above or this load sees it.
    if (sleepers.load(std::memory_order_seq_cst) > 0) {
        jobQueueFutexWake(&count, added);
    }
    return true;
}

void JobSemaphore::wait() {
    for (int spin = 0; spin < kJobSemaphoreSpins; ++spin) {
        if (jobQueueTakeOne(count)) {
            return;
        }
        jobQueuePause();
    }
    while (!jobQueueTakeOne(count)) {
        sleepers.fetch_add(1, std::memory_order_seq_cst);
        jobQueueFutexWait(&count, 0);
        sleepers.fetch_sub(1, std::memory_order_relaxed);
    }
}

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
        claimShareDivisor = 2 * (workerCount + 1);
        parkingBarrier = jobQueueRegisterProcessBarrier();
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
    for (int32_t i = 0; i < groupCount; ++i) {
        JobGroup& g = groups[i];
        int64_t expected = -1;
        if (!g.pending.compare_exchange_strong(expected, JobGroup::kCreatedBias, std::memory_order_acq_rel,
                                               std::memory_order_relaxed)) {
            continue;
        }
        // Every job of the slot's last use was claimed and finished, so no worker reads its array; a
        // worker still holding the last use's claim state fails its exchange against the new use's.
        size_t reserved =
            (static_cast<size_t>(jobCount) + kJobReserveStep - 1) / kJobReserveStep * kJobReserveStep;
        g.jobs.reserve(reserved);
        g.jobs.resize(static_cast<size_t>(jobCount));
        // The count is cleared before the new use is published: a claimer that reads the new state reads
        // this count or a later one.
        g.scheduledJobs = 0;
        g.jobCount.store(0, std::memory_order_relaxed);
        const uint64_t use = (g.claimState.load(std::memory_order_relaxed) >> 32) + 1;
        g.claimState.store(use << 32, std::memory_order_release);
        return i;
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
    const int32_t index = g.scheduledJobs;
    if (static_cast<size_t>(index) >= g.jobs.size()) {
        char message[128];
        std::snprintf(message, sizeof(message), "Job queue: group %d was created for %d jobs; job %d refused",
                      static_cast<int>(group), static_cast<int>(g.jobs.size()), static_cast<int>(index + 1));
        jobQueueReport(message);
        return false;
    }
    if (workerCount == 0) {
        // Nothing to hand out: the job runs now and only its place is counted.
        g.scheduledJobs = index + 1;
        g.jobCount.store(index + 1, std::memory_order_relaxed);
        g.claimState.fetch_add(1, std::memory_order_relaxed);
        uint32_t result = entry(userData);
        if (resultSlot != nullptr) {
            *resultSlot = result;
        }
        g.pending.fetch_sub(1, std::memory_order_relaxed);
        return true;
    }
    g.jobs[static_cast<size_t>(index)] = Job{entry, userData, resultSlot};
    g.scheduledJobs = index + 1;
    publishJobCount(g, index + 1);
    wakeOneWorker();
    return true;
}

void JobQueue::publishJobCount(JobGroup& g, int32_t count) const {
    // A worker counts itself idle before its last look for work, and the scheduler looks at the idle count
    // after publishing: one of the two must see the other's write, so that a job never waits unseen beside
    // a sleeping worker. With the process barrier the parking worker pays for that order: its barrier runs
    // one on every running thread between its count and its look, so the scheduler's store can be a plain
    // one that waits in its store buffer for the count's line (which every claimer reads) instead of
    // holding the scheduler up for that line at every job. Without the barrier both sides are sequentially
    // consistent (one locked exchange per job here).
    if (parkingBarrier) {
        g.jobCount.store(count, std::memory_order_release);
        std::atomic_signal_fence(std::memory_order_seq_cst);
    } else {
        g.jobCount.store(count, std::memory_order_seq_cst);
    }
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

void JobQueue::wakeIdleWorkers(int32_t count) {
    int32_t woken = 0;
    while (woken < count && takeIdleWorker()) {
        ++woken;
    }
    // Every wake-up taken here is one idle count taken, so a worker woken for nothing parks again as any
    // worker does and no sleeper is counted twice.
    if (woken > 0) {
        workSemaphore.signal(woken);
    }
}

bool JobQueue::takeIdleWorker() {
    return jobQueueTakeOne(idleWorkers);
}

int32_t JobQueue::unclaimedJobs(int32_t group) const {
    const JobGroup& g = groups[group];
    const auto next = static_cast<int32_t>(g.claimState.load(std::memory_order_seq_cst) & 0xffffffffu);
    return g.jobCount.load(std::memory_order_seq_cst) - next;
}

int32_t JobQueue::countUnclaimedJobs() const {
    int32_t total = 0;
    for (int32_t i = 0; i < groupCount; ++i) {
        const int32_t unclaimed = unclaimedJobs(i);
        if (unclaimed > 0) {
            total += unclaimed;
        }
    }
    return total;
}

bool JobQueue::hasUnclaimedJob() const {
    for (int32_t i = 0; i < groupCount; ++i) {
        if (unclaimedJobs(i) > 0) {
            return true;
        }
    }
    return false;
}

void JobQueue::parkWorker() {
    idleWorkers.fetch_add(1, std::memory_order_seq_cst);
    if (parkingBarrier) {
        // Orders every scheduler's earlier publication before the look below (see publishJobCount).
        jobQueueProcessBarrier();
    }
    // Work published between the last look and the count above was seen by a scheduler that found no idle
    // worker: look once more, and stay awake when the worker can take its own idle count back.
    if ((hasUnclaimedJob() || quit.load(std::memory_order_seq_cst)) && takeIdleWorker()) {
        return;
    }
    workSemaphore.wait();
    // Passes the wake-up on while jobs are left for more hands: to as many sleepers as there are jobs
    // beyond the one this worker takes, all in one release, so that a burst met by sleeping workers does
    // not wake them one after another.
    wakePending.store(false, std::memory_order_seq_cst);
    const int32_t unclaimed = countUnclaimedJobs();
    if (unclaimed > 1) {
        wakeIdleWorkers(unclaimed - 1);
    } else if (unclaimed == 1) {
        wakeOneWorker();
    }
}

int32_t JobQueue::claimShare(int32_t unclaimed) const {
    const int32_t share = unclaimed / claimShareDivisor;
    return share > 1 ? share : 1;
}

JobClaim JobQueue::claimJobFromGroup(int32_t group) {
    JobGroup& g = groups[group];
    uint64_t state = g.claimState.load(std::memory_order_acquire);
    for (;;) {
        const auto next = static_cast<int32_t>(state & 0xffffffffu);
        // Acquiring the count orders it after the state read: a count of a later use comes with that use's
        // state, and the exchange below then fails.
        const int32_t unclaimed = g.jobCount.load(std::memory_order_acquire) - next;
        if (unclaimed <= 0) {
            return JobClaim{};
        }
        const int32_t count = claimShare(unclaimed);
        if (g.claimState.compare_exchange_weak(state, state + static_cast<uint32_t>(count),
                                               std::memory_order_acq_rel, std::memory_order_acquire)) {
            return JobClaim{g.jobs.data() + next, count, unclaimed - count};
        }
    }
}

JobClaim JobQueue::claimJob(int32_t& currentGroup, int32_t& unreported) {
    // The jobs finished in the current group are reported together when the worker leaves it: the group
    // cannot be complete before then, since its jobs are either claimed by this worker (and so finished)
    // or still to be claimed.
    const int32_t start = lastServedGroup.load(std::memory_order_relaxed);
    if (currentGroup == start) {
        const JobClaim claim = claimJobFromGroup(currentGroup);
        if (claim.count != 0) {
            return claim;
        }
    }
    if (unreported != 0) {
        finishJobs(currentGroup, unreported);
        unreported = 0;
    }
    currentGroup = -1;
    for (int32_t k = 0; k < groupCount; ++k) {
        const int32_t index = (start + k) % groupCount;
        if (unclaimedJobs(index) <= 0) {
            continue;
        }
        const JobClaim claim = claimJobFromGroup(index);
        if (claim.count != 0) {
            if (index != start) {
                lastServedGroup.store(index, std::memory_order_relaxed);
            }
            currentGroup = index;
            return claim;
        }
    }
    return JobClaim{};
}

void JobQueue::runClaimedJobs(const JobClaim& claim) {
    for (int32_t i = 0; i < claim.count; ++i) {
        // The slot may be reused as soon as the pending count falls, so nothing of a job is read after it.
        const Job job = claim.first[i];
        const uint32_t result = job.entry(job.userData);
        if (job.resultSlot != nullptr) {
            *job.resultSlot = result;
        }
    }
}

void JobQueue::finishJobs(int32_t group, int32_t count) {
    // The decrement releases the jobs' work and results to the waiter, which acquires the count.
    JobGroup& g = groups[group];
    if (g.pending.fetch_sub(count, std::memory_order_acq_rel) == count) {
        g.completionSemaphore.signal(1);
    }
}

bool JobQueue::spinForWork() {
    for (int look = 0; look < kJobQueueIdleLooks; ++look) {
        for (int pause = 0; pause < kJobQueuePausesBetweenLooks; ++pause) {
            jobQueuePause();
        }
        if (quit.load(std::memory_order_relaxed) || hasUnclaimedJob()) {
            return true;
        }
    }
    return false;
}

int32_t JobQueue::getCurrentThreadIndex() {
    return t_jobQueueThreadIndex;
}

uint32_t JobQueue::workerMain(void* data) {
    JobQueue* queue = static_cast<JobQueue*>(data);
    t_jobQueueThreadIndex = queue->startedWorkers.fetch_add(1, std::memory_order_relaxed) + 1;
    int32_t currentGroup = -1;
    // Jobs of the current group run and not yet taken off its pending count.
    int32_t unreported = 0;
    while (!queue->quit.load(std::memory_order_acquire)) {
        const JobClaim claim = queue->claimJob(currentGroup, unreported);
        if (claim.count != 0) {
            if (claim.unclaimedLeft > 0) {
                // More hands for the rest. The scheduler does not wake a worker while a wake-up is on its
                // way, and the woken worker may have looked before the last jobs showed; whoever claims
                // while jobs are left passes the wake-up on, so the burst still reaches every sleeper.
                queue->wakeOneWorker();
            }
            runClaimedJobs(claim);
            unreported += claim.count;
        } else if (!queue->spinForWork()) {
            // A worker that sleeps costs the next scheduler a wake-up: it looks for work a little first.
            queue->parkWorker();
        }
    }
    // A thread may still wait for a group whose jobs this worker ran.
    if (unreported != 0) {
        queue->finishJobs(currentGroup, unreported);
    }
    return 0;
}

void JobQueue::waitForGroup(int32_t group) {
    if (!isValidGroup(group, "waiting")) {
        return;
    }
    JobGroup& g = groups[group];
    // Help: the waiting thread never sleeps while jobs of its group are unclaimed.
    int32_t helped = 0;
    if (unclaimedJobs(group) > 0) {
        lastServedGroup.store(group, std::memory_order_relaxed);
        for (JobClaim claim = claimJobFromGroup(group); claim.count != 0; claim = claimJobFromGroup(group)) {
            runClaimedJobs(claim);
            helped += claim.count;
        }
    }
    // From here the count can reach zero: it holds the jobs nobody has reported finished yet. When this
    // change takes it there every job is done and nobody releases the semaphore.
    const int64_t change = static_cast<int64_t>(g.scheduledJobs) - helped - JobGroup::kCreatedBias;
    if (g.pending.fetch_add(change, std::memory_order_acq_rel) + change != 0) {
        // The workers are finishing the last jobs: a short look before sleeping usually finds them done.
        for (int spin = 0; spin < kJobQueueWaiterSpins && g.pending.load(std::memory_order_acquire) > 0;
             ++spin) {
            jobQueuePause();
        }
        g.completionSemaphore.wait();
    }
    g.pending.store(-1, std::memory_order_release);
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
