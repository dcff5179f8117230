#pragma once
// The humanoid pose: the skeleton-independent form of a human character's pose (a root transform, a look-at
// target, four limb goals, two hands of 20 finger values and 52 body values), and the pose operations the
// evaluation builds, copies, combines and mirrors poses with. Every operation works in place on records the
// caller owns and allocates nothing.
//
// Body values form thirteen groups of four: 0-5 the body, 6-17 the spine, chest, neck and head, 18-25 and
// 26-33 a mirrored pair of eight (the legs), 34-42 and 43-51 a mirrored pair of nine (the arms). Goals 0
// and 1 are the feet, 2 and 3 the hands; hands 0 and 1 mirror each other.

#include "animation/evaluation/HumanoidPoseMask.h"
#include "animation/evaluation/PoseMath.h"

#include <cstdint>

namespace vireo {

inline constexpr uint32_t kHumanGoalCount = 4;
inline constexpr uint32_t kHandValueCount = 20;
inline constexpr uint32_t kHumanValueCount = 52;
inline constexpr uint32_t kHumanHandCount = 2;
// Below this rest weight a weighted sum adds no identity rotation.
inline constexpr float kHumanRestWeightEpsilon = 1e-5f;

struct alignas(16) LimbGoal {
    PoseTransform transform;
    float positionWeight = 0.0f;
    float rotationWeight = 0.0f;
};

struct alignas(16) HandPose {
    PoseTransform transform;
    float values[kHandValueCount] = {};
};

struct alignas(16) HumanoidPose {
    PoseTransform root;
    Float4 lookAtPosition{};
    Float4 lookAtWeights{};
    LimbGoal goals[kHumanGoalCount];
    HandPose hands[kHumanHandCount];
    float values[kHumanValueCount] = {};

    static void construct(HumanoidPose& pose);
    // Root and goal transforms to the identity, body and finger values to 0; goal weights, look-at fields
    // and hand transforms stay.
    static void reset(HumanoidPose& pose);
    // Root and goal transforms (unless valuesOnly), body and finger values; never goal weights, look-at
    // fields or hand transforms.
    static void copy(HumanoidPose& destination, const HumanoidPose& source, bool valuesOnly);
    static void scale(HumanoidPose& out, const HumanoidPose& source, float w);
    // Interpolates destination towards source by w on the masked parts; nothing for w <= 0 (or NaN), a copy
    // for w >= 1.
    static void blendMasked(HumanoidPose& destination, const HumanoidPose& source, float w,
                            const HumanoidPoseMask& mask);
    // Masked-in parts copied, masked-out ones set neutral (0 values, identity transforms).
    static void copyMasked(HumanoidPose& destination, const HumanoidPose& source,
                           const HumanoidPoseMask& mask);
    static void add(HumanoidPose& out, const HumanoidPose& a, const HumanoidPose& b);
    static void subtract(HumanoidPose& out, const HumanoidPose& a, const HumanoidPose& b);
    // The weighted sum of count poses, rotations sign-aligned and topped up towards the identity by the
    // missing weight; translations and scales are not divided by the total.
    static void weightedSum(HumanoidPose& out, const HumanoidPose* const* poses, const float* weights,
                            uint32_t count);
    static void addMasked(HumanoidPose& destination, const HumanoidPose& difference, float w,
                          const HumanoidPoseMask& mask);
    // Left and right exchanged in place; mirroring twice gives the pose back.
    static void mirror(HumanoidPose& pose);
};

} // namespace vireo
