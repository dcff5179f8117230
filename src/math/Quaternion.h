#pragma once
// The rotation value type and its Hamilton product. Conversions and interpolation are in Rotation.h.

#include <cmath>

namespace vireo {

// Rotation (x, y, z, w) with w last; identity is (0, 0, 0, 1).
struct Quaternion {
    float x, y, z, w;
};

inline constexpr Quaternion kQuaternionIdentity = {0.0f, 0.0f, 0.0f, 1.0f};

inline float dotQuaternion(const Quaternion& a, const Quaternion& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

inline Quaternion conjugateQuaternion(const Quaternion& q) {
    return {-q.x, -q.y, -q.z, q.w};
}

// out = a * b (Hamilton product; applied to a vector the result rotates by b first). out may alias a or b.
inline Quaternion& quaternionMultiply(Quaternion& out, const Quaternion& a, const Quaternion& b) {
    const Quaternion r = {
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
        a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
    out = r;
    return out;
}

// out = q / |q|, without a zero check.
inline Quaternion& normalizeQuaternion(Quaternion& out, const Quaternion& q) {
    const float len = std::sqrt(dotQuaternion(q, q));
    out = {q.x / len, q.y / len, q.z / len, q.w / len};
    return out;
}

// Below this length a quaternion has no direction to keep.
inline constexpr float kQuaternionNormalizeEpsilon = 1e-5f;

// q / |q|, or the identity when |q| is below kQuaternionNormalizeEpsilon.
inline Quaternion normalizeQuaternionSafe(const Quaternion& q) {
    const float len = std::sqrt(dotQuaternion(q, q));
    if (!(len >= kQuaternionNormalizeEpsilon)) {
        return kQuaternionIdentity;
    }
    return {q.x / len, q.y / len, q.z / len, q.w / len};
}

} // namespace vireo
