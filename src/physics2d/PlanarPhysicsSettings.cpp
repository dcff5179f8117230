#include "physics2d/PlanarPhysicsSettings.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"

namespace vireo {

template <typename Kind> void PlanarPhysicsSettings::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PlanarPhysicsSettings, PlanarPhysicsSettings::kClassName);

Object* createPlanarPhysicsSettingsObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(PlanarPhysicsSettings, label, label, mode);
}

void registerPlanarPhysicsSettingsClass() {
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(PlanarPhysicsSettings::kClassId, GlobalManager::kClassId,
                   PlanarPhysicsSettings::kClassName, static_cast<int32_t>(sizeof(PlanarPhysicsSettings)),
                   createPlanarPhysicsSettingsObject, false);
}

} // namespace vireo
