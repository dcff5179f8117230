#pragma once
// The low-level layer started over a counting allocator for one test: LowLevelLayerFixture installs the
// counting hooks and a log recorder, and at the end shuts the layer down and expects no block left live.
// The hooks count every block they hand out and take back, from any thread.

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace vireo::physicssdk::lowleveltest {

struct CountingHooks {
    static inline std::atomic<int64_t> liveBlocks{0};
    static inline std::atomic<int64_t> allocations{0};
    static inline std::atomic<int64_t> frees{0};
    // The size of the last allocation the hooks served.
    static inline std::atomic<size_t> lastSize{0};

    static void* allocate(size_t size) {
        void* block = std::malloc(size == 0 ? 1 : size);
        liveBlocks.fetch_add(1);
        allocations.fetch_add(1);
        lastSize.store(size);
        return block;
    }
    static void free(void* block) {
        if (block == nullptr) {
            return;
        }
        liveBlocks.fetch_sub(1);
        frees.fetch_add(1);
        std::free(block);
    }
    static void resetCounts() {
        liveBlocks = 0;
        allocations = 0;
        frees = 0;
        lastSize = 0;
    }
};

// Every line the layer logs, with its level.
struct LogRecorder {
    static inline std::mutex lock;
    static inline std::vector<std::pair<int32_t, std::string>> lines;

    static void record(int32_t level, const char* text) {
        std::lock_guard<std::mutex> hold(lock);
        lines.emplace_back(level, text);
    }
    static std::vector<std::pair<int32_t, std::string>> taken() {
        std::lock_guard<std::mutex> hold(lock);
        return std::exchange(lines, {});
    }
};

inline LowLevelLayerDescriptor countingLayerDescriptor() {
    LowLevelLayerDescriptor descriptor;
    descriptor.allocate = &CountingHooks::allocate;
    descriptor.free = &CountingHooks::free;
    descriptor.log = &LogRecorder::record;
    return descriptor;
}

class LowLevelLayerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CountingHooks::resetCounts();
        LogRecorder::taken();
        initializeLowLevelLayer(countingLayerDescriptor());
    }
    void TearDown() override {
        shutdownLowLevelLayer();
        EXPECT_EQ(CountingHooks::liveBlocks.load(), 0) << "blocks of the low-level hooks left after shutdown";
    }
};

} // namespace vireo::physicssdk::lowleveltest
