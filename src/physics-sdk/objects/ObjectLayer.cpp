/*
 * Reports refused arguments as invalid-parameter errors and builds, composes and inverts the poses
 * of the object layer.
 */
#include "physics-sdk/objects/ObjectLayer.h"

namespace vireo::physicssdk {

bool reportRefusedArgument(const char* operation, const char* message, const char* file, int32_t line) {
    // Without physics services nothing is reported, but the caller still gets false.
    if (findPhysicsServices() == nullptr) {
        return false;
    }
    return reportPhysicsError(kPhysicsErrorInvalidParameter, file, line, nullptr, "%s: %s", operation,
                              message);
}

void poseFromParts(Matrix3x4& out, const Vector3& position, const Quaternion& orientation) {
    out.rotation.fromQuaternion(orientation);
    out.translation = position;
}

void composePoses(Matrix3x4& out, const Matrix3x4& a, const Matrix3x4& b) {
    // Built apart from out, so out may be the same matrix as a or b.
    Matrix3x4 result;
    a.rotation.multiplyInto(b.rotation, result.rotation);
    a.transformPointInto(b.translation, result.translation);
    out = result;
}

void invertPose(Matrix3x4& out, const Matrix3x4& pose) {
    Matrix3x4 result;
    pose.invertRigidInto(result);
    out = result;
}

} // namespace vireo::physicssdk
