// The configurable six-axis joint (JointKinds.h) over the SDK's six-axis joint.

#include "core/log/Log.h"
#include "math/Rotation.h"
#include "math/VectorSteering.h"
#include "physics/JointKinds.h"
#include "physics/PhysicsStoredSwitch.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/SdkJoints.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/Transform.h"

#include <cmath>
#include <utility>

namespace vireo {

using physicssdk::PhysicsSixAxisJoint;
using physicssdk::SixAxisJointDescriptor;

namespace {

// Index 0, 1 and 2 stand for X, Y and Z in linearMotion, angularMotion and linearDrive; the loops
// and the setters' range checks share this bound.
constexpr int32_t kSixDofAxisCount = 3;

// The record itself does not tell whether its value is an angle, so the caller has to say it. With
// angular set, 90 goes out as about 1.571 radians; the linear limit is a distance, and 2.0 stays
// 2.0.
physicssdk::AxisLimit sixDofSdkLimit(const AxisLimit& limit, bool angular) {
    physicssdk::AxisLimit out;
    out.value = angular ? jointDegreesToRadians(limit.value) : limit.value;
    out.coefficient = limit.coefficient;
    out.stiffness = limit.stiffness;
    out.damping = limit.damping;
    return out;
}

physicssdk::AxisDrive sixDofSdkDrive(const AxisDrive& drive) {
    physicssdk::AxisDrive out;
    out.mode = drive.mode;
    out.stiffness = drive.stiffness;
    out.damping = drive.damping;
    out.maxForce = drive.maxForce;
    return out;
}

// The test takes locked as the lowest and free as the highest motion value, and accepts what lies
// between them. A new motion value outside that range would be rejected by the setters and made
// free by validate().
bool sixDofKnownMotion(int32_t motion) {
    return motion >= kJointMotionLocked && motion <= kJointMotionFree;
}

bool sixDofFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A non-finite member becomes its default; true when one did.
bool sixDofRepair(AxisLimit& limit) {
    // One bad member costs the whole record: a limit with value 45 and a NaN damping comes back
    // with value 0 too, so stored and default members are not mixed.
    if (std::isfinite(limit.value) && std::isfinite(limit.coefficient) && std::isfinite(limit.stiffness) &&
        std::isfinite(limit.damping)) {
        return false;
    }
    limit = AxisLimit();
    return true;
}

// The mode is an integer and cannot be non-finite, so it survives the repair. A drive of mode 1
// with stiffness 50 and a NaN damping becomes mode 1, stiffness 0, damping 0 and the default force
// limit.
bool sixDofRepair(AxisDrive& drive) {
    if (std::isfinite(drive.stiffness) && std::isfinite(drive.damping) && std::isfinite(drive.maxForce)) {
        return false;
    }
    const int32_t mode = drive.mode;
    drive = AxisDrive();
    drive.mode = mode;
    return true;
}

// The vector is replaced as a whole, because keeping two components next to a default third would
// give a direction or point nobody stored.
bool sixDofRepair(Vector3& value, const Vector3& fallback) {
    if (sixDofFinite(value)) {
        return false;
    }
    value = fallback;
    return true;
}

bool sixDofRepair(float& value, float fallback) {
    if (std::isfinite(value)) {
        return false;
    }
    value = fallback;
    return true;
}

// The cast is unchecked. It relies on sdkJoint having come from the SixAxisJointDescriptor that
// createOrUpdateJoint() hands to loadOrCreate(); the callers test the pointer for null before they
// use the result.
PhysicsSixAxisJoint* sixDofLive(physicssdk::PhysicsJoint* joint) {
    return static_cast<PhysicsSixAxisJoint*>(joint);
}

} // namespace

// The order counts: resetKindFields() sets crossAxis to (0, 1, 0) and the last line puts it back
// to zero. A newly constructed joint thus differs from one that went through reset(), which leaves
// the Y axis in place.
SixDofJoint::SixDofJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {
    resetKindFields();
    driveTargetPosition = {0.0f, 0.0f, 0.0f};
    driveTargetVelocity = {0.0f, 0.0f, 0.0f};
    driveTargetAngularVelocity = {0.0f, 0.0f, 0.0f};
    crossAxis = {0.0f, 0.0f, 0.0f};
}

// Shared by the constructor and reset(). It writes the stored fields alone; a live SDK joint keeps
// its old settings until the joint is rebuilt or updated.
void SixDofJoint::resetKindFields() {
    for (int32_t i = 0; i < kSixDofAxisCount; ++i) {
        linearMotion[i] = kJointMotionFree;
        angularMotion[i] = kJointMotionFree;
        linearDrive[i] = AxisDrive();
    }
    translationLimit = AxisLimit();
    angularXLowerLimit = AxisLimit();
    angularXUpperLimit = AxisLimit();
    swingLimitY = AxisLimit();
    swingLimitZ = AxisLimit();
    swingAxesDrive = AxisDrive();
    twistAxisDrive = AxisDrive();
    orientationDrive = AxisDrive();
    correctionMode = 0;
    correctionDistance = physicssdk::kSixAxisCorrectionDistanceDefault;
    correctionAngle = kSixDofDefaultCorrectionAngle;
    useOrientationDrive = 0;
    axesInWorldSpace = 0;
    bodiesSwapped = 0;
    driveTargetPosition = {0.0f, 0.0f, 0.0f};
    driveTargetRotation = kQuaternionIdentity;
    driveTargetVelocity = {0.0f, 0.0f, 0.0f};
    driveTargetAngularVelocity = {0.0f, 0.0f, 0.0f};
    crossAxis = {0.0f, 1.0f, 0.0f};
}

void SixDofJoint::reset() {
    Joint::reset();
    resetKindFields();
}

// Repairs the fields in place and does not touch the SDK joint. Bad motions give one report
// however many there are, and so do non-finite values; the two switches are reported one by one.
void SixDofJoint::validate() {
    Joint::validate();
    bool unknownMotion = false;
    for (int32_t i = 0; i < kSixDofAxisCount; ++i) {
        // The list holds pointers so that the repair reaches the members themselves; a list of
        // values would repair copies.
        for (int32_t* motion : {&linearMotion[i], &angularMotion[i]}) {
            if (!sixDofKnownMotion(*motion)) {
                *motion = kJointMotionFree;
                unknownMotion = true;
            }
        }
    }
    if (unknownMotion) {
        VIREO_REPORT("A six-axis joint's stored motion is neither locked, limited nor free; it is made free",
                     kDiagnosticError, getInstanceId());
    }
    bool damaged = false;
    for (AxisLimit* limit :
         {&translationLimit, &angularXLowerLimit, &angularXUpperLimit, &swingLimitY, &swingLimitZ}) {
        // The |= evaluates its right side even when damaged is already true, so the records after
        // the first bad one are repaired as well. A short-circuit || with damaged on the left
        // would skip them.
        damaged |= sixDofRepair(*limit);
    }
    for (AxisDrive* drive : {&linearDrive[0], &linearDrive[1], &linearDrive[2], &swingAxesDrive,
                             &twistAxisDrive, &orientationDrive}) {
        damaged |= sixDofRepair(*drive);
    }
    for (Vector3* target : {&driveTargetPosition, &driveTargetVelocity, &driveTargetAngularVelocity}) {
        damaged |= sixDofRepair(*target, {0.0f, 0.0f, 0.0f});
    }
    damaged |= sixDofRepair(crossAxis, {0.0f, 1.0f, 0.0f});
    damaged |= sixDofRepair(correctionDistance, physicssdk::kSixAxisCorrectionDistanceDefault);
    damaged |= sixDofRepair(correctionAngle, kSixDofDefaultCorrectionAngle);
    const Quaternion& q = driveTargetRotation;
    // One bad component resets the whole rotation, since swapping a single component of a
    // quaternion would yield an unrelated rotation.
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z) || !std::isfinite(q.w)) {
        driveTargetRotation = kQuaternionIdentity;
        damaged = true;
    }
    for (uint8_t* flag : {&axesInWorldSpace, &bodiesSwapped}) {
        // The switches are bytes that may hold any stored number: 7 becomes 1, while 0 and 1 pass
        // without a report.
        if (*flag > 1) {
            VIREO_REPORT("A six-axis joint's stored switch is neither 0 nor 1; it is read as set",
                         kDiagnosticError, getInstanceId());
            *flag = 1;
        }
    }
    if (damaged) {
        VIREO_REPORT(
            "A six-axis joint's stored limit, drive, target or projection value is not finite; it takes "
            "its default",
            kDiagnosticError, getInstanceId());
    }
}

// ---- the descriptor ----

void SixDofJoint::writeKindFields(SixAxisJointDescriptor& descriptor) const {
    descriptor.linearMotionX = linearMotion[0];
    descriptor.linearMotionY = linearMotion[1];
    descriptor.linearMotionZ = linearMotion[2];
    // The SDK names the angular axes by role: X is the twist, Y swing A and Z swing B. The swing
    // limits below follow the same pairing, so motion and limit of an axis have to be changed
    // together.
    descriptor.twistMotion = angularMotion[0];
    descriptor.swingMotionA = angularMotion[1];
    descriptor.swingMotionB = angularMotion[2];
    descriptor.translationLimit = sixDofSdkLimit(translationLimit, false);
    descriptor.swingLimitA = sixDofSdkLimit(swingLimitY, true);
    descriptor.swingLimitB = sixDofSdkLimit(swingLimitZ, true);
    descriptor.twistLimitLow = sixDofSdkLimit(angularXLowerLimit, true);
    descriptor.twistLimitHigh = sixDofSdkLimit(angularXUpperLimit, true);
    // The SDK gets the twist range in ascending order. A stored lower limit of 30 and upper limit
    // of -20 go out as -20 to 30, and the coefficient, stiffness and damping travel with their
    // angle. The stored fields keep their order.
    if (descriptor.twistLimitHigh.value < descriptor.twistLimitLow.value) {
        std::swap(descriptor.twistLimitLow, descriptor.twistLimitHigh);
    }
    descriptor.driveLinearX = sixDofSdkDrive(linearDrive[0]);
    descriptor.driveLinearY = sixDofSdkDrive(linearDrive[1]);
    descriptor.driveLinearZ = sixDofSdkDrive(linearDrive[2]);
    descriptor.driveSwing = sixDofSdkDrive(swingAxesDrive);
    descriptor.driveTwist = sixDofSdkDrive(twistAxisDrive);
    descriptor.driveOrientation = sixDofSdkDrive(orientationDrive);
    descriptor.driveTargetPosition = toSdkVector(driveTargetPosition);
    descriptor.driveTargetOrientation = toSdkQuaternion(driveTargetRotation);
    descriptor.driveTargetLinearVelocity = toSdkVector(driveTargetVelocity);
    descriptor.driveTargetAngularVelocity = toSdkVector(driveTargetAngularVelocity);
    descriptor.correctionMode = correctionMode;
    descriptor.correctionDistance = correctionDistance;
    // Of the two correction bounds just the angle is converted, as it is stored in degrees; the
    // distance goes out unchanged.
    descriptor.correctionAngle = jointDegreesToRadians(correctionAngle);
    // This is an assignment and not an |=, so switching the orientation drive off also clears the
    // flag in a descriptor that was read from a live joint.
    descriptor.sixAxisFlags = useOrientationDrive != 0 ? physicssdk::kSixAxisFlagOrientationDrive : 0u;
}

// Gives anchor and axes in world space. The anchor goes through the transform even when
// axesInWorldSpace is set, because that switch concerns the two axes alone. Without a transform
// the stored values count as world values.
void SixDofJoint::computeWorldFrame(Vector3& worldAnchor, Vector3& worldAxis, Vector3& worldNormal) {
    Transform* transform = getTransform();
    Vector3 a = axis;
    // A zero axis has no direction to normalize, so X stands in for it. The length is compared
    // squared, which saves a square root. The stored axis is not changed, since the work is done
    // on copies.
    if (sqrLengthVector3(a) < kLengthEpsilon) {
        a = {1.0f, 0.0f, 0.0f};
    }
    Vector3 s = crossAxis;
    orthonormalize2(a, s);
    worldAnchor = transform != nullptr ? transform->transformPointFrom(anchor) : anchor;
    if (axesInWorldSpace != 0 || transform == nullptr) {
        worldAxis = a;
        worldNormal = s;
        return;
    }
    // The pair is made perpendicular in local space first and turned into world space afterwards,
    // so both directions go through the same transform.
    worldAxis = transform->transformDirection(a);
    worldNormal = transform->transformDirection(s);
}

void SixDofJoint::createOrUpdateJoint() {
    // A joint that broke takes no loads: it goes, and a new one is built from the stored settings.
    if (sdkJoint != nullptr && sdkJoint->getState() == physicssdk::kJointStateBroken) {
        releaseJoint();
    }
    SixAxisJointDescriptor descriptor;
    if (!beginCreateOrUpdate(descriptor)) {
        return;
    }
    // The kind's fields are written once beginCreateOrUpdate() has agreed and before
    // loadOrCreate() takes the descriptor; a field set after that call would not reach the SDK.
    writeKindFields(descriptor);
    // The own body's frames go to its actor's side, the second one when the bodies are exchanged.
    fillDescriptor(descriptor, bodiesSwapped != 0);
    loadOrCreate(descriptor);
}

// ownSide() is passed where the spring and swing-twist joints pass 0, because exchanged bodies put
// the own body on the other side of the descriptor.
void SixDofJoint::updateFrames(int32_t flags) {
    SixAxisJointDescriptor descriptor;
    if (beginFrameUpdate(descriptor)) {
        finishFrameUpdate(descriptor, flags, ownSide());
    }
}

// Pushes the stored settings into the existing SDK joint. The setters store their value first and
// then call this, as writeKindFields() reads the fields and takes no argument for the change.
void SixDofJoint::rebuildLiveJoint() {
    if (sdkJoint == nullptr) {
        return;
    }
    // In any other state, a broken joint for one, the change stays in the fields, and
    // createOrUpdateJoint() picks it up when it builds the joint.
    const int32_t state = sdkJoint->getState();
    if (state != kJointStateActive && state != kJointStateUnstepped) {
        return;
    }
    SixAxisJointDescriptor descriptor;
    // The live descriptor is read first so that what writeKindFields() leaves alone, such as the
    // anchors and axes, goes back with its current values instead of the descriptor's defaults.
    sdkJoint->writeDescriptor(descriptor);
    writeKindFields(descriptor);
    sdkJoint->applyDescriptor(descriptor);
}

// For changes that decide how the frames and sides are laid out, which rebuildLiveJoint() does not
// recompute. The new value must be stored before this call.
void SixDofJoint::rebuildFromScratch() {
    releaseJoint();
    // An inactive entity's body stays in the inactive-body scene: the joint is built when it activates.
    if (isOwnerActive()) {
        createOrUpdateJoint();
    }
}

// ---- settings ----

void SixDofJoint::setCrossAxis(const Vector3& value) {
    crossAxis = value;
    // The cross axis shapes nothing but the joint's frame, so the limits and drives are not
    // written again.
    updateFrames(kJointFramesAxes);
}

// An axis index or motion out of range is reported and leaves both the stored value and the live
// joint as they were; index 3 would already write past the array.
void SixDofJoint::setLinearMotion(int32_t axisIndex, int32_t motion) {
    if (axisIndex < 0 || axisIndex >= kSixDofAxisCount || !sixDofKnownMotion(motion)) {
        VIREO_REPORT("A six-axis joint's motion needs an axis 0 to 2 and a motion locked, limited or free",
                     kDiagnosticError, getInstanceId());
        return;
    }
    linearMotion[axisIndex] = motion;
    rebuildLiveJoint();
}

void SixDofJoint::setAngularMotion(int32_t axisIndex, int32_t motion) {
    if (axisIndex < 0 || axisIndex >= kSixDofAxisCount || !sixDofKnownMotion(motion)) {
        VIREO_REPORT("A six-axis joint's motion needs an axis 0 to 2 and a motion locked, limited or free",
                     kDiagnosticError, getInstanceId());
        return;
    }
    angularMotion[axisIndex] = motion;
    rebuildLiveJoint();
}

void SixDofJoint::setTranslationLimit(const AxisLimit& value) {
    translationLimit = value;
    rebuildLiveJoint();
}

void SixDofJoint::setAngularXLowerLimit(const AxisLimit& value) {
    angularXLowerLimit = value;
    rebuildLiveJoint();
}

void SixDofJoint::setAngularXUpperLimit(const AxisLimit& value) {
    angularXUpperLimit = value;
    rebuildLiveJoint();
}

void SixDofJoint::setSwingLimitY(const AxisLimit& value) {
    swingLimitY = value;
    rebuildLiveJoint();
}

void SixDofJoint::setSwingLimitZ(const AxisLimit& value) {
    swingLimitZ = value;
    rebuildLiveJoint();
}

void SixDofJoint::setLinearDrive(int32_t axisIndex, const AxisDrive& value) {
    if (axisIndex < 0 || axisIndex >= kSixDofAxisCount) {
        VIREO_REPORT("A six-axis joint's linear drive needs an axis 0 to 2", kDiagnosticError,
                     getInstanceId());
        return;
    }
    linearDrive[axisIndex] = value;
    rebuildLiveJoint();
}

void SixDofJoint::setSwingAxesDrive(const AxisDrive& value) {
    swingAxesDrive = value;
    rebuildLiveJoint();
}

void SixDofJoint::setTwistAxisDrive(const AxisDrive& value) {
    twistAxisDrive = value;
    rebuildLiveJoint();
}

void SixDofJoint::setOrientationDrive(const AxisDrive& value) {
    orientationDrive = value;
    rebuildLiveJoint();
}

// An integer, not a bool: any nonzero value selects the orientation drive in writeKindFields(),
// and the stored number itself is kept.
void SixDofJoint::setUseOrientationDrive(int32_t value) {
    useOrientationDrive = value;
    rebuildLiveJoint();
}

void SixDofJoint::setCorrectionMode(int32_t value) {
    correctionMode = value;
    rebuildLiveJoint();
}

void SixDofJoint::setCorrectionDistance(float value) {
    correctionDistance = value;
    rebuildLiveJoint();
}

void SixDofJoint::setCorrectionAngle(float value) {
    correctionAngle = value;
    rebuildLiveJoint();
}

// The four drive targets have SDK setters of their own, so changing one, even each step, needs no
// descriptor round trip. Without a live joint the value waits in its field until writeKindFields()
// copies it.
void SixDofJoint::setDriveTargetPosition(const Vector3& value) {
    driveTargetPosition = value;
    if (sdkJoint != nullptr) {
        sixDofLive(sdkJoint)->setDriveTargetPosition(toSdkVector(value));
    }
}

void SixDofJoint::setDriveTargetRotation(const Quaternion& value) {
    driveTargetRotation = value;
    if (sdkJoint != nullptr) {
        sixDofLive(sdkJoint)->setDriveTargetOrientation(toSdkQuaternion(value));
    }
}

void SixDofJoint::setDriveTargetVelocity(const Vector3& value) {
    driveTargetVelocity = value;
    if (sdkJoint != nullptr) {
        sixDofLive(sdkJoint)->setDriveTargetLinearVelocity(toSdkVector(value));
    }
}

void SixDofJoint::setDriveTargetAngularVelocity(const Vector3& value) {
    driveTargetAngularVelocity = value;
    if (sdkJoint != nullptr) {
        sixDofLive(sdkJoint)->setDriveTargetAngularVelocity(toSdkVector(value));
    }
}

// The switch changes how computeWorldFrame() reads the axes, so the joint is released and built
// anew instead of being patched.
void SixDofJoint::setAxesInWorldSpace(bool value) {
    axesInWorldSpace = value ? 1 : 0;
    rebuildFromScratch();
}

// Exchanging the bodies changes which actor takes which side of the descriptor, hence the full
// rebuild here too.
void SixDofJoint::setBodiesSwapped(bool value) {
    bodiesSwapped = value ? 1 : 0;
    rebuildFromScratch();
}

void SixDofJoint::setBodiesCollide(bool value) {
    SixAxisJointDescriptor descriptor;
    applyBodiesCollide(descriptor, value);
}

// ---- transfers ----

template <typename Kind> void SixDofJoint::transfer(Kind& kind) {
    // Stream kinds go by position and the converting read by name. Moving a line breaks the first,
    // renaming a field loses its stored value in the second.
    Component::transfer(kind);
    transferHead(kind, JointHeadForm::kFull);
    transferValueField(kind, crossAxis, "crossAxis");
    // The arrays are stored as separately named fields per axis, so the stored form has no array
    // node and no length.
    kind.transfer(linearMotion[0], "linearMotionX");
    kind.transfer(linearMotion[1], "linearMotionY");
    kind.transfer(linearMotion[2], "linearMotionZ");
    kind.transfer(angularMotion[0], "angularMotionX");
    kind.transfer(angularMotion[1], "angularMotionY");
    kind.transfer(angularMotion[2], "angularMotionZ");
    transferAxisLimit(kind, translationLimit, "translationLimit");
    transferAxisLimit(kind, angularXLowerLimit, "angularXLowerLimit");
    transferAxisLimit(kind, angularXUpperLimit, "angularXUpperLimit");
    transferAxisLimit(kind, swingLimitY, "swingLimitY");
    transferAxisLimit(kind, swingLimitZ, "swingLimitZ");
    transferValueField(kind, driveTargetPosition, "driveTargetPosition");
    transferValueField(kind, driveTargetVelocity, "driveTargetVelocity");
    transferAxisDrive(kind, linearDrive[0], "linearDriveX");
    transferAxisDrive(kind, linearDrive[1], "linearDriveY");
    transferAxisDrive(kind, linearDrive[2], "linearDriveZ");
    transferValueField(kind, driveTargetRotation, "driveTargetRotation");
    transferValueField(kind, driveTargetAngularVelocity, "driveTargetAngularVelocity");
    kind.transfer(useOrientationDrive, "useOrientationDrive");
    transferAxisDrive(kind, twistAxisDrive, "twistAxisDrive");
    transferAxisDrive(kind, swingAxesDrive, "swingAxesDrive");
    transferAxisDrive(kind, orientationDrive, "orientationDrive");
    kind.transfer(correctionMode, "correctionMode");
    kind.transfer(correctionDistance, "correctionDistance");
    kind.transfer(correctionAngle, "correctionAngle");
    transferStoredSwitch(kind, axesInWorldSpace, "axesInWorldSpace");
    transferStoredSwitch(kind, bodiesSwapped, "bodiesSwapped");
    // The two switches are single bytes; the alignment has to follow both of them, ahead of the
    // tail's fields.
    kind.align();
    transferTail(kind);
}

// The transfer template has its body in this file alone, so its kinds have to be instantiated
// here, below the definition.
VIREO_IMPLEMENT_OBJECT_TRANSFERS(SixDofJoint, SixDofJoint::kClassName);

} // namespace vireo
