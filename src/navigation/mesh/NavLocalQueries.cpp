// Local questions around a point without a full path search: sliding toward a target over the surface,
// two ray walks across polygons, the nearest wall and the non-overlapping polygons around an agent.
// All of them work on fixed stack arrays and the query's preallocated pools.

#include "navigation/mesh/NavGeometry.h"
#include "navigation/mesh/NavMeshSearch.h"

#include <cmath>

namespace vireo {

namespace {

// Bounds the queues of slideAlongSurface and collectLocalNeighbourhood. A polygon that finds its
// queue full is not expanded from there.
constexpr int kNavLocalListSize = 48;
// A border edge can be linked to several polygons; passing links beyond this many are ignored for
// that edge.
constexpr int kNavSlideEdgeNeighbours = 8;
// The slide's search circle: centred halfway to the target, reaching a little past both ends.
constexpr float kNavSlideCentreFraction = 0.5f;
// Keeps the radius above zero when start and target coincide, so the edges around that point can
// still be crossed.
constexpr float kNavSlideRadiusMargin = 0.001f;
// castRayWithCost: side values at or below these count as having crossed, and a walk whose exit lies
// this close to the ray's end ends in the polygon.
constexpr float kNavRaySideEpsilonPositive = 0.0f;
constexpr float kNavRaySideEpsilonNegative = 0.0f;
// Compared with the exit parameter along the ray, so it is a fraction of the ray's length and not
// a distance.
constexpr float kNavRayEndThreshold = 0.99999f;

// With the winding that pointInConvexPolygonXZ expects, the normal points into the polygon: the
// edge from (0,0) to (0,1) in x and z gives (1, 0, 0). An edge without length in x-z gives a zero
// vector.
Vector3 localEdgeNormal(const Vector3& a, const Vector3& b) {
    Vector3 normal{b.z - a.z, 0.0f, -(b.x - a.x)};
    const float length = std::sqrt(normal.x * normal.x + normal.z * normal.z);
    return length > 0.0f ? normal / length : Vector3{0, 0, 0};
}

// Works in 3D, unlike distanceSquaredToSegmentXZ, so height differences count when nearestWall
// ranks edges.
Vector3 localClosestOnSegment(const Vector3& p, const Vector3& a, const Vector3& b) {
    const Vector3 ab = b - a;
    const float lengthSquared = dotVector3(ab, ab);
    float t = lengthSquared > 0.0f ? dotVector3(p - a, ab) / lengthSquared : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return scaleAddVector3(a, ab, t);
}

// Rejects reference 0 before asking the mesh. The tile and polygon may be used only after a true
// result.
bool localResolve(const NavMesh& mesh, NavPolygonRef ref, const NavMeshTile*& tile,
                  const NavMeshPolygon*& polygon) {
    return ref != 0 && navSucceeded(mesh.resolvePolygonRef(ref, &tile, &polygon));
}

} // namespace

// ---- sliding ----

NavResultCode NavMeshSearch::slideAlongSurface(NavPolygonRef startRef, const Vector3& startPosition,
                                               const Vector3& endPosition, const NavCostFilter& filter,
                                               Vector3& outPosition, NavPolygonRef* outVisited,
                                               int& outVisitedCount, int maxVisited) {
    outVisitedCount = 0;
    const NavMeshTile* startTile;
    const NavMeshPolygon* startPolygon;
    if (!localResolve(*m_mesh, startRef, startTile, startPolygon) || !navPointFinite(startPosition) ||
        !navPointFinite(endPosition)) {
        return kNavFailure | kNavInvalidParam;
    }
    // The start polygon has to pass the filter as well. On this return and the one above,
    // outPosition is not written.
    if (!filter.passes(startRef, *m_mesh)) {
        return kNavFailure;
    }
    NavResultCode status = kNavSuccess;
    // The small pool is shared with collectLocalNeighbourhood, and clearing it discards the nodes
    // of the previous query.
    m_smallPool.clear();
    NavSearchNode* list[kNavLocalListSize];
    int listCount = 0;
    NavSearchNode* start = m_smallPool.obtain(startRef);
    start->bits = kNavNodeClosed;
    list[listCount++] = start;

    Vector3 bestPosition = startPosition;
    // A huge first value lets the first edge examined become the best so far.
    float bestDistance = kNavFarAway;
    NavSearchNode* bestNode = nullptr;
    Vector3 searchCentre;
    lerpVector3Into(searchCentre, startPosition, endPosition, kNavSlideCentreFraction);
    // A slide of 4 units gets a radius of 4 * 0.5 + 0.001 = 2.001 around its midpoint. Edges
    // outside that circle are not crossed, which keeps the search near the movement.
    const float radius =
        distance3(startPosition, endPosition) * kNavSlideCentreFraction + kNavSlideRadiusMargin;
    const float radiusSquared = radius * radius;

    while (listCount > 0) {
        // Taking the head and shifting the rest makes the list a first-in, first-out queue, so
        // polygons are expanded in order of their steps from the start.
        NavSearchNode* node = list[0];
        for (int i = 1; i < listCount; ++i) {
            list[i - 1] = list[i];
        }
        --listCount;
        const NavMeshTile* tile;
        const NavMeshPolygon* polygon;
        m_mesh->resolvePolygonRefUnchecked(node->ref, &tile, &polygon);
        Vector3 vertices[kNavMaxPolygonVertices];
        const int count = gatherPolygonVertices(vertices, tile, polygon);
        // Reaching the target's polygon ends the search. The target is returned with its own y,
        // without fitting it to the surface.
        if (pointInConvexPolygonXZ(endPosition, vertices, count)) {
            bestNode = node;
            bestPosition = endPosition;
            break;
        }
        for (int k = 0; k < count; ++k) {
            NavPolygonRef neighbours[kNavSlideEdgeNeighbours];
            int neighbourCount = 0;
            const uint16_t code = polygon->neighbours[k];
            // A border edge finds its neighbours through the tile's links, while an inner edge
            // stores its neighbour directly as index + 1, with 0 for none.
            if ((code & kNavBorderEdge) != 0) {
                for (uint32_t l = polygon->firstLink; l != kNavNoLink; l = tile->links[l].next) {
                    const NavMeshLink& link = tile->links[l];
                    if (link.edge == k && link.target != 0 && neighbourCount < kNavSlideEdgeNeighbours &&
                        m_mesh->isValidPolygonRef(link.target) && filter.passes(link.target, *m_mesh)) {
                        neighbours[neighbourCount++] = link.target;
                    }
                }
            } else if (code != 0) {
                // Code 5 therefore means polygon 4 of the same tile, added to the tile's base
                // reference.
                const NavPolygonRef neighbour =
                    m_mesh->refOfTile(tile) | static_cast<NavPolygonRef>(code - 1);
                if (filter.passes(neighbour, *m_mesh)) {
                    neighbours[neighbourCount++] = neighbour;
                }
            }
            const Vector3& va = vertices[k];
            const Vector3& vb = vertices[(k + 1) % count];
            float t;
            const float d = distanceSquaredToSegmentXZ(endPosition, va, vb, t);
            // Edges with a neighbour compete here too, not just walls. The strict comparison lets
            // the polygon reached first keep a shared edge on a tie, so the visited chain is not
            // lengthened for an equal result.
            if (d < bestDistance) {
                bestDistance = d;
                lerpVector3Into(bestPosition, va, vb, t);
                bestNode = node;
            }
            for (int n = 0; n < neighbourCount; ++n) {
                NavSearchNode* next = m_smallPool.obtain(neighbours[n]);
                // A null node means the pool has no room; a closed one has already been queued.
                // Either way the neighbour is passed over.
                if (next == nullptr || (next->bits & kNavNodeClosed) != 0) {
                    continue;
                }
                float edgeT;
                // This test comes before the node is closed, so a polygon turned away at one edge
                // can still be reached through another.
                if (distanceSquaredToSegmentXZ(searchCentre, va, vb, edgeT) > radiusSquared ||
                    listCount >= kNavLocalListSize) {
                    continue;
                }
                // Closing at queueing time, not at expansion, keeps a polygon from entering the
                // list twice and fixes its parent to the first one that reached it.
                next->bits = kNavNodeClosed;
                next->setParent(m_smallPool.indexOf(node));
                list[listCount++] = next;
            }
        }
    }
    if (bestNode != nullptr) {
        // Reverse the parent chain, then write it from the start.
        NavSearchNode* previous = nullptr;
        // The parent fields are reused for the reversed chain, which destroys the search tree, so
        // this must come after the search. Both loops rely on the index of a null node leading
        // back to null.
        NavSearchNode* node = bestNode;
        while (node != nullptr) {
            NavSearchNode* next = m_smallPool.nodeAtIndex(node->parent());
            node->setParent(m_smallPool.indexOf(previous));
            previous = node;
            node = next;
        }
        for (node = previous; node != nullptr; node = m_smallPool.nodeAtIndex(node->parent())) {
            // The chain is written from the start polygon, so a short buffer loses the far end,
            // while outPosition still holds the full result.
            if (outVisitedCount >= maxVisited) {
                status |= kNavBufferTooSmall;
                break;
            }
            outVisited[outVisitedCount++] = node->ref;
        }
    }
    outPosition = bestPosition;
    return status;
}

// ---- rays ----

namespace {

// The next polygon across the exit edge of a ray: a ground polygon passing the filter whose link covers
// the crossing point. 0 when there is none.
NavPolygonRef localNextPolygonAcross(const NavMesh& mesh, const NavMeshTile* tile,
                                     const NavMeshPolygon* polygon, int edge, const Vector3& crossing,
                                     const NavCostFilter& filter) {
    const Vector3& va = tile->vertices[polygon->vertices[edge]];
    const Vector3& vb = tile->vertices[polygon->vertices[(edge + 1) % polygon->vertexCount]];
    for (uint32_t l = polygon->firstLink; l != kNavNoLink; l = tile->links[l].next) {
        const NavMeshLink& link = tile->links[l];
        if (link.edge != edge) {
            continue;
        }
        const NavMeshTile* nextTile;
        const NavMeshPolygon* nextPolygon;
        // Off-mesh connections are not walked by a ray. The filter is applied here as a flag mask,
        // without calling its passes method.
        if (!localResolve(mesh, link.target, nextTile, nextPolygon) ||
            nextPolygon->kind() != kNavPolygonKindGround ||
            (nextPolygon->flags & filter.allowedAreaMask) == 0) {
            continue;
        }
        // An inner link, or one whose overlap spans the full byte range, covers the whole edge, so
        // the crossing needs no check.
        if (link.side == kNavInternalSide || (link.overlapMin == 0 && link.overlapMax == 255)) {
            return link.target;
        }
        // Sides 0 and 4 are the x faces of a tile, whose edges run along z; sides 2 and 6 are the
        // z faces, whose edges run along x.
        const bool alongZ = link.side == 0 || link.side == 4;
        const bool alongX = link.side == 2 || link.side == 6;
        if (!alongZ && !alongX) {
            continue;
        }
        // The overlap is stored as bytes along the edge: 51 and 204 become 0.2 and 0.8, which on
        // an edge from z = 0 to z = 10 admits crossings between 2 and 8.
        const float s0 = static_cast<float>(link.overlapMin) / 255.0f;
        const float s1 = static_cast<float>(link.overlapMax) / 255.0f;
        const float a = alongZ ? va.z + (vb.z - va.z) * s0 : va.x + (vb.x - va.x) * s0;
        const float b = alongZ ? va.z + (vb.z - va.z) * s1 : va.x + (vb.x - va.x) * s1;
        const float c = alongZ ? crossing.z : crossing.x;
        // The edge may run in either direction along the axis, so the two limits are ordered
        // first.
        if (c >= std::fmin(a, b) && c <= std::fmax(a, b)) {
            return link.target;
        }
    }
    return 0;
}

} // namespace

// Clips the whole segment against one polygon after another and crosses each exit edge until a
// wall or the end. outT becomes kNavFarAway when the end is reached, otherwise the fraction at
// which the walk stopped. outHitPosition is written only for a wall, so outT has to be looked at
// first.
NavResultCode NavMeshSearch::castRayThroughPolygons(NavPolygonRef startRef, const Vector3& start,
                                                    const Vector3& end, const NavCostFilter& filter,
                                                    float& outT, Vector3& outHitPosition,
                                                    Vector3& outHitNormal, NavPolygonRef* outPath,
                                                    int* outPathCount, int maxPath) const {
    outT = 0;
    if (outPathCount != nullptr) {
        *outPathCount = 0;
    }
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (!localResolve(*m_mesh, startRef, tile, polygon) || !navPointFinite(start) || !navPointFinite(end)) {
        return kNavFailure | kNavInvalidParam;
    }
    NavResultCode status = kNavSuccess;
    outHitNormal = {0, 0, 0};
    int pathCount = 0;
    NavPolygonRef current = startRef;
    // Each polygon is entered at most once per ray on a convex partition; the bound guards malformed
    // link cycles.
    for (int steps = 0; steps < 65536; ++steps) {
        Vector3 vertices[kNavMaxPolygonVertices];
        const int count = gatherPolygonVertices(vertices, tile, polygon);
        float tmin, tmax;
        int entryEdge, exitEdge;
        if (!clipSegmentByPolygonXZ(start, end, vertices, count, tmin, tmax, entryEdge, exitEdge) &&
            exitEdge != -1) {
            break;
        }
        // Keeps outT from moving backwards when a later polygon, touched near a corner, reports a
        // smaller exit parameter.
        outT = tmax > outT ? tmax : outT;
        if (outPath != nullptr) {
            // A full path buffer sets the status flag, but the walk goes on so that the hit is
            // still found.
            if (pathCount < maxPath) {
                outPath[pathCount++] = current;
            } else {
                status |= kNavBufferTooSmall;
            }
        }
        // Without an exit edge there is nothing left to cross.
        if (exitEdge == -1) {
            outT = kNavFarAway;
            break;
        }
        const Vector3 crossing = scaleAddVector3(start, end - start, tmax);
        const NavPolygonRef next = localNextPolygonAcross(*m_mesh, tile, polygon, exitEdge, crossing, filter);
        if (next == 0) {
            const Vector3& va = vertices[exitEdge];
            const Vector3& vb = vertices[(exitEdge + 1) % count];
            outHitNormal = localEdgeNormal(va, vb);
            outHitPosition = scaleAddVector3(start, end - start, outT);
            const float ex = vb.x - va.x;
            const float ez = vb.z - va.z;
            const float length = std::sqrt(ex * ex + ez * ez);
            if (length > 0.0f) {
                // The hit takes its height from the wall edge instead of the ray: 1 unit along an
                // edge of length 4 that rises from 1 to 3 gives y = 1.5. An edge without length in
                // x-z leaves the ray's own height.
                const float along =
                    ((outHitPosition.x - va.x) * ex + (outHitPosition.z - va.z) * ez) / length;
                outHitPosition.y = va.y + along * (vb.y - va.y) / length;
            }
            break;
        }
        current = next;
        // localNextPolygonAcross has just resolved this reference, so the unchecked lookup is
        // enough.
        m_mesh->resolvePolygonRefUnchecked(current, &tile, &polygon);
    }
    if (outPathCount != nullptr) {
        *outPathCount = pathCount;
    }
    return status;
}

// Follows the ray by testing on which side of it the polygon's vertices lie, adding up area cost
// times distance. A blocked ray still returns success: outT tells how far it got, and outFlags is
// 0 at a wall or holds the flags of the polygon that ended the walk.
NavResultCode NavMeshSearch::castRayWithCost(NavPolygonRef startRef, const Vector3& start, const Vector3& end,
                                             const NavCostFilter& filter, float& outT, Vector3* outHitNormal,
                                             uint32_t& outFlags, float* outCost, float* outHeight) const {
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (!localResolve(*m_mesh, startRef, tile, polygon) || !navPointFinite(start) || !navPointFinite(end)) {
        return kNavFailure | kNavInvalidParam;
    }
    // Length and cost are measured in x-z, so a slope costs no more than flat ground.
    const float dirX = end.x - start.x;
    const float dirZ = end.z - start.z;
    const float dirLengthSquared = dirX * dirX + dirZ * dirZ;
    const float rayLength = std::sqrt(dirLengthSquared);
    float t = 0;
    float cost = 0;
    uint32_t flags = polygon->flags;
    Vector3 hitNormal{0, 0, 0};
    const NavMeshTile* lastTile = tile;
    const NavMeshPolygon* lastPolygon = polygon;
    NavPolygonRef current = startRef;
    for (int steps = 0; steps < 65536 && current != 0; ++steps) {
        m_mesh->resolvePolygonRefUnchecked(current, &tile, &polygon);
        lastTile = tile;
        lastPolygon = polygon;
        // The polygon is judged after it is entered, so t and hitNormal still describe the edge
        // just crossed. For a start polygon that is not allowed, t stays 0 and the normal zero.
        if ((polygon->flags & filter.allowedAreaMask) == 0) {
            cost = kNavFarAway;
            flags = polygon->flags;
            break;
        }
        flags = polygon->flags;
        const int count = polygon->vertexCount;
        float bestT = 1.0f;
        NavPolygonRef bestNext = 0;
        bool foundEdge = false;
        bool bestHasNext = false;
        float travelled = rayLength * (1.0f - t);
        int hitEdge = -1;
        auto relative = [&](int i) {
            const Vector3& v = tile->vertices[polygon->vertices[i]];
            return Vector3{v.x - start.x, v.y - start.y, v.z - start.z};
        };
        // A ray without length in x-z skips the edges, finds no exit and so ends below with t = 1
        // and no added cost.
        for (int i = 0; i < count && dirLengthSquared > 0.0f; ++i) {
            const int previousIndex = (i + count - 1) % count;
            const Vector3 p = relative(previousIndex);
            const Vector3 v = relative(i);
            // Side values of the edge's two ends, with 0 for an end on the ray's line. An exit
            // edge goes from the positive to the negative side; an entry edge goes the other way
            // and is skipped.
            const float sp = dirX * p.z - dirZ * p.x;
            const float sv = dirX * v.z - dirZ * v.x;
            if (!((sp > kNavRaySideEpsilonPositive && sv <= 0.0f) ||
                  (sp >= 0.0f && sv < kNavRaySideEpsilonNegative))) {
                continue;
            }
            const float dp = dirX * p.x + dirZ * p.z;
            const float dv = dirX * v.x + dirZ * v.z;
            // The test above ensures sp > sv, so the divisor is positive. For dir (2, 0) and ends
            // at (0.5, 0.5) and (0.5, -0.5) from the start, sp = 1, sv = -1 and dp = dv = 1,
            // giving (2 / 2) / 4 = 0.25.
            const float te = ((sp * dv - sv * dp) / (sp - sv)) / dirLengthSquared;
            // When two edges are crossed at the same point, as at a shared corner, one with a
            // neighbour replaces one without, so the ray does not stop at a wall it merely
            // touches.
            if (te < bestT || (te == bestT && !bestHasNext)) {
                bestT = te;
                foundEdge = true;
                hitEdge = previousIndex;
                bestNext = 0;
                // The edge's first link is taken without consulting the filter; the flag test at
                // the top of the next step does that.
                for (uint32_t l = polygon->firstLink; l != kNavNoLink; l = tile->links[l].next) {
                    if (tile->links[l].edge == previousIndex) {
                        bestNext = tile->links[l].target;
                        break;
                    }
                }
                bestHasNext = bestNext != 0;
                travelled = rayLength * (te - t);
            }
        }
        if (!foundEdge) {
            travelled = rayLength * (1.0f - t);
        }
        cost += filter.areaCosts[polygon->area()] * travelled;
        // An exit this close to the end counts as arrival, so a ray ending on an edge does not
        // depend on what lies beyond it.
        if (!foundEdge || bestT > kNavRayEndThreshold) {
            t = 1.0f;
            hitNormal = {0, 0, 0};
            break;
        }
        // A start slightly outside its polygon can give a negative parameter, which is raised to
        // 0.
        t = bestT > 0.0f ? bestT : 0.0f;
        const Vector3& va = tile->vertices[polygon->vertices[hitEdge]];
        const Vector3& vb = tile->vertices[polygon->vertices[(hitEdge + 1) % count]];
        hitNormal = localEdgeNormal(va, vb);
        if (bestNext == 0) {
            flags = 0; // stopped at a wall
            break;
        }
        current = bestNext;
    }
    outT = t;
    outFlags = flags;
    if (outHitNormal != nullptr) {
        *outHitNormal = t >= 1.0f ? Vector3{0, 0, 0} : hitNormal;
    }
    if (outCost != nullptr) {
        *outCost = cost;
    }
    if (outHeight != nullptr) {
        // The height is looked up on the last polygon entered; if that fails, the height
        // interpolated along the ray is used.
        const Vector3 point = scaleAddVector3(start, end - start, t);
        float height = point.y;
        if (navFailed(heightOnPolygon(lastTile, lastPolygon, point, &height))) {
            height = point.y;
        }
        *outHeight = height;
    }
    return kNavSuccess;
}

// ---- nearest wall ----

void NavMeshSearch::improveSmallNode(NavPolygonRef ref, float cost, NavSearchNode* parent, int edge) {
    // Inserts a node or lowers its distance, for nearestWall. There is one node per reference, and
    // open edges arrive as reference 0, so they share a node that keeps the closest of them.
    // position.x does not hold a coordinate here but the index of the parent's edge that led to
    // the node.
    if (NavSearchNode* node = m_nodePool.find(ref)) {
        if ((node->bits & kNavNodeClosed) != 0 || cost >= node->total) {
            return;
        }
        node->total = cost;
        node->setParent(m_nodePool.indexOf(parent));
        node->position.x = static_cast<float>(edge);
        // The list is ordered by total, so it has to be told after the value drops.
        m_openList.modify(node);
        return;
    }
    NavSearchNode* node = m_nodePool.obtain(ref);
    if (node == nullptr) {
        return;
    }
    node->total = cost;
    node->setParent(m_nodePool.indexOf(parent));
    node->position.x = static_cast<float>(edge);
    node->bits |= kNavNodeOpen;
    m_openList.push(node);
}

NavResultCode NavMeshSearch::nearestWall(NavPolygonRef startRef, const Vector3& centre,
                                         const NavCostFilter& filter, uint32_t& outFlags,
                                         Vector3& outHitNormal, Vector3& outHitPosition) {
    if (!m_hasMainPool || !m_mesh->isValidPolygonRef(startRef) || !navPointFinite(centre)) {
        return kNavFailure;
    }
    m_nodePool.clear();
    m_openList.clear();
    // The start has no parent and no edge, hence null and -1.
    improveSmallNode(startRef, 0.0f, nullptr, -1);
    while (!m_openList.empty()) {
        NavSearchNode* node = m_openList.pop();
        node->bits = (node->bits & ~kNavNodeOpen) | kNavNodeClosed;
        const NavMeshTile* tile = nullptr;
        const NavMeshPolygon* polygon = nullptr;
        const bool isWall = node->ref == 0;
        const bool resolved = !isWall && localResolve(*m_mesh, node->ref, tile, polygon);
        const bool blocked = resolved && (polygon->flags & filter.allowedAreaMask) == 0;
        // An open edge, a polygon the filter forbids and a reference that no longer resolves are
        // all treated as a wall. The search relies on the list giving the lowest total first, so
        // it can stop at the first wall it takes out.
        if (isWall || blocked || !resolved) {
            NavSearchNode* parent = m_nodePool.nodeAtIndex(node->parent());
            Vector3 a, b;
            // The wall is the parent's edge, not part of this node. A forbidden start polygon has
            // no parent and ends in failure here.
            if (parent == nullptr || !edgeOfPolygon(parent->ref, static_cast<int>(node->position.x), a, b)) {
                return kNavFailure;
            }
            lerpVector3Into(outHitPosition, a, b, segmentParameterXZ(a, b, centre));
            outHitNormal = localEdgeNormal(a, b);
            // Nonzero flags tell the caller which kind of ground blocked the way; an open edge
            // gives 0.
            outFlags = blocked ? polygon->flags : 0;
            return kNavSuccess;
        }
        NavPolygonRef neighbours[kNavMaxPolygonVertices];
        // Entry i belongs to edge i, which is why the same index picks the edge's vertices below.
        const int count = gatherEdgeNeighbourRefs(polygon, tile, neighbours);
        for (int i = 0; i < count; ++i) {
            NavSearchNode* existing = m_nodePool.find(neighbours[i]);
            if (existing != nullptr && (existing->bits & kNavNodeClosed) != 0) {
                continue;
            }
            const Vector3& a = tile->vertices[polygon->vertices[i]];
            const Vector3& b = tile->vertices[polygon->vertices[(i + 1) % count]];
            // The cost is the straight distance from the centre to this edge, not a sum along the
            // route, so it ranks edges by how near they are.
            improveSmallNode(neighbours[i], distance3(centre, localClosestOnSegment(centre, a, b)), node, i);
        }
    }
    // The list ran out without meeting a wall; the three outputs keep whatever the caller had in
    // them.
    return kNavSuccess;
}

// ---- neighbourhood ----

NavResultCode NavMeshSearch::collectLocalNeighbourhood(NavPolygonRef startRef, const Vector3& centre,
                                                       float radius, const NavCostFilter& filter,
                                                       NavPolygonRef* outRefs, NavPolygonRef* outParents,
                                                       int& outCount, int maxResult) {
    outCount = 0;
    if (!m_mesh->isValidPolygonRef(startRef) || !navPointFinite(centre)) {
        return kNavFailure | kNavInvalidParam;
    }
    m_smallPool.clear();
    NavSearchNode* list[kNavLocalListSize];
    int listCount = 0;
    NavSearchNode* start = m_smallPool.obtain(startRef);
    start->bits = kNavNodeClosed;
    list[listCount++] = start;
    // With no room even for the start polygon, nothing is written and outCount stays 0.
    if (maxResult <= 0) {
        return kNavSuccess | kNavBufferTooSmall;
    }
    NavResultCode status = kNavSuccess;
    // The start polygon takes the first place without a filter test, and its parent is 0.
    outRefs[0] = startRef;
    if (outParents != nullptr) {
        outParents[0] = 0;
    }
    int count = 1;
    const float radiusSquared = radius * radius;
    while (listCount > 0) {
        NavSearchNode* node = list[0];
        for (int i = 1; i < listCount; ++i) {
            list[i - 1] = list[i];
        }
        --listCount;
        const NavMeshTile* tile;
        const NavMeshPolygon* polygon;
        m_mesh->resolvePolygonRefUnchecked(node->ref, &tile, &polygon);
        for (uint32_t l = polygon->firstLink; l != kNavNoLink; l = tile->links[l].next) {
            const NavPolygonRef target = tile->links[l].target;
            const NavMeshTile* targetTile;
            const NavMeshPolygon* targetPolygon;
            if (target == 0 || !localResolve(*m_mesh, target, targetTile, targetPolygon)) {
                continue;
            }
            NavSearchNode* next = m_smallPool.obtain(target);
            if (next == nullptr || (next->bits & kNavNodeClosed) != 0) {
                continue;
            }
            // The node is not closed yet, so being turned away here or by the two portal tests
            // below does not rule the polygon out for good.
            if (targetPolygon->kind() != kNavPolygonKindGround ||
                (targetPolygon->flags & filter.allowedAreaMask) == 0) {
                continue;
            }
            Vector3 a, b;
            if (navFailed(portalPoints(node->ref, polygon, tile, target, targetPolygon, targetTile, a, b))) {
                continue;
            }
            float t;
            // The circle has to touch the shared portal; a polygon reaching into it by another
            // part is not enough.
            if (distanceSquaredToSegmentXZ(centre, a, b, t) > radiusSquared) {
                continue;
            }
            // Closed before the overlap test, so a polygon rejected for overlapping is neither
            // tried again nor expanded.
            next->bits = kNavNodeClosed;
            next->setParent(m_smallPool.indexOf(node));
            Vector3 candidate[kNavMaxPolygonVertices];
            const int candidateCount = gatherPolygonVertices(candidate, targetTile, targetPolygon);
            bool overlaps = false;
            // Compares the candidate with the polygons accepted so far. Height plays no part, so
            // of two floors above each other the one reached first stays, and the result can be
            // laid out flat without covering itself.
            for (int j = 0; j < count && !overlaps; ++j) {
                // Polygons linked straight to the one being expanded are its neighbours, not overlaps.
                bool linkedToCurrent = outRefs[j] == node->ref;
                for (uint32_t k = polygon->firstLink; k != kNavNoLink && !linkedToCurrent;
                     k = tile->links[k].next) {
                    linkedToCurrent = tile->links[k].target == outRefs[j];
                }
                if (linkedToCurrent) {
                    continue;
                }
                const NavMeshTile* otherTile;
                const NavMeshPolygon* otherPolygon;
                m_mesh->resolvePolygonRefUnchecked(outRefs[j], &otherTile, &otherPolygon);
                Vector3 other[kNavMaxPolygonVertices];
                const int otherCount = gatherPolygonVertices(other, otherTile, otherPolygon);
                overlaps = convexPolygonsOverlapXZ(candidate, candidateCount, other, otherCount);
            }
            if (overlaps) {
                continue;
            }
            // When the output is full the walk continues, but what it finds is only flagged, not
            // stored, and so takes no part in later overlap tests.
            if (count < maxResult) {
                outRefs[count] = target;
                if (outParents != nullptr) {
                    outParents[count] = node->ref;
                }
                ++count;
            } else {
                status |= kNavBufferTooSmall;
            }
            // A polygon that finds the queue full has already been handled as a result; only its
            // own neighbours are left unexplored from it.
            if (listCount < kNavLocalListSize) {
                list[listCount++] = next;
            }
        }
    }
    outCount = count;
    return status;
}

} // namespace vireo
