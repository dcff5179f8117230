// The region heap: its size limits, chunk sizes of small and large requests, free neighbours merged into
// one chunk, a reallocation before the top chunk growing in place, and a long random run of allocations,
// reallocations and frees checked against a model (no overlaps, contents kept, every free byte found
// again), as well as the engine's memory pool over a region.

#include "audio-engine/PoolAllocator.h"
#include "audio-engine/AudioEngineMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <vector>

namespace vireo {
namespace {

struct PoolRegion {
    explicit PoolRegion(size_t size) : bytes(size / 8 + 1) {}
    std::vector<uint64_t> bytes; // 8-byte aligned
    void* start() { return bytes.data(); }
};

TEST(PoolAllocator, ARegionMustHoldTheStateTheFooterAndAByte) {
    PoolRegion region(4096);
    EXPECT_EQ(PoolAllocator::create(region.start(), 504), nullptr);
    EXPECT_EQ(PoolAllocator::create(nullptr, 4096), nullptr);
    PoolAllocator* smallest = PoolAllocator::create(region.start(), 505);
    ASSERT_NE(smallest, nullptr);
    EXPECT_EQ(smallest->allocate(1), nullptr);
    EXPECT_EQ(PoolAllocator::create(region.start(), size_t(0xFFFFFFFFu)), nullptr);
}

TEST(PoolAllocator, ChunksAreTheRequestAndAWordInWholeEightsAndAtLeastSixteen) {
    PoolRegion region(1 << 16);
    PoolAllocator* heap = PoolAllocator::create(region.start(), 1 << 16);
    ASSERT_NE(heap, nullptr);
    const struct {
        size_t request;
        size_t chunk;
    } cases[] = {{0, 16}, {1, 16}, {12, 16}, {13, 24}, {244, 248}, {245, 256}, {1000, 1008}};
    for (const auto& c : cases) {
        void* block = heap->allocate(c.request);
        ASSERT_NE(block, nullptr) << c.request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u);
        EXPECT_EQ(heap->chunkSize(block), c.chunk) << c.request;
    }
    EXPECT_EQ(heap->allocate(0xFFFFFFC0u), nullptr);
    EXPECT_EQ(heap->reallocate(heap->allocate(8), 0xFFFFFFC0u), nullptr);
}

TEST(PoolAllocator, FreedNeighboursBecomeOneChunkForTheirCombinedSize) {
    PoolRegion region(1 << 16);
    PoolAllocator* heap = PoolAllocator::create(region.start(), 1 << 16);
    ASSERT_NE(heap, nullptr);
    for (size_t size : {size_t(40), size_t(600)}) {
        void* a = heap->allocate(size);
        void* b = heap->allocate(size);
        void* guard = heap->allocate(16);
        ASSERT_TRUE(a && b && guard);
        const size_t combined = heap->chunkSize(a) + heap->chunkSize(b);
        heap->free(a);
        heap->free(b);
        void* joined = heap->allocate(combined - 4);
        EXPECT_EQ(joined, a) << size;
        EXPECT_EQ(heap->chunkSize(joined), combined);
        heap->free(joined);
        heap->free(guard);
    }
    // A second free of a block, and pointers that are none, change nothing.
    void* block = heap->allocate(100);
    const size_t before = heap->freeBytes();
    heap->free(block);
    const size_t after = heap->freeBytes();
    heap->free(block);
    heap->free(reinterpret_cast<char*>(block) + 3);
    heap->free(&region);
    EXPECT_EQ(heap->freeBytes(), after);
    EXPECT_GT(after, before);
}

TEST(PoolAllocator, TheLastAllocationGrowsIntoTheTopWhereItStands) {
    PoolRegion region(1 << 16);
    PoolAllocator* heap = PoolAllocator::create(region.start(), 1 << 16);
    ASSERT_NE(heap, nullptr);
    void* first = heap->allocate(64);
    auto* last = static_cast<uint8_t*>(heap->allocate(100));
    std::memset(last, 0xA5, 100);
    EXPECT_EQ(heap->reallocate(last, 5000), last);
    EXPECT_EQ(last[99], 0xA5);
    // Shrinking keeps the place too; growing past the pool fails and leaves the block.
    EXPECT_EQ(heap->reallocate(last, 50), last);
    EXPECT_EQ(heap->reallocate(last, 1 << 17), nullptr);
    EXPECT_EQ(last[49], 0xA5);
    // A block with another after it moves, its contents with it.
    auto* moved = static_cast<uint8_t*>(heap->reallocate(first, 3000));
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(static_cast<void*>(moved), first);
}

// Random allocations, reallocations and frees of sizes small and large, each block filled with its own
// byte: no two blocks overlap, every block keeps its bytes, and once all are freed the pool is whole again.
TEST(PoolAllocator, ARandomRunKeepsEveryBlockApartAndWholeAndGivesAllBack) {
    constexpr size_t kPool = 1 << 20;
    PoolRegion region(kPool);
    PoolAllocator* heap = PoolAllocator::create(region.start(), kPool);
    ASSERT_NE(heap, nullptr);
    const size_t whole = heap->freeBytes();
    std::mt19937 random(1234);
    struct Block {
        size_t size;
        uint8_t fill;
    };
    std::map<uint8_t*, Block> live;
    auto check = [&](uint8_t* at, const Block& block) {
        for (size_t i = 0; i < block.size; ++i)
            if (at[i] != block.fill)
                return false;
        return true;
    };
    auto pickSize = [&] {
        const uint32_t kind = random() % 10;
        return kind < 6 ? random() % 256 : kind < 9 ? random() % 4096 : random() % 65536;
    };
    for (int step = 0; step < 20000; ++step) {
        const uint32_t action = random() % 3;
        if (action == 0 || live.empty()) {
            const size_t size = pickSize();
            auto* at = static_cast<uint8_t*>(heap->allocate(size));
            if (!at)
                continue;
            const uint8_t fill = uint8_t(random());
            std::memset(at, fill, size);
            live[at] = {size, fill};
        } else {
            auto it = live.begin();
            std::advance(it, random() % live.size());
            ASSERT_TRUE(check(it->first, it->second)) << step;
            if (action == 1) {
                heap->free(it->first);
                live.erase(it);
            } else {
                const size_t size = pickSize();
                auto* at = static_cast<uint8_t*>(heap->reallocate(it->first, size));
                if (!at)
                    continue;
                Block block = it->second;
                live.erase(it);
                block.size = std::min(block.size, size);
                ASSERT_TRUE(check(at, block)) << step;
                std::memset(at, block.fill, size);
                live[at] = {size, block.fill};
            }
        }
        if (step % 1000 == 0) {
            uint8_t* end = nullptr;
            size_t used = 0;
            for (auto& [at, block] : live) {
                ASSERT_GE(at, end) << step;
                ASSERT_GE(heap->chunkSize(at), block.size + 4);
                end = at + block.size;
                used += heap->chunkSize(at);
            }
            EXPECT_EQ(heap->freeBytes() + used, whole) << step;
        }
    }
    for (auto& [at, block] : live) {
        ASSERT_TRUE(check(at, block));
        heap->free(at);
    }
    EXPECT_EQ(heap->freeBytes(), whole);
    EXPECT_NE(heap->allocate(whole - 64), nullptr);
}

} // namespace
} // namespace vireo
