#pragma once
// Joint rotations as three angles (dofs) and back: a rotation is moved into the joint's frame by the
// frame's pre- and post-rotations, split into angles by the frame's parametrization, signed by its axis
// signs and normalised by its limits. Also the four-wide quaternion and angle functions they are built
// from, which the animator's per-bone paths share.
//
// Quaternions are (x, y, z, w). quaternionProduct4(a, b) is the rotation a followed by b. Angles are in
// radians; x of a dof triple is the twist axis. The round trip rotationToDof -> dofToRotation returns the
// rotation (up to sign, within about 1e-4 per component) for half-angles inside the clamped range
// [kHalfAngleMinimum, kHalfAngleMaximum].

#include "animation/avatar/AvatarRecords.h"

namespace vireo {

inline constexpr float kHalfAngleRounding = 0.0f;
inline constexpr float kHalfAngleMinimum = -1.5f;
inline constexpr float kHalfAngleMaximum = 1.5f;
inline constexpr float kTangentScale = 1.0f;
// Replaces a w of exactly 0 before it divides.
inline constexpr float kZeroDivisorReplacement = 1e-9f;
inline constexpr float kAngleSingularityUpper = 0.4999f;
inline constexpr float kAngleSingularityLower = -0.4999f;
inline constexpr float kAngleAtUpper = -1.57079633f;
inline constexpr float kAngleAtLower = 1.57079633f;
inline constexpr float kAngleFiller = 0.0f;
inline constexpr Float4 kAngleSigns{-1.0f, 1.0f, -1.0f, 1.0f};
inline constexpr Float4 kAngleOffsets{0.5f, 0.0f, 0.0f, 0.0f};

// v scaled to unit length (one refinement of the reciprocal square root); the identity for a zero or
// non-finite quaternion, never NaN.
Float4 normalizeQuaternionFast(const Float4& q);
Float4 quaternionConjugate(const Float4& q);
Float4 quaternionProduct4(const Float4& a, const Float4& b);
Float4 doubleArcTangent4(const Float4& v);
Float4 halfAngleTangent4(const Float4& v);
Float4 composeSwingTwist(const Float4& t);
Float4 composeTwistSwing(const Float4& t);
Float4 tangentsToQuaternion(const Float4& t);
Float4 splitSwingTwist(const Float4& q);
Float4 splitTwistSwing(const Float4& q);
Float4 anglesToQuaternion(const Float4& v);
Float4 quaternionToAngles(const Float4& q);

// Per component: negative values scaled by |minimum|, others by maximum (a limit of 0 gives 0, a limit of
// the other sign leaves the value).
Float4 mapDofThroughLimits(const JointLimitRange& limit, const Float4& dof);
Float4 normaliseAnglesByLimits(const JointLimitRange& limit, const Float4& angles);
// (+1 or -1 per component) from the sign bits of the frame's axis signs.
Float4 jointAxisSigns(const JointFrame& frame);

Float4 jointToJointSpace(const JointFrame& frame, const Float4& q);
Float4 jointFromJointSpace(const JointFrame& frame, const Float4& q);
Float4 jointRotationToDof(const JointFrame& frame, const Float4& q);
Float4 jointDofToRotation(const JointFrame& frame, const Float4& dof);

} // namespace vireo
