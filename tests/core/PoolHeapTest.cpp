// Pool heap over TLSF pools: request rounding, pool lists, direct blocks, block headers, resizing, the
// freed blocks a pool keeps for reuse, and the TLSF structure itself.
#include "core/memory/PoolHeap.h"
#include "core/memory/MemoryManager.h"
#include "core/memory/TlsfHeap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace vireo {
namespace {

// The heap's two block histograms over 16 counters, and their totals.
struct PoolHeapTestHistograms {
    uint32_t used[16] = {};
    uint32_t free[16] = {};
    uint32_t usedTotal = 0;
    uint32_t freeTotal = 0;
};

PoolHeapTestHistograms poolHeapTestCountBlocks(PoolHeap& heap) {
    PoolHeapTestHistograms counted;
    heap.countUsedBlocksBySize(counted.used, 16);
    heap.countFreeBlocksBySize(counted.free, 16);
    for (int i = 0; i < 16; ++i) {
        counted.usedTotal += counted.used[i];
        counted.freeTotal += counted.free[i];
    }
    return counted;
}

bool poolHeapTestAligned(const void* p, size_t align) {
    return reinterpret_cast<uintptr_t>(p) % align == 0;
}

void poolHeapTestFill(void* p, size_t size, uint32_t seed) {
    auto* bytes = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<unsigned char>((seed * 31 + i * 7) & 0xFF);
    }
}

bool poolHeapTestCheckFill(const void* p, size_t size, uint32_t seed) {
    const auto* bytes = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] != static_cast<unsigned char>((seed * 31 + i * 7) & 0xFF)) {
            return false;
        }
    }
    return true;
}

struct PoolHeapRoundingCase {
    size_t size;
    size_t align;
    size_t request;
};

TEST(PoolHeapTest, RequestIsRoundedToTheGranuleOfItsSizeClass) {
    const PoolHeapRoundingCase cases[] = {
        {1, 4, 8},         // 8 bytes: no rounding up to 32
        {25, 4, 32},       // exactly 32: no rounding
        {26, 4, 33},       // 33 / 32 = 1: granule 1
        {100, 4, 108},     // 107 / 32 = 3: granule 2
        {1000, 16, 1024},  // 1019 / 32 = 31: granule 16
        {5000, 4, 5120},   // 5007 / 32 = 156: granule 128
        {65536, 16, 67584} // 65555 / 32 = 2048: granule 2048
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PoolHeap::roundedRequest(c.size, c.align), c.request)
            << c.size << " aligned to " << c.align;
    }
}

TEST(PoolHeapTest, BlocksAreAlignedAndRecordTheRequestedSize) {
    PoolHeap heap("test", 1 << 20, 0, false);
    const size_t aligns[] = {4, 8, 12, 16, 32, 64, 256};
    const size_t sizes[] = {0, 1, 3, 4, 17, 100, 1023, 4096, 70000};
    std::vector<void*> blocks;
    for (size_t align : aligns) {
        for (size_t size : sizes) {
            void* p = heap.allocate(size, align);
            ASSERT_NE(p, nullptr);
            EXPECT_TRUE(poolHeapTestAligned(p, align)) << size << " aligned to " << align;
            EXPECT_EQ(heap.blockSize(p), size);
            EXPECT_EQ(PoolHeap::headerSize(p), size);
            EXPECT_LE(PoolHeap::headerPad(p), align - 4);
            if (align == 4) {
                EXPECT_EQ(PoolHeap::headerPad(p), 0u) << "alignment 4 needs no pad word";
            }
            poolHeapTestFill(p, size, static_cast<uint32_t>(size + align));
            blocks.push_back(p);
        }
    }
    EXPECT_TRUE(heap.checkConsistency());
    size_t index = 0;
    for (size_t align : aligns) {
        for (size_t size : sizes) {
            EXPECT_TRUE(poolHeapTestCheckFill(blocks[index++], size, static_cast<uint32_t>(size + align)));
        }
    }
    for (void* p : blocks) {
        heap.deallocate(p);
    }
    EXPECT_EQ(heap.allocatedBytes(), 0u);
    EXPECT_EQ(heap.liveAllocationCount(), 0);
}

// Alignments below 4, 0 among them, give the 4-byte alignment every block has, on every path: a new
// block, a kept one, a resize; in an unlocked heap and in a thread-safe one, whose kept-block hit takes
// its lock around the same steps.
class PoolHeapKindTest : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(UnlockedAndThreadSafe, PoolHeapKindTest, ::testing::Bool());

TEST_P(PoolHeapKindTest, AlignmentsBelowFourGiveFourByteAlignedBlocks) {
    PoolHeap heap("test", 1 << 20, 0, GetParam());
    struct Live {
        void* p;
        size_t size;
    };
    std::vector<Live> live;
    uint32_t seed = 1;
    for (size_t align : {size_t(0), size_t(1), size_t(2), size_t(3)}) {
        for (size_t size : {size_t(1), size_t(40), size_t(300), size_t(5000)}) {
            for (int round = 0; round < 2; ++round) {
                void* p = heap.allocate(size, align);
                ASSERT_NE(p, nullptr);
                EXPECT_TRUE(poolHeapTestAligned(p, 4)) << size << " aligned to " << align;
                EXPECT_EQ(heap.blockSize(p), size);
                poolHeapTestFill(p, size, seed);
                if (round == 0) {
                    EXPECT_TRUE(poolHeapTestCheckFill(p, size, seed));
                    heap.deallocate(p);
                } else {
                    void* grown = heap.reallocate(p, size * 2, align);
                    ASSERT_NE(grown, nullptr);
                    EXPECT_TRUE(poolHeapTestAligned(grown, 4));
                    EXPECT_TRUE(poolHeapTestCheckFill(grown, size, seed));
                    poolHeapTestFill(grown, size * 2, seed);
                    live.push_back({grown, size * 2});
                }
                ++seed;
            }
        }
    }
    EXPECT_TRUE(heap.checkConsistency());
    seed = 1;
    for (const Live& block : live) {
        EXPECT_TRUE(poolHeapTestCheckFill(block.p, block.size, seed + 1));
        seed += 2;
        heap.deallocate(block.p);
    }
    EXPECT_EQ(heap.poolCount(false), 0);
}

TEST(PoolHeapTest, PaddedHeaderStoresThePadWordBeforeTheHeader) {
    PoolHeap heap("test", 1 << 20, 0, false);
    void* p = heap.allocate(40, 64);
    ASSERT_NE(p, nullptr);
    uint32_t header;
    std::memcpy(&header, static_cast<char*>(p) - 4, 4);
    EXPECT_EQ(header >> 1, 40u);
    if (PoolHeap::headerPad(p) != 0) {
        EXPECT_EQ(header & 1, 1u);
        uint32_t pad;
        std::memcpy(&pad, static_cast<char*>(p) - 8, 4);
        EXPECT_EQ(pad, PoolHeap::headerPad(p));
        EXPECT_EQ(pad % 4, 0u);
    }
    heap.deallocate(p);
}

TEST(PoolHeapTest, SmallAndLargeRequestsUseSeparatePoolLists) {
    PoolHeap heap("test", 1 << 20, 1024, false);
    void* small = heap.allocate(100, 4);
    void* large = heap.allocate(2000, 4);
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(heap.poolCount(true), 1);
    EXPECT_EQ(heap.poolCount(false), 1);
    EXPECT_NE(heap.findPoolHolding(small), heap.findPoolHolding(large));
    heap.deallocate(small);
    heap.deallocate(large);
    EXPECT_EQ(heap.poolCount(true), 0);
    EXPECT_EQ(heap.poolCount(false), 0);
}

// Around the threshold the rounded request decides the list, whether the block comes from the pool's free
// lists (the first request) or from the blocks it keeps (the same request again after a free), and a
// large pool's block shrunk to a small request's size and kept there does not serve that request.
TEST(PoolHeapTest, RequestsNearTheSmallBlockThresholdKeepToTheirList) {
    const uint32_t threshold = 1024;
    // Pools large enough that every block freed here is kept (the budget is half a pool).
    PoolHeap heap("test", 16 << 20, threshold, false);
    void* smallFence = heap.allocate(16, 4);
    void* largeFence = heap.allocate(4000, 4);
    const PoolHeap::HeapPool* smallPool = heap.findPoolHolding(smallFence);
    const PoolHeap::HeapPool* largePool = heap.findPoolHolding(largeFence);
    ASSERT_NE(smallPool, largePool);
    for (size_t align : {size_t(4), size_t(16), size_t(64)}) {
        for (size_t size = threshold - 200; size < threshold + 50; ++size) {
            const bool small = PoolHeap::roundedRequest(size, align) < threshold;
            if (small) {
                void* shrunk = heap.reallocate(heap.allocate(4000, align), size, align);
                ASSERT_EQ(heap.findPoolHolding(shrunk), largePool);
                heap.deallocate(shrunk);
            }
            for (int round = 0; round < 2; ++round) {
                void* p = heap.allocate(size, align);
                ASSERT_NE(p, nullptr);
                EXPECT_EQ(heap.findPoolHolding(p), small ? smallPool : largePool)
                    << size << " aligned to " << align << (round == 0 ? ", new" : ", kept");
                EXPECT_TRUE(poolHeapTestAligned(p, align));
                EXPECT_EQ(heap.blockSize(p), size);
                heap.deallocate(p);
            }
        }
    }
    EXPECT_EQ(heap.liveAllocationCount(), 2);
    EXPECT_TRUE(heap.checkConsistency());
    heap.deallocate(smallFence);
    heap.deallocate(largeFence);
    EXPECT_EQ(heap.poolCount(true), 0);
    EXPECT_EQ(heap.poolCount(false), 0);
}

TEST(PoolHeapTest, PoolIsReturnedWhenItsLastBlockIsFreed) {
    const size_t poolSize = 256 * 1024;
    PoolHeap heap("test", poolSize, 0, false);
    const size_t systemBefore = systemHeapBytes();
    void* a = heap.allocate(64, 16);
    void* b = heap.allocate(64, 16);
    EXPECT_EQ(heap.poolCount(false), 1);
    EXPECT_EQ(heap.reservedBytes(), poolSize);
    heap.deallocate(a);
    EXPECT_EQ(heap.poolCount(false), 1) << "a pool with a live block stays";
    heap.deallocate(b);
    EXPECT_EQ(heap.poolCount(false), 0);
    EXPECT_EQ(heap.reservedBytes(), 0u);
    EXPECT_EQ(systemHeapBytes(), systemBefore);

    void* c = heap.allocate(64, 16);
    EXPECT_EQ(heap.poolCount(false), 1) << "the next allocation makes a new pool";
    heap.deallocate(c);
}

TEST(PoolHeapTest, FullFrontPoolSendsALargeRequestToADirectBlock) {
    const size_t poolSize = 64 * 1024;
    PoolHeap heap("test", poolSize, 0, false);
    // An empty list sends a quarter-pool request straight to a direct block.
    void* first = heap.allocate(poolSize / 4, 4);
    EXPECT_TRUE(heap.isDirectBlock(first));
    EXPECT_EQ(heap.poolCount(false), 0);

    void* small = heap.allocate(32, 4);
    std::vector<void*> fits;
    for (int i = 0; i < 3; ++i) {
        fits.push_back(heap.allocate(poolSize / 4 + 1000, 4));
        EXPECT_FALSE(heap.isDirectBlock(fits.back())) << "the front pool still has room";
    }
    void* direct = heap.allocate(poolSize / 4 + 1000, 4);
    EXPECT_TRUE(heap.isDirectBlock(direct));
    EXPECT_EQ(heap.poolCount(false), 1) << "no pool is created for a large request";
    EXPECT_EQ(heap.directBlockCount(), 2);
    poolHeapTestFill(direct, poolSize / 4 + 1000, 5);

    const size_t reserved = heap.reservedBytes();
    heap.deallocate(direct);
    EXPECT_EQ(heap.directBlockCount(), 1);
    EXPECT_EQ(heap.reservedBytes(), reserved - (poolSize / 4 + 1000));
    heap.deallocate(first);
    for (void* p : fits) {
        heap.deallocate(p);
    }
    heap.deallocate(small);
    EXPECT_EQ(heap.reservedBytes(), 0u);
    EXPECT_EQ(heap.directBlockCount(), 0);
}

TEST(PoolHeapTest, SecondPoolIsTriedAndMovedToTheFront) {
    const size_t poolSize = 64 * 1024;
    PoolHeap heap("test", poolSize, 0, false);
    std::vector<void*> blocks;
    // Fill more than one pool with medium blocks.
    for (int i = 0; i < 12; ++i) {
        blocks.push_back(heap.allocate(8000, 4));
    }
    ASSERT_EQ(heap.poolCount(false), 2);
    const PoolHeap::HeapPool* older = heap.findPoolHolding(blocks[0]);
    // Free a block in the older pool: the next request that the front pool cannot serve goes there.
    heap.deallocate(blocks[1]);
    std::vector<void*> more;
    while (true) {
        void* p = heap.allocate(8000, 4);
        more.push_back(p);
        if (heap.findPoolHolding(p) == older) {
            break;
        }
        ASSERT_LT(more.size(), 20u);
    }
    EXPECT_EQ(heap.poolCount(false), 2);
    EXPECT_TRUE(heap.checkConsistency());
    for (void* p : more) {
        heap.deallocate(p);
    }
    for (size_t i = 0; i < blocks.size(); ++i) {
        if (i != 1) {
            heap.deallocate(blocks[i]);
        }
    }
    EXPECT_EQ(heap.poolCount(false), 0);
}

TEST(PoolHeapTest, ReallocateKeepsContentsAndAlignment) {
    PoolHeap heap("test", 1 << 20, 0, false);
    // Growing the last block grows in place.
    void* a = heap.allocate(100, 16);
    poolHeapTestFill(a, 100, 1);
    void* grown = heap.reallocate(a, 400, 16);
    EXPECT_EQ(grown, a);
    EXPECT_TRUE(poolHeapTestCheckFill(grown, 100, 1));
    EXPECT_EQ(heap.blockSize(grown), 400u);

    // A block with a neighbour moves; a new alignment changes the pad.
    void* fence = heap.allocate(16, 4);
    void* moved = heap.reallocate(grown, 3000, 128);
    ASSERT_NE(moved, nullptr);
    EXPECT_TRUE(poolHeapTestAligned(moved, 128));
    EXPECT_TRUE(poolHeapTestCheckFill(moved, 100, 1));
    EXPECT_EQ(heap.blockSize(moved), 3000u);

    // Shrinking with a different alignment moves the payload inside the block.
    poolHeapTestFill(moved, 3000, 2);
    void* shrunk = heap.reallocate(moved, 50, 4);
    EXPECT_TRUE(poolHeapTestCheckFill(shrunk, 50, 2));
    EXPECT_EQ(heap.allocatedBytes(), 50u + 16u);
    EXPECT_TRUE(heap.checkConsistency());

    // Null allocates.
    void* fresh = heap.reallocate(nullptr, 10, 8);
    EXPECT_NE(fresh, nullptr);
    heap.deallocate(fresh);
    heap.deallocate(shrunk);
    heap.deallocate(fence);
    EXPECT_EQ(heap.reservedBytes(), 0u);
}

TEST(PoolHeapTest, ReallocateMovesDirectBlocksInAndOut) {
    const size_t poolSize = 64 * 1024;
    PoolHeap heap("test", poolSize, 0, false);
    void* direct = heap.allocate(poolSize, 16);
    ASSERT_TRUE(heap.isDirectBlock(direct));
    poolHeapTestFill(direct, 1000, 3);
    void* pooled = heap.reallocate(direct, 1000, 16);
    EXPECT_FALSE(heap.isDirectBlock(pooled));
    EXPECT_TRUE(poolHeapTestCheckFill(pooled, 1000, 3));
    void* back = heap.reallocate(pooled, poolSize * 2, 16);
    EXPECT_TRUE(heap.isDirectBlock(back));
    EXPECT_TRUE(poolHeapTestCheckFill(back, 1000, 3));
    heap.deallocate(back);
    EXPECT_EQ(heap.reservedBytes(), 0u);
    EXPECT_EQ(heap.directBlockCount(), 0);
}

TEST(PoolHeapTest, LargeDirectBlockGrowsAndShrinksWhereItIsKeepingItsBytesAndAlignment) {
    const size_t poolSize = 64 * 1024;
    PoolHeap heap("test", poolSize, 0, false);
    for (const size_t align : {size_t{4}, size_t{64}, size_t{4096}}) {
        void* block = heap.allocate(poolSize, align);
        ASSERT_TRUE(heap.isDirectBlock(block));
        poolHeapTestFill(block, poolSize, 7);
        // Grown well past its pages (the kernel may move it), then shrunk but still too large for a pool.
        void* grown = heap.reallocate(block, poolSize * 64, align);
        ASSERT_NE(grown, nullptr);
        EXPECT_TRUE(heap.isDirectBlock(grown));
        EXPECT_TRUE(poolHeapTestAligned(grown, align)) << align;
        EXPECT_TRUE(poolHeapTestCheckFill(grown, poolSize, 7)) << align;
        EXPECT_EQ(heap.blockSize(grown), poolSize * 64);
        EXPECT_EQ(heap.reservedBytes(), poolSize * 64);
        poolHeapTestFill(grown, poolSize * 64, 8);
        void* shrunk = heap.reallocate(grown, poolSize / 2, align);
        ASSERT_NE(shrunk, nullptr);
        EXPECT_TRUE(heap.isDirectBlock(shrunk));
        EXPECT_TRUE(poolHeapTestAligned(shrunk, align)) << align;
        EXPECT_TRUE(poolHeapTestCheckFill(shrunk, poolSize / 2, 8)) << align;
        EXPECT_EQ(heap.allocatedBytes(), poolSize / 2);
        heap.deallocate(shrunk);
        EXPECT_EQ(heap.directBlockCount(), 0);
        EXPECT_EQ(heap.reservedBytes(), 0u);
    }
}

TEST(PoolHeapTest, UndescribableSizesAreRefused) {
    PoolHeap heap("test", 1 << 20, 0, true);
    EXPECT_EQ(heap.allocate(size_t(1) << 33, 4), nullptr);
    void* p = heap.allocate(10, 4);
    EXPECT_EQ(heap.reallocate(p, size_t(1) << 33, 4), nullptr);
    EXPECT_EQ(heap.blockSize(p), 10u) << "the old block stays";
    heap.deallocate(p);
}

// Freed small blocks are kept by their pool for the next request of their size: handed out again at
// once, left out of the statistics, and given back to the pool's free lists whenever something needs the
// room or looks at the blocks.
TEST_P(PoolHeapKindTest, FreedSmallBlockServesTheNextRequestOfItsSizeAndCountsNowhere) {
    PoolHeap heap("test", 1 << 20, 0, GetParam());
    void* fence = heap.allocate(10, 4);
    void* a = heap.allocate(200, 16);
    heap.deallocate(a);
    EXPECT_EQ(heap.allocatedBytes(), 10u);
    EXPECT_EQ(heap.liveAllocationCount(), 1);
    EXPECT_EQ(heap.usedBytes(), 10u + PoolHeap::kBlockOverheadBytes);

    // A request a little smaller, with another alignment, fits the kept block.
    void* b = heap.allocate(190, 64);
    EXPECT_EQ(heap.findPoolHolding(b), heap.findPoolHolding(a));
    EXPECT_TRUE(poolHeapTestAligned(b, 64));
    EXPECT_EQ(heap.blockSize(b), 190u);
    EXPECT_EQ(heap.allocatedBytes(), 200u);
    poolHeapTestFill(b, 190, 3);
    EXPECT_TRUE(heap.checkConsistency());
    EXPECT_TRUE(poolHeapTestCheckFill(b, 190, 3));
    heap.deallocate(b);
    heap.deallocate(fence);
    EXPECT_EQ(heap.poolCount(false), 0) << "kept blocks do not hold their pool";
    EXPECT_EQ(heap.reservedBytes(), 0u);
}

// A request whose own kept list is empty takes a kept block of one of the lists just above it (within the
// reach), the same block in an unlocked and in a thread-safe heap; a block further up is left kept and the
// request gets a new block.
// A pool whose budget leaves no room for a run of the request's class: a kept block within reach above
// serves the request. The 8 KB pool's budget is 4 KB, of which fresh runs may fill half, and its kept
// block of 2 KB fills that half.
TEST_P(PoolHeapKindTest, AKeptBlockWithinReachAboveServesARequestWhenNoRunFits) {
    constexpr size_t kAlign = 16;
    const auto rawOf = [](void* p) { return static_cast<char*>(p) - 4 - PoolHeap::headerPad(p); };
    for (int above : {1, 4, PoolHeap::kKeptBlockListReach - 1, PoolHeap::kKeptBlockListReach}) {
        PoolHeap heap("test", 8 * 1024, 0, GetParam());
        void* fence = heap.allocate(10, 4);
        void* kept = heap.allocate(2000, kAlign);
        ASSERT_NE(kept, nullptr);
        size_t floor = 0;
        const size_t capacity = PoolHeap::poolBlockCapacity(kept) + 4 + PoolHeap::headerPad(kept);
        const int keptList = PoolHeap::keptListOfCapacity(capacity, &floor);
        char* keptRaw = rawOf(kept);
        heap.deallocate(kept);
        const size_t keptBytes = heap.findPoolHolding(fence)->keptBytes;
        ASSERT_EQ(keptBytes, floor);
        // The largest size whose request starts its search the given number of lists below the block's.
        size_t size = 0;
        for (size_t s = 1; s < 2000; ++s) {
            if (PoolHeap::firstKeptListOfRequest(s + kAlign + 3) == keptList - above) {
                size = s;
            }
        }
        ASSERT_NE(size, 0u) << above;
        void* p = heap.allocate(size, kAlign);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(poolHeapTestAligned(p, kAlign));
        EXPECT_EQ(PoolHeap::headerSize(p), size);
        const PoolHeap::HeapPool* pool = heap.findPoolHolding(p);
        ASSERT_NE(pool, nullptr);
        if (above < PoolHeap::kKeptBlockListReach) {
            EXPECT_EQ(rawOf(p), keptRaw) << above << " lists above";
            EXPECT_EQ(pool->keptBytes, keptBytes - floor) << "the list's other blocks stay kept";
        } else {
            // Not a kept block: the rest of the pool is too small, so the pool gave its kept block back
            // and the TLSF structure served the request.
            EXPECT_EQ(pool->keptBytes, 0u) << above << " lists above is beyond the reach";
        }
        EXPECT_TRUE(heap.checkConsistency());
        heap.deallocate(p);
        heap.deallocate(fence);
        EXPECT_EQ(heap.poolCount(false), 0);
    }
}

// A request whose own kept list is empty takes a run of fresh blocks of exactly its class's least capacity,
// cut one after another from one free block, and leaves a kept block of a list above where it is; the
// next requests of the class take the rest of the run in address order, and each block freed goes back to
// its own class's list, where the next request of the class finds it.
TEST_P(PoolHeapKindTest, AnEmptyKeptListIsRefilledWithARunOfItsOwnClass) {
    constexpr size_t kAlign = 16;
    constexpr size_t kSize = 100;
    const auto rawOf = [](void* p) { return static_cast<char*>(p) - 4 - PoolHeap::headerPad(p); };
    PoolHeap heap("test", 1 << 20, 0, GetParam());
    void* fence = heap.allocate(10, 4);
    const int list = PoolHeap::firstKeptListOfRequest(kSize + kAlign + 3);
    // A kept block one list above the request's own.
    size_t above = 0;
    for (size_t s = 1; s < 1000 && above == 0; ++s) {
        if (PoolHeap::firstKeptListOfRequest(s + kAlign + 3) == list + 1) {
            above = s;
        }
    }
    ASSERT_NE(above, 0u);
    void* upper = heap.allocate(above, kAlign);
    char* upperRaw = rawOf(upper);
    heap.deallocate(upper);

    const size_t floor = PoolHeap::keptListFloor(list);
    const size_t stride = floor + 8; // the TLSF size word in front of each block of the run
    // About 1 KB of a 1 MB pool, between 2 and 16 blocks.
    const size_t run = std::min<size_t>(16, std::max<size_t>(2, 1024 / floor));
    std::vector<void*> blocks;
    for (size_t i = 0; i < run; ++i) {
        void* p = heap.allocate(kSize, kAlign);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(poolHeapTestAligned(p, kAlign));
        EXPECT_EQ(heap.blockSize(p), kSize);
        EXPECT_NE(rawOf(p), upperRaw) << "the kept block of the list above stays kept";
        size_t capacityFloor = 0;
        EXPECT_EQ(PoolHeap::keptListOfCapacity(PoolHeap::poolBlockCapacity(p) + 4 + PoolHeap::headerPad(p),
                                               &capacityFloor),
                  list)
            << "block " << i << " is of the request's own class";
        if (i > 0) {
            EXPECT_EQ(rawOf(p), rawOf(blocks.back()) + stride) << "block " << i << " follows the one before";
        }
        poolHeapTestFill(p, kSize, static_cast<uint32_t>(i));
        blocks.push_back(p);
    }
    // Freed, a block of the run serves the next request of its class.
    void* middle = blocks[run / 2];
    heap.deallocate(middle);
    void* again = heap.allocate(kSize - 1, kAlign);
    EXPECT_EQ(again, middle);
    blocks[run / 2] = again;
    poolHeapTestFill(again, kSize - 1, 99);
    for (size_t i = 0; i < run; ++i) {
        EXPECT_TRUE(poolHeapTestCheckFill(blocks[i], i == run / 2 ? kSize - 1 : kSize,
                                          i == run / 2 ? 99 : static_cast<uint32_t>(i)));
    }
    EXPECT_EQ(heap.liveAllocationCount(), static_cast<int32_t>(run) + 1);
    EXPECT_EQ(heap.allocatedBytes(), (run - 1) * kSize + (kSize - 1) + 10);
    EXPECT_TRUE(heap.checkConsistency());
    const PoolHeapTestHistograms counted = poolHeapTestCountBlocks(heap);
    EXPECT_EQ(counted.usedTotal, run + 1);
    for (void* p : blocks) {
        heap.deallocate(p);
    }
    heap.deallocate(fence);
    EXPECT_EQ(heap.poolCount(false), 0);
    EXPECT_EQ(heap.reservedBytes(), 0u);
}

// Sizes across the kept classes, allocated and freed in three orders (last in first out, first in first
// out, random), against the test's own record of every block: the bytes written stay, each block has its
// size and alignment, the statistics equal a recount, the used-block histogram counts the live blocks and
// the heap stays consistent. A pointer the heap never handed out is refused and changes nothing.
TEST_P(PoolHeapKindTest, MixedSizesAndFreeOrdersKeepEveryBlockAndTheStatistics) {
    const size_t aligns[] = {4, 8, 16, 32, 64};
    for (int order = 0; order < 3; ++order) {
        PoolHeap heap("test", 1 << 20, 1024, GetParam());
        std::mt19937 rng(77 + order);
        struct Live {
            void* p;
            size_t size;
            uint32_t seed;
        };
        std::vector<Live> live;
        for (int round = 0; round < 6; ++round) {
            for (int i = 0; i < 300; ++i) {
                const size_t size = 1 + rng() % 3000;
                const size_t align = aligns[rng() % 5];
                void* p = heap.allocate(size, align);
                ASSERT_NE(p, nullptr);
                ASSERT_TRUE(poolHeapTestAligned(p, align)) << size << " " << align;
                ASSERT_EQ(heap.blockSize(p), size);
                const uint32_t seed = static_cast<uint32_t>(round * 1000 + i);
                poolHeapTestFill(p, size, seed);
                live.push_back({p, size, seed});
            }
            // Free about two thirds in the order of the case.
            for (size_t n = live.size() * 2 / 3; n > 0; --n) {
                const size_t at = order == 0 ? live.size() - 1 : order == 1 ? 0 : rng() % live.size();
                ASSERT_TRUE(poolHeapTestCheckFill(live[at].p, live[at].size, live[at].seed))
                    << "order " << order << " round " << round;
                heap.deallocate(live[at].p);
                live.erase(live.begin() + static_cast<long>(at));
            }
            size_t bytes = 0;
            for (const Live& l : live) {
                ASSERT_TRUE(poolHeapTestCheckFill(l.p, l.size, l.seed)) << "order " << order;
                bytes += l.size;
            }
            EXPECT_EQ(heap.allocatedBytes(), bytes);
            EXPECT_EQ(heap.liveAllocationCount(), static_cast<int32_t>(live.size()));
            EXPECT_EQ(heap.usedBytes(), bytes + live.size() * PoolHeap::kBlockOverheadBytes);
            EXPECT_TRUE(heap.checkConsistency()) << "order " << order << " round " << round;
            EXPECT_EQ(poolHeapTestCountBlocks(heap).usedTotal, live.size());
        }
        int local = 0;
        EXPECT_FALSE(heap.tryDeallocate(&local));
        EXPECT_EQ(heap.liveAllocationCount(), static_cast<int32_t>(live.size()));
        for (const Live& l : live) {
            heap.deallocate(l.p);
        }
        EXPECT_EQ(heap.allocatedBytes(), 0u);
        EXPECT_EQ(heap.reservedBytes(), 0u);
        EXPECT_EQ(heap.poolCount(true) + heap.poolCount(false), 0);
    }
}

// The kept lists follow the TLSF mapping: a freed block is filed under the list of its capacity, the
// budget counts the list's least capacity, and a request searches from the first list whose every block
// holds it, as the TLSF search would.
TEST(PoolHeapTest, KeptListsFollowTheTlsfMapping) {
    for (size_t capacity = 0; capacity < PoolHeap::kKeptBlockCapacityEnd; capacity += TlsfHeap::kAlignSize) {
        int fl = 0;
        int sl = 0;
        tlsf_detail::mappingInsert(capacity, &fl, &sl);
        size_t floor = 0;
        const int list = PoolHeap::keptListOfCapacity(capacity, &floor);
        EXPECT_EQ(list, fl * TlsfHeap::kSlIndexCount + sl) << capacity;
        ASSERT_LT(list, PoolHeap::kKeptBlockLists) << capacity;
        EXPECT_EQ(PoolHeap::keptListFloor(list), floor) << capacity;
        // The least capacity of the list: its own mapping is the list, one granule less is below it.
        EXPECT_LE(floor, capacity);
        tlsf_detail::mappingInsert(floor, &fl, &sl);
        EXPECT_EQ(fl * TlsfHeap::kSlIndexCount + sl, list) << capacity;
        if (floor >= TlsfHeap::kAlignSize) {
            tlsf_detail::mappingInsert(floor - TlsfHeap::kAlignSize, &fl, &sl);
            EXPECT_LT(fl * TlsfHeap::kSlIndexCount + sl, list) << capacity;
        }
    }
    for (size_t request = 0; request < PoolHeap::kKeptBlockCapacityEnd; ++request) {
        int fl = 0;
        int sl = 0;
        tlsf_detail::mappingSearch(tlsf_detail::adjustRequest(request == 0 ? 1 : request), &fl, &sl);
        const int first = fl * TlsfHeap::kSlIndexCount + sl;
        const int list = PoolHeap::firstKeptListOfRequest(request);
        EXPECT_EQ(list, first < PoolHeap::kKeptBlockLists ? first : PoolHeap::kKeptBlockLists) << request;
        EXPECT_GE(PoolHeap::keptListFloor(list), request) << "every block of the list holds the request";
        // The allocation path looks the list up before rounding the request (size + align + 3).
        if (request >= 3) {
            const size_t rounded = PoolHeap::roundedRequest(request - 3, 0);
            if (rounded < PoolHeap::kKeptBlockCapacityEnd) {
                EXPECT_EQ(PoolHeap::firstKeptListOfRequest(rounded), list) << request;
            } else {
                EXPECT_EQ(list, PoolHeap::kKeptBlockLists) << request << " rounds past the kept sizes";
            }
        }
    }
}

TEST(PoolHeapTest, KeptBlocksMergeBackWhenALargerRequestNeedsTheirRoom) {
    const size_t poolSize = 64 * 1024;
    PoolHeap heap("test", poolSize, 0, false);
    std::vector<void*> blocks;
    while (blocks.empty() || heap.findPoolHolding(blocks.back()) == heap.findPoolHolding(blocks.front())) {
        blocks.push_back(heap.allocate(200, 16));
    }
    // The pool is full; the block that went to a second pool goes, and so do all but the first block of
    // the full pool.
    heap.deallocate(blocks.back());
    blocks.pop_back();
    ASSERT_EQ(heap.poolCount(false), 1);
    for (size_t i = 1; i < blocks.size(); ++i) {
        heap.deallocate(blocks[i]);
    }
    // Only the freed blocks merged together hold this.
    void* large = heap.allocate(poolSize / 2, 16);
    EXPECT_FALSE(heap.isDirectBlock(large));
    EXPECT_EQ(heap.findPoolHolding(large), heap.findPoolHolding(blocks[0]));
    EXPECT_EQ(heap.poolCount(false), 1);
    EXPECT_TRUE(heap.checkConsistency());
    heap.deallocate(large);
    heap.deallocate(blocks[0]);
    EXPECT_EQ(heap.poolCount(false), 0);
}

TEST(PoolHeapTest, KeptBlocksAreFreeBlocksToTheHistogramsAndToAGrowingNeighbour) {
    PoolHeap heap("test", 64 * 1024, 0, false);
    void* a = heap.allocate(100, 4);
    void* b = heap.allocate(100, 4);
    void* c = heap.allocate(100, 4);
    heap.deallocate(b);
    const PoolHeapTestHistograms counted = poolHeapTestCountBlocks(heap);
    EXPECT_EQ(counted.usedTotal, 2u);
    EXPECT_EQ(counted.freeTotal, 2u) << "the freed block and the rest of the pool";

    heap.deallocate(a);
    heap.deallocate(c);
    EXPECT_EQ(heap.poolCount(false), 0);

    // Kept, a middle block still lets its neighbour grow in place (the second and third blocks come from
    // one run of their class, right after the first).
    void* d = heap.allocate(100, 4);
    void* e = heap.allocate(100, 4);
    void* f = heap.allocate(100, 4);
    heap.deallocate(e);
    poolHeapTestFill(d, 100, 4);
    void* grown = heap.reallocate(d, 200, 4);
    EXPECT_EQ(grown, d);
    EXPECT_TRUE(poolHeapTestCheckFill(grown, 100, 4));
    EXPECT_TRUE(heap.checkConsistency());
    heap.deallocate(grown);
    heap.deallocate(f);
    EXPECT_EQ(heap.poolCount(false), 0);
}

TEST(PoolHeapTest, ContainsKnowsPoolsAndDirectBlocks) {
    PoolHeap heap("test", 64 * 1024, 0, true);
    void* pooled = heap.allocate(10, 4);
    void* direct = heap.allocate(64 * 1024, 4);
    int local = 0;
    EXPECT_TRUE(heap.contains(pooled));
    EXPECT_TRUE(heap.contains(direct));
    EXPECT_FALSE(heap.contains(&local));
    EXPECT_FALSE(heap.contains(static_cast<char*>(direct) + 8))
        << "a direct block matches its user pointer only";
    EXPECT_TRUE(heap.isObjectStorage(pooled));
    heap.deallocate(pooled);
    heap.deallocate(direct);
    EXPECT_FALSE(heap.contains(pooled));
}

TEST(PoolHeapTest, RandomWorkloadStaysConsistent) {
    PoolHeap heap("test", 256 * 1024, 1024, false);
    std::mt19937 rng(12345);
    struct Live {
        void* p;
        size_t size;
        uint32_t seed;
    };
    std::vector<Live> live;
    const size_t aligns[] = {4, 8, 16, 32, 64};
    for (int step = 0; step < 20000; ++step) {
        const unsigned action = rng() % 10;
        if (action < 5 || live.empty()) {
            size_t size = rng() % 6000;
            if (rng() % 50 == 0) {
                size = 70000 + rng() % 100000; // direct blocks
            }
            size_t align = aligns[rng() % 5];
            void* p = heap.allocate(size, align);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(poolHeapTestAligned(p, align));
            uint32_t seed = static_cast<uint32_t>(step);
            poolHeapTestFill(p, size, seed);
            live.push_back({p, size, seed});
        } else if (action < 8) {
            size_t i = rng() % live.size();
            ASSERT_TRUE(poolHeapTestCheckFill(live[i].p, live[i].size, live[i].seed)) << "step " << step;
            heap.deallocate(live[i].p);
            live[i] = live.back();
            live.pop_back();
        } else {
            size_t i = rng() % live.size();
            size_t size = rng() % 8000;
            size_t align = aligns[rng() % 5];
            void* p = heap.reallocate(live[i].p, size, align);
            ASSERT_NE(p, nullptr);
            ASSERT_TRUE(poolHeapTestAligned(p, align));
            size_t keep = size < live[i].size ? size : live[i].size;
            ASSERT_TRUE(poolHeapTestCheckFill(p, keep, live[i].seed)) << "step " << step;
            poolHeapTestFill(p, size, live[i].seed);
            live[i] = {p, size, live[i].seed};
        }
        if (step % 2000 == 0) {
            ASSERT_TRUE(heap.checkConsistency()) << "step " << step;
        }
    }
    size_t expected = 0;
    for (const Live& l : live) {
        expected += l.size;
    }
    EXPECT_EQ(heap.allocatedBytes(), expected);
    EXPECT_EQ(heap.liveAllocationCount(), static_cast<int32_t>(live.size()));
    EXPECT_EQ(heap.usedBytes(), expected + live.size() * PoolHeap::kBlockOverheadBytes);
    for (const Live& l : live) {
        heap.deallocate(l.p);
    }
    EXPECT_EQ(heap.reservedBytes(), 0u);
    EXPECT_EQ(heap.poolCount(true) + heap.poolCount(false), 0);
}

// Four threads share one thread-safe heap: each allocates blocks of mixed sizes (its kept lists refilled
// by runs as they empty), frees most of its own and hands the rest to the next thread, which checks and
// frees them. Every block keeps its bytes, and the heap ends empty and consistent.
TEST(PoolHeapTest, AThreadSafeHeapSharedByFourThreadsKeepsEveryBlock) {
    constexpr int kThreads = 4;
    constexpr int kBlocks = 600;
    PoolHeap heap("test", 1 << 20, 0, true);
    struct Block {
        void* p;
        size_t size;
        uint32_t seed;
    };
    std::vector<Block> handed[kThreads];
    std::vector<std::thread> threads;
    std::vector<int> faults(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 rng(500 + t);
            std::vector<Block> own;
            for (int i = 0; i < kBlocks; ++i) {
                const size_t size = 1 + rng() % 2000;
                void* p = heap.allocate(size, 16);
                if (p == nullptr || !poolHeapTestAligned(p, 16) || heap.blockSize(p) != size) {
                    ++faults[t];
                    continue;
                }
                const uint32_t seed = static_cast<uint32_t>(t * 10000 + i);
                poolHeapTestFill(p, size, seed);
                own.push_back({p, size, seed});
                if (rng() % 3 == 0) {
                    const size_t at = rng() % own.size();
                    faults[t] += poolHeapTestCheckFill(own[at].p, own[at].size, own[at].seed) ? 0 : 1;
                    heap.deallocate(own[at].p);
                    own[at] = own.back();
                    own.pop_back();
                }
            }
            handed[(t + 1) % kThreads] = std::move(own);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    threads.clear();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(faults[t], 0) << "thread " << t;
    }
    size_t bytes = 0;
    size_t count = 0;
    for (const std::vector<Block>& blocks : handed) {
        for (const Block& b : blocks) {
            bytes += b.size;
        }
        count += blocks.size();
    }
    EXPECT_EQ(heap.allocatedBytes(), bytes);
    EXPECT_EQ(heap.liveAllocationCount(), static_cast<int32_t>(count));
    EXPECT_TRUE(heap.checkConsistency());
    std::vector<int> badFills(kThreads, 0);
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (const Block& b : handed[t]) {
                badFills[t] += poolHeapTestCheckFill(b.p, b.size, b.seed) ? 0 : 1;
                heap.deallocate(b.p);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(badFills[t], 0) << "blocks handed to thread " << t;
    }
    EXPECT_EQ(heap.allocatedBytes(), 0u);
    EXPECT_EQ(heap.liveAllocationCount(), 0);
    EXPECT_EQ(heap.reservedBytes(), 0u);
}

TEST(PoolHeapTest, HistogramsCountFreeAndUsedBlocks) {
    PoolHeap heap("test", 64 * 1024, 0, false);
    void* a = heap.allocate(100, 4);
    void* b = heap.allocate(3000, 4);
    const PoolHeapTestHistograms counted = poolHeapTestCountBlocks(heap);
    EXPECT_EQ(counted.usedTotal, 2u);
    EXPECT_EQ(counted.freeTotal, 1u);
    EXPECT_EQ(counted.used[6], 1u);  // a 112-byte block
    EXPECT_EQ(counted.used[11], 1u); // a 3072-byte block
    EXPECT_EQ(counted.free[15], 1u) << "the rest of the pool, clamped into the last counter";
    heap.deallocate(a);
    heap.deallocate(b);
}

// A batch takes the front pool's kept blocks first, then cuts the rest out of one free block; every block is
// one of its own, of the size asked for, and goes back alone.
TEST_P(PoolHeapKindTest, BatchTakesKeptBlocksThenOneRunAndEachBlockIsFreedAlone) {
    PoolHeap heap("test", 1 << 20, 0, GetParam());
    PoolHeap::CachedBlockLedger* ledger = PoolHeap::claimCachedBlockLedger();
    ASSERT_NE(ledger, nullptr);
    ledger->heap.store(&heap, std::memory_order_relaxed);
    constexpr size_t kSize = 100;
    constexpr size_t kAlign = 16;
    void* fence = heap.allocate(10, 4);
    void* freed[3];
    for (void*& p : freed) {
        p = heap.allocate(kSize, kAlign);
    }
    for (void* p : freed) {
        heap.deallocate(p);
    }
    constexpr int kCount = 40;
    void* out[kCount] = {};
    ASSERT_EQ(heap.allocateBatch(kSize, kAlign, out, kCount, ledger), kCount);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NE(std::find(out, out + kCount, freed[i]), out + kCount)
            << "kept block " << i << " comes first";
    }
    for (int i = 0; i < kCount; ++i) {
        EXPECT_TRUE(poolHeapTestAligned(out[i], kAlign)) << i;
        EXPECT_EQ(heap.blockSize(out[i]), kSize) << i;
        EXPECT_EQ(heap.findPoolHolding(out[i]), heap.findPoolHolding(fence)) << i;
        poolHeapTestFill(out[i], kSize, static_cast<uint32_t>(i));
    }
    EXPECT_TRUE(heap.checkConsistency());
    for (int i = 0; i < kCount; ++i) {
        EXPECT_TRUE(poolHeapTestCheckFill(out[i], kSize, static_cast<uint32_t>(i)))
            << "block " << i << " overlaps";
    }
    // Every other block first, so that each free meets used neighbours, then the rest.
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = pass; i < kCount; i += 2) {
            heap.deallocateBatch(&out[i], 1, ledger);
        }
        EXPECT_TRUE(heap.checkConsistency()) << "pass " << pass;
    }
    heap.releaseCachedBlockLedger(ledger);
    heap.deallocate(fence);
    EXPECT_EQ(heap.poolCount(false), 0);
    EXPECT_EQ(heap.reservedBytes(), 0u);
}

// TLSF itself.

class TlsfHeapTest : public testing::Test {
protected:
    void SetUp() override { memory = allocateFromSystemHeap(kBytes); }
    void TearDown() override { freeToSystemHeap(memory); }
    static constexpr size_t kBytes = 128 * 1024;
    void* memory = nullptr;
};

TEST_F(TlsfHeapTest, PoolSizeBoundsAreChecked) {
    EXPECT_EQ(TlsfHeap::create(memory, TlsfHeap::minPoolBytes() - 1), nullptr);
    TlsfHeap* heap = TlsfHeap::create(memory, TlsfHeap::minPoolBytes());
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(TlsfHeap::initialFreeBlockBytes(TlsfHeap::minPoolBytes()), TlsfHeap::kBlockSizeMin);
    EXPECT_EQ(TlsfHeap::maxPoolBytes() - TlsfHeap::minPoolBytes(),
              TlsfHeap::kBlockSizeMax - TlsfHeap::kBlockSizeMin);
    // A pool of the smallest size holds exactly one minimum block.
    void* only = heap->allocate(1);
    EXPECT_NE(only, nullptr);
    EXPECT_EQ(heap->allocate(1), nullptr);
    EXPECT_EQ(heap->check(), 0);
}

TEST_F(TlsfHeapTest, RequestsOfZeroOrTheMaximumFail) {
    TlsfHeap* heap = TlsfHeap::create(memory, kBytes);
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(heap->allocate(0), nullptr);
    EXPECT_EQ(heap->allocate(TlsfHeap::kBlockSizeMax), nullptr);
    void* p = heap->allocate(1);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(TlsfHeap::usableSize(p), TlsfHeap::kBlockSizeMin);
    EXPECT_EQ(TlsfHeap::usableSize(heap->allocate(100)), 104u) << "rounded up to the 8-byte granularity";
}

TEST_F(TlsfHeapTest, FreedNeighboursMergeBackIntoOneBlock) {
    TlsfHeap* heap = TlsfHeap::create(memory, kBytes);
    ASSERT_NE(heap, nullptr);
    std::vector<void*> blocks;
    for (int i = 0; i < 50; ++i) {
        blocks.push_back(heap->allocate(100 + i * 13));
    }
    // Free in an order that exercises merging with the previous and the next block.
    for (size_t i = 0; i < blocks.size(); i += 2) {
        heap->free(blocks[i]);
    }
    EXPECT_EQ(heap->check(), 0);
    for (size_t i = 1; i < blocks.size(); i += 2) {
        heap->free(blocks[i]);
    }
    EXPECT_EQ(heap->check(), 0);
    int freeBlocks = 0;
    size_t freeBytes = 0;
    struct Count {
        int* blocks;
        size_t* bytes;
    } count{&freeBlocks, &freeBytes};
    EXPECT_EQ(heap->walkPool(
                  [](void*, size_t size, bool used, void* user) {
                      auto* c = static_cast<Count*>(user);
                      if (!used) {
                          ++*c->blocks;
                          *c->bytes += size;
                      }
                  },
                  &count),
              0);
    EXPECT_EQ(freeBlocks, 1);
    EXPECT_EQ(freeBytes, TlsfHeap::initialFreeBlockBytes(kBytes));
}

TEST_F(TlsfHeapTest, ReallocateGrowsInPlaceShrinksBySplittingAndMovesOtherwise) {
    TlsfHeap* heap = TlsfHeap::create(memory, kBytes);
    ASSERT_NE(heap, nullptr);
    void* a = heap->allocate(64);
    void* b = heap->allocate(64);
    poolHeapTestFill(a, 64, 9);
    heap->free(b);
    void* grown = heap->reallocate(a, 1000);
    EXPECT_EQ(grown, a) << "the free successor is merged";
    void* shrunk = heap->reallocate(grown, 100);
    EXPECT_EQ(shrunk, a);
    EXPECT_EQ(TlsfHeap::usableSize(shrunk), 104u);
    void* fence = heap->allocate(64);
    void* moved = heap->reallocate(shrunk, 5000);
    EXPECT_NE(moved, shrunk);
    EXPECT_TRUE(poolHeapTestCheckFill(moved, 64, 9));
    EXPECT_EQ(heap->reallocate(moved, TlsfHeap::kBlockSizeMax), nullptr);
    EXPECT_TRUE(poolHeapTestCheckFill(moved, 64, 9)) << "a failed resize keeps the block";
    heap->free(fence);
    heap->free(moved);
    EXPECT_EQ(heap->check(), 0);
}

TEST_F(TlsfHeapTest, CheckReportsACorruptedFreeList) {
    TlsfHeap* heap = TlsfHeap::create(memory, kBytes);
    ASSERT_NE(heap, nullptr);
    void* a = heap->allocate(200);
    void* b = heap->allocate(200);
    heap->free(a);
    EXPECT_EQ(heap->check(), 0);
    // Mark the freed block as following a free block, which merging never leaves behind.
    auto* sizeWord = reinterpret_cast<size_t*>(static_cast<char*>(a) - sizeof(size_t));
    *sizeWord |= 2;
    EXPECT_LT(heap->check(), 0);
    *sizeWord &= ~size_t(2);
    EXPECT_EQ(heap->check(), 0);
    heap->free(b);
}

// A run is cut out of one free block: as many blocks as asked when one free block holds them, else half as
// many and so on; its blocks follow one another and are freed one by one.
struct TlsfRunCase {
    const char* name;
    int blocksThatFit; // the pool's one free block holds this many blocks of the run's size, then a remainder
    size_t remainder;  // bytes left after them (0: an exact fit; below a header, they go with the last block)
    int asked;
};

TEST_F(TlsfHeapTest, RunsAreCutFromOneFreeBlockAndFreedAlone) {
    constexpr size_t kSize = 64;
    constexpr size_t kStride = kSize + TlsfHeap::kBlockHeaderOverhead;
    const TlsfRunCase cases[] = {
        {"room for all", 100, 40, 16},   {"room for five of sixteen", 5, 0, 16},
        {"an exact fit", 4, 0, 4},       {"a remainder too small to split off", 4, 16, 4},
        {"room for one only", 1, 40, 8},
    };
    for (const TlsfRunCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first block's free size is the stride times the blocks, less the last one's header word, plus
        // the remainder.
        const size_t freeBytes =
            kStride * static_cast<size_t>(c.blocksThatFit) - TlsfHeap::kBlockHeaderOverhead + c.remainder;
        const size_t poolBytes = freeBytes + TlsfHeap::controlBytes() + 2 * TlsfHeap::kBlockHeaderOverhead;
        ASSERT_LE(poolBytes, kBytes);
        TlsfHeap* heap = TlsfHeap::create(memory, poolBytes);
        ASSERT_NE(heap, nullptr);
        ASSERT_EQ(TlsfHeap::initialFreeBlockBytes(poolBytes), freeBytes);
        int expected = 0;
        for (int n = c.asked; n >= 2 && expected == 0; n /= 2) {
            expected = n <= c.blocksThatFit ? n : 0;
        }
        std::vector<void*> out(static_cast<size_t>(c.asked), nullptr);
        ASSERT_EQ(heap->allocateRun(kSize, c.asked, out.data()), expected);
        EXPECT_EQ(heap->check(), 0);
        EXPECT_EQ(heap->walkPool(nullptr, nullptr), 0);
        for (int i = 0; i < expected; ++i) {
            if (i > 0) {
                EXPECT_EQ(static_cast<char*>(out[i]) - static_cast<char*>(out[i - 1]),
                          static_cast<ptrdiff_t>(kStride))
                    << i;
            }
            const bool takesTheRest = i + 1 == expected && expected == c.blocksThatFit &&
                                      c.remainder < sizeof(TlsfHeap::BlockHeader);
            EXPECT_EQ(TlsfHeap::usableSize(out[i]), takesTheRest ? kSize + c.remainder : kSize) << i;
            poolHeapTestFill(out[i], TlsfHeap::usableSize(out[i]), static_cast<uint32_t>(i));
        }
        for (int i = 0; i < expected; ++i) {
            EXPECT_TRUE(poolHeapTestCheckFill(out[i], TlsfHeap::usableSize(out[i]), static_cast<uint32_t>(i)))
                << i;
        }
        // What the run left is what one-by-one allocation still finds.
        int more = 0;
        while (heap->allocate(kSize) != nullptr) {
            ++more;
        }
        EXPECT_EQ(expected + more, c.blocksThatFit);
        heap = TlsfHeap::create(memory, poolBytes);
        ASSERT_EQ(heap->allocateRun(kSize, c.asked, out.data()), expected);
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = pass; i < expected; i += 2) {
                heap->free(out[i]);
            }
            EXPECT_EQ(heap->check(), 0);
            EXPECT_EQ(heap->walkPool(nullptr, nullptr), 0);
        }
        // All freed: the pool's one free block again.
        size_t freeSizes[2] = {0, 0};
        EXPECT_EQ(heap->walkPool(
                      [](void*, size_t size, bool used, void* user) {
                          auto* sizes = static_cast<size_t*>(user);
                          if (!used) {
                              ++sizes[0];
                              sizes[1] += size;
                          }
                      },
                      freeSizes),
                  0);
        EXPECT_EQ(freeSizes[0], 1u);
        EXPECT_EQ(freeSizes[1], freeBytes);
    }
}

} // namespace
} // namespace vireo
