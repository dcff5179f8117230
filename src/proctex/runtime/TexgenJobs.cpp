/*
 * Turns kernel jobs into work items and runs them on a pool of workers, where the thread that
 * waits also serves worker 0. A submitted job either joins the instance's open chain or is cut at
 * once into parts; each part travels through a worker's queue, runs, and returns to that worker's
 * free list, while a counter on the group's first job records it as done. Reclaiming then walks
 * the group list from the oldest end and gives records and images back. The batch, the group list,
 * the worker rotation and the consuming end of the free lists have no lock, so submitting, waiting
 * and reclaiming on one instance must not overlap between threads.
 */
#include "proctex/runtime/TexgenJobs.h"

#include "core/log/Assert.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "proctex/kernels/KernelLookup.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenPackage.h"

#include <cstring>
#include <new>

namespace vireo {

// ---- item queues ----

void TexgenItemQueue::init(TexgenWorkItem* stubItem) {
    // The queue is never without a node: the stub stands in when no item is queued, so push can
    // link behind the tail without testing for an empty queue.
    stub = stubItem;
    stub->next.store(nullptr, std::memory_order_relaxed);
    head = stub;
    tail.store(stub, std::memory_order_relaxed);
    count.store(0, std::memory_order_relaxed);
}

// The exchange gives each producer its own predecessor, so pushes from several threads need no
// lock. Until the second store links that predecessor, the chain has a gap, which pop reports as
// null.
void TexgenItemQueue::push(TexgenWorkItem* item) {
    item->next.store(nullptr, std::memory_order_relaxed);
    TexgenWorkItem* previous = tail.exchange(item, std::memory_order_acq_rel);
    previous->next.store(item, std::memory_order_release);
}

// Only one thread at a time may pop, because head is a plain field. An item is handed out only
// once head can move to a successor, since the last node must stay for producers to link behind.
TexgenWorkItem* TexgenItemQueue::pop() {
    TexgenWorkItem* first = head;
    TexgenWorkItem* next = first->next.load(std::memory_order_acquire);
    // The stub is stepped over rather than returned, so callers that free what they pop never get
    // the node embedded in the worker.
    if (first == stub) {
        if (next == nullptr) {
            return nullptr;
        }
        head = next;
        first = next;
        next = next->next.load(std::memory_order_acquire);
    }
    if (next != nullptr) {
        head = next;
        return first;
    }
    if (first != tail.load(std::memory_order_acquire)) {
        return nullptr; // a producer is still linking
    }
    // The first item is the last one in the queue, so the stub goes in behind it as its successor.
    // If another producer got between, its link may still be open; null is returned then and the
    // item stays at head for a later pop.
    push(stub);
    next = first->next.load(std::memory_order_acquire);
    if (next != nullptr) {
        head = next;
        return first;
    }
    return nullptr;
}

// ---- worker pool ----

namespace {

// The order of the steps matters: the item goes to its owner's free list before pending drops, so
// once waitAll sees zero, the items are all back in the free lists. After that push the item may
// be reused and must not be touched.
void poolRunQueued(TexgenWorker& worker) {
    while (TexgenWorkItem* item = worker.queue.pop()) {
        worker.queue.count.fetch_sub(1, std::memory_order_relaxed);
        item->run(item);
        item->owner->freeItems.push(item);
        worker.pending.fetch_sub(1, std::memory_order_acq_rel);
    }
}

uint32_t texgenPoolThread(void* data) {
    auto* worker = static_cast<TexgenWorker*>(data);
    while (worker->running.load(std::memory_order_acquire)) {
        poolRunQueued(*worker);
        // Worker 0's semaphore is released after the queue is drained and pending is lowered, so a
        // waitAll that saw the old count is woken to look again. A release nobody needed costs
        // just one more round there.
        worker->wakeUp->release();
        worker->semaphore->wait();
    }
    // Items queued between the last drain and the cleared flag are still run before the thread
    // ends.
    poolRunQueued(*worker);
    return 0;
}

// The pool's own records live as long as the instance and are made before its callbacks can be installed,
// so they come from the memory manager rather than through callback 5 (whose free would not match).
void* poolAllocate(size_t size) {
    return VIREO_MALLOC_ALIGNED(kMemLabelProceduralTexture, size, 16);
}

void poolFree(void* block) {
    VIREO_FREE(kMemLabelProceduralTexture, block);
}

// For work items, which come from texgenAllocate and so must go back through texgenFree, unlike
// the pool's own records.
void poolFreeItems(TexgenInstance* instance, TexgenItemQueue& queue) {
    while (TexgenWorkItem* item = queue.pop()) {
        texgenFree(instance, item);
    }
}

} // namespace

// workerCount grows as workers become complete enough for stop to take down, so a failure part way
// can call stop directly.
bool TexgenWorkerPool::start(TexgenInstance* instance, int32_t count) {
    workerCount = 0;
    workers = static_cast<TexgenWorker*>(poolAllocate(sizeof(TexgenWorker) * count));
    if (workers == nullptr) {
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        TexgenWorker& worker = *new (&workers[i]) TexgenWorker();
        worker.instance = instance;
        // Both queues are set up before the first allocation that can fail, because stop drains
        // worker 0's queue through waitAll even when workerCount is still 0.
        worker.queue.init(&worker.queueStub);
        worker.freeItems.init(&worker.freeStub);
        void* semaphore = poolAllocate(sizeof(TexgenSemaphore));
        if (semaphore == nullptr) {
            stop(instance);
            return false;
        }
        worker.semaphore = new (semaphore) TexgenSemaphore(kTexgenWorkerSemaphoreMax);
        // Worker 0 comes first in the loop, so its semaphore exists before another worker copies
        // the pointer.
        worker.wakeUp = workers[0].semaphore;
        worker.running.store(true);
        worker.pending.store(0);
        worker.thread = nullptr;
        worker.hasThread = false;
        // Counted before the thread is allocated: if that fails, stop must still free this
        // worker's semaphore. The null thread pointer tells stop there is nothing to join.
        ++workerCount;
        if (i > 0) {
            void* thread = poolAllocate(sizeof(Thread));
            if (thread == nullptr) {
                stop(instance);
                return false;
            }
            worker.thread = new (thread) Thread();
            worker.thread->setName("TexgenWorker");
            worker.thread->run(texgenPoolThread, &worker, 0, -1);
            worker.hasThread = true;
        }
    }
    return true;
}

// Can be called again or on a pool whose worker array was not allocated, as the null array ends
// it. Queued work is finished first, not dropped.
void TexgenWorkerPool::stop(TexgenInstance* instance) {
    if (workers == nullptr) {
        return;
    }
    waitAll();
    for (int32_t i = 0; i < workerCount; ++i) {
        TexgenWorker& worker = workers[i];
        worker.running.store(false, std::memory_order_release);
        if (worker.thread != nullptr) {
            // The flag is cleared before the release, so the woken thread finds it false and
            // leaves its loop instead of sleeping again.
            worker.semaphore->release();
            worker.thread->waitForExit(false);
            worker.thread->~Thread();
            poolFree(worker.thread);
            worker.thread = nullptr;
        }
    }
    // A second loop, because each thread releases worker 0's semaphore until it exits. Freeing
    // worker 0's semaphore in the first loop would pull it from under threads not yet joined.
    for (int32_t i = 0; i < workerCount; ++i) {
        TexgenWorker& worker = workers[i];
        poolFreeItems(instance, worker.queue);
        poolFreeItems(instance, worker.freeItems);
        worker.semaphore->~TexgenSemaphore();
        poolFree(worker.semaphore);
        worker.~TexgenWorker();
    }
    poolFree(workers);
    workers = nullptr;
    workerCount = 0;
}

void TexgenWorkerPool::enqueue(int32_t worker, TexgenWorkItem* item) {
    TexgenWorker& target = workers[worker];
    // Pending rises before the item becomes visible; otherwise the worker could finish it first
    // and waitAll could see zero with work outstanding. The semaphore is released last, so the
    // woken worker finds the item fully linked.
    target.pending.fetch_add(1, std::memory_order_acq_rel);
    target.queue.push(item);
    target.queue.count.fetch_add(1, std::memory_order_relaxed);
    target.semaphore->release();
}

// Runs worker 0's items on the calling thread, then sleeps on worker 0's semaphore until no worker
// has pending items. It does not submit the open chain; flushKernelJobs does that.
void TexgenWorkerPool::waitAll() {
    for (;;) {
        poolRunQueued(workers[0]);
        bool idle = true;
        for (int32_t i = 0; i < workerCount; ++i) {
            if (workers[i].pending.load(std::memory_order_acquire) != 0) {
                idle = false;
                break;
            }
        }
        if (idle) {
            return;
        }
        workers[0].semaphore->wait();
    }
}

// ---- kernel tables ----

int32_t texgenKernelFamilySlot(uint32_t kernelId) {
    // Bits 8 to 14 select the family and bit 15 is ignored: 0x608 gives slot 6, 0x1900 gives 25,
    // and 0x1200 gives 18, which has no table.
    const uint32_t family = (kernelId >> 8) & 0x7F;
    if (family == 0 || family == 3 || family == 18 || family >= kTexgenFamilyCount) {
        return -1;
    }
    return static_cast<int32_t>(family);
}

void texgenFillKernelTables(TexgenKernelTables& tables, uint32_t features) {
    // Filling all entries first, the slots without a family included, means a job can call its
    // kernel without a null test. Without SSE2 the tables stay like this.
    for (auto& family : tables.entries) {
        for (TexgenKernel& entry : family) {
            entry = texgenEmptyKernel;
        }
    }
    if ((features & kTexgenFeatureSse2) == 0) {
        return;
    }
    // The kernel library names the kernel of every id it implements; the other entries stay empty.
    for (uint32_t family = 0; family < kTexgenFamilyCount; ++family) {
        if (texgenKernelFamilySlot(family << 8) < 0) {
            continue;
        }
        for (uint32_t variant = 0; variant < kTexgenFamilyTableSize; ++variant) {
            tables.entries[family][variant] = lookupKernel(family << 8 | variant);
        }
    }
}

TexgenKernel texgenLookupKernel(const TexgenKernelTables& tables, uint32_t kernelId) {
    const int32_t slot = texgenKernelFamilySlot(kernelId);
    const uint32_t variant = kernelId & 0xFF;
    // A variant of 32 or more would read into the next family's row, so it gets the empty kernel.
    if (slot < 0 || variant >= kTexgenFamilyTableSize) {
        return texgenEmptyKernel;
    }
    return tables.entries[slot][variant];
}

// A null kernel puts the empty one back. Jobs already created keep the kernel they were bound to,
// since createKernelJob copies the pointer.
void texgenInstallKernel(TexgenInstance* instance, uint32_t kernelId, TexgenKernel kernel) {
    const int32_t slot = texgenKernelFamilySlot(kernelId);
    const uint32_t variant = kernelId & 0xFF;
    VIREO_ASSERT(slot >= 0 && variant < kTexgenFamilyTableSize, "a kernel id names a family and a variant");
    if (slot >= 0 && variant < kTexgenFamilyTableSize) {
        instance->kernelTables.entries[slot][variant] = kernel != nullptr ? kernel : texgenEmptyKernel;
    }
}

// Chain modes mean the kernel works block by block: a start opens a new chain, a join may extend
// the open one. The other modes name the axis along which a whole-image job is cut.
uint8_t texgenSplitModeOf(uint32_t kernelId, const TexgenImage* destination) {
    const uint32_t family = kernelId & 0x7F00;
    const uint32_t variant = kernelId & 0xFF;
    switch (family) {
    case 0x1100:
    case 0x1300:
    case 0x1800:
    case 0x1900:
    case 0xB00:
    case 0xE00:
        return kSplitBlockChainStart;
    case 0x700:
    case 0x800:
    case 0x900:
    case 0xA00:
        return kSplitBlockChainJoin;
    case 0x1700:
        return kSplitBlockRows;
    case 0x100:
    case 0x400:
        return kSplitBlockColumns;
    case 0xF00:
        // Variants 0 to 17, 23 and 24 start a chain and 18 to 21 join one; 22 and those from 25 up
        // fall through to the choice by image shape.
        if (variant <= 17 || variant == 23 || variant == 24) {
            return kSplitBlockChainStart;
        }
        if (variant >= 18 && variant <= 21) {
            return kSplitBlockChainJoin;
        }
        break;
    default:
        break;
    }
    if ((kernelId & 0x7FFF) == 0x608) {
        return kSplitBlockChainStart;
    }
    // Cuts along the longer side to allow more parts: 1024 by 256 is cut by columns, a square or
    // taller image by rows.
    return destination->log2Width > destination->log2Height ? kSplitBlockColumns : kSplitBlockRows;
}

// ---- jobs ----

namespace {

bool jobIsBlockWise(const TexgenKernelJob* job) {
    return job->splitMode == kSplitBlockChainStart || job->splitMode == kSplitBlockChainJoin;
}

uint8_t* jobBlockAddress(const TexgenImage* image, const TexgenImage* destination, uint32_t column,
                         uint32_t row) {
    if (image->pixels == nullptr) {
        return nullptr;
    }
    // Blocks of 256 pixels lie one after another, and a row of blocks takes 16 times the width.
    // With log2Width 8, column 3 and row 2 give 768 + 8192 = 8960, and a low format nibble of 2
    // shifts that to byte 35840. The destination's width is used for sources too, so a source read
    // through this address needs the same width.
    const uint64_t index = 256ull * column + (static_cast<uint64_t>(row) << (destination->log2Width + 4));
    return image->pixels + (index << (image->format & 0x0F));
}

void jobFillBlock(TexgenKernelCall& call, TexgenKernelJob* job, uint32_t column, uint32_t row) {
    call.job = job;
    call.phase = kPhaseBlock;
    call.blockColumn = column;
    call.blockRow = row;
    // All four addresses are set anew for each block, which also clears any scratch address a
    // caller put in for the block before.
    for (int i = 0; i < 4; ++i) {
        call.blockData[i] = jobBlockAddress(job->images[i], job->images[0], column, row);
    }
}

// Runs a fused chain on one block: intermediate results pass through the two scratch blocks in turn.
void jobRunChainBlock(TexgenKernelJob* first, uint32_t column, uint32_t row, uint8_t* scratch) {
    uint8_t* previous = nullptr;
    int which = 0;
    // In a chain of three, the first job writes scratch byte 0 onward, the second reads that and
    // writes from byte 1024, and the third reads from 1024 and writes its image. Two scratch
    // blocks are enough because a job takes over just its predecessor's result. Intermediate
    // results do not reach their own destination images.
    for (TexgenKernelJob* job = first; job != nullptr; job = job->nextInChain) {
        TexgenKernelCall call{};
        jobFillBlock(call, job, column, row);
        if (previous != nullptr) {
            call.blockData[1] = previous;
        }
        if (job->nextInChain != nullptr) {
            call.blockData[0] = scratch + 1024 * which;
            previous = call.blockData[0];
            which ^= 1;
        }
        job->kernel(&call);
    }
}

void jobRunItem(TexgenWorkItem* item) {
    TexgenKernelJob* first = item->firstJob;
    if (jobIsBlockWise(first)) {
        // The scratch space is on the stack of the running thread, so parts of one chain on
        // different workers do not share it. Each half holds 256 pixels of 4 bytes.
        alignas(16) uint8_t scratch[2048];
        for (uint32_t row = item->firstRow; row < item->endRow; ++row) {
            for (uint32_t column = item->firstColumn; column < item->endColumn; ++column) {
                jobRunChainBlock(first, column, row, scratch);
            }
        }
    } else {
        TexgenKernelCall call{};
        call.job = first;
        call.phase = kPhaseRange;
        call.firstBlockColumn = item->firstColumn;
        call.firstBlockRow = item->firstRow;
        call.endBlockColumn = item->endColumn;
        call.endBlockRow = item->endRow;
        first->kernel(&call);
    }
    // Must stay the last access to the job: once the count reaches the total, the submitting
    // thread may reclaim the chain. The release half publishes the written pixels to whoever reads
    // the count with acquire.
    first->workItemsDone.fetch_add(1, std::memory_order_acq_rel);
}

// Sides under 16 pixels still count as one block: log2 8 gives 4, so 16 blocks, while log2 2 gives
// 0, so one block.
uint32_t jobLog2Blocks(uint32_t log2Side) {
    return log2Side - (log2Side < 4 ? log2Side : 4);
}

// Takes from the free list of the worker that will run the item, and allocates when that list is
// empty or a return is still being linked. The owner is set after the clearing, because
// poolRunQueued uses it to bring the item back.
TexgenWorkItem* jobTakeItem(TexgenInstance* instance, TexgenWorker& owner) {
    TexgenWorkItem* item = owner.freeItems.pop();
    if (item == nullptr) {
        item = static_cast<TexgenWorkItem*>(texgenAllocate(instance, sizeof(TexgenWorkItem), 16));
        if (item == nullptr) {
            return nullptr;
        }
    }
    std::memset(static_cast<void*>(item), 0, sizeof(*item));
    item->owner = &owner;
    return item;
}

// The admitted workers of the package's applied settings, at least worker 0.
uint32_t jobAdmittedWorkers(const TexgenPackage* package, int32_t* admitted) {
    const int32_t n = package->instance->workerPool.workerCount;
    uint32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (package->applied.workers[i] != kTexgenWorkerExcluded) {
            admitted[count++] = i;
        }
    }
    if (count == 0) {
        admitted[count++] = 0;
    }
    return count;
}

// Rounds up, so 3 workers give 2 and hence up to 4 parts, while 1 worker gives 0 and a single
// part.
uint32_t jobCeilLog2(uint32_t value) {
    uint32_t k = 0;
    while ((1u << k) < value) {
        ++k;
    }
    return k;
}

void jobLinkGroup(TexgenInstance* instance, TexgenKernelJob* first) {
    first->nextGroup = nullptr;
    if (instance->lastGroup != nullptr) {
        instance->lastGroup->nextGroup = first;
    } else {
        instance->firstGroup = first;
    }
    instance->lastGroup = first;
}

bool jobTouches(const TexgenKernelJob* job, const TexgenImage* image) {
    // An image without pixels holds nothing to wait for, so sharing one does not make two jobs
    // dependent.
    return image != nullptr && image->pixels != nullptr &&
           (job->images[0] == image || job->images[1] == image || job->images[2] == image ||
            job->images[3] == image);
}

// True when the chain writes an image that an unfinished group uses, or uses one that it writes.
bool jobChainDependsOnPending(const TexgenInstance* instance, const TexgenKernelJob* first) {
    for (const TexgenKernelJob* group = instance->firstGroup; group != nullptr; group = group->nextGroup) {
        if (group->workItemsDone.load(std::memory_order_acquire) == group->workItemsTotal) {
            continue;
        }
        for (const TexgenKernelJob* pending = group; pending != nullptr; pending = pending->nextInChain) {
            for (const TexgenKernelJob* job = first; job != nullptr; job = job->nextInChain) {
                // Sharing an image that both sides only read is no conflict; one side must have it
                // as images[0].
                if (jobTouches(job, pending->images[0]) || jobTouches(pending, job->images[0])) {
                    return true;
                }
            }
        }
    }
    return false;
}

// A chain whose work items could not all be had runs its remaining parts on the calling thread. Work
// items of different groups run on different workers in any order, so a chain that reads or writes what
// an unfinished group writes (or writes what it reads) waits for the groups before it first.
void jobSubmitChain(TexgenPackage* package, TexgenKernelJob* first, TexgenKernelJob* last) {
    TexgenInstance* instance = package->instance;
    // Checked before the chain is linked, as it would otherwise find itself in the list as
    // unfinished.
    if (jobChainDependsOnPending(instance, first)) {
        instance->workerPool.waitAll();
        reclaimKernelJobs(instance, package);
    }
    int32_t admitted[kTexgenMaxWorkers];
    const uint32_t workers = jobAdmittedWorkers(package, admitted);
    jobLinkGroup(instance, first);
    const TexgenImage* output = last->images[0];
    const uint32_t cx = jobLog2Blocks(output->log2Width);
    const uint32_t cy = jobLog2Blocks(output->log2Height);
    const uint32_t k = jobCeilLog2(workers);
    bool byRows = false;
    if (jobIsBlockWise(first)) {
        // Block-wise chains can be cut either way, so the axis with more blocks is used, rows on a
        // tie. Other jobs keep to the axis of their split mode.
        byRows = cy >= cx;
    } else {
        byRows = first->splitMode == kSplitBlockRows;
    }
    const uint32_t axisLog2 = byRows ? cy : cx;
    // Parts are a power of two and at most one per block along the axis, so they divide it evenly.
    // With 3 workers and 1024 by 1024 pixels, the axis has 64 blocks, giving 4 parts of 16. A side
    // of one block gives one part.
    const uint32_t partsLog2 = k < axisLog2 ? k : axisLog2;
    const uint32_t parts = 1u << partsLog2;
    const uint32_t per = 1u << (axisLog2 - partsLog2);
    // Total and counter are set before the first part is queued, since a worker may finish it
    // while the others are still being made.
    first->workItemsTotal = parts;
    first->workItemsDone.store(0, std::memory_order_release);
    for (uint32_t part = 0; part < parts; ++part) {
        // The rotation carries on between groups, so small jobs of one part do not all land on the
        // first admitted worker.
        const int32_t workerIndex = admitted[instance->workerRotation % workers];
        ++instance->workerRotation;
        TexgenWorker& worker = instance->workerPool.workers[workerIndex];
        TexgenWorkItem* item = jobTakeItem(instance, worker);
        TexgenWorkItem local{};
        TexgenWorkItem* target = item != nullptr ? item : &local;
        target->run = jobRunItem;
        target->firstJob = first;
        target->lastJob = last;
        target->firstColumn = byRows ? 0 : part * per;
        target->endColumn = byRows ? (1u << cx) : (part + 1) * per;
        target->firstRow = byRows ? part * per : 0;
        target->endRow = byRows ? (part + 1) * per : (1u << cy);
        if (item != nullptr) {
            instance->workerPool.enqueue(workerIndex, item);
        } else {
            // The local item is run directly and not queued: it lives on this stack and must not
            // reach a free list.
            jobRunItem(&local);
        }
    }
}

void jobSubmitOpenChain(TexgenPackage* package) {
    TexgenJobBatch& batch = package->instance->batch;
    if (batch.first == nullptr) {
        return;
    }
    TexgenKernelJob* first = batch.first;
    TexgenKernelJob* last = batch.last;
    // The batch is emptied before the chain is submitted, so the next job starts a new chain and
    // this one cannot be submitted twice.
    batch = {};
    jobSubmitChain(package, first, last);
}

bool jobReadsImage(const TexgenKernelJob* job, const TexgenImage* image) {
    return job->images[1] == image || job->images[2] == image || job->images[3] == image;
}

void jobReleaseChain(TexgenPackage* package, TexgenKernelJob* first) {
    TexgenInstance* instance = package->instance;
    TexgenKernelJob* job = first;
    while (job != nullptr) {
        // Read first, because the record goes back to the pool below and may be reused.
        TexgenKernelJob* next = job->nextInChain;
        for (TexgenImage* image : job->images) {
            texgenImageRelease(package, image);
        }
        instance->jobPool.give(job);
        job = next;
    }
}

} // namespace

TexgenKernelJob* createKernelJob(TexgenPackage* package, uint32_t kernelId, TexgenImage* destination,
                                 TexgenImage* source1, TexgenImage* source2, TexgenImage* source3) {
    TexgenInstance* instance = package->instance;
    void* record = instance->jobPool.take();
    if (record == nullptr) {
        return nullptr;
    }
    // The kernel is bound here, while the split mode waits for submission. Absent sources get the
    // shared empty image, so jobBlockAddress can read an image's pixels without testing the
    // pointer. The references taken here keep the images until jobReleaseChain.
    auto* job = new (record) TexgenKernelJob();
    job->kernelId = kernelId;
    job->kernel = texgenLookupKernel(instance->kernelTables, kernelId);
    job->splitMode = 0;
    TexgenImage* images[4] = {destination, source1, source2, source3};
    for (int i = 0; i < 4; ++i) {
        job->images[i] = images[i] != nullptr ? images[i] : texgenSharedEmptyImage();
        texgenImageRetain(images[i]);
    }
    return job;
}

void submitKernelJob(TexgenPackage* package, TexgenKernelJob* job) {
    TexgenInstance* instance = package->instance;
    // Finished groups go back first, which makes their records available to later jobs.
    reclaimKernelJobs(instance, package);
    job->splitMode = texgenSplitModeOf(job->kernelId, job->images[0]);
    // Setup runs once, on the calling thread, before the job is cut up. The parameters must be
    // filled in by now, but the sources' pixels may still be unfinished, so setup cannot rely on
    // them.
    TexgenKernelCall setup{};
    setup.job = job;
    setup.phase = kPhaseSetup;
    job->kernel(&setup);
    TexgenJobBatch& batch = instance->batch;
    if (jobIsBlockWise(job)) {
        // A joining kernel extends the chain only if it reads what the chain's last job writes.
        // Otherwise the open chain is submitted and this job starts a new one.
        const bool joins = batch.first != nullptr && job->splitMode == kSplitBlockChainJoin &&
                           jobReadsImage(job, batch.lastOutput);
        if (batch.first != nullptr && !joins) {
            jobSubmitOpenChain(package);
        }
        if (batch.first == nullptr) {
            batch.first = job;
        } else {
            batch.last->nextInChain = job;
        }
        batch.last = job;
        ++batch.count;
        batch.lastOutput = job->images[0];
        // A full chain goes out at once; a shorter one stays open until another job closes it or
        // flushKernelJobs is called.
        if (batch.count == kTexgenChainMaxJobs) {
            jobSubmitOpenChain(package);
        }
        return;
    }
    // The open chain goes first so that its group is already listed when this job's dependencies
    // are checked.
    jobSubmitOpenChain(package);
    jobSubmitChain(package, job, job);
}

void flushKernelJobs(TexgenPackage* package) {
    jobSubmitOpenChain(package);
}

namespace {

// The function and data of one texgenRunSlices call; each of its work items points at it.
struct JobSliceCall {
    void (*run)(void* data, uint32_t slice);
    void* data;
};

void jobRunSlice(TexgenWorkItem* item) {
    const auto* call = static_cast<const JobSliceCall*>(item->data);
    // No group counter is touched here, as slices belong to no job; their completion shows only in
    // the worker's pending count.
    call->run(call->data, item->firstColumn);
}

} // namespace

uint32_t texgenAdmittedWorkerCount(const TexgenPackage* package) {
    int32_t admitted[kTexgenMaxWorkers];
    return jobAdmittedWorkers(package, admitted);
}

void texgenRunSlices(TexgenPackage* package, void (*run)(void* data, uint32_t slice), void* data,
                     uint32_t count) {
    TexgenInstance* instance = package->instance;
    int32_t admitted[kTexgenMaxWorkers];
    const uint32_t workers = jobAdmittedWorkers(package, admitted);
    // This record is on the stack and queued items point at it, so the function must not return
    // before waitAll.
    JobSliceCall call{run, data};
    for (uint32_t slice = 1; slice < count; ++slice) {
        // With 4 admitted workers and 6 slices, slices 1 to 5 go to entries 1, 2, 3, 0 and 1.
        // Slice 0 is left for the calling thread, which runs it after the others are queued so
        // they can overlap.
        const int32_t workerIndex = admitted[slice % workers];
        TexgenWorkItem* item = jobTakeItem(instance, instance->workerPool.workers[workerIndex]);
        if (item == nullptr) {
            run(data, slice);
            continue;
        }
        item->run = jobRunSlice;
        item->data = &call;
        item->firstColumn = slice;
        instance->workerPool.enqueue(workerIndex, item);
    }
    if (count > 0) {
        run(data, 0);
    }
    instance->workerPool.waitAll();
}

void finishKernelJobs(TexgenPackage* package) {
    flushKernelJobs(package);
    package->instance->workerPool.waitAll();
    // After the wait all submitted groups are complete, so this empties the list.
    reclaimKernelJobs(package->instance, package);
}

void reclaimKernelJobs(TexgenInstance* instance, TexgenPackage* package) {
    while (TexgenKernelJob* first = instance->firstGroup) {
        // Stops at the oldest unfinished group, so finished ones behind it stay until it is done.
        // The acquire pairs with the counting in jobRunItem.
        if (first->workItemsDone.load(std::memory_order_acquire) != first->workItemsTotal) {
            return;
        }
        instance->firstGroup = first->nextGroup;
        if (instance->firstGroup == nullptr) {
            instance->lastGroup = nullptr;
        }
        jobReleaseChain(package, first);
    }
}

// Bypasses batch, queues and group list and runs the job whole on the calling thread. It does not
// wait for pending groups, and it does not release the job, which stays with the caller.
void runKernelJobNow(TexgenPackage* package, TexgenKernelJob* job) {
    static_cast<void>(package);
    job->splitMode = texgenSplitModeOf(job->kernelId, job->images[0]);
    const TexgenImage* destination = job->images[0];
    const uint32_t columns = 1u << jobLog2Blocks(destination->log2Width);
    const uint32_t rows = 1u << jobLog2Blocks(destination->log2Height);
    TexgenKernelCall call{};
    call.job = job;
    if (jobIsBlockWise(job)) {
        call.phase = kPhaseSetup;
        job->kernel(&call);
        for (uint32_t row = 0; row < rows; ++row) {
            for (uint32_t column = 0; column < columns; ++column) {
                // Blocks are written straight to the destination, since a single job needs no
                // scratch. This also replaces the setup phase with the block phase.
                jobFillBlock(call, job, column, row);
                job->kernel(&call);
            }
        }
        return;
    }
    // A whole-image kernel gets setup and range in one call here, where submitKernelJob makes
    // separate calls, so it must handle both phase bits together.
    call.phase = kPhaseSetup | kPhaseRange;
    call.endBlockColumn = columns;
    call.endBlockRow = rows;
    job->kernel(&call);
}

// Affects just the open chain, whose setup calls have already run; groups already submitted go on.
// The images and records are given back as after a normal run.
void discardKernelBatch(TexgenPackage* package) {
    TexgenJobBatch& batch = package->instance->batch;
    TexgenKernelJob* first = batch.first;
    batch = {};
    if (first != nullptr) {
        jobReleaseChain(package, first);
    }
}

} // namespace vireo
