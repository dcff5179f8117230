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
    void insertBlock(BlockHeader* block);
    void removeBlock(BlockHeader* block);
    BlockHeader* searchSuitableBlock(int* fl, int* sl);
    BlockHeader* locateFree(size_t size);
    BlockHeader* mergePrev(BlockHeader* block);
    BlockHeader* mergeNext(BlockHeader* block);
    void trimFree(BlockHeader* block, size_t size);
    void trimUsed(BlockHeader* block, size_t size);
    void* prepareUsed(BlockHeader* block, size_t size);
    const void* poolStart() const;

    BlockHeader blockNull;
    uint32_t flBitmap;
    uint32_t slBitmap[kFlIndexCount];
    BlockHeader* blocks[kFlIndexCount][kSlIndexCount];
};

} // namespace vireo
