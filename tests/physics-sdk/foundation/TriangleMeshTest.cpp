// The triangle mesh object and its data: construction (empty bounds, no height axis, no mass, no map);
// the height mode for a limit at, above and inside the bounds (a warning and no height axis); the array
// accessors by kind (counts, formats, strides, bases; vertex normals built on first request and pointing
// up on a flat grid; kinds 3 and 4 and the internal flag give nothing); describe, and a descriptor filled
// from a description; releaseMeshData then releaseCaches leaves the data alone; the data's allocation
// tags, no material or remap array for 0 triangles, a second collision-model load replacing the first, a
// borrowed adjacency (the value 1) left alone by release, the view binding refusing a null array with an
// invalid-operation report.
#include "physics-sdk/foundation/TriangleMesh.h"
#include "TriangleMeshTestSupport.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/foundation/cooking/TriangleAdjacency.h"
#include "physics-sdk/foundation/cooking/TriangleMeshBuilder.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo::physicssdk {

namespace {

// A mesh whose height settings and bounds a test sets directly.
class HeightTestMesh final : public TriangleMesh {
public:
    // Writes the inherited height and bounds state directly, so a case needs no mesh data. The box
    // is first set to -1..1 on each axis, then only the chosen axis gets low and high; axis must
    // therefore be 0, 1 or 2.
    void setHeight(uint32_t axis, float limit, float low, float high) {
        m_heightAxis = axis;
        m_heightLimit = limit;
        m_bounds.set(-1, -1, -1, 1, 1, 1);
        *m_bounds.minimum.componentAt(static_cast<int>(axis)) = low;
        *m_bounds.maximum.componentAt(static_cast<int>(axis)) = high;
    }
};

} // namespace

using TriangleMeshTest = TriangleMeshFixture;

TEST_F(TriangleMeshTest, ANewMeshIsEmptyWithoutHeightAxisMassOrMap) {
    TriangleMesh mesh;
    // The empty box is stored inside out, with the minimum at the top of the coordinate range and
    // the maximum at the bottom.
    EXPECT_EQ(mesh.bounds().minimum.x, kCoordinateMax);
    EXPECT_EQ(mesh.bounds().maximum.x, kCoordinateMin);
    EXPECT_EQ(mesh.heightAxis(), 255u);
    EXPECT_EQ(mesh.heightMode(), 255u);
    EXPECT_EQ(mesh.heightLimit(), 0.0f);
    EXPECT_EQ(mesh.tolerance(), 0.0f);
    EXPECT_EQ(mesh.massProperties(), nullptr);
    EXPECT_FALSE(mesh.hasPenetrationMap());
}

TEST_F(TriangleMeshTest, TheHeightModeFollowsWhereTheLimitLies) {
    // One limit with its expected outcome. The warned field also selects the expected axis, limit
    // and report count below.
    struct Case {
        float limit;
        uint32_t mode;
        bool warned;
    };
    // With bounds of 0 to 10 on axis 2, both ends count as outside: 10 already gives the above
    // mode and 0 the plain axis number. Only a limit strictly between them, such as 5, is refused.
    const Case cases[] = {{10.0f, 2 + kHeightModeAboveBit, false},
                          {12.0f, 2 + kHeightModeAboveBit, false},
                          {0.0f, 2, false},
                          {-3.0f, 2, false},
                          {5.0f, kHeightModeNone, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        // The stream belongs to the fixture and keeps reports across cases, so it is emptied for
        // the count and index 0 below to refer to this case alone.
        m_stream.reports.clear();
        HeightTestMesh mesh;
        mesh.setHeight(2, c.limit, 0.0f, 10.0f);
        mesh.updateHeightMode();
        EXPECT_EQ(mesh.heightMode(), c.mode);
        // A refused limit resets the axis to 255 and the limit to 0, the values of a new mesh, so
        // no half-valid height setting remains.
        EXPECT_EQ(mesh.heightAxis(), c.warned ? 255u : 2u);
        EXPECT_EQ(mesh.heightLimit(), c.warned ? 0.0f : c.limit);
        ASSERT_EQ(m_stream.reports.size(), c.warned ? 1u : 0u);
        if (c.warned) {
            EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorWarning);
            EXPECT_EQ(m_stream.reports[0].line, kHeightLimitInsideLine);
        }
    }
}

TEST_F(TriangleMeshTest, ArraysAreAnsweredByKind) {
    TriangleMeshBuilder mesh;
    // The grid has 4 x 4 quads, which makes 25 vertices and 32 triangles, all at y = 0. The checks
    // compare with the builder's own data rather than with these numbers.
    ASSERT_TRUE(mesh.loadDescriptor(meshTestGrid(4, nullptr).description()));
    const TriangleMeshData& data = mesh.data();
    EXPECT_EQ(mesh.arrayCount(false, kMeshArrayTriangles), data.triangleCount);
    EXPECT_EQ(mesh.arrayCount(false, kMeshArrayFaceRemap), data.triangleCount);
    EXPECT_EQ(mesh.arrayCount(false, kMeshArrayVertices), data.vertexCount);
    EXPECT_EQ(mesh.arrayCount(false, kMeshArrayVertexNormals), data.vertexCount);
    EXPECT_EQ(mesh.arrayFormat(false, kMeshArrayTriangles), 4u);
    EXPECT_EQ(mesh.arrayFormat(false, kMeshArrayVertices), 1u);
    // A triangle is three 32-bit indices and a normal three floats, 12 bytes either way; the face
    // remap holds one 32-bit entry per triangle.
    EXPECT_EQ(mesh.arrayStride(false, kMeshArrayTriangles), 12u);
    EXPECT_EQ(mesh.arrayStride(false, kMeshArrayVertexNormals), 12u);
    EXPECT_EQ(mesh.arrayStride(false, kMeshArrayFaceRemap), 4u);
    EXPECT_EQ(mesh.arrayBase(false, kMeshArrayTriangles), data.triangles);
    EXPECT_EQ(mesh.arrayBase(false, kMeshArrayVertices), data.vertices);
    EXPECT_EQ(mesh.arrayBase(false, kMeshArrayFaceRemap), data.faceRemap);
    for (uint32_t kind : {3u, 4u, 6u}) {
        EXPECT_EQ(mesh.arrayBase(false, kind), nullptr);
        EXPECT_EQ(mesh.arrayCount(false, kind), 0u);
        EXPECT_EQ(mesh.arrayStride(false, kind), 0u);
        EXPECT_EQ(mesh.arrayFormat(false, kind), 0u);
    }
    // These kinds are the ones missing from the list above; with the first argument true they too
    // must answer null and zero.
    for (uint32_t kind : {0u, 1u, 2u, 5u}) {
        EXPECT_EQ(mesh.arrayBase(true, kind), nullptr);
        EXPECT_EQ(mesh.arrayCount(true, kind), 0u);
        EXPECT_EQ(mesh.arrayStride(true, kind), 0u);
        EXPECT_EQ(mesh.arrayFormat(true, kind), 0u);
    }
    // This has to run before the base of the normals is requested. It also shows that asking for
    // their count and stride above did not build them.
    ASSERT_EQ(data.vertexNormals, nullptr);
    const auto* normals = static_cast<const Vector3*>(mesh.arrayBase(false, kMeshArrayVertexNormals));
    ASSERT_NE(normals, nullptr);
    EXPECT_EQ(normals, data.vertexNormals) << "built once, then kept";
    // The first triangle runs (0,0,0), (0,0,1), (1,0,0); the cross product of its two edges from
    // the first corner is (0,1,0), hence the expected y of 1.
    for (uint32_t v = 0; v < data.vertexCount; ++v) {
        EXPECT_NEAR(normals[v].y, 1.0f, 1e-5f) << "a flat grid wound upwards";
    }
}

TEST_F(TriangleMeshTest, DescribePointsIntoTheMeshsArrays) {
    // The box has 12 triangles, so the array needs 12 entries of 2 bytes, matching the stride set
    // below.
    const uint16_t materials[12] = {};
    MeshDescription description = meshTestBox(1, 1, 1).description();
    description.materialIndices = materials;
    description.materialIndexStride = 2;
    description.flags = kMeshDataMeshFlag | kMeshFlagFlipNormals;
    TriangleMeshBuilder mesh;
    ASSERT_TRUE(mesh.loadDescriptor(description));
    TriangleMeshDescriptor out;
    // A non-null value is planted here so that the null check at the end proves describe overwrote
    // the field.
    out.extraData = &out;
    ASSERT_TRUE(mesh.describe(out));
    EXPECT_EQ(out.vertexCount, mesh.data().vertexCount);
    EXPECT_EQ(out.triangleCount, mesh.data().triangleCount);
    EXPECT_EQ(out.pointStride, 12u);
    EXPECT_EQ(out.triangleStride, 12u);
    // The descriptor receives the mesh's own pointers, not copies, so it must not be used after
    // the mesh frees its arrays.
    EXPECT_EQ(out.points, mesh.data().vertices);
    EXPECT_EQ(out.triangles, mesh.data().triangles);
    EXPECT_EQ(out.flags, kMeshDataMeshFlag) << "bits 0 and 1 cleared";
    EXPECT_EQ(out.materialIndexStride, 2u);
    EXPECT_EQ(out.materialIndices, mesh.data().materialIndices);
    EXPECT_EQ(out.heightAxis, 255u);
    EXPECT_EQ(out.extraData, nullptr);
}

TEST_F(TriangleMeshTest, ADescriptorIsFilledFromADescriptionFieldByField) {
    const float points[9] = {};
    const uint32_t triangles[3] = {0, 1, 2};
    const uint16_t materials[1] = {7};
    // The numbers all differ, so two swapped fields would show up. Strides of 16 and 20 do not fit
    // the packed arrays, which is harmless while only the fields are copied. Taking the record's
    // own address inside its initialiser is legal because nothing reads through it.
    const MeshDescription record{3, 1, 16, 20, points, triangles, 5, 6, materials, 2, -4.0f, &record, 0.25f};
    TriangleMeshDescriptor out;
    out.fromMeshDescription(record);
    EXPECT_EQ(out.vertexCount, 3u);
    EXPECT_EQ(out.triangleCount, 1u);
    EXPECT_EQ(out.pointStride, 16u);
    EXPECT_EQ(out.triangleStride, 20u);
    EXPECT_EQ(out.points, points);
    EXPECT_EQ(out.triangles, triangles);
    EXPECT_EQ(out.flags, 5u);
    EXPECT_EQ(out.materialIndexStride, 6u);
    EXPECT_EQ(out.materialIndices, materials);
    EXPECT_EQ(out.heightAxis, 2u);
    EXPECT_EQ(out.heightLimit, -4.0f);
    EXPECT_EQ(out.extraData, &record);
    EXPECT_EQ(out.flatEdgeTolerance, 0.25f);
}

TEST_F(TriangleMeshTest, ReleasingTheDataFirstLeavesItAloneWhenTheCachesGo) {
    TriangleMesh mesh;
    mesh.releaseMeshData();
    EXPECT_TRUE(mesh.dataReleased());
    // Allocating after the release gives releaseCaches a block it could wrongly free. The
    // fixture's final count of live blocks still requires the mesh to free it when destroyed.
    mesh.data().allocateVertices(3);
    mesh.releaseCaches();
    EXPECT_NE(mesh.data().vertices, nullptr);
    EXPECT_EQ(mesh.data().vertexCount, 3u);
}

TEST_F(TriangleMeshTest, TheDataAllocatesWithItsTagsAndNothingPerTriangleForNoTriangles) {
    TriangleMeshData empty;
    // Earlier requests are dropped so that the indices below start at the first allocation of this
    // test.
    m_allocator.clearRequests();
    empty.allocateVertices(5);
    empty.allocateTriangles(0);
    EXPECT_EQ(empty.allocateMaterialIndices(), nullptr);
    EXPECT_EQ(empty.allocateFaceRemap(), nullptr);
    TriangleMeshData data;
    data.allocateTriangles(4);
    EXPECT_NE(data.allocateMaterialIndices(), nullptr);
    EXPECT_NE(data.allocateFaceRemap(), nullptr);
    const auto requests = m_allocator.requests();
    // Five requests for seven calls: the two calls that return null ask the allocator for nothing,
    // while allocateTriangles(0) still makes a request.
    ASSERT_EQ(requests.size(), 5u);
    // Sizes follow from the counts: 5 vertices of 12 bytes are 60, then 4 triangles take 48 bytes
    // of indices, 8 of 16-bit materials and 16 of 32-bit remap entries.
    EXPECT_EQ(requests[0].size, 60u);
    EXPECT_EQ(requests[0].tag, kPhysicsTagMeshVertices);
    EXPECT_EQ(requests[1].tag, kPhysicsTagMeshTriangles);
    EXPECT_EQ(requests[2].size, 48u);
    EXPECT_EQ(requests[3].size, 8u);
    EXPECT_EQ(requests[3].tag, kPhysicsTagMeshMaterials);
    EXPECT_EQ(requests[4].size, 16u);
    EXPECT_EQ(requests[4].tag, kPhysicsTagMeshFaceRemap);
}

TEST_F(TriangleMeshTest, ASecondCollisionModelLoadReplacesTheFirst) {
    TriangleMeshBuilder cooked;
    ASSERT_TRUE(cooked.loadDescriptor(meshTestGrid(6, nullptr).description()));
    CookingBuffer buffer(4096, nullptr);
    ASSERT_TRUE(cooked.data().collisionModel->writeModel(false, buffer));
    const uint32_t size = buffer.totalSize();
    std::vector<uint8_t> bytes(size);
    buffer.contiguousCopy(bytes.data());

    TriangleMeshData data;
    // The model is loaded over arrays that are already in place, so the cooked vertices and
    // triangles it was written with are copied first, in the same order.
    data.allocateVertices(cooked.data().vertexCount);
    std::copy(cooked.data().vertices, cooked.data().vertices + cooked.data().vertexCount, data.vertices);
    data.allocateTriangles(cooked.data().triangleCount);
    std::copy(cooked.data().triangles, cooked.data().triangles + 3 * cooked.data().triangleCount,
              data.triangles);
    for (int round = 0; round < 2; ++round) {
        PhysicsByteStream in;
        in.bytes = bytes;
        ASSERT_TRUE(data.loadCollisionModel(in));
        ASSERT_NE(data.collisionModel, nullptr);
        // The model points at the view inside data, so data must stay at its address for as long
        // as the model is in use.
        EXPECT_EQ(data.collisionModel->mesh(), &data.meshView);
        EXPECT_EQ(data.meshView.triangles, data.triangles);
        EXPECT_EQ(data.meshView.triangleCount, data.triangleCount);
    }
    // The baseline is taken when exactly one model should be held; a further load that kept the
    // old one would raise the count.
    const size_t live = m_allocator.liveBlocks();
    PhysicsByteStream again;
    again.bytes = bytes;
    ASSERT_TRUE(data.loadCollisionModel(again));
    EXPECT_EQ(m_allocator.liveBlocks(), live) << "the first model was freed";

    PhysicsByteStream damaged;
    // Half of the bytes make the load fail partway. Anything allocated before the failure must
    // still be freed, since the fixture counts live blocks at the end.
    damaged.bytes.assign(bytes.begin(), bytes.begin() + bytes.size() / 2);
    m_stream.reports.clear();
    EXPECT_FALSE(data.loadCollisionModel(damaged));
    ASSERT_FALSE(m_stream.reports.empty());
    EXPECT_EQ(m_stream.reports.back().code, kPhysicsErrorInternal);
}

TEST_F(TriangleMeshTest, ABorrowedAdjacencyIsLeftAloneByRelease) {
    TriangleMeshData data;
    // The marker is not a real address, so following or freeing it would go wrong; release has to
    // compare the value first.
    data.adjacencyMember = reinterpret_cast<TriangleAdjacency*>(kBorrowedAdjacencyMarker);
    data.release();
    EXPECT_EQ(reinterpret_cast<uintptr_t>(data.adjacencyMember), kBorrowedAdjacencyMarker);
    // Cleared so that the destructor meets a null pointer and not the marker.
    data.adjacencyMember = nullptr;
}

TEST_F(TriangleMeshTest, AViewBindsOnlyBothArrays) {
    MeshView view;
    uint32_t triangle[3] = {0, 1, 2};
    const Vector3 vertices[3] = {};
    EXPECT_FALSE(bindMeshView(view, nullptr, vertices));
    EXPECT_FALSE(bindMeshView(view, triangle, nullptr));
    ASSERT_EQ(m_stream.reports.size(), 2u);
    EXPECT_EQ(m_stream.reports[0].code, kPhysicsErrorInvalidOperation);
    // Checked before the successful call below, since this shows that a refused binding leaves the
    // view unset.
    EXPECT_EQ(view.triangles, nullptr);
    EXPECT_TRUE(bindMeshView(view, triangle, vertices));
    // Binding stores the caller's pointers, so both arrays must outlive the view.
    EXPECT_EQ(view.triangles, triangle);
    EXPECT_EQ(view.vertices, vertices);
}

} // namespace vireo::physicssdk
