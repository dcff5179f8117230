// Covers the convex kernels: a box cooked as a hull on a box cooked as a hull gives the box-box kernel's
// contact count and depths on 1,000 random resting poses; random hull pairs touch exactly when a
// double-precision separating-axis test over all their face normals and edge pairs written here finds no
// gap (clear cases only), every contact then at or below zero separation; a separated pair keeps its axis
// and calls the sink not at all; the pair's record lives in storage the pair owns, so a pair updated from
// two different threads' contexts gets the contacts of one context; the hull and box adapters' support
// polygons and projections against brute force; the segment-box test against a sampled segment; the kernel
// table's entries of the convex and mesh pairs; and the cooked-data checks of the convex geometry record.

#include "ConvexTestShapes.h"

#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/narrowphase/BoxBoxContacts.h"
#include "physics-sdk/lowlevel/narrowphase/ConvexConvexContacts.h"
#include "physics-sdk/lowlevel/narrowphase/KernelFrames.h"

#include "physics-sdk/foundation/PhysicsErrors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace vireo::physicssdk::lowleveltest::convexcontactstest {
namespace {

// A double-precision vector for the reference answers, so that their rounding stays far below that
// of the float kernels they are compared with. The poses and vertices fed into it are still
// floats.
struct DVec {
    double x, y, z;
    DVec operator-(const DVec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    double dot(const DVec& o) const { return x * o.x + y * o.y + z * o.z; }
    DVec cross(const DVec& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
};

// The world vertices of a hull at a pose, in double.
std::vector<DVec> worldVertices(const ConvexHullData& hull, const ShapePose& pose) {
    // The result keeps the hull's vertex order, since candidateAxes looks corners up in it with
    // the hull's own triangle indices.
    std::vector<DVec> out;
    for (uint32_t i = 0; i < hull.vertexCount; ++i) {
        const Vector3& v = hull.vertices[i];
        DVec w{pose.position.x, pose.position.y, pose.position.z};
        for (int c = 0; c < 3; ++c) {
            Vector3 column;
            pose.rotation.columnInto(c, column);
            // Rotating is done as a sum of the matrix columns, each weighted by the matching local
            // coordinate, so the products and sums run in double although the matrix itself is
            // float.
            const double s = c == 0 ? v.x : (c == 1 ? v.y : v.z);
            w.x += s * column.x;
            w.y += s * column.y;
            w.z += s * column.z;
        }
        out.push_back(w);
    }
    return out;
}

// Every axis a separating-axis test of two convex polyhedra needs: the normals of all triangles and the
// cross products of all edges (taken as all vertex pairs of each triangle).
std::vector<DVec> candidateAxes(const ConvexHullData& hull, const std::vector<DVec>& w,
                                std::vector<DVec>& edges) {
    // The world vertices must come from worldVertices for this same hull. Normals are returned,
    // while edges are appended to the caller's list, which pairs them with the other hull's edges.
    std::vector<DVec> normals;
    for (uint32_t t = 0; t < hull.triangleCount; ++t) {
        const DVec& a = w[hull.triangles[3 * t]];
        const DVec& b = w[hull.triangles[3 * t + 1]];
        const DVec& c = w[hull.triangles[3 * t + 2]];
        // The normal is left at its raw length, twice the triangle's area, because
        // bruteForceOverlap divides by the length of each axis. Its sign does not matter there
        // either.
        normals.push_back((b - a).cross(c - a));
        // Diagonals inside a flat face are collected along with the real edges, and an edge shared
        // by two triangles appears twice. That costs time but cannot spoil the answer: disjoint
        // projections on any axis at all prove the hulls apart.
        edges.push_back(b - a);
        edges.push_back(c - b);
        edges.push_back(a - c);
    }
    return normals;
}

// The least overlap over every axis (negative: the gap along the best separating axis).
double bruteForceOverlap(const ConvexHullData& hull0, const ShapePose& pose0, const ConvexHullData& hull1,
                         const ShapePose& pose1) {
    const std::vector<DVec> w0 = worldVertices(hull0, pose0);
    const std::vector<DVec> w1 = worldVertices(hull1, pose1);
    std::vector<DVec> edges0, edges1;
    std::vector<DVec> axes = candidateAxes(hull0, w0, edges0);
    const std::vector<DVec> axes1 = candidateAxes(hull1, w1, edges1);
    axes.insert(axes.end(), axes1.begin(), axes1.end());
    for (const DVec& a : edges0) {
        for (const DVec& b : edges1) {
            // Nothing filters this list, so its length is the product of both edge counts, and
            // parallel edges put near-zero vectors into it.
            axes.push_back(a.cross(b));
        }
    }
    double least = 1e300;
    for (const DVec& axis : axes) {
        const double length = std::sqrt(axis.dot(axis));
        // Parallel edges give a cross product of almost no length. Dividing by it would turn
        // rounding noise into a direction, so such an axis is dropped.
        if (length < 1e-9) {
            continue;
        }
        double lo0 = 1e300, hi0 = -1e300, lo1 = 1e300, hi1 = -1e300;
        for (const DVec& v : w0) {
            const double d = v.dot(axis) / length;
            lo0 = std::min(lo0, d);
            hi0 = std::max(hi0, d);
        }
        for (const DVec& v : w1) {
            const double d = v.dot(axis) / length;
            lo1 = std::min(lo1, d);
            hi1 = std::max(hi1, d);
        }
        // The two differences are how far one hull would have to slide each way along the axis to
        // clear the other, and the smaller one counts. Ranges -0.5..0.5 and 0.7..1.7 give
        // min(-0.2, 2.2) = -0.2, a gap of 0.2. With 0.4..1.4 as the second range the result is
        // 0.1, an overlap.
        least = std::min(least, std::min(hi0 - lo1, hi1 - lo0));
    }
    return least;
}

// Two kernels may report the same contacts in a different order, so depths are compared by rank.
// The lists need equal length before they are walked together.
std::vector<float> sortedSeparations(const std::vector<RecordedContact>& contacts) {
    std::vector<float> out;
    for (const RecordedContact& c : contacts) {
        out.push_back(c.separation);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The context holds bare pointers to both arguments, so they have to outlive the kernel call it is
// passed to. Everything else in it keeps its default value.
NarrowPhaseContext contextOf(ContactWorkspace& workspace, PairCacheRef& cache) {
    NarrowPhaseContext context;
    context.resultArea = &workspace;
    context.pairCache = &cache;
    return context;
}

} // namespace

// Gives these tests their own group name. The helpers and the error stream m_stream that they use
// come in through the base fixture.
class ConvexContactsTest : public ConvexKernelFixture {};

// Both kernels get the same two poses, and the box-box result serves as the expected value. The
// poses are built so that the upper box's whole bottom face lies inside the lower box's top face,
// which keeps the case a plain face contact.
TEST_F(ConvexContactsTest, ABoxCookedAsAHullRestingOnABoxHullGetsTheBoxBoxCountsAndDepths) {
    const float upperHalf[3] = {0.5f, 0.4f, 0.3f};
    const float lowerHalf[3] = {2.0f, 0.5f, 2.0f};
    KernelTestShape upper;
    KernelTestShape lower;
    makeConvexShape(upper, cookHull(convexTestBoxCorners(upperHalf[0], upperHalf[1], upperHalf[2])));
    makeConvexShape(lower, cookHull(convexTestBoxCorners(lowerHalf[0], lowerHalf[1], lowerHalf[2])));
    ContactWorkspace workspace;
    std::mt19937 random(107);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> depthOf(0.005, 0.02);
    for (int trial = 0; trial < 1000; ++trial) {
        SCOPED_TRACE(trial);
        const Quaternion lowerRotation = convexTestRandomRotation(random);
        const Vector3 lowerPosition{float(5 * unit(random)), float(5 * unit(random)),
                                    float(5 * unit(random))};
        // The tilt axis is horizontal and the tilt at most 0.001 radian. The bottom face reaches
        // about 0.58 from its centre, so a corner rises by less than 0.0006, well under the
        // smallest depth of 0.005, and all four corners stay below the top.
        const Vector3 tiltAxis = kernelUnitOrZero(Vector3{float(unit(random)), 0.0f, float(unit(random))});
        const Quaternion relative =
            convexTestMultiply(convexTestAxisAngle(Vector3{0, 1, 0}, M_PI * unit(random)),
                               convexTestAxisAngle(tiltAxis, 0.001 * unit(random)));
        const Quaternion upperRotation = convexTestMultiply(lowerRotation, relative);
        const double depth = depthOf(random);
        // The offset is in the lower box's frame. A depth of 0.01 puts the centre at 0.5 + 0.4 -
        // 0.01 = 0.89. Sideways, 1.3 plus the 0.58 reach of the bottom face is 1.88, inside the
        // lower box's half width of 2 at any turn about the vertical.
        const Vector3 offset{float(1.3 * unit(random)), float(lowerHalf[1] + upperHalf[1] - depth),
                             float(1.3 * unit(random))};
        const Vector3 upperPosition = kernelAdd(lowerPosition, lowerRotation.rotateVector(offset));
        const ShapePose upperPose = convexTestPose(upperRotation, upperPosition);
        const ShapePose lowerPose = convexTestPose(lowerRotation, lowerPosition);

        RecordingContactSink boxes;
        uint32_t pairWord = 0;
        collideBoxBoxFrames(axisFrameOf(upperPose), axisFrameOf(lowerPose), upperHalf, lowerHalf, pairWord,
                            boxes);
        RecordingContactSink hulls;
        // A new cache for each trial: the poses of two trials are unrelated, so nothing remembered
        // about one pair should steer the next. The workspace, by contrast, is reused throughout.
        PairCacheRef cache;
        ASSERT_TRUE(collideConvexConvex(upper.record, lower.record, upperPose, lowerPose, hulls,
                                        contextOf(workspace, cache)));
        // This has to stop the test when it fails, because the loop below indexes both lists by
        // the size of one.
        ASSERT_EQ(hulls.contacts.size(), boxes.contacts.size());
        const std::vector<float> expected = sortedSeparations(boxes.contacts);
        const std::vector<float> found = sortedSeparations(hulls.contacts);
        for (size_t i = 0; i < expected.size(); ++i) {
            EXPECT_NEAR(found[i], expected[i], 1e-5);
        }
        const Vector3 up = lowerRotation.rotateVector(Vector3{0, 1, 0});
        for (const RecordedContact& c : hulls.contacts) {
            // Normals push the first shape, here the upper box, away from the second, so they must
            // point along the lower box's up direction. A tilt of 0.001 radian barely changes the
            // cosine, so either box's face normal passes.
            EXPECT_GT(c.normal.dot(up), 0.999f);
        }
        // EXPECT failures do not leave the loop, so it ends here after the first bad trial instead
        // of repeating similar messages for the rest.
        if (HasFailure()) {
            return;
        }
    }
}

TEST_F(ConvexContactsTest, RandomHullPairsTouchExactlyWhenNoAxisOfTheirFacesAndEdgesSeparatesThem) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    std::vector<ConvexHullData*> hulls;
    for (int i = 0; i < 6; ++i) {
        std::vector<Vector3> points;
        // Point counts run from 6 to 21, so the pairs mix simple hulls with more finely faceted
        // ones.
        const int n = 6 + 3 * i;
        for (int k = 0; k < n; ++k) {
            points.push_back(
                Vector3{coordinate(random), 0.6f * coordinate(random), 0.8f * coordinate(random)});
        }
        // The address is kept beyond this loop, so a cooked hull must stay alive and in place
        // while later ones are cooked.
        hulls.push_back(&cookHull(points));
    }
    ContactWorkspace workspace;
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    int touching = 0;
    int apart = 0;
    for (int trial = 0; trial < 600; ++trial) {
        SCOPED_TRACE(trial);
        const ConvexHullData& h0 = *hulls[trial % hulls.size()];
        // The two indices together step through all 36 ordered pairs of the six hulls, a hull with
        // itself included, every 36 trials. Trial 8 pairs hull 2 with hull 1. The divisor 6 has to
        // match the number of hulls cooked above.
        const ConvexHullData& h1 = *hulls[(trial / 6) % hulls.size()];
        KernelTestShape s0;
        KernelTestShape s1;
        makeConvexShape(s0, h0);
        makeConvexShape(s1, h1);
        const ShapePose pose0 = convexTestPose(convexTestRandomRotation(random), Vector3{0, 0, 0});
        const ShapePose pose1 = convexTestPose(
            convexTestRandomRotation(random),
            Vector3{float(1.6 * unit(random)), float(1.6 * unit(random)), float(1.6 * unit(random))});
        // The sign of this value decides the expected answer: positive means that no axis
        // separates the hulls.
        const double overlap = bruteForceOverlap(h0, pose0, h1, pose1);
        if (std::fabs(overlap) < 1e-3) {
            continue; // too close to call in float
        }
        RecordingContactSink sink;
        PairCacheRef cache;
        const bool touched =
            collideConvexConvex(s0.record, s1.record, pose0, pose1, sink, contextOf(workspace, cache));
        EXPECT_EQ(touched, overlap > 0)
            << "overlap " << overlap << " contacts " << sink.contacts.size() << " first "
            << (sink.contacts.empty() ? 0.0f : sink.contacts[0].separation);
        EXPECT_EQ(touched, !sink.contacts.empty());
        // The pair word is checked along with the return value and the sink, so all three have to
        // tell the same story about the pair.
        EXPECT_EQ(cache.pairWord, touched ? 1u : 0u);
        for (const RecordedContact& c : sink.contacts) {
            EXPECT_LE(c.separation, 0.0f);
            EXPECT_NEAR(c.normal.length(), 1.0f, 1e-4f);
            // Contacts between two hulls are expected to carry zero for both features, so they
            // cannot be told apart by feature number.
            EXPECT_EQ(c.featureA, 0u);
            EXPECT_EQ(c.featureB, 0u);
        }
        (overlap > 0 ? touching : apart) += 1;
        if (HasFailure()) {
            return;
        }
    }
    // Without these floors the test could pass while seeing hardly any pairs of one kind. Trials
    // skipped as too close to call count towards neither.
    EXPECT_GT(touching, 50);
    EXPECT_GT(apart, 50);
}

TEST_F(ConvexContactsTest, ASeparatedPairKeepsItsAxisAndIsRejectedWithoutTheSinkWhileItStaysApart) {
    KernelTestShape a;
    KernelTestShape b;
    makeConvexShape(a, cookHull(convexTestBoxCorners(0.5f, 0.5f, 0.5f)));
    makeConvexShape(b, cookHull(convexTestBoxCorners(0.5f, 0.5f, 0.5f)));
    ContactWorkspace workspace;
    // One cache serves the whole test, so each step starts from what the previous one stored. The
    // unit cubes are first 0.2, then 0.3, then 0.1 apart along x.
    PairCacheRef cache;
    const Quaternion identity{0, 0, 0, 1};
    for (const float x : {1.2f, 1.3f, 1.1f}) {
        RecordingContactSink sink;
        EXPECT_FALSE(collideConvexConvex(a.record, b.record, convexTestPose(identity, Vector3{0, 0, 0}),
                                         convexTestPose(identity, Vector3{x, 0, 0}), sink,
                                         contextOf(workspace, cache)));
        EXPECT_TRUE(sink.contacts.empty());
        EXPECT_EQ(cache.pairWord, 0u);
        ASSERT_GE(cache.ownedSize(), sizeof(ConvexPairRecord));
        // Starting from true makes the check below fail if the call leaves the flag alone. False
        // means the record from the kernel's own call was handed back, not a newly made one.
        bool fresh = true;
        const auto* record =
            static_cast<const ConvexPairRecord*>(cache.ownedRecord(sizeof(ConvexPairRecord), fresh));
        EXPECT_FALSE(fresh);
        // While the pair is apart, its record must name no polygon for the first hull.
        EXPECT_EQ(record->polygon0, kNoConvexPolygon);
    }
    // Moved into contact: the pair touches again.
    RecordingContactSink sink;
    // The cubes now overlap by 0.01 with the cache still holding the state of the separated steps,
    // so remembered state must not lead to a rejection once the gap has closed.
    EXPECT_TRUE(collideConvexConvex(a.record, b.record, convexTestPose(identity, Vector3{0, 0, 0}),
                                    convexTestPose(identity, Vector3{0.99f, 0, 0}), sink,
                                    contextOf(workspace, cache)));
    EXPECT_EQ(sink.contacts.size(), 4u);
    EXPECT_EQ(cache.pairWord, 1u);
}

TEST_F(ConvexContactsTest, APairUpdatedThroughTwoThreadsContextsGetsTheContactsOfOneContext) {
    // A pair's record is the pair's own: which thread context updates it does not change its contacts.
    KernelTestShape a;
    KernelTestShape b;
    makeConvexShape(a, cookHull(convexTestBoxCorners(0.5f, 0.5f, 0.5f)));
    makeConvexShape(b, cookHull(convexTestBoxCorners(2.0f, 0.5f, 2.0f)));
    ContactWorkspace first;
    ContactWorkspace second;
    PairCacheRef alternating;
    // The steady pair sees the first workspace at every step, while the alternating pair moves to
    // the second one on odd steps. Pair state left behind in a workspace would be missing or out
    // of date after such a switch.
    PairCacheRef steady;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const Quaternion identity{0, 0, 0, 1};
    Quaternion rotation = convexTestAxisAngle(Vector3{0, 1, 0}, 0.3);
    for (int step = 0; step < 40; ++step) {
        // A resting box that rocks by a little more than rounding from step to step.
        rotation = convexTestMultiply(rotation, convexTestAxisAngle(Vector3{1, 0, 0}, 2e-5 * unit(random)));
        const ShapePose pose0 = convexTestPose(rotation, Vector3{0.1f, 0.99f, -0.2f});
        const ShapePose pose1 = convexTestPose(identity, Vector3{0, 0, 0});
        RecordingContactSink one;
        RecordingContactSink two;
        collideConvexConvex(a.record, b.record, pose0, pose1, one, contextOf(first, steady));
        collideConvexConvex(a.record, b.record, pose0, pose1, two,
                            contextOf((step % 2) == 0 ? first : second, alternating));
        ASSERT_EQ(one.contacts.size(), two.contacts.size()) << step;
        // The bytes are compared, not values within a tolerance, so the contacts must agree in
        // order and down to the last bit.
        EXPECT_EQ(std::memcmp(one.contacts.data(), two.contacts.data(),
                              sizeof(RecordedContact) * one.contacts.size()),
                  0)
            << step;
    }
}

// The hull and the box describe the same solid through two adapters, so one set of checks runs on
// both through the common base class.
TEST_F(ConvexContactsTest, TheAdaptersSupportPolygonsAndProjectionsMatchBruteForce) {
    const ConvexHullData& hullData = cookHull(convexTestBoxCorners(0.7f, 0.2f, 0.4f));
    KernelTestShape shape;
    makeConvexShape(shape, hullData);
    const HullPolyhedron hull(shape.convex);
    const float half[3] = {0.7f, 0.2f, 0.4f};
    const BoxPolyhedron box(BoxGeometry{{half[0], half[1], half[2]}});
    std::mt19937 random(11);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    NarrowPhaseContext context;
    for (int trial = 0; trial < 200; ++trial) {
        const AxisFrame frame = axisFrameOf(
            convexTestPose(convexTestRandomRotation(random), Vector3{unit(random), unit(random), 0}));
        // The direction is not of unit length, so the projections compared below are plain dot
        // products that scale with it.
        const Vector3 direction{unit(random), unit(random), unit(random)};
        for (const ConvexPolyhedron* p :
             {static_cast<const ConvexPolyhedron*>(&hull), static_cast<const ConvexPolyhedron*>(&box)}) {
            // The support polygon is the one whose world normal has the largest dot product.
            float best = -1e30f;
            for (int i = 0; i < p->polygonCount(); ++i) {
                best = std::max(best, frameRotateOut(frame, p->polygon(i)->normal).dot(direction));
            }
            const uint32_t found = p->findSupportPolygon(direction, frame);
            // The dot products are compared, not the polygon numbers, because two faces can be
            // almost equally good and rounding may choose either.
            EXPECT_NEAR(frameRotateOut(frame, p->polygon(int(found))->normal).dot(direction), best, 1e-5f);
            float lo = 1e30f, hi = -1e30f;
            for (int v = 0; v < p->vertexCount(); ++v) {
                const float d = frame.pointToWorld(p->vertices()[v]).dot(direction);
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
            float minimum = 0, maximum = 0;
            p->project(direction, frame, context, minimum, maximum);
            EXPECT_NEAR(minimum, lo, 1e-5f);
            EXPECT_NEAR(maximum, hi, 1e-5f);
            // Every polygon's plane holds its corners, its stored extent is the shape's on its normal.
            for (int i = 0; i < p->polygonCount(); ++i) {
                const ConvexPolygon& polygon = *p->polygon(i);
                for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
                    // The plane equation is normal . point + distance = 0, so the distance is
                    // negative for a face on the positive side. The +x face of this box, at x =
                    // 0.7, has distance -0.7.
                    EXPECT_NEAR(polygon.normal.dot(p->vertices()[polygon.vertexIndices[k]]) +
                                    polygon.distance,
                                0.0f, 1e-5f);
                }
            }
        }
    }
    // The box's twelve edges each carry one id, shared by the two faces on it.
    std::vector<int> uses(12, 0);
    for (int i = 0; i < 6; ++i) {
        for (int k = 0; k < 4; ++k) {
            // Checked with ASSERT because the id indexes the counters on the next line.
            ASSERT_LT(box.polygon(i)->edgeIds[k], 12);
            ++uses[box.polygon(i)->edgeIds[k]];
        }
    }
    // Six faces with four edges each make 24 uses, which is two for each of the 12 ids. A
    // duplicated or missing id would show up as another count.
    EXPECT_EQ(uses, std::vector<int>(12, 2));
}

// The expected answer comes from clipping the segment against the box's three slabs in double,
// with no points sampled along it.
TEST_F(ConvexContactsTest, TheSegmentBoxTestAgreesWithASampledSegment) {
    std::mt19937 random(5);
    std::uniform_real_distribution<float> unit(-2.0f, 2.0f);
    const Vector3 boxMin{-0.5f, -0.3f, -0.8f};
    const Vector3 boxMax{0.6f, 0.4f, 0.2f};
    // With unit axes and a zero origin the box's local frame is the world frame, so the clipping
    // below can use the coordinates as they are.
    AxisFrame identity{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    int inside = 0;
    for (int trial = 0; trial < 3000; ++trial) {
        const Vector3 p{unit(random), unit(random), unit(random)};
        const Vector3 q{unit(random), unit(random), unit(random)};
        // The segment meets the box when its clipped parameter range is not empty (slab test in double).
        double t0 = 0.0, t1 = 1.0;
        bool meets = true;
        for (int k = 0; k < 3 && meets; ++k) {
            const double d = double(q[k]) - p[k];
            const double lo = boxMin[k], hi = boxMax[k];
            // A segment parallel to the slab has no crossing to divide for: it lies between the
            // two planes for its whole length or misses the box.
            if (std::fabs(d) < 1e-12) {
                meets = p[k] >= lo && p[k] <= hi;
                continue;
            }
            // These are the parameters, 0 at p and 1 at q, where the segment crosses the two
            // planes. From x = -1.5 to 1.0 with the slab -0.5..0.6 they are 1 / 2.5 = 0.4 and 2.1
            // / 2.5 = 0.84. A segment running the other way meets the far plane first, hence the
            // swap.
            double a = (lo - p[k]) / d, b = (hi - p[k]) / d;
            if (a > b) {
                std::swap(a, b);
            }
            t0 = std::max(t0, a);
            t1 = std::min(t1, b);
            meets = t0 <= t1;
        }
        // A hit that spans so little of the segment could go either way in float, so it is not
        // judged.
        if (meets && t1 - t0 < 1e-4) {
            continue; // grazing
        }
        EXPECT_EQ(segmentOverlapsBox(identity, p, q, boxMin, boxMax), meets) << trial;
        inside += meets ? 1 : 0;
    }
    EXPECT_GT(inside, 300);
}

TEST_F(ConvexContactsTest, TheKernelTableHoldsTheConvexAndMeshEntriesOnceAScenesStarted) {
    // The table is process-wide and may hold anything a previous test installed, so the kernels
    // are put in before the lookups. Where ContactTableRestorer is linked in, it puts the earlier
    // entries back after the test.
    installNarrowPhaseKernels();
    EXPECT_EQ(contactFunction(kShapeKindBox, kShapeKindConvex), &collideBoxConvexInLayer);
    EXPECT_EQ(contactFunction(kShapeKindConvex, kShapeKindBox), &collideBoxConvexInLayer);
    EXPECT_EQ(contactFunction(kShapeKindConvex, kShapeKindConvex), &collideConvexConvexInLayer);
    EXPECT_EQ(contactFunction(kShapeKindBox, kShapeKindTriangleMesh), &collideBoxMeshInLayer);
    EXPECT_EQ(contactFunction(kShapeKindConvex, kShapeKindTriangleMesh), &collideConvexMeshInLayer);
    EXPECT_EQ(contactFunction(kShapeKindCapsule, kShapeKindTriangleMesh), &collideCapsuleMeshInLayer);
}

TEST_F(ConvexContactsTest, TheConvexRecordRefusesHullsWhoseIndicesOrEdgeIdsLeaveTheirArrays) {
    struct Row {
        const char* name;
        void (*damage)(ConvexHullData& hull);
    };
    // Each row breaks one rule of a cooked box. The index rows use the first value out of range:
    // with 8 vertices the valid corners are 0 to 7, so 8 must already be refused.
    const Row rows[] = {
        {"a corner equal to the vertex count",
         [](ConvexHullData& h) { h.polygons[2].corners[1] = static_cast<uint8_t>(h.vertexCount); }},
        {"an edge id equal to the edge count",
         [](ConvexHullData& h) { h.polygons[1].edgeIndices[0] = static_cast<uint16_t>(h.edgeCount); }},
        {"a polygon of two corners", [](ConvexHullData& h) { h.polygons[0].vertexCount = 2; }},
        {"no polygons", [](ConvexHullData& h) { h.polygonCount = 0; }},
        {"a vertex that is not finite", [](ConvexHullData& h) { h.vertices[3].y = NAN; }},
        {"a vertex past the coordinate range", [](ConvexHullData& h) { h.vertices[5].x = 1e30f; }},
        {"a plane that is not finite", [](ConvexHullData& h) { h.polygons[4].plane.d = INFINITY; }},
        {"a plane normal that is not of unit length",
         [](ConvexHullData& h) { h.polygons[3].plane.normal.scaleInPlace(1.5f); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A newly cooked hull for each row keeps one row's damage out of the next.
        ConvexHullData& hull = cookHull(convexTestBoxCorners(0.5f, 0.5f, 0.5f));
        ConvexGeometry before;
        // The undamaged hull has to be accepted first, so that the later refusal can be put down
        // to the row's damage.
        ASSERT_TRUE(makeConvexGeometry(before, hull));
        // Counted after the accepted call, so the comparison below sees just the reports of the
        // refused one, which must be exactly one.
        const size_t reports = m_stream.reports.size();
        // Of the values the rows overwrite, these two are counts that say how far to walk an
        // array, so they are saved and put back. A new row that changes another count needs the
        // same treatment.
        const uint32_t polygons = hull.polygonCount;
        const uint16_t corners0 = hull.polygons[0].vertexCount;
        row.damage(hull);
        ConvexGeometry geometry;
        EXPECT_FALSE(makeConvexGeometry(geometry, hull));
        // A refused record must not be left pointing at the damaged hull.
        EXPECT_EQ(geometry.hull, nullptr);
        ASSERT_EQ(m_stream.reports.size(), reports + 1);
        EXPECT_EQ(m_stream.reports.back().code, kPhysicsErrorInvalidParameter);
        hull.polygonCount = polygons; // what the hull's own release walks
        hull.polygons[0].vertexCount = corners0;
    }
}

} // namespace vireo::physicssdk::lowleveltest::convexcontactstest
