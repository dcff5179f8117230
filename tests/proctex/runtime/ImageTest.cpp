// Covers images, the block cache and the memory budget: size classes and the charge of a block with its
// header, reuse of a freed block without the allocator, requests above 2^29 refused, images larger than
// the tiled coordinates can address refused, limits of 0 meaning none, a lowered limit met by returning
// cached blocks before any result goes, all results dropped when nothing is queued and the target is
// small, callback 3 once per trim that cannot be met, and hand-over of a result to the host (events 1,
// then 6 when needed again, with equal sizes; event 4 when dropped).
#include "RuntimeTestSupport.h"

#include "proctex/runtime/TexgenRunLoop.h"

namespace vireo {
namespace {

using test::RuntimeAllocations;
using test::RuntimeFixture;
using test::RuntimeLog;

class ImageTest : public RuntimeFixture {
protected:
    TexgenPackage* package() {
        TexgenPackage* made = load(test::runtimeChainPackage());
        EXPECT_NE(made, nullptr);
        return made;
    }
};

TEST_F(ImageTest, ABlockOf3000BytesIsOfClass12AndCharges4224Bytes) {
    TexgenPackage* p = package();
    const uint32_t before = p->budget.usage[0];
    void* block = p->blockCache.allocate(3000, 128);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(p->budget.usage[0] - before, 4096u + 128u);
    const int64_t calls = RuntimeAllocations::calls;
    p->blockCache.free(block);
    void* again = p->blockCache.allocate(4000, 128);
    EXPECT_EQ(again, block);
    EXPECT_EQ(RuntimeAllocations::calls, calls);
    p->blockCache.free(again);
}

TEST_F(ImageTest, RequestsAbove2To29BytesAndImagesPastTheTiledRangeAreRefused) {
    TexgenPackage* p = package();
    const int64_t calls = RuntimeAllocations::calls;
    EXPECT_EQ(p->blockCache.allocate((size_t{1} << 29) + 1, 128), nullptr);
    EXPECT_EQ(p->blockCache.allocate(size_t{1} << 40, 128), nullptr);
    EXPECT_EQ(RuntimeAllocations::calls, calls);
    EXPECT_EQ(texgenImageCreate(instance, 13, 12, kTexFormatRgba8), nullptr);
    EXPECT_EQ(texgenImageCreate(instance, 16, 0, kTexFormatGrey16), nullptr);
    TexgenImage* largest = texgenImageCreate(instance, 12, 12, kTexFormatGrey16);
    EXPECT_NE(largest, nullptr);
    texgenImageRelease(p, largest);
}

TEST_F(ImageTest, LimitsOfZeroMeanNone) {
    TexgenPackage* p = package();
    for (uint32_t kind = 0; kind < kTexgenMemoryKinds; ++kind) {
        EXPECT_EQ(p->budget.limits[kind], kTexgenNoLimit);
    }
}

TEST_F(ImageTest, ALoweredLimitReturnsCachedBlocksBeforeAnyResult) {
    TexgenPackage* p = package();
    ASSERT_EQ(texgenQueueRender(p, 0, nullptr, 0, 1), kTexgenSuccess);
    ASSERT_EQ(texgenRun(p, 0), kTexgenSuccess);
    // Keep node 2's result and park two more blocks in the cache.
    void* cached[2] = {p->blockCache.allocate(1000, 128), p->blockCache.allocate(5000, 128)};
    p->blockCache.free(cached[0]);
    p->blockCache.free(cached[1]);
    TexgenImage* kept = texgenImageCreate(instance, 4, 4, kTexFormatRgba8);
    ASSERT_TRUE(texgenImageAllocatePixels(p, kept));
    p->nodes[2].result = kept;
    const uint32_t resultBytes = 1024 + 128;
    EXPECT_EQ(p->budget.usage[0], resultBytes + 1024 + 128 + 8192 + 128);
    TexgenSettings settings{};
    settings.memoryLimits[0] = resultBytes + 100;
    ASSERT_EQ(texgenApplySettings(p, 1, &settings, nullptr, 0), kTexgenSuccess);
    ASSERT_EQ(texgenRun(p, 0), kTexgenSuccess); // the settings apply when the loop takes them up
    EXPECT_EQ(p->budget.usage[0], resultBytes);
    EXPECT_EQ(p->nodes[2].result, kept);
    EXPECT_EQ(p->blockCache.countCached(), 0u);
    EXPECT_TRUE(RuntimeLog::of(kTexgenCallbackBudgetExceeded).empty());
}

TEST_F(ImageTest, WithNothingQueuedASmallTargetDropsEveryResult) {
    TexgenPackage* p = package();
    for (uint32_t node = 0; node < 3; ++node) {
        TexgenImage* result = texgenImageCreate(instance, 5, 5, kTexFormatRgba8);
        ASSERT_TRUE(texgenImageAllocatePixels(p, result));
        p->nodes[node].result = result;
    }
    p->budget.limits[0] = 2000;
    p->budget.trimToLimit(0, 2000, true);
    for (uint32_t node = 0; node < 3; ++node) {
        EXPECT_EQ(p->nodes[node].result, nullptr);
    }
    EXPECT_EQ(p->budget.usage[0], 0u);
}

TEST_F(ImageTest, ALimitThatCannotBeMetCallsCallbackThreeOncePerTrim) {
    TexgenPackage* p = package();
    TexgenImage* inUse = texgenImageCreate(instance, 6, 6, kTexFormatRgba8);
    ASSERT_TRUE(texgenImageAllocatePixels(p, inUse));
    p->nodes[1].result = inUse;
    p->nodes[1].inputCountAndFlags |= kNodeInUse;
    p->budget.limits[0] = 100;
    p->budget.trimToLimit(0, 100, true);
    p->budget.trimToLimit(0, 100, true);
    const std::vector<test::RuntimeEvent> calls = RuntimeLog::of(kTexgenCallbackBudgetExceeded);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].a, 0u);
    EXPECT_EQ(p->nodes[1].result, inUse);
    p->nodes[1].inputCountAndFlags &= static_cast<uint16_t>(~kNodeInUse);
}

TEST_F(ImageTest, AHandedOverResultNeededAgainGivesEventOneThenSixWithEqualSizes) {
    texgenSetCallback(instance, 11, reinterpret_cast<TexgenCallback>(&RuntimeLog::handOver));
    TexgenPackage* p = package();
    TexgenImage* result = texgenImageCreate(instance, 5, 4, kTexFormatRgba8);
    ASSERT_TRUE(texgenImageAllocatePixels(p, result));
    p->nodes[1].result = result;
    texgenHandOverResult(p, 1);
    EXPECT_NE(p->nodes[1].inputCountAndFlags & kNodeHandedOver, 0);
    texgenMakeResultExclusive(p, 1);
    EXPECT_EQ(p->nodes[1].inputCountAndFlags & kNodeHandedOver, 0);
    ASSERT_NE(p->nodes[1].result, nullptr);
    EXPECT_NE(p->nodes[1].result->pixels, nullptr);
    texgenHandOverResult(p, 1);
    texgenDropResult(p, 1);
    const std::vector<test::RuntimeEvent> events = RuntimeLog::of(kTexgenCallbackResultHandOver);
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].a, kTexgenHandOverKeep);
    EXPECT_EQ(events[1].a, kTexgenHandOverRestore);
    EXPECT_EQ(events[0].b, 1u);
    EXPECT_EQ(events[1].b, 1u);
    EXPECT_EQ(events[0].c, 32u * 16u * 4u);
    EXPECT_EQ(events[1].c, events[0].c);
    EXPECT_EQ(events[3].a, kTexgenHandOverForget);
    EXPECT_EQ(p->nodes[1].result, nullptr);
}

} // namespace
} // namespace vireo
