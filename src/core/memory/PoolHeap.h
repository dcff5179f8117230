#pragma once
// General-purpose heap: blocks carved from large system-heap pools, each pool managed by a TlsfHeap.
// Very large requests go straight to the system heap; a pool goes back as soon as its last block is freed.

#include "core/memory/Allocator.h"
#include "core/memory/HeapLock.h"
#include "core/memory/TlsfHeap.h"

#include <atomic>

namespace vireo {

class TlsfHeap;

class PoolHeap : public Allocator {
public:
    // Live blocks cost this many bookkeeping bytes in the statistics.
    static constexpr size_t kBlockOverheadBytes = 7;
    // The 32-bit block header holds size * 2: larger requests are refused.
    static constexpr size_t kMaxBlockBytes = 0x7FFFFFFF;

    struct PoolLink {
        PoolLink* prev;
        PoolLink* next;
    };
    // Freed blocks below 8 KB that a pool keeps for the next request of their size: they stay in use in
    // the pool's TLSF structure (no neighbour is merged or split on the way back and out) and are counted
    // nowhere but here. One list per TLSF free list of the first six first-level classes; an empty list
    // is refilled with a run of fresh blocks of its class (refillKeptList).
    static constexpr int kKeptBlockLists = 6 * TlsfHeap::kSlIndexCount;
    // A kept block serves a request of its own list or of one of the lists just below it.
    static constexpr int kKeptBlockListReach = 8;
    // What one pool keeps at most: half of the pool, and no more than this. A request the pool's free
    // blocks cannot serve gives its kept blocks back first, so the budget only decides how many freed
    // blocks skip the TLSF structure; the locked heaps' 1 MB pools need half of theirs for a working set
    // of a few thousand small blocks.
    static constexpr size_t kKeptBlockBytesMax = 1024 * 1024;
    // An empty kept list is refilled with a run of fresh blocks of its class: a thousandth of the pool,
    // at most this many bytes and kKeptBlockRunMax blocks.
    static constexpr size_t kKeptBlockRunBytes = 16 * 1024;
    static constexpr size_t kKeptBlockRunMax = 16;
    // Blocks of this many usable bytes or more lie beyond the kept lists.
    static constexpr size_t kKeptBlockCapacityEnd = TlsfHeap::kSmallBlockSize << 5;

    struct HeapPool {
        PoolLink link;
        TlsfHeap* control;
        char* memory;
        size_t bytes;
        uint32_t liveBlocks;
        // The kept blocks: their usable bytes, the budget, a bit per non-empty list (the last words stay
        // zero so that a window over the lists may read past the end) and the list heads, linked through
        // the blocks' first bytes, with an always empty head after the last list for the requests that no
        // list serves.
        size_t keptBytes;
        size_t keptBytesLimit;
        uint64_t keptLists[kKeptBlockLists / 64 + 2];
        void* kept[kKeptBlockLists + 1];
    };
    struct DirectBlockRecord {
        DirectBlockRecord* next;
        char* raw;
        char* user;
        size_t size;
    };

    // The blocks one thread's front cache holds for reuse: allocated in the heap, in use by nobody. The
    // heap's statistics leave them out. Only the owning thread writes the counts; the ledgers live in a
    // fixed table, so a thread that exits without giving its ledger back leaves nothing dangling. Each
    // ledger has a cache line of its own: threads write their counts at every cached allocation and free,
    // and neighbours sharing a line would make every such write a transfer between cores.
    struct alignas(64) CachedBlockLedger {
        std::atomic<const PoolHeap*> heap{nullptr};
        // Blocks and bytes in one word, so that a cached allocation or free writes it once (see
        // packCachedBlockCounts).
        std::atomic<uint64_t> counts{0};
        std::atomic<bool> claimed{false};
    };
    // A ledger's word: the bytes as a signed number in the low kCachedByteBits (a block handed out at
    // another size than it was counted at leaves a difference of either sign), the blocks above them.
    // Sums of such words stay exact while the bytes stay within 2^43 and the blocks within 2^19.
    static constexpr int kCachedByteBits = 44;
    static uint64_t packCachedBlockCounts(int32_t blocks, ptrdiff_t bytes) {
        return (static_cast<uint64_t>(static_cast<int64_t>(blocks)) << kCachedByteBits) +
               static_cast<uint64_t>(bytes);
    }
    static int64_t cachedBytesOf(uint64_t counts) {
        return static_cast<int64_t>(counts << (64 - kCachedByteBits)) >> (64 - kCachedByteBits);
    }
    static int32_t cachedBlocksOf(uint64_t counts) {
        return static_cast<int32_t>(
            static_cast<int64_t>(counts - static_cast<uint64_t>(cachedBytesOf(counts))) >> kCachedByteBits);
    }
    // A free ledger of the table (counts zero, no heap), or null when every one is taken.
    static CachedBlockLedger* claimCachedBlockLedger();
    // Puts the ledger back into the table. Blocks handed out of a cache carry the size asked for then, not
    // the one the heap counted, so a ledger ends with a byte difference: it goes into the heap's count
    // (under the heap's lock) before the ledger is forgotten.
    void releaseCachedBlockLedger(CachedBlockLedger* ledger);
    // Forgets a ledger whose heap is gone.
    static void abandonCachedBlockLedger(CachedBlockLedger* ledger);
    // Adds to a ledger's counts; only its owning thread calls this.
    static void adjustCachedBlockLedger(CachedBlockLedger* ledger, int32_t blocks, ptrdiff_t bytes) {
        ledger->counts.store(ledger->counts.load(std::memory_order_relaxed) +
                                 packCachedBlockCounts(blocks, bytes),
                             std::memory_order_relaxed);
    }

    PoolHeap(const char* name, size_t poolSize, uint32_t smallBlockThreshold, bool threadSafe);
    ~PoolHeap() override;

    // allocate and deallocate are final: a caller holding a PoolHeap (the heaps' own owners, the
    // benchmarks) calls them directly rather than through the table of virtual functions; measured, the
    // one-thread mixed load's allocation and free took 4 % less time so.
    void* allocate(size_t size, size_t align) final;
    // allocate without the virtual dispatch, for the two-thread heap that owns this heap.
    void* allocateBlock(size_t size, size_t align);
    // Up to n blocks of size bytes under one lock (the front caches of worker threads refill so), counted
    // in ledger as cached; the number of blocks stored in out.
    int allocateBatch(size_t size, size_t align, void** out, int n, CachedBlockLedger* ledger);
    // Frees n cached blocks of this heap under one lock and takes them off ledger.
    void deallocateBatch(void* const* ptrs, int n, CachedBlockLedger* ledger);
    void* reallocate(void* ptr, size_t size, size_t align) override;
    void deallocate(void* ptr) final;
    bool tryDeallocate(void* ptr) override;
    // tryDeallocate for a caller that knows whether the lock is needed (the two-thread heap knows which
    // thread it runs on): takeLock false is only right for an unlocked heap on the main thread.
    bool tryDeallocateWithLock(void* ptr, bool takeLock);
    bool contains(const void* ptr) const override;
    bool checkConsistency() override;
    void countFreeBlocksBySize(uint32_t* counts, int n) override;
    void countUsedBlocksBySize(uint32_t* counts, int n) override;
    size_t blockSize(const void* ptr) const override;
    bool isObjectStorage(const void*) const override { return true; }
    // The statistics without the blocks the front caches hold.
    size_t allocatedBytes() const override;
    size_t usedBytes() const override;
    int32_t liveAllocationCount() const override;
    // Every block allocated in the heap, those the front caches hold included.
    int32_t heldAllocationCount() const { return m_allocationCount; }

    size_t poolSize() const { return m_poolSize; }
    uint32_t smallBlockThreshold() const { return m_smallBlockThreshold; }
    bool isThreadSafe() const { return m_threadSafe; }
    // The lock a thread-safe heap takes around every change (the crash-handling test holds it while
    // another thread faults). An unlocked heap takes it around the changes of its pool and direct-block
    // lists, which queries from other threads walk.
    HeapLock& heapLock() const { return m_lock; }
    // Introspection for tests and statistics.
    int poolCount(bool smallList) const;
    int directBlockCount() const;
    bool isDirectBlock(const void* ptr) const;
    // The pool holding ptr (its memory range), or null.
    const HeapPool* findPoolHolding(const void* ptr) const;

    // The kept-list arithmetic. The TLSF classes are linear below the small
    // block size and then have 32 lists per power of two; or'ing in the small block size's bit makes the
    // linear range the first power of two's case. The allocation and free paths read these as tables.
    //
    // The list a freed block of capacity usable bytes (a multiple of the TLSF granule, below
    // kKeptBlockCapacityEnd) is filed in, and in floor the usable bytes every block of that list holds.
    static constexpr int keptListOfCapacity(size_t capacity, size_t* floor) {
        const int f =
            63 - __builtin_clzll(static_cast<unsigned long long>(capacity | TlsfHeap::kSmallBlockSize));
        const int shift = f - TlsfHeap::kSlIndexCountLog2;
        const size_t steps = capacity >> shift;
        *floor = steps << shift;
        return ((f - TlsfHeap::kFlIndexShift) << TlsfHeap::kSlIndexCountLog2) + static_cast<int>(steps);
    }
    // The usable bytes every block of a kept list holds at least (what the pool's budget counts for it).
    static constexpr size_t keptListFloor(int list) {
        const int fl = list >> TlsfHeap::kSlIndexCountLog2;
        return fl <= 1 ? static_cast<size_t>(list) * TlsfHeap::kAlignSize
                       : static_cast<size_t>(TlsfHeap::kSlIndexCount + (list & (TlsfHeap::kSlIndexCount - 1)))
                             << (fl + 2);
    }
    // The first list whose every block holds a request of request bytes (below kKeptBlockCapacityEnd), as
    // the TLSF search picks it: the request adjusted to the granule and the least block, then rounded up
    // to its list's boundary. kKeptBlockLists when that is past the lists. A request rounded by
    // roundedRequest starts at the same list as the request before the rounding.
    static constexpr int firstKeptListOfRequest(size_t request) {
        size_t bytes = (request + TlsfHeap::kAlignSize - 1) & ~(TlsfHeap::kAlignSize - 1);
        bytes = bytes < TlsfHeap::kBlockSizeMin ? TlsfHeap::kBlockSizeMin : bytes;
        const int f =
            63 - __builtin_clzll(static_cast<unsigned long long>(bytes | TlsfHeap::kSmallBlockSize));
        const int shift = f - TlsfHeap::kSlIndexCountLog2;
        bytes += (size_t(1) << shift) - 1;
        const int g =
            63 - __builtin_clzll(static_cast<unsigned long long>(bytes | TlsfHeap::kSmallBlockSize));
        const int list = ((g - TlsfHeap::kFlIndexShift) << TlsfHeap::kSlIndexCountLog2) +
                         static_cast<int>(bytes >> (g - TlsfHeap::kSlIndexCountLog2));
        return list < kKeptBlockLists ? list : kKeptBlockLists;
    }
    // The request rounding of an allocation: size + align + 3, rounded up to the granule of its TLSF class.
    static size_t roundedRequest(size_t size, size_t align);
    // The block header: size * 2 | padded, and the pad word before it when padded.
    static size_t headerSize(const void* ptr) { return readHeader(ptr) >> 1; }
    // Records a new requested size for a pool block (a front cache handing the block out again).
    static void rewriteHeaderSize(void* ptr, size_t size) {
        const uint32_t header = static_cast<uint32_t>(size * 2) | (readHeader(ptr) & 1u);
        __builtin_memcpy(static_cast<char*>(ptr) - 4, &header, sizeof(header));
    }
    // The bytes a pool block can hold from ptr on (at least its requested size).
    static size_t poolBlockCapacity(const void* ptr) {
        const size_t offset = 4 + headerPad(ptr);
        return TlsfHeap::usableSize(static_cast<const char*>(ptr) - offset) - offset;
    }
    // Starts loading the words a free reads in front of a pool block: the header, the pad word and the TLSF
    // size word lie within 24 bytes before a 16-byte aligned payload, on up to two cache lines. The header's
    // own load brings the one, this the other in parallel rather than after the pad is known.
    static void prefetchBlockWords(const void* ptr) {
        __builtin_prefetch(static_cast<const char*>(ptr) - 24);
    }
    static size_t headerPad(const void* ptr) {
        uint32_t pad = 0;
        if ((readHeader(ptr) & 1) != 0) {
            __builtin_memcpy(&pad, static_cast<const char*>(ptr) - 8, sizeof(pad));
        }
        return pad;
    }

private:
    static uint32_t readHeader(const void* ptr) {
        uint32_t header;
        __builtin_memcpy(&header, static_cast<const char*>(ptr) - 4, sizeof(header));
        return header;
    }
    HeapPool* findPool(const void* ptr) const;
    HeapPool* findPoolIn(const PoolLink& list, const void* ptr) const;
    DirectBlockRecord* findDirect(const void* user) const;
    void* allocateHoldingLock(size_t size, size_t align);
    // The commonest allocation inline: an unlocked heap's front pool hands out a kept block of the
    // request's own list, for a power-of-two alignment (a thread-safe heap does the same in one call,
    // under its lock). Everything else goes to allocateOutOfLine.
    void* allocateFromKeptList(size_t size, size_t align);
    void* allocateFromKeptListLocked(size_t size, size_t align, size_t request);
    void* placeKeptBlock(HeapPool* front, int kept, size_t size, size_t align);
    // The front pool's first non-empty kept list within reach above first, or allocateOutOfLine.
    void* allocateFromNearKeptList(HeapPool* front, int first, size_t size, size_t align);
    void* allocateOutOfLine(size_t size, size_t align);
    void* allocateLocked(size_t size, size_t align);
    void* refuseAllocation(size_t size, size_t align);
    // Allocation when the front pool of the list cannot serve the request: the other pools, a new pool,
    // or a direct block.
    void* allocateBeyondFront(size_t size, size_t align, size_t request, PoolLink* list);
    // Allocation when the front pool keeps no block for the request: its free lists, then beyond it.
    void* allocateFromPools(size_t size, size_t align, size_t request, PoolLink* list);
    // Counts a block of the pool as live and places the user pointer in it.
    void* placeInPool(HeapPool* pool, void* raw, size_t size, size_t align);
    // Frees ptr under the lock; false when the heap does not hold it.
    bool freeLocked(void* ptr);
    // deallocate's paths other than an unlocked heap's pool block: a thread-safe heap's free, and a
    // direct block or unknown pointer of an unlocked heap.
    void deallocateLocked(void* ptr);
    void deallocateOutsidePools(void* ptr);
    // Gives a freed block the pool does not keep back to its TLSF structure.
    static void freeToPool(HeapPool* pool, void* raw);
    // What the allocation and free paths report once the lock is released (a report may allocate, and
    // the heap's lock is not re-entrant).
    void reportDirectBlockRefused(size_t size, size_t align);
    void reportUnknownFree(void* ptr);
    // A kept block of the pool that holds request bytes, or null.
    static void* takeKeptBlock(HeapPool* pool, size_t request);
    static int findKeptList(const HeapPool* pool, int first);
    // Fills an empty kept list with a run of fresh blocks of its least capacity; false when the pool has
    // no room for a run or its budget none.
    static bool refillKeptList(HeapPool* pool, int list);
    // Takes the first block of a kept list that is not empty.
    static void* popKeptBlock(HeapPool* pool, int list);
    // Keeps a freed block (its TLSF pointer) for reuse; false when it is too large or the pool's budget
    // is spent.
    static bool keepFreedBlock(HeapPool* pool, void* raw);
    // Gives every kept block of the pool back to its TLSF structure; false when it kept none.
    static bool releaseKeptBlocks(HeapPool* pool);
    void releaseAllKeptBlocks();
    enum class ResizeOutcome { Done, Move, DirectRefused, Unknown };
    ResizeOutcome resizeHoldingLock(void* ptr, size_t size, size_t align, void** result, size_t* oldSize);
    bool freeOutsidePools(void* ptr, bool lockHeld);
    bool releaseEmptyPool(HeapPool* pool, bool lockHeld);
    HeapPool* createPool(PoolLink* list, size_t size);
    void* allocateDirect(size_t size, size_t request, size_t align);
    // Resizes a direct block in the system heap; null (the block kept) when the system heap refuses.
    void* resizeDirect(DirectBlockRecord* record, size_t size, size_t align);
    // lockHeld: the caller holds the lock already (else the list change takes it).
    void releasePool(HeapPool* pool, bool lockHeld);
    // Frees ptr when a pool or direct block of this heap holds it (the caller holds the lock if needed,
    // and says so in lockHeld); false for a pointer found nowhere, which the caller reports.
    bool freeIfOwned(void* ptr, bool lockHeld);
    void moveToFront(PoolLink* list, HeapPool* pool);
    void countBlocks(uint32_t* counts, int n, bool used);
    bool lockNeededForQuery() const;
    // The blocks and payload bytes the ledgers of this heap hold (the caller holds the lock).
    void sumCachedBlocks(int32_t* blocks, size_t* bytes) const;

    uint32_t m_smallBlockThreshold;
    // Requests whose size + align + 3 lies below this round to below the small block threshold: the
    // small pools serve them.
    size_t m_smallRequestEnd;
    PoolLink m_smallPools;
    PoolLink m_largePools;
    mutable HeapLock m_lock;
    bool m_threadSafe;
    size_t m_poolSize;
    DirectBlockRecord* m_directBlocks = nullptr;
};

} // namespace vireo
