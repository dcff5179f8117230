#pragma once
// Small pose operations of the contact code: quaternion products, moving points and directions between a
// body's frame and the world, and the rotation that takes the x axis onto a contact normal (the frame a
// contact point is reported in).

#include "physics-sdk/foundation/SdkMath.h"

namespace vireo {

// rotationFromXAxis answers the identity for normals whose x component is above this, and a half turn
// about y for those below its negative: there the axis x cross n is too short to normalise.
inline constexpr float kRotationFromXAxisAligned = 0.99999f;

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

// The rotation that takes the x axis onto the unit normal: about the axis (0, -nz, ny) by the angle whose
// cosine is nx.
Quaternion rotationFromXAxis(const Vector3& normal);

} // namespace vireo
