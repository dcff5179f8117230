/*
 * Converts node rotations to and from per-axis joint values using the axes attached to skeleton
 * nodes, and builds those axes from a global pose and a table row. The conversions share one
 * lookup, and a node without axes falls back to the rotation tangent form or to the unchanged
 * rotation. setUpBoneAxes overwrites the axes in the skeleton itself, so it has to run before
 * conversions that should use the new frame. Node indices outside the skeleton or pose are
 * tolerated throughout.
 */
#include "animation/humanoid/BoneAxes.h"

#include "animation/avatar/JointRotation.h"

#include <cmath>

namespace vireo {

namespace {

constexpr Float4 kBoneAxesPrimary{1.0f, 0.0f, 0.0f, 0.0f};
constexpr Float4 kBoneAxesSecondary{0.0f, 1.0f, 0.0f, 0.0f};
constexpr Float4 kBoneAxesThird{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Float4 kBoneAxesNegativePrimary{-1.0f, 0.0f, 0.0f, 0.0f};
constexpr Float4 kBoneAxesNegativeSecondary{0.0f, -1.0f, 0.0f, 0.0f};
constexpr Float4 kBoneAxesNegativeThird{0.0f, 0.0f, -1.0f, 0.0f};
// The fourth sign lane of every set-up frame.
constexpr float kBoneAxesFourthSign = 1.0f;
// Signs and base rotations of the first side as stored; the mirrored side reflects across the body's
// left-right plane: the swing axes flip, and so do the base rotation's y and z.
constexpr Float4 kBoneAxesSignsKept{1.0f, 1.0f, 1.0f, 1.0f};
constexpr Float4 kBoneAxesSignsMirrored{1.0f, -1.0f, -1.0f, 1.0f};
constexpr Float4 kBoneAxesRotationKept{1.0f, 1.0f, 1.0f, 1.0f};
// Reflection across a plane whose normal is x keeps turns about x and reverses those about y and
// z: 30 degrees about y becomes -30 about y.
constexpr Float4 kBoneAxesRotationMirrored{1.0f, -1.0f, -1.0f, 1.0f};

Float4 boneAxesMultiply(const Float4& a, const Float4& b) {
    return Float4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

// Right-handed, so crossing x with y gives z; the set-up below relies on this when it derives the
// third axis from the first two.
Float4 boneAxesCross(const Float4& a, const Float4& b) {
    return Float4{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}

// v at unit length by one refined reciprocal square root; v itself when it is (nearly) zero.
Float4 boneAxesNormalised(const Float4& v) {
    const float s = v.x * v.x + v.y * v.y + v.z * v.z;
    // The limit is squared because s is a squared length. The negated test also returns a NaN
    // vector unchanged instead of passing it to the square root.
    if (!(s > kBoneAxesCoincidentDistance * kBoneAxesCoincidentDistance)) {
        return v;
    }
    const float r0 = 1.0f / std::sqrt(s);
    // One Newton step on the reciprocal root. For s = 4, r0 is 0.5 and the step gives 0.5 * (3 -
    // 1) * 0.5 = 0.5, so an exact root is left as it is.
    const float r = r0 * (3.0f - s * r0 * r0) * 0.5f;
    return Float4{v.x * r, v.y * r, v.z * r, 0.0f};
}

Float4 boneAxesSelectedAxis(int32_t selector) {
    switch (selector) {
    case 1:
        return kBoneAxesPrimary;
    case 2:
        return kBoneAxesThird;
    case 3:
        return kBoneAxesSecondary;
    case -1:
        return kBoneAxesNegativePrimary;
    case -2:
        return kBoneAxesNegativeSecondary;
    default:
        return kBoneAxesNegativeThird;
    }
}

} // namespace

// The result points into the skeleton's own frame table, so nodes with the same frameIndex share
// one set of axes and a change made for one shows in the others. Null means a bad node index or a
// node without valid axes.
const BoneAxes* findNodeBoneAxes(const Skeleton& skeleton, int32_t node) {
    if (node < 0 || static_cast<uint32_t>(node) >= skeleton.nodeCount) {
        return nullptr;
    }
    const int32_t index = skeleton.nodes.get()[node].frameIndex;
    return index >= 0 && static_cast<uint32_t>(index) < skeleton.frameCount ? &skeleton.frames.get()[index]
                                                                            : nullptr;
}

// The post-rotation multiplies on the right, so it acts in the node's own space. Without axes the
// input comes back as is, not normalised.
Float4 applyPostRotation(const Skeleton& skeleton, int32_t node, const Float4& rotation) {
    const BoneAxes* axes = findNodeBoneAxes(skeleton, node);
    return axes != nullptr ? normalizeQuaternionFast(hamiltonProduct(rotation, axes->postRotation))
                           : rotation;
}

// Undoes applyPostRotation by multiplying with the conjugate on the same side. The conjugate is
// the inverse only for a unit quaternion, which is why setUpBoneAxes normalises the post-rotation
// it stores.
Float4 removePostRotation(const Skeleton& skeleton, int32_t node, const Float4& rotation) {
    const BoneAxes* axes = findNodeBoneAxes(skeleton, node);
    return axes != nullptr
               ? normalizeQuaternionFast(hamiltonProduct(rotation, quaternionConjugate(axes->postRotation)))
               : rotation;
}

// The index is checked against the pose here and against the skeleton in the lookup, as the two
// counts may differ. Both this and getNodeValuesFromRotation choose the conversion by the presence
// of axes, so values must be read back with the same axes they were written with.
void setNodeRotationFromValues(const Skeleton& skeleton, BonePoseArray& local, const Float4& values,
                               int32_t node) {
    if (node < 0 || static_cast<uint32_t>(node) >= local.transforms.count) {
        return;
    }
    const BoneAxes* axes = findNodeBoneAxes(skeleton, node);
    local.transforms[static_cast<uint32_t>(node)].rotation =
        axes != nullptr ? jointDofToRotation(*axes, values) : rotationTangentToQuaternion(values);
}

Float4 getNodeValuesFromRotation(const Skeleton& skeleton, const BonePoseArray& local, int32_t node) {
    if (node < 0 || static_cast<uint32_t>(node) >= local.transforms.count) {
        return Float4{};
    }
    const Float4& rotation = local.transforms[static_cast<uint32_t>(node)].rotation;
    const BoneAxes* axes = findNodeBoneAxes(skeleton, node);
    return axes != nullptr ? jointRotationToDof(*axes, rotation) : quaternionToRotationTangent(rotation);
}

void setUpBoneAxes(Skeleton& skeleton, const BonePoseArray& global, const BoneAxesTableRow& row, int32_t node,
                   int32_t reference, bool mirrored, float lengthFactor) {
    const BoneAxes* found = findNodeBoneAxes(skeleton, node);
    if (found == nullptr || static_cast<uint32_t>(node) >= global.transforms.count) {
        return;
    }
    // The lookup returns const for its reading callers; the skeleton is passed in as mutable here,
    // so writing to its axes is allowed.
    BoneAxes& axes = *const_cast<BoneAxes*>(found);
    axes.limit.minimum = Float4{row.lowerLimitDegrees[0] * kBoneAxesDegreesToRadians,
                                row.lowerLimitDegrees[1] * kBoneAxesDegreesToRadians,
                                row.lowerLimitDegrees[2] * kBoneAxesDegreesToRadians, 0.0f};
    axes.limit.maximum = Float4{row.upperLimitDegrees[0] * kBoneAxesDegreesToRadians,
                                row.upperLimitDegrees[1] * kBoneAxesDegreesToRadians,
                                row.upperLimitDegrees[2] * kBoneAxesDegreesToRadians, 0.0f};
    // Row signs 1, -1, 1 become 1, 1, -1 on the mirrored side, while the fourth lane stays 1.
    axes.axisSign = boneAxesMultiply(Float4{row.signs[0], row.signs[1], row.signs[2], kBoneAxesFourthSign},
                                     mirrored ? kBoneAxesSignsMirrored : kBoneAxesSignsKept);
    const Float4 base =
        boneAxesMultiply(row.baseRotation, mirrored ? kBoneAxesRotationMirrored : kBoneAxesRotationKept);
    // The length used when there is no valid reference joint, before the factor is applied near
    // the end.
    axes.length = 1.0f;
    axes.parametrization = row.kind;
    Float4 primary = kBoneAxesPrimary;
    Float4 secondary = kBoneAxesSecondary;
    Float4 third = kBoneAxesThird;
    const PoseTransform& at = global.transforms[static_cast<uint32_t>(node)];
    if (reference >= 0 && static_cast<uint32_t>(reference) < global.transforms.count) {
        const Float4& to = global.transforms[static_cast<uint32_t>(reference)].translation;
        const Float4 d{to.x - at.translation.x, to.y - at.translation.y, to.z - at.translation.z, 0.0f};
        const float distance = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        axes.length = distance;
        // Coincident joints have no direction between them: the fixed axes stay.
        if (distance > kBoneAxesCoincidentDistance && std::fabs(lengthFactor) > 0.0f) {
            // Scaling by the factor matters here for its sign: a negative one makes the primary
            // axis point from the reference back to the node.
            primary =
                boneAxesNormalised(Float4{d.x * lengthFactor, d.y * lengthFactor, d.z * lengthFactor, 0.0f});
            // The cross product is perpendicular to both inputs and shrinks to zero as the hint
            // lines up with the primary axis, in which case it cannot define a second axis.
            const Float4 side = boneAxesCross(row.hint, primary);
            if (side.x * side.x + side.y * side.y + side.z * side.z > kBoneAxesCoincidentDistance) {
                secondary = boneAxesNormalised(side);
                // Two perpendicular unit vectors have a unit cross product, so this one needs no
                // normalising.
                third = boneAxesCross(primary, secondary);
            } else {
                // Secondary and third have not been changed yet, so resetting the primary alone
                // restores a complete orthogonal basis.
                primary = kBoneAxesPrimary;
            }
        }
    }
    // A selector replaces the measured direction but leaves the measured length in place.
    if (row.axisSelector != 0) {
        primary = boneAxesSelectedAxis(row.axisSelector);
        const Float4 side = boneAxesCross(row.hint, primary);
        if (side.x * side.x + side.y * side.y + side.z * side.z > kBoneAxesCoincidentDistance) {
            secondary = boneAxesNormalised(side);
            third = boneAxesCross(primary, secondary);
        }
    }
    // Joints 0.4 apart with a factor of -0.5 give a length of 0.2; without a reference the length
    // is the factor's magnitude.
    axes.length = std::fabs(lengthFactor) * axes.length;
    const Float4 frame = quaternionFromBasis(third, secondary, primary);
    // Chosen so that the node's global rotation times the post-rotation gives the frame. With an
    // identity global rotation the post-rotation is the frame itself.
    axes.postRotation = normalizeQuaternionFast(hamiltonProduct(quaternionConjugate(at.rotation), frame));
    const int32_t parent = node > 0 ? skeleton.nodes.get()[node].parentIndex : -1;
    // Requiring the parent to come before the node also keeps its index within the pose, as the
    // node was checked above. Otherwise identity stands in for the parent rotation.
    const Float4 parentRotation = parent >= 0 && parent < node
                                      ? global.transforms[static_cast<uint32_t>(parent)].rotation
                                      : kBlobIdentityRotation;
    // Brings the base-rotated frame into the parent's space. With an identity base, the
    // pre-rotation times the conjugate of the post-rotation gives back the node's local rotation
    // in this pose, so the pose acts as the joint's neutral position.
    axes.preRotation = normalizeQuaternionFast(
        hamiltonProduct(hamiltonProduct(quaternionConjugate(parentRotation), base), frame));
}

} // namespace vireo
