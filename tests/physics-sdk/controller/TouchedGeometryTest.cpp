// The touched-geometry cache: the cache box is the query box inflated about its centre; a query box
// inside it (equal counts) does not refresh, and with refresh-dynamic set only the dynamic part and the
// other controllers are gathered again, back on top of the static sizes; the scene is asked with the
// gather box, static then dynamic, the shape count as capacity, the groups; sphere, box, capsule, mesh
// and height-field records hold positions relative to the cache centre; a mesh's triangles are moved by
// its position, its flags kept, its edge triangles stored only for a box mover; the skip rules (controller
// tag, flags 0x10 and 0x7, own shape, never-collide pair); a failed triangle query adds nothing; other
// controllers enter as user obstacles, not as shapes, by their interaction mode and the pair flags; a mesh
// with a height axis and a positive height limit enters reversed (a height field never); a convex mesh enters
// with every hull triangle; the debug colours of the cache and query boxes.
#include "physics-sdk/controller/TouchedGeometry.h"
#include "physics-sdk/controller/Controller.h"
#include "physics-sdk/controller/ControllerSweepTest.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/ConvexMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "support/ControllerTestScene.h"

#include <gtest/gtest.h>

#include <ostream>

#include <vector>

namespace vireo::physicssdk {

namespace {

// A triangle mesh object whose height settings the test chooses.
class HeightSettingMesh final : public TriangleMesh {
public:
    // The height settings are members of the base class that a derived class can write, so the
    // constructor sets them directly and no mesh has to be built. The object has no triangles of
    // its own.
    HeightSettingMesh(uint32_t axis, float limit) {
        m_heightAxis = axis;
        m_heightLimit = limit;
    }
};

// Most tests call update() on a controller and then read what its sweep test gathered. The tests
// about other controllers go through move() instead, because the context built here hands none
// over.
class TouchedGeometryTest : public testing::Test {
protected:
    // The assertions are fatal: if the world does not start or the mover is null, the test body is
    // not run, so the tests use mover without checking it.
    void SetUp() override {
        ASSERT_TRUE(world.start());
        mover = world.addCapsule({0, 0, 0}, 0.5f, 1.0f);
        ASSERT_NE(mover, nullptr);
    }
    void TearDown() override { EXPECT_TRUE(world.stop()); }

    // The default context has all groups active and no groups mask. A test that needs other values
    // changes its own copy before the call, as the test of the scene queries does.
    MoveContext context(ControllerCore* core) {
        return MoveContext{&world.scene, core, {}, {}, kTestAllGroups, 0.0f, nullptr};
    }
    void update(ControllerCore* core, const ExtendedBox& query) {
        core->sweepTest.updateTouchedGeometry(context(core), core->volume(), query);
    }
    // The records lie one after another in a byte range and differ in size, so the walk reads the
    // kind at the head of each one and steps on by that kind's size. The pointers lead into the
    // sweep's own buffer: read them before the next update of the same sweep. Casting one to its
    // full type relies on the head being that type's first member.
    static std::vector<const TouchedRecord*> records(const ControllerSweepTest& sweep) {
        std::vector<const TouchedRecord*> out;
        for (const unsigned char* at = sweep.touchedBegin(); at < sweep.touchedEnd();) {
            const auto* record = reinterpret_cast<const TouchedRecord*>(at);
            out.push_back(record);
            at += touchedRecordSize(record->kind);
        }
        return out;
    }
    // A quad in the y = height plane, reaching size in x and z about the centre.
    TestPhysicsShape& addFloor(float height, float size, const Vector3& centre = {0, 0, 0}) {
        // The height is in the shape's own space and the centre is added as its position, so a
        // height of 0 with a centre at y = -1 puts the quad at y = -1. The quad is stored as two
        // triangles, and their flags differ so that a swapped pair would show. Tests hold the
        // returned reference while they add more shapes, so the scene must not move the shapes it
        // holds.
        TestPhysicsShape& floor = world.scene.addQuad({-size, height, -size}, {-size, height, size},
                                                      {size, height, size}, {size, height, -size});
        floor.position = centre;
        floor.triangleFlags = {3, 5};
        return floor;
    }

    ControllerTestWorld world;
    CapsuleController* mover = nullptr;
    // The half size is 1 about the origin, so the cache box reaches from -4 to 4 on each axis.
    // Shapes meant to be gathered must reach into that range.
    const ExtendedBox query{{-1.0, -1.0, -1.0}, {1.0, 1.0, 1.0}};
};

TEST_F(TouchedGeometryTest, TheCacheBoxIsTheQueryBoxInflatedAboutItsCentreAndAnEqualBoxDoesNotRefresh) {
    // The three axes have different centres and sizes, so a mixed-up axis shows. On x the centre
    // is 11 and the half size 1, which gives 7 to 15; on y the centre is -0.5 and the half size
    // 1.5, which gives -6.5 to 5.5.
    const ExtendedBox offCentre{{10.0, -2.0, 4.0}, {12.0, 1.0, 4.5}};
    update(mover, offCentre);
    const ExtendedBox& cache = mover->sweepTest.cacheBox;
    for (uint32_t k = 0; k < 3; ++k) {
        const double centre = (offCentre.minimum[k] + offCentre.maximum[k]) / 2.0;
        const double half = (offCentre.maximum[k] - offCentre.minimum[k]) * 0.5 * kTouchedCacheInflation;
        EXPECT_DOUBLE_EQ(cache.minimum[k], centre - half);
        EXPECT_DOUBLE_EQ(cache.maximum[k], centre + half);
    }
    const size_t queries = world.scene.queries.size();
    EXPECT_EQ(queries, 2u); // static, then dynamic
    // A copy is needed because cache refers to the sweep's own box: after a refresh, a comparison
    // through the reference would compare the box with itself.
    const ExtendedBox same = cache;
    update(mover, same);
    // Were equality not counted as inside, this update would ask the scene two more times and
    // inflate the box again.
    EXPECT_EQ(world.scene.queries.size(), queries);
    EXPECT_EQ(mover->sweepTest.cacheBox.minimum.x, same.minimum.x);
    EXPECT_EQ(mover->sweepTest.cacheBox.maximum.z, same.maximum.z);
}

TEST_F(TouchedGeometryTest, TheSceneIsAskedForStaticThenDynamicShapesInTheGatherBoxWithTheGroups) {
    addFloor(-1.0f, 3.0f);
    // The recorded query is compared with this array by address, so the mask has to reach the
    // scene as the same pointer and not as a copy of the four words.
    const uint32_t mask[4] = {1, 2, 3, 4};
    MoveContext c = context(mover);
    c.activeGroups = 0x5;
    c.groupsMask = mask;
    mover->sweepTest.updateTouchedGeometry(c, mover->volume(), query);
    ASSERT_EQ(world.scene.queries.size(), 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        const TestOverlapQuery& q = world.scene.queries[i];
        EXPECT_EQ(q.filter, i == 0 ? kShapeFilterStatic : kShapeFilterDynamic);
        // A query cannot find more shapes than the scene holds, so a result buffer of this
        // capacity cannot overflow.
        EXPECT_EQ(q.capacity, world.scene.shapeCount());
        EXPECT_EQ(q.activeGroups, 0x5u);
        EXPECT_EQ(q.groupsMask, mask);
        EXPECT_EQ(q.box.minimum.x, -4.0f);
        EXPECT_EQ(q.box.maximum.y, 4.0f);
    }
}

TEST_F(TouchedGeometryTest, RecordsHoldTheShapesRelativeToTheCacheCentre) {
    // The centre is far from the origin so that relative and world positions cannot be confused:
    // the sphere at x = 101 must be stored at 1, and the box at x = 98 at -2.
    const ExtendedBox offCentre{{99.0, -1.0, -1.0}, {101.0, 1.0, 1.0}}; // centre (100, 0, 0)
    TestPhysicsShape& sphere = world.scene.addSphere({101.0f, 0.5f, 0.0f}, 0.25f);
    TestPhysicsShape& box = world.scene.addBox({98.0f, 0.0f, 1.0f}, {0.5f, 0.75f, 1.0f});
    TestPhysicsShape& capsule = world.scene.addCapsule({100.0f, 0.0f, -2.0f}, 0.3f, 2.0f);
    update(mover, offCentre);
    // The records are expected in the order in which the shapes were added, and the casts below
    // depend on it. The count is therefore checked first, with a fatal assertion.
    const auto found = records(mover->sweepTest);
    ASSERT_EQ(found.size(), 3u);
    for (const TouchedRecord* r : found) {
        EXPECT_EQ(r->offset.x, 100.0);
        EXPECT_EQ(r->offset.y, 0.0);
    }
    const auto& s = reinterpret_cast<const TouchedSphere&>(*found[0]);
    EXPECT_EQ(s.head.kind, kTouchedSphere);
    EXPECT_EQ(s.head.user, &sphere);
    EXPECT_EQ(s.centre.x, 1.0f);
    EXPECT_EQ(s.centre.y, 0.5f);
    EXPECT_EQ(s.radius, 0.25f);
    const auto& b = reinterpret_cast<const TouchedBox&>(*found[1]);
    EXPECT_EQ(b.head.kind, kTouchedBox);
    EXPECT_EQ(b.head.user, &box);
    EXPECT_EQ(b.centre.x, -2.0f);
    EXPECT_EQ(b.centre.z, 1.0f);
    EXPECT_EQ(b.extents.y, 0.75f);
    EXPECT_EQ(b.rotation.m[0], 1.0f);
    const auto& c = reinterpret_cast<const TouchedCapsule&>(*found[2]);
    EXPECT_EQ(c.head.kind, kTouchedCapsule);
    EXPECT_EQ(c.head.user, &capsule);
    // The capsule's height of 2 is the length of its segment without the round ends, so the end
    // points lie 1 below and 1 above the centre; the radius is kept apart.
    EXPECT_EQ(c.start.y, -1.0f);
    EXPECT_EQ(c.end.y, 1.0f);
    EXPECT_EQ(c.end.z, -2.0f);
    EXPECT_EQ(c.radius, 0.3f);
}

TEST_F(TouchedGeometryTest, MeshTrianglesAreMovedByTheShapePositionAndKeepTheirFlags) {
    // The position differs on each axis, and the checks below read x from one corner, y from the
    // second and z from the third, so an offset applied to the wrong axis fails.
    TestPhysicsShape& floor = addFloor(0.0f, 1.5f, {0.5f, -1.0f, 0.25f});
    TestPhysicsShape& field = addFloor(0.0f, 1.0f, {0.0f, 1.0f, 0.0f});
    field.kind = kShapeHeightfield;
    update(mover, query);
    const auto found = records(mover->sweepTest);
    ASSERT_EQ(found.size(), 2u);
    const ControllerSweepTest& sweep = mover->sweepTest;
    ASSERT_EQ(sweep.worldTriangles.size(), 4u);
    EXPECT_EQ(sweep.worldTriangles.capacity(), 4u); // twice the two triangles of the first mesh
    for (uint32_t m = 0; m < 2; ++m) {
        const auto& mesh = reinterpret_cast<const TouchedMesh&>(*found[m]);
        const TestPhysicsShape& shape = m == 0 ? floor : field;
        EXPECT_EQ(mesh.head.kind, kTouchedMesh);
        EXPECT_EQ(mesh.head.user, &shape);
        EXPECT_EQ(mesh.triangleCount, 2u);
        // Both meshes share one triangle array and one flag array, and each record stores where
        // its part begins: 0 for the floor, 2 for the height field.
        EXPECT_EQ(mesh.firstTriangle, 2 * m);
        EXPECT_EQ(mesh.firstFlag, 2 * m);
        EXPECT_EQ(mesh.firstEdgeTriangle, 0u); // a capsule mover keeps no edge triangles
        EXPECT_EQ(shape.lastOverlapOption, 1u);
        for (uint32_t t = 0; t < 2; ++t) {
            const TriangleVertices& got = sweep.worldTriangles.begin[mesh.firstTriangle + t];
            const TriangleVertices& local = shape.triangles[t];
            // The query box is centred on the origin, so the expected corner is just the local
            // corner plus the shape's position. These sums are exact in float, which allows plain
            // equality.
            EXPECT_EQ(got.a.x, local.a.x + shape.position.x);
            EXPECT_EQ(got.b.y, local.b.y + shape.position.y);
            EXPECT_EQ(got.c.z, local.c.z + shape.position.z);
            EXPECT_EQ(sweep.triangleFlags.begin[mesh.firstFlag + t], shape.triangleFlags[t]);
        }
    }
    EXPECT_EQ(sweep.edgeTriangles.size(), 0u);
}

// The last field speaks of the triangle mesh only; the height field in the same test is expected
// unreversed in every case.
struct WindingCase {
    const char* name;
    uint32_t heightAxis;
    float heightLimit;
    bool reversed;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in a failure
// message instead of its raw bytes.
void PrintTo(const WindingCase& c, std::ostream* os) {
    *os << c.name;
}

class TouchedWindingTest : public TouchedGeometryTest, public testing::WithParamInterface<WindingCase> {};

TEST_P(TouchedWindingTest, AMeshWithAHeightAxisAndAPositiveLimitEntersWithEveryTriangleReversed) {
    const WindingCase& c = GetParam();
    // The mesh object supplies only the height settings; the triangles still come from the quad.
    // Both shapes point to the same object, so a difference between them can come only from the
    // shape kind.
    HeightSettingMesh mesh(c.heightAxis, c.heightLimit);
    TestPhysicsShape& floor = addFloor(-1.0f, 2.0f);
    floor.mesh = &mesh;
    TestPhysicsShape& field = addFloor(1.0f, 2.0f);
    field.kind = kShapeHeightfield; // a height field is never reversed
    field.mesh = &mesh;
    update(mover, query);
    const ControllerSweepTest& sweep = mover->sweepTest;
    ASSERT_EQ(sweep.worldTriangles.size(), 4u);
    for (uint32_t t = 0; t < 4; ++t) {
        // Triangles 0 and 1 belong to the floor, 2 and 3 to the height field, since the shapes are
        // gathered in the order they were added. The index modulo 2 picks the triangle within its
        // shape.
        const TestPhysicsShape& shape = t < 2 ? floor : field;
        const TriangleVertices& local = shape.triangles[t % 2];
        const TriangleVertices& got = sweep.worldTriangles.begin[t];
        // Reversal keeps the first corner and swaps the other two: (a, b, c) becomes (a, c, b).
        // This turns the triangle's facing round without moving it.
        const bool reversed = c.reversed && t < 2;
        EXPECT_EQ(got.a.x, local.a.x) << t;
        EXPECT_EQ(got.b.z, reversed ? local.c.z : local.b.z) << t;
        EXPECT_EQ(got.c.x, reversed ? local.b.x : local.c.x) << t;
        EXPECT_EQ(got.c.z, reversed ? local.b.z : local.c.z) << t;
    }
}

// Axis 0 is among the cases because it is a real axis: code that took zero to mean no axis would
// fail there. The last two cases each take away one of the two conditions, so both are shown to be
// needed.
INSTANTIATE_TEST_SUITE_P(Heights, TouchedWindingTest,
                         testing::Values(WindingCase{"AxisTwoLimitFive", 2, 5.0f, true},
                                         WindingCase{"AxisZeroLimitFive", 0, 5.0f, true},
                                         WindingCase{"AxisTwoLimitZero", 2, 0.0f, false},
                                         WindingCase{"NoAxis", kHeightAxisNone, 5.0f, false}),
                         [](const testing::TestParamInfo<WindingCase>& info) {
                             // The name becomes part of the test's name, so it must be unique
                             // within the suite and made of letters and digits, without spaces.
                             return std::string(info.param.name);
                         });

TEST_F(TouchedGeometryTest, ABoxMoverStoresEachTrianglesEdgeTriangle) {
    // The capsule mover from the set-up stands at the same place, but its shape has the controller
    // tag and is not gathered, so the counts below come from the floor alone.
    BoxController* box = world.addBox({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    TestPhysicsShape& floor = addFloor(-0.5f, 1.5f);
    update(box, query);
    const ControllerSweepTest& sweep = box->sweepTest;
    ASSERT_EQ(sweep.edgeTriangles.size(), 2u);
    for (uint32_t t = 0; t < 2; ++t) {
        // Inside the loop this name hides the fixture's world. The triangle itself is not used; it
        // is there because the call fills it together with the edge triangle.
        TriangleVertices world{};
        TriangleVertices edge{};
        uint32_t flags = 0;
        // The expected edge triangle is asked from the shape itself. It is written through a
        // pointer to its first float, which relies on the three corners lying one after another in
        // memory.
        floor.triangle(world, &edge.a.x, flags, t, 0, 1);
        EXPECT_EQ(sweep.edgeTriangles.begin[t].a.x, edge.a.x);
        EXPECT_EQ(sweep.edgeTriangles.begin[t].c.z, edge.c.z);
    }
}

// A convex mesh whose hull arrays are the test's own (handed back before the mesh is destroyed).
class BorrowedHullMesh {
public:
    BorrowedHullMesh(std::vector<Vector3> points, std::vector<uint32_t> indices)
        : m_points(std::move(points)), m_indices(std::move(indices)) {
        // The hull must point into the member vectors, which by now hold the moved data; the
        // parameters are gone once the constructor returns.
        mesh.hull.vertexCount = static_cast<uint32_t>(m_points.size());
        mesh.hull.vertices = m_points.data();
        mesh.hull.triangleCount = static_cast<uint32_t>(m_indices.size() / 3);
        mesh.hull.triangles = m_indices.data();
    }
    // Members are destroyed in reverse order of declaration, so the vectors go before the mesh.
    // Without this reset the mesh's destructor would run with pointers to storage that is already
    // released.
    ~BorrowedHullMesh() {
        mesh.hull.vertices = nullptr;
        mesh.hull.triangles = nullptr;
        mesh.hull.vertexCount = mesh.hull.triangleCount = 0;
    }
    ConvexMesh mesh;

private:
    std::vector<Vector3> m_points;
    std::vector<uint32_t> m_indices;
};

// A long box hull (x from -0.5 to 50) turned a quarter about z and placed beside the box mover: all twelve
// triangles enter, even the ones far outside the gather box, turned and moved, with flags 7 and zero edges.
TEST_F(TouchedGeometryTest, AConvexMeshContributesEveryHullTriangleTurnedAndMovedWithFlagsSeven) {
    std::vector<Vector3> corners;
    // Each bit of i picks one side: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5, for example,
    // is (50, -0.5, 0.5).
    for (int i = 0; i < 8; ++i) {
        corners.push_back(Vector3{(i & 1) ? 50.0f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
    }
    // Two triangles for each of the six faces, three indices each, wound so that the normals point
    // outwards. Triangle 0, 2, 3 lies in the face z = -0.5 and its normal points along -z.
    BorrowedHullMesh hull(corners, {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                    2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});
    TestPhysicsShape& shape = world.scene.addShape(kShapeConvex);
    shape.convex = &hull.mesh;
    shape.position.set(2.0f, 1.0f, 0.5f);
    // Turned and moved, the hull spans 1.5 to 2.5 in x, 0.5 to 51 in y and 0 to 1 in z. Its near
    // end reaches into the gather box while its far end lies well past the limit of 4.
    shape.orientation.setElements(0, -1, 0, 1, 0, 0, 0, 0, 1); // x onto y
    BoxController* box = world.addBox({0, 0, 0}, {0.5f, 0.5f, 0.5f});
    update(box, query);

    const ControllerSweepTest& sweep = box->sweepTest;
    const auto found = records(sweep);
    ASSERT_EQ(found.size(), 1u);
    const auto& record = reinterpret_cast<const TouchedMesh&>(*found[0]);
    EXPECT_EQ(record.head.kind, kTouchedMesh);
    EXPECT_EQ(record.head.user, &shape);
    ASSERT_EQ(record.triangleCount, 12u);
    ASSERT_EQ(sweep.worldTriangles.size(), 12u);
    // A box mover keeps one edge triangle per triangle, so the convex mesh has to add an entry for
    // each, even though they are all zero.
    ASSERT_EQ(sweep.edgeTriangles.size(), 12u);
    const uint32_t* indices = static_cast<const uint32_t*>(hull.mesh.elementBase(0, 0));
    for (uint32_t t = 0; t < 12; ++t) {
        EXPECT_EQ(sweep.triangleFlags.begin[t], 7u);
        const Vector3* got[3] = {&sweep.worldTriangles.begin[t].a, &sweep.worldTriangles.begin[t].b,
                                 &sweep.worldTriangles.begin[t].c};
        for (int k = 0; k < 3; ++k) {
            const Vector3& v = corners[indices[3 * t + k]];
            // (x, y, z) turned a quarter about z is (-y, x, z); the offset is the origin.
            EXPECT_EQ(got[k]->x, -v.y + 2.0f);
            EXPECT_EQ(got[k]->y, v.x + 1.0f);
            EXPECT_EQ(got[k]->z, v.z + 0.5f);
        }
        const TriangleVertices& edge = sweep.edgeTriangles.begin[t];
        EXPECT_TRUE(edge.a.isZero() && edge.b.isZero() && edge.c.isZero());
    }
}

struct SkipCase {
    const char* name;
    // A plain function pointer, so the cases can use only lambdas without captures; everything
    // they need is passed in. The third argument is the mover's own shape.
    void (*prepare)(TestPhysicsScene& scene, TestPhysicsShape& shape, PhysicsShape* own);
    bool gathered;
};

void PrintTo(const SkipCase& c, std::ostream* os) {
    *os << c.name;
}

class TouchedSkipTest : public TouchedGeometryTest, public testing::WithParamInterface<SkipCase> {};

TEST_P(TouchedSkipTest, OnlyShapesThatMayCollideWithTheMoverEnterTheCache) {
    // The sphere lies well inside the gather box, so when it is missing from the records the rule
    // under test is what kept it out.
    TestPhysicsShape& sphere = world.scene.addSphere({0.5f, 0.0f, 0.0f}, 0.5f);
    GetParam().prepare(world.scene, sphere, mover->firstShape());
    update(mover, query);
    EXPECT_EQ(records(mover->sweepTest).size(), GetParam().gathered ? 1u : 0u);
}

// Flag 0x4 is a single bit of the mask 0x7, so one bit of that mask is enough to skip a shape,
// while 0x20 lies outside both masks. The two never-collide cases show that only a pair with the
// mover counts.
INSTANTIATE_TEST_SUITE_P(
    Rules, TouchedSkipTest,
    testing::Values(
        SkipCase{"PlainShape", [](TestPhysicsScene&, TestPhysicsShape&, PhysicsShape*) {}, true},
        SkipCase{
            "ControllerTag",
            [](TestPhysicsScene&, TestPhysicsShape& s, PhysicsShape*) { s.userWord = kControllerShapeTag; },
            false},
        SkipCase{"FlagSixteen", [](TestPhysicsScene&, TestPhysicsShape& s, PhysicsShape*) { s.flags = 0x10; },
                 false},
        SkipCase{"FlagFour", [](TestPhysicsScene&, TestPhysicsShape& s, PhysicsShape*) { s.flags = 0x4; },
                 false},
        SkipCase{"OtherFlag", [](TestPhysicsScene&, TestPhysicsShape& s, PhysicsShape*) { s.flags = 0x20; },
                 true},
        SkipCase{"NeverCollidesWithTheMover",
                 [](TestPhysicsScene& scene, TestPhysicsShape& s, PhysicsShape* own) {
                     scene.neverCollide(own, &s);
                 },
                 false},
        SkipCase{"NeverCollidesWithAnother",
                 [](TestPhysicsScene& scene, TestPhysicsShape& s, PhysicsShape*) {
                     // The extra sphere spans 49 to 51 on x, outside the gather box that ends at
                     // 4, so it adds no record and the expected count stays at one.
                     scene.neverCollide(&s, &scene.addSphere({50, 0, 0}, 1.0f));
                 },
                 true}),
    [](const testing::TestParamInfo<SkipCase>& info) { return std::string(info.param.name); });

TEST_F(TouchedGeometryTest, TheMoversOwnShapeIsNeverGathered) {
    TestPhysicsShape* own = static_cast<TestPhysicsShape*>(mover->firstShape());
    // With the tag cleared, the tag rule no longer applies, and only the comparison with the
    // mover's own shape can keep it out.
    own->userWord = 0; // as after the engine stored its own object there
    update(mover, query);
    EXPECT_TRUE(records(mover->sweepTest).empty());
}

TEST_F(TouchedGeometryTest, AMeshWhoseTriangleQueryFailsAddsNothing) {
    addFloor(-1.0f, 2.0f).refuseTriangleQuery = true;
    // The sphere shows that gathering goes on after the refused mesh, and that the mesh leaves
    // neither a record nor triangles behind.
    world.scene.addSphere({0, 0, 1}, 0.5f);
    update(mover, query);
    const auto found = records(mover->sweepTest);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0]->kind, kTouchedSphere);
    EXPECT_EQ(mover->sweepTest.worldTriangles.size(), 0u);
}

TEST_F(TouchedGeometryTest, InsideTheCacheOnlyTheDynamicPartIsGatheredAgainAndOnlyWhenAsked) {
    addFloor(-1.0f, 2.0f);
    TestPhysicsShape& moving = addFloor(1.0f, 2.0f);
    moving.dynamic = true;
    update(mover, query);
    ControllerSweepTest& sweep = mover->sweepTest;
    // The static sizes are noted after the static shapes and before the dynamic ones: 2 of the 4
    // triangles. A dynamic refresh cuts the arrays back to these marks before it appends.
    EXPECT_EQ(sweep.staticTriangles, 2u);
    EXPECT_EQ(sweep.staticFlags, 2u);
    EXPECT_EQ(sweep.staticTouchedBytes, touchedRecordSize(kTouchedMesh));
    EXPECT_EQ(sweep.worldTriangles.size(), 4u);
    const size_t queries = world.scene.queries.size();

    const ExtendedBox inside{{-0.5, -0.5, -0.5}, {0.5, 0.5, 0.5}};
    update(mover, inside);
    EXPECT_EQ(world.scene.queries.size(), queries);

    moving.position.y = 0.5f;
    // The request is good for one update: the sweep clears it once the dynamic shapes have been
    // gathered again.
    sweep.refreshDynamicGeometry = true;
    update(mover, inside);
    ASSERT_EQ(world.scene.queries.size(), queries + 1);
    EXPECT_EQ(world.scene.queries.back().filter, kShapeFilterDynamic);
    EXPECT_FALSE(sweep.refreshDynamicGeometry);
    // Four and not six: the old dynamic triangles were replaced. Index 2 is the first one after
    // the static part, now at 1.0 + 0.5 = 1.5.
    ASSERT_EQ(sweep.worldTriangles.size(), 4u);
    EXPECT_EQ(sweep.worldTriangles.begin[2].a.y, 1.5f); // the moved shape, gathered again
    EXPECT_EQ(records(sweep).size(), 2u);
}

TEST_F(TouchedGeometryTest, AnotherControllerEntersAsAUserObstacleAndNotAsAShape) {
    CapsuleController* other = world.addCapsule({1.0, 0.0, 0.0}, 0.25f, 0.5f);
    BoxController* box = world.addBox({-1.5, 0.0, 0.0}, {0.25f, 0.5f, 0.25f});
    uint32_t flags = 0;
    // A move by zero is enough to gather the surroundings, and it brings in the other controllers,
    // which the update() helper does not.
    mover->move(Vector3{0, 0, 0}, kTestAllGroups, 0.0f, flags, 1.0f, nullptr);
    const auto found = records(mover->sweepTest);
    // Two records for two controllers: neither enters a second time through its physics shape. The
    // box comes first although the capsule was created first, so the order does not follow
    // creation.
    ASSERT_EQ(found.size(), 2u);
    const auto& userBox = reinterpret_cast<const TouchedUserBox&>(*found[0]);
    EXPECT_EQ(userBox.head.kind, kTouchedUserBox);
    // The record identifies the controller by its ControllerCore part, whose address can differ
    // from that of the whole controller, hence the cast before comparing.
    EXPECT_EQ(userBox.head.user, static_cast<ControllerCore*>(box));
    EXPECT_EQ(userBox.box.minimum.x, -1.75);
    EXPECT_EQ(userBox.box.maximum.y, 0.5);
    const auto& userCapsule = reinterpret_cast<const TouchedUserCapsule&>(*found[1]);
    EXPECT_EQ(userCapsule.head.kind, kTouchedUserCapsule);
    EXPECT_EQ(userCapsule.head.user, static_cast<ControllerCore*>(other));
    EXPECT_EQ(userCapsule.start.x, 1.0);
    // A height of 0.5 puts the segment's ends 0.25 below and above the centre.
    EXPECT_EQ(userCapsule.start.y, -0.25);
    EXPECT_EQ(userCapsule.end.y, 0.25);
    EXPECT_EQ(userCapsule.radius, 0.25f);
}

struct InteractionCase {
    const char* name;
    ControllerInteraction mode;
    uint32_t activeGroups;
    bool neverCollide;
    bool obstacle;
};

void PrintTo(const InteractionCase& c, std::ostream* os) {
    *os << c.name;
}

class TouchedInteractionTest : public TouchedGeometryTest,
                               public testing::WithParamInterface<InteractionCase> {};

// The other controller's shape is in group 0.
TEST_P(TouchedInteractionTest, AnotherControllerIsAnObstacleByItsInteractionModeAndThePairFlags) {
    const InteractionCase& c = GetParam();
    CapsuleControllerDescriptor descriptor;
    // The mode is set on the other controller: it decides whether that one is an obstacle to the
    // mover, whose own mode stays at its default.
    descriptor.interactionMode = c.mode;
    CapsuleController* other = world.addCapsule({1.0, 0.0, 0.0}, 0.25f, 0.5f, descriptor);
    if (c.neverCollide) {
        world.scene.neverCollide(mover->firstShape(), other->firstShape());
    }
    uint32_t flags = 0;
    mover->move(Vector3{0, 0, 0}, c.activeGroups, 0.0f, flags, 1.0f, nullptr);
    EXPECT_EQ(records(mover->sweepTest).size(), c.obstacle ? 1u : 0u);
}

// Include holds even with no active group, and Exclude even with all of them. For the group mode,
// 0x1 has the bit of group 0 set and 0xFFFFFFFE has every bit but that one. The last case shows
// that a never-collide pair outweighs Include.
INSTANTIATE_TEST_SUITE_P(
    Modes, TouchedInteractionTest,
    testing::Values(InteractionCase{"Include", kInteractionInclude, 0x0, false, true},
                    InteractionCase{"Exclude", kInteractionExclude, kTestAllGroups, false, false},
                    InteractionCase{"UseGroupActive", kInteractionUseGroup, 0x1, false, true},
                    InteractionCase{"UseGroupInactive", kInteractionUseGroup, 0xFFFFFFFE, false, false},
                    InteractionCase{"IncludeNeverColliding", kInteractionInclude, kTestAllGroups, true,
                                    false}),
    [](const testing::TestParamInfo<InteractionCase>& info) { return std::string(info.param.name); });

TEST_F(TouchedGeometryTest, TheCacheBoxIsDrawnRedWhenRefreshedAndGreenWhenKeptWithTheQueryBoxInYellow) {
    ControllerDebugRenderData data;
    ASSERT_TRUE(world.manager->debugRenderData(data));
    mover->sweepTest.debugRender = world.manager->debugRender();
    update(mover, query);
    // The second update asks for the same box, which lies inside the cache, so the cache box is
    // kept and drawn in the other colour.
    update(mover, query);
    ASSERT_TRUE(world.manager->debugRenderData(data));
    // Two updates draw two boxes each, with 12 edges per box: 2 * 2 * 12 = 48 lines.
    ASSERT_EQ(data.lineCount, 48u);
    const uint32_t colours[4] = {0xFFFF0000, 0xFFFFFF00, 0xFF00FF00, 0xFFFFFF00};
    for (uint32_t box = 0; box < 4; ++box) {
        EXPECT_EQ(data.lines[12 * box].colour, colours[box]) << box;
    }
    EXPECT_EQ(data.lines[0].start.x, -4.0f);  // the cache box
    EXPECT_EQ(data.lines[12].start.x, -1.0f); // the query box
}

} // namespace

} // namespace vireo::physicssdk
