#pragma once
// EmptyMarkerComponent (class 17): a component with no fields of its own and no behaviour. Its presence on
// an entity is the information; other code finds it by its class id. The stored form is the component's
// own (the owner entity).

#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

class EmptyMarkerComponent : public Component {
public:
    static constexpr int32_t kClassId = 17;
    static constexpr char kClassName[] = "EmptyMarkerComponent";

    EmptyMarkerComponent(MemoryLabel label, ObjectCreationMode mode) : Component(label, mode) {}
    ~EmptyMarkerComponent() override = default;
    int32_t getClassId() const override { return kClassId; }

    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

// Adds class 17 (registering Component first when it is missing).
void registerEmptyMarkerComponentClass();
// The class callbacks of class 17: the registration above, nothing else.
void registerEmptyMarkerComponentCallbacks();

} // namespace vireo
