#pragma once
// EnableableComponent: the base of every component that a user can switch on and off (cameras, script
// behaviours, lights, physics and audio components). It keeps the user's wish (enabled, stored with the
// scene) and the resulting active state (enabled, and the owner entity active in the hierarchy), and turns
// every change of the active state into exactly one onEnable or onDisable call. Derived classes join the
// per-frame update lists (ComponentUpdateList.h) from onEnable and leave them from onDisable.

#include "serialize/ObjectTransfer.h"
#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

// The stored name of the enabled switch and its meta flags (a boolean value field).
inline constexpr char kEnabledFieldName[] = "enabled";
inline constexpr uint32_t kEnabledFieldMetaFlags = 0x101;

class EnableableComponent : public Component {
public:
    static constexpr int32_t kClassId = 8;
    static constexpr char kClassName[] = "EnableableComponent";

    // A new component is enabled and not active.
    EnableableComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    ~EnableableComponent() override = default;
    int32_t getClassId() const override { return kClassId; }

    // The class's awake is updateActiveState: the entity's activation pass awakes every component that
    // became active, so entity activation arrives here.
    void awake(int32_t mode) override { updateActiveState(mode); }
    // The entity left the active hierarchy, or the component is being destroyed on an active entity: the
    // active state ends (disableIfEnabled), so that every onEnable is matched by an onDisable.
    void onDeactivate(int32_t mode) override;

    // The per-frame operations the update lists call: update (update list and after-render list),
    // onFixedStep (fixed-step list) and postUpdate (post-update list). The base versions do nothing.
    virtual void update() {}
    virtual void onFixedStep() {}
    virtual void postUpdate() {}
    // Called once each time active turns 1, and once each time it turns 0; active has its new value
    // already when they run.
    virtual void onEnable() {}
    virtual void onDisable() {}

    // Nothing when value equals the enabled switch; otherwise stores it and recomputes the active state.
    virtual void setEnabled(bool value);
    bool isEnabled() const { return enabled; }
    bool isActive() const { return active; }

    // The component base's awake (the owner reference resolved), then the recomputation of the active
    // state.
    void updateActiveState(int32_t mode);
    // When active: active = false, then onDisable. Nothing otherwise.
    void disableIfEnabled();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // The user's wish; stored.
    bool enabled = true;
    // enabled, and the owner exists and is active in the hierarchy; changes only together with an onEnable
    // or onDisable call. Not stored.
    bool active = false;

private:
    // active := owner exists && owner active in the hierarchy && enabled, with the matching notification
    // when it changes.
    void refreshActiveState();
};

// Registers class 8 (abstract, no factory), registering Component first when it is missing.
void registerEnableableComponentClass();
// The class callbacks of class 8: the registration above, createComponentUpdateLists at start-up and
// destroyComponentUpdateLists at shutdown.
void registerEnableableComponentCallbacks();

} // namespace vireo
