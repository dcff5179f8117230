// Channel layouts of vertex masks, the stream copy and the quad expansion.
#include "DeviceTestSupport.h"

#include "gfx/device/VertexChannels.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vireo {

// One channel mask with the layout expected from it. Strides and offsets are written out by hand,
// so the test does not repeat the arithmetic it checks.
struct VertexLayoutCase {
    uint32_t mask;
    uint32_t stride;
    // Offset of each channel, -1 where it is absent.
    int offsets[kVertexChannelCount];
};

class VertexLayoutTest : public testing::TestWithParam<VertexLayoutCase> {};

TEST_P(VertexLayoutTest, PresentChannelsFollowInChannelOrderAndAbsentOnesAreZero) {
    const VertexLayoutCase& c = GetParam();
    VertexChannelLayout layout;
    // Filling with a non-zero pattern first proves that the builder itself writes zeros for absent
    // channels, instead of relying on a cleared layout.
    std::memset(&layout, 0xAB, sizeof(layout));
    EXPECT_EQ(buildVertexChannelLayout(c.mask, layout), c.stride);
    EXPECT_EQ(vertexStrideForMask(c.mask), c.stride);
    for (int i = 0; i < kVertexChannelCount; ++i) {
        const VertexChannelDesc& channel = layout.channels[i];
        if (c.offsets[i] < 0) {
            // The OR is zero only when all four fields are zero, so one check covers the whole
            // descriptor.
            EXPECT_EQ(channel.stream | channel.offset | channel.format | channel.dimension, 0)
                << "channel " << i;
        } else {
            // A layout built from a mask interleaves its channels in the single stream 0.
            EXPECT_EQ(channel.stream, 0);
            EXPECT_EQ(channel.offset, c.offsets[i]) << "channel " << i;
            EXPECT_EQ(channel.format, vertexChannelFormat(i));
            EXPECT_EQ(channel.dimension, vertexChannelDimension(i));
        }
    }
}

// Mask 13 is bits 0, 2 and 3: 12 bytes of position, 4 of colour and 8 of texture coordinate put
// the offsets at 0, 12 and 16 and the stride at 24. In the last case only bit 0 lies within the
// six channels, leaving a stride of 12.
INSTANTIATE_TEST_SUITE_P(
    Masks, VertexLayoutTest,
    testing::Values(VertexLayoutCase{0, 0, {-1, -1, -1, -1, -1, -1}},
                    VertexLayoutCase{1u << 2, 4, {-1, -1, 0, -1, -1, -1}},
                    // The camera-space sprite vertex: position, colour, first texture coordinate.
                    VertexLayoutCase{13, 24, {0, -1, 12, 16, -1, -1}},
                    VertexLayoutCase{63, 60, {0, 12, 24, 28, 36, 44}},
                    // Bits above the six channels are ignored.
                    VertexLayoutCase{0xFFFFFFC1u, 12, {0, -1, -1, -1, -1, -1}}),
    [](const testing::TestParamInfo<VertexLayoutCase>& info) {
        return "Mask" + std::to_string(info.param.mask);
    });

TEST(VertexChannelTest, ColourIsTheOnlyByteChannelAndSizesFollowTheDimensions) {
    for (int i = 0; i < kVertexChannelCount; ++i) {
        // Colour has four one-byte components, so it takes 4 bytes; the other channels use
        // four-byte floats.
        const int32_t componentBytes = i == kVertexChannelColor ? 1 : 4;
        EXPECT_EQ(vertexChannelByteSize(i), vertexChannelDimension(i) * componentBytes) << i;
        EXPECT_EQ(vertexChannelFormat(i),
                  i == kVertexChannelColor ? kVertexFormatUnsignedByte : kVertexFormatFloat);
        EXPECT_EQ(findVertexChannelByName(String(vertexChannelName(i))), i);
    }
    // Indices on both sides of the valid range give size 0.
    EXPECT_EQ(vertexChannelByteSize(6), 0);
    EXPECT_EQ(vertexChannelByteSize(-1), 0);
    // A failed lookup returns -1, which cannot be mistaken for a channel because they count from
    // 0.
    EXPECT_EQ(findVertexChannelByName(String("Position")), -1);
    EXPECT_EQ(findVertexChannelByName(String("")), -1);
}

struct QuadExpansionCase {
    // The room is given in bytes, not indices: one quad needs 6 indices x 2 bytes = 12.
    int destinationBytes;
    int quadCount;
    int indicesWritten;
};

class QuadExpansionTest : public testing::TestWithParam<QuadExpansionCase> {};

// A quad is written whole or not at all. With 23 bytes only one of three quads fits, since two
// need 24, so 6 indices are written.
TEST_P(QuadExpansionTest, WritesSixIndicesPerQuadThatFits) {
    const QuadExpansionCase& c = GetParam();
    const uint16_t quads[12] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    uint16_t out[24];
    // 0xFFFF is not among the source indices, so an untouched slot is recognisable and a write
    // past the limit shows up.
    std::fill(std::begin(out), std::end(out), 0xFFFF);
    expandQuadIndicesToTriangles(out, c.destinationBytes, quads, c.quadCount);
    // Each quad a, b, c, d becomes the triangles a, b, c and a, c, d, which keeps its winding.
    const uint16_t expected[18] = {0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11};
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(out[i], i < c.indicesWritten ? expected[i] : 0xFFFF) << "index " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, QuadExpansionTest,
                         testing::Values(QuadExpansionCase{24, 3, 12}, QuadExpansionCase{23, 3, 6},
                                         QuadExpansionCase{48, 3, 18}, QuadExpansionCase{11, 3, 0},
                                         QuadExpansionCase{48, 0, 0}, QuadExpansionCase{-12, 3, 0}),
                         [](const testing::TestParamInfo<QuadExpansionCase>& info) {
                             // Named by position because a test name cannot hold the minus sign of
                             // -12.
                             return "Case" + std::to_string(info.index);
                         });

class CopyStreamDataTest : public DeviceTestFixture {};

TEST_F(CopyStreamDataTest, CopiesOneStreamAndRefusesOneThatReachesPastTheData) {
    uint8_t data[64];
    for (int i = 0; i < 64; ++i) {
        data[i] = static_cast<uint8_t>(i);
    }
    VertexDataDescriptor d{};
    d.streams[1].offset = 16;
    d.streams[1].stride = 8;
    d.vertexCount = 4;
    d.data = data;
    d.dataSize = sizeof(data);

    // Eight bytes more than the 4 x 8 = 32 copied, so that an overrun lands in the array and is
    // seen at index 32.
    uint8_t out[40];
    std::memset(out, 0xEE, sizeof(out));
    copyStreamData(&d, out, 1);
    for (int i = 0; i < 32; ++i) {
        EXPECT_EQ(out[i], 16 + i);
    }
    EXPECT_EQ(out[32], 0xEE);

    std::memset(out, 0xEE, sizeof(out));
    d.vertexCount = 7; // 16 + 56 > 64
    copyStreamData(&d, out, 1);
    // The refusal comes before any byte is written; there is no partial copy of the vertices that
    // would fit.
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(errorCount(), 1u);

    // The error count adds up over the test, so this second refusal brings it to 2.
    copyStreamData(&d, out, 4);
    EXPECT_EQ(errorCount(), 2u);

    // Missing data is different from a bad range: nothing is copied, yet no error is reported and
    // the count stays at 2.
    d.data = nullptr;
    copyStreamData(&d, out, 1);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(errorCount(), 2u);
}

} // namespace vireo
