#pragma once
// Scripts' questions about the fixed human skeleton: which dof moves which bone, the required body bones,
// the default dof limits, and the names of every bone and dof in id order; avatars built from an entity's
// hierarchy and their human data.

namespace vireo {

void registerAnimationBindings3();
void registerAvatarBindings1();
void registerAvatarBindings2();

} // namespace vireo
