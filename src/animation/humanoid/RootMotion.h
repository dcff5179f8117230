#pragma once
// Root motion, body and feet: a clip's root (any avatar with a root-motion node) or body (a humanoid)
// travels through the clip; the evaluation turns that travel into a per-frame delta, compensated where a
// looping clip wraps, with the clip's baking options (offsets, relative-to-start, locks) applied. For a
// humanoid clip it also gives the clip's pose in root space, the body and feet at the previous time and a
// target body part's transform at a target time. After the layers are blended the body transform is
// advanced by the delta, the human pose is retargeted onto the skeleton and each foot goal is held back
// from moving faster than its measured speed allows.
//
// Channel transforms: a missing translation channel reads 0, a missing rotation x, y, z 0 and w 1;
// rotations are normalised, scales unit. Nothing is reported.

#include "animation/evaluation/ClipCurveSampling.h"
#include "animation/evaluation/ClipTime.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"

#include <cstdint>

namespace vireo {

inline constexpr uint32_t kFootGoal0 = 0;
inline constexpr uint32_t kFootGoal1 = 1;
// Degrees of the clip's orientation offset to radians.
inline constexpr float kOrientationOffsetToRadians = 3.14159265f / 180.0f;
// A change of clip position larger than this between two frames means the looping clip wrapped.
inline constexpr float kLoopWrapThreshold = 0.5f;

PoseTransform sampleRootTransform(const ClipMotionData& clip, CurveStreamCursor& cursor, float clipTime);
PoseTransform sampleBodyTransform(const ClipMotionData& clip, CurveStreamCursor& cursor, float clipTime);
PoseTransform sampleGoalTransform(const ClipMotionData& clip, CurveStreamCursor& cursor, float clipTime,
                                  uint32_t goal);

// delta and current (identity without a root position curve), start and stop of the clip's root.
void computeGenericRootMotion(const ClipMotionData& clip, const ClipEvalArgs& args, MotionXformSet& out,
                              CurveStreamCursor& cursor);
// previousBody, previousFoot0 and previousFoot1 at the previous time.
void sampleReferenceGoals(const ClipMotionData& clip, const ClipEvalArgs& args, MotionXformSet& motion,
                          CurveStreamCursor& cursor);
// The clip's pose in root space into pose, and delta, current, the previous body and feet and target into
// motion (start and stop are not written). values are the clip's sampled curves at the current time.
void computeHumanMotion(const ClipMotionData& clip, const ClipEvalArgs& args, const float* values,
                        MotionXformSet& motion, HumanoidPose& pose, CurveStreamCursor& cursor);

// The state's body transform followed by the output's motion delta (its translation in body-scale units
// for a humanoid); nothing for an avatar that is neither humanoid nor has a root-motion node.
void advanceBodyTransform(const AvatarDefinition& definition, const AnimatorEvaluationInput& input,
                          const AvatarEvaluationOutput& output, AvatarEvaluationState& state,
                          AvatarEvaluationWorkspace& workspace);
// Retargets the output's human poses onto the workspace's human-skeleton buffers at the body transform
// and, while the workspace's feet flag is set, stabilises both feet. Only for a humanoid with a controller
// (controllerLayerCount above 0) whose buffers exist: a humanoid without skeleton has none to write.
void applyHumanPoseToSkeleton(const AvatarDefinition& definition, const AnimatorEvaluationInput& input,
                              AvatarEvaluationOutput& output, AvatarEvaluationState& state,
                              AvatarEvaluationWorkspace& workspace, uint32_t controllerLayerCount);
// Holds foot goal foot of the output's human pose to the speed its stored transform may move this frame,
// then moves it sideways by the foot offset. A frame without time (a delta time of 0, as every paused
// frame has) has no speeds: the goal is taken as it is.
void stabiliseFootGoal(uint32_t foot, const AvatarDefinition& definition,
                       const AnimatorEvaluationInput& input, AvatarEvaluationState& state,
                       AvatarEvaluationWorkspace& workspace, AvatarEvaluationOutput& output);

} // namespace vireo
