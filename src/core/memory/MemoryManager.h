#pragma once
// The labelled allocation entry points. Every allocation of the engine goes through these.

#include "core/memory/MemoryLabel.h"
#include "core/memory/StackAllocator.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>

namespace vireo {

class MemoryManager;

MemoryManager* getMemoryManager();

// allocateLabeled and freeLabeled are inline (below the manager): a temporary allocation that fits the
// calling thread's block is a bump of its top at the call site; everything else calls the manager.
inline void* allocateLabeled(size_t size, size_t align, MemoryLabel label, uint32_t flags, const char* file,
                             int line);
void* reallocateLabeled(void* ptr, size_t size, size_t align, MemoryLabel label, uint32_t flags,
                        const char* file, int line);
inline void freeLabeled(void* ptr, MemoryLabel label);
// The full paths of allocateLabeled and freeLabeled.
void* allocateLabeledThroughManager(size_t size, size_t align, MemoryLabel label, uint32_t flags,
                                    const char* file, int line);
void freeLabeledThroughManager(void* ptr, MemoryLabel label);

namespace memorymanager_detail {
// The allocation-call counter of a thread (see MemoryManager::allocationCallCount). Plain thread-local
// storage, so that the inline paths read it without a thread-local initialisation check; count is
// written by its thread only and read by others with relaxed atomic loads.
struct AllocationCounter {
    uint64_t count;
    AllocationCounter* prev;
    AllocationCounter* next;
    uint32_t state; // AllocationCounterState
};
enum AllocationCounterState : uint32_t {
    kAllocationCounterUnregistered = 0,
    kAllocationCounterCounting = 1,
    kAllocationCounterRetired = 2,
};
extern __thread AllocationCounter t_allocationCounter;
// The process manager, null until the first allocation creates it.
extern std::atomic<MemoryManager*> g_processMemoryManager;
// The address of the process manager's temporary allocator while the manager is active, otherwise
// kNoTemporaryAllocator, which no thread slot's gate holds.
constexpr uintptr_t kNoTemporaryAllocator = 1;
extern std::atomic<uintptr_t> g_processTemporaryAllocator;

inline void countAllocationOnThisThread(AllocationCounter& counter) {
    __atomic_store_n(&counter.count, __atomic_load_n(&counter.count, __ATOMIC_RELAXED) + 1, __ATOMIC_RELAXED);
}
} // namespace memorymanager_detail

void* newLabeled(size_t size, MemoryLabelPair labelPair, size_t align, const char* file, int line);

void* globalNew(size_t size);
void* globalNewArray(size_t size);
void* globalNewNoThrow(size_t size, const std::nothrow_t& tag);
void globalDelete(void* ptr);

// Process start-up on the main thread: creates the real allocators and the main thread's temporary block.
void initializeThreadAllocators();
// Last step of the process exit handler (and of every Thread on its own thread).
void shutdownMemoryManager();

class Allocator;
class PoolHeap;
class TwoThreadHeap;
class StackAllocator;

// Maps every label to the allocator that serves it. One process-wide instance (getMemoryManager) lives in
// static storage; it and every allocator it creates sit in its own bootstrap arena, so the very first
// allocation of a static constructor works. Tests may construct their own instances.
class MemoryManager {
public:
    static constexpr int kMaxAllocatorSets = 16;
    static constexpr size_t kBootstrapArenaBytes = 8192;

    MemoryManager();
    ~MemoryManager();
    MemoryManager(const MemoryManager&) = delete;
    MemoryManager& operator=(const MemoryManager&) = delete;

    void* allocate(size_t size, size_t align, MemoryLabel label, uint32_t flags, const char* file, int line);
    void* reallocate(void* ptr, size_t size, size_t align, MemoryLabel label, uint32_t flags,
                     const char* file, int line);
    void deallocate(void* ptr, MemoryLabel label);

    // labelTable[label] for 0-86, null for anything else.
    Allocator* getAllocatorForLabel(MemoryLabel label) const;
    // Active set allocators in creation order, then the bootstrap heap, then the temporary allocator.
    Allocator* findOwningAllocator(void* ptr) const;

    // Per-thread set-up: on the main thread before initialisation it first creates the real allocators.
    // Then it gives the calling thread its temporary block (size 0: the default size).
    void threadInitialize(size_t size);
    // Per-thread clean-up; on the main thread the tear-down of every set allocator.
    void shutdownAllocators();
    // End of frame (final: the last call before tear-down).
    void frameMaintenance(bool final);
    // Resizes the calling thread's temporary block, which must exist and be empty.
    void resizeThreadTempBlock(size_t size);
    // Creates the temporary allocator and the five allocator sets (run by the main thread's set-up).
    void initializeAllocators();

    size_t allocatedBytes() const;
    size_t reservedBytes() const;
    size_t unusedReservedBytes() const;

    bool isInitialized() const { return initialized; }
    bool isActive() const { return active; }
    int allocatorSetCount() const { return setCount; }
    Allocator* bootstrapHeap() const;
    StackAllocator* temporaryAllocator() const { return tempAllocator; }
    TwoThreadHeap* setAllocator(int set) const;
    PoolHeap* mainThreadHeap(int set) const;
    PoolHeap* otherThreadHeap(int set) const;

    // Process-wide count of allocate and reallocate calls through any manager, all labels, all threads.
    // Monotonic; tests read it before and after code that must not allocate.
    static uint64_t allocationCallCount();
    // The same count for the calling thread only (immune to other threads' activity).
    static uint64_t threadAllocationCallCount();

    // The process manager's temporary path without a call: null when the calling thread's block cannot
    // serve the request as it stands (or the thread's counter is not registered yet), so that the full
    // path decides; false when ptr does not lie in the calling thread's block (an overflow block, or
    // another thread's), which the full path then frees.
    static void* allocateFromThreadBlock(size_t size, size_t align);
    static bool freeThreadBlockTop(void* ptr);
    // The calling thread's block when the inline temporary path may use it, or null.
    static TempBlock* openThreadBlock();

    // The text of the allocation-failure report, logged and then reported once.
    void reportAllocationFailure(size_t size, size_t align, MemoryLabel label, int line, const char* file);

private:
    friend void* allocateLabeledThroughManager(size_t size, size_t align, MemoryLabel label, uint32_t flags,
                                               const char* file, int line);
    friend void freeLabeledThroughManager(void* ptr, MemoryLabel label);

    // How a label's allocator is reached: the set allocators (nearly every label) are called without a
    // virtual dispatch.
    enum LabelRoute : uint8_t { kLabelRouteVirtual = 0, kLabelRouteSetAllocator = 1 };

    void* allocateInline(size_t size, size_t align, MemoryLabel label, uint32_t flags, const char* file,
                         int line);
    void deallocateInline(void* ptr, MemoryLabel label);
    // The process manager's commonest paths: a block of the calling thread's front cache handed out or
    // taken back, with no call. Null (false) whenever anything else must decide, so that the full path
    // runs; only the process manager calls these.
    void* allocateFromFrontCache(size_t size, size_t align, MemoryLabel label);
    bool freeIntoFrontCache(void* ptr, MemoryLabel label);

    // Frees through the owner search, and memory no heap owns back to the C runtime heap.
    void deallocateWithoutLabel(void* ptr);
    void deallocateInactive(void* ptr);
    // Recomputes labelRoute after labelTable changed.
    void updateLabelRoutes();
    void* placeInArena(size_t bytes, size_t align);
    template <typename T, typename... Args> T* createInArena(Args&&... args);
    // keepLiveHeaps: a heap that still holds blocks is retired without being destroyed, so that its
    // blocks stay readable until the process ends (static objects destroyed after the tear-down).
    void tearDownSets(bool keepLiveHeaps);

    int setCount = 0;
    bool initialized = false;
    bool active = false;
    StackAllocator* tempAllocator = nullptr;
    PoolHeap* bootstrapAllocator = nullptr;
    TwoThreadHeap* setAllocators[kMaxAllocatorSets] = {};
    PoolHeap* mainThreadHeaps[kMaxAllocatorSets] = {};
    PoolHeap* otherThreadHeaps[kMaxAllocatorSets] = {};
    Allocator* labelTable[kMemLabelCount] = {};
    uint8_t labelRoute[kMemLabelCount] = {};
    // The set index of a label routed to a set allocator, kNoAllocatorSet for every other label.
    static constexpr uint8_t kNoAllocatorSet = 0xFF;
    uint8_t labelSet[kMemLabelCount] = {};
    // The stack allocator outlives the tear-down (it is only forgotten); kept to destroy test instances.
    StackAllocator* stackAllocatorObject = nullptr;
    size_t arenaUsed = 0;
    alignas(64) unsigned char arena[kBootstrapArenaBytes];
};

// The temporary path is open on a thread whose slot's gate holds the process manager's temporary
// allocator (published while the manager is active): one thread-local and one global load, then the
// bump. A gate is only set beside a block and while the thread's counter counts.
inline TempBlock* MemoryManager::openThreadBlock() {
    const stackallocator_detail::ThreadSlot& slot = stackallocator_detail::t_threadSlot;
    if (__builtin_expect(
            slot.gate != memorymanager_detail::g_processTemporaryAllocator.load(std::memory_order_relaxed),
            0)) {
        return nullptr;
    }
    return slot.block;
}

inline void* MemoryManager::allocateFromThreadBlock(size_t size, size_t align) {
    TempBlock* block = openThreadBlock();
    if (block == nullptr) {
        return nullptr;
    }
    void* p = block->allocateInBlock(size, normalizeAlignment(align));
    if (p != nullptr) {
        memorymanager_detail::countAllocationOnThisThread(memorymanager_detail::t_allocationCounter);
    }
    return p;
}

inline bool MemoryManager::freeThreadBlockTop(void* ptr) {
    TempBlock* block = openThreadBlock();
    // freeInBlock declines a null ptr.
    return block != nullptr && block->freeInBlock(ptr);
}

inline void* allocateLabeled(size_t size, size_t align, MemoryLabel label, uint32_t flags, const char* file,
                             int line) {
    if (label == kMemLabelTemp) {
        if (void* p = MemoryManager::allocateFromThreadBlock(size, align)) {
            return p;
        }
    }
    return allocateLabeledThroughManager(size, align, label, flags, file, line);
}

inline void freeLabeled(void* ptr, MemoryLabel label) {
    if (label == kMemLabelTemp && MemoryManager::freeThreadBlockTop(ptr)) {
        return;
    }
    freeLabeledThroughManager(ptr, label);
}

// System-heap layer under the allocators: C runtime heap blocks with their size recorded in front and a
// process-wide byte total.
void* allocateFromSystemHeap(size_t size);
void* reallocateFromSystemHeap(void* ptr, size_t size);
void freeToSystemHeap(void* ptr);
// Large blocks straight from the kernel's page mappings: a resize moves the pages instead of copying them.
void* allocateMappedFromSystemHeap(size_t size);
void* reallocateMappedFromSystemHeap(void* ptr, size_t size);
void freeMappedToSystemHeap(void* ptr);
size_t systemHeapBytes();
// A growable block: reserve bytes of address space reserved whole and made usable from their start as the
// block fills, so that it grows in place (its bytes never move) and only its committed part counts as memory.
// reserveGrowableBlock returns null on failure; commitGrowableBlock makes the first wanted bytes usable
// (committed: the bytes made usable before), false when wanted passes the reserve or the kernel refuses.
void* reserveGrowableBlock(size_t reserve);
bool commitGrowableBlock(void* block, size_t reserve, size_t committed, size_t wanted);
void releaseGrowableBlock(void* block, size_t reserve, size_t committed);
// Large freed blocks the system heap keeps for reuse (see MemoryManager.cpp), and their release.
size_t systemHeapKeptBytes();
void trimSystemHeap();

// Memory that graphics back ends hold in the driver, accounted under a 32-bit key.
void registerDeviceMemory(uint32_t key, size_t size, int32_t owner, const char* file, int line);
void unregisterDeviceMemory(uint32_t key);
size_t deviceMemoryBytes();

// Objects placed in labelled memory. The alignment is the type's own (at least 4).
template <typename T, typename... Args>
T* newObjectLabeled(MemoryLabel label, const char* file, int line, Args&&... args) {
    void* p = allocateLabeled(sizeof(T), alignof(T), label, kAllocNoFlags, file, line);
    if (p == nullptr) {
        return nullptr;
    }
    return new (p) T(std::forward<Args>(args)...);
}

template <typename T> void deleteObjectLabeled(T* object, MemoryLabel label) {
    if (object != nullptr) {
        object->~T();
        freeLabeled(object, label);
    }
}

} // namespace vireo

#define VIREO_MALLOC(label, size)                                                                            \
    ::vireo::allocateLabeled((size), ::vireo::kDefaultMemoryAlignment, (label), ::vireo::kAllocNoFlags,      \
                             __FILE__, __LINE__)
#define VIREO_MALLOC_ALIGNED(label, size, align)                                                             \
    ::vireo::allocateLabeled((size), (align), (label), ::vireo::kAllocNoFlags, __FILE__, __LINE__)
#define VIREO_REALLOC(label, ptr, size)                                                                      \
    ::vireo::reallocateLabeled((ptr), (size), ::vireo::kDefaultMemoryAlignment, (label),                     \
                               ::vireo::kAllocNoFlags, __FILE__, __LINE__)
#define VIREO_FREE(label, ptr) ::vireo::freeLabeled((ptr), (label))
#define VIREO_NEW(Type, label, ...)                                                                          \
    ::vireo::newObjectLabeled<Type>((label), __FILE__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
#define VIREO_DELETE(object, label) ::vireo::deleteObjectLabeled((object), (label))
