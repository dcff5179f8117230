#pragma once
// The motion transforms of a clip leaf or a layer: the frame's root (or body) motion and vertical-bake
// weight, the root at the current time, start and stop, the previous body and foot goals and the target
// body part, with the four operations that touch only the parts a layer may affect.
//
// Parts: the root part is delta with verticalBakeWeight, the motion part current, start and stop, the feet
// part previousBody and the two previous foot goals, the target part target. With the root-motion flag R,
// the humanoid flag H and a humanoid pose mask M: the root part is touched when R, or H and M selects the
// root; the motion part when R; the feet part when H and M selects body values 18-33; the target part when H
// and M selects the root.

#include "animation/evaluation/HumanoidPoseMask.h"
#include "animation/evaluation/PoseMath.h"

#include <cstdint>

namespace vireo {

struct alignas(16) MotionXformSet {
    PoseTransform delta;
    PoseTransform current;
    PoseTransform start;
    PoseTransform stop;
    PoseTransform previousBody;
    PoseTransform previousFoot0;
    PoseTransform previousFoot1;
    PoseTransform target;
    float verticalBakeWeight = 0.0f;

    // Every transform the identity, the weight 0.
    static void reset(MotionXformSet& set);
    // All eight transforms and the weight.
    static void copyAll(MotionXformSet& destination, const MotionXformSet& source) { destination = source; }
    static void copySelected(MotionXformSet& destination, const MotionXformSet& source, bool rootMotion,
                             bool humanoid, const HumanoidPoseMask& mask);
    // a becomes the interpolation of a and b by t in the selected parts (a plain copy of b's when t >= 1).
    static void lerpSelected(MotionXformSet& a, const MotionXformSet& b, float t, bool rootMotion,
                             bool humanoid, const HumanoidPoseMask& mask);
    // out becomes the weighted sum of n sets: rotations accumulate sign-corrected, are topped up by the
    // missing weight and renormalised; translations are not renormalised; the root weight is divided by the
    // total weight when it is above 0.
    static void weightedSumSelected(MotionXformSet& out, const MotionXformSet* const* sets,
                                    const float* weights, uint32_t n, bool rootMotion, bool humanoid,
                                    const HumanoidPoseMask& mask);
    // a's selected transforms X become composePoseTransforms(a.X, weightPoseTransform(b.X, w)).
    static void addSelected(MotionXformSet& a, const MotionXformSet& b, float w, bool rootMotion,
                            bool humanoid, const HumanoidPoseMask& mask);
};

} // namespace vireo
