/*
 * Exercises a pool that hands out equal blocks from pages, the registry that owns such pools, and
 * a list that hands out integer indices. Page counts show when a pool grew, and the order in which
 * pointers come back shows whether a released block was reused. Most pools here live on the stack,
 * but the registry test creates its pools with VIREO_NEW because destroying the registry's pools
 * frees them as well.
 */
#include "core/memory/FixedSizeAllocator.h"
#include "core/memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <vector>

using vireo::FixedSizeAllocator;
using vireo::IndexFreeList;

TEST(FixedSizeAllocator, BlockSizesAreRaisedToHoldAnAlignedLink) {
    struct Case {
        uint32_t requested;
        uint32_t blockSize;
        uint32_t blocksPerPage;
    };
    // Sizes round up to a multiple of 8, the size of a pointer: 1 becomes 8 and 12 becomes 16. A
    // 4096-byte page holds 170 blocks of 24 bytes, with 16 bytes left over.
    const Case cases[] = {{1, 8, 512}, {8, 8, 512}, {12, 16, 256}, {20, 24, 170}, {24, 24, 170}};
    for (const Case& c : cases) {
        FixedSizeAllocator pool(0, "test", c.requested, 4096, vireo::kMemLabelDefault);
        EXPECT_EQ(pool.getBlockSize(), c.blockSize) << c.requested;
        EXPECT_EQ(pool.getBlocksPerPage(), c.blocksPerPage) << c.requested;
    }
}

TEST(FixedSizeAllocator, AllocationPastAPageAddsASecondPage) {
    // Block size 12 serves 16-byte blocks here: 256 to a 4096-byte page.
    FixedSizeAllocator pool(0, "test", 12, 4096, vireo::kMemLabelDefault);
    // A set drops duplicates, so its final size shows whether any block was handed out twice.
    std::set<void*> blocks;
    for (uint32_t i = 0; i < pool.getBlocksPerPage(); ++i) {
        void* b = pool.allocate(12);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b) % alignof(void*), 0u);
        blocks.insert(b);
    }
    EXPECT_EQ(pool.getPageCount(), 1u);
    EXPECT_EQ(blocks.size(), pool.getBlocksPerPage());
    // The 257th block no longer fits in the first page.
    void* next = pool.allocateBlock();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(pool.getPageCount(), 2u);
    EXPECT_EQ(blocks.count(next), 0u);
}

TEST(FixedSizeAllocator, ReleasedBlocksAreReusedLastInFirstOut) {
    FixedSizeAllocator pool(0, "test", 32, 1024, vireo::kMemLabelDefault);
    void* a = pool.allocateBlock();
    void* b = pool.allocateBlock();
    pool.release(a);
    pool.release(b);
    // Null must not join the free list, or the next allocation would return it instead of b.
    pool.release(nullptr);
    EXPECT_EQ(pool.allocateBlock(), b);
    EXPECT_EQ(pool.allocateBlock(), a);
}

TEST(FixedSizeAllocator, OversizeRequestGivesNullAndLeavesTheFreeListAlone) {
    FixedSizeAllocator pool(0, "test", 16, 1024, vireo::kMemLabelDefault);
    void* a = pool.allocateBlock();
    pool.release(a);
    EXPECT_EQ(pool.allocate(pool.getBlockSize() + 1), nullptr);
    EXPECT_EQ(pool.getPageCount(), 1u);
    // Getting a back shows that the refused request did not take it off the free list.
    EXPECT_EQ(pool.allocateBlock(), a);

    // Also on an empty pool: no page is added for a request that cannot be served.
    FixedSizeAllocator empty(0, "test", 16, 1024, vireo::kMemLabelDefault);
    EXPECT_EQ(empty.allocate(17), nullptr);
    EXPECT_EQ(empty.getPageCount(), 0u);
}

TEST(FixedSizeAllocator, PoolThatCannotGrowOrHoldABlockReturnsNull) {
    FixedSizeAllocator fixed(0, "test", 16, 1024, vireo::kMemLabelDefault);
    fixed.setMayGrow(false);
    // A new pool has no page, so with growth off even the first allocation fails.
    EXPECT_EQ(fixed.allocateBlock(), nullptr);
    // A 32-byte page holds no 64-byte block, so adding one would never satisfy the request.
    FixedSizeAllocator tooSmall(0, "test", 64, 32, vireo::kMemLabelDefault);
    EXPECT_EQ(tooSmall.allocateBlock(), nullptr);
    EXPECT_EQ(tooSmall.getPageCount(), 0u);
}

TEST(FixedSizeAllocator, FreeAllPagesEmptiesThePool) {
    FixedSizeAllocator pool(0, "test", 16, 256, vireo::kMemLabelDefault);
    for (int i = 0; i < 40; ++i) {
        pool.allocateBlock();
    }
    // A 256-byte page holds 16 blocks, so 40 blocks take three pages: 16, 16 and 8.
    EXPECT_EQ(pool.getPageCount(), 3u);
    // This invalidates all 40 blocks without releasing them one by one, and the pool stays usable.
    pool.freeAllPages();
    EXPECT_EQ(pool.getPageCount(), 0u);
    EXPECT_NE(pool.allocateBlock(), nullptr);
    EXPECT_EQ(pool.getPageCount(), 1u);
}

TEST(FixedSizeAllocator, RegistryDestroysEveryRegisteredPool) {
    vireo::createFixedSizeAllocatorRegistry();
    // Other pools may already be registered; they are destroyed below too, which is why the final
    // count is 0 and not this value.
    size_t before = vireo::getRegisteredFixedSizeAllocatorCount();
    for (int i = 0; i < 7; ++i) {
        FixedSizeAllocator* pool =
            VIREO_NEW(FixedSizeAllocator, vireo::kMemLabelAllocatorInternal, 0, "registered", 24, 4096, 62);
        ASSERT_NE(pool, nullptr);
        // Gives each pool a page to free when it is destroyed.
        pool->allocateBlock();
        vireo::registerFixedSizeAllocator(pool);
    }
    EXPECT_EQ(vireo::getRegisteredFixedSizeAllocatorCount(), before + 7);
    // Leak checking tells whether the pools, their pages and the registry storage were freed.
    vireo::destroyRegisteredFixedSizeAllocators();
    EXPECT_EQ(vireo::getRegisteredFixedSizeAllocatorCount(), 0u);
}

TEST(IndexFreeList, HandsOutIndicesFromOneAndReusesReleasedOnes) {
    IndexFreeList list;
    EXPECT_EQ(list.allocate(), 1);
    EXPECT_EQ(list.allocate(), 2);
    EXPECT_EQ(list.allocate(), 3);
    list.release(2);
    EXPECT_EQ(list.allocate(), 2);
    EXPECT_EQ(list.allocate(), 4);
    list.release(4);
    list.release(1);
    // The last index released comes back first: 1, then 4, and only then the unused 5.
    EXPECT_EQ(list.allocate(), 1);
    EXPECT_EQ(list.allocate(), 4);
    EXPECT_EQ(list.allocate(), 5);
}

TEST(IndexFreeList, RefusesIndicesItNeverHandedOut) {
    IndexFreeList list;
    EXPECT_EQ(list.allocate(), 1);
    // Indices start at 1 and only 1 is out, so 0, -3 and 50 are all invalid. Had one been
    // accepted, the next allocation would return it instead of 2.
    list.release(0);
    list.release(-3);
    list.release(50);
    EXPECT_EQ(list.allocate(), 2);
}
