#pragma once
// Entity-level queries for scripts and the application shell: entities by tag, the main camera,
// components by class on an entity, up the parent chain and down the transform hierarchy, one message
// broadcast to every active entity, and the texts that describe objects in messages.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

class Component;
class Entity;
class ManagedClass;
class Object;
struct MessageData;
struct MessageIdentifier;

// The tag of main-camera entities and the camera class.
inline constexpr uint16_t kMainCameraTag = 5;
inline constexpr int32_t kCameraClassId = 20;

// The texts of object descriptions: the suffix after a script's class name, and the text for null.
inline constexpr char kScriptDescriptionSuffix[] = " (Script)";
static_assert(sizeof(kScriptDescriptionSuffix) - 1 == 9);
inline constexpr char kNullObjectDescription[] = "null";
static_assert(sizeof(kNullObjectDescription) - 1 == 4);

// Whether a component is enabled. The enable-able component class installs the answer; without one every
// component counts as enabled.
using ComponentEnabledQuery = bool (*)(Component* component);
void setComponentEnabledQuery(ComponentEnabledQuery query);
bool isComponentEnabled(Component* component);

// The first entity of the tagged-entity list (in the order the entities joined it) with the tag; null when
// none.
Entity* findEntityWithTag(uint16_t tag);
// Appends every entity of the tagged-entity list with the tag, in list order.
void findEntitiesWithTag(uint16_t tag, DynamicArray<Entity*>& out);
// The enabled camera (exact camera class) of the first main-camera entity that has one.
Component* findMainCamera();

// Sends the message to every entity that is active in the hierarchy, in ascending instance-id order; an
// entity destroyed or deactivated by an earlier receiver is passed over.
void broadcastMessageToActiveEntities(const MessageIdentifier& message, MessageData* data);

// The first component derived from classId; for the script component class, the first script component
// whose managed class is managedClass or derives from it.
Component* getComponentOfClass(Entity* entity, int32_t classId, ManagedClass* managedClass);
// Appends the components derived from classId of the entity and of its transform descendants (depth
// first); an inactive entity and everything below it are left out unless includeInactive is set.
void collectComponentsInHierarchy(Entity* entity, bool includeInactive, int32_t classId,
                                  DynamicArray<Component*>& out);
// The first component of exactly classId on the entity, then on its parent's entity, up to the root.
Component* getComponentInParents(Entity* entity, int32_t classId);
// The entity's components of exactly classId.
void collectComponentsOfExactClass(DynamicArray<Component*>& out, Entity* entity, int32_t classId);
// The same for the entity and all its transform descendants, depth first, whatever their activity.
void collectComponentsOfExactClassInHierarchy(Entity* entity, int32_t classId, DynamicArray<Component*>& out);

// What a newly created stand-alone object gets: reset, afterReset, awake (0).
void finishNewObject(Object* object);

// A script component's class name with the script suffix; otherwise the class name.
String describeComponentForMessage(Object* object);
// "null" for null; otherwise the object's name and its type text (the engine type prefix and class name,
// or a script component's description).
String describeObjectForMessage(Object* object);

// The class registered under the managed type's name. When there is none the managed argument exception
// is raised; -1 comes back only when no scripting bridge is installed to raise it.
int32_t classIdFromManagedTypeName(ManagedClass* managedType);

} // namespace vireo
