// The hinge joint and the fixed joint (JointKinds.h), and the registration of every joint class.

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "physics/JointKinds.h"
#include "physics/PhysicsStoredSwitch.h"
#include "physics/sdk/SdkJoints.h"
#include "serialize/ObjectTransfer.h"

#include <algorithm>
#include <cmath>

namespace vireo {

using physicssdk::HingeJointDescriptor;
using physicssdk::JointLimitPair;
using physicssdk::PhysicsHingeJoint;
using physicssdk::SixAxisJointDescriptor;

namespace {

constexpr uint32_t kHingeTargetVelocityMetaFlags = 0x800;
constexpr uint32_t kHingeMotorFlagMetaFlags = 0x100;

// Takes the angle by value, so the stored limit stays as it was set and only the copy for the SDK
// is clamped. An angle of 200 is reported and comes back as 180; exactly 180 or -180 passes
// without a report.
float hingeClampForSdk(float angle) {
    if (angle < kHingeAngleMin) {
        VIREO_REPORT(kHingeLimitMessage, kDiagnosticError, 0);
        angle = kHingeAngleMin;
    }
    if (angle > kHingeAngleMax) {
        VIREO_REPORT(kHingeLimitMessage, kDiagnosticError, 0);
        angle = kHingeAngleMax;
    }
    return angle;
}

// Only the target velocity changes unit: 90 degrees per second goes out as about 1.571 radians per
// second. The force and the flag are copied unchanged.
physicssdk::MotorRecord hingeSdkMotor(const HingeMotorSettings& motor) {
    physicssdk::MotorRecord out;
    out.targetVelocity = jointDegreesToRadians(motor.targetVelocity);
    out.maxForce = motor.maxForce;
    out.motorFlag = motor.motorFlag;
    return out;
}

// The target angle is the one field converted to radians; stiffness and damping are handed over as
// stored.
physicssdk::SpringRecord hingeSdkSpring(const HingeSpringSettings& spring) {
    physicssdk::SpringRecord out;
    out.stiffness = spring.stiffness;
    out.damping = spring.damping;
    out.springTarget = jointDegreesToRadians(spring.targetAngle);
    return out;
}

// The cast is unchecked. It holds because HingeJoint builds its SDK joint only from a
// HingeJointDescriptor, so call it on a hinge's own sdkJoint and on no other kind's.
PhysicsHingeJoint* hingeLive(physicssdk::PhysicsJoint* joint) {
    return static_cast<PhysicsHingeJoint*>(joint);
}

// Reports the first non-finite value of the group (and sets every such value to 0).
bool hingeRepairFloats(float* const* values, size_t count) {
    bool repaired = false;
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(*values[i])) {
            *values[i] = 0.0f;
            repaired = true;
        }
    }
    // True when at least one value was replaced, which lets the caller make a single report for
    // the whole group.
    return repaired;
}

// One creation function per concrete kind, in the form addClassRecord takes. The label is passed
// twice: once for the allocation and once to the object's constructor.
template <typename T> Object* hingeFileCreateObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(T, label, label, mode);
}

} // namespace

// Clamping and conversion come before the ordering, so the comparison sees the angles the SDK will
// get. With low 200 and high -30, low is clamped to 180, then the two are exchanged: low is about
// -0.524 radians and high about 3.142.
JointLimitPair convertHingeLimits(const HingeAngleLimits& limits) {
    JointLimitPair out;
    out.low = {limits.lowAngle, limits.lowCoefficient1, limits.lowCoefficient2};
    out.high = {limits.highAngle, limits.highCoefficient1, limits.highCoefficient2};
    out.low.value = jointDegreesToRadians(hingeClampForSdk(out.low.value));
    out.high.value = jointDegreesToRadians(hingeClampForSdk(out.high.value));
    if (out.high.value < out.low.value) {
        // The whole records are exchanged, not just the angles, so each bound keeps its own two
        // coefficients.
        std::swap(out.low, out.high);
    }
    return out;
}

// ---- HingeJoint ----

void HingeJoint::createOrUpdateJoint() {
    HingeJointDescriptor descriptor;
    if (!beginCreateOrUpdate(descriptor)) {
        return;
    }
    // The hinge fields must be written after beginCreateOrUpdate, which may fill the descriptor
    // with the live joint's settings and would overwrite them.
    descriptor.motor = hingeSdkMotor(motorSettings);
    descriptor.limits = convertHingeLimits(angleLimits);
    descriptor.spring = hingeSdkSpring(springSettings);
    // The flags are assigned as a whole, so a bit left over from the live settings is dropped when
    // its stored switch is off.
    descriptor.hingeFlags = (motorOn != 0 ? physicssdk::kHingeFlagMotor : 0u) |
                            (limitsOn != 0 ? physicssdk::kHingeFlagLimits : 0u) |
                            (springOn != 0 ? physicssdk::kHingeFlagSpring : 0u);
    // May release the live joint when its actors changed; loadOrCreate then creates a new one, so
    // it has to come last. Passing false puts the own body in the first entry.
    fillDescriptor(descriptor, false);
    loadOrCreate(descriptor);
}

void HingeJoint::updateFrames(int32_t flags) {
    HingeJointDescriptor descriptor;
    if (beginFrameUpdate(descriptor)) {
        // Side 0 is the own body's side and must agree with the false that createOrUpdateJoint
        // passes to fillDescriptor.
        finishFrameUpdate(descriptor, flags, 0);
    }
}

void HingeJoint::setBodiesCollide(bool value) {
    HingeJointDescriptor descriptor;
    applyBodiesCollide(descriptor, value);
}

// Reads the live flags and changes one bit, leaving the other switches alone: clearing limits (1)
// from 7 gives 6. Without a live joint nothing is sent; the setters have already stored the
// switch, and the next createOrUpdateJoint applies it.
void HingeJoint::setLiveFlag(uint32_t bit, bool value) {
    if (sdkJoint == nullptr) {
        return;
    }
    PhysicsHingeJoint* live = hingeLive(sdkJoint);
    const uint32_t flags = live->getFlags();
    live->setFlags(value ? (flags | bit) : (flags & ~bit));
}

void HingeJoint::setLimitsOn(bool value) {
    limitsOn = value ? 1 : 0;
    setLiveFlag(physicssdk::kHingeFlagLimits, value);
}

void HingeJoint::setMotorOn(bool value) {
    motorOn = value ? 1 : 0;
    setLiveFlag(physicssdk::kHingeFlagMotor, value);
}

void HingeJoint::setSpringOn(bool value) {
    springOn = value ? 1 : 0;
    setLiveFlag(physicssdk::kHingeFlagSpring, value);
}

// The settings are stored in degrees first, so they survive without a live joint and go into the
// next one built.
void HingeJoint::setMotorSettings(const HingeMotorSettings& value) {
    motorSettings = value;
    if (sdkJoint != nullptr) {
        hingeLive(sdkJoint)->setMotor(hingeSdkMotor(motorSettings));
    }
}

void HingeJoint::setSpringSettings(const HingeSpringSettings& value) {
    springSettings = value;
    if (sdkJoint != nullptr) {
        hingeLive(sdkJoint)->setSpring(hingeSdkSpring(springSettings));
    }
}

// The limits are kept exactly as given, even out of range or reversed; clamping and ordering
// happen only in the converted copy.
void HingeJoint::setAngleLimits(const HingeAngleLimits& value) {
    angleLimits = value;
    if (sdkJoint != nullptr) {
        hingeLive(sdkJoint)->setLimits(convertHingeLimits(angleLimits));
        hingeLive(sdkJoint)->setMotor(hingeSdkMotor(motorSettings));
    }
}

// A result of 0 can mean a hinge at angle zero or no live joint.
float HingeJoint::getAngle() const {
    return sdkJoint != nullptr ? jointRadiansToDegrees(hingeLive(sdkJoint)->getAngle()) : 0.0f;
}

float HingeJoint::getAngularVelocity() const {
    return sdkJoint != nullptr ? jointRadiansToDegrees(hingeLive(sdkJoint)->getVelocity()) : 0.0f;
}

void HingeJoint::validate() {
    Joint::validate();
    float* const values[] = {
        &angleLimits.lowAngle,         &angleLimits.lowCoefficient1,  &angleLimits.lowCoefficient2,
        &angleLimits.highAngle,        &angleLimits.highCoefficient1, &angleLimits.highCoefficient2,
        &springSettings.stiffness,     &springSettings.damping,       &springSettings.targetAngle,
        &motorSettings.targetVelocity, &motorSettings.maxForce};
    if (hingeRepairFloats(values, sizeof(values) / sizeof(values[0]))) {
        VIREO_REPORT("A hinge joint's stored limit, spring or motor value is not finite; it is set to 0",
                     kDiagnosticError, getInstanceId());
    }
    for (uint8_t* flag : {&limitsOn, &motorOn, &springOn}) {
        // Any nonzero byte already counts as on, so storing 7 as 1 keeps the hinge's behaviour and
        // only normalises the value.
        if (*flag > 1) {
            VIREO_REPORT("A hinge joint's stored switch is neither 0 nor 1; it is read as set",
                         kDiagnosticError, getInstanceId());
            *flag = 1;
        }
    }
}

template <typename Kind> void HingeJoint::transfer(Kind& kind) {
    // Component's transfer is called directly because the joint's shared fields are written in two
    // parts, transferHead and transferTail, around the hinge's own. The order of the calls is the
    // order of the stored form: spring, motor, limits, unlike the member order.
    Component::transfer(kind);
    transferHead(kind, JointHeadForm::kFull);
    transferStoredSwitch(kind, springOn, "springOn");
    // A switch takes one byte, so the stream is aligned before the record of wider values that
    // follows.
    kind.align();
    transferJointRecord(kind, "springSettings", "HingeSpringSettings", &springSettings, 1, [&](bool) {
        kind.transfer(springSettings.stiffness, "stiffness");
        kind.transfer(springSettings.damping, "damping");
        kind.transfer(springSettings.targetAngle, "targetAngle");
    });
    transferStoredSwitch(kind, motorOn, "motorOn");
    kind.align();
    transferJointRecord(kind, "motorSettings", "HingeMotorSettings", &motorSettings, 1, [&](bool) {
        kind.transfer(motorSettings.targetVelocity, "targetVelocity", kHingeTargetVelocityMetaFlags);
        kind.transfer(motorSettings.maxForce, "maxForce");
        kind.transfer(motorSettings.motorFlag, "motorFlag", kHingeMotorFlagMetaFlags);
    });
    transferStoredSwitch(kind, limitsOn, "limitsOn");
    kind.align();
    // The second coefficients are not stored.
    transferJointRecord(kind, "angleLimits", "HingeAngleLimits", &angleLimits, 1, [&](bool) {
        kind.transfer(angleLimits.lowAngle, "lowAngle");
        kind.transfer(angleLimits.highAngle, "highAngle");
        // Stored under a name without the 1 that the member carries.
        kind.transfer(angleLimits.lowCoefficient1, "lowCoefficient");
        kind.transfer(angleLimits.highCoefficient1, "highCoefficient");
    });
    transferTail(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(HingeJoint, HingeJoint::kClassName);

// ---- FixedJoint ----

void FixedJoint::createOrUpdateJoint() {
    SixAxisJointDescriptor descriptor;
    // Set before beginCreateOrUpdate so that a newly made joint starts with all six motions
    // locked. Live settings read over them carry the same locks, since this kind writes no other
    // motion.
    descriptor.linearMotionX = descriptor.linearMotionY = descriptor.linearMotionZ = kJointMotionLocked;
    descriptor.swingMotionA = descriptor.swingMotionB = descriptor.twistMotion = kJointMotionLocked;
    if (!beginCreateOrUpdate(descriptor)) {
        return;
    }
    fillDescriptor(descriptor, false);
    loadOrCreate(descriptor);
}

void FixedJoint::updateFrames(int32_t flags) {
    SixAxisJointDescriptor descriptor;
    if (beginFrameUpdate(descriptor)) {
        finishFrameUpdate(descriptor, flags, 0);
    }
}

void FixedJoint::setBodiesCollide(bool value) {
    SixAxisJointDescriptor descriptor;
    applyBodiesCollide(descriptor, value);
}

template <typename Kind> void FixedJoint::transfer(Kind& kind) {
    Component::transfer(kind);
    // Only the other body is stored in the head; a fixed joint's anchors and axis are not saved.
    transferHead(kind, JointHeadForm::kOtherBodyOnly);
    transferTail(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(FixedJoint, FixedJoint::kClassName);

// ---- registration ----

void registerJointClasses() {
    // The base record has to exist before the kinds below name it as their parent; the check
    // avoids registering it twice.
    if (findClassRecord(Joint::kClassId) == nullptr) {
        registerJointClass();
    }
    addClassRecord(HingeJoint::kClassId, Joint::kClassId, HingeJoint::kClassName,
                   static_cast<int32_t>(sizeof(HingeJoint)), hingeFileCreateObject<HingeJoint>, false);
    addClassRecord(FixedJoint::kClassId, Joint::kClassId, FixedJoint::kClassName,
                   static_cast<int32_t>(sizeof(FixedJoint)), hingeFileCreateObject<FixedJoint>, false);
    addClassRecord(SwingTwistJoint::kClassId, Joint::kClassId, SwingTwistJoint::kClassName,
                   static_cast<int32_t>(sizeof(SwingTwistJoint)), hingeFileCreateObject<SwingTwistJoint>,
                   false);
    addClassRecord(SixDofJoint::kClassId, Joint::kClassId, SixDofJoint::kClassName,
                   static_cast<int32_t>(sizeof(SixDofJoint)), hingeFileCreateObject<SixDofJoint>, false);
    addClassRecord(SpringJoint::kClassId, Joint::kClassId, SpringJoint::kClassName,
                   static_cast<int32_t>(sizeof(SpringJoint)), hingeFileCreateObject<SpringJoint>, false);
}

} // namespace vireo
