#pragma once
// The engine's thread pool. A caller takes one of the queue's job groups, schedules jobs into it and then
// waits for the group; the waiting thread runs the group's remaining jobs itself while the workers run
// the others. With no workers every job runs at once on the scheduling thread.

#include "core/containers/DynamicArray.h"
#include "core/threads/Semaphore.h"

#include <atomic>
#include <cstdint>

namespace vireo {

class Thread;

using JobFunction = uint32_t (*)(void* userData);

struct Job {
    JobFunction entry;
    void* userData;
    // Receives the entry's result; null when nobody wants it.
    uint32_t* resultSlot;
};

struct JobGroup {
    JobGroup();

    // State and counter in one word: -1 free; 1 created (the creator's reference); +1 per scheduled job,
    // -1 per finished job; the waiter removes the creator's reference and finally frees the slot.
    std::atomic<int32_t> pending{-1};
    // Workers whose current group is this one; changed under the queue lock.
    std::atomic<int32_t> attachedWorkers{0};
    // Next job to hand out.
    std::atomic<int32_t> claimIndex{0};
    // Jobs written so far; a job is complete before this count makes it visible.
    std::atomic<int32_t> jobCount{0};
    DynamicArray<Job> jobs;
    // Released once by whoever finishes the group's last job.
    Semaphore completionSemaphore;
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

    // Joins the workers and releases everything; safe to call more than once.
    void shutdown();

    int32_t getWorkerCount() const { return workerCount; }
    int32_t getGroupCount() const { return groupCount; }

private:
    // The lightweight queue lock: a holder counter and a semaphore for the holders that must wait.
    void acquireQueueLock();
    void releaseQueueLock();

    // Wakes one sleeping worker unless one is being woken already.
    void wakeOneWorker();
    // Takes one from the idle count when it is positive.
    bool takeIdleWorker();
    bool hasUnclaimedJob() const;
    // Sleeps until woken, after a last look for work; passes the wake-up on when work is left.
    void parkWorker();
    Job* claimJob(int32_t& currentGroup);
    Job* claimJobFromGroup(int32_t group);
    // Runs a claimed job of the group, publishes its result and drops the job's pending reference.
    void runClaimedJob(const Job* job, int32_t group);
    bool isValidGroup(int32_t group, const char* operation) const;
    // True as soon as some group has an unclaimed job (or quit is set) within a short spin.
    bool spinForWork();
    static uint32_t workerMain(void* queue);

    JobGroup* groups = nullptr;
    int32_t groupCount = 0;
    int32_t workerCount = 0;
    Thread* workers = nullptr;
    std::atomic<bool> quit{false};
    std::atomic<int32_t> queueLockHolders{0};
    Semaphore queueLockSemaphore;
    Semaphore workSemaphore;
    std::atomic<int32_t> idleWorkers{0};
    // Set while a worker has been signalled and has not yet woken.
    std::atomic<bool> wakePending{false};
    std::atomic<int32_t> lastServedGroup{0};
};

// The process's queue: processor count - 1 workers (at most 128) and 16 groups. A second call reports
// and returns the existing queue.
JobQueue* createJobQueue();
// Null before createJobQueue and after destroyJobQueue.
JobQueue* getJobQueue();
void destroyJobQueue();

} // namespace vireo
