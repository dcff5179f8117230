// Ray tests against primitives: the triangle test (and its prepared, parallelogram and classifying forms)
// against a double-precision barycentric solve on 10,000 random rays, two-sided and culled; the sign-bit
// rule (a ray through an edge with u = +0 hits, with u = -0 misses); the slab test against a double clip of
// random rays, with its parallel, inside and all-parallel cases; rays through a sphere's centre hitting at
// |m| - r, from inside at 0, beyond the range or turned away not at all; the capsule's parameters on its
// surface, and the two end-sphere parameters of a ray along its axis; the quadratic's roots; moving spheres
// against a sampled closest approach, touching at time 0, and moving together.
#include "physics-sdk/primitives/RayTests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace vireo::physicssdk {
namespace {

constexpr int kRayTestRays = 10000;

class RayTestsTest : public ::testing::Test {
protected:
    float coordinate(float low = -1.0f, float high = 1.0f) {
        return std::uniform_real_distribution<float>(low, high)(m_rng);
    }
    Vector3 point(float reach = 1.0f) {
        return Vector3{coordinate(-reach, reach), coordinate(-reach, reach), coordinate(-reach, reach)};
    }
    std::mt19937 m_rng{20261231};
};

// origin + t d = A + u (B - A) + v (C - A) by Cramer's rule in double; false for a singular system.
bool rayTestSolve(const Vector3& origin, const Vector3& d, const Vector3& a, const Vector3& b,
                  const Vector3& c, double& t, double& u, double& v, double& det) {
    const double e1[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double e2[3] = {double(c.x) - a.x, double(c.y) - a.y, double(c.z) - a.z};
    const double s[3] = {double(origin.x) - a.x, double(origin.y) - a.y, double(origin.z) - a.z};
    const double dir[3] = {d.x, d.y, d.z};
    // Columns: e1, e2, -dir; right-hand side s.
    const auto det3 = [](const double* c0, const double* c1, const double* c2) {
        return c0[0] * (c1[1] * c2[2] - c1[2] * c2[1]) - c1[0] * (c0[1] * c2[2] - c0[2] * c2[1]) +
               c2[0] * (c0[1] * c1[2] - c0[2] * c1[1]);
    };
    const double negated[3] = {-dir[0], -dir[1], -dir[2]};
    det = det3(e1, e2, negated);
    if (det == 0.0)
        return false;
    u = det3(s, e2, negated) / det;
    v = det3(e1, s, negated) / det;
    t = det3(e1, e2, s) / det;
    return true;
}

TEST_F(RayTestsTest, TriangleTestsAgreeWithADoubleBarycentricSolve) {
    int hits = 0;
    for (int ray = 0; ray < kRayTestRays; ++ray) {
        const Vector3 a = point(), b = point(), c = point();
        const Vector3 origin = point(2.0f);
        // Aim near the triangle so that about half the rays hit.
        const float wu = coordinate(-0.3f, 1.0f), wv = coordinate(-0.3f, 1.0f);
        const Vector3 target{a.x + wu * (b.x - a.x) + wv * (c.x - a.x),
                             a.y + wu * (b.y - a.y) + wv * (c.y - a.y),
                             a.z + wu * (b.z - a.z) + wv * (c.z - a.z)};
        Vector3 direction;
        target.subtractInto(direction, origin);
        double et = 0, eu = 0, ev = 0, det = 0;
        if (!rayTestSolve(origin, direction, a, b, c, et, eu, ev, det))
            continue;
        // det is the test's edge1 . (direction x edge2); skip rays whose answer rounding could decide: near
        // an edge or nearly parallel.
        const double scale = std::sqrt(direction.lengthSquared()) * 4.0;
        const double margin = 1e-4;
        if (std::fabs(det) < 1e-3 * scale || std::fabs(eu) < margin || std::fabs(ev) < margin ||
            std::fabs(1.0 - eu - ev) < margin || std::fabs(1.0 - eu) < margin || std::fabs(1.0 - ev) < margin)
            continue;
        const bool expectedHit = eu >= 0.0 && ev >= 0.0 && eu + ev <= 1.0;
        const bool frontFacing = det > 0.0;
        float t = 0, u = 0, v = 0;
        const bool hit = intersectRayTriangle(origin, direction, a, b, c, t, u, v, false);
        ASSERT_EQ(hit, expectedHit) << ray;
        if (hit) {
            ++hits;
            EXPECT_NEAR(t, et, 1e-4 * std::max(1.0, std::fabs(et))) << ray;
            EXPECT_NEAR(u, eu, 1e-4) << ray;
            EXPECT_NEAR(v, ev, 1e-4) << ray;
        }
        float ct = 0, cu = 0, cv = 0;
        EXPECT_EQ(intersectRayTriangle(origin, direction, a, b, c, ct, cu, cv, true),
                  expectedHit && frontFacing)
            << ray;

        Vector3 edge1, edge2, p;
        b.subtractInto(edge1, a);
        c.subtractInto(edge2, a);
        direction.crossInto(p, edge2);
        float pt = 0, pu = 0, pv = 0;
        EXPECT_EQ(intersectRayTrianglePrepared(a, origin, pu, pv, direction, edge1, edge2, p, edge1.dot(p),
                                               pt, false),
                  expectedHit)
            << ray;
        EXPECT_EQ(classifyRayTriangle(origin, direction, a, b, c, pt, pu, pv),
                  expectedHit ? kRayTriangleHit : kRayTriangleMissed)
            << ray;
        if (!expectedHit) {
            EXPECT_NEAR(pu, eu, 1e-4) << ray;
            EXPECT_NEAR(pv, ev, 1e-4) << ray;
        }
        const bool insideParallelogram = eu >= 0.0 && ev >= 0.0 && eu <= 1.0 && ev <= 1.0;
        EXPECT_EQ(intersectRayParallelogram(b, a, pu, origin, direction, c, pt, pv, false),
                  insideParallelogram)
            << ray;
        EXPECT_EQ(intersectRayParallelogram(b, a, pu, origin, direction, c, pt, pv, true),
                  insideParallelogram && frontFacing)
            << ray;
    }
    EXPECT_GT(hits, kRayTestRays / 5);
}

TEST(RayTestsSignTest, ARayThroughAnEdgeHitsWithPlusZeroAndMissesWithMinusZero) {
    // With A at the origin, B on x, C on y (its z a -0) and the direction (-0, +0, -1), the product
    // p = direction x (C - A) is (1, -0, -0), so u = s . p is +0 for an origin at x = +0 and -0 at x = -0.
    const Vector3 a{0.0f, 0.0f, 0.0f}, b{1.0f, 0.0f, 0.0f}, c{0.0f, 1.0f, -0.0f};
    const Vector3 direction{-0.0f, 0.0f, -1.0f};
    const Vector3 onEdge{0.0f, 0.5f, 1.0f}, onEdgeMinusZero{-0.0f, 0.5f, 1.0f};
    for (bool cull : {false, true}) {
        SCOPED_TRACE(cull);
        float t = -1.0f, u = -1.0f, v = -1.0f;
        ASSERT_TRUE(intersectRayTriangle(onEdge, direction, a, b, c, t, u, v, cull));
        EXPECT_EQ(u, 0.0f);
        EXPECT_FALSE(std::signbit(u));
        EXPECT_FLOAT_EQ(v, 0.5f);
        EXPECT_FLOAT_EQ(t, 1.0f);
        EXPECT_FALSE(intersectRayTriangle(onEdgeMinusZero, direction, a, b, c, t, u, v, cull));
        Vector3 edge1, edge2, p;
        b.subtractInto(edge1, a);
        c.subtractInto(edge2, a);
        direction.crossInto(p, edge2);
        EXPECT_TRUE(
            intersectRayTrianglePrepared(a, onEdge, u, v, direction, edge1, edge2, p, edge1.dot(p), t, cull));
        EXPECT_FALSE(intersectRayTrianglePrepared(a, onEdgeMinusZero, u, v, direction, edge1, edge2, p,
                                                  edge1.dot(p), t, cull));
        EXPECT_TRUE(intersectRayParallelogram(b, a, u, onEdge, direction, c, t, v, cull));
        EXPECT_FALSE(intersectRayParallelogram(b, a, u, onEdgeMinusZero, direction, c, t, v, cull));
    }
    // The classifying form compares plainly: -0 is not below 0.
    float t = -1.0f, u = -1.0f, v = -1.0f;
    EXPECT_EQ(classifyRayTriangle(onEdgeMinusZero, direction, a, b, c, t, u, v), kRayTriangleHit);
}

TEST(RayTestsSignTest, CullingRejectsATriangleSeenFromBehind) {
    const Vector3 a{0, 0, 0}, b{1, 0, 0}, c{0, 1, 0};
    float t = 0, u = 0, v = 0;
    EXPECT_TRUE(intersectRayTriangle(Vector3{0.2f, 0.2f, 1.0f}, Vector3{0, 0, -1}, a, b, c, t, u, v, true));
    EXPECT_FALSE(intersectRayTriangle(Vector3{0.2f, 0.2f, -1.0f}, Vector3{0, 0, 1}, a, b, c, t, u, v, true));
    EXPECT_TRUE(intersectRayTriangle(Vector3{0.2f, 0.2f, -1.0f}, Vector3{0, 0, 1}, a, b, c, t, u, v, false));
    EXPECT_FLOAT_EQ(t, 1.0f);
    // Behind the origin: reported with a negative t.
    EXPECT_TRUE(intersectRayTriangle(Vector3{0.2f, 0.2f, 1.0f}, Vector3{0, 0, 1}, a, b, c, t, u, v, false));
    EXPECT_FLOAT_EQ(t, -1.0f);
}

TEST_F(RayTestsTest, SlabTestAgreesWithADoubleClipOfTheRay) {
    int hits = 0;
    for (int ray = 0; ray < kRayTestRays; ++ray) {
        const Vector3 centre = point(0.5f);
        const Vector3 half{coordinate(0.1f, 0.8f), coordinate(0.1f, 0.8f), coordinate(0.1f, 0.8f)};
        Vector3 minimum, maximum;
        centre.subtractInto(minimum, half);
        centre.addInto(maximum, half);
        const Vector3 origin = point(3.0f);
        // Aimed at points around the box, so that about half the rays hit.
        const Vector3 target{centre.x + coordinate(-1.5f, 1.5f) * half.x,
                             centre.y + coordinate(-1.5f, 1.5f) * half.y,
                             centre.z + coordinate(-1.5f, 1.5f) * half.z};
        Vector3 direction;
        target.subtractInto(direction, origin);
        if (ray % 10 == 0)
            *direction.componentAt(ray % 3) = 0.0f;
        // The clip in double: the entry is the largest lower bound over the slabs, the exit the smallest
        // upper bound, and the entered face the slab that gave the entry.
        double entry = -1e300, exit = 1e300;
        int face = -1;
        bool parallelOutside = false;
        double closestCall = 1e300;
        for (int i = 0; i < 3; ++i) {
            const double d = direction[i], o = origin[i];
            if (d == 0.0) {
                parallelOutside = parallelOutside || o < minimum[i] || o > maximum[i];
                continue;
            }
            double t1 = (minimum[i] - o) / d, t2 = (maximum[i] - o) / d;
            int candidate = i;
            if (t1 > t2) {
                std::swap(t1, t2);
                candidate = i + 3;
            }
            if (t1 > entry) {
                closestCall = std::min(closestCall, t1 - entry);
                entry = t1;
                face = candidate;
            } else {
                closestCall = std::min(closestCall, entry - t1);
            }
            exit = std::min(exit, t2);
        }
        const bool expectedHit = !parallelOutside && exit >= entry && exit >= 0.0;
        // Skip rays that graze an edge or a corner, or end the interval at the origin, where rounding
        // decides.
        if (std::fabs(exit - entry) < 1e-3 || std::fabs(exit) < 1e-3 || closestCall < 1e-3)
            continue;
        float tEntry = 0, tExit = 0;
        const int answer = intersectRayBoxSlabs(direction, tEntry, minimum, maximum, origin, tExit);
        ASSERT_EQ(answer >= 0, expectedHit) << ray;
        if (expectedHit) {
            ++hits;
            EXPECT_EQ(answer, face) << ray;
            EXPECT_NEAR(tEntry, entry, 1e-4 * std::max(1.0, std::fabs(entry))) << ray;
            EXPECT_NEAR(tExit, exit, 1e-4 * std::max(1.0, std::fabs(exit))) << ray;
        }
    }
    EXPECT_GT(hits, kRayTestRays / 10);
}

TEST(RayTestsSlabTest, ParallelInsideAndAllParallelCases) {
    const Vector3 minimum{-1, -1, -1}, maximum{1, 1, 1};
    float entry = 0, exit = 0;
    // Parallel to the y slab, exactly on its boundary plane: not rejected by it; enters the x minimum face.
    EXPECT_EQ(intersectRayBoxSlabs(Vector3{1, 0, 0}, entry, minimum, maximum, Vector3{-3, 1, 0}, exit), 0);
    EXPECT_FLOAT_EQ(entry, 2.0f);
    EXPECT_FLOAT_EQ(exit, 4.0f);
    // Entering through the maximum side of x is face 3.
    EXPECT_EQ(intersectRayBoxSlabs(Vector3{-1, 0, 0}, entry, minimum, maximum, Vector3{3, 0, 0}, exit), 3);
    // From inside: the entry is negative.
    EXPECT_EQ(intersectRayBoxSlabs(Vector3{0, 0, 2}, entry, minimum, maximum, Vector3{0, 0, 0.5f}, exit), 2);
    EXPECT_FLOAT_EQ(entry, -0.75f);
    EXPECT_FLOAT_EQ(exit, 0.25f);
    // Parallel to every slab: a miss even from inside.
    EXPECT_EQ(intersectRayBoxSlabs(Vector3{0, 0, 0}, entry, minimum, maximum, Vector3{0, 0, 0}, exit), -1);
    // Behind the origin: a miss.
    EXPECT_EQ(intersectRayBoxSlabs(Vector3{1, 0, 0}, entry, minimum, maximum, Vector3{3, 0, 0}, exit), -1);
}

TEST_F(RayTestsTest, SphereHitsAtTheCentreDistanceLessTheRadius) {
    for (int ray = 0; ray < 1000; ++ray) {
        const Vector3 centre = point();
        const float radius = coordinate(0.1f, 1.0f);
        Vector3 offset = point();
        if (offset.normalizeReturnLength() < 0.1f)
            continue;
        const float away = radius + coordinate(0.1f, 3.0f);
        const Vector3 origin{centre.x + offset.x * away, centre.y + offset.y * away,
                             centre.z + offset.z * away};
        Vector3 toward;
        offset.negatedInto(toward);
        float distance = -1.0f;
        ASSERT_TRUE(intersectRaySphere(origin, distance, toward, 10.0f, centre, radius)) << ray;
        const double m = std::sqrt(double(origin.distanceSquared(centre)));
        EXPECT_NEAR(distance, m - radius, 1e-5) << ray;
        // Shorter than the gap, or turned away: no hit.
        EXPECT_FALSE(intersectRaySphere(origin, distance, toward, away - radius - 0.05f, centre, radius))
            << ray;
        EXPECT_FALSE(intersectRaySphere(origin, distance, offset, 10.0f, centre, radius)) << ray;
    }
    float distance = -1.0f;
    EXPECT_TRUE(
        intersectRaySphere(Vector3{0.1f, 0, 0}, distance, Vector3{1, 0, 0}, 5.0f, Vector3{0, 0, 0}, 1.0f));
    EXPECT_EQ(distance, 0.0f);
}

double rayTestSegmentDistance(const Vector3& p, const Vector3& a, const Vector3& b) {
    const double d[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
    const double w[3] = {double(p.x) - a.x, double(p.y) - a.y, double(p.z) - a.z};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    const double u = dd > 0 ? std::clamp((w[0] * d[0] + w[1] * d[1] + w[2] * d[2]) / dd, 0.0, 1.0) : 0.0;
    const double g[3] = {w[0] - u * d[0], w[1] - u * d[1], w[2] - u * d[2]};
    return std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
}

TEST_F(RayTestsTest, CapsuleParametersLieOnItsSurface) {
    int reported = 0;
    for (int ray = 0; ray < 2000; ++ray) {
        Capsule capsule;
        capsule.segment.first = point(0.5f);
        capsule.segment.second = point(0.5f);
        capsule.radius = coordinate(0.1f, 0.6f);
        const Vector3 origin = point(2.0f);
        Vector3 direction;
        point(0.3f).subtractInto(direction, origin);
        float parameters[2] = {0, 0};
        const uint32_t count = intersectRayCapsule(capsule, parameters, origin, direction);
        ASSERT_LE(count, 2u);
        for (uint32_t k = 0; k < count; ++k) {
            const Vector3 hit{origin.x + parameters[k] * direction.x, origin.y + parameters[k] * direction.y,
                              origin.z + parameters[k] * direction.z};
            EXPECT_NEAR(rayTestSegmentDistance(hit, capsule.segment.first, capsule.segment.second),
                        capsule.radius, 1e-4)
                << ray;
        }
        reported += static_cast<int>(count);
    }
    EXPECT_GT(reported, 1000);
}

TEST(RayTestsCapsuleTest, ARayAlongTheAxisReportsTheTwoEndSphereParameters) {
    Capsule capsule;
    capsule.segment.first.set(0, 0, 0);
    capsule.segment.second.set(0, 0, 2);
    capsule.radius = 0.5f;
    float parameters[2] = {0, 0};
    ASSERT_EQ(intersectRayCapsule(capsule, parameters, Vector3{0, 0, -3}, Vector3{0, 0, 2}), 2u);
    EXPECT_FLOAT_EQ(parameters[0], 1.25f); // z = -0.5, in units of the direction's length 2
    EXPECT_FLOAT_EQ(parameters[1], 2.75f); // z = 2.5
    ASSERT_EQ(intersectRayCapsule(capsule, parameters, Vector3{0, 0, 5}, Vector3{0, 0, -1}), 2u);
    // Against the axis the far end's parameter comes first.
    EXPECT_FLOAT_EQ(parameters[0], 5.5f);
    EXPECT_FLOAT_EQ(parameters[1], 2.5f);
}

TEST(RayTestsSolverTest, QuadraticRootsAreOrderedAndAbsentBelowAZeroDiscriminant) {
    float first = 0, second = 0;
    ASSERT_TRUE(solveQuadraticRoots(2.0f, -2.0f, -12.0f, first, second)); // 2 (t - 3) (t + 2)
    EXPECT_FLOAT_EQ(first, 3.0f);
    EXPECT_FLOAT_EQ(second, -2.0f);
    ASSERT_TRUE(solveQuadraticRoots(1.0f, -2.0f, 1.0f, first, second));
    EXPECT_FLOAT_EQ(first, 1.0f);
    EXPECT_FLOAT_EQ(second, 1.0f);
    EXPECT_FALSE(solveQuadraticRoots(1.0f, 0.0f, 1.0f, first, second));
    EXPECT_FALSE(solveQuadraticRoots(1.0f, std::nanf(""), 1.0f, first, second));
}

TEST_F(RayTestsTest, MovingSpheresOverlapExactlyWhenTheirClosestApproachIsWithinReach) {
    int overlaps = 0, checked = 0;
    for (int pair = 0; pair < kRayTestRays; ++pair) {
        const float r1 = coordinate(0.05f, 0.5f), r2 = coordinate(0.05f, 0.5f);
        const Vector3 s1 = point(2.0f), e1 = point(2.0f), s2 = point(2.0f), e2 = point(2.0f);
        // The closest approach over [0, 1] in double, from the relative motion.
        const double d[3] = {double(s2.x) - s1.x, double(s2.y) - s1.y, double(s2.z) - s1.z};
        const double w[3] = {(double(e2.x) - s2.x) - (double(e1.x) - s1.x),
                             (double(e2.y) - s2.y) - (double(e1.y) - s1.y),
                             (double(e2.z) - s2.z) - (double(e1.z) - s1.z)};
        const double ww = w[0] * w[0] + w[1] * w[1] + w[2] * w[2];
        const double tc =
            ww > 0 ? std::clamp(-(d[0] * w[0] + d[1] * w[1] + d[2] * w[2]) / ww, 0.0, 1.0) : 0.0;
        const double g[3] = {d[0] + tc * w[0], d[1] + tc * w[1], d[2] + tc * w[2]};
        const double closest = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
        const double reach = double(r1) + r2;
        if (std::fabs(closest - reach) < 1e-4)
            continue;
        ++checked;
        float t0 = -1, t1 = -1;
        const bool overlap = movingSpheresOverlapInterval(r1, s1, e1, r2, s2, e2, t0, t1);
        ASSERT_EQ(overlap, closest < reach) << pair;
        Sphere a{s1, r1}, b{s2, r2};
        Vector3 m1, m2;
        e1.subtractInto(m1, s1);
        e2.subtractInto(m2, s2);
        EXPECT_EQ(sweptSpheresOverlap(a, m1, b, m2), overlap) << pair;
        if (overlap) {
            ++overlaps;
            EXPECT_LE(t0, t1) << pair;
        }
    }
    EXPECT_GT(overlaps, checked / 20);
}

TEST(RayTestsSolverTest, SpheresTouchingAtTheStartOverlapOverTheIntervalZeroZero) {
    float t0 = -1, t1 = -1;
    EXPECT_TRUE(movingSpheresOverlapInterval(1.0f, Vector3{0, 0, 0}, Vector3{5, 0, 0}, 1.0f, Vector3{2, 0, 0},
                                             Vector3{9, 0, 0}, t0, t1));
    EXPECT_EQ(t0, 0.0f);
    EXPECT_EQ(t1, 0.0f);
    // Moving together, apart: never.
    EXPECT_FALSE(movingSpheresOverlapInterval(0.5f, Vector3{0, 0, 0}, Vector3{1, 1, 0}, 0.5f,
                                              Vector3{3, 0, 0}, Vector3{4, 1, 0}, t0, t1));
    // Head on: they meet when the gap 8 - 2 closes at relative speed 12.
    ASSERT_TRUE(movingSpheresOverlapInterval(1.0f, Vector3{0, 0, 0}, Vector3{6, 0, 0}, 1.0f, Vector3{8, 0, 0},
                                             Vector3{2, 0, 0}, t0, t1));
    EXPECT_FLOAT_EQ(t0, 0.5f);
}

} // namespace
} // namespace vireo::physicssdk
