/*
 * Ties the session manager to the object system: its class record names a factory function that
 * creates instances, and its transfer adds no fields to those of the base manager.
 */
#include "network/NetworkManagers.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"

namespace vireo {

template <typename Kind> void NetworkSessionManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NetworkSessionManager, NetworkSessionManager::kClassName);

Object* createNetworkSessionManagerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NetworkSessionManager, label, label, mode);
}

void registerNetworkSessionManagerClass() {
    // The new record names the base class as its parent, so that class is registered first if it
    // has no record yet.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(NetworkSessionManager::kClassId, GlobalManager::kClassId,
                   NetworkSessionManager::kClassName, static_cast<int32_t>(sizeof(NetworkSessionManager)),
                   createNetworkSessionManagerObject, false);
}

} // namespace vireo
