/*
 * Hands out memory by moving a cursor forward through the current block of a linked chain, and
 * opens another block when a request does not fit. openBlock only builds a block; its callers link
 * it and move currentBlock and cursor with it. Those two and firstBlock are either all null or all
 * set. Room left in an earlier block is not used again.
 */
#include "animation/clips/BlobArena.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"

#include <cstring>

namespace vireo {

namespace {

constexpr size_t kBlobArenaDataAlignment = 16;
// The header holds pointers: blocks are aligned for them.
constexpr size_t kBlobArenaBlockAlignment = alignof(void*);

// Adds alignment - 1 and clears the low bits, which works only for powers of two: 0x1005 at 16
// becomes 0x1014, then 0x1010. An aligned value stays as it is.
uintptr_t blobArenaAlignUp(uintptr_t value, size_t alignment) {
    return (value + alignment - 1) & ~(static_cast<uintptr_t>(alignment) - 1);
}

} // namespace

BlobArena::BlockHeader* BlobArena::openBlock(size_t size) {
    // Aligning the data start skips at most 15 bytes, so size bytes always remain after it. With
    // 4-byte pointers the overhead is 12 + 15 = 27, and a 4096-byte block asks for 4123.
    const size_t overhead = sizeof(BlockHeader) + kBlobArenaDataAlignment - 1;
    if (size > static_cast<size_t>(0x7fffffff) - overhead) {
        VIREO_REPORT_ERROR("Animation arena: a block of the requested size cannot be allocated");
        return nullptr;
    }
    void* memory = allocateLabeled(size + overhead, kBlobArenaBlockAlignment, kMemLabelAnimationClips,
                                   kAllocMayFail, __FILE__, __LINE__);
    if (memory == nullptr) {
        return nullptr;
    }
    BlockHeader* block = static_cast<BlockHeader*>(memory);
    block->next = nullptr;
    block->dataStart = reinterpret_cast<uint8_t*>(
        blobArenaAlignUp(reinterpret_cast<uintptr_t>(block + 1), kBlobArenaDataAlignment));
    block->capacity = size;
    return block;
}

void BlobArena::ensureFirstBlock() {
    if (firstBlock != nullptr) {
        return;
    }
    BlockHeader* block = openBlock(minimumBlockSize);
    if (block == nullptr) {
        return;
    }
    firstBlock = block;
    currentBlock = block;
    cursor = block->dataStart;
}

void* BlobArena::allocate(size_t size, size_t alignment) {
    ensureFirstBlock();
    if (currentBlock == nullptr) {
        return nullptr;
    }
    const uintptr_t end = reinterpret_cast<uintptr_t>(currentBlock->dataStart) + currentBlock->capacity;
    const uintptr_t here = reinterpret_cast<uintptr_t>(cursor);
    // The padding the alignment actually needs here: a request that ends exactly at the block's end fits.
    const uintptr_t padding = blobArenaAlignUp(here, alignment) - here;
    // Padding is tested first so that the second subtraction cannot drop below zero. With the
    // cursor 4076 bytes into a 4096-byte block and alignment 16, padding is 4: 16 bytes fit, 17
    // open a new block.
    if (padding > end - here || size > end - here - padding) {
        // A data start is only sure to be 16-byte aligned, so room for larger alignments is added:
        // 5000 bytes at 64 want 5063. If the sum wraps, the plain size is kept, and openBlock
        // refuses it as too large.
        const size_t wanted = size + alignment - 1 < size ? size : size + alignment - 1;
        BlockHeader* block = openBlock(wanted > minimumBlockSize ? wanted : minimumBlockSize);
        if (block == nullptr) {
            return nullptr;
        }
        // Linked only once the block exists, so after a failure the old block and cursor still
        // serve smaller requests.
        currentBlock->next = block;
        currentBlock = block;
        cursor = block->dataStart;
    }
    const uintptr_t aligned = blobArenaAlignUp(reinterpret_cast<uintptr_t>(cursor), alignment);
    cursor = reinterpret_cast<uint8_t*>(aligned + size);
    return reinterpret_cast<void*>(aligned);
}

void BlobArena::reserve(size_t size) {
    if (size == 0) {
        return;
    }
    // Room left in the current block is not considered. With a minimum of 4096, reserve(100) opens
    // 100 bytes on an empty arena and 4096 on a later call.
    BlockHeader* block =
        openBlock(firstBlock == nullptr || size > minimumBlockSize ? size : minimumBlockSize);
    if (block == nullptr) {
        return;
    }
    if (firstBlock == nullptr) {
        firstBlock = block;
    } else {
        currentBlock->next = block;
    }
    currentBlock = block;
    cursor = block->dataStart;
}

void BlobArena::reset() {
    BlockHeader* block = firstBlock;
    while (block != nullptr) {
        // Read before the free, because the link lies inside the memory being released.
        BlockHeader* next = block->next;
        freeLabeled(block, kMemLabelAnimationClips);
        block = next;
    }
    // With all three null the arena can be filled again, and another reset, such as the
    // destructor's, finds nothing to free.
    firstBlock = nullptr;
    currentBlock = nullptr;
    cursor = nullptr;
}

size_t BlobArena::blockCount() const {
    size_t n = 0;
    for (BlockHeader* block = firstBlock; block != nullptr; block = block->next) {
        ++n;
    }
    return n;
}

uint8_t* BlobArena::currentDataStart() const {
    return currentBlock != nullptr ? currentBlock->dataStart : nullptr;
}

size_t BlobArena::currentCapacity() const {
    return currentBlock != nullptr ? currentBlock->capacity : 0;
}

} // namespace vireo
