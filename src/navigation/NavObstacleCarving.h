#pragma once
// The navigation manager's list of carving obstacles. Once a frame it finds the obstacles whose carved
// shape is out of date, works out which tiles old and new shapes touch, restores each such tile from the
// scene asset's baked tile set and cuts it again with every carving obstacle that overlaps it
// (NavCarvedTile.h). Only tiles touched by a changed or removed shape are rebuilt.

#include "core/containers/DynamicArray.h"
#include "math/Matrix4x4.h"
#include "math/Vector.h"

#include <cstdint>

namespace vireo {

class NavMeshDataAsset;
class NavObstacleComponent;

// One carving obstacle's shape at its last carve.
struct NavCarveRecord {
    Matrix4x4 shapeMatrix; // the obstacle's local-to-world matrix
    Vector3 halfExtents;   // half size of the carved box along the matrix's columns
    Vector3 boundsMin;     // world axis-aligned bounds of the carved box
    Vector3 boundsMax;
    NavObstacleComponent* owner; // its carveRecordIndex points back here
};

// A world box waiting to be restored (a shape that was removed or moved away).
struct NavCarveBox {
    Vector3 min;
    Vector3 max;
};

// What classifyTile decided for a tile.
inline constexpr int kNavCarveTileUntouched = 0;
inline constexpr int kNavCarveTileRestore = 1;         // restore only: no obstacle overlaps it
inline constexpr int kNavCarveTileRestoreAndCarve = 2; // restore and cut the gathered obstacles

// True when a sorts before b: by shape position x, then z, then y; on equality the larger box first.
bool compareCarveRecords(const NavCarveRecord& a, const NavCarveRecord& b);
// Boxes overlap when on every axis their centres are closer than the sum of their half sizes (touching
// boxes do not).
bool carveBoxesOverlap(const Vector3& aMin, const Vector3& aMax, const Vector3& bMin, const Vector3& bMax);

class NavObstacleCarving {
public:
    NavObstacleCarving();
    // The owners forget their record indices.
    ~NavObstacleCarving();
    NavObstacleCarving(const NavObstacleCarving&) = delete;
    NavObstacleCarving& operator=(const NavObstacleCarving&) = delete;

    // Appends a zeroed record owned by the obstacle; index = its position.
    void addObstacle(NavObstacleComponent& obstacle, int32_t& index);
    // Queues the record's bounds for restoring, moves the last record into its slot; index = -1.
    void removeObstacle(int32_t& index);

    // The frame's carving on the scene asset's mesh; true when at least one tile was restored.
    bool update();
    // The same on a given asset.
    bool updateAsset(NavMeshDataAsset& asset);
    // Every record whose owner needs a new carve: its old bounds queued, its new shape captured.
    void collectChanges(DynamicArray<int32_t>& changed);
    // Restores (and cuts again) every tile an old or new shape touches; true when any tile was restored.
    bool carveTiles(NavMeshDataAsset& asset, const DynamicArray<int32_t>& changed);

    const DynamicArray<NavCarveRecord>& records() const { return m_records; }
    const DynamicArray<NavCarveBox>& dirtyBounds() const { return m_dirtyBounds; }

private:
    struct WorkArrays;
    int classifyTile(const Vector3& boxMin, const Vector3& boxMax, const DynamicArray<int32_t>& changed,
                     WorkArrays& work) const;
    int gatherRecords(const Vector3& boxMin, const Vector3& boxMax, WorkArrays& work) const;

    DynamicArray<NavCarveRecord> m_records;
    DynamicArray<NavCarveBox> m_dirtyBounds;
};

} // namespace vireo
