/*
 * Finds the transform of a component's entity by first checking the slot remembered from the last
 * call, and searching the entity's component list only when that slot no longer fits.
 */
#include "physics2d/PlanarTransformLink.h"

#include "world/Transform.h"
#include "world/entities/Entity.h"

namespace vireo {

Transform* PlanarTransformLink::find(const Component& component) const {
    Entity* owner = planarEntityOf(component);
    if (owner == nullptr) {
        return nullptr;
    }
    ComponentSlotVector& slots = owner->getComponentSlots();
    if (transform != nullptr && owner == entity && slot < slots.size()) {
        const ComponentSlot& held = slots[slot];
        if (held.component.getWord() == reinterpret_cast<uintptr_t>(transform) &&
            isTransformClassId(held.classId)) {
            return transform;
        }
    }
    auto* found = static_cast<Transform*>(owner->getTransform());
    // A transform that is not in the slot list is still returned but not remembered, so the next
    // call searches again.
    const int index = found != nullptr ? owner->indexOfComponent(found) : -1;
    transform = index >= 0 ? found : nullptr;
    entity = owner;
    slot = index >= 0 ? static_cast<size_t>(index) : 0;
    return found;
}

} // namespace vireo
