// The pulley joint's solver-side class: a rope from anchor 0 over two fixed world points to anchor 1 whose
// two segments together may not exceed the rest length (nor fall below it when rigid), one linear row while
// it is taut; and a motor that winds the rope through one one-body row per present body, slowing to a stop
// near either end of the rope.

#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"
#include "physics-sdk/simulation/ArticulatedCoreJoints.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// The world side's direction of a one-body motor row (the world does not move, so it only has to be a
// valid direction).
const Vector3 kPulleyWorldSideDirection{1.0f, 0.0f, 0.0f};
// The share of the motor's ramp next to the end of the rope within which the motor counts as stopped.
constexpr float kPulleyMotorHeldShare = 0.01f;

} // namespace

PulleyCoreJoint::PulleyCoreJoint(const JointCoreDescriptor& descriptor,
                                 const PulleyCoreDescriptor& pulleyRecord)
    : CoreJointKind(descriptor, kJointTypePulley, handles, 3, 0) {
    copyFields(pulleyRecord);
}

PulleyCoreJoint::~PulleyCoreJoint() {
    releaseRows();
}

void PulleyCoreJoint::reload(const JointCoreDescriptor& descriptor,
                             const PulleyCoreDescriptor& pulleyRecord) {
    loadFromDescriptor(descriptor);
    copyFields(pulleyRecord);
    releaseRows();
}

void PulleyCoreJoint::copyFields(const PulleyCoreDescriptor& pulleyRecord) {
    pulley[0] = pulleyRecord.pulley[0];
    pulley[1] = pulleyRecord.pulley[1];
    restLength = pulleyRecord.restLength;
    stiffness = pulleyRecord.stiffness;
    ratio = pulleyRecord.ratio;
    motor = pulleyRecord.motor;
    pulleyFlags = pulleyRecord.flags;
}

// ---- setters ----

void PulleyCoreJoint::setPulley(uint32_t i, const Vector3& point) {
    pulley[i & 1] = point;
    releaseRows();
}

void PulleyCoreJoint::setRestLength(float value) {
    restLength = value;
    releaseRows();
}

void PulleyCoreJoint::setStiffness(float value) {
    stiffness = value;
    releaseRows();
}

void PulleyCoreJoint::setRatio(float value) {
    ratio = value;
    releaseRows();
}

void PulleyCoreJoint::setFlags(uint32_t value) {
    pulleyFlags = value;
    releaseRows();
}

void PulleyCoreJoint::setMotor(const JointMotorValues& value) {
    motor = value;
    pulleyFlags |= kPulleyMotorEnabled;
    releaseRows();
}

bool PulleyCoreJoint::getMotor(JointMotorValues& out) const {
    out = motor;
    return (pulleyFlags & kPulleyMotorEnabled) != 0;
}

// ---- update ----

void PulleyCoreJoint::update() {
    Vector3 segment[2];
    float length[2];
    for (uint32_t i = 0; i < 2; ++i) {
        segment[i] = pulley[i];
        segment[i].subtractInPlace(worldAnchor(i));
        length[i] = segment[i].normalizeReturnLength();
    }
    ropeError = (restLength - (length[0] + length[1])) * stiffness;
    if ((pulleyFlags & kPulleyMotorEnabled) != 0) {
        updateMotor(segment, length);
    } else {
        releaseRow(handles[1]);
        releaseRow(handles[2]);
    }
    updateRope(segment);
    if (motorWinds(length[0])) {
        keepAwakeBodiesAwake();
    }
}

bool PulleyCoreJoint::motorWinds(float length0) const {
    if ((pulleyFlags & kPulleyMotorEnabled) == 0 || motor.maxForce == 0.0f || motor.targetVelocity == 0.0f) {
        return false;
    }
    // The ramp slows the motor in proportion to what is left of the rope at the end it winds towards, so
    // it only nears that end; within the held share of the ramp it counts as stopped.
    const float held = restLength * kPulleyMotorRampFraction * kPulleyMotorHeldShare;
    const float left = motor.targetVelocity > 0.0f ? length0 : restLength - length0;
    return left > held;
}

void PulleyCoreJoint::updateMotor(const Vector3 segment[2], const float length[2]) {
    float speed = std::fabs(motor.targetVelocity);
    const float sign = motor.targetVelocity < 0.0f ? -1.0f : 1.0f;
    // Near either end of the rope the motor slows to a stop.
    const float ramp = restLength * kPulleyMotorRampFraction;
    if (sign > 0.0f && length[0] < ramp) {
        const float share = length[0] / ramp;
        speed *= share > 0.0f ? share : 0.0f;
    } else if (sign < 0.0f && length[0] > restLength - ramp) {
        const float share = (restLength - length[0]) / ramp;
        speed *= share > 0.0f ? share : 0.0f;
    }
    Vector3 direction0 = dirToLocal(bodies[0], segment[0]);
    direction0.scaleInPlace(sign);
    Vector3 direction1 = dirToLocal(bodies[1], segment[1]);
    direction1.scaleInPlace(sign * ratio);
    float upper = motor.maxForce;
    float lower = -motor.maxForce;
    float error = 0.0f;
    if (motor.freeSpin != 0) {
        upper = sign > 0.0f ? motor.maxForce : 0.0f;
        lower = sign > 0.0f ? 0.0f : -motor.maxForce;
    } else {
        error = (restLength - (length[0] + length[1])) * sign * 0.5f;
    }
    // Each row on its own: an existing one takes this step's direction, speed, error and bounds, a missing
    // one is made when its body exists (with the world on one side only one row ever exists).
    const float errors[2] = {error, -error};
    const Vector3 directions[2] = {direction0, direction1};
    for (uint32_t i = 0; i < 2; ++i) {
        LowLevelHandle& handle = handles[1 + i];
        if (bodies[i] == nullptr) {
            releaseRow(handle);
            continue;
        }
        if (handle != 0) {
            setRowVector(handle, i == 0 ? kRowVectorAxis0 : kRowVectorAxis1, directions[i]);
            setRowScalar(handle, kRowValueTargetVelocity, speed);
            setRowError(handle, errors[i]);
            setRowScalar(handle, kRowValueMaxImpulse, upper);
            setRowScalar(handle, kRowValueMinImpulse, lower);
            continue;
        }
        ConstraintRowDescriptor row;
        if (i == 0) {
            beginRow(row, kConstraintRowKindLinear, bodies[0], nullptr);
            row.setPoints(anchorInMass[0], Vector3{0.0f, 0.0f, 0.0f});
            row.setAxes(direction0, kPulleyWorldSideDirection);
        } else {
            beginRow(row, kConstraintRowKindLinear, nullptr, bodies[1]);
            row.setPoints(Vector3{0.0f, 0.0f, 0.0f}, anchorInMass[1]);
            row.setAxes(kPulleyWorldSideDirection, direction1);
        }
        row.setTargetVelocity(speed);
        setRecordError(row, errors[i]);
        row.setImpulseBounds(lower, upper);
        row.setFlags(breaksByForce() ? 1u : 0u, 0u);
        createRow(handle, row);
    }
}

void PulleyCoreJoint::updateRope(const Vector3 segment[2]) {
    const bool taut = ropeError < 0.0f;
    const bool pushed = ropeError > 0.0f && (pulleyFlags & kPulleyRigid) != 0;
    LowLevelHandle& handle = handles[0];
    if (!taut && !pushed) {
        releaseRow(handle);
        return;
    }
    const Vector3 direction0 = dirToLocal(bodies[0], segment[0]);
    Vector3 negated;
    segment[1].negatedInto(negated);
    Vector3 direction1 = dirToLocal(bodies[1], negated);
    direction1.scaleInPlace(ratio);
    const float lower = taut ? 0.0f : -maxForce;
    const float upper = taut ? maxForce : 0.0f;
    if (handle != 0) {
        setRowVector(handle, kRowVectorAxis0, direction0);
        setRowVector(handle, kRowVectorAxis1, direction1);
        setRowError(handle, ropeError);
        setRowScalar(handle, kRowValueMaxImpulse, upper);
        setRowScalar(handle, kRowValueMinImpulse, lower);
        return;
    }
    ConstraintRowDescriptor row;
    beginRow(row, kConstraintRowKindLinear, bodies[0], bodies[1]);
    row.setPoints(anchorInMass[0], anchorInMass[1]);
    row.setAxes(direction0, direction1);
    setRecordError(row, ropeError);
    row.setImpulseBounds(lower, upper);
    row.setFlags(breaksByForce() ? 1u : 0u, 0u);
    createRow(handle, row);
}

} // namespace vireo::physicssdk
