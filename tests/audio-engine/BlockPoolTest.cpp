// The block pool's first-fit runs of 64 KB blocks with their memory-pool fall-back and run checks, and the
// scratch buffer pool's reuse of idle buffers.
#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioBlockPools.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {
namespace {

using test::AudioTestSystem;

// Blocks come from the engine's memory pool, which a live system sets up.
struct BlockPools : testing::Test {
    AudioTestSystem engine;
    void SetUp() override { ASSERT_EQ(engine.initResult, kAudioResultOk); }
};

TEST_F(BlockPools, RunsAreFirstFitAndWithoutOneTheMemoryPoolStepsIn) {
    AudioBlockPool pool;
    ASSERT_EQ(pool.initialize(2, 2), kAudioResultOk);
    ASSERT_EQ(pool.blockCount, 4);
    void* blocks[4] = {};
    for (void*& block : blocks)
        ASSERT_EQ(pool.allocate(&block, 1), kAudioResultOk);
    EXPECT_EQ(blocks[1], static_cast<uint8_t*>(blocks[0]) + kAudioBlockSize);
    ASSERT_EQ(pool.free(blocks[0]), kAudioResultOk);
    ASSERT_EQ(pool.free(blocks[2]), kAudioResultOk);
    // Blocks 1 and 3 in use: no run of two.
    void* pair = nullptr;
    ASSERT_EQ(pool.allocate(&pair, 2), kAudioResultOk);
    EXPECT_FALSE(pool.contains(pair));
    static_cast<uint8_t*>(pair)[2 * kAudioBlockSize - 1] = 1; // the whole run is there
    EXPECT_EQ(pool.free(pair), kAudioResultOk);
    // With block 1 back, blocks 0 and 1 make the first run, zeroed.
    std::memset(blocks[1], 0x5A, kAudioBlockSize);
    ASSERT_EQ(pool.free(blocks[1]), kAudioResultOk);
    ASSERT_EQ(pool.allocate(&pair, 2), kAudioResultOk);
    EXPECT_EQ(pair, blocks[0]);
    EXPECT_EQ(static_cast<uint8_t*>(pair)[kAudioBlockSize + 7], 0);
    // The middle of a run is not a run's start.
    EXPECT_EQ(pool.free(static_cast<uint8_t*>(pair) + kAudioBlockSize), kAudioResultNotFound);
    EXPECT_EQ(pool.table[0].run, 2);
    void* none = &pool;
    EXPECT_EQ(pool.allocate(&none, 0), kAudioResultInvalidParameter);
    EXPECT_EQ(pool.allocate(nullptr, 1), kAudioResultInvalidParameter);
}

TEST_F(BlockPools, AnEmptyBlockPoolHandsOutMemoryPoolBlocks) {
    AudioBlockPool pool;
    ASSERT_EQ(pool.initialize(0, 2), kAudioResultOk);
    void* block = nullptr;
    ASSERT_EQ(pool.allocate(&block, 1), kAudioResultOk);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(block)[kAudioBlockSize - 1], 0);
    EXPECT_EQ(pool.free(block), kAudioResultOk);
}

TEST_F(BlockPools, AGivenBackBufferComesBackZeroedAndAFullPoolAnswers33) {
    AudioBufferPool pool;
    pool.initialize(2, 64, 2);
    EXPECT_EQ(pool.bufferSize, 512);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(pool.acquire(&first), kAudioResultOk);
    ASSERT_EQ(pool.acquire(&second), kAudioResultOk);
    EXPECT_NE(first, second);
    void* third = nullptr;
    EXPECT_EQ(pool.acquire(&third), kAudioResultNotFound);
    EXPECT_EQ(third, nullptr);
    std::memset(second, 0x7F, 512);
    EXPECT_EQ(pool.giveBack(second), kAudioResultOk);
    EXPECT_EQ(pool.giveBack(&pool), kAudioResultOk); // not one of its buffers
    ASSERT_EQ(pool.acquire(&third), kAudioResultOk);
    EXPECT_EQ(third, second);
    for (int32_t i = 0; i < 512; ++i)
        ASSERT_EQ(static_cast<uint8_t*>(third)[i], 0) << i;
}

TEST_F(BlockPools, ASystemSetsUpItsScratchBuffersForItsMixBlock) {
    void* buffer = nullptr;
    ASSERT_EQ(engine.system->scratchBuffers.acquire(&buffer), kAudioResultOk);
    EXPECT_EQ(engine.system->scratchBuffers.bufferSize,
              int32_t(test::kTestBlock) * engine.system->maxSourceChannels * 4);
    engine.system->scratchBuffers.giveBack(buffer);
}

} // namespace
} // namespace vireo
