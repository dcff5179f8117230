#include "render/lighting/VisibilitySceneData.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ObjectReferenceTransfers.h"

namespace vireo {

VisibilitySceneData::VisibilitySceneData(MemoryLabel label, ObjectCreationMode mode)
    : SceneSettingsManager(label, mode), occlusionBytes(label), staticRenderers(label), portals(label) {}

template <typename Kind> void VisibilitySceneData::transfer(Kind& kind) {
    SceneSettingsManager::transfer(kind);
    uint32_t size = static_cast<uint32_t>(occlusionBytes.size());
    kind.transferDataBlockSize(size, "occlusionData");
    if constexpr (Kind::kIsReading) {
        occlusionBytes.clear();
        occlusionBytes.resize(size);
    }
    kind.transferDataBlockBytes(size, occlusionBytes.data());
    transferObjectReferenceList(kind, staticRenderers, "staticRenderers", "ObjectReference<Renderer>");
    transferObjectReferenceList(kind, portals, "portals", "ObjectReference<VisibilityPortal>");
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
