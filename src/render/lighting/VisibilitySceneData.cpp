#include "render/lighting/VisibilitySceneData.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"

namespace vireo {

template <typename Kind> void VisibilitySceneData::transfer(Kind& kind) {
    SceneSettingsManager::transfer(kind);
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(VisibilitySceneData, VisibilitySceneData::kClassName);

Object* createVisibilitySceneDataObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(VisibilitySceneData, label, label, mode);
}

void registerVisibilitySceneDataClass() {
    if (findClassRecord(SceneSettingsManager::kClassId) == nullptr) {
        registerSceneSettingsManagerClass();
    }
    addClassRecord(VisibilitySceneData::kClassId, SceneSettingsManager::kClassId,
                   VisibilitySceneData::kClassName, static_cast<int32_t>(sizeof(VisibilitySceneData)),
                   createVisibilitySceneDataObject, false);
}

} // namespace vireo
