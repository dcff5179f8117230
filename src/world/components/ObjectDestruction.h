#pragma once
// Immediate destruction of engine objects: a component is detached from its entity once its dependents
// have been examined, an entity goes with its whole transform hierarchy and all their components in one
// batch, and any other object is destroyed directly. Every refusal is an error report naming the object;
// nothing is destroyed then.

#include "core/containers/String.h"
#include "core/memory/MemoryLabel.h"

#include <cstdint>

namespace vireo {

class Component;
class Entity;
class Object;

// The content-bundle class, which is never destroyed here.
inline constexpr int32_t kContentBundleClassId = 142;

// Separators of the dependents list and the suffix that marks a script class in messages.
inline constexpr char kDependentsSeparator[] = ", ";
static_assert(sizeof(kDependentsSeparator) - 1 == 2);

// The label of object lists.
inline constexpr MemoryLabel kMemLabelObjectList = kMemLabelDefault;

// A batch of objects to delete together.
struct ObjectList {
    uint32_t capacity = 0;
    uint32_t count = 0;
    Object** objects = nullptr;
};

// A list with room for capacity objects.
ObjectList makeObjectList(uint32_t capacity);
// Appends an object, growing the list when it is full.
void appendToObjectList(ObjectList& list, Object* object);
// Under the object-table lock, unregisters and deletes every object of the list that is not null; then
// frees the list and leaves it empty.
void destroyObjectList(ObjectList& list);
// Destroys the live objects of the ids in one batch; ids without a live object are passed over (nothing
// is loaded).
void destroyObjectsById(const int32_t* ids, int32_t count);

// Destroys object now (see the file comment); skipRemovalCheck leaves out the check that no other
// component of the entity depends on a component.
void destroyObjectImmediately(Object* object, bool skipRemovalCheck);

// True when the component may be removed from its entity: it is listed there, it is not the entity's
// Transform, and no other component requires exactly its class unless the entity holds another component
// of that class. Otherwise false, with the reason in message when there is one.
bool canRemoveComponent(Component* component, String& message);

// Deactivates the entity, marks it and every entity below it as being destroyed, detaches it from its
// parent and deletes the whole hierarchy with its components in one batch, children first.
void destroyEntityHierarchy(Entity* entity);

} // namespace vireo
