// The swing-twist joint (JointKinds.h) over the SDK's six-axis joint.

#include "core/log/Log.h"
#include "math/Matrix4x4.h"
#include "math/Rotation.h"
#include "math/VectorSteering.h"
#include "physics/JointKinds.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/SdkJoints.h"
#include "serialize/ObjectTransfer.h"
#include "serialize/ValueTypeTransfers.h"
#include "world/Transform.h"

#include <algorithm>
#include <cmath>

namespace vireo {

using physicssdk::SixAxisJointDescriptor;

namespace {

// An angular limit as the SDK takes it: the value in radians, the rest as it is.
physicssdk::AxisLimit swingTwistSdkLimit(const AxisLimit& limit) {
    // An angle of 90 goes out as about 1.571. Unlike the six-axis joint's converter this one has
    // no linear case, because the linear motions of this kind are locked.
    physicssdk::AxisLimit out;
    out.value = jointDegreesToRadians(limit.value);
    out.coefficient = limit.coefficient;
    out.stiffness = limit.stiffness;
    out.damping = limit.damping;
    return out;
}

bool swingTwistFiniteLimit(const AxisLimit& limit) {
    return std::isfinite(limit.value) && std::isfinite(limit.coefficient) && std::isfinite(limit.stiffness) &&
           std::isfinite(limit.damping);
}

// Sets the three angular motions to limited whatever the descriptor held. The create, frame and
// setter paths call it, so a descriptor read back from the live joint is applied with its limits
// in force.
void swingTwistLimitAngularMotions(SixAxisJointDescriptor& descriptor) {
    descriptor.swingMotionA = kJointMotionLimited;
    descriptor.swingMotionB = kJointMotionLimited;
    descriptor.twistMotion = kJointMotionLimited;
}

} // namespace

SwingTwistJoint::SwingTwistJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {
    resetLimitsAndDrive();
}

// The records are cleared first and get their default angles afterwards; in the other order the
// clearing would wipe the angles. swingLimitB gets no angle of its own and stays at 0.
void SwingTwistJoint::resetLimitsAndDrive() {
    driveSettings.stiffness = kSwingTwistDriveStiffness;
    driveSettings.damping = kSwingTwistDriveDamping;
    driveSettings.maxForce = kSwingTwistDriveMaxForce;
    twistLowerLimit = AxisLimit();
    twistUpperLimit = AxisLimit();
    swingLimitA = AxisLimit();
    swingLimitB = AxisLimit();
    twistLowerLimit.value = kSwingTwistDefaultTwistLower;
    twistUpperLimit.value = kSwingTwistDefaultTwistUpper;
    swingLimitA.value = kSwingTwistDefaultSwing;
}

void SwingTwistJoint::reset() {
    Joint::reset();
    resetLimitsAndDrive();
}

void SwingTwistJoint::validate() {
    Joint::validate();
    bool damaged = false;
    for (AxisLimit* limit : {&twistLowerLimit, &twistUpperLimit, &swingLimitA, &swingLimitB}) {
        // A single non-finite member clears the whole record to zeros, its angle included.
        if (!swingTwistFiniteLimit(*limit)) {
            *limit = AxisLimit();
            damaged = true;
        }
    }
    if (!std::isfinite(swingReferenceAxis.x) || !std::isfinite(swingReferenceAxis.y) ||
        !std::isfinite(swingReferenceAxis.z)) {
        swingReferenceAxis = {0.0f, 1.0f, 0.0f};
        damaged = true;
    }
    if (damaged) {
        VIREO_REPORT("A swing-twist joint's stored limit or swing axis is not finite; it takes its default",
                     kDiagnosticError, getInstanceId());
    }
    // Clamping comes after the finite check because std::clamp hands a NaN through unchanged.
    // Twist angles may be negative, while the swing angles start at 0, so a stored swing of -10
    // becomes 0. Lower and upper twist are not ordered here; writeTwistLimits() does that.
    twistLowerLimit.value = std::clamp(twistLowerLimit.value, kSwingTwistAngleMin, kSwingTwistAngleMax);
    twistUpperLimit.value = std::clamp(twistUpperLimit.value, kSwingTwistAngleMin, kSwingTwistAngleMax);
    swingLimitA.value = std::clamp(swingLimitA.value, 0.0f, kSwingTwistAngleMax);
    swingLimitB.value = std::clamp(swingLimitB.value, 0.0f, kSwingTwistAngleMax);
}

// Besides the three results this sets frameRotation, which applyDriveOrientation() reads. It
// therefore has to run before a drive target is sent, and again when the axes change.
void SwingTwistJoint::computeWorldFrame(Vector3& worldAnchor, Vector3& worldAxis, Vector3& worldNormal) {
    Transform* transform = getTransform();
    Vector3 a = axis;
    // A zero axis cannot be normalized, so X takes its place in the local copy; the stored axis
    // stays as it is.
    if (sqrLengthVector3(a) < kLengthEpsilon) {
        a = {1.0f, 0.0f, 0.0f};
    }
    Vector3 s = swingReferenceAxis;
    orthonormalize2(a, s);
    const Quaternion rotation = transform != nullptr ? transform->getWorldRotation() : kQuaternionIdentity;
    worldAnchor = transform != nullptr ? transform->transformPointFrom(anchor) : anchor;
    worldAxis = transform != nullptr ? transform->transformDirection(a) : a;
    worldNormal = transform != nullptr ? transform->transformDirection(s) : s;
    // The cross product completes the two perpendicular axes to a full frame. As rows of the
    // matrix, the three turn a world vector into its components along axis, normal and cross.
    const Vector3 cross = crossVector3(worldAxis, worldNormal);
    ColumnMatrix3x3 frame;
    frame.setRows(worldAxis, worldNormal, cross);
    Quaternion toFrame;
    matrix3x3ToQuaternion(frame, toFrame);
    quaternionMultiply(frameRotation, toFrame, conjugateQuaternion(rotation));
}

// Both limits are written together, as changing one can reverse the pair: a lower limit of 40
// against an upper one of 10 goes out as 10 to 40, with the whole records exchanged and the fields
// left alone.
void SwingTwistJoint::writeTwistLimits(SixAxisJointDescriptor& descriptor) const {
    descriptor.twistLimitLow = swingTwistSdkLimit(twistLowerLimit);
    descriptor.twistLimitHigh = swingTwistSdkLimit(twistUpperLimit);
    if (descriptor.twistLimitHigh.value < descriptor.twistLimitLow.value) {
        std::swap(descriptor.twistLimitLow, descriptor.twistLimitHigh);
    }
}

// One setting serves the whole orientation, so swing, twist and orientation drive get the same
// values, and the result does not depend on which of them the SDK uses.
void SwingTwistJoint::writeDrives(SixAxisJointDescriptor& descriptor) const {
    physicssdk::AxisDrive drive;
    drive.mode = 0;
    drive.stiffness = driveSettings.stiffness;
    drive.damping = driveSettings.damping;
    drive.maxForce = driveSettings.maxForce;
    descriptor.driveSwing = drive;
    descriptor.driveTwist = drive;
    descriptor.driveOrientation = drive;
}

void SwingTwistJoint::createOrUpdateJoint() {
    SixAxisJointDescriptor descriptor;
    if (!beginCreateOrUpdate(descriptor)) {
        return;
    }
    writeTwistLimits(descriptor);
    // The bodies cannot shift against one another at the joint; swing and twist are what remains,
    // within their limits.
    descriptor.linearMotionX = descriptor.linearMotionY = descriptor.linearMotionZ = kJointMotionLocked;
    swingTwistLimitAngularMotions(descriptor);
    descriptor.sixAxisFlags = physicssdk::kSixAxisFlagOrientationDrive;
    descriptor.swingLimitA = swingTwistSdkLimit(swingLimitA);
    descriptor.swingLimitB = swingTwistSdkLimit(swingLimitB);
    writeDrives(descriptor);
    descriptor.driveTargetAngularVelocity = toSdkVector(driveTargetAngularVelocity);
    fillDescriptor(descriptor, false);
    loadOrCreate(descriptor);
    // The joint can still be missing after loadOrCreate(), and the target needs a live one. It is
    // set after creation because it goes through the joint's own setter and not through the
    // descriptor. The target starts as the entity's present world rotation, or the identity
    // without a transform.
    if (sdkJoint != nullptr) {
        Transform* transform = getTransform();
        driveTargetRotation = normalizeQuaternionSafe(transform != nullptr ? transform->getWorldRotation()
                                                                           : kQuaternionIdentity);
        applyDriveOrientation();
    }
}

void SwingTwistJoint::updateFrames(int32_t flags) {
    SixAxisJointDescriptor descriptor;
    if (beginFrameUpdate(descriptor)) {
        swingTwistLimitAngularMotions(descriptor);
        finishFrameUpdate(descriptor, flags, 0);
    }
}

void SwingTwistJoint::setSwingReferenceAxis(const Vector3& value) {
    swingReferenceAxis = value;
    updateFrames(kJointFramesAxes);
}

// The shared first half of the setters below: it reads the live descriptor and limits the angular
// motions. On false the descriptor is untouched and there is no joint to apply it to, so the new
// value waits in its field for createOrUpdateJoint().
bool SwingTwistJoint::readLiveLimited(SixAxisJointDescriptor& descriptor) {
    if (sdkJoint == nullptr) {
        return false;
    }
    sdkJoint->writeDescriptor(descriptor);
    swingTwistLimitAngularMotions(descriptor);
    return true;
}

void SwingTwistJoint::setTwistLowerLimit(const AxisLimit& value) {
    twistLowerLimit = value;
    // The descriptor comes from the live joint, so the swing limits, drives and frames go back
    // unchanged next to the new twist pair.
    SixAxisJointDescriptor descriptor;
    if (readLiveLimited(descriptor)) {
        writeTwistLimits(descriptor);
        sdkJoint->applyDescriptor(descriptor);
    }
}

void SwingTwistJoint::setTwistUpperLimit(const AxisLimit& value) {
    twistUpperLimit = value;
    SixAxisJointDescriptor descriptor;
    if (readLiveLimited(descriptor)) {
        writeTwistLimits(descriptor);
        sdkJoint->applyDescriptor(descriptor);
    }
}

void SwingTwistJoint::setSwingLimitA(const AxisLimit& value) {
    swingLimitA = value;
    SixAxisJointDescriptor descriptor;
    if (readLiveLimited(descriptor)) {
        descriptor.swingLimitA = swingTwistSdkLimit(swingLimitA);
        sdkJoint->applyDescriptor(descriptor);
    }
}

void SwingTwistJoint::setSwingLimitB(const AxisLimit& value) {
    swingLimitB = value;
    SixAxisJointDescriptor descriptor;
    if (readLiveLimited(descriptor)) {
        descriptor.swingLimitB = swingTwistSdkLimit(swingLimitB);
        sdkJoint->applyDescriptor(descriptor);
    }
}

void SwingTwistJoint::setDriveSettings(const AxisDrive& value) {
    driveSettings = value;
    SixAxisJointDescriptor descriptor;
    if (readLiveLimited(descriptor)) {
        writeDrives(descriptor);
        sdkJoint->applyDescriptor(descriptor);
    }
}

// The SDK takes this target directly, without a descriptor round trip. The field is set even
// without a joint, and createOrUpdateJoint() writes it into the descriptor later.
void SwingTwistJoint::setDriveTargetAngularVelocity(const Vector3& value) {
    driveTargetAngularVelocity = value;
    if (sdkJoint != nullptr) {
        static_cast<physicssdk::PhysicsSixAxisJoint*>(sdkJoint)->setDriveTargetAngularVelocity(
            toSdkVector(value));
    }
}

// Without a joint the call does nothing and the value is not kept, since createOrUpdateJoint()
// sets the target from the entity's rotation anyway.
void SwingTwistJoint::setDriveTargetRotation(const Quaternion& value) {
    if (sdkJoint == nullptr) {
        return;
    }
    driveTargetRotation = normalizeQuaternionSafe(value);
    applyDriveOrientation();
}

void SwingTwistJoint::applyDriveOrientation() {
    if (sdkJoint == nullptr) {
        return;
    }
    Quaternion target;
    // The target is inverted and carried into the joint's frame: frameRotation, times the
    // conjugate of the target, times the conjugate of frameRotation. With an identity target the
    // two frame factors cancel, and the SDK gets the identity.
    quaternionMultiply(target, frameRotation, conjugateQuaternion(driveTargetRotation));
    quaternionMultiply(target, target, conjugateQuaternion(frameRotation));
    static_cast<physicssdk::PhysicsSixAxisJoint*>(sdkJoint)->setDriveTargetOrientation(
        toSdkQuaternion(target));
}

void SwingTwistJoint::setBodiesCollide(bool value) {
    SixAxisJointDescriptor descriptor;
    if (readLiveLimited(descriptor)) {
        // The bit is set or cleared on its own, so the other joint flags of the live descriptor
        // survive.
        if (value) {
            descriptor.jointFlags |= physicssdk::kJointFlagCollision;
        } else {
            descriptor.jointFlags &= ~physicssdk::kJointFlagCollision;
        }
        sdkJoint->applyDescriptor(descriptor);
    }
    // The base class gets the value in either case, also when there was no live joint to change.
    Joint::setBodiesCollide(value);
}

template <typename Kind> void SwingTwistJoint::transfer(Kind& kind) {
    Component::transfer(kind);
    transferHead(kind, JointHeadForm::kFull);
    transferValueField(kind, swingReferenceAxis, "swingReferenceAxis");
    // The drive settings, the drive targets and frameRotation are not among the stored fields.
    // After loading, the drive has the constructor's values, and the target rotation and frame are
    // computed anew. The order of the fields here is their order in the stream kinds.
    transferAxisLimit(kind, twistLowerLimit, "twistLowerLimit");
    transferAxisLimit(kind, twistUpperLimit, "twistUpperLimit");
    transferAxisLimit(kind, swingLimitA, "swingLimitA");
    transferAxisLimit(kind, swingLimitB, "swingLimitB");
    transferTail(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(SwingTwistJoint, SwingTwistJoint::kClassName);

} // namespace vireo
