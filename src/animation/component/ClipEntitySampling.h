#pragma once
// Posing an entity's hierarchy from one clip at one time, without an animator playing it. An entity with an
// animator lets the animator sample the clip (with the time unwrapped); when it does, nothing else is
// written. Otherwise every curve of the clip with at least two keys is bound to the property it names
// below the entity and set to its value at the time wrapped by the wrap mode (a rotation normalised, the
// identity for a zero quaternion). A curve whose path, component or property is not found is skipped
// silently.

#include <cstdint>

namespace vireo {

class AnimationClipAsset;
class Entity;

// True when the animator sampled the clip; the direct writes answer false.
bool sampleClipOnEntity(Entity& entity, AnimationClipAsset& clip, float time, int32_t wrapMode);

} // namespace vireo
