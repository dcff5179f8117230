#pragma once
// The float4 pose arithmetic of the animation runtime: pose transforms (translation, rotation with w last,
// scale, each one float4) composed, made relative, split and interpolated; the quaternion routines of the
// evaluation and of the human solver (weighting, interpolation, rotation of vectors, bases, Euler angles,
// limits, the rotation between two directions and the vertical twist); and the small lane-wise helpers the
// value-set and root-motion code share.
//
// Every rotation an operation outputs goes through normalizeQuaternionFast (one reciprocal-square-root
// estimate refined by one Newton-Raphson step), so all callers round alike. Products are Hamilton products:
// hamiltonProduct(p, q) applies q first. Nothing here reports: a zero scale or non-finite input gives
// non-finite lanes, which callers avoid.
//
// The swing-twist and Euler conversions and the fast half-angle tangent are the joint rotation routines
// (avatar/JointRotation.h); this header adds what the evaluation needs beyond them.

#include "animation/avatar/JointRotation.h"
#include "math/Quaternion.h"
#include "math/Vector.h"

namespace vireo {

using PoseTransform = BlobTransform;

inline constexpr PoseTransform kPoseTransformIdentity{};
// The clamp bounds of halfAngleTangent: the half angle stays inside (-pi/2, pi/2) so tan stays finite.
inline constexpr float kHalfTangentLowerBound = -1.5707f;
inline constexpr float kHalfTangentUpperBound = 1.5707f;
// The factor of limitRotation: a quaternion's w is the cosine of half its angle.
inline constexpr float kLimitHalfAngleFactor = 0.5f;

// ---- lane helpers ----

Float4 zeroFloat4();
Float4 multiplyAdd(const Float4& a, const Float4& b, const Float4& c);
Float4 subtractFloat4(const Float4& a, const Float4& b);
Float4 addScaledFloat4(const Float4& a, const Float4& b, const Float4& c, const Float4& d);
Float4 lerpFloat4(const Float4& a, const Float4& b, float t);
// Lane-wise sine and cosine (double-precision library functions per lane).
void sinCos4(const Float4& angles, Float4& sines, Float4& cosines);

// ---- quaternions ----

// p (x) q: q applied first, then p.
Float4 hamiltonProduct(const Float4& p, const Float4& q);
// (2 qw^2 - 1) v + 2 (q.v) q + 2 qw (q x v) over x, y, z; w 0.
Float4 rotateVectorByQuaternion(const Float4& v, const Float4& q);
// normalizeQuaternionFast(w qx, w qy, w qz, qw): 0 gives the identity, 1 gives q.
Float4 weightQuaternion(const Float4& q, float w);
// a + (s b - a) t renormalised, s the sign of dot(a, b) (+1 for 0).
Float4 nlerpQuaternion(const Float4& a, const Float4& b, float t);
// (qx, qy, qz) / qw, 0 in the fourth lane; a w of exactly 0 divides by kZeroDivisorReplacement instead.
Float4 quaternionToRotationTangent(const Float4& q);
// normalizeQuaternionFast(vx, vy, vz, 1); the fourth input lane is ignored.
Float4 rotationTangentToQuaternion(const Float4& v);
// The rotation whose matrix has x, y, z as columns, normalised.
Float4 quaternionFromBasis(const Float4& zAxis, const Float4& yAxis, const Float4& xAxis);
// Rotation about x first, then y, then z (radians), not normalised; the inverse is its pair below.
Float4 eulerToQuaternion4(const Float4& angles);
Float4 quaternionToEuler4(const Float4& q);
// Swing (0, ty, tz) after twist (tx, 0, 0), both as rotation tangents, and the twist after the swing; the
// inverses give the tangents back for qw > 0 (a qw of 0 divides by kZeroDivisorReplacement).
inline Float4 swingTwistToQuaternion(const Float4& t) {
    return composeSwingTwist(t);
}
inline Float4 twistSwingToQuaternion(const Float4& t) {
    return composeTwistSwing(t);
}
inline Float4 quaternionToSwingTwist(const Float4& q) {
    return splitSwingTwist(q);
}
inline Float4 quaternionToTwistSwing(const Float4& q) {
    return splitTwistSwing(q);
}
// A rotation whose angle exceeds angleLimit is pulled towards the identity (not renormalised); one within
// the limit is returned as given.
Float4 limitRotation(const Float4& q, float angleLimit);
// The angle between the sides a and b of a triangle whose third side is c, in all four lanes; pi for a
// third side longer than the other two together.
Float4 triangleAngle(float a, float b, float c);
// (from x to, sqrt(|to|^2 |from|^2) + to.from), not normalised: turns from's direction onto to's.
Float4 rotationBetweenVectors(const Float4& to, const Float4& from);
// tan(a / 2) through the clamped half angle; 0 for 0.
float halfAngleTangent(float angle);
// The rotation about the vertical (y) axis contained in q. A q that turns the vertical exactly upside down
// has no defined twist: the identity's twist about the turned axis is used, never NaN.
Float4 verticalTwist(const Float4& q);

// ---- pose transforms ----

PoseTransform composePoseTransforms(const PoseTransform& parent, const PoseTransform& child);
// target expressed in reference: composePoseTransforms(reference, result) gives target back.
PoseTransform relativePoseTransform(const PoseTransform& target, const PoseTransform& reference);
// As relativePoseTransform without the reference's scale; the result has unit scale.
PoseTransform relativePoseTransformUnscaled(const PoseTransform& target, const PoseTransform& reference);
// composePoseTransforms(y, inverse(x)); the reciprocal of the scale is the estimate refined once.
PoseTransform composeWithInverse(const PoseTransform& x, const PoseTransform& y);
// Translation times w, rotation weightQuaternion(rotation, w), unit scale.
PoseTransform weightPoseTransform(const PoseTransform& x, float w);
PoseTransform lerpPoseTransform(const PoseTransform& a, const PoseTransform& b, float t);
Float4 transformPointByPoseTransform(const Float4& point, const PoseTransform& transform);
// Position, rotation renormalised, scale.
void decomposePoseTransform(const PoseTransform& source, Vector3& position, Quaternion& rotation,
                            Vector3& scale);
// Position, rotation as stored, scale.
void splitPoseTransform(const PoseTransform& source, Vector3& position, Quaternion& rotation, Vector3& scale);

} // namespace vireo
