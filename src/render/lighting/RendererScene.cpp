/*
 * Keeps renderers in two parallel arrays, records and world boxes, whose shared index is the
 * handle, so code that moves one element must move the other and rewrite the handles kept in the
 * refresh queue and in the moved renderer. Slots below staticCount follow the numbering of the
 * precomputed visibility data, and the rest are dynamic. A camera cull goes either through the
 * occlusion query or through the planes alone. A successful occlusion query leaves its visible
 * lists, area list and depth target behind, and the later light and shadow selections read them
 * while cameraQueryValid is set. Locking freezes the layout during callbacks, and the removals
 * marked meanwhile are swept on unlock.
 */
#include "render/lighting/RendererScene.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ObjectReference.h"
#include "core/objects/StoredReference.h"
#include "culling/LightCullingQuery.h"
#include "culling/SphereQuery.h"
#include "culling/VisibilityQuery.h"
#include "culling/VisibilityRuntime.h"
#include "render/Renderer.h"
#include "render/lighting/VisibilityPortals.h"
#include "render/lighting/VisibilitySceneData.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

RendererScene* g_rendererScene = nullptr;

} // namespace

RendererScene::RendererScene()
    : entries(kMemLabelRendererScene), worldBounds(kMemLabelRendererScene),
      refreshQueue(kMemLabelRendererScene), portalMask(kMemLabelRendererScene),
      boundPortalIds(kMemLabelRendererScene), queryScratch(kMemLabelRendererScene),
      areaScratch(kMemLabelRendererScene), cameraDynamicVisible(kMemLabelRendererScene) {}

// Reuses the drop path because it does more than free memory: the bound portals get index -1
// again, so a portal that outlives the scene holds no number from it.
RendererScene::~RendererScene() {
    dropStaticData();
}

// ---- static slots and occlusion ----

void RendererScene::invalidate() {
    // The layout goes at once, not at the rebuild, so until then the scene has no runtime and
    // cullWithOcclusion returns false.
    dropStaticData();
    rebuildWanted = 1;
}

void RendererScene::rebuildIfNeeded() {
    if (rebuildWanted != 0) {
        // The flag is cleared before the call because rebuild() sets it again when the scene is
        // locked. Clearing it afterwards would lose that request.
        rebuildWanted = 0;
        rebuild();
    }
}

// Turns the scene back into a purely dynamic one. It can run while locked: the empty slots are
// then only marked and the handles stay as they are until the unlock. It can also run with nothing
// to drop, as the blocks are tested for null.
void RendererScene::dropStaticData() {
    // Portals are remembered by instance id and resolved again here, so one destroyed since the
    // binding is skipped instead of being reached through an old pointer.
    for (int32_t id : boundPortalIds) {
        if (Object* object = ObjectReference::resolveChecked(id, VisibilityPortal::kClassId)) {
            static_cast<VisibilityPortal*>(object)->portalIndex = -1;
        }
    }
    boundPortalIds.clear();
    portalMask.freeStorage();
    portalCount = 0;
    if (runtimeBlock != nullptr) {
        freeLabeled(runtimeBlock, kMemLabelRendererScene);
        runtimeBlock = nullptr;
        // The runtime was created in runtimeBlock, so both pointers are cleared together. The
        // other methods test runtime to learn whether occlusion is available.
        runtime = nullptr;
    }
    if (depthTargetBlock != nullptr) {
        freeLabeled(depthTargetBlock, kMemLabelRendererScene);
        depthTargetBlock = nullptr;
    }
    staticData = nullptr;
    // This has to be zero before the unlock() below. freeEntry() only empties handles below
    // staticCount, so with the old count the empty slots would stay in the arrays.
    staticCount = 0;
    // The saved query lists hold handles of the layout being dropped, so the light and shadow
    // selections must stop using them.
    cameraQueryValid = 0;
    for (RendererSceneEntry& entry : entries) {
        entry.staticIndex = -1;
        // An empty slot has no renderer: it goes now, or when the scene unlocks.
        if (entry.renderer == nullptr && entry.pendingRemoval == 0) {
            entry.pendingRemoval = 1;
            hasPendingRemovals = 1;
        }
    }
    if (locked == 0 && hasPendingRemovals != 0) {
        // The scene is already unlocked here; the call is made for its sweep of marked entries.
        unlock();
    }
}

// Exchanges two slots and repairs what refers to them by handle: the refresh queue and both
// renderers' sceneHandle. Empty slots have no renderer to tell.
void RendererScene::swapEntries(int32_t a, int32_t b) {
    if (a == b) {
        return;
    }
    const size_t i = static_cast<size_t>(a);
    const size_t j = static_cast<size_t>(b);
    const RendererSceneEntry entry = entries[i];
    entries[i] = entries[j];
    entries[j] = entry;
    const CenterExtentBox box = worldBounds[i];
    worldBounds[i] = worldBounds[j];
    worldBounds[j] = box;
    for (int32_t& queued : refreshQueue) {
        // Both directions are handled in one step. With a = 2 and b = 7, a queue of 2, 7, 4
        // becomes 7, 2, 4; two separate replacements would turn both into the same handle.
        queued = queued == a ? b : (queued == b ? a : queued);
    }
    if (Renderer* moved = entries[i].renderer) {
        moved->sceneHandle = a;
    }
    if (Renderer* moved = entries[j].renderer) {
        moved->sceneHandle = b;
    }
}

// Works in two phases: first each data object gets an entry of its own, found or appended, then
// swaps bring object i to handle i. Without occlusion data the scene is left dynamic.
void RendererScene::rebuild() {
    dropStaticData();
    VisibilitySceneData* holder = getVisibilitySceneData();
    const VisibilityData* data = holder != nullptr ? holder->getOcclusionData() : nullptr;
    if (locked != 0) {
        // Handles are held while the scene is locked: the layout waits for the next screen camera.
        rebuildWanted = 1;
        return;
    }
    if (data == nullptr) {
        return;
    }
    // Each object of the data names its renderer; one not in the scene gets an empty slot.
    const int32_t objectCount = static_cast<int32_t>(data->objectCount());
    DynamicArray<int32_t> placeOf(kMemLabelRendererScene);
    // placeOf[i] is the handle where the entry of object i currently lies. The swap loop below
    // keeps it up to date.
    placeOf.resize(static_cast<size_t>(objectCount));
    for (int32_t i = 0; i < objectCount; ++i) {
        const int32_t slot = data->objectSlot(static_cast<uint32_t>(i));
        Renderer* renderer = nullptr;
        if (slot >= 0 && static_cast<size_t>(slot) < holder->staticRenderers.size()) {
            renderer = resolveStored<Renderer>(holder->staticRenderers[static_cast<size_t>(slot)], holder,
                                               "staticRenderers");
        }
        int32_t handle = renderer != nullptr ? renderer->sceneHandle : -1;
        // The handle is believed only if its entry really holds this renderer and has no static
        // index yet. When two data objects name the same renderer, the first takes its entry and
        // the second gets an empty slot.
        if (!isValidHandle(handle) || getEntry(handle).renderer != renderer ||
            getEntry(handle).staticIndex != -1) {
            RendererSceneEntry empty;
            entries.pushBack(empty);
            worldBounds.pushBack(CenterExtentBox{});
            handle = getCount() - 1;
        }
        getEntry(handle).staticIndex = i;
        placeOf[static_cast<size_t>(i)] = handle;
    }
    // Example with two objects: object 0 lies at handle 3 and object 1 at handle 0. Step 0 swaps 0
    // and 3 and records that object 1 is now at 3; step 1 swaps 1 and 3. The entries number at
    // least objectCount, since each object owns a distinct one, so s is a valid handle.
    for (int32_t s = 0; s < objectCount; ++s) {
        const int32_t from = placeOf[static_cast<size_t>(s)];
        // Read before the swap, while slot s still holds the entry about to be pushed out. A value
        // of -1 means a dynamic entry, which placeOf does not track.
        const int32_t displaced = getEntry(s).staticIndex;
        swapEntries(s, from);
        if (displaced >= 0) {
            placeOf[static_cast<size_t>(displaced)] = from;
        }
    }
    staticCount = objectCount;
    runtimeBlock =
        allocateLabeled(kVisibilityRuntimeBlockBytes, 16, kMemLabelRendererScene, 0, __FILE__, __LINE__);
    runtime = createVisibilityRuntime(runtimeBlock, data);
    depthTargetBlock =
        allocateLabeled(kDepthTargetBlockBytes, 16, kMemLabelRendererScene, 0, __FILE__, __LINE__);
    DepthTarget::init(depthTargetBlock);
    staticData = data;
    // Without portals on both sides portalMask stays empty, and isPortalOpen() then answers true
    // for any index.
    if (data->portalCount() > 0 && !holder->portals.empty()) {
        bindPortals(*holder, *data);
    }
}

// Numbers the portals found in the scene by their place in the data and copies their open state
// into the mask. The ids recorded here are what dropStaticData() uses to undo the numbering.
void RendererScene::bindPortals(const VisibilitySceneData& holder, const VisibilityData& data) {
    portalCount = static_cast<int32_t>(data.portalCount());
    // Portals that are not found stay closed.
    portalMask.resize(data.portalMaskBytes() / 4);
    BitSetView mask;
    mask.attach(portalMask.data(), data.portalMaskBytes(), false);
    std::memset(portalMask.data(), 0, data.portalMaskBytes());
    VisibilityRuntime::setPortalMask(runtime, mask);
    const int64_t rendererCount = static_cast<int64_t>(holder.staticRenderers.size());
    for (int32_t p = 0; p < portalCount; ++p) {
        // Renderers and portals share one slot numbering, with the portals after the renderers.
        // With 100 static renderers, slot 102 is portals[2], and a slot below 100 gives a negative
        // index and is skipped.
        const int64_t index = static_cast<int64_t>(data.portalSlot(static_cast<uint32_t>(p))) - rendererCount;
        if (index < 0 || index >= static_cast<int64_t>(holder.portals.size())) {
            continue;
        }
        VisibilityPortal* portal =
            resolveStored<VisibilityPortal>(holder.portals[static_cast<size_t>(index)], &holder, "portals");
        if (portal == nullptr) {
            continue;
        }
        portal->portalIndex = p;
        mask.setBit(static_cast<uint32_t>(p), portal->isOpenEffective());
        boundPortalIds.pushBack(portal->getInstanceId());
    }
}

void RendererScene::setPortalOpen(int32_t index, bool open) {
    if (runtime == nullptr || portalMask.empty()) {
        return;
    }
    if (index < 0 || index >= portalCount) {
        VIREO_REPORT("A visibility portal's index lies outside the portals of the visibility data",
                     kDiagnosticError, 0);
        return;
    }
    BitSetView mask;
    mask.attach(portalMask.data(), 0, false);
    mask.setBit(static_cast<uint32_t>(index), open);
}

bool RendererScene::isPortalOpen(int32_t index) const {
    if (portalMask.empty() || index < 0 || index >= portalCount) {
        return true;
    }
    // The upper bits of the index choose the 32-bit word and the lower five the bit: portal 37 is
    // bit 5 of word 1.
    return (portalMask[static_cast<size_t>(index) >> 5] & (1u << (index & 31))) != 0;
}

// Fills out in two parts: static handles from the runtime's query, then dynamic handles tested
// against the planes and the depth target that the query filled. The first part must run first,
// since the second depends on its depth result.
bool RendererScene::cullWithOcclusion(const SceneCullInput& input, void* view, DynamicArray<int32_t>& out) {
    // Cleared before any early return, so that a failed cull cannot leave the previous camera's
    // results looking current.
    cameraQueryValid = 0;
    cameraDynamicVisible.clear();
    if (runtime == nullptr || runtime->data == nullptr) {
        return false;
    }
    // At least one element is kept so that there is storage to point at; the capacity given to the
    // list below is still staticCount, even when that is 0.
    queryScratch.resize(static_cast<size_t>(staticCount > 0 ? staticCount : 1));
    const uint32_t areaCount = runtime->data->word(kVisibilityHeaderAreaCount);
    areaScratch.resize(areaCount > 0 ? areaCount : 1);
    ResultList visible{queryScratch.data(), staticCount, 0};
    ResultList areas{areaScratch.data(), static_cast<int32_t>(areaCount), 0};
    VisibilityResultSet results;
    VisibilityResultSet::init(&results, &visible, depthTargetBlock);
    VisibilityResultSet::setObjectList(&results, &areas);
    const int32_t status = runVisibilityQuery(runtime, kQueryFlagNearQuadStart, &results, view, 0.0f,
                                              kDefaultCullingDistance, nullptr, 0, 1);
    // Any failure leaves the lists unusable: the whole scene is culled by its planes instead.
    if (status != kQueryOk) {
        return false;
    }
    const int32_t planeCount = input.planeCount > 6 ? 6 : input.planeCount;
    // A private copy, because passesFilter() overwrites the distance of plane 5 in planar layer
    // mode and the input planes are const.
    Plane planes[6];
    for (int32_t i = 0; i < planeCount; ++i) {
        planes[i] = input.planes[i];
    }
    // The visible list is compacted in place to the filtered handles: the shadow selections read it.
    int32_t kept = 0;
    for (int32_t k = 0; k < minResultCount(visible); ++k) {
        const int32_t handle = queryScratch[static_cast<size_t>(k)];
        if (handle < 0 || handle >= staticCount) {
            continue;
        }
        // The plane count of 0 skips the frustum test for static objects, as the query has already
        // answered it. Layer mask, detail level and layer distance still apply.
        if (passesFilter(getEntry(handle), getBounds(handle), input, planes, 0)) {
            out.pushBack(handle);
            // Writing into the list being read is sound because kept never exceeds k. For handles
            // 4, 9, 2 with 9 filtered out, the list becomes 4, 2 and kept is 2.
            queryScratch[static_cast<size_t>(kept++)] = handle;
        }
    }
    visible.setCount(kept);
    cameraVisibleCount = kept;
    cameraAreaCount = minResultCount(areas);
    // Set only once the static list is compacted and both counts are stored, since the later
    // selections rebuild their result lists from these.
    cameraQueryValid = 1;
    for (int32_t handle = staticCount; handle < getCount(); ++handle) {
        const CenterExtentBox& box = getBounds(handle);
        // The plane test comes before the depth test, so the depth map is consulted only for boxes
        // that pass the filter.
        if (!passesFilter(getEntry(handle), box, input, planes, planeCount)) {
            continue;
        }
        const float low[3] = {box.center.x - box.extent.x, box.center.y - box.extent.y,
                              box.center.z - box.extent.z};
        const float high[3] = {box.center.x + box.extent.x, box.center.y + box.extent.y,
                               box.center.z + box.extent.z};
        if (testVisibilityGuarded(depthTargetBlock, low, high, 0) != 0) {
            out.pushBack(handle);
            cameraDynamicVisible.pushBack(handle);
        }
    }
    return true;
}

bool RendererScene::filterSpheresWithOcclusion(const float* spheres, int32_t sphereCount,
                                               DynamicArray<int32_t>& indices) {
    // An empty index list also returns false; there is nothing to filter and the list stays empty.
    if (cameraQueryValid == 0 || runtime == nullptr || depthTargetBlock == nullptr || indices.empty()) {
        return false;
    }
    // First each sphere's box against the visible-depth map, compacting in place.
    size_t kept = 0;
    for (size_t k = 0; k < indices.size(); ++k) {
        const int32_t i = indices[k];
        if (i < 0 || i >= sphereCount) {
            continue;
        }
        // Four floats per sphere: sphere 3 starts at float 12. Its box is the centre minus and
        // plus the radius on each axis.
        const float* sphere = spheres + static_cast<size_t>(i) * 4;
        const float low[3] = {sphere[0] - sphere[3], sphere[1] - sphere[3], sphere[2] - sphere[3]};
        const float high[3] = {sphere[0] + sphere[3], sphere[1] + sphere[3], sphere[2] + sphere[3]};
        if (testVisibilityGuarded(depthTargetBlock, low, high, 0) != 0) {
            indices[kept++] = i;
        }
    }
    indices.resize(kept);
    if (kept == 0) {
        // True with an empty list is a real answer, that no sphere is left, and differs from
        // false, which tells the caller that no filtering took place.
        return true;
    }
    // Then through the area portals: one list over the survivors is both the index list and the output.
    ResultList areas{areaScratch.data(), static_cast<int32_t>(areaScratch.size()), cameraAreaCount};
    ResultList survivors{indices.data(), static_cast<int32_t>(kept), static_cast<int32_t>(kept)};
    queryVisibilityScoped(runtime, &survivors, 0, spheres, sphereCount, &areas, &survivors);
    indices.resize(static_cast<size_t>(minResultCount(survivors)));
    return true;
}

// Rebuilds the result set of the last camera query, builds a light query from it and then asks
// that query twice: by object index for static entries and by box for dynamic ones and the extra
// boxes.
bool RendererScene::selectDirectionalCasters(const Vector3& lightDirection, DynamicArray<uint8_t>& keep,
                                             const CenterExtentBox* extraBounds, int32_t extraCount) {
    if (cameraQueryValid == 0 || runtime == nullptr || runtime->data == nullptr ||
        depthTargetBlock == nullptr) {
        return false;
    }
    DynamicArray<uint8_t> workspace(kMemLabelTemp);
    workspace.resize(kLightCullingQueryBytes + 16);
    // The capacity is the whole scratch array, but the count is that of the compacted list, so
    // static objects removed by the camera's filter do not count as seen.
    ResultList visible{queryScratch.data(), static_cast<int32_t>(queryScratch.size()), cameraVisibleCount};
    ResultList areas{areaScratch.data(), static_cast<int32_t>(areaScratch.size()), cameraAreaCount};
    VisibilityResultSet results;
    VisibilityResultSet::init(&results, &visible, depthTargetBlock);
    VisibilityResultSet::setObjectList(&results, &areas);
    const float direction[3] = {lightDirection.x, lightDirection.y, lightDirection.z};
    int32_t status = kLightQueryNotBuilt;
    // The dynamic renderers the camera saw receive shadows as well: their boxes, and the list of those seen.
    DynamicArray<float> receiverBoxes(kMemLabelTemp);
    DynamicArray<int32_t> receiverIds(kMemLabelTemp);
    for (const int32_t handle : cameraDynamicVisible) {
        if (!isValidHandle(handle)) {
            continue;
        }
        const CenterExtentBox& box = getBounds(handle);
        // The ids run 0, 1, 2 and so on without gaps, even when a stale handle is skipped, because
        // id n must match the n-th group of six floats in receiverBoxes.
        receiverIds.pushBack(static_cast<int32_t>(receiverIds.size()));
        for (const float v :
             {box.center.x - box.extent.x, box.center.y - box.extent.y, box.center.z - box.extent.z,
              box.center.x + box.extent.x, box.center.y + box.extent.y, box.center.z + box.extent.z}) {
            receiverBoxes.pushBack(v);
        }
    }
    const int32_t receiverCount = static_cast<int32_t>(receiverIds.size());
    ResultList receivers{receiverIds.data(), receiverCount, receiverCount};
    void* light = buildVisibilityQuery(workspace.data(), runtime->data, &results, direction,
                                       receiverCount > 0 ? receiverBoxes.data() : nullptr, receiverCount,
                                       receiverCount > 0 ? &receivers : nullptr, nullptr, &status);
    if (light == nullptr || status != kQueryOk) {
        return false;
    }
    // A null pointer or a negative count becomes zero extra boxes, so the sizes computed from it
    // below stay valid.
    extraCount = extraBounds != nullptr && extraCount > 0 ? extraCount : 0;
    // The layout is static entries, dynamic entries, then extra boxes. With 5 static slots, 8
    // entries and 2 extra boxes there are 10 bytes, and bytes 8 and 9 belong to the extra boxes.
    keep.resize(static_cast<size_t>(getCount() + extraCount));
    std::memset(keep.data(), 0, keep.size());
    // The static objects by the data, a list as long as the objects so that none overflows.
    DynamicArray<int32_t> ids(kMemLabelTemp);
    ids.resize(static_cast<size_t>(staticCount > 0 ? staticCount : 1));
    ResultList staticList{ids.data(), staticCount, 0};
    if (staticCount > 0 && collectShadowCasterObjects(runtime, light, &staticList, 0, 1) != kQueryOk) {
        return false;
    }
    for (int32_t k = 0; k < minResultCount(staticList); ++k) {
        const int32_t handle = ids[static_cast<size_t>(k)];
        if (handle >= 0 && handle < staticCount) {
            keep[static_cast<size_t>(handle)] = 1;
        }
    }
    // The dynamic entries and the extra boxes by their boxes, in one list.
    const int32_t dynamicCount = getCount() - staticCount + extraCount;
    if (dynamicCount > 0) {
        DynamicArray<float> boxes(kMemLabelTemp);
        boxes.resize(static_cast<size_t>(dynamicCount) * 6);
        for (int32_t d = 0; d < dynamicCount; ++d) {
            // In that example dynamicCount is 5: d = 0 to 2 are handles 5 to 7, while d = 3 gives
            // 5 + 3 - 8 = 0, the first extra box.
            const CenterExtentBox& box = staticCount + d < getCount()
                                             ? getBounds(staticCount + d)
                                             : extraBounds[staticCount + d - getCount()];
            float* at = boxes.data() + static_cast<size_t>(d) * 6;
            at[0] = box.center.x - box.extent.x;
            at[1] = box.center.y - box.extent.y;
            at[2] = box.center.z - box.extent.z;
            at[3] = box.center.x + box.extent.x;
            at[4] = box.center.y + box.extent.y;
            at[5] = box.center.z + box.extent.z;
        }
        // The buffer is used again for the second list, which is possible because the static
        // results have already been copied into keep.
        ids.resize(static_cast<size_t>(dynamicCount));
        ResultList dynamicList{ids.data(), dynamicCount, 0};
        if (collectShadowCasterBoxes(runtime, light, &dynamicList, boxes.data(), dynamicCount) != kQueryOk) {
            return false;
        }
        for (int32_t k = 0; k < minResultCount(dynamicList); ++k) {
            const int32_t d = ids[static_cast<size_t>(k)];
            if (d >= 0 && d < dynamicCount) {
                keep[static_cast<size_t>(staticCount + d)] = 1;
            }
        }
    }
    return true;
}

// New entries go to the end, behind the static slots, and stay dynamic until a rebuild. The
// renderer's sceneHandle is not written here, so the caller has to store the returned handle.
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
    ++changeCount;
    if (locked != 0) {
        RendererSceneEntry& entry = getEntry(handle);
        entry.pendingRemoval = 1;
        // The pointer is dropped at once although the slot remains, so passes that run before the
        // unlock do not call a renderer that has been removed.
        entry.renderer = nullptr;
        hasPendingRemovals = 1;
        return true;
    }
    freeEntry(handle);
    return true;
}

// Removes a dynamic entry by moving the last one into its place. As handle is at least staticCount
// here, the moved entry is dynamic too and the static numbering is not disturbed.
void RendererScene::freeEntry(int32_t handle) {
    if (handle < staticCount) {
        // A static slot stays, empty, so that static handles keep the data's indices.
        RendererSceneEntry& entry = getEntry(handle);
        entry.renderer = nullptr;
        entry.pendingRemoval = 0;
        entry.queued = 0;
        entry.visibilityFlags = 0;
        return;
    }
    // A queued refresh of the freed entry is dropped, and one of the entry that moves follows it.
    const int32_t last = getCount() - 1;
    // Must run while the old handles still apply. With 6 entries and handle 2 freed, a queue of 5,
    // 2, 1 becomes 2, 1: the entry at 5 is about to move to 2, and the freed entry's request is
    // dropped.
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
    // Counted even when the handle is already queued, because the renderer may have changed again
    // since the first request.
    ++changeCount;
    RendererSceneEntry& entry = getEntry(handle);
    if (entry.queued != 0) {
        return;
    }
    refreshQueue.pushBack(handle);
    entry.queued = 1;
}

// The entries' queued flags are not cleared here. Until the flag of an entry is reset,
// queueDirtyEntry() will not queue its handle again.
void RendererScene::takeRefreshQueue(DynamicArray<int32_t>& out) {
    out.clear();
    out.swap(refreshQueue);
    // The scene now holds the array that came from out, so its memory label is set to the scene's
    // own.
    refreshQueue.setLabel(kMemLabelRendererScene);
}

// The lock is a flag and not a counter: one call ends it however often lock() was called. Code
// that may run inside another lock has to remember the earlier state, as markVisible() does.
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

// Locking also keeps the entry reference valid across the callback, since addRenderer() refuses to
// grow the array while locked.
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
        // The exact comparison finds a first sighting. Flags 0 become 1, the call is made and they
        // end as 5; a second camera finds 5 and stays silent. An entry seen last frame goes from 2
        // to 3 and gets no call.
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
        // Exactly 2 means seen in the previous frame but not in this one, as a sighting in this
        // frame would have added bit 1.
        if (entry.visibilityFlags == kEntryVisibleBefore && entry.renderer != nullptr &&
            entry.pendingRemoval == 0) {
            entry.renderer->onLeaveView();
        }
        // Moves this frame's bit to the previous-frame place and clears the rest: 5 and 3 become
        // 2, while 2 becomes 0.
        entry.visibilityFlags = static_cast<uint8_t>((entry.visibilityFlags & kEntryVisibleNow) << 1);
    }
    queuedDraws.clear();
    if (!wasLocked) {
        unlock();
    }
}

// Tests in order the entry itself, the planes and the spherical layer distance. planes must be a
// writable copy; a planeCount of 0 means that the frustum was already answered elsewhere.
bool RendererScene::passesFilter(const RendererSceneEntry& entry, const CenterExtentBox& box,
                                 const SceneCullInput& input, Plane* planes, int32_t planeCount) const {
    if (!passesEntryFilter(entry, input)) {
        return false;
    }
    const uint32_t layer = static_cast<uint32_t>(entry.layer) & 31u;
    if (planeCount > 0) {
        if (input.layerCullMode == kLayerCullPlanar && input.layerDistances != nullptr && planeCount == 6) {
            // Rewritten for each entry that reaches this point, so the distance left by an entry
            // of another layer is never used.
            planes[5].d = input.layerDistances[layer];
        }
        if (!boxInsidePlanesFast(box, planes, planeCount)) {
            return false;
        }
    } else if (input.layerCullMode == kLayerCullPlanar && input.layerDistances != nullptr &&
               input.planeCount >= 6) {
        // Without the frustum test (the data answered for it) the layer's far plane still applies.
        Plane farPlane = input.planes[5];
        farPlane.d = input.layerDistances[layer];
        if (!boxInsidePlanesFast(box, &farPlane, 1)) {
            return false;
        }
    }
    if (input.layerCullMode == kLayerCullSpherical && input.layerDistances != nullptr) {
        const float limit = input.layerDistances[layer];
        // Compares squares to avoid a root and measures to the box, not to its centre: with a
        // limit of 50, a box is dropped when the squared distance exceeds 2500.
        if (limit > 0.0f && sqrDistancePointToBox(input.position, box) > limit * limit) {
            return false;
        }
    }
    return true;
}

bool RendererScene::passesEntryFilter(const RendererSceneEntry& entry, const SceneCullInput& input) const {
    if (entry.pendingRemoval != 0 || entry.renderer == nullptr) {
        return false;
    }
    const uint32_t layer = static_cast<uint32_t>(entry.layer) & 31u;
    if ((input.cullingMask & (1u << layer)) == 0) {
        return false;
    }
    // A level mask of 0 means that no detail group lists the renderer, so it passes. Otherwise it
    // needs a level in common with the active ones: 0110 against 0010 passes, against 0001 it does
    // not. A group index beyond the supplied masks hides the renderer.
    if (entry.groupLevelMask != 0 && input.lodMasks != nullptr) {
        const bool known = entry.groupIndex < static_cast<uint32_t>(input.lodMaskCount);
        if (!known || (input.lodMasks[entry.groupIndex] & entry.groupLevelMask) == 0) {
            return false;
        }
    }
    return true;
}

#if defined(__SSE2__)
// The six-plane frustum pass: passesFilter's answer for every entry, with the planes transposed once and
// the far plane's lanes again only where the layer, and with it the far distance, changes.
void RendererScene::cullSixPlanes(const SceneCullInput& input, DynamicArray<int32_t>& out) const {
    Plane planes[6];
    for (int32_t i = 0; i < 6; ++i) {
        planes[i] = input.planes[i];
    }
    // The mode is decided once for the loop; a null distance table switches off both layer tests.
    const bool planar = input.layerCullMode == kLayerCullPlanar && input.layerDistances != nullptr;
    const bool spherical = input.layerCullMode == kLayerCullSpherical && input.layerDistances != nullptr;
    // As in boxInsidePlanesFast: planes 0 to 3, then 4 and 5 with 5 repeated.
    const BoundsPlaneLanes sides = boundsLoadPlanes(planes[0], planes[1], planes[2], planes[3]);
    BoundsPlaneLanes ends = boundsLoadPlanes(planes[4], planes[5], planes[5], planes[5]);
    // Layers run from 0 to 31, so 32 matches none and the first entry tested in planar mode loads
    // its own far plane.
    uint32_t endsLayer = 32;
    const int32_t count = static_cast<int32_t>(entries.size());
    for (int32_t handle = 0; handle < count; ++handle) {
        const RendererSceneEntry& entry = entries[static_cast<size_t>(handle)];
        if (!passesEntryFilter(entry, input)) {
            continue;
        }
        const uint32_t layer = static_cast<uint32_t>(entry.layer) & 31u;
        if (planar && layer != endsLayer) {
            planes[5].d = input.layerDistances[layer];
            // All three copies of plane 5 are reloaded together. The repeated lanes only fill the
            // register and cannot alter the result, but one left with an old distance could reject
            // a box wrongly.
            ends = boundsLoadPlanes(planes[4], planes[5], planes[5], planes[5]);
            endsLayer = layer;
        }
        const CenterExtentBox& box = worldBounds[static_cast<size_t>(handle)];
        const BoundsBoxLanes lanes = boundsLoadBoxLanes(box);
        const __m128 rejected = _mm_or_ps(boundsRejectLanes(lanes, sides), boundsRejectLanes(lanes, ends));
        // The mask collects the sign bit of the four lanes, so a box is dropped as soon as one
        // plane rejects it.
        if (_mm_movemask_ps(rejected) != 0) {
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
#endif

void RendererScene::cullFrustum(const SceneCullInput& input, DynamicArray<int32_t>& out) const {
#if defined(__SSE2__)
    // Only an exact count of six takes the vector path. Other counts use the loop below, where
    // counts above six are cut to the first six planes.
    if (input.planeCount == 6) {
        cullSixPlanes(input, out);
        return;
    }
#endif
    const int32_t count = static_cast<int32_t>(entries.size());
    const int32_t planeCount = input.planeCount > 6 ? 6 : input.planeCount;
    Plane planes[6];
    for (int32_t i = 0; i < planeCount; ++i) {
        planes[i] = input.planes[i];
    }
    for (int32_t handle = 0; handle < count; ++handle) {
        if (passesFilter(entries[static_cast<size_t>(handle)], worldBounds[static_cast<size_t>(handle)],
                         input, planes, planeCount)) {
            out.pushBack(handle);
        }
    }
}

RendererScene* getRendererScene() {
    return g_rendererScene;
}

void createRendererScene() {
    // A second call keeps the existing scene, so registered handles remain valid.
    if (g_rendererScene == nullptr) {
        g_rendererScene = VIREO_NEW(RendererScene, kMemLabelRendererScene);
    }
}

void destroyRendererScene() {
    VIREO_DELETE(g_rendererScene, kMemLabelRendererScene);
    // Cleared so that getRendererScene() returns null afterwards and createRendererScene() can
    // build a new scene.
    g_rendererScene = nullptr;
}

} // namespace vireo
