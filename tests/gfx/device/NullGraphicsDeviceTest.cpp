// The null device: its streaming buffer's chunks, its fixed answers, its buffers, and the counting of what
// it is asked to draw.
#include "DeviceTestSupport.h"

#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/NullGraphicsDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vireo {

// Builds a new null device for each test and installs it as the process's device. Both casts are
// static, so they hold only while kRendererNull yields a NullGraphicsDevice whose streaming buffer
// is a NullDynamicVertexBuffer.
class NullDeviceFixture : public DeviceTestFixture {
protected:
    void SetUp() override {
        DeviceTestFixture::SetUp();
        device = static_cast<NullGraphicsDevice*>(createGraphicsDevice(kRendererNull, false));
        // A fatal failure in SetUp keeps GoogleTest from running the test body, so the tests use
        // device and chunks without a null check.
        ASSERT_NE(device, nullptr);
        setGraphicsDevice(device);
        chunks = static_cast<NullDynamicVertexBuffer*>(device->getDynamicVertexBuffer());
        ASSERT_NE(chunks, nullptr);
    }

    NullGraphicsDevice* device = nullptr;
    NullDynamicVertexBuffer* chunks = nullptr;
};

// The capability strings are checked by length, and the log must hold exactly four lines after
// creation. Changing one of those texts or logging another line while the device is made has to be
// matched here.
TEST_F(NullDeviceFixture, IsBuiltWithItsFieldsCapabilitiesAndLogLines) {
    EXPECT_EQ(device->rendererType, kRendererNull);
    EXPECT_EQ(device->isOpenGLStyle, 0);
    EXPECT_EQ(device->hasHalfTexelOffset, 0);
    EXPECT_EQ(device->maxBufferedFrames, -1);
    // The surface is the address of a static record, so it does not belong to this one device.
    EXPECT_EQ(device->getBackBufferColorSurface(), &NullGraphicsDevice::backBufferColorRecord);
    EXPECT_EQ(device->getBackBufferDepthSurface()->isColor, 0);
    EXPECT_EQ(device->getBackBufferDepthSurface()->isBackBuffer, 1);
    EXPECT_EQ(device->getActiveRenderColorSurface(0), device->getBackBufferColorSurface());

    const GraphicsCaps& caps = getGraphicsCaps();
    EXPECT_EQ(caps.rendererName.size(), 11u);
    EXPECT_EQ(caps.vendorName.size(), 18u);
    EXPECT_EQ(caps.versionText.size(), 3u);
    EXPECT_EQ(caps.fullVersionText.size(), 14u);
    EXPECT_EQ(std::strlen(caps.sharedText), 6u);
    EXPECT_EQ(caps.shaderLevel, 20);
    EXPECT_EQ(caps.maxTextureSize, 4096);
    EXPECT_EQ(caps.maxRenderTextureSize, 0);
    EXPECT_EQ(caps.textureImageUnits, 2);
    EXPECT_EQ(caps.hasRenderTextures, 0);
    EXPECT_EQ(g_deviceTestLogLines.size(), 4u);
    EXPECT_TRUE(loggedLineContaining(caps.fullVersionText.c_str()));
    EXPECT_EQ(errorCount(), 0u);
}

// vertexBytes is the stride of the mask times the vertices there must be room for: mask 13 has a
// stride of 24, so 4 vertices give 96 bytes. handsOutIndices says whether an index pointer is
// expected back, which depends on the topology and not just on the count asked for.
struct ChunkCase {
    uint32_t mask;
    uint32_t vertices;
    uint32_t indices;
    uint32_t topology;
    uint32_t vertexBytes;
    bool handsOutIndices;
};

class NullChunkTest : public NullDeviceFixture, public testing::WithParamInterface<ChunkCase> {};

TEST_P(NullChunkTest, HandsOutScratchForTheChunk) {
    const ChunkCase& c = GetParam();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(chunks->getChunk(c.mask, c.vertices, c.indices, c.topology, &vertices, &indices));
    EXPECT_NE(vertices, nullptr);
    // Exact equality is possible because each case gets a new device, whose scratch no earlier
    // request has grown.
    EXPECT_EQ(chunks->vertexScratchCapacity, c.vertexBytes);
    EXPECT_EQ(indices != nullptr, c.handsOutIndices);
    EXPECT_EQ(chunks->locked, 1);
    EXPECT_EQ(chunks->channelMask, c.mask);
    EXPECT_EQ(chunks->stride, vertexStrideForMask(c.mask));
    // Writing every byte of the promised room makes a block smaller than its recorded capacity
    // show up under a memory checker.
    std::memset(vertices, 0, c.vertexBytes);
    if (indices != nullptr) {
        // Indices are 16 bits wide, so 6 of them take 12 bytes.
        std::memset(indices, 0, 2 * c.indices);
    }
}

INSTANTIATE_TEST_SUITE_P(Chunks, NullChunkTest,
                         testing::Values(
                             // No vertices asked for: room for 8.
                             ChunkCase{(1u << 0) | (1u << 2), 0, 0, 0, 16 * 8, false},
                             ChunkCase{13, 4, 6, 0, 24 * 4, true},
                             // A triangle strip and quads take no indices.
                             ChunkCase{1, 10, 6, 1, 12 * 10, false}, ChunkCase{1, 8, 12, 2, 12 * 8, false},
                             ChunkCase{1, 8, 12, 3, 12 * 8, true}, ChunkCase{1, 8, 12, 4, 12 * 8, true}),
                         [](const testing::TestParamInfo<ChunkCase>& info) {
                             // Topologies repeat among the cases, so the index is added to keep
                             // the generated test names unique, as GoogleTest requires.
                             return "Topology" + std::to_string(info.param.topology) + "Case" +
                                    std::to_string(info.index);
                         });

// What counts as empty depends on the topology: 0 and 3 need both vertices and indices, while 1
// and 2 need vertices alone. An empty chunk gets a channel mask of 0, but its counts are still
// stored and the lock is still dropped.
TEST_F(NullDeviceFixture, ReleasingAnEmptyChunkClearsItsMask) {
    struct Case {
        uint32_t topology;
        uint32_t vertices;
        uint32_t indices;
        bool maskKept;
    };
    const Case cases[] = {{0, 0, 6, false}, {0, 4, 0, false}, {3, 4, 0, false},
                          {2, 4, 0, true},  {1, 4, 0, true},  {0, 4, 6, true}};
    for (const Case& c : cases) {
        void* vertices = nullptr;
        uint16_t* indices = nullptr;
        // Every round starts again from mask 13, so a mask of 0 afterwards can only come from
        // releaseChunk.
        ASSERT_TRUE(chunks->getChunk(13, 4, 6, c.topology, &vertices, &indices));
        chunks->releaseChunk(c.vertices, c.indices);
        EXPECT_EQ(chunks->locked, 0);
        EXPECT_EQ(chunks->vertexCount, c.vertices);
        EXPECT_EQ(chunks->indexCount, c.indices);
        EXPECT_EQ(chunks->channelMask != 0, c.maskKept)
            << "topology " << c.topology << " counts " << c.vertices << ", " << c.indices;
    }
}

// With mask 1 a vertex takes 12 bytes. The first request needs 1200 vertex and 600 index bytes;
// the second needs 120 and 60 and reuses the same blocks; the third needs 2400 and 1200, so both
// capacities grow.
TEST_F(NullDeviceFixture, ChunkScratchOnlyGrows) {
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(chunks->getChunk(1, 100, 300, 0, &vertices, &indices));
    void* firstVertices = vertices;
    uint16_t* firstIndices = indices;
    chunks->releaseChunk(100, 300);
    ASSERT_TRUE(chunks->getChunk(1, 10, 30, 0, &vertices, &indices));
    EXPECT_EQ(vertices, firstVertices);
    EXPECT_EQ(indices, firstIndices);
    EXPECT_EQ(chunks->vertexScratchCapacity, 1200u);
    chunks->releaseChunk(10, 30);
    ASSERT_TRUE(chunks->getChunk(1, 200, 600, 0, &vertices, &indices));
    EXPECT_EQ(chunks->vertexScratchCapacity, 2400u);
    EXPECT_EQ(chunks->indexScratchCapacity, 1200u);
    std::memset(vertices, 0, 2400);
    std::memset(indices, 0, 1200);
}

TEST_F(NullDeviceFixture, AnswersWithFixedRecordsHandlesAndRectangles) {
    RenderSurfaceHandle first = nullptr;
    RenderSurfaceHandle second = nullptr;
    device->createRenderColorSurface(first, 5, 256, 256, 1, 1, 0, 2, 0);
    device->createRenderColorSurface(second, 6, 64, 64, 4, 1, 0, 2, 0);
    EXPECT_EQ(first, &NullGraphicsDevice::backBufferColorRecord);
    // The two requests differ in texture and size, yet both get the one static record.
    EXPECT_EQ(second, first);
    RenderSurfaceHandle depth = nullptr;
    device->createRenderDepthSurface(depth, 5, 256, 256, 1, 2, 24, 0);
    EXPECT_EQ(depth, &NullGraphicsDevice::backBufferDepthRecord);

    BlendStateDesc opaque;
    BlendStateDesc additive;
    additive.destinationColorFactor = 1;
    // One field differs between the two descriptions, so equal handles show that the description
    // plays no part in the answer.
    EXPECT_EQ(device->createBlendState(opaque), device->createBlendState(additive));
    EXPECT_NE(device->createBlendState(opaque), nullptr);
    EXPECT_NE(device->createDepthState(DepthStateDesc{}), static_cast<DeviceStateHandle>(nullptr));
    EXPECT_NE(device->createStencilState(StencilStateDesc{}), device->createRasterState(RasterStateDesc{}));

    device->setViewport(10, 20, 300, 400);
    device->setScissorRect(1, 2, 3, 4);
    int32_t rect[4];
    device->getViewport(rect);
    // The values set above are not kept: a sum of 2 with a third value of 1 fits the rectangle 0,
    // 0, 1, 1 and not 10, 20, 300, 400.
    EXPECT_EQ(rect[0] + rect[1] + rect[2] + rect[3], 2);
    EXPECT_EQ(rect[2], 1);
    device->getScissorRect(rect);
    EXPECT_EQ(rect[3], 1);

    Matrix4x4 m;
    m.setTranslation({5, 6, 7});
    device->setWorldMatrix(m);
    EXPECT_EQ(device->getWorldMatrix(), device->getWorldMatrix());
    EXPECT_NE(device->getWorldMatrix(), device->getViewMatrix());
    EXPECT_NE(device->getViewMatrix(), device->getProjectionMatrix());
    Matrix4x4 worldView;
    // Bytes of 0x3F make each float non-zero beforehand, so zeros found afterwards must have been
    // written by the call.
    std::memset(&worldView, 0x3F, sizeof(worldView));
    device->getWorldViewMatrix(worldView);
    for (float f : worldView.m) {
        EXPECT_EQ(f, 0.0f);
    }

    EXPECT_TRUE(device->readPixels(0, 0, 4, 4, nullptr));
    EXPECT_TRUE(device->readbackImage(0, 0, 4, 4, nullptr, 0, 0));
    EXPECT_TRUE(device->isValidState());
    EXPECT_EQ(device->createGpuProgram(0, nullptr, nullptr, false, false), nullptr);
    EXPECT_TRUE(device->isGpuProgramLanguageSupported("#d9v30 anything"));
    // Nothing the null device does is an error.
    device->setTexture(0, 0, 0, 3, 2, 0.0f);
    device->uploadTexture2D(3, 2, nullptr, 0, 4, 4, 4, 1, 1, 0, 0, 0);
    device->present();
    device->immediateBegin(0);
    device->immediateEnd();
    EXPECT_EQ(errorCount(), 0u);
}

// deleteVertexBuffer unlinks and frees a, while destroying the device unlinks b and leaves its
// memory to the test.
TEST_F(NullDeviceFixture, VertexBuffersAreTrackedUntilDeletedAndForgottenByTheDevice) {
    VertexBuffer* a = device->createVertexBuffer();
    VertexBuffer* b = device->createVertexBuffer();
    EXPECT_EQ(device->trackedResourceCount(), 2);
    device->trackResource(a); // again: still one link
    EXPECT_EQ(device->trackedResourceCount(), 2);
    device->deleteVertexBuffer(a);
    EXPECT_EQ(device->trackedResourceCount(), 1);

    // A buffer that outlives its device is only unlinked.
    destroyGraphicsDevice();
    device = nullptr;
    EXPECT_FALSE(b->isTracked());
    // The device that could have deleted b is gone, so the test frees it directly.
    VIREO_DELETE(b, kMemLabelGfxDevice);
}

// The first draw comes before beginFrameStats and must leave the count at 0; the four after it are
// counted whichever way they are issued.
TEST_F(NullDeviceFixture, DrawsAreCountedOnlyWhileFrameStatisticsRun) {
    VertexBuffer* buffer = device->createVertexBuffer();
    const VertexInputBindings bindings;
    buffer->draw(bindings, 0, 36, kTopologyTriangles, 0, 24);
    EXPECT_EQ(device->getFrameStats().drawCalls, 0);

    device->beginFrameStats();
    buffer->draw(bindings, 0, 36, kTopologyTriangles, 0, 24);
    buffer->draw(bindings, 0, 6, kTopologyTriangleStrip, 0, 6);
    device->immediateBegin(kTopologyQuads);
    for (int i = 0; i < 8; ++i) {
        device->immediateVertex(0, 0, 0);
    }
    device->immediateEnd();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // Topology 2 takes no indices, so the chunk asks for none and still counts as filled after its
    // release.
    ASSERT_TRUE(chunks->getChunk(13, 4, 0, 2, &vertices, &indices));
    chunks->releaseChunk(4, 0);
    chunks->drawChunk(bindings);
    device->endFrameStats();

    const FrameStats& stats = device->getFrameStats();
    EXPECT_EQ(stats.drawCalls, 4);
    // Per draw: 36 indices make 12 triangles, a strip of 6 makes 6 - 2 = 4, 8 immediate vertices
    // make 2 quads counted as 4, and the chunk's 4 vertices make 1 quad counted as 2. That is 22
    // primitives, over 42 vertices.
    EXPECT_EQ(stats.primitives, 12 + 4 + 4 + 2);
    EXPECT_EQ(stats.vertices, 24 + 6 + 8 + 4);
    EXPECT_EQ(stats.timerRunning, 0);
    EXPECT_GE(stats.elapsedTime, 0.0);
    EXPECT_EQ(device->getBackBufferColorSurface()->loadState, kSurfaceLoadRendered);

    device->resetFrameStats();
    EXPECT_EQ(device->getFrameStats().drawCalls, 0);
    device->deleteVertexBuffer(buffer);
}

// In its default mode a stream keeps no copy of what it is given, hence a used size of 0. The
// update is sent again after the mode change, because the first one left nothing behind to read.
TEST_F(NullDeviceFixture, UpdatesKeepOnlyTheRewritableStreams) {
    NullVertexBuffer* buffer = static_cast<NullVertexBuffer*>(device->createVertexBuffer());
    float positions[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    VertexDataDescriptor data{};
    buildVertexChannelLayout(1, data.layout);
    data.streams[0] = {1, 0, 0, 12, 0};
    data.data = positions;
    // Nine floats are 36 bytes, which is 3 vertices at the stream's stride of 12.
    data.dataSize = sizeof(positions);
    data.vertexCount = 3;
    buffer->updateVertexData(data);
    EXPECT_EQ(buffer->copyUsedSize, 0u);
    buffer->setStreamMode(0, kVertexStreamRewritable);
    buffer->updateVertexData(data);
    ASSERT_NE(buffer->streamDataPointer(0), nullptr);
    EXPECT_EQ(std::memcmp(buffer->streamDataPointer(0), positions, sizeof(positions)), 0);
    device->deleteVertexBuffer(buffer);
}

} // namespace vireo
