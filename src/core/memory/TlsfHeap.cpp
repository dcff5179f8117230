/*
 * Lays out a heap inside caller-supplied memory and provides the slower operations: resizing,
 * consistency checking and walking. create puts the control structure first, then one free block,
 * then a zero-size used sentinel that stops both merging and walking. check follows the free lists
 * and their bitmaps, while walkPool follows physical neighbours, so the two cover different links.
 * No lock is taken here; callers must serialise access.
 */
#include "core/memory/TlsfHeap.h"

#include "core/log/Log.h"

#include <cstring>
#include <new>

namespace vireo {

size_t TlsfHeap::controlBytes() {
    return tlsf_detail::alignUp(sizeof(TlsfHeap));
}
size_t TlsfHeap::minPoolBytes() {
    // The two overhead words are the first block's size word and the sentinel's.
    return controlBytes() + 2 * kBlockHeaderOverhead + kBlockSizeMin;
}
size_t TlsfHeap::maxPoolBytes() {
    return controlBytes() + 2 * kBlockHeaderOverhead + kBlockSizeMax;
}
size_t TlsfHeap::initialFreeBlockBytes(size_t bytes) {
    // Unsigned arithmetic: bytes must cover the control structure and both size words, or the
    // result wraps. Trailing bytes below the alignment go unused, so 65541 gives the same block as
    // 65536.
    return tlsf_detail::alignDown(bytes) - controlBytes() - 2 * kBlockHeaderOverhead;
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
    // The heap object lives in the caller's memory, which must therefore outlive it.
    TlsfHeap* heap = new (memory) TlsfHeap();
    heap->blockNull.prevPhysBlock = nullptr;
    heap->blockNull.size = 0;
    // Empty lists point at blockNull rather than null, so linking and unlinking can write through
    // a neighbour without testing it.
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
    BlockHeader* block =
        tlsf_detail::offsetToBlock(heap->poolStart(), -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    block->size = poolBytes;
    tlsf_detail::setFree(block);
    tlsf_detail::setPrevUsed(block);
    heap->insertBlock(block);

    // Zero-size sentinel closing the pool.
    BlockHeader* next = tlsf_detail::linkNext(block);
    next->size = 0;
    // Being marked used keeps free and mergeNext from absorbing the sentinel and running past the
    // pool.
    tlsf_detail::setUsed(next);
    tlsf_detail::setPrevFree(next);
    return heap;
}

void* TlsfHeap::reallocate(void* ptr, size_t size) {
    if (ptr == nullptr) {
        return allocate(size);
    }
    size_t adjusted = tlsf_detail::adjustRequest(size);
    // Size 0 lands here too: it returns null and does not free ptr.
    if (adjusted == 0) {
        return nullptr;
    }
    BlockHeader* block = tlsf_detail::fromPtr(ptr);
    BlockHeader* next = tlsf_detail::next(block);
    size_t current = tlsf_detail::blockSize(block);
    // Merging also gains the successor's size word. The sum matters only if that successor is
    // free.
    size_t combined = current + tlsf_detail::blockSize(next) + kBlockHeaderOverhead;

    if (adjusted > current && (!tlsf_detail::isFree(next) || adjusted > combined)) {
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
        // The block after the absorbed one still records a free predecessor; clear that before
        // trimming.
        tlsf_detail::markAsUsed(block);
    }
    // Also the shrink path. Cutting 200 bytes to 50 keeps 56 and frees 136, the other 8 being the
    // new size word. If under 32 bytes would be spare, the block keeps its size.
    trimUsed(block, adjusted);
    return ptr;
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
            // The guard ends the walk if a damaged list loops back on itself.
            while (block != &blockNull && guard++ < (1 << 24)) {
                int fli;
                int sli;
                if (!tlsf_detail::isFree(block)) {
                    --status;
                }
                if (tlsf_detail::isPrevFree(block)) {
                    --status; // two free neighbours should have merged
                }
                const BlockHeader* next = tlsf_detail::next(block);
                // A free block's successor must be used, carry the previous-free bit and link
                // back; any breach counts once.
                if (tlsf_detail::isFree(next) || !tlsf_detail::isPrevFree(next) ||
                    next->prevPhysBlock != block) {
                    --status;
                }
                if (tlsf_detail::blockSize(block) < kBlockSizeMin) {
                    --status;
                }
                // Recomputes the list from the size: 1000 bytes gives first level 2, second level
                // 30.
                tlsf_detail::mappingInsert(tlsf_detail::blockSize(block), &fli, &sli);
                if (fli != i || sli != j) {
                    --status; // block in the wrong list
                }
                // blockNull is shared by all lists and insertions overwrite its prevFree, so the
                // back link is not tested at a list's end.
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
    const BlockHeader* block =
        tlsf_detail::offsetToBlock(poolStart(), -static_cast<ptrdiff_t>(kBlockHeaderOverhead));
    // create marks the first block's predecessor as used, so the walk starts from that state.
    bool prevFree = false;
    while (block != nullptr && !tlsf_detail::isLast(block)) {
        const bool isFree = tlsf_detail::isFree(block);
        if (tlsf_detail::isPrevFree(block) != prevFree) {
            ++failures;
        }
        if (walker != nullptr) {
            // Free blocks are reported too. The block's header is read again afterwards, so the
            // callback must not allocate from or free to this heap.
            walker(tlsf_detail::toPtr(block), tlsf_detail::blockSize(block), !isFree, user);
        }
        const BlockHeader* next = tlsf_detail::next(block);
        // The back link is tested only behind a free block; behind a used one that word belongs to
        // the user's data.
        if (isFree && next->prevPhysBlock != block) {
            ++failures;
        }
        prevFree = isFree;
        block = next;
    }
    // The loop stops before the sentinel, so its previous-free bit is compared with the last real
    // block here.
    if (block != nullptr && tlsf_detail::isPrevFree(block) != prevFree) {
        ++failures;
    }
    return failures;
}

} // namespace vireo
