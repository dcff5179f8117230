#pragma once
// The state and component rows of the older animation component's binding unit (registerAnimationBindings2
// registers them after the clip rows).

namespace vireo {

class AnimationState;
struct ManagedObject;

// The state's managed handle object (made on first request; null for a null state).
ManagedObject* getAnimationStateScriptHandle(AnimationState* state);
void registerSimpleAnimationBindingRows();

} // namespace vireo
