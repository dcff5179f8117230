#pragma once
// The manager class of this subsystem that fill slots of the manager table. They carry no
// settings yet: the subsystem's own classes extend them as it grows.

#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

namespace vireo {

// The process-wide 3D physics settings and world.
class PhysicsManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 55;
    static constexpr char kClassName[] = "PhysicsManager";

    PhysicsManager(MemoryLabel label, ObjectCreationMode mode) : GlobalManager(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

Object* createPhysicsManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 55 (its base first when missing).
void registerPhysicsManagerClass();

} // namespace vireo
