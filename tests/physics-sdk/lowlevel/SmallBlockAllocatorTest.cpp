// The small-block allocator and the sorted slab array: which pool each size goes to (0 to 32 bytes in four
// classes, larger sizes to the hooks); a fresh slab hands out its blocks in ascending address order; a freed
// block is the next one handed out; a slab's blocks used up, the next allocation takes a second slab; blocks
// of several threads never overlap; the sorted array keeps ascending order, refuses duplicates and grows to
// 2n + 1. The proxy index list on it: inline, then capacity 4, 8 and on, removal by swap with the last.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/ProxyIndexList.h"
#include "physics-sdk/lowlevel/SmallBlockAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

struct SizeClassCase {
    size_t size;
    size_t classBytes; // 0: served by the hooks
};

namespace {

// Gives each pool a slab, so that later allocations from it reach the hooks only when they are too large.
void smallBlockWarmPools() {
    for (size_t size : {size_t{8}, size_t{16}, size_t{32}}) {
        smallBlockFree(smallBlockAllocate(size), size);
    }
}

std::vector<uint16_t> proxyListEntries(const ProxyIndexList& list) {
    std::vector<uint16_t> entries;
    list.forEach([&](uint16_t index) { entries.push_back(index); });
    return entries;
}

} // namespace

class SmallBlockAllocatorTest : public LowLevelLayerFixture,
                                public ::testing::WithParamInterface<SizeClassCase> {};

class SmallBlockPoolTest : public LowLevelLayerFixture {};

TEST_P(SmallBlockAllocatorTest, EachSizeGoesToItsClass) {
    const SizeClassCase c = GetParam();
    const int64_t hookCalls = CountingHooks::allocations.load();
    const int64_t liveBefore = CountingHooks::liveBlocks.load();
    void* block = smallBlockAllocate(c.size);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x5A, c.size);
    const SmallBlockPool* pool = smallBlockPoolFor(c.size);
    if (c.classBytes == 0) {
        EXPECT_EQ(pool, nullptr);
        EXPECT_EQ(CountingHooks::allocations.load(), hookCalls + 1);
        EXPECT_EQ(CountingHooks::lastSize.load(), c.size);
        smallBlockFree(block, c.size);
        EXPECT_EQ(CountingHooks::liveBlocks.load(), liveBefore);
        return;
    }
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->blockBytes, std::max(c.classBytes, sizeof(void*)));
    EXPECT_EQ(pool->slabs.count, 1u);
    EXPECT_EQ(block, pool->slabs.data[0]) << "a fresh slab hands out its lowest block first";
    // Every size of the class shares the pool: the next one is the following block.
    void* next = smallBlockAllocate(c.classBytes);
    EXPECT_EQ(static_cast<char*>(next), static_cast<char*>(block) + pool->blockBytes);
    smallBlockFree(next, c.classBytes);
    smallBlockFree(block, c.size);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmallBlockAllocatorTest,
                         ::testing::Values(SizeClassCase{0, 4}, SizeClassCase{4, 4}, SizeClassCase{5, 8},
                                           SizeClassCase{8, 8}, SizeClassCase{9, 16}, SizeClassCase{16, 16},
                                           SizeClassCase{17, 32}, SizeClassCase{32, 32}, SizeClassCase{33, 0},
                                           SizeClassCase{1000, 0}));

TEST_F(SmallBlockPoolTest, AFreedBlockIsTheNextOneHandedOut) {
    void* a = smallBlockAllocate(16);
    void* b = smallBlockAllocate(16);
    void* c = smallBlockAllocate(16);
    smallBlockFree(b, 16);
    EXPECT_EQ(smallBlockAllocate(16), b);
    smallBlockFree(a, 16);
    smallBlockFree(c, 16);
    EXPECT_EQ(smallBlockAllocate(16), c);
    EXPECT_EQ(smallBlockAllocate(16), a);
    smallBlockFree(nullptr, 16);
    EXPECT_EQ(smallBlockPoolFor(16)->freeHead, static_cast<char*>(a) + 3 * 16)
        << "freeing null changes nothing";
}

TEST_F(SmallBlockPoolTest, ASlabUsedUpMakesTheNextAllocationTakeASecondSlab) {
    for (size_t classBytes : {size_t{4}, size_t{8}, size_t{16}, size_t{32}}) {
        const SmallBlockPool* pool = smallBlockPoolFor(classBytes);
        const uint32_t perSlab = kSmallBlockSlabBytes / pool->blockBytes;
        std::vector<char*> blocks;
        for (uint32_t i = 0; i < perSlab; ++i) {
            blocks.push_back(static_cast<char*>(smallBlockAllocate(classBytes)));
        }
        EXPECT_EQ(pool->slabs.count, 1u);
        for (uint32_t i = 0; i < perSlab; ++i) {
            EXPECT_EQ(blocks[i], blocks[0] + i * pool->blockBytes);
        }
        const int64_t hookCalls = CountingHooks::allocations.load();
        blocks.push_back(static_cast<char*>(smallBlockAllocate(classBytes)));
        EXPECT_EQ(pool->slabs.count, 2u) << classBytes;
        EXPECT_EQ(CountingHooks::lastSize.load(), kSmallBlockSlabBytes);
        EXPECT_GT(CountingHooks::allocations.load(), hookCalls);
        EXPECT_LT(reinterpret_cast<uintptr_t>(pool->slabs.data[0]),
                  reinterpret_cast<uintptr_t>(pool->slabs.data[1]));
        for (char* block : blocks) {
            smallBlockFree(block, classBytes);
        }
    }
}

TEST_F(SmallBlockPoolTest, BlocksOfThreadsAllocatingAtOnceNeverOverlap) {
    constexpr int kThreads = 8;
    std::vector<std::vector<uint32_t*>> held(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&held, t] {
            for (int round = 0; round < 50; ++round) {
                for (int i = 0; i < 40; ++i) {
                    auto* block = static_cast<uint32_t*>(smallBlockAllocate(16));
                    block[0] = static_cast<uint32_t>(t);
                    block[3] = static_cast<uint32_t>(i);
                    held[t].push_back(block);
                }
                for (size_t i = 0; i + 1 < held[t].size(); i += 2) {
                    smallBlockFree(held[t][i], 16);
                }
                std::vector<uint32_t*> kept;
                for (size_t i = 1; i < held[t].size(); i += 2) {
                    kept.push_back(held[t][i]);
                }
                held[t] = kept;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<uintptr_t> addresses;
    for (int t = 0; t < kThreads; ++t) {
        for (uint32_t* block : held[t]) {
            EXPECT_EQ(block[0], static_cast<uint32_t>(t));
            addresses.push_back(reinterpret_cast<uintptr_t>(block));
        }
    }
    std::sort(addresses.begin(), addresses.end());
    for (size_t i = 1; i < addresses.size(); ++i) {
        EXPECT_GE(addresses[i] - addresses[i - 1], 16u);
    }
    for (int t = 0; t < kThreads; ++t) {
        for (uint32_t* block : held[t]) {
            smallBlockFree(block, 16);
        }
    }
}

TEST_F(SmallBlockPoolTest, TheSortedArrayKeepsAscendingOrderAndRefusesDuplicates) {
    SortedPointerArray array;
    array.reserve(4);
    EXPECT_EQ(array.capacity, 4u);
    std::mt19937 random(99);
    std::vector<uintptr_t> reference;
    std::vector<uint32_t> capacities{array.capacity};
    for (int i = 0; i < 200; ++i) {
        const uintptr_t value = (random() % 500 + 1) * 8;
        uint32_t position = 0;
        const bool present = std::find(reference.begin(), reference.end(), value) != reference.end();
        EXPECT_EQ(array.insert(reinterpret_cast<void*>(value), &position), !present);
        if (!present) {
            reference.insert(std::upper_bound(reference.begin(), reference.end(), value), value);
        }
        EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data[position]), value);
        if (array.capacity != capacities.back()) {
            EXPECT_EQ(array.capacity, 2 * capacities.back() + 1);
            capacities.push_back(array.capacity);
        }
    }
    ASSERT_EQ(array.count, reference.size());
    for (uint32_t i = 0; i < array.count; ++i) {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(array.data[i]), reference[i]);
    }
    array.release();
}

TEST_F(SmallBlockPoolTest, AProxyListMovesFromInlineToCapacityFourThenEight) {
    smallBlockWarmPools();
    ProxyIndexList list;
    list.add(7);
    list.add(9);
    EXPECT_FALSE(list.hasArray());
    EXPECT_EQ(proxyListEntries(list), (std::vector<uint16_t>{7, 9}));
    const void* eightByteHead = smallBlockPoolFor(8)->freeHead;
    list.add(12);
    ASSERT_TRUE(list.hasArray());
    EXPECT_EQ(list.capacity(), 4);
    EXPECT_EQ(proxyListEntries(list), (std::vector<uint16_t>{7, 9, 12}));
    EXPECT_EQ(static_cast<const void*>(list.items()), eightByteHead) << "four entries take an 8-byte block";
    list.add(3);
    EXPECT_EQ(list.capacity(), 4);
    list.add(5);
    EXPECT_EQ(list.capacity(), 8);
    EXPECT_EQ(proxyListEntries(list), (std::vector<uint16_t>{7, 9, 12, 3, 5}));
    list.release();
    EXPECT_FALSE(list.hasArray());
}

TEST_F(SmallBlockPoolTest, AProxyListGrowsByDoublingIntoTheHooksFromThirtyTwoEntries) {
    smallBlockWarmPools();
    ProxyIndexList list;
    std::vector<uint16_t> reference;
    for (uint16_t i = 0; i < 70; ++i) {
        const uint16_t before = list.capacity();
        const int64_t hookCalls = CountingHooks::allocations.load();
        list.add(static_cast<uint16_t>(i * 3));
        reference.push_back(static_cast<uint16_t>(i * 3));
        if (list.capacity() != before && before != 0) {
            EXPECT_EQ(list.capacity(), 2 * before);
            // Arrays of 32 entries and more are 64 bytes and more: past the largest class.
            EXPECT_EQ(CountingHooks::allocations.load() > hookCalls, list.capacity() >= 32)
                << list.capacity();
        }
    }
    EXPECT_EQ(list.capacity(), 128);
    EXPECT_EQ(proxyListEntries(list), reference);
    list.release();
}

TEST_F(SmallBlockPoolTest, RemovingFromAProxyListMovesTheLastEntryIntoTheHole) {
    ProxyIndexList list;
    list.add(7);
    list.add(9);
    list.add(12);
    list.remove(7);
    EXPECT_EQ(proxyListEntries(list), (std::vector<uint16_t>{12, 9}));
    list.remove(40);
    EXPECT_EQ(proxyListEntries(list), (std::vector<uint16_t>{12, 9}));
    list.remove(9);
    list.remove(12);
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.hasArray()) << "an emptied array stays an array";
    list.add(4);
    EXPECT_EQ(proxyListEntries(list), (std::vector<uint16_t>{4}));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_TRUE(list.hasArray());
    list.release();
}

TEST_F(SmallBlockPoolTest, AnInlineProxyListEmptiesTheSlotThatHeldTheIndex) {
    ProxyIndexList list;
    list.add(7);
    list.add(9);
    list.remove(7);
    EXPECT_EQ(proxyListEntries(list), (std::vector<uint16_t>{9}));
    list.add(3);
    EXPECT_EQ(proxyListEntries(list), (std::vector<uint16_t>{3, 9}));
    list.remove(8);
    EXPECT_EQ(proxyListEntries(list), (std::vector<uint16_t>{3, 9}));
    list.remove(9);
    EXPECT_EQ(proxyListEntries(list), (std::vector<uint16_t>{3}));
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_FALSE(list.hasArray());
    list.release();
}
