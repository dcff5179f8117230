// The geometry routines' boundary cases, box queries over tiles (batches, bounds tree or not, the mesh's
// tile range, NaN boxes), nearest polygons, links inside tiles, across borders (coverage, height
// mismatch, at most four neighbours per edge, removal, exhausted link sections), stored off-mesh links
// and run-time off-mesh links with their pools, reach checks, areas and reference widths.
#include "NavTestMeshes.h"

#include "navigation/mesh/NavGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireo::test {
namespace {

// ---- geometry ----

TEST(NavGeometryTest, PointsOnAPolygonEdgeAreInsideAndTheSideOfABoxIsItsDirection) {
    // Edge i runs from corner i to corner i + 1, so edge 0 is x = 0, edge 1 is z = 1, edge 2 is x
    // = 1 and edge 3 is z = 0. The tests below use the same winding wherever they name an edge by
    // number.
    const Vector3 square[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    EXPECT_TRUE(pointInConvexPolygonXZ({0.5f, 0, 0.5f}, square, 4));
    EXPECT_TRUE(pointInConvexPolygonXZ({0.0f, 0, 0.5f}, square, 4));
    EXPECT_TRUE(pointInConvexPolygonXZ({1.0f, 0, 1.0f}, square, 4));
    EXPECT_FALSE(pointInConvexPolygonXZ({1.01f, 0, 0.5f}, square, 4));

    const Vector3 bmin{0, 0, 0}, bmax{1, 1, 1};
    struct Case {
        Vector3 p;
        uint8_t side;
    };
    // Sides count in eighths of a turn from +x towards +z, with 0xFF for a point inside. The box
    // is half open: a point on the max face at x = 1 already counts as outside on side 0, while
    // the min corner (0, 0) is still inside.
    const Case cases[] = {{{0.5f, 0, 0.5f}, 0xFF}, {{1.0f, 0, 0.5f}, 0}, {{1.5f, 0, 1.5f}, 1},
                          {{0.5f, 0, 1.0f}, 2},    {{-1, 0, 2}, 3},      {{-0.1f, 0, 0.5f}, 4},
                          {{-1, 0, -1}, 5},        {{0.5f, 0, -1}, 6},   {{2, 0, -1}, 7},
                          {{0.0f, 0, 0.0f}, 0xFF}};
    for (const Case& c : cases) {
        EXPECT_EQ(outsideSideOfBounds(c.p, bmin, bmax), c.side) << c.p.x << ", " << c.p.z;
    }
}

TEST(NavGeometryTest, ClippingReportsEntryAndExitEdgesOrMinusOneInside) {
    const Vector3 square[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    struct Case {
        Vector3 p0, p1;
        bool hit;
        float tmin, tmax;
        int entry, exit;
    };
    // In the first row x runs from -1 to 2, a length of 3, so it crosses x = 0 at 1/3 and x = 1 at
    // 2/3, through edges 0 and 2. An end that lies inside has no crossing edge: it gives -1, and
    // the parameter stays at 0 or 1.
    const Case cases[] = {
        {{-1, 0, 0.5f}, {2, 0, 0.5f}, true, 1.0f / 3, 2.0f / 3, 0, 2},
        {{0.5f, 0, 0.5f}, {2, 0, 0.5f}, true, 0, 1.0f / 3, -1, 2},
        {{-1, 0, 0.5f}, {0.5f, 0, 0.5f}, true, 2.0f / 3, 1, 0, -1},
        {{0.2f, 0, 0.2f}, {0.8f, 0, 0.8f}, true, 0, 1, -1, -1},
        {{-1, 0, 2}, {2, 0, 2}, false, 0, 0, 0, 0},
        // Parallel to the west edge, on its inner side: that edge does not clip it.
        {{0.0f, 0, -1}, {0.0f, 0, 2}, true, 1.0f / 3, 2.0f / 3, 3, 1},
    };
    for (const Case& c : cases) {
        float tmin, tmax;
        int entry, exit;
        const bool hit = clipSegmentByPolygonXZ(c.p0, c.p1, square, 4, tmin, tmax, entry, exit);
        ASSERT_EQ(hit, c.hit);
        // The outputs are compared on a hit alone, so the zeros in the row that misses are fillers
        // and not expected results.
        if (hit) {
            EXPECT_NEAR(tmin, c.tmin, 1e-5f);
            EXPECT_NEAR(tmax, c.tmax, 1e-5f);
            EXPECT_EQ(entry, c.entry);
            EXPECT_EQ(exit, c.exit);
        }
    }
}

TEST(NavGeometryTest, DegenerateSegmentsGiveParameterZeroAndHeightsFollowTheTrianglePlane) {
    // Starting from 5 proves that the zero checked below was written by the call.
    float t = 5;
    // The segment is vertical, so it shrinks to a point in XZ. The distance is then measured to
    // that point, 3 * 3 + 4 * 4 = 25, with no division by the zero length.
    EXPECT_FLOAT_EQ(distanceSquaredToSegmentXZ({3, 0, 4}, {0, 0, 0}, {0, 7, 0}, t), 25.0f);
    EXPECT_EQ(t, 0.0f);
    EXPECT_EQ(segmentParameterXZ({1, 0, 1}, {1, 3, 1}, {5, 0, 5}), 0.0f);
    // This function takes the segment first and the point last, unlike the distance call above.
    // Height and the offset across the segment do not count: 1.5 along a length of 2 gives 0.75.
    EXPECT_FLOAT_EQ(segmentParameterXZ({0, 0, 0}, {2, 0, 0}, {1.5f, 9, 4}), 0.75f);

    // A ramp rising 0.5 per unit of x.
    const Vector3 a{0, 0, 0}, b{0, 0, 4}, c{4, 2, 0};
    float h = 0;
    // The y of the query point is ignored; at x = 1 the ramp is 0.5 high, whatever the 9 says.
    ASSERT_TRUE(heightOnTriangle({1, 9, 1}, a, b, c, h));
    EXPECT_NEAR(h, 0.5f, 1e-5f);
    // The long edge of the triangle is x + z = 4 and this point has a sum of 7, so it lies outside
    // and gets no height.
    EXPECT_FALSE(heightOnTriangle({3.5f, 0, 3.5f}, a, b, c, h));

    // The three calls cover the different regions of a triangle: above the face the point drops
    // straight down, beyond corner a it snaps to that corner, and beyond the edge along z = 0 it
    // keeps its x and moves to the edge.
    const Vector3 onFace = closestPointOnTriangle({1, 5, 1}, {0, 0, 0}, {0, 0, 4}, {4, 0, 0});
    EXPECT_NEAR(onFace.y, 0.0f, 1e-6f);
    EXPECT_NEAR(onFace.x, 1.0f, 1e-6f);
    const Vector3 atCorner = closestPointOnTriangle({-1, 0, -1}, {0, 0, 0}, {0, 0, 4}, {4, 0, 0});
    EXPECT_EQ(atCorner, (Vector3{0, 0, 0}));
    const Vector3 onEdge = closestPointOnTriangle({2, 0, -3}, {0, 0, 0}, {0, 0, 4}, {4, 0, 0});
    EXPECT_NEAR(onEdge.x, 2.0f, 1e-6f);
    EXPECT_NEAR(onEdge.z, 0.0f, 1e-6f);

    const Vector3 left[4] = {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}};
    const Vector3 touching[4] = {{1, 0, 0}, {1, 0, 1}, {2, 0, 1}, {2, 0, 0}};
    const Vector3 overlapping[4] = {{0.5f, 0, 0}, {0.5f, 0, 1}, {2, 0, 1}, {2, 0, 0}};
    // Sharing the edge x = 1 is not an overlap, since the common area is zero. This differs from
    // the point test, where a point on an edge is inside.
    EXPECT_FALSE(convexPolygonsOverlapXZ(left, 4, touching, 4));
    EXPECT_TRUE(convexPolygonsOverlapXZ(left, 4, overlapping, 4));
}

// ---- box queries ----

class BatchCounter : public PolygonBatchVisitor {
public:
    // The parameter refs hides the member of the same name, which is why the member is written
    // through this->refs.
    void consider(const NavMeshTile*, const NavPolygonRef* refs, const NavMeshPolygon* const* polygons,
                  int count) override {
        batches.push_back(count);
        for (int i = 0; i < count; ++i) {
            this->refs.push_back(refs[i]);
            kinds.push_back(polygons[i]->kind());
        }
    }
    // One entry per call of consider, so the split into batches can be checked apart from the
    // total.
    std::vector<int> batches;
    std::vector<NavPolygonRef> refs;
    std::vector<int> kinds;
};

TEST(NavPolygonQueryTest, PolygonsReachTheVisitorInBatchesOfThirtyTwo) {
    for (bool tree : {true, false}) {
        SCOPED_TRACE(tree ? "bounds tree" : "no bounds tree");
        // These counts sit on both sides of the batch limit: 32 polygons must come as one full
        // batch with no empty one after it, and 33 must leave a second batch of one.
        for (int open : {32, 33}) {
            NavTestGrid grid;
            grid.cellsPerTile = 6;
            grid.boundsTree = tree;
            // Holes are cut from row 5 of the 36 cells: four for 32 open cells, three for 33. Row
            // 0 stays whole, because the off-mesh link below has both of its ends there.
            for (int i = 0; i < 36 - open; ++i) {
                grid.holes.insert({i, 5});
            }
            NavMeshHandle mesh =
                navTestMesh(grid, {{0, 0, {{grid.cellCentre(0, 0), grid.cellCentre(5, 0)}}}});
            BatchCounter counter;
            // The second argument holds half sizes, so this box spans 0 to 6 in x and z, which is
            // the whole tile.
            mesh->collectPolygonsInBoxAllTiles({3, 0, 3}, {3, 1, 3}, counter);
            const std::vector<int> expected = open == 32 ? std::vector<int>{32} : std::vector<int>{32, 1};
            EXPECT_EQ(counter.batches, expected);
            // Off-mesh link polygons never come out of a box query.
            EXPECT_EQ(std::count(counter.kinds.begin(), counter.kinds.end(), kNavPolygonKindOffMesh), 0);
        }
    }
}

TEST(NavPolygonQueryTest, BoxesTouchingAFaceOverlapAndBoxesOffTheMeshOrNaNVisitNothing) {
    NavTestGrid grid;
    grid.cellsPerTile = 2;
    grid.boundsTree = false;
    NavMeshHandle mesh = navTestMesh(grid, {{0, 0, {}}});
    struct Case {
        const char* name;
        Vector3 centre;
        Vector3 extents;
        size_t visited;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The first box spans x from 1 to 2 and z from 0.4 to 0.6. It overlaps the second cell and
    // merely touches the first at x = 1, and both are expected. Every comparison with NaN is
    // false, so an overlap test that only looks for a separating axis would let a NaN box match
    // everything; the last two rows guard against that.
    const Case cases[] = {
        {"touching the first cell's east face", {1.5f, 0, 0.5f}, {0.5f, 1, 0.1f}, 2},
        {"off the mesh", {40, 0, 40}, {1, 1, 1}, 0},
        {"above the floor", {1, 5, 1}, {1, 1, 1}, 0},
        {"NaN centre", {nan, 0, 0}, {1, 1, 1}, 0},
        {"NaN extents", {1, 0, 1}, {nan, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BatchCounter counter;
        mesh->collectPolygonsInBoxAllTiles(c.centre, c.extents, counter);
        EXPECT_EQ(counter.refs.size(), c.visited);
    }
}

TEST(NavPolygonQueryTest, TheNearestPolygonHoldsThePointOnTheRampSurface) {
    // The floor is a plane, so the answer has to be the same with or without detail meshes and
    // with or without the extra centre vertices.
    for (bool detailCentres : {false, true}) {
        for (bool noDetail : {false, true}) {
            NavTestGrid grid;
            grid.cellsPerTile = 4;
            grid.detailCentres = detailCentres;
            grid.noDetailMeshes = noDetail;
            grid.height = [](float x, float) { return 0.25f * x; };
            NavMeshHandle mesh = navTestMesh(grid, {{0, 0, {}}});
            Vector3 nearest{};
            const NavPolygonRef ref =
                mesh->nearestPolygonInTile(mesh->tileAt(0), {2.5f, 1.0f, 1.5f}, {0.5f, 2, 0.5f}, &nearest);
            // Zero is the reference that names no polygon, so it must be ruled out before the
            // reference is resolved.
            ASSERT_NE(ref, 0u);
            const NavMeshTile* tile = nullptr;
            const NavMeshPolygon* polygon = nullptr;
            ASSERT_EQ(mesh->resolvePolygonRef(ref, &tile, &polygon), kNavSuccess);
            Vector3 corners[4];
            for (int i = 0; i < 4; ++i) {
                corners[i] = tile->vertices[polygon->vertices[i]];
            }
            EXPECT_TRUE(pointInConvexPolygonXZ({2.5f, 0, 1.5f}, corners, 4));
            // The nearest point of a plane lies along its normal (-0.25, 1, 0) from the query point.
            const float along = (1.0f - 0.25f * 2.5f) / (1.0f + 0.0625f);
            // The query point is 1 - 0.625 = 0.375 above the ramp, so along is 0.375 / 1.0625,
            // about 0.353. The nearest point is then near x = 2.588, y = 0.647: it is shifted
            // uphill and not straight below, yet still in the cell from x = 2 to 3.
            EXPECT_NEAR(nearest.x, 2.5f + 0.25f * along, 1e-4f);
            EXPECT_NEAR(nearest.y, 1.0f - along, 1e-4f);
            // This checks independently of the formula above that the point lies on the ramp.
            EXPECT_NEAR(nearest.y, 0.25f * nearest.x, 1e-4f);
        }
    }
}

// ---- links ----

int countLinks(const NavMeshTile* tile, int polygon, int side) {
    // The links of a polygon form a chain through the tile's shared link array: firstLink is the
    // index of the head, next leads on, and kNavNoLink ends it. A polygon without links has
    // kNavNoLink as its head, so the loop does not run.
    int count = 0;
    for (uint32_t l = tile->polygons[polygon].firstLink; l != kNavNoLink; l = tile->links[l].next) {
        count += tile->links[l].side == side ? 1 : 0;
    }
    return count;
}

int countAllLinks(const NavMeshTile* tile, int side) {
    int count = 0;
    for (int32_t p = 0; p < tile->header->polygonCount; ++p) {
        count += countLinks(tile, p, side);
    }
    return count;
}

TEST(NavLinkTest, BorderEdgesLinkToTheTilesBesideThemAndUnlinkWhenTheyLeave) {
    NavTestGrid grid;
    grid.cellsPerTile = 3;
    NavMeshHandle mesh = navTestMesh(grid, {{0, 0, {}}, {1, 0, {}}, {0, 1, {}}});
    const NavMeshTile* west = mesh->findTile(0, 0, 0);
    const NavMeshTile* east = mesh->findTile(1, 0, 0);
    // Sides use the same eighths as the box test: 0 is +x, 2 is +z and 4 is -x. A link on side 0
    // of the west tile is answered by one on side 4 of the east tile, and three cells along a
    // border give three links.
    EXPECT_EQ(countAllLinks(west, 0), 3);
    EXPECT_EQ(countAllLinks(west, 2), 3);
    EXPECT_EQ(countAllLinks(east, 4), 3);
    // Inside a tile of 3 x 3 cells: 12 shared edges, each linked from both sides.
    EXPECT_EQ(countAllLinks(west, kNavInternalSide), 24);
    // Polygons are numbered row by row, so polygon 2 is the cell (2, 0) at the +x border, and its
    // edge 2 faces the neighbour. The cells are of equal size, so the overlap covers the full
    // range of the edge, 0 to 255.
    for (uint32_t l = west->polygons[2].firstLink; l != kNavNoLink; l = west->links[l].next) {
        if (west->links[l].side == 0) {
            EXPECT_EQ(west->links[l].overlapMin, 0);
            EXPECT_EQ(west->links[l].overlapMax, 255);
            EXPECT_EQ(west->links[l].edge, 2);
        }
    }
    // Removing a tile has to clear the links that its neighbours hold towards it. The links on
    // side 2 lead to another tile and must survive.
    ASSERT_EQ(mesh->removeTile(mesh->refOfTile(east), nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(countAllLinks(west, 0), 0);
    EXPECT_EQ(countAllLinks(west, 2), 3);
}

TEST(NavLinkTest, BorderEdgesFarApartInHeightAreNotLinked) {
    NavTestGrid west;
    west.cellsPerTile = 2;
    west.agentClimb = 0.4f;
    for (float step : {0.5f, 0.8f, 0.9f, 2.0f}) {
        // The copy keeps the cell size and climb of the west tile, so both tiles fit the tiling
        // the mesh is set up with; only the height differs.
        NavTestGrid east = west;
        east.height = [step](float, float) { return step; };
        NavMeshHandle mesh(createNavMesh());
        ASSERT_EQ(mesh->init(west.tiling(2), 2), kNavSuccess);
        NavAlignedBlob westBlob(writeNavTile(west.makeTile(0, 0)));
        NavAlignedBlob eastBlob(writeNavTile(east.makeTile(1, 0)));
        ASSERT_EQ(mesh->addTile(westBlob.data(), westBlob.size, 0, 0, nullptr), kNavSuccess);
        ASSERT_EQ(mesh->addTile(eastBlob.data(), eastBlob.size, 0, 0, nullptr), kNavSuccess);
        // The limit is twice the climb, 0.8 here, and it is inclusive: steps of 0.5 and 0.8 link,
        // 0.9 and 2.0 do not. Doubling a float is exact, so the comparison at 0.8 is a true
        // equality and does not hang on rounding.
        const bool linked = 2.0f * west.agentClimb >= step;
        EXPECT_EQ(countAllLinks(mesh->findTile(0, 0, 0), 0), linked ? 2 : 0) << step;
        EXPECT_EQ(countAllLinks(mesh->findTile(1, 0, 0), 4), linked ? 2 : 0) << step;
    }
}

TEST(NavLinkTest, AnEdgeLinksToAtMostFourPolygonsAndAFullLinkSectionDropsLinksQuietly) {
    NavTestGrid coarse;
    // One cell of 5 units is as wide as five cells of the default size 1, so both tiles fit the
    // same tiling while one long edge faces five short ones.
    coarse.cellSize = 5;
    coarse.cellsPerTile = 1;
    NavTestGrid fine;
    fine.cellsPerTile = 5;
    NavMeshHandle mesh(createNavMesh());
    ASSERT_EQ(mesh->init(coarse.tiling(2), 2), kNavSuccess);
    NavAlignedBlob big(writeNavTile(coarse.makeTile(0, 0)));
    NavAlignedBlob small(writeNavTile(fine.makeTile(1, 0)));
    ASSERT_EQ(mesh->addTile(big.data(), big.size, 0, 0, nullptr), kNavSuccess);
    ASSERT_EQ(mesh->addTile(small.data(), small.size, 0, 0, nullptr), kNavSuccess);
    // The long edge keeps four of its five neighbours, yet each of the five short edges still
    // links to the big polygon. Links across a border therefore need not come in pairs.
    EXPECT_EQ(countAllLinks(mesh->findTile(0, 0, 0), 0), 4);
    EXPECT_EQ(countAllLinks(mesh->findTile(1, 0, 0), 4), 5);

    NavTestTile tight = fine.makeTile(0, 0);
    // A 5 x 5 tile has 40 shared edges and would need 80 internal links. With room for 7 the tile
    // still loads, and linking stops once the section is full.
    tight.linkCapacity = 7;
    NavMeshHandle other(createNavMesh());
    ASSERT_EQ(other->init(fine.tiling(1), 1), kNavSuccess);
    NavAlignedBlob tightBlob(writeNavTile(tight));
    ASSERT_EQ(other->addTile(tightBlob.data(), tightBlob.size, 0, 0, nullptr), kNavSuccess);
    EXPECT_EQ(countAllLinks(other->tileAt(0), kNavInternalSide), 7);
}

// The holes leave columns 0, 1, 4 and 5, four polygons per row and 24 in all. Cell (1, row) is
// therefore polygon 4 * row + 1 and cell (4, row) is the one after it; the tests below rely on
// this numbering.
struct OffMeshFixture {
    NavTestGrid grid;
    OffMeshFixture() {
        grid.cellsPerTile = 6;
        // A gap of two columns splits the floor into west and east.
        for (int row = 0; row < 6; ++row) {
            grid.holes.insert({2, row});
            grid.holes.insert({3, row});
        }
    }
};

TEST(NavLinkTest, StoredOffMeshLinksAttachAtTheirEndsAndOneWayLinksOnlyAtTheStart) {
    OffMeshFixture f;
    const NavTestOffMeshLink both{f.grid.cellCentre(1, 1), f.grid.cellCentre(4, 1), 0.5f, true};
    const NavTestOffMeshLink oneWay{f.grid.cellCentre(1, 3), f.grid.cellCentre(4, 3), 0.5f, false};
    // The end at x = 2.9 lies in the gap, 0.9 from the floor at x = 2 and 1.1 from the floor at x
    // = 4, so a radius of 0.3 finds no polygon for it.
    NavTestOffMeshLink unreachable{f.grid.cellCentre(1, 5), {2.9f, 0, 5.5f}, 0.3f, true};
    NavMeshHandle mesh = navTestMesh(f.grid, {{0, 0, {both, oneWay, unreachable}}});
    const NavMeshTile* tile = mesh->tileAt(0);
    // Stored off-mesh links have polygons of their own, numbered from here in the order in which
    // the links were given.
    const int32_t first = tile->header->offMeshFirstPolygon;
    auto linksInto = [&](int32_t polygon) {
        int count = 0;
        // The polygon index sits in the lowest bits of a reference and is zero in the reference of
        // the tile, so an OR is enough to name a polygon.
        const NavPolygonRef target = mesh->refOfTile(tile) | static_cast<NavPolygonRef>(polygon);
        for (int32_t p = 0; p < first; ++p) {
            for (uint32_t l = tile->polygons[p].firstLink; l != kNavNoLink; l = tile->links[l].next) {
                count += tile->links[l].target == target ? 1 : 0;
            }
        }
        return count;
    };
    auto linksOut = [&](int32_t polygon) { return countLinks(tile, polygon, kNavInternalSide); };
    // A link polygon holds a link to the ground at each end that attached. The ground links back
    // at both ends for a two-way link, but only at the start for a one-way link, so nothing can
    // enter that one from its far end. The third link attached at its start alone.
    EXPECT_EQ(linksOut(first), 2);
    EXPECT_EQ(linksInto(first), 2);
    EXPECT_EQ(linksOut(first + 1), 2);
    EXPECT_EQ(linksInto(first + 1), 1);
    EXPECT_EQ(linksOut(first + 2), 1);
    EXPECT_EQ(linksInto(first + 2), 1);

    Vector3 start, end;
    const NavPolygonRef linkRef = mesh->refOfOffMeshLink(0, 0);
    const NavPolygonRef westRef = mesh->refOfTile(tile) | 5; // the cell (1, 1); (4, 1) follows it
    // The end points are ordered by the polygon the traveller comes from: entering from the west
    // gives 1.5 to 4.5, entering from cell (4, 1) gives the same link reversed.
    ASSERT_EQ(mesh->offMeshLinkEndpoints(westRef, linkRef, start, end), kNavSuccess);
    EXPECT_NEAR(start.x, 1.5f, 1e-5f);
    EXPECT_NEAR(end.x, 4.5f, 1e-5f);
    ASSERT_EQ(mesh->offMeshLinkEndpoints(westRef + 1, linkRef, start, end), kNavSuccess);
    EXPECT_NEAR(start.x, 4.5f, 1e-5f);
    EXPECT_EQ(mesh->offMeshLinkIndexOfRef(linkRef), 0);
    EXPECT_EQ(mesh->offMeshLinkIndexOfRef(westRef), -1);
}

TEST(NavLinkTest, OffMeshLinksIntoANeighbourTileAttachWhenItArrives) {
    NavTestGrid grid;
    grid.cellsPerTile = 3;
    // Cells are counted across tiles, so column 3 is the first column of the east tile. With that
    // cell gone, (4, 1) becomes polygon 3 of the east tile.
    grid.holes = {{3, 1}};
    NavTestOffMeshLink across{grid.cellCentre(1, 1), grid.cellCentre(4, 1), 0.5f, true};
    // Side 0 says that the end lies in the neighbour towards +x, so it cannot be attached while
    // that tile is absent.
    across.side = 0;
    NavMeshHandle mesh(createNavMesh());
    ASSERT_EQ(mesh->init(grid.tiling(2), 2), kNavSuccess);
    NavAlignedBlob west(writeNavTile(grid.makeTile(0, 0, {across})));
    NavAlignedBlob east(writeNavTile(grid.makeTile(1, 0)));
    ASSERT_EQ(mesh->addTile(west.data(), west.size, 0, 0, nullptr), kNavSuccess);
    const NavMeshTile* westTile = mesh->findTile(0, 0, 0);
    const int32_t linkPolygon = westTile->header->offMeshFirstPolygon;
    // The start attaches as soon as its own tile loads; the far end waits for the neighbour.
    EXPECT_EQ(countLinks(westTile, linkPolygon, kNavInternalSide), 1);
    EXPECT_EQ(countLinks(westTile, linkPolygon, 0), 0);
    ASSERT_EQ(mesh->addTile(east.data(), east.size, 0, 0, nullptr), kNavSuccess);
    EXPECT_EQ(countLinks(westTile, linkPolygon, 0), 1);
    const NavMeshTile* eastTile = mesh->findTile(1, 0, 0);
    EXPECT_EQ(countLinks(eastTile, 3, 4), 1); // cell (4, 1): the link into the off-mesh link
    // The link polygon stays in the west tile and loses just its connection to the far end.
    ASSERT_EQ(mesh->removeTile(mesh->refOfTile(eastTile), nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(countLinks(westTile, linkPolygon, 0), 0);
}

// ---- run-time links ----

TEST(NavDynamicLinkTest, RunTimeLinksJoinTheirEndsAndRemoveCleanly) {
    OffMeshFixture f;
    NavMeshHandle mesh = navTestMesh(f.grid, {{0, 0, {}}});
    const uint32_t counter = mesh->changeCounter();
    const NavPolygonRef ref =
        mesh->addDynamicLink(f.grid.cellCentre(1, 2), f.grid.cellCentre(4, 2), 77, true, 3);
    ASSERT_NE(ref, 0u);
    const NavMeshTile* tile = mesh->tileAt(0);
    // Run-time links take the polygon indices that follow the stored polygons of the tile, so the
    // first one gets an index equal to polygonCount.
    EXPECT_EQ(mesh->polygonIndexOfRef(ref), static_cast<uint32_t>(tile->header->polygonCount));
    EXPECT_EQ(mesh->changeCounter(), counter + 1);
    const NavPolygonRef westRef = mesh->refOfTile(tile) | 9;  // cell (1, 2)
    const NavPolygonRef eastRef = mesh->refOfTile(tile) | 10; // cell (4, 2)
    EXPECT_TRUE(mesh->polygonReachesLink(westRef, ref));
    EXPECT_TRUE(mesh->polygonReachesLink(eastRef, ref));
    Vector3 start, end;
    // Coming from the east polygon, the start reported is the east end, just as for stored links.
    ASSERT_EQ(mesh->offMeshLinkEndpoints(eastRef, ref, start, end), kNavSuccess);
    EXPECT_NEAR(start.x, 4.5f, 1e-5f);
    uint32_t user = 0;
    uint16_t value = 1;
    int32_t activated = 0;
    ASSERT_TRUE(mesh->linkInfo(ref, user, value, activated));
    EXPECT_EQ(user, 77u);
    EXPECT_EQ(activated, 1);
    // The area number is kept as a bit: area 3 gives the mask 8.
    EXPECT_EQ(mesh->dynamicLinkOfRef(ref)->areaFlags, 1u << 3);

    ASSERT_EQ(mesh->setLinkCostFactor(ref, 4.0f), kNavSuccess);
    EXPECT_EQ(mesh->dynamicLinkOfRef(ref)->costFactor, 4.0f);
    // A negative factor is not stored as given; it takes the override off again.
    ASSERT_EQ(mesh->setLinkCostFactor(ref, -1.5f), kNavSuccess);
    EXPECT_EQ(mesh->dynamicLinkOfRef(ref)->costFactor, kNavNoCostOverride);

    mesh->removeDynamicLink(ref);
    // Removal has to take the connection off both ground polygons, otherwise a search could still
    // step onto a link that is gone.
    EXPECT_FALSE(mesh->polygonReachesLink(westRef, ref));
    EXPECT_EQ(mesh->firstDynamicConnection(tile, westRef), nullptr);
    EXPECT_EQ(mesh->firstDynamicConnection(tile, eastRef), nullptr);
    const uint32_t afterRemove = mesh->changeCounter();
    mesh->removeDynamicLink(ref); // already gone: nothing changes
    EXPECT_EQ(mesh->changeCounter(), afterRemove);

    // The same two ends are used again, this time one way, so the east polygon must not reach the
    // link.
    const NavPolygonRef oneWay =
        mesh->addDynamicLink(f.grid.cellCentre(1, 2), f.grid.cellCentre(4, 2), 0, false, 0);
    ASSERT_NE(oneWay, 0u);
    EXPECT_TRUE(mesh->polygonReachesLink(westRef, oneWay));
    EXPECT_FALSE(mesh->polygonReachesLink(eastRef, oneWay));
}

TEST(NavDynamicLinkTest, LinksThatCannotBeMadeAreRefusedWithTheMeshUnchanged) {
    OffMeshFixture f;
    NavMeshHandle mesh = navTestMesh(f.grid, {{0, 0, {}}});
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        Vector3 start;
        Vector3 end;
        uint8_t area;
    };
    // The floor spans 0 to 6 with a gap from x = 2 to 4, so x = 9 is past the tile and x = 3 is in
    // the middle of the gap. The last row has NaN in its height alone, which a check of x and z
    // would not notice.
    const Case cases[] = {
        {"end in no loaded tile", f.grid.cellCentre(1, 2), {9, 0, 2.5f}, 0},
        {"start over the gap", {3.0f, 0, 2.5f}, f.grid.cellCentre(4, 2), 0},
        {"start far above the floor", {1.5f, 3.0f, 2.5f}, f.grid.cellCentre(4, 2), 0},
        {"area past the cost table", f.grid.cellCentre(1, 2), f.grid.cellCentre(4, 2), 40},
        {"NaN start", {nan, 0, 2.5f}, f.grid.cellCentre(4, 2), 0},
        {"NaN end", f.grid.cellCentre(1, 2), {4.5f, nan, 2.5f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t counter = mesh->changeCounter();
        EXPECT_EQ(mesh->addDynamicLink(c.start, c.end, 1, true, c.area), 0u);
        EXPECT_EQ(mesh->changeCounter(), counter);
        // An index of -1 marks an empty list of active links, so a refused call must not leave a
        // half-made link in the pool.
        EXPECT_EQ(mesh->dynamicLinksOfSlot(0).activeLinks, -1);
    }
}

TEST(NavDynamicLinkTest, PoolsGrowByDoublingAndReuseFreedSlotsFirst) {
    OffMeshFixture f;
    NavMeshHandle mesh = navTestMesh(f.grid, {{0, 0, {}}});
    std::vector<NavPolygonRef> refs;
    for (int i = 0; i < 5; ++i) {
        refs.push_back(mesh->addDynamicLink(f.grid.cellCentre(1, i), f.grid.cellCentre(4, i), 0, true, 0));
        ASSERT_NE(refs.back(), 0u);
    }
    // Five links do not fit in four slots, so growth by doubling arrives at 8.
    EXPECT_EQ(mesh->dynamicLinksOfSlot(0).linkCapacity, 8);
    mesh->removeDynamicLink(refs[1]);
    // The freed slot is taken before the unused ones, and the new link gets the very same
    // reference value. A reference kept after its link was removed would thus name the new link.
    EXPECT_EQ(mesh->addDynamicLink(f.grid.cellCentre(0, 0), f.grid.cellCentre(5, 0), 0, true, 0), refs[1]);
}

TEST(NavDynamicLinkTest, RunTimeLinkReferencesNeverSpillIntoTheTileBits) {
    OffMeshFixture f;
    // 24 ground polygons: with room for 32 polygons per tile, 8 links fit and the ninth is refused.
    NavMeshHandle mesh = navTestLoad(navTestTileSet(f.grid, {{0, 0, {}}}, 1, 32, false));
    ASSERT_EQ(mesh->tileAt(0)->header->polygonCount, 24);
    // The row wraps after six, so the last two links have the same ends as the first two.
    // Duplicates are accepted and each gets its own slot.
    for (int i = 0; i < 8; ++i) {
        const NavPolygonRef ref =
            mesh->addDynamicLink(f.grid.cellCentre(1, i % 6), f.grid.cellCentre(4, i % 6), 0, true, 0);
        ASSERT_NE(ref, 0u);
        EXPECT_EQ(mesh->tileIndexOfRef(ref), 0u);
        // Slots are handed out in order, so link i has polygon index 24 + i and the last one has
        // 31, the highest that five bits can hold.
        EXPECT_EQ(mesh->dynamicLinkOfRef(ref), &mesh->dynamicLinksOfSlot(0).links[i]);
    }
    // A ninth link would need index 32, which would carry into the bits that name the tile.
    EXPECT_EQ(mesh->addDynamicLink(f.grid.cellCentre(1, 0), f.grid.cellCentre(4, 0), 0, true, 0), 0u);

    // A tile that fills its polygon bits leaves no index to name a run-time link by.
    NavTestGrid square;
    // The default grid has 4 x 4 cells, so its 16 polygons use up the 16 indices allowed here.
    NavMeshHandle full = navTestLoad(navTestTileSet(square, {{0, 0, {}}}, 1, 16, false));
    ASSERT_EQ(full->tileAt(0)->header->polygonCount, 16);
    EXPECT_EQ(full->addDynamicLink(square.cellCentre(0, 0), square.cellCentre(3, 3), 0, true, 0), 0u);
    EXPECT_EQ(full->dynamicLinksOfSlot(0).activeLinks, -1);
}

TEST(NavDynamicLinkTest, RemovingTheEndTileDropsItsConnectionButKeepsTheLink) {
    NavTestGrid grid;
    grid.cellsPerTile = 3;
    NavMeshHandle mesh = navTestMesh(grid, {{0, 0, {}}, {1, 0, {}}});
    // The start is in the west tile and the end in the east tile; the link belongs to the slot of
    // the tile that holds its start.
    const NavPolygonRef ref = mesh->addDynamicLink(grid.cellCentre(1, 1), grid.cellCentre(4, 1), 5, true, 0);
    ASSERT_NE(ref, 0u);
    const NavMeshTile* east = mesh->findTile(1, 0, 0);
    // The east tile has no holes, so cell (4, 1) is row 1, column 1 of three: polygon 4.
    const NavPolygonRef eastPolygon = mesh->refOfTile(east) | 4;
    EXPECT_TRUE(mesh->polygonReachesLink(eastPolygon, ref));
    ASSERT_EQ(mesh->removeTile(mesh->refOfTile(east), nullptr, nullptr), kNavSuccess);
    EXPECT_NE(mesh->dynamicLinkOfRef(ref), nullptr);
    // The head of the active list is a pool slot, which is the polygon index of the link less the
    // number of stored polygons. That it still equals this link shows the link was not freed along
    // with the east tile.
    EXPECT_EQ(mesh->dynamicLinksOfSlot(mesh->tileIndexOfRef(ref)).activeLinks,
              static_cast<int32_t>(mesh->polygonIndexOfRef(ref)) - mesh->tileAt(0)->header->polygonCount);

    // Removing the start tile takes the link with it.
    const int32_t startSlot = static_cast<int32_t>(mesh->tileIndexOfRef(ref));
    ASSERT_EQ(mesh->removeTile(mesh->refOfTile(mesh->tileAt(startSlot)), nullptr, nullptr), kNavSuccess);
    EXPECT_EQ(mesh->dynamicLinkOfRef(ref), nullptr);
}

} // namespace
} // namespace vireo::test
