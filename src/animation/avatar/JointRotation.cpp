/*
 * Converts a joint rotation between a quaternion and angles normalised by the joint's limits. On
 * the way to angles, jointRotationToDof moves the quaternion into the joint's frame, splits it by
 * the frame's parametrization and divides by the limits; jointDofToRotation composes a quaternion
 * from its input and moves it back out. Except for the angle triple, both directions work on
 * tangents of half angles, which makes a composed rotation (tangents, 1) scaled to unit length and
 * a split a division by w. Each split is the algebraic inverse of one compose function, so the two
 * must change together. Nothing here keeps state between calls.
 */
#include "animation/avatar/JointRotation.h"

#include <cmath>

namespace vireo {

namespace {

// Coefficients of tan(h) ~ (h + p1 h^3) / (1 + p2 h^2 + p3 h^4), the [3/4] Pade form.
constexpr float kTangentP1 = -2.0f / 21.0f;
constexpr float kTangentP2 = -3.0f / 7.0f;
constexpr float kTangentP3 = 1.0f / 105.0f;

Float4 rotationMultiply(const Float4& a, const Float4& b) {
    return Float4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

Float4 rotationScaled(const Float4& v, float s) {
    return Float4{v.x * s, v.y * s, v.z * s, v.w * s};
}

Float4 rotationProductInReadingOrder(const Float4& left, const Float4& right) {
    // left (x) right applies right first.
    return quaternionProduct4(right, left);
}

// A w of 0 is a half turn, whose half-angle tangent is infinite. With the replacement, x = 1 gives
// 1 / 1e-9 = 1e9, and twice its arc tangent comes out at about pi.
float rotationWDivisor(float w) {
    return w == 0.0f ? kZeroDivisorReplacement : w;
}

// With limits -0.8 and 0.4, d = -0.5 gives -0.4 and d = 0.5 gives 0.2. A limit of 0 locks that
// side of the axis: whatever d was is lost.
float rotationMapOne(float d, float minimum, float maximum) {
    if (d < 0.0f) {
        return minimum < 0.0f ? minimum * std::fabs(d) : (minimum > 0.0f ? d : 0.0f);
    }
    return maximum > 0.0f ? maximum * d : (maximum < 0.0f ? d : 0.0f);
}

// Undoes rotationMapOne for non-zero limits: with a minimum of -0.8, -0.4 goes back to -0.5. The
// zero case is tested apart so that a locked side yields 0 and not a division by zero.
float rotationNormaliseOne(float a, float minimum, float maximum) {
    if (a < 0.0f) {
        return minimum < 0.0f ? a / std::fabs(minimum) : (minimum > 0.0f ? a : 0.0f);
    }
    return maximum > 0.0f ? a / maximum : (maximum < 0.0f ? a : 0.0f);
}

float rotationHalfAngleTangent(float v) {
    float h = 0.0f;
    if (v != 0.0f) {
        h = std::copysign((kHalfAngleRounding + 0.5f * std::fabs(v)) - kHalfAngleRounding, v);
    }
    // The approximation's denominator reaches zero near h = 1.571, so the clamp keeps h below that
    // pole; at 1.5 the result is about 14.04. Angles beyond 3 radians either way therefore come
    // out as 3. A NaN fails both comparisons and passes through.
    h = h < kHalfAngleMinimum ? kHalfAngleMinimum : (h > kHalfAngleMaximum ? kHalfAngleMaximum : h);
    const float h2 = h * h;
    return (h + kTangentP1 * h2 * h) / (1.0f + kTangentP2 * h2 + kTangentP3 * h2 * h2);
}

} // namespace

// The test is written as !(s > 0) so that a NaN sum also takes the identity path. The sum of
// squares decides, so components large enough to overflow it, or small enough to underflow it to
// 0, give the identity as well.
Float4 normalizeQuaternionFast(const Float4& q) {
    const float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (!(s > 0.0f) || !std::isfinite(s)) {
        return kBlobIdentityRotation;
    }
    // An estimate refined once, as the vector unit would: r' = r (3 - s r r) / 2.
    const float r0 = 1.0f / std::sqrt(s);
    const float r1 = r0 * (3.0f - s * r0 * r0) * 0.5f;
    return rotationScaled(q, r1);
}

Float4 quaternionConjugate(const Float4& q) {
    return Float4{-q.x, -q.y, -q.z, q.w};
}

// In the usual Hamilton notation this is b * a, the reverse of the argument order; swapping the
// arguments changes the rotation.
Float4 quaternionProduct4(const Float4& a, const Float4& b) {
    return Float4{
        b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
        b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

Float4 doubleArcTangent4(const Float4& v) {
    return Float4{2.0f * std::atan(v.x), 2.0f * std::atan(v.y), 2.0f * std::atan(v.z), 2.0f * std::atan(v.w)};
}

Float4 halfAngleTangent4(const Float4& v) {
    return Float4{rotationHalfAngleTangent(v.x), rotationHalfAngleTangent(v.y), rotationHalfAngleTangent(v.z),
                  rotationHalfAngleTangent(v.w)};
}

// The product swing * twist written out, with twist (x, 0, 0, 1) applied first and swing (0, y, z,
// 1) second; w stays 1 before scaling. For t = (1, 0.5, 0.25) the unscaled result is (1, 0.75,
// -0.25, 1).
Float4 composeSwingTwist(const Float4& t) {
    return normalizeQuaternionFast(Float4{t.x, t.y + t.z * t.x, t.z - t.y * t.x, 1.0f});
}

Float4 composeTwistSwing(const Float4& t) {
    return normalizeQuaternionFast(Float4{t.x, t.y - t.x * t.z, t.z + t.y * t.x, 1.0f});
}

Float4 tangentsToQuaternion(const Float4& t) {
    return normalizeQuaternionFast(Float4{t.x, t.y, t.z, 1.0f});
}

// Dividing by w removes the common scale and sign, so q and -q split alike unless w is 0. What
// remains is a 2x2 system in y and z with determinant k, which is at least 1. From (1, 0.75,
// -0.25, 1), k = 2 and the result is (1, 0.5, 0.25), the input of composeSwingTwist.
Float4 splitSwingTwist(const Float4& q) {
    const float w = rotationWDivisor(q.w);
    const Float4 u{q.x / w * kTangentScale, q.y / w * kTangentScale, q.z / w * kTangentScale, 0.0f};
    const float d = u.x;
    const float k = 1.0f + d * d;
    return Float4{d, (u.y - u.z * d) / k, (u.z + u.y * d) / k, 0.0f};
}

Float4 splitTwistSwing(const Float4& q) {
    const float w = rotationWDivisor(q.w);
    const Float4 u{q.x / w * kTangentScale, q.y / w * kTangentScale, q.z / w * kTangentScale, 0.0f};
    const float d = u.x;
    const float k = 1.0f + d * d;
    return Float4{d, (u.y + u.z * d) / k, (u.z - u.y * d) / k, 0.0f};
}

// Turns about x first, then y, then z, each by the full angle in radians.
Float4 anglesToQuaternion(const Float4& v) {
    const float sx = std::sin(0.5f * v.x), cx = std::cos(0.5f * v.x);
    const float sy = std::sin(0.5f * v.y), cy = std::cos(0.5f * v.y);
    const float sz = std::sin(0.5f * v.z), cz = std::cos(0.5f * v.z);
    const Float4& m = kAngleSigns;
    return Float4{sx * cy * cz + m.x * cx * sy * sz, sx * cy * sz + m.y * cx * sy * cz,
                  cx * cy * sz + m.z * sx * sy * cz, cx * cy * cz + m.w * sx * sy * sz};
}

// Expects a unit quaternion: the 0.5 offsets stand for half the squared length.
Float4 quaternionToAngles(const Float4& q) {
    const float x = q.x, y = q.y, z = q.z, w = q.w;
    const float c0 = kAngleOffsets.x, c2 = kAngleOffsets.z, c3 = kAngleOffsets.w;
    const float s = x * z - y * w;
    // Near a quarter turn about y, the x and z turns share one axis and the general formulas'
    // atan2 arguments approach 0. The whole turn is then given to x, with z set to the filler. The
    // threshold takes in y angles within about 1.15 degrees of the pole, and also keeps the
    // arcsine argument below 1 in size.
    if (s >= kAngleSingularityUpper) {
        return Float4{std::atan2(x * w - y * z, -x * z - y * w), kAngleAtUpper, kAngleFiller, kAngleFiller};
    }
    if (s <= kAngleSingularityLower) {
        return Float4{std::atan2(x * y - (z * w - c2), y * y + w * w - c0), kAngleAtLower, kAngleFiller,
                      kAngleFiller};
    }
    return Float4{std::atan2(y * z + x * w, z * z + w * w - c0 - c3), -std::asin(2.0f * s),
                  std::atan2(x * y + z * w - c2, x * x + w * w - c0), kAngleFiller};
}

Float4 mapDofThroughLimits(const JointLimitRange& limit, const Float4& dof) {
    return Float4{rotationMapOne(dof.x, limit.minimum.x, limit.maximum.x),
                  rotationMapOne(dof.y, limit.minimum.y, limit.maximum.y),
                  rotationMapOne(dof.z, limit.minimum.z, limit.maximum.z),
                  rotationMapOne(dof.w, limit.minimum.w, limit.maximum.w)};
}

Float4 normaliseAnglesByLimits(const JointLimitRange& limit, const Float4& angles) {
    return Float4{rotationNormaliseOne(angles.x, limit.minimum.x, limit.maximum.x),
                  rotationNormaliseOne(angles.y, limit.minimum.y, limit.maximum.y),
                  rotationNormaliseOne(angles.z, limit.minimum.z, limit.maximum.z),
                  rotationNormaliseOne(angles.w, limit.minimum.w, limit.maximum.w)};
}

// Reading the sign bit means a stored 0 counts as +1 and cannot wipe out a component. As the
// factors are only +1 or -1, the same multiplication applies and removes them.
Float4 jointAxisSigns(const JointFrame& frame) {
    return Float4{
        std::signbit(frame.axisSign.x) ? -1.0f : 1.0f, std::signbit(frame.axisSign.y) ? -1.0f : 1.0f,
        std::signbit(frame.axisSign.z) ? -1.0f : 1.0f, std::signbit(frame.axisSign.w) ? -1.0f : 1.0f};
}

// Computes conjugate(pre) * q * post, which jointFromJointSpace undoes. The conjugate equals the
// inverse only at unit length, so the frame's rotations must be normalised.
Float4 jointToJointSpace(const JointFrame& frame, const Float4& q) {
    const Float4 inner = rotationProductInReadingOrder(q, frame.postRotation);
    return normalizeQuaternionFast(
        rotationProductInReadingOrder(quaternionConjugate(frame.preRotation), inner));
}

Float4 jointFromJointSpace(const JointFrame& frame, const Float4& q) {
    const Float4 inner = rotationProductInReadingOrder(q, quaternionConjugate(frame.postRotation));
    return normalizeQuaternionFast(rotationProductInReadingOrder(frame.preRotation, inner));
}

Float4 jointRotationToDof(const JointFrame& frame, const Float4& q) {
    const Float4 l = jointToJointSpace(frame, q);
    const Float4 sgn = jointAxisSigns(frame);
    Float4 a;
    switch (frame.parametrization) {
    case kJointSwingAfterTwist:
        a = doubleArcTangent4(rotationMultiply(sgn, splitSwingTwist(l)));
        break;
    case kJointTwistAfterSwing:
        a = doubleArcTangent4(rotationMultiply(sgn, splitTwistSwing(l)));
        break;
    case kJointAngleTriple:
        a = quaternionToAngles(l);
        break;
    // Values other than the three named ones take x, y and z over w directly as half-angle
    // tangents, matching tangentsToQuaternion on the way back.
    default: {
        const float w = rotationWDivisor(l.w);
        const Float4 tangents{l.x / w * kTangentScale, l.y / w * kTangentScale, l.z / w * kTangentScale,
                              0.0f};
        a = doubleArcTangent4(rotationMultiply(sgn, tangents));
        break;
    }
    }
    return normaliseAnglesByLimits(frame.limit, a);
}

Float4 jointDofToRotation(const JointFrame& frame, const Float4& dof) {
    Float4 q0;
    if (frame.parametrization == kJointAngleTriple) {
        q0 = anglesToQuaternion(dof);
    } else {
        // For a maximum of 0.8 on x, a dof of 0.5 becomes 0.4 radians, its half-angle tangent
        // about 0.2027, and the quaternion about (0.199, 0, 0, 0.980) before the frame is applied.
        const Float4 t =
            rotationMultiply(jointAxisSigns(frame), halfAngleTangent4(mapDofThroughLimits(frame.limit, dof)));
        q0 = frame.parametrization == kJointSwingAfterTwist   ? composeSwingTwist(t)
             : frame.parametrization == kJointTwistAfterSwing ? composeTwistSwing(t)
                                                              : tangentsToQuaternion(t);
    }
    return jointFromJointSpace(frame, q0);
}

} // namespace vireo
