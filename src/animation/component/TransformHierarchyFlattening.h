#pragma once
// Switching an animated character between its two forms. Flattening takes the node transforms out of the
// way: every skinned renderer stops referring to bones, every node transform moves directly under the
// animation root, the node entities that carry nothing but their transform are destroyed (the exposed
// ones and the ancestors of anything kept excepted) and the animator leaves hierarchy mode. Restoring
// rebuilds one transform per skeleton node from the avatar's stored paths and reference pose, binds the
// skinned renderers' bones and root bone again by path and puts the animator back into hierarchy mode.
//
// Both need the entity's animator with an avatar; main thread only; nothing is reported.

#include <cstdint>

namespace vireo {

class Entity;
class Transform;

// Nothing when the entity has no animator, it has no avatar or it is not in hierarchy mode.
void flattenTransformHierarchy(Entity& entity, const char* const* exposedPaths, uint32_t count);
// False when the entity has no animator or it has no avatar; true, with nothing done, when the animator
// is already in hierarchy mode; true after a rebuild.
bool restoreTransformHierarchy(Entity& entity);

// The removal step: in the entity's hierarchy, every transform whose entity has nothing but it is
// destroyed, unless a name finds it (as a path from the entity's transform, else as the first transform of
// that name below it) or it is the parent of a kept one.
void pruneTransformHierarchy(Entity& entity, const char* const* names, uint32_t count);
// Re-parents every descendant of transform directly under newParent (keeping their world placement),
// depth first.
void moveDescendantsUnder(Transform& transform, Transform& newParent);
// Moves every node of the entity's hierarchy directly under its transform.
void flattenChildren(Entity& entity);

} // namespace vireo
