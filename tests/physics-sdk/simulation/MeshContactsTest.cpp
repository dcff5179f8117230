// Contact generation against triangle meshes: a plane under a bumpy mesh gives exactly one contact per mesh
// vertex at or below it (however many triangles share it), at the vertex's own distance; a table of
// spheres and capsules on a quad (one triangle, across the diagonal, a centre on the face with plain and
// smooth normals, apart, a height-surface quad, a capsule lying on it, a capsule ray) against the contacts
// the test works out; a cube hull sunk into a quad getting contacts at its depth with and without a height
// axis; mesh pairs through penetration maps (a small box sunk into a big one gives one contact per sunk
// vertex at the depth to the nearest face, the grid's shape first, in two runs), damaged map blocks (cut,
// wrong tag, versions 0 and 0xFFFFFFFF, another mesh's map) refused whole and giving no contacts, the
// inclusive grid bound, the pose inverse and the gate's once-only warning; and spheres, capsules, a cube
// hull and a box dropped on a quad mesh (with and without a height axis) in a stepped scene coming to rest at
// their analytic heights, also with the scene stepping on its own thread; an ignore pair flag dropping a
// resting sphere's pair at once and its clearing bringing it back; a sphere-mesh pair's kept triangle list
// serving its contact routine once and only on the inputs it was found with.
#include "physics-sdk/simulation/MeshContacts.h"
#include "MeshShapeTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/scenecore/PointContactPairs.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"
#include "physics-sdk/simulation/ConvexShape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <string>

namespace vireo::physicssdk::geometrytest {
namespace {

struct RecordedContact {
    ShapeCore* first;
    ShapeCore* second;
    float separation;
    Vector3 point;
    Vector3 normal;
    uint16_t firstMaterial;
    uint16_t secondMaterial;
    int32_t firstFeature;
    int32_t secondFeature;
};

class RecordingMeshSink final : public MeshContactSink {
public:
    void addContact(ShapeCore* first, ShapeCore* second, float separation, const Vector3& point,
                    const Vector3& normal, uint16_t firstMaterial, uint16_t secondMaterial,
                    int32_t firstFeature, int32_t secondFeature) override {
        contacts.push_back(RecordedContact{first, second, separation, point, normal, firstMaterial,
                                           secondMaterial, firstFeature, secondFeature});
    }
    std::vector<RecordedContact> contacts;
};

Quaternion contactTestTurnZ(float angle) {
    return Quaternion{0.0f, 0.0f, std::sin(0.5f * angle), std::cos(0.5f * angle)};
}

class MeshContactsTest : public MeshShapeTestScene {
protected:
    SphereShape* sphereAt(const Vector3& centre, float radius) {
        ShapeCreationRecord record;
        record.localPosition = centre;
        record.materialIndex = 7;
        return makeShape<SphereShape>(record, nullptr, radius);
    }
    CapsuleShape* capsuleAt(const Vector3& centre, const Quaternion& turn, float radius, float halfHeight,
                            uint32_t flags = 0) {
        ShapeCreationRecord record;
        record.localPosition = centre;
        record.localOrientation = turn;
        record.capsuleFlags = flags;
        record.materialIndex = 8;
        return makeShape<CapsuleShape>(record, nullptr, radius, halfHeight);
    }
    // A cube hull of half size h, cooked and loaded (released with the fixture).
    const ConvexMeshData* cubeHull(float h) {
        std::vector<Vector3> points;
        for (int i = 0; i < 8; ++i) {
            points.push_back(Vector3{(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
        }
        MeshDescription description;
        description.vertexCount = 8;
        description.pointStride = sizeof(Vector3);
        description.points = points.data();
        description.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        EXPECT_TRUE(cookConvexMesh(description, cooked));
        m_hulls.push_back(std::make_unique<ConvexMeshCore>());
        m_hulls.back()->userObject = m_hulls.back().get();
        EXPECT_TRUE(m_hulls.back()->load(cooked));
        return m_hulls.back().get();
    }
    ShapeCreationRecord hullRecord(const ConvexMeshData* hull) {
        ShapeCreationRecord record;
        record.kind = kShapeConvex;
        record.convexMesh = hull;
        record.materialIndex = 6;
        return record;
    }
    // Made after the fixture's SDK and freed before it.
    MeshContactContext& context() {
        if (m_context == nullptr) {
            m_context = std::make_unique<MeshContactContext>();
        }
        return *m_context;
    }
    void TearDown() override {
        m_context.reset();
        releaseStepScene();
        shapes.clear();
        for (auto& hull : m_hulls) {
            hull->releaseData();
        }
        m_hulls.clear();
        MeshShapeTestScene::TearDown();
    }

private:
    std::unique_ptr<MeshContactContext> m_context;
    std::vector<std::unique_ptr<ConvexMeshCore>> m_hulls;
};

// ---- plane ----

struct PlaneCase {
    const char* name;
    Vector3 normal;
    float distance;
};

class PlaneMeshContactTest : public MeshContactsTest, public testing::WithParamInterface<PlaneCase> {};

TEST_P(PlaneMeshContactTest, EveryVertexAtOrBehindThePlaneGivesOneContactAtItsDistance) {
    const PlaneCase& c = GetParam();
    std::mt19937 engine(21);
    TriangleMeshShape* mesh = meshShape(cookMesh(meshTestGrid(7, &engine)), Vector3{-1.0f, 0.1f, 0.5f});
    ShapeCreationRecord planeRecord;
    Vector3 normal = c.normal;
    normal.normalize();
    planeRecord.planeNormal = normal;
    planeRecord.planeDistance = c.distance;
    planeRecord.materialIndex = 9;
    PlaneShape* plane = makeShape<PlaneShape>(planeRecord, nullptr);
    std::map<std::tuple<float, float, float>, double> expected;
    const TriangleMeshData& data = mesh->meshData();
    for (uint32_t v = 0; v < data.vertexCount; ++v) {
        Vector3 p;
        mesh->getGlobalPose()->transformPointInto(data.vertices[v], p);
        const double x = dotD(toDouble(normal), toDouble(p)) + c.distance;
        if (x <= 0.0) {
            expected[{p.x, p.y, p.z}] = x;
        }
    }
    ASSERT_FALSE(expected.empty());
    RecordingMeshSink sink;
    generatePlaneMeshContacts(*plane, *mesh, sink, context());
    ASSERT_EQ(sink.contacts.size(), expected.size());
    std::map<std::tuple<float, float, float>, int> seen;
    for (const RecordedContact& contact : sink.contacts) {
        const auto key = std::make_tuple(contact.point.x, contact.point.y, contact.point.z);
        ASSERT_EQ(expected.count(key), 1u);
        EXPECT_EQ(++seen[key], 1);
        EXPECT_NEAR(contact.separation, expected[key], 1e-5);
        EXPECT_EQ(contact.first, mesh);
        EXPECT_EQ(contact.second, plane);
        EXPECT_EQ(contact.normal.x, normal.x);
        EXPECT_EQ(contact.normal.y, normal.y);
        EXPECT_EQ(contact.normal.z, normal.z);
        EXPECT_EQ(contact.firstMaterial, mesh->materialIndex);
        EXPECT_EQ(contact.secondMaterial, 9);
    }
    // A second call is a new pass: the same contacts again.
    RecordingMeshSink again;
    generatePlaneMeshContacts(*plane, *mesh, again, context());
    EXPECT_EQ(again.contacts.size(), expected.size());
}

INSTANTIATE_TEST_SUITE_P(Planes, PlaneMeshContactTest,
                         testing::Values(PlaneCase{"Level", Vector3{0, 1, 0}, -0.35f},
                                         PlaneCase{"Tilted", Vector3{0.3f, 1.0f, -0.2f}, -0.3f}),
                         [](const testing::TestParamInfo<PlaneCase>& info) { return info.param.name; });

// ---- spheres and capsules on a quad ----

struct RoundCase {
    const char* name;
    int kind; // 0 sphere, 1 capsule lying along x, 2 capsule ray along -y
    Vector3 centre;
    float radius;
    float halfHeight;
    uint32_t meshFlags;
    bool heightSurface;
    size_t contacts;
    float separation;
    // The contact points' plan positions, in any order (empty: not checked).
    std::vector<std::pair<float, float>> points;
};

class RoundMeshContactTest : public MeshContactsTest, public testing::WithParamInterface<RoundCase> {};

// The quad spans x, z in [0, 2] at height 0; its stored triangles are split by the diagonal x + z = 2.
TEST_P(RoundMeshContactTest, ContactsAreWhereTheQuadMeetsTheShape) {
    const RoundCase& c = GetParam();
    TriangleMesh* quad = cookMesh(meshTestQuad(), c.heightSurface ? 1u : kHeightAxisNone);
    ASSERT_NE(quad, nullptr);
    TriangleMeshShape* mesh = meshShape(quad, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, c.meshFlags);
    RecordingMeshSink sink;
    ShapeCore* other = nullptr;
    if (c.kind == 0) {
        other = sphereAt(c.centre, c.radius);
        generateSphereMeshContacts(*other, *mesh, sink, context());
    } else if (c.kind == 1) {
        other = capsuleAt(c.centre, contactTestTurnZ(1.5707963f), c.radius, c.halfHeight);
        generateCapsuleMeshContacts(*other, *mesh, sink, context());
    } else {
        other = capsuleAt(c.centre, Quaternion{0, 0, 0, 1}, c.radius, c.halfHeight, kCapsuleFlagRay);
        generateCapsuleMeshContacts(*other, *mesh, sink, context());
    }
    ASSERT_EQ(sink.contacts.size(), c.contacts);
    std::vector<std::pair<float, float>> points;
    for (const RecordedContact& contact : sink.contacts) {
        EXPECT_EQ(contact.first, other);
        EXPECT_EQ(contact.second, mesh);
        EXPECT_NEAR(contact.separation, c.separation, 1e-5f);
        EXPECT_NEAR(contact.normal.x, 0.0f, 1e-5f);
        EXPECT_NEAR(contact.normal.y, 1.0f, 1e-5f);
        EXPECT_NEAR(contact.normal.z, 0.0f, 1e-5f);
        if (c.kind == 2) {
            EXPECT_EQ(contact.firstMaterial, kMeshContactNoMaterial);
            EXPECT_EQ(contact.secondMaterial, kMeshContactNoMaterial);
            EXPECT_NEAR(contact.point.y, 0.0f, 1e-5f);
        } else {
            EXPECT_EQ(contact.firstMaterial, other->materialIndex);
            EXPECT_EQ(contact.secondMaterial, mesh->materialIndex);
            EXPECT_GE(contact.secondFeature, 0);
        }
        points.emplace_back(contact.point.x, contact.point.z);
    }
    for (const auto& expected : c.points) {
        const bool found = std::any_of(points.begin(), points.end(), [&](const auto& p) {
            return std::fabs(p.first - expected.first) < 1e-4f &&
                   std::fabs(p.second - expected.second) < 1e-4f;
        });
        EXPECT_TRUE(found) << expected.first << ", " << expected.second;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Quad, RoundMeshContactTest,
    testing::Values(
        // Within one triangle, clear of its edge planes: one contact below the centre.
        RoundCase{
            "SphereOnOneTriangle", 0, Vector3{0.6f, 0.3f, 0.6f}, 0.5f, 0, 0, false, 1, -0.2f, {{0.6f, 0.6f}}},
        // Over the diagonal both triangles give the closest point below the centre.
        RoundCase{"SphereAcrossTheDiagonal",
                  0,
                  Vector3{1.0f, 0.3f, 1.0f},
                  0.5f,
                  0,
                  0,
                  false,
                  2,
                  -0.2f,
                  {{1.0f, 1.0f}}},
        // A centre on the face: the plain path takes each triangle's normal, the smooth path gives nothing.
        RoundCase{
            "SphereCentreOnTheFacePlain", 0, Vector3{1.0f, 0.0f, 1.0f}, 0.5f, 0, 0, false, 2, -0.5f, {}},
        RoundCase{"SphereCentreOnTheFaceSmooth",
                  0,
                  Vector3{1.0f, 0.0f, 1.0f},
                  0.5f,
                  0,
                  kSurfaceSmoothNormals,
                  false,
                  0,
                  0.0f,
                  {}},
        RoundCase{"SphereApart", 0, Vector3{1.0f, 0.6f, 1.0f}, 0.5f, 0, 0, false, 0, 0.0f, {}},
        // A height surface: the centre below the surface and inside the plan gives the one contact.
        RoundCase{
            "SphereSunkInAHeightSurface", 0, Vector3{0.7f, -0.1f, 0.6f}, 0.5f, 0, 0, true, 1, -0.6f, {}},
        // Lying within one triangle, near its z = 0 edge: the two ends' contacts.
        RoundCase{"CapsuleLyingOnOneTriangle",
                  1,
                  Vector3{0.7f, 0.3f, 0.25f},
                  0.5f,
                  0.3f,
                  0,
                  false,
                  2,
                  -0.2f,
                  {{0.4f, 0.25f}, {1.0f, 0.25f}}},
        // Sunk into a height surface: each end once, at its own depth (the radius not taken off).
        RoundCase{"CapsuleSunkInAHeightSurface",
                  1,
                  Vector3{0.7f, -0.1f, 0.25f},
                  0.5f,
                  0.3f,
                  0,
                  true,
                  2,
                  -0.1f,
                  {{0.4f, 0.25f}, {1.0f, 0.25f}}},
        // A ray capsule through a double-sided quad: one contact on the surface, no separation.
        RoundCase{"CapsuleRay",
                  2,
                  Vector3{0.7f, 0.0f, 0.6f},
                  0.1f,
                  1.0f,
                  kSurfaceDoubleSided,
                  false,
                  1,
                  0.0f,
                  {{0.7f, 0.6f}}}),
    [](const testing::TestParamInfo<RoundCase>& info) { return info.param.name; });

// ---- convex ----

// A cube hull sunk 0.1 into the quad gets contacts along the quad's normal at that depth, from the
// height-surface quad (the height-mesh contacts) and from the same quad cooked without a height axis (the
// general convex-mesh contacts) alike: a hull never falls through a mesh for want of a height axis.
TEST_F(MeshContactsTest, AHullSunkIntoAQuadGetsContactsAlongItsNormalWithAndWithoutAHeightAxis) {
    makeStepScene(Vector3{0, -9.81f, 0});
    TriangleMeshShape* plain = meshShape(cookMesh(meshTestQuad()));
    TriangleMeshShape* surface = meshShape(cookMesh(meshTestQuad(), 1));
    ShapeCreationRecord record = hullRecord(cubeHull(0.3f));
    record.localPosition = Vector3{0.7f, 0.2f, 0.6f};
    auto* hull = static_cast<ShapeCore*>(stepScene->createShape(record));
    ASSERT_NE(hull, nullptr);
    madeShapes.push_back(hull);
    for (TriangleMeshShape* mesh : {plain, surface}) {
        SCOPED_TRACE(mesh == plain ? "without a height axis" : "height surface");
        RecordingMeshSink sink;
        generateConvexMeshContacts(*hull, *mesh, sink, context());
        ASSERT_FALSE(sink.contacts.empty());
        for (const RecordedContact& contact : sink.contacts) {
            EXPECT_EQ(contact.first, hull);
            EXPECT_EQ(contact.second, mesh);
            EXPECT_NEAR(contact.normal.y, 1.0f, 1e-4f);
            EXPECT_NEAR(contact.separation, -0.1f, 1e-4f);
            EXPECT_EQ(contact.firstMaterial, 6);
            EXPECT_EQ(contact.secondMaterial, 3);
            EXPECT_TRUE(contact.secondFeature == 0 || contact.secondFeature == 1) << contact.secondFeature;
        }
    }
}

// ---- mesh against mesh ----

class MeshMeshContactTest : public MeshContactsTest {
protected:
    void SetUp() override {
        MeshContactsTest::SetUp();
        big = cookMesh(meshTestBox(1.0f, 1.0f, 1.0f), kHeightAxisNone, 16);
        small = cookMesh(meshTestBox(0.5f, 0.5f, 0.5f), kHeightAxisNone, 16);
        ASSERT_NE(big, nullptr);
        ASSERT_NE(small, nullptr);
    }
    TriangleMesh* big = nullptr;
    TriangleMesh* small = nullptr;
};

// The small box at x = 1.3 has its four vertices at x = 0.8 inside the big box, 0.2 from its face x = 1;
// none of the big box's vertices is inside the small one.
TEST_F(MeshMeshContactTest, ASunkBoxGivesOneContactPerSunkVertexAtTheDepthToTheNearestFace) {
    TriangleMeshShape* a = meshShape(big);
    TriangleMeshShape* b = meshShape(small, Vector3{1.3f, 0.0f, 0.0f});
    for (const bool swapped : {false, true}) {
        RecordingMeshSink sink;
        if (swapped) {
            generateMeshMeshContacts(*b, *a, sink, context());
        } else {
            generateMeshMeshContacts(*a, *b, sink, context());
        }
        ASSERT_EQ(sink.contacts.size(), 4u) << swapped;
        for (const RecordedContact& contact : sink.contacts) {
            EXPECT_EQ(contact.first, a);
            EXPECT_EQ(contact.second, b);
            EXPECT_NEAR(contact.separation, -0.2f, 2e-3f);
            EXPECT_NEAR(contact.normal.x, -1.0f, 1e-3f);
            EXPECT_NEAR(contact.point.x, 0.8f, 1e-5f);
            EXPECT_NEAR(std::fabs(contact.point.y), 0.5f, 1e-5f);
            EXPECT_NEAR(std::fabs(contact.point.z), 0.5f, 1e-5f);
            EXPECT_EQ(contact.firstMaterial, kMeshContactNoMaterial);
            EXPECT_EQ(contact.secondMaterial, kMeshContactNoMaterial);
        }
    }
    // Turned about y by a quarter turn about its own centre the small box sinks just the same.
    TriangleMeshShape* turned =
        meshShape(small, Vector3{1.3f, 0.0f, 0.0f}, Quaternion{0, 0.70710678f, 0, 0.70710678f});
    RecordingMeshSink sink;
    generateMeshMeshContacts(*a, *turned, sink, context());
    EXPECT_EQ(sink.contacts.size(), 4u);
}

// A damaged map block is refused whole: its mesh keeps no map, and a pair with it gets no grid contacts.
TEST_F(MeshMeshContactTest, DamagedMapsAreRefusedAndLeaveTheirMeshWithoutGridContacts) {
    TriangleMesh* target = cookMesh(meshTestBox(0.5f, 0.5f, 0.5f));
    ASSERT_NE(target, nullptr);
    CookedMemoryBlock block;
    ASSERT_TRUE(cookToMemory(block, target, 8, nullptr));
    const auto* bytes = static_cast<const uint8_t*>(block.data);
    const std::vector<uint8_t> good(bytes, bytes + block.size);
    releaseCookedMemory(block);
    // A map of a mesh with more triangles names triangles the box does not have.
    TriangleMesh* finer = cookMesh(meshTestSphere(8, 12, 0.5f));
    ASSERT_NE(finer, nullptr);
    ASSERT_TRUE(cookToMemory(block, finer, 8, nullptr));
    const std::vector<uint8_t> foreign(static_cast<const uint8_t*>(block.data),
                                       static_cast<const uint8_t*>(block.data) + block.size);
    releaseCookedMemory(block);
    struct Row {
        std::string name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Row> rows;
    for (size_t cut : {size_t{3}, size_t{8}, size_t{12}, good.size() / 2, good.size() - 1}) {
        rows.push_back(
            {"cut at " + std::to_string(cut), std::vector<uint8_t>(good.begin(), good.begin() + cut)});
    }
    std::vector<uint8_t> tag = good;
    tag[0] ^= 0x20;
    rows.push_back({"wrong tag", tag});
    for (uint32_t version : {0u, 0xFFFFFFFFu}) {
        std::vector<uint8_t> changed = good;
        std::memcpy(&changed[4], &version, 4);
        rows.push_back({"version " + std::to_string(version), changed});
    }
    rows.push_back({"another mesh's map", foreign});
    TriangleMeshShape* a = meshShape(big);
    TriangleMeshShape* b = meshShape(target, Vector3{1.3f, 0.0f, 0.0f});
    for (const Row& row : rows) {
        stream.reports.clear();
        EXPECT_FALSE(target->attachPenetrationMap(static_cast<uint32_t>(row.bytes.size()), row.bytes.data()))
            << row.name;
        EXPECT_FALSE(target->hasPenetrationMap()) << row.name;
        EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 1u) << row.name;
        RecordingMeshSink sink;
        meshMeshPairGate(*a, *b, sink, context());
        EXPECT_TRUE(sink.contacts.empty()) << row.name;
    }
    // The good block attaches and the pair gets its contacts.
    ASSERT_TRUE(target->attachPenetrationMap(static_cast<uint32_t>(good.size()), good.data()));
    RecordingMeshSink sink;
    meshMeshPairGate(*a, *b, sink, context());
    EXPECT_EQ(sink.contacts.size(), 4u);
}

TEST_F(MeshMeshContactTest, MeshesWhoseGridsDoNotMeetGiveNoContacts) {
    TriangleMeshShape* a = meshShape(big);
    TriangleMeshShape* b = meshShape(small, Vector3{3.0f, 0.0f, 0.0f});
    RecordingMeshSink sink;
    generateMeshMeshContacts(*a, *b, sink, context());
    EXPECT_TRUE(sink.contacts.empty());
}

TEST_F(MeshMeshContactTest, TheGridsUpperBoundIsSampledInItsLastCellAndBeyondItNothingIs) {
    const PenetrationMap& grid = *big->penetrationMap();
    uint32_t node = 12345;
    Vector3 penetration;
    sampleGridAtPoint(grid, node, penetration, grid.maximum, nullptr, nullptr);
    EXPECT_EQ(node, (grid.n - 1) * (1 + grid.n + grid.nSquared));
    node = 12345;
    const Vector3 beyond{grid.maximum.x + 1e-3f, grid.maximum.y, grid.maximum.z};
    EXPECT_FALSE(sampleGridAtPoint(grid, node, penetration, beyond, nullptr, nullptr));
    EXPECT_EQ(node, 12345u);
    // The centre is deep inside: its vector leads to a face, 1 away.
    const Vector3 centre{0.01f, 0.02f, 0.93f};
    ASSERT_TRUE(sampleGridAtPoint(grid, node, penetration, centre, nullptr, nullptr));
    EXPECT_NEAR(penetration.z, 0.07f, 2e-3f);
    // A vertex normal along the vector refuses it.
    const Vector3 outward{0, 0, 1};
    EXPECT_FALSE(sampleGridAtPoint(grid, node, penetration, centre, &outward, nullptr));
}

TEST_F(MeshContactsTest, ThePoseInverseUndoesThePose) {
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(Quaternion{0.2f, -0.4f, 0.1f, 0.888819f});
    pose.translation.set(1.5f, -2.0f, 0.25f);
    Matrix3x4 inverse;
    invertRigidPose(pose, inverse);
    const Vector3 probes[] = {{0, 0, 0}, {1, 2, 3}, {-4, 0.5f, 2}};
    for (const Vector3& p : probes) {
        Vector3 there;
        Vector3 back;
        pose.transformPointInto(p, there);
        inverse.transformPointInto(there, back);
        EXPECT_NEAR(back.x, p.x, 1e-5f);
        EXPECT_NEAR(back.y, p.y, 1e-5f);
        EXPECT_NEAR(back.z, p.z, 1e-5f);
    }
    pose.rotation.setZeroMatrix();
    invertRigidPose(pose, inverse);
    for (float e : inverse.rotation.m) {
        EXPECT_EQ(e, 0.0f);
    }
}

TEST_F(MeshContactsTest, TheMeshPairGateWarnsOnceAndGivesNoContactsWithoutBothGrids) {
    TriangleMeshShape* a = meshShape(cookMesh(meshTestBox(1, 1, 1), kHeightAxisNone, 8));
    TriangleMeshShape* b = meshShape(cookMesh(meshTestBox(0.5f, 0.5f, 0.5f)), Vector3{0.9f, 0, 0});
    const size_t before = reportsWithCode(kPhysicsErrorWarning);
    const bool warnedBefore = meshPairWarningReported();
    RecordingMeshSink sink;
    meshMeshPairGate(*a, *b, sink, context());
    meshMeshPairGate(*b, *a, sink, context());
    EXPECT_TRUE(sink.contacts.empty());
    EXPECT_TRUE(meshPairWarningReported());
    // Once per process: this test's two pairs add one warning at most, none when another test warned first.
    EXPECT_EQ(reportsWithCode(kPhysicsErrorWarning), before + (warnedBefore ? 0u : 1u));
}

// ---- resting in a stepped scene ----

struct RestCase {
    const char* name;
    int kind; // 0 sphere, 1 capsule lying along x, 2 cube hull of half size radius, 3 box of half size radius
    bool heightSurface;
    float radius;
};

class MeshRestTest : public MeshContactsTest, public testing::WithParamInterface<RestCase> {};

TEST_P(MeshRestTest, ADroppedShapeComesToRestAtItsAnalyticHeight) {
    const RestCase& c = GetParam();
    makeStepScene(Vector3{0, -9.81f, 0});
    TriangleMesh* ground = cookMesh(meshTestGrid(4, nullptr), c.heightSurface ? 1u : kHeightAxisNone);
    ASSERT_NE(ground, nullptr);
    // The ground spans x, z in [-2, 2] at height 0.5.
    ASSERT_NE(staticMeshShape(ground, Vector3{-2.0f, 0.5f, -2.0f}), nullptr);
    const Vector3 start{0.3f, 2.0f, -0.2f};
    BodyCoreDescriptor descriptor = boxBodyDescriptor(Vector3{c.radius, c.radius, c.radius}, start, 1.0f);
    RigidBodyCore* body = makeBody(descriptor);
    ShapeCreationRecord record;
    record.body = body;
    record.radius = c.radius;
    if (c.kind == 0) {
        record.kind = kShapeSphere;
    } else if (c.kind == 2) {
        record = hullRecord(cubeHull(c.radius));
        record.body = body;
    } else if (c.kind == 3) {
        record.kind = kShapeBox;
        record.halfExtents = Vector3{c.radius, c.radius, c.radius};
    } else {
        record.kind = kShapeCapsule;
        record.halfHeight = 0.4f;
        record.localOrientation = contactTestTurnZ(1.5707963f);
    }
    auto* shape = static_cast<ShapeCore*>(stepScene->createShape(record));
    ASSERT_NE(shape, nullptr);
    madeShapes.push_back(shape);
    for (int i = 0; i < 240; ++i) {
        stepOnce(1.0f / 60.0f);
    }
    // The generators report touching points only, so a resting shape settles within a few millimetres of
    // the surface and stays there, step after step.
    const float rest = 0.5f + c.radius;
    for (int i = 0; i < 60; ++i) {
        stepOnce(1.0f / 60.0f);
        ASSERT_NEAR(body->massPose.position.y, rest, 5e-3f) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Ground, MeshRestTest,
                         testing::Values(RestCase{"SphereOnAMesh", 0, false, 0.5f},
                                         RestCase{"SphereOnAHeightSurface", 0, true, 0.5f},
                                         RestCase{"CapsuleOnAMesh", 1, false, 0.3f},
                                         RestCase{"CapsuleOnAHeightSurface", 1, true, 0.3f},
                                         RestCase{"HullOnAHeightSurface", 2, true, 0.4f},
                                         RestCase{"BoxOnAHeightSurface", 3, true, 0.4f},
                                         RestCase{"HullOnAMesh", 2, false, 0.4f},
                                         RestCase{"BoxOnAMesh", 3, false, 0.4f}),
                         [](const testing::TestParamInfo<RestCase>& info) { return info.param.name; });

// A pair flag that makes the scene ignore the pair takes the resting sphere's point-contact pair away at
// once, so it falls; cleared again a few steps later, while the shapes still overlap, it brings the pair
// back and the sphere settles again.
TEST_F(MeshContactsTest, IgnoringTheMeshPairLetsTheSphereFallAndClearingItCatchesItAgain) {
    makeStepScene(Vector3{0, -9.81f, 0});
    TriangleMeshShape* ground =
        staticMeshShape(cookMesh(meshTestGrid(4, nullptr)), Vector3{-2.0f, 0.5f, -2.0f});
    ASSERT_NE(ground, nullptr);
    RigidBodyCore* body =
        makeBody(boxBodyDescriptor(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0.2f, 1.2f, 0.1f}, 1.0f));
    ShapeCreationRecord record;
    record.kind = kShapeSphere;
    record.body = body;
    record.radius = 0.5f;
    auto* ball = static_cast<ShapeCore*>(stepScene->createShape(record));
    ASSERT_NE(ball, nullptr);
    madeShapes.push_back(ball);
    for (int i = 0; i < 120; ++i) {
        stepOnce(1.0f / 60.0f);
    }
    ASSERT_NEAR(body->massPose.position.y, 1.0f, 5e-3f);
    stepScene->setPairFlags(ball, ground, kPairFlagIgnore);
    for (int i = 0; i < 3; ++i) {
        stepOnce(1.0f / 60.0f);
    }
    EXPECT_LT(body->massPose.position.y, 1.0f - 5e-3f);
    stepScene->setPairFlags(ball, ground, 0);
    for (int i = 0; i < 120; ++i) {
        stepOnce(1.0f / 60.0f);
    }
    EXPECT_NEAR(body->massPose.position.y, 1.0f, 5e-3f);
}

// The triangle list a sphere-mesh pair keeps (the object layer's touching test leaves it there) serves the
// pair's contact routine once, and only on the inputs it was found with: a kept list naming a triangle far
// from the sphere gives no contact while the sphere, the mesh and their placement are as they were, the next
// call queries again, and once the sphere moved the kept list is passed over.
TEST_F(MeshContactsTest, AKeptTriangleListServesTheContactRoutineOnlyOnItsOwnInputs) {
    makeStepScene(Vector3{0, 0, 0});
    TriangleMeshShape* ground =
        staticMeshShape(cookMesh(meshTestGrid(4, nullptr)), Vector3{-2.0f, 0.5f, -2.0f});
    ASSERT_NE(ground, nullptr);
    RigidBodyCore* body =
        makeBody(boxBodyDescriptor(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0.2f, 0.98f, 0.1f}, 1.0f));
    ShapeCreationRecord record;
    record.kind = kShapeSphere;
    record.body = body;
    record.radius = 0.5f;
    auto* ball = static_cast<ShapeCore*>(stepScene->createShape(record));
    ASSERT_NE(ball, nullptr);
    madeShapes.push_back(ball);
    stepOnce(1.0f / 60.0f);
    PointContactPair* pair = nullptr;
    for (uint32_t i = 0; i < ball->element.pairs.size() && pair == nullptr; ++i) {
        PairInteraction* listed = PairInteraction::fromElement(ball->element.pairs.at(i));
        if (listed != nullptr && listed->kind == kPairKindPointContact) {
            pair = static_cast<PointContactPair*>(listed);
        }
    }
    ASSERT_NE(pair, nullptr);
    const auto contacts = [&] {
        pair->contactPoints.clear();
        getShapePairDispatch().dispatchContacts(pair->shapes[0], pair->shapes[1], pair, nullptr);
        return pair->contactPoints.size();
    };
    // A triangle whose corners are all more than 1.5 from the sphere's centre.
    const Vector3 centre = ball->getGlobalPose()->translation;
    uint32_t far = ground->meshData().triangleCount;
    for (uint32_t t = 0; t < ground->meshData().triangleCount && far == ground->meshData().triangleCount;
         ++t) {
        Vector3 v[3];
        ground->worldTriangle(t, v);
        if (v[0].distanceSquared(centre) > 2.25f && v[1].distanceSquared(centre) > 2.25f &&
            v[2].distanceSquared(centre) > 2.25f) {
            far = t;
        }
    }
    ASSERT_LT(far, ground->meshData().triangleCount);
    const auto keepFarTriangle = [&] {
        SphereMeshTouch& kept = pair->sphereMeshTouch;
        kept.meshPose = *ground->getGlobalPose();
        kept.centre = ball->getGlobalPose()->translation;
        kept.radius = ball->getSphereRadius();
        kept.stamps[0] = ball->placementStamp();
        kept.stamps[1] = ground->placementStamp();
        kept.model = ground->meshData().collisionModel;
        ASSERT_TRUE(pair->sphereMeshTriangles.resize(1));
        pair->sphereMeshTriangles[0] = far;
    };
    ASSERT_GT(contacts(), 0u);
    keepFarTriangle();
    EXPECT_EQ(contacts(), 0u);
    EXPECT_GT(contacts(), 0u);
    keepFarTriangle();
    body->setGlobalPosition(Vector3{0.25f, 0.98f, 0.1f});
    EXPECT_GT(contacts(), 0u);
}

// The same drop when the scene steps on its own thread with two workers: the contact scratch is made and
// used on the step's thread while the caller waits (run under ThreadSanitizer with the threaded cases).
TEST_F(MeshContactsTest, ASphereOnAMeshRestsWhenTheSceneStepsOnItsOwnThread) {
    SceneDescriptor descriptor;
    descriptor.gravity = Vector3{0, -9.81f, 0};
    descriptor.flags = kSceneFlagOwnStepThread;
    descriptor.workerThreadCount = 2;
    SdkScene* threaded = root->createScene(descriptor);
    ASSERT_NE(threaded, nullptr);
    SceneCore* core = threaded->getLowLevelScene();
    std::vector<ShapeCore*> made;
    ShapeCreationRecord ground = meshRecord(cookMesh(meshTestGrid(4, nullptr)), Vector3{-2.0f, 0.5f, -2.0f});
    made.push_back(static_cast<ShapeCore*>(core->createShape(ground)));
    BodyCoreDescriptor body = boxBodyDescriptor(Vector3{0.5f, 0.5f, 0.5f}, Vector3{0.2f, 2.0f, 0.1f}, 1.0f);
    RigidBodyCore* ball = core->createBody(body);
    ASSERT_NE(ball, nullptr);
    ShapeCreationRecord sphere;
    sphere.kind = kShapeSphere;
    sphere.body = ball;
    sphere.radius = 0.5f;
    made.push_back(static_cast<ShapeCore*>(core->createShape(sphere)));
    ASSERT_NE(made[0], nullptr);
    ASSERT_NE(made[1], nullptr);
    for (int i = 0; i < 240; ++i) {
        threaded->simulate(1.0f / 60.0f);
        ASSERT_TRUE(threaded->completeStep(kStepStatusFinished, true, nullptr));
    }
    EXPECT_NEAR(ball->massPose.position.y, 1.0f, 5e-3f);
    for (ShapeCore* shape : made) {
        ActorCore* owner = shape->getOwner();
        shape->release();
        shape->~ShapeCore();
        physicsFree(shape);
        if (owner != nullptr && owner->isStatic()) {
            owner->~ActorCore();
            physicsFree(owner);
        }
    }
    root->releaseScene(threaded);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
