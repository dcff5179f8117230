// Primitive objects: every type makes an entity of its name whose mesh link holds the built-in mesh of its
// shape (read from the built-in package) and whose renderer draws it with the default material; the
// collider of the type joins between link and renderer once its class is registered, the box and mesh
// colliders fitted to the new object and the capsules given their height; types outside the list make
// nothing; without the built-in resources the link holds no mesh.
#include "gfx/mesh/PrimitiveObjects.h"

#include "gfx/mesh/MeshRenderers.h"
#include "gfx/mesh/PrimitiveMeshes.h"
#include "gfx/shaders/Material.h"
#include "host/HostTestSupport.h"
#include "resources/BuiltinResources.h"
#include "resources/ResourceDatabase.h"
#include "support/EntityTestWorld.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"
#include "world/components/ComponentRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

namespace {

// A collider stand-in of one of the physics' class ids: counts the resets and keeps the capsule height.
template <int32_t Id> class PrimitiveTestCollider : public Component {
public:
    PrimitiveTestCollider(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t getClassId() const override { return Id; }
    // Counting on top of the base reset lets a test tell a collider that was only added from one
    // that was also fitted to its object, since fitting resets it once more.
    void reset() override {
        Component::reset();
        ++resets;
    }
    // Static, so its address can serve as the factory in the class records for ids 65 and 136.
    static Object* create(MemoryLabel label, ObjectCreationMode mode) {
        return VIREO_NEW(PrimitiveTestCollider, label, label, mode);
    }
    int resets = 0;
    float height = 0.0f;
};

using PrimitiveTestBox = PrimitiveTestCollider<65>;
using PrimitiveTestCapsule = PrimitiveTestCollider<136>;

// Read by primitiveTestRegisterClasses while the test world starts, so it must be set before the
// base SetUp runs; changing it later in a test adds no collider class.
bool g_primitiveTestColliders = false;

void primitiveTestRegisterClasses() {
    registerClassCallbacks(Renderer::kClassId, registerRendererClass, registerRendererMessageHandlers,
                           nullptr, nullptr);
    registerMeshClass();
    registerMeshLinkClassCallbacks();
    registerUnskinnedRendererClassCallbacks();
    registerShaderClass();
    registerMaterialClass();
    // Off by default, so the plain fixture sees primitives without colliders. When on, only ids 65
    // and 136 get a record, which leaves the sphere without a collider in both fixtures.
    if (g_primitiveTestColliders) {
        addClassRecord(65, Component::kClassId, "BoxCollider", sizeof(PrimitiveTestBox),
                       PrimitiveTestBox::create, false);
        addClassRecord(136, Component::kClassId, "CapsuleCollider", sizeof(PrimitiveTestCapsule),
                       PrimitiveTestCapsule::create, false);
    }
}

void primitiveTestRegisterHandlers() {
    registerRendererMessageHandlers();
    registerUnskinnedRendererMessageHandlers();
    registerMeshLinkMessageHandlers();
}

// The built-in meshes the table names, at the built-in resource table's local ids.
struct PrimitiveTestStoredMesh {
    PrimitiveMeshShape shape;
    int32_t localId;
};
// The order is part of the tests: vertexCounts is filled in this order, and the stored index of
// each expected row points into it. Moving an entry means changing those indices too.
constexpr PrimitiveTestStoredMesh kPrimitiveTestStoredMeshes[] = {
    {PrimitiveMeshShape::kCube, 10200},     {PrimitiveMeshShape::kSphere, 10202},
    {PrimitiveMeshShape::kCylinder, 10203}, {PrimitiveMeshShape::kCapsule, 10204},
    {PrimitiveMeshShape::kPlane, 10205},    {PrimitiveMeshShape::kQuad, 10206},
};

} // namespace

// Builds a world with a real built-in package on disk, so the primitives find their meshes through
// the resource index instead of being handed ones made by the test.
class PrimitiveObjectsTest : public testing::Test {
protected:
    // The order matters: the classes must be registered before meshes can be produced, the
    // database must exist before it is given the package's alias, and the package must be written
    // before the index over it is filled.
    void SetUp() override {
        startEntityTestWorld(primitiveTestRegisterClasses, primitiveTestRegisterHandlers);
        createComponentRules();
        ASSERT_NE(createResourceDatabase(), nullptr);
        writeBuiltinPackage();
        createBuiltinResourceIndex();
        getBuiltinResourceIndex()->fill();
    }
    void TearDown() override {
        // The setup function is global and outlives the test that installs it, so it is cleared
        // here for every test.
        setPrimitiveCapsuleSetup(nullptr);
        // In the test that has already destroyed the index this is a second call, so destroying an
        // absent index has to be accepted.
        destroyBuiltinResourceIndex();
        stopEntityTestWorld();
        destroyComponentRules();
        destroyResourceDatabase();
        // Cleared so that the next plain fixture registers no colliders.
        g_primitiveTestColliders = false;
    }

    // Builds one mesh per table entry, stores them all in a single package in the scratch folder
    // and points the built-in package's path at that file. The vertex counts are kept because the
    // meshes themselves are deleted at the end.
    void writeBuiltinPackage() {
        PackageWriter writer;
        std::vector<Mesh*> made;
        for (const PrimitiveTestStoredMesh& stored : kPrimitiveTestStoredMeshes) {
            auto* mesh =
                static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
            mesh->reset();
            ASSERT_TRUE(buildPrimitiveMesh(*mesh, stored.shape));
            vertexCounts.push_back(mesh->getVertexCount());
            // All entries share the Mesh class, so its type is added once, with the first mesh.
            if (made.empty()) {
                writer.addClassType(*mesh);
            }
            writer.addLiveObject(stored.localId, *mesh);
            made.push_back(mesh);
        }
        const std::string file = scratch / "builtin.pkg";
        ASSERT_TRUE(writePackageBytesToFile(writer.write(), file.c_str()));
        // Requests for the built-in package's usual path now open the scratch file, so the code
        // under test needs no special path.
        getResourceDatabase()->setPathAlias(kBuiltinResourcesPackagePath, file);
        // The primitives get the meshes the package holds, not these.
        for (Mesh* mesh : made) {
            deleteObject(mesh);
        }
    }

    // Returns the class ids in component order, so comparing the result checks where a component
    // was inserted as well as whether it is present.
    static std::vector<int32_t> componentClasses(Entity* entity) {
        std::vector<int32_t> out;
        for (size_t i = 0; i < entity->getComponentCount(); ++i) {
            out.push_back(entity->getComponentAt(i)->getClassId());
        }
        return out;
    }

    HostTestScratch scratch;
    std::vector<uint32_t> vertexCounts;
};

TEST_F(PrimitiveObjectsTest, EveryTypeDrawsItsBuiltinMeshWithTheDefaultMaterial) {
    struct Expected {
        int32_t type;
        const char* entityName;
        const char* meshName;
        // The index of the shape in the stored meshes.
        size_t stored;
    };
    const Expected table[] = {{kPrimitiveObjectSphere, "Sphere", "meshes/sphere", 1},
                              {kPrimitiveObjectCapsule, "Capsule", "meshes/capsule", 3},
                              {kPrimitiveObjectCylinder, "Cylinder", "meshes/cylinder", 2},
                              {kPrimitiveObjectCube, "Cube", "meshes/cube", 0},
                              {kPrimitiveObjectPlane, "Plane", "meshes/plane", 4},
                              {kPrimitiveObjectQuad, "Quad", "meshes/quad", 5}};
    // Stays open across all six types; the count of zero after the loop covers every creation and
    // look-up in it.
    ReportCapture reports;
    for (const Expected& expected : table) {
        Entity* entity = createPrimitive(expected.type);
        ASSERT_NE(entity, nullptr) << expected.entityName;
        EXPECT_EQ(entity->getName(), std::string(expected.entityName));
        EXPECT_STREQ(describePrimitiveObject(expected.type)->meshName, expected.meshName);
        // Without the physics' colliders: the transform, the link and the renderer.
        EXPECT_EQ(componentClasses(entity), (std::vector<int32_t>{Transform::kClassId, MeshLink::kClassId,
                                                                  UnskinnedRenderer::kClassId}));
        auto* link = static_cast<MeshLink*>(entity->findComponentByClassId(MeshLink::kClassId));
        auto* renderer =
            static_cast<UnskinnedRenderer*>(entity->findComponentByClassId(UnskinnedRenderer::kClassId));
        Mesh* mesh = link->getSharedMesh();
        ASSERT_NE(mesh, nullptr) << expected.entityName;
        EXPECT_EQ(mesh, getBuiltinResourceIndex()->find(Mesh::kClassId, expected.meshName));
        // Ties the loaded mesh to its shape: the capsule's row has stored index 3, so its mesh
        // must have as many vertices as the fourth mesh built for the package.
        EXPECT_EQ(mesh->getVertexCount(), vertexCounts[expected.stored]) << expected.entityName;
        EXPECT_EQ(renderer->getMeshToDraw(), mesh);
        ASSERT_EQ(renderer->getMaterialCount(), 1);
        EXPECT_EQ(renderer->getMaterial(0), getDefaultMaterial());
        // The comparison above would also hold if both materials were null; this rules that out.
        EXPECT_NE(renderer->getMaterial(0), nullptr);
        EXPECT_NE(entity->active, 0);
    }
    EXPECT_EQ(reports.count(), 0u);
}

TEST_F(PrimitiveObjectsTest, TypesOutsideTheListMakeNothing) {
    // Counting live objects before and after shows that a refused type leaves nothing behind, not
    // even a half-made entity that was never returned.
    DynamicArray<Object*> before;
    findObjectsOfClass(kObjectClassId, &before, false);
    // The values lie just below the range, at the first number past its end, and far beyond it.
    for (const int32_t type : {-1, kPrimitiveObjectTypeCount, 1000}) {
        EXPECT_EQ(createPrimitive(type), nullptr) << type;
        EXPECT_EQ(describePrimitiveObject(type), nullptr) << type;
    }
    DynamicArray<Object*> after;
    findObjectsOfClass(kObjectClassId, &after, false);
    EXPECT_EQ(after.size(), before.size());
}

TEST_F(PrimitiveObjectsTest, WithoutTheBuiltinResourcesTheLinkHoldsNoMesh) {
    // SetUp has already filled the index, so it is removed again before the primitive is made.
    destroyBuiltinResourceIndex();
    Entity* entity = createPrimitive(kPrimitiveObjectCube);
    ASSERT_NE(entity, nullptr);
    auto* link = static_cast<MeshLink*>(entity->findComponentByClassId(MeshLink::kClassId));
    // Looks at the stored id itself, where 0 means that no mesh is referenced. The renderer must
    // still come with its one material.
    EXPECT_EQ(link->mesh.instanceId, 0);
    EXPECT_EQ(
        static_cast<Renderer*>(entity->findComponentDerivedFrom(Renderer::kClassId))->getMaterialCount(), 1);
}

class PrimitiveObjectsWithCollidersTest : public PrimitiveObjectsTest {
protected:
    void SetUp() override {
        // Must come before the base SetUp, which registers the classes and reads the flag there.
        g_primitiveTestColliders = true;
        PrimitiveObjectsTest::SetUp();
    }
};

TEST_F(PrimitiveObjectsWithCollidersTest, ARegisteredColliderJoinsBetweenLinkAndRendererAndIsSetUp) {
    // The cast relies on class 136 being made by PrimitiveTestCapsule's factory in this fixture.
    // The lambda captures nothing and passes the height on through the collider itself.
    setPrimitiveCapsuleSetup([](Component* collider, float height) {
        static_cast<PrimitiveTestCapsule*>(collider)->height = height;
    });
    int capsuleResets = -1;
    // The cylinder has no collider class of its own here: it gets the capsule collider with the
    // same height.
    for (const int32_t type : {kPrimitiveObjectCapsule, kPrimitiveObjectCylinder}) {
        Entity* capsule = createPrimitive(type);
        ASSERT_NE(capsule, nullptr);
        EXPECT_EQ(componentClasses(capsule), (std::vector<int32_t>{Transform::kClassId, MeshLink::kClassId,
                                                                   136, UnskinnedRenderer::kClassId}));
        auto* collider = static_cast<PrimitiveTestCapsule*>(capsule->findComponentByClassId(136));
        ASSERT_NE(collider, nullptr) << type;
        EXPECT_EQ(collider->height, kPrimitiveCapsuleHeight);
        // The value left after the loop is the cylinder's; it serves as the count for a collider
        // that was added but not fitted, against which the cube's box is compared.
        capsuleResets = collider->resets;
    }
    Entity* cube = createPrimitive(kPrimitiveObjectCube);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(componentClasses(cube), (std::vector<int32_t>{Transform::kClassId, MeshLink::kClassId, 65,
                                                            UnskinnedRenderer::kClassId}));
    // Reset as the capsules' colliders were when added, and once more when fitted to the new object.
    EXPECT_EQ(static_cast<PrimitiveTestBox*>(cube->findComponentByClassId(65))->resets, capsuleResets + 1);
    // The sphere's collider class is not registered here: the sphere comes without one.
    EXPECT_EQ(componentClasses(createPrimitive(kPrimitiveObjectSphere)).size(), 3u);
}

} // namespace vireo
