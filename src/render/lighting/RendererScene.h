#pragma once
// RendererScene: the registry of drawable renderers that culling walks. Per handle it keeps an info
// record and the world bounds, the bounds in one contiguous array so the frustum test streams over them.
// Handles are indices: removing an entry moves the last entry into the freed slot and tells the moved
// renderer its new handle. While the scene is locked (a visibility pass and its notifications hold
// handles) additions are refused and removals are only marked, to be carried out when it is unlocked.
//
// The frustum visibility pass of the scene lives here too: it turns culling planes, a layer mask and
// per-layer distances into the list of visible handles.
//
// Static slots: renderers listed in the scene's precomputed visibility data (VisibilitySceneData) keep the
// handles equal to their index in that data; every other renderer follows them. rebuild() lays the slots
// out (a renderer of the data that is not in the scene gets an empty slot), creates the visibility runtime
// over the data and numbers the data's portals; removing a static renderer only empties its slot. With a
// runtime, cullWithOcclusion lists the static renderers the data says the camera can see (closed portals
// hide what lies only behind them) and tests the others by their bounds.

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"
#include "render/RendererDrawList.h"

#include <cstdint>

namespace vireo {

class Renderer;
class VisibilitySceneData;
struct QueryView;
struct VisibilityData;
struct VisibilityRuntime;

inline constexpr MemoryLabel kMemLabelRendererScene = 58;

struct RendererSceneEntry {
    Renderer* renderer = nullptr;
    int32_t layer = 0;
    // The level-of-detail group's index and the bit mask of its levels that list the renderer.
    uint32_t groupIndex = 0;
    uint32_t groupLevelMask = 0;
    // The renderer's index in the precomputed visibility data; -1 for a dynamic renderer.
    int32_t staticIndex = -1;
    uint8_t visibilityReceiver = 0;
    uint8_t queued = 0;
    uint8_t pendingRemoval = 0;
    // kEntryVisible... bits.
    uint8_t visibilityFlags = 0;
};

// Visibility bits of an entry: seen by a camera in this frame, seen in the previous frame, and seen in
// this frame after not being seen in the previous one (its became-visible call made).
inline constexpr uint8_t kEntryVisibleNow = 1;
inline constexpr uint8_t kEntryVisibleBefore = 2;
inline constexpr uint8_t kEntryBecameVisible = 4;

// Layer-cull modes of the visibility pass.
inline constexpr int32_t kLayerCullNone = 0;
inline constexpr int32_t kLayerCullPlanar = 1;
inline constexpr int32_t kLayerCullSpherical = 2;

// What the frustum pass needs of a cull.
struct SceneCullInput {
    const Plane* planes = nullptr;
    int32_t planeCount = 0;
    uint32_t cullingMask = 0;
    // Planar: each layer's far-plane distance replaces the far plane's d (plane 5). Spherical: the
    // largest distance from position, 0 for no limit.
    const float* layerDistances = nullptr;
    int32_t layerCullMode = kLayerCullNone;
    Vector3 position{0.0f, 0.0f, 0.0f};
    // The detail-level masks of the cull, one per group record (null: no renderer is filtered by level).
    const uint8_t* lodMasks = nullptr;
    int32_t lodMaskCount = 0;
};

class RendererScene {
public:
    RendererScene();
    ~RendererScene();
    RendererScene(const RendererScene&) = delete;
    RendererScene& operator=(const RendererScene&) = delete;

    // Appends an entry and returns its handle; -1 while locked.
    int32_t addRenderer(Renderer* renderer, const CenterExtentBox& bounds, int32_t layer);
    // Reports and returns false for a handle out of range; while locked marks the entry; otherwise frees it
    // (a static slot is only emptied, so that static handles stay equal to the data's indices).
    bool removeRenderer(int32_t handle);
    // Queues the handle once for a refresh of its entry.
    void queueDirtyEntry(int32_t handle);
    // Hands over the queued handles (the queue is empty afterwards); the caller refreshes each entry.
    void takeRefreshQueue(DynamicArray<int32_t>& out);
    // Counts every refresh request and removal (it wraps): a caller that holds copies of renderer data
    // compares it before and after running other code to know whether any renderer may have changed.
    uint32_t getChangeCount() const { return changeCount; }

    void lock() { locked = 1; }
    // Unlocks and carries out the removals marked meanwhile.
    void unlock();
    bool isLocked() const { return locked != 0; }

    int32_t getCount() const { return static_cast<int32_t>(entries.size()); }
    bool isValidHandle(int32_t handle) const { return handle >= 0 && handle < getCount(); }
    RendererSceneEntry& getEntry(int32_t handle) { return entries[static_cast<size_t>(handle)]; }
    CenterExtentBox& getBounds(int32_t handle) { return worldBounds[static_cast<size_t>(handle)]; }
    const CenterExtentBox* getBoundsArray() const { return worldBounds.data(); }

    // After a camera's cull: every listed entry is seen in this frame; one that was not seen in the
    // previous frame (and not yet in this one) hears that it became visible, once.
    void markVisible(const DynamicArray<int32_t>& handles);
    // Once per frame, after the cameras: an entry seen in the previous frame and not in this one hears that
    // it became invisible; this frame's sightings become the previous frame's; the scene's queued draws
    // are deleted.
    void endFrameVisibility();

    // The draws queued for the whole scene for this frame; endFrameVisibility deletes them.
    RendererDrawList& getQueuedDraws() { return queuedDraws; }

    // Appends the handle of every entry that is not marked for removal, whose layer is in the mask and
    // whose bounds pass the planes and the layer distance.
    void cullFrustum(const SceneCullInput& input, DynamicArray<int32_t>& out) const;

    // ---- static slots and occlusion ----
    // Drops the static layout (below) and asks for a rebuild before the next screen camera.
    void invalidate();
    // Rebuilds when invalidated.
    void rebuildIfNeeded();
    // Lays out the static slots of the visibility data in manager slot 17 (nothing without live occlusion
    // data), creates the runtime over the data and numbers its portals.
    void rebuild();
    bool needsRebuild() const { return rebuildWanted != 0; }
    int32_t getStaticCount() const { return staticCount; }
    bool hasOcclusionRuntime() const { return runtime != nullptr; }
    bool usesOcclusionData(const VisibilityData* data) const { return data != nullptr && staticData == data; }
    // The visible static renderers from the runtime (filtered as cullFrustum filters) and the dynamic ones
    // by their bounds; false, with nothing appended, when the runtime cannot answer for this camera (no
    // runtime, or the camera lies in no area of the data): the caller culls by the planes alone.
    // False when the query did not succeed: the caller then culls by the planes alone.
    bool cullWithOcclusion(const SceneCullInput& input, void* view, DynamicArray<int32_t>& out);
    // Whether the last camera cull went through the runtime and succeeded; the light and shadow
    // selections below answer only then (a camera culled by its planes forgets the query).
    bool hasCameraQuery() const { return cameraQueryValid != 0; }
    void forgetCameraQuery() { cameraQueryValid = 0; }
    // Keeps, in order, the indices of the spheres (centre x, y, z and radius, four floats each) that can
    // reach an area the last camera query saw: first by their boxes against its visible-depth map, then
    // through the area portals they reach. False, with the indices unchanged, without a camera query.
    bool filterSpheresWithOcclusion(const float* spheres, int32_t sphereCount,
                                    DynamicArray<int32_t>& indices);
    // One byte per entry handle, then one per extra box: 1 when the entry (or box) can throw a shadow of the
    // directional light (travelling along the direction) onto something the last camera query saw. False,
    // with nothing written, without a camera query or when the selection fails; the caller then keeps every
    // caster.
    bool selectDirectionalCasters(const Vector3& lightDirection, DynamicArray<uint8_t>& keep,
                                  const CenterExtentBox* extraBounds = nullptr, int32_t extraCount = 0);

    // The portal states of the data: one bit per portal (closed ones hide what lies only behind them).
    bool hasPortalStates() const { return !portalMask.empty(); }
    int32_t getPortalCount() const { return portalCount; }
    // Nothing without portal states; an index outside the data's portals is reported.
    void setPortalOpen(int32_t index, bool open);
    // Open when there are no portal states or the index is outside them.
    bool isPortalOpen(int32_t index) const;

private:
    void freeEntry(int32_t handle);
    void swapEntries(int32_t a, int32_t b);
    // Frees the runtime and the portal states, forgets the data, makes every entry dynamic and removes the
    // empty static slots.
    void dropStaticData();
    void bindPortals(const VisibilitySceneData& holder, const VisibilityData& data);
    // The entry's own tests: not removed, its layer in the mask, its detail level active.
    bool passesEntryFilter(const RendererSceneEntry& entry, const SceneCullInput& input) const;
    bool passesFilter(const RendererSceneEntry& entry, const CenterExtentBox& box,
                      const SceneCullInput& input, Plane* planes, int32_t planeCount) const;
    void cullSixPlanes(const SceneCullInput& input, DynamicArray<int32_t>& out) const;

    DynamicArray<RendererSceneEntry> entries;
    DynamicArray<CenterExtentBox> worldBounds;
    DynamicArray<int32_t> refreshQueue;
    DynamicArray<uint32_t> portalMask;
    DynamicArray<int32_t> boundPortalIds;
    DynamicArray<int32_t> queryScratch;
    // The query's visible-area list.
    DynamicArray<int32_t> areaScratch;
    // The dynamic entries the last camera query kept: the shadow receivers besides the static objects.
    DynamicArray<int32_t> cameraDynamicVisible;
    RendererDrawList queuedDraws;
    const VisibilityData* staticData = nullptr;
    void* runtimeBlock = nullptr;
    // The depth target of the last camera query (a kDepthTargetBlockBytes block): its view and
    // visible-depth map, against which the dynamic renderers' boxes are tested.
    void* depthTargetBlock = nullptr;
    VisibilityRuntime* runtime = nullptr;
    int32_t staticCount = 0;
    int32_t portalCount = 0;
    uint32_t changeCount = 0;
    uint8_t rebuildWanted = 0;
    uint8_t locked = 0;
    uint8_t hasPendingRemovals = 0;
    uint8_t cameraQueryValid = 0;
    // The counts of queryScratch (the camera's visible static objects) and areaScratch after the query.
    int32_t cameraVisibleCount = 0;
    int32_t cameraAreaCount = 0;
};

// The process-wide scene; null before createRendererScene.
RendererScene* getRendererScene();
void createRendererScene();
// The entries are dropped; renderers still registered keep stale handles, so this runs after them.
void destroyRendererScene();

} // namespace vireo
