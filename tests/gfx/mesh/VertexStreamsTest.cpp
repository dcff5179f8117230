// Vertex stream routines and the vertex block's stored forms: smooth normals weighted by triangle area,
// the interleaved transform of the present streams, strided fills, the component size table, the
// re-layout of a read block (default layout when no stream is stored, refusal of a block smaller than its
// layout), the older release's compact form, masked channel copies and the layout for a caller that
// writes every vertex.
#include "gfx/mesh/VertexStreams.h"
#include "gfx/mesh/VertexData.h"

#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {

namespace {

Vector3 vertexStreamsTestLoad(const uint8_t* p) {
    Vector3 v;
    std::memcpy(&v, p, 12);
    return v;
}

DynamicArray<uint8_t> writeVertexStream(VertexData& vertices, uint32_t flags) {
    DynamicArray<uint8_t> out;
    ByteArrayPagedOutput sink(&out);
    StreamWriter writer(flags);
    writer.cursor.open(&sink);
    transferVertexData(writer, vertices);
    writer.cursor.finish();
    return out;
}

void readVertexStream(VertexData& vertices, DynamicArray<uint8_t>& bytes, uint32_t flags) {
    ByteArrayPagedInput source(&bytes);
    if ((flags & kTransferSwapBytes) != 0) {
        SwappedStreamReader reader(flags);
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        transferVertexData(reader, vertices);
        return;
    }
    StreamReader reader(flags);
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    transferVertexData(reader, vertices);
}

void appendWord(DynamicArray<uint8_t>& bytes, uint32_t word) {
    for (int i = 0; i < 4; ++i) {
        bytes.pushBack(static_cast<uint8_t>(word >> (8 * i)));
    }
}

// The full form with empty channel and stream tables: mask, count, 6 zero channels, 4 zero streams, block.
DynamicArray<uint8_t> fullFormWithoutStreams(uint32_t mask, uint32_t count, const std::vector<float>& block) {
    DynamicArray<uint8_t> bytes;
    appendWord(bytes, mask);
    appendWord(bytes, count);
    appendWord(bytes, 6);
    for (int c = 0; c < 6; ++c) {
        appendWord(bytes, 0);
    }
    appendWord(bytes, 4);
    for (int s = 0; s < 4 * 3; ++s) {
        appendWord(bytes, 0);
    }
    appendWord(bytes, static_cast<uint32_t>(block.size() * 4));
    for (float f : block) {
        uint32_t word;
        std::memcpy(&word, &f, 4);
        appendWord(bytes, word);
    }
    return bytes;
}

} // namespace

TEST(VertexStreamsTest, NormalsAreAreaWeightedAndDegenerateTrianglesAddNothing) {
    // Vertex 0 is shared by a large triangle facing +z and a small one facing -y; vertex 4 lies only on a
    // degenerate triangle; the last triangle names a vertex that does not exist.
    const std::vector<Vector3> positions = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {0, 0, -1},
                                            {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    const uint32_t triangles[] = {0, 1, 2, 0, 3, 1, 4, 5, 6, 0, 1, 9};
    std::vector<float> normals(positions.size() * 4, 9.0f); // a 16-byte stride with a guard float
    computeVertexNormals(reinterpret_cast<const uint8_t*>(positions.data()), 12, triangles, 4,
                         reinterpret_cast<uint8_t*>(normals.data()), 16,
                         static_cast<uint32_t>(positions.size()));
    const auto normal = [&](size_t v) {
        return vertexStreamsTestLoad(reinterpret_cast<uint8_t*>(&normals[4 * v]));
    };
    // (0, 0, 16) + (0, -4, 0) normalised.
    EXPECT_NEAR(normal(0).y, -4.0f / std::sqrt(272.0f), 1e-6f);
    EXPECT_NEAR(normal(0).z, 16.0f / std::sqrt(272.0f), 1e-6f);
    EXPECT_FLOAT_EQ(normal(2).z, 1.0f);
    EXPECT_FLOAT_EQ(normal(3).y, -1.0f);
    for (size_t v : {4u, 5u, 6u}) {
        EXPECT_EQ(normal(v).x, 0.0f);
        EXPECT_EQ(normal(v).y, 0.0f);
        EXPECT_EQ(normal(v).z, 0.0f);
    }
    for (size_t v = 0; v < positions.size(); ++v) {
        EXPECT_EQ(normals[4 * v + 3], 9.0f) << "the stride's other bytes are left alone";
    }
    const Vector3 zero = normalizeVector3OrZero(Vector3{0, 0, 0});
    EXPECT_EQ(zero.x + zero.y + zero.z, 0.0f);
}

TEST(VertexStreamsTest, TransformWritesOnlyThePresentStreamsInterleaved) {
    struct Vertex {
        Vector3 position;
        Vector3 normal;
        uint32_t color;
        Vector2 uv;
        Vector4 tangent;
    };
    const Vertex vertices[2] = {{{1, 2, 3}, {0, 1, 0}, 0x11223344u, {0.25f, 0.5f}, {1, 0, 0, -1}},
                                {{-1, 0, 0}, {0, 0, 1}, 0xAABBCCDDu, {1, 1}, {0, 1, 0, 1}}};
    const auto* base = reinterpret_cast<const uint8_t*>(vertices);
    const uint32_t stride = sizeof(Vertex);
    // Scale 2 and a translation: normals and tangents go through the upper 3x3 divided by 2.
    Matrix4x4 scaled{};
    scaled.at(0, 0) = scaled.at(1, 1) = scaled.at(2, 2) = 2.0f;
    scaled.at(3, 3) = 1.0f;
    scaled.at(0, 3) = 10.0f;
    // A zero first column: the normals are not rescaled.
    Matrix4x4 flattened{};
    flattened.at(1, 1) = flattened.at(2, 2) = 3.0f;
    flattened.at(3, 3) = 1.0f;
    struct Case {
        const Matrix4x4* matrix;
        bool withNormals, withColors, withUV, withTangents;
        size_t bytesPerVertex;
        float secondNormalZ;
    };
    const Case cases[] = {{&scaled, true, true, true, true, 12 + 12 + 4 + 8 + 16, 1.0f},
                          {&scaled, false, false, false, false, 12, 0.0f},
                          {&flattened, true, false, false, false, 24, 3.0f},
                          {&scaled, false, true, false, true, 12 + 4 + 16, 0.0f}};
    for (const Case& c : cases) {
        std::vector<uint8_t> out(2 * 64 + 8, 0xEE);
        auto stream = [&](bool present, size_t offset) {
            return present ? VertexStreamInput{base + offset, stride} : VertexStreamInput{};
        };
        uint8_t* end = transformVertexStreams(
            VertexStreamInput{base, stride}, stream(c.withNormals, offsetof(Vertex, normal)),
            stream(c.withColors, offsetof(Vertex, color)), stream(c.withUV, offsetof(Vertex, uv)),
            VertexStreamInput{}, stream(c.withTangents, offsetof(Vertex, tangent)), out.data(), *c.matrix, 2);
        ASSERT_EQ(static_cast<size_t>(end - out.data()), 2 * c.bytesPerVertex);
        EXPECT_EQ(out[2 * c.bytesPerVertex], 0xEE) << "nothing is written past the last vertex";
        const uint8_t* second = out.data() + c.bytesPerVertex;
        const Vector3 position = vertexStreamsTestLoad(second);
        EXPECT_FLOAT_EQ(position.x, c.matrix == &scaled ? 8.0f : 0.0f);
        size_t at = 12;
        if (c.withNormals) {
            EXPECT_FLOAT_EQ(vertexStreamsTestLoad(second + at).z, c.secondNormalZ);
            at += 12;
        }
        if (c.withColors) {
            uint32_t color;
            std::memcpy(&color, second + at, 4);
            EXPECT_EQ(color, 0xAABBCCDDu);
            at += 4;
        }
        if (c.withUV) {
            at += 8;
        }
        if (c.withTangents) {
            float tangent[4];
            std::memcpy(tangent, second + at, 16);
            EXPECT_FLOAT_EQ(tangent[1], 1.0f);
            EXPECT_EQ(tangent[3], 1.0f);
        }
    }
}

TEST(VertexStreamsTest, FillsAndComponentSizes) {
    std::vector<float> values(8, -1.0f);
    fillStridedVector3(reinterpret_cast<uint8_t*>(values.data()), 16, 0, Vector3{5, 5, 5});
    EXPECT_EQ(values, std::vector<float>(8, -1.0f));
    fillStridedVector3(reinterpret_cast<uint8_t*>(values.data()), 16, 2, Vector3{1, 2, 3});
    EXPECT_EQ(values, (std::vector<float>{1, 2, 3, -1, 1, 2, 3, -1}));
    const uint32_t codes[] = {0, 1, 2, 3, 4, 255, 256, 257};
    const uint32_t sizes[] = {4, 2, 1, 1, 0, 0, 4, 2};
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(getVertexFormatComponentSize(codes[i]), sizes[i]) << codes[i];
    }
}

TEST(VertexStoredFormTest, ABlockWithoutStoredStreamsTakesTheDefaultLayout) {
    DynamicArray<uint8_t> bytes = fullFormWithoutStreams(kChannelMaskPosition | kChannelMaskUV0, 2,
                                                         {1, 2, 3, 0.5f, 0.25f, 4, 5, 6, 1, 1});
    VertexData vertices;
    ReportCapture reports;
    readVertexStream(vertices, bytes, 0);
    EXPECT_EQ(reports.count(), 0u);
    ASSERT_EQ(vertices.vertexCount, 2u);
    EXPECT_EQ(vertices.streams[0].stride, 20);
    const StridedChannel uv = vertices.getChannelBegin(kVertexChannelTexCoord0);
    ASSERT_NE(uv.pointer, nullptr);
    float second[2];
    std::memcpy(second, uv.pointer + uv.stride, 8);
    EXPECT_EQ(second[0], 1.0f);
    EXPECT_EQ(vertexStreamsTestLoad(vertices.getChannelBegin(kVertexChannelPosition).pointer + 20).z, 6.0f);
}

TEST(VertexStoredFormTest, ABlockSmallerThanItsLayoutIsRefused) {
    struct Case {
        uint32_t mask;
        uint32_t count;
    };
    for (const Case c : {Case{kChannelMaskPosition, 3}, Case{kChannelMaskPosition, 0x40000000u},
                         Case{kChannelMaskPosition | kChannelMaskTangent, 2}}) {
        DynamicArray<uint8_t> bytes = fullFormWithoutStreams(c.mask, c.count, {1, 2, 3, 4, 5, 6});
        VertexData vertices;
        ReportCapture reports;
        readVertexStream(vertices, bytes, 0);
        EXPECT_EQ(reports.count(), 1u) << c.count;
        EXPECT_EQ(vertices.vertexCount, 0u) << c.count;
        EXPECT_EQ(vertices.data, nullptr) << c.count;
    }
}

TEST(VertexStoredFormTest, TheCompactFormStoresTheDefaultLayoutInBothByteOrders) {
    VertexData original;
    const uint32_t twoStreams[4] = {kChannelMaskPosition, kChannelMaskColor | kChannelMaskUV0, 0, 0};
    original.resize(3, kChannelMaskPosition | kChannelMaskColor | kChannelMaskUV0, twoStreams,
                    kDefaultVertexFormats);
    for (uint32_t v = 0; v < 3; ++v) {
        const float p[3] = {static_cast<float>(v), 1.0f, -1.0f};
        std::memcpy(original.getChannelBegin(kVertexChannelPosition).pointer + v * 12, p, 12);
        const uint32_t color = 0x01020304u * (v + 1);
        const StridedChannel colors = original.getChannelBegin(kVertexChannelColor);
        std::memcpy(colors.pointer + v * colors.stride, &color, 4);
    }
    for (uint32_t flags : {kVertexDataCompactForm, kVertexDataCompactForm | kTransferSwapBytes}) {
        DynamicArray<uint8_t> bytes = writeVertexStream(original, flags);
        VertexData read;
        readVertexStream(read, bytes, flags);
        ASSERT_EQ(read.vertexCount, 3u);
        EXPECT_EQ(read.channelMask, original.channelMask);
        EXPECT_EQ(read.streams[0].channelMask, original.channelMask) << "the default layout: one stream";
        for (uint32_t v = 0; v < 3; ++v) {
            const StridedChannel p = read.getChannelBegin(kVertexChannelPosition);
            EXPECT_EQ(vertexStreamsTestLoad(p.pointer + v * p.stride).x, static_cast<float>(v));
            const StridedChannel colors = read.getChannelBegin(kVertexChannelColor);
            uint32_t color;
            std::memcpy(&color, colors.pointer + v * colors.stride, 4);
            EXPECT_EQ(color, 0x01020304u * (v + 1));
        }
    }
}

TEST(VertexStoredFormTest, CopyingChannelsTakesOnlyTheMaskedOnes) {
    VertexData source;
    source.resize(2, kChannelMaskPosition | kChannelMaskNormal, kDefaultVertexStreamMasks,
                  kDefaultVertexFormats);
    std::memset(source.data, 0x3F, source.dataSize);
    VertexData target;
    target.resize(2, kChannelMaskPosition | kChannelMaskNormal, kDefaultVertexStreamMasks,
                  kDefaultVertexFormats);
    target.copyChannelsFrom(5, kChannelMaskNormal, source);
    EXPECT_EQ(vertexStreamsTestLoad(target.getChannelBegin(kVertexChannelPosition).pointer).x, 0.0f);
    const StridedChannel normals = target.getChannelBegin(kVertexChannelNormal);
    EXPECT_NE(vertexStreamsTestLoad(normals.pointer + normals.stride).z, 0.0f);
    uint32_t masks[4];
    target.streamMasks(masks);
    EXPECT_EQ(masks[0], kChannelMaskPosition | kChannelMaskNormal);
    target.releaseData();
    EXPECT_EQ(target.data, nullptr);
    EXPECT_EQ(target.vertexCount, 2u);
}

// Reformatting to the layout a block already has keeps its bytes: more vertices are zero, fewer keep the
// first ones (the bytes "from the old size to the new end" are none when the block shrinks).
TEST(VertexDataTest, ReformattingToTheSameLayoutKeepsTheBytesWhetherItGrowsOrShrinks) {
    VertexData data;
    data.reformat(4, kChannelMaskPosition, kDefaultVertexStreamMasks, kDefaultVertexFormats);
    for (uint32_t v = 0; v < 4; ++v) {
        const float p[3] = {static_cast<float>(v) + 1.0f, 2.0f, 3.0f};
        std::memcpy(data.data + v * 12, p, 12);
    }
    data.reformat(6, kChannelMaskPosition, kDefaultVertexStreamMasks, kDefaultVertexFormats);
    ASSERT_EQ(data.dataSize, 72u);
    EXPECT_EQ(vertexStreamsTestLoad(data.data + 3 * 12).x, 4.0f);
    EXPECT_EQ(vertexStreamsTestLoad(data.data + 4 * 12).x, 0.0f);
    EXPECT_EQ(vertexStreamsTestLoad(data.data + 5 * 12).z, 0.0f);
    data.reformat(2, kChannelMaskPosition, kDefaultVertexStreamMasks, kDefaultVertexFormats);
    ASSERT_EQ(data.dataSize, 24u);
    EXPECT_EQ(vertexStreamsTestLoad(data.data + 12).x, 2.0f);
    // The block's slack past the data stays zero.
    for (uint32_t i = data.dataSize; i < data.dataSize + 16; ++i) {
        EXPECT_EQ(data.data[i], 0) << i;
    }
}

// A layout for a caller that writes every vertex is the layout reformat gives, over a block whose bytes
// outside the streams' vertices (the gap up to the second stream's aligned start, the slack) are zero
// even where an earlier block of the same size held other bytes.
TEST(VertexDataTest, ALayoutForOverwriteMatchesReformatAndZeroesAllButTheVertices) {
    const uint32_t streams[4] = {kChannelMaskPosition, kChannelMaskColor, 0, 0};
    const uint32_t mask = kChannelMaskPosition | kChannelMaskColor;
    VertexData expected;
    expected.reformat(3, mask, streams, kDefaultVertexFormats);
    for (int round = 0; round < 2; ++round) {
        VertexData data;
        data.layOutForOverwrite(3, mask, streams, kDefaultVertexFormats);
        ASSERT_NE(data.data, nullptr);
        EXPECT_EQ(data.dataSize, expected.dataSize);
        EXPECT_EQ(data.vertexCount, 3u);
        EXPECT_EQ(data.channelMask, mask);
        EXPECT_EQ(std::memcmp(data.channels, expected.channels, sizeof(data.channels)), 0);
        EXPECT_EQ(std::memcmp(data.streams, expected.streams, sizeof(data.streams)), 0);
        // Three positions of 12 bytes, then the colours from the next 16-byte boundary.
        const uint32_t positionsEnd = 3 * 12;
        const uint32_t colours = data.streams[1].offset;
        ASSERT_EQ(colours, 48u);
        ASSERT_EQ(data.dataSize, colours + 3 * 4);
        for (uint32_t i = positionsEnd; i < colours; ++i) {
            EXPECT_EQ(data.data[i], 0) << i;
        }
        for (uint32_t i = data.dataSize; i < data.dataSize + 16; ++i) {
            EXPECT_EQ(data.data[i], 0) << i;
        }
        // Dirty the whole block before it is freed, for the next round's block.
        std::memset(data.data, 0xAB, data.dataSize + 16);
    }
}

// A same-format copy into a channel of a smaller dimension copies only the components it has room for:
// the channel after it in the stream keeps its bytes; into a larger one, the missing components are zero.
TEST(VertexDataTest, ASameFormatCopyStaysInsideItsChannel) {
    const uint32_t oneStream[4] = {0x3F, 0, 0, 0};
    // Channels 3 and 4 (two coordinate sets) as half floats: dimension 3 and 2 in the source, 2 and 2 in
    // the target.
    const uint8_t wide[12] = {0, 0, 0, 0, 0, 0, 1, 3, 1, 2, 0, 0};
    const uint8_t narrow[12] = {0, 0, 0, 0, 0, 0, 1, 2, 1, 2, 0, 0};
    VertexData source;
    source.reformat(2, kChannelMaskUV0 | kChannelMaskUV1, oneStream, wide);
    std::memset(source.data, 0x11, source.dataSize);
    VertexData target;
    target.reformat(2, kChannelMaskUV0 | kChannelMaskUV1, oneStream, narrow);
    ASSERT_EQ(target.streams[0].stride, 8);
    ReportCapture reports;
    target.copyChannelsFrom(2, kChannelMaskUV0, source);
    EXPECT_EQ(reports.count(), 0u);
    for (uint32_t v = 0; v < 2; ++v) {
        const uint8_t* vertex = target.data + v * 8;
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(vertex[b], 0x11) << v << " " << b;
        }
        for (int b = 4; b < 8; ++b) {
            EXPECT_EQ(vertex[b], 0) << "the next channel of vertex " << v << " byte " << b;
        }
    }
    // Back into the wider layout: the third component of channel 3 is zero.
    VertexData back;
    back.reformat(2, kChannelMaskUV0 | kChannelMaskUV1, oneStream, wide);
    std::memset(back.data, 0x22, back.dataSize);
    back.copyChannelsFrom(2, kChannelMaskUV0, target);
    const StridedChannel uv = back.getChannelBegin(kVertexChannelTexCoord0);
    EXPECT_EQ(uv.pointer[0], 0x11);
    EXPECT_EQ(uv.pointer[4], 0);
    EXPECT_EQ(uv.pointer[5], 0);
    EXPECT_EQ(uv.pointer[6], 0x22) << "channel 4 keeps its bytes";
}

// Stored tables naming a component format above 3 (no size), or a count whose stride times count wraps 32
// bits, are refused with a report rather than laid out.
TEST(VertexStoredFormTest, AnUnknownFormatOrAWrappingSizeIsRefused) {
    VertexData original;
    original.reformat(2, kChannelMaskPosition, kDefaultVertexStreamMasks, kDefaultVertexFormats);
    {
        VertexData damaged(original);
        damaged.channels[kVertexChannelPosition].format = 4;
        DynamicArray<uint8_t> bytes = writeVertexStream(damaged, 0);
        VertexData read;
        ReportCapture reports;
        readVertexStream(read, bytes, 0);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_EQ(read.data, nullptr);
        EXPECT_EQ(read.vertexCount, 0u);
    }
    {
        // 12 bytes times 0x15555556 vertices wraps to 8 bytes in 32 bits.
        VertexData damaged(original);
        damaged.vertexCount = 0x15555556u;
        DynamicArray<uint8_t> bytes = writeVertexStream(damaged, 0);
        VertexData read;
        ReportCapture reports;
        readVertexStream(read, bytes, 0);
        EXPECT_EQ(reports.count(), 1u);
        EXPECT_EQ(read.data, nullptr);
    }
}

} // namespace vireo
