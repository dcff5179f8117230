// Hull valencies against a brute-force pairing of triangle sides written here: the cube's twelve
// triangles give each corner its three edges plus its face diagonals, and random hulls give every
// vertex's neighbours in edge order (edges ascending by smaller, then larger vertex); a fresh or cleared
// record is all zero; the VALE sub-chunk's bytes as its layout says in both byte orders (byte and 16-bit
// valency widths); the sub-chunk header reads back with its swap flag and refuses wrong letters or tags.
#include "physics-sdk/foundation/cooking/HullValencies.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ConvexHullComputation.h"
#include "support/PhysicsByteStream.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Corners of the unit cube: vertex i at (bit 0, bit 1, bit 2).
const uint32_t kValencyCubeTriangles[36] = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                            2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};

// Every vertex's neighbours, by walking the distinct triangle sides in (smaller, larger) order.
std::vector<std::vector<uint32_t>> valencyBruteForce(const uint32_t* triangles, uint32_t count,
                                                     uint32_t vertices) {
    std::set<std::pair<uint32_t, uint32_t>> sides;
    for (uint32_t t = 0; t < count; ++t) {
        for (int k = 0; k < 3; ++k) {
            const uint32_t a = triangles[3 * t + k];
            const uint32_t b = triangles[3 * t + (k + 1) % 3];
            sides.insert({std::min(a, b), std::max(a, b)});
        }
    }
    std::vector<std::vector<uint32_t>> out(vertices);
    for (const auto& [a, b] : sides) {
        out[a].push_back(b);
        out[b].push_back(a);
    }
    return out;
}

void valencyExpectMatches(const HullValencies& v, const std::vector<std::vector<uint32_t>>& expected) {
    ASSERT_EQ(v.vertexCount, expected.size());
    uint32_t total = 0;
    for (uint32_t i = 0; i < v.vertexCount; ++i) {
        EXPECT_EQ(v.valencyRecords[i].count, expected[i].size()) << "vertex " << i;
        EXPECT_EQ(v.valencyRecords[i].offset, total) << "vertex " << i;
        const std::vector<uint32_t> got(v.adjacentVertices + v.valencyRecords[i].offset,
                                        v.adjacentVertices + v.valencyRecords[i].offset +
                                            v.valencyRecords[i].count);
        EXPECT_EQ(got, expected[i]) << "vertex " << i;
        total += static_cast<uint32_t>(expected[i].size());
    }
    EXPECT_EQ(v.adjacencyCount, total);
}

uint32_t valencyU32(const std::vector<uint8_t>& b, size_t at, bool swapped) {
    const uint32_t v =
        uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    return swapped ? __builtin_bswap32(v) : v;
}

} // namespace

class HullValenciesTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
    }
    void TearDown() override {
        EXPECT_TRUE(m_stream.reports.empty());
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

// The twelve triangles have 18 distinct sides (the 12 cube edges and one diagonal per face), so the
// neighbour lists hold 36 entries and each corner counts its three cube edges plus its diagonals.
TEST_F(HullValenciesTest, CubeVerticesHaveTheNeighboursOfTheirTriangleSides) {
    HullValencies v;
    EXPECT_EQ(v.loadedBlock, nullptr);
    EXPECT_EQ(v.vertexCount, 0u);
    EXPECT_EQ(v.valencyRecords, nullptr);
    ValencyDescription d;
    d.vertexCount = 8;
    d.triangleCount = 12;
    d.triangles32 = kValencyCubeTriangles;
    ASSERT_TRUE(v.build(d));
    EXPECT_EQ(v.adjacencyCount, 36u);
    // The diagonals run 0-3, 0-5, 0-6, 1-7, 2-7 and 4-7: three meet at corners 0 and 7, one elsewhere.
    const uint32_t diagonalEnds[8] = {3, 1, 1, 1, 1, 1, 1, 3};
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(v.valencyRecords[i].count, 3u + diagonalEnds[i]) << "vertex " << i;
    }
    valencyExpectMatches(v, valencyBruteForce(kValencyCubeTriangles, 12, 8));
    v.release();
    EXPECT_EQ(v.valencyRecords, nullptr);
    EXPECT_EQ(v.adjacentVertices, nullptr);
    v.vertexCount = 5;
    clearValencyRecord(v);
    EXPECT_EQ(v.vertexCount, 0u);
    EXPECT_EQ(v.adjacencyCount, 0u);
}

TEST_F(HullValenciesTest, RandomHullsGiveTheNeighboursOfABruteForcePairing) {
    std::mt19937 random(23169);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int c = 0; c < 20; ++c) {
        std::vector<Vector3> cloud;
        for (uint32_t i = 0; i < 20 + random() % 200; ++i) {
            cloud.push_back(Vector3{unit(random), unit(random) * 2.0f, unit(random) * 0.5f});
        }
        HullRequest request;
        request.vertexCount = uint32_t(cloud.size());
        request.vertices = cloud.data();
        HullResult hull;
        ASSERT_EQ(computeConvexHull(request, hull), 0u);
        HullValencies v;
        ValencyDescription d;
        d.vertexCount = hull.outputVertexCount;
        d.triangleCount = hull.faceCount;
        d.triangles32 = hull.indices;
        ASSERT_TRUE(v.build(d));
        SCOPED_TRACE(c);
        valencyExpectMatches(v, valencyBruteForce(hull.indices, hull.faceCount, hull.outputVertexCount));
        EXPECT_EQ(v.adjacencyCount, 2 * (3 * hull.faceCount / 2));
        releaseHullResult(hull);
    }
}

TEST_F(HullValenciesTest, TheValencyChunkHoldsItsLayoutInEitherByteOrder) {
    // A star: vertex 0 joined to 299 others gives a valency above a byte.
    std::vector<uint32_t> fan;
    for (uint32_t k = 1; k + 1 < 300; ++k) {
        fan.insert(fan.end(), {0, k, k + 1});
    }
    struct ChunkCase {
        const char* name;
        const uint32_t* triangles;
        uint32_t triangleCount;
        uint32_t vertexCount;
    };
    const ChunkCase cases[] = {{"cube", kValencyCubeTriangles, 12, 8},
                               {"fan", fan.data(), uint32_t(fan.size() / 3), 300}};
    for (const ChunkCase& c : cases) {
        HullValencies v;
        ValencyDescription d;
        d.vertexCount = c.vertexCount;
        d.triangleCount = c.triangleCount;
        d.triangles32 = c.triangles;
        ASSERT_TRUE(v.build(d));
        m_stream.reports.clear(); // the fan's vertices beyond a byte are reported
        const auto expected = valencyBruteForce(c.triangles, c.triangleCount, c.vertexCount);
        uint32_t largest = 0;
        for (const auto& n : expected) {
            largest = std::max<uint32_t>(largest, uint32_t(n.size()));
        }
        for (bool swap : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.name << (swap ? " swapped" : " native"));
            PhysicsByteStream stream;
            ASSERT_TRUE(v.writeChunk(stream, swap));
            const std::vector<uint8_t>& b = stream.bytes;
            const size_t width = largest < 256 ? 1 : 2;
            ASSERT_EQ(b.size(), 12 + 12 + width * c.vertexCount + v.adjacencyCount);
            EXPECT_EQ(std::string(b.begin(), b.begin() + 3), "WUL");
            EXPECT_EQ(b[3], swap ? 0 : 1);
            EXPECT_EQ(std::string(b.begin() + 4, b.begin() + 8), "VALE");
            EXPECT_EQ(valencyU32(b, 8, swap), 2u);
            EXPECT_EQ(valencyU32(b, 12, swap), c.vertexCount);
            EXPECT_EQ(valencyU32(b, 16, swap), v.adjacencyCount);
            EXPECT_EQ(valencyU32(b, 20, swap), largest);
            size_t at = 24;
            for (uint32_t i = 0; i < c.vertexCount; ++i) {
                uint32_t count = b[at];
                if (width == 2) {
                    count = swap ? (uint32_t(b[at]) << 8 | b[at + 1]) : (uint32_t(b[at + 1]) << 8 | b[at]);
                }
                EXPECT_EQ(count, expected[i].size());
                at += width;
            }
            for (uint32_t i = 0; i < c.vertexCount; ++i) {
                for (uint32_t n : expected[i]) {
                    EXPECT_EQ(b[at++], uint8_t(n));
                }
            }
            stream.cursor = 0;
            uint32_t version = 0;
            bool swapped = !swap;
            EXPECT_TRUE(readSubChunkHeader('V', 'A', 'L', 'E', version, swapped, stream));
            EXPECT_EQ(version, 2u);
            EXPECT_EQ(swapped, swap);
        }
    }
}

TEST_F(HullValenciesTest, TheSubChunkHeaderRefusesWrongLettersAndTags) {
    struct HeaderCase {
        const char* name;
        size_t byte;
        uint8_t value;
    };
    const HeaderCase cases[] = {{"first letter", 0, 'Z'}, {"third letter", 2, 'B'}, {"tag", 7, 'X'}};
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        PhysicsByteStream stream;
        writeSubChunkHeader('C', 'V', 'H', 'L', 5, false, stream);
        stream.bytes[c.byte] = c.value;
        uint32_t version = 0;
        bool swap = false;
        EXPECT_FALSE(readSubChunkHeader('C', 'V', 'H', 'L', version, swap, stream));
    }
}

} // namespace vireo::physicssdk
