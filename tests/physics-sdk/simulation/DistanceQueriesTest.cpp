// Distance queries in the conventions of the pair tests (column boxes, parameters in the order of the
// primitives): over random rotated boxes, segment pairs and segment-triangle pairs, each answer lies
// within the sampling bound of a brute-force minimum over dense samples (computed here in double, with the
// box axes read from the rotation's columns), and the reported parameters and box points rebuild points at
// the reported distance. Then the edge cases: a zero-length segment against a box, a line through a box,
// identical and crossing segments, parallel overlapping segments in the solve-and-clamp closest points, a
// segment in a triangle's plane crossing it, and the meeting point of two coplanar lines.
#include "physics-sdk/simulation/DistanceQueries.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace vireo::physicssdk::simulation {
namespace {

constexpr int kQueryPairs = 300;
constexpr int kQuerySamples = 257;
constexpr double kQuerySlack = 1e-4;

struct QueryPoint {
    double x, y, z;
};

QueryPoint queryWiden(const Vector3& v) {
    return {v.x, v.y, v.z};
}

QueryPoint queryLerp(const Vector3& a, const Vector3& b, double r) {
    return {a.x + r * (double(b.x) - a.x), a.y + r * (double(b.y) - a.y), a.z + r * (double(b.z) - a.z)};
}

double queryDistance(const QueryPoint& a, const QueryPoint& b) {
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

double queryLength(const Vector3& a, const Vector3& b) {
    return queryDistance(queryWiden(a), queryWiden(b));
}

// The box's world point of box coordinates c: centre + sum of c[k] times column k.
QueryPoint queryBoxWorld(const OrientedBox& box, const Vector3& c) {
    const Matrix3x3& m = box.rotation;
    QueryPoint p = queryWiden(box.centre);
    for (int k = 0; k < 3; ++k) {
        p.x += double(c[k]) * m.at(0, k);
        p.y += double(c[k]) * m.at(1, k);
        p.z += double(c[k]) * m.at(2, k);
    }
    return p;
}

// Distance from p to the box, clamping its column coordinates.
double queryPointBox(const QueryPoint& p, const OrientedBox& box) {
    double squared = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double c = (p.x - box.centre.x) * box.rotation.at(0, k) +
                         (p.y - box.centre.y) * box.rotation.at(1, k) +
                         (p.z - box.centre.z) * box.rotation.at(2, k);
        const double e = box.extents[k];
        const double excess = c < -e ? c + e : (c > e ? c - e : 0.0);
        squared += excess * excess;
    }
    return std::sqrt(squared);
}

class DistanceQueriesTest : public testing::Test {
protected:
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_random); }
    Vector3 point(float range) {
        return Vector3{uniform(-range, range), uniform(-range, range), uniform(-range, range)};
    }
    // A box turned by a random unit quaternion (so its rotation is not symmetric) with random extents.
    OrientedBox box() {
        Quaternion q;
        q.x = uniform(-1, 1);
        q.y = uniform(-1, 1);
        q.z = uniform(-1, 1);
        q.w = uniform(-1, 1);
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q.x /= n;
        q.y /= n;
        q.z /= n;
        q.w /= n;
        OrientedBox b;
        b.rotation.fromQuaternion(q);
        b.centre = point(1.0f);
        b.extents = Vector3{uniform(0.1f, 1.5f), uniform(0.1f, 1.5f), uniform(0.1f, 1.5f)};
        return b;
    }
    Segment segment(float range) {
        Segment s;
        s.first = point(range);
        s.second = point(range);
        return s;
    }

    std::mt19937 m_random{20261231};
};

TEST_F(DistanceQueriesTest, SegmentsAgainstRotatedColumnBoxesMatchSampledMinimaAndTheirClosestPoints) {
    for (int i = 0; i < kQueryPairs; ++i) {
        const OrientedBox b = box();
        const Segment s = segment(4.0f);
        double sampled = 1e30;
        for (int k = 0; k < kQuerySamples; ++k) {
            sampled =
                std::min(sampled, queryPointBox(queryLerp(s.first, s.second, k / (kQuerySamples - 1.0)), b));
        }
        const double bound = 0.5 * queryLength(s.first, s.second) / (kQuerySamples - 1) + kQuerySlack;
        float r = -1.0f;
        Vector3 closest;
        const float squared =
            simulation::segmentBoxSquaredDistance(s, b.centre, b.extents, b.rotation, &r, &closest);
        ASSERT_GE(squared, 0.0f);
        EXPECT_LE(std::sqrt(double(squared)), sampled + kQuerySlack) << i;
        EXPECT_GE(std::sqrt(double(squared)), sampled - bound) << i;
        ASSERT_GE(r, 0.0f);
        ASSERT_LE(r, 1.0f);
        EXPECT_NEAR(queryDistance(queryLerp(s.first, s.second, r), queryBoxWorld(b, closest)),
                    std::sqrt(double(squared)), 1e-3)
            << i;

        // The same box and the line through the segment, sampled far beyond both ends.
        const Line line{s.first,
                        Vector3{s.second.x - s.first.x, s.second.y - s.first.y, s.second.z - s.first.z}};
        double lineSampled = 1e30;
        for (int k = 0; k < 4 * kQuerySamples; ++k) {
            const double t = -20.0 + 40.0 * k / (4 * kQuerySamples - 1.0);
            lineSampled = std::min(lineSampled, queryPointBox(queryLerp(s.first, s.second, t), b));
        }
        const double lineBound =
            0.5 * 40.0 * queryLength(s.first, s.second) / (4 * kQuerySamples - 1) + kQuerySlack;
        float t = 0.0f;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        const float lineSquared = simulation::lineBoxSquaredDistance(line, b, &t, &x, &y, &z);
        EXPECT_LE(std::sqrt(double(lineSquared)), lineSampled + kQuerySlack) << i;
        EXPECT_GE(std::sqrt(double(lineSquared)), lineSampled - lineBound) << i;
        EXPECT_NEAR(queryDistance(queryLerp(s.first, s.second, t), queryBoxWorld(b, Vector3{x, y, z})),
                    std::sqrt(double(lineSquared)), 1e-3)
            << i;

        // A point against the box: the exact clamp.
        Vector3 clamped;
        const float pointSquared =
            simulation::pointBoxSquaredDistance(s.first, b.centre, b.extents, b.rotation, &clamped);
        EXPECT_NEAR(std::sqrt(double(pointSquared)), queryPointBox(queryWiden(s.first), b), 1e-4) << i;
        EXPECT_NEAR(queryDistance(queryWiden(s.first), queryBoxWorld(b, clamped)),
                    std::sqrt(double(pointSquared)), 1e-3)
            << i;
    }
}

TEST_F(DistanceQueriesTest, SegmentPairsMatchSampledMinimaWithTheFirstParameterOnTheFirstSegment) {
    for (int i = 0; i < kQueryPairs; ++i) {
        const Segment a = segment(2.0f);
        // Every fourth pair has a second segment of zero length.
        Segment b = segment(2.0f);
        if (i % 4 == 3) {
            b.second = b.first;
        }
        double sampled = 1e30;
        for (int j = 0; j < kQuerySamples; ++j) {
            const QueryPoint pa = queryLerp(a.first, a.second, j / (kQuerySamples - 1.0));
            for (int k = 0; k < kQuerySamples; ++k) {
                sampled = std::min(
                    sampled, queryDistance(pa, queryLerp(b.first, b.second, k / (kQuerySamples - 1.0))));
            }
        }
        const double bound =
            0.5 * (queryLength(a.first, a.second) + queryLength(b.first, b.second)) / (kQuerySamples - 1) +
            kQuerySlack;
        float ra = -1.0f, rb = -1.0f;
        const float squared = simulation::segmentSegmentSquaredDistance(a, b, &ra, &rb);
        EXPECT_LE(std::sqrt(double(squared)), sampled + kQuerySlack) << i;
        EXPECT_GE(std::sqrt(double(squared)), sampled - bound) << i;
        EXPECT_NEAR(queryDistance(queryLerp(a.first, a.second, ra), queryLerp(b.first, b.second, rb)),
                    std::sqrt(double(squared)), 1e-3)
            << i;

        // The edge form names the second segment by origin and vector.
        const Vector3 vector{b.second.x - b.first.x, b.second.y - b.first.y, b.second.z - b.first.z};
        float ea = -1.0f, eb = -1.0f;
        EXPECT_FLOAT_EQ(simulation::segmentEdgeSquaredDistance(a, b.first, vector, &ea, &eb), squared) << i;
        EXPECT_FLOAT_EQ(ea, ra);
        EXPECT_FLOAT_EQ(eb, rb);
    }
}

TEST_F(DistanceQueriesTest, SegmentsAgainstTrianglesMatchSampledMinimaAndTheirParameters) {
    constexpr int kSide = 64;
    for (int i = 0; i < kQueryPairs / 3; ++i) {
        const Vector3 p0 = point(2.0f), p1 = point(2.0f), p2 = point(2.0f);
        const Segment s = segment(2.5f);
        double sampled = 1e30;
        for (int j = 0; j <= kSide; ++j) {
            const QueryPoint ps = queryLerp(s.first, s.second, double(j) / kSide);
            for (int u = 0; u <= kSide; ++u) {
                for (int v = 0; u + v <= kSide; ++v) {
                    const double su = double(u) / kSide, tv = double(v) / kSide;
                    const QueryPoint pt{p0.x + su * (double(p1.x) - p0.x) + tv * (double(p2.x) - p0.x),
                                        p0.y + su * (double(p1.y) - p0.y) + tv * (double(p2.y) - p0.y),
                                        p0.z + su * (double(p1.z) - p0.z) + tv * (double(p2.z) - p0.z)};
                    sampled = std::min(sampled, queryDistance(ps, pt));
                }
            }
        }
        const double bound =
            (0.5 * queryLength(s.first, s.second) + queryLength(p0, p1) + queryLength(p0, p2)) / kSide +
            kQuerySlack;
        float r = -1.0f, ts = -1.0f, tt = -1.0f;
        const float squared = simulation::segmentTriangleSquaredDistance(s, p0, p1, p2, &r, &ts, &tt);
        ASSERT_GE(squared, 0.0f);
        EXPECT_LE(std::sqrt(double(squared)), sampled + kQuerySlack) << i;
        EXPECT_GE(std::sqrt(double(squared)), sampled - bound) << i;
        const QueryPoint onTriangle{p0.x + ts * (double(p1.x) - p0.x) + tt * (double(p2.x) - p0.x),
                                    p0.y + ts * (double(p1.y) - p0.y) + tt * (double(p2.y) - p0.y),
                                    p0.z + ts * (double(p1.z) - p0.z) + tt * (double(p2.z) - p0.z)};
        EXPECT_NEAR(queryDistance(queryLerp(s.first, s.second, r), onTriangle), std::sqrt(double(squared)),
                    1e-3)
            << i;
    }
}

TEST_F(DistanceQueriesTest, AZeroLengthSegmentAgainstABoxIsThePointBoxAnswerAtItsStart) {
    const OrientedBox b = box();
    Segment s;
    s.first = s.second = Vector3{3.0f, -2.0f, 1.0f};
    float r = -1.0f;
    Vector3 closest;
    const float squared =
        simulation::segmentBoxSquaredDistance(s, b.centre, b.extents, b.rotation, &r, &closest);
    Vector3 pointClosest;
    EXPECT_FLOAT_EQ(squared, simulation::pointBoxSquaredDistance(s.first, b.centre, b.extents, b.rotation,
                                                                 &pointClosest));
    EXPECT_EQ(r, 0.0f);
    EXPECT_FLOAT_EQ(closest.x, pointClosest.x);
    EXPECT_FLOAT_EQ(closest.y, pointClosest.y);
    EXPECT_FLOAT_EQ(closest.z, pointClosest.z);
}

TEST_F(DistanceQueriesTest, ALineThroughABoxIsAtZeroWithItsParameterOnAFaceItCrosses) {
    // A box turned a quarter about z: its first column is world y. The line along -y from y = 5 crosses
    // the faces at box x = +1 and x = -1 (world y = 1 and y = -1) at t = 4 and t = 6.
    OrientedBox b;
    b.centre = Vector3{0.0f, 0.0f, 0.0f};
    b.extents = Vector3{1.0f, 2.0f, 3.0f};
    b.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    const Line line{Vector3{0.5f, 5.0f, 0.25f}, Vector3{0.0f, -1.0f, 0.0f}};
    float t = 0.0f, x = 0.0f, y = 0.0f, z = 0.0f;
    EXPECT_EQ(simulation::lineBoxSquaredDistance(line, b, &t, &x, &y, &z), 0.0f);
    EXPECT_TRUE(t == 4.0f || t == 6.0f) << t;
    // The box point is the line's point at t, on the face x = +1 or x = -1.
    EXPECT_FLOAT_EQ(x, (5.0f - t) * 1.0f);
    EXPECT_FLOAT_EQ(std::fabs(x), 1.0f);
    EXPECT_FLOAT_EQ(y, -0.5f);
    EXPECT_FLOAT_EQ(z, 0.25f);
}

TEST_F(DistanceQueriesTest, IdenticalAndCrossingSegmentsAreAtZero) {
    Segment a;
    a.first = Vector3{-1.0f, 0.0f, 0.0f};
    a.second = Vector3{1.0f, 0.0f, 0.0f};
    float ra = -1.0f, rb = -1.0f;
    EXPECT_EQ(simulation::segmentSegmentSquaredDistance(a, a, &ra, &rb), 0.0f);
    EXPECT_FLOAT_EQ(ra, rb);
    Segment crossing;
    crossing.first = Vector3{0.5f, -1.0f, 0.0f};
    crossing.second = Vector3{0.5f, 3.0f, 0.0f};
    EXPECT_NEAR(simulation::segmentSegmentSquaredDistance(a, crossing, &ra, &rb), 0.0f, 1e-12f);
    EXPECT_FLOAT_EQ(ra, 0.75f);
    EXPECT_FLOAT_EQ(rb, 0.25f);
}

TEST_F(DistanceQueriesTest, ParallelOverlappingSegmentsKeepTheFirstSegmentsStartInTheClosestPoints) {
    const Vector3 p{0.0f, 0.0f, 0.0f}, d1{2.0f, 0.0f, 0.0f};
    const Vector3 q{1.0f, 1.0f, 0.0f}, d2{2.0f, 0.0f, 0.0f};
    Vector3 onFirst, onSecond;
    simulation::closestPointsOfSegments(onFirst, onSecond, p, d1, q, d2);
    // From s = 0, t = -0.5 falls below the second segment: t = 0 and s = 0.5 from the second's start.
    EXPECT_FLOAT_EQ(onFirst.x, 1.0f);
    EXPECT_EQ(onFirst.y, 0.0f);
    EXPECT_FLOAT_EQ(onSecond.x, 1.0f);
    // Overlapping the other way round, t = 0.25 lies within [0, 1]: the first point stays the start.
    const Vector3 q2{-0.5f, 1.0f, 0.0f};
    simulation::closestPointsOfSegments(onFirst, onSecond, p, d1, q2, d2);
    EXPECT_EQ(onFirst.x, 0.0f);
    EXPECT_FLOAT_EQ(onSecond.x, 0.0f);
    EXPECT_FLOAT_EQ(onSecond.y, 1.0f);
}

TEST_F(DistanceQueriesTest, ASegmentInATrianglesPlaneCrossingItIsAtZero) {
    const Vector3 p0{0.0f, 0.0f, 0.0f}, p1{4.0f, 0.0f, 0.0f}, p2{0.0f, 4.0f, 0.0f};
    Segment s;
    s.first = Vector3{-1.0f, 1.0f, 0.0f};
    s.second = Vector3{5.0f, 1.0f, 0.0f};
    float r = -1.0f;
    EXPECT_NEAR(simulation::segmentTriangleSquaredDistance(s, p0, p1, p2, &r, nullptr, nullptr), 0.0f,
                1e-10f);
    EXPECT_GE(r, 1.0f / 6.0f);
    EXPECT_LE(r, 4.0f / 6.0f);
}

TEST_F(DistanceQueriesTest, CoplanarLinesMeetWhereBothPass) {
    Vector3 meet;
    simulation::intersectCoplanarLines(Vector3{0.0f, 0.0f, 2.0f}, Vector3{1.0f, 1.0f, 0.0f},
                                       Vector3{4.0f, 0.0f, 2.0f}, Vector3{-1.0f, 1.0f, 0.0f}, meet);
    EXPECT_FLOAT_EQ(meet.x, 2.0f);
    EXPECT_FLOAT_EQ(meet.y, 2.0f);
    EXPECT_FLOAT_EQ(meet.z, 2.0f);
}

} // namespace
} // namespace vireo::physicssdk::simulation
