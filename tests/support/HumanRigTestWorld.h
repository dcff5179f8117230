#pragma once
// A nineteen-bone human rest pose (pelvis, legs, back, head, collars and arms) as a humanoid rig over its
// own skeleton, every node with a joint frame, with the global rest pose; optionally below a root node
// that carries no bone, as an avatar's human skeleton has.

#include "animation/humanoid/HumanoidRig.h"

#include <cstdint>

namespace vireo {

struct RigTestBone {
    int32_t bone;
    int32_t parentBone;
    float x, y, z;
};

inline constexpr RigTestBone kRigTestBones[] = {
    {kBonePelvis, -1, 0, 1, 0},
    {kBoneThighLeft, kBonePelvis, 0.1f, 0.95f, 0},
    {kBoneThighRight, kBonePelvis, -0.1f, 0.95f, 0},
    {kBoneShinLeft, kBoneThighLeft, 0.1f, 0.5f, 0},
    {kBoneShinRight, kBoneThighRight, -0.1f, 0.5f, 0},
    {kBoneFootLeft, kBoneShinLeft, 0.1f, 0.08f, 0},
    {kBoneFootRight, kBoneShinRight, -0.1f, 0.08f, 0},
    {kBoneSpine, kBonePelvis, 0, 1.1f, 0},
    {kBoneChest, kBoneSpine, 0, 1.3f, 0},
    {kBoneNeck, kBoneChest, 0, 1.5f, 0},
    {kBoneHead, kBoneNeck, 0, 1.6f, 0},
    {kBoneCollarLeft, kBoneChest, 0.05f, 1.45f, 0},
    {kBoneCollarRight, kBoneChest, -0.05f, 1.45f, 0},
    {kBoneUpperArmLeft, kBoneCollarLeft, 0.2f, 1.45f, 0},
    {kBoneUpperArmRight, kBoneCollarRight, -0.2f, 1.45f, 0},
    {kBoneForearmLeft, kBoneUpperArmLeft, 0.45f, 1.45f, 0},
    {kBoneForearmRight, kBoneUpperArmRight, -0.45f, 1.45f, 0},
    {kBoneWristLeft, kBoneForearmLeft, 0.7f, 1.45f, 0},
    {kBoneWristRight, kBoneForearmRight, -0.7f, 1.45f, 0},
};
inline constexpr uint32_t kRigTestNodes = sizeof(kRigTestBones) / sizeof(kRigTestBones[0]);

struct RigTestWorld {
    BlobArena arena;
    HumanoidRig* rig = nullptr;
    BonePoseArray* global = nullptr;

    // withRoot puts a root node without bone above the pelvis, as an avatar's human skeleton has.
    explicit RigTestWorld(float lift = 0.0f, bool withRoot = false) {
        const uint32_t first = withRoot ? 1 : 0;
        const uint32_t nodes = kRigTestNodes + first;
        rig = createBodyMapDescription(arena);
        Skeleton* skeleton = createSkeletonBlob(nodes, nodes, arena);
        rig->skeleton.set(skeleton);
        rig->nodePoseSet.set(createNodePoseSet(skeleton, arena));
        global = createNodePoseSet(skeleton, arena);
        for (uint32_t i = 0; i < kRigTestNodes; ++i) {
            const RigTestBone& b = kRigTestBones[i];
            const uint32_t node = i + first;
            rig->boneNodeIndex[b.bone] = static_cast<int32_t>(node);
            skeleton->nodes.get()[node].frameIndex = static_cast<int32_t>(node);
            skeleton->nodes.get()[node].parentIndex =
                b.parentBone < 0 ? (withRoot ? 0 : -1) : rig->boneNodeIndex[b.parentBone];
            global->transforms[node].translation = Float4{b.x, b.y + lift, b.z, 0};
        }
        if (withRoot) {
            skeleton->nodes.get()[0].frameIndex = -1;
        }
    }
};

} // namespace vireo
