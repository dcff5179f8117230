// Covers the humanoid pose: construction and reset, copies (plain, values only, masked with neutral parts),
// scaling, masked blends (nothing for w <= 0, exact copies for w >= 1), composition and difference against
// the pose transform operations, weighted sums (renormalised rotations topped up towards the identity,
// opposite quaternions that do not cancel), masked additive application and the mirror, which restores the
// pose when applied twice.

#include "animation/humanoid/HumanoidPose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace vireo {
namespace {

// Builds poses from a seed and checks the pose operations against numbers worked out again from
// that seed. Poses of different seeds differ in root, goal translations, values and hand values,
// so a test can tell which pose a number came from. Goal weights and look-at weights do not depend
// on the seed, so the masked-copy test overwrites them before it looks for a copy. Results that
// are copied or left alone are mostly compared exactly, calculated ones within a tolerance.
HumanoidPose humanTestPose(float seed) {
    HumanoidPose pose;
    HumanoidPose::construct(pose);
    const float s = std::sin(0.4f + seed);
    pose.root.translation = Float4{seed, 1.0f + seed, -seed, 0};
    pose.root.rotation = Float4{0, s, 0, std::sqrt(1 - s * s)};
    for (uint32_t g = 0; g < kHumanGoalCount; ++g) {
        pose.goals[g].transform.translation = Float4{seed + g, 0.5f * g, 1, 0};
        pose.goals[g].transform.rotation = normalizeQuaternionFast(Float4{0.1f * g, seed, 0.2f, 1});
        pose.goals[g].positionWeight = 0.25f * g;
    }
    for (uint32_t i = 0; i < kHumanValueCount; ++i) {
        pose.values[i] = seed + 0.01f * static_cast<float>(i);
    }
    for (uint32_t h = 0; h < kHumanHandCount; ++h) {
        for (uint32_t i = 0; i < kHandValueCount; ++i) {
            pose.hands[h].values[i] = seed * (h + 1) - 0.02f * static_cast<float>(i);
        }
    }
    pose.lookAtWeights = Float4{0.5f, 0.5f, 0.5f, 0.5f};
    return pose;
}

// Compares component by component, so q and -q count as different here although they are the same
// rotation; an expected quaternion has to come with the right sign.
void humanExpectNear(const Float4& a, const Float4& b, float tolerance = 1e-5f) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

TEST(HumanoidPoseTest, BlendsLeaveTheDestinationForNoWeightAndCopyForFullWeight) {
    const HumanoidPose source = humanTestPose(2.0f);
    HumanoidPoseMask full;
    full.setFull();
    // NAN belongs with the weights that change nothing: w <= 0 is false for it, so a blend guarded
    // by that comparison alone would go on and spread NaN through the pose.
    for (const float w : {0.0f, -1.0f, NAN}) {
        HumanoidPose destination = humanTestPose(0.5f);
        const HumanoidPose before = destination;
        HumanoidPose::blendMasked(destination, source, w, full);
        EXPECT_EQ(std::memcmp(&destination, &before, sizeof(HumanoidPose)), 0);
    }
    // At 3 the blend must stop at the source instead of going past it: values[0] has to be 2.0,
    // not 0.5 + 3 * 1.5 = 5.0.
    for (const float w : {1.0f, 3.0f}) {
        HumanoidPose destination = humanTestPose(0.5f);
        HumanoidPose::blendMasked(destination, source, w, full);
        EXPECT_EQ(std::memcmp(destination.values, source.values, sizeof(source.values)), 0);
        EXPECT_EQ(std::memcmp(&destination.root, &source.root, sizeof(PoseTransform)), 0);
        EXPECT_EQ(destination.goals[3].positionWeight, 0.75f);
    }
    HumanoidPose destination = humanTestPose(0.5f);
    HumanoidPoseMask some;
    // One bit stands for one body value, so this selects values[7] alone: 0.75 * 0.57 + 0.25 *
    // 2.07 = 0.945, while its neighbour values[8] has to keep 0.58 exactly.
    some.set(HumanoidPoseMask::kFirstBodyValueBit + 7);
    HumanoidPose::blendMasked(destination, source, 0.25f, some);
    EXPECT_NEAR(destination.values[7], 0.75f * (0.5f + 0.07f) + 0.25f * (2.0f + 0.07f), 1e-6f);
    EXPECT_EQ(destination.values[8], 0.5f + 0.08f);
}

TEST(HumanoidPoseTest, MaskedCopiesSetWhatTheMaskLeavesOutToNeutral) {
    const HumanoidPose source = humanTestPose(1.0f);
    HumanoidPoseMask mask;
    mask.setFull();
    // The first hand's bit lies in the second 32-bit word, hence the shift by its number less 32.
    // With the root's bit 0 cleared as well, the copy has two parts to set to neutral.
    mask.words[1] &= ~(1u << (HumanoidPoseMask::kFirstHandBit - 32));
    mask.words[0] &= ~1u;
    HumanoidPose destination = humanTestPose(3.0f);
    // A marker for the hand's own transform: masking the hand out zeroes its finger values but
    // must not touch the transform, so 9 has to survive.
    destination.hands[0].transform.translation.x = 9.0f;
    HumanoidPose::copyMasked(destination, source, mask);
    for (uint32_t i = 0; i < kHandValueCount; ++i) {
        EXPECT_EQ(destination.hands[0].values[i], 0.0f);
    }
    EXPECT_EQ(destination.hands[0].transform.translation.x, 9.0f);
    EXPECT_EQ(destination.hands[1].values[3], source.hands[1].values[3]);
    humanExpectNear(destination.root.rotation, Float4{0, 0, 0, 1}, 0.0f);
    // A full mask copies root, goals and values, not goal weights or look-at fields.
    HumanoidPoseMask full;
    full.setFull();
    destination.goals[1].positionWeight = 0.9f;
    destination.lookAtWeights = Float4{};
    HumanoidPose::copyMasked(destination, source, full);
    EXPECT_EQ(destination.goals[1].positionWeight, 0.9f);
    EXPECT_EQ(destination.lookAtWeights.x, 0.0f);
    EXPECT_EQ(destination.root.translation.y, source.root.translation.y);
    HumanoidPose valuesOnly = humanTestPose(5.0f);
    HumanoidPose::copy(valuesOnly, source, true);
    EXPECT_EQ(valuesOnly.values[51], source.values[51]);
    EXPECT_EQ(valuesOnly.root.translation.x, 5.0f);
    HumanoidPose::reset(valuesOnly);
    EXPECT_EQ(valuesOnly.values[51], 0.0f);
    EXPECT_EQ(valuesOnly.goals[2].positionWeight, 0.5f);
}

TEST(HumanoidPoseTest, SumsDifferencesAndScalingFollowThePoseTransforms) {
    const HumanoidPose a = humanTestPose(1.0f);
    const HumanoidPose b = humanTestPose(0.3f);
    HumanoidPose sum;
    HumanoidPose::construct(sum);
    HumanoidPose::add(sum, a, b);
    const PoseTransform composed = composePoseTransforms(a.goals[2].transform, b.goals[2].transform);
    humanExpectNear(sum.goals[2].transform.translation, composed.translation);
    EXPECT_NEAR(sum.values[10], a.values[10] + b.values[10], 1e-6f);
    HumanoidPose difference;
    HumanoidPose::construct(difference);
    // Taking a off the sum has to give b back. The translation is rotated on the way there and on
    // the way back, and the rounding of both needs the wider tolerance.
    HumanoidPose::subtract(difference, sum, a);
    humanExpectNear(difference.goals[2].transform.translation, b.goals[2].transform.translation, 1e-4f);
    EXPECT_EQ(difference.root.scale.x, 1.0f);
    // Adding the difference back at full weight reproduces the sum.
    HumanoidPose rebuilt = a;
    HumanoidPoseMask full;
    full.setFull();
    HumanoidPose::addMasked(rebuilt, difference, 1.0f, full);
    humanExpectNear(rebuilt.goals[2].transform.translation, sum.goals[2].transform.translation, 1e-4f);
    EXPECT_NEAR(rebuilt.hands[1].values[4], sum.hands[1].values[4], 1e-5f);
    HumanoidPose scaled;
    HumanoidPose::construct(scaled);
    HumanoidPose::scale(scaled, a, 0.5f);
    EXPECT_NEAR(scaled.values[3], 0.5f * a.values[3], 1e-6f);
    // Values are multiplied by the weight, but rotations go through weightQuaternion: halving the
    // four components would keep the same axis and angle and only spoil the unit length.
    humanExpectNear(scaled.root.rotation, weightQuaternion(a.root.rotation, 0.5f));
}

TEST(HumanoidPoseTest, WeightedSumsTopUpMissingWeightAndKeepOppositeQuaternionsTogether) {
    const HumanoidPose pose = humanTestPose(0.7f);
    HumanoidPose out;
    const HumanoidPose* two[] = {&pose, &pose};
    const float halves[] = {0.5f, 0.5f};
    HumanoidPose::weightedSum(out, two, halves, 2);
    EXPECT_NEAR(out.values[20], pose.values[20], 1e-6f);
    humanExpectNear(out.root.rotation, pose.root.rotation);
    humanExpectNear(out.root.translation, pose.root.translation);
    // The weights sum to 0.4, so 0.6 of the identity is added to w before normalising; with q.w at
    // about 0.454 that makes 0.781. The translation is not topped up: 0.4 * 1.7 = 0.68.
    const float partial[] = {0.2f, 0.2f};
    HumanoidPose::weightedSum(out, two, partial, 2);
    const Float4 q = pose.root.rotation;
    humanExpectNear(out.root.rotation,
                    normalizeQuaternionFast(Float4{0.4f * q.x, 0.4f * q.y, 0.4f * q.z, 0.4f * q.w + 0.6f}));
    EXPECT_NEAR(out.root.translation.y, 0.4f * pose.root.translation.y, 1e-6f);
    HumanoidPose flipped = pose;
    // -q is the same rotation as q, yet a plain sum of the two halves would be the zero
    // quaternion. The sum has to bring both to the same sign first, and the result is expected
    // with q's sign.
    flipped.root.rotation = Float4{-q.x, -q.y, -q.z, -q.w};
    const HumanoidPose* opposite[] = {&pose, &flipped};
    HumanoidPose::weightedSum(out, opposite, halves, 2);
    humanExpectNear(out.root.rotation, q);
    // With a count of 0 the null arrays must not be read, and the whole weight is missing, so the
    // rotations come out as the identity.
    HumanoidPose::weightedSum(out, nullptr, nullptr, 0);
    humanExpectNear(out.goals[0].transform.rotation, Float4{0, 0, 0, 1});
}

TEST(HumanoidPoseTest, MirroringTwiceRestoresThePose) {
    const HumanoidPose pose = humanTestPose(0.6f);
    HumanoidPose mirrored = pose;
    HumanoidPose::mirror(mirrored);
    EXPECT_EQ(mirrored.values[18], pose.values[26]);
    EXPECT_EQ(mirrored.values[43], pose.values[34]);
    EXPECT_EQ(mirrored.values[1], -pose.values[1]);
    EXPECT_EQ(mirrored.values[0], pose.values[0]);
    EXPECT_EQ(mirrored.hands[0].values[5], pose.hands[1].values[5]);
    EXPECT_EQ(mirrored.goals[0].transform.translation.x, -pose.goals[1].transform.translation.x);
    EXPECT_EQ(mirrored.root.translation.x, -pose.root.translation.x);
    HumanoidPose::mirror(mirrored);
    for (uint32_t i = 0; i < kHumanValueCount; ++i) {
        // Swaps and sign changes lose no bits, so two mirrors must give the values back exactly;
        // the goal transforms below are given a tolerance.
        EXPECT_EQ(mirrored.values[i], pose.values[i]) << i;
    }
    for (uint32_t g = 0; g < kHumanGoalCount; ++g) {
        humanExpectNear(mirrored.goals[g].transform.translation, pose.goals[g].transform.translation);
        humanExpectNear(mirrored.goals[g].transform.rotation, pose.goals[g].transform.rotation);
    }
    EXPECT_EQ(mirrored.hands[1].values[19], pose.hands[1].values[19]);
}

} // namespace
} // namespace vireo
