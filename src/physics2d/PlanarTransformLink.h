#pragma once
// The per-step ways of the 2D world to a component's entity and its transform, without the checked look-ups
// of every call.

#include "world/entities/Component.h"

#include <cstddef>

namespace vireo {

class Transform;

// The component's entity for the per-step paths: the owner reference's word when it already holds a pointer
// (only an entity gets there: set as one, or resolved and checked), else the checked look-up.
inline Entity* planarEntityOf(const Component& component) {
    const LazyObjectReference& owner = component.getOwnerReference();
    return owner.isResolved() ? reinterpret_cast<Entity*>(owner.getWord()) : component.getEntity();
}

// The transform of a component's entity for the per-step paths. The slot it was last found in is
// remembered and used while that slot still holds the very transform found there (its pointer, not an
// unresolved id): a transform removed or replaced since leaves another word or class in the slot, or a
// shorter list, and the entity's list is searched again.
class PlanarTransformLink {
public:
    Transform* find(const Component& component) const;

private:
    mutable Transform* transform = nullptr;
    mutable Entity* entity = nullptr;
    mutable size_t slot = 0;
};

} // namespace vireo
