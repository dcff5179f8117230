// Repair of loaded entities and the merging of transforms: a stored component list is cleaned of
// dangling and foreign entries, and exactly one transform is kept, in the first slot.
#include "core/log/Log.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/PersistentObjectProvider.h"
#include "world/Transform.h"
#include "world/TransformChangeBatch.h"
#include "world/components/ComponentAddition.h"
#include "world/entities/Entity.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

void entityRepairReport(const char* message, int32_t classId, int32_t instanceId) {
    VIREO_REPORT_DETAIL(message, getClassName(classId).c_str(), kDiagnosticError, instanceId);
}

// Damaged data can make a transform name a parent that does not list it, or list a child that names
// another parent: the merge below only reaches the links that agree. Before a merged transform of loaded
// data is destroyed, every other link that already points at it is cleared, so that none is left pointing
// at a destroyed object (a transform so cut off becomes a root).
void entityRepairReleaseLinksTo(Transform* doomed) {
    DynamicArray<Object*> transforms(kMemLabelTransformChildren);
    findObjectsOfClass(kTransformClassId, &transforms, false);
    const uintptr_t word = reinterpret_cast<uintptr_t>(doomed);
    for (Object* object : transforms) {
        Transform* transform = static_cast<Transform*>(object);
        if (transform == doomed) {
            continue;
        }
        if (transform->parent.getWord() == word) {
            transform->parent.setObject(nullptr);
        }
        for (size_t i = 0; i < transform->children.size();) {
            if (transform->children[i].getWord() == word) {
                transform->children.erase(transform->children.begin() + i);
                noteTransformHierarchyChanged();
                continue;
            }
            ++i;
        }
    }
}

// Destroys a transform the merge emptied; links of loaded data to it are released first.
void entityRepairDestroyMerged(Component* merged, bool loadedData) {
    if (loadedData) {
        entityRepairReleaseLinksTo(static_cast<Transform*>(merged));
    }
    destroyObject(merged);
}

// True when a slot of the entity before index names the same component.
bool entityRepairListedBefore(Entity& entity, size_t index, const Component* component) {
    for (size_t j = 0; j < index; ++j) {
        if (entity.getComponentAt(j) == component) {
            return true;
        }
    }
    return false;
}

} // namespace

bool approximatelyEqualRelative(float a, float b) {
    const float tolerance = std::max(kApproximateAbsoluteEpsilon,
                                     kApproximateRelativeEpsilon * std::max(std::fabs(a), std::fabs(b)));
    return std::fabs(a - b) < tolerance;
}

void Entity::validateComponents() {
    // Slots naming objects that exist nowhere are dropped.
    for (size_t i = 0; i < components.size();) {
        const int32_t id = components[i].component.getInstanceId();
        if (!instanceExists(id)) {
            entityRepairReport("Entity lists a component that does not exist; the slot is removed",
                               components[i].classId, getInstanceId());
            components.eraseAt(i);
            continue;
        }
        ++i;
    }
    // A stored slot may carry a class id that is not its object's. Every slot takes its object's class
    // before any component loads: a component woken by the load looks its neighbours up by these ids.
    correctStoredComponentClassIds();
    // Every remaining slot is resolved (stored objects load).
    for (size_t i = 0; i < components.size(); ++i) {
        (void)getComponentAt(i);
    }
    // Components must agree with their owner.
    for (size_t i = 0; i < components.size();) {
        Component* component = getComponentAt(i);
        if (component == nullptr) {
            entityRepairReport("Entity lists a component that cannot be loaded; the slot is removed",
                               components[i].classId, getInstanceId());
            components.eraseAt(i);
            continue;
        }
        // A component listed twice would be merged with itself below (a transform destroyed while its
        // first slot still names it): the later slot goes.
        if (entityRepairListedBefore(*this, i, component)) {
            entityRepairReport("Entity lists a component twice; the second slot is removed",
                               component->getClassId(), getInstanceId());
            components.eraseAt(i);
            continue;
        }
        // A stored slot may carry a class id that is not its object's.
        components[i].classId = component->getClassId();
        Entity* owner = component->getEntity();
        if (owner == this) {
            ++i;
            continue;
        }
        if (owner == nullptr) {
            component->setOwner(this);
            entityRepairReport("Component had no entity; it now belongs to the entity that lists it",
                               component->getClassId(), getInstanceId());
            ++i;
            continue;
        }
        entityRepairReport("Entity lists a component of another entity; the slot is removed",
                           component->getClassId(), getInstanceId());
        component->setInheritedFlags(kForeignComponentInheritedFlags);
        components.eraseAt(i);
    }
    // One transform, first.
    ensureSingleTransformFirst(false, false);
}

void Entity::correctStoredComponentClassIds() {
    for (ComponentSlot& slot : components) {
        const int32_t classId = classIdOfInstanceWithoutLoading(slot.component.getInstanceId());
        if (classId != 0) {
            slot.classId = classId;
        }
    }
}

void Entity::ensureSingleTransformFirst(bool preferNew, bool force) {
    Component* kept = nullptr;
    size_t keptIndex = 0;
    bool merged = false;
    for (size_t i = 0; i < components.size(); ++i) {
        Component* candidate = getComponentAt(i);
        if (candidate == nullptr || !isTransformClassId(candidate->getClassId())) {
            continue;
        }
        if (kept == nullptr) {
            kept = candidate;
            keptIndex = i;
            continue;
        }
        // Stored content of a persistent entity is left exactly as it is.
        if (!force && isPersistent()) {
            return;
        }
        if (merged || candidate->getClassId() == kept->getClassId()) {
            moveTransformState(candidate, kept, false);
            components.eraseAt(i);
            --i;
            entityRepairDestroyMerged(candidate, !force);
        } else if (!preferNew && kept->getClassId() == kUiAnchoredRectClassId) {
            moveTransformState(candidate, kept, true);
            components.eraseAt(i);
            --i;
            entityRepairDestroyMerged(candidate, !force);
            merged = true;
        } else {
            moveTransformState(kept, candidate, true);
            components.eraseAt(keptIndex);
            --i;
            entityRepairDestroyMerged(kept, !force);
            kept = candidate;
            keptIndex = i;
            merged = true;
        }
    }
    if (kept == nullptr) {
        VIREO_REPORT_DETAIL("Entity has no transform; one is added", getName(), kDiagnosticError,
                            getInstanceId());
        String message;
        addComponentOfClass(kTransformClassId, this, nullptr, nullptr, message);
        return;
    }
    if (keptIndex != 0) {
        components.swapSlots(keptIndex, 0);
    }
}

void moveTransformState(Component* sourceComponent, Component* targetComponent, bool copyLocal) {
    Transform* source = static_cast<Transform*>(sourceComponent);
    Transform* target = static_cast<Transform*>(targetComponent);
    const Quaternion rotation = source->localRotation;
    const Vector3 position = source->localPosition;
    const Vector3 scale = source->localScale;
    target->changedSinceReset = source->changedSinceReset;

    if (Transform* parent = source->getParent()) {
        source->parent.setObject(nullptr);
        const size_t index = parent->findChild(source);
        if (index < parent->getChildCount()) {
            if (target->getParent() != nullptr) {
                parent->removeChild(source);
            } else {
                parent->children[index].setObject(target);
                target->parent.setObject(parent);
            }
        }
    }
    for (size_t i = 0; i < source->getChildCount(); ++i) {
        Transform* child = source->getChild(i);
        if (child == nullptr) {
            continue;
        }
        if (target->findChild(child) == target->getChildCount()) {
            child->parent.setObject(target);
            LazyObjectReference link;
            link.setObject(child);
            target->children.pushBack(link);
            noteTransformHierarchyChanged();
        }
    }
    DynamicArray<LazyObjectReference> released(kMemLabelTransformChildren);
    source->children.swap(released);

    if (copyLocal) {
        target->pendingChanges |= kTransformChangedPosition;
        target->localPosition = position;
        target->onLocalPositionMoved(position);
        target->pendingChanges |= kTransformChangedRotation | kTransformChangedScale;
        target->localRotation = rotation;
        target->localScale = scale;
        target->updateScaleKind();
        noteTransformWrittenWithoutNotice();
    }
}

} // namespace vireo
