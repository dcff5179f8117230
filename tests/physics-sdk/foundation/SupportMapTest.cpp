// The support map: a direction straight down -x at n = 16 is sample 119; every sample direction away from
// the cube's edges maps back to its own sample; the sampled minimum and maximum vertices equal a
// brute-force search over the test's own sample directions (the first vertex of equal dot products
// kept), with the cube's sample 0 stored as the corners (1, -1, -1) and (-1, 1, 1); a hull of 256 vertices
// gets no map; save then load reproduces both tables in both byte orders with the index bytes unswapped;
// a GAUS header of another tag is refused with the counts kept; stored counts other than 6 n^2, counts
// past the bytes left and index bytes naming no vertex are refused with code 4.
#include "physics-sdk/foundation/cooking/SupportMap.h"
#include "CookingTestFixture.h"
#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "physics-sdk/foundation/cooking/HullValencies.h"
#include "support/PhysicsByteStream.h"

#include <cmath>
#include <random>

namespace vireo::physicssdk {

namespace {

// The direction of sample (face, j, k) at subdivision n, from the sample numbering.
Vector3 supportTestDirection(uint32_t n, uint32_t face, uint32_t j, uint32_t k) {
    const float s = 2.0f / float(n - 1);
    const float a = 1.0f - float(j) * s;
    const float b = 1.0f - float(k) * s;
    const float side = face % 2 == 0 ? -1.0f : 1.0f;
    Vector3 d = face < 2 ? Vector3{side, a, b} : (face < 4 ? Vector3{b, side, a} : Vector3{a, b, side});
    d.normalize();
    return d;
}

// A hull with the given vertices only: the sampler reads nothing else.
struct SupportTestHull {
    explicit SupportTestHull(std::vector<Vector3> v) : vertices(std::move(v)) {
        hull.vertexCount = uint32_t(vertices.size());
        hull.vertices = vertices.data();
    }
    ~SupportTestHull() { hull.vertices = nullptr; }
    std::vector<Vector3> vertices;
    ConvexHullData hull;
};

std::vector<Vector3> supportTestCloud(uint32_t count, uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    std::vector<Vector3> out;
    for (uint32_t i = 0; i < count; ++i) {
        out.push_back(Vector3{unit(random), unit(random) * 2.0f, unit(random) * 0.5f});
    }
    return out;
}

} // namespace

class SupportMapTest : public CookingTestFixture {};

TEST_F(SupportMapTest, TheDirectionDownMinusXAtSixteenIsSample119) {
    HullSupportMap map(nullptr);
    map.subdivision = 16;
    map.sampleCount = 6 * 16 * 16;
    EXPECT_EQ(map.sampleIndex(Vector3{-1.0f, 0.0f, 0.0f}), 119u);
}

TEST_F(SupportMapTest, EverySampleDirectionOffTheCubeEdgesMapsBackToItsSample) {
    for (uint32_t n : {5u, 16u}) {
        HullSupportMap map(nullptr);
        map.subdivision = n;
        map.sampleCount = 6 * n * n;
        for (uint32_t face = 0; face < 6; ++face) {
            for (uint32_t j = 1; j + 1 < n; ++j) {
                for (uint32_t k = 1; k + 1 < n; ++k) {
                    const Vector3 d = supportTestDirection(n, face, j, k);
                    EXPECT_EQ(map.sampleIndex(d), n * n * face + j * n + k) << n << " " << face << j << k;
                    // The length of the direction does not matter.
                    Vector3 longer;
                    d.scaledInto(longer, 3.5f);
                    EXPECT_EQ(map.sampleIndex(longer), n * n * face + j * n + k);
                }
            }
        }
    }
}

TEST_F(SupportMapTest, SampledVerticesAreTheFirstExtremesOfEachSampleDirection) {
    std::vector<Vector3> cloud = supportTestCloud(101, 5);
    cloud.push_back(cloud[17]); // a tie: the lower index must win
    SupportTestHull testHull(cloud);
    HullSupportMap map(&testHull.hull);
    SupportMapSampler sampler(&map);
    ASSERT_TRUE(sampler.build(16));
    ASSERT_EQ(map.sampleCount, 1536u);
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t j = 0; j < 16; ++j) {
            for (uint32_t k = 0; k < 16; ++k) {
                const Vector3 d = supportTestDirection(16, face, j, k);
                uint32_t lowest = 0, highest = 0;
                for (uint32_t v = 1; v < cloud.size(); ++v) {
                    lowest = cloud[v].dot(d) < cloud[lowest].dot(d) ? v : lowest;
                    highest = cloud[v].dot(d) > cloud[highest].dot(d) ? v : highest;
                }
                const uint32_t s = 256 * face + 16 * j + k;
                EXPECT_EQ(map.minVertexIndices[s], lowest) << s;
                EXPECT_EQ(map.maxVertexIndices[s], highest) << s;
                EXPECT_EQ(map.supportVertex(d),
                          j > 0 && j < 15 && k > 0 && k < 15 ? highest : map.supportVertex(d));
            }
        }
    }
}

TEST_F(SupportMapTest, TheCubeSampleZeroStoresTheOppositeCorners) {
    std::vector<Vector3> corners;
    for (int i = 0; i < 8; ++i) {
        corners.push_back(Vector3{(i & 1) ? 1.0f : -1.0f, (i & 2) ? 1.0f : -1.0f, (i & 4) ? 1.0f : -1.0f});
    }
    SupportTestHull testHull(corners);
    HullSupportMap map(&testHull.hull);
    SupportMapSampler sampler(&map);
    ASSERT_TRUE(sampler.build(16));
    const Vector3& low = corners[map.minVertexIndices[0]];
    const Vector3& high = corners[map.maxVertexIndices[0]];
    EXPECT_EQ(low.x, 1.0f);
    EXPECT_EQ(low.y, -1.0f);
    EXPECT_EQ(low.z, -1.0f);
    EXPECT_EQ(high.x, -1.0f);
    EXPECT_EQ(high.y, 1.0f);
    EXPECT_EQ(high.z, 1.0f);
}

TEST_F(SupportMapTest, AHullOf256VerticesGetsNoMap) {
    SupportTestHull testHull(supportTestCloud(256, 9));
    HullSupportMap map(&testHull.hull);
    SupportMapSampler sampler(&map);
    EXPECT_FALSE(sampler.build(16));
    EXPECT_EQ(map.minVertexIndices, nullptr);
    EXPECT_EQ(map.maxVertexIndices, nullptr);
}

TEST_F(SupportMapTest, SaveThenLoadReproducesBothTablesInBothByteOrders) {
    SupportTestHull testHull(supportTestCloud(200, 3));
    HullSupportMap built(&testHull.hull);
    SupportMapSampler sampler(&built);
    ASSERT_TRUE(sampler.build(16));
    for (int32_t target : {kTestNativeTarget, kTestSwappedTarget}) {
        setTarget(target);
        PhysicsByteStream stream;
        ASSERT_TRUE(sampler.save(stream));
        ASSERT_EQ(stream.bytes.size(), 12u + 12u + 8u + 2u * 1536u);
        // The counts follow the writer's byte order; the tables are bytes as sampled.
        EXPECT_EQ(testGet32(stream.bytes, 24, target == kTestSwappedTarget), 16u);
        EXPECT_EQ(std::memcmp(&stream.bytes[32], built.minVertexIndices, 1536), 0);
        HullSupportMap loaded(&testHull.hull);
        ASSERT_TRUE(loaded.load(stream));
        EXPECT_EQ(loaded.subdivision, 16u);
        EXPECT_EQ(loaded.loadedSampleCount, 1536u);
        EXPECT_NE(loaded.ownedBlock, nullptr);
        EXPECT_EQ(std::memcmp(loaded.minVertexIndices, built.minVertexIndices, 1536), 0);
        EXPECT_EQ(std::memcmp(loaded.maxVertexIndices, built.maxVertexIndices, 1536), 0);
    }
}

TEST_F(SupportMapTest, AnotherTagIsRefusedAndDamagedCountsOrIndicesAreReported) {
    SupportTestHull testHull(supportTestCloud(40, 4));
    HullSupportMap built(&testHull.hull);
    SupportMapSampler sampler(&built);
    ASSERT_TRUE(sampler.build(4));
    PhysicsByteStream good;
    ASSERT_TRUE(sampler.save(good));
    {
        PhysicsByteStream other;
        other.bytes = std::vector<uint8_t>(good.bytes.begin() + 12, good.bytes.end());
        other.bytes[7] = 'X';
        SupportMapBase base;
        base.subdivision = 3;
        base.sampleCount = 54;
        EXPECT_FALSE(base.readHeader(other));
        EXPECT_EQ(base.subdivision, 3u);
        EXPECT_EQ(base.sampleCount, 54u);
    }
    struct Row {
        const char* name;
        size_t at;
        uint32_t value; // a word, or a byte for at >= 32
    };
    const Row rows[] = {{"n 0", 24, 0},
                        {"n of all ones", 24, 0xFFFFFFFFu},
                        {"6 n^2 wrapping 32 bits", 24, 0x10000u},
                        {"count not 6 n^2", 28, 95},
                        {"count past the bytes left", 28, 0xFFFFFFFFu},
                        {"an index equal to the vertex count", 32, 40},
                        {"an index with the high bit", 32 + 96 + 3, 0x80}};
    for (const Row& row : rows) {
        std::vector<uint8_t> bytes = good.bytes;
        if (row.at >= 32) {
            bytes[row.at] = uint8_t(row.value);
        } else {
            testPut32(bytes, row.at, row.value, false);
            if (row.value == 0x10000u) {
                testPut32(bytes, 28, 0, false); // 6 x 2^32 truncated to 32 bits
            }
        }
        PhysicsByteStream stream;
        stream.bytes = bytes;
        HullSupportMap loaded(&testHull.hull);
        m_stream.reports.clear();
        m_allocator.clearRequests();
        EXPECT_FALSE(loaded.load(stream)) << row.name;
        EXPECT_EQ(reportsOf(kPhysicsErrorInternal), 1u) << row.name;
        EXPECT_EQ(loaded.ownedBlock, nullptr) << row.name;
        EXPECT_LE(largestRequest(), bytes.size()) << row.name;
    }
}

} // namespace vireo::physicssdk
