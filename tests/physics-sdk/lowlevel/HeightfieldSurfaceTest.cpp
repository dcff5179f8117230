// The heightfield's surface queries and segment walk: heights and normals (in grid units, scaled to the
// local frame, and for a heightfield facing down) against the test's own planes through the corners of the
// sample triangle under each point; points past the grid clamped to its last cell; and the contacts of
// segments walked over grids with holes, split and unsplit cells, facing up and down, equal to a
// brute-force search over every grid edge the segment's track crosses (segments along rows and along
// columns among them), with nothing from a segment above the surface.
#include "HeightfieldTestGrid.h"

#include "physics-sdk/lowlevel/heightfield/HeightfieldSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace vireo::physicssdk::heightfieldtest {

namespace {

constexpr float kRowScale = 1.5f;
constexpr float kColumnScale = 0.75f;
constexpr float kHeightScale = 0.02f;

struct GridPoint {
    double x, h, z; // grid units, raw height
};

GridPoint gridPointOf(const GridSamples& grid, uint32_t sample) {
    return {double(sample / grid.columns), double(grid.heightOf(sample)), double(sample % grid.columns)};
}

// Whether (x, z) lies in the projection of the triangle (a, b, c), borders included.
bool surfaceTestInside(const GridPoint& a, const GridPoint& b, const GridPoint& c, double x, double z) {
    const auto side = [](const GridPoint& p, const GridPoint& q, double px, double pz) {
        return (q.x - p.x) * (pz - p.z) - (q.z - p.z) * (px - p.x);
    };
    const double s0 = side(a, b, x, z);
    const double s1 = side(b, c, x, z);
    const double s2 = side(c, a, x, z);
    return (s0 >= -1e-9 && s1 >= -1e-9 && s2 >= -1e-9) || (s0 <= 1e-9 && s1 <= 1e-9 && s2 <= 1e-9);
}

// The triangle of the model under the grid point (x, z) of cell (row, column).
std::vector<GridPoint> surfaceTestTriangle(const GridSamples& grid, uint32_t row, uint32_t column, double x,
                                           double z) {
    const uint32_t s = row * grid.columns + column;
    for (uint32_t triangle : {2 * s, 2 * s + 1}) {
        std::vector<GridPoint> corners;
        for (uint32_t sample : modelTriangleCorners(grid, triangle)) {
            corners.push_back(gridPointOf(grid, sample));
        }
        if (surfaceTestInside(corners[0], corners[1], corners[2], x, z)) {
            return corners;
        }
    }
    ADD_FAILURE() << "no triangle under " << x << ", " << z;
    return {};
}

// The upward normal (n.y > 0) of a triangle whose corners are scaled into some space, in double.
void surfaceTestNormal(const std::vector<GridPoint>& t, double sx, double sh, double sz, double (&n)[3]) {
    const double u[3] = {(t[1].x - t[0].x) * sx, (t[1].h - t[0].h) * sh, (t[1].z - t[0].z) * sz};
    const double v[3] = {(t[2].x - t[0].x) * sx, (t[2].h - t[0].h) * sh, (t[2].z - t[0].z) * sz};
    n[0] = u[1] * v[2] - u[2] * v[1];
    n[1] = u[2] * v[0] - u[0] * v[2];
    n[2] = u[0] * v[1] - u[1] * v[0];
    if (n[1] < 0.0) {
        n[0] = -n[0];
        n[1] = -n[1];
        n[2] = -n[2];
    }
}

GridSamples surfaceTestGrid(uint32_t rows, uint32_t columns, uint32_t seed, bool holes) {
    GridSamples grid(rows, columns);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> heights(-100, 100);
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<int> die(0, 9);
    for (uint32_t r = 0; r < rows; ++r) {
        for (uint32_t c = 0; c < columns; ++c) {
            grid.setHeight(r, c, static_cast<int16_t>(heights(random)));
            grid.setTessellated(r, c, coin(random) != 0);
            if (holes && r + 1 < rows && c + 1 < columns && die(random) == 0) {
                grid.setHole(r, c, static_cast<uint32_t>(coin(random)));
            }
        }
    }
    return grid;
}

HeightfieldPointer surfaceTestHeightfield(const GridSamples& grid, bool facingDown) {
    HeightfieldDescriptor d = gridDescriptor(grid);
    d.rowScale = kRowScale;
    d.columnScale = kColumnScale;
    d.heightScale = kHeightScale;
    d.thickness = facingDown ? 1.0f : 0.0f;
    return makeHeightfield(d);
}

// What the walk must report for one segment: every grid edge whose track the segment's track crosses
// strictly inside both, where the segment is in the solid (facing up: at or below the edge; facing down:
// above it) and the edge is active, with the normal across segment and edge kept facing the open side.
struct ExpectedCrossing {
    double t;
    RecordedContact contact;
};

std::vector<ExpectedCrossing> bruteForceCrossings(const GridSamples& grid,
                                                  const LowLevelHeightfield& heightfield,
                                                  const Vector3& start, const Vector3& end,
                                                  const AxisFrame& frame) {
    const bool down = heightfield.facesDown();
    const double sx = start.x / kRowScale;
    const double sz = start.z / kColumnScale;
    const double dx = end.x / kRowScale - sx;
    const double dz = end.z / kColumnScale - sz;
    const Vector3 direction{end.x - start.x, end.y - start.y, end.z - start.z};
    std::vector<ExpectedCrossing> out;
    for (const ModelEdge& edge : modelEdges(grid)) {
        const GridPoint a = gridPointOf(grid, edge.first);
        const GridPoint b = gridPointOf(grid, edge.second);
        const double ex = b.x - a.x;
        const double ez = b.z - a.z;
        const double det = dx * (-ez) - dz * (-ex);
        if (std::fabs(det) < 1e-12) {
            continue;
        }
        const double rx = a.x - sx;
        const double rz = a.z - sz;
        const double t = (rx * (-ez) - rz * (-ex)) / det;
        const double u = (dx * rz - dz * rx) / det;
        if (!(t >= 0.0 && t <= 1.0 && u > 0.0 && u < 1.0)) {
            continue;
        }
        const float surface = static_cast<float>((a.h + u * (b.h - a.h)) * kHeightScale);
        const float y = static_cast<float>(start.y + t * direction.y);
        const float e = y - surface;
        if (!(down ? e > 0.0f : e <= 0.0f) || !heightfield.isEdgeActive(edge.id)) {
            continue;
        }
        const Vector3 edgeVector{static_cast<float>(ex * kRowScale),
                                 static_cast<float>((b.h - a.h) * kHeightScale),
                                 static_cast<float>(ez * kColumnScale)};
        Vector3 n;
        direction.crossInto(n, edgeVector);
        if (n.y < 0.0f) {
            n.negateInPlace();
        }
        heightfield.clampNormalAtEdge(n, edge.id);
        if (n.y < 0.0f) {
            continue;
        }
        n.normalize();
        float separation = n.y * e;
        if (down) {
            n.negateInPlace();
            separation = -separation;
        }
        const Vector3 local{static_cast<float>((sx + t * dx) * kRowScale), surface,
                            static_cast<float>((sz + t * dz) * kColumnScale)};
        out.push_back({t,
                       {frame.pointToWorld(local), n, separation, 0,
                        static_cast<uint32_t>(heightfield.solidTriangleOfEdge(edge.id))}});
    }
    std::sort(out.begin(), out.end(),
              [](const ExpectedCrossing& p, const ExpectedCrossing& q) { return p.t < q.t; });
    return out;
}

} // namespace

class HeightfieldSurfaceTest : public testing::TestWithParam<bool> {};

TEST_P(HeightfieldSurfaceTest, HeightsAndNormalsEqualThePlanesOfTheSampleTrianglesUnderThePoints) {
    const bool down = GetParam();
    const GridSamples grid = surfaceTestGrid(7, 6, 218, false);
    const HeightfieldPointer heightfield = surfaceTestHeightfield(grid, down);
    ASSERT_NE(heightfield, nullptr);
    std::mt19937 random(24218);
    std::uniform_real_distribution<double> xs(0.0, 6.0);
    std::uniform_real_distribution<double> zs(0.0, 5.0);
    for (int i = 0; i < 1500; ++i) {
        const double x = xs(random);
        const double z = zs(random);
        const uint32_t row = std::min(static_cast<uint32_t>(x), 5u);
        const uint32_t column = std::min(static_cast<uint32_t>(z), 4u);
        const std::vector<GridPoint> t = surfaceTestTriangle(grid, row, column, x, z);
        ASSERT_EQ(t.size(), 3u);
        double n[3];
        surfaceTestNormal(t, 1.0, 1.0, 1.0, n);
        const double expectedHeight = t[0].h - (n[0] * (x - t[0].x) + n[2] * (z - t[0].z)) / n[1];
        const float gx = static_cast<float>(x);
        const float gz = static_cast<float>(z);
        EXPECT_NEAR(heightfieldHeightAt(*heightfield, gx, gz), expectedHeight, 2e-3) << x << ", " << z;

        // In grid units the normal is (-du, 1, -dv): the plane's normal over its y.
        const float sign = down ? -1.0f : 1.0f;
        const Vector3 grid = heightfieldNormalAt(*heightfield, gx, gz);
        EXPECT_NEAR(grid.x, sign * n[0] / n[1], 1e-3);
        EXPECT_EQ(grid.y, sign);
        EXPECT_NEAR(grid.z, sign * n[2] / n[1], 1e-3);

        // Scaled into the local frame it is the direction of the normal of the triangle's local corners.
        double m[3];
        surfaceTestNormal(t, kRowScale, kHeightScale, kColumnScale, m);
        const double length = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
        Vector3 scaled = heightfieldScaledNormalAt(*heightfield, gx * kRowScale, gz * kColumnScale);
        scaled.normalize();
        EXPECT_NEAR(scaled.x, sign * m[0] / length, 1e-4);
        EXPECT_NEAR(scaled.y, sign * m[1] / length, 1e-4);
        EXPECT_NEAR(scaled.z, sign * m[2] / length, 1e-4);
    }
}

TEST_P(HeightfieldSurfaceTest, PointsPastTheGridTakeTheLastCellAtFractionOne) {
    const GridSamples grid = surfaceTestGrid(4, 5, 7, false);
    const HeightfieldPointer heightfield = surfaceTestHeightfield(grid, GetParam());
    ASSERT_NE(heightfield, nullptr);
    // Beyond the last row the height runs along the last row line, between its samples.
    const double along =
        grid.heightOf(3 * 5 + 1) + 0.25 * (grid.heightOf(3 * 5 + 2) - grid.heightOf(3 * 5 + 1));
    EXPECT_NEAR(heightfieldHeightAt(*heightfield, 9.0f, 1.25f), along, 1e-4);
    EXPECT_NEAR(heightfieldHeightAt(*heightfield, -3.0f, 0.0f), grid.heightOf(0), 1e-4);
}

TEST_P(HeightfieldSurfaceTest, WalkedSegmentsReportTheContactsOfABruteForceSearchOverEveryGridEdge) {
    const bool down = GetParam();
    const GridSamples grid = surfaceTestGrid(9, 8, down ? 31 : 30, true);
    const HeightfieldPointer heightfield = surfaceTestHeightfield(grid, down);
    ASSERT_NE(heightfield, nullptr);
    const AxisFrame frame{Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}, Vector3{3.0f, -1.0f, 2.0f}};
    std::mt19937 random(down ? 5 : 4);
    std::uniform_real_distribution<float> xs(-2.0f, 8.0f * kRowScale + 2.0f);
    std::uniform_real_distribution<float> zs(-2.0f, 7.0f * kColumnScale + 2.0f);
    std::uniform_real_distribution<float> ys(-2.5f, 2.5f);
    size_t reported = 0;
    for (int i = 0; i < 600; ++i) {
        const Vector3 start{xs(random), ys(random), zs(random)};
        Vector3 end{xs(random), ys(random), zs(random)};
        if (i % 4 == 1) {
            end.z = start.z; // along the rows
        } else if (i % 4 == 2) {
            end.x = start.x; // along the columns
        }
        RecordingContactSink sink;
        HeightfieldEdgeQuery query{Vector3{end.x - start.x, end.y - start.y, end.z - start.z}, &sink, frame,
                                   0};
        walkSegmentOverHeightfield(*heightfield, start, end, query);
        const std::vector<ExpectedCrossing> expected =
            bruteForceCrossings(grid, *heightfield, start, end, frame);
        ASSERT_EQ(sink.contacts.size(), expected.size()) << "segment " << i;
        EXPECT_EQ(query.reported, expected.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            const RecordedContact& got = sink.contacts[k];
            const RecordedContact& want = expected[k].contact;
            EXPECT_EQ(got.featureB, want.featureB) << "segment " << i << " crossing " << k;
            EXPECT_EQ(got.featureA, 0u);
            EXPECT_NEAR(got.point.x, want.point.x, 1e-4);
            EXPECT_NEAR(got.point.y, want.point.y, 1e-4);
            EXPECT_NEAR(got.point.z, want.point.z, 1e-4);
            EXPECT_NEAR(got.normal.x, want.normal.x, 1e-4);
            EXPECT_NEAR(got.normal.y, want.normal.y, 1e-4);
            EXPECT_NEAR(got.normal.z, want.normal.z, 1e-4);
            EXPECT_NEAR(got.separation, want.separation, 1e-4);
        }
        reported += expected.size();
    }
    EXPECT_GT(reported, 100u); // the segments do reach the solid under active edges
}

TEST_P(HeightfieldSurfaceTest, ASegmentOnTheOpenSideOfTheSurfaceReportsNothing) {
    const bool down = GetParam();
    const GridSamples grid = surfaceTestGrid(6, 6, 12, false);
    const HeightfieldPointer heightfield = surfaceTestHeightfield(grid, down);
    ASSERT_NE(heightfield, nullptr);
    const float y = down ? -2.5f : 2.5f; // every sample is within 100 x 0.02 of 0
    const Vector3 start{0.2f, y, 0.1f};
    const Vector3 end{7.0f, y, 3.6f};
    RecordingContactSink sink;
    HeightfieldEdgeQuery query{
        Vector3{end.x - start.x, 0, end.z - start.z}, &sink,
        AxisFrame{Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1}, Vector3{0, 0, 0}}, 0};
    walkSegmentOverHeightfield(*heightfield, start, end, query);
    EXPECT_TRUE(sink.contacts.empty());
    EXPECT_EQ(query.reported, 0u);
}

INSTANTIATE_TEST_SUITE_P(Facing, HeightfieldSurfaceTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "down" : "up"; });

} // namespace vireo::physicssdk::heightfieldtest
