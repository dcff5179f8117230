/*
 * Finishes a humanoid pose in two stages that share the workspace's human skeleton buffers. The IK
 * pass leaves the solved local pose in buffer 0, with buffer 1 as its global pose; the skeleton
 * output then starts from buffer 0 and uses buffers 1 and 2 as working space, so it has to run
 * second.
 */
#include "animation/humanoid/HumanPoseOutput.h"

#include "animation/humanoid/HumanRetargeting.h"

namespace vireo {

namespace {

bool outputHasBuffers(const AvatarEvaluationWorkspace& workspace) {
    for (const BonePoseArray* buffer : workspace.humanSkeletonPoses) {
        if (buffer == nullptr) {
            return false;
        }
    }
    return true;
}

bool outputIkActive(const HumanoidPose& pose) {
    const Float4& look = pose.lookAtWeights;
    bool active = look.x > 0.0f || look.y > 0.0f || look.z > 0.0f || look.w > 0.0f;
    for (const LimbGoal& goal : pose.goals) {
        active = active || goal.positionWeight > 0.0f || goal.rotationWeight > 0.0f;
    }
    return active;
}

void outputClearIkWeights(HumanoidPose& pose) {
    pose.lookAtWeights = Float4{};
    for (LimbGoal& goal : pose.goals) {
        goal.positionWeight = 0.0f;
        goal.rotationWeight = 0.0f;
    }
}

} // namespace

void applyHumanIkPass(const AvatarDefinition& definition, AvatarEvaluationOutput& output,
                      AvatarEvaluationState& state, AvatarEvaluationWorkspace& workspace,
                      const ControllerBlob* controller) {
    if (controller == nullptr || !isHumanoidDefinition(definition) || output.humanPose == nullptr ||
        !outputHasBuffers(workspace)) {
        return;
    }
    const BodyMapDescription& rig = *definition.human.get();
    HumanoidPose& pose = *output.humanPose;
    BonePoseArray& local = *workspace.humanSkeletonPoses[0];
    BonePoseArray& global = *workspace.humanSkeletonPoses[1];
    // The root is written even when no IK weight is set, because the skeleton output reads it from
    // this buffer.
    if (local.transforms.count != 0) {
        local.transforms[0] = pose.root;
    }
    if (outputIkActive(pose)) {
        skeletonLocalToGlobal(*rig.skeleton.get(), local, global);
        solveHumanPose(rig, pose, local, global);
    }
    // The solver takes the pose as const, so these are the requested goals, not the places the
    // feet reached.
    state.foot0 = pose.goals[0].transform;
    state.foot1 = pose.goals[1].transform;
    outputClearIkWeights(pose);
}

void writeHumanPoseToSkeleton(const AvatarDefinition& definition, AvatarEvaluationOutput& output,
                              AvatarEvaluationState& state, AvatarEvaluationWorkspace& workspace) {
    const SkeletonBlob* skeleton = definition.skeleton.get();
    const BonePoseArray* defaults = definition.defaultPose.get();
    const OffsetArray<int32_t>& map = definition.humanToAvatarNode;
    if (!isHumanoidDefinition(definition) || skeleton == nullptr || defaults == nullptr ||
        output.skeletonPose == nullptr || !outputHasBuffers(workspace) || map.count == 0) {
        return;
    }
    const SkeletonBlob& humanSkeleton = *definition.human.get()->skeleton.get();
    BonePoseArray& pose = *output.skeletonPose;
    BonePoseArray& human = *workspace.humanSkeletonPoses[1];
    const int32_t b = map[0];
    if (b < 0 || static_cast<uint32_t>(b) >= pose.transforms.count || human.transforms.count < 2) {
        return;
    }
    // Buffer 1 now becomes a local copy, which keeps the twist spreading out of buffer 0.
    copyPosePrefix(*workspace.humanSkeletonPoses[0], human);
    distributeLimbTwists(*definition.human.get(), human, *workspace.humanSkeletonPoses[2]);
    copyPosePrefix(*defaults, pose);
    pose.transforms[0] = state.body;
    // The avatar's chain down to the human root, and the hips under the human root, in global space.
    skeletonChainLocalToGlobal(*skeleton, pose, pose, b, 0);
    skeletonChainLocalToGlobal(humanSkeleton, human, human, 1, 1);
    // The hips stay global while their parent is swapped, so they keep their place: with root at
    // height 1 and hips 2 above it, an avatar node at 0.5 gives the hips a local height of 2.5.
    human.transforms[0] = pose.transforms[static_cast<uint32_t>(b)];
    // Back to local: the hips against the avatar's node that stands for the human root.
    skeletonChainGlobalToLocal(*skeleton, pose, pose, b, 0);
    skeletonChainGlobalToLocal(humanSkeleton, human, human, 1, 1);
    // Comes after the hips' conversion, which needs this node in global space. The scatter then
    // hands the avatar node its own local transform back.
    human.transforms[0] = pose.transforms[static_cast<uint32_t>(b)];
    scatterPose(human, pose, map.count, map.begin());
}

} // namespace vireo
