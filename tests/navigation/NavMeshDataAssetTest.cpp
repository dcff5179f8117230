// The navigation mesh asset: stored through the test package writer in either byte order and built on
// load, corrupt and empty tile sets, the whole queries (paths complete, partial and cut at the record's
// length, rays, nearest points), the triangle export over every tile slot; the area table (costs, names,
// its stored rows) and the scene settings that install the asset's mesh in the navigation manager and
// switch its stored off-mesh links, and keep that mesh when the asset is awoken after them (as a load does).
#include "NavAssetTestWorld.h"

#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <limits>

namespace vireo::test {
namespace {

class NavMeshDataAssetTest : public NavAssetTestWorld {
protected:
    // 2 x 2 tiles of 4 x 4 cells.
    static std::vector<uint8_t> floorSet(const NavTestGrid& grid, bool reversed = false) {
        return navTestTileSet(grid, {{0, 0, {}}, {1, 0, {}}, {0, 1, {}}, {1, 1, {}}}, 4, 64, reversed);
    }
};

TEST_F(NavMeshDataAssetTest, AStoredAssetLoadsInEitherByteOrderWithItsHeightSources) {
    NavTestGrid grid;
    for (bool bigEndian : {false, true}) {
        // A big-endian package carries its tile set in big-endian order: the read turns it around.
        NavMeshDataAsset* original = newAssetWith(floorSet(grid, bigEndian));
        NavHeightSource source;
        source.position = Vector3{1, 2, 3};
        original->heightSources.push_back(source);
        ReportCapture reports;
        NavMeshDataAsset* loaded =
            storeAndLoad(*original, bigEndian, 500 + 2 * static_cast<int32_t>(bigEndian));
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        ASSERT_NE(loaded->getNavMesh(), nullptr) << bigEndian;
        EXPECT_EQ(loaded->getNavMesh()->tileCount(), 4);
        ASSERT_EQ(loaded->heightSources.size(), 1u);
        EXPECT_EQ(loaded->heightSources[0].position.z, 3.0f);
        // The tiles' agent size gives the query box; height sources bring a sampler.
        EXPECT_EQ(loaded->queryExtents.x, grid.agentRadius);
        EXPECT_EQ(loaded->queryExtents.y, grid.agentHeight);
        EXPECT_NE(loaded->getHeightSampler(), nullptr);
        NavPathResult path;
        EXPECT_GT(loaded->planPath(path, grid.cellCentre(0, 0), grid.cellCentre(7, 7), NavCostFilter()), 0);
        EXPECT_EQ(path.status, kNavPathComplete);
        deleteObject(loaded);
        deleteObject(original);
    }
}

TEST_F(NavMeshDataAssetTest, TileSetsThatDoNotLoadAreReportedOnceAndLeaveNoMesh) {
    NavTestGrid grid;
    std::vector<uint8_t> truncated = floorSet(grid);
    truncated.resize(truncated.size() / 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool bigEndianPackage;
        size_t reports;
    };
    const Case cases[] = {
        {"empty", {}, false, 0},
        {"truncated", truncated, false, 1},
        // A big-endian package whose tile set is in this machine's order cannot be turned around.
        {"wrong order", floorSet(grid), true, 1},
    };
    for (const Case& c : cases) {
        NavMeshDataAsset* original = newAssetWith(c.bytes);
        ReportCapture reports;
        NavMeshDataAsset* loaded = storeAndLoad(*original, c.bigEndianPackage, 600);
        ASSERT_NE(loaded, nullptr) << c.name;
        EXPECT_EQ(reports.count(), c.reports) << c.name;
        EXPECT_EQ(loaded->getNavMesh(), nullptr) << c.name;
        EXPECT_EQ(loaded->getQuery(), nullptr) << c.name;
        // Every query then fails quietly.
        NavPathResult path;
        NavSurfaceHit hit;
        EXPECT_EQ(loaded->planPath(path, grid.cellCentre(0, 0), grid.cellCentre(1, 1), NavCostFilter()), 0);
        EXPECT_FALSE(loaded->findNearestSurfacePoint(hit, grid.cellCentre(0, 0), NavCostFilter(), 1.0f));
        EXPECT_EQ(hit.hit, 0);
        EXPECT_EQ(hit.distance, kNavNoHitDistance);
        deleteObject(loaded);
        deleteObject(original);
    }
}

TEST_F(NavMeshDataAssetTest, PathsReportCompletePartialAndCutResults) {
    // A serpentine of 12 rows of 24 cells joined at alternate ends: 299 polygons from end to end.
    NavTestGrid snake;
    snake.cellsPerTile = 24;
    for (int row = 1; row < 24; row += 2) {
        const int gap = (row / 2) % 2 == 0 ? 23 : 0;
        for (int column = 0; column < 24; ++column) {
            if (column != gap) {
                snake.holes.insert({column, row});
            }
        }
    }
    // Two halves of a floor parted by a wall of holes.
    NavTestGrid parted;
    parted.cellsPerTile = 8;
    for (int row = 0; row < 8; ++row) {
        parted.holes.insert({4, row});
    }
    NavMeshDataAsset* snakeAsset = newAssetWith(navTestTileSet(snake, {{0, 0, {}}}, 1, 512, false));
    NavMeshDataAsset* partedAsset = newAssetWith(navTestTileSet(parted, {{0, 0, {}}}, 1, 64, false));
    snakeAsset->createNavMesh();
    partedAsset->createNavMesh();
    ASSERT_NE(snakeAsset->getQuery(), nullptr);
    ASSERT_NE(partedAsset->getQuery(), nullptr);

    // Unreachable: partial, with the end moved onto the last polygon reached.
    NavPathResult path;
    const Vector3 across = parted.cellCentre(7, 3);
    ASSERT_GT(partedAsset->planPath(path, parted.cellCentre(0, 3), across, NavCostFilter()), 0);
    EXPECT_EQ(path.status, kNavPathPartial);
    EXPECT_LE(path.end.x, parted.origin.x + 4.0f);
    EXPECT_EQ(path.meshStamp, partedAsset->getNavMesh()->changeCounter());

    // Longer than the record holds: cut at 256 polygons, which does not reach the target.
    const Vector3 farEnd = snake.cellCentre(0, 22);
    ASSERT_EQ(snakeAsset->planPath(path, snake.cellCentre(0, 0), farEnd, NavCostFilter()),
              kNavPathResultCapacity);
    EXPECT_EQ(path.status, kNavPathPartial);
    EXPECT_GT(std::fabs(path.end.x - farEnd.x) + std::fabs(path.end.z - farEnd.z), 1.0f);

    // A point that is not a number leaves the record untouched.
    path.count = 77;
    path.status = kNavPathComplete;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(partedAsset->planPath(path, Vector3{nan, 0, 1}, across, NavCostFilter()), 0);
    EXPECT_EQ(partedAsset->planPath(path, parted.cellCentre(0, 3), Vector3{0, 0, INFINITY}, NavCostFilter()),
              0);
    EXPECT_EQ(path.count, 77);
    EXPECT_EQ(path.status, kNavPathComplete);

    // A complete path's corners end at the target.
    ASSERT_GT(partedAsset->planPath(path, parted.cellCentre(0, 0), parted.cellCentre(3, 7), NavCostFilter()),
              0);
    EXPECT_EQ(path.status, kNavPathComplete);
    Vector3 corners[16];
    const int cornerCount = partedAsset->buildCornerPathOf(path, corners, 16);
    ASSERT_GT(cornerCount, 0);
    EXPECT_FLOAT_EQ(corners[cornerCount - 1].x, parted.cellCentre(3, 7).x);
    deleteObject(snakeAsset);
    deleteObject(partedAsset);
}

TEST_F(NavMeshDataAssetTest, RaysAndNearestPointsFillTheHitRecord) {
    NavTestGrid grid;
    grid.cellsPerTile = 8;
    grid.holes.insert({6, 3});
    NavMeshDataAsset* asset = newAssetWith(navTestTileSet(grid, {{0, 0, {}}}, 1, 64, false));
    asset->createNavMesh();
    ASSERT_NE(asset->getQuery(), nullptr);
    NavSurfaceHit hit;
    // Along open ground to a reachable point: no hit, at the target, the ray's length away.
    const Vector3 from = grid.cellCentre(1, 1);
    const Vector3 to = grid.cellCentre(5, 1);
    EXPECT_FALSE(asset->castSurfaceRay(hit, from, to, NavCostFilter()));
    EXPECT_EQ(hit.hit, 0);
    EXPECT_FLOAT_EQ(hit.position.x, to.x);
    EXPECT_FLOAT_EQ(hit.distance, 4.0f);
    // Into the hole: a hit at its edge.
    EXPECT_TRUE(asset->castSurfaceRay(hit, grid.cellCentre(1, 3), grid.cellCentre(7, 3), NavCostFilter()));
    EXPECT_NEAR(hit.position.x, 6.0f, 1e-3f);
    // Nearest point: within reach it is found; with a reach shorter than the distance it is not.
    const Vector3 above{2.5f, 0.4f, 2.5f};
    EXPECT_TRUE(asset->findNearestSurfacePoint(hit, above, NavCostFilter(), 1.0f));
    EXPECT_NEAR(hit.distance, 0.4f, 1e-4f);
    EXPECT_FALSE(asset->findNearestSurfacePoint(hit, above, NavCostFilter(), 0.3f));
    EXPECT_EQ(hit.hit, 0);
    // The nearest boundary edge of the hole from beside it.
    EXPECT_TRUE(asset->findNearestBoundaryEdge(hit, Vector3{5.6f, 0, 3.5f}, NavCostFilter()));
    EXPECT_NEAR(hit.distance, 0.4f, 1e-3f);
    deleteObject(asset);
}

TEST_F(NavMeshDataAssetTest, TrianglesComeFromEveryTileSlot) {
    NavTestGrid grid;
    grid.cellsPerTile = 1;
    NavMeshDataAsset* asset = newAssetWith(navTestTileSet(grid, {{0, 0, {}}, {1, 0, {}}}, 2, 4, false));
    asset->createNavMesh();
    ASSERT_NE(asset->getNavMesh(), nullptr);
    NavMeshTriangles out;
    asset->triangulate(out);
    EXPECT_EQ(out.vertices.size(), 8u);
    EXPECT_EQ(out.indices.size(), 12u);
    EXPECT_EQ(out.areas.size(), 4u);
    // With slot 0 emptied the one tile left sits in slot 1, above tileCount - 1.
    NavMesh& mesh = *asset->getNavMesh();
    ASSERT_TRUE(navSucceeded(mesh.removeTile(mesh.refOfTile(mesh.tileAt(0)), nullptr, nullptr)));
    ASSERT_EQ(mesh.tileCount(), 1);
    NavMeshTriangles rest;
    asset->triangulate(rest);
    EXPECT_EQ(rest.vertices.size(), 4u);
    EXPECT_EQ(rest.areas.size(), 2u);
    deleteObject(asset);
}

TEST_F(NavMeshDataAssetTest, AreaCostsAndNamesKeepToTheirTable) {
    ReportCapture reports;
    areas->setAreaCost(31, 4.0f);
    EXPECT_EQ(areas->getAreaCost(31), 4.0f);
    EXPECT_EQ(reports.count(), 0u);
    areas->setAreaCost(32, 9.0f);
    areas->setAreaCost(static_cast<uint32_t>(-1), 9.0f);
    EXPECT_EQ(areas->getAreaCost(40), 0.0f);
    EXPECT_EQ(reports.count(), 3u);
    EXPECT_EQ(areas->getAreaCost(0), 1.0f);
    EXPECT_EQ(areas->getAreaCost(2), kNavDefaultAreaTwoCost);
    // An empty name finds the first unused row.
    EXPECT_EQ(areas->findAreaIndexByName(String()), 3);
    EXPECT_EQ(areas->findAreaIndexByName(String("Jump")), 2);
    EXPECT_EQ(areas->findAreaIndexByName(String("Jum")), -1);
    // The rows survive a stream write and read.
    areas->areas[5].name = String("Water");
    areas->areas[5].cost = 3.5f;
    DynamicArray<uint8_t> bytes = writeObjectStream(*areas, 0);
    auto* read = static_cast<NavAreaSettings*>(
        produceObject(NavAreaSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
    ASSERT_TRUE(readObjectStream(*read, bytes));
    EXPECT_EQ(read->findAreaIndexByName(String("Water")), 5);
    EXPECT_EQ(read->getAreaCost(5), 3.5f);
    EXPECT_EQ(read->getAreaCost(31), 4.0f);
    EXPECT_EQ(read->areas[1].editFlags, 0);
    deleteObject(read);
}

TEST_F(NavMeshDataAssetTest, SceneSettingsInstallTheAssetsMeshAndSwitchItsStoredLinks) {
    NavTestGrid grid;
    NavTestOffMeshLink link;
    link.start = grid.cellCentre(1, 1);
    link.end = grid.cellCentre(2, 2);
    NavMeshDataAsset* asset = newAssetWith(navTestTileSet(grid, {{0, 0, {link}}}, 1, 64, false));
    auto* settings = static_cast<NavigationSceneSettings*>(
        produceObject(NavigationSceneSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
    NavigationManager* manager = getNavigationManager();
    ASSERT_NE(manager, nullptr);
    // No asset: no crowd.
    settings->awake(0);
    EXPECT_EQ(manager->getCrowd(), nullptr);
    settings->navMeshData.instanceId = asset->getInstanceId();
    settings->awake(0);
    ASSERT_NE(manager->getCrowd(), nullptr);
    EXPECT_EQ(manager->getNavMesh(), asset->getNavMesh());
    // The stored link: its polygon follows the tile's ground polygons.
    const NavMesh& mesh = *asset->getNavMesh();
    const NavMeshTile* tile = mesh.tileAt(0);
    const NavPolygonRef linkRef = mesh.refOfOffMeshLink(0, 0);
    ASSERT_NE(linkRef, 0u);
    const uint32_t before = mesh.changeCounter();
    EXPECT_EQ(settings->setOffMeshLinkActive(linkRef, false), kNavSuccess);
    EXPECT_EQ(tile->polygons[tile->header->offMeshFirstPolygon].flags, 0u);
    EXPECT_EQ(settings->setOffMeshLinkActive(linkRef, false), kNavSuccess);
    EXPECT_EQ(mesh.changeCounter(), before + 2);
    EXPECT_EQ(settings->setOffMeshLinkActive(linkRef, true), kNavSuccess);
    EXPECT_EQ(tile->polygons[tile->header->offMeshFirstPolygon].flags, 1u);
    EXPECT_TRUE(settings->bindOffMeshLink(linkRef, 88));
    // An ordinary polygon is no link.
    const NavPolygonRef ground = mesh.refOfTile(tile);
    EXPECT_EQ(settings->setOffMeshLinkActive(ground, false), kNavFailure);
    EXPECT_FALSE(settings->bindOffMeshLink(ground, 88));
    // The asset's mesh going away takes the crowd with it.
    asset->releaseNavMesh();
    EXPECT_EQ(manager->getCrowd(), nullptr);
    settings->awake(0);
    ASSERT_NE(manager->getCrowd(), nullptr);
    deleteObject(settings);
    EXPECT_EQ(manager->getCrowd(), nullptr);
    deleteObject(asset);
}

// A load awakes the managers before the assets: the asset awoken after the settings keeps the mesh the
// settings installed, and the crowd on it stays.
TEST_F(NavMeshDataAssetTest, AnAssetAwokenAfterTheSceneSettingsKeepsTheInstalledMesh) {
    NavMeshDataAsset* asset = newAssetWith(navTestTileSet(NavTestGrid(), {{0, 0, {}}}, 1, 64, false));
    auto* settings = static_cast<NavigationSceneSettings*>(
        produceObject(NavigationSceneSettings::kClassId, 0, kMemLabelObject, kCreateRegistered));
    settings->navMeshData.instanceId = asset->getInstanceId();
    settings->awake(0);
    const NavMesh* installed = asset->getNavMesh();
    ASSERT_NE(getNavigationManager()->getCrowd(), nullptr);
    asset->awake(0);
    EXPECT_EQ(asset->getNavMesh(), installed);
    ASSERT_NE(getNavigationManager()->getCrowd(), nullptr);
    EXPECT_EQ(getNavigationManager()->getNavMesh(), installed);
    deleteObject(settings);
    deleteObject(asset);
}

} // namespace
} // namespace vireo::test
