#pragma once
// The animation event and clip rows of the animation binding unit (registerAnimationBindings2 registers
// them after the curve rows).

namespace vireo {

void registerAnimationClipBindingRows();

} // namespace vireo
