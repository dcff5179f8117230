// The navigation obstacle component: sizes and re-carve distances repaired, sizes that are not finite and
// other bad script values refused; a reset fitting the obstacle to its entity's mesh in the entity's own
// space; an
// avoidance obstacle in the crowd with its position, scaled extents and body velocity, and a carving one
// that owns a carving record instead (also turning carving off and on again, and the same switch twice); no
// carving without the runtime options' switch; when a carved hole is out of date (moves, turns measured by
// the swept distance, scaling); a stored obstacle read back in either byte order; and a carving obstacle
// moved into an agent's way: the tiles it covers are cut (no polygon overlaps it), the agent walks round
// it, and removing it restores the tiles byte for byte.
#include "NavObstacleTestWorld.h"

#include "navigation/NavObstacleCarving.h"
#include "navigation/crowd/NavCrowd.h"
#include "navigation/mesh/NavMeshCarver.h"
#include "support/ReportCapture.h"
#include "world/BodyVelocityMessage.h"
#include "world/entities/ComponentMessages.h"

#include <cmath>
#include <limits>

namespace vireo::test {
namespace {

constexpr float kObstacleStep = 1.0f / 30.0f;

// A room of 24 x 12 unit cells over two tiles.
NavTestGrid obstacleRoomGrid() {
    NavTestGrid grid;
    grid.cellsPerTile = 12;
    return grid;
}

std::vector<uint8_t> obstacleRoomSet() {
    return navTestTileSet(obstacleRoomGrid(), {{0, 0, {}}, {1, 0, {}}}, 2, 256, false);
}

// Without a renderer the carved box has half extents radius, height, radius.
float carvedBoxLength(const NavObstacleComponent& o) {
    return std::sqrt(2 * o.radius * o.radius + o.height * o.height);
}

Quaternion yawRotation(float radians) {
    return Quaternion{0, std::sin(radians / 2), 0, std::cos(radians / 2)};
}

class NavObstacleComponentTest : public NavObstacleTestWorld {
protected:
    static NavCrowd& crowd() { return *getNavigationManager()->getCrowd(); }
    static void sendVelocity(NavObstacleComponent& obstacle, Vector3 velocity) {
        MessageData data;
        data.type = kMessageParameterVector3;
        data.value = reinterpret_cast<uintptr_t>(&velocity);
        obstacle.getEntity()->sendMessage(kBodyVelocityMessage, &data);
    }
};

TEST_F(NavObstacleComponentTest, SizesAtOrBelowTheMinimumBecomeTheMinimumAndSizesThatAreNotFiniteAreRefused) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    struct Case {
        float given;
        bool refused;   // the setters keep the sizes they had, with a report each
        float size;     // radius and height after the setters (when taken) and after the load check
        float distance; // re-carve distance after the load check
    };
    for (const Case& c :
         {Case{0.7f, false, 0.7f, 0.7f}, Case{0.0f, false, kNavObstacleMinimumSize, 0.0f},
          Case{-2.0f, false, kNavObstacleMinimumSize, 0.0f}, Case{nan, true, kNavObstacleMinimumSize, 0.0f},
          Case{infinity, true, kNavObstacleMinimumSize, infinity},
          Case{-infinity, true, kNavObstacleMinimumSize, 0.0f},
          Case{kNavObstacleMinimumSize / 2, false, kNavObstacleMinimumSize, kNavObstacleMinimumSize / 2}}) {
        SCOPED_TRACE(c.given);
        NavObstacleComponent obstacle(kMemLabelObject, kCreateRegistered);
        ReportCapture reports;
        obstacle.setRadius(c.given);
        obstacle.setHeight(c.given);
        EXPECT_EQ(reports.count(), c.refused ? 2u : 0u);
        EXPECT_EQ(obstacle.getRadius(), c.refused ? kNavObstacleDefaultRadius : c.size);
        EXPECT_EQ(obstacle.getHeight(), c.refused ? kNavObstacleDefaultHeight : c.size);
        obstacle.radius = c.given;
        obstacle.height = c.given;
        obstacle.carveMoveThreshold = c.given;
        obstacle.validate();
        EXPECT_EQ(obstacle.radius, c.size);
        EXPECT_EQ(obstacle.height, c.size);
        EXPECT_EQ(obstacle.carveMoveThreshold, c.distance);
    }
}

TEST_F(NavObstacleComponentTest, AResetFitsTheObstacleToWhatItsEntityDrawsInTheEntitysOwnSpace) {
    // Far from the origin, a mesh about (0, 1, 0) locally, 0.5 either side in x and z and 1 in y: the
    // obstacle's radius and height are those of the mesh, whatever the entity's place in the world.
    auto* mesh = static_cast<Mesh*>(produceObject(Mesh::kClassId, 0, kMemLabelObject, kCreateRegistered));
    mesh->setLocalBoundsRaw(CenterExtentBox{{0.0f, 1.0f, 0.0f}, {0.5f, 1.0f, 0.25f}});
    Transform* transform = nullptr;
    NavObstacleComponent* obstacle = addObstacle({50.0f, 0.0f, 30.0f}, false, 3.0f, 3.0f, &transform);
    auto* link =
        static_cast<MeshLink*>(produceObject(MeshLink::kClassId, 0, kMemLabelObject, kCreateRegistered));
    obstacle->getEntity()->attachComponent(link);
    link->setMeshFromObject(mesh);
    obstacle->resetFromBounds();
    EXPECT_FLOAT_EQ(obstacle->radius, 0.5f);
    EXPECT_FLOAT_EQ(obstacle->height, 4.0f);
    deleteObject(mesh);
}

TEST_F(NavObstacleComponentTest, AVelocityThatIsNotFiniteAndANaNRecarveDistanceAreRefusedWithAReport) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    NavObstacleComponent obstacle(kMemLabelObject, kCreateRegistered);
    obstacle.setVelocity(Vector3{1, 2, 3});
    obstacle.setRecarveDistance(0.25f);
    for (const Vector3& bad : {Vector3{nan, 0, 0}, Vector3{0, infinity, 0}, Vector3{0, 0, -infinity}}) {
        ReportCapture reports;
        obstacle.setVelocity(bad);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_EQ(obstacle.getVelocity(), (Vector3{1, 2, 3}));
    }
    ReportCapture reports;
    obstacle.setRecarveDistance(nan);
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(obstacle.getRecarveDistance(), 0.25f);
}

TEST_F(NavObstacleComponentTest, AvoidanceObstaclesSitInTheCrowdAndCarvingOnesOwnARecordInstead) {
    install(obstacleRoomSet());
    Transform* transform = nullptr;
    NavObstacleComponent* obstacle = addObstacle(Vector3{4, 0, 6}, false, 0.7f, 1.5f, &transform);
    ASSERT_TRUE(obstacle->isInCrowd());
    ASSERT_EQ(getNavigationManager()->getObstacles().size(), 1u);
    auto record = [obstacle] { return crowd().getObstacle(obstacle->crowdIndex); };
    EXPECT_EQ(record()->position, (Vector3{4, 0, 6}));
    EXPECT_FLOAT_EQ(record()->radius, 0.7f);
    EXPECT_FLOAT_EQ(record()->height, 1.5f);
    // Scale (wider of x and z across) and position follow the transform.
    transform->setLocalScale(Vector3{2, 3, -2.5f});
    EXPECT_FLOAT_EQ(record()->radius, 0.7f * 2.5f);
    EXPECT_FLOAT_EQ(record()->height, 1.5f * 3);
    transform->setWorldPosition(Vector3{5, 0, 7});
    EXPECT_EQ(record()->position, (Vector3{5, 0, 7}));
    sendVelocity(*obstacle, Vector3{1, 0, 2});
    EXPECT_EQ(record()->velocity, (Vector3{1, 0, 2}));

    NavObstacleCarving& carving = *getNavigationManager()->getCarving();
    obstacle->setCarving(true);
    EXPECT_FALSE(obstacle->isInCrowd());
    EXPECT_EQ(crowd().obstacleCount(), 0);
    ASSERT_EQ(carving.records().size(), 1u);
    EXPECT_EQ(obstacle->carveRecordIndex, 0);
    EXPECT_EQ(carving.records()[0].owner, obstacle);
    // The velocity is kept while the crowd does not hold the obstacle.
    sendVelocity(*obstacle, Vector3{3, 0, 0});
    EXPECT_EQ(obstacle->getVelocity(), (Vector3{3, 0, 0}));
    obstacle->setCarving(true);
    EXPECT_EQ(carving.records().size(), 1u);

    obstacle->setCarving(false);
    EXPECT_TRUE(obstacle->isInCrowd());
    EXPECT_EQ(obstacle->carveRecordIndex, -1);
    EXPECT_TRUE(carving.records().empty());
    EXPECT_EQ(carving.dirtyBounds().size(), 1u);

    obstacle->setEnabled(false);
    EXPECT_FALSE(obstacle->isInCrowd());
    EXPECT_EQ(obstacle->managerIndex, -1);
    EXPECT_TRUE(getNavigationManager()->getObstacles().empty());
}

TEST_F(NavObstacleComponentTest, WithCarvingSwitchedOffObstaclesOnlyAvoid) {
    options->switch12 = 0;
    install(obstacleRoomSet());
    Transform* transform = nullptr;
    NavObstacleComponent* obstacle = addObstacle(Vector3{4, 0, 6}, true, 0.5f, 2, &transform);
    EXPECT_EQ(getNavigationManager()->getCarving(), nullptr);
    EXPECT_TRUE(obstacle->isInCrowd());
    EXPECT_EQ(obstacle->carveRecordIndex, -1);
}

TEST_F(NavObstacleComponentTest, AHoleIsOutOfDateOnceTheObstacleMovedTurnedOrScaledPastTheRecarveDistance) {
    install(obstacleRoomSet());
    struct Case {
        const char* name;
        float radius;
        float threshold;
        void (*change)(Transform&);
        // The distance the change moved the carved box by, as the test measures it.
        float (*moved)(const NavObstacleComponent&);
    };
    // The scale starts at 1 on every axis: |scale| = sqrt(3).
    const Case cases[] = {
        {"moved 0.4", 0.5f, 0.5f,
         [](Transform& t) {
             t.setWorldPosition(Vector3{4.4f, 0, 6});
         },
         [](const NavObstacleComponent&) { return 0.4f; }},
        {"moved 0.6", 0.5f, 0.5f,
         [](Transform& t) {
             t.setWorldPosition(Vector3{4.6f, 0, 6});
         },
         [](const NavObstacleComponent&) { return 0.6f; }},
        {"moved a little, no distance", 0.5f, 0.0f,
         [](Transform& t) {
             t.setWorldPosition(Vector3{4.001f, 0, 6});
         },
         [](const NavObstacleComponent&) { return 0.001f; }},
        {"small box turned 0.2", 0.5f, 1.0f, [](Transform& t) { t.setLocalRotation(yawRotation(0.2f)); },
         [](const NavObstacleComponent& o) { return std::sqrt(3.0f) * carvedBoxLength(o) * 0.2f; }},
        {"small box turned 0.3", 0.5f, 1.0f, [](Transform& t) { t.setLocalRotation(yawRotation(0.3f)); },
         [](const NavObstacleComponent& o) { return std::sqrt(3.0f) * carvedBoxLength(o) * 0.3f; }},
        {"large box turned 0.2", 3.0f, 1.0f, [](Transform& t) { t.setLocalRotation(yawRotation(0.2f)); },
         [](const NavObstacleComponent& o) { return std::sqrt(3.0f) * carvedBoxLength(o) * 0.2f; }},
        {"scaled to 1.2", 0.5f, 1.0f,
         [](Transform& t) {
             t.setLocalScale(Vector3{1.2f, 1.2f, 1.2f});
         },
         [](const NavObstacleComponent& o) { return std::sqrt(3 * 0.04f) * carvedBoxLength(o); }},
        {"scaled to 1.5", 0.5f, 1.0f,
         [](Transform& t) {
             t.setLocalScale(Vector3{1.5f, 1.5f, 1.5f});
         },
         [](const NavObstacleComponent& o) { return std::sqrt(3 * 0.25f) * carvedBoxLength(o); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Transform* transform = nullptr;
        NavObstacleComponent* obstacle = addObstacle(Vector3{4, 0, 6}, true, c.radius, 2, &transform);
        obstacle->setRecarveDistance(c.threshold);
        EXPECT_TRUE(obstacle->needsCarveUpdate()); // a new carving obstacle is always cut
        NavCarveRecord record{};
        obstacle->captureCarveState(record);
        EXPECT_FALSE(obstacle->needsCarveUpdate());
        c.change(*transform);
        const float moved = c.moved(*obstacle);
        ASSERT_GT(std::fabs(moved - c.threshold), 0.0005f) << "a case on the threshold measures nothing";
        EXPECT_EQ(obstacle->needsCarveUpdate(), moved > c.threshold);
        obstacle->reattach();
        EXPECT_TRUE(obstacle->needsCarveUpdate());
        obstacle->setEnabled(false);
    }
}

TEST_F(NavObstacleComponentTest, AStoredObstacleReadsBackInEitherByteOrder) {
    NavObstacleComponent original(kMemLabelObject, kCreateRegistered);
    original.radius = 1.25f;
    original.height = 3.5f;
    original.carveMoveThreshold = 0.75f;
    original.carve = 1;
    original.enabled = false;
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        Object* object = storeAndRead(original, bigEndian, bigEndian ? 41 : 40);
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->getClassId(), NavObstacleComponent::kClassId);
        const auto* read = static_cast<NavObstacleComponent*>(object);
        EXPECT_EQ(read->radius, 1.25f);
        EXPECT_EQ(read->height, 3.5f);
        EXPECT_EQ(read->carveMoveThreshold, 0.75f);
        EXPECT_EQ(read->carve, 1);
        EXPECT_FALSE(read->enabled);
        destroyObject(object);
    }
}

TEST_F(NavObstacleComponentTest, ACarvingObstacleInAnAgentsWayCutsTheTilesItCoversAndTheAgentWalksRoundIt) {
    install(obstacleRoomSet());
    Transform* obstacleTransform = nullptr;
    // Carving from the start, away from the mesh.
    NavObstacleComponent* obstacle = addObstacle(Vector3{12, 0, 30}, true, 1.0f, 2.0f, &obstacleTransform);
    Transform* agentTransform = nullptr;
    Entity* agentEntity = addEntity(Vector3{3, 0, 6}, &agentTransform);
    auto* agent = static_cast<NavAgentComponent*>(
        produceObject(NavAgentComponent::kClassId, 0, kMemLabelObject, kCreateRegistered));
    agentEntity->attachComponent(agent);
    agentEntity->activate();
    ASSERT_TRUE(agent->isInCrowd());
    const Vector3 target{21, 0, 6};
    ASSERT_TRUE(agent->travelTo(target));
    for (int frame = 0; frame < 20; ++frame) {
        getNavigationManager()->updateCrowd(kObstacleStep, nullptr);
    }
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(holdsBakedBytes(*mesh().tileAt(i), i)) << "tile " << i;
    }
    ASSERT_LT(agentTransform->getWorldPosition().x, 9.0f);

    // Across the border of the two tiles, on the agent's line. The hole is the box grown by the tiles'
    // agent radius across; its edges may move by half a weld cell (of a tile 12 wide) as pieces are welded.
    obstacleTransform->setWorldPosition(Vector3{12, 0, 6});
    const float pad = obstacleRoomGrid().agentRadius;
    const Vector3 holeLow{12 - 1 - pad, 0, 6 - 1 - pad};
    const Vector3 holeHigh{12 + 1 + pad, 0, 6 + 1 + pad};
    const float weld = 0.5f / std::trunc(1.0f / (12.0f * kNavCarverCellFraction));
    getNavigationManager()->updateCrowd(kObstacleStep, nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const NavMeshTile& tile = *mesh().tileAt(i);
        EXPECT_FALSE(holdsBakedBytes(tile, i));
        float area = 0;
        for (const std::vector<Vector3>& polygon : groundPolygons(tile)) {
            EXPECT_LT(
                areaInBoxXZ(polygon, holeLow + Vector3{weld, 0, weld}, holeHigh - Vector3{weld, 0, weld}),
                1e-6f);
            area += areaXZ(polygon);
        }
        // Each tile loses its half of the hole: 1.5 x 3 of its 12 x 12.
        EXPECT_NEAR(area, 144.0f - 1.5f * 3.0f, 0.05f);
    }

    // Round the hole, which reaches 1.5 to either side of the agent's line.
    float widest = 0;
    int frames = 0;
    for (; frames < 900 && distanceSquaredXZ(agentTransform->getWorldPosition(), target) > 0.04f; ++frames) {
        getNavigationManager()->updateCrowd(kObstacleStep, nullptr);
        const Vector3 at = agentTransform->getWorldPosition();
        widest = std::max(widest, std::fabs(at.z - 6));
        const bool inHole = at.x > holeLow.x + 0.1f && at.x < holeHigh.x - 0.1f && at.z > holeLow.z + 0.1f &&
                            at.z < holeHigh.z - 0.1f;
        ASSERT_FALSE(inHole) << "frame " << frames << " at " << at.x << ", " << at.z;
    }
    EXPECT_LT(frames, 900);
    EXPECT_GT(widest, 1.4f);

    obstacle->setEnabled(false);
    getNavigationManager()->updateCrowd(kObstacleStep, nullptr);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(holdsBakedBytes(*mesh().tileAt(i), i)) << "tile " << i;
    }
}

} // namespace
} // namespace vireo::test
