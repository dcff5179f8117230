// Shapes resting on a heightfield in a real scene (the SDK root's scene, stepped by simulate and the
// blocking fetch): a flat heightfield made through the scene core's shape record as a static actor, and a
// table of bodies set down on it (a sphere, a capsule lying along x, a unit box, a cube convex hull cooked
// and loaded as the convex shape's mesh, square to the grid and turned an eighth about y) each resting at the
// height of its closed form within the contact tolerance; a sphere over a hole of the heightfield falls
// through; a sphere asleep on the heightfield is tested again when the grid's samples under it change.
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/objects/InteractionSceneLink.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/MaterialCore.h"
#include "physics-sdk/simulation/HeightfieldShape.h"
#include "support/PhysicsByteStream.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace vireo::physicssdk {

namespace {

constexpr float kHeightfieldSceneStep = 1.0f / 60.0f;
// The distance a resting contact may sink into or float above its support.
constexpr float kHeightfieldSceneContactTolerance = 0.02f;
constexpr uint8_t kHeightfieldSceneMaterial = 0;
constexpr uint16_t kHeightfieldSceneHole = 9;

struct HeightfieldRestCase {
    const char* name;
    uint32_t kind;
    float size;       // radius or half extent
    float halfHeight; // capsules
    Quaternion rotation;
    float restHeight;
};

class SceneHeightfieldContactsTest : public SdkSceneFixture,
                                     public testing::WithParamInterface<HeightfieldRestCase> {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
    }
    // The shapes and the root go before the hulls they use, and cooking closes after the hulls.
    void TearDown() override {
        releaseShapes();
        if (m_root != nullptr) {
            m_root->release();
            m_root = nullptr;
        }
        for (auto& hull : hulls) {
            hull->releaseData();
        }
        hulls.clear();
        closePhysicsCooking();
        SdkSceneFixture::TearDown();
    }
    SdkScene* makeScene() {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -9.81f, 0.0f);
        SdkScene* scene = createScene(descriptor);
        if (scene != nullptr) {
            MaterialCore* material = scene->getLowLevelScene()->getMaterial(0);
            material->setCoefficient(0, 0.5f);
            material->setCoefficient(1, 0.5f);
            material->setCoefficient(2, 0.0f);
        }
        return scene;
    }
    // A flat 21 x 21 heightfield at height 0 whose grid spans -10 to 10 on x and z, with the cells whose
    // first corner is (holeRow, holeColumn) and its three neighbours made holes when asked.
    ShapeCore* addFlatHeightfield(SceneCore* scene, bool hole = false) {
        constexpr uint32_t kLines = 21;
        samples.assign(size_t{kLines} * kLines,
                       HeightfieldSample{0, kHeightfieldSceneMaterial, kHeightfieldSceneMaterial});
        if (hole) {
            for (uint32_t r = 9; r <= 10; ++r) {
                for (uint32_t c = 9; c <= 10; ++c) {
                    samples[r * kLines + c].materialAndTessellation = kHeightfieldSceneHole;
                    samples[r * kLines + c].secondMaterial = kHeightfieldSceneHole;
                }
            }
        }
        HeightFieldDescriptor descriptor;
        descriptor.rowCount = kLines;
        descriptor.columnCount = kLines;
        descriptor.sampleStride = sizeof(HeightfieldSample);
        descriptor.samples = samples.data();
        data = std::make_unique<HeightFieldData>();
        EXPECT_TRUE(data->load(descriptor, samples.size() * sizeof(HeightfieldSample)));
        ShapeCreationRecord record;
        record.kind = kShapeHeightfield;
        record.heightField = data.get();
        record.holeMaterial = kHeightfieldSceneHole;
        record.localPosition.set(-10.0f, 0.0f, -10.0f);
        return keepShape(scene->createShape(record));
    }
    // A cube hull of half size h, cooked and loaded (released with the fixture).
    const ConvexMeshData* heightfieldSceneCubeHull(float h) {
        std::vector<Vector3> points;
        for (int i = 0; i < 8; ++i) {
            points.push_back(Vector3{(i & 1) ? h : -h, (i & 2) ? h : -h, (i & 4) ? h : -h});
        }
        MeshDescription description;
        description.vertexCount = 8;
        description.pointStride = sizeof(Vector3);
        description.points = points.data();
        description.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        EXPECT_TRUE(cookConvexMesh(description, cooked));
        hulls.push_back(std::make_unique<ConvexMeshCore>());
        hulls.back()->userObject = hulls.back().get();
        EXPECT_TRUE(hulls.back()->load(cooked));
        return hulls.back().get();
    }
    // A dynamic body of unit mass carrying the shape the record describes (its body is filled in here).
    RigidBodyCore* addRecordBody(SceneCore* scene, const Vector3& position, const Quaternion& orientation,
                                 float inverseInertia, ShapeCreationRecord shape) {
        BodyCoreDescriptor body;
        body.globalPosition = position;
        body.globalOrientation = orientation;
        body.wakeCounter = 0.4f;
        body.inverseMass = 1.0f;
        body.inverseInertia.set(inverseInertia, inverseInertia, inverseInertia);
        body.maxAngularVelocitySq = 49.0f;
        body.sleepLinearVelocitySq = 0.0225f;
        body.sleepAngularVelocitySq = 0.0225f;
        body.solverIterationCount = 8;
        RigidBodyCore* made = scene->createBody(body);
        if (made == nullptr) {
            return nullptr;
        }
        shape.body = made;
        return keepShape(scene->createShape(shape)) != nullptr ? made : nullptr;
    }
    RigidBodyCore* addCaseBody(SceneCore* scene, const HeightfieldRestCase& c, const Vector3& position) {
        if (c.kind == kShapeCapsule) {
            ShapeCreationRecord shape;
            shape.kind = kShapeCapsule;
            shape.radius = c.size;
            shape.halfHeight = c.halfHeight;
            return addRecordBody(scene, position, c.rotation, 4.0f, shape);
        }
        if (c.kind == kShapeConvex) {
            ShapeCreationRecord shape;
            shape.kind = kShapeConvex;
            shape.convexMesh = heightfieldSceneCubeHull(c.size);
            // A solid cube of unit mass and half size h: inertia 2h^2/3 about every axis.
            return addRecordBody(scene, position, c.rotation, 1.5f / (c.size * c.size), shape);
        }
        return addBody(scene, position, c.kind, c.kind == kShapeSphere ? c.size : 0.0f,
                       Vector3{c.size, c.size, c.size}, c.rotation);
    }

    std::vector<HeightfieldSample> samples;
    std::unique_ptr<HeightFieldData> data;
    std::vector<std::unique_ptr<ConvexMeshCore>> hulls;
};

TEST_P(SceneHeightfieldContactsTest, ABodySetDownOnAFlatHeightfieldRestsAtItsClosedFormHeight) {
    const HeightfieldRestCase& c = GetParam();
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    SceneCore* core = scene->getLowLevelScene();
    ShapeCore* ground = addFlatHeightfield(core);
    ASSERT_NE(ground, nullptr);
    ASSERT_NE(ground->lowLevelObjectA, 0u) << "the heightfield has its low-level geometry";
    RigidBodyCore* body = addCaseBody(core, c, Vector3{0.3f, c.restHeight + 0.05f, -0.4f});
    ASSERT_NE(body, nullptr);
    for (uint32_t i = 0; i < 300; ++i) {
        stepScene(scene, kHeightfieldSceneStep);
    }
    const Vector3 rest = body->getPose().position;
    EXPECT_NEAR(rest.y, c.restHeight, kHeightfieldSceneContactTolerance);
    EXPECT_NEAR(rest.x, 0.3f, kHeightfieldSceneContactTolerance);
    EXPECT_NEAR(rest.z, -0.4f, kHeightfieldSceneContactTolerance);
}

// A capsule's axis is its local y: a quarter turn about z lays it along x.
const Quaternion kHeightfieldLying{0.0f, 0.0f, 0.70710678f, 0.70710678f};
// An eighth of a turn about y: a cube's corners then stand over the grid's cell diagonals.
const Quaternion kHeightfieldTurnedAboutY{0.0f, 0.38268343f, 0.0f, 0.92387953f};

INSTANTIATE_TEST_SUITE_P(
    Shapes, SceneHeightfieldContactsTest,
    testing::Values(HeightfieldRestCase{"Sphere", kShapeSphere, 0.5f, 0.0f, {0, 0, 0, 1}, 0.5f},
                    HeightfieldRestCase{"CapsuleLyingAlongX", kShapeCapsule, 0.3f, 0.75f, kHeightfieldLying,
                                        0.3f},
                    HeightfieldRestCase{"UnitBox", kShapeBox, 0.5f, 0.0f, {0, 0, 0, 1}, 0.5f},
                    HeightfieldRestCase{"CubeHull", kShapeConvex, 0.4f, 0.0f, {0, 0, 0, 1}, 0.4f},
                    HeightfieldRestCase{"CubeHullTurnedAboutY", kShapeConvex, 0.4f, 0.0f,
                                        kHeightfieldTurnedAboutY, 0.4f}),
    [](const testing::TestParamInfo<HeightfieldRestCase>& info) { return info.param.name; });

TEST_F(SceneHeightfieldContactsTest, ASphereOverAHoleFallsThroughTheHeightfield) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    SceneCore* core = scene->getLowLevelScene();
    ASSERT_NE(addFlatHeightfield(core, true), nullptr);
    RigidBodyCore* body = addSphereBody(core, Vector3{0.0f, 1.0f, 0.0f}, 0.3f);
    ASSERT_NE(body, nullptr);
    for (uint32_t i = 0; i < 120; ++i) {
        stepScene(scene, kHeightfieldSceneStep);
    }
    EXPECT_LT(body->getPose().position.y, -2.0f);
}

// The samples change with no notice to the shapes on the grid: the sphere's pair still goes through the
// overlap test again (it no longer touches once the ground is far below).
TEST_F(SceneHeightfieldContactsTest, ASleepingSphereIsTestedAgainWhenTheSamplesUnderItChange) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    SceneCore* core = scene->getLowLevelScene();
    ShapeCore* field = addFlatHeightfield(core);
    ASSERT_NE(field, nullptr);
    constexpr float kRadius = 0.3f;
    ShapeCreationRecord sphere;
    sphere.kind = kShapeSphere;
    sphere.radius = kRadius;
    // A solid ball of unit mass: inertia 2r^2/5.
    RigidBodyCore* body =
        addRecordBody(core, Vector3{0.5f, kRadius, 0.5f}, Quaternion{0.0f, 0.0f, 0.0f, 1.0f},
                      2.5f / (kRadius * kRadius), sphere);
    ASSERT_NE(body, nullptr);
    for (uint32_t i = 0; i < 240 && body->isAwake(); ++i) {
        stepScene(scene, kHeightfieldSceneStep);
    }
    ASSERT_FALSE(body->isAwake()) << "the ball comes to rest";
    // A few steps asleep: the pair's last test is of the resting ball.
    for (uint32_t i = 0; i < 5; ++i) {
        stepScene(scene, kHeightfieldSceneStep);
    }
    api::InteractionSceneLink* link = api::interactionSceneLinkOf(core);
    ASSERT_NE(link, nullptr);
    auto* ball = static_cast<ShapeCore*>(body->shapes.at(0));
    const auto touching = [&]() -> int {
        const api::ElementInteraction* found =
            link->getManager().findInteraction(link->elementOf(field), link->elementOf(ball));
        if (found == nullptr || found->kind() > api::kInteractionVolume) {
            return -1;
        }
        return static_cast<const api::CollisionInteraction*>(found)->isTouching() ? 1 : 0;
    };
    ASSERT_EQ(touching(), 1);
    for (HeightfieldSample& sample : samples) {
        sample.height = -2000;
    }
    ASSERT_TRUE(data->modifySamples(0, 0, 21, 21, sizeof(HeightfieldSample), samples.data()));
    stepScene(scene, kHeightfieldSceneStep);
    EXPECT_EQ(touching(), 0) << "the pair is still there and no longer touches";
}

} // namespace

} // namespace vireo::physicssdk
