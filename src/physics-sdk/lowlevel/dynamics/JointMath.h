#pragma once
// The quaternion routines of the joints: rotating a body's local vector into the world, quaternion
// products, the twist and swing split of a relative rotation, the axes of its angular error, the twist-lock
// axis, the twist angle and a perpendicular pair. Quaternions are (x, y, z, w) unit quaternions.

#include "physics-sdk/foundation/SdkMath.h"

namespace vireo::physicssdk {

class LowLevelBody;

// (2w^2 - 1) v + 2w (q x v) + 2 (q . v) q: v rotated by the unit quaternion q.
Vector3 rotateByQuaternion(const Quaternion& q, const Vector3& v);
// A body's local vector in the world's axes; the vector as it is for a missing body.
Vector3 rotateByBody(const LowLevelBody* body, const Vector3& v);

// a b (b applied first).
Quaternion multiplyQuaternions(const Quaternion& a, const Quaternion& b);
Quaternion conjugateQuaternion(const Quaternion& q);
// q / |q|; the identity for a zero quaternion.
Quaternion normalizeQuaternion(const Quaternion& q);
// The column of q's rotation matrix: the frame's x (0), y (1) or z (2) axis in the outer space.
Vector3 quaternionAxis(const Quaternion& q, int column);

// q = swing twist, the twist about x: twist (tx, 0, 0, tw) with tw >= 0 for q.w >= 0, swing (0, sy, sz, sw).
void decomposeTwistSwing(const Quaternion& q, Quaternion& twist, Quaternion& swing);
// The angle of the twist part of q about x, in (-2 pi, 2 pi]: 2 atan2(q.x, q.w).
float twistAngle(const Quaternion& q);

// The world axes along which an angular row removes the error rotation `error` of a frame whose
// orientation is `frame` (error = conj(frame) x the other frame's orientation). For error (v, w) axis i is
// -(frame applied to (w e_i + v x e_i)): the relative angular velocity along it is minus twice the rate of
// v_i, so a row along it with bias 2 v_i / dt drives v_i to 0. Axes of a small error are nearly the frame's
// negated axes; they are not normalised.
void jointErrorBasis(const Quaternion& frame, const Quaternion& error, Vector3 axes[3]);
// The axis of a twist-lock row between frame A's x axis and frame B's: -normalise(xA + xB), or -xA when the
// two point apart. A row along it with bias 2 q.x / dt removes a small twist q.x.
Vector3 twistLockAxis(const Vector3& xA, const Vector3& xB);
// Two unit vectors u, v perpendicular to the unit direction n and to each other.
void perpendicularPair(const Vector3& n, Vector3& u, Vector3& v);

} // namespace vireo::physicssdk
