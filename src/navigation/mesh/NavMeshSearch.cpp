// The query filter, the search-node pools with their reference hash, the open list and the query
// object's set-up.

#include "navigation/mesh/NavMeshSearch.h"

#include <cstring>
#include <new>

namespace vireo {

// ---- filter ----

NavCostFilter::NavCostFilter() : allowedAreaMask(0xFFFFFFFFu) {
    for (float& cost : areaCosts) {
        cost = 1.0f;
    }
}

// The ref is resolved without any check, so it must already be known to name a polygon;
// beginPathSearch validates the start ref before it calls this. Refs that may name a run-time link
// go through linkPassesFilter instead.
bool NavCostFilter::passes(NavPolygonRef ref, const NavMesh& mesh) const {
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    mesh.resolvePolygonRefUnchecked(ref, &tile, &polygon);
    return (polygon->flags & allowedAreaMask) != 0;
}

float polygonTravelCost(NavPolygonRef ref, const NavMesh& mesh, const float* areaCosts) {
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (navSucceeded(mesh.resolvePolygonRef(ref, &tile, &polygon))) {
        const NavMeshOffMeshLink* link;
        // The override is looked up for off-mesh polygons only; a link that carries
        // kNavNoCostOverride falls through to the cost of the polygon's area.
        if (polygon->kind() == kNavPolygonKindOffMesh && mesh.offMeshLinkOfRef(ref, &link, nullptr) &&
            link->costFactor != kNavNoCostOverride) {
            return link->costFactor;
        }
        return areaCosts[polygon->area()];
    }
    if (const NavDynamicLink* link = mesh.dynamicLinkOfRef(ref)) {
        return link->costFactor != kNavNoCostOverride ? link->costFactor : areaCosts[link->area];
    }
    return kNavFarAway;
}

// Tile polygons are tried first, then run-time links. A run-time link must also have at least a
// first connection, so one that is joined to nothing is never entered, whatever its area flags
// say.
bool NavMeshSearch::linkPassesFilter(NavPolygonRef ref, const NavCostFilter& filter) const {
    const NavMeshTile* tile;
    const NavMeshPolygon* polygon;
    if (navSucceeded(m_mesh->resolvePolygonRef(ref, &tile, &polygon))) {
        return (polygon->flags & filter.allowedAreaMask) != 0;
    }
    if (const NavDynamicLink* link = m_mesh->dynamicLinkOfRef(ref)) {
        return (link->areaFlags & filter.allowedAreaMask) != 0 && link->firstConnection >= 0;
    }
    return false;
}

// ---- node pool ----

namespace {

// Callers keep only the low bits of the result, so the shifts and adds must carry differences in
// the high bits of a ref down into them. The unsigned arithmetic wraps by design.
uint32_t searchHashRef(NavPolygonRef r) {
    uint32_t a = r;
    a += ~(a << 15);
    a ^= (a >> 10);
    a += (a << 3);
    a ^= (a >> 6);
    a += ~(a << 11);
    a ^= (a >> 16);
    return a;
}

// Gives the smallest power of two not below v, and 1 for v of 1 or less: 250 gives 256, 256 stays
// 256.
int32_t searchNextPowerOfTwo(int32_t v) {
    int32_t p = 1;
    while (p < v) {
        p <<= 1;
    }
    return p;
}

} // namespace

bool NavSearchNodePool::init(int32_t maxNodes, int32_t hashSize) {
    release();
    // With at most 65535 nodes the largest index is 65534, which fits uint16_t and leaves 0xFFFF
    // free as kNavNoNode. The power of two lets a bucket be picked with a mask of hashSize - 1.
    if (maxNodes <= 0 || maxNodes > 65535 || hashSize <= 0 || (hashSize & (hashSize - 1)) != 0) {
        return false;
    }
    m_nodes = static_cast<NavSearchNode*>(
        allocateNavigation(sizeof(NavSearchNode) * static_cast<size_t>(maxNodes)));
    m_next = static_cast<uint16_t*>(allocateNavigation(sizeof(uint16_t) * static_cast<size_t>(maxNodes)));
    m_first = static_cast<uint16_t*>(allocateNavigation(sizeof(uint16_t) * static_cast<size_t>(hashSize)));
    if (m_nodes == nullptr || m_next == nullptr || m_first == nullptr) {
        release();
        return false;
    }
    std::memset(static_cast<void*>(m_nodes), 0, sizeof(NavSearchNode) * static_cast<size_t>(maxNodes));
    m_maxNodes = maxNodes;
    m_hashSize = hashSize;
    // Needs m_hashSize to be set already, since it fills that many bucket heads. m_next needs no
    // filling: obtain writes an entry before any chain leads to it.
    clear();
    return true;
}

void NavSearchNodePool::release() {
    freeNavigation(m_nodes);
    freeNavigation(m_next);
    freeNavigation(m_first);
    m_nodes = nullptr;
    m_next = nullptr;
    m_first = nullptr;
    m_maxNodes = m_hashSize = m_nodeCount = 0;
}

// Only the bucket heads and the count are reset; the nodes keep their old contents until obtain
// hands them out again. Node pointers and indices from before a clear must therefore not be used
// after it.
void NavSearchNodePool::clear() {
    for (int32_t i = 0; i < m_hashSize; ++i) {
        m_first[i] = kNavNoNode;
    }
    m_nodeCount = 0;
}

NavSearchNode* NavSearchNodePool::find(NavPolygonRef ref) const {
    // A released pool has no bucket array to read, so it is answered here.
    if (m_hashSize == 0) {
        return nullptr;
    }
    for (uint16_t i = m_first[searchHashRef(ref) & static_cast<uint32_t>(m_hashSize - 1)]; i != kNavNoNode;
         i = m_next[i]) {
        if (m_nodes[i].ref == ref) {
            return &m_nodes[i];
        }
    }
    return nullptr;
}

// Nodes are handed out in index order and never given back singly. A new node has neither the open
// nor the closed bit, which is how visitNeighbour knows to fill in its position; until then the
// position is stale.
NavSearchNode* NavSearchNodePool::obtain(NavPolygonRef ref) {
    if (NavSearchNode* found = find(ref)) {
        return found;
    }
    if (m_nodeCount >= m_maxNodes) {
        return nullptr;
    }
    const uint16_t index = static_cast<uint16_t>(m_nodeCount++);
    NavSearchNode& node = m_nodes[index];
    node.ref = ref;
    node.bits = 0;
    node.cost = 0;
    node.total = 0;
    node.heapIndex = 0;
    const uint32_t bucket = searchHashRef(ref) & static_cast<uint32_t>(m_hashSize - 1);
    m_next[index] = m_first[bucket];
    m_first[bucket] = index;
    return &node;
}

// ---- open list ----

bool NavOpenList::init(int32_t capacity) {
    release();
    m_heap = static_cast<NavSearchNode**>(
        allocateNavigation(sizeof(NavSearchNode*) * (static_cast<size_t>(capacity) + 1)));
    if (m_heap == nullptr) {
        return false;
    }
    m_capacity = capacity;
    m_size = 0;
    return true;
}

void NavOpenList::release() {
    freeNavigation(m_heap);
    m_heap = nullptr;
    m_capacity = m_size = 0;
}

// Parents with a larger total slide down into the gap and the node is written once at the end.
// From slot 4 the way up is 1, then 0. The strict comparison leaves a node below a parent of equal
// total.
void NavOpenList::bubbleUp(int32_t i, NavSearchNode* node) {
    int32_t parent = (i - 1) / 2;
    while (i > 0 && node->total < m_heap[parent]->total) {
        place(i, m_heap[parent]);
        i = parent;
        parent = (i - 1) / 2;
    }
    place(i, node);
}

// The gap sinks to a leaf along the smaller children without looking at the node, then bubbleUp
// lifts the node to its place. Popping from totals 1, 3, 2, 5, 4 moves 2 to the root, puts 4 in
// slot 2 and leaves 2, 3, 4, 5.
void NavOpenList::trickleDown(int32_t i, NavSearchNode* node) {
    int32_t child = 2 * i + 1;
    while (child < m_size) {
        if (child + 1 < m_size && m_heap[child + 1]->total < m_heap[child]->total) {
            ++child;
        }
        place(i, m_heap[child]);
        i = child;
        child = 2 * i + 1;
    }
    bubbleUp(i, node);
}

bool NavOpenList::push(NavSearchNode* node) {
    if (m_size >= m_capacity) {
        return false;
    }
    bubbleUp(m_size, node);
    ++m_size;
    return true;
}

NavSearchNode* NavOpenList::pop() {
    if (m_size == 0) {
        return nullptr;
    }
    NavSearchNode* top = m_heap[0];
    // The size must shrink before trickleDown, so that the last slot, whose node is being moved,
    // is no longer taken for a child.
    --m_size;
    if (m_size > 0) {
        trickleDown(0, m_heap[m_size]);
    }
    return top;
}

void NavOpenList::modify(NavSearchNode* node) {
    const uint32_t i = node->heapIndex;
    // heapIndex outlives the node's stay in the heap and is 0 in a new node, so the slot must be
    // seen to hold this very node. Only upward moves are made: a total that rose would break the
    // heap order.
    if (i < static_cast<uint32_t>(m_size) && m_heap[i] == node) {
        bubbleUp(static_cast<int32_t>(i), node);
    }
}

// ---- query ----

NavMeshSearch::~NavMeshSearch() {
    freeNavigation(m_heuristics);
}

NavResultCode NavMeshSearch::init(const NavMesh* mesh, int32_t maxNodes) {
    m_mesh = mesh;
    m_hasMainPool = false;
    // The path state points at a node of the main pool, so it is dropped together with that pool.
    m_path = PathState{};
    m_nodePool.release();
    m_openList.release();
    freeNavigation(m_heuristics);
    m_heuristics = nullptr;
    if (mesh == nullptr || maxNodes < 0 || maxNodes > 65535) {
        return kNavFailure | kNavInvalidParam;
    }
    if (!m_smallPool.init(64, 32)) {
        return kNavFailure | kNavOutOfMemory;
    }
    if (maxNodes == 0) {
        return kNavSuccess;
    }
    m_heuristics = static_cast<float*>(allocateNavigation(sizeof(float) * static_cast<size_t>(maxNodes)));
    if (m_heuristics == nullptr ||
        !m_nodePool.init(maxNodes, searchNextPowerOfTwo(maxNodes / 4 > 0 ? maxNodes / 4 : 1)) ||
        !m_openList.init(maxNodes)) {
        return kNavFailure | kNavOutOfMemory;
    }
    m_hasMainPool = true;
    return kNavSuccess;
}

// The object is built in storage from allocateNavigation, so it must be ended with
// destroyNavMeshSearch, not with delete. That also works on a query whose init failed.
NavMeshSearch* createNavMeshSearch(const NavMesh* mesh, int32_t maxNodes) {
    void* memory = allocateNavigation(sizeof(NavMeshSearch));
    if (memory == nullptr) {
        return nullptr;
    }
    auto* query = new (memory) NavMeshSearch();
    if (navFailed(query->init(mesh, maxNodes))) {
        destroyNavMeshSearch(query);
        return nullptr;
    }
    return query;
}

void destroyNavMeshSearch(NavMeshSearch* query) {
    if (query != nullptr) {
        query->~NavMeshSearch();
        freeNavigation(query);
    }
}

} // namespace vireo
