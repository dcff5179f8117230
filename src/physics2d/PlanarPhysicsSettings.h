#pragma once
// The manager class of this subsystem that fill slots of the manager table. They carry no
// settings yet: the subsystem's own classes extend them as it grows.

#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

namespace vireo {

// The process-wide 2D physics settings.
class PlanarPhysicsSettings : public GlobalManager {
public:
    static constexpr int32_t kClassId = 19;
    static constexpr char kClassName[] = "PlanarPhysicsSettings";

    PlanarPhysicsSettings(MemoryLabel label, ObjectCreationMode mode) : GlobalManager(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

Object* createPlanarPhysicsSettingsObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 19 (its base first when missing).
void registerPlanarPhysicsSettingsClass();

} // namespace vireo
