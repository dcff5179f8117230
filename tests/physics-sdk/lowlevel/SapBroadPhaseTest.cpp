// Covers the standalone sweep-and-prune broad phase and its core: random boxes in random groups moved,
// grown, shrunk, jumped and replaced step after step, every step's created and deleted reports against a
// brute-force overlap set, also over a thousand steps of 500 boxes with inserts and removals for good;
// touching faces pairing; proxies created and released before a step; the report flags; handles of other
// types; the proxy limit (the last of 65,535 creations refused, the others pairing); non-finite bounds
// refused with the old bounds kept, and sort keys kept off the sentinels.

#include "physics-sdk/lowlevel/broadphase/SapBroadPhase.h"
#include "physics-sdk/lowlevel/BroadPhaseTestWorld.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace vireo::physicssdk::lowleveltest {
namespace {

class SapBroadPhaseTest : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        scene = createLowLevelScene(3, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(scene, nullptr);
        broadPhase = static_cast<SapBroadPhase*>(scene->broadPhase());
        ASSERT_NE(broadPhase, nullptr);
    }
    void TearDown() override {
        scene->release();
        LowLevelLayerFixture::TearDown();
    }

    BroadPhaseProxy* box(float x, float y, float z, float extent, uint32_t group, uint32_t user) {
        BroadPhaseProxyDesc desc;
        desc.group = group;
        desc.userData = user;
        desc.centre[0] = x;
        desc.centre[1] = y;
        desc.centre[2] = z;
        desc.extents[0] = desc.extents[1] = desc.extents[2] = extent;
        return broadPhase->createProxy(desc);
    }

    LowLevelScene* scene = nullptr;
    SapBroadPhase* broadPhase = nullptr;
};

struct RandomRun {
    uint32_t seed;
    uint32_t boxes;
    uint32_t groups;
    int steps;
    uint32_t replacedPerStep;
};

class SapBroadPhaseRandomTest : public SapBroadPhaseTest, public ::testing::WithParamInterface<RandomRun> {};

TEST_P(SapBroadPhaseRandomTest, ReportsEveryStepsCreatedAndDeletedPairsAsTheBruteForceSetsDiffer) {
    const RandomRun run = GetParam();
    BroadPhaseTestWorld world(broadPhase, run.seed, 15.0f);
    for (uint32_t i = 0; i < run.boxes; ++i) {
        world.addRandomBox(run.groups);
    }
    world.stepAndCheck(0);
    ASSERT_FALSE(world.pairs().empty());
    for (int step = 1; step <= run.steps && !HasFailure(); ++step) {
        world.moveRandomBoxes();
        for (uint32_t r = 0; r < run.replacedPerStep; ++r) {
            world.replaceBox(std::uniform_int_distribution<uint32_t>(0, run.boxes - 1)(world.random()),
                             run.groups);
        }
        world.stepAndCheck(step);
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, SapBroadPhaseRandomTest,
                         ::testing::Values(RandomRun{1, 1000, 8, 200, 0}, RandomRun{2, 1000, 3, 60, 0},
                                           RandomRun{3, 300, 5, 100, 7}, RandomRun{4, 40, 2, 300, 3}));

// Five hundred boxes in four groups for a thousand steps: each step moves about half of them, removes a few
// for good and inserts a few new ones (the count drifts between 400 and 600).
TEST_F(SapBroadPhaseTest, AThousandStepsOfMovingInsertedAndRemovedBoxesReportTheBruteForceDifferences) {
    BroadPhaseTestWorld world(broadPhase, 500, 15.0f);
    for (uint32_t i = 0; i < 500; ++i) {
        world.addRandomBox(4);
    }
    world.stepAndCheck(0);
    std::uniform_int_distribution<uint32_t> changes(0, 6);
    for (int step = 1; step <= 1000 && !HasFailure(); ++step) {
        world.moveRandomBoxes();
        std::vector<uint32_t> live = world.liveSlots();
        const uint32_t removals = live.size() > 400 ? changes(world.random()) : 0;
        for (uint32_t r = 0; r < removals; ++r) {
            const uint32_t at = std::uniform_int_distribution<uint32_t>(0, live.size() - 1)(world.random());
            world.removeBox(live[at]);
            live.erase(live.begin() + at);
        }
        const uint32_t inserts = live.size() < 600 ? changes(world.random()) : 0;
        for (uint32_t i = 0; i < inserts; ++i) {
            world.addRandomBox(4);
        }
        world.stepAndCheck(step);
    }
}

TEST_F(SapBroadPhaseTest, BoxesWhoseFacesTouchPairAndAnyMoveApartEndsThePair) {
    BroadPhaseProxy* a = box(0, 0, 0, 1, 1, 0);
    BroadPhaseProxy* b = box(2, 0, 0, 1, 2, 1);
    ASSERT_TRUE(broadPhase->update());
    ASSERT_EQ(broadPhase->createdPairCount(), 1u);
    const float apart[3] = {2.0f + 1e-6f, 0, 0};
    ASSERT_TRUE(b->setCentre(apart));
    ASSERT_TRUE(broadPhase->update());
    EXPECT_EQ(broadPhase->createdPairCount(), 0u);
    EXPECT_EQ(broadPhase->deletedPairCount(), 1u);
    (void)a;
}

TEST_F(SapBroadPhaseTest, AProxyReleasedBeforeAnyStepLeavesNoPairsAndItsRecordIsReused) {
    box(0, 0, 0, 1, 1, 0);
    BroadPhaseProxy* gone = box(0, 0, 0, 1, 2, 1);
    const LowLevelHandle handle = gone->handle();
    broadPhase->releaseProxy(gone);
    ASSERT_TRUE(broadPhase->update());
    EXPECT_EQ(broadPhase->createdPairCount(), 0u);
    EXPECT_EQ(broadPhase->findProxy(handle), nullptr);
    EXPECT_EQ(broadPhase->core().boxCount(), 2u) << "the sentinel and one box";
    broadPhase->releaseProxy(gone);
    const auto lines = LogRecorder::taken();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().first, kLowLevelLogExpectation);
}

TEST_F(SapBroadPhaseTest, ClearedReportFlagsCountNothingAndWriteNothing) {
    box(0, 0, 0, 1, 1, 7);
    box(0, 0, 0, 1, 2, 9);
    broadPhase->setReportCreated(false);
    ASSERT_TRUE(broadPhase->update());
    EXPECT_EQ(broadPhase->createdPairCount(), 0u);
    BroadPhasePairReport report{1, 2, 3, 4};
    EXPECT_FALSE(broadPhase->writeCreatedPairs(&report));
    broadPhase->setReportCreated(true);
    broadPhase->setReportHandles(false);
    ASSERT_EQ(broadPhase->createdPairCount(), 1u);
    EXPECT_TRUE(broadPhase->writeCreatedPairs(&report));
    EXPECT_EQ(report.handle0, 1u);
    EXPECT_EQ(report.handle1, 2u);
    EXPECT_EQ(std::min(report.value0, report.value1), 7u);
    EXPECT_EQ(std::max(report.value0, report.value1), 9u);
}

TEST_F(SapBroadPhaseTest, FindProxyAnswersOnlyHandlesOfTheProxyType) {
    BroadPhaseProxy* proxy = box(0, 0, 0, 1, 1, 0);
    EXPECT_EQ(broadPhase->findProxy(proxy->handle()), proxy);
    EXPECT_EQ(lowLevelHandleSlot(proxy->handle()), 3u);
    EXPECT_EQ(broadPhase->findProxy(makeLowLevelHandle(3, kLowLevelTypeShape, 0)), nullptr);
}

TEST_F(SapBroadPhaseTest, NegativeExtentsAreStoredAsZero) {
    BroadPhaseProxy* proxy = box(0, 0, 0, -2, 1, 0);
    EXPECT_EQ(proxy->extents()[0], 0.0f);
    const float extents[3] = {1, -1, 2};
    ASSERT_TRUE(proxy->setExtents(extents));
    EXPECT_EQ(proxy->extents()[1], 0.0f);
    EXPECT_EQ(proxy->extents()[2], 2.0f);
}

// Boxes 2k and 2k + 1 overlap; every other pair of boxes is apart along z.
TEST_F(SapBroadPhaseTest, TheLastOf65535CreationsIsRefusedAndTheOthersPair) {
    const uint32_t creations = 65535;
    uint32_t made = 0;
    for (uint32_t i = 0; i < creations; ++i) {
        const float z = static_cast<float>(i / 2) * 4.0f + static_cast<float>(i % 2);
        BroadPhaseProxy* proxy = box(0, 0, z, 1, i, i);
        if (i + 1 < creations) {
            ASSERT_NE(proxy, nullptr) << "creation " << i;
            ++made;
        } else {
            EXPECT_EQ(proxy, nullptr);
        }
    }
    const auto lines = LogRecorder::taken();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back().first, kLowLevelLogRejected);
    ASSERT_TRUE(broadPhase->update());
    const uint32_t count = broadPhase->createdPairCount();
    ASSERT_EQ(count, made / 2);
    std::vector<BroadPhasePairReport> reports(count);
    ASSERT_TRUE(broadPhase->writeCreatedPairs(reports.data()));
    std::vector<bool> seen(made, false);
    for (const BroadPhasePairReport& report : reports) {
        const uint32_t low = std::min(report.value0, report.value1);
        const uint32_t high = std::max(report.value0, report.value1);
        ASSERT_EQ(low % 2, 0u);
        ASSERT_EQ(high, low + 1);
        EXPECT_FALSE(seen[low]);
        seen[low] = seen[high] = true;
    }
    for (uint32_t i = 0; i < made; ++i) {
        ASSERT_TRUE(seen[i]) << "proxy " << i << " has no pair";
    }
}

float floatOfBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

TEST(SapSortKeyTest, KeysFollowTheFloatOrderAndStayOffTheSentinels) {
    const float ordered[] = {
        -std::numeric_limits<float>::infinity(), -1e30f, -1.0f, -0.0f, 0.0f, 1e-30f, 1.0f, 1e30f,
        std::numeric_limits<float>::infinity()};
    for (size_t i = 0; i + 1 < std::size(ordered); ++i) {
        EXPECT_LT(sortKeyOf(ordered[i]), sortKeyOf(ordered[i + 1])) << ordered[i];
    }
    for (uint32_t nanBits : {0x7FFFFFFFu, 0xFFFFFFFFu, 0x7FC00000u, 0xFFC00000u, 0x7F800001u}) {
        const uint32_t key = sortKeyOf(floatOfBits(nanBits));
        EXPECT_NE(key, kSapLowSentinelKey);
        EXPECT_NE(key, kSapHighSentinelKey);
    }
}

struct NonFinite {
    const char* name;
    float value;
    bool inCentre;
};

class SapNonFiniteBoundsTest : public SapBroadPhaseTest, public ::testing::WithParamInterface<NonFinite> {};

// One body explodes among finite boxes: its bounds are refused at every step, it keeps its old ones, and the
// others keep the brute-force pairs.
TEST_P(SapNonFiniteBoundsTest, AreRefusedKeepingTheOldBoundsAndTheOtherPairs) {
    const NonFinite bad = GetParam();
    BroadPhaseTestWorld world(broadPhase, 11, 6.0f);
    for (int i = 0; i < 200; ++i) {
        world.addRandomBox(4);
    }
    world.stepAndCheck(0);
    TestBox& exploded = world.boxes()[0];
    for (int step = 1; step <= 30 && !HasFailure(); ++step) {
        float values[3] = {exploded.centre[0], bad.value, exploded.centre[2]};
        float extents[3] = {exploded.extents[0], bad.value, exploded.extents[2]};
        LogRecorder::taken();
        if (bad.inCentre) {
            EXPECT_FALSE(exploded.proxy->setCentre(values));
        } else {
            EXPECT_FALSE(exploded.proxy->setExtents(extents));
        }
        EXPECT_FALSE(exploded.proxy->setCentreAndExtents(values, extents));
        const auto lines = LogRecorder::taken();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].first, kLowLevelLogRejected);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(exploded.proxy->centre()[i], exploded.centre[i]);
            EXPECT_EQ(exploded.proxy->extents()[i], exploded.extents[i]);
        }
        world.moveRandomBoxes();
        world.stepAndCheck(step);
    }
    BroadPhaseProxyDesc desc;
    desc.centre[1] = bad.value;
    desc.extents[1] = bad.value;
    EXPECT_EQ(broadPhase->createProxy(desc), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SapNonFiniteBoundsTest,
    ::testing::Values(NonFinite{"NanCentre", std::numeric_limits<float>::quiet_NaN(), true},
                      NonFinite{"NegativeNanExtents", -std::numeric_limits<float>::quiet_NaN(), false},
                      NonFinite{"InfiniteCentre", std::numeric_limits<float>::infinity(), true},
                      NonFinite{"NegativeInfiniteExtents", -std::numeric_limits<float>::infinity(), false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo::physicssdk::lowleveltest
