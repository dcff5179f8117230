/*
 * Decides which bounding spheres may be seen, given the areas an earlier query found visible. A
 * point is located through the top tree, the zone tree, the cell and then the area; a sphere's
 * search starts in the area holding its centre and floods through the area portals the sphere
 * touches until a visible area turns up. Larger batches first take a grouped walk of the top tree,
 * which settles or drops spheres so that only the undecided ones are searched. Scratch memory
 * comes from the QueryContext, and a failed search leaves its sphere in the output.
 */
#include "culling/SphereQuery.h"

#include "culling/CellTraversal.h"
#include "culling/PackedKdTree.h"
#include "culling/VisibilityLayout.h"
#include "culling/VisibilityMath.h"
#include "culling/VisibilityRuntime.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <new>

namespace vireo {

// Index of this file: locating a point; the sphere search; the grouped pre-pass; the query entry.

namespace {

// Copied with memcpy because the packed data is addressed by raw byte offset, where a cast pointer
// could break the aliasing and alignment rules.
uint32_t sphereWordAt(const uint8_t* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

float sphereFloatAt(const uint8_t* at) {
    float value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// Expects six floats in a row, minimums at bytes 0 to 11 and maximums at 12 to 23, as found both
// at the header's bounds and at the start of a zone.
void sphereBoxOf(const uint8_t* at, float* boxMin, float* boxMax) {
    for (int a = 0; a < 3; ++a) {
        boxMin[a] = sphereFloatAt(at + 4 * a);
        boxMax[a] = sphereFloatAt(at + 12 + 4 * a);
    }
}

} // namespace

// ---- locating a point ----

int32_t findTopLeafAt(QueryContext& ctx, const float* point) {
    const VisibilityData& data = *ctx.runtime->data;
    // The walker lives in the context's block space, not on the call stack, so it has to be
    // released on the way out; the result is therefore carried in a variable instead of being
    // returned from inside the branch.
    auto* walker = static_cast<PointWalker*>(ctx.allocateBlock(sizeof(PointWalker)));
    if (walker == nullptr) {
        return -1;
    }
    int32_t result = -1;
    const PackedKdTree tree = topTreeOf(data);
    float boxMin[3], boxMax[3];
    sphereBoxOf(data.bytes() + kVisibilityHeaderBoundsMin, boxMin, boxMax);
    KdWalkEntry leaf;
    // The first leaf the walker yields is the answer. An empty tree, or a point that begin or
    // nextLeaf turns down, leaves -1.
    if (tree.nodeCount > 0 && walker->begin(tree, boxMin, boxMax, point) && walker->nextLeaf(leaf)) {
        result = leaf.node;
    }
    ctx.releaseBlock(walker);
    return result;
}

int32_t findZoneLeafAt(QueryContext& ctx, const uint8_t* zone, const float* point) {
    // Turned down before the walker is allocated, so this exit has nothing to release.
    if (sphereWordAt(zone + kZoneTree) < 32) {
        return -1;
    }
    auto* walker = static_cast<PointWalker*>(ctx.allocateBlock(sizeof(PointWalker)));
    if (walker == nullptr) {
        return -1;
    }
    const PackedKdTree tree = zoneCellTree(zone);
    float boxMin[3], boxMax[3];
    sphereBoxOf(zone, boxMin, boxMax);
    int32_t result = -1;
    KdWalkEntry leaf;
    if (tree.nodeCount > 0 && walker->begin(tree, boxMin, boxMax, point) && walker->nextLeaf(leaf)) {
        // Node numbers run over inner nodes and leaves alike, while locateCell is handed a leaf
        // number. Taking off the inner count converts one to the other: node 6 with an inner count
        // of 3 becomes leaf 3.
        result = leaf.node - innerCountThrough(tree, static_cast<uint32_t>(leaf.node));
    }
    ctx.releaseBlock(walker);
    return result;
}

void locateZoneCell(QueryContext& ctx, const float* point, int32_t& zoneNode, int32_t& cell) {
    // Both outputs start at -1 and zoneNode is filled only once a zone leaf is found. A caller can
    // see both at -1, a node with cell -1, or both set, but no cell without its node.
    zoneNode = cell = -1;
    const int32_t node = findTopLeafAt(ctx, point);
    if (node < 0) {
        return;
    }
    const ZoneView zone = lookUpZone(*ctx.runtime, static_cast<uint32_t>(node));
    if (zone.zone == nullptr) {
        return;
    }
    const int32_t leaf = findZoneLeafAt(ctx, zone.zone, point);
    if (leaf < 0) {
        return;
    }
    zoneNode = node;
    const int32_t located = locateCell(*ctx.runtime->data, zone.zone, static_cast<uint32_t>(leaf), point);
    const int32_t cellCount = static_cast<int32_t>(sphereWordAt(zone.zone + kZoneCounts) & 0xFFFFu);
    // The low half of the counts word is the number of cells. A number outside it becomes -1, so
    // locateArea can index the cell entries without checking again.
    cell = located >= 0 && located < cellCount ? located : -1;
}

int32_t locateArea(QueryContext& ctx, const float* point) {
    int32_t node, cell;
    locateZoneCell(ctx, point, node, cell);
    if (node < 0 || cell < 0) {
        return -1;
    }
    const ZoneView zone = lookUpZone(*ctx.runtime, static_cast<uint32_t>(node));
    // The high half of the counts word is the number of areas. A cell offset of 0 has to be
    // refused too, since it would make the zone's own first bytes look like cell entries.
    if (zone.zone == nullptr || (sphereWordAt(zone.zone + kZoneCounts) >> 16) == 0 ||
        sphereWordAt(zone.zone + kZoneCells) == 0) {
        return -1;
    }
    const uint8_t* entry =
        zone.zone + sphereWordAt(zone.zone + kZoneCells) + static_cast<uint32_t>(cell) * kCellEntryBytes;
    // With a zero word at byte 20 the word at byte 16 is the area itself; otherwise the two words
    // together describe index runs.
    if (sphereWordAt(entry + 20) == 0) {
        return static_cast<int32_t>(sphereWordAt(entry + 16));
    }
    // A cell of several areas answers the first of its area runs.
    IndexRunReader reader =
        IndexRunReader::areas(*ctx.runtime->data, sphereWordAt(entry + 16), sphereWordAt(entry + 20));
    uint32_t area;
    return reader.nextIndex(area) ? static_cast<int32_t>(area) : -1;
}

// ---- the sphere search ----

namespace {

// Flood search over areas, run for one sphere at a time. The visible bits are only read, while
// visited and stack are scratch shared by successive spheres, which is why findVisibleArea clears
// visited before it floods.
struct SphereSearch {
    QueryContext& ctx;
    const uint32_t* visibleAreas;
    uint32_t* visited;
    uint32_t* stack;
    uint32_t capacity;
    uint32_t areaCount;

    // One bit per area in 32-bit words: area 37 is bit 5 of word 1.
    bool areaVisible(uint32_t area) const { return (visibleAreas[area >> 5] & (1u << (area & 31u))) != 0; }

    // The low 12 bits count the gates and the upper 20 give the first one, so 0x5002 names gates 5
    // and 6. One closed gate blocks the portal, and a count of 0 lets it pass.
    bool gatesOpen(uint32_t gateWord) const {
        const VisibilityRuntime& runtime = *ctx.runtime;
        const VisibilityData& data = *runtime.data;
        const uint8_t* gates = data.bytes() + data.word(kVisibilityHeaderGates);
        for (uint32_t g = 0; g < (gateWord & 0xFFFu); ++g) {
            if (!runtime.portalOpen(
                    static_cast<int32_t>(sphereWordAt(gates + ((gateWord >> 12) + g) * 4u)))) {
                return false;
            }
        }
        return true;
    }

    // Tells whether the sphere touches the portal's surface. A portal is either a rectangle lying
    // flat on one axis, with corners stored as 16-bit fractions of the data's bounds, or a polygon
    // kept in a separate table. The sphere passed in is the original one at every step of the
    // flood; it is not narrowed by portals already crossed.
    bool reachesPortal(const uint8_t* portal, const float* c, float r) const {
        const VisibilityData& data = *ctx.runtime->data;
        const float r2 = r * r;
        const uint32_t w0 = sphereWordAt(portal);
        if ((w0 & kAreaPortalPolygon) == 0) {
            float tileMin[3], tileMax[3];
            sphereBoxOf(data.bytes() + kVisibilityHeaderBoundsMin, tileMin, tileMax);
            const uint32_t axis = w0 >> 30, next = (axis + 1) % 3, after = (axis + 2) % 3;
            // Maps a 16-bit fraction onto the extent of axis a, so 0 lands on the minimum of the
            // bounds.
            auto lerp = [&](uint32_t a, uint32_t q) {
                return tileMin[a] +
                       (tileMax[a] - tileMin[a]) * (static_cast<float>(q) * kQuantizedFractionScale);
            };
            const uint32_t w1 = sphereWordAt(portal + 4), w2 = sphereWordAt(portal + 8),
                           w3 = sphereWordAt(portal + 12);
            float low[3], high[3];
            // The rectangle has no thickness on its own axis, so low and high coincide there. Each
            // of the other two axes packs its minimum in the high half of a word and its maximum
            // in the low half.
            low[axis] = high[axis] = lerp(axis, w1 & 0xFFFFu);
            low[next] = lerp(next, w2 >> 16);
            high[next] = lerp(next, w2 & 0xFFFFu);
            low[after] = lerp(after, w3 >> 16);
            high[after] = lerp(after, w3 & 0xFFFFu);
            float d2 = 0.0f;
            for (int a = 0; a < 3; ++a) {
                // Clamping the centre gives the nearest point of the rectangle. For one at z = 0
                // spanning -1 to 1 in x and y, a centre at (3, 0, 0) clamps to (1, 0, 0) and d2 is
                // 4, so a radius of 2 still counts as touching.
                const float clamped = c[a] < low[a] ? low[a] : (c[a] > high[a] ? high[a] : c[a]);
                d2 += (c[a] - clamped) * (c[a] - clamped);
            }
            return d2 <= r2;
        }
        // The low 12 bits count the entries, including the three ahead of the vertices, and the
        // upper 20 bits give the first entry: 0x7007 starts at entry 7 and has 4 vertices.
        const uint32_t entries = sphereWordAt(portal + 12);
        const uint8_t* at =
            data.bytes() + data.word(kVisibilityHeaderPolygons) + (entries >> 12) * kPolygonEntryBytes;
        const uint32_t vertexCount = (entries & 0xFFFu) - 3u;
        float centre[3], normal[3];
        std::memcpy(centre, at, sizeof(centre));
        std::memcpy(normal, at + 12, sizeof(normal));
        const float offset = sphereFloatAt(at + 24), inner = sphereFloatAt(at + 28),
                    outer = sphereFloatAt(at + 32);
        // With a unit normal, s is the signed distance from the plane. Taking s times the normal
        // off the centre projects it onto the plane, and d then points from the polygon's centre
        // to that projection.
        const float s = normal[0] * c[0] + normal[1] * c[1] + normal[2] * c[2] + offset;
        float d[3] = {c[0] - s * normal[0] - centre[0], c[1] - s * normal[1] - centre[1],
                      c[2] - s * normal[2] - centre[2]};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        // When the projection falls exactly on the polygon's centre there is no direction, and d
        // stays zero. Dividing would fill it with NaN and make both disc tests below compare
        // false.
        if (length != 0.0f) {
            d[0] /= length, d[1] /= length, d[2] /= length;
        }
        // Squared distance from the sphere's centre to the point that lies the given reach along d
        // from the polygon's centre.
        auto distanceAlong = [&](float reach) {
            float e = 0.0f;
            for (int a = 0; a < 3; ++a) {
                const float q = centre[a] + reach * d[a] - c[a];
                e += q * q;
            }
            return e;
        };
        // Relies on the outer disc enclosing the polygon: if its nearest point is out of range, so
        // is the polygon. With s = 0, length 3, outer 2 and radius 1.5, the squared distance is 1
        // against 2.25, so the test goes on.
        if (distanceAlong(length < outer ? length : outer) > r2) {
            return false;
        }
        // Relies on the inner disc lying within the polygon, so that reaching it settles the
        // matter. In the same example an inner radius of 1 gives 4, which is not below 2.25, and
        // the triangles have to decide.
        if (distanceAlong(length < inner ? length : inner) < r2) {
            return true;
        }
        if (vertexCount < 3) {
            return false;
        }
        const uint8_t* vertices = at + 3 * kPolygonEntryBytes;
        float v0[3];
        std::memcpy(v0, vertices, sizeof(v0));
        // Walks a fan around the first vertex, which covers a convex polygon: five vertices give
        // the triangles 0-1-2, 0-2-3 and 0-3-4.
        for (uint32_t k = 1; k + 1 < vertexCount; ++k) {
            float v1[3], v2[3];
            std::memcpy(v1, vertices + k * kPolygonEntryBytes, sizeof(v1));
            std::memcpy(v2, vertices + (k + 1) * kPolygonEntryBytes, sizeof(v2));
            if (pointTriangleDistanceSquared(v1, v2, c, v0) <= r2) {
                return true;
            }
        }
        return false;
    }

    // 0 visible, 8 not visible, 2 out of space, 5 no start area.
    int32_t findVisibleArea(const float* centre, float radius) {
        // sphereQueryBody carries on when these two allocations fail. Answering out of space here
        // makes it keep each sphere it asks about.
        if (stack == nullptr || visited == nullptr) {
            return kQueryErrorOutOfSpace;
        }
        const int32_t start = locateArea(ctx, centre);
        if (start < 0 || static_cast<uint32_t>(start) >= areaCount) {
            return kQueryErrorNoStartCell;
        }
        // Answered before visited is cleared, so a sphere whose centre is in a visible area costs
        // only the point location.
        if (areaVisible(static_cast<uint32_t>(start))) {
            return kQueryOk;
        }
        std::memset(visited, 0, size_t{visibilityBitsetWords(areaCount)} * 4u);
        visited[start >> 5] |= 1u << (start & 31);
        const VisibilityData& data = *ctx.runtime->data;
        const uint8_t* areas = data.bytes() + data.word(kVisibilityHeaderAreas);
        const uint8_t* portals = data.bytes() + data.word(kVisibilityHeaderAreaPortals);
        if (data.word(kVisibilityHeaderAreas) == 0) {
            return 8;
        }
        uint32_t count = 0;
        stack[count++] = static_cast<uint32_t>(start);
        while (count > 0) {
            const uint32_t area = stack[--count];
            const uint32_t first = sphereWordAt(areas + area * kAreaEntryBytes);
            const uint32_t portalCount = sphereWordAt(areas + area * kAreaEntryBytes + 4);
            for (uint32_t p = 0; p < portalCount; ++p) {
                const uint8_t* portal = portals + (first + p) * kAreaPortalBytes;
                const uint32_t w0 = sphereWordAt(portal);
                // Gates are looked up for polygon portals only. Their word at byte 8 is the gate
                // word, whereas in a rectangle the same word holds two packed coordinates.
                if ((w0 & kAreaPortalNeverPassed) != 0 ||
                    ((w0 & kAreaPortalPolygon) != 0 && !gatesOpen(sphereWordAt(portal + 8)))) {
                    continue;
                }
                const uint32_t target = w0 & kAreaPortalTargetMask;
                // The cheap bit test runs ahead of the geometry. An area whose portal is out of
                // reach is not marked, so it can still be entered through another portal that the
                // sphere does touch.
                if ((visited[target >> 5] & (1u << (target & 31u))) != 0 ||
                    !reachesPortal(portal, centre, radius)) {
                    continue;
                }
                if (areaVisible(target)) {
                    return kQueryOk;
                }
                // Marked when pushed rather than when popped, so an area enters the stack at most
                // once even if several portals lead to it.
                visited[target >> 5] |= 1u << (target & 31u);
                // A full stack is answered as an error and not as hidden, because the part of the
                // flood that was cut off might have held a visible area.
                if (count >= capacity) {
                    return kQueryErrorOutOfSpace;
                }
                stack[count++] = target;
            }
        }
        return 8;
    }
};

// The not-visible answer of the sphere search.
constexpr int32_t kSphereHidden = 8;

// ---- the grouped pre-pass ----

struct AreaVisibilityMarks {
    QueryContext& ctx;
    // Two bits for each top-tree node k: bit 2k says that some area below it is visible, bit 2k +
    // 1 that all of them are. SphereGroup::offerChild steers by both.
    uint32_t* marks;
    const uint32_t* visibleAreas;
    // Areas of node k, from ranges[2k] up to but not including ranges[2k + 1]. Held only while
    // build runs.
    int32_t* ranges;

    bool bit(uint32_t index) const { return (marks[index >> 5] & (1u << (index & 31u))) != 0; }
    void set(uint32_t index) { marks[index >> 5] |= 1u << (index & 31u); }

    // Works from the leaves up: a leaf inspects its own range, and an inner node combines its two
    // children, which sit next to each other. If a leaf covers areas 3 and 4 and only 4 is
    // visible, any is set and all is not.
    void markSubtree(const PackedKdTree& tree, uint32_t k, bool& any, bool& all) {
        if (tree.kind(k) == kKdLeaf) {
            any = false;
            all = true;
            for (int32_t i = ranges[2 * k]; i < ranges[2 * k + 1]; ++i) {
                if ((visibleAreas[i >> 5] & (1u << (i & 31))) != 0) {
                    any = true;
                } else {
                    all = false;
                }
            }
            // The loop leaves all set for a leaf without areas. Clearing it stops that leaf, and
            // through the combination above it each ancestor, from passing as wholly visible.
            if (!any) {
                all = false;
                return;
            }
        } else {
            const uint32_t lower = kdLowerChild(tree, k);
            bool anyL, allL, anyR, allR;
            markSubtree(tree, lower, anyL, allL);
            markSubtree(tree, lower + 1u, anyR, allR);
            any = anyL || anyR;
            all = allL && allR;
        }
        if (any) {
            set(2 * k);
        }
        if (all) {
            set(2 * k + 1);
        }
    }

    bool build(uint32_t areaCount) {
        const VisibilityData& data = *ctx.runtime->data;
        const PackedKdTree tree = topTreeOf(data);
        const uint32_t n = tree.nodeCount;
        // Remembered so that a failure can hand back whichever of the two allocations succeeded by
        // moving the top back.
        uint8_t* start = ctx.space.top;
        marks = static_cast<uint32_t*>(ctx.allocateBlock(size_t{(2 * n + 31) >> 5} * 4u));
        ranges = static_cast<int32_t*>(ctx.allocateBlock(size_t{n} * 8u));
        if (marks == nullptr || ranges == nullptr || n == 0) {
            ctx.space.top = start;
            marks = nullptr;
            return false;
        }
        std::memset(marks, 0, size_t{(2 * n + 31) >> 5} * 4u);
        int32_t total = 0;
        // Areas are numbered straight through the zones in node order, so a running total yields
        // the ranges: zones of 3 and 2 areas get 0 to 3 and 3 to 5. If the data has only 4 areas,
        // the second range is cut to 3 to 4.
        for (uint32_t k = 0; k < n; ++k) {
            const ZoneView zone = lookUpZone(*ctx.runtime, k);
            ranges[2 * k] = ranges[2 * k + 1] = 0;
            if (zone.zone != nullptr && (sphereWordAt(zone.zone + kZoneFlags) & kZoneFlagAreas) != 0) {
                const int32_t count = static_cast<int32_t>(sphereWordAt(zone.zone + kZoneCounts) >> 16);
                // Ranges past the areas of the data count as hidden areas.
                const int32_t first =
                    total < static_cast<int32_t>(areaCount) ? total : static_cast<int32_t>(areaCount);
                const int32_t end = total + count < static_cast<int32_t>(areaCount)
                                        ? total + count
                                        : static_cast<int32_t>(areaCount);
                ranges[2 * k] = first;
                ranges[2 * k + 1] = end;
                total += count;
            }
        }
        bool any, all;
        markSubtree(tree, 0, any, all);
        ctx.releaseBlock(ranges);
        ranges = nullptr;
        return true;
    }
};

struct SphereGroupEntry {
    KdWalkEntry entry;
    // Spheres that were still undecided when the node was pushed.
    uint32_t sphereMask;
};

// Walks the top tree once for a whole group. Bit i of a mask stands for position i in indexes, not
// for a sphere number. After classify, a sphere in decidedMask is already in the output, one in
// testMask alone needs its own search, and one in neither is hidden.
struct SphereGroup {
    ResultList& output;
    AreaVisibilityMarks& marks;
    const float* spheres;
    const int32_t* indexes;
    int32_t count;
    float boxes[32][6];
    int32_t base;
    uint32_t testMask;
    uint32_t decidedMask;

    // Appends during the walk, so these spheres come ahead of the searched ones of their group and
    // the output need not follow the input order.
    void report(int32_t i) {
        decidedMask |= 1u << i;
        output.append(base + indexes[i]);
    }

    // Phrased as a negated test so that a NaN coordinate counts as outside, which makes classify
    // report the sphere instead of losing it.
    bool centreInside(int32_t i, const float* boxMin, const float* boxMax) const {
        const float* c = spheres + indexes[i] * 4;
        for (int a = 0; a < 3; ++a) {
            if (!(c[a] >= boxMin[a] && c[a] <= boxMax[a])) {
                return false;
            }
        }
        return true;
    }

    uint32_t offerChild(const KdWalkEntry& child, uint32_t parentMask) {
        const uint32_t node = static_cast<uint32_t>(child.node);
        // Nothing below this node is visible, so the descent ends here. A sphere is dropped
        // altogether only if no other subtree takes it.
        if (!marks.bit(2 * node)) {
            return 0;
        }
        uint32_t mask = 0;
        for (int32_t i = 0; i < count; ++i) {
            if ((parentMask & (1u << i)) == 0 || (decidedMask & (1u << i)) != 0) {
                continue;
            }
            // The centre is what matters, because findVisibleArea starts in the area holding it.
            // With all areas below this node visible, that search would start in a visible one.
            // Skipping decided spheres above keeps an index from being appended twice.
            if (marks.bit(2 * node + 1) && centreInside(i, child.boxMin, child.boxMax)) {
                report(i);
                continue;
            }
            bool overlaps = true;
            for (int a = 0; a < 3; ++a) {
                // The sphere's bounding box stands in for the sphere, so one near a corner may
                // pass without touching the node. That costs a needless search, not a wrong
                // answer.
                overlaps = overlaps && boxes[i][a] <= child.boxMax[a] && boxes[i][3 + a] >= child.boxMin[a];
            }
            mask |= overlaps ? 1u << i : 0u;
        }
        return mask;
    }

    // Resets the masks and boxes on entry, since one SphereGroup serves the groups in turn. A
    // group may hold at most 32 spheres, the limit of both the masks and the box table.
    void classify(const VisibilityData& data, const int32_t* groupIndexes, int32_t groupCount,
                  int32_t groupBase) {
        indexes = groupIndexes;
        count = groupCount;
        base = groupBase;
        testMask = decidedMask = 0;
        float dataMin[3], dataMax[3];
        sphereBoxOf(data.bytes() + kVisibilityHeaderBoundsMin, dataMin, dataMax);
        for (int32_t i = 0; i < count; ++i) {
            const float* sphere = spheres + indexes[i] * 4;
            for (int a = 0; a < 3; ++a) {
                boxes[i][a] = sphere[a] - sphere[3];
                boxes[i][3 + a] = sphere[a] + sphere[3];
            }
            // A centre outside the data's bounds is kept without a search, as there is no area to
            // start from.
            if (!centreInside(i, dataMin, dataMax)) {
                report(i);
            }
        }
        const PackedKdTree tree = topTreeOf(data);
        if (tree.nodeCount == 0) {
            return;
        }
        SphereGroupEntry stack[kKdWalkStackEntries];
        int32_t depth = 0;
        // Shifting a 32-bit value by 32 is undefined, hence the separate case for a full mask; 31
        // spheres give 0x7FFFFFFF. The root goes in without passing offerChild.
        stack[depth++] = {kdRootEntry(tree, dataMin, dataMax),
                          count >= 32 ? 0xFFFFFFFFu : (1u << count) - 1u};
        while (depth > 0) {
            const SphereGroupEntry top = stack[--depth];
            if (top.entry.kind == kKdLeaf) {
                // At a leaf only the sphere's own search can tell. The same sphere may also be
                // reported elsewhere in the walk, so this bit has to be read together with
                // decidedMask.
                testMask |= top.sphereMask;
                continue;
            }
            KdWalkEntry lower, upper;
            kdChildEntries(tree, top.entry, lower, upper);
            // Upper is pushed first so that lower is popped and explored first.
            for (const KdWalkEntry* child : {&upper, &lower}) {
                const uint32_t mask = offerChild(*child, top.sphereMask);
                if (mask != 0 && depth < kKdWalkStackEntries) {
                    stack[depth++] = {*child, mask};
                }
            }
        }
    }
};

// Keeps the spheres where visibility cannot be worked out.
void sphereReportAll(const ResultList* indexList, ResultList& output, int32_t sphereCount, int32_t n) {
    if (indexList == nullptr) {
        for (int32_t i = 0; i < sphereCount; ++i) {
            output.append(i);
        }
    } else if (indexList->data == output.data) {
        // The indexes already sit in the output's storage, so setting the count back is enough.
        output.count = n;
    } else {
        for (int32_t i = 0; i < n; ++i) {
            if (indexList->data[i] >= 0 && indexList->data[i] < sphereCount) {
                output.append(indexList->data[i]);
            }
        }
    }
}

void sphereDrawWire(const QueryContext& ctx, const float* sphere) {
    DiagnosticsSink* sink = ctx.runtime->sink;
    if (sink == nullptr) {
        return;
    }
    static constexpr float kYellow[4] = {1.0f, 1.0f, 0.0f, 1.0f};
    // 32 steps of a sixteenth of pi go once around and 16 run from pole to pole, which closes the
    // surface. At four edges a patch this draws 2048 lines per sphere.
    const float step = 3.14159265f / 16.0f;
    auto point = [&](int32_t i, int32_t j, float* out) {
        const float theta = static_cast<float>(i) * step, phi = static_cast<float>(j) * step;
        out[0] = sphere[0] + sphere[3] * std::cos(theta) * std::sin(phi);
        out[1] = sphere[1] + sphere[3] * std::sin(theta) * std::sin(phi);
        out[2] = sphere[2] + sphere[3] * std::cos(phi);
    };
    for (int32_t i = 0; i < 32; ++i) {
        for (int32_t j = 0; j < 16; ++j) {
            float q[4][3];
            point(i, j, q[0]);
            point(i + 1, j, q[1]);
            point(i + 1, j + 1, q[2]);
            point(i, j + 1, q[3]);
            for (int k = 0; k < 4; ++k) {
                sink->drawLine(q[k], q[(k + 1) & 3], kYellow);
            }
        }
    }
}

int32_t sphereQueryBody(QueryContext& ctx, ResultList& output, const float* spheres, int32_t sphereCount,
                        const ResultList& visibleAreaList, const ResultList* indexList) {
    if (sphereCount == 0) {
        return kQueryOk;
    }
    // Read before output.count is cleared, because the index list may be the output list itself.
    const int32_t n = indexList != nullptr ? indexList->writtenCount() : sphereCount;
    output.count = 0;
    if (ctx.runtime->data == nullptr) {
        sphereReportAll(indexList, output, sphereCount, n);
        return kQueryErrorNoData;
    }
    const VisibilityData& data = *ctx.runtime->data;
    const uint32_t areaCount = data.word(kVisibilityHeaderAreaCount);
    const uint32_t areaWords = visibilityBitsetWords(areaCount);
    uint32_t* visibleAreas = ctx.allocateTable(areaWords);
    if (visibleAreas == nullptr) {
        sphereReportAll(indexList, output, sphereCount, n);
        ctx.fail(kQueryErrorOutOfSpace);
        return kQueryErrorOutOfSpace;
    }
    std::memset(visibleAreas, 0, size_t{areaWords} * 4u);
    for (int32_t i = 0; i < visibleAreaList.writtenCount(); ++i) {
        const int32_t area = visibleAreaList.data[i];
        // An area number outside the data would set a bit beyond the table, so it is ignored.
        if (area >= 0 && static_cast<uint32_t>(area) < areaCount) {
            visibleAreas[area >> 5] |= 1u << (area & 31);
        }
    }
    AreaVisibilityMarks marks{ctx, nullptr, visibleAreas, nullptr};
    // The threshold looks at sphereCount, not at how many indexes are listed. If build fails, each
    // sphere simply gets its own search.
    const bool grouped = sphereCount > kSpherePrePassThreshold && marks.build(areaCount);
    const uint32_t capacity = areaCount < kSphereSearchMostEntries ? areaCount : kSphereSearchMostEntries;
    SphereSearch search{
        ctx,     visibleAreas, static_cast<uint32_t*>(ctx.allocateBlock(size_t{areaWords} * 4u)),
        nullptr, capacity,     areaCount};
    // Asks for at least one entry, so data without areas does not request an empty block.
    search.stack = static_cast<uint32_t*>(ctx.allocateBlock(size_t{capacity > 0 ? capacity : 1} * 4u));
    if (search.stack == nullptr || search.visited == nullptr) {
        // Recorded but not returned: findVisibleArea sees the null pointer and answers out of
        // space, which keeps the spheres that reach it.
        ctx.fail(kQueryErrorOutOfSpace);
    }
    SphereGroup* group = nullptr;
    if (grouped) {
        group = static_cast<SphereGroup*>(ctx.allocateBlock(sizeof(SphereGroup)));
        if (group == nullptr) {
            ctx.fail(kQueryErrorOutOfSpace);
        } else {
            // The block is raw memory and SphereGroup has reference members, which can only be
            // bound by constructing the object.
            new (group) SphereGroup{output, marks, spheres, nullptr, 0, {}, 0, 0, 0};
        }
    }
    auto* buffer = static_cast<int32_t*>(ctx.allocateBlock(32 * sizeof(int32_t)));
    // Nothing has been appended yet, so an index list sharing the output's storage is still intact
    // for sphereReportAll.
    if (buffer == nullptr) {
        ctx.releaseTable(visibleAreas);
        output.count = 0;
        sphereReportAll(indexList, output, sphereCount, n);
        ctx.fail(kQueryErrorOutOfSpace);
        return kQueryErrorOutOfSpace;
    }
    // With n = 70 the groups hold 31, 31 and 8 entries.
    for (int32_t start = 0; start < n; start += kSphereGroupSize) {
        const int32_t groupCount = n - start < kSphereGroupSize ? n - start : kSphereGroupSize;
        int32_t kept = 0;
        for (int32_t i = 0; i < groupCount; ++i) {
            // The group is copied out before anything is appended, because the output may
            // overwrite the index list. Each listed index adds at most one entry, so writing does
            // not overtake the groups already read.
            const int32_t index = indexList != nullptr ? indexList->data[start + i] : start + i;
            // An index outside the spheres names no sphere and is dropped.
            if (index >= 0 && index < sphereCount) {
                buffer[kept++] = index;
            }
        }
        if (group != nullptr) {
            group->classify(data, buffer, kept, 0);
        }
        for (int32_t i = 0; i < kept; ++i) {
            // Bit i matches position i in the buffer just classified. Without a group, each kept
            // sphere is searched.
            if (group != nullptr &&
                ((group->testMask & (1u << i)) == 0 || (group->decidedMask & (1u << i)) != 0)) {
                continue;
            }
            const float* sphere = spheres + buffer[i] * 4;
            const int32_t found = search.findVisibleArea(sphere, sphere[3]);
            // Any answer other than hidden keeps the sphere, errors included; those are recorded
            // as well, so the caller learns that the result is wider than it could be.
            if (found != kSphereHidden) {
                output.append(buffer[i]);
                if (found != kQueryOk) {
                    ctx.fail(found);
                }
            }
        }
    }
    if ((ctx.flags & kQueryFlagDrawSpheres) != 0) {
        for (int32_t i = 0; i < output.writtenCount(); ++i) {
            sphereDrawWire(ctx, spheres + output.data[i] * 4);
        }
    }
    ctx.releaseTable(visibleAreas);
    return ctx.errorCode;
}

} // namespace

int32_t queryVisibilityScoped(void* runtime, void* outputList, uint32_t flags, const float* spheres,
                              int32_t sphereCount, const void* visibleAreaList, const void* indexList) {
    // A null sphere pointer is accepted when the count is 0. This exit leaves the output list as
    // it was.
    if (outputList == nullptr || (spheres == nullptr && sphereCount > 0) || sphereCount < 0) {
        return kQueryErrorBadArgument;
    }
    const ResultList* indexes = indexList != nullptr ? resultListAt(indexList) : nullptr;
    if (visibleAreaList == nullptr) {
        // Without the camera's areas nothing can be ruled out.
        ResultList& output = *resultListAt(outputList);
        output.count = 0;
        sphereReportAll(indexes, output, sphereCount,
                        indexes != nullptr ? indexes->writtenCount() : sphereCount);
        // The same code as for the argument check above, but here the output has been filled.
        return kQueryErrorBadArgument;
    }
    QueryContext ctx;
    // Opening and closing the context around the body lets the body return early without closing
    // it on each path.
    ctx.open(runtime, flags);
    const int32_t status = sphereQueryBody(ctx, *resultListAt(outputList), spheres, sphereCount,
                                           *resultListAt(visibleAreaList), indexes);
    ctx.close();
    return status;
}

} // namespace vireo
