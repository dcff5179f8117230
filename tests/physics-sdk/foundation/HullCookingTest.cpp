// The hull cooking entry points, against geometry the test works out itself. From points: for the hull
// tests' 200 random clouds (whole when small, else the computed hull's vertices) every input point lies
// inside every polygon plane, every hull vertex is an input point, polygons and triangles face away from
// the centroid and V - E + F = 2 (no vertex is left inside a merged face); a cube (also with its corners
// repeated and inner points) gives 8 vertices in welded order, 6 polygons and 12 triangles; a tetrahedron 4
// of each; no points, one or two points fail, and so does a point whose cavity needs more faces than the
// limit. From a mesh: a cube's triangles (also with a vertex per face corner, welded by the clean-up) give 6
// quadrilaterals; the caller's polygons are stored with their flags (one of two corners reported and kept);
// an open mesh and a triangle naming a vertex past the mesh's fail.
#include "HullTestClouds.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ConvexHullComputation.h"
#include "physics-sdk/foundation/cooking/ConvexHullCooker.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vireo::physicssdk {

namespace {

double cookingHeight(const Plane& plane, const Vector3& p) {
    return double(plane.normal.x) * p.x + double(plane.normal.y) * p.y + double(plane.normal.z) * p.z +
           double(plane.d);
}

double cookingDiagonal(const std::vector<Vector3>& points) {
    Vector3 lo = points[0], hi = points[0];
    for (const Vector3& p : points) {
        lo.minimize(p);
        hi.maximize(p);
    }
    Vector3 d;
    hi.subtractInto(d, lo);
    return d.length();
}

// The computed hull's vertices of a cloud, at most 128 (polygon corners are vertex bytes).
std::vector<Vector3> cookingHullVertices(const std::vector<Vector3>& cloud) {
    HullRequest request;
    request.vertexCount = static_cast<uint32_t>(cloud.size());
    request.vertices = cloud.data();
    request.maxVertices = 128;
    HullResult result;
    if (computeConvexHull(request, result) != 0) {
        return {};
    }
    std::vector<Vector3> out(result.outputVertices, result.outputVertices + result.outputVertexCount);
    releaseHullResult(result);
    return out;
}

// Closed (every triangle side once each way), the mean vertex behind every triangle and every polygon,
// every point inside every polygon plane within the tolerance, every vertex one of the points, and
// V - E + F = 2 over the polygons' edges.
void cookingExpectHullOf(ConvexHullData& hull, const std::vector<Vector3>& points) {
    ASSERT_GE(hull.vertexCount, 4u);
    ASSERT_GE(hull.polygonCount, 4u);
    const double tolerance = 1e-4 * cookingDiagonal(points);
    for (const Vector3& p : points) {
        for (uint32_t f = 0; f < hull.polygonCount; ++f) {
            ASSERT_LE(cookingHeight(hull.polygons[f].plane, p), tolerance) << "polygon " << f;
        }
    }
    Vector3 mean{0, 0, 0};
    for (uint32_t v = 0; v < hull.vertexCount; ++v) {
        const Vector3& q = hull.vertices[v];
        const bool input = std::any_of(points.begin(), points.end(), [&q](const Vector3& p) {
            return std::memcmp(&p, &q, sizeof(Vector3)) == 0;
        });
        EXPECT_TRUE(input) << "vertex " << v;
        mean.addInPlace(Vector3{q.x / hull.vertexCount, q.y / hull.vertexCount, q.z / hull.vertexCount});
    }
    for (uint32_t f = 0; f < hull.polygonCount; ++f) {
        EXPECT_LT(cookingHeight(hull.polygons[f].plane, mean), 0.0) << "polygon " << f;
    }
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (uint32_t t = 0; t < hull.triangleCount; ++t) {
        const uint32_t* w = hull.triangles + 3 * t;
        for (int k = 0; k < 3; ++k) {
            ++directed[{w[k], w[(k + 1) % 3]}];
        }
        Plane plane;
        Plane::computeFromPoints(plane, hull.vertices[w[0]], hull.vertices[w[1]], hull.vertices[w[2]]);
        EXPECT_LT(cookingHeight(plane, mean), 0.0) << "triangle " << t;
    }
    for (const auto& [side, uses] : directed) {
        EXPECT_EQ(uses, 1);
        EXPECT_EQ(directed.count({side.second, side.first}), 1u);
    }
    ConvexHullCooker cooker(&hull);
    ASSERT_TRUE(cooker.buildEdges());
    EXPECT_EQ(int(hull.vertexCount) - int(hull.edgeCount) + int(hull.polygonCount), 2);
}

HullPointsDescription cookingPoints(const std::vector<Vector3>& points) {
    HullPointsDescription d;
    d.pointCount = static_cast<uint32_t>(points.size());
    d.points = points.data();
    return d;
}

// The unit cube's corners (vertex i at its bits 0, 1, 2) and its 12 outward triangles.
const uint32_t kCookingCubeTriangles[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                            2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};

HullMeshDescription cookingMesh(const std::vector<Vector3>& vertices,
                                const std::vector<uint32_t>& triangles) {
    HullMeshDescription d;
    d.vertexCount = static_cast<uint32_t>(vertices.size());
    d.vertices = vertices.data();
    d.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
    d.triangles = triangles.data();
    return d;
}

} // namespace

class HullCookingTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        setSecondaryAllocator(&m_scratch);
    }
    void TearDown() override {
        EXPECT_TRUE(m_stream.assertions.empty());
        setSecondaryAllocator(nullptr);
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    CountingPhysicsAllocator m_allocator;
    PhysicsAllocatorAdapter m_scratch{&m_allocator};
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

TEST_F(HullCookingTest, RandomCloudsGiveTheirHullsFromPoints) {
    const std::vector<HullTestCloud> clouds = hullTestRandomClouds();
    for (size_t i = 0; i < clouds.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "cloud " << i << " " << clouds[i].name);
        const std::vector<Vector3> points =
            clouds[i].points.size() <= 128 ? clouds[i].points : cookingHullVertices(clouds[i].points);
        ConvexHullData hull;
        ConvexHullCooker cooker(&hull);
        ASSERT_TRUE(cooker.computeFromPoints(cookingPoints(points)));
        cookingExpectHullOf(hull, points);
        if (HasFailure()) {
            return;
        }
    }
    EXPECT_TRUE(m_stream.reports.empty());
}

TEST_F(HullCookingTest, SpecialSetsGiveTheirHullsFromPoints) {
    std::vector<Vector3> cube = hullTestCubeCorners(2.0f);
    std::vector<Vector3> repeated = cube;
    repeated.insert(repeated.end(), cube.begin(), cube.end());
    std::reverse(repeated.begin(), repeated.end());
    std::vector<Vector3> inner = cube;
    for (int i = 1; i < 20; ++i) {
        inner.push_back(Vector3{0.1f * i, 1.9f - 0.09f * i, 0.5f + 0.05f * i});
    }
    struct SpecialCase {
        const char* name;
        std::vector<Vector3> points;
        uint32_t vertices, polygons, triangles;
    };
    const SpecialCase cases[] = {
        {"cube", cube, 8, 6, 12},
        {"cube corners twice, reversed", repeated, 8, 6, 12},
        {"cube with inner points", inner, 8, 6, 12},
        {"tetrahedron", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 4, 4, 4},
    };
    for (const SpecialCase& c : cases) {
        SCOPED_TRACE(c.name);
        ConvexHullData hull;
        ConvexHullCooker cooker(&hull);
        ASSERT_TRUE(cooker.computeFromPoints(cookingPoints(c.points)));
        EXPECT_EQ(hull.vertexCount, c.vertices);
        EXPECT_EQ(hull.polygonCount, c.polygons);
        EXPECT_EQ(hull.triangleCount, c.triangles);
        // Welded order: by z, then y, then x (all coordinates are positive, so bit order is value order).
        std::vector<Vector3> expected;
        for (const Vector3& p : c.points) {
            const bool onHull = std::any_of(hull.vertices, hull.vertices + hull.vertexCount,
                                            [&p](const Vector3& q) { return std::memcmp(&p, &q, 12) == 0; });
            const bool seen = std::any_of(expected.begin(), expected.end(),
                                          [&p](const Vector3& q) { return std::memcmp(&p, &q, 12) == 0; });
            if (onHull && !seen) {
                expected.push_back(p);
            }
        }
        std::sort(expected.begin(), expected.end(), [](const Vector3& a, const Vector3& b) {
            return std::make_tuple(a.z, a.y, a.x) < std::make_tuple(b.z, b.y, b.x);
        });
        ASSERT_EQ(expected.size(), hull.vertexCount);
        EXPECT_EQ(std::memcmp(expected.data(), hull.vertices, 12 * expected.size()), 0);
        Vector3 centroid;
        ASSERT_TRUE(hull.computeCentroid(centroid));
        EXPECT_EQ(std::memcmp(&centroid, &hull.centroid, 12), 0);
        cookingExpectHullOf(hull, c.points);
    }
}

TEST_F(HullCookingTest, TooFewPointsOrAnOverfullCavityFailFromPoints) {
    // 1000 points on a small sphere, then (last in welded order, the largest z) one far above that sees
    // half of them at once: the tetrahedra it removes leave more cavity faces than the list holds.
    std::vector<Vector3> crowded;
    for (int i = 0; i < 1000; ++i) {
        const double z = -1.0 + (2.0 * i + 1.0) / 1000.0, r = std::sqrt(1.0 - z * z), a = 2.39996323 * i;
        crowded.push_back(
            Vector3{float(10.0 + r * std::cos(a)), float(10.0 + r * std::sin(a)), float(10.0 + z)});
    }
    crowded.push_back(Vector3{10.0f, 10.0f, 1000.0f});
    const std::vector<Vector3> sets[] = {{{1, 2, 3}}, {{1, 2, 3}, {4, 2, 1}}, crowded};
    for (const std::vector<Vector3>& points : sets) {
        SCOPED_TRACE(points.size());
        ConvexHullData hull;
        ConvexHullCooker cooker(&hull);
        EXPECT_FALSE(cooker.computeFromPoints(cookingPoints(points)));
    }
    ConvexHullData hull;
    ConvexHullCooker cooker(&hull);
    EXPECT_FALSE(cooker.computeFromPoints(HullPointsDescription{}));
}

TEST_F(HullCookingTest, ACubeMeshGivesSixQuadrilaterals) {
    std::vector<Vector3> shared = hullTestCubeCorners(1.0f);
    std::vector<uint32_t> triangles(kCookingCubeTriangles, kCookingCubeTriangles + 36);
    // The same cube with a vertex per triangle corner: the clean-up welds them.
    std::vector<Vector3> separate;
    std::vector<uint32_t> separateTriangles;
    for (uint32_t c = 0; c < 36; ++c) {
        separate.push_back(shared[kCookingCubeTriangles[c]]);
        separateTriangles.push_back(c);
    }
    for (const auto& [vertices, corners] :
         {std::make_pair(shared, triangles), std::make_pair(separate, separateTriangles)}) {
        SCOPED_TRACE(vertices.size());
        ConvexHullData hull;
        ConvexHullCooker cooker(&hull);
        ASSERT_TRUE(cooker.computeFromMesh(cookingMesh(vertices, corners), nullptr, nullptr, nullptr));
        EXPECT_EQ(hull.vertexCount, 8u);
        ASSERT_EQ(hull.polygonCount, 6u);
        for (uint32_t p = 0; p < 6; ++p) {
            EXPECT_EQ(hull.polygons[p].vertexCount, 4u);
        }
        EXPECT_EQ(hull.triangleCount, 12u);
        EXPECT_NEAR(hull.centroid.x, 0.5f, 1e-6f);
        cookingExpectHullOf(hull, shared);
    }
    EXPECT_TRUE(m_stream.reports.empty());
}

TEST_F(HullCookingTest, TheCallersPolygonsAreStoredWithTheirFlags) {
    const std::vector<Vector3> cube = hullTestCubeCorners(1.0f);
    const std::vector<uint32_t> triangles(kCookingCubeTriangles, kCookingCubeTriangles + 36);
    // The six faces, counter-clockwise from outside, one listed clockwise (it is turned around).
    std::vector<uint32_t> list = {4, 0, 2, 3, 1, 4, 4, 5, 7, 6, 4, 0, 1, 5, 4,
                                  4, 2, 6, 7, 3, 4, 0, 4, 6, 2, 4, 1, 5, 7, 3};
    const uint32_t count = 6;
    const uint8_t flags[6] = {0, 1, 0, 0, 2, 0};
    ConvexHullData hull;
    ConvexHullCooker cooker(&hull);
    ASSERT_TRUE(cooker.computeFromMesh(cookingMesh(cube, triangles), &count, list.data(), flags));
    ASSERT_EQ(hull.polygonCount, 6u);
    for (uint32_t p = 0; p < 6; ++p) {
        const HullPolygon& polygon = hull.polygons[p];
        EXPECT_EQ(polygon.flags, flags[p] != 0 ? kHullPolygonFlagged : 0);
        const int axis = polygon.plane.normal.largestAbsAxis();
        const float side = polygon.plane.normal[axis];
        EXPECT_FLOAT_EQ(std::fabs(side), 1.0f);
        for (uint32_t k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(cube[polygon.corners[k]][axis], side > 0 ? 1.0f : 0.0f); // outward
        }
        EXPECT_FLOAT_EQ(polygon.maxProjection - polygon.minProjection, 1.0f);
    }
    EXPECT_EQ(hull.polygons[5].corners[0], 3u); // reversed from 1, 5, 7, 3
    EXPECT_TRUE(m_stream.reports.empty());

    // A polygon of two corners is reported and kept.
    std::vector<uint32_t> withPair = list;
    withPair.insert(withPair.end(), {2, 0, 7});
    const uint32_t seven = 7;
    ConvexHullData second;
    ConvexHullCooker secondCooker(&second);
    secondCooker.computeFromMesh(cookingMesh(cube, triangles), &seven, withPair.data(), nullptr);
    ASSERT_EQ(second.polygonCount, 7u);
    EXPECT_EQ(second.polygons[6].vertexCount, 2u);
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInvalidOperation);
}

TEST_F(HullCookingTest, AnOpenMeshOrAnIndexPastTheVerticesFails) {
    const std::vector<Vector3> cube = hullTestCubeCorners(1.0f);
    const std::vector<uint32_t> open(kCookingCubeTriangles, kCookingCubeTriangles + 33);
    std::vector<uint32_t> past(kCookingCubeTriangles, kCookingCubeTriangles + 36);
    past[7] = 8;
    ConvexHullData hull;
    ConvexHullCooker cooker(&hull);
    EXPECT_FALSE(cooker.computeFromMesh(cookingMesh(cube, open), nullptr, nullptr, nullptr));
    EXPECT_TRUE(m_stream.reports.empty());
    EXPECT_FALSE(cooker.computeFromMesh(cookingMesh(cube, past), nullptr, nullptr, nullptr));
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInvalidParameter);
}

} // namespace vireo::physicssdk
