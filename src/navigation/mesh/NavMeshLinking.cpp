// The links of a tile: between its own polygons, across its borders to the polygons of neighbouring
// tiles (and theirs back), and from its stored off-mesh links to the ground polygons at their ends.
// Links come from the tile's own link section; when it runs out, further links are not made.

#include "navigation/mesh/NavGeometry.h"
#include "navigation/mesh/NavMesh.h"

#include <cmath>

namespace vireo {

namespace {

// How far apart (along the border's normal) two border edges may lie and still face each other, and how
// much of their length they must share.
constexpr float kNavEdgeMatchMargin = 0.01f;
// Height differences whose product is below this count as a crossing of the two edges.
constexpr float kNavEdgeCrossingThreshold = 0.0001f;
// At most this many polygons of the other tile are linked to one border edge; further matches are
// dropped.
constexpr int kNavLinkEdgeNeighbours = 4;

struct NavEdgeSlabEnd {
    float u;
    float y;
};

// Borders 0 and 4 lie at a fixed x, so their edges are measured along z; for the other border
// sides it is the reverse.
bool linkingSideRunsAlongZ(int side) {
    return side == 0 || side == 4;
}

// Pops the head of the tile's free list, which is threaded through the links' next fields. The
// list is empty at freeLink -1, while its last record ends in kNavNoLink, hence the translation.
// With freeLink 3 and links[3].next 4, it returns 3 and leaves 4 as the head.
uint32_t linkingTakeLink(NavMeshTile* tile) {
    if (tile->freeLink < 0) {
        return kNavNoLink;
    }
    const uint32_t index = static_cast<uint32_t>(tile->freeLink);
    const uint32_t next = tile->links[index].next;
    tile->freeLink = next == kNavNoLink ? -1 : static_cast<int32_t>(next);
    return index;
}

// Puts the link at the front of the polygon's chain, so a chain lists its links in reverse order
// of pushing. polygon.firstLink must already be a valid index or kNavNoLink. With the free list
// empty the link is silently left out.
void linkingPushLink(NavMeshTile* tile, NavMeshPolygon& polygon, NavPolygonRef target, uint8_t edge,
                     uint8_t side, uint8_t overlapMin, uint8_t overlapMax) {
    const uint32_t index = linkingTakeLink(tile);
    if (index == kNavNoLink) {
        return;
    }
    NavMeshLink& link = tile->links[index];
    link.target = target;
    link.edge = edge;
    link.side = side;
    link.overlapMin = overlapMin;
    link.overlapMax = overlapMax;
    link.next = polygon.firstLink;
    polygon.firstLink = index;
}

// Maps a fraction of an edge to 0-255, rounding down: 0.5 gives 127, 0.75 gives 191.
uint8_t linkingCoverageByte(float t) {
    // Edges of zero or non-finite length give NaN: converting that to a byte is undefined.
    t = !(t > 0.0f) ? 0.0f : (t > 1.0f ? 1.0f : t);
    return static_cast<uint8_t>(t * 255.0f);
}

} // namespace

// Orders the two ends by their coordinate along the border and carries each height with its end.
// For side 0, a at z 5, height 1 and b at z 2, height 3 give min (2, 3) and max (5, 1).
void edgeSlabEnds(int side, const Vector3& va, const Vector3& vb, float outMin[2], float outMax[2]) {
    const bool alongZ = linkingSideRunsAlongZ(side);
    const float ua = alongZ ? va.z : va.x;
    const float ub = alongZ ? vb.z : vb.x;
    if (ua < ub) {
        outMin[0] = ua, outMin[1] = va.y, outMax[0] = ub, outMax[1] = vb.y;
    } else {
        outMin[0] = ub, outMin[1] = vb.y, outMax[0] = ua, outMax[1] = va.y;
    }
}

bool edgeSlabsOverlap(const float aMin[2], const float aMax[2], const float bMin[2], const float bMax[2],
                      float margin, float climb) {
    // Both spans are shortened by the margin at each end, so edges that merely touch at a corner
    // do not match: 0..4 and 4..8 give lo 4.01 and hi 3.99. Spans 0..4 and 3..8 give 3.01 to 3.99
    // and go on to the height test.
    const float lo = std::fmax(aMin[0] + margin, bMin[0] + margin);
    const float hi = std::fmin(aMax[0] - margin, bMax[0] - margin);
    if (hi < lo) {
        return false;
    }
    const float aSpan = aMax[0] - aMin[0];
    const float bSpan = bMax[0] - bMin[0];
    // Each edge becomes a line y = k * u + c; a zero span gets slope 0 instead of a division by
    // zero.
    const float ka = aSpan != 0.0f ? (aMax[1] - aMin[1]) / aSpan : 0.0f;
    const float kb = bSpan != 0.0f ? (bMax[1] - bMin[1]) / bSpan : 0.0f;
    const float ca = aMin[1] - ka * aMin[0];
    const float cb = bMin[1] - kb * bMin[0];
    const float dLo = (kb * lo + cb) - (ka * lo + ca);
    const float dHi = (kb * hi + cb) - (ka * hi + ca);
    const float reach = (2.0f * climb) * (2.0f * climb);
    // The edges connect when they cross or nearly touch in height, or when the gap at either end
    // of the shared stretch is within twice the climb. With climb 0.5, gaps of 0.9 and 3 pass
    // through the first one, -2 and 3 pass as a crossing, 1.5 and 2 fail. Squares make the sign of
    // a gap irrelevant.
    return dLo * dHi < kNavEdgeCrossingThreshold || reach >= dLo * dLo || reach >= dHi * dHi;
}

// Has to run before the other linking steps: it resets the chain of every polygon, off-mesh ones
// included, and would drop links already pushed. It makes one direction per edge; the way back
// comes from the neighbour's own code.
void NavMesh::linkPolygonsWithinTile(NavMeshTile* tile) {
    const NavPolygonRef base = refOfTile(tile);
    for (int32_t i = 0; i < tile->header->polygonCount; ++i) {
        NavMeshPolygon& polygon = tile->polygons[i];
        polygon.firstLink = kNavNoLink;
        if (polygon.kind() != kNavPolygonKindGround) {
            continue;
        }
        // Backwards, so that each chain lists its links in edge order.
        for (int edge = polygon.vertexCount - 1; edge >= 0; --edge) {
            const uint16_t code = polygon.neighbours[edge];
            // Code 5 on edge 2 becomes a link to polygon 4 with edge 2. Code 0 has no neighbour,
            // and border codes wait for linkTileToNeighbour.
            if (code >= 1 && code < kNavBorderEdge) {
                linkingPushLink(tile, polygon, base | static_cast<NavPolygonRef>(code - 1),
                                static_cast<uint8_t>(edge), kNavInternalSide, 0, 0);
            }
        }
    }
}

// Finds the ground polygons of target with an edge on its given side that faces the edge va-vb. It
// returns how many were stored, at most capacity, and gives for each the shared stretch as two
// coordinates along the border, not as fractions.
int NavMesh::collectPolygonsAlongEdge(const Vector3& va, const Vector3& vb, const NavMeshTile* target,
                                      int side, NavPolygonRef* outRefs, float* outRanges,
                                      int capacity) const {
    float aMin[2], aMax[2];
    edgeSlabEnds(side, va, vb, aMin, aMax);
    const bool alongZ = linkingSideRunsAlongZ(side);
    const float aPos = alongZ ? va.x : va.z;
    const uint16_t wanted = static_cast<uint16_t>(kNavBorderEdge | side);
    const NavPolygonRef base = refOfTile(target);
    int count = 0;
    for (int32_t i = 0; i < target->header->polygonCount; ++i) {
        const NavMeshPolygon& polygon = target->polygons[i];
        if (polygon.kind() != kNavPolygonKindGround) {
            continue;
        }
        for (int k = 0; k < polygon.vertexCount; ++k) {
            if (polygon.neighbours[k] != wanted) {
                continue;
            }
            const Vector3& vc = target->vertices[polygon.vertices[k]];
            // The modulo joins the last vertex to the first for the closing edge.
            const Vector3& vd = target->vertices[polygon.vertices[(k + 1) % polygon.vertexCount]];
            const float bPos = alongZ ? vc.x : vc.z;
            if (std::fabs(aPos - bPos) > kNavEdgeMatchMargin) {
                continue;
            }
            float bMin[2], bMax[2];
            edgeSlabEnds(side, vc, vd, bMin, bMax);
            if (!edgeSlabsOverlap(aMin, aMax, bMin, bMax, kNavEdgeMatchMargin, target->header->agentClimb)) {
                continue;
            }
            if (count < capacity) {
                outRefs[count] = base | static_cast<NavPolygonRef>(i);
                // The stored stretch is the full overlap, without the margin used for matching:
                // 0..4 and 3..8 give 3 and 4.
                outRanges[2 * count] = std::fmax(aMin[0], bMin[0]);
                outRanges[2 * count + 1] = std::fmin(aMax[0], bMax[0]);
                ++count;
            }
            // One match per polygon is enough, so a polygon with two fitting edges is not listed
            // twice.
            break;
        }
    }
    return count;
}

// Adds links to the polygons of tile only; the way back takes a second call with the tiles
// exchanged. A side of -1 takes the border edges of all sides.
void NavMesh::linkTileToNeighbour(NavMeshTile* tile, NavMeshTile* target, int side) {
    if (tile == nullptr || target == nullptr) {
        return;
    }
    for (int32_t i = 0; i < tile->header->polygonCount; ++i) {
        NavMeshPolygon& polygon = tile->polygons[i];
        if (polygon.kind() != kNavPolygonKindGround) {
            continue;
        }
        for (int k = 0; k < polygon.vertexCount; ++k) {
            const uint16_t code = polygon.neighbours[k];
            if ((code & kNavBorderEdge) == 0) {
                continue;
            }
            // The low byte drops the border bit: 0x8006 is side 6. The other tile is then searched
            // on the opposite side, (6 + 4) % 8 = 2.
            const int edgeSide = code & 0xFF;
            if (side != -1 && edgeSide != side) {
                continue;
            }
            const Vector3& va = tile->vertices[polygon.vertices[k]];
            const Vector3& vb = tile->vertices[polygon.vertices[(k + 1) % polygon.vertexCount]];
            NavPolygonRef refs[kNavLinkEdgeNeighbours];
            float ranges[2 * kNavLinkEdgeNeighbours];
            const int found = collectPolygonsAlongEdge(va, vb, target, (edgeSide + 4) % 8, refs, ranges,
                                                       kNavLinkEdgeNeighbours);
            const bool alongZ = linkingSideRunsAlongZ(edgeSide);
            const float ua = alongZ ? va.z : va.x;
            const float ub = alongZ ? vb.z : vb.x;
            for (int n = 0; n < found && tile->freeLink >= 0; ++n) {
                float tmin = 0.0f, tmax = 1.0f;
                // Turns the shared stretch into fractions from va to vb. An edge running down from
                // 10 to 2 with a stretch of 4..6 gives 0.75 and 0.5, so the two are swapped and
                // stored as bytes 127 and 191.
                if (ub != ua) {
                    tmin = (ranges[2 * n] - ua) / (ub - ua);
                    tmax = (ranges[2 * n + 1] - ua) / (ub - ua);
                    if (tmin > tmax) {
                        const float swap = tmin;
                        tmin = tmax;
                        tmax = swap;
                    }
                }
                // The border side stored here, unlike kNavInternalSide, is what lets
                // unlinkTileFrom find the link again.
                linkingPushLink(tile, polygon, refs[n], static_cast<uint8_t>(k),
                                static_cast<uint8_t>(edgeSide), linkingCoverageByte(tmin),
                                linkingCoverageByte(tmax));
            }
        }
    }
}

// Removes the links from tile to target and returns them to tile's free list; links from target to
// tile are left alone.
void NavMesh::unlinkTileFrom(NavMeshTile* tile, const NavMeshTile* target) {
    if (tile == nullptr || target == nullptr) {
        return;
    }
    const uint32_t targetIndex = static_cast<uint32_t>(tileIndexOf(target));
    for (int32_t i = 0; i < tile->header->polygonCount; ++i) {
        NavMeshPolygon& polygon = tile->polygons[i];
        // Points at the field that holds the current index, be it the polygon's firstLink or a
        // record's next, so the head needs no special case. Removing 7 from 3, 7, 9 makes
        // links[3].next 9.
        uint32_t* link = &polygon.firstLink;
        while (*link != kNavNoLink) {
            const uint32_t index = *link;
            NavMeshLink& record = tile->links[index];
            if (record.side != kNavInternalSide && tileIndexOfRef(record.target) == targetIndex) {
                *link = record.next;
                // The chain must take over record.next before this line reuses the field for the
                // free list. The link pointer stays put, so the successor is tested next.
                record.next = tile->freeLink < 0 ? kNavNoLink : static_cast<uint32_t>(tile->freeLink);
                tile->freeLink = static_cast<int32_t>(index);
            } else {
                link = &record.next;
            }
        }
    }
}

namespace {

// The landing polygon of an off-mesh link end in tile, or 0 when none lies within radius in x-z.
NavPolygonRef linkingLandingPolygon(const NavMesh& mesh, const NavMeshTile* tile, const Vector3& end,
                                    float radius, float climb, Vector3& outPoint) {
    // The search box reaches past the radius at its corners, so the distance test cuts it to a
    // circle: with radius 1, a point 0.9 away in both x and z has squared distance 1.62 and is
    // refused.
    const Vector3 extents{radius, climb, radius};
    const NavPolygonRef ref = mesh.nearestPolygonInTile(tile, end, extents, &outPoint);
    if (ref == 0 || distanceSquaredXZ(outPoint, end) > radius * radius) {
        return 0;
    }
    return ref;
}

// The reference must belong to this tile, as only its polygon index is used.
NavMeshPolygon& linkingPolygonOf(NavMeshTile* tile, const NavMesh& mesh, NavPolygonRef ref) {
    return tile->polygons[mesh.polygonIndexOfRef(ref)];
}

} // namespace

// Needs the chains set up by linkPolygonsWithinTile. The start is looked for in this tile; the end
// only if its side is internal, otherwise attachOffMeshLinksFromTile handles it. An end that finds
// no ground is skipped without affecting the other.
void NavMesh::attachOffMeshLinksWithinTile(NavMeshTile* tile) {
    const NavPolygonRef base = refOfTile(tile);
    for (int32_t i = 0; i < tile->header->offMeshLinkCount; ++i) {
        const NavMeshOffMeshLink& link = tile->offMeshLinks[i];
        NavMeshPolygon& linkPolygon = tile->polygons[link.polygon];
        for (uint8_t end = 0; end < 2; ++end) {
            if (end == 1 && link.side != kNavInternalSide) {
                continue;
            }
            Vector3 landing;
            const NavPolygonRef landingRef =
                linkingLandingPolygon(*this, tile, end == 0 ? link.start : link.end, link.radius,
                                      tile->header->agentClimb, landing);
            if (landingRef == 0) {
                continue;
            }
            // Moves the off-mesh polygon's vertex onto the ground found. The stored link keeps its
            // own end points, so a later search starts from the same place.
            tile->vertices[linkPolygon.vertices[end]] = landing;
            linkingPushLink(tile, linkPolygon, landingRef, end, kNavInternalSide, 0, 0);
            // The ground polygon at the start gets a link onto the off-mesh polygon, the one at
            // the end only if travel goes both ways. Edge 0xFF marks that no edge of the ground
            // polygon is involved.
            if (end == 0 || (link.linkFlags & kNavOffMeshBidirectional) != 0) {
                linkingPushLink(tile, linkingPolygonOf(tile, *this, landingRef), base | link.polygon, 0xFF,
                                kNavInternalSide, 0, 0);
            }
        }
    }
}

// Connects off-mesh links stored in target whose far end lands in tile; side is the border of tile
// that faces target.
void NavMesh::attachOffMeshLinksFromTile(NavMeshTile* tile, NavMeshTile* target, int side) {
    if (tile == nullptr || target == nullptr) {
        return;
    }
    if (side < 0) {
        // Layers of one column and row get no off-mesh links between them: a link into the other layer
        // would carry no border side, and removing that layer could not find it to unlink it.
        return;
    }
    // The opposite side, as seen from target: 6 gives 2, and 2 gives -2 & 7 = 6.
    const uint8_t wantedSide = static_cast<uint8_t>((side - 4) & 7);
    const NavPolygonRef targetBase = refOfTile(target);
    for (int32_t i = 0; i < target->header->offMeshLinkCount; ++i) {
        const NavMeshOffMeshLink& link = target->offMeshLinks[i];
        if (link.side != wantedSide) {
            continue;
        }
        Vector3 landing;
        const NavPolygonRef landingRef =
            linkingLandingPolygon(*this, tile, link.end, link.radius, target->header->agentClimb, landing);
        if (landingRef == 0) {
            continue;
        }
        NavMeshPolygon& linkPolygon = target->polygons[link.polygon];
        target->vertices[linkPolygon.vertices[1]] = landing;
        // This link comes from target's link section and the one back from tile's, so one can run
        // out while the other does not. Both carry a border side, which unlinkTileFrom needs when
        // either tile goes.
        linkingPushLink(target, linkPolygon, landingRef, 1, wantedSide, 0, 0);
        if ((link.linkFlags & kNavOffMeshBidirectional) != 0) {
            linkingPushLink(tile, linkingPolygonOf(tile, *this, landingRef), targetBase | link.polygon, 0xFF,
                            static_cast<uint8_t>(side), 0, 0);
        }
    }
}

} // namespace vireo
