// The box, sphere, capsule and segment colliders: the SDK sizes they send under the transform's scale
// (absolute values, lower bounds, the capsule's caps taken off its height), where their shapes lie (centre
// offsets, the capsule's axis, the segment running down from its centre), the setters on live shapes, the
// segment's trigger radius and massless shapes, fitting to what the entity draws, the version 1 box, and
// the swept meshes: closed, wound outward, of the volume of their closed forms.

#include "physics-sdk/public/PhysicsShape.h"
#include "physics/PhysicsTestWorld.h"
#include "serialize/TypeTree.h"
#include "support/ObjectStreams.h"

#include <cmath>
#include <map>
#include <utility>

namespace vireo {
namespace {

using physicssdk::PhysicsBoxShape;
using physicssdk::PhysicsCapsuleShape;
using physicssdk::PhysicsSphereShape;

constexpr float kPrimitiveTolerance = 1e-5f;

class PrimitiveCollidersTest : public PhysicsTestWorld {
protected:
    static void expectNear(const Vector3& actual, const Vector3& expected,
                           float tolerance = kPrimitiveTolerance) {
        EXPECT_NEAR(actual.x, expected.x, tolerance);
        EXPECT_NEAR(actual.y, expected.y, tolerance);
        EXPECT_NEAR(actual.z, expected.z, tolerance);
    }
    static Vector3 vec(const physicssdk::Vector3& v) { return {v.x, v.y, v.z}; }
    static Entity* scaledEntity(const Vector3& scale, const Vector3& position = {0.0f, 0.0f, 0.0f}) {
        Entity* entity = makeEntity(position);
        transformOf(entity)->setLocalScale(scale);
        return entity;
    }
    static physicssdk::Capsule worldCapsule(Collider& collider) {
        physicssdk::Capsule capsule;
        static_cast<PhysicsCapsuleShape*>(collider.getLiveShape())->getWorldCapsule(capsule);
        return capsule;
    }
};

TEST_F(PrimitiveCollidersTest, ABoxSendsTheAbsoluteHalfOfItsScaledSize) {
    auto* box = add<BoxCollider>(scaledEntity({1.0f, -1.0f, 0.5f}));
    box->setSize({2.0f, 4.0f, -6.0f});
    physicssdk::Vector3 dimensions;
    static_cast<PhysicsBoxShape*>(box->getLiveShape())->getDimensions(dimensions);
    expectNear(vec(dimensions), {1.0f, 2.0f, 1.5f});
}

TEST_F(PrimitiveCollidersTest, ASphereTakesItsLargestScaleAndALowerBound) {
    auto* sphere = add<SphereCollider>(scaledEntity({1.0f, -3.0f, 2.0f}));
    EXPECT_NEAR(static_cast<PhysicsSphereShape*>(sphere->getLiveShape())->getRadius(), 1.5f,
                kPrimitiveTolerance);
    sphere->setRadius(0.0f);
    EXPECT_EQ(static_cast<PhysicsSphereShape*>(sphere->getLiveShape())->getRadius(),
              kColliderMinimumDimension);
}

TEST_F(PrimitiveCollidersTest, ACapsuleTakesItsCapsOffItsHeightAndItsAxisOnlyTurnsIt) {
    Entity* entity = scaledEntity({2.0f, 3.0f, 1.0f}, {1.0f, 0.0f, 0.0f});
    auto* capsule = add<CapsuleCollider>(entity);
    capsule->setRadius(0.25f);
    capsule->setHeight(2.0f);
    auto* shape = static_cast<PhysicsCapsuleShape*>(capsule->getLiveShape());
    // r0 = 0.25 x max(2, 1); axis length = 2 x 3 - 2 r0.
    EXPECT_NEAR(shape->getRadius(), 0.5f, kPrimitiveTolerance);
    EXPECT_NEAR(shape->getHeight(), 5.0f, kPrimitiveTolerance);
    // The three axes: the capsule's ends lie along local x, y or z about its centre (2.5 either side).
    const std::pair<int32_t, Vector3> axes[] = {{kCapsuleAxisX, {2.5f, 0.0f, 0.0f}},
                                                {kCapsuleAxisY, {0.0f, 2.5f, 0.0f}},
                                                {kCapsuleAxisZ, {0.0f, 0.0f, 2.5f}}};
    for (const auto& [axis, halfAxis] : axes) {
        capsule->setAxis(axis);
        const physicssdk::Capsule world = worldCapsule(*capsule);
        const Vector3 first = vec(world.segment.first);
        const Vector3 second = vec(world.segment.second);
        expectNear((first + second) * 0.5f, {1.0f, 0.0f, 0.0f});
        expectNear(absVector3(second - first) * 0.5f, halfAxis);
        EXPECT_NEAR(shape->getHeight(), 5.0f, kPrimitiveTolerance);
    }
    // Shorter than its two caps: the least axis length.
    capsule->setHeight(0.1f);
    EXPECT_EQ(shape->getHeight(), kColliderMinimumDimension);
}

TEST_F(PrimitiveCollidersTest, TheCapsulesBoundsHoldItsAxisAndRadius) {
    auto* capsule = add<CapsuleCollider>(makeEntity({0.0f, 1.0f, 0.0f}));
    capsule->setAxis(kCapsuleAxisZ);
    capsule->setCenter({0.0f, 0.0f, 2.0f});
    const CenterExtentBox bounds = capsule->getWorldBounds();
    expectNear(bounds.center, {0.0f, 1.0f, 2.0f});
    // Axis length 1 - 2 x 0.5 gives the least length; the extents are the radius plus half of it.
    const float half = 0.5f * kColliderMinimumDimension;
    expectNear(bounds.extent, {0.5f, 0.5f, 0.5f + half});
}

TEST_F(PrimitiveCollidersTest, CentresMoveTheShapesInTheirEntitysFrame) {
    Entity* entity = scaledEntity({2.0f, 2.0f, 2.0f}, {1.0f, 0.0f, 0.0f});
    const float h = 0.25f * 3.14159265358979f;
    transformOf(entity)->setWorldRotation({0.0f, 0.0f, std::sin(h), std::cos(h)});
    auto* box = add<BoxCollider>(entity);
    box->setCenter({1.0f, 0.0f, 0.0f});
    physicssdk::Vector3 position;
    box->getLiveShape()->getWorldPosition(position);
    // A quarter turn about z carries local x onto world y; the scale doubles the offset.
    expectNear(vec(position), {1.0f, 2.0f, 0.0f});
    auto* sphere = add<SphereCollider>(entity);
    sphere->setCenter({0.0f, 0.0f, 1.0f});
    sphere->getLiveShape()->getWorldPosition(position);
    expectNear(vec(position), {1.0f, 0.0f, 2.0f});
    expectNear(sphere->getWorldBounds().center, {1.0f, 0.0f, 2.0f});
    EXPECT_NEAR(sphere->getWorldBounds().extent.x, 1.0f, kPrimitiveTolerance);
}

TEST_F(PrimitiveCollidersTest, ASegmentRunsDownFromItsCentreAndTakesItsRadiusAtBuildTime) {
    auto* segment = add<SegmentCollider>(makeEntity({0.0f, 5.0f, 0.0f}));
    segment->setLength(2.0f);
    physicssdk::Capsule world = worldCapsule(*segment);
    EXPECT_NEAR(world.radius, kSegmentRadius, kPrimitiveTolerance);
    expectNear(vec(world.segment.first), {0.0f, 5.0f, 0.0f});
    expectNear(vec(world.segment.second), {0.0f, 3.0f, 0.0f});
    EXPECT_EQ(static_cast<PhysicsCapsuleShape*>(segment->getLiveShape())->isKind(physicssdk::kShapeCapsule),
              segment->getLiveShape());
    // The trigger switch keeps the radius until the next build.
    segment->setTriggerMode(true);
    EXPECT_NEAR(worldCapsule(*segment).radius, kSegmentRadius, kPrimitiveTolerance);
    segment->rebuildShape();
    EXPECT_NEAR(worldCapsule(*segment).radius, kSegmentTriggerRadius, kPrimitiveTolerance);
    segment->setCenter({0.0f, 1.0f, 0.0f});
    world = worldCapsule(*segment);
    expectNear(vec(world.segment.first), {0.0f, 6.0f, 0.0f});
}

TEST_F(PrimitiveCollidersTest, ASegmentNeverChangesItsBodysMass) {
    Entity* entity = makeEntity();
    auto* body = add<RigidBody>(entity);
    auto* box = add<BoxCollider>(entity);
    box->setCenter({1.0f, 0.0f, 0.0f});
    const Vector3 centre = body->getCentreOfMass();
    const Vector3 inertia = body->getPrincipalInertia();
    auto* segment = add<SegmentCollider>(makeEntity({0.0f, 0.0f, 0.0f}, entity));
    segment->setLength(5.0f);
    segment->setCenter({3.0f, 0.0f, 0.0f});
    transformOf(segment->getEntity())->setLocalPosition({0.0f, 4.0f, 0.0f});
    segment->rebuildShape();
    expectNear(body->getCentreOfMass(), centre);
    expectNear(body->getPrincipalInertia(), inertia);
    EXPECT_EQ(body->getActor()->getShapeCount(), 2u);
}

TEST_F(PrimitiveCollidersTest, ScaleChangesReachTheLiveShapes) {
    Entity* entity = makeEntity();
    auto* box = add<BoxCollider>(entity);
    auto* capsule = add<CapsuleCollider>(entity);
    transformOf(entity)->setLocalScale({2.0f, 4.0f, 2.0f});
    physicssdk::Vector3 dimensions;
    static_cast<PhysicsBoxShape*>(box->getLiveShape())->getDimensions(dimensions);
    expectNear(vec(dimensions), {1.0f, 2.0f, 1.0f});
    auto* shape = static_cast<PhysicsCapsuleShape*>(capsule->getLiveShape());
    EXPECT_NEAR(shape->getRadius(), 1.0f, kPrimitiveTolerance);
    EXPECT_NEAR(shape->getHeight(), 4.0f - 2.0f, kPrimitiveTolerance);
}

// Fitting: an entity whose linked mesh spans (1.5, 0.5, 2) either side of (1, -1, 0.5) in its own space.
class PrimitiveFitTest : public PrimitiveCollidersTest {
protected:
    Entity* drawnEntity() {
        Entity* entity = makeEntity({2.0f, 3.0f, 0.0f});
        auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
        mesh->setLocalBoundsRaw(CenterExtentBox{{1.0f, -1.0f, 0.5f}, {1.5f, 0.5f, 2.0f}});
        auto* link =
            static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(link);
        link->setMeshFromObject(mesh);
        return entity;
    }
};

TEST_F(PrimitiveFitTest, EachKindFitsTheDrawnBoxInItsOwnWay) {
    Entity* entity = drawnEntity();
    const Vector3 centre{1.0f, -1.0f, 0.5f};
    auto* box = add<BoxCollider>(entity);
    box->fitToBounds();
    expectNear(box->getSize(), {3.0f, 1.0f, 4.0f});
    expectNear(box->getCenter(), centre);
    auto* sphere = add<SphereCollider>(entity);
    sphere->fitToBounds();
    EXPECT_FLOAT_EQ(sphere->getRadius(), 2.0f);
    expectNear(sphere->getCenter(), centre);
    auto* capsule = add<CapsuleCollider>(entity);
    capsule->fitToBounds();
    EXPECT_FLOAT_EQ(capsule->getRadius(), 2.0f);
    EXPECT_FLOAT_EQ(capsule->getHeight(), 1.0f);
    expectNear(capsule->getCenter(), centre);
    // The segment takes the extent itself: it runs from the centre to the bottom of the box.
    auto* segment = add<SegmentCollider>(entity);
    segment->fitToBounds();
    EXPECT_FLOAT_EQ(segment->getLength(), 0.5f);
    expectNear(segment->getCenter(), centre);
    // The live shapes followed.
    physicssdk::Vector3 dimensions;
    static_cast<PhysicsBoxShape*>(box->getLiveShape())->getDimensions(dimensions);
    expectNear(vec(dimensions), {1.5f, 0.5f, 2.0f});
}

TEST_F(PrimitiveFitTest, WithoutADrawnBoxEachKindTakesItsResetSizes) {
    Entity* entity = makeEntity();
    auto* box = add<BoxCollider>(entity);
    box->setSize({5.0f, 5.0f, 5.0f});
    box->setCenter({1.0f, 1.0f, 1.0f});
    box->fitToBounds();
    expectNear(box->getSize(), {1.0f, 1.0f, 1.0f});
    expectNear(box->getCenter(), {0.0f, 0.0f, 0.0f});
    auto* sphere = add<SphereCollider>(entity);
    sphere->setRadius(3.0f);
    sphere->fitToBounds();
    EXPECT_FLOAT_EQ(sphere->getRadius(), kSweptMeshScale);
    auto* capsule = add<CapsuleCollider>(entity);
    capsule->setHeight(7.0f);
    capsule->fitToBounds();
    EXPECT_FLOAT_EQ(capsule->getRadius(), kSweptMeshScale);
    EXPECT_FLOAT_EQ(capsule->getHeight(), 1.0f);
    auto* segment = add<SegmentCollider>(entity);
    segment->setLength(7.0f);
    segment->fitToBounds();
    EXPECT_FLOAT_EQ(segment->getLength(), 1.0f);
}

TEST_F(PrimitiveCollidersTest, AVersionOneBoxDoublesItsStoredHalfExtents) {
    auto* box = static_cast<BoxCollider*>(
        produceObject(BoxCollider::kClassId, 0, kMemLabelObject, kCreateRegistered));
    box->reset();
    box->size = {0.5f, 1.0f, 1.5f};
    box->center = {0.25f, 0.0f, 0.0f};
    TypeTree tree;
    generateTypeTree(*box, tree, 0);
    tree.version = 1;
    TypeTreeNode* size = findTypeTreeNodeByPath(tree, "size");
    ASSERT_NE(size, nullptr);
    size->fieldName = "extents";
    const DynamicArray<uint8_t> bytes = writeObjectStream(*box, 0);
    auto* read = static_cast<BoxCollider*>(
        produceObject(BoxCollider::kClassId, 0, kMemLabelObject, kCreateRegistered));
    read->reset();
    readObjectConverting(*read, tree, bytes);
    expectNear(read->getSize(), {1.0f, 2.0f, 3.0f});
    expectNear(read->getCenter(), {0.25f, 0.0f, 0.0f});
    // The current version reads the size as it is.
    TypeTree current;
    generateTypeTree(*box, current, 0);
    readObjectConverting(*read, current, bytes);
    expectNear(read->getSize(), {0.5f, 1.0f, 1.5f});
}

// ---- swept meshes ----

// Six times the signed volume of the closed mesh: each triangle's a . (b x c).
float sweptMeshSixVolume(const SweptMeshGeometry& mesh) {
    float sum = 0.0f;
    for (uint32_t i = 0; i < mesh.triangleCount; ++i) {
        const Vector3& a = mesh.points[mesh.triangles[i][0]];
        const Vector3& b = mesh.points[mesh.triangles[i][1]];
        const Vector3& c = mesh.points[mesh.triangles[i][2]];
        sum += dotVector3(a, crossVector3(b, c));
    }
    return sum;
}

// Every directed edge once and its reverse once: the mesh is closed and consistently wound.
bool sweptMeshIsClosedAndConsistent(const SweptMeshGeometry& mesh) {
    std::map<std::pair<uint32_t, uint32_t>, int> edges;
    for (uint32_t i = 0; i < mesh.triangleCount; ++i) {
        for (uint32_t j = 0; j < 3; ++j) {
            ++edges[{mesh.triangles[i][j], mesh.triangles[i][(j + 1) % 3]}];
        }
    }
    for (const auto& [edge, count] : edges) {
        const auto reverse = edges.find({edge.second, edge.first});
        if (count != 1 || reverse == edges.end() || reverse->second != 1) {
            return false;
        }
    }
    return true;
}

TEST(SweptMeshTest, EveryKindsMeshIsClosedAndWoundOutwardWithItsClosedFormVolume) {
    const float s = kSweptMeshScale;
    SweptMeshGeometry box;
    buildBoxSweptMesh({1.0f, 2.0f, 3.0f}, s, box);
    SweptMeshGeometry sphere;
    buildSphereSweptMesh(2.0f, s, sphere);
    SweptMeshGeometry capsule;
    buildCapsuleSweptMesh(1.0f, 4.0f, s, capsule);
    // Box: 8 e.x e.y e.z. Octahedron: 4/3 R^3. Capsule: a diamond prism (area 2 a^2, height 2 b) with a
    // pyramid of height a on each end.
    const float a = 1.0f * s;
    const float b = 4.0f * s;
    const std::pair<const SweptMeshGeometry*, float> cases[] = {
        {&box, 8.0f * (1.0f * s) * (2.0f * s) * (3.0f * s)},
        {&sphere, 4.0f / 3.0f * std::pow(2.0f * s, 3.0f)},
        {&capsule, 2.0f * a * a * 2.0f * b + 2.0f * (2.0f * a * a * a / 3.0f)}};
    for (const auto& [mesh, volume] : cases) {
        EXPECT_TRUE(sweptMeshIsClosedAndConsistent(*mesh));
        const float signedVolume = sweptMeshSixVolume(*mesh) / 6.0f;
        EXPECT_GT(signedVolume, 0.0f);
        EXPECT_NEAR(signedVolume, volume, 1e-4f * volume);
    }
}

} // namespace
} // namespace vireo
