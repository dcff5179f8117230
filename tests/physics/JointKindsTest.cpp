// The four joint kinds over the SDK: the hinge's descriptor in radians (motor, spring, limits exchanged
// with their coefficients, limits clamped and reported at each conversion, the flag word replaced by a
// build and kept by the single setters, the motor re-sent with the limits), a door turned by a stored
// motor at its target speed; the fixed joint's locked motions, a body held against gravity and two bodies
// kept at their offset; the swing-twist joint's descriptor (exchanged twist records, swing radians, the
// shared drive settings), its drive target orientation in the joint's frame, the swing and twist limits
// holding a spun body, the load check's clamps; the six-axis joint's descriptor field for field, the
// exchanged bodies' actor order and frames, axes given in world space, motion setters on a broken joint,
// a broken joint replaced by its next build, a translation limit holding, and setters refusing unknown
// motions; and the break of a joint through the scene's break callback, delivered once.
// The hinge's motor against its limits: doors driven into either limit stay within it; a motor slower than
// the rest speed keeps its body awake until a limit holds it.

#include "JointTestWorld.h"

#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"
#include "world/components/ObjectDestruction.h"

#include <cmath>

namespace vireo {
namespace {

using physicssdk::HingeJointDescriptor;
using physicssdk::JointDescriptor;
using physicssdk::SixAxisJointDescriptor;

constexpr float kKindsValueTolerance = 1e-6f;
constexpr float kKindsFrameTolerance = 1e-5f;

// The Hamilton product a b of (x, y, z, w) quaternions, written out for the expectations.
Quaternion kindsHamilton(const Quaternion& a, const Quaternion& b) {
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quaternion kindsConjugate(const Quaternion& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// The angle (degrees) between two unit vectors.
float kindsDegreesBetween(const Vector3& a, const Vector3& b) {
    const float c = std::fmax(-1.0f, std::fmin(1.0f, dotVector3(a, b)));
    return static_cast<float>(std::acos(c) * 180.0 / 3.14159265358979323846);
}

class JointKindsTest : public JointTestWorld {};

// ---- hinge ----

TEST_F(JointKindsTest, TheHingeDescriptorCarriesItsSettingsInRadians) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(body, [](HingeJoint& j) {
        j.motorSettings = {90.0f, 50.0f, 1};
        j.springSettings = {3.0f, 0.5f, 45.0f};
        j.angleLimits = {-30.0f, 0.1f, 0.2f, 60.0f, 0.3f, 0.4f};
        j.motorOn = 1;
        j.springOn = 1;
    });
    const HingeJointDescriptor d = liveDescriptor<HingeJointDescriptor>(*hinge);
    EXPECT_NEAR(d.motor.targetVelocity, radians(90.0f), kKindsValueTolerance);
    EXPECT_EQ(d.motor.maxForce, 50.0f);
    EXPECT_EQ(d.motor.motorFlag, 1);
    EXPECT_EQ(d.spring.stiffness, 3.0f);
    EXPECT_EQ(d.spring.damping, 0.5f);
    EXPECT_NEAR(d.spring.springTarget, radians(45.0f), kKindsValueTolerance);
    EXPECT_NEAR(d.limits.low.value, radians(-30.0f), kKindsValueTolerance);
    EXPECT_EQ(d.limits.low.coefficient1, 0.1f);
    EXPECT_EQ(d.limits.low.coefficient2, 0.2f);
    EXPECT_NEAR(d.limits.high.value, radians(60.0f), kKindsValueTolerance);
    EXPECT_EQ(d.limits.high.coefficient1, 0.3f);
    EXPECT_EQ(d.limits.high.coefficient2, 0.4f);
    EXPECT_EQ(d.hingeFlags, physicssdk::kHingeFlagMotor | physicssdk::kHingeFlagSpring);
}

TEST_F(JointKindsTest, ReversedHingeLimitsAreExchangedWithTheirCoefficients) {
    const physicssdk::JointLimitPair limits = convertHingeLimits({30.0f, 0.1f, 0.2f, -30.0f, 0.3f, 0.4f});
    EXPECT_NEAR(limits.low.value, radians(-30.0f), kKindsValueTolerance);
    EXPECT_EQ(limits.low.coefficient1, 0.3f);
    EXPECT_EQ(limits.low.coefficient2, 0.4f);
    EXPECT_NEAR(limits.high.value, radians(30.0f), kKindsValueTolerance);
    EXPECT_EQ(limits.high.coefficient1, 0.1f);
    EXPECT_EQ(limits.high.coefficient2, 0.2f);
}

TEST_F(JointKindsTest, AHingeLimitOutsideTheRangeIsClampedAndReportedAtEveryConversion) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(body);
    ReportCapture reports;
    hinge->setAngleLimits({-200.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f});
    EXPECT_EQ(reports.count(), 1u);
    hinge->createOrUpdateJoint();
    EXPECT_EQ(reports.count(), 2u);
    EXPECT_EQ(hinge->getAngleLimits().lowAngle, -200.0f);
    physicssdk::JointLimitPair live;
    static_cast<physicssdk::PhysicsHingeJoint*>(hinge->getSdkJoint())->getLimits(live);
    EXPECT_NEAR(live.low.value, radians(kHingeAngleMin), kKindsValueTolerance);
    // Both ends out of range: one report each.
    convertHingeLimits({-300.0f, 0.0f, 0.0f, 300.0f, 0.0f, 0.0f});
    EXPECT_EQ(reports.count(), 4u);
}

TEST_F(JointKindsTest, SettingTheHingeLimitsOnALiveJointSendsTheMotorAgain) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(body);
    hinge->motorSettings = {45.0f, 20.0f, 0};
    hinge->setAngleLimits({-10.0f, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f});
    physicssdk::MotorRecord motor;
    static_cast<physicssdk::PhysicsHingeJoint*>(hinge->getSdkJoint())->getMotor(motor);
    EXPECT_NEAR(motor.targetVelocity, radians(45.0f), kKindsValueTolerance);
    EXPECT_EQ(motor.maxForce, 20.0f);
}

TEST_F(JointKindsTest, AHingeBuildReplacesTheFlagWordWhileTheSwitchSettersKeepItsOtherBits) {
    constexpr uint32_t kForeignBit = 0x10;
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(body);
    auto* live = static_cast<physicssdk::PhysicsHingeJoint*>(hinge->getSdkJoint());
    live->setFlags(kForeignBit);
    hinge->setMotorOn(true);
    EXPECT_EQ(live->getFlags(), kForeignBit | physicssdk::kHingeFlagMotor);
    hinge->setMotorOn(false);
    hinge->setLimitsOn(true);
    EXPECT_EQ(live->getFlags(), kForeignBit | physicssdk::kHingeFlagLimits);
    hinge->createOrUpdateJoint();
    EXPECT_EQ(static_cast<physicssdk::PhysicsHingeJoint*>(hinge->getSdkJoint())->getFlags(),
              physicssdk::kHingeFlagLimits);
}

TEST_F(JointKindsTest, TheHingeCollisionSetterRewritesTheLiveFlag) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    RigidBody* other = makeBox({0.0f, 2.0f, 0.0f});
    auto* hinge = addJoint<HingeJoint>(own, [&](HingeJoint& j) { j.otherBody = referenceTo(other); });
    EXPECT_EQ(liveCommon(*hinge).jointFlags & physicssdk::kJointFlagCollision, 0u);
    hinge->setBodiesCollide(true);
    EXPECT_NE(liveCommon(*hinge).jointFlags & physicssdk::kJointFlagCollision, 0u);
    EXPECT_TRUE(hinge->getBodiesCollide());
}

TEST_F(JointKindsTest, AHingeWithoutALiveJointAnswersZero) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f}, false);
    auto* hinge = addJoint<HingeJoint>(body);
    EXPECT_EQ(hinge->getAngle(), 0.0f);
    EXPECT_EQ(hinge->getAngularVelocity(), 0.0f);
}

TEST_F(JointKindsTest, AStoredHingeMotorTurnsADoorAtItsTargetSpeed) {
    constexpr float kTargetSpeed = 90.0f; // degrees per second
    // The door's stored form: hinged at its left edge about the vertical, its motor on.
    HingeJoint stored(kMemLabelObject, kCreateRegistered);
    stored.reset();
    stored.anchor = {-0.5f, 0.0f, 0.0f};
    stored.axis = {0.0f, 1.0f, 0.0f};
    stored.setMotorSettings({kTargetSpeed, 100.0f, 0});
    stored.setMotorOn(true);
    DynamicArray<uint8_t> bytes = writeObjectStream(stored, 0);

    RigidBody* door = makeBox({0.5f, 0.0f, 0.0f}, true, {1.0f, 2.0f, 0.1f});
    door->setGravityEnabled(false);
    auto* hinge =
        static_cast<HingeJoint*>(produceObject(HingeJoint::kClassId, 0, kMemLabelObject, kCreateRegistered));
    ASSERT_TRUE(readObjectStream(*hinge, bytes));
    hinge->validate();
    door->getEntity()->attachComponent(hinge);
    ASSERT_NE(hinge->getSdkJoint(), nullptr);
    const Vector3 hingePoint{0.0f, 0.0f, 0.0f};
    float previous = hinge->getAngle();
    constexpr int kSteps = 50;
    for (int i = 0; i < kSteps; ++i) {
        stepScene();
        const float angle = hinge->getAngle();
        EXPECT_GT(angle, previous);
        // Never faster than the motor's target.
        EXPECT_LE(angle - previous, kTargetSpeed * kStep * 1.01f);
        previous = angle;
    }
    EXPECT_NEAR(previous, kTargetSpeed * kStep * kSteps, 1.0f);
    // The door turned about its edge: its centre stays half a width from the hinge.
    EXPECT_NEAR(lengthVector3(door->getPosition() - hingePoint), 0.5f, 1e-3f);
}

// A door hinged to the world at its left edge about the vertical, turned by its motor against one of its
// limits under gravity (the sample game's yard door, and its mirror images and a strong motor).
struct HingeLimitCase {
    const char* name;
    float targetSpeed; // degrees per second
    float maxForce;
    float lowAngle, highAngle; // degrees
};

constexpr HingeLimitCase kHingeLimitCases[] = {
    {"the yard door opening to its upper limit", 60.0f, 2.0f, 0.0f, 100.0f},
    {"a door closing to its lower limit", -60.0f, 2.0f, -100.0f, 0.0f},
    {"a strong motor against a narrow range", 90.0f, 50.0f, -30.0f, 45.0f},
    {"a strong motor turning backwards into the lower limit", -90.0f, 50.0f, -45.0f, 30.0f},
};

// The hinge angle (degrees) of a joint whose own body is the door and whose other side is the world,
// both frames alike at the start: the world's turn about the axis seen from the door, that is the
// door's own turn negated.
float kindsHingeAngleOfDoor(const Quaternion& door, const Vector3& unitAxis) {
    // q and -q are the same turn: the one with w >= 0 gives the angle within half a turn.
    const double sign = door.w < 0.0f ? -1.0 : 1.0;
    const double along =
        sign * (double(door.x) * unitAxis.x + double(door.y) * unitAxis.y + double(door.z) * unitAxis.z);
    return static_cast<float>(-2.0 * std::atan2(along, sign * door.w) * 180.0 / 3.14159265358979323846);
}

TEST_F(JointKindsTest, AMotorDrivenHingeStaysWithinItsLimits) {
    // The angle error a hinge may carry before the SDK corrects its pose (its default correction angle).
    const float tolerance =
        static_cast<float>(physicssdk::kHingeCorrectionAngleDefault * 180.0 / 3.14159265358979323846);
    const Vector3 axis{0.0f, 1.0f, 0.0f};
    for (const HingeLimitCase& c : kHingeLimitCases) {
        SCOPED_TRACE(c.name);
        setGravity({0.0f, -10.0f, 0.0f});
        RigidBody* door = makeBox({0.275f, 0.36f, 0.0f}, true, {0.55f, 0.6f, 0.04f});
        auto* hinge = addJoint<HingeJoint>(door, [&](HingeJoint& j) {
            j.anchor = {-0.5f, 0.0f, 0.0f};
            j.axis = axis;
            j.motorSettings = {c.targetSpeed, c.maxForce, 0};
            j.motorOn = 1;
            j.angleLimits = {c.lowAngle, 0.0f, 0.0f, c.highAngle, 0.0f, 0.0f};
            j.limitsOn = 1;
        });
        ASSERT_NE(hinge->getSdkJoint(), nullptr);
        const float driven = c.targetSpeed > 0.0f ? c.highAngle : c.lowAngle;
        float lowest = 0.0f;
        float highest = 0.0f;
        float angle = 0.0f;
        for (int i = 0; i < 600; ++i) {
            stepScene();
            angle = kindsHingeAngleOfDoor(door->getRotation(), axis);
            lowest = std::fmin(lowest, angle);
            highest = std::fmax(highest, angle);
        }
        EXPECT_GE(lowest, c.lowAngle - tolerance);
        EXPECT_LE(highest, c.highAngle + tolerance);
        // The motor brought the door to the limit it drives against, and there it stays.
        EXPECT_NEAR(angle, driven, tolerance);
        destroyEntityHierarchy(door->getEntity());
    }
}

TEST_F(JointKindsTest, AMotorSlowerThanTheRestSpeedKeepsTurningItsBodyUntilALimitHoldsIt) {
    constexpr int kSteps = 600;
    const Vector3 axis{0.0f, 1.0f, 0.0f};
    for (const bool limited : {false, true}) {
        SCOPED_TRACE(limited ? "with a limit ahead" : "without limits");
        RigidBody* door = makeBox({0.5f, 0.0f, 0.0f}, true, {1.0f, 1.0f, 0.1f});
        // Half the body's rest speed, in degrees per second.
        const float speed =
            static_cast<float>(0.5 * door->getRestAngularSpeed() * 180.0 / 3.14159265358979323846);
        ASSERT_GT(speed, 0.0f);
        // The limit lies where the motor's turn reaches half way through the run.
        const float limit = speed * kStep * (kSteps / 2);
        auto* hinge = addJoint<HingeJoint>(door, [&](HingeJoint& j) {
            j.anchor = {-0.5f, 0.0f, 0.0f};
            j.axis = axis;
            j.motorSettings = {speed, 50.0f, 0};
            j.motorOn = 1;
            j.angleLimits = {-limit, 0.0f, 0.0f, limit, 0.0f, 0.0f};
            j.limitsOn = limited ? 1 : 0;
        });
        ASSERT_NE(hinge->getSdkJoint(), nullptr);
        float angle = 0.0f;
        for (int i = 1; i <= kSteps; ++i) {
            stepScene();
            angle = kindsHingeAngleOfDoor(door->getRotation(), axis);
            if (!limited || angle < limit - 1.0f) {
                ASSERT_FALSE(door->isSleeping()) << "step " << i << ", angle " << angle;
            }
        }
        if (limited) {
            // Held at its limit, the motor no longer turns the body, which goes to sleep.
            EXPECT_NEAR(angle, limit, 1.0f);
            EXPECT_TRUE(door->isSleeping());
        } else {
            // The motor reaches its speed in the first step and keeps it.
            EXPECT_NEAR(angle, speed * kStep * kSteps, 1.0f);
        }
        destroyEntityHierarchy(door->getEntity());
    }
}

// ---- fixed ----

TEST_F(JointKindsTest, TheFixedJointLocksEveryMotion) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* fixed = addJoint<FixedJoint>(body);
    const SixAxisJointDescriptor d = liveDescriptor<SixAxisJointDescriptor>(*fixed);
    for (int32_t motion :
         {d.linearMotionX, d.linearMotionY, d.linearMotionZ, d.swingMotionA, d.swingMotionB, d.twistMotion}) {
        EXPECT_EQ(motion, kJointMotionLocked);
    }
    EXPECT_EQ(d.sixAxisFlags, 0u);
}

TEST_F(JointKindsTest, AFixedJointHoldsABodyAgainstGravity) {
    setGravity({0.0f, -10.0f, 0.0f});
    RigidBody* body = makeBox({0.0f, 5.0f, 0.0f});
    addJoint<FixedJoint>(body);
    stepScene(100);
    expectNear(body->getPosition(), {0.0f, 5.0f, 0.0f}, 1e-3f);
    EXPECT_LT(lengthVector3(body->getVelocity()), 1e-2f);
}

TEST_F(JointKindsTest, AFixedJointCarriesTheOtherBodyAtTheOffsetTheyHadWhenBuilt) {
    RigidBody* pushed = makeBox({0.0f, 0.0f, 0.0f});
    RigidBody* held = makeBox({3.0f, 1.0f, 0.0f});
    for (RigidBody* body : {pushed, held}) {
        body->setAngularSpeedLimit(100.0f);
    }
    addJoint<FixedJoint>(held, [&](FixedJoint& j) { j.otherBody = referenceTo(pushed); });
    // A push off the pair's centre of mass: the weld must carry the held body and turn with the pushed one.
    pushed->setVelocity({0.0f, 0.0f, 2.0f});
    constexpr int kSteps = 50;
    stepScene(kSteps);
    // Momentum is kept: the common centre of the two equal bodies moves at half the push.
    const Vector3 centre = (pushed->getPosition() + held->getPosition()) * 0.5f;
    expectNear(centre, {1.5f, 0.5f, 1.0f * kStep * kSteps}, 1e-2f);
    const Quaternion turn = kindsConjugate(pushed->getRotation());
    expectNear(rotated(turn, held->getPosition() - pushed->getPosition()), {3.0f, 1.0f, 0.0f}, 1e-2f);
    const Quaternion relative = kindsHamilton(turn, held->getRotation());
    EXPECT_NEAR(std::fabs(relative.w), 1.0f, 1e-4f);
}

// ---- swing-twist ----

TEST_F(JointKindsTest, TheSwingTwistDescriptorLimitsTheAngularMotionsInRadians) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* joint = addJoint<SwingTwistJoint>(body, [](SwingTwistJoint& j) {
        j.twistLowerLimit = {40.0f, 0.1f, 1.0f, 2.0f};
        j.twistUpperLimit = {-20.0f, 0.2f, 3.0f, 4.0f};
        j.swingLimitA = {25.0f, 0.3f, 5.0f, 6.0f};
        j.swingLimitB = {15.0f, 0.4f, 7.0f, 8.0f};
        j.driveSettings = {2, 11.0f, 12.0f, 13.0f};
        j.driveTargetAngularVelocity = {0.5f, 0.25f, 0.125f};
    });
    const SixAxisJointDescriptor d = liveDescriptor<SixAxisJointDescriptor>(*joint);
    for (int32_t motion : {d.linearMotionX, d.linearMotionY, d.linearMotionZ}) {
        EXPECT_EQ(motion, kJointMotionLocked);
    }
    for (int32_t motion : {d.swingMotionA, d.swingMotionB, d.twistMotion}) {
        EXPECT_EQ(motion, kJointMotionLimited);
    }
    EXPECT_EQ(d.sixAxisFlags, physicssdk::kSixAxisFlagOrientationDrive);
    // The reversed twist records are exchanged whole.
    EXPECT_NEAR(d.twistLimitLow.value, radians(-20.0f), kKindsValueTolerance);
    EXPECT_EQ(d.twistLimitLow.coefficient, 0.2f);
    EXPECT_EQ(d.twistLimitLow.damping, 4.0f);
    EXPECT_NEAR(d.twistLimitHigh.value, radians(40.0f), kKindsValueTolerance);
    EXPECT_EQ(d.twistLimitHigh.stiffness, 1.0f);
    EXPECT_NEAR(d.swingLimitA.value, radians(25.0f), kKindsValueTolerance);
    EXPECT_EQ(d.swingLimitA.stiffness, 5.0f);
    EXPECT_NEAR(d.swingLimitB.value, radians(15.0f), kKindsValueTolerance);
    for (const physicssdk::AxisDrive& drive : {d.driveSwing, d.driveTwist, d.driveOrientation}) {
        EXPECT_EQ(drive.mode, 0);
        EXPECT_EQ(drive.stiffness, 11.0f);
        EXPECT_EQ(drive.damping, 12.0f);
        EXPECT_EQ(drive.maxForce, 13.0f);
    }
    expectNear(d.driveTargetAngularVelocity, {0.5f, 0.25f, 0.125f}, 0.0f);
}

TEST_F(JointKindsTest, TheSwingTwistResetLeavesTheSecondSwingClosed) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* joint = addJoint<SwingTwistJoint>(body);
    EXPECT_EQ(joint->getSwingLimitB().value, 0.0f);
    EXPECT_EQ(joint->getSwingLimitA().value, kSwingTwistDefaultSwing);
    const SixAxisJointDescriptor d = liveDescriptor<SixAxisJointDescriptor>(*joint);
    EXPECT_EQ(d.swingLimitB.value, 0.0f);
    EXPECT_EQ(d.swingMotionB, kJointMotionLimited);
}

TEST_F(JointKindsTest, EveryBuildTakesTheBodysRotationAsTheDriveTarget) {
    const Quaternion turn = axisAngle({0.0f, 0.0f, 1.0f}, radians(30.0f));
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    transformOf(body->getEntity())->setWorldRotation(turn);
    auto* joint = addJoint<SwingTwistJoint>(body);
    const Quaternion target = joint->getDriveTargetRotation();
    EXPECT_NEAR(std::fabs(dotQuaternion(target, turn)), 1.0f, 1e-5f);
    // The SDK's target is the rotation in the joint's frame: f conj(t) conj(f).
    const Quaternion f = joint->getFrameRotation();
    const Quaternion expected = kindsHamilton(kindsHamilton(f, kindsConjugate(target)), kindsConjugate(f));
    const SixAxisJointDescriptor d = liveDescriptor<SixAxisJointDescriptor>(*joint);
    EXPECT_NEAR(std::fabs(d.driveTargetOrientation.x * expected.x + d.driveTargetOrientation.y * expected.y +
                          d.driveTargetOrientation.z * expected.z + d.driveTargetOrientation.w * expected.w),
                1.0f, 1e-5f);
}

TEST_F(JointKindsTest, TheSwingTwistFrameRotationTakesTheWorldAxesToTheJointsAxes) {
    const Quaternion turn = axisAngle({0.0f, 1.0f, 0.0f}, radians(90.0f));
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    transformOf(body->getEntity())->setWorldRotation(turn);
    auto* joint = addJoint<SwingTwistJoint>(body, [](SwingTwistJoint& j) {
        j.axis = {0.0f, 0.0f, 1.0f};
        j.swingReferenceAxis = {0.0f, 1.0f, 0.0f};
    });
    // q_f takes the world axis to x and the world swing axis to y; frameRotation = q_f conj(R).
    const Quaternion qf = kindsHamilton(joint->getFrameRotation(), turn);
    expectNear(rotated(qf, rotated(turn, {0.0f, 0.0f, 1.0f})), {1.0f, 0.0f, 0.0f}, kKindsFrameTolerance);
    expectNear(rotated(qf, rotated(turn, {0.0f, 1.0f, 0.0f})), {0.0f, 1.0f, 0.0f}, kKindsFrameTolerance);
}

TEST_F(JointKindsTest, ASwingTwistDriveTargetNeedsALiveJoint) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f}, false);
    auto* joint = addJoint<SwingTwistJoint>(body);
    joint->setDriveTargetRotation(axisAngle({1.0f, 0.0f, 0.0f}, 1.0f));
    EXPECT_EQ(joint->getDriveTargetRotation().w, 1.0f);
    body->getEntity()->setActive(true);
    ASSERT_NE(joint->getSdkJoint(), nullptr);
    // A live joint takes the rotation normalised.
    joint->setDriveTargetRotation({0.0f, 0.0f, 2.0f, 0.0f});
    EXPECT_EQ(joint->getDriveTargetRotation().z, 1.0f);
}

TEST_F(JointKindsTest, ASwingAxisAlongTheJointAxisGivesThePerpendicularNormal) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* joint = addJoint<SwingTwistJoint>(body, [](SwingTwistJoint& j) {
        j.axis = {1.0f, 0.0f, 0.0f};
        j.swingReferenceAxis = {2.0f, 0.0f, 0.0f};
    });
    expectNear(liveCommon(*joint).localNormals[0], {0.0f, 1.0f, 0.0f}, kKindsFrameTolerance);
}

TEST_F(JointKindsTest, TheSwingTwistLoadCheckHoldsTheLimitsInTheirRanges) {
    SwingTwistJoint joint(kMemLabelObject, kCreateRegistered);
    joint.twistLowerLimit.value = -400.0f;
    joint.twistUpperLimit.value = 250.0f;
    joint.swingLimitA.value = -5.0f;
    joint.swingLimitB.value = 181.0f;
    joint.validate();
    EXPECT_EQ(joint.getTwistLowerLimit().value, kSwingTwistAngleMin);
    EXPECT_EQ(joint.getTwistUpperLimit().value, kSwingTwistAngleMax);
    EXPECT_EQ(joint.getSwingLimitA().value, 0.0f);
    EXPECT_EQ(joint.getSwingLimitB().value, kSwingTwistAngleMax);
}

TEST_F(JointKindsTest, TheWidestSwingTwistLimitsAreTakenByTheSdk) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* joint = addJoint<SwingTwistJoint>(body, [](SwingTwistJoint& j) {
        j.twistLowerLimit.value = kSwingTwistAngleMin;
        j.twistUpperLimit.value = kSwingTwistAngleMax;
        j.swingLimitA.value = kSwingTwistAngleMax;
        j.swingLimitB.value = kSwingTwistAngleMax;
    });
    EXPECT_NE(joint->getSdkJoint(), nullptr);
}

TEST_F(JointKindsTest, TheSwingAndTwistLimitsHoldASpunBody) {
    constexpr float kSwingLimit = 20.0f;
    constexpr float kTwistLimit = 15.0f;
    constexpr float kAngleTolerance = 2.0f;
    // A pendulum hanging from the world point (0, 0, 0), its twist axis along its length.
    RigidBody* body = makeBox({0.0f, -1.0f, 0.0f});
    auto* joint = addJoint<SwingTwistJoint>(body, [&](SwingTwistJoint& j) {
        j.anchor = {0.0f, 1.0f, 0.0f};
        j.axis = {0.0f, 1.0f, 0.0f};
        j.swingReferenceAxis = {1.0f, 0.0f, 0.0f};
        j.twistLowerLimit.value = -kTwistLimit;
        j.twistUpperLimit.value = kTwistLimit;
        j.swingLimitA.value = kSwingLimit;
        j.swingLimitB.value = kSwingLimit;
    });
    ASSERT_NE(joint->getSdkJoint(), nullptr);
    body->setAngularSpeedLimit(100.0f);
    body->setAngularVelocity({3.0f, 2.0f, 3.0f});
    float widestSwing = 0.0f;
    float widestTwist = 0.0f;
    for (int i = 0; i < 100; ++i) {
        stepScene();
        const Quaternion q = body->getRotation();
        // The swing: how far the length axis left the vertical; the twist: the turn that remains about it.
        const Vector3 length = rotated(q, {0.0f, 1.0f, 0.0f});
        widestSwing = std::fmax(widestSwing, kindsDegreesBetween(length, {0.0f, 1.0f, 0.0f}));
        const float twist = static_cast<float>(2.0 * std::atan2(std::fabs(q.y), std::fabs(q.w)) * 180.0 /
                                               3.14159265358979323846);
        widestTwist = std::fmax(widestTwist, twist);
    }
    EXPECT_LE(widestSwing, kSwingLimit + kAngleTolerance);
    EXPECT_GT(widestSwing, kSwingLimit * 0.5f);
    EXPECT_LE(widestTwist, kTwistLimit + kAngleTolerance);
    // The anchor stayed at the world point.
    expectNear(body->getPosition() + rotated(body->getRotation(), {0.0f, 1.0f, 0.0f}), {0.0f, 0.0f, 0.0f},
               1e-2f);
}

// ---- six-axis ----

TEST_F(JointKindsTest, TheSixAxisDescriptorCarriesEveryKindField) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* joint = addJoint<SixDofJoint>(body, [](SixDofJoint& j) {
        j.linearMotion[0] = kJointMotionLocked;
        j.linearMotion[1] = kJointMotionLimited;
        j.linearMotion[2] = kJointMotionFree;
        j.angularMotion[0] = kJointMotionLimited;
        j.angularMotion[1] = kJointMotionLimited;
        j.angularMotion[2] = kJointMotionFree;
        j.translationLimit = {0.5f, 0.1f, 2.0f, 3.0f};
        j.angularXLowerLimit = {30.0f, 0.2f, 4.0f, 5.0f};
        j.angularXUpperLimit = {-30.0f, 0.3f, 6.0f, 7.0f};
        j.swingLimitY = {20.0f, 0.4f, 8.0f, 9.0f};
        j.swingLimitZ = {10.0f, 0.5f, 1.0f, 1.5f};
        j.linearDrive[0] = {1, 2.0f, 3.0f, 4.0f};
        j.linearDrive[1] = {2, 5.0f, 6.0f, 7.0f};
        j.linearDrive[2] = {3, 8.0f, 9.0f, 10.0f};
        j.swingAxesDrive = {1, 11.0f, 12.0f, 13.0f};
        j.twistAxisDrive = {2, 14.0f, 15.0f, 16.0f};
        j.orientationDrive = {3, 17.0f, 18.0f, 19.0f};
        j.driveTargetPosition = {1.0f, 2.0f, 3.0f};
        j.driveTargetRotation = {0.0f, 0.0f, 0.6f, 0.8f};
        j.driveTargetVelocity = {4.0f, 5.0f, 6.0f};
        j.driveTargetAngularVelocity = {7.0f, 8.0f, 9.0f};
        j.correctionMode = 1;
        j.correctionDistance = 0.2f;
        j.correctionAngle = 10.0f;
        j.useOrientationDrive = 5;
    });
    ASSERT_NE(joint->getSdkJoint(), nullptr);
    const SixAxisJointDescriptor d = liveDescriptor<SixAxisJointDescriptor>(*joint);
    EXPECT_EQ(d.linearMotionX, kJointMotionLocked);
    EXPECT_EQ(d.linearMotionY, kJointMotionLimited);
    EXPECT_EQ(d.linearMotionZ, kJointMotionFree);
    EXPECT_EQ(d.twistMotion, kJointMotionLimited);
    EXPECT_EQ(d.swingMotionA, kJointMotionLimited);
    EXPECT_EQ(d.swingMotionB, kJointMotionFree);
    // A distance is not converted.
    EXPECT_EQ(d.translationLimit.value, 0.5f);
    EXPECT_EQ(d.translationLimit.damping, 3.0f);
    // The reversed twist records are exchanged whole.
    EXPECT_NEAR(d.twistLimitLow.value, radians(-30.0f), kKindsValueTolerance);
    EXPECT_EQ(d.twistLimitLow.coefficient, 0.3f);
    EXPECT_EQ(d.twistLimitLow.stiffness, 6.0f);
    EXPECT_NEAR(d.twistLimitHigh.value, radians(30.0f), kKindsValueTolerance);
    EXPECT_EQ(d.twistLimitHigh.damping, 5.0f);
    EXPECT_NEAR(d.swingLimitA.value, radians(20.0f), kKindsValueTolerance);
    EXPECT_NEAR(d.swingLimitB.value, radians(10.0f), kKindsValueTolerance);
    EXPECT_EQ(d.driveLinearX.mode, 1);
    EXPECT_EQ(d.driveLinearY.stiffness, 5.0f);
    EXPECT_EQ(d.driveLinearZ.maxForce, 10.0f);
    EXPECT_EQ(d.driveSwing.damping, 12.0f);
    EXPECT_EQ(d.driveTwist.mode, 2);
    EXPECT_EQ(d.driveOrientation.maxForce, 19.0f);
    expectNear(d.driveTargetPosition, {1.0f, 2.0f, 3.0f}, 0.0f);
    EXPECT_EQ(d.driveTargetOrientation.z, 0.6f);
    EXPECT_EQ(d.driveTargetOrientation.w, 0.8f);
    expectNear(d.driveTargetLinearVelocity, {4.0f, 5.0f, 6.0f}, 0.0f);
    expectNear(d.driveTargetAngularVelocity, {7.0f, 8.0f, 9.0f}, 0.0f);
    EXPECT_EQ(d.correctionMode, 1);
    EXPECT_EQ(d.correctionDistance, 0.2f);
    EXPECT_NEAR(d.correctionAngle, radians(10.0f), kKindsValueTolerance);
    // Any non-zero choice of the orientation drive sets the flag word to 1.
    EXPECT_EQ(d.sixAxisFlags, physicssdk::kSixAxisFlagOrientationDrive);
}

TEST_F(JointKindsTest, ExchangedBodiesPutTheOtherBodyFirstWithItsOwnFrames) {
    RigidBody* own = makeBox({0.0f, 0.0f, 0.0f});
    RigidBody* other = makeBox({0.0f, 2.0f, 0.0f});
    auto* joint = addJoint<SixDofJoint>(own, [&](SixDofJoint& j) {
        j.otherBody = referenceTo(other);
        j.anchor = {0.0f, 0.5f, 0.0f};
        j.bodiesSwapped = 1;
    });
    JointDescriptor d = liveCommon(*joint);
    EXPECT_EQ(d.actors[0], other->getActor());
    EXPECT_EQ(d.actors[1], own->getActor());
    expectNear(d.localAnchors[0], {0.0f, -1.5f, 0.0f}, kKindsFrameTolerance);
    expectNear(d.localAnchors[1], {0.0f, 0.5f, 0.0f}, kKindsFrameTolerance);
    // A re-frame keeps the pairing.
    joint->setAnchor({0.0f, 0.25f, 0.0f});
    d = liveCommon(*joint);
    expectNear(d.localAnchors[0], {0.0f, -1.75f, 0.0f}, kKindsFrameTolerance);
    expectNear(d.localAnchors[1], {0.0f, 0.25f, 0.0f}, kKindsFrameTolerance);
    // Against the world the first actor is the world.
    joint->setOtherBody(ObjectReference());
    d = liveCommon(*joint);
    EXPECT_EQ(d.actors[0], nullptr);
    EXPECT_EQ(d.actors[1], own->getActor());
}

TEST_F(JointKindsTest, SixAxisAxesInWorldSpaceIgnoreTheEntitysRotation) {
    const Quaternion turn = axisAngle({0.0f, 0.0f, 1.0f}, radians(90.0f));
    for (bool inWorld : {false, true}) {
        SCOPED_TRACE(inWorld);
        RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
        transformOf(body->getEntity())->setWorldRotation(turn);
        auto* joint = addJoint<SixDofJoint>(body, [&](SixDofJoint& j) {
            j.axis = {1.0f, 0.0f, 0.0f};
            j.axesInWorldSpace = inWorld ? 1 : 0;
        });
        // The world side holds the world axis.
        const Vector3 expected = inWorld ? Vector3{1.0f, 0.0f, 0.0f} : rotated(turn, {1.0f, 0.0f, 0.0f});
        expectNear(liveCommon(*joint).localAxes[1], expected, kKindsFrameTolerance);
        destroyEntityHierarchy(body->getEntity());
    }
}

TEST_F(JointKindsTest, ExchangingTheBodiesOfAnInactiveEntityLeavesItsBodyInTheInactiveScene) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f}, false);
    auto* joint = addJoint<SixDofJoint>(body);
    joint->setBodiesSwapped(true);
    joint->setAxesInWorldSpace(true);
    EXPECT_EQ(joint->getSdkJoint(), nullptr);
    EXPECT_FALSE(body->isInMainScene());
    body->getEntity()->setActive(true);
    ASSERT_NE(joint->getSdkJoint(), nullptr);
    EXPECT_EQ(liveCommon(*joint).actors[1], body->getActor());
}

TEST_F(JointKindsTest, SixAxisMotionSettersRefuseUnknownMotionsAndAxes) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* joint = addJoint<SixDofJoint>(body);
    ReportCapture reports;
    joint->setLinearMotion(0, 7);
    joint->setAngularMotion(3, kJointMotionLocked);
    joint->setLinearDrive(-1, AxisDrive());
    EXPECT_EQ(reports.count(), 3u);
    EXPECT_EQ(joint->linearMotion[0], kJointMotionFree);
    joint->setLinearMotion(2, kJointMotionLocked);
    EXPECT_EQ(liveDescriptor<SixAxisJointDescriptor>(*joint).linearMotionZ, kJointMotionLocked);
}

TEST_F(JointKindsTest, DriveTargetsReachTheLiveSixAxisJointAtOnce) {
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* joint = addJoint<SixDofJoint>(body);
    joint->setDriveTargetPosition({1.0f, 0.0f, 0.0f});
    joint->setDriveTargetVelocity({0.0f, 2.0f, 0.0f});
    joint->setDriveTargetAngularVelocity({0.0f, 0.0f, 3.0f});
    // Not normalised on the way.
    joint->setDriveTargetRotation({0.0f, 0.0f, 0.0f, 2.0f});
    const SixAxisJointDescriptor d = liveDescriptor<SixAxisJointDescriptor>(*joint);
    expectNear(d.driveTargetPosition, {1.0f, 0.0f, 0.0f}, 0.0f);
    expectNear(d.driveTargetLinearVelocity, {0.0f, 2.0f, 0.0f}, 0.0f);
    expectNear(d.driveTargetAngularVelocity, {0.0f, 0.0f, 3.0f}, 0.0f);
    EXPECT_EQ(d.driveTargetOrientation.w, 2.0f);
}

TEST_F(JointKindsTest, ASixAxisTranslationLimitHoldsAPushedBody) {
    constexpr float kLimit = 0.25f;
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    addJoint<SixDofJoint>(body, [&](SixDofJoint& j) {
        j.linearMotion[0] = kJointMotionLimited;
        j.linearMotion[1] = kJointMotionLocked;
        j.linearMotion[2] = kJointMotionLocked;
        for (int32_t& motion : j.angularMotion) {
            motion = kJointMotionLocked;
        }
        j.translationLimit.value = kLimit;
    });
    constexpr float kSpeed = 2.0f;
    body->setVelocity({kSpeed, 0.0f, 0.0f});
    float farthest = 0.0f;
    for (int i = 0; i < 50; ++i) {
        stepScene();
        const Vector3 p = body->getPosition();
        farthest = std::fmax(farthest, std::fabs(p.x));
        EXPECT_NEAR(p.y, 0.0f, 1e-3f);
        EXPECT_NEAR(p.z, 0.0f, 1e-3f);
    }
    // The limit is reached within a step and enforced from the next: at most one step's travel past it.
    EXPECT_LE(farthest, kLimit + kSpeed * kStep);
    EXPECT_GT(farthest, kLimit * 0.9f);
}

// ---- breaking ----

// What the scene's joint-break report does with the component: the SDK releases the joint when the
// answer is release.
class JointBreakRecorder final : public physicssdk::SceneStepNotifier {
public:
    bool jointBroken(float force, physicssdk::PhysicsJoint* joint) override {
        ++calls;
        lastForce = force;
        if (release) {
            if (Joint* component = jointOfSdkJoint(joint)) {
                component->forgetBrokenSdkJoint();
                broken = component;
            }
        }
        return release;
    }
    void actorsWoke(physicssdk::PhysicsActor* const*, uint32_t) override {}
    void actorsSlept(physicssdk::PhysicsActor* const*, uint32_t) override {}

    int calls = 0;
    float lastForce = 0.0f;
    Joint* broken = nullptr;
    bool release = true;
};

TEST_F(JointKindsTest, ABrokenJointIsReportedOnceAndItsComponentForgetsIt) {
    setGravity({0.0f, -10.0f, 0.0f});
    JointBreakRecorder recorder;
    getMainPhysicsScene()->setStepNotifier(&recorder);
    RigidBody* body = makeBox({0.0f, 5.0f, 0.0f});
    // The SDK compares the constraint's impulse in a step with the threshold: the body's weight gives
    // m g dt = 0.2 per step.
    auto* fixed = addJoint<FixedJoint>(body, [](FixedJoint& j) { j.breakingForce = 0.1f; });
    ASSERT_NE(fixed->getSdkJoint(), nullptr);
    stepScene(20);
    EXPECT_EQ(recorder.calls, 1);
    EXPECT_EQ(recorder.broken, fixed);
    EXPECT_GE(recorder.lastForce, 0.1f);
    EXPECT_EQ(fixed->getSdkJoint(), nullptr);
    EXPECT_EQ(sdkJointCount(), 0u);
    // Free of the joint, the body falls.
    EXPECT_LT(body->getVelocity().y, -1.0f);
    getMainPhysicsScene()->setStepNotifier(nullptr);
    destroyEntityHierarchy(body->getEntity());
}

TEST_F(JointKindsTest, AJointBrokenInTheManagersStepIsForgottenAndItsComponentGoesWithTheDispatch) {
    setGravity({0.0f, -10.0f, 0.0f});
    RigidBody* body = makeBox({0.0f, 5.0f, 0.0f});
    auto* fixed = addJoint<FixedJoint>(body, [](FixedJoint& j) { j.breakingForce = 0.1f; });
    ASSERT_NE(fixed->getSdkJoint(), nullptr);
    const int32_t id = fixed->getInstanceId();
    ASSERT_NE(manager, nullptr);
    for (int i = 0; i < 20; ++i) {
        time->fixedClock.time += kStep;
        manager->simulateStep();
    }
    // The manager's own break report heard it, the component let its SDK joint go, and the dispatch that
    // ends the step destroyed the component.
    EXPECT_EQ(findObjectByInstanceId(id), nullptr);
    EXPECT_EQ(sdkJointCount(), 0u);
    EXPECT_LT(body->getVelocity().y, -1.0f);
    destroyEntityHierarchy(body->getEntity());
}

TEST_F(JointKindsTest, AKeptBrokenSixAxisJointTakesNoMotionAndIsReplacedByTheNextBuild) {
    setGravity({0.0f, -10.0f, 0.0f});
    JointBreakRecorder recorder;
    recorder.release = false;
    getMainPhysicsScene()->setStepNotifier(&recorder);
    RigidBody* body = makeBox({0.0f, 5.0f, 0.0f});
    auto* joint = addJoint<SixDofJoint>(body, [](SixDofJoint& j) {
        j.breakingForce = 0.1f;
        for (int32_t& motion : j.linearMotion) {
            motion = kJointMotionLocked;
        }
    });
    stepScene(2);
    ASSERT_EQ(recorder.calls, 1);
    ASSERT_NE(joint->getSdkJoint(), nullptr);
    ASSERT_EQ(joint->getSdkJoint()->getState(), physicssdk::kJointStateBroken);
    joint->setAngularMotion(0, kJointMotionLocked);
    EXPECT_EQ(joint->angularMotion[0], kJointMotionLocked);
    EXPECT_EQ(liveDescriptor<SixAxisJointDescriptor>(*joint).twistMotion, kJointMotionFree);
    getMainPhysicsScene()->setStepNotifier(nullptr);
    joint->setBreakingForce(kJointUnbreakable);
    joint->createOrUpdateJoint();
    ASSERT_NE(joint->getSdkJoint(), nullptr);
    EXPECT_NE(joint->getSdkJoint()->getState(), physicssdk::kJointStateBroken);
    EXPECT_EQ(sdkJointCount(), 1u);
    EXPECT_EQ(liveDescriptor<SixAxisJointDescriptor>(*joint).twistMotion, kJointMotionLocked);
}

} // namespace
} // namespace vireo
