// The crowd's set-up and the management of its agents and obstacles: slot growth by doubling, the free
// list through the free slots' neighbour counts, filters, staleness, paths handed in by callers, and the
// re-snapping of agents after the mesh changed.
#include "navigation/crowd/NavCrowd.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace vireo {

namespace {

// Owns the crowd's slot arrays, mesh searches and neighbour grid, and lets callers add, move and
// redirect agents by slot index. The calls build on each other: initialize clears everything and
// makes the slots, attachNavMesh then creates the searches, and only after that can addAgent place
// anyone. Free agent slots form a list through nextFreeSlot, which ends at an index equal to the
// capacity. Changes of area mask or single area cost mark the corridor stale instead of planning
// at once. Wherever an agent's position or path changes, distanceLeft is set back so that
// getDistanceLeft works it out again.
constexpr int32_t kNavCrowdQueueNodes = 4096;
constexpr int32_t kNavCrowdQueryNodes = 512;
constexpr int kNavReplaceRayPolygons = 32;

// Grows a raw array to count elements of T, keeping its contents; false (array unchanged) on failure.
template <typename T> bool navCrowdGrow(T*& array, int32_t count) {
    void* grown = reallocateNavigation(array, static_cast<size_t>(count) * sizeof(T));
    if (grown == nullptr) {
        return false;
    }
    array = static_cast<T*>(grown);
    return true;
}

float navCrowdLength3(const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x;
    const float dy = b.y - a.y;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

} // namespace

NavCrowd::NavCrowd() = default;

NavCrowd::~NavCrowd() {
    clear();
    releasePathSearchRecords();
    freeNavigation(m_occupiedLinks);
    m_occupiedLinks = nullptr;
    m_pathSearchQueue.release();
}

// Leaves every pointer null and every capacity zero, so it can run repeatedly and growth can start
// from nothing. The occupied-link array is only emptied here; the destructor frees it.
void NavCrowd::clear() {
    // Each corridor owns its own path array, so these must go before the agent array that holds
    // the pointers. Free slots have a null path from clear or release.
    for (int32_t i = 0; i < m_agentCapacity; ++i) {
        m_agents[i].corridor.release();
    }
    freeNavigation(m_agents);
    freeNavigation(m_traversals);
    freeNavigation(m_filters);
    freeNavigation(m_requests);
    freeNavigation(m_activeAgents);
    freeNavigation(m_stagePositions);
    freeNavigation(m_neighbourItems);
    freeNavigation(m_neighbourSenses);
    freeNavigation(m_neighbourLists);
    freeNavigation(m_neighbourCounts);
    freeNavigation(m_activeObstacles);
    freeNavigation(m_obstacles);
    freeNavigation(m_obstacleInUse);
    freeNavigation(m_pathBuffer);
    m_agents = nullptr;
    m_traversals = nullptr;
    m_filters = nullptr;
    m_requests = nullptr;
    m_activeAgents = nullptr;
    m_stagePositions = nullptr;
    m_neighbourItems = nullptr;
    m_neighbourSenses = nullptr;
    m_neighbourLists = nullptr;
    m_neighbourCounts = nullptr;
    m_neighbourItemCapacity = 0;
    m_neighbourAgentItems = 0;
    m_neighbourItemCount = 0;
    m_activeObstacles = nullptr;
    m_obstacles = nullptr;
    m_obstacleInUse = nullptr;
    m_pathBuffer = nullptr;
    destroyNeighbourGrid(m_grid);
    m_grid = nullptr;
    destroyAvoidanceSampler(m_avoidanceSampler);
    m_avoidanceSampler = nullptr;
    destroyNavMeshSearch(m_query);
    m_query = nullptr;
    for (NavMeshSearch*& query : m_batchQueries) {
        destroyNavMeshSearch(query);
        query = nullptr;
    }
    m_agentCapacity = 0;
    m_freeAgentHead = 0;
    m_obstacleCapacity = 0;
    m_obstacleCount = 0;
    m_activeAgentCount = 0;
    m_activeObstacleCount = 0;
    m_requestCount = 0;
    m_occupiedLinkCount = 0;
}

// Starts from an empty crowd, which also destroys the searches and puts the avoidance settings
// back to defaults, so attachNavMesh and setAvoidanceSettings belong after it. A failure part way
// keeps what was already made until the next clear.
bool NavCrowd::initialize(int32_t agentCapacity, int32_t maxPathIterations) {
    clear();
    m_maxPathIterations = maxPathIterations;
    m_avoidanceSampler = createAvoidanceSampler();
    if (m_avoidanceSampler == nullptr) {
        return false;
    }
    for (NavAvoidanceSettings& set : m_avoidanceSettings) {
        set = NavAvoidanceSettings();
    }
    // Each growth rebuilds the grid, so the second one sizes it for agents and obstacles together.
    if (!growAgents(agentCapacity) || !growObstacles(agentCapacity)) {
        return false;
    }
    m_pathBuffer =
        static_cast<NavPolygonRef*>(allocateNavigation(kNavCorridorCapacity * sizeof(NavPolygonRef)));
    return m_pathBuffer != nullptr;
}

// Replaces the searches with new ones, so a height sampler has to be set again after this call.
// When the queue cannot be set up, the existing searches are left in place; when a search cannot
// be created, false is returned with the others already replaced.
bool NavCrowd::attachNavMesh(const NavMesh* mesh, float maxAgentRadius) {
    if (!m_pathSearchQueue.init(kNavCorridorCapacity, kNavCrowdQueueNodes, mesh)) {
        return false;
    }
    destroyNavMeshSearch(m_query);
    m_query = createNavMeshSearch(mesh, kNavCrowdQueryNodes);
    for (NavMeshSearch*& query : m_batchQueries) {
        destroyNavMeshSearch(query);
        query = createNavMeshSearch(mesh, 0);
    }
    // The search box reaches two radii sideways: a radius of 0.5 gives 1 along x and z. The height
    // reach is scaled by its own factor.
    m_queryExtents = Vector3{2 * maxAgentRadius, maxAgentRadius * kNavQueryHeightFactor, 2 * maxAgentRadius};
    if (m_query == nullptr) {
        return false;
    }
    for (NavMeshSearch* query : m_batchQueries) {
        if (query == nullptr) {
            return false;
        }
    }
    return true;
}

// Passes the sampler on to the searches that exist now and does not remember it, so calling this
// before attachNavMesh has no effect on the searches made there.
void NavCrowd::setHeightSampler(const NavMeshHeightSampler* sampler) {
    if (m_query != nullptr) {
        m_query->setHeightSampler(sampler);
    }
    for (NavMeshSearch* query : m_batchQueries) {
        if (query != nullptr) {
            query->setHeightSampler(sampler);
        }
    }
    if (m_pathSearchQueue.query() != nullptr) {
        m_pathSearchQueue.query()->setHeightSampler(sampler);
    }
}

void NavCrowd::setAvoidanceSettings(int index, const NavAvoidanceSettings& settings) {
    if (index >= 0 && index < kNavAvoidanceLevels) {
        m_avoidanceSettings[index] = settings;
    }
}

// The pointer leads into the crowd's own table, so later setAvoidanceSettings calls for that level
// show through it. An index out of range gives null.
const NavAvoidanceSettings* NavCrowd::getAvoidanceSettings(int index) const {
    return index >= 0 && index < kNavAvoidanceLevels ? &m_avoidanceSettings[index] : nullptr;
}

// ---- growth ----

bool NavCrowd::growAgents(int32_t capacity) {
    const int32_t old = m_agentCapacity;
    if (capacity <= old) {
        return true;
    }
    // If one array fails, those before it are already longer, but m_agentCapacity keeps its old
    // value, so the extra room is not used and a later call can simply grow them again.
    if (!navCrowdGrow(m_agents, capacity) || !navCrowdGrow(m_requests, capacity) ||
        !navCrowdGrow(m_filters, capacity) || !navCrowdGrow(m_traversals, capacity) ||
        !navCrowdGrow(m_activeAgents, capacity) || !navCrowdGrow(m_stagePositions, capacity) ||
        !navCrowdGrow(m_neighbourLists, capacity) || !navCrowdGrow(m_neighbourCounts, capacity)) {
        return false;
    }
    for (int32_t i = old; i < capacity; ++i) {
        new (&m_filters[i]) NavCostFilter();
        NavCrowdAgent* agent = new (&m_agents[i]) NavCrowdAgent();
        agent->corridor.clear();
        agent->nearbyWalls.clear();
        agent->active = 0;
        agent->nextFreeSlot = i + 1;
        m_neighbourCounts[i] = 0;
        std::memset(&m_traversals[i], 0, sizeof(NavOffMeshTraversal));
    }
    // New slots come first on the free list only when none was free before growing.
    m_freeAgentHead = old;
    m_agentCapacity = capacity;
    recreateGrid();
    return true;
}

bool NavCrowd::growObstacles(int32_t capacity) {
    const int32_t old = m_obstacleCapacity;
    if (capacity <= old) {
        return true;
    }
    if (!navCrowdGrow(m_obstacleInUse, capacity) || !navCrowdGrow(m_obstacles, capacity) ||
        !navCrowdGrow(m_activeObstacles, capacity)) {
        return false;
    }
    for (int32_t i = old; i < capacity; ++i) {
        m_obstacleInUse[i] = 0;
        std::memset(&m_obstacles[i], 0, sizeof(NavCrowdObstacle));
    }
    m_obstacleCapacity = capacity;
    recreateGrid();
    return true;
}

// Builds the new grid completely before destroying the old one, so on failure the smaller grid
// stays in use and the growth still counts as done. Nothing is carried over from the old grid.
void NavCrowd::recreateGrid() {
    NavNeighbourGrid* grid = createNeighbourGrid();
    if (grid == nullptr) {
        return;
    }
    // The sum is taken in 64 bits so that large capacities cannot overflow before the cap is
    // applied. With 100 agents and 100 obstacles it comes to 800 items, if the cap allows that
    // many.
    const int64_t items = 4 * (int64_t{m_agentCapacity} + m_obstacleCapacity);
    if (!grid->init(static_cast<int32_t>(items > kNavGridMaxItems ? kNavGridMaxItems : items))) {
        destroyNeighbourGrid(grid);
        return;
    }
    destroyNeighbourGrid(m_grid);
    m_grid = grid;
}

// ---- agents ----

bool NavCrowd::addAgent(int32_t& outHandle, const Vector3& position, const NavCrowdAgentSettings& settings) {
    outHandle = -1;
    if (m_freeAgentHead >= m_agentCapacity) {
        // Doubling keeps reallocation rare: 0 becomes 1, and 4 becomes 8.
        const int32_t grown = m_agentCapacity > 0 ? 2 * m_agentCapacity : 1;
        if (!growAgents(grown)) {
            return false;
        }
    }
    if (m_query == nullptr) {
        return false;
    }
    const int32_t slot = m_freeAgentHead;
    NavCrowdAgent& agent = m_agents[slot];
    NavCostFilter filter;
    filter.allowedAreaMask = settings.allowedAreaMask;
    NavPolygonRef ref = 0;
    Vector3 nearest{0, 0, 0};
    if (navFailed(m_query->nearestPolygon(position, m_queryExtents, filter, ref, nearest)) || ref == 0) {
        return false;
    }
    const int32_t nextFree = agent.nextFreeSlot;
    if (!agent.corridor.init(m_query->mesh(), kNavCorridorCapacity)) {
        return false;
    }
    m_freeAgentHead = nextFree;
    outHandle = slot;
    agent.corridor.reset(ref, nearest);
    agent.nearbyWalls.clear();
    setAgentSettings(slot, settings);
    m_neighbourCounts[slot] = 0;
    agent.cornerCount = 0;
    agent.displacement = agent.measuredVelocity = agent.steeringVelocity = Vector3{0, 0, 0};
    agent.plannedVelocity = agent.velocity = Vector3{0, 0, 0};
    agent.position = nearest;
    agent.targetRequested = 0;
    agent.state = kNavAgentIdle;
    agent.active = 1;
    agent.stopped = 0;
    agent.braking = 0;
    agent.topologyTimer = 0;
    agent.steeringSpeed = 0;
    agent.distanceLeft = kNavNegativeSign;
    return true;
}

// The handle must belong to an active agent, as no check is made and a slot listed twice would
// corrupt the free list. The freed slot becomes the head, so it is the next one given out.
void NavCrowd::removeAgent(int32_t& handle) {
    // Gives back the link the agent was crossing; otherwise it would stay in the occupied list
    // after the agent is gone.
    completeOffMeshTraversal(handle);
    NavCrowdAgent& agent = m_agents[handle];
    agent.active = 0;
    agent.corridor.release();
    agent.nextFreeSlot = m_freeAgentHead;
    m_freeAgentHead = handle;
    handle = -1;
}

void NavCrowd::setAgentSettings(int32_t handle, const NavCrowdAgentSettings& settings) {
    m_agents[handle].settings = settings;
    // Only the area mask decides which polygons a path may use, so other settings can change
    // without a new plan.
    if (m_filters[handle].allowedAreaMask != settings.allowedAreaMask) {
        m_filters[handle].allowedAreaMask = settings.allowedAreaMask;
        markPathStale(handle);
    }
}

void NavCrowd::setAgentAreaCost(int32_t slot, int area, float cost) {
    // An unchanged cost returns early, which spares the agent a needless new plan when callers set
    // the same value repeatedly.
    if (area < 0 || area >= kNavAreaCount || m_filters[slot].areaCosts[area] == cost) {
        return;
    }
    m_filters[slot].areaCosts[area] = cost;
    markPathStale(slot);
}

// Covers free slots too, so an agent added later to one of them starts with this cost. Slots
// created by later growth begin with the filter's defaults.
void NavCrowd::setAreaCostForAll(int area, float cost) {
    for (int32_t slot = 0; slot < m_agentCapacity; ++slot) {
        setAgentAreaCost(slot, area, cost);
    }
}

// Areas beyond count keep their costs. Unlike setAgentAreaCost, this does not mark the path stale,
// so by itself it does not cause a new plan.
void NavCrowd::setAgentAreaCosts(int32_t handle, const float* costs, int count) {
    const int n = count < kNavAreaCount ? count : kNavAreaCount;
    for (int i = 0; i < n; ++i) {
        m_filters[handle].areaCosts[i] = costs[i];
    }
}

void NavCrowd::markPathStale(int32_t slot) {
    NavCrowdAgent& agent = m_agents[slot];
    // An agent with no corners and a complete path of one polygon has nothing that other costs
    // could reroute, so its stamp is kept.
    if (agent.cornerCount > 0 || agent.corridor.pathCount > 1 || agent.corridor.isPartial()) {
        agent.corridor.meshStamp = 0;
    }
    // A running search keeps going, but its result will arrive stale and be planned again.
    if (agent.targetRequested != 0) {
        if (const NavDestinationRequest* request = findRequest(slot)) {
            if (request->queueHandle != 0) {
                m_pathSearchQueue.forgetStamp(request->queueHandle);
            }
        }
    }
}

// The agent ends where the slide along the surface ended, which can differ from the position asked
// for. A mesh must be attached.
void NavCrowd::moveAgent(int32_t handle, const Vector3& position) {
    NavCrowdAgent& agent = m_agents[handle];
    agent.corridor.slideStart(position, *m_query, m_filters[handle]);
    agent.position = agent.corridor.position;
    agent.distanceLeft = kNavNegativeSign;
}

// A walking or traversing agent only takes over the position, and its corridor is left to catch up
// elsewhere. An idle agent's corridor is moved along and then collapsed to one polygon, with the
// target at its feet. The slide has to come first because reset uses the polygon and position it
// produced.
void NavCrowd::syncAgentPosition(int32_t handle, const Vector3& position) {
    NavCrowdAgent& agent = m_agents[handle];
    agent.position = position;
    agent.distanceLeft = kNavNegativeSign;
    if (agent.state != kNavAgentIdle) {
        return;
    }
    agent.corridor.slideStart(position, *m_query, m_filters[handle]);
    agent.corridor.reset(agent.corridor.firstPolygon(), agent.corridor.position);
    agent.position = agent.corridor.position;
    agent.cornerCount = 0;
}

// Finds the agent a polygon near its position and leaves a stale, partial corridor there, so that
// a new plan is due while the agent can still steer towards its old first corner. False means no
// polygon was near; the destination is dropped as well.
bool NavCrowd::replaceAgentOnMesh(int32_t handle) {
    NavCrowdAgent& agent = m_agents[handle];
    NavPolygonRef ref = 0;
    Vector3 nearest{0, 0, 0};
    if (navFailed(m_query->nearestPolygon(agent.position, m_queryExtents, m_filters[handle], ref, nearest)) ||
        ref == 0) {
        dropDestination(handle);
        // Must follow dropDestination, whose corridor reset would turn the valid flag on again.
        agent.corridor.setValid(false);
        agent.cornerCount = 0;
        return false;
    }
    agent.position = nearest;
    agent.corridor.reset(ref, nearest);
    // Both marks come after reset, which writes a current stamp and clears the partial flag.
    agent.corridor.meshStamp = 0;
    agent.corridor.setPartial(true);
    if (agent.cornerCount != 0) {
        const Vector3 corner = agent.cornerPositions[0];
        agent.cornerCount = 1;
        NavPolygonRef visited[kNavReplaceRayPolygons];
        int visitedCount = 0;
        float t = 0;
        Vector3 hitPosition{0, 0, 0};
        Vector3 hitNormal{0, 0, 0};
        m_query->castRayThroughPolygons(ref, nearest, corner, m_filters[handle], t, hitPosition, hitNormal,
                                        visited, &visitedCount, kNavReplaceRayPolygons);
        agent.cornerMarks[0] = kNavCornerEnd;
        if (visitedCount > 0) {
            // A value of t at or above 1 means the whole way to the corner is used. For a start at
            // x 0, a corner at x 10 and t of 0.4, the temporary target lies at x 4.
            const float along = t < 1.0f ? t : 1.0f;
            const Vector3 p{nearest.x + (corner.x - nearest.x) * along,
                            nearest.y + (corner.y - nearest.y) * along,
                            nearest.z + (corner.z - nearest.z) * along};
            agent.corridor.assignPath(p, *m_query, visited, visitedCount, true);
            agent.cornerPolygons[0] = visited[visitedCount - 1];
            agent.cornerPositions[0] = p;
        } else {
            // With no polygon from the ray, the only corner is the agent's own place, so it has
            // nowhere to steer.
            agent.cornerPolygons[0] = ref;
            agent.cornerPositions[0] = nearest;
        }
    }
    return true;
}

// Finishing a link crossing comes first because it moves the agent to the link's end and sets it
// walking; the lines below then use that position and make it idle.
void NavCrowd::dropDestination(int32_t handle) {
    completeOffMeshTraversal(handle);
    NavCrowdAgent& agent = m_agents[handle];
    agent.cornerCount = 0;
    agent.targetRequested = 0;
    agent.corridor.reset(agent.corridor.firstPolygon(), agent.position);
    agent.distanceLeft = kNavNegativeSign;
    agent.state = kNavAgentIdle;
    agent.steeringVelocity = Vector3{0, 0, 0};
}

// Accepts a path in one of two ways. If the agent's polygon is in the list, everything before it
// is cut: with the agent in C, the list A B C D becomes C D. Otherwise the corridor is laid from
// start and slid to the agent, and it counts only if that slide ends in the agent's polygon. On
// refusal the agent is idle with an invalid one-polygon corridor.
void NavCrowd::setAgentPath(int32_t handle, const Vector3& start, const Vector3& end,
                            const NavPolygonRef* polys, int n, bool partial) {
    completeOffMeshTraversal(handle);
    NavCrowdAgent& agent = m_agents[handle];
    NavCorridor& corridor = agent.corridor;
    agent.cornerCount = 0;
    const NavPolygonRef first = corridor.firstPolygon();
    const Vector3 p = agent.position;
    auto fail = [&]() {
        corridor.reset(first, p);
        corridor.setValid(false);
        agent.state = kNavAgentIdle;
        agent.distanceLeft = kNavNegativeSign;
    };
    if (n <= 0 || polys == nullptr) {
        fail();
        return;
    }
    if (n > corridor.pathCapacity) {
        n = corridor.pathCapacity;
    }
    int i = 0;
    // When first is 0 there is nothing to look for, i stays 0 and the whole list is taken.
    if (first != 0) {
        while (i < n && polys[i] != first) {
            ++i;
        }
    }
    if (i < n) {
        for (int k = i; k < n; ++k) {
            // One polygon without any allowed flag refuses the whole path, not just the part from
            // there on.
            if ((m_query->polygonFlags(polys[k]) & m_filters[handle].allowedAreaMask) == 0) {
                fail();
                return;
            }
        }
        corridor.assignPath(end, *m_query, polys + i, n - i, partial);
    } else {
        corridor.assignPath(end, *m_query, polys, n, partial);
        // slideStart moves from the corridor's position within path[0], so both must describe the
        // path's beginning before it is called.
        corridor.position = start;
        corridor.slideStart(p, *m_query, m_filters[handle]);
        if (corridor.firstPolygon() != first) {
            fail();
            return;
        }
    }
    int count = 0;
    corridor.collectCorners(agent.cornerPositions, agent.cornerMarks, agent.cornerPolygons, count,
                            kNavMaxCorners, *m_query);
    agent.cornerCount = count;
    agent.state = kNavAgentWalking;
    agent.distanceLeft = kNavNegativeSign;
}

// Does nothing when no link is being crossed, so callers need not test first. Otherwise the agent
// jumps to the link's end and is left walking; a caller that wants another state sets it
// afterwards.
void NavCrowd::completeOffMeshTraversal(int32_t slot) {
    NavOffMeshTraversal& traversal = m_traversals[slot];
    if (traversal.linkRef == 0) {
        return;
    }
    for (int32_t i = 0; i < m_occupiedLinkCount; ++i) {
        if (m_occupiedLinks[i] == traversal.linkRef) {
            // The last entry fills the gap, so the order of links is not kept: removing 5 from 5,
            // 7, 9 leaves 9, 7.
            m_occupiedLinks[i] = m_occupiedLinks[--m_occupiedLinkCount];
            break;
        }
    }
    traversal.linkRef = 0;
    m_agents[slot].state = kNavAgentWalking;
    m_agents[slot].position = traversal.linkEnd;
}

bool NavCrowd::isLinkOccupied(NavPolygonRef ref) const {
    for (int32_t i = 0; i < m_occupiedLinkCount; ++i) {
        if (m_occupiedLinks[i] == ref) {
            return true;
        }
    }
    return false;
}

void NavCrowd::occupyLink(NavPolygonRef ref) {
    // A link is listed once at most, which matters because completing a crossing removes one
    // entry. When the array is full the link is not recorded, and isLinkOccupied then answers
    // false for it.
    if (!isLinkOccupied(ref) && m_occupiedLinkCount < m_occupiedLinkCapacity) {
        m_occupiedLinks[m_occupiedLinkCount++] = ref;
    }
}

void NavCrowd::getNextCorner(int32_t handle, Vector3& outPoint) const {
    const NavCrowdAgent& agent = m_agents[handle];
    outPoint = agent.cornerCount > 0 ? agent.cornerPositions[0] : agent.corridor.target;
}

// Gives a length only when it is fully known. If the last corner is not the path's end, more path
// follows and the answer is infinity. For an agent at the origin with corners at (3, 0, 4) and (3,
// 0, 10) it is 5 plus 6, so 11. Without corners, only a path of a single polygon can be measured,
// as a straight line to the target.
float NavCrowd::distanceLeftOf(const NavCrowdAgent& agent) const {
    const float infinity = std::numeric_limits<float>::infinity();
    if (agent.cornerCount > 0) {
        if ((agent.cornerMarks[agent.cornerCount - 1] & kNavCornerEnd) == 0) {
            return infinity;
        }
        float sum = 0;
        Vector3 from = agent.position;
        for (int i = 0; i < agent.cornerCount; ++i) {
            sum += navCrowdLength3(from, agent.cornerPositions[i]);
            from = agent.cornerPositions[i];
        }
        return sum;
    }
    return agent.corridor.pathCount == 1 ? navCrowdLength3(agent.position, agent.corridor.target) : infinity;
}

float NavCrowd::getDistanceLeft(int32_t handle) const {
    const NavCrowdAgent& agent = m_agents[handle];
    // Zero or more is a stored result. A negative value means it must be worked out, and as this
    // method is const, that result is not kept.
    if (agent.distanceLeft >= 0) {
        return agent.distanceLeft;
    }
    if (agent.state == kNavAgentTraversing) {
        return std::numeric_limits<float>::infinity();
    }
    // The corners are gathered into a probe so the agent's own stay untouched. Its corridor copy
    // shares the agent's path array, so the pointer is dropped before the probe goes away and the
    // agent remains the one owner.
    NavCrowdAgent probe;
    probe.position = agent.position;
    probe.corridor = agent.corridor;
    int count = 0;
    if (m_query != nullptr) {
        agent.corridor.collectCorners(probe.cornerPositions, probe.cornerMarks, probe.cornerPolygons, count,
                                      kNavMaxCorners, *m_query);
    }
    probe.cornerCount = count;
    const float distance = distanceLeftOf(probe);
    probe.corridor.path = nullptr; // borrowed
    return distance;
}

// ---- obstacles ----

bool NavCrowd::addObstacle(int32_t& outHandle) {
    outHandle = -1;
    int32_t slot = -1;
    // The count equals the capacity just when every slot is in use, so the scan below always finds
    // a free one. After growth the first new slot is the old capacity.
    if (m_obstacleCount >= m_obstacleCapacity) {
        const int32_t old = m_obstacleCapacity;
        if (!growObstacles(old > 0 ? 2 * old : 1)) {
            return false;
        }
        slot = old;
    } else {
        for (int32_t i = 0; i < m_obstacleCapacity; ++i) {
            if (m_obstacleInUse[i] == 0) {
                slot = i;
                break;
            }
        }
    }
    m_obstacleInUse[slot] = 1;
    // A reused slot must not keep the former obstacle's values; its radius and height are zero
    // until setObstacleSize is called.
    std::memset(&m_obstacles[slot], 0, sizeof(NavCrowdObstacle));
    ++m_obstacleCount;
    outHandle = slot;
    return true;
}

// The handle must be in use: a second removal would lower the count again, and the count is what
// addObstacle relies on to know when to grow.
void NavCrowd::removeObstacle(int32_t& handle) {
    m_obstacleInUse[handle] = 0;
    --m_obstacleCount;
    handle = -1;
}

void NavCrowd::setObstacleSize(int32_t handle, float radius, float height) {
    m_obstacles[handle].radius = radius;
    m_obstacles[handle].height = height;
}

} // namespace vireo
