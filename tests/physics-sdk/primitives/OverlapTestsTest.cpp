// Overlap tests: overlapBoxBox (both forms) and findMostSeparatingAxis against a double-precision test on
// all fifteen axes of 10,000 random box pairs away from touching, with and without the edge axes, and the
// axis of largest separation; boxes that share axis directions (parallel edges) and boxes touching face to
// face; the sphere-box test against the box's closest point worked out in double (normal, point, depth),
// its inside rule (the z face), a sphere exactly touching a face and a centre exactly on an edge; the plane
// test against the box's corners; the triangle record form; boxes of points; the zero tests of vectors.
#include "physics-sdk/primitives/OverlapTests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace vireo::physicssdk {
namespace {

constexpr int kOverlapTestPairs = 10000;

struct OverlapTestBox {
    Vector3 centre;
    Vector3 extents;
    Matrix3x3 rotation; // columns are the axes
};

struct OverlapTestAxes {
    double axis[15][3];
    bool present[15];
};

// The fifteen candidate axes in double, the cross axes normalised; parallel edges give none.
OverlapTestAxes overlapTestAxes(const OverlapTestBox& a, const OverlapTestBox& b) {
    OverlapTestAxes out{};
    double axisA[3][3], axisB[3][3];
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) {
            axisA[i][k] = a.rotation.at(k, i);
            axisB[i][k] = b.rotation.at(k, i);
        }
    }
    for (int i = 0; i < 3; ++i) {
        std::copy(axisA[i], axisA[i] + 3, out.axis[i]);
        std::copy(axisB[i], axisB[i] + 3, out.axis[3 + i]);
        out.present[i] = out.present[3 + i] = true;
    }
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            const double* u = axisA[i];
            const double* v = axisB[j];
            double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const double n = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
            const int k = 6 + 3 * i + j;
            out.present[k] = n > 1e-6;
            for (int m = 0; m < 3; ++m)
                out.axis[k][m] = out.present[k] ? c[m] / n : 0.0;
        }
    }
    return out;
}

// The gap between the two boxes' projections on a unit axis (negative when they overlap there).
double overlapTestGap(const double* axis, const OverlapTestBox& a, const OverlapTestBox& b) {
    double radius = 0.0;
    for (const OverlapTestBox* box : {&a, &b}) {
        for (int i = 0; i < 3; ++i) {
            const double along = axis[0] * box->rotation.at(0, i) + axis[1] * box->rotation.at(1, i) +
                                 axis[2] * box->rotation.at(2, i);
            radius += box->extents[i] * std::fabs(along);
        }
    }
    const double t[3] = {double(b.centre.x) - a.centre.x, double(b.centre.y) - a.centre.y,
                         double(b.centre.z) - a.centre.z};
    return std::fabs(axis[0] * t[0] + axis[1] * t[1] + axis[2] * t[2]) - radius;
}

class OverlapTestsTest : public ::testing::Test {
protected:
    float coordinate(float low, float high) {
        return std::uniform_real_distribution<float>(low, high)(m_rng);
    }
    Vector3 point(float reach) {
        return Vector3{coordinate(-reach, reach), coordinate(-reach, reach), coordinate(-reach, reach)};
    }
    Matrix3x3 rotation() {
        std::normal_distribution<float> gauss(0.0f, 1.0f);
        Quaternion q{gauss(m_rng), gauss(m_rng), gauss(m_rng), gauss(m_rng)};
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q.set(q.x / n, q.y / n, q.z / n, q.w / n);
        Matrix3x3 m;
        m.fromQuaternion(q);
        return m;
    }
    OverlapTestBox box(float reach) {
        OverlapTestBox b;
        b.centre = point(reach);
        b.extents.set(coordinate(0.1f, 1.0f), coordinate(0.1f, 1.0f), coordinate(0.1f, 1.0f));
        b.rotation = rotation();
        return b;
    }
    std::mt19937 m_rng{20261231};
};

SweepBox overlapTestSweepBox(const OverlapTestBox& box) {
    SweepBox out;
    return SweepBox::fromParts(out, box.extents, &box.centre, &box.rotation);
}

TEST_F(OverlapTestsTest, BoxTestsAgreeWithADoubleFifteenAxisTest) {
    int overlapping = 0, checked = 0, faceOnlyMistaken = 0;
    for (int pair = 0; pair < kOverlapTestPairs; ++pair) {
        const OverlapTestBox a = box(1.0f), b = box(1.0f);
        const OverlapTestAxes axes = overlapTestAxes(a, b);
        double gaps[15];
        double largestFace = -1e300, largestAll = -1e300;
        for (int k = 0; k < 15; ++k) {
            gaps[k] = axes.present[k] ? overlapTestGap(axes.axis[k], a, b) : -1e300;
            (k < 6 ? largestFace : largestAll) = std::max(k < 6 ? largestFace : largestAll, gaps[k]);
        }
        largestAll = std::max(largestAll, largestFace);
        // Away from touching on both the face axes and all axes.
        if (std::fabs(largestFace) < 1e-3 || std::fabs(largestAll) < 1e-3)
            continue;
        ++checked;
        const bool overlap = largestAll < 0.0;
        const bool faceOverlap = largestFace < 0.0;
        overlapping += overlap ? 1 : 0;
        faceOnlyMistaken += faceOverlap && !overlap ? 1 : 0;
        const SweepBox sa = overlapTestSweepBox(a), sb = overlapTestSweepBox(b);
        ASSERT_EQ(overlapBoxBox(sa.centre, sa.extents, sa.axes, sb.extents, sb.centre, sb.axes, true),
                  overlap)
            << pair;
        EXPECT_EQ(overlapBoxBox(sa, sb, true), overlap) << pair;
        EXPECT_EQ(overlapBoxBox(sa, sb, false), faceOverlap) << pair;
        const int withEdges =
            findMostSeparatingAxis(a.extents, a.centre, a.rotation, b.extents, b.centre, b.rotation, true);
        const int facesOnly =
            findMostSeparatingAxis(a.extents, a.centre, a.rotation, b.extents, b.centre, b.rotation, false);
        EXPECT_EQ(withEdges == 0, overlap) << pair;
        EXPECT_EQ(facesOnly == 0, faceOverlap) << pair;
        EXPECT_LE(facesOnly, 6) << pair;
        // On the face axes the separation is the gap itself, so the largest is the same axis (barring a near
        // tie). Cross-axis separations are scaled by the axis length, so only their presence is checked.
        if (!faceOverlap) {
            int best = 0;
            double second = -1e300;
            for (int k = 1; k < 6; ++k) {
                if (gaps[k] > gaps[best]) {
                    second = gaps[best];
                    best = k;
                } else {
                    second = std::max(second, gaps[k]);
                }
            }
            if (gaps[best] - second > 1e-3) {
                EXPECT_EQ(facesOnly, 1 + best) << pair;
            }
        }
    }
    EXPECT_GT(overlapping, checked / 10);
    EXPECT_GT(faceOnlyMistaken, 0); // some pairs only an edge axis separates
}

TEST(OverlapTestsBoxTest, BoxesWithParallelEdgesAreNotSeparatedByTheirZeroCrossAxes) {
    // Two axis-aligned boxes overlapping deeply: every cross axis of parallel edges is zero.
    Matrix3x3 identity;
    identity.setIdentity();
    const Vector3 extents{1, 1, 1};
    const Vector3 centreA{0, 0, 0}, centreB{0.5f, 0.25f, 0};
    EXPECT_EQ(findMostSeparatingAxis(extents, centreA, identity, extents, centreB, identity, true), 0);
    EXPECT_TRUE(overlapBoxBox(centreA, extents, identity, extents, centreB, identity, true));
    // Apart along x: face axis 0 separates them, not a zero cross axis.
    EXPECT_EQ(findMostSeparatingAxis(extents, centreA, identity, extents, Vector3{3, 0, 0}, identity, true),
              1);
}

TEST(OverlapTestsBoxTest, BoxesTouchingFaceToFaceOverlapButCountAsSeparatedOnTheirLargestAxis) {
    Matrix3x3 identity;
    identity.setIdentity();
    const Vector3 extents{1, 1, 1};
    EXPECT_TRUE(
        overlapBoxBox(Vector3{0, 0, 0}, extents, identity, extents, Vector3{0, 2, 0}, identity, true));
    // The largest separation is 0 on axis 1 (then again on axis 4, which does not replace it).
    EXPECT_EQ(findMostSeparatingAxis(extents, Vector3{0, 0, 0}, identity, extents, Vector3{0, 2, 0}, identity,
                                     true),
              2);
}

TEST_F(OverlapTestsTest, SphereBoxAgreesWithTheClosestBoxPointInDouble) {
    int touching = 0;
    for (int pair = 0; pair < kOverlapTestPairs; ++pair) {
        const OverlapTestBox b = box(0.5f);
        const Vector3 centre = point(2.0f);
        const float radius = coordinate(0.05f, 1.0f);
        Matrix3x3 axes;
        b.rotation.transposeInto(axes);
        // The centre in box coordinates, clamped: the closest box point.
        double local[3], clamped[3];
        bool inside = true;
        for (int i = 0; i < 3; ++i) {
            local[i] = b.rotation.at(0, i) * (double(centre.x) - b.centre.x) +
                       b.rotation.at(1, i) * (double(centre.y) - b.centre.y) +
                       b.rotation.at(2, i) * (double(centre.z) - b.centre.z);
            clamped[i] = std::clamp(local[i], -double(b.extents[i]), double(b.extents[i]));
            inside = inside && std::fabs(local[i]) < b.extents[i];
        }
        const double gap = std::sqrt((local[0] - clamped[0]) * (local[0] - clamped[0]) +
                                     (local[1] - clamped[1]) * (local[1] - clamped[1]) +
                                     (local[2] - clamped[2]) * (local[2] - clamped[2]));
        if (std::fabs(gap - radius) < 1e-4 || (gap < 1e-3 && !inside))
            continue;
        Vector3 normal, deepest;
        float depth = -1.0f;
        const bool overlap =
            overlapSphereBox(b.centre, axes, normal, centre, radius, b.extents, deepest, depth);
        ASSERT_EQ(overlap, gap < radius) << pair;
        if (!overlap)
            continue;
        ++touching;
        double expectedLocal[3] = {0, 0, 0};
        double expectedDepth = 0.0;
        if (inside) {
            expectedLocal[2] = local[2] < 0 ? -1.0 : 1.0;
            expectedDepth = radius - (std::fabs(local[2]) - b.extents.z);
        } else {
            for (int i = 0; i < 3; ++i)
                expectedLocal[i] = (local[i] - clamped[i]) / gap;
            expectedDepth = radius - gap;
        }
        for (int k = 0; k < 3; ++k) {
            const double world = b.rotation.at(k, 0) * expectedLocal[0] +
                                 b.rotation.at(k, 1) * expectedLocal[1] +
                                 b.rotation.at(k, 2) * expectedLocal[2];
            EXPECT_NEAR(normal[k], world, 1e-4) << pair;
            EXPECT_NEAR(deepest[k], centre[k] - world * radius, 1e-4) << pair;
        }
        EXPECT_NEAR(depth, expectedDepth, 1e-4) << pair;
    }
    EXPECT_GT(touching, kOverlapTestPairs / 10);
}

TEST(OverlapTestsSphereTest, FaceTouchingAndEdgeCentredSpheres) {
    Matrix3x3 axes;
    axes.setIdentity();
    const Vector3 extents{1, 1, 1};
    Vector3 normal, point;
    float depth = -1.0f;
    // Exactly touching the x face: an overlap of depth 0.
    ASSERT_TRUE(
        overlapSphereBox(Vector3{0, 0, 0}, axes, normal, Vector3{1.5f, 0, 0}, 0.5f, extents, point, depth));
    EXPECT_EQ(depth, 0.0f);
    EXPECT_EQ(normal.x, 1.0f);
    // Inside, nearest the x face: still pushed out through z.
    ASSERT_TRUE(overlapSphereBox(Vector3{0, 0, 0}, axes, normal, Vector3{0.9f, 0, -0.1f}, 0.5f, extents,
                                 point, depth));
    EXPECT_EQ(normal.z, -1.0f);
    EXPECT_FLOAT_EQ(depth, 1.4f);
    // The centre on an edge: a finite unit normal out of a face of that edge, depth the radius.
    ASSERT_TRUE(
        overlapSphereBox(Vector3{0, 0, 0}, axes, normal, Vector3{1, 1, 0}, 0.5f, extents, point, depth));
    EXPECT_TRUE(std::isfinite(normal.x) && std::isfinite(normal.y) && std::isfinite(normal.z));
    EXPECT_FLOAT_EQ(normal.lengthSquared(), 1.0f);
    EXPECT_EQ(depth, 0.5f);
    EXPECT_TRUE(std::isfinite(point.x));
}

TEST_F(OverlapTestsTest, PlaneBoxMatchesTheSignsOfTheBoxCorners) {
    for (int pair = 0; pair < kOverlapTestPairs; ++pair) {
        const Vector3 extents{coordinate(0.1f, 1.0f), coordinate(0.1f, 1.0f), coordinate(0.1f, 1.0f)};
        const Vector3 normal = point(1.0f), onPlane = point(1.5f);
        double low = 1e300, high = -1e300;
        for (int corner = 0; corner < 8; ++corner) {
            double distance = 0.0;
            for (int i = 0; i < 3; ++i) {
                const double c = (corner >> i & 1) ? extents[i] : -extents[i];
                distance += double(normal[i]) * (c - onPlane[i]);
            }
            low = std::min(low, distance);
            high = std::max(high, distance);
        }
        if (std::fabs(low) < 1e-4 || std::fabs(high) < 1e-4)
            continue;
        EXPECT_EQ(planeBoxOverlap(normal, onPlane, extents), low <= 0.0 && high >= 0.0 ? 1 : 0) << pair;
    }
}

TEST(OverlapTestsTriangleTest, TheTriangleRecordFormAnswersOneOrZero) {
    Triangle triangle;
    triangle.set(Vector3{-2, 0.5f, 0}, Vector3{2, 0.5f, 0}, Vector3{0, 0.5f, 2});
    EXPECT_EQ(overlapTriangleBox(triangle, Vector3{0, 0, 0}, Vector3{1, 1, 1}), 1);
    EXPECT_EQ(overlapTriangleBox(triangle, Vector3{0, 3, 0}, Vector3{1, 1, 1}), 0);
    // Touching a face counts.
    EXPECT_EQ(overlapTriangleBox(triangle, Vector3{0, -0.5f, 0}, Vector3{1, 1, 1}), 1);
}

TEST(OverlapTestsBoundsTest, BoxesOfPointsAndVectorZeroTests) {
    const Vector3 points[3] = {{1, -2, 3}, {-1, 5, 0}, {0.5f, 0, -4}};
    MinMaxBox box;
    MinMaxBox::fromPoints(box, points, 3);
    EXPECT_EQ(box.minimum.x, -1.0f);
    EXPECT_EQ(box.minimum.y, -2.0f);
    EXPECT_EQ(box.minimum.z, -4.0f);
    EXPECT_EQ(box.maximum.x, 1.0f);
    EXPECT_EQ(box.maximum.y, 5.0f);
    EXPECT_EQ(box.maximum.z, 3.0f);
    MinMaxBox::fromPoints(box, points + 1, 1);
    EXPECT_FALSE(box.minimum.differsBitwise(points[1]));
    EXPECT_FALSE(box.maximum.differsBitwise(points[1]));
    MinMaxBox::fromPoints(box, points, 0);
    EXPECT_EQ(box.minimum.x, kUnlimitedValue);
    EXPECT_EQ(box.maximum.x, kNegativeUnlimited);
    box.set(1, 2, 3, 4, 5, 6);
    MinMaxBox::fromPoints(box, nullptr, 3);
    EXPECT_EQ(box.minimum.x, 1.0f);
    Vector3 corners[8];
    EXPECT_TRUE(box.corners(corners));
    EXPECT_FALSE(corners[2].differsBitwise(Vector3{4, 5, 3}));
    EXPECT_FALSE(corners[7].differsBitwise(Vector3{1, 5, 6}));
    EXPECT_FALSE(box.corners(nullptr));

    EXPECT_TRUE((Vector3{0.0f, -0.0f, 0.0f}).isZeroIgnoringSign());
    EXPECT_FALSE((Vector3{0.0f, 1e-30f, 0.0f}).isZeroIgnoringSign());
    EXPECT_EQ((Vector3{-0.0f, -0.0f, -0.0f}).hasNonZeroComponent(), 0u);
    EXPECT_NE((Vector3{0.0f, 0.0f, -2.0f}).hasNonZeroComponent(), 0u);
}

} // namespace
} // namespace vireo::physicssdk
