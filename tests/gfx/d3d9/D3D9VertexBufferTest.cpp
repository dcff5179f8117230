// The Direct3D 9 device's geometry over the host layer on the real Mesa: a mesh buffer's coloured
// triangle read back; colour bytes stored in the order the capabilities name drawn as their colour; a buffer
// without colours drawn for a pass that reads them gets the white default stream; 12,000 quads through the
// shared index space drawn whole in batches of at most 64,000 indices (24,000 triangles counted by the layer,
// every pixel of the grid covered); callers' indices beyond one batch; the dynamic buffer's chunks (room for
// 8 vertices, no-overwrite appends, the discard when full, the stride rounding, quads read back); immediate
// mode (a 9,000-vertex strip drawn as 8,998 triangles with the joint of its two pieces covered, quads, a unit
// above 7 reported); device loss (default-pool geometry released so that the reset succeeds, volatile streams
// lost and uploaded again).
#include "core/log/Log.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d9/D3D9VertexBuffers.h"
#include "host/HostTestSupport.h"
#include "math/VertexInputBindings.h"
#include "support/D3D9DeviceFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

namespace {

using namespace host;

constexpr uint32_t kPositionAndColor = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
constexpr uint32_t kPositionOnly = 1u << kVertexChannelPosition;
constexpr D3DCOLOR kRed = 0xFFFF0000u;
constexpr D3DCOLOR kGreen = 0xFF00FF00u;
constexpr D3DCOLOR kWhite = 0xFFFFFFFFu;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr int32_t kTriangles = 0;
constexpr int32_t kQuads = 2;

struct ColoredVertex {
    float x, y, z;
    D3DCOLOR color;
};

class D3D9VertexBufferTest : public D3D9DeviceFixture {
protected:
    void SetUp() override {
        D3D9DeviceFixture::SetUp();
        ASSERT_NE(device, nullptr);
        device->beginFrame();
        device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        // Both windings, whatever the engine's cull state is.
        native->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        colorBindings.bind(kVertexChannelPosition, vertexInputDefaultSlot(kVertexChannelPosition));
        colorBindings.bind(kVertexChannelColor, vertexInputDefaultSlot(kVertexChannelColor));
    }
    void TearDown() override {
        if (device != nullptr) {
            device->endFrame();
        }
        for (VertexBuffer* buffer : buffers) {
            device->deleteVertexBuffer(buffer);
        }
        D3D9DeviceFixture::TearDown();
    }

    // The screen's pixels, rows from the top, as ARGB.
    std::vector<uint32_t> screen() {
        device->endFrame();
        IDirect3DSurface9* target = nullptr;
        EXPECT_EQ(native->GetRenderTarget(0, &target), D3D_OK);
        std::vector<uint32_t> pixels = readBackTarget(native, target);
        target->Release();
        device->beginFrame();
        return pixels;
    }

    static size_t countPixels(const std::vector<uint32_t>& pixels, uint32_t color) {
        size_t count = 0;
        for (uint32_t pixel : pixels) {
            count += (pixel | 0xFF000000u) == color ? 1 : 0;
        }
        return count;
    }

    // A buffer holding the vertices in one stream of the mask's layout (position and colour, or position
    // only: the colour then dropped), with its indices.
    VertexBuffer* makeBuffer(const std::vector<ColoredVertex>& vertices, uint32_t mask,
                             const std::vector<uint16_t>& indices, uint32_t topologyMask) {
        VertexBuffer* buffer = device->createVertexBuffer();
        buffers.push_back(buffer);
        VertexDataDescriptor data{};
        const uint32_t stride = buildVertexChannelLayout(mask, data.layout);
        data.streams[0] = VertexStreamDesc{mask, 0, 0, static_cast<uint8_t>(stride), 0};
        std::vector<uint8_t> bytes(vertices.size() * stride);
        for (size_t i = 0; i < vertices.size(); ++i) {
            std::memcpy(bytes.data() + i * stride, &vertices[i], stride);
        }
        data.data = bytes.data();
        data.dataSize = static_cast<uint32_t>(bytes.size());
        data.vertexCount = static_cast<uint32_t>(vertices.size());
        buffer->updateVertexData(data);
        buffer->updateIndexData(
            IndexDataDescriptor{indices.data(), static_cast<uint32_t>(indices.size()), topologyMask});
        return buffer;
    }

    // A grid of columns x rows quads over the whole target, four vertices of its own each, as quad
    // indices (a, b, c, d) going round the cell.
    void quadGrid(uint32_t columns, uint32_t rows, D3DCOLOR color, std::vector<ColoredVertex>& vertices,
                  std::vector<uint16_t>& quads) {
        for (uint32_t row = 0; row < rows; ++row) {
            for (uint32_t column = 0; column < columns; ++column) {
                const float left = -1.0f + 2.0f * static_cast<float>(column) / static_cast<float>(columns);
                const float right =
                    -1.0f + 2.0f * static_cast<float>(column + 1) / static_cast<float>(columns);
                const float top = 1.0f - 2.0f * static_cast<float>(row) / static_cast<float>(rows);
                const float bottom = 1.0f - 2.0f * static_cast<float>(row + 1) / static_cast<float>(rows);
                const uint16_t first = static_cast<uint16_t>(vertices.size());
                vertices.push_back({left, top, 0.5f, color});
                vertices.push_back({right, top, 0.5f, color});
                vertices.push_back({right, bottom, 0.5f, color});
                vertices.push_back({left, bottom, 0.5f, color});
                for (uint16_t k = 0; k < 4; ++k) {
                    quads.push_back(static_cast<uint16_t>(first + k));
                }
            }
        }
    }

    // Primitive counts of the accepted indexed draws recorded since record().
    std::vector<uint32_t> indexedDrawPrimitives() const {
        std::vector<uint32_t> counts;
        for (const std::vector<uint32_t>& call : recorded(D3D9Call::DrawIndexedPrimitive)) {
            counts.push_back(call[1]);
        }
        return counts;
    }

    VertexInputBindings colorBindings;
    std::vector<VertexBuffer*> buffers;
};

const std::vector<ColoredVertex> kUpperLeft = {
    {-1.0f, 1.0f, 0.5f, kRed}, {1.0f, 1.0f, 0.5f, kRed}, {-1.0f, -1.0f, 0.5f, kRed}};

TEST_F(D3D9VertexBufferTest, AMeshBuffersTriangleCoversItsHalfOfTheScreen) {
    VertexBuffer* buffer = makeBuffer(kUpperLeft, kPositionAndColor, {0, 1, 2}, 1u << kTriangles);
    buffer->draw(colorBindings, 0, 3, kTriangles, 0, 3);
    const std::vector<uint32_t> pixels = screen();
    // The corners on either side of the diagonal.
    EXPECT_EQ(pixels[static_cast<size_t>(2) * kWindowWidth + 2] | kBlack, kRed);
    EXPECT_EQ(pixels[static_cast<size_t>(kWindowHeight - 3) * kWindowWidth + kWindowWidth - 3] | kBlack,
              kBlack);
    // Half the screen, within the diagonal's pixels.
    const double half = kWindowWidth * kWindowHeight / 2.0;
    EXPECT_NEAR(static_cast<double>(countPixels(pixels, kRed)), half, kWindowWidth + kWindowHeight);
}

// Colour bytes as meshes and the UI store them for the device: red, green, blue and alpha, with red and blue
// exchanged where the capabilities say the device takes them so. Drawn, they show their own colour.
TEST_F(D3D9VertexBufferTest, ColourBytesInTheOrderTheCapabilitiesNameDrawAsTheirColour) {
    const uint8_t rgba[4] = {0xFF, 0x80, 0x00, 0xFF};
    const bool swapped = getGraphicsCaps().swapsVertexColorRedBlue != 0;
    const uint8_t stored[4] = {rgba[swapped ? 2 : 0], rgba[1], rgba[swapped ? 0 : 2], rgba[3]};
    std::vector<ColoredVertex> vertices = kUpperLeft;
    for (ColoredVertex& vertex : vertices) {
        std::memcpy(&vertex.color, stored, sizeof(stored));
    }
    VertexBuffer* buffer = makeBuffer(vertices, kPositionAndColor, {0, 1, 2}, 1u << kTriangles);
    buffer->draw(colorBindings, 0, 3, kTriangles, 0, 3);
    const std::vector<uint32_t> pixels = screen();
    const uint32_t argb = static_cast<uint32_t>(rgba[3]) << 24 | static_cast<uint32_t>(rgba[0]) << 16 |
                          static_cast<uint32_t>(rgba[1]) << 8 | rgba[2];
    EXPECT_EQ(pixels[static_cast<size_t>(2) * kWindowWidth + 2] | kBlack, argb)
        << std::hex << pixels[2 * kWindowWidth + 2];
}

TEST_F(D3D9VertexBufferTest, ABufferWithoutColoursDrawnForColoursGetsTheWhiteStream) {
    VertexBuffer* buffer = makeBuffer(kUpperLeft, kPositionOnly, {0, 1, 2}, 1u << kTriangles);
    buffer->draw(colorBindings, 0, 3, kTriangles, 0, 3);
    const std::vector<uint32_t> pixels = screen();
    EXPECT_EQ(pixels[static_cast<size_t>(2) * kWindowWidth + 2] | kBlack, kWhite);
    EXPECT_EQ(d3d9DrawnPrimitiveCount(), 1u);
}

TEST_F(D3D9VertexBufferTest, TwelveThousandQuadsDrawWholeInBatchesOfTheSharedIndexSpace) {
    std::vector<ColoredVertex> vertices;
    std::vector<uint16_t> quads;
    quadGrid(160, 75, kGreen, vertices, quads);
    ASSERT_EQ(quads.size() / 4, 12000u);
    VertexBuffer* buffer = makeBuffer(vertices, kPositionAndColor, quads, 1u << kQuads);
    record();
    buffer->draw(colorBindings, 0, static_cast<uint32_t>(quads.size()), kQuads, 0,
                 static_cast<uint32_t>(vertices.size()));
    EXPECT_EQ(d3d9DrawnPrimitiveCount(), 24000u);
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
    for (uint32_t primitives : indexedDrawPrimitives()) {
        EXPECT_EQ(primitives % 2, 0u) << "a batch ends inside a quad";
        EXPECT_LE(primitives * 3, kD3D9SharedIndexLimit);
    }
    const std::vector<uint32_t> pixels = screen();
    EXPECT_EQ(countPixels(pixels, kGreen), pixels.size());
}

TEST_F(D3D9VertexBufferTest, CallersIndicesBeyondOneBatchAreDrawnWhole) {
    // 25,000 triangles of the caller's indices over a grid of quads split into triangles.
    std::vector<ColoredVertex> vertices;
    std::vector<uint16_t> quads;
    quadGrid(125, 100, kGreen, vertices, quads);
    std::vector<uint16_t> triangles;
    for (size_t q = 0; q < quads.size(); q += 4) {
        for (size_t k : {0, 1, 2, 0, 2, 3}) {
            triangles.push_back(quads[q + k]);
        }
    }
    ASSERT_EQ(triangles.size() / 3, 25000u);
    VertexBuffer* buffer = makeBuffer(vertices, kPositionAndColor, {}, 0);
    record();
    buffer->drawCustomIndices(colorBindings, triangles.data(), static_cast<uint32_t>(triangles.size()),
                              kTriangles, 0, static_cast<uint32_t>(vertices.size()),
                              static_cast<uint32_t>(vertices.size()));
    EXPECT_EQ(d3d9DrawnPrimitiveCount(), 25000u);
    EXPECT_EQ(d3d9RefusedCallTotal(), 0u);
    EXPECT_GT(indexedDrawPrimitives().size(), 1u);
    const std::vector<uint32_t> pixels = screen();
    EXPECT_EQ(countPixels(pixels, kGreen), pixels.size());
}

TEST_F(D3D9VertexBufferTest, DynamicChunksAppendWithoutOverwritingAndDiscardWhenFull) {
    DynamicVertexBuffer* dynamic = device->getDynamicVertexBuffer();
    ASSERT_NE(dynamic, nullptr);
    record();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // A chunk of no vertices gets room for 8 (12-byte positions), then three positions are written.
    ASSERT_TRUE(dynamic->getChunk(kPositionOnly, 0, 0, 1, &vertices, &indices));
    dynamic->releaseChunk(3, 0);
    // A 16-byte stride after 36 bytes starts at 48, with no overwrite.
    ASSERT_TRUE(dynamic->getChunk(kPositionAndColor, 4, 0, kQuads, &vertices, &indices));
    dynamic->releaseChunk(4, 0);
    // One that does not fit discards and starts at 0.
    const uint32_t huge = kD3D9DynamicVertexBytes / 16 - 1;
    ASSERT_TRUE(dynamic->getChunk(kPositionAndColor, huge, 0, kQuads, &vertices, &indices));
    dynamic->releaseChunk(0, 0);
    const std::vector<std::vector<uint32_t>> locks = recorded(D3D9Call::VertexBufferLock);
    ASSERT_EQ(locks.size(), 3u);
    EXPECT_EQ(locks[0], (std::vector<uint32_t>{0, 8 * 12, D3DLOCK_NOOVERWRITE}));
    EXPECT_EQ(locks[1], (std::vector<uint32_t>{48, 4 * 16, D3DLOCK_NOOVERWRITE}));
    EXPECT_EQ(locks[2], (std::vector<uint32_t>{0, 0, D3DLOCK_DISCARD}));
    // The chunk of no vertices written draws nothing.
    dynamic->drawChunk(colorBindings);
    EXPECT_EQ(d3d9DrawnPrimitiveCount(), 0u);
}

TEST_F(D3D9VertexBufferTest, ADynamicQuadChunkCoversTheScreen) {
    DynamicVertexBuffer* dynamic = device->getDynamicVertexBuffer();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    ASSERT_TRUE(dynamic->getChunk(kPositionAndColor, 4, 0, kQuads, &vertices, &indices));
    const ColoredVertex corners[4] = {{-1.0f, 1.0f, 0.5f, kGreen},
                                      {1.0f, 1.0f, 0.5f, kGreen},
                                      {1.0f, -1.0f, 0.5f, kGreen},
                                      {-1.0f, -1.0f, 0.5f, kGreen}};
    std::memcpy(vertices, corners, sizeof(corners));
    dynamic->releaseChunk(4, 0);
    dynamic->drawChunk(colorBindings);
    EXPECT_EQ(d3d9DrawnPrimitiveCount(), 2u);
    const std::vector<uint32_t> pixels = screen();
    EXPECT_EQ(countPixels(pixels, kGreen), pixels.size());
}

TEST_F(D3D9VertexBufferTest, ANineThousandVertexStripDrawsEveryTriangleAcrossItsTwoPieces) {
    // Every vertex sits on one of the screen's four corners; only the two triangles on vertices 8186-8189,
    // which join the piece drawn at 8,188 vertices to the next, have area, and together they fill the
    // screen.
    constexpr uint32_t kStripVertices = 9000;
    const float corners[4][2] = {{-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    device->immediateColor(0.0f, 1.0f, 0.0f, 1.0f);
    device->immediateBegin(kD3D9ImmediateStrip);
    for (uint32_t i = 0; i < kStripVertices; ++i) {
        const uint32_t corner = i < 8186 ? 0 : (i <= 8189 ? i - 8186 : 3);
        device->immediateVertex(corners[corner][0], corners[corner][1], 0.5f);
    }
    device->immediateEnd();
    EXPECT_EQ(d3d9DrawnPrimitiveCount(), kStripVertices - 2);
    const std::vector<uint32_t> pixels = screen();
    EXPECT_EQ(countPixels(pixels, kGreen), pixels.size());
}

TEST_F(D3D9VertexBufferTest, ImmediateQuadsAndTrianglesDrawAndAUnitAboveSevenIsReported) {
    HostTestCapture capture;
    device->immediateTexCoord(8, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(capture.errors("unit above 7"), 1);
    device->immediateColor(1.0f, 0.0f, 0.0f, 1.0f);
    device->immediateBegin(kD3D9ImmediateQuadKind);
    device->immediateVertex(-1.0f, 1.0f, 0.5f);
    device->immediateVertex(1.0f, 1.0f, 0.5f);
    device->immediateVertex(1.0f, -1.0f, 0.5f);
    device->immediateVertex(-1.0f, -1.0f, 0.5f);
    device->immediateEnd();
    EXPECT_EQ(d3d9DrawnPrimitiveCount(), 2u);
    EXPECT_EQ(countPixels(screen(), kRed), static_cast<size_t>(kWindowWidth) * kWindowHeight);
    // 3,000 triangles: drawn in one piece, since 3,000 vertices stay below the flush.
    device->immediateBegin(kD3D9ImmediateTriangles);
    for (int i = 0; i < 3000; ++i) {
        device->immediateVertex(-1.0f, 1.0f, 0.5f);
        device->immediateVertex(1.0f, 1.0f, 0.5f);
        device->immediateVertex(-1.0f, -1.0f, 0.5f);
    }
    device->immediateEnd();
    EXPECT_EQ(d3d9DrawnPrimitiveCount(), 2u + 3000u);
    EXPECT_EQ(device->immediateVertexCount(), 0u);
}

TEST_F(D3D9VertexBufferTest, DeviceLossReleasesTheDefaultPoolGeometrySoTheResetSucceeds) {
    // A volatile (default-pool) stream, the dynamic buffer and the shared index space all in use.
    VertexBuffer* buffer = device->createVertexBuffer();
    buffers.push_back(buffer);
    buffer->setStreamMode(0, kVertexStreamVolatile);
    std::vector<ColoredVertex> vertices;
    std::vector<uint16_t> quads;
    quadGrid(2, 2, kGreen, vertices, quads);
    VertexDataDescriptor data{};
    const uint32_t stride = buildVertexChannelLayout(kPositionAndColor, data.layout);
    data.streams[0] = VertexStreamDesc{kPositionAndColor, 0, 0, static_cast<uint8_t>(stride), 0};
    data.data = vertices.data();
    data.dataSize = static_cast<uint32_t>(vertices.size() * sizeof(ColoredVertex));
    data.vertexCount = static_cast<uint32_t>(vertices.size());
    buffer->updateVertexData(data);
    buffer->updateIndexData(
        IndexDataDescriptor{quads.data(), static_cast<uint32_t>(quads.size()), 1u << kQuads});
    buffer->draw(colorBindings, 0, static_cast<uint32_t>(quads.size()), kQuads, 0, data.vertexCount);
    void* chunk = nullptr;
    uint16_t* chunkIndices = nullptr;
    ASSERT_TRUE(
        device->getDynamicVertexBuffer()->getChunk(kPositionOnly, 3, 3, kTriangles, &chunk, &chunkIndices));
    device->getDynamicVertexBuffer()->releaseChunk(3, 3);
    device->endFrame();

    loseD3D9DeviceAtPresent(0);
    device->present();
    ASSERT_FALSE(device->isValidState());
    EXPECT_TRUE(device->handleInvalidState());
    EXPECT_EQ(d3d9FailedCallCount(D3D9Call::Reset), 0u);
    EXPECT_TRUE(device->isValidState());
    EXPECT_TRUE(buffer->isVertexDataLost());
    buffer->updateVertexData(data);
    EXPECT_FALSE(buffer->isVertexDataLost());
    device->beginFrame();
    device->clear(1 | 2, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    native = getD3D9Device();
    native->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    buffer->draw(colorBindings, 0, static_cast<uint32_t>(quads.size()), kQuads, 0, data.vertexCount);
    const std::vector<uint32_t> pixels = screen();
    EXPECT_EQ(countPixels(pixels, kGreen), pixels.size());
}

} // namespace

} // namespace vireo
