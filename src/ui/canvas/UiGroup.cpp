/*
 * No combined opacity is stored here: a change only sends a message down the branch, and
 * effectiveAlpha walks up the parents afresh each time it is called. The setters, enabling,
 * disabling, awake and a hierarchy change all go through notifyChanged, which stays silent while
 * the entity is inactive. clampAlpha alters the factor without a message. effectiveAlpha does not
 * clamp, so it relies on setAlpha and the load check to keep each factor in [0, 1].
 */
#include "ui/canvas/UiGroup.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <cmath>

namespace vireo {

MessageIdentifier kUiGroupChangedMessage("uiGroupChanged");

namespace {

constexpr char kUiGroupAlphaFieldName[] = "alpha";
constexpr char kUiGroupFlagAFieldName[] = "interactable";
constexpr char kUiGroupFlagBFieldName[] = "blocksRaycasts";
constexpr char kUiGroupIgnoreFieldName[] = "ignoreParentGroups";
// The alpha's meta flag in the stored form.
constexpr uint32_t kUiGroupAlphaMetaFlags = 0x800;

// Into [0, 1]; a NaN is no opacity at all.
float uiGroupClamp(float value) {
    // Negated because every comparison with a NaN is false: a plain value <= 0 test would let the
    // NaN through and return it.
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value > 1.0f ? 1.0f : value;
}

// After a move in the hierarchy other groups may lie above, so the branch has to recompute
// although no factor of this group changed.
int uiGroupHierarchyChangedHandler(Object* component, int, MessageData*) {
    static_cast<UiGroup*>(component)->notifyChanged();
    return 1;
}

} // namespace

Object* UiGroup::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(UiGroup, label, label, mode);
}

void UiGroup::awake(int32_t mode) {
    updateActiveState(mode);
    // Both bits must be set to skip the broadcast; a mode with just one of them still notifies.
    if ((mode & kAwakeLoadedOnMainThread) != 0 && (mode & kAwakeFieldsCopied) != 0) {
        return;
    }
    notifyChanged();
}

void UiGroup::setAlpha(float value) {
    if (value == alpha) {
        return;
    }
    alpha = uiGroupClamp(value);
    notifyChanged();
}

void UiGroup::setScriptFlagA(bool value) {
    if ((scriptFlagA != 0) != value) {
        scriptFlagA = value ? 1 : 0;
        notifyChanged();
    }
}

void UiGroup::setScriptFlagB(bool value) {
    if ((scriptFlagB != 0) != value) {
        scriptFlagB = value ? 1 : 0;
        notifyChanged();
    }
}

void UiGroup::setIgnoreParentGroups(bool value) {
    if ((ignoreParentGroups != 0) != value) {
        ignoreParentGroups = value ? 1 : 0;
        notifyChanged();
    }
}

void UiGroup::clampAlpha() {
    alpha = uiGroupClamp(alpha);
}

void UiGroup::notifyChanged() {
    Entity* entity = getEntity();
    if (entity == nullptr || !entity->isActiveInHierarchy()) {
        return;
    }
    if (auto* transform = static_cast<Transform*>(entity->getTransform())) {
        MessageData data;
        transform->sendMessageToHierarchy(kUiGroupChangedMessage, &data);
    }
}

float UiGroup::effectiveAlpha(Transform* start, Transform* stop, float initial) {
    float product = 1.0f;
    int32_t depth = 0;
    for (Transform* t = start; t != nullptr && t != stop && depth < kTransformMaxHierarchyDepth;
         t = t->getParent(), ++depth) {
        Entity* entity = t->getEntity();
        auto* group =
            entity != nullptr ? static_cast<UiGroup*>(entity->findComponentByClassId(kClassId)) : nullptr;
        // The continue still runs the loop's step to the parent, so a disabled group neither fades
        // nor cuts the chain, even with ignoreParentGroups set.
        if (group == nullptr || !group->enabled) {
            continue;
        }
        product *= group->alpha;
        // Tested after the multiplication, so the cutting group's own factor counts. With 0.5 on
        // the element, 0.8 on its parent and initial 0.9 the result is 0.36; if the parent's group
        // ignores its parents, it is 0.4.
        if (group->ignoreParentGroups != 0) {
            return product;
        }
    }
    return product * initial;
}

template <typename Kind> void UiGroup::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
    kind.transfer(alpha, kUiGroupAlphaFieldName, kUiGroupAlphaMetaFlags);
    kind.transfer(scriptFlagA, kUiGroupFlagAFieldName, 0);
    kind.transfer(scriptFlagB, kUiGroupFlagBFieldName, 0);
    kind.transfer(ignoreParentGroups, kUiGroupIgnoreFieldName, 0);
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(UiGroup, UiGroup::kClassName);

void registerUiGroupClass() {
    // The base class record must exist before a class that names it as its parent is added, and
    // another class may have registered it already.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(UiGroup::kClassId, EnableableComponent::kClassId, UiGroup::kClassName,
                   static_cast<int32_t>(sizeof(UiGroup)), &UiGroup::create, false);
}

void initializeUiGroupClass() {
    registerMessageHandler(UiGroup::kClassId, kTransformHierarchyChangedMessage,
                           uiGroupHierarchyChangedHandler, kMessageParameterNone);
}

} // namespace vireo
