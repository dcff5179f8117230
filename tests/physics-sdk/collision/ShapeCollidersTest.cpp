// Covers the shape-specific edge cases of the colliders: the sphere's inclusive corner test and strict
// edge test, a zero-radius sphere's node test; a zero-radius capsule touching nothing, the parallel path
// of the segment-triangle distance, the point-segment distance of a zero-length segment; the capsule
// bounding box (along +y, a diagonal axis, a point capsule); inclusive face contact of the axis-aligned
// box and its point query; the box's inclusive node test and its conservative answer with the full test
// off; and the plane set (no planes, a triangle in a plane, storage kept or grown, 31 and 32 planes).
#include "ColliderReference.h"
#include "physics-sdk/collision/CapsuleBoundingBox.h"
#include "physics-sdk/collision/MeshColliders.h"
#include "physics-sdk/collision/SegmentDistances.h"
#include "physics-sdk/foundation/MeshTreeTestSupport.h"

#include <cmath>
#include <vector>

namespace vireo::physicssdk {
namespace {

using namespace collidertest;

// Places small shapes exactly on, just inside or just beyond a contact limit, often against this
// right triangle in the z = 0 plane, and checks which side of the limit each collider takes. The
// collider tests hand over a cache with its result list set, call setupQuery, which must return
// false for the test to go on, and then ask about single nodes or triangles. Random cases are
// compared with double-precision reference functions. The plane set is also run over a whole mesh
// through collide, with the touched triangles counted in the shared list.
const Vector3 kCornerA{0, 0, 0};
const Vector3 kCornerB{2, 0, 0};
const Vector3 kCornerC{0, 2, 0};

class ShapeCollidersTest : public MeshTreeFixture {
protected:
    GrowableArray m_list;
};

TEST_F(ShapeCollidersTest, ASphereThroughACornerTouchesAndOneThroughAnEdgeDoesNot) {
    SphereTreeCollider collider;
    SphereTouchCache cache;
    cache.resultList = &m_list;
    // The centre is 1 above corner A and the radius is 1, so the distance equals the radius; the
    // corner test accepts equality.
    ASSERT_FALSE(collider.setupQuery(cache, Sphere{Vector3{0, 0, 1}, 1.0f}, nullptr, nullptr));
    EXPECT_TRUE(sphereTouchesTriangle(collider, kCornerA, kCornerB, kCornerC));
    // The nearest point is (1, 0, 0) on edge AB, again exactly 1 away, but the edge test needs a
    // distance below the radius. The corners are farther off, at the square root of 2.
    ASSERT_FALSE(collider.setupQuery(cache, Sphere{Vector3{1, -1, 0}, 1.0f}, nullptr, nullptr));
    EXPECT_FALSE(sphereTouchesTriangle(collider, kCornerA, kCornerB, kCornerC));
    ASSERT_FALSE(collider.setupQuery(cache, Sphere{Vector3{1, -0.999f, 0}, 1.0f}, nullptr, nullptr));
    EXPECT_TRUE(sphereTouchesTriangle(collider, kCornerA, kCornerB, kCornerC));
    // Three triangles were tested, but each setupQuery starts the counter again, so only the last
    // one shows.
    EXPECT_EQ(collider.primitiveTestCount(), 1u);
}

TEST_F(ShapeCollidersTest, AZeroRadiusSphereTouchesOnlyANodeHoldingItsCentre) {
    SphereTreeCollider collider;
    SphereTouchCache cache;
    cache.resultList = &m_list;
    ASSERT_FALSE(collider.setupQuery(cache, Sphere{Vector3{1, 0, 0}, 0.0f}, nullptr, nullptr));
    // Nodes are given as centre and half size. This one spans -1 to 1, so the sphere's centre lies
    // on its face at distance 0, which counts as touching.
    EXPECT_TRUE(collider.touchesNode(Vector3{0, 0, 0}, Vector3{1, 1, 1}));
    EXPECT_TRUE(collider.touchesNode(Vector3{0.5f, 0.5f, -0.5f}, Vector3{1, 1, 1}));
    // Spans x from -1.5 to 0.5 and leaves the centre 0.5 outside; with radius 0 no gap is bridged.
    EXPECT_FALSE(collider.touchesNode(Vector3{-0.5f, 0, 0}, Vector3{1, 1, 1}));
}

TEST_F(ShapeCollidersTest, AZeroRadiusCapsuleTouchesNoTriangleEvenOneItCrosses) {
    CapsuleTreeCollider collider;
    CapsuleTouchCache cache;
    cache.resultList = &m_list;
    const Capsule crossing{Segment{Vector3{0.5f, 0.5f, -1}, Vector3{0.5f, 0.5f, 1}}, 0.0f};
    ASSERT_FALSE(collider.setupQuery(cache, crossing, nullptr, nullptr));
    // The segment passes through (0.5, 0.5, 0) inside the triangle, so the squared distance is 0.
    // The capsule test asks for less than the squared radius, and 0 < 0 fails. Radius 0.01 gives 0
    // < 0.0001 and touches.
    EXPECT_EQ(segmentTriangleDistanceSquared(crossing.segment, kCornerA, kCornerB, kCornerC), 0.0f);
    EXPECT_FALSE(collider.touchesTriangle(kCornerA, kCornerB, kCornerC));
    const Capsule thick{crossing.segment, 0.01f};
    ASSERT_FALSE(collider.setupQuery(cache, thick, nullptr, nullptr));
    EXPECT_TRUE(collider.touchesTriangle(kCornerA, kCornerB, kCornerC));
}

TEST_F(ShapeCollidersTest, SegmentTriangleDistancesMatchTheDoubleModel) {
    // In the triangle's plane: the nearest point is on the long edge, 1 / sqrt(2) away.
    const Segment inPlane{Vector3{2, 1, 0}, Vector3{2, 3, 0}};
    // The start (2, 1, 0) is nearest, and its foot on the long edge is (1.5, 0.5, 0), so the
    // square is 0.25 + 0.25 = 0.5.
    EXPECT_NEAR(segmentTriangleDistanceSquared(inPlane, kCornerA, kCornerB, kCornerC), 0.5f, 1e-6f);
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> place(-2.0f, 2.0f);
    for (int i = 0; i < 2000; ++i) {
        // Points 0 and 1 are the segment, 2 to 4 the triangle.
        Vector3 p[5];
        for (Vector3& v : p)
            v.set(place(rng), place(rng), place(rng));
        const DVec tri[3] = {DVec(p[2]), DVec(p[3]), DVec(p[4])};
        const double expected = segmentTriangleDistance(DVec(p[0]), DVec(p[1]), tri);
        const float got = segmentTriangleDistanceSquared(Segment{p[0], p[1]}, p[2], p[3], p[4]);
        // Rounding must not push the square below zero, or the square root below would be NaN.
        ASSERT_GE(got, 0.0f);
        EXPECT_NEAR(std::sqrt(got), expected, 1e-4) << i;
        // The reference takes the point first, while the tested function takes the segment's ends
        // first and the point third.
        const double pointExpected = pointSegmentDistance(DVec(p[2]), DVec(p[0]), DVec(p[1]));
        EXPECT_NEAR(std::sqrt(pointSegmentDistanceSquared(p[0], p[1], p[2], nullptr)), pointExpected, 1e-5)
            << i;
        const double edgeExpected = segmentSegmentDistance(DVec(p[0]), DVec(p[1]), DVec(p[2]), DVec(p[3]));
        EXPECT_NEAR(std::sqrt(segmentSegmentDistanceSquared(Segment{p[0], p[1]}, Segment{p[2], p[3]})),
                    edgeExpected, 1e-4)
            << i;
    }
}

TEST_F(ShapeCollidersTest, APointSegmentGivesTheDistanceToItsFirstEndAndParameterZero) {
    float parameter = 0.5f;
    // A segment without length has no direction to project on. The result is the distance to the
    // first end, 2 squared, and the parameter is written as 0 over the 0.5 it held.
    EXPECT_EQ(pointSegmentDistanceSquared(Vector3{1, 1, 1}, Vector3{1, 1, 1}, Vector3{1, 3, 1}, &parameter),
              4.0f);
    EXPECT_EQ(parameter, 0.0f);
    // The projection falls at 5 / 4 = 1.25 and is clamped to 1, so the distance runs from (4, 0,
    // 0): 1 + 1 = 2.
    EXPECT_EQ(pointSegmentDistanceSquared(Vector3{0, 0, 0}, Vector3{4, 0, 0}, Vector3{5, 1, 0}, &parameter),
              2.0f);
    EXPECT_EQ(parameter, 1.0f);
    // Projects inside the segment at 1 / 4, the parameter checked below.
    EXPECT_EQ(pointSegmentDistanceSquared(Vector3{0, 0, 0}, Vector3{4, 0, 0}, Vector3{1, 1, 0}, &parameter),
              1.0f);
    EXPECT_EQ(parameter, 0.25f);
}

TEST_F(ShapeCollidersTest, CapsuleBoundingBoxesFollowTheCapsuleAxis) {
    SweepBox box;
    capsuleBoundingBox(Capsule{Segment{Vector3{1, -2, 3}, Vector3{1, 2, 3}}, 0.5f}, box);
    EXPECT_EQ(box.centre.x, 1.0f);
    EXPECT_EQ(box.centre.y, 0.0f);
    EXPECT_EQ(box.centre.z, 3.0f);
    // The first row is the capsule's axis, +y, followed by z and x. Half the length plus the
    // radius, 2 + 0.5, lies along that row, and the radius along the other two.
    const float rows[9] = {0, 1, 0, 0, 0, 1, 1, 0, 0};
    EXPECT_EQ(box.extents.x, 2.5f);
    EXPECT_EQ(box.extents.y, 0.5f);
    EXPECT_EQ(box.extents.z, 0.5f);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(box.axes.m[i], rows[i]) << i;

    const float s = 1.0f / std::sqrt(3.0f);
    capsuleBoundingBox(Capsule{Segment{Vector3{0, 0, 0}, Vector3{s, s, s}}, 1.0f}, box);
    for (int i = 0; i < 3; ++i) {
        const Vector3 a{box.axes.at(i, 0), box.axes.at(i, 1), box.axes.at(i, 2)};
        EXPECT_NEAR(a.length(), 1.0f, 1e-6f) << i;
        // Pairing each row with the next one, modulo 3, covers all three pairs, so the rows are
        // shown to be perpendicular to each other.
        const Vector3 b{box.axes.at((i + 1) % 3, 0), box.axes.at((i + 1) % 3, 1),
                        box.axes.at((i + 1) % 3, 2)};
        EXPECT_NEAR(a.dot(b), 0.0f, 1e-6f) << i;
    }

    // With both ends equal there is no axis, and the rows are all zero instead of a rotation. A
    // caller has to handle this case by the extents, which are the radius on each side.
    capsuleBoundingBox(Capsule{Segment{Vector3{4, 5, 6}, Vector3{4, 5, 6}}, 0.75f}, box);
    EXPECT_EQ(box.extents.x, 0.75f);
    EXPECT_EQ(box.extents.y, 0.75f);
    EXPECT_EQ(box.extents.z, 0.75f);
    for (float e : box.axes.m)
        EXPECT_EQ(e, 0.0f);
}

TEST_F(ShapeCollidersTest, AxisAlignedBoxesSharingAFaceTouchAndAPointTouchesTheSurfaceItLiesOn) {
    AabbTreeCollider collider;
    AabbTouchCache cache;
    cache.resultList = &m_list;
    ASSERT_FALSE(collider.setupQuery(cache, AabbQueryBox{Vector3{0, 0, 0}, Vector3{1, 1, 1}}));
    EXPECT_TRUE(collider.touchesNode(Vector3{2, 0, 0}, Vector3{1, 1, 1}));
    // The gap is 0.001; contact ends as soon as the faces part.
    EXPECT_FALSE(collider.touchesNode(Vector3{2.001f, 0, 0}, Vector3{1, 1, 1}));
    // Zero extents turn the box into a point, here one inside the triangle. Lifting it by 0.01 in
    // the next query ends the contact.
    ASSERT_FALSE(collider.setupQuery(cache, AabbQueryBox{Vector3{0.5f, 0.5f, 0}, Vector3{0, 0, 0}}));
    EXPECT_TRUE(collider.touchesTriangle(kCornerA, kCornerB, kCornerC));
    ASSERT_FALSE(collider.setupQuery(cache, AabbQueryBox{Vector3{0.5f, 0.5f, 0.01f}, Vector3{0, 0, 0}}));
    EXPECT_FALSE(collider.touchesTriangle(kCornerA, kCornerB, kCornerC));
}

TEST_F(ShapeCollidersTest, ABoxJustReachingANodeTouchesItAndTheCrossAxesCanBeLeftToTheFirstNode) {
    BoxTreeCollider collider;
    BoxTouchCache cache;
    cache.resultList = &m_list;
    OrientedBox box;
    Matrix3x3 identity;
    identity.setIdentity();
    box.set(Vector3{0, 0, 0}, Vector3{1, 1, 1}, identity);
    ASSERT_FALSE(collider.setupQuery(cache, box, nullptr, nullptr));
    // Has to follow setupQuery, as it works from the box stored there, and to be repeated for each
    // new box.
    collider.precomputeNodeTest();
    // The epsilon of the absolute axes widens the box by 3e-5 on each model axis.
    EXPECT_TRUE(collider.touchesNode(Vector3{2, 0, 0}, Vector3{1, 1, 1}));
    // The gap of 0.01 is far wider than the 3e-5 the epsilon adds.
    EXPECT_FALSE(collider.touchesNode(Vector3{2.01f, 0, 0}, Vector3{1, 1, 1}));

    // Search for a box that only a cross axis separates from a node; with the full test off it is
    // reported for every node but the first of a query.
    std::mt19937 rng(8);
    std::uniform_real_distribution<float> place(-2.5f, 2.5f);
    bool found = false;
    for (int i = 0; i < 20000 && !found; ++i) {
        // A thin rod against a node that is long in z: two such shapes can pass each other with
        // overlapping face axes, which leaves the separation to a cross axis.
        box.set(Vector3{place(rng), place(rng), place(rng)}, Vector3{1.5f, 0.2f, 0.2f}, randomRotation(rng));
        collider.setFullTest(true);
        ASSERT_FALSE(collider.setupQuery(cache, box, nullptr, nullptr));
        collider.precomputeNodeTest();
        const Vector3 node{0, 0, 0}, half{0.3f, 0.3f, 1.5f};
        // Brings the count to one. The collider tells a query's first node by this count, so
        // direct calls to touchesNode have to keep it up by hand.
        collider.countNodeTest();
        // A box that touches under the full test is not separated at all and is of no use here.
        if (collider.touchesNode(node, half)) {
            continue;
        }
        collider.setFullTest(false);
        // The count is still one, so the cross axes are tested even with the full test off, and
        // the node must be rejected.
        const bool firstNode = collider.touchesNode(node, half);
        collider.countNodeTest();
        // Now it is the second node and the cross axes are skipped. If it is still rejected, a
        // face axis separates the two and the search goes on.
        if (!collider.touchesNode(node, half)) {
            continue;
        }
        found = true;
        EXPECT_FALSE(firstNode);
        DVec axes[3];
        for (int k = 0; k < 3; ++k)
            axes[k] = DVec(box.rotation.at(k, 0), box.rotation.at(k, 1), box.rotation.at(k, 2));
        // A positive margin from the reference confirms that the shapes are truly apart, so the
        // contact reported for the second node was the conservative answer.
        EXPECT_GT(boxBoxMargin(DVec(box.centre), axes, DVec(box.extents), DVec(node), DVec(half)), 0.0);
    }
    // Without this check a search that found no such box would pass with nothing tested.
    EXPECT_TRUE(found);
}

TEST_F(ShapeCollidersTest, ATriangleInABoxFacePlaneAndADegenerateTriangleAreDecidedByTheOtherAxes) {
    BoxTreeCollider collider;
    BoxTouchCache cache;
    cache.resultList = &m_list;
    OrientedBox box;
    Matrix3x3 identity;
    identity.setIdentity();
    // The box spans z from -2 to 0, so its upper face lies in the triangle's plane.
    box.set(Vector3{0, 0, -1}, Vector3{1, 1, 1}, identity);
    ASSERT_FALSE(collider.setupQuery(cache, box, nullptr, nullptr));
    EXPECT_TRUE(collider.touchesTriangle(kCornerA, kCornerB, kCornerC));
    // The three points lie on one line, so the triangle's normal is zero and cannot separate
    // anything. The line starts at the box's centre, and no other axis separates it either.
    EXPECT_TRUE(collider.touchesTriangle(Vector3{0, 0, -1}, Vector3{3, 3, -1}, Vector3{6, 6, -1}));
    // Same line, but starting at x = 2 while the box ends at 1, so the x axis separates them.
    EXPECT_FALSE(collider.touchesTriangle(Vector3{2, 2, -1}, Vector3{3, 3, -1}, Vector3{6, 6, -1}));
}

// ---- the plane set ----

class CountingSecondaryAllocator final : public SecondaryAllocator {
public:
    void* allocate(size_t size, uint32_t) override {
        ++allocations;
        // malloc may return null for size 0, which would look like a failed allocation.
        return std::malloc(size == 0 ? 1 : size);
    }
    void* reallocate(void* pointer, size_t size) override { return std::realloc(pointer, size); }
    void* allocateTagged(size_t size, int32_t, const char*, int32_t, int32_t) override {
        // Goes through allocate so that tagged requests are counted too.
        return allocate(size, 0);
    }
    void free(void* pointer) override { std::free(pointer); }
    int allocations = 0;
};

class PlanesColliderTest : public ShapeCollidersTest {
protected:
    void SetUp() override {
        ShapeCollidersTest::SetUp();
        m_mesh = makeGridMesh(8);
        ASSERT_TRUE(m_model.buildForMesh(&m_mesh.view, false));
        m_cache.resultList = &m_list;
    }
    uint32_t query(const std::vector<Plane>& planes) {
        // The return value says that the query ran, not that something was touched: it is also
        // true when every triangle is culled. Contact is read from the list's count or from
        // hasContact.
        EXPECT_TRUE(m_collider.collide(m_cache, planes.data(), static_cast<uint32_t>(planes.size()), &m_model,
                                       nullptr));
        return m_list.count;
    }
    TestMesh m_mesh;
    MeshCollisionModel m_model;
    PlanesMeshCollider m_collider;
    PlanesTouchCache m_cache;
};

TEST_F(PlanesColliderTest, NoPlanesOrThirtyTwoTouchEveryTriangleAndThirtyOneCanCullThemAll) {
    const uint32_t all = m_mesh.view.triangleCount;
    EXPECT_EQ(query({}), all);
    const Plane away{Vector3{1, 0, 0}, 1000.0f}; // every point is outside
    EXPECT_EQ(query(std::vector<Plane>(32, away)), all);
    EXPECT_EQ(query(std::vector<Plane>(31, away)), 0u);
    EXPECT_FALSE(m_collider.hasContact());
    EXPECT_EQ(query(std::vector<Plane>(33, away)), 0u) << "33 planes keep the mask of one";
}

TEST_F(PlanesColliderTest, ATriangleLyingInAPlaneIsNotOutsideIt) {
    const Vector3 a{0, 0, 0}, b{1, 0, 0}, c{0, 0, 1};
    PlanesTreeCollider collider;
    PlanesTouchCache cache;
    cache.resultList = &m_list;
    // The triangle has y = 0 throughout, so its distance to the plane is 0, and outside means
    // strictly positive. The plane below gives 0.001 at all three corners and culls it.
    const Plane floor{Vector3{0, 1, 0}, 0.0f};
    ASSERT_FALSE(collider.setupQuery(cache, &floor, 1, nullptr));
    EXPECT_TRUE(collider.touchesTriangle(a, b, c));
    const Plane below{Vector3{0, 1, 0}, 1e-3f};
    ASSERT_FALSE(collider.setupQuery(cache, &below, 1, nullptr));
    EXPECT_FALSE(collider.touchesTriangle(a, b, c));
}

TEST_F(PlanesColliderTest, MorePlanesThanTheLastQueryGrowTheStorageAndFewerKeepIt) {
    CountingSecondaryAllocator counting;
    // Installed before the collider and list exist. The inner scope destroys both while it is
    // still in place, so memory goes back to the allocator it came from.
    setSecondaryAllocator(&counting);
    {
        PlanesTreeCollider collider;
        PlanesTouchCache cache;
        GrowableArray list;
        list.allocateExact(4);
        cache.resultList = &list;
        const std::vector<Plane> planes(5, Plane{Vector3{0, 1, 0}, 0.0f});
        ASSERT_FALSE(collider.setupQuery(cache, planes.data(), 3, nullptr));
        EXPECT_EQ(counting.allocations, 2);
        // Going from 3 to 5 planes costs one allocation, and the return to 3 costs none. Asking
        // for 4 after that allocates again, because 4 is compared with the last 3.
        ASSERT_FALSE(collider.setupQuery(cache, planes.data(), 5, nullptr));
        EXPECT_EQ(counting.allocations, 3);
        ASSERT_FALSE(collider.setupQuery(cache, planes.data(), 3, nullptr));
        EXPECT_EQ(counting.allocations, 3);
        ASSERT_FALSE(collider.setupQuery(cache, planes.data(), 4, nullptr));
        EXPECT_EQ(counting.allocations, 4) << "the stored count is the last query's, not the storage's";
        list.reset();
    }
    // The fixture's own allocator returns before TearDown releases the mesh model.
    setSecondaryAllocator(&m_secondary);
}

TEST_F(PlanesColliderTest, PlanesGivenInWorldSpaceCullTheModelWhereItStands) {
    // The model stands 10 units up; the half-space y <= 10 in the world holds the lower half of it.
    ColumnMatrix4x4 modelToWorld{};
    modelToWorld.e[0] = modelToWorld.e[5] = modelToWorld.e[10] = modelToWorld.e[15] = 1.0f;
    // Element 13 is the y translation in a column-major matrix.
    modelToWorld.e[13] = 10.0f;
    // Outside is y - 10 > 0 in the world, which is y > 0 in the model's own space, the form the
    // loop below uses.
    const Plane above{Vector3{0, 1, 0}, -10.0f};
    ASSERT_TRUE(m_collider.collide(m_cache, &above, 1, &m_model, &modelToWorld));
    uint32_t expected = 0;
    for (uint32_t t = 0; t < m_mesh.view.triangleCount; ++t) {
        // A triangle is culled only if all three vertices are above the plane. One vertex at or
        // below y = 0 keeps it.
        bool outside = true;
        for (int k = 0; k < 3; ++k)
            outside = outside && m_mesh.vertices[m_mesh.triangles[3 * t + k]].y > 0.0f;
        expected += outside ? 0 : 1;
    }
    EXPECT_EQ(m_list.count, expected);
    // Both limits make sure the plane really divides the mesh; with all or none expected, a plane
    // left in the wrong space could still pass.
    EXPECT_GT(expected, 0u);
    EXPECT_LT(expected, m_mesh.view.triangleCount);
}

} // namespace
} // namespace vireo::physicssdk
