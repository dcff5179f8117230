// The convex mesh core: on the 200 random hulls of the hull tests, the hill climb from any start reaches a
// vertex as far along the direction as a scan of every vertex finds, and projectOnAxis at a random pose
// equals the scanned interval of the placed vertices (hulls above 32 vertices through their support map,
// smaller ones by the scan); the climb's own rules on a hand-made adjacency (an extreme start stays after one
// pass, equal neighbours keep the first met, missing inputs refuse); an empty core's projection keeps its
// start values swapped; the typed accessors, the copied descriptor and the mass information of a cooked cube
// (null for the no-mass marker); and the table of damaged CVXM streams: cuts at every chunk boundary, the
// byte-order byte, a wrong tag, versions 0 and all ones, the mass NaN; versions 1 and 2, the no-mass marker
// and -0, which load; a hull of no vertices, adjacency neighbours equal to the vertex count and to 255, a
// neighbour range past the neighbour list, support-map seeds out of range, a polygon corner out of range and
// a triangle count past the data: each refused one reports code 4 (a wrong tag reports nothing), keeps
// nothing and frees everything it took; and the support map of a small hull, always there in version 1 and
// never in 2.
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/foundation/CookedStreamFormat.h"
#include "physics-sdk/foundation/CookingTestFixture.h"
#include "physics-sdk/foundation/HullTestClouds.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/foundation/cooking/HullValencies.h"
#include "physics-sdk/foundation/cooking/SupportMap.h"
#include "physics-sdk/lowlevel/ContactWorkspace.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"
#include "support/CookedDamageTable.h"
#include "support/PhysicsByteStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace vireo::physicssdk {

namespace {

float coreTestDot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

std::vector<uint8_t> coreTestCook(const std::vector<Vector3>& points) {
    MeshDescription d;
    d.vertexCount = static_cast<uint32_t>(points.size());
    d.pointStride = sizeof(Vector3);
    d.points = points.data();
    d.flags = kConvexFlagComputeHull;
    PhysicsByteStream stream;
    if (!cookConvexMesh(d, stream)) {
        return {};
    }
    return stream.bytes;
}

bool coreTestLoad(ConvexMeshCore& core, const std::vector<uint8_t>& bytes) {
    PhysicsByteStream stream;
    stream.bytes = bytes;
    return core.load(stream);
}

// n points spread evenly over a sphere of radius r: every one is a hull vertex.
std::vector<Vector3> coreTestSpherePoints(uint32_t n, float r) {
    std::vector<Vector3> out;
    const double golden = 3.14159265358979 * (3.0 - std::sqrt(5.0));
    for (uint32_t i = 0; i < n; ++i) {
        const double y = 1.0 - 2.0 * (i + 0.5) / n;
        const double radius = std::sqrt(1.0 - y * y);
        const double phi = golden * i;
        out.push_back(
            Vector3{float(r * radius * std::cos(phi)), float(r * y), float(r * radius * std::sin(phi))});
    }
    return out;
}

Vector3 coreTestRandomUnit(std::mt19937& random) {
    std::normal_distribution<float> normal(0.0f, 1.0f);
    for (;;) {
        const Vector3 v{normal(random), normal(random), normal(random)};
        const float length = std::sqrt(coreTestDot(v, v));
        if (length > 1e-3f) {
            return Vector3{v.x / length, v.y / length, v.z / length};
        }
    }
}

// A rotation about a random unit axis (Rodrigues' formula, row-major) and a random translation.
Matrix3x4 coreTestRandomPose(std::mt19937& random) {
    std::uniform_real_distribution<float> angle(-3.1f, 3.1f);
    std::uniform_real_distribution<float> offset(-50.0f, 50.0f);
    const Vector3 k = coreTestRandomUnit(random);
    const float a = angle(random);
    const float c = std::cos(a), s = std::sin(a), t = 1.0f - c;
    Matrix3x4 pose;
    pose.rotation.setElements(t * k.x * k.x + c, t * k.x * k.y - s * k.z, t * k.x * k.z + s * k.y,
                              t * k.x * k.y + s * k.z, t * k.y * k.y + c, t * k.y * k.z - s * k.x,
                              t * k.x * k.z - s * k.y, t * k.y * k.z + s * k.x, t * k.z * k.z + c);
    pose.translation.set(offset(random), offset(random), offset(random));
    return pose;
}

// The largest projection over every vertex.
float coreTestScanMaximum(const ConvexHullData& hull, const Vector3& direction) {
    float best = -std::numeric_limits<float>::max();
    for (uint32_t v = 0; v < hull.vertexCount; ++v) {
        best = std::max(best, coreTestDot(hull.vertices[v], direction));
    }
    return best;
}

} // namespace

// Cooking and the low-level layer (whose workspace holds the climbs' stamps) both started.
class ConvexMeshCoreTest : public CookingTestFixture {
protected:
    void SetUp() override {
        CookingTestFixture::SetUp();
        initializeLowLevelLayer(lowleveltest::countingLayerDescriptor());
    }
    void TearDown() override {
        shutdownLowLevelLayer();
        CookingTestFixture::TearDown();
    }
};

TEST_F(ConvexMeshCoreTest, ClimbAndProjectionEqualAScanOfEveryVertexOnRandomHulls) {
    std::mt19937 random(110107);
    uint32_t mapped = 0, scanned = 0;
    for (const HullTestCloud& cloud : hullTestRandomClouds()) {
        const std::vector<uint8_t> bytes = coreTestCook(cloud.points);
        if (bytes.empty()) {
            continue; // a hull past the 255 vertices a cooked hull may have
        }
        ConvexMeshCore core;
        ASSERT_TRUE(coreTestLoad(core, bytes)) << cloud.name;
        const ConvexHullData& hull = core.hull();
        (core.cooked().supportMap != nullptr ? mapped : scanned) += 1;
        std::vector<uint32_t> stamps(hull.vertexCount, 0);
        ContactWorkspace workspace;
        float extent = 0.0f;
        for (uint32_t v = 0; v < hull.vertexCount; ++v) {
            extent = std::max(extent, std::sqrt(coreTestDot(hull.vertices[v], hull.vertices[v])));
        }
        for (uint32_t trial = 0; trial < 20; ++trial) {
            const Vector3 direction = coreTestRandomUnit(random);
            uint32_t vertex = random() % hull.vertexCount;
            ASSERT_TRUE(hullHillClimb(vertex, direction, hull.vertices, &core.cooked().valencies, trial + 1,
                                      stamps.data()));
            ASSERT_LT(vertex, hull.vertexCount);
            EXPECT_EQ(coreTestDot(hull.vertices[vertex], direction), coreTestScanMaximum(hull, direction))
                << cloud.name << " trial " << trial;

            const Matrix3x4 pose = coreTestRandomPose(random);
            float minimum = 0.0f, maximum = 0.0f;
            core.projectOnAxis(workspace, minimum, maximum, direction, pose);
            float low = std::numeric_limits<float>::max(), high = -low;
            for (uint32_t v = 0; v < hull.vertexCount; ++v) {
                Vector3 world;
                pose.transformPointInto(hull.vertices[v], world);
                low = std::min(low, coreTestDot(world, direction));
                high = std::max(high, coreTestDot(world, direction));
            }
            const float tolerance = 1e-5f * (extent + 100.0f);
            EXPECT_NEAR(minimum, low, tolerance) << cloud.name << " trial " << trial;
            EXPECT_NEAR(maximum, high, tolerance) << cloud.name << " trial " << trial;
        }
    }
    EXPECT_GT(mapped, 20u);
    EXPECT_GT(scanned, 20u);
}

namespace {

// A hand-made adjacency over the test's own arrays, let go before the record's destructor runs.
struct CoreTestAdjacency {
    HullValencies valencies;
    std::vector<ValencyRecord> records;
    std::vector<uint8_t> neighbours;

    explicit CoreTestAdjacency(const std::vector<std::vector<uint8_t>>& lists) {
        for (const std::vector<uint8_t>& list : lists) {
            records.push_back(ValencyRecord{uint16_t(list.size()), uint16_t(neighbours.size())});
            neighbours.insert(neighbours.end(), list.begin(), list.end());
        }
        valencies.vertexCount = static_cast<uint32_t>(lists.size());
        valencies.adjacencyCount = static_cast<uint32_t>(neighbours.size());
        valencies.valencyRecords = records.data();
        valencies.adjacentVertices = neighbours.data();
    }
    ~CoreTestAdjacency() {
        valencies.valencyRecords = nullptr;
        valencies.adjacentVertices = nullptr;
    }
};

} // namespace

TEST_F(ConvexMeshCoreTest, TheClimbKeepsAnExtremeStartAndTheFirstOfEqualNeighbours) {
    // A square of four corners around the origin, each joined to its two sides, and a centre vertex 4
    // joined to all four.
    const Vector3 vertices[5] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 0}};
    CoreTestAdjacency adjacency({{1, 3, 4}, {0, 2, 4}, {1, 3, 4}, {0, 2, 4}, {0, 1, 2, 3}});
    uint32_t stamps[5] = {0, 0, 0, 0, 0};

    // Vertex 0 is already the farthest along +x: it stays, and only it and its neighbours are marked.
    uint32_t start = 0;
    ASSERT_TRUE(hullHillClimb(start, Vector3{1, 0, 0}, vertices, &adjacency.valencies, 7, stamps));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(stamps[0], 7u);
    EXPECT_EQ(stamps[1], 7u);
    EXPECT_EQ(stamps[3], 7u);
    EXPECT_EQ(stamps[4], 7u);
    EXPECT_EQ(stamps[2], 0u);

    // From the centre along (1, 1, 0) vertices 0 and 1 project equally: the first listed wins.
    start = 4;
    ASSERT_TRUE(hullHillClimb(start, Vector3{1, 1, 0}, vertices, &adjacency.valencies, 8, stamps));
    EXPECT_EQ(start, 0u);
    CoreTestAdjacency reversed({{1, 3, 4}, {0, 2, 4}, {1, 3, 4}, {0, 2, 4}, {1, 0, 2, 3}});
    start = 4;
    ASSERT_TRUE(hullHillClimb(start, Vector3{1, 1, 0}, vertices, &reversed.valencies, 9, stamps));
    EXPECT_EQ(start, 1u);

    // Missing inputs refuse and leave the start.
    start = 4;
    EXPECT_FALSE(hullHillClimb(start, Vector3{1, 0, 0}, nullptr, &adjacency.valencies, 10, stamps));
    EXPECT_FALSE(hullHillClimb(start, Vector3{1, 0, 0}, vertices, nullptr, 10, stamps));
    EXPECT_FALSE(hullHillClimb(start, Vector3{1, 0, 0}, vertices, &adjacency.valencies, 10, nullptr));
    HullValencies empty;
    EXPECT_FALSE(hullHillClimb(start, Vector3{1, 0, 0}, vertices, &empty, 10, stamps));
    EXPECT_EQ(start, 4u);
}

TEST_F(ConvexMeshCoreTest, AnEmptyCoreProjectsToItsStartValuesSwapped) {
    ConvexMeshCore core;
    ContactWorkspace workspace;
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.set(1.0f, 2.0f, 3.0f);
    float minimum = 0.0f, maximum = 0.0f;
    core.projectOnAxis(workspace, minimum, maximum, Vector3{0, 0, 1}, pose);
    EXPECT_EQ(minimum, -std::numeric_limits<float>::max() + 3.0f);
    EXPECT_EQ(maximum, std::numeric_limits<float>::max() + 3.0f);
}

TEST_F(ConvexMeshCoreTest, ACookedCubeAnswersItsArraysDescriptorAndMass) {
    const float side = 2.0f;
    ConvexMeshCore core;
    ASSERT_TRUE(coreTestLoad(core, coreTestCook(hullTestCubeCorners(side))));
    ASSERT_TRUE(core.isLoaded());
    ASSERT_NE(core.lowLevelGeometry(), nullptr);
    const ConvexHullData& hull = core.hull();
    EXPECT_EQ(hull.vertexCount, 8u);

    struct Row {
        uint32_t type, count;
        const void* base;
        uint32_t format, stride;
    };
    const Row rows[] = {
        {kConvexArrayTriangles, hull.triangleCount, hull.triangles, kConvexFormatIntegers, 12},
        {kConvexArrayVertices, 8, hull.vertices, kConvexFormatFloats, 12},
        {kConvexArrayVertexNormals, 8, hull.vertexNormals, kConvexFormatFloats, 12},
        {kConvexArrayHullVertices, 8, hull.vertices, kConvexFormatFloats, 12},
        {kConvexArrayHullPolygons, 6, hull.polygons, kConvexFormatPacked, 0},
        {5, 0, nullptr, 0, 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(core.getCount(kConvexSelectorMesh, row.type), row.count) << row.type;
        EXPECT_EQ(core.getBase(kConvexSelectorMesh, row.type), row.base) << row.type;
        EXPECT_EQ(core.getFormat(kConvexSelectorMesh, row.type), row.format) << row.type;
        EXPECT_EQ(core.getStride(kConvexSelectorMesh, row.type), row.stride) << row.type;
        EXPECT_EQ(core.getCount(1, row.type), 0u);
        EXPECT_EQ(core.getBase(1, row.type), nullptr);
        EXPECT_EQ(core.getFormat(1, row.type), 0u);
        EXPECT_EQ(core.getStride(1, row.type), 0u);
    }
    EXPECT_EQ(hull.triangleCount, 12u);

    HullMeshDescriptor descriptor;
    descriptor.flags = 5;
    ASSERT_TRUE(core.copyDescriptor(descriptor));
    EXPECT_EQ(descriptor.pointCount, 8u);
    EXPECT_EQ(descriptor.triangleCount, 12u);
    EXPECT_EQ(descriptor.pointStride, 12u);
    EXPECT_EQ(descriptor.triangleStride, 12u);
    EXPECT_EQ(descriptor.points, hull.vertices);
    EXPECT_EQ(descriptor.triangles, hull.triangles);
    EXPECT_EQ(descriptor.flags, 0u);

    ConvexMassInformation mass;
    ASSERT_EQ(core.getMassInformation(mass), &mass);
    const float volume = side * side * side;
    EXPECT_NEAR(mass.mass, volume, 1e-4f);
    const float moment = volume * (2.0f * side * side) / 12.0f;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(mass.inertia[3 * r + c], r == c ? moment : 0.0f, 1e-4f);
        }
        EXPECT_NEAR(mass.centerOfMass[r], side / 2.0f, 1e-5f);
    }
    EXPECT_FLOAT_EQ(core.geometricCenter(), side * kToleranceFactor);

    core.releaseData();
    EXPECT_FALSE(core.isLoaded());
    EXPECT_EQ(core.lowLevelGeometry(), nullptr);
    EXPECT_EQ(core.getMassInformation(mass), nullptr);
}

TEST_F(ConvexMeshCoreTest, AVersionOneStreamCarriesASupportMapForEveryHullAndVersionTwoOnlyForLargeOnes) {
    for (const int32_t target : {kTestNativeTarget, kTestSwappedTarget}) {
        setTarget(target);
        const bool swap = target == kTestSwappedTarget;
        std::vector<uint8_t> cube = coreTestCook(hullTestCubeCorners(1.0f));
        ConvexMeshCore three;
        ASSERT_TRUE(coreTestLoad(three, cube));
        EXPECT_EQ(three.cooked().supportMap, nullptr);
        // The same stream as version 2 loads as it stands; as version 1 it lacks the support map it needs.
        std::vector<uint8_t> two = cube;
        testPut32(two, 8, 2, swap);
        ConvexMeshCore fromTwo;
        ASSERT_TRUE(coreTestLoad(fromTwo, two));
        EXPECT_EQ(fromTwo.cooked().supportMap, nullptr);
        std::vector<uint8_t> one = cube;
        testPut32(one, 8, 1, swap);
        ConvexMeshCore fromOne;
        m_stream.reports.clear();
        EXPECT_FALSE(coreTestLoad(fromOne, one));
        EXPECT_GE(reportsOf(kPhysicsErrorInternal), 1u);
        EXPECT_FALSE(fromOne.isLoaded());
        // With the cube's support map written after it, version 1 loads and its projections climb.
        HullSupportMap map(&three.hull());
        SupportMapSampler sampler(&map);
        ASSERT_TRUE(sampler.build(kSupportMapCookedSubdivision));
        PhysicsByteStream written;
        ASSERT_TRUE(sampler.save(written));
        one.insert(one.end(), written.bytes.begin(), written.bytes.end());
        ASSERT_TRUE(coreTestLoad(fromOne, one));
        ASSERT_NE(fromOne.cooked().supportMap, nullptr);
        ContactWorkspace workspace;
        Matrix3x4 pose;
        pose.rotation.setIdentity();
        pose.translation.set(0.0f, 0.0f, 5.0f);
        float minimum = 0.0f, maximum = 0.0f;
        fromOne.projectOnAxis(workspace, minimum, maximum, Vector3{0, 0, 1}, pose);
        EXPECT_EQ(minimum, 5.0f);
        EXPECT_EQ(maximum, 6.0f);
    }
}

// ---- damaged streams ----

namespace {

// Where the parts of a good CVXM stream start.
struct CoreTestImage {
    std::vector<uint8_t> bytes;
    bool swap = false;
    uint32_t vertices = 0;
    size_t clhl = 0, cvhl = 0, vale = 0, model = 0, bounds = 0, mass = 0, supm = 0, gaus = 0, corners = 0;
};

CoreTestImage coreTestImage(const std::vector<uint8_t>& bytes, bool swap, const ConvexHullData& hull) {
    CoreTestImage image;
    image.bytes = bytes;
    image.swap = swap;
    image.vertices = hull.vertexCount;
    image.clhl = testFindSubChunk(bytes, "CLHL");
    image.cvhl = testFindSubChunk(bytes, "CVHL");
    image.vale = testFindSubChunk(bytes, "VALE");
    // VALE: header, vertex count, neighbour count, largest valency, byte valencies, neighbour bytes.
    const uint32_t neighbours = testGet32(bytes, image.vale + 16, swap);
    image.model = image.vale + 24 + hull.vertexCount + neighbours;
    image.bounds = image.model + 4 + testGet32(bytes, image.model, swap);
    image.mass = image.bounds + 44;
    image.supm = testFindSubChunk(bytes, "SUPM", image.mass);
    image.gaus = testFindSubChunk(bytes, "GAUS", image.mass);
    // The polygon corner list: the loaded hull's corners as they stand in the hull sub-chunk.
    const uint32_t cornerCount = hull.cornerCount();
    for (size_t i = image.cvhl; i + cornerCount <= image.vale; ++i) {
        if (std::memcmp(&bytes[i], hull.polygonVertexIndices, cornerCount) == 0) {
            image.corners = i;
            break;
        }
    }
    return image;
}

enum class CoreTestOutcome { Loads, Refused, RefusedSilently };

struct CoreTestCase {
    std::string name;
    std::vector<uint8_t> bytes;
    CoreTestOutcome outcome;
};

std::vector<CoreTestCase> coreTestDamage(const CoreTestImage& m) {
    const bool s = m.swap;
    std::vector<CoreTestCase> cases;
    auto add = [&cases](const CookedDamageCase& c, CoreTestOutcome outcome) {
        cases.push_back({c.name, c.bytes, outcome});
    };
    for (const size_t cut : {size_t{12}, size_t{16}, m.clhl + 12, m.cvhl, m.vale, m.model, m.bounds, m.mass,
                             m.mass + 4, m.supm, m.gaus, m.bytes.size() - 1}) {
        cases.push_back({"cut at " + std::to_string(cut),
                         std::vector<uint8_t>(m.bytes.begin(), m.bytes.begin() + cut),
                         CoreTestOutcome::Refused});
    }
    add(cookedWithByte(m.bytes, 3, uint8_t(m.bytes[3] ^ 1), "byte-order byte flipped"),
        CoreTestOutcome::Refused);
    add(cookedWithByte(m.bytes, 7, 'Q', "wrong tag"), CoreTestOutcome::RefusedSilently);
    // Versions 1 and 2 read as 3 does for a hull of more than 32 vertices; 0 is obsolete, all ones unknown.
    for (const uint32_t version : {0u, 1u, 2u, 0xFFFFFFFFu}) {
        add(cookedWithU32(m.bytes, 8, version, s, "version " + std::to_string(version)),
            version == 1 || version == 2 ? CoreTestOutcome::Loads : CoreTestOutcome::Refused);
    }
    add(cookedWithF32(m.bytes, m.mass, std::numeric_limits<float>::quiet_NaN(), s, "mass NaN"),
        CoreTestOutcome::Refused);
    // The no-mass marker: the stream then carries no inertia and centre of mass.
    CookedDamageCase noMass = cookedWithF32(m.bytes, m.mass, -1.0f, s, "the no-mass marker");
    noMass.bytes.erase(noMass.bytes.begin() + long(m.mass + 4), noMass.bytes.begin() + long(m.mass + 52));
    add(noMass, CoreTestOutcome::Loads);
    add(cookedWithF32(m.bytes, m.mass, -0.0f, s, "mass -0"), CoreTestOutcome::Loads);
    add(cookedWithU32(m.bytes, m.cvhl + 12, 0, s, "a hull of no vertices"), CoreTestOutcome::Refused);
    const size_t firstNeighbour = m.vale + 24 + m.vertices;
    add(cookedWithByte(m.bytes, firstNeighbour, uint8_t(m.vertices), "a neighbour equal to the vertex count"),
        CoreTestOutcome::Refused);
    add(cookedWithByte(m.bytes, firstNeighbour, 255, "a neighbour of 255"), CoreTestOutcome::Refused);
    // The last vertex's valency grown: its neighbour range ends past the neighbour list.
    add(cookedWithByte(m.bytes, m.vale + 24 + m.vertices - 1,
                       uint8_t(m.bytes[m.vale + 24 + m.vertices - 1] + 3),
                       "a neighbour range past the neighbour list"),
        CoreTestOutcome::Refused);
    add(cookedWithByte(m.bytes, m.gaus + 20, uint8_t(m.vertices), "a smallest-side seed out of range"),
        CoreTestOutcome::Refused);
    add(cookedWithByte(m.bytes, m.bytes.size() - 1, 255, "a largest-side seed of 255"),
        CoreTestOutcome::Refused);
    add(cookedWithByte(m.bytes, m.corners, uint8_t(m.vertices), "a polygon corner out of range"),
        CoreTestOutcome::Refused);
    const uint32_t triangles = testGet32(m.bytes, m.cvhl + 16, s);
    add(cookedWithU32(m.bytes, m.cvhl + 16, triangles + 1, s, "one triangle more than stored"),
        CoreTestOutcome::Refused);
    add(cookedWithU32(m.bytes, m.cvhl + 16, 0x10000000u, s, "a triangle count past the data"),
        CoreTestOutcome::Refused);
    return cases;
}

} // namespace

TEST_F(ConvexMeshCoreTest, DamagedStreamsAreRefusedWithCodeFourAndNothingKept) {
    for (const int32_t target : {kTestNativeTarget, kTestSwappedTarget}) {
        setTarget(target);
        const bool swap = target == kTestSwappedTarget;
        const std::vector<uint8_t> good = coreTestCook(coreTestSpherePoints(40, 1.0f));
        ASSERT_FALSE(good.empty());
        ConvexMeshCore reference;
        ASSERT_TRUE(coreTestLoad(reference, good));
        ASSERT_NE(reference.cooked().supportMap, nullptr);
        ConvexMassInformation referenceMass;
        ASSERT_NE(reference.getMassInformation(referenceMass), nullptr);
        const CoreTestImage image = coreTestImage(good, swap, reference.hull());
        ASSERT_NE(image.gaus, std::string::npos);
        ASSERT_NE(image.corners, 0u);
        ASSERT_EQ(testGet32(good, image.vale + 20, swap) < 256, true);
        for (const CoreTestCase& c : coreTestDamage(image)) {
            const std::string what = c.name + (swap ? " (swapped)" : "");
            m_stream.reports.clear();
            const size_t live = m_allocator.liveBlocks();
            ConvexMeshCore core;
            const bool loaded = coreTestLoad(core, c.bytes);
            ConvexMassInformation mass;
            if (c.outcome == CoreTestOutcome::Loads) {
                EXPECT_TRUE(loaded) << what;
                EXPECT_TRUE(core.isLoaded()) << what;
                EXPECT_EQ(reportsOf(kPhysicsErrorInternal), 0u) << what;
                const bool marker = c.name == "the no-mass marker";
                EXPECT_EQ(core.getMassInformation(mass) == nullptr, marker) << what;
                if (c.name == "mass -0") {
                    EXPECT_EQ(mass.mass, 0.0f) << what;
                    EXPECT_TRUE(std::signbit(mass.mass)) << what;
                } else if (!marker) {
                    EXPECT_EQ(mass.mass, referenceMass.mass) << what;
                }
                continue;
            }
            EXPECT_FALSE(loaded) << what;
            EXPECT_FALSE(core.isLoaded()) << what;
            EXPECT_EQ(core.lowLevelGeometry(), nullptr) << what;
            EXPECT_EQ(core.hull().vertexCount, 0u) << what;
            EXPECT_EQ(core.cooked().supportMap, nullptr) << what;
            EXPECT_EQ(core.getMassInformation(mass), nullptr) << what;
            EXPECT_EQ(m_allocator.liveBlocks(), live) << what;
            if (c.outcome == CoreTestOutcome::Refused) {
                EXPECT_GE(reportsOf(kPhysicsErrorInternal), 1u) << what;
            } else {
                EXPECT_TRUE(m_stream.reports.empty()) << what;
            }
        }
    }
}

} // namespace vireo::physicssdk
