// The search nodes, open list and filter, and the point queries: nearest polygon (filters, NaN), closest
// points, heights against the floors' planes (detail meshes, fans, off-mesh polygons, a height sampler),
// portals (whole edges, narrowed border portals, off-mesh ends) and wall segments.
#include "NavTestMeshes.h"

#include "navigation/mesh/NavGeometry.h"
#include "navigation/mesh/NavMeshSearch.h"

#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace vireo::test {
namespace {

TEST(NavSearchNodeTest, AFullPoolStillFindsItsNodesAndEqualTotalsKeepTheirHeapOrder) {
    NavSearchNodePool pool;
    ASSERT_TRUE(pool.init(4, 2));
    NavSearchNode* nodes[4];
    for (uint32_t i = 0; i < 4; ++i) {
        nodes[i] = pool.obtain(100 + i);
        ASSERT_NE(nodes[i], nullptr);
        EXPECT_EQ(pool.nodeAtIndex(pool.indexOf(nodes[i])), nodes[i]);
    }
    // The pool has room for the four references 100 to 103, so a fifth one gets null. Asking for
    // 102 again must still return its existing node, because a full pool refuses new references
    // only.
    EXPECT_EQ(pool.obtain(200), nullptr);
    EXPECT_EQ(pool.obtain(102), nodes[2]);
    // The refused obtain must leave no entry behind, and find reports an unknown reference as null
    // instead of creating a node for it.
    EXPECT_EQ(pool.find(200), nullptr);
    pool.clear();
    EXPECT_EQ(pool.find(102), nullptr);
    // A null node maps to index 0, so callers can store "no node" as a plain index.
    EXPECT_EQ(pool.indexOf(nullptr), 0u);

    NavOpenList open;
    ASSERT_TRUE(open.init(8));
    NavSearchNode equal[3] = {};
    for (NavSearchNode& n : equal) {
        n.total = 1.0f;
        open.push(&n);
    }
    NavSearchNode low = {};
    low.total = 0.5f;
    open.push(&low);
    EXPECT_EQ(open.pop(), &low);
    // Three nodes now share the total 1.0. The expected next one is equal[0], so a heap that
    // breaks ties differently fails here even though its totals still come out in order.
    EXPECT_EQ(open.pop(), &equal[0]);
    // The list holds pointers and does not see a total change, so modify has to follow the
    // assignment. At 0.25 equal[2] then passes equal[1], which stays at 1.0.
    equal[2].total = 0.25f;
    open.modify(&equal[2]);
    EXPECT_EQ(open.pop(), &equal[2]);
    EXPECT_EQ(open.pop(), &equal[1]);
    EXPECT_TRUE(open.empty());
    EXPECT_EQ(open.pop(), nullptr);
}

TEST(NavSearchNodeTest, TheOpenListPopsInTotalOrderAfterManyLoweredTotals) {
    // Totals lowered while nodes sit in the heap (each node found where the heap last put it), and lowered
    // totals of nodes already popped, which must leave the heap alone.
    constexpr int kNodes = 200;
    std::vector<NavSearchNode> nodes(kNodes);
    NavOpenList open;
    ASSERT_TRUE(open.init(kNodes));
    uint32_t seed = 12345;
    // A fixed seed makes each run use the same sequence. The product wraps modulo 2^32, and the
    // top 24 bits divided by 2^24 give an exact float from 0 up to but not including 1.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<float>(seed >> 8) / 16777216.0f;
    };
    for (NavSearchNode& node : nodes) {
        node = NavSearchNode{};
        node.total = 100.0f * next();
        // The list was created for exactly kNodes entries, so the last push also proves that the
        // full capacity is usable.
        ASSERT_TRUE(open.push(&node));
    }
    std::vector<NavSearchNode*> popped;
    for (int round = 0; round < 4; ++round) {
        for (int k = 0; k < 60; ++k) {
            // The node is picked from all 200, including those already popped. The factor is below
            // 1, so a total never rises, which is the only direction of change this test gives to
            // modify.
            NavSearchNode& node = nodes[static_cast<size_t>(next() * kNodes) % kNodes];
            node.total *= next();
            open.modify(&node);
        }
        for (int k = 0; k < 20; ++k) {
            popped.push_back(open.pop());
        }
    }
    // Four rounds of 20 pops leave 120 nodes for this loop.
    while (!open.empty()) {
        popped.push_back(open.pop());
    }
    ASSERT_EQ(popped.size(), static_cast<size_t>(kNodes));
    // A node popped early may have its total lowered after it left; from the last round's pops on, no
    // total changed after its pop, and they come out in order. Every node comes out once.
    for (size_t i = 60; i + 1 < popped.size(); ++i) {
        EXPECT_LE(popped[i]->total, popped[i + 1]->total) << i;
    }
    // The size check above counts pops, not nodes. A node returned twice in place of a lost one
    // would still give 200 entries, and only the set of pointers shows it.
    std::set<NavSearchNode*> distinct(popped.begin(), popped.end());
    EXPECT_EQ(distinct.size(), static_cast<size_t>(kNodes));
}

TEST(NavSearchNodeTest, FiltersAndTravelCostsFollowAreasAndLinks) {
    NavTestGrid grid;
    grid.cellsPerTile = 4;
    // Columns 0 and 1 get area 0, columns 2 and 3 area 5. Polygons are numbered along x first, so
    // polygon 0 has area 0 and polygon 3, the last of the first row, has area 5.
    grid.areaOf = [](int column, int) { return static_cast<uint8_t>(column < 2 ? 0 : 5); };
    NavMeshHandle mesh = navTestMesh(grid, {{0, 0, {}}});
    NavSearchHandle query(createNavMeshSearch(mesh.get(), 128));
    ASSERT_NE(query, nullptr);
    NavCostFilter filter;
    filter.areaCosts[5] = 3.0f;
    const NavPolygonRef base = mesh->refOfTile(mesh->tileAt(0));
    EXPECT_TRUE(filter.passes(base | 0, *mesh));
    EXPECT_FLOAT_EQ(polygonTravelCost(base | 0, *mesh, filter.areaCosts), 1.0f);
    EXPECT_FLOAT_EQ(polygonTravelCost(base | 3, *mesh, filter.areaCosts), 3.0f);
    // Bit n of the mask admits area n. Clearing bit 5 shuts out polygon 3 while its cost entry
    // stays in place, since cost and admission are separate.
    filter.allowedAreaMask = ~(1u << 5);
    EXPECT_FALSE(filter.passes(base | 3, *mesh));
    filter.allowedAreaMask = 0;
    EXPECT_FALSE(query->linkPassesFilter(base | 0, filter));

    // The last argument is the link's area: the mask bit 7 and the cost entry 7 below both apply
    // to it. A returned reference of 0 would mean that no link was added.
    const NavPolygonRef link = mesh->addDynamicLink(grid.cellCentre(0, 0), grid.cellCentre(3, 3), 0, true, 7);
    ASSERT_NE(link, 0u);
    filter.allowedAreaMask = 1u << 7;
    EXPECT_TRUE(query->linkPassesFilter(link, filter));
    filter.areaCosts[7] = 9.0f;
    EXPECT_FLOAT_EQ(polygonTravelCost(link, *mesh, filter.areaCosts), 9.0f);
    // A link's own cost factor replaces its area's cost and is not multiplied with it: the result
    // is 2, neither 9 nor 18.
    mesh->setLinkCostFactor(link, 2.0f);
    EXPECT_FLOAT_EQ(polygonTravelCost(link, *mesh, filter.areaCosts), 2.0f);
    mesh->removeDynamicLink(link);
    // The mask still admits area 7, so the refusal here comes from the reference, which no longer
    // names a link.
    EXPECT_FALSE(query->linkPassesFilter(link, filter));
    // The 4 by 4 grid has polygons 0 to 15. Index 60 names none of them, and the cost function
    // answers with kNavFarAway because it has no status to return.
    EXPECT_EQ(polygonTravelCost(base | 60, *mesh, filter.areaCosts), kNavFarAway);

    // A query without path-search pools serves the small-pool queries only.
    NavSearchHandle small(createNavMeshSearch(mesh.get(), 0));
    ASSERT_NE(small, nullptr);
    // Both polygons exist and the default filter is used, so the zero node count given at creation
    // is what makes this call fail.
    EXPECT_EQ(small->beginPathSearch(base | 0, base | 5, grid.cellCentre(0, 0), grid.cellCentre(1, 1),
                                     NavCostFilter()),
              kNavFailure | kNavInvalidParam);
}

TEST(NavPointQueryTest, HeightsAndNearestPointsLieOnTheFloorsPlanes) {
    // Each case stores the same floor in another form, so one set of expected heights serves all
    // three.
    struct Case {
        const char* name;
        bool noDetail;
        bool detailCentres;
        bool tree;
    };
    const Case cases[] = {{"detail triangles", false, false, true},
                          {"detail vertices", false, true, false},
                          {"fans only", true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavTestGrid grid;
        grid.cellsPerTile = 4;
        grid.noDetailMeshes = c.noDetail;
        grid.detailCentres = c.detailCentres;
        grid.boundsTree = c.tree;
        // A ramp along x that turns into a slope along z on the second tile.
        grid.height = [](float x, float z) { return 0.2f * x + 0.1f * z; };
        NavMeshHandle mesh = navTestMesh(grid, {{0, 0, {}}, {1, 0, {}}});
        NavSearchHandle query(createNavMeshSearch(mesh.get(), 64));
        const NavCostFilter filter;
        // The x samples run from 0.25 to about 7.95 and so cross from the first tile into the
        // second at x 4. The z samples include about 3.0, an edge between two rows, where either
        // cell gives the same height.
        for (float x = 0.25f; x < 8.0f; x += 0.7f) {
            for (float z = 0.3f; z < 4.0f; z += 0.9f) {
                const float floor = grid.height(x, z);
                NavPolygonRef ref = 0;
                Vector3 nearest{};
                ASSERT_EQ(query->nearestPolygon({x, floor, z}, {0.5f, 1.0f, 0.5f}, filter, ref, nearest),
                          kNavSuccess);
                ASSERT_NE(ref, 0u);
                EXPECT_NEAR(nearest.x, x, 1e-4f);
                EXPECT_NEAR(nearest.z, z, 1e-4f);
                EXPECT_NEAR(nearest.y, floor, 1e-4f);
                float height = 0;
                // The y of 50 is far above the floor on purpose: the height must depend on x and z
                // only.
                ASSERT_EQ(query->heightAt(ref, {x, 50.0f, z}, height), kNavSuccess);
                EXPECT_NEAR(height, floor, 1e-4f);
            }
        }
        // Beyond the mesh's edge the nearest point is on its boundary, at the boundary's height.
        NavPolygonRef ref = 0;
        Vector3 nearest{};
        // The point lies 0.4 past the edge at x 8, within the search extent of 1. The nearest
        // point has the height 0.2 * 8 + 0.1 * 2 = 1.8.
        ASSERT_EQ(query->nearestPolygon({8.4f, 2.0f, 2.0f}, {1, 3, 1}, filter, ref, nearest), kNavSuccess);
        EXPECT_NEAR(nearest.x, 8.0f, 1e-4f);
        EXPECT_NEAR(nearest.y, grid.height(8.0f, 2.0f), 1e-4f);
    }
}

TEST(NavPointQueryTest, NearestPolygonHonoursTheFilterAndRefusesNaN) {
    NavTestGrid grid;
    grid.cellsPerTile = 4;
    grid.areaOf = [](int column, int) { return static_cast<uint8_t>(column == 1 ? 2 : 0); };
    NavMeshHandle mesh = navTestMesh(grid, {{0, 0, {}}});
    NavSearchHandle query(createNavMeshSearch(mesh.get(), 64));
    NavCostFilter noTwo;
    noTwo.allowedAreaMask = ~(1u << 2);
    NavPolygonRef ref = 0;
    Vector3 nearest{};
    // The point is in the middle of column 1, which the filter refuses. The box reaches columns 0
    // and 2, both 0.5 away, so the test leaves open which one wins and only demands that x has
    // moved.
    ASSERT_EQ(query->nearestPolygon({1.5f, 0, 0.5f}, {1, 1, 1}, noTwo, ref, nearest), kNavSuccess);
    ASSERT_NE(ref, 0u);
    EXPECT_NE(nearest.x, 1.5f);
    EXPECT_EQ(query->polygonFlags(ref) & (1u << 2), 0u);

    // Finding nothing is a success with reference 0. Both outputs still hold the previous answer,
    // so the checks also prove that they are reset.
    ASSERT_EQ(query->nearestPolygon({40, 0, 40}, {1, 1, 1}, NavCostFilter(), ref, nearest), kNavSuccess);
    EXPECT_EQ(ref, 0u);
    EXPECT_EQ(nearest, (Vector3{0, 0, 0}));

    // Comparisons with NaN are false, so a range test alone may let it through. The point queries
    // have to reject it explicitly, also when only y is NaN, as in the closest-point call below.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(query->nearestPolygon({nan, 0, 1}, {1, 1, 1}, NavCostFilter(), ref, nearest),
              kNavFailure | kNavInvalidParam);
    EXPECT_EQ(ref, 0u);
    const NavPolygonRef base = mesh->refOfTile(mesh->tileAt(0));
    float height;
    EXPECT_EQ(query->heightAt(base, {nan, 0, 0}, height), kNavFailure | kNavInvalidParam);
    Vector3 closest;
    EXPECT_EQ(query->closestPointOnPolygon(base, {0, nan, 0}, closest), kNavFailure | kNavInvalidParam);
    EXPECT_EQ(query->closestPointOnPolygon(base | 60, {0, 0, 0}, closest), kNavFailure | kNavInvalidParam);
}

// Ignores the tile and polygon and returns 10 + x, a height far from the test's floors at 0 and 1,
// so a result shows at once whether it came from the sampler.
class RampSampler : public NavMeshHeightSampler {
public:
    NavResultCode sampleHeight(const NavMeshTile*, const NavMeshPolygon*, const Vector3& point,
                               float& outHeight) const override {
        outHeight = 10.0f + point.x;
        return kNavSuccess;
    }
};

TEST(NavPointQueryTest, OffMeshPolygonsInterpolateAndASamplerReplacesDetailHeights) {
    NavTestGrid grid;
    grid.cellsPerTile = 6;
    grid.height = [](float x, float) { return x < 3.0f ? 0.0f : 1.0f; };
    // Removing columns 2 and 3 in all six rows splits the floor into two strips, x 0 to 2 at
    // height 0 and x 4 to 6 at height 1. The off-mesh link bridges the gap.
    for (int row = 0; row < 6; ++row) {
        grid.holes.insert({2, row});
        grid.holes.insert({3, row});
    }
    NavMeshHandle mesh = navTestMesh(grid, {{0, 0, {{grid.cellCentre(1, 1), grid.cellCentre(4, 1)}}}});
    NavSearchHandle query(createNavMeshSearch(mesh.get(), 64));
    const NavMeshTile* tile = mesh->tileAt(0);
    const NavPolygonRef link = mesh->refOfOffMeshLink(0, 0);
    // Starts at -1 so that the expected 0 must have been written by the query.
    float height = -1;
    ASSERT_EQ(query->heightAt(link, grid.cellCentre(1, 1), height), kNavSuccess);
    EXPECT_FLOAT_EQ(height, 0.0f);
    // The link runs from x 1.5 at height 0 to x 4.5 at height 1. At x 3.0 the fraction is 1.5 / 3
    // = 0.5, which gives the height 0.5.
    ASSERT_EQ(query->heightAt(link, {3.0f, 0.5f, 1.5f}, height), kNavSuccess);
    EXPECT_NEAR(height, 0.5f, 1e-5f);
    Vector3 closest;
    // An off-mesh polygon has no surface to project onto: the answer is its nearer end, here the
    // one at x 4.5, and not a point at x 4.0 along the link.
    ASSERT_EQ(query->closestPointOnPolygon(link, {4.0f, 0, 1.5f}, closest), kNavSuccess);
    EXPECT_EQ(closest, grid.cellCentre(4, 1));

    RampSampler sampler;
    query->setHeightSampler(&sampler);
    // The stored floor at this point is 0, so 10 + 0.5 can only come from the sampler.
    ASSERT_EQ(query->heightAt(mesh->refOfTile(tile) | 0, {0.5f, 0, 0.5f}, height), kNavSuccess);
    EXPECT_FLOAT_EQ(height, 10.5f);
}

TEST(NavPointQueryTest, PortalsAreWholeInnerEdgesAndTheSharedPartOfBorderEdges) {
    NavTestGrid coarse;
    coarse.cellSize = 4;
    coarse.cellsPerTile = 1;
    NavTestGrid fine;
    fine.cellsPerTile = 4;
    NavMeshHandle mesh(createNavMesh());
    // One coarse cell of 4 and four fine cells of 1 both make tiles 4 wide, so the two fit one
    // tiling. The limit of 16 polygons is exactly what the fine tile needs.
    ASSERT_EQ(mesh->init(coarse.tiling(2, 16), 2), kNavSuccess);
    NavAlignedBlob big(writeNavTile(coarse.makeTile(0, 0)));
    NavAlignedBlob small(writeNavTile(fine.makeTile(1, 0)));
    ASSERT_EQ(mesh->addTile(big.data(), big.size, 0, 0, nullptr), kNavSuccess);
    ASSERT_EQ(mesh->addTile(small.data(), small.size, 0, 0, nullptr), kNavSuccess);
    NavSearchHandle query(createNavMeshSearch(mesh.get(), 64));
    const NavPolygonRef bigRef = mesh->refOfTile(mesh->findTile(0, 0, 0));
    const NavPolygonRef fineBase = mesh->refOfTile(mesh->findTile(1, 0, 0));
    Vector3 a, b;
    uint8_t fromKind, toKind;
    // The big cell's east edge runs from (4, 4) to (4, 0); the second fine cell covers z 1 to 2.
    ASSERT_EQ(query->portalPointsByRef(bigRef, fineBase | 4, a, b, fromKind, toKind), kNavSuccess);
    EXPECT_NEAR(a.z, 2.0f, 0.02f);
    EXPECT_NEAR(b.z, 1.0f, 0.02f);
    EXPECT_FLOAT_EQ(a.x, 4.0f);
    // Two cells of the same tile share a whole edge, so the portal is that edge with exact end
    // points. The fine tile starts at x 4, which puts the edge between its first two cells at x 5.
    ASSERT_EQ(query->portalPointsByRef(fineBase | 0, fineBase | 1, a, b, fromKind, toKind), kNavSuccess);
    EXPECT_EQ(a, (Vector3{5, 0, 1}));
    EXPECT_EQ(b, (Vector3{5, 0, 0}));
    // Polygon 5 is in the second row and second column and touches polygon 0 only at a corner.
    // With no shared edge there is no portal.
    EXPECT_EQ(query->portalPointsByRef(fineBase | 0, fineBase | 5, a, b, fromKind, toKind),
              kNavFailure | kNavInvalidParam);

    // Walls of the big cell: its east edge is covered by four links, so no wall there; the other three
    // edges are walls.
    Vector3 segments[32];
    int count = 0;
    // A null reference array asks for walls only. With an array, portal segments are written too
    // and count towards the limit.
    ASSERT_EQ(query->polygonWallSegments(bigRef, NavCostFilter(), segments, nullptr, count, 16), kNavSuccess);
    EXPECT_EQ(count, 3);
    // With portals: four portal segments and the three walls.
    NavPolygonRef refs[16];
    ASSERT_EQ(query->polygonWallSegments(bigRef, NavCostFilter(), segments, refs, count, 16), kNavSuccess);
    EXPECT_EQ(count, 7);
    // Seven segments are available and five fit. The call still succeeds, fills the five and
    // reports the rest through the extra bit.
    EXPECT_EQ(query->polygonWallSegments(bigRef, NavCostFilter(), segments, refs, count, 5),
              kNavSuccess | kNavBufferTooSmall);
    EXPECT_EQ(count, 5);
    // A filter that refuses the neighbours makes the whole border edge one wall.
    NavCostFilter none;
    none.allowedAreaMask = 0;
    ASSERT_EQ(query->polygonWallSegments(bigRef, none, segments, nullptr, count, 16), kNavSuccess);
    EXPECT_EQ(count, 4);
}

TEST(NavPointQueryTest, ABorderEdgeWithAGapBetweenItsLinksHasAWallInTheGap) {
    NavTestGrid coarse;
    coarse.cellSize = 4;
    coarse.cellsPerTile = 1;
    NavTestGrid fine;
    fine.cellsPerTile = 4;
    // Hole coordinates count cells over the whole grid, so column 4 is the first column of tile 1.
    // Without rows 1 and 2 the border is linked at z 0 to 1 and 3 to 4 only.
    fine.holes = {{4, 1}, {4, 2}};
    NavMeshHandle mesh(createNavMesh());
    ASSERT_EQ(mesh->init(coarse.tiling(2, 16), 2), kNavSuccess);
    NavAlignedBlob big(writeNavTile(coarse.makeTile(0, 0)));
    NavAlignedBlob small(writeNavTile(fine.makeTile(1, 0)));
    ASSERT_EQ(mesh->addTile(big.data(), big.size, 0, 0, nullptr), kNavSuccess);
    ASSERT_EQ(mesh->addTile(small.data(), small.size, 0, 0, nullptr), kNavSuccess);
    NavSearchHandle query(createNavMeshSearch(mesh.get(), 64));
    const NavPolygonRef bigRef = mesh->refOfTile(mesh->findTile(0, 0, 0));
    Vector3 segments[32];
    int count = 0;
    ASSERT_EQ(query->polygonWallSegments(bigRef, NavCostFilter(), segments, nullptr, count, 16), kNavSuccess);
    // Three whole walls and the middle of the east edge.
    ASSERT_EQ(count, 4);
    // Segments are pairs of points, so the third one starts at index 4. The gap's wall comes out
    // third of the four.
    const Vector3& a = segments[2 * 2];
    const Vector3& b = segments[2 * 2 + 1];
    EXPECT_FLOAT_EQ(a.x, 4.0f);
    // Minimum and maximum are compared because the direction of the segment is not part of the
    // expectation.
    EXPECT_NEAR(std::fmin(a.z, b.z), 1.0f, 0.02f);
    EXPECT_NEAR(std::fmax(a.z, b.z), 3.0f, 0.02f);
}

} // namespace
} // namespace vireo::test
