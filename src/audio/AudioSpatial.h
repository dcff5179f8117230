#pragma once
// The small vector helpers the listener and the source share: a rotation of a vector by a quaternion and
// a normalisation that falls back to a fixed direction for vectors too short to normalise.

#include "math/Quaternion.h"
#include "math/Vector.h"

#include <cmath>

namespace vireo {

// Vectors shorter than this are not normalised.
inline constexpr float kAudioNormalizeEpsilon = 1.0e-5f;

inline Vector3 audioRotate(const Quaternion& q, const Vector3& v) {
    // v + 2w (u x v) + 2 u x (u x v), u the vector part of q.
    const Vector3 u{q.x, q.y, q.z};
    const Vector3 t = crossVector3(u, v) * 2.0f;
    return v + t * q.w + crossVector3(u, t);
}

inline Vector3 audioNormalizeSafe(const Vector3& v, const Vector3& fallback) {
    const float length = lengthVector3(v);
    if (!(length > kAudioNormalizeEpsilon)) {
        return fallback;
    }
    return v / length;
}

} // namespace vireo
