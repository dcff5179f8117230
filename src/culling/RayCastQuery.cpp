/*
 * Walks cells along one ray per pixel and adds what they reach to the outputs. runRayCastQuery
 * takes the working state from the context's space, setUp prepares it, and run finds the camera's
 * cell and loops over the pixels. For each pixel castRay empties a stack of cells: it loads the
 * cell's zone, reports area and objects, and lets followItems push the cells beyond. Visited bits
 * are cleared per ray, while object and area bits last for the whole query, so nothing is listed
 * twice. Positions on a ray are fractions t, 0 at the camera and 1 at the far plane.
 */
#include "culling/CellTraversal.h"
#include "culling/SphereQuery.h"
#include "culling/VisibilityLayout.h"
#include "culling/VisibilityMath.h"
#include "culling/VisibilityQuery.h"

#include <cmath>
#include <cstring>
#include <new>

// The ray-cast form of the main query: one ray from the camera through the centre of every pixel of the
// 128 x 128 grid, followed from cell to cell through the portals it passes. Rays are cones: every box a ray
// is tested against grows by the pixel's footprint at that distance. Objects a ray reaches are visible,
// the areas of the cells it enters are listed, and the depth at which it leaves its last cell goes to the
// output depth target.

namespace vireo {

namespace {

// The most cells one ray may have waiting. followItems compares count with this before each push
// and does not queue a cell when the stack is full.
inline constexpr int32_t kRayStackEntries = 256;
// Below this the depth of a ray's end is written as 0.
inline constexpr float kRayDepthFloor = 0.0f;

// Copies the bytes, so the address need not be aligned for a uint32_t.
uint32_t rayWordAt(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// A cell waiting to be visited: t is where the ray reached its opening, cell counts within the
// zone, and global is the zone's first cell number plus cell, the index into the visited bits.
struct RayStackEntry {
    float t;
    uint32_t zone;
    uint32_t cell;
    uint32_t global;
};

// The state of one query, reused by each ray. runRayCastQuery initializes the members by position,
// so adding, removing or moving one here needs the same change there.
struct RayCastQuery {
    QueryContext& ctx;
    const CullingView& view;
    QueryOutputs& outputs;
    float camera[3];
    float inverse[16];
    float footprint[3];
    uint32_t* visited;
    uint32_t cellTotal;
    float distanceScaleSquared;
    float direction[3];
    float t;
    RayStackEntry stack[kRayStackEntries];
    int32_t count;
    const uint8_t* boxes;
    const uint8_t* ranges;
    const uint8_t* firstCells;
    // The zone the walker is in.
    int32_t zoneNode;
    ZoneView zone;
    float zoneMin[3], zoneMax[3], zoneScale[3];
    int32_t quantizedCamera[3];
    float margin;

    void unproject(float x, float y, float z, float* out) const {
        const float p[3] = {x, y, z};
        float h[4];
        transformPoint4(inverse, p, h);
        out[0] = h[0] / h[3];
        out[1] = h[1] / h[3];
        out[2] = h[2] / h[3];
    }

    void setUp(const QueryOptions* options) {
        const VisibilityData& data = *ctx.runtime->data;
        std::memcpy(camera, view.cameraPosition, sizeof(camera));
        invertMatrixCofactor(inverse, view.clipMatrix);
        float c[3], corner1[3], corner2[3];
        unproject(0.0f, 0.0f, 1.0f, c);
        unproject(1.0f, 1.0f, 1.0f, corner1);
        unproject(-1.0f, 1.0f, 1.0f, corner2);
        // Half a pixel's extent per axis at the far plane, where t is 1. The two corners are the
        // two diagonals, and the larger magnitude covers both. A far plane 256 wide and high has
        // pixels 2 wide, and 128 / 128 gives the half width 1.
        for (int a = 0; a < 3; ++a) {
            const float u = (corner1[a] - c[a]) / 128.0f, v = (corner2[a] - c[a]) / 128.0f;
            footprint[a] = std::fabs(u) > std::fabs(v) ? std::fabs(u) : std::fabs(v);
        }
        float scale = 1.0f;
        // A scale that is zero, negative, NaN or at least kMaxDistanceScale is ignored and 1 is
        // used.
        if (options != nullptr && options->distanceScale > 0.0f &&
            options->distanceScale < kMaxDistanceScale) {
            scale = options->distanceScale;
        }
        distanceScaleSquared = scale * scale;
        boxes = static_cast<const uint8_t*>(data.section(kVisibilityHeaderObjectBoxes));
        ranges = static_cast<const uint8_t*>(data.section(kVisibilityHeaderObjectRanges));
        firstCells = static_cast<const uint8_t*>(data.section(kVisibilityHeaderFirstCells));
        // The table has one entry past the last zone slot, which holds the total number of cells.
        cellTotal = firstCells != nullptr
                        ? rayWordAt(firstCells + data.word(kVisibilityHeaderZoneSlotCount) * 4u)
                        : 0;
        // This can be null; run tests it before the first ray is cast.
        visited = ctx.allocateTable(visibilityBitsetWords(cellTotal));
        zoneNode = -1;
    }

    // The ray against a box grown by the pixel footprint: t0 in and out (entry), t1 out (exit).
    bool hitsBox(const float* boxMin, const float* boxMax, float& t0, float& t1) const {
        // q is the box corner farthest along the ray and s its position on the ray, held at 0 for
        // a box behind the camera. The whole box grows by the footprint at s, which is at least
        // what its nearer parts need. With direction (0, 0, 100) from the origin and a box from z
        // 20 to 50, s is 0.5 and the growth is half the footprint.
        float q[3];
        float lengthSquared = 0.0f, along = 0.0f;
        for (int a = 0; a < 3; ++a) {
            q[a] = direction[a] >= 0.0f ? boxMax[a] : boxMin[a];
            along += (q[a] - camera[a]) * direction[a];
            lengthSquared += direction[a] * direction[a];
        }
        float s = along / lengthSquared;
        s = s > 0.0f ? s : 0.0f;
        // The entry starts at the caller's t0, so a box the ray leaves before that point is a
        // miss. A miss found at the end still writes t0 and t1, while the early return leaves them
        // alone.
        float enter = t0, leave = kNoFarDistance;
        for (int a = 0; a < 3; ++a) {
            const float g = footprint[a] * s;
            const float low = boxMin[a] - g - camera[a], high = boxMax[a] + g - camera[a];
            // A ray parallel to these two faces cannot be divided by its direction; it lies
            // between them for its whole length or misses the box.
            if (direction[a] == 0.0f) {
                if (low > 0.0f || high < 0.0f) {
                    return false;
                }
                continue;
            }
            const float inv = 1.0f / direction[a];
            const float x = low * inv, y = high * inv;
            enter = (x < y ? x : y) > enter ? (x < y ? x : y) : enter;
            leave = (x < y ? y : x) < leave ? (x < y ? y : x) : leave;
        }
        t0 = enter;
        t1 = leave;
        return t1 >= t0;
    }

    void enterZone(uint32_t node) {
        // What follows depends only on the zone and the fixed camera, so the values already loaded
        // still hold.
        if (static_cast<int32_t>(node) == zoneNode) {
            return;
        }
        zoneNode = static_cast<int32_t>(node);
        zone = lookUpZone(*ctx.runtime, node);
        for (int a = 0; a < 3; ++a) {
            float value;
            std::memcpy(&value, zone.zone + 4 * a, 4);
            zoneMin[a] = value;
            std::memcpy(&value, zone.zone + 12 + 4 * a, 4);
            zoneMax[a] = value;
            zoneScale[a] = (zoneMax[a] - zoneMin[a]) * kQuantizedFractionScale;
            const float extent = zoneMax[a] - zoneMin[a];
            // The camera in the zone's quantized units, for the integer comparison in followItems.
            // Outside the zone it falls below 0 or above the range. The cap at 2.0e9 is needed
            // because converting a float that does not fit int32_t is undefined.
            const float qc = extent > 0.0f ? (camera[a] - zoneMin[a]) * kQuantizedRange / extent : 0.0f;
            quantizedCamera[a] =
                qc > 2.0e9f ? 2000000000 : (qc < -2.0e9f ? -2000000000 : static_cast<int32_t>(qc));
        }
        std::memcpy(&margin, zone.zone + kZoneMargin, 4);
    }

    bool objectInRange(uint32_t object) const {
        if (ranges == nullptr) {
            return true;
        }
        // A record is a box with the lower squared distance after its minimum and the upper one
        // after its maximum. A camera 3 away in x and 4 in y gives 25, and a distance scale of 2
        // makes that 100. A range from 0 to 100 then excludes the object, as the upper bound does
        // not belong to it.
        const uint8_t* r = ranges + object * kObjectRangeBytes;
        float low[4], high[4];
        std::memcpy(low, r, sizeof(low));
        std::memcpy(high, r + 16, sizeof(high));
        float q = 0.0f;
        for (int a = 0; a < 3; ++a) {
            const float d =
                camera[a] < low[a] ? low[a] - camera[a] : (camera[a] > high[a] ? camera[a] - high[a] : 0.0f);
            q += d * d;
        }
        q *= distanceScaleSquared;
        return low[3] <= q && q < high[3];
    }

    // Tests, for each plane, the corner farthest along the normal. A box is dropped only if it
    // lies wholly outside one plane, so one that touches a plane stays.
    bool objectInsidePlanes(const float* boxMin, const float* boxMax) const {
        for (int32_t i = 0; i < view.planeCount; ++i) {
            const float* plane = view.compactPlanes[view.planeIndices[i]];
            float value = plane[3];
            for (int a = 0; a < 3; ++a) {
                value += plane[a] * (plane[a] > 0.0f ? boxMax[a] : boxMin[a]);
            }
            if (value < 0.0f) {
                return false;
            }
        }
        return true;
    }

    void reportObjects(const uint8_t* entry) {
        if (outputs.visible == nullptr || boxes == nullptr) {
            return;
        }
        IndexRunReader reader =
            IndexRunReader::objects(*ctx.runtime->data, rayWordAt(entry + 8), rayWordAt(entry + 12));
        uint32_t object;
        while (reader.nextIndex(object)) {
            // The bit is set only when an object is accepted, so one that this ray misses is
            // tested again when another ray enters a cell that lists it.
            if ((outputs.objectBits[object >> 5] & (1u << (object & 31u))) != 0) {
                continue;
            }
            float box[6];
            std::memcpy(box, boxes + object * kObjectBoxBytes, sizeof(box));
            // An entry of 0 rejects boxes that lie behind the camera.
            float t0 = 0.0f, t1;
            if (!hitsBox(box, box + 3, t0, t1) || !objectInRange(object) ||
                !objectInsidePlanes(box, box + 3)) {
                continue;
            }
            outputs.objectBits[object >> 5] |= 1u << (object & 31u);
            outputs.visible->append(static_cast<int32_t>(object));
        }
    }

    void reportArea(const uint8_t* entry) {
        if (outputs.areas == nullptr || (rayWordAt(zone.zone + kZoneCounts) >> 16) == 0) {
            return;
        }
        // The area -1 (a cell of no area) is not listed.
        const uint32_t area = rayWordAt(entry + 16);
        if (area < ctx.runtime->data->word(kVisibilityHeaderAreaCount) &&
            (outputs.areaBits[area >> 5] & (1u << (area & 31u))) == 0) {
            outputs.areaBits[area >> 5] |= 1u << (area & 31u);
            outputs.areas->append(static_cast<int32_t>(area));
        }
    }

    // Unpacks an opening that is flat on one axis and grown by the zone's margin on the other two.
    // Each pair of bounds shares a word, minimum in the high half: 0x000A0014 with a scale of 0.5
    // and a zone minimum of 0 gives 5 to 10 before the margin.
    void itemBox(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, float* boxMin, float* boxMax) const {
        const uint32_t axis = w0 >> kCellItemAxisShift, next = (axis + 1) % 3, after = (axis + 2) % 3;
        boxMin[axis] = boxMax[axis] = zoneMin[axis] + static_cast<float>(w1 & 0xFFFFu) * zoneScale[axis];
        boxMin[next] = zoneMin[next] + static_cast<float>(w2 >> 16) * zoneScale[next] - margin;
        boxMax[next] = zoneMin[next] + static_cast<float>(w2 & 0xFFFFu) * zoneScale[next] + margin;
        boxMin[after] = zoneMin[after] + static_cast<float>(w3 >> 16) * zoneScale[after] - margin;
        boxMax[after] = zoneMin[after] + static_cast<float>(w3 & 0xFFFFu) * zoneScale[after] + margin;
    }

    bool gatesOpen(uint32_t gateWord) const {
        const VisibilityData& data = *ctx.runtime->data;
        const uint8_t* gates = data.bytes() + data.word(kVisibilityHeaderGates);
        // The low 12 bits count the gates and the rest is the index of the first: 0x5002 means
        // gates 5 and 6. One closed gate blocks the way, and a count of 0 leaves it open.
        for (uint32_t g = 0; g < (gateWord & 0xFFFu); ++g) {
            if (!ctx.runtime->portalOpen(
                    static_cast<int32_t>(rayWordAt(gates + ((gateWord >> 12) + g) * 4u)))) {
                return false;
            }
        }
        return true;
    }

    // Pushes the cells the ray can reach from this one. entryT is where the ray came in, and it is
    // the earliest entry allowed for each opening: with entryT 0.4, an opening spanning 0.1 to 0.3
    // is rejected, which keeps the ray from turning back.
    void followItems(const uint8_t* entry, float entryT) {
        const uint8_t* items =
            zone.zone + rayWordAt(zone.zone + kZoneItems) + rayWordAt(entry) * kCellItemBytes;
        const uint32_t itemCount = rayWordAt(entry + 4);
        for (uint32_t i = 0; i < itemCount; ++i) {
            const uint8_t* item = items + i * kCellItemBytes;
            const uint32_t w0 = rayWordAt(item), w1 = rayWordAt(item + 4), w2 = rayWordAt(item + 8),
                           w3 = rayWordAt(item + 12);
            const bool gated = (w0 & kCellItemGated) != 0;
            float nextT = entryT;
            if (!gated) {
                const uint32_t axis = w0 >> kCellItemAxisShift;
                const int32_t p = static_cast<int32_t>(w1 & 0xFFFFu), c = quantizedCamera[axis];
                const bool upper = (w0 & kCellItemUpperSide) != 0;
                // An item can be crossed from one side only: below its plane when the upper flag
                // is set, above it otherwise. A camera exactly on the plane passes both ways,
                // since rounding to quantized units hides the true side.
                if (c != p && (upper ? !(c < p) : !(c > p))) {
                    continue;
                }
            }
            if ((w0 & kCellItemSkipRay) != 0) {
                continue;
            }
            // A gated item has no box to hit, as its w2 holds the gate word instead of bounds. It
            // keeps entryT and depends on gatesOpen.
            if (!gated) {
                float boxMin[3], boxMax[3], t1;
                itemBox(w0, w1, w2, w3, boxMin, boxMax);
                if (!hitsBox(boxMin, boxMax, nextT, t1)) {
                    continue;
                }
            }
            // The ray runs on to the far plane here, so it ends at t 1, and there is no cell to
            // push.
            if ((w0 & kCellItemOpening) != 0) {
                t = 1.0f;
                continue;
            }
            const uint32_t targetZone = w0 & kCellItemTargetMask;
            if (gated && !gatesOpen(w2)) {
                continue;
            }
            const uint32_t targetCell = w1 >> 16;
            const uint32_t global = rayWordAt(firstCells + targetZone * 4u) + targetCell;
            // The visited bit is read but not set here, so a cell can be on the stack more than
            // once; castRay drops the repeats when it takes them off.
            if (global < cellTotal && (visited[global >> 5] & (1u << (global & 31u))) == 0 &&
                count < kRayStackEntries) {
                stack[count++] = {nextT, targetZone, targetCell, global};
            }
        }
    }

    void castRay(const RayStackEntry& start) {
        count = 0;
        stack[count++] = start;
        std::memset(visited, 0, size_t{visibilityBitsetWords(cellTotal)} * 4u);
        while (count > 0) {
            // Copied by value, because followItems may push over this slot while e.t is still
            // needed.
            const RayStackEntry e = stack[--count];
            // Must come before anything that reads the cell, as reportArea, the cell box and
            // followItems all use the loaded zone.
            enterZone(e.zone);
            if (e.global >= cellTotal || (visited[e.global >> 5] & (1u << (e.global & 31u))) != 0) {
                continue;
            }
            visited[e.global >> 5] |= 1u << (e.global & 31u);
            const uint8_t* entry = zone.zone + rayWordAt(zone.zone + kZoneCells) + e.cell * kCellEntryBytes;
            reportArea(entry);
            reportObjects(entry);
            // The cell box is six 16-bit values, high half first: the minimum of x, y and z, then
            // the maximum.
            const uint32_t q[6] = {rayWordAt(entry + 24) >> 16, rayWordAt(entry + 24) & 0xFFFFu,
                                   rayWordAt(entry + 28) >> 16, rayWordAt(entry + 28) & 0xFFFFu,
                                   rayWordAt(entry + 32) >> 16, rayWordAt(entry + 32) & 0xFFFFu};
            float boxMin[3], boxMax[3];
            for (int a = 0; a < 3; ++a) {
                boxMin[a] = zoneMin[a] + static_cast<float>(q[a]) * zoneScale[a];
                boxMax[a] = zoneMin[a] + static_cast<float>(q[3 + a]) * zoneScale[a];
            }
            float t0 = 0.0f, t1 = 0.0f;
            // The result is not needed: t1 starts at 0, so the early miss leaves t as it was.
            // Taking the maximum makes t the farthest exit of the cells visited, whatever order
            // the stack gives them in.
            hitsBox(boxMin, boxMax, t0, t1);
            t = t1 > t ? t1 : t;
            followItems(entry, e.t);
        }
    }

    // Needs setUp first. The errors are returned before an output is written: no cell found for
    // the camera, no cell data, or no visited table.
    int32_t run() {
        int32_t node, cell;
        locateZoneCell(ctx, camera, node, cell);
        if (node < 0 || cell < 0) {
            return kQueryErrorNoStartCell;
        }
        const ZoneView start = lookUpZone(*ctx.runtime, static_cast<uint32_t>(node));
        if (rayWordAt(start.zone + kZoneCells) == 0 || firstCells == nullptr) {
            return kQueryErrorBadArgument;
        }
        if (visited == nullptr) {
            return kQueryErrorOutOfSpace;
        }
        const RayStackEntry first{0.0f, static_cast<uint32_t>(node), static_cast<uint32_t>(cell),
                                  rayWordAt(firstCells + static_cast<uint32_t>(node) * 4u) +
                                      static_cast<uint32_t>(cell)};
        float* grid = outputs.output != nullptr ? outputs.output->depth : nullptr;
        if (grid != nullptr) {
            std::memset(grid, 0, kDepthMapBytes);
        }
        for (int32_t y = 0; y < 128; ++y) {
            for (int32_t x = 0; x < 128; ++x) {
                // Samples pixel centres: x 0 gives -0.9921875 and x 127 gives 0.9921875.
                const float nx = 2.0f * (static_cast<float>(x) + 0.5f) / 128.0f - 1.0f;
                const float ny = 2.0f * (static_cast<float>(y) + 0.5f) / 128.0f - 1.0f;
                float p[3];
                unproject(nx, ny, 1.0f, p);
                for (int a = 0; a < 3; ++a) {
                    // Left at full length on purpose of scale: it spans camera to far plane, which
                    // is what makes t a fraction and footprint * s the right growth.
                    direction[a] = p[a] - camera[a];
                }
                t = 0.0f;
                castRay(first);
                if (grid != nullptr) {
                    float depth = 1.0f;
                    if (t < 1.0f) {
                        const float h[4] = {camera[0] + t * direction[0], camera[1] + t * direction[1],
                                            camera[2] + t * direction[2], 1.0f};
                        // Projects the end point with the depth and w rows. For near 1, far 5 and
                        // a ray straight ahead, t 0.5 is view depth 2.5, and (1.25 * 2.5 - 1.25) /
                        // 2.5 gives 0.75.
                        const float z = view.rows[2][0] * h[0] + view.rows[2][1] * h[1] +
                                        view.rows[2][2] * h[2] + view.rows[2][3];
                        const float w = view.rows[3][0] * h[0] + view.rows[3][1] * h[1] +
                                        view.rows[3][2] * h[2] + view.rows[3][3];
                        depth = z / w;
                        // A ray that ends before the near plane has a negative depth and is stored
                        // as 0. A NaN fails the comparison and becomes 0 too.
                        depth = depth > kRayDepthFloor ? depth : 0.0f;
                    }
                    grid[depthGridIndex(x, y)] = depth;
                }
            }
        }
        return kQueryOk;
    }
};

} // namespace

int32_t runRayCastQuery(QueryContext& ctx, CullingView& view, QueryOutputs& outputs,
                        const QueryOptions* options) {
    auto* query = static_cast<RayCastQuery*>(ctx.allocateBlock(sizeof(RayCastQuery)));
    if (query == nullptr) {
        return kQueryErrorOutOfSpace;
    }
    // Taken after the query's own block, so resetting the top to it drops what setUp allocated
    // above; only then is the block itself released.
    uint8_t* cursor = ctx.space.top;
    new (query) RayCastQuery{ctx, view,    outputs, {},      {}, {}, nullptr, 0,  1.0f, {}, 0.0f, {},
                             0,   nullptr, nullptr, nullptr, -1, {}, {},      {}, {},   {}, 0.0f};
    query->setUp(options);
    const int32_t result = query->run();
    ctx.space.top = cursor;
    ctx.releaseBlock(query);
    return result;
}

} // namespace vireo
