/*
 * Checks the path from a projection matrix to frustum geometry: unprojecting the clip cube into
 * eight corners, slicing them by depth, enclosing a slice in a sphere, extracting planes, and
 * clipping faces against planes and boxes. The corner functions rely on one order, with entries 0
 * to 3 on the near face and 4 to 7 on the far face, so that i and i + 4 lie on the same edge. The
 * fixtures rebuild the corners from an inverted projection before each test.
 */
#include "math/Frustum.h"
#include "core/containers/DynamicArray.h"
#include "math/Intersection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vireo {
namespace {

void frustumTestExpectNear(const Vector3& a, const Vector3& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Corners of a camera frustum (perspective 60 degrees, aspect 1.5, near 1, far 20) at the origin.
class FrustumCorners : public ::testing::Test {
protected:
    void SetUp() override {
        proj_.setPerspective(60.0f, 1.5f, 1.0f, 20.0f);
        Matrix4x4 inverse;
        // A fatal failure in SetUp makes the framework skip the test body, so no test reads
        // corners that were never filled in.
        ASSERT_TRUE(invertMatrix4x4(proj_, inverse));
        unprojectCubeCorners(inverse, corners_);
    }
    Matrix4x4 proj_;
    Vector3 corners_[8];
};

TEST_F(FrustumCorners, UnprojectedCornersProjectBackToTheClipCube) {
    static constexpr float kCube[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                                          {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (int i = 0; i < 8; ++i) {
        Vector3 clip;
        ASSERT_TRUE(proj_.perspectiveMultiplyPoint(corners_[i], clip));
        frustumTestExpectNear(clip, Vector3{kCube[i][0], kCube[i][1], kCube[i][2]}, 1e-4f);
        // View space looks down -z, so near 1 and far 20 appear as z = -1 and z = -20. They map to
        // clip z -1 and 1.
        EXPECT_NEAR(corners_[i].z, i < 4 ? -1.0f : -20.0f, 1e-3f);
    }
    // Half height at the near plane is tan(30 degrees).
    EXPECT_NEAR(corners_[2].y, std::tan(3.14159265f / 6.0f), 1e-5f);
}

TEST_F(FrustumCorners, SlicesInterpolateDepth) {
    Vector3 whole[8];
    sliceFrustumCorners(corners_, 0.0f, 1.0f, whole);
    for (int i = 0; i < 8; ++i) {
        frustumTestExpectNear(whole[i], corners_[i], 1e-6f);
    }
    Vector3 flat[8];
    // Equal start and end fractions give a slice without thickness, whose two faces must match
    // exactly. At 0.25 its depth is 0.75 * -1 + 0.25 * -20 = -5.75.
    sliceFrustumCorners(corners_, 0.25f, 0.25f, flat);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(flat[i] == flat[i + 4]);
        frustumTestExpectNear(flat[i], corners_[i] * 0.75f + corners_[i + 4] * 0.25f, 1e-5f);
    }
}

TEST_F(FrustumCorners, SliceSphereContainsEveryCorner) {
    for (float a : {0.0f, 0.1f, 0.5f}) {
        Vector3 slice[8];
        sliceFrustumCorners(corners_, a, a + 0.2f, slice);
        Vector3 center;
        float radius;
        boundingSphereOfSlice(slice, center, radius);
        // This has to come before the loop, because an infinite radius would satisfy each of the
        // comparisons below.
        ASSERT_TRUE(std::isfinite(radius));
        for (const Vector3& c : slice) {
            EXPECT_LE(lengthVector3(c - center), radius * 1.0001f + 1e-4f);
        }
    }
}

TEST(FrustumSphere, FarDiagonalIsUsedWhenItCoversTheNearCorners) {
    // A far face much larger than the near face: corners 5 and 7 are the farthest pair.
    Vector3 c[8] = {{-0.1f, -0.1f, 0}, {0.1f, -0.1f, 0}, {0.1f, 0.1f, 0}, {-0.1f, 0.1f, 0},
                    {-5, -5, 1},       {5, -5, 1},       {5, 5, 1},       {-5, 5, 1}};
    // The midpoint of corners 5 and 7 is (0, 0, 1) and the radius is sqrt(50), about 7.07. The
    // near corners are only about 1.01 from that centre, so the sphere covers them and no larger
    // one is needed.
    Vector3 center;
    float radius;
    boundingSphereOfSlice(c, center, radius);
    frustumTestExpectNear(center, (c[5] + c[7]) * 0.5f, 0.0f);
    EXPECT_FLOAT_EQ(radius, lengthVector3(c[5] - center));
}

TEST(FrustumSphere, CircumscribedSphereThroughFourPoints) {
    const Vector3 center = {1.0f, -2.0f, 0.5f};
    const float r = 3.0f;
    // All four points lie at distance r from the centre; the last does because 0.6 and 0.8 have
    // squares that add up to 1. The -z point keeps them from being coplanar.
    const Vector3 points[4] = {center + Vector3{r, 0, 0}, center + Vector3{0, r, 0},
                               center + Vector3{0, 0, -r}, center + Vector3{-r * 0.6f, -r * 0.8f, 0}};
    Vector3 c;
    float radius;
    circumscribedSphere(points, c, radius);
    frustumTestExpectNear(c, center, 1e-4f);
    EXPECT_NEAR(radius, r, 1e-4f);
    const Vector3 coplanar[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    circumscribedSphere(coplanar, c, radius);
    // Four coplanar points fix no single sphere. The function reports this only through non-finite
    // output, so a caller has to test the result before using it.
    EXPECT_FALSE(std::isfinite(c.x) && std::isfinite(radius));
}

TEST(FrustumPyramid, ApexAndBaseCorners) {
    Matrix4x4 m;
    m.setTranslation(Vector3{1.0f, 2.0f, 3.0f});
    Vector3 out[5];
    // The apex sits at the matrix's translation. The base lies 4 further along z, with corners 2
    // away from the axis in x and y.
    computePyramidCorners(4.0f, 2.0f, m, out);
    EXPECT_TRUE(out[0] == (Vector3{1.0f, 2.0f, 3.0f}));
    EXPECT_TRUE(out[1] == (Vector3{-1.0f, 0.0f, 7.0f}));
    EXPECT_TRUE(out[3] == (Vector3{3.0f, 4.0f, 7.0f}));
    EXPECT_TRUE(out[4] == (Vector3{-1.0f, 4.0f, 7.0f}));
}

TEST(FrustumPlanes, NormalsPointInwardAndAreUnitLength) {
    Matrix4x4 proj;
    proj.setPerspective(60.0f, 1.0f, 1.0f, 10.0f);
    Plane planes[6];
    extractFrustumPlanes(proj, planes);
    const Vector3 inside = {0.0f, 0.0f, -5.0f};
    for (const Plane& p : planes) {
        EXPECT_NEAR(lengthVector3(p.normal), 1.0f, 1e-5f);
        EXPECT_GT(dotVector3(p.normal, inside) + p.d, 0.0f);
    }
    // A point on each plane must give distance 0, which also fixes the order: near at index 4, far
    // at index 5.
    EXPECT_NEAR(dotVector3(planes[4].normal, Vector3{0, 0, -1}) + planes[4].d, 0.0f, 1e-5f);  // near
    EXPECT_NEAR(dotVector3(planes[5].normal, Vector3{0, 0, -10}) + planes[5].d, 0.0f, 1e-4f); // far
}

TEST(PolygonClip, KeptTriangleStartsWithItsSecondVertex) {
    // The distances to the plane are 1, 1 and 0. A vertex on the plane counts as kept and makes no
    // cut point, so the triangle survives whole, only rotated by one place.
    const Vector3 tri[3] = {{0, 0, 1}, {1, 0, 1}, {0, 1, 0}}; // the last vertex lies on the plane
    const Plane plane = {{0, 0, 1}, 0.0f};
    Vector3 out[4];
    uint8_t outCount = 0, cuts = 0;
    Vector3 cutPoints[4];
    ASSERT_TRUE(clipPolygonByPlane(3, tri, plane, outCount, out, cuts, cutPoints));
    ASSERT_EQ(outCount, 3);
    EXPECT_TRUE(out[0] == tri[1]);
    EXPECT_TRUE(out[1] == tri[2]);
    EXPECT_TRUE(out[2] == tri[0]);
    EXPECT_EQ(cuts, 0);
    const Plane away = {{0, 0, -1}, -2.0f};
    EXPECT_FALSE(clipPolygonByPlane(3, tri, away, outCount, out, cuts, cutPoints));
    EXPECT_EQ(outCount, 0);
    // Two vertices are no polygon: the call returns false and sets the output count to 0.
    EXPECT_FALSE(clipPolygonByPlane(2, tri, plane, outCount, out, cuts, cutPoints));
    EXPECT_EQ(outCount, 0);
}

TEST(PolygonClip, SquareCutInHalfAddsTwoCutPointsAcrossCalls) {
    const Vector3 square[4] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
    const Plane plane = {{1, 0, 0}, 0.0f}; // keep x >= 0
    // Cutting a convex polygon with one plane adds at most one vertex, so four inputs need room
    // for five outputs.
    Vector3 out[5];
    Vector3 cutPoints[8];
    uint8_t outCount = 0;
    uint8_t cuts = 1; // accumulates: the caller resets it
    // With the count starting at 1, the new cut points go to entries 1 and 2, behind this one.
    cutPoints[0] = {9, 9, 9};
    ASSERT_TRUE(clipPolygonByPlane(4, square, plane, outCount, out, cuts, cutPoints));
    ASSERT_EQ(outCount, 4);
    EXPECT_EQ(cuts, 3);
    for (int i = 0; i < outCount; ++i) {
        EXPECT_GE(out[i].x, 0.0f);
    }
    EXPECT_EQ(cutPoints[1].x, 0.0f);
    EXPECT_EQ(cutPoints[2].x, 0.0f);
    // The kept half has area 2.
    float area = 0.0f;
    // A triangle fan from the first vertex gives the area of a convex polygon. Vertices emitted in
    // a crossed order would change the sum from 2.
    for (int i = 1; i + 1 < outCount; ++i) {
        area += triangleArea(out[0], out[i], out[i + 1]);
    }
    EXPECT_NEAR(area, 2.0f, 1e-6f);
}

TEST(ProjectedBounds, GrowFromCallerStartAndClampToTheClipSquare) {
    Matrix4x4 proj;
    // With a 90 degree view the half width at depth 10 is 10, so x = 50 projects to 5 and is
    // limited to 1.
    proj.setPerspective(90.0f, 1.0f, 1.0f, 100.0f);
    // A wide quad in front of the camera and one partly behind it.
    const Vector3 vertices[8] = {{-50, -50, -10}, {50, -50, -10}, {50, 50, -10}, {-50, 50, -10},
                                 {-1, 0, 5},      {1, 0, 5},      {1, 0, -5},    {-1, 0, -5}};
    const uint8_t counts[2] = {4, 4};
    // Clipping must come before projection. The second quad reaches z = 5, behind the camera,
    // where the perspective divide would flip its points.
    const Plane nearPlane = {{0, 0, -1}, -1.0f}; // keep z <= -1
    // The first three values are the minimum and the last three the maximum. Starting them
    // inverted lets the first projected point replace all six.
    float bounds[6] = {1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
    projectedBoundsOfClippedPolygons(vertices, counts, 2, nearPlane, proj, bounds);
    EXPECT_EQ(bounds[0], -1.0f);
    EXPECT_EQ(bounds[1], -1.0f);
    EXPECT_EQ(bounds[3], 1.0f);
    EXPECT_EQ(bounds[4], 1.0f);
    EXPECT_GE(bounds[2], -1.0f - 1e-5f);
    EXPECT_LT(bounds[5], 1.0f);
    // Nothing survives: the caller's start values stay, limited to the square.
    float untouched[6] = {0.5f, -0.5f, 3.0f, 0.6f, 0.4f, 4.0f};
    const Plane behind = {{0, 0, 1}, -1000.0f};
    projectedBoundsOfClippedPolygons(vertices, counts, 2, behind, proj, untouched);
    EXPECT_EQ(untouched[0], 0.5f);
    EXPECT_EQ(untouched[2], 3.0f);
    EXPECT_EQ(untouched[5], 4.0f);
}

class FrustumExtrude : public ::testing::Test {
protected:
    void SetUp() override {
        Matrix4x4 proj;
        proj.setPerspective(60.0f, 1.0f, 1.0f, 5.0f);
        Matrix4x4 inverse;
        ASSERT_TRUE(invertMatrix4x4(proj, inverse));
        unprojectCubeCorners(inverse, corners_);
    }
    Vector3 corners_[8];
    const Vector3 direction_ = {0.0f, -1.0f, 0.0f};
};

TEST_F(FrustumExtrude, FrustumInsideTheBoxGivesEveryFaceVertexAndItsExit) {
    const MinMaxBox box = {{-10, -10, -10}, {10, 10, 10}};
    DynamicArray<Vector3> out;
    clipFrustumToBoxAndExtrude(corners_, direction_, box, out);
    // Six faces of four vertices make 24 points, and each is followed by its exit point, which
    // gives 48. Vertices shared by several faces are not merged.
    ASSERT_EQ(out.size(), 48u);
    for (size_t i = 0; i < out.size(); i += 2) {
        // Each point is followed by its projection against the direction onto the box's top face.
        EXPECT_FLOAT_EQ(out[i + 1].y, 10.0f);
        EXPECT_FLOAT_EQ(out[i + 1].x, out[i].x);
        EXPECT_FLOAT_EQ(out[i + 1].z, out[i].z);
    }
}

TEST_F(FrustumExtrude, FrustumOutsideTheBoxAppendsNothing) {
    const MinMaxBox box = {{20, 20, 20}, {30, 30, 30}};
    DynamicArray<Vector3> out;
    // An element already in the list shows that the function adds to its output and does not clear
    // it first.
    out.pushBack(Vector3{1, 2, 3});
    clipFrustumToBoxAndExtrude(corners_, direction_, box, out);
    EXPECT_EQ(out.size(), 1u);
}

TEST_F(FrustumExtrude, PartlyInsideKeepsOnlyPointsOfTheBox) {
    const MinMaxBox box = {{-1, -1, -3}, {1, 1, 0}};
    DynamicArray<Vector3> out;
    clipFrustumToBoxAndExtrude(corners_, direction_, box, out);
    ASSERT_GT(out.size(), 0u);
    CenterExtentBox ce;
    // The distance function takes a centre and extents, so the box is converted first. The limit
    // is squared: 1e-8 allows about 0.0001 outside.
    ce.fromMinMax(box);
    for (const Vector3& p : out) {
        EXPECT_LT(sqrDistancePointToBox(p, ce), 1e-8f);
    }
}

TEST_F(FrustumExtrude, NonFiniteCornersNeverOverrunTheBuffers) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    const MinMaxBox box = {{-1, -1, -1}, {1, 1, 1}};
    for (int trial = 0; trial < 50; ++trial) {
        Vector3 twisted[8];
        for (Vector3& c : twisted) {
            // Random corners give faces that are neither flat nor convex, so a plane may cut them
            // more often than it could cut a proper face. Every tenth trial adds a NaN, which
            // fails all ordered comparisons. Only the size of the output is checked, since its
            // points have no meaning here.
            c = {d(rng), d(rng), d(rng)};
        }
        if (trial % 10 == 0) {
            twisted[3].x = std::nanf("");
        }
        DynamicArray<Vector3> out;
        clipFrustumToBoxAndExtrude(twisted, direction_, box, out);
        EXPECT_LE(out.size(), 512u);
    }
}

} // namespace
} // namespace vireo
