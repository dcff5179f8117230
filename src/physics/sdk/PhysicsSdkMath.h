#pragma once
// Conversions between the engine's vectors and rotations and the physics SDK's records of the same
// layout. The SDK keeps its own math types (it knows nothing of the engine); the physics components
// convert at every call into it.

#include "math/Quaternion.h"
#include "math/Vector.h"
#include "physics-sdk/foundation/SdkMath.h"

namespace vireo {

inline physicssdk::Vector3 toSdkVector(const Vector3& v) {
    return {v.x, v.y, v.z};
}

inline Vector3 fromSdkVector(const physicssdk::Vector3& v) {
    return {v.x, v.y, v.z};
}

inline physicssdk::Quaternion toSdkQuaternion(const Quaternion& q) {
    physicssdk::Quaternion out;
    out.set(q.x, q.y, q.z, q.w);
    return out;
}

inline Quaternion fromSdkQuaternion(const physicssdk::Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}

// The rotation matrix of a unit quaternion (rows, as the SDK stores it).
inline physicssdk::Matrix3x3 sdkMatrixOfRotation(const Quaternion& q) {
    physicssdk::Matrix3x3 m;
    m.fromQuaternion(toSdkQuaternion(q));
    return m;
}

// The pose of a rotation and a position.
inline physicssdk::Matrix3x4 sdkPoseOf(const Quaternion& rotation, const Vector3& position) {
    physicssdk::Matrix3x4 pose;
    pose.rotation = sdkMatrixOfRotation(rotation);
    pose.translation = toSdkVector(position);
    return pose;
}

} // namespace vireo
