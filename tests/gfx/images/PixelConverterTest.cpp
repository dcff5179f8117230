// The pixel converter: known conversions between the well-known layouts (and their alpha exceptions),
// byte moves between four-byte layouts, a table of format pairs converted there and back, nearest and
// filtered mappings against a reference, partial copies of unequal sizes, and channel transfers
// (an absent channel packs and unpacks as nothing).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/images/PixelConverter.h"
#include "gfx/images/TextureFormat.h"

namespace vireo {
namespace {

// Feeds convertPixels tiny surfaces whose results can be worked out by hand or by a simple
// reference, then tests the channel helpers on their own. Layouts are described by channel masks,
// either written out here or taken from a texture format. Most value checks go through convertOne,
// which wraps one pixel in two 1 x 1 surfaces, while scaleRow does the same for a row of
// luminance. Unless a surface is scaled, pixels keep their places, so those tests concern values
// and extents only. Filler bytes around or under the destination show what was left unwritten.
PixelFormatDescriptor converterTestLayout(uint32_t bits, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return makePixelFormatDescriptor(bits, r, g, b, a, kPixelPackedMasks);
}

// Masks apply to the pixel as a little-endian number, so blue sits in the first byte here. An
// alpha mask of 0 means the layout has no alpha, and conversions from it are expected to fill
// alpha as opaque.
const PixelFormatDescriptor kRgb565 = converterTestLayout(16, 0xF800, 0x07E0, 0x001F, 0);
const PixelFormatDescriptor kArgb1555 = converterTestLayout(16, 0x7C00, 0x03E0, 0x001F, 0x8000);
const PixelFormatDescriptor kArgb4444 = converterTestLayout(16, 0x0F00, 0x00F0, 0x000F, 0xF000);
const PixelFormatDescriptor kArgb8888 = converterTestLayout(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000);
const PixelFormatDescriptor kRgb332 = converterTestLayout(8, 0xE0, 0x1C, 0x03, 0);
const PixelFormatDescriptor kRgb888 = converterTestLayout(24, 0xFF0000, 0xFF00, 0xFF, 0);
// One 8-bit intensity channel. Its mask is not counted as red, so the descriptor reports zero red
// bits, and conversion to colour copies the value into red, green and blue.
const PixelFormatDescriptor kL8 = makeIntensityPixelFormatDescriptor(8, 0xFF, 0, kPixelPackedMasks);

// Converts one pixel value between two layouts through a 1 x 1 surface.
uint32_t convertOne(const PixelFormatDescriptor& to, const PixelFormatDescriptor& from, uint32_t value) {
    // Eight zeroed bytes leave room beyond the largest pixel used, four bytes, and allow the whole
    // 32-bit value to be copied in whatever the source layout.
    uint8_t in[8] = {}, out[8] = {};
    std::memcpy(in, &value, 4);
    PixelSurface source{}, destination{};
    initPixelSurface(source, 1, 1, 4, from, in);
    initPixelSurface(destination, 1, 1, 4, to, out);
    convertPixels(destination, source, kPixelScaleNone);
    uint32_t result = 0;
    // Copies only the destination's own bytes, so the upper part of the result stays 0 for pixels
    // narrower than 32 bits and values compare directly.
    std::memcpy(&result, out, size_t(pixelBytesPerPixel(to)));
    return result;
}

// Colour channels widen by shifting alone: 5-bit 31 becomes 31 << 3 = 0xF8 and 6-bit 63 becomes
// 0xFC, not 0xFF. Alpha is the exception: 4-bit 8 becomes 0x88 beside colours of 0x80, and a
// single set bit becomes full alpha. Narrowing keeps the top bits, so alpha 0x80 still sets the
// one alpha bit of ARGB1555.
TEST(PixelConverterTest, WellKnownPairsGiveTheirKnownValues) {
    EXPECT_EQ(convertOne(kArgb8888, kRgb565, 0xFFFF), 0xFFF8FCF8u);
    EXPECT_EQ(convertOne(kArgb8888, kRgb565, 0x0000), 0xFF000000u);
    EXPECT_EQ(convertOne(kArgb8888, kArgb4444, 0x8888), 0x88808080u);
    EXPECT_EQ(convertOne(kArgb4444, kArgb1555, 0x8000), 0xF000u);
    EXPECT_EQ(convertOne(kArgb8888, kArgb1555, 0x8000), 0xFF000000u);
    EXPECT_EQ(convertOne(kRgb565, kL8, 0xFF), 0xFFFFu);
    EXPECT_EQ(convertOne(kRgb565, kL8, 0x80), (0x80u >> 3) << 11 | (0x80u >> 2) << 5 | (0x80u >> 3));
    EXPECT_EQ(convertOne(kArgb8888, kL8, 0x42), 0xFF424242u);
    EXPECT_EQ(convertOne(kRgb888, kRgb332, 0xFF), 0xE0E0C0u); // bytes (blue << 6, green << 5, red << 5)
    // The masks on this line and the next look at alpha alone: a source without alpha must arrive
    // opaque even when its colour is black.
    EXPECT_EQ(convertOne(kArgb1555, kRgb565, 0) & 0x8000, 0x8000u);
    EXPECT_EQ(convertOne(kArgb4444, kRgb888, 0) & 0xF000, 0xF000u);
    EXPECT_EQ(convertOne(kArgb1555, kArgb8888, 0x80FFFFFFu), 0x8000u | 0x7FFFu);
}

// The arguments follow red, green, blue as the ARGB masks pick them out of the pixel. White is
// checked against a literal 255 because weights that are rounded down separately could add up to
// 254.
TEST(PixelConverterTest, AnyLayoutToLuminanceUsesTheTableOfItsBytes) {
    const uint32_t expected = luminanceOfBytes(0x40, 0x80, 0xC0);
    EXPECT_EQ(convertOne(kL8, kArgb8888, 0xFF4080C0u), expected);
    EXPECT_EQ(convertOne(kL8, kArgb8888, 0xFFFFFFFFu), 255u); // white keeps full luminance
}

TEST(PixelConverterTest, FourByteLayoutsOnlyMoveBytes) {
    // Red in the lowest byte, so 0x44332211 holds alpha 0x44, blue 0x33, green 0x22 and red 0x11.
    // In ARGB8888 red and blue trade places and no value changes.
    const PixelFormatDescriptor redLow = converterTestLayout(32, 0xFF, 0xFF00, 0xFF0000, 0xFF000000);
    EXPECT_EQ(convertOne(kArgb8888, redLow, 0x44332211u), 0x44112233u);
}

// Differs from the pixel reads, where an A8 texel comes back white: the converter leaves the
// missing colour at 0 and carries only alpha across.
TEST(PixelConverterTest, AlphaOnlySourceGivesBlackWithItsAlpha) {
    const PixelFormatDescriptor a8 = pixelFormatDescriptorForTextureFormat(kTextureFormatA8);
    EXPECT_EQ(convertOne(kArgb8888, a8, 0x7F), 0x7F000000u);
    EXPECT_EQ(convertOne(kArgb4444, kRgb565, 0x1234) & 0xF000, 0xF000u);
}

// A pattern converted into a format at least as wide in every channel and back comes back unchanged.
struct RoundTripCase {
    TextureFormat outer, inner;
};

class PixelRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

// Converts outer to inner and back into a separate buffer. The trip is lossless because widening
// puts a channel's bits at the top and narrowing takes them from there: 5-bit 19 becomes 152, and
// 152 >> 3 is 19 again.
TEST_P(PixelRoundTripTest, APatternConvertsThereAndBack) {
    const TextureFormat outer = GetParam().outer, inner = GetParam().inner;
    const PixelFormatDescriptor outerLayout = pixelFormatDescriptorForTextureFormat(outer);
    const PixelFormatDescriptor innerLayout = pixelFormatDescriptorForTextureFormat(inner);
    // A width of 7 is no multiple of four, so pixels are left over after any group of four, and
    // rows of three-byte pixels take 21 bytes, not a multiple of a 32-bit word.
    const int32_t w = 7, h = 3, outerBytes = bytesPerPixel(outer), innerBytes = bytesPerPixel(inner);
    // The 16 extra bytes give slack behind the last pixel; the comparison at the end leaves them
    // out.
    std::vector<uint8_t> pattern(size_t(w * h * outerBytes) + 16), middle(size_t(w * h * innerBytes) + 16),
        back(pattern.size());
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = uint8_t(i * 37 + 11);
    PixelSurface a{}, b{}, c{};
    initPixelSurface(a, w, h, w * outerBytes, outerLayout, pattern.data());
    initPixelSurface(b, w, h, w * innerBytes, innerLayout, middle.data());
    initPixelSurface(c, w, h, w * outerBytes, outerLayout, back.data());
    convertPixels(b, a, kPixelScaleNone);
    convertPixels(c, b, kPixelScaleNone);
    for (int32_t i = 0; i < w * h * outerBytes; ++i)
        ASSERT_EQ(back[size_t(i)], pattern[size_t(i)]) << "byte " << i;
}

// In each pair the first format loses nothing in the second. The reverse order would not hold for
// unequal pairs: R8G8B8A8 through R8G8B8, for instance, would drop its alpha.
INSTANTIATE_TEST_SUITE_P(Pairs, PixelRoundTripTest,
                         ::testing::Values(RoundTripCase{kTextureFormatR8G8B8A8, kTextureFormatA8R8G8B8},
                                           RoundTripCase{kTextureFormatR8G8B8A8, kTextureFormatB8G8R8A8},
                                           RoundTripCase{kTextureFormatA8R8G8B8, kTextureFormatB8G8R8A8},
                                           RoundTripCase{kTextureFormatR8G8B8, kTextureFormatB8G8R8},
                                           RoundTripCase{kTextureFormatR8G8B8, kTextureFormatR8G8B8A8},
                                           RoundTripCase{kTextureFormatB8G8R8, kTextureFormatA8R8G8B8},
                                           RoundTripCase{kTextureFormatA4R4G4B4, kTextureFormatR4G4B4A4},
                                           RoundTripCase{kTextureFormatA4R4G4B4, kTextureFormatR8G8B8A8},
                                           RoundTripCase{kTextureFormatR5G6B5, kTextureFormatB8G8R8},
                                           RoundTripCase{kTextureFormatR5G6B5, kTextureFormatA8R8G8B8},
                                           RoundTripCase{kTextureFormatA8, kTextureFormatA8R8G8B8},
                                           RoundTripCase{kTextureFormatA8, kTextureFormatR8G8B8A8}));

// Without scaling, a 3 x 2 source fills only the first three pixels of the first two rows of a 5 x
// 4 destination. The pitches differ too, 12 and 20 bytes, so a copy that stepped both sides by one
// pitch would misplace the second row.
TEST(PixelConverterTest, UnequalSizesWithoutScalingWriteOnlyTheOverlap) {
    const PixelFormatDescriptor rgba = pixelFormatDescriptorForTextureFormat(kTextureFormatR8G8B8A8);
    std::vector<uint32_t> source(6, 0x11223344u), destination(20, 0xCDCDCDCDu);
    PixelSurface from{}, to{};
    initPixelSurface(from, 3, 2, 12, rgba, source.data());
    initPixelSurface(to, 5, 4, 20, rgba, destination.data());
    convertPixels(to, from, kPixelScaleNone);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(destination[size_t(y * 5 + x)], (x < 3 && y < 2) ? 0x11223344u : 0xCDCDCDCDu)
                << x << "," << y;
}

// Scales one row of 8-bit luminance and returns the destination values.
std::vector<uint8_t> scaleRow(const std::vector<uint8_t>& row, int32_t width, int32_t scaleMode) {
    // Four spare bytes follow both rows. The surfaces are given the true widths, so the padding
    // takes no part in the mapping, and the final resize removes it from the result.
    std::vector<uint8_t> in = row, out(size_t(width) + 4, 0);
    in.resize(row.size() + 4, 0);
    PixelSurface from{}, to{};
    initPixelSurface(from, int32_t(row.size()), 1, int32_t(row.size()), kL8, in.data());
    initPixelSurface(to, width, 1, width, kL8, out.data());
    convertPixels(to, from, scaleMode);
    out.resize(size_t(width));
    return out;
}

// The source pixel is the one under the centre of the destination pixel. Going from 2 to 4 the
// centres fall at 0.25, 0.75, 1.25 and 1.75, giving pixels 0, 0, 1, 1; going from 4 to 2 they fall
// at 1 and 3, which is why 20 and 40 are chosen and not 10 and 30.
TEST(PixelConverterTest, NearestScalingPicksTheCentredSourcePixel) {
    EXPECT_EQ(scaleRow({10, 20}, 4, kPixelScaleNearest), (std::vector<uint8_t>{10, 10, 20, 20}));
    EXPECT_EQ(scaleRow({10, 20, 30, 40}, 2, kPixelScaleNearest), (std::vector<uint8_t>{20, 40}));
    // Between different layouts the filtered mode samples the nearest pixel.
    std::vector<uint8_t> in = {10, 20, 0, 0, 0, 0}, out(16, 0);
    PixelSurface from{}, to{};
    initPixelSurface(from, 2, 1, 2, kL8, in.data());
    initPixelSurface(to, 4, 1, 16, kArgb8888, out.data());
    convertPixels(to, from, kPixelScaleFiltered);
    EXPECT_EQ(out[0], 10);
    // Byte 8 is the blue of the third pixel. Blending at two thirds of the way would give 16, so
    // 20 shows that the nearest pixel was taken.
    EXPECT_EQ(out[8], 20);
}

TEST(PixelConverterTest, FilteredMagnificationMapsTheEndsOntoTheEnds) {
    // Positions 0, 0x5555, 0xAAAA and 0xFFFF between 0 and 255.
    const std::vector<uint8_t> out = scaleRow({0, 255}, 4, kPixelScaleFiltered);
    std::vector<uint8_t> expected;
    // The step is 0x10000 / 3 = 0x5555, one source interval over three destination intervals.
    // Truncation leaves the last position at 0xFFFF, just short of the second pixel, so the row
    // ends in 254 and not 255.
    for (uint32_t x : {0u, 0x5555u, 0xAAAAu, 0xFFFFu})
        expected.push_back(uint8_t((255u * x) >> 16));
    EXPECT_EQ(out, expected);
}

// Unlike the ARGB8888 case of the fast filters, which uses 8-bit weights, this RGBA layout is held
// to the full 16-bit fractions.
TEST(PixelConverterTest, FilteredScalingMatchesABilinearReference) {
    const PixelFormatDescriptor rgba = pixelFormatDescriptorForTextureFormat(kTextureFormatR8G8B8A8);
    const int32_t sw = 9, sh = 5, dw = 4, dh = 3;
    std::vector<uint8_t> source(size_t(sw * sh * 4) + 16), destination(size_t(dw * dh * 4));
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i * 53 + 7);
    PixelSurface from{}, to{};
    initPixelSurface(from, sw, sh, sw * 4, rgba, source.data());
    initPixelSurface(to, dw, dh, dw * 4, rgba, destination.data());
    convertPixels(to, from, kPixelScaleFiltered);
    // Steps and positions are 16.16 fixed point: 9 columns onto 4 give a step of 0x24000, or 2.25
    // pixels.
    const uint32_t stepX = (uint32_t(sw) << 16) / dw, stepY = (uint32_t(sh) << 16) / dh;
    for (int32_t j = 0; j < dh; ++j) {
        const uint32_t y = stepY / 2 - 0x8000 + uint32_t(j) * stepY;
        const int32_t row = int32_t(y >> 16), next = std::min(row + 1, sh - 1);
        const uint64_t fy = y & 0xFFFF;
        for (int32_t k = 0; k < dw; ++k) {
            // Half a step is the centre of the destination pixel, and taking off 0x8000 measures
            // it from the centre of source pixel 0. The columns fall at 0.625, 2.875, 5.125 and
            // 7.375, so the last one mixes columns 7 and 8.
            const uint32_t x = stepX / 2 - 0x8000 + uint32_t(k) * stepX;
            const int32_t i = int32_t(x >> 16), right = std::min(i + 1, sw - 1);
            const uint64_t fx = x & 0xFFFF;
            for (int ch = 0; ch < 4; ++ch) {
                auto at = [&](int32_t px, int32_t py) {
                    return uint64_t(source[size_t((py * sw + px) * 4 + ch)]);
                };
                // Truncates after the horizontal mix and again after the vertical one below. Exact
                // equality depends on this order; a single shift at the end could come out one
                // higher.
                const uint64_t top = (at(i, row) * (0x10000 - fx) + at(right, row) * fx) >> 16;
                const uint64_t bottom = (at(i, next) * (0x10000 - fx) + at(right, next) * fx) >> 16;
                EXPECT_EQ(destination[size_t((j * dw + k) * 4 + ch)],
                          uint8_t((top * (0x10000 - fy) + bottom * fy) >> 16))
                    << k << "," << j << " channel " << ch;
            }
        }
    }
}

// Scaling must not change how luminance is weighed, so the unscaled result of convertOne serves as
// the expected value. Going from 2 to 4, the first and last outputs come from the first and second
// source pixels.
TEST(PixelConverterTest, ScaledConversionToLuminanceWeighsLikeTheUnscaledOne) {
    std::vector<uint32_t> in = {0xFF4080C0u, 0xFF102030u, 0, 0};
    std::vector<uint8_t> out(8, 0);
    PixelSurface from{}, to{};
    initPixelSurface(from, 2, 1, 8, kArgb8888, in.data());
    initPixelSurface(to, 4, 1, 4, kL8, out.data());
    convertPixels(to, from, kPixelScaleNearest);
    EXPECT_EQ(out[0], convertOne(kL8, kArgb8888, in[0]));
    EXPECT_EQ(out[3], convertOne(kL8, kArgb8888, in[1]));
}

// Three reasons to do nothing: a destination with no data, a descriptor with no layout set, and a
// 48-bit pixel, which is wider than any layout converted here. The last is tried with scaling, so
// the refusal has to hold on that path as well.
TEST(PixelConverterTest, EmptySurfacesAndUnsupportedLayoutsWriteNothing) {
    std::vector<uint8_t> in(64, 0x55), out(64, 0xCD);
    PixelSurface from{}, to{};
    initPixelSurface(from, 2, 2, 8, kArgb8888, in.data());
    to = PixelSurface{4, 4, 16, kArgb8888, nullptr};
    convertPixels(to, from, kPixelScaleNone); // no destination data: nothing happens
    initPixelSurface(to, 2, 2, 8, PixelFormatDescriptor{}, out.data());
    convertPixels(to, from, kPixelScaleNone);
    const PixelFormatDescriptor wide = converterTestLayout(48, 0xFF, 0xFF00, 0xFF0000, 0);
    initPixelSurface(to, 2, 2, 8, wide, out.data());
    convertPixels(to, from, kPixelScaleNearest);
    for (uint8_t byte : out)
        EXPECT_EQ(byte, 0xCD);
}

// A transfer lines up the highest bits of the two masks. From 0x1F to 0xFF00, bit 4 moves to bit
// 15 and 31 becomes 0xF800, with the three new low bits 0; from 0xFF0000 to 0x0F, bit 23 moves to
// bit 3 and 0xAB keeps only 0xA. An empty source mask leaves an empty transfer mask.
TEST(PixelConverterTest, ChannelTransfersAlignAtTheTopBit) {
    const ChannelTransfer widen = makeChannelTransfer(0x1F, 0xFF00);
    EXPECT_EQ(applyChannelTransfer(widen, 31), 248u << 8);
    const ChannelTransfer narrow = makeChannelTransfer(0xFF0000, 0x0F);
    EXPECT_EQ(applyChannelTransfer(narrow, 0xAB0000), 0xAu);
    const ChannelTransfer none = makeChannelTransfer(0, 0xFF);
    EXPECT_EQ(none.mask, 0u);
}

TEST(PixelConverterTest, AnAbsentChannelPacksAndUnpacksAsZero) {
    const ChannelTransfer absent = makeByteChannelTransfer(0);
    // A right shift of 32 marks the absent channel. C++ leaves a 32-bit shift by 32 undefined, so
    // the zeros expected below cannot rest on such a shift.
    EXPECT_EQ(absent.rightShift, 32);
    EXPECT_EQ(unpackByteChannel(absent, 0xFFFFFFFFu), 0u);
    EXPECT_EQ(packByteChannel(absent, 0xFF), 0u);
    const ChannelTransfer five = makeByteChannelTransfer(0x7C00);
    EXPECT_EQ(unpackByteChannel(five, 0x7C00), 0xF8u);
    EXPECT_EQ(packByteChannel(five, 0xF8), 0x7C00u);
    const ChannelTransfer low = makeByteChannelTransfer(0x1F);
    // This mask ends below bit 7, so unpacking has to move the channel left by 3, whereas the
    // 0x7C00 channel above moves right by 7.
    EXPECT_EQ(unpackByteChannel(low, 0x1F), 0xF8u);
}

// An empty mask has no top bit and reports -1, the same answer highestSetBit gives for 0, so bit 0
// remains distinguishable from no bit at all. Equality is tested on two descriptors built
// separately, which means it compares contents.
TEST(PixelConverterTest, DescriptorsDeriveChannelBitsAndTopBits) {
    EXPECT_EQ(kRgb565.channelBits[kPixelChannelGreen], 6);
    EXPECT_EQ(kRgb565.channelTopBit[kPixelChannelRed], 15);
    EXPECT_EQ(kRgb565.channelTopBit[kPixelChannelAlpha], -1);
    EXPECT_EQ(kL8.channelBits[kPixelChannelRed], 0);
    EXPECT_TRUE(pixelFormatsEqual(kRgb565, converterTestLayout(16, 0xF800, 0x07E0, 0x001F, 0)));
    EXPECT_TRUE(pixelFormatsDiffer(kRgb565, kArgb1555));
    EXPECT_EQ(highestSetBit(0), -1);
    EXPECT_EQ(lowestSetBit(0x80), 7);
}

} // namespace
} // namespace vireo
