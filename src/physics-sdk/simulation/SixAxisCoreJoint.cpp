// The six-axis joint's solver-side class: per-axis motion, five limits and six drives handed to the low
// level as one solver joint, and the projection that moves a body back within the joint's tolerances after
// a step. Also the quarter-angle helpers the projection and the debug drawing share.

#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/simulation/ArticulatedCoreJoints.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

// ---- quarter-angle helpers ----

float quarterAngleTan(float x, float w) {
    const float lengthSquared = x * x + w * w;
    if (lengthSquared == 0.0f) {
        return 0.0f;
    }
    return x / (std::sqrt(lengthSquared) + w);
}

void halfAngleFromQuarterTan(float t, float& sine, float& cosine) {
    const float denominator = 1.0f + t * t;
    sine = 2.0f * t / denominator;
    cosine = (1.0f - t * t) / denominator;
}

float addQuarterTans(float a, float b) {
    const float denominator = 1.0f - a * b;
    return denominator == 0.0f ? 0.0f : (a + b) / denominator;
}

void splitSwingTwist(const Quaternion& q, Quaternion& swing, Quaternion& twist) {
    const float r = std::sqrt(q.x * q.x + q.w * q.w);
    if (r == 0.0f) {
        swing = q;
        twist.setIdentity();
        return;
    }
    twist.set(q.x / r, 0.0f, 0.0f, q.w / r);
    swing.set(0.0f, (q.y * q.w - q.z * q.x) / r, (q.z * q.w + q.y * q.x) / r, r);
}

RigidPose bodyPoseOrIdentity(const RigidBodyCore* body) {
    RigidPose pose;
    if (body == nullptr) {
        return setIdentityPose(pose);
    }
    return pose.set(body->massPose.rotation, body->massPose.position);
}

namespace {

RigidPose sixAxisInverse(const RigidPose& pose) {
    RigidPose out;
    pose.rotation.conjugateInto(out.rotation);
    out.rotation.rotateInto(out.position, pose.position);
    out.position.negateInPlace();
    return out;
}

RigidPose sixAxisCompose(const RigidPose& a, const RigidPose& b) {
    RigidPose out;
    return a.composeInto(out, b);
}

Quaternion sixAxisMultiply(const Quaternion& a, const Quaternion& b) {
    Quaternion out;
    return a.multiplyInto(out, b);
}

Quaternion sixAxisNormalised(const Quaternion& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    Quaternion out = q;
    if (length > 0.0f) {
        out.set(q.x / length, q.y / length, q.z / length, q.w / length);
    }
    return out;
}

// The low level's code of an axis motion given as the joint objects give it.
uint32_t sixAxisLowLevelMotion(uint32_t motion) {
    switch (motion) {
    case kJointMotionLocked:
        return kMotionLocked;
    case kJointMotionLimited:
        return kMotionLimited;
    default:
        return kMotionFree;
    }
}

// The rotation about x whose quarter tangent is t.
Quaternion sixAxisTwistOfQuarterTan(float t) {
    float s = 0.0f;
    float c = 1.0f;
    halfAngleFromQuarterTan(t, s, c);
    return Quaternion{s, 0.0f, 0.0f, c};
}

// A velocity drive turning towards an angular limit this close (radians) is held there by it.
constexpr float kSixAxisDriveLimitReach = 0.01f;
// A linear drive pushing outwards within this share of the linear limit's distance is held there by it.
constexpr float kSixAxisDriveLimitReachShare = 0.01f;

// The drive moves its axis towards a velocity target: the axis is not locked, the drive has its velocity
// part and a force, and the target is not zero.
bool velocityDriveActive(uint32_t motion, const JointDriveRecord& drive, float target) {
    return motion != kJointMotionLocked && (drive.driveType & 2u) != 0 && drive.forceLimit != 0.0f &&
           target != 0.0f;
}

} // namespace

// ---- construction ----

SixAxisCoreJoint::SixAxisCoreJoint(const JointCoreDescriptor& descriptor,
                                   const SixAxisCoreDescriptor& sixAxis)
    : CoreJointKind(descriptor, kJointTypeSixAxis, handles, 1, 1) {
    copyFields(sixAxis);
    derive();
}

SixAxisCoreJoint::~SixAxisCoreJoint() {
    releaseRows();
}

void SixAxisCoreJoint::reload(const JointCoreDescriptor& descriptor, const SixAxisCoreDescriptor& sixAxis) {
    loadFromDescriptor(descriptor);
    copyFields(sixAxis);
    derive();
    releaseRows();
}

void SixAxisCoreJoint::copyFields(const SixAxisCoreDescriptor& sixAxis) {
    for (int i = 0; i < 6; ++i) {
        motion[i] = sixAxis.motion[i];
    }
    linearLimit = sixAxis.linearLimit;
    swing1Limit = sixAxis.swing1Limit;
    swing2Limit = sixAxis.swing2Limit;
    twistLimitLow = sixAxis.twistLimitLow;
    twistLimitHigh = sixAxis.twistLimitHigh;
    for (int i = 0; i < 3; ++i) {
        linearDrive[i] = sixAxis.linearDrive[i];
    }
    twistDrive = sixAxis.twistDrive;
    swingDrive = sixAxis.swingDrive;
    orientationDrive = sixAxis.orientationDrive;
    driveTargetPosition = sixAxis.driveTargetPosition;
    driveTargetOrientation = sixAxis.driveTargetOrientation;
    driveTargetLinearVelocity = sixAxis.driveTargetLinearVelocity;
    driveTargetAngularVelocity = sixAxis.driveTargetAngularVelocity;
    projectionMode = sixAxis.projectionMode;
    projectionDistanceLimit = sixAxis.projectionDistance;
    projectionAngleLimit = sixAxis.projectionAngle;
    auxiliaryValue = sixAxis.auxiliaryValue;
    options = sixAxis.options;
}

void SixAxisCoreJoint::derive() {
    uint32_t& twist = motion[3];
    uint32_t& swing1 = motion[4];
    uint32_t& swing2 = motion[5];
    if (twist == kJointMotionLimited && twistLimitLow.value == 0.0f && twistLimitLow.spring == 0.0f &&
        twistLimitHigh.value == 0.0f && twistLimitHigh.spring == 0.0f) {
        twist = kJointMotionLocked;
    }
    if (swing1 == kJointMotionLimited && swing1Limit.value == 0.0f && swing1Limit.spring == 0.0f) {
        swing1 = kJointMotionLocked;
    }
    if (swing2 == kJointMotionLimited && swing2Limit.value == 0.0f && swing2Limit.spring == 0.0f) {
        swing2 = kJointMotionLocked;
    }
    projectionTan = std::tan(projectionAngleLimit * 0.25f);
    if (twist == kJointMotionLimited) {
        twistLowTan = std::tan(twistLimitLow.value * 0.25f);
        twistHighTan = std::tan(twistLimitHigh.value * 0.25f);
    }
    if (swing1 == kJointMotionLimited) {
        swing1Tan = std::tan(swing1Limit.value * 0.25f);
    }
    if (swing2 == kJointMotionLimited) {
        swing2Tan = std::tan(swing2Limit.value * 0.25f);
    }
    hasAngularLimit =
        (twist == kJointMotionLimited || swing1 == kJointMotionLimited || swing2 == kJointMotionLimited) ? 1
                                                                                                         : 0;
    hasLinearLimit = (motion[0] == kJointMotionLimited || motion[1] == kJointMotionLimited ||
                      motion[2] == kJointMotionLimited)
                         ? 1
                         : 0;
    fullyLockedPair = 0;
    bool allLocked = true;
    for (uint32_t m : motion) {
        allLocked = allLocked && m == kJointMotionLocked;
    }
    if (allLocked && bodies[0] != nullptr && bodies[1] != nullptr) {
        // Where body 1's mass-frame origin sits in body 0's mass frame when both joint frames coincide.
        Quaternion conjugate1;
        frameQuaternion(1).conjugateInto(conjugate1);
        const Quaternion relative = sixAxisMultiply(frameQuaternion(0), conjugate1);
        Vector3 negatedAnchor1;
        anchorInMass[1].negatedInto(negatedAnchor1);
        lockedAnchor = relative.rotateVector(negatedAnchor1).addInPlace(anchorInMass[0]);
        fullyLockedPair = 1;
    }
    releaseRows();
}

// ---- setters ----

void SixAxisCoreJoint::setLinearMotion(uint32_t i, uint32_t m) {
    motion[i % 3] = m;
    releaseRows();
}

void SixAxisCoreJoint::setAngularMotion(uint32_t i, uint32_t m) {
    motion[3 + i % 3] = m;
    releaseRows();
}

void SixAxisCoreJoint::setLinearLimit(const JointLimitRecord& limit) {
    linearLimit = limit;
    releaseRows();
}

void SixAxisCoreJoint::setSwing1Limit(const JointLimitRecord& limit) {
    swing1Limit = limit;
    releaseRows();
}

void SixAxisCoreJoint::setSwing2Limit(const JointLimitRecord& limit) {
    swing2Limit = limit;
    releaseRows();
}

void SixAxisCoreJoint::getTwistLimit(JointLimitRecord& low, JointLimitRecord& high) const {
    low = twistLimitLow;
    high = twistLimitHigh;
}

void SixAxisCoreJoint::setTwistLimit(const JointLimitRecord& low, const JointLimitRecord& high) {
    twistLimitLow = low;
    twistLimitHigh = high;
    releaseRows();
}

void SixAxisCoreJoint::setLinearDrive(uint32_t i, const JointDriveRecord& drive) {
    linearDrive[i % 3] = drive;
    releaseRows();
}

void SixAxisCoreJoint::setSwingDrive(const JointDriveRecord& drive) {
    swingDrive = drive;
    releaseRows();
}

void SixAxisCoreJoint::setTwistDrive(const JointDriveRecord& drive) {
    twistDrive = drive;
    releaseRows();
}

void SixAxisCoreJoint::setOrientationDrive(const JointDriveRecord& drive) {
    orientationDrive = drive;
    releaseRows();
}

void SixAxisCoreJoint::setOptions(uint32_t value) {
    options = value;
    releaseRows();
}

void SixAxisCoreJoint::solverValuesChanged() {
    // The low level's solver joint takes its targets and factors at creation only, so an existing one is
    // built again from the stored values at the next update.
    releaseRows();
}

void SixAxisCoreJoint::setDrivePosition(const Vector3& position) {
    driveTargetPosition = position;
    solverValuesChanged();
}

void SixAxisCoreJoint::setDriveOrientation(const Quaternion& orientation) {
    driveTargetOrientation = orientation;
    solverValuesChanged();
}

void SixAxisCoreJoint::setDriveTarget(const Vector3& position, const Quaternion& orientation) {
    driveTargetPosition = position;
    driveTargetOrientation = orientation;
    solverValuesChanged();
}

void SixAxisCoreJoint::getDriveTarget(Vector3& position, Quaternion& orientation) const {
    position = driveTargetPosition;
    orientation = driveTargetOrientation;
}

void SixAxisCoreJoint::setDriveLinearVelocity(const Vector3& velocity) {
    driveTargetLinearVelocity = velocity;
    solverValuesChanged();
}

void SixAxisCoreJoint::setDriveAngularVelocity(const Vector3& velocity) {
    driveTargetAngularVelocity = velocity;
    solverValuesChanged();
}

void SixAxisCoreJoint::setDriveVelocity(const Vector3& linear, const Vector3& angular) {
    driveTargetLinearVelocity = linear;
    driveTargetAngularVelocity = angular;
    solverValuesChanged();
}

void SixAxisCoreJoint::getDriveVelocity(Vector3& linear, Vector3& angular) const {
    linear = driveTargetLinearVelocity;
    angular = driveTargetAngularVelocity;
}

void SixAxisCoreJoint::getProjection(float& distance, float& angle) const {
    distance = projectionDistanceLimit;
    angle = projectionAngleLimit;
}

void SixAxisCoreJoint::setProjection(float distance, float angle) {
    projectionDistanceLimit = distance;
    projectionAngleLimit = angle;
}

void SixAxisCoreJoint::setAuxiliaryValue(float value) {
    auxiliaryValue = value;
    if (handles[0] != 0) {
        solverValuesChanged();
    }
}

void SixAxisCoreJoint::setJointFactor(float value) {
    solverValue = value;
    if (handles[0] != 0) {
        solverValuesChanged();
    }
}

void SixAxisCoreJoint::setJointModeFlag(uint8_t value) {
    const bool changed = value != solverFlag;
    solverFlag = value;
    if (changed && handles[0] != 0) {
        solverValuesChanged();
    }
}

// ---- update ----

void SixAxisCoreJoint::update() {
    if (handles[0] == 0) {
        buildSolverJoint();
    }
    if (velocityDriveMoves()) {
        keepAwakeBodiesAwake();
    }
}

bool SixAxisCoreJoint::velocityDriveMoves() const {
    RigidPose local[2];
    RigidPose world[2];
    jointFrames(local, world);
    const RigidPose relative = sixAxisCompose(sixAxisInverse(world[0]), world[1]);
    for (uint32_t i = 0; i < 3; ++i) {
        if (linearDriveMoves(i, relative.position)) {
            return true;
        }
    }
    // The whole-orientation drive replaces the twist and swing drives while no angular axis is locked.
    bool anyAngularLocked = false;
    for (uint32_t i = 3; i < 6; ++i) {
        anyAngularLocked = anyAngularLocked || motion[i] == kJointMotionLocked;
    }
    const bool wholeOrientation = (options & kSixAxisOptionOrientationDrive) != 0 &&
                                  orientationDrive.driveType != 0 && !anyAngularLocked;
    for (uint32_t i = 0; i < 3; ++i) {
        const JointDriveRecord& drive = wholeOrientation ? orientationDrive
                                        : i == 0         ? twistDrive
                                                         : swingDrive;
        if (angularDriveMoves(i, drive, relative.rotation)) {
            return true;
        }
    }
    return false;
}

bool SixAxisCoreJoint::linearDriveMoves(uint32_t i, const Vector3& offset) const {
    const JointDriveRecord& drive = linearDrive[i];
    const float target = driveTargetLinearVelocity[static_cast<int>(i)];
    if (!velocityDriveActive(motion[i], drive, target)) {
        return false;
    }
    if (motion[i] != kJointMotionLimited) {
        return true;
    }
    // The limit is a distance over the limited axes together: a drive pushing outwards at it is held.
    float distanceSquared = 0.0f;
    for (uint32_t k = 0; k < 3; ++k) {
        distanceSquared += motion[k] == kJointMotionLimited
                               ? offset[static_cast<int>(k)] * offset[static_cast<int>(k)]
                               : 0.0f;
    }
    const float reach = linearLimit.value * (1.0f - kSixAxisDriveLimitReachShare);
    return offset[static_cast<int>(i)] * target <= 0.0f || distanceSquared < reach * reach;
}

bool SixAxisCoreJoint::angularDriveMoves(uint32_t i, const JointDriveRecord& drive,
                                         const Quaternion& relative) const {
    const float target = driveTargetAngularVelocity[static_cast<int>(i)];
    if (!velocityDriveActive(motion[3 + i], drive, target)) {
        return false;
    }
    if (motion[3 + i] != kJointMotionLimited) {
        return true;
    }
    Quaternion swing;
    Quaternion twist;
    splitSwingTwist(relative, swing, twist);
    float angle = 0.0f;
    float low = 0.0f;
    float high = 0.0f;
    if (i == 0) {
        angle = 2.0f * std::atan2(twist.x, twist.w);
        low = twistLimitLow.value;
        high = twistLimitHigh.value;
    } else {
        angle = 2.0f * std::atan2(i == 1 ? swing.y : swing.z, swing.w);
        high = i == 1 ? swing1Limit.value : swing2Limit.value;
        low = -high;
    }
    return target > 0.0f ? angle < high - kSixAxisDriveLimitReach : angle > low + kSixAxisDriveLimitReach;
}

void SixAxisCoreJoint::buildSolverJoint() {
    LowLevelSixAxisJointDescriptor joint;
    beginSolverJoint(joint);
    joint.frame0 = SixAxisJointFrame{anchorInMass[0], frameQuaternion(0)};
    joint.frame1 = SixAxisJointFrame{anchorInMass[1], frameQuaternion(1)};
    joint.motion = 0;
    for (uint32_t i = 0; i < 6; ++i) {
        joint.motion |= sixAxisLowLevelMotion(motion[i]) << (2 * i);
    }
    if (fullyLockedPair != 0) {
        joint.frame0.anchor = lockedAnchor;
        joint.frame1.anchor.setZero();
    }
    const JointLimitRecord* limits[kLimitCount] = {&linearLimit, &swing1Limit, &swing2Limit, &twistLimitHigh,
                                                   &twistLimitLow};
    for (int i = 0; i < kLimitCount; ++i) {
        joint.limitValue[i] = limits[i]->value;
        joint.limitStiffness[i] = limits[i]->spring;
        joint.limitDamping[i] = limits[i]->damping;
        joint.limitRestitution[i] = limits[i]->restitution;
    }
    const JointDriveRecord* drives[kDriveCount] = {&linearDrive[0], &linearDrive[1], &linearDrive[2],
                                                   &twistDrive,     &swingDrive,     &orientationDrive};
    joint.driveTypes = 0;
    for (int i = 0; i < kDriveCount; ++i) {
        joint.driveSpring[i] = drives[i]->spring;
        joint.driveDamping[i] = drives[i]->damping;
        joint.driveForceLimit[i] = drives[i]->forceLimit;
        if (i < kDriveSlerp || (options & kSixAxisOptionOrientationDrive) != 0) {
            joint.driveTypes |= (drives[i]->driveType & 3u) << (2 * i);
        }
    }
    joint.driveTargetPosition = driveTargetPosition;
    joint.driveTargetOrientation = driveTargetOrientation;
    joint.driveTargetLinearVelocity = driveTargetLinearVelocity;
    joint.driveTargetAngularVelocity = driveTargetAngularVelocity;
    joint.gearRatio = (options & kSixAxisOptionAuxiliary) != 0 ? auxiliaryValue : 0.0f;
    joint.breakForce = maxForce;
    joint.breakTorque = maxTorque;
    joint.resetFeedback = breaksByForce() || breaksByTorque() ? 1u : 0u;
    joint.impulseScale = solverValue;
    joint.accelerationSprings = solverFlag;
    joint.sphericalLinearLimit = 0;
    createSolverJoint(handles[0], joint);
}

// ---- projection ----

void SixAxisCoreJoint::jointFrames(RigidPose local[2], RigidPose world[2]) const {
    local[0].set(frameQuaternion(0), fullyLockedPair != 0 ? lockedAnchor : anchorInMass[0]);
    local[1].set(frameQuaternion(1), fullyLockedPair != 0 ? Vector3{0.0f, 0.0f, 0.0f} : anchorInMass[1]);
    for (int i = 0; i < 2; ++i) {
        world[i] = sixAxisCompose(bodyPoseOrIdentity(bodies[i]), local[i]);
    }
}

void SixAxisCoreJoint::projectBody(RigidBodyCore* body) {
    if (body == nullptr || (body != bodies[0] && body != bodies[1])) {
        return;
    }
    if ((body->bodyFlags & kBodyKinematic) != 0) {
        return;
    }
    ensureFramesCurrent();
    if (projectionMode == 0) {
        return;
    }
    RigidPose local[2];
    RigidPose world[2];
    jointFrames(local, world);
    RigidPose rel = sixAxisCompose(sixAxisInverse(world[0]), world[1]);
    if (rel.rotation.w < 0.0f) {
        rel.rotation.set(-rel.rotation.x, -rel.rotation.y, -rel.rotation.z, -rel.rotation.w);
    }

    // The linear target: limited axes within the linear limit, free axes as they are, locked axes at 0.
    Vector3 target{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 3; ++i) {
        if (motion[i] == kJointMotionLimited) {
            *target.componentAt(i) = rel.position[i];
        }
    }
    const float targetLength = target.length();
    if (linearLimit.spring == 0.0f && targetLength > linearLimit.value) {
        target.scaleInPlace(linearLimit.value / targetLength);
    }
    for (int i = 0; i < 3; ++i) {
        if (motion[i] == kJointMotionFree) {
            *target.componentAt(i) = rel.position[i];
        }
    }
    Vector3 error = target;
    error.subtractInPlace(rel.position);
    const float errorSquared = error.dot(error);
    if (errorSquared > projectionDistanceLimit * projectionDistanceLimit) {
        const float errorLength = std::sqrt(errorSquared);
        error.scaleInPlace((errorLength - projectionDistanceLimit) / errorLength);
        rel.position.addInPlace(error);
    }

    if (projectionMode == 1) {
        Quaternion swing;
        Quaternion twist;
        splitSwingTwist(rel.rotation, swing, twist);
        if (motion[3] != kJointMotionFree) {
            const float tau = quarterAngleTan(twist.x, twist.w);
            float low = -projectionTan;
            float high = projectionTan;
            if (motion[3] == kJointMotionLimited) {
                low = twistLimitLow.spring == 0.0f ? addQuarterTans(twistLowTan, -projectionTan) : -1.0f;
                high = twistLimitHigh.spring == 0.0f ? addQuarterTans(twistHighTan, projectionTan) : 1.0f;
            }
            if (low > tau) {
                twist = sixAxisTwistOfQuarterTan(low);
            }
            if (high < tau) {
                twist = sixAxisTwistOfQuarterTan(high);
            }
        }
        const uint32_t m1 = motion[4];
        const uint32_t m2 = motion[5];
        const float sy = swing.y;
        const float sz = swing.z;
        const float sw = swing.w;
        bool coneClamp = false;
        float bound = 0.0f;
        if (m1 == kJointMotionLocked && m2 == kJointMotionLocked) {
            coneClamp = true;
            bound = projectionTan;
        } else if (m1 == kJointMotionLocked || m2 == kJointMotionLocked) {
            // One swing locked: the swing becomes the pure rotation about the other swing's axis.
            const bool aboutZ = m1 == kJointMotionLocked;
            const float along = aboutZ ? sz : sy;
            const float n = std::sqrt(sw * sw + along * along);
            if (n != 0.0f) {
                const float a = along / n;
                const float c = sw / n;
                swing = aboutZ ? Quaternion{0.0f, 0.0f, a, c} : Quaternion{0.0f, a, 0.0f, c};
                const uint32_t other = aboutZ ? m2 : m1;
                const JointLimitRecord& otherLimit = aboutZ ? swing2Limit : swing1Limit;
                if (other == kJointMotionLimited && otherLimit.spring == 0.0f) {
                    const float b = addQuarterTans(aboutZ ? swing2Tan : swing1Tan, projectionTan);
                    const float t = a / (c + 1.0f);
                    const float clamped = t > b ? b : (t < -b ? -b : t);
                    if (clamped != t) {
                        float s = 0.0f;
                        float cc = 1.0f;
                        halfAngleFromQuarterTan(clamped, s, cc);
                        swing = aboutZ ? Quaternion{0.0f, 0.0f, s, cc} : Quaternion{0.0f, s, 0.0f, cc};
                    }
                }
            }
        } else if (m1 == kJointMotionLimited && m2 == kJointMotionLimited && swing1Limit.spring == 0.0f &&
                   swing2Limit.spring == 0.0f) {
            const float g2 = sy * sy + sz * sz;
            if (g2 != 0.0f) {
                const float elliptical =
                    (swing1Tan * swing2Tan) / ((sz * sz * swing1Tan + sy * sy * swing2Tan) / g2);
                coneClamp = true;
                bound = addQuarterTans(elliptical, projectionTan);
            }
        }
        if (coneClamp) {
            const float g = std::sqrt(sy * sy + sz * sz);
            if (bound < g / (sw + 1.0f)) {
                float s = 0.0f;
                float c = 1.0f;
                halfAngleFromQuarterTan(bound, s, c);
                swing.set(0.0f, sy * s / g, sz * s / g, c);
            }
        }
        rel.rotation = sixAxisMultiply(swing, twist);
    }

    RigidPose pose;
    if (body == bodies[1]) {
        pose = sixAxisCompose(sixAxisCompose(world[0], rel), sixAxisInverse(local[1]));
    } else {
        pose = sixAxisCompose(sixAxisCompose(world[1], sixAxisInverse(rel)), sixAxisInverse(local[0]));
    }
    if (projectionMode == 2) {
        body->setMassPosition(pose.position);
        return;
    }
    body->setMassPose(sixAxisNormalised(pose.rotation), pose.position);
}

} // namespace vireo::physicssdk
