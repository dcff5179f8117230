/*
 * Creates the marker component, transfers its inherited fields and registers its class under
 * Component.
 */
#include "particles/simple/EmptyMarkerComponent.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"

namespace vireo {

Object* EmptyMarkerComponent::create(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(EmptyMarkerComponent, label, label, mode);
}

// The component's fields alone; the remap transfer thereby passes on only the owner-entity reference.
template <typename Kind> void EmptyMarkerComponent::transfer(Kind& kind) {
    Component::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(EmptyMarkerComponent, EmptyMarkerComponent::kClassName);

void registerEmptyMarkerComponentClass() {
    // The base record must exist before class 17 names it as parent; the lookup avoids registering
    // Component a second time.
    if (findClassRecord(Component::kClassId) == nullptr) {
        registerComponentClass();
    }
    addClassRecord(EmptyMarkerComponent::kClassId, Component::kClassId, EmptyMarkerComponent::kClassName,
                   static_cast<int32_t>(sizeof(EmptyMarkerComponent)), &EmptyMarkerComponent::create, false);
}

void registerEmptyMarkerComponentCallbacks() {
    // Only hands over the registration function; the class record is added when that function
    // runs. The three other callbacks stay null.
    registerClassCallbacks(EmptyMarkerComponent::kClassId, registerEmptyMarkerComponentClass, nullptr,
                           nullptr, nullptr);
}

} // namespace vireo
