/*
 * Carries out the calls that scripts make on a component, most of them by acting on the entity
 * that owns it. An entry point usually turns the managed receiver into its native component, steps
 * to the owner through one shared helper that raises when there is none, and hands that owner to
 * the entity binding functions. Names and functions sit in two parallel tables matched by row, and
 * the getters for fixed component kinds are generated from an index, so the order of the name rows
 * decides which getter a script reaches. One row stands apart and changes the light limit of the
 * current quality level.
 */
#include "core/log/Log.h"
#include "resources/settings/GraphicsQualityLevels.h"
#include "scripting/ScriptEntityOperations.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"
#include "scripting/bindings/EntityBindingOperations.h"
#include "world/entities/Entity.h"

#include <array>
#include <utility>

namespace vireo {

namespace {

// The receiver's owner entity: a null or dead component raises the null-reference exception, a component
// without an owner the engine exception.
Entity* componentBindingsOwner(ManagedObject* self) {
    Component* component = resolveBindingReceiver<Component>(self);
    Entity* owner = component->getEntity();
    if (owner == nullptr) {
        // The raise leaves this function, so a caller that gets a result can use it without a null
        // check.
        raiseScriptException("The component is not attached to any entity");
    }
    return owner;
}

String componentBindingsText(ManagedString* text) {
    String converted;
    managedStringToString(converted, text);
    return converted;
}

ManagedObject* componentBindingsTransform(ManagedObject* self) {
    return entityBindingTransform(componentBindingsOwner(self));
}

// The index is a template parameter because a table row holds nothing but a function address, so
// each kind needs a function of its own. Getter 0 serves get_RigidBody and getter 2 serves
// get_Camera, counting from the row after get_Transform.
template <size_t Getter> ManagedObject* componentBindingsFixedComponent(ManagedObject* self) {
    return entityBindingFixedComponent(componentBindingsOwner(self), Getter);
}

// Does not use componentBindingsOwner: for a component without an owner, the null entity goes to
// bindingWrapperResult and no exception is raised here.
ManagedObject* componentBindingsEntity(ManagedObject* self) {
    return bindingWrapperResult(resolveBindingReceiver<Component>(self)->getEntity());
}

ManagedObject* componentBindingsGetComponent(ManagedObject* self, ManagedObject* type) {
    // Checked ahead of the receiver, so a call with both a null type and a dead component raises
    // the argument error.
    if (type == nullptr) {
        raiseArgumentError("The component type is null");
    }
    return entityBindingComponentOfType(componentBindingsOwner(self), type);
}

// Typed is the one difference between the GetComponentsUntyped and GetComponentsTyped rows; the
// other three switches are the same for both.
template <bool Typed> ManagedArray* componentBindingsComponents(ManagedObject* self, ManagedObject* type) {
    return entityBindingComponentsOfType(componentBindingsOwner(self), type, Typed, false, true, false);
}

void componentBindingsComponentsIntoList(ManagedObject* self, ManagedObject* type, ManagedObject* elementType,
                                         uint32_t hierarchy, uint32_t includeInactive, ManagedObject* list) {
    if (list == nullptr) {
        raiseArgumentError("The list to fill is null");
    }
    entityBindingComponentsIntoList(componentBindingsOwner(self), type, elementType,
                                    bindingBoolArgument(hierarchy), bindingBoolArgument(includeInactive),
                                    false, list);
}

// Reading is more lenient than writing: a component without an owner counts as inactive here,
// while componentBindingsSetActive raises for it.
uint8_t componentBindingsGetActive(ManagedObject* self) {
    Entity* owner = resolveBindingReceiver<Component>(self)->getEntity();
    return bindingBoolResult(owner != nullptr && owner->isActiveInHierarchy());
}

// Switches the whole owner entity, not this component alone.
void componentBindingsSetActive(ManagedObject* self, uint32_t value) {
    Entity* owner = componentBindingsOwner(self);
    if (bindingBoolArgument(value)) {
        owner->activate();
    } else {
        owner->deactivate(0);
    }
}

ManagedString* componentBindingsGetTag(ManagedObject* self) {
    return entityBindingTagName(componentBindingsOwner(self));
}

void componentBindingsSetTag(ManagedObject* self, ManagedString* tag) {
    // Resolved before the tag is looked up, so a component without an owner raises before the tag
    // text is examined.
    Entity* owner = componentBindingsOwner(self);
    owner->setTag(tagIndexFromScriptString(tag));
}

uint8_t componentBindingsHasTag(ManagedObject* self, ManagedString* tag) {
    Entity* owner = componentBindingsOwner(self);
    // Tags are compared as indices, so the script's text is turned into an index by the same
    // function that the setter uses.
    return bindingBoolResult(owner->getTag() == tagIndexFromScriptString(tag));
}

// Form is fixed per table row, which gives three script methods one body. The unnamed integer is
// part of the signature but has no effect on the send.
template <EntityMessageForm Form>
void componentBindingsSendMessage(ManagedObject* self, ManagedString* methodName, ManagedObject* value,
                                  int32_t) {
    // The owner is resolved before the name is converted: a raise must not skip the text's release.
    Entity* owner = componentBindingsOwner(self);
    const String name = componentBindingsText(methodName);
    entityBindingSendMessage(owner, Form, name, value);
}

// Stores the value into the current quality level's first integer option (its light limit); nothing is
// applied again.
void componentBindingsSetQualityLightLimit(int32_t value) {
    GraphicsQualityLevels* levels = getGraphicsQualityLevels();
    if (levels == nullptr) {
        VIREO_REPORT_ERROR("There are no graphics quality levels to change");
        return;
    }
    levels->setRenderLightLimit(value);
}

// Brings functions of different signatures to one pointer type so that they fit into one array.
// The signature is lost on the way, so the compiler cannot check that a row's function takes what
// its script method passes.
template <typename Function> const void* componentBindingsFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

// Row i belongs to row i of kComponentBindingsFunctions. The rows from get_RigidBody to
// get_ParticleSystem have to follow the index order of the fixed component getters, one row for
// each index.
const char* const kComponentBindingsNames[] = {
    "VireoEngine.Component::get_Transform",
    "VireoEngine.Component::get_RigidBody",
    "VireoEngine.Component::get_PlanarRigidBody",
    "VireoEngine.Component::get_Camera",
    "VireoEngine.Component::get_Light",
    "VireoEngine.Component::get_SimpleAnimation",
    "VireoEngine.Component::get_SteadyForce",
    "VireoEngine.Component::get_Renderer",
    "VireoEngine.Component::get_AudioSource",
    "VireoEngine.Component::get_ScreenLabel",
    "VireoEngine.Component::get_Replication",
    "VireoEngine.Component::get_ScreenGuiElement",
    "VireoEngine.Component::get_ScreenImage",
    "VireoEngine.Component::get_Collider",
    "VireoEngine.Component::get_PlanarCollider",
    "VireoEngine.Component::get_HingeJoint",
    "VireoEngine.Component::get_SimpleParticleEmitter",
    "VireoEngine.Component::get_ParticleSystem",
    "VireoEngine.Component::get_Entity",
    "VireoEngine.Component::GetComponent",
    "VireoEngine.Component::GetComponentsUntyped",
    "VireoEngine.Component::GetComponentsTyped",
    "VireoEngine.Component::GetComponentsIntoList",
    "VireoEngine.Component::get_Active",
    "VireoEngine.Component::set_Active",
    "VireoEngine.Component::get_Tag",
    "VireoEngine.Component::set_Tag",
    "VireoEngine.Component::HasTag",
    "VireoEngine.Component::SendMessageToAncestors",
    "VireoEngine.Component::SendMessage",
    "VireoEngine.Component::SendMessageToDescendants",
    "VireoEngine.CurrentQualityLevel::SetLightLimit",
    nullptr,
};
// Includes the closing null: 32 names and the null make 33, which is also the length of the
// function array.
inline constexpr size_t kComponentBindingsRowCount = sizeof(kComponentBindingsNames) / sizeof(const char*);

// The pack expands in place between the transform row and the entity row: indices 0, 1, 2 become
// componentBindingsFixedComponent<0>, <1>, <2>. More functions than names do not fit the array and
// fail to compile; fewer compile, with the remaining entries filled with null.
template <size_t... Getters>
std::array<const void*, kComponentBindingsRowCount>
componentBindingsFunctions(std::index_sequence<Getters...>) {
    return {
        componentBindingsFunction(&componentBindingsTransform),
        componentBindingsFunction(&componentBindingsFixedComponent<Getters>)...,
        componentBindingsFunction(&componentBindingsEntity),
        componentBindingsFunction(&componentBindingsGetComponent),
        componentBindingsFunction(&componentBindingsComponents<false>),
        componentBindingsFunction(&componentBindingsComponents<true>),
        componentBindingsFunction(&componentBindingsComponentsIntoList),
        componentBindingsFunction(&componentBindingsGetActive),
        componentBindingsFunction(&componentBindingsSetActive),
        componentBindingsFunction(&componentBindingsGetTag),
        componentBindingsFunction(&componentBindingsSetTag),
        componentBindingsFunction(&componentBindingsHasTag),
        componentBindingsFunction(&componentBindingsSendMessage<kEntityMessageUpwards>),
        componentBindingsFunction(&componentBindingsSendMessage<kEntityMessageToEntity>),
        componentBindingsFunction(&componentBindingsSendMessage<kEntityMessageBroadcast>),
        componentBindingsFunction(&componentBindingsSetQualityLightLimit),
        nullptr,
    };
}

// A new fixed kind raises the getter count and needs its name directly after get_ParticleSystem.
// With the name at the end of the table instead, the lengths would still agree, but get_Entity
// would be paired with the new getter.
const std::array<const void*, kComponentBindingsRowCount> kComponentBindingsFunctions =
    componentBindingsFunctions(std::make_index_sequence<kEntityFixedComponentGetterCount>());

} // namespace

void registerComponentOwnerBindings() {
    registerBindingTable(kComponentBindingsNames, kComponentBindingsFunctions.data());
}

} // namespace vireo
