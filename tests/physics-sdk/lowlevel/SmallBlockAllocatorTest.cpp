// The small-block allocator and the sorted slab array: which pool each size goes to (0 to 32 bytes in four
// classes, larger sizes to the hooks); a fresh slab hands out its blocks in ascending address order; a freed
// block is the next one handed out; a slab's blocks used up, the next allocation takes a second slab; blocks
// of several threads never overlap; against the test's record of every live block, under mixed sizes and
// free orders (last in first out, first in first out, random) and on four threads that free each other's
// blocks: no two live blocks overlap, each lies on a block boundary of its own pool's slabs, its bytes stay
// its own, and each pool's slabs and free list match the record; the sorted array keeps ascending order,
// refuses duplicates and grows to 2n + 1. The proxy index list on it: inline, then capacity 4, 8 and on,
// removal by swap with the last.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/ProxyIndexList.h"
#include "physics-sdk/lowlevel/SmallBlockAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <random>
#include <set>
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

namespace {

// The test's own record of every live block: its address, the size asked for and the byte it was filled
// with, and for each class the most blocks it held at once.
struct SmallBlockModel {
    struct Live {
        size_t size;
        unsigned char fill;
        uint64_t serial; // the order of allocation
    };
    std::map<uintptr_t, Live> live;
    uint64_t allocations = 0;
    size_t liveOfClass[kSmallBlockPoolCount] = {};
    size_t peakOfClass[kSmallBlockPoolCount] = {};
    size_t liveLarge = 0;
};

// The class a size belongs to by the table (4, 8, 16, 32 bytes), or kSmallBlockPoolCount past 32.
uint32_t smallBlockModelClass(size_t size) {
    const size_t limits[kSmallBlockPoolCount] = {4, 8, 16, 32};
    for (uint32_t i = 0; i < kSmallBlockPoolCount; ++i) {
        if (size <= limits[i]) {
            return i;
        }
    }
    return kSmallBlockPoolCount;
}

size_t smallBlockModelClassSize(uint32_t sizeClass) {
    return size_t{4} << sizeClass;
}

// The bytes a live block occupies: its class's block for pooled sizes, the size asked for otherwise.
size_t smallBlockModelExtent(size_t size) {
    const uint32_t sizeClass = smallBlockModelClass(size);
    return sizeClass == kSmallBlockPoolCount ? size : smallBlockPoolFor(size)->blockBytes;
}

// True when the block lies in one of its pool's slabs, on a block boundary.
bool smallBlockInOwnSlab(const void* block, size_t size) {
    const SmallBlockPool* pool = smallBlockPoolFor(size);
    const auto at = reinterpret_cast<uintptr_t>(block);
    for (uint32_t i = 0; i < pool->slabs.count; ++i) {
        const auto slab = reinterpret_cast<uintptr_t>(pool->slabs.data[i]);
        if (at >= slab && at < slab + pool->slabBytes) {
            return (at - slab) % pool->blockBytes == 0 && at - slab + pool->blockBytes <= pool->slabBytes;
        }
    }
    return false;
}

void smallBlockModelAllocate(SmallBlockModel& model, size_t size, unsigned char fill) {
    void* block = smallBlockAllocate(size);
    ASSERT_NE(block, nullptr) << size;
    const auto at = reinterpret_cast<uintptr_t>(block);
    EXPECT_EQ(at % sizeof(void*), 0u) << "every block is at least pointer-aligned";
    const uint32_t sizeClass = smallBlockModelClass(size);
    if (sizeClass != kSmallBlockPoolCount) {
        EXPECT_TRUE(smallBlockInOwnSlab(block, size)) << size;
        ++model.liveOfClass[sizeClass];
        model.peakOfClass[sizeClass] = std::max(model.peakOfClass[sizeClass], model.liveOfClass[sizeClass]);
    } else {
        ++model.liveLarge;
    }
    const size_t extent = smallBlockModelExtent(size);
    const auto next = model.live.lower_bound(at);
    if (next != model.live.end()) {
        EXPECT_GE(next->first, at + extent) << "a block overlaps the next live one";
    }
    if (next != model.live.begin()) {
        const auto previous = std::prev(next);
        EXPECT_LE(previous->first + smallBlockModelExtent(previous->second.size), at)
            << "a block overlaps the live one before it";
    }
    std::memset(block, fill, size);
    model.live[at] = SmallBlockModel::Live{size, fill, model.allocations++};
}

void smallBlockModelFree(SmallBlockModel& model, uintptr_t at) {
    const auto found = model.live.find(at);
    ASSERT_NE(found, model.live.end());
    const SmallBlockModel::Live block = found->second;
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    for (size_t i = 0; i < block.size; ++i) {
        ASSERT_EQ(bytes[i], block.fill) << "a live block's bytes changed under it";
    }
    const uint32_t sizeClass = smallBlockModelClass(block.size);
    if (sizeClass != kSmallBlockPoolCount) {
        --model.liveOfClass[sizeClass];
    } else {
        --model.liveLarge;
    }
    model.live.erase(found);
    smallBlockFree(reinterpret_cast<void*>(at), block.size);
}

// The blocks on a pool's free list, each checked to lie in the pool's slabs and to appear once.
size_t smallBlockFreeListLength(size_t classBytes) {
    const SmallBlockPool* pool = smallBlockPoolFor(classBytes);
    std::set<const void*> seen;
    for (const void* block = pool->freeHead; block != nullptr;) {
        EXPECT_TRUE(smallBlockInOwnSlab(block, classBytes));
        EXPECT_TRUE(seen.insert(block).second) << "a block is on its free list twice";
        std::memcpy(&block, block, sizeof(void*));
    }
    return seen.size();
}

// Each pool took a slab only when every block it had was live: its slabs are the peak of its live blocks
// rounded up to whole slabs, and its free list holds every block of them that is not live.
void smallBlockExpectPoolStatistics(const SmallBlockModel& model) {
    for (uint32_t sizeClass = 0; sizeClass < kSmallBlockPoolCount; ++sizeClass) {
        const size_t classBytes = smallBlockModelClassSize(sizeClass);
        const SmallBlockPool* pool = smallBlockPoolFor(classBytes);
        const size_t perSlab = kSmallBlockSlabBytes / std::max(classBytes, sizeof(void*));
        EXPECT_EQ(pool->slabs.count, (model.peakOfClass[sizeClass] + perSlab - 1) / perSlab) << classBytes;
        EXPECT_EQ(smallBlockFreeListLength(classBytes),
                  pool->slabs.count * perSlab - model.liveOfClass[sizeClass])
            << classBytes;
    }
}

enum class SmallBlockFreeOrder { LastInFirstOut, FirstInFirstOut, Random };

} // namespace

TEST_F(SmallBlockPoolTest, MixedSizesAndFreeOrdersKeepEveryBlockApartAndThePoolsCounted) {
    std::mt19937 random(14603);
    SmallBlockModel model;
    const int64_t hookBlocksBefore = CountingHooks::liveBlocks.load();
    size_t slabsBefore = 0;
    for (SmallBlockFreeOrder freeOrder :
         {SmallBlockFreeOrder::LastInFirstOut, SmallBlockFreeOrder::FirstInFirstOut,
          SmallBlockFreeOrder::Random}) {
        for (int round = 0; round < 4; ++round) {
            // Sizes 0 to 40, so that every class and the hooks are asked; a round leaves a third live.
            for (int i = 0; i < 700; ++i) {
                const size_t size = random() % 41;
                smallBlockModelAllocate(model, size, static_cast<unsigned char>(random()));
            }
            // The live blocks in the order they were allocated.
            std::vector<uintptr_t> order;
            for (const auto& entry : model.live) {
                order.push_back(entry.first);
            }
            std::sort(order.begin(), order.end(), [&model](uintptr_t a, uintptr_t b) {
                return model.live.at(a).serial < model.live.at(b).serial;
            });
            if (freeOrder == SmallBlockFreeOrder::LastInFirstOut) {
                std::reverse(order.begin(), order.end());
            } else if (freeOrder == SmallBlockFreeOrder::Random) {
                std::shuffle(order.begin(), order.end(), random);
            }
            for (size_t i = 0; i < order.size() * 2 / 3; ++i) {
                smallBlockModelFree(model, order[i]);
            }
            smallBlockExpectPoolStatistics(model);
            size_t slabs = 0;
            for (uint32_t sizeClass = 0; sizeClass < kSmallBlockPoolCount; ++sizeClass) {
                slabs += smallBlockPoolFor(smallBlockModelClassSize(sizeClass))->slabs.count;
            }
            EXPECT_GE(slabs, slabsBefore) << "slabs are kept until the allocator goes";
            slabsBefore = slabs;
            // The hooks hold the slabs, the four slab arrays and the live blocks past 32 bytes.
            EXPECT_EQ(CountingHooks::liveBlocks.load() - hookBlocksBefore,
                      static_cast<int64_t>(slabs + model.liveLarge))
                << "round " << round;
        }
    }
    std::vector<uintptr_t> rest;
    for (const auto& entry : model.live) {
        rest.push_back(entry.first);
    }
    for (uintptr_t at : rest) {
        smallBlockModelFree(model, at);
    }
    smallBlockExpectPoolStatistics(model);
    EXPECT_EQ(model.liveLarge, 0u);
}

namespace {

struct SmallBlockHanded {
    unsigned char* block;
    size_t size;
    unsigned char fill;
};

// Blocks one thread hands to the next, which checks and frees them.
struct SmallBlockInbox {
    std::mutex lock;
    std::vector<SmallBlockHanded> blocks;
};

// Frees a block after checking that its bytes are still the ones it was filled with; false otherwise.
bool smallBlockCheckAndFree(const SmallBlockHanded& handed) {
    bool intact = true;
    for (size_t i = 0; i < handed.size; ++i) {
        intact = intact && handed.block[i] == handed.fill;
    }
    smallBlockFree(handed.block, handed.size);
    return intact;
}

} // namespace

TEST_F(SmallBlockPoolTest, FourThreadsFreeingEachOthersBlocksLoseNoneAndShareNone) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 40;
    SmallBlockInbox inboxes[kThreads];
    std::atomic<int> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            std::mt19937 random(700 + t);
            std::vector<SmallBlockHanded> own;
            for (int round = 0; round < kRounds; ++round) {
                for (int i = 0; i < 120; ++i) {
                    const size_t size = random() % 41;
                    auto* block = static_cast<unsigned char*>(smallBlockAllocate(size));
                    if (block == nullptr || reinterpret_cast<uintptr_t>(block) % sizeof(void*) != 0) {
                        faults.fetch_add(1);
                        continue;
                    }
                    const auto fill = static_cast<unsigned char>(random());
                    std::memset(block, fill, size);
                    own.push_back(SmallBlockHanded{block, size, fill});
                }
                std::shuffle(own.begin(), own.end(), random);
                for (size_t i = 0; i < own.size() / 2; ++i) {
                    faults.fetch_add(smallBlockCheckAndFree(own[i]) ? 0 : 1);
                }
                own.erase(own.begin(), own.begin() + static_cast<std::ptrdiff_t>(own.size() / 2));
                {
                    SmallBlockInbox& next = inboxes[(t + 1) % kThreads];
                    std::lock_guard<std::mutex> hold(next.lock);
                    next.blocks.insert(next.blocks.end(), own.begin(), own.end());
                }
                own.clear();
                std::vector<SmallBlockHanded> received;
                {
                    std::lock_guard<std::mutex> hold(inboxes[t].lock);
                    received.swap(inboxes[t].blocks);
                }
                // Every other received block is freed here; the rest stays live with this thread.
                for (size_t i = 0; i < received.size(); ++i) {
                    if (i % 2 == 0) {
                        faults.fetch_add(smallBlockCheckAndFree(received[i]) ? 0 : 1);
                    } else {
                        own.push_back(received[i]);
                    }
                }
            }
            std::lock_guard<std::mutex> hold(inboxes[t].lock);
            inboxes[t].blocks.insert(inboxes[t].blocks.end(), own.begin(), own.end());
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(faults.load(), 0);
    // What is still live lies apart; then all of it goes back.
    std::vector<SmallBlockHanded> rest;
    for (SmallBlockInbox& inbox : inboxes) {
        rest.insert(rest.end(), inbox.blocks.begin(), inbox.blocks.end());
    }
    std::sort(rest.begin(), rest.end(),
              [](const SmallBlockHanded& a, const SmallBlockHanded& b) { return a.block < b.block; });
    for (size_t i = 1; i < rest.size(); ++i) {
        EXPECT_GE(rest[i].block, rest[i - 1].block + smallBlockModelExtent(rest[i - 1].size));
    }
    for (const SmallBlockHanded& handed : rest) {
        EXPECT_TRUE(smallBlockCheckAndFree(handed));
    }
    // Every block of every slab is back on its own pool's free list, once; the hooks hold only the slabs,
    // the slab arrays and the allocator's record.
    size_t slabs = 0;
    for (uint32_t sizeClass = 0; sizeClass < kSmallBlockPoolCount; ++sizeClass) {
        const size_t classBytes = smallBlockModelClassSize(sizeClass);
        const SmallBlockPool* pool = smallBlockPoolFor(classBytes);
        EXPECT_EQ(smallBlockFreeListLength(classBytes), pool->slabs.count * pool->blocksPerSlab)
            << classBytes;
        slabs += pool->slabs.count;
    }
    EXPECT_EQ(CountingHooks::liveBlocks.load(), static_cast<int64_t>(slabs + kSmallBlockPoolCount + 1));
}
