// The navigation bindings driven by a C# script: an agent the script sends across a room walks the mesh's
// corner path with its transform written back each frame (as the script reads it), the path object and
// the static queries on the scene's mesh and without one, a link component's settings, bad input from
// the script (NaN speeds, ground offsets and offsets, area costs at -1 and past the table, avoidance
// levels past the five settings sets) refused with a report, a destroyed path raising instead of reaching
// its freed record, and a destroyed agent raising the null-reference exception.
#include "navigation/NavAgentComponent.h"
#include "navigation/NavLinkComponent.h"
#include "navigation/NavObstacleComponent.h"
#include "navigation/NavigationManager.h"
#include "navigation/NavigationManagers.h"
#include "navigation/crowd/NavCrowd.h"
#include "navigation/mesh/NavMeshDataAsset.h"
#include "resources/RuntimeOptions.h"
#include "scripting/ScriptAsset.h"
#include "scripting/bindings/BindingFramework.h"
#include "support/ReportCapture.h"
#include "world/components/ComponentRules.h"
#include "world/components/ObjectDestruction.h"

#include "../../navigation/NavTestMeshes.h"
#include "../ScriptComponentTestWorld.h"

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace vireo {
namespace {

constexpr float kScriptNavStep = 1.0f / 30.0f;

// A room of 24 x 12 cells over two tiles with a 2 x 2 pillar in its middle.
test::NavTestGrid scriptNavRoomGrid() {
    test::NavTestGrid grid;
    grid.cellsPerTile = 12;
    for (int c = 11; c <= 12; ++c) {
        for (int r = 5; r <= 6; ++r) {
            grid.holes.insert({c, r});
        }
    }
    return grid;
}

std::vector<std::string> scriptNavSplit(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, separator);) {
        parts.push_back(part);
    }
    return parts;
}

// "x,z" as a point on the floor.
Vector3 scriptNavPoint(const std::string& text) {
    const std::vector<std::string> parts = scriptNavSplit(text, ',');
    return parts.size() == 2
               ? Vector3{std::strtof(parts[0].c_str(), nullptr), 0, std::strtof(parts[1].c_str(), nullptr)}
               : Vector3{NAN, NAN, NAN};
}

float scriptNavDistanceToPolyline(const Vector3& p, const std::vector<Vector3>& line) {
    float best = INFINITY;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const Vector3& a = line[i];
        const Vector3& b = line[i + 1];
        const float dx = b.x - a.x;
        const float dz = b.z - a.z;
        const float lengthSquared = dx * dx + dz * dz;
        float t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.z - a.z) * dz) / lengthSquared : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        best = std::min(best, std::hypot(a.x + dx * t - p.x, a.z + dz * t - p.z));
    }
    return best;
}

void scriptNavRegisterClasses() {
    registerScriptAssetClass();
    static const bool recorded = [] {
        registerClassCallbacks(NavAreaSettings::kClassId, registerNavAreaSettingsClass, nullptr, nullptr,
                               nullptr);
        registerClassCallbacks(NavMeshDataAsset::kClassId, registerNavMeshDataAssetClass, nullptr, nullptr,
                               nullptr);
        registerClassCallbacks(NavigationSceneSettings::kClassId, registerNavigationSceneSettingsClass,
                               nullptr, nullptr, nullptr);
        registerNavAgentComponentClass();
        registerNavLinkComponentClass();
        registerNavObstacleComponentClass();
        registerClassCallbacks(RuntimeOptions::kClassId, registerRuntimeOptionsClass, nullptr, nullptr,
                               nullptr);
        return true;
    }();
    (void)recorded;
}

class NavigationBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        registerScriptAssets = scriptNavRegisterClasses;
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        registerAllScriptBindings();
        createComponentRules();
        areas = static_cast<NavAreaSettings*>(
            produceObject(NavAreaSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        areas->resetToDefaults();
        setManagerInTable(kManagerSlotNavAreas, areas);
        // The options allow carving by default.
        options = static_cast<RuntimeOptions*>(
            produceObject(RuntimeOptions::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotRuntimeOptions, options);
        createNavigationManager();
    }
    void TearDown() override {
        destroyNavigationManager();
        destroyComponentRules();
        ScriptComponentTestWorld::TearDown();
        setManagerInTable(kManagerSlotNavAreas, nullptr);
        setManagerInTable(kManagerSlotNavigationScene, nullptr);
        setManagerInTable(kManagerSlotRuntimeOptions, nullptr);
    }

    void install() {
        asset = static_cast<NavMeshDataAsset*>(
            produceObject(NavMeshDataAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        for (uint8_t byte :
             test::navTestTileSet(scriptNavRoomGrid(), {{0, 0, {}}, {1, 0, {}}}, 2, 256, false)) {
            asset->tileSetData.push_back(byte);
        }
        auto* scene = static_cast<NavigationSceneSettings*>(
            produceObject(NavigationSceneSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
        scene->navMeshData.instanceId = asset->getInstanceId();
        setManagerInTable(kManagerSlotNavigationScene, scene);
        scene->awake(0);
    }

    static std::string probe(const char* method) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("NavigationBindingProbe", method, 0), nullptr));
    }
    static std::string probe(const char* method, float x, float z, float tx, float tz) {
        void* arguments[] = {&x, &z, &tx, &tz};
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("NavigationBindingProbe", method, 4), arguments));
    }
    static NavAgentComponent* onlyAgent() {
        const DynamicArray<NavAgentComponent*>& agents = getNavigationManager()->getAgents();
        return agents.size() == 1 ? agents[0] : nullptr;
    }

    NavAreaSettings* areas = nullptr;
    RuntimeOptions* options = nullptr;
    NavMeshDataAsset* asset = nullptr;
};

TEST_F(NavigationBindingsTest, AnAgentTheScriptSendsWalksTheCornerPathWithItsTransformWrittenBack) {
    install();
    const Vector3 start{8.0f, 0, 6.0f};
    const Vector3 target{16.0f, 0, 6.0f};
    // The destination is the mesh point nearest the target: the target itself on this flat floor.
    EXPECT_EQ(probe("Send", start.x, start.z, target.x, target.z), "True,True,16,6");
    NavAgentComponent* agent = onlyAgent();
    ASSERT_NE(agent, nullptr);
    ASSERT_TRUE(agent->isInCrowd());
    EXPECT_EQ(agent->speed, 4.0f);

    // The mesh's corner path, and the same through the script's path object.
    NavPathResult path;
    ASSERT_GT(asset->planPath(path, start, target, NavCostFilter()), 0);
    Vector3 corners[16];
    const int cornerCount = asset->buildCornerPathOf(path, corners, 16);
    ASSERT_GE(cornerCount, 3); // the pillar is in the way
    const std::vector<Vector3> line(corners, corners + cornerCount);
    const std::vector<std::string> scripted =
        scriptNavSplit(probe("Corners", start.x, start.z, target.x, target.z), '|');
    ASSERT_EQ(scripted.size(), 2u);
    EXPECT_EQ(scripted[0], "Invalid,0,True,Complete");
    const std::vector<std::string> points = scriptNavSplit(scripted[1], ';');
    ASSERT_EQ(points.size(), static_cast<size_t>(cornerCount) + 1);
    for (int i = 0; i < cornerCount; ++i) {
        const Vector3 p = scriptNavPoint(points[i + 1]);
        EXPECT_FLOAT_EQ(p.x, corners[i].x) << i;
        EXPECT_FLOAT_EQ(p.z, corners[i].z) << i;
    }

    // Each frame the script sees the transform where the crowd moved the agent, on the corner path (the
    // crowd keeps a little off the walls).
    const float tolerance = agent->radius / 2;
    float worst = 0;
    int frames = 0;
    for (; frames < 600 && distanceSquaredXZ(scriptNavPoint(probe("Position")), target) > 0.01f; ++frames) {
        getNavigationManager()->updateCrowd(kScriptNavStep, nullptr);
        const Vector3 seen = scriptNavPoint(probe("Position"));
        const Vector3 crowdAt = getNavigationManager()->getCrowd()->getAgent(agent->crowdHandle)->position;
        ASSERT_FLOAT_EQ(seen.x, crowdAt.x) << "frame " << frames;
        ASSERT_FLOAT_EQ(seen.z, crowdAt.z) << "frame " << frames;
        worst = std::max(worst, scriptNavDistanceToPolyline(seen, line));
        if (frames == 10) {
            EXPECT_EQ(probe("State"), "True,Complete,False,Complete");
        }
    }
    EXPECT_LT(frames, 600);
    EXPECT_LE(worst, tolerance);
    // Arrived: no corner left to walk to.
    EXPECT_EQ(probe("State"), "False,Complete,True,Complete");
}

TEST_F(NavigationBindingsTest, BadInputFromTheScriptIsRefusedWithAReport) {
    install();
    probe("Send", 3, 3, 20, 9);
    ReportCapture reports;
    // Speed, ground offset, avoidance level and the area cost keep what was set before; the NaN offset
    // leaves the agent in place; the cost of area -1 reads as 0.
    EXPECT_EQ(probe("BadInput"), "2,0.25,3,3,True,0");
    for (const char* text :
         {"speed cannot be NaN", "ground offset cannot be NaN", "avoidance level must be 0 to 4",
          "NaN offset", "Navigation areas are 0 to 31", "Navigation area index out of range"}) {
        EXPECT_TRUE(reports.contains(text)) << text;
    }
    // Two levels, two agent areas and one read, two table areas, and one each for the rest.
    EXPECT_EQ(reports.count(), 10u);
    EXPECT_EQ(onlyAgent()->avoidanceLevel, 3);
    EXPECT_EQ(areas->areas[kNavAreaCount - 1].cost, 1.0f);
}

TEST_F(NavigationBindingsTest, QueriesAnswerOnTheSceneMeshAndGiveNeutralValuesWithoutOne) {
    // No mesh: false, reset hits, empty arrays (none from the short form), an invalid path; the area table
    // still answers.
    EXPECT_EQ(probe("Queries"),
              "False,False,0,3.4E+38|False,0|False,3.4E+38|0,0,0,null|False,Invalid,0|2,2,-1");
    install();
    const std::vector<std::string> parts = scriptNavSplit(probe("Queries"), '|');
    ASSERT_EQ(parts.size(), 6u);
    // The ray along z = 2 meets the room's east wall at x = 24.
    const std::vector<std::string> ray = scriptNavSplit(parts[0], ',');
    ASSERT_EQ(ray.size(), 4u);
    EXPECT_EQ(ray[0], "True");
    EXPECT_NEAR(std::strtof(ray[2].c_str(), nullptr), 24.0f, 1e-3f);
    EXPECT_EQ(parts[1], "True,0");
    // The nearest wall to (3, 0.5) is the room's south edge, half a unit away.
    const std::vector<std::string> edge = scriptNavSplit(parts[2], ',');
    ASSERT_EQ(edge.size(), 2u);
    EXPECT_NEAR(std::strtof(edge[1].c_str(), nullptr), 0.5f, 1e-3f);
    NavMeshTriangles triangles;
    asset->triangulate(triangles);
    EXPECT_EQ(parts[3], std::to_string(triangles.vertices.size()) + "," +
                            std::to_string(triangles.indices.size()) + "," +
                            std::to_string(triangles.areas.size()) + "," +
                            std::to_string(triangles.vertices.size()));
    const std::vector<std::string> found = scriptNavSplit(parts[4], ',');
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0] + "," + found[1], "True,Complete");
    EXPECT_GE(std::atoi(found[2].c_str()), 2);
}

TEST_F(NavigationBindingsTest, ADestroyedPathOrAgentRaisesInsteadOfReachingFreedMemory) {
    install();
    probe("Send", 3, 3, 20, 9);
    // Freed twice without harm; then the path, a destroyed one and a null one all raise.
    EXPECT_EQ(probe("DestroyedPath"), "raised,raised,raised");
    EXPECT_EQ(probe("AfterDestroy"), "4");
    destroyObjectImmediately(onlyAgent(), true);
    EXPECT_EQ(probe("AfterDestroy"), "raised");
}

TEST_F(NavigationBindingsTest, AnAgentWalksRoundACarvingObstacleTheScriptPutsInItsWay) {
    install();
    ASSERT_NE(getNavigationManager()->getCarving(), nullptr);
    const Vector3 start{2.0f, 0, 2.5f};
    const Vector3 target{10.0f, 0, 2.5f};
    const Vector3 centre{6.0f, 0, 2.5f};
    const float radius = 1.0f;
    ReportCapture reports;
    // The NaN velocity and threshold are refused; the values set before them stay.
    EXPECT_EQ(probe("MakeObstacle", centre.x, centre.z, radius, 0), "1,2,0.25,1,True");
    EXPECT_EQ(reports.count(), 2u);
    EXPECT_TRUE(reports.contains("velocity must be finite"));
    EXPECT_TRUE(reports.contains("re-carve distance cannot be NaN"));
    ASSERT_EQ(probe("Send", start.x, start.z, target.x, target.z).substr(0, 4), "True");
    NavAgentComponent* agent = onlyAgent();
    ASSERT_NE(agent, nullptr);

    // The hole is cut in the first frame and the agent plans round it: it never walks into the obstacle.
    float nearest = INFINITY;
    int frames = 0;
    for (; frames < 900 && distanceSquaredXZ(scriptNavPoint(probe("Position")), target) > 0.01f; ++frames) {
        getNavigationManager()->updateCrowd(kScriptNavStep, nullptr);
        const Vector3 seen = scriptNavPoint(probe("Position"));
        nearest = std::min(nearest, std::hypot(seen.x - centre.x, seen.z - centre.z));
    }
    EXPECT_LT(frames, 900);
    EXPECT_GE(nearest, radius);
    NavPathResult path;
    ASSERT_GT(asset->planPath(path, start, target, NavCostFilter()), 0);
    Vector3 corners[16];
    // The straight way is blocked: the mesh's path bends round the hole.
    EXPECT_GE(asset->buildCornerPathOf(path, corners, 16), 3);
}

TEST_F(NavigationBindingsTest, AScriptSetsUpALinkAndItsStartCanBeCleared) {
    install();
    ReportCapture reports;
    // Area 40 is refused (the link keeps area 3); the owner look-up finds the link and nothing for a
    // transform.
    EXPECT_EQ(probe("MakeLink"), "True,True,0.5,True,False,True,3,True,True");
    EXPECT_EQ(reports.count(), 1u);
    const DynamicArray<NavLinkComponent*>& links = getNavigationManager()->getLinks();
    ASSERT_EQ(links.size(), 1u);
    NavLinkComponent* link = links[0];
    EXPECT_EQ(link->followEnds, 1);
    getNavigationManager()->updateLinks();
    EXPECT_NE(link->runtimeLinkId, 0);
    EXPECT_EQ(probe("LinkState"), "False,True,True");
    EXPECT_EQ(link->start.instanceId, 0);
}

} // namespace
} // namespace vireo
