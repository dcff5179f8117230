#include "network/NetworkManagers.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"

namespace vireo {

template <typename Kind> void NetworkManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(NetworkManager, NetworkManager::kClassName);

Object* createNetworkManagerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(NetworkManager, label, label, mode);
}

void registerNetworkManagerClass() {
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(NetworkManager::kClassId, GlobalManager::kClassId, NetworkManager::kClassName,
                   static_cast<int32_t>(sizeof(NetworkManager)), createNetworkManagerObject, false);
}

} // namespace vireo
