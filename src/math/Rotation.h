#pragma once
// Conversions between quaternions, rotation matrices and Euler angles, and the rotation constructors
// and interpolators built on them. Euler angles (x, y, z) in radians rotate about z first, then x,
// then y: q = qy * qx * qz. All functions are pure.

#include "math/Matrix4x4.h"
#include "math/Quaternion.h"
#include "math/Vector.h"

namespace vireo {

// The length below which a vector counts as zero.
inline constexpr float kLengthEpsilon = 1.0e-5f;

float arcSin(float x);
float arcCos(float x);

Quaternion& eulerToQuaternion(Quaternion& out, const Vector3& euler);
Vector3& quaternionToEuler(Vector3& out, const Quaternion& q);
// True on the regular branch, false on a gimbal-lock branch (then z is 0).
bool matrixToEuler(const ColumnMatrix3x3& r, Vector3& out);
// Moves each angle by at most one full turn into the range the conversions return.
void wrapEulerAngles(Vector3& euler);
// Normalised quaternion of a rotation matrix (trace and largest-diagonal method).
Quaternion& matrix3x3ToQuaternion(const ColumnMatrix3x3& r, Quaternion& out);
ColumnMatrix3x3& axisAngleToMatrix3x3(ColumnMatrix3x3& out, const Vector3& axis, float angle);
// Rotation turning the unit vector from into the unit vector to, as nine row-major floats.
void computeFromToRotation(const Vector3& from, const Vector3& to, float out[9]);
Quaternion& fromToRotationQuaternion(Quaternion& out, const Vector3& from, const Vector3& to);
// Rotation whose columns are right, up and forward. False (out identity, or unchanged when the
// built basis fails its check) when forward is zero or parallel to up.
bool lookRotationMatrix3x3(const Vector3& forward, const Vector3& up, ColumnMatrix3x3& out);
bool lookRotationQuaternion(const Vector3& forward, const Vector3& up, Quaternion& out);
// Angle between two rotations, 0 to pi.
float quaternionAngle(const Quaternion& a, const Quaternion& b);
Quaternion& nlerpQuaternion(Quaternion& out, const Quaternion& a, const Quaternion& b, float t);
// Spherical interpolation along the shorter arc.
Quaternion& slerpQuaternion(Quaternion& out, const Quaternion& a, const Quaternion& b, float t);
Quaternion& scaleQuaternion(Quaternion& out, float factor, const Quaternion& q);

} // namespace vireo
