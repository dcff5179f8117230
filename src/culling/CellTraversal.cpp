/*
 * Finds what a camera sees by spreading screen coverage through portals, outwards from the cells
 * around the camera. Preparation seeds start cells into a visit tree and marks candidate zones in
 * zoneBits; the ordered walk then enters marked zones near to far. Within a zone, cells leave a
 * heap, pass their coverage through their portals and are retired. A retired cell's objects, areas
 * and depth are reported only when its record is finished, because its coverage may still grow
 * until then. Records, visit nodes and masks come from fixed pools; construct must come before
 * run, and release gives their space back.
 */
#include "culling/CellTraversal.h"

#include "culling/VisibilityLayout.h"
#include "culling/VisibilityQuery.h"

#include <cmath>
#include <cstring>

namespace vireo {

// Index of this file:
//   the zone record and its trees; outputs; construction and release; set-up and start cells; the frustum
//   zone pass; the cell heap and record lists; finishing a cell; portals; traversing a zone; the ordered
//   walk.

namespace {

uint32_t cellWordAt(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

float cellFloatAt(const uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

float cellDot4(const float* plane, const float* point) {
    return plane[0] * point[0] + plane[1] * point[1] + plane[2] * point[2] + plane[3] * point[3];
}

// The plane's value at the box corner farthest along its normal (the positive vertex).
float cellPlaneAtPositiveCorner(const float* plane, const float* boxMin, const float* boxMax) {
    float v[4];
    for (int a = 0; a < 3; ++a) {
        v[a] = plane[a] > 0.0f ? boxMax[a] : boxMin[a];
    }
    // The fourth coordinate is 1 plus an epsilon, which weights the plane's constant term slightly
    // differently from an exact evaluation. Callers compare the result with 0 and count exactly 0
    // as inside.
    v[3] = 1.0f + kPlaneCornerEpsilon;
    return cellDot4(plane, v);
}

// Whether an inflated box lies at least partly inside the camera plane, the far plane (when usable) and
// the four sides.
bool cellBoxInsideViewPlanes(const CullingView& view, const float* boxMin, const float* boxMax) {
    // planes[0] is not tested here; the camera plane takes its place. True does not prove that the
    // box meets the view volume: a box beyond an edge can still lie partly inside every single
    // plane. False is the firm answer.
    if (cellPlaneAtPositiveCorner(view.cameraPlane, boxMin, boxMax) < 0.0f) {
        return false;
    }
    if (view.farValid != 0 && cellPlaneAtPositiveCorner(view.planes[1], boxMin, boxMax) < 0.0f) {
        return false;
    }
    for (int p = 2; p < 6; ++p) {
        if (cellPlaneAtPositiveCorner(view.planes[p], boxMin, boxMax) < 0.0f) {
            return false;
        }
    }
    return true;
}

void cellInflate(float* boxMin, float* boxMax, float amount) {
    for (int a = 0; a < 3; ++a) {
        boxMin[a] -= amount;
        boxMax[a] += amount;
    }
}

PixelRect cellViewRect(const CullingView& view) {
    return {view.rect[0], view.rect[1], view.rect[2], view.rect[3]};
}

// Clips without checking for overlap. A rectangle wholly left of the view comes out with x0 at the
// view's left edge and x1 below it, so cellItemRect has to test for an empty result.
PixelRect cellClampToView(const CullingView& view, PixelRect r) {
    r.x0 = r.x0 < view.rect[0] ? view.rect[0] : r.x0;
    r.y0 = r.y0 < view.rect[1] ? view.rect[1] : r.y0;
    r.x1 = r.x1 > view.rect[2] ? view.rect[2] : r.x1;
    r.y1 = r.y1 > view.rect[3] ? view.rect[3] : r.y1;
    return r;
}

// Maps -1 to pixel 0, 0 to 64 and 1 to 128. The negated comparison also sends NaN to -1, and large
// values stop at 200, so the conversion to an integer stays in range; both limits lie beyond the 0
// to 128 span.
int32_t cellPixelFloor(float ndc) {
    const float p = (ndc + 1.0f) * 64.0f;
    if (!(p > -1.0f)) {
        return -1;
    }
    return p > 200.0f ? 200 : static_cast<int32_t>(std::floor(p));
}

// The pixel rectangle of projected points (x, y, w); the whole view when a point reaches the camera plane.
PixelRect cellProjectedRect(const CullingView& view, const float (*points)[4], int32_t count,
                            float* nearest) {
    float lowX = 3.0e38f, lowY = 3.0e38f, highX = -3.0e38f, highY = -3.0e38f, low = 3.0e38f;
    for (int32_t i = 0; i < count; ++i) {
        const float w = points[i][3];
        // Dividing by a zero or negative w would mirror the point or throw it to infinity, and the
        // rectangle would then miss pixels that the shape covers. The whole view and a nearest
        // depth of 0 are the widest possible answer, so nothing is lost. A NaN w also ends up
        // here.
        if (!(w > kProjectionNearW)) {
            if (nearest != nullptr) {
                *nearest = 0.0f;
            }
            return cellViewRect(view);
        }
        const float x = points[i][0] / w, y = points[i][1] / w, z = points[i][2] / w;
        lowX = x < lowX ? x : lowX;
        lowY = y < lowY ? y : lowY;
        highX = x > highX ? x : highX;
        highY = y > highY ? y : highY;
        low = z < low ? z : low;
    }
    if (nearest != nullptr) {
        *nearest = low > 0.0f ? low : 0.0f;
    }
    // Right and bottom edges are exclusive, hence the added 1: a single point at (0, 0) gives
    // pixels 64 to 65 on both axes instead of an empty rectangle.
    return cellClampToView(view, {cellPixelFloor(lowX), cellPixelFloor(lowY), cellPixelFloor(highX) + 1,
                                  cellPixelFloor(highY) + 1});
}

// The bits of the corner index choose the side: bit 0 for x, bit 1 for y, bit 2 for z, so corner 5
// is (max, min, max). The results are not yet divided by w, which leaves cellProjectedRect able to
// detect corners at or behind the camera.
void cellTransformCorners(const CullingView& view, const float* boxMin, const float* boxMax,
                          float out[8][4]) {
    for (int i = 0; i < 8; ++i) {
        const float p[4] = {(i & 1) != 0 ? boxMax[0] : boxMin[0], (i & 2) != 0 ? boxMax[1] : boxMin[1],
                            (i & 4) != 0 ? boxMax[2] : boxMin[2], 1.0f};
        for (int r = 0; r < 4; ++r) {
            out[i][r] = cellDot4(view.rows[r], p);
        }
    }
}

// Bit 37 is bit 5 of word 1. The index is not checked against the table, so it must lie below the
// count the table was allocated for.
bool cellBitSet(const uint32_t* bits, uint32_t index) {
    return (bits[index >> 5] & (1u << (index & 31u))) != 0;
}

void cellSetBit(uint32_t* bits, uint32_t index) {
    bits[index >> 5] |= 1u << (index & 31u);
}

void cellDrawBox(const QueryContext& ctx, const float* boxMin, const float* boxMax, const float* colour) {
    if (ctx.runtime->sink != nullptr) {
        ctx.runtime->sink->drawBox(boxMin, boxMax, colour);
    }
}

// Debug colours.
constexpr float kCellZoneColour[4] = {0.0f, 0.5f, 1.0f, 1.0f};
constexpr float kCellCellColour[4] = {0.0f, 1.0f, 1.0f, 1.0f};
constexpr float kCellPortalColour[4] = {1.0f, 0.5f, 0.0f, 1.0f};
constexpr float kCellOtherZonePortalColour[4] = {1.0f, 0.0f, 1.0f, 1.0f};
constexpr float kCellObjectColour[4] = {0.0f, 1.0f, 0.0f, 1.0f};

} // namespace

// ---- the zone record and its trees ----

PackedKdTree topTreeOf(const VisibilityData& data) {
    PackedKdTree tree{};
    // The low five bits of this word are not part of the node count. In the matching word of a
    // zone they hold the width of a leaf value, see readLeafCellValue.
    tree.nodeCount = data.word(kVisibilityHeaderTopTree) >> 5;
    tree.elementSize = 4;
    const uint32_t kinds = data.word(kVisibilityHeaderTopTreeKinds);
    // An offset of zero means that no tree is stored. The node count is cleared too, so that
    // callers can recognise the empty tree by it without looking at the pointers.
    if (kinds == 0) {
        tree.nodeCount = 0;
        return tree;
    }
    tree.kinds = reinterpret_cast<const uint32_t*>(data.bytes() + kinds);
    tree.directory = tree.kinds + kdKindWords(tree.nodeCount);
    tree.splitBase = data.bytes();
    tree.splitOffset = data.word(kVisibilityHeaderTopTreeSplits);
    tree.splitCount = tree.splitOffset != 0 ? static_cast<int32_t>(tree.nodeCount) : 0;
    return tree;
}

// Same layout as the top tree, but the offsets count from the start of the zone instead of the
// start of the data, and the number of splits is stored instead of being taken from the node
// count.
PackedKdTree zoneCellTree(const uint8_t* zone) {
    PackedKdTree tree{};
    tree.nodeCount = cellWordAt(zone + kZoneTree) >> 5;
    tree.elementSize = 4;
    const uint32_t kinds = cellWordAt(zone + kZoneTreeKinds);
    if (kinds == 0) {
        tree.nodeCount = 0;
        return tree;
    }
    tree.kinds = reinterpret_cast<const uint32_t*>(zone + kinds);
    tree.directory = tree.kinds + kdKindWords(tree.nodeCount);
    tree.splitBase = zone;
    tree.splitOffset = cellWordAt(zone + kZoneSplits);
    tree.splitCount = static_cast<int32_t>(cellWordAt(zone + kZoneSplitCount));
    return tree;
}

// Decodes one fixed-width leaf entry. A clear top bit means a cell index, all ones means no cell,
// and anything else is a BSP root returned with bit 31 set. With width 4, 0101 gives 5, 1111 gives
// -1 and 1010 gives 0x80000002, which is node 2.
int32_t readLeafCellValue(const uint8_t* zone, uint32_t leafOrdinal) {
    const uint32_t stream = cellWordAt(zone + kZoneLeafValues);
    const uint32_t width = cellWordAt(zone + kZoneTree) & 31u;
    if (stream == 0 || width == 0) {
        return -1;
    }
    const uint32_t value = readBitField(zone + stream, uint64_t{width} * leafOrdinal, width);
    if ((value >> (width - 1u)) == 0) {
        return static_cast<int32_t>(value);
    }
    const uint32_t allOnes = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
    if (value == allOnes) {
        return -1;
    }
    return static_cast<int32_t>((value & (allOnes >> 1)) | 0x80000000u);
}

int32_t locateCell(const VisibilityData& data, const uint8_t* zone, uint32_t leafOrdinal,
                   const float* point) {
    (void)data;
    const int32_t value = readLeafCellValue(zone, leafOrdinal);
    // -1 is negative as well, so it has to leave here; masked with 0x7FFFFFFF it would be taken
    // for a very large BSP node number.
    if (value >= 0 || value == -1) {
        return value;
    }
    const uint8_t* nodes = zone + cellWordAt(zone + kZoneBspNodes);
    const uint8_t* planes = zone + cellWordAt(zone + kZoneBspPlanes);
    uint32_t node = static_cast<uint32_t>(value) & 0x7FFFFFFFu;
    // The step bound ends the descent even if the node links form a loop; the point then counts as
    // lying in no cell.
    for (uint32_t step = 0; step < kBspMostSteps; ++step) {
        const uint32_t w0 = cellWordAt(nodes + node * kCellBspNodeBytes);
        const uint32_t w1 = cellWordAt(nodes + node * kCellBspNodeBytes + 4);
        const uint8_t* plane = planes + (w0 & kBspPlaneMask) * kCellBspPlaneBytes;
        const float distance = cellFloatAt(plane) * point[0] + cellFloatAt(plane + 4) * point[1] +
                               cellFloatAt(plane + 8) * point[2] + cellFloatAt(plane + 12);
        // A point exactly on the plane goes to the front. The front child is in the upper half of
        // the second word and the back child in the lower half, and a flag for each side in the
        // first word says whether that child is a cell or another node.
        const bool front = !(distance < 0.0f);
        const uint32_t child = front ? w1 >> 16 : w1 & 0xFFFFu;
        if ((w0 & (front ? kBspFrontIsCell : kBspBackIsCell)) != 0) {
            return child == kNoCell ? -1 : static_cast<int32_t>(child);
        }
        node = child;
    }
    return -1;
}

// ---- outputs ----

void QueryOutputs::open(QueryContext& ctx, const void* resultSetHandle, const CullingView& view,
                        bool keepGrid) {
    const VisibilityResultSet* set = resultSetAt(resultSetHandle);
    context = &ctx;
    visible = set->visibleList != nullptr ? resultListAt(set->visibleList) : nullptr;
    areas = set->areaList != nullptr ? resultListAt(set->areaList) : nullptr;
    // The pointers are cleared before the first possible failure, so that after an early return
    // close releases only the tables that were really taken.
    objectBits = nullptr;
    areaBits = nullptr;
    output = nullptr;
    inputGrid = nullptr;
    // One target cannot be both input and output: run clears the output grid before the traversal
    // starts, which would wipe the input depths before they are read.
    if (set->inputDepthTarget != nullptr && set->inputDepthTarget == set->depthTarget) {
        ctx.fail(kQueryErrorBadArgument);
        return;
    }
    const VisibilityData& data = *ctx.runtime->data;
    if (visible != nullptr) {
        const uint32_t words = visibilityBitsetWords(data.objectCount());
        objectBits = ctx.allocateTable(words);
        if (objectBits == nullptr) {
            ctx.fail(kQueryErrorOutOfSpace);
            return;
        }
        const ResultList* filter = set->filterList != nullptr ? resultListAt(set->filterList) : nullptr;
        // A set bit means that the object needs no further test. Without a filter all bits start
        // clear; with one they all start set and only the listed objects are opened, so a filter
        // naming just object 3 leaves bit 3 as the only clear one. Listed ids outside the object
        // count are ignored.
        std::memset(objectBits, filter != nullptr ? 0xFF : 0, size_t{words} * 4u);
        if (filter != nullptr) {
            for (int32_t i = 0; i < filter->writtenCount(); ++i) {
                const int32_t object = filter->data[i];
                if (object >= 0 && static_cast<uint32_t>(object) < data.objectCount()) {
                    objectBits[object >> 5] &= ~(1u << (object & 31));
                }
            }
        }
        visible->count = 0;
    }
    if (areas != nullptr) {
        const uint32_t words = visibilityBitsetWords(data.word(kVisibilityHeaderAreaCount));
        areaBits = ctx.allocateTable(words);
        if (areaBits == nullptr) {
            ctx.fail(kQueryErrorOutOfSpace);
            return;
        }
        std::memset(areaBits, 0, size_t{words} * 4u);
        areas->count = 0;
    }
    if (set->depthTarget != nullptr) {
        output = depthTargetAt(set->depthTarget);
        // Marked filled only once the query succeeds (runVisibilityQuery).
        output->filled = 0;
        output->view.copyFrom(view);
        output->depth = keepGrid ? output->grid : nullptr;
    }
    if (set->inputDepthTarget != nullptr) {
        const DepthTarget* input = depthTargetAt(set->inputDepthTarget);
        inputGrid = input->depth;
    }
}

void QueryOutputs::close() {
    if (areaBits != nullptr) {
        context->releaseTable(areaBits);
    }
    if (objectBits != nullptr) {
        context->releaseTable(objectBits);
    }
    // A count above the capacity means that more was found than the list can hold. The query then
    // ends in an error, so a shortened list does not pass for a complete one.
    if ((visible != nullptr && visible->count > visible->capacity) ||
        (areas != nullptr && areas->count > areas->capacity)) {
        context->fail(kQueryErrorOutOfSpace);
    }
}

// ---- construction and release ----

void CellTraversal::construct(QueryContext& ctx, CullingView& cullingView, float minimumDistance,
                              const QueryOptions* options) {
    context = &ctx;
    view = &cullingView;
    outputs = nullptr;
    pool = nullptr;
    outputDepth = {&ctx, nullptr, 1.0f, 0, nullptr};
    inputDepth = {&ctx, nullptr, 1.0f, 1, nullptr};
    workLeft = kCellWorkPerQuery;
    const VisibilityData& data = *ctx.runtime->data;
    top.context = &ctx;
    top.tree = topTreeOf(data);
    top.top = 0;
    for (CellRecord& record : records) {
        record.coverage = {};
        record.next = 0;
    }
    heap.count = 0;
    outside = {};
    // The cursor and id are noted before the first allocation below. Taken any later, they would
    // leave that allocation behind when release rolls back to them.
    releaseCursor = ctx.space.top;
    releaseId = ctx.nextId;
    zoneBits = ctx.allocateTable(visibilityBitsetWords(top.tree.nodeCount));
    if (zoneBits == nullptr) {
        ctx.fail(kQueryErrorOutOfSpace);
        fullMask = nullptr;
        return;
    }
    std::memset(zoneBits, 0, size_t{visibilityBitsetWords(top.tree.nodeCount)} * 4u);
    for (int a = 0; a < 3; ++a) {
        // 1 where planes[0] has a non-negative normal component on the axis. The signs order the
        // cells of a zone in the heap and, for a view without perspective, also decide which side
        // of a split comes first and which portals lead backwards.
        directionSign[a] = view->planes[0][a] >= 0.0f ? 1u : 0u;
    }
    objectBoxes = static_cast<const uint8_t*>(data.section(kVisibilityHeaderObjectBoxes));
    objectRanges = static_cast<const uint8_t*>(data.section(kVisibilityHeaderObjectRanges));
    float scale = 1.0f;
    // A scale that is zero, negative, NaN or at or above the maximum is ignored and 1 is used, so
    // the division below cannot fail.
    if (options != nullptr && options->distanceScale > 0.0f && options->distanceScale < kMaxDistanceScale) {
        scale = options->distanceScale;
    }
    distanceScaleSquared = scale * scale;
    const float base = data.floatAt(kVisibilityHeaderBaseDistance) / scale;
    // The larger of the scaled base distance and the caller's minimum wins: a base of 100 with
    // scale 2 gives 50, and a minimum of 60 raises that to 60.
    distanceFactor = base > minimumDistance ? base : minimumDistance;
    const float* reference =
        options != nullptr && options->useReference != 0 ? options->referencePosition : view->cameraPosition;
    for (int a = 0; a < 3; ++a) {
        boundsMin[a] = data.floatAt(kVisibilityHeaderBoundsMin + 4u * a);
        boundsMax[a] = data.floatAt(kVisibilityHeaderBoundsMax + 4u * a);
        cameraPosition[a] = view->cameraPosition[a];
        referencePosition[a] = reference[a];
    }
    boundsMin[3] = boundsMax[3] = cameraPosition[3] = referencePosition[3] = 1.0f;
    // The zone pass measures from the camera, but object ranges are measured from the reference
    // point. When the two points differ, a factor derived from the camera's distances does not fit
    // those ranges, so a fixed default replaces it.
    if (objectRanges != nullptr &&
        (cameraPosition[0] != referencePosition[0] || cameraPosition[1] != referencePosition[1] ||
         cameraPosition[2] != referencePosition[2])) {
        distanceFactor = kDefaultCullingDistance;
    }
    fullMask = static_cast<uint32_t*>(ctx.allocateBlock(kFullMaskBytes));
    if (fullMask == nullptr) {
        ctx.fail(kQueryErrorOutOfSpace);
        return;
    }
    std::memset(fullMask, 0xFF, kFullMaskBytes);
    // Coverage rectangles count in blocks of 8 by 4 pixels: a view of 0, 0, 128, 128 becomes 0, 0,
    // 16, 32. An edge that is not on a block boundary is rounded down. The masks are all ones, so
    // a start cell sees every pixel of the view.
    fullScreen.left = static_cast<uint8_t>(view->rect[0] / 8);
    fullScreen.top = static_cast<uint8_t>(view->rect[1] / 4);
    fullScreen.right = static_cast<uint8_t>(view->rect[2] / 8);
    fullScreen.bottom = static_cast<uint8_t>(view->rect[3] / 4);
    fullScreen.masks = fullMask;
}

void CellTraversal::release() {
    // Everything the traversal took lies above the cursor it found; the ids it took follow the one it found.
    context->space.top = releaseCursor;
    context->nextId = releaseId;
}

// ---- the cell heap and record lists ----

void CellHeap::insert(uint16_t key, uint16_t cell) {
    if (count >= static_cast<int32_t>(kCellHeapEntries)) {
        return;
    }
    int32_t at = count++;
    // Parents with larger keys move down into the gap until the new entry fits. A parent with an
    // equal key stays where it is, so a tie ends the climb.
    while (at > 0) {
        const int32_t parent = (at - 1) / 2;
        if (keys[parent] <= key) {
            break;
        }
        keys[at] = keys[parent];
        cells[at] = cells[parent];
        at = parent;
    }
    keys[at] = key;
    cells[at] = cell;
}

// Restores the order below one entry by moving the smaller child up at each level, the right one
// on a tie. It assumes that both subtrees are already in order, and it does not look at the
// entry's parent.
void CellHeap::siftDown(int32_t at) {
    const uint16_t key = keys[at];
    const uint16_t cell = cells[at];
    for (;;) {
        const int32_t left = 2 * at + 1;
        if (left >= count) {
            break;
        }
        int32_t child = left;
        if (left + 1 < count && keys[left + 1] <= keys[left]) {
            child = left + 1;
        }
        if (key <= keys[child]) {
            break;
        }
        keys[at] = keys[child];
        cells[at] = cells[child];
        at = child;
    }
    keys[at] = key;
    cells[at] = cell;
}

// The heap must not be empty, which cellNext checks first. The last entry fills the root and sinks
// to its place.
uint16_t CellHeap::popMinimum() {
    const uint16_t cell = cells[0];
    --count;
    if (count > 0) {
        keys[0] = keys[count];
        cells[0] = cells[count];
        siftDown(0);
    }
    return cell;
}

// Searches linearly, since cells have no stored position in the heap. A cell that is not queued
// leaves the heap unchanged.
void CellHeap::remove(uint16_t cell) {
    for (int32_t i = 0; i < count; ++i) {
        if (cells[i] == cell) {
            --count;
            if (i < count) {
                keys[i] = keys[count];
                cells[i] = cells[count];
                siftDown(i);
                // The moved entry may also belong above its new place.
                int32_t at = i;
                // The last entry may come from another branch with smaller keys. With keys 1, 10,
                // 2, 11, 12, 3, removing 11 puts 3 below 10, and only this upward pass moves it
                // above.
                while (at > 0 && keys[(at - 1) / 2] > keys[at]) {
                    const int32_t parent = (at - 1) / 2;
                    const uint16_t k = keys[at], c = cells[at];
                    keys[at] = keys[parent];
                    cells[at] = cells[parent];
                    keys[parent] = k;
                    cells[parent] = c;
                    at = parent;
                }
            }
            return;
        }
    }
}

namespace {

// Follows the address of each link, so the head and the inner links are changed by the same code.
// Index 0 ends a list, the guard ends the loop on a circular one, and a record that is not in the
// list changes nothing.
void cellUnlink(CellRecord* records, uint16_t& head, uint16_t record) {
    uint16_t* link = &head;
    for (uint32_t guard = 0; *link != 0 && guard < kCellRecordCount; ++guard) {
        if (*link == record) {
            *link = records[record].next;
            records[record].next = 0;
            return;
        }
        link = &records[*link].next;
    }
}

// 0 can mean both "not found" and "end of list" because cellPrepare never puts record 0 into the
// free list.
uint16_t cellFind(const CellRecord* records, uint16_t head, uint16_t cell) {
    for (uint32_t guard = 0; head != 0 && guard < kCellRecordCount; ++guard) {
        if (records[head].cell == cell) {
            return head;
        }
        head = records[head].next;
    }
    return 0;
}

} // namespace

namespace {

// ---- finishing a cell ----

struct CellEntryWords {
    // Words 0 and 1 are the first portal item and the item count, 2 and 3 describe the object
    // runs, 4 and 5 the areas, and 6 to 8 the box as six 16-bit values, upper half first: three
    // minima, then three maxima.
    uint32_t w[9];
};

// Reads the table that cellEnterZone installed, so the cell must belong to the current zone and
// lie below its cell count. This is why retired records have to be finished before the next zone
// is entered.
CellEntryWords cellEntryOf(const CellTraversal& t, uint32_t cell) {
    CellEntryWords entry;
    std::memcpy(entry.w, t.cellTable + cell * kCellEntryBytes, sizeof(entry.w));
    return entry;
}

// The cell's quantized box in world units.
void cellDequantizeBox(const CellTraversal& t, const CellEntryWords& e, float* boxMin, float* boxMax) {
    const uint32_t q[6] = {e.w[6] >> 16,     e.w[6] & 0xFFFFu, e.w[7] >> 16,
                           e.w[7] & 0xFFFFu, e.w[8] >> 16,     e.w[8] & 0xFFFFu};
    for (int a = 0; a < 3; ++a) {
        boxMin[a] = t.zoneMin[a] + static_cast<float>(q[a]) * t.zoneScale[a];
        boxMax[a] = t.zoneMin[a] + static_cast<float>(q[3 + a]) * t.zoneScale[a];
    }
}

// A range entry is a box minimum, the squared near limit, a box maximum and the squared far limit.
// A box from 10 to 20 and a reference at 7 on one axis give 3, so 9 squared, and 36 with a
// distance scale of 2. The near limit is included and the far limit is not, so adjoining ranges
// neither overlap nor leave a gap.
bool cellObjectInRange(const CellTraversal& t, uint32_t object) {
    if (t.objectRanges == nullptr) {
        return true;
    }
    const uint8_t* range = t.objectRanges + object * kObjectRangeBytes;
    float distanceSquared = 0.0f;
    for (int a = 0; a < 3; ++a) {
        const float low = cellFloatAt(range + 4 * a), high = cellFloatAt(range + 16 + 4 * a);
        const float p = t.referencePosition[a];
        const float d = p < low ? low - p : (p > high ? p - high : 0.0f);
        distanceSquared += d * d;
    }
    distanceSquared *= t.distanceScaleSquared;
    return distanceSquared >= cellFloatAt(range + 12) && distanceSquared < cellFloatAt(range + 28);
}

// Rejects first against the axis-aligned box of the view volume, which needs no plane arithmetic.
// After that only the planes picked by cellListCulledPlanes are tested, as the zone's widened box
// lies wholly inside the others.
bool cellObjectInsideView(const CellTraversal& t, const float* boxMin, const float* boxMax) {
    const CullingView& v = *t.view;
    for (int a = 0; a < 3; ++a) {
        if (boxMax[a] < v.frustumBoxMin[a] || v.frustumBoxMax[a] < boxMin[a]) {
            return false;
        }
    }
    for (int32_t i = 0; i < t.culledPlaneCount; ++i) {
        if (cellPlaneAtPositiveCorner(v.compactPlanes[t.culledPlanes[i]], boxMin, boxMax) < 0.0f) {
            return false;
        }
    }
    return true;
}

void cellReportObject(CellTraversal& t, const CellRecord& record, uint32_t object) {
    QueryOutputs& out = *t.outputs;
    QueryContext& ctx = *t.context;
    ctx.count(kQueryCounterObjectsTested);
    if (!cellObjectInRange(t, object)) {
        // The range depends on the object alone, so another cell would come to the same answer;
        // the bit spares that work. The same holds for an object outside the view below.
        cellSetBit(out.objectBits, object);
        ctx.count(kQueryCounterObjectsOutOfRange);
        return;
    }
    // These values remain in use when the data holds no object boxes. The object then fills the
    // whole view at depth 0, so its visibility rests on the cell's coverage and the input depth
    // alone.
    float boxMin[3] = {-3.0e38f, -3.0e38f, -3.0e38f}, boxMax[3] = {3.0e38f, 3.0e38f, 3.0e38f};
    PixelRect rect = cellViewRect(*t.view);
    float nearest = 0.0f;
    if (t.objectBoxes != nullptr) {
        const uint8_t* box = t.objectBoxes + object * kObjectBoxBytes;
        for (int a = 0; a < 3; ++a) {
            boxMin[a] = cellFloatAt(box + 4 * a) - t.view->boxInflation[a];
            boxMax[a] = cellFloatAt(box + 12 + 4 * a) + t.view->boxInflation[a];
        }
        if (!cellObjectInsideView(t, boxMin, boxMax)) {
            cellSetBit(out.objectBits, object);
            ctx.count(kQueryCounterObjectsOutsideView);
            return;
        }
        float corners[8][4];
        cellTransformCorners(*t.view, boxMin, boxMax, corners);
        rect = cellProjectedRect(*t.view, corners, 8, &nearest);
    }
    // The bit stays clear on this path. The object may also belong to another cell whose coverage
    // does reach it, and that cell must be able to test it again.
    if (!record.coverage.anyCoveredVisible(rect, t.inputDepth.map, nearest)) {
        return;
    }
    ctx.count(kQueryCounterObjectsVisible);
    cellSetBit(out.objectBits, object);
    out.visible->append(static_cast<int32_t>(object));
    if ((ctx.flags & kQueryFlagDrawObjects) != 0 && t.objectBoxes != nullptr) {
        cellDrawBox(ctx, boxMin, boxMax, kCellObjectColour);
    }
}

void cellAppendArea(CellTraversal& t, uint32_t area) {
    const VisibilityData& data = *t.context->runtime->data;
    // -1 names no area; ids the layout check let through lie below the area count.
    if (area == 0xFFFFFFFFu || area >= data.word(kVisibilityHeaderAreaCount)) {
        return;
    }
    // Several cells can name the same area; the bit makes sure that it is appended once.
    if (!cellBitSet(t.outputs->areaBits, area)) {
        cellSetBit(t.outputs->areaBits, area);
        t.outputs->areas->append(static_cast<int32_t>(area));
    }
}

void cellRaiseDepth(CellTraversal& t, const CellRecord& record, const CellEntryWords& entry) {
    float boxMin[3], boxMax[3];
    cellDequantizeBox(t, entry, boxMin, boxMax);
    // The box is widened by the zone margin and the view's inflation, so that the depth also
    // accounts for what reaches a little beyond the cell.
    cellInflate(boxMin, boxMax, t.zoneMargin + t.view->boxInflation[0]);
    float corner[4];
    for (int a = 0; a < 3; ++a) {
        // One corner, chosen per axis by the sign masks of plane 0, supplies a single depth that
        // is raised over all of the cell's coverage.
        corner[a] = t.view->signMasks[0][a] != 0 ? boxMax[a] : boxMin[a];
    }
    corner[3] = 1.0f;
    const float z = cellDot4(t.view->rows[2], corner);
    const float w = cellDot4(t.view->rows[3], corner);
    // A corner with z at or below 0 gets depth 0 without a division. A NaN or a value above 1
    // becomes 1, and a negative quotient becomes 0, so the value raised lies between 0 and 1.
    float depth = z > 0.0f ? z / w : 0.0f;
    depth = depth > 1.0f || !(depth == depth) ? 1.0f : depth;
    depth = depth < 0.0f ? 0.0f : depth;
    t.outputDepth.raiseToDepth(record.coverage, depth);
}

// Reports the cell when process is true and gives its masks back in either case. Passing false is
// for records that are dropped without having contributed. The record itself is not freed here;
// the caller does that or uses it again.
void cellFinish(CellTraversal& t, CellRecord& record, bool process) {
    if (process) {
        const VisibilityData& data = *t.context->runtime->data;
        const CellEntryWords entry = cellEntryOf(t, record.cell);
        QueryOutputs& out = *t.outputs;
        if (out.visible != nullptr) {
            IndexRunReader reader = IndexRunReader::objects(data, entry.w[2], entry.w[3]);
            uint32_t object;
            while (reader.nextIndex(object)) {
                if (!cellBitSet(out.objectBits, object)) {
                    cellReportObject(t, record, object);
                }
            }
        }
        if (out.output != nullptr) {
            cellRaiseDepth(t, record, entry);
        }
        if (out.areas != nullptr) {
            // A zero in word 5 means that word 4 is itself the single area id; otherwise the two
            // words describe runs of areas.
            if (entry.w[5] == 0) {
                cellAppendArea(t, entry.w[4]);
            } else {
                IndexRunReader reader = IndexRunReader::areas(data, entry.w[4], entry.w[5]);
                uint32_t area;
                while (reader.nextIndex(area)) {
                    cellAppendArea(t, area);
                }
            }
        }
    }
    record.coverage.releaseMasks(*t.pool);
}

// ---- record lists ----

void cellFreeRecord(CellTraversal& t, uint16_t record) {
    // The coverage must have been released first: cellTakeRecord overwrites it, and masks still
    // held there would be lost to the pool.
    t.records[record].next = t.freeHead;
    t.freeHead = record;
}

// The oldest retired record (not `keep`), finished and freed of its cell state's flags; 0 when none.
uint16_t cellEvictRetired(CellTraversal& t, uint16_t keep) {
    // Records are retired at the head of the list, so the last one found is the oldest. The walk
    // skips keep, whose coverage the caller still needs as the source of a merge.
    uint16_t last = 0, beforeLast = 0;
    for (uint16_t at = t.retiredHead, previous = 0; at != 0; previous = at, at = t.records[at].next) {
        if (at != keep) {
            last = at;
            beforeLast = previous;
        }
    }
    (void)beforeLast;
    if (last == 0) {
        return 0;
    }
    cellUnlink(t.records, t.retiredHead, last);
    CellRecord& record = t.records[last];
    cellFinish(t, record, true);
    // With its flags gone the cell counts as not reached. A later portal into it therefore takes a
    // new record instead of using this one, which by then may belong to another cell.
    t.cellStates[record.cell] &= kCellStateRecord;
    return last;
}

uint16_t cellTakeRecord(CellTraversal& t, uint16_t keep) {
    if (t.freeHead != 0) {
        const uint16_t record = t.freeHead;
        t.freeHead = t.records[record].next;
        t.records[record].next = 0;
        t.records[record].coverage = {};
        return record;
    }
    // With no free record left, a retired cell is reported early with the coverage it has so far.
    // If it is reached again it starts from empty coverage, and the object bits prevent repeated
    // entries. During set-up nothing is retired yet, so an exhausted pool simply returns 0.
    const uint16_t record = cellEvictRetired(t, keep);
    if (record != 0) {
        t.records[record].next = 0;
        t.records[record].coverage = {};
    }
    return record;
}

// ---- set-up and start cells ----

void cellNearQuad(const CullingView& view, float quad[4][3]) {
    float corners[4][3];
    for (int s = 0; s < 4; ++s) {
        const float* a = view.planes[0];
        const float* b = view.planes[2 + (s >> 1)];
        const float* c = view.planes[4 + (s & 1)];
        float bc[3] = {b[1] * c[2] - b[2] * c[1], b[2] * c[0] - b[0] * c[2], b[0] * c[1] - b[1] * c[0]};
        float ca[3] = {c[1] * a[2] - c[2] * a[1], c[2] * a[0] - c[0] * a[2], c[0] * a[1] - c[1] * a[0]};
        float ab[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        // Each corner is the point common to the near plane and two side planes, solved with cross
        // products. The determinant d is zero if two of the planes are parallel, so the view must
        // have proper side planes.
        const float d = a[0] * bc[0] + a[1] * bc[1] + a[2] * bc[2];
        for (int i = 0; i < 3; ++i) {
            corners[s][i] = -(a[3] * bc[i] + b[3] * ca[i] + c[3] * ab[i]) / d;
        }
    }
    // In counting order the corners use side planes 2 and 4, 2 and 5, 3 and 4, 3 and 5. Swapping
    // the last two makes neighbours share a plane, so that the quad runs around its outline
    // instead of crossing itself.
    static const int kOrder[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        std::memcpy(quad[i], corners[kOrder[i]], sizeof(quad[i]));
    }
}

void cellDrawStartCell(CellTraversal& t, const uint8_t* zone, uint32_t cell) {
    QueryContext& ctx = *t.context;
    if ((ctx.flags & kQueryFlagDrawStartCells) == 0 || ctx.runtime->sink == nullptr) {
        return;
    }
    float boxMin[3], boxMax[3];
    for (int a = 0; a < 3; ++a) {
        boxMin[a] = cellFloatAt(zone + 4 * a);
        boxMax[a] = cellFloatAt(zone + 12 + 4 * a);
    }
    cellDrawBox(ctx, boxMin, boxMax, kCellZoneColour);
    const PackedKdTree tree = zoneCellTree(zone);
    DebugKdWalker walker;
    initDebugKdWalker(walker);
    walker.begin(tree, boxMin, boxMax);
    KdWalkEntry leaf;
    while (walker.nextLeaf(leaf)) {
        const uint32_t ordinal =
            static_cast<uint32_t>(leaf.node) -
            static_cast<uint32_t>(innerCountThrough(tree, static_cast<uint32_t>(leaf.node)));
        const int32_t value = readLeafCellValue(zone, ordinal);
        // A BSP leaf is drawn when its BSP can reach the cell at the leaf's centre.
        float centre[3];
        for (int a = 0; a < 3; ++a) {
            centre[a] = (leaf.boxMin[a] + leaf.boxMax[a]) * 0.5f;
        }
        const int32_t located = value >= 0 ? value : locateCell(*ctx.runtime->data, zone, ordinal, centre);
        if (located == static_cast<int32_t>(cell)) {
            cellDrawBox(ctx, leaf.boxMin, leaf.boxMax, kCellCellColour);
        }
    }
}

// Seeds one zone. It walks the zone's cell tree down to the leaves that the camera point or near
// quad reaches, finds the cell of each and gives it a record with full-screen coverage. The
// records are chained in word1 of the visit leaf, where cellTraverseZone picks them up. True means
// that at least one cell was added.
bool cellRegisterStartCells(CellTraversal& t, uint16_t leafVisit, uint32_t node, const float (*quad)[3],
                            uint32_t outsideCode) {
    QueryContext& ctx = *t.context;
    const ZoneView zone = lookUpZone(*ctx.runtime, node);
    if (zone.zone == nullptr || cellWordAt(zone.zone + kZoneCells) == 0) {
        ctx.fail(kQueryErrorZoneWithoutCells);
        return false;
    }
    const PackedKdTree tree = zoneCellTree(zone.zone);
    if (tree.nodeCount == 0) {
        return false;
    }
    float boxMin[3], boxMax[3];
    for (int a = 0; a < 3; ++a) {
        boxMin[a] = cellFloatAt(zone.zone + 4 * a);
        boxMax[a] = cellFloatAt(zone.zone + 12 + 4 * a);
    }
    KdWalker walker;
    initKdWalkerRecording(walker);
    KdWalkerQuery query{
        quad, {t.top.camera[0], t.top.camera[1], t.top.camera[2]}, outsideCode, nullptr, t.view};
    walker.begin(tree, boxMin, boxMax, query);
    // Cell indices are local to a zone, so flags left by a previously seeded zone would make
    // unrelated cells here look as if they had been taken already.
    std::memset(t.cellStates, 0, sizeof(t.cellStates));
    const uint32_t cellCount = cellWordAt(zone.zone + kZoneCounts) & 0xFFFFu;
    bool found = false;
    KdWalkEntry leaf;
    while (walker.nextLeaf(leaf)) {
        // Leaf values are stored for leaves only, so the position in that table is the node number
        // minus the inner nodes up to it. In a tree of seven nodes with three inner ones, node 6
        // is leaf 3.
        const uint32_t ordinal =
            static_cast<uint32_t>(leaf.node) -
            static_cast<uint32_t>(innerCountThrough(tree, static_cast<uint32_t>(leaf.node)));
        const int32_t cell = locateCell(*ctx.runtime->data, zone.zone, ordinal, t.top.camera);
        // Several leaves can belong to one cell. The flag set below lets the first one through and
        // skips the rest, so a cell gets a single record.
        if (cell < 0 || static_cast<uint32_t>(cell) >= cellCount ||
            (t.cellStates[cell] & kCellStateFlags) != 0) {
            continue;
        }
        const uint16_t record = cellTakeRecord(t, 0);
        if (record == 0) {
            break;
        }
        t.records[record].cell = static_cast<uint16_t>(cell);
        t.records[record].coverage = t.fullScreen;
        VisitNode& visitLeaf = t.top.visit.nodes[leafVisit];
        t.records[record].next = visitLeaf.word1;
        visitLeaf.word1 = record;
        t.cellStates[cell] |= kCellActive;
        found = true;
        cellDrawStartCell(t, zone.zone, static_cast<uint32_t>(cell));
    }
    if (found) {
        // The ordered walk descends only to marked nodes; without the mark these start cells would
        // never be processed.
        t.top.visit.nodes[leafVisit].word0 |= kVisitMarked;
    }
    return found;
}

bool cellFindStartCells(CellTraversal& t, const float* rootMin, const float* rootMax, bool quadMode) {
    TopTreeState& top = t.top;
    // Two bits per axis. With perspective the lower bit says that the camera lies below the root
    // box and the upper one that it lies above: below in x and above in z gives 1 + 32 = 33.
    // Without perspective there is no eye point, and the view direction sets the bit.
    uint32_t outsideCode = 0;
    for (int a = 0; a < 3; ++a) {
        if (top.perspective != 0) {
            outsideCode |= top.camera[a] < rootMin[a] ? (1u << (2 * a)) : 0u;
            outsideCode |= top.camera[a] > rootMax[a] ? (2u << (2 * a)) : 0u;
        } else {
            outsideCode |= top.directionSign[a] != 0 ? (1u << (2 * a)) : (2u << (2 * a));
        }
    }
    float quad[4][3];
    cellNearQuad(*t.view, quad);
    auto inside = [&](const float* p) {
        // Written as a negated test so that a NaN coordinate counts as outside.
        for (int a = 0; a < 3; ++a) {
            if (!(p[a] >= rootMin[a] && p[a] <= rootMax[a])) {
                return false;
            }
        }
        return true;
    };
    // The start point must lie within the root box: the camera itself, or all four near corners in
    // quad mode. Otherwise no start cell exists and cellPrepareTopTree reports it.
    if (!quadMode) {
        if (!inside(top.camera)) {
            return false;
        }
    } else {
        for (const auto& corner : quad) {
            if (!inside(corner)) {
                return false;
            }
        }
    }
    KdWalker walker;
    initKdWalkerRecording(walker);
    KdWalkerQuery query{quadMode ? quad : nullptr,
                        {top.camera[0], top.camera[1], top.camera[2]},
                        outsideCode,
                        &top.visit,
                        t.view};
    walker.begin(top.tree, rootMin, rootMax, query);
    bool any = false;
    KdWalkEntry leaf;
    while (walker.nextLeaf(leaf)) {
        if (top.visit.overflow != 0) {
            t.context->fail(kQueryErrorOutOfSpace);
            return false;
        }
        // The call stands before the "or" on purpose. With any first, the short circuit would skip
        // the remaining leaves once one had supplied a start cell.
        any = cellRegisterStartCells(t, leaf.visit, static_cast<uint32_t>(leaf.node),
                                     quadMode ? quad : nullptr, outsideCode & leaf.faceMask) ||
              any;
        if (t.context->errorCode != 0) {
            return false;
        }
    }
    return any;
}

// ---- the frustum zone pass ----

float cellZoneMarginOf(VisibilityRuntime& runtime, uint32_t node) {
    const ZoneView zone = lookUpZone(runtime, node);
    return zone.zone != nullptr ? cellFloatAt(zone.zone + kZoneMargin) : 0.0f;
}

// A table entry of zero, a node beyond the table or a missing table all mean that the node has no
// zone.
bool cellNodeHasZone(const VisibilityRuntime& runtime, uint32_t node) {
    const RuntimeArrayView* table = runtime.topTreeView;
    return table != nullptr && table->data != nullptr && node < table->count &&
           cellWordAt(table->data + node * 4u) != 0;
}

// The frustum zone pass: the push filter of a FrustumKdWalker over the top tree.
struct FrustumZonePass {
    CellTraversal& t;
    FrustumKdWalker walker;

    static bool filter(FrustumKdWalker& walker, const KdWalkEntry& candidate, uint16_t parentVisit, int slot,
                       void* user) {
        return static_cast<FrustumZonePass*>(user)->pushChild(walker, candidate, parentVisit, slot);
    }

    // Decides on each child before it is stacked. False means that the walker does not go below
    // the child, not that the child was rejected: a leaf accepted here is entered in zoneBits and
    // also returns false.
    bool pushChild(FrustumKdWalker& w, KdWalkEntry candidate, uint16_t parentVisit, int slot) {
        VisitTree& visit = *w.query.visit;
        // Nodes created by the start cell search are used again. Linking a new node in their place
        // would cut off the leaves that hold the start records.
        if (visit.expanded(parentVisit)) {
            const uint16_t linked = slot == 2 ? visit.upper(parentVisit) : visit.lower(parentVisit);
            if (linked != 0) {
                candidate.visit = linked;
                return w.push(candidate);
            }
        }
        VisibilityRuntime& runtime = *t.context->runtime;
        const uint32_t node = static_cast<uint32_t>(candidate.node);
        const bool hasZone = cellNodeHasZone(runtime, node);
        if (hasZone) {
            float boxMin[3], boxMax[3];
            std::memcpy(boxMin, candidate.boxMin, sizeof(boxMin));
            std::memcpy(boxMax, candidate.boxMax, sizeof(boxMax));
            cellInflate(boxMin, boxMax, cellZoneMarginOf(runtime, node) + t.view->boxInflation[0]);
            if (!cellBoxInsideViewPlanes(*t.view, boxMin, boxMax)) {
                return false;
            }
        }
        uint16_t taken;
        // An exhausted visit tree stops the descent here; cellPrepareTopTree sees the overflow
        // flag afterwards and fails the query.
        if (!visit.takeChecked(taken)) {
            return false;
        }
        visit.link(parentVisit, taken, slot);
        candidate.visit = taken;
        if (candidate.kind == kKdLeaf) {
            cellSetBit(w.query.zoneBits, node);
            return false;
        }
        // A node whose reach times the distance factor is shorter than the distance to its box is
        // not opened any further, and its own bit is set instead. With reach 2 and factor 50, a
        // node 120 away stops here because 100 is less than 120. An axis on which the camera lies
        // within the box adds nothing to the distance.
        if (hasZone && w.query.distanceFactor > 0.0f && w.query.reach != nullptr) {
            float d2 = 0.0f;
            for (int a = 0; a < 3; ++a) {
                const float p = t.top.camera[a];
                const float d = p < candidate.boxMin[a]
                                    ? candidate.boxMin[a] - p
                                    : (p > candidate.boxMax[a] ? p - candidate.boxMax[a] : 0.0f);
                d2 += d * d;
            }
            const float distance = std::sqrt(d2 + kZoneDistanceEpsilon);
            if (cellFloatAt(reinterpret_cast<const uint8_t*>(w.query.reach + node)) * w.query.distanceFactor <
                distance) {
                cellSetBit(w.query.zoneBits, node);
                return false;
            }
        }
        return w.push(candidate);
    }

    void run(const float* reach, const float* rootMin, const float* rootMax) {
        initFrustumKdWalker(walker);
        walker.filter = &FrustumZonePass::filter;
        walker.filterUser = this;
        const FrustumKdWalkerQuery query{reach, &t.top.visit, t.view, t.zoneBits, t.distanceFactor};
        walker.begin(t.top.tree, rootMin, rootMax, query);
        // Leaves are handled by the filter; a root that is itself a leaf comes back once and is ignored.
        KdWalkEntry leaf;
        while (walker.nextLeaf(leaf)) {
        }
    }
};

bool cellPrepareTopTree(CellTraversal& t, const float* rootMin, const float* rootMax, bool quadMode) {
    TopTreeState& top = t.top;
    top.visit.reset();
    for (int a = 0; a < 3; ++a) {
        top.camera[a] = t.view->cameraPosition[a];
        top.directionSign[a] = static_cast<uint8_t>(t.directionSign[a]);
    }
    // With no x, y or z part in the w row, w is the same for every point. That is an orthographic
    // view, and directions take over wherever the camera's position would decide.
    top.perspective =
        (t.view->rows[3][0] != 0.0f || t.view->rows[3][1] != 0.0f || t.view->rows[3][2] != 0.0f) ? 1 : 0;
    // The start cells come before the frustum pass, since that pass extends the visit tree they
    // create. The camera, signs and perspective flag above must be set by then, because both steps
    // use them.
    if (!cellFindStartCells(t, rootMin, rootMax, quadMode)) {
        t.context->fail(kQueryErrorNoStartCell);
        return false;
    }
    const VisibilityData& data = *t.context->runtime->data;
    FrustumZonePass pass{t, {}};
    pass.run(static_cast<const float*>(data.section(kVisibilityHeaderNodeReach)), rootMin, rootMax);
    if (top.visit.overflow != 0) {
        t.context->fail(kQueryErrorOutOfSpace);
        return false;
    }
    OrderedEntry& rootEntry = top.stack[0];
    std::memcpy(rootEntry.boxMin, rootMin, sizeof(rootEntry.boxMin));
    std::memcpy(rootEntry.boxMax, rootMax, sizeof(rootEntry.boxMax));
    rootEntry.node = 0;
    rootEntry.visit = top.visit.root;
    // The ordered walk begins each round by popping an entry. This extra entry with an unused
    // visit node takes the first pop, so that the root itself is examined first.
    OrderedEntry& sentinel = top.stack[1];
    sentinel = rootEntry;
    sentinel.visit = top.visit.take();
    top.top = 1;
    return true;
}

bool cellPrepare(CellTraversal& t, bool quadMode) {
    t.retiredHead = 0;
    // Chains the records from the highest number down to 1. Record 0 is left out, as its index
    // serves as the end of every list and as "none".
    t.records[0].next = 0;
    for (uint32_t i = 1; i < kCellRecordCount; ++i) {
        t.records[i].next = static_cast<uint16_t>(i - 1);
    }
    t.freeHead = static_cast<uint16_t>(kCellRecordCount - 1);
    // An orthographic view has no single eye point, so the start cells are always searched with
    // the near quad, whatever the caller asked for.
    if (t.view->rows[3][0] == 0.0f && t.view->rows[3][1] == 0.0f && t.view->rows[3][2] == 0.0f) {
        quadMode = true;
    }
    float rootMin[3], rootMax[3];
    std::memcpy(rootMin, t.boundsMin, sizeof(rootMin));
    std::memcpy(rootMax, t.boundsMax, sizeof(rootMax));
    t.pool = static_cast<MaskChunkPool*>(t.context->allocateBlock(kMaskChunkPoolBytes));
    if (t.pool == nullptr) {
        t.context->fail(kQueryErrorOutOfSpace);
        return false;
    }
    t.pool->reset(t.fullMask);
    std::memset(t.cellStates, 0, sizeof(t.cellStates));
    if (!cellPrepareTopTree(t, rootMin, rootMax, quadMode)) {
        return false;
    }
    // Seeding leaves active flags for the last zone's cells. Kept, they would make cells with the
    // same numbers in the first traversed zone look as if they were in progress already.
    std::memset(t.cellStates, 0, sizeof(t.cellStates));
    return true;
}

} // namespace

namespace {

// ---- portals ----

uint16_t cellHeapKey(const CellTraversal& t, uint32_t cell) {
    const CellEntryWords e = cellEntryOf(t, cell);
    const uint32_t qMin[3] = {e.w[6] >> 16, e.w[6] & 0xFFFFu, e.w[7] >> 16};
    const uint32_t qMax[3] = {e.w[7] & 0xFFFFu, e.w[8] >> 16, e.w[8] & 0xFFFFu};
    float sum = 0.0f;
    for (int a = 0; a < 3; ++a) {
        // Measures from the zone corner where the view enters: the minimum side where the
        // direction is positive, otherwise the distance of the box maximum from the upper end.
        const float k = static_cast<float>(t.directionSign[a] != 0 ? qMin[a] : 0xFFFFu - qMax[a]);
        sum += k * k;
    }
    uint32_t bits;
    std::memcpy(&bits, &sum, sizeof(bits));
    // For non-negative floats the bit patterns sort like the values, so the upper 16 bits make a
    // usable key: 1.0 gives 0x3F80 and 2.0 gives 0x4000. Only seven mantissa bits remain, so cells
    // at nearly the same distance can tie.
    return static_cast<uint16_t>(bits >> 16);
}

// Overwrites the whole state word, so a retired cell loses that flag as it is queued. A caller
// bringing back a retired record must unlink it from the retired list first.
void cellQueueInZone(CellTraversal& t, uint16_t record) {
    const uint16_t cell = t.records[record].cell;
    t.heap.insert(cellHeapKey(t, cell), cell);
    t.cellStates[cell] = static_cast<uint16_t>(record | kCellQueued);
}

// The camera strictly in front of a plain portal (seen from the side the portal leads away from).
bool cellStrictFront(const CellTraversal& t, uint32_t w0, uint32_t w1) {
    const uint32_t axis = w0 >> kCellItemAxisShift;
    const bool upper = (w0 & kCellItemUpperSide) != 0;
    // Without an eye point the side follows from the direction: a portal to the upper side leads
    // backwards exactly when the view runs towards the lower side.
    if (t.top.perspective == 0) {
        return upper != (t.directionSign[axis] != 0);
    }
    const int32_t p = static_cast<int32_t>(w1 & 0xFFFFu);
    const int32_t c = t.quantizedCamera[axis];
    const int32_t g = t.quantizedInflation[axis];
    // Compared in the zone's quantized units and widened by the view's inflation. For a portal to
    // the upper side at 1000 with inflation 5, a camera at 1006 is strictly past it while one at
    // 1005 is not, so borderline portals stay in use.
    return upper ? p + g < c : p - g > c;
}

// The low 12 bits of the word are the number of gates and the rest is the index of the first:
// 0x5002 means gates 5 and 6. A single closed gate blocks the item, and a count of zero leaves it
// open.
bool cellGatesOpen(const CellTraversal& t, uint32_t gateWord) {
    const VisibilityRuntime& runtime = *t.context->runtime;
    const VisibilityData& data = *runtime.data;
    const uint8_t* gates = data.bytes() + data.word(kVisibilityHeaderGates);
    for (uint32_t g = 0; g < (gateWord & 0xFFFu); ++g) {
        const int32_t gate = static_cast<int32_t>(cellWordAt(gates + ((gateWord >> 12) + g) * 4u));
        if (!runtime.portalOpen(gate)) {
            return false;
        }
    }
    return true;
}

// A portal's rectangle on its plane as a box, its in-plane extents widened by the margin.
void cellPortalBox(const CellTraversal& t, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, float margin,
                   float* boxMin, float* boxMax) {
    const uint32_t axis = w0 >> kCellItemAxisShift;
    // The two in-plane axes follow in cyclic order, so a portal across y keeps its z extent in w2
    // and its x extent in w3. Each word holds the minimum in its upper half and the maximum in its
    // lower half.
    const uint32_t next = (axis + 1) % 3, after = (axis + 2) % 3;
    const float plane = t.zoneMin[axis] + static_cast<float>(w1 & 0xFFFFu) * t.zoneScale[axis];
    boxMin[axis] = boxMax[axis] = plane;
    boxMin[next] = t.zoneMin[next] + static_cast<float>(w2 >> 16) * t.zoneScale[next] - margin;
    boxMax[next] = t.zoneMin[next] + static_cast<float>(w2 & 0xFFFFu) * t.zoneScale[next] + margin;
    boxMin[after] = t.zoneMin[after] + static_cast<float>(w3 >> 16) * t.zoneScale[after] - margin;
    boxMax[after] = t.zoneMin[after] + static_cast<float>(w3 & 0xFFFFu) * t.zoneScale[after] + margin;
}

// Gated items take their box from a table in world units, found through the upper 20 bits of w3.
// Unlike a plain portal's box, it is widened on all three axes.
void cellGatedItemBox(const CellTraversal& t, uint32_t w3, float margin, float* boxMin, float* boxMax) {
    const VisibilityData& data = *t.context->runtime->data;
    const uint8_t* box =
        data.bytes() + data.word(kVisibilityHeaderPolygons) + (w3 >> 12) * kPolygonEntryBytes;
    for (int a = 0; a < 3; ++a) {
        boxMin[a] = cellFloatAt(box + 4 * a) - margin;
        boxMax[a] = cellFloatAt(box + 12 + 4 * a) + margin;
    }
}

struct CellPortalTarget {
    uint16_t record;
    // 0 means a record just taken and not yet linked anywhere, 1 a retired cell, 2 a queued one. 3
    // covers an active cell, a record already waiting in another zone and the outside record; none
    // of these has to be queued again.
    int32_t state;
    uint16_t leaf;
    bool otherZone;
};

// The zone path of a top-tree node: the steps from the root (1: lower child), and their count.
bool cellZonePath(const CellTraversal& t, uint32_t zone, uint32_t& depth, uint64_t& steps) {
    const VisibilityRuntime& runtime = *t.context->runtime;
    const VisibilityData& data = *runtime.data;
    const uint32_t width = runtime.zonePathWidth;
    const RuntimeArrayView* paths = runtime.zonePathView;
    if (paths == nullptr || paths->data == nullptr || width == 0 ||
        zone >= data.word(kVisibilityHeaderZoneSlotCount)) {
        return false;
    }
    const uint64_t position = uint64_t{width} * zone;
    uint64_t entry = readBitField(paths->data, position, width > 32 ? 32 : width);
    // Entries wider than 32 bits are read in two parts, the low 32 bits first.
    if (width > 32) {
        entry |= uint64_t{readBitField(paths->data, position + 32, width - 32)} << 32;
    }
    if (entry == 0) {
        return false;
    }
    // The lowest set bit ends the path and the steps lie above it, the first one next to it. With
    // width 8, 10110000 has its end mark at bit 4, so the depth is 7 - 4 = 3 and the steps are
    // 101: lower, upper, lower. An entry of zero has no end mark and names no path.
    const uint32_t lowest = static_cast<uint32_t>(__builtin_ctzll(entry));
    if (lowest >= width) {
        return false;
    }
    depth = width - 1 - lowest;
    // Shifting a 64-bit value by 64 is undefined, so that case is given as zero steps.
    steps = lowest + 1 >= 64 ? 0 : entry >> (lowest + 1);
    return true;
}

bool cellRecordForCellInZone(CellTraversal& t, uint32_t zone, uint16_t cell, CellPortalTarget& out) {
    uint32_t depth;
    uint64_t steps;
    if (!cellZonePath(t, zone, depth, steps)) {
        return false;
    }
    VisitTree& visit = t.top.visit;
    uint16_t node = visit.root;
    for (uint32_t i = 0; i < depth; ++i) {
        // The ordered walk unlinks subtrees it has finished, and the frustum pass never created
        // rejected ones. In both cases the path breaks off here and the portal is dropped, so
        // coverage cannot flow back into a completed zone.
        if (node == 0 || !visit.expanded(node)) {
            return false;
        }
        // Marks the way down so that the ordered walk will descend along it. The leaf itself is
        // marked by cellPassItem once the record is kept.
        visit.nodes[node].word0 |= kVisitMarked;
        node = (steps & 1u) != 0 ? visit.lower(node) : visit.upper(node);
        steps >>= 1;
    }
    if (node == 0 || visit.expanded(node)) {
        return false;
    }
    out.leaf = node;
    out.record = cellFind(t.records, visit.nodes[node].word1, cell);
    if (out.record != 0) {
        out.state = 3;
        return true;
    }
    out.state = 0;
    // The current record is excluded from eviction because its coverage is about to be merged into
    // this one.
    out.record = cellTakeRecord(t, t.currentRecord);
    if (out.record == 0) {
        return false;
    }
    t.records[out.record].cell = cell;
    return true;
}

// The screen rectangle of an item; false when it is out of view. quad receives the projected portal corners
// (x, y, w) when the item takes the quad path.
bool cellItemRect(const CellTraversal& t, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, PixelRect& rect,
                  bool& quadPath, float quad[4][3]) {
    const CullingView& v = *t.view;
    const bool gated = (w0 & kCellItemGated) != 0;
    float boxMin[3], boxMax[3];
    // Inflated views, gated items and openings are treated as solid boxes: all eight corners are
    // projected and the resulting rectangle limits the merge. Only a plain portal in a view
    // without inflation goes on to the exact quad below.
    if (v.inflated != 0 || gated || (w0 & kCellItemOpening) != 0) {
        quadPath = false;
        if (gated) {
            cellGatedItemBox(t, w3, t.zoneMargin, boxMin, boxMax);
        } else {
            cellPortalBox(t, w0, w1, w2, w3, t.zoneMargin, boxMin, boxMax);
        }
        cellInflate(boxMin, boxMax, v.boxInflation[0]);
        if (!cellBoxInsideViewPlanes(v, boxMin, boxMax)) {
            return false;
        }
        float corners[8][4];
        cellTransformCorners(v, boxMin, boxMax, corners);
        rect = cellProjectedRect(v, corners, 8, nullptr);
        return !rect.empty();
    }
    cellPortalBox(t, w0, w1, w2, w3, 0.0f, boxMin, boxMax);
    const uint32_t axis = w0 >> kCellItemAxisShift;
    const uint32_t next = (axis + 1) % 3, after = (axis + 2) % 3;
    float corners[4][4];
    bool anyInDepth = false, anyNear = false;
    for (int i = 0; i < 4; ++i) {
        float p[4];
        p[axis] = boxMin[axis];
        // The corners run around the rectangle: min/min, max/min, max/max, min/max. The quad merge
        // receives them in this order as an outline.
        p[next] = (i == 0 || i == 3) ? boxMin[next] : boxMax[next];
        p[after] = (i < 2) ? boxMin[after] : boxMax[after];
        p[3] = 1.0f;
        for (int r = 0; r < 4; ++r) {
            corners[i][r] = cellDot4(v.rows[r], p);
        }
        // A corner counts when it is not beyond the far depth and not behind the camera. If no
        // corner does, the portal cannot be seen and is dropped.
        anyInDepth = anyInDepth || (corners[i][2] <= corners[i][3] && corners[i][3] >= 0.0f);
        anyNear = anyNear || !(corners[i][3] > kProjectionNearW);
    }
    if (!anyInDepth) {
        return false;
    }
    rect = cellProjectedRect(v, corners, 4, nullptr);
    // A portal that reaches the camera plane is merged through its whole rectangle.
    quadPath = !anyNear;
    for (int i = 0; i < 4; ++i) {
        quad[i][0] = corners[i][0];
        quad[i][1] = corners[i][1];
        quad[i][2] = corners[i][3];
    }
    return !rect.empty();
}

void cellDrawPortal(CellTraversal& t, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, bool otherZone) {
    QueryContext& ctx = *t.context;
    if ((ctx.flags & kQueryFlagDrawPortals) == 0 || ctx.runtime->sink == nullptr) {
        return;
    }
    float colour[4];
    std::memcpy(colour, otherZone ? kCellOtherZonePortalColour : kCellPortalColour, sizeof(colour));
    float boxMin[3], boxMax[3];
    if ((w0 & kCellItemGated) != 0) {
        cellGatedItemBox(t, w3, t.zoneMargin, boxMin, boxMax);
        colour[0] = 1.0f;
        cellDrawBox(ctx, boxMin, boxMax, colour);
        return;
    }
    cellPortalBox(t, w0, w1, w2, w3, t.zoneMargin, boxMin, boxMax);
    const uint32_t axis = w0 >> kCellItemAxisShift;
    const uint32_t next = (axis + 1) % 3, after = (axis + 2) % 3;
    float corners[4][3];
    for (int i = 0; i < 4; ++i) {
        corners[i][axis] = boxMin[axis];
    }
    // The corners are listed around the outline, so that the drawn quad does not cross itself.
    corners[0][next] = boxMin[next], corners[0][after] = boxMin[after];
    corners[1][next] = boxMin[next], corners[1][after] = boxMax[after];
    corners[2][next] = boxMax[next], corners[2][after] = boxMax[after];
    corners[3][next] = boxMax[next], corners[3][after] = boxMin[after];
    ctx.runtime->sink->drawQuad(corners[0], corners[1], corners[2], corners[3], colour);
}

// One item of the current cell in the main pass.
void cellPassItem(CellTraversal& t, const uint8_t* item) {
    // Passes the current cell's coverage through one portal. Cheap tests on gates, camera side and
    // zone come first, then the screen rectangle, and only then is a record found or taken for the
    // target, since that can force another cell to be finished early. The target is queued only if
    // the merge may have added coverage.
    QueryContext& ctx = *t.context;
    const uint32_t w0 = cellWordAt(item), w1 = cellWordAt(item + 4), w2 = cellWordAt(item + 8),
                   w3 = cellWordAt(item + 12);
    const bool gated = (w0 & kCellItemGated) != 0;
    const bool opening = (w0 & kCellItemOpening) != 0;
    // A gated item is judged by its gates alone; a plain portal is skipped when the camera already
    // lies beyond it, as it would lead back towards the viewer.
    if (gated ? !cellGatesOpen(t, w2) : cellStrictFront(t, w0, w1)) {
        return;
    }
    const uint32_t targetZone = w0 & kCellItemTargetMask;
    // A clear bit means that the frustum pass did not select the zone or that the zone has been
    // traversed already. Openings have no target zone and portals within the current zone need no
    // check.
    if (!opening && targetZone != t.zoneNode && !cellBitSet(t.zoneBits, targetZone)) {
        return;
    }
    PixelRect rect{};
    bool quadPath = false;
    float quad[4][3];
    if (!cellItemRect(t, w0, w1, w2, w3, rect, quadPath, quad)) {
        return;
    }
    CellPortalTarget target{0, 0, 0, false};
    const uint16_t targetCell = static_cast<uint16_t>(w1 >> 16);
    CellRecord* targetRecord = nullptr;
    // An opening leads out of all cells. It matters to the depth output only, so without one it is
    // skipped; its coverage collects in the outside record until cellAfterWalk.
    if (opening) {
        if (t.outputs->output == nullptr) {
            return;
        }
        targetRecord = &t.outside;
        target.state = 3;
    } else if (targetZone == t.zoneNode) {
        const uint16_t state = t.cellStates[targetCell];
        if ((state & kCellStateFlags) != 0) {
            target.record = state & kCellStateRecord;
            target.state = (state & kCellStateFlags) == kCellRetired
                               ? 1
                               : ((state & kCellStateFlags) == kCellQueued ? 2 : 3);
        } else {
            target.record = cellTakeRecord(t, t.currentRecord);
            if (target.record == 0) {
                return;
            }
            t.records[target.record].cell = targetCell;
            // The record number is stored without a flag for now. cellQueueInZone adds the flag if
            // the cell is kept, and the branch for an unchanged merge clears the word otherwise.
            t.cellStates[targetCell] = target.record;
        }
        targetRecord = &t.records[target.record];
    } else {
        target.otherZone = true;
        if (!cellRecordForCellInZone(t, targetZone, targetCell, target)) {
            return;
        }
        targetRecord = &t.records[target.record];
    }
    const CoverageRect& source = t.records[t.currentRecord].coverage;
    const bool grew = targetRecord->coverage.growToCover(*t.pool, rect);
    bool changed = false;
    if (grew) {
        changed = quadPath ? targetRecord->coverage.mergeInsideQuad(rect, quad, t.view->mirrored != 0, source)
                           : targetRecord->coverage.orMasksClipped(source, rect);
        ctx.count(kQueryCounterPortalsPassed);
        if (target.otherZone) {
            ctx.count(kQueryCounterPortalsToOtherZones);
        }
        cellDrawPortal(t, w0, w1, w2, w3, target.otherZone);
    }
    // If the merge added no pixels, going further would only repeat work; this is what ends the
    // spread around loops of cells. A record taken just for this item is handed back, while one
    // already in use stays as it is.
    if (grew && !changed) {
        if (target.state == 0) {
            cellFinish(t, *targetRecord, false);
            if (!target.otherZone) {
                t.cellStates[targetCell] = 0;
            }
            cellFreeRecord(t, target.record);
        }
        return;
    }
    // A retired cell has already passed on its old coverage, so newly won pixels have to go
    // through its portals again. A queued cell needs nothing, because it will use the enlarged
    // coverage when its turn comes.
    if (target.state == 1) {
        ctx.count(kQueryCounterCellsRequeued);
        cellUnlink(t.records, t.retiredHead, target.record);
        cellQueueInZone(t, target.record);
    } else if (target.state == 0) {
        if (target.otherZone) {
            VisitNode& leaf = t.top.visit.nodes[target.leaf];
            t.records[target.record].next = leaf.word1;
            leaf.word1 = target.record;
            leaf.word0 |= kVisitMarked;
        } else {
            cellQueueInZone(t, target.record);
        }
    }
}

// ---- traversing a zone ----

void cellListCulledPlanes(CellTraversal& t) {
    const CullingView& v = *t.view;
    t.culledPlaneCount = 0;
    for (int32_t i = 0; i < v.planeCount; ++i) {
        const float* plane = v.compactPlanes[i];
        float corner[4];
        for (int a = 0; a < 3; ++a) {
            // Takes the corner of the widened zone box that lies deepest on the plane's negative
            // side. If even that corner is on the positive side, the whole zone is inside and its
            // objects need no test against the plane.
            corner[a] = plane[a] > 0.0f ? t.zoneMin[a] - v.boxInflation[a] - t.zoneMargin
                                        : t.zoneMax[a] + v.boxInflation[a] + t.zoneMargin;
        }
        corner[3] = 1.0f;
        if (cellDot4(plane, corner) <= 0.0f) {
            t.culledPlanes[t.culledPlaneCount++] = i;
        }
    }
    // Plane numbers are added in rising order, so looking at the first entry is enough to tell
    // whether plane 0 is among them.
    t.nearCrossing = t.culledPlaneCount > 0 && t.culledPlanes[0] == 0 ? 1 : 0;
}

void cellEnterZone(CellTraversal& t, uint32_t node) {
    t.zoneNode = node;
    // The node must have a zone, which cellOrderedWalk checks beforehand. The planes are listed at
    // the end because that step reads the bounds and margin set here.
    t.zone = lookUpZone(*t.context->runtime, node);
    const uint8_t* zone = t.zone.zone;
    t.zoneMargin = cellFloatAt(zone + kZoneMargin);
    for (int a = 0; a < 3; ++a) {
        t.zoneMin[a] = cellFloatAt(zone + 4 * a);
        t.zoneMax[a] = cellFloatAt(zone + 12 + 4 * a);
        const float extent = t.zoneMax[a] - t.zoneMin[a];
        t.zoneScale[a] = extent * kQuantizedFractionScale;
        const float q =
            extent > 0.0f ? (t.view->cameraPosition[a] - t.zoneMin[a]) / extent * kQuantizedRange : 0.0f;
        // Limited before the conversion, since turning an out-of-range float into an integer is
        // undefined. The limit of 2000000000 also leaves room for the 16-bit plane position that
        // cellStrictFront combines with the inflation.
        t.quantizedCamera[a] =
            q > 2.0e9f ? 2000000000 : (q < -2.0e9f ? -2000000000 : static_cast<int32_t>(q));
        const float g = extent > 0.0f ? t.view->boxInflation[a] / extent * kQuantizedRange : 0.0f;
        t.quantizedInflation[a] = g > 2.0e9f ? 2000000000 : static_cast<int32_t>(g);
    }
    t.cellTable = zone + cellWordAt(zone + kZoneCells);
    t.cellCount = cellWordAt(zone + kZoneCounts) & 0xFFFFu;
    cellListCulledPlanes(t);
}

// The items of a cell: the zone's own list.
const uint8_t* cellItems(const CellTraversal& t, uint32_t cell, uint32_t& count) {
    const CellEntryWords e = cellEntryOf(t, cell);
    count = e.w[1];
    return t.zone.zone + cellWordAt(t.zone.zone + kZoneItems) + e.w[0] * kCellItemBytes;
}

// The next cell of the zone: the front of the resume list, else the heap's nearest.
uint16_t cellNext(CellTraversal& t, uint16_t& resume) {
    uint16_t record = 0;
    // Cells set aside by cellPreScan go before the heap: they had already been chosen and waited
    // only for a cell in front of them.
    if (resume != 0) {
        record = resume;
        resume = t.records[record].next;
        t.records[record].next = 0;
    } else if (t.heap.count > 0) {
        const uint16_t cell = t.heap.popMinimum();
        record = t.cellStates[cell] & kCellStateRecord;
    }
    if (record != 0) {
        t.cellStates[t.records[record].cell] = static_cast<uint16_t>(record | kCellActive);
    }
    return record;
}

// Cells in front of the current one (seen through portals that face the camera) go first.
void cellPreScan(CellTraversal& t, uint16_t& resume) {
    // The current cell may have a portal leading back towards the camera into a cell that is still
    // queued. That cell can still add coverage to the current one, so it is taken first and the
    // current one waits on the resume list. Without this step cells would more often be completed,
    // enlarged and run again. Each restart takes a cell from the heap, so the loop ends.
    bool restart = true;
    while (restart && t.heap.count > 0) {
        restart = false;
        uint32_t count;
        const uint8_t* items = cellItems(t, t.records[t.currentRecord].cell, count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* item = items + i * kCellItemBytes;
            const uint32_t w0 = cellWordAt(item), w1 = cellWordAt(item + 4), w3 = cellWordAt(item + 12);
            if ((w0 & kCellItemOpening) != 0) {
                continue;
            }
            // A gated item with a non-zero value in the low 12 bits of w3 is accepted without the
            // camera test; other items must pass it.
            const bool taken = (w0 & kCellItemGated) != 0 && (w3 & 0xFFFu) != 0;
            if (!taken && !cellStrictFront(t, w0, w1)) {
                continue;
            }
            if ((w0 & kCellItemTargetMask) != t.zoneNode) {
                continue;
            }
            const uint16_t targetCell = static_cast<uint16_t>(w1 >> 16);
            const uint16_t state = t.cellStates[targetCell];
            if ((state & kCellStateFlags) == kCellQueued) {
                t.records[t.currentRecord].next = resume;
                resume = t.currentRecord;
                t.heap.remove(targetCell);
                t.currentRecord = state & kCellStateRecord;
                t.cellStates[targetCell] = static_cast<uint16_t>(t.currentRecord | kCellActive);
                t.context->count(kQueryCounterCellsFirst);
                restart = true;
                break;
            }
            // An active target is itself waiting on the resume list, so the cells lie in a loop
            // and none is truly first. The scan stops and the current cell is processed as it
            // stands.
            if ((state & kCellStateFlags) == kCellActive) {
                t.context->count(kQueryCounterPreScanStopped);
                return;
            }
        }
    }
}

void cellTraverseZone(CellTraversal& t, uint32_t node, uint16_t leafVisit) {
    QueryContext& ctx = *t.context;
    ctx.count(kQueryCounterZones);
    cellEnterZone(t, node);
    VisitNode& leaf = t.top.visit.nodes[leafVisit];
    // The list of waiting records is detached first, because word1 of the leaf serves as the
    // resume list from here on.
    uint16_t pending = leaf.word1;
    leaf.word1 = 0;
    while (pending != 0) {
        const uint16_t record = pending;
        pending = t.records[record].next;
        t.records[record].next = 0;
        // A record naming a cell that the zone does not have is dropped without a report; its
        // masks and its place still go back to the pools.
        if (t.records[record].cell >= t.cellCount) {
            cellFinish(t, t.records[record], false);
            cellFreeRecord(t, record);
            continue;
        }
        cellQueueInZone(t, record);
    }
    uint16_t& resume = leaf.word1;
    // Cells can be queued again whenever their coverage grows, so the work is limited in
    // proportion to the number of cells, with a second limit across the whole query.
    uint32_t zoneWorkLeft = kCellWorkPerZoneCell * t.cellCount + kCellWorkPerZoneExtra;
    for (;;) {
        t.currentRecord = cellNext(t, resume);
        if (t.currentRecord == 0) {
            break;
        }
        // Past the bound the queued cells are only retired, so that the traversal ends.
        const bool working = zoneWorkLeft > 0 && t.workLeft > 0;
        if (working) {
            --zoneWorkLeft;
            --t.workLeft;
        } else {
            ctx.fail(kQueryErrorOutOfSpace);
        }
        if (working) {
            cellPreScan(t, resume);
            uint32_t count;
            const uint8_t* items = cellItems(t, t.records[t.currentRecord].cell, count);
            for (uint32_t i = 0; i < count; ++i) {
                cellPassItem(t, items + i * kCellItemBytes);
            }
        }
        CellRecord& current = t.records[t.currentRecord];
        // Retired, not finished: a later cell of this zone may still enlarge the coverage and
        // bring the cell back. Objects are tested once that is no longer possible, or earlier if a
        // record runs short.
        current.next = t.retiredHead;
        t.retiredHead = t.currentRecord;
        t.cellStates[current.cell] = static_cast<uint16_t>(t.currentRecord | kCellRetired);
        ctx.count(kQueryCounterCellsCompleted);
    }
    t.currentRecord = 0;
    // No cell is left to run, so the coverage is final. Every record has to go before the next
    // zone, whose cell table and bounds replace those that cellFinish relies on.
    while (t.retiredHead != 0) {
        const uint16_t record = t.retiredHead;
        t.retiredHead = t.records[record].next;
        cellFinish(t, t.records[record], true);
        t.cellStates[t.records[record].cell] &= kCellStateRecord;
        cellFreeRecord(t, record);
    }
    // Closes the zone: portals from zones visited later find the bit clear and do not queue cells
    // here again.
    t.zoneBits[node >> 5] &= ~(1u << (node & 31u));
}

// ---- the ordered walk ----

void cellOrderedWalk(CellTraversal& t) {
    TopTreeState& top = t.top;
    VisitTree& visit = top.visit;
    const PackedKdTree& tree = top.tree;
    for (;;) {
        // Each round removes the top entry, clears the link to it in its parent and looks at the
        // parent again. Clearing the link keeps a finished subtree from being chosen twice.
        // Popping the root itself ends the walk.
        const uint16_t popped = top.stack[top.top].visit;
        --top.top;
        if (top.top < 0) {
            return;
        }
        const uint16_t parent = top.stack[top.top].visit;
        if (visit.expanded(parent)) {
            if (visit.lower(parent) == popped) {
                visit.nodes[parent].word0 &= static_cast<uint16_t>(~kVisitChildMask);
            } else if (visit.upper(parent) == popped) {
                visit.nodes[parent].word1 = 0;
            }
        }
        // Marks are read afresh on each return to a parent, because a zone traversed in the
        // meantime may have sent coverage into a sibling that had none before.
        while (top.top + 1 < kKdWalkStackEntries) {
            const OrderedEntry& entry = top.stack[top.top];
            if (entry.visit == 0 || !visit.expanded(entry.visit)) {
                break;
            }
            const uint32_t node = static_cast<uint32_t>(entry.node);
            const uint32_t axis = tree.kind(node);
            if (axis == kKdLeaf) {
                break;
            }
            const float split = tree.split(node, axis, entry.boxMin, entry.boxMax);
            const uint16_t lower = visit.lower(entry.visit), upper = visit.upper(entry.visit);
            const bool lowerMarked = lower != 0 && visit.marked(lower);
            const bool upperMarked = upper != 0 && visit.marked(upper);
            bool takeLower;
            if (lowerMarked && upperMarked) {
                // With both children marked, the one on the camera's side of the split goes first,
                // or the lower one for a view along the positive axis. Near zones are thus
                // completed before the farther ones their portals feed.
                takeLower = top.perspective != 0 ? top.camera[axis] < split : top.directionSign[axis] != 0;
            } else if (lowerMarked || upperMarked) {
                takeLower = lowerMarked;
            } else {
                // Nothing below this node has coverage waiting, so it is left on top and removed
                // in the next round.
                break;
            }
            OrderedEntry child = entry;
            // The two children are neighbours in the tree, the upper one directly after the lower.
            // The box is cut at the split for each step because the next split is computed from
            // the node's own bounds.
            const uint32_t lowerNode = kdLowerChild(tree, node);
            if (takeLower) {
                child.boxMax[axis] = split;
                child.node = static_cast<int32_t>(lowerNode);
                child.visit = lower;
            } else {
                child.boxMin[axis] = split;
                child.node = static_cast<int32_t>(lowerNode + 1u);
                child.visit = upper;
            }
            top.stack[++top.top] = child;
        }
        const OrderedEntry& entry = top.stack[top.top];
        // Only a marked leaf that has a zone is traversed. An unmarked one received neither a
        // start cell nor coverage through a portal, so nothing in it can be visible.
        if (entry.visit != 0 && !visit.expanded(entry.visit) && visit.marked(entry.visit) &&
            tree.kind(static_cast<uint32_t>(entry.node)) == kKdLeaf &&
            cellNodeHasZone(*t.context->runtime, static_cast<uint32_t>(entry.node))) {
            cellTraverseZone(t, static_cast<uint32_t>(entry.node), entry.visit);
        }
    }
}

void cellAfterWalk(CellTraversal& t) {
    if (t.outputs->output != nullptr) {
        // Through an opening the view is unobstructed, so those pixels are raised to depth 1, the
        // farthest value. This has to wait for the end of the walk because cells of any zone can
        // add to the outside coverage.
        t.outputDepth.raiseToDepth(t.outside.coverage, 1.0f);
        t.outside.coverage.releaseMasks(*t.pool);
        if (t.outputs->inputGrid != nullptr) {
            for (int32_t y = t.fullScreen.top * 4; y < t.fullScreen.bottom * 4; ++y) {
                for (int32_t x = t.fullScreen.left * 8; x < t.fullScreen.right * 8; ++x) {
                    float& value = t.outputDepth.map[depthMapIndex(x, y)];
                    // The nearer of the two depths is kept for each pixel: with 0.8 computed and
                    // 0.5 supplied, the result is 0.5.
                    const float input = t.outputs->inputGrid[depthMapIndex(x, y)];
                    value = input < value ? input : value;
                }
            }
        }
    }
    if (t.top.visit.overflow != 0) {
        t.context->fail(kQueryErrorOutOfSpace);
    }
}

} // namespace

int32_t CellTraversal::run(QueryOutputs& queryOutputs, bool quadMode) {
    outputs = &queryOutputs;
    if (queryOutputs.output != nullptr && queryOutputs.output->depth != nullptr) {
        outputDepth.map = queryOutputs.output->depth;
        // The map starts at 0, the nearest depth, and finished cells raise it. Pixels that no cell
        // covers therefore stay at 0.
        std::memset(outputDepth.map, 0, kDepthMapBytes);
        outputDepth.maximum = 0.0f;
        outputDepth.input = 0;
    }
    inputDepth.map = const_cast<float*>(queryOutputs.inputGrid);
    inputDepth.input = 1;
    if (cellPrepare(*this, quadMode)) {
        cellOrderedWalk(*this);
        cellAfterWalk(*this);
    }
    // A failed preparation skips the walk. An error can also arise during the walk, after some
    // results have been written, so the lists count as complete only when this code is zero.
    return context->errorCode;
}

} // namespace vireo
