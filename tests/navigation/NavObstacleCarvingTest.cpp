// The carving list and the carved tile rebuild: the order of carving records and the overlap of boxes;
// removing the only obstacle restores exactly the tiles under it, in a paused frame too; a slot left without
// its tile (a carved tile the mesh refused) is filled by the next restore there, also past the mesh's tile
// count; a carved tile keeps its off-mesh links with their end points, rebuilds every polygon's flags and
// fans its cut pieces' detail, also from a tile whose unchecked detail records are damaged; a carve whose
// polygons and off-mesh links would not fit the polygon bits is reported and leaves the tile as baked; and
// restoring agents' link references writes only references it finds, for agents that exist.
#include "NavObstacleTestWorld.h"

#include "navigation/NavObstacleCarving.h"
#include "navigation/crowd/NavCrowd.h"
#include "support/ReportCapture.h"

#include <cmath>

namespace vireo::test {
namespace {

NavCarveRecord carveRecordAt(const Vector3& position, const Vector3& halfExtents) {
    NavCarveRecord record{};
    record.shapeMatrix.setIdentity();
    record.shapeMatrix.setTranslation(position);
    record.halfExtents = halfExtents;
    return record;
}

TEST(NavObstacleCarvingOrderTest, RecordsSortByXThenZThenYAndLargerFirstAtOnePlace) {
    struct Case {
        NavCarveRecord a;
        NavCarveRecord b;
        bool aFirst;
    };
    const Vector3 small{0.5f, 1, 0.5f};
    const Vector3 large{1, 1, 1};
    for (const Case& c : {Case{carveRecordAt({1, 9, 9}, small), carveRecordAt({2, 0, 0}, small), true},
                          Case{carveRecordAt({1, 9, 3}, small), carveRecordAt({1, 0, 4}, small), true},
                          Case{carveRecordAt({1, 2, 3}, small), carveRecordAt({1, 1, 3}, small), false},
                          Case{carveRecordAt({1, 1, 3}, small), carveRecordAt({1, 1, 3}, large), false},
                          Case{carveRecordAt({1, 1, 3}, large), carveRecordAt({1, 1, 3}, small), true},
                          Case{carveRecordAt({1, 1, 3}, large), carveRecordAt({1, 1, 3}, large), false}}) {
        EXPECT_EQ(compareCarveRecords(c.a, c.b), c.aFirst);
    }
}

TEST(NavObstacleCarvingOrderTest, BoxesThatOnlyTouchDoNotOverlap) {
    const Vector3 lo{0, 0, 0};
    const Vector3 hi{1, 1, 1};
    struct Case {
        Vector3 min;
        Vector3 max;
        bool overlaps;
    };
    for (const Case& c :
         {Case{{1, 0, 0}, {2, 1, 1}, false}, Case{{0.999f, 0, 0}, {2, 1, 1}, true},
          Case{{0, 1, 0}, {1, 2, 1}, false}, Case{{0, 0, -1}, {1, 1, 0}, false},
          Case{{0.2f, 0.2f, 0.2f}, {0.3f, 0.3f, 0.3f}, true}, Case{{-5, -5, -5}, {5, 5, 5}, true}}) {
        EXPECT_EQ(carveBoxesOverlap(lo, hi, c.min, c.max), c.overlaps);
        EXPECT_EQ(carveBoxesOverlap(c.min, c.max, lo, hi), c.overlaps);
    }
}

class NavObstacleCarvingTest : public NavObstacleTestWorld {
protected:
    // Three tiles of 4 x 4 unit cells in a row: x in [0, 12], z in [0, 4].
    static std::vector<uint8_t> rowSet() {
        NavTestGrid grid;
        return navTestTileSet(grid, {{0, 0, {}}, {1, 0, {}}, {2, 0, {}}}, 3, 64, false);
    }
    static void frame() { getNavigationManager()->updateCrowd(0.0f, nullptr); }
    // How much of the tile's ground lies in the square hole of half size around centre.
    static float areaInHole(const NavMeshTile& tile, const Vector3& centre, float half) {
        float area = 0;
        for (const std::vector<Vector3>& polygon : groundPolygons(tile)) {
            area += areaInBoxXZ(polygon, centre - Vector3{half, 0, half}, centre + Vector3{half, 0, half});
        }
        return area;
    }
};

TEST_F(NavObstacleCarvingTest, RemovingTheOnlyObstacleRestoresExactlyTheTilesUnderItInAPausedFrame) {
    install(rowSet());
    Transform* transform = nullptr;
    NavObstacleComponent* obstacle = addObstacle(Vector3{6, 0, 2}, true, 0.5f, 2, &transform);
    const uint8_t* untouched[2] = {mesh().tileAt(0)->data, mesh().tileAt(2)->data};
    frame();
    EXPECT_FALSE(holdsBakedBytes(*mesh().tileAt(1), 1));
    EXPECT_LT(areaInHole(*mesh().tileAt(1), Vector3{6, 0, 2}, 1.0f), 1e-4f);

    obstacle->setEnabled(false);
    frame();
    EXPECT_TRUE(holdsBakedBytes(*mesh().tileAt(1), 1));
    EXPECT_EQ(mesh().tileAt(0)->data, untouched[0]);
    EXPECT_EQ(mesh().tileAt(2)->data, untouched[1]);
    EXPECT_TRUE(getNavigationManager()->getCarving()->dirtyBounds().empty());
}

TEST_F(NavObstacleCarvingTest, ASlotLeftWithoutItsTileIsFilledByTheNextRestoreThere) {
    install(rowSet());
    Transform* transform = nullptr;
    addObstacle(Vector3{10, 0, 2}, true, 0.5f, 2, &transform);
    frame();
    // As a carved tile the mesh refused leaves it: slot 0 empty, and the mesh counts one tile fewer.
    ASSERT_TRUE(navSucceeded(mesh().removeTile(mesh().refOfTile(mesh().tileAt(0)), nullptr, nullptr)));
    ASSERT_EQ(mesh().tileCount(), 2);

    // Slot 2 lies past the tile count now; a move inside it must still cut it again.
    transform->setWorldPosition(Vector3{10.5f, 0, 2});
    frame();
    EXPECT_LT(areaInHole(*mesh().tileAt(2), Vector3{10.5f, 0, 2}, 1.0f), 1e-4f);
    EXPECT_GT(areaInHole(*mesh().tileAt(2), Vector3{9.25f, 0, 2}, 0.25f), 0.2f);

    transform->setWorldPosition(Vector3{2, 0, 2});
    frame();
    ASSERT_NE(mesh().tileAt(0)->header, nullptr);
    EXPECT_EQ(mesh().tileCount(), 3);
    EXPECT_LT(areaInHole(*mesh().tileAt(0), Vector3{2, 0, 2}, 1.0f), 1e-4f);
    EXPECT_TRUE(holdsBakedBytes(*mesh().tileAt(2), 2));
}

TEST_F(NavObstacleCarvingTest, ACarvedTileKeepsItsOffMeshLinksAndRebuildsFlagsAndDetail) {
    NavTestGrid grid;
    std::vector<NavTestOffMeshLink> links(2);
    links[0].start = grid.cellCentre(0, 0);
    links[0].end = grid.cellCentre(3, 3);
    links[1].start = grid.cellCentre(3, 0);
    links[1].end = grid.cellCentre(0, 3);
    links[1].bidirectional = false;
    NavTestTile tile = grid.makeTile(0, 0, links);
    tile.polygons[5].flags = 0; // switched off in the bake
    install(writeNavTileSet(grid.tiling(1), {{1u << 7, writeNavTile(tile)}}));
    Transform* transform = nullptr;
    addObstacle(Vector3{2, 0, 2}, true, 0.3f, 2, &transform);
    frame();

    const NavMeshTile& carved = *mesh().tileAt(0);
    ASSERT_FALSE(holdsBakedBytes(carved, 0));
    const NavMeshTileHeader& header = *carved.header;
    ASSERT_EQ(header.offMeshLinkCount, 2);
    EXPECT_EQ(header.polygonCount, header.offMeshFirstPolygon + 2);
    EXPECT_EQ(header.boundsNodeCount, 0);
    for (int32_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const NavMeshPolygon& polygon = carved.polygons[header.offMeshFirstPolygon + i];
        EXPECT_EQ(polygon.kind(), kNavPolygonKindOffMesh);
        EXPECT_EQ(carved.vertices[polygon.vertices[0]], links[i].start);
        EXPECT_EQ(carved.vertices[polygon.vertices[1]], links[i].end);
        EXPECT_EQ(carved.offMeshLinks[i].polygon, header.offMeshFirstPolygon + i);
        const NavMeshOffMeshLink* link = nullptr;
        EXPECT_TRUE(mesh().offMeshLinkOfRef(mesh().refOfOffMeshLink(0, i), &link, nullptr));
    }
    int fans = 0;
    for (int32_t p = 0; p < header.offMeshFirstPolygon; ++p) {
        SCOPED_TRACE(p);
        const NavMeshPolygon& polygon = carved.polygons[p];
        EXPECT_EQ(polygon.flags, 1u << polygon.area());
        const NavMeshDetailMesh& detail = carved.detailMeshes[p];
        const NavMeshDetailTriangle& firstTriangle = carved.detailTriangles[detail.firstDetailTriangle];
        if ((firstTriangle.unused & 0x04) == 0) {
            continue; // a baked polygon's own detail
        }
        // A cut piece: a fan over its own vertices, its outline edges flagged.
        ++fans;
        EXPECT_EQ(detail.detailVertexCount, 0);
        ASSERT_EQ(detail.detailTriangleCount, polygon.vertexCount - 2);
        for (int k = 2; k < polygon.vertexCount; ++k) {
            const NavMeshDetailTriangle& t = carved.detailTriangles[detail.firstDetailTriangle + k - 2];
            EXPECT_EQ(t.vertices[0], 0);
            EXPECT_EQ(t.vertices[1], k - 1);
            EXPECT_EQ(t.vertices[2], k);
            const uint16_t edges = 0x04 | (k == 2 ? 0x01 : 0) | (k == polygon.vertexCount - 1 ? 0x10 : 0);
            EXPECT_EQ(t.unused, edges);
            if (polygon.vertexCount == 3) {
                EXPECT_EQ(t.unused, 0x15);
            }
        }
    }
    EXPECT_GT(fans, 0);
}

TEST_F(NavObstacleCarvingTest, ATileWithoutDetailMeshesIsCarvedWhateverItsDetailRecordsHold) {
    // Such a tile's detail records are not checked when it is added: records past the sections, and
    // fewer records than polygons.
    NavTestGrid grid;
    grid.noDetailMeshes = true;
    NavTestTile tile = grid.makeTile(0, 0);
    tile.detailMeshes[5].firstDetailVertex = 1000;
    tile.detailMeshes[5].detailVertexCount = 3;
    tile.detailMeshes[6].detailTriangleCount = 500;
    tile.detailMeshes.resize(9);
    install(writeNavTileSet(grid.tiling(1), {{1u << 7, writeNavTile(tile)}}));
    Transform* transform = nullptr;
    addObstacle(Vector3{2, 0, 2}, true, 0.5f, 2, &transform);
    frame();
    const NavMeshTile& carved = *mesh().tileAt(0);
    ASSERT_NE(carved.header, nullptr);
    EXPECT_FALSE(holdsBakedBytes(carved, 0));
    EXPECT_LT(areaInHole(carved, Vector3{2, 0, 2}, 1.0f), 1e-4f);
    // The damaged records give empty detail: the grid has no detail vertices, and the 500 triangles are
    // not taken from beyond the stored tile.
    EXPECT_EQ(carved.header->detailVertexCount, 0);
    EXPECT_LT(carved.header->detailTriangleCount, 500);
}

TEST_F(NavObstacleCarvingTest,
       ACarveWhoseOffMeshLinksWouldPassThePolygonBitsIsReportedAndLeavesTheTileBaked) {
    // 16 ground polygons and 14 links: 30 of the 32 polygons the references can name.
    NavTestGrid grid;
    std::vector<NavTestOffMeshLink> links(14);
    for (int k = 0; k < 14; ++k) {
        links[k].start = grid.cellCentre(k % 4, (k / 4) % 4);
        links[k].end = grid.cellCentre((k + 1) % 4, (k / 4 + 1) % 4);
    }
    install(navTestTileSet(grid, {{0, 0, links}}, 1, 32, false));
    ASSERT_EQ(mesh().polygonBits(), 5);
    ReportCapture reports;
    Transform* transform = nullptr;
    addObstacle(Vector3{2, 0, 2}, true, 0.3f, 2, &transform);
    frame();
    EXPECT_TRUE(reports.contains("more than the 32"));
    ASSERT_NE(mesh().tileAt(0)->header, nullptr);
    EXPECT_TRUE(holdsBakedBytes(*mesh().tileAt(0), 0));
}

TEST_F(NavObstacleCarvingTest, RestoringLinkReferencesWritesOnlyFoundReferencesForAgentsThatExist) {
    install(rowSet());
    NavCrowd& crowd = *getNavigationManager()->getCrowd();
    int32_t handle = -1;
    NavCrowdAgentSettings settings;
    settings.radius = 0.4f;
    settings.height = 2;
    settings.speedLimit = 2;
    settings.accelerationLimit = 8;
    ASSERT_TRUE(crowd.addAgent(handle, Vector3{2, 0, 2}, settings));
    const NavPolygonRef crossing = 0x1234;
    crowd.getOffMeshTraversal(handle)->linkRef = crossing;
    // A run-time link whose owner is gone (the resolver finds nothing), and records of no agent.
    setNavLinkRefResolver([](uint32_t) -> NavPolygonRef { return 0; });
    DynamicArray<NavAgentLinkRecord> records(kMemLabelNavigation);
    records.push_back(NavAgentLinkRecord{handle, 0, -1, 77});
    records.push_back(NavAgentLinkRecord{-1, 0, 0, 0});
    records.push_back(NavAgentLinkRecord{crowd.agentCapacity(), 0, 0, 0});
    records.push_back(NavAgentLinkRecord{handle, 1, 0, 0}); // tile 1 holds no stored link
    mesh().restoreAgentLinkRefs(records, crowd);
    setNavLinkRefResolver(nullptr);
    EXPECT_EQ(crowd.getOffMeshTraversal(handle)->linkRef, crossing);
}

} // namespace
} // namespace vireo::test
