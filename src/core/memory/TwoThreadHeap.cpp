/*
 * Serves each allocation from one of two pool heaps, chosen by the calling thread, and brings
 * main-heap blocks freed elsewhere back to the main thread. Such a block goes into a
 * DeferredFreeList, or onto a lock-free orphan chain when no list can be allocated. The main
 * thread empties both before an allocation through allocate, in frameMaintenance and in
 * threadCleanup. Until then mainHeap has not been told of the free and still counts the block.
 */
#include "core/memory/TwoThreadHeap.h"

#include "core/memory/MemoryManager.h"
#include "core/memory/PoolHeap.h"
#include "core/threads/ThreadId.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {

// A freed block's payload holds the link to the next queued block (unaligned: blocks may be 4-aligned).
inline void* twoThreadHeapLoadLink(const void* block) {
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

// Overwrites the first bytes of the block, so call it only once the block's contents are no longer
// needed.
inline void twoThreadHeapStoreLink(void* block, void* next) {
    std::memcpy(block, &next, sizeof(next));
}

} // namespace

DeferredFreeList::DeferredFreeList(Allocator* freeHeap, Allocator* arrayHeap)
    : freeHeap(freeHeap), arrayHeap(arrayHeap) {}

DeferredFreeList::~DeferredFreeList() {
    if (items != nullptr) {
        arrayHeap->deallocate(items);
    }
}

void DeferredFreeList::push(void* ptr) {
    MutexLock guard(lock);
    // Once a chain exists the array takes no more pointers, even if it has room: flush frees the
    // array first, so a later pointer stored there would overtake the chained ones.
    if (chainHead == nullptr && count + 1 > capacity) {
        // Capacity runs 0, 128, 256, 512: the first growth takes the initial value because 0 * 2
        // is not above 128.
        uint32_t grown = capacity * 2 > kInitialCapacity ? capacity * 2 : kInitialCapacity;
        // The result goes to a local first, so a null leaves items and capacity as they were and
        // ptr takes the chain path below.
        void* array = arrayHeap->reallocate(items, grown * sizeof(void*), alignof(void*));
        if (array != nullptr) {
            items = static_cast<void**>(array);
            capacity = grown;
        }
    }
    if (chainHead == nullptr && count < capacity) {
        items[count++] = ptr;
    } else {
        // The array could not grow: keep the queue order by chaining this and every later pointer.
        twoThreadHeapStoreLink(ptr, nullptr);
        if (chainTail != nullptr) {
            twoThreadHeapStoreLink(chainTail, ptr);
        } else {
            chainHead = ptr;
        }
        chainTail = ptr;
        ++chainCount;
    }
    // Set before the lock is released, so a flush cannot slip in between queuing the pointer and
    // raising the flag.
    pending.store(1, std::memory_order_release);
}

void DeferredFreeList::flush() {
    MutexLock guard(lock);
    // Cleared under the same lock that push holds: a push waiting for this flush raises the flag
    // again afterwards, and its pointer is not overlooked. The mutex orders the queue itself, so
    // relaxed is enough.
    pending.store(0, std::memory_order_relaxed);
    for (uint32_t i = 0; i < count; ++i) {
        freeHeap->deallocate(items[i]);
    }
    count = 0;
    void* block = chainHead;
    while (block != nullptr) {
        // The link lies inside the block, so it must be read before the block is freed.
        void* next = twoThreadHeapLoadLink(block);
        freeHeap->deallocate(block);
        block = next;
    }
    chainHead = nullptr;
    chainTail = nullptr;
    chainCount = 0;
}

void DeferredFreeList::releaseArray() {
    MutexLock guard(lock);
    // Pointers queued since the last flush keep the array.
    if (items != nullptr && count == 0) {
        arrayHeap->deallocate(items);
        items = nullptr;
        // Zero capacity makes the next push allocate a fresh array, starting at 128 entries again.
        capacity = 0;
    }
}

uint32_t DeferredFreeList::queuedCount() const {
    MutexLock guard(lock);
    return count + chainCount;
}

uint32_t DeferredFreeList::arrayCapacity() const {
    MutexLock guard(lock);
    return capacity;
}

bool DeferredFreeList::hasArray() const {
    MutexLock guard(lock);
    return items != nullptr;
}

TwoThreadHeap::TwoThreadHeap(const char* name, PoolHeap* mainHeap, PoolHeap* sharedHeap)
    : Allocator(name), mainHeap(mainHeap), sharedHeap(sharedHeap) {}

TwoThreadHeap::~TwoThreadHeap() {
    destroyDeferredFreeList();
}

void TwoThreadHeap::destroyDeferredFreeList() {
    // Swapping in null first lets just one caller destroy a given list. Destroying it returns only
    // its array, which is why threadCleanup flushes beforehand.
    DeferredFreeList* list = deferredFrees.exchange(nullptr, std::memory_order_acq_rel);
    if (list != nullptr) {
        list->~DeferredFreeList();
        freeLabeled(list, kMemLabelAllocatorInternal);
    }
}

PoolHeap* TwoThreadHeap::callingThreadHeap() const {
    return isMainThread() ? mainHeap : sharedHeap;
}

void TwoThreadHeap::drainOrphans() {
    // Takes the whole chain in one step, so other threads can start a new one meanwhile. Acquire
    // pairs with the release in deferFree and makes the links visible. Blocks come out newest
    // first.
    void* block = orphanFrees.exchange(nullptr, std::memory_order_acquire);
    while (block != nullptr) {
        void* next = twoThreadHeapLoadLink(block);
        mainHeap->deallocate(block);
        block = next;
    }
}

void TwoThreadHeap::flushPending() {
    DeferredFreeList* list = deferredFrees.load(std::memory_order_acquire);
    if (list != nullptr && list->isPending()) {
        list->flush();
    }
    if (orphanFrees.load(std::memory_order_relaxed) != nullptr) {
        drainOrphans();
    }
}

DeferredFreeList* TwoThreadHeap::obtainDeferredFreeList() {
    DeferredFreeList* list = deferredFrees.load(std::memory_order_acquire);
    if (list != nullptr) {
        return list;
    }
    void* storage = allocateLabeled(sizeof(DeferredFreeList), alignof(DeferredFreeList),
                                    kMemLabelAllocatorInternal, kAllocMayFail, __FILE__, __LINE__);
    if (storage == nullptr) {
        return nullptr;
    }
    auto* created = new (storage) DeferredFreeList(mainHeap, sharedHeap);
    // On failure the exchange writes the winner's pointer into list, which is then returned in
    // place of the new object.
    if (deferredFrees.compare_exchange_strong(list, created, std::memory_order_acq_rel)) {
        return created;
    }
    // Another thread created it first.
    created->~DeferredFreeList();
    freeLabeled(created, kMemLabelAllocatorInternal);
    return list;
}

void* TwoThreadHeap::allocate(size_t size, size_t align) {
    return allocateInline(size, align);
}

bool TwoThreadHeap::tryDeallocate(void* ptr) {
    return tryDeallocateInline(ptr);
}

// Unlike deallocate, it checks that the other heap holds ptr, so a foreign pointer gives false and
// is left alone.
bool TwoThreadHeap::tryDeallocateFromOtherHeap(void* ptr, bool onMainThread) {
    PoolHeap* other = onMainThread ? sharedHeap : mainHeap;
    if (!other->contains(ptr)) {
        return false;
    }
    if (onMainThread) {
        sharedHeap->deallocate(ptr);
    } else {
        deferFree(ptr);
    }
    return true;
}

void TwoThreadHeap::deferFree(void* ptr) {
    // A main-thread block: only the main thread may change its heap.
    DeferredFreeList* list = obtainDeferredFreeList();
    if (list != nullptr) {
        list->push(ptr);
        return;
    }
    void* head = orphanFrees.load(std::memory_order_relaxed);
    do {
        // Stored again on every retry, because a failed exchange reloads head.
        twoThreadHeapStoreLink(ptr, head);
    } while (
        !orphanFrees.compare_exchange_weak(head, ptr, std::memory_order_release, std::memory_order_relaxed));
}

// Does not check ownership of a pointer the thread's own heap rejects: it is taken to belong to
// the other heap, so pass only blocks of this allocator.
void TwoThreadHeap::deallocate(void* ptr) {
    if (ptr == nullptr) {
        return;
    }
    const bool onMainThread = isMainThread();
    if (onMainThread ? mainHeap->tryDeallocateWithLock(ptr, mainHeap->isThreadSafe())
                     : sharedHeap->tryDeallocateWithLock(ptr, true)) {
        return;
    }
    if (onMainThread) {
        sharedHeap->deallocate(ptr);
    } else {
        deferFree(ptr);
    }
}

void* TwoThreadHeap::reallocate(void* ptr, size_t size, size_t align) {
    PoolHeap* own = callingThreadHeap();
    if (ptr == nullptr) {
        return allocate(size, align);
    }
    if (own->contains(ptr)) {
        return own->reallocate(ptr, size, align);
    }
    // The block belongs to the other heap, so it moves into the calling thread's one. If that
    // allocation fails, the old block stays valid.
    size_t oldSize = PoolHeap::headerSize(ptr);
    void* moved = own->allocate(size, align);
    if (moved == nullptr) {
        return nullptr;
    }
    // Copies the smaller size: 100 bytes resized to 40 copy 40, resized to 200 copy 100. This must
    // precede deallocate, which may write a link into the old payload.
    std::memcpy(moved, ptr, oldSize < size ? oldSize : size);
    deallocate(ptr);
    return moved;
}

bool TwoThreadHeap::contains(const void* ptr) const {
    if (isMainThread()) {
        return mainHeap->contains(ptr) || sharedHeap->contains(ptr);
    }
    return sharedHeap->contains(ptr) || mainHeap->contains(ptr);
}

bool TwoThreadHeap::checkConsistency() {
    bool consistent = sharedHeap->checkConsistency();
    if (isMainThread()) {
        // The call stands left of && so that the main heap is checked even when the shared one has
        // failed.
        consistent = mainHeap->checkConsistency() && consistent;
    }
    return consistent;
}

size_t TwoThreadHeap::allocatedBytes() const {
    return mainHeap->allocatedBytes() + sharedHeap->allocatedBytes();
}
size_t TwoThreadHeap::usedBytes() const {
    return mainHeap->usedBytes() + sharedHeap->usedBytes();
}
size_t TwoThreadHeap::reservedBytes() const {
    return mainHeap->reservedBytes() + sharedHeap->reservedBytes();
}
size_t TwoThreadHeap::peakAllocatedBytes() const {
    // The two peaks may fall at different times, so the sum is an upper bound on the true combined
    // peak.
    return mainHeap->peakAllocatedBytes() + sharedHeap->peakAllocatedBytes();
}
int32_t TwoThreadHeap::liveAllocationCount() const {
    return mainHeap->liveAllocationCount() + sharedHeap->liveAllocationCount();
}

size_t TwoThreadHeap::blockSize(const void* ptr) const {
    return PoolHeap::headerSize(ptr);
}

bool TwoThreadHeap::isObjectStorage(const void* ptr) const {
    return callingThreadHeap()->isObjectStorage(ptr);
}

void TwoThreadHeap::threadCleanup() {
    if (!isMainThread()) {
        return;
    }
    DeferredFreeList* list = deferredFrees.load(std::memory_order_acquire);
    if (list != nullptr) {
        list->flush();
    }
    drainOrphans();
    destroyDeferredFreeList();
}

void TwoThreadHeap::frameMaintenance(bool final) {
    // Queued blocks belong to the unlocked main-thread heap: only the main thread frees them.
    if (!isMainThread()) {
        return;
    }
    DeferredFreeList* list = deferredFrees.load(std::memory_order_acquire);
    if (list != nullptr) {
        list->flush();
        if (final) {
            list->releaseArray();
        }
    }
    drainOrphans();
}

} // namespace vireo
