// The capsule-convex and plane-convex kernels against answers the test works out in double. Capsules about
// a box cooked as a hull, at random poses: a segment clear of the box touches it at the segment's least
// distance to the box (found by a ternary search over the segment of the clamped point's distance, which is
// convex along it) less the radius, with the normal from the box to the segment; no contact is deeper than
// that; a contact comes exactly when that separation is within the margin; a segment through the box gives
// a contact at least a radius deep, as deep as the segment is along its normal and no deeper than the least
// clearance the test's own search over directions finds (segments cutting past an edge leave across it). A
// capsule lying along the top face touches it at the two ends of its stretch over the face. Planes under
// random hulls touch the hull's vertices within the margin, the deepest first, at most
// kMaxPlaneConvexContacts of them, the deepest at the least height of the points cooked.

#include "ConvexTestShapes.h"

#include "physics-sdk/lowlevel/narrowphase/KernelFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace vireo::physicssdk::lowleveltest::capsuleplaneconvextest {
namespace {

constexpr float kCapsuleConvexMargin = 0.005f;

struct DoublePoint {
    double v[3];
};

DoublePoint clampToBox(const double (&h)[3], const DoublePoint& p) {
    DoublePoint q{};
    for (int i = 0; i < 3; ++i) {
        q.v[i] = std::fmax(-h[i], std::fmin(h[i], p.v[i]));
    }
    return q;
}

double distanceBetween(const DoublePoint& a, const DoublePoint& b) {
    double squared = 0;
    for (int i = 0; i < 3; ++i) {
        squared += (a.v[i] - b.v[i]) * (a.v[i] - b.v[i]);
    }
    return std::sqrt(squared);
}

struct SegmentBoxClosest {
    double distance;
    DoublePoint onSegment;
    DoublePoint onBox;
};

// The least distance of segment a + t (b - a) to the box of half extents h: the distance to the box is
// convex along the segment, so a ternary search finds its least value.
SegmentBoxClosest segmentBoxClosest(const double (&h)[3], const DoublePoint& a, const DoublePoint& b) {
    const auto at = [&](double t) {
        DoublePoint p{};
        for (int i = 0; i < 3; ++i) {
            p.v[i] = a.v[i] + t * (b.v[i] - a.v[i]);
        }
        return p;
    };
    const auto distanceAt = [&](double t) {
        const DoublePoint p = at(t);
        return distanceBetween(p, clampToBox(h, p));
    };
    double low = 0, high = 1;
    for (int i = 0; i < 200; ++i) {
        const double m1 = low + (high - low) / 3, m2 = high - (high - low) / 3;
        if (distanceAt(m1) <= distanceAt(m2)) {
            high = m2;
        } else {
            low = m1;
        }
    }
    const DoublePoint p = at(0.5 * (low + high));
    return SegmentBoxClosest{distanceBetween(p, clampToBox(h, p)), p, clampToBox(h, p)};
}

Vector3 toVector(const double (&v)[3]) {
    return Vector3{float(v[0]), float(v[1]), float(v[2])};
}

class CapsulePlaneConvexContactsTest : public ConvexKernelFixture {};

TEST_F(CapsulePlaneConvexContactsTest, RandomCapsulesAboutABoxHullTouchItAtTheSegmentsLeastDistance) {
    const double half[3] = {0.5, 0.4, 0.3};
    KernelTestShape hull;
    makeConvexShape(hull, cookHull(convexTestBoxCorners(float(half[0]), float(half[1]), float(half[2]))));
    std::mt19937 random(1108);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> radiusOf(0.05, 0.5);
    std::uniform_real_distribution<double> halfLengthOf(0.0, 0.8);
    std::normal_distribution<double> gaussian(0.0, 1.0);
    int touched = 0;
    int reachingIn = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        SCOPED_TRACE(trial);
        const Quaternion rotation = convexTestRandomRotation(random);
        const Vector3 position{float(3 * unit(random)), float(3 * unit(random)), float(3 * unit(random))};
        const ShapePose hullPose = convexTestPose(rotation, position);
        // The capsule's pose in the box's frame: its centre and a rotation whose x axis is the segment's.
        const Vector3 localCentre{float(1.3 * unit(random)), float(1.2 * unit(random)),
                                  float(1.1 * unit(random))};
        const Quaternion localTurn = convexTestRandomRotation(random);
        const double radius = radiusOf(random);
        const double halfLength = halfLengthOf(random);
        const Vector3 localAxis = localTurn.rotateVector(Vector3{1.0f, 0.0f, 0.0f});
        DoublePoint a{}, b{};
        for (int i = 0; i < 3; ++i) {
            a.v[i] = double(localCentre[i]) - halfLength * double(localAxis[i]);
            b.v[i] = double(localCentre[i]) + halfLength * double(localAxis[i]);
        }
        const Vector3 centre = kernelAdd(position, rotation.rotateVector(localCentre));
        const ShapePose capsulePose = convexTestPose(convexTestMultiply(rotation, localTurn), centre);
        KernelTestShape capsule;
        capsule.record.kind = kShapeKindCapsule;
        capsule.record.radius = float(radius);
        capsule.record.halfLength = float(halfLength);
        const SegmentBoxClosest closest = segmentBoxClosest(half, a, b);
        const double expected = closest.distance - radius;
        RecordingContactSink sink;
        const bool hit = collideCapsuleConvex(capsule.record, hull.record, capsulePose, hullPose, sink,
                                              kCapsuleConvexMargin);
        ASSERT_EQ(hit, !sink.contacts.empty());
        ASSERT_LE(sink.contacts.size(), 2u);
        if (closest.distance == 0.0) {
            // Through the box: some contact at least a radius deep.
            ++reachingIn;
            ASSERT_TRUE(hit);
            float deepest = sink.contacts[0].separation;
            for (const RecordedContact& c : sink.contacts) {
                deepest = std::min(deepest, c.separation);
            }
            EXPECT_LE(deepest, -radius + 1e-5);
            continue;
        }
        // Clear cases only: the float segment lies within a few 1e-7 of the double one.
        if (closest.distance < 1e-4 || std::fabs(expected - kCapsuleConvexMargin) < 1e-4) {
            continue;
        }
        ASSERT_EQ(hit, expected <= kCapsuleConvexMargin);
        if (!hit) {
            continue;
        }
        ++touched;
        const RecordedContact* deepest = &sink.contacts[0];
        for (const RecordedContact& c : sink.contacts) {
            EXPECT_GE(c.separation, expected - 2e-5) << "no contact is deeper than the closest points";
            if (c.separation < deepest->separation) {
                deepest = &c;
            }
        }
        EXPECT_NEAR(deepest->separation, expected, 2e-5);
        double normal[3];
        for (int i = 0; i < 3; ++i) {
            normal[i] = (closest.onSegment.v[i] - closest.onBox.v[i]) / closest.distance;
        }
        EXPECT_GT(deepest->normal.dot(rotation.rotateVector(toVector(normal))), kCapsuleConvexFlatCosine);
        if (HasFailure()) {
            return;
        }
    }
    // The draw reaches every outcome many times over.
    EXPECT_GT(touched, 200);
    EXPECT_GT(reachingIn, 100);
}

// How far the segment must move along the unit direction n to clear the box of half extents h: the box's
// extent along n less the segment's least projection.
double segmentBoxClearance(const double (&h)[3], const DoublePoint& a, const DoublePoint& b,
                           const double (&n)[3]) {
    double extent = 0.0, pa = 0.0, pb = 0.0;
    for (int i = 0; i < 3; ++i) {
        extent += std::fabs(n[i]) * h[i];
        pa += a.v[i] * n[i];
        pb += b.v[i] * n[i];
    }
    return extent - std::fmin(pa, pb);
}

// The least clearance of a segment through the box as far as a sweep of directions over the sphere and a
// shrinking search about the best of them find it (never below the least there is).
double segmentBoxPenetration(const double (&h)[3], const DoublePoint& a, const DoublePoint& b) {
    const auto unitOf = [](double(&n)[3]) {
        const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        for (double& c : n) {
            c /= length;
        }
    };
    struct Candidate {
        double n[3];
        double value;
    };
    std::vector<Candidate> sampled;
    const int count = 3000;
    for (int i = 0; i < count; ++i) {
        const double y = 1.0 - 2.0 * (i + 0.5) / count;
        const double r = std::sqrt(1.0 - y * y);
        const double phi = 2.399963229728653 * i;
        Candidate c{{r * std::cos(phi), y, r * std::sin(phi)}, 0.0};
        c.value = segmentBoxClearance(h, a, b, c.n);
        sampled.push_back(c);
    }
    std::sort(sampled.begin(), sampled.end(),
              [](const Candidate& x, const Candidate& y) { return x.value < y.value; });
    double best = sampled[0].value;
    for (int start = 0; start < 12; ++start) {
        Candidate at = sampled[start];
        for (double step = 0.05; step > 1e-12;) {
            bool moved = false;
            for (int axis = 0; axis < 3 && !moved; ++axis) {
                for (const double sign : {-1.0, 1.0}) {
                    double n[3] = {at.n[0], at.n[1], at.n[2]};
                    n[axis] += sign * step;
                    unitOf(n);
                    const double value = segmentBoxClearance(h, a, b, n);
                    if (value < at.value) {
                        at = Candidate{{n[0], n[1], n[2]}, value};
                        moved = true;
                        break;
                    }
                }
            }
            if (!moved) {
                step *= 0.5;
            }
        }
        best = std::fmin(best, at.value);
    }
    return best;
}

// A segment through the box leaves it the shortest way: its deepest contact is as deep (less the radius) as
// the segment is along the contact's normal, worked out here, and no direction the test's own search over
// the sphere finds is shorter. Segments cutting past an edge or a corner leave sideways across it, where
// every face would take them the long way.
TEST_F(CapsulePlaneConvexContactsTest, ASegmentThroughABoxHullLeavesItTheShortestWay) {
    const double half[3] = {0.5, 0.4, 0.3};
    KernelTestShape hull;
    makeConvexShape(hull, cookHull(convexTestBoxCorners(float(half[0]), float(half[1]), float(half[2]))));
    std::mt19937 random(2107);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> radiusOf(0.05, 0.3);
    std::uniform_real_distribution<double> halfLengthOf(0.3, 1.5);
    int edgeWays = 0;
    int tested = 0;
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        const Quaternion rotation = convexTestRandomRotation(random);
        const Vector3 position{float(3 * unit(random)), float(3 * unit(random)), float(3 * unit(random))};
        const ShapePose hullPose = convexTestPose(rotation, position);
        // Centres near the box's surface, so that many segments only cut past an edge or a corner.
        const Vector3 localCentre{float(0.55 * unit(random)), float(0.45 * unit(random)),
                                  float(0.35 * unit(random))};
        const Quaternion localTurn = convexTestRandomRotation(random);
        const double radius = radiusOf(random);
        const double halfLength = halfLengthOf(random);
        const Vector3 localAxis = localTurn.rotateVector(Vector3{1.0f, 0.0f, 0.0f});
        DoublePoint a{}, b{};
        for (int i = 0; i < 3; ++i) {
            a.v[i] = double(localCentre[i]) - halfLength * double(localAxis[i]);
            b.v[i] = double(localCentre[i]) + halfLength * double(localAxis[i]);
        }
        if (segmentBoxClosest(half, a, b).distance > 0.0) {
            continue; // clear of the box: the test above
        }
        const double depth = segmentBoxPenetration(half, a, b);
        if (depth < 1e-3) {
            continue; // grazing: float and double may disagree on the way
        }
        ++tested;
        const Vector3 centre = kernelAdd(position, rotation.rotateVector(localCentre));
        const ShapePose capsulePose = convexTestPose(convexTestMultiply(rotation, localTurn), centre);
        KernelTestShape capsule;
        capsule.record.kind = kShapeKindCapsule;
        capsule.record.radius = float(radius);
        capsule.record.halfLength = float(halfLength);
        RecordingContactSink sink;
        ASSERT_TRUE(collideCapsuleConvex(capsule.record, hull.record, capsulePose, hullPose, sink,
                                         kCapsuleConvexMargin));
        const RecordedContact* deepest = &sink.contacts[0];
        for (const RecordedContact& c : sink.contacts) {
            if (c.separation < deepest->separation) {
                deepest = &c;
            }
        }
        // The contact's way out in the box's frame, and how deep it says the segment is.
        const Vector3 local =
            Quaternion{-rotation.x, -rotation.y, -rotation.z, rotation.w}.rotateVector(deepest->normal);
        const double length =
            std::sqrt(double(local.x) * local.x + double(local.y) * local.y + double(local.z) * local.z);
        const double way[3] = {local.x / length, local.y / length, local.z / length};
        const double said = -double(deepest->separation) - radius;
        const double along = segmentBoxClearance(half, a, b, way);
        double faceCosine = 0.0;
        int faceAxis = 0;
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(way[i]) > faceCosine) {
                faceCosine = std::fabs(way[i]);
                faceAxis = i;
            }
        }
        edgeWays += faceCosine < 1.0 - 1e-4 ? 1 : 0;
        const double across = std::fabs(b.v[faceAxis] - a.v[faceAxis]) / (2.0 * halfLength);
        const double flatSine = std::sqrt(1.0 - double(kCapsuleConvexFlatCosine) * kCapsuleConvexFlatCosine);
        if (faceCosine >= double(kCapsuleConvexFlatCosine) && across <= flatSine) {
            // Lying along the face it leaves by, it touches that face at both ends of its stretch, as deep as
            // the face takes them: not shallower than the least way.
            EXPECT_GE(said, std::fmin(depth, along) - 1e-4);
        } else {
            EXPECT_NEAR(said, along, 1e-4) << "as deep as the segment is along the contact's normal";
            EXPECT_LE(said, depth + 1e-4) << "no way the search finds is shorter";
        }
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GT(tested, 100);
    EXPECT_GT(edgeWays, 20) << "segments leaving across an edge";
}

struct LyingCase {
    const char* name;
    float centreX;    // of the segment, over the top face y = 0.4 of the box [-0.5, 0.5] x [-0.4, 0.4] x ...
    float halfLength; // along x
    float gap;        // of the segment's underside over the face
};

void PrintTo(const LyingCase& c, std::ostream* out) {
    *out << c.name;
}

class CapsuleLyingOnAHullFaceTest : public ConvexKernelFixture,
                                    public testing::WithParamInterface<LyingCase> {};

TEST_P(CapsuleLyingOnAHullFaceTest, TouchesTheFaceAtTheEndsOfItsStretchOverIt) {
    const LyingCase c = GetParam();
    KernelTestShape hull;
    makeConvexShape(hull, cookHull(convexTestBoxCorners(0.5f, 0.4f, 0.3f)));
    const float radius = 0.2f;
    KernelTestShape capsule;
    capsule.record.kind = kShapeKindCapsule;
    capsule.record.radius = radius;
    capsule.record.halfLength = c.halfLength;
    const ShapePose hullPose = convexTestPose(Quaternion{0, 0, 0, 1}, Vector3{0, 0, 0});
    const ShapePose capsulePose =
        convexTestPose(Quaternion{0, 0, 0, 1}, Vector3{c.centreX, 0.4f + radius + c.gap, 0.1f});
    RecordingContactSink sink;
    ASSERT_TRUE(
        collideCapsuleConvex(capsule.record, hull.record, capsulePose, hullPose, sink, kCapsuleConvexMargin));
    ASSERT_EQ(sink.contacts.size(), 2u);
    const float ends[2] = {std::max(c.centreX - c.halfLength, -0.5f),
                           std::min(c.centreX + c.halfLength, 0.5f)};
    for (int end = 0; end < 2; ++end) {
        const RecordedContact& contact = sink.contacts[end];
        EXPECT_NEAR(contact.separation, c.gap, 1e-6);
        EXPECT_NEAR(contact.normal.y, 1.0f, 1e-6);
        EXPECT_NEAR(contact.point.x, ends[end], 1e-6);
        EXPECT_NEAR(contact.point.y, 0.4f + 0.5f * c.gap, 1e-6);
        EXPECT_NEAR(contact.point.z, 0.1f, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Stretches, CapsuleLyingOnAHullFaceTest,
                         testing::Values(LyingCase{"WhollyOverTheFace", 0.0f, 0.3f, 0.001f},
                                         LyingCase{"TouchingTheFace", -0.1f, 0.3f, 0.0f},
                                         LyingCase{"SunkIntoTheFace", 0.1f, 0.3f, -0.01f},
                                         LyingCase{"HangingOverAnEdge", 0.4f, 0.3f, 0.002f},
                                         LyingCase{"LongerThanTheFace", 0.0f, 0.9f, 0.001f}),
                         [](const testing::TestParamInfo<LyingCase>& info) { return info.param.name; });

TEST_F(CapsulePlaneConvexContactsTest, PlanesUnderRandomHullsTouchTheirVerticesWithinTheMarginDeepestFirst) {
    std::mt19937 random(1109);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int capped = 0;
    for (int trial = 0; trial < 300; ++trial) {
        SCOPED_TRACE(trial);
        std::vector<Vector3> points;
        for (int i = 0; i < 24; ++i) {
            points.push_back(
                Vector3{float(0.8 * unit(random)), float(0.5 * unit(random)), float(0.6 * unit(random))});
        }
        KernelTestShape hull;
        makeConvexShape(hull, cookHull(points));
        const HullPolyhedron polyhedron(hull.convex);
        const Quaternion rotation = convexTestRandomRotation(random);
        const Vector3 position{float(2 * unit(random)), float(2 * unit(random)), float(2 * unit(random))};
        const ShapePose hullPose = convexTestPose(rotation, position);
        const Quaternion planeTurn = convexTestRandomRotation(random);
        const Vector3 planeOrigin{float(2 * unit(random)), float(2 * unit(random)), float(2 * unit(random))};
        const Vector3 up = planeTurn.rotateVector(Vector3{1.0f, 0.0f, 0.0f});
        // The plane placed through the hull's centre, moved along its normal by up to 0.6.
        const Vector3 hullCentre = position;
        const double shift = 0.6 * unit(random);
        double offset = 0;
        for (int i = 0; i < 3; ++i) {
            offset += (double(hullCentre[i]) - double(planeOrigin[i])) * double(up[i]);
        }
        const Vector3 onPlane = kernelAdd(planeOrigin, kernelScale(up, float(offset - shift)));
        KernelTestShape plane;
        plane.record.kind = kShapeKindPlane;
        const ShapePose planePose = convexTestPose(planeTurn, onPlane);
        const auto heightOf = [&](const Vector3& local) {
            const Vector3 world = kernelAdd(position, rotation.rotateVector(local));
            double height = 0;
            for (int i = 0; i < 3; ++i) {
                height += (double(world[i]) - double(onPlane[i])) * double(up[i]);
            }
            return height;
        };
        std::vector<double> below;
        for (int i = 0; i < polyhedron.vertexCount(); ++i) {
            const double height = heightOf(polyhedron.vertices()[i]);
            if (height <= kCapsuleConvexMargin) {
                below.push_back(height);
            }
        }
        double least = heightOf(points[0]);
        for (const Vector3& p : points) {
            least = std::min(least, heightOf(p));
        }
        // Clear cases only: no vertex within float noise of the margin.
        bool clear = true;
        for (int i = 0; i < polyhedron.vertexCount(); ++i) {
            clear = clear && std::fabs(heightOf(polyhedron.vertices()[i]) - kCapsuleConvexMargin) > 1e-4;
        }
        if (!clear) {
            continue;
        }
        std::sort(below.begin(), below.end());
        const size_t kept = std::min<size_t>(below.size(), kMaxPlaneConvexContacts);
        capped += below.size() > kMaxPlaneConvexContacts ? 1 : 0;
        RecordingContactSink sink;
        const bool hit =
            collidePlaneConvex(plane.record, hull.record, planePose, hullPose, sink, kCapsuleConvexMargin);
        ASSERT_EQ(hit, kept != 0);
        ASSERT_EQ(sink.contacts.size(), kept);
        for (size_t n = 0; n < kept; ++n) {
            const RecordedContact& c = sink.contacts[n];
            EXPECT_NEAR(c.separation, below[n], 1e-5);
            EXPECT_GT(c.normal.dot(up), -1.0001f);
            EXPECT_LT(c.normal.dot(up), -0.9999f);
        }
        if (kept != 0) {
            EXPECT_NEAR(sink.contacts[0].separation, least, 1e-5);
        }
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_GT(capped, 10);
}

TEST_F(CapsulePlaneConvexContactsTest, TheKernelTableHoldsTheCapsuleAndPlaneConvexEntriesOnceAScenesStarted) {
    installNarrowPhaseKernels();
    EXPECT_EQ(contactFunction(kShapeKindCapsule, kShapeKindConvex), &collideCapsuleConvexInLayer);
    EXPECT_EQ(contactFunction(kShapeKindConvex, kShapeKindCapsule), &collideCapsuleConvexInLayer);
    EXPECT_EQ(contactFunction(kShapeKindPlane, kShapeKindConvex), &collidePlaneConvexInLayer);
    EXPECT_EQ(contactFunction(kShapeKindConvex, kShapeKindPlane), &collidePlaneConvexInLayer);
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest::capsuleplaneconvextest
