#include "core/memory/TlsfHeap.h"

#include "core/log/Log.h"

#include <cstring>
#include <new>

namespace vireo {

// The hot internals are forced inline: allocation and freeing are a handful of bit operations and list
// links, and calls would dominate them.
#define VIREO_TLSF_INLINE __attribute__((always_inline)) inline

namespace {

using Block = TlsfHeap::BlockHeader;

constexpr size_t kBlockFreeBit = 1;
constexpr size_t kBlockPrevFreeBit = 2;

// Index of the highest set bit (size > 0).
inline int tlsfFls(size_t size) {
    return 63 - __builtin_clzll(static_cast<unsigned long long>(size));
}
inline int tlsfFfs(uint32_t word) {
    return __builtin_ctz(word);
}

inline size_t tlsfBlockSize(const Block* block) {
    return block->size & ~(kBlockFreeBit | kBlockPrevFreeBit);
}
inline void tlsfSetSize(Block* block, size_t size) {
    block->size = size | (block->size & (kBlockFreeBit | kBlockPrevFreeBit));
}
inline bool tlsfIsLast(const Block* block) {
    return tlsfBlockSize(block) == 0;
}
inline bool tlsfIsFree(const Block* block) {
    return (block->size & kBlockFreeBit) != 0;
}
inline void tlsfSetFree(Block* block) {
    block->size |= kBlockFreeBit;
}
inline void tlsfSetUsed(Block* block) {
    block->size &= ~kBlockFreeBit;
}
inline bool tlsfIsPrevFree(const Block* block) {
    return (block->size & kBlockPrevFreeBit) != 0;
}
inline void tlsfSetPrevFree(Block* block) {
    block->size |= kBlockPrevFreeBit;
}
inline void tlsfSetPrevUsed(Block* block) {
    block->size &= ~kBlockPrevFreeBit;
}

inline Block* tlsfFromPtr(const void* ptr) {
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(ptr)) -
                                    TlsfHeap::kBlockStartOffset);
}
inline void* tlsfToPtr(const Block* block) {
    return const_cast<char*>(reinterpret_cast<const char*>(block)) + TlsfHeap::kBlockStartOffset;
}
inline Block* tlsfOffsetToBlock(const void* ptr, ptrdiff_t offset) {
    return reinterpret_cast<Block*>(const_cast<char*>(static_cast<const char*>(ptr)) + offset);
}
inline Block* tlsfNext(const Block* block) {
    return tlsfOffsetToBlock(tlsfToPtr(block),
                             static_cast<ptrdiff_t>(tlsfBlockSize(block) - TlsfHeap::kBlockHeaderOverhead));
}
inline Block* tlsfLinkNext(Block* block) {
    Block* next = tlsfNext(block);
    next->prevPhysBlock = block;
    return next;
}
inline void tlsfMarkAsFree(Block* block) {
    Block* next = tlsfLinkNext(block);
    tlsfSetPrevFree(next);
    tlsfSetFree(block);
}
inline void tlsfMarkAsUsed(Block* block) {
    Block* next = tlsfNext(block);
    tlsfSetPrevUsed(next);
    tlsfSetUsed(block);
}
inline bool tlsfCanSplit(const Block* block, size_t size) {
    return tlsfBlockSize(block) >= sizeof(Block) + size;
}

inline size_t tlsfAlignUp(size_t x) {
    return (x + TlsfHeap::kAlignSize - 1) & ~(TlsfHeap::kAlignSize - 1);
}
inline size_t tlsfAlignDown(size_t x) {
    return x & ~(TlsfHeap::kAlignSize - 1);
}

// Requests are rounded up to the granularity and the minimum block size; 0 and 2^30 or more fail (0).
inline size_t tlsfAdjustRequest(size_t size) {
    if (size == 0 || size >= TlsfHeap::kBlockSizeMax) {
        return 0;
    }
    size_t aligned = tlsfAlignUp(size);
    return aligned < TlsfHeap::kBlockSizeMin ? TlsfHeap::kBlockSizeMin : aligned;
}

inline void tlsfMappingInsert(size_t size, int* fl, int* sl) {
    if (size < TlsfHeap::kSmallBlockSize) {
        *fl = 0;
        *sl = static_cast<int>(size / TlsfHeap::kAlignSize);
    } else {
        int f = tlsfFls(size);
        *sl = static_cast<int>(size >> (f - TlsfHeap::kSlIndexCountLog2)) ^ TlsfHeap::kSlIndexCount;
        *fl = f - (TlsfHeap::kFlIndexShift - 1);
    }
}

// Rounds a request up to the next list boundary so that the first list searched always fits.
inline void tlsfMappingSearch(size_t size, int* fl, int* sl) {
    if (size >= 32) {
        size += (size_t(1) << (tlsfFls(size) - TlsfHeap::kSlIndexCountLog2)) - 1;
    }
    tlsfMappingInsert(size, fl, sl);
}

} // namespace

size_t TlsfHeap::controlBytes() {
    return tlsfAlignUp(sizeof(TlsfHeap));
}
size_t TlsfHeap::minPoolBytes() {
    return controlBytes() + 2 * kBlockHeaderOverhead + kBlockSizeMin;
}
size_t TlsfHeap::maxPoolBytes() {
    return controlBytes() + 2 * kBlockHeaderOverhead + kBlockSizeMax;
}
size_t TlsfHeap::initialFreeBlockBytes(size_t bytes) {
    return tlsfAlignDown(bytes) - controlBytes() - 2 * kBlockHeaderOverhead;
}

const void* TlsfHeap::poolStart() const {
    return reinterpret_cast<const char*>(this) + controlBytes();
}

TlsfHeap* TlsfHeap::create(void* memory, size_t bytes) {
    if (memory == nullptr || (reinterpret_cast<uintptr_t>(memory) & (kAlignSize - 1)) != 0) {
        logPrintf("Pool memory at %p is not aligned to %zu bytes\n", memory, kAlignSize);
        return nullptr;
    }
    if (bytes < minPoolBytes() || bytes > maxPoolBytes()) {
        logPrintf("A memory pool must hold between %zu and %zu bytes; %zu bytes were given\n", minPoolBytes(),
                  maxPoolBytes(), bytes);
        return nullptr;
    }
    TlsfHeap* heap = new (memory) TlsfHeap();
    heap->blockNull.prevPhysBlock = nullptr;
    heap->blockNull.size = 0;
    heap->blockNull.nextFree = &heap->blockNull;
    heap->blockNull.prevFree = &heap->blockNull;
    heap->flBitmap = 0;
    for (int i = 0; i < kFlIndexCount; ++i) {
        heap->slBitmap[i] = 0;
        for (int j = 0; j < kSlIndexCount; ++j) {
            heap->blocks[i][j] = &heap->blockNull;
        }
    }

    // The first block's header starts one size word before the pool so that its previous-block link
    // (never used: nothing precedes it) overlaps the control structure.
    size_t poolBytes = initialFreeBlockBytes(bytes);
    Block* block = tlsfOffsetToBlock(heap->poolStart(), -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    block->size = poolBytes;
    tlsfSetFree(block);
    tlsfSetPrevUsed(block);
    heap->insertBlock(block);

    // Zero-size sentinel closing the pool.
    Block* next = tlsfLinkNext(block);
    next->size = 0;
    tlsfSetUsed(next);
    tlsfSetPrevFree(next);
    return heap;
}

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

VIREO_TLSF_INLINE void TlsfHeap::insertBlock(BlockHeader* block) {
    int fl;
    int sl;
    tlsfMappingInsert(tlsfBlockSize(block), &fl, &sl);
    insertFreeBlock(block, fl, sl);
}

VIREO_TLSF_INLINE void TlsfHeap::removeBlock(BlockHeader* block) {
    int fl;
    int sl;
    tlsfMappingInsert(tlsfBlockSize(block), &fl, &sl);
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
        *fl = tlsfFfs(flMap);
        slMap = slBitmap[*fl];
    }
    *sl = tlsfFfs(slMap);
    return blocks[*fl][*sl];
}

VIREO_TLSF_INLINE TlsfHeap::BlockHeader* TlsfHeap::locateFree(size_t size) {
    if (size == 0) {
        return nullptr;
    }
    int fl;
    int sl;
    tlsfMappingSearch(size, &fl, &sl);
    if (fl >= kFlIndexCount) {
        return nullptr;
    }
    BlockHeader* block = searchSuitableBlock(&fl, &sl);
    if (block == nullptr || block == &blockNull) {
        return nullptr;
    }
    removeFreeBlock(block, fl, sl);
    return block;
}

namespace {

VIREO_TLSF_INLINE Block* tlsfSplit(Block* block, size_t size) {
    Block* remaining =
        tlsfOffsetToBlock(tlsfToPtr(block), static_cast<ptrdiff_t>(size - TlsfHeap::kBlockHeaderOverhead));
    size_t remainSize = tlsfBlockSize(block) - (size + TlsfHeap::kBlockHeaderOverhead);
    remaining->size = remainSize;
    tlsfSetSize(block, size);
    tlsfMarkAsFree(remaining);
    return remaining;
}

VIREO_TLSF_INLINE Block* tlsfAbsorb(Block* prev, Block* block) {
    prev->size += tlsfBlockSize(block) + TlsfHeap::kBlockHeaderOverhead;
    tlsfLinkNext(prev);
    return prev;
}

} // namespace

VIREO_TLSF_INLINE TlsfHeap::BlockHeader* TlsfHeap::mergePrev(BlockHeader* block) {
    if (tlsfIsPrevFree(block)) {
        BlockHeader* prev = block->prevPhysBlock;
        removeBlock(prev);
        block = tlsfAbsorb(prev, block);
    }
    return block;
}

VIREO_TLSF_INLINE TlsfHeap::BlockHeader* TlsfHeap::mergeNext(BlockHeader* block) {
    BlockHeader* next = tlsfNext(block);
    if (tlsfIsFree(next)) {
        removeBlock(next);
        block = tlsfAbsorb(block, next);
    }
    return block;
}

VIREO_TLSF_INLINE void TlsfHeap::trimFree(BlockHeader* block, size_t size) {
    if (tlsfCanSplit(block, size)) {
        BlockHeader* remaining = tlsfSplit(block, size);
        tlsfLinkNext(block);
        tlsfSetPrevFree(remaining);
        insertBlock(remaining);
    }
}

VIREO_TLSF_INLINE void TlsfHeap::trimUsed(BlockHeader* block, size_t size) {
    if (tlsfCanSplit(block, size)) {
        BlockHeader* remaining = tlsfSplit(block, size);
        tlsfSetPrevUsed(remaining);
        remaining = mergeNext(remaining);
        insertBlock(remaining);
    }
}

VIREO_TLSF_INLINE void* TlsfHeap::prepareUsed(BlockHeader* block, size_t size) {
    if (block == nullptr) {
        return nullptr;
    }
    trimFree(block, size);
    tlsfMarkAsUsed(block);
    return tlsfToPtr(block);
}

void* TlsfHeap::allocate(size_t size) {
    size_t adjusted = tlsfAdjustRequest(size);
    return prepareUsed(locateFree(adjusted), adjusted);
}

void TlsfHeap::free(void* ptr) {
    if (ptr == nullptr) {
        return;
    }
    BlockHeader* block = tlsfFromPtr(ptr);
    tlsfMarkAsFree(block);
    block = mergePrev(block);
    block = mergeNext(block);
    insertBlock(block);
}

void* TlsfHeap::reallocate(void* ptr, size_t size) {
    if (ptr == nullptr) {
        return allocate(size);
    }
    size_t adjusted = tlsfAdjustRequest(size);
    if (adjusted == 0) {
        return nullptr;
    }
    BlockHeader* block = tlsfFromPtr(ptr);
    BlockHeader* next = tlsfNext(block);
    size_t current = tlsfBlockSize(block);
    size_t combined = current + tlsfBlockSize(next) + kBlockHeaderOverhead;

    if (adjusted > current && (!tlsfIsFree(next) || adjusted > combined)) {
        void* moved = allocate(size);
        if (moved != nullptr) {
            std::memcpy(moved, ptr, current < size ? current : size);
            free(ptr);
        }
        return moved;
    }
    if (adjusted > current) {
        // Grow into the free successor.
        mergeNext(block);
        tlsfMarkAsUsed(block);
    }
    trimUsed(block, adjusted);
    return ptr;
}

size_t TlsfHeap::usableSize(const void* ptr) {
    return tlsfBlockSize(tlsfFromPtr(ptr));
}

int TlsfHeap::check() const {
    int status = 0;
    for (int i = 0; i < kFlIndexCount; ++i) {
        for (int j = 0; j < kSlIndexCount; ++j) {
            const bool flMap = (flBitmap & (1u << i)) != 0;
            const uint32_t slList = slBitmap[i];
            const bool slMap = (slList & (1u << j)) != 0;
            const BlockHeader* block = blocks[i][j];

            if (!flMap && slMap) {
                --status; // second-level bit without its first-level bit
            }
            if (!slMap) {
                if (block != &blockNull) {
                    --status; // list marked empty but not empty
                }
                continue;
            }
            if (slList == 0 || block == &blockNull) {
                --status; // list marked used but empty
            }
            int guard = 0;
            while (block != &blockNull && guard++ < (1 << 24)) {
                int fli;
                int sli;
                if (!tlsfIsFree(block)) {
                    --status;
                }
                if (tlsfIsPrevFree(block)) {
                    --status; // two free neighbours should have merged
                }
                const BlockHeader* next = tlsfNext(block);
                if (tlsfIsFree(next) || !tlsfIsPrevFree(next) || next->prevPhysBlock != block) {
                    --status;
                }
                if (tlsfBlockSize(block) < kBlockSizeMin) {
                    --status;
                }
                tlsfMappingInsert(tlsfBlockSize(block), &fli, &sli);
                if (fli != i || sli != j) {
                    --status; // block in the wrong list
                }
                if (block->nextFree->prevFree != block && block->nextFree != &blockNull) {
                    --status;
                }
                block = block->nextFree;
            }
        }
    }
    return status;
}

int TlsfHeap::walkPool(Walker walker, void* user) const {
    int failures = 0;
    const BlockHeader* block = tlsfOffsetToBlock(poolStart(), -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    bool prevFree = false;
    while (block != nullptr && !tlsfIsLast(block)) {
        const bool isFree = tlsfIsFree(block);
        if (tlsfIsPrevFree(block) != prevFree) {
            ++failures;
        }
        if (walker != nullptr) {
            walker(tlsfToPtr(block), tlsfBlockSize(block), !isFree, user);
        }
        const BlockHeader* next = tlsfNext(block);
        if (isFree && next->prevPhysBlock != block) {
            ++failures;
        }
        prevFree = isFree;
        block = next;
    }
    if (block != nullptr && tlsfIsPrevFree(block) != prevFree) {
        ++failures;
    }
    return failures;
}

} // namespace vireo
