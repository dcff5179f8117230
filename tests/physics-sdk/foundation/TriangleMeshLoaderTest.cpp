// The cooked chunk header and the MESH loader on damaged input: the byte-order byte's bit 0 alone decides
// the swap (0x03 reads unswapped, 0x02 and 0x00 swapped), a wrong tag returns false after writing the
// swap, a wrong magic touches nothing; versions below the oldest report code 4 at their line. One table
// of damaged MESH chunks, for native and byte-swapped chunks with byte, 16-bit and 32-bit indices: wrong
// magic and tag, byte-order bits, versions, a cut at every item boundary, counts of all ones, counts whose
// byte size wraps 32 bits and counts past the bytes left (vertices, triangles, patches, regions, the tree,
// the flags), an index equal to the vertex count and a high-bit index, a flag count other than the
// triangle count, a height axis of 3, NaN and infinite positions, tolerance, sphere, box, mass, inertia
// and centre. Each is refused with code 4 where the loader reports, the mesh left reset, no allocation
// larger than the input could describe; a good chunk loads afterwards into the same object.
#include "TriangleMeshTestSupport.h"
#include "physics-sdk/foundation/CookedStreamFormat.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "support/CookedDamageTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace vireo::physicssdk {

namespace {

std::vector<uint8_t> loaderTestHeader(uint8_t order, const char* tag, uint32_t version) {
    std::vector<uint8_t> bytes(12);
    bytes[0] = 'Z';
    bytes[1] = 'E';
    bytes[2] = 'B';
    bytes[3] = order;
    for (int i = 0; i < 4; ++i) {
        bytes[4 + i] = static_cast<uint8_t>(tag[i]);
        bytes[8 + i] = static_cast<uint8_t>(version >> (8 * i));
    }
    return bytes;
}

// The chunk with its indices rewritten at 32 bits (the test's own re-layout of items 1 and 8).
std::vector<uint8_t> loaderTestWidenIndices(const std::vector<uint8_t>& chunk) {
    const MeshChunkImage image = meshTestWalk(chunk);
    std::vector<uint8_t> out(chunk.begin(), chunk.begin() + image.indices);
    const uint32_t flags = image.flags & ~(kMeshChunkByteIndices | kMeshChunkWordIndices);
    cookedDamagePut(out, image.flagsWord, &flags, 4, image.swap);
    for (uint32_t i = 0; i < 3 * image.triangleCount; ++i) {
        const size_t at = image.indices + i * image.indexWidth;
        uint32_t index = chunk[at];
        if (image.indexWidth == 2) {
            index = image.swap ? (chunk[at] << 8 | chunk[at + 1]) : (chunk[at] | chunk[at + 1] << 8);
        }
        const size_t where = out.size();
        out.resize(where + 4);
        cookedDamagePut(out, where, &index, 4, image.swap);
    }
    out.insert(out.end(), chunk.begin() + image.indices + 3 * image.triangleCount * image.indexWidth,
               chunk.end());
    return out;
}

} // namespace

class TriangleMeshLoaderTest : public TriangleMeshFixture {
protected:
    bool load(TriangleMesh& mesh, const std::vector<uint8_t>& bytes) {
        PhysicsByteStream in;
        in.bytes = bytes;
        return mesh.loadCookedTriangleMesh(in);
    }
    void expectReset(const TriangleMesh& mesh) {
        const TriangleMeshData& data = mesh.data();
        EXPECT_EQ(data.vertexCount, 0u);
        EXPECT_EQ(data.triangleCount, 0u);
        EXPECT_EQ(data.vertices, nullptr);
        EXPECT_EQ(data.triangles, nullptr);
        EXPECT_EQ(data.materialIndices, nullptr);
        EXPECT_EQ(data.faceRemap, nullptr);
        EXPECT_EQ(data.triangleGroupIds, nullptr);
        EXPECT_EQ(data.triangleRegionIds, nullptr);
        EXPECT_EQ(data.triangleFlags, nullptr);
        EXPECT_EQ(data.collisionModel, nullptr);
        EXPECT_EQ(mesh.massProperties(), nullptr);
        EXPECT_EQ(mesh.bounds().minimum.x, kCoordinateMax);
        EXPECT_EQ(mesh.heightAxis(), 255u);
    }
    // Good chunks to damage: byte indices (a box with materials), 16-bit indices (a bumpy grid of 289
    // vertices) and the same grid re-laid with 32-bit indices, each native and byte-swapped.
    struct Good {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<Good> goodChunks() {
        std::vector<Good> good;
        const MeshCookingInput box = meshTestBox(1.0f, 2.0f, 3.0f);
        static const uint16_t materials[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
        MeshDescription boxDescription = box.description();
        boxDescription.materialIndices = materials;
        boxDescription.materialIndexStride = 2;
        std::mt19937 random(11);
        const MeshCookingInput grid = meshTestGrid(16, &random);
        for (bool bigEndian : {false, true}) {
            good.push_back({bigEndian ? "box, swapped" : "box, native", cook(boxDescription, bigEndian)});
            const std::vector<uint8_t> gridChunk = cook(grid.description(), bigEndian);
            good.push_back({bigEndian ? "grid, swapped" : "grid, native", gridChunk});
            good.push_back({bigEndian ? "grid 32-bit, swapped" : "grid 32-bit, native",
                            loaderTestWidenIndices(gridChunk)});
        }
        return good;
    }
    std::vector<CookedDamageCase> damage(const std::vector<uint8_t>& good) {
        const MeshChunkImage m = meshTestWalk(good);
        const bool s = m.swap;
        CookedChunkFacts facts;
        facts.swapped = s;
        facts.oldestVersion = kMeshOldestCookedVersion;
        facts.newestVersion = kMeshCookedVersion;
        std::vector<CookedDamageCase> cases = cookedHeaderDamage(good, facts);
        auto append = [&](std::vector<CookedDamageCase> more) {
            cases.insert(cases.end(), more.begin(), more.end());
        };
        append(cookedCuts(good, m.boundaries));
        append(cookedCountDamage(good, m.vertexCountAt, 12, s, "vertex count"));
        append(cookedCountDamage(good, m.triangleCountAt, 3 * m.indexWidth, s, "triangle count"));
        // Patch and region counts size nothing (the ids are per triangle); above the most a mesh carries
        // they are damage.
        for (const size_t at : {m.groupCountAt, m.regionCountAt}) {
            const char* which = at == m.groupCountAt ? "patch count" : "region count";
            cases.push_back(cookedWithU32(good, at, 0xFFFFFFFFu, s, std::string(which) + " all ones"));
            cases.push_back(
                cookedWithU32(good, at, kMeshMaxGroupCount + 1, s, std::string(which) + " 65,537"));
        }
        append(cookedCountDamage(good, m.treeSizeAt, 1, s, "tree size"));
        append(cookedCountDamage(good, m.flagCountAt, 1, s, "flag count"));
        cases.push_back(cookedWithU32(good, m.flagCountAt, m.triangleCount - 1, s, "one flag fewer"));
        cases.push_back(cookedWithU32(good, m.heightAxis, 3, s, "height axis 3"));
        cases.push_back(cookedWithU32(good, m.treeSizeAt, m.treeSize - 1, s, "tree size one short"));
        // The first corner of the last triangle.
        const size_t lastIndex = m.indices + size_t{3} * (m.triangleCount - 1) * m.indexWidth;
        if (m.indexWidth == 1 && m.vertexCount < 256) {
            cases.push_back(
                cookedWithByte(good, lastIndex, static_cast<uint8_t>(m.vertexCount), "index equal to V"));
        } else if (m.indexWidth == 2) {
            cases.push_back(
                cookedWithU16(good, lastIndex, static_cast<uint16_t>(m.vertexCount), s, "index equal to V"));
            cases.push_back(cookedWithU16(good, lastIndex, 0x8000, s, "high-bit index"));
        } else if (m.indexWidth == 4) {
            cases.push_back(cookedWithU32(good, lastIndex, m.vertexCount, s, "index equal to V"));
            cases.push_back(cookedWithU32(good, lastIndex, 0x80000000u, s, "high-bit index"));
        }
        append(cookedNonFiniteDamage(good, m.vertices + 12 * (m.vertexCount - 1) + 4, s, "last vertex y"));
        append(cookedNonFiniteDamage(good, m.tolerance, s, "tolerance"));
        append(cookedNonFiniteDamage(good, m.sphere + 12, s, "sphere radius"));
        append(cookedNonFiniteDamage(good, m.box, s, "box minimum x"));
        append(cookedNonFiniteDamage(good, m.box + 20, s, "box maximum z"));
        append(cookedNonFiniteDamage(good, m.massAt, s, "mass"));
        if (m.inertia != 0) {
            append(cookedNonFiniteDamage(good, m.inertia + 16, s, "inertia"));
            append(cookedNonFiniteDamage(good, m.centre + 8, s, "centre of mass"));
        }
        return cases;
    }
};

TEST_F(TriangleMeshLoaderTest, OnlyBitZeroOfTheByteOrderByteDecidesTheSwap) {
    struct Case {
        uint8_t order;
        bool swap;
        uint32_t version;
    };
    // The version bytes are 01 00 00 00: 1 read unswapped, 0x01000000 swapped.
    const Case cases[] = {
        {0x01, false, 1}, {0x03, false, 1}, {0x02, true, 0x01000000}, {0x00, true, 0x01000000}};
    for (const Case& c : cases) {
        PhysicsByteStream in;
        in.bytes = loaderTestHeader(c.order, "MESH", 1);
        uint32_t version = 0;
        bool swap = !c.swap;
        ASSERT_TRUE(readCookedHeader('M', 'E', 'S', 'H', version, swap, in));
        EXPECT_EQ(swap, c.swap) << int(c.order);
        EXPECT_EQ(version, c.version);
    }
}

TEST_F(TriangleMeshLoaderTest, AWrongTagWritesTheSwapAndAWrongMagicNothing) {
    PhysicsByteStream tagged;
    tagged.bytes = loaderTestHeader(0x00, "MESX", 1);
    uint32_t version = 77;
    bool swap = false;
    EXPECT_FALSE(readCookedHeader('M', 'E', 'S', 'H', version, swap, tagged));
    EXPECT_TRUE(swap);
    EXPECT_EQ(version, 77u);

    PhysicsByteStream magic;
    magic.bytes = loaderTestHeader(0x00, "MESH", 1);
    magic.bytes[1] = 'F';
    swap = false;
    EXPECT_FALSE(readCookedHeader('M', 'E', 'S', 'H', version, swap, magic));
    EXPECT_FALSE(swap);
    EXPECT_EQ(version, 77u);
    EXPECT_EQ(magic.cursor, 4u) << "all four bytes read before the test";
}

TEST_F(TriangleMeshLoaderTest, AVersionBelowTheOldestReportsCodeFourAtItsLine) {
    std::vector<uint8_t> chunk = cook(meshTestBox(1, 1, 1).description(), false);
    const std::vector<uint8_t> old = cookedWithU32(chunk, 8, kMeshOldestCookedVersion - 1, false, "").bytes;
    TriangleMesh mesh;
    EXPECT_FALSE(load(mesh, old));
    ASSERT_EQ(m_stream.reports.size(), 1u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInternal);
    EXPECT_EQ(m_stream.reports[0].line, kMeshVersionTooOldLine);
}

TEST_F(TriangleMeshLoaderTest, DamagedChunksAreRefusedAndLeaveTheMeshReset) {
    for (const Good& good : goodChunks()) {
        SCOPED_TRACE(good.name);
        {
            TriangleMesh reference;
            ASSERT_TRUE(load(reference, good.bytes)) << "the good chunk loads";
        }
        for (const CookedDamageCase& c : damage(good.bytes)) {
            SCOPED_TRACE(c.name);
            m_stream.reports.clear();
            m_allocator.clearRequests();
            TriangleMesh mesh;
            const bool loaded = load(mesh, c.bytes);
            EXPECT_EQ(loaded, c.loads);
            size_t largest = 0;
            for (const auto& request : m_allocator.requests()) {
                largest = std::max(largest, request.size);
            }
            // A byte index becomes a 32-bit corner: four times the input is the most it could describe.
            EXPECT_LE(largest, 4 * c.bytes.size() + 64);
            if (loaded) {
                EXPECT_TRUE(m_stream.reports.empty());
                continue;
            }
            expectReset(mesh);
            const bool quiet = c.name == "wrong magic" || c.name == "wrong tag";
            if (quiet) {
                EXPECT_TRUE(m_stream.reports.empty());
            } else {
                EXPECT_FALSE(m_stream.reports.empty());
                EXPECT_TRUE(!m_stream.reports.empty() &&
                            m_stream.reports.back().code == kPhysicsErrorInternal);
            }
        }
    }
}

TEST_F(TriangleMeshLoaderTest, AFailedLoadIsFollowedByAGoodOneIntoTheSameMesh) {
    const std::vector<uint8_t> good = cook(meshTestBox(1, 2, 3).description(), true);
    const MeshChunkImage image = meshTestWalk(good);
    TriangleMesh mesh;
    ASSERT_TRUE(load(mesh, good));
    EXPECT_FALSE(load(mesh, std::vector<uint8_t>(good.begin(), good.begin() + image.tree + 5)));
    expectReset(mesh);
    ASSERT_TRUE(load(mesh, good));
    EXPECT_EQ(mesh.data().vertexCount, image.vertexCount);
    EXPECT_EQ(mesh.data().triangleCount, image.triangleCount);
    ASSERT_NE(mesh.data().collisionModel, nullptr);
    EXPECT_LE(mesh.data().collisionModel->triangleLimit(), image.triangleCount);
}

} // namespace vireo::physicssdk
