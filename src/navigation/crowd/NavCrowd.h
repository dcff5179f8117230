#pragma once
// The crowd: every navigation agent of the scene moving over one NavMesh. It owns the agent slots (flat
// arrays by slot index, grown by doubling and reused through a free list), their query filters and
// off-mesh traversals, the pending destination requests and the path search queue that serves them, the
// moving obstacles, and the scratch of the per-frame update (active lists, neighbour grid, the links in
// use). The update spreads its per-agent stages over JobQueue groups (NavCrowdUpdate.cpp).
//
// Handles are slot indices; -1 means not in the crowd. No operation validates a handle: callers pass only
// handles they hold. Every operation runs on the main thread and never while an update runs.

#include "navigation/crowd/NavCrowdTypes.h"
#include "navigation/crowd/NavPathSearchRecord.h"

namespace vireo {

class JobQueue;

// Hooks around the stages of the crowd update; the base does nothing.
class NavUpdateProfiler {
public:
    virtual ~NavUpdateProfiler() = default;
    virtual void beginSection(int32_t section) { (void)section; }
    virtual void endSection(int32_t section) { (void)section; }

    uint8_t enabled = 1;
    uint8_t sectionsEnabled = 1;
};

inline constexpr int32_t kNavProfileRequests = 6;
inline constexpr int32_t kNavProfileGrid = 4;

enum NavDestinationRequestState : uint8_t {
    kNavRequestFailed = 0,
    kNavRequestDone = 1,
    kNavRequestRequesting = 2,
    kNavRequestWaiting = 3,
    kNavRequestAdjust = 4,
};

inline constexpr int kNavRequestPathCapacity = 32;

struct NavDestinationRequest {
    uint8_t state;
    int32_t agent;
    NavPolygonRef targetRef;
    Vector3 targetPosition;
    uint32_t queueHandle;
    NavPolygonRef adjustRef;
    Vector3 adjustPosition;
    NavPolygonRef requestPath[kNavRequestPathCapacity];
    int32_t requestPathCount;
};

inline constexpr int kNavQueueSlots = 8;

struct NavPathSearchSlot {
    uint32_t handle = 0;
    Vector3 startPosition{0, 0, 0};
    Vector3 endPosition{0, 0, 0};
    NavPolygonRef startRef = 0;
    NavPolygonRef endRef = 0;
    NavPolygonRef* path = nullptr;
    int32_t pathCount = 0;
    NavResultCode status = 0;
    int32_t keepAlive = 0;
    uint32_t meshStamp = 0;
    NavCostFilter filter;
    uint8_t capture = 0;
    // The record of this search once it finished with capture on; the slot's until fetched.
    NavPathSearchRecord* record = nullptr;
};

// Up to 8 path searches in flight, advanced within an iteration budget per update.
class NavPathSearchQueue {
public:
    NavPathSearchQueue() = default;
    ~NavPathSearchQueue() { release(); }
    NavPathSearchQueue(const NavPathSearchQueue&) = delete;
    NavPathSearchQueue& operator=(const NavPathSearchQueue&) = delete;

    bool init(int32_t maxPathCount, int32_t searchNodes, const NavMesh* mesh);
    // Also frees the records the slots still hold.
    void release();
    // The new search's handle, or 0 when every slot is busy. With capture, the finished search leaves a
    // record of its nodes in its slot.
    uint32_t request(NavPolygonRef startRef, NavPolygonRef endRef, const Vector3& start, const Vector3& end,
                     const NavCostFilter& filter, bool capture = false);
    void update(int budget);
    NavResultCode status(uint32_t handle) const;
    // With a record holder, the slot's record moves into it (a copy, the slot's freed).
    NavResultCode result(uint32_t handle, NavPolygonRef* outPath, int& outCount, uint32_t& outMeshStamp,
                         NavPathSearchRecord** outRecord, int maxPath);
    void forgetStamp(uint32_t handle);
    NavMeshSearch* query() const { return m_query; }

private:
    NavPathSearchSlot m_slots[kNavQueueSlots];
    uint32_t m_nextHandle = 1;
    int32_t m_maxPath = 0;
    int32_t m_head = 0;
    NavMeshSearch* m_query = nullptr;
};

// What the parallel stages read of the crowd (read-only while they run).
struct NavCrowdUpdateContext {
    const NavAvoidanceSettings* avoidanceSettings;
    const NavNeighbourGrid* grid;
    const NavCostFilter* filters;
    NavCrowdAgent* agents;
    const NavCrowdObstacle* obstacles;
    const int32_t* activeAgents;
    const int32_t* activeObstacles;
    int32_t activeAgentCount;
    int32_t activeObstacleCount;
    // The positions of the active agents as the steer stage began (arrival moves an agent in that stage).
    const Vector3* stagePositions;
    // The grid's items as it was filled: agents (the first neighbourAgentItems) and then obstacles.
    const NavNeighbourItem* neighbourItems;
    // Per agent item: 1 when the agent senses neighbours (it avoids others and traverses no link).
    const uint8_t* neighbourSenses;
    // Per agent slot: the neighbours the sense stage writes, and how many.
    NavNeighbourList* neighbourLists;
    int32_t* neighbourCounts;
    int32_t neighbourAgentItems;
    int32_t neighbourItemCount;
};

struct NavCrowdBatch {
    NavCrowdAgent* agents;
    NavOffMeshTraversal* traversals;
    const int32_t* slice;
    int32_t count;
};

class NavCrowd {
public:
    NavCrowd();
    ~NavCrowd();
    NavCrowd(const NavCrowd&) = delete;
    NavCrowd& operator=(const NavCrowd&) = delete;

    // ---- set-up ----
    bool initialize(int32_t agentCapacity, int32_t maxPathIterations);
    bool attachNavMesh(const NavMesh* mesh, float maxAgentRadius);
    void setHeightSampler(const NavMeshHeightSampler* sampler);
    void setAvoidanceSettings(int index, const NavAvoidanceSettings& settings);
    const NavAvoidanceSettings* getAvoidanceSettings(int index) const;
    void clear();

    // ---- agents ----
    bool addAgent(int32_t& outHandle, const Vector3& position, const NavCrowdAgentSettings& settings);
    void removeAgent(int32_t& handle);
    NavCrowdAgent* getAgent(int32_t handle) { return &m_agents[handle]; }
    const NavCrowdAgent* getAgent(int32_t handle) const { return &m_agents[handle]; }
    NavOffMeshTraversal* getOffMeshTraversal(int32_t handle) { return &m_traversals[handle]; }
    const NavOffMeshTraversal* getOffMeshTraversal(int32_t handle) const { return &m_traversals[handle]; }
    NavCostFilter* getAgentFilter(int32_t slot) { return &m_filters[slot]; }
    void setAgentSettings(int32_t handle, const NavCrowdAgentSettings& settings);
    void setAgentAreaCost(int32_t slot, int area, float cost);
    void setAreaCostForAll(int area, float cost);
    void setAgentAreaCosts(int32_t handle, const float* costs, int count);
    void markPathStale(int32_t slot);
    void setAgentVelocity(int32_t handle, const Vector3& velocity) { m_agents[handle].velocity = velocity; }
    void setAgentStopped(int32_t handle) { m_agents[handle].stopped = 1; }
    void clearAgentStopped(int32_t handle) { m_agents[handle].stopped = 0; }
    void moveAgent(int32_t handle, const Vector3& position);
    void syncAgentPosition(int32_t handle, const Vector3& position);
    bool replaceAgentOnMesh(int32_t handle);
    bool requestDestination(int32_t handle, NavPolygonRef ref, const Vector3& position);
    bool amendDestination(int32_t handle, NavPolygonRef ref, const Vector3& position);
    void dropDestination(int32_t handle);
    void setAgentPath(int32_t handle, const Vector3& start, const Vector3& end, const NavPolygonRef* polys,
                      int n, bool partial);
    void completeOffMeshTraversal(int32_t slot);
    bool isLinkOccupied(NavPolygonRef ref) const;
    void occupyLink(NavPolygonRef ref);
    void getNextCorner(int32_t handle, Vector3& outPoint) const;
    float getDistanceLeft(int32_t handle) const;

    // ---- obstacles ----
    bool addObstacle(int32_t& outHandle);
    void removeObstacle(int32_t& handle);
    void setObstaclePosition(int32_t handle, const Vector3& position) {
        m_obstacles[handle].position = position;
    }
    void setObstacleVelocity(int32_t handle, const Vector3& velocity) {
        m_obstacles[handle].velocity = velocity;
    }
    void setObstacleSize(int32_t handle, float radius, float height);
    const NavCrowdObstacle* getObstacle(int32_t handle) const { return &m_obstacles[handle]; }

    // ---- per frame ----
    // The whole update on the process's job queue.
    void update(float dt, NavUpdateProfiler* profiler);
    // The same on the given queue (null: every stage inline).
    void updateWithQueue(float dt, NavUpdateProfiler* profiler, JobQueue* queue);
    void processDestinationRequests();

    // ---- path capture (a debugging switch) ----
    // While on, every finished search of the path search queue leaves a record, one kept per agent.
    void setCapturePathSearches(bool on) { m_capturePathSearches = on ? 1 : 0; }
    bool capturesPathSearches() const { return m_capturePathSearches != 0; }
    int32_t pathSearchRecordCount() const { return m_pathSearchRecordCount; }
    const NavPathSearchRecord* pathSearchRecord(int32_t index) const { return m_pathSearchRecords[index]; }
    // The agent's record, or null.
    NavPathSearchRecord* findPathSearchRecord(int32_t agent) const;

    // The search queue and the crowd query, for the navigation manager and tests.
    NavMeshSearch* getQuery() const { return m_query; }
    NavPathSearchQueue& pathSearchQueue() { return m_pathSearchQueue; }
    int32_t agentCapacity() const { return m_agentCapacity; }
    int32_t obstacleCapacity() const { return m_obstacleCapacity; }
    int32_t obstacleCount() const { return m_obstacleCount; }
    int32_t activeAgentCount() const { return m_activeAgentCount; }
    const int32_t* activeAgents() const { return m_activeAgents; }
    int32_t destinationRequestCount() const { return m_requestCount; }
    const NavDestinationRequest* destinationRequests() const { return m_requests; }
    const Vector3& queryExtents() const { return m_queryExtents; }
    const NavNeighbourGrid* grid() const { return m_grid; }
    // The neighbours of the agent slot as of the last sense stage, in ascending key order.
    const NavNeighbour* agentNeighbours(int32_t slot) const { return m_neighbourLists[slot].entries; }
    int32_t agentNeighbourCount(int32_t slot) const { return m_neighbourCounts[slot]; }
    int32_t occupiedLinkCount() const { return m_occupiedLinkCount; }

    // ---- stages (NavCrowdUpdate.cpp and the step files) ----
    void senseBatch(const NavCrowdBatch& batch, const NavCrowdUpdateContext& context, NavMeshSearch& query);
    void moveBatch(const NavCrowdBatch& batch, float dt, NavMeshSearch& query);
    void triggerOffMeshLinks();
    void resolveCollisions(const NavCrowdUpdateContext& context);
    void advanceOffMeshTraversals(float dt);
    // The neighbour grid over the first n active agents and m active obstacles (as of the last update's
    // active lists), sized to their look-ahead boxes.
    void sizeNeighbourGrid(int32_t n, int32_t m);
    void fillNeighbourGrid(int32_t n, int32_t m);
    // What the stages read: the crowd's arrays and active lists as they are now.
    NavCrowdUpdateContext updateContext() const;

private:
    bool growAgents(int32_t capacity);
    bool growObstacles(int32_t capacity);
    void recreateGrid();
    NavDestinationRequest* findRequest(int32_t agent);
    NavDestinationRequest* appendRequest(int32_t agent);
    void startRequestedSearches();
    void finishRequest(NavDestinationRequest& request);
    void keepPathSearchRecord(NavPathSearchRecord* record, int32_t agent);
    void refreshPathSearchRecord(int32_t agent, NavPolygonRef startRef, NavPolygonRef endRef,
                                 const Vector3& start, const Vector3& end);
    void releasePathSearchRecords();
    void rebuildActiveLists();
    void rebuildOccupiedLinks();
    void optimiseOneTopology(float dt);
    void refreshNearbyWalls(NavCrowdAgent& agent, NavMeshSearch& query) const;
    void maintainCorridor(NavCrowdAgent& agent, NavMeshSearch& query) const;
    void checkPathValidity(NavCrowdAgent& agent, NavMeshSearch& query) const;
    float distanceLeftOf(const NavCrowdAgent& agent) const;
    void runStages(float dt, JobQueue* queue);

    int32_t m_agentCapacity = 0;
    int32_t m_freeAgentHead = 0;
    int32_t m_maxPathIterations = 0;
    NavCrowdAgent* m_agents = nullptr;
    NavOffMeshTraversal* m_traversals = nullptr;
    NavCostFilter* m_filters = nullptr;
    NavPathSearchQueue m_pathSearchQueue;
    NavAvoidanceSettings m_avoidanceSettings[kNavAvoidanceLevels];
    NavAvoidanceSampler* m_avoidanceSampler = nullptr;
    NavNeighbourGrid* m_grid = nullptr;
    NavPolygonRef* m_pathBuffer = nullptr;
    NavPolygonRef* m_occupiedLinks = nullptr;
    int32_t m_occupiedLinkCount = 0;
    int32_t m_occupiedLinkCapacity = 0;
    int32_t* m_activeAgents = nullptr;
    int32_t* m_activeObstacles = nullptr;
    int32_t m_activeAgentCount = 0;
    int32_t m_activeObstacleCount = 0;
    int32_t m_obstacleCapacity = 0;
    int32_t m_obstacleCount = 0;
    uint8_t* m_obstacleInUse = nullptr;
    NavCrowdObstacle* m_obstacles = nullptr;
    Vector3 m_queryExtents{0, 0, 0};
    NavDestinationRequest* m_requests = nullptr;
    int32_t m_requestCount = 0;
    uint8_t m_capturePathSearches = 0;
    NavPathSearchRecord** m_pathSearchRecords = nullptr;
    int32_t m_pathSearchRecordCount = 0;
    int32_t m_pathSearchRecordCapacity = 0;
    NavMeshSearch* m_query = nullptr;
    NavMeshSearch* m_batchQueries[kNavBatchQueries] = {};
    Vector3* m_stagePositions = nullptr;
    NavNeighbourItem* m_neighbourItems = nullptr;
    uint8_t* m_neighbourSenses = nullptr;
    NavNeighbourList* m_neighbourLists = nullptr;
    int32_t* m_neighbourCounts = nullptr;
    int32_t m_neighbourItemCapacity = 0;
    int32_t m_neighbourAgentItems = 0;
    int32_t m_neighbourItemCount = 0;
};

} // namespace vireo
