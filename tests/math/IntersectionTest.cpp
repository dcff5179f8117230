/*
 * Checks ray, segment and plane queries, plus a triangle area, against hand-worked numbers, and
 * checks the slab test also against points sampled along random rays. The queries return a bool
 * for the hit and pass details through output arguments, so several tests load an output with a
 * marker first to see whether a miss writes to it. That differs by function: the far-side box
 * query and the triangle query leave the output alone on a miss, while the ray-plane query can
 * write a parameter and still return false. Directions need not have unit length, so a parameter
 * counts multiples of the direction vector.
 */
#include "math/Intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace vireo {
namespace {

TEST(ClipRange, ThreeDenominatorCases) {
    // The same enter and exit run through the whole test, so an expectation depends on the
    // narrowing done by the calls before it.
    float enter = 0.0f, exit = 10.0f;
    // Entering half-space: -2 t <= -4, i.e. t >= 2.
    EXPECT_TRUE(clipRayParameterRange(-2.0f, -4.0f, enter, exit));
    EXPECT_EQ(enter, 2.0f);
    // Leaving: 1 t <= 5.
    EXPECT_TRUE(clipRayParameterRange(1.0f, 5.0f, enter, exit));
    EXPECT_EQ(exit, 5.0f);
    // t <= 1 empties [2, 5].
    EXPECT_FALSE(clipRayParameterRange(1.0f, 1.0f, enter, exit));
    EXPECT_EQ(exit, 5.0f);
    // t >= 6 empties it too.
    EXPECT_FALSE(clipRayParameterRange(-1.0f, -6.0f, enter, exit));
    EXPECT_EQ(enter, 2.0f);
    // Parallel: the sign of the numerator decides; the range is untouched.
    EXPECT_TRUE(clipRayParameterRange(0.0f, 0.0f, enter, exit));
    // A tiny non-zero denominator gives the same outcome as an exact zero: the numerator 3 is
    // accepted and the range stays [2, 5].
    EXPECT_TRUE(clipRayParameterRange(1e-9f, 3.0f, enter, exit));
    EXPECT_FALSE(clipRayParameterRange(0.0f, -1.0f, enter, exit));
    // NaN compares false with everything, so a rejection written as "numerator < 0" would let it
    // through; the expected result is a rejection.
    EXPECT_FALSE(clipRayParameterRange(0.0f, std::numeric_limits<float>::quiet_NaN(), enter, exit));
    EXPECT_EQ(enter, 2.0f);
    EXPECT_EQ(exit, 5.0f);
}

class RayBoxFar : public ::testing::Test {
protected:
    // The upper bounds differ per axis (1, 2, 3), so an exit taken from the wrong axis gives a
    // visibly wrong coordinate.
    MinMaxBox box_ = {{-1.0f, -1.0f, -1.0f}, {1.0f, 2.0f, 3.0f}};
};

TEST_F(RayBoxFar, FromInsideReturnsTheExitPoint) {
    Vector3 out;
    // The exit at x = 1 is reached at t = 0.5 because the direction has length 2. The result is
    // the point, so the length of the direction does not change it.
    ASSERT_TRUE(intersectRayWithBoxFar(Vector3{0.0f, 0.0f, 0.0f}, Vector3{2.0f, 0.0f, 0.0f}, box_, out));
    EXPECT_EQ(out.x, 1.0f);
    EXPECT_EQ(out.y, 0.0f);
    ASSERT_TRUE(intersectRayWithBoxFar(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0.0f, 0.0f, 1.0f}, box_, out));
    EXPECT_EQ(out.z, 3.0f);
}

TEST_F(RayBoxFar, FromOutsideTowardsTheBoxReturnsTheFarSide) {
    Vector3 out;
    // The ray enters at x = -1 (t = 4) and leaves at x = 1 (t = 6); the later crossing is the one
    // returned.
    ASSERT_TRUE(intersectRayWithBoxFar(Vector3{-5.0f, 0.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f}, box_, out));
    EXPECT_EQ(out.x, 1.0f);
}

TEST_F(RayBoxFar, PointingAwayMissesAndLeavesOutUntouched) {
    Vector3 out = {42.0f, 42.0f, 42.0f};
    EXPECT_FALSE(intersectRayWithBoxFar(Vector3{-5.0f, 0.0f, 0.0f}, Vector3{-1.0f, 0.0f, 0.0f}, box_, out));
    // This ray runs along y at x = -5, parallel to the x slab and outside it, so no parameter can
    // bring it into the box.
    EXPECT_FALSE(intersectRayWithBoxFar(Vector3{-5.0f, 0.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f}, box_, out));
    EXPECT_EQ(out.x, 42.0f);
}

TEST(RayBox, SlabTestMatchesSampledMembership) {
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-4.0f, 4.0f);
    // Center and half-extents: the box spans x from -0.5 to 1.5, y from -1 to 0 and z from -1 to
    // 3.
    const CenterExtentBox box = {{0.5f, -0.5f, 1.0f}, {1.0f, 0.5f, 2.0f}};
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const Ray ray = {{d(rng), d(rng), d(rng)}, {d(rng), d(rng), d(rng)}};
        float enter = 0.0f, exit = 0.0f;
        const bool hit = intersectRayBox(ray, box, enter, exit);
        if (hit) {
            ++hits;
            EXPECT_LE(enter, exit);
            // A box wholly behind the origin counts as a miss, so a hit cannot end at a negative
            // parameter.
            EXPECT_GE(exit, 0.0f);
            // The midpoint of the visible part of the chord lies in the box.
            const float t = (std::fmax(enter, 0.0f) + exit) * 0.5f;
            const Vector3 p = ray.origin + ray.direction * t;
            // Rounding may put the midpoint of a very short chord just outside the box, hence a
            // tolerance instead of zero.
            EXPECT_LT(sqrDistancePointToBox(p, box), 1e-6f);
            float distance;
            // The distance form must return the identical enter value, including a negative one
            // when the origin is inside the box.
            ASSERT_TRUE(intersectRayBoxDistance(ray, box, distance));
            EXPECT_EQ(distance, enter);
        } else {
            // Sampled points along the ray stay outside.
            for (float t = 0.0f; t < 20.0f; t += 0.01f) {
                // The squared distance is zero inside the box and on its surface, so one touching
                // sample disproves the reported miss.
                EXPECT_GT(sqrDistancePointToBox(ray.origin + ray.direction * t, box), 0.0f) << t;
            }
        }
    }
    // Guards against a run where nearly all rays miss and the hit branch goes untested.
    EXPECT_GT(hits, 5);
}

TEST(RayBox, InsideGivesNegativeEnterAndBoxBehindMisses) {
    const CenterExtentBox box = {{0.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f}};
    float enter, exit;
    // From the center, the x faces lie at t = -1 and t = 1. The negative enter is reported as it
    // is, not clamped to zero.
    ASSERT_TRUE(intersectRayBox(Ray{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, box, enter, exit));
    EXPECT_EQ(enter, -1.0f);
    EXPECT_EQ(exit, 1.0f);
    // The faces lie at t = -6 and t = -4, both behind the origin.
    EXPECT_FALSE(intersectRayBox(Ray{{5.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, box, enter, exit));
    // An axis-parallel ray outside the slab of a zero direction component misses.
    EXPECT_FALSE(intersectRayBox(Ray{{-5.0f, 3.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, box, enter, exit));
    // With a direction of length 2, the 4 units to x = -1 take t = 2 and the 6 units to x = 1 take
    // t = 3.
    ASSERT_TRUE(intersectRayBox(Ray{{-5.0f, 0.5f, 0.0f}, {2.0f, 0.0f, 0.0f}}, box, enter, exit));
    EXPECT_EQ(enter, 2.0f);
    EXPECT_EQ(exit, 3.0f);
}

// One ray against the fixed triangle below. The name becomes part of the test name, so it must be
// unique and alphanumeric; t is compared only when hit is true.
struct TriangleCase {
    const char* name;
    Ray ray;
    bool hit;
    float t;
};

class RayTriangle : public ::testing::TestWithParam<TriangleCase> {};

// (B - A) x (C - A) points towards +z, so rays coming from above and below z = 0 strike opposite
// sides.
const Vector3 kTriA = {0.0f, 0.0f, 0.0f};
const Vector3 kTriB = {1.0f, 0.0f, 0.0f};
const Vector3 kTriC = {0.0f, 1.0f, 0.0f};

TEST_P(RayTriangle, HitsFromBothSidesAndReportsTheParameter) {
    const auto& c = GetParam();
    // No case expects this value, so finding it again after a miss shows that t was not written.
    float t = -99.0f;
    EXPECT_EQ(intersectRayTriangle(c.ray, kTriA, kTriB, kTriC, t), c.hit);
    EXPECT_EQ(rayHitsTriangle(c.ray, kTriA, kTriB, kTriC), c.hit);
    if (c.hit) {
        EXPECT_NEAR(t, c.t, 1e-6f);
    } else {
        EXPECT_EQ(t, -99.0f);
    }
}

// BackFace climbs 3 units at 2 per step, giving t = 1.5. ThroughVertexB shows that the border
// belongs to the triangle. Outside fails because 0.8 + 0.8 exceeds 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayTriangle,
    ::testing::Values(TriangleCase{"FrontFace", {{0.2f, 0.2f, 2.0f}, {0.0f, 0.0f, -1.0f}}, true, 2.0f},
                      TriangleCase{"BackFace", {{0.2f, 0.2f, -3.0f}, {0.0f, 0.0f, 2.0f}}, true, 1.5f},
                      TriangleCase{"ThroughVertexB", {{1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, -1.0f}}, true, 1.0f},
                      TriangleCase{"OriginOnTriangle", {{0.2f, 0.2f, 0.0f}, {0.0f, 0.0f, 1.0f}}, true, 0.0f},
                      TriangleCase{"Outside", {{0.8f, 0.8f, 1.0f}, {0.0f, 0.0f, -1.0f}}, false, 0.0f},
                      TriangleCase{"Behind", {{0.2f, 0.2f, 1.0f}, {0.0f, 0.0f, 1.0f}}, false, 0.0f},
                      TriangleCase{"Parallel", {{0.2f, 0.2f, 1.0f}, {1.0f, 0.0f, 0.0f}}, false, 0.0f},
                      TriangleCase{
                          "NaNDirection",
                          {{0.2f, 0.2f, 1.0f}, {0.0f, 0.0f, std::numeric_limits<float>::quiet_NaN()}},
                          false,
                          0.0f}),
    [](const auto& info) { return info.param.name; });

TEST(RayPlane, ParameterAndPositiveOnlyHit) {
    // The second member is the d of n . p + d = 0, which is why -2 places the plane at positive y.
    const Plane plane = {{0.0f, 1.0f, 0.0f}, -2.0f}; // y = 2
    float t = -1.0f;
    EXPECT_TRUE(intersectRayPlane(Ray{{0.0f, 0.0f, 0.0f}, {0.0f, 4.0f, 0.0f}}, plane, t));
    EXPECT_EQ(t, 0.5f);
    EXPECT_FALSE(intersectRayPlane(Ray{{0.0f, 2.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, plane, t));
    EXPECT_EQ(t, 0.0f); // origin on the plane: t = 0 is written, no hit
    // t = (2 - 5) / 1 = -3 is written although the plane is behind the ray, so a changed t does
    // not by itself mean a hit.
    EXPECT_FALSE(intersectRayPlane(Ray{{0.0f, 5.0f, 0.0f}, {0.0f, 1.0f, 0.0f}}, plane, t));
    EXPECT_EQ(t, -3.0f);
    t = 7.0f;
    EXPECT_FALSE(intersectRayPlane(Ray{{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}}, plane, t));
    EXPECT_EQ(t, 7.0f); // parallel: not written
}

TEST(SegmentPlane, EndpointsCountAndOutsideSegmentsMiss) {
    const Plane plane = {{0.0f, 0.0f, 1.0f}, -1.0f}; // z = 1
    Vector3 out;
    // The segment covers 4 units in z and meets the plane a quarter of the way along.
    ASSERT_TRUE(intersectSegmentPlane(Vector3{1.0f, 2.0f, 0.0f}, Vector3{1.0f, 2.0f, 4.0f}, plane, out));
    EXPECT_TRUE(out == (Vector3{1.0f, 2.0f, 1.0f}));
    // Here the start lies on the plane, and in the next call the end does; both ends belong to the
    // segment.
    ASSERT_TRUE(intersectSegmentPlane(Vector3{3.0f, 0.0f, 1.0f}, Vector3{0.0f, 0.0f, 5.0f}, plane, out));
    EXPECT_TRUE(out == (Vector3{3.0f, 0.0f, 1.0f}));
    ASSERT_TRUE(intersectSegmentPlane(Vector3{0.0f, 0.0f, 5.0f}, Vector3{0.0f, 0.0f, 1.0f}, plane, out));
    EXPECT_EQ(out.z, 1.0f);
    out = {9.0f, 9.0f, 9.0f};
    EXPECT_FALSE(intersectSegmentPlane(Vector3{0.0f, 0.0f, 2.0f}, Vector3{0.0f, 0.0f, 5.0f}, plane, out));
    // The segment runs parallel to the plane at z = 2, so there is no crossing to divide for.
    EXPECT_FALSE(intersectSegmentPlane(Vector3{0.0f, 0.0f, 2.0f}, Vector3{1.0f, 0.0f, 2.0f}, plane, out));
    EXPECT_TRUE(out == (Vector3{9.0f, 9.0f, 9.0f}));
}

TEST(TriangleArea, HeronFormulaAndDegenerateTriangle) {
    const Vector3 a = {1.0f, 0.0f, 2.0f}, b = {4.0f, 4.0f, 2.0f}, c = {1.0f, 4.0f, 2.0f};
    // Sides 5, 3, 4: Heron's formula gives 6.
    EXPECT_NEAR(triangleArea(a, b, c), 6.0f, 1e-5f);
    // The points are collinear, with sides in the ratio 1 : 2 : 3. Rounding can push the product
    // under Heron's square root slightly below zero, and the exact 0 rules out a NaN result.
    EXPECT_EQ(triangleArea(Vector3{0, 0, 0}, Vector3{1, 1, 1}, Vector3{3, 3, 3}), 0.0f);
}

} // namespace
} // namespace vireo
