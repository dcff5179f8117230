/*
 * Keeps the renderers that each camera uses for a terrain in step with the terrain's data.
 * getOrCreateCameraEntry finds or builds the patch, tree and detail renderers of the current
 * camera, and pruneCameraEntries drops them once they are idle or their camera is gone. Data
 * changes arrive through onTerrainDataChanged, which either destroys the entries at once or
 * collects bits for applyPendingChanges; instance and height edits made through a record update
 * its entries directly. Live records also form a linked chain, through which a dying record is
 * removed from the neighbour links of the others.
 */
#include "terrain/render/TerrainRuntime.h"

#include "core/memory/MemoryManager.h"
#include "math/ModuleInterfaceSlots.h"
#include "render/Camera.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "terrain/TerrainDataAsset.h"
#include "terrain/TerrainMemory.h"
#include "terrain/render/PatchLodRenderer.h"
#include "terrain/render/TerrainDetailView.h"
#include "terrain/render/TerrainModuleService.h"
#include "terrain/render/TerrainTreeView.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"

#include <algorithm>

namespace vireo {

namespace {

// Without a time manager the frame stays 0, so entries made and checked in that state do not age.
int32_t terrainFrameCount() {
    const TimeManager* time = getTimeManager();
    return time != nullptr ? time->getFrameCount() : 0;
}

// The entry's camera when it still lives (it is the object its id names).
bool terrainEntryCameraAlive(const TerrainCameraEntry& entry) {
    // The id is checked as well as the address, because a new camera may be allocated where a
    // destroyed one lay. The stored pointer is only compared here, not followed.
    return entry.camera != nullptr && entry.cameraId != 0 &&
           ObjectReference::resolve(entry.cameraId) == static_cast<Object*>(entry.camera);
}

// Every record alive, so that one being destroyed can reach all links to it, also those of records that
// left the module's registry. Main thread only.
TerrainRuntime* g_firstLiveTerrainRuntime = nullptr;

} // namespace

Camera* getTerrainCurrentCamera() {
    const QueuedRenderableRegistry* registry = getQueuedRenderableRegistry();
    return registry != nullptr ? registry->getCurrentCamera() : nullptr;
}

// The record goes in at the head of the live chain, so its livePrevious stays null.
TerrainRuntime::TerrainRuntime(Entity* owner) : entity(owner), cameraEntries(kMemLabelTerrainDynamicArrays) {
    liveNext = g_firstLiveTerrainRuntime;
    if (liveNext != nullptr) {
        liveNext->livePrevious = this;
    }
    g_firstLiveTerrainRuntime = this;
}

// The entries are destroyed while the record is still in the live chain, and the record leaves the
// chain last.
TerrainRuntime::~TerrainRuntime() {
    if (TerrainModuleService* service = getTerrainModuleService()) {
        service->forgetTerrain(this);
    }
    destroyCameraEntries();
    forgetInLiveRecords();
}

TerrainRuntime* TerrainRuntime::firstLive() {
    return g_firstLiveTerrainRuntime;
}

// Unlinks the record first, so the scan below meets only the others. It scans every live record
// rather than this one's own neighbours, because links can be one-sided: another record may point
// here without being pointed back at. One record may also fill several slots, so the scan does not
// stop at the first match.
void TerrainRuntime::forgetInLiveRecords() {
    if (livePrevious != nullptr) {
        livePrevious->liveNext = liveNext;
    } else {
        g_firstLiveTerrainRuntime = liveNext;
    }
    if (liveNext != nullptr) {
        liveNext->livePrevious = livePrevious;
    }
    livePrevious = liveNext = nullptr;
    for (TerrainRuntime* other = g_firstLiveTerrainRuntime; other != nullptr; other = other->liveNext) {
        for (TerrainRuntime*& link : other->neighbours) {
            if (link == this) {
                link = nullptr;
            }
        }
    }
}

// Yields the origin when there is no entity or no transform. Only the position is read, so
// rotation and scale of the transform have no effect here.
Vector3& TerrainRuntime::getWorldPosition(Vector3& out) const {
    out = {0.0f, 0.0f, 0.0f};
    Transform* transform = entity != nullptr ? static_cast<Transform*>(entity->getTransform()) : nullptr;
    if (transform != nullptr) {
        out = transform->getWorldPosition();
    }
    return out;
}

// The parameters run -x, +z, +x, -z, while the array runs -x, +x, -z, +z, so the named indices
// matter. Only this side of each link is set; the neighbour needs its own call. Null clears a
// slot.
void TerrainRuntime::setNeighbours(TerrainRuntime* negX, TerrainRuntime* posZ, TerrainRuntime* posX,
                                   TerrainRuntime* negZ) {
    neighbours[kTerrainNeighbourNegX] = negX;
    neighbours[kTerrainNeighbourPosX] = posX;
    neighbours[kTerrainNeighbourNegZ] = negZ;
    neighbours[kTerrainNeighbourPosZ] = posZ;
}

TerrainDataAsset* TerrainRuntime::resolveTerrainData() const {
    return static_cast<TerrainDataAsset*>(terrainData.resolveChecked(TerrainDataAsset::kClassId));
}

// The entity, not this record, is entered as the user. Since unregisterAsUser looks the data up
// again, it has to run before terrainData is pointed at another asset, or the old asset keeps the
// entity in its users.
void TerrainRuntime::registerAsUser() {
    if (TerrainDataAsset* data = resolveTerrainData()) {
        data->addUser(entity);
    }
}

void TerrainRuntime::unregisterAsUser() {
    if (TerrainDataAsset* data = resolveTerrainData()) {
        data->removeUser(entity);
    }
}

// Updates the existing entries; later ones receive lightmapIndex when they are built. The detail
// view keeps only the low 8 bits: -1 becomes 255, and 300 would become 44.
void TerrainRuntime::setLightmapIndex(int32_t index) {
    lightmapIndex = index;
    for (TerrainCameraEntry& entry : cameraEntries) {
        if (entry.patchRenderer != nullptr) {
            entry.patchRenderer->lightmapIndex = index;
        }
        if (entry.treeView != nullptr) {
            entry.treeView->lightmapIndex = index;
        }
        if (entry.detailRenderer != nullptr) {
            entry.detailRenderer->lightmapIndex = static_cast<uint8_t>(index);
        }
    }
}

void TerrainRuntime::setDetailDensity(float density) {
    // NaN counts as 0.
    const float previous = detailDensity;
    detailDensity = density > 0.0f ? std::min(density, 1.0f) : 0.0f;
    // Compares the clamped values, so going from 1 to a requested 2.5 changes nothing and keeps
    // the detail meshes.
    if (detailDensity != previous) {
        for (TerrainCameraEntry& entry : cameraEntries) {
            entry.detailRenderer->clearPatchMeshes();
        }
    }
}

void TerrainRuntime::onTerrainDataChanged(int32_t mask) {
    // The changed patches are marked dirty only while the users hear of it.
    if ((mask & kTerrainDetailChanged) != 0) {
        for (TerrainCameraEntry& entry : cameraEntries) {
            entry.detailRenderer->dropDirtyPatchMeshes();
        }
    }
    // A destroyed terrain data and new prototypes leave nothing to keep: the renderers go at once rather
    // than waiting for the next dispatch, which would otherwise meet the freed asset.
    if ((mask & (kTerrainPrototypesChanged | kTerrainDataDestroyed)) != 0) {
        destroyCameraEntries();
        return;
    }
    // Bits add up until the next applyPendingChanges, so several edits between two dispatches cost
    // one rebuild.
    pendingChanges |= mask;
}

// Turns the collected bits into work on every entry. The deferred height bit only reloads the node
// errors, while the full height bit rebuilds patches, trees and details.
void TerrainRuntime::applyPendingChanges() {
    if ((pendingChanges & kTerrainHeightsChangedDeferred) != 0) {
        for (TerrainCameraEntry& entry : cameraEntries) {
            entry.patchRenderer->reloadNodeErrors();
        }
    }
    // One test for both bits, so that heights and instances changing together rebuild the trees
    // once.
    if ((pendingChanges & (kTerrainHeightsChanged | kTerrainInstancesChanged)) != 0) {
        for (TerrainCameraEntry& entry : cameraEntries) {
            entry.treeView->rebuildDefault();
        }
    }
    if ((pendingChanges & kTerrainHeightsChanged) != 0) {
        for (TerrainCameraEntry& entry : cameraEntries) {
            entry.detailRenderer->clearPatchMeshes();
        }
        for (TerrainCameraEntry& entry : cameraEntries) {
            entry.patchRenderer->rebuild();
        }
        // The neighbours' normals along the shared edges read these heights.
        for (TerrainRuntime* neighbour : neighbours) {
            if (neighbour != nullptr) {
                neighbour->refillPatchVertices();
            }
        }
    }
    // Clears every bit, including those that no branch above handles.
    pendingChanges = 0;
}

// Only sets flags: each node is refilled in TerrainPatchDrawItem::drawSubMesh when it is next
// drawn, so nodes out of view cost nothing yet. All nodes are marked, not just those along the
// seam.
void TerrainRuntime::refillPatchVertices() {
    for (TerrainCameraEntry& entry : cameraEntries) {
        for (PatchLodNode& node : entry.patchRenderer->nodes) {
            node.flags = static_cast<uint8_t>(node.flags | kPatchRebuildVertices);
        }
    }
}

// The narrower answer to edited heights: it keeps the patch nodes and refills only those whose
// errors were recomputed. resolvePendingErrors lists their indices in changed, and an empty list
// ends the work.
void TerrainRuntime::applyHeightChanges() {
    TerrainDataAsset* data = resolveTerrainData();
    if (data == nullptr) {
        return;
    }
    DynamicArray<int32_t> changed(kMemLabelTemp);
    data->heightGrid.resolvePendingErrors(changed);
    if (changed.empty()) {
        return;
    }
    // The instance set is shared by all entries, so its heights are resampled once, before the
    // loop.
    data->instanceSet.resampleHeights();
    for (TerrainCameraEntry& entry : cameraEntries) {
        entry.patchRenderer->reloadNodeErrors();
        entry.patchRenderer->reloadNodeBounds();
        entry.detailRenderer->clearPatchMeshes();
        // The changed patches refill their vertices at their next draw.
        for (int32_t index : changed) {
            // The cast turns a negative index into a huge one, so this single test rejects both
            // ends of the range.
            if (static_cast<size_t>(index) < entry.patchRenderer->nodes.size()) {
                PatchLodNode& node = entry.patchRenderer->nodes[static_cast<size_t>(index)];
                node.flags = static_cast<uint8_t>(node.flags | kPatchRebuildVertices);
            }
        }
    }
}

void TerrainRuntime::addInstance(const TerrainInstance& instance) {
    TerrainDataAsset* data = resolveTerrainData();
    if (data == nullptr) {
        return;
    }
    // Has to be read before the add, after which the set is no longer empty.
    const bool hadInstances = !data->instanceSet.instances.empty();
    if (!data->instanceSet.addInstance(instance)) {
        return;
    }
    for (TerrainCameraEntry& entry : cameraEntries) {
        if (hadInstances) {
            entry.treeView->onInstanceAdded();
        } else {
            VIREO_DELETE(entry.treeView, kMemLabelTerrain);
            entry.treeView = VIREO_NEW(TerrainTreeView, kMemLabelTerrain, &data->instanceSet,
                                       getWorldPosition(), lightmapIndex);
        }
    }
}

void TerrainRuntime::removeInstances(const Vector2& point, float radius, int32_t prototypeIndex) {
    TerrainDataAsset* data = resolveTerrainData();
    if (data == nullptr || data->instanceSet.removeInstances(point, radius, prototypeIndex) == 0) {
        return;
    }
    for (TerrainCameraEntry& entry : cameraEntries) {
        entry.treeView->rebuildDefault();
    }
}

// Turns the world position into a fraction of the terrain's size; y plays no part. With the
// terrain at x = 100 and 200 wide, x = 150 gives 0.25. Points outside give fractions below 0 or
// above 1, which are passed on unclamped.
float TerrainRuntime::sampleHeight(float x, float y, float z) const {
    (void)y;
    const TerrainDataAsset* data = resolveTerrainData();
    if (data == nullptr || data->heightGrid.isEmpty()) {
        return 0.0f;
    }
    const Vector3 p = getWorldPosition();
    const Vector3 size = data->heightGrid.getWorldSize();
    return data->heightGrid.getInterpolatedHeight((x - p.x) / size.x, (z - p.z) / size.z);
}

int32_t TerrainRuntime::getLayer() const {
    return entity != nullptr ? static_cast<int32_t>(entity->getLayer()) : 0;
}

// Masking with 31 keeps the shift defined, since shifting a 32-bit value by 32 or more is not.
// Layer 8 tests 0x100.
bool TerrainRuntime::isInCullingMask(uint32_t mask) const {
    return ((mask >> (static_cast<uint32_t>(getLayer()) & 31u)) & 1u) != 0;
}

// The result points into cameraEntries, so it is good only until entries are next added, pruned or
// destroyed. Finding an entry also stamps it with the current frame, which keeps
// pruneCameraEntries from dropping it.
TerrainCameraEntry* TerrainRuntime::getOrCreateCameraEntry() {
    Camera* camera = getTerrainCurrentCamera();
    if (camera == nullptr || !isInCullingMask(camera->visibleLayers)) {
        return nullptr;
    }
    const int32_t frame = terrainFrameCount();
    for (TerrainCameraEntry& entry : cameraEntries) {
        // An entry with the same address but a dead camera is passed over and left for pruning.
        if (entry.camera != camera || !terrainEntryCameraAlive(entry)) {
            continue;
        }
        if (entry.patchRenderer->resolveTerrainData() != nullptr &&
            entry.patchRenderer->terrainData.instanceId == terrainData.instanceId) {
            entry.lastUsedFrame = frame;
            return &entry;
        }
        // The terrain data was replaced, so the entries of all cameras go, not just this one. The
        // loop must end here because the array it walks has been freed.
        destroyCameraEntries();
        break;
    }
    TerrainDataAsset* data = resolveTerrainData();
    if (data == nullptr || data->heightGrid.isEmpty()) {
        return nullptr;
    }
    TerrainCameraEntry entry;
    entry.camera = camera;
    entry.cameraId = camera->getInstanceId();
    entry.patchRenderer = VIREO_NEW(PatchLodRenderer, kMemLabelTerrain, terrainData.instanceId,
                                    getWorldPosition(), lightmapIndex);
    // The tree view is given the address of the asset's own instance set, one reason why the
    // entries go as soon as the data is destroyed.
    entry.treeView =
        VIREO_NEW(TerrainTreeView, kMemLabelTerrain, &data->instanceSet, getWorldPosition(), lightmapIndex);
    entry.detailRenderer = VIREO_NEW(TerrainDetailView, kMemLabelTerrain, terrainData.instanceId,
                                     getWorldPosition(), lightmapIndex);
    entry.lastUsedFrame = frame;
    // The array takes a plain copy of the pointers. TerrainCameraEntry has no destructor, so
    // destroyEntryRenderers must run before an entry is erased.
    cameraEntries.pushBack(entry);
    return &cameraEntries.back();
}

// A pure lookup: it builds nothing and does not count as use, so it does not keep an entry from
// being pruned.
PatchLodRenderer* TerrainRuntime::findPatchRendererForCurrentCamera() const {
    Camera* camera = getTerrainCurrentCamera();
    if (camera == nullptr || !isInCullingMask(camera->visibleLayers)) {
        return nullptr;
    }
    for (const TerrainCameraEntry& entry : cameraEntries) {
        if (entry.camera == camera) {
            return entry.patchRenderer;
        }
    }
    return nullptr;
}

void TerrainRuntime::destroyEntryRenderers(TerrainCameraEntry& entry) {
    VIREO_DELETE(entry.treeView, kMemLabelTerrain);
    entry.treeView = nullptr;
    // Other renderers may hold this patch renderer as a neighbour, so those links are cut before
    // it is deleted.
    if (TerrainModuleService* service = getTerrainModuleService()) {
        service->forgetPatchRenderer(entry.patchRenderer);
    }
    VIREO_DELETE(entry.patchRenderer, kMemLabelTerrain);
    entry.patchRenderer = nullptr;
    VIREO_DELETE(entry.detailRenderer, kMemLabelTerrain);
    entry.detailRenderer = nullptr;
}

void TerrainRuntime::pruneCameraEntries() {
    const auto frame = static_cast<uint32_t>(terrainFrameCount());
    for (size_t k = 0; k < cameraEntries.size();) {
        TerrainCameraEntry& entry = cameraEntries[k];
        // Unsigned subtraction stays right when the frame counter wraps. An entry last used in
        // frame 10 survives frame 110 (idle 100) and is dropped in frame 111.
        const uint32_t idle = frame - static_cast<uint32_t>(entry.lastUsedFrame);
        if (idle > kCameraEntryMaxIdleFrames || !terrainEntryCameraAlive(entry)) {
            destroyEntryRenderers(entry);
            // Another entry may now occupy slot k, so k does not advance after an erase.
            cameraEntries.erase(k);
        } else {
            ++k;
        }
    }
}

// The renderers are deleted before the storage that holds their pointers. The array stays usable,
// and the next getOrCreateCameraEntry can fill it again.
void TerrainRuntime::destroyCameraEntries() {
    for (TerrainCameraEntry& entry : cameraEntries) {
        destroyEntryRenderers(entry);
    }
    cameraEntries.freeStorage();
}

} // namespace vireo
