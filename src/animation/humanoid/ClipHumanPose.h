#pragma once
// A clip's humanoid pose from its sampled channel values: the body channels place the pose root, each
// goal's seven channels its transform, and the body and finger values are copied from their channels. A
// channel without a curve reads 0, a missing rotation w reads 1; rotations are normalised. Also the clip's
// stored loop delta pose as a humanoid pose.

#include "animation/evaluation/ClipCurveSampling.h"
#include "animation/humanoid/HumanoidPose.h"

namespace vireo {

// values holds one float per curve of the clip (sampleClipCurves' order). Goal weights, look-at fields and
// hand transforms of out stay as they are; the root-motion channels are not read.
void sampleHumanPoseFromValues(const ClipMotionData& clip, const float* values, HumanoidPose& out);
// The same from the clip's start and stop pairs: the start value of each curve.
void sampleHumanPoseFromStartValues(const ClipMotionData& clip, const FloatPair* pairs, uint32_t pairCount,
                                    HumanoidPose& out);
// The clip's loop delta pose (the stored pose record) as a humanoid pose.
void loopDeltaPoseOf(const ClipMotionData& clip, HumanoidPose& out);

} // namespace vireo
