// Triangle adjacency against a brute-force pairing of triangle sides: for random closed and open meshes
// every link names the one other triangle with the same vertex pair and that triangle's edge number (the
// adjacency's numbering), boundaries are all ones, and the active bit agrees with the edge list's flag of
// the same side; the two-triangle case of the design, a single triangle, three triangles on one edge (two
// reports, false), triangles without index arrays, flat and creased pairs, and smooth regions: a flat grid
// is one region from any start, a cube's creases split it into its six faces, and a long strip is walked
// without exhausting the stack, in the order a recursive walk would take.
#include "physics-sdk/foundation/cooking/TriangleAdjacency.h"

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/cooking/TriangleEdgeList.h"
#include "support/CookingTestMeshes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace vireo::physicssdk {

namespace {

// The adjacency's edge e of a triangle: 0 (0,1), 1 (0,2), 2 (1,2), as an unordered pair.
std::pair<uint32_t, uint32_t> adjacencySide(const std::vector<uint32_t>& t, uint32_t tri, uint32_t e) {
    // The row order is the adjacency's own edge numbering, and the links, the expected links and
    // the listWord table below all depend on it. In triangle (2, 1, 3), edge 0 joins vertices 2
    // and 1.
    static const uint32_t kEnds[3][2] = {{0, 1}, {0, 2}, {1, 2}};
    const uint32_t a = t[3 * tri + kEnds[e][0]], b = t[3 * tri + kEnds[e][1]];
    // Neighbours may run along a shared side in opposite directions, so the smaller vertex goes
    // first: edge 2 of (0, 1, 2) and edge 0 of (2, 1, 3) both become (1, 2).
    return {std::min(a, b), std::max(a, b)};
}

// The description borrows the mesh's arrays, so the mesh must stay alive until the build has
// returned. Without vertices the angle has nothing to act on, and only boundary links carry the
// active bit.
AdjacencyDescription adjacencyDescription(const CookingTestMesh& m, bool withVertices, float angle) {
    AdjacencyDescription d;
    d.triangleCount = m.triangleCount();
    d.triangles32 = m.triangles.data();
    d.vertices = withVertices ? m.vertices.data() : nullptr;
    d.activeAngle = angle;
    return d;
}

// The link the brute-force pairing expects, without the active bit.
uint32_t adjacencyExpectedLink(const CookingTestMesh& m, uint32_t t, uint32_t e) {
    const auto side = adjacencySide(m.triangles, t, e);
    // An edge with no partner keeps this value, so the caller can tell a boundary by comparing the
    // whole word.
    uint32_t found = kBoundaryLink;
    for (uint32_t u = 0; u < m.triangleCount(); ++u) {
        // The u != t test in the loop condition keeps a triangle from being paired with itself.
        for (uint32_t f = 0; f < 3 && u != t; ++f) {
            if (adjacencySide(m.triangles, u, f) == side) {
                EXPECT_EQ(found, kBoundaryLink) << "the test mesh is not manifold";
                // The shift binds tighter than the or: the word is u with the partner's edge
                // number f above it. A later match would trip the check above, since found no
                // longer holds the boundary value.
                found = u | f << kLinkEdgeShift;
            }
        }
    }
    return found;
}

} // namespace

struct AdjacencyMeshCase {
    const char* name;
    uint32_t levels;
    double drop;
};

class TriangleAdjacencyMeshTest : public ::testing::TestWithParam<AdjacencyMeshCase> {};

// Each mesh is judged twice: the link targets against the brute-force search, and the active bits
// against the edge list, which is built separately from the same triangles and angle.
TEST_P(TriangleAdjacencyMeshTest, EveryLinkAgreesWithABruteForcePairingOfSides) {
    CookingServicesScope scope;
    // The fixed seed repeats the same meshes on every run, while sharing one generator across the
    // rounds lets the six rounds differ.
    std::mt19937 random(77);
    for (int round = 0; round < 6; ++round) {
        const CookingTestMesh m = cookingRandomOpenMesh(random, GetParam().levels, GetParam().drop);
        const float angle = 0.2f;
        TriangleAdjacency adjacency;
        ASSERT_TRUE(adjacency.build(adjacencyDescription(m, true, angle)));
        // The edge list's flags of the same sides: its words 0, 1, 2 are sides (0,1), (1,2), (2,0).
        EdgeListDescription ed;
        ed.triangleCount = m.triangleCount();
        ed.triangles32 = m.triangles.data();
        ed.keepTriangleEdges = true;
        ed.vertices = m.vertices.data();
        ed.activeAngle = angle;
        TriangleEdgeList list;
        ASSERT_TRUE(list.build(ed));
        // Translates an adjacency edge into the edge list's word for the same side. Edge 1 is
        // (0,2), which the list keeps as word 2, (2,0); edge 2 is (1,2), which is word 1.
        const uint32_t listWord[3] = {0, 2, 1};
        uint32_t boundaries = 0;
        for (uint32_t t = 0; t < m.triangleCount(); ++t) {
            for (uint32_t e = 0; e < 3; ++e) {
                const uint32_t link = adjacency.links[3 * t + e];
                const uint32_t expected = adjacencyExpectedLink(m, t, e);
                // A boundary link is all ones, active bit included, so it has to be compared whole
                // and before that bit is masked off. The edge list's flag is not consulted for
                // such sides.
                if (expected == kBoundaryLink) {
                    ++boundaries;
                    EXPECT_EQ(link, kBoundaryLink);
                    continue;
                }
                // The brute-force search knows only which sides meet, so the active bit is left
                // out here and checked separately below.
                EXPECT_EQ(link & ~kActiveLinkBit, expected) << t << " " << e;
                EXPECT_EQ(TriangleAdjacency::neighbourIndex(&adjacency.links[3 * t], e),
                          expected & kNoNeighbour);
                const bool active = (list.triangleEdges[3 * t + listWord[e]] & kActiveEdgeBit) != 0;
                EXPECT_EQ((link & kActiveLinkBit) != 0, active) << t << " " << e;
            }
        }
        EXPECT_EQ(adjacency.countBoundaryEdges(), boundaries);
        if (GetParam().drop == 0.0) {
            EXPECT_EQ(boundaries, 0u);
        }
        // The word just before the first link holds the number of links, three per triangle.
        EXPECT_EQ(adjacency.links[-1], 3 * m.triangleCount()) << "the count prefix";
        TriangleAdjacency plain;
        ASSERT_TRUE(plain.build(adjacencyDescription(m, false, angle)));
        for (uint32_t i = 0; i < 3 * m.triangleCount(); ++i) {
            const uint32_t expected = adjacencyExpectedLink(m, i / 3, i % 3);
            EXPECT_EQ(plain.links[i], expected) << "without vertices no active bit but on boundaries";
        }
    }
    EXPECT_TRUE(scope.stream.reports.empty());
}

// The generator's strings become part of the test names, so they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Meshes, TriangleAdjacencyMeshTest,
                         ::testing::Values(AdjacencyMeshCase{"Closed", 2, 0.0},
                                           AdjacencyMeshCase{"Open", 2, 0.3},
                                           AdjacencyMeshCase{"Sparse", 3, 0.7}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TriangleAdjacencyTest, TwoTrianglesSharingAnEdgeLinkAsTheDesignSays) {
    CookingServicesScope scope;
    const std::vector<uint32_t> triangles = {0, 1, 2, 2, 1, 3};
    AdjacencyDescription d;
    d.triangleCount = 2;
    d.triangles32 = triangles.data();
    TriangleAdjacency adjacency;
    ASSERT_TRUE(adjacency.build(d));
    const std::vector<uint32_t> links(adjacency.links, adjacency.links + 6);
    // The shared side is 1-2: edge 2 of triangle 0 and edge 0 of triangle 1. So link 2 is triangle
    // 1 with edge 0, plain 1, and link 3 is triangle 0 with edge 2, which is 2 << 30.
    EXPECT_EQ(links, (std::vector<uint32_t>{kBoundaryLink, kBoundaryLink, 1u, 0u | 2u << 30, kBoundaryLink,
                                            kBoundaryLink}));
    EXPECT_EQ(adjacency.countBoundaryEdges(), 4u);
    // Edge 0 is a boundary, whose all-ones word includes the active bit; the shared edge 2 has it
    // clear because no vertices were given.
    EXPECT_NE(TriangleAdjacency::isActiveEdge0(adjacency.links), 0u);
    EXPECT_EQ(TriangleAdjacency::isActiveEdge2(adjacency.links), 0u);
}

TEST(TriangleAdjacencyTest, OneTriangleHasThreeBoundaryLinks) {
    CookingServicesScope scope;
    const uint32_t triangle[] = {4, 5, 6};
    AdjacencyDescription d;
    d.triangleCount = 1;
    d.triangles32 = triangle;
    TriangleAdjacency adjacency;
    ASSERT_TRUE(adjacency.build(d));
    EXPECT_EQ(adjacency.countBoundaryEdges(), 3u);
    for (uint32_t e = 0; e < 3; ++e) {
        EXPECT_EQ(adjacency.links[e], kBoundaryLink);
    }
    TriangleAdjacency empty;
    EXPECT_EQ(empty.countBoundaryEdges(), 0u);
    // The index pointer is still set here, so it is the zero count alone that makes the build
    // return false.
    d.triangleCount = 0;
    EXPECT_FALSE(empty.build(d));
}

TEST(TriangleAdjacencyTest, MoreTrianglesThanALinkCanNameAreRefusedBeforeAnyRead) {
    CookingServicesScope scope;
    const uint32_t one[] = {0, 1, 2};
    AdjacencyDescription d;
    // With this count the highest triangle index would be kNoNeighbour itself, which is also what
    // a boundary link gives once masked. The array holds a single triangle, so the refusal has to
    // come before the indices are walked.
    d.triangleCount = kNoNeighbour + 1;
    d.triangles32 = one;
    TriangleAdjacency adjacency;
    EXPECT_FALSE(adjacency.build(d));
    EXPECT_EQ(adjacency.links, nullptr);
    ASSERT_EQ(scope.stream.reports.size(), 1u);
    EXPECT_EQ(scope.stream.reports[0].code, kPhysicsErrorInternal);
}

TEST(TriangleAdjacencyTest, ThreeTrianglesOnOneEdgeFailAfterTwoReports) {
    CookingServicesScope scope;
    const std::vector<uint32_t> triangles = {0, 1, 2, 1, 0, 3, 0, 1, 4};
    AdjacencyDescription d;
    d.triangleCount = 3;
    d.triangles32 = triangles.data();
    TriangleAdjacency adjacency;
    EXPECT_FALSE(adjacency.build(d));
    EXPECT_EQ(scope.reportLines(),
              (std::vector<int32_t>{kAdjacencyNonManifoldLine, kAdjacencyNonManifoldEdgeLine}));
}

TEST(TriangleAdjacencyTest, WithoutIndexArraysEveryTriangleIsTheFirstThreeVertices) {
    CookingServicesScope scope;
    AdjacencyDescription d;
    d.triangleCount = 2;
    TriangleAdjacency two;
    ASSERT_TRUE(two.build(d));
    for (uint32_t e = 0; e < 3; ++e) {
        // Both triangles have the same three vertices, so edge e of one can only meet edge e of
        // the other.
        EXPECT_EQ(two.links[e], 1u | e << kLinkEdgeShift);
        EXPECT_EQ(two.links[3 + e], 0u | e << kLinkEdgeShift);
    }
    d.triangleCount = 3;
    TriangleAdjacency three;
    EXPECT_FALSE(three.build(d));
    // Three triangles now lie on all three sides, yet the build makes two reports in total, not
    // two per side. The count also covers the first build, which must have made none.
    EXPECT_EQ(scope.reportLines().size(), 2u);
}

TEST(TriangleAdjacencyTest, AFlatPairIsSmoothAndASharpCreaseIsActiveOnBothSides) {
    CookingServicesScope scope;
    struct CreaseCase {
        // This is the fourth vertex's z coordinate, so a negative value lowers it.
        float dropOfFourthVertex;
        bool active;
    };
    // At z = -1 and z = 1 the second normal is (-z, -z, 1) before scaling, about 0.955 radians
    // from +z and well past the 0.3 limit. The angle is equal in both cases, so the last one shows
    // that a concave edge stays inactive even beyond the limit.
    for (const CreaseCase& c : {CreaseCase{0.0f, false}, CreaseCase{-1.0f, true}, CreaseCase{1.0f, false}}) {
        CookingTestMesh m;
        // (0, 1, 2) in z = 0 with normal +z and (2, 1, 3) beside it; the fourth vertex dropped below the
        // plane makes a convex ridge along 1-2, raised above it a concave valley.
        m.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, c.dropOfFourthVertex}};
        m.triangles = {0, 1, 2, 2, 1, 3};
        TriangleAdjacency adjacency;
        ASSERT_TRUE(adjacency.build(adjacencyDescription(m, true, 0.3f)));
        EXPECT_EQ(TriangleAdjacency::isActiveEdge2(adjacency.links) != 0, c.active);
        // Adding 3 moves to the second triangle's links, where the shared side is edge 0.
        EXPECT_EQ(TriangleAdjacency::isActiveEdge0(adjacency.links + 3) != 0, c.active);
        EXPECT_NE(TriangleAdjacency::isActiveEdge1(adjacency.links), 0u) << "a boundary";
    }
}

namespace {

// The walk as the design states it, recursively, for the order.
void adjacencyRecursiveRegion(std::vector<uint32_t>& out, const TriangleLink* links, uint32_t p,
                              std::vector<uint8_t>& visited) {
    // Edges 0 and 1 are walked to their end before edge 2 is followed by looping, and this fixes
    // the order of the output. Reaching a visited triangle ends that branch.
    while (!visited[p]) {
        visited[p] = 1;
        out.push_back(p);
        for (uint32_t e = 0; e < 2; ++e) {
            // Boundary links have the active bit set, so this test also stops the walk from using
            // a masked boundary word as a triangle index.
            if ((links[3 * p + e] & kActiveLinkBit) == 0) {
                adjacencyRecursiveRegion(out, links, links[3 * p + e] & kNoNeighbour, visited);
            }
        }
        if ((links[3 * p + 2] & kActiveLinkBit) != 0) {
            return;
        }
        p = links[3 * p + 2] & kNoNeighbour;
    }
}

std::vector<uint32_t> adjacencyRegion(const TriangleAdjacency& a, uint32_t start,
                                      std::vector<uint8_t>& visited) {
    GrowableArray indices;
    // The marks belong to the caller and need one entry per triangle. Passing the same marks again
    // makes later regions leave out triangles already collected.
    collectSmoothRegion(indices, a.links, start, visited.data());
    return std::vector<uint32_t>(indices.data, indices.data + indices.count);
}

} // namespace

TEST(TriangleAdjacencyTest, SmoothRegionsFollowNonActiveLinksInTheRecursiveWalksOrder) {
    CookingServicesScope scope;
    const CookingTestMesh grid = cookingFlatGrid(6, 5);
    TriangleAdjacency flat;
    ASSERT_TRUE(flat.build(adjacencyDescription(grid, true, 0.1f)));
    for (uint32_t start : {0u, 7u, grid.triangleCount() - 1}) {
        // Each walk needs its own cleared marks, or the second would find its start visited and
        // return nothing.
        std::vector<uint8_t> visited(grid.triangleCount(), 0), visitedModel(grid.triangleCount(), 0);
        const std::vector<uint32_t> region = adjacencyRegion(flat, start, visited);
        std::vector<uint32_t> model;
        adjacencyRecursiveRegion(model, flat.links, start, visitedModel);
        // Comparing vectors checks the order as well as the members.
        EXPECT_EQ(region, model);
        EXPECT_EQ(region.size(), grid.triangleCount()) << "the whole grid";
    }
    const CookingTestMesh cube = cookingUnitCube();
    TriangleAdjacency creased;
    ASSERT_TRUE(creased.build(adjacencyDescription(cube, true, 0.1f)));
    std::vector<uint8_t> visited(12, 0);
    std::set<std::set<uint32_t>> regions;
    for (uint32_t t = 0; t < 12; ++t) {
        if (!visited[t]) {
            // The marks are shared by all starts, so each region is collected once, from its
            // lowest triangle. Cube edges turn by about 1.57 radians against a limit of 0.1, while
            // the two triangles of a face are coplanar.
            const auto region = adjacencyRegion(creased, t, visited);
            regions.insert(std::set<uint32_t>(region.begin(), region.end()));
        }
    }
    std::set<std::set<uint32_t>> faces;
    for (uint32_t f = 0; f < 6; ++f) {
        // This relies on the cube mesh listing the two triangles of each face next to each other.
        faces.insert({2 * f, 2 * f + 1});
    }
    EXPECT_EQ(regions, faces);
}

TEST(TriangleAdjacencyTest, ALongSmoothStripIsWalkedWithoutExhaustingTheStack) {
    CookingServicesScope scope;
    // A 1 x 200,000 strip: each step of the walk goes one triangle further, so a recursive walk would nest
    // about 400,000 calls deep.
    const CookingTestMesh strip = cookingFlatGrid(200000, 1);
    TriangleAdjacency adjacency;
    // With no vertices the shared edges stay inactive, so the strip is one region whatever the
    // angle.
    ASSERT_TRUE(adjacency.build(adjacencyDescription(strip, false, 0.0f)));
    std::vector<uint8_t> visited(strip.triangleCount(), 0);
    // Starting in the middle makes the walk cover both directions.
    const auto region = adjacencyRegion(adjacency, strip.triangleCount() / 2, visited);
    EXPECT_EQ(region.size(), strip.triangleCount());
    // The size alone would miss one triangle collected twice in place of another; the marks show
    // that every triangle was reached.
    EXPECT_EQ(std::count(visited.begin(), visited.end(), 1), std::ptrdiff_t(strip.triangleCount()));
}

} // namespace vireo::physicssdk
