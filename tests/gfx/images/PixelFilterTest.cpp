// The fast filters of the six well-known layouts (L8, RGB565, RGB888, ARGB1555, ARGB4444, ARGB8888):
// filtered scaling matches a per-channel reference with n-bit weights and two truncating steps, over
// magnified, minified and halved sizes; the alpha bit of ARGB1555 comes from the first sample; RGB332 keeps
// the general filter.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/images/PixelConverter.h"

namespace vireo {
namespace {

// Scales pseudo-random images in six layouts with the filtered mode and compares each destination
// pixel with a slow reference that blends one channel at a time. A case carries what the reference
// has to know about a layout: the width of its weights, the channels it blends and the bits it
// takes over unblended. Sample positions come from mapPixelAxis, part of the converter itself, so
// these comparisons test the blending and not the mapping. Two fixed rows at the end pin exact
// values, one for a fast filter and one for a layout that stays with the general filter.
struct FastFilterCase {
    const char* name;
    PixelFormatDescriptor layout;
    // How many top bits of the 16-bit position fraction serve as the weight. With 5 bits, 0x5555
    // becomes 10 out of 32.
    int weightBits;
    std::vector<uint32_t> channelMasks; // the channels filtered
    uint32_t copiedMask;                // bits copied from the first sample
};

// The straightforward reference: each channel on its own, weights of weightBits bits.
uint32_t filterTestReference(const FastFilterCase& c, uint32_t s00, uint32_t s01, uint32_t s10, uint32_t s11,
                             uint32_t fx, uint32_t fy) {
    const uint32_t one = 1u << c.weightBits;
    // The low bits of the fraction are dropped, not rounded, so a weight stays below one and the
    // right or lower sample does not take over completely.
    const uint32_t wx = fx >> (16 - c.weightBits), wy = fy >> (16 - c.weightBits);
    // These bits skip the blend. For ARGB1555 that is the alpha bit, which follows the upper left
    // sample however close the others are.
    uint32_t result = s00 & c.copiedMask;
    for (uint32_t mask : c.channelMasks) {
        // Moving the channel down to bit 0 keeps the products small, even for a channel in the top
        // byte. The mask must not be 0, for which __builtin_ctz is undefined.
        const int shift = __builtin_ctz(mask);
        auto channel = [&](uint32_t p) { return (p & mask) >> shift; };
        // Example with 5-bit weights: channels 31 and 0 at weight 10 give 31 x 22 = 682, and 682
        // >> 5 = 21.
        const uint32_t top = (channel(s00) * (one - wx) + channel(s01) * wx) >> c.weightBits;
        const uint32_t bottom = (channel(s10) * (one - wx) + channel(s11) * wx) >> c.weightBits;
        // The second truncation works on rows that are already truncated, so the fast filters must
        // shift twice in the same order to match exactly.
        result |= ((top * (one - wy) + bottom * wy) >> c.weightBits) << shift;
    }
    return result;
}

uint32_t filterTestRead(const std::vector<uint8_t>& bytes, size_t at, int size) {
    uint32_t v = 0;
    // Copying bytes allows pixels at unaligned addresses, such as 24-bit ones, and leaves the
    // unused high bytes of the value 0.
    std::memcpy(&v, bytes.data() + at, size_t(size));
    return v;
}

class FastFilterTest : public testing::TestWithParam<FastFilterCase> {};

TEST_P(FastFilterTest, FilteredScalingMatchesThePerChannelReference) {
    const FastFilterCase& c = GetParam();
    const int bytes = pixelBytesPerPixel(c.layout);
    // The last four halve each side (the 2:1 case, in groups of four pixels and with a tail), or nearly.
    const int32_t sizes[][4] = {{7, 5, 11, 3}, {9, 6, 4, 13},  {2, 2, 5, 5}, {16, 16, 3, 3}, {1, 3, 4, 1},
                                {16, 8, 8, 4}, {38, 6, 19, 3}, {6, 2, 3, 1}, {33, 9, 16, 4}};
    // At exactly 2:1 the samples fall halfway between source pixels, so both weights are one half.
    // Widths of 8, 19 and 3 cover whole groups of four, groups with three left over, and a
    // leftover alone; 33 to 16 steps by slightly more than two and must not be treated as a
    // halving.
    for (const auto& size : sizes) {
        const int32_t sw = size[0], sh = size[1], dw = size[2], dh = size[3];
        // Both buffers have exactly the size of the image, without the spare bytes used in the
        // converter tests, so a filter reading past the last pixel would leave the allocation.
        std::vector<uint8_t> source(size_t(sw * sh * bytes)), destination(size_t(dw * dh * bytes));
        // A fixed seed makes each run see the same bytes. The top byte of the state is used
        // because the low bits of such a generator repeat after short periods.
        uint32_t state = 99;
        for (uint8_t& b : source) {
            state = state * 1664525u + 1013904223u;
            b = uint8_t(state >> 24);
        }
        PixelSurface from{}, to{};
        initPixelSurface(from, sw, sh, sw * bytes, c.layout, source.data());
        initPixelSurface(to, dw, dh, dw * bytes, c.layout, destination.data());
        convertPixels(to, from, kPixelScaleFiltered);
        const PixelAxisMapping across = mapPixelAxis(sw, dw, true), down = mapPixelAxis(sh, dh, true);
        for (int32_t j = 0; j < dh; ++j) {
            const uint32_t y = down.start + uint32_t(j) * down.step;
            // At the last row the lower neighbour is the row itself, so both samples agree and the
            // weight has no effect. Sources one pixel wide rely on the same clamp across.
            const int32_t row = std::min(int32_t(y >> 16), sh - 1), next = std::min(row + 1, sh - 1);
            for (int32_t k = 0; k < dw; ++k) {
                const uint32_t x = across.start + uint32_t(k) * across.step;
                const int32_t i = int32_t(x >> 16), right = std::min(i + 1, sw - 1);
                auto at = [&](int32_t px, int32_t py) {
                    return filterTestRead(source, size_t((py * sw + px) * bytes), bytes);
                };
                const uint32_t expected = filterTestReference(c, at(i, row), at(right, row), at(i, next),
                                                              at(right, next), x & 0xFFFF, y & 0xFFFF);
                ASSERT_EQ(filterTestRead(destination, size_t((j * dw + k) * bytes), bytes), expected)
                    << sw << "x" << sh << " to " << dw << "x" << dh << " at " << k << ", " << j;
            }
        }
    }
}

// Weights have 8 bits for the layouts with 8-bit channels, 5 for RGB565 and ARGB1555, and 4 for
// ARGB4444. Green of RGB565 also gets 5-bit weights despite its 6 bits. Alpha is blended like a
// colour in ARGB4444 and ARGB8888; only the single bit of ARGB1555 is copied.
INSTANTIATE_TEST_SUITE_P(
    SixLayouts, FastFilterTest,
    testing::Values(
        FastFilterCase{"L8", makeIntensityPixelFormatDescriptor(8, 0xFF, 0, kPixelPackedMasks), 8, {0xFF}, 0},
        FastFilterCase{"Rgb565",
                       makePixelFormatDescriptor(16, 0xF800, 0x07E0, 0x001F, 0, kPixelPackedMasks),
                       5,
                       {0xF800, 0x07E0, 0x001F},
                       0},
        FastFilterCase{"Rgb888",
                       makePixelFormatDescriptor(24, 0xFF0000, 0xFF00, 0xFF, 0, kPixelPackedMasks),
                       8,
                       {0xFF0000, 0xFF00, 0xFF},
                       0},
        FastFilterCase{"Argb1555",
                       makePixelFormatDescriptor(16, 0x7C00, 0x03E0, 0x001F, 0x8000, kPixelPackedMasks),
                       5,
                       {0x7C00, 0x03E0, 0x001F},
                       0x8000},
        FastFilterCase{"Argb4444",
                       makePixelFormatDescriptor(16, 0x0F00, 0x00F0, 0x000F, 0xF000, kPixelPackedMasks),
                       4,
                       {0x0F00, 0x00F0, 0x000F, 0xF000},
                       0},
        FastFilterCase{"Argb8888",
                       makePixelFormatDescriptor(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kPixelPackedMasks),
                       8,
                       {0xFF0000, 0xFF00, 0xFF, 0xFF000000},
                       0}),
    [](const testing::TestParamInfo<FastFilterCase>& info) { return info.param.name; });

// Positions 0, 0x5555, 0xAAAA and 0xFFFF leave weights of 0, 85, 170 and 255 out of 256. The
// second pixel is 255 x 85 >> 8 = 84, and the last stays at 254 because its weight stops one short
// of 256.
TEST(PixelFilterTest, AnL8RowFromBlackToWhiteTakesEightBitWeights) {
    std::vector<uint8_t> source = {0, 255}, destination(4, 0);
    const PixelFormatDescriptor l8 = makeIntensityPixelFormatDescriptor(8, 0xFF, 0, kPixelPackedMasks);
    PixelSurface from{}, to{};
    initPixelSurface(from, 2, 1, 2, l8, source.data());
    initPixelSurface(to, 4, 1, 4, l8, destination.data());
    convertPixels(to, from, kPixelScaleFiltered);
    EXPECT_EQ(destination, (std::vector<uint8_t>{0, 84, 169, 254}));
}

TEST(PixelFilterTest, Rgb332KeepsTheGeneralFilterWithSixteenBitWeights) {
    // Red 7 and 0 (3-bit channel, unpacked to 8 bits as 0xE0 and 0) halfway: the general filter's
    // 16-bit weights give 0x70, packed back as red 3.
    std::vector<uint8_t> source = {0xE0, 0x00}, destination(3, 0xAA);
    const PixelFormatDescriptor rgb332 = makePixelFormatDescriptor(8, 0xE0, 0x1C, 0x03, 0, kPixelPackedMasks);
    PixelSurface from{}, to{};
    initPixelSurface(from, 2, 1, 2, rgb332, source.data());
    initPixelSurface(to, 3, 1, 3, rgb332, destination.data());
    convertPixels(to, from, kPixelScaleFiltered);
    // The positions are 0, 0x8000 and 0x10000. The last one reaches the second pixel exactly, so
    // the row ends in a true 0, and the middle one packs 0x70 >> 5 = 3 into the red bits as 0x60.
    EXPECT_EQ(destination, (std::vector<uint8_t>{0xE0, 0x60, 0x00}));
}

} // namespace
} // namespace vireo
