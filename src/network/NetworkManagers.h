#pragma once
// The manager classes of this subsystem that fill slots of the manager table: the network manager
// (NetworkManager.h) and the session manager, which carries no settings yet.

#include "network/NetworkManager.h"
#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

namespace vireo {

// The network sessions of the game.
class NetworkSessionManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 155;
    static constexpr char kClassName[] = "NetworkSessionManager";

    NetworkSessionManager(MemoryLabel label, ObjectCreationMode mode) : GlobalManager(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

Object* createNetworkSessionManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 155 (its base first when missing).
void registerNetworkSessionManagerClass();

} // namespace vireo
