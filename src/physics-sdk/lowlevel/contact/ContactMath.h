#pragma once
// Small pose operations of the contact code: quaternion products, moving points and directions between a
// body's frame and the world, and the rotation that takes the x axis onto a contact normal (the frame a
// contact point is reported in).

#include "physics-sdk/foundation/SdkMath.h"

namespace vireo::physicssdk {

// contactFrameFromNormal answers the identity for normals whose x component is above kFrameAlignedLimit and
// a half turn about y for those below kFrameOpposedLimit: there the axis x cross n is too short to
// normalise. Both are compared with the normal renormalised in double precision, so the fixed frames are
// used only where they miss the normal by less than 5e-7.
inline constexpr double kFrameAlignedLimit = 1.0 - 1.0e-13;
inline constexpr double kFrameOpposedLimit = -kFrameAlignedLimit;
// The earlier name of the aligned limit.
inline constexpr double kRotationFromXAxisAligned = kFrameAlignedLimit;

// a x b (a applied after b).
inline Quaternion contactQuaternionProduct(const Quaternion& a, const Quaternion& b) {
    return Quaternion{
        a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
        a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

inline Quaternion contactQuaternionConjugate(const Quaternion& q) {
    return Quaternion{-q.x, -q.y, -q.z, q.w};
}

// R^T v: a world direction in the frame whose rotation is R.
inline Vector3 contactToFrame(const Matrix3x3& rotation, const Vector3& v) {
    const float* m = rotation.m;
    return Vector3{m[0] * v.x + m[3] * v.y + m[6] * v.z, m[1] * v.x + m[4] * v.y + m[7] * v.z,
                   m[2] * v.x + m[5] * v.y + m[8] * v.z};
}

// R v: a direction of the frame in the world.
inline Vector3 contactFromFrame(const Matrix3x3& rotation, const Vector3& v) {
    Vector3 out;
    rotation.transformInto(v, out);
    return out;
}

// R^T (p - origin): a world point in the frame.
inline Vector3 contactPointToFrame(const Matrix3x3& rotation, const Vector3& origin, const Vector3& p) {
    Vector3 d;
    p.subtractInto(d, origin);
    return contactToFrame(rotation, d);
}

// R p + origin: a point of the frame in the world.
inline Vector3 contactPointFromFrame(const Matrix3x3& rotation, const Vector3& origin, const Vector3& p) {
    Vector3 out;
    contactFromFrame(rotation, p).addInto(out, origin);
    return out;
}

// The contact frame of a unit normal: the rotation that takes the x axis onto the normal, about the axis
// (0, -nz, ny) / s (s = sqrt(ny^2 + nz^2)) by asin(min(s, 1)), or pi minus that angle when nx < 0. Its y and
// z axes are a contact's two friction directions. Worked in double precision on the renormalised normal:
// near nx = 0 the arcsine would otherwise turn a float's rounding into an angle error of 1e-4 and more.
// A zero vector answers the identity.
Quaternion contactFrameFromNormal(const Vector3& normal);

// The earlier name of contactFrameFromNormal.
inline Quaternion rotationFromXAxis(const Vector3& normal) {
    return contactFrameFromNormal(normal);
}

} // namespace vireo::physicssdk
