// Covers point-contact pairs stepped by a real scene through the low level's point constraints: a box held
// by points at its four bottom corners against the world comes to rest at the points' target separation
// and its normal impulses sum to m g dt each step; a sideways push below the friction limit holds it, one
// above slides it at the rate the dynamic friction leaves; a released pair leaves no point in the low level.

#include "SceneStepTestScene.h"
#include "physics-sdk/geometry/ContactReports.h"
#include "physics-sdk/geometry/PointContactPairs.h"
#include "physics-sdk/lowlevel/LowLevelPointEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vireo::physicssdk::geometrytest {
namespace {

constexpr float kDt = 1.0f / 60.0f;
constexpr float kGravity = 9.81f;
constexpr float kHalf = 0.5f;
constexpr float kMass = 2.0f;
constexpr float kSkin = 0.01f;

class PointConstraintStepTest : public SceneStepTestScene {
protected:
    void SetUp() override {
        SceneStepTestScene::SetUp();
        makeStepScene(Vector3{0.0f, -kGravity, 0.0f});
        shapeSkinWidth = kSkin;
        // Resting where the corners' separation takes both skins: the points' target separation is 0 there.
        restY = kHalf - 2.0f * kSkin;
        box = makeBody(
            boxBodyDescriptor(Vector3{kHalf, kHalf, kHalf}, Vector3{0.0f, restY - 0.004f, 0.0f}, kMass));
        boxShape = makeBoxShape(box, Vector3{kHalf, kHalf, kHalf});
        // The world side of the pair: a static shape far off, so the scene's own box contacts never pair it
        // with the box and the pair's points alone hold the box.
        ground = makeStaticBox(Vector3{1.0f, 1.0f, 1.0f}, Vector3{0.0f, -100.0f, 0.0f});
        manager.scene = stepScene;
        actorPair.actors[0] = boxShape->getOwner();
        actorPair.actors[1] = ground->getOwner();
        actorPair.scene = stepScene;
        pair = std::make_unique<PointContactPair>(boxShape, ground, &actorPair, &manager);
    }
    void TearDown() override {
        pair.reset();
        actorPair.stream.stream.destroy();
        manager.reportList.release();
        SceneStepTestScene::TearDown();
    }

    // The test's own collision routine: the box's four bottom corners against the plane y = 0, normal up
    // (from the world to the box), each separation the corner's height.
    void addCorners() {
        const RigidPose& pose = box->massPose;
        for (float x : {-kHalf, kHalf}) {
            for (float z : {-kHalf, kHalf}) {
                Vector3 corner = pose.rotation.rotateVector(Vector3{x, -kHalf, z});
                corner.addInPlace(pose.position);
                pair->addContactPoint(boxShape, ground, corner.y, corner, Vector3{0.0f, 1.0f, 0.0f}, 0, 0);
            }
        }
    }
    // One step of the pair's work and the scene's.
    void step(const Vector3* push = nullptr) {
        addCorners();
        pair->finishStep();
        if (push != nullptr) {
            box->addForce(push, nullptr, kForceModeAcceleration);
        }
        stepOnce(kDt);
        pair->releaseInactivePointConstraints();
    }
    // The normal impulses of the pair's points in the last solve.
    float normalImpulseSum() const {
        float sum = 0.0f;
        for (uint32_t i = 0; i < pair->pointConstraints.size(); ++i) {
            sum += getLowLevelPointVector(pair->pointConstraints[i].handle, kPointVectorImpulse).x;
        }
        return sum;
    }
    DynamicsWorld& lowLevelWorld() const {
        return *findSceneByHandle(stepScene->getLowLevelScene())->dynamics();
    }

    float restY = 0.0f;
    RigidBodyCore* box = nullptr;
    ShapeCore* boxShape = nullptr;
    ShapeCore* ground = nullptr;
    PairManager manager{nullptr};
    ActorPair actorPair;
    std::unique_ptr<PointContactPair> pair;
};

TEST_F(PointConstraintStepTest,
       ABoxOnFourCornerPointsRestsAtTheTargetSeparationAndItsImpulsesCarryItsWeight) {
    step();
    ASSERT_EQ(pair->pointConstraints.size(), 4u);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_NE(pair->pointConstraints[i].handle, 0u) << "the low level made point " << i;
    }
    for (int n = 0; n < 180; ++n) {
        step();
    }
    EXPECT_NEAR(box->massPose.position.y, restY, 1e-4f) << "pushed out to the target separation";
    EXPECT_NEAR(box->linearVelocity.y, 0.0f, 1e-3f);
    const float weight = kMass * kGravity * kDt;
    for (int n = 0; n < 5; ++n) {
        step();
        EXPECT_NEAR(normalImpulseSum(), weight, 1e-3f * weight) << "step " << n;
    }
    // The box stands level: the four corners share the weight alike.
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(getLowLevelPointVector(pair->pointConstraints[i].handle, kPointVectorImpulse).x,
                    weight / 4.0f, 0.05f * weight);
    }
}

// Pushes as a share of the friction limit, the expected sideways speed after the steps from the closed form
// (F / m - mu g) t, or 0 when the push stays below the limit.
struct PushCase {
    const char* name;
    float shareOfLimit;
};

class PointConstraintPushTest : public PointConstraintStepTest,
                                public ::testing::WithParamInterface<PushCase> {};

TEST_P(PointConstraintPushTest, ASidewaysPushHoldsBelowTheFrictionLimitAndSlidesAboveIt) {
    for (int n = 0; n < 60; ++n) {
        step();
    }
    const float startX = box->massPose.position.x;
    const float limit = kStepFriction * kMass * kGravity;
    const Vector3 push{GetParam().shareOfLimit * limit, 0.0f, 0.0f};
    constexpr int kSteps = 60;
    for (int n = 0; n < kSteps; ++n) {
        step(&push);
    }
    const float moved = box->massPose.position.x - startX;
    if (GetParam().shareOfLimit < 1.0f) {
        EXPECT_NEAR(moved, 0.0f, 1e-3f) << "static friction holds the box";
        EXPECT_NEAR(box->linearVelocity.x, 0.0f, 1e-3f);
    } else {
        const float expected = (push.x / kMass - kStepFriction * kGravity) * kSteps * kDt;
        EXPECT_NEAR(box->linearVelocity.x, expected, 0.01f * expected) << "sliding at the dynamic friction";
        EXPECT_GT(moved, 0.1f);
    }
    EXPECT_NEAR(box->massPose.position.y, restY, 2e-3f) << "it stays on its points";
}

INSTANTIATE_TEST_SUITE_P(Pushes, PointConstraintPushTest,
                         ::testing::Values(PushCase{"HalfTheLimit", 0.5f},
                                           PushCase{"ThreeHalvesTheLimit", 1.5f}),
                         [](const ::testing::TestParamInfo<PushCase>& info) { return info.param.name; });

TEST_F(PointConstraintStepTest, ReleasingThePairsPointsLeavesNoPointInTheLowLevel) {
    step();
    ASSERT_EQ(pair->pointConstraints.size(), 4u);
    const LowLevelHandle first = pair->pointConstraints[0].handle;
    EXPECT_NE(lowLevelWorld().findPoint(first), nullptr);
    pair->releasePointConstraints();
    EXPECT_EQ(lowLevelWorld().findPoint(first), nullptr);
    uint32_t live = 0;
    forEachSetBit(lowLevelWorld().points().liveBits(), [&](uint32_t) { ++live; });
    EXPECT_EQ(live, 0u) << "no point left live";
    // With its points gone, the box falls freely.
    const float y = box->massPose.position.y;
    stepOnce(kDt);
    EXPECT_LT(box->massPose.position.y, y);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
