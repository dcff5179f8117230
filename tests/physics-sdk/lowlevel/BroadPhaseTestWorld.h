#pragma once
// A world of random boxes for the broad-phase tests: it drives a BroadPhase, keeps each box's float bounds
// and checks every step against a brute-force overlap set of its own: two boxes of different groups pair
// when their closed intervals overlap on all three axes, and the created and deleted reports must be the
// differences between two consecutive sets. Coordinates sit on a 1/4 grid, so touching faces are common.
// Boxes may be replaced (released and created again in one step) or removed for good, or placed exactly.

#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace vireo::physicssdk::lowleveltest {

using PairKey = std::pair<uint32_t, uint32_t>;

inline PairKey orderedPair(uint32_t a, uint32_t b) {
    return a < b ? PairKey{a, b} : PairKey{b, a};
}

struct TestBox {
    BroadPhaseProxy* proxy = nullptr;
    uint32_t group = 0;
    float centre[3] = {0, 0, 0};
    float extents[3] = {0, 0, 0};
};

class BroadPhaseTestWorld {
public:
    BroadPhaseTestWorld(BroadPhase* broadPhase, uint32_t seed, float size)
        : m_broadPhase(broadPhase), m_random(seed), m_size(size) {}

    // Coordinates are whole quarters in [-size, size].
    float randomCoordinate() {
        const int32_t quarters = static_cast<int32_t>(m_size * 4);
        return static_cast<float>(std::uniform_int_distribution<int32_t>(-quarters, quarters)(m_random)) *
               0.25f;
    }
    float randomExtent() {
        return static_cast<float>(std::uniform_int_distribution<int32_t>(0, 8)(m_random)) * 0.25f;
    }

    // Adds a box with random bounds and group; its user word is its slot in the world.
    void addRandomBox(uint32_t groups) {
        TestBox box;
        box.group = std::uniform_int_distribution<uint32_t>(0, groups - 1)(m_random);
        for (int i = 0; i < 3; ++i) {
            box.centre[i] = randomCoordinate();
            box.extents[i] = randomExtent();
        }
        BroadPhaseProxyDesc desc;
        desc.group = box.group;
        desc.userData = static_cast<uint32_t>(m_boxes.size());
        for (int i = 0; i < 3; ++i) {
            desc.centre[i] = box.centre[i];
            desc.extents[i] = box.extents[i];
        }
        box.proxy = m_broadPhase->createProxy(desc);
        ASSERT_NE(box.proxy, nullptr);
        m_boxes.push_back(box);
    }

    // Adds a box with the given bounds and group; its user word is its slot in the world.
    void addBox(const float (&centre)[3], const float (&extents)[3], uint32_t group) {
        TestBox box;
        box.group = group;
        BroadPhaseProxyDesc desc;
        desc.group = group;
        desc.userData = static_cast<uint32_t>(m_boxes.size());
        for (int i = 0; i < 3; ++i) {
            box.centre[i] = desc.centre[i] = centre[i];
            box.extents[i] = desc.extents[i] = extents[i];
        }
        box.proxy = m_broadPhase->createProxy(desc);
        ASSERT_NE(box.proxy, nullptr);
        m_boxes.push_back(box);
    }

    // Gives the box of the slot new bounds through its proxy.
    void placeBox(uint32_t slot, const float (&centre)[3], const float (&extents)[3]) {
        TestBox& box = m_boxes[slot];
        for (int i = 0; i < 3; ++i) {
            box.centre[i] = centre[i];
            box.extents[i] = extents[i];
        }
        ASSERT_TRUE(box.proxy->setCentreAndExtents(box.centre, box.extents));
    }

    // Moves about half the boxes: most by a small step, some by a jump across the world, some growing or
    // shrinking.
    void moveRandomBoxes() {
        std::uniform_int_distribution<int> choice(0, 9);
        for (TestBox& box : m_boxes) {
            if (box.proxy == nullptr) {
                continue;
            }
            const int kind = choice(m_random);
            if (kind < 5) {
                continue;
            }
            for (int i = 0; i < 3; ++i) {
                if (kind < 8) {
                    box.centre[i] +=
                        static_cast<float>(std::uniform_int_distribution<int>(-3, 3)(m_random)) * 0.25f;
                } else if (kind == 8) {
                    box.centre[i] = randomCoordinate();
                } else {
                    box.extents[i] = randomExtent();
                }
            }
            ASSERT_TRUE(box.proxy->setCentreAndExtents(box.centre, box.extents));
        }
    }

    // Releases the box's proxy and gives the slot a new random one.
    void replaceBox(uint32_t slot, uint32_t groups) {
        m_broadPhase->releaseProxy(m_boxes[slot].proxy);
        m_replaced.insert(slot);
        TestBox& box = m_boxes[slot];
        box.group = std::uniform_int_distribution<uint32_t>(0, groups - 1)(m_random);
        BroadPhaseProxyDesc desc;
        desc.group = box.group;
        desc.userData = slot;
        for (int i = 0; i < 3; ++i) {
            box.centre[i] = randomCoordinate();
            box.extents[i] = randomExtent();
            desc.centre[i] = box.centre[i];
            desc.extents[i] = box.extents[i];
        }
        box.proxy = m_broadPhase->createProxy(desc);
        ASSERT_NE(box.proxy, nullptr);
    }

    // Releases the box's proxy for good; its slot stays empty and its pairs leave silently.
    void removeBox(uint32_t slot) {
        m_broadPhase->releaseProxy(m_boxes[slot].proxy);
        m_boxes[slot].proxy = nullptr;
        m_replaced.insert(slot);
    }

    // The slots that hold a box.
    std::vector<uint32_t> liveSlots() const {
        std::vector<uint32_t> slots;
        for (uint32_t i = 0; i < m_boxes.size(); ++i) {
            if (m_boxes[i].proxy != nullptr) {
                slots.push_back(i);
            }
        }
        return slots;
    }

    // Every pair by direct float comparison; the boxes are sorted by their x minimum only to skip pairs
    // that are apart on x.
    std::set<PairKey> bruteForcePairs() const {
        std::vector<uint32_t> order = liveSlots();
        auto lowX = [&](uint32_t i) { return m_boxes[i].centre[0] - m_boxes[i].extents[0]; };
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return lowX(a) < lowX(b); });
        std::set<PairKey> pairs;
        for (uint32_t i = 0; i < order.size(); ++i) {
            const TestBox& a = m_boxes[order[i]];
            const float highX = a.centre[0] + a.extents[0];
            for (uint32_t j = i + 1; j < order.size() && lowX(order[j]) <= highX; ++j) {
                const TestBox& b = m_boxes[order[j]];
                if (a.group != b.group && overlap(a, b)) {
                    pairs.insert(orderedPair(order[i], order[j]));
                }
            }
        }
        return pairs;
    }

    static bool overlap(const TestBox& a, const TestBox& b) {
        for (int i = 0; i < 3; ++i) {
            const float aLo = a.centre[i] - a.extents[i];
            const float aHi = a.centre[i] + a.extents[i];
            const float bLo = b.centre[i] - b.extents[i];
            const float bHi = b.centre[i] + b.extents[i];
            if (aLo > bHi || bLo > aHi) {
                return false;
            }
        }
        return true;
    }

    std::vector<PairKey> reported(bool created) const {
        const uint32_t count = created ? m_broadPhase->createdPairCount() : m_broadPhase->deletedPairCount();
        std::vector<BroadPhasePairReport> reports(count);
        if (count != 0) {
            EXPECT_TRUE(created ? m_broadPhase->writeCreatedPairs(reports.data())
                                : m_broadPhase->writeDeletedPairs(reports.data()));
        }
        std::vector<PairKey> pairs;
        for (const BroadPhasePairReport& report : reports) {
            pairs.push_back(orderedPair(report.value0, report.value1));
            EXPECT_NE(m_boxes[report.value0].group, m_boxes[report.value1].group)
                << "a pair of one group reported";
            if (m_boxes[report.value0].proxy == nullptr || m_boxes[report.value1].proxy == nullptr) {
                ADD_FAILURE() << "a pair of a removed box reported";
                continue;
            }
            EXPECT_EQ(report.handle0, m_boxes[report.value0].proxy->handle());
            EXPECT_EQ(report.handle1, m_boxes[report.value1].proxy->handle());
        }
        return pairs;
    }

    // Runs one update and checks the reports against the brute-force sets. The pairs of a replaced box's
    // old proxy leave silently (its pairs are dropped with it), so they are taken out of the old set first.
    void stepAndCheck(int step) {
        ASSERT_TRUE(m_broadPhase->update());
        std::set<PairKey> before;
        for (const PairKey& pair : m_pairs) {
            if (m_replaced.count(pair.first) == 0 && m_replaced.count(pair.second) == 0) {
                before.insert(pair);
            }
        }
        m_replaced.clear();
        const std::set<PairKey> now = bruteForcePairs();
        std::set<PairKey> expectCreated;
        std::set<PairKey> expectDeleted;
        for (const PairKey& pair : now) {
            if (before.count(pair) == 0) {
                expectCreated.insert(pair);
            }
        }
        for (const PairKey& pair : before) {
            if (now.count(pair) == 0) {
                expectDeleted.insert(pair);
            }
        }
        const std::vector<PairKey> created = reported(true);
        const std::vector<PairKey> deleted = reported(false);
        const std::set<PairKey> createdSet(created.begin(), created.end());
        const std::set<PairKey> deletedSet(deleted.begin(), deleted.end());
        EXPECT_EQ(created.size(), createdSet.size()) << "a pair reported twice as created at step " << step;
        EXPECT_EQ(deleted.size(), deletedSet.size()) << "a pair reported twice as deleted at step " << step;
        EXPECT_EQ(createdSet, expectCreated) << "created pairs at step " << step;
        EXPECT_EQ(deletedSet, expectDeleted) << "deleted pairs at step " << step;
        m_pairs = now;
    }

    std::vector<TestBox>& boxes() { return m_boxes; }
    const std::set<PairKey>& pairs() const { return m_pairs; }
    std::mt19937& random() { return m_random; }

private:
    BroadPhase* m_broadPhase;
    std::mt19937 m_random;
    float m_size;
    std::vector<TestBox> m_boxes;
    std::set<PairKey> m_pairs;
    std::set<uint32_t> m_replaced;
};

} // namespace vireo::physicssdk::lowleveltest
