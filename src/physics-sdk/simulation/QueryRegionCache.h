#pragma once
// The query region cache: for a user who repeats box sweeps in one area of a scene, it remembers the shapes
// that overlap an inflated region around the query box, the static pruner's first and the dynamic
// pruner's after them, and refills each part only when the query box leaves the region or that pruner
// changed (its id's handle or modification count differ from the stamp of the last refill). A change of
// the static structure refills both parts; a change of the dynamic one keeps the static entries.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;

// The SDK parameter by which update enlarges a query box into its region.
inline constexpr uint32_t kSdkParameterQueryRegionMargin = 76;

// A copy of a pruner's id; (-1, -1) = never taken.
struct RegionStamp {
    uint32_t handle = 0xFFFFFFFFu;
    uint32_t modificationCount = 0xFFFFFFFFu;
    bool differs(uint32_t otherHandle, uint32_t otherCount) const {
        return handle != otherHandle || modificationCount != otherCount;
    }
};

class QueryRegionCache {
public:
    explicit QueryRegionCache(SceneCore* owner);
    ~QueryRegionCache();
    QueryRegionCache(const QueryRegionCache&) = delete;
    QueryRegionCache& operator=(const QueryRegionCache&) = delete;

    // Marks the cache invalid and refills both parts for the box (region and query box the same).
    void invalidate(const OrientedBox& box);
    // Refills what is out of date for the query box; the new region is regionBox when given, else the
    // query box grown by the margin parameter on every half extent.
    void update(const OrientedBox& queryBox, const OrientedBox* regionBox);
    // Under the scene's lock: the static entries overlapping the region (when requeryStatic), the dynamic
    // ones overlapping it (when requeryDynamic), then only the non-trigger shapes that overlap it. Both
    // parts hold the whole region, not only the query box: a later query box inside the region refills
    // nothing, so every shape it can meet must already be cached.
    void refill(const OrientedBox& newRegion, const OrientedBox& queryBox, bool requeryStatic,
                bool requeryDynamic);

    uint32_t entryCount() const { return entries.size(); }
    // The cached pruner objects (PrunerObject*), the static ones first.
    void* entry(uint32_t i) const { return entries.at(i); }

    SceneCore* scene;
    PointerArray entries;
    uint32_t staticCount = 0;
    OrientedBox region;
    RegionStamp staticStamp;
    RegionStamp dynamicStamp;
    uint32_t valid = 1;
};

// The oriented box enclosing box moved by distance s along the unit direction d: its first axis d, its
// second the box axis least aligned with d made perpendicular to d, the third their cross product.
OrientedBox& sweptOrientedBoxBounds(OrientedBox& out, const OrientedBox& box, const Vector3& d, float s);

} // namespace vireo::physicssdk
