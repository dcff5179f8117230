// The hinge's solver-side class: a solver joint that locks everything but the twist about the hinge axis
// (free, limited, or locked at one angle), and one angular row for a motor or a spring about the axis.

#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelJoints.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"
#include "physics-sdk/simulation/CoreJoints.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

constexpr float kHingeHalfTurn = 3.14159265358979f;
constexpr float kHingeFullTurn = 6.28318530717959f;
// A motor turning the hinge towards a limit this close (radians) is held there by it.
constexpr float kHingeMotorLimitReach = 0.01f;

// The rotation about the frame's x axis (the hinge axis) by the angle.
Quaternion hingeTwist(float angle) {
    return Quaternion{std::sin(0.5f * angle), 0.0f, 0.0f, std::cos(0.5f * angle)};
}

float hingeClampedAcos(float c) {
    if (c >= 1.0f) {
        return 0.0f;
    }
    if (c <= -1.0f) {
        return kHingeHalfTurn;
    }
    return std::acos(c);
}

// An angle error of more than half a turn is taken the other way round.
float hingeWrappedError(float error) {
    if (std::fabs(error) <= kHingeHalfTurn) {
        return error;
    }
    return error > 0.0f ? -(kHingeFullTurn - error) : kHingeFullTurn + error;
}

} // namespace

HingeCoreJoint::HingeCoreJoint(const JointCoreDescriptor& descriptor, const HingeCoreDescriptor& hinge)
    : CoreJointKind(descriptor, kJointTypeHinge, handles, 2, 1) {
    copyFields(hinge);
}

HingeCoreJoint::~HingeCoreJoint() {
    releaseRows();
}

void HingeCoreJoint::reload(const JointCoreDescriptor& descriptor, const HingeCoreDescriptor& hinge) {
    loadFromDescriptor(descriptor);
    copyFields(hinge);
    releaseRows();
}

void HingeCoreJoint::copyFields(const HingeCoreDescriptor& hinge) {
    limitLow = hinge.limitLow;
    limitHigh = hinge.limitHigh;
    motor = hinge.motor;
    spring = hinge.spring;
    projectionMode = hinge.projectionMode;
    projectionDistanceLimit = hinge.projectionDistance;
    projectionAngleCos = std::cos(hinge.projectionAngle);
    projectionAngleSin = std::sin(hinge.projectionAngle);
    hingeFlags = hinge.flags;
}

// ---- setters and getters ----

void HingeCoreJoint::setLimits(const JointLimitValue& low, const JointLimitValue& high) {
    limitLow = low;
    limitHigh = high;
    hingeFlags |= kHingeLimitEnabled;
}

bool HingeCoreJoint::getLimits(JointLimitValue& low, JointLimitValue& high) const {
    low = limitLow;
    high = limitHigh;
    return (hingeFlags & kHingeLimitEnabled) != 0;
}

void HingeCoreJoint::setMotor(const JointMotorValues& value) {
    motor = value;
    hingeFlags |= kHingeMotorEnabled;
    releaseRows();
}

bool HingeCoreJoint::getMotor(JointMotorValues& out) const {
    out = motor;
    return (hingeFlags & kHingeMotorEnabled) != 0;
}

void HingeCoreJoint::setSpring(const JointSpringValues& value) {
    spring = value;
    hingeFlags |= kHingeSpringEnabled;
    releaseRows();
}

bool HingeCoreJoint::getSpring(JointSpringValues& out) const {
    out = spring;
    return (hingeFlags & kHingeSpringEnabled) != 0;
}

void HingeCoreJoint::getProjection(float& distance, float& angle) const {
    distance = projectionDistanceLimit;
    angle = hingeClampedAcos(projectionAngleCos);
}

float HingeCoreJoint::getAngle() {
    ensureFramesCurrent();
    return angleOf(coreJointOrientation(bodies[0]), coreJointOrientation(bodies[1]));
}

float HingeCoreJoint::getAngleOfSecondPose() {
    ensureFramesCurrent();
    const Quaternion identity{0.0f, 0.0f, 0.0f, 1.0f};
    return angleOf(bodies[0] != nullptr ? bodies[0]->previousMassPose.rotation : identity,
                   bodies[1] != nullptr ? bodies[1]->previousMassPose.rotation : identity);
}

float HingeCoreJoint::angleOf(const Quaternion& orientation0, const Quaternion& orientation1) const {
    const Vector3 x0 = orientation0.rotateVector(normalAxisOf(0));
    const Vector3 y0 = orientation0.rotateVector(binormalAxisOf(0));
    const Vector3 x1 = orientation1.rotateVector(normalAxisOf(1));
    // The angle of x1 in the (x0, y0) plane: atan2 keeps the precision near 0 and pi that the arc cosine
    // of the dot product loses in single precision (about 3e-4 near 0).
    return std::atan2(y0.dot(x1), x0.dot(x1));
}

// ---- projection ----

namespace {

// The shortest turn taking the unit vector from onto the unit vector to; the identity when they are
// opposite.
Quaternion hingeShortestArc(const Vector3& from, const Vector3& to) {
    const float d = from.dot(to);
    if (d <= -1.0f) {
        return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    }
    Vector3 c;
    from.crossInto(c, to);
    const float s = std::sqrt(2.0f * (1.0f + d));
    return Quaternion{c.x / s, c.y / s, c.z / s, 0.5f * s};
}

Quaternion hingeNormalised(const Quaternion& q) {
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return length > 0.0f ? Quaternion{q.x / length, q.y / length, q.z / length, q.w / length} : q;
}

} // namespace

void HingeCoreJoint::projectBody(RigidBodyCore* body) {
    if (body == nullptr || (body != bodies[0] && body != bodies[1]) || body->isKinematic()) {
        return;
    }
    ensureFramesCurrent();
    const uint32_t side = body == bodies[0] ? 0u : 1u;
    const uint32_t other = 1u - side;
    Vector3 d;
    worldAnchor(other).subtractInto(d, worldAnchor(side));
    Vector3 position = body->massPose.position;
    bool moved = false;
    const float length = d.length();
    if (length * length >= projectionDistanceLimit * projectionDistanceLimit) {
        if (length > 0.0f) {
            d.scaleInPlace((length - projectionDistanceLimit) / length);
        }
        position.addInPlace(d);
        moved = true;
    } else {
        d.setZero();
    }
    if (projectionMode == 1) {
        const Vector3 b = worldJointAxis(side);
        const Vector3 o = worldJointAxis(other);
        const float h = b.dot(o);
        Quaternion turn{0.0f, 0.0f, 0.0f, 1.0f};
        if (h < projectionAngleCos) {
            Vector3 across;
            b.subtractInto(across, Vector3{o.x * h, o.y * h, o.z * h});
            across.scaleInPlace(1.0f / std::sqrt(1.0f - h * h));
            const Vector3 target{o.x * projectionAngleCos + across.x * projectionAngleSin,
                                 o.y * projectionAngleCos + across.y * projectionAngleSin,
                                 o.z * projectionAngleCos + across.z * projectionAngleSin};
            turn = hingeShortestArc(b, target);
        }
        Quaternion turned;
        turn.multiplyInto(turned, body->massPose.rotation);
        const Quaternion orientation = hingeNormalised(turned);
        // The body's anchor stays where the linear correction put it.
        Vector3 anchor = worldAnchor(side);
        anchor.addInPlace(d);
        anchor.subtractInto(position, orientation.rotateVector(anchorInMass[side]));
        body->setMassPose(orientation, position);
        return;
    }
    if (moved) {
        body->setMassPose(body->massPose.rotation, position);
    }
}

// ---- update ----

// The solver takes a body's constraints in the order they were made, and the last row of each pass has
// the last word. The motor or spring row is made before the solver joint, so the joint's limit rows come
// after it and hold the hinge within its range (or at its locked angle) against the motor's push. A row
// made while a limited hinge's solver joint exists has the solver joint made again behind it; without
// limits the order changes nothing and the row is made alone.
void HingeCoreJoint::update() {
    const bool rowMissing = handles[1] == 0;
    buildMotorOrSpringRow();
    if (rowMissing && handles[1] != 0 && (hingeFlags & kHingeLimitEnabled) != 0) {
        releaseSolverJoint(handles[0]);
    }
    if (handles[0] == 0) {
        buildSolverJoint();
    }
    keepTurnedBodiesAwake();
}

// The sleep test sees only speeds: a motor turning slower than the rest speed would stop when its bodies
// fell asleep. While the motor turns the hinge, its awake bodies keep their wake counters up; a motor held
// at the limit it turns towards, or a locked hinge, lets them sleep. A sleeping body is left asleep.
void HingeCoreJoint::keepTurnedBodiesAwake() {
    if (motorTurnsHinge()) {
        keepAwakeBodiesAwake();
    }
}

bool HingeCoreJoint::motorTurnsHinge() {
    if ((hingeFlags & kHingeMotorEnabled) == 0 || motor.maxForce == 0.0f || motor.targetVelocity == 0.0f) {
        return false;
    }
    if ((hingeFlags & kHingeLimitEnabled) == 0) {
        return true;
    }
    if (!(limitLow.value < limitHigh.value)) {
        return false;
    }
    const float angle = getAngle();
    return motor.targetVelocity > 0.0f ? angle < limitHigh.value - kHingeMotorLimitReach
                                       : angle > limitLow.value + kHingeMotorLimitReach;
}

void HingeCoreJoint::buildSolverJoint() {
    LowLevelSixAxisJointDescriptor joint;
    beginSolverJoint(joint);
    joint.frame0 = SixAxisJointFrame{anchorInMass[0], frameQuaternion(0)};
    joint.frame1 = SixAxisJointFrame{anchorInMass[1], frameQuaternion(1)};
    joint.motion = kHingeMotionTwistFree;
    joint.breakForce = maxForce;
    joint.breakTorque = maxTorque;
    joint.resetFeedback = breaksByForce() || breaksByTorque() ? 1u : 0u;
    joint.impulseScale = solverValue;
    joint.accelerationSprings = solverFlag;
    joint.sphericalLinearLimit = 0;
    if ((hingeFlags & kHingeLimitEnabled) != 0) {
        const float low = limitLow.value;
        const float high = limitHigh.value;
        Quaternion shifted;
        if (low < high) {
            // The range is centred on zero: frame 0 turns to the middle angle.
            const float halfRange = 0.5f * (high - low);
            joint.frame0.orientation.multiplyInto(shifted, hingeTwist(low + halfRange));
            joint.motion |= kHingeMotionTwistLimited;
            joint.limitValue[kLimitTwistHigh] = halfRange;
            joint.limitValue[kLimitTwistLow] = -halfRange;
            joint.limitRestitution[kLimitTwistHigh] = limitLow.restitution;
            joint.limitRestitution[kLimitTwistLow] = limitHigh.restitution;
        } else {
            joint.frame0.orientation.multiplyInto(shifted, hingeTwist(low));
            joint.motion = kHingeMotionAllLocked;
        }
        joint.frame0.orientation = shifted;
    }
    createSolverJoint(handles[0], joint);
}

void HingeCoreJoint::buildMotorOrSpringRow() {
    const bool motorActive = (hingeFlags & kHingeMotorEnabled) != 0 && motor.maxForce != 0.0f;
    const bool springActive = !motorActive && (hingeFlags & kHingeSpringEnabled) != 0 &&
                              (spring.spring != 0.0f || spring.damper != 0.0f);
    if (!motorActive && !springActive) {
        releaseRow(handles[1]);
        return;
    }
    // The row's directions are the negated hinge axis: the low level's row measures body 0 against body 1,
    // so with these the row's rate is the hinge angle's rate.
    const Vector3 axis = worldJointAxis(0);
    Vector3 negatedAxis;
    axis.negatedInto(negatedAxis);
    const Vector3 direction1 = dirToLocal(bodies[1], negatedAxis);
    if (handles[1] != 0) {
        setRowVector(handles[1], kRowVectorAxis1, direction1);
        if (springActive) {
            const float error = hingeWrappedError(getAngle() - spring.target);
            setRowError(handles[1], error);
        }
        return;
    }
    ConstraintRowDescriptor row;
    beginRow(row, kConstraintRowKindAngular, bodies[0], bodies[1]);
    Vector3 direction0;
    jointAxisOf(0).negatedInto(direction0);
    row.setAxes(direction0, direction1);
    if (springActive) {
        const float error = hingeWrappedError(getAngle() - spring.target);
        setRecordError(row, error);
        row.setImpulseBounds(-kUnlimitedValue, kUnlimitedValue);
        row.setSpring(spring.spring, spring.damper);
        row.setFlags(breaksByTorque() ? 1u : 0u, 0u);
    } else {
        setRecordError(row, 0.0f);
        row.setTargetVelocity(motor.targetVelocity);
        float lower = -motor.maxForce;
        float upper = motor.maxForce;
        if (motor.freeSpin != 0) {
            lower = motor.targetVelocity > 0.0f ? 0.0f : lower;
            upper = motor.targetVelocity < 0.0f ? 0.0f : upper;
        }
        row.setImpulseBounds(lower, upper);
        row.setFlags(0u, 0u);
    }
    createRow(handles[1], row);
}

} // namespace vireo::physicssdk
