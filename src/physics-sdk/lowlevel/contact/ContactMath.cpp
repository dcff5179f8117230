#include "physics-sdk/lowlevel/contact/ContactMath.h"

#include <algorithm>
#include <cmath>

namespace vireo {

Quaternion rotationFromXAxis(const Vector3& normal) {
    if (normal.x > kRotationFromXAxisAligned) {
        return Quaternion{0.0f, 0.0f, 0.0f, 1.0f};
    }
    if (normal.x < -kRotationFromXAxisAligned) {
        return Quaternion{0.0f, 1.0f, 0.0f, 0.0f};
    }
    Vector3 axis{0.0f, -normal.z, normal.y};
    axis.normalize();
    // Half-angle forms of cos and sin of acos(nx) / 2.
    const float cosine = std::clamp(normal.x, -1.0f, 1.0f);
    const float halfCos = std::sqrt((1.0f + cosine) * 0.5f);
    const float halfSin = std::sqrt((1.0f - cosine) * 0.5f);
    return Quaternion{axis.x * halfSin, axis.y * halfSin, axis.z * halfSin, halfCos};
}

} // namespace vireo
