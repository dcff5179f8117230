// The mesh's collision-shape cache over a counting shape builder: shapes are made once on first request,
// a dirty mark needs a shape, updates mark or rebuild only the shapes that exist, and an unloading mesh
// releases its shapes; the mesh's own side: its shape accessors, the shapes its stored flags ask for, the
// cache step of its awake, and new indices marking the shapes built from the old ones.
#include "gfx/mesh/CollisionMeshCache.h"

#include "gfx/mesh/Mesh.h"
#include "support/EntityTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

// Replaces the real shape builder with one that hands out numbers as shapes and writes each call
// to a global log. The fixture starts a world, resets the log, installs the builder and makes one
// mesh. The tests then request, dirty, rebuild or release shapes through the mesh or its cache,
// and compare the handles and the log. Releases are kept in two lists, since a shape replaced by
// an update goes through another callback than one dropped by unloading or prebuilding.
struct CollisionTestLog {
    int created[2] = {0, 0};
    std::vector<uintptr_t> released;
    std::vector<uintptr_t> releasedAfterRebuild;
    // Raised before use, so the first handle is 101; no handle is 0, which stands for no shape in
    // the cache.
    uintptr_t next = 100;
};
CollisionTestLog g_collisionTestLog;

// The callbacks capture nothing and so reach the log as a global. Only the first one counts into
// created; the next two return a new handle without counting, which lets a test tell which way a
// shape was made.
const CollisionShapeBuilder kCollisionTestBuilder{
    [](Mesh&, int32_t kind, const Matrix4x4&, int32_t) -> uintptr_t {
        ++g_collisionTestLog.created[kind];
        return ++g_collisionTestLog.next;
    },
    [](Mesh&, int32_t) -> uintptr_t { return ++g_collisionTestLog.next; },
    [](Mesh&, int32_t, uintptr_t) -> uintptr_t { return ++g_collisionTestLog.next; },
    [](int32_t, uintptr_t shape) { g_collisionTestLog.released.push_back(shape); },
    [](int32_t, uintptr_t shape) { g_collisionTestLog.releasedAfterRebuild.push_back(shape); }};

} // namespace

class CollisionMeshCacheTest : public testing::Test {
protected:
    void SetUp() override {
        startEntityTestWorld(registerMeshClass, nullptr);
        g_collisionTestLog = CollisionTestLog{};
        setCollisionShapeBuilder(&kCollisionTestBuilder);
        created = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
    // The world stops while the builder is still installed, so a shape released during the stop
    // can still reach it. Clearing the builder afterwards keeps it out of later tests.
    void TearDown() override {
        stopEntityTestWorld();
        setCollisionShapeBuilder(nullptr);
    }

    Mesh* created = nullptr;
};

TEST_F(CollisionMeshCacheTest, ShapesAreMadeOnceAndReleasedWithTheMesh) {
    Mesh& mesh = *created;
    CollisionMeshCache& cache = mesh.collisionShapes;
    // No shape exists yet, so there is nothing that could be out of date and the mark is dropped.
    cache.markDirty();
    EXPECT_EQ(cache.dirty, 0);
    const uintptr_t triangles = cache.getTriangleShape(mesh);
    EXPECT_NE(triangles, 0u);
    EXPECT_EQ(cache.getTriangleShape(mesh), triangles);
    EXPECT_EQ(g_collisionTestLog.created[kCollisionShapeTriangles], 1);
    EXPECT_EQ(g_collisionTestLog.created[kCollisionShapeConvex], 0);
    mesh.markModified(true, false);
    EXPECT_EQ(cache.dirty, 1);
    mesh.unload();
    EXPECT_EQ(g_collisionTestLog.released, std::vector<uintptr_t>{triangles});
    EXPECT_EQ(cache.triangleShape, 0u);
}

TEST_F(CollisionMeshCacheTest, UpdatesMarkOrRebuildOnlyExistingShapes) {
    Mesh& mesh = *created;
    CollisionMeshCache& cache = mesh.collisionShapes;
    const uintptr_t convex = cache.getConvexShape(mesh);
    cache.update(mesh, kCollisionUpdateKeepClean);
    EXPECT_EQ(cache.dirty, 0);
    cache.update(mesh, kCollisionUpdateRebuild);
    // A rebuild also leaves the cache marked dirty, although the convex shape has just been
    // replaced.
    EXPECT_EQ(cache.dirty, 1);
    EXPECT_EQ(cache.triangleShape, 0u);
    EXPECT_NE(cache.convexShape, convex);
    EXPECT_EQ(g_collisionTestLog.releasedAfterRebuild, std::vector<uintptr_t>{convex});
    cache.clear();
    cache.prebuild(mesh, kMeshPrebuildTriangleShape);
    EXPECT_NE(cache.triangleShape, 0u);
    EXPECT_EQ(cache.convexShape, 0u);
    cache.clear();
}

TEST_F(CollisionMeshCacheTest, TheMeshBuildsItsFlaggedShapesAndItsAwakeMarksOrRebuildsThem) {
    Mesh& mesh = *created;
    // The extra bit asks for no shape: only the convex one is built.
    mesh.collisionShapeFlags = kMeshPrebuildConvexShape | 0x01;
    mesh.createCollisionShapesFromFlags();
    EXPECT_EQ(mesh.collisionShapes.triangleShape, 0u);
    const uintptr_t convex = mesh.collisionShapes.convexShape;
    ASSERT_NE(convex, 0u);
    EXPECT_EQ(mesh.getConvexCollisionShape(), convex);
    // The shape made from the flags did not come through the counting callback, and the getter
    // above returned it without making another.
    EXPECT_EQ(g_collisionTestLog.created[kCollisionShapeConvex], 0);
    const uintptr_t triangles = mesh.getTriangleCollisionShape();
    EXPECT_NE(triangles, 0u);
    EXPECT_EQ(g_collisionTestLog.created[kCollisionShapeTriangles], 1);
    mesh.awake(kAwakeFieldsCopied | kCollisionUpdateKeepClean);
    EXPECT_EQ(mesh.collisionShapes.dirty, 0);
    mesh.awake(0);
    EXPECT_EQ(mesh.collisionShapes.dirty, 1);
    // Reset by hand, because awake has just set the mark and the rebuild should start from a clean
    // cache.
    mesh.collisionShapes.dirty = 0;
    mesh.awake(kCollisionUpdateRebuild);
    EXPECT_NE(mesh.collisionShapes.convexShape, convex);
    EXPECT_NE(mesh.collisionShapes.triangleShape, triangles);
    // One release for each of the two shapes that existed before the rebuild.
    EXPECT_EQ(g_collisionTestLog.releasedAfterRebuild.size(), 2u);
}

TEST_F(CollisionMeshCacheTest, NewIndicesMarkTheShapesBuiltFromTheOldOnesDirty) {
    Mesh& mesh = *created;
    const Vector3 positions[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
    ASSERT_TRUE(mesh.setVertices(positions, 4));
    mesh.setSubMeshCount(1, false);
    const uint32_t first[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.setIndices(first, 3, 0, kMeshTopologyTriangles, 0));
    ASSERT_NE(mesh.getTriangleCollisionShape(), 0u);
    // Clears any earlier mark, so that only the second setIndices can set it; the vertices stay
    // the same.
    mesh.collisionShapes.dirty = 0;
    const uint32_t second[6] = {0, 1, 2, 2, 1, 3};
    ASSERT_TRUE(mesh.setIndices(second, 6, 0, kMeshTopologyTriangles, 0));
    EXPECT_EQ(mesh.collisionShapes.dirty, 1);
}

TEST_F(CollisionMeshCacheTest, ABuildOverAnExistingShapeReleasesTheOldOne) {
    Mesh& mesh = *created;
    CollisionMeshCache& cache = mesh.collisionShapes;
    const uintptr_t triangles = cache.getTriangleShape(mesh);
    cache.prebuild(mesh, kMeshPrebuildTriangleShape | kMeshPrebuildConvexShape);
    // Prebuilding replaces the triangle shape and releases the old handle through the ordinary
    // callback. The convex slot was 0, and the release callback must not be called with that.
    EXPECT_EQ(g_collisionTestLog.released, std::vector<uintptr_t>{triangles}) << "no convex shape to release";
    EXPECT_NE(cache.triangleShape, triangles);
    EXPECT_NE(cache.convexShape, 0u);
}

} // namespace vireo
