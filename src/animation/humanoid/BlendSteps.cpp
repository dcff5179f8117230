/*
 * Merges weighted clip leaves into a layer result, then merges layer results into the animator
 * output. The leaf functions run first for a layer and can also store what they produced; the
 * apply functions then take that result and either copy it, for the first layer, or add or
 * interpolate it by weight. Values have no apply step here: blendLeafValues instead tells its
 * caller whether it already left them in the output. Order matters, because later layers build on
 * what earlier ones wrote to the output.
 */
#include "animation/humanoid/BlendSteps.h"

#include <cmath>

namespace vireo {

namespace {

// The count is tested first, so weights is not read when there are no leaves. A lone weight of
// 0.999995 is off by 0.000005 and is copied; 0.9999 is off by 0.0001 and goes through the blend.
bool blendIsFullWeight(int32_t n, const float* weights) {
    return n == 1 && std::fabs(weights[0] - 1.0f) < kFullWeightTolerance;
}

constexpr uint32_t kBlendFirstHandBit = HumanoidPoseMask::kFirstHandBit;

// The layer mask without the hands the rig does not have.
HumanoidPoseMask blendEffectiveMask(const HumanoidRig& rig, const HumanoidPoseMask& mask) {
    // Works on a copy, so the caller's mask keeps its hand bits for other uses.
    HumanoidPoseMask effective = mask;
    const uint8_t hasHand[kHumanHandCount] = {rig.hasFirstHand, rig.hasSecondHand};
    for (uint32_t hand = 0; hand < kHumanHandCount; ++hand) {
        if (hasHand[hand] == 0) {
            const uint32_t bit = kBlendFirstHandBit + hand;
            // The mask is an array of 32-bit words: a hand bit of 40, for example, would be bit 8
            // of word 1.
            effective.words[bit / 32] &= ~(1u << (bit % 32));
        }
    }
    return effective;
}

} // namespace

bool blendLeafValues(const AnimationValueSet& defaults, const AnimationValueMask& M,
                     AnimationValueSet** leaves, const float* weights, int32_t n, AnimationValueSet& result,
                     AnimationValueSet* storeSet, AnimationValueMask* storeMask,
                     AnimationValueSet** firstLayerOutput, bool additive) {
    // A negative count leaves the result, the store set and the store mask untouched.
    if (n < 0) {
        return false;
    }
    bool direct = false;
    if (n == 0) {
        // Without leaves the defaults go to the result even when a first-layer output was given,
        // so the return value is false and the caller still has to apply the result.
        copyMaskedValues(defaults, result, M);
    } else if (blendIsFullWeight(n, weights)) {
        if (firstLayerOutput != nullptr) {
            direct = true;
        } else {
            copyMaskedValues(*leaves[0], result, M);
        }
    } else if (firstLayerOutput != nullptr && !additive) {
        // The first layer is applied at full weight over the defaults, so its blend goes straight into the
        // output, where leaf 0 already is, element by element in place: the layer's own set and its copy
        // onto the output are skipped.
        AnimationValueSet* kept = leaves[0];
        // Leaf 0 was sampled into the output, so its entry is redirected for the call and put back
        // afterwards, which leaves the caller's array as it was.
        leaves[0] = *firstLayerOutput;
        blendValueSets(&defaults, **firstLayerOutput, leaves, weights, static_cast<uint32_t>(n), M);
        leaves[0] = kept;
        direct = true;
    } else {
        // An additive first layer reads leaf 0 from the output but writes to the result. It passes
        // no defaults, so missing weight is not filled up.
        AnimationValueSet* kept = leaves[0];
        if (firstLayerOutput != nullptr) {
            leaves[0] = *firstLayerOutput;
        }
        blendValueSets(additive ? nullptr : &defaults, result, leaves, weights, static_cast<uint32_t>(n), M);
        leaves[0] = kept;
    }
    if (storeSet != nullptr) {
        // A direct write left the result as it was: what the layer produced is in the output.
        copyMaskedValues(direct ? **firstLayerOutput : result, *storeSet, M);
    }
    if (storeMask != nullptr) {
        copyValueMask(*storeMask, M);
    }
    return direct;
}

void blendLeafMotion(const MotionXformSet* const* leaves, const float* weights, int32_t n,
                     MotionXformSet& result, MotionXformSet* store, bool rootMotion, bool humanoid,
                     const HumanoidPoseMask& mask) {
    // With no leaves the result keeps its earlier content, and that content is what the store
    // receives below.
    if (n >= 1) {
        if (blendIsFullWeight(n, weights)) {
            MotionXformSet::copySelected(result, *leaves[0], rootMotion, humanoid, mask);
        } else {
            MotionXformSet::weightedSumSelected(result, leaves, weights, static_cast<uint32_t>(n), rootMotion,
                                                humanoid, mask);
        }
    }
    if (store != nullptr) {
        MotionXformSet::copySelected(*store, result, rootMotion, humanoid, mask);
    }
}

// Follows the same path as blendLeafMotion, but on whole poses without a mask; no leaves again
// means the old result is stored.
void blendLeafHumanPoses(const HumanoidPose* const* leaves, const float* weights, int32_t n,
                         HumanoidPose& result, HumanoidPose* store) {
    if (n >= 1) {
        if (blendIsFullWeight(n, weights)) {
            HumanoidPose::copy(result, *leaves[0], false);
        } else {
            HumanoidPose::weightedSum(result, leaves, weights, static_cast<uint32_t>(n));
        }
    }
    if (store != nullptr) {
        HumanoidPose::copy(*store, result, false);
    }
}

void applyLayerMotion(const MotionXformSet& layer, bool blend, float weight, bool additive,
                      MotionXformSet& output, bool rootMotion, bool humanoid, const HumanoidPoseMask& mask) {
    // On this path the weight, the selection flags and the mask are ignored, so the copy replaces
    // whatever an earlier frame left in the output.
    if (!blend) {
        MotionXformSet::copyAll(output, layer);
        return;
    }
    // Written as a negated comparison so that a NaN weight is dropped along with zero and negative
    // ones.
    if (!(weight > 0.0f)) {
        return;
    }
    if (additive) {
        MotionXformSet::addSelected(output, layer, weight, rootMotion, humanoid, mask);
    } else {
        MotionXformSet::lerpSelected(output, layer, weight, rootMotion, humanoid, mask);
    }
}

void applyLayerHumanPose(const HumanoidRig& rig, const HumanoidPose& layer, const HumanoidPoseMask& mask,
                         bool blend, float weight, bool additive, HumanoidPose& output,
                         HumanoidPose& rootLayer) {
    // The first layer uses the mask as given; the rig's missing hands are taken out only for later
    // layers.
    if (!blend) {
        HumanoidPose::copyMasked(output, layer, mask);
        HumanoidPose::copyMasked(rootLayer, layer, mask);
        return;
    }
    if (!(weight > 0.0f)) {
        return;
    }
    const HumanoidPoseMask effective = blendEffectiveMask(rig, mask);
    const bool root = effective.test(HumanoidPoseMask::kRootBit);
    if (additive) {
        HumanoidPose::addMasked(output, layer, weight, effective);
        // The root-layer pose takes the full effective mask, not just the root. When the root bit
        // is clear, it keeps what earlier layers gave it.
        if (root) {
            HumanoidPose::addMasked(rootLayer, layer, weight, effective);
        }
    } else {
        HumanoidPose::blendMasked(output, layer, weight, effective);
        if (root) {
            HumanoidPose::blendMasked(rootLayer, layer, weight, effective);
        }
    }
}

} // namespace vireo
