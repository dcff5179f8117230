/*
 * Answers script queries for components and objects by type, returning wrappers singly, in a
 * managed array or in a caller's generic list. A managed type is first mapped to an engine class
 * id: a real id is matched against the class ids in an entity's slots, while -1 means a script
 * class, matched against the class of each script component. The array and list forms share
 * collectComponentsOfType, which picks the entity alone, its children or its parents, and gathers
 * native components before wrappers are written. findObjectsOfType instead starts from instance
 * ids and filters the objects' wrappers.
 */
#include "scripting/ScriptQueries.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappers.h"
#include "world/Transform.h"
#include "world/components/ScriptComponentServices.h"
#include "world/entities/Entity.h"

#include <alloca.h>
#include <cstring>

namespace vireo {

namespace {

// Classes that no registered class derives from: matched by exact id.
constexpr int32_t kScriptQueriesCameraClassId = 20;
constexpr int32_t kScriptQueriesOldAnimationClassId = 111;
// Below this many bytes the result slots of findObjectsOfType stay on the stack.
constexpr size_t kScriptQueriesStackBlockLimit = 2000;
// The fields of the core library's generic list that a typed list query writes.
constexpr char kScriptQueriesListItemsField[] = "_items";
constexpr char kScriptQueriesListCountField[] = "_size";
constexpr char kScriptQueriesListVersionField[] = "_version";

void scriptQueriesPush(ComponentVector& out, Component* component) {
    if (out.capacity() == 0) {
        out.reserve(10);
    }
    out.pushBack(component);
}

bool scriptQueriesClassMatches(int32_t componentClassId, int32_t classId) {
    if (classId == kScriptQueriesCameraClassId || classId == kScriptQueriesOldAnimationClassId) {
        return componentClassId == classId;
    }
    return isDerivedFrom(componentClassId, classId);
}

bool scriptQueriesScriptMatches(Component* component, ManagedClass* scriptClass) {
    ManagedClass* own = component != nullptr ? scriptComponentClass(component) : nullptr;
    return own != nullptr && (own == scriptClass || isManagedSubclassOf(own, scriptClass));
}

// One entity's own components; the class form appends unresolvable references as null.
bool scriptQueriesCollectOwn(Entity* entity, int32_t classId, ManagedClass* scriptClass,
                             ComponentVector& out) {
    // A non-null scriptClass selects the script form, in which classId is ignored. The class form
    // decides on the slot's class id and fetches the component afterwards; the script form must
    // fetch it first, because the slot does not tell which script it runs.
    bool appended = false;
    ComponentSlotVector& slots = entity->getComponentSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        const int32_t slotClassId = slots[i].classId;
        if (scriptClass == nullptr) {
            if (scriptQueriesClassMatches(slotClassId, classId)) {
                scriptQueriesPush(out, entity->getComponentAt(i));
                appended = true;
            }
        } else if (slotClassId == kScriptComponentClassId) {
            Component* component = entity->getComponentAt(i);
            if (scriptQueriesScriptMatches(component, scriptClass)) {
                scriptQueriesPush(out, component);
                appended = true;
            }
        }
    }
    return appended;
}

bool scriptQueriesEntityCounts(Entity* entity, bool includeInactive) {
    return entity != nullptr && (includeInactive || entity->isActiveInHierarchy());
}

// The class id is checked before the downcast, so a component of another kind gives null. Both
// hierarchy walks take null as having no relatives and end there.
Transform* scriptQueriesTransform(Entity* entity) {
    Component* transform = entity->getTransform();
    return transform != nullptr && isDerivedFrom(transform->getClassIdBits(), Transform::kClassId)
               ? static_cast<Transform*>(transform)
               : nullptr;
}

// Depth first, an entity's own components before those of its children, in child order. An entity
// that does not count ends its whole branch, so with includeInactive false nothing below an
// inactive entity is visited. The recursion is as deep as the hierarchy.
bool scriptQueriesCollectChildren(Entity* entity, bool includeInactive, int32_t classId,
                                  ManagedClass* scriptClass, ComponentVector& out) {
    if (!scriptQueriesEntityCounts(entity, includeInactive)) {
        return false;
    }
    bool appended = scriptQueriesCollectOwn(entity, classId, scriptClass, out);
    if (Transform* transform = scriptQueriesTransform(entity); transform != nullptr) {
        for (size_t i = 0; i < transform->getChildCount(); ++i) {
            Transform* child = transform->getChild(i);
            if (child != nullptr) {
                // The operator |= evaluates the recursive call even when something was already
                // appended; a short-circuiting || would skip the remaining children.
                appended |= scriptQueriesCollectChildren(child->getEntity(), includeInactive, classId,
                                                         scriptClass, out);
            }
        }
    }
    return appended;
}

// Starts with the entity itself and climbs to the root. Unlike the walk over children, an inactive
// entity is left out but does not stop the climb, so its parents are still examined.
bool scriptQueriesCollectParents(Entity* entity, bool includeInactive, int32_t classId,
                                 ManagedClass* scriptClass, ComponentVector& out) {
    bool appended = false;
    while (entity != nullptr) {
        if (scriptQueriesEntityCounts(entity, includeInactive)) {
            appended |= scriptQueriesCollectOwn(entity, classId, scriptClass, out);
        }
        Transform* transform = scriptQueriesTransform(entity);
        Transform* parent = transform != nullptr ? transform->getParent() : nullptr;
        entity = parent != nullptr ? parent->getEntity() : nullptr;
    }
    return appended;
}

// A raw copy that bypasses the garbage collector's write barrier, so it suits plain values such as
// the list's count and version. A reference must be stored through writeBarrierSetField instead.
void scriptQueriesStoreField(ManagedObject* object, ManagedField* field, const void* value, size_t size) {
    std::memcpy(reinterpret_cast<char*>(object) + managedFieldOffset(field), value, size);
}

} // namespace

bool collectComponentsOfClass(Entity* entity, bool includeInactive, int32_t classId, ComponentVector& out) {
    return scriptQueriesEntityCounts(entity, includeInactive) &&
           scriptQueriesCollectOwn(entity, classId, nullptr, out);
}

bool collectScriptComponentsOfClass(Entity* entity, bool includeInactive, ManagedClass* scriptClass,
                                    ComponentVector& out) {
    // The null test is essential: a null scriptClass would switch scriptQueriesCollectOwn to its
    // class form, which would then match by the placeholder id -1.
    return scriptClass != nullptr && scriptQueriesEntityCounts(entity, includeInactive) &&
           scriptQueriesCollectOwn(entity, -1, scriptClass, out);
}

bool collectComponentsOfClassInChildren(Entity* entity, bool includeInactive, int32_t classId,
                                        ComponentVector& out) {
    return scriptQueriesCollectChildren(entity, includeInactive, classId, nullptr, out);
}

bool collectScriptComponentsOfClassInChildren(Entity* entity, bool includeInactive, ManagedClass* scriptClass,
                                              ComponentVector& out) {
    return scriptClass != nullptr &&
           scriptQueriesCollectChildren(entity, includeInactive, -1, scriptClass, out);
}

bool collectComponentsOfClassInParents(Entity* entity, bool includeInactive, int32_t classId,
                                       ComponentVector& out) {
    return scriptQueriesCollectParents(entity, includeInactive, classId, nullptr, out);
}

bool collectScriptComponentsOfClassInParents(Entity* entity, bool includeInactive, ManagedClass* scriptClass,
                                             ComponentVector& out) {
    return scriptClass != nullptr &&
           scriptQueriesCollectParents(entity, includeInactive, -1, scriptClass, out);
}

// Appends the matches to out and returns the element class for the result array. With typedResult
// that is the requested class, or null when the type gave no class; otherwise it is the script
// class of Component. The upward flag has no effect unless walk is set.
ManagedClass* collectComponentsOfType(Entity* entity, ManagedObject* typeObject, bool typedResult, bool walk,
                                      bool includeInactive, bool upward, ComponentVector& out) {
    ManagedClass* managedClass = classFromTypeObject(typeObject);
    if (managedClass != nullptr && entity != nullptr) {
        const int32_t id = engineClassIdOfManagedClass(managedClass);
        if (id == -1) {
            if (!walk) {
                collectScriptComponentsOfClass(entity, includeInactive, managedClass, out);
            } else if (upward) {
                collectScriptComponentsOfClassInParents(entity, includeInactive, managedClass, out);
            } else {
                collectScriptComponentsOfClassInChildren(entity, includeInactive, managedClass, out);
            }
        } else if (!walk) {
            collectComponentsOfClass(entity, includeInactive, id, out);
        } else if (upward) {
            collectComponentsOfClassInParents(entity, includeInactive, id, out);
        } else {
            collectComponentsOfClassInChildren(entity, includeInactive, id, out);
        }
    }
    return typedResult ? managedClass : getCachedScriptClass(Component::kClassId);
}

ManagedArray* getComponentsOfTypeAsArray(Entity* entity, ManagedObject* typeObject, bool typedResult,
                                         bool walk, bool includeInactive, bool upward) {
    ComponentVector found(kMemLabelTemp);
    ManagedClass* elementClass =
        collectComponentsOfType(entity, typeObject, typedResult, walk, includeInactive, upward, found);
    // Reached for a typed query whose type gave no class; nothing was collected then, and the
    // result is an empty array of components rather than null.
    if (elementClass == nullptr) {
        elementClass = getCachedScriptClass(Component::kClassId);
    }
    ManagedArray* array = newManagedArray(elementClass, sizeof(ManagedObject*), found.size());
    DynamicArray<Object*> natives(kMemLabelTemp);
    natives.reserve(found.size());
    for (Component* component : found) {
        natives.pushBack(component);
    }
    fillManagedArrayWithWrappers(array, natives, 0);
    return array;
}

// Fills the generic list from outside by writing its private fields, found by name. The steps are
// ordered: the items array is made large enough before the count is stored, so the count does not
// exceed the array's length.
void getComponentsOfTypeIntoList(Entity* entity, ManagedObject* typeObject, ManagedObject* elementTypeObject,
                                 bool walk, bool includeInactive, bool upward, ManagedObject* list) {
    if (list == nullptr) {
        raiseArgumentError("The list to fill is null");
    }
    ComponentVector found(kMemLabelTemp);
    collectComponentsOfType(entity, typeObject, true, walk, includeInactive, upward, found);
    ManagedClass* listClass = managedObjectClass(list);
    ManagedField* itemsField = findManagedField(listClass, kScriptQueriesListItemsField);
    ManagedField* countField = findManagedField(listClass, kScriptQueriesListCountField);
    ManagedField* versionField = findManagedField(listClass, kScriptQueriesListVersionField);
    if (itemsField == nullptr || countField == nullptr || versionField == nullptr) {
        raiseArgumentError("The list to fill is not a generic list");
    }
    ManagedArray* items = nullptr;
    std::memcpy(&items, reinterpret_cast<char*>(list) + managedFieldOffset(itemsField), sizeof(items));
    const uint32_t count = static_cast<uint32_t>(found.size());
    // The list's array is reused when it is long enough: with length 4, three matches are written
    // into it, while five cause a new array of exactly 5 to replace it.
    if (managedArrayLength(items) < count) {
        ManagedClass* elementClass = classFromTypeObject(elementTypeObject);
        items = newManagedArray(elementClass != nullptr ? elementClass
                                                        : getCachedScriptClass(Component::kClassId),
                                sizeof(ManagedObject*), count);
        // The array is a managed reference stored into a managed object, so the garbage collector
        // has to be told through the barrier.
        getManagedRuntimeApi().writeBarrierSetField(
            list, reinterpret_cast<char*>(list) + managedFieldOffset(itemsField),
            reinterpret_cast<ManagedObject*>(items));
    }
    DynamicArray<Object*> natives(kMemLabelTemp);
    natives.reserve(found.size());
    for (Component* component : found) {
        natives.pushBack(component);
    }
    fillManagedArrayWithWrappers(items, natives, 0);
    const int32_t size = static_cast<int32_t>(count);
    scriptQueriesStoreField(list, countField, &size, sizeof(size));
    int32_t version = 0;
    std::memcpy(&version, reinterpret_cast<char*>(list) + managedFieldOffset(versionField), sizeof(version));
    // The generic list's enumerators compare this number to detect changes, so raising it makes a
    // loop already running over the list fail instead of reading replaced elements.
    ++version;
    scriptQueriesStoreField(list, versionField, &version, sizeof(version));
}

// Returns the first match in slot order, whether or not the entity is active. An engine component
// gets a wrapper if it has none yet. A script component gives the wrapper it already holds, since
// that is its script instance and a new one would not be.
ScriptWrapper* getComponentOfClass(Entity* entity, ManagedClass* managedClass) {
    if (entity == nullptr || managedClass == nullptr) {
        return nullptr;
    }
    const int32_t id = engineClassIdOfManagedClass(managedClass);
    ComponentSlotVector& slots = entity->getComponentSlots();
    for (size_t i = 0; i < slots.size(); ++i) {
        if (id != -1) {
            if (scriptQueriesClassMatches(slots[i].classId, id)) {
                return getOrCreateScriptWrapper(entity->getComponentAt(i));
            }
        } else if (slots[i].classId == kScriptComponentClassId) {
            Component* component = entity->getComponentAt(i);
            if (scriptQueriesScriptMatches(component, managedClass)) {
                return component->getScriptWrapper();
            }
        }
    }
    return nullptr;
}

ScriptWrapper* getComponentOfType(Entity* entity, ManagedObject* typeObject) {
    if (typeObject == nullptr) {
        raiseArgumentError("The type is null");
    }
    return getComponentOfClass(entity, classFromTypeObject(typeObject));
}

// Persistent objects are ruled out before anything else. An entity answers for itself and a
// component through its owner, while objects of other kinds have no active state and count as
// active.
bool isObjectActiveForFind(Object* object) {
    if (object->isPersistent()) {
        return false;
    }
    const int32_t classId = object->getClassIdBits();
    if (isDerivedFrom(classId, Entity::kClassId)) {
        return static_cast<Entity*>(object)->isActiveInHierarchy();
    }
    if (isDerivedFrom(classId, Component::kClassId)) {
        return static_cast<Component*>(object)->isOwnerActive();
    }
    return true;
}

// Each candidate id passes through look-up, flag, activity and wrapper class tests, and the
// survivors are gathered natively first because the managed array needs its final length at
// creation. A type without a valid engine class id is reported and gives null, not an empty array.
ManagedArray* findObjectsOfType(ManagedObject* typeObject, int32_t mode) {
    ManagedClass* managedClass = classFromTypeObject(typeObject);
    if (managedClass == nullptr) {
        VIREO_REPORT_ERROR("Objects of a type were asked for without a type");
        return nullptr;
    }
    const int32_t id = classifyManagedClass(managedClass);
    if (id < 0 || id >= kClassIdCount) {
        String text;
        formatString(text, "Objects can only be found for engine types, not for %s.",
                     managedClassName(managedClass));
        VIREO_REPORT_ERROR(text.c_str());
        return nullptr;
    }
    DynamicArray<int32_t> ids(kMemLabelTemp);
    findInstanceIdsOfClass(id, &ids, true);

    // One result slot per id: on the stack while small, else from the heap.
    const size_t bytes = ids.size() * sizeof(ManagedObject*);
    void* heapBlock = nullptr;
    ManagedObject** kept = nullptr;
    if (!ids.empty()) {
        // With 8-byte pointers, 249 ids need 1992 bytes and stay on the stack, while 250 need 2000
        // and go to the heap. The alloca call must remain in this function, since its memory ends
        // with the function that made it.
        if (bytes < kScriptQueriesStackBlockLimit) {
            kept = static_cast<ManagedObject**>(alloca(bytes));
        } else {
            heapBlock = VIREO_MALLOC_ALIGNED(kMemLabelScripting, bytes, alignof(ManagedObject*));
            kept = static_cast<ManagedObject**>(heapBlock);
        }
    }
    size_t keptCount = 0;
    for (int32_t instanceId : ids) {
        Object* object = findObjectByInstanceId(instanceId);
        if (object == nullptr) {
            // An id without an object in memory is handed to the loader, so a search can bring
            // objects in; ids that still give nothing are skipped.
            object = loadPersistentObject(instanceId);
        }
        if (object == nullptr) {
            continue;
        }
        if ((object->getFlags() & kObjectHiddenFromFindFlag) != 0 && mode != kFindObjectsIncludeHidden) {
            continue;
        }
        if (mode == kFindObjectsActiveOnly && !isObjectActiveForFind(object)) {
            continue;
        }
        ScriptWrapper* wrapper = object->getScriptWrapper();
        // A script component without a wrapper has no script instance to return, so none is
        // created and it is skipped below.
        if (wrapper == nullptr && object->getClassIdBits() != kScriptComponentClassId) {
            wrapper = getOrCreateScriptWrapper(object);
        }
        if (wrapper == nullptr) {
            continue;
        }
        ManagedClass* wrapperClass = managedObjectClass(asManagedObject(wrapper));
        // The engine class id can be broader than the requested class, as when many script classes
        // share one component class, so the wrapper's own class decides.
        if (wrapperClass == managedClass || isManagedSubclassOf(wrapperClass, managedClass)) {
            kept[keptCount++] = asManagedObject(wrapper);
        }
    }
    ManagedArray* array = newManagedArray(managedClass, sizeof(ManagedObject*), keptCount);
    for (size_t k = 0; k < keptCount; ++k) {
        setManagedArrayElementRef(array, k, kept[k]);
    }
    // Freed after the copy above, because kept points into this block when it exists. The earlier
    // returns come before the allocation and owe no release.
    if (heapBlock != nullptr) {
        VIREO_FREE(kMemLabelScripting, heapBlock);
    }
    return array;
}

} // namespace vireo
