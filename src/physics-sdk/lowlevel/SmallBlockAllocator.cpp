/*
 * Serves small requests from four pools of fixed-size blocks and passes larger ones to the layer's
 * hooks. The context must exist before a pooled request is made, and it is reached through one
 * global pointer. An allocation pops the head of its pool's free list, first carving a new slab if
 * the list is empty, and a free pushes the block back. Each pool records its slabs in a sorted
 * pointer array so that they can be freed when the context is destroyed.
 */
#include "physics-sdk/lowlevel/SmallBlockAllocator.h"

#include "core/log/Assert.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelLocks.h"

#include <cstring>
#include <new>

namespace vireo::physicssdk {

struct LowLevelContext {
    // One lock covers all four pools, free lists and slab arrays alike.
    LowLevelMutex lock;
    SmallBlockPool pools[kSmallBlockPoolCount];
};

namespace {

using SmallBlockAllocator = LowLevelContext;

SmallBlockAllocator* g_smallBlockAllocator = nullptr;

constexpr uint32_t kSmallBlockClassBytes[kSmallBlockPoolCount] = {4, 8, 16, 32};

// The pool index of a size, or kSmallBlockPoolCount for sizes the hooks serve.
uint32_t smallBlockClassOf(size_t size) {
    // Size 0 also lands in the first pool. Blocks carry no size of their own, so a free must pass
    // a size of the same class: 12 and 16 share a pool, 16 and 17 do not.
    if (size <= 4) {
        return 0;
    }
    if (size <= 8) {
        return 1;
    }
    if (size <= 16) {
        return 2;
    }
    if (size <= kSmallBlockLargest) {
        return 3;
    }
    return kSmallBlockPoolCount;
}

// A free block keeps the link to the next one in its first word, so no block is smaller than a pointer:
// the 4-byte class takes pointer-sized blocks on this 64-bit build.
void smallBlockPoolInit(SmallBlockPool& pool, uint32_t classBytes) {
    const uint32_t blockBytes =
        classBytes < sizeof(void*) ? static_cast<uint32_t>(sizeof(void*)) : classBytes;
    pool.blockBytes = blockBytes;
    // With 8-byte pointers the first two pools both get 4096 / 8 = 512 blocks per slab, the others
    // 256 and 128.
    pool.blocksPerSlab = kSmallBlockSlabBytes / blockBytes;
    pool.slabBytes = kSmallBlockSlabBytes;
    pool.freeHead = nullptr;
    // The result can be ignored: if this fails, the capacity stays 0 and insert() asks for 2 * 0 +
    // 1 = 1 entry later.
    pool.slabs.reserve(kSmallBlockInitialSlabCapacity);
}

void smallBlockPoolRelease(SmallBlockPool& pool) {
    for (uint32_t i = 0; i < pool.slabs.count; ++i) {
        VIREO_LOWLEVEL_FREE(pool.slabs.data[i]);
    }
    pool.slabs.release();
    pool.freeHead = nullptr;
}

// Takes one slab and threads its blocks from the last to the first, so the first ends up at the head.
void smallBlockPoolRefill(SmallBlockPool& pool) {
    auto* slab = static_cast<unsigned char*>(VIREO_LOWLEVEL_ALLOCATE(pool.slabBytes));
    uint32_t position = 0;
    // insert() also returns false for a pointer already present, so the position tells the cases
    // apart. A slab that could not be recorded would never be freed by smallBlockPoolRelease, so
    // it is given back at once and the free list stays empty.
    if (slab == nullptr || (!pool.slabs.insert(slab, &position) && position == kSortedPointerNotStored)) {
        VIREO_LOWLEVEL_FREE(slab);
        return;
    }
    for (uint32_t i = pool.blocksPerSlab; i-- > 0;) {
        unsigned char* block = slab + static_cast<size_t>(i) * pool.blockBytes;
        std::memcpy(block, &pool.freeHead, sizeof(void*));
        pool.freeHead = block;
    }
}

} // namespace

bool SortedPointerArray::reserve(uint32_t minimumCapacity) {
    if (capacity >= minimumCapacity) {
        return true;
    }
    auto** grown = static_cast<void**>(VIREO_LOWLEVEL_ALLOCATE(sizeof(void*) * minimumCapacity));
    if (grown == nullptr) {
        return false;
    }
    if (count != 0) {
        std::memcpy(grown, data, sizeof(void*) * count);
    }
    // The old storage goes only after the new one is obtained and filled, which keeps the array
    // intact on failure.
    VIREO_LOWLEVEL_FREE(data);
    data = grown;
    capacity = minimumCapacity;
    return true;
}

bool SortedPointerArray::insert(void* pointer, uint32_t* position) {
    const auto key = reinterpret_cast<uintptr_t>(pointer);
    uint32_t low = 0;
    uint32_t high = count;
    // Ends with low at the first larger address. Inserting 0x20 into {0x10, 0x30} probes 0x30,
    // then 0x10, and stops at 1, so one pointer moves up. Integers are compared because ordering
    // unrelated pointers with < is unspecified.
    while (low < high) {
        const uint32_t middle = low + (high - low) / 2;
        const auto probe = reinterpret_cast<uintptr_t>(data[middle]);
        if (probe == key) {
            if (position != nullptr) {
                *position = middle;
            }
            return false;
        }
        if (probe < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // Growth waits until the search has ruled out a duplicate. Since low is an index, it stays
    // valid when reserve() replaces the storage; capacity 4 grows to 9, then 19.
    if (count == capacity && !reserve(2 * capacity + 1)) {
        if (position != nullptr) {
            *position = kSortedPointerNotStored;
        }
        return false;
    }
    std::memmove(data + low + 1, data + low, sizeof(void*) * (count - low));
    data[low] = pointer;
    ++count;
    if (position != nullptr) {
        *position = low;
    }
    return true;
}

void SortedPointerArray::release() {
    VIREO_LOWLEVEL_FREE(data);
    data = nullptr;
    capacity = 0;
    count = 0;
}

LowLevelContext* createLowLevelContext() {
    VIREO_ASSERT(g_smallBlockAllocator == nullptr, "the small-block allocator is created once");
    auto* allocator = sdkNewFrom<SmallBlockAllocator>(LowLevelHeap{});
    if (allocator == nullptr) {
        return nullptr;
    }
    for (uint32_t i = 0; i < kSmallBlockPoolCount; ++i) {
        smallBlockPoolInit(allocator->pools[i], kSmallBlockClassBytes[i]);
    }
    // Published only after the pools are initialised.
    g_smallBlockAllocator = allocator;
    return allocator;
}

void createSmallBlockAllocator() {
    createLowLevelContext();
}

void destroySmallBlockAllocator() {
    destroyLowLevelContext();
}

void destroyLowLevelContext() {
    SmallBlockAllocator* allocator = g_smallBlockAllocator;
    if (allocator == nullptr) {
        return;
    }
    // No lock is taken, as it lies in the record about to be deleted, so no other thread may still
    // be using the pools. Blocks still handed out become invalid with their slabs.
    for (uint32_t i = kSmallBlockPoolCount; i-- > 0;) {
        smallBlockPoolRelease(allocator->pools[i]);
    }
    sdkDeleteFrom(LowLevelHeap{}, allocator);
    g_smallBlockAllocator = nullptr;
}

void* smallBlockAllocate(size_t size) {
    const uint32_t sizeClass = smallBlockClassOf(size);
    if (sizeClass == kSmallBlockPoolCount) {
        return VIREO_LOWLEVEL_ALLOCATE(size);
    }
    SmallBlockAllocator* allocator = g_smallBlockAllocator;
    VIREO_ASSERT(allocator != nullptr, "the low-level layer was not initialised");
    LowLevelMutexLock hold(allocator->lock);
    SmallBlockPool& pool = allocator->pools[sizeClass];
    if (pool.freeHead == nullptr) {
        smallBlockPoolRefill(pool);
    }
    void* block = pool.freeHead;
    // Still null when the refill failed, and the caller then gets null. Otherwise the block's
    // first word holds the next link, which becomes the new head; the word is not cleared, so
    // callers must initialise the block.
    if (block != nullptr) {
        std::memcpy(&pool.freeHead, block, sizeof(void*));
    }
    return block;
}

void smallBlockFree(void* block, size_t size) {
    const uint32_t sizeClass = smallBlockClassOf(size);
    if (sizeClass == kSmallBlockPoolCount) {
        VIREO_LOWLEVEL_FREE(block);
        return;
    }
    if (block == nullptr) {
        return;
    }
    SmallBlockAllocator* allocator = g_smallBlockAllocator;
    VIREO_ASSERT(allocator != nullptr, "the low-level layer was not initialised");
    LowLevelMutexLock hold(allocator->lock);
    SmallBlockPool& pool = allocator->pools[sizeClass];
    // Overwrites the first pointer-sized bytes of the block, so its contents are lost here. The
    // block becomes the head and is the next one its pool hands out.
    std::memcpy(block, &pool.freeHead, sizeof(void*));
    pool.freeHead = block;
}

const SmallBlockPool* smallBlockPoolFor(size_t size) {
    // Sizes above 32 have no pool and give null too. No lock is taken, so a reader must keep other
    // threads from allocating or freeing meanwhile.
    const uint32_t sizeClass = smallBlockClassOf(size);
    if (g_smallBlockAllocator == nullptr || sizeClass == kSmallBlockPoolCount) {
        return nullptr;
    }
    return &g_smallBlockAllocator->pools[sizeClass];
}

} // namespace vireo::physicssdk
