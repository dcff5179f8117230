/*
 * Checks the box, plane and segment bounds functions against values worked out by hand or against
 * slower reference code kept next to the tests. Random cases draw from generators with fixed seeds
 * and compare several forms of one operation with each other. For plane culling the checks are
 * chained: referenceKeeps judges the single-box tests, and one of those, boxInsidePlanesFast, then
 * gives the expected list for the batch function. The six planes come from the BoxPlanes fixture,
 * which rebuilds them before each of its tests.
 */
#include "math/Bounds.h"
#include "core/containers/DynamicArray.h"
#include "math/Frustum.h"
#include "math/Rotation.h"
#include "math/SegmentBounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace vireo {
namespace {

constexpr float kBoundsTestInf = std::numeric_limits<float>::infinity();

CenterExtentBox boundsTestBox(float cx, float cy, float cz, float ex, float ey, float ez) {
    return {{cx, cy, cz}, {ex, ey, ez}};
}

// An empty box is inverted, with min at +infinity and max at -infinity. A per-axis min or max
// against it returns the other operand, so growing from this state needs no special first step.
// Such a box must also report itself as not valid.
void boundsTestExpectEmpty(const MinMaxBox& b) {
    EXPECT_EQ(b.min.x, kBoundsTestInf);
    EXPECT_EQ(b.min.y, kBoundsTestInf);
    EXPECT_EQ(b.min.z, kBoundsTestInf);
    EXPECT_EQ(b.max.x, -kBoundsTestInf);
    EXPECT_EQ(b.max.y, -kBoundsTestInf);
    EXPECT_EQ(b.max.z, -kBoundsTestInf);
    EXPECT_FALSE(b.isValid());
}

// Brute-force squared distance by sampling the clamp per axis with std::clamp-like logic in double.
double boundsTestReferenceSqrDistance(const Vector3& p, const CenterExtentBox& b) {
    double sum = 0.0;
    const double pv[3] = {p.x, p.y, p.z};
    // The faces are added up in float and only then widened, so the reference clamps to the same
    // rounded faces a float implementation would see.
    const double lo[3] = {b.center.x - b.extent.x, b.center.y - b.extent.y, b.center.z - b.extent.z};
    const double hi[3] = {b.center.x + b.extent.x, b.center.y + b.extent.y, b.center.z + b.extent.z};
    for (int i = 0; i < 3; ++i) {
        // Between the faces q is the coordinate itself, so that axis adds exactly 0. A point
        // inside or on the box therefore gets a sum of exactly 0.
        const double q = pv[i] < lo[i] ? lo[i] : (pv[i] > hi[i] ? hi[i] : pv[i]);
        sum += (pv[i] - q) * (pv[i] - q);
    }
    return sum;
}

TEST(BoxConversion, CenterExtentAndMinMaxConvertExactly) {
    // All these values and their sums are exact in float, such as 3 - 4 = -1 and 3 + 4 = 7 on z.
    // That is why the round trip can be compared with == and no tolerance.
    const CenterExtentBox box = boundsTestBox(1.0f, -2.0f, 3.0f, 0.5f, 2.0f, 4.0f);
    MinMaxBox mm;
    mm.setFromCenterExtent(box);
    EXPECT_TRUE(mm.min == (Vector3{0.5f, -4.0f, -1.0f}));
    EXPECT_TRUE(mm.max == (Vector3{1.5f, 0.0f, 7.0f}));
    CenterExtentBox back;
    back.fromMinMax(mm);
    EXPECT_TRUE(back.center == box.center);
    EXPECT_TRUE(back.extent == box.extent);
    MinMaxBox empty;
    empty.setEmpty();
    boundsTestExpectEmpty(empty);
    EXPECT_TRUE(mm.isValid());
}

TEST(BoxDistance, MatchesClampReferenceAndFacePointsAreInside) {
    // The box spans x 0 to 2, y 0 to 4 and z 2.5 to 3.5.
    const CenterExtentBox box = boundsTestBox(1.0f, 2.0f, 3.0f, 1.0f, 2.0f, 0.5f);
    std::mt19937 rng(1);
    std::uniform_real_distribution<float> d(-6.0f, 8.0f);
    for (int i = 0; i < 200; ++i) {
        const Vector3 p = {d(rng), d(rng), d(rng)};
        const float sq = sqrDistancePointToBox(p, box);
        // The tolerance grows with the squared distance, because float rounding error scales with
        // the size of the result.
        EXPECT_NEAR(sq, boundsTestReferenceSqrDistance(p, box), 1e-4 * (1.0 + sq));
        Vector3 closest;
        float sq2;
        closestPointOnBox(p, box, closest, sq2);
        // This is exact equality, so both functions must do the arithmetic in the same way.
        // Reordering the operations in just one of them can break it.
        EXPECT_EQ(sq, sq2);
        EXPECT_TRUE(box.contains(closest));
        EXPECT_NEAR(sqrLengthVector3(p - closest), sq, 1e-3f * (1.0f + sq));
        // Containment and zero distance must agree for each point, which forces contains to count
        // the faces as inside.
        EXPECT_EQ(box.contains(p), sq == 0.0f);
    }
    // This point sits on the edge where the x = 2 and z = 3.5 faces meet, a spot random samples
    // would hardly ever hit.
    const Vector3 onFace = {2.0f, 3.0f, 3.5f};
    EXPECT_EQ(sqrDistancePointToBox(onFace, box), 0.0f);
    Vector3 closest;
    float sq;
    closestPointOnBox(onFace, box, closest, sq);
    EXPECT_TRUE(closest == onFace);
    EXPECT_TRUE(box.contains(onFace));
}

TEST(BoxContainment, ZeroExtentBoxContainsOnlyItsCentre) {
    const CenterExtentBox point = boundsTestBox(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_TRUE(point.contains(Vector3{1.0f, 1.0f, 1.0f}));
    // nextafter gives the very next float above 1, so containment may not hide an epsilon.
    EXPECT_FALSE(point.contains(Vector3{1.0f, 1.0f, std::nextafter(1.0f, 2.0f)}));
    // Centre distance and summed extents are both 0 here. The inclusive test accepts 0 <= 0, while
    // the strict one refuses 0 < 0.
    EXPECT_TRUE(boxesTouch(point, point));
    EXPECT_FALSE(boxesOverlap(point, point));
}

TEST(BoxCorners, BothOrdersListTheSameEightCorners) {
    const CenterExtentBox box = boundsTestBox(0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f);
    Vector3 bits[8];
    box.corners(bits);
    for (int i = 0; i < 8; ++i) {
        // Each bit of the index picks the sign of one axis: bit 0 for x, bit 1 for y, bit 2 for z.
        // Index 5, binary 101, is the corner (1, -2, 3).
        EXPECT_EQ(bits[i].x, (i & 1) ? 1.0f : -1.0f);
        EXPECT_EQ(bits[i].y, (i & 2) ? 2.0f : -2.0f);
        EXPECT_EQ(bits[i].z, (i & 4) ? 3.0f : -3.0f);
    }
    MinMaxBox mm;
    mm.setFromCenterExtent(box);
    Vector3 rings[8];
    mm.cornersAsRings(rings);
    // Ring order: each face walks (-x,-y), (+x,-y), (+x,+y), (-x,+y).
    static constexpr int kRingToBits[8] = {0, 1, 3, 2, 4, 5, 7, 6};
    for (int i = 0; i < 8; ++i) {
        // The orders differ only in the last two corners of each face. Ring entry 2 is (+x, +y) at
        // low z, which has bits 0 and 1 set and so is bit index 3.
        EXPECT_TRUE(rings[i] == bits[kRingToBits[i]]) << i;
    }
}

TEST(BoxTransform, QuarterTurnSwapsExtentsAndMirrorKeepsThemPositive) {
    // The quarter turn about z takes the centre (1, 0, 0) to (0, 1, 0), and the translation lifts
    // it to (0, 1, 10). Extents 1 and 2 trade places while the z extent stays 3.
    const CenterExtentBox box = boundsTestBox(1.0f, 0.0f, 0.0f, 1.0f, 2.0f, 3.0f);
    Quaternion q;
    eulerToQuaternion(q, Vector3{0.0f, 0.0f, 3.14159265358979f / 2.0f});
    Matrix4x4 m;
    m.setTranslationRotation(Vector3{0.0f, 0.0f, 10.0f}, q);
    // Snap the rotation to exact values so the swap is exact.
    for (float& v : m.m) {
        // Rounding does no harm to the translation, since 0 and 10 are whole numbers already.
        v = std::round(v);
    }
    CenterExtentBox out;
    transformBox(box, m, out);
    EXPECT_EQ(out.extent.x, 2.0f);
    EXPECT_EQ(out.extent.y, 1.0f);
    EXPECT_EQ(out.extent.z, 3.0f);
    EXPECT_EQ(out.center.y, 1.0f);
    EXPECT_EQ(out.center.z, 10.0f);
    Matrix4x4 mirror;
    // The x scale of -2 moves the centre from 1 to -2, but the extent must use its absolute value:
    // 2 * 1 = 2. A negative extent would turn the box inside out.
    mirror.setScale(Vector3{-2.0f, 1.0f, 1.0f});
    transformBox(box, mirror, out);
    EXPECT_EQ(out.extent.x, 2.0f);
    EXPECT_EQ(out.center.x, -2.0f);
}

TEST(BoxTransform, AllFormsAgreeWithTransformedCorners) {
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> a(-3.0f, 3.0f);
    for (int i = 0; i < 30; ++i) {
        // C++ leaves the evaluation order of function arguments open, so a given seed may yield
        // different boxes on different compilers. The checks therefore compare the forms with each
        // other and never expect particular numbers. fabs keeps the extents non-negative.
        const CenterExtentBox box =
            boundsTestBox(a(rng), a(rng), a(rng), std::fabs(a(rng)), std::fabs(a(rng)), std::fabs(a(rng)));
        Quaternion q;
        eulerToQuaternion(q, Vector3{a(rng), a(rng), a(rng)});
        const Vector3 pos = {a(rng), a(rng), a(rng)};
        Matrix4x4 m;
        m.setTranslationRotation(pos, q);
        CenterExtentBox viaMatrix, viaCorners, viaQuat;
        transformBox(box, m, viaMatrix);
        transformBoxCorners(box, m, viaCorners);
        transformBoxByPositionRotation(box, pos, q, viaQuat);
        for (const CenterExtentBox* other : {&viaCorners, &viaQuat}) {
            EXPECT_NEAR(viaMatrix.center.x, other->center.x, 1e-4f);
            EXPECT_NEAR(viaMatrix.center.y, other->center.y, 1e-4f);
            EXPECT_NEAR(viaMatrix.extent.x, other->extent.x, 1e-4f);
            EXPECT_NEAR(viaMatrix.extent.z, other->extent.z, 1e-4f);
        }
        // Every transformed corner lies inside the transformed box.
        Vector3 corners[8];
        box.corners(corners);
        for (const Vector3& c : corners) {
            const Vector3 p = m.multiplyPoint3(c);
            // The limit is on a squared distance, so 1e-6 lets a corner stick out by about 0.001.
            EXPECT_LT(sqrDistancePointToBox(p, viaMatrix), 1e-6f);
        }
        // The inverse transform of a box about its own transform brings the centre back.
        CenterExtentBox back;
        inverseTransformBox(viaQuat, pos, q, back);
        EXPECT_NEAR(back.center.x, box.center.x, 1e-4f);
        EXPECT_NEAR(back.center.y, box.center.y, 1e-4f);
        EXPECT_NEAR(back.center.z, box.center.z, 1e-4f);
        // Only a lower bound holds for the extent, because each transform wraps the rotated box in
        // a new axis-aligned one. A unit cube turned 45 degrees about z grows to extent 1.414 in
        // x, and turning that back gives 2, not 1.
        EXPECT_GE(back.extent.x, box.extent.x - 1e-4f);
    }
}

TEST(BoxGrowth, EncapsulateAndUnion) {
    CenterExtentBox box = boundsTestBox(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    // The x range grows from -1..1 to -1..3, giving centre 1 and extent 2. The z range becomes
    // -2..1, giving centre -0.5 and extent 1.5. On y the point is already inside, so nothing
    // changes.
    box.encapsulate(Vector3{3.0f, 0.0f, -2.0f});
    EXPECT_TRUE(box.center == (Vector3{1.0f, 0.0f, -0.5f}));
    EXPECT_TRUE(box.extent == (Vector3{2.0f, 1.0f, 1.5f}));

    MinMaxBox empty;
    empty.setEmpty();
    MinMaxBox a = {{0, 0, 0}, {1, 1, 1}};
    MinMaxBox b = {{-1, 0.5f, 0}, {0.5f, 2, 3}};
    MinMaxBox out;
    // The empty box has to be neutral on either side of the union, and two empty boxes must stay
    // exactly empty instead of turning into NaN or a finite box.
    unionMinMaxBoxes(out, empty, empty);
    boundsTestExpectEmpty(out);
    unionMinMaxBoxes(out, a, empty);
    EXPECT_TRUE(out.min == a.min && out.max == a.max);
    unionMinMaxBoxes(out, empty, b);
    EXPECT_TRUE(out.min == b.min && out.max == b.max);
    unionMinMaxBoxes(out, a, b);
    EXPECT_TRUE(out.min == (Vector3{-1, 0, 0}));
    EXPECT_TRUE(out.max == (Vector3{1, 2, 3}));
}

struct OverlapCase {
    // Becomes the suffix of the generated test name, so it must be unique among the cases and made
    // of letters and digits without spaces.
    const char* name;
    CenterExtentBox a;
    CenterExtentBox b;
    bool overlap;
    bool touch;
};

class BoxOverlap : public ::testing::TestWithParam<OverlapCase> {};

TEST_P(BoxOverlap, StrictOverlapAndInclusiveTouch) {
    const auto& c = GetParam();
    EXPECT_EQ(boxesOverlap(c.a, c.b), c.overlap);
    // Each pair is also tested with its arguments swapped, since neither relation may depend on
    // order.
    EXPECT_EQ(boxesOverlap(c.b, c.a), c.overlap);
    EXPECT_EQ(boxesTouch(c.a, c.b), c.touch);
    EXPECT_EQ(boxesTouch(c.b, c.a), c.touch);
}

// With extents of 1 the limit is a centre distance of 2 on each axis. Crossing has 1.5, FacesTouch
// has exactly 2, and Apart has 2.5 on z alone, which is enough to separate the boxes.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoxOverlap,
    ::testing::Values(OverlapCase{"Crossing", {{0, 0, 0}, {1, 1, 1}}, {{1.5f, 0, 0}, {1, 1, 1}}, true, true},
                      OverlapCase{"FacesTouch", {{0, 0, 0}, {1, 1, 1}}, {{2, 0, 0}, {1, 1, 1}}, false, true},
                      OverlapCase{"Apart", {{0, 0, 0}, {1, 1, 1}}, {{0, 0, 2.5f}, {1, 1, 1}}, false, false},
                      OverlapCase{
                          "Nested", {{0, 0, 0}, {3, 3, 3}}, {{1, 1, 1}, {0.5f, 0.5f, 0.5f}}, true, true}),
    [](const auto& info) { return info.param.name; });

TEST(SphereBox, TouchingSphereDoesNotIntersect) {
    // The nearest box point to (3, 0, 0) is (1, 0, 0), at distance 2, so radius 2 only touches and
    // 2.001 intersects. From (2, 2, 0) the nearest point is (1, 1, 0), about 1.414 away. Radius
    // 1.4 misses it even though the sphere's own bounding box overlaps the box.
    const CenterExtentBox box = boundsTestBox(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_FALSE(sphereIntersectsBox(box, BoundingSphere{{3.0f, 0.0f, 0.0f}, 2.0f}));
    EXPECT_TRUE(sphereIntersectsBox(box, BoundingSphere{{3.0f, 0.0f, 0.0f}, 2.001f}));
    EXPECT_TRUE(sphereIntersectsBox(box, BoundingSphere{{0.5f, 0.0f, 0.0f}, 0.1f}));
    EXPECT_FALSE(sphereIntersectsBox(box, BoundingSphere{{2.0f, 2.0f, 0.0f}, 1.4f})); // corner region
}

// A camera frustum's planes and a reference test of its boxes by their corners.
class BoxPlanes : public ::testing::Test {
protected:
    void SetUp() override {
        Matrix4x4 proj;
        proj.setPerspective(60.0f, 1.5f, 0.5f, 50.0f);
        extractFrustumPlanes(proj, planes_);
    }
    // True unless all eight corners lie behind one plane.
    bool referenceKeeps(const CenterExtentBox& box) const {
        Vector3 corners[8];
        box.corners(corners);
        for (const Plane& p : planes_) {
            bool allBehind = true;
            for (const Vector3& c : corners) {
                if (dotVector3(p.normal, c) + p.d >= 0.0f) {
                    allBehind = false;
                }
            }
            if (allBehind) {
                return false;
            }
        }
        return true;
    }
    // Normals point into the frustum. The index doubles as the bit number in plane masks; index 4
    // is the near plane.
    Plane planes_[6];
};

TEST_F(BoxPlanes, AllFormsAgreeWithTheCornerReference) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(-40.0f, 40.0f);
    std::uniform_real_distribution<float> ext(0.0f, 3.0f);
    int kept = 0;
    for (int i = 0; i < 2000; ++i) {
        // The camera looks down -z, so z is drawn from about -47 to 5. Most boxes land in front of
        // it and a few at or behind it.
        const CenterExtentBox box = boundsTestBox(pos(rng), pos(rng), -std::fabs(pos(rng)) * 1.3f + 5.0f,
                                                  ext(rng), ext(rng), ext(rng));
        const bool expected = referenceKeeps(box);
        EXPECT_EQ(boxInsidePlanes(planes_, 6, box), expected);
        EXPECT_EQ(boxInsideFrustumPlanes(box, planes_), expected);
        EXPECT_EQ(boxInsidePlanesMasked(box, planes_, 63u), expected);
        // Each prefix of the plane list is tried, so a fast path that handles planes in groups is
        // checked with every size of remainder up to six planes.
        for (int count = 0; count <= 6; ++count) {
            EXPECT_EQ(boxInsidePlanesFast(box, planes_, count), boxInsidePlanes(planes_, count, box));
        }
        kept += expected ? 1 : 0;
    }
    // Guards against a hollow pass. If nearly all boxes had the same outcome, a function that
    // returned a constant could agree with the reference almost everywhere.
    EXPECT_GT(kept, 100);
    EXPECT_LT(kept, 1900);
}

// Boxes spaced apart in records, as a caller's array of renderers holds them.
struct BoundsTestRecord {
    CenterExtentBox box;
    // Makes the records larger than the box, so a batch function that stepped by the box size and
    // not by the given stride would read wrong values.
    float other[5];
};

TEST_F(BoxPlanes, BoxesInsidePlanesListsExactlyWhatTheSingleBoxTestKeeps) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-40.0f, 40.0f);
    std::uniform_real_distribution<float> ext(0.0f, 3.0f);
    // 203 is 50 groups of four plus three, so a four-wide loop has boxes left over at the end.
    std::vector<BoundsTestRecord> records(203);
    for (BoundsTestRecord& r : records) {
        r.box = boundsTestBox(pos(rng), pos(rng), -std::fabs(pos(rng)) * 1.3f + 5.0f, ext(rng), ext(rng),
                              ext(rng));
    }
    // The special boxes sit at indices 5 to 7, inside both the 8-box and the 203-box runs. An
    // infinite extent times a zero normal component is NaN, so the batch code must treat NaN in
    // comparisons just as the single-box test does.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    records[5].box = boundsTestBox(nan, 0.0f, -10.0f, 1.0f, 1.0f, 1.0f);
    records[6].box = boundsTestBox(0.0f, 0.0f, -10.0f, kBoundsTestInf, 1.0f, 1.0f);
    records[7].box = boundsTestBox(0.0f, 0.0f, -10.0f, 0.0f, 0.0f, 0.0f);
    // Eighteen planes: the six of the frustum three times, for lists longer than the four-wide pass takes.
    Plane many[18];
    for (int i = 0; i < 18; ++i) {
        many[i] = planes_[i % 6];
    }
    // The counts cover no boxes, fewer than one group of four, exactly two groups, and groups with
    // a remainder. Plane counts of -1 and 0 stand for no planes at all.
    for (const size_t count : {size_t{0}, size_t{3}, size_t{8}, size_t{203}}) {
        for (int planeCount : {-1, 0, 1, 4, 5, 6, 17, 18}) {
            DynamicArray<int32_t> listed(kMemLabelDefault);
            // An entry already in the list must survive at the front, which shows that the
            // function appends and does not clear.
            listed.pushBack(-7);
            appendBoxesInsidePlanes(&records[0].box, count, sizeof(BoundsTestRecord), many, planeCount,
                                    listed);
            std::vector<int32_t> expected{-7};
            for (size_t i = 0; i < count; ++i) {
                if (boxInsidePlanesFast(records[i].box, many, planeCount)) {
                    // Results are indices into the records in ascending order, so the batch
                    // function may not report its hits out of order.
                    expected.push_back(static_cast<int32_t>(i));
                }
            }
            EXPECT_EQ(std::vector<int32_t>(listed.begin(), listed.end()), expected)
                << count << " boxes, " << planeCount << " planes";
        }
    }
}

// The box covers z from -0.25 to -0.15, while the near plane is at z = -0.5. It is small enough to
// stay within the side planes, so only the near plane can reject it.
TEST_F(BoxPlanes, BoxBehindNearPlaneAloneIsRejectedAndMaskSelectsPlanes) {
    // Centred on the view axis, between the camera and the near plane.
    const CenterExtentBox box = boundsTestBox(0.0f, 0.0f, -0.2f, 0.05f, 0.05f, 0.05f);
    EXPECT_FALSE(boxInsideFrustumPlanes(box, planes_));
    EXPECT_FALSE(boxInsidePlanes(planes_, 6, box));
    // An empty mask, a plane count of 0 and a negative count all mean that nothing is tested, and
    // the box is kept.
    EXPECT_TRUE(boxInsidePlanesMasked(box, planes_, 0u));
    EXPECT_TRUE(boxInsidePlanesMasked(box, planes_, 0x2fu)); // every plane but near (bit 4)
    EXPECT_FALSE(boxInsidePlanesMasked(box, planes_, 0x10u));
    EXPECT_TRUE(boxInsidePlanesFast(box, planes_, 0));
    EXPECT_TRUE(boxInsidePlanesFast(box, planes_, -3));
}

TEST(BoxPlanesExact, FarthestCornerOnThePlaneIsKept) {
    // The plane keeps x >= 0. The first box spans x -2 to 0, so its farthest corner has distance 0
    // and it is kept. The second ends at -0.5 and is rejected.
    const Plane p = {{1.0f, 0.0f, 0.0f}, 0.0f};
    const CenterExtentBox touching = boundsTestBox(-1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    const CenterExtentBox behind = boundsTestBox(-1.5f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    EXPECT_TRUE(boxInsidePlanes(&p, 1, touching));
    EXPECT_TRUE(boxInsidePlanesFast(touching, &p, 1));
    EXPECT_FALSE(boxInsidePlanes(&p, 1, behind));
    EXPECT_FALSE(boxInsidePlanesFast(behind, &p, 1));
}

TEST(PlaneDepth, SmallestDepthBehindAnyPlane) {
    const Plane planes[3] = {{{1, 0, 0}, -2.0f}, {{0, 1, 0}, -5.0f}, {{0, 0, 1}, 10.0f}};
    // Behind the first by 2 and the second by 5; in front of the third.
    EXPECT_FLOAT_EQ(depthBehindNearestPlane(Vector3{0.0f, 0.0f, 0.0f}, planes, 3), 2.0f);
    // The distances are 0, 2 and 10, so no plane has the point behind it. The result is 0 here,
    // just as it is for an empty plane list.
    EXPECT_EQ(depthBehindNearestPlane(Vector3{2.0f, 7.0f, 0.0f}, planes, 3), 0.0f); // on the first plane
    EXPECT_EQ(depthBehindNearestPlane(Vector3{0.0f, 0.0f, 0.0f}, planes, 0), 0.0f);
}

TEST(SegmentBounds, ListBoundsCoverEveryEndpoint) {
    DynamicArray<SegmentRecord> segments;
    MinMaxBox out;
    computeSegmentListBounds(out, segments);
    boundsTestExpectEmpty(out);
    // Each of the four endpoints supplies at least one limit, for example max x from the first
    // start and min z from the second end. Skipping any endpoint would change the result.
    segments.pushBack(SegmentRecord{7u, {1.0f, 2.0f, 3.0f}, {-1.0f, 5.0f, 3.0f}});
    segments.pushBack(SegmentRecord{8u, {0.0f, -4.0f, 9.0f}, {0.5f, 0.0f, -2.0f}});
    computeSegmentListBounds(out, segments);
    EXPECT_TRUE(out.min == (Vector3{-1.0f, -4.0f, -2.0f}));
    EXPECT_TRUE(out.max == (Vector3{1.0f, 5.0f, 9.0f}));
    EXPECT_EQ(segments[0].tag, 7u);
}

TEST(SegmentBounds, SegmentBoxTouchesBoxesInclusively) {
    // The tests pass different counts over this one array, so the count decides which boxes are
    // seen. With a count of 1 only the box at x = 10 takes part.
    const CenterExtentBox boxes[3] = {
        boundsTestBox(10.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f), boundsTestBox(0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f),
        boundsTestBox(std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f, 1.0f, 1.0f, 1.0f)};
    // A point segment exactly on the face x = 1 of box 1.
    const SegmentRecord point = {0u, {1.0f, 0.5f, 0.0f}, {1.0f, 0.5f, 0.0f}};
    EXPECT_TRUE(segmentBoundsTouchAnyBox(point, boxes, 2));
    EXPECT_FALSE(segmentBoundsTouchAnyBox(point, boxes, 1));
    EXPECT_FALSE(segmentBoundsTouchAnyBox(point, boxes, 0));
    // End below start on every axis: the extent is still non-negative and reaches box 0.
    const SegmentRecord backwards = {0u, {12.0f, 3.0f, 3.0f}, {10.5f, 0.5f, 0.5f}};
    EXPECT_TRUE(segmentBoundsTouchAnyBox(backwards, boxes, 1));
    // The segment misses the first two boxes, and the NaN centre of the third must not turn into a
    // hit.
    EXPECT_FALSE(segmentBoundsTouchAnyBox(SegmentRecord{0u, {5, 5, 5}, {6, 6, 6}}, boxes, 3));
}

} // namespace
} // namespace vireo
