/*
 * Makes class 220 known to the class registry and supplies the function that creates its
 * instances. The callbacks registration only hands over registerFlagMarkerComponentClass, which in
 * turn records the class under its parent with its name, size and creator.
 */
#include "gfx/textures/FlagMarkerComponent.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"

namespace vireo {

Object* FlagMarkerComponent::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(FlagMarkerComponent, label, label, mode);
}

// The base's fields inside a node of this class: the stored form is the enabled switch alone.
template <typename Kind> void FlagMarkerComponent::transfer(Kind& kind) {
    EnableableComponent::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(FlagMarkerComponent, FlagMarkerComponent::kClassName);

void registerFlagMarkerComponentClass() {
    // The record added below names EnableableComponent as parent, so that class must be registered
    // first; the lookup avoids registering it twice.
    if (findClassRecord(EnableableComponent::kClassId) == nullptr) {
        registerEnableableComponentClass();
    }
    addClassRecord(FlagMarkerComponent::kClassId, EnableableComponent::kClassId,
                   FlagMarkerComponent::kClassName, static_cast<int32_t>(sizeof(FlagMarkerComponent)),
                   &FlagMarkerComponent::create, false);
}

void registerFlagMarkerComponentCallbacks() {
    registerClassCallbacks(FlagMarkerComponent::kClassId, registerFlagMarkerComponentClass, nullptr, nullptr,
                           nullptr);
}

} // namespace vireo
