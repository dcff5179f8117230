// The sliced A* over polygons: nodes sit on the portals between polygons, tile links and run-time link
// connections are followed alike, and the polygon path is written from the end node, or from the node
// nearest to the end when the end cannot be reached.

#include "navigation/mesh/NavGeometry.h"
#include "navigation/mesh/NavMeshSearch.h"

namespace vireo {

namespace {

// The heuristic's factor: just below 1, so that it never overestimates by rounding.
constexpr float kNavHeuristicScale = 0.999f;
// A node's position on a portal is the point nearest to the node it is reached from, kept this far
// from the portal's ends.
constexpr float kNavPortalParameterLow = 0.001f;
constexpr float kNavPortalParameterHigh = 0.999f;
// Compared with a squared length, so a portal shorter than 0.001 counts as a single point and is
// never divided by.
constexpr float kNavDegeneratePortalSquared = 1e-6f;

// Only the detail bits outlast the search; the in-progress state is replaced by success, so a path
// taken from an unfinished search also reports success.
uint32_t pathStatusDone(uint32_t status) {
    return (status & kNavDetailMask) | kNavSuccess;
}

} // namespace

struct NavMeshSearch::SearchStep {
    NavSearchNode* node;
    NavPolygonRef parentRef;
    float travelCost; // polygonTravelCost of the node's polygon, the same for every neighbour
};

// Leaves the search in one of three states: in progress with the start node open, already
// successful when both refs are the same, or failed. The later calls act on m_path.status, so a
// failed start makes them fail too.
NavResultCode NavMeshSearch::beginPathSearch(NavPolygonRef startRef, NavPolygonRef endRef,
                                             const Vector3& startPosition, const Vector3& endPosition,
                                             const NavCostFilter& filter) {
    m_path = PathState{};
    m_path.status = kNavFailure;
    m_path.startRef = startRef;
    m_path.endRef = endRef;
    m_path.startPosition = startPosition;
    m_path.endPosition = endPosition;
    m_path.filter = filter;
    // m_hasMainPool is tested first because it is true only after an init with a mesh, which makes
    // the later uses of m_mesh valid.
    if (!m_hasMainPool || startRef == 0 || endRef == 0 || !m_mesh->isValidPolygonRef(startRef) ||
        !m_mesh->isValidPolygonRef(endRef) || !navPointFinite(startPosition) ||
        !navPointFinite(endPosition)) {
        m_path.status = kNavFailure | kNavInvalidParam;
        return m_path.status;
    }
    if (!filter.passes(startRef, *m_mesh)) {
        return kNavFailure;
    }
    // No node is made here; endPathSearch recognises the equal refs and writes the single polygon.
    if (startRef == endRef) {
        m_path.status = kNavSuccess;
        return kNavSuccess;
    }
    // The heap holds pointers into the pool, so both are emptied together. The pool has at least
    // one node, so the obtain below cannot return null.
    m_nodePool.clear();
    m_openList.clear();
    Vector3 nearest;
    float heuristic = 0;
    if (navSucceeded(closestPointOnPolygon(startRef, endPosition, nearest))) {
        heuristic = distance3(nearest, endPosition) * kNavHeuristicScale;
    }
    NavSearchNode* start = m_nodePool.obtain(startRef);
    start->position = startPosition;
    start->cost = 0;
    start->total = heuristic;
    start->bits = kNavNodeOpen;
    m_openList.push(start);
    // The start is the first best node, so even a search that gets nowhere has a path of one
    // polygon to give.
    m_path.lastBestNode = start;
    m_path.lastBestHeuristic = heuristic;
    m_path.status = kNavInProgress;
    return m_path.status;
}

// The distance to the end from the polygon's point nearest to it, or from the nearer endpoint of a
// run-time link. The end polygon gets 0 because visitNeighbour adds the remaining leg to the cost
// itself.
float NavMeshSearch::pathHeuristic(NavPolygonRef target) const {
    if (target == m_path.endRef) {
        return 0.0f;
    }
    Vector3 nearest;
    if (navSucceeded(closestPointOnPolygon(target, m_path.endPosition, nearest))) {
        return distance3(nearest, m_path.endPosition) * kNavHeuristicScale;
    }
    if (const NavDynamicLink* link = m_mesh->dynamicLinkOfRef(target)) {
        const float a = distance3(link->start, m_path.endPosition);
        const float b = distance3(link->end, m_path.endPosition);
        return a < b ? a : b;
    }
    return 0.0f;
}

// Offers the route through step.node to one neighbour and keeps it if the neighbour is new or its
// total falls. The test against parentRef stops the search from stepping straight back.
void NavMeshSearch::visitNeighbour(const SearchStep& step, NavPolygonRef target) {
    NavSearchNode* current = step.node;
    if (target == 0 || target == step.parentRef || !linkPassesFilter(target, m_path.filter)) {
        return;
    }
    NavSearchNode* node = m_nodePool.obtain(target);
    if (node == nullptr) {
        // A full pool does not stop the search: nodes already made can still be improved and
        // expanded. The bit stays in the status, so the caller learns that the result may have
        // suffered.
        m_path.status |= kNavOutOfNodes;
        return;
    }
    float& heuristicOfNode = m_heuristics[m_nodePool.indexOf(node) - 1];
    // Heuristic and position are set on the first visit and kept when a cheaper route arrives
    // later. If the portal cannot be found, the node stays without flags and a later visit tries
    // again.
    if ((node->bits & (kNavNodeOpen | kNavNodeClosed)) == 0) {
        heuristicOfNode = pathHeuristic(target);
        Vector3 first, second;
        uint8_t fromKind, toKind;
        if (navFailed(portalPointsByRef(current->ref, target, first, second, fromKind, toKind))) {
            return;
        }
        const Vector3 span = second - first;
        const float lengthSquared = dotVector3(span, span);
        if (lengthSquared > kNavDegeneratePortalSquared) {
            // With a portal from (0,0,0) to (4,0,0) and the current node at (1,0,3), s is 4 / 16 =
            // 0.25 and the node lands at (1,0,0). A current node at x = 6 gives 1.5, clamped to
            // 0.999, so x = 3.996.
            float s = dotVector3(current->position - first, span) / lengthSquared;
            s = s < kNavPortalParameterLow ? kNavPortalParameterLow
                                           : (s > kNavPortalParameterHigh ? kNavPortalParameterHigh : s);
            node->position = scaleAddVector3(first, span, s);
        } else {
            node->position = first;
        }
    }
    // The stretch between the two nodes crosses the current polygon, so that polygon's factor
    // applies: cost 10, distance 5 and factor 2 give 20.
    float cost = current->cost + distance3(current->position, node->position) * step.travelCost;
    const float heuristic = heuristicOfNode;
    // The end node sits on the portal into the end polygon, so the leg from there to the end
    // position is charged here, at the end polygon's own factor.
    if (target == m_path.endRef) {
        cost += distance3(node->position, m_path.endPosition) *
                polygonTravelCost(m_path.endRef, *m_mesh, m_path.filter.areaCosts);
    }
    if (heuristic < m_path.lastBestHeuristic) {
        m_path.lastBestHeuristic = heuristic;
        m_path.lastBestNode = node;
    }
    const float total = cost + heuristic;
    // Equal totals keep the older route. A closed node that got cheaper passes this test and is
    // opened again below.
    if ((node->bits & (kNavNodeOpen | kNavNodeClosed)) != 0 && node->total <= total) {
        return;
    }
    const bool wasOpen = (node->bits & kNavNodeOpen) != 0;
    node->setParent(m_nodePool.indexOf(current));
    node->ref = target;
    node->cost = cost;
    node->total = total;
    node->bits &= ~kNavNodeClosed;
    // The new total must be stored by now, since both modify and push place the node by it.
    if (wasOpen) {
        m_openList.modify(node);
    } else {
        node->bits |= kNavNodeOpen;
        m_openList.push(node);
    }
}

// Expands up to maxIterations nodes and can be called again while the status is in progress.
// outIterationsDone is written when the search succeeds or the slice is used up, not on the other
// returns.
NavResultCode NavMeshSearch::continuePathSearch(int maxIterations, int* outIterationsDone) {
    if ((m_path.status & kNavInProgress) == 0) {
        return m_path.status;
    }
    // The mesh may have changed since the last slice, so refs kept from earlier are checked again
    // before use, here and for each node and its parent below.
    if (!m_mesh->isValidPolygonRef(m_path.startRef) || !m_mesh->isValidPolygonRef(m_path.endRef)) {
        m_path.status = kNavFailure;
        return m_path.status;
    }
    int iterations = 0;
    while (iterations < maxIterations && !m_openList.empty()) {
        NavSearchNode* node = m_openList.pop();
        ++iterations;
        node->bits = (node->bits & ~kNavNodeOpen) | kNavNodeClosed;
        // The search ends when the end node is popped, not when it is first reached, because a
        // cheaper route may still lower its total while it is open.
        if (node->ref == m_path.endRef) {
            m_path.lastBestNode = node;
            m_path.status = (m_path.status & kNavDetailMask) | kNavSuccess;
            if (outIterationsDone != nullptr) {
                *outIterationsDone = iterations;
            }
            return m_path.status;
        }
        const NavMeshTile* tile = nullptr;
        const NavMeshPolygon* polygon = nullptr;
        if (navFailed(m_mesh->resolvePolygonRef(node->ref, &tile, &polygon))) {
            // The ref may name a run-time link, which has no polygon but still has connections in
            // its tile. The null polygon makes the walk over tile links below be skipped.
            polygon = nullptr;
            tile = m_mesh->tileOfRef(node->ref);
            if (tile == nullptr || tile->header == nullptr) {
                m_path.status = kNavFailure;
                return m_path.status;
            }
        }
        NavPolygonRef parentRef = 0;
        if (NavSearchNode* parent = m_nodePool.nodeAtIndex(node->parent())) {
            parentRef = parent->ref;
            const NavMeshTile* parentTile = m_mesh->tileOfRef(parentRef);
            if (parentTile == nullptr || parentTile->header == nullptr ||
                (m_mesh->dynamicLinkOfRef(parentRef) == nullptr && !m_mesh->isValidPolygonRef(parentRef))) {
                m_path.status = kNavFailure;
                return m_path.status;
            }
        }
        const SearchStep step{node, parentRef,
                              polygonTravelCost(node->ref, *m_mesh, m_path.filter.areaCosts)};
        for (const NavDynamicConnection* c = m_mesh->firstDynamicConnection(tile, node->ref); c != nullptr;
             c = m_mesh->nextDynamicConnection(tile, c)) {
            visitNeighbour(step, c->target);
        }
        if (polygon != nullptr) {
            for (uint32_t l = polygon->firstLink; l != kNavNoLink; l = tile->links[l].next) {
                visitNeighbour(step, tile->links[l].target);
            }
        }
    }
    // Running out of open nodes also counts as success; endPathSearch then sees that the best node
    // is not the end and marks the result partial.
    if (m_openList.empty()) {
        m_path.status = (m_path.status & kNavDetailMask) | kNavSuccess;
    }
    if (outIterationsDone != nullptr) {
        *outIterationsDone = iterations;
    }
    return m_path.status;
}

// Takes refs from the start to last. For a chain 1, 2, 5 with last = 5, the parents 0, 1, 2 become
// 2, 5, 0, and the walk begins at node 1. The chain is used up by this, so the search cannot go on
// afterwards. When maxPath is too small, the part nearest the start is kept.
NavResultCode NavMeshSearch::writePathFrom(NavSearchNode* last, NavPolygonRef* outPath, int& outCount,
                                           int maxPath) {
    // Reverse the parent chain in place, so that each node names its successor.
    NavSearchNode* previous = nullptr;
    NavSearchNode* node = last;
    while (node != nullptr) {
        // Must be read before setParent overwrites it.
        NavSearchNode* next = m_nodePool.nodeAtIndex(node->parent());
        node->setParent(m_nodePool.indexOf(previous));
        previous = node;
        node = next;
    }
    NavResultCode status = 0;
    int count = 0;
    for (node = previous; node != nullptr; node = m_nodePool.nodeAtIndex(node->parent())) {
        if (count >= maxPath) {
            status |= kNavBufferTooSmall;
            break;
        }
        outPath[count++] = node->ref;
    }
    outCount = count;
    return status;
}

// May be called before the search is finished and then gives the path to the best node so far. The
// path state is reset on every way out, so a result can be taken once.
NavResultCode NavMeshSearch::endPathSearch(NavPolygonRef* outPath, int& outCount, int maxPath) {
    outCount = 0;
    if (navFailed(m_path.status) || outPath == nullptr || maxPath <= 0) {
        m_path = PathState{};
        return kNavFailure;
    }
    NavResultCode status = m_path.status;
    if (m_path.startRef == m_path.endRef) {
        outPath[0] = m_path.startRef;
        outCount = 1;
    } else {
        if (m_path.lastBestNode == nullptr) {
            m_path = PathState{};
            return kNavFailure;
        }
        if (m_path.lastBestNode->ref != m_path.endRef) {
            status |= kNavPartialResult;
        }
        status |= writePathFrom(m_path.lastBestNode, outPath, outCount, maxPath);
    }
    m_path = PathState{};
    return pathStatusDone(status);
}

NavResultCode NavMeshSearch::endPartialPathSearch(const NavPolygonRef* existingPath, int existingCount,
                                                  NavPolygonRef* outPath, int& outCount, int maxPath) {
    outCount = 0;
    if (existingCount <= 0 || existingPath == nullptr) {
        return kNavFailure;
    }
    if (navFailed(m_path.status) || outPath == nullptr || maxPath <= 0) {
        m_path = PathState{};
        return kNavFailure;
    }
    NavResultCode status = m_path.status;
    if (m_path.startRef == m_path.endRef) {
        outPath[0] = m_path.startRef;
        outCount = 1;
    } else {
        NavSearchNode* last = nullptr;
        // Searches the existing path from its far end for the last polygon that has a node. With
        // A, B, C, D and nodes for A to C only, the new path leads to C.
        for (int i = existingCount - 1; i >= 0 && last == nullptr; --i) {
            last = m_nodePool.find(existingPath[i]);
        }
        if (last == nullptr) {
            return kNavFailure;
        }
        status |= writePathFrom(last, outPath, outCount, maxPath);
    }
    m_path = PathState{};
    return pathStatusDone(status);
}

} // namespace vireo
