#pragma once
// What the tests of a humanoid animator's limb goals compare: the human skeleton its last frame solved (in
// the human pose's space, where the goals live), a target within a limb's reach, and the checks of the
// test's own two-bone solution: the limb's root stays, both segments keep their rest lengths, the end lies
// on the target and the middle joint on the circle of points at the two lengths from root and target.

#include "animation/component/AnimatorComponent.h"
#include "animation/evaluation/SkeletonPose.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"
#include "animation/humanoid/HumanoidRig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace vireo {

inline float humanoidLimbDistance(const Float4& a, const Float4& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

// The solved human skeleton of the animator's last frame, node by node, in global form.
inline std::vector<PoseTransform> humanoidSolvedSkeleton(const AnimatorComponent& animator) {
    const AnimatorRuntime& runtime = animator.getRuntime();
    const Skeleton& skeleton = *runtime.avatarDefinition->human.get()->skeleton.get();
    const BonePoseArray& local = *runtime.evaluationWorkspace->humanSkeletonPoses[0];
    BonePoseArray& global = *runtime.evaluationWorkspace->humanSkeletonPoses[2];
    skeletonLocalToGlobal(skeleton, local, global);
    return std::vector<PoseTransform>(global.transforms.begin(),
                                      global.transforms.begin() + local.transforms.count);
}

// The human skeleton's node of a human bone, or -1.
inline int32_t humanoidBoneNode(const AnimatorComponent& animator, int32_t bone) {
    return rigBoneNode(*animator.getRuntime().avatarDefinition->human.get(), bone);
}

// The nodes of a limb: its root joint, its middle joint and its end.
struct HumanoidLimbNodes {
    int32_t upper;
    int32_t middle;
    int32_t end;
};

// A target half way from the limb's root to its resting end, raised by 0.15 and brought forward by 0.1
// of the limb's length: within reach, so nothing stretches.
inline Float4 humanoidReachableTarget(const std::vector<PoseTransform>& rest, const HumanoidLimbNodes& limb) {
    const Float4 u = rest[limb.upper].translation;
    const Float4 e = rest[limb.end].translation;
    const float length = humanoidLimbDistance(rest[limb.middle].translation, u) +
                         humanoidLimbDistance(e, rest[limb.middle].translation);
    return Float4{u.x + (e.x - u.x) * 0.5f, u.y + (e.y - u.y) * 0.5f + 0.15f * length,
                  u.z + (e.z - u.z) * 0.5f + 0.1f * length, 0.0f};
}

// The solved limb against the two-bone solution of reaching target from the rest pose, within tolerance.
inline void expectTwoBoneSolution(const std::vector<PoseTransform>& rest,
                                  const std::vector<PoseTransform>& solved, const HumanoidLimbNodes& limb,
                                  const Float4& t, float tolerance) {
    const Float4 u = rest[limb.upper].translation;
    const float upper = humanoidLimbDistance(rest[limb.middle].translation, u);
    const float lower = humanoidLimbDistance(rest[limb.end].translation, rest[limb.middle].translation);
    ASSERT_LT(humanoidLimbDistance(t, u), upper + lower) << "the target is out of reach";
    const Float4 m = solved[limb.middle].translation;
    EXPECT_NEAR(humanoidLimbDistance(solved[limb.upper].translation, u), 0.0f, tolerance);
    EXPECT_NEAR(humanoidLimbDistance(solved[limb.end].translation, t), 0.0f, tolerance);
    EXPECT_NEAR(humanoidLimbDistance(m, u), upper, tolerance);
    EXPECT_NEAR(humanoidLimbDistance(solved[limb.end].translation, m), lower, tolerance);
    // The middle joint on the circle of points `upper` from the root and `lower` from the target: along the
    // root-target line by the law of cosines, and the circle's radius away from it.
    const float d = humanoidLimbDistance(t, u);
    const float along = (upper * upper + d * d - lower * lower) / (2.0f * d);
    const float radius = std::sqrt(upper * upper - along * along);
    const Float4 axis{(t.x - u.x) / d, (t.y - u.y) / d, (t.z - u.z) / d, 0.0f};
    const float projected = (m.x - u.x) * axis.x + (m.y - u.y) * axis.y + (m.z - u.z) * axis.z;
    const Float4 foot{u.x + axis.x * projected, u.y + axis.y * projected, u.z + axis.z * projected, 0.0f};
    EXPECT_NEAR(projected, along, tolerance);
    EXPECT_NEAR(humanoidLimbDistance(m, foot), radius, tolerance);
}

} // namespace vireo
