// MinMaxBox::overlaps: random boxes against a per-axis interval test done here in double precision,
// boxes that only touch on a face, an edge or a corner, boxes one float apart, and the empty box.
#include "physics-sdk/foundation/SdkMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vireo::physicssdk {

namespace {

bool overlapTestIntervals(const MinMaxBox& a, const MinMaxBox& b) {
    for (int axis = 0; axis < 3; ++axis) {
        const double aLow = *a.minimum.componentAt(axis), aHigh = *a.maximum.componentAt(axis);
        const double bLow = *b.minimum.componentAt(axis), bHigh = *b.maximum.componentAt(axis);
        if (std::max(aLow, bLow) > std::min(aHigh, bHigh)) {
            return false;
        }
    }
    return true;
}

MinMaxBox overlapTestBox(float x0, float y0, float z0, float x1, float y1, float z1) {
    MinMaxBox box;
    return box.set(x0, y0, z0, x1, y1, z1);
}

} // namespace

TEST(MinMaxBoxOverlapTest, RandomBoxesAgreeWithAnIntervalTestOnEachAxis) {
    std::mt19937 random(2604);
    std::uniform_real_distribution<float> corner(-3.0f, 3.0f);
    std::uniform_real_distribution<float> size(0.0f, 5.0f);
    int overlapping = 0;
    for (int i = 0; i < 20000; ++i) {
        MinMaxBox boxes[2];
        for (MinMaxBox& box : boxes) {
            const Vector3 low{corner(random), corner(random), corner(random)};
            box.setFromCorners(low,
                               Vector3{low.x + size(random), low.y + size(random), low.z + size(random)});
        }
        const bool expected = overlapTestIntervals(boxes[0], boxes[1]);
        ASSERT_EQ(MinMaxBox::overlaps(boxes[0], boxes[1]), expected) << i;
        ASSERT_EQ(MinMaxBox::overlaps(boxes[1], boxes[0]), expected) << i;
        overlapping += expected ? 1 : 0;
    }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(overlapping, 2000);
    EXPECT_LT(overlapping, 18000);
}

TEST(MinMaxBoxOverlapTest, TouchingBoxesOverlapAndBoxesOneFloatApartDoNot) {
    const MinMaxBox unit = overlapTestBox(0, 0, 0, 1, 1, 1);
    EXPECT_TRUE(MinMaxBox::overlaps(unit, overlapTestBox(1, 0, 0, 2, 1, 1)));    // a face
    EXPECT_TRUE(MinMaxBox::overlaps(unit, overlapTestBox(1, 1, 0, 2, 2, 1)));    // an edge
    EXPECT_TRUE(MinMaxBox::overlaps(unit, overlapTestBox(-1, -1, -1, 0, 0, 0))); // a corner
    const float past = std::nextafter(1.0f, 2.0f);
    EXPECT_FALSE(MinMaxBox::overlaps(unit, overlapTestBox(past, 0, 0, 2, 1, 1)));
    EXPECT_FALSE(MinMaxBox::overlaps(unit, overlapTestBox(0, 0, past, 1, 1, 2)));
    EXPECT_TRUE(MinMaxBox::overlaps(unit, overlapTestBox(0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f)));
}

TEST(MinMaxBoxOverlapTest, AnEmptyBoxOverlapsNothing) {
    MinMaxBox empty;
    empty.clearToEmpty();
    EXPECT_FALSE(MinMaxBox::overlaps(empty, overlapTestBox(-1e30f, -1e30f, -1e30f, 1e30f, 1e30f, 1e30f)));
    EXPECT_FALSE(MinMaxBox::overlaps(empty, empty));
}

} // namespace vireo::physicssdk
