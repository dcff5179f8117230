// The convex hull computation and the plane-cropped hull, checked against geometry the test computes:
// for random clouds (in a box, in a ball, on a sphere) and the special sets (cube, tetrahedron, flat and
// two-point sets, exact and near duplicates) every input point lies inside the hull within its tolerance,
// every hull vertex is an input point (or a corner of the box around a flat set), every face faces away from
// the hull's interior and V - E + F = 2 with each edge on exactly two faces; the winding flags and the
// polygon list; the vertex limit; an inflated cube is the cube grown by the skin width; the cropped hulls of
// 200 random clouds end inside every cropping plane within hullPlaneEpsilon; the unit-cube polyhedron passes
// the check, a plane under it gives a copy and a plane through it a closed cap; two threads cooking
// different hulls at once get what one thread alone gets.
#include "HullTestClouds.h"
#include "core/threads/Thread.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ConvexHullComputation.h"
#include "physics-sdk/foundation/cooking/HullPolyhedron.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace vireo::physicssdk {

namespace {

// A triangle mesh copied out of a HullResult, with its faces as index triples.
struct HullTestMesh {
    std::vector<Vector3> vertices;
    std::vector<std::array<uint32_t, 3>> faces;
};

HullTestMesh hullTestMeshOf(const HullResult& r) {
    HullTestMesh m;
    m.vertices.assign(r.outputVertices, r.outputVertices + r.outputVertexCount);
    const uint32_t stride = r.isPolygonList != 0 ? 4 : 3;
    for (uint32_t f = 0; f < r.faceCount; ++f) {
        const uint32_t* w = r.indices + stride * f + (stride - 3);
        m.faces.push_back({w[0], w[1], w[2]});
    }
    return m;
}

// The outward normal of a face in double precision, unnormalised.
std::array<double, 3> hullTestFaceNormal(const HullTestMesh& m, const std::array<uint32_t, 3>& f) {
    const Vector3& a = m.vertices[f[0]];
    const Vector3& b = m.vertices[f[1]];
    const Vector3& c = m.vertices[f[2]];
    const double ux = double(b.x) - a.x, uy = double(b.y) - a.y, uz = double(b.z) - a.z;
    const double vx = double(c.x) - a.x, vy = double(c.y) - a.y, vz = double(c.z) - a.z;
    return {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
}

// Height of p above the plane of face f (positive outside).
double hullTestHeight(const HullTestMesh& m, const std::array<uint32_t, 3>& f, const Vector3& p) {
    const auto n = hullTestFaceNormal(m, f);
    const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (len == 0.0) {
        return 0.0;
    }
    const Vector3& a = m.vertices[f[0]];
    return ((double(p.x) - a.x) * n[0] + (double(p.y) - a.y) * n[1] + (double(p.z) - a.z) * n[2]) / len;
}

double hullTestDiagonal(const std::vector<Vector3>& points) {
    double lo[3] = {1e30, 1e30, 1e30}, hi[3] = {-1e30, -1e30, -1e30};
    for (const Vector3& p : points) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], double(p[k]));
            hi[k] = std::max(hi[k], double(p[k]));
        }
    }
    return std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                     (hi[2] - lo[2]) * (hi[2] - lo[2]));
}

// Every edge is used once in each direction (a closed, consistently wound surface); V - E + F.
int hullTestEuler(const HullTestMesh& m, bool& closed) {
    std::map<std::pair<uint32_t, uint32_t>, int> directed;
    for (const auto& f : m.faces) {
        for (int k = 0; k < 3; ++k) {
            ++directed[{f[k], f[(k + 1) % 3]}];
        }
    }
    closed = true;
    for (const auto& [edge, uses] : directed) {
        const auto back = directed.find({edge.second, edge.first});
        closed = closed && uses == 1 && back != directed.end() && back->second == 1;
    }
    std::set<uint32_t> used;
    for (const auto& f : m.faces) {
        used.insert(f.begin(), f.end());
    }
    return static_cast<int>(used.size()) - static_cast<int>(directed.size() / 2) +
           static_cast<int>(m.faces.size());
}

// Checks the hull of a cloud: closed, genus 0, inside within tolerance, outward faces, vertices from
// the input.
void hullTestExpectSound(const std::vector<Vector3>& cloud, const HullResult& r, bool verticesFromInput) {
    const HullTestMesh m = hullTestMeshOf(r);
    ASSERT_GE(m.faces.size(), 4u);
    bool closed = false;
    EXPECT_EQ(hullTestEuler(m, closed), 2);
    EXPECT_TRUE(closed);
    const double diagonal = hullTestDiagonal(cloud);
    // The growth stops at points less than the computation's epsilon above every face; the probes' tilt
    // may drop a point of a nearly flat patch, which lies a little further in.
    const double tolerance = diagonal * kHullEpsilonScale * 3.0 + 1e-6;
    double worst = -1e30;
    for (const Vector3& p : cloud) {
        for (const auto& f : m.faces) {
            worst = std::max(worst, hullTestHeight(m, f, p));
        }
    }
    EXPECT_LE(worst, tolerance);
    // Outward: the mean of the hull's vertices is below every face.
    double c[3] = {0, 0, 0};
    for (const Vector3& v : m.vertices) {
        c[0] += v.x / m.vertices.size();
        c[1] += v.y / m.vertices.size();
        c[2] += v.z / m.vertices.size();
    }
    for (const auto& f : m.faces) {
        EXPECT_LT(hullTestHeight(m, f, Vector3{float(c[0]), float(c[1]), float(c[2])}), 0.0);
    }
    if (verticesFromInput) {
        // The clean-up scales the cloud into its unit box and back, which may move a point by an ulp.
        for (const Vector3& v : m.vertices) {
            const double slack = 1e-6 * (std::fabs(v.x) + std::fabs(v.y) + std::fabs(v.z)) + 1e-9;
            const bool found = std::any_of(cloud.begin(), cloud.end(), [&](const Vector3& p) {
                return std::fabs(double(p.x) - v.x) <= slack && std::fabs(double(p.y) - v.y) <= slack &&
                       std::fabs(double(p.z) - v.z) <= slack;
            });
            EXPECT_TRUE(found) << v.x << " " << v.y << " " << v.z;
        }
    }
}

HullRequest hullTestRequest(const std::vector<Vector3>& cloud, uint32_t flags) {
    HullRequest request;
    request.flags = flags;
    request.vertexCount = static_cast<uint32_t>(cloud.size());
    request.vertices = cloud.data();
    request.vertexStrideBytes = sizeof(Vector3);
    request.normalEpsilon = kHullEpsilonScale;
    request.maxVertices = 4096;
    return request;
}

} // namespace

class ConvexHullTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
    }
    void TearDown() override {
        EXPECT_TRUE(m_stream.assertions.empty())
            << m_stream.assertions.front().message << " line " << m_stream.assertions.front().line;
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

TEST_F(ConvexHullTest, RandomCloudsGiveClosedOutwardHullsHoldingEveryPoint) {
    const std::vector<HullTestCloud> clouds = hullTestRandomClouds();
    for (size_t i = 0; i < clouds.size(); ++i) {
        const std::vector<Vector3>& cloud = clouds[i].points;
        HullResult result;
        ASSERT_EQ(computeConvexHull(hullTestRequest(cloud, kHullTriangles), result), 0u) << "cloud " << i;
        SCOPED_TRACE(testing::Message()
                     << "cloud " << i << " " << clouds[i].name << " points " << cloud.size());
        hullTestExpectSound(cloud, result, true);
        releaseHullResult(result);
        if (HasFailure()) {
            return;
        }
    }
}

namespace {

// The box the clean-up puts around a flat or tiny cloud: centre c of the cloud's box, corners c +/- d
// with d its extents, a flat extent replaced by a twentieth of the smallest usable one.
std::vector<Vector3> hullTestFlatBox(const std::vector<Vector3>& cloud) {
    float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
    for (const Vector3& p : cloud) {
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], p[k]);
            hi[k] = std::max(hi[k], p[k]);
        }
    }
    float d[3], c[3], smallest = 1e30f;
    for (int k = 0; k < 3; ++k) {
        d[k] = hi[k] - lo[k];
        c[k] = lo[k] + d[k] * 0.5f;
        if (d[k] >= kHullMinExtent) {
            smallest = std::min(smallest, d[k]);
        }
    }
    for (float& e : d) {
        e = smallest == 1e30f ? kHullTinyBoxExtent : (e < kHullMinExtent ? smallest * kHullFlatBoxFactor : e);
    }
    std::vector<Vector3> out;
    for (int i = 0; i < 8; ++i) {
        out.push_back(Vector3{c[0] + ((i & 1) ? d[0] : -d[0]), c[1] + ((i & 2) ? d[1] : -d[1]),
                              c[2] + ((i & 4) ? d[2] : -d[2])});
    }
    return out;
}

struct HullSpecialCase {
    const char* name;
    std::vector<Vector3> cloud;
    uint32_t vertices;
    uint32_t faces;
    bool flatBox; // the hull is the box around a flat or tiny cloud
};

std::vector<HullSpecialCase> hullSpecialCases() {
    std::vector<HullSpecialCase> cases;
    std::vector<Vector3> cube = hullTestCubeCorners(2.0f);
    std::vector<Vector3> cubeWithInside = cube;
    std::mt19937 random(7);
    std::uniform_real_distribution<float> inside(0.1f, 1.9f);
    for (int i = 0; i < 50; ++i) {
        cubeWithInside.push_back(Vector3{inside(random), inside(random), inside(random)});
    }
    std::vector<Vector3> duplicated;
    for (int r = 0; r < 3; ++r) {
        duplicated.insert(duplicated.end(), cube.begin(), cube.end());
    }
    // Copies moved by under the weld distance of the cube's unit box (0.001 of its 2-unit extent).
    std::vector<Vector3> nearDuplicates = cube;
    std::uniform_real_distribution<float> jitter(-0.0019f, 0.0019f);
    for (int r = 0; r < 4; ++r) {
        for (const Vector3& p : cube) {
            nearDuplicates.push_back(
                Vector3{p.x + jitter(random), p.y + jitter(random), p.z + jitter(random)});
        }
    }
    std::vector<Vector3> flat;
    for (int i = 0; i < 30; ++i) {
        flat.push_back(Vector3{inside(random), inside(random) * 3.0f, 5.0f});
    }
    cases.push_back({"cube", cube, 8, 12, false});
    cases.push_back({"cube with inner points", cubeWithInside, 8, 12, false});
    cases.push_back({"cube corners three times each", duplicated, 8, 12, false});
    cases.push_back({"cube corners with copies closer than the weld distance", nearDuplicates, 8, 12, false});
    cases.push_back({"tetrahedron", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 4, 4, false});
    cases.push_back({"tetrahedron reversed", {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, 4, 4, false});
    cases.push_back({"flat cloud", flat, 8, 12, true});
    cases.push_back({"two points", {{1, 2, 3}, {2, 4, 7}}, 8, 12, true});
    cases.push_back({"two equal points", {{1, 2, 3}, {1, 2, 3}}, 8, 12, true});
    cases.push_back({"one point", {{-4, 0.5f, 9}}, 8, 12, true});
    return cases;
}

} // namespace

TEST_F(ConvexHullTest, SpecialSetsGiveTheirHulls) {
    for (const HullSpecialCase& c : hullSpecialCases()) {
        SCOPED_TRACE(c.name);
        HullResult result;
        ASSERT_EQ(computeConvexHull(hullTestRequest(c.cloud, kHullTriangles), result), 0u);
        EXPECT_EQ(result.isPolygonList, 0u);
        EXPECT_EQ(result.outputVertexCount, c.vertices);
        EXPECT_EQ(result.faceCount, c.faces);
        EXPECT_EQ(result.indexCount, 3 * c.faces);
        const std::vector<Vector3> box = c.flatBox ? hullTestFlatBox(c.cloud) : c.cloud;
        hullTestExpectSound(box, result, true);
        releaseHullResult(result);
    }
}

TEST_F(ConvexHullTest, TheWindingFlagsReverseFacesAndThePolygonListCountsEachFace) {
    std::mt19937 random(99);
    const std::vector<Vector3> cloud = hullTestRandomCloud(random, 1, 80);
    HullResult plain, reversed, polygons, reversedPolygons;
    ASSERT_EQ(computeConvexHull(hullTestRequest(cloud, kHullTriangles), plain), 0u);
    ASSERT_EQ(computeConvexHull(hullTestRequest(cloud, kHullTriangles | kHullReverseOrder), reversed), 0u);
    ASSERT_EQ(computeConvexHull(hullTestRequest(cloud, 0), polygons), 0u);
    ASSERT_EQ(computeConvexHull(hullTestRequest(cloud, kHullReverseOrder), reversedPolygons), 0u);
    ASSERT_EQ(plain.faceCount, reversed.faceCount);
    ASSERT_EQ(plain.faceCount, polygons.faceCount);
    ASSERT_EQ(plain.faceCount, reversedPolygons.faceCount);
    EXPECT_EQ(polygons.isPolygonList, 1u);
    EXPECT_EQ(polygons.indexCount, 4 * plain.faceCount);
    for (uint32_t f = 0; f < plain.faceCount; ++f) {
        const uint32_t* t = plain.indices + 3 * f;
        const uint32_t* r = reversed.indices + 3 * f;
        const uint32_t* p = polygons.indices + 4 * f;
        const uint32_t* q = reversedPolygons.indices + 4 * f;
        EXPECT_EQ(r[0], t[2]);
        EXPECT_EQ(r[1], t[1]);
        EXPECT_EQ(r[2], t[0]);
        EXPECT_EQ(p[0], 3u);
        EXPECT_EQ(p[1], t[0]);
        EXPECT_EQ(p[2], t[1]);
        EXPECT_EQ(p[3], t[2]);
        EXPECT_EQ(q[0], 3u);
        EXPECT_EQ(q[1], t[2]);
        EXPECT_EQ(q[3], t[0]);
    }
    for (HullResult* r : {&plain, &reversed, &polygons, &reversedPolygons}) {
        releaseHullResult(*r);
    }
}

TEST_F(ConvexHullTest, AVertexLimitOfFiveAddsAtMostOneVertexToTheTetrahedron) {
    std::mt19937 random(5);
    const std::vector<Vector3> cloud = hullTestRandomCloud(random, 2, 200);
    HullRequest request = hullTestRequest(cloud, kHullTriangles);
    request.maxVertices = 5;
    HullResult result;
    ASSERT_EQ(computeConvexHull(request, result), 0u);
    EXPECT_GE(result.outputVertexCount, 4u);
    EXPECT_LE(result.outputVertexCount, 5u);
    EXPECT_EQ(result.faceCount, 2 * result.outputVertexCount - 4);
    releaseHullResult(result);
}

TEST_F(ConvexHullTest, NoPointsOrACoplanarTiltedCloudFailAndLeaveTheResultAlone) {
    std::vector<Vector3> tiltedPoints;
    for (int i = 0; i < 20; ++i) {
        const float u = float(i % 5), v = float(i / 5);
        tiltedPoints.push_back(Vector3{u, v, u + v}); // on the plane z = x + y, every extent nonzero
    }
    const std::vector<Vector3> none;
    const std::vector<Vector3>& tilted = tiltedPoints;
    for (const std::vector<Vector3>* cloud : {&none, &tilted}) {
        HullResult result;
        result.faceCount = 77;
        EXPECT_EQ(computeConvexHull(hullTestRequest(*cloud, kHullTriangles), result), 1u);
        EXPECT_EQ(result.faceCount, 77u);
        EXPECT_EQ(result.indices, nullptr);
        EXPECT_EQ(result.outputVertices, nullptr);
    }
}

TEST_F(ConvexHullTest, AnInflatedCubeIsTheCubeGrownByTheSkinWidth) {
    for (float skin : {0.05f, 0.25f, 1.0f}) {
        SCOPED_TRACE(skin);
        const std::vector<Vector3> cube = hullTestCubeCorners(2.0f);
        HullRequest request = hullTestRequest(cube, kHullTriangles | kHullUseSkinWidth);
        request.skinWidth = skin;
        HullResult result;
        ASSERT_EQ(computeConvexHull(request, result), 0u);
        EXPECT_EQ(result.outputVertexCount, 8u);
        EXPECT_EQ(result.faceCount, 12u);
        for (uint32_t i = 0; i < result.outputVertexCount; ++i) {
            const Vector3& v = result.outputVertices[i];
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(std::fabs(v[k] - 1.0f), 1.0f + skin, 1e-4f);
            }
        }
        std::vector<Vector3> grown;
        for (const Vector3& p : cube) {
            grown.push_back(Vector3{(p.x - 1.0f) * (1.0f + skin) + 1.0f, (p.y - 1.0f) * (1.0f + skin) + 1.0f,
                                    (p.z - 1.0f) * (1.0f + skin) + 1.0f});
        }
        hullTestExpectSound(grown, result, false);
        releaseHullResult(result);
    }
}

// Every cropped hull of 200 small random clouds lies inside every cropping plane within hullPlaneEpsilon
// (clouds with more planes than the crop limit are left out: only the limit's worth are applied). Among
// them: crops whose cap turns inward at a vertex just under the plane (made again with a narrower band;
// clouds 0, 3, 13, 15 and 24 stuck out by 6 to 40 times the tolerance when the crop stopped there);
// planes that no vertex is over by more than the tolerance, whose crop is a copy (clouds 7 and 84 chose
// one again and again until the crops ran out); and crops whose check failed on a corner within the
// tolerance of straight, turned by rounding (clouds 99, 116, 136, 148, 158 and 161 stopped there).
TEST_F(ConvexHullTest, EveryCroppedHullLiesInsideEveryCroppingPlane) {
    std::mt19937 random(4242);
    int checked = 0;
    for (int i = 0; i < 200; ++i) {
        const std::vector<Vector3> cloud = hullTestRandomCloud(random, i % 3, 6 + random() % 20);
        const float skin = 0.01f + 0.2f * float(random() % 100) / 100.0f;
        SCOPED_TRACE(i);
        HullArray<Plane> planes;
        ASSERT_TRUE(computeHullPlanes(cloud.data(), uint32_t(cloud.size()), 4096, planes, kHullBevelAngle));
        // A hull of more planes than the crop budget is cropped by all of them here, so that every plane
        // is a cropping plane.
        const uint32_t budget = std::max<uint32_t>(kHullMaxCropPlanes, planes.count);
        ++checked;
        const std::vector<Plane> original(planes.data, planes.data + planes.count);
        InflatedHull hull;
        ASSERT_TRUE(cropHullFromPlanes(cloud.data(), uint32_t(cloud.size()), planes.data, planes.count,
                                       budget, skin, hull));
        double worst = -1e30;
        for (uint32_t v = 0; v < hull.vertexCount; ++v) {
            for (const Plane& p : original) {
                const Vector3& q = hull.vertices[v];
                worst = std::max(worst, double(p.normal.x) * q.x + double(p.normal.y) * q.y +
                                            double(p.normal.z) * q.z + double(p.d) - skin);
            }
        }
        EXPECT_LE(worst, hullPlaneEpsilon) << worst / hullPlaneEpsilon << " times the tolerance";
        hullFree(hull.vertices);
        hullFree(hull.polygons);
        planes.release();
    }
    EXPECT_EQ(checked, 200);
}

TEST_F(ConvexHullTest, ThePolyhedronCropKeepsWhatIsUnderThePlaneAndClosesItsCap) {
    MutexLock lock(hullCookingLock());
    hullPlaneEpsilon = 1e-5f;
    HullPolyhedron* cube = makeUnitCubePolyhedron();
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(checkPolyhedron(*cube), 1);
    struct CropCase {
        const char* name;
        Plane plane;
        uint32_t vertices, edges, facets;
    };
    const float s = 1.0f / std::sqrt(3.0f);
    const CropCase cases[] = {
        {"a plane above everything", {{0, 0, 1}, -2.0f}, 8, 24, 6},
        {"a plane through the middle", {{0, 0, 1}, -0.5f}, 8, 24, 6},
        {"a corner cut off", {{s, s, s}, -2.5f * s}, 10, 30, 7},
        {"a plane through three corners", {{s, s, s}, -2.0f * s}, 7, 24, 7},
        {"a tilted cut through four faces", {{0.3f, 0.0f, 0.9539392f}, -0.7f}, 8, 24, 6},
    };
    for (const CropCase& c : cases) {
        SCOPED_TRACE(c.name);
        HullPolyhedron* cut = cropPolyhedron(*cube, c.plane);
        ASSERT_NE(cut, nullptr);
        EXPECT_EQ(checkPolyhedron(*cut), 1);
        EXPECT_EQ(cut->vertices.count, c.vertices);
        EXPECT_EQ(cut->edges.count, c.edges);
        EXPECT_EQ(cut->facets.count, c.facets);
        EXPECT_EQ(int(cut->vertices.count) - int(cut->edges.count / 2) + int(cut->facets.count), 2);
        for (uint32_t v = 0; v < cut->vertices.count; ++v) {
            EXPECT_LE(c.plane.distanceTo(cut->vertices.data[v]), hullPlaneEpsilon);
        }
        destroyPolyhedron(cut);
    }
    destroyPolyhedron(cube);
}

namespace {

struct HullThreadJob {
    std::vector<Vector3> cloud;
    uint32_t flags;
    std::vector<std::vector<uint32_t>> indices;
    std::vector<std::vector<float>> vertices;
};

void hullThreadCook(HullThreadJob& job, int rounds) {
    for (int r = 0; r < rounds; ++r) {
        HullRequest request = hullTestRequest(job.cloud, job.flags);
        request.skinWidth = 0.1f;
        HullResult result;
        if (computeConvexHull(request, result) != 0) {
            job.indices.push_back({});
            continue;
        }
        job.indices.emplace_back(result.indices, result.indices + result.indexCount);
        const float* f = &result.outputVertices[0].x;
        job.vertices.emplace_back(f, f + 3 * result.outputVertexCount);
        releaseHullResult(result);
    }
}

uint32_t hullThreadEntry(void* data) {
    hullThreadCook(*static_cast<HullThreadJob*>(data), 6);
    return 0;
}

} // namespace

TEST_F(ConvexHullTest, TwoThreadsCookingDifferentHullsGetWhatOneThreadGets) {
    std::mt19937 random(31);
    HullThreadJob jobs[2] = {
        {hullTestRandomCloud(random, 1, 400), kHullTriangles, {}, {}},
        {hullTestRandomCloud(random, 0, 300), kHullTriangles | kHullUseSkinWidth, {}, {}}};
    HullThreadJob alone[2] = {{jobs[0].cloud, jobs[0].flags, {}, {}}, {jobs[1].cloud, jobs[1].flags, {}, {}}};
    hullThreadCook(alone[0], 1);
    hullThreadCook(alone[1], 1);
    ASSERT_FALSE(alone[0].indices[0].empty());
    ASSERT_FALSE(alone[1].indices[0].empty());
    Thread threads[2];
    for (int i = 0; i < 2; ++i) {
        threads[i].run(hullThreadEntry, &jobs[i], 0, -1);
    }
    for (Thread& t : threads) {
        t.waitForExit(false);
    }
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(jobs[i].indices.size(), 6u);
        for (size_t r = 0; r < jobs[i].indices.size(); ++r) {
            EXPECT_EQ(jobs[i].indices[r], alone[i].indices[0]) << "thread " << i << " round " << r;
            EXPECT_EQ(jobs[i].vertices[r], alone[i].vertices[0]) << "thread " << i << " round " << r;
        }
    }
}

} // namespace vireo::physicssdk
