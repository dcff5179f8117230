// The memory manager: the label table, the allocator sets, the labelled entry points, the system-heap
// layer, the device-memory registry and the replacement of the global new and delete operators.
#include "core/memory/MemoryManager.h"

#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "core/memory/Allocator.h"
#include "core/memory/PoolHeap.h"
#include "core/memory/StackAllocator.h"
#include "core/memory/TwoThreadHeap.h"
#include "core/threads/Mutex.h"
#include "core/threads/ThreadId.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#include <sanitizer/lsan_interface.h>
#endif

namespace vireo {

namespace memorymanager_detail {
__thread AllocationCounter t_allocationCounter = {0, nullptr, nullptr, kAllocationCounterUnregistered};
std::atomic<MemoryManager*> g_processMemoryManager{nullptr};
std::atomic<uintptr_t> g_processTemporaryAllocator{kNoTemporaryAllocator};
} // namespace memorymanager_detail

namespace {

// Settings of the heaps.
constexpr size_t kMainPoolBytes = 16 * 1048576; // main-thread pools of sets 0, 1 and 3
constexpr size_t kBootstrapPoolBytes = 1048576;
constexpr size_t kMainThreadTempBlockBytes = 1048576; // the main thread's temporary block
constexpr size_t kWorkerTempBlockBytes = 64 * 1024;   // every other thread's temporary block
constexpr uint32_t kSetZeroSmallBlockThreshold = 1024;
constexpr size_t kFailureReportChars = 30720;
constexpr DiagnosticFlags kAllocationFailureReportFlags = 0x8011;

const char* const kMemoryLabelNames[kMemLabelCount] = {
    "Default",           "ClassRegistry",  "NewDelete",    "Label3",       "ThreadSafeDirect", "Label5",
    "AllocatorInternal", "Label7",         "Label8",       "Label9",       "Label10",          "Label11",
    "Label12",           "Label13",        "Label14",      "Label15",      "Label16",          "Label17",
    "Label18",           "Label19",        "Label20",      "Label21",      "Label22",          "Label23",
    "Label24",           "Label25",        "Label26",      "Label27",      "Label28",          "Label29",
    "Label30",           "Label31",        "Label32",      "Label33",      "Label34",          "Label35",
    "Label36",           "Label37",        "Label38",      "Label39",      "Object",           "Label41",
    "Label42",           "Label43",        "Label44",      "TempOverflow", "Label46",          "Label47",
    "Label48",           "TreeMapNodes",   "Label50",      "Label51",      "Label52",          "Label53",
    "Label54",           "HashMapBuckets", "String",       "Bootstrap",    "ScriptHandlers",   "Label59",
    "Label60",           "Label61",        "PoolRegistry", "Label63",      "Label64",          "Label65",
    "Label66",           "Label67",        "Label68",      "Label69",      "Label70",          "Label71",
    "Label72",           "Label73",        "Label74",      "Label75",      "Label76",          "Label77",
    "Label78",           "Temp",           "Label80",      "Label81",      "Label82",          "Label83",
    "Label84",           "Label85",        "Label86",
};

const char* memoryLabelName(MemoryLabel label) {
    return label >= 0 && label < kMemLabelCount ? kMemoryLabelNames[label] : "(no such label)";
}

struct AllocatorSetConfig {
    const char* name;
    const char* mainName;
    const char* sharedName;
    size_t mainPoolBytes;
    uint32_t smallBlockThreshold;
    size_t sharedPoolBytes;
};

const AllocatorSetConfig kAllocatorSets[] = {
    {"Default", "Default (main thread)", "Default (other threads)", kMainPoolBytes,
     kSetZeroSmallBlockThreshold, 1048576},
    {"Set 1", "Set 1 (main thread)", "Set 1 (other threads)", kMainPoolBytes, 0, 1048576},
    {"Set 2", "Set 2 (main thread)", "Set 2 (other threads)", 8388608, 0, 2097152},
    {"Set 3", "Set 3 (main thread)", "Set 3 (other threads)", kMainPoolBytes, 0, 1048576},
    {"Set 4", "Set 4 (main thread)", "Set 4 (other threads)", 4194304, 0, 4194304},
};
constexpr int kAllocatorSetCount = sizeof(kAllocatorSets) / sizeof(kAllocatorSets[0]);

// Everything the arena must hold: the bootstrap heap, the stack allocator and the set objects, each
// rounded up to the arena's 16-byte placement.
constexpr size_t memoryArenaRound(size_t bytes) {
    return (bytes + 15) & ~size_t(15);
}
static_assert(memoryArenaRound(sizeof(PoolHeap)) * (1 + 2 * kAllocatorSetCount) +
                      memoryArenaRound(sizeof(StackAllocator)) +
                      memoryArenaRound(sizeof(TwoThreadHeap)) * kAllocatorSetCount <=
                  MemoryManager::kBootstrapArenaBytes,
              "the bootstrap arena cannot hold the allocators");

// Allocation-call counter: each thread counts in its own node (no shared cache line on the allocation
// path); the process-wide value adds the live nodes to what finished threads left behind. The node is
// plain constant-initialised thread-local storage, so the allocation path reads it without any
// thread-local initialisation check; a second thread-local object, touched once when the node is
// registered, retires the node when the thread exits.
using memorymanager_detail::AllocationCounter;
using memorymanager_detail::kAllocationCounterCounting;
using memorymanager_detail::kAllocationCounterRetired;
using memorymanager_detail::t_allocationCounter;

pthread_mutex_t g_allocationCounterLock = PTHREAD_MUTEX_INITIALIZER;
AllocationCounter* g_allocationCounterNodes = nullptr;
std::atomic<uint64_t> g_retiredAllocationCalls{0};

void closeFrontCacheGate();

void retireAllocationCounter(AllocationCounter& node) {
    // The front cache's and the temporary block's gates stand for a counting counter.
    closeFrontCacheGate();
    stackallocator_detail::t_threadSlot.gate = 0;
    pthread_mutex_lock(&g_allocationCounterLock);
    if (node.prev != nullptr) {
        node.prev->next = node.next;
    } else {
        g_allocationCounterNodes = node.next;
    }
    if (node.next != nullptr) {
        node.next->prev = node.prev;
    }
    g_retiredAllocationCalls.fetch_add(__atomic_load_n(&node.count, __ATOMIC_RELAXED),
                                       std::memory_order_relaxed);
    node.state = kAllocationCounterRetired;
    pthread_mutex_unlock(&g_allocationCounterLock);
}

struct AllocationCounterRetirer {
    bool armed = false;
    ~AllocationCounterRetirer() {
        if (armed && t_allocationCounter.state == kAllocationCounterCounting) {
            retireAllocationCounter(t_allocationCounter);
        }
    }
};
thread_local AllocationCounterRetirer t_allocationCounterRetirer;

__attribute__((noinline)) void countAllocationCallSlow() {
    AllocationCounter& node = t_allocationCounter;
    if (node.state == kAllocationCounterRetired) {
        // The thread is exiting and its node is gone from the list.
        g_retiredAllocationCalls.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    pthread_mutex_lock(&g_allocationCounterLock);
    node.prev = nullptr;
    node.next = g_allocationCounterNodes;
    if (node.next != nullptr) {
        node.next->prev = &node;
    }
    g_allocationCounterNodes = &node;
    node.state = kAllocationCounterCounting;
    pthread_mutex_unlock(&g_allocationCounterLock);
    t_allocationCounterRetirer.armed = true;
    memorymanager_detail::countAllocationOnThisThread(node);
}

__attribute__((always_inline)) inline void countAllocationCall() {
    AllocationCounter& node = t_allocationCounter;
    if (__builtin_expect(node.state == kAllocationCounterCounting, 1)) {
        memorymanager_detail::countAllocationOnThisThread(node);
        return;
    }
    countAllocationCallSlow();
}

// The process manager: placed in static storage by the first allocation, never destroyed.
alignas(MemoryManager) unsigned char g_memoryManagerStorage[sizeof(MemoryManager)];
using memorymanager_detail::g_processMemoryManager;
pthread_mutex_t g_memoryManagerCreateLock = PTHREAD_MUTEX_INITIALIZER;

// The C heap under the pools keeps what it is given back. Pools are taken and returned whole (a pool goes
// back as soon as its last block is freed), so a scene that is unloaded and loaded again would otherwise
// have the C heap unmap the pools' pages and the kernel fault in and zero fresh ones on every reload: the
// first touch of fresh pages was the largest single cost of loading a package. Blocks up to the largest
// mapping threshold the C heap accepts come from its heap (not from a mapping of their own), and its top
// is only given back to the system beyond kSystemHeapTrimBytes of free memory.
constexpr int kSystemHeapMappingThresholdBytes = 32 * 1048576;
constexpr int kSystemHeapTrimBytes = 1024 * 1048576;

void configureSystemHeap() {
    mallopt(M_MMAP_THRESHOLD, kSystemHeapMappingThresholdBytes);
    mallopt(M_TRIM_THRESHOLD, kSystemHeapTrimBytes);
}

__attribute__((noinline, cold)) MemoryManager* createProcessMemoryManager() {
    pthread_mutex_lock(&g_memoryManagerCreateLock);
    MemoryManager* manager = g_processMemoryManager.load(std::memory_order_acquire);
    if (manager == nullptr) {
        configureSystemHeap();
        manager = new (g_memoryManagerStorage) MemoryManager();
        g_processMemoryManager.store(manager, std::memory_order_release);
    }
    pthread_mutex_unlock(&g_memoryManagerCreateLock);
    return manager;
}

// Appends formatted text to a fixed buffer, truncating at its end.
struct MemoryReportText {
    char* buffer;
    size_t capacity;
    size_t length;

    void append(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (length + 1 >= capacity) {
            return;
        }
        va_list args;
        va_start(args, format);
        int written = std::vsnprintf(buffer + length, capacity - length, format, args);
        va_end(args);
        if (written > 0) {
            length += static_cast<size_t>(written);
            if (length >= capacity) {
                length = capacity - 1;
            }
        }
    }
};

} // namespace

namespace {
__attribute__((always_inline)) inline MemoryManager* processMemoryManager() {
    MemoryManager* manager = g_processMemoryManager.load(std::memory_order_acquire);
    if (__builtin_expect(manager != nullptr, 1)) {
        return manager;
    }
    return createProcessMemoryManager();
}
} // namespace

MemoryManager* getMemoryManager() {
    return processMemoryManager();
}

uint64_t MemoryManager::allocationCallCount() {
    pthread_mutex_lock(&g_allocationCounterLock);
    uint64_t total = g_retiredAllocationCalls.load(std::memory_order_relaxed);
    for (AllocationCounter* node = g_allocationCounterNodes; node != nullptr; node = node->next) {
        total += __atomic_load_n(&node->count, __ATOMIC_RELAXED);
    }
    pthread_mutex_unlock(&g_allocationCounterLock);
    return total;
}

uint64_t MemoryManager::threadAllocationCallCount() {
    return __atomic_load_n(&t_allocationCounter.count, __ATOMIC_RELAXED);
}

void* MemoryManager::placeInArena(size_t bytes, size_t align) {
    size_t start = (arenaUsed + align - 1) / align * align;
    if (start + bytes > kBootstrapArenaBytes) {
        std::fputs("Fatal: the memory manager's bootstrap arena is exhausted\n", stderr);
        std::abort();
    }
    arenaUsed = start + bytes;
    return arena + start;
}

template <typename T, typename... Args> T* MemoryManager::createInArena(Args&&... args) {
    constexpr size_t align = alignof(T) > 16 ? alignof(T) : 16;
    return new (placeInArena(sizeof(T), align)) T(static_cast<Args&&>(args)...);
}

MemoryManager::MemoryManager() {
    bootstrapAllocator = createInArena<PoolHeap>("Bootstrap", kBootstrapPoolBytes, 0u, true);
    for (auto& entry : labelTable) {
        entry = bootstrapAllocator;
    }
    updateLabelRoutes();
}

void MemoryManager::updateLabelRoutes() {
    for (int label = 0; label < kMemLabelCount; ++label) {
        labelRoute[label] = kLabelRouteVirtual;
        labelSet[label] = kNoAllocatorSet;
        for (int i = 0; i < setCount; ++i) {
            if (labelTable[label] == setAllocators[i]) {
                labelRoute[label] = kLabelRouteSetAllocator;
                labelSet[label] = static_cast<uint8_t>(i);
            }
        }
    }
}

MemoryManager::~MemoryManager() {
    if (active) {
        for (int i = 0; i < setCount; ++i) {
            setAllocators[i]->threadCleanup();
        }
        if (stackAllocatorObject != nullptr) {
            stackAllocatorObject->threadCleanup();
        }
        tempAllocator = nullptr;
        active = false;
        tearDownSets(false);
    }
    if (stackAllocatorObject != nullptr) {
        stackAllocatorObject->~StackAllocator();
        stackAllocatorObject = nullptr;
    }
    bootstrapAllocator->~PoolHeap();
}

Allocator* MemoryManager::bootstrapHeap() const {
    return bootstrapAllocator;
}

TwoThreadHeap* MemoryManager::setAllocator(int set) const {
    return set >= 0 && set < setCount ? setAllocators[set] : nullptr;
}
PoolHeap* MemoryManager::mainThreadHeap(int set) const {
    return set >= 0 && set < setCount ? mainThreadHeaps[set] : nullptr;
}
PoolHeap* MemoryManager::otherThreadHeap(int set) const {
    return set >= 0 && set < setCount ? otherThreadHeaps[set] : nullptr;
}

Allocator* MemoryManager::getAllocatorForLabel(MemoryLabel label) const {
    return label >= 0 && label < kMemLabelCount ? labelTable[label] : nullptr;
}

Allocator* MemoryManager::findOwningAllocator(void* ptr) const {
    for (int i = 0; i < setCount; ++i) {
        if (setAllocators[i]->isActive() && setAllocators[i]->contains(ptr)) {
            return setAllocators[i];
        }
    }
    if (bootstrapAllocator->contains(ptr)) {
        return bootstrapAllocator;
    }
    if (tempAllocator != nullptr && tempAllocator->contains(ptr)) {
        return tempAllocator;
    }
    return nullptr;
}

namespace {

__attribute__((noinline, cold)) void reportInvalidMemoryLabel(MemoryLabel label, const char* file, int line) {
    char message[256];
    std::snprintf(message, sizeof(message),
                  "Allocation with memory label %d, which names no allocator (%s:%d)",
                  static_cast<int>(label), file != nullptr ? file : "?", line);
    VIREO_REPORT_ERROR(message);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Front caches. Worker threads allocate from their set's locked heap and the main thread walks its own
// heap's free lists; to keep both off the common path, every thread keeps freed small blocks of the
// process manager's sets in per-size-class lists of its own (linked through the blocks' payloads) and
// takes them from there, recording the size asked for in the block's header as the heap does. Cached
// blocks stay allocated in their heap (a ledger of the thread's keeps them out of the heap's statistics)
// and go back to it in batches under one lock: half of a class when it overflows, all of them when the
// thread shuts its allocators down or exits.
//
// A freed block is only cached when it lies in a pool of the thread's heap (the main thread's own, or the
// set's shared heap) that this thread has pinned (the thread holds one block of each such pool until its
// cache is flushed, so the pool cannot be released and its memory reused while the range is recorded); it
// goes into the largest class its capacity holds. Any block of the shared heap is fit for any worker
// thread, so a block freed by another worker than the one that allocated it is cached by the freeing
// thread; everything else takes the heap's own free path.
namespace {

constexpr int kFrontCacheClasses = 28;
constexpr size_t kFrontCacheLargestBlock = 4096;
// Freed blocks that can hold more than this are not cached (they would serve the largest class only).
constexpr size_t kFrontCacheLargestCapacity = kFrontCacheLargestBlock + kFrontCacheLargestBlock / 4;
constexpr size_t kFrontCacheAlignment = 16;
constexpr int kFrontCachePins = 8;
constexpr uint32_t kFrontCacheClassBytes = 65536; // what one class may hold, at least kFrontCacheMinBlocks
constexpr uint32_t kFrontCacheMinBlocks = 16;
constexpr uint32_t kFrontCacheMaxBlocks = 128;

// Classes: 16-byte steps up to 128, then four per power of two up to 4096. size is 1 to 4096.
inline int frontCacheClassOf(size_t size) {
    if (size <= 128) {
        return static_cast<int>((size + 15) / 16) - 1;
    }
    const int k = 63 - __builtin_clzll(static_cast<unsigned long long>(size - 1));
    const int quarter = static_cast<int>(((size - 1) >> (k - 2)) & 3);
    return 8 + (k - 7) * 4 + quarter;
}

inline size_t frontCacheClassSize(int index) {
    if (index < 8) {
        return static_cast<size_t>(index + 1) * 16;
    }
    const int k = 7 + (index - 8) / 4;
    const int quarter = (index - 8) % 4;
    return static_cast<size_t>(5 + quarter) << (k - 2);
}

inline uint32_t frontCacheComputeClassLimit(int index) {
    const uint32_t limit = kFrontCacheClassBytes / static_cast<uint32_t>(frontCacheClassSize(index));
    return limit < kFrontCacheMinBlocks ? kFrontCacheMinBlocks
                                        : (limit > kFrontCacheMaxBlocks ? kFrontCacheMaxBlocks : limit);
}

// The class arithmetic of the common paths as tables. Every class size is a multiple of 16, so a size
// rounded up to 16 bytes falls in the same class, and a capacity rounded down to 16 bytes holds the same
// classes.
constexpr int kFrontCacheSizeSteps = static_cast<int>(kFrontCacheLargestBlock / 16) + 1;
constexpr int kFrontCacheCapacitySteps = static_cast<int>(kFrontCacheLargestCapacity / 16) + 1;

struct FrontCacheTables {
    uint8_t classOfStep[kFrontCacheSizeSteps];
    int8_t classHoldingStep[kFrontCacheCapacitySteps];
    uint32_t classSize[kFrontCacheClasses];
    uint32_t classLimit[kFrontCacheClasses];
};

FrontCacheTables frontCacheBuildTables() {
    FrontCacheTables tables{};
    tables.classOfStep[0] = 0;
    for (int step = 1; step < kFrontCacheSizeSteps; ++step) {
        tables.classOfStep[step] = static_cast<uint8_t>(frontCacheClassOf(static_cast<size_t>(step) * 16));
    }
    for (int step = 0; step < kFrontCacheCapacitySteps; ++step) {
        int holding = -1;
        for (int index = 0; index < kFrontCacheClasses; ++index) {
            if (frontCacheClassSize(index) <= static_cast<size_t>(step) * 16) {
                holding = index;
            }
        }
        tables.classHoldingStep[step] = static_cast<int8_t>(holding);
    }
    for (int index = 0; index < kFrontCacheClasses; ++index) {
        tables.classSize[index] = static_cast<uint32_t>(frontCacheClassSize(index));
        tables.classLimit[index] = frontCacheComputeClassLimit(index);
    }
    return tables;
}

const FrontCacheTables g_frontCacheTables = frontCacheBuildTables();

inline uint32_t frontCacheClassLimit(int index) {
    return g_frontCacheTables.classLimit[index];
}

// The class of a request of 1 to 4096 bytes.
inline int frontCacheClassOfRequest(size_t size) {
    return g_frontCacheTables.classOfStep[(size + 15) >> 4];
}

inline void* frontCacheLoadLink(const void* block) {
    void* next;
    std::memcpy(&next, block, sizeof(next));
    return next;
}

inline void frontCacheStoreLink(void* block, void* next) {
    std::memcpy(block, &next, sizeof(next));
}

// Takes the first block of a class: the one after it is fetched on the way, since the next request of
// the class reads its link.
__attribute__((always_inline)) inline void* frontCachePop(void* block) {
    void* next = frontCacheLoadLink(block);
    __builtin_prefetch(next);
    return next;
}

struct FrontCacheClass {
    void* head;
    uint32_t count;
};

struct FrontCachePin {
    uintptr_t start;
    size_t bytes;
    void* block;
};

struct FrontCacheSet {
    PoolHeap* heap;                      // the shared heap the blocks came from; null while the set has none
    PoolHeap::CachedBlockLedger* ledger; // counts the cached and pinned blocks while heap is set
    FrontCacheClass classes[kFrontCacheClasses];
    FrontCachePin pins[kFrontCachePins];
    int pinCount;
    // The pin that held the last block looked up: blocks of one pool tend to follow each other.
    int lastPin;
};

constexpr int kFrontCacheSets = sizeof(kAllocatorSets) / sizeof(kAllocatorSets[0]);

struct FrontCache {
    MemoryManager* owner; // the process manager once the thread used its cache
    // The one test of the thread's own state on the common paths: the owner while the thread may take
    // blocks from its cache and put blocks into it with no other look at itself (its counter counts,
    // its id is known, and every set that holds blocks draws from the heap of the thread's role as it
    // was when gateMainThread was read), null otherwise. A change of the main thread shows as
    // gateMainThread no longer matching; the tear-down clears the manager's active flag, which the
    // paths read as well. Recomputed by every refill; cleared by the flush and the counter's retirement.
    MemoryManager* gate;
    ThreadId gateMainThread;
    bool gateOnMainThread;
    FrontCacheSet sets[kFrontCacheSets];
};

// Plain thread-local storage: the allocation path reads it without an initialisation check.
__thread FrontCache t_frontCache;

void closeFrontCacheGate() {
    t_frontCache.gate = nullptr;
}

void flushFrontCache();

// The heap a thread's cache of a set draws from: the main thread's own heap on the main thread, the
// set's shared heap on every other.
inline PoolHeap* frontCacheHeapOf(const MemoryManager* manager, int setIndex, bool onMainThread) {
    return onMainThread ? manager->mainThreadHeap(setIndex) : manager->otherThreadHeap(setIndex);
}

inline PoolHeap* frontCacheHeapOf(const MemoryManager* manager, int setIndex) {
    return frontCacheHeapOf(manager, setIndex, isMainThread());
}

struct FrontCacheFlusher {
    bool armed = false;
    ~FrontCacheFlusher() {
        if (armed) {
            flushFrontCache();
        }
    }
};
thread_local FrontCacheFlusher t_frontCacheFlusher;

inline bool frontCachePinned(const FrontCacheSet& set, const void* ptr) {
    const auto p = reinterpret_cast<uintptr_t>(ptr);
    for (int i = 0; i < set.pinCount; ++i) {
        if (p - set.pins[i].start < set.pins[i].bytes) {
            return true;
        }
    }
    return false;
}

// frontCachePinned that looks at the last pin found first and remembers the one it finds.
__attribute__((always_inline)) inline bool frontCachePinnedRemembering(FrontCacheSet& set, const void* ptr) {
    const auto p = reinterpret_cast<uintptr_t>(ptr);
    const FrontCachePin& last = set.pins[set.lastPin];
    if (p - last.start < last.bytes) {
        return true;
    }
    for (int i = 0; i < set.pinCount; ++i) {
        if (p - set.pins[i].start < set.pins[i].bytes) {
            set.lastPin = i;
            return true;
        }
    }
    return false;
}

// A cached block becomes live with the size asked for, as every block of the heap records its own.
__attribute__((always_inline)) inline void frontCacheHandOut(FrontCacheSet& set, void* block, size_t size) {
    PoolHeap::rewriteHeaderSize(block, size);
    PoolHeap::adjustCachedBlockLedger(set.ledger, -1, -static_cast<ptrdiff_t>(size));
}

// The class a freed block of the given capacity serves (the largest class it can hold), or -1.
inline int frontCacheClassHolding(size_t capacity) {
    if (capacity > kFrontCacheLargestCapacity) {
        return -1;
    }
    return g_frontCacheTables.classHoldingStep[capacity >> 4];
}

// Returns up to count blocks of a class to the heap under one lock.
__attribute__((noinline)) void frontCacheRelease(FrontCacheSet& set, FrontCacheClass& cls, uint32_t count) {
    void* blocks[kFrontCacheMaxBlocks];
    int n = 0;
    while (cls.head != nullptr && static_cast<uint32_t>(n) < count) {
        blocks[n++] = cls.head;
        cls.head = frontCacheLoadLink(cls.head);
        --cls.count;
    }
    set.heap->deallocateBatch(blocks, n, set.ledger);
}

// Gives every cached block and pin of a set back to its heap.
void frontCacheReleaseSet(FrontCacheSet& set) {
    for (FrontCacheClass& cls : set.classes) {
        while (cls.head != nullptr) {
            frontCacheRelease(set, cls, kFrontCacheMaxBlocks);
        }
    }
    void* pins[kFrontCachePins];
    for (int i = 0; i < set.pinCount; ++i) {
        pins[i] = set.pins[i].block;
    }
    set.heap->deallocateBatch(pins, set.pinCount, set.ledger);
    set.pinCount = 0;
    // The remembered pin is looked at before the count: it must hold no range.
    set.pins[0] = FrontCachePin{};
    set.lastPin = 0;
    set.heap->releaseCachedBlockLedger(set.ledger);
    set.ledger = nullptr;
    set.heap = nullptr;
}

void flushFrontCache() {
    FrontCache& cache = t_frontCache;
    MemoryManager* manager = cache.owner;
    if (manager == nullptr) {
        return;
    }
    for (int i = 0; i < kFrontCacheSets; ++i) {
        FrontCacheSet& set = cache.sets[i];
        if (set.heap == nullptr) {
            continue;
        }
        // After the tear-down the heap may be gone: its blocks are left alone like every other block.
        if (manager->isActive() && frontCacheHeapOf(manager, i) == set.heap) {
            frontCacheReleaseSet(set);
        } else {
            PoolHeap::abandonCachedBlockLedger(set.ledger);
        }
        set = FrontCacheSet{};
    }
    cache.gate = nullptr;
    cache.owner = nullptr;
}

// Opens the thread's gate when everything the common paths no longer test holds, else closes it.
void frontCacheUpdateGate(MemoryManager* manager) {
    FrontCache& cache = t_frontCache;
    cache.gate = nullptr;
    const ThreadId id = currentThreadId();
    const ThreadId main = threadid_detail::g_mainThreadId.load(std::memory_order_acquire);
    if (cache.owner != manager || !manager->isActive() ||
        t_allocationCounter.state != kAllocationCounterCounting) {
        return;
    }
    const bool onMainThread = main != 0 && main == id;
    for (int i = 0; i < kFrontCacheSets; ++i) {
        const PoolHeap* heap = cache.sets[i].heap;
        if (heap != nullptr && heap != frontCacheHeapOf(manager, i, onMainThread)) {
            return;
        }
    }
    cache.gateMainThread = main;
    cache.gateOnMainThread = onMainThread;
    cache.gate = manager;
}

void* frontCacheRefillClass(MemoryManager* manager, int setIndex, int index, size_t requested);

// Refills a class from the heap; pins the pool of any block whose pool is not pinned yet. Null when the
// heap gives nothing.
__attribute__((noinline)) void* frontCacheRefill(MemoryManager* manager, int setIndex, int index,
                                                 size_t requested) {
    void* result = frontCacheRefillClass(manager, setIndex, index, requested);
    frontCacheUpdateGate(manager);
    return result;
}

void* frontCacheRefillClass(MemoryManager* manager, int setIndex, int index, size_t requested) {
    FrontCache& cache = t_frontCache;
    if (cache.owner == nullptr) {
        cache.owner = manager;
        t_frontCacheFlusher.armed = true;
    }
    FrontCacheSet& set = cache.sets[setIndex];
    PoolHeap* heap = frontCacheHeapOf(manager, setIndex);
    if (set.heap == nullptr) {
        // The ledger first: a set without one caches nothing and every request takes the heap's path.
        set.ledger = PoolHeap::claimCachedBlockLedger();
        if (set.ledger == nullptr) {
            return nullptr;
        }
        set.ledger->heap.store(heap, std::memory_order_relaxed);
        set.heap = heap;
    }
    const size_t size = g_frontCacheTables.classSize[index];
    void* blocks[kFrontCacheMaxBlocks / 2];
    const int wanted = static_cast<int>(frontCacheClassLimit(index) / 2);
    const int n = heap->allocateBatch(size, kFrontCacheAlignment, blocks, wanted, set.ledger);
    FrontCacheClass& cls = set.classes[index];
    void* result = nullptr;
    for (int i = 0; i < n; ++i) {
        void* block = blocks[i];
        if (set.pinCount < kFrontCachePins && !frontCachePinned(set, block)) {
            if (const PoolHeap::HeapPool* pool = heap->findPoolHolding(block)) {
                set.pins[set.pinCount++] = {reinterpret_cast<uintptr_t>(pool->memory), pool->bytes, block};
                continue;
            }
        }
        if (result == nullptr) {
            result = block;
            continue;
        }
        frontCacheStoreLink(block, cls.head);
        cls.head = block;
        ++cls.count;
    }
    if (result != nullptr) {
        frontCacheHandOut(set, result, requested);
    }
    return result;
}

__attribute__((always_inline)) inline bool frontCacheServes(const MemoryManager* manager) {
    return manager == g_processMemoryManager.load(std::memory_order_relaxed) &&
           (t_frontCache.owner == nullptr || t_frontCache.owner == manager);
}

__attribute__((always_inline)) inline void* frontCacheAllocate(MemoryManager* manager, int setIndex,
                                                               size_t size, bool onMainThread) {
    const int index = frontCacheClassOfRequest(size);
    FrontCacheSet& set = t_frontCache.sets[setIndex];
    FrontCacheClass& cls = set.classes[index];
    PoolHeap* heap = frontCacheHeapOf(manager, setIndex, onMainThread);
    if (__builtin_expect(cls.head != nullptr && set.heap == heap, 1)) {
        void* block = cls.head;
        cls.head = frontCachePop(block);
        --cls.count;
        frontCacheHandOut(set, block, size);
        return block;
    }
    if (set.heap != nullptr && set.heap != heap) {
        return nullptr;
    }
    return frontCacheRefill(manager, setIndex, index, size);
}

__attribute__((always_inline)) inline void frontCachePush(FrontCacheSet& set, FrontCacheClass& cls,
                                                          void* ptr) {
    const size_t size = PoolHeap::headerSize(ptr);
    frontCacheStoreLink(ptr, cls.head);
    cls.head = ptr;
    ++cls.count;
    PoolHeap::adjustCachedBlockLedger(set.ledger, 1, static_cast<ptrdiff_t>(size));
}

// A full class gives half its blocks back to the heap before it takes ptr.
__attribute__((noinline)) void frontCacheReleaseHalfAndPush(FrontCacheSet& set, FrontCacheClass& cls,
                                                            void* ptr) {
    frontCacheRelease(set, cls, cls.count / 2);
    frontCachePush(set, cls, ptr);
}

// ptr into a set whose heap is the calling thread's: true when it was cached.
__attribute__((always_inline)) inline bool frontCacheFreeIntoSet(FrontCacheSet& set, void* ptr) {
    if ((reinterpret_cast<uintptr_t>(ptr) & (kFrontCacheAlignment - 1)) != 0 ||
        !frontCachePinnedRemembering(set, ptr)) {
        return false;
    }
    // A block goes back to the class of the size last asked of it when its capacity holds that class,
    // even if it would hold a larger one: blocks refilled into a class and handed out at its size return
    // to it, instead of draining it into the class above (a refill there and a release here at every turn
    // of a steady pattern). Otherwise it serves the largest class its capacity holds.
    const size_t size = PoolHeap::headerSize(ptr);
    const size_t capacity = PoolHeap::poolBlockCapacity(ptr);
    int index;
    if (__builtin_expect(size <= kFrontCacheLargestBlock && capacity <= kFrontCacheLargestCapacity, 1)) {
        index = frontCacheClassOfRequest(size);
        if (__builtin_expect(capacity < g_frontCacheTables.classSize[index], 0)) {
            index = frontCacheClassHolding(capacity);
        }
    } else {
        index = frontCacheClassHolding(capacity);
    }
    if (index < 0) {
        return false;
    }
    FrontCacheClass& cls = set.classes[index];
    if (__builtin_expect(cls.count >= frontCacheClassLimit(index), 0)) {
        frontCacheReleaseHalfAndPush(set, cls, ptr);
        return true;
    }
    frontCachePush(set, cls, ptr);
    return true;
}

// True when ptr went into the calling thread's cache.
// After the tear-down the set's heap is no longer the manager's: nothing is written into its blocks.
__attribute__((always_inline)) inline bool frontCacheFree(const MemoryManager* manager, int setIndex,
                                                          void* ptr) {
    FrontCacheSet& set = t_frontCache.sets[setIndex];
    if (set.heap == nullptr || set.heap != frontCacheHeapOf(manager, setIndex)) {
        return false;
    }
    return frontCacheFreeIntoSet(set, ptr);
}

} // namespace

// The front-cache hit without a call. The thread's gate stands for every test of the thread's own state
// (see FrontCache); what is left is the manager's, the label's and the request's. Only alignments that
// divide the cache's own are served from it (12 does not: its blocks must be multiples of 12).
__attribute__((always_inline)) inline void* MemoryManager::allocateFromFrontCache(size_t size, size_t align,
                                                                                  MemoryLabel label) {
    FrontCache& cache = t_frontCache;
    if (__builtin_expect(cache.gate != this || !active ||
                             cache.gateMainThread !=
                                 threadid_detail::g_mainThreadId.load(std::memory_order_relaxed) ||
                             static_cast<uint32_t>(label) >= static_cast<uint32_t>(kMemLabelCount) ||
                             labelSet[label] >= kFrontCacheSets || size - 1 >= kFrontCacheLargestBlock ||
                             kFrontCacheAlignment % normalizeAlignment(align) != 0,
                         0)) {
        return nullptr;
    }
    // The full path frees them first.
    if (cache.gateOnMainThread && static_cast<TwoThreadHeap*>(labelTable[label])->hasPendingFrees()) {
        return nullptr;
    }
    FrontCacheSet& set = cache.sets[labelSet[label]];
    FrontCacheClass& cls = set.classes[frontCacheClassOfRequest(size)];
    void* block = cls.head;
    if (block == nullptr) {
        return nullptr;
    }
    cls.head = frontCachePop(block);
    --cls.count;
    frontCacheHandOut(set, block, size);
    memorymanager_detail::countAllocationOnThisThread(t_allocationCounter);
    return block;
}

__attribute__((always_inline)) inline bool MemoryManager::freeIntoFrontCache(void* ptr, MemoryLabel label) {
    FrontCache& cache = t_frontCache;
    if (__builtin_expect(cache.gate != this || !active ||
                             cache.gateMainThread !=
                                 threadid_detail::g_mainThreadId.load(std::memory_order_relaxed) ||
                             static_cast<uint32_t>(label) >= static_cast<uint32_t>(kMemLabelCount) ||
                             labelSet[label] >= kFrontCacheSets,
                         0)) {
        return false;
    }
    // A set without a heap has no pins: the pin test declines every block.
    return frontCacheFreeIntoSet(cache.sets[labelSet[label]], ptr);
}

// The whole common path inline: the label's set allocator (or the thread's temporary block) is reached
// without a virtual call, and only the pool heap itself is a call.
__attribute__((always_inline)) inline void* MemoryManager::allocateInline(size_t size, size_t align,
                                                                          MemoryLabel label, uint32_t flags,
                                                                          const char* file, int line) {
    countAllocationCall();
    align = normalizeAlignment(align);
    if (__builtin_expect(!active, 0)) {
        return bootstrapAllocator->allocate(size, align);
    }
    if (label == kMemLabelTemp) {
        if (TempBlock* block = tempAllocator->getThreadBlock()) {
            if (void* p = block->allocate(size, align)) {
                return p;
            }
        }
        label = kMemLabelDefault;
    }
    if (__builtin_expect(static_cast<uint32_t>(label) >= static_cast<uint32_t>(kMemLabelCount), 0)) {
        reportInvalidMemoryLabel(label, file, line);
        return nullptr;
    }
    Allocator* allocator = labelTable[label];
    if (labelRoute[label] == kLabelRouteSetAllocator && size - 1 < kFrontCacheLargestBlock &&
        kFrontCacheAlignment % align == 0 && frontCacheServes(this)) {
        const bool onMainThread = isMainThread();
        if (onMainThread) {
            static_cast<TwoThreadHeap*>(allocator)->flushPendingFreesInline();
        }
        if (void* p = frontCacheAllocate(this, labelSet[label], size, onMainThread)) {
            return p;
        }
    }
    void* p = labelRoute[label] == kLabelRouteSetAllocator
                  ? static_cast<TwoThreadHeap*>(allocator)->allocateInline(size, align)
                  : allocator->allocate(size, align);
    if (__builtin_expect(p == nullptr, 0) && (flags & kAllocMayFail) == 0) {
        reportAllocationFailure(size, align, label, line, file);
    }
    return p;
}

void* MemoryManager::allocate(size_t size, size_t align, MemoryLabel label, uint32_t flags, const char* file,
                              int line) {
    return allocateInline(size, align, label, flags, file, line);
}

void* MemoryManager::reallocate(void* ptr, size_t size, size_t align, MemoryLabel label, uint32_t flags,
                                const char* file, int line) {
    if (ptr == nullptr) {
        return allocate(size, align, label, flags, file, line);
    }
    countAllocationCall();
    align = normalizeAlignment(align);
    if (!active) {
        return bootstrapAllocator->reallocate(ptr, size, align);
    }
    if (label == kMemLabelTemp) {
        if (void* p = tempAllocator->tryReallocate(ptr, size, align)) {
            return p;
        }
        label = kMemLabelDefault;
    }
    Allocator* allocator = getAllocatorForLabel(label);
    if (allocator == nullptr) {
        reportInvalidMemoryLabel(label, file, line);
        return nullptr;
    }
    if (allocator->contains(ptr)) {
        void* p = allocator->reallocate(ptr, size, align);
        if (p == nullptr && (flags & kAllocMayFail) == 0) {
            reportAllocationFailure(size, align, label, line, file);
        }
        return p;
    }
    // The block belongs to another allocator: move it into this label's.
    Allocator* owner = findOwningAllocator(ptr);
    if (owner == nullptr) {
        char message[256];
        std::snprintf(message, sizeof(message), "Resizing a pointer (%p) that no allocator owns (%s:%d)", ptr,
                      file != nullptr ? file : "?", line);
        VIREO_REPORT_ERROR(message);
        return nullptr;
    }
    void* moved = allocate(size, align, label, flags, file, line);
    if (moved == nullptr) {
        return nullptr;
    }
    size_t oldSize = owner->blockSize(ptr);
    std::memcpy(moved, ptr, oldSize < size ? oldSize : size);
    owner->deallocate(ptr);
    return moved;
}

__attribute__((noinline)) void MemoryManager::deallocateInactive(void* ptr) {
    // Blocks of torn-down heaps are left alone.
    if (Allocator* owner = findOwningAllocator(ptr)) {
        owner->deallocate(ptr);
    }
}

__attribute__((noinline)) void MemoryManager::deallocateWithoutLabel(void* ptr) {
    if (Allocator* owner = findOwningAllocator(ptr)) {
        owner->deallocate(ptr);
        return;
    }
    // Memory that none of the heaps handed out came from the C runtime heap.
    std::free(ptr);
}

__attribute__((always_inline)) inline void MemoryManager::deallocateInline(void* ptr, MemoryLabel label) {
    if (ptr == nullptr) {
        return;
    }
    if (__builtin_expect(!active, 0)) {
        deallocateInactive(ptr);
        return;
    }
    if (label == kMemLabelTemp) {
        if (TempBlock* block = tempAllocator->getThreadBlock()) {
            if (ptr == block->topAllocation()) {
                block->deallocate(ptr);
                return;
            }
            if (tempAllocator->tryDeallocate(ptr)) {
                return;
            }
        }
        label = kMemLabelDefault;
    }
    if (__builtin_expect(static_cast<uint32_t>(label) < static_cast<uint32_t>(kMemLabelCount), 1)) {
        Allocator* allocator = labelTable[label];
        if (labelRoute[label] == kLabelRouteSetAllocator && frontCacheServes(this) &&
            frontCacheFree(this, labelSet[label], ptr)) {
            return;
        }
        if (labelRoute[label] == kLabelRouteSetAllocator
                ? static_cast<TwoThreadHeap*>(allocator)->tryDeallocateInline(ptr)
                : allocator->tryDeallocate(ptr)) {
            return;
        }
    }
    deallocateWithoutLabel(ptr);
}

void MemoryManager::deallocate(void* ptr, MemoryLabel label) {
    deallocateInline(ptr, label);
}

void MemoryManager::initializeAllocators() {
    if (initialized) {
        return;
    }
    stackAllocatorObject = createInArena<StackAllocator>("Temporary", this);
    tempAllocator = stackAllocatorObject;
    for (int i = 0; i < kAllocatorSetCount; ++i) {
        const AllocatorSetConfig& config = kAllocatorSets[i];
        mainThreadHeaps[i] =
            createInArena<PoolHeap>(config.mainName, config.mainPoolBytes, config.smallBlockThreshold, false);
        otherThreadHeaps[i] = createInArena<PoolHeap>(config.sharedName, config.sharedPoolBytes, 0u, true);
        setAllocators[i] = createInArena<TwoThreadHeap>(config.name, mainThreadHeaps[i], otherThreadHeaps[i]);
        setCount = i + 1;
    }

    for (auto& entry : labelTable) {
        entry = setAllocators[0];
    }
    labelTable[kMemLabelThreadSafeDirect] = otherThreadHeaps[0];
    for (MemoryLabel label : {7, 8, 9, 10, 11, 13}) {
        labelTable[label] = setAllocators[1];
    }
    labelTable[17] = otherThreadHeaps[1];
    for (MemoryLabel label : {15, 28, 44}) {
        labelTable[label] = setAllocators[2];
    }
    labelTable[65] = setAllocators[3];
    for (MemoryLabel label : {48, 49, 50}) {
        labelTable[label] = setAllocators[4];
    }
    labelTable[kMemLabelBootstrap] = bootstrapAllocator;
    labelTable[kMemLabelTemp] = tempAllocator;
    updateLabelRoutes();
    initialized = true;
    active = true;
    if (this == g_processMemoryManager.load(std::memory_order_acquire)) {
        memorymanager_detail::g_processTemporaryAllocator.store(reinterpret_cast<uintptr_t>(tempAllocator),
                                                                std::memory_order_release);
    }
}

void MemoryManager::threadInitialize(size_t size) {
    size_t bytes = kWorkerTempBlockBytes;
    if (isMainThread() && !initialized) {
        initializeAllocators();
        bytes = kMainThreadTempBlockBytes;
    }
    if (size != 0) {
        bytes = size;
    }
    // No temporary allocator before the main thread's set-up or after the tear-down; a thread that has
    // its block already keeps it.
    if (tempAllocator == nullptr || tempAllocator->hasThreadBlock()) {
        return;
    }
    void* storage = allocate(sizeof(TempBlock), alignof(TempBlock), kMemLabelAllocatorInternal, kAllocNoFlags,
                             __FILE__, __LINE__);
    TempBlock* block = storage != nullptr ? new (storage) TempBlock(bytes, "Temporary", this) : nullptr;
    tempAllocator->threadInitialize(block);
}

void MemoryManager::tearDownSets(bool keepLiveHeaps) {
    for (int i = setCount - 1; i >= 0; --i) {
        setAllocators[i]->~TwoThreadHeap();
        // Pool memory of a heap with live blocks is kept: objects that outlive the tear-down (static
        // objects of the C++ runtime and libraries, destroyed after the exit handler) may still read
        // their blocks. Their frees are left alone from now on; the arena keeps the pools reachable.
        // Blocks that front caches hold count here: a worker may still write into them.
        if (!keepLiveHeaps || mainThreadHeaps[i]->heldAllocationCount() == 0) {
            mainThreadHeaps[i]->~PoolHeap();
        }
        if (!keepLiveHeaps || otherThreadHeaps[i]->heldAllocationCount() == 0) {
            otherThreadHeaps[i]->~PoolHeap();
        }
        setAllocators[i] = nullptr;
        mainThreadHeaps[i] = nullptr;
        otherThreadHeaps[i] = nullptr;
    }
    setCount = 0;
    for (auto& entry : labelTable) {
        entry = bootstrapAllocator;
    }
    updateLabelRoutes();
}

void MemoryManager::shutdownAllocators() {
    for (int i = 0; i < setCount; ++i) {
        setAllocators[i]->threadCleanup();
    }
    if (!isMainThread()) {
        if (this == g_processMemoryManager.load(std::memory_order_relaxed)) {
            flushFrontCache();
        }
        // Per-thread clean-up: the thread's temporary block (also after the main thread's tear-down).
        if (stackAllocatorObject != nullptr) {
            stackAllocatorObject->threadCleanup();
        }
        return;
    }
    if (this == g_processMemoryManager.load(std::memory_order_acquire)) {
        memorymanager_detail::g_processTemporaryAllocator.store(memorymanager_detail::kNoTemporaryAllocator,
                                                                std::memory_order_release);
        flushFrontCache();
    }
    if (tempAllocator != nullptr) {
        tempAllocator->threadCleanup();
    }
    tempAllocator = nullptr;
    active = false;
    tearDownSets(this == processMemoryManager());
}

void MemoryManager::frameMaintenance(bool final) {
    if (tempAllocator != nullptr) {
        tempAllocator->frameMaintenance(final);
    }
    for (int i = 0; i < setCount; ++i) {
        setAllocators[i]->frameMaintenance(final);
    }
    if (final) {
        trimSystemHeap();
    }
}

void MemoryManager::resizeThreadTempBlock(size_t size) {
    TempBlock* block = tempAllocator != nullptr ? tempAllocator->getThreadBlock() : nullptr;
    if (block == nullptr) {
        VIREO_REPORT_ERROR("Resizing the temporary block of a thread that has none");
        return;
    }
    if (!block->resize(size)) {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "The temporary block could not be resized to %zu bytes (it must be empty)", size);
        VIREO_REPORT_ERROR(message);
    }
}

size_t MemoryManager::allocatedBytes() const {
    size_t total = tempAllocator != nullptr ? tempAllocator->allocatedBytes() : 0;
    for (int i = 0; i < setCount; ++i) {
        total += setAllocators[i]->allocatedBytes();
    }
    return total;
}

size_t MemoryManager::reservedBytes() const {
    size_t total = tempAllocator != nullptr ? tempAllocator->reservedBytes() : 0;
    for (int i = 0; i < setCount; ++i) {
        total += setAllocators[i]->reservedBytes();
    }
    return total;
}

size_t MemoryManager::unusedReservedBytes() const {
    size_t reserved = reservedBytes();
    size_t allocated = allocatedBytes();
    return reserved > allocated ? reserved - allocated : 0;
}

__attribute__((noinline, cold)) void MemoryManager::reportAllocationFailure(size_t size, size_t align,
                                                                            MemoryLabel label, int line,
                                                                            const char* file) {
    char buffer[kFailureReportChars];
    MemoryReportText text{buffer, sizeof(buffer), 0};
    buffer[0] = '\0';
    text.append("Could not allocate memory.\n");
    text.append("    %zu bytes, alignment %zu, label %s\n", size, align, memoryLabelName(label));
    text.append("    requested at line %d of %s\n", line, file != nullptr ? file : "(unknown file)");
    text.append("Allocator usage:\n");
    for (int i = 0; i < setCount; ++i) {
        const Allocator* allocator = setAllocators[i];
        text.append("    %s: %zu bytes allocated, %zu bytes at peak, %zu bytes reserved\n", allocator->name(),
                    allocator->allocatedBytes(), allocator->peakAllocatedBytes(), allocator->reservedBytes());
    }
    logPrintf("%s", buffer);
    VIREO_REPORT(buffer, kAllocationFailureReportFlags, 0);
}

// ---------------------------------------------------------------------------------------------------------
// Free entry points.

// Temporary allocations that fit the thread's block are served here without any call; everything else
// (and the first allocation of a thread, which registers its counter) goes through the manager.
namespace {
__attribute__((noinline, cold)) void* allocateWithNewManager(size_t size, size_t align, MemoryLabel label,
                                                             uint32_t flags, const char* file, int line) {
    return createProcessMemoryManager()->allocate(size, align, label, flags, file, line);
}
__attribute__((noinline, cold)) void freeWithNewManager(void* ptr, MemoryLabel label) {
    createProcessMemoryManager()->deallocate(ptr, label);
}
// The full paths, as calls of the entry points' own arguments: the front-cache hit before them then needs
// no saved registers and the miss is a jump.
__attribute__((noinline)) void* allocateThroughFullPath(size_t size, size_t align, MemoryLabel label,
                                                        uint32_t flags, const char* file, int line) {
    MemoryManager* manager = g_processMemoryManager.load(std::memory_order_acquire);
    return manager->allocate(size, align, label, flags, file, line);
}
__attribute__((noinline)) void freeThroughFullPath(void* ptr, MemoryLabel label) {
    g_processMemoryManager.load(std::memory_order_acquire)->deallocate(ptr, label);
}
} // namespace

void* allocateLabeledThroughManager(size_t size, size_t align, MemoryLabel label, uint32_t flags,
                                    const char* file, int line) {
    MemoryManager* manager = g_processMemoryManager.load(std::memory_order_acquire);
    if (__builtin_expect(manager == nullptr, 0)) {
        return allocateWithNewManager(size, align, label, flags, file, line);
    }
    if (void* p = manager->allocateFromFrontCache(size, align, label)) {
        return p;
    }
    return allocateThroughFullPath(size, align, label, flags, file, line);
}

void* reallocateLabeled(void* ptr, size_t size, size_t align, MemoryLabel label, uint32_t flags,
                        const char* file, int line) {
    return processMemoryManager()->reallocate(ptr, size, align, label, flags, file, line);
}

void freeLabeledThroughManager(void* ptr, MemoryLabel label) {
    if (ptr == nullptr) {
        return;
    }
    PoolHeap::prefetchBlockWords(ptr);
    MemoryManager* manager = g_processMemoryManager.load(std::memory_order_acquire);
    if (__builtin_expect(manager == nullptr, 0)) {
        freeWithNewManager(ptr, label);
        return;
    }
    if (manager->freeIntoFrontCache(ptr, label)) {
        return;
    }
    freeThroughFullPath(ptr, label);
}

void* newLabeled(size_t size, MemoryLabelPair labelPair, size_t align, const char* file, int line) {
    return processMemoryManager()->allocate(size, align, labelPair.label, kAllocNoFlags, file, line);
}

// Global new hands out 16-byte aligned blocks: what operator new guarantees on x86-64.
void* globalNew(size_t size) {
    return allocateLabeled(size == 0 ? 4 : size, kDefaultMemoryAlignment, kMemLabelNewDelete, kAllocNoFlags,
                           "operator new", 0);
}

void* globalNewArray(size_t size) {
    return allocateLabeled(size == 0 ? 4 : size, kDefaultMemoryAlignment, kMemLabelNewDelete, kAllocNoFlags,
                           "operator new[]", 0);
}

void* globalNewNoThrow(size_t size, const std::nothrow_t&) {
    return allocateLabeled(size, kDefaultMemoryAlignment, kMemLabelNewDelete, kAllocNoFlags,
                           "operator new(nothrow)", 0);
}

void globalDelete(void* ptr) {
    freeLabeled(ptr, kMemLabelNewDelete);
}

void initializeThreadAllocators() {
    processMemoryManager()->threadInitialize(0);
}

void shutdownMemoryManager() {
    processMemoryManager()->shutdownAllocators();
}

// ---------------------------------------------------------------------------------------------------------
// System-heap layer: a 16-byte prefix keeps the C heap's 16-byte alignment and holds the 64-bit size.

namespace {
constexpr size_t kSystemHeapPrefix = 16;
std::atomic<size_t> g_systemHeapBytes{0};

inline size_t systemHeapStoredSize(const void* ptr) {
    size_t size;
    std::memcpy(&size, static_cast<const char*>(ptr) - kSystemHeapPrefix, sizeof(size));
    return size;
}
} // namespace

namespace {
// Blocks this large (pools and large single blocks) ask the kernel for 2 MB pages: fewer page faults when
// they are first touched and far fewer TLB misses when objects spread over them are walked. Only a hint:
// without transparent large pages nothing changes.
constexpr size_t kSystemHeapLargePage = size_t{2} << 20;
constexpr size_t kSystemHeapLargePageMinimum = 2 * kSystemHeapLargePage;

} // namespace

namespace {
// Blocks of at least kSystemHeapLargePageMinimum bytes (the heaps' pools, large temporary blocks) are whole
// Blocks mapped from the kernel, aligned to 2 MB and advised as large pages: the first touch costs one
// fault per 2 MB page. A freed block is kept for the next request of its mapped size, up to
// kSystemHeapKeptBlocks blocks and kSystemHeapKeptBytes bytes, so that a heap that gives a pool back
// after its last block and asks for a new one at the next allocation gets the same touched pages again
// instead of pages that the kernel must fault and zero once more. trimSystemHeap gives them back.
constexpr int kSystemHeapKeptBlocks = 32;
constexpr size_t kSystemHeapKeptBytes = size_t{512} << 20;

struct SystemHeapKeptBlock {
    char* raw;
    size_t mapped;
};

// Guarded by g_systemHeapKeptLock, a spin lock: blocks are kept and taken only when a heap creates or
// releases a pool, and the lock must work before any static constructor has run.
std::atomic_flag g_systemHeapKeptLock = ATOMIC_FLAG_INIT;
SystemHeapKeptBlock g_systemHeapKept[kSystemHeapKeptBlocks];
int g_systemHeapKeptCount = 0;
size_t g_systemHeapKeptTotal = 0;

class SystemHeapKeptGuard {
public:
    SystemHeapKeptGuard() {
        while (g_systemHeapKeptLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~SystemHeapKeptGuard() { g_systemHeapKeptLock.clear(std::memory_order_release); }
    SystemHeapKeptGuard(const SystemHeapKeptGuard&) = delete;
    SystemHeapKeptGuard& operator=(const SystemHeapKeptGuard&) = delete;
};

bool systemHeapIsLarge(size_t size) {
    return size >= kSystemHeapLargePageMinimum;
}

// Whole small pages, not whole large ones: the kernel backs only the 2 MB ranges that lie entirely inside
// the mapping with large pages, so the partly used last range (where a pool's closing sentinel sits, the
// prefix pushing it past the last whole 2 MB) stays in small pages. Were it a large page, the sentinel
// alone would make the kernel zero 2 MB on the pool's first use: a pool that serves a few blocks would
// touch 4 MB, and a first load pays for every such page.
size_t systemHeapLargeMappedBytes(size_t size) {
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return (size + kSystemHeapPrefix + page - 1) & ~(page - 1);
}

// The most recently kept block of exactly mapped bytes, taken out of the list; null when there is none.
char* systemHeapTakeKept(size_t mapped) {
    SystemHeapKeptGuard guard;
    for (int i = g_systemHeapKeptCount - 1; i >= 0; --i) {
        if (g_systemHeapKept[i].mapped == mapped) {
            char* raw = g_systemHeapKept[i].raw;
            g_systemHeapKept[i] = g_systemHeapKept[--g_systemHeapKeptCount];
            g_systemHeapKeptTotal -= mapped;
            return raw;
        }
    }
    return nullptr;
}

// False when the list is full: the caller unmaps the block.
bool systemHeapKeep(char* raw, size_t mapped) {
    SystemHeapKeptGuard guard;
    if (g_systemHeapKeptCount == kSystemHeapKeptBlocks ||
        g_systemHeapKeptTotal + mapped > kSystemHeapKeptBytes) {
        return false;
    }
    g_systemHeapKept[g_systemHeapKeptCount++] = {raw, mapped};
    g_systemHeapKeptTotal += mapped;
    return true;
}

// A 2 MB aligned mapping of mapped bytes (whole small pages), advised as large pages; null on failure.
char* systemHeapMapLarge(size_t mapped) {
    const size_t padded = mapped + kSystemHeapLargePage;
    void* block = ::mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t aligned = (start + kSystemHeapLargePage - 1) & ~(kSystemHeapLargePage - 1);
    if (aligned > start) {
        ::munmap(block, aligned - start);
    }
    const uintptr_t tail = start + padded - (aligned + mapped);
    if (tail > 0) {
        ::munmap(reinterpret_cast<void*>(aligned + mapped), tail);
    }
    ::madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
    return reinterpret_cast<char*>(aligned);
}

// The leak checker scans the C heap's blocks for pointers, not mappings: a live large block is one of its
// root regions, so that what is reachable only from objects in a pool is not reported as leaked.
void systemHeapWatchForLeaks(char* raw, size_t mapped) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_register_root_region(raw, mapped);
#else
    (void)raw;
    (void)mapped;
#endif
}

void systemHeapStopWatchingForLeaks(char* raw, size_t mapped) {
#if defined(__SANITIZE_ADDRESS__)
    __lsan_unregister_root_region(raw, mapped);
#else
    (void)raw;
    (void)mapped;
#endif
}

void* systemHeapAllocateLarge(size_t size) {
    const size_t mapped = systemHeapLargeMappedBytes(size);
    char* raw = systemHeapTakeKept(mapped);
    if (raw == nullptr) {
        raw = systemHeapMapLarge(mapped);
    }
    if (raw == nullptr) {
        return nullptr;
    }
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(raw, kSystemHeapPrefix + size);
#endif
    systemHeapWatchForLeaks(raw, mapped);
    return raw;
}

void systemHeapFreeLarge(char* raw, size_t size) {
    const size_t mapped = systemHeapLargeMappedBytes(size);
    systemHeapStopWatchingForLeaks(raw, mapped);
#if defined(__SANITIZE_ADDRESS__)
    // A kept block is nobody's: a use of it after its free is reported as one.
    __asan_poison_memory_region(raw, mapped);
#endif
    if (!systemHeapKeep(raw, mapped)) {
#if defined(__SANITIZE_ADDRESS__)
        __asan_unpoison_memory_region(raw, mapped);
#endif
        ::munmap(raw, mapped);
    }
}
} // namespace

void* allocateFromSystemHeap(size_t size) {
    if (size > static_cast<size_t>(-1) / 2) {
        return nullptr;
    }
    auto* raw = static_cast<char*>(systemHeapIsLarge(size) ? systemHeapAllocateLarge(size)
                                                           : std::malloc(size + kSystemHeapPrefix));
    if (raw == nullptr) {
        return nullptr;
    }
    std::memcpy(raw, &size, sizeof(size));
    g_systemHeapBytes.fetch_add(size, std::memory_order_relaxed);
    return raw + kSystemHeapPrefix;
}

void* reallocateFromSystemHeap(void* ptr, size_t size) {
    if (ptr == nullptr) {
        return allocateFromSystemHeap(size);
    }
    if (size > static_cast<size_t>(-1) / 2) {
        return nullptr;
    }
    const size_t oldSize = systemHeapStoredSize(ptr);
    if (systemHeapIsLarge(oldSize) || systemHeapIsLarge(size)) {
        // One of the two is a mapped block: a new block, the kept bytes copied, the old block freed.
        void* moved = allocateFromSystemHeap(size);
        if (moved == nullptr) {
            return nullptr;
        }
        std::memcpy(moved, ptr, oldSize < size ? oldSize : size);
        freeToSystemHeap(ptr);
        return moved;
    }
    auto* raw = static_cast<char*>(
        std::realloc(static_cast<char*>(ptr) - kSystemHeapPrefix, size + kSystemHeapPrefix));
    if (raw == nullptr) {
        return nullptr;
    }
    std::memcpy(raw, &size, sizeof(size));
    g_systemHeapBytes.fetch_sub(oldSize, std::memory_order_relaxed);
    g_systemHeapBytes.fetch_add(size, std::memory_order_relaxed);
    return raw + kSystemHeapPrefix;
}

void trimSystemHeap() {
    SystemHeapKeptBlock released[kSystemHeapKeptBlocks];
    int count = 0;
    {
        SystemHeapKeptGuard guard;
        count = g_systemHeapKeptCount;
        std::memcpy(released, g_systemHeapKept, sizeof(SystemHeapKeptBlock) * static_cast<size_t>(count));
        g_systemHeapKeptCount = 0;
        g_systemHeapKeptTotal = 0;
    }
    for (int i = 0; i < count; ++i) {
#if defined(__SANITIZE_ADDRESS__)
        __asan_unpoison_memory_region(released[i].raw, released[i].mapped);
#endif
        ::munmap(released[i].raw, released[i].mapped);
    }
}

size_t systemHeapKeptBytes() {
    SystemHeapKeptGuard guard;
    return g_systemHeapKeptTotal;
}

namespace {
// A mapped block: whole pages from the kernel, the requested size in the prefix. The bytes past the
// request up to the page end are poisoned for the address sanitizer, as the C library's redzones would be.
size_t systemHeapMappedBytes(size_t size) {
    if (systemHeapIsLarge(size)) {
        return systemHeapLargeMappedBytes(size);
    }
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    return (size + kSystemHeapPrefix + page - 1) & ~(page - 1);
}

// The advice covers the whole mapping: advice over part of it would split it into mappings of two kinds,
// which the kernel refuses to move as one.
void systemHeapAskForLargeMappedPages(char* raw, size_t size, size_t mapped) {
    if (size >= kSystemHeapLargePageMinimum) {
        ::madvise(raw, mapped, MADV_HUGEPAGE);
    }
}

void systemHeapMarkMappedTail(char* raw, size_t size, size_t mapped) {
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(raw, mapped);
    __asan_poison_memory_region(raw + kSystemHeapPrefix + size, mapped - kSystemHeapPrefix - size);
#else
    (void)raw;
    (void)size;
    (void)mapped;
#endif
}
} // namespace

void* allocateMappedFromSystemHeap(size_t size) {
    if (size > static_cast<size_t>(-1) / 2) {
        return nullptr;
    }
    const size_t mapped = systemHeapMappedBytes(size);
    char* raw = nullptr;
    if (systemHeapIsLarge(size)) {
        // Aligned large pages, perhaps a kept block.
        raw = static_cast<char*>(systemHeapAllocateLarge(size));
        if (raw == nullptr) {
            return nullptr;
        }
    } else {
        void* block = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED) {
            return nullptr;
        }
        raw = static_cast<char*>(block);
    }
    systemHeapMarkMappedTail(raw, size, mapped);
    std::memcpy(raw, &size, sizeof(size));
    g_systemHeapBytes.fetch_add(size, std::memory_order_relaxed);
    return raw + kSystemHeapPrefix;
}

void* reallocateMappedFromSystemHeap(void* ptr, size_t size) {
    if (ptr == nullptr) {
        return allocateMappedFromSystemHeap(size);
    }
    if (size > static_cast<size_t>(-1) / 2) {
        return nullptr;
    }
    const size_t oldSize = systemHeapStoredSize(ptr);
    const size_t oldMapped = systemHeapMappedBytes(oldSize);
    const size_t mapped = systemHeapMappedBytes(size);
    char* oldRaw = static_cast<char*>(ptr) - kSystemHeapPrefix;
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(oldRaw, oldMapped);
#endif
    // The kernel moves the pages themselves: nothing is copied and the kept bytes stay touched.
    void* block = ::mremap(oldRaw, oldMapped, mapped, MREMAP_MAYMOVE);
    if (block == MAP_FAILED) {
        return nullptr;
    }
    auto* raw = static_cast<char*>(block);
    if (systemHeapIsLarge(oldSize)) {
        systemHeapStopWatchingForLeaks(oldRaw, oldMapped);
    }
    if (systemHeapIsLarge(size)) {
        systemHeapWatchForLeaks(raw, mapped);
    }
    systemHeapAskForLargeMappedPages(raw, size, mapped);
    systemHeapMarkMappedTail(raw, size, mapped);
    std::memcpy(raw, &size, sizeof(size));
    g_systemHeapBytes.fetch_sub(oldSize, std::memory_order_relaxed);
    g_systemHeapBytes.fetch_add(size, std::memory_order_relaxed);
    return raw + kSystemHeapPrefix;
}

void freeMappedToSystemHeap(void* ptr) {
    if (ptr == nullptr) {
        return;
    }
    const size_t size = systemHeapStoredSize(ptr);
    char* raw = static_cast<char*>(ptr) - kSystemHeapPrefix;
    const size_t mapped = systemHeapMappedBytes(size);
    g_systemHeapBytes.fetch_sub(size, std::memory_order_relaxed);
    if (systemHeapIsLarge(size)) {
        systemHeapFreeLarge(raw, size);
        return;
    }
#if defined(__SANITIZE_ADDRESS__)
    __asan_unpoison_memory_region(raw, mapped);
#endif
    ::munmap(raw, mapped);
}

void freeToSystemHeap(void* ptr) {
    if (ptr == nullptr) {
        return;
    }
    const size_t size = systemHeapStoredSize(ptr);
    g_systemHeapBytes.fetch_sub(size, std::memory_order_relaxed);
    char* raw = static_cast<char*>(ptr) - kSystemHeapPrefix;
    if (systemHeapIsLarge(size)) {
        systemHeapFreeLarge(raw, size);
        return;
    }
    std::free(raw);
}

size_t systemHeapBytes() {
    return g_systemHeapBytes.load(std::memory_order_relaxed);
}

// ---------------------------------------------------------------------------------------------------------
// Growable blocks: address space reserved whole, without access, and made usable from its start as it fills.

namespace {
size_t growableBlockMappedBytes(size_t reserve) {
    return (reserve + kSystemHeapLargePage - 1) & ~(kSystemHeapLargePage - 1);
}

} // namespace

void* reserveGrowableBlock(size_t reserve) {
    if (reserve == 0 || reserve > static_cast<size_t>(-1) / 4) {
        return nullptr;
    }
    // Aligned to a large page, so that the committed part fills with large pages as it is touched.
    const size_t mapped = growableBlockMappedBytes(reserve);
    const size_t padded = mapped + kSystemHeapLargePage;
    void* block = ::mmap(nullptr, padded, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) {
        return nullptr;
    }
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    const uintptr_t aligned = (start + kSystemHeapLargePage - 1) & ~(kSystemHeapLargePage - 1);
    if (aligned > start) {
        ::munmap(block, aligned - start);
    }
    const uintptr_t tail = start + padded - (aligned + mapped);
    if (tail > 0) {
        ::munmap(reinterpret_cast<void*>(aligned + mapped), tail);
    }
    ::madvise(reinterpret_cast<void*>(aligned), mapped, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

bool commitGrowableBlock(void* block, size_t reserve, size_t committed, size_t wanted) {
    if (block == nullptr || wanted > reserve) {
        return false;
    }
    // Usable in whole large pages: a boundary inside one would leave that page's range to small pages when
    // it is touched, and they stay small after the block grows past it.
    const size_t from = growableBlockMappedBytes(committed);
    const size_t to = growableBlockMappedBytes(wanted);
    if (to > from && ::mprotect(static_cast<char*>(block) + from, to - from, PROT_READ | PROT_WRITE) != 0) {
        return false;
    }
    if (wanted > committed) {
        g_systemHeapBytes.fetch_add(wanted - committed, std::memory_order_relaxed);
    }
    return true;
}

void releaseGrowableBlock(void* block, size_t reserve, size_t committed) {
    if (block == nullptr) {
        return;
    }
    g_systemHeapBytes.fetch_sub(committed, std::memory_order_relaxed);
    ::munmap(block, growableBlockMappedBytes(reserve));
}

// ---------------------------------------------------------------------------------------------------------
// Device-memory registry.

namespace {

struct DeviceMemoryRecord {
    uint32_t key;
    size_t size;
    int32_t owner;
    const char* file;
    int line;
};

using DeviceMemoryMap = TreeMap<uint32_t, DeviceMemoryRecord, kMemLabelNewDelete>;

struct DeviceMemoryRegistry {
    Mutex lock;
    DeviceMemoryMap* records = nullptr;
    size_t total = 0;
};

// Never destroyed: graphics back ends may unregister during the process exit.
DeviceMemoryRegistry& deviceMemoryRegistry() {
    alignas(DeviceMemoryRegistry) static unsigned char storage[sizeof(DeviceMemoryRegistry)];
    static DeviceMemoryRegistry* registry = new (storage) DeviceMemoryRegistry();
    return *registry;
}

} // namespace

void registerDeviceMemory(uint32_t key, size_t size, int32_t owner, const char* file, int line) {
    DeviceMemoryRegistry& registry = deviceMemoryRegistry();
    char message[512];
    bool duplicate = false;
    {
        MutexLock guard(registry.lock);
        if (owner == 0) {
            owner = static_cast<int32_t>(key);
        }
        if (registry.records == nullptr) {
            registry.records = VIREO_NEW(DeviceMemoryMap, kMemLabelNewDelete);
        }
        auto found = registry.records->find(key);
        if (found != registry.records->end()) {
            const DeviceMemoryRecord& old = found->second;
            std::snprintf(
                message, sizeof(message),
                "Device memory key %u is registered twice: first at %s:%d with %zu bytes, again at %s:%d "
                "with %zu bytes",
                key, old.file != nullptr ? old.file : "?", old.line, old.size, file != nullptr ? file : "?",
                line, size);
            duplicate = true;
        } else {
            registry.records->emplace(key, DeviceMemoryRecord{key, size, owner, file, line});
        }
        registry.total += size;
    }
    if (duplicate) {
        VIREO_REPORT_ERROR(message);
    }
}

void unregisterDeviceMemory(uint32_t key) {
    if (key == 0) {
        return;
    }
    DeviceMemoryRegistry& registry = deviceMemoryRegistry();
    MutexLock guard(registry.lock);
    if (registry.records == nullptr) {
        return;
    }
    auto found = registry.records->find(key);
    if (found != registry.records->end()) {
        registry.total -= found->second.size;
        registry.records->erase(found);
    }
}

size_t deviceMemoryBytes() {
    DeviceMemoryRegistry& registry = deviceMemoryRegistry();
    MutexLock guard(registry.lock);
    return registry.total;
}

} // namespace vireo

// ---------------------------------------------------------------------------------------------------------
// Global new and delete: every form goes through label 2. They live in this file so that every program
// that allocates through the manager also links them.

namespace {
void* vireoAlignedNew(std::size_t size, std::align_val_t align, const char* form) {
    return vireo::allocateLabeled(size == 0 ? 4 : size, static_cast<std::size_t>(align),
                                  vireo::kMemLabelNewDelete, vireo::kAllocNoFlags, form, 0);
}
} // namespace

void* operator new(std::size_t size) {
    void* p = vireo::globalNew(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void* operator new[](std::size_t size) {
    void* p = vireo::globalNewArray(size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void* operator new(std::size_t size, const std::nothrow_t& tag) noexcept {
    return vireo::globalNewNoThrow(size, tag);
}

void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return vireo::globalNewNoThrow(size, tag);
}

void* operator new(std::size_t size, std::align_val_t align) {
    void* p = vireoAlignedNew(size, align, "operator new(align)");
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void* operator new[](std::size_t size, std::align_val_t align) {
    void* p = vireoAlignedNew(size, align, "operator new[](align)");
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    return p;
}

void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return vireo::allocateLabeled(size, static_cast<std::size_t>(align), vireo::kMemLabelNewDelete,
                                  vireo::kAllocNoFlags, "operator new(align, nothrow)", 0);
}

void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return vireo::allocateLabeled(size, static_cast<std::size_t>(align), vireo::kMemLabelNewDelete,
                                  vireo::kAllocNoFlags, "operator new[](align, nothrow)", 0);
}

void operator delete(void* ptr) noexcept {
    vireo::globalDelete(ptr);
}
void operator delete[](void* ptr) noexcept {
    vireo::globalDelete(ptr);
}
void operator delete(void* ptr, std::size_t) noexcept {
    vireo::globalDelete(ptr);
}
void operator delete[](void* ptr, std::size_t) noexcept {
    vireo::globalDelete(ptr);
}
void operator delete(void* ptr, const std::nothrow_t&) noexcept {
    vireo::globalDelete(ptr);
}
void operator delete[](void* ptr, const std::nothrow_t&) noexcept {
    vireo::globalDelete(ptr);
}
void operator delete(void* ptr, std::align_val_t) noexcept {
    vireo::globalDelete(ptr);
}
void operator delete[](void* ptr, std::align_val_t) noexcept {
    vireo::globalDelete(ptr);
}
void operator delete(void* ptr, std::size_t, std::align_val_t) noexcept {
    vireo::globalDelete(ptr);
}
void operator delete[](void* ptr, std::size_t, std::align_val_t) noexcept {
    vireo::globalDelete(ptr);
}
void operator delete(void* ptr, std::align_val_t, const std::nothrow_t&) noexcept {
    vireo::globalDelete(ptr);
}
void operator delete[](void* ptr, std::align_val_t, const std::nothrow_t&) noexcept {
    vireo::globalDelete(ptr);
}
