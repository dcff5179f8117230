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

template <size_t Getter> ManagedObject* componentBindingsFixedComponent(ManagedObject* self) {
    return entityBindingFixedComponent(componentBindingsOwner(self), Getter);
}

ManagedObject* componentBindingsEntity(ManagedObject* self) {
    return bindingWrapperResult(resolveBindingReceiver<Component>(self)->getEntity());
}

ManagedObject* componentBindingsGetComponent(ManagedObject* self, ManagedObject* type) {
    if (type == nullptr) {
        raiseArgumentError("The component type is null");
    }
    return entityBindingComponentOfType(componentBindingsOwner(self), type);
}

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

uint8_t componentBindingsGetActive(ManagedObject* self) {
    Entity* owner = resolveBindingReceiver<Component>(self)->getEntity();
    return bindingBoolResult(owner != nullptr && owner->isActiveInHierarchy());
}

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
    Entity* owner = componentBindingsOwner(self);
    owner->setTag(tagIndexFromScriptString(tag));
}

uint8_t componentBindingsCompareTag(ManagedObject* self, ManagedString* tag) {
    Entity* owner = componentBindingsOwner(self);
    return bindingBoolResult(owner->getTag() == tagIndexFromScriptString(tag));
}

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

template <typename Function> const void* componentBindingsFunction(Function function) {
    return reinterpret_cast<const void*>(function);
}

const char* const kComponentBindingsNames[] = {
    "VireoEngine.Component::get_transform",
    "VireoEngine.Component::get_rigidBody",
    "VireoEngine.Component::get_planarRigidBody",
    "VireoEngine.Component::get_camera",
    "VireoEngine.Component::get_light",
    "VireoEngine.Component::get_simpleAnimation",
    "VireoEngine.Component::get_steadyForce",
    "VireoEngine.Component::get_renderer",
    "VireoEngine.Component::get_audioSource",
    "VireoEngine.Component::get_screenLabel",
    "VireoEngine.Component::get_replication",
    "VireoEngine.Component::get_screenGuiElement",
    "VireoEngine.Component::get_screenImage",
    "VireoEngine.Component::get_collider",
    "VireoEngine.Component::get_planarCollider",
    "VireoEngine.Component::get_hingeJoint",
    "VireoEngine.Component::get_simpleParticleEmitter",
    "VireoEngine.Component::get_particleSystem",
    "VireoEngine.Component::get_entity",
    "VireoEngine.Component::GetComponent",
    "VireoEngine.Component::GetComponentsUntyped",
    "VireoEngine.Component::GetComponentsTyped",
    "VireoEngine.Component::GetComponentsForListInternal",
    "VireoEngine.Component::get_active",
    "VireoEngine.Component::set_active",
    "VireoEngine.Component::get_tag",
    "VireoEngine.Component::set_tag",
    "VireoEngine.Component::CompareTag",
    "VireoEngine.Component::SendMessageUpwards",
    "VireoEngine.Component::SendMessage",
    "VireoEngine.Component::BroadcastMessage",
    "VireoEngine.CurrentQualityLevel::SetLightLimit",
    nullptr,
};
inline constexpr size_t kComponentBindingsRowCount = sizeof(kComponentBindingsNames) / sizeof(const char*);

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
        componentBindingsFunction(&componentBindingsCompareTag),
        componentBindingsFunction(&componentBindingsSendMessage<kEntityMessageUpwards>),
        componentBindingsFunction(&componentBindingsSendMessage<kEntityMessageToEntity>),
        componentBindingsFunction(&componentBindingsSendMessage<kEntityMessageBroadcast>),
        componentBindingsFunction(&componentBindingsSetQualityLightLimit),
        nullptr,
    };
}

const std::array<const void*, kComponentBindingsRowCount> kComponentBindingsFunctions =
    componentBindingsFunctions(std::make_index_sequence<kEntityFixedComponentGetterCount>());

} // namespace

void registerComponentOwnerBindings() {
    registerBindingTable(kComponentBindingsNames, kComponentBindingsFunctions.data());
}

} // namespace vireo
