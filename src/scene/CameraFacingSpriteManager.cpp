/*
 * Ties the manager class to the object system: its transfer functions, its creation function and
 * its class record, which names that creation function.
 */
#include "scene/CameraFacingSpriteManager.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"

namespace vireo {

// Adds no field of its own, so the stored data is exactly what the base transfers.
template <typename Kind> void CameraFacingSpriteManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(CameraFacingSpriteManager, CameraFacingSpriteManager::kClassName);

Object* createCameraFacingSpriteManagerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(CameraFacingSpriteManager, label, label, mode);
}

void registerCameraFacingSpriteManagerClass() {
    // The base needs its record before the derived class names it as parent; the test avoids
    // registering it twice.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(CameraFacingSpriteManager::kClassId, GlobalManager::kClassId,
                   CameraFacingSpriteManager::kClassName,
                   static_cast<int32_t>(sizeof(CameraFacingSpriteManager)),
                   createCameraFacingSpriteManagerObject, false);
}

} // namespace vireo
