#pragma once
// The query object of a navigation mesh: its search-node pools and open list, the area filter every
// query takes, and the queries themselves: nearest polygon and point, heights, portals and walls
// (NavMeshPointQueries.cpp), the sliced path search (NavPathSearch.cpp), the corner path
// (NavCornerPath.cpp) and the local movement, ray and wall queries (NavLocalQueries.cpp).
//
// Query points are checked: a NaN or infinite point gives kNavFailure | kNavInvalidParam (or no result)
// before it reaches any float-to-integer conversion.

#include "navigation/mesh/NavMesh.h"

namespace vireo {

// Which areas may be entered (a polygon passes when its flags AND the mask is not 0) and what a unit of
// travel costs in each.
struct NavCostFilter {
    NavCostFilter();
    bool passes(NavPolygonRef ref, const NavMesh& mesh) const;

    float areaCosts[kNavAreaCount];
    uint32_t allowedAreaMask;
};

// The travel cost factor of a polygon or run-time link: an off-mesh link's own override, else its area's
// cost; kNavFarAway for what names neither.
float polygonTravelCost(NavPolygonRef ref, const NavMesh& mesh, const float* areaCosts);

inline constexpr uint32_t kNavNodeParentMask = 0x3FFFFFFFu;
inline constexpr uint32_t kNavNodeOpen = 0x40000000u;
inline constexpr uint32_t kNavNodeClosed = 0x80000000u;

struct NavSearchNode {
    Vector3 position;
    float cost;
    float total;
    uint32_t bits; // parent index (one-based, 0 none), kNavNodeOpen, kNavNodeClosed
    NavPolygonRef ref;
    // Where the open list holds the node (valid while it is there): a node whose total falls moves up
    // from there without a search of the heap.
    uint32_t heapIndex;

    uint32_t parent() const { return bits & kNavNodeParentMask; }
    void setParent(uint32_t index) { bits = (bits & ~kNavNodeParentMask) | (index & kNavNodeParentMask); }
};

// The end of a node pool's hash chain.
inline constexpr uint16_t kNavNoNode = 0xFFFF;

class NavSearchNodePool {
public:
    NavSearchNodePool() = default;
    ~NavSearchNodePool() { release(); }
    NavSearchNodePool(const NavSearchNodePool&) = delete;
    NavSearchNodePool& operator=(const NavSearchNodePool&) = delete;

    // False when the storage cannot be had; maxNodes is at most 65535, hashSize a power of two.
    bool init(int32_t maxNodes, int32_t hashSize);
    void release();
    void clear();
    NavSearchNode* find(NavPolygonRef ref) const;
    // The node of ref, a new one while the pool has room, else null.
    NavSearchNode* obtain(NavPolygonRef ref);
    uint32_t indexOf(const NavSearchNode* node) const {
        return node != nullptr ? static_cast<uint32_t>(node - m_nodes) + 1 : 0;
    }
    NavSearchNode* nodeAtIndex(uint32_t index) const { return index != 0 ? &m_nodes[index - 1] : nullptr; }
    int32_t nodeCount() const { return m_nodeCount; }
    int32_t maxNodes() const { return m_maxNodes; }
    // Every node, hash bucket by bucket and along each bucket's chain, with its one-based index.
    template <typename Visit> void forEachInBucketOrder(Visit&& visit) const {
        for (int32_t bucket = 0; bucket < m_hashSize; ++bucket) {
            for (uint16_t i = m_first[bucket]; i != kNavNoNode; i = m_next[i]) {
                visit(static_cast<uint32_t>(i) + 1, m_nodes[i]);
            }
        }
    }

private:
    NavSearchNode* m_nodes = nullptr;
    uint16_t* m_first = nullptr;
    uint16_t* m_next = nullptr;
    int32_t m_maxNodes = 0;
    int32_t m_hashSize = 0;
    int32_t m_nodeCount = 0;
};

// A binary min-heap of nodes by total; equal totals keep their order.
class NavOpenList {
public:
    NavOpenList() = default;
    ~NavOpenList() { release(); }
    NavOpenList(const NavOpenList&) = delete;
    NavOpenList& operator=(const NavOpenList&) = delete;

    bool init(int32_t capacity);
    void release();
    void clear() { m_size = 0; }
    bool empty() const { return m_size == 0; }
    int32_t size() const { return m_size; }
    // False (node not added) when the heap is full.
    bool push(NavSearchNode* node);
    NavSearchNode* pop();
    // Moves a node whose total fell up to its place; a node not in the heap is left alone.
    void modify(NavSearchNode* node);

private:
    void bubbleUp(int32_t i, NavSearchNode* node);
    void trickleDown(int32_t i, NavSearchNode* node);
    void place(int32_t i, NavSearchNode* node) {
        m_heap[i] = node;
        node->heapIndex = static_cast<uint32_t>(i);
    }

    NavSearchNode** m_heap = nullptr;
    int32_t m_capacity = 0;
    int32_t m_size = 0;
};

// Heights for ground polygons in place of their detail meshes (installed by the mesh's owner).
class NavMeshHeightSampler {
public:
    virtual ~NavMeshHeightSampler() = default;
    virtual NavResultCode sampleHeight(const NavMeshTile* tile, const NavMeshPolygon* polygon,
                                       const Vector3& point, float& outHeight) const = 0;
};

// Corner flags of buildCornerPath.
inline constexpr uint8_t kNavCornerStart = 0x1;
inline constexpr uint8_t kNavCornerEnd = 0x2;
inline constexpr uint8_t kNavCornerOffMesh = 0x4;

// The point of the polygon's outline nearest in x-z (the point itself when inside).
void closestPointOnPolygonBoundaryXZ(const NavMeshPolygon* polygon, const NavMeshTile* tile,
                                     const Vector3& point, Vector3& outClosest);
NavResultCode heightOnPolygonDetail(const NavMeshTile* tile, const NavMeshPolygon* polygon,
                                    const Vector3& point, float& outHeight);
int gatherPolygonVertices(Vector3* outPoints, const NavMeshTile* tile, const NavMeshPolygon* polygon);
// Per edge the target of a link on that edge (the one met last in the chain), 0 where there is none.
int gatherEdgeNeighbourRefs(const NavMeshPolygon* polygon, const NavMeshTile* tile, NavPolygonRef* outRefs);

class NavMeshSearch {
public:
    NavMeshSearch() = default;
    ~NavMeshSearch();
    NavMeshSearch(const NavMeshSearch&) = delete;
    NavMeshSearch& operator=(const NavMeshSearch&) = delete;

    // maxNodes 0 gives a query without path-search pools (the small pool only).
    NavResultCode init(const NavMesh* mesh, int32_t maxNodes);
    const NavMesh* mesh() const { return m_mesh; }
    // The pool of the path searches, or null while the query has none.
    const NavSearchNodePool* mainNodePool() const { return m_hasMainPool ? &m_nodePool : nullptr; }
    void setHeightSampler(const NavMeshHeightSampler* sampler) { m_heightSampler = sampler; }
    bool linkPassesFilter(NavPolygonRef ref, const NavCostFilter& filter) const;

    // ---- points, heights, portals and walls ----
    NavResultCode nearestPolygon(const Vector3& centre, const Vector3& extents, const NavCostFilter& filter,
                                 NavPolygonRef& outRef, Vector3& outNearest) const;
    NavResultCode closestPointOnPolygon(NavPolygonRef ref, const Vector3& point, Vector3& outClosest) const;
    NavResultCode closestPointInPolygon(const NavMeshTile* tile, const NavMeshPolygon* polygon,
                                        NavPolygonRef ref, const Vector3& point, Vector3& outClosest) const;
    NavResultCode closestPointOnBoundary(NavPolygonRef ref, const Vector3& point, Vector3& outClosest) const;
    NavResultCode heightOnPolygon(const NavMeshTile* tile, const NavMeshPolygon* polygon,
                                  const Vector3& point, float* outHeight) const;
    NavResultCode heightAt(NavPolygonRef ref, const Vector3& point, float& outHeight) const;
    NavResultCode heightOnPolygonFan(const NavMeshTile* tile, const NavMeshPolygon* polygon,
                                     const Vector3& point, float* outHeight) const;
    NavResultCode portalPoints(NavPolygonRef fromRef, const NavMeshPolygon* fromPolygon,
                               const NavMeshTile* fromTile, NavPolygonRef toRef,
                               const NavMeshPolygon* toPolygon, const NavMeshTile* toTile, Vector3& outFirst,
                               Vector3& outSecond) const;
    NavResultCode portalPointsByRef(NavPolygonRef fromRef, NavPolygonRef toRef, Vector3& outFirst,
                                    Vector3& outSecond, uint8_t& outFromKind, uint8_t& outToKind) const;
    NavResultCode polygonWallSegments(NavPolygonRef ref, const NavCostFilter& filter, Vector3* outSegments,
                                      NavPolygonRef* outRefs, int& outCount, int capacity) const;
    bool edgeOfPolygon(NavPolygonRef ref, int edge, Vector3& outA, Vector3& outB) const;
    uint32_t polygonFlags(NavPolygonRef ref) const;

    // ---- path search ----
    NavResultCode beginPathSearch(NavPolygonRef startRef, NavPolygonRef endRef, const Vector3& startPosition,
                                  const Vector3& endPosition, const NavCostFilter& filter);
    NavResultCode continuePathSearch(int maxIterations, int* outIterationsDone);
    NavResultCode endPathSearch(NavPolygonRef* outPath, int& outCount, int maxPath);
    NavResultCode endPartialPathSearch(const NavPolygonRef* existingPath, int existingCount,
                                       NavPolygonRef* outPath, int& outCount, int maxPath);

    // ---- corner path ----
    NavResultCode buildCornerPath(const Vector3& startPosition, const Vector3& endPosition,
                                  const NavPolygonRef* path, int pathCount, Vector3* outPoints,
                                  uint8_t* outFlags, NavPolygonRef* outRefs, int& outCount,
                                  int maxPoints) const;

    // ---- local movement, rays and walls ----
    NavResultCode slideAlongSurface(NavPolygonRef startRef, const Vector3& startPosition,
                                    const Vector3& endPosition, const NavCostFilter& filter,
                                    Vector3& outPosition, NavPolygonRef* outVisited, int& outVisitedCount,
                                    int maxVisited);
    NavResultCode castRayThroughPolygons(NavPolygonRef startRef, const Vector3& start, const Vector3& end,
                                         const NavCostFilter& filter, float& outT, Vector3& outHitPosition,
                                         Vector3& outHitNormal, NavPolygonRef* outPath, int* outPathCount,
                                         int maxPath) const;
    NavResultCode castRayWithCost(NavPolygonRef startRef, const Vector3& start, const Vector3& end,
                                  const NavCostFilter& filter, float& outT, Vector3* outHitNormal,
                                  uint32_t& outFlags, float* outCost, float* outHeight) const;
    NavResultCode nearestWall(NavPolygonRef startRef, const Vector3& centre, const NavCostFilter& filter,
                              uint32_t& outFlags, Vector3& outHitNormal, Vector3& outHitPosition);
    NavResultCode collectLocalNeighbourhood(NavPolygonRef startRef, const Vector3& centre, float radius,
                                            const NavCostFilter& filter, NavPolygonRef* outRefs,
                                            NavPolygonRef* outParents, int& outCount, int maxResult);

private:
    struct PathState {
        NavResultCode status = kNavFailure;
        NavSearchNode* lastBestNode = nullptr;
        float lastBestHeuristic = 0;
        NavPolygonRef startRef = 0;
        NavPolygonRef endRef = 0;
        Vector3 startPosition{0, 0, 0};
        Vector3 endPosition{0, 0, 0};
        NavCostFilter filter;
    };
    struct SearchStep;
    void visitNeighbour(const SearchStep& step, NavPolygonRef target);
    float pathHeuristic(NavPolygonRef target) const;
    NavResultCode writePathFrom(NavSearchNode* last, NavPolygonRef* outPath, int& outCount, int maxPath);
    void improveSmallNode(NavPolygonRef ref, float cost, NavSearchNode* parent, int edge);

    const NavMesh* m_mesh = nullptr;
    const NavMeshHeightSampler* m_heightSampler = nullptr;
    PathState m_path;
    NavSearchNodePool m_smallPool;
    NavSearchNodePool m_nodePool;
    NavOpenList m_openList;
    // The path search's heuristic of each main-pool node, by node index: it depends only on the node's
    // polygon and the end position, so it is computed once, when the node is first reached.
    float* m_heuristics = nullptr;
    bool m_hasMainPool = false;
};

NavMeshSearch* createNavMeshSearch(const NavMesh* mesh, int32_t maxNodes);
void destroyNavMeshSearch(NavMeshSearch* query);

} // namespace vireo
