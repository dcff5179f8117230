/*
 * Holds the friction and bounciness of 2D colliders and keeps both between 0 and kPlanarHugeValue.
 * The setters and validate share one clamp, so values set at run time and loaded ones obey the
 * same range. The transfer moves the raw numbers, so a loaded value is in range only once validate
 * has run.
 */
#include "physics2d/PlanarPhysicsMaterial.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "physics2d/PlanarPhysicsConstants.h"

namespace vireo {

namespace {

// The type-tree flag of both values.
constexpr uint32_t kPlanarMaterialValueMetaFlags = 0x800;

Object* createPlanarPhysicsMaterialObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(PlanarPhysicsMaterial, label, label, mode);
}

} // namespace

float clampPlanarMaterialValue(float value) {
    // A NaN fails both comparisons and comes back as it was; -0.5 becomes 0 and infinity becomes
    // 100000.
    if (value < 0.0f) {
        return 0.0f;
    }
    if (value > kPlanarHugeValue) {
        return kPlanarHugeValue;
    }
    return value;
}

void PlanarPhysicsMaterial::reset() {
    NamedAsset::reset();
    friction = kDefaultFriction;
    bounciness = 0.0f;
}

void PlanarPhysicsMaterial::validate() {
    friction = clampPlanarMaterialValue(friction);
    bounciness = clampPlanarMaterialValue(bounciness);
}

void PlanarPhysicsMaterial::setFriction(float value) {
    friction = clampPlanarMaterialValue(value);
}

void PlanarPhysicsMaterial::setBounciness(float value) {
    bounciness = clampPlanarMaterialValue(value);
}

template <typename Kind> void PlanarPhysicsMaterial::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    kind.transfer(friction, "friction", kPlanarMaterialValueMetaFlags);
    kind.transfer(bounciness, "bounciness", kPlanarMaterialValueMetaFlags);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarPhysicsMaterial, PlanarPhysicsMaterial::kClassName);

void registerPlanarPhysicsMaterialClass() {
    // The class record names its base by id, so the base is registered first; the check keeps it
    // from being registered twice.
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(PlanarPhysicsMaterial::kClassId, NamedAsset::kClassId, PlanarPhysicsMaterial::kClassName,
                   static_cast<int32_t>(sizeof(PlanarPhysicsMaterial)), createPlanarPhysicsMaterialObject,
                   false);
}

} // namespace vireo
