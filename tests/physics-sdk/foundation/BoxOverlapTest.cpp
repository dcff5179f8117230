// The overlap tests and the closest point on a triangle. Triangle against box and oriented box against
// oriented box (with and without the edge axes) answer as a double-precision reference of other methods
// (triangle clipping, projected corners) on 10,000 random cases each (BoxOverlapReferenceTable.h, made by
// box_overlap_reference.py); the edge cases: a triangle in a face plane, a plane that just misses, a large
// triangle through the box, touching boxes, boxes apart only along an edge-edge axis. The squared distance
// from a point to a triangle agrees with a brute-force minimum over a fine barycentric grid and with the
// point its weights name; a point above the interior gives its height, points beyond the corners their
// corner's weights, and a degenerate triangle the no-answer value.
#include "physics-sdk/foundation/cooking/BoxOverlap.h"

#include "BoxOverlapReferenceTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vireo::physicssdk {

namespace {

Vector3 overlapUnitPoint(const int16_t* v) {
    return Vector3{v[0] / kOverlapReferenceUnit, v[1] / kOverlapReferenceUnit, v[2] / kOverlapReferenceUnit};
}

// The rotation of an integer quaternion, normalised and built in double precision.
Matrix3x3 overlapRotation(const int16_t* q) {
    const double length =
        std::sqrt(double(q[0]) * q[0] + double(q[1]) * q[1] + double(q[2]) * q[2] + double(q[3]) * q[3]);
    const double x = q[0] / length, y = q[1] / length, z = q[2] / length, w = q[3] / length;
    Matrix3x3 r;
    r.setElements(float(1 - 2 * (y * y + z * z)), float(2 * (x * y - w * z)), float(2 * (x * z + w * y)),
                  float(2 * (x * y + w * z)), float(1 - 2 * (x * x + z * z)), float(2 * (y * z - w * x)),
                  float(2 * (x * z - w * y)), float(2 * (y * z + w * x)), float(1 - 2 * (x * x + y * y)));
    return r;
}

Matrix3x3 overlapAxisRotation(int axis, double angle) {
    const double c = std::cos(angle), s = std::sin(angle);
    Matrix3x3 r;
    if (axis == 0) {
        r.setElements(1, 0, 0, 0, float(c), float(-s), 0, float(s), float(c));
    } else if (axis == 1) {
        r.setElements(float(c), 0, float(s), 0, 1, 0, float(-s), 0, float(c));
    } else {
        r.setElements(float(c), float(-s), 0, float(s), float(c), 0, 0, 0, 1);
    }
    return r;
}

struct TriangleBoxCase {
    const char* what;
    Vector3 c0, c1, c2;
    Vector3 centre, halfExtents;
    bool overlaps;
};

// The squared distance from p to the point with weights (wb, wc), in double precision.
double overlapSquaredDistanceAt(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c,
                                double wb, double wc) {
    double sum = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double q = a[k] + wb * (double(b[k]) - a[k]) + wc * (double(c[k]) - a[k]);
        sum += (q - p[k]) * (q - p[k]);
    }
    return sum;
}

// The smallest squared distance over the barycentric grid of the given steps.
double overlapGridMinimum(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c, int steps) {
    double best = INFINITY;
    for (int i = 0; i <= steps; ++i) {
        for (int j = 0; i + j <= steps; ++j) {
            best =
                std::fmin(best, overlapSquaredDistanceAt(p, a, b, c, double(i) / steps, double(j) / steps));
        }
    }
    return best;
}

double overlapLongestEdge(const Vector3& a, const Vector3& b, const Vector3& c) {
    return std::sqrt(std::fmax(std::fmax(a.distanceSquared(b), b.distanceSquared(c)), c.distanceSquared(a)));
}

} // namespace

TEST(BoxOverlapTest, TrianglesAndBoxesOverlapAsTheClippingReferenceSays) {
    int overlapping = 0;
    for (const auto& row : kTriangleBoxReference) {
        const bool expected = row[15] != 0;
        const bool got =
            overlapTriangleBox(overlapUnitPoint(row), overlapUnitPoint(row + 3), overlapUnitPoint(row + 6),
                               overlapUnitPoint(row + 9), overlapUnitPoint(row + 12));
        ASSERT_EQ(got, expected) << "case " << (&row - kTriangleBoxReference);
        overlapping += expected ? 1 : 0;
    }
    EXPECT_GT(overlapping, 1000); // the table holds both answers in numbers
}

TEST(BoxOverlapTest, OrientedBoxesOverlapAsTheProjectedCornersSayWithAndWithoutEdgeAxes) {
    for (const auto& row : kOrientedBoxReference) {
        const Vector3 extentsA = overlapUnitPoint(row), centreA = overlapUnitPoint(row + 3);
        const Vector3 extentsB = overlapUnitPoint(row + 10), centreB = overlapUnitPoint(row + 13);
        const Matrix3x3 rotationA = overlapRotation(row + 6), rotationB = overlapRotation(row + 16);
        const int index = int(&row - kOrientedBoxReference);
        ASSERT_EQ(overlapOrientedBoxes(extentsA, centreA, rotationA, extentsB, centreB, rotationB, true),
                  (row[20] & 1) != 0)
            << "case " << index;
        ASSERT_EQ(overlapOrientedBoxes(extentsA, centreA, rotationA, extentsB, centreB, rotationB, false),
                  (row[20] & 2) != 0)
            << "case " << index;
    }
}

TEST(BoxOverlapTest, TriangleBoxEdgeCasesAnswerAsTheirGeometrySays) {
    const Vector3 origin{0, 0, 0};
    const Vector3 unit{1, 1, 1};
    // The plane x + y + z = 3.03 passes beyond the corner (1, 1, 1); the corners lie far apart, so only the
    // triangle's plane separates the two.
    const float far = 3.03f;
    const TriangleBoxCase cases[] = {
        {"in the face plane z = 1", {-0.5f, -0.5f, 1}, {0.5f, -0.5f, 1}, {0, 0.5f, 1}, origin, unit, true},
        {"in the face plane, larger than the face",
         {-5, -5, -1},
         {5, -5, -1},
         {0, 5, -1},
         origin,
         unit,
         true},
        {"touching a corner with a corner", {1, 1, 1}, {2, 1, 1}, {1, 2, 1}, origin, unit, true},
        {"touching along an edge", {1, -3, 1}, {1, 3, 1}, {3, 0, 3}, origin, unit, true},
        {"just off a face",
         {-0.5f, -0.5f, 1.001f},
         {0.5f, -0.5f, 1.001f},
         {0, 0.5f, 1.001f},
         origin,
         unit,
         false},
        {"plane just past the corner", {far, 0, 0}, {0, far, 0}, {0, 0, far}, origin, unit, false},
        {"plane just through the corner", {2.97f, 0, 0}, {0, 2.97f, 0}, {0, 0, 2.97f}, origin, unit, true},
        {"large, crossing, corners outside",
         {-10, -10, 0.2f},
         {10, -10, -0.3f},
         {0, 10, 0.1f},
         origin,
         unit,
         true},
        {"large, beside the box", {-10, -10, 0}, {10, -10, 0}, {-10, 10, 0}, {3, 3, 0}, unit, false},
        {"inside the box", {-0.1f, 0, 0}, {0.1f, 0, 0}, {0, 0.1f, 0.1f}, origin, unit, true},
        {"around an offset box", {4, 4, 7}, {6, 4, 7}, {5, 6, 7}, {5, 5, 7}, {0.2f, 0.2f, 0.2f}, true},
        {"past an edge of the box, across the diagonal",
         {1.6f, 0, -5},
         {0, 1.6f, -5},
         {0.8f, 0.8f, 5},
         origin,
         unit,
         true},
        {"plane beside an edge of the box",
         {2.2f, 0, -5},
         {0, 2.2f, -5},
         {1.1f, 1.1f, 5},
         origin,
         unit,
         false},
    };
    for (const TriangleBoxCase& c : cases) {
        EXPECT_EQ(overlapTriangleBox(c.c0, c.c1, c.c2, c.centre, c.halfExtents), c.overlaps) << c.what;
        // The order of the corners does not matter.
        EXPECT_EQ(overlapTriangleBox(c.c2, c.c0, c.c1, c.centre, c.halfExtents), c.overlaps) << c.what;
        EXPECT_EQ(overlapTriangleBox(c.c1, c.c0, c.c2, c.centre, c.halfExtents), c.overlaps) << c.what;
    }
}

TEST(BoxOverlapTest, OrientedBoxEdgeCasesAnswerAsTheirGeometrySays) {
    const Vector3 unit{1, 1, 1};
    const Vector3 origin{0, 0, 0};
    Matrix3x3 identity;
    identity.setIdentity();
    const double quarter = std::acos(-1.0) / 4.0;
    // A turned about y and B about z by 45 degrees: A's edge along y and B's edge along z point at each
    // other, and reach sqrt(2) along x each. The world x axis (A's y x B's z) is the only separating axis
    // for centre distances between 2 sqrt(2) and 1 + (1 + 2 sqrt(2)) / sqrt(2).
    const Matrix3x3 aboutY = overlapAxisRotation(1, quarter);
    const Matrix3x3 aboutZ = overlapAxisRotation(2, quarter);
    struct Case {
        const char* what;
        Vector3 centreB;
        Matrix3x3 rotationA, rotationB;
        bool withEdges, facesOnly;
    } cases[] = {
        {"identical boxes", origin, identity, identity, true, true},
        {"touching along a face", {2, 0, 0}, identity, identity, true, true},
        {"touching along a face, turned about the face normal",
         {2, 0, 0},
         identity,
         overlapAxisRotation(0, 0.3),
         true,
         true},
        {"apart along a face axis", {2.01f, 0, 0}, identity, identity, false, false},
        {"edge towards edge, apart along the cross axis only", {3, 0, 0}, aboutY, aboutZ, false, true},
        {"edge towards edge, interlocked", {2.5f, 0, 0}, aboutY, aboutZ, true, true},
        {"edge towards edge, apart along a face axis too", {4, 0, 0}, aboutY, aboutZ, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(overlapOrientedBoxes(unit, origin, c.rotationA, unit, c.centreB, c.rotationB, true),
                  c.withEdges)
            << c.what;
        EXPECT_EQ(overlapOrientedBoxes(unit, origin, c.rotationA, unit, c.centreB, c.rotationB, false),
                  c.facesOnly)
            << c.what;
        // Swapping the two boxes gives the same answers.
        EXPECT_EQ(overlapOrientedBoxes(unit, c.centreB, c.rotationB, unit, origin, c.rotationA, true),
                  c.withEdges)
            << c.what;
    }
}

TEST(BoxOverlapTest, OverlappingBoxesTurnedAlikeOverlapDespiteRoundedCouplings) {
    // The cross products of parallel edges are rounding noise, and so is each side of their test; only
    // the coupling epsilon keeps such an axis from separating boxes that overlap.
    std::mt19937 random(21);
    std::uniform_int_distribution<int> q(-1000, 1000);
    std::uniform_real_distribution<float> offset(-0.99f, 0.99f);
    const Vector3 extentsA{1, 0.5f, 2};
    const Vector3 extentsB{0.3f, 0.2f, 0.25f};
    std::bernoulli_distribution coin(0.5);
    for (int i = 0; i < 2000; ++i) {
        const int16_t quaternion[4] = {int16_t(q(random)), int16_t(q(random)), int16_t(q(random)),
                                       int16_t(q(random))};
        if (quaternion[0] == 0 && quaternion[1] == 0 && quaternion[2] == 0 && quaternion[3] == 0) {
            continue;
        }
        const Matrix3x3 rotation = overlapRotation(quaternion);
        // B's rotation is the same but for the last bit of each element, as a rotation reached another way.
        Matrix3x3 rotationB = rotation;
        for (float& e : rotationB.m) {
            e = std::nextafter(e, coin(random) ? 2.0f : -2.0f);
        }
        // Along each common axis B's centre lies closer to A's than the sum of their half extents, so the
        // two overlap.
        Vector3 centreB{0, 0, 0};
        for (int k = 0; k < 3; ++k) {
            Vector3 axis;
            rotation.columnInto(k, axis);
            // Near A's corners, where the noise of the parallel edges' axes is weighed against the least.
            const float along = (coin(random) ? 1.0f : -1.0f) * (extentsA[k] + offset(random) * extentsB[k]);
            centreB.set(centreB.x + axis.x * along, centreB.y + axis.y * along, centreB.z + axis.z * along);
        }
        const Vector3 centreA{0, 0, 0};
        EXPECT_TRUE(overlapOrientedBoxes(extentsA, centreA, rotation, extentsB, centreB, rotationB, true))
            << i;
    }
}

TEST(BoxOverlapTest, PointTriangleDistanceIsTheGridMinimumAndItsWeightsNameTheClosestPoint) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> corner(-1.0f, 1.0f);
    std::uniform_real_distribution<float> spread(-2.5f, 2.5f);
    const int steps = 300;
    int tested = 0;
    while (tested < 300) {
        const Vector3 a{corner(random), corner(random), corner(random)};
        const Vector3 b{corner(random), corner(random), corner(random)};
        const Vector3 c{corner(random), corner(random), corner(random)};
        Vector3 ab, ac, n;
        b.subtractInto(ab, a);
        c.subtractInto(ac, a);
        ab.crossInto(n, ac);
        if (n.length() < 0.1f) {
            continue; // nearly degenerate: the grid says little about its closest point
        }
        ++tested;
        const Vector3 p{spread(random), spread(random), spread(random)};
        float wb = -1.0f, wc = -1.0f;
        const double got = distancePointTriangleSquared(p, a, b, c, &wb, &wc);
        const double grid = overlapGridMinimum(p, a, b, c, steps);
        const double cell = overlapLongestEdge(a, b, c) / steps;
        EXPECT_LE(std::sqrt(got), std::sqrt(grid) + 1e-4) << tested;
        EXPECT_GE(std::sqrt(got), std::sqrt(grid) - cell - 1e-4) << tested;
        EXPECT_GE(wb, -1e-6f);
        EXPECT_GE(wc, -1e-6f);
        EXPECT_LE(wb + wc, 1.0f + 1e-5f);
        EXPECT_NEAR(std::sqrt(overlapSquaredDistanceAt(p, a, b, c, wb, wc)), std::sqrt(got), 1e-4) << tested;
        // The outputs are optional.
        EXPECT_EQ(distancePointTriangleSquared(p, a, b, c, nullptr, nullptr), float(got));
    }
}

TEST(BoxOverlapTest, PointTriangleDistanceEdgeCasesGiveTheirWeights) {
    const Vector3 a{0, 0, 0}, b{4, 0, 0}, c{0, 4, 0};
    struct Case {
        const char* what;
        Vector3 point;
        float weightB, weightC, distanceSquared;
    } cases[] = {
        {"above the interior", {1, 1, 3}, 0.25f, 0.25f, 9},
        {"in the plane, inside", {2, 1, 0}, 0.5f, 0.25f, 0},
        {"beyond corner a", {-1, -2, 0}, 0, 0, 5},
        {"beyond corner b", {6, -1, 1}, 1, 0, 6},
        {"beyond corner c", {-1, 7, 0}, 0, 1, 10},
        {"beyond edge a-b", {2, -3, 0}, 0.5f, 0, 9},
        {"beyond edge a-c", {-2, 1, 2}, 0, 0.25f, 8},
        {"beyond edge b-c", {3, 3, 0}, 0.5f, 0.5f, 2},
        {"on corner b", {4, 0, 0}, 1, 0, 0},
    };
    for (const Case& k : cases) {
        float wb = -1.0f, wc = -1.0f;
        const float got = distancePointTriangleSquared(k.point, a, b, c, &wb, &wc);
        EXPECT_NEAR(got, k.distanceSquared, 1e-5f) << k.what;
        EXPECT_NEAR(wb, k.weightB, 1e-6f) << k.what;
        EXPECT_NEAR(wc, k.weightC, 1e-6f) << k.what;
    }
    // Collinear corners: the closest point would be inside, where the plane is undefined.
    const Vector3 p{1, 1, 0};
    float wb = -1.0f, wc = -1.0f;
    EXPECT_EQ(distancePointTriangleSquared(p, Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{2, 0, 0}, &wb, &wc),
              kCoordinateMax);
    EXPECT_EQ(wb, 0.0f);
    EXPECT_EQ(wc, 0.0f);
}

} // namespace vireo::physicssdk
