#pragma once
// The engine's thread pool. A caller takes one of the queue's job groups, schedules jobs into it and then
// waits for the group; the waiting thread runs the group's remaining jobs itself while the workers run
// the others. With no workers every job runs at once on the scheduling thread.

#include "core/containers/DynamicArray.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class Thread;

using JobFunction = uint32_t (*)(void* userData);

// A counting semaphore on a futex word, counting to at most 256: a release costs one atomic operation while
// nobody sleeps, and a waiter first looks for the count for a short while before it sleeps in the kernel.
class JobSemaphore {
public:
    static constexpr int32_t kMaximumCount = 256;

    JobSemaphore() = default;
    JobSemaphore(const JobSemaphore&) = delete;
    JobSemaphore& operator=(const JobSemaphore&) = delete;

    // Adds count and wakes as many sleepers. Refused with a report and no change when count is not positive
    // or the count would pass the maximum.
    bool signal(int32_t count = 1);
    // Waits without time-out until the count is positive, then takes one.
    void wait();

private:
    std::atomic<int32_t> count{0};
    std::atomic<int32_t> sleepers{0};
};

struct Job {
    JobFunction entry;
    void* userData;
    // Receives the entry's result; null when nobody wants it.
    uint32_t* resultSlot;
};

// Consecutive jobs of one group handed to one thread by a single claim; count 0 when none was had.
struct JobClaim {
    Job* first = nullptr;
    int32_t count = 0;
    // Jobs of the group still unclaimed when the claim was made.
    int32_t unclaimedLeft = 0;
};

// The fields sit on cache lines by writer: the array (written at creation), the scheduling thread's own
// count, the published count, the claimers' and the finishers', so a job's publication, its claim and its
// completion do not pull one shared line between every thread, and the scheduler reads nothing per job
// that another thread writes.
struct JobGroup {
    // Pending count of a created group before its wait: finished jobs are taken off it, and the waiter
    // replaces it with the scheduled job count, so it reaches zero only once the group is waited for.
    static constexpr int64_t kCreatedBias = int64_t{1} << 40;

    JobGroup();

    // Its size is the job count the group was created for; only the scheduling thread writes its jobs.
    alignas(64) DynamicArray<Job> jobs;
    // Jobs written so far, as the scheduling thread (and the waiter after it) knows without reading the
    // shared count.
    alignas(64) int32_t scheduledJobs = 0;
    // Jobs written so far; a job is complete before this count makes it visible. Only the scheduling
    // thread writes it.
    alignas(64) std::atomic<int32_t> jobCount{0};
    // The slot's use count in the high half, the next job to hand out in the low half: a claim that read
    // an earlier use of the slot fails its exchange, so workers claim without any lock.
    alignas(64) std::atomic<uint64_t> claimState{0};
    // -1 free; from creation kCreatedBias minus the finished jobs; the waiter adds the scheduled count
    // less the bias, and whoever takes it to zero releases the waiter; the waiter finally frees the slot.
    alignas(64) std::atomic<int64_t> pending{-1};
    // Released once by whoever finishes the group's last job after its wait began.
    JobSemaphore completionSemaphore;
};

class JobQueue {
public:
    static constexpr int32_t kMaxWorkers = 128;
    static constexpr int32_t kGlobalGroupCount = 16;
    // Job arrays are reserved in multiples of this many jobs.
    static constexpr uint32_t kJobReserveStep = 256;

    // workerCount is capped at 128 (reported). firstProcessor is handed on to the workers' run (and
    // ignored there); a negative value gives -1 to every worker.
    JobQueue(int32_t workerCount, int32_t groupCount, int32_t firstProcessor);
    // Shuts down first when that has not been done.
    ~JobQueue();
    JobQueue(const JobQueue&) = delete;
    JobQueue& operator=(const JobQueue&) = delete;

    // Takes a free group for up to jobCount jobs; -1 after a report when every slot is busy.
    int32_t createGroup(int32_t jobCount);
    // False after a report for a bad group index, a group that was not created, or a job past the
    // group's job count. With no workers the job runs at once on the calling thread.
    bool scheduleJob(int32_t group, JobFunction entry, void* userData, uint32_t* resultSlot);
    // Runs the group's unclaimed jobs on the calling thread, waits for the others, then frees the slot.
    void waitForGroup(int32_t group);
    // Wakes up to count sleeping workers at once, ahead of a burst of jobs the caller is about to
    // schedule after some work of its own: they look for work for a while before sleeping again, so the
    // burst finds them awake instead of waking them one after another. Nothing without workers.
    void wakeIdleWorkers(int32_t count);

    // Joins the workers and releases everything; safe to call more than once.
    void shutdown();

    int32_t getWorkerCount() const { return workerCount; }
    int32_t getGroupCount() const { return groupCount; }
    // The calling thread's place among the threads that run this process's jobs: 1 to the worker count on
    // a worker of a queue (each worker keeps its number for its life), 0 on any other thread. Jobs that
    // split their work by it give each thread the same part every time, so that the part's data stays in
    // that thread's cache from one run to the next.
    static int32_t getCurrentThreadIndex();

private:
    // Makes the group's first count jobs visible to claimers, ordered before the scheduler's look at the
    // idle count.
    void publishJobCount(JobGroup& g, int32_t count) const;
    // Wakes one sleeping worker unless one is being woken already.
    void wakeOneWorker();
    // Takes one from the idle count when it is positive.
    bool takeIdleWorker();
    bool hasUnclaimedJob() const;
    // The unclaimed jobs of every group together.
    int32_t countUnclaimedJobs() const;
    // Sleeps until woken, after a last look for work; passes the wake-up on when work is left.
    void parkWorker();
    // Claims from the current group while it is the one last served, else from the first group with work
    // from that one on; reports the jobs finished in a group it leaves.
    JobClaim claimJob(int32_t& currentGroup, int32_t& unreported);
    // Claims a share of the group's unclaimed jobs in one exchange (see claimShare).
    JobClaim claimJobFromGroup(int32_t group);
    // How many of the unclaimed jobs one claim takes: a part of them small enough that every thread still
    // gets some while many are left, and one job near the end, so that a long group costs few exchanges on
    // the shared claim word without leaving the last jobs to a single thread.
    int32_t claimShare(int32_t unclaimed) const;
    int32_t unclaimedJobs(int32_t group) const;
    // Runs the claimed jobs and publishes their results; the caller reports them finished (finishJobs).
    static void runClaimedJobs(const JobClaim& claim);
    // Takes count finished jobs off the group's pending count, releasing its waiter at zero.
    void finishJobs(int32_t group, int32_t count);
    bool isValidGroup(int32_t group, const char* operation) const;
    // True as soon as some group has an unclaimed job (or quit is set) within the spaced looks of a
    // worker out of work.
    bool spinForWork();
    static uint32_t workerMain(void* queue);

    JobGroup* groups = nullptr;
    int32_t groupCount = 0;
    int32_t workerCount = 0;
    Thread* workers = nullptr;
    std::atomic<bool> quit{false};
    // The numbers the workers have taken (see getCurrentThreadIndex).
    std::atomic<int32_t> startedWorkers{0};
    // Twice the threads that run jobs (the workers and a waiter).
    int32_t claimShareDivisor = 2;
    // True where the kernel gives expedited process-wide barriers: a parking worker then runs one, and the
    // schedulers publish their jobs with plain stores (see publishJobCount).
    bool parkingBarrier = false;
    // Read at every scheduling, written only when a worker parks or is woken.
    alignas(64) std::atomic<int32_t> idleWorkers{0};
    // Set while a worker has been signalled and has not yet woken.
    std::atomic<bool> wakePending{false};
    JobSemaphore workSemaphore;
    // The group workers turn to first: the one a thread waits for, else the one last taken up.
    alignas(64) std::atomic<int32_t> lastServedGroup{0};
};

// The process's queue: processor count - 1 workers (at most 128) and 16 groups. A second call reports
// and returns the existing queue.
JobQueue* createJobQueue();
// Null before createJobQueue and after destroyJobQueue.
JobQueue* getJobQueue();
void destroyJobQueue();

} // namespace vireo
