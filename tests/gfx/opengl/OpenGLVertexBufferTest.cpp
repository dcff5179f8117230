// The desktop OpenGL device's vertex buffers on Mesa: a quad of two indexed triangles from a buffer object
// is read back with its vertex colours, a second draw of the same layout sends no array enable again, a
// layout without normals turns only the normal array off, and a long strip is drawn in pieces that overlap
// by the two indices its next triangle needs.
#include "gfx/device/DynamicVertexBuffer.h"
#include "gfx/opengl/GlDynamicVertexBuffer.h"
#include "gfx/opengl/GlVertexBuffer.h"
#include "gfx/opengl/OpenGLDeviceFixture.h"
#include "math/VertexInputBindings.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

namespace {

// Position (three floats), normal (three floats) and colour (four bytes), interleaved in stream 0.
struct QuadVertex {
    // Three floats, three floats and four bytes pack into 28 bytes without padding. The channel
    // offsets 0, 12 and 24 in quadVertices are written out by hand, so a changed member order or
    // type must be repeated there.
    float position[3];
    float normal[3];
    uint8_t color[4];
};

// The descriptor only points into the vector, which therefore has to stay alive and unresized
// until updateVertexData has taken the descriptor.
VertexDataDescriptor quadVertices(const std::vector<QuadVertex>& vertices, bool withNormals) {
    VertexDataDescriptor data{};
    data.layout.channels[kVertexChannelPosition] = VertexChannelDesc{0, 0, kVertexFormatFloat, 3};
    if (withNormals) {
        data.layout.channels[kVertexChannelNormal] = VertexChannelDesc{0, 12, kVertexFormatFloat, 3};
    }
    data.layout.channels[kVertexChannelColor] = VertexChannelDesc{0, 24, kVertexFormatUnsignedByte, 4};
    // Bit 1 is the normal channel: 0x7 names all three channels, 0x5 only position and colour.
    data.streams[0].channelMask = withNormals ? 0x7u : 0x5u;
    // The stride stays 28 without normals too, because the bytes of the normal are still in each
    // vertex and are merely not described.
    data.streams[0].stride = sizeof(QuadVertex);
    data.data = vertices.data();
    data.dataSize = static_cast<uint32_t>(vertices.size() * sizeof(QuadVertex));
    data.vertexCount = static_cast<uint32_t>(vertices.size());
    return data;
}

// Slots 1 position, 2 colour, 3 normal.
VertexInputBindings quadBindings(bool withNormals) {
    VertexInputBindings bindings;
    // One bit per slot, with slot 0 unused: 0xE is slots 1, 2 and 3, and 0x6 is slots 1 and 2. A
    // slot set here needs its channelOfSlot entry below.
    bindings.slotMask = withNormals ? 0xEu : 0x6u;
    bindings.channelOfSlot[1] = kVertexChannelPosition;
    bindings.channelOfSlot[2] = kVertexChannelColor;
    if (withNormals) {
        bindings.channelOfSlot[3] = kVertexChannelNormal;
    }
    return bindings;
}

// The left half red and the right half green: two quads of two triangles.
std::vector<QuadVertex> twoQuads() {
    std::vector<QuadVertex> vertices;
    for (int half = 0; half < 2; ++half) {
        // Half 0 spans x from -1 to 0 and half 1 from 0 to 1. Each half gets four vertices of its
        // own, so the two colours meet at x = 0 without blending.
        const float left = half == 0 ? -1.0f : 0.0f;
        const uint8_t red = half == 0 ? 255 : 0;
        const uint8_t green = half == 0 ? 0 : 255;
        const float corners[4][2] = {{left, -1.0f}, {left + 1.0f, -1.0f}, {left + 1.0f, 1.0f}, {left, 1.0f}};
        for (const auto& corner : corners) {
            vertices.push_back(
                QuadVertex{{corner[0], corner[1], 0.0f}, {0.0f, 0.0f, 1.0f}, {red, green, 0, 255}});
        }
    }
    return vertices;
}

// Each quad is split along the diagonal from its first to its third corner; the second quad
// repeats the pattern of the first with 4 added.
const uint16_t kQuadIndices[12] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7};

} // namespace

class OpenGLVertexBufferTest : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        // The device comes from the base fixture, so the buffer can only be made after the base
        // SetUp.
        buffer = device->createVertexBuffer();
        ASSERT_NE(buffer, nullptr);
    }
    void TearDown() override {
        // The buffer goes first, while the device that made it still exists.
        device->deleteVertexBuffer(buffer);
        OpenGLDeviceFixture::TearDown();
    }
    VertexBuffer* buffer = nullptr;
};

TEST_F(OpenGLVertexBufferTest, AnIndexedQuadFromBufferObjectsShowsItsVertexColours) {
    const std::vector<QuadVertex> vertices = twoQuads();
    buffer->updateVertexData(quadVertices(vertices, true));
    buffer->updateIndexData(IndexDataDescriptor{kQuadIndices, 12, 1});
    // Eight vertices of 28 bytes are 224, and twelve 16-bit indices add 24, so 248 bytes are
    // expected.
    EXPECT_EQ(buffer->deviceMemoryBytes(), static_cast<int32_t>(vertices.size() * sizeof(QuadVertex) + 24));
    // Blue belongs to neither half, so a pixel the quads miss fails the comparison.
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 1.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    buffer->draw(quadBindings(true), 0, 12, 0, 0, 8);
    const std::vector<Rgba> screen = readBack();
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const Rgba expected = x < kWidth / 2 ? Rgba{255, 0, 0, 255} : Rgba{0, 255, 0, 255};
            ASSERT_EQ(pixelAt(screen, x, y), expected) << x << ", " << y;
        }
    }
}

TEST_F(OpenGLVertexBufferTest, TheArrayEnablesOfALayoutAreSentOnceAndOnlyTheUnusedArrayGoesOff) {
    const std::vector<QuadVertex> vertices = twoQuads();
    buffer->updateVertexData(quadVertices(vertices, true));
    buffer->updateIndexData(IndexDataDescriptor{kQuadIndices, 12, 1});
    drawPlainly(*device);
    // This first draw runs before the counter is installed: it puts the arrays and buffer bindings
    // in place, so that the counted draw below has nothing left to change.
    buffer->draw(quadBindings(true), 0, 12, 0, 0, 8);
    installGlCallCounter();
    resetGlCallCounts();
    buffer->draw(quadBindings(true), 0, 12, 0, 0, 8);
    EXPECT_EQ(getGlCallCount("glEnableClientState"), 0u);
    EXPECT_EQ(getGlCallCount("glDisableClientState"), 0u);
    EXPECT_EQ(getGlCallCount("glBindBuffer"), 0u);
    EXPECT_EQ(getGlCallCount("glDrawElements"), 1u);
    // Position and colour only: the normal array goes off, the others stay on without a call.
    resetGlCallCounts();
    // Only the bindings lose the normal; the vertex data in the buffer still has it.
    buffer->draw(quadBindings(false), 0, 12, 0, 0, 8);
    EXPECT_EQ(getGlCallCount("glDisableClientState"), 1u);
    EXPECT_EQ(getGlCallCount("glEnableClientState"), 0u);
}

TEST_F(OpenGLVertexBufferTest, ALongStripIsDrawnInPiecesThatOverlapByTwoIndices) {
    const std::vector<QuadVertex> vertices = twoQuads();
    buffer->updateVertexData(quadVertices(vertices, false));
    // 70000 indices are more than a 16-bit count can hold. A strip of n indices makes n - 2
    // triangles, so a second piece has to repeat the last two indices of the first, or the two
    // triangles across the cut would be lost.
    std::vector<uint16_t> strip(70000);
    for (size_t i = 0; i < strip.size(); ++i) {
        // The remainder keeps each index between 0 and 3, within the four vertices the draw is
        // told about.
        strip[i] = static_cast<uint16_t>(i % 4);
    }
    drawPlainly(*device);
    installGlCallCounter();
    resetGlCallCounts();
    buffer->drawCustomIndices(quadBindings(false), strip.data(), static_cast<uint32_t>(strip.size()), 1, 0, 4,
                              4);
    EXPECT_EQ(getGlCallCount("glDrawElements"), 2u);
    EXPECT_EQ(static_cast<GlVertexBuffer*>(buffer)->getLastDrawCalls(), 2);
    // Without indices of its own the buffer draws nothing.
    resetGlCallCounts();
    // The strip above was passed for that one draw only, and updateIndexData is never called in
    // this test.
    buffer->draw(quadBindings(false), 0, 6, 0, 0, 4);
    EXPECT_EQ(getGlCallCount("glDrawElements"), 0u);
}

TEST_F(OpenGLVertexBufferTest, AStreamWrittenInPlaceIsDrawnWithItsNewColours) {
    std::vector<QuadVertex> vertices = twoQuads();
    buffer->updateVertexData(quadVertices(vertices, true));
    buffer->updateIndexData(IndexDataDescriptor{kQuadIndices, 12, 1});
    StreamWriteWindow window{};
    ASSERT_TRUE(buffer->lockStream(window, 0));
    // The memcpy below copies whole QuadVertex structs, which is only right if the window's stride
    // is the struct's size.
    EXPECT_EQ(window.stride, sizeof(QuadVertex));
    for (QuadVertex& vertex : vertices) {
        vertex.color[0] = 10;
        vertex.color[1] = 20;
        vertex.color[2] = 30;
    }
    std::memcpy(window.data, vertices.data(), vertices.size() * sizeof(QuadVertex));
    // The write has to be finished with the unlock before the buffer is drawn.
    buffer->unlockStream(0);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    buffer->draw(quadBindings(true), 0, 12, 0, 0, 8);
    for (const Rgba& pixel : readBack()) {
        ASSERT_EQ(pixel, (Rgba{10, 20, 30, 255}));
    }
}

namespace {

// A chunk vertex of the position and colour channels, interleaved in channel order.
struct ChunkVertex {
    // Twelve bytes of position and four of colour give the 16-byte stride that the chunk must work
    // out from its channel mask.
    float position[3];
    uint8_t color[4];
};

} // namespace

TEST_F(OpenGLDeviceFixture, AStreamedQuadChunkIsDrawnFromClientMemoryWithItsVertexColours) {
    DynamicVertexBuffer* chunk = device->getDynamicVertexBuffer();
    ASSERT_NE(chunk, nullptr);
    // Asking again returns the same object, so callers share one streaming buffer.
    EXPECT_EQ(device->getDynamicVertexBuffer(), chunk);
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    void* vertexMemory = nullptr;
    uint16_t* indexMemory = nullptr;
    ASSERT_TRUE(chunk->getChunk(mask, 4, 0, kChunkQuads, &vertexMemory, &indexMemory));
    EXPECT_EQ(chunk->stride, sizeof(ChunkVertex));
    // Quads were asked for with no indices, so no index memory is handed out.
    EXPECT_EQ(indexMemory, nullptr);
    auto* vertices = static_cast<ChunkVertex*>(vertexMemory);
    const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
    for (int i = 0; i < 4; ++i) {
        // The corners run around the edge of the quad, as a quad chunk expects, and not in the
        // zigzag order of a strip.
        vertices[i] = ChunkVertex{{corners[i][0], corners[i][1], 0.0f}, {30, 160, 220, 255}};
    }
    // The release states how many vertices and indices were really written, here four and none,
    // and comes before the draw.
    chunk->releaseChunk(4, 0);
    device->clear(kClearColor, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    drawPlainly(*device);
    chunk->drawChunk(quadBindings(false));
    // One quad of four vertices counts as two triangles.
    EXPECT_EQ(static_cast<GlDynamicVertexBuffer*>(chunk)->getLastPrimitiveCount(), 2);
    for (const Rgba& pixel : readBack()) {
        ASSERT_EQ(pixel, (Rgba{30, 160, 220, 255}));
    }
}

TEST_F(OpenGLDeviceFixture, AnIndexedChunkReleasedWithoutIndicesDrawsNothing) {
    DynamicVertexBuffer* chunk = device->getDynamicVertexBuffer();
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    void* vertexMemory = nullptr;
    uint16_t* indexMemory = nullptr;
    ASSERT_TRUE(chunk->getChunk(mask, 3, 3, kChunkIndexedTriangles, &vertexMemory, &indexMemory));
    ASSERT_NE(indexMemory, nullptr);
    // Room for three indices was given, but the release reports none as written.
    chunk->releaseChunk(3, 0);
    drawPlainly(*device);
    installGlCallCounter();
    resetGlCallCounts();
    chunk->drawChunk(quadBindings(false));
    // Called without a name, the counter gives the total, so the empty chunk must not even send
    // state changes. drawPlainly stands before the counter for that reason.
    EXPECT_EQ(getGlCallCount(), 0u);
}

TEST_F(OpenGLDeviceFixture, TheStreamingBufferKeepsItsMemoryForSmallerChunks) {
    auto* chunk = static_cast<GlDynamicVertexBuffer*>(device->getDynamicVertexBuffer());
    const uint32_t mask = 1u << kVertexChannelPosition;
    void* first = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(chunk->getChunk(mask, 100, 0, kChunkTriangleStrip, &first, &indices));
    chunk->releaseChunk(100, 0);
    const uint32_t capacity = chunk->getVertexCapacity();
    // The capacity is in bytes: 100 vertices of one three-float position, 12 bytes each, make
    // 1200.
    EXPECT_EQ(capacity, 100u * 12u);
    void* second = nullptr;
    ASSERT_TRUE(chunk->getChunk(mask, 10, 0, kChunkTriangleStrip, &second, &indices));
    chunk->releaseChunk(10, 0);
    // Ten vertices need 120 bytes, which fit in the 1200 already there, so the same memory comes
    // back.
    EXPECT_EQ(second, first);
    EXPECT_EQ(chunk->getVertexCapacity(), capacity);
    // A chunk of no vertices still gets room for eight.
    ASSERT_TRUE(chunk->getChunk(mask, 0, 0, kChunkTriangleStrip, &second, &indices));
    chunk->releaseChunk(0, 0);
    // After a release with no vertices the chunk holds no channels.
    EXPECT_EQ(chunk->channelMask, 0u);
}

} // namespace vireo
