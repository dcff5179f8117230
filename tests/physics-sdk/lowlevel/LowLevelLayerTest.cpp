// The low-level layer's start and stop over a counting allocator: every block taken through the hooks is
// given back by the time the layer is shut down, whatever the layer's parts held; aligned blocks start on
// 16-byte boundaries and give back their raw block; the descriptor's user words are kept.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/BitSet.h"
#include "physics-sdk/lowlevel/LowLevelLocks.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/ObjectPool.h"
#include "physics-sdk/lowlevel/PhysicsThread.h"
#include "physics-sdk/lowlevel/ProxyIndexList.h"
#include "physics-sdk/lowlevel/SmallBlockAllocator.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

struct LayerTestRecord {
    LayerTestRecord(void*, uint32_t index) : index(index) {}
    uint32_t poolIndex() const { return index; }
    uint32_t index;
};

void layerTestEntry(void* argument) {
    static_cast<std::atomic<int>*>(argument)->fetch_add(1);
}

} // namespace

class LowLevelLayerTest : public LowLevelLayerFixture {};

TEST_F(LowLevelLayerTest, ShutdownAfterEveryPartWasUsedLeavesNoLiveBlock) {
    // Small blocks of every class and a large one, some still held at shutdown: slabs go with the allocator.
    std::vector<std::pair<void*, size_t>> held;
    for (size_t size : {size_t{0}, size_t{4}, size_t{8}, size_t{16}, size_t{32}, size_t{33}, size_t{4000}}) {
        for (int i = 0; i < 600; ++i) {
            held.emplace_back(smallBlockAllocate(size), size);
        }
    }
    for (size_t i = 0; i < held.size(); i += 2) {
        smallBlockFree(held[i].first, held[i].second);
    }
    for (size_t i = 1; i < held.size(); i += 2) {
        if (held[i].second > kSmallBlockLargest) {
            smallBlockFree(held[i].first, held[i].second);
        }
    }
    ProxyIndexList list;
    for (uint16_t i = 0; i < 40; ++i) {
        list.add(i);
    }
    list.release();
    BitSet bits;
    bits.set(5000);
    bits.release();
    {
        ObjectPool<LayerTestRecord, void> pool(nullptr, 16, 4);
        for (int i = 0; i < 40; ++i) {
            ASSERT_NE(pool.acquire(), nullptr);
        }
    }
    ChunkedFreeList tasks(48);
    for (int i = 0; i < 70; ++i) {
        tasks.acquire();
    }
    tasks.destroy();
    LowLevelScene* scene = registerLowLevelScene(0, 0, 0, 0, 0);
    ASSERT_NE(scene, nullptr);
    EXPECT_TRUE(unregisterLowLevelScene(scene));
    std::atomic<int> ran{0};
    {
        PhysicsThread thread;
        thread.setEntry(&layerTestEntry, &ran);
        thread.start(0);
        EXPECT_TRUE(thread.join());
    }
    EXPECT_EQ(ran.load(), 1);

    shutdownLowLevelLayer();
    EXPECT_EQ(CountingHooks::liveBlocks.load(), 0);
    EXPECT_EQ(CountingHooks::allocations.load(), CountingHooks::frees.load());
}

TEST_F(LowLevelLayerTest, AlignedBlocksStartOnSixteenBytesAndGiveBackTheirRawBlock) {
    const int64_t before = CountingHooks::liveBlocks.load();
    std::vector<void*> blocks;
    for (size_t size : {size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{100}, size_t{4096}}) {
        void* block = lowLevelAllocateAligned(size, __FILE__, __LINE__);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
        // The whole block is the caller's (the sanitizers see a write past the raw block).
        std::memset(block, 0xAB, size);
        blocks.push_back(block);
    }
    EXPECT_EQ(CountingHooks::liveBlocks.load(), before + static_cast<int64_t>(blocks.size()));
    for (void* block : blocks) {
        lowLevelFreeAligned(block, __FILE__, __LINE__);
    }
    EXPECT_EQ(CountingHooks::liveBlocks.load(), before);
}

TEST_F(LowLevelLayerTest, TheDescriptorsUserWordsAreKept) {
    shutdownLowLevelLayer();
    LowLevelLayerDescriptor descriptor = countingLayerDescriptor();
    descriptor.userWord0 = 0xDEADBEEF;
    descriptor.userWord1 = 7;
    initializeLowLevelLayer(descriptor);
    EXPECT_EQ(lowLevelUserWord0(), 0xDEADBEEFu);
    EXPECT_EQ(lowLevelUserWord1(), 7u);
}
