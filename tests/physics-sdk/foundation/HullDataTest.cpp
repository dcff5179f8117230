// The hull data built from computed hulls, against what the test works out from the hull's own geometry:
// a cube gives 6 polygons of 4 counter-clockwise corners on touching axis planes, 12 fan triangles, 12
// edges in (smaller, larger) order with two polygons each and normals along the edge diagonals, corner k's
// edge joining corners k and k + 1, valency 3 at every vertex and vertex normals along the diagonals; the
// 200 random clouds of the hull tests give closed polygon sets (V - E + F = 2, every edge on two
// polygons) whose planes face outward and touch the hull, edges equal to a brute-force pairing of polygon
// sides and closed, outward fan triangles; the point test, the extreme polygon and the support feature
// on the cube; the centroid; the corner angle; and every array freed once.
#include "HullTestClouds.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ConvexHullComputation.h"
#include "physics-sdk/foundation/cooking/ConvexHullCooker.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/foundation/cooking/HullValencies.h"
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

// The triangles and vertices of the computed hull of a cloud, as a cooked hull's own arrays.
bool hullDataFromCloud(ConvexHullData& hull, const std::vector<Vector3>& cloud) {
    HullRequest request;
    request.vertexCount = static_cast<uint32_t>(cloud.size());
    request.vertices = cloud.data();
    // Corners and edge vertices are vertex bytes and edge faces polygon bytes: at most 2 x 128 - 4 faces.
    request.maxVertices = 128;
    HullResult result;
    if (computeConvexHull(request, result) != 0) {
        return false;
    }
    hull.vertexCount = result.outputVertexCount;
    hull.vertices =
        static_cast<Vector3*>(allocateScratch(sizeof(Vector3) * hull.vertexCount, kHullVerticesFlags));
    std::memcpy(hull.vertices, result.outputVertices, sizeof(Vector3) * hull.vertexCount);
    hull.triangleCount = result.faceCount;
    hull.triangles = static_cast<uint32_t*>(allocateScratch(4 * result.indexCount, kHullTrianglesFlags));
    std::memcpy(hull.triangles, result.indices, 4 * result.indexCount);
    releaseHullResult(result);
    return true;
}

struct HullDataPoint {
    double x, y, z;
};

HullDataPoint hullDataPoint(const Vector3& v) {
    return {double(v.x), double(v.y), double(v.z)};
}

// The Newell normal of the polygon's corners in double precision (unnormalised).
HullDataPoint hullDataNewell(const ConvexHullData& hull, const HullPolygon& polygon) {
    HullDataPoint n{0, 0, 0};
    for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
        const HullDataPoint a = hullDataPoint(hull.vertices[polygon.corners[k]]);
        const HullDataPoint b = hullDataPoint(hull.vertices[polygon.corners[(k + 1) % polygon.vertexCount]]);
        n.x += (a.y - b.y) * (a.z + b.z);
        n.y += (a.z - b.z) * (a.x + b.x);
        n.z += (a.x - b.x) * (a.y + b.y);
    }
    return n;
}

double hullDataHeight(const Plane& plane, const HullDataPoint& p) {
    return plane.normal.x * p.x + plane.normal.y * p.y + plane.normal.z * p.z + plane.d;
}

HullDataPoint hullDataMeanVertex(const ConvexHullData& hull) {
    HullDataPoint c{0, 0, 0};
    for (uint32_t v = 0; v < hull.vertexCount; ++v) {
        c.x += hull.vertices[v].x / hull.vertexCount;
        c.y += hull.vertices[v].y / hull.vertexCount;
        c.z += hull.vertices[v].z / hull.vertexCount;
    }
    return c;
}

// The distinct polygon sides as (smaller, larger), ascending.
std::vector<std::pair<uint32_t, uint32_t>> hullDataSides(const ConvexHullData& hull) {
    std::set<std::pair<uint32_t, uint32_t>> sides;
    for (uint32_t p = 0; p < hull.polygonCount; ++p) {
        const HullPolygon& polygon = hull.polygons[p];
        for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
            const uint32_t a = polygon.corners[k];
            const uint32_t b = polygon.corners[(k + 1) % polygon.vertexCount];
            sides.insert({std::min(a, b), std::max(a, b)});
        }
    }
    return {sides.begin(), sides.end()};
}

// Edges, corner edge numbers and edge faces against the polygon sides.
void hullDataExpectEdges(const ConvexHullData& hull) {
    const auto sides = hullDataSides(hull);
    ASSERT_EQ(hull.edgeCount, sides.size());
    for (uint32_t e = 0; e < hull.edgeCount; ++e) {
        EXPECT_EQ(hull.edgeVertexPairs[2 * e], sides[e].first) << "edge " << e;
        EXPECT_EQ(hull.edgeVertexPairs[2 * e + 1], sides[e].second) << "edge " << e;
    }
    std::map<uint32_t, std::vector<uint32_t>> facesOfEdge;
    for (uint32_t p = 0; p < hull.polygonCount; ++p) {
        const HullPolygon& polygon = hull.polygons[p];
        for (uint32_t k = 0; k < polygon.vertexCount; ++k) {
            const uint32_t a = polygon.corners[k];
            const uint32_t b = polygon.corners[(k + 1) % polygon.vertexCount];
            const auto it =
                std::find(sides.begin(), sides.end(), std::make_pair(std::min(a, b), std::max(a, b)));
            const uint32_t expected = static_cast<uint32_t>(it - sides.begin());
            EXPECT_EQ(polygon.edgeIndices[k], expected) << "polygon " << p << " corner " << k;
            facesOfEdge[expected].push_back(p);
        }
    }
    uint32_t offset = 0;
    for (uint32_t e = 0; e < hull.edgeCount; ++e) {
        const EdgeFaceRange& range = hull.edgeFaceRanges[e];
        EXPECT_EQ(range.firstWord, 0u);
        ASSERT_EQ(range.faceCount, 2u) << "edge " << e;
        EXPECT_EQ(range.offset, offset);
        const std::vector<uint32_t> got = {hull.edgeFaces[range.offset], hull.edgeFaces[range.offset + 1]};
        EXPECT_EQ(got, facesOfEdge[e]) << "edge " << e;
        offset += range.faceCount;
    }
    EXPECT_EQ(hull.edgeFaceCount(), 2 * hull.edgeCount);
}

// Every triangle side used once each way, and the mean vertex behind every triangle.
void hullDataExpectClosedOutwardTriangles(const ConvexHullData& hull) {
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    const HullDataPoint c = hullDataMeanVertex(hull);
    for (uint32_t t = 0; t < hull.triangleCount; ++t) {
        const uint32_t* w = hull.triangles + 3 * t;
        for (int k = 0; k < 3; ++k) {
            ++directed[{w[k], w[(k + 1) % 3]}];
        }
        Plane plane;
        Plane::computeFromPoints(plane, hull.vertices[w[0]], hull.vertices[w[1]], hull.vertices[w[2]]);
        EXPECT_LT(hullDataHeight(plane, c), 0.0) << "triangle " << t;
    }
    for (const auto& [side, uses] : directed) {
        EXPECT_EQ(uses, 1);
        EXPECT_EQ(directed.count({side.second, side.first}), 1u);
    }
}

double hullDataDiagonal(const ConvexHullData& hull) {
    Vector3 lo = hull.vertices[0], hi = hull.vertices[0];
    for (uint32_t v = 0; v < hull.vertexCount; ++v) {
        lo.minimize(hull.vertices[v]);
        hi.maximize(hull.vertices[v]);
    }
    Vector3 d;
    hi.subtractInto(d, lo);
    return d.length();
}

} // namespace

class HullDataTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        setSecondaryAllocator(&m_scratch);
    }
    void TearDown() override {
        EXPECT_TRUE(m_stream.reports.empty()) << m_stream.reports.front().message;
        EXPECT_TRUE(m_stream.assertions.empty()) << m_stream.assertions.front().message;
        setSecondaryAllocator(nullptr);
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    CountingPhysicsAllocator m_allocator;
    PhysicsAllocatorAdapter m_scratch{&m_allocator}; // scratch and hull arrays counted as well
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

TEST_F(HullDataTest, ACubeGivesSixPolygonsOfFourCornersTwelveEdgesAndValencyThreeAtEveryVertex) {
    ConvexHullData hull;
    ASSERT_TRUE(hullDataFromCloud(hull, hullTestCubeCorners(2.0f)));
    ASSERT_EQ(hull.vertexCount, 8u);
    ConvexHullCooker cooker(&hull);
    ASSERT_TRUE(cooker.buildPolygons());
    ASSERT_EQ(hull.polygonCount, 6u);
    EXPECT_EQ(hull.cornerCount(), 24u);
    EXPECT_EQ(hull.triangleCount, 12u);
    std::set<std::pair<int, int>> axes; // (axis, sign)
    for (uint32_t p = 0; p < hull.polygonCount; ++p) {
        const HullPolygon& polygon = hull.polygons[p];
        ASSERT_EQ(polygon.vertexCount, 4u);
        const int axis = polygon.plane.normal.largestAbsAxis();
        const float sign = polygon.plane.normal[axis] > 0.0f ? 1.0f : -1.0f;
        axes.insert({axis, int(sign)});
        EXPECT_FLOAT_EQ(polygon.plane.normal[axis], sign);
        // The face of the cube at coordinate 2 (sign +) or 0 (sign -) on that axis.
        EXPECT_FLOAT_EQ(polygon.plane.d, sign > 0 ? -2.0f : 0.0f);
        EXPECT_FLOAT_EQ(polygon.maxProjection, sign > 0 ? 2.0f : 0.0f);
        EXPECT_FLOAT_EQ(polygon.minProjection, sign > 0 ? 0.0f : -2.0f);
        for (uint32_t k = 0; k < 4; ++k) {
            EXPECT_FLOAT_EQ(hull.vertices[polygon.corners[k]][axis], sign > 0 ? 2.0f : 0.0f);
        }
        const HullDataPoint n = hullDataNewell(hull, polygon);
        EXPECT_GT(n.x * polygon.plane.normal.x + n.y * polygon.plane.normal.y + n.z * polygon.plane.normal.z,
                  0.0);
    }
    EXPECT_EQ(axes.size(), 6u);
    hullDataExpectClosedOutwardTriangles(hull);
    ASSERT_TRUE(cooker.verifyConvexity());

    ASSERT_TRUE(cooker.buildEdges());
    EXPECT_EQ(hull.edgeCount, 12u);
    hullDataExpectEdges(hull);
    const float half = std::sqrt(0.5f);
    for (uint32_t e = 0; e < hull.edgeCount; ++e) {
        const Vector3& a = hull.vertices[hull.edgeVertexPairs[2 * e]];
        const Vector3& b = hull.vertices[hull.edgeVertexPairs[2 * e + 1]];
        for (int k = 0; k < 3; ++k) {
            // Along the edge's own axis 0; across it, away from the cube's centre (1, 1, 1).
            const float expected = a[k] != b[k] ? 0.0f : (a[k] > 1.0f ? half : -half);
            EXPECT_NEAR(hull.edgeNormals[e][k], expected, 1e-6f) << "edge " << e << " axis " << k;
        }
    }

    HullValencies valencies;
    ASSERT_TRUE(valencies.buildFromEdges(hull.vertexCount, hull.edgeCount, hull.edgeVertexPairs));
    EXPECT_EQ(valencies.adjacencyCount, 24u);
    for (uint32_t v = 0; v < hull.vertexCount; ++v) {
        ASSERT_EQ(valencies.valencyRecords[v].count, 3u) << "vertex " << v;
        for (uint32_t j = 0; j < 3; ++j) {
            const Vector3& a = hull.vertices[v];
            const Vector3& b =
                hull.vertices[valencies.adjacentVertices[valencies.valencyRecords[v].offset + j]];
            const int differing = (a.x != b.x) + (a.y != b.y) + (a.z != b.z);
            EXPECT_EQ(differing, 1) << "vertex " << v; // a cube edge, not a face diagonal
        }
    }

    ASSERT_TRUE(cooker.computeVertexNormals());
    const float third = 1.0f / std::sqrt(3.0f);
    for (uint32_t v = 0; v < hull.vertexCount; ++v) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(hull.vertexNormals[v][k], hull.vertices[v][k] > 1.0f ? third : -third, 1e-5f);
        }
    }
}

TEST_F(HullDataTest, RandomCloudsGiveClosedPolygonSetsWithOutwardTouchingPlanes) {
    const std::vector<HullTestCloud> clouds = hullTestRandomClouds();
    for (size_t i = 0; i < clouds.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "cloud " << i << " " << clouds[i].name);
        ConvexHullData hull;
        ASSERT_TRUE(hullDataFromCloud(hull, clouds[i].points));
        ConvexHullCooker cooker(&hull);
        ASSERT_TRUE(cooker.buildPolygons());
        ASSERT_TRUE(cooker.verifyConvexity());
        ASSERT_TRUE(cooker.buildEdges());
        std::set<uint32_t> used;
        for (uint32_t p = 0; p < hull.polygonCount; ++p) {
            used.insert(hull.polygons[p].corners, hull.polygons[p].corners + hull.polygons[p].vertexCount);
        }
        EXPECT_EQ(used.size(), hull.vertexCount);
        EXPECT_EQ(int(hull.vertexCount) - int(hull.edgeCount) + int(hull.polygonCount), 2);
        hullDataExpectEdges(hull);
        const double diagonal = hullDataDiagonal(hull);
        const HullDataPoint centre = hullDataMeanVertex(hull);
        for (uint32_t p = 0; p < hull.polygonCount; ++p) {
            const HullPolygon& polygon = hull.polygons[p];
            EXPECT_NEAR(polygon.plane.normal.length(), 1.0f, 1e-5f);
            EXPECT_LT(hullDataHeight(polygon.plane, centre), -1e-3 * diagonal) << "polygon " << p;
            const HullDataPoint n = hullDataNewell(hull, polygon);
            EXPECT_GT(n.x * polygon.plane.normal.x + n.y * polygon.plane.normal.y +
                          n.z * polygon.plane.normal.z,
                      0.0)
                << "polygon " << p;
            double highest = -1e30;
            for (uint32_t v = 0; v < hull.vertexCount; ++v) {
                highest = std::max(highest, hullDataHeight(polygon.plane, hullDataPoint(hull.vertices[v])));
            }
            // Touching: the highest vertex lies on the plane.
            EXPECT_NEAR(highest, 0.0, 1e-5 * diagonal) << "polygon " << p;
        }
        hullDataExpectClosedOutwardTriangles(hull);
        if (HasFailure()) {
            return;
        }
    }
}

TEST_F(HullDataTest, TheCubesQueriesFindItsFacesEdgesAndInside) {
    ConvexHullData hull;
    ASSERT_TRUE(hullDataFromCloud(hull, hullTestCubeCorners(2.0f)));
    ConvexHullCooker cooker(&hull);
    ASSERT_TRUE(cooker.buildEdges()); // builds the polygons first
    Vector3 centroid;
    ASSERT_TRUE(hull.computeCentroid(centroid));
    EXPECT_NEAR(centroid.x, 1.0f, 1e-6f);
    EXPECT_NEAR(centroid.y, 1.0f, 1e-6f);
    EXPECT_NEAR(centroid.z, 1.0f, 1e-6f);

    EXPECT_TRUE(hull.containsPoint(Vector3{2.0f, 1.0f, 1.0f})); // on a polygon's plane
    EXPECT_TRUE(hull.containsPoint(Vector3{0.5f, 1.5f, 1.9f}));
    EXPECT_FALSE(hull.containsPoint(Vector3{2.001f, 1.0f, 1.0f}));
    EXPECT_FALSE(hull.containsPoint(Vector3{1.0f, -0.001f, 1.0f}));

    for (uint32_t p = 0; p < hull.polygonCount; ++p) {
        const Vector3 normal = hull.polygons[p].plane.normal;
        EXPECT_EQ(hull.findExtremePolygon(normal, nullptr), p);
        bool isEdge = true;
        EXPECT_EQ(hull.findSupportFeature(normal, nullptr, &isEdge), p);
        EXPECT_FALSE(isEdge);
    }
    for (uint32_t e = 0; e < hull.edgeCount; ++e) {
        bool isEdge = false;
        const uint32_t p = hull.findSupportFeature(hull.edgeNormals[e], nullptr, &isEdge);
        EXPECT_TRUE(isEdge);
        const EdgeFaceRange& range = hull.edgeFaceRanges[e];
        EXPECT_TRUE(p == hull.edgeFaces[range.offset] || p == hull.edgeFaces[range.offset + 1]);
    }
    // A rotation of a quarter turn about z takes +x to +y: the face found is the +y face.
    const float quarter[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
    const uint32_t turned = hull.findExtremePolygon(Vector3{1.0f, 0.0f, 0.0f}, quarter);
    EXPECT_FLOAT_EQ(hull.polygons[turned].plane.normal.y, 1.0f);

    // With one polygon the answer is 0 whatever the direction.
    const uint32_t polygons = hull.polygonCount;
    hull.polygonCount = 1;
    EXPECT_EQ(hull.findExtremePolygon(Vector3{std::nanf(""), 0.0f, 0.0f}, nullptr), 0u);
    hull.polygonCount = polygons;
}

TEST_F(HullDataTest, TheCornerAngleIsTheAngleBetweenTheCornersEdges) {
    const Vector3 vertices[3] = {{0, 0, 0}, {3, 0, 0}, {0, 2, 0}};
    const uint32_t corners[3] = {0, 1, 2};
    EXPECT_NEAR(cornerAngle(0, corners, vertices), M_PI / 2, 1e-6);
    EXPECT_NEAR(cornerAngle(1, corners, vertices), std::atan2(2.0, 3.0), 1e-6);
    EXPECT_NEAR(cornerAngle(2, corners, vertices), std::atan2(3.0, 2.0), 1e-6);
}

TEST_F(HullDataTest, ReleaseFreesEveryCookedArrayOnceAndLeavesTheHullReusable) {
    ConvexHullData* hull = new ConvexHullData;
    ASSERT_NE(hull, nullptr);
    const size_t before = m_allocator.liveBlocks();
    ASSERT_TRUE(hullDataFromCloud(*hull, hullTestCubeCorners(1.0f)));
    ConvexHullCooker cooker(hull);
    ASSERT_TRUE(cooker.buildEdges());
    ASSERT_TRUE(cooker.computeVertexNormals());
    EXPECT_GT(m_allocator.liveBlocks(), before);
    hull->release();
    EXPECT_EQ(m_allocator.liveBlocks(), before);
    EXPECT_EQ(hull->polygons, nullptr);
    EXPECT_EQ(hull->vertexCount, 0u);
    ASSERT_TRUE(hullDataFromCloud(*hull, hullTestCubeCorners(1.0f)));
    ASSERT_TRUE(cooker.buildEdges());
    delete hull; // the destructor releases the arrays, the object returns to its allocator
}

} // namespace vireo::physicssdk
