// The heightfield's contact features: edge convexity against a second model (the far corner of one
// triangle against the plane of the other), facing up and down, with a tolerance; vertex convexity of
// peaks, pits, saddles and borders; edge and vertex activity on flat grids, next to holes and with the
// no-border flag; normal clamping at vertices and edges (flat grids clip the leaning parts, a normal that
// already points away is unchanged); projection onto triangles (on the plane, along its normal, strict
// insides, a point on the diagonal in neither triangle); vertex normals as the mean of the solid triangles'
// unit normals and (0, 1, 0) without any, bit for bit the sum in the order of the vertex's edges;
// interpolated normals as the barycentric blend; and the per-cell feature search on hand-worked cells and,
// over a random grid, its bounds and solid ids; ids past the last row or column that name no edge clamp
// nothing.

#include "HeightfieldTestGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace vireo;
using namespace vireo::physicssdk;
using namespace vireo::physicssdk::heightfieldtest;

namespace {

// The height that the plane through the triangle's corners takes at the sample, in sample units (rows and
// columns one apart), exact for the integer heights used here.
int64_t heightfieldPlaneHeightAt(const GridSamples& grid, uint32_t triangle, uint32_t sample) {
    std::vector<uint32_t> corners;
    for (uint32_t s : modelTriangleCorners(grid, triangle)) {
        corners.push_back(s);
    }
    const auto point = [&](uint32_t s, int axis) -> int64_t {
        if (axis == 1) {
            return grid.heightOf(s);
        }
        return axis == 0 ? s / grid.columns : s % grid.columns;
    };
    int64_t e1[3] = {}, e2[3] = {};
    for (int axis = 0; axis < 3; ++axis) {
        e1[axis] = point(corners[1], axis) - point(corners[0], axis);
        e2[axis] = point(corners[2], axis) - point(corners[0], axis);
    }
    const int64_t n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                          e1[0] * e2[1] - e1[1] * e2[0]};
    // n . (p - p0) = 0 with n.y = +-1.
    const int64_t dx = point(sample, 0) - point(corners[0], 0);
    const int64_t dz = point(sample, 2) - point(corners[0], 2);
    return point(corners[0], 1) - (n[0] * dx + n[2] * dz) / n[1];
}

GridSamples randomGrid(uint32_t rows, uint32_t columns, uint32_t seed, int range) {
    GridSamples grid(rows, columns);
    std::mt19937 random(seed);
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            grid.setHeight(r, c, static_cast<int16_t>(static_cast<int>(random() % (2 * range + 1)) - range));
            grid.setTessellated(r, c, (random() & 1) != 0);
        }
    }
    return grid;
}

void expectVectorNear(const Vector3& actual, const Vector3& expected, float tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

} // namespace

class HeightfieldFeaturesTest : public HeightfieldLogFixture {};

TEST_F(HeightfieldFeaturesTest, ConvexEdgesBendDownAcrossTheEdgeBeyondTheTolerance) {
    const GridSamples grid = randomGrid(6, 7, 3, 6);
    for (float tolerance : {0.0f, 2.5f}) {
        for (float thickness : {0.0f, 1.0f}) {
            HeightfieldDescriptor d = gridDescriptor(grid);
            d.flatEdgeTolerance = tolerance;
            d.thickness = thickness;
            const HeightfieldPointer hf = makeHeightfield(d);
            ASSERT_NE(hf, nullptr);
            for (const ModelEdge& e : modelEdges(grid)) {
                const std::vector<int32_t> triangles = modelTrianglesOfEdge(grid, e);
                bool expected = false;
                if (triangles.size() == 2) {
                    // How far the other triangle's far corner lies below the first triangle's plane.
                    uint32_t far = 0;
                    for (uint32_t s : modelTriangleCorners(grid, static_cast<uint32_t>(triangles[1]))) {
                        if (s != e.first && s != e.second) {
                            far = s;
                        }
                    }
                    const auto bend = static_cast<float>(
                        heightfieldPlaneHeightAt(grid, static_cast<uint32_t>(triangles[0]), far) -
                        grid.heightOf(far));
                    expected = thickness > 0.0f ? bend < -tolerance : bend > tolerance;
                }
                EXPECT_EQ(hf->isConvexEdge(e.id), expected)
                    << "edge " << e.id << " tolerance " << tolerance << " thickness " << thickness;
            }
        }
    }
}

struct VertexConvexityCase {
    const char* name;
    int16_t heights[3][3];
    uint32_t vertex; // of the 3 x 3 grid
    float tolerance;
    bool facesDown;
    bool convex;
};

class HeightfieldVertexConvexityTest : public HeightfieldLogFixture,
                                       public ::testing::WithParamInterface<VertexConvexityCase> {};

TEST_P(HeightfieldVertexConvexityTest, VertexConvexityFollowsTheSecondDifferences) {
    const VertexConvexityCase c = GetParam();
    GridSamples grid(3, 3);
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t col = 0; col < 3; ++col) {
            grid.setHeight(r, col, c.heights[r][col]);
        }
    }
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.flatEdgeTolerance = c.tolerance;
    d.solidExtent = c.facesDown ? 1.0f : 0.0f;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    EXPECT_EQ(hf->isConvexVertex(c.vertex), c.convex);
}

INSTANTIATE_TEST_SUITE_P(
    Vertices, HeightfieldVertexConvexityTest,
    ::testing::Values(
        VertexConvexityCase{"peakUp", {{0, 0, 0}, {0, 4, 0}, {0, 0, 0}}, 4, 0.0f, false, true},
        VertexConvexityCase{"peakDown", {{0, 0, 0}, {0, 4, 0}, {0, 0, 0}}, 4, 0.0f, true, false},
        VertexConvexityCase{"pitDown", {{0, 0, 0}, {0, -4, 0}, {0, 0, 0}}, 4, 0.0f, true, true},
        VertexConvexityCase{"pitUp", {{0, 0, 0}, {0, -4, 0}, {0, 0, 0}}, 4, 0.0f, false, false},
        VertexConvexityCase{"peakWithinTolerance", {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, 4, 4.0f, false, false},
        VertexConvexityCase{"peakBeyondTolerance", {{0, 0, 0}, {0, 1, 0}, {0, 0, 0}}, 4, 3.5f, false, true},
        // Lower than its row neighbours, higher than its column neighbours: a saddle, though the sum is 12.
        VertexConvexityCase{"saddle", {{0, 5, 0}, {-9, 1, -9}, {0, 5, 0}}, 4, 0.0f, false, false},
        VertexConvexityCase{"ridgeAlongColumns", {{0, 0, 0}, {3, 3, 3}, {0, 0, 0}}, 4, 0.0f, false, true},
        VertexConvexityCase{"flat", {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}}, 4, 0.0f, false, false},
        VertexConvexityCase{"corner", {{0, 5, 0}, {5, 0, 0}, {0, 0, 0}}, 0, 0.0f, false, true},
        VertexConvexityCase{"borderRidge", {{0, 4, 0}, {0, 0, 0}, {0, 0, 0}}, 1, 0.0f, false, true},
        VertexConvexityCase{"borderValley", {{4, 0, 4}, {0, 0, 0}, {0, 0, 0}}, 1, 0.0f, false, false}),
    [](const ::testing::TestParamInfo<VertexConvexityCase>& info) { return std::string(info.param.name); });

TEST_F(HeightfieldFeaturesTest, OnAFlatGridOnlyBorderAndHoleBorderFeaturesAreActive) {
    GridSamples grid(5, 5);
    grid.setTessellated(1, 1, true);
    grid.setTessellated(2, 3, true);
    for (uint32_t flags : {0u, kHeightfieldNoBorderFeatures}) {
        HeightfieldDescriptor d = gridDescriptor(grid);
        d.flags = flags;
        const HeightfieldPointer hf = makeHeightfield(d);
        ASSERT_NE(hf, nullptr);
        const bool borders = flags == 0;
        for (const ModelEdge& e : modelEdges(grid)) {
            const bool border = modelTrianglesOfEdge(grid, e).size() == 1;
            EXPECT_EQ(hf->isEdgeActive(e.id), border && borders) << "edge " << e.id;
        }
        for (uint32_t v = 0; v < 25; ++v) {
            const uint32_t r = v / 5, c = v % 5;
            const bool border = r == 0 || c == 0 || r == 4 || c == 4;
            EXPECT_EQ(hf->isVertexActive(v), border && borders) << "vertex " << v;
        }
    }
}

TEST_F(HeightfieldFeaturesTest, HolesMakeTheirBordersActiveAndTheirInsidesInactive) {
    GridSamples grid(5, 5);
    // Cell (2, 2) is all hole, cell (1, 1) only its triangle 1; the rest is flat and solid.
    grid.setHole(2, 2, 0);
    grid.setHole(2, 2, 1);
    grid.setHole(1, 1, 1);
    grid.setHole(0, 0, 0);
    grid.setHole(0, 0, 1);
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.flags = kHeightfieldNoBorderFeatures;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    for (const ModelEdge& e : modelEdges(grid)) {
        const std::vector<int32_t> triangles = modelTrianglesOfEdge(grid, e);
        int holes = 0;
        for (int32_t t : triangles) {
            holes += hf->isHoleTriangle(t) ? 1 : 0;
        }
        const bool expected = triangles.size() == 2 && holes == 1;
        EXPECT_EQ(hf->isEdgeActive(e.id), expected) << "edge " << e.id;
    }
    // The corners of the hole cells and of the half-hole cell's hole are active (cell 0 has one inner
    // corner, (1, 1)); other inner vertices and every border vertex (the flag) are not.
    for (uint32_t v = 0; v < 25; ++v) {
        const uint32_t r = v / 5, c = v % 5;
        const bool border = r == 0 || c == 0 || r == 4 || c == 4;
        const bool byHole = (r == 2 || r == 3) && (c == 2 || c == 3);
        // Cell (1, 1), bit clear: triangle 1 holds (1, 2), (2, 1) and (2, 2).
        const bool byHalfHole = (r == 1 && c == 2) || (r == 2 && c == 1) || (r == 2 && c == 2);
        const bool byCornerHole = r == 1 && c == 1;
        EXPECT_EQ(hf->isVertexActive(v), !border && (byHole || byHalfHole || byCornerHole)) << "vertex " << v;
    }
    // Without the flag the border of the grid counts again, except where its only triangle is a hole.
    hf->setFlags(0);
    EXPECT_FALSE(hf->isEdgeActive(0));    // along z from (0, 0): triangle 0 of cell 0, a hole
    EXPECT_TRUE(hf->isEdgeActive(3 * 1)); // along z from (0, 1)
    EXPECT_FALSE(hf->isVertexActive(0));  // only hole triangles around it
    EXPECT_TRUE(hf->isVertexActive(4));
}

TEST_F(HeightfieldFeaturesTest, APeakVertexAndARidgeEdgeAreActive) {
    GridSamples grid(3, 3);
    grid.setHeight(1, 1, 6);
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.flags = kHeightfieldNoBorderFeatures;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    EXPECT_TRUE(hf->isVertexActive(4));
    // The edges from the peak to its grid neighbours are ridges.
    for (uint32_t edge : {3u * 1 + 2, 3u * 4, 3u * 4 + 2, 3u * 3}) {
        EXPECT_TRUE(hf->isEdgeActive(edge)) << "edge " << edge;
    }
}

struct ClampCase {
    const char* name;
    uint32_t vertex; // of a flat 3 x 3 grid
    Vector3 normal;
    Vector3 expected;
};

class HeightfieldVertexClampTest : public HeightfieldLogFixture,
                                   public ::testing::WithParamInterface<ClampCase> {};

TEST_P(HeightfieldVertexClampTest, OnAFlatGridLeaningPartsTowardsNeighboursAreRemoved) {
    const ClampCase c = GetParam();
    GridSamples grid(3, 3);
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.rowScale = 2.0f;
    d.columnScale = 0.5f;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    Vector3 n = c.normal;
    const bool changed = hf->clampNormalAtVertex(n, c.vertex);
    expectVectorNear(n, c.expected, 1e-6f);
    EXPECT_EQ(changed, c.expected.x != c.normal.x || c.expected.z != c.normal.z);
}

INSTANTIATE_TEST_SUITE_P(
    Vertices, HeightfieldVertexClampTest,
    ::testing::Values(ClampCase{"interiorLosesBoth", 4, {0.6f, 0.5f, -0.6f}, {0.0f, 0.5f, 0.0f}},
                      ClampCase{"upright", 4, {0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 0.0f}},
                      // Row 0 has no neighbour towards -x: a normal leaning out over the border stays.
                      ClampCase{"borderLeansOut", 1, {-0.6f, 0.8f, 0.3f}, {-0.6f, 0.8f, 0.0f}},
                      ClampCase{"borderLeansIn", 1, {0.6f, 0.8f, 0.0f}, {0.0f, 0.8f, 0.0f}},
                      ClampCase{"farCornerLeansOut", 8, {0.6f, 0.5f, 0.6f}, {0.6f, 0.5f, 0.6f}},
                      ClampCase{"farCornerLeansIn", 8, {-0.6f, 0.5f, 0.6f}, {0.0f, 0.5f, 0.6f}}),
    [](const ::testing::TestParamInfo<ClampCase>& info) { return std::string(info.param.name); });

TEST_F(HeightfieldFeaturesTest, ANormalPointingAwayFromEveryNeighbourIsUnchanged) {
    // A peak: every edge to a neighbour points down, so the upright normal and the face normals of a
    // plane are already outside them.
    GridSamples grid(3, 3);
    grid.setHeight(1, 1, 5);
    const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(hf, nullptr);
    Vector3 n{0.0f, 1.0f, 0.0f};
    EXPECT_FALSE(hf->clampNormalAtVertex(n, 4));
    EXPECT_EQ(n.x, 0.0f);
    EXPECT_EQ(n.y, 1.0f);
    EXPECT_EQ(n.z, 0.0f);
    // On a plane rising 2 per row the plane's normal is square to every neighbour's edge.
    GridSamples slope(3, 3);
    for (uint32_t r = 0; r < 3; ++r) {
        for (uint32_t c = 0; c < 3; ++c) {
            slope.setHeight(r, c, static_cast<int16_t>(2 * r));
        }
    }
    const HeightfieldPointer tilted = makeHeightfield(gridDescriptor(slope));
    ASSERT_NE(tilted, nullptr);
    Vector3 m{-2.0f, 1.0f, 0.0f};
    EXPECT_FALSE(tilted->clampNormalAtVertex(m, 4));
    EXPECT_EQ(m.x, -2.0f);
}

TEST_F(HeightfieldFeaturesTest, EdgeClampingKeepsTheNormalOutOfTheSolidTriangles) {
    GridSamples grid(3, 3);
    grid.setHole(1, 0, 1); // cell (1, 0), bit clear: its triangle 1 lies on the -z side of the edge 3 * 4 + 2
    const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(hf, nullptr);
    // The edge along x from (0, 1): triangles on both sides, each pulls its leaning part out.
    Vector3 n{0.3f, 0.8f, -0.5f};
    EXPECT_TRUE(hf->clampNormalAtEdge(n, 3 * 1 + 2));
    expectVectorNear(n, {0.3f, 0.8f, 0.0f}, 1e-6f);
    // The edge along x from (1, 1): its -z triangle is a hole, so leaning towards -z stays.
    n = {0.3f, 0.8f, -0.5f};
    EXPECT_FALSE(hf->clampNormalAtEdge(n, 3 * 4 + 2));
    expectVectorNear(n, {0.3f, 0.8f, -0.5f}, 0.0f);
    n = {0.3f, 0.8f, 0.5f};
    EXPECT_TRUE(hf->clampNormalAtEdge(n, 3 * 4 + 2));
    expectVectorNear(n, {0.3f, 0.8f, 0.0f}, 1e-6f);
    // A border edge (along z on row 0) keeps the part leaning out of the grid.
    n = {-0.6f, 0.8f, 0.2f};
    EXPECT_FALSE(hf->clampNormalAtEdge(n, 3 * 0));
    n = {0.6f, 0.8f, 0.2f};
    EXPECT_TRUE(hf->clampNormalAtEdge(n, 3 * 0));
    expectVectorNear(n, {0.0f, 0.8f, 0.2f}, 1e-6f);
    // The diagonal of cell 0 (s + 1 to s + columns): the part along (1, 0, 1) goes, the part along the
    // diagonal stays.
    n = {0.5f, 0.7f, 0.1f};
    EXPECT_TRUE(hf->clampNormalAtEdge(n, 3 * 0 + 1));
    expectVectorNear(n, {0.2f, 0.7f, -0.2f}, 1e-6f);
}

TEST_F(HeightfieldFeaturesTest, ProjectionsLieOnTheTrianglePlaneAlongItsNormalAndStrictlyInside) {
    const GridSamples grid = randomGrid(5, 6, 11, 40);
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.rowScale = 1.5f;
    d.columnScale = 0.75f;
    d.heightScale = 0.125f;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    const auto position = [&](uint32_t s) {
        return Vector3{1.5f * static_cast<float>(s / grid.columns),
                       0.125f * static_cast<float>(grid.heightOf(s)),
                       0.75f * static_cast<float>(s % grid.columns)};
    };
    std::mt19937 random(23);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int inside = 0;
    for (int i = 0; i < 3000; ++i) {
        const Vector3 p{unit(random) * 6.0f, unit(random) * 10.0f - 5.0f, unit(random) * 3.75f};
        const int32_t t = static_cast<int32_t>(random() % (2 * 4 * 5)) + 0;
        const uint32_t cell = static_cast<uint32_t>(t / 2);
        if (cell % grid.columns == grid.columns - 1) {
            continue;
        }
        std::vector<Vector3> v;
        for (uint32_t s : modelTriangleCorners(grid, static_cast<uint32_t>(t))) {
            v.push_back(position(s));
        }
        Vector3 e1, e2, n;
        v[1].subtractInto(e1, v[0]);
        v[2].subtractInto(e2, v[0]);
        e1.crossInto(n, e2);
        // The 2D barycentric weights of p's footprint along the plane's normal.
        Vector3 q;
        const bool found = hf->projectOntoTriangle(t, p, q);
        Vector3 toP;
        p.subtractInto(toP, v[0]);
        const float lift = toP.dot(n) / n.lengthSquared();
        const Vector3 foot{p.x - lift * n.x, p.y - lift * n.y, p.z - lift * n.z};
        const auto area = [](const Vector3& a, const Vector3& b, const Vector3& c) {
            return (b.x - a.x) * (c.z - a.z) - (b.z - a.z) * (c.x - a.x);
        };
        const float whole = area(v[0], v[1], v[2]);
        const float w0 = area(foot, v[1], v[2]) / whole, w1 = area(v[0], foot, v[2]) / whole,
                    w2 = area(v[0], v[1], foot) / whole;
        const float margin = 1e-4f;
        if (w0 > margin && w1 > margin && w2 > margin) {
            ASSERT_TRUE(found) << "triangle " << t;
            expectVectorNear(q, foot, 1e-4f);
            ++inside;
        } else if (w0 < -margin || w1 < -margin || w2 < -margin) {
            EXPECT_FALSE(found) << "triangle " << t;
        }
    }
    EXPECT_GT(inside, 100);
}

TEST_F(HeightfieldFeaturesTest, APointOnTheDiagonalIsInNeitherTriangleAndIsFoundThroughTheDiagonal) {
    GridSamples grid(3, 3);
    grid.setTessellated(0, 0, true);
    const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(hf, nullptr);
    const Vector3 p{0.25f, 2.0f, 0.25f};
    Vector3 q;
    EXPECT_FALSE(hf->projectOntoTriangle(0, p, q));
    EXPECT_FALSE(hf->projectOntoTriangle(1, p, q));
    float points[3 * kHeightfieldMostCellFeatures];
    int32_t ids[kHeightfieldMostCellFeatures];
    EXPECT_EQ(hf->findCellFeatures(0, 0, p, false, points, ids), 0u);
    const uint32_t count = hf->findCellFeatures(0, 0, p, true, points, ids);
    bool onDiagonal = false;
    for (uint32_t i = 0; i < count; ++i) {
        onDiagonal =
            onDiagonal || (points[3 * i] == 0.25f && points[3 * i + 1] == 0.0f && points[3 * i + 2] == 0.25f);
    }
    EXPECT_TRUE(onDiagonal);
}

TEST_F(HeightfieldFeaturesTest, VertexNormalsAreTheMeanOfTheSolidTrianglesUnitNormals) {
    GridSamples grid = randomGrid(4, 5, 29, 9);
    grid.setHole(1, 1, 0);
    grid.setHole(2, 3, 1);
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.rowScale = 2.0f;
    d.columnScale = 4.0f;
    d.heightScale = 0.5f;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    for (uint32_t v = 0; v < 20; ++v) {
        Vector3 sum{0.0f, 0.0f, 0.0f};
        int count = 0;
        for (uint32_t t : modelTriangles(grid)) {
            if (modelTriangleCorners(grid, t).count(v) == 0 || hf->isHoleTriangle(static_cast<int32_t>(t))) {
                continue;
            }
            Vector3 n = hf->triangleNormalSample(static_cast<int32_t>(t));
            sum.addInPlace(n.normalize());
            ++count;
        }
        const Vector3 expected =
            count == 0 ? Vector3{0.0f, 1.0f, 0.0f}
                       : Vector3{sum.x / 2.0f / count, sum.y / 0.5f / count, sum.z / 4.0f / count};
        expectVectorNear(hf->vertexNormal(v), expected, 1e-5f);
    }
    // A vertex whose triangles are all holes.
    GridSamples holes(2, 2);
    holes.setHole(0, 0, 0);
    holes.setHole(0, 0, 1);
    const HeightfieldPointer empty = makeHeightfield(gridDescriptor(holes));
    ASSERT_NE(empty, nullptr);
    for (uint32_t v = 0; v < 4; ++v) {
        expectVectorNear(empty->vertexNormal(v), {0.0f, 1.0f, 0.0f}, 0.0f);
    }
}

// The sum is taken in the order of the vertex's edges and, per edge, its triangles, each solid triangle's
// unit normal added once per edge that holds it: the contact normals of smoothed heightfields depend on
// these bits, so every vertex, inner or on the border, next to holes or not, must give them exactly.
TEST_F(HeightfieldFeaturesTest, VertexNormalsSumTheUnitNormalsInTheOrderOfTheVertexEdges) {
    GridSamples grid = randomGrid(9, 11, 41, 40);
    std::mt19937 random(43);
    for (uint32_t k = 0; k < 30; ++k) {
        grid.setHole(random() % 8, random() % 10, random() % 2);
    }
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.rowScale = 1.5f;
    d.columnScale = 0.75f;
    d.heightScale = 0.1f;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    for (uint32_t v = 0; v < 9 * 11; ++v) {
        uint32_t edges[kHeightfieldMostVertexEdges];
        const uint32_t edgeCount = hf->edgesOfVertex(v, edges);
        Vector3 sum{0.0f, 0.0f, 0.0f};
        uint32_t count = 0;
        for (uint32_t i = 0; i < edgeCount; ++i) {
            int32_t triangles[kHeightfieldMostEdgeTriangles];
            const uint32_t triangleCount = hf->trianglesOfEdge(edges[i], triangles);
            for (uint32_t j = 0; j < triangleCount; ++j) {
                if (!hf->isHoleTriangle(triangles[j])) {
                    Vector3 n = hf->triangleNormalSample(triangles[j]);
                    sum.addInPlace(n.normalize());
                    ++count;
                }
            }
        }
        const float n = static_cast<float>(count);
        const Vector3 expected =
            count == 0 ? Vector3{0.0f, 1.0f, 0.0f}
                       : Vector3{sum.x * hf->invRowScale() / n, sum.y * hf->invHeightScale() / n,
                                 sum.z * hf->invColumnScale() / n};
        const Vector3 actual = hf->vertexNormal(v);
        EXPECT_EQ(actual.x, expected.x) << "vertex " << v;
        EXPECT_EQ(actual.y, expected.y) << "vertex " << v;
        EXPECT_EQ(actual.z, expected.z) << "vertex " << v;
    }
}

TEST_F(HeightfieldFeaturesTest, InterpolatedNormalsBlendTheCornerNormalsBarycentrically) {
    const GridSamples grid = randomGrid(4, 5, 31, 9);
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.rowScale = 2.0f;
    d.columnScale = 0.5f;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    std::mt19937 random(37);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int i = 0; i < 500; ++i) {
        const float sx = unit(random) * 3.0f, sz = unit(random) * 4.0f;
        const int32_t t = hf->triangleAtSample(sx, sz);
        std::vector<uint32_t> corners;
        for (uint32_t s : modelTriangleCorners(grid, static_cast<uint32_t>(t))) {
            corners.push_back(s);
        }
        const auto px = [&](uint32_t s) { return static_cast<float>(s / grid.columns); };
        const auto pz = [&](uint32_t s) { return static_cast<float>(s % grid.columns); };
        const auto area = [&](float ax, float az, float bx, float bz, float cx, float cz) {
            return (bx - ax) * (cz - az) - (bz - az) * (cx - ax);
        };
        const float whole = area(px(corners[0]), pz(corners[0]), px(corners[1]), pz(corners[1]),
                                 px(corners[2]), pz(corners[2]));
        const float w[3] = {
            area(sx, sz, px(corners[1]), pz(corners[1]), px(corners[2]), pz(corners[2])) / whole,
            area(px(corners[0]), pz(corners[0]), sx, sz, px(corners[2]), pz(corners[2])) / whole,
            area(px(corners[0]), pz(corners[0]), px(corners[1]), pz(corners[1]), sx, sz) / whole};
        Vector3 expected{0.0f, 0.0f, 0.0f};
        for (int k = 0; k < 3; ++k) {
            const Vector3 n = hf->vertexNormal(corners[static_cast<size_t>(k)]);
            expected.addInPlace(Vector3{w[k] * n.x, w[k] * n.y, w[k] * n.z});
        }
        expectVectorNear(hf->interpolatedNormal(sx * 2.0f, sz * 0.5f), expected, 1e-5f);
    }
}

struct CellFeatureCase {
    const char* name;
    uint32_t size; // a flat size x size grid of unit scales, every bit clear
    uint32_t row;
    uint32_t column;
    Vector3 point;
    bool include;
    std::vector<Vector3> points;
    std::vector<int32_t> ids;
};

class HeightfieldCellFeatureTest : public HeightfieldLogFixture,
                                   public ::testing::WithParamInterface<CellFeatureCase> {};

TEST_P(HeightfieldCellFeatureTest, TheCellYieldsItsWorkedFeatures) {
    const CellFeatureCase c = GetParam();
    GridSamples grid(c.size, c.size);
    const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(hf, nullptr);
    float points[3 * kHeightfieldMostCellFeatures];
    int32_t ids[kHeightfieldMostCellFeatures];
    const uint32_t count = hf->findCellFeatures(c.row, c.column, c.point, c.include, points, ids);
    ASSERT_EQ(count, c.points.size());
    for (uint32_t i = 0; i < count; ++i) {
        expectVectorNear(Vector3{points[3 * i], points[3 * i + 1], points[3 * i + 2]}, c.points[i], 1e-6f);
        EXPECT_EQ(ids[i], c.ids[i]) << "feature " << i;
    }
    // Without the id output the same points come.
    float again[3 * kHeightfieldMostCellFeatures];
    EXPECT_EQ(hf->findCellFeatures(c.row, c.column, c.point, c.include, again, nullptr), count);
}

INSTANTIATE_TEST_SUITE_P(
    Cells, HeightfieldCellFeatureTest,
    ::testing::Values(
        // Over triangle 0 of cell 0: its projection, then the inside of the edge along z (the corner, the
        // edge along x and the diagonal are covered by the triangle).
        CellFeatureCase{"overTheFirstTriangle",
                        3,
                        0,
                        0,
                        {0.25f, 1.0f, 0.25f},
                        true,
                        {{0.25f, 0.0f, 0.25f}, {0.0f, 0.0f, 0.25f}},
                        {0, 0}},
        CellFeatureCase{
            "overTheFirstTriangleOnly", 3, 0, 0, {0.25f, 1.0f, 0.25f}, false, {{0.25f, 0.0f, 0.25f}}, {0}},
        // Over the diagonal: in neither triangle; the insides of both near edges and of the diagonal.
        CellFeatureCase{"overTheDiagonal",
                        3,
                        0,
                        0,
                        {0.5f, 1.0f, 0.5f},
                        true,
                        {{0.0f, 0.0f, 0.5f}, {0.5f, 0.0f, 0.0f}, {0.5f, 0.0f, 0.5f}},
                        {0, 0, 0}},
        // Beyond the far corner of a one-cell grid: the two far-side vertices, the far corner and the
        // inside of the diagonal.
        CellFeatureCase{"beyondTheLastCell",
                        2,
                        0,
                        0,
                        {1.5f, 0.0f, 1.5f},
                        true,
                        {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.5f, 0.0f, 0.5f}},
                        {1, 0, 1, 0}},
        // Before the corner: the corner vertex once.
        // Before the corner of an inner cell: the corner vertex once (with the first solid triangle of its
        // edge towards row - 1), and the inside of the diagonal, which the point's perpendicular meets.
        CellFeatureCase{"beforeTheCorner",
                        4,
                        1,
                        1,
                        {0.5f, 0.0f, 0.5f},
                        true,
                        {{1.0f, 0.0f, 1.0f}, {1.5f, 0.0f, 1.5f}},
                        {1, 2 * 5}}),
    [](const ::testing::TestParamInfo<CellFeatureCase>& info) { return std::string(info.param.name); });

TEST_F(HeightfieldFeaturesTest, CellFeaturesOverARandomGridAreBoundedAndCarrySolidTriangles) {
    GridSamples grid = randomGrid(5, 6, 41, 30);
    std::mt19937 random(43);
    for (uint32_t cell = 0; cell < 30; ++cell) {
        if (random() % 4 == 0) {
            grid.setHole(cell / 6, cell % 6, random() & 1);
        }
    }
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.heightScale = 0.1f;
    const HeightfieldPointer hf = makeHeightfield(d);
    ASSERT_NE(hf, nullptr);
    std::uniform_real_distribution<float> unit(-0.5f, 1.5f);
    for (int i = 0; i < 400; ++i) {
        const uint32_t row = static_cast<uint32_t>(random() % 4),
                       column = static_cast<uint32_t>(random() % 5);
        const Vector3 p{static_cast<float>(row) + unit(random), unit(random) * 5.0f,
                        static_cast<float>(column) + unit(random)};
        float points[3 * kHeightfieldMostCellFeatures];
        int32_t ids[kHeightfieldMostCellFeatures];
        const uint32_t count = hf->findCellFeatures(row, column, p, true, points, ids);
        ASSERT_LE(count, kHeightfieldMostCellFeatures);
        for (uint32_t k = 0; k < count; ++k) {
            ASSERT_GE(ids[k], 0);
            ASSERT_LT(ids[k], 2 * 30);
            EXPECT_FALSE(hf->isHoleTriangle(ids[k]));
            // Every point lies within the cell's closed square.
            EXPECT_GE(points[3 * k], static_cast<float>(row) - 1e-5f);
            EXPECT_LE(points[3 * k], static_cast<float>(row) + 1.0f + 1e-5f);
            EXPECT_GE(points[3 * k + 2], static_cast<float>(column) - 1e-5f);
            EXPECT_LE(points[3 * k + 2], static_cast<float>(column) + 1.0f + 1e-5f);
        }
    }
}

TEST_F(HeightfieldFeaturesTest, EdgeIdsThatNameNoEdgeClampNothing) {
    // The last sample's ids along z and across the diagonal name no edge: no triangle, nothing to read.
    GridSamples grid(3, 4);
    const HeightfieldPointer hf = makeHeightfield(gridDescriptor(grid));
    ASSERT_NE(hf, nullptr);
    for (uint32_t edge : {3u * 11, 3u * 11 + 1, 3u * 11 + 2, 3u * 3, 3u * 9 + 2}) {
        Vector3 n{0.6f, 0.8f, 0.1f};
        EXPECT_FALSE(hf->clampNormalAtEdge(n, edge)) << "edge " << edge;
        expectVectorNear(n, {0.6f, 0.8f, 0.1f}, 0.0f);
        EXPECT_FALSE(hf->isEdgeActive(edge));
        EXPECT_EQ(hf->solidTriangleOfEdge(edge), -1);
    }
}
