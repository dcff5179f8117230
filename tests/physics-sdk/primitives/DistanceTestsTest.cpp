// Squared distances between primitives: over 10,000 random pairs each of point-box, line-box, segment-box,
// point-triangle, segment-segment, segment-edge, segment-triangle, point-segment and the closest points of
// two segments, every answer is never negative, at most the minimum over a dense sampling (in double) plus
// 1e-5 and at least that minimum less the sampling bound; the reported parameters rebuild points at the
// reported distance, as do the reported closest box points. The random pairs include axis-aligned boxes met
// by directions with one, two or three zero components, parallel and zero-length segments and segments
// parallel to a triangle. Then the edge cases: a point on a face, a segment starting behind a box whose line
// crosses it, the interior of a triangle, two zero-length segments.
#include "physics-sdk/primitives/DistanceTests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace vireo::physicssdk {
namespace {

constexpr int kDistanceTestPairs = 10000;
// Samples along a segment; the sampled minimum exceeds the true one by at most half their spacing.
constexpr int kDistanceTestSamples = 401;
// Added to or taken from squared distances, so it is an absolute margin for the float rounding in
// the answers, not a margin on the distance itself.
constexpr double kDistanceTestSlack = 1e-5;

// The reference answers are computed in double. Float inputs widen without loss, so rounding on
// this side stays far below kDistanceTestSlack.
struct DistanceTestVector {
    double x, y, z;
};

DistanceTestVector distanceTestWiden(const Vector3& v) {
    return {v.x, v.y, v.z};
}
DistanceTestVector distanceTestSub(const DistanceTestVector& a, const DistanceTestVector& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
// u is not clamped: the line sampling passes negative values and values above 1, and u = 1
// rebuilds a segment's end from its start and direction.
DistanceTestVector distanceTestAlong(const DistanceTestVector& a, const DistanceTestVector& d, double u) {
    return {a.x + u * d.x, a.y + u * d.y, a.z + u * d.z};
}
double distanceTestDot(const DistanceTestVector& a, const DistanceTestVector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
DistanceTestVector distanceTestCross(const DistanceTestVector& a, const DistanceTestVector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// The axes must be unit length and mutually perpendicular. Only then does a product with a row
// give a box coordinate, and only then does the transpose take box coordinates back to world
// space.
struct DistanceTestBox {
    Vector3 centre;
    Matrix3x3 axes; // rows are the box axes
    Vector3 extents;
};

// Exact in double: the point's box coordinates clamped to the extents.
double distanceTestPointBox(const DistanceTestVector& p, const DistanceTestBox& box) {
    const DistanceTestVector offset = distanceTestSub(p, distanceTestWiden(box.centre));
    double squared = 0.0;
    for (int i = 0; i < 3; ++i) {
        // Row i dotted with the offset from the centre is the point's coordinate along box axis i.
        const double q =
            box.axes.at(i, 0) * offset.x + box.axes.at(i, 1) * offset.y + box.axes.at(i, 2) * offset.z;
        // Only the part beyond the face counts, and fabs folds both faces into one test. With
        // extent 0.5, a coordinate of -1.5 gives an excess of 1 and adds 1, while 0.3 gives -0.2
        // and adds nothing. A point inside on all three axes therefore answers 0.
        const double excess = std::fabs(q) - box.extents[i];
        if (excess > 0.0)
            squared += excess * excess;
    }
    return squared;
}

double distanceTestPointSegment(const DistanceTestVector& p, const DistanceTestVector& a,
                                const DistanceTestVector& b) {
    const DistanceTestVector d = distanceTestSub(b, a);
    const double dd = distanceTestDot(d, d);
    // A zero-length segment has dd = 0. Taking u = 0 avoids 0/0 and measures the distance to a.
    double u = dd > 0.0 ? distanceTestDot(distanceTestSub(p, a), d) / dd : 0.0;
    // A foot beyond an end moves to that end. For a = (0, 0, 0), b = (4, 0, 0) and p = (5, 1, 0),
    // u = 20 / 16 = 1.25 becomes 1, and the result is 1 + 1 = 2.
    u = std::clamp(u, 0.0, 1.0);
    const DistanceTestVector q = distanceTestSub(p, distanceTestAlong(a, d, u));
    return distanceTestDot(q, q);
}

// Exact in double: the plane distance when the foot lies inside, else the nearest edge.
double distanceTestPointTriangle(const DistanceTestVector& p, const DistanceTestVector& a,
                                 const DistanceTestVector& b, const DistanceTestVector& c) {
    // The normal is left unnormalised. Its length is twice the triangle's area, so nn is the
    // common scale of the three weights below and of the plane distance.
    const DistanceTestVector n = distanceTestCross(distanceTestSub(b, a), distanceTestSub(c, a));
    const double nn = distanceTestDot(n, n);
    // A triangle without area has no usable normal and would divide by zero below, so it goes
    // straight to the edge distances.
    if (nn > 0.0) {
        const DistanceTestVector pa = distanceTestSub(a, p), pb = distanceTestSub(b, p),
                                 pc = distanceTestSub(c, p);
        // Each weight is nn times a barycentric coordinate of p's foot on the plane, so the three
        // sum to nn, and the height of p above the plane has no effect. For a = (0, 0, 0), b = (2,
        // 0, 0), c = (0, 2, 0) and p = (0.5, 0.25, 3), n = (0, 0, 4) and nn = 16, with weights 10,
        // 4 and 2. The foot is then a + 0.25 (b - a) + 0.125 (c - a).
        const double wa = distanceTestDot(n, distanceTestCross(pb, pc));
        const double wb = distanceTestDot(n, distanceTestCross(pc, pa));
        const double wc = distanceTestDot(n, distanceTestCross(pa, pb));
        // Zero is accepted, so a foot exactly on an edge or corner still uses the plane distance,
        // which agrees with the edge distance there.
        if (wa >= 0.0 && wb >= 0.0 && wc >= 0.0) {
            // h carries one factor of the normal's length, so its square is divided by nn once.
            // With the numbers above, h = 12 and 144 / 16 = 9, the square of the height 3.
            const double h = distanceTestDot(distanceTestSub(p, a), n);
            return h * h / nn;
        }
    }
    // With the foot outside, the nearest triangle point lies on the boundary, so the smallest of
    // the three edge distances is the answer.
    return std::min({distanceTestPointSegment(p, a, b), distanceTestPointSegment(p, b, c),
                     distanceTestPointSegment(p, c, a)});
}

// The minimum of distanceTo over kDistanceTestSamples points of start + u direction, u from low to high,
// with the sampling bound (half the spacing, as a distance).
template <typename DistanceTo>
double distanceTestSampleLine(const DistanceTestVector& start, const DistanceTestVector& direction,
                              double low, double high, const DistanceTo& distanceTo, double& bound) {
    // Larger than any squared distance these inputs can give, so the first sample replaces it.
    double best = 1e300;
    for (int k = 0; k < kDistanceTestSamples; ++k) {
        // Dividing by the sample count less one puts the first sample exactly at low and the last
        // at high. Both ends must be sampled because a segment's minimum often lies at an end.
        const double u = low + (high - low) * k / (kDistanceTestSamples - 1);
        best = std::min(best, distanceTo(distanceTestAlong(start, direction, u)));
    }
    // Moving a point by some length changes its distance to a fixed shape by at most that length,
    // so the nearest sample misses the true minimum by no more than half a step. For u from 0 to 1
    // and a direction of length 2, that is 0.5 / 400 * 2 = 0.0025. This bounds the distance, not
    // its square.
    bound =
        0.5 * (high - low) / (kDistanceTestSamples - 1) * std::sqrt(distanceTestDot(direction, direction));
    return best;
}

// The answer against the sampled minimum and its bound, as the squared distances they are.
void distanceTestExpectWithin(float answer, double sampled, double bound, int pair) {
    // A failed ASSERT leaves only this helper, so the calling loop goes on to its next check. A
    // NaN answer fails here as well.
    ASSERT_GE(answer, 0.0f) << pair;
    EXPECT_LE(answer, sampled + kDistanceTestSlack) << pair;
    // The bound is subtracted from the distance before squaring. The clamp to 0 matters when the
    // sample is closer than the bound: sampled = 0.0001 with bound = 0.03 gives -0.02, whose
    // square would wrongly demand an answer near 0.0004. With a bound of 0, the two limits become
    // plain agreement within the slack.
    const double lowest = std::max(0.0, std::sqrt(sampled) - bound);
    EXPECT_GE(answer, lowest * lowest - kDistanceTestSlack) << pair;
}

// The squared distance from the point at parameter u to the box point given in box coordinates; the
// box point must lie in the box (up to rounding).
double distanceTestGapToBoxPoint(const DistanceTestVector& start, const DistanceTestVector& direction,
                                 double u, const DistanceTestBox& box, const Vector3& local) {
    for (int i = 0; i < 3; ++i) {
        // EXPECT is used because a gtest ASSERT needs a function returning void, and this one
        // returns the gap.
        EXPECT_LE(std::fabs(local[i]), box.extents[i] * (1.0f + 1e-6f));
    }
    Vector3 world;
    // The rows of axes map world offsets to box coordinates, so the transpose maps back. The
    // rotation must come before the centre is added, because local is measured from the centre
    // along the box axes.
    box.axes.transposeTransformInto(local, world);
    world.addInPlace(box.centre);
    const DistanceTestVector gap =
        distanceTestSub(distanceTestAlong(start, direction, u), distanceTestWiden(world));
    return distanceTestDot(gap, gap);
}

// gtest builds a new fixture for each test, so every test starts from the same generator state,
// whichever tests ran before. Within a test, the pairs depend on the order of the draws: an added
// or removed draw changes all the data after it.
class DistanceTestsTest : public ::testing::Test {
protected:
    float coordinate(float low = -1.0f, float high = 1.0f) {
        return std::uniform_real_distribution<float>(low, high)(m_rng);
    }
    // Both ends are included, giving 100 equally likely values, so percent() < 25 holds for a
    // quarter of the draws.
    int percent() { return std::uniform_int_distribution<int>(0, 99)(m_rng); }
    Vector3 point(float reach = 1.0f) {
        // The braces fix the order of evaluation, so x, y and z are drawn in that order.
        return Vector3{coordinate(-reach, reach), coordinate(-reach, reach), coordinate(-reach, reach)};
    }

    // A quarter of the boxes are axis-aligned, so that directions can have exact zero components in them.
    DistanceTestBox box(bool axisAligned) {
        DistanceTestBox b;
        b.centre = point(0.5f);
        // The lower limit of 0.05 keeps every box from being flat.
        b.extents.set(coordinate(0.05f, 0.6f), coordinate(0.05f, 0.6f), coordinate(0.05f, 0.6f));
        if (axisAligned) {
            // With identity axes, box coordinates are plain world offsets, so a zero component in
            // a direction stays exactly zero in the box's frame.
            b.axes.setIdentity();
        } else {
            std::normal_distribution<float> gauss(0.0f, 1.0f);
            // Four normal draws scaled to unit length give rotations spread evenly over all
            // orientations.
            Quaternion q{gauss(m_rng), gauss(m_rng), gauss(m_rng), gauss(m_rng)};
            const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
            q.set(q.x / n, q.y / n, q.z / n, q.w / n);
            Matrix3x3 rotation;
            rotation.fromQuaternion(q);
            // The transpose of a rotation is again a rotation, so the rows of b.axes are unit
            // length and perpendicular, as DistanceTestBox needs.
            rotation.transposeInto(b.axes);
        }
        return b;
    }

    // A segment; against an axis-aligned box some have one, two or three components without change.
    Segment segment(bool zeroComponents) {
        Segment s;
        s.first = point();
        s.second = point();
        if (zeroComponents) {
            // The number of passes is 1 to 3, but each pass draws its axis anew, so axes may
            // repeat. With zeros = 2 and draws of 4 and 3, the axes are 4 % 3 = 1 and (3 + 1) % 3
            // = 1, which leaves one zero component. Three different axes make the segment
            // zero-length.
            const int zeros = 1 + percent() % 3;
            for (int k = 0; k < zeros; ++k) {
                const int axis = (percent() + k) % 3;
                *s.second.componentAt(axis) = s.first[axis];
            }
        } else if (percent() < 3) {
            // Copying the point makes the difference exactly zero, in about 3 of 100 segments.
            s.second = s.first;
        }
        return s;
    }

    std::mt19937 m_rng{20261231};
};

TEST_F(DistanceTestsTest, PointBoxAnswersTheExactDistanceAndItsClosestPoint) {
    for (int pair = 0; pair < kDistanceTestPairs; ++pair) {
        const DistanceTestBox b = box(percent() < 25);
        const Vector3 p = point(1.5f);
        Vector3 closest;
        const float answer = pointBoxSquaredDistance(p, b.centre, b.axes, b.extents, &closest);
        const double expected = distanceTestPointBox(distanceTestWiden(p), b);
        // The reference is exact, so the sampling bound is 0 and the answer must match it within
        // the slack from both sides.
        distanceTestExpectWithin(answer, expected, 0.0, pair);
        // The closest point, taken back to world space, lies at the answered distance.
        Vector3 world;
        b.axes.transposeTransformInto(closest, world);
        world.addInPlace(b.centre);
        EXPECT_NEAR(world.distanceSquared(p), answer, kDistanceTestSlack) << pair;
    }
}

TEST_F(DistanceTestsTest, LineAndSegmentBoxAnswerTheSampledMinimum) {
    for (int pair = 0; pair < kDistanceTestPairs; ++pair) {
        // One flag steers both draws, because zero world components only stay zero in box
        // coordinates when the box is axis-aligned.
        const bool aligned = percent() < 25;
        const DistanceTestBox b = box(aligned);
        const Segment s = segment(aligned);
        const DistanceTestVector start = distanceTestWiden(s.first);
        const DistanceTestVector direction = distanceTestSub(distanceTestWiden(s.second), start);
        const auto toBox = [&](const DistanceTestVector& p) { return distanceTestPointBox(p, b); };

        // Starts outside the valid range, so a call that leaves it unwritten fails the range check
        // below.
        float parameter = -1.0f;
        Vector3 closest;
        const float onSegment =
            segmentBoxSquaredDistance(s, b.centre, b.axes, b.extents, &parameter, &closest);
        double bound = 0.0;
        const double sampled = distanceTestSampleLine(start, direction, 0.0, 1.0, toBox, bound);
        distanceTestExpectWithin(onSegment, sampled, bound, pair);
        ASSERT_GE(parameter, 0.0f) << pair;
        ASSERT_LE(parameter, 1.0f) << pair;
        // The answer is already held to the minimum, so a parameter that rebuilds this distance
        // marks a nearest point. When several points tie, any of them passes.
        EXPECT_NEAR(distanceTestPointBox(distanceTestAlong(start, direction, parameter), b), onSegment,
                    kDistanceTestSlack)
            << pair;
        EXPECT_NEAR(distanceTestGapToBoxPoint(start, direction, parameter, b, closest), onSegment,
                    kDistanceTestSlack)
            << pair;

        Vector3 lineDirection;
        // The direction is left unnormalised, so the returned parameter can scale the double
        // direction without conversion.
        s.second.subtractInto(lineDirection, s.first);
        // The segment checks are already done for this pair, so only the line form is skipped.
        // Lengths below 0.1 would make reach, which divides by the length, very large or infinite.
        if (lineDirection.lengthSquared() < 0.01f)
            continue;
        // The line's nearest approach to the box lies within a few lengths of its origin.
        const double reach = 4.0 / std::sqrt(distanceTestDot(direction, direction));
        const float onLine =
            lineBoxSquaredDistance(s.first, lineDirection, b.centre, b.axes, b.extents, &parameter, &closest);
        // reach is 4 world units expressed as a parameter: a direction of length 0.5 gives 8. The
        // start is at most 1.74 from the origin, the box centre 0.87 and a corner 1.04 from that
        // centre, together below 4, so the nearest approach lies within the range. The bound is
        // 0.01 for any direction length.
        const double sampledLine = distanceTestSampleLine(start, direction, -reach, reach, toBox, bound);
        distanceTestExpectWithin(onLine, sampledLine, bound, pair);
        EXPECT_NEAR(distanceTestPointBox(distanceTestAlong(start, direction, parameter), b), onLine,
                    kDistanceTestSlack)
            << pair;
        EXPECT_NEAR(distanceTestGapToBoxPoint(start, direction, parameter, b, closest), onLine,
                    kDistanceTestSlack)
            << pair;
    }
}

TEST_F(DistanceTestsTest, PointTriangleAnswersTheExactDistanceAndItsWeights) {
    for (int pair = 0; pair < kDistanceTestPairs; ++pair) {
        const Vector3 a = point(), b = point(), c = point(), p = point(1.5f);
        float s = -1.0f, t = -1.0f;
        // The argument order is b, a, then p and c. s weighs b - a and t weighs c - a, which
        // leaves 1 - s - t for a.
        const float answer = pointTriangleSquaredDistance(b, a, &s, p, c, &t);
        const DistanceTestVector wa = distanceTestWiden(a), wb = distanceTestWiden(b),
                                 wc = distanceTestWiden(c);
        distanceTestExpectWithin(answer, distanceTestPointTriangle(distanceTestWiden(p), wa, wb, wc), 0.0,
                                 pair);
        ASSERT_GE(s, 0.0f) << pair;
        ASSERT_GE(t, 0.0f) << pair;
        // The sum may pass 1 by rounding alone, when the closest point lies on the edge from b to
        // c.
        ASSERT_LE(s + t, 1.0f + 1e-6f) << pair;
        const DistanceTestVector q =
            distanceTestAlong(distanceTestAlong(wa, distanceTestSub(wb, wa), s), distanceTestSub(wc, wa), t);
        const DistanceTestVector gap = distanceTestSub(q, distanceTestWiden(p));
        EXPECT_NEAR(distanceTestDot(gap, gap), answer, kDistanceTestSlack) << pair;
    }
}

TEST_F(DistanceTestsTest, SegmentPairsAnswerTheSampledMinimumWithTheirParameters) {
    for (int pair = 0; pair < kDistanceTestPairs; ++pair) {
        const Segment first = segment(false);
        Segment second = segment(false);
        if (percent() < 15) {
            // Parallel: the same direction, scaled and moved.
            Vector3 d, shift = point(0.3f);
            first.second.subtractInto(d, first.first);
            second.first = first.first;
            second.first.addInPlace(shift);
            // A negative k reverses the second segment, and a small one makes it nearly a point.
            // If the first segment has no length, d is zero and the second has none either.
            const float k = coordinate(-1.5f, 1.5f);
            second.second.set(second.first.x + k * d.x, second.first.y + k * d.y, second.first.z + k * d.z);
        }
        const DistanceTestVector a0 = distanceTestWiden(first.first);
        const DistanceTestVector ad = distanceTestSub(distanceTestWiden(first.second), a0);
        const DistanceTestVector b0 = distanceTestWiden(second.first);
        const DistanceTestVector bd = distanceTestSub(distanceTestWiden(second.second), b0);
        // The distance to the second segment is exact, so only the first needs sampling: 401
        // points instead of a grid over both parameters.
        const auto toSecond = [&](const DistanceTestVector& p) {
            return distanceTestPointSegment(p, b0, distanceTestAlong(b0, bd, 1.0));
        };
        double bound = 0.0;
        const double sampled = distanceTestSampleLine(a0, ad, 0.0, 1.0, toSecond, bound);

        float onSecond = -1.0f, onFirst = -1.0f;
        // The parameter on the second segment is returned before the one on the first.
        const float answer = segmentSegmentSquaredDistance(first, second, &onSecond, &onFirst);
        distanceTestExpectWithin(answer, sampled, bound, pair);
        ASSERT_TRUE(onFirst >= 0.0f && onFirst <= 1.0f && onSecond >= 0.0f && onSecond <= 1.0f) << pair;
        const DistanceTestVector gap =
            distanceTestSub(distanceTestAlong(a0, ad, onFirst), distanceTestAlong(b0, bd, onSecond));
        EXPECT_NEAR(distanceTestDot(gap, gap), answer, kDistanceTestSlack) << pair;

        // The edge form builds its edge from origin and direction and passes it first.
        Vector3 edgeDirection;
        second.second.subtractInto(edgeDirection, second.first);
        float onSegment = -1.0f, onEdge = -1.0f;
        const float edgeAnswer =
            segmentEdgeSquaredDistance(first, second.first, edgeDirection, &onSegment, &onEdge);
        // The edge is the second segment in another form, so the same sampled minimum and bound
        // apply.
        distanceTestExpectWithin(edgeAnswer, sampled, bound, pair);
        const DistanceTestVector edgeGap =
            distanceTestSub(distanceTestAlong(a0, ad, onSegment), distanceTestAlong(b0, bd, onEdge));
        EXPECT_NEAR(distanceTestDot(edgeGap, edgeGap), edgeAnswer, kDistanceTestSlack) << pair;

        Vector3 d1, d2, point1, point2;
        first.second.subtractInto(d1, first.first);
        second.second.subtractInto(d2, second.first);
        // The directions are passed second segment first, while the points and origins are passed
        // first segment first.
        closestPointsOfSegments(d2, d1, point1, point2, first.first, second.first);
        distanceTestExpectWithin(point1.distanceSquared(point2), sampled, bound, pair);
        // The gap between the points could be right with point1 off its segment, so its place is
        // checked too. The limit is on a squared distance: 1e-10 allows 1e-5 of length.
        EXPECT_NEAR(distanceTestPointSegment(distanceTestWiden(point1), a0, distanceTestAlong(a0, ad, 1.0)),
                    0.0, 1e-10)
            << pair;
    }
}

TEST_F(DistanceTestsTest, SegmentTriangleAnswersTheSampledMinimumWithItsParameters) {
    for (int pair = 0; pair < kDistanceTestPairs; ++pair) {
        const Vector3 a = point(), b = point(), c = point();
        Segment s = segment(false);
        if (percent() < 15) {
            // Parallel to the triangle's plane.
            const float u = coordinate(), v = coordinate();
            // The offset combines the two triangle edges, so the direction lies in the triangle's
            // plane up to rounding. Negative u and v are allowed, so it can point any way within
            // that plane.
            s.second.set(s.first.x + u * (b.x - a.x) + v * (c.x - a.x),
                         s.first.y + u * (b.y - a.y) + v * (c.y - a.y),
                         s.first.z + u * (b.z - a.z) + v * (c.z - a.z));
        }
        const DistanceTestVector wa = distanceTestWiden(a), wb = distanceTestWiden(b),
                                 wc = distanceTestWiden(c);
        const DistanceTestVector start = distanceTestWiden(s.first);
        const DistanceTestVector direction = distanceTestSub(distanceTestWiden(s.second), start);
        const auto toTriangle = [&](const DistanceTestVector& p) {
            return distanceTestPointTriangle(p, wa, wb, wc);
        };
        double bound = 0.0;
        const double sampled = distanceTestSampleLine(start, direction, 0.0, 1.0, toTriangle, bound);

        float r = -1.0f, u = -1.0f, v = -1.0f;
        // r runs along the segment, while u and v weigh b - a and c - a, as the rebuilt point
        // below uses them.
        const float answer = segmentTriangleSquaredDistance(a, s, b, c, &r, &u, &v);
        distanceTestExpectWithin(answer, sampled, bound, pair);
        ASSERT_TRUE(r >= 0.0f && r <= 1.0f && u >= 0.0f && v >= 0.0f && u + v <= 1.0f + 1e-6f) << pair;
        const DistanceTestVector onTriangle =
            distanceTestAlong(distanceTestAlong(wa, distanceTestSub(wb, wa), u), distanceTestSub(wc, wa), v);
        const DistanceTestVector gap = distanceTestSub(distanceTestAlong(start, direction, r), onTriangle);
        EXPECT_NEAR(distanceTestDot(gap, gap), answer, kDistanceTestSlack) << pair;
    }
}

TEST_F(DistanceTestsTest, PointSegmentAnswersTheExactDistance) {
    for (int pair = 0; pair < kDistanceTestPairs; ++pair) {
        const Vector3 origin = point(), p = point(1.5f);
        Vector3 direction = point();
        // The call leaves direction at unit length and returns its former length. The tested
        // function takes the two separately, and a zero length leaves no direction to pass.
        const float length = direction.normalizeReturnLength();
        if (length == 0.0f)
            continue;
        const DistanceTestVector a = distanceTestWiden(origin);
        const double expected = distanceTestPointSegment(
            distanceTestWiden(p), a, distanceTestAlong(a, distanceTestWiden(direction), length));
        distanceTestExpectWithin(pointSegmentSquaredDistance(origin, direction, length, p), expected, 0.0,
                                 pair);
    }
}

TEST(DistanceTestsEdgeTest, APointOnABoxFaceIsAtDistanceZeroAndKeepsThatCoordinate) {
    Matrix3x3 axes;
    axes.setIdentity();
    const Vector3 centre{1.0f, 2.0f, 3.0f}, extents{0.5f, 1.0f, 2.0f};
    Vector3 closest;
    // The offset from the centre, (0.5, 0.25, 0), is exactly representable in float, so exact
    // comparison is fair. closest is in box coordinates: x = 0.5 there is 1.5 in world space.
    EXPECT_EQ(pointBoxSquaredDistance(Vector3{1.5f, 2.25f, 3.0f}, centre, axes, extents, &closest), 0.0f);
    EXPECT_EQ(closest.x, 0.5f);
    EXPECT_EQ(closest.y, 0.25f);
    // Beyond the face the coordinate is clamped and the excess counted.
    EXPECT_FLOAT_EQ(pointBoxSquaredDistance(Vector3{2.5f, 2.25f, 3.0f}, centre, axes, extents, &closest),
                    1.0f);
    EXPECT_EQ(closest.x, 0.5f);
}

TEST(DistanceTestsEdgeTest, ASegmentStartingBehindABoxAnswersItsStartEvenWhenItsLineCrossesTheBox) {
    Matrix3x3 axes;
    axes.setIdentity();
    const Vector3 extents{1.0f, 1.0f, 1.0f};
    Segment s;
    s.first.set(3.0f, 0.5f, 0.25f);
    s.second.set(5.0f, 0.5f, 0.25f); // the line through it crosses the box at x = +-1
    float parameter = -1.0f;
    float lineParameter = 5.0f;
    Vector3 direction;
    s.second.subtractInto(direction, s.first);
    // The direction is (2, 0, 0), so the line meets the faces x = 1 and x = -1 at parameters -1
    // and -2. Any parameter between them answers 0, hence the test for a negative value and not
    // for a given one.
    EXPECT_EQ(
        lineBoxSquaredDistance(s.first, direction, Vector3{0, 0, 0}, axes, extents, &lineParameter, nullptr),
        0.0f);
    EXPECT_LT(lineParameter, 0.0f);
    // Limited to the segment, the parameter stops at 0, and the start at x = 3 is 2 away from the
    // face at x = 1, giving 4.
    EXPECT_FLOAT_EQ(segmentBoxSquaredDistance(s, Vector3{0, 0, 0}, axes, extents, &parameter, nullptr), 4.0f);
    EXPECT_EQ(parameter, 0.0f);
}

TEST(DistanceTestsEdgeTest, AZeroDirectionAnswersThePointBoxResultWithParameterZero) {
    Matrix3x3 axes;
    axes.setIdentity();
    float parameter = 7.0f;
    Vector3 closest;
    // The excesses over the unit extents are 1 in x and 2 in y, so the answer is 1 + 4 = 5.
    EXPECT_FLOAT_EQ(lineBoxSquaredDistance(Vector3{2.0f, 3.0f, 0.0f}, Vector3{0, 0, 0}, Vector3{0, 0, 0},
                                           axes, Vector3{1, 1, 1}, &parameter, &closest),
                    5.0f);
    EXPECT_EQ(parameter, 0.0f);
    EXPECT_EQ(closest.x, 1.0f);
    EXPECT_EQ(closest.y, 1.0f);
    // Two zero components: a line along x passing 1 above and 1 beside the box's edge.
    EXPECT_FLOAT_EQ(lineBoxSquaredDistance(Vector3{5.0f, 2.0f, -2.0f}, Vector3{-3.0f, 0, 0}, Vector3{0, 0, 0},
                                           axes, Vector3{1, 1, 1}, &parameter, &closest),
                    2.0f);
    // Only y and z are checked, because every x from -1 to 1 is equally near to a line along x.
    EXPECT_EQ(closest.y, 1.0f);
    EXPECT_EQ(closest.z, -1.0f);
}

TEST(DistanceTestsEdgeTest, APointOverTheInteriorOfATriangleAnswersItsPlaneDistance) {
    float s = -1.0f, t = -1.0f;
    const float answer = pointTriangleSquaredDistance(Vector3{2, 0, 0}, Vector3{0, 0, 0}, &s,
                                                      Vector3{0.5f, 0.25f, 3.0f}, Vector3{0, 2, 0}, &t);
    // The point is 0.25 of (2, 0, 0) plus 0.125 of (0, 2, 0), raised by 3, so the answer is 9 with
    // those weights.
    EXPECT_FLOAT_EQ(answer, 9.0f);
    EXPECT_FLOAT_EQ(s, 0.25f);
    EXPECT_FLOAT_EQ(t, 0.125f);
}

TEST(DistanceTestsEdgeTest, TwoZeroLengthSegmentsAnswerTheirOrigins) {
    Vector3 point1, point2;
    const Vector3 origin1{1, 2, 3}, origin2{-1, 0, 4};
    closestPointsOfSegments(Vector3{0, 0, 0}, Vector3{0, 0, 0}, point1, point2, origin1, origin2);
    EXPECT_FALSE(point1.differsBitwise(origin1));
    EXPECT_FALSE(point2.differsBitwise(origin2));
    Segment a, b;
    a.first = a.second = origin1;
    b.first = b.second = origin2;
    // The origins differ by (2, 2, -1), so both sides are 9. Null is passed for both parameters
    // here.
    EXPECT_FLOAT_EQ(segmentSegmentSquaredDistance(a, b, nullptr, nullptr), origin1.distanceSquared(origin2));
}

TEST(DistanceTestsEdgeTest, AZeroLengthSecondSegmentMeetsTheFirstAtItsNearestPoint) {
    Vector3 point1, point2;
    const Vector3 origin1{0, 0, 0}, direction1{4, 0, 0}, origin2{3, 1, 0};
    // The zero direction belongs to the second segment. Its point projects onto the first at 12 /
    // 16 = 0.75, which is x = 3.
    closestPointsOfSegments(Vector3{0, 0, 0}, direction1, point1, point2, origin1, origin2);
    EXPECT_EQ(point1.x, 3.0f);
    EXPECT_EQ(point1.y, 0.0f);
    EXPECT_FALSE(point2.differsBitwise(origin2));
}

TEST(DistanceTestsEdgeTest, ParallelSegmentsAnswerTheirGap) {
    Segment a, b;
    a.first.set(0, 0, 0);
    a.second.set(4, 0, 0);
    b.first.set(5, 1, 0);
    b.second.set(2, 1, 0); // overlapping in x over [2, 4], one unit apart
    float onB = -1.0f, onA = -1.0f;
    // Every x from 2 to 4 gives the same gap, so the parameters are not checked for this pair.
    EXPECT_FLOAT_EQ(segmentSegmentSquaredDistance(a, b, &onB, &onA), 1.0f);
    b.first.set(7, 0, 2);
    b.second.set(6, 0, 2); // beyond the end: from (4, 0, 0) to (6, 0, 2)
    // The nearest ends differ by (2, 0, 2), giving 4 + 4 = 8. b runs from x = 7 to x = 6, so its
    // nearer end is at parameter 1, as is that of a.
    EXPECT_FLOAT_EQ(segmentSegmentSquaredDistance(a, b, &onB, &onA), 8.0f);
    EXPECT_EQ(onA, 1.0f);
    EXPECT_EQ(onB, 1.0f);
}

} // namespace
} // namespace vireo::physicssdk
