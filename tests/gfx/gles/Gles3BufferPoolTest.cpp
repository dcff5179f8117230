// The buffer pool of the OpenGL ES 3 device on Mesa: which free buffer a request takes, the two frames a
// drawn buffer waits, garbage collection on every tenth frame (large buffers first), the streaming
// buffer's choice between memory and pooled buffers at the 1024-byte line, vertex buffers that draw from
// their pooled streams and indices, and a thousand frames of streamed geometry that reuse the same
// buffers.
#include "gfx/opengl/gles3/Gles3BufferPool.h"
#include "gfx/opengl/gles3/Gles3VertexBuffers.h"

#include "gfx/device/VertexBuffer.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "support/Gles3DeviceFixture.h"
#include "support/GlesPixelCaseRunner.h"
#include "support/GlesTestVertices.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

using gles_cases::Rgba;

namespace {

// Exercises the pool first by hand, then through the buffers that draw from it. The direct tests
// acquire, mark and release buffers and step frames with endFrame or nextFrame, comparing pointers
// and counts; the later ones fill quads through the streaming buffer or a vertex buffer, draw them
// and read the pixels back. The pool comes from a global accessor, so the idle-buffer test empties
// it before counting and the last test compares with a baseline. Streamed geometry follows one
// order: getChunk, write, releaseChunk, drawChunk.
struct ReuseCase {
    const char* name;
    uint32_t freeSize;
    // Kind of the buffer put into the pool; the request that follows asks for static vertices in
    // every case.
    int32_t freeKind;
    uint32_t request;
    bool reused;
};

// A free buffer fits when its kind matches and request <= size < 2 * request. For a request of
// 1000 that admits 1000 to 1999 bytes, so 1500 is taken while 2500 and 999 are passed over.
TEST_F(Gles3DeviceFixture, AFreeBufferServesARequestOfItsKindThatItCoversWithLessThanTwiceTheSize) {
    const ReuseCase cases[] = {
        {"twice and more is too large", 2500, kPooledStaticVertices, 1000, false},
        {"below twice is taken", 1500, kPooledStaticVertices, 1000, true},
        {"the exact size is taken", 1000, kPooledStaticVertices, 1000, true},
        {"a smaller one never", 999, kPooledStaticVertices, 1000, false},
        {"another kind never", 1000, kPooledDynamicIndices, 1000, false},
    };
    GLES3BufferPool& pool = getGLES3BufferPool();
    for (const ReuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        GLES3PooledBuffer* free = pool.acquire(c.freeSize, c.freeKind);
        pool.release(free);
        ASSERT_EQ(pool.waitingCount(), 0) << "a buffer never drawn from is free at once";
        GLES3PooledBuffer* got = pool.acquire(c.request, kPooledStaticVertices);
        // The released buffer still belongs to the pool here, so an equal pointer means reuse and
        // a different one means another buffer was handed out.
        EXPECT_EQ(got == free, c.reused);
        pool.release(got);
        // Each case needs an empty free list. Otherwise the 1000-byte buffer left by the third
        // case would serve the fourth's 999 (1000 is below 1998) and then the request for 1000,
        // where no reuse is expected.
        pool.deleteAll();
    }
}

TEST_F(Gles3DeviceFixture, ABufferReleasedInTheFrameItWasDrawnFromWaitsTwoFrames) {
    GLES3BufferPool& pool = getGLES3BufferPool();
    GLES3PooledBuffer* drawn = pool.acquire(4096, kPooledDynamicVertices);
    // Stamps the buffer as drawn from in the current frame without a real draw; this is what makes
    // release queue it instead of freeing it at once.
    drawn->markUsed();
    pool.release(drawn);
    EXPECT_EQ(pool.waitingCount(), 1);
    // The requests made while it waits are served by new buffers (held here, so none comes back).
    GLES3PooledBuffer* sameFrame = pool.acquire(4096, kPooledDynamicVertices);
    EXPECT_NE(sameFrame, drawn);
    // Ending the device's frame also advances the pool's: a buffer marked in frame N still waits
    // in N+1 and is free in N+2.
    device->endFrame();
    GLES3PooledBuffer* nextFrame = pool.acquire(4096, kPooledDynamicVertices);
    EXPECT_NE(nextFrame, drawn);
    EXPECT_EQ(pool.waitingCount(), 1);
    device->endFrame();
    EXPECT_EQ(pool.waitingCount(), 0);
    GLES3PooledBuffer* twoFramesLater = pool.acquire(4096, kPooledDynamicVertices);
    EXPECT_EQ(twoFramesLater, drawn);
    for (GLES3PooledBuffer* buffer : {sameFrame, nextFrame, twoFramesLater}) {
        pool.release(buffer);
    }
}

TEST_F(Gles3DeviceFixture, IdleFreeBuffersGoOnlyOnEveryTenthFrameAndLargeOnesSooner) {
    GLES3BufferPool& pool = getGLES3BufferPool();
    // Leftover free buffers could be collected during the loop and be mistaken for one of the two
    // under test.
    pool.deleteAll();
    GLES3PooledBuffer* small = pool.acquire(256, kPooledStaticIndices);
    GLES3PooledBuffer* large = pool.acquire(8u << 20, kPooledStaticIndices);
    small->markUsed();
    large->markUsed();
    // Ages below are counted from this frame, the one in which both buffers were marked.
    const uint32_t usedAt = pool.frame();
    pool.release(small);
    pool.release(large);
    const int32_t live = pool.liveBufferCount();
    uint32_t largeGone = 0;
    uint32_t smallGone = 0;
    // The 400-frame bound ends the loop if a buffer is never collected; smallGone then stays 0 and
    // the checks after the loop fail.
    while (smallGone == 0 && pool.frame() - usedAt < 400) {
        const int32_t before = pool.liveBufferCount();
        pool.nextFrame();
        // A fall in the live count is the only sign of a collection, so the first fall is booked
        // to the large buffer and the second to the small one. If both went in the same frame,
        // only one fall would be seen and smallGone would stay 0.
        if (pool.liveBufferCount() < before) {
            EXPECT_EQ(pool.frame() % kPoolCollectInterval, 0u);
            (largeGone == 0 ? largeGone : smallGone) = pool.frame() - usedAt;
        }
    }
    EXPECT_EQ(pool.liveBufferCount(), live - 2);
    // The large buffer's size term is capped: it goes once idle for the threshold less the cap.
    EXPECT_GE(largeGone, kPoolEvictScore - kPoolSizeWeightCap);
    // Once its score is reached a buffer waits for the next collecting frame, which is less than
    // one interval away. With an interval of ten, a score reached on frame 101 is acted on at
    // frame 110.
    EXPECT_LT(largeGone, kPoolEvictScore - kPoolSizeWeightCap + kPoolCollectInterval);
    // The small buffer's size must not bring its end forward: it has to stay idle for the full
    // score.
    EXPECT_GE(smallGone, kPoolEvictScore);
    EXPECT_LT(smallGone, kPoolEvictScore + kPoolCollectInterval);
}

// Writes exactly four vertices at depth 0, so the caller's memory must have room for four. Larger
// batches call it once per quad with the pointer moved on by four.
void fillCornerQuad(PositionColourVertex* vertices, const uint8_t colour[4]) {
    for (int i = 0; i < 4; ++i) {
        vertices[i] = {{gles_cases::kCornerX[i], gles_cases::kCornerY[i], 0.0f},
                       {colour[0], colour[1], colour[2], colour[3]}};
    }
}

// Alpha is not compared. The assertion leaves only this helper at the first wrong pixel; the
// calling test is marked failed but runs on.
void expectEveryPixel(GraphicsDevice& device, const uint8_t colour[4], const char* what) {
    for (const Rgba& pixel : gles_cases::readBackPixels(device)) {
        ASSERT_TRUE(pixel.r == colour[0] && pixel.g == colour[1] && pixel.b == colour[2])
            << what << ": " << int(pixel.r) << " " << int(pixel.g) << " " << int(pixel.b);
    }
}

struct ChunkCase {
    uint32_t vertices;
    // Two bytes each: 480 indices are 960 bytes and 481 are 962, which is rounded up to the line.
    uint32_t indices;
    // Expected answers of verticesPooled and indicesPooled, decided separately, so one chunk may
    // mix memory and a pooled buffer.
    bool verticesPooled;
    bool indicesPooled;
};

// Sixty vertices of 16 bytes are 960 bytes and stay in memory, sixty-one round up to 1024; the same for
// 480 and 481 indices.
class Gles3ChunkFixture : public Gles3DeviceFixture, public testing::WithParamInterface<ChunkCase> {};

TEST_P(Gles3ChunkFixture, ChunkPartsOf1024RoundedBytesGoThroughPooledBuffersAndSmallerOnesStayInMemory) {
    const ChunkCase& c = GetParam();
    gles_cases::plainState(*device);
    device->clear(kClearColor, {0, 0, 0, 1}, 1.0f, 0);
    // The cast reaches verticesPooled and indicesPooled, which the test needs in order to see
    // where each part of the chunk went.
    auto* stream = static_cast<GLES3DynamicVertexBuffer*>(device->getDynamicVertexBuffer());
    void* memory = nullptr;
    uint16_t* indices = nullptr;
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    ASSERT_TRUE(stream->getChunk(mask, c.vertices, c.indices, kTopologyTriangles, &memory, &indices));
    EXPECT_EQ(stream->verticesPooled(), c.verticesPooled);
    EXPECT_EQ(stream->indicesPooled(), c.indicesPooled);
    ASSERT_NE(memory, nullptr);
    ASSERT_NE(indices, nullptr);
    // A full-screen quad in the first four vertices, drawn again and again by the indices.
    const uint8_t colour[4] = {10, 200, 30, 255};
    auto* vertices = static_cast<PositionColourVertex*>(memory);
    fillCornerQuad(vertices, colour);
    // The indices name only vertices 0 to 3; the rest repeat them so that the whole requested
    // range holds defined data.
    for (uint32_t v = 4; v < c.vertices; ++v) {
        vertices[v] = vertices[v % 4];
    }
    const uint16_t quad[6] = {0, 1, 2, 0, 2, 3};
    for (uint32_t i = 0; i < c.indices; ++i) {
        indices[i] = quad[i % 6];
    }
    // Only whole triangles are drawn: 481 / 3 * 3 gives 480. The odd index exists to push the
    // request over the line.
    const uint32_t drawnIndices = c.indices / 3 * 3;
    // The counts passed here are those really written and may be lower than the counts requested
    // from getChunk.
    stream->releaseChunk(c.vertices, drawnIndices);
    stream->drawChunk(positionColourBindings(true));
    expectEveryPixel(*device, colour, "streamed chunk");
}

// The first four cases cover every pairing of memory and pooled parts; the last is a single quad
// of 64 vertex bytes and 12 index bytes, far below the line.
INSTANTIATE_TEST_SUITE_P(AroundTheLine, Gles3ChunkFixture,
                         testing::Values(ChunkCase{60, 480, false, false}, ChunkCase{61, 480, true, false},
                                         ChunkCase{60, 481, false, true}, ChunkCase{61, 481, true, true},
                                         ChunkCase{4, 6, false, false}));

TEST_F(Gles3DeviceFixture, TheStreamingBufferDrawsChunksOfQuadsFromItsQuadIndices) {
    gles_cases::plainState(*device);
    DynamicVertexBuffer* stream = device->getDynamicVertexBuffer();
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    // Two quads (8 vertices) over the screen: the second one's colour shows.
    for (uint32_t quads : {2u, 300u}) {
        void* memory = nullptr;
        uint16_t* indices = nullptr;
        // No indices are requested for quads. Two quads take 128 bytes of vertices and 300 take
        // 19200, so the two rounds fall on either side of the 1024-byte line.
        ASSERT_TRUE(stream->getChunk(mask, quads * 4, 0, kTopologyQuads, &memory, &indices));
        auto* vertices = static_cast<PositionColourVertex*>(memory);
        const uint8_t first[4] = {255, 0, 0, 255};
        // The blue byte differs per round: 2 stays 2, and 300 wraps to 44, so pixels left from the
        // first round cannot pass in the second.
        const uint8_t last[4] = {0, 0, static_cast<uint8_t>(quads), 255};
        for (uint32_t q = 0; q < quads; ++q) {
            // Only the final quad gets the expected colour; a draw that stops short leaves the red
            // of an earlier one on screen.
            fillCornerQuad(vertices + q * 4, q + 1 == quads ? last : first);
        }
        stream->releaseChunk(quads * 4, 0);
        stream->drawChunk(positionColourBindings(true));
        expectEveryPixel(*device, last, "quads");
    }
}

// A full-screen quad in a vertex buffer whose one stream is rewritten through stream writes.
struct QuadVertexBuffer {
    explicit QuadVertexBuffer(GraphicsDevice& device) : owner(device) {
        const uint8_t colour[4] = {255, 0, 0, 255};
        fillCornerQuad(vertices, colour);
        const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
        data.streams[0].channelMask = mask;
        data.streams[0].stride = static_cast<uint8_t>(buildVertexChannelLayout(mask, data.layout));
        // The descriptor points into this object's own array, so the object must stay where it was
        // built for as long as the descriptor is used.
        data.data = vertices;
        data.dataSize = sizeof(vertices);
        data.vertexCount = 4;
        buffer = owner.createVertexBuffer();
        // The stream is made volatile before the first upload, since recolour rewrites it again
        // and again.
        buffer->setStreamMode(0, kVertexStreamVolatile);
        buffer->updateVertexData(data);
        buffer->updateIndexData({quadIndices, 4, 1u << kTopologyQuads});
    }
    ~QuadVertexBuffer() { owner.deleteVertexBuffer(buffer); }
    // Rewrites whole vertices, positions included, so the result does not depend on what the
    // locked window held before. The array in this object keeps its old colour.
    void recolour(const uint8_t colour[4]) {
        StreamWriteWindow window{};
        ASSERT_TRUE(buffer->lockStream(window, 0));
        fillCornerQuad(static_cast<PositionColourVertex*>(window.data), colour);
        buffer->unlockStream(0);
    }
    void draw() { buffer->draw(positionColourBindings(true), 0, 4, kTopologyQuads, 0, 4); }

    GraphicsDevice& owner;
    PositionColourVertex vertices[4];
    const uint16_t quadIndices[4] = {0, 1, 2, 3};
    // Kept as a member so that a test can refill the vertices and hand the same descriptor in
    // again.
    VertexDataDescriptor data{};
    VertexBuffer* buffer = nullptr;
};

TEST_F(Gles3DeviceFixture, AVertexBufferDrawsFromItsPooledStreamAfterEveryRewrite) {
    gles_cases::plainState(*device);
    QuadVertexBuffer quad(*device);
    auto* buffer = static_cast<GLES3VertexBuffer*>(quad.buffer);
    const uint8_t red[4] = {255, 0, 0, 255};
    quad.draw();
    expectEveryPixel(*device, red, "first upload");
    // Noted after the draw and before the rewrite, so the comparison below shows whether the write
    // moved to another buffer.
    GLES3PooledBuffer* drawnFrom = buffer->streamBuffer(0);
    // The buffer drawn from is in flight: the rewrite goes to the next buffer of the ring.
    const uint8_t blue[4] = {0, 0, 255, 255};
    quad.recolour(blue);
    EXPECT_NE(buffer->streamBuffer(0), drawnFrom);
    quad.draw();
    expectEveryPixel(*device, blue, "rewritten");
    // Custom indices (two triangles) draw through a temporary index buffer.
    const uint16_t triangles[6] = {0, 1, 2, 0, 2, 3};
    quad.buffer->drawCustomIndices(positionColourBindings(true), triangles, 6, kTopologyTriangles, 0, 4, 4);
    expectEveryPixel(*device, blue, "custom indices");
}

// With buffer mapping a stream write lands in the device buffer only, so a context loss loses it and the
// buffer says so (its owner writes the vertices again); without mapping the memory copy restores it.
TEST_F(Gles3DeviceFixture, AMappedStreamWriteIsDrawnAndAContextLossReportsItLostWhereTheCopyCannotRestoreIt) {
    GlesCaps& caps = getGlesCaps();
    // The capability table is global, so the flag is saved here and put back after both rounds.
    const uint8_t savedMapping = caps.hasBufferRangeMapping;
    for (const uint8_t mapping : {uint8_t{1}, uint8_t{0}}) {
        SCOPED_TRACE(mapping != 0 ? "mapped" : "memory copy");
        caps.hasBufferRangeMapping = mapping;
        gles_cases::plainState(*device);
        QuadVertexBuffer quad(*device);
        auto* buffer = static_cast<GLES3VertexBuffer*>(quad.buffer);
        const uint8_t blue[4] = {0, 0, 255, 255};
        StreamWriteWindow write{};
        ASSERT_TRUE(buffer->lockStream(write, 0));
        // Without mapping the write window is the memory copy itself; with mapping it is other
        // memory and the copy never sees the new colour.
        EXPECT_EQ(write.data == buffer->streamDataPointer(0), mapping == 0);
        EXPECT_EQ(write.vertexCount, 4u);
        fillCornerQuad(static_cast<PositionColourVertex*>(write.data), blue);
        buffer->unlockStream(0);
        quad.draw();
        expectEveryPixel(*device, blue, "written");
        EXPECT_FALSE(buffer->isVertexDataLost());

        destroyGles3EglContext();
        ASSERT_TRUE(createGles3EglWindowContext(window));
        device->recreateContextResources();
        // The fixture's texture name belonged to the old context, so a fresh one replaces it.
        texture = device->createTextureId();
        // Set again so that this round's choice holds whatever the re-creation did to the
        // capabilities.
        caps.hasBufferRangeMapping = mapping;
        gles_cases::plainState(*device);
        EXPECT_EQ(buffer->isVertexDataLost(), mapping != 0);
        if (mapping == 0) {
            quad.draw();
            expectEveryPixel(*device, blue, "restored from the copy");
            continue;
        }
        // The owner hands its vertices in again: the loss is over and they are drawn.
        const uint8_t green[4] = {0, 255, 0, 255};
        fillCornerQuad(quad.vertices, green);
        // Only vertices are handed in; the draw below still uses the indices given before the
        // context was lost.
        buffer->updateVertexData(quad.data);
        EXPECT_FALSE(buffer->isVertexDataLost());
        quad.draw();
        expectEveryPixel(*device, green, "handed in again");
    }
    caps.hasBufferRangeMapping = savedMapping;
}

TEST_F(Gles3DeviceFixture, AThousandFramesOfStreamedGeometryReuseTheSameBuffers) {
    GLES3BufferPool& pool = getGLES3BufferPool();
    QuadVertexBuffer quad(*device);
    DynamicVertexBuffer* stream = device->getDynamicVertexBuffer();
    const uint32_t mask = (1u << kVertexChannelPosition) | (1u << kVertexChannelColor);
    constexpr int kFrames = 1000;
    // Frames 0 to 10 may create buffers while earlier ones are still waiting; the counts at the
    // end of frame 10 become the baseline.
    constexpr int kSettled = 10;
    int32_t liveAfterSettling = 0;
    uint64_t createdAfterSettling = 0;
    uint8_t colour[4] = {0, 0, 0, 255};
    for (int frame = 0; frame < kFrames; ++frame) {
        device->beginFrame();
        gles_cases::plainState(*device);
        // Both channels wrap at 256, so neighbouring frames differ. The last frame, 999, gives red
        // 231 and green 6993 mod 256 = 81.
        colour[0] = static_cast<uint8_t>(frame);
        colour[1] = static_cast<uint8_t>(frame * 7);
        // A rewritten vertex buffer, a pooled chunk of 400 vertices and 600 indices, a chunk of quads and
        // an immediate batch large enough for a pooled buffer.
        quad.recolour(colour);
        quad.draw();
        void* memory = nullptr;
        uint16_t* indices = nullptr;
        // 400 vertices are 6400 bytes and 600 indices 1200, so both parts are above the 1024-byte
        // line.
        ASSERT_TRUE(stream->getChunk(mask, 400, 600, kTopologyTriangles, &memory, &indices));
        for (uint32_t v = 0; v < 400; v += 4) {
            fillCornerQuad(static_cast<PositionColourVertex*>(memory) + v, colour);
        }
        for (uint16_t i = 0; i < 600; ++i) {
            const uint16_t quadIndex[6] = {0, 1, 2, 0, 2, 3};
            // Each group of six indices moves on by four vertices: index 6 becomes 4, and the
            // last, 599, becomes 3 + 99 * 4 = 399, the final vertex of the chunk.
            indices[i] = static_cast<uint16_t>(quadIndex[i % 6] + (i / 6) * 4);
        }
        stream->releaseChunk(400, 600);
        stream->drawChunk(positionColourBindings(true));
        ASSERT_TRUE(stream->getChunk(mask, 256, 0, kTopologyQuads, &memory, &indices));
        for (uint32_t v = 0; v < 256; v += 4) {
            fillCornerQuad(static_cast<PositionColourVertex*>(memory) + v, colour);
        }
        stream->releaseChunk(256, 0);
        stream->drawChunk(positionColourBindings(true));
        device->immediateBegin(kTopologyTriangles);
        for (int v = 0; v < 6; ++v) {
            // Turns six vertices into the corners 0 1 2 and 0 2 3, since immediate drawing has no
            // indices: 3 maps to 0, 4 to 2 and 5 to 3.
            const int corner = (v < 3 ? v : v == 3 ? 0 : v - 2);
            device->immediateColor(colour[0] / 255.0f, colour[1] / 255.0f, 0.0f, 1.0f);
            device->immediateVertex(gles_cases::kCornerX[corner], gles_cases::kCornerY[corner], 0.0f);
        }
        device->immediateEnd();
        device->endFrame();
        if (frame == kSettled) {
            liveAfterSettling = pool.liveBufferCount();
            createdAfterSettling = pool.createdCount();
        } else if (frame > kSettled) {
            // The live count may fall when idle buffers are collected, but the created count must
            // not move; a buffer deleted and replaced would leave the first unchanged and raise
            // the second.
            ASSERT_LE(pool.liveBufferCount(), liveAfterSettling) << "frame " << frame;
            ASSERT_EQ(pool.createdCount(), createdAfterSettling) << "frame " << frame;
        }
    }
    expectEveryPixel(*device, colour, "the last frame");
}

} // namespace

} // namespace vireo
