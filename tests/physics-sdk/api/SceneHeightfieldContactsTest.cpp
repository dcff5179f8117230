// Shapes resting on a heightfield in a real scene (the SDK root's scene, stepped by simulate and the
// blocking fetch): a flat heightfield made through the scene core's shape record as a static actor, and a
// table of bodies set down on it (a sphere, a capsule lying along x, a unit box) each resting at the height
// of its closed form within the contact tolerance; a sphere over a hole of the heightfield falls through.
#include "physics-sdk/geometry/HeightFieldData.h"
#include "physics-sdk/geometry/MaterialCore.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/simulation/HeightfieldShape.h"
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
    RigidBodyCore* addCapsuleBody(SceneCore* scene, const Vector3& position, float radius, float halfHeight,
                                  const Quaternion& orientation) {
        BodyCoreDescriptor body;
        body.globalPosition = position;
        body.globalOrientation = orientation;
        body.wakeCounter = 0.4f;
        body.inverseMass = 1.0f;
        body.inverseInertia.set(4.0f, 4.0f, 4.0f);
        body.maxAngularVelocitySq = 49.0f;
        body.sleepLinearVelocitySq = 0.0225f;
        body.sleepAngularVelocitySq = 0.0225f;
        body.solverIterationCount = 8;
        RigidBodyCore* made = scene->createBody(body);
        if (made == nullptr) {
            return nullptr;
        }
        ShapeCreationRecord shape;
        shape.kind = kShapeCapsule;
        shape.body = made;
        shape.radius = radius;
        shape.halfHeight = halfHeight;
        keepShape(scene->createShape(shape));
        return made;
    }
    RigidBodyCore* addCaseBody(SceneCore* scene, const HeightfieldRestCase& c, const Vector3& position) {
        if (c.kind == kShapeCapsule) {
            return addCapsuleBody(scene, position, c.size, c.halfHeight, c.rotation);
        }
        return addBody(scene, position, c.kind, c.kind == kShapeSphere ? c.size : 0.0f,
                       Vector3{c.size, c.size, c.size}, c.rotation);
    }

    std::vector<HeightfieldSample> samples;
    std::unique_ptr<HeightFieldData> data;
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

INSTANTIATE_TEST_SUITE_P(
    Shapes, SceneHeightfieldContactsTest,
    testing::Values(HeightfieldRestCase{"Sphere", kShapeSphere, 0.5f, 0.0f, {0, 0, 0, 1}, 0.5f},
                    HeightfieldRestCase{"CapsuleLyingAlongX", kShapeCapsule, 0.3f, 0.75f, kHeightfieldLying,
                                        0.3f},
                    HeightfieldRestCase{"UnitBox", kShapeBox, 0.5f, 0.0f, {0, 0, 0, 1}, 0.5f}),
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

} // namespace

} // namespace vireo::physicssdk
