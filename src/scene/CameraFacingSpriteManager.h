#pragma once
// The manager class of slot 6 of the manager table (class 30), one of the essential managers that every
// start-up data holds. It carries no settings yet: the subsystem's own code extends it as it grows.

#include "core/entities/ManagerBase.h"
#include "serialize/ObjectTransfer.h"

namespace vireo {

class CameraFacingSpriteManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 30;
    static constexpr char kClassName[] = "CameraFacingSpriteManager";

    CameraFacingSpriteManager(MemoryLabel label, ObjectCreationMode mode) : GlobalManager(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

Object* createCameraFacingSpriteManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 30 (its base first when missing).
void registerCameraFacingSpriteManagerClass();

} // namespace vireo
