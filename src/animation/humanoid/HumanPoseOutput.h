#pragma once
// The two stages after the layer evaluation of a humanoid animator: the IK pass, which solves the human
// pose's look-at and limb goals on the human skeleton, and the skeleton output, which spreads the limb
// twists and places the human skeleton's pose into the avatar skeleton's pose, the human root under the
// avatar's own chain and the hips where the human pose put them.

#include "animation/humanoid/AvatarEvaluationRecords.h"

namespace vireo {

struct ControllerBlob;

// Nothing without a controller or for an avatar that is not humanoid (or has no skeleton buffers). The
// solver runs when any look-at or goal weight is above 0; the stored feet take goals 0 and 1; every IK
// weight of the human pose ends at 0.
void applyHumanIkPass(const AvatarDefinition& definition, AvatarEvaluationOutput& output,
                      AvatarEvaluationState& state, AvatarEvaluationWorkspace& workspace,
                      const ControllerBlob* controller);
// Nothing unless humanoid with a skeleton pose, its default pose and the skeleton buffers.
void writeHumanPoseToSkeleton(const AvatarDefinition& definition, AvatarEvaluationOutput& output,
                              AvatarEvaluationState& state, AvatarEvaluationWorkspace& workspace);

} // namespace vireo
