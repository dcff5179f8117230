// The navigation agent component: stored settings repaired after a load and refused from scripts (NaN
// speeds and ground offsets, avoidance levels past the five settings sets, areas outside the table), the
// crowd settings it derives from its entity's scale, its place in the manager's agent list and the crowd
// through enabling, disabling, edit mode and a mesh arriving late; an agent sent across a room walks the
// mesh's corner path with its transform written back each frame; a refused destination changes nothing;
// halting with and without freezing; and a stored agent read back field for field.
#include "NavAssetTestWorld.h"

#include "navigation/crowd/NavCrowd.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace vireo::test {
namespace {

// Update counts in the tests are times at this step: 30 updates make one second, 150 make five,
// and the 600-frame limit is twenty seconds.
constexpr float kAgentStep = 1.0f / 30.0f;
// NaN compares unequal to everything, itself included, so a check such as a.speed == 0 fails if a
// NaN survives the repair.
constexpr float kAgentNaN = std::numeric_limits<float>::quiet_NaN();

// A room of 24 x 12 cells over two tiles with a 2 x 2 pillar in its middle.
NavTestGrid agentRoomGrid() {
    // The holes are columns 11 and 12 in rows 5 and 6. With 12 cells per tile, column 11 is the
    // last of the first tile and column 12 the first of the second, so the pillar straddles the
    // tile border and paths around it must cross from tile to tile.
    NavTestGrid grid;
    grid.cellsPerTile = 12;
    for (int c = 11; c <= 12; ++c) {
        for (int r = 5; r <= 6; ++r) {
            grid.holes.insert({c, r});
        }
    }
    return grid;
}

// Projects p onto the line through a and b and measures to the nearest point of the segment,
// ignoring height. For p at x = 5 and a segment from x = 0 to x = 3 on the same z, t is 15 / 9,
// clamped to 1, and the distance is 2.
float distanceToSegmentXZ(const Vector3& p, const Vector3& a, const Vector3& b) {
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    const float lengthSquared = dx * dx + dz * dz;
    // Two equal end points would divide by zero; t = 0 then measures to a.
    float t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / lengthSquared : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const float ex = a.x + dx * t - p.x;
    const float ez = a.z + dz * t - p.z;
    return std::sqrt(ex * ex + ez * ez);
}

// A line of fewer than two points gives infinity, so a failed path cannot pass a tolerance check
// by accident.
float distanceToPolylineXZ(const Vector3& p, const std::vector<Vector3>& line) {
    float best = std::numeric_limits<float>::infinity();
    // Adding 1 to i, rather than subtracting 1 from the unsigned size, keeps an empty line from
    // wrapping round to a huge count.
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        best = std::min(best, distanceToSegmentXZ(p, line[i], line[i + 1]));
    }
    return best;
}

// Tests call install() for the two-tile room, or build their own mesh, and place agents with
// addAgent(), before or after the mesh exists. Positions and flags are then compared between the
// component, its transform and the crowd slot named by crowdHandle.
class NavAgentComponentTest : public NavAssetTestWorld {
protected:
    void TearDown() override {
        // A test may switch to edit mode; the running state is put back before the base class
        // takes the world down.
        setGameRunning(true);
        NavAssetTestWorld::TearDown();
    }

    // The scene settings name the mesh by its asset's instance id, so the asset has to exist
    // first. The awake call comes last: it brings the mesh into the manager, which creates the
    // crowd and lets agents already listed join it.
    void install() {
        asset = newAssetWith(navTestTileSet(agentRoomGrid(), {{0, 0, {}}, {1, 0, {}}}, 2, 256, false));
        sceneSettings = static_cast<NavigationSceneSettings*>(
            produceObject(NavigationSceneSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        sceneSettings->navMeshData.instanceId = asset->getInstanceId();
        setManagerInTable(kManagerSlotNavigationScene, sceneSettings);
        sceneSettings->awake(0);
    }

    // An active entity at position with an agent component; the agent joins the crowd when it can.
    NavAgentComponent* addAgent(const Vector3& position, Transform** outTransform = nullptr) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        // The transform is attached and placed before the agent is attached and the entity
        // activated, so the agent enters the crowd at the given position and not at the origin.
        entity->attachComponent(transform);
        transform->setWorldPosition(position);
        auto* agent = static_cast<NavAgentComponent*>(
            produceObject(NavAgentComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->attachComponent(agent);
        entity->activate();
        if (outTransform != nullptr) {
            *outTransform = transform;
        }
        return agent;
    }

    // Looked up anew at each call because the crowd comes and goes with the mesh. It dereferences
    // the manager's pointer, so call it only while a mesh is installed.
    static NavCrowd& crowd() { return *getNavigationManager()->getCrowd(); }

    NavMeshDataAsset* asset = nullptr;
    NavigationSceneSettings* sceneSettings = nullptr;
};

// Values below the range and NaN go to the lower end, values above it to the upper end. For radius
// and height the lower end is kNavEpsilon instead of zero, so both stay positive.
TEST_F(NavAgentComponentTest, LoadedSettingsOutOfRangeAreRepaired) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers and the cases
        // fit in a constant table.
        void (*set)(NavAgentComponent&);
        bool (*holds)(const NavAgentComponent&);
    };
    const Case cases[] = {
        {"negative speed", [](NavAgentComponent& a) { a.speed = -3; },
         [](const NavAgentComponent& a) { return a.speed == 0; }},
        {"NaN speed", [](NavAgentComponent& a) { a.speed = kAgentNaN; },
         [](const NavAgentComponent& a) { return a.speed == 0; }},
        {"huge speed", [](NavAgentComponent& a) { a.speed = 1e30f; },
         [](const NavAgentComponent& a) { return a.speed == kNavMaxAgentSpeed; }},
        {"precedence 120", [](NavAgentComponent& a) { a.precedence = 120; },
         [](const NavAgentComponent& a) { return a.precedence == kNavLowestPrecedence; }},
        {"precedence -4", [](NavAgentComponent& a) { a.precedence = -4; },
         [](const NavAgentComponent& a) { return a.precedence == 0; }},
        {"avoidance level 9", [](NavAgentComponent& a) { a.avoidanceLevel = 9; },
         [](const NavAgentComponent& a) { return a.avoidanceLevel == kNavAvoidanceLevels - 1; }},
        {"avoidance level -2", [](NavAgentComponent& a) { a.avoidanceLevel = -2; },
         [](const NavAgentComponent& a) { return a.avoidanceLevel == 0; }},
        {"NaN ground offset", [](NavAgentComponent& a) { a.groundOffset = kAgentNaN; },
         [](const NavAgentComponent& a) { return a.groundOffset == 0; }},
        {"zero radius", [](NavAgentComponent& a) { a.radius = 0; },
         [](const NavAgentComponent& a) { return a.radius == kNavEpsilon; }},
        {"NaN height", [](NavAgentComponent& a) { a.height = kAgentNaN; },
         [](const NavAgentComponent& a) { return a.height == kNavEpsilon; }},
        {"NaN acceleration", [](NavAgentComponent& a) { a.acceleration = kAgentNaN; },
         [](const NavAgentComponent& a) { return a.acceleration == 0; }},
        {"negative arrival distance", [](NavAgentComponent& a) { a.arrivalDistance = -1; },
         [](const NavAgentComponent& a) { return a.arrivalDistance == 0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new component for each case keeps one repair from hiding another. It belongs to no
        // entity, so the repair has to work without a crowd or a mesh.
        NavAgentComponent agent(kMemLabelObject, kCreateRegistered);
        c.set(agent);
        agent.checkConsistency();
        EXPECT_TRUE(c.holds(agent));
    }
}

// Unlike the repair after a load, which clamps level 9 to the last level, a setter given a bad
// value must keep the old one. Both the component's fields and the crowd's copies are compared,
// since a setter could refuse one and still write the other.
TEST_F(NavAgentComponentTest, BadScriptValuesAreRefusedWithAReportAndChangeNothing) {
    install();
    NavAgentComponent* agent = addAgent(Vector3{3, 0, 3});
    // The loop reads the crowd slot through the agent's handle, so going on without a place in the
    // crowd would dereference nothing.
    ASSERT_TRUE(agent->isInCrowd());
    // Gives the table a known entry; the refused area calls pass 9.0, and this 2.5 must still be
    // there at the end.
    agent->setAreaTravelCost(3, 2.5f);
    struct Case {
        const char* name;
        void (*call)(NavAgentComponent&);
    };
    // The level and area cases sit just outside the ranges: kNavAvoidanceLevels is one past the
    // last level, and 32 is one past the last area index, 31.
    const Case cases[] = {
        {"NaN speed", [](NavAgentComponent& a) { a.setSpeed(kAgentNaN); }},
        {"NaN ground offset", [](NavAgentComponent& a) { a.setGroundOffset(kAgentNaN); }},
        {"avoidance level 5", [](NavAgentComponent& a) { a.setAvoidanceLevel(kNavAvoidanceLevels); }},
        {"avoidance level -1", [](NavAgentComponent& a) { a.setAvoidanceLevel(-1); }},
        {"area -1", [](NavAgentComponent& a) { a.setAreaTravelCost(-1, 9.0f); }},
        {"area 32", [](NavAgentComponent& a) { a.setAreaTravelCost(32, 9.0f); }},
        {"NaN offset",
         [](NavAgentComponent& a) {
             a.displace(Vector3{kAgentNaN, 0, 0});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies, not references: the call works on the live slot, and a reference would compare
        // that slot with itself. The filter below is copied for the same reason.
        const NavCrowdAgent before = *crowd().getAgent(agent->crowdHandle);
        NavCostFilter filterBefore = *crowd().getAgentFilter(agent->crowdHandle);
        const float speed = agent->speed;
        const float offset = agent->groundOffset;
        const int32_t level = agent->avoidanceLevel;
        // Created right before the call, so the count holds the reports of this case alone.
        ReportCapture reports;
        c.call(*agent);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_EQ(agent->speed, speed);
        EXPECT_EQ(agent->groundOffset, offset);
        EXPECT_EQ(agent->avoidanceLevel, level);
        const NavCrowdAgent& after = *crowd().getAgent(agent->crowdHandle);
        EXPECT_EQ(after.settings.avoidanceLevel, before.settings.avoidanceLevel);
        EXPECT_EQ(after.settings.speedLimit, before.settings.speedLimit);
        EXPECT_EQ(after.position.x, before.position.x);
        // Comparing the whole filter as bytes also catches a cost written to some other area's
        // entry, which a check of area 3 would miss.
        EXPECT_EQ(
            std::memcmp(crowd().getAgentFilter(agent->crowdHandle), &filterBefore, sizeof(NavCostFilter)), 0);
    }
    EXPECT_EQ(agent->getAreaTravelCost(3), 2.5f);
}

// The component's stored values stay as they were set; the scaled or converted ones exist only in
// the crowd's settings.
TEST_F(NavAgentComponentTest, CrowdSettingsFollowTheStoredValuesAndTheEntityScale) {
    install();
    Transform* transform = nullptr;
    NavAgentComponent* agent = addAgent(Vector3{3, 0, 3}, &transform);
    ASSERT_TRUE(agent->isInCrowd());
    const float radius = agent->radius;
    // No crowd update follows: the change of scale itself must reach the crowd. Scaling x by 2
    // doubles the crowd radius, while the stored radius stays, so scaling again cannot compound.
    transform->setLocalScale(Vector3{2, 1, 1});
    EXPECT_FLOAT_EQ(crowd().getAgent(agent->crowdHandle)->settings.radius, 2 * radius);
    EXPECT_EQ(agent->radius, radius);

    agent->setAvoidanceLevel(0);
    agent->setPrecedence(10);
    // A reference into the live slot, taken after both setters have run.
    const NavCrowdAgentSettings& s = crowd().getAgent(agent->crowdHandle)->settings;
    // Avoidance level 0 switches avoidance off by clearing its flag; the braking flag next to it
    // must survive.
    EXPECT_EQ(s.behaviourFlags & kNavAgentAvoids, 0);
    EXPECT_NE(s.behaviourFlags & kNavAgentBrakes, 0);
    // The scale is turned round: a smaller precedence gives a larger crowd priority. The crowd's
    // neighbour search skips others of lower priority, so precedence 10 makes the agent ignore
    // those with larger precedence numbers.
    EXPECT_EQ(s.priority, kNavLowestPrecedence - 10);

    // The same mask again leaves the path as it is.
    crowd().getAgent(agent->crowdHandle)->corridor.setStale(false);
    // The stale flag was cleared just before, so if it is set now, this call set it. A mask that
    // really changes does mark the path stale and costs a new search.
    agent->setAllowedAreaMask(agent->allowedAreaMask);
    EXPECT_FALSE(crowd().getAgent(agent->crowdHandle)->corridor.isStale());
}

// Being listed and being in the crowd are separate states: managerIndex tells the first, the crowd
// handle the second. The list is what lets a mesh that arrives late find its agents.
TEST_F(NavAgentComponentTest, EnabledAgentsAreListedAndInTheCrowdOnlyWhileTheGameRunsOnAMesh) {
    ReportCapture reports;
    // No mesh yet: listed, reported, out of the crowd.
    NavAgentComponent* early = addAgent(Vector3{3, 0, 3});
    EXPECT_EQ(early->managerIndex, 0);
    EXPECT_FALSE(early->isInCrowd());
    EXPECT_EQ(reports.count(), 1u);
    // The mesh arriving puts the listed agent into its crowd.
    install();
    EXPECT_TRUE(early->isInCrowd());

    // In edit mode an enabled agent is listed but stays out of the crowd, even with a mesh
    // installed.
    setGameRunning(false);
    NavAgentComponent* edited = addAgent(Vector3{5, 0, 3});
    EXPECT_EQ(edited->managerIndex, 1);
    EXPECT_FALSE(edited->isInCrowd());
    setGameRunning(true);
    NavAgentComponent* third = addAgent(Vector3{7, 0, 3});
    ASSERT_TRUE(third->isInCrowd());

    // Removal moves the last agent into the hole.
    early->setEnabled(false);
    // The list was early, edited, third. Disabling early moves third from index 2 to 0, and its
    // stored managerIndex must follow, or a later removal would take out the wrong agent.
    EXPECT_EQ(early->managerIndex, -1);
    EXPECT_FALSE(early->isInCrowd());
    EXPECT_EQ(third->managerIndex, 0);
    // The size is asserted before the list is indexed.
    ASSERT_EQ(getNavigationManager()->getAgents().size(), 2u);
    EXPECT_EQ(getNavigationManager()->getAgents()[0], third);

    // Releasing the mesh takes every agent out of the crowd but keeps them listed.
    getNavigationManager()->releaseNavMesh();
    // From here on crowd() may not be called, as the manager's crowd went with the mesh.
    EXPECT_FALSE(third->isInCrowd());
    EXPECT_EQ(third->managerIndex, 0);
    // Deleting a listed agent must take it off the list, or the manager would keep a dangling
    // pointer; edited is the one left.
    deleteObject(third);
    EXPECT_EQ(getNavigationManager()->getAgents().size(), 1u);
}

TEST_F(NavAgentComponentTest, AnAgentSentAcrossTheRoomWalksTheCornerPathWithItsTransformFollowing) {
    install();
    Transform* transform = nullptr;
    // Start and target share z = 6, and the pillar covers x from 11 to 13 and z from 5 to 7, so
    // the straight line runs through its middle and the path has to bend.
    const Vector3 start{8.0f, 0.0f, 6.0f};
    const Vector3 target{16.0f, 0.0f, 6.0f};
    NavAgentComponent* agent = addAgent(start, &transform);
    ASSERT_TRUE(agent->isInCrowd());
    ASSERT_TRUE(agent->travelTo(target));
    // travelTo only files the request; the search runs in the crowd updates, so the agent is still
    // planning here.
    EXPECT_TRUE(agent->isPlanning());

    NavPathResult path;
    // The expected line is planned on the asset itself, apart from the crowd, so an error in the
    // crowd's corridor cannot shift both sides of the comparison.
    ASSERT_GT(asset->planPath(path, start, target, NavCostFilter()), 0);
    Vector3 corners[16];
    const int cornerCount = asset->buildCornerPathOf(path, corners, 16);
    ASSERT_GE(cornerCount, 3); // the pillar is in the way
    const std::vector<Vector3> line(corners, corners + cornerCount);

    // The crowd keeps the agent off the walls by a little; a transform that lagged or a path that ignored
    // the pillar would leave the corner path by more.
    const float tolerance = agent->radius / 2;
    float worst = 0;
    int frames = 0;
    // The loop ends within 0.1 of the target (0.01 squared) or at the frame limit; the check of
    // frames afterwards tells arrival from running out of time.
    for (; frames < 600 && distanceSquaredXZ(transform->getWorldPosition(), target) > 0.01f; ++frames) {
        getNavigationManager()->updateCrowd(kAgentStep, nullptr);
        const Vector3 at = transform->getWorldPosition();
        const Vector3 crowdAt = crowd().getAgent(agent->crowdHandle)->position;
        // Compared after each update, so a transform one frame behind fails at once and the
        // message names the frame.
        ASSERT_FLOAT_EQ(at.x, crowdAt.x) << "frame " << frames;
        ASSERT_FLOAT_EQ(at.z, crowdAt.z) << "frame " << frames;
        worst = std::max(worst, distanceToPolylineXZ(at, line));
    }
    EXPECT_LT(frames, 600);
    EXPECT_LE(worst, tolerance);
    EXPECT_FALSE(agent->isPlanning());
    EXPECT_EQ(agent->getPathStatus(), kNavPathComplete);
    EXPECT_LT(agent->getDistanceLeft(), 0.1f);
    // The agent faced the way it walked: east along +x at the end.
    const Quaternion q = transform->getWorldRotation();
    // The x component of the +z axis turned by q. No rotation gives 0; a quarter turn about y,
    // with q.y = q.w = 0.7071, gives 1. The limit of 0.9 allows about 26 degrees off east.
    const float facingX = 2 * (q.x * q.z + q.w * q.y);
    EXPECT_GT(facingX, 0.9f);
}

// A refusal must come before any write: a half-stored target would leave the requested point, the
// destination and the polygon disagreeing.
TEST_F(NavAgentComponentTest, ARefusedDestinationLeavesTheTargetAsItWas) {
    install();
    NavAgentComponent* agent = addAgent(Vector3{3, 0, 3});
    ASSERT_TRUE(agent->travelTo(Vector3{20, 0, 9}));
    const Vector3 destination = agent->destination;
    const Vector3 requested = agent->requestedDestination;
    const int32_t polygon = agent->targetPolygon;
    // Far off the mesh: no polygon near it.
    EXPECT_FALSE(agent->travelTo(Vector3{200, 0, 200}));
    EXPECT_EQ(agent->requestedDestination.x, requested.x);
    EXPECT_EQ(agent->requestedDestination.z, requested.z);
    EXPECT_EQ(agent->destination.x, destination.x);
    EXPECT_EQ(agent->targetPolygon, polygon);

    // Out of the crowd the call is reported.
    agent->leaveCrowd();
    // The capture starts after the agent has left the crowd, so the one report counted belongs to
    // the call that follows.
    ReportCapture reports;
    EXPECT_FALSE(agent->travelTo(Vector3{20, 0, 9}));
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(agent->requestedDestination.x, requested.x);
}

// While frozen, the transform and the crowd agent are apart, and game code may move the transform.
// proceed() settles the difference in the transform's favour.
TEST_F(NavAgentComponentTest, AFrozenHaltLeavesTheTransformAndProceedResyncsTheCrowd) {
    install();
    Transform* transform = nullptr;
    NavAgentComponent* agent = addAgent(Vector3{2, 0, 2}, &transform);
    ASSERT_TRUE(agent->travelTo(Vector3{20, 0, 2}));
    // One second of walking gives the agent a speed, so the zero velocity after the halt means
    // something.
    for (int i = 0; i < 30; ++i) {
        getNavigationManager()->updateCrowd(kAgentStep, nullptr);
    }
    agent->halt(true);
    EXPECT_EQ(crowd().getAgent(agent->crowdHandle)->velocity.x, 0.0f);
    const Vector3 left = transform->getWorldPosition();
    // The crowd agent may still drift while braking; the transform stays where it was left.
    for (int i = 0; i < 10; ++i) {
        getNavigationManager()->updateCrowd(kAgentStep, nullptr);
    }
    // Exact equality is meant: a frozen transform is not written at all, so not even rounding may
    // change it.
    EXPECT_EQ(transform->getWorldPosition().x, left.x);
    EXPECT_NE(crowd().getAgent(agent->crowdHandle)->stopped, 0);
    // Moved while halted; without the resync the agent would jump back to its old place at the
    // next update.
    transform->setWorldPosition(Vector3{5, 0, 4});
    agent->proceed();
    EXPECT_FLOAT_EQ(crowd().getAgent(agent->crowdHandle)->position.x, 5.0f);
    // The crowd's stop flag goes after the first update; the agent walks on from the next.
    getNavigationManager()->updateCrowd(kAgentStep, nullptr);
    EXPECT_EQ(crowd().getAgent(agent->crowdHandle)->stopped, 0);
    for (int i = 0; i < 5; ++i) {
        getNavigationManager()->updateCrowd(kAgentStep, nullptr);
    }
    const Vector3 walked = transform->getWorldPosition();
    EXPECT_GT(distanceSquaredXZ(walked, Vector3{5, 0, 4}), 0.0f);
    EXPECT_FLOAT_EQ(walked.z, crowd().getAgent(agent->crowdHandle)->position.z);

    // Without freezing the transform keeps following the held agent.
    agent->halt(false);
    getNavigationManager()->updateCrowd(kAgentStep, nullptr);
    // The same stop flag holds the crowd agent, but the transform is still written back, so the
    // two agree after the update.
    EXPECT_FLOAT_EQ(transform->getWorldPosition().x, crowd().getAgent(agent->crowdHandle)->position.x);
}

TEST_F(NavAgentComponentTest, QueriesFromTheAgentMeetThePillarAndStopAtTheProbeDistance) {
    install();
    NavAgentComponent* agent = addAgent(Vector3{8, 0, 6});
    ASSERT_TRUE(agent->travelTo(Vector3{16, 0, 6}));
    // The probe follows the corners of the current path, and those exist only after an update has
    // run.
    getNavigationManager()->updateCrowd(kAgentStep, nullptr);
    ASSERT_GT(crowd().getAgent(agent->crowdHandle)->cornerCount, 0);

    NavSurfaceHit hit;
    // A probe shorter than the first corner meets no wall.
    EXPECT_FALSE(agent->probeAlongPath(0xFFFFFFFFu, 0.5f, hit));
    // With nothing hit, the distance reported is the length probed.
    EXPECT_FLOAT_EQ(hit.distance, 0.5f);
    // No area allowed: the first polygon already refuses.
    EXPECT_TRUE(agent->probeAlongPath(0, 10.0f, hit));
    EXPECT_EQ(hit.distance, 0.0f);
    EXPECT_EQ(hit.hit, 1);
    // Straight east the pillar's face at x = 11 is in the way.
    const float x = crowd().getAgent(agent->crowdHandle)->corridor.position.x;
    ASSERT_TRUE(agent->castRay(Vector3{16, 0, 6}, hit));
    EXPECT_NEAR(hit.position.x, 11.0f, 0.01f);
    EXPECT_NEAR(hit.distance, 11.0f - x, 0.01f);
    EXPECT_TRUE(agent->nearestBoundaryEdge(hit));

    agent->leaveCrowd();
    ReportCapture reports;
    EXPECT_FALSE(agent->castRay(Vector3{16, 0, 6}, hit));
    EXPECT_FALSE(agent->probeAlongPath(0xFFFFFFFFu, 1.0f, hit));
    EXPECT_FALSE(agent->nearestBoundaryEdge(hit));
    // One report for each of the three calls made outside the crowd.
    EXPECT_EQ(reports.count(), 3u);
}

// With the destination at x = 8 and an arrival distance of 2, the agent should hold near x = 6.
// The bounds of 5 and 7 leave it one unit either way for braking.
TEST_F(NavAgentComponentTest, AnAgentHoldsWithinItsArrivalDistanceAndWalksOnWhenTheDestinationMoves) {
    install();
    Transform* transform = nullptr;
    NavAgentComponent* agent = addAgent(Vector3{2, 0, 2}, &transform);
    agent->setArrivalDistance(2.0f);
    ASSERT_TRUE(agent->travelTo(Vector3{8, 0, 2}));
    for (int i = 0; i < 150; ++i) {
        getNavigationManager()->updateCrowd(kAgentStep, nullptr);
    }
    // Holding shows in two places, the component's flag and the crowd's stop flag, and they have
    // to agree.
    EXPECT_NE(agent->flags & kNavAgentHolding, 0);
    EXPECT_NE(crowd().getAgent(agent->crowdHandle)->stopped, 0);
    const float heldAt = transform->getWorldPosition().x;
    EXPECT_GT(heldAt, 5.0f);
    EXPECT_LT(heldAt, 7.0f);

    // No proceed() is called: a new destination beyond the arrival distance must release the hold
    // by itself.
    ASSERT_TRUE(agent->travelTo(Vector3{20, 0, 2}));
    for (int i = 0; i < 30; ++i) {
        getNavigationManager()->updateCrowd(kAgentStep, nullptr);
    }
    EXPECT_EQ(agent->flags & kNavAgentHolding, 0);
    EXPECT_GT(transform->getWorldPosition().x, heldAt + 1.0f);
}

TEST_F(NavAgentComponentTest, LinkInfoNamesTheLinkAheadAndTheOneBeingCrossed) {
    // Two floors with a gap of one cell between them, joined by a link.
    NavTestGrid grid;
    // Removing column 4 in all nine rows leaves columns 0 to 3 and 5 to 8 as separate floors, so a
    // path from column 0 to column 8 has to use the link.
    grid.cellsPerTile = 9;
    for (int r = 0; r < 9; ++r) {
        grid.holes.insert({4, r});
    }
    NavTestOffMeshLink link;
    link.start = grid.cellCentre(3, 4);
    link.end = grid.cellCentre(5, 4);
    link.bidirectional = false;
    // This mesh has a single tile with a link, so the steps of install() are repeated here in the
    // same order.
    asset = newAssetWith(navTestTileSet(grid, {{0, 0, {link}}}, 1, 128, false));
    sceneSettings = static_cast<NavigationSceneSettings*>(
        produceObject(NavigationSceneSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
    sceneSettings->navMeshData.instanceId = asset->getInstanceId();
    setManagerInTable(kManagerSlotNavigationScene, sceneSettings);
    sceneSettings->awake(0);

    NavAgentComponent* agent = addAgent(grid.cellCentre(0, 4));
    ASSERT_TRUE(agent->isInCrowd());
    ASSERT_TRUE(agent->travelTo(grid.cellCentre(8, 4)));
    getNavigationManager()->updateCrowd(kAgentStep, nullptr);
    NavLinkCrossingInfo info;
    ASSERT_TRUE(agent->getNextLinkInfo(info));
    EXPECT_EQ(info.valid, 1);
    EXPECT_NEAR(info.start.x, link.start.x, 0.5f);
    EXPECT_NEAR(info.end.x, link.end.x, 0.5f);
    // info still holds the answer of the query before; the refused query must clear its valid
    // field, or a caller that ignores the result would read the old link as the current one.
    EXPECT_FALSE(agent->getCurrentLinkInfo(info));
    EXPECT_EQ(info.valid, 0);

    bool crossed = false;
    // Stops at the first frame of the crossing, because the traversal data read below describes
    // the link only while the agent is on it.
    for (int frame = 0; frame < 300 && !crossed; ++frame) {
        getNavigationManager()->updateCrowd(kAgentStep, nullptr);
        crossed = agent->isCrossingLink();
    }
    ASSERT_TRUE(crossed);
    ASSERT_TRUE(agent->getCurrentLinkInfo(info));
    EXPECT_EQ(info.valid, 1);
    EXPECT_EQ(info.start.x, crowd().getOffMeshTraversal(agent->crowdHandle)->linkStart.x);
    EXPECT_EQ(info.end.x, crowd().getOffMeshTraversal(agent->crowdHandle)->linkEnd.x);
    EXPECT_NE(agent->getCrossingLinkRef(), 0u);
    // No distance along the mesh can be given while the agent is on a link, so infinity is
    // returned and a test for having arrived cannot succeed.
    EXPECT_TRUE(std::isinf(agent->getDistanceLeft()));
}

// Two fields swapped or skipped by the reader would show, as neighbouring fields hold different
// values.
TEST_F(NavAgentComponentTest, AStoredAgentReadsBackFieldForFieldInEitherByteOrder) {
    NavAgentComponent original(kMemLabelObject, kCreateRegistered);
    original.radius = 0.75f;
    original.speed = 5.5f;
    original.acceleration = 12.0f;
    original.precedence = 7;
    original.turnSpeed = 90.0f;
    original.arrivalDistance = 1.25f;
    original.crossLinksAutomatically = 0;
    original.brakeBeforeEnd = 1;
    original.replanWhenInvalid = 0;
    original.height = 1.5f;
    original.groundOffset = 0.25f;
    // The bytes differ, so a missing swap shows: read in the wrong order, the mask would be
    // 0x0DF00000.
    original.allowedAreaMask = 0x0000F00Du;
    original.avoidanceLevel = 2;
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        // Each round gets its own instance id. The object is read but not awoken, so the fields
        // are seen as stored, before anything could repair them.
        Object* object = storeAndRead(original, bigEndian, bigEndian ? 4002 : 4001);
        ASSERT_NE(object, nullptr);
        // The class is checked before the static_cast, which would not notice an object of another
        // type.
        ASSERT_EQ(object->getClassId(), NavAgentComponent::kClassId);
        const auto& read = *static_cast<NavAgentComponent*>(object);
        EXPECT_EQ(read.radius, original.radius);
        EXPECT_EQ(read.speed, original.speed);
        EXPECT_EQ(read.acceleration, original.acceleration);
        EXPECT_EQ(read.precedence, original.precedence);
        EXPECT_EQ(read.turnSpeed, original.turnSpeed);
        EXPECT_EQ(read.arrivalDistance, original.arrivalDistance);
        EXPECT_EQ(read.crossLinksAutomatically, original.crossLinksAutomatically);
        EXPECT_EQ(read.brakeBeforeEnd, original.brakeBeforeEnd);
        EXPECT_EQ(read.replanWhenInvalid, original.replanWhenInvalid);
        EXPECT_EQ(read.height, original.height);
        EXPECT_EQ(read.groundOffset, original.groundOffset);
        EXPECT_EQ(read.allowedAreaMask, original.allowedAreaMask);
        EXPECT_EQ(read.avoidanceLevel, original.avoidanceLevel);
        // The crowd handle is runtime state: a loaded agent starts outside any crowd.
        EXPECT_EQ(read.crowdHandle, -1);
        deleteObject(object);
    }
}

} // namespace
} // namespace vireo::test
