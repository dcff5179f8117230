// The CVHL hull sub-chunk: save then load then save gives the same bytes in both byte orders, with normals
// as codes and as floats, and the loaded hull equals the cooked one (one block, freed alone); the fields
// lie where the sub-chunk's layout puts them; versions 1 to 4 load (version 1's vertex normals negated,
// versions below 3 without corner and edge lists, version 4 with codes and no rawNormals word); a table of
// damaged sections (wrong letters and tag, version 0 and above the newest, counts of all ones, a count
// times its element size wrapping 32 bits, counts past the bytes left, indices equal to their array's
// size, offsets past their lists, odd and lower-than-base offsets, non-finite floats) and a cut at every
// byte are refused with the hull left as it was, no block kept and no allocation beyond what the input
// could describe.
#include "HullTestClouds.h"
#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/ConvexHullComputation.h"
#include "physics-sdk/foundation/cooking/ConvexHullCooker.h"
#include "physics-sdk/foundation/cooking/ConvexHullData.h"
#include "support/PhysicsByteStream.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Builds a whole hull from a point cloud: the computation gives vertices and triangles, the hull
// receives copies of them, and the cooker derives the polygon and edge lists. When it returns
// false the hull may be only partly filled.
bool chunkTestCook(ConvexHullData& hull, const std::vector<Vector3>& cloud) {
    HullRequest request;
    request.vertexCount = static_cast<uint32_t>(cloud.size());
    request.vertices = cloud.data();
    // A limit of 128 keeps vertex numbers below 256, which the one-byte corners and the triangle
    // width checked later depend on.
    request.maxVertices = 128;
    HullResult result;
    // Zero means success. Any other code leaves before the hull is touched.
    if (computeConvexHull(request, result) != 0) {
        return false;
    }
    hull.vertexCount = result.outputVertexCount;
    // The result owns its arrays and is released below, so the hull needs blocks of its own, taken
    // from the secondary allocator.
    hull.vertices =
        static_cast<Vector3*>(allocateScratch(sizeof(Vector3) * hull.vertexCount, kHullVerticesFlags));
    std::memcpy(hull.vertices, result.outputVertices, sizeof(Vector3) * hull.vertexCount);
    hull.triangleCount = result.faceCount;
    hull.triangles = static_cast<uint32_t*>(allocateScratch(4 * result.indexCount, kHullTrianglesFlags));
    std::memcpy(hull.triangles, result.indices, 4 * result.indexCount);
    releaseHullResult(result);
    ConvexHullCooker cooker(&hull);
    // The order matters: the polygons are built from the triangles copied above, and the centroid
    // is computed only if that succeeded.
    return cooker.buildPolygons() && hull.computeCentroid(hull.centroid);
}

// Zero for rawNormals stores normals as two-byte codes, 1 stores them as three floats. The check
// is an EXPECT because an ASSERT cannot be used in a function that returns a value.
std::vector<uint8_t> chunkTestWrite(ConvexHullData& hull, bool swap, uint16_t rawNormals) {
    ConvexHullCooker cooker(&hull);
    cooker.rawNormals = rawNormals;
    PhysicsByteStream stream;
    EXPECT_TRUE(cooker.writeHullChunk(stream, swap));
    return stream.bytes;
}

// Where the sub-chunk's fields lie, worked out from its layout table and its counts.
struct ChunkTestImage {
    std::vector<uint8_t> bytes;
    bool swap = false;
    bool raw = false;
    // The counts of vertices, triangles, edges, polygons, polygon corners and edge faces, in their
    // stored order from byte 12.
    uint32_t v = 0, t = 0, e = 0, p = 0, c = 0, f = 0;
    // Bytes per element of the lists whose width depends on their largest value; chunkTestImage
    // fills them in.
    size_t triangleWidth = 1, edgeIndexWidth = 1, firstWidth = 1, countWidth = 1, offsetWidth = 1;

    // Copied with memcpy because one-byte lists leave later fields at unaligned offsets. There is
    // no bounds check, so the offset must lie inside the bytes.
    uint32_t get32(size_t at) const {
        uint32_t w;
        std::memcpy(&w, &bytes[at], 4);
        return swap ? __builtin_bswap32(w) : w;
    }
    void put32(size_t at, uint32_t w) {
        w = swap ? __builtin_bswap32(w) : w;
        std::memcpy(&bytes[at], &w, 4);
    }
    // A stored index of the given width.
    void putIndex(size_t at, size_t width, uint32_t value) {
        if (width == 4) {
            put32(at, value);
        } else if (width == 2) {
            // The cast drops everything above 16 bits after the exchange, so 0x0102 becomes
            // 0x0201.
            const uint16_t w = swap ? uint16_t(value >> 8 | value << 8) : uint16_t(value);
            std::memcpy(&bytes[at], &w, 2);
        } else {
            bytes[at] = uint8_t(value);
        }
    }
    void putFloat(size_t at, float value) {
        uint32_t w;
        std::memcpy(&w, &value, 4);
        put32(at, w);
    }
    size_t normalBytes(uint32_t n) const { return raw ? 12 * size_t(n) : 2 * size_t(n); }
    size_t countsAt() const { return 12; }
    // The twelve-byte header and six four-byte counts come first, 12 + 24 = 36.
    size_t verticesAt() const { return 36; }
    // From here each offset is built on the one before. With V 8, T 12 and one-byte indices, the
    // vertices end at 36 + 96 = 132, the triangles start at 136 and the rawNormals word lies at
    // 136 + 36 = 172.
    size_t largestTriangleAt() const { return verticesAt() + 12 * size_t(v); }
    size_t trianglesAt() const { return largestTriangleAt() + 4; }
    size_t rawWordAt() const { return trianglesAt() + 3 * size_t(t) * triangleWidth; }
    // The rawNormals word takes two bytes and the vertex normals follow it. Continuing the example
    // with codes, the centroid is at 172 + 2 + 16 = 190.
    size_t centroidAt() const { return rawWordAt() + 2 + normalBytes(v); }
    // The centroid's 12 bytes precede the polygon records of 36 bytes each. Within a record the
    // 16-bit corner count is at 0, the corner offset at 4 and the edge-index offset at 8.
    size_t polygonAt(uint32_t i) const { return centroidAt() + 12 + 36 * size_t(i); }
    size_t cornersAt() const { return polygonAt(p); }
    size_t largestEdgeIndexAt() const { return cornersAt() + c; }
    size_t edgeIndicesAt() const { return largestEdgeIndexAt() + 4; }
    size_t basesAt() const { return edgeIndicesAt() + c * edgeIndexWidth; }
    // Two four-byte bases stand between the edge numbers and the edge vertices, which take two
    // one-byte vertex numbers per edge.
    size_t edgeVerticesAt() const { return basesAt() + 8; }
    size_t edgeNormalsAt() const { return edgeVerticesAt() + 2 * size_t(e); }
    // Each of the next three lists opens with its largest value in four bytes, which decides the
    // width of the elements after it.
    size_t firstListAt() const { return edgeNormalsAt() + normalBytes(e); }
    size_t countListAt() const { return firstListAt() + 4 + e * firstWidth; }
    size_t offsetListAt() const { return countListAt() + 4 + e * countWidth; }
    size_t edgeFacesAt() const { return offsetListAt() + 4 + e * offsetWidth; }
    // Edge faces are one byte each and close the section, so this must equal the size of the bytes
    // if the whole layout is right.
    size_t end() const { return edgeFacesAt() + f; }
};

// Gives 1 up to 255, 2 up to 0xFFFF and 4 from 0x10000. Lists that are never stored wider than 16
// bits pass wordsOnly and stay at 2.
size_t chunkTestWidth(uint32_t largest, bool wordsOnly) {
    return largest < 256 ? 1 : (largest <= 0xFFFF || wordsOnly ? 2 : 4);
}

// Expects an undamaged section in the current layout, since offsets are followed without checks.
// The caller states the normal format, which is not read from the section.
ChunkTestImage chunkTestImage(std::vector<uint8_t> bytes, bool swap, bool raw) {
    ChunkTestImage image;
    image.bytes = std::move(bytes);
    image.swap = swap;
    image.raw = raw;
    image.v = image.get32(12);
    image.t = image.get32(16);
    image.e = image.get32(20);
    image.p = image.get32(24);
    image.c = image.get32(28);
    image.f = image.get32(32);
    // The widths must be found front to back: the place of each largest value depends on the
    // widths of the lists before it.
    image.triangleWidth = chunkTestWidth(image.get32(image.largestTriangleAt()), false);
    image.edgeIndexWidth = chunkTestWidth(image.get32(image.largestEdgeIndexAt()), true);
    image.firstWidth = chunkTestWidth(image.get32(image.firstListAt()), true);
    image.countWidth = chunkTestWidth(image.get32(image.countListAt()), true);
    image.offsetWidth = chunkTestWidth(image.get32(image.offsetListAt()), false);
    return image;
}

// Only the bytes change. The counts and widths stay, so the offset methods remain right before the
// cut but not after it.
void chunkTestErase(ChunkTestImage& image, size_t at, size_t count) {
    image.bytes.erase(image.bytes.begin() + long(at), image.bytes.begin() + long(at + count));
}

bool chunkTestRead(ConvexHullData& hull, const std::vector<uint8_t>& bytes) {
    PhysicsByteStream stream;
    stream.bytes = bytes;
    return hull.readHullChunk(stream);
}

// The counts are asserted first because they set the lengths of the comparisons below; unequal
// ones would read past the shorter array. A failed ASSERT leaves only this helper, not the calling
// test.
void chunkTestExpectSameHull(const ConvexHullData& a, const ConvexHullData& b, bool normalsExact) {
    ASSERT_EQ(a.vertexCount, b.vertexCount);
    ASSERT_EQ(a.triangleCount, b.triangleCount);
    ASSERT_EQ(a.polygonCount, b.polygonCount);
    ASSERT_EQ(a.edgeCount, b.edgeCount);
    EXPECT_EQ(std::memcmp(a.vertices, b.vertices, sizeof(Vector3) * a.vertexCount), 0);
    EXPECT_EQ(std::memcmp(a.triangles, b.triangles, 12 * size_t(a.triangleCount)), 0);
    EXPECT_EQ(std::memcmp(&a.centroid, &b.centroid, sizeof(Vector3)), 0);
    // Corners and edge numbers are reached through each polygon's own pointers, so this also
    // checks that the loader points every polygon at its part of the shared lists.
    for (uint32_t i = 0; i < a.polygonCount; ++i) {
        const HullPolygon& x = a.polygons[i];
        const HullPolygon& y = b.polygons[i];
        ASSERT_EQ(x.vertexCount, y.vertexCount);
        EXPECT_EQ(x.flags, y.flags);
        EXPECT_EQ(std::memcmp(x.corners, y.corners, x.vertexCount), 0);
        EXPECT_EQ(std::memcmp(x.edgeIndices, y.edgeIndices, 2 * size_t(x.vertexCount)), 0);
        EXPECT_EQ(std::memcmp(&x.plane, &y.plane, sizeof(Plane)), 0);
        EXPECT_EQ(x.minProjection, y.minProjection);
        EXPECT_EQ(x.maxProjection, y.maxProjection);
    }
    EXPECT_EQ(std::memcmp(a.edgeVertexPairs, b.edgeVertexPairs, 2 * size_t(a.edgeCount)), 0);
    for (uint32_t i = 0; i < a.edgeCount; ++i) {
        EXPECT_EQ(a.edgeFaceRanges[i].faceCount, b.edgeFaceRanges[i].faceCount);
        EXPECT_EQ(a.edgeFaceRanges[i].offset, b.edgeFaceRanges[i].offset);
    }
    EXPECT_EQ(std::memcmp(a.edgeFaces, b.edgeFaces, a.edgeFaceCount()), 0);
    // Codes keep a normal to within their angle step (about 1.5 degrees on each of two angles).
    const float slack = normalsExact ? 0.0f : 0.05f;
    // With a slack of 0, only equal components pass. For codes, 1.5 degrees is about 0.026
    // radians, so two such errors at right angles make about 0.037, under the 0.05 allowed.
    for (uint32_t i = 0; i < a.vertexCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(a.vertexNormals[i][k], b.vertexNormals[i][k], slack) << "vertex " << i;
        }
    }
    for (uint32_t i = 0; i < a.edgeCount; ++i) {
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(a.edgeNormals[i][k], b.edgeNormals[i][k], slack) << "edge " << i;
        }
    }
}

} // namespace

class HullChunkTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        setSecondaryAllocator(&m_scratch);
    }
    // The secondary allocator is detached before the services go, and the count comes last. Hulls
    // local to a test body are destroyed by then and must have freed their blocks.
    void TearDown() override {
        EXPECT_TRUE(m_stream.assertions.empty());
        setSecondaryAllocator(nullptr);
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    std::vector<Vector3> cloud() {
        // A new engine with a fixed seed on each call starts every run from the same random
        // sequence.
        std::mt19937 random(404);
        return hullTestRandomCloud(random, 0, 60);
    }
    CountingPhysicsAllocator m_allocator;
    // Declared after m_allocator, whose address it takes, and therefore destroyed before it.
    PhysicsAllocatorAdapter m_scratch{&m_allocator};
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

TEST_F(HullChunkTest, SaveThenLoadGivesTheSameBytesInBothByteOrders) {
    const std::vector<Vector3> clouds[2] = {hullTestCubeCorners(2.0f), cloud()};
    for (const std::vector<Vector3>& points : clouds) {
        for (bool swap : {false, true}) {
            for (uint16_t raw : {uint16_t{0}, uint16_t{1}}) {
                SCOPED_TRACE(testing::Message()
                             << "points " << points.size() << " swap " << swap << " raw " << raw);
                ConvexHullData cooked;
                ASSERT_TRUE(chunkTestCook(cooked, points));
                const std::vector<uint8_t> bytes = chunkTestWrite(cooked, swap, raw);
                EXPECT_EQ(bytes[3], swap ? 0 : 1);
                EXPECT_EQ(std::memcmp(&bytes[4], "CVHL", 4), 0);
                const ChunkTestImage image = chunkTestImage(bytes, swap, raw != 0);
                EXPECT_EQ(image.get32(8), 5u);
                // Shows that the offsets account for every stored byte; the damage table relies on
                // them to hit the field it names.
                EXPECT_EQ(image.end(), bytes.size());
                EXPECT_EQ(image.triangleWidth, 1u); // fewer than 256 vertices
                ConvexHullData loaded;
                ASSERT_TRUE(chunkTestRead(loaded, bytes));
                // A loaded hull keeps its arrays in a single block, which this pointer tells apart
                // from a cooked hull's separate arrays.
                EXPECT_NE(loaded.loadedBlock, nullptr);
                chunkTestExpectSameHull(cooked, loaded, raw != 0);
                // With codes, the loaded normals are decoded ones, so equal bytes also mean that
                // encoding a decoded normal returns the same code.
                EXPECT_EQ(chunkTestWrite(loaded, swap, raw), bytes);
                const size_t live = m_allocator.liveBlocks();
                loaded.release();
                EXPECT_EQ(m_allocator.liveBlocks(), live - 1); // the one block
            }
        }
    }
}

TEST_F(HullChunkTest, OlderVersionsLoadWithTheirOwnNormalsAndLists) {
    ConvexHullData cooked;
    ASSERT_TRUE(chunkTestCook(cooked, cloud()));
    struct OldCase {
        uint32_t version;
        bool raw;
    };
    // Each older layout is made by cutting the current one. Version 4 keeps codes, while versions
    // 1 to 3 are written with float normals, as they have no codes.
    for (const OldCase& old : {OldCase{4, false}, OldCase{3, true}, OldCase{2, true}, OldCase{1, true}}) {
        SCOPED_TRACE(old.version);
        ChunkTestImage image = chunkTestImage(chunkTestWrite(cooked, false, old.raw), false, old.raw);
        // Cut from the back so that the earlier offsets stay right.
        if (old.version < 3) {
            // The edge vertices lie behind the corner lists, so they go first while their offset
            // still holds. The next cut takes the corners, the largest edge number and the edge
            // numbers, but leaves the two bases in place.
            chunkTestErase(image, image.edgeVerticesAt(), 2 * size_t(image.e));
            chunkTestErase(image, image.cornersAt(), image.basesAt() - image.cornersAt());
        }
        // This word lies ahead of both other cuts, so its offset is still right, and it goes from
        // every version below 5.
        chunkTestErase(image, image.rawWordAt(), 2);
        image.put32(8, old.version);
        ConvexHullData loaded;
        ASSERT_TRUE(chunkTestRead(loaded, image.bytes));
        ASSERT_EQ(loaded.vertexCount, cooked.vertexCount);
        for (uint32_t v = 0; v < loaded.vertexCount; ++v) {
            for (int k = 0; k < 3; ++k) {
                // The stored normals are the same for all versions here; the sign changes only
                // because the loader reads them as version 1.
                const float expected =
                    old.version == 1 ? -cooked.vertexNormals[v][k] : cooked.vertexNormals[v][k];
                EXPECT_NEAR(loaded.vertexNormals[v][k], expected, old.raw ? 0.0f : 0.05f);
            }
        }
        for (uint32_t i = 0; i < cooked.cornerCount(); ++i) {
            // Versions below 3 store no corners, yet the loaded list still has its full length and
            // holds zeros.
            EXPECT_EQ(loaded.polygonVertexIndices[i], old.version < 3 ? 0 : cooked.polygonVertexIndices[i]);
        }
        EXPECT_EQ(std::memcmp(loaded.edgeFaces, cooked.edgeFaces, cooked.edgeFaceCount()), 0);
    }
}

namespace {

// A named change to a good section. It alters bytes only, so the counts and offsets in the image
// keep describing the undamaged layout.
struct ChunkDamage {
    const char* name;
    std::function<void(ChunkTestImage&)> damage;
};

// Every entry starts from a valid section, so the refusal has to come from the one change it
// makes. Some need the data's shape: a corner offset of C - 1 leaves room for one corner where a
// polygon has at least three, and a base of 1 puts the offsets that start at 0 below it.
const ChunkDamage kChunkDamages[] = {
    {"wrong letters", [](ChunkTestImage& i) { i.bytes[1] = 'X'; }},
    {"wrong tag", [](ChunkTestImage& i) { i.bytes[6] = 'X'; }},
    {"version 0", [](ChunkTestImage& i) { i.put32(8, 0); }},
    {"version above the newest", [](ChunkTestImage& i) { i.put32(8, 6); }},
    {"vertex count all ones", [](ChunkTestImage& i) { i.put32(12, 0xFFFFFFFFu); }},
    {"triangle count all ones", [](ChunkTestImage& i) { i.put32(16, 0xFFFFFFFFu); }},
    {"edge count all ones", [](ChunkTestImage& i) { i.put32(20, 0xFFFFFFFFu); }},
    {"polygon count all ones", [](ChunkTestImage& i) { i.put32(24, 0xFFFFFFFFu); }},
    {"corner count all ones", [](ChunkTestImage& i) { i.put32(28, 0xFFFFFFFFu); }},
    {"edge-face count all ones", [](ChunkTestImage& i) { i.put32(32, 0xFFFFFFFFu); }},
    // 12 x 0x15555556 and 36 x 0x071C71C8 come to 8 and 32 past 2^32.
    {"vertex count times its size wraps", [](ChunkTestImage& i) { i.put32(12, 0x15555556u); }},
    {"polygon count times its size wraps", [](ChunkTestImage& i) { i.put32(24, 0x071C71C8u); }},
    {"vertex count past the bytes left",
     [](ChunkTestImage& i) { i.put32(12, i.v + uint32_t(i.bytes.size())); }},
    {"edge-face count past the bytes left",
     [](ChunkTestImage& i) { i.put32(32, i.f + uint32_t(i.bytes.size())); }},
    {"triangle index equal to V",
     [](ChunkTestImage& i) { i.putIndex(i.trianglesAt() + 4 * i.triangleWidth, i.triangleWidth, i.v); }},
    {"corner equal to V", [](ChunkTestImage& i) { i.bytes[i.cornersAt() + 2] = uint8_t(i.v); }},
    {"corner edge number equal to E",
     [](ChunkTestImage& i) { i.putIndex(i.edgeIndicesAt() + i.edgeIndexWidth, i.edgeIndexWidth, i.e); }},
    {"edge vertex equal to V", [](ChunkTestImage& i) { i.bytes[i.edgeVerticesAt() + 3] = uint8_t(i.v); }},
    {"edge face equal to P", [](ChunkTestImage& i) { i.bytes[i.edgeFacesAt() + 5] = uint8_t(i.p); }},
    {"corner count unlike the edge-face count", [](ChunkTestImage& i) { i.put32(28, i.c + 1); }},
    {"corner counts adding up past C",
     [](ChunkTestImage& i) {
         // Adds one to the 16-bit corner count of the first polygon, so the counts add up to C +
         // 1. Its low byte is the first when stored plainly and the second when swapped; the high
         // byte is taken as zero.
         i.putIndex(i.polygonAt(0), 2, uint32_t(i.bytes[i.polygonAt(0) + (i.swap ? 1 : 0)]) + 1);
     }},
    {"corner offset past the corners", [](ChunkTestImage& i) { i.put32(i.polygonAt(0) + 4, i.c - 1); }},
    {"odd edge-index offset", [](ChunkTestImage& i) { i.put32(i.polygonAt(1) + 8, 1); }},
    {"edge-index offset past the corners", [](ChunkTestImage& i) { i.put32(i.polygonAt(1) + 8, 2 * i.c); }},
    {"offset below its base", [](ChunkTestImage& i) { i.put32(i.basesAt(), 1); }},
    {"edge range past the edge faces",
     [](ChunkTestImage& i) {
         // An edge of a closed hull has two faces, so the last range normally starts at F - 2.
         // Starting at F - 1 it would end at F + 1, one past the list. The two entries that follow
         // keep the offset and change the count: 1 ends at F - 1, 3 at F + 1.
         i.putIndex(i.offsetListAt() + 4 + (i.e - 1) * i.offsetWidth, i.offsetWidth, i.f - 1);
     }},
    {"last edge's faces ending before F",
     [](ChunkTestImage& i) { i.putIndex(i.countListAt() + 4 + (i.e - 1) * i.countWidth, i.countWidth, 1); }},
    {"edge face count past the edge faces",
     [](ChunkTestImage& i) { i.putIndex(i.countListAt() + 4 + (i.e - 1) * i.countWidth, i.countWidth, 3); }},
    {"corner edge numbers wider than 16 bits",
     [](ChunkTestImage& i) { i.put32(i.largestEdgeIndexAt(), 0x10000u); }},
    {"NaN vertex", [](ChunkTestImage& i) { i.putFloat(i.verticesAt() + 4, std::nanf("")); }},
    {"infinite centroid", [](ChunkTestImage& i) { i.putFloat(i.centroidAt(), INFINITY); }},
    {"NaN plane", [](ChunkTestImage& i) { i.putFloat(i.polygonAt(2) + 24, std::nanf("")); }},
    {"NaN bound", [](ChunkTestImage& i) { i.putFloat(i.polygonAt(3) + 32, std::nanf("")); }},
};

} // namespace

class HullChunkDamageTest : public HullChunkTest {
protected:
    // A hull loaded before the damaged read, which must keep it whole.
    void expectRefusedAndUnchanged(const std::vector<uint8_t>& damaged, const char* what) {
        // The damaged bytes are read into a hull that already holds good data, so a loader that
        // changes the hull before it has checked everything is caught.
        ConvexHullData hull;
        ASSERT_TRUE(chunkTestRead(hull, m_good));
        const void* block = hull.loadedBlock;
        const size_t live = m_allocator.liveBlocks();
        // Cleared after the good load, so that the sizes examined below come from the damaged read
        // alone.
        m_allocator.clearRequests();
        EXPECT_FALSE(chunkTestRead(hull, damaged)) << what;
        size_t largest = 0;
        for (const CountingPhysicsAllocator::Request& r : m_allocator.requests()) {
            largest = r.size > largest ? r.size : largest;
        }
        // The block holds at most five bytes of hull per stored byte (22 bytes of an edge from 5 stored
        // ones in the oldest versions, 32-bit triangle corners from bytes).
        EXPECT_LE(largest, 5 * damaged.size() + 256) << what;
        // Equal counts mean the refused read freed whatever it had allocated.
        EXPECT_EQ(m_allocator.liveBlocks(), live) << what;
        // The same address is required, since a rebuilt copy with equal contents would still break
        // pointers into the old block.
        EXPECT_EQ(hull.loadedBlock, block) << what;
        ConvexHullCooker cooker(&hull);
        PhysicsByteStream again;
        ASSERT_TRUE(cooker.writeHullChunk(again, false));
        // Writing the hull back compares all stored fields at once. It works because the hull was
        // loaded from m_good and is written in the same byte order and normal format.
        EXPECT_EQ(again.bytes, m_good) << what;
    }
    void SetUp() override {
        // The base comes first because cooking needs the allocators it installs.
        HullChunkTest::SetUp();
        ASSERT_TRUE(chunkTestCook(m_cooked, cloud()));
        m_good = chunkTestWrite(m_cooked, false, 0);
        ConvexHullData loaded;
        ASSERT_TRUE(chunkTestRead(loaded, m_good));
        m_good = chunkTestWrite(loaded, false, 0); // what a loaded hull writes back, codes settled
    }
    void TearDown() override {
        // A member outlives the test body, so it is released here, while its allocator is still
        // attached and before the base counts live blocks.
        m_cooked.release();
        HullChunkTest::TearDown();
    }
    ConvexHullData m_cooked;
    std::vector<uint8_t> m_good;
};

TEST_F(HullChunkDamageTest, DamagedSectionsAreRefusedWithTheHullAsItWas) {
    for (const ChunkDamage& d : kChunkDamages) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(testing::Message() << d.name << (swap ? " swapped" : ""));
            // Written anew for each entry and byte order, so one damage never carries over to the
            // next.
            ChunkTestImage image = chunkTestImage(chunkTestWrite(m_cooked, swap, 0), swap, false);
            // Some entries change the polygon records numbered 2 and 3, which must exist for the
            // change to land where its name says.
            ASSERT_GT(image.p, 3u);
            d.damage(image);
            expectRefusedAndUnchanged(image.bytes, d.name);
        }
    }
}

TEST_F(HullChunkDamageTest, ACutAtEveryByteIsRefusedWithTheHullAsItWas) {
    // Runs from an empty input to one byte short of the whole; the full length is left out because
    // it loads.
    for (size_t cut = 0; cut < m_good.size(); ++cut) {
        const std::vector<uint8_t> prefix(m_good.begin(), m_good.begin() + long(cut));
        expectRefusedAndUnchanged(prefix, "cut");
        // Stops at the first bad cut and names it, instead of repeating similar failures for the
        // cuts that remain.
        if (HasFailure()) {
            FAIL() << "cut at " << cut;
        }
    }
}

} // namespace vireo::physicssdk
