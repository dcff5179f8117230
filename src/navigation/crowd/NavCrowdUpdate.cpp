// The crowd's per-frame update: a serial preparation (active lists, links in use, destination requests
// and path searches, one topology optimisation, the neighbour grid), then stages over slices of the
// active agents that run as JobQueue groups, with serial steps between them. Every stage reads other
// agents only as they were when it began, so the result does not depend on how many workers ran it.
#include "core/jobs/JobQueue.h"
#include "navigation/crowd/NavCrowdSteps.h"

#include <cmath>
#include <limits>

namespace vireo {

namespace {

// Integer division by this sets how many batches a crowd earns: 49 agents give 0, which
// navBatchCount raises to 1, and 120 agents give 2.
constexpr int32_t kNavAgentsPerBatch = 50;
// The sense stage needs only the next two corners for its shortcut test, so it asks for fewer than
// the kNavMaxCorners that moveBatch collects.
constexpr int kNavSenseCorners = 3;

enum NavCrowdStage { kNavStageSense, kNavStageSteer, kNavStageAvoid, kNavStageIntegrate, kNavStageMove };

struct NavCrowdStageRun;

// The userData of one scheduled job. The queue gets only its address, so the array holding it must
// stay in place until the group has been waited for.
struct NavCrowdJob {
    NavCrowdStageRun* run;
    int32_t batch;
};

// Shared by all jobs of a stage, which only read it. The caller changes stage between groups,
// never while one is running.
struct NavCrowdStageRun {
    NavCrowd* crowd;
    const NavCrowdUpdateContext* context;
    const NavCrowdBatch* batches;
    NavMeshSearch* const* queries;
    float dt;
    NavCrowdStage stage;
};

// Steers each agent of the batch. An arrival moves the agent at once, while other batches may
// still be steering, which is why runStages copies all positions into m_stagePositions beforehand.
void navRunSteer(const NavCrowdBatch& batch, const NavCrowdUpdateContext& context, float dt) {
    for (int32_t i = 0; i < batch.count; ++i) {
        NavCrowdAgent& agent = batch.agents[batch.slice[i]];
        Vector3 arrival{0, 0, 0};
        bool arrived = false;
        steerAgent(agent, context, dt, arrival, arrived);
        if (arrived) {
            agent.position = arrival;
        }
    }
}

// One sampler serves the whole batch in turn. Being local, it is not shared with batches running
// on other threads.
void navRunAvoid(const NavCrowdBatch& batch, const NavCrowdUpdateContext& context) {
    NavAvoidanceSampler sampler;
    for (int32_t i = 0; i < batch.count; ++i) {
        planAgentVelocity(batch.agents[batch.slice[i]], context, sampler);
    }
}

void navRunIntegrate(const NavCrowdBatch& batch, float dt) {
    for (int32_t i = 0; i < batch.count; ++i) {
        integrateAgent(batch.agents[batch.slice[i]], dt);
    }
}

// Batch and search object are picked by the same index, so two jobs of a group never use the same
// NavMeshSearch. The query is dereferenced for every stage, even those that ignore it, so its
// pointer must not be null; updateWithQueue checks that first.
void navRunStage(NavCrowdStageRun& run, int32_t batchIndex) {
    const NavCrowdBatch& batch = run.batches[batchIndex];
    NavMeshSearch& query = *run.queries[batchIndex];
    switch (run.stage) {
    case kNavStageSense:
        run.crowd->senseBatch(batch, *run.context, query);
        break;
    case kNavStageSteer:
        navRunSteer(batch, *run.context, run.dt);
        break;
    case kNavStageAvoid:
        navRunAvoid(batch, *run.context);
        break;
    case kNavStageIntegrate:
        navRunIntegrate(batch, run.dt);
        break;
    case kNavStageMove:
        run.crowd->moveBatch(batch, run.dt, query);
        break;
    }
}

uint32_t crowdStageJob(void* userData) {
    NavCrowdJob* job = static_cast<NavCrowdJob*>(userData);
    navRunStage(*job->run, job->batch);
    return 0;
}

// One stage over every batch: inline with one batch or no queue, else one group the caller waits for. A
// group that cannot be had, or a job that cannot be scheduled, runs on this thread instead.
void navRunStageOnQueue(NavCrowdStageRun& run, int32_t batchCount, JobQueue* queue, NavCrowdJob* jobs) {
    // With one batch or no queue, createGroup is not called at all, and -1 leads to the same
    // inline loop as a group that was refused.
    const int32_t group = batchCount > 1 && queue != nullptr ? queue->createGroup(batchCount) : -1;
    if (group < 0) {
        for (int32_t b = 0; b < batchCount; ++b) {
            navRunStage(run, b);
        }
        return;
    }
    for (int32_t b = 0; b < batchCount; ++b) {
        // Each job gets its own array element, because its address is read later on another
        // thread; a variable local to the loop would be gone by then.
        jobs[b] = NavCrowdJob{&run, b};
        if (!queue->scheduleJob(group, crowdStageJob, &jobs[b], nullptr)) {
            navRunStage(run, b);
        }
    }
    // Nothing of this stage may still be running on return: the caller then changes run.stage,
    // runs serial steps over the same agents and reuses the jobs array.
    queue->waitForGroup(group);
}

// Chooses how many slices to cut. The ceiling is four per thread, counting the calling one, and no
// more than kNavBatchQueries, since each batch needs its own search object and a place in the
// arrays of runStages. With 3 workers the ceiling is at most 16, so 120 agents make 120 / 50 = 2
// batches. Without workers everything is one batch.
int32_t navBatchCount(int32_t activeAgents, JobQueue* queue) {
    const int32_t workers = queue != nullptr ? queue->getWorkerCount() : 0;
    if (workers + 1 <= 1) {
        return 1;
    }
    int32_t most = 4 * (workers + 1);
    most = most < kNavBatchQueries ? most : kNavBatchQueries;
    int32_t count = activeAgents / kNavAgentsPerBatch;
    count = count < 1 ? 1 : count;
    return count < most ? count : most;
}

} // namespace

// Cuts the slice into adjacent pieces whose sizes differ by at most one. Dividing what is left by
// the batches left spreads the remainder: 10 agents in 3 batches give 10/3 = 3, 7/2 = 3 and 4/1 =
// 4. With fewer agents than batches some pieces are empty. The caller provides room for batchCount
// entries in out.
void splitIntoBatches(const NavCrowdBatch& whole, int32_t batchCount, NavCrowdBatch* out) {
    int32_t start = 0;
    for (int32_t k = 0; k < batchCount; ++k) {
        const int32_t size = (whole.count - start) / (batchCount - k);
        out[k] = NavCrowdBatch{whole.agents, whole.traversals, whole.slice + start, size};
        start += size;
    }
}

// ---- preparation ----

void NavCrowd::rebuildActiveLists() {
    m_activeAgentCount = 0;
    for (int32_t i = 0; i < m_agentCapacity; ++i) {
        if (m_agents[i].active != 0) {
            m_activeAgents[m_activeAgentCount++] = i;
        }
    }
    m_activeObstacleCount = 0;
    for (int32_t i = 0; i < m_obstacleCapacity; ++i) {
        if (m_obstacleInUse[i] != 0) {
            m_activeObstacles[m_activeObstacleCount++] = i;
        }
    }
}

void NavCrowd::rebuildOccupiedLinks() {
    m_occupiedLinkCount = 0;
    if (m_occupiedLinkCapacity < m_activeAgentCount) {
        void* grown = reallocateNavigation(m_occupiedLinks,
                                           static_cast<size_t>(m_activeAgentCount) * sizeof(NavPolygonRef));
        // When growing fails, the pointer and capacity keep their old values, so the two still
        // describe the same block.
        if (grown != nullptr) {
            m_occupiedLinks = static_cast<NavPolygonRef*>(grown);
            m_occupiedLinkCapacity = m_activeAgentCount;
        }
    }
    for (int32_t k = 0; k < m_activeAgentCount; ++k) {
        const NavPolygonRef link = m_traversals[m_activeAgents[k]].linkRef;
        // A zero linkRef means the agent's traversal record names no link, so there is nothing to
        // mark as occupied.
        if (link != 0) {
            occupyLink(link);
        }
    }
}

// Spends at most one topology search per update, on the agent that has waited longest beyond
// kNavTopologyOptimizeTime. The others keep their timers and so move up in later updates; on equal
// timers the lower slot wins.
void NavCrowd::optimiseOneTopology(float dt) {
    float best = kNavTopologyOptimizeTime;
    int32_t candidate = -1;
    for (int32_t k = 0; k < m_activeAgentCount; ++k) {
        NavCrowdAgent& agent = m_agents[m_activeAgents[k]];
        // A corridor of one or two polygons has nothing between its ends to replace. Such agents,
        // and those not walking, do not gain waiting time either.
        if (agent.state != kNavAgentWalking || agent.corridor.pathCount < 3) {
            continue;
        }
        agent.topologyTimer += dt;
        if (agent.topologyTimer > best) {
            best = agent.topologyTimer;
            candidate = m_activeAgents[k];
        }
    }
    if (candidate >= 0) {
        const NavCorridor& corridor = m_agents[candidate].corridor;
        // The shortcut searches from the corridor's first polygon to its last.
        const NavPolygonRef startRef = corridor.path[0];
        const NavPolygonRef endRef = corridor.path[corridor.pathCount - 1];
        // These are copies, as are the two refs above: corridor refers to the very object the
        // shortcut may rewrite, and the record must describe the search as it was asked.
        const Vector3 start = corridor.position;
        const Vector3 end = corridor.target;
        m_agents[candidate].corridor.shortcutBySearch(*m_query, m_filters[candidate]);
        m_agents[candidate].topologyTimer = 0;
        if (m_capturePathSearches != 0) {
            refreshPathSearchRecord(candidate, startRef, endRef, start, end);
        }
    }
}

// ---- stages ----

void NavCrowd::maintainCorridor(NavCrowdAgent& agent, NavMeshSearch& query) const {
    const int32_t slot = static_cast<int32_t>(&agent - m_agents);
    const NavCostFilter& filter = m_filters[slot];
    int count = 0;
    const NavResultCode status = agent.corridor.collectCorners(
        agent.cornerPositions, agent.cornerMarks, agent.cornerPolygons, count, kNavSenseCorners, query);
    agent.cornerCount = count;
    if (count == 0) {
        return;
    }
    if (count == 1) {
        // A lone corner with a partial result marks the corridor invalid, and checkPathValidity,
        // later in the same stage, then leaves it so.
        if ((status & kNavPartialResult) != 0) {
            agent.corridor.setValid(false);
        } else if (distanceSquaredXZ(agent.position, agent.cornerPositions[0]) >= kNavSmallDistance) {
            agent.corridor.shortcutByRay(agent.cornerPositions[0], query, filter);
        }
        return;
    }
    // Too close to the second corner there is no useful direction to cast in, so the corridor
    // stays as it is.
    if (distanceSquaredXZ(agent.position, agent.cornerPositions[1]) < kNavSmallDistance) {
        return;
    }
    float t = 0;
    uint32_t flags = 0;
    float direct = 0;
    const NavPolygonRef start = agent.corridor.firstPolygon();
    // Going straight to the second corner is considered only if the cast succeeds and t is exactly
    // 1; any other outcome keeps the way round the first corner.
    if (navFailed(query.castRayWithCost(start, agent.position, agent.cornerPositions[1], filter, t, nullptr,
                                        flags, &direct, nullptr)) ||
        t != 1.0f) {
        return;
    }
    float first = 0;
    float second = 0;
    query.castRayWithCost(start, agent.position, agent.cornerPositions[0], filter, t, nullptr, flags, &first,
                          nullptr);
    query.castRayWithCost(agent.cornerPolygons[0], agent.cornerPositions[0], agent.cornerPositions[1], filter,
                          t, nullptr, flags, &second, nullptr);
    // Sight alone is not enough, as the straight line may cross costlier ground. A direct cost of
    // 9 against legs of 4 and 6 takes the shortcut; 10 against 10 does not.
    if (direct < first + second) {
        agent.corridor.shortcutByRay(agent.cornerPositions[1], query, filter);
    }
}

// Checks the corridor from its start up to the polygon the agent is heading for, leaving what lies
// beyond for later updates. It never revives an invalid corridor, because it returns before
// looking at one. If the look-ahead polygon is not in the path, the whole path is filtered and
// validity is otherwise unchanged.
void NavCrowd::checkPathValidity(NavCrowdAgent& agent, NavMeshSearch& query) const {
    NavCorridor& corridor = agent.corridor;
    if (!corridor.isValid() || corridor.pathCount <= 0) {
        return;
    }
    NavPolygonRef lookAhead;
    if (agent.cornerCount > 0 && agent.cornerPolygons[0] != 0) {
        lookAhead = agent.cornerPolygons[0];
    } else {
        lookAhead = corridor.pathCount >= 2 ? corridor.path[1] : corridor.path[0];
    }
    if (lookAhead == 0) {
        return;
    }
    const NavCostFilter& filter = m_filters[&agent - m_agents];
    for (int32_t i = 0; i < corridor.pathCount; ++i) {
        const NavPolygonRef ref = corridor.path[i];
        if (!query.linkPassesFilter(ref, filter)) {
            corridor.setValid(false);
            return;
        }
        if (ref != lookAhead) {
            continue;
        }
        // The look-ahead polygon must also still be reachable from the one before it. At index 0
        // there is no predecessor, so passing the filter suffices.
        if (i > 0) {
            corridor.setValid(query.mesh()->polygonReachesLink(corridor.path[i - 1], lookAhead));
        }
        return;
    }
}

void NavCrowd::senseBatch(const NavCrowdBatch& batch, const NavCrowdUpdateContext& context,
                          NavMeshSearch& query) {
    // gatherNeighbours takes a position in the active list, not a slot. The subtraction recovers
    // it, which requires batch.slice to point into context.activeAgents.
    const int32_t first = static_cast<int32_t>(batch.slice - context.activeAgents);
    for (int32_t i = 0; i < batch.count; ++i) {
        gatherNeighbours(first + i, context);
    }
    // Walls come before maintainCorridor because they read the corners and corridor as the sense
    // stage found them; the next loop replaces the corners.
    for (int32_t i = 0; i < batch.count; ++i) {
        refreshNearbyWalls(m_agents[batch.slice[i]], query);
    }
    for (int32_t i = 0; i < batch.count; ++i) {
        NavCrowdAgent& agent = m_agents[batch.slice[i]];
        if (agent.state == kNavAgentWalking) {
            maintainCorridor(agent, query);
        }
    }
    // Last in the stage, so that walking agents are checked against the corners just collected.
    for (int32_t i = 0; i < batch.count; ++i) {
        checkPathValidity(m_agents[batch.slice[i]], query);
    }
}

void NavCrowd::moveBatch(const NavCrowdBatch& batch, float dt, NavMeshSearch& query) {
    const float inverse = 1.0f / dt;
    for (int32_t i = 0; i < batch.count; ++i) {
        const int32_t slot = batch.slice[i];
        NavCrowdAgent& agent = m_agents[slot];
        const Vector3 old = agent.measuredVelocity;
        agent.measuredVelocity =
            Vector3{(agent.position.x - old.x) * inverse, (agent.position.y - old.y) * inverse,
                    (agent.position.z - old.z) * inverse};
        // A traversing agent is not held to its corridor, so it is neither slid along the mesh nor
        // given new corners, and its remaining distance is reported as infinite.
        if (agent.state == kNavAgentTraversing) {
            agent.distanceLeft = std::numeric_limits<float>::infinity();
            continue;
        }
        agent.corridor.slideStart(agent.position, query, m_filters[slot]);
        // The corridor's position after the slide is taken over, so the agent and its corridor
        // agree before corners are collected from there.
        agent.position = agent.corridor.position;
        int count = 0;
        agent.corridor.collectCorners(agent.cornerPositions, agent.cornerMarks, agent.cornerPolygons, count,
                                      kNavMaxCorners, query);
        agent.cornerCount = count;
        // Comes after the corners and their count are stored, since it works from the agent
        // record.
        agent.distanceLeft = distanceLeftOf(agent);
    }
}

// ---- the update ----

void NavCrowd::update(float dt, NavUpdateProfiler* profiler) {
    updateWithQueue(dt, profiler, getJobQueue());
}

void NavCrowd::updateWithQueue(float dt, NavUpdateProfiler* profiler, JobQueue* queue) {
    if (m_query == nullptr || m_grid == nullptr) {
        return;
    }
    // Every search object is required, even if this update will use fewer batches, so the check
    // need not know the batch count.
    for (NavMeshSearch* batchQuery : m_batchQueries) {
        if (batchQuery == nullptr) {
            return;
        }
    }
    const bool sections = profiler != nullptr && profiler->sectionsEnabled != 0;
    rebuildActiveLists();
    if (m_activeAgentCount == 0) {
        return;
    }
    rebuildOccupiedLinks();
    if (sections) {
        profiler->beginSection(kNavProfileRequests);
    }
    processDestinationRequests();
    optimiseOneTopology(dt);
    if (sections) {
        profiler->endSection(kNavProfileRequests);
        profiler->beginSection(kNavProfileGrid);
    }
    // Agents claim grid places first and obstacles get what is left: if the limit were 100, 90
    // agents and 20 obstacles would give n = 90 and m = 10. Agents beyond n are still updated, and
    // gatherNeighbours reads their values from their records instead.
    const int32_t n = m_activeAgentCount < kNavGridMaxItems ? m_activeAgentCount : kNavGridMaxItems;
    const int32_t room = kNavGridMaxItems - n;
    const int32_t m = m_activeObstacleCount < room ? m_activeObstacleCount : room;
    // Sizing also clears the grid, so it must precede filling, which inserts the boxes and packs
    // them for the queries of the sense stage.
    sizeNeighbourGrid(n, m);
    fillNeighbourGrid(n, m);
    if (sections) {
        profiler->endSection(kNavProfileGrid);
    }
    runStages(dt, queue);
}

// Gathers pointers and counts, not the data behind them. It has to be taken after
// fillNeighbourGrid, which may move the item arrays and sets their counts, and it is good for this
// update only.
NavCrowdUpdateContext NavCrowd::updateContext() const {
    return NavCrowdUpdateContext{m_avoidanceSettings,
                                 m_grid,
                                 m_filters,
                                 m_agents,
                                 m_obstacles,
                                 m_activeAgents,
                                 m_activeObstacles,
                                 m_activeAgentCount,
                                 m_activeObstacleCount,
                                 m_stagePositions,
                                 m_neighbourItems,
                                 m_neighbourSenses,
                                 m_neighbourLists,
                                 m_neighbourCounts,
                                 m_neighbourAgentItems,
                                 m_neighbourItemCount};
}

void NavCrowd::runStages(float dt, JobQueue* queue) {
    const NavCrowdUpdateContext context = updateContext();
    const int32_t batchCount = navBatchCount(m_activeAgentCount, queue);
    NavCrowdBatch batches[kNavBatchQueries];
    splitIntoBatches(NavCrowdBatch{m_agents, m_traversals, m_activeAgents, m_activeAgentCount}, batchCount,
                     batches);
    NavCrowdJob jobs[kNavBatchQueries];
    // The one run object is reused for all five stages; only its stage field changes, and only
    // after the previous group has finished.
    NavCrowdStageRun run{this, &context, batches, m_batchQueries, dt, kNavStageSense};
    navRunStageOnQueue(run, batchCount, queue, jobs);
    triggerOffMeshLinks();
    // Separation reads where the neighbours stood as the steer stage began.
    for (int32_t k = 0; k < m_activeAgentCount; ++k) {
        m_stagePositions[k] = m_agents[m_activeAgents[k]].position;
    }
    run.stage = kNavStageSteer;
    navRunStageOnQueue(run, batchCount, queue, jobs);
    run.stage = kNavStageAvoid;
    navRunStageOnQueue(run, batchCount, queue, jobs);
    run.stage = kNavStageIntegrate;
    navRunStageOnQueue(run, batchCount, queue, jobs);
    // Runs alone between two groups, after every agent has been integrated and before the move
    // stage brings positions back onto the corridors.
    resolveCollisions(context);
    advanceOffMeshTraversals(dt);
    run.stage = kNavStageMove;
    navRunStageOnQueue(run, batchCount, queue, jobs);
}

} // namespace vireo
