#include "render/lighting/RendererScene.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ObjectReference.h"
#include "render/Renderer.h"
#include "render/lighting/VisibilityPortals.h"
#include "render/lighting/VisibilitySceneData.h"

#include <cmath>

namespace vireo {

namespace {

RendererScene* g_rendererScene = nullptr;

} // namespace

RendererScene::RendererScene()
    : entries(kMemLabelRendererScene), worldBounds(kMemLabelRendererScene),
      refreshQueue(kMemLabelRendererScene), portalStates(kMemLabelRendererScene),
      boundPortalIds(kMemLabelRendererScene) {}

void RendererScene::bindPortals(VisibilitySceneData& data) {
    dropPortals();
    if (data.portals.empty()) {
        return;
    }
    portalStates.resize(data.portals.size());
    for (size_t i = 0; i < data.portals.size(); ++i) {
        portalStates[i] = 1;
        Object* object = data.portals[i].resolveChecked(VisibilityPortal::kClassId);
        if (object == nullptr) {
            continue;
        }
        auto* portal = static_cast<VisibilityPortal*>(object);
        portal->portalIndex = static_cast<int32_t>(i);
        portalStates[i] = portal->isOpenEffective() ? 1 : 0;
        boundPortalIds.pushBack(portal->getInstanceId());
    }
    portalsBound = 1;
}

void RendererScene::dropPortals() {
    for (int32_t id : boundPortalIds) {
        if (Object* object = ObjectReference::resolveChecked(id, VisibilityPortal::kClassId)) {
            static_cast<VisibilityPortal*>(object)->portalIndex = -1;
        }
    }
    boundPortalIds.clear();
    portalStates.freeStorage();
    portalsBound = 0;
}

void RendererScene::setPortalOpen(int32_t index, bool open) {
    if (portalsBound == 0) {
        return;
    }
    if (index < 0 || index >= getPortalCount()) {
        VIREO_REPORT("A visibility portal's index lies outside the portals of the visibility data",
                     kDiagnosticError, 0);
        return;
    }
    portalStates[static_cast<size_t>(index)] = open ? 1 : 0;
}

bool RendererScene::isPortalOpen(int32_t index) const {
    if (portalsBound == 0 || index < 0 || index >= getPortalCount()) {
        return true;
    }
    return portalStates[static_cast<size_t>(index)] != 0;
}

int32_t RendererScene::addRenderer(Renderer* renderer, const CenterExtentBox& bounds, int32_t layer) {
    if (locked != 0) {
        return -1;
    }
    RendererSceneEntry entry;
    entry.renderer = renderer;
    entry.layer = layer;
    entries.pushBack(entry);
    worldBounds.pushBack(bounds);
    return getCount() - 1;
}

bool RendererScene::removeRenderer(int32_t handle) {
    if (!isValidHandle(handle)) {
        VIREO_REPORT_ERROR("Renderer scene handle out of range");
        return false;
    }
    if (locked != 0) {
        RendererSceneEntry& entry = getEntry(handle);
        entry.pendingRemoval = 1;
        entry.renderer = nullptr;
        hasPendingRemovals = 1;
        return true;
    }
    freeEntry(handle);
    return true;
}

void RendererScene::freeEntry(int32_t handle) {
    // A queued refresh of the freed entry is dropped, and one of the entry that moves follows it.
    const int32_t last = getCount() - 1;
    for (size_t i = 0; i < refreshQueue.size();) {
        if (refreshQueue[i] == handle) {
            refreshQueue.erase(i);
            continue;
        }
        if (refreshQueue[i] == last) {
            refreshQueue[i] = handle;
        }
        ++i;
    }
    if (handle != last) {
        entries[static_cast<size_t>(handle)] = entries[static_cast<size_t>(last)];
        worldBounds[static_cast<size_t>(handle)] = worldBounds[static_cast<size_t>(last)];
        if (Renderer* moved = entries[static_cast<size_t>(handle)].renderer) {
            moved->sceneHandle = handle;
        }
    }
    entries.popBack();
    worldBounds.popBack();
}

void RendererScene::queueDirtyEntry(int32_t handle) {
    if (!isValidHandle(handle)) {
        return;
    }
    RendererSceneEntry& entry = getEntry(handle);
    if (entry.queued != 0) {
        return;
    }
    refreshQueue.pushBack(handle);
    entry.queued = 1;
}

void RendererScene::takeRefreshQueue(DynamicArray<int32_t>& out) {
    out.clear();
    out.swap(refreshQueue);
    refreshQueue.setLabel(kMemLabelRendererScene);
}

void RendererScene::unlock() {
    locked = 0;
    if (hasPendingRemovals == 0) {
        return;
    }
    hasPendingRemovals = 0;
    // From the back, so that an entry moved into a freed slot has been looked at already.
    for (int32_t handle = getCount() - 1; handle >= 0; --handle) {
        if (entries[static_cast<size_t>(handle)].pendingRemoval != 0) {
            freeEntry(handle);
        }
    }
}

void RendererScene::markVisible(const DynamicArray<int32_t>& handles) {
    // The notifications may disable renderers: their removals wait until the scene unlocks.
    const bool wasLocked = locked != 0;
    locked = 1;
    for (int32_t handle : handles) {
        if (!isValidHandle(handle)) {
            continue;
        }
        RendererSceneEntry& entry = entries[static_cast<size_t>(handle)];
        entry.visibilityFlags |= kEntryVisibleNow;
        if (entry.visibilityFlags == kEntryVisibleNow && entry.renderer != nullptr &&
            entry.pendingRemoval == 0) {
            entry.visibilityFlags |= kEntryBecameVisible;
            entry.renderer->onEnterView();
        }
    }
    if (!wasLocked) {
        unlock();
    }
}

void RendererScene::endFrameVisibility() {
    const bool wasLocked = locked != 0;
    locked = 1;
    for (RendererSceneEntry& entry : entries) {
        if (entry.visibilityFlags == kEntryVisibleBefore && entry.renderer != nullptr &&
            entry.pendingRemoval == 0) {
            entry.renderer->onLeaveView();
        }
        entry.visibilityFlags = static_cast<uint8_t>((entry.visibilityFlags & kEntryVisibleNow) << 1);
    }
    queuedDraws.clear();
    if (!wasLocked) {
        unlock();
    }
}

void RendererScene::cullFrustum(const SceneCullInput& input, DynamicArray<int32_t>& out) const {
    const int32_t count = static_cast<int32_t>(entries.size());
    const int32_t planeCount = input.planeCount > 6 ? 6 : input.planeCount;
    Plane planes[6];
    for (int32_t i = 0; i < planeCount; ++i) {
        planes[i] = input.planes[i];
    }
    const bool planar =
        input.layerCullMode == kLayerCullPlanar && input.layerDistances != nullptr && planeCount == 6;
    const bool spherical = input.layerCullMode == kLayerCullSpherical && input.layerDistances != nullptr;
    for (int32_t handle = 0; handle < count; ++handle) {
        const RendererSceneEntry& entry = entries[static_cast<size_t>(handle)];
        if (entry.pendingRemoval != 0 || entry.renderer == nullptr) {
            continue;
        }
        const uint32_t layer = static_cast<uint32_t>(entry.layer) & 31u;
        if ((input.cullingMask & (1u << layer)) == 0) {
            continue;
        }
        if (entry.groupLevelMask != 0 && input.lodMasks != nullptr) {
            const bool known = entry.groupIndex < static_cast<uint32_t>(input.lodMaskCount);
            if (!known || (input.lodMasks[entry.groupIndex] & entry.groupLevelMask) == 0) {
                continue;
            }
        }
        const CenterExtentBox& box = worldBounds[static_cast<size_t>(handle)];
        if (planar) {
            planes[5].d = input.layerDistances[layer];
        }
        if (!boxInsidePlanesFast(box, planes, planeCount)) {
            continue;
        }
        if (spherical) {
            const float limit = input.layerDistances[layer];
            if (limit > 0.0f && sqrDistancePointToBox(input.position, box) > limit * limit) {
                continue;
            }
        }
        out.pushBack(handle);
    }
}

RendererScene* getRendererScene() {
    return g_rendererScene;
}

void createRendererScene() {
    if (g_rendererScene == nullptr) {
        g_rendererScene = VIREO_NEW(RendererScene, kMemLabelRendererScene);
    }
}

void destroyRendererScene() {
    VIREO_DELETE(g_rendererScene, kMemLabelRendererScene);
    g_rendererScene = nullptr;
}

} // namespace vireo
