#include "audio/AudioManager.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"

namespace vireo {

template <typename Kind> void AudioManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(AudioManager, AudioManager::kClassName);

Object* createAudioManagerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(AudioManager, label, label, mode);
}

void registerAudioManagerClass() {
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(AudioManager::kClassId, GlobalManager::kClassId, AudioManager::kClassName,
                   static_cast<int32_t>(sizeof(AudioManager)), createAudioManagerObject, false);
}

} // namespace vireo
