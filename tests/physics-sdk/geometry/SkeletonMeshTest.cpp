// The skeleton mesh: a tetrahedron builds 4 triangles, 6 edges and 4 vertices with every edge used by two
// triangles once in each direction, flipping the winding flips every edge reference's direction bit, the
// exported triangles are the input ones up to their starting corner, save and load give back the same
// block, and building with a vertex index equal to the vertex count answers 0. Damaged saved blocks (a
// table: 7 bytes, a position past the size, the edge area after the vertex area, areas that are not whole
// records, an edge vertex or a triangle's edge reference out of range, 257 edges) load as 0 and keep no data,
// so exportTriangles, appendAll and draw then produce nothing.
#include "support/PhysicsSdkTestSupport.h"

#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/geometry/SkeletonMesh.h"
#include "physics-sdk/lowlevel/DebugRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace vireo::physicssdk {
namespace {

// One corner sits at the origin and one a unit along each axis. Triangle {0, 2, 1} therefore lies
// in z = 0 with its normal along -z, away from vertex 3; the other three faces point outward in
// the same way.
const Vector3 kTetraVertices[4] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// Wound outward.
const uint32_t kTetraTriangles[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

// The descriptor points straight at the constant arrays, so it stays usable after this function
// returns. A triangle stride of 12 bytes is three packed 32-bit indices, the same layout the
// export test expects back.
SimpleTriangleMeshDescriptor tetrahedron(uint32_t flags = 0) {
    SimpleTriangleMeshDescriptor d;
    d.vertexCount = 4;
    d.triangleCount = 4;
    d.vertexStride = sizeof(Vector3);
    d.triangleStride = 12;
    d.vertices = kTetraVertices;
    d.triangles = kTetraTriangles;
    d.flags = flags;
    return d;
}

// Each append answers the count from before its increment, so the first point, line or face gets
// index 0 and the counts stay one past the last index given out.
class CountingBuilder final : public SweptVolumeBuilder {
public:
    uint32_t pointCount() const override { return points; }
    uint32_t lineCount() const override { return lines; }
    uint32_t appendWeightedPoint(const Vector3&, float) override { return points++; }
    uint32_t appendLine(uint32_t, uint32_t, const Vector3&, float) override { return lines++; }
    uint32_t appendFace(uint32_t, uint32_t, uint32_t) override { return faces++; }
    uint32_t points = 0, lines = 0, faces = 0;
};

// Lines and circles go into one counter, so a count of 0 proves that neither was drawn.
class CountingRenderer final : public DebugRenderer {
public:
    void addLine(const Vector3&, const Vector3&, uint32_t) override { ++lines; }
    void addCircle(uint32_t, const Matrix3x4&, uint32_t, float, bool) override { ++lines; }
    uint32_t lines = 0;
};

// Reports need the SDK's services; the stream keeps them.
class SkeletonServices {
protected:
    // The services are given pointers to this object's stream and allocator, so both must outlive
    // them. Meshes are locals of the test bodies and are destroyed before TearDown releases the
    // services.
    void startServices() {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
    }
    void stopServices() { m_services->release(); }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

class SkeletonMeshTest : public testing::Test, protected SkeletonServices {
protected:
    void SetUp() override { startServices(); }
    void TearDown() override { stopServices(); }
};

Matrix3x4 identityPose() {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.setZero();
    return pose;
}

// The 4 triangles hold 4 * 3 = 12 edge references, which is two for each of the 6 edges. Edge 0-1
// shows the rule: triangle {0, 2, 1} closes by running from 1 to 0, while {0, 1, 3} starts by
// running from 0 to 1, so exactly one of the two references carries the reversed bit.
TEST_F(SkeletonMeshTest, ATetrahedronHasFourTrianglesSixEdgesAndFourVerticesEachEdgeSharedBothWays) {
    SkeletonMesh mesh;
    ASSERT_EQ(mesh.build(tetrahedron()), 1u);
    EXPECT_EQ(mesh.triangleCount(), 4u);
    EXPECT_EQ(mesh.edgeCount(), 6u);
    EXPECT_EQ(mesh.vertexCount(), 4u);
    std::vector<int> forward(6, 0), backward(6, 0);
    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t reference : mesh.triangles()[i].edges) {
            // A reference packs the edge's number and its direction bit into one word, so the
            // number must be masked out before it serves as an index.
            const uint32_t e = reference & kSkeletonEdgeNumberMask;
            // This has to be a fatal check, because the next line indexes six-element vectors with
            // e.
            ASSERT_LT(e, 6u);
            ++((reference & kSkeletonReversedEdge) != 0 ? backward : forward)[e];
        }
    }
    for (uint32_t e = 0; e < 6; ++e) {
        EXPECT_EQ(forward[e], 1) << e;
        EXPECT_EQ(backward[e], 1) << e;
        // A crease normal is a unit vector.
        EXPECT_NEAR(mesh.edges()[e].normal.length(), 1.0f, 1e-5f);
    }
}

// Edge numbers can be compared between the two meshes because the first loop requires edge e to
// have the same two vertices in the same order in both. Only the direction in which a triangle
// walks the edge may differ: {0, 2, 1} crosses edge 0-1 from 1 to 0, and its mirror image from 0
// to 1.
TEST_F(SkeletonMeshTest, FlippedWindingGivesTheSameEdgesWithOppositeDirectionBits) {
    SkeletonMesh plain, flipped;
    ASSERT_EQ(plain.build(tetrahedron()), 1u);
    ASSERT_EQ(flipped.build(tetrahedron(kSimpleMeshFlipWinding)), 1u);
    ASSERT_EQ(plain.edgeCount(), flipped.edgeCount());
    for (uint32_t e = 0; e < plain.edgeCount(); ++e) {
        EXPECT_EQ(plain.edges()[e].vertex0, flipped.edges()[e].vertex0);
        EXPECT_EQ(plain.edges()[e].vertex1, flipped.edges()[e].vertex1);
    }
    // Per edge, the triangle that ran along it now runs against it.
    for (uint32_t i = 0; i < 4; ++i) {
        for (uint32_t k = 0; k < 3; ++k) {
            const uint32_t a = plain.triangles()[i].edges[k];
            bool matched = false;
            for (uint32_t j = 0; j < 4; ++j) {
                for (uint32_t reference : flipped.triangles()[j].edges) {
                    // The edge is looked up by number, since flipping may change the slot it takes
                    // within the triangle. The test j == i keeps the neighbour across the edge out
                    // of the match; its reference has the opposite bit and would fail the
                    // comparison below.
                    if ((reference & kSkeletonEdgeNumberMask) == (a & kSkeletonEdgeNumberMask) && j == i) {
                        EXPECT_NE(reference & kSkeletonReversedEdge, a & kSkeletonReversedEdge);
                        matched = true;
                    }
                }
            }
            // Without this, an edge missing from the flipped triangle would pass unnoticed, as the
            // direction comparison would never run.
            EXPECT_TRUE(matched);
        }
    }
}

TEST_F(SkeletonMeshTest, ExportedTrianglesAreTheInputOnesUpToTheirStartingCorner) {
    SkeletonMesh mesh;
    ASSERT_EQ(mesh.build(tetrahedron()), 1u);
    SimpleTriangleMeshDescriptor out;
    ASSERT_EQ(mesh.exportTriangles(out), 4u);
    EXPECT_EQ(out.vertexCount, 4u);
    EXPECT_EQ(out.vertexStride, 12u);
    EXPECT_EQ(out.triangleStride, 12u);
    const auto* exported = static_cast<const uint32_t*>(out.triangles);
    for (uint32_t i = 0; i < 4; ++i) {
        const uint32_t* t = exported + 3 * i;
        const uint32_t* in = kTetraTriangles[i];
        // Only the three cyclic orders are accepted. For the input {0, 2, 1} these are {0, 2, 1},
        // {2, 1, 0} and {1, 0, 2}; {0, 1, 2} fails because its winding is reversed. Triangle i
        // must also still be the i-th one exported.
        const bool rotated = (t[0] == in[0] && t[1] == in[1] && t[2] == in[2]) ||
                             (t[0] == in[1] && t[1] == in[2] && t[2] == in[0]) ||
                             (t[0] == in[2] && t[1] == in[0] && t[2] == in[1]);
        EXPECT_TRUE(rotated) << i;
    }
}

TEST_F(SkeletonMeshTest, SaveThenLoadGivesBackTheSameBlock) {
    SkeletonMesh mesh, copy;
    ASSERT_EQ(mesh.build(tetrahedron()), 1u);
    std::vector<uint8_t> saved(mesh.savedSize());
    // A buffer one byte too small must be refused with 0, not partly counted.
    EXPECT_EQ(mesh.save(saved.data(), static_cast<uint32_t>(saved.size()) - 1), 0u);
    ASSERT_EQ(mesh.save(saved.data(), static_cast<uint32_t>(saved.size())), saved.size());
    ASSERT_EQ(copy.load(saved.data(), static_cast<uint32_t>(saved.size())), saved.size());
    std::vector<uint8_t> again(copy.savedSize());
    ASSERT_EQ(copy.save(again.data(), static_cast<uint32_t>(again.size())), again.size());
    EXPECT_EQ(saved, again);
    // Equal bytes show that the block survives the round trip; the counts show that the loaded
    // copy can also be used, giving one point per vertex, one line per edge and one face per
    // triangle.
    CountingBuilder builder;
    copy.appendAll(builder, identityPose());
    EXPECT_EQ(builder.points, 4u);
    EXPECT_EQ(builder.lines, 6u);
    EXPECT_EQ(builder.faces, 4u);
}

TEST_F(SkeletonMeshTest, BuildingWithAnIndexEqualToTheVertexCountAnswersZeroAndKeepsNothing) {
    uint32_t triangles[4][3];
    std::memcpy(triangles, kTetraTriangles, sizeof(triangles));
    // Valid indices are 0 to 3, so 4 is the smallest one out of range and catches a bounds check
    // that is off by one. The indices are edited in a copy because the shared table is constant.
    triangles[2][1] = 4;
    SimpleTriangleMeshDescriptor d = tetrahedron();
    d.triangles = triangles;
    SkeletonMesh mesh;
    EXPECT_EQ(mesh.build(d), 0u);
    ASSERT_FALSE(m_stream.reports.empty());
    EXPECT_EQ(m_stream.reports.back().code, 1);
    EXPECT_EQ(mesh.triangleCount(), 0u);
    // An empty mesh still saves its header, so this size means that no triangle, edge or vertex
    // records were kept.
    EXPECT_EQ(mesh.savedSize(), kSkeletonSavedHeaderBytes);
}

// ---- damaged saved blocks ----

std::vector<uint8_t> savedTetrahedron() {
    SkeletonMesh mesh;
    mesh.build(tetrahedron());
    std::vector<uint8_t> saved(mesh.savedSize());
    mesh.save(saved.data(), static_cast<uint32_t>(saved.size()));
    return saved;
}

// Copying bytes avoids any alignment demand on the position; the caller must make sure that four
// bytes exist there.
void putWord(std::vector<uint8_t>& block, size_t at, uint32_t value) {
    std::memcpy(&block[at], &value, 4);
}
uint32_t word(const std::vector<uint8_t>& block, size_t at) {
    uint32_t value;
    std::memcpy(&value, &block[at], 4);
    return value;
}

// The byte of edge e's word k (0-2 normal, 3 first vertex, 4 second) and of triangle i's word k.
size_t edgeWord(const std::vector<uint8_t>& b, uint32_t e, uint32_t k) {
    // The saved block is a header followed by triangles, edges and vertices. Header word 0 is
    // where the edges start and the word at byte 4 where the vertices start, both counted from the
    // end of the header. The edge start is read from the block itself, so call this before
    // damaging word 0.
    return kSkeletonSavedHeaderBytes + word(b, 0) + e * kSkeletonEdgeBytes + 4 * k;
}
size_t triangleWord(uint32_t i, uint32_t k) {
    return kSkeletonSavedHeaderBytes + i * kSkeletonTriangleBytes + 4 * k;
}

struct DamagedSkeletonCase {
    const char* name;
    // Changes the valid block in place and may also resize or replace it.
    std::function<void(std::vector<uint8_t>&)> damage;
};

class DamagedSkeletonTest : public testing::TestWithParam<DamagedSkeletonCase>, protected SkeletonServices {
protected:
    void SetUp() override { startServices(); }
    void TearDown() override { stopServices(); }
};

TEST_P(DamagedSkeletonTest, TheBlockLoadsAsZeroAndNothingIsKeptOrRead) {
    std::vector<uint8_t> block = savedTetrahedron();
    GetParam().damage(block);
    SkeletonMesh mesh;
    // A mesh with data before the load must lose it too.
    ASSERT_EQ(mesh.build(tetrahedron()), 1u);
    EXPECT_EQ(mesh.load(block.data(), static_cast<uint32_t>(block.size())), 0u);
    EXPECT_EQ(mesh.triangleCount(), 0u);
    EXPECT_EQ(mesh.edgeCount(), 0u);
    EXPECT_EQ(mesh.vertexCount(), 0u);
    SimpleTriangleMeshDescriptor out;
    // A nonzero start value shows that the export writes the 0 itself and does not just leave the
    // descriptor alone.
    out.triangleCount = 99;
    EXPECT_EQ(mesh.exportTriangles(out), 0u);
    EXPECT_EQ(out.triangleCount, 0u);
    EXPECT_EQ(out.triangles, nullptr);
    CountingBuilder builder;
    mesh.appendAll(builder, identityPose());
    // The counters are unsigned, so their sum is 0 only if each one is, barring wraparound.
    EXPECT_EQ(builder.points + builder.lines + builder.faces, 0u);
    CountingRenderer renderer;
    mesh.draw(renderer, identityPose(), 1.0f);
    EXPECT_EQ(renderer.lines, 0u);
}

// Apart from the last case, each entry makes one edit to a valid tetrahedron block. The range
// cases sit at or beyond the limits: vertex 4 of 4, edge 6 of 6, and edge 100 with the direction
// bit set, which must be masked off before the number is checked. Cutting 4 bytes leaves 44 for
// vertices of 12 bytes each.
INSTANTIATE_TEST_SUITE_P(
    Blocks, DamagedSkeletonTest,
    testing::Values(
        DamagedSkeletonCase{"SevenBytes", [](std::vector<uint8_t>& b) { b.resize(7); }},
        DamagedSkeletonCase{"VertexAreaPastTheSize",
                            [](std::vector<uint8_t>& b) { putWord(b, 4, static_cast<uint32_t>(b.size())); }},
        DamagedSkeletonCase{
            "EdgeAreaAfterTheVertexArea",
            [](std::vector<uint8_t>& b) { putWord(b, 0, word(b, 4) + kSkeletonTriangleBytes); }},
        DamagedSkeletonCase{"TriangleAreaNotWholeRecords",
                            [](std::vector<uint8_t>& b) { putWord(b, 0, word(b, 0) - 4); }},
        DamagedSkeletonCase{"EdgeAreaNotWholeRecords",
                            [](std::vector<uint8_t>& b) { putWord(b, 4, word(b, 4) - 8); }},
        DamagedSkeletonCase{"VertexAreaNotWholeRecords",
                            [](std::vector<uint8_t>& b) { b.resize(b.size() - 4); }},
        DamagedSkeletonCase{"EdgeFirstVertexOutOfRange",
                            [](std::vector<uint8_t>& b) { putWord(b, edgeWord(b, 2, 3), 4); }},
        DamagedSkeletonCase{"EdgeSecondVertexOutOfRange",
                            [](std::vector<uint8_t>& b) { putWord(b, edgeWord(b, 5, 4), 0x7FFFFFFF); }},
        DamagedSkeletonCase{"EdgeReferenceOutOfRange",
                            [](std::vector<uint8_t>& b) { putWord(b, triangleWord(3, 5), 6); }},
        DamagedSkeletonCase{
            "ReversedEdgeReferenceOutOfRange",
            [](std::vector<uint8_t>& b) { putWord(b, triangleWord(1, 4), kSkeletonReversedEdge | 100); }},
        DamagedSkeletonCase{"TwoHundredFiftySevenEdges",
                            [](std::vector<uint8_t>& b) {
                                // No triangles, 257 well-formed edges over two vertices.
                                std::vector<uint8_t> block(kSkeletonSavedHeaderBytes);
                                const uint32_t edges = kSkeletonMaxEdges + 1;
                                // An edge start of 0 leaves the triangle area empty, so no edge
                                // reference can be the cause of the refusal.
                                putWord(block, 0, 0);
                                putWord(block, 4, edges * kSkeletonEdgeBytes);
                                // Resizing keeps the header words already written and fills the
                                // rest with zeros, including the two 12-byte vertices at the end.
                                block.resize(kSkeletonSavedHeaderBytes + edges * kSkeletonEdgeBytes + 2 * 12,
                                             0);
                                for (uint32_t e = 0; e < edges; ++e) {
                                    // Byte 16 is word 4, the second vertex. The first stays 0, so
                                    // each edge joins vertices 0 and 1, both in range, and the
                                    // edge count alone is over the limit.
                                    putWord(block, kSkeletonSavedHeaderBytes + e * kSkeletonEdgeBytes + 16,
                                            1);
                                }
                                b = block;
                            }}),
    [](const testing::TestParamInfo<DamagedSkeletonCase>& info) { return std::string(info.param.name); });

// Builds the same block as the 257-edge case with one edge fewer, which fixes the limit as
// inclusive: 256 edges load and the whole block size is answered.
TEST_F(SkeletonMeshTest, TwoHundredFiftySixEdgesStillLoad) {
    std::vector<uint8_t> block(kSkeletonSavedHeaderBytes);
    const uint32_t edges = kSkeletonMaxEdges;
    putWord(block, 0, 0);
    putWord(block, 4, edges * kSkeletonEdgeBytes);
    block.resize(kSkeletonSavedHeaderBytes + edges * kSkeletonEdgeBytes + 2 * 12, 0);
    for (uint32_t e = 0; e < edges; ++e) {
        putWord(block, kSkeletonSavedHeaderBytes + e * kSkeletonEdgeBytes + 16, 1);
    }
    SkeletonMesh mesh;
    EXPECT_EQ(mesh.load(block.data(), static_cast<uint32_t>(block.size())), block.size());
    EXPECT_EQ(mesh.edgeCount(), kSkeletonMaxEdges);
}

} // namespace
} // namespace vireo::physicssdk
