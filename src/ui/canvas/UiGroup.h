#pragma once
// UiGroup (class 225): fades a whole branch of a UI hierarchy. The effective opacity of an element is the
// product of the factors of the enabled groups on its entity and above it, up to its canvas; a group can
// cut the chain so that no group above it applies. Every change is broadcast down the branch as
// kUiGroupChangedMessage, and the UI geometry renderers below recompute their alpha.

#include "world/EnableableComponent.h"
#include "world/entities/ComponentMessages.h"

#include <cstdint>

namespace vireo {

class Transform;

// Sent down a branch when a group above changed (no argument).
extern MessageIdentifier kUiGroupChangedMessage;

class UiGroup : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 225;
    static constexpr char kClassName[] = "UiGroup";

    UiGroup(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode) {}
    int32_t getClassId() const override { return kClassId; }
    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    // The active-state update, then notifyChanged (except for a load that copied fields).
    void awake(int32_t mode) override;
    void onEnable() override { notifyChanged(); }
    void onDisable() override { notifyChanged(); }
    // The load check: the stored alpha clamped.
    void validate() override { clampAlpha(); }

    // Equal to the stored value: nothing. Otherwise clamped into [0, 1] (a NaN becomes 0), stored and
    // notified.
    void setAlpha(float value);
    void setScriptFlagA(bool value);
    void setScriptFlagB(bool value);
    void setIgnoreParentGroups(bool value);
    float getAlpha() const { return alpha; }
    bool getScriptFlagA() const { return scriptFlagA != 0; }
    bool getScriptFlagB() const { return scriptFlagB != 0; }
    bool getIgnoreParentGroups() const { return ignoreParentGroups != 0; }
    // Clamps the stored alpha (after a load) without notifying.
    void clampAlpha();
    // Broadcasts kUiGroupChangedMessage down the branch when the entity is active in the hierarchy.
    void notifyChanged();

    // The product of the enabled groups' factors from start upward, stopping before stop (null: the top),
    // times initial -- unless a group that ignores its parents cuts the chain, which returns the product
    // so far without initial.
    static float effectiveAlpha(Transform* start, Transform* stop, float initial);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    float alpha = 1.0f;
    uint8_t scriptFlagA = 1;
    uint8_t scriptFlagB = 1;
    uint8_t ignoreParentGroups = 0;
};

void registerUiGroupClass();
// The init step of class 225: its hierarchy-change handler.
void initializeUiGroupClass();

} // namespace vireo
