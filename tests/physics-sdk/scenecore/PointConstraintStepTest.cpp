// Covers point-contact pairs stepped by a real scene through the low level's point constraints: a box held
// by points at its four bottom corners against the world comes to rest at the points' target separation
// and its normal impulses sum to m g dt each step; a sideways push below the friction limit holds it, one
// above slides it at the rate the dynamic friction leaves; a released pair leaves no point in the low level.
// The scene's step finishes the pair (its pair manager keeps it; the test's own routine hands it the points
// before each step): the points persist from step to step, the touch is counted in the step the first
// points come and counted off, with the low-level points gone, in the first step without them.

#include "SceneStepTestScene.h"
#include "physics-sdk/lowlevel/LowLevelPointEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/PointContactPairs.h"
#include "physics-sdk/scenecore/ScenePairManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <new>
#include <vector>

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
        // The scene's pair manager keeps the pair and destroys it with its actor pair.
        ScenePairManager* manager = stepScene->getPairManager();
        ASSERT_NE(manager, nullptr);
        actorPair = new (physicsAllocate(sizeof(ActorPair), kPhysicsTagPairInteraction)) ActorPair();
        actorPair->actors[0] = boxShape->getOwner();
        actorPair->actors[1] = ground->getOwner();
        actorPair->scene = stepScene;
        pair = new (physicsAllocate(sizeof(PointContactPair), kPhysicsTagPairInteraction))
            PointContactPair(boxShape, ground, actorPair, manager);
        ASSERT_TRUE(manager->keepInteraction(pair));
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
    // One step: the routine's points, then the scene's step, which finishes the pair.
    void step(const Vector3* push = nullptr) {
        addCorners();
        if (push != nullptr) {
            box->addForce(push, nullptr, kForceModeAcceleration);
        }
        stepOnce(kDt);
    }
    std::vector<LowLevelHandle> handles() const {
        std::vector<LowLevelHandle> out;
        for (uint32_t i = 0; i < pair->pointConstraints.size(); ++i) {
            out.push_back(pair->pointConstraints[i].handle);
        }
        return out;
    }
    uint32_t livePoints() const {
        uint32_t live = 0;
        forEachSetBit(lowLevelWorld().points().liveBits(), [&](uint32_t) { ++live; });
        return live;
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
    ActorPair* actorPair = nullptr;
    PointContactPair* pair = nullptr;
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
    EXPECT_EQ(livePoints(), 0u) << "no point left live";
    // With its points gone, the box falls freely.
    const float y = box->massPose.position.y;
    stepOnce(kDt);
    EXPECT_LT(box->massPose.position.y, y);
}

TEST_F(PointConstraintStepTest, TheStepKeepsThePersistentPointsAndCountsTheTouchFromItsFirstStep) {
    const uint32_t firstStamp = stepScene->stepStamp;
    step();
    const std::vector<LowLevelHandle> first = handles();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(livePoints(), 4u);
    EXPECT_TRUE(pair->hasTouch(kTouchFound));
    EXPECT_TRUE(pair->hasFlag(kPairFlagTouchMark));
    EXPECT_EQ(pair->touchStartStamp, static_cast<int32_t>(firstStamp));
    EXPECT_EQ(box->touchCount, 1);
    EXPECT_EQ(box->counters[1], 1u) << "one touch with a shape without a body";
    EXPECT_EQ(actorPair->touchingCount, 1u);
    EXPECT_EQ(actorPair->firstTouchStamp, firstStamp);
    for (int n = 0; n < 10; ++n) {
        step();
        EXPECT_EQ(handles(), first) << "the same points matched again in step " << n;
        EXPECT_EQ(livePoints(), 4u);
    }
    EXPECT_EQ(box->touchCount, 1) << "counted once";
    EXPECT_EQ(actorPair->touchingCount, 1u);
}

TEST_F(PointConstraintStepTest, AStepWithoutPointsReleasesThemAndCountsTheTouchOff) {
    for (int n = 0; n < 30; ++n) {
        step();
    }
    ASSERT_EQ(livePoints(), 4u);
    const float y = box->massPose.position.y;
    const float vy = box->linearVelocity.y;
    const uint32_t lostStamp = stepScene->stepStamp;
    stepOnce(kDt);
    EXPECT_EQ(livePoints(), 0u) << "no point of the pair survives a step without points";
    EXPECT_EQ(pair->pointConstraints.size(), 0u);
    EXPECT_FALSE(pair->hasTouch(kTouchFound));
    EXPECT_FALSE(pair->hasFlag(kPairFlagTouchMark));
    EXPECT_EQ(pair->touchEndStamp, static_cast<int32_t>(lostStamp));
    EXPECT_EQ(box->touchCount, 0);
    EXPECT_EQ(box->counters[1], 0u);
    EXPECT_EQ(actorPair->touchingCount, 0u);
    EXPECT_EQ(actorPair->lastTouchStamp, lostStamp);
    // Nothing holds the box in that step: one step of free fall (velocity first, then position).
    EXPECT_NEAR(box->linearVelocity.y, vy - kGravity * kDt, 1e-5f);
    EXPECT_NEAR(box->massPose.position.y, y + (vy - kGravity * kDt) * kDt, 1e-6f);
    // Points coming again are counted again.
    step();
    EXPECT_EQ(livePoints(), 4u);
    EXPECT_EQ(box->touchCount, 1);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
