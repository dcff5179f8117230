#pragma once
// PlanarPhysicsMaterial (class 62, a named asset): the friction and bounciness of 2D colliders. The values
// reach Box2D when a collider builds its fixtures; a change does not touch existing fixtures.

#include "serialize/ObjectTransfer.h"
#include "world/entities/NamedAsset.h"

#include <cstdint>

namespace vireo {

class PlanarPhysicsMaterial : public NamedAsset {
public:
    static constexpr int32_t kClassId = 62;
    static constexpr char kClassName[] = "PlanarPhysicsMaterial";

    PlanarPhysicsMaterial(MemoryLabel label, ObjectCreationMode mode) : NamedAsset(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    // Both values clamped to [0, kPlanarHugeValue] (a NaN stays).
    void validate() override;

    float getFriction() const { return friction; }
    float getBounciness() const { return bounciness; }
    void setFriction(float value);
    void setBounciness(float value);

    VIREO_DECLARE_OBJECT_TRANSFERS();

    float friction = 0.4f;
    float bounciness = 0.0f;
};

// Below 0: 0; above kPlanarHugeValue: kPlanarHugeValue; anything else (NaN too) unchanged.
float clampPlanarMaterialValue(float value);

void registerPlanarPhysicsMaterialClass();

} // namespace vireo
