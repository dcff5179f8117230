// Sub-meshes and indices: validated index replacement (refusals leave the mesh unchanged), raw range
// resizing that moves the following sub-meshes, every sub-mesh's indices reserved at once, triangle
// extraction from lists, strips and quads, the single-triangle look-up (also for triangle indices whose 3t +
// 3 wraps in 32 bits), sub-mesh counts, primitive counts and smooth normals.
#include "gfx/mesh/Mesh.h"

#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

// Gives each test a registered mesh with ten vertices, so 0 to 9 are valid indices and 10 is the
// first that validation has to refuse. Tests set the indices themselves.
class MeshIndicesTest : public testing::Test {
protected:
    void SetUp() override {
        std::vector<Vector3> positions;
        for (int i = 0; i < 10; ++i) {
            positions.push_back({static_cast<float>(i), static_cast<float>(i % 3), 0.0f});
        }
        ASSERT_TRUE(mesh.setVertices(positions.data(), 10));
    }
    std::vector<uint32_t> subMeshIndices(int32_t s) {
        std::vector<uint32_t> out;
        mesh.getSubMeshIndices(out, s);
        return out;
    }

    Mesh mesh{kMemLabelMeshData, kCreateRegistered};
};

TEST_F(MeshIndicesTest, RefusedIndicesAreReportedAndLeaveTheOldIndices) {
    const uint32_t good[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.setIndicesFromScript(good, 3, 0, kMeshTopologyTriangles));
    struct Refusal {
        const uint32_t* indices;
        uint32_t count;
        int32_t subMesh;
        int32_t topology;
    };
    const uint32_t seven[7] = {0, 1, 2, 3, 4, 5, 6};
    const uint32_t pastEnd[3] = {0, 1, 10};
    const uint32_t narrowed[3] = {0, 1, 70000};
    // Seven is no multiple of three, 10 and 70000 lie past the ten vertices, a null pointer comes
    // with a count of 3, and sub-meshes 1 and -1 lie outside the mesh's single sub-mesh 0. Each
    // row breaks one rule, so a failure points at one check.
    for (const Refusal& refusal :
         {Refusal{seven, 7, 0, kMeshTopologyTriangles}, Refusal{pastEnd, 3, 0, kMeshTopologyTriangles},
          Refusal{narrowed, 3, 0, kMeshTopologyTriangles}, Refusal{nullptr, 3, 0, kMeshTopologyTriangles},
          Refusal{good, 3, 1, kMeshTopologyTriangles}, Refusal{good, 3, -1, kMeshTopologyTriangles}}) {
        ReportCapture reports;
        EXPECT_FALSE(
            mesh.setIndicesFromScript(refusal.indices, refusal.count, refusal.subMesh, refusal.topology));
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_EQ(subMeshIndices(0), (std::vector<uint32_t>{0, 1, 2}));
    }
    // The same seven indices pass as lines, so it was the triangle topology that refused them
    // above. They make 7 / 2 = 3 whole lines and the odd index is not counted.
    EXPECT_TRUE(mesh.setIndicesFromScript(seven, 7, 0, kMeshTopologyLines));
    EXPECT_EQ(mesh.getPrimitiveCount(), 3);
}

TEST_F(MeshIndicesTest, SubMeshRangesStayBackToBackWhenOneGrows) {
    mesh.setSubMeshCount(2, false);
    const uint16_t first[3] = {0, 1, 2};
    const uint16_t second[3] = {7, 3, 9};
    ASSERT_TRUE(mesh.setIndices(first, 3, 0, kMeshTopologyTriangles, kIndices16Bit));
    ASSERT_TRUE(mesh.setIndices(second, 3, 1, kMeshTopologyTriangles, kIndices16Bit));
    // Three indices of two bytes put the second range at byte 6. The vertex span comes from the
    // indices {7, 3, 9}: the lowest is 3, and 9 - 3 + 1 = 7 vertices.
    EXPECT_EQ(mesh.subMeshes[1].firstByte, 6u);
    EXPECT_EQ(mesh.subMeshes[1].firstVertex, 3u);
    EXPECT_EQ(mesh.subMeshes[1].vertexCount, 7u);
    const uint16_t grown[6] = {0, 1, 2, 2, 1, 3};
    // Growing sub-mesh 0 from three to six indices pushes the second range to byte 12, and its
    // contents have to move with it unchanged.
    ASSERT_TRUE(mesh.setIndices(grown, 6, 0, kMeshTopologyTriangles, kIndices16Bit));
    EXPECT_EQ(mesh.subMeshes[1].firstByte, 12u);
    EXPECT_EQ(subMeshIndices(1), (std::vector<uint32_t>{7, 3, 9}));
    // Reserving takes no source: the three indices already there stay, the six new ones are zero,
    // and the total is 6 + 9 = 15.
    ASSERT_TRUE(mesh.setIndices(nullptr, 9, 1, kMeshTopologyTriangles, kIndicesReserveOnly));
    EXPECT_EQ(mesh.getIndexCount(), 15u);
    EXPECT_EQ(subMeshIndices(1), (std::vector<uint32_t>{7, 3, 9, 0, 0, 0, 0, 0, 0}));
    const uint32_t wide[3] = {1, 2, 70000};
    // The raw call does no range check and, with flags 0, reads 32-bit input and keeps the low 16
    // bits: 70000 - 65536 = 4464. The range also shrinks to three indices, so sub-mesh 1 moves
    // back to byte 6.
    mesh.setSubMeshIndicesRaw(0, 3, wide, kMeshTopologyTriangles, 0);
    EXPECT_EQ(subMeshIndices(0), (std::vector<uint32_t>{1, 2, 4464}));
    EXPECT_EQ(mesh.subMeshes[1].firstByte, 6u);
    mesh.setSubMeshCount(0, false);
    EXPECT_EQ(mesh.getSubMeshCount(), 0);
    EXPECT_EQ(mesh.getIndexCount(), 0u);
}

// Reserving every sub-mesh's indices at once gives the sub-meshes and the zeroed buffer that the one-by-one
// reservation gives, over whatever the mesh held before.
TEST_F(MeshIndicesTest, ReservingAllSubMeshIndicesAtOnceMatchesReservingThemOneByOne) {
    // The zero checks that an empty sub-mesh in the middle adds nothing: 6 + 0 + 12 + 3 = 21
    // indices in all.
    const uint32_t counts[4] = {6, 0, 12, 3};
    Mesh oneByOne{kMemLabelMeshData, kCreateRegistered};
    oneByOne.setSubMeshCount(4, false);
    for (int32_t i = 0; i < 4; ++i) {
        oneByOne.setSubMeshIndicesRaw(i, counts[i], nullptr, kMeshTopologyTriangles,
                                      kIndices16Bit | kIndicesReserveOnly);
    }
    const uint16_t old[3] = {4, 5, 6};
    ASSERT_TRUE(mesh.setIndices(old, 3, 0, kMeshTopologyTriangles, kIndices16Bit));
    mesh.reserveSubMeshIndices(counts, 4, kMeshTopologyTriangles);
    ASSERT_EQ(mesh.getSubMeshCount(), 4);
    ASSERT_EQ(mesh.getIndexCount(), oneByOne.getIndexCount());
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mesh.subMeshes[static_cast<size_t>(i)].firstByte,
                  oneByOne.subMeshes[static_cast<size_t>(i)].firstByte);
        EXPECT_EQ(mesh.subMeshes[static_cast<size_t>(i)].indexCount, counts[i]);
        EXPECT_EQ(mesh.subMeshes[static_cast<size_t>(i)].topology, kMeshTopologyTriangles);
        EXPECT_EQ(subMeshIndices(i), std::vector<uint32_t>(counts[i], 0u));
    }
    mesh.reserveSubMeshIndices(counts, 0, kMeshTopologyTriangles);
    EXPECT_EQ(mesh.getSubMeshCount(), 0);
    EXPECT_EQ(mesh.getIndexCount(), 0u);
}

TEST_F(MeshIndicesTest, TrianglesOfListsStripsAndQuadsInSubMeshOrder) {
    struct Case {
        std::vector<uint16_t> indices;
        int32_t topology;
        std::vector<uint32_t> triangles;
    };
    // In a strip every second triangle swaps its first two corners to keep the winding: 1, 2, 3
    // becomes 2, 1, 3. Windows with a repeated index are dropped but still count for the swap, so
    // 0, 1, 1, 2, 3 leaves only its third window, unswapped. A quad splits into 0, 1, 2 and 0, 2,
    // 3, and indices after the last whole quad are ignored.
    const Case cases[] = {
        {{0, 1, 2, 3, 4}, kMeshTopologyTriangleStrip, {0, 1, 2, 2, 1, 3, 2, 3, 4}},
        {{0, 1, 1, 2, 3}, kMeshTopologyTriangleStrip, {1, 2, 3}},
        {{0, 1, 2, 3}, kMeshTopologyQuads, {0, 1, 2, 0, 2, 3}},
        {{0, 1, 2, 3, 4, 5}, kMeshTopologyQuads, {0, 1, 2, 0, 2, 3}},
        {{4, 5, 6}, kMeshTopologyTriangles, {4, 5, 6}},
    };
    for (const Case& c : cases) {
        // Each case overwrites sub-mesh 0, so the last row's {4, 5, 6} is what the two-sub-mesh
        // check further down starts with; a row added after it changes that expectation.
        ASSERT_TRUE(mesh.setIndices(c.indices.data(), static_cast<uint32_t>(c.indices.size()), 0, c.topology,
                                    kIndices16Bit));
        std::vector<uint32_t> triangles;
        mesh.getTriangles(triangles);
        EXPECT_EQ(triangles, c.triangles);
    }
    mesh.setSubMeshCount(2, false);
    const uint16_t quad[4] = {0, 1, 2, 3};
    ASSERT_TRUE(mesh.setIndices(quad, 4, 1, kMeshTopologyQuads, kIndices16Bit));
    std::vector<uint32_t> triangles;
    mesh.getTriangles(triangles);
    EXPECT_EQ(triangles, (std::vector<uint32_t>{4, 5, 6, 0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(mesh.getPrimitiveCount(), 3);

    const uint16_t lines[2] = {0, 1};
    ASSERT_TRUE(mesh.setIndices(lines, 2, 1, kMeshTopologyLines, kIndices16Bit));
    ReportCapture reports;
    // Lines have no triangles: the call reports once and empties the vector, which still held nine
    // indices from the query before.
    mesh.getSubMeshTriangles(triangles, 1);
    EXPECT_TRUE(triangles.empty());
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(MeshIndicesTest, GetTriangleRefusesIndicesPastTheLastTriangleEvenWhen3TPlus3Wraps) {
    const uint16_t triangle[3] = {1, 2, 3};
    ASSERT_TRUE(mesh.setIndices(triangle, 3, 0, kMeshTopologyTriangles, kIndices16Bit));
    uint32_t out[3] = {9, 9, 9};
    ASSERT_TRUE(mesh.getTriangle(0, out));
    EXPECT_EQ(out[1], 2u);
    EXPECT_FALSE(mesh.getTriangle(1, out));
    // 3 x 0x55555555 + 3 is 2 in 32-bit arithmetic.
    EXPECT_FALSE(mesh.getTriangle(0x55555555u, out));
    // Here 3 x 0xFFFFFFFF + 3 wraps to 0, which would pass a 32-bit comparison with the index
    // count of 3.
    EXPECT_FALSE(mesh.getTriangle(0xFFFFFFFFu, out));
}

TEST_F(MeshIndicesTest, PrimitiveCountsPerTopology) {
    mesh.setSubMeshCount(3, false);
    const uint16_t indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(mesh.setIndices(indices, 5, 0, kMeshTopologyTriangleStrip, kIndices16Bit));
    ASSERT_TRUE(mesh.setIndices(indices, 8, 1, kMeshTopologyQuads, kIndices16Bit));
    ASSERT_TRUE(mesh.setIndices(indices, 6, 2, kMeshTopologyTriangles, kIndices16Bit));
    // The strip gives 5 - 2 = 3, the quads 8 / 4 x 2 = 4 and the list 6 / 3 = 2.
    EXPECT_EQ(mesh.getPrimitiveCount(), 3 + 4 + 2);
}

TEST(MeshNormalsTest, RecalculatedNormalsAreTheUnitFaceNormalAndUnusedVerticesStayZero) {
    Mesh mesh(kMemLabelMeshData, kCreateRegistered);
    // The edges (2, 0, 0) and (0, 2, 0) have the cross product (0, 0, 4), which normalises to (0,
    // 0, 1). Vertex 3 is in no triangle, so it has no direction to normalise and has to stay zero.
    const Vector3 positions[4] = {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {5, 5, 5}};
    ASSERT_TRUE(mesh.setVertices(positions, 4));
    const uint16_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh.setIndices(triangle, 3, 0, kMeshTopologyTriangles, kIndices16Bit));
    mesh.recalculateNormals();
    const StridedChannel normals = mesh.getChannelBegin(kVertexChannelNormal);
    ASSERT_NE(normals.pointer, nullptr);
    for (int v = 0; v < 4; ++v) {
        const float* n = reinterpret_cast<const float*>(normals.pointer + v * normals.stride);
        EXPECT_FLOAT_EQ(n[2], v < 3 ? 1.0f : 0.0f) << v;
        EXPECT_FLOAT_EQ(n[0], 0.0f);
    }
    // Sub-mesh bounds cover the indexed vertices only: x runs from 0 to 2, a half-size of 1.
    // Counting vertex 3 at x = 5 would give 2.5.
    EXPECT_FLOAT_EQ(mesh.subMeshes[0].localBounds.extent.x, 1.0f);
}

} // namespace vireo
