// The joint base as every kind shares it: each kind's SDK joint between two bodies or a body and the
// world with the shared descriptor fields (actors, user data, thresholds with +infinity as kLargeBound,
// the collision flag, the local frames from the stored anchor and axis, the derived other anchor in the
// other body's space or the world); the frame rules (a zero axis, a loaded one reported and made the x axis,
// an anchor on the axis line, the other body moved before a re-frame, scale of the other body, a derive flag
// cleared); both thresholds reaching a live joint as the SDK takes them; a change of the other body,
// re-activation, setters on an inactive entity, the own body named as the other body, an entity without a
// body; a second build before the first step keeping the built frames; and the bodies' actor changes: a body
// deactivated or destroyed first takes its joints' SDK joints away and gets them back when it has an actor in
// the main scene.

#include "JointTestWorld.h"

#include "support/ReportCapture.h"
#include "world/components/ObjectDestruction.h"

#include <vector>

namespace vireo {
namespace {

using physicssdk::JointDescriptor;

constexpr float kBaseFrameTolerance = 1e-5f;

class JointTest : public JointTestWorld {};

// ---- every kind's SDK joint ----

struct JointKindCase {
    const char* name;
    int32_t classId;
    int32_t sdkType;
};

const JointKindCase kJointKindCases[] = {
    {"hinge", HingeJoint::kClassId, physicssdk::kJointTypeHinge},
    {"fixed", FixedJoint::kClassId, physicssdk::kJointTypeSixAxis},
    {"swing-twist", SwingTwistJoint::kClassId, physicssdk::kJointTypeSixAxis},
    {"six-axis", SixDofJoint::kClassId, physicssdk::kJointTypeSixAxis},
};

TEST_F(JointTest, EveryKindJoinsTwoBodiesWithTheSharedDescriptorFields) {
    for (const JointKindCase& kind : kJointKindCases) {
        SCOPED_TRACE(kind.name);
        RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
        RigidBody* other = makeBox({0.0f, 2.0f, 0.0f});
        Joint* joint = addJointOfClass(kind.classId, own, [&](Joint& j) {
            j.anchor = {0.0f, 1.0f, 0.0f};
            j.axis = {0.0f, 0.0f, 2.0f};
            j.breakingForce = 5.0f;
            j.bodiesCollide = 1;
            j.otherBody = referenceTo(other);
        });
        ASSERT_NE(joint->getSdkJoint(), nullptr);
        EXPECT_EQ(joint->getSdkJoint()->getType(), kind.sdkType);
        EXPECT_EQ(jointOfSdkJoint(joint->getSdkJoint()), joint);
        const JointDescriptor d = liveCommon(*joint);
        EXPECT_EQ(d.actors[0], own->getActor());
        EXPECT_EQ(d.actors[1], other->getActor());
        EXPECT_EQ(d.userData, joint);
        EXPECT_EQ(d.maxForce, 5.0f);
        EXPECT_EQ(d.maxTorque, physicssdk::kLargeBound);
        EXPECT_NE(d.jointFlags & physicssdk::kJointFlagCollision, 0u);
        // The axis is made unit; the anchor is the own body's; the other anchor is derived from it.
        expectNear(d.localAxes[0], {0.0f, 0.0f, 1.0f}, kBaseFrameTolerance);
        expectNear(d.localAxes[1], {0.0f, 0.0f, 1.0f}, kBaseFrameTolerance);
        expectNear(d.localAnchors[0], {0.0f, 1.0f, 0.0f}, kBaseFrameTolerance);
        expectNear(d.localAnchors[1], {0.0f, -1.0f, 0.0f}, kBaseFrameTolerance);
        expectNear(joint->getOtherAnchor(), {0.0f, -1.0f, 0.0f}, kBaseFrameTolerance);
        EXPECT_EQ(sdkJointCount(), 1u);
        destroyEntityHierarchy(own->getEntity());
        destroyEntityHierarchy(other->getEntity());
        EXPECT_EQ(sdkJointCount(), 0u);
    }
}

TEST_F(JointTest, TheBaseNormalIsTheAnchorCrossedWithTheAxis) {
    // n = (-anchor) x axis, made perpendicular to the axis: (0, -1, 0) x (0, 0, 1) = (-1, 0, 0).
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(body, [](HingeJoint& j) {
        j.anchor = {0.0f, 1.0f, 0.0f};
        j.axis = {0.0f, 0.0f, 1.0f};
    });
    const JointDescriptor d = liveCommon(*hinge);
    expectNear(d.localNormals[0], {-1.0f, 0.0f, 0.0f}, kBaseFrameTolerance);
    expectNear(d.localNormals[1], {-1.0f, 0.0f, 0.0f}, kBaseFrameTolerance);
}

TEST_F(JointTest, AJointToTheWorldDerivesItsOtherAnchorAsTheWorldPointOfItsAnchor) {
    const Quaternion turn = axisAngle({0.0f, 1.0f, 0.0f}, radians(90.0f));
    RigidBody* body = makeBox({2.0f, 3.0f, 4.0f});
    transformOf(body->getEntity())->setWorldRotation(turn);
    auto* hinge = addJoint<HingeJoint>(body, [](HingeJoint& j) {
        j.anchor = {1.0f, 0.0f, 0.0f};
        j.axis = {0.0f, 0.0f, 1.0f};
    });
    ASSERT_NE(hinge->getSdkJoint(), nullptr);
    const Vector3 world = Vector3{2.0f, 3.0f, 4.0f} + rotated(turn, {1.0f, 0.0f, 0.0f});
    expectNear(hinge->getOtherAnchor(), world, kBaseFrameTolerance);
    const JointDescriptor d = liveCommon(*hinge);
    EXPECT_EQ(d.actors[1], nullptr);
    expectNear(d.localAnchors[1], world, kBaseFrameTolerance);
    // The world side holds the world axis; the own side the axis in the body's frame.
    expectNear(d.localAxes[1], rotated(turn, {0.0f, 0.0f, 1.0f}), kBaseFrameTolerance);
    expectNear(d.localAxes[0], {0.0f, 0.0f, 1.0f}, kBaseFrameTolerance);
}

TEST_F(JointTest, AZeroAxisIsTheXAxisAndAnAnchorOnTheAxisLineGivesThePerpendicularNormal) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(body, [](HingeJoint& j) {
        j.anchor = {2.0f, 0.0f, 0.0f};
        j.axis = {0.0f, 0.0f, 0.0f};
    });
    const JointDescriptor d = liveCommon(*hinge);
    expectNear(d.localAxes[0], {1.0f, 0.0f, 0.0f}, kBaseFrameTolerance);
    // The perpendicular of (1, 0, 0): (-a.y, a.x, 0) normalised.
    expectNear(d.localNormals[0], {0.0f, 1.0f, 0.0f}, kBaseFrameTolerance);
}

TEST_F(JointTest, SetAnchorAfterTheOtherBodyMovedDerivesTheOtherAnchorInItsCurrentSpace) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    RigidBody* other = makeBox({0.0f, 2.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(own, [&](HingeJoint& j) { j.otherBody = referenceTo(other); });
    transformOf(other->getEntity())->setWorldPosition({3.0f, 2.0f, 1.0f});
    hinge->setAnchor({0.0f, 0.5f, 0.0f});
    // The own anchor's world point (0, 0.5, 0) in the moved body's space.
    const Vector3 expected = Vector3{0.0f, 0.5f, 0.0f} - Vector3{3.0f, 2.0f, 1.0f};
    expectNear(hinge->getOtherAnchor(), expected, kBaseFrameTolerance);
    expectNear(liveCommon(*hinge).localAnchors[1], expected, kBaseFrameTolerance);
}

TEST_F(JointTest, WithoutDerivingTheStoredOtherAnchorIsUsedWithTheOtherBodysScale) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    RigidBody* other = makeBox({0.0f, 2.0f, 0.0f});
    transformOf(other->getEntity())->setLocalScale({2.0f, 2.0f, 2.0f});
    auto* hinge = addJoint<HingeJoint>(own, [&](HingeJoint& j) { j.otherBody = referenceTo(other); });
    hinge->setDeriveOtherAnchor(false);
    const Vector3 stored{0.25f, -0.5f, 0.125f};
    hinge->setOtherAnchor(stored);
    expectNear(hinge->getOtherAnchor(), stored, 0.0f);
    // The stored point is in the other body's scaled space; the actor's frame has no scale.
    expectNear(liveCommon(*hinge).localAnchors[1], stored * 2.0f, kBaseFrameTolerance);
}

TEST_F(JointTest, TheAxisSetterReframesOnlyTheAxesOfTheLiveJoint) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(body, [](HingeJoint& j) { j.anchor = {0.0f, 1.0f, 0.0f}; });
    physicssdk::PhysicsJoint* live = hinge->getSdkJoint();
    hinge->setAxis({0.0f, 0.0f, 3.0f});
    EXPECT_EQ(hinge->getSdkJoint(), live);
    const JointDescriptor d = liveCommon(*hinge);
    expectNear(d.localAxes[0], {0.0f, 0.0f, 1.0f}, kBaseFrameTolerance);
    expectNear(d.localAnchors[0], {0.0f, 1.0f, 0.0f}, kBaseFrameTolerance);
}

// ---- thresholds ----

TEST_F(JointTest, ALiveJointGetsBothThresholdsWithInfinityAsTheLargeBound) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(body);
    float force = 0.0f;
    float torque = 0.0f;
    hinge->getSdkJoint()->getBreakLimits(force, torque);
    EXPECT_EQ(force, physicssdk::kLargeBound);
    EXPECT_EQ(torque, physicssdk::kLargeBound);
    hinge->setBreakingForce(5.0f);
    hinge->getSdkJoint()->getBreakLimits(force, torque);
    EXPECT_EQ(force, 5.0f);
    EXPECT_EQ(torque, physicssdk::kLargeBound);
    hinge->setBreakingTorque(7.0f);
    hinge->setBreakingForce(kJointUnbreakable);
    hinge->getSdkJoint()->getBreakLimits(force, torque);
    EXPECT_EQ(force, physicssdk::kLargeBound);
    EXPECT_EQ(torque, 7.0f);
    // The component keeps what was set.
    EXPECT_EQ(hinge->getBreakingForce(), kJointUnbreakable);
}

// ---- changes of the bodies and of activation ----

TEST_F(JointTest, ChangingTheOtherBodyBuildsTheJointAgainstTheNewBody) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    RigidBody* first = makeBox({0.0f, 2.0f, 0.0f});
    RigidBody* second = makeBox({4.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(own, [&](HingeJoint& j) { j.otherBody = referenceTo(first); });
    hinge->setOtherBody(referenceTo(second));
    ASSERT_NE(hinge->getSdkJoint(), nullptr);
    EXPECT_EQ(sdkJointCount(), 1u);
    const JointDescriptor d = liveCommon(*hinge);
    EXPECT_EQ(d.actors[1], second->getActor());
    expectNear(d.localAnchors[1], {-4.0f, 0.0f, 0.0f}, kBaseFrameTolerance);
    hinge->setOtherBody(ObjectReference());
    EXPECT_EQ(liveCommon(*hinge).actors[1], nullptr);
    EXPECT_EQ(sdkJointCount(), 1u);
}

TEST_F(JointTest, AReactivatedEntityGetsANewJointWithFramesFromItsCurrentPose) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    RigidBody* other = makeBox({0.0f, 2.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(own, [&](HingeJoint& j) { j.otherBody = referenceTo(other); });
    own->getEntity()->setActive(false);
    EXPECT_EQ(hinge->getSdkJoint(), nullptr);
    EXPECT_EQ(sdkJointCount(), 0u);
    transformOf(own->getEntity())->setWorldPosition({1.0f, 0.0f, 0.0f});
    own->getEntity()->setActive(true);
    ASSERT_NE(hinge->getSdkJoint(), nullptr);
    EXPECT_EQ(sdkJointCount(), 1u);
    const JointDescriptor d = liveCommon(*hinge);
    EXPECT_EQ(d.actors[0], own->getActor());
    expectNear(d.localAnchors[1], {1.0f, -2.0f, 0.0f}, kBaseFrameTolerance);
}

TEST_F(JointTest, SettersOnAnInactiveEntityOnlyStore) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f}, false);
    RigidBody* other = makeBox({0.0f, 2.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(own);
    hinge->setAxis({0.0f, 1.0f, 0.0f});
    hinge->setAnchor({0.0f, 0.5f, 0.0f});
    hinge->setBreakingForce(3.0f);
    hinge->setOtherBody(referenceTo(other));
    hinge->setMotorOn(true);
    EXPECT_EQ(hinge->getSdkJoint(), nullptr);
    EXPECT_EQ(sdkJointCount(), 0u);
    EXPECT_EQ(hinge->getAxis(), (Vector3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(hinge->getBreakingForce(), 3.0f);
    EXPECT_EQ(hinge->getOtherBody(), other);
    EXPECT_TRUE(hinge->getMotorOn());
    EXPECT_FALSE(own->isInMainScene());
}

TEST_F(JointTest, TheOwnBodyAsTheOtherBodyMakesNoJointUntilTheLoadCheckClearsIt) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(own);
    {
        ReportCapture reports;
        hinge->setOtherBody(referenceTo(own));
        EXPECT_EQ(hinge->getSdkJoint(), nullptr);
    }
    hinge->validate();
    EXPECT_EQ(hinge->getOtherBody(), nullptr);
    hinge->createOrUpdateJoint();
    EXPECT_NE(hinge->getSdkJoint(), nullptr);
}

TEST_F(JointTest, ALoadedZeroAxisIsReportedOnceAndTakesTheXAxis) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(own);
    hinge->axis = {0.0f, 0.0f, 0.0f};
    ReportCapture reports;
    hinge->validate();
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_TRUE(reports.contains("joint's stored axis (0, 0, 0) has no direction")) << reports.messages[0];
    EXPECT_EQ(hinge->axis.x, 1.0f);
    EXPECT_EQ(hinge->axis.y, 0.0f);
}

TEST_F(JointTest, AJointOnAnEntityWithoutABodyIsReportedAndMakesNoJoint) {
    Entity* entity = makeEntity({0.0f, 0.0f, 0.0f});
    ReportCapture reports;
    auto* hinge =
        static_cast<HingeJoint*>(produceObject(HingeJoint::kClassId, 0, kMemLabelObject, kCreateRegistered));
    hinge->reset();
    entity->attachComponent(hinge);
    EXPECT_EQ(hinge->getSdkJoint(), nullptr);
    EXPECT_EQ(sdkJointCount(), 0u);
    EXPECT_TRUE(reports.contains("needs a rigid body"));
}

TEST_F(JointTest, ASecondBuildBeforeTheFirstStepKeepsTheBuiltFrames) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(body, [](HingeJoint& j) {
        j.anchor = {0.0f, 1.0f, 0.0f};
        j.axis = {0.0f, 0.0f, 1.0f};
    });
    physicssdk::PhysicsJoint* live = hinge->getSdkJoint();
    ASSERT_EQ(live->getState(), kJointStateUnstepped);
    hinge->createOrUpdateJoint();
    EXPECT_EQ(hinge->getSdkJoint(), live);
    JointDescriptor d = liveCommon(*hinge);
    expectNear(d.localAnchors[0], {0.0f, 1.0f, 0.0f}, kBaseFrameTolerance);
    expectNear(d.localAxes[0], {0.0f, 0.0f, 1.0f}, kBaseFrameTolerance);
    stepScene();
    hinge->createOrUpdateJoint();
    d = liveCommon(*hinge);
    expectNear(d.localAnchors[0], {0.0f, 1.0f, 0.0f}, kBaseFrameTolerance);
}

TEST_F(JointTest, ResetKeepsTheThresholdsTheCollisionFlagAndTheOtherBody) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    RigidBody* other = makeBox({0.0f, 2.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(own, [&](HingeJoint& j) {
        j.otherBody = referenceTo(other);
        j.breakingForce = 4.0f;
        j.bodiesCollide = 1;
        j.anchor = {1.0f, 2.0f, 3.0f};
        j.axis = {0.0f, 1.0f, 0.0f};
        j.deriveOtherAnchor = 0;
    });
    hinge->reset();
    // The entity draws nothing, so the anchor goes to its origin.
    EXPECT_EQ(hinge->getAnchor(), (Vector3{0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(hinge->getAxis(), (Vector3{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(hinge->getOtherAnchor(), (Vector3{0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(hinge->getDeriveOtherAnchor());
    EXPECT_EQ(hinge->getBreakingForce(), 4.0f);
    EXPECT_TRUE(hinge->getBodiesCollide());
    EXPECT_EQ(hinge->getOtherBody(), other);
}

// ---- a body's actor changes ----

TEST_F(JointTest, AnOtherBodyDeactivatedTakesTheJointAwayAndGetsItBackWhenActivated) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    RigidBody* other = makeBox({0.0f, 2.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(own, [&](HingeJoint& j) { j.otherBody = referenceTo(other); });
    other->getEntity()->setActive(false);
    EXPECT_FALSE(other->isInMainScene());
    EXPECT_EQ(hinge->getSdkJoint(), nullptr);
    EXPECT_TRUE(hinge->isWaitingForBody());
    EXPECT_EQ(sdkJointCount(), 0u);
    stepScene(3);
    other->getEntity()->setActive(true);
    ASSERT_NE(hinge->getSdkJoint(), nullptr);
    EXPECT_FALSE(hinge->isWaitingForBody());
    const JointDescriptor d = liveCommon(*hinge);
    EXPECT_EQ(d.actors[0], own->getActor());
    EXPECT_EQ(d.actors[1], other->getActor());
    EXPECT_EQ(sdkJointCount(), 1u);
    stepScene(3);
}

TEST_F(JointTest, ADestroyedBodyTakesTheJointsOnItsActorAway) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    RigidBody* other = makeBox({0.0f, 2.0f, 0.0f});
    auto* onOwn = addJoint<HingeJoint>(own, [&](HingeJoint& j) { j.otherBody = referenceTo(other); });
    RigidBody* third = makeBox({0.0f, -2.0f, 0.0f});
    auto* onThird = addJoint<FixedJoint>(third, [&](FixedJoint& j) { j.otherBody = referenceTo(other); });
    EXPECT_EQ(sdkJointCount(), 2u);
    destroyEntityHierarchy(other->getEntity());
    EXPECT_EQ(onOwn->getSdkJoint(), nullptr);
    EXPECT_EQ(onThird->getSdkJoint(), nullptr);
    EXPECT_EQ(sdkJointCount(), 0u);
    EXPECT_EQ(onOwn->getOtherBody(), nullptr);
    stepScene(2);
    // A later build holds to the world.
    onOwn->createOrUpdateJoint();
    ASSERT_NE(onOwn->getSdkJoint(), nullptr);
    EXPECT_EQ(liveCommon(*onOwn).actors[1], nullptr);
    destroyEntityHierarchy(own->getEntity());
    EXPECT_EQ(sdkJointCount(), 0u);
}

TEST_F(JointTest, AJointWhoseOwnBodyIsDestroyedKeepsNoJointAndReportsTheMissingBody) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(own);
    destroyObjectImmediately(own, true);
    EXPECT_EQ(hinge->getSdkJoint(), nullptr);
    EXPECT_EQ(sdkJointCount(), 0u);
    ReportCapture reports;
    hinge->createOrUpdateJoint();
    EXPECT_EQ(hinge->getSdkJoint(), nullptr);
    EXPECT_TRUE(reports.contains("needs a rigid body"));
}

} // namespace
} // namespace vireo
