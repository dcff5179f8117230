// Immediate mode of the OpenGL ES 3 device on Mesa: a table of batches (quads, triangles and strips, few
// vertices drawn from memory, more through a pooled buffer, a batch past the flush limit) read back
// against pixels the test computes; the pooled quad index buffer's contents and its return to the pool by
// the state reset; the texture-coordinate sets each attribute limit feeds.
#include "gfx/device/GraphicsCaps.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"
#include "gfx/opengl/gles3/Gles3Api.h"
#include "gfx/opengl/gles3/Gles3BufferPool.h"
#include "support/Gles3DeviceFixture.h"
#include "support/GlesPixelCaseRunner.h"
#include "support/GlesPixelCases.h"

#include <GLES3/gl3.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace vireo {

namespace {

using gles_cases::Colour;
using gles_cases::kHeight;
using gles_cases::kWidth;

// One vertex of a batch. The test always passes z as 0, and x and y run from -1 to 1 across the
// target, the same range the pixel loop computes its sample points in.
struct ImmediatePoint {
    float x;
    float y;
    Colour colour;
};

struct ImmediateCase {
    const char* name;
    int32_t topology;
    std::vector<ImmediatePoint> points;
    // Maps a pixel centre to the colour it must have after the batch.
    std::function<Colour(float x, float y)> expected;
    // Draw calls the whole batch may add to the frame statistics; more than one means that it was
    // flushed on the way.
    int32_t draws;
    // True when every draw leaves a vertex buffer waiting in the pool, false when the vertices are
    // drawn straight from memory.
    bool pooled;
};

// Channels are only 0 or 1, so they become exactly 0 or 255 and the read-back can be compared
// without a tolerance.
constexpr Colour kImmediateRed = {1, 0, 0, 1};
constexpr Colour kImmediateGreen = {0, 1, 0, 1};
constexpr Colour kImmediateBlue = {0, 0, 1, 1};
constexpr Colour kImmediateWhite = {1, 1, 1, 1};

// Full-height quad with its corners counter-clockwise from the bottom left. The order matters: the
// quad indices split corners 0 to 3 into the triangles 1, 2, 0 and 2, 3, 0.
std::vector<ImmediatePoint> immediateQuad(float left, float right, Colour colour) {
    return {{left, -1, colour}, {right, -1, colour}, {right, 1, colour}, {left, 1, colour}};
}

// Appends whole copies in order, so groups of four stay aligned as quads: 4 points taken 600 times
// give 2400 vertices.
std::vector<ImmediatePoint> repeatedPoints(const std::vector<ImmediatePoint>& points, int times) {
    std::vector<ImmediatePoint> out;
    for (int i = 0; i < times; ++i) {
        out.insert(out.end(), points.begin(), points.end());
    }
    return out;
}

std::vector<ImmediateCase> immediateCases() {
    std::vector<ImmediatePoint> twoQuads = immediateQuad(-1, 0, kImmediateRed);
    const std::vector<ImmediatePoint> right = immediateQuad(0, 1, kImmediateGreen);
    // Both quads go into one list, hence one batch of 8 vertices and a single draw.
    twoQuads.insert(twoQuads.end(), right.begin(), right.end());
    return {
        {"one quad from memory", kTopologyQuads, immediateQuad(-1, 1, kImmediateRed),
         [](float, float) { return kImmediateRed; }, 1, false},
        {"two quads through a pooled buffer", kTopologyQuads, twoQuads,
         [](float x, float) { return x < 0 ? kImmediateRed : kImmediateGreen; }, 1, true},
        {"a triangle list through a pooled buffer",
         kTopologyTriangles,
         {{-1, -1, kImmediateBlue},
          {1, -1, kImmediateBlue},
          {1, 1, kImmediateBlue},
          {-1, -1, kImmediateBlue},
          {1, 1, kImmediateBlue},
          {-1, 1, kImmediateBlue}},
         [](float, float) { return kImmediateBlue; },
         1,
         true},
        {"a strip from memory",
         kTopologyTriangleStrip,
         {{-1, -1, kImmediateGreen},
          {1, -1, kImmediateGreen},
          {-1, 1, kImmediateGreen},
          {1, 1, kImmediateGreen}},
         [](float, float) { return kImmediateGreen; },
         1,
         false},
        // 600 quads: the batch flushes at 2044 vertices (511 quads) and draws the rest as a second batch.
        {"quads past the flush limit in two batches", kTopologyQuads,
         repeatedPoints(immediateQuad(-1, 1, kImmediateWhite), 600),
         [](float, float) { return kImmediateWhite; }, 2, true},
    };
}

TEST_F(Gles3DeviceFixture, ImmediateBatchesDrawTheirPixelsFromMemoryOrFromPooledBuffers) {
    GLES3BufferPool& pool = getGLES3BufferPool();
    for (const ImmediateCase& c : immediateCases()) {
        SCOPED_TRACE(c.name);
        gles_cases::plainState(*device);
        device->clear(kClearColor, {0, 0, 0, 1}, 1.0f, 0);
        // Buffers of earlier cases may still be waiting, so only the difference made by this case
        // counts.
        const int32_t waitingBefore = pool.waitingCount();
        device->beginFrameStats();
        // Read after beginFrameStats, so the difference holds whether or not that call resets the
        // counter.
        const int32_t drawsBefore = device->getFrameStats().drawCalls;
        device->immediateBegin(c.topology);
        for (const ImmediatePoint& p : c.points) {
            // The colour comes before the vertex that is to carry it.
            device->immediateColor(p.colour.r, p.colour.g, p.colour.b, p.colour.a);
            device->immediateVertex(p.x, p.y, 0.0f);
        }
        // Draws what is still collected. For the 2400 vertices, 2044 went out in the earlier flush
        // and 356 (89 quads) are left for this call.
        device->immediateEnd();
        device->endFrameStats();
        EXPECT_EQ(device->immediateVertexCount(), 0);
        EXPECT_EQ(device->getFrameStats().drawCalls - drawsBefore, c.draws);
        // A pooled vertex buffer was drawn from in this frame: it waits in the pool, one per batch.
        EXPECT_EQ(pool.waitingCount() - waitingBefore, c.pooled ? c.draws : 0);
        device->finishRendering();
        const std::vector<gles_cases::Rgba> pixels = gles_cases::readBackPixels(*device);
        for (int py = 0; py < kHeight; ++py) {
            for (int px = 0; px < kWidth; ++px) {
                // Pixel centre scaled to -1..1. With a width of 64, column 31 gives -0.015625 and
                // column 32 gives 0.015625, so no centre falls on the seam between the two quads
                // at x = 0.
                const float x = (px + 0.5f) / (kWidth * 0.5f) - 1.0f;
                const float y = (py + 0.5f) / (kHeight * 0.5f) - 1.0f;
                const gles_cases::Rgba want = gles_cases::toBytes(c.expected(x, y));
                const gles_cases::Rgba got = pixels[static_cast<size_t>(py * kWidth + px)];
                // The first wrong pixel ends the whole test, including the cases still to come.
                ASSERT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == want.a)
                    << "at " << px << "," << py << ": got " << int(got.r) << " " << int(got.g) << " "
                    << int(got.b) << " " << int(got.a);
            }
        }
    }
}

TEST_F(Gles3DeviceFixture, TheQuadIndexBufferIsPooledKeptAcrossBatchesAndGivenBackByTheStateReset) {
    gles_cases::plainState(*device);
    // The triangle batch has to run first: it shows that only quads fetch the index buffer, which
    // is kept once a quad batch has run. Its three points lie on one line and cover no pixels.
    device->immediateBegin(kTopologyTriangles);
    for (int i = 0; i < 3; ++i) {
        device->immediateVertex(static_cast<float>(i), 0.0f, 0.0f);
    }
    device->immediateEnd();
    EXPECT_EQ(device->immediateQuadIndexBuffer(), nullptr);
    device->immediateBegin(kTopologyQuads);
    for (const ImmediatePoint& p : immediateQuad(-1, 1, kImmediateRed)) {
        device->immediateVertex(p.x, p.y, 0.0f);
    }
    device->immediateEnd();
    const GLES3PooledBuffer* indices = device->immediateQuadIndexBuffer();
    ASSERT_NE(indices, nullptr);
    EXPECT_EQ(indices->getKind(), kPooledStaticIndices);
    // 512 quads of 6 indices of 2 bytes each, which is enough for the 511 quads of a full batch.
    EXPECT_EQ(indices->getSize(), 6144u);
    // Quad i is (4i + 1, 4i + 2, 4i, 4i + 2, 4i + 3, 4i).
    gles().glBindBuffer(GL_COPY_READ_BUFFER, indices->getName());
    const auto* mapped =
        static_cast<const uint16_t*>(gles3().glMapBufferRange(GL_COPY_READ_BUFFER, 0, 6144, GL_MAP_READ_BIT));
    ASSERT_NE(mapped, nullptr);
    // The first quad, the second for the step of 4, and the last. Quad 511 starts at vertex 2044
    // and fills entries 3066 to 3071, the end of the buffer.
    for (uint16_t q : {0, 1, 511}) {
        const uint16_t a = static_cast<uint16_t>(4 * q);
        const uint16_t want[6] = {static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 2), a,
                                  static_cast<uint16_t>(a + 2), static_cast<uint16_t>(a + 3), a};
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(mapped[q * 6 + k], want[k]) << "quad " << q << " index " << k;
        }
    }
    // The next quad batch draws with this buffer, and OpenGL ES refuses to draw from one that is
    // still mapped.
    gles3().glUnmapBuffer(GL_COPY_READ_BUFFER);
    gles().glBindBuffer(GL_COPY_READ_BUFFER, 0);
    device->immediateBegin(kTopologyQuads);
    for (const ImmediatePoint& p : immediateQuad(-1, 1, kImmediateRed)) {
        device->immediateVertex(p.x, p.y, 0.0f);
    }
    device->immediateEnd();
    EXPECT_EQ(device->immediateQuadIndexBuffer(), indices);
    GLES3BufferPool& pool = getGLES3BufferPool();
    // Waiting and free buffers are added up, so the check holds whichever of the two the returned
    // buffer joins.
    const int32_t pooledBefore = pool.waitingCount() + pool.freeCount();
    device->invalidateState();
    EXPECT_EQ(device->immediateQuadIndexBuffer(), nullptr);
    EXPECT_EQ(pool.waitingCount() + pool.freeCount(), pooledBefore + 1);
}

// Whether the attribute array of the location is on, asked of the driver.
bool attributeArrayEnabled(uint32_t location) {
    using GetVertexAttribiv = void (*)(uint32_t, uint32_t, int32_t*);
    // Looked up on the first call and kept for later ones.
    static const auto get =
        reinterpret_cast<GetVertexAttribiv>(gles().eglGetProcAddress("glGetVertexAttribiv"));
    // Stays 0 when the lookup fails, so the array is then reported as off.
    int32_t enabled = 0;
    if (get != nullptr) {
        get(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    }
    return enabled != 0;
}

TEST_F(Gles3DeviceFixture, AnImmediateDrawFeedsTheTextureCoordinateSetsTheAttributeLimitLeavesRoomFor) {
    GlesCaps& caps = getGlesCaps();
    // A copy of the value, because the loop overwrites the limit through the reference.
    const int32_t saved = caps.maxVertexAttributes;
    struct LimitCase {
        int32_t limit;
        int32_t sets;
    };
    // The sets begin at location 3, so a limit of 8 leaves 8 - 3 = 5 of them and a limit of 11
    // leaves all 8.
    for (const LimitCase c : {LimitCase{3, 0}, LimitCase{4, 1}, LimitCase{8, 5}, LimitCase{11, 8}}) {
        SCOPED_TRACE(c.limit);
        EXPECT_EQ(gles3ImmediateTexCoordSets(c.limit), c.sets);
        caps.maxVertexAttributes = c.limit;
        gles_cases::plainState(*device);
        device->immediateBegin(kTopologyTriangles);
        for (int i = 0; i < 3; ++i) {
            device->immediateVertex(static_cast<float>(i), 0.0f, 0.0f);
        }
        device->immediateEnd();
        // Asks for the state the draw left behind, at locations 3 to 10: sets below the expected
        // count must be on and the others off.
        for (int32_t set = 0; set < 8; ++set) {
            EXPECT_EQ(attributeArrayEnabled(static_cast<uint32_t>(3 + set)), set < c.sets) << "set " << set;
        }
    }
    // The checks in the loop do not end the test when they fail, so the limit is put back for
    // later tests even then.
    caps.maxVertexAttributes = saved;
}

} // namespace

} // namespace vireo
