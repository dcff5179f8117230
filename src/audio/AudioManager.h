#pragma once
// The manager class of this subsystem that fill slots of the manager table. They carry no
// settings yet: the subsystem's own classes extend them as it grows.

#include "serialize/ObjectTransfer.h"
#include "world/entities/ManagerBase.h"

namespace vireo {

// The process-wide audio settings and the audio engine's owner.
class AudioManager : public GlobalManager {
public:
    static constexpr int32_t kClassId = 11;
    static constexpr char kClassName[] = "AudioManager";

    AudioManager(MemoryLabel label, ObjectCreationMode mode) : GlobalManager(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

Object* createAudioManagerObject(MemoryLabel label, ObjectCreationMode mode);
// Registers class 11 (its base first when missing).
void registerAudioManagerClass();

} // namespace vireo
