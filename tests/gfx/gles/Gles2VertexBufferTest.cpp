// The OpenGL ES 2 device's vertex buffers across a lost context, and compute on OpenGL ES 2: a mesh buffer
// uploaded before a forced context re-creation draws the same pixels after it from the copies it kept, and
// a rewritten stream reaches the new context; compute is refused with a report.
#include "gfx/opengl/gles2/GLES2GraphicsDevice.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/VertexBuffer.h"
#include "gfx/opengl/gles2/EglContext.h"
#include "gfx/shaders/ComputeProgram.h"
#include "support/Gles2DeviceFixture.h"
#include "support/GlesPixelCases.h"
#include "support/GlesTestVertices.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

// Checks by colour what survives when the EGL context under a device is replaced, and that a
// kernel run without compute support ends in a report. The first test takes one vertex buffer
// through upload, draw and readback, swaps the context, draws again with nothing handed in, then
// rewrites the stream through a lock and draws a third time. The device and window come from the
// fixture; the compute test also swaps the global device and puts the old one back.
constexpr uint32_t kClearColour = 1;

// Corners run around the square from the bottom left in clip space, so the indices 0 1 2 and 0 2 3
// split it into two triangles that cover the whole target.
void gles2FillQuad(PositionColourVertex (&vertices)[4], uint8_t red, uint8_t green) {
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        vertices[i] = {{corners[i][0], corners[i][1], 0.0f}, {red, green, 0, 255}};
    }
}

} // namespace

class Gles2VertexBufferTest : public Gles2DeviceFixture {
protected:
    void expectEveryPixel(uint8_t red, uint8_t green) {
        for (const gles_cases::Rgba& pixel : readBack()) {
            ASSERT_TRUE(pixel.r == red && pixel.g == green && pixel.b == 0)
                << int(pixel.r) << "," << int(pixel.g) << "," << int(pixel.b);
        }
    }
    // The clear is blue while the quad carries no blue, so a pixel the quad misses fails the
    // zero-blue check in expectEveryPixel.
    void drawQuad(VertexBuffer& buffer) {
        gles_cases::plainState(*device);
        device->clear(kClearColour, {0, 0, 1, 1}, 1.0f, 0);
        buffer.draw(positionColourBindings(true), 0, 6, kTopologyTriangles, 0, 4);
    }
};

TEST_F(Gles2VertexBufferTest, AMeshBufferDrawsAgainAfterAForcedContextRecreationAndTakesStreamWrites) {
    PositionColourVertex vertices[4];
    gles2FillQuad(vertices, 255, 0);
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    VertexDataDescriptor data{};
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    data.streams[0].stride = static_cast<uint8_t>(buildVertexChannelLayout(mask, data.layout));
    data.streams[0].channelMask = mask;
    data.data = vertices;
    data.dataSize = sizeof(vertices);
    data.vertexCount = 4;
    VertexBuffer* buffer = device->createVertexBuffer();
    ASSERT_NE(buffer, nullptr);
    buffer->setStreamMode(0, kVertexStreamRewritable);
    buffer->updateVertexData(data);
    buffer->updateIndexData({indices, 6, 1u << kTopologyTriangles});
    drawQuad(*buffer);
    expectEveryPixel(255, 0);

    destroyEglContext();
    ASSERT_TRUE(createEglWindowContext(window));
    device->recreateContextResources();
    drawQuad(*buffer);
    expectEveryPixel(255, 0);

    // A stream write after the re-creation reaches the new context's buffer.
    StreamWriteWindow writable{};
    ASSERT_TRUE(buffer->lockStream(writable, 0));
    ASSERT_EQ(writable.vertexCount, 4u);
    ASSERT_EQ(writable.stride, sizeof(PositionColourVertex));
    auto* written = static_cast<PositionColourVertex*>(writable.data);
    for (uint32_t i = 0; i < writable.vertexCount; ++i) {
        // Only two colour bytes change; the quad still fills the target only if the locked window
        // keeps the old positions.
        written[i].colour[0] = 0;
        written[i].colour[1] = 255;
    }
    buffer->unlockStream(0);
    drawQuad(*buffer);
    expectEveryPixel(0, 255);
    device->deleteVertexBuffer(buffer);
}

TEST_F(Gles2VertexBufferTest, ComputeIsRefusedWithAReport) {
    EXPECT_EQ(getGraphicsCaps().hasComputeShaders, 0);
    GraphicsDevice* previous = getGraphicsDevice();
    // runKernel takes no device argument, so the fixture's device is made the global one for the
    // run.
    setGraphicsDevice(device);
    ComputeProgram program(kMemLabelObject, kCreateRegistered);
    ComputeKernelRecord kernel;
    kernel.name = NameId("Main");
    program.kernels.push_back(kernel);
    program.awake(0);
    // The capture is created after awake, so the text it finds comes from runKernel.
    ReportCapture reports;
    program.runKernel(0, 1, 1, 1);
    EXPECT_TRUE(reports.contains(kComputeUnsupportedText));
    setGraphicsDevice(previous);
}

} // namespace vireo
