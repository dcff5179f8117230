// A rigid body with a sphere collider dropped on a static mesh collider in the main scene, stepped by the
// manager: on the mesh cooked as a triangle mesh and as a convex hull (the flat grid with one vertex below
// it, so the hull's top face is the grid), at a point inside a triangle and at a grid vertex. The body comes
// to rest with its centre one radius above the grid, less what the pair is meant to sink: a body on a
// triangle mesh is held at minus both shapes' skin widths (the manager gives every shape the skin
// kPhysicsContactSkin), a body on a hull a fixed depth of a few hundredths of a millimetre.
#include "physics/MeshCollider.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsTestWorld.h"
#include "physics/PrimitiveColliders.h"
#include "physics/RigidBody.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {
namespace {

constexpr uint32_t kRestingGridCells = 6;
constexpr float kRestingRadius = 0.5f;
constexpr int kRestingSteps = 150; // three seconds of fixed steps
// A millimetre: far above the resting pair's fixed depth and the solver's residue, far below a step's fall
// at landing and every fault this looks for (falling through, resting a radius or a skin wrong).
constexpr float kRestingTolerance = 1e-3f;

struct ColliderRestCase {
    const char* name;
    bool convex;
    float x, z; // the drop point over the grid
};

class MeshColliderRestingTest : public PhysicsTestWorld,
                                public testing::WithParamInterface<ColliderRestCase> {
protected:
    void SetUp() override {
        PhysicsTestWorld::SetUp();
        manager->setGravity({0.0f, -9.81f, 0.0f});
    }
    // The grid of unit cells in the plane y = 0 from the origin, two triangles per cell facing up, and a
    // vertex no triangle uses below its middle (only the hull keeps it).
    Mesh* makeGrid() {
        const uint32_t n = kRestingGridCells;
        std::vector<Vector3> positions;
        for (uint32_t z = 0; z <= n; ++z) {
            for (uint32_t x = 0; x <= n; ++x) {
                positions.push_back({static_cast<float>(x), 0.0f, static_cast<float>(z)});
            }
        }
        positions.push_back({0.5f * n, -1.0f, 0.5f * n});
        std::vector<uint32_t> triangles;
        for (uint32_t z = 0; z < n; ++z) {
            for (uint32_t x = 0; x < n; ++x) {
                const uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        }
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        mesh->reset();
        EXPECT_TRUE(mesh->setVertices(positions.data(), static_cast<uint32_t>(positions.size())));
        mesh->setSubMeshCount(1, false);
        EXPECT_TRUE(mesh->setIndices(triangles.data(), static_cast<uint32_t>(triangles.size()), 0,
                                     kMeshTopologyTriangles, 0));
        return mesh;
    }
};

TEST_P(MeshColliderRestingTest, ASphereBodyRestsOnTheMeshColliderAtItsRadius) {
    const ColliderRestCase& c = GetParam();
    Mesh* mesh = makeGrid();
    auto* ground = add<MeshCollider>(makeEntity());
    ground->setBuildConvex(c.convex);
    ground->setMesh(ObjectReference{mesh->getInstanceId()});
    ASSERT_NE(ground->getLiveShape(), nullptr);
    Entity* entity = makeEntity({c.x, kRestingRadius + 1.0f, c.z});
    auto* body = add<RigidBody>(entity);
    add<SphereCollider>(entity)->setRadius(kRestingRadius);
    for (int i = 0; i < kRestingSteps; ++i) {
        manager->simulateStep();
    }
    const float sinking = c.convex ? 0.0f : 2.0f * kPhysicsContactSkin;
    EXPECT_NEAR(body->getPosition().y, kRestingRadius - sinking, kRestingTolerance);
    EXPECT_NEAR(body->getPosition().x, c.x, kRestingTolerance);
    EXPECT_NEAR(body->getPosition().z, c.z, kRestingTolerance);
}

INSTANTIATE_TEST_SUITE_P(Drops, MeshColliderRestingTest,
                         testing::Values(ColliderRestCase{"TriangleMesh", false, 2.3f, 3.2f},
                                         ColliderRestCase{"TriangleMeshAtAVertex", false, 3.0f, 2.0f},
                                         ColliderRestCase{"Convex", true, 2.3f, 3.2f},
                                         ColliderRestCase{"ConvexAtAVertex", true, 3.0f, 2.0f}),
                         [](const testing::TestParamInfo<ColliderRestCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace vireo
