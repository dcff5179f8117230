// Dynamic spheres and boxes dropped on static cooked geometry in the SDK root's scene, made and stepped as
// an application does (actors from descriptors, cooked hulls and meshes through the root, simulate and the
// blocking fetch): on a convex hull shaped as a slab and on a flat triangle grid (cooked in either winding,
// the flip flag making both face up), each placed by its actor's pose. After two seconds each body rests
// with its centre one radius or one half extent above the surface the test placed, less what the pair is
// meant to sink: a body on a triangle mesh is held at a separation of minus both shapes' skin widths (its
// point contacts aim at the separation plus both skins), a body on a hull a fixed depth of a few
// hundredths of a millimetre whatever the skins. The shapes take the engine's skin width of 0.01, or
// (one row) the bare SDK's default, its parameter 1.
#include "physics-sdk/api/ActorDescriptors.h"
#include "physics-sdk/api/MeshShapes.h"
#include "physics-sdk/api/PhysicsShape.h"
#include "physics-sdk/api/PrimitiveShapes.h"
#include "physics-sdk/api/SdkScene.h"
#include "physics-sdk/api/SharedGeometry.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/MeshDescriptionFlags.h"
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
constexpr float kRestingDropHeight = 1.0f; // of the body's lowest point over the surface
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

enum class Ground { Hull, GridWound, GridFlipped };
enum class Body { Sphere, Box };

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
    PhysicsActor* addSlabHull(const Matrix3x4& pose) {
        std::vector<Vector3> points;
        for (int i = 0; i < 8; ++i) {
            points.push_back({(i & 1) ? float(kGridHalfX) : -float(kGridHalfX), (i & 2) ? 0.0f : -1.0f,
                              (i & 4) ? float(kGridHalfZ) : -float(kGridHalfZ)});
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
        ConvexShapeDescriptor shape;
        shape.mesh = m_root->createConvexMesh(cooked);
        return shape.mesh != nullptr ? addStatic(shape, pose) : nullptr;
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
        sphere.contactTolerance = skin;
        box.contactTolerance = skin;
        BodyDescriptor body;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(kind == Body::Sphere ? static_cast<ShapeDescriptor*>(&sphere) : &box);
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
    const float sinking = c.ground == Ground::Hull ? 0.0f : 2.0f * shapeSkin;
    Matrix3x4 groundPose;
    const float cosine = std::cos(c.groundTurn), sine = std::sin(c.groundTurn);
    groundPose.rotation.setRows(Vector3{cosine, 0.0f, sine}, Vector3{0.0f, 1.0f, 0.0f},
                                Vector3{-sine, 0.0f, cosine});
    groundPose.translation = c.groundPosition;
    PhysicsActor* ground = c.ground == Ground::Hull ? addSlabHull(groundPose)
                                                    : addGrid(groundPose, c.ground == Ground::GridFlipped);
    ASSERT_NE(ground, nullptr);
    // The drop point in world space: the ground's pose applied to (dropX, 0, dropZ).
    const Vector3 onSurface{c.groundPosition.x + cosine * c.dropX + sine * c.dropZ, c.groundPosition.y,
                            c.groundPosition.z - sine * c.dropX + cosine * c.dropZ};
    const float size = c.body == Body::Sphere ? kRestingSphereRadius : kRestingBoxHalfExtent;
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
