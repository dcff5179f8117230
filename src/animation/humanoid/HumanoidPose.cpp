/*
 * Implements the humanoid pose operations as element-wise passes over the root, the four goal
 * transforms, the 52 body values and both hands' finger values. Values are combined with plain
 * arithmetic, while transforms go through the pose math helpers, because rotations cannot simply
 * be added or scaled. The masked operations test one bit per body value but one bit per whole
 * hand, goal or root. Apart from construct, which overwrites the whole record, the operations
 * leave goal weights, look-at fields and hand transforms as they were in the destination.
 */
#include "animation/humanoid/HumanoidPose.h"

#include <utility>

namespace vireo {

namespace {

// The mirror across the character's left-right (y-z) plane: x flips, and a rotation keeps its x component
// and flips y and z.
constexpr float kMirrorBodyFactor = -1.0f;
// Entry i belongs to body value 6 + i, so values 6, 9, 12 and 15 keep their sign and the two after
// each of them flip. Values 0 to 5 follow the same keep, flip, flip pattern in mirror.
constexpr float kMirrorSpineFactors[12] = {1, -1, -1, 1, -1, -1, 1, -1, -1, 1, -1, -1};
constexpr Float4 kMirrorTranslation{-1.0f, 1.0f, 1.0f, 1.0f};
// A turn of 30 degrees about y becomes one of -30 degrees, while a turn about x stays as it is.
// Each factor squares to 1, which is what lets a second mirroring undo the first.
constexpr Float4 kMirrorRotation{1.0f, -1.0f, -1.0f, 1.0f};
// The goal frames of the two sides are mirror images already: no further correction.
constexpr Float4 kMirrorFootCorrection{0.0f, 0.0f, 0.0f, 1.0f};
constexpr Float4 kMirrorHandCorrection{0.0f, 0.0f, 0.0f, 1.0f};
// The ranges must tile the value array without gap or overlap: the spine covers 6 to 17, the legs
// 18 + 2 * 8 up to 33, and the arms 34 + 2 * 9 up to 51, the last of the 52 values. A change to
// the value layout has to be carried through all of these constants.
constexpr uint32_t kMirrorSpineFirst = 6;
constexpr uint32_t kMirrorLegFirst = 18;
constexpr uint32_t kMirrorLegCount = 8;
constexpr uint32_t kMirrorArmFirst = 34;
constexpr uint32_t kMirrorArmCount = 9;

Float4 humanMultiply(const Float4& a, const Float4& b) {
    return Float4{a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

float humanDot(const Float4& a, const Float4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}

Float4 humanAddScaled(const Float4& a, const Float4& b, float w) {
    return Float4{a.x + b.x * w, a.y + b.y * w, a.z + b.z * w, a.w + b.w * w};
}

// At w of 1 or more the target is returned as it is, so a full blend is exact and a larger weight
// does not extrapolate. There is no lower limit here; blendMasked has already turned away weights
// that are not positive.
PoseTransform humanBlendTransform(const PoseTransform& from, const PoseTransform& to, float w) {
    return w >= 1.0f ? to : lerpPoseTransform(from, to, w);
}

// With destination 2, source 6 and w 0.25 the result is 0.75 * 2 + 0.25 * 6 = 3.
void humanBlendValues(float* destination, const float* source, uint32_t n, float w) {
    for (uint32_t i = 0; i < n; ++i) {
        destination[i] = w >= 1.0f ? source[i] : (1.0f - w) * destination[i] + w * source[i];
    }
}

// Calls visit(transform of out, transform of each input) for the root and the four goals.
template <typename Visit> void humanEachTransform(HumanoidPose& out, Visit&& visit) {
    // The second argument is an accessor rather than a transform, so one visitor can read the
    // matching transform from as many input poses as it needs: one in scale, two in add, none when
    // weightedSum clears its output.
    visit(out.root, [](const HumanoidPose& p) -> const PoseTransform& { return p.root; });
    for (uint32_t g = 0; g < kHumanGoalCount; ++g) {
        visit(out.goals[g].transform,
              [g](const HumanoidPose& p) -> const PoseTransform& { return p.goals[g].transform; });
    }
}

} // namespace

// Unlike reset, this also returns the goal weights, look-at fields and hand transforms to their
// initial values.
void HumanoidPose::construct(HumanoidPose& pose) {
    pose = HumanoidPose{};
}

void HumanoidPose::reset(HumanoidPose& pose) {
    pose.root = kPoseTransformIdentity;
    for (LimbGoal& goal : pose.goals) {
        goal.transform = kPoseTransformIdentity;
    }
    for (float& v : pose.values) {
        v = 0.0f;
    }
    for (HandPose& hand : pose.hands) {
        for (float& v : hand.values) {
            v = 0.0f;
        }
    }
}

void HumanoidPose::copy(HumanoidPose& destination, const HumanoidPose& source, bool valuesOnly) {
    if (!valuesOnly) {
        destination.root = source.root;
        for (uint32_t g = 0; g < kHumanGoalCount; ++g) {
            // Assigning the transform alone, not the whole LimbGoal, keeps the destination's
            // position and rotation weights.
            destination.goals[g].transform = source.goals[g].transform;
        }
    }
    for (uint32_t i = 0; i < kHumanValueCount; ++i) {
        destination.values[i] = source.values[i];
    }
    for (uint32_t h = 0; h < kHumanHandCount; ++h) {
        for (uint32_t i = 0; i < kHandValueCount; ++i) {
            destination.hands[h].values[i] = source.hands[h].values[i];
        }
    }
}

void HumanoidPose::scale(HumanoidPose& out, const HumanoidPose& source, float w) {
    humanEachTransform(out, [&](PoseTransform& x, auto of) { x = weightPoseTransform(of(source), w); });
    for (uint32_t i = 0; i < kHumanValueCount; ++i) {
        out.values[i] = w * source.values[i];
    }
    for (uint32_t h = 0; h < kHumanHandCount; ++h) {
        for (uint32_t i = 0; i < kHandValueCount; ++i) {
            out.hands[h].values[i] = w * source.hands[h].values[i];
        }
    }
}

void HumanoidPose::blendMasked(HumanoidPose& destination, const HumanoidPose& source, float w,
                               const HumanoidPoseMask& mask) {
    // Written as a negated comparison so that a NaN weight also returns here instead of spreading
    // into the pose.
    if (!(w > 0.0f)) {
        return;
    }
    for (uint32_t i = 0; i < kHumanValueCount; ++i) {
        if (mask.test(HumanoidPoseMask::kFirstBodyValueBit + i)) {
            humanBlendValues(&destination.values[i], &source.values[i], 1, w);
        }
    }
    for (uint32_t h = 0; h < kHumanHandCount; ++h) {
        if (mask.test(HumanoidPoseMask::kFirstHandBit + h)) {
            humanBlendValues(destination.hands[h].values, source.hands[h].values, kHandValueCount, w);
        }
    }
    for (uint32_t g = 0; g < kHumanGoalCount; ++g) {
        if (mask.test(HumanoidPoseMask::kFirstGoalBit + g)) {
            destination.goals[g].transform =
                humanBlendTransform(destination.goals[g].transform, source.goals[g].transform, w);
        }
    }
    if (mask.test(HumanoidPoseMask::kRootBit)) {
        destination.root = humanBlendTransform(destination.root, source.root, w);
    }
}

void HumanoidPose::copyMasked(HumanoidPose& destination, const HumanoidPose& source,
                              const HumanoidPoseMask& mask) {
    // A full mask gives the same result through copy, without testing a bit for each part.
    if (mask.isFull()) {
        copy(destination, source, false);
        return;
    }
    destination.root = mask.test(HumanoidPoseMask::kRootBit) ? source.root : kPoseTransformIdentity;
    for (uint32_t i = 0; i < kHumanValueCount; ++i) {
        destination.values[i] = mask.test(HumanoidPoseMask::kFirstBodyValueBit + i) ? source.values[i] : 0.0f;
    }
    for (uint32_t g = 0; g < kHumanGoalCount; ++g) {
        destination.goals[g].transform = mask.test(HumanoidPoseMask::kFirstGoalBit + g)
                                             ? source.goals[g].transform
                                             : kPoseTransformIdentity;
    }
    for (uint32_t h = 0; h < kHumanHandCount; ++h) {
        const bool selected = mask.test(HumanoidPoseMask::kFirstHandBit + h);
        for (uint32_t i = 0; i < kHandValueCount; ++i) {
            destination.hands[h].values[i] = selected ? source.hands[h].values[i] : 0.0f;
        }
    }
}

// Each element is computed from the same element of a and b, so out may be either of them. The
// order of a and b matters for the transforms, since composing rotations is not commutative.
void HumanoidPose::add(HumanoidPose& out, const HumanoidPose& a, const HumanoidPose& b) {
    humanEachTransform(out, [&](PoseTransform& x, auto of) { x = composePoseTransforms(of(a), of(b)); });
    for (uint32_t i = 0; i < kHumanValueCount; ++i) {
        out.values[i] = a.values[i] + b.values[i];
    }
    for (uint32_t h = 0; h < kHumanHandCount; ++h) {
        for (uint32_t i = 0; i < kHandValueCount; ++i) {
            out.hands[h].values[i] = a.hands[h].values[i] + b.hands[h].values[i];
        }
    }
}

void HumanoidPose::subtract(HumanoidPose& out, const HumanoidPose& a, const HumanoidPose& b) {
    humanEachTransform(out,
                       [&](PoseTransform& x, auto of) { x = relativePoseTransformUnscaled(of(a), of(b)); });
    for (uint32_t i = 0; i < kHumanValueCount; ++i) {
        out.values[i] = a.values[i] - b.values[i];
    }
    for (uint32_t h = 0; h < kHumanHandCount; ++h) {
        for (uint32_t i = 0; i < kHandValueCount; ++i) {
            out.hands[h].values[i] = a.hands[h].values[i] - b.hands[h].values[i];
        }
    }
}

// Accumulates in out, which is cleared before the inputs are read, so out must not be one of the
// poses. Rotations are summed as raw four-component vectors and normalized once at the end. With
// count 0 the rotations come out as the identity, while values, translations and scales stay zero.
void HumanoidPose::weightedSum(HumanoidPose& out, const HumanoidPose* const* poses, const float* weights,
                               uint32_t count) {
    humanEachTransform(out, [](PoseTransform& x, auto) {
        x.translation = Float4{};
        x.rotation = Float4{};
        x.scale = Float4{};
    });
    for (float& v : out.values) {
        v = 0.0f;
    }
    for (HandPose& hand : out.hands) {
        for (float& v : hand.values) {
            v = 0.0f;
        }
    }
    float total = 0.0f;
    for (uint32_t k = 0; k < count; ++k) {
        const HumanoidPose& pose = *poses[k];
        const float w = weights[k];
        total += w;
        for (uint32_t i = 0; i < kHumanValueCount; ++i) {
            out.values[i] += w * pose.values[i];
        }
        for (uint32_t h = 0; h < kHumanHandCount; ++h) {
            for (uint32_t i = 0; i < kHandValueCount; ++i) {
                out.hands[h].values[i] += w * pose.hands[h].values[i];
            }
        }
        humanEachTransform(out, [&](PoseTransform& x, auto of) {
            const PoseTransform& in = of(pose);
            x.translation = humanAddScaled(x.translation, in.translation, w);
            x.scale = humanAddScaled(x.scale, in.scale, w);
            // A quaternion and its negation are the same rotation, but summed with opposite signs
            // they cancel. If the sum is (0, 0, 0, 0.5) and the input (0, 0, 0, -1) has weight
            // 0.5, the dot product is negative, so the input is added with -0.5 and the sum grows
            // to (0, 0, 0, 1). The first input meets a zero sum, gets a dot product of 0 and keeps
            // its sign.
            x.rotation =
                humanAddScaled(x.rotation, in.rotation, humanDot(x.rotation, in.rotation) < 0.0f ? -w : w);
        });
    }
    // Weights 0.5 and 0.2 leave a rest of 0.3, which is added to w, the identity's one non-zero
    // component, and so pulls the rotation towards no rotation. A total of 1 or more leaves
    // nothing to add, and a negative total is capped at a rest of 1.
    float rest = 1.0f - total;
    rest = rest < kHumanRestWeightEpsilon ? 0.0f : (rest > 1.0f ? 1.0f : rest);
    humanEachTransform(out, [&](PoseTransform& x, auto) {
        x.rotation =
            normalizeQuaternionFast(Float4{x.rotation.x, x.rotation.y, x.rotation.z, x.rotation.w + rest});
    });
}

// Layers a difference, such as one made by subtract, onto destination. Unlike blendMasked, a
// weight above 1 is not capped for the values: w 2 adds the difference twice. A weight that is
// zero, negative or NaN changes nothing.
void HumanoidPose::addMasked(HumanoidPose& destination, const HumanoidPose& difference, float w,
                             const HumanoidPoseMask& mask) {
    if (!(w > 0.0f)) {
        return;
    }
    for (uint32_t i = 0; i < kHumanValueCount; ++i) {
        if (mask.test(HumanoidPoseMask::kFirstBodyValueBit + i)) {
            destination.values[i] += w * difference.values[i];
        }
    }
    for (uint32_t h = 0; h < kHumanHandCount; ++h) {
        if (mask.test(HumanoidPoseMask::kFirstHandBit + h)) {
            for (uint32_t i = 0; i < kHandValueCount; ++i) {
                destination.hands[h].values[i] += w * difference.hands[h].values[i];
            }
        }
    }
    for (uint32_t g = 0; g < kHumanGoalCount; ++g) {
        if (mask.test(HumanoidPoseMask::kFirstGoalBit + g)) {
            // The difference is weighted on its own first and then composed as the second operand,
            // the same operand order as in add.
            destination.goals[g].transform = composePoseTransforms(
                destination.goals[g].transform, weightPoseTransform(difference.goals[g].transform, w));
        }
    }
    if (mask.test(HumanoidPoseMask::kRootBit)) {
        destination.root = composePoseTransforms(destination.root, weightPoseTransform(difference.root, w));
    }
}

// Central values change sign, whereas the paired limb and finger values just trade places, because
// each side's values are already expressed as the mirror of the other's.
void HumanoidPose::mirror(HumanoidPose& pose) {
    for (const uint32_t i : {1u, 2u, 4u, 5u}) {
        pose.values[i] *= kMirrorBodyFactor;
    }
    for (uint32_t i = 0; i < 12; ++i) {
        pose.values[kMirrorSpineFirst + i] *= kMirrorSpineFactors[i];
    }
    for (uint32_t i = 0; i < kMirrorArmCount; ++i) {
        // Value 34 trades with 43, 35 with 44, and so on up to 42 with 51. The loop covers one
        // side only; running it over both would swap everything back.
        std::swap(pose.values[kMirrorArmFirst + i], pose.values[kMirrorArmFirst + kMirrorArmCount + i]);
    }
    for (uint32_t i = 0; i < kMirrorLegCount; ++i) {
        std::swap(pose.values[kMirrorLegFirst + i], pose.values[kMirrorLegFirst + kMirrorLegCount + i]);
    }
    // The transforms move to the other side without their weights, so positionWeight and
    // rotationWeight stay with the goal index. The loop below then reflects each transform in its
    // new place.
    std::swap(pose.goals[0].transform, pose.goals[1].transform);
    std::swap(pose.goals[2].transform, pose.goals[3].transform);
    for (uint32_t g = 0; g < kHumanGoalCount; ++g) {
        PoseTransform& x = pose.goals[g].transform;
        x.translation = humanMultiply(x.translation, kMirrorTranslation);
        const Float4 correction = g < 2 ? kMirrorFootCorrection : kMirrorHandCorrection;
        // The reflection has to come before the correction, which is multiplied on the right and
        // so acts in the goal's own frame. Mirroring twice restores the pose as long as the
        // corrections are the identity.
        x.rotation =
            normalizeQuaternionFast(hamiltonProduct(humanMultiply(x.rotation, kMirrorRotation), correction));
    }
    pose.root.translation = humanMultiply(pose.root.translation, kMirrorTranslation);
    pose.root.rotation = humanMultiply(pose.root.rotation, kMirrorRotation);
    for (uint32_t i = 0; i < kHandValueCount; ++i) {
        std::swap(pose.hands[0].values[i], pose.hands[1].values[i]);
    }
}

} // namespace vireo
