#pragma once
// The blend steps of the layer evaluation: the leaf blends, which merge one layer's weighted clip leaves
// into the layer's result (values, motion transforms, humanoid pose), and the layer steps, which merge a
// layer's motion transforms and humanoid pose into the animator's output. A single leaf at full weight is
// copied rather than blended. Everything works in place and allocates nothing.

#include "animation/evaluation/AnimationValues.h"
#include "animation/evaluation/MotionXformSet.h"
#include "animation/humanoid/HumanoidPose.h"
#include "animation/humanoid/HumanoidRig.h"

#include <cstdint>

namespace vireo {

// A single leaf whose weight is this close to 1 counts as full weight.
inline constexpr float kFullWeightTolerance = 1e-5f;

// The values M selects of the result become the leaves' weighted blend, topped up by the defaults unless
// the layer is additive (no leaf: the defaults). When firstLayerOutput is given, leaf 0 was sampled
// straight into *firstLayerOutput: a single full-weight leaf then only reports the direct write (true),
// and a blend takes leaf 0 from there; a blend of a layer that is not additive is written there too, in
// place of the result (also true), since the first layer goes onto the output at full weight. The store
// set and mask, when given, receive what the layer produced under M (the direct-written output when it
// was written directly).
bool blendLeafValues(const AnimationValueSet& defaults, const AnimationValueMask& M,
                     AnimationValueSet** leaves, const float* weights, int32_t n, AnimationValueSet& result,
                     AnimationValueSet* storeSet, AnimationValueMask* storeMask,
                     AnimationValueSet** firstLayerOutput, bool additive);
void blendLeafMotion(const MotionXformSet* const* leaves, const float* weights, int32_t n,
                     MotionXformSet& result, MotionXformSet* store, bool rootMotion, bool humanoid,
                     const HumanoidPoseMask& mask);
void blendLeafHumanPoses(const HumanoidPose* const* leaves, const float* weights, int32_t n,
                         HumanoidPose& result, HumanoidPose* store);

// The first layer (blend clear) is copied whole; a later one with weight above 0 is added (additive) or
// interpolated towards (override) in the selected parts.
void applyLayerMotion(const MotionXformSet& layer, bool blend, float weight, bool additive,
                      MotionXformSet& output, bool rootMotion, bool humanoid, const HumanoidPoseMask& mask);
// The first layer is copied under its mask into the output and the root-layer pose; a later one is added
// or blended by weight under its mask, the hands only where the rig has them, and into the root-layer
// pose as well when the mask selects the root.
void applyLayerHumanPose(const HumanoidRig& rig, const HumanoidPose& layer, const HumanoidPoseMask& mask,
                         bool blend, float weight, bool additive, HumanoidPose& output,
                         HumanoidPose& rootLayer);

} // namespace vireo
