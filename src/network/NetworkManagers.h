#pragma once
// The manager classes of this subsystem that fill slots of the manager table. They carry no
// settings yet: the subsystem's own classes extend them as it grows.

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
