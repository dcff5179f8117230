#pragma once
// Two-level segregated-fit allocator over one pool of memory. The control structure lives at the start of
// the pool; blocks follow it. Constant-time allocation and freeing with immediate coalescing.

#include <cstddef>
#include <cstdint>

namespace vireo {

class TlsfHeap {
public:
    // Blocks are 8-byte granular on 64-bit (a block header holds pointers).
    static constexpr int kAlignSizeLog2 = 3;
    static constexpr size_t kAlignSize = size_t(1) << kAlignSizeLog2;
    // 32 second-level lists per first-level class.
    static constexpr int kSlIndexCountLog2 = 5;
    static constexpr int kSlIndexCount = 1 << kSlIndexCountLog2;
    // Below 2^kFlIndexShift bytes blocks map linearly into first-level class 0.
    static constexpr int kFlIndexShift = kSlIndexCountLog2 + kAlignSizeLog2;
    static constexpr int kFlIndexMax = 30;
    static constexpr int kFlIndexCount = kFlIndexMax - kFlIndexShift + 1;
    static constexpr size_t kSmallBlockSize = size_t(1) << kFlIndexShift;

    struct BlockHeader {
        BlockHeader* prevPhysBlock; // valid only while the previous block is free
        size_t size;                // bit 0: this block free, bit 1: previous block free
        BlockHeader* nextFree;      // free blocks only
        BlockHeader* prevFree;
    };

    // Bytes of a used block's header that are overhead (the size word).
    static constexpr size_t kBlockHeaderOverhead = sizeof(size_t);
    static constexpr size_t kBlockStartOffset = offsetof(BlockHeader, size) + sizeof(size_t);
    static constexpr size_t kBlockSizeMin = sizeof(BlockHeader) - sizeof(BlockHeader*);
    static constexpr size_t kBlockSizeMax = size_t(1) << kFlIndexMax;

    // Walker callback: user pointer, usable size, used flag, user data.
    using Walker = void (*)(void* ptr, size_t size, bool used, void* user);

    // Builds the control structure at memory and one free block over the rest; null (with a message)
    // when bytes is outside [kMinPoolBytes, kMaxPoolBytes].
    static TlsfHeap* create(void* memory, size_t bytes);
    static size_t controlBytes();
    static size_t minPoolBytes();
    static size_t maxPoolBytes();
    // The size of the free block a fresh pool of bytes holds.
    static size_t initialFreeBlockBytes(size_t bytes);

    void* allocate(size_t size);
    // Up to count blocks of size each, cut one after another out of a single free block, into out; how
    // many (at least 2, or 0 when no free block holds two). Each is a block of its own that free takes back
    // alone. A free block that holds all count is taken when there is one, else one holding half as many,
    // and so on.
    int allocateRun(size_t size, int count, void** out);
    void free(void* ptr);
    // Grows in place into a free successor, shrinks by splitting, else moves (allocate, copy, free).
    // Null when the block cannot be resized; the old block then stays.
    void* reallocate(void* ptr, size_t size);
    // 0 when consistent, else a negative count of failed checks.
    int check() const;
    // Visits every block of the pool in address order; the number of failed physical-link checks.
    int walkPool(Walker walker, void* user) const;
    // Usable bytes of a used block.
    static size_t usableSize(const void* ptr);

private:
    TlsfHeap() = default;

    void insertFreeBlock(BlockHeader* block, int fl, int sl);
    void removeFreeBlock(BlockHeader* block, int fl, int sl);
    // Takes the first block off its list (the block that a search found).
    void removeFreeListHead(BlockHeader* block, int fl, int sl);
    void insertBlock(BlockHeader* block);
    void removeBlock(BlockHeader* block);
    BlockHeader* searchSuitableBlock(int* fl, int* sl);
    BlockHeader* locateFree(size_t size);
    BlockHeader* mergeNext(BlockHeader* block);
    void trimUsed(BlockHeader* block, size_t size);
    void* prepareUsed(BlockHeader* block, size_t size);
    const void* poolStart() const;

    BlockHeader blockNull;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    BlockHeader* blocks[kFlIndexCount][kSlIndexCount];
};

// The hot operations (allocate, free and what they use) are defined here so that the pool heap inlines
// them: each is a handful of bit operations and list links, and calls would dominate them.
#define VIREO_TLSF_INLINE __attribute__((always_inline)) inline

namespace tlsf_detail {

using Block = TlsfHeap::BlockHeader;

constexpr size_t kBlockFreeBit = 1;
constexpr size_t kBlockPrevFreeBit = 2;

// Index of the highest set bit (size > 0).
VIREO_TLSF_INLINE int fls(size_t size) {
    return 63 - __builtin_clzll(static_cast<unsigned long long>(size));
}
VIREO_TLSF_INLINE int ffs(uint32_t word) {
    return __builtin_ctz(word);
}

VIREO_TLSF_INLINE size_t blockSize(const Block* block) {
    return block->size & ~(kBlockFreeBit | kBlockPrevFreeBit);
}
VIREO_TLSF_INLINE void setSize(Block* block, size_t size) {
    block->size = size | (block->size & (kBlockFreeBit | kBlockPrevFreeBit));
}
VIREO_TLSF_INLINE bool isLast(const Block* block) {
    return blockSize(block) == 0;
}
VIREO_TLSF_INLINE bool isFree(const Block* block) {
    return (block->size & kBlockFreeBit) != 0;
}
VIREO_TLSF_INLINE void setFree(Block* block) {
    block->size |= kBlockFreeBit;
}
VIREO_TLSF_INLINE void setUsed(Block* block) {
    block->size &= ~kBlockFreeBit;
}
VIREO_TLSF_INLINE bool isPrevFree(const Block* block) {
    return (block->size & kBlockPrevFreeBit) != 0;
}
// The previous-block bit changes in the word of a block that may be in use: the thread that holds that
// block may read its size without the heap's lock (a front cache sorting a freed block), so the word is
// written and read there as a whole (plain moves on x86-64).
VIREO_TLSF_INLINE void setPrevFree(Block* block) {
    __atomic_store_n(&block->size, __atomic_load_n(&block->size, __ATOMIC_RELAXED) | kBlockPrevFreeBit,
                     __ATOMIC_RELAXED);
}
VIREO_TLSF_INLINE void setPrevUsed(Block* block) {
    __atomic_store_n(&block->size, __atomic_load_n(&block->size, __ATOMIC_RELAXED) & ~kBlockPrevFreeBit,
                     __ATOMIC_RELAXED);
}
VIREO_TLSF_INLINE size_t usedBlockSize(const Block* block) {
    return __atomic_load_n(&block->size, __ATOMIC_RELAXED) & ~(kBlockFreeBit | kBlockPrevFreeBit);
}

VIREO_TLSF_INLINE Block* fromPtr(const void* ptr) {
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(ptr)) -
                                    TlsfHeap::kBlockStartOffset);
}
VIREO_TLSF_INLINE void* toPtr(const Block* block) {
    return const_cast<char*>(reinterpret_cast<const char*>(block)) + TlsfHeap::kBlockStartOffset;
}
VIREO_TLSF_INLINE Block* offsetToBlock(const void* ptr, ptrdiff_t offset) {
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(ptr)) + offset);
}
VIREO_TLSF_INLINE Block* next(const Block* block) {
    return offsetToBlock(toPtr(block),
                         static_cast<ptrdiff_t>(blockSize(block) - TlsfHeap::kBlockHeaderOverhead));
}
VIREO_TLSF_INLINE Block* linkNext(Block* block) {
    Block* following = next(block);
    following->prevPhysBlock = block;
    return following;
}
VIREO_TLSF_INLINE void markAsFree(Block* block) {
    Block* following = linkNext(block);
    setPrevFree(following);
    setFree(block);
}
VIREO_TLSF_INLINE void markAsUsed(Block* block) {
    Block* following = next(block);
    setPrevUsed(following);
    setUsed(block);
}
VIREO_TLSF_INLINE bool canSplit(const Block* block, size_t size) {
    return blockSize(block) >= sizeof(Block) + size;
}

VIREO_TLSF_INLINE size_t alignUp(size_t x) {
    return (x + TlsfHeap::kAlignSize - 1) & ~(TlsfHeap::kAlignSize - 1);
}
VIREO_TLSF_INLINE size_t alignDown(size_t x) {
    return x & ~(TlsfHeap::kAlignSize - 1);
}

// Requests are rounded up to the granularity and the minimum block size; 0 and 2^30 or more fail (0).
VIREO_TLSF_INLINE size_t adjustRequest(size_t size) {
    if (size - 1 >= TlsfHeap::kBlockSizeMax - 1) {
        return 0;
    }
    size_t aligned = alignUp(size);
    return aligned < TlsfHeap::kBlockSizeMin ? TlsfHeap::kBlockSizeMin : aligned;
}

VIREO_TLSF_INLINE void mappingInsert(size_t size, int* fl, int* sl) {
    if (size < TlsfHeap::kSmallBlockSize) {
        *fl = 0;
        *sl = static_cast<int>(size / TlsfHeap::kAlignSize);
    } else {
        int f = fls(size);
        *sl = static_cast<int>(size >> (f - TlsfHeap::kSlIndexCountLog2)) ^ TlsfHeap::kSlIndexCount;
        *fl = f - (TlsfHeap::kFlIndexShift - 1);
    }
}

// Rounds a request up to the next list boundary so that the first list searched always fits.
VIREO_TLSF_INLINE void mappingSearch(size_t size, int* fl, int* sl) {
    if (size >= 32) {
        size += (size_t(1) << (fls(size) - TlsfHeap::kSlIndexCountLog2)) - 1;
    }
    mappingInsert(size, fl, sl);
}

VIREO_TLSF_INLINE Block* split(Block* block, size_t size) {
    Block* remaining =
        offsetToBlock(toPtr(block), static_cast<ptrdiff_t>(size - TlsfHeap::kBlockHeaderOverhead));
    size_t remainSize = blockSize(block) - (size + TlsfHeap::kBlockHeaderOverhead);
    remaining->size = remainSize;
    setSize(block, size);
    markAsFree(remaining);
    return remaining;
}

VIREO_TLSF_INLINE Block* absorb(Block* prev, Block* block) {
    prev->size += blockSize(block) + TlsfHeap::kBlockHeaderOverhead;
    linkNext(prev);
    return prev;
}

} // namespace tlsf_detail

VIREO_TLSF_INLINE void TlsfHeap::insertFreeBlock(BlockHeader* block, int fl, int sl) {
    BlockHeader* current = blocks[fl][sl];
    block->nextFree = current;
    block->prevFree = &blockNull;
    current->prevFree = block;
    blocks[fl][sl] = block;
    flBitmap |= 1u << fl;
    slBitmap[fl] |= 1u << sl;
}

VIREO_TLSF_INLINE void TlsfHeap::removeFreeBlock(BlockHeader* block, int fl, int sl) {
    BlockHeader* prev = block->prevFree;
    BlockHeader* next = block->nextFree;
    next->prevFree = prev;
    prev->nextFree = next;
    if (blocks[fl][sl] == block) {
        blocks[fl][sl] = next;
        if (next == &blockNull) {
            slBitmap[fl] &= ~(1u << sl);
            if (slBitmap[fl] == 0) {
                flBitmap &= ~(1u << fl);
            }
        }
    }
}

VIREO_TLSF_INLINE void TlsfHeap::removeFreeListHead(BlockHeader* block, int fl, int sl) {
    BlockHeader* next = block->nextFree;
    next->prevFree = &blockNull;
    blocks[fl][sl] = next;
    if (next == &blockNull) {
        slBitmap[fl] &= ~(1u << sl);
        if (slBitmap[fl] == 0) {
            flBitmap &= ~(1u << fl);
        }
    }
}

VIREO_TLSF_INLINE void TlsfHeap::insertBlock(BlockHeader* block) {
    int fl;
    int sl;
    tlsf_detail::mappingInsert(tlsf_detail::blockSize(block), &fl, &sl);
    insertFreeBlock(block, fl, sl);
}

VIREO_TLSF_INLINE void TlsfHeap::removeBlock(BlockHeader* block) {
    int fl;
    int sl;
    tlsf_detail::mappingInsert(tlsf_detail::blockSize(block), &fl, &sl);
    removeFreeBlock(block, fl, sl);
}

VIREO_TLSF_INLINE TlsfHeap::BlockHeader* TlsfHeap::searchSuitableBlock(int* fl, int* sl) {
    uint32_t slMap = slBitmap[*fl] & (~0u << *sl);
    if (slMap == 0) {
        // No block in this class: the smallest non-empty class above it.
        uint32_t flMap = *fl + 1 < 32 ? flBitmap & (~0u << (*fl + 1)) : 0;
        if (flMap == 0) {
            return nullptr;
        }
        *fl = tlsf_detail::ffs(flMap);
        slMap = slBitmap[*fl];
    }
    *sl = tlsf_detail::ffs(slMap);
    return blocks[*fl][*sl];
}

VIREO_TLSF_INLINE TlsfHeap::BlockHeader* TlsfHeap::locateFree(size_t size) {
    if (size == 0) {
        return nullptr;
    }
    int fl;
    int sl;
    tlsf_detail::mappingSearch(size, &fl, &sl);
    if (fl >= kFlIndexCount) {
        return nullptr;
    }
    BlockHeader* block = searchSuitableBlock(&fl, &sl);
    // A set bitmap bit always names a non-empty list, so a found list head is a real block.
    if (block == nullptr || block == &blockNull) {
        return nullptr;
    }
    removeFreeListHead(block, fl, sl);
    return block;
}

VIREO_TLSF_INLINE TlsfHeap::BlockHeader* TlsfHeap::mergeNext(BlockHeader* block) {
    BlockHeader* next = tlsf_detail::next(block);
    if (tlsf_detail::isFree(next)) {
        removeBlock(next);
        block = tlsf_detail::absorb(block, next);
    }
    return block;
}

VIREO_TLSF_INLINE void TlsfHeap::trimUsed(BlockHeader* block, size_t size) {
    if (tlsf_detail::canSplit(block, size)) {
        BlockHeader* remaining = tlsf_detail::split(block, size);
        tlsf_detail::setPrevUsed(remaining);
        remaining = mergeNext(remaining);
        insertBlock(remaining);
    }
}

// Marks a block taken off its free list as used, splitting off the rest when at least a block header
// remains. Each header word is written once: the remainder is free with a used predecessor, and the
// block after it keeps its previous-free bit (the taken block was free) but now links to the remainder.
VIREO_TLSF_INLINE void* TlsfHeap::prepareUsed(BlockHeader* block, size_t size) {
    if (block == nullptr) {
        return nullptr;
    }
    const size_t word = block->size;
    const size_t current = word & ~(tlsf_detail::kBlockFreeBit | tlsf_detail::kBlockPrevFreeBit);
    if (current >= sizeof(BlockHeader) + size) {
        BlockHeader* remaining = tlsf_detail::offsetToBlock(
            tlsf_detail::toPtr(block), static_cast<ptrdiff_t>(size - kBlockHeaderOverhead));
        const size_t remainSize = current - (size + kBlockHeaderOverhead);
        remaining->prevPhysBlock = block;
        remaining->size = remainSize | tlsf_detail::kBlockFreeBit;
        tlsf_detail::offsetToBlock(tlsf_detail::toPtr(remaining),
                                   static_cast<ptrdiff_t>(remainSize - kBlockHeaderOverhead))
            ->prevPhysBlock = remaining;
        block->size = size | (word & tlsf_detail::kBlockPrevFreeBit);
        int fl;
        int sl;
        tlsf_detail::mappingInsert(remainSize, &fl, &sl);
        insertFreeBlock(remaining, fl, sl);
    } else {
        block->size = word & ~tlsf_detail::kBlockFreeBit;
        tlsf_detail::setPrevUsed(tlsf_detail::next(block));
    }
    return tlsf_detail::toPtr(block);
}

VIREO_TLSF_INLINE void* TlsfHeap::allocate(size_t size) {
    size_t adjusted = tlsf_detail::adjustRequest(size);
    return prepareUsed(locateFree(adjusted), adjusted);
}

// One search and one free-list insertion for the whole run: every block but the last is split off the
// front of what is left, whose header word is written once, as prepareUsed writes its block's.
inline int TlsfHeap::allocateRun(size_t size, int count, void** out) {
    const size_t adjusted = tlsf_detail::adjustRequest(size);
    if (adjusted == 0 || count < 2) {
        return 0;
    }
    const size_t stride = adjusted + kBlockHeaderOverhead;
    BlockHeader* block = nullptr;
    for (; count >= 2; count /= 2) {
        const size_t span = stride * static_cast<size_t>(count - 1) + adjusted;
        // A span of 2^30 bytes or more finds no list.
        block = span < kBlockSizeMax ? locateFree(span) : nullptr;
        if (block != nullptr) {
            break;
        }
    }
    if (block == nullptr) {
        return 0;
    }
    size_t word = block->size;
    size_t current = word & ~(tlsf_detail::kBlockFreeBit | tlsf_detail::kBlockPrevFreeBit);
    for (int i = 0; i + 1 < count; ++i) {
        BlockHeader* following = tlsf_detail::offsetToBlock(
            tlsf_detail::toPtr(block), static_cast<ptrdiff_t>(adjusted - kBlockHeaderOverhead));
        block->size = adjusted | (word & tlsf_detail::kBlockPrevFreeBit);
        out[i] = tlsf_detail::toPtr(block);
        current -= stride;
        word = 0;
        block = following;
    }
    // The last block: the search found room for it, and the rest goes back to the free lists when a block
    // header remains.
    out[count - 1] = tlsf_detail::toPtr(block);
    block->size = current;
    prepareUsed(block, adjusted);
    return count;
}

// Frees a block and merges it with free neighbours; the successor's link is written once, to the
// merged block.
VIREO_TLSF_INLINE void TlsfHeap::free(void* ptr) {
    if (ptr == nullptr) {
        return;
    }
    BlockHeader* block = tlsf_detail::fromPtr(ptr);
    BlockHeader* next = tlsf_detail::next(block);
    size_t word = block->size;
    if ((word & tlsf_detail::kBlockPrevFreeBit) != 0) {
        BlockHeader* prev = block->prevPhysBlock;
        removeBlock(prev);
        prev->size += tlsf_detail::blockSize(block) + kBlockHeaderOverhead;
        block = prev;
    } else {
        block->size = word | tlsf_detail::kBlockFreeBit;
    }
    if (tlsf_detail::isFree(next)) {
        removeBlock(next);
        block->size += tlsf_detail::blockSize(next) + kBlockHeaderOverhead;
        next = tlsf_detail::next(next);
    } else {
        tlsf_detail::setPrevFree(next);
    }
    next->prevPhysBlock = block;
    insertBlock(block);
}

inline size_t TlsfHeap::usableSize(const void* ptr) {
    return tlsf_detail::usedBlockSize(tlsf_detail::fromPtr(ptr));
}

} // namespace vireo
