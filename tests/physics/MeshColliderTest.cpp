// The mesh collider over meshes the test builds, for both shape kinds (a table: triangle mesh, convex hull):
// under unit scale two colliders of one mesh share its one cooked SDK mesh, which stays with the mesh when
// they go and goes with the mesh; under scale 2 each cooks its own mesh with the scale in it (the shape's
// bounds twice the mesh's), and destroying the colliders brings the SDK's mesh and actor counts back to
// where they started; a change of the mesh's data removes the shape until the next build request, which then
// cooks privately; a scale change cooks anew and a return to unit scale shares the mesh's cooked mesh again;
// the mesh shape flag reaches both kinds' mesh flags; moving a collider under another body rebuilds its
// shape without cooking again; switching convex with a live shape rebuilds at once and without one only
// stores the flag; setting the mesh already built does nothing; the stored form reads back plain and
// byte-swapped. A ray hit on a textured mesh gives the texture coordinate the test interpolates from the hit
// point, a hit on a heightfield collider its plan offset times the terrain's inverse size, and the cases
// without one give zero.
#include "physics/MeshCollider.h"

#include "physics-sdk/objects/MeshShapes.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics/HeightfieldCollider.h"
#include "physics/PhysicsHit.h"
#include "physics/PhysicsTestWorld.h"
#include "support/ObjectStreams.h"
#include "world/components/ObjectDestruction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vireo {

namespace {

constexpr uint32_t kColliderGridCells = 4;

// The test's own grid: (cells + 1)^2 vertices in the xz plane with a little height, two triangles per cell,
// and texture coordinates that vary from vertex to vertex unevenly.
struct ColliderGrid {
    std::vector<Vector3> positions;
    std::vector<Vector2> uvs;
    std::vector<uint32_t> triangles;

    ColliderGrid() {
        const uint32_t n = kColliderGridCells;
        for (uint32_t z = 0; z <= n; ++z) {
            for (uint32_t x = 0; x <= n; ++x) {
                const float fx = static_cast<float>(x), fz = static_cast<float>(z);
                positions.push_back({fx, 0.0f, fz});
                uvs.push_back({0.25f * fx + 0.05f * fx * fz, 0.25f * fz + 0.01f * fx * fx});
            }
        }
        for (uint32_t z = 0; z < n; ++z) {
            for (uint32_t x = 0; x < n; ++x) {
                const uint32_t a = z * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
                triangles.insert(triangles.end(), {a, c, b, b, c, d});
            }
        }
    }
    // The texture coordinate at a point of the plane: the uvs of the triangle under it weighted by the
    // point's barycentric coordinates in that triangle.
    bool uvAt(float x, float z, Vector2& out) const {
        for (size_t t = 0; t < triangles.size(); t += 3) {
            const Vector3& a = positions[triangles[t]];
            const Vector3& b = positions[triangles[t + 1]];
            const Vector3& c = positions[triangles[t + 2]];
            const double det = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
            const double wb = ((x - a.x) * (c.z - a.z) - (c.x - a.x) * (z - a.z)) / det;
            const double wc = ((b.x - a.x) * (z - a.z) - (x - a.x) * (b.z - a.z)) / det;
            const double wa = 1.0 - wb - wc;
            if (wa < -1e-6 || wb < -1e-6 || wc < -1e-6) {
                continue;
            }
            const Vector2& ua = uvs[triangles[t]];
            const Vector2& ub = uvs[triangles[t + 1]];
            const Vector2& uc = uvs[triangles[t + 2]];
            out = Vector2{static_cast<float>(wa * ua.x + wb * ub.x + wc * uc.x),
                          static_cast<float>(wa * ua.y + wb * ub.y + wc * uc.y)};
            return true;
        }
        return false;
    }
};

struct ColliderKindCase {
    const char* name;
    bool convex;
};

class MeshColliderTestWorld : public PhysicsTestWorld {
protected:
    Mesh* makeGridMesh(bool withUvs = true) {
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        mesh->reset();
        // A little height on one corner, so that the convex hull has a volume.
        std::vector<Vector3> positions = grid.positions;
        positions.push_back({2.0f, 1.0f, 2.0f});
        EXPECT_TRUE(mesh->setVertices(positions.data(), static_cast<uint32_t>(positions.size())));
        if (withUvs) {
            std::vector<Vector2> uvs = grid.uvs;
            uvs.push_back({0.0f, 0.0f});
            EXPECT_TRUE(mesh->setUVs(0, uvs.data(), static_cast<uint32_t>(uvs.size())));
        }
        mesh->setSubMeshCount(1, false);
        EXPECT_TRUE(mesh->setIndices(grid.triangles.data(), static_cast<uint32_t>(grid.triangles.size()), 0,
                                     kMeshTopologyTriangles, 0));
        return mesh;
    }
    MeshCollider* addCollider(Entity* entity, Mesh* mesh, bool convex) {
        auto* collider = add<MeshCollider>(entity);
        collider->setBuildConvex(convex);
        collider->setMesh(ObjectReference{mesh->getInstanceId()});
        return collider;
    }
    static uint32_t sdkMeshCount(bool convex) {
        physicssdk::SdkRoot* sdk = getEnginePhysicsSdk();
        return convex ? sdk->getConvexMeshCount() : sdk->getTriangleMeshCount();
    }
    static void* shapeMesh(const MeshCollider& collider) {
        physicssdk::PhysicsShape* shape = collider.getLiveShape();
        if (shape == nullptr) {
            return nullptr;
        }
        if (auto* convex = shape->isKind(physicssdk::kShapeConvex)) {
            return static_cast<physicssdk::PhysicsConvexShape*>(convex)->getMesh();
        }
        return static_cast<physicssdk::PhysicsTriangleMeshShape*>(shape)->getMesh();
    }

    ColliderGrid grid;
};

class MeshColliderKindTest : public MeshColliderTestWorld,
                             public testing::WithParamInterface<ColliderKindCase> {};

TEST_P(MeshColliderKindTest, UnderUnitScaleTwoCollidersShareTheMeshsOneCookedMesh) {
    const bool convex = GetParam().convex;
    const uint32_t start = sdkMeshCount(convex);
    Mesh* mesh = makeGridMesh();
    MeshCollider* first = addCollider(makeEntity({0.0f, 0.0f, 0.0f}), mesh, convex);
    MeshCollider* second = addCollider(makeEntity({10.0f, 0.0f, 0.0f}), mesh, convex);
    ASSERT_NE(first->getLiveShape(), nullptr);
    ASSERT_NE(second->getLiveShape(), nullptr);
    EXPECT_EQ(first->getLiveShape()->getType(),
              convex ? physicssdk::kShapeConvex : physicssdk::kShapeTriangleMesh);
    EXPECT_TRUE(first->isUsingSharedMesh());
    EXPECT_EQ(shapeMesh(*first), shapeMesh(*second));
    EXPECT_EQ(sdkMeshCount(convex), start + 1);
    destroyObjectImmediately(first, false);
    EXPECT_EQ(sdkMeshCount(convex), start + 1);
    destroyObjectImmediately(second, false);
    EXPECT_EQ(sdkMeshCount(convex), start + 1);
    destroyObjectImmediately(mesh, false);
    EXPECT_EQ(sdkMeshCount(convex), start);
}

TEST_P(MeshColliderKindTest, UnderScaleTwoEachCooksItsOwnAndDestroyingThemReleasesIt) {
    const bool convex = GetParam().convex;
    const uint32_t start = sdkMeshCount(convex);
    const uint32_t actors = mainSdkScene()->getActorCount();
    Mesh* mesh = makeGridMesh();
    std::vector<MeshCollider*> colliders;
    for (float x : {0.0f, 20.0f}) {
        Entity* entity = makeEntity({x, 0.0f, 0.0f});
        transformOf(entity)->setLocalScale({2.0f, 2.0f, 2.0f});
        colliders.push_back(addCollider(entity, mesh, convex));
        ASSERT_NE(colliders.back()->getLiveShape(), nullptr);
        EXPECT_FALSE(colliders.back()->isUsingSharedMesh());
        // The scale is in the cooked mesh: the bounds are twice the mesh's 4 x 1 x 4 (the flat 4 x 0 x 4 of
        // its triangles for a triangle mesh, which keeps no vertex that no triangle uses).
        const CenterExtentBox bounds = colliders.back()->getWorldBounds();
        EXPECT_NEAR(bounds.extent.x, 4.0f, 1e-3f);
        EXPECT_NEAR(bounds.extent.y, convex ? 1.0f : 0.0f, 1e-3f);
        EXPECT_NEAR(bounds.center.x, x + 4.0f, 1e-3f);
    }
    EXPECT_NE(shapeMesh(*colliders[0]), shapeMesh(*colliders[1]));
    EXPECT_EQ(sdkMeshCount(convex), start + 2);
    destroyObjectImmediately(colliders[0], false);
    EXPECT_EQ(sdkMeshCount(convex), start + 1);
    destroyObjectImmediately(colliders[1], false);
    EXPECT_EQ(sdkMeshCount(convex), start);
    // No SDK actor is left naming a destroyed collider.
    EXPECT_EQ(mainSdkScene()->getActorCount(), actors);
}

TEST_P(MeshColliderKindTest, AChangeOfTheMeshsDataRemovesTheShapeUntilTheNextRequest) {
    const bool convex = GetParam().convex;
    Mesh* mesh = makeGridMesh();
    MeshCollider* collider = addCollider(makeEntity(), mesh, convex);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    const uint32_t cooked = sdkMeshCount(convex);
    mesh->markModified(true, false);
    EXPECT_EQ(collider->getLiveShape(), nullptr);
    // The mesh's shared cache is stale now: the next build cooks for the collider alone.
    ASSERT_NE(collider->getShape(), nullptr);
    EXPECT_FALSE(collider->isUsingSharedMesh());
    EXPECT_EQ(sdkMeshCount(convex), cooked + 1);
    destroyObjectImmediately(collider, false);
    EXPECT_EQ(sdkMeshCount(convex), cooked);
}

TEST_P(MeshColliderKindTest, SettingTheMeshAlreadyBuiltDoesNothing) {
    Mesh* mesh = makeGridMesh();
    MeshCollider* collider = addCollider(makeEntity(), mesh, GetParam().convex);
    physicssdk::PhysicsShape* shape = collider->getLiveShape();
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(collider->getBuiltMeshId(), mesh->getInstanceId());
    collider->setMesh(ObjectReference{mesh->getInstanceId()});
    EXPECT_EQ(collider->getLiveShape(), shape);
    collider->setMesh(ObjectReference{});
    EXPECT_EQ(collider->getLiveShape(), nullptr);
    EXPECT_EQ(collider->getBuiltMeshId(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MeshColliderKindTest,
                         testing::Values(ColliderKindCase{"TriangleMesh", false},
                                         ColliderKindCase{"Convex", true}),
                         [](const testing::TestParamInfo<ColliderKindCase>& info) {
                             return std::string(info.param.name);
                         });

using MeshColliderTest = MeshColliderTestWorld;

TEST_F(MeshColliderTest, MovingUnderAnotherBodyRebuildsWithoutCookingAgain) {
    Mesh* mesh = makeGridMesh();
    Entity* owner = makeEntity({0.0f, 0.0f, 0.0f});
    transformOf(owner)->setLocalScale({2.0f, 2.0f, 2.0f});
    MeshCollider* collider = addCollider(owner, mesh, true);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    void* cooked = shapeMesh(*collider);
    const uint32_t count = sdkMeshCount(true);
    EXPECT_EQ(collider->getOwningRigidBody(), nullptr);
    Entity* bodyEntity = makeEntity({0.0f, 5.0f, 0.0f});
    RigidBody* body = add<RigidBody>(bodyEntity);
    transformOf(owner)->setParent(transformOf(bodyEntity), kSetParentKeepWorldPlace);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    EXPECT_EQ(collider->getOwningRigidBody(), body);
    EXPECT_EQ(shapeMesh(*collider), cooked);
    EXPECT_EQ(sdkMeshCount(true), count);
}

TEST_F(MeshColliderTest, AScaleChangeCooksAgainAndUnitScaleSharesOnceMore) {
    Mesh* mesh = makeGridMesh();
    Entity* entity = makeEntity();
    MeshCollider* collider = addCollider(makeEntity({30.0f, 0.0f, 0.0f}), mesh, false);
    MeshCollider* scaled = addCollider(entity, mesh, false);
    ASSERT_TRUE(scaled->isUsingSharedMesh());
    void* shared = shapeMesh(*scaled);
    const uint32_t count = sdkMeshCount(false);
    transformOf(entity)->setLocalScale({2.0f, 1.0f, 2.0f});
    ASSERT_NE(scaled->getLiveShape(), nullptr);
    EXPECT_FALSE(scaled->isUsingSharedMesh());
    EXPECT_NE(shapeMesh(*scaled), shared);
    EXPECT_EQ(sdkMeshCount(false), count + 1);
    transformOf(entity)->setLocalScale({1.0f, 1.0f, 1.0f});
    ASSERT_NE(scaled->getLiveShape(), nullptr);
    EXPECT_TRUE(scaled->isUsingSharedMesh());
    EXPECT_EQ(shapeMesh(*scaled), shared);
    EXPECT_EQ(sdkMeshCount(false), count);
    EXPECT_EQ(shapeMesh(*collider), shared);
}

TEST_F(MeshColliderTest, TheMeshShapeFlagReachesBothKindsMeshFlags) {
    Mesh* mesh = makeGridMesh();
    MeshCollider* collider = addCollider(makeEntity(), mesh, false);
    collider->setMeshShapeFlag(true);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    physicssdk::TriangleMeshShapeDescriptor triangles;
    static_cast<physicssdk::PhysicsTriangleMeshShape*>(collider->getLiveShape())->writeDescriptor(triangles);
    EXPECT_EQ(triangles.meshFlags, kMeshColliderShapeFlagBit);
    collider->setBuildConvex(true);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    physicssdk::ConvexShapeDescriptor convex;
    static_cast<physicssdk::PhysicsConvexShape*>(collider->getLiveShape())->writeDescriptor(convex);
    EXPECT_EQ(convex.meshFlags, kMeshColliderShapeFlagBit);
    collider->setMeshShapeFlag(false);
    static_cast<physicssdk::PhysicsConvexShape*>(collider->getLiveShape())->writeDescriptor(convex);
    EXPECT_EQ(convex.meshFlags, 0u);
}

TEST_F(MeshColliderTest, SwitchingConvexRebuildsALiveShapeAndOnlyStoresTheFlagWithoutOne) {
    Mesh* mesh = makeGridMesh();
    MeshCollider* collider = addCollider(makeEntity(), mesh, false);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    collider->setBuildConvex(true);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    EXPECT_EQ(collider->getLiveShape()->getType(), physicssdk::kShapeConvex);
    collider->setEnabled(false);
    EXPECT_EQ(collider->getLiveShape(), nullptr);
    collider->setBuildConvex(false);
    EXPECT_EQ(collider->getLiveShape(), nullptr);
    EXPECT_FALSE(collider->getBuildConvex());
    collider->setEnabled(true);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    EXPECT_EQ(collider->getLiveShape()->getType(), physicssdk::kShapeTriangleMesh);
}

TEST_F(MeshColliderTest, TheStoredFormReadsBackPlainAndSwapped) {
    Mesh* mesh = makeGridMesh();
    MeshCollider* source = addCollider(makeEntity(), mesh, true);
    source->setMeshShapeFlag(true);
    DynamicArray<uint8_t> plain = writeObjectStream(*source, 0);
    // The layout: the owner and material references (two words each), the trigger and enabled bytes and
    // their padding, the mesh flag and convex bytes and their padding, the mesh reference (two words).
    ASSERT_EQ(plain.size(), 32u);
    DynamicArray<uint8_t> swapped = plain;
    for (size_t word : {0u, 4u, 8u, 12u, 24u, 28u}) {
        std::reverse(swapped.begin() + static_cast<std::ptrdiff_t>(word),
                     swapped.begin() + static_cast<std::ptrdiff_t>(word + 4));
    }
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "swapped" : "plain");
        auto* copy = static_cast<MeshCollider*>(
            produceObject(MeshCollider::kClassId, 0, kMemLabelObject, kCreateRegistered));
        copy->reset();
        DynamicArray<uint8_t>& bytes = bigEndian ? swapped : plain;
        ByteArrayPagedInput input(&bytes);
        if (bigEndian) {
            SwappedStreamReader reader;
            reader.cursor.open(&input, 0, static_cast<uint32_t>(bytes.size()));
            copy->transferStreamReadSwapped(reader);
            EXPECT_FALSE(reader.cursor.hasFailed());
        } else {
            StreamReader reader(0);
            reader.cursor.open(&input, 0, static_cast<uint32_t>(bytes.size()));
            copy->transferStreamRead(reader);
            EXPECT_FALSE(reader.cursor.hasFailed());
        }
        EXPECT_TRUE(copy->getBuildConvex());
        EXPECT_TRUE(copy->getMeshShapeFlag());
        EXPECT_EQ(copy->getMesh().instanceId, mesh->getInstanceId());
        destroyObjectImmediately(copy, false);
    }
}

TEST_F(MeshColliderTest, ARayHitOnATexturedMeshGivesTheInterpolatedTextureCoordinate) {
    Mesh* mesh = makeGridMesh();
    MeshCollider* collider = addCollider(makeEntity(), mesh, false);
    ASSERT_NE(collider->getLiveShape(), nullptr);
    const float points[][2] = {{1.3f, 2.6f}, {0.2f, 0.7f}, {3.9f, 3.1f}, {2.5f, 0.5f}};
    for (const auto& p : points) {
        SCOPED_TRACE(testing::Message() << p[0] << ", " << p[1]);
        PhysicsHit hit;
        ASSERT_TRUE(collider->raycast({p[0], 5.0f, p[1]}, {0.0f, -1.0f, 0.0f}, 10.0f, hit));
        Vector2 expected;
        ASSERT_TRUE(grid.uvAt(hit.point.x, hit.point.z, expected));
        const Vector2 uv = computeHitTextureCoordinate(collider, hit.point, {hit.u, hit.v}, hit.feature, 0);
        EXPECT_NEAR(uv.x, expected.x, 1e-4f);
        EXPECT_NEAR(uv.y, expected.y, 1e-4f);
        // The second set is missing: the first answers.
        const Vector2 fallback =
            computeHitTextureCoordinate(collider, hit.point, {hit.u, hit.v}, hit.feature, 1);
        EXPECT_NEAR(fallback.x, expected.x, 1e-4f);
        EXPECT_NEAR(fallback.y, expected.y, 1e-4f);
    }
}

TEST_F(MeshColliderTest, HitsWithoutATextureCoordinateGiveZero) {
    Mesh* textured = makeGridMesh();
    Mesh* bare = makeGridMesh(false);
    MeshCollider* onTextured = addCollider(makeEntity(), textured, false);
    MeshCollider* onBare = addCollider(makeEntity({10.0f, 0.0f, 0.0f}), bare, false);
    auto* box = add<BoxCollider>(makeEntity({20.0f, 0.0f, 0.0f}));
    struct Case {
        const char* name;
        const Collider* collider;
        uint32_t triangle;
    };
    const Case cases[] = {
        {"no collider", nullptr, 0},
        {"a box collider", box, 0},
        {"no texture coordinates", onBare, 3},
        {"a triangle past the mesh's", onTextured, 2 * kColliderGridCells * kColliderGridCells}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Vector2 uv =
            computeHitTextureCoordinate(c.collider, {1.0f, 0.0f, 1.0f}, {0.3f, 0.3f}, c.triangle, 0);
        EXPECT_EQ(uv.x, 0.0f);
        EXPECT_EQ(uv.y, 0.0f);
    }
}

TEST_F(MeshColliderTest, AHitOnAHeightfieldColliderIsItsPlanOffsetTimesTheInverseSize) {
    auto* terrain = add<HeightfieldCollider>(makeEntity({10.0f, 0.0f, 20.0f}));
    // Without a terrain asset the inverse size keeps its reset value.
    const Vector3 inverse = terrain->getInverseSize();
    const Vector2 uv = computeHitTextureCoordinate(terrain, {12.5f, 3.0f, 21.0f}, {0.3f, 0.3f}, 0, 0);
    EXPECT_FLOAT_EQ(uv.x, 2.5f * inverse.x);
    EXPECT_FLOAT_EQ(uv.y, 1.0f * inverse.z);
}

} // namespace

} // namespace vireo
