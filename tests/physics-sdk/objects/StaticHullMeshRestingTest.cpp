// Dynamic spheres, boxes and lying capsules dropped on static cooked geometry in the SDK root's scene, made
// and stepped as an application does (actors from descriptors, cooked hulls and meshes through the root,
// simulate and the blocking fetch): on a convex hull shaped as a slab and on a flat triangle grid (cooked in
// either winding, the flip flag making both face up), each placed by its actor's pose; and a box cooked as a
// dynamic hull dropped on a static plane. After two seconds each body rests
// with its centre one radius or one half extent above the surface the test placed, less what the pair is
// meant to sink: a body on a triangle mesh is held at a separation of minus both shapes' skin widths (its
// point contacts aim at the separation plus both skins), a body on a hull a fixed depth of a few
// hundredths of a millimetre whatever the skins. The shapes take the engine's skin width of 0.01, or
// (one row) the bare SDK's default, its parameter 1.
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/MeshDescriptionFlags.h"
#include "physics-sdk/objects/MeshShapes.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "support/PhysicsByteStream.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr float kRestingStep = 1.0f / 60.0f;
constexpr int kRestingSteps = 120;
constexpr float kRestingSphereRadius = 0.5f;
constexpr float kRestingBoxHalfExtent = 0.25f;
constexpr float kRestingCapsuleRadius = 0.3f;
constexpr float kRestingCapsuleHeight = 1.5f; // between its end centres, laid along the world x axis
constexpr float kRestingDropHeight = 1.0f;    // of the body's lowest point over the surface
// The geometry's local surface: the top of the slab [-4, 4] x [-1, 0] x [-3, 3], or the grid at y = 0
// over [-4, 4] x [-3, 3] in unit cells.
constexpr int kGridHalfX = 4;
constexpr int kGridHalfZ = 3;
// A resting pair settles a small fixed depth into contact (a few hundredths of a millimetre) and the
// solver's last iterations leave a residue of the same order; a millimetre is far below both a step's
// fall at landing (about 7 cm from this height) and every fault this test looks for (a body that falls
// through, or rests by a margin or a radius wrong).
constexpr float kRestingTolerance = 1e-3f;
// The skin width the engine's physics manager gives every shape (its SDK parameter 1).
constexpr float kEngineSkinWidth = 0.01f;
constexpr uint32_t kSdkParameterDefaultSkinWidth = 1;

enum class Ground { Hull, GridWound, GridFlipped, Plane };
enum class Body { Sphere, Box, Capsule, Hull };

struct RestingCase {
    const char* name;
    Ground ground;
    Body body;
    Vector3 groundPosition; // the static actor's translation
    float groundTurn;       // about the world y axis, radians
    float dropX, dropZ;     // in the ground's own frame
    bool sdkDefaultSkin = false;
};

class StaticHullMeshRestingTest : public SdkSceneFixture, public testing::WithParamInterface<RestingCase> {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
    }
    void TearDown() override {
        if (scene != nullptr) {
            m_root->releaseScene(scene);
            scene = nullptr;
        }
        closePhysicsCooking();
        SdkSceneFixture::TearDown();
    }

    PhysicsActor* addStatic(ShapeDescriptor& shape, const Matrix3x4& pose) {
        shape.contactTolerance = skin;
        ActorDescriptor actor;
        actor.worldPose = pose;
        actor.shapes.pushBack(&shape);
        return scene->createActor(actor);
    }
    // The hull of the box [lowX, highX] x [lowY, highY] x [lowZ, highZ].
    PhysicsConvexMesh* cookBoxHull(float lowX, float highX, float lowY, float highY, float lowZ,
                                   float highZ) {
        std::vector<Vector3> points;
        for (int i = 0; i < 8; ++i) {
            points.push_back({(i & 1) ? highX : lowX, (i & 2) ? highY : lowY, (i & 4) ? highZ : lowZ});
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
    PhysicsActor* addSlabHull(const Matrix3x4& pose) {
        ConvexShapeDescriptor shape;
        shape.mesh = cookBoxHull(-float(kGridHalfX), float(kGridHalfX), -1.0f, 0.0f, -float(kGridHalfZ),
                                 float(kGridHalfZ));
        return shape.mesh != nullptr ? addStatic(shape, pose) : nullptr;
    }
    // The plane y = height (the ground's own pose is not applied to it).
    PhysicsActor* addPlane(float height) {
        PlaneShapeDescriptor shape;
        shape.normal = Vector3{0.0f, 1.0f, 0.0f};
        shape.d = height;
        Matrix3x4 identity;
        identity.rotation.setIdentity();
        identity.translation = Vector3{0.0f, 0.0f, 0.0f};
        return addStatic(shape, identity);
    }
    // Unit cells of two triangles each at y = 0; wound to face up, or the other way with the flag that
    // takes each triangle's corners first, third, second.
    PhysicsActor* addGrid(const Matrix3x4& pose, bool flipped) {
        const int nx = 2 * kGridHalfX, nz = 2 * kGridHalfZ;
        std::vector<Vector3> points;
        for (int z = 0; z <= nz; ++z) {
            for (int x = 0; x <= nx; ++x) {
                points.push_back({float(x - kGridHalfX), 0.0f, float(z - kGridHalfZ)});
            }
        }
        std::vector<uint32_t> indices;
        for (int z = 0; z < nz; ++z) {
            for (int x = 0; x < nx; ++x) {
                const uint32_t a = z * (nx + 1) + x, b = a + 1, c = a + nx + 1, d = c + 1;
                if (flipped) {
                    indices.insert(indices.end(), {a, b, c, b, d, c});
                } else {
                    indices.insert(indices.end(), {a, c, b, b, c, d});
                }
            }
        }
        MeshDescription description;
        description.vertexCount = static_cast<uint32_t>(points.size());
        description.triangleCount = static_cast<uint32_t>(indices.size() / 3);
        description.pointStride = sizeof(Vector3);
        description.triangleStride = 3 * sizeof(uint32_t);
        description.points = points.data();
        description.triangles = indices.data();
        description.flags = flipped ? kMeshFlagFlipNormals : 0;
        PhysicsByteStream cooked;
        if (!cookTriangleMesh(description, cooked)) {
            return nullptr;
        }
        TriangleMeshShapeDescriptor shape;
        shape.mesh = m_root->createTriangleMesh(cooked);
        return shape.mesh != nullptr ? addStatic(shape, pose) : nullptr;
    }
    PhysicsActor* addDynamic(Body kind, const Vector3& position) {
        SphereShapeDescriptor sphere;
        sphere.radius = kRestingSphereRadius;
        BoxShapeDescriptor box;
        box.dimensions = Vector3{kRestingBoxHalfExtent, kRestingBoxHalfExtent, kRestingBoxHalfExtent};
        CapsuleShapeDescriptor capsule;
        capsule.radius = kRestingCapsuleRadius;
        capsule.height = kRestingCapsuleHeight;
        ConvexShapeDescriptor hull;
        if (kind == Body::Hull) {
            const float h = kRestingBoxHalfExtent;
            hull.mesh = cookBoxHull(-h, h, -h, h, -h, h);
            if (hull.mesh == nullptr) {
                return nullptr;
            }
        }
        ShapeDescriptor* shapes[] = {&sphere, &box, &capsule, &hull};
        ShapeDescriptor* shape = shapes[static_cast<int>(kind)];
        shape->contactTolerance = skin;
        BodyDescriptor body;
        ActorDescriptor actor;
        // A capsule's axis is its local y: a quarter turn about z lays it along x.
        if (kind == Body::Capsule) {
            actor.worldPose.rotation.setRows(Vector3{0.0f, -1.0f, 0.0f}, Vector3{1.0f, 0.0f, 0.0f},
                                             Vector3{0.0f, 0.0f, 1.0f});
        } else {
            actor.worldPose.rotation.setIdentity();
        }
        actor.worldPose.translation = position;
        actor.shapes.pushBack(shape);
        actor.body = &body;
        actor.density = 1.0f;
        return scene->createActor(actor);
    }

    SdkScene* scene = nullptr;
    float skin = kEngineSkinWidth;
};

TEST_P(StaticHullMeshRestingTest, TheBodyRestsOnTheSurfaceAtItsRadiusOrHalfExtent) {
    const RestingCase& c = GetParam();
    SceneDescriptor descriptor;
    descriptor.gravity = Vector3{0.0f, -9.81f, 0.0f};
    scene = createScene(descriptor);
    ASSERT_NE(scene, nullptr);
    if (c.sdkDefaultSkin) {
        skin = kShapeValueUnset;
    }
    const float shapeSkin = c.sdkDefaultSkin ? m_root->getParameter(kSdkParameterDefaultSkinWidth) : skin;
    const bool meshGround = c.ground == Ground::GridWound || c.ground == Ground::GridFlipped;
    const float sinking = meshGround ? 2.0f * shapeSkin : 0.0f;
    Matrix3x4 groundPose;
    const float cosine = std::cos(c.groundTurn), sine = std::sin(c.groundTurn);
    groundPose.rotation.setRows(Vector3{cosine, 0.0f, sine}, Vector3{0.0f, 1.0f, 0.0f},
                                Vector3{-sine, 0.0f, cosine});
    groundPose.translation = c.groundPosition;
    PhysicsActor* ground = c.ground == Ground::Hull    ? addSlabHull(groundPose)
                           : c.ground == Ground::Plane ? addPlane(c.groundPosition.y)
                                                       : addGrid(groundPose, c.ground == Ground::GridFlipped);
    ASSERT_NE(ground, nullptr);
    // The drop point in world space: the ground's pose applied to (dropX, 0, dropZ).
    const Vector3 onSurface{c.groundPosition.x + cosine * c.dropX + sine * c.dropZ, c.groundPosition.y,
                            c.groundPosition.z - sine * c.dropX + cosine * c.dropZ};
    const float size = c.body == Body::Sphere    ? kRestingSphereRadius
                       : c.body == Body::Capsule ? kRestingCapsuleRadius
                                                 : kRestingBoxHalfExtent;
    PhysicsActor* body =
        addDynamic(c.body, Vector3{onSurface.x, onSurface.y + size + kRestingDropHeight, onSurface.z});
    ASSERT_NE(body, nullptr);
    for (int i = 0; i < kRestingSteps; ++i) {
        stepScene(scene, kRestingStep);
    }
    Vector3 position;
    body->getWorldPosition(position);
    EXPECT_NEAR(position.y, onSurface.y + size - sinking, kRestingTolerance);
    EXPECT_NEAR(position.x, onSurface.x, kRestingTolerance);
    EXPECT_NEAR(position.z, onSurface.z, kRestingTolerance);
}

constexpr float kQuarterTurn = 1.5707963f;

INSTANTIATE_TEST_SUITE_P(
    Drops, StaticHullMeshRestingTest,
    testing::Values(
        RestingCase{"SphereOnHull", Ground::Hull, Body::Sphere, {0, 0, 0}, 0.0f, 0.3f, -0.7f},
        RestingCase{
            "SphereOnMovedTurnedHull", Ground::Hull, Body::Sphere, {3, -1, 2}, kQuarterTurn, -2.2f, 1.1f},
        RestingCase{"BoxOnHull", Ground::Hull, Body::Box, {0, 0, 0}, 0.0f, 0.3f, -0.7f},
        RestingCase{"BoxOnMovedTurnedHull", Ground::Hull, Body::Box, {3, -1, 2}, kQuarterTurn, -2.2f, 1.1f},
        RestingCase{"SphereOnGrid", Ground::GridWound, Body::Sphere, {0, 0, 0}, 0.0f, 0.3f, -0.7f},
        RestingCase{"SphereOnGridAtAVertex", Ground::GridWound, Body::Sphere, {0, 0, 0}, 0.0f, 1.0f, 1.0f},
        RestingCase{"SphereOnMovedTurnedGrid",
                    Ground::GridWound,
                    Body::Sphere,
                    {3, -1, 2},
                    kQuarterTurn,
                    -2.2f,
                    1.1f},
        RestingCase{"SphereOnFlippedGrid", Ground::GridFlipped, Body::Sphere, {0, 0, 0}, 0.0f, 0.3f, -0.7f},
        RestingCase{"SphereOnMovedTurnedFlippedGrid",
                    Ground::GridFlipped,
                    Body::Sphere,
                    {3, -1, 2},
                    kQuarterTurn,
                    -2.2f,
                    1.1f},
        RestingCase{"BoxOnGrid", Ground::GridWound, Body::Box, {0, 0, 0}, 0.0f, 0.3f, -0.7f},
        RestingCase{"BoxOnGridAcrossAnEdge", Ground::GridWound, Body::Box, {0, 0, 0}, 0.0f, 1.0f, 0.5f},
        RestingCase{
            "BoxOnMovedTurnedGrid", Ground::GridWound, Body::Box, {3, -1, 2}, kQuarterTurn, -2.2f, 1.1f},
        RestingCase{"BoxOnFlippedGrid", Ground::GridFlipped, Body::Box, {0, 0, 0}, 0.0f, 0.3f, -0.7f},
        RestingCase{"BoxOnMovedTurnedFlippedGrid",
                    Ground::GridFlipped,
                    Body::Box,
                    {3, -1, 2},
                    kQuarterTurn,
                    -2.2f,
                    1.1f},
        RestingCase{"CapsuleOnHull", Ground::Hull, Body::Capsule, {0, 0, 0}, 0.0f, 0.3f, -0.7f},
        RestingCase{
            "CapsuleOnMovedTurnedHull", Ground::Hull, Body::Capsule, {3, -1, 2}, kQuarterTurn, -2.2f, 1.1f},
        RestingCase{"CapsuleHangingOverTheHullsEdge",
                    Ground::Hull,
                    Body::Capsule,
                    {0, 0, 0},
                    0.0f,
                    float(kGridHalfX) - 0.4f,
                    0.5f},
        RestingCase{"HullOnPlane", Ground::Plane, Body::Hull, {0, 0, 0}, 0.0f, 0.3f, -0.7f},
        RestingCase{"HullOnLoweredPlane", Ground::Plane, Body::Hull, {0, -1, 0}, 0.0f, -2.2f, 1.1f},
        RestingCase{"SphereOnGridWithTheSdkDefaultSkins",
                    Ground::GridWound,
                    Body::Sphere,
                    {0, 0, 0},
                    0.0f,
                    0.3f,
                    -0.7f,
                    true},
        RestingCase{"SphereOnHullWithTheSdkDefaultSkins",
                    Ground::Hull,
                    Body::Sphere,
                    {0, 0, 0},
                    0.0f,
                    0.3f,
                    -0.7f,
                    true}),
    [](const testing::TestParamInfo<RestingCase>& info) { return info.param.name; });

} // namespace
} // namespace vireo::physicssdk
