#pragma once
// Layer and state evaluation: once per frame and animator, after the state machines have stepped, the
// controller's layers become the frame's result. For each layer the current state (or the pose stored
// when a transition was interrupted) and, during a transition, the destination state are evaluated: every
// clip leaf is sampled at its time into a leaf slot (values, root motion or the humanoid pose), the leaves
// are blended into the layer result and the layer into the output (override or additive, under its masks
// and weight), and every played clip is recorded. Then untouched values take their defaults, animated
// controller parameters are written back, and for a humanoid the feet's speeds keep the body pivot between
// the feet and the body transform advances.
//
// Runs on the job worker that updates the animator; nothing allocates or reports. Missing motions are
// skipped without renormalising the other leaves; a layer without a state machine is skipped.

#include "animation/animator/ClipSetRecords.h"
#include "animation/evaluation/ValueExchange.h"
#include "animation/humanoid/AvatarEvaluationRecords.h"

#include <cstdint>

namespace vireo {

struct ClipSamplingCache;
struct ControllerBlob;

// The pivot weight when both feet are still (halfway), and how strongly speed differences move it.
inline constexpr float kPivotSpeedBias = 0.5f;
// The vertical lane of the pivot correction: the body is never lifted or lowered by the pivot.
inline constexpr float kPivotVerticalCorrection = 0.0f;

// What the evaluation reads of the animator's bindings (shared, read only): the output values' layout and
// defaults, per controller layer whether it contributes root motion, the avatar, the controller, the
// clip binding table and the skeleton nodes' value bindings (for the root-motion rebasing).
struct AnimatorBindingSet {
    const AnimationValueLayout* outputLayout = nullptr;
    const AnimationValueSet* defaults = nullptr;
    const uint8_t* layerRootMotion = nullptr;
    const AvatarDefinition* definition = nullptr;
    const ControllerBlob* controller = nullptr;
    const ClipSet* table = nullptr;
    const SkeletonValueBinding* skeletonBindings = nullptr;
};

// The common frame of an animator without motion (one override layer, its state outside a transition
// playing two clips of dense curves) goes through one pass over the values that gives the same bits as the
// general walk of leaves, masks and blends.
void evaluateControllerLayers(const AnimatorBindingSet& bindings, const AnimatorEvaluationInput& input,
                              AvatarEvaluationOutput& output, AvatarEvaluationState& state,
                              AvatarEvaluationWorkspace& workspace, ClipSamplingCache& cache);
// The same evaluation by the general walk alone, whatever the frame's shape (to compare the two).
void evaluateControllerLayersByWalk(const AnimatorBindingSet& bindings, const AnimatorEvaluationInput& input,
                                    AvatarEvaluationOutput& output, AvatarEvaluationState& state,
                                    AvatarEvaluationWorkspace& workspace, ClipSamplingCache& cache);

} // namespace vireo
