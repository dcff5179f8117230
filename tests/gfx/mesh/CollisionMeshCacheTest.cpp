// The mesh's collision-shape cache over a counting shape builder: shapes are made once on first request,
// a dirty mark needs a shape, updates mark or rebuild only the shapes that exist, and an unloading mesh
// releases its shapes.
#include "gfx/mesh/CollisionMeshCache.h"

#include "gfx/mesh/Mesh.h"
#include "support/EntityTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

struct CollisionTestLog {
    int created[2] = {0, 0};
    std::vector<uintptr_t> released;
    std::vector<uintptr_t> releasedAfterRebuild;
    uintptr_t next = 100;
};
CollisionTestLog g_collisionTestLog;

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
    void TearDown() override {
        stopEntityTestWorld();
        setCollisionShapeBuilder(nullptr);
    }

    Mesh* created = nullptr;
};

TEST_F(CollisionMeshCacheTest, ShapesAreMadeOnceAndReleasedWithTheMesh) {
    Mesh& mesh = *created;
    CollisionMeshCache& cache = mesh.collisionShapes;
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

} // namespace vireo
