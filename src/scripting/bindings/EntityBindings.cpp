/*
 * Carries script calls on entities over to the engine. An instance thunk resolves its managed
 * receiver to an Entity, converts texts and flags, calls the engine and wraps what comes back. The
 * functions ahead of the unnamed namespace take an Entity that is resolved already, so the
 * component bindings can share them, and several thunks here are thin layers over them. Names and
 * thunks stand in two separate tables paired by position alone, and the fixed component getters
 * are generated from the shared getter table, so the order of all three has to agree.
 */
#include "scripting/ScriptEntityOperations.h"
#include "scripting/ScriptMessages.h"
#include "scripting/ScriptQueries.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/EntityBindingOperations.h"
#include "world/Transform.h"
#include "world/components/EntityQueries.h"
#include "world/entities/Entity.h"
#include "world/entities/NameTables.h"

#include <array>
#include <utility>

namespace vireo {

// ---- the operations shared with the component bindings ---------------------------------------------------

ManagedObject* entityBindingTransform(Entity* entity) {
    return bindingWrapperResult(entity->getTransform());
}

// The getter is an index into the shared table and is not checked, so it must be below
// kEntityFixedComponentGetterCount. Index 0 holds {54, false} and accepts any component derived
// from class 54; index 1 holds {50, true} and accepts class 50 itself only.
ManagedObject* entityBindingFixedComponent(Entity* entity, size_t getter) {
    const EntityFixedComponentGetter& row = kEntityFixedComponentGetters[getter];
    return bindingWrapperResult(row.exact ? entity->findComponentByClassId(row.classId)
                                          : entity->findComponentDerivedFrom(row.classId));
}

ManagedObject* entityBindingComponentOfType(Entity* entity, ManagedObject* type) {
    // The query already answers with the managed side of the component, so it is only cast here,
    // not wrapped as a native object would be.
    return asManagedObject(getComponentOfType(entity, type));
}

ManagedArray* entityBindingComponentsOfType(Entity* entity, ManagedObject* type, bool typed, bool hierarchy,
                                            bool includeInactive, bool upwards) {
    return getComponentsOfTypeAsArray(entity, type, typed, hierarchy, includeInactive, upwards);
}

void entityBindingComponentsIntoList(Entity* entity, ManagedObject* type, ManagedObject* elementType,
                                     bool hierarchy, bool includeInactive, bool upwards,
                                     ManagedObject* list) {
    getComponentsOfTypeIntoList(entity, type, elementType, hierarchy, includeInactive, upwards, list);
}

ManagedString* entityBindingTagName(Entity* entity) {
    const String& name = getTagName(entity->getTag());
    // The raise does not return, so the string below is made only from a name that has text. The
    // tag is widened to unsigned to fit the %u of the message.
    if (name.empty()) {
        raiseScriptException("The entity '%s' has tag %u, which has no name", entity->getName(),
                             static_cast<unsigned>(entity->getTag()));
    }
    return newManagedStringUtf8(name.c_str(), static_cast<uint32_t>(name.size()));
}

void entityBindingSendMessage(Entity* entity, EntityMessageForm form, const String& methodName,
                              ManagedObject* value) {
    // Each form maps to one send function. A value outside the three would match no case and send
    // nothing, so a new form needs a case here as well as a thunk and a name in the tables.
    switch (form) {
    case kEntityMessageUpwards:
        sendMessageUpwardsByString(entity, methodName, value);
        break;
    case kEntityMessageToEntity:
        sendMessageByString(entity, methodName, value);
        break;
    case kEntityMessageBroadcast:
        broadcastMessageByString(entity, methodName, value);
        break;
    }
}

namespace {

Entity* entityBindingsReceiver(ManagedObject* self) {
    // Gives the thunks a native entity to work on; a receiver that cannot be resolved raises and
    // control does not come back to the thunk.
    return resolveBindingReceiver<Entity>(self);
}

String entityBindingsText(ManagedString* text) {
    String converted;
    managedStringToString(converted, text);
    return converted;
}

// ---- static calls -----------------------------------------------------------------------------------------

void entityBindingsCreate(ManagedObject* self, ManagedString* name) {
    Entity* entity = nullptr;
    // A null name and an empty one are kept apart: null reaches the creation as a null pointer, an
    // empty script string as a pointer to an empty text.
    if (name == nullptr) {
        entity = createEntityForScript(nullptr);
    } else {
        // Held in a local so that the pointer passed on stays valid for the whole creation call.
        const String text = entityBindingsText(name);
        entity = createEntityForScript(text.c_str());
    }
    // The script has already made its managed object, so the new entity is bound to that one
    // instead of being given a second wrapper.
    if (entity != nullptr && self != nullptr) {
        bindScriptWrapper(asScriptWrapper(self), entity);
    }
}

ManagedArray* entityBindingsFindAllWithTag(ManagedString* tag) {
    // The tag becomes an index before either array exists, so no temporary storage is alive during
    // the conversion.
    const uint16_t index = tagIndexFromScriptString(tag);
    DynamicArray<Entity*> entities(kMemLabelTemp);
    findEntitiesWithTag(index, entities);
    // An array of Entity pointers does not convert to an array of Object pointers, so the entries
    // are copied one by one, in the order found. Reserving first avoids regrowth.
    DynamicArray<Object*> objects(kMemLabelTemp);
    objects.reserve(entities.size());
    for (Entity* entity : entities) {
        objects.pushBack(entity);
    }
    return newWrapperArray(Entity::kClassId, objects);
}

ManagedObject* entityBindingsFind(ManagedString* path) {
    const String text = entityBindingsText(path);
    // The path search yields a transform, while the script expects the entity that owns it; no
    // match gives null.
    Transform* found = findTransformByPathGlobally(text.c_str(), text.size());
    return bindingWrapperResult(found != nullptr ? found->getEntity() : nullptr);
}

// ---- components -------------------------------------------------------------------------------------------

ManagedObject* entityBindingsGetComponent(ManagedObject* self, ManagedObject* type) {
    // Checked ahead of the receiver, so a null type is reported as an argument error even when the
    // entity is gone as well.
    if (type == nullptr) {
        raiseArgumentError("The component type is null");
    }
    return entityBindingComponentOfType(entityBindingsReceiver(self), type);
}

ManagedObject* entityBindingsGetComponentByName(ManagedObject* self, ManagedString* typeName) {
    Entity* entity = entityBindingsReceiver(self);
    const String name = entityBindingsText(typeName);
    return asManagedObject(getComponentByTypeName(entity, name));
}

uint8_t entityBindingsGetStatic(ManagedObject* self) {
    // Called for its check alone: a bad receiver still raises. For a live entity the answer is
    // false whatever a script has set.
    entityBindingsReceiver(self);
    return bindingBoolResult(false);
}

void entityBindingsSetStatic(ManagedObject* self, uint32_t) {
    // The value is ignored and the entity is unchanged; only the receiver check remains, matching
    // the getter.
    entityBindingsReceiver(self);
}

void entityBindingsComponentsIntoList(ManagedObject* self, ManagedObject* type, ManagedObject* elementType,
                                      uint32_t hierarchy, uint32_t includeInactive, uint32_t upwards,
                                      ManagedObject* list) {
    // The results go into the script's own list and nothing is returned, so a null list is refused
    // before any work is done.
    if (list == nullptr) {
        raiseArgumentError("The list to fill is null");
    }
    // The flags come as 32-bit integers and are made bools here, because the shared operation
    // expects converted arguments.
    entityBindingComponentsIntoList(entityBindingsReceiver(self), type, elementType,
                                    bindingBoolArgument(hierarchy), bindingBoolArgument(includeInactive),
                                    bindingBoolArgument(upwards), list);
}

ManagedArray* entityBindingsComponents(ManagedObject* self, ManagedObject* type, uint32_t typed,
                                       uint32_t hierarchy, uint32_t includeInactive, uint32_t upwards) {
    // Unlike the list variant, this one makes a new array for the result. The typed flag is passed
    // on to the query, which builds the array.
    return entityBindingComponentsOfType(entityBindingsReceiver(self), type, bindingBoolArgument(typed),
                                         bindingBoolArgument(hierarchy), bindingBoolArgument(includeInactive),
                                         bindingBoolArgument(upwards));
}

ManagedObject* entityBindingsTransform(ManagedObject* self) {
    return entityBindingTransform(entityBindingsReceiver(self));
}

// A script call carries no getter index, so the index is fixed at compile time and each registered
// name gets a function address of its own. The instance for 3, for example, reads row {108, true}.
template <size_t Getter> ManagedObject* entityBindingsFixedComponent(ManagedObject* self) {
    return entityBindingFixedComponent(entityBindingsReceiver(self), Getter);
}

// ---- layer, activation and tag ----------------------------------------------------------------------------

int32_t entityBindingsGetLayer(ManagedObject* self) {
    return static_cast<int32_t>(entityBindingsReceiver(self)->getLayer());
}

void entityBindingsSetLayer(ManagedObject* self, int32_t layer) {
    // The script's signed layer is converted to unsigned: 5 stays 5, while -1 would reach setLayer
    // as 4294967295.
    entityBindingsReceiver(self)->setLayer(static_cast<uint32_t>(layer));
}

uint8_t entityBindingsActiveInHierarchy(ManagedObject* self) {
    // Reflects the entity's place in the hierarchy, whereas the isActive() thunk further down
    // reads the entity's own flag; the two can differ under an inactive parent.
    return bindingBoolResult(entityBindingsReceiver(self)->isActiveInHierarchy());
}

void entityBindingsSetActive(ManagedObject* self, uint32_t value) {
    entityBindingsReceiver(self)->setActive(bindingBoolArgument(value));
}

uint8_t entityBindingsActiveSelf(ManagedObject* self) {
    return bindingBoolResult(entityBindingsReceiver(self)->isActive());
}

void entityBindingsSetActiveRecursively(ManagedObject* self, uint32_t value) {
    // Goes through the recursive setter, so it is not interchangeable with the plain setActive
    // call above.
    entityBindingsReceiver(self)->setActiveRecursively(bindingBoolArgument(value));
}

ManagedString* entityBindingsGetTag(ManagedObject* self) {
    return entityBindingTagName(entityBindingsReceiver(self));
}

void entityBindingsSetTag(ManagedObject* self, ManagedString* tag) {
    // Resolved before the tag is converted, so a call on a dead entity fails on the receiver, not
    // on the tag.
    Entity* entity = entityBindingsReceiver(self);
    entity->setTag(tagIndexFromScriptString(tag));
}

uint8_t entityBindingsHasTag(ManagedObject* self, ManagedString* tag) {
    Entity* entity = entityBindingsReceiver(self);
    // Tags are compared as table indices, so the entity's tag name is never looked up or turned
    // into a string.
    return bindingBoolResult(entity->getTag() == tagIndexFromScriptString(tag));
}

// ---- messages and adding components -----------------------------------------------------------------------

// Each thunk that converts a text resolves its receiver first: a raise never returns, so no converted text
// may be alive when it happens.

template <EntityMessageForm Form>
void entityBindingsSendMessage(ManagedObject* self, ManagedString* methodName, ManagedObject* value,
                               int32_t) {
    // The form is a template argument, which gives the three registered names three addresses from
    // one body. The unnamed last parameter is not used but keeps its place in the call's
    // signature.
    Entity* entity = entityBindingsReceiver(self);
    const String name = entityBindingsText(methodName);
    entityBindingSendMessage(entity, Form, name, value);
}

ManagedObject* entityBindingsAddComponentByName(ManagedObject* self, ManagedString* className) {
    Entity* entity = entityBindingsReceiver(self);
    const String name = entityBindingsText(className);
    // The text lives in a local until the component has been added, so the pointer stays valid
    // throughout the call.
    return asManagedObject(addComponentByNameForScript(entity, name.c_str()));
}

ManagedObject* entityBindingsAddComponent(ManagedObject* self, ManagedObject* type) {
    // No text is converted here, so the receiver can be resolved inside the call expression.
    return asManagedObject(addComponentByTypeForScript(entityBindingsReceiver(self), type));
}

// Drops the signature so that all thunks fit one array. Nothing checks a thunk's parameters
// against the managed declaration afterwards.
template <typename Function> const void* entityBindingsFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

// Entry i names the function at position i of the array below. Positions 10 to 26 are the fixed
// component getters and must follow the order of kEntityFixedComponentGetters; swapping two names
// would bind them to each other's class without a compile error.
const char* const kEntityBindingsNames[] = {
    "VireoEngine.Entity::CreateNative",
    "VireoEngine.Entity::FindAllByTag",
    "VireoEngine.Entity::Find",
    "VireoEngine.Entity::GetComponent",
    "VireoEngine.Entity::GetComponentByName",
    "VireoEngine.Entity::get_IsStatic",
    "VireoEngine.Entity::set_IsStatic",
    "VireoEngine.Entity::GetComponentsIntoList",
    "VireoEngine.Entity::GetComponentsNative",
    "VireoEngine.Entity::get_Transform",
    "VireoEngine.Entity::get_RigidBody",
    "VireoEngine.Entity::get_PlanarRigidBody",
    "VireoEngine.Entity::get_Camera",
    "VireoEngine.Entity::get_Light",
    "VireoEngine.Entity::get_SimpleAnimation",
    "VireoEngine.Entity::get_SteadyForce",
    "VireoEngine.Entity::get_Renderer",
    "VireoEngine.Entity::get_AudioSource",
    "VireoEngine.Entity::get_ScreenLabel",
    "VireoEngine.Entity::get_Replication",
    "VireoEngine.Entity::get_ScreenGuiElement",
    "VireoEngine.Entity::get_ScreenImage",
    "VireoEngine.Entity::get_Collider",
    "VireoEngine.Entity::get_PlanarCollider",
    "VireoEngine.Entity::get_HingeJoint",
    "VireoEngine.Entity::get_SimpleParticleEmitter",
    "VireoEngine.Entity::get_ParticleSystem",
    "VireoEngine.Entity::get_Layer",
    "VireoEngine.Entity::set_Layer",
    "VireoEngine.Entity::get_IsActiveInTree",
    "VireoEngine.Entity::SetActive",
    "VireoEngine.Entity::get_IsActiveSelf",
    "VireoEngine.Entity::SetActiveInTree",
    "VireoEngine.Entity::get_Tag",
    "VireoEngine.Entity::set_Tag",
    "VireoEngine.Entity::HasTag",
    "VireoEngine.Entity::SendMessageToAncestors",
    "VireoEngine.Entity::SendMessage",
    "VireoEngine.Entity::SendMessageToDescendants",
    "VireoEngine.Entity::AddComponentByName",
    "VireoEngine.Entity::AddComponent",
    nullptr,
};

// The index pack expands to one getter thunk per row of the shared table. With 17 rows the entries
// are 10 before it, 17 getters, 14 after it and the closing null, 42 in all. More entries than 42
// do not compile, but fewer do, and the rest of the array is then filled with nulls.
template <size_t... Getters>
std::array<const void*, 42> entityBindingsFunctions(std::index_sequence<Getters...>) {
    return {
        entityBindingsFunction(&entityBindingsCreate),
        entityBindingsFunction(&entityBindingsFindAllWithTag),
        entityBindingsFunction(&entityBindingsFind),
        entityBindingsFunction(&entityBindingsGetComponent),
        entityBindingsFunction(&entityBindingsGetComponentByName),
        entityBindingsFunction(&entityBindingsGetStatic),
        entityBindingsFunction(&entityBindingsSetStatic),
        entityBindingsFunction(&entityBindingsComponentsIntoList),
        entityBindingsFunction(&entityBindingsComponents),
        entityBindingsFunction(&entityBindingsTransform),
        entityBindingsFunction(&entityBindingsFixedComponent<Getters>)...,
        entityBindingsFunction(&entityBindingsGetLayer),
        entityBindingsFunction(&entityBindingsSetLayer),
        entityBindingsFunction(&entityBindingsActiveInHierarchy),
        entityBindingsFunction(&entityBindingsSetActive),
        entityBindingsFunction(&entityBindingsActiveSelf),
        entityBindingsFunction(&entityBindingsSetActiveRecursively),
        entityBindingsFunction(&entityBindingsGetTag),
        entityBindingsFunction(&entityBindingsSetTag),
        entityBindingsFunction(&entityBindingsHasTag),
        entityBindingsFunction(&entityBindingsSendMessage<kEntityMessageUpwards>),
        entityBindingsFunction(&entityBindingsSendMessage<kEntityMessageToEntity>),
        entityBindingsFunction(&entityBindingsSendMessage<kEntityMessageBroadcast>),
        entityBindingsFunction(&entityBindingsAddComponentByName),
        entityBindingsFunction(&entityBindingsAddComponent),
        nullptr,
    };
}

// The sequence runs from 0 to the getter count less one, so a new row in the shared table adds a
// thunk by itself; its name and the size 42 have to be adjusted by hand.
const std::array<const void*, 42> kEntityBindingsFunctions =
    entityBindingsFunctions(std::make_index_sequence<kEntityFixedComponentGetterCount>());
// Guards the length of the name table only, closing null included; it cannot tell whether the
// order matches.
static_assert(sizeof(kEntityBindingsNames) / sizeof(kEntityBindingsNames[0]) == 42);

} // namespace

void registerEntityBindings() {
    // Both tables end in a null entry and are passed without a length, so the terminators have to
    // stay last and at the same position.
    registerBindingTable(kEntityBindingsNames, kEntityBindingsFunctions.data());
}

} // namespace vireo
