// The heightfield grid: on a 4 x 5 grid with mixed tessellation bits, edgesOfVertex and trianglesOfEdge
// agree with a plain enumeration of the triangles (an interior edge has exactly the two that hold both its
// ends, a border edge one) and the edges come clockwise; every triangle's corners and sample normal agree
// with that enumeration; triangleAtSample picks the triangle that holds the point; edge segments join their
// ends and closest points clamp; solid triangles of edges and vertices skip holes; cellAndFraction clamps
// far, infinite and NaN samples into the grid; isInsideGrid leaves out the last lines; the height range
// and the bounds with thickness, solid extent and negative scales, and the setters that invalidate them;
// warnings for tiny scales, unknown flags and wide hole materials; and the refusal of damaged descriptors
// and setter values (fewer than 2 rows or columns, a stride below 4, non-finite scales), old values kept.

#include "HeightfieldTestGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::heightfieldtest;

namespace {

// A 4 x 5 grid whose cells' bits are mixed (vertices with 4, 6 and 8 edges), with the bits of the last row
// and column (which start no cell) set, so that a read of them shows.
GridSamples mixedGrid() {
    GridSamples grid(4, 5);
    // One bit for each cell: 4 x 5 samples enclose 3 x 4 cells, so the table has no entry for the
    // last row or column.
    const bool bits[3][4] = {
        {true, false, false, true}, {false, true, true, false}, {true, true, false, false}};
    for (uint32_t r = 0; r < grid.rows; ++r) {
        for (uint32_t c = 0; c < grid.columns; ++c) {
            const bool cell = r + 1 < grid.rows && c + 1 < grid.columns;
            // The test for a cell comes first, because bits[r][c] would be read out of bounds for
            // row 3 or column 4.
            grid.setTessellated(r, c, cell ? bits[r][c] : true);
            // Heights run from -5 to 5. The subtraction is unsigned and wraps, and the cast to
            // int16_t brings the sign back: row 0, column 0 gives 0 - 5, which becomes -5.
            grid.setHeight(r, c, static_cast<int16_t>((r * 7 + c * 13) % 11 - 5));
        }
    }
    return grid;
}

// The clockwise rank of the direction from a vertex to its neighbour, starting towards row - 1.
int heightfieldDirectionRank(int dr, int dc) {
    // Indexed by the offsets plus one. Row - 1 has rank 0, column + 1 rank 2, row + 1 rank 4 and
    // column - 1 rank 6, with the diagonals between them. The -1 in the middle stands for no
    // offset, which no edge has.
    const int ranks[3][3] = {{7, 0, 1}, {6, -1, 2}, {5, 4, 3}};
    return ranks[dr + 1][dc + 1];
}

std::vector<uint32_t> heightfieldEdgesOf(const LowLevelHeightfield& hf, uint32_t vertex) {
    // The buffer has room for the most edges a vertex can have. Only the first count entries are
    // written and copied out, so comparing the vectors checks the number of edges as well as their
    // order.
    uint32_t edges[kHeightfieldMostVertexEdges];
    const uint32_t count = hf.edgesOfVertex(vertex, edges);
    return std::vector<uint32_t>(edges, edges + count);
}

std::vector<int32_t> heightfieldTrianglesOf(const LowLevelHeightfield& hf, uint32_t edge) {
    int32_t triangles[kHeightfieldMostEdgeTriangles];
    const uint32_t count = hf.trianglesOfEdge(edge, triangles);
    return std::vector<int32_t>(triangles, triangles + count);
}

} // namespace

class HeightfieldGridTest : public HeightfieldLogFixture {};

TEST_F(HeightfieldGridTest, EdgesOfEveryVertexAreTheEnumeratedEdgesClockwise) {
    const GridSamples grid = mixedGrid();
    const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(hf, nullptr);
    const std::vector<ModelEdge> edges = modelEdges(grid);
    std::set<uint32_t> edgeCounts;
    // The expected list comes from the plain list of edges: every edge that touches v is taken,
    // whichever end v is, and ranked by the direction to its other end.
    for (uint32_t v = 0; v < grid.rows * grid.columns; ++v) {
        std::vector<std::pair<int, uint32_t>> expected;
        for (const ModelEdge& e : edges) {
            if (e.first == v || e.second == v) {
                const uint32_t other = e.first == v ? e.second : e.first;
                // Both terms are made signed before subtracting, since an unsigned difference
                // would wrap for a neighbour in the row before. From vertex 7 (row 1, column 2) to
                // vertex 3 (row 0, column 3) the offsets are -1 and 1, which is rank 1.
                const int dr = static_cast<int>(other / grid.columns) - static_cast<int>(v / grid.columns);
                const int dc = static_cast<int>(other % grid.columns) - static_cast<int>(v % grid.columns);
                expected.emplace_back(heightfieldDirectionRank(dr, dc), e.id);
            }
        }
        // Sorting the pairs orders them by rank first. No two edges of a vertex lead to the same
        // neighbour, so the ranks differ and the ids never decide the order.
        std::sort(expected.begin(), expected.end());
        std::vector<uint32_t> expectedIds;
        for (const auto& entry : expected) {
            expectedIds.push_back(entry.second);
        }
        EXPECT_EQ(heightfieldEdgesOf(*hf, v), expectedIds) << "vertex " << v;
        edgeCounts.insert(static_cast<uint32_t>(expectedIds.size()));
    }
    // The grid is mixed enough to hold corners, borders and interior vertices of every kind.
    EXPECT_EQ(edgeCounts, (std::set<uint32_t>{2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(HeightfieldGridTest, TrianglesOfEveryEdgeAreTheEnumeratedTrianglesHoldingBothEnds) {
    const GridSamples grid = mixedGrid();
    const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(hf, nullptr);
    for (const ModelEdge& e : modelEdges(grid)) {
        // The vectors are compared as they are, so trianglesOfEdge must also report its triangles
        // in the order of the enumeration.
        const std::vector<int32_t> expected = modelTrianglesOfEdge(grid, e);
        EXPECT_EQ(heightfieldTrianglesOf(*hf, e.id), expected) << "edge " << e.id;
        const uint32_t r1 = e.first / grid.columns, c1 = e.first % grid.columns;
        const uint32_t r2 = e.second / grid.columns, c2 = e.second % grid.columns;
        // A border edge runs along the first or last row or column. A diagonal changes both row
        // and column, so it never counts as border and must have two triangles. The edge from
        // vertex 0 to 1 lies in row 0 and has one.
        const bool onBorder = (r1 == r2 && (r1 == 0 || r1 == grid.rows - 1)) ||
                              (c1 == c2 && (c1 == 0 || c1 == grid.columns - 1));
        EXPECT_EQ(expected.size(), onBorder ? 1u : 2u) << "edge " << e.id;
    }
    // Ids of edges that do not exist (along z from the last column, diagonals of the last row and column,
    // along x from the last row) have no triangles.
    for (uint32_t s = 0; s < grid.rows * grid.columns; ++s) {
        // An edge id is three times its starting sample, plus 0 along z, 1 for the diagonal and 2
        // along x. Sample 4 ends row 0, so ids 12 and 13 must be empty; sample 19 is in the last
        // row and column, so 57, 58 and 59 must be.
        const bool lastRow = s / grid.columns == grid.rows - 1;
        const bool lastColumn = s % grid.columns == grid.columns - 1;
        if (lastColumn) {
            EXPECT_TRUE(heightfieldTrianglesOf(*hf, 3 * s).empty());
        }
        if (lastRow || lastColumn) {
            EXPECT_TRUE(heightfieldTrianglesOf(*hf, 3 * s + 1).empty());
        }
        if (lastRow) {
            EXPECT_TRUE(heightfieldTrianglesOf(*hf, 3 * s + 2).empty());
        }
    }
}

TEST_F(HeightfieldGridTest, TriangleCornersAndSampleNormalsAgreeWithTheEnumeration) {
    GridSamples grid = mixedGrid();
    std::mt19937 random(17);
    for (HeightfieldSample& sample : grid.samples) {
        // Heights from -1000 to 1000 tilt the triangles steeply, so a swapped axis or sign in a
        // normal shows. The fixed seed gives the same heights on every run.
        sample.height = static_cast<int16_t>(static_cast<int32_t>(random() % 2001) - 1000);
    }
    const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(hf, nullptr);
    for (uint32_t t : modelTriangles(grid)) {
        uint32_t v[3];
        hf->triangleVertices(static_cast<int32_t>(t), v);
        // Comparing sets checks which corners are used but not their order; the cross product
        // below settles the winding.
        EXPECT_EQ((std::set<uint32_t>{v[0], v[1], v[2]}), modelTriangleCorners(grid, t)) << "triangle " << t;
        // The winding's normal (v1 - v0) x (v2 - v0) in sample space points up with y = 1.
        const auto at = [&](uint32_t s, int axis) {
            // Sample space has the row as x, the stored height as y and the column as z, with no
            // scale applied. Integers of 64 bits keep the cross product exact.
            return axis == 0   ? static_cast<int64_t>(s / grid.columns)
                   : axis == 1 ? grid.heightOf(s)
                               : static_cast<int64_t>(s % grid.columns);
        };
        int64_t e1[3] = {}, e2[3] = {};
        for (int axis = 0; axis < 3; ++axis) {
            e1[axis] = at(v[1], axis) - at(v[0], axis);
            e2[axis] = at(v[2], axis) - at(v[0], axis);
        }
        const int64_t cross[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                                  e1[0] * e2[1] - e1[1] * e2[0]};
        const Vector3 n = hf->triangleNormalSample(static_cast<int32_t>(t));
        // Seen from above, each triangle is half a unit cell, so the vertical part of the cross
        // product, twice the area, has magnitude 1. A reversed winding would give -1.
        EXPECT_EQ(cross[1], 1) << "triangle " << t;
        // Because the vertical part is exactly 1, the normal needs no division, and its x and z
        // are whole numbers small enough for a float to hold exactly. That is why the comparison
        // has no tolerance.
        EXPECT_EQ(n.x, static_cast<float>(cross[0])) << "triangle " << t;
        EXPECT_EQ(n.y, 1.0f);
        EXPECT_EQ(n.z, static_cast<float>(cross[2])) << "triangle " << t;
    }
}

TEST_F(HeightfieldGridTest, TriangleAtSampleHoldsThePointAndTriangleAtLocalSkipsHolesAndTheOutside) {
    GridSamples grid = mixedGrid();
    grid.setHole(1, 2, 1);
    HeightfieldDescriptor d = gridDescriptor(grid);
    // Unequal scales on the two axes make a query that mixes up rows and columns, or forgets a
    // scale, give a different triangle.
    d.rowScale = 2.0f;
    d.columnScale = 0.5f;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> across(0.0f, 1.0f);
    for (int i = 0; i < 2000; ++i) {
        // The points spread over the 3 x 4 cells in sample units.
        const float x = across(random) * 3.0f;
        const float z = across(random) * 4.0f;
        const int32_t t = hf->triangleAtSample(x, z);
        // The point lies in the triangle made of the corners the enumeration gives (closed, on the plane).
        const std::set<uint32_t> corners = modelTriangleCorners(grid, static_cast<uint32_t>(t));
        std::vector<std::pair<float, float>> p;
        for (uint32_t s : corners) {
            p.emplace_back(static_cast<float>(s / grid.columns), static_cast<float>(s % grid.columns));
        }
        // Twice the signed area of the triangle formed by corners a, b and the point: its sign
        // tells on which side of the line from a to b the point lies.
        const auto side = [&](int a, int b) {
            return (p[b].first - p[a].first) * (z - p[a].second) -
                   (p[b].second - p[a].second) * (x - p[a].first);
        };
        const float s0 = side(0, 1), s1 = side(1, 2), s2 = side(2, 0);
        // The corners come out of a set in index order, so they may run either way round; the
        // point is inside when all three signs agree. The tolerance admits points on an edge that
        // rounding pushed slightly across.
        EXPECT_TRUE((s0 >= -1e-5f && s1 >= -1e-5f && s2 >= -1e-5f) ||
                    (s0 <= 1e-5f && s1 <= 1e-5f && s2 <= 1e-5f))
            << x << ", " << z << " not in triangle " << t;
        // The same point in local units: rows are 2 apart and columns 0.5 apart.
        const int32_t local = hf->triangleAtLocal(x * 2.0f, z * 0.5f);
        // Triangle ids are twice the cell's first sample plus 0 or 1, so the hole set above is 2 *
        // 7 + 1 = 15. The look-up by sample still reports 15 there, while the one by local point
        // gives -1; elsewhere both agree.
        EXPECT_EQ(local, t == 2 * (1 * 5 + 2) + 1 ? -1 : t);
    }
    // In local units the grid covers x from 0 to 6 and z from 0 to 2, with the upper ends left
    // out.
    EXPECT_EQ(hf->triangleAtLocal(-0.01f, 1.0f), -1);
    EXPECT_EQ(hf->triangleAtLocal(1.0f, 2.0f), -1); // z on the last column line
    EXPECT_EQ(hf->triangleAtLocal(6.0f, 1.0f), -1); // x on the last row line
}

// Points on a cell's diagonal, each beside a hole in the cell's second triangle: the first triangle holds
// them, so the solid side answers.
TEST_F(HeightfieldGridTest, APointOnACellsDiagonalBelongsToTheFirstTriangle) {
    // The bit chooses the diagonal. In a tessellated cell it runs through equal fractions,
    // otherwise through fractions that add up to 1. The fractions used have exact binary values,
    // so the points lie on the diagonal without rounding.
    struct DiagonalCase {
        bool tessellated;
        float rowFraction;
        float columnFraction;
    };
    const DiagonalCase cases[] = {
        {true, 0.0f, 0.0f},      {true, 0.25f, 0.25f},  {true, 0.5f, 0.5f},  {true, 0.75f, 0.75f},
        {false, 0.125f, 0.875f}, {false, 0.25f, 0.75f}, {false, 0.5f, 0.5f}, {false, 0.75f, 0.25f},
    };
    for (const DiagonalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.tessellated << " " << c.rowFraction << " " << c.columnFraction);
        GridSamples grid(4, 4);
        grid.setTessellated(1, 1, c.tessellated);
        grid.setHole(1, 1, 1);
        const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
        ASSERT_NE(hf, nullptr);
        // Row 1, column 1 of a grid with 4 columns is cell 5, with triangles 10 and 11. Triangle
        // 11 is the hole, so an answer of 11 from the first query or -1 from the second would mean
        // the point went to the wrong side.
        const uint32_t cell = 1 * grid.columns + 1;
        const float x = 1.0f + c.rowFraction;
        const float z = 1.0f + c.columnFraction;
        EXPECT_EQ(hf->triangleAtSample(x, z), static_cast<int32_t>(2 * cell));
        EXPECT_EQ(hf->triangleAtLocal(x, z), static_cast<int32_t>(2 * cell));
    }
}

// A point in sample units with the cell and fractions expected for it. The name becomes part of
// the test's name.
struct CellCase {
    const char* name;
    float x;
    float z;
    uint32_t row;
    uint32_t column;
    float rowFraction;
    float columnFraction;
};

class HeightfieldCellTest : public HeightfieldLogFixture, public ::testing::WithParamInterface<CellCase> {};

TEST_P(HeightfieldCellTest, CellAndFractionStaysInsideTheGrid) {
    const CellCase c = GetParam();
    const GridSamples grid = mixedGrid(); // 4 rows, 5 columns: cells 0-2 by 0-3
    const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(hf, nullptr);
    const HeightfieldCell cell = hf->cellAndFraction(c.x, c.z);
    EXPECT_EQ(cell.row, c.row);
    EXPECT_EQ(cell.column, c.column);
    EXPECT_EQ(cell.rowFraction, c.rowFraction);
    EXPECT_EQ(cell.columnFraction, c.columnFraction);
    // Every query of the point reads within the samples (checked by the address sanitizer).
    const int32_t t = hf->triangleAtSample(c.x, c.z);
    // No point may give -1 here, however far out: triangleAtSample clamps instead of refusing. The
    // upper limit is 40, two ids for each of the 20 samples.
    EXPECT_GE(t, 0);
    EXPECT_LT(t, 2 * static_cast<int32_t>(grid.rows * grid.columns));
}

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A point on an inner line starts the next cell with fraction 0, but on the last lines there is no
// next cell: (3, 4) stays in cell (2, 3) with fractions of 1. NaN goes to the start of the grid.
// Values such as 1e30 fit no integer type used for rows, so they must be clamped before any
// conversion.
INSTANTIATE_TEST_SUITE_P(Samples, HeightfieldCellTest,
                         ::testing::Values(CellCase{"inside", 1.25f, 2.5f, 1, 2, 0.25f, 0.5f},
                                           CellCase{"onAnInnerLine", 2.0f, 1.0f, 2, 1, 0.0f, 0.0f},
                                           CellCase{"onTheLastLines", 3.0f, 4.0f, 2, 3, 1.0f, 1.0f},
                                           CellCase{"pastTheLastLines", 3.5f, 40.0f, 2, 3, 1.0f, 1.0f},
                                           CellCase{"negative", -2.0f, -0.5f, 0, 0, 0.0f, 0.0f},
                                           CellCase{"far", 1e30f, 3e9f, 2, 3, 1.0f, 1.0f},
                                           CellCase{"infinite", kInf, -kInf, 2, 0, 1.0f, 0.0f},
                                           CellCase{"nan", kNaN, kNaN, 0, 0, 0.0f, 0.0f}),
                         [](const ::testing::TestParamInfo<CellCase>& info) {
                             // GoogleTest needs names that are unique within the suite and made of
                             // letters and digits, so a new case has to keep to that.
                             return std::string(info.param.name);
                         });

TEST_F(HeightfieldGridTest, InsideTheGridLeavesOutTheLastLines) {
    const GridSamples grid = mixedGrid();
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.rowScale = 2.0f;
    // A negative scale mirrors the grid: local z runs from 0 down to -2, and the excluded last
    // column line lies at -2.
    d.columnScale = -0.5f;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    EXPECT_TRUE(hf->isInsideGrid(0.0f, 0.0f));
    // In sample units this is (2.995, 3.98), just short of the last lines at 3 and 4.
    EXPECT_TRUE(hf->isInsideGrid(5.99f, -1.99f));
    EXPECT_FALSE(hf->isInsideGrid(6.0f, -1.0f));
    EXPECT_FALSE(hf->isInsideGrid(1.0f, -2.0f));
    // Dividing by the negative scale turns 0.1 into -0.2, which lies before the first column.
    EXPECT_FALSE(hf->isInsideGrid(1.0f, 0.1f));
    EXPECT_FALSE(hf->isInsideGrid(-0.1f, -1.0f));
    // Every ordered comparison with NaN is false, so a test written as "not below and not beyond"
    // would let it through. The answer has to be false.
    EXPECT_FALSE(hf->isInsideGrid(kNaN, -1.0f));
}

TEST_F(HeightfieldGridTest, EdgeSegmentsJoinTheirEndsAndClosestPointsClamp) {
    GridSamples grid = mixedGrid();
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.rowScale = 2.0f;
    d.columnScale = 3.0f;
    d.heightScale = 0.5f;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    // The expected place of a sample, computed here from the three scales and not by the
    // heightfield.
    const auto position = [&](uint32_t s) {
        return Vector3{2.0f * static_cast<float>(s / grid.columns),
                       0.5f * static_cast<float>(grid.heightOf(s)),
                       3.0f * static_cast<float>(s % grid.columns)};
    };
    for (const ModelEdge& e : modelEdges(grid)) {
        Vector3 start, direction;
        hf->edgeSegment(e.id, start, direction);
        const Vector3 a = position(e.first), b = position(e.second);
        // The segment joins the two ends (in either direction).
        const bool forward = start.x == a.x && start.y == a.y && start.z == a.z;
        const Vector3 from = forward ? a : b, to = forward ? b : a;
        EXPECT_EQ(start.x, from.x);
        EXPECT_EQ(start.y, from.y);
        EXPECT_EQ(start.z, from.z);
        EXPECT_FLOAT_EQ(start.x + direction.x, to.x) << "edge " << e.id;
        EXPECT_FLOAT_EQ(start.y + direction.y, to.y) << "edge " << e.id;
        EXPECT_FLOAT_EQ(start.z + direction.z, to.z) << "edge " << e.id;
        // Must match the direction from edgeSegment exactly, not just closely.
        const Vector3 again = hf->edgeDirection(e.id);
        EXPECT_EQ(again.x, direction.x);
        EXPECT_EQ(again.y, direction.y);
        EXPECT_EQ(again.z, direction.z);
        // Before the start, past the end and at a third of the way, pushed off the edge sideways.
        const Vector3 side{direction.z, 0.0f, -direction.x};
        // The sideways push is the edge's direction turned by a right angle in the ground plane,
        // so it is perpendicular to the edge and must not move the closest point along it.
        for (float along : {-0.5f, 1.5f, 1.0f / 3.0f}) {
            const Vector3 p{from.x + along * direction.x + side.x, from.y + along * direction.y,
                            from.z + along * direction.z + side.z};
            Vector3 closest;
            const float t = hf->closestPointOnEdge(e.id, p, closest);
            // The second term is zero for this push, up to rounding, so t should equal along. It
            // is returned unclamped: -0.5 comes back as -0.5.
            const float expectedT =
                along + (side.x * direction.x + side.z * direction.z) / direction.lengthSquared();
            EXPECT_NEAR(t, expectedT, 1e-5f);
            // Only the point is clamped to the edge. With t = -0.5 it is the start, with t = 1.5
            // the end.
            const float clamped = std::min(1.0f, std::max(0.0f, t));
            EXPECT_NEAR(closest.x, from.x + clamped * direction.x, 1e-4f);
            EXPECT_NEAR(closest.y, from.y + clamped * direction.y, 1e-4f);
            EXPECT_NEAR(closest.z, from.z + clamped * direction.z, 1e-4f);
        }
    }
}

TEST_F(HeightfieldGridTest, SolidTrianglesOfEdgesAndVerticesSkipHoles) {
    GridSamples grid = mixedGrid();
    grid.setHole(0, 0, 0);
    grid.setHole(0, 0, 1);
    grid.setHole(1, 1, 0);
    grid.setHole(1, 1, 1);
    grid.setHole(1, 2, 0);
    grid.setHole(2, 3, 1);
    const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(hf, nullptr);
    // The holes set above as triangle ids: cell 0 whole, cell 6 whole (12 and 13), the first half
    // of cell 7 (14) and the second half of cell 13 (27).
    const std::set<int32_t> holes = {0, 1, 2 * 6, 2 * 6 + 1, 2 * 7, 2 * 13 + 1};
    for (const ModelEdge& e : modelEdges(grid)) {
        // The first solid triangle in the enumeration's order is expected, so an edge with two
        // solid ones has one right answer. An edge with holes on all its sides gives -1.
        int32_t expected = -1;
        for (int32_t t : modelTrianglesOfEdge(grid, e)) {
            if (holes.count(t) == 0) {
                expected = t;
                break;
            }
        }
        EXPECT_EQ(hf->solidTriangleOfEdge(e.id), expected) << "edge " << e.id;
    }
    for (uint32_t v = 0; v < grid.rows * grid.columns; ++v) {
        const int32_t t = hf->solidTriangleOfVertex(v);
        // A vertex may have several solid triangles and the choice among them is left open, so a
        // reported one only has to be solid and to touch the vertex.
        if (t >= 0) {
            EXPECT_EQ(holes.count(t), 0u);
            EXPECT_EQ(modelTriangleCorners(grid, static_cast<uint32_t>(t)).count(v), 1u) << "vertex " << v;
        }
    }
    // The corner vertex 0 lies only on the two triangles of cell 0, both holes.
    EXPECT_EQ(hf->solidTriangleOfVertex(0), -1);
    // Vertex 7 (row 1, column 2) has solid triangles around it.
    EXPECT_GE(hf->solidTriangleOfVertex(7), 0);
}

// Scales, thickness and extent, with the corners of the local box expected from them. The heights
// are the same in every case, -7 to 12.
struct BoundsCase {
    const char* name;
    float rowScale;
    float columnScale;
    float heightScale;
    float thickness;
    float solidExtent;
    float minimum[3];
    float maximum[3];
};

class HeightfieldBoundsTest : public HeightfieldLogFixture,
                              public ::testing::WithParamInterface<BoundsCase> {};

// Heights -7 to 12 on a 4 x 5 grid.
GridSamples boundsGrid() {
    GridSamples grid(4, 5);
    for (uint32_t s = 0; s < 20; ++s) {
        // The sample number is made signed before 7 is taken away, so samples 0 to 6 get negative
        // heights.
        grid.samples[s].height = static_cast<int16_t>(static_cast<int32_t>(s) - 7);
    }
    return grid;
}

TEST_P(HeightfieldBoundsTest, BoundsCoverTheHeightsThicknessAndExtent) {
    const BoundsCase c = GetParam();
    const GridSamples grid = boundsGrid();
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.rowScale = c.rowScale;
    d.columnScale = c.columnScale;
    d.heightScale = c.heightScale;
    d.thickness = c.thickness;
    d.solidExtent = c.solidExtent;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    // Neither the height range nor the bounds exist after creation; the first getLocalBounds
    // computes both and marks them valid.
    EXPECT_FALSE(hf->heightRangeValid());
    EXPECT_FALSE(hf->boundsValid());
    Vector3 low, high;
    hf->getLocalBounds(low, high);
    EXPECT_TRUE(hf->heightRangeValid());
    EXPECT_TRUE(hf->boundsValid());
    // The height range is kept in stored units, without the height scale, so it is -7 to 12 even
    // where the scale is 0.5.
    EXPECT_EQ(hf->minHeight(), -7.0f);
    EXPECT_EQ(hf->maxHeight(), 12.0f);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_FLOAT_EQ(low[axis], c.minimum[axis]) << "axis " << axis;
        EXPECT_FLOAT_EQ(high[axis], c.maximum[axis]) << "axis " << axis;
    }
}

// Thickness is a level the box must reach: -20 lowers the bottom from -7 to -20, but -2 already
// lies inside and changes nothing. The extent is added to the heights instead: -5 moves the bottom
// to -12, and 5 the top to 17. Negative row and column scales must still give a minimum below the
// maximum.
INSTANTIATE_TEST_SUITE_P(
    Grids, HeightfieldBoundsTest,
    ::testing::Values(
        BoundsCase{"plain", 2.0f, 3.0f, 0.5f, 0.0f, 0.0f, {0.0f, -3.5f, 0.0f}, {6.0f, 6.0f, 12.0f}},
        BoundsCase{
            "negativeScalesSwap", -2.0f, -3.0f, 0.5f, 0.0f, 0.0f, {-6.0f, -3.5f, -12.0f}, {0.0f, 6.0f, 0.0f}},
        BoundsCase{
            "deepThickness", 1.0f, 1.0f, 1.0f, -20.0f, 0.0f, {0.0f, -20.0f, 0.0f}, {3.0f, 12.0f, 4.0f}},
        BoundsCase{
            "shallowThickness", 1.0f, 1.0f, 1.0f, -2.0f, 0.0f, {0.0f, -7.0f, 0.0f}, {3.0f, 12.0f, 4.0f}},
        BoundsCase{"thicknessAbove", 1.0f, 1.0f, 1.0f, 30.0f, 0.0f, {0.0f, -7.0f, 0.0f}, {3.0f, 30.0f, 4.0f}},
        BoundsCase{"extentBelow", 1.0f, 1.0f, 1.0f, 0.0f, -5.0f, {0.0f, -12.0f, 0.0f}, {3.0f, 12.0f, 4.0f}},
        BoundsCase{"extentAbove", 1.0f, 1.0f, 1.0f, 0.0f, 5.0f, {0.0f, -7.0f, 0.0f}, {3.0f, 17.0f, 4.0f}}),
    [](const ::testing::TestParamInfo<BoundsCase>& info) { return std::string(info.param.name); });

TEST_F(HeightfieldGridTest, SettersInvalidateTheHeightRangeAndTheBounds) {
    GridSamples grid = boundsGrid();
    GridSamples taller = boundsGrid();
    // Sample 3 is chosen because it stays within the grid through all the changes of rows and
    // columns below.
    taller.samples[3].height = 100;
    const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(hf, nullptr);
    Vector3 low, high;
    hf->getLocalBounds(low, high);
    EXPECT_EQ(high.y, 12.0f);
    hf->setSamples(taller.samples.data());
    // New samples make the old minimum and maximum worthless, so the height range itself must go,
    // not just the bounds made from it.
    EXPECT_FALSE(hf->heightRangeValid());
    hf->getLocalBounds(low, high);
    EXPECT_EQ(high.y, 100.0f);
    hf->setThickness(-50.0f);
    EXPECT_FALSE(hf->boundsValid());
    hf->getLocalBounds(low, high);
    EXPECT_EQ(low.y, -50.0f);
    hf->setVerticalExtent(4.0f);
    hf->getLocalBounds(low, high);
    // The extent goes on top of the highest sample: 100 + 4.
    EXPECT_EQ(high.y, 104.0f);
    ASSERT_TRUE(hf->setHeightScale(2.0f));
    EXPECT_FALSE(hf->boundsValid());
    hf->getLocalBounds(low, high);
    // The scale applies to the height but not to the extent: 100 * 2 + 4 = 204. Scaling both would
    // give 208.
    EXPECT_EQ(high.y, 204.0f);
    ASSERT_TRUE(hf->setRowScale(3.0f));
    ASSERT_TRUE(hf->setColumnScale(0.5f));
    hf->getLocalBounds(low, high);
    // Three rows of cells at 3 make 9, and four columns at 0.5 make 2.
    EXPECT_EQ(high.x, 9.0f);
    EXPECT_EQ(high.z, 2.0f);
    ASSERT_TRUE(hf->setRows(2));
    // Fewer rows mean fewer samples, so the highest or lowest one may have dropped out and the
    // range must be found again.
    EXPECT_FALSE(hf->heightRangeValid());
    hf->getLocalBounds(low, high);
    // Two rows enclose a single row of cells, 3 wide.
    EXPECT_EQ(high.x, 3.0f);
    EXPECT_EQ(hf->maxHeight(), 100.0f); // samples 0-9 of the taller grid
    ASSERT_TRUE(hf->setColumns(3));
    hf->getLocalBounds(low, high);
    // Now 2 x 3, which takes samples 0 to 5: sample 0 holds -7 and sample 3 holds 100.
    EXPECT_EQ(hf->maxHeight(), 100.0f);
    EXPECT_EQ(hf->minHeight(), -7.0f);
    // All these values are sound, so none of the setters may log anything.
    EXPECT_TRUE(loggedLevels().empty());
}

// Setters that accept an unusual value. The lambdas capture nothing, so they convert to plain
// function pointers; stored reads the value back.
struct WarningCase {
    const char* name;
    void (*apply)(LowLevelHeightfield&);
    bool warns;
    bool (*stored)(const LowLevelHeightfield&);
};

class HeightfieldWarningTest : public HeightfieldLogFixture,
                               public ::testing::WithParamInterface<WarningCase> {};

TEST_P(HeightfieldWarningTest, OddValuesAreStoredWithAWarning) {
    const WarningCase c = GetParam();
    const GridSamples grid = mixedGrid();
    const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(hf, nullptr);
    c.apply(*hf);
    EXPECT_TRUE(c.stored(*hf));
    // Comparing the whole list requires exactly one message for an odd value and none for a sound
    // one.
    EXPECT_EQ(loggedLevels(),
              c.warns ? std::vector<int32_t>{kLowLevelLogExpectation} : std::vector<int32_t>{});
}

// A scale of zero or close to it has no usable inverse, so the inverse becomes kCoordinateMax
// while the scale itself is kept. For rows a negative scale is sound, and -4 gives -0.25; for
// heights it warns and gets the same substitute. Flags 1 and 2 are known, so 3 passes and 4 warns.
// A hole material has seven bits, up to 127.
INSTANTIATE_TEST_SUITE_P(
    Setters, HeightfieldWarningTest,
    ::testing::Values(
        WarningCase{"zeroHeightScale", [](LowLevelHeightfield& h) { h.setHeightScale(0.0f); }, true,
                    [](const LowLevelHeightfield& h) {
                        return h.heightScale() == 0.0f && h.invHeightScale() == kCoordinateMax;
                    }},
        WarningCase{"negativeHeightScale", [](LowLevelHeightfield& h) { h.setHeightScale(-2.0f); }, true,
                    [](const LowLevelHeightfield& h) {
                        return h.heightScale() == -2.0f && h.invHeightScale() == kCoordinateMax;
                    }},
        WarningCase{"tinyRowScale", [](LowLevelHeightfield& h) { h.setRowScale(-1e-7f); }, true,
                    [](const LowLevelHeightfield& h) {
                        return h.rowScale() == -1e-7f && h.invRowScale() == kCoordinateMax;
                    }},
        WarningCase{"negativeRowScale", [](LowLevelHeightfield& h) { h.setRowScale(-4.0f); }, false,
                    [](const LowLevelHeightfield& h) { return h.invRowScale() == -0.25f; }},
        WarningCase{"zeroColumnScale", [](LowLevelHeightfield& h) { h.setColumnScale(0.0f); }, true,
                    [](const LowLevelHeightfield& h) {
                        return h.columnScale() == 0.0f && h.invColumnScale() == kCoordinateMax;
                    }},
        WarningCase{"knownFlags", [](LowLevelHeightfield& h) { h.setFlags(3); }, false,
                    [](const LowLevelHeightfield& h) { return h.flags() == 3; }},
        WarningCase{"unknownFlags", [](LowLevelHeightfield& h) { h.setFlags(4); }, true,
                    [](const LowLevelHeightfield& h) { return h.flags() == 4; }},
        WarningCase{"sevenBitHole", [](LowLevelHeightfield& h) { h.setHoleMaterial(127); }, false,
                    [](const LowLevelHeightfield& h) { return h.holeMaterial() == 127; }},
        WarningCase{"wideHole", [](LowLevelHeightfield& h) { h.setHoleMaterial(128); }, true,
                    [](const LowLevelHeightfield& h) { return h.holeMaterial() == 128; }}),
    [](const ::testing::TestParamInfo<WarningCase>& info) { return std::string(info.param.name); });

// ---- refusals ----

struct DamagedDescriptorCase {
    // Each case spoils one field of a descriptor that is otherwise sound, so the refusal can come
    // from that field alone.
    const char* name;
    void (*damage)(HeightfieldDescriptor&);
};

class HeightfieldDamagedDescriptorTest : public HeightfieldLogFixture,
                                         public ::testing::WithParamInterface<DamagedDescriptorCase> {};

TEST_P(HeightfieldDamagedDescriptorTest, DamagedDescriptorsAreRefused) {
    const GridSamples grid = mixedGrid();
    HeightfieldDescriptor d = gridDescriptor(grid);
    GetParam().damage(d);
    EXPECT_EQ(makeHeightfield(d), nullptr);
    // One message at the rejected level, and no warning beside it.
    EXPECT_EQ(loggedLevels(), std::vector<int32_t>{kLowLevelLogRejected});
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, HeightfieldDamagedDescriptorTest,
    ::testing::Values(
        DamagedDescriptorCase{"noRows", [](HeightfieldDescriptor& d) { d.rows = 0; }},
        DamagedDescriptorCase{"oneRow", [](HeightfieldDescriptor& d) { d.rows = 1; }},
        DamagedDescriptorCase{"noColumns", [](HeightfieldDescriptor& d) { d.columns = 0; }},
        DamagedDescriptorCase{"oneColumn", [](HeightfieldDescriptor& d) { d.columns = 1; }},
        DamagedDescriptorCase{"strideOfThree", [](HeightfieldDescriptor& d) { d.sampleStride = 3; }},
        DamagedDescriptorCase{"strideOfZero", [](HeightfieldDescriptor& d) { d.sampleStride = 0; }},
        DamagedDescriptorCase{"tooManySamples",
                              [](HeightfieldDescriptor& d) {
                                  // 65536 * 65536 is 2^32, which wraps to 0 in 32 bits. A check on
                                  // the wrapped product would see no samples at all, so the count
                                  // has to be judged in a wider type or by division.
                                  d.rows = 65536;
                                  d.columns = 65536;
                              }},
        DamagedDescriptorCase{"nanRowScale", [](HeightfieldDescriptor& d) { d.rowScale = kNaN; }},
        DamagedDescriptorCase{"infiniteColumnScale", [](HeightfieldDescriptor& d) { d.columnScale = kInf; }},
        DamagedDescriptorCase{"nanHeightScale", [](HeightfieldDescriptor& d) { d.heightScale = kNaN; }},
        DamagedDescriptorCase{"negativeInfiniteHeightScale",
                              [](HeightfieldDescriptor& d) { d.heightScale = -kInf; }}),
    [](const ::testing::TestParamInfo<DamagedDescriptorCase>& info) { return std::string(info.param.name); });

TEST_F(HeightfieldGridTest, TheSmallestSoundDescriptorIsTaken) {
    GridSamples grid(2, 2);
    HeightfieldDescriptor d = gridDescriptor(grid);
    // Four is the smallest stride accepted; the refused cases include 3.
    d.sampleStride = 4;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    // The point lies in the first triangle whichever way the only cell is split: either before the
    // diagonal, since 0.2 + 0.2 is below 1, or on it, which also counts as the first.
    EXPECT_EQ(hf->triangleAtSample(0.2f, 0.2f), 0);
    EXPECT_TRUE(loggedLevels().empty());
}

// Setters that must refuse a value. The result of apply is the setter's own, false for a refusal.
struct RefusedSetterCase {
    const char* name;
    bool (*apply)(LowLevelHeightfield&);
};

class HeightfieldRefusedSetterTest : public HeightfieldLogFixture,
                                     public ::testing::WithParamInterface<RefusedSetterCase> {};

TEST_P(HeightfieldRefusedSetterTest, RefusedValuesKeepTheOldOnesAndQueriesStayInTheSamples) {
    // The samples are exactly 4 x 5, so that a read past them is caught by the address sanitizer.
    const GridSamples grid = mixedGrid();
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.rowScale = 2.0f;
    d.columnScale = 0.5f;
    d.heightScale = 0.25f;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    Vector3 low, high;
    // The bounds are computed before the refused call, so they can be compared afterwards with
    // those of an untouched heightfield.
    hf->getLocalBounds(low, high);
    EXPECT_FALSE(GetParam().apply(*hf));
    EXPECT_EQ(loggedLevels(), std::vector<int32_t>{kLowLevelLogRejected});
    EXPECT_EQ(hf->rows(), 4u);
    EXPECT_EQ(hf->columns(), 5u);
    EXPECT_EQ(hf->rowScale(), 2.0f);
    EXPECT_EQ(hf->columnScale(), 0.5f);
    EXPECT_EQ(hf->heightScale(), 0.25f);
    // The inverses are stored beside the scales and must not move either: a refused scale that had
    // already changed its inverse would upset every query that starts from a local point.
    EXPECT_EQ(hf->invRowScale(), 0.5f);
    EXPECT_EQ(hf->invColumnScale(), 2.0f);
    EXPECT_EQ(hf->invHeightScale(), 4.0f);
    Vector3 lowAfter, highAfter;
    hf->getLocalBounds(lowAfter, highAfter);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_EQ(lowAfter[axis], low[axis]);
        EXPECT_EQ(highAfter[axis], high[axis]);
    }
    // Far points of every kind land in the grid's own cells.
    for (float far : {100.0f, 1e30f, kInf}) {
        // These points clamp to the last cell, which is worked out from the row and column counts.
        // If a refused count had been kept, the cell would differ or the read would leave the
        // samples.
        const HeightfieldCell cell = hf->cellAndFraction(far, far);
        EXPECT_EQ(cell.row, 2u);
        EXPECT_EQ(cell.column, 3u);
        // At fractions (1, 1) the far half of the last cell holds the point, whatever its bit.
        EXPECT_EQ(hf->triangleAtSample(far, far), 2 * (2 * 5 + 3) + 1);
        // The local query does not clamp, so the same points lie outside and find nothing.
        EXPECT_EQ(hf->triangleAtLocal(far, far), -1);
    }
}

// Fewer than two rows or columns leave no cell to clamp to. With 5 columns, 0x20000000 rows would
// make 2684354560 samples, and two triangle ids for each of them are more than an int32_t can
// number.
INSTANTIATE_TEST_SUITE_P(
    Setters, HeightfieldRefusedSetterTest,
    ::testing::Values(
        RefusedSetterCase{"noRows", [](LowLevelHeightfield& h) { return h.setRows(0); }},
        RefusedSetterCase{"oneRow", [](LowLevelHeightfield& h) { return h.setRows(1); }},
        RefusedSetterCase{"noColumns", [](LowLevelHeightfield& h) { return h.setColumns(0); }},
        RefusedSetterCase{"oneColumn", [](LowLevelHeightfield& h) { return h.setColumns(1); }},
        RefusedSetterCase{"tooManyRows", [](LowLevelHeightfield& h) { return h.setRows(0x20000000); }},
        RefusedSetterCase{"nanHeightScale", [](LowLevelHeightfield& h) { return h.setHeightScale(kNaN); }},
        RefusedSetterCase{"infiniteHeightScale",
                          [](LowLevelHeightfield& h) { return h.setHeightScale(kInf); }},
        RefusedSetterCase{"nanRowScale", [](LowLevelHeightfield& h) { return h.setRowScale(kNaN); }},
        RefusedSetterCase{"infiniteRowScale", [](LowLevelHeightfield& h) { return h.setRowScale(-kInf); }},
        RefusedSetterCase{"nanColumnScale", [](LowLevelHeightfield& h) { return h.setColumnScale(kNaN); }},
        RefusedSetterCase{"infiniteColumnScale",
                          [](LowLevelHeightfield& h) { return h.setColumnScale(kInf); }}),
    [](const ::testing::TestParamInfo<RefusedSetterCase>& info) { return std::string(info.param.name); });
