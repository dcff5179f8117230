#pragma once
// The working state of the main visibility query: the cell traversal. Its set-up finds the start cells
// (the cells that hold the camera, or that the near plane touches) zone by zone, the frustum zone pass marks
// the zones the traversal may enter, and the traversal then visits zones front to back along the top tree
// and, inside each zone, cells front to back from a heap keyed by their distance. Each cell carries the
// screen region through which it is seen; a portal narrows it to the portal's projection and merges it into
// the cell behind. A finished cell reports its visible objects and areas and raises the visible-depth map.
// The state lives in the runtime's scratch space for one query; nothing here touches the heap.

#include "culling/CoverageMask.h"
#include "culling/PackedKdTree.h"
#include "culling/QueryContext.h"
#include "culling/QueryView.h"
#include "culling/VisibilityRuntime.h"

#include <cstdint>

namespace vireo {

struct QueryOptions;

inline constexpr uint32_t kCellRecordCount = 1024;
inline constexpr uint32_t kCellHeapEntries = 1024;
// The cells one zone's traversal may complete, per cell of the zone and in all, and the cells a whole
// query may complete: stored portals can lead round in circles (a cell whose record was evicted comes back
// with empty coverage and is queued again), so the work is bounded and a query that reaches the bound fails
// as out of space.
inline constexpr uint32_t kCellWorkPerZoneCell = 16;
inline constexpr uint32_t kCellWorkPerZoneExtra = 2 * kCellRecordCount;
inline constexpr uint32_t kCellWorkPerQuery = 1u << 17;
// Cell state bits: 10 queued, 01 retired, 11 active.
inline constexpr uint16_t kCellQueued = 0x8000;
inline constexpr uint16_t kCellRetired = 0x4000;
inline constexpr uint16_t kCellActive = 0xC000;
inline constexpr uint16_t kCellStateFlags = 0xC000;
inline constexpr uint16_t kCellStateRecord = 0x3FFF;
// Below this clip w a projected point counts as reaching the camera plane: its rectangle is the whole view.
inline constexpr float kProjectionNearW = 1e-5f;
inline constexpr float kZoneDistanceEpsilon = 1e-6f;
inline constexpr float kPlaneCornerEpsilon = 1e-5f;

// The outputs of one query, bound for its duration.
struct QueryOutputs {
    QueryContext* context;
    ResultList* visible;
    ResultList* areas;
    uint32_t* objectBits;
    uint32_t* areaBits;
    DepthTarget* output;
    const float* inputGrid;

    void open(QueryContext& ctx, const void* resultSet, const CullingView& view, bool keepGrid);
    void close();
};

struct CellRecord {
    uint16_t next;
    uint16_t cell;
    CoverageRect coverage;
};

struct OrderedEntry {
    float boxMin[3];
    int32_t node;
    float boxMax[3];
    uint16_t visit;
};

struct TopTreeState {
    QueryContext* context;
    PackedKdTree tree;
    float camera[3];
    uint8_t directionSign[3];
    uint8_t perspective;
    int32_t top;
    OrderedEntry stack[kKdWalkStackEntries];
    VisitTree visit;
};

struct CellHeap {
    int32_t count;
    uint16_t keys[kCellHeapEntries];
    uint16_t cells[kCellHeapEntries];

    void insert(uint16_t key, uint16_t cell);
    uint16_t popMinimum();
    void remove(uint16_t cell);
    void siftDown(int32_t at);
};

struct CellTraversal {
    QueryContext* context;
    CullingView* view;
    QueryOutputs* outputs;
    const uint8_t* objectBoxes;
    const uint8_t* objectRanges;
    MaskChunkPool* pool;
    float distanceFactor;
    uint32_t directionSign[3];
    CoverageRect fullScreen;
    uint32_t* zoneBits;
    DepthSurface outputDepth;
    DepthSurface inputDepth;
    TopTreeState top;
    CellRecord records[kCellRecordCount];
    uint16_t freeHead;
    uint16_t retiredHead;
    // The zone being traversed.
    ZoneView zone;
    uint32_t zoneNode;
    uint16_t zoneLeaf;
    const uint8_t* cellTable;
    uint32_t cellCount;
    float zoneMin[3];
    float zoneMax[3];
    float zoneScale[3];
    float zoneMargin;
    int32_t quantizedCamera[3];
    int32_t quantizedInflation[3];
    int32_t culledPlaneCount;
    int32_t culledPlanes[kCullingViewPlaneSlots];
    uint8_t nearCrossing;
    uint16_t currentRecord;
    CellHeap heap;
    uint16_t cellStates[2047];
    CellRecord outside;
    float distanceScaleSquared;
    float boundsMin[4];
    float boundsMax[4];
    float cameraPosition[4];
    float referencePosition[4];
    uint32_t* fullMask;
    uint8_t* releaseCursor;
    int32_t releaseId;
    // Cells left to complete in this query; once none are left no further portal is passed.
    uint32_t workLeft;

    void construct(QueryContext& ctx, CullingView& cullingView, float minimumDistance,
                   const QueryOptions* options);
    void release();
    int32_t run(QueryOutputs& queryOutputs, bool quadMode);
};

// The ray-cast form of the main query: 0, 3 or 5 (the outputs stay as QueryOutputs::open left them on 3 or
// 5).
int32_t runRayCastQuery(QueryContext& ctx, CullingView& view, QueryOutputs& outputs,
                        const QueryOptions* options);
// Draws the grid of a filled depth target through the runtime's sink.
void drawDepthTarget(const DepthTarget& target, const QueryContext& ctx);

// The cell of a zone-tree leaf that holds the point (the leaf's value, or its BSP); -1 for none.
int32_t locateCell(const VisibilityData& data, const uint8_t* zone, uint32_t leafOrdinal, const float* point);
int32_t readLeafCellValue(const uint8_t* zone, uint32_t leafOrdinal);
PackedKdTree zoneCellTree(const uint8_t* zone);
PackedKdTree topTreeOf(const VisibilityData& data);

} // namespace vireo
