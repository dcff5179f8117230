// Covers the standalone sweep-and-prune broad phase and its core: random boxes in random groups moved,
// grown, shrunk, jumped and replaced step after step, every step's created and deleted reports against a
// brute-force overlap set, also over a thousand steps of 500 boxes with inserts and removals for good;
// touching faces pairing; proxies created and released before a step; the report flags; handles of other
// types; the proxy limit (the last of 65,535 creations refused, the others pairing); non-finite bounds
// refused with the old bounds kept, and sort keys kept off the sentinels; piled boxes sharing their keys
// and jittering by float steps, against the brute-force set and against a model of the order in which the
// passing rules leave the endpoints; boxes crowded onto a few coordinates (long runs of equal keys); a level
// sharing its keys shifted as one, passing each run of equal keys of the moving kind whole (a few passes a
// box, where shifting each endpoint by one would pass the whole level); the update split into pieces run on
// three threads at once, against the single update of a twin broad phase: the same endpoint order, box
// positions, pair slots, created and lost pairs and pass count after every step, on random and crowded
// boxes replaced as they move and on layers of boxes that the split cuts apart.

#include "physics-sdk/lowlevel/broadphase/SapBroadPhase.h"
#include "physics-sdk/lowlevel/BroadPhaseTestWorld.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
    float size = 15.0f; // coordinates are whole quarters within this of the origin
};

class SapBroadPhaseRandomTest : public SapBroadPhaseTest, public ::testing::WithParamInterface<RandomRun> {};

TEST_P(SapBroadPhaseRandomTest, ReportsEveryStepsCreatedAndDeletedPairsAsTheBruteForceSetsDiffer) {
    const RandomRun run = GetParam();
    BroadPhaseTestWorld world(broadPhase, run.seed, run.size);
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
                                           RandomRun{3, 300, 5, 100, 7}, RandomRun{4, 40, 2, 300, 3},
                                           // Crowded: 160 boxes on 13 coordinates an axis share long runs
                                           // of equal keys of each kind, and many faces touch.
                                           RandomRun{5, 160, 4, 100, 2, 1.5f}));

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

// ---- piles sharing keys ----

// One endpoint of the model below: its key, its kind and the pool index of its proxy.
struct ModelEndpoint {
    uint32_t key;
    bool minimum;
    uint32_t proxy;
    bool operator==(const ModelEndpoint& other) const {
        return key == other.key && minimum == other.minimum && proxy == other.proxy;
    }
};

// How a moving endpoint passes the endpoints of its own kind that share one key.
enum class RunPassing {
    Whole,    // a run of kSapLongRun or more: its far end takes the slot the moving endpoint leaves, one pass
    OneByOne, // every endpoint of the run shifts by one slot, one pass each
};

// The order of the endpoints on each axis as the passing rules make it, kept by a model of its own, and
// the passes the moves make: each moved box is taken in turn, axis by axis; a minimum going down moves
// before its maximum and one going up after it; a minimum moving down passes keys at or above its new key,
// a maximum moving up passes keys at or below its new key, a maximum moving down only strictly greater keys
// and a minimum moving up only strictly smaller ones. An endpoint of the other kind is passed by shifting
// it one slot; a run of its own kind sharing one key as the rule says. It starts from the broad phase's own
// order after the step that inserted the boxes.
class SweepOrderModel {
public:
    explicit SweepOrderModel(const SapBroadPhase& broadPhase, RunPassing runs = RunPassing::Whole)
        : m_runs(runs) {
        for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
            m_axes[axis] = read(broadPhase, axis);
        }
    }

    // The broad phase's endpoints of the axis between the two sentinels.
    static std::vector<ModelEndpoint> read(const SapBroadPhase& broadPhase, uint32_t axis) {
        const SapCore& core = broadPhase.core();
        const LowLevelArray<SapEndpoint>& endpoints = core.axes().axis(axis);
        std::vector<ModelEndpoint> out;
        for (uint32_t i = 1; i + 1 < endpoints.count; ++i) {
            const SapEndpoint& e = endpoints.data[i];
            out.push_back({e.key, e.isMinimum(), core.box(e.box()).proxyIndex});
        }
        return out;
    }

    void move(uint32_t proxy, const TestBox& box) {
        for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
            const uint32_t lo = sortKeyOf(box.centre[axis] - box.extents[axis]);
            const uint32_t hi = sortKeyOf(box.centre[axis] + box.extents[axis]);
            std::vector<ModelEndpoint>& e = m_axes[axis];
            const uint32_t oldMin = e[find(e, proxy, true)].key;
            if (lo < oldMin) {
                moveEndpoint(e, find(e, proxy, true), lo, true);
                moveEndpoint(e, find(e, proxy, false), hi, false);
            } else {
                moveEndpoint(e, find(e, proxy, false), hi, false);
                moveEndpoint(e, find(e, proxy, true), lo, true);
            }
        }
    }

    const std::vector<ModelEndpoint>& axis(uint32_t a) const { return m_axes[a]; }
    uint64_t passes() const { return m_passes; }

private:
    static size_t find(const std::vector<ModelEndpoint>& e, uint32_t proxy, bool minimum) {
        for (size_t i = 0; i < e.size(); ++i) {
            if (e[i].proxy == proxy && e[i].minimum == minimum) {
                return i;
            }
        }
        ADD_FAILURE() << "no endpoint of proxy " << proxy;
        return 0;
    }
    void moveEndpoint(std::vector<ModelEndpoint>& e, size_t at, uint32_t key, bool minimum) {
        const uint32_t old = e[at].key;
        ModelEndpoint moving = e[at];
        moving.key = key;
        auto passes = [&](size_t next, bool up) {
            if (next >= e.size()) {
                return false;
            }
            const uint32_t passed = e[next].key;
            return up ? (minimum ? passed < key : passed <= key) : (minimum ? key <= passed : key < passed);
        };
        auto step = [&](bool up) {
            const size_t next = up ? at + 1 : at - 1;
            size_t from = next;
            if (m_runs == RunPassing::Whole && e[next].minimum == minimum) {
                size_t length = 0;
                size_t last = next;
                for (size_t further = next;
                     further < e.size() && e[further].key == e[next].key && e[further].minimum == minimum;
                     further = up ? further + 1 : further - 1) {
                    last = further;
                    ++length;
                }
                from = length >= kSapLongRun ? last : next;
            }
            e[at] = e[from];
            at = from;
            ++m_passes;
        };
        if (key < old) {
            while (at > 0 && passes(at - 1, false)) {
                step(false);
            }
        } else if (key > old) {
            while (passes(at + 1, true)) {
                step(true);
            }
        }
        e[at] = moving;
    }

    RunPassing m_runs;
    std::vector<ModelEndpoint> m_axes[kSapAxisCount];
    uint64_t m_passes = 0;
};

// The first place where the broad phase's axis and the model's differ, or an empty text.
std::string firstSweepOrderDifference(const SapBroadPhase& broadPhase, const SweepOrderModel& model,
                                      uint32_t axis) {
    const std::vector<ModelEndpoint> actual = SweepOrderModel::read(broadPhase, axis);
    const std::vector<ModelEndpoint>& expected = model.axis(axis);
    if (actual.size() != expected.size()) {
        return "axis " + std::to_string(axis) + " holds " + std::to_string(actual.size()) +
               " endpoints, not " + std::to_string(expected.size());
    }
    for (size_t i = 0; i < actual.size(); ++i) {
        if (!(actual[i] == expected[i])) {
            return "axis " + std::to_string(axis) + " position " + std::to_string(i) + ": proxy " +
                   std::to_string(actual[i].proxy) + (actual[i].minimum ? " min" : " max") + ", expected " +
                   std::to_string(expected[i].proxy) + (expected[i].minimum ? " min" : " max");
        }
    }
    return {};
}

// The float a number of float steps away (up for positive steps).
float floatSteps(float value, int steps) {
    for (; steps > 0; --steps) {
        value = std::nextafter(value, std::numeric_limits<float>::infinity());
    }
    for (; steps < 0; ++steps) {
        value = std::nextafter(value, -std::numeric_limits<float>::infinity());
    }
    return value;
}

// Columns of unit boxes standing on each other, as in a pile: the boxes of one level share their keys on
// the up axis, those of one lattice row or column share theirs on the other two, neighbours along x touch
// and neighbours along z stand apart. Each step every level moves by one shared number of float steps (so
// its shared keys stay shared) and a few boxes jitter on their own by a float step on one axis, which
// parts and joins touching faces. Every step's reports are the brute-force differences, and every axis
// holds its endpoints in the order the passing rules give, box after box in pool order.
TEST_F(SapBroadPhaseTest, PiledBoxesSharingKeysAndJitteringKeepTheBruteForcePairsAndTheSweepOrder) {
    constexpr int kSide = 6;
    constexpr int kLevels = 5;
    BroadPhaseTestWorld world(broadPhase, 146, 10.0f);
    for (int level = 0; level < kLevels; ++level) {
        for (int row = 0; row < kSide; ++row) {
            for (int column = 0; column < kSide; ++column) {
                const float centre[3] = {float(column), 0.5f + float(level), 1.5f * float(row)};
                const float extents[3] = {0.5f, 0.5f, 0.5f};
                world.addBox(centre, extents, static_cast<uint32_t>(world.boxes().size() % 3));
            }
        }
    }
    world.stepAndCheck(0);
    SweepOrderModel model(*broadPhase);
    std::vector<std::pair<uint32_t, uint32_t>> byProxy; // (pool index, slot)
    for (uint32_t slot = 0; slot < world.boxes().size(); ++slot) {
        byProxy.push_back({lowLevelHandleIndex(world.boxes()[slot].proxy->handle()), slot});
    }
    std::sort(byProxy.begin(), byProxy.end());
    std::mt19937& random = world.random();
    std::uniform_int_distribution<int> levelSteps(-2, 2);
    std::uniform_int_distribution<int> jitterChance(0, 19);
    std::uniform_int_distribution<int> anyAxis(0, 2);
    for (int step = 1; step <= 120 && !HasFailure(); ++step) {
        int shared[kLevels];
        for (int& steps : shared) {
            steps = levelSteps(random);
        }
        for (const auto& [proxy, slot] : byProxy) {
            TestBox& box = world.boxes()[slot];
            const int level = static_cast<int>(slot) / (kSide * kSide);
            float centre[3] = {box.centre[0], floatSteps(box.centre[1], shared[level]), box.centre[2]};
            if (jitterChance(random) == 0) {
                const int axis = anyAxis(random);
                centre[axis] = floatSteps(centre[axis], levelSteps(random) < 0 ? -1 : 1);
            }
            const float extents[3] = {box.extents[0], box.extents[1], box.extents[2]};
            world.placeBox(slot, centre, extents);
            model.move(proxy, box);
        }
        world.stepAndCheck(step);
        for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
            ASSERT_EQ(firstSweepOrderDifference(*broadPhase, model, axis), "") << "step " << step;
        }
    }
}

// One level of a pile, 16 x 16 boxes sharing their keys on the up axis (neighbours along x touch, rows
// stand apart), shifted as one by a float step up or down each step. Shifting every passed endpoint by one
// slot, each box would pass every other box of the level each step (its endpoint passes the level's
// endpoints of its kind still at the old key and those already at the new one): at least n (n - 1) / 2
// passes a step for n boxes. Passing each long run of equal keys of its own kind whole, a box meets at most
// three runs a step and passes each in fewer than kSapLongRun passes, however large the level; the pairs
// stay the brute-force ones.
TEST_F(SapBroadPhaseTest, ALevelSharingKeysShiftedAsOnePassesEachRunOfItsKindWhole) {
    constexpr int kSide = 16;
    constexpr uint64_t kBoxes = kSide * kSide;
    BroadPhaseTestWorld world(broadPhase, 121, 10.0f);
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            // Centre and faces in one binade, so a float step of the centre moves both faces by one.
            const float centre[3] = {float(column), 3.0f, 1.5f * float(row)};
            const float extents[3] = {0.5f, 0.5f, 0.5f};
            world.addBox(centre, extents, static_cast<uint32_t>(world.boxes().size() % 3));
        }
    }
    world.stepAndCheck(0);
    SweepOrderModel whole(*broadPhase, RunPassing::Whole);
    SweepOrderModel oneByOne(*broadPhase, RunPassing::OneByOne);
    std::vector<std::pair<uint32_t, uint32_t>> byProxy; // (pool index, slot)
    for (uint32_t slot = 0; slot < world.boxes().size(); ++slot) {
        byProxy.push_back({lowLevelHandleIndex(world.boxes()[slot].proxy->handle()), slot});
    }
    std::sort(byProxy.begin(), byProxy.end());
    std::uniform_int_distribution<int> direction(0, 1);
    for (int step = 1; step <= 16 && !HasFailure(); ++step) {
        const int steps = direction(world.random()) == 0 ? -1 : 1;
        const uint64_t passesBefore = broadPhase->core().endpointPasses();
        const uint64_t wholeBefore = whole.passes();
        const uint64_t oneByOneBefore = oneByOne.passes();
        for (const auto& [proxy, slot] : byProxy) {
            TestBox& box = world.boxes()[slot];
            const float centre[3] = {box.centre[0], floatSteps(box.centre[1], steps), box.centre[2]};
            const float extents[3] = {box.extents[0], box.extents[1], box.extents[2]};
            world.placeBox(slot, centre, extents);
            whole.move(proxy, box);
            oneByOne.move(proxy, box);
        }
        world.stepAndCheck(step);
        const uint64_t passes = broadPhase->core().endpointPasses() - passesBefore;
        EXPECT_EQ(passes, whole.passes() - wholeBefore) << "step " << step;
        EXPECT_LE(passes, 3 * kSapLongRun * kBoxes) << "step " << step;
        EXPECT_GE(oneByOne.passes() - oneByOneBefore, kBoxes * (kBoxes - 1) / 2) << "step " << step;
        for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
            ASSERT_EQ(firstSweepOrderDifference(*broadPhase, whole, axis), "") << "step " << step;
        }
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

// ---- the update split into pieces ----

// A dispatcher that keeps a group's tasks and, when the group is waited for, runs them on three threads at
// once, each taking the next task left.
class ThreeThreadDispatcher {
public:
    static void dispatch(uint32_t phase, LowLevelTaskFunction task, void* taskData, void* self) {
        auto* dispatcher = static_cast<ThreeThreadDispatcher*>(self);
        if (phase == kDispatchPhaseSubmit) {
            dispatcher->m_tasks.emplace_back(task, taskData);
        } else if (phase == kDispatchPhaseWait && !dispatcher->m_tasks.empty()) {
            dispatcher->runGroup();
        }
    }
    uint32_t groups() const { return m_groups; }

private:
    void runGroup() {
        std::atomic<size_t> next{0};
        auto take = [&]() {
            for (size_t i = next.fetch_add(1); i < m_tasks.size(); i = next.fetch_add(1)) {
                m_tasks[i].first(m_tasks[i].second);
            }
        };
        std::thread first(take);
        std::thread second(take);
        std::thread third(take);
        first.join();
        second.join();
        third.join();
        m_tasks.clear();
        ++m_groups;
    }

    std::vector<std::pair<LowLevelTaskFunction, void*>> m_tasks;
    uint32_t m_groups = 0;
};

std::vector<uint32_t> setBitsOf(const BitSet& bits) {
    std::vector<uint32_t> out;
    forEachSetBit(bits, [&](uint32_t index) { out.push_back(index); });
    return out;
}

// The two cores hold the same endpoints in the same order, the same box positions, the same pairs in the same
// slots, the same created and lost slots, and the same pass count.
void expectSameCores(const SapCore& single, const SapCore& split, int step) {
    ASSERT_EQ(single.boxCount(), split.boxCount()) << "step " << step;
    for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
        const LowLevelArray<SapEndpoint>& a = single.axes().axis(axis);
        const LowLevelArray<SapEndpoint>& b = split.axes().axis(axis);
        ASSERT_EQ(a.count, b.count) << "step " << step << " axis " << axis;
        for (uint32_t p = 0; p < a.count; ++p) {
            ASSERT_TRUE(a.data[p].key == b.data[p].key && a.data[p].boxAndKind == b.data[p].boxAndKind)
                << "step " << step << " axis " << axis << " position " << p;
        }
        for (uint32_t box = 1; box < single.boxCount(); ++box) {
            ASSERT_EQ(single.box(box).minIndex[axis], split.box(box).minIndex[axis]) << "step " << step;
            ASSERT_EQ(single.box(box).maxIndex[axis], split.box(box).maxIndex[axis]) << "step " << step;
        }
    }
    const PairSet& a = single.pairs();
    const PairSet& b = split.pairs();
    ASSERT_EQ(a.bucketCount(), b.bucketCount()) << "step " << step;
    ASSERT_EQ(setBitsOf(a.current()), setBitsOf(b.current())) << "step " << step;
    for (uint32_t slot : setBitsOf(a.current())) {
        ASSERT_EQ(a.ownerOf(slot), b.ownerOf(slot)) << "step " << step << " slot " << slot;
        ASSERT_EQ(a.partnerOf(slot), b.partnerOf(slot)) << "step " << step << " slot " << slot;
    }
    ASSERT_EQ(setBitsOf(a.created()), setBitsOf(b.created())) << "step " << step;
    ASSERT_EQ(setBitsOf(a.lost()), setBitsOf(b.lost())) << "step " << step;
    ASSERT_EQ(single.endpointPasses(), split.endpointPasses()) << "step " << step;
}

struct SplitRun {
    const char* name;
    uint32_t seed;
    uint32_t boxes;
    uint32_t groups;
    int steps;
    uint32_t replacedPerStep;
    float size;   // random boxes: coordinates are whole quarters within this of the origin
    bool layered; // boxes in layers far apart on y, jittering by a quarter within their layer instead
};

class SapSplitUpdateTest : public SapBroadPhaseTest, public ::testing::WithParamInterface<SplitRun> {
protected:
    void SetUp() override {
        SapBroadPhaseTest::SetUp();
        splitScene = createLowLevelScene(3, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(splitScene, nullptr);
        splitScene->setDispatcher(&ThreeThreadDispatcher::dispatch, &dispatcher);
        splitScene->setDispatcherThreads(3);
        split = static_cast<SapBroadPhase*>(splitScene->broadPhase());
        ASSERT_NE(split, nullptr);
    }
    void TearDown() override {
        splitScene->release();
        SapBroadPhaseTest::TearDown();
    }

    LowLevelScene* splitScene = nullptr;
    SapBroadPhase* split = nullptr;
    ThreeThreadDispatcher dispatcher;
};

TEST_P(SapSplitUpdateTest, MovesSplitIntoPiecesOnThreeThreadsEndAsTheSingleUpdateAfterEveryStep) {
    const SplitRun run = GetParam();
    BroadPhaseTestWorld single(broadPhase, run.seed, run.size);
    BroadPhaseTestWorld twin(split, run.seed, run.size);
    std::mt19937 random(run.seed);
    std::uniform_int_distribution<int> quarters(-6, 6);
    std::uniform_int_distribution<int> extents(1, 8);
    std::uniform_int_distribution<int> jitter(-1, 1);
    std::vector<std::pair<std::array<float, 3>, std::array<float, 3>>> layered;
    for (uint32_t i = 0; i < run.boxes; ++i) {
        if (!run.layered) {
            single.addRandomBox(run.groups);
            twin.addRandomBox(run.groups);
            continue;
        }
        // Layer i % 8 lies around y = 20 x layer; its boxes reach at most 3.5 from it.
        const float layer = static_cast<float>(i % 8) * 20.0f;
        std::array<float, 3> centre{quarters(random) * 0.25f, layer + quarters(random) * 0.25f,
                                    quarters(random) * 0.25f};
        std::array<float, 3> extent{extents(random) * 0.25f, extents(random) * 0.25f,
                                    extents(random) * 0.25f};
        layered.emplace_back(centre, extent);
        const float c[3] = {centre[0], centre[1], centre[2]};
        const float e[3] = {extent[0], extent[1], extent[2]};
        single.addBox(c, e, i % run.groups);
        twin.addBox(c, e, i % run.groups);
    }
    single.stepAndCheck(0);
    twin.stepAndCheck(0);
    expectSameCores(broadPhase->core(), split->core(), 0);
    uint32_t mostPiecesOnY = 0;
    for (int step = 1; step <= run.steps && !HasFailure(); ++step) {
        if (run.layered) {
            for (uint32_t i = 0; i < layered.size(); ++i) {
                auto& [centre, extent] = layered[i];
                const float layer = static_cast<float>(i % 8) * 20.0f;
                for (int axis = 0; axis < 3; ++axis) {
                    const float base = axis == 1 ? layer : 0.0f;
                    centre[axis] =
                        std::clamp(centre[axis] + jitter(random) * 0.25f, base - 1.5f, base + 1.5f);
                }
                const float c[3] = {centre[0], centre[1], centre[2]};
                const float e[3] = {extent[0], extent[1], extent[2]};
                single.placeBox(i, c, e);
                twin.placeBox(i, c, e);
            }
        } else {
            single.moveRandomBoxes();
            twin.moveRandomBoxes();
            for (uint32_t r = 0; r < run.replacedPerStep; ++r) {
                const uint32_t slot = std::uniform_int_distribution<uint32_t>(0, run.boxes - 1)(random);
                single.replaceBox(slot, run.groups);
                twin.replaceBox(slot, run.groups);
            }
        }
        single.stepAndCheck(step);
        twin.stepAndCheck(step);
        expectSameCores(broadPhase->core(), split->core(), step);
        mostPiecesOnY = std::max(mostPiecesOnY, split->core().pieceCount(1));
    }
    // Two groups a step at least (the preparations, the pieces) went to the threads.
    EXPECT_GE(dispatcher.groups(), 2u * static_cast<uint32_t>(run.steps));
    if (run.layered) {
        EXPECT_GT(mostPiecesOnY, 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SapSplitUpdateTest,
    ::testing::Values(SplitRun{"RandomBoxesReplacedAsTheyMove", 11, 1400, 6, 20, 5, 15.0f, false},
                      // Crowded: 1,200 boxes on 33 coordinates an axis share long runs of equal keys.
                      SplitRun{"CrowdedBoxes", 12, 1200, 2, 8, 3, 4.0f, false},
                      SplitRun{"LayersFarApartOnY", 13, 1000, 5, 8, 0, 0.0f, true}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo::physicssdk::lowleveltest
