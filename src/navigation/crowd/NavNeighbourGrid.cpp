// The neighbour grid (a spatial hash of the boxes agents and obstacles may sweep soon), the neighbour
// search of the sense stage, and the nearby-wall set.
//
// Cell coordinates are 32-bit and clamped before conversion: far from the origin a 16-bit cell number
// would wrap, and agents there would lose every neighbour.
#include "navigation/crowd/NavCrowdSteps.h"

#include "navigation/mesh/NavGeometry.h"

#include <emmintrin.h>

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

// True when item is among the first count ids of out: the check for an item inserted only in part, whose
// entries cannot tell which cell a query meets first.
bool navGridWrittenBefore(const uint16_t* out, int count, uint16_t item) {
    for (int k = 0; k < count; ++k) {
        if (out[k] == item) {
            return true;
        }
    }
    return false;
}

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
    void* packedMemory =
        reallocateNavigation(m_packedEntries, static_cast<size_t>(capacity) * sizeof(NavGridEntry));
    if (packedMemory != nullptr) {
        m_packedEntries = static_cast<NavGridEntry*>(packedMemory);
    }
    void* runMemory = reallocateNavigation(m_runs, static_cast<size_t>(buckets) * sizeof(BucketRun));
    if (runMemory != nullptr) {
        m_runs = static_cast<BucketRun*>(runMemory);
    }
    void* usedMemory = reallocateNavigation(m_usedBuckets, static_cast<size_t>(capacity) * sizeof(uint16_t));
    if (usedMemory != nullptr) {
        m_usedBuckets = static_cast<uint16_t*>(usedMemory);
    }
    void* cellEntryMemory =
        reallocateNavigation(m_cellEntries, static_cast<size_t>(capacity) * sizeof(uint32_t));
    if (cellEntryMemory != nullptr) {
        m_cellEntries = static_cast<uint32_t*>(cellEntryMemory);
    }
    if (packedMemory == nullptr || runMemory == nullptr || usedMemory == nullptr ||
        cellEntryMemory == nullptr) {
        return false;
    }
    clear(1.0f, 1.0f);
    return true;
}

void NavNeighbourGrid::release() {
    freeNavigation(m_buckets);
    freeNavigation(m_entries);
    freeNavigation(m_packedEntries);
    freeNavigation(m_runs);
    freeNavigation(m_usedBuckets);
    freeNavigation(m_cellStarts);
    freeNavigation(m_cellEntries);
    m_cellStarts = nullptr;
    m_cellEntries = nullptr;
    m_cellStartCapacity = 0;
    m_dense = false;
    m_buckets = nullptr;
    m_entries = nullptr;
    m_packedEntries = nullptr;
    m_runs = nullptr;
    m_usedBuckets = nullptr;
    m_usedBucketCount = 0;
    m_packed = false;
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
    m_usedBucketCount = 0;
    m_packed = false;
    m_dense = false;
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
    m_packed = false;
    m_dense = false;
    const int32_t first = m_entryCount;
    for (int32_t z = z0; z <= z1; ++z) {
        for (int32_t x = x0; x <= x1; ++x) {
            if (m_entryCount >= m_entryCapacity) {
                // Only partly inserted: the entries it has cannot say which cell a query meets first.
                for (int32_t e = first; e < m_entryCount; ++e) {
                    m_entries[e].edges = kNavGridEdgeUnknown;
                }
                return;
            }
            const uint32_t h = bucketOf(x, z);
            const uint8_t edges =
                static_cast<uint8_t>((x == x0 ? kNavGridEdgeMinX : 0) | (x == x1 ? kNavGridEdgeMaxX : 0) |
                                     (z == z0 ? kNavGridEdgeMinZ : 0) | (z == z1 ? kNavGridEdgeMaxZ : 0));
            if (m_buckets[h] == kNavGridNone) {
                m_usedBuckets[m_usedBucketCount++] = static_cast<uint16_t>(h);
            }
            NavGridEntry& entry = m_entries[m_entryCount];
            entry = NavGridEntry{item, m_buckets[h], x, z, edges};
            m_buckets[h] = static_cast<uint16_t>(m_entryCount);
            ++m_entryCount;
        }
    }
}

void NavNeighbourGrid::pack() {
    if (packDense()) {
        m_packed = true;
        m_dense = true;
        return;
    }
    int32_t at = 0;
    for (int32_t b = 0; b < m_usedBucketCount; ++b) {
        const uint16_t h = m_usedBuckets[b];
        const int32_t start = at;
        for (uint16_t e = m_buckets[h]; e != kNavGridNone; e = m_entries[e].next) {
            m_packedEntries[at++] = m_entries[e];
        }
        m_runs[h] = BucketRun{static_cast<uint16_t>(start), static_cast<uint16_t>(at - start)};
    }
    m_packed = true;
}

// The dense form, when the items' rectangle is small enough and its cell starts can be had; false leaves
// the grid to the bucket runs.
bool NavNeighbourGrid::packDense() {
    if (m_entryCount == 0 || m_cellEntries == nullptr) {
        return false;
    }
    const int64_t columns = int64_t{m_maxCellX} - m_minCellX + 1;
    const int64_t rows = int64_t{m_maxCellZ} - m_minCellZ + 1;
    if (columns <= 0 || rows <= 0 ||
        columns * rows > kNavGridDenseCellsPerEntry * m_entryCapacity + kNavGridDenseExtraCells) {
        return false;
    }
    const int64_t cells = columns * rows;
    // Two more than the cells: counted one place ahead, the starts end as each cell's first entry.
    const int64_t starts = cells + 2;
    if (starts > m_cellStartCapacity) {
        void* grown = reallocateNavigation(m_cellStarts, static_cast<size_t>(starts) * sizeof(uint32_t));
        if (grown == nullptr) {
            return false;
        }
        m_cellStarts = static_cast<uint32_t*>(grown);
        m_cellStartCapacity = starts;
    }
    for (int64_t c = 0; c < starts; ++c) {
        m_cellStarts[c] = 0;
    }
    auto cellOf = [&](const NavGridEntry& entry) {
        return (int64_t{entry.cellZ} - m_minCellZ) * columns + (int64_t{entry.cellX} - m_minCellX);
    };
    for (int32_t e = 0; e < m_entryCount; ++e) {
        ++m_cellStarts[cellOf(m_entries[e]) + 2];
    }
    for (int64_t c = 2; c < starts; ++c) {
        m_cellStarts[c] += m_cellStarts[c - 1];
    }
    // Newest first, as a chain holds them; each cell's start moves on to the next cell's.
    for (int32_t e = m_entryCount - 1; e >= 0; --e) {
        const NavGridEntry& entry = m_entries[e];
        m_cellEntries[m_cellStarts[cellOf(entry) + 1]++] = uint32_t{entry.item} | uint32_t{entry.edges} << 16;
    }
    m_denseColumns = static_cast<int32_t>(columns);
    return true;
}

// The dense form's query: the visit of visitCells over the cells' own runs, without comparing cells.
int NavNeighbourGrid::queryDense(int32_t x0, int32_t z0, int32_t x1, int32_t z1, uint16_t* outIds,
                                 int capacity, uint32_t flags) const {
    const bool reverseX = (flags & kNavGridQueryReverseX) != 0;
    const bool reverseZ = (flags & kNavGridQueryReverseZ) != 0;
    const uint32_t nearX = reverseX ? kNavGridEdgeMaxX : kNavGridEdgeMinX;
    const uint32_t nearZ = reverseZ ? kNavGridEdgeMaxZ : kNavGridEdgeMinZ;
    const int32_t firstX = reverseX ? x1 : x0;
    const int32_t firstZ = reverseZ ? z1 : z0;
    const int32_t columns = x1 - x0 + 1;
    const int32_t rows = z1 - z0 + 1;
    int written = 0;
    for (int32_t row = 0; row < rows; ++row) {
        const int32_t z = reverseZ ? z1 - row : z0 + row;
        // A row's near edge counts for every item on the query's first row.
        const uint32_t rowEdges = z == firstZ ? nearZ : 0u;
        const int64_t rowBase = (int64_t{z} - m_minCellZ) * m_denseColumns - m_minCellX;
        for (int32_t column = 0; column < columns; ++column) {
            const int32_t x = reverseX ? x1 - column : x0 + column;
            const uint32_t columnEdges = x == firstX ? nearX : 0u;
            const int64_t cell = rowBase + x;
            const uint32_t end = m_cellStarts[cell + 1];
            for (uint32_t k = m_cellStarts[cell]; k < end; ++k) {
                const uint32_t entry = m_cellEntries[k];
                const uint32_t edges = (entry >> 16) | rowEdges | columnEdges;
                const uint16_t item = static_cast<uint16_t>(entry);
                bool isNew = (edges & nearX) != 0 && (edges & nearZ) != 0;
                if ((edges & kNavGridEdgeUnknown) != 0) {
                    isNew = !navGridWrittenBefore(outIds, written, item);
                }
                outIds[written] = item;
                written += isNew ? 1 : 0;
                if (written >= capacity) {
                    return written;
                }
            }
        }
    }
    return written;
}

// Visits the cells of the range in the query's order and writes each item once, in the first cell the visit
// meets it: in each axis that is the query's first column (row) or the item's near edge, whichever comes
// later in the visiting order. visitEntries(h, entry) calls entry for every entry of bucket h, in chain
// order, and stops when entry answers false.
template <typename VisitEntries>
int NavNeighbourGrid::visitCells(int32_t x0, int32_t z0, int32_t x1, int32_t z1, uint16_t* outIds,
                                 int capacity, uint32_t flags, VisitEntries visitEntries) const {
    const bool reverseX = (flags & kNavGridQueryReverseX) != 0;
    const bool reverseZ = (flags & kNavGridQueryReverseZ) != 0;
    const uint8_t nearX = reverseX ? kNavGridEdgeMaxX : kNavGridEdgeMinX;
    const uint8_t nearZ = reverseZ ? kNavGridEdgeMaxZ : kNavGridEdgeMinZ;
    const int32_t firstX = reverseX ? x1 : x0;
    const int32_t firstZ = reverseZ ? z1 : z0;
    int written = 0;
    for (int64_t row = 0; row <= int64_t{z1} - z0; ++row) {
        const int32_t z = static_cast<int32_t>(reverseZ ? z1 - row : z0 + row);
        const bool firstRow = z == firstZ;
        for (int64_t column = 0; column <= int64_t{x1} - x0; ++column) {
            const int32_t x = static_cast<int32_t>(reverseX ? x1 - column : x0 + column);
            const bool firstColumn = x == firstX;
            const uint32_t h = bucketOf(x, z);
            if (m_buckets[h] == kNavGridNone) {
                continue;
            }
            visitEntries(h, [&](const NavGridEntry& entry) {
                if (entry.cellX != x || entry.cellZ != z) {
                    return true;
                }
                bool isNew =
                    (firstColumn || (entry.edges & nearX) != 0) && (firstRow || (entry.edges & nearZ) != 0);
                if ((entry.edges & kNavGridEdgeUnknown) != 0) {
                    isNew = !navGridWrittenBefore(outIds, written, entry.item);
                }
                outIds[written] = entry.item;
                written += isNew ? 1 : 0;
                return written < capacity;
            });
            if (written >= capacity) {
                return written;
            }
        }
    }
    return written;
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
    if (m_dense) {
        return queryDense(x0, z0, x1, z1, outIds, capacity, flags);
    }
    if (m_packed) {
        return visitCells(x0, z0, x1, z1, outIds, capacity, flags, [this](uint32_t h, auto&& entry) {
            const BucketRun run = m_runs[h];
            const NavGridEntry* entries = m_packedEntries + run.start;
            for (uint16_t k = 0; k < run.count && entry(entries[k]); ++k) {
            }
        });
    }
    return visitCells(x0, z0, x1, z1, outIds, capacity, flags, [this](uint32_t h, auto&& entry) {
        for (uint16_t e = m_buckets[h]; e != kNavGridNone && entry(m_entries[e]); e = m_entries[e].next) {
        }
    });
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

namespace {

bool agentSensesNeighbours(const NavCrowdAgent& agent) {
    return agent.state != kNavAgentTraversing && (agent.settings.behaviourFlags & kNavAgentAvoids) != 0;
}

} // namespace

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
        // Without the items' copies the grid stays empty: no agent senses neighbours this update.
        void* grown =
            reallocateNavigation(m_neighbourItems, static_cast<size_t>(n + m) * sizeof(NavNeighbourItem));
        if (grown == nullptr) {
            return;
        }
        m_neighbourItems = static_cast<NavNeighbourItem*>(grown);
        void* sensesGrown = reallocateNavigation(m_neighbourSenses, static_cast<size_t>(n + m));
        if (sensesGrown == nullptr) {
            return;
        }
        m_neighbourSenses = static_cast<uint8_t*>(sensesGrown);
        m_neighbourItemCapacity = n + m;
    }
    float box[4];
    for (int32_t k = 0; k < n; ++k) {
        const NavCrowdAgent& agent = m_agents[m_activeAgents[k]];
        const NavCrowdAgentSettings& settings = agent.settings;
        m_neighbourItems[k] = NavNeighbourItem{agent.position,
                                               agent.velocity.x,
                                               agent.velocity.z,
                                               settings.radius,
                                               agent.position.y + settings.height,
                                               settings.priority};
        m_neighbourSenses[k] = agentSensesNeighbours(agent) ? 1 : 0;
        queryBoxOfMover(box, agent.position, agent.velocity, settings.radius);
        m_grid->insert(static_cast<uint16_t>(k), box[0], box[1], box[2], box[3]);
    }
    for (int32_t j = 0; j < m; ++j) {
        const NavCrowdObstacle& obstacle = m_obstacles[m_activeObstacles[j]];
        m_neighbourItems[n + j] = NavNeighbourItem{obstacle.position,
                                                   obstacle.velocity.x,
                                                   obstacle.velocity.z,
                                                   obstacle.radius,
                                                   obstacle.position.y + obstacle.height,
                                                   INT32_MAX};
        queryBoxOfMover(box, obstacle.position, obstacle.velocity, obstacle.radius);
        m_grid->insert(static_cast<uint16_t>(n + j), box[0], box[1], box[2], box[3]);
    }
    m_grid->pack();
    m_neighbourAgentItems = n;
    m_neighbourItemCount = n + m;
}

// ---- neighbours ----

namespace {

// The kNavMaxNeighbours candidates with the smallest keys, in ascending key order, into the agent's list:
// each candidate's rank is the number of candidates before it in that order (smaller keys, and equal keys
// that came earlier), and the ones ranked below kNavMaxNeighbours go straight to their places. Every
// comparison is made, none is branched on: which candidate displaces which follows the crowd's motion.
// The ranks are counted four candidates at a time; keys holds count keys followed by +infinity up to a
// multiple of four (a kept key is finite, so the padding never ranks before one).
void keepSmallestKeys(const float* keys, const uint16_t* ids, int count, NavNeighbourList& list,
                      int32_t& listCount) {
    NavNeighbour placed[kNavMaxNeighbours + 1];
    const __m128i laneOffsets = _mm_setr_epi32(0, 1, 2, 3);
    for (int i = 0; i < count; ++i) {
        const __m128 key = _mm_set1_ps(keys[i]);
        const __m128i self = _mm_set1_epi32(i);
        __m128i rank = _mm_setzero_si128();
        for (int j = 0; j < count; j += 4) {
            const __m128 other = _mm_load_ps(keys + j);
            const __m128i before = _mm_cmpgt_epi32(self, _mm_add_epi32(_mm_set1_epi32(j), laneOffsets));
            // An earlier candidate ranks before this one when its key is not larger, a later one only when
            // its key is smaller.
            const __m128 ranksBefore =
                _mm_or_ps(_mm_and_ps(_mm_castsi128_ps(before), _mm_cmple_ps(other, key)),
                          _mm_andnot_ps(_mm_castsi128_ps(before), _mm_cmplt_ps(other, key)));
            rank = _mm_sub_epi32(rank, _mm_castps_si128(ranksBefore));
        }
        rank = _mm_add_epi32(rank, _mm_shuffle_epi32(rank, _MM_SHUFFLE(1, 0, 3, 2)));
        rank = _mm_add_epi32(rank, _mm_shuffle_epi32(rank, _MM_SHUFFLE(2, 3, 0, 1)));
        const int at = _mm_cvtsi128_si32(rank);
        placed[at < kNavMaxNeighbours ? at : kNavMaxNeighbours] = NavNeighbour{ids[i], keys[i]};
    }
    const int kept = count < kNavMaxNeighbours ? count : kNavMaxNeighbours;
    for (int k = 0; k < kept; ++k) {
        list.entries[k] = placed[k];
    }
    listCount = kept;
}

} // namespace

void gatherNeighbours(int32_t activeIndex, const NavCrowdUpdateContext& context) {
    const int32_t slot = context.activeAgents[activeIndex];
    int32_t& listCount = context.neighbourCounts[slot];
    listCount = 0;
    // The agent's own values, from its item when the grid holds it (the record's lines stay out of the
    // search), else from its record.
    NavNeighbourItem own;
    int32_t ownItem = -1;
    if (activeIndex < context.neighbourAgentItems) {
        if (context.neighbourSenses[activeIndex] == 0) {
            return;
        }
        own = context.neighbourItems[activeIndex];
        ownItem = activeIndex;
    } else {
        const NavCrowdAgent& agent = context.agents[slot];
        if (!agentSensesNeighbours(agent)) {
            return;
        }
        own = NavNeighbourItem{agent.position,
                               agent.velocity.x,
                               agent.velocity.z,
                               agent.settings.radius,
                               agent.position.y + agent.settings.height,
                               agent.settings.priority};
    }
    if (context.grid == nullptr || context.neighbourItemCount == 0) {
        return;
    }
    const Vector3 position = own.position;
    const Vector3 velocity{own.velocityX, 0.0f, own.velocityZ};
    float box[4];
    queryBoxOfMover(box, position, velocity, own.radius);
    const uint32_t flags =
        (velocity.x < 0 ? kNavGridQueryReverseX : 0u) | (velocity.z < 0 ? kNavGridQueryReverseZ : 0u);
    uint16_t ids[kNavNeighbourQueryIds];
    const int idCount =
        context.grid->query(box[0], box[1], box[2], box[3], ids, kNavNeighbourQueryIds, flags);
    // Every id's tests are worked out first, four ids at a time, and the kept ones gathered after: which
    // ids pass follows the crowd's motion, too irregular for branches to guess, and the square roots and
    // divisions of four ids cost about what one costs alone. Each lane computes exactly what the scalar
    // formulas give (the same operations in the same order, correctly rounded).
    alignas(16) float keys[kNavNeighbourQueryIds];
    uint8_t kept[kNavNeighbourQueryIds];
    const __m128 px = _mm_set1_ps(position.x);
    const __m128 pz = _mm_set1_ps(position.z);
    const __m128 vx = _mm_set1_ps(velocity.x);
    const __m128 vz = _mm_set1_ps(velocity.z);
    const __m128 radius = _mm_set1_ps(own.radius);
    const __m128 bottom = _mm_set1_ps(position.y);
    const __m128 top = _mm_set1_ps(own.top);
    const __m128 epsilon = _mm_set1_ps(kNavEpsilon);
    const __m128 horizon = _mm_set1_ps(kNavNeighbourHorizon);
    const __m128 zero = _mm_setzero_ps();
    const __m128i ownPriority = _mm_set1_epi32(own.priority);
    for (int i = 0; i < idCount; i += 4) {
        // Lanes past the ids read item 0 and are never kept. (Reading each item as two vectors and
        // transposing them costs more than these loads.)
        const NavNeighbourItem* lane[4];
        int32_t usable[4];
        for (int l = 0; l < 4; ++l) {
            const int32_t id = i + l < idCount ? ids[i + l] : 0;
            const bool inItems = i + l < idCount && id < context.neighbourItemCount;
            lane[l] = &context.neighbourItems[inItems ? id : 0];
            usable[l] = inItems && id != ownItem ? -1 : 0;
        }
        const __m128 ox =
            _mm_setr_ps(lane[0]->position.x, lane[1]->position.x, lane[2]->position.x, lane[3]->position.x);
        const __m128 oy =
            _mm_setr_ps(lane[0]->position.y, lane[1]->position.y, lane[2]->position.y, lane[3]->position.y);
        const __m128 oz =
            _mm_setr_ps(lane[0]->position.z, lane[1]->position.z, lane[2]->position.z, lane[3]->position.z);
        const __m128 ovx =
            _mm_setr_ps(lane[0]->velocityX, lane[1]->velocityX, lane[2]->velocityX, lane[3]->velocityX);
        const __m128 ovz =
            _mm_setr_ps(lane[0]->velocityZ, lane[1]->velocityZ, lane[2]->velocityZ, lane[3]->velocityZ);
        const __m128 otherRadius =
            _mm_setr_ps(lane[0]->radius, lane[1]->radius, lane[2]->radius, lane[3]->radius);
        const __m128 otherTop = _mm_setr_ps(lane[0]->top, lane[1]->top, lane[2]->top, lane[3]->top);
        const __m128i otherPriority =
            _mm_setr_epi32(lane[0]->priority, lane[1]->priority, lane[2]->priority, lane[3]->priority);
        const __m128 dx = _mm_sub_ps(ox, px);
        const __m128 dz = _mm_sub_ps(oz, pz);
        const __m128 dist = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dz, dz)));
        const __m128 gap = _mm_sub_ps(_mm_sub_ps(dist, otherRadius), radius);
        const __m128 closing =
            _mm_add_ps(_mm_mul_ps(_mm_sub_ps(vx, ovx), dx), _mm_mul_ps(_mm_sub_ps(vz, ovz), dz));
        const __m128 touching = _mm_cmpngt_ps(gap, epsilon);
        // Moving apart gives a negative key, standing still beside each other an infinite one.
        const __m128 key = _mm_andnot_ps(touching, _mm_div_ps(_mm_mul_ps(dist, gap), closing));
        const __m128 overlapping = _mm_and_ps(_mm_cmpngt_ps(oy, top), _mm_cmpngt_ps(bottom, otherTop));
        const __m128 soon = _mm_and_ps(_mm_cmpge_ps(key, zero), _mm_cmpngt_ps(key, horizon));
        const __m128i notLower =
            _mm_xor_si128(_mm_cmpgt_epi32(ownPriority, otherPriority), _mm_set1_epi32(-1));
        const __m128i allowed =
            _mm_and_si128(_mm_setr_epi32(usable[0], usable[1], usable[2], usable[3]), notLower);
        const __m128 passes =
            _mm_and_ps(_mm_and_ps(_mm_castsi128_ps(allowed), overlapping), _mm_or_ps(touching, soon));
        _mm_store_ps(keys + i, key);
        const int bits = _mm_movemask_ps(passes);
        for (int l = 0; l < 4; ++l) {
            kept[i + l] = static_cast<uint8_t>(bits >> l & 1);
        }
    }
    alignas(16) float candidateKeys[kNavNeighbourQueryIds + 3];
    uint16_t candidateIds[kNavNeighbourQueryIds];
    int candidateCount = 0;
    for (int i = 0; i < idCount; ++i) {
        candidateKeys[candidateCount] = keys[i];
        candidateIds[candidateCount] = ids[i];
        candidateCount += kept[i];
    }
    for (int k = candidateCount; k < candidateCount + 3; ++k) {
        candidateKeys[k] = INFINITY;
    }
    keepSmallestKeys(candidateKeys, candidateIds, candidateCount, context.neighbourLists[slot], listCount);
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
