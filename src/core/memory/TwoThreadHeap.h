#pragma once
// The allocator of an allocator set: the main thread allocates from an unlocked pool heap, every other
// thread from a locked one. Main-thread blocks freed by other threads wait in a DeferredFreeList until the
// main thread frees them.

#include "core/memory/Allocator.h"
#include "core/memory/PoolHeap.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"

#include <atomic>

namespace vireo {

class DeferredFreeList {
public:
    // The array starts at this many entries and doubles.
    static constexpr uint32_t kInitialCapacity = 128;

    DeferredFreeList(Allocator* freeHeap, Allocator* arrayHeap);
    ~DeferredFreeList();
    DeferredFreeList(const DeferredFreeList&) = delete;
    DeferredFreeList& operator=(const DeferredFreeList&) = delete;

    // Queues ptr. When the array cannot grow, ptr is chained through its own payload (a freed block has
    // at least 8 bytes of room at its user pointer), so nothing queued is ever lost.
    void push(void* ptr);
    // Frees every queued pointer through freeHeap, in queue order.
    void flush();
    // Returns the array to arrayHeap (the list itself stays usable).
    void releaseArray();

    bool isPending() const { return pending.load(std::memory_order_acquire) != 0; }
    uint32_t queuedCount() const;
    uint32_t arrayCapacity() const;
    bool hasArray() const;

private:
    void** items = nullptr;
    uint32_t count = 0;
    uint32_t capacity = 0;
    std::atomic<uint32_t> pending{0};
    Allocator* freeHeap;
    Allocator* arrayHeap;
    mutable Mutex lock;
    // Pointers queued while the array could not grow, linked through their payloads, oldest first.
    void* chainHead = nullptr;
    void* chainTail = nullptr;
    uint32_t chainCount = 0;
};

class TwoThreadHeap final : public Allocator {
public:
    TwoThreadHeap(const char* name, PoolHeap* mainHeap, PoolHeap* sharedHeap);
    ~TwoThreadHeap() override;

    void* allocate(size_t size, size_t align) override;
    void* reallocate(void* ptr, size_t size, size_t align) override;
    void deallocate(void* ptr) override;
    bool tryDeallocate(void* ptr) override;
    bool contains(const void* ptr) const override;
    bool checkConsistency() override;
    size_t allocatedBytes() const override;
    size_t usedBytes() const override;
    size_t reservedBytes() const override;
    size_t peakAllocatedBytes() const override;
    int32_t liveAllocationCount() const override;
    size_t blockSize(const void* ptr) const override;
    bool isObjectStorage(const void* ptr) const override;
    void threadCleanup() override;
    void frameMaintenance(bool final) override;

    // The allocation and free paths, inline for the memory manager's dispatch.
    void* allocateInline(size_t size, size_t align);
    bool tryDeallocateInline(void* ptr);

    PoolHeap* mainThreadHeap() const { return mainHeap; }
    PoolHeap* otherThreadHeap() const { return sharedHeap; }
    // Null until the first cross-thread free of a main-thread block.
    DeferredFreeList* deferredFreeList() const { return deferredFrees.load(std::memory_order_acquire); }
    // On the main thread: frees the blocks other threads handed back since the last call, as every
    // main-thread allocation does first (also those a front cache serves).
    void flushPendingFreesInline() {
        if (__builtin_expect(hasPendingFrees(), 0)) {
            flushPending();
        }
    }
    // True while blocks other threads handed back wait for the main thread's next allocation.
    bool hasPendingFrees() const;

private:
    PoolHeap* callingThreadHeap() const;
    void flushPending();
    // Frees ptr when the heap of the thread that did not allocate it holds it (cross-thread frees).
    bool tryDeallocateFromOtherHeap(void* ptr, bool onMainThread);
    DeferredFreeList* obtainDeferredFreeList();
    void drainOrphans();
    void deferFree(void* ptr);
    void destroyDeferredFreeList();

    PoolHeap* mainHeap;
    PoolHeap* sharedHeap;
    std::atomic<DeferredFreeList*> deferredFrees{nullptr};
    // Cross-thread frees made while no list could be created: a lock-free chain through the blocks'
    // own payloads, freed by the main thread with the list.
    std::atomic<void*> orphanFrees{nullptr};
};

inline bool TwoThreadHeap::hasPendingFrees() const {
    DeferredFreeList* list = deferredFrees.load(std::memory_order_acquire);
    return (list != nullptr && list->isPending()) || orphanFrees.load(std::memory_order_relaxed) != nullptr;
}

inline void* TwoThreadHeap::allocateInline(size_t size, size_t align) {
    if (isMainThread()) {
        flushPendingFreesInline();
        return mainHeap->allocateBlock(size, align);
    }
    return sharedHeap->allocateBlock(size, align);
}

inline bool TwoThreadHeap::tryDeallocateInline(void* ptr) {
    if (ptr == nullptr) {
        return false;
    }
    const bool onMainThread = isMainThread();
    // The main thread frees its own blocks without the lock; any other thread locks either heap.
    if (onMainThread ? mainHeap->tryDeallocateWithLock(ptr, mainHeap->isThreadSafe())
                     : sharedHeap->tryDeallocateWithLock(ptr, true)) {
        return true;
    }
    return tryDeallocateFromOtherHeap(ptr, onMainThread);
}

} // namespace vireo
