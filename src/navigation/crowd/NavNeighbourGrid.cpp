// The neighbour grid (a spatial hash of the boxes agents and obstacles may sweep soon), the neighbour
// search of the sense stage, and the nearby-wall set.
//
// Cell coordinates are 32-bit and clamped before conversion: far from the origin a 16-bit cell number
// would wrap, and agents there would lose every neighbour.
#include "navigation/crowd/NavCrowdSteps.h"

#include "navigation/mesh/NavGeometry.h"

#include <climits>
#include <cmath>
#include <new>

namespace vireo {

namespace {

constexpr int kNavNeighbourQueryIds = 64;
constexpr int kNavWallPolygons = 16;
constexpr int kNavWallSegmentsPerPolygon = 18;

// floor(v), converted to an integer within a range every cell loop can step through without overflow.
int32_t navGridCell(float v) {
    const float cell = std::floor(v);
    constexpr float kLimit = 1.0e9f;
    if (!(cell > -kLimit)) {
        return -1000000000;
    }
    if (cell > kLimit) {
        return 1000000000;
    }
    return static_cast<int32_t>(cell);
}

// The ids a query has written, with a small open-addressed set of them beside the output so that an item
// met again in a later cell is found in constant time, not by a scan of every id written before. Past
// kNavGridSeenSlots / 2 ids (more than the neighbour search asks for) the set is full and the scan takes
// over.
constexpr int kNavGridSeenSlots = 128;

class NavGridWrittenIds {
public:
    NavGridWrittenIds(uint16_t* out, int capacity) : m_out(out), m_capacity(capacity) {
        for (uint16_t& slot : m_slots) {
            slot = kNavGridNone;
        }
    }
    // False when id was written already.
    bool add(uint16_t id) {
        if (m_count < kNavGridSeenSlots / 2) {
            uint32_t at = (id * 2654435761u >> 25) & (kNavGridSeenSlots - 1);
            for (; m_slots[at] != kNavGridNone; at = (at + 1) & (kNavGridSeenSlots - 1)) {
                if (m_slots[at] == id) {
                    return false;
                }
            }
            m_slots[at] = id;
        } else {
            for (int k = 0; k < m_count; ++k) {
                if (m_out[k] == id) {
                    return false;
                }
            }
        }
        m_out[m_count++] = id;
        return true;
    }
    bool full() const { return m_count >= m_capacity; }
    int count() const { return m_count; }

private:
    uint16_t* m_out;
    int m_capacity;
    int m_count = 0;
    uint16_t m_slots[kNavGridSeenSlots];
};

} // namespace

NavNeighbourGrid* createNeighbourGrid() {
    void* memory = allocateNavigation(sizeof(NavNeighbourGrid));
    return memory != nullptr ? new (memory) NavNeighbourGrid() : nullptr;
}

void destroyNeighbourGrid(NavNeighbourGrid* grid) {
    if (grid != nullptr) {
        grid->release();
        grid->~NavNeighbourGrid();
        freeNavigation(grid);
    }
}

bool NavNeighbourGrid::init(int32_t capacity) {
    if (capacity > kNavGridMaxItems) {
        capacity = kNavGridMaxItems;
    }
    if (capacity < 1) {
        capacity = 1;
    }
    int32_t buckets = 1;
    while (buckets < capacity) {
        buckets <<= 1;
    }
    void* bucketMemory = reallocateNavigation(m_buckets, static_cast<size_t>(buckets) * sizeof(uint16_t));
    if (bucketMemory == nullptr) {
        return false;
    }
    m_buckets = static_cast<uint16_t*>(bucketMemory);
    m_bucketCount = buckets;
    void* entryMemory = reallocateNavigation(m_entries, static_cast<size_t>(capacity) * sizeof(NavGridEntry));
    if (entryMemory == nullptr) {
        return false;
    }
    m_entries = static_cast<NavGridEntry*>(entryMemory);
    m_entryCapacity = capacity;
    clear(1.0f, 1.0f);
    return true;
}

void NavNeighbourGrid::release() {
    freeNavigation(m_buckets);
    freeNavigation(m_entries);
    m_buckets = nullptr;
    m_entries = nullptr;
    m_bucketCount = 0;
    m_entryCapacity = 0;
    m_entryCount = 0;
}

void NavNeighbourGrid::clear(float cellWidth, float cellDepth) {
    for (int32_t i = 0; i < m_bucketCount; ++i) {
        m_buckets[i] = kNavGridNone;
    }
    m_minCellX = INT32_MAX;
    m_minCellZ = INT32_MAX;
    m_maxCellX = INT32_MIN;
    m_maxCellZ = INT32_MIN;
    m_entryCount = 0;
    m_inverseCellWidth = cellWidth > 0 ? 1.0f / cellWidth : 1.0f;
    m_inverseCellDepth = cellDepth > 0 ? 1.0f / cellDepth : 1.0f;
}

uint32_t NavNeighbourGrid::bucketOf(int32_t x, int32_t z) const {
    const uint32_t h = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(z) * 19349663u);
    return h & static_cast<uint32_t>(m_bucketCount - 1);
}

void NavNeighbourGrid::insert(uint16_t item, float minX, float minZ, float maxX, float maxZ) {
    const int32_t x0 = navGridCell(minX * m_inverseCellWidth);
    const int32_t z0 = navGridCell(minZ * m_inverseCellDepth);
    const int32_t x1 = navGridCell(maxX * m_inverseCellWidth);
    const int32_t z1 = navGridCell(maxZ * m_inverseCellDepth);
    m_minCellX = x0 < m_minCellX ? x0 : m_minCellX;
    m_minCellZ = z0 < m_minCellZ ? z0 : m_minCellZ;
    m_maxCellX = x1 > m_maxCellX ? x1 : m_maxCellX;
    m_maxCellZ = z1 > m_maxCellZ ? z1 : m_maxCellZ;
    for (int32_t z = z0; z <= z1; ++z) {
        for (int32_t x = x0; x <= x1; ++x) {
            if (m_entryCount >= m_entryCapacity) {
                return;
            }
            const uint32_t h = bucketOf(x, z);
            NavGridEntry& entry = m_entries[m_entryCount];
            entry = NavGridEntry{item, m_buckets[h], x, z};
            m_buckets[h] = static_cast<uint16_t>(m_entryCount);
            ++m_entryCount;
        }
    }
}

int NavNeighbourGrid::query(float minX, float minZ, float maxX, float maxZ, uint16_t* outIds, int capacity,
                            uint32_t flags) const {
    int32_t x0 = navGridCell(minX * m_inverseCellWidth);
    int32_t z0 = navGridCell(minZ * m_inverseCellDepth);
    int32_t x1 = navGridCell(maxX * m_inverseCellWidth);
    int32_t z1 = navGridCell(maxZ * m_inverseCellDepth);
    x0 = x0 > m_minCellX ? x0 : m_minCellX;
    z0 = z0 > m_minCellZ ? z0 : m_minCellZ;
    x1 = x1 < m_maxCellX ? x1 : m_maxCellX;
    z1 = z1 < m_maxCellZ ? z1 : m_maxCellZ;
    if (x0 > x1 || z0 > z1 || capacity <= 0) {
        return 0;
    }
    if (x0 == x1 && z0 == z1) {
        int written = 0;
        for (uint16_t e = m_buckets[bucketOf(x0, z0)]; e != kNavGridNone && written < capacity;
             e = m_entries[e].next) {
            if (m_entries[e].cellX == x0 && m_entries[e].cellZ == z0) {
                outIds[written++] = m_entries[e].item;
            }
        }
        return written;
    }
    const bool reverseX = (flags & kNavGridQueryReverseX) != 0;
    const bool reverseZ = (flags & kNavGridQueryReverseZ) != 0;
    NavGridWrittenIds written(outIds, capacity);
    for (int64_t row = 0; row <= int64_t{z1} - z0; ++row) {
        const int32_t z = static_cast<int32_t>(reverseZ ? z1 - row : z0 + row);
        for (int64_t column = 0; column <= int64_t{x1} - x0; ++column) {
            const int32_t x = static_cast<int32_t>(reverseX ? x1 - column : x0 + column);
            for (uint16_t e = m_buckets[bucketOf(x, z)]; e != kNavGridNone; e = m_entries[e].next) {
                const NavGridEntry& entry = m_entries[e];
                // An item has one entry per cell, so only an earlier cell can have written it.
                if (entry.cellX == x && entry.cellZ == z && written.add(entry.item) && written.full()) {
                    return written.count();
                }
            }
        }
    }
    return written.count();
}

void queryBoxOfMover(float outBox[4], const Vector3& position, const Vector3& velocity, float radius) {
    const float ax = position.x + velocity.x * kNavNeighbourLookAhead;
    const float az = position.z + velocity.z * kNavNeighbourLookAhead;
    outBox[0] = (position.x < ax ? position.x : ax) - radius;
    outBox[1] = (position.z < az ? position.z : az) - radius;
    outBox[2] = (position.x > ax ? position.x : ax) + radius;
    outBox[3] = (position.z > az ? position.z : az) + radius;
}

// ---- filling the grid ----

void NavCrowd::sizeNeighbourGrid(int32_t n, int32_t m) {
    float w = 0;
    float d = 0;
    auto widen = [&](float radius, const Vector3& velocity) {
        const float cw = kNavNeighbourLookAhead * radius + kNavNeighbourLookAhead * std::fabs(velocity.x);
        const float cd = kNavNeighbourLookAhead * radius + kNavNeighbourLookAhead * std::fabs(velocity.z);
        w = cw > w ? cw : w;
        d = cd > d ? cd : d;
    };
    for (int32_t k = 0; k < n; ++k) {
        const NavCrowdAgent& agent = m_agents[m_activeAgents[k]];
        widen(agent.settings.radius, agent.velocity);
    }
    for (int32_t j = 0; j < m; ++j) {
        const NavCrowdObstacle& obstacle = m_obstacles[m_activeObstacles[j]];
        widen(obstacle.radius, obstacle.velocity);
    }
    m_grid->clear(w, d);
}

void NavCrowd::fillNeighbourGrid(int32_t n, int32_t m) {
    m_neighbourAgentItems = 0;
    m_neighbourItemCount = 0;
    if (n + m > m_neighbourItemCapacity) {
        void* grown =
            reallocateNavigation(m_neighbourItems, static_cast<size_t>(n + m) * sizeof(NavNeighbourItem));
        if (grown == nullptr) {
            // Without the items' copies the grid stays empty: no agent senses neighbours this update.
            return;
        }
        m_neighbourItems = static_cast<NavNeighbourItem*>(grown);
        m_neighbourItemCapacity = n + m;
    }
    float box[4];
    for (int32_t k = 0; k < n; ++k) {
        const NavCrowdAgent& agent = m_agents[m_activeAgents[k]];
        const NavCrowdAgentSettings& settings = agent.settings;
        m_neighbourItems[k] = NavNeighbourItem{agent.position, agent.velocity, settings.radius,
                                               agent.position.y + settings.height, settings.priority};
        queryBoxOfMover(box, agent.position, agent.velocity, settings.radius);
        m_grid->insert(static_cast<uint16_t>(k), box[0], box[1], box[2], box[3]);
    }
    for (int32_t j = 0; j < m; ++j) {
        const NavCrowdObstacle& obstacle = m_obstacles[m_activeObstacles[j]];
        m_neighbourItems[n + j] = NavNeighbourItem{obstacle.position, obstacle.velocity, obstacle.radius,
                                                   obstacle.position.y + obstacle.height, INT32_MAX};
        queryBoxOfMover(box, obstacle.position, obstacle.velocity, obstacle.radius);
        m_grid->insert(static_cast<uint16_t>(n + j), box[0], box[1], box[2], box[3]);
    }
    m_neighbourAgentItems = n;
    m_neighbourItemCount = n + m;
}

// ---- neighbours ----

namespace {

// The kNavMaxNeighbours candidates with the smallest keys, in ascending key order, into the agent's list:
// each candidate's rank is the number of candidates before it in that order (smaller keys, and equal keys
// that came earlier), and the ones ranked below kNavMaxNeighbours go straight to their places. Every
// comparison is made, none is branched on: which candidate displaces which follows the crowd's motion.
void keepSmallestKeys(const NavNeighbour* candidates, int count, NavCrowdAgent& agent) {
    NavNeighbour placed[kNavMaxNeighbours + 1];
    for (int i = 0; i < count; ++i) {
        const float key = candidates[i].key;
        int rank = 0;
        for (int j = 0; j < i; ++j) {
            rank += candidates[j].key <= key ? 1 : 0;
        }
        for (int j = i + 1; j < count; ++j) {
            rank += candidates[j].key < key ? 1 : 0;
        }
        placed[rank < kNavMaxNeighbours ? rank : kNavMaxNeighbours] = candidates[i];
    }
    const int kept = count < kNavMaxNeighbours ? count : kNavMaxNeighbours;
    for (int k = 0; k < kept; ++k) {
        agent.neighbours[k] = placed[k];
    }
    agent.neighbourCount = kept;
}

} // namespace

void gatherNeighbours(NavCrowdAgent& agent, const NavCrowdUpdateContext& context) {
    agent.neighbourCount = 0;
    if (agent.state == kNavAgentTraversing || (agent.settings.behaviourFlags & kNavAgentAvoids) == 0 ||
        context.grid == nullptr) {
        return;
    }
    float box[4];
    queryBoxOfMover(box, agent.position, agent.velocity, agent.settings.radius);
    const uint32_t flags = (agent.velocity.x < 0 ? kNavGridQueryReverseX : 0u) |
                           (agent.velocity.z < 0 ? kNavGridQueryReverseZ : 0u);
    uint16_t ids[kNavNeighbourQueryIds];
    const int idCount =
        context.grid->query(box[0], box[1], box[2], box[3], ids, kNavNeighbourQueryIds, flags);
    // Every id's tests are worked out first, each into its own slot, and the kept ones gathered after: a
    // candidate list appended to in the same loop would make each id's store wait for the division and
    // square root of the one before, and which ids pass follows the crowd's motion, too irregular for
    // branches to guess.
    float keys[kNavNeighbourQueryIds];
    uint8_t kept[kNavNeighbourQueryIds];
    const int32_t self = static_cast<int32_t>(&agent - context.agents);
    const Vector3 position = agent.position;
    const Vector3 velocity = agent.velocity;
    const float radius = agent.settings.radius;
    const int32_t priority = agent.settings.priority;
    const float bottom = position.y;
    const float top = position.y + agent.settings.height;
    for (int i = 0; i < idCount; ++i) {
        const int32_t id = ids[i];
        const bool inItems = id < context.neighbourItemCount;
        const bool isAgent = id < context.neighbourAgentItems;
        const NavNeighbourItem& other = context.neighbourItems[inItems ? id : 0];
        const bool isSelf = isAgent && context.activeAgents[isAgent ? id : 0] == self;
        const float dx = other.position.x - position.x;
        const float dz = other.position.z - position.z;
        const float dist = std::sqrt(dx * dx + dz * dz);
        const float gap = dist - other.radius - radius;
        const float closing = (velocity.x - other.velocity.x) * dx + (velocity.z - other.velocity.z) * dz;
        const bool touching = !(gap > kNavEpsilon);
        // Moving apart gives a negative key, standing still beside each other an infinite one.
        const float key = touching ? 0.0f : dist * gap / closing;
        const bool overlapping = !(other.position.y > top) & !(bottom > other.top);
        keys[i] = key;
        kept[i] = static_cast<uint8_t>(inItems & !isSelf & (other.priority >= priority) & overlapping &
                                       (touching | ((key >= 0) & !(key > kNavNeighbourHorizon))));
    }
    NavNeighbour candidates[kNavNeighbourQueryIds];
    int candidateCount = 0;
    for (int i = 0; i < idCount; ++i) {
        candidates[candidateCount] = NavNeighbour{ids[i], keys[i]};
        candidateCount += kept[i];
    }
    keepSmallestKeys(candidates, candidateCount, agent);
}

// ---- nearby walls ----

void NavNearbyWalls::clear() {
    centre = Vector3{kNavLargeValue, kNavLargeValue, kNavLargeValue};
    wallCount = 0;
}

void NavNearbyWalls::insertWall(float distance, const Vector3& start, const Vector3& end) {
    const NavWallSegment segment{start, end, distance};
    if (wallCount == 0) {
        segments[0] = segment;
    } else if (distance >= segments[wallCount - 1].distance) {
        if (wallCount >= kNavMaxNearbyWalls) {
            return;
        }
        segments[wallCount] = segment;
    } else {
        int i = 0;
        while (i < wallCount && distance > segments[i].distance) {
            ++i;
        }
        const int last = wallCount < kNavMaxNearbyWalls ? wallCount : kNavMaxNearbyWalls - 1;
        for (int k = last; k > i; --k) {
            segments[k] = segments[k - 1];
        }
        segments[i] = segment;
    }
    wallCount = wallCount + 1 < kNavMaxNearbyWalls ? wallCount + 1 : kNavMaxNearbyWalls;
}

void NavNearbyWalls::refresh(NavPolygonRef ref, const Vector3& position, float range, NavMeshSearch& query,
                             const NavCostFilter& filter) {
    if (ref == 0) {
        clear();
        return;
    }
    centre = position;
    wallCount = 0;
    NavPolygonRef polygons[kNavWallPolygons];
    int polygonCount = 0;
    query.collectLocalNeighbourhood(ref, position, range, filter, polygons, nullptr, polygonCount,
                                    kNavWallPolygons);
    const NavMesh& mesh = *query.mesh();
    for (int p = 0; p < polygonCount; ++p) {
        Vector3 segmentEnds[2 * kNavWallSegmentsPerPolygon];
        NavPolygonRef neighbours[kNavWallSegmentsPerPolygon];
        int segmentCount = 0;
        query.polygonWallSegments(polygons[p], filter, segmentEnds, neighbours, segmentCount,
                                  kNavWallSegmentsPerPolygon);
        for (int s = 0; s < segmentCount; ++s) {
            if (neighbours[s] != 0) {
                // A portal into a polygon the agent may not enter is a wall too.
                const NavMeshTile* tile;
                const NavMeshPolygon* polygon;
                if (navSucceeded(mesh.resolvePolygonRef(neighbours[s], &tile, &polygon)) &&
                    (polygon->flags & filter.allowedAreaMask) != 0) {
                    continue;
                }
            }
            float t = 0;
            const float d =
                distanceSquaredToSegmentXZ(position, segmentEnds[2 * s], segmentEnds[2 * s + 1], t);
            if (d <= range * range) {
                insertWall(d, segmentEnds[2 * s], segmentEnds[2 * s + 1]);
            }
        }
    }
}

void NavCrowd::refreshNearbyWalls(NavCrowdAgent& agent, NavMeshSearch& query) const {
    if (agent.state == kNavAgentTraversing || (agent.settings.behaviourFlags & kNavAgentAvoids) == 0) {
        return;
    }
    const NavCorridor& corridor = agent.corridor;
    if (corridor.firstPolygon() == corridor.lastPolygon() ||
        (agent.cornerCount > 0 && (agent.cornerMarks[0] & (kNavCornerEnd | kNavCornerOffMesh)) != 0)) {
        agent.nearbyWalls.clear();
        return;
    }
    const Vector3& v = agent.velocity;
    const float range = 2 * std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z) + agent.settings.radius;
    const float reach = range * kNavWallRefreshFactor;
    const float dx = agent.nearbyWalls.centre.x - agent.position.x;
    const float dz = agent.nearbyWalls.centre.z - agent.position.z;
    if (dx * dx + dz * dz >= reach * reach) {
        const int32_t slot = static_cast<int32_t>(&agent - m_agents);
        agent.nearbyWalls.refresh(corridor.firstPolygon(), agent.position, range, query, m_filters[slot]);
    }
}

} // namespace vireo
