// Covers the six-axis joint object through the real scene: its descriptor reaches the scene core's six-axis
// class (per-axis motion, the limit and drive records, the projection values), an all-locked six-axis joint
// to the world holds its body's pose while the scene steps under gravity, and a drive target set through
// the joint object moves the body to it, and the joint's descriptor reads back its flag word.

#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/objects/SixAxisJoint.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/simulation/ArticulatedCoreJoints.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo::physicssdk {
namespace {

constexpr float kSixAxisSceneStep = 1.0f / 60.0f;

class SdkSceneSixAxisJointTest : public SdkSceneFixture {
protected:
    SdkScene* makeScene(float gravity) {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, -gravity, 0.0f);
        return createScene(descriptor);
    }
    static PhysicsActor* addBox(SdkScene* scene, const Vector3& position) {
        BoxShapeDescriptor box;
        box.dimensions.set(0.2f, 0.2f, 0.2f);
        BodyDescriptor body;
        body.mass = 1.0f;
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(&box);
        actor.body = &body;
        return scene->createActor(actor);
    }
    static RigidBodyCore* bodyOf(PhysicsActor* actor) { return api::sceneBodyOf(actor->getBodyCore()); }
    // A six-axis joint from the world to the actor at its centre, joint axis z (the frame's x), every axis
    // locked.
    static SixAxisJointDescriptor lockedToWorld(PhysicsActor* actor, const Vector3& centre) {
        SixAxisJointDescriptor d;
        d.actors[1] = actor;
        d.localAnchors[0] = centre;
        d.linearMotionX = d.linearMotionY = d.linearMotionZ = kAxisLocked;
        d.swingMotionA = d.swingMotionB = d.twistMotion = kAxisLocked;
        return d;
    }
};

TEST_F(SdkSceneSixAxisJointTest, TheDescriptorReachesTheSceneCoresSixAxisClass) {
    SdkScene* scene = makeScene(0.0f);
    ASSERT_NE(scene, nullptr);
    PhysicsActor* actor = addBox(scene, Vector3{0, 0, 0});
    ASSERT_NE(actor, nullptr);
    SixAxisJointDescriptor d = lockedToWorld(actor, Vector3{0, 0, 0});
    d.linearMotionY = kAxisLimited;
    d.translationLimit = AxisLimit{0.3f, 0.1f, 0.0f, 0.0f};
    d.twistMotion = kAxisFree;
    d.swingMotionA = kAxisLimited;
    d.swingLimitA = AxisLimit{0.4f, 0.0f, 0.0f, 0.0f};
    d.driveTwist = AxisDrive{1, 20.0f, 2.0f, 50.0f};
    d.correctionMode = 2;
    d.correctionDistance = 0.05f;
    ASSERT_NE(scene->createJoint(d), nullptr);
    auto* core = dynamic_cast<SixAxisCoreJoint*>(scene->getLowLevelScene()->jointListHead);
    ASSERT_NE(core, nullptr);
    EXPECT_EQ(core->getLinearMotion(0), kJointMotionLocked);
    EXPECT_EQ(core->getLinearMotion(1), kJointMotionLimited);
    EXPECT_EQ(core->getAngularMotion(0), kJointMotionFree);    // twist
    EXPECT_EQ(core->getAngularMotion(1), kJointMotionLimited); // swing 1
    EXPECT_EQ(core->getAngularMotion(2), kJointMotionLocked);  // swing 2
    EXPECT_EQ(core->getLinearLimit().value, 0.3f);
    EXPECT_EQ(core->getLinearLimit().restitution, 0.1f);
    EXPECT_EQ(core->getSwing1Limit().value, 0.4f);
    EXPECT_EQ(core->getTwistDrive().driveType, 1u);
    EXPECT_EQ(core->getTwistDrive().spring, 20.0f);
    EXPECT_EQ(core->getTwistDrive().forceLimit, 50.0f);
    float distance = 0.0f, angle = 0.0f;
    core->getProjection(distance, angle);
    EXPECT_EQ(distance, 0.05f);
    stepScene(scene, kSixAxisSceneStep);
    EXPECT_NE(core->getSolverJoint(), 0u);
}

TEST_F(SdkSceneSixAxisJointTest, AnAllLockedJointHoldsItsBodyAndADriveTargetMovesIt) {
    SdkScene* scene = makeScene(9.81f);
    ASSERT_NE(scene, nullptr);
    const Vector3 start{0.5f, 1.0f, 0.0f};
    PhysicsActor* held = addBox(scene, start);
    ASSERT_NE(held, nullptr);
    PhysicsJoint* joint = scene->createJoint(lockedToWorld(held, start));
    ASSERT_NE(joint, nullptr);
    for (int step = 0; step < 120; ++step) {
        stepScene(scene, kSixAxisSceneStep);
    }
    Vector3 drift;
    bodyOf(held)->massPose.position.subtractInto(drift, start);
    EXPECT_LT(drift.length(), 1e-3) << "the locked joint held the body against gravity";

    // Free along the joint axis (world z) with a position drive; the target set through the joint object.
    PhysicsActor* driven = addBox(scene, Vector3{3, 0, 0});
    SixAxisJointDescriptor d = lockedToWorld(driven, Vector3{3, 0, 0});
    d.linearMotionX = kAxisFree;
    d.driveLinearX = AxisDrive{1, 40.0f, 12.0f, kLargeBound};
    auto* six = static_cast<PhysicsSixAxisJoint*>(scene->createJoint(d));
    ASSERT_NE(six, nullptr);
    six->setDriveTargetPosition(Vector3{0.25f, 0, 0});
    for (int step = 0; step < 600; ++step) {
        stepScene(scene, kSixAxisSceneStep);
    }
    EXPECT_NEAR(bodyOf(driven)->massPose.position.z, 0.25f, 1e-2);
    EXPECT_NEAR(bodyOf(driven)->massPose.position.y, 0.0f, 1e-3);
}

TEST_F(SdkSceneSixAxisJointTest, TheJointReadsBackItsFlagWord) {
    SdkScene* scene = makeScene(0.0f);
    ASSERT_NE(scene, nullptr);
    PhysicsActor* actor = addBox(scene, Vector3{0, 0, 0});
    ASSERT_NE(actor, nullptr);
    SixAxisJointDescriptor d = lockedToWorld(actor, Vector3{0, 0, 0});
    d.swingMotionA = d.swingMotionB = d.twistMotion = kAxisLimited;
    d.sixAxisFlags = kSixAxisFlagOrientationDrive;
    PhysicsJoint* joint = scene->createJoint(d);
    ASSERT_NE(joint, nullptr);
    SixAxisJointDescriptor out;
    joint->writeDescriptor(out);
    EXPECT_EQ(out.sixAxisFlags, kSixAxisFlagOrientationDrive);
    // Loaded back as read, the word stays.
    joint->applyDescriptor(out);
    SixAxisJointDescriptor again;
    joint->writeDescriptor(again);
    EXPECT_EQ(again.sixAxisFlags, kSixAxisFlagOrientationDrive);
}

} // namespace
} // namespace vireo::physicssdk
