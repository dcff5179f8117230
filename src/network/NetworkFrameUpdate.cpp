// The per-frame operation of the network layer's managers, chosen by the manager's class.
#include "network/NetworkFrameUpdate.h"

#include "network/NetworkManager.h"
#include "network/NetworkSessionManager.h"

namespace vireo {

void updateNetworkManagerOfFrame(Object* manager) {
    if (manager == nullptr) {
        return;
    }
    switch (manager->getClassId()) {
    case NetworkManager::kClassId:
        static_cast<NetworkManager*>(manager)->update();
        break;
    case NetworkSessionManager::kClassId:
        static_cast<NetworkSessionManager*>(manager)->update();
        break;
    default:
        break;
    }
}

} // namespace vireo
