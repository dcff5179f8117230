#pragma once
// What scripts ask of entities and of the live objects: the components of an entity by type (its own, its
// children's or its parents'), one component by type, and every live object of a type. A type is a managed
// type object naming an engine class, or a script class whose instances live in script components.

#include "core/containers/DynamicArray.h"
#include "scripting/ManagedObjects.h"

#include <cstdint>

namespace vireo {

class Component;
class Entity;
class Object;
class ScriptWrapper;

// The find modes of findObjectsOfType.
inline constexpr int32_t kFindObjectsDefault = 0;    // objects marked hidden (flag bit 17) are left out
inline constexpr int32_t kFindObjectsActiveOnly = 1; // also inactive entities and their components
inline constexpr int32_t kFindObjectsIncludeHidden = 2;
inline constexpr uint32_t kObjectHiddenFromFindFlag = 1u << 17;

using ComponentVector = DynamicArray<Component*>;

// Each appends the matches and returns true when it appended one. Without includeInactive an entity that
// is not active in the hierarchy contributes nothing (and, in the child walk, neither do its children).
bool collectComponentsOfClass(Entity* entity, bool includeInactive, int32_t classId, ComponentVector& out);
bool collectScriptComponentsOfClass(Entity* entity, bool includeInactive, ManagedClass* scriptClass,
                                    ComponentVector& out);
bool collectComponentsOfClassInChildren(Entity* entity, bool includeInactive, int32_t classId,
                                        ComponentVector& out);
bool collectScriptComponentsOfClassInChildren(Entity* entity, bool includeInactive, ManagedClass* scriptClass,
                                              ComponentVector& out);
bool collectComponentsOfClassInParents(Entity* entity, bool includeInactive, int32_t classId,
                                       ComponentVector& out);
bool collectScriptComponentsOfClassInParents(Entity* entity, bool includeInactive, ManagedClass* scriptClass,
                                             ComponentVector& out);

// Runs the collector that the type and the walk call for; returns the element class of a result array
// (the requested class when typedResult, else the managed component class).
ManagedClass* collectComponentsOfType(Entity* entity, ManagedObject* typeObject, bool typedResult, bool walk,
                                      bool includeInactive, bool upward, ComponentVector& out);
// The matches as a managed array of exactly their count (never null).
ManagedArray* getComponentsOfTypeAsArray(Entity* entity, ManagedObject* typeObject, bool typedResult,
                                         bool walk, bool includeInactive, bool upward);
// The matches written into a managed generic list (items array, count, version); a null list raises the
// argument exception.
void getComponentsOfTypeIntoList(Entity* entity, ManagedObject* typeObject, ManagedObject* elementTypeObject,
                                 bool walk, bool includeInactive, bool upward, ManagedObject* list);
// The first match among the entity's own components (inactive entities included); a null type object
// raises the argument exception. The class form answers null for a null class.
ScriptWrapper* getComponentOfType(Entity* entity, ManagedObject* typeObject);
ScriptWrapper* getComponentOfClass(Entity* entity, ManagedClass* managedClass);

// Every live object of the type in ascending instance-id order, as a managed array of the type; null with
// a report when the type names no engine class.
ManagedArray* findObjectsOfType(ManagedObject* typeObject, int32_t mode);
bool isObjectActiveForFind(Object* object);

} // namespace vireo
