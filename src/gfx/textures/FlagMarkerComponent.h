#pragma once
// FlagMarkerComponent: a switchable component without data or behaviour of its own. Its presence on an
// entity, and whether it is enabled, is the information; other code finds it by its class id.

#include "world/EnableableComponent.h"

#include <cstdint>

namespace vireo {

class FlagMarkerComponent : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 220;
    static constexpr char kClassName[] = "FlagMarker";

    FlagMarkerComponent(MemoryLabel label, ObjectCreationMode mode) : EnableableComponent(label, mode) {}
    ~FlagMarkerComponent() override = default;
    int32_t getClassId() const override { return kClassId; }

    static Object* create(MemoryLabel label, ObjectCreationMode mode);

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

// Adds class 220 (registering EnableableComponent first when it is missing).
void registerFlagMarkerComponentClass();
// The class callbacks of class 220: the registration above.
void registerFlagMarkerComponentCallbacks();

} // namespace vireo
