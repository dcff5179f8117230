// The distance joint's solver-side class: one linear row along the line of the two anchors, present only
// while their distance is outside the allowed range (a rod holds both ways, a rope or a strut one way).

#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"
#include "physics-sdk/simulation/CoreJoints.h"

namespace vireo::physicssdk {

namespace {

// Anchors closer than this have no direction of their own: the x axis stands in.
constexpr float kDistanceTinyLength = 1.0e-6f;
// The SDK parameter of the position tolerance.
constexpr uint32_t kDistanceToleranceParameter = 1;

} // namespace

DistanceCoreJoint::DistanceCoreJoint(const JointCoreDescriptor& descriptor,
                                     const DistanceCoreDescriptor& distance)
    : CoreJointKind(descriptor, kJointTypeDistance, &row, 1, 0), maxDistance(distance.maxDistance),
      minDistance(distance.minDistance), spring(distance.spring), distanceFlags(distance.flags) {}

DistanceCoreJoint::~DistanceCoreJoint() {
    releaseRows();
}

void DistanceCoreJoint::reload(const JointCoreDescriptor& descriptor,
                               const DistanceCoreDescriptor& distance) {
    loadFromDescriptor(descriptor);
    maxDistance = distance.maxDistance;
    minDistance = distance.minDistance;
    spring = distance.spring;
    distanceFlags = distance.flags;
    releaseRows();
}

void DistanceCoreJoint::update() {
    const Vector3 w0 = worldAnchor(0);
    const Vector3 w1 = worldAnchor(1);
    Vector3 d;
    w0.subtractInto(d, w1);
    const float length = d.length();
    if (length < kDistanceTinyLength) {
        d.set(1.0f, 0.0f, 0.0f);
    } else {
        d.scaleInPlace(1.0f / length);
    }
    const bool maxOn = (distanceFlags & kDistanceMaxEnabled) != 0;
    const bool minOn = (distanceFlags & kDistanceMinEnabled) != 0;
    if ((!maxOn || length <= maxDistance) && (!minOn || length >= minDistance)) {
        releaseRow(row);
        return;
    }
    const Vector3 direction0 = dirToLocal(bodies[0], d);
    const Vector3 direction1 = dirToLocal(bodies[1], d);
    const float tolerance = getSdkParameter(kDistanceToleranceParameter);
    float error = 0.0f;
    float lower = -maxForce;
    float upper = maxForce;
    if (maxOn && minOn && minDistance == maxDistance) {
        // A rod: a dead zone of the tolerance either way.
        const float e = length - maxDistance;
        error = e > tolerance ? e - tolerance : (e < -tolerance ? e + tolerance : 0.0f);
    } else if (maxOn && length > maxDistance) {
        error = length - maxDistance - tolerance;
        upper = 0.0f;
    } else if (minOn && length < minDistance) {
        error = length - minDistance + tolerance;
        lower = 0.0f;
    } else {
        return;
    }
    if (row != 0) {
        setRowVector(row, kRowVectorAxis0, direction0);
        setRowVector(row, kRowVectorAxis1, direction1);
        setRowError(row, error);
        setRowScalar(row, kRowValueMaxImpulse, upper);
        setRowScalar(row, kRowValueMinImpulse, lower);
        return;
    }
    ConstraintRowDescriptor record;
    beginRow(record, kConstraintRowKindLinear, bodies[0], bodies[1]);
    record.setPoints(anchorInMass[0], anchorInMass[1]);
    record.setAxes(direction0, direction1);
    setRecordError(record, error);
    record.setImpulseBounds(lower, upper);
    if ((distanceFlags & kDistanceSpringEnabled) != 0) {
        record.setSpring(spring.spring, spring.damper);
    }
    record.setFlags(breaksByForce() ? 1u : 0u, 0u);
    createRow(row, record);
}

} // namespace vireo::physicssdk
