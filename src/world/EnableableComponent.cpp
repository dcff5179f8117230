/*
 * Reduces two inputs, the enabled switch and the owner entity's state in the hierarchy, to one
 * active flag, and notifies the derived class when that flag flips. Awake and setEnabled recompute
 * the flag through refreshActiveState, while deactivation goes straight to disableIfEnabled. Both
 * paths store the flag before they notify.
 */
#include "world/EnableableComponent.h"

#include "core/objects/ClassRegistry.h"
#include "world/ComponentUpdateList.h"
#include "world/entities/Entity.h"

namespace vireo {

void EnableableComponent::onDeactivate(int32_t mode) {
    (void)mode;
    // Neither the entity nor the switch is consulted here. enabled keeps its value, so a later
    // awake can turn the component on again.
    disableIfEnabled();
}

void EnableableComponent::setEnabled(bool value) {
    if (value == enabled) {
        return;
    }
    enabled = value;
    refreshActiveState();
}

void EnableableComponent::updateActiveState(int32_t mode) {
    Component::awake(mode);
    // Must come before the refresh, which treats an unresolved owner as inactive.
    resolveEntityReference();
    refreshActiveState();
}

void EnableableComponent::disableIfEnabled() {
    if (!active) {
        return;
    }
    active = false;
    onDisable();
}

void EnableableComponent::refreshActiveState() {
    Entity* entity = getEntity();
    const bool wanted = entity != nullptr && entity->isActiveInHierarchy() && enabled;
    if (wanted == active) {
        return;
    }
    // The state is stored before the notification runs, so a notification that switches the component
    // again sees the state it has to undo and produces the matching opposite call.
    active = wanted;
    if (wanted) {
        onEnable();
    } else {
        onDisable();
    }
}

template <typename Kind> void EnableableComponent::transfer(Kind& kind) {
    // active is left out because awake recomputes it from the loaded switch and the owner.
    Component::transfer(kind);
    kind.transfer(enabled, kEnabledFieldName, kEnabledFieldMetaFlags);
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(EnableableComponent, EnableableComponent::kClassName);

void registerEnableableComponentClass() {
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(EnableableComponent::kClassId, Component::kClassId, EnableableComponent::kClassName,
                   static_cast<int32_t>(sizeof(EnableableComponent)), nullptr, true);
}

void registerEnableableComponentCallbacks() {
    registerClassCallbacks(EnableableComponent::kClassId, registerEnableableComponentClass,
                           createComponentUpdateLists, nullptr, destroyComponentUpdateLists);
}

} // namespace vireo
