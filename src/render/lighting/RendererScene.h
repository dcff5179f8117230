#pragma once
// RendererScene: the registry of drawable renderers that culling walks. Per handle it keeps an info
// record and the world bounds, the bounds in one contiguous array so the frustum test streams over them.
// Handles are indices: removing an entry moves the last entry into the freed slot and tells the moved
// renderer its new handle. While the scene is locked (a visibility pass and its notifications hold
// handles) additions are refused and removals are only marked, to be carried out when it is unlocked.
//
// The frustum visibility pass of the scene lives here too: it turns culling planes, a layer mask and
// per-layer distances into the list of visible handles.

#include "core/containers/DynamicArray.h"
#include "math/Bounds.h"
#include "render/RendererDrawList.h"

#include <cstdint>

namespace vireo {

class Renderer;
class VisibilitySceneData;

inline constexpr MemoryLabel kMemLabelRendererScene = 58;

struct RendererSceneEntry {
    Renderer* renderer = nullptr;
    int32_t layer = 0;
    // The level-of-detail group's index and the bit mask of its levels that list the renderer.
    uint32_t groupIndex = 0;
    uint32_t groupLevelMask = 0;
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

    // Appends an entry and returns its handle; -1 while locked.
    int32_t addRenderer(Renderer* renderer, const CenterExtentBox& bounds, int32_t layer);
    // Reports and returns false for a handle out of range; while locked marks the entry; otherwise frees it.
    bool removeRenderer(int32_t handle);
    // Queues the handle once for a refresh of its entry.
    void queueDirtyEntry(int32_t handle);
    // Hands over the queued handles (the queue is empty afterwards); the caller refreshes each entry.
    void takeRefreshQueue(DynamicArray<int32_t>& out);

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

    // The portals of the visibility data: one state per portal of the data (closed ones hide what lies
    // only behind them), each portal component numbered by its place in the data and its state taken from
    // the component. Binding again first drops the states of the data bound before.
    void bindPortals(VisibilitySceneData& data);
    // The states go, and the portals that still exist lose their numbers (they push nothing any more).
    void dropPortals();
    bool hasPortalStates() const { return portalsBound != 0; }
    int32_t getPortalCount() const { return static_cast<int32_t>(portalStates.size()); }
    // Nothing without bound portals; an index outside them is reported.
    void setPortalOpen(int32_t index, bool open);
    // Open when no portals are bound or the index is outside them.
    bool isPortalOpen(int32_t index) const;

private:
    void freeEntry(int32_t handle);

    DynamicArray<RendererSceneEntry> entries;
    DynamicArray<CenterExtentBox> worldBounds;
    DynamicArray<int32_t> refreshQueue;
    DynamicArray<uint8_t> portalStates;
    DynamicArray<int32_t> boundPortalIds;
    RendererDrawList queuedDraws;
    uint8_t portalsBound = 0;
    uint8_t locked = 0;
    uint8_t hasPendingRemovals = 0;
};

// The process-wide scene; null before createRendererScene.
RendererScene* getRendererScene();
void createRendererScene();
// The entries are dropped; renderers still registered keep stale handles, so this runs after them.
void destroyRendererScene();

} // namespace vireo
