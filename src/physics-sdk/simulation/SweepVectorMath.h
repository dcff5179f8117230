#pragma once
// Value-returning vector arithmetic for the sweep routines, whose formulas read better as expressions than
// as chains of output arguments. Header-only and inline; nothing here is part of the SDK's interface.

#include "physics-sdk/foundation/SdkMath.h"

#include <cmath>

namespace vireo::physicssdk::sweepmath {

inline Vector3 add(const Vector3& a, const Vector3& b) {
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 sub(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 scale(const Vector3& a, float s) {
    return Vector3{a.x * s, a.y * s, a.z * s};
}
// a + b s
inline Vector3 madd(const Vector3& a, const Vector3& b, float s) {
    return Vector3{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}
inline Vector3 neg(const Vector3& a) {
    return Vector3{-a.x, -a.y, -a.z};
}
inline float dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline Vector3 cross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The unit vector, or the vector unchanged when its squared length is exactly 0.
inline Vector3 unit(const Vector3& a) {
    Vector3 out = a;
    out.normalize();
    return out;
}
// The point of the segment p0-p1 closest to q (the parameter held in [0, 1]).
inline Vector3 closestOnSegment(const Vector3& p0, const Vector3& p1, const Vector3& q) {
    const Vector3 e = sub(p1, p0);
    const float ee = dot(e, e);
    if (ee <= 0.0f) {
        return p0;
    }
    float s = dot(sub(q, p0), e) / ee;
    s = s < 0.0f ? 0.0f : (s > 1.0f ? 1.0f : s);
    return madd(p0, e, s);
}
// Matrix whose rows are box axes: box-local components of a world vector, and back.
inline Vector3 toLocal(const Matrix3x3& axes, const Vector3& v) {
    Vector3 out;
    axes.transformInto(v, out);
    return out;
}
inline Vector3 toWorld(const Matrix3x3& axes, const Vector3& v) {
    Vector3 out;
    axes.transposeTransformInto(v, out);
    return out;
}

} // namespace vireo::physicssdk::sweepmath
