/*
 * Keeps a scene's stored occlusion bytes next to the usable block loaded from them. Reading
 * replaces the bytes and then rebuilds the block, which stays only if both checks accept it; after
 * a rebuild occlusionData is therefore either null or checked. A block the renderer scene may have
 * bound is given up through releaseOcclusionData, which makes the scene let go before the memory
 * is released.
 */
#include "render/lighting/VisibilitySceneData.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "culling/VisibilityData.h"
#include "culling/VisibilityLayout.h"
#include "render/lighting/RendererScene.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "world/entities/ManagerTable.h"

namespace vireo {

VisibilitySceneData::VisibilitySceneData(MemoryLabel label, ObjectCreationMode mode)
    : SceneSettingsManager(label, mode), occlusionBytes(label), staticRenderers(label), portals(label) {}

VisibilitySceneData::~VisibilitySceneData() {
    releaseOcclusionData();
}

void VisibilitySceneData::awake(int32_t mode) {
    SceneSettingsManager::awake(mode);
    // The rebuild invalidates the scene only if it was using the old block. On a first load there
    // is no old block, so this call is what makes the scene drop its earlier state.
    if (RendererScene* scene = getRendererScene()) {
        scene->invalidate();
    }
}

void VisibilitySceneData::releaseOcclusionData() {
    if (occlusionData == nullptr) {
        return;
    }
    // The scene's runtime reads the block in place: it lets go first.
    RendererScene* scene = getRendererScene();
    // A scene bound to some other block is left alone, so releasing this one does not disturb it.
    if (scene != nullptr && scene->usesOcclusionData(occlusionData)) {
        scene->invalidate();
    }
    releaseVisibilityData(occlusionData);
    // The null makes a repeated call return at once, as when the destructor follows an explicit
    // release.
    occlusionData = nullptr;
}

void VisibilitySceneData::rebuildOcclusionData() {
    releaseOcclusionData();
    if (occlusionBytes.empty()) {
        return;
    }
    occlusionData = loadVisibilityDataFromMemory(occlusionBytes.data(), occlusionBytes.size());
    // The layout is checked here as well so that damaged data is dropped once, with a warning, rather than
    // leaving the runtime unbound.
    if (checkVisibilityData(occlusionData) != kVisibilityDataOk || !checkVisibilityLayout(*occlusionData)) {
        VIREO_REPORT("The scene's occlusion data is damaged or of another version; the scene is culled "
                     "without it",
                     kDiagnosticWarning, getInstanceId());
        // The scene cannot have bound a block created in this call, so it goes without an
        // invalidate. occlusionBytes stays as read, and a later write stores the same bytes again.
        releaseVisibilityData(occlusionData);
        occlusionData = nullptr;
    }
}

template <typename Kind> void VisibilitySceneData::transfer(Kind& kind) {
    SceneSettingsManager::transfer(kind);
    // When writing, this is the size stored; when reading, the transfer replaces it, and the array
    // must be resized to it before the bytes arrive. A stored size of 0 leaves the array empty,
    // and the rebuild then ends with no block.
    uint32_t size = static_cast<uint32_t>(occlusionBytes.size());
    kind.transferDataBlockSize(size, "occlusionData");
    if constexpr (Kind::kIsReading) {
        occlusionBytes.clear();
        occlusionBytes.resize(size);
    }
    kind.transferDataBlockBytes(size, occlusionBytes.data());
    transferObjectReferenceList(kind, staticRenderers, "staticRenderers", "ObjectReference<Renderer>");
    transferObjectReferenceList(kind, portals, "portals", "ObjectReference<VisibilityPortal>");
    if constexpr (Kind::kIsReading) {
        rebuildOcclusionData();
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(VisibilitySceneData, VisibilitySceneData::kClassName);

VisibilitySceneData* getVisibilitySceneData() {
    // The cast is unchecked: the slot must hold a VisibilitySceneData or null.
    return static_cast<VisibilitySceneData*>(getManagerFromTable(kManagerSlotVisibility));
}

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
