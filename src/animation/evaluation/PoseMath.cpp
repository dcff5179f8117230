/*
 * Provides the quaternion and transform arithmetic for poses, built up from lane-wise helpers on
 * Float4. A transform acts on a point by scaling, then rotating, then translating, and
 * composition, relative transforms and inverses all follow that order. Products go through
 * hamiltonProduct(p, q), which applies q first and p second, so swapping its arguments changes the
 * result. Inverse rotations are taken as conjugates, which holds only for unit quaternions, and
 * for that reason composed rotations are renormalised.
 */
#include "animation/evaluation/PoseMath.h"

#include <cmath>

namespace vireo {

namespace {

// Below this share of |u|, a rotated vertical points straight down and has no shortest arc back up.
constexpr float kPoseUpsideDownTolerance = 1e-6f;
// The arc used then: half a turn about x, which brings the downward vertical back up.
constexpr Float4 kPoseHalfTurnAboutX{1.0f, 0.0f, 0.0f, 0.0f};

Float4 poseScale(const Float4& v, float s) {
    return Float4{v.x * s, v.y * s, v.z * s, v.w * s};
}

Float4 poseMultiply(const Float4& a, const Float4& b) {
    return Float4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

Float4 poseAdd(const Float4& a, const Float4& b) {
    return Float4{a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}

float poseDot4(const Float4& a, const Float4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

float poseDot3(const Float4& a, const Float4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Float4 poseCross3(const Float4& a, const Float4& b) {
    return Float4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// The reciprocal estimate refined by one Newton step: r (2 - r s).
Float4 poseReciprocal(const Float4& s) {
    const auto one = [](float v) {
        // The start value is already the quotient, so the step alters no more than its rounding.
        const float r = 1.0f / v;
        return r * (2.0f - r * v);
    };
    return Float4{one(s.x), one(s.y), one(s.z), one(s.w)};
}

} // namespace

// ---- lane helpers ----

Float4 zeroFloat4() {
    return Float4{};
}

Float4 multiplyAdd(const Float4& a, const Float4& b, const Float4& c) {
    return poseAdd(a, poseMultiply(b, c));
}

Float4 subtractFloat4(const Float4& a, const Float4& b) {
    return Float4{a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}

Float4 addScaledFloat4(const Float4& a, const Float4& b, const Float4& c, const Float4& d) {
    return poseAdd(a, poseMultiply(subtractFloat4(b, c), d));
}

Float4 lerpFloat4(const Float4& a, const Float4& b, float t) {
    return poseAdd(a, poseScale(subtractFloat4(b, a), t));
}

void sinCos4(const Float4& angles, Float4& sines, Float4& cosines) {
    // The angles are copied first and the outputs written last, so sines or cosines may be the
    // same object as angles.
    const float in[4] = {angles.x, angles.y, angles.z, angles.w};
    float s[4];
    float c[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = static_cast<float>(std::sin(static_cast<double>(in[i])));
        c[i] = static_cast<float>(std::cos(static_cast<double>(in[i])));
    }
    sines = Float4{s[0], s[1], s[2], s[3]};
    cosines = Float4{c[0], c[1], c[2], c[3]};
}

// ---- quaternions ----

Float4 hamiltonProduct(const Float4& p, const Float4& q) {
    // quaternionProduct4(a, b) is a followed by b.
    return quaternionProduct4(q, p);
}

// Expands the rotation into a part along v, a part along q's axis and a cross product; q must have
// unit length. For a quarter turn about z and v = (1, 0, 0), a and b are 0 and d * c gives (0, 1,
// 0).
Float4 rotateVectorByQuaternion(const Float4& v, const Float4& q) {
    const float a = 2.0f * q.w * q.w - 1.0f;
    const float b = 2.0f * poseDot3(q, v);
    const Float4 c = poseCross3(q, v);
    const float d = 2.0f * q.w;
    return Float4{a * v.x + b * q.x + d * c.x, a * v.y + b * q.y + d * c.y, a * v.z + b * q.z + d * c.z,
                  0.0f};
}

// Scales the tangent of the half angle, not the angle itself. A 90 degree turn has a half-angle
// tangent of 1, so weight 0.5 gives 0.5, a turn of about 53 degrees.
Float4 weightQuaternion(const Float4& q, float w) {
    return normalizeQuaternionFast(Float4{w * q.x, w * q.y, w * q.z, q.w});
}

Float4 nlerpQuaternion(const Float4& a, const Float4& b, float t) {
    // q and -q are the same rotation, so b is flipped when it lies on the far side and the blend
    // takes the shorter way.
    const float s = poseDot4(a, b) >= 0.0f ? 1.0f : -1.0f;
    return normalizeQuaternionFast(lerpFloat4(a, poseScale(b, s), t));
}

Float4 quaternionToRotationTangent(const Float4& q) {
    const float w = q.w == 0.0f ? kZeroDivisorReplacement : q.w;
    return Float4{q.x / w, q.y / w, q.z / w, 0.0f};
}

Float4 rotationTangentToQuaternion(const Float4& v) {
    return tangentsToQuaternion(v);
}

// The axes are the columns of a rotation matrix, passed z first. Each branch builds the quaternion
// times four times one of its components, and the conditions pick one whose own term is at least 1
// for an orthonormal basis, so the normalisation never meets a near-zero length. The identity
// basis gives (0, 0, 0, 4).
Float4 quaternionFromBasis(const Float4& zAxis, const Float4& yAxis, const Float4& xAxis) {
    const float m00 = xAxis.x, m10 = xAxis.y, m20 = xAxis.z;
    const float m01 = yAxis.x, m11 = yAxis.y, m21 = yAxis.z;
    const float m02 = zAxis.x, m12 = zAxis.y, m22 = zAxis.z;
    Float4 v;
    if (m00 >= 0.0f && m11 + m22 >= 0.0f) {
        v = Float4{m21 - m12, m02 - m20, m10 - m01, 1.0f + m00 + m11 + m22};
    } else if (m00 >= 0.0f) {
        v = Float4{1.0f + m00 - m11 - m22, m10 + m01, m20 + m02, m21 - m12};
    } else if (m11 - m22 >= 0.0f) {
        v = Float4{m10 + m01, 1.0f - m00 + m11 - m22, m21 + m12, m02 - m20};
    } else {
        v = Float4{m20 + m02, m21 + m12, 1.0f - m00 - m11 + m22, m10 - m01};
    }
    return normalizeQuaternionFast(v);
}

Float4 eulerToQuaternion4(const Float4& angles) {
    return anglesToQuaternion(angles);
}

Float4 quaternionToEuler4(const Float4& q) {
    return quaternionToAngles(q);
}

Float4 limitRotation(const Float4& q, float angleLimit) {
    const float c = std::cos(kLimitHalfAngleFactor * angleLimit);
    Float4 n = normalizeQuaternionFast(q);
    if (n.w < 0.0f) {
        n = poseScale(n, -1.0f);
    }
    // Within the limit q is returned as it came, not normalised. Past this test c is greater than
    // n.w, which is at least 0, so the division by c below cannot meet zero.
    if (!(n.w < c)) {
        return q;
    }
    // l is 0 at the limit and 1 at a half turn, so the result leaves the limit without a jump and
    // eases back to the identity. With c = 0.8 and n = (0.8, 0, 0, 0.6), l = 0.25 and the result
    // is (0.6, 0, 0, 0.85), which is not unit length.
    const float l = (c - n.w) / c;
    return Float4{(1.0f - l) * n.x, (1.0f - l) * n.y, (1.0f - l) * n.z, c + (1.0f - c) * l};
}

// Law of cosines for the angle between sides a and b, which must not be 0. Sides 3, 4, 5 give a
// right angle; with c = 8 the cosine -1.625 is clamped to -1, a straight angle, where acos would
// return NaN.
Float4 triangleAngle(float a, float b, float c) {
    float cosine = (a * a + b * b - c * c) / (2.0f * a * b);
    cosine = cosine < -1.0f ? -1.0f : (cosine > 1.0f ? 1.0f : cosine);
    const float angle = std::acos(cosine);
    return Float4{angle, angle, angle, angle};
}

// The result is not normalised: from x to y gives (0, 0, 1, 1), a quarter turn about z once
// normalised. Opposite vectors give all zeros, which the caller has to handle.
Float4 rotationBetweenVectors(const Float4& to, const Float4& from) {
    const Float4 axis = poseCross3(from, to);
    const float w = std::sqrt(poseDot3(to, to) * poseDot3(from, from)) + poseDot3(to, from);
    return Float4{axis.x, axis.y, axis.z, w};
}

float halfAngleTangent(float angle) {
    const float sign = angle > 0.0f ? 1.0f : (angle < 0.0f ? -1.0f : 0.0f);
    // Adding and subtracting the constant drops low bits of the half angle, so the pair must not
    // be simplified away. Working on the absolute value rounds both signs alike.
    float h = sign * ((std::fabs(angle) * 0.5f + kHalfAngleRounding) - kHalfAngleRounding);
    h = h < kHalfTangentLowerBound ? kHalfTangentLowerBound
                                   : (h > kHalfTangentUpperBound ? kHalfTangentUpperBound : h);
    return std::tan(h);
}

Float4 verticalTwist(const Float4& q) {
    // The vertical axis as q turns it.
    const Float4 u{2.0f * (q.x * q.y - q.w * q.z), 2.0f * (q.y * q.y + q.w * q.w - 0.5f),
                   2.0f * (q.y * q.z + q.w * q.x), 0.0f};
    const Float4 vertical{0.0f, 1.0f, 0.0f, 0.0f};
    // The shortest arc that takes u back onto the vertical: what is left of q is its twist about y.
    Float4 back = rotationBetweenVectors(vertical, u);
    // Here back is close to zero and its direction is meaningless. For q = (1, 0, 0, 0) the half
    // turn cancels q and leaves no twist.
    if (back.w <= kPoseUpsideDownTolerance * std::sqrt(poseDot3(u, u))) {
        back = kPoseHalfTurnAboutX;
    }
    const Float4 twist = hamiltonProduct(back, q);
    return normalizeQuaternionFast(Float4{0.0f, twist.y, 0.0f, twist.w});
}

// ---- pose transforms ----

PoseTransform composePoseTransforms(const PoseTransform& parent, const PoseTransform& child) {
    PoseTransform out;
    out.translation =
        poseAdd(parent.translation,
                rotateVectorByQuaternion(poseMultiply(parent.scale, child.translation), parent.rotation));
    out.rotation = normalizeQuaternionFast(hamiltonProduct(parent.rotation, child.rotation));
    out.scale = poseMultiply(parent.scale, child.scale);
    return out;
}

// Composing the reference with this result gives the target's position and rotation back when the
// reference has unit scale.
PoseTransform relativePoseTransformUnscaled(const PoseTransform& target, const PoseTransform& reference) {
    const Float4 inverse = quaternionConjugate(reference.rotation);
    PoseTransform out;
    out.translation =
        rotateVectorByQuaternion(subtractFloat4(target.translation, reference.translation), inverse);
    out.rotation = normalizeQuaternionFast(hamiltonProduct(inverse, target.rotation));
    out.scale = kBlobUnitScale;
    return out;
}

PoseTransform relativePoseTransform(const PoseTransform& target, const PoseTransform& reference) {
    PoseTransform out = relativePoseTransformUnscaled(target, reference);
    const Float4& s = reference.scale;
    const Float4& t = out.translation;
    // The new value is built in full before it is assigned, so reading t, which refers to
    // out.translation, is sound. Every lane of the reference scale, w included, must be nonzero.
    out.translation = Float4{t.x / s.x, t.y / s.y, t.z / s.z, t.w / s.w};
    out.scale =
        Float4{target.scale.x / s.x, target.scale.y / s.y, target.scale.z / s.z, target.scale.w / s.w};
    return out;
}

// The result undoes x and then applies y. The stored inverse scales before it rotates, which
// matches the exact inverse when x's scale is uniform.
PoseTransform composeWithInverse(const PoseTransform& x, const PoseTransform& y) {
    PoseTransform inverse;
    inverse.rotation = quaternionConjugate(x.rotation);
    inverse.scale = poseReciprocal(x.scale);
    inverse.translation = poseMultiply(
        inverse.scale, rotateVectorByQuaternion(poseScale(x.translation, -1.0f), inverse.rotation));
    return composePoseTransforms(y, inverse);
}

// Scale is not weighted but replaced by unit scale, so composing the result onto a parent keeps
// the parent's scale.
PoseTransform weightPoseTransform(const PoseTransform& x, float w) {
    PoseTransform out;
    out.translation = poseScale(x.translation, w);
    out.rotation = weightQuaternion(x.rotation, w);
    out.scale = kBlobUnitScale;
    return out;
}

PoseTransform lerpPoseTransform(const PoseTransform& a, const PoseTransform& b, float t) {
    PoseTransform out;
    out.translation = lerpFloat4(a.translation, b.translation, t);
    out.rotation = nlerpQuaternion(a.rotation, b.rotation, t);
    out.scale = lerpFloat4(a.scale, b.scale, t);
    return out;
}

Float4 transformPointByPoseTransform(const Float4& point, const PoseTransform& transform) {
    return poseAdd(transform.translation,
                   rotateVectorByQuaternion(poseMultiply(transform.scale, point), transform.rotation));
}

void decomposePoseTransform(const PoseTransform& source, Vector3& position, Quaternion& rotation,
                            Vector3& scale) {
    splitPoseTransform(source, position, rotation, scale);
    // Replaces the raw rotation that splitPoseTransform has just written; callers wanting the
    // stored quaternion use that function directly.
    const Float4 q = normalizeQuaternionFast(source.rotation);
    rotation = Quaternion{q.x, q.y, q.z, q.w};
}

void splitPoseTransform(const PoseTransform& source, Vector3& position, Quaternion& rotation,
                        Vector3& scale) {
    position = Vector3{source.translation.x, source.translation.y, source.translation.z};
    rotation = Quaternion{source.rotation.x, source.rotation.y, source.rotation.z, source.rotation.w};
    scale = Vector3{source.scale.x, source.scale.y, source.scale.z};
}

} // namespace vireo
