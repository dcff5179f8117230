#include "physics/PhysicsManager.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"

namespace vireo {

template <typename Kind> void PhysicsManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PhysicsManager, PhysicsManager::kClassName);

Object* createPhysicsManagerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(PhysicsManager, label, label, mode);
}

void registerPhysicsManagerClass() {
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(PhysicsManager::kClassId, GlobalManager::kClassId, PhysicsManager::kClassName,
                   static_cast<int32_t>(sizeof(PhysicsManager)), createPhysicsManagerObject, false);
}

} // namespace vireo
