#pragma once
// Pools of fixed-size blocks carved from pages, with an intrusive free list, and free lists of small
// indices. Neither locks: each pool and each index list belongs to one owner.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

// Blocks hold the free-list link while free: at least a pointer, and a multiple of a pointer's alignment
// so that every block of a page is aligned for it.
inline constexpr uint32_t kFixedSizeAllocatorMinimumBlockSize = sizeof(void*);

class FixedSizeAllocator {
public:
    // flag and name are accepted and not used. The block size is raised to the minimum and rounded up to
    // a multiple of alignof(void*).
    FixedSizeAllocator(int flag, const char* name, uint32_t blockSize, uint32_t pageSize,
                       MemoryLabel pageLabel);
    ~FixedSizeAllocator();
    FixedSizeAllocator(const FixedSizeAllocator&) = delete;
    FixedSizeAllocator& operator=(const FixedSizeAllocator&) = delete;

    // A block for size bytes, or null (reported) when size exceeds the block size or no page can be added.
    void* allocate(size_t size);
    // A block of the pool's own size.
    void* allocateBlock() { return allocate(blockSize); }
    // The block becomes the head of the free list; null is ignored.
    void release(void* block);
    // Frees every page with the page label and the page list; the free list becomes empty.
    void freeAllPages();

    uint32_t getBlockSize() const { return blockSize; }
    uint32_t getPageSize() const { return pageSize; }
    uint32_t getBlocksPerPage() const { return blocksPerPage; }
    size_t getPageCount() const { return pages.size(); }
    MemoryLabel getPageLabel() const { return pageLabel; }
    void setMayGrow(bool value) { mayGrow = value; }

private:
    void addPage();

    uint32_t blockSize;
    uint32_t pageSize;
    uint32_t blocksPerPage;
    DynamicArray<void*> pages;
    void* freeList = nullptr;
    bool mayGrow = true;
    MemoryLabel pageLabel;
};

// The registry of process-wide pools, torn down together at exit. A registered pool is owned by the
// registry: it must have been created with VIREO_NEW under objectLabel, with which it is deleted.
void createFixedSizeAllocatorRegistry();
void registerFixedSizeAllocator(FixedSizeAllocator* pool,
                                MemoryLabel objectLabel = kMemLabelAllocatorInternal);
void destroyRegisteredFixedSizeAllocators();
size_t getRegisteredFixedSizeAllocatorCount();

// Hands out small indices from 1 up and takes them back; released indices are reused last-in, first-out.
class IndexFreeList {
public:
    IndexFreeList();

    int32_t allocate();
    // Returns index to the list; 0 and indices never handed out are refused with a report.
    void release(int32_t index);

private:
    // Entry i of a free index holds the next free index.
    DynamicArray<int32_t> entries;
    int32_t head;
};

} // namespace vireo
