// The fixed joint's solver-side class: body B held in the pose relative to A (a body or the world) that
// the two had when the joint was built, by three linear and three angular rows along the world axes.

#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SpringDamperEffector.h"
#include "physics-sdk/simulation/CoreJoints.h"

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kFixedLinearRows = 0;
constexpr uint32_t kFixedAngularRows = 3;
const Vector3 kFixedWorldAxes[3] = {{1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

} // namespace

FixedCoreJoint::FixedCoreJoint(const JointCoreDescriptor& descriptor)
    : CoreJointKind(descriptor, kJointTypeFixed, handles, 6, 0) {
    orderBodies();
    captureRestPose();
}

FixedCoreJoint::~FixedCoreJoint() {
    releaseRows();
}

void FixedCoreJoint::reload(const JointCoreDescriptor& descriptor) {
    loadFromDescriptor(descriptor);
    orderBodies();
    captureRestPose();
    releaseRows();
}

void FixedCoreJoint::orderBodies() {
    if (bodies[1] != nullptr) {
        bodyA = bodies[0];
        bodyB = bodies[1];
    } else {
        bodyA = nullptr;
        bodyB = bodies[0];
    }
}

void FixedCoreJoint::captureRestPose() {
    Vector3 offset;
    coreJointPosition(bodyB).subtractInto(offset, coreJointPosition(bodyA));
    restPosition = dirToLocal(bodyA, offset);
    Quaternion inverseA;
    coreJointOrientation(bodyA).conjugateInto(inverseA);
    Quaternion relative;
    inverseA.multiplyInto(relative, coreJointOrientation(bodyB));
    relative.conjugateInto(restOrientation);
    releaseRows();
}

void FixedCoreJoint::update() {
    if (bodyB == nullptr) {
        return;
    }
    Vector3 target = dirToWorld(bodyA, restPosition);
    target.addInPlace(coreJointPosition(bodyA));
    Vector3 linearError;
    target.subtractInto(linearError, coreJointPosition(bodyB));

    Quaternion inverseA;
    coreJointOrientation(bodyA).conjugateInto(inverseA);
    Quaternion relative;
    inverseA.multiplyInto(relative, coreJointOrientation(bodyB));
    Quaternion q;
    relative.multiplyInto(q, restOrientation);
    const Vector3 angularError = coreJointRotationError(q, bodyA, true);

    // Each handle is created when it is missing and updated when it exists, so that a creation that failed
    // is retried alone and no update reaches a missing row. The angular rows come first.
    for (uint32_t pass = 0; pass < 2; ++pass) {
        const bool linear = pass == 1;
        const uint32_t first = linear ? kFixedLinearRows : kFixedAngularRows;
        const Vector3& errors = linear ? linearError : angularError;
        for (uint32_t i = 0; i < 3; ++i) {
            LowLevelHandle& handle = handles[first + i];
            const Vector3 directionA = dirToLocal(bodyA, kFixedWorldAxes[i]);
            const Vector3 directionB = dirToLocal(bodyB, kFixedWorldAxes[i]);
            if (handle != 0) {
                setRowError(handle, errors[int(i)]);
                setRowVector(handle, kRowVectorAxis0, directionA);
                setRowVector(handle, kRowVectorAxis1, directionB);
                continue;
            }
            ConstraintRowDescriptor row;
            beginRow(row, linear ? kConstraintRowKindLinear : kConstraintRowKindAngular, bodyA, bodyB);
            if (linear) {
                row.setPoints(restPosition, Vector3{0.0f, 0.0f, 0.0f});
            }
            row.setAxes(directionA, directionB);
            setRecordError(row, errors[int(i)]);
            setBreakBounds(row, linear);
            createRow(handle, row);
        }
    }
}

} // namespace vireo::physicssdk
