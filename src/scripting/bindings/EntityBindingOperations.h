#pragma once
// The entity operations that scripts reach both through an entity and through any component of it: the
// entity bindings call them on the receiver, the component bindings on the component's owner. Arguments
// come converted; the entity is live.

#include "core/containers/String.h"
#include "scripting/ManagedObjects.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class Entity;

// The fixed-class component getters, in their registration order: the class and whether only that exact
// class matches (else any class derived from it).
struct EntityFixedComponentGetter {
    int32_t classId;
    bool exact;
};
inline constexpr EntityFixedComponentGetter kEntityFixedComponentGetters[] = {
    {54, false}, {50, true},  {20, true},   {108, true},  {111, true},  {75, false},
    {25, false}, {82, false}, {132, false}, {148, false}, {133, false}, {131, false},
    {56, false}, {53, false}, {59, false},  {88, false},  {198, false},
};
inline constexpr size_t kEntityFixedComponentGetterCount =
    sizeof(kEntityFixedComponentGetters) / sizeof(kEntityFixedComponentGetters[0]);

ManagedObject* entityBindingTransform(Entity* entity);
ManagedObject* entityBindingFixedComponent(Entity* entity, size_t getter);
ManagedObject* entityBindingComponentOfType(Entity* entity, ManagedObject* type);
ManagedArray* entityBindingComponentsOfType(Entity* entity, ManagedObject* type, bool typed, bool hierarchy,
                                            bool includeInactive, bool upwards);
void entityBindingComponentsIntoList(Entity* entity, ManagedObject* type, ManagedObject* elementType,
                                     bool hierarchy, bool includeInactive, bool upwards, ManagedObject* list);
// The tag's name; an empty name raises the engine exception.
ManagedString* entityBindingTagName(Entity* entity);

// The three message forms, in the order the tables register them.
enum EntityMessageForm { kEntityMessageUpwards, kEntityMessageToEntity, kEntityMessageBroadcast };
void entityBindingSendMessage(Entity* entity, EntityMessageForm form, const String& methodName,
                              ManagedObject* value);

} // namespace vireo
