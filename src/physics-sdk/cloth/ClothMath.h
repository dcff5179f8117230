#pragma once
// Small value-returning vector helpers of the cloth code: the SDK's Vector3 works through out-parameters,
// which makes the particle passes hard to read. Plain float arithmetic in a fixed order.

#include "physics-sdk/foundation/SdkMath.h"

namespace vireo::physicssdk {

inline Vector3 clothAdd(const Vector3& a, const Vector3& b) {
    return Vector3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vector3 clothSub(const Vector3& a, const Vector3& b) {
    return Vector3{a.x - b.x, a.y - b.y, a.z - b.z};
}
inline Vector3 clothScale(const Vector3& a, float s) {
    return Vector3{a.x * s, a.y * s, a.z * s};
}
// a + b * s.
inline Vector3 clothMadd(const Vector3& a, const Vector3& b, float s) {
    return Vector3{a.x + b.x * s, a.y + b.y * s, a.z + b.z * s};
}
inline Vector3 clothCross(const Vector3& a, const Vector3& b) {
    return Vector3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline float clothDot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline float clothLengthSq(const Vector3& a) {
    return a.x * a.x + a.y * a.y + a.z * a.z;
}
// The unit vector, or the vector unchanged when its length is 0.
inline Vector3 clothUnit(const Vector3& a) {
    Vector3 out = a;
    out.normalize();
    return out;
}
inline Vector3 clothTransform(const Matrix3x4& pose, const Vector3& p) {
    Vector3 out;
    pose.transformPointInto(p, out);
    return out;
}
inline Vector3 clothInverseTransform(const Matrix3x4& pose, const Vector3& p) {
    Vector3 out;
    pose.inverseTransformPointInto(p, out);
    return out;
}
inline Vector3 clothRotate(const Matrix3x4& pose, const Vector3& v) {
    Vector3 out;
    pose.rotation.transformInto(v, out);
    return out;
}
inline Vector3 clothInverseRotate(const Matrix3x4& pose, const Vector3& v) {
    Vector3 out;
    pose.rotation.transposeTransformInto(v, out);
    return out;
}
inline bool clothBoxIsEmpty(const MinMaxBox& box) {
    return box.maximum.x <= box.minimum.x && box.maximum.y <= box.minimum.y && box.maximum.z <= box.minimum.z;
}

} // namespace vireo::physicssdk
