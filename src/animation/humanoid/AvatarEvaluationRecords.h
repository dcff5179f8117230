#pragma once
// The avatar side of an animator's evaluation records: the state that survives from frame to frame (body
// and foot transforms, pivot, first-evaluation and pose-ready flags), the small per-frame input, the
// output the pose and value steps write, and the scratch workspace. Each record carries only the parts its
// avatar needs: a humanoid gets human poses and human-skeleton buffers, a non-humanoid with a root-motion
// node a motion set and the two root-motion chain buffers.
//
// Records are created and released through an EvaluationAllocator; releases ignore null. The controller
// side (the controller state and workspace these records link to) is created and released separately.

#include "animation/avatar/AvatarDefinition.h"
#include "animation/evaluation/AnimationValues.h"
#include "animation/evaluation/MotionXformSet.h"
#include "animation/evaluation/SkeletonPose.h"
#include "animation/humanoid/HumanoidPose.h"

#include <cstdint>

namespace vireo {

struct ControllerEvaluationState;
struct ControllerEvaluationWorkspace;
struct LayerPlayRequest;

// The pivot weight a new evaluation state starts with: halfway between the feet.
inline constexpr float kInitialPivotWeight = 0.5f;

struct alignas(16) AvatarEvaluationState {
    OffsetPointer<ControllerEvaluationState> controllerState;
    PoseTransform body;
    PoseTransform foot0;
    PoseTransform foot1;
    Float4 pivot{};
    float pivotWeight = kInitialPivotWeight;
    // Set until the first evaluation: the foot code does not limit foot motion meanwhile.
    uint8_t firstEvaluation = 1;
    // Set once a skeleton pose has been written.
    uint8_t poseReady = 0;
};

struct AnimatorEvaluationInput {
    LayerPlayRequest* layerRequests = nullptr;
    float deltaTime = 0.0f;
    // 0 root, 1 body, 2-5 the four goals; -1 none.
    int32_t targetBodyPart = -1;
    float targetNormalizedTime = 1.0f;
    float pivotWeight = 1.0f;
    // Foot goals are held to their measured speed while set.
    uint8_t stabiliseFeet = 0;
    // The human pose stands alone: no base pose is passed to retargeting.
    uint8_t singlePose = 0;
    // A value and a flag scripts may set; the evaluation does not read them.
    float scriptValue = 0.0f;
    uint8_t scriptFlag = 0;
};

struct AvatarEvaluationOutput {
    AnimationValueSet* values = nullptr;
    BonePoseArray* skeletonPose = nullptr;
    MotionXformSet* motion = nullptr;
    HumanoidPose* baseHumanPose = nullptr;
    HumanoidPose* humanPose = nullptr;
};

inline constexpr uint32_t kHumanSkeletonPoseBufferCount = 3;
inline constexpr uint32_t kRootChainPoseBufferCount = 2;

struct alignas(16) AvatarEvaluationWorkspace {
    BonePoseArray* humanSkeletonPoses[kHumanSkeletonPoseBufferCount] = {};
    // The local and global scratch poses of root-motion rebasing.
    BonePoseArray* chainPoses[kRootChainPoseBufferCount] = {};
    HumanoidPose* humanPose = nullptr;
    ControllerEvaluationWorkspace* controllerWorkspace = nullptr;
    PoseTransform bodyOutput;
    // Linear and angular maximum speed of foot goal 0, then of foot goal 1.
    float footSpeedMaxima[4] = {};
    // The foot goals are stabilised while set.
    uint8_t feetFlag = 0;
};

AvatarEvaluationState* createAvatarEvaluationState(EvaluationAllocator& allocator);
void releaseAvatarEvaluationState(AvatarEvaluationState* state, EvaluationAllocator& allocator);
AnimatorEvaluationInput* createAnimatorEvaluationInput(EvaluationAllocator& allocator);
void releaseAnimatorEvaluationInput(AnimatorEvaluationInput* input, EvaluationAllocator& allocator);

// The skeleton pose (outside hierarchy mode, or always for a humanoid, when the avatar has a skeleton of
// at least one node), then, for a humanoid or an avatar with a root-motion node, the motion set, and for a
// humanoid the base human pose and the human pose. The value set is attached when a controller is bound.
AvatarEvaluationOutput* createAvatarEvaluationOutput(const AvatarDefinition& definition, bool hierarchyMode,
                                                     EvaluationAllocator& allocator);
void releaseAvatarEvaluationOutput(AvatarEvaluationOutput* output, EvaluationAllocator& allocator);

// A humanoid with a skeleton gets three human-skeleton buffers and a human pose; a non-humanoid with a
// root-motion node and chain gets the two chain buffers; every other avatar only the fixed fields.
AvatarEvaluationWorkspace* createAvatarEvaluationWorkspace(const AvatarDefinition& definition,
                                                           EvaluationAllocator& allocator);
void releaseAvatarEvaluationWorkspace(AvatarEvaluationWorkspace* workspace, EvaluationAllocator& allocator);

} // namespace vireo
