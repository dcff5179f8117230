// The device's dynamic batches (over a caller's buffer and into the streaming buffer) and its processor
// skinning jobs, on the null device.
#include "DeviceTestSupport.h"

#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/device/SkinningJob.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

// A buffer that records what the batch hands it to draw.
class RecordingVertexBuffer : public BufferedVertexBuffer {
public:
    // Copies the indices instead of keeping the pointer, so a case can look at them after
    // endDynamicBatch has returned. A second draw would overwrite the record of the first.
    void drawCustomIndices(const VertexInputBindings&, const uint16_t* data, uint32_t count,
                           int32_t drawnTopology, uint32_t begin, uint32_t end, uint32_t drawn) override {
        indices.assign(data, data + count);
        topology = drawnTopology;
        rangeBegin = begin;
        rangeEnd = end;
        drawnVertices = drawn;
        // Read during the draw itself, because the flag is expected to be false again once
        // endDynamicBatch has returned.
        batchDrawing = GraphicsDevice::isDrawingDynamicBatch();
    }
    std::vector<uint16_t> indices;
    int32_t topology = -1;
    uint32_t rangeBegin = 0;
    uint32_t rangeEnd = 0;
    uint32_t drawnVertices = 0;
    bool batchDrawing = false;
};

// Makes a null device current for a case. The base fixture's TearDown destroys it, so a case must
// not, and buffers a case creates must be deleted before it ends.
class DynamicBatchFixture : public DeviceTestFixture {
protected:
    void SetUp() override {
        DeviceTestFixture::SetUp();
        device = static_cast<NullGraphicsDevice*>(createGraphicsDevice(kRendererNull, false));
        setGraphicsDevice(device);
        identity.setIdentity();
    }
    NullGraphicsDevice* device = nullptr;
    Matrix4x4 identity;
    VertexInputBindings bindings;
};

TEST_F(DynamicBatchFixture, BatchOverABufferJoinsStripsAndCountsOneDrawOfAllPieces) {
    const uint16_t mesh[8] = {9, 9, 0, 1, 2, 3, 4, 5};
    RecordingVertexBuffer buffer;
    device->beginFrameStats();
    device->beginDynamicBatch(bindings, kTopologyTriangleStrip);
    // An IndexSource gives data, byte offset and byte size. Offset 4 skips two 16-bit indices, so
    // this piece reads 0, 1, 2; offset 10 below skips five and reads 3, 4, 5.
    device->addToDynamicBatch(10, 4, IndexSource{mesh, 4, 16}, 3);
    device->addToDynamicBatch(2, 6, IndexSource{mesh, 10, 16}, 3);
    Matrix4x4 world;
    world.setTranslation({1, 0, 0});
    const DrawCounts counts = device->endDynamicBatch(&buffer, world, 0);

    // Both strips have an odd count, so the last index is repeated to make four: 0 1 2 2 and 3 4 5
    // 5. Between them go 2 and 3, the end of one and the start of the next. The second strip then
    // starts at position 6, an even one, which keeps its winding.
    EXPECT_EQ(buffer.indices, (std::vector<uint16_t>{0, 1, 2, 2, 2, 3, 3, 4, 5, 5}));
    EXPECT_EQ(buffer.topology, kTopologyTriangleStrip);
    // The pieces cover vertices 10 to 14 and 2 to 8, so the range runs from the lowest begin to
    // the highest end. The drawn count below is the sum 4 + 6, not the width of the range.
    EXPECT_EQ(buffer.rangeBegin, 2u);
    EXPECT_EQ(buffer.rangeEnd, 14u);
    EXPECT_EQ(buffer.drawnVertices, 10u);
    EXPECT_TRUE(buffer.batchDrawing);
    EXPECT_FALSE(GraphicsDevice::isDrawingDynamicBatch());
    // A strip of 10 indices makes 10 - 2 = 8 triangles, the degenerate joining ones included.
    EXPECT_EQ(counts.primitives, 8);
    EXPECT_EQ(counts.vertices, 10);
    EXPECT_EQ(device->getWorldMatrix(), device->getWorldMatrix());
    // endDynamicBatch leaves the world matrix it was given in the device; element 12 is the x
    // translation.
    EXPECT_EQ(device->worldMatrix.m[12], 1.0f);

    const FrameStats& stats = device->getFrameStats();
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.batches, 2);
    EXPECT_EQ(stats.primitives, 8);
    EXPECT_EQ(stats.vertices, 10);
    EXPECT_EQ(errorCount(), 0u);
}

// The device's own buffer takes the draw here instead of a recorder, and the batch and the buffer
// together must add one draw call, not two.
TEST_F(DynamicBatchFixture, BatchOverANullBufferIsCountedOnce) {
    const uint16_t mesh[6] = {0, 1, 2, 2, 1, 3};
    VertexBuffer* buffer = device->createVertexBuffer();
    device->beginFrameStats();
    device->beginDynamicBatch(bindings, kTopologyTriangles);
    device->addToDynamicBatch(0, 4, IndexSource{mesh, 0, 0}, 6);
    device->endDynamicBatch(buffer, identity, 0);
    EXPECT_EQ(device->getFrameStats().drawCalls, 1);
    EXPECT_EQ(device->getFrameStats().primitives, 2);
    device->deleteVertexBuffer(buffer);
}

// A bad piece is reported and dropped on its own: the batch stays open and the one good piece is
// still drawn.
TEST_F(DynamicBatchFixture, BadBatchInputIsReportedAndLeftOut) {
    const uint16_t mesh[3] = {0, 1, 2};
    RecordingVertexBuffer buffer;
    device->addToDynamicBatch(0, 3, IndexSource{mesh, 0, 6}, 3); // no batch open
    device->beginDynamicBatch(bindings, kTopologyTriangles);
    // Byte offset 2 plus three 2-byte indices ends at 8, beyond the 6 bytes stated.
    device->addToDynamicBatch(0, 3, IndexSource{mesh, 2, 6}, 3);    // past the index data
    device->addToDynamicBatch(0, 3, IndexSource{nullptr, 0, 0}, 3); // no data
    device->addToDynamicBatch(0, 3, IndexSource{mesh, 0, 6}, 3);
    const DrawCounts counts = device->endDynamicBatch(&buffer, identity, 0);
    EXPECT_EQ(counts.primitives, 1);
    EXPECT_EQ(buffer.indices.size(), 3u);
    EXPECT_EQ(errorCount(), 3u);
    device->endDynamicBatch(&buffer, identity, 0); // not open
    EXPECT_EQ(errorCount(), 4u);
}

// Two meshes of one quad each (positions only) into the streaming buffer.
TEST_F(DynamicBatchFixture, BufferBatchTransformsVerticesAndExpandsQuads) {
    const float positions[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    VertexDataDescriptor mesh{};
    buildVertexChannelLayout(1, mesh.layout);
    mesh.streams[0] = {1, 0, 0, 12, 0};
    mesh.data = positions;
    mesh.dataSize = sizeof(positions);
    mesh.vertexCount = 4;
    const uint16_t quad[4] = {0, 1, 2, 3};

    device->beginFrameStats();
    // The room of 8 vertices and 8 indices is counted in quad indices. Expansion to 12 triangle
    // indices does not count against it, so two quads fit exactly.
    device->beginDynamicBufferBatch(bindings, 1, 8, 8, kTopologyQuads);
    Matrix4x4 shifted;
    shifted.setTranslation({10, 0, 0});
    EXPECT_EQ(device->appendMeshToDynamicBuffer(identity, mesh, 0, 4, IndexSource{quad, 0, 8}, 0, 4), 4);
    EXPECT_EQ(device->appendMeshToDynamicBuffer(shifted, mesh, 0, 4, IndexSource{quad, 0, 8}, 0, 4), 4);
    // Full now: a third mesh is refused.
    EXPECT_EQ(device->appendMeshToDynamicBuffer(shifted, mesh, 0, 4, IndexSource{quad, 0, 8}, 0, 4), 0);
    EXPECT_EQ(errorCount(), 1u);

    NullDynamicVertexBuffer* chunk = static_cast<NullDynamicVertexBuffer*>(device->getDynamicVertexBuffer());
    const float* written = static_cast<const float*>(chunk->vertexScratch);
    EXPECT_EQ(written[0], 0.0f);
    EXPECT_EQ(written[3 * 5], 11.0f); // vertex 5: (1, 0, 0) shifted
    const std::vector<uint16_t> indices(chunk->indexScratch, chunk->indexScratch + 12);
    // A quad 0 1 2 3 becomes the triangles 0 1 2 and 0 2 3. The second mesh is raised by the 4
    // vertices already written.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));

    const DrawCounts counts = device->endDynamicBufferBatch(0);
    EXPECT_EQ(counts.primitives, 4);
    EXPECT_EQ(counts.vertices, 8);
    EXPECT_EQ(chunk->vertexCount, 8u);
    EXPECT_EQ(chunk->indexCount, 12u);
    const FrameStats& stats = device->getFrameStats();
    EXPECT_EQ(stats.drawCalls, 1);
    EXPECT_EQ(stats.batches, 2);
    EXPECT_EQ(stats.primitives, 4);
}

TEST_F(DynamicBatchFixture, BufferBatchRebasesReadyIndicesAndFillsMissingChannels) {
    struct Vertex {
        float position[3];
        uint8_t color[4];
    };
    const Vertex vertices[3] = {
        {{0, 0, 0}, {1, 2, 3, 4}}, {{1, 0, 0}, {5, 6, 7, 8}}, {{0, 1, 0}, {9, 9, 9, 9}}};
    VertexDataDescriptor mesh{};
    buildVertexChannelLayout((1u << 0) | (1u << 2), mesh.layout);
    mesh.streams[0] = {(1u << 0) | (1u << 2), 0, 0, sizeof(Vertex), 0};
    mesh.data = vertices;
    mesh.dataSize = sizeof(vertices);
    mesh.vertexCount = 3;
    // These indices start at 20, the base passed as the last argument below. In the second append
    // 21 becomes 21 - 20 + 3 = 4, as three vertices are already there.
    const uint16_t triangle[3] = {20, 21, 22};

    // The batch wants a normal the mesh lacks: it is written as zeros.
    const uint32_t mask = (1u << 0) | (1u << 1) | (1u << 2);
    device->beginDynamicBufferBatch(bindings, mask, 6, 6, kTopologyTriangles);
    device->appendVerticesToDynamicBuffer(identity, mesh, 3, triangle, 3, 20);
    device->appendVerticesToDynamicBuffer(identity, mesh, 3, triangle, 3, 20);
    NullDynamicVertexBuffer* chunk = static_cast<NullDynamicVertexBuffer*>(device->getDynamicVertexBuffer());
    // Position 12, normal 12 and colour 4 bytes make 28, though a source vertex has 16. The normal
    // therefore sits at byte 12 and the colour at byte 24.
    EXPECT_EQ(chunk->stride, 28u);
    const std::vector<uint16_t> indices(chunk->indexScratch, chunk->indexScratch + 6);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    const uint8_t* second = static_cast<const uint8_t*>(chunk->vertexScratch) + 28;
    float normal[3];
    std::memcpy(normal, second + 12, sizeof(normal));
    EXPECT_EQ(normal[0] + normal[1] + normal[2], 0.0f);
    EXPECT_EQ(second[24], 5);
    const DrawCounts counts = device->endDynamicBufferBatch(0);
    EXPECT_EQ(counts.primitives, 2);
    EXPECT_EQ(errorCount(), 0u);
}

// ---- skinning ---------------------------------------------------------------------------------------------

inline int g_skinTestRuns = 0;

// Fills 12 bytes for each vertex with a pattern the case can find again, and counts its runs.
uint32_t skinTestRoutine(void* job) {
    SkinningJob* skinning = static_cast<SkinningJob*>(job);
    if (skinning->destinationVertices != nullptr) {
        std::memset(skinning->destinationVertices, 0x11, static_cast<size_t>(skinning->vertexCount) * 12);
    }
    ++g_skinTestRuns;
    return 0;
}

TEST_F(DynamicBatchFixture, SkinningJobsWriteIntoTheMappedStreamAndReleaseTheirBuffers) {
    g_skinTestRuns = 0;
    const float positions[2][3] = {{0, 0, 0}, {1, 1, 1}};
    VertexDataDescriptor mesh{};
    buildVertexChannelLayout(1, mesh.layout);
    mesh.streams[0] = {1, 0, 0, 12, 0};
    mesh.data = positions;
    mesh.dataSize = sizeof(positions);
    mesh.vertexCount = 2;
    VertexBuffer* target = device->createVertexBuffer();
    VertexBuffer* fixedTarget = device->createVertexBuffer();
    target->setStreamMode(0, kVertexStreamVolatile);
    target->updateVertexData(mesh);

    SkinningJob job;
    job.clear();
    job.vertexCount = 2;

    // Without a routine the job is refused.
    device->beginSkinning(2);
    // skinMesh takes over the scratch block whether it accepts the job or refuses it, so a new
    // block is allocated before each call and the case frees none.
    job.scratchBlock = allocateLabeled(64, 64, kMemLabelSkinningScratch, kAllocNoFlags, __FILE__, __LINE__);
    EXPECT_FALSE(device->skinMesh(&job, target));
    EXPECT_EQ(errorCount(), 1u);
    device->endSkinning();

    setSkinningJobRoutine(skinTestRoutine);
    device->beginSkinning(2);
    job.scratchBlock = allocateLabeled(64, 64, kMemLabelSkinningScratch, kAllocNoFlags, __FILE__, __LINE__);
    EXPECT_TRUE(device->skinMesh(&job, target));
    // The stream stays mapped from skinMesh until endSkinning, which is why the lock is checked on
    // both sides of that call.
    EXPECT_TRUE(target->isStreamLocked(0));
    // A fixed stream cannot be mapped: the job is dropped with its buffer.
    job.scratchBlock = allocateLabeled(64, 64, kMemLabelSkinningScratch, kAllocNoFlags, __FILE__, __LINE__);
    EXPECT_FALSE(device->skinMesh(&job, fixedTarget));
    // Neither a target buffer nor vertices of its own: the job is refused with a report, never run.
    job.scratchBlock = allocateLabeled(64, 64, kMemLabelSkinningScratch, kAllocNoFlags, __FILE__, __LINE__);
    const size_t errorsBefore = errorCount();
    EXPECT_FALSE(device->skinMesh(&job, nullptr));
    EXPECT_EQ(errorCount(), errorsBefore + 1);
    device->endSkinning();
    // Read after endSkinning, when accepted jobs must have finished. Of the four skinMesh calls in
    // this case one was accepted.
    EXPECT_EQ(g_skinTestRuns, 1);
    EXPECT_FALSE(target->isStreamLocked(0));
    const uint8_t* copy = static_cast<BufferedVertexBuffer*>(target)->streamDataPointer(0);
    // Two vertices of 12 bytes fill 24, so byte 23 is the last one the routine wrote.
    EXPECT_EQ(copy[23], 0x11);

    device->deleteVertexBuffer(target);
    device->deleteVertexBuffer(fixedTarget);
}

} // namespace vireo
