#pragma once
// The network manager class, which fills its slot of the manager table. It carries no settings yet: the
// subsystem's own classes extend it as it grows. The session manager has its own header
// (NetworkSessionManager.h).

#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

namespace vireo {

// The engine's network layer.
class NetworkManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 149;
    static constexpr char kClassName[] = "NetworkManager";

    NetworkManager(MemoryLabel label, ObjectCreationMode mode) : GlobalManager(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

Object* createNetworkManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 149 (its base first when missing).
void registerNetworkManagerClass();

} // namespace vireo
