// The crowd: agents installed through the scene settings cross a room in both directions around a hole
// and an obstacle without overlapping or leaving the mesh; an agent crosses an off-mesh link; agent and
// obstacle slots, filters and staleness; the neighbour grid far from the origin and over many cells, the
// nearby-wall set, the corridor merges and link passing; a link with no horizontal length; path capture
// (records of each agent's last search, switched on through the manager or the environment); and the update
// on job queues of 1 and 8 workers and on a queue whose groups are all taken, giving the same positions bit
// for bit.
#include "NavAssetTestWorld.h"

#include "core/jobs/JobQueue.h"
#include "navigation/crowd/NavCrowdSteps.h"
#include "support/ReportCapture.h"
#include "world/TimeManager.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

namespace vireo::test {
namespace {

constexpr float kStep = 1.0f / 30.0f;
// The agents' radius, and how deep two of them may sink into each other after the collision pushes of an
// update: a third of a radius, which a crowd squeezed against a wall may take up.
constexpr float kNavTestRadius = 0.35f;
constexpr float kNavTestOverlapTolerance = kNavTestRadius / 3.0f;

class NavCrowdTest : public NavAssetTestWorld {
protected:
    void TearDown() override {
        if (settings != nullptr) {
            deleteObject(settings);
        }
        if (asset != nullptr) {
            deleteObject(asset);
        }
        NavAssetTestWorld::TearDown();
    }

    // Installs the tiles through an asset and the scene settings; the manager's crowd.
    NavCrowd* install(const std::vector<uint8_t>& tileSet) {
        asset = newAssetWith(tileSet);
        settings = static_cast<NavigationSceneSettings*>(
            produceObject(NavigationSceneSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        settings->navMeshData.instanceId = asset->getInstanceId();
        settings->awake(0);
        return getNavigationManager()->getCrowd();
    }

    static NavCrowdAgentSettings agentSettings(float radius = kNavTestRadius) {
        NavCrowdAgentSettings s;
        s.radius = radius;
        s.height = 2.0f;
        s.speedLimit = 3.0f;
        s.accelerationLimit = 8.0f;
        s.avoidanceLevel = 4;
        return s;
    }

    static bool sendTo(NavCrowd& crowd, int32_t handle, const Vector3& target) {
        NavPolygonRef ref = 0;
        Vector3 nearest{0, 0, 0};
        crowd.getQuery()->nearestPolygon(target, crowd.queryExtents(), NavCostFilter(), ref, nearest);
        return ref != 0 && crowd.requestDestination(handle, ref, nearest);
    }

    static bool onMesh(const NavCrowd& crowd, const Vector3& p) {
        NavPolygonRef ref = 0;
        Vector3 nearest{0, 0, 0};
        crowd.getQuery()->nearestPolygon(p, Vector3{0.05f, 1.0f, 0.05f}, NavCostFilter(), ref, nearest);
        return ref != 0 && std::fabs(nearest.x - p.x) < 1e-3f && std::fabs(nearest.z - p.z) < 1e-3f;
    }

    NavMeshDataAsset* asset = nullptr;
    NavigationSceneSettings* settings = nullptr;
};

// A room of 24 x 12 cells over two tiles with a 2 x 2 hole in its middle.
NavTestGrid roomGrid() {
    NavTestGrid grid;
    grid.cellsPerTile = 12;
    for (int c = 11; c <= 12; ++c) {
        for (int r = 5; r <= 6; ++r) {
            grid.holes.insert({c, r});
        }
    }
    return grid;
}

std::vector<uint8_t> roomSet(const NavTestGrid& grid) {
    return navTestTileSet(grid, {{0, 0, {}}, {1, 0, {}}}, 2, 256, false);
}

TEST_F(NavCrowdTest, FiftyAgentsCrossARoomBothWaysWithoutOverlappingOrLeavingTheMesh) {
    const NavTestGrid grid = roomGrid();
    NavCrowd* crowd = install(roomSet(grid));
    ASSERT_NE(crowd, nullptr);
    int32_t obstacle = -1;
    ASSERT_TRUE(crowd->addObstacle(obstacle));
    crowd->setObstaclePosition(obstacle, Vector3{7.0f, 0.0f, 7.0f});
    crowd->setObstacleSize(obstacle, 0.6f, 2.0f);
    struct Walker {
        int32_t handle;
        Vector3 target;
    };
    std::vector<Walker> walkers;
    for (int side = 0; side < 2; ++side) {
        for (int i = 0; i < 25; ++i) {
            const float x = 1.0f + static_cast<float>(i % 5);
            const float z = 2.0f + 2.0f * static_cast<float>(i / 5);
            const Vector3 start{side == 0 ? x : 24.0f - x, 0.0f, z};
            const Vector3 target{side == 0 ? 24.0f - x : x, 0.0f, z};
            int32_t handle = -1;
            ASSERT_TRUE(crowd->addAgent(handle, start, agentSettings()));
            ASSERT_TRUE(sendTo(*crowd, handle, target));
            walkers.push_back({handle, target});
        }
    }
    ASSERT_EQ(crowd->agentCapacity(), 64);
    float worstOverlap = 0;
    int frames = 0;
    bool allArrived = false;
    for (; frames < 1500 && !allArrived; ++frames) {
        getNavigationManager()->updateCrowd(kStep, nullptr);
        allArrived = true;
        for (size_t a = 0; a < walkers.size(); ++a) {
            const NavCrowdAgent& agent = *crowd->getAgent(walkers[a].handle);
            ASSERT_TRUE(onMesh(*crowd, agent.position)) << "agent " << a << " frame " << frames;
            allArrived = allArrived && distanceSquaredXZ(agent.position, walkers[a].target) < 0.25f;
            for (size_t b = a + 1; b < walkers.size(); ++b) {
                const NavCrowdAgent& other = *crowd->getAgent(walkers[b].handle);
                const float gap = std::sqrt(distanceSquaredXZ(agent.position, other.position)) -
                                  agent.settings.radius - other.settings.radius;
                worstOverlap = -gap > worstOverlap ? -gap : worstOverlap;
            }
        }
    }
    EXPECT_TRUE(allArrived) << "after " << frames << " frames";
    EXPECT_LE(worstOverlap, kNavTestOverlapTolerance);
}

TEST_F(NavCrowdTest, AnAgentCrossesAnOffMeshLinkBetweenTwoFloors) {
    // Two floors of 4 x 4 cells with a gap of one cell between them, joined by a link.
    NavTestGrid grid;
    grid.cellsPerTile = 9;
    for (int r = 0; r < 9; ++r) {
        grid.holes.insert({4, r});
    }
    NavTestOffMeshLink link;
    link.start = grid.cellCentre(3, 4);
    link.end = grid.cellCentre(5, 4);
    link.bidirectional = false;
    NavCrowd* crowd = install(navTestTileSet(grid, {{0, 0, {link}}}, 1, 128, false));
    ASSERT_NE(crowd, nullptr);
    int32_t handle = -1;
    ASSERT_TRUE(crowd->addAgent(handle, grid.cellCentre(0, 4), agentSettings()));
    const Vector3 target = grid.cellCentre(8, 4);
    ASSERT_TRUE(sendTo(*crowd, handle, target));
    bool traversed = false;
    for (int frame = 0; frame < 300; ++frame) {
        getNavigationManager()->updateCrowd(kStep, nullptr);
        const NavCrowdAgent& agent = *crowd->getAgent(handle);
        ASSERT_TRUE(std::isfinite(agent.position.x) && std::isfinite(agent.position.z));
        if (agent.state == kNavAgentTraversing && !traversed) {
            EXPECT_EQ(crowd->getDistanceLeft(handle), std::numeric_limits<float>::infinity());
            // The crossing is recorded by its stored link and bound again after a rebuild forgot it.
            const NavMesh& mesh = *crowd->getQuery()->mesh();
            DynamicArray<NavAgentLinkRecord> records(kMemLabelNavigation);
            mesh.captureAgentLinkRefs(*crowd, records);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].agentIndex, handle);
            EXPECT_EQ(records[0].linkIndex, 0);
            const NavPolygonRef crossing = crowd->getOffMeshTraversal(handle)->linkRef;
            crowd->getOffMeshTraversal(handle)->linkRef = 0;
            mesh.restoreAgentLinkRefs(records, *crowd);
            EXPECT_EQ(crowd->getOffMeshTraversal(handle)->linkRef, crossing);
        }
        traversed = traversed || agent.state == kNavAgentTraversing;
    }
    EXPECT_TRUE(traversed);
    const NavCrowdAgent& agent = *crowd->getAgent(handle);
    EXPECT_LT(distanceSquaredXZ(agent.position, target), 0.25f);
    EXPECT_EQ(agent.state, kNavAgentWalking);
    EXPECT_EQ(crowd->occupiedLinkCount(), 0);
}

TEST_F(NavCrowdTest, TheFrameHookMovesAgentsOnlyWhileTimePasses) {
    registerTimeManagerClass();
    auto* time = static_cast<TimeManager*>(
        produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
    setManagerInTable(kManagerSlotTime, time);
    const NavTestGrid grid = roomGrid();
    NavCrowd* crowd = install(roomSet(grid));
    ASSERT_NE(crowd, nullptr);
    int32_t handle = -1;
    ASSERT_TRUE(crowd->addAgent(handle, Vector3{1, 0, 1}, agentSettings()));
    ASSERT_TRUE(sendTo(*crowd, handle, Vector3{8, 0, 1}));
    time->activeClock.deltaTime = 0.0f;
    for (int frame = 0; frame < 5; ++frame) {
        runNavigationFrameHook();
    }
    EXPECT_EQ(crowd->getAgent(handle)->position.x, 1.0f);
    EXPECT_EQ(crowd->destinationRequestCount(), 1);
    time->activeClock.deltaTime = kStep;
    for (int frame = 0; frame < 10; ++frame) {
        runNavigationFrameHook();
    }
    EXPECT_GT(crowd->getAgent(handle)->position.x, 1.2f);
    // Installing no mesh takes the crowd away.
    getNavigationManager()->installNavMesh(nullptr, nullptr);
    EXPECT_EQ(getNavigationManager()->getCrowd(), nullptr);
    runNavigationFrameHook();
    setManagerInTable(kManagerSlotTime, nullptr);
    deleteObject(time);
}

TEST_F(NavCrowdTest, ALinkWithNoHorizontalLengthLeavesTheAgentAtItsEnd) {
    const NavTestGrid grid = roomGrid();
    NavCrowd* crowd = install(roomSet(grid));
    ASSERT_NE(crowd, nullptr);
    int32_t handle = -1;
    ASSERT_TRUE(crowd->addAgent(handle, Vector3{2, 0, 2}, agentSettings()));
    crowd->updateWithQueue(kStep, nullptr, nullptr); // builds the active list
    NavOffMeshTraversal& traversal = *crowd->getOffMeshTraversal(handle);
    traversal.initialPosition = Vector3{2, 0, 2};
    traversal.linkStart = Vector3{3, 0, 2};
    traversal.linkEnd = Vector3{3, 1, 2};
    traversal.linkRef = 1;
    traversal.elapsed = 0;
    traversal.length = 0;
    crowd->getAgent(handle)->state = kNavAgentTraversing;
    crowd->advanceOffMeshTraversals(kStep);
    const NavCrowdAgent& agent = *crowd->getAgent(handle);
    EXPECT_EQ(agent.position.x, 3.0f);
    EXPECT_EQ(agent.position.y, 1.0f);
    EXPECT_EQ(agent.state, kNavAgentWalking);
}

TEST_F(NavCrowdTest, AgentSlotsGrowByDoublingAndAreReused) {
    const NavTestGrid grid = roomGrid();
    NavCrowd* crowd = install(roomSet(grid));
    ASSERT_NE(crowd, nullptr);
    ASSERT_EQ(crowd->agentCapacity(), 4);
    int32_t handles[5];
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(crowd->addAgent(handles[i], Vector3{1.0f + i, 0, 1}, agentSettings()));
        EXPECT_EQ(handles[i], i);
    }
    EXPECT_EQ(crowd->agentCapacity(), 8);
    int32_t freed = handles[2];
    crowd->removeAgent(freed);
    EXPECT_EQ(freed, -1);
    int32_t again = -1;
    // Off the mesh: refused, and the free slot stays first.
    EXPECT_FALSE(crowd->addAgent(again, Vector3{100, 0, 100}, agentSettings()));
    EXPECT_EQ(again, -1);
    ASSERT_TRUE(crowd->addAgent(again, Vector3{3, 0, 3}, agentSettings()));
    EXPECT_EQ(again, 2);
    // Obstacles: the lowest free slot, growth when full.
    int32_t obstacles[5];
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(crowd->addObstacle(obstacles[i]));
        EXPECT_EQ(obstacles[i], i);
    }
    EXPECT_EQ(crowd->obstacleCapacity(), 8);
    int32_t gone = obstacles[1];
    crowd->removeObstacle(gone);
    int32_t next = -1;
    ASSERT_TRUE(crowd->addObstacle(next));
    EXPECT_EQ(next, 1);
}

// What a record must hold of the search it was taken from: every node of the query's pool once, each with
// its parent (the pairs of node and parent positions match the pool's, whatever the order), parent indices
// that name listed nodes, and parent chains that end, within the node count, at one node without a parent.
void expectRecordOfSearch(const NavPathSearchRecord& record, const NavSearchNodePool& pool) {
    ASSERT_EQ(record.nodeCount, pool.nodeCount());
    ASSERT_GT(record.nodeCount, 1);
    using Link = std::vector<float>; // node x, y, z, then its parent's (nothing for none)
    std::multiset<Link> listed, inPool;
    for (int32_t i = 0; i < record.nodeCount; ++i) {
        ASSERT_GE(record.parentIndex[i], -1);
        ASSERT_LT(record.parentIndex[i], record.nodeCount);
        const Vector3& p = record.nodePositions[i];
        Link link{p.x, p.y, p.z};
        if (record.parentIndex[i] >= 0) {
            const Vector3& q = record.nodePositions[record.parentIndex[i]];
            link.insert(link.end(), {q.x, q.y, q.z});
        }
        listed.insert(link);
        const NavSearchNode& node = *pool.nodeAtIndex(static_cast<uint32_t>(i) + 1);
        Link poolLink{node.position.x, node.position.y, node.position.z};
        if (const NavSearchNode* parent = pool.nodeAtIndex(node.parent())) {
            poolLink.insert(poolLink.end(), {parent->position.x, parent->position.y, parent->position.z});
        }
        inPool.insert(poolLink);
    }
    EXPECT_EQ(listed, inPool);
    int32_t roots = 0;
    for (int32_t i = 0; i < record.nodeCount; ++i) {
        roots += record.parentIndex[i] == -1 ? 1 : 0;
        int32_t at = i;
        int32_t steps = 0;
        while (record.parentIndex[at] != -1 && steps <= record.nodeCount) {
            at = record.parentIndex[at];
            ++steps;
        }
        EXPECT_LE(steps, record.nodeCount) << "node " << i << " has a parent cycle";
    }
    EXPECT_EQ(roots, 1);
}

TEST_F(NavCrowdTest, WithCaptureOnEachAgentKeepsTheRecordOfItsLastPathSearch) {
    const NavTestGrid grid = roomGrid();
    NavCrowd* crowd = install(roomSet(grid));
    ASSERT_NE(crowd, nullptr);
    EXPECT_FALSE(crowd->capturesPathSearches());
    int32_t walkers[2] = {-1, -1};
    const Vector3 starts[2] = {{1.5f, 0, 1.5f}, {1.5f, 0, 10.5f}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(crowd->addAgent(walkers[i], starts[i], agentSettings()));
    }
    // Off: searches leave nothing.
    ASSERT_TRUE(sendTo(*crowd, walkers[0], Vector3{22.5f, 0, 6.5f}));
    crowd->processDestinationRequests();
    EXPECT_EQ(crowd->pathSearchRecordCount(), 0);

    // Switched on through the manager, as a debugging facility would.
    getNavigationManager()->setCapturePathSearches(true);
    EXPECT_TRUE(crowd->capturesPathSearches());
    struct Search {
        int walker;
        Vector3 target;
        int32_t records; // kept after it, one per agent
    };
    const Search searches[] = {
        {0, {22.5f, 0, 1.5f}, 1},
        {1, {22.5f, 0, 10.5f}, 2},
        // A second search of the first agent replaces its record.
        {0, {20.5f, 0, 6.5f}, 2},
    };
    for (const Search& search : searches) {
        const int32_t handle = walkers[search.walker];
        SCOPED_TRACE(testing::Message()
                     << "agent " << handle << " to " << search.target.x << ", " << search.target.z);
        NavPolygonRef targetRef = 0;
        Vector3 target{0, 0, 0};
        crowd->getQuery()->nearestPolygon(search.target, crowd->queryExtents(), NavCostFilter(), targetRef,
                                          target);
        ASSERT_NE(targetRef, 0u);
        ASSERT_TRUE(crowd->requestDestination(handle, targetRef, target));
        const Vector3 from = crowd->getAgent(handle)->corridor.position;
        const NavPolygonRef fromRef = crowd->getAgent(handle)->corridor.firstPolygon();
        for (int update = 0; update < 20 && crowd->destinationRequestCount() > 0; ++update) {
            crowd->processDestinationRequests();
        }
        ASSERT_EQ(crowd->destinationRequestCount(), 0);
        EXPECT_EQ(crowd->getAgent(handle)->corridor.lastPolygon(), targetRef);
        ASSERT_EQ(crowd->pathSearchRecordCount(), search.records);
        const NavPathSearchRecord* record = crowd->findPathSearchRecord(handle);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->agent, handle);
        EXPECT_EQ(record->startRef, fromRef);
        EXPECT_EQ(record->endRef, targetRef);
        EXPECT_EQ(record->startPosition, from);
        EXPECT_EQ(record->endPosition, target);
        expectRecordOfSearch(*record, *crowd->pathSearchQueue().query()->mainNodePool());

        // A copy keeps both ends and the nodes, and leaves its agent to the caller.
        NavPathSearchRecord* copied = nullptr;
        NavPathSearchRecord::copy(copied, record);
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->agent, 0);
        EXPECT_EQ(copied->startPosition, record->startPosition);
        EXPECT_EQ(copied->endPosition, record->endPosition);
        ASSERT_EQ(copied->nodeCount, record->nodeCount);
        for (int32_t i = 0; i < record->nodeCount; ++i) {
            EXPECT_EQ(copied->parentIndex[i], record->parentIndex[i]);
            EXPECT_EQ(copied->nodePositions[i], record->nodePositions[i]);
        }
        NavPathSearchRecord::copy(copied, nullptr);
        EXPECT_EQ(copied, nullptr);
    }
    EXPECT_EQ(crowd->findPathSearchRecord(walkers[0])->endPosition.x, 20.5f);
}

TEST_F(NavCrowdTest, AWalkingAgentsShortcutSearchRefreshesItsRecordWhileCaptureIsOn) {
    const NavTestGrid grid = roomGrid();
    NavCrowd* crowd = install(roomSet(grid));
    ASSERT_NE(crowd, nullptr);
    getNavigationManager()->setCapturePathSearches(true);
    int32_t walker = -1;
    const Vector3 start{1.5f, 0, 1.5f};
    ASSERT_TRUE(crowd->addAgent(walker, start, agentSettings()));
    ASSERT_TRUE(sendTo(*crowd, walker, Vector3{22.5f, 0, 10.5f}));
    // The search takes a few updates of the iteration budget; the agent has not moved before it ends.
    for (int update = 0; update < 20 && crowd->findPathSearchRecord(walker) == nullptr; ++update) {
        getNavigationManager()->updateCrowd(kStep, nullptr);
    }
    ASSERT_NE(crowd->findPathSearchRecord(walker), nullptr);
    EXPECT_EQ(crowd->findPathSearchRecord(walker)->startPosition, start);
    // Past the topology time the walking agent's corridor is shortcut by a search from where it is now.
    const int frames = static_cast<int>(2.0f * kNavTopologyOptimizeTime / kStep) + 2;
    for (int frame = 0; frame < frames; ++frame) {
        getNavigationManager()->updateCrowd(kStep, nullptr);
    }
    ASSERT_EQ(crowd->pathSearchRecordCount(), 1);
    const NavPathSearchRecord* record = crowd->findPathSearchRecord(walker);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->agent, walker);
    EXPECT_GT(record->startPosition.x, start.x);
    EXPECT_EQ(record->endRef, crowd->getAgent(walker)->corridor.lastPolygon());
    EXPECT_GT(record->nodeCount, 0);
}

TEST_F(NavCrowdTest, TheManagerTakesThePathCaptureSwitchFromTheEnvironment) {
    struct Case {
        const char* value; // null: unset
        bool on;
    };
    for (const Case& c :
         {Case{nullptr, false}, Case{"on", true}, Case{"ON", true}, Case{"off", false}, Case{"1", false}}) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "unset");
        if (c.value != nullptr) {
            setenv(kNavCapturePathsVariable, c.value, 1);
        } else {
            unsetenv(kNavCapturePathsVariable);
        }
        NavigationManager manager;
        EXPECT_EQ(manager.capturesPathSearches(), c.on);
    }
    unsetenv(kNavCapturePathsVariable);
}

TEST_F(NavCrowdTest, AreaMaskChangesMarkPathsStaleButCostCopiesDoNot) {
    const NavTestGrid grid = roomGrid();
    NavCrowd* crowd = install(roomSet(grid));
    ASSERT_NE(crowd, nullptr);
    int32_t handle = -1;
    ASSERT_TRUE(crowd->addAgent(handle, Vector3{1, 0, 1}, agentSettings()));
    ASSERT_TRUE(sendTo(*crowd, handle, Vector3{22, 0, 10}));
    for (int frame = 0; frame < 3; ++frame) {
        crowd->updateWithQueue(kStep, nullptr, nullptr);
    }
    NavCrowdAgent& agent = *crowd->getAgent(handle);
    ASSERT_GT(agent.corridor.pathCount, 1);
    ASSERT_FALSE(agent.corridor.isStale());
    const float costs[3] = {2.0f, 3.0f, 4.0f};
    crowd->setAgentAreaCosts(handle, costs, 3);
    EXPECT_FALSE(agent.corridor.isStale());
    EXPECT_EQ(crowd->getAgentFilter(handle)->areaCosts[1], 3.0f);
    // An equal cost leaves the path alone; another one makes it stale.
    crowd->setAreaCostForAll(0, 2.0f);
    EXPECT_FALSE(agent.corridor.isStale());
    areas->setAreaCost(0, 5.0f);
    EXPECT_TRUE(agent.corridor.isStale());
    agent.corridor.setStale(false);
    NavCrowdAgentSettings narrower = agentSettings();
    narrower.allowedAreaMask = 0x1;
    crowd->setAgentSettings(handle, narrower);
    EXPECT_TRUE(agent.corridor.isStale());
}

TEST_F(NavCrowdTest, TheNeighbourGridFindsItemsFarFromTheOrigin) {
    NavNeighbourGrid* grid = createNeighbourGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->init(64));
    struct Case {
        float x;
        float z;
    };
    for (const Case& c : {Case{0.5f, 0.5f}, Case{70000.5f, 70000.5f}, Case{-90000.5f, 40000.5f}}) {
        grid->clear(1.0f, 1.0f);
        grid->insert(7, c.x - 0.2f, c.z - 0.2f, c.x + 0.2f, c.z + 0.2f);
        grid->insert(9, c.x + 0.6f, c.z - 0.2f, c.x + 1.6f, c.z + 0.2f);
        uint16_t ids[8];
        EXPECT_EQ(grid->query(c.x - 0.1f, c.z - 0.1f, c.x + 0.1f, c.z + 0.1f, ids, 8, 0), 1) << c.x;
        EXPECT_EQ(ids[0], 7);
        // A box over several cells lists each item once.
        EXPECT_EQ(grid->query(c.x - 1.0f, c.z - 1.0f, c.x + 2.0f, c.z + 1.0f, ids, 8, 0), 2) << c.x;
    }
    // An item larger than the entries left is inserted only partly, and a query over its cells still lists
    // it once, in every visiting order, chained and packed (its first cell may be one it never got).
    ASSERT_TRUE(grid->init(4));
    grid->clear(1.0f, 1.0f);
    grid->insert(1, 0.5f, 0.5f, 5.5f, 0.5f);
    EXPECT_EQ(grid->entryCount(), 4);
    for (bool packed : {false, true}) {
        if (packed) {
            grid->pack();
        }
        for (uint32_t flags : {0u, kNavGridQueryReverseX}) {
            uint16_t ids[8];
            ASSERT_EQ(grid->query(0.0f, 0.0f, 6.0f, 0.9f, ids, 8, flags), 1) << packed << " " << flags;
            EXPECT_EQ(ids[0], 1);
        }
    }
    destroyNeighbourGrid(grid);
}

TEST_F(NavCrowdTest, AQueryOverManyCellsListsEachItemOnceFromTheCornerItsFlagsPutFirst) {
    NavNeighbourGrid* grid = createNeighbourGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->init(1024));
    constexpr uint32_t kBoth = kNavGridQueryReverseX | kNavGridQueryReverseZ;
    // A side x side lattice of items whose boxes each cover 2 x 2 cells; more ids than the neighbour
    // search asks for, a capacity that cuts the list, and every visiting order.
    struct Case {
        int side;
        int capacity;
        uint32_t flags;
        int expected;
    };
    for (const Case& c : {Case{5, 64, 0, 25}, Case{5, 64, kBoth, 25}, Case{12, 200, 0, 144},
                          Case{12, 200, kNavGridQueryReverseZ, 144},
                          Case{12, 200, kNavGridQueryReverseX, 144}, Case{12, 100, 0, 100}}) {
        // With an item far off the lattice too, the cells between are too many for one run per cell,
        // and the packed grid keeps one run per hash bucket.
        for (bool farItem : {false, true}) {
            grid->clear(1.0f, 1.0f);
            for (int row = 0; row < c.side; ++row) {
                for (int column = 0; column < c.side; ++column) {
                    const float x = static_cast<float>(column);
                    const float z = static_cast<float>(row);
                    grid->insert(static_cast<uint16_t>(row * c.side + column), x + 0.4f, z + 0.4f, x + 1.6f,
                                 z + 1.6f);
                }
            }
            if (farItem) {
                grid->insert(999, 1.0e5f, 1.0e5f, 1.0e5f + 0.5f, 1.0e5f + 0.5f);
            }
            std::vector<uint16_t> ids(static_cast<size_t>(c.capacity));
            const float far = static_cast<float>(c.side + 1);
            const int count = grid->query(0.0f, 0.0f, far, far, ids.data(), c.capacity, c.flags);
            ASSERT_EQ(count, c.expected) << c.side << " " << c.flags;
            // The packed grid answers the same ids in the same order.
            grid->pack();
            EXPECT_EQ(grid->isDense(), !farItem);
            std::vector<uint16_t> packedIds(static_cast<size_t>(c.capacity));
            ASSERT_EQ(grid->query(0.0f, 0.0f, far, far, packedIds.data(), c.capacity, c.flags), count);
            EXPECT_EQ(packedIds, ids) << c.side << " " << c.flags << " " << farItem;
            EXPECT_EQ(std::set<uint16_t>(ids.begin(), ids.begin() + count).size(),
                      static_cast<size_t>(count));
            // Only one item covers the corner cell visited first.
            const int column = (c.flags & kNavGridQueryReverseX) != 0 ? c.side - 1 : 0;
            const int row = (c.flags & kNavGridQueryReverseZ) != 0 ? c.side - 1 : 0;
            EXPECT_EQ(ids[0], row * c.side + column) << c.side << " " << c.flags;
            if (farItem) {
                uint16_t farIds[4];
                ASSERT_EQ(grid->query(1.0e5f, 1.0e5f, 1.0e5f + 0.2f, 1.0e5f + 0.2f, farIds, 4, c.flags), 1);
                EXPECT_EQ(farIds[0], 999);
            }
        }
    }
    destroyNeighbourGrid(grid);
}

// One grid item as a brute-force check sees it.
struct BruteItem {
    Vector3 position;
    Vector3 velocity;
    float radius;
    float height;
    int32_t priority;
};

// The keys of every item a brute-force walk over all items keeps for item i (the look-ahead boxes share a
// cell of the grid's size, the heights overlap, the other's priority is not lower, and the two touch or
// meet within the horizon), by id.
std::map<int32_t, float> bruteNeighbourKeys(const std::vector<BruteItem>& items, size_t i) {
    float w = 0;
    float d = 0;
    for (const BruteItem& item : items) {
        w = std::max(w, kNavNeighbourLookAhead * item.radius +
                            kNavNeighbourLookAhead * std::fabs(item.velocity.x));
        d = std::max(d, kNavNeighbourLookAhead * item.radius +
                            kNavNeighbourLookAhead * std::fabs(item.velocity.z));
    }
    auto cells = [&](const BruteItem& item) {
        float box[4];
        queryBoxOfMover(box, item.position, item.velocity, item.radius);
        return std::array<int, 4>{static_cast<int>(std::floor(box[0] * (1.0f / w))),
                                  static_cast<int>(std::floor(box[1] * (1.0f / d))),
                                  static_cast<int>(std::floor(box[2] * (1.0f / w))),
                                  static_cast<int>(std::floor(box[3] * (1.0f / d)))};
    };
    const BruteItem& a = items[i];
    const std::array<int, 4> own = cells(a);
    std::map<int32_t, float> keys;
    for (size_t j = 0; j < items.size(); ++j) {
        const BruteItem& b = items[j];
        const std::array<int, 4> other = cells(b);
        if (j == i || other[2] < own[0] || other[0] > own[2] || other[3] < own[1] || other[1] > own[3]) {
            continue;
        }
        const float dx = b.position.x - a.position.x;
        const float dz = b.position.z - a.position.z;
        const float dist = std::sqrt(dx * dx + dz * dz);
        const float gap = dist - b.radius - a.radius;
        const float closing = (a.velocity.x - b.velocity.x) * dx + (a.velocity.z - b.velocity.z) * dz;
        const bool touching = !(gap > kNavEpsilon);
        const float key = touching ? 0.0f : dist * gap / closing;
        const bool overlapping =
            !(b.position.y > a.position.y + a.height) && !(a.position.y > b.position.y + b.height);
        if (b.priority >= a.priority && overlapping &&
            (touching || (key >= 0 && !(key > kNavNeighbourHorizon)))) {
            keys[static_cast<int32_t>(j)] = key;
        }
    }
    return keys;
}

TEST_F(NavCrowdTest, TheSenseStageListsTheMostUrgentNeighboursABruteForceWalkFinds) {
    const NavTestGrid grid = roomGrid();
    NavCrowd* crowd = install(roomSet(grid));
    ASSERT_NE(crowd, nullptr);
    // A lattice of agents 0.8 apart (some slots freed again, so that slots and places in the active list
    // differ), walking east and west at different slants, and one moving obstacle among them.
    std::vector<int32_t> handles;
    for (int i = 0; i < 60; ++i) {
        int32_t handle = -1;
        ASSERT_TRUE(crowd->addAgent(
            handle,
            Vector3{0.6f + 0.8f * static_cast<float>(i % 12), 0, 0.6f + 0.8f * static_cast<float>(i / 12)},
            agentSettings()));
        handles.push_back(handle);
    }
    for (int i : {5, 17, 30}) {
        crowd->removeAgent(handles[static_cast<size_t>(i)]);
    }
    int32_t obstacle = -1;
    ASSERT_TRUE(crowd->addObstacle(obstacle));
    crowd->setObstaclePosition(obstacle, Vector3{4.2f, 0, 2.2f});
    crowd->setObstacleVelocity(obstacle, Vector3{0.5f, 0, -0.4f});
    crowd->setObstacleSize(obstacle, 0.5f, 2.0f);
    // The update rebuilds the active lists; the velocities and settings are set after it.
    crowd->updateWithQueue(kStep, nullptr, nullptr);
    for (size_t i = 0; i < handles.size(); ++i) {
        if (handles[i] < 0) {
            continue;
        }
        const float east = i % 2 == 0 ? 1.0f : -1.0f;
        crowd->setAgentVelocity(handles[i], Vector3{1.2f * east, 0, 0.3f * static_cast<float>(i % 3) - 0.3f});
        NavCrowdAgentSettings s = agentSettings();
        s.priority = 40 + static_cast<int32_t>(i % 4) * 5;
        if (i % 13 == 7) {
            s.behaviourFlags = static_cast<uint8_t>(s.behaviourFlags & ~kNavAgentAvoids);
        }
        crowd->setAgentSettings(handles[i], s);
    }
    const NavCrowdUpdateContext context = crowd->updateContext();
    const int32_t n = context.activeAgentCount;
    const int32_t m = context.activeObstacleCount;
    ASSERT_EQ(n, 57);
    ASSERT_EQ(m, 1);
    std::vector<BruteItem> items;
    for (int32_t k = 0; k < n; ++k) {
        const NavCrowdAgent& agent = *crowd->getAgent(context.activeAgents[k]);
        items.push_back({agent.position, agent.velocity, agent.settings.radius, agent.settings.height,
                         agent.settings.priority});
    }
    const NavCrowdObstacle& o = *crowd->getObstacle(context.activeObstacles[0]);
    items.push_back({o.position, o.velocity, o.radius, o.height, INT32_MAX});

    crowd->sizeNeighbourGrid(n, m);
    crowd->fillNeighbourGrid(n, m);
    int full = 0;
    for (int32_t k = 0; k < n; ++k) {
        gatherNeighbours(k, crowd->updateContext());
    }
    for (int32_t k = 0; k < n; ++k) {
        const int32_t slot = context.activeAgents[k];
        const NavCrowdAgent& agent = *crowd->getAgent(slot);
        const int32_t count = crowd->agentNeighbourCount(slot);
        const NavNeighbour* listed = crowd->agentNeighbours(slot);
        if ((agent.settings.behaviourFlags & kNavAgentAvoids) == 0) {
            EXPECT_EQ(count, 0) << "slot " << slot;
            continue;
        }
        const std::map<int32_t, float> keys = bruteNeighbourKeys(items, static_cast<size_t>(k));
        std::vector<float> smallest;
        for (const auto& entry : keys) {
            smallest.push_back(entry.second);
        }
        std::sort(smallest.begin(), smallest.end());
        ASSERT_EQ(count, std::min<int32_t>(kNavMaxNeighbours, static_cast<int32_t>(keys.size())))
            << "slot " << slot;
        full += count == kNavMaxNeighbours ? 1 : 0;
        for (int32_t i = 0; i < count; ++i) {
            // In ascending key order, the smallest keys, each the key of the item it names.
            EXPECT_FLOAT_EQ(listed[i].key, smallest[static_cast<size_t>(i)]) << "slot " << slot << " " << i;
            const auto found = keys.find(listed[i].id);
            ASSERT_NE(found, keys.end()) << "slot " << slot << " lists item " << listed[i].id;
            EXPECT_FLOAT_EQ(found->second, listed[i].key);
        }
    }
    // The lattice is dense enough that some lists are cut at eight.
    EXPECT_GT(full, 0);
}

TEST_F(NavCrowdTest, NearbyWallsKeepTheEightNearest) {
    NavNearbyWalls walls;
    walls.clear();
    for (int i = 0; i < 8; ++i) {
        walls.insertWall(static_cast<float>(i + 1), Vector3{0, 0, 0}, Vector3{1, 0, 0});
    }
    walls.insertWall(8.0f, Vector3{0, 0, 0}, Vector3{2, 0, 0}); // equal to the farthest: dropped
    EXPECT_EQ(walls.segments[7].end.x, 1.0f);
    walls.insertWall(0.5f, Vector3{0, 0, 0}, Vector3{3, 0, 0}); // pushes the farthest out
    EXPECT_EQ(walls.wallCount, 8);
    EXPECT_EQ(walls.segments[0].distance, 0.5f);
    EXPECT_EQ(walls.segments[7].distance, 7.0f);
}

TEST_F(NavCrowdTest, CorridorMergesKeepTheirPolygons) {
    struct Case {
        const char* name;
        int (*splice)(NavPolygonRef*, int, int, const NavPolygonRef*, int);
        std::vector<NavPolygonRef> path;
        std::vector<NavPolygonRef> list;
        std::vector<NavPolygonRef> expected;
    };
    const Case cases[] = {
        {"start slide forward", spliceAfterStartSlide, {1, 2, 3, 4}, {1, 2, 3}, {3, 4}},
        {"start slide onto a new polygon", spliceAfterStartSlide, {1, 2, 3}, {1, 9}, {9, 1, 2, 3}},
        {"target slide back", spliceAfterTargetSlide, {1, 2, 3, 4}, {4, 3, 2}, {1, 2}},
        {"target slide ahead", spliceAfterTargetSlide, {1, 2}, {2, 5, 6}, {1, 2, 5, 6}},
        {"shortcut", spliceStartShortcut, {1, 2, 3, 4, 5}, {1, 7, 4}, {1, 7, 4, 5}},
        {"no match", spliceStartShortcut, {1, 2}, {8, 9}, {1, 2}},
    };
    for (const Case& c : cases) {
        NavPolygonRef path[8] = {};
        std::copy(c.path.begin(), c.path.end(), path);
        const int n = c.splice(path, static_cast<int>(c.path.size()), 8, c.list.data(),
                               static_cast<int>(c.list.size()));
        EXPECT_EQ(std::vector<NavPolygonRef>(path, path + n), c.expected) << c.name;
    }
}

TEST_F(NavCrowdTest, AvoidanceWithNothingAroundKeepsTheSteeringVelocity) {
    NavAvoidanceSampler sampler;
    const NavAvoidanceSettings set;
    Vector3 planned{9, 9, 9};
    const Vector3 steering{1, 0, 2};
    EXPECT_EQ(sampler.chooseVelocity(Vector3{0, 0, 0}, 0.5f, 2.0f, Vector3{0, 0, 0}, steering, steering,
                                     planned, set),
              0);
    EXPECT_EQ(planned.x, 1.0f);
    EXPECT_EQ(planned.z, 2.0f);
    // Too slow to sample: zero, even with a mover about.
    sampler.addMover(Vector3{1, 0, 0}, 0.5f, 1.0f, Vector3{0, 0, 0}, Vector3{0, 0, 0});
    EXPECT_EQ(sampler.chooseVelocity(Vector3{0, 0, 0}, 0.5f, 0.0f, Vector3{0, 0, 0}, steering, steering,
                                     planned, set),
              0);
    EXPECT_EQ(planned.x, 0.0f);
    // A mover straight ahead turns the planned velocity aside.
    const Vector3 ahead{2, 0, 0};
    EXPECT_GT(
        sampler.chooseVelocity(Vector3{0, 0, 0}, 0.5f, 2.0f, Vector3{2, 0, 0}, ahead, ahead, planned, set),
        0);
    EXPECT_GT(std::fabs(planned.z) + std::fabs(planned.x - ahead.x), 0.1f);
}

// ---- the update on several workers ----

class NavCrowdThreadTest : public NavCrowdTest {
protected:
    // 200 agents shuffling across the room for 60 updates; their positions.
    std::vector<Vector3> run(JobQueue* queue) {
        const NavTestGrid grid = roomGrid();
        NavCrowd* crowd = install(roomSet(grid));
        EXPECT_NE(crowd, nullptr);
        if (crowd == nullptr) {
            return {};
        }
        std::vector<int32_t> handles;
        for (int i = 0; i < 200; ++i) {
            const float x = 0.5f + 0.55f * static_cast<float>(i % 20);
            const float z = 0.5f + 1.1f * static_cast<float>(i / 20);
            int32_t handle = -1;
            EXPECT_TRUE(
                crowd->addAgent(handle, Vector3{i % 2 == 0 ? x : 24 - x, 0, z}, agentSettings(0.25f)));
            sendTo(*crowd, handle, Vector3{i % 2 == 0 ? 24 - x : x, 0, 11.5f - z});
            handles.push_back(handle);
        }
        for (int frame = 0; frame < 60; ++frame) {
            crowd->updateWithQueue(kStep, nullptr, queue);
        }
        std::vector<Vector3> positions;
        for (int32_t handle : handles) {
            positions.push_back(crowd->getAgent(handle)->position);
        }
        deleteObject(settings);
        settings = nullptr;
        deleteObject(asset);
        asset = nullptr;
        return positions;
    }

    static bool same(const std::vector<Vector3>& a, const std::vector<Vector3>& b) {
        return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Vector3)) == 0;
    }
};

TEST_F(NavCrowdThreadTest, OneAndEightWorkersGiveTheSamePositions) {
    std::vector<Vector3> inline_;
    std::vector<Vector3> one;
    std::vector<Vector3> eight;
    inline_ = run(nullptr);
    {
        JobQueue queue(1, 16, -1);
        one = run(&queue);
    }
    {
        JobQueue queue(8, 16, -1);
        eight = run(&queue);
    }
    ASSERT_EQ(inline_.size(), 200u);
    EXPECT_TRUE(same(inline_, one));
    EXPECT_TRUE(same(inline_, eight));
}

TEST_F(NavCrowdThreadTest, AQueueWithEveryGroupTakenRunsTheStagesInline) {
    const std::vector<Vector3> expected = run(nullptr);
    JobQueue queue(2, 1, -1);
    const int32_t held = queue.createGroup(1);
    ASSERT_GE(held, 0);
    std::vector<Vector3> positions;
    {
        ReportCapture reports;
        positions = run(&queue);
    }
    queue.waitForGroup(held);
    EXPECT_TRUE(same(expected, positions));
}

} // namespace
} // namespace vireo::test
