// The convex mesh and triangle mesh shape kinds on actors of a real scene, over meshes the test cooks:
// shapes hold one reference each on their mesh (two convex shapes raise it by two, releasing one lowers it
// by one, a released triangle mesh shape gives its reference back, and the root can release the mesh once
// no shape holds it); writeDescriptor names the mesh the descriptor named, with its flags and mode; a
// convex shape's mass properties are the hull's own unit-density mass moved to the shape's local pose
// (checked against the box's closed form); a descriptor without a mesh is refused; shape flag 0x100 on a
// triangle mesh draws one warning 206 and is kept; the box query of the triangles answers those the test
// finds inside the box (given in the shape's frame or in the world), false with 0 and null where there
// are none, and two shapes of one scene share its index buffer; the mesh parameter is kept and, while another
// thread holds the scene's write lock, refused with code 2 and left as it was.
#include "physics-sdk/objects/MeshShapes.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"
#include "support/PhysicsByteStream.h"
#include "support/PhysicsObjectDoubles.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace vireo::physicssdk {

namespace {

// The hull: a box of these half extents about the origin.
constexpr float kMeshShapeHalfX = 1.0f;
constexpr float kMeshShapeHalfY = 0.5f;
constexpr float kMeshShapeHalfZ = 0.25f;
// The flat grid: cells x cells unit squares from the origin in the xz plane, two triangles each.
constexpr uint32_t kMeshShapeGridCells = 4;

Matrix3x4 meshShapePose(const Vector3& position) {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation = position;
    return pose;
}

} // namespace

class MeshShapesTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
        convex = cookHull();
        triangles = cookGrid();
        ASSERT_NE(convex, nullptr);
        ASSERT_NE(triangles, nullptr);
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, 0.0f, 0.0f);
        scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
    }
    void TearDown() override {
        closePhysicsCooking();
        SdkSceneFixture::TearDown();
    }

    PhysicsConvexMesh* cookHull() {
        std::vector<Vector3> points;
        for (int i = 0; i < 8; ++i) {
            points.push_back({(i & 1) ? kMeshShapeHalfX : -kMeshShapeHalfX,
                              (i & 2) ? kMeshShapeHalfY : -kMeshShapeHalfY,
                              (i & 4) ? kMeshShapeHalfZ : -kMeshShapeHalfZ});
        }
        MeshDescription description;
        description.vertexCount = 8;
        description.pointStride = sizeof(Vector3);
        description.points = points.data();
        description.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        if (!cookConvexMesh(description, cooked)) {
            return nullptr;
        }
        return m_root->createConvexMesh(cooked);
    }
    PhysicsTriangleMesh* cookGrid() {
        const uint32_t n = kMeshShapeGridCells;
        for (uint32_t z = 0; z <= n; ++z) {
            for (uint32_t x = 0; x <= n; ++x) {
                gridPoints.push_back({static_cast<float>(x), 0.0f, static_cast<float>(z)});
            }
        }
        std::vector<uint32_t> indices;
        for (uint32_t z = 0; z < n; ++z) {
            for (uint32_t x = 0; x < n; ++x) {
                const uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        }
        MeshDescription description;
        description.vertexCount = static_cast<uint32_t>(gridPoints.size());
        description.triangleCount = static_cast<uint32_t>(indices.size() / 3);
        description.pointStride = sizeof(Vector3);
        description.triangleStride = 3 * sizeof(uint32_t);
        description.points = gridPoints.data();
        description.triangles = indices.data();
        PhysicsByteStream cooked;
        if (!cookTriangleMesh(description, cooked)) {
            return nullptr;
        }
        return m_root->createTriangleMesh(cooked);
    }
    PhysicsActor* addActor(const Vector3& position, ShapeDescriptor& shape, bool dynamic) {
        ActorDescriptor actor;
        actor.worldPose = meshShapePose(position);
        actor.shapes.pushBack(&shape);
        BodyDescriptor body;
        if (dynamic) {
            actor.body = &body;
            actor.density = 1.0f;
        }
        return scene->createActor(actor);
    }
    PhysicsTriangleMeshShape* addGround(const Vector3& position, uint32_t flags = kShapeDefaultFlags) {
        TriangleMeshShapeDescriptor descriptor;
        descriptor.mesh = triangles;
        descriptor.flags = flags;
        PhysicsActor* actor = addActor(position, descriptor, false);
        return actor != nullptr ? static_cast<PhysicsTriangleMeshShape*>(actor->getShapes()[0]) : nullptr;
    }
    // The cooked mesh's triangles whose three corners lie inside the plan rectangle (the grid is flat).
    std::set<uint32_t> trianglesInside(float x0, float x1, float z0, float z1) const {
        const uint32_t count = triangles->getCount(0, kMeshArrayTriangles);
        const auto* indices = static_cast<const uint32_t*>(triangles->getBase(0, kMeshArrayTriangles));
        const auto* vertices = static_cast<const float*>(triangles->getBase(0, kMeshArrayVertices));
        std::set<uint32_t> out;
        for (uint32_t t = 0; t < count; ++t) {
            bool inside = true;
            for (uint32_t k = 0; k < 3; ++k) {
                const float* p = vertices + 3 * indices[3 * t + k];
                inside = inside && p[0] >= x0 && p[0] <= x1 && p[2] >= z0 && p[2] <= z1;
            }
            if (inside) {
                out.insert(t);
            }
        }
        return out;
    }
    static MinMaxBox meshShapeBox(float x0, float x1, float z0, float z1) {
        MinMaxBox box;
        box.minimum.set(x0, -0.1f, z0);
        box.maximum.set(x1, 0.1f, z1);
        return box;
    }
    size_t warningCount() const {
        return static_cast<size_t>(
            std::count_if(m_stream.reports.begin(), m_stream.reports.end(),
                          [](const auto& r) { return r.code == kPhysicsErrorWarning; }));
    }

    std::vector<Vector3> gridPoints;
    PhysicsConvexMesh* convex = nullptr;
    PhysicsTriangleMesh* triangles = nullptr;
    SdkScene* scene = nullptr;
};

TEST_F(MeshShapesTest, EveryShapeHoldsOneReferenceOnItsMesh) {
    ConvexShapeDescriptor descriptor;
    descriptor.mesh = convex;
    PhysicsActor* first = addActor({0.0f, 0.0f, 0.0f}, descriptor, true);
    ASSERT_NE(first, nullptr);
    PhysicsShape* second = first->createShape(descriptor);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(convex->getReferenceCount(), 2u);
    first->releaseShape(*second);
    EXPECT_EQ(convex->getReferenceCount(), 1u);
    // Held, the mesh cannot go.
    m_root->releaseConvexMesh(convex);
    EXPECT_EQ(m_root->getConvexMeshCount(), 1u);
    scene->releaseActor(first);
    EXPECT_EQ(convex->getReferenceCount(), 0u);
    m_root->releaseConvexMesh(convex);
    EXPECT_EQ(m_root->getConvexMeshCount(), 0u);

    PhysicsTriangleMeshShape* ground = addGround({0.0f, 0.0f, 0.0f});
    ASSERT_NE(ground, nullptr);
    PhysicsTriangleMeshShape* other = addGround({10.0f, 0.0f, 0.0f});
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(triangles->getReferenceCount(), 2u);
    scene->releaseActor(other->getActor());
    EXPECT_EQ(triangles->getReferenceCount(), 1u);
    scene->releaseActor(ground->getActor());
    EXPECT_EQ(triangles->getReferenceCount(), 0u);
    m_root->releaseTriangleMesh(triangles);
    EXPECT_EQ(m_root->getTriangleMeshCount(), 0u);
}

TEST_F(MeshShapesTest, WriteDescriptorNamesTheMeshTheDescriptorNamed) {
    ConvexShapeDescriptor convexDescriptor;
    convexDescriptor.mesh = convex;
    convexDescriptor.meshFlags = 1;
    PhysicsActor* body = addActor({0.0f, 2.0f, 0.0f}, convexDescriptor, true);
    ASSERT_NE(body, nullptr);
    auto* convexShape = static_cast<PhysicsConvexShape*>(body->getShapes()[0]->isKind(kShapeConvex));
    ASSERT_NE(convexShape, nullptr);
    ConvexShapeDescriptor convexOut;
    convexShape->writeDescriptor(convexOut);
    EXPECT_EQ(convexOut.mesh, convex);
    EXPECT_EQ(convexOut.meshFlags, 1u);
    EXPECT_EQ(convexShape->getMesh(), convex);

    TriangleMeshShapeDescriptor meshDescriptor;
    meshDescriptor.mesh = triangles;
    meshDescriptor.meshFlags = 1;
    meshDescriptor.meshMode = 2;
    PhysicsActor* ground = addActor({0.0f, 0.0f, 0.0f}, meshDescriptor, false);
    ASSERT_NE(ground, nullptr);
    auto* meshShape =
        static_cast<PhysicsTriangleMeshShape*>(ground->getShapes()[0]->isKind(kShapeTriangleMesh));
    ASSERT_NE(meshShape, nullptr);
    TriangleMeshShapeDescriptor meshOut;
    meshShape->writeDescriptor(meshOut);
    EXPECT_EQ(meshOut.mesh, triangles);
    EXPECT_EQ(meshOut.meshFlags, 1u);
    EXPECT_EQ(meshOut.meshMode, 2u);
    EXPECT_EQ(meshShape->getMesh(), triangles);
    scene->releaseActor(body);
    scene->releaseActor(ground);
}

TEST_F(MeshShapesTest, AConvexShapesMassIsTheHullsOwnMovedToItsLocalPose) {
    ConvexShapeDescriptor descriptor;
    descriptor.mesh = convex;
    // A quarter turn about y and a shift.
    descriptor.localPose.rotation.setElements(0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, -1.0f, 0.0f, 0.0f);
    descriptor.localPose.translation.set(1.0f, 2.0f, 3.0f);
    PhysicsActor* body = addActor({0.0f, 0.0f, 0.0f}, descriptor, true);
    ASSERT_NE(body, nullptr);
    ShapeMassProperties mass;
    ASSERT_TRUE(shapeObjectOf(body->getShapes()[0])->computeMassProperties(mass));
    // A solid box of half extents (a, b, c) at density 1: m = 8abc, I = m (b^2 + c^2) / 3 about x, ...
    const float a = kMeshShapeHalfX, b = kMeshShapeHalfY, c = kMeshShapeHalfZ;
    const float m = 8.0f * a * b * c;
    const float ix = m * (b * b + c * c) / 3.0f, iy = m * (a * a + c * c) / 3.0f,
                iz = m * (a * a + b * b) / 3.0f;
    EXPECT_NEAR(mass.mass, m, 1e-4f * m);
    EXPECT_NEAR(mass.centre.x, 1.0f, 1e-4f);
    EXPECT_NEAR(mass.centre.y, 2.0f, 1e-4f);
    EXPECT_NEAR(mass.centre.z, 3.0f, 1e-4f);
    // The quarter turn about y swaps the x and z moments.
    const float expected[9] = {iz, 0.0f, 0.0f, 0.0f, iy, 0.0f, 0.0f, 0.0f, ix};
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(mass.inertia.m[i], expected[i], 1e-4f) << "element " << i;
    }
    scene->releaseActor(body);
}

TEST_F(MeshShapesTest, ADescriptorWithoutAMeshIsRefused) {
    ConvexShapeDescriptor convexDescriptor;
    TriangleMeshShapeDescriptor meshDescriptor;
    EXPECT_FALSE(convexDescriptor.isValid());
    EXPECT_FALSE(meshDescriptor.isValid());
    convexDescriptor.mesh = convex;
    meshDescriptor.mesh = triangles;
    EXPECT_TRUE(convexDescriptor.isValid());
    EXPECT_TRUE(meshDescriptor.isValid());
    meshDescriptor.mesh = nullptr;
    EXPECT_EQ(addActor({0.0f, 0.0f, 0.0f}, meshDescriptor, false), nullptr);
    EXPECT_EQ(triangles->getReferenceCount(), 0u);
}

TEST_F(MeshShapesTest, ShapeFlag0x100OnATriangleMeshWarnsOnceAndIsKept) {
    const size_t before = warningCount();
    PhysicsTriangleMeshShape* ground =
        addGround({0.0f, 0.0f, 0.0f}, kShapeDefaultFlags | kTriangleMeshWarnedShapeFlag);
    ASSERT_NE(ground, nullptr);
    EXPECT_EQ(warningCount(), before + 1);
    EXPECT_NE(ground->readFlag(kTriangleMeshWarnedShapeFlag), 0u);
    scene->releaseActor(ground->getActor());
}

TEST_F(MeshShapesTest, TheBoxQueryAnswersTheTrianglesInsideAndSharesTheScenesBuffer) {
    PhysicsTriangleMeshShape* ground = addGround({0.0f, 0.0f, 0.0f});
    PhysicsTriangleMeshShape* far = addGround({100.0f, 0.0f, 0.0f});
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(far, nullptr);
    uint32_t count = 99;
    const uint32_t* indices = reinterpret_cast<const uint32_t*>(&count);
    EXPECT_FALSE(
        ground->overlapBoxTriangleIndices(meshShapeBox(50.0f, 51.0f, 50.0f, 51.0f), 0, count, indices));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(indices, nullptr);

    // The whole far grid, its box given in the world.
    uint32_t farCount = 0;
    const uint32_t* farIndices = nullptr;
    ASSERT_TRUE(far->overlapBoxTriangleIndices(meshShapeBox(99.5f, 104.5f, -0.5f, 4.5f),
                                               kBoxTrianglesWorldSpace, farCount, farIndices));
    EXPECT_EQ(farCount, 2u * kMeshShapeGridCells * kMeshShapeGridCells);
    EXPECT_EQ(std::set<uint32_t>(farIndices, farIndices + farCount),
              trianglesInside(-1.0f, 5.0f, -1.0f, 5.0f));
    // Cells (0, 0) and (1, 0) of the other grid: a box inside them meets their four triangles and no other,
    // written over the first answer in the scene's one buffer.
    ASSERT_TRUE(
        ground->overlapBoxTriangleIndices(meshShapeBox(0.05f, 1.95f, 0.05f, 0.95f), 0, count, indices));
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(indices, farIndices);
    EXPECT_EQ(std::set<uint32_t>(farIndices, farIndices + count), trianglesInside(0.0f, 2.0f, 0.0f, 1.0f));
    scene->releaseActor(ground->getActor());
    scene->releaseActor(far->getActor());
}

TEST_F(MeshShapesTest, TheMeshParameterIsKeptAndRefusedWhileAnotherThreadHoldsTheLock) {
    PhysicsTriangleMeshShape* ground = addGround({0.0f, 0.0f, 0.0f});
    ASSERT_NE(ground, nullptr);
    ground->setMeshParameter(7);
    EXPECT_EQ(ground->getMeshParameter(), 7u);
    const size_t reports = reportCount();
    {
        WriteLockHolder holder(*shapeObjectOf(ground)->getSceneWriteLock());
        ASSERT_TRUE(holder.acquired());
        ground->setMeshParameter(9);
    }
    EXPECT_EQ(reportCount(), reports + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidOperation);
    EXPECT_EQ(ground->getMeshParameter(), 7u);
    scene->releaseActor(ground->getActor());
}

} // namespace vireo::physicssdk
