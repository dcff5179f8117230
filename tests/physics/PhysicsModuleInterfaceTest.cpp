// The physics module interface as other subsystems reach it through the physics slot: present while the
// module runs and null before it starts and after it stops; a body's state written through it (position,
// rotation, velocity, angular velocity) and read back, and its velocity query; gravity as the physics
// manager's; cooking a mesh into a stream, an SDK mesh made from the stream and released (the SDK's mesh
// count back where it was), an SDK mesh cooked on demand; a mesh collider's mesh and a collider's material
// references; the capsule height of a capsule collider; the meshes' shared collision cache built through it
// once per mesh; the terrain's heightfield made and released through it, and its material's index; a
// terrain's heightfield collider built through it.
#include "physics/EnginePhysicsModuleInterface.h"

#include "math/Matrix4x4.h"
#include "math/ModuleInterfaceSlots.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics/HeightfieldCollider.h"
#include "physics/PhysicsTestWorld.h"
#include "physics/sdk/MemoryStream.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/render/TerrainModuleService.h"
#include "world/components/ObjectDestruction.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

class PhysicsModuleInterfaceTest : public PhysicsTestWorld {
protected:
    static Mesh* makeQuadMesh() {
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        mesh->reset();
        const std::vector<Vector3> positions = {
            {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.5f, 1.0f}};
        const std::vector<uint32_t> list = {0, 1, 2, 2, 1, 3};
        EXPECT_TRUE(mesh->setVertices(positions.data(), 4));
        mesh->setSubMeshCount(1, false);
        EXPECT_TRUE(mesh->setIndices(list.data(), 6, 0, kMeshTopologyTriangles, 0));
        return mesh;
    }
    static PhysicsModuleInterface& physics() { return *getPhysicsModuleInterface(); }
};

TEST(PhysicsModuleInterfaceAbsentTest, TheSlotIsEmptyWhileNoPhysicsModuleRuns) {
    EXPECT_EQ(getPhysicsModuleInterface(), nullptr);
}

TEST_F(PhysicsModuleInterfaceTest, ItIsInstalledByTheModuleAndRemovedWhenTheModuleStops) {
    ASSERT_NE(getPhysicsModuleInterface(), nullptr);
    shutdownPhysicsModule();
    EXPECT_EQ(getPhysicsModuleInterface(), nullptr);
    EXPECT_EQ(getCollisionShapeBuilder(), nullptr);
    initPhysicsModule();
    EXPECT_NE(getPhysicsModuleInterface(), nullptr);
}

TEST_F(PhysicsModuleInterfaceTest, ABodysStateIsWrittenAndReadThroughIt) {
    Entity* entity = makeEntity({0.0f, 0.0f, 0.0f});
    RigidBody* body = add<RigidBody>(entity);
    add<SphereCollider>(entity);
    RigidBodyState state;
    state.position = {1.0f, 2.0f, 3.0f};
    // A quarter turn about z.
    state.rotation = {0.0f, 0.0f, 0.70710678f, 0.70710678f};
    state.velocity = {0.5f, -1.0f, 2.0f};
    state.angularVelocity = {0.0f, 0.25f, 0.0f};
    physics().setRigidBodyState(*body, state);
    RigidBodyState read;
    physics().getRigidBodyState(*body, read);
    const float expected[13] = {1.0f, 2.0f,  3.0f, 0.0f, 0.0f,  0.70710678f, 0.70710678f,
                                0.5f, -1.0f, 2.0f, 0.0f, 0.25f, 0.0f};
    const float actual[13] = {read.position.x,       read.position.y,        read.position.z,
                              read.rotation.x,       read.rotation.y,        read.rotation.z,
                              read.rotation.w,       read.velocity.x,        read.velocity.y,
                              read.velocity.z,       read.angularVelocity.x, read.angularVelocity.y,
                              read.angularVelocity.z};
    for (int i = 0; i < 13; ++i) {
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "value " << i;
    }
    const Vector3 velocity = physics().getRigidBodyVelocity(*body);
    EXPECT_EQ(velocity.x, read.velocity.x);
    EXPECT_EQ(velocity.y, read.velocity.y);
    EXPECT_EQ(velocity.z, read.velocity.z);
}

TEST_F(PhysicsModuleInterfaceTest, GravityIsThePhysicsManagers) {
    manager->setGravity({0.0f, -3.5f, 1.0f});
    const Vector3 gravity = physics().getGravity();
    EXPECT_EQ(gravity.x, 0.0f);
    EXPECT_EQ(gravity.y, -3.5f);
    EXPECT_EQ(gravity.z, 1.0f);
}

TEST_F(PhysicsModuleInterfaceTest, MeshesCookIntoStreamsAndSdkMeshesThroughIt) {
    physicssdk::SdkRoot* sdk = physicssdk::getSdkCore();
    const uint32_t triangles = sdk->getTriangleMeshCount();
    const uint32_t hulls = sdk->getConvexMeshCount();
    Mesh* mesh = makeQuadMesh();
    for (bool convex : {false, true}) {
        SCOPED_TRACE(convex ? "convex" : "triangles");
        MemoryStream* stream = physics().cookMeshToStream(*mesh, convex);
        ASSERT_NE(stream, nullptr);
        EXPECT_GT(stream->getSize(), 0u);
        void* made = physics().createSdkMeshFromStream(convex, *stream);
        physics().releaseCookedStream(stream);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(sdk->getTriangleMeshCount(), triangles + (convex ? 0u : 1u));
        EXPECT_EQ(sdk->getConvexMeshCount(), hulls + (convex ? 1u : 0u));
        if (convex) {
            physics().releaseSdkConvexMesh(made);
        } else {
            physics().releaseSdkTriangleMesh(made);
        }
        EXPECT_EQ(sdk->getTriangleMeshCount(), triangles);
        EXPECT_EQ(sdk->getConvexMeshCount(), hulls);
    }
    Matrix4x4 identity;
    identity.setIdentity();
    MemoryStream stream(nullptr, 0);
    EXPECT_TRUE(physics().cookMesh(*mesh, false, identity, 0, stream));
    EXPECT_GT(stream.getSize(), 0u);
    void* onDemand = physics().createSdkMesh(*mesh, false, identity, 0);
    ASSERT_NE(onDemand, nullptr);
    EXPECT_EQ(sdk->getTriangleMeshCount(), triangles + 1);
    physics().releaseSdkTriangleMesh(onDemand);
    EXPECT_EQ(sdk->getTriangleMeshCount(), triangles);
    // The mesh's shared cache cooks through the module, once.
    const uintptr_t shared = mesh->getTriangleCollisionShape();
    EXPECT_NE(shared, 0u);
    EXPECT_EQ(mesh->getTriangleCollisionShape(), shared);
    EXPECT_EQ(sdk->getTriangleMeshCount(), triangles + 1);
    destroyObjectImmediately(mesh, false);
    EXPECT_EQ(sdk->getTriangleMeshCount(), triangles);
}

TEST_F(PhysicsModuleInterfaceTest, ItAnswersAColliderMeshMaterialAndCapsuleHeight) {
    Mesh* mesh = makeQuadMesh();
    PhysicsMaterial* material = makeMaterial("Grip");
    Entity* entity = makeEntity();
    auto* meshCollider = add<MeshCollider>(entity);
    meshCollider->setMesh(ObjectReference{mesh->getInstanceId()});
    meshCollider->setMaterial(ObjectReference{material->getInstanceId()});
    auto* capsule = add<CapsuleCollider>(makeEntity({5.0f, 0.0f, 0.0f}));
    EXPECT_EQ(physics().getMeshColliderMesh(*meshCollider).instanceId, mesh->getInstanceId());
    EXPECT_EQ(physics().getMeshColliderMesh(*capsule).instanceId, 0);
    EXPECT_EQ(physics().getColliderMaterial(*meshCollider).instanceId, material->getInstanceId());
    physics().setCapsuleHeight(*capsule, 3.5f);
    EXPECT_EQ(capsule->getHeight(), 3.5f);
    // Not a capsule: nothing happens.
    physics().setCapsuleHeight(*meshCollider, 3.5f);
}

TEST_F(PhysicsModuleInterfaceTest, TheTerrainsHeightfieldAndMaterialIndexComeThroughIt) {
    physicssdk::SdkRoot* sdk = physicssdk::getSdkCore();
    const uint32_t heightfields = sdk->getHeightFieldCount();
    // 3 x 3 samples of height 100, material 0, with the sample's set bit.
    std::vector<uint32_t> samples(9, 100u | (1u << 23));
    PhysicsHeightfieldDescription description;
    description.rowCount = 3;
    description.columnCount = 3;
    description.samples = samples.data();
    PhysicsHeightfield* heightfield = physics().createHeightfield(description);
    ASSERT_NE(heightfield, nullptr);
    EXPECT_EQ(sdk->getHeightFieldCount(), heightfields + 1);
    physics().releaseHeightfield(heightfield);
    EXPECT_EQ(sdk->getHeightFieldCount(), heightfields);
    PhysicsMaterial* material = makeMaterial("Turf");
    ASSERT_GE(material->getSdkIndex(), 0);
    EXPECT_EQ(physics().getPhysicsMaterialIndex(material->getInstanceId()), material->getSdkIndex());
    Mesh* notAMaterial = makeQuadMesh();
    EXPECT_EQ(physics().getPhysicsMaterialIndex(notAMaterial->getInstanceId()), 0);
    EXPECT_EQ(physics().getPhysicsMaterialIndex(0), 0);
}

// With the terrain data class and the terrain's module service, as a program with terrains has them.
class PhysicsModuleInterfaceTerrainTest : public PhysicsModuleInterfaceTest {
protected:
    void SetUp() override {
        extraClasses = [] { registerTerrainDataAssetClass(); };
        PhysicsModuleInterfaceTest::SetUp();
        extraClasses = nullptr;
        installTerrainModuleService();
    }
    void TearDown() override {
        uninstallTerrainModuleService();
        PhysicsModuleInterfaceTest::TearDown();
    }
};

TEST_F(PhysicsModuleInterfaceTerrainTest, ATerrainsHeightfieldColliderBuildsItsShapeThroughIt) {
    constexpr int32_t kSamples = 9;
    auto* terrain = static_cast<TerrainDataAsset*>(
        produceObject(TerrainDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    terrain->reset();
    terrain->heightGrid.setResolution(kSamples);
    terrain->heightGrid.setSize({8.0f, 2.0f, 8.0f});
    const std::vector<float> heights(size_t{kSamples} * kSamples, 0.25f);
    terrain->heightGrid.setHeights(0, 0, kSamples, kSamples, heights.data(), false);
    auto* collider = add<HeightfieldCollider>(makeEntity());
    collider->setTerrainAsset(ObjectReference{terrain->getInstanceId()});
    ASSERT_NE(collider->getLiveShape(), nullptr);
    EXPECT_NE(collider->getLiveShape()->isKind(physicssdk::kShapeHeightfield), nullptr);
}

} // namespace

} // namespace vireo
