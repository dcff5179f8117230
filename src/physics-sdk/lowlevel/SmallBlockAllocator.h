#pragma once
// The process-wide small-block allocator of the low-level layer: four pools of 4-, 8-, 16- and 32-byte
// blocks carved from 4096-byte slabs, larger requests passed to the layer's hooks. Blocks go back onto their
// pool's free list and slabs are freed only when the allocator is destroyed. Every operation holds the
// allocator's lock, so all threads of the layer share it.

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

// The position insert gives a pointer it could not store.
inline constexpr uint32_t kSortedPointerNotStored = 0xFFFFFFFFu;

// Pointers kept in ascending address order without duplicates, in storage from lowLevelAllocate.
struct SortedPointerArray {
    void** data = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    // False, the storage as it was, when the memory cannot be had.
    bool reserve(uint32_t minimumCapacity);
    // False, with the position of the one present, when the pointer is there already; otherwise inserts it
    // in order (growing to 2 x capacity + 1 when full) and returns true with its position. False with the
    // position kSortedPointerNotStored when the storage cannot grow.
    bool insert(void* pointer, uint32_t* position = nullptr);
    void release();
};

// One size class: its slabs and the free list threaded through the free blocks' first words. A block is
// at least a pointer wide, since a free one holds the link.
struct SmallBlockPool {
    SortedPointerArray slabs;
    uint32_t blockBytes = 0;
    uint32_t blocksPerSlab = 0;
    uint32_t slabBytes = 0;
    void* freeHead = nullptr;
};

inline constexpr uint32_t kSmallBlockPoolCount = 4;
inline constexpr uint32_t kSmallBlockSlabBytes = 4096;
inline constexpr uint32_t kSmallBlockLargest = 32;
inline constexpr uint32_t kSmallBlockInitialSlabCapacity = 4;

struct LowLevelContext;

// Creates the process-wide allocator, the layer's global context (its record from lowLevelAllocate), and
// answers it; null, with nothing installed, when the record cannot be allocated. The layer's start-up calls
// it.
LowLevelContext* createLowLevelContext();
// Frees every slab and the context, and clears the global pointer; nothing when none exists. The layer's
// shutdown calls it.
void destroyLowLevelContext();
// The two under their earlier names.
void createSmallBlockAllocator();
void destroySmallBlockAllocator();
// 0 to 32 bytes from the pools (an empty pool takes one slab first), larger sizes from lowLevelAllocate.
void* smallBlockAllocate(size_t size);
// Gives back a block of smallBlockAllocate with the size it was asked for; null is ignored.
void smallBlockFree(void* block, size_t size);

// The pool of one size class, for a reader of its slabs and free list; null while no allocator exists.
const SmallBlockPool* smallBlockPoolFor(size_t size);

} // namespace vireo::physicssdk
