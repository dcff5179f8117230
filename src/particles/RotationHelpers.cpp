/*
 * Builds a quaternion from an axis and an angle; pi about (0, 0, 1) gives roughly (0, 0, 1, 0).
 */
#include "particles/RotationHelpers.h"

#include <cmath>

namespace vireo {

Quaternion& axisAngleToQuaternion(Quaternion& out, const Vector3& axis, float angle) {
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    const float c = std::cos(half);
    out.x = axis.x * s;
    out.y = axis.y * s;
    out.z = axis.z * s;
    out.w = c;
    return out;
}

} // namespace vireo
