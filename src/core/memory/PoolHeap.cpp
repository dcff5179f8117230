#include "core/memory/PoolHeap.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/TlsfHeap.h"
#include "core/threads/ThreadId.h"

#include <cstdio>
#include <cstring>

// The entry points every allocation and free runs start on a 64-byte boundary, so that their branches
// fall in the same fetch windows whatever is linked before them: measured, the one-thread mixed load moved
// between 8.8 and 11.1 ns an operation with the link order alone.
#define POOL_HEAP_HOT_PATH __attribute__((aligned(64)))

namespace vireo {

namespace {

inline size_t poolHeapModulo(uintptr_t value, size_t align) {
    return (align & (align - 1)) == 0 ? value & (align - 1) : value % align;
}

inline uint32_t poolHeapLoad32(const void* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

inline void poolHeapStore32(void* at, uint32_t value) {
    std::memcpy(at, &value, sizeof(value));
}

// Pad in front of the 4-byte header so that raw + pad + 4 is aligned.
inline size_t poolHeapPadFor(const char* raw, size_t align) {
    return align - 1 - poolHeapModulo(reinterpret_cast<uintptr_t>(raw) + 3, align);
}

inline char* poolHeapPlace(char* raw, size_t size, size_t align) {
    size_t pad = poolHeapPadFor(raw, align);
    char* user = raw + 4 + pad;
    poolHeapStore32(user - 4, static_cast<uint32_t>(size * 2) | (pad != 0 ? 1u : 0u));
    if (pad != 0) {
        poolHeapStore32(user - 8, static_cast<uint32_t>(pad));
    }
    return user;
}

inline bool poolHeapListEmpty(const PoolHeap::PoolLink& list) {
    return list.next == &list;
}

inline PoolHeap::HeapPool* poolHeapFromLink(PoolHeap::PoolLink* link) {
    return reinterpret_cast<PoolHeap::HeapPool*>(link);
}

inline void poolHeapUnlink(PoolHeap::PoolLink* link) {
    link->prev->next = link->next;
    link->next->prev = link->prev;
    link->next = link;
    link->prev = link;
}

inline void poolHeapPushFront(PoolHeap::PoolLink* list, PoolHeap::PoolLink* link) {
    link->next = list->next;
    link->prev = list;
    list->next->prev = link;
    list->next = link;
}

struct PoolHeapCountContext {
    uint32_t* counts;
    int n;
    bool used;
    uint32_t usedBlocks;
};

void poolHeapCountWalker(void*, size_t size, bool used, void* user) {
    auto* context = static_cast<PoolHeapCountContext*>(user);
    if (used) {
        ++context->usedBlocks;
    }
    if (context->counts != nullptr && used == context->used) {
        int k = size == 0 ? 0 : 63 - __builtin_clzll(static_cast<unsigned long long>(size));
        ++context->counts[k < context->n - 1 ? k : context->n - 1];
    }
}

// The kept-list arithmetic of the allocation and free paths as tables, built at compile time (the paths
// run from the first allocation of a static constructor on): the list a request of (step - 1) * 8 + 1 to
// step * 8 bytes starts its search at (the last list's index past the end when no list holds it), the
// list a freed block of step * 8 usable bytes is filed in, and the usable bytes every block of a list
// holds at least (what the pool's budget counts for it).
struct PoolHeapKeptTables {
    uint8_t firstListOfStep[PoolHeap::kKeptBlockCapacityEnd / 8 + 1];
    uint8_t listOfCapacityStep[PoolHeap::kKeptBlockCapacityEnd / 8];
    uint16_t listFloor[PoolHeap::kKeptBlockLists];
};
static_assert(PoolHeap::kKeptBlockLists <= 255, "list indices are bytes");

constexpr PoolHeapKeptTables poolHeapBuildKeptTables() {
    PoolHeapKeptTables tables{};
    for (size_t step = 0; step <= PoolHeap::kKeptBlockCapacityEnd / 8; ++step) {
        tables.firstListOfStep[step] = static_cast<uint8_t>(PoolHeap::firstKeptListOfRequest(step * 8));
    }
    for (size_t step = 0; step < PoolHeap::kKeptBlockCapacityEnd / 8; ++step) {
        size_t floor = 0;
        tables.listOfCapacityStep[step] =
            static_cast<uint8_t>(PoolHeap::keptListOfCapacity(step * 8, &floor));
    }
    for (int list = 0; list < PoolHeap::kKeptBlockLists; ++list) {
        tables.listFloor[list] = static_cast<uint16_t>(PoolHeap::keptListFloor(list));
    }
    return tables;
}

constexpr PoolHeapKeptTables g_poolHeapKeptTables = poolHeapBuildKeptTables();
static_assert(TlsfHeap::kAlignSize == 8, "the capacity table has a step per granule");

// The least size + align + 3 that roundedRequest takes to the threshold or beyond (the rounding never
// lowers a request, so every smaller one stays below it). The search runs over size + align, which
// roundedRequest(sum, 0) rounds as it rounds size and align apart.
size_t poolHeapSmallRequestEnd(uint32_t threshold) {
    size_t low = 0;
    size_t high = threshold;
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (PoolHeap::roundedRequest(middle, 0) < threshold) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low + 3;
}

} // namespace

PoolHeap::PoolHeap(const char* name, size_t poolSize, uint32_t smallBlockThreshold, bool threadSafe)
    : Allocator(name), m_smallBlockThreshold(smallBlockThreshold),
      m_smallRequestEnd(poolHeapSmallRequestEnd(smallBlockThreshold)), m_threadSafe(threadSafe),
      m_poolSize(poolSize) {
    m_smallPools.prev = m_smallPools.next = &m_smallPools;
    m_largePools.prev = m_largePools.next = &m_largePools;
}

PoolHeap::~PoolHeap() {
    HeapLockGuard guard(m_lock);
    PoolLink* lists[2] = {&m_smallPools, &m_largePools};
    for (PoolLink* list : lists) {
        while (!poolHeapListEmpty(*list)) {
            HeapPool* pool = poolHeapFromLink(list->next);
            poolHeapUnlink(&pool->link);
            m_reservedBytes -= pool->bytes;
            freeToSystemHeap(pool->memory);
            freeToSystemHeap(pool);
        }
    }
    // Direct blocks stay: whoever still holds one may use it until the process ends. The list head is
    // kept so that they stay reachable.
}

size_t PoolHeap::blockSize(const void* ptr) const {
    return readHeader(ptr) >> 1;
}

size_t PoolHeap::roundedRequest(size_t size, size_t align) {
    size_t request = size + align + 3;
    if (request > 32) {
        int k = 63 - __builtin_clzll(static_cast<unsigned long long>(request / 32));
        size_t granule = size_t(1) << k;
        request = (request + granule - 1) & ~(granule - 1);
    }
    return request;
}

__attribute__((always_inline)) inline PoolHeap::HeapPool* PoolHeap::findPoolIn(const PoolLink& list,
                                                                               const void* ptr) const {
    const auto p = reinterpret_cast<uintptr_t>(ptr);
    for (PoolLink* link = list.next; link != &list; link = link->next) {
        HeapPool* pool = poolHeapFromLink(link);
        // One unsigned compare: addresses below the pool wrap around to large offsets.
        if (p - reinterpret_cast<uintptr_t>(pool->memory) < pool->bytes) {
            return pool;
        }
    }
    return nullptr;
}

__attribute__((always_inline)) inline PoolHeap::HeapPool* PoolHeap::findPool(const void* ptr) const {
    HeapPool* pool = findPoolIn(m_smallPools, ptr);
    return pool != nullptr ? pool : findPoolIn(m_largePools, ptr);
}

PoolHeap::DirectBlockRecord* PoolHeap::findDirect(const void* user) const {
    for (DirectBlockRecord* record = m_directBlocks; record != nullptr; record = record->next) {
        if (record->user == user) {
            return record;
        }
    }
    return nullptr;
}

// The allocation paths that change the lists hold the lock already when the heap is thread-safe.
void PoolHeap::moveToFront(PoolLink* list, HeapPool* pool) {
    HeapLockGuard guard(m_lock, !m_threadSafe);
    poolHeapUnlink(&pool->link);
    poolHeapPushFront(list, &pool->link);
}

PoolHeap::HeapPool* PoolHeap::createPool(PoolLink* list, size_t size) {
    size_t n = m_poolSize;
    void* memory = nullptr;
    while (n > 2 * size) {
        memory = allocateFromSystemHeap(n);
        if (memory != nullptr) {
            break;
        }
        n /= 2;
    }
    if (memory == nullptr || n < TlsfHeap::minPoolBytes() || n > TlsfHeap::maxPoolBytes()) {
        freeToSystemHeap(memory);
        return nullptr;
    }
    auto* pool = static_cast<HeapPool*>(allocateFromSystemHeap(sizeof(HeapPool)));
    if (pool == nullptr) {
        freeToSystemHeap(memory);
        return nullptr;
    }
    TlsfHeap* control = TlsfHeap::create(memory, n);
    if (control == nullptr) {
        freeToSystemHeap(pool);
        freeToSystemHeap(memory);
        return nullptr;
    }
    pool->control = control;
    pool->memory = static_cast<char*>(memory);
    pool->bytes = n;
    pool->liveBlocks = 0;
    pool->keptBytes = 0;
    pool->keptBytesLimit = n / 2 < kKeptBlockBytesMax ? n / 2 : kKeptBlockBytesMax;
    std::memset(pool->keptLists, 0, sizeof(pool->keptLists));
    std::memset(pool->kept, 0, sizeof(pool->kept));
    m_reservedBytes += n;
    HeapLockGuard guard(m_lock, !m_threadSafe);
    poolHeapPushFront(list, &pool->link);
    return pool;
}

void PoolHeap::releasePool(HeapPool* pool, bool lockHeld) {
    {
        HeapLockGuard guard(m_lock, !lockHeld);
        poolHeapUnlink(&pool->link);
    }
    m_reservedBytes -= pool->bytes;
    freeToSystemHeap(pool->memory);
    freeToSystemHeap(pool);
}

void* PoolHeap::allocateDirect(size_t size, size_t request, size_t align) {
    // Room for at least 8 payload bytes after the header, whatever the pad: a queued free may link
    // the block through its own payload.
    size_t bytes = request < align + 12 ? align + 12 : request;
    auto* record = static_cast<DirectBlockRecord*>(allocateFromSystemHeap(sizeof(DirectBlockRecord)));
    char* raw = record != nullptr ? static_cast<char*>(allocateMappedFromSystemHeap(bytes)) : nullptr;
    if (raw == nullptr) {
        // The caller reports the refusal once the lock is released.
        freeToSystemHeap(record);
        return nullptr;
    }
    m_reservedBytes += size;
    char* user = poolHeapPlace(raw, size, align);
    record->raw = raw;
    record->user = user;
    record->size = size;
    {
        HeapLockGuard guard(m_lock, !m_threadSafe);
        record->next = m_directBlocks;
        m_directBlocks = record;
    }
    return user;
}

// A direct block changes size through the system heap's own resize, which moves a large block by
// remapping its pages rather than copying it into memory that is touched for the first time. The payload
// keeps its bytes; it moves within the block when the new start needs another pad for the alignment.
void* PoolHeap::resizeDirect(DirectBlockRecord* record, size_t size, size_t align) {
    const size_t request = roundedRequest(size, align);
    const size_t bytes = request < align + 12 ? align + 12 : request;
    HeapLockGuard guard(m_lock, !m_threadSafe);
    const size_t oldPad = static_cast<size_t>(record->user - record->raw) - 4;
    const size_t keep = record->size < size ? record->size : size;
    char* raw = static_cast<char*>(reallocateMappedFromSystemHeap(record->raw, bytes));
    if (raw == nullptr) {
        return nullptr;
    }
    const size_t newPad = poolHeapPadFor(raw, align);
    if (newPad != oldPad) {
        std::memmove(raw + 4 + newPad, raw + 4 + oldPad, keep);
    }
    char* user = poolHeapPlace(raw, size, align);
    m_reservedBytes = m_reservedBytes - record->size + size;
    m_allocatedBytes = m_allocatedBytes - record->size + size;
    if (m_allocatedBytes > m_peakAllocatedBytes) {
        m_peakAllocatedBytes = m_allocatedBytes;
    }
    record->raw = raw;
    record->user = user;
    record->size = size;
    return user;
}

// ---- kept blocks ----

// The first non-empty list of first .. first + reach - 1, or -1. The lists are read as the low bits of
// one word (the bitmap's last word is zero).
__attribute__((noinline)) int PoolHeap::findKeptList(const HeapPool* pool, int first) {
    const int word = first >> 6;
    const unsigned __int128 pair =
        (static_cast<unsigned __int128>(pool->keptLists[word + 1]) << 64) | pool->keptLists[word];
    const uint64_t window =
        static_cast<uint64_t>(pair >> (first & 63)) & ((uint64_t(1) << kKeptBlockListReach) - 1);
    return window == 0 ? -1 : first + __builtin_ctzll(window);
}

__attribute__((always_inline)) inline void* PoolHeap::popKeptBlock(HeapPool* pool, int list) {
    void* raw = pool->kept[list];
    void* next;
    std::memcpy(&next, raw, sizeof(next));
    pool->kept[list] = next;
    if (next == nullptr) {
        pool->keptLists[list >> 6] &= ~(uint64_t(1) << (list & 63));
    } else {
        // The next request of the list reads its link from there.
        __builtin_prefetch(next);
    }
    pool->keptBytes -= g_poolHeapKeptTables.listFloor[list];
    return raw;
}

__attribute__((always_inline)) inline void* PoolHeap::takeKeptBlock(HeapPool* pool, size_t request) {
    if (pool->keptBytes == 0 || request >= kKeptBlockCapacityEnd) {
        return nullptr;
    }
    int list = g_poolHeapKeptTables.firstListOfStep[(request + 7) >> 3];
    if (pool->kept[list] == nullptr) {
        list = findKeptList(pool, list);
        if (list < 0) {
            return nullptr;
        }
    }
    return popKeptBlock(pool, list);
}

__attribute__((always_inline)) inline bool PoolHeap::keepFreedBlock(HeapPool* pool, void* raw) {
    const size_t capacity = TlsfHeap::usableSize(raw);
    if (capacity >= kKeptBlockCapacityEnd) {
        return false;
    }
    const int list = g_poolHeapKeptTables.listOfCapacityStep[capacity >> 3];
    const size_t floor = g_poolHeapKeptTables.listFloor[list];
    if (pool->keptBytes + floor > pool->keptBytesLimit) {
        return false;
    }
    void* head = pool->kept[list];
    std::memcpy(raw, &head, sizeof(head));
    pool->kept[list] = raw;
    // Only the first block of a list changes the bitmap.
    if (head == nullptr) {
        pool->keptLists[list >> 6] |= uint64_t(1) << (list & 63);
    }
    pool->keptBytes += floor;
    return true;
}

// An empty kept list gets a run of fresh blocks of exactly its least capacity, cut from one free block of
// the pool: the blocks of a class then stay in that class as they are freed and taken again, where a
// block borrowed from a list above would be filed back there. The run takes a thousandth of the pool, at
// most kKeptBlockRunBytes, in 2 to kKeptBlockRunMax blocks; false when the budget or the pool's free
// blocks cannot take two.
__attribute__((noinline)) bool PoolHeap::refillKeptList(HeapPool* pool, int list) {
    // The always empty head past the last list stands for requests no list serves.
    if (list >= kKeptBlockLists) {
        return false;
    }
    const size_t floor = g_poolHeapKeptTables.listFloor[list];
    // Fresh runs fill at most half the budget: the blocks a run leaves unused stay out of the TLSF
    // structure, and a pool crowded by them would give every kept block back at each failed request and
    // cut new runs again (tried: a 1 MB pool with runs of 4 KB and the whole budget ran 3x slower).
    const size_t budget = pool->keptBytesLimit / 2;
    if (pool->keptBytes >= budget) {
        return false;
    }
    const size_t room = (budget - pool->keptBytes) / floor;
    const size_t runBytes = pool->bytes / 1024 < kKeptBlockRunBytes ? pool->bytes / 1024 : kKeptBlockRunBytes;
    size_t count = runBytes / floor;
    count = count > kKeptBlockRunMax ? kKeptBlockRunMax : count < 2 ? 2 : count;
    count = count < room ? count : room;
    if (count < 2) {
        return false;
    }
    void* run[kKeptBlockRunMax];
    const int made = pool->control->allocateRun(floor, static_cast<int>(count), run);
    if (made == 0) {
        return false;
    }
    // Linked from the last to the first, so that the blocks go out in address order.
    void* head = pool->kept[list];
    for (int i = made - 1; i >= 0; --i) {
        std::memcpy(run[i], &head, sizeof(head));
        head = run[i];
    }
    pool->kept[list] = head;
    pool->keptLists[list >> 6] |= uint64_t(1) << (list & 63);
    pool->keptBytes += floor * static_cast<size_t>(made);
    return true;
}

__attribute__((noinline)) bool PoolHeap::releaseKeptBlocks(HeapPool* pool) {
    if (pool->keptBytes == 0) {
        return false;
    }
    for (int word = 0; word < kKeptBlockLists / 64; ++word) {
        for (uint64_t bits = pool->keptLists[word]; bits != 0; bits &= bits - 1) {
            const int list = word * 64 + __builtin_ctzll(bits);
            for (void* raw = pool->kept[list]; raw != nullptr;) {
                void* next;
                std::memcpy(&next, raw, sizeof(next));
                pool->control->free(raw);
                raw = next;
            }
            pool->kept[list] = nullptr;
        }
        pool->keptLists[word] = 0;
    }
    pool->keptBytes = 0;
    return true;
}

// Before the pools are walked block by block: kept blocks are free blocks to anyone who looks.
void PoolHeap::releaseAllKeptBlocks() {
    PoolLink* lists[2] = {&m_smallPools, &m_largePools};
    for (PoolLink* list : lists) {
        for (PoolLink* link = list->next; link != list; link = link->next) {
            releaseKeptBlocks(poolHeapFromLink(link));
        }
    }
}

// ---- allocation ----

// The common case inline: the front pool of the list serves the request, from its kept blocks when one
// fits.
__attribute__((always_inline)) inline void* PoolHeap::allocateHoldingLock(size_t size, size_t align) {
    const size_t request = roundedRequest(size, align);
    PoolLink* list = request < m_smallBlockThreshold ? &m_smallPools : &m_largePools;
    if (__builtin_expect(list->next != list, 1)) {
        HeapPool* front = poolHeapFromLink(list->next);
        if (void* raw = takeKeptBlock(front, request)) {
            return placeInPool(front, raw, size, align);
        }
    }
    return allocateFromPools(size, align, request, list);
}

__attribute__((always_inline)) inline void* PoolHeap::placeInPool(HeapPool* pool, void* raw, size_t size,
                                                                  size_t align) {
    ++pool->liveBlocks;
    char* user = poolHeapPlace(static_cast<char*>(raw), size, align);
    noteAllocatedBlock(size);
    return user;
}

// Out of line, so that the kept-block path saves no registers: the front pool's free lists, then the
// other pools.
__attribute__((noinline)) void* PoolHeap::allocateFromPools(size_t size, size_t align, size_t request,
                                                            PoolLink* list) {
    if (__builtin_expect(list->next != list, 1)) {
        HeapPool* front = poolHeapFromLink(list->next);
        if (void* raw = front->control->allocate(request)) {
            return placeInPool(front, raw, size, align);
        }
    }
    return allocateBeyondFront(size, align, request, list);
}

__attribute__((noinline)) void* PoolHeap::allocateBeyondFront(size_t size, size_t align, size_t request,
                                                              PoolLink* list) {
    HeapPool* pool = nullptr;
    char* raw = nullptr;
    // The front pool failed: its kept blocks may be what keeps the request from fitting.
    if (list->next != list && releaseKeptBlocks(poolHeapFromLink(list->next))) {
        raw = static_cast<char*>(poolHeapFromLink(list->next)->control->allocate(request));
        if (raw != nullptr) {
            pool = poolHeapFromLink(list->next);
        }
    }
    if (pool == nullptr && size < m_poolSize / 4) {
        // The front pool failed (or the list is empty): every other pool in list order.
        for (PoolLink* link = list->next->next; link != list && link != list->next; link = link->next) {
            HeapPool* candidate = poolHeapFromLink(link);
            raw = static_cast<char*>(candidate->control->allocate(request));
            if (raw == nullptr && releaseKeptBlocks(candidate)) {
                raw = static_cast<char*>(candidate->control->allocate(request));
            }
            if (raw != nullptr) {
                pool = candidate;
                moveToFront(list, candidate);
                break;
            }
        }
        if (raw == nullptr) {
            HeapPool* created = createPool(list, size);
            if (created != nullptr) {
                raw = static_cast<char*>(created->control->allocate(request));
                if (raw != nullptr) {
                    pool = created;
                }
            }
        }
    }

    char* user;
    if (pool != nullptr) {
        ++pool->liveBlocks;
        user = poolHeapPlace(raw, size, align);
    } else {
        user = static_cast<char*>(allocateDirect(size, request, align));
        if (user == nullptr) {
            return nullptr;
        }
    }
    noteAllocatedBlock(size);
    return user;
}

__attribute__((noinline, cold)) void* PoolHeap::refuseAllocation(size_t size, size_t align) {
    logPrintf("%s: a block of %zu bytes aligned to %zu cannot be described\n", m_name, size, align);
    return nullptr;
}

__attribute__((noinline, cold)) void PoolHeap::reportDirectBlockRefused(size_t size, size_t align) {
    const size_t request = roundedRequest(size, align);
    const size_t bytes = request < align + 12 ? align + 12 : request;
    logPrintf("%s: could not get %zu bytes from the system heap for a block of %zu bytes\n", m_name, bytes,
              size);
}

__attribute__((noinline, cold)) void PoolHeap::reportUnknownFree(void* ptr) {
    char message[160];
    std::snprintf(message, sizeof(message), "%s: freeing a pointer (%p) that no pool or direct block holds",
                  m_name, ptr);
    VIREO_REPORT_ERROR(message);
}

__attribute__((noinline)) void* PoolHeap::allocateLocked(size_t size, size_t align) {
    void* p;
    {
        HeapLockGuard guard(m_lock);
        p = allocateHoldingLock(size, align);
    }
    if (__builtin_expect(p == nullptr, 0)) {
        reportDirectBlockRefused(size, align);
    }
    return p;
}

// The hit saves no registers and makes no call: every other case is one tail call. The request's own
// list is looked up before its rounding, which picks the same list; a size and alignment below the end of
// the kept sizes cannot overflow the sum, and an alignment of 0 wraps past that end and leaves as well
// (below 4 the path's own arithmetic gives the 4-byte alignment every block has).
__attribute__((always_inline)) inline void* PoolHeap::allocateFromKeptList(size_t size, size_t align) {
    const size_t request = size + align + 3;
    if (__builtin_expect((size | (align - 1)) >= kKeptBlockCapacityEnd || request >= kKeptBlockCapacityEnd ||
                             (align & (align - 1)) != 0,
                         0)) {
        return allocateOutOfLine(size, align);
    }
    if (m_threadSafe) {
        return allocateFromKeptListLocked(size, align, request);
    }
    PoolLink* list = request < m_smallRequestEnd ? &m_smallPools : &m_largePools;
    HeapPool* front = poolHeapFromLink(list->next);
    const int kept = g_poolHeapKeptTables.firstListOfStep[(request + 7) >> 3];
    if (__builtin_expect(list->next == list, 0)) {
        return allocateOutOfLine(size, align);
    }
    if (__builtin_expect(front->kept[kept] == nullptr, 0)) {
        return allocateFromNearKeptList(front, kept, size, align);
    }
    return placeKeptBlock(front, kept, size, align);
}

// A request whose own kept list is empty: a list just above it serves it as takeKeptBlock would, without
// the request's rounding and list lookup done again on the general path.
__attribute__((noinline)) void* PoolHeap::allocateFromNearKeptList(HeapPool* front, int first, size_t size,
                                                                   size_t align) {
    if (refillKeptList(front, first)) {
        return placeKeptBlock(front, first, size, align);
    }
    const int kept = findKeptList(front, first);
    if (kept < 0) {
        return allocateOutOfLine(size, align);
    }
    return placeKeptBlock(front, kept, size, align);
}

// The same hit for a thread-safe heap, the lock entered and left around it; everything else leaves the
// lock and goes to allocateOutOfLine.
__attribute__((noinline)) POOL_HEAP_HOT_PATH void*
PoolHeap::allocateFromKeptListLocked(size_t size, size_t align, size_t request) {
    PoolLink* list = request < m_smallRequestEnd ? &m_smallPools : &m_largePools;
    const int kept = g_poolHeapKeptTables.firstListOfStep[(request + 7) >> 3];
    m_lock.lock();
    HeapPool* front = poolHeapFromLink(list->next);
    const int near = list->next == list ? -1
                     : front->kept[kept] != nullptr || refillKeptList(front, kept)
                         ? kept
                         : findKeptList(front, kept);
    if (__builtin_expect(near < 0, 0)) {
        m_lock.unlock();
        return allocateOutOfLine(size, align);
    }
    void* user = placeKeptBlock(front, near, size, align);
    m_lock.unlock();
    return user;
}

// Hands out the first block of the front pool's kept list for a power-of-two alignment.
__attribute__((always_inline)) inline void* PoolHeap::placeKeptBlock(HeapPool* front, int kept, size_t size,
                                                                     size_t align) {
    char* raw = static_cast<char*>(popKeptBlock(front, kept));
    ++front->liveBlocks;
    const size_t pad = align - 1 - ((reinterpret_cast<uintptr_t>(raw) + 3) & (align - 1));
    char* user = raw + 4 + pad;
    poolHeapStore32(user - 4, static_cast<uint32_t>(size * 2) | (pad != 0 ? 1u : 0u));
    if (pad != 0) {
        poolHeapStore32(user - 8, static_cast<uint32_t>(pad));
    }
    noteAllocatedBlock(size);
    return user;
}

__attribute__((noinline)) void* PoolHeap::allocateOutOfLine(size_t size, size_t align) {
    if (__builtin_expect(size > kMaxBlockBytes || align > kMaxBlockBytes, 0)) {
        return refuseAllocation(size, align);
    }
    // An alignment of 0 would make the pad arithmetic wrap; below 4 every alignment is 4.
    align = normalizeAlignment(align);
    if (m_threadSafe) {
        return allocateLocked(size, align);
    }
    void* p = allocateHoldingLock(size, align);
    if (__builtin_expect(p == nullptr, 0)) {
        reportDirectBlockRefused(size, align);
    }
    return p;
}

POOL_HEAP_HOT_PATH void* PoolHeap::allocate(size_t size, size_t align) {
    return allocateFromKeptList(size, align);
}

POOL_HEAP_HOT_PATH void* PoolHeap::allocateBlock(size_t size, size_t align) {
    return allocateFromKeptList(size, align);
}

int PoolHeap::allocateBatch(size_t size, size_t align, void** out, int n, CachedBlockLedger* ledger) {
    if (size > kMaxBlockBytes || align > kMaxBlockBytes) {
        return 0;
    }
    align = normalizeAlignment(align);
    int made = 0;
    {
        HeapLockGuard guard(m_lock, m_threadSafe);
        const size_t request = roundedRequest(size, align);
        PoolLink* list = request < m_smallBlockThreshold ? &m_smallPools : &m_largePools;
        bool runFailed = false;
        while (made < n) {
            if (!poolHeapListEmpty(*list)) {
                HeapPool* front = poolHeapFromLink(list->next);
                if (void* raw = takeKeptBlock(front, request)) {
                    out[made++] = placeInPool(front, raw, size, align);
                    continue;
                }
                // The kept blocks are used up: the rest in one piece of the front pool's free space, each
                // block of it still freed on its own.
                if (!runFailed && n - made >= 2) {
                    const int run = front->control->allocateRun(request, n - made, out + made);
                    for (int i = 0; i < run; ++i, ++made) {
                        out[made] = placeInPool(front, out[made], size, align);
                    }
                    runFailed = run == 0;
                    if (run > 0) {
                        continue;
                    }
                }
            }
            void* p = allocateFromPools(size, align, request, list);
            if (p == nullptr) {
                break;
            }
            out[made++] = p;
        }
        adjustCachedBlockLedger(ledger, made, static_cast<ptrdiff_t>(size) * made);
    }
    if (made < n) {
        reportDirectBlockRefused(size, align);
    }
    return made;
}

// Frees ptr from the pool that holds it; a block outside the pools goes to freeOutsidePools.
__attribute__((always_inline)) inline bool PoolHeap::freeIfOwned(void* ptr, bool lockHeld) {
    prefetchBlockWords(ptr);
    HeapPool* pool = findPool(ptr);
    if (__builtin_expect(pool == nullptr, 0)) {
        return freeOutsidePools(ptr, lockHeld);
    }
    const uint32_t header = readHeader(ptr);
    const size_t size = header >> 1;
    const size_t pad = (header & 1) != 0 ? poolHeapLoad32(static_cast<char*>(ptr) - 8) : 0;
    char* raw = static_cast<char*>(ptr) - 4 - pad;
    noteFreedBlock(size);
    // The last block takes the whole pool back to the system heap with it.
    if (--pool->liveBlocks == 0) {
        return releaseEmptyPool(pool, lockHeld);
    }
    if (__builtin_expect(!keepFreedBlock(pool, raw), 0)) {
        freeToPool(pool, raw);
    }
    return true;
}

// Out of line, so that a free that keeps its block saves no registers for the TLSF merge.
__attribute__((noinline)) void PoolHeap::freeToPool(HeapPool* pool, void* raw) {
    pool->control->free(raw);
}

__attribute__((noinline)) bool PoolHeap::releaseEmptyPool(HeapPool* pool, bool lockHeld) {
    releasePool(pool, lockHeld);
    return true;
}

// A direct block, or a pointer this heap never handed out (false).
__attribute__((noinline)) bool PoolHeap::freeOutsidePools(void* ptr, bool lockHeld) {
    DirectBlockRecord* record = nullptr;
    if (m_directBlocks != nullptr) {
        HeapLockGuard listGuard(m_lock, !lockHeld);
        for (DirectBlockRecord** link = &m_directBlocks; *link != nullptr; link = &(*link)->next) {
            if ((*link)->user == ptr) {
                record = *link;
                *link = record->next;
                break;
            }
        }
    }
    if (record == nullptr) {
        return false;
    }
    noteFreedBlock(record->size);
    m_reservedBytes -= record->size;
    freeMappedToSystemHeap(record->raw);
    freeToSystemHeap(record);
    return true;
}

__attribute__((noinline)) bool PoolHeap::freeLocked(void* ptr) {
    HeapLockGuard guard(m_lock);
    return freeIfOwned(ptr, true);
}

// An unlocked heap's free of a pool block keeps it in one pass with no call; every other case is one
// tail call.
POOL_HEAP_HOT_PATH void PoolHeap::deallocate(void* ptr) {
    if (ptr == nullptr) {
        return;
    }
    if (m_threadSafe) {
        deallocateLocked(ptr);
        return;
    }
    prefetchBlockWords(ptr);
    HeapPool* pool = findPool(ptr);
    if (__builtin_expect(pool == nullptr, 0)) {
        deallocateOutsidePools(ptr);
        return;
    }
    const uint32_t header = readHeader(ptr);
    const size_t pad = (header & 1) != 0 ? poolHeapLoad32(static_cast<char*>(ptr) - 8) : 0;
    char* raw = static_cast<char*>(ptr) - 4 - pad;
    noteFreedBlock(header >> 1);
    if (__builtin_expect(--pool->liveBlocks == 0, 0)) {
        releaseEmptyPool(pool, false);
        return;
    }
    if (__builtin_expect(!keepFreedBlock(pool, raw), 0)) {
        freeToPool(pool, raw);
    }
}

__attribute__((noinline)) POOL_HEAP_HOT_PATH void PoolHeap::deallocateLocked(void* ptr) {
    m_lock.lock();
    const bool owned = freeIfOwned(ptr, true);
    m_lock.unlock();
    if (__builtin_expect(!owned, 0)) {
        reportUnknownFree(ptr);
    }
}

__attribute__((noinline)) void PoolHeap::deallocateOutsidePools(void* ptr) {
    if (!freeOutsidePools(ptr, false)) {
        reportUnknownFree(ptr);
    }
}

void PoolHeap::deallocateBatch(void* const* ptrs, int n, CachedBlockLedger* ledger) {
    void* unknown = nullptr;
    {
        HeapLockGuard guard(m_lock, m_threadSafe);
        size_t bytes = 0;
        for (int i = 0; i < n; ++i) {
            bytes += headerSize(ptrs[i]);
            if (!freeIfOwned(ptrs[i], m_threadSafe) && unknown == nullptr) {
                unknown = ptrs[i];
            }
        }
        adjustCachedBlockLedger(ledger, -n, -static_cast<ptrdiff_t>(bytes));
    }
    if (unknown != nullptr) {
        reportUnknownFree(unknown);
    }
}

namespace {
// Enough for every thread a process of this engine runs; a thread finding none uses no front cache.
constexpr int kCachedBlockLedgers = 1024;
PoolHeap::CachedBlockLedger g_cachedBlockLedgers[kCachedBlockLedgers];
// One past the highest ledger ever claimed: the sums walk no further.
std::atomic<int> g_cachedBlockLedgerEnd{0};
} // namespace

PoolHeap::CachedBlockLedger* PoolHeap::claimCachedBlockLedger() {
    for (int i = 0; i < kCachedBlockLedgers; ++i) {
        CachedBlockLedger& ledger = g_cachedBlockLedgers[i];
        bool expected = false;
        if (!ledger.claimed.load(std::memory_order_relaxed) &&
            ledger.claimed.compare_exchange_strong(expected, true, std::memory_order_acquire)) {
            int end = g_cachedBlockLedgerEnd.load(std::memory_order_relaxed);
            while (end < i + 1 &&
                   !g_cachedBlockLedgerEnd.compare_exchange_weak(end, i + 1, std::memory_order_release)) {
            }
            return &ledger;
        }
    }
    return nullptr;
}

void PoolHeap::releaseCachedBlockLedger(CachedBlockLedger* ledger) {
    {
        HeapLockGuard guard(m_lock, lockNeededForQuery());
        const uint64_t counts = ledger->counts.load(std::memory_order_relaxed);
        m_allocatedBytes -= static_cast<size_t>(cachedBytesOf(counts));
        m_allocationCount -= cachedBlocksOf(counts);
        ledger->heap.store(nullptr, std::memory_order_relaxed);
    }
    abandonCachedBlockLedger(ledger);
}

void PoolHeap::abandonCachedBlockLedger(CachedBlockLedger* ledger) {
    ledger->heap.store(nullptr, std::memory_order_relaxed);
    ledger->counts.store(0, std::memory_order_relaxed);
    ledger->claimed.store(false, std::memory_order_release);
}

void PoolHeap::sumCachedBlocks(int32_t* blocks, size_t* bytes) const {
    *blocks = 0;
    *bytes = 0;
    const int end = g_cachedBlockLedgerEnd.load(std::memory_order_acquire);
    for (int i = 0; i < end; ++i) {
        const CachedBlockLedger& ledger = g_cachedBlockLedgers[i];
        if (ledger.heap.load(std::memory_order_relaxed) == this) {
            const uint64_t counts = ledger.counts.load(std::memory_order_relaxed);
            *blocks += cachedBlocksOf(counts);
            *bytes += static_cast<size_t>(cachedBytesOf(counts));
        }
    }
}

size_t PoolHeap::allocatedBytes() const {
    HeapLockGuard guard(m_lock, lockNeededForQuery());
    int32_t blocks;
    size_t bytes;
    sumCachedBlocks(&blocks, &bytes);
    return m_allocatedBytes - bytes;
}

size_t PoolHeap::usedBytes() const {
    HeapLockGuard guard(m_lock, lockNeededForQuery());
    int32_t blocks;
    size_t bytes;
    sumCachedBlocks(&blocks, &bytes);
    // Every block, pooled or direct, costs kBlockOverheadBytes.
    return m_allocatedBytes - bytes + static_cast<size_t>(m_allocationCount - blocks) * kBlockOverheadBytes;
}

int32_t PoolHeap::liveAllocationCount() const {
    HeapLockGuard guard(m_lock, lockNeededForQuery());
    int32_t blocks;
    size_t bytes;
    sumCachedBlocks(&blocks, &bytes);
    return m_allocationCount - blocks;
}

bool PoolHeap::tryDeallocateWithLock(void* ptr, bool takeLock) {
    if (ptr == nullptr) {
        return false;
    }
    if (takeLock) {
        return freeLocked(ptr);
    }
    return freeIfOwned(ptr, false);
}

bool PoolHeap::tryDeallocate(void* ptr) {
    return tryDeallocateWithLock(ptr, lockNeededForQuery());
}

// The part of a resize done under the lock: in place in the block's pool, or a direct block resized in the
// system heap (done, its result in *result), or a block that moves (its old size in *oldSize), or a
// pointer the heap does not hold.
PoolHeap::ResizeOutcome PoolHeap::resizeHoldingLock(void* ptr, size_t size, size_t align, void** result,
                                                    size_t* oldSize) {
    HeapPool* pool = findPool(ptr);
    if (pool == nullptr) {
        DirectBlockRecord* record = findDirect(ptr);
        if (record == nullptr) {
            return ResizeOutcome::Unknown;
        }
        *oldSize = record->size;
        // A block that stays too large for the pools is resized where it is; one that shrinks enough
        // moves into a pool.
        if (size >= m_poolSize / 4) {
            *result = resizeDirect(record, size, align);
            return *result != nullptr ? ResizeOutcome::Done : ResizeOutcome::DirectRefused;
        }
        return ResizeOutcome::Move;
    }
    *oldSize = blockSize(ptr);
    const size_t keep = *oldSize < size ? *oldSize : size;
    const size_t oldPad = headerPad(ptr);
    char* raw = static_cast<char*>(ptr) - 4 - oldPad;
    // The resize keeps the old payload position inside the block whatever the new alignment.
    size_t request = size + align + 3;
    if (4 + oldPad + keep > request) {
        request = 4 + oldPad + keep;
    }
    // A block grows in place into free neighbours, and a kept neighbour would not count as one.
    if (request > TlsfHeap::usableSize(raw)) {
        releaseKeptBlocks(pool);
    }
    char* newRaw = static_cast<char*>(pool->control->reallocate(raw, request));
    if (newRaw == nullptr) {
        return ResizeOutcome::Move;
    }
    const size_t newPad = poolHeapPadFor(newRaw, align);
    char* user = newRaw + 4 + newPad;
    if (newPad != oldPad) {
        std::memmove(user, newRaw + 4 + oldPad, keep);
    }
    poolHeapPlace(newRaw, size, align);
    m_allocatedBytes = m_allocatedBytes - *oldSize + size;
    if (m_allocatedBytes > m_peakAllocatedBytes) {
        m_peakAllocatedBytes = m_allocatedBytes;
    }
    *result = user;
    return ResizeOutcome::Done;
}

void* PoolHeap::reallocate(void* ptr, size_t size, size_t align) {
    if (ptr == nullptr) {
        return allocate(size, align);
    }
    if (size > kMaxBlockBytes || align > kMaxBlockBytes) {
        logPrintf("%s: a block of %zu bytes aligned to %zu cannot be described\n", m_name, size, align);
        return nullptr;
    }
    align = normalizeAlignment(align);
    void* result = nullptr;
    size_t oldSize = 0;
    ResizeOutcome outcome;
    {
        HeapLockGuard guard(m_lock, m_threadSafe);
        outcome = resizeHoldingLock(ptr, size, align, &result, &oldSize);
    }
    switch (outcome) {
    case ResizeOutcome::Done:
        return result;
    case ResizeOutcome::Unknown: {
        char message[160];
        std::snprintf(message, sizeof(message),
                      "%s: resizing a pointer (%p) that no pool or direct block holds", m_name, ptr);
        VIREO_REPORT_ERROR(message);
        return nullptr;
    }
    case ResizeOutcome::DirectRefused:
        logPrintf("%s: could not resize a block of %zu bytes to %zu in the system heap\n", m_name, oldSize,
                  size);
        return nullptr;
    case ResizeOutcome::Move:
        break;
    }
    // A direct block moving into a pool, or a pooled block its pool could not resize: a new block, the
    // payload copied, the old one freed.
    void* moved = allocate(size, align);
    if (moved == nullptr) {
        return nullptr;
    }
    std::memcpy(moved, ptr, oldSize < size ? oldSize : size);
    deallocate(ptr);
    return moved;
}

inline bool PoolHeap::lockNeededForQuery() const {
    return m_threadSafe || !isMainThread();
}

bool PoolHeap::contains(const void* ptr) const {
    HeapLockGuard guard(m_lock, lockNeededForQuery());
    return findPool(ptr) != nullptr || findDirect(ptr) != nullptr;
}

const PoolHeap::HeapPool* PoolHeap::findPoolHolding(const void* ptr) const {
    HeapLockGuard guard(m_lock, lockNeededForQuery());
    return findPool(ptr);
}

bool PoolHeap::isDirectBlock(const void* ptr) const {
    HeapLockGuard guard(m_lock, lockNeededForQuery());
    return findDirect(ptr) != nullptr;
}

int PoolHeap::poolCount(bool smallList) const {
    HeapLockGuard guard(m_lock, lockNeededForQuery());
    const PoolLink& list = smallList ? m_smallPools : m_largePools;
    int count = 0;
    for (const PoolLink* link = list.next; link != &list; link = link->next) {
        ++count;
    }
    return count;
}

int PoolHeap::directBlockCount() const {
    HeapLockGuard guard(m_lock, lockNeededForQuery());
    int count = 0;
    for (const DirectBlockRecord* record = m_directBlocks; record != nullptr; record = record->next) {
        ++count;
    }
    return count;
}

bool PoolHeap::checkConsistency() {
    HeapLockGuard guard(m_lock);
    releaseAllKeptBlocks();
    bool consistent = true;
    const PoolLink* lists[2] = {&m_smallPools, &m_largePools};
    for (const PoolLink* list : lists) {
        for (PoolLink* link = list->next; link != list; link = link->next) {
            HeapPool* pool = poolHeapFromLink(link);
            PoolHeapCountContext context{nullptr, 0, true, 0};
            if (pool->control->check() != 0 || pool->control->walkPool(poolHeapCountWalker, &context) != 0 ||
                context.usedBlocks != pool->liveBlocks) {
                consistent = false;
            }
        }
    }
    return consistent;
}

void PoolHeap::countBlocks(uint32_t* counts, int n, bool used) {
    HeapLockGuard guard(m_lock);
    releaseAllKeptBlocks();
    const PoolLink* lists[2] = {&m_smallPools, &m_largePools};
    for (const PoolLink* list : lists) {
        for (PoolLink* link = list->next; link != list; link = link->next) {
            PoolHeapCountContext context{counts, n, used, 0};
            poolHeapFromLink(link)->control->walkPool(poolHeapCountWalker, &context);
        }
    }
}

void PoolHeap::countFreeBlocksBySize(uint32_t* counts, int n) {
    if (counts == nullptr || n <= 0) {
        return;
    }
    clearCounts(counts, n);
    countBlocks(counts, n, false);
}

void PoolHeap::countUsedBlocksBySize(uint32_t* counts, int n) {
    if (counts == nullptr || n <= 0) {
        return;
    }
    countBlocks(counts, n, true);
}

} // namespace vireo
