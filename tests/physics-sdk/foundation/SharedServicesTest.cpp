// The small shared services: an axis and its opposite are one axis while a perpendicular one is new; the
// last pop drains an index queue and the next answers false; the six-word record stores the firsts of its
// pairs before the seconds; the box corner tables hold the eight corners of the unit box each.
#include "physics-sdk/foundation/cooking/SharedServices.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>

namespace vireo::physicssdk {

TEST(SharedServicesTest, AnOppositeAxisIsTheSameAxisAndAPerpendicularOneIsNew) {
    AxisList list;
    EXPECT_TRUE(list.addUnique(Vector3{1, 0, 0}));
    EXPECT_FALSE(list.addUnique(Vector3{-1, 0, 0}));
    EXPECT_TRUE(list.addUnique(Vector3{0, 1, 0}));
    // Stored into x >= 0.
    EXPECT_TRUE(list.addUnique(Vector3{-0.6f, 0.0f, 0.8f}));
    ASSERT_EQ(list.axisCount(), 3u);
    EXPECT_EQ(list.axisAt(2).x, 0.6f);
    EXPECT_EQ(list.axisAt(2).z, -0.8f);
}

TEST(SharedServicesTest, TheLastPopDrainsTheQueue) {
    const uint32_t entries[2] = {7, 9};
    IndexQueue queue{entries, 2, 0};
    uint32_t out = 0;
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out, 7u);
    ASSERT_TRUE(queue.pop(out));
    EXPECT_EQ(out, 9u);
    EXPECT_EQ(queue.size, 0u);
    EXPECT_EQ(queue.position, 0u);
    EXPECT_FALSE(queue.pop(out));
    EXPECT_EQ(out, 9u);
}

TEST(SharedServicesTest, TheSixWordRecordStoresFirstsBeforeSeconds) {
    SixWordRecord record;
    initSixWordRecord(record, 1, 2, 3, 4, 5, 6);
    const uint32_t expected[6] = {1, 3, 5, 2, 4, 6};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(record.words[i], expected[i]);
    }
}

TEST(SharedServicesTest, EachCornerTableHoldsTheEightCornersOfTheUnitBox) {
    for (const Vector3* table : {boxCornerTableA(), boxCornerTableB(), boxCornerTableC()}) {
        std::set<std::tuple<float, float, float>> corners;
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(std::fabs(table[i].x) + std::fabs(table[i].y) + std::fabs(table[i].z), 3.0f);
            corners.insert({table[i].x, table[i].y, table[i].z});
        }
        EXPECT_EQ(corners.size(), 8u);
    }
}

} // namespace vireo::physicssdk
