// Point questions about the mesh: the nearest polygon and point, the ground height under a point, the
// portal between two neighbouring polygons, and the wall and portal segments around a polygon.

#include "navigation/mesh/NavGeometry.h"
#include "navigation/mesh/NavMeshSearch.h"

#include <cmath>

namespace vireo {

// Answers geometric questions about one polygon or a pair of neighbours, reading the tile's
// vertices, links and detail triangles without changing them. Most public methods resolve a
// polygon ref to a tile and polygon, then pass both to helpers that work on the raw data. A
// closest point on a ground polygon takes two ordered steps: x and z come from the polygon's
// edges, then y from a height lookup at that spot. Heights come from a sampler if one is set,
// otherwise from the detail triangles, with a fan over the polygon's own vertices as fallback for
// tiles without detail meshes.
int gatherPolygonVertices(Vector3* outPoints, const NavMeshTile* tile, const NavMeshPolygon* polygon) {
    for (int i = 0; i < polygon->vertexCount; ++i) {
        outPoints[i] = tile->vertices[polygon->vertices[i]];
    }
    return polygon->vertexCount;
}

// Walks the polygon's link list once and files each target under its edge. When several links
// share an edge, the last one in the list overwrites the earlier ones. outRefs needs room for
// vertexCount entries.
int gatherEdgeNeighbourRefs(const NavMeshPolygon* polygon, const NavMeshTile* tile, NavPolygonRef* outRefs) {
    // An edge without a link has to read 0, so the slots are cleared before the links fill some of
    // them.
    for (int i = 0; i < polygon->vertexCount; ++i) {
        outRefs[i] = 0;
    }
    for (uint32_t l = polygon->firstLink; l != kNavNoLink; l = tile->links[l].next) {
        const NavMeshLink& link = tile->links[l];
        if (link.edge < polygon->vertexCount) {
            outRefs[link.edge] = link.target;
        }
    }
    return polygon->vertexCount;
}

// Works in the XZ plane. A point inside the polygon comes back unchanged, y included; a point
// outside moves onto the nearest edge, with y interpolated between that edge's vertices. Callers
// that want the surface height must replace y afterwards.
void closestPointOnPolygonBoundaryXZ(const NavMeshPolygon* polygon, const NavMeshTile* tile,
                                     const Vector3& point, Vector3& outClosest) {
    Vector3 vertices[kNavMaxPolygonVertices];
    float distances[kNavMaxPolygonVertices];
    float parameters[kNavMaxPolygonVertices];
    const int count = gatherPolygonVertices(vertices, tile, polygon);
    if (distancesToPolygonEdgesXZ(point, vertices, count, distances, parameters)) {
        outClosest = point;
        return;
    }
    int nearest = 0;
    for (int i = 1; i < count; ++i) {
        if (distances[i] < distances[nearest]) {
            nearest = i;
        }
    }
    // Edge i runs from vertex i to the next one, and the modulo closes the ring: with 5 vertices,
    // edge 4 joins vertex 4 to vertex 0.
    lerpVector3Into(outClosest, vertices[nearest], vertices[(nearest + 1) % count], parameters[nearest]);
}

// Tries the detail triangles in order and takes the height from the first that accepts the point.
// Plain kNavFailure means the tile has no detail meshes; with kNavInvalidParam added, no triangle
// accepted the point.
NavResultCode heightOnPolygonDetail(const NavMeshTile* tile, const NavMeshPolygon* polygon,
                                    const Vector3& point, float& outHeight) {
    if ((tile->header->flags & kNavTileFlagNoDetailMeshes) != 0) {
        return kNavFailure;
    }
    // Detail meshes run parallel to the polygons, so the pointer difference is the index. The
    // polygon must therefore point into this tile's own array, never at a copy.
    const NavMeshDetailMesh& mesh = tile->detailMeshes[polygon - tile->polygons];
    // Codes below vertexCount name the polygon's own vertices, and higher ones count on into its
    // detail vertices. With 5 polygon vertices, code 3 is polygon vertex 3 and code 7 is the
    // detail vertex at firstDetailVertex + 2.
    auto vertexOf = [&](uint16_t code) -> const Vector3& {
        return code < polygon->vertexCount
                   ? tile->vertices[polygon->vertices[code]]
                   : tile->detailVertices[mesh.firstDetailVertex + (code - polygon->vertexCount)];
    };
    for (uint32_t t = 0; t < mesh.detailTriangleCount; ++t) {
        const NavMeshDetailTriangle& triangle = tile->detailTriangles[mesh.firstDetailTriangle + t];
        if (heightOnTriangle(point, vertexOf(triangle.vertices[0]), vertexOf(triangle.vertices[1]),
                             vertexOf(triangle.vertices[2]), outHeight)) {
            return kNavSuccess;
        }
    }
    return kNavFailure | kNavInvalidParam;
}

// Ignores the detail data and splits the polygon into triangles that share vertex 0. Unlike
// heightOnPolygon, it refuses a null outHeight, because the triangle test writes straight into it.
NavResultCode NavMeshSearch::heightOnPolygonFan(const NavMeshTile* tile, const NavMeshPolygon* polygon,
                                                const Vector3& point, float* outHeight) const {
    if (outHeight == nullptr) {
        return kNavFailure | kNavInvalidParam;
    }
    if (polygon->vertexCount < 3) {
        return kNavFailure;
    }
    const Vector3& v0 = tile->vertices[polygon->vertices[0]];
    // Each step joins vertex 0 to two consecutive vertices, so a polygon of 6 vertices is tried as
    // 4 triangles, from (0, 1, 2) to (0, 4, 5).
    for (int i = 2; i < polygon->vertexCount; ++i) {
        if (heightOnTriangle(point, v0, tile->vertices[polygon->vertices[i - 1]],
                             tile->vertices[polygon->vertices[i]], *outHeight)) {
            return kNavSuccess;
        }
    }
    return kNavFailure;
}

// Looks a height up from the link's ends for an off-mesh polygon, or from the sampler or detail
// mesh for others. A null outHeight is accepted when only the status matters, and on failure
// outHeight keeps its old value. The fan is left to callers, who try it when this fails on a tile
// without detail meshes.
NavResultCode NavMeshSearch::heightOnPolygon(const NavMeshTile* tile, const NavMeshPolygon* polygon,
                                             const Vector3& point, float* outHeight) const {
    if (polygon->kind() == kNavPolygonKindOffMesh) {
        const Vector3& a = tile->vertices[polygon->vertices[0]];
        const Vector3& b = tile->vertices[polygon->vertices[1]];
        const float d0 = distance3(point, a);
        const float d1 = distance3(point, b);
        if (outHeight != nullptr) {
            // The height is weighted by the distances to both ends. With a.y = 1, b.y = 5, d0 = 2
            // and d1 = 6, the share is 2 / 8 and the result 2. A zero sum means both ends coincide
            // with the point, and dividing by it must be avoided.
            const float sum = d0 + d1;
            *outHeight = sum > 0.0f ? a.y + d0 / sum * (b.y - a.y) : a.y;
        }
        return kNavSuccess;
    }
    float height = 0;
    NavResultCode status;
    // A sampler replaces the detail lookup entirely: if it fails, the detail triangles are not
    // tried.
    if (m_heightSampler != nullptr) {
        status = m_heightSampler->sampleHeight(tile, polygon, point, height);
    } else {
        status = heightOnPolygonDetail(tile, polygon, point, height);
    }
    if (navSucceeded(status) && outHeight != nullptr) {
        *outHeight = height;
    }
    return status;
}

// Rejects non-finite points before resolving the ref, so NaN never reaches the triangle tests.
NavResultCode NavMeshSearch::heightAt(NavPolygonRef ref, const Vector3& point, float& outHeight) const {
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (!navPointFinite(point) || navFailed(m_mesh->resolvePolygonRef(ref, &tile, &polygon))) {
        return kNavFailure | kNavInvalidParam;
    }
    NavResultCode status = heightOnPolygon(tile, polygon, point, &outHeight);
    // A tile without detail meshes has its heights in the polygons themselves, as closest points take them.
    if (navFailed(status) && (tile->header->flags & kNavTileFlagNoDetailMeshes) != 0) {
        status = heightOnPolygonFan(tile, polygon, point, &outHeight);
    }
    return status;
}

// Leaves a usable x and z in outClosest even when no height is found; y then stays as the boundary
// step set it, and the failed status tells the caller so.
NavResultCode NavMeshSearch::closestPointInPolygon(const NavMeshTile* tile, const NavMeshPolygon* polygon,
                                                   NavPolygonRef ref, const Vector3& point,
                                                   Vector3& outClosest) const {
    static_cast<void>(ref);
    closestPointOnPolygonBoundaryXZ(polygon, tile, point, outClosest);
    float height = 0;
    // The height is sampled at the moved point, not the input: an outside point may lie over no
    // triangle of this polygon.
    NavResultCode status = heightOnPolygon(tile, polygon, outClosest, &height);
    if (navFailed(status) && (tile->header->flags & kNavTileFlagNoDetailMeshes) != 0) {
        status = heightOnPolygonFan(tile, polygon, outClosest, &height);
    }
    if (navSucceeded(status)) {
        outClosest.y = height;
    }
    return status;
}

NavResultCode NavMeshSearch::closestPointOnPolygon(NavPolygonRef ref, const Vector3& point,
                                                   Vector3& outClosest) const {
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (!navPointFinite(point) || navFailed(m_mesh->resolvePolygonRef(ref, &tile, &polygon))) {
        return kNavFailure | kNavInvalidParam;
    }
    if (polygon->kind() == kNavPolygonKindOffMesh) {
        const Vector3& a = tile->vertices[polygon->vertices[0]];
        const Vector3& b = tile->vertices[polygon->vertices[1]];
        // An off-mesh link can be entered or left at its ends, so the answer is one of the two
        // vertices rather than a point between them. Equal distances select b.
        outClosest = distanceSquared3(point, a) < distanceSquared3(point, b) ? a : b;
        return kNavSuccess;
    }
    return closestPointInPolygon(tile, polygon, ref, point, outClosest);
}

// Skips the height lookup, which makes it cheaper than closestPointOnPolygon: a point inside in XZ
// keeps its own y, and one outside gets the y of the polygon edge, not of the detail surface.
NavResultCode NavMeshSearch::closestPointOnBoundary(NavPolygonRef ref, const Vector3& point,
                                                    Vector3& outClosest) const {
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (!navPointFinite(point) || navFailed(m_mesh->resolvePolygonRef(ref, &tile, &polygon))) {
        return kNavFailure | kNavInvalidParam;
    }
    closestPointOnPolygonBoundaryXZ(polygon, tile, point, outClosest);
    return kNavSuccess;
}

// ---- nearest polygon ----

namespace {

// Receives batches of candidates from the mesh and keeps the closest seen so far across all of
// them. It holds references to the search and filter, so both must outlive it; nearestPolygon
// keeps it on the stack for one call.
class NearestPolygonQuery : public PolygonBatchVisitor {
public:
    NearestPolygonQuery(const NavMeshSearch& query, const NavCostFilter& filter, const Vector3& centre)
        : m_query(query), m_filter(filter), m_centre(centre) {}

    void consider(const NavMeshTile* tile, const NavPolygonRef* refs, const NavMeshPolygon* const* polygons,
                  int count) override {
        for (int i = 0; i < count; ++i) {
            const NavMeshPolygon* polygon = polygons[i];
            // One shared bit between the polygon's flags and the mask is enough to be considered.
            if ((polygon->flags & m_filter.allowedAreaMask) == 0) {
                continue;
            }
            Vector3 closest;
            closestPointOnPolygonBoundaryXZ(polygon, tile, m_centre, closest);
            float height = 0;
            NavResultCode status = m_query.heightOnPolygon(tile, polygon, closest, &height);
            if (navFailed(status) && (tile->header->flags & kNavTileFlagNoDetailMeshes) != 0) {
                status = m_query.heightOnPolygonFan(tile, polygon, closest, &height);
            }
            if (navSucceeded(status)) {
                closest.y = height;
            }
            // The distance is three-dimensional, so of two floors above one another at the same x
            // and z, the one nearer in height wins.
            const float d = distanceSquared3(closest, m_centre);
            // The strict comparison keeps the first polygon met when distances are equal, which
            // ties the result to the order of the tile walk.
            if (d < nearestDistanceSquared) {
                nearestDistanceSquared = d;
                nearestRef = refs[i];
                nearestPoint = closest;
            }
        }
    }

    NavPolygonRef nearestRef = 0;
    float nearestDistanceSquared = kNavFarAway;
    Vector3 nearestPoint{0, 0, 0};

private:
    const NavMeshSearch& m_query;
    const NavCostFilter& m_filter;
    Vector3 m_centre;
};

} // namespace

// Finding nothing is still kNavSuccess, with outRef 0 and a zero point, so callers must test
// outRef. The extents are half sizes: the box reaches from centre - extents to centre + extents.
// They select candidates by box overlap and do not cap the distance of the winner.
NavResultCode NavMeshSearch::nearestPolygon(const Vector3& centre, const Vector3& extents,
                                            const NavCostFilter& filter, NavPolygonRef& outRef,
                                            Vector3& outNearest) const {
    outRef = 0;
    outNearest = {0, 0, 0};
    if (!navPointFinite(centre) || !navPointFinite(extents)) {
        return kNavFailure | kNavInvalidParam;
    }
    NearestPolygonQuery query(*this, filter, centre);
    m_mesh->collectPolygonsInBoxAllTiles(centre, extents, query);
    outRef = query.nearestRef;
    outNearest = query.nearestPoint;
    return kNavSuccess;
}

// ---- portals ----

NavResultCode NavMeshSearch::portalPoints(NavPolygonRef fromRef, const NavMeshPolygon* fromPolygon,
                                          const NavMeshTile* fromTile, NavPolygonRef toRef,
                                          const NavMeshPolygon* toPolygon, const NavMeshTile* toTile,
                                          Vector3& outFirst, Vector3& outSecond) const {
    // A null polygon is how portalPointsByRef marks a ref it could not resolve; such portals are
    // left to the mesh, which works from the refs.
    if (fromPolygon == nullptr || toPolygon == nullptr) {
        return m_mesh->dynamicPortalPoints(fromTile, fromRef, toRef, outFirst, outSecond);
    }
    const NavMeshLink* found = nullptr;
    for (uint32_t l = fromPolygon->firstLink; l != kNavNoLink; l = fromTile->links[l].next) {
        if (fromTile->links[l].target == toRef) {
            found = &fromTile->links[l];
            break;
        }
    }
    if (found == nullptr) {
        return kNavFailure | kNavInvalidParam;
    }
    // An off-mesh link meets its neighbour at one end vertex, so both portal points are that
    // vertex. The low bit of the link's edge selects which end.
    if (fromPolygon->kind() == kNavPolygonKindOffMesh) {
        outFirst = outSecond = fromTile->vertices[fromPolygon->vertices[found->edge & 1]];
        return kNavSuccess;
    }
    if (toPolygon->kind() == kNavPolygonKindOffMesh) {
        // The forward link lies on the ground polygon and does not tell which end is touched, so
        // the link leading back from the off-mesh polygon is looked up. Without it there is no
        // portal.
        for (uint32_t l = toPolygon->firstLink; l != kNavNoLink; l = toTile->links[l].next) {
            if (toTile->links[l].target == fromRef) {
                outFirst = outSecond = toTile->vertices[toPolygon->vertices[toTile->links[l].edge & 1]];
                return kNavSuccess;
            }
        }
        return kNavFailure | kNavInvalidParam;
    }
    const int edge = found->edge;
    const Vector3& va = fromTile->vertices[fromPolygon->vertices[edge]];
    const Vector3& vb = fromTile->vertices[fromPolygon->vertices[(edge + 1) % fromPolygon->vertexCount]];
    outFirst = va;
    outSecond = vb;
    // A border edge may touch its neighbour along just a part of its length, stored as bytes from
    // 0 to 255. An overlap of 51 to 204 trims the portal to the stretch from 0.2 to 0.8 of the
    // edge; 0 to 255 needs no trimming.
    if (found->side != kNavInternalSide && !(found->overlapMin == 0 && found->overlapMax == 255)) {
        const float tmin = static_cast<float>(found->overlapMin) / 255.0f;
        const float tmax = static_cast<float>(found->overlapMax) / 255.0f;
        lerpVector3Into(outFirst, va, vb, tmin > 0.0f ? tmin : 0.0f);
        lerpVector3Into(outSecond, va, vb, tmax < 1.0f ? tmax : 1.0f);
    }
    return kNavSuccess;
}

// Resolves both refs and then defers to portalPoints. A ref that does not resolve is still
// accepted if its tile is loaded: its polygon goes on as null and its kind is reported as
// off-mesh. The kinds are written once both tiles are known, so an early failure leaves them
// untouched.
NavResultCode NavMeshSearch::portalPointsByRef(NavPolygonRef fromRef, NavPolygonRef toRef, Vector3& outFirst,
                                               Vector3& outSecond, uint8_t& outFromKind,
                                               uint8_t& outToKind) const {
    const NavMeshTile* fromTile = nullptr;
    const NavMeshPolygon* fromPolygon = nullptr;
    const NavMeshTile* toTile = nullptr;
    const NavMeshPolygon* toPolygon = nullptr;
    if (navFailed(m_mesh->resolvePolygonRef(fromRef, &fromTile, &fromPolygon))) {
        fromPolygon = nullptr;
        fromTile = m_mesh->tileOfRef(fromRef);
        if (fromTile == nullptr || fromTile->header == nullptr) {
            return kNavFailure | kNavInvalidParam;
        }
    }
    if (navFailed(m_mesh->resolvePolygonRef(toRef, &toTile, &toPolygon))) {
        toPolygon = nullptr;
        toTile = m_mesh->tileOfRef(toRef);
        if (toTile == nullptr || toTile->header == nullptr) {
            return kNavFailure | kNavInvalidParam;
        }
    }
    outFromKind = fromPolygon != nullptr ? fromPolygon->kind() : kNavPolygonKindOffMesh;
    outToKind = toPolygon != nullptr ? toPolygon->kind() : kNavPolygonKindOffMesh;
    return portalPoints(fromRef, fromPolygon, fromTile, toRef, toPolygon, toTile, outFirst, outSecond);
}

// ---- walls ----

namespace {

constexpr int kNavMaxEdgeIntervals = 16;

// A stretch of one border edge in the 0 to 255 units of link overlaps, with the polygon behind it,
// or 0 for the guards. Signed 16-bit fields make room for the guards' -1 and 256.
struct NavEdgeInterval {
    int16_t start;
    int16_t end;
    NavPolygonRef target;
};

// Keeps the intervals ordered along the edge by inserting in place. Once kNavMaxEdgeIntervals are
// stored, further ones are dropped, which leaves the two extra slots of the caller's array for its
// guards.
void insertEdgeInterval(NavEdgeInterval* intervals, int& count, int16_t start, int16_t end,
                        NavPolygonRef target) {
    if (count >= kNavMaxEdgeIntervals) {
        return;
    }
    int at = 0;
    // Stops at the first interval that starts at or after the new one's end. With 0-100 and
    // 200-255 stored, 100-200 goes between them.
    while (at < count && end > intervals[at].start) {
        ++at;
    }
    for (int i = count; i > at; --i) {
        intervals[i] = intervals[i - 1];
    }
    intervals[at] = {start, end, target};
    ++count;
}

} // namespace

// Goes around the polygon and writes each wall as a pair of points, and with outRefs also the
// portals, whose ref is not 0. The capacity counts segments, so outSegments needs twice as many
// vectors.
NavResultCode NavMeshSearch::polygonWallSegments(NavPolygonRef ref, const NavCostFilter& filter,
                                                 Vector3* outSegments, NavPolygonRef* outRefs, int& outCount,
                                                 int capacity) const {
    outCount = 0;
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (navFailed(m_mesh->resolvePolygonRef(ref, &tile, &polygon))) {
        return kNavFailure | kNavInvalidParam;
    }
    NavResultCode status = kNavSuccess;
    const bool storePortals = outRefs != nullptr;
    auto addSegment = [&](const Vector3& a, const Vector3& b, NavPolygonRef target) {
        // A full buffer adds a bit to the status and drops the segment, while those already stored
        // stay valid.
        if (outCount >= capacity) {
            status |= kNavBufferTooSmall;
            return;
        }
        outSegments[2 * outCount] = a;
        outSegments[2 * outCount + 1] = b;
        if (outRefs != nullptr) {
            outRefs[outCount] = target;
        }
        ++outCount;
    };
    const NavPolygonRef base = m_mesh->refOfTile(tile);
    for (int k = 0; k < polygon->vertexCount; ++k) {
        const Vector3& va = tile->vertices[polygon->vertices[k]];
        const Vector3& vb = tile->vertices[polygon->vertices[(k + 1) % polygon->vertexCount]];
        const uint16_t code = polygon->neighbours[k];
        if ((code & kNavBorderEdge) != 0) {
            NavEdgeInterval intervals[kNavMaxEdgeIntervals + 2];
            int count = 0;
            for (uint32_t l = polygon->firstLink; l != kNavNoLink; l = tile->links[l].next) {
                const NavMeshLink& link = tile->links[l];
                // A link the filter refuses is left out of the intervals, so its stretch shows up
                // as a gap and becomes wall.
                if (link.edge != k || link.target == 0 || !linkPassesFilter(link.target, filter)) {
                    continue;
                }
                insertEdgeInterval(intervals, count, link.overlapMin, link.overlapMax, link.target);
            }
            // The two guards at the ends go in after the links, each while room remains.
            if (count < kNavMaxEdgeIntervals + 2) {
                for (int i = count; i > 0; --i) {
                    intervals[i] = intervals[i - 1];
                }
                intervals[0] = {-1, 0, 0};
                ++count;
            }
            if (count < kNavMaxEdgeIntervals + 2) {
                intervals[count++] = {255, 256, 0};
            }
            // Each pair of neighbours yields the portal of the later one and a wall for the gap
            // between them. One link over 64-191 gives wall 0-64, portal 64-191 and wall 191-255;
            // with no links, the guards alone make the whole edge a wall.
            for (int i = 1; i < count; ++i) {
                const NavEdgeInterval& previous = intervals[i - 1];
                const NavEdgeInterval& current = intervals[i];
                if (storePortals && current.target != 0) {
                    Vector3 a, b;
                    lerpVector3Into(a, va, vb, static_cast<float>(current.start) / 255.0f);
                    lerpVector3Into(b, va, vb, static_cast<float>(current.end) / 255.0f);
                    addSegment(a, b, current.target);
                }
                if (previous.end != current.start) {
                    Vector3 a, b;
                    lerpVector3Into(a, va, vb, static_cast<float>(previous.end) / 255.0f);
                    lerpVector3Into(b, va, vb, static_cast<float>(current.start) / 255.0f);
                    addSegment(a, b, 0);
                }
            }
            continue;
        }
        // Inside a tile the neighbour is stored as its index plus one, leaving 0 for no neighbour:
        // code 5 is polygon 4 of the same tile.
        NavPolygonRef target = code != 0 ? base | static_cast<NavPolygonRef>(code - 1) : 0;
        // When just walls are wanted, an edge with a passable neighbour is skipped, and one whose
        // neighbour the filter refuses counts as wall.
        if (!storePortals) {
            if (target != 0 && !filter.passes(target, *m_mesh)) {
                target = 0;
            }
            if (target != 0) {
                continue;
            }
        }
        addSegment(va, vb, target);
    }
    return status;
}

// Returns false, with both outputs untouched, for a ref that does not resolve or an edge outside 0
// to vertexCount - 1.
bool NavMeshSearch::edgeOfPolygon(NavPolygonRef ref, int edge, Vector3& outA, Vector3& outB) const {
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (navFailed(m_mesh->resolvePolygonRef(ref, &tile, &polygon)) || edge < 0 ||
        edge >= polygon->vertexCount) {
        return false;
    }
    outA = tile->vertices[polygon->vertices[edge]];
    outB = tile->vertices[polygon->vertices[(edge + 1) % polygon->vertexCount]];
    return true;
}

// An unresolvable ref yields 0xFFFF rather than 0, so callers testing a single low bit see it as
// set.
uint32_t NavMeshSearch::polygonFlags(NavPolygonRef ref) const {
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (navFailed(m_mesh->resolvePolygonRef(ref, &tile, &polygon))) {
        return 0xFFFF;
    }
    return polygon->flags;
}

} // namespace vireo
