// The hull overlap by separating axes and the face touch test behind it: random cooked hulls and boxes
// (through the box's own hull view) placed by the test's support points at small and deep known overlaps
// and at small known gaps; far-apart hulls rejected by the first axis without a polygon read; the depth of
// an axis against the closed form; the edge lists keeping one of each family of parallel edges; the
// segment-box test against slab clipping; and crossed edges just apart or just sunk, which only the face
// touch test settles.

#include "physics-sdk/simulation/HullOverlaps.h"

#include "OverlapTestShapes.h"
#include "physics-sdk/simulation/ShapeOverlaps.h"

namespace vireo::physicssdk::overlaptest {
namespace {

const Vector3 kHullTestBoxExtents{0.5f, 0.3f, 0.4f};

class HullOverlapsTest : public OverlapTestScene {
protected:
    // A hull view at the pose: a box (the box shape's view) or a cooked hull, with the test's points.
    const ShapeHullView* place(bool box, const ConvexHullData* hull, const Quaternion& rotation, V3 position,
                               PointsModel& model) {
        ShapeCreationRecord record = placedRecord(box ? kShapeBox : kShapeConvex, f3(position), rotation);
        Matrix3x4 pose;
        pose.rotation.fromQuaternion(rotation);
        pose.translation = f3(position);
        const FrameD frame = frameOf(pose);
        model.points.clear();
        if (box) {
            for (int i = 0; i < 8; ++i) {
                model.points.push_back(
                    frame.apply(V3{(i & 1) ? kHullTestBoxExtents.x : -kHullTestBoxExtents.x,
                                   (i & 2) ? kHullTestBoxExtents.y : -kHullTestBoxExtents.y,
                                   (i & 4) ? kHullTestBoxExtents.z : -kHullTestBoxExtents.z}));
            }
            BoxShape* shape = makeShape<BoxShape>(record, nullptr, kHullTestBoxExtents);
            poses.push_back(shape->getGlobalPose());
            return shape;
        }
        for (uint32_t i = 0; i < hull->vertexCount; ++i) {
            model.points.push_back(frame.apply(v3(hull->vertices[i])));
        }
        TestHullShape* shape = makeShape<TestHullShape>(record, nullptr, hull);
        poses.push_back(shape->getGlobalPose());
        return shape;
    }
    // The scratch's lists go back to the SDK's allocator before the SDK does.
    void TearDown() override {
        scratch.edgeDirectionsA.release();
        scratch.edgeDirectionsB.release();
        OverlapTestScene::TearDown();
    }
    std::vector<const Matrix3x4*> poses;
    PairTestScratch scratch;
};

struct PlacementCase {
    const char* name;
    double overlap; // > 0: the two volumes share a point this deep inside each; < 0: a gap of this size
};

TEST_F(HullOverlapsTest, HullsAndBoxesOverlapExactlyWhenPlacedAtAKnownOverlapAndNotAtAKnownGap) {
    std::mt19937 random(21);
    std::vector<const ConvexHullData*> pool;
    for (int i = 0; i < 6; ++i) {
        pool.push_back(&randomHull(random));
    }
    const PlacementCase cases[] = {
        {"small overlap", 0.02}, {"deep overlap", 0.25}, {"small gap", -0.02}, {"wide gap", -0.4}};
    for (const PlacementCase& c : cases) {
        for (int trial = 0; trial < 60; ++trial) {
            const bool boxA = trial % 3 == 0;
            const bool boxB = trial % 4 == 0;
            const ConvexHullData* hullA = pool[random() % pool.size()];
            const ConvexHullData* hullB = pool[random() % pool.size()];
            const Quaternion rotationA = randomRotation(random);
            const Quaternion rotationB = randomRotation(random);
            const V3 d = randomUnit(random);
            PointsModel modelA;
            PointsModel modelB;
            poses.clear();
            const ShapeHullView* a = place(boxA, hullA, rotationA, V3{0.1, -0.2, 0.3}, modelA);
            place(boxB, hullB, rotationB, V3{0, 0, 0}, modelB);
            const V3 supportA = modelA.support(d);
            const V3 supportB = modelB.support(d * -1.0);
            V3 offset;
            if (c.overlap > 0) {
                offset = supportA + unitOf(modelA.interior() - supportA) * c.overlap -
                         (supportB + unitOf(modelB.interior() - supportB) * c.overlap);
            } else {
                offset = supportA + d * -c.overlap - supportB;
            }
            const ShapeHullView* b = place(boxB, hullB, rotationB, offset, modelB);
            EXPECT_EQ(hullsOverlap(*a, *b, *poses[0], *poses[2], scratch), c.overlap > 0)
                << c.name << " trial " << trial << (boxA ? " box" : " hull") << (boxB ? "-box" : "-hull");
        }
    }
}

TEST_F(HullOverlapsTest, CrossedEdgesJustApartOrJustSunkAreSettledByTheFaceTouchTest) {
    // Two cubes of half extent 0.5: A turned 45 degrees about x (its top an edge along x at y = 0.5 sqrt 2),
    // B turned 45 degrees about z and lifted (its bottom an edge along z). Only the y axis (the cross
    // product of the two edges) separates them, and neither edge lies behind the other cube's best face
    // when they are apart, so the restricted search finds no separating axis and the face test decides.
    const double lift = 2.0 * 0.5 * std::sqrt(2.0);
    const Vector3 half{0.5f, 0.5f, 0.5f};
    const float s = static_cast<float>(std::sin(M_PI / 8));
    const float c = static_cast<float>(std::cos(M_PI / 8));
    struct Case {
        double gap;
        bool overlapping;
    };
    for (const Case& k : {Case{0.02, false}, Case{0.005, false}, Case{-0.005, true}, Case{-0.02, true}}) {
        for (const float shift : {0.0f, 0.1f, -0.2f}) {
            BoxShape* a = makeShape<BoxShape>(
                placedRecord(kShapeBox, Vector3{0, 0, 0}, Quaternion{s, 0, 0, c}), nullptr, half);
            BoxShape* b = makeShape<BoxShape>(
                placedRecord(kShapeBox, Vector3{shift, float(lift + k.gap), -shift}, Quaternion{0, 0, s, c}),
                nullptr, half);
            EXPECT_EQ(hullsOverlap(*a, *b, *a->getGlobalPose(), *b->getGlobalPose(), scratch), k.overlapping)
                << k.gap << " shift " << shift;
        }
    }
}

TEST_F(HullOverlapsTest, FarApartHullsAreRejectedByTheAxisBetweenTheirCentresWithoutAPolygonRead) {
    std::mt19937 random(4);
    const ConvexHullData& hull = randomHull(random);
    TestHullShape* a = makeShape<TestHullShape>(
        placedRecord(kShapeConvex, Vector3{0, 0, 0}, randomRotation(random)), nullptr, &hull);
    TestHullShape* b = makeShape<TestHullShape>(
        placedRecord(kShapeConvex, Vector3{5, 1, 0}, randomRotation(random)), nullptr, &hull);
    EXPECT_FALSE(hullsOverlap(*a, *b, *a->getGlobalPose(), *b->getGlobalPose(), scratch));
    EXPECT_EQ(a->polygonReads + b->polygonReads, 0u);
}

TEST_F(HullOverlapsTest, TheDepthOfAnAxisIsTheSmallerOfTheTwoOverlapsOfTheIntervals) {
    const Quaternion identity{0, 0, 0, 1};
    BoxShape* a = makeShape<BoxShape>(placedRecord(kShapeBox, Vector3{0, 0, 0}, identity), nullptr,
                                      kHullTestBoxExtents);
    struct Case {
        float offset;
        bool overlapping;
    };
    for (const Case& c : {Case{0.6f, true}, Case{0.9f, true}, Case{-0.3f, true}, Case{1.2f, false}}) {
        BoxShape* b = makeShape<BoxShape>(placedRecord(kShapeBox, Vector3{c.offset, 0, 0}, identity), nullptr,
                                          kHullTestBoxExtents);
        float depth = -1.0f;
        const Vector3 axis{1, 0, 0};
        ASSERT_EQ(testHullAxis(axis, *a, *b, *a->getGlobalPose(), *b->getGlobalPose(), &depth),
                  c.overlapping);
        if (c.overlapping) {
            // A spans [-0.5, 0.5] and B [offset - 0.5, offset + 0.5].
            const double d1 = 0.5 - (c.offset - 0.5);
            const double d2 = (c.offset + 0.5) - -0.5;
            EXPECT_NEAR(depth, std::min(d1, d2), 1e-6) << c.offset;
        }
    }
}

TEST_F(HullOverlapsTest, EachFamilyOfParallelBoxEdgesGivesOneDirectionSoParallelEdgesMakeNoAxis) {
    std::mt19937 random(8);
    for (int trial = 0; trial < 20; ++trial) {
        const Quaternion rotation = randomRotation(random);
        BoxShape* a = makeShape<BoxShape>(placedRecord(kShapeBox, Vector3{0, 0, 0}, rotation), nullptr,
                                          kHullTestBoxExtents);
        // The same orientation, overlapping: every edge of B is parallel to one of A.
        const Vector3 offset{0.3f, 0.2f, -0.1f};
        BoxShape* b =
            makeShape<BoxShape>(placedRecord(kShapeBox, offset, rotation), nullptr, kHullTestBoxExtents);
        HullAxisSearch search;
        ASSERT_TRUE(findSeparatingAxis(*a, *b, *a->getGlobalPose(), *b->getGlobalPose(), scratch, search));
        EXPECT_LE(scratch.edgeDirectionsA.size(), 3u);
        EXPECT_LE(scratch.edgeDirectionsB.size(), 3u);
        // A cross product of two parallel edges would be an axis of no length with depth 0; the least overlap
        // is that of the best box axis: 2 h - |offset . axis|.
        EXPECT_NEAR(search.axis.length(), 1.0f, 1e-5f) << trial;
        const float extents[3] = {kHullTestBoxExtents.x, kHullTestBoxExtents.y, kHullTestBoxExtents.z};
        double least = 1e30;
        for (int i = 0; i < 3; ++i) {
            Vector3 axis;
            a->getGlobalPose()->rotation.columnInto(i, axis);
            least = std::min(least, 2.0 * extents[i] - std::fabs(double(axis.dot(offset))));
        }
        EXPECT_NEAR(search.depth, least, 1e-5) << trial;
        EXPECT_TRUE(hullsOverlap(*a, *b, *a->getGlobalPose(), *b->getGlobalPose(), scratch));
    }
}

// Slab clipping of the segment against the box, in double precision.
bool bruteSegmentBox(V3 p0, V3 p1, V3 lo, V3 hi) {
    double t0 = 0.0;
    double t1 = 1.0;
    const double a[3] = {p0.x, p0.y, p0.z};
    const double b[3] = {p1.x, p1.y, p1.z};
    const double l[3] = {lo.x, lo.y, lo.z};
    const double h[3] = {hi.x, hi.y, hi.z};
    for (int i = 0; i < 3; ++i) {
        const double d = b[i] - a[i];
        if (d == 0.0) {
            if (a[i] < l[i] || a[i] > h[i]) {
                return false;
            }
            continue;
        }
        double e0 = (l[i] - a[i]) / d;
        double e1 = (h[i] - a[i]) / d;
        if (e0 > e1) {
            std::swap(e0, e1);
        }
        t0 = std::max(t0, e0);
        t1 = std::min(t1, e1);
        if (t0 > t1) {
            return false;
        }
    }
    return true;
}

TEST(SegmentOverlapsBoxTest, TheSegmentBoxTestEqualsSlabClippingInTheBoxFrame) {
    std::mt19937 random(12);
    std::uniform_real_distribution<float> u(-2.0f, 2.0f);
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(randomRotation(random));
    pose.translation.set(0.3f, -0.4f, 0.2f);
    const Vector3 lo{-0.5f, -0.2f, -0.8f};
    const Vector3 hi{0.7f, 0.4f, 0.3f};
    int hits = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        const Vector3 p0{u(random), u(random), u(random)};
        const Vector3 p1{u(random), u(random), u(random)};
        Vector3 a;
        Vector3 b;
        pose.transformPointInto(p0, a);
        pose.transformPointInto(p1, b);
        const bool expected = bruteSegmentBox(v3(a), v3(b), v3(lo), v3(hi));
        hits += expected ? 1 : 0;
        EXPECT_EQ(segmentOverlapsBox(pose, p0, p1, lo, hi), expected) << trial;
    }
    EXPECT_GT(hits, 400);
    EXPECT_LT(hits, 3600);
}

} // namespace
} // namespace vireo::physicssdk::overlaptest
