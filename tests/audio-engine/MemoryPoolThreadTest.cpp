// The engine's memory pool under threads: its lock stands from the pool's making through every change of
// mode, so threads that allocate at once right after the host sets the pool up (callbacks or a region)
// share the one lock and never make their own.

#include "audio-engine/AudioEngineMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace vireo {
namespace {

constexpr int kPoolThreads = 4;
constexpr int kPoolRounds = 2000;

// Every thread waits for the others, then allocates, writes and frees blocks of a few sizes.
void poolHammer(std::atomic<int>* waiting) {
    waiting->fetch_sub(1);
    while (waiting->load() > 0) {
    }
    AudioEngineMemoryPool* pool = audioEngineGlobals().memoryPool;
    for (int i = 0; i < kPoolRounds; ++i) {
        const uint32_t size = 16u + uint32_t(i % 7) * 24u;
        auto* block = static_cast<uint8_t*>(pool->allocate(size, __FILE__, __LINE__, 0, false));
        ASSERT_NE(block, nullptr);
        block[0] = uint8_t(i);
        block[size - 1] = uint8_t(i);
        block = static_cast<uint8_t*>(pool->reallocate(block, size * 2, __FILE__, __LINE__, 0));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[0], uint8_t(i));
        pool->free(block, __FILE__, __LINE__);
    }
}

void poolRunThreads() {
    std::atomic<int> waiting{kPoolThreads};
    std::vector<std::thread> threads;
    for (int i = 0; i < kPoolThreads; ++i)
        threads.emplace_back(poolHammer, &waiting);
    for (std::thread& thread : threads)
        thread.join();
}

TEST(MemoryPoolThreadTest, ThreadsAllocatingRightAfterTheCallbacksAreSetShareTheLock) {
    ASSERT_EQ(audioEngineInitializeMemory(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFF), kAudioResultOk);
    EXPECT_NE(audioEngineGlobals().memoryPool->lock, nullptr);
    poolRunThreads();
}

TEST(MemoryPoolThreadTest, ThreadsAllocatingFromARegionShareTheLockTheCallbacksHad) {
    AudioCriticalSection* before = audioEngineGlobals().memoryPool->lock;
    std::vector<uint64_t> region(1u << 17);
    ASSERT_EQ(audioEngineInitializeMemory(region.data(), int32_t(region.size() * 8), nullptr, nullptr,
                                          nullptr, 0xFFFFFFFF),
              kAudioResultOk);
    EXPECT_EQ(audioEngineGlobals().memoryPool->lock, before);
    EXPECT_NE(before, nullptr);
    poolRunThreads();
    ASSERT_EQ(audioEngineInitializeMemory(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFF), kAudioResultOk);
    EXPECT_EQ(audioEngineGlobals().memoryPool->lock, before);
}

} // namespace
} // namespace vireo
