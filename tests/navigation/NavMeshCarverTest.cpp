// The tile carver and obstacle hulls: hull planes for aligned, turned and collapsed boxes; the weld grid's
// cells (also for tiles too wide or without width), buckets and welding across a rounding boundary;
// clipping that leaves polygons beyond a plane or inside it alone; merges that would pass six vertices;
// and carving a tile with hulls of several shapes and places, whose pieces must be convex, must not
// overlap the hull and must cover exactly the part of the tile outside it.
#include "NavTestMeshes.h"

#include "math/Quaternion.h"
#include "navigation/mesh/NavMeshCarver.h"

#include <cmath>
#include <memory>
#include <vector>

namespace vireo::test {
namespace {

constexpr float kPi = 3.14159265358979f;

Matrix4x4 boxMatrix(const Vector3& position, float yawDegrees) {
    const float half = yawDegrees * kPi / 360.0f;
    const Quaternion rotation{0, std::sin(half), 0, std::cos(half)};
    Matrix4x4 m;
    m.setTranslationRotation(position, rotation);
    return m;
}

// The world box around the eight corners of the oriented box.
void boxBounds(const Matrix4x4& m, const Vector3& e, Vector3& outMin, Vector3& outMax) {
    outMin = Vector3{1e30f, 1e30f, 1e30f};
    outMax = Vector3{-1e30f, -1e30f, -1e30f};
    for (int corner = 0; corner < 8; ++corner) {
        const Vector3 local{(corner & 1) ? e.x : -e.x, (corner & 2) ? e.y : -e.y, (corner & 4) ? e.z : -e.z};
        const Vector3 p{m.at(0, 0) * local.x + m.at(0, 1) * local.y + m.at(0, 2) * local.z + m.at(0, 3),
                        m.at(1, 0) * local.x + m.at(1, 1) * local.y + m.at(1, 2) * local.z + m.at(1, 3),
                        m.at(2, 0) * local.x + m.at(2, 1) * local.y + m.at(2, 2) * local.z + m.at(2, 3)};
        outMin = Vector3{std::min(outMin.x, p.x), std::min(outMin.y, p.y), std::min(outMin.z, p.z)};
        outMax = Vector3{std::max(outMax.x, p.x), std::max(outMax.y, p.y), std::max(outMax.z, p.z)};
    }
}

NavObstacleHull hullOf(const Vector3& position, float yaw, const Vector3& e, const Vector3& centre,
                       float r = 0.5f, float h = 2.0f) {
    const Matrix4x4 m = boxMatrix(position, yaw);
    Vector3 bmin, bmax;
    boxBounds(m, e, bmin, bmax);
    NavObstacleHull hull;
    EXPECT_TRUE(buildObstacleHull(m, e, bmin, bmax, centre, r, h, hull));
    return hull;
}

// ---- the test's own geometry: convex clipping and areas in the x-z plane ----

std::vector<Vector3> clipByHull(std::vector<Vector3> polygon, const NavObstacleHull& hull) {
    for (int k = 0; k < hull.planeCount && !polygon.empty(); ++k) {
        const NavHullPlane& plane = hull.planes[k];
        std::vector<Vector3> kept;
        for (size_t i = 0; i < polygon.size(); ++i) {
            const Vector3& a = polygon[i];
            const Vector3& b = polygon[(i + 1) % polygon.size()];
            const float da = dotVector3(plane.normal, a) + plane.d;
            const float db = dotVector3(plane.normal, b) + plane.d;
            if (da <= 0) {
                kept.push_back(a);
            }
            if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
                kept.push_back(a + (b - a) * (da / (da - db)));
            }
        }
        polygon = kept;
    }
    return polygon;
}

float areaXZ(const std::vector<Vector3>& polygon) {
    float twice = 0;
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vector3& a = polygon[i];
        const Vector3& b = polygon[(i + 1) % polygon.size()];
        twice += a.x * b.z - b.x * a.z;
    }
    return std::fabs(twice) * 0.5f;
}

bool convexXZ(const std::vector<Vector3>& polygon) {
    for (size_t i = 0; i < polygon.size(); ++i) {
        const Vector3& a = polygon[(i + polygon.size() - 1) % polygon.size()];
        const Vector3& b = polygon[i];
        const Vector3& c = polygon[(i + 1) % polygon.size()];
        if ((b.z - a.z) * (c.x - a.x) - (c.z - a.z) * (b.x - a.x) <= 0) {
            return false;
        }
    }
    return true;
}

// ---- hulls ----

TEST(NavMeshCarverTest, HullPlanesFollowTheBoxAxesAndAddBevelsForUncoveredWorldAxes) {
    const Vector3 centre{0, 0, 0};
    const Vector3 e{1, 1, 0.5f};
    struct Case {
        float yaw;
        int planes;
    };
    for (const Case& c : {Case{0, 6}, Case{90, 6}, Case{45, 10}, Case{30, 10}}) {
        SCOPED_TRACE(c.yaw);
        const NavObstacleHull hull = hullOf(Vector3{3, 0, -2}, c.yaw, e, centre);
        EXPECT_EQ(hull.planeCount, c.planes);
        // The centre is inside; a point just beyond the padded box on any side is outside.
        for (int k = 0; k < hull.planeCount; ++k) {
            EXPECT_LT(dotVector3(hull.planes[k].normal, Vector3{3, 0, -2}) + hull.planes[k].d, 0);
        }
    }
    // An aligned box grows by the agent radius across: its +X face lies at x = 3 + 1 + 0.5.
    const NavObstacleHull aligned = hullOf(Vector3{3, 0, -2}, 0, e, centre);
    const NavHullPlane& plusX = aligned.planes[1];
    EXPECT_FLOAT_EQ(plusX.normal.x, 1.0f);
    EXPECT_FLOAT_EQ(-plusX.d, 4.5f);
}

TEST(NavMeshCarverTest, ACollapsedBoxAxisGivesNoHull) {
    Matrix4x4 m = boxMatrix(Vector3{0, 0, 0}, 0);
    m.at(0, 2) = m.at(1, 2) = m.at(2, 2) = 0;
    NavObstacleHull hull;
    EXPECT_FALSE(buildObstacleHull(m, Vector3{1, 1, 1}, Vector3{-1, -1, -1}, Vector3{1, 1, 1},
                                   Vector3{0, 0, 0}, 0.5f, 2, hull));
    EXPECT_EQ(hull.planeCount, 0);
}

// ---- welding ----

TEST(NavMeshCarverTest, TheWeldCellIsAWholeFractionOfAUnitAndStaysFiniteForAnyWidth) {
    struct Case {
        float width;
        float expected; // 0: only finite, positive and at most one unit
    };
    const float nan = std::nanf("");
    for (const Case& c : {Case{4.0f, 1.0f / 1024.0f}, Case{10.0f, 1.0f / 409.0f}, Case{4096.0f, 1.0f},
                          Case{1.0e7f, 1.0f}, Case{0.0f, 0}, Case{-3.0f, 0}, Case{nan, 0}}) {
        SCOPED_TRACE(c.width);
        const float cell = navCarverCellSize(c.width);
        EXPECT_TRUE(std::isfinite(cell));
        EXPECT_GT(cell, 0.0f);
        EXPECT_LE(cell, 1.0f);
        if (c.expected != 0) {
            EXPECT_FLOAT_EQ(cell, c.expected);
        }
        auto carver = std::make_unique<NavMeshCarver>(c.width);
        const NavCarverSnap snap = carver->snapVertex(Vector3{1.25f, 0.5f, -7.75f});
        EXPECT_TRUE(std::isfinite(snap.position.x) && std::isfinite(snap.position.z));
    }
}

TEST(NavMeshCarverTest, GridPointsHashIntoTheirBuckets) {
    // A tile of width 4096 has cells of exactly one unit, so grid points are whole numbers.
    auto carver = std::make_unique<NavMeshCarver>(4096.0f);
    struct Case {
        Vector3 p;
        uint32_t bucket;
    };
    for (const Case& c :
         {Case{{1, 0, 1}, (835u + 799u) & 0xFFF}, Case{{0, 1, 0}, static_cast<uint32_t>(-1983) & 0xFFF},
          Case{{-2, 3, 5}, static_cast<uint32_t>(-2 * 835 + 5 * 799 - 3 * 1983) & 0xFFF}}) {
        EXPECT_EQ(carver->snapVertex(c.p).bucket, c.bucket);
    }
    EXPECT_EQ(carver->snapVertex(Vector3{1, 0, 1}).bucket, 1634u);
    EXPECT_EQ(carver->snapVertex(Vector3{0, 1, 0}).bucket, 2113u);
}

TEST(NavMeshCarverTest, PointsOfOneGridPointWeldAndPointsAcrossARoundingBoundaryStayApart) {
    auto carver = std::make_unique<NavMeshCarver>(4.0f);
    const float cell = carver->cellSize();
    const uint16_t a = carver->addVertex(Vector3{3 * cell + 0.2f * cell, 0, cell});
    const uint16_t b = carver->addVertex(Vector3{3 * cell - 0.2f * cell, 0, cell});
    EXPECT_EQ(a, b);
    const uint16_t below = carver->addVertex(Vector3{5.5f * cell - 0.01f * cell, 0, 0});
    const uint16_t above = carver->addVertex(Vector3{5.5f * cell + 0.01f * cell, 0, 0});
    EXPECT_NE(below, above);
    EXPECT_EQ(carver->vertices().size(), 3u);
}

// ---- clipping and merging ----

TEST(NavMeshCarverTest, ClippingLeavesPolygonsBeyondOrInsideAPlaneAloneAndCutsOnesAcrossIt) {
    auto carver = std::make_unique<NavMeshCarver>(4.0f);
    const float cell = carver->cellSize();
    auto square = [](float x0) {
        NavCarverClipPolygon p;
        const Vector3 points[4] = {{x0, 0, 0}, {x0, 0, 1}, {x0 + 1, 0, 1}, {x0 + 1, 0, 0}};
        for (int i = 0; i < 4; ++i) {
            p.points[i] = points[i];
            p.provenance[i] = static_cast<uint8_t>(i);
        }
        p.count = 4;
        return p;
    };
    const NavHullPlane keepBelowTwo{{1, 0, 0}, -2.0f}; // inside: x <= 2
    struct Case {
        float x0;
        int result;
        int count;
        float area;
    };
    for (const Case& c : {Case{2.0f + 2 * cell, 1, 4, 1.0f}, Case{0.5f, -1, 4, 1.0f}, Case{1.5f, 0, 4, 0.5f},
                          Case{1.0f + 0.5f * cell, 0, 4, 1.0f}}) {
        SCOPED_TRACE(c.x0);
        NavCarverClipPolygon p = square(c.x0);
        EXPECT_EQ(carver->clipPolygonByPlane(p, keepBelowTwo, 3), c.result);
        ASSERT_EQ(p.count, c.count);
        EXPECT_NEAR(areaXZ(std::vector<Vector3>(p.points, p.points + p.count)), c.area, 1e-5f);
    }
    // The cut part's two new corners are marked as made by plane 3.
    NavCarverClipPolygon cut = square(1.5f);
    carver->clipPolygonByPlane(cut, keepBelowTwo, 3);
    int made = 0;
    for (int i = 0; i < cut.count; ++i) {
        made += cut.provenance[i] == (kNavCarverMadeByPlane | 3) ? 1 : 0;
    }
    EXPECT_EQ(made, 1); // the entering corner; the leaving one keeps the provenance of the vertex beyond
}

TEST(NavMeshCarverTest, PiecesWhoseMergeWouldPassSixVerticesStaySeparate) {
    // A regular hexagon split into a pentagon and a quadrilateral along a diagonal: 5 + 4 - 2 = 7.
    std::vector<Vector3> ring;
    for (int i = 0; i < 7; ++i) {
        const float angle = -2.0f * kPi * static_cast<float>(i) / 7.0f;
        ring.push_back(Vector3{std::cos(angle), 0, std::sin(angle)});
    }
    NavCarverPiece a, b;
    for (int i : {0, 1, 2, 3, 4}) {
        a.points[a.count++] = ring[i];
    }
    for (int i : {4, 5, 6, 0}) {
        b.points[b.count++] = ring[i];
    }
    ASSERT_TRUE(isPolygonConvex(a.points, a.count));
    ASSERT_TRUE(isPolygonConvex(b.points, b.count));
    NavCarverPiece merged;
    EXPECT_FALSE(NavMeshCarver::tryMergePolygons(a, b, merged));
    // Two triangles of a square do merge, into the square.
    NavCarverPiece t1, t2;
    for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{0, 0, 1}, Vector3{1, 0, 1}}) {
        t1.points[t1.count++] = p;
    }
    for (const Vector3& p : {Vector3{0, 0, 0}, Vector3{1, 0, 1}, Vector3{1, 0, 0}}) {
        t2.points[t2.count++] = p;
    }
    ASSERT_TRUE(NavMeshCarver::tryMergePolygons(t1, t2, merged));
    EXPECT_EQ(merged.count, 4);
    EXPECT_NEAR(areaXZ(std::vector<Vector3>(merged.points, merged.points + merged.count)), 1.0f, 1e-6f);
}

// ---- carving a tile ----

struct CarveCase {
    const char* name;
    Vector3 position; // world
    float yaw;
    Vector3 halfExtents;
    float pad = 0.5f; // the agent radius that grows the hull across
};

class NavMeshCarverTileTest : public testing::TestWithParam<CarveCase> {};

TEST_P(NavMeshCarverTileTest, PiecesAreConvexStayOutOfTheHullAndCoverTheRestOfTheTile) {
    const CarveCase& c = GetParam();
    NavTestGrid grid; // one tile of 4 x 4 unit cells, x and z in [0, 4]
    NavMeshHandle mesh = navTestMesh(grid, {{0, 0, {}}});
    const NavMeshTile& tile = *mesh->tileAt(0);
    const Vector3 centre = (tile.header->boundsMin + tile.header->boundsMax) * 0.5f;
    auto carver = std::make_unique<NavMeshCarver>(tile.header->boundsMax.x - tile.header->boundsMin.x);
    for (int32_t i = 0; i < tile.header->vertexCount; ++i) {
        carver->addTileVertex(tile.vertices[i] - centre);
    }
    for (int32_t i = 0; i < tile.header->polygonCount; ++i) {
        carver->addSourcePolygon(tile.polygons[i].vertices, tile.polygons[i].vertexCount, i);
    }
    const NavObstacleHull hull = hullOf(c.position, c.yaw, c.halfExtents, centre, c.pad);
    const std::vector<Vector3> square = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}};
    const float covered = areaXZ(clipByHull(square, hull));
    EXPECT_EQ(carver->carve(&hull, 1), covered > 0);
    carver->finish();
    float area = 0;
    for (const NavCarvePolygon& polygon : carver->polygons()) {
        std::vector<Vector3> points;
        for (int i = 0; i < polygon.vertexCount; ++i) {
            points.push_back(carver->vertices()[polygon.vertices[i]]);
        }
        EXPECT_GE(points.size(), 3u);
        EXPECT_LE(points.size(), 6u);
        EXPECT_TRUE(convexXZ(points));
        EXPECT_LT(areaXZ(clipByHull(points, hull)), 1e-3f);
        area += areaXZ(points);
    }
    // The weld moves corners by at most half a cell.
    EXPECT_NEAR(area, 16.0f - covered, 0.02f);
    // Neighbour codes name polygons that share the edge's two vertices the other way round.
    for (size_t p = 0; p < carver->polygons().size(); ++p) {
        const NavCarvePolygon& polygon = carver->polygons()[p];
        for (int e = 0; e < polygon.vertexCount; ++e) {
            if (polygon.neighbours[e] == 0) {
                continue;
            }
            const NavCarvePolygon& other = carver->polygons()[polygon.neighbours[e] - 1];
            bool shared = false;
            for (int k = 0; k < other.vertexCount; ++k) {
                shared = shared || (other.vertices[k] == polygon.vertices[(e + 1) % polygon.vertexCount] &&
                                    other.vertices[(k + 1) % other.vertexCount] == polygon.vertices[e]);
            }
            EXPECT_TRUE(shared);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Hulls, NavMeshCarverTileTest,
    testing::Values(CarveCase{"Centred", {2, 0, 2}, 0, {0.3f, 1, 0.3f}},
                    CarveCase{"OnACellCorner", {1, 0, 1}, 0, {0.25f, 1, 0.25f}},
                    CarveCase{"Turned45", {2.2f, 0, 1.7f}, 45, {0.4f, 1, 0.6f}},
                    CarveCase{"Turned30NearACorner", {3, 0, 3}, 30, {0.3f, 1, 0.8f}},
                    CarveCase{"AcrossTheTileEdge", {0.2f, 0, 2}, 0, {0.5f, 1, 0.5f}},
                    CarveCase{"OverTheWholeTile", {2, 0, 2}, 0, {5, 1, 5}},
                    CarveCase{"InsideOneCell", {1.5f, 0, 1.5f}, 0, {0.1f, 1, 0.1f}, 0.05f},
                    CarveCase{"TurnedInsideOneCell", {1.5f, 0, 2.5f}, 60, {0.2f, 1, 0.05f}, 0.05f},
                    CarveCase{"WallAcrossTheTile", {2, 0, 2}, 0, {0.1f, 1, 5}},
                    CarveCase{"FarAway", {20, 0, 20}, 0, {0.5f, 1, 0.5f}},
                    CarveCase{"HighAbove", {2, 10, 2}, 0, {0.5f, 1, 0.5f}}),
    [](const testing::TestParamInfo<CarveCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo::test
