// Index runs joined into batches, vertices transformed into batch memory and sprite geometry appended.
#include "math/BatchGeometry.h"
#include "math/Matrix4x4.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {

// The first run is padded to 0 1 2 2. Joining then repeats the last index and the next run's first
// one, 2 3, before 3 4 5 and its own pad. Padding keeps each run starting at an even place, here
// 6, so its triangles keep their winding.
TEST(BatchIndicesTest, StripRunsAreJoinedByDegenerateTrianglesAndOddRunsPadded) {
    uint16_t buffer[16] = {};
    const uint16_t first[3] = {0, 1, 2};
    const uint16_t second[3] = {3, 4, 5};
    int32_t n = appendStripIndices(buffer, 0, first, 3, true);
    n = appendStripIndices(buffer, n, second, 3, true);
    const std::vector<uint16_t> expected = {0, 1, 2, 2, 2, 3, 3, 4, 5, 5};
    EXPECT_EQ(std::vector<uint16_t>(buffer, buffer + n), expected);

    // A list is plainly concatenated.
    n = appendStripIndices(buffer, 0, first, 3, false);
    n = appendStripIndices(buffer, n, second, 3, false);
    EXPECT_EQ(std::vector<uint16_t>(buffer, buffer + n), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
}

TEST(BatchIndicesTest, OffsetIndicesMoveByTheBaseDifferenceAndJoinStrips) {
    uint16_t buffer[16] = {};
    const uint16_t source[4] = {10, 11, 12, 13};
    // With both bases 0 no joining pair is written even for a strip, which matters because nothing
    // lies before the start of this buffer.
    EXPECT_EQ(appendOffsetIndices(buffer, source, 4, 0, 0, true), 4);
    EXPECT_EQ(std::vector<uint16_t>(buffer, buffer + 4), (std::vector<uint16_t>{10, 11, 12, 13}));

    // Moved from base 10 to base 4, joined to the index before the destination, odd count padded.
    uint16_t joined[16] = {7};
    // The result counts the indices written, not the total in the buffer: two to join (7 and 4),
    // three moved by 4 - 10, and one pad make 6. Joining reads the index just before the
    // destination, so that one must already be there.
    EXPECT_EQ(appendOffsetIndices(joined + 1, source, 3, 10, 4, true), 6);
    EXPECT_EQ(std::vector<uint16_t>(joined, joined + 7), (std::vector<uint16_t>{7, 7, 4, 4, 5, 6, 6}));

    // 16-bit arithmetic: a move below 0 wraps.
    EXPECT_EQ(appendOffsetIndices(buffer, source, 1, 11, 0, false), 1);
    EXPECT_EQ(buffer[0], 0xFFFF);
}

TEST(BatchVerticesTest, PositionsAreTransformedNormalsLoseTheScaleAndOtherChannelsAreCopied) {
    // Scale 2, then translate by (1, 2, 3).
    Matrix4x4 m;
    // The translation sits in elements 12 to 14, so the first position, (1, 0, 0), becomes (2 + 1,
    // 2, 3).
    m.setIdentity();
    m.m[0] = 2.0f;
    m.m[5] = 2.0f;
    m.m[10] = 2.0f;
    m.m[12] = 1.0f;
    m.m[13] = 2.0f;
    m.m[14] = 3.0f;

    struct Source {
        float position[3];
        float normal[3];
        uint8_t color[4];
    };
    const Source vertices[2] = {{{1, 0, 0}, {0, 1, 0}, {1, 2, 3, 4}}, {{0, 1, 1}, {1, 0, 0}, {5, 6, 7, 8}}};
    const float tangent[4] = {0.0f, 0.0f, 1.0f, -1.0f};
    // Clearing the struct leaves the unused channels without a pointer, and they take no room in
    // the output.
    BatchVertexSources sources{};
    sources.pointers[0] = vertices[0].position;
    sources.strides[0] = sizeof(Source);
    sources.pointers[1] = vertices[0].normal;
    sources.strides[1] = sizeof(Source);
    sources.pointers[2] = vertices[0].color;
    sources.strides[2] = sizeof(Source);
    sources.pointers[5] = tangent; // stride 0: one value for every vertex
    sources.strides[5] = 0;

    // Each vertex takes 11 floats: position 3, normal 3, colour 1 and tangent 4. The call returns
    // the number of vertices, not of floats.
    float out[2 * 11];
    EXPECT_EQ(transformVerticesIntoBuffer(out, m, sources, 2), 2);
    const float* v0 = out;
    EXPECT_FLOAT_EQ(v0[0], 3.0f);
    EXPECT_FLOAT_EQ(v0[1], 2.0f);
    EXPECT_FLOAT_EQ(v0[2], 3.0f);
    EXPECT_FLOAT_EQ(v0[3], 0.0f);
    // The normal keeps length 1 although the matrix scales by 2, and the translation does not
    // touch it.
    EXPECT_FLOAT_EQ(v0[4], 1.0f);
    uint8_t color[4];
    // The colour is four raw bytes in one float's room, so it is copied out and never read as a
    // number.
    std::memcpy(color, &v0[6], 4);
    EXPECT_EQ(color[3], 4);
    EXPECT_FLOAT_EQ(v0[9], 1.0f);   // tangent z, unit again
    EXPECT_FLOAT_EQ(v0[10], -1.0f); // handedness kept
    const float* v1 = out + 11;
    EXPECT_FLOAT_EQ(v1[0], 1.0f);
    EXPECT_FLOAT_EQ(v1[1], 4.0f);
    EXPECT_FLOAT_EQ(v1[2], 5.0f);
    std::memcpy(color, &v1[6], 4);
    EXPECT_EQ(color[0], 5);
}

// A sprite vertex as sprites keep it.
struct BatchTestSpriteVertex {
    float position[3];
    float uv[2];
};
// The vertices are handed over as a plain array, so the struct's size must match the step with
// which the sprite code reads them; otherwise the second vertex would be read from the wrong
// place.
static_assert(sizeof(BatchTestSpriteVertex) == kSpriteVertexBytes);

TEST(BatchSpriteGeometryTest, SpriteVerticesGainTheColourAndTheFixedNormalAndTangentTheMaskAsksFor) {
    Matrix4x4 m;
    m.setIdentity();
    m.m[12] = 1.0f;
    m.m[13] = 2.0f;
    m.m[14] = 3.0f;
    const BatchTestSpriteVertex vertices[2] = {{{0, 0, 0}, {0.25f, 0.75f}}, {{1, 1, 0}, {1.0f, 0.5f}}};
    const uint16_t indices[3] = {0, 1, 0xFFFF};
    const uint32_t color = 0x11223344u;

    // The colour comes just before the UV, and a normal goes in ahead of both, so the UV moves
    // from 4 to 7. The tangent is written after the UV, at 9 to 12, and leaves it where it was.
    struct MaskCase {
        uint32_t mask;
        int floatsPerVertex;
        int uvAt;
    };
    // Position, colour and UV always (6 floats' room); the normal adds 3, the tangent 4.
    for (const MaskCase c : {MaskCase{13, 6, 4}, MaskCase{13 | kBatchChannelBitNormal, 9, 7},
                             MaskCase{13 | kBatchChannelBitNormal | kBatchChannelBitTangent, 13, 7}}) {
        // Sized for the widest layout, 13 floats a vertex, and cleared on each pass so that
        // nothing carries over from the mask before.
        float out[2 * 13] = {};
        uint16_t written[3] = {};
        appendSpriteGeometry(out, written, c.mask, m, vertices, 2, indices, 3, color, 4);
        // Checking the second vertex also checks the stride: a wrong number of floats per vertex
        // would shift everything read here.
        const float* v1 = out + c.floatsPerVertex;
        EXPECT_FLOAT_EQ(v1[0], 2.0f) << c.mask;
        EXPECT_FLOAT_EQ(v1[1], 3.0f) << c.mask;
        EXPECT_FLOAT_EQ(v1[2], 3.0f) << c.mask;
        uint32_t packed = 0;
        std::memcpy(&packed, &v1[c.uvAt - 1], 4);
        EXPECT_EQ(packed, color) << c.mask;
        EXPECT_FLOAT_EQ(v1[c.uvAt], 1.0f) << c.mask;
        EXPECT_FLOAT_EQ(v1[c.uvAt + 1], 0.5f) << c.mask;
        if ((c.mask & kBatchChannelBitNormal) != 0) {
            EXPECT_FLOAT_EQ(v1[5], -1.0f) << "the normal faces down -z";
        }
        if ((c.mask & kBatchChannelBitTangent) != 0) {
            EXPECT_FLOAT_EQ(v1[9], 1.0f);
            EXPECT_FLOAT_EQ(v1[12], -1.0f);
        }
        // Moved by the base in 16-bit arithmetic.
        EXPECT_EQ(std::vector<uint16_t>(written, written + 3), (std::vector<uint16_t>{4, 5, 3})) << c.mask;
    }

    // Base 0 copies the indices unchanged.
    float out[2 * 6] = {};
    uint16_t written[3] = {};
    appendSpriteGeometry(out, written, 13, m, vertices, 2, indices, 3, color, 0);
    EXPECT_EQ(std::vector<uint16_t>(written, written + 3), (std::vector<uint16_t>{0, 1, 0xFFFF}));
}

} // namespace vireo
