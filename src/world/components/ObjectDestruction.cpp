/*
 * Destroys objects at once, choosing the path by class: components and entities pass their own
 * checks first, content bundles are refused, and other objects are deleted directly. A refused
 * request is reported and leaves the object as it was. An entity goes with its subtree in two
 * passes, parents first to notify and children first to fill a list, and the list is then deleted
 * under the object table lock. Callbacks may destroy the component in hand, so its instance id is
 * saved beforehand and looked up again after each of them.
 */
#include "world/components/ObjectDestruction.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/Object.h"
#include "core/strings/StringUtilities.h"
#include "world/Transform.h"
#include "world/components/ComponentRules.h"
#include "world/components/EntityQueries.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Entity.h"

#include <new>

namespace vireo {

namespace {

// One error report of the destruction path: the text with the object's description.
void objectDestructionReport(const char* text, Object* object, int32_t instanceId, int line) {
    // The line number comes from the caller, so a report points at the check that refused and not
    // at this helper.
    String message;
    formatString(message, "%s: %s", text, describeObjectForMessage(object).c_str());
    reportDiagnostic(message.c_str(), nullptr, __FILE__, line, kDiagnosticError, instanceId, 0);
}

// Compares the pointer without reading through it, so it can be called after the object was freed.
// An object with id 0 cannot be looked up and counts as alive.
bool objectDestructionStillAlive(int32_t instanceId, const Object* object) {
    return instanceId == 0 || findObjectByInstanceId(instanceId) == object;
}

Transform* objectDestructionTransformOf(Entity* entity) {
    return entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
}

// The entities of a transform's children, taken before anything changes the children array.
void objectDestructionChildEntities(Entity* entity, DynamicArray<Entity*>& out) {
    Transform* transform = objectDestructionTransformOf(entity);
    if (transform == nullptr) {
        return;
    }
    for (size_t i = 0; i < transform->getChildCount(); ++i) {
        Transform* child = transform->getChild(i);
        if (Entity* childEntity = child != nullptr ? child->getEntity() : nullptr) {
            out.pushBack(childEntity);
        }
    }
}

// Parent before children: the destruction hook and the going-away notification, and the count of objects
// to delete. An entity that is being activated keeps its subtree.
void objectDestructionMarkHierarchy(Entity* entity, uint32_t& count) {
    if (entity->isActivating()) {
        objectDestructionReport("Cannot destroy an entity while it is being activated; it is kept", entity,
                                entity->getInstanceId(), __LINE__);
        return;
    }
    if (EntityHook hook = getEntityDestroyedHook()) {
        hook(entity);
    }
    entity->notifyComponentsOfDestruction();
    // Adds the components plus the entity itself: an entity with three components and one child
    // with two give 4 + 3 = 7. The sum only sizes the list in advance; appendToObjectList grows
    // the list when more objects turn up.
    count += static_cast<uint32_t>(entity->getComponentCount()) + 1;
    DynamicArray<Entity*> children(kMemLabelObjectList);
    objectDestructionChildEntities(entity, children);
    for (Entity* child : children) {
        objectDestructionMarkHierarchy(child, count);
    }
}

// Children before parents: each entity's components in list order, then the entity. An entity that is
// being activated is left out with its subtree and detached from its parent.
void objectDestructionCollectHierarchy(Entity* entity, ObjectList& list) {
    if (entity->isActivating()) {
        // It outlives its parent, so it must not keep a link to it.
        if (Transform* transform = objectDestructionTransformOf(entity)) {
            // The regular re-parenting is tried first. It can be refused while the parent is being
            // destroyed; then the two ends of the link are cut separately, the parent's entry for
            // the child and the child's pointer to the parent.
            if (!transform->setParent(nullptr)) {
                transform->detachFromParent(true);
                transform->parent.setObject(nullptr);
            }
        }
        objectDestructionReport("Entity being activated is not destroyed with its parent", entity,
                                entity->getInstanceId(), __LINE__);
        return;
    }
    DynamicArray<Entity*> children(kMemLabelObjectList);
    // The loop needs this copy: a child that is being activated leaves its parent during the
    // recursion, which changes the transform's own children array.
    objectDestructionChildEntities(entity, children);
    for (Entity* child : children) {
        objectDestructionCollectHierarchy(child, list);
    }
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        if (Component* component = entity->getComponentAt(i)) {
            appendToObjectList(list, component);
        }
    }
    // destroyObjectList deletes from the front, so the entity still exists while its descendants
    // and components are deleted.
    appendToObjectList(list, entity);
}

// The description of a component in the dependents list: its class name, or its script's class name with
// the script suffix.
String objectDestructionDependentName(Component* component) {
    return describeComponentForMessage(component);
}

void objectDestructionAppendName(String& list, const String& name) {
    // The separator goes before each name except the first, so the list neither starts nor ends
    // with one.
    if (!list.empty()) {
        list += kDependentsSeparator;
    }
    list += name;
}

// True when another component of the entity than the two given ones counts as the managed type.
bool objectDestructionOtherMeetsType(Entity* entity, Component* removed, Component* dependent,
                                     ManagedClass* type) {
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        Component* other = entity->getComponentAt(i);
        // The component to be removed can no longer serve, and the dependent does not count as
        // meeting its own requirement.
        if (other == nullptr || other == removed || other == dependent) {
            continue;
        }
        if (isManagedClassDerivedFrom(managedClassForRequirements(other), type)) {
            return true;
        }
    }
    return false;
}

// All refusals come before the first callback, so a refused component has not been deactivated,
// notified or unlisted. The later steps run callbacks, and each is followed by a check that the
// component still exists.
void destroyComponentImmediately(Component* component, bool skipRemovalCheck) {
    // Read while the component surely exists; after the callbacks its memory may be gone, and the
    // id is then the only way to find out.
    const int32_t componentId = component->getInstanceId();
    // a.
    if (isScriptComponent(component) && isScriptComponentDestroyForbidden(component)) {
        objectDestructionReport(
            "Cannot destroy a script component while its script is in a call that forbids it", component,
            componentId, __LINE__);
        return;
    }
    // b.
    Entity* entity = component->getEntity();
    if (entity == nullptr) {
        // Without an entity there is no component list to leave and no active state to end, so
        // only this callback comes before the deletion.
        component->onEntityDestroying();
        if (objectDestructionStillAlive(componentId, component)) {
            destroyObject(component);
        }
        return;
    }
    // c.
    if (isDestroyDisallowed()) {
        objectDestructionReport(
            "Cannot destroy a component while destruction is not allowed (physics callbacks)", component,
            componentId, __LINE__);
        return;
    }
    // d.
    if (entity->isBeingDestroyed()) {
        objectDestructionReport("Cannot destroy a component while its entity is being destroyed", component,
                                entity->getInstanceId(), __LINE__);
        return;
    }
    if (entity->isActivating()) {
        objectDestructionReport("Cannot destroy a component while its entity is being activated", component,
                                entity->getInstanceId(), __LINE__);
        return;
    }
    // e.
    if (!skipRemovalCheck) {
        String reason;
        if (!canRemoveComponent(component, reason)) {
            // canRemoveComponent leaves a reason with each of its refusals; the general text
            // stands in should the reason be empty.
            if (reason.empty()) {
                reason = "Cannot remove the component from its entity";
            }
            objectDestructionReport(reason.c_str(), component, componentId, __LINE__);
            return;
        }
    }
    // f.
    if (component->getClassIdBits() == kUiAnchoredRectClassId) {
        String text;
        formatString(text, "Cannot destroy the anchored rectangle of entity '%s'; destroy the entity instead",
                     entity->getName());
        objectDestructionReport(text.c_str(), component, entity->getInstanceId(), __LINE__);
        return;
    }
    // g. The hooks may destroy the component themselves.
    if (entity->isActiveInHierarchy()) {
        component->onDeactivate(kDeactivateComponentDestroyed);
        if (!objectDestructionStillAlive(componentId, component)) {
            return;
        }
    }
    component->onEntityDestroying();
    if (!objectDestructionStillAlive(componentId, component)) {
        return;
    }
    // h.
    const int index = entity->indexOfComponent(component);
    // A component its entity does not list is reported but still destroyed, since there is no
    // entry left to remove.
    if (index < 0) {
        objectDestructionReport("Component to destroy is not listed by its entity", component,
                                entity->getInstanceId(), __LINE__);
    } else {
        entity->removeComponentAt(index);
    }
    // A transform destroyed on its own (the removal check skipped) must not leave links to freed memory:
    // it leaves its parent, and its children become roots.
    if (isDerivedFrom(component->getClassId(), kTransformClassId)) {
        auto* transform = static_cast<Transform*>(component);
        transform->detachFromParent(false);
        // Only the children's parent links are cleared; this transform's children array stays
        // unchanged, so the index loop visits each child once.
        for (size_t i = 0; i < transform->getChildCount(); ++i) {
            if (Transform* child = transform->getChild(i)) {
                child->parent.setObject(nullptr);
            }
        }
    }
    destroyObject(component);
}

// Refuses while destruction is disallowed, while the entity is being destroyed or activated, and
// while its direct parent is being activated. Only then does it start the hierarchy destruction,
// which has no such checks for the first and last case.
void destroyEntityImmediately(Entity* entity) {
    const int32_t entityId = entity->getInstanceId();
    if (isDestroyDisallowed()) {
        objectDestructionReport(
            "Cannot destroy an entity while destruction is not allowed (physics callbacks)", entity, entityId,
            __LINE__);
        return;
    }
    if (entity->isBeingDestroyed()) {
        objectDestructionReport("Cannot destroy an entity that is being destroyed already", entity, entityId,
                                __LINE__);
        return;
    }
    if (entity->isActivating()) {
        objectDestructionReport("Cannot destroy an entity while it is being activated", entity, entityId,
                                __LINE__);
        return;
    }
    Transform* transform = objectDestructionTransformOf(entity);
    // A root entity has no parent and passes the parent check with a null parentEntity.
    Transform* parent = transform != nullptr ? transform->getParent() : nullptr;
    Entity* parentEntity = parent != nullptr ? parent->getEntity() : nullptr;
    if (parentEntity != nullptr && parentEntity->isActivating()) {
        objectDestructionReport("Cannot destroy an entity while its parent is being activated", entity,
                                entityId, __LINE__);
        return;
    }
    destroyEntityHierarchy(entity);
}

} // namespace

// A capacity of 0 allocates nothing. If the allocation gives null, the capacity stays 0 as well,
// so the first append allocates the array instead of writing through null.
ObjectList makeObjectList(uint32_t capacity) {
    ObjectList list;
    if (capacity > 0) {
        list.objects =
            static_cast<Object**>(allocateLabeled(capacity * sizeof(Object*), alignof(Object*),
                                                  kMemLabelObjectList, kAllocNoFlags, __FILE__, __LINE__));
        list.capacity = list.objects != nullptr ? capacity : 0;
    }
    return list;
}

void appendToObjectList(ObjectList& list, Object* object) {
    if (list.count == list.capacity) {
        // Capacities run 8, 16, 32 and so on from an empty list, or double the size given to
        // makeObjectList.
        const uint32_t grown = list.capacity > 0 ? list.capacity * 2 : 8;
        void* block = reallocateLabeled(list.objects, grown * sizeof(Object*), alignof(Object*),
                                        kMemLabelObjectList, kAllocNoFlags, __FILE__, __LINE__);
        if (block == nullptr) {
            // Thrown before the list is touched, so its old array, count and capacity remain
            // valid.
            throw std::bad_alloc();
        }
        list.objects = static_cast<Object**>(block);
        list.capacity = grown;
    }
    list.objects[list.count++] = object;
}

// Deletes the objects from front to back, frees the array and leaves an empty list, so a second
// call on the same list finds nothing to delete. The lock covers the whole loop because
// deleteObjectUnlocked does not take it; it is released before the array is freed.
void destroyObjectList(ObjectList& list) {
    {
        ObjectTableLock lock;
        for (uint32_t i = 0; i < list.count; ++i) {
            // destroyObjectsById stores null for an id without an object.
            if (list.objects[i] != nullptr) {
                deleteObjectUnlocked(list.objects[i]);
            }
        }
    }
    freeLabeled(list.objects, kMemLabelObjectList);
    list = ObjectList();
}

void destroyObjectsById(const int32_t* ids, int32_t count) {
    if (ids == nullptr || count <= 0) {
        return;
    }
    // Held from the lookups to the last deletion, so the pointers found stay valid in between.
    // destroyObjectList takes the same lock again on this thread, so the lock must allow nesting.
    ObjectTableLock lock;
    ObjectList list = makeObjectList(static_cast<uint32_t>(count));
    for (int32_t i = 0; i < count; ++i) {
        appendToObjectList(list, findObjectByInstanceId(ids[i]));
    }
    destroyObjectList(list);
}

namespace {

// The names of the entity's other components that need the component (by their required classes or their
// scripts' required types), into dependents; returns how many components of the entity (the component
// among them) are of the component's class or script.
int objectDestructionFindDependents(Entity* entity, Component* component, String& dependents) {
    const int32_t classId = component->getClassIdBits();
    const bool removedIsScript = isScriptComponent(component);
    ManagedClass* removedScriptClass = removedIsScript ? scriptComponentClass(component) : nullptr;
    ManagedClass* removedEngineClass = cachedScriptClassForClassId(classId);
    int sameClassCount = 0;
    for (size_t i = 0; i < entity->getComponentCount(); ++i) {
        Component* other = entity->getComponentAt(i);
        if (other == nullptr) {
            continue;
        }
        const int32_t otherClassId = other->getClassIdBits();
        const bool otherIsScript = isScriptComponent(other);
        // Scripts share one engine class, so they are told apart by script class; other components
        // are compared by class id. The component itself is counted too, so the result is 1 when
        // it is the last of its kind.
        if (removedIsScript ? otherIsScript && scriptComponentClass(other) == removedScriptClass
                            : otherClassId == classId) {
            ++sameClassCount;
        }
        if (other == component) {
            continue;
        }
        for (int32_t required : getRequiredClasses(otherClassId)) {
            if (required == classId) {
                objectDestructionAppendName(dependents, objectDestructionDependentName(other));
                break;
            }
        }
        if (!otherIsScript) {
            continue;
        }
        DynamicArray<ManagedClass*> requiredTypes(kMemLabelObjectList);
        requiredScriptTypesOf(scriptComponentClass(other), requiredTypes);
        for (ManagedClass* type : requiredTypes) {
            // The removed component can meet a required type in two ways, through the managed
            // class that belongs to its engine class or through its own script class.
            const bool removedMeetsType = isManagedClassDerivedFrom(removedEngineClass, type) ||
                                          isManagedClassDerivedFrom(removedScriptClass, type);
            // The dependent is named only if no third component on the entity meets the type;
            // otherwise its requirement survives the removal.
            if (removedMeetsType && !objectDestructionOtherMeetsType(entity, component, other, type)) {
                objectDestructionAppendName(dependents, objectDestructionDependentName(other));
                // One unmet type is enough, so the remaining types of this script are not looked
                // at.
                break;
            }
        }
    }
    return sameClassCount;
}

} // namespace

bool canRemoveComponent(Component* component, String& message) {
    message.clear();
    Entity* entity = component != nullptr ? component->getEntity() : nullptr;
    // A null component, one without an entity and one its entity does not list all end here with
    // the same message.
    if (entity == nullptr || entity->indexOfComponent(component) < 0) {
        message = "The component is not listed by an entity";
        return false;
    }
    if (component->getClassIdBits() == kTransformClassId) {
        formatString(message, "Cannot remove the Transform of entity '%s'; destroy the entity instead",
                     entity->getName());
        return false;
    }
    // A component that others need may go only while another of its kind stays to serve them.
    String dependents;
    const int sameClassCount = objectDestructionFindDependents(entity, component, dependents);
    // With two components of class A and one B that requires A, dependents names B but the count
    // is 2, so one A may go. For the second A the count is 1 and the removal is refused.
    if (!dependents.empty() && sameClassCount <= 1) {
        formatString(message, "Cannot remove '%s' from entity '%s' because these components depend on it: %s",
                     describeComponentForMessage(component).c_str(), entity->getName(), dependents.c_str());
        return false;
    }
    return true;
}

void destroyEntityHierarchy(Entity* entity) {
    if (entity == nullptr) {
        return;
    }
    // The order matters: deactivation comes while the hierarchy is whole, marking notifies and
    // counts, the top entity then leaves its parent, and only after that are the objects collected
    // and deleted.
    entity->deactivate(kDeactivateEntityDestroyed);
    uint32_t count = 0;
    objectDestructionMarkHierarchy(entity, count);
    // The entity is marked as being destroyed, which re-parenting refuses: only the parent forgets it.
    if (Transform* transform = objectDestructionTransformOf(entity)) {
        transform->detachFromParent(true);
    }
    ObjectList list = makeObjectList(count);
    objectDestructionCollectHierarchy(entity, list);
    destroyObjectList(list);
}

// Null is ignored. skipRemovalCheck reaches only the component path; entities and other objects
// are handled the same whatever its value.
void destroyObjectImmediately(Object* object, bool skipRemovalCheck) {
    if (object == nullptr) {
        return;
    }
    const int32_t classId = object->getClassIdBits();
    if (isDerivedFrom(classId, Component::kClassId)) {
        destroyComponentImmediately(static_cast<Component*>(object), skipRemovalCheck);
        return;
    }
    if (isDerivedFrom(classId, Entity::kClassId)) {
        destroyEntityImmediately(static_cast<Entity*>(object));
        return;
    }
    if (isDerivedFrom(classId, kContentBundleClassId)) {
        objectDestructionReport("A content bundle cannot be destroyed this way; unload it instead", object,
                                object->getInstanceId(), __LINE__);
        return;
    }
    destroyObject(object);
}

} // namespace vireo
