// The sweep-and-prune axes on their own, over a removal-reporting pair set: batches of boxes on integer keys
// with many equal keys inserted (two plain axes, then the pairing one) give exactly the pairs of a
// brute-force closed-interval overlap test between different groups, each once; after every batch each axis
// is in key order with minimums before maximums at equal keys and every box's stored positions point at its
// own endpoints; removing boxes with whole-object removal drops every pair of a removed box, and with the
// sweep drops every pair of a removed box with one that stays (pairs among removed boxes stay), each dropped
// slot marked removed; the two batch sorts against the standard sort.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/broadphase/PairSet.h"
#include "physics-sdk/lowlevel/broadphase/SweepAxes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <random>
#include <set>
#include <utility>
#include <vector>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::lowleveltest;

using SweepPair = std::pair<uint32_t, uint32_t>;

// One box of the test's own model: its keys per axis and its group.
struct SweepTestBox {
    uint32_t lo[kSapAxisCount];
    uint32_t hi[kSapAxisCount];
    uint32_t group;
    bool live = false;
};

namespace {

bool sweepTestOverlap(const SweepTestBox& a, const SweepTestBox& b) {
    for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
        if (a.lo[axis] > b.hi[axis] || b.lo[axis] > a.hi[axis]) {
            return false;
        }
    }
    return true;
}

SweepPair sweepTestOrdered(uint32_t a, uint32_t b) {
    return a < b ? SweepPair{a, b} : SweepPair{b, a};
}

} // namespace

class SweepAxesTest : public LowLevelLayerFixture, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        records.reserve(64);
        SapBox sentinel{};
        for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
            sentinel.minIndex[axis] = 1;
            sentinel.maxIndex[axis] = 0;
        }
        records.pushBack(sentinel);
        pairs = new RemovalReportingPairSet(reinterpret_cast<uint8_t* const*>(&records.data), sizeof(SapBox),
                                            offsetof(SapBox, pairChain));
        axes = new SweepAxes(pairs, &records.data);
        boxes.resize(1);
    }
    void TearDown() override {
        delete axes;
        delete pairs;
        records.release();
        LowLevelLayerFixture::TearDown();
    }

    // Adds count random boxes (keys 1 to 42, groups 0 to 2) in one batch, axis by axis.
    void insertBatch(uint32_t count) {
        std::vector<uint32_t> fresh;
        for (uint32_t i = 0; i < count; ++i) {
            SweepTestBox box;
            for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
                box.lo[axis] = std::uniform_int_distribution<uint32_t>(1, 30)(random);
                box.hi[axis] = box.lo[axis] + std::uniform_int_distribution<uint32_t>(0, 12)(random);
            }
            box.group = std::uniform_int_distribution<uint32_t>(0, 2)(random);
            box.live = true;
            SapBox record{};
            record.group = box.group;
            records.pushBack(record);
            fresh.push_back(static_cast<uint32_t>(boxes.size()));
            boxes.push_back(box);
        }
        for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
            LowLevelArray<SapEndpoint> endpoints;
            for (uint32_t b : fresh) {
                endpoints.pushBack(SapEndpoint{boxes[b].lo[axis], b | kSapMinimumBit});
                endpoints.pushBack(SapEndpoint{boxes[b].hi[axis], b});
            }
            if (axis < 2) {
                axes->insertEndpoints(axis, endpoints);
            } else {
                axes->insertEndpointsWithPairs(axis, endpoints);
            }
            endpoints.release();
        }
    }

    // Removes the listed boxes in one batch: plain removal on axes 0 and 1, the pairing one on axis 2.
    void removeBatch(const std::vector<uint32_t>& removed, bool wholeObjects) {
        for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
            LowLevelArray<uint32_t> positions;
            for (uint32_t b : removed) {
                positions.pushBack(records.data[b].minIndex[axis]);
                positions.pushBack(records.data[b].maxIndex[axis]);
            }
            if (axis < 2) {
                axes->removeEndpoints(axis, positions);
            } else {
                axes->removeEndpointsWithPairs(axis, positions, wholeObjects);
            }
            positions.release();
        }
        for (uint32_t b : removed) {
            boxes[b].live = false;
        }
    }

    std::set<SweepPair> storedPairs(const BitSet& slots) const {
        std::set<SweepPair> found;
        forEachSetBit(slots, [&](uint32_t slot) {
            const SweepPair pair = sweepTestOrdered(pairs->ownerOf(slot), pairs->partnerOf(slot));
            EXPECT_TRUE(found.insert(pair).second) << "pair stored twice";
        });
        return found;
    }

    std::set<SweepPair> bruteForcePairs(bool includeRemoved) const {
        std::set<SweepPair> found;
        for (uint32_t a = 1; a < boxes.size(); ++a) {
            for (uint32_t b = a + 1; b < boxes.size(); ++b) {
                if ((includeRemoved || (boxes[a].live && boxes[b].live)) &&
                    boxes[a].group != boxes[b].group && sweepTestOverlap(boxes[a], boxes[b])) {
                    found.insert({a, b});
                }
            }
        }
        return found;
    }

    // Every axis between its sentinels: keys ascending, minimums before maximums at equal keys, each live
    // box's stored positions at its own endpoints, and only live boxes' endpoints present.
    void checkAxes() const {
        uint32_t live = 0;
        for (uint32_t b = 1; b < boxes.size(); ++b) {
            live += boxes[b].live ? 1 : 0;
        }
        for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
            const LowLevelArray<SapEndpoint>& array = axes->axis(axis);
            ASSERT_EQ(array.count, 2 * live + 2) << "axis " << axis;
            EXPECT_EQ(array.data[0].key, kSapLowSentinelKey);
            EXPECT_EQ(array.data[array.count - 1].key, kSapHighSentinelKey);
            for (uint32_t i = 2; i + 1 < array.count; ++i) {
                const SapEndpoint& before = array.data[i - 1];
                const SapEndpoint& after = array.data[i];
                EXPECT_TRUE(before.key < after.key ||
                            (before.key == after.key && (before.isMinimum() || !after.isMinimum())))
                    << "axis " << axis << " out of order at " << i;
            }
            for (uint32_t b = 1; b < boxes.size(); ++b) {
                if (!boxes[b].live) {
                    continue;
                }
                const SapEndpoint& lo = array.data[records.data[b].minIndex[axis]];
                const SapEndpoint& hi = array.data[records.data[b].maxIndex[axis]];
                EXPECT_EQ(lo.boxAndKind, b | kSapMinimumBit) << "box " << b << " axis " << axis;
                EXPECT_EQ(lo.key, boxes[b].lo[axis]);
                EXPECT_EQ(hi.boxAndKind, b) << "box " << b << " axis " << axis;
                EXPECT_EQ(hi.key, boxes[b].hi[axis]);
            }
        }
    }

    std::mt19937 random{417};
    LowLevelArray<SapBox> records;
    RemovalReportingPairSet* pairs = nullptr;
    SweepAxes* axes = nullptr;
    std::vector<SweepTestBox> boxes; // slot 0 stands for the sentinel box
};

TEST_P(SweepAxesTest, BatchesOfInsertsAndRemovalsKeepTheAxesSortedAndThePairsOfTheBruteForceTest) {
    const bool wholeObjects = GetParam();
    for (int round = 0; round < 6 && !HasFailure(); ++round) {
        insertBatch(round == 0 ? 60 : 15);
        checkAxes();
        EXPECT_EQ(storedPairs(pairs->current()), bruteForcePairs(false))
            << "after the inserts of round " << round;

        std::vector<uint32_t> removed;
        for (uint32_t b = 1; b < boxes.size(); ++b) {
            if (boxes[b].live && std::uniform_int_distribution<int>(0, 5)(random) == 0) {
                removed.push_back(b);
            }
        }
        ASSERT_FALSE(removed.empty());
        const std::set<SweepPair> before = storedPairs(pairs->current());
        ASSERT_GT(before.size(), 20u) << "the boxes are dense enough to pair";
        pairs->removed().clearAll();
        removeBatch(removed, wholeObjects);
        checkAxes();
        std::set<SweepPair> expected = bruteForcePairs(false);
        if (!wholeObjects) {
            // The sweep drops a removed box's pairs with the boxes that stay, not those among removed boxes.
            for (const SweepPair& pair : before) {
                if (!boxes[pair.first].live && !boxes[pair.second].live) {
                    expected.insert(pair);
                }
            }
        }
        const std::set<SweepPair> after = storedPairs(pairs->current());
        EXPECT_EQ(after, expected) << "after the removals of round " << round;
        std::set<SweepPair> dropped;
        for (const SweepPair& pair : before) {
            if (after.count(pair) == 0) {
                dropped.insert(pair);
            }
        }
        EXPECT_EQ(storedPairs(pairs->removed()), dropped) << "removed marks of round " << round;
        // The removed boxes' records leave the pair set before their slots are reused.
        for (uint32_t b : removed) {
            if (!wholeObjects) {
                pairs->removeAllPairs(static_cast<uint16_t>(b));
            }
            pairs->releaseObject(static_cast<uint16_t>(b));
            records.data[b].pairChain = 0;
        }
        pairs->commit();
    }
}

INSTANTIATE_TEST_SUITE_P(Removal, SweepAxesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("WholeObjects") : std::string("Sweep");
                         });

// The two batch sorts against the standard sort on the same values: empty, single, below and at the selection
// sort's size, sorted, reversed, all equal and random inputs with many equal keys.
class SweepAxesSortTest : public LowLevelLayerFixture {};

TEST_F(SweepAxesSortTest, BothSortsGiveTheOrderOfTheStandardSort) {
    std::mt19937 random(905);
    std::vector<std::vector<uint32_t>> inputs = {
        {}, {7}, {2, 1}, {3, 1, 2, 1}, {5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6}};
    inputs.push_back(std::vector<uint32_t>(40, 9));
    for (uint32_t count : {7u, 50u, 1000u, 5000u}) {
        std::vector<uint32_t> values(count);
        for (uint32_t& v : values) {
            v = std::uniform_int_distribution<uint32_t>(1, count / 3 + 1)(random);
        }
        inputs.push_back(values);
        std::sort(values.begin(), values.end());
        inputs.push_back(values);
        std::reverse(values.begin(), values.end());
        inputs.push_back(values);
    }
    LowLevelArray<uint32_t> stack;
    for (const std::vector<uint32_t>& input : inputs) {
        std::vector<uint32_t> keys = input;
        sortKeysAscending(keys.data(), static_cast<uint32_t>(keys.size()), stack);
        std::vector<uint32_t> expected = input;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(keys, expected) << "keys of " << input.size();

        // Endpoints: the value's low bit chooses minimum or maximum; the box index keeps each one apart.
        std::vector<SapEndpoint> endpoints;
        for (uint32_t i = 0; i < input.size(); ++i) {
            endpoints.push_back(
                SapEndpoint{input[i] / 2 + 1, i | ((input[i] & 1) != 0 ? kSapMinimumBit : 0)});
        }
        std::vector<SapEndpoint> sorted = endpoints;
        sortEndpointsDescending(sorted.data(), static_cast<uint32_t>(sorted.size()), stack);
        auto rank = [](const SapEndpoint& e) {
            return std::pair<uint32_t, int>{e.key, e.isMinimum() ? 0 : 1};
        };
        std::vector<std::pair<uint32_t, int>> got;
        std::vector<std::pair<uint32_t, int>> want;
        for (const SapEndpoint& e : sorted) {
            got.push_back(rank(e));
        }
        for (const SapEndpoint& e : endpoints) {
            want.push_back(rank(e));
        }
        std::sort(want.begin(), want.end(), std::greater<>());
        EXPECT_EQ(got, want) << "endpoints of " << input.size();
        std::set<uint32_t> boxes;
        for (const SapEndpoint& e : sorted) {
            boxes.insert(e.box());
        }
        EXPECT_EQ(boxes.size(), input.size()) << "every endpoint kept once";
    }
    stack.release();
}
