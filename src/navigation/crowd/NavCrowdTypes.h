#pragma once
// The records of the navigation crowd: the agent's corridor through the mesh, its nearby walls, its
// settings and the agent record itself, obstacles, off-mesh traversals, the neighbour grid and the
// avoidance sampler, with the tuning constants every crowd step shares.

#include "navigation/mesh/NavGeometry.h"
#include "navigation/mesh/NavMeshSearch.h"

#include <cstdint>

namespace vireo {

// ---- tuning constants ----

// Vertical half extent of the crowd's nearest-polygon searches per unit of the largest agent radius.
inline constexpr float kNavQueryHeightFactor = 1.5f;
// The distanceLeft of an agent whose remaining distance is not computed yet.
inline constexpr float kNavNegativeSign = -1.0f;
// A small squared distance: corners this near count as reached, agents this near as coincident.
inline constexpr float kNavSmallDistance = 0.01f;
// A ray that gets this far toward a corner before it hits lets the corridor take the shortcut.
inline constexpr float kNavVisibilityHitThreshold = 0.01f;
// A tiny positive tolerance (gaps, squared lengths, speeds).
inline constexpr float kNavEpsilon = 0.0001f;
// The look-ahead time that scales velocities in the neighbour grid's boxes and cells.
inline constexpr float kNavNeighbourLookAhead = 2.0f;
// The largest time-to-contact key a neighbour may have.
inline constexpr float kNavNeighbourHorizon = 30.0f;
// The empty nearby-wall centre: beyond any coordinate, so the first update always gathers walls.
inline constexpr float kNavLargeValue = 1.0e30f;
// The share of its range an agent may move before its nearby walls are gathered again.
inline constexpr float kNavWallRefreshFactor = 0.25f;
// Separation range per unit radius, and the strength of separation and collision pushes.
inline constexpr float kNavSeparationDistanceFactor = 2.5f;
inline constexpr float kNavSeparationWeight = 1.5f;
// Link entry distance per unit radius, and the share of a link's length spent approaching its start.
inline constexpr float kNavLinkTriggerFactor = 2.25f;
inline constexpr float kNavLinkApproachFactor = 0.25f;
// The share two agents of equal priority take of a push; also the default agent radius and the time a
// topology timer must pass before the path is re-searched.
inline constexpr float kNavEqualShare = 0.5f;
inline constexpr float kNavTopologyOptimizeTime = kNavEqualShare;
// The coincident-agent push factor and the side test's tolerance of the avoidance sampler.
inline constexpr float kNavSideTolerance = 0.01f;
// Avoidance: odd-ring stagger, side-bias offset, overlap penalty scale and the per-pass shrink.
inline constexpr float kNavAvoidanceScale = 0.5f;
inline constexpr float kNavFullTurn = 6.28318530718f;
inline constexpr float kNavSampleSlack = 0.001f;
inline constexpr float kNavImpactEpsilon = 0.1f;
inline constexpr float kNavSegmentSideThreshold = 0.0f;
inline constexpr float kNavDefaultCentreShare = 0.4f;
inline constexpr float kNavDefaultSteeringWeight = 2.0f;
inline constexpr float kNavDefaultCurrentWeight = 0.75f;
inline constexpr float kNavDefaultPassingSideWeight = 0.75f;
inline constexpr float kNavDefaultLookAheadTime = 2.5f;

inline constexpr int kNavCorridorCapacity = 256;
inline constexpr int kNavMaxNeighbours = 8;
inline constexpr int kNavMaxCorners = 4;
inline constexpr int kNavMaxNearbyWalls = 8;
inline constexpr int kNavAvoidanceLevels = 5;
inline constexpr int kNavBatchQueries = 16;

// ---- corridor ----

inline constexpr uint8_t kNavCorridorValid = 0x1;
inline constexpr uint8_t kNavCorridorPartial = 0x2;

class NavCorridor {
public:
    bool init(const NavMesh* mesh, int capacity);
    void clear();
    void release();
    void reset(NavPolygonRef ref, const Vector3& point);
    void assignPath(const Vector3& newTarget, const NavMeshSearch& query, const NavPolygonRef* polys, int n,
                    bool partial);
    // Up to maxCorners (at most 4) corners; the result carries kNavPartialResult when the corner path
    // ended early.
    NavResultCode collectCorners(Vector3* outPositions, uint8_t* outFlags, NavPolygonRef* outPolygons,
                                 int& outCount, int maxCorners, const NavMeshSearch& query) const;
    void slideStart(const Vector3& point, NavMeshSearch& query, const NavCostFilter& filter);
    void slideTarget(const Vector3& point, NavMeshSearch& query, const NavCostFilter& filter);
    void shortcutByRay(const Vector3& next, const NavMeshSearch& query, const NavCostFilter& filter);
    bool shortcutBySearch(NavMeshSearch& query, const NavCostFilter& filter);
    bool passOffMeshLink(NavPolygonRef link, Vector3& outStart, Vector3& outEnd, const NavMeshSearch& query);
    void arriveAtTarget();
    bool isStale() const;
    void setValid(bool value) { flags = value ? (flags | kNavCorridorValid) : (flags & ~kNavCorridorValid); }
    void setPartial(bool value) {
        flags = value ? (flags | kNavCorridorPartial) : (flags & ~kNavCorridorPartial);
    }
    void setStale(bool value);
    bool isValid() const { return (flags & kNavCorridorValid) != 0; }
    bool isPartial() const { return (flags & kNavCorridorPartial) != 0; }
    NavPolygonRef firstPolygon() const { return pathCount > 0 ? path[0] : 0; }
    NavPolygonRef lastPolygon() const { return pathCount > 0 ? path[pathCount - 1] : 0; }

    Vector3 position{0, 0, 0};
    Vector3 target{0, 0, 0};
    const NavMesh* navMesh = nullptr;
    NavPolygonRef* path = nullptr;
    int32_t pathCount = 0;
    int32_t pathCapacity = 0;
    uint8_t flags = 0;
    uint32_t meshStamp = 0;
};

// Merges of a reference array with a list of visited or found polygons; each returns the new count.
int spliceAfterStartSlide(NavPolygonRef* path, int count, int capacity, const NavPolygonRef* list, int n);
int spliceAfterTargetSlide(NavPolygonRef* path, int count, int capacity, const NavPolygonRef* list, int n);
int spliceStartShortcut(NavPolygonRef* path, int count, int capacity, const NavPolygonRef* list, int n);

// ---- nearby walls ----

struct NavWallSegment {
    Vector3 start;
    Vector3 end;
    float distance;
};

struct NavNearbyWalls {
    void clear();
    void insertWall(float distance, const Vector3& start, const Vector3& end);
    void refresh(NavPolygonRef ref, const Vector3& position, float range, NavMeshSearch& query,
                 const NavCostFilter& filter);

    Vector3 centre{kNavLargeValue, kNavLargeValue, kNavLargeValue};
    NavWallSegment segments[kNavMaxNearbyWalls];
    int32_t wallCount = 0;
};

// ---- agents, obstacles, traversals ----

// behaviourFlags
inline constexpr uint8_t kNavAgentAvoids = 0x1;         // obstacle avoidance and neighbour sensing
inline constexpr uint8_t kNavAgentTraversesLinks = 0x2; // crosses off-mesh links by itself
inline constexpr uint8_t kNavAgentBrakes = 0x4;         // slows down on arrival

struct NavCrowdAgentSettings {
    float radius = kNavEqualShare;
    float height = 2.0f;
    float accelerationLimit = 8.0f;
    float speedLimit = 3.5f;
    int32_t priority = 49;
    uint8_t behaviourFlags = kNavAgentAvoids | kNavAgentTraversesLinks | kNavAgentBrakes;
    uint8_t avoidanceLevel = 4;
    uint32_t allowedAreaMask = 0xFFFFFFFFu;
};

enum NavCrowdAgentState : uint8_t {
    kNavAgentIdle = 0,
    kNavAgentWalking = 1,
    kNavAgentTraversing = 2,
    kNavAgentWaitingAtLink = 3,
};

struct NavNeighbour {
    int32_t id; // grid item id
    float key;
};

// The neighbours the sense stage found for one agent slot, in ascending key order: the crowd keeps them
// beside one another, one list a cache line, apart from the large agent records.
struct NavNeighbourList {
    NavNeighbour entries[kNavMaxNeighbours];
};

struct NavCrowdAgent {
    NavCorridor corridor;
    NavNearbyWalls nearbyWalls;
    NavCrowdAgentSettings settings;
    int32_t nextFreeSlot = 0; // while the slot is free
    NavPolygonRef cornerPolygons[kNavMaxCorners];
    Vector3 cornerPositions[kNavMaxCorners];
    uint8_t cornerMarks[kNavMaxCorners];
    int32_t cornerCount = 0;
    Vector3 position{0, 0, 0};
    Vector3 displacement{0, 0, 0};
    Vector3 steeringVelocity{0, 0, 0};
    Vector3 velocity{0, 0, 0};
    Vector3 plannedVelocity{0, 0, 0};
    Vector3 measuredVelocity{0, 0, 0}; // holds the old position during the update
    float distanceLeft = kNavNegativeSign;
    float topologyTimer = 0;
    float steeringSpeed = 0;
    uint8_t state = kNavAgentIdle;
    uint8_t active = 0;
    uint8_t stopped = 0;
    uint8_t braking = 0;
    uint8_t targetRequested = 0;
};

struct NavCrowdObstacle {
    Vector3 position;
    Vector3 velocity;
    float radius;
    float height;
};

struct NavOffMeshTraversal {
    Vector3 initialPosition;
    Vector3 linkStart;
    Vector3 linkEnd;
    NavPolygonRef linkRef; // 0 while not traversing
    float elapsed;
    float length;
};

// ---- neighbour grid ----

inline constexpr uint16_t kNavGridNone = 0xFFFF;
inline constexpr int32_t kNavGridMaxItems = 65535;
// Query direction flags: cells of decreasing x first, rows of decreasing z first.
inline constexpr uint32_t kNavGridQueryReverseX = 0x1;
inline constexpr uint32_t kNavGridQueryReverseZ = 0x2;

// Where an entry's cell lies in its item's box: on the box's lowest or highest column and row. A query
// that visits cells in either direction meets an item first in the cell that is on the item's near edge
// (or on the query's own first column and row) in both axes, so these bits settle duplicates without a
// look-up. An item inserted only in part has every entry marked kNavGridEdgeUnknown, and a query compares
// such an item with the ids written before.
inline constexpr uint8_t kNavGridEdgeMinX = 0x1;
inline constexpr uint8_t kNavGridEdgeMaxX = 0x2;
inline constexpr uint8_t kNavGridEdgeMinZ = 0x4;
inline constexpr uint8_t kNavGridEdgeMaxZ = 0x8;
inline constexpr uint8_t kNavGridEdgeUnknown = 0x10;

// The dense form's limit on the cells of the items' rectangle: this many per entry the grid holds, and this
// many more.
inline constexpr int64_t kNavGridDenseCellsPerEntry = 4;
inline constexpr int64_t kNavGridDenseExtraCells = 1024;

struct NavGridEntry {
    uint16_t item;
    uint16_t next;
    int32_t cellX;
    int32_t cellZ;
    uint8_t edges;
};

class NavNeighbourGrid {
public:
    bool init(int32_t capacity);
    void release();
    void clear(float cellWidth, float cellDepth);
    void insert(uint16_t item, float minX, float minZ, float maxX, float maxZ);
    int query(float minX, float minZ, float maxX, float maxZ, uint16_t* outIds, int capacity,
              uint32_t flags) const;
    // Copies the entries into runs of adjacent memory, so that the queries after it read a cell's entries
    // one after another instead of following the links one load at a time: where the cells the items cover
    // are few enough (at most kNavGridDenseCellsPerEntry per entry the grid can hold, and
    // kNavGridDenseExtraCells more), one run per cell of that rectangle, found by the cell's place in it,
    // each entry only its item and edges; else one run per hash bucket, in chain order. The next insert or
    // clear goes back to the chains until the grid is packed again; queries answer the same ids in the same
    // order in every form.
    void pack();
    bool isDense() const { return m_dense; }
    bool isPacked() const { return m_packed; }
    int32_t entryCount() const { return m_entryCount; }

private:
    struct BucketRun {
        uint16_t start;
        uint16_t count;
    };
    uint32_t bucketOf(int32_t x, int32_t z) const;
    template <typename VisitEntries>
    int visitCells(int32_t x0, int32_t z0, int32_t x1, int32_t z1, uint16_t* outIds, int capacity,
                   uint32_t flags, VisitEntries visitEntries) const;
    bool packDense();
    int queryDense(int32_t x0, int32_t z0, int32_t x1, int32_t z1, uint16_t* outIds, int capacity,
                   uint32_t flags) const;

    float m_inverseCellWidth = 1.0f;
    float m_inverseCellDepth = 1.0f;
    NavGridEntry* m_entries = nullptr;
    int32_t m_entryCount = 0;
    int32_t m_entryCapacity = 0;
    uint16_t* m_buckets = nullptr;
    int32_t m_bucketCount = 0;
    // The packed form: every entry in bucket runs (m_runs[h] is valid for a bucket that holds entries), and
    // the buckets in the order their first entry came, which the packing walks.
    NavGridEntry* m_packedEntries = nullptr;
    BucketRun* m_runs = nullptr;
    uint16_t* m_usedBuckets = nullptr;
    int32_t m_usedBucketCount = 0;
    bool m_packed = false;
    // The dense form: the cells of the rectangle m_minCell..m_maxCell row by row, m_denseColumns to a row;
    // cell c's entries are m_cellEntries[m_cellStarts[c]] up to m_cellEntries[m_cellStarts[c + 1]], each
    // its item in the low 16 bits and its edges above, newest first as in the chains.
    uint32_t* m_cellStarts = nullptr;
    int64_t m_cellStartCapacity = 0;
    uint32_t* m_cellEntries = nullptr;
    int32_t m_denseColumns = 0;
    bool m_dense = false;
    int32_t m_minCellX = 0;
    int32_t m_minCellZ = 0;
    int32_t m_maxCellX = 0;
    int32_t m_maxCellZ = 0;
};

// What the neighbour search reads of one grid item, copied as the grid is filled: the search then walks
// one small array rather than the large agent and obstacle records. Obstacles carry the highest priority,
// which no agent's priority exceeds.
struct NavNeighbourItem {
    Vector3 position;
    // The x-z velocity (the search never reads the vertical one): the record fills 32 bytes, so that one
    // read of an item touches one cache line more often than two.
    float velocityX;
    float velocityZ;
    float radius;
    float top;
    int32_t priority;
};

NavNeighbourGrid* createNeighbourGrid();
void destroyNeighbourGrid(NavNeighbourGrid* grid);
// The box of a mover's next moments: position to position + velocity x look-ahead, grown by radius.
void queryBoxOfMover(float outBox[4], const Vector3& position, const Vector3& velocity, float radius);

// ---- avoidance ----

struct NavAvoidanceSettings {
    float centreShare = kNavDefaultCentreShare;
    float steeringVelocityWeight = kNavDefaultSteeringWeight;
    float currentVelocityWeight = kNavDefaultCurrentWeight;
    float passingSideWeight = kNavDefaultPassingSideWeight;
    float contactTimeWeight = 1.0f;
    float unusedFloat = 0;
    float lookAheadTime = kNavDefaultLookAheadTime;
    uint8_t unusedByte = 0;
    uint8_t pointsPerRing = 7;
    uint8_t ringCount = 3;
    uint8_t refinePasses = 3;
};

struct NavAvoidanceMover {
    Vector3 position;
    Vector3 velocity;
    float radius;
    float weight;
    Vector3 steeringVelocity;
    Vector3 dp;
    Vector3 np;
};

struct NavAvoidanceWall {
    Vector3 start;
    Vector3 end;
    bool touching;
};

class NavAvoidanceSampler {
public:
    void clear() { moverCount = wallCount = 0; }
    void addMover(const Vector3& position, float radius, float weight, const Vector3& velocity,
                  const Vector3& steering);
    void addWall(const Vector3& start, const Vector3& end);
    void precompute(const Vector3& position, const Vector3& steering, float maxSpeed,
                    const NavAvoidanceSettings& set);
    float scoreCandidate(const Vector3& candidate, const Vector3& position, float radius,
                         const Vector3& velocity, const Vector3& steering) const;
    // The number of candidates scored.
    int chooseVelocity(const Vector3& position, float radius, float steeringSpeed, const Vector3& velocity,
                       const Vector3& steering, const Vector3& steeringTarget, Vector3& outPlanned,
                       const NavAvoidanceSettings& set);

    NavAvoidanceSettings settings;
    float inverseLookAheadTime = 0;
    float inverseMaxSpeed = 0;
    NavAvoidanceMover movers[kNavMaxNeighbours];
    NavAvoidanceWall walls[kNavMaxNearbyWalls];
    int32_t moverCount = 0;
    int32_t wallCount = 0;
};

NavAvoidanceSampler* createAvoidanceSampler();
void destroyAvoidanceSampler(NavAvoidanceSampler* sampler);
// False without a hit; else the times at which two circles moving apart by v start and stop touching.
bool circleContactInterval(const Vector3& a, const Vector3& b, const Vector3& v, float ra, float rb,
                           float& t0, float& t1);
// The time at which a point at o moving by u crosses the segment p-q; kNavLargeValue when it does not.
float raySegmentTime(const Vector3& p, const Vector3& u, const Vector3& q, const Vector3& o);

// ---- small vector helpers of the crowd steps ----

Vector3 horizontalDirection(const Vector3& from, const Vector3& to);
void approachVector(const Vector3& target, Vector3& v, float maxStep);

} // namespace vireo
