// Covers kinematic bodies and swept motion: the kinematic bit through the flag setter alone (damping and
// limits, no mass) and through set-kinematic (zero mass, a target record, stored damping back when it ends);
// a target reached in one simulate call, the stop at the next and sleep after that; the last of two
// targets; an orientation target's angular velocity against the axis and angle the test computes; no move
// after the first substep. Sweeps: an unmoved body, the angle cap with the unscaled fast test, the impact
// fractions of the two passes on even and odd steps, the swept bounds, and the axis-angle helper.

#include "GeometryTestScene.h"

#include <cmath>

namespace vireo::physicssdk::geometrytest {
namespace {

using Call = RecordingLowLevelBodyCalls::Call;

class BodyKinematicTest : public GeometryTestScene {
protected:
    std::vector<std::vector<float>> writes(const RigidBodyCore* body, uint32_t property) const {
        std::vector<std::vector<float>> out;
        for (const auto& record : calls.callsOf(Call::SetBytes, static_cast<int32_t>(property))) {
            if (record.handle == body->lowLevelBody) {
                out.push_back(record.payload);
            }
        }
        return out;
    }
};

TEST_F(BodyKinematicTest, TheFlagAloneChangesDampingAndLimitsButNotTheMass) {
    RigidBodyCore* body = makeBody(awakeDescriptor());
    calls.records.clear();
    body->setBodyFlags(body->bodyFlags | kBodyKinematic);
    EXPECT_TRUE(writes(body, kLowLevelBodyMass).empty());
    const auto damping = writes(body, kLowLevelBodyDamping);
    ASSERT_EQ(damping.size(), 1u);
    EXPECT_EQ(damping[0], (std::vector<float>{0.0f, 0.0f}));
    const auto limits = writes(body, kLowLevelBodyVelocityLimits);
    ASSERT_EQ(limits.size(), 1u);
    EXPECT_EQ(limits[0], (std::vector<float>{kBodyLargestFloat, kBodyLargestFloat}));
    EXPECT_EQ(body->forcesPending, 1);
}

TEST_F(BodyKinematicTest, SetKinematicZeroesTheMassAndEndingItRestoresTheStoredDamping) {
    RigidBodyCore* body = makeBody(awakeDescriptor());
    calls.records.clear();
    body->setKinematic(true);
    ASSERT_TRUE(body->isKinematic());
    ASSERT_NE(body->kinematicTarget, nullptr);
    EXPECT_EQ(writes(body, kLowLevelBodyMass).back(), (std::vector<float>{0.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_TRUE(body->hasStateFlag(kBodyStateInChangedList));
    // Changed while kinematic: stored, not sent.
    body->setLinearDamping(0.7f);
    EXPECT_EQ(writes(body, kLowLevelBodyDamping).back(), (std::vector<float>{0.0f, 0.0f}));
    body->setKinematic(false);
    EXPECT_EQ(body->kinematicTarget, nullptr);
    EXPECT_EQ(writes(body, kLowLevelBodyDamping).back(), (std::vector<float>{0.7f, body->angularDamping}));
    EXPECT_EQ(writes(body, kLowLevelBodyMass).back(), (std::vector<float>{0.5f, 1.0f, 2.0f, 3.0f}));
}

TEST_F(BodyKinematicTest, ATargetIsReachedInOneCallThenTheBodyStopsAndItsActorSleeps) {
    RigidBodyCore* body = makeBody(awakeDescriptor());
    body->setKinematic(true);
    scene->inverseSubstepCount = 1.0f;
    scene->currentSubstep = 0;
    body->setKinematicTargetPosition(Vector3{4.0f, 0.0f, 0.0f});
    body->setKinematicTargetPosition(Vector3{10.0f, 0.0f, 0.0f}); // the last target wins
    body->moveToKinematicTarget(0.5f, 2.0f);
    EXPECT_EQ(body->linearVelocity.x, 20.0f);
    EXPECT_TRUE(body->angularVelocity.isZero());
    EXPECT_TRUE(body->hasStateFlag(kBodyStateTargetPending));
    EXPECT_TRUE(body->isAwake());
    body->moveToKinematicTarget(0.5f, 2.0f);
    EXPECT_TRUE(body->linearVelocity.isZero());
    EXPECT_TRUE(body->isAwake());
    body->moveToKinematicTarget(0.5f, 2.0f);
    EXPECT_FALSE(body->isAwake());
    EXPECT_EQ(body->wakeCounter, 0.0f);
}

TEST_F(BodyKinematicTest, AnOrientationTargetTurnsAboutItsAxisAndLaterSubstepsMoveNothing) {
    RigidBodyCore* body = makeBody(awakeDescriptor());
    body->setKinematic(true);
    scene->inverseSubstepCount = 0.5f; // two substeps
    const double angle = 0.8;
    const Quaternion target{0.0f, static_cast<float>(std::sin(angle / 2)), 0.0f,
                            static_cast<float>(std::cos(angle / 2))};
    body->setKinematicTargetOrientation(target);
    scene->currentSubstep = 1;
    body->moveToKinematicTarget(0.1f, 10.0f);
    EXPECT_TRUE(body->angularVelocity.isZero());
    scene->currentSubstep = 0;
    body->moveToKinematicTarget(0.1f, 10.0f);
    // From the identity: about y by 0.8 rad over the call, at 10 per second times the substep share 0.5.
    EXPECT_NEAR(body->angularVelocity.y, angle * 10.0 * 0.5, 1e-4);
    EXPECT_NEAR(body->angularVelocity.x, 0.0, 1e-6);
}

class BodySweepTest : public GeometryTestScene {
protected:
    RigidBodyCore* sweptBody() {
        RigidBodyCore* body = makeBody(awakeDescriptor());
        body->setStateFlag(kBodyStateHasSweptShapes);
        scene->sceneFlags |= kSceneFlagParameterDriven;
        return body;
    }
    float lastSwitch(const RigidBodyCore* body) const {
        float value = -1.0f;
        for (const auto& record : calls.callsOf(Call::SetInt, kLowLevelBodySweptCollision)) {
            if (record.handle == body->lowLevelBody) {
                value = record.payload[0];
            }
        }
        return value;
    }
};

TEST_F(BodySweepTest, AnUnmovedBodyHasZeroSweepsNoFastFlagsAndTheSwitchOn) {
    RigidBodyCore* body = sweptBody();
    body->previousMassPose = body->massPose;
    body->prepareSweep(1.0f / 60.0f, 60.0f);
    EXPECT_TRUE(body->sweepLinear.isZero());
    EXPECT_TRUE(body->sweepAngular.isZero());
    EXPECT_FALSE(body->hasStateFlag(kBodyStateFastLinear | kBodyStateFastAngular));
    EXPECT_EQ(lastSwitch(body), 1.0f);
    // Outside the parameter-driven mode the switch goes off.
    scene->sceneFlags &= ~kSceneFlagParameterDriven;
    body->prepareSweep(1.0f / 60.0f, 60.0f);
    EXPECT_EQ(lastSwitch(body), 0.0f);
}

TEST_F(BodySweepTest, AFastTurnIsCappedAtTheLargestSweptAngleWhileTheFastTestUsesItsSpeed) {
    RigidBodyCore* body = sweptBody();
    const float dt = 1.0f / 60.0f;
    body->previousMassPose.set(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Vector3{0.0f, 0.0f, 0.0f});
    body->massPose.set(Quaternion{0.0f, 0.0f, std::sin(1.5f), std::cos(1.5f)}, Vector3{0.0f, 0.0f, 0.0f});
    body->sweepRadius = 1.0f;
    body->sweepMotionThreshold = 100.0f;
    body->prepareSweep(dt, 1.0f / dt);
    ASSERT_LT(kMaxSweepAngle, 3.0f);
    EXPECT_NEAR(body->sweepAngular.length() * dt, kMaxSweepAngle, 1e-4f);
    // The unscaled speed: 2 sin(1.5) per step (twice the vector part), about 119.7 rad/s, above 100.
    EXPECT_TRUE(body->hasStateFlag(kBodyStateFastAngular));
    EXPECT_FALSE(body->hasStateFlag(kBodyStateFastLinear));
}

TEST_F(BodySweepTest, ImpactFractionsKeepTheSmallestAndTheSecondPassAddsOne) {
    RigidBodyCore* body = sweptBody();
    scene->timeStep = 0.1f;
    body->previousMassPose.set(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Vector3{0.0f, 0.0f, 0.0f});
    body->sweepLinear.set(10.0f, 0.0f, 0.0f);
    scene->stepStamp = 4; // even: the linear pass is first
    EXPECT_TRUE(body->advanceLinearToImpact(0.5f));
    EXPECT_EQ(body->timeOfImpact, 0.5f);
    EXPECT_FLOAT_EQ(body->massPose.position.x, 10.0f * 0.1f * 0.5f);
    EXPECT_FALSE(body->advanceLinearToImpact(0.7f));
    body->timeOfImpact = kBodyLargestFloat;
    scene->stepStamp = 5; // odd: the linear pass is second
    EXPECT_TRUE(body->advanceLinearToImpact(0.5f));
    EXPECT_EQ(body->timeOfImpact, 1.5f);
}

TEST_F(BodySweepTest, SweptBoundsSpanBothPositionsGrownByTheRadius) {
    RigidBodyCore* body = sweptBody();
    MinMaxBox box;
    body->sweepRadius = 0.0f;
    EXPECT_FALSE(body->sweptBounds(box));
    body->sweepRadius = 0.5f;
    body->previousMassPose.position.set(0.0f, 2.0f, 0.0f);
    body->massPose.position.set(1.0f, 1.0f, 0.0f);
    ASSERT_TRUE(body->sweptBounds(box));
    EXPECT_EQ(box.minimum.x, -0.5f);
    EXPECT_EQ(box.maximum.x, 1.5f);
    EXPECT_EQ(box.minimum.y, 0.5f);
    EXPECT_EQ(box.maximum.y, 2.5f);
}

TEST(BodyRotationHelpersTest, AxisAngleOfTheIdentityAndOfAQuarterTurn) {
    Vector3 axis;
    float angle = 1.0f;
    quaternionToAxisAngle(Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, axis, angle);
    EXPECT_EQ(axis.x, 1.0f);
    EXPECT_EQ(angle, 0.0f);
    const Quaternion quarter = quaternionFromAngleAxis(1.5707963f, Vector3{0.0f, 0.0f, 1.0f});
    quaternionToAxisAngle(quarter, axis, angle);
    EXPECT_NEAR(axis.z, 1.0f, 1e-6f);
    EXPECT_NEAR(angle, 1.5707963f, 1e-5f);
    EXPECT_EQ(safeAcos(1.5f), 0.0f);
    EXPECT_NEAR(safeAcos(-2.0f), 3.14159265f, 1e-6f);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
