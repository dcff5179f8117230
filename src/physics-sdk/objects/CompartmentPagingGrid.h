#pragma once
// The paging grid of an actor compartment: the cubic cells of edge cellSize that the compartment's own
// actors cover. Each update marks the cells under the world bounds of every actor (copies of the primary
// scene's geometry, excludedFromPaging, aside), reports the cells that became covered (added) and those
// that no longer are (removed) to its listener, in bucket order, and forgets the removed ones. Cells are
// hashed by their three coordinates into a fixed power-of-two bucket array that is never rehashed.
//
// Bounds are checked before they drive the marking: a cell coordinate is clamped to +-kPagingCellIndexLimit
// before its integer conversion, an actor whose bounds are not finite or would cover more than
// kPagingMaxNodes cells (an unbounded plane, a huge box) marks nothing, and the grid never holds more than
// kPagingMaxNodes cells; both are reported once (code 206) until an update passes without them.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;
class PagingGrid;

// The allocation tags of the bucket array and of a cell node.
inline constexpr int32_t kPhysicsTagPagingBuckets = 166;
inline constexpr int32_t kPhysicsTagPagingNode = 167;
// The largest cell coordinate the grid converts to an integer (either sign).
inline constexpr float kPagingCellIndexLimit = 1073741824.0f;
// The most cells one actor may cover and the grid may hold.
inline constexpr uint32_t kPagingMaxNodes = 65536;
// The bucket exponent is taken modulo 32 and may not pass this (the array would not fit in memory).
inline constexpr uint32_t kPagingMaxBucketBits = 24;

// Told of the cells an update adds and removes.
class PagingListener {
public:
    virtual void cellAdded(PagingGrid* grid, const MinMaxBox& box, uint32_t userWord) = 0;
    virtual void cellRemoved(PagingGrid* grid, const MinMaxBox& box) = 0;

protected:
    ~PagingListener() = default;
};

struct PagingGridNode {
    int32_t x;
    int32_t y;
    int32_t z;
    PagingGridNode* next;
    uint16_t touched;
    uint16_t present;
};

class PagingGrid {
public:
    // Buckets zeroed (none when their memory cannot be had: isUsable answers false and update does
    // nothing). cellSize must be finite and above 0; bucketBits is taken modulo 32.
    PagingGrid(SceneCore* lowLevelScene, PagingListener* listener, float cellSize, uint32_t bucketBits);
    // Every node freed, then the bucket array.
    virtual ~PagingGrid();
    PagingGrid(const PagingGrid&) = delete;
    PagingGrid& operator=(const PagingGrid&) = delete;

    bool isUsable() const { return buckets != nullptr; }
    // The grid's constant scale word.
    float getScale() const { return 1.0f; }
    // The cell of a coordinate: truncated toward zero, one less for a negative product (so an exact
    // negative multiple of the edge falls into the cell below), clamped to the index limit.
    int32_t cellOf(float coordinate) const;
    // The box of cell (x, y, z): from (x, y, z) x cellSize to that plus cellSize on every axis.
    MinMaxBox cellBox(int32_t x, int32_t y, int32_t z) const;
    // The node of the cell touched; a new node (touched, not present) at the head of its chain otherwise.
    // False, nothing made, when the grid is full or memory fails.
    bool markCell(int32_t x, int32_t y, int32_t z);
    // Marks the cells of every actor of the scene core with non-empty bounds, then reports and forgets.
    void update();
    // Marks the cells under a box (nothing for an empty one); false, with the overflow report, when the
    // box is not finite or covers more than kPagingMaxNodes cells, or when a cell could not be made.
    bool markBox(const MinMaxBox& bounds);
    // Reports the cells that became covered or free since the last pass and clears the marks.
    void reportChanges();

    uint32_t getBucketCount() const { return bucketCount; }
    uint32_t getNodeCount() const { return nodeCount; }
    float getCellSize() const { return cellSize; }
    float getInverseCellSize() const { return inverseCellSize; }
    // The bucket a cell hashes to.
    uint32_t bucketOf(int32_t x, int32_t y, int32_t z) const;

private:
    void reportOverflow(const char* what);

    PagingGridNode** buckets = nullptr;
    float inverseCellSize;
    float cellSize;
    uint32_t bucketCount;
    uint32_t nodeCount = 0;
    SceneCore* lowLevelScene;
    PagingListener* listener;
    // Set once an overflow was reported, until an update passes without one.
    bool m_overflowReported = false;
    bool m_overflowThisUpdate = false;
};

// The box is empty when on every axis its maximum does not exceed its minimum.
bool isPagingBoxEmpty(const MinMaxBox& box);

} // namespace vireo::physicssdk
