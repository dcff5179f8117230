#pragma once
// Kernel jobs and the worker pool: a node evaluator creates a job (a kernel applied to a destination
// image with up to three sources and a parameter area), fills it and submits it; consecutive block-wise
// jobs fuse into chains that run block by block, and each chain or whole-image job is cut into work items
// over the admitted workers. Finished job groups are reclaimed at the next submission or at
// finishKernelJobs, which callers run before they read a destination's pixels.

#include "proctex/kernels/KernelCall.h"
#include "proctex/runtime/TexgenSync.h"

#include <atomic>
#include <cstdint>

namespace vireo {

struct TexgenInstance;
struct TexgenPackage;
class Thread;

inline constexpr uint32_t kTexgenChainMaxJobs = 16;

struct TexgenWorkItem;
struct TexgenWorker;

// An intrusive multi-producer single-consumer queue with a stub node.
struct TexgenItemQueue {
    std::atomic<TexgenWorkItem*> tail;
    TexgenWorkItem* head;
    std::atomic<uint32_t> count;
    TexgenWorkItem* stub;

    void init(TexgenWorkItem* stubItem);
    void push(TexgenWorkItem* item);
    // The next item, or null when empty or a producer is still linking.
    TexgenWorkItem* pop();
};

struct TexgenWorkItem {
    std::atomic<TexgenWorkItem*> next;
    void (*run)(TexgenWorkItem* item);
    TexgenKernelJob* firstJob;
    TexgenKernelJob* lastJob;
    uint32_t firstColumn;
    uint32_t firstRow;
    uint32_t endColumn;
    uint32_t endRow;
    TexgenWorker* owner;
    void* data; // texgenRunSlices: the caller's data (the slice index is firstColumn)
};

inline constexpr int kTexgenWorkerSemaphoreMax = 64;

struct TexgenWorker {
    TexgenItemQueue queue;
    TexgenItemQueue freeItems;
    TexgenWorkItem queueStub;
    TexgenWorkItem freeStub;
    Thread* thread; // none for worker 0: the waiting thread serves it
    TexgenSemaphore* semaphore;
    std::atomic<bool> running;
    std::atomic<uint32_t> pending;
    TexgenSemaphore* wakeUp; // worker 0's semaphore, shared by the pool
    bool hasThread;
    TexgenInstance* instance;
};

struct TexgenWorkerPool {
    int32_t workerCount;
    TexgenWorker* workers;

    // Starts workerCount workers (threads for all but worker 0); false when memory ran out (what was
    // started is stopped again).
    bool start(TexgenInstance* instance, int32_t count);
    void stop(TexgenInstance* instance);
    void enqueue(int32_t worker, TexgenWorkItem* item);
    void waitAll();
};

struct TexgenJobBatch {
    TexgenKernelJob* first;
    TexgenKernelJob* last;
    uint32_t count;
    TexgenImage* lastOutput;
};

// Kernel tables: one per family of ids 0x100, 0x200, 0x400-0x1100 and 0x1300-0x1900.
inline constexpr uint32_t kTexgenFamilyTableSize = 32;
inline constexpr uint32_t kTexgenFamilyCount = 26;
struct TexgenKernelTables {
    TexgenKernel entries[kTexgenFamilyCount][kTexgenFamilyTableSize];
};

// The family's table slot, or -1 for the ids that select no family (family 0, 3, 18 and above 25).
int32_t texgenKernelFamilySlot(uint32_t kernelId);
void texgenFillKernelTables(TexgenKernelTables& tables, uint32_t features);
// The kernel the tables give for an id: the empty kernel for ids without one.
TexgenKernel texgenLookupKernel(const TexgenKernelTables& tables, uint32_t kernelId);
// Installs a kernel of an id into an instance's tables (kernel families register theirs this way).
void texgenInstallKernel(TexgenInstance* instance, uint32_t kernelId, TexgenKernel kernel);

uint8_t texgenSplitModeOf(uint32_t kernelId, const TexgenImage* destination);

// Takes a job record and binds its kernel; null when no record could be had.
TexgenKernelJob* createKernelJob(TexgenPackage* package, uint32_t kernelId, TexgenImage* destination,
                                 TexgenImage* source1, TexgenImage* source2, TexgenImage* source3);
void submitKernelJob(TexgenPackage* package, TexgenKernelJob* job);
void flushKernelJobs(TexgenPackage* package);
void finishKernelJobs(TexgenPackage* package);
void reclaimKernelJobs(TexgenInstance* instance, TexgenPackage* package);
void runKernelJobNow(TexgenPackage* package, TexgenKernelJob* job);
// Returns the jobs of the open chain without running them.
void discardKernelBatch(TexgenPackage* package);
// Runs run(data, slice) for slices 0 to count - 1 over the package's admitted workers (the calling thread
// serves worker 0 and runs what could not be queued) and returns when every slice and every queued job
// has finished. Slices must not depend on each other's order.
void texgenRunSlices(TexgenPackage* package, void (*run)(void* data, uint32_t slice), void* data,
                     uint32_t count);
// The package's admitted worker count (at least 1).
uint32_t texgenAdmittedWorkerCount(const TexgenPackage* package);

} // namespace vireo
