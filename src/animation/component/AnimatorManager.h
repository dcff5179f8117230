#pragma once
// The animator manager: the lists of registered animators (per frame: the normal and unscaled-time modes;
// fixed step: the fixed mode) and the four frame hooks that advance them. One exists from the animator
// class's start-up to its clean-up.

#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

class AnimatorComponent;

class AnimatorManager {
public:
    AnimatorManager();

    // Nothing unless the animator is enabled, its entity active in the hierarchy and it has a controller.
    void add(AnimatorComponent& animator);
    // Out of every list it is in; the last animator of a list takes its place.
    void remove(AnimatorComponent& animator);

    // The four frame hooks: the fixed list in every fixed step (with the fixed delta), the normal list in
    // the update pass (with the frame's delta, and the unscaled one for unscaled-time animators).
    void updateFixedPrepare();
    void updateFixedEvaluate();
    void updateNormalPrepare();
    void updateNormalEvaluate();

    const DynamicArray<AnimatorComponent*>& getNormalAnimators() const { return normalAnimators; }
    const DynamicArray<AnimatorComponent*>& getFixedAnimators() const { return fixedAnimators; }

private:
    void updateFixed(bool prepare, bool evaluate);
    void updateNormal(bool prepare, bool evaluate);

    DynamicArray<AnimatorComponent*> normalAnimators;
    DynamicArray<AnimatorComponent*> fixedAnimators;
};

// Null outside the animator class's start-up and clean-up.
AnimatorManager* getAnimatorManager();

// Per-frame animators run while time passes, and while the time scale is (within a small tolerance) zero
// and unscaled time passes.
bool shouldUpdateNormalAnimators(float deltaTime, float timeScale, float unscaledDelta);

} // namespace vireo
