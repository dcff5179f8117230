#pragma once
// Turning a humanoid pose into a pose of the rig's skeleton: retargeting places the body from the pose
// root and the body and finger values, and the solver pass then aims the look-at chain, reaches the four
// limb goals with a two-bone solver (with soft stretching) and gives the goal bones their rotations; the
// twist along the limbs is spread by a separate pass. Everything works on one rig, a local and a global
// pose of its skeleton and scratch poses the caller owns; nothing allocates.
//
// Goals 0 and 1 are the feet (thigh, shin, foot), 2 and 3 the hands (upper arm, forearm, wrist). Bones
// without a node, and nodes without bone axes where axes are needed, are skipped.

#include "animation/humanoid/HumanoidPose.h"
#include "animation/humanoid/HumanoidRig.h"

#include <cstdint>

namespace vireo {

// The rig's twist factors (upper arms, forearms, upper legs, lower legs) and goal stretch factors (hands,
// feet) in its parameter block.
inline constexpr uint32_t kRigTwistUpperArm = 0;
inline constexpr uint32_t kRigTwistForearm = 1;
inline constexpr uint32_t kRigTwistUpperLeg = 2;
inline constexpr uint32_t kRigTwistLowerLeg = 3;
inline constexpr uint32_t kRigStretchHands = 4;
inline constexpr uint32_t kRigStretchFeet = 5;
inline constexpr uint32_t kRigFootOffsetLength = 6;

// The bones a limb goal moves: the bone that takes the goal's rotation, the limb's upper, middle and end
// bones, and the bone whose twist the middle bone takes over.
struct LimbGoalBones {
    int32_t rotation;
    int32_t upper;
    int32_t middle;
    int32_t end;
    int32_t twist;
};
const LimbGoalBones& getLimbGoalBones(uint32_t goal);

void applyBodyValuesToSkeleton(const HumanoidRig& rig, const HumanoidPose& pose, BonePoseArray& local);
void applyFingerValuesToSkeleton(const HandNodeIndexes& hand, const Skeleton& skeleton,
                                 const HandPose& handPose, BonePoseArray& local);
void foldValuesOfMissingBones(const HumanoidRig& rig, HumanoidPose& pose);
// scratch receives the placed pose (root and goals under placement, translations times the rig scale);
// goalPose, when given, supplies the goals and the final body and finger values.
void retargetHumanPose(const HumanoidRig& rig, const HumanoidPose& pose, const HumanoidPose* goalPose,
                       const PoseTransform& placement, HumanoidPose& scratch, BonePoseArray& local,
                       BonePoseArray& global);

Float4 aimBoneAtTarget(const Float4& bonePosition, const Float4& referencePoint, const Float4& boneRotation,
                       const Float4& aimAxis, const Float4& target, float weight);
// Lengthens the middle and end segments when the target lies beyond (1 - stretch) of the limb's reach.
void stretchLimb(const HumanoidRig& rig, int32_t upper, int32_t middle, int32_t end, const Float4& target,
                 float stretch, BonePoseArray& local, BonePoseArray& global);
// Bends the middle joint to the target's distance and turns the upper bone at it, by weight; a target
// past the limb's reach straightens it towards the target.
void solveTwoBoneLimb(const Skeleton& skeleton, int32_t upper, int32_t middle, int32_t end,
                      const Float4& target, float weight, BonePoseArray& local, BonePoseArray& global);
void applyGoalRotation(const HumanoidRig& rig, const Float4& goalRotation, uint32_t goal,
                       BonePoseArray& local, BonePoseArray& global);
void distributeTwist(const HumanoidRig& rig, BonePoseArray& local, BonePoseArray& global, int32_t parentBone,
                     int32_t childBone, float factor);
void transferChildTwist(const HumanoidRig& rig, BonePoseArray& local, BonePoseArray& global,
                        int32_t parentBone, int32_t childBone);
// rotation swung so that node's bone axis points as it does under reference.
Float4 alignTwistAxis(const Skeleton& skeleton, const Float4& reference, const Float4& rotation,
                      int32_t node);
void distributeLimbTwists(const HumanoidRig& rig, BonePoseArray& local, BonePoseArray& global);
// The look-at, the goal positions and the goal rotations of pose applied to the retargeted skeleton pose.
void solveHumanPose(const HumanoidRig& rig, const HumanoidPose& pose, BonePoseArray& local,
                    BonePoseArray& global);

} // namespace vireo
