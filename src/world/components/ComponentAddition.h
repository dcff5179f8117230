#pragma once
// Adding components to entities at run time through one guarded path: the rule tables decide before
// anything is created, required components are added first, in dependency order. Script components take
// part with their managed class, whose own requirements and single-instance restriction come from the
// scripting bridge. Failures come back as a message text for the caller to log or show.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/memory/MemoryLabel.h"

#include <cstdarg>
#include <cstdint>

namespace vireo {

class Component;
class Entity;
class ManagedClass;
class ScriptAsset;

// One planned addition: the class, and the managed class for a script component (else null).
struct ComponentAddition {
    int32_t classId;
    ManagedClass* managedClass;
};

// The label of the planning lists (they live only for one addition).
inline constexpr MemoryLabel kMemLabelComponentAddition = kMemLabelDefault;

using ComponentAdditionList = DynamicArray<ComponentAddition>;

// Separator of the class list in the message about an abstract class.
inline constexpr char kAbstractAlternativesSeparator[] = " or ";
static_assert(sizeof(kAbstractAlternativesSeparator) - 1 == 4);

// Creates one component of class classId on entity: refuses a second Transform, produceObject, reset,
// attach, the script binding for script components, reset and afterReset, the transform fix-up for the
// two transform classes, awake (4). Null with message set on failure.
Component* addComponentOfClass(int32_t classId, Entity* entity, ManagedClass* managedClass,
                               ScriptAsset* asset, String& message);

// False when the entity already holds a component derived from the class and the class may appear only
// once, or when the entity holds a component that conflicts with the class.
bool canAddComponentClass(Entity* entity, int32_t classId);

// Decides whether a component of classId (with managedClass for a script component) may be added and
// appends what has to be created, required components first, to toCreate; pending collects every accepted
// addition. False with message set when the addition is refused; nothing is created either way.
bool planComponentAddition(Entity* entity, int32_t classId, ManagedClass* managedClass,
                           ComponentAdditionList& toCreate, ComponentAdditionList& pending, String& message);

// Plans the addition and creates every planned component in order; returns the requested component (the
// last one created), or null when the plan fails, plans nothing or the requested creation fails. The
// messages of failed creations are appended to message.
Component* addComponentWithRequirements(Entity* entity, int32_t classId, ManagedClass* managedClass,
                                        String& message);

// By name: an engine component class (the name may carry the engine type prefix), else a script of that
// class name. Null with message set when the name names neither.
Component* addComponentByName(Entity* entity, const char* name, String& message);

// addComponentByName for firstName and then each further name up to a null; every failure is reported as
// an error. Nothing when firstName is null.
void addComponentsByName(Entity* entity, const char* firstName, ...);
void addComponentsByNameList(Entity* entity, const char* firstName, va_list furtherNames);

// A new active entity with a fresh run-time instance id, named, awakened (4) and given the named
// components. The names end with a null; a null first name gives an entity without components:
//   createEntityWithComponents("Player", "Camera", "BoxCollider", nullptr)
Entity* createEntityWithComponents(const char* name, const char* firstComponentName, ...);
// The same with the inherited flags stored first and the activation only when asked.
Entity* createEntityWithComponentsEx(const char* name, bool activate, uint32_t inheritedFlags,
                                     const char* firstComponentName, ...);

// True when the class is not abstract; otherwise false with a message listing the registered concrete
// classes derived from it.
bool checkNotAbstract(Entity* entity, int32_t classId, String& message);
// True when the asset's script class loaded; otherwise false with a message saying why.
bool checkScriptUsable(ScriptAsset* asset, String& message);
// True when the managed class carries no single-instance restriction or the entity has no script
// component of the restricting type; otherwise false with the restricting type and the class of the
// script component that blocks the addition.
bool checkScriptSingleInstance(Entity* entity, ManagedClass* managedClass, ManagedClass** restrictingType,
                               ManagedClass** blockingClass);
// Plans the types that the managed class requires (those neither pending nor on the entity).
bool planScriptRequirements(ManagedClass* managedClass, Entity* entity, ComponentAdditionList& toCreate,
                            ComponentAdditionList& pending, String& message);

} // namespace vireo
