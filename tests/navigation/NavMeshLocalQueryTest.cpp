// Local queries: sliding over the surface (inside the start polygon, across polygons, against a wall),
// rays through polygons (ending inside, hitting a wall, crossing tile borders), rays with cost over two
// areas and into blocked polygons, the nearest wall (a real wall, a neighbour the filter refuses) and the
// neighbourhood around a point.
#include "NavTestMeshes.h"

#include "navigation/mesh/NavGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireo::test {
namespace {

// A floor of two tiles of 4 x 4 cells with a wall of holes at column 2, rows 0 to 2, and a ramp east of
// x = 4.
struct LocalFloor {
    // The query is built on the raw mesh pointer, so the member order matters: members are
    // destroyed in reverse, the query first and the mesh after it.
    NavTestGrid grid;
    NavMeshHandle mesh;
    NavSearchHandle query;

    // The grid must be filled in before navTestMesh reads it. Without an areas function the grid
    // keeps its own areaOf.
    explicit LocalFloor(std::function<uint8_t(int, int)> areas = nullptr) {
        grid.cellsPerTile = 4;
        // Flat up to x = 4, then a rise of 0.25 per unit: x = 5.5 lies at 0.375 and x = 6.5 at
        // 0.625.
        grid.height = [](float x, float) { return x > 4.0f ? 0.25f * (x - 4.0f) : 0.0f; };
        // Row 3 stays open in column 2 and is the one passage between the west part and the ramp.
        grid.holes = {{2, 0}, {2, 1}, {2, 2}};
        if (areas) {
            grid.areaOf = areas;
        }
        mesh = navTestMesh(grid, {{0, 0, {}}, {1, 0, {}}});
        query.reset(createNavMeshSearch(mesh.get(), 256));
    }
    // Cells are one unit wide, so a box of 0.1 around a cell's centre stays clear of its edges and
    // finds the cell's own polygon. ref starts at 0, the value these tests use for no polygon.
    NavPolygonRef refAt(int column, int row) const {
        NavPolygonRef ref = 0;
        Vector3 nearest;
        query->nearestPolygon(grid.cellCentre(column, row), {0.1f, 1, 0.1f}, NavCostFilter(), ref, nearest);
        return ref;
    }
};

TEST(NavLocalQueryTest, SlidingReachesOpenTargetsAndStopsAtWalls) {
    LocalFloor floor;
    NavPolygonRef visited[16];
    int count = 0;
    Vector3 result;
    const Vector3 start = floor.grid.cellCentre(1, 1);
    // Inside the start polygon.
    ASSERT_EQ(floor.query->slideAlongSurface(floor.refAt(1, 1), start, {1.2f, 0, 1.8f}, NavCostFilter(),
                                             result, visited, count, 16),
              kNavSuccess);
    // Cell (1, 1) covers x and z from 1 to 2, so the target lies inside it and is returned
    // unchanged, with the start polygon as the only one visited.
    EXPECT_EQ(result, (Vector3{1.2f, 0, 1.8f}));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(visited[0], floor.refAt(1, 1));
    // Across two polygons to an open target.
    ASSERT_EQ(floor.query->slideAlongSurface(floor.refAt(1, 1), start, {1.5f, 0, 3.2f}, NavCostFilter(),
                                             result, visited, count, 16),
              kNavSuccess);
    EXPECT_EQ(result, (Vector3{1.5f, 0, 3.2f}));
    // The slide passes rows 1, 2 and 3 of column 1, and the start polygon counts as visited, which
    // makes three.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(visited[2], floor.refAt(1, 3));
    // Into the wall: the nearest point on the edges.
    ASSERT_EQ(floor.query->slideAlongSurface(floor.refAt(1, 1), start, {2.6f, 0, 1.4f}, NavCostFilter(),
                                             result, visited, count, 16),
              kNavSuccess);
    // The wall stands at x = 2, so the target (2.6, 1.4) is pulled back in x alone and keeps its
    // z.
    EXPECT_NEAR(result.x, 2.0f, 1e-5f);
    EXPECT_NEAR(result.z, 1.4f, 1e-5f);
    // The same three-polygon slide with room for two still succeeds; the flag reports the cut and
    // count stays within the room.
    EXPECT_EQ(floor.query->slideAlongSurface(floor.refAt(1, 1), start, {1.5f, 0, 3.2f}, NavCostFilter(),
                                             result, visited, count, 2),
              kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(floor.query->slideAlongSurface(floor.refAt(1, 1), start, {nan, 0, 0}, NavCostFilter(), result,
                                             visited, count, 16),
              kNavFailure | kNavInvalidParam);
}

TEST(NavLocalQueryTest, RaysReportTheWallTheyHitOrNoHitWhenTheyEndOnTheMesh) {
    LocalFloor floor;
    struct Case {
        const char* name;
        Vector3 start;
        Vector3 end;
        bool hit;
        float t;
        Vector3 normal;
        int polygons;
    };
    // Both hits are 1.5 units along a ray of 4, hence t = 1.5 / 4 = 0.375, and each normal points
    // back towards the ray's start. The ray along row 3 enters columns 0 to 6, seven polygons, and
    // passes from one tile to the other at x = 4. Its t of 0 is a filler that is not compared.
    const Case cases[] = {
        {"into the wall of holes", {0.5f, 0, 1.5f}, {4.5f, 0, 1.5f}, true, 0.375f, {-1, 0, 0}, 2},
        {"over the wall's open end, across the tile border",
         {0.5f, 0, 3.5f},
         {6.5f, 0, 3.5f},
         false,
         0,
         {0, 0, 0},
         7},
        {"out of the mesh at its south edge", {5.5f, 0, 1.5f}, {5.5f, 0, -2.5f}, true, 0.375f, {0, 0, 1}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavPolygonRef start = 0;
        Vector3 nearest;
        // The starts are given at y = 0, while the ramp at x = 5.5 is 0.375 high, so the box needs
        // height to reach it.
        floor.query->nearestPolygon(c.start, {0.1f, 2, 0.1f}, NavCostFilter(), start, nearest);
        ASSERT_NE(start, 0u);
        // The outputs start at values no case expects, so that an output left unwritten fails the
        // checks below.
        float t = -1;
        Vector3 hit{}, normal{9, 9, 9};
        NavPolygonRef path[16];
        int count = 0;
        ASSERT_EQ(floor.query->castRayThroughPolygons(start, c.start, c.end, NavCostFilter(), t, hit, normal,
                                                      path, &count, 16),
                  kNavSuccess);
        EXPECT_EQ(count, c.polygons);
        if (c.hit) {
            EXPECT_NEAR(t, c.t, 1e-5f);
            EXPECT_NEAR(normal.x, c.normal.x, 1e-5f);
            EXPECT_NEAR(normal.z, c.normal.z, 1e-5f);
            // The ray's ends both have y = 0, so on the ramp this holds only if the hit's height
            // comes from the surface and not from the segment.
            EXPECT_NEAR(hit.y, floor.grid.height(hit.x, hit.z), 1e-4f);
        } else {
            // Here a ray without a hit reports kNavFarAway, whereas castRayWithCost reports t = 1
            // for a ray that reaches its end.
            EXPECT_EQ(t, kNavFarAway);
            EXPECT_EQ(normal, (Vector3{0, 0, 0}));
        }
    }
    float t;
    Vector3 hit, normal;
    EXPECT_EQ(floor.query->castRayThroughPolygons(0, {0, 0, 0}, {1, 0, 1}, NavCostFilter(), t, hit, normal,
                                                  nullptr, nullptr, 0),
              kNavFailure | kNavInvalidParam);
}

TEST(NavLocalQueryTest, RaysWithCostSumEachAreaTimesItsLengthAndStopAtBlockedAreas) {
    // Area 0 covers the cells west of x = 4 and area 2 the ramp, so the area changes exactly at
    // the tile border.
    LocalFloor floor([](int column, int) { return static_cast<uint8_t>(column < 4 ? 0 : 2); });
    NavCostFilter filter;
    filter.areaCosts[2] = 3.0f;
    const Vector3 start{0.5f, 0, 3.5f};
    const Vector3 end{6.5f, 0, 3.5f};
    const NavPolygonRef startRef = floor.refAt(0, 3);
    float t = 0, cost = 0, height = 0;
    uint32_t flags = 0;
    Vector3 normal{};
    ASSERT_EQ(floor.query->castRayWithCost(startRef, start, end, filter, t, &normal, flags, &cost, &height),
              kNavSuccess);
    EXPECT_FLOAT_EQ(t, 1.0f);
    // From 0.5 to 4 is 3.5 units at cost 1, from 4 to 6.5 is 2.5 units at cost 3: 3.5 + 7.5 = 11.
    // The lengths are those of the level segment; measured along the slope the sum would miss the
    // tolerance.
    EXPECT_NEAR(cost, 3.5f * 1.0f + 2.5f * 3.0f, 1e-3f);
    // Only the bit of area 2 is set, although the ray also crossed area 0.
    EXPECT_EQ(flags, 1u << 2);
    EXPECT_EQ(normal, (Vector3{0, 0, 0}));
    EXPECT_NEAR(height, floor.grid.height(6.5f, 3.5f), 1e-4f);

    // With area 0 alone allowed, the ray stops at x = 4, after 3.5 of its 6 units. The cost
    // becomes kNavFarAway and flags hold those of the polygon that was refused.
    filter.allowedAreaMask = 1u << 0;
    ASSERT_EQ(floor.query->castRayWithCost(startRef, start, end, filter, t, &normal, flags, &cost, nullptr),
              kNavSuccess);
    EXPECT_EQ(cost, kNavFarAway);
    EXPECT_NEAR(t, 3.5f / 6.0f, 1e-5f);
    EXPECT_EQ(flags, 1u << 2);

    // Into the wall of holes.
    ASSERT_EQ(floor.query->castRayWithCost(floor.refAt(0, 1), {0.5f, 0, 1.5f}, {4.5f, 0, 1.5f},
                                           NavCostFilter(), t, &normal, flags, &cost, nullptr),
              kNavSuccess);
    EXPECT_NEAR(t, 0.375f, 1e-5f);
    // No polygon lies behind this wall, so flags are 0; that tells a real wall from a refused
    // neighbour.
    EXPECT_EQ(flags, 0u);
    EXPECT_NEAR(normal.x, -1.0f, 1e-5f);
}

TEST(NavLocalQueryTest, TheNearestWallIsARealEdgeOrTheEdgeOfARefusedNeighbour) {
    LocalFloor floor(
        [](int column, int row) { return static_cast<uint8_t>(column == 1 && row == 3 ? 4 : 0); });
    // Starting at 7 makes sure that the 0 expected below was written by the call.
    uint32_t flags = 7;
    Vector3 normal{}, hit{};
    // The wall at x = 2 is 0.2 away, much nearer than the outer edges at x = 0 and z = 0.
    const Vector3 centre{1.8f, 0, 1.5f};
    ASSERT_EQ(floor.query->nearestWall(floor.refAt(1, 1), centre, NavCostFilter(), flags, normal, hit),
              kNavSuccess);
    EXPECT_EQ(flags, 0u);
    EXPECT_NEAR(hit.x, 2.0f, 1e-5f);
    EXPECT_NEAR(hit.z, 1.5f, 1e-5f);

    NavCostFilter noFour;
    noFour.allowedAreaMask = ~(1u << 4);
    // The edge to the area 4 cell at z = 3 is 0.1 away and the wall at x = 2 is 0.5 away, so the
    // shared edge wins once the filter refuses that cell.
    const Vector3 nearRefused{1.5f, 0, 2.9f};
    ASSERT_EQ(floor.query->nearestWall(floor.refAt(1, 2), nearRefused, noFour, flags, normal, hit),
              kNavSuccess);
    EXPECT_EQ(flags, 1u << 4);
    EXPECT_NEAR(hit.z, 3.0f, 1e-5f);
    EXPECT_NEAR(hit.x, 1.5f, 1e-5f);
    // Unlike the slide and the ray, this call answers a zero ref with kNavFailure alone.
    EXPECT_EQ(floor.query->nearestWall(0, centre, NavCostFilter(), flags, normal, hit), kNavFailure);
}

TEST(NavLocalQueryTest, TheNeighbourhoodHoldsThePolygonsWhosePortalsLieWithinTheRadius) {
    NavTestGrid grid;
    grid.cellsPerTile = 5;
    NavMeshHandle mesh = navTestMesh(grid, {{0, 0, {}}});
    NavSearchHandle query(createNavMeshSearch(mesh.get(), 0));
    NavPolygonRef centreRef = 0;
    Vector3 nearest;
    const Vector3 centre = grid.cellCentre(2, 2);
    query->nearestPolygon(centre, {0.1f, 1, 0.1f}, NavCostFilter(), centreRef, nearest);
    NavPolygonRef refs[16], parents[16];
    int count = 0;
    ASSERT_EQ(
        query->collectLocalNeighbourhood(centreRef, centre, 1.2f, NavCostFilter(), refs, parents, count, 16),
        kNavSuccess);
    // From the centre (2.5, 2.5) the edges of the middle cell are 0.5 away and its corners about
    // 0.71, both within 1.2. The next edges out, such as x = 1, are 1.5 away. That leaves the
    // block of 3 x 3 cells.
    EXPECT_EQ(count, 9);
    EXPECT_EQ(refs[0], centreRef);
    EXPECT_EQ(parents[0], 0u);
    for (int i = 1; i < count; ++i) {
        const NavMeshTile* tile = nullptr;
        const NavMeshPolygon* polygon = nullptr;
        ASSERT_EQ(mesh->resolvePolygonRef(refs[i], &tile, &polygon), kNavSuccess);
        const Vector3& corner = tile->vertices[polygon->vertices[0]];
        EXPECT_LE(std::fabs(corner.x - 2.0f), 1.0f);
        EXPECT_LE(std::fabs(corner.z - 2.0f), 1.0f);
        // A parent must stand in refs before its child, so a caller can follow parents back to
        // refs[0] in one pass.
        EXPECT_NE(std::find(refs, refs + i, parents[i]), refs + i);
    }
    EXPECT_EQ(
        query->collectLocalNeighbourhood(centreRef, centre, 1.2f, NavCostFilter(), refs, nullptr, count, 4),
        kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(
        query->collectLocalNeighbourhood(centreRef, centre, 1.2f, NavCostFilter(), refs, nullptr, count, 0),
        kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 0);
}

// Four hand-laid quads: S, A east of it, B north of A, and C over S one storey up, linked only to B.
NavTestTile overlappingStoreysTile() {
    NavTestTile tile;
    // Edge i runs from vertex i to the next, which gives the order west, north, east, south. A
    // neighbour entry is the polygon's index plus one, and 0 means none: the 2 in S's third place
    // is polygon 1, A.
    auto quad = [&tile](float x0, float z0, float x1, float z1, float y, std::vector<uint16_t> neighbours) {
        const uint16_t first = static_cast<uint16_t>(tile.vertices.size());
        tile.vertices.insert(tile.vertices.end(), {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}});
        NavTestPolygon polygon;
        polygon.vertices = {first, static_cast<uint16_t>(first + 1), static_cast<uint16_t>(first + 2),
                            static_cast<uint16_t>(first + 3)};
        polygon.neighbours = std::move(neighbours);
        tile.polygons.push_back(polygon);
        tile.detailMeshes.push_back({0, 0, 0, 2});
    };
    quad(0, 0, 1, 1, 0, {0, 0, 2, 0});       // S: east to A
    quad(1, 0, 2, 1, 0, {1, 3, 0, 0});       // A: west to S, north to B
    quad(1, 1, 2, 2, 0, {4, 0, 0, 2});       // B: west to C, south to A
    quad(0, 0.5f, 1, 1.5f, 2, {0, 0, 3, 0}); // C: east to B
    tile.detailTriangles = {{{0, 1, 2}, 0}, {{0, 2, 3}, 0}};
    tile.linkCapacity = 16;
    NavMeshTileHeader& h = tile.header;
    h.agentRadius = 0.5f;
    h.agentHeight = 2.0f;
    h.agentClimb = 0.5f;
    h.boundsMin = {0, 0, 0};
    h.boundsMax = {2, 2, 2};
    h.boundsQuantization = 8.0f;
    return tile;
}

TEST(NavLocalQueryTest, TheNeighbourhoodLeavesOutPolygonsOverlappingOnesNotLinkedToTheirParent) {
    NavTestGrid grid;
    NavMeshHandle mesh(createNavMesh());
    ASSERT_EQ(mesh->init(grid.tiling(1, 4), 1), kNavSuccess);
    NavAlignedBlob blob(writeNavTile(overlappingStoreysTile()));
    ASSERT_EQ(mesh->addTile(blob.data(), blob.size, 0, 0, nullptr), kNavSuccess);
    NavSearchHandle query(createNavMeshSearch(mesh.get(), 0));
    // The tile's ref carries polygon index 0, so or-ing an index into it gives that polygon's ref.
    const NavPolygonRef base = mesh->refOfTile(mesh->tileAt(0));
    NavPolygonRef refs[8];
    int count = 0;
    ASSERT_EQ(query->collectLocalNeighbourhood(base | 0, {0.5f, 0, 0.5f}, 5.0f, NavCostFilter(), refs,
                                               nullptr, count, 8),
              kNavSuccess);
    // The radius of 5 takes in the whole tile, and C can be reached through B. C covers S in x-z
    // between z = 0.5 and 1 without a link to it, so it is left out.
    ASSERT_EQ(count, 3);
    EXPECT_EQ(refs[0], base | 0);
    EXPECT_EQ(refs[1], base | 1);
    EXPECT_EQ(refs[2], base | 2);
}

} // namespace
} // namespace vireo::test
