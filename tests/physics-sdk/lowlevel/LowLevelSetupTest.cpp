// The low-level layer's set-up record and start: initLowLevelSetup's defaults, lowLevelInitialize storing
// both pairs of memory callbacks and the log function and answering the global context, a failed context
// allocation answered with null (nothing installed, shutdown harmless), lowLevelLogError's level and text,
// and the earlier names (initializeLowLevelLayer, setLowLevelLogCallback) reaching the same hooks.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/SmallBlockAllocator.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

namespace {

// Only its address and its contrast with CountingHooks matter: a request served here leaves the
// counts untouched, so a test can tell which pair was used.
void* setupTestSecondAllocate(size_t size) {
    return std::malloc(size);
}

void setupTestSecondFree(void* block) {
    std::free(block);
}

// Answers null for every size, so the context's own allocation inside lowLevelInitialize already
// fails.
void* setupTestRefusingAllocate(size_t) {
    return nullptr;
}

void setupTestFree(void* block) {
    std::free(block);
}

// Starts from initLowLevelSetup, so setting, settings and flag keep their defaults. The first pair
// counts and the second does not, and the two never share a function.
LowLevelSetup countingSetup() {
    LowLevelSetup setup;
    initLowLevelSetup(&setup);
    setup.allocate = &CountingHooks::allocate;
    setup.free = &CountingHooks::free;
    setup.log = &LogRecorder::record;
    setup.secondAllocate = &setupTestSecondAllocate;
    setup.secondFree = &setupTestSecondFree;
    return setup;
}

} // namespace

TEST(LowLevelSetupTest, InitLowLevelSetupWritesTheDefaults) {
    LowLevelSetup setup;
    // Every field first gets a value other than its default (7 against -1, 3 against 0), so a
    // field that initLowLevelSetup skipped would fail its check below.
    setup.allocate = &setupTestRefusingAllocate;
    setup.free = &setupTestFree;
    setup.log = &LogRecorder::record;
    setup.secondAllocate = &setupTestSecondAllocate;
    setup.secondFree = &setupTestSecondFree;
    setup.setting = 7;
    setup.settings[0] = 1;
    setup.settings[1] = 2;
    setup.flag = 3;
    initLowLevelSetup(&setup);
    EXPECT_EQ(setup.allocate, nullptr);
    EXPECT_EQ(setup.free, nullptr);
    EXPECT_EQ(setup.log, nullptr);
    EXPECT_EQ(setup.secondAllocate, nullptr);
    EXPECT_EQ(setup.secondFree, nullptr);
    EXPECT_EQ(setup.setting, -1);
    EXPECT_EQ(setup.settings[0], 0u);
    EXPECT_EQ(setup.settings[1], 0u);
    EXPECT_EQ(setup.flag, 0);
}

TEST(LowLevelSetupTest, InitializeStoresBothCallbackPairsAndTheLogAndAnswersTheContext) {
    // The counts and the recorded lines are shared by all tests. Both are emptied first, otherwise
    // the exact figures below would include what earlier tests left.
    CountingHooks::resetCounts();
    LogRecorder::taken();
    LowLevelContext* context = lowLevelInitialize(countingSetup());
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(CountingHooks::allocations.load(), 1 + static_cast<int64_t>(kSmallBlockPoolCount))
        << "the context record and each pool's slab list, through the first pair";
    EXPECT_EQ(lowLevelSecondAllocateHook(), &setupTestSecondAllocate);
    EXPECT_EQ(lowLevelSecondFreeHook(), &setupTestSecondFree);
    // The size recorded by CountingHooks shows that the request reached the first pair; the second
    // pair would have left lastSize as it was.
    void* block = lowLevelAllocate(40, __FILE__, __LINE__);
    EXPECT_EQ(CountingHooks::lastSize.load(), 40u);
    lowLevelFree(block, __FILE__, __LINE__);
    void* small = smallBlockAllocate(8);
    EXPECT_NE(small, nullptr) << "the pools of the answered context serve";
    smallBlockFree(small, 8);
    lowLevelLogError("pair bucket limit reached");
    // Taken before the shutdown, so the count of one covers lowLevelLogError alone and nothing the
    // shutdown might log.
    const auto lines = LogRecorder::taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, kLowLevelLogExpectation);
    EXPECT_EQ(lines[0].second, "pair bucket limit reached");
    lowLevelShutdown();
    // Zero is only reached if the shutdown returns the context record and the slab lists along
    // with whatever the 8-byte request added.
    EXPECT_EQ(CountingHooks::liveBlocks.load(), 0);
    EXPECT_EQ(smallBlockPoolFor(8), nullptr) << "the shutdown clears the global context";
}

TEST(LowLevelSetupTest, AContextThatCannotBeAllocatedIsAnsweredWithNull) {
    LowLevelSetup setup;
    initLowLevelSetup(&setup);
    setup.allocate = &setupTestRefusingAllocate;
    setup.free = &setupTestFree;
    EXPECT_EQ(lowLevelInitialize(setup), nullptr);
    EXPECT_EQ(smallBlockPoolFor(8), nullptr);
    // Called although no context was installed: reaching the end of the test without a crash is
    // the check.
    lowLevelShutdown();
}

TEST(LowLevelSetupTest, TheEarlierNamesInstallTheSameHooks) {
    CountingHooks::resetCounts();
    LogRecorder::taken();
    LowLevelLayerDescriptor descriptor = countingLayerDescriptor();
    // Two different values, so words stored in swapped places would be noticed.
    descriptor.userWord0 = 11;
    descriptor.userWord1 = 12;
    initializeLowLevelLayer(descriptor);
    EXPECT_NE(smallBlockPoolFor(4), nullptr);
    EXPECT_EQ(lowLevelSecondAllocateHook(), nullptr) << "the descriptor has no second pair";
    EXPECT_EQ(lowLevelUserWord0(), 11u);
    EXPECT_EQ(lowLevelUserWord1(), 12u);
    // With no function installed a line is dropped, not kept for later. The recorder then returns
    // through the other setter, so a single recorded line shows that both names write the same
    // hook.
    setLowLevelLogCallback(nullptr);
    lowLevelLogError("not seen");
    setLowLevelLogFunction(&LogRecorder::record);
    lowLevelLogError("seen");
    const auto lines = LogRecorder::taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].second, "seen");
    shutdownLowLevelLayer();
    EXPECT_EQ(CountingHooks::liveBlocks.load(), 0);
}
