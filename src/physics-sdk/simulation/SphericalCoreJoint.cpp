// The spherical joint's solver-side class: one solver joint that keeps the anchors together (rigidly or
// through a joint spring), limits the twist about the swing axis and the swing of that axis to a cone, and
// pulls twist and swing towards rest with springs; and its projection, which moves a body so that the
// anchors are at most the projection distance apart.

#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"
#include "physics-sdk/simulation/ArticulatedCoreJoints.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// Past this |swing axis . normal| the frame around the swing axis is built from the joint axis instead.
constexpr float kSphericalNearOne = 0.9999f;
// Motion words: the linear axes locked, rotations free; the linear axes limited (the joint spring).
constexpr uint32_t kSphericalMotionBall = 42;
constexpr uint32_t kSphericalMotionSprung = 21;
constexpr uint32_t kSphericalSwingsLimited = 1280;
constexpr uint32_t kSphericalSwingsLocked = 2560;
constexpr uint32_t kSphericalTwistLimited = 0x40;
constexpr uint32_t kSphericalTwistLocked = 0x80;
constexpr uint32_t kSphericalSwingPositionDrive = 256;
constexpr uint32_t kSphericalTwistPositionDrive = 0x40;

Quaternion sphericalAboutX(float angle) {
    return Quaternion{std::sin(0.5f * angle), 0.0f, 0.0f, std::cos(0.5f * angle)};
}

// The rotation whose columns are the three vectors.
Quaternion sphericalFrameOfColumns(const Vector3& c0, const Vector3& c1, const Vector3& c2) {
    Matrix3x3 m;
    const Vector3 columns[3] = {c0, c1, c2};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            m.m[3 * row + column] = columns[column][row];
        }
    }
    Quaternion q;
    return Quaternion::fromMatrix3x3(q, m);
}

} // namespace

SphericalCoreJoint::SphericalCoreJoint(const JointCoreDescriptor& descriptor,
                                       const SphericalCoreDescriptor& spherical)
    : CoreJointKind(descriptor, kJointTypeSpherical, handles, 1, 1) {
    copyFields(spherical);
}

SphericalCoreJoint::~SphericalCoreJoint() {
    releaseRows();
}

void SphericalCoreJoint::reload(const JointCoreDescriptor& descriptor,
                                const SphericalCoreDescriptor& spherical) {
    loadFromDescriptor(descriptor);
    copyFields(spherical);
    releaseRows();
}

void SphericalCoreJoint::copyFields(const SphericalCoreDescriptor& spherical) {
    twistLimitLow = spherical.twistLimitLow;
    twistLimitHigh = spherical.twistLimitHigh;
    twistSpring = spherical.twistSpring;
    swingSpring = spherical.swingSpring;
    jointSpring = spherical.jointSpring;
    projectionMode = spherical.projectionMode;
    projectionDistanceLimit = spherical.projectionDistance;
    sphericalFlags = spherical.flags;
    setSwingLimit(spherical.swingLimit);
    setSwingAxis(spherical.swingAxis);
}

// ---- setters ----

void SphericalCoreJoint::setFlags(uint32_t value) {
    sphericalFlags = value;
    releaseRows();
}

void SphericalCoreJoint::setTwistLimits(const JointLimitValue& low, const JointLimitValue& high) {
    twistLimitLow = low;
    twistLimitHigh = high;
    releaseRows();
}

void SphericalCoreJoint::getTwistLimits(JointLimitValue& low, JointLimitValue& high) const {
    low = twistLimitLow;
    high = twistLimitHigh;
}

void SphericalCoreJoint::setSwingLimit(const JointLimitValue& limit) {
    swingLimit = limit;
    swingLimitCos = std::cos(limit.value);
    releaseRows();
}

void SphericalCoreJoint::setTwistSpring(const JointSpringValues& value) {
    twistSpring = value;
    releaseRows();
}

void SphericalCoreJoint::setSwingSpring(const JointSpringValues& value) {
    swingSpring = value;
    releaseRows();
}

void SphericalCoreJoint::setJointSpring(const JointSpringValues& value) {
    jointSpring = value;
    releaseRows();
}

void SphericalCoreJoint::setSwingAxis(const Vector3& axis) {
    swingAxis = axis;
    refreshSwingAxisInBody();
    releaseRows();
}

void SphericalCoreJoint::refreshSwingAxisInBody() {
    Vector3 inBody;
    normalAxisOf(0).scaledInto(inBody, swingAxis.x);
    Vector3 part;
    inBody.addInPlace(binormalAxisOf(0).scaledInto(part, swingAxis.y));
    inBody.addInPlace(jointAxisOf(0).scaledInto(part, swingAxis.z));
    swingAxisInBody = inBody;
}

void SphericalCoreJoint::setProjectionDistance(float value) {
    projectionDistanceLimit = value;
    releaseRows();
}

void SphericalCoreJoint::setJointFactor(float value) {
    solverValue = value;
    if (handles[0] != 0) {
        // The low level takes the factor at creation: the solver joint is built again at the next update.
        releaseRows();
    }
}

void SphericalCoreJoint::setJointModeFlag(uint8_t value) {
    const bool changed = value != solverFlag;
    solverFlag = value;
    if (changed && handles[0] != 0) {
        releaseRows();
    }
}

Vector3 SphericalCoreJoint::worldSwingAxis() const {
    return dirToWorld(bodies[0], swingAxisInBody);
}

// ---- update ----

void SphericalCoreJoint::update() {
    if (handles[0] == 0) {
        buildSolverJoint();
    }
}

void SphericalCoreJoint::buildSolverJoint() {
    LowLevelSixAxisJointDescriptor joint;
    beginSolverJoint(joint);
    // The actor frames may have been rebuilt for a changed mass frame since the axis was set.
    refreshSwingAxisInBody();
    Quaternion frame0 = frameQuaternion(0);
    if ((sphericalFlags & (kSphericalTwistLimitEnabled | kSphericalSwingLimitEnabled)) != 0) {
        // The frame around the swing axis: its x axis is the swing axis.
        const Vector3 e = swingAxisInBody;
        Vector3 n = normalAxisOf(0);
        if (std::fabs(e.dot(n)) > kSphericalNearOne) {
            n = jointAxisOf(0);
        }
        Vector3 z;
        e.crossInto(z, n);
        z.normalize();
        Vector3 y;
        z.crossInto(y, e);
        y.normalize();
        frame0 = sphericalFrameOfColumns(e, y, z);
    }
    joint.frame0 = SixAxisJointFrame{anchorInMass[0], frame0};
    joint.frame1 = SixAxisJointFrame{anchorInMass[1], frameQuaternion(1)};
    joint.motion = kSphericalMotionBall;
    joint.driveTypes = 0;
    if ((sphericalFlags & kSphericalJointSpringEnabled) != 0) {
        joint.motion = kSphericalMotionSprung;
        joint.limitValue[kLimitLinear] = 0.0f;
        joint.limitStiffness[kLimitLinear] = jointSpring.spring;
        joint.limitDamping[kLimitLinear] = jointSpring.damper;
    }
    if ((sphericalFlags & kSphericalSwingLimitEnabled) != 0) {
        if (swingLimit.value > 0.0f) {
            joint.limitValue[kLimitSwing1] = swingLimit.value;
            joint.limitValue[kLimitSwing2] = swingLimit.value;
            joint.limitRestitution[kLimitSwing1] = swingLimit.restitution;
            joint.limitRestitution[kLimitSwing2] = swingLimit.restitution;
            joint.motion |= kSphericalSwingsLimited;
        } else {
            joint.motion |= kSphericalSwingsLocked;
        }
    }
    if ((sphericalFlags & kSphericalTwistLimitEnabled) != 0) {
        const float low = twistLimitLow.value;
        const float high = twistLimitHigh.value;
        if (low < high) {
            // The low level measures the twist of body 1 against body 0, the sense the limits are given
            // in, so the range goes over as it stands.
            joint.limitValue[kLimitTwistHigh] = high;
            joint.limitValue[kLimitTwistLow] = low;
            joint.limitRestitution[kLimitTwistHigh] = twistLimitHigh.restitution;
            joint.limitRestitution[kLimitTwistLow] = twistLimitLow.restitution;
            joint.motion |= kSphericalTwistLimited;
        } else {
            Quaternion turned;
            joint.frame0.orientation.multiplyInto(turned, sphericalAboutX(low));
            joint.frame0.orientation = turned;
            joint.motion |= kSphericalTwistLocked;
        }
    }
    if ((sphericalFlags & kSphericalSwingSpringEnabled) != 0) {
        joint.driveSpring[kDriveSwing] = swingSpring.spring;
        joint.driveDamping[kDriveSwing] = swingSpring.damper;
        joint.driveTypes = kSphericalSwingPositionDrive;
    }
    if ((sphericalFlags & kSphericalTwistSpringEnabled) != 0) {
        joint.driveSpring[kDriveTwist] = twistSpring.spring;
        joint.driveDamping[kDriveTwist] = twistSpring.damper;
        joint.driveTargetOrientation = sphericalAboutX(twistSpring.target);
        joint.driveTypes |= kSphericalTwistPositionDrive;
    }
    joint.breakForce = maxForce;
    joint.breakTorque = maxTorque;
    joint.resetFeedback = breaksByForce() || breaksByTorque() ? 1u : 0u;
    joint.impulseScale = solverValue;
    joint.accelerationSprings = solverFlag;
    joint.sphericalLinearLimit = (sphericalFlags & kSphericalLowLevelOption) != 0 ? 1u : 0u;
    createSolverJoint(handles[0], joint);
}

// ---- projection ----

void SphericalCoreJoint::projectBody(RigidBodyCore* body) {
    if (body == nullptr || (body != bodies[0] && body != bodies[1])) {
        return;
    }
    if ((body->bodyFlags & kBodyKinematic) != 0) {
        return;
    }
    ensureFramesCurrent();
    Vector3 d = worldAnchor(0);
    d.subtractInPlace(worldAnchor(1));
    const float lengthSquared = d.lengthSquared();
    if (lengthSquared < projectionDistanceLimit * projectionDistanceLimit) {
        return;
    }
    if (body == bodies[0]) {
        d.negateInPlace();
    }
    if (lengthSquared != 0.0f) {
        const float length = std::sqrt(lengthSquared);
        d.scaleInPlace((length - projectionDistanceLimit) / length);
    }
    Vector3 position = body->massPose.position;
    body->setMassPosition(position.addInPlace(d));
}

} // namespace vireo::physicssdk
