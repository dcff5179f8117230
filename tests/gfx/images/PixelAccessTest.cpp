// Pixel access: the clamp and repeat rules, byte layouts of each readable format, DXT reads widened to
// whole blocks, rectangle bounds and colour counts, writes in every writable format, bilinear samples
// against a reference, and the sRGB curve.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gfx/images/PixelAccess.h"

namespace vireo {
namespace {

// Runs pixel reads and writes, rectangle copies and bilinear sampling on small images built in
// memory from known bytes. The parameterised cases pair a format with its stored bytes: reads go
// from bytes to a colour, while writes go from a colour to bytes and then back through
// getImagePixel, so the write cases also depend on the reads. One DXT5 image built by hand serves
// both the rectangle and the sampling tests. The helper here compares 8-bit colours as whole
// words, so a wrong alpha fails just as a wrong red does.
bool sameBytes(const ColorRGBA32& a, const ColorRGBA32& b) {
    return a.toWord() == b.toWord();
}

// In repeat mode a negative coordinate needs more than C++'s remainder, which keeps the sign: -5 %
// 4 is -1 and has to become 3, while -4 % 4 is 0 and has to stay 0 rather than become 4. A size of
// zero gives 0 instead of a division by zero.
TEST(PixelAccessTest, CoordinatesOutsideAreClampedOrRepeated) {
    EXPECT_EQ(wrapPixelCoordinate(-1, 4, true), 0);
    EXPECT_EQ(wrapPixelCoordinate(9, 4, true), 3);
    EXPECT_EQ(wrapPixelCoordinate(-1, 4, false), 3);
    EXPECT_EQ(wrapPixelCoordinate(-5, 4, false), 3);
    EXPECT_EQ(wrapPixelCoordinate(-4, 4, false), 0);
    EXPECT_EQ(wrapPixelCoordinate(9, 4, false), 1);
    EXPECT_EQ(wrapPixelCoordinate(5, 0, false), 0);
    // A 4 x 4 RGBA image whose bytes hold their own offsets, so a colour names the pixel it came
    // from: {12, 13, 14, 15} is pixel (3, 0), where x = -1 and x = -5 both land when repeating.
    std::vector<uint8_t> image(16 * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i);
    EXPECT_TRUE(
        sameBytes(getImagePixel(image.data(), 4, 4, kTextureFormatR8G8B8A8, true, -1, 0), {0, 1, 2, 3}));
    EXPECT_TRUE(
        sameBytes(getImagePixel(image.data(), 4, 4, kTextureFormatR8G8B8A8, false, -1, 0), {12, 13, 14, 15}));
    EXPECT_TRUE(
        sameBytes(getImagePixel(image.data(), 4, 4, kTextureFormatR8G8B8A8, false, -5, 0), {12, 13, 14, 15}));
}

struct ReadCase {
    // The format also fixes how many bytes a case must supply, since the test reads them as a 1 x
    // 1 image: two for the 16-bit formats, a whole 8-byte block for ETC2.
    TextureFormat format;
    std::vector<uint8_t> bytes;
    ColorRGBA32 expected;
};

class PixelReadTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(PixelReadTest, StoredBytesReadAsRgba) {
    const ReadCase& c = GetParam();
    const ColorRGBA32 got = getImagePixel(c.bytes.data(), 1, 1, c.format, true, 0, 0);
    EXPECT_TRUE(sameBytes(got, c.expected))
        << int(got.r) << " " << int(got.g) << " " << int(got.b) << " " << int(got.a);
}

// Full 4-bit channels are expected as 255 for two channels and 240 for the other two, and the
// pairs swap between the two 4-bit formats. The 16-bit values are stored low byte first, so {0x00,
// 0xF8} is 0xF800, pure red. A8 reads as white with its alpha. B8G8R8 and ETC2 are expected as
// opaque white whatever their bytes say, which is the answer for a format that is not read.
INSTANTIATE_TEST_SUITE_P(
    Formats, PixelReadTest,
    ::testing::Values(ReadCase{kTextureFormatA4R4G4B4, {0xFF, 0xFF}, {255, 240, 255, 240}},
                      ReadCase{kTextureFormatR4G4B4A4, {0xFF, 0xFF}, {240, 255, 240, 255}},
                      ReadCase{kTextureFormatR5G6B5, {0x00, 0xF8}, {255, 0, 0, 255}},
                      ReadCase{kTextureFormatA8, {0x40}, {255, 255, 255, 0x40}},
                      ReadCase{kTextureFormatR8G8B8, {1, 2, 3}, {1, 2, 3, 255}},
                      ReadCase{kTextureFormatA8R8G8B8, {4, 1, 2, 3}, {1, 2, 3, 4}},
                      ReadCase{kTextureFormatB8G8R8A8, {3, 2, 1, 4}, {1, 2, 3, 4}},
                      ReadCase{kTextureFormatB8G8R8, {3, 2, 1}, {255, 255, 255, 255}},
                      ReadCase{kTextureFormatEtc2Rgb, std::vector<uint8_t>(8, 0), {255, 255, 255, 255}}));

// An 8 x 8 DXT5 image whose block (bx, by) has alpha endpoints 16 x (bx + 2 by) and 0 and, in block
// (1, 1), alpha index 1 at texel (1, 2) only.
std::vector<uint8_t> accessDxt5Image() {
    std::vector<uint8_t> image(4 * 16, 0);
    for (int b = 0; b < 4; ++b) {
        uint8_t* block = image.data() + b * 16;
        // The first alpha endpoints are 16, 32, 48 and 64 for blocks 0 to 3. All alpha indices
        // start at 0, which selects this endpoint, so a texel's alpha tells which block it was
        // read from.
        block[0] = uint8_t(16 * (b + 1));
        block[1] = 0;
        // Sets the first colour endpoint to 0xFFFF, white; the colour indices stay 0 and select it
        // for all texels.
        block[8] = 0xFF;
        block[9] = 0xFF;
    }
    const int k = 2 * 4 + 1; // texel (1, 2)
    // Alpha indices take 3 bits per texel, row by row, so texel 9 starts at bit 27. The loop below
    // stores the 48 bits low byte first after the two endpoints, which puts the set bit in the
    // fourth index byte as 0x08.
    uint64_t bits = uint64_t(1) << (3 * k);
    for (int b = 0; b < 6; ++b)
        image[3 * 16 + 2 + size_t(b)] = uint8_t(bits >> (8 * b));
    return image;
}

TEST(PixelAccessTest, DxtRectanglesAreReadThroughWholeBlocks) {
    const std::vector<uint8_t> image = accessDxt5Image();
    ColorRGBA one{};
    // Pixel (5, 6) is texel (1, 2) of block (1, 1). A 1 x 1 rectangle away from the block's corner
    // shows that the whole block is decoded and the right texel picked out of it.
    ASSERT_TRUE(getImagePixels(image.data(), 8, 8, kTextureFormatDxt5, 5, 6, 1, 1, &one));
    EXPECT_FLOAT_EQ(one.a, 0.0f); // index 1 of block (1, 1) is its second endpoint
    EXPECT_FLOAT_EQ(one.r, 1.0f);
    std::vector<ColorRGBA> all(64);
    ASSERT_TRUE(getImagePixels(image.data(), 8, 8, kTextureFormatDxt5, 0, 0, 8, 8, all.data()));
    EXPECT_FLOAT_EQ(all[0].a, 16.0f / 255.0f);
    EXPECT_FLOAT_EQ(all[7 * 8 + 7].a, 64.0f / 255.0f);
    EXPECT_FLOAT_EQ(all[6 * 8 + 5].a, 0.0f);
    EXPECT_EQ(getImagePixel(image.data(), 8, 8, kTextureFormatDxt5, true, 5, 6).a, 0);
    // The left neighbour in the same block still has index 0 and keeps the endpoint 64, so the
    // zero above belongs to one texel only.
    EXPECT_EQ(getImagePixel(image.data(), 8, 8, kTextureFormatDxt5, true, 4, 6).a, 64);
}

// Each refused call breaks one rule: a right edge at 1 + 4 = 5 of 4, a negative x, an empty width,
// 15 colours for 16 pixels, a compressed target, and 2 + 3 = 5 of 4 again for a write. The 0x11
// fill then proves that a refused write changed nothing, not even the part that would have fitted.
TEST(PixelAccessTest, RectanglesOutsideTheImageOrShortOfColoursAreRefused) {
    std::vector<uint8_t> image(16 * 4, 0x11);
    std::vector<ColorRGBA> colours(16, ColorRGBA{1, 0, 0, 1});
    EXPECT_FALSE(getImagePixels(image.data(), 4, 4, kTextureFormatR8G8B8A8, 1, 0, 4, 1, colours.data()));
    EXPECT_FALSE(getImagePixels(image.data(), 4, 4, kTextureFormatR8G8B8A8, -1, 0, 1, 1, colours.data()));
    EXPECT_FALSE(getImagePixels(image.data(), 4, 4, kTextureFormatR8G8B8A8, 0, 0, 0, 1, colours.data()));
    EXPECT_FALSE(setImagePixels(image.data(), 4, 4, kTextureFormatR8G8B8A8, 0, 0, 4, 4, 15, colours.data()));
    EXPECT_FALSE(setImagePixels(image.data(), 4, 4, kTextureFormatDxt1, 0, 0, 4, 4, 16, colours.data()));
    EXPECT_FALSE(setImagePixels(image.data(), 4, 4, kTextureFormatR8G8B8A8, 2, 2, 3, 1, 16, colours.data()));
    for (uint8_t byte : image)
        ASSERT_EQ(byte, 0x11);
    EXPECT_TRUE(setImagePixels(image.data(), 4, 4, kTextureFormatR8G8B8A8, 0, 0, 4, 4, 16, colours.data()));
    // Byte 20 is the red of pixel (1, 1), so the accepted write reached beyond the first row.
    EXPECT_EQ(image[4 * 5], 255);
}

struct WriteCase {
    TextureFormat format;
    // The bytes expected for the colour (1, 0.5, 0, 0.25); their count doubles as the format's
    // bytes per pixel when the test sizes its image.
    std::vector<uint8_t> bytes;
};

class PixelWriteTest : public ::testing::TestWithParam<WriteCase> {};

TEST_P(PixelWriteTest, AColourIsStoredInTheFormatsByteOrder) {
    const WriteCase& c = GetParam();
    std::vector<uint8_t> pixels(c.bytes.size() * 4, 0);
    ImageView view;
    view.init(2, 2, int32_t(c.bytes.size()) * 2, c.format, pixels.data());
    setImagePixel(view, 3, -1, true, ColorRGBA{1.0f, 0.5f, 0.0f, 0.25f}); // clamped to (1, 0)
    // Pixel (1, 0) begins one pixel into the buffer, so the slice runs from one to two pixel
    // sizes.
    const std::vector<uint8_t> written(pixels.begin() + long(c.bytes.size()),
                                       pixels.begin() + long(2 * c.bytes.size()));
    EXPECT_EQ(written, c.bytes);
    const ColorRGBA colour{0.0f, 1.0f, 0.2f, 0.6f};
    ASSERT_TRUE(setImagePixels(pixels.data(), 2, 2, c.format, 0, 1, 1, 1, 1, &colour));
    const ColorRGBA32 back = getImagePixel(pixels.data(), 2, 2, c.format, true, 0, 1);
    const ColorRGBA32 expected = ColorRGBA32::fromColor(colour);
    if (c.format != kTextureFormatA8) {
        // The tolerance of 4 covers 6-bit green, whose neighbouring values lie about 4 apart on
        // the 8-bit scale. A8 is left out because it stores no green.
        EXPECT_NEAR(back.g, expected.g, 4);
    }
    if (c.format == kTextureFormatA8 || c.format == kTextureFormatR8G8B8A8) {
        EXPECT_EQ(back.a, expected.a);
    }
}

// In R5G6B5 red 1.0 is 31 << 11 = 0xF800 and green 0.5 is 32 << 5 = 0x0400, together 0xFC00,
// stored low byte first.
INSTANTIATE_TEST_SUITE_P(Formats, PixelWriteTest,
                         ::testing::Values(WriteCase{kTextureFormatA8, {64}},
                                           WriteCase{kTextureFormatR8G8B8, {255, 128, 0}},
                                           WriteCase{kTextureFormatR8G8B8A8, {255, 128, 0, 64}},
                                           WriteCase{kTextureFormatA8R8G8B8, {64, 255, 128, 0}},
                                           WriteCase{kTextureFormatR5G6B5, {0x00, 0xFC}}));

TEST(PixelAccessTest, BilinearSamplesMixTheFourNeighbours) {
    std::vector<uint8_t> image(4 * 4 * 4);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 13);
    // At u = v = 0 the result is exactly pixel (0, 0): coordinates are scaled by the size with no
    // half-pixel shift, and the reference below does the same.
    const ColorRGBA corner = sampleImageBilinear(image.data(), 4, 4, kTextureFormatR8G8B8A8, true, 0, 0);
    EXPECT_FLOAT_EQ(corner.r, image[0] / 255.0f);
    EXPECT_FLOAT_EQ(corner.a, image[3] / 255.0f);
    const float u = 0.3f, v = 0.6f;
    const ColorRGBA mid = sampleImageBilinear(image.data(), 4, 4, kTextureFormatR8G8B8A8, true, u, v);
    // Here px = 1.2 and py = 2.4, so the sample mixes columns 1 and 2 of rows 2 and 3 with
    // fractions 0.2 and 0.4. All four pixels lie inside the image, so the reference needs no
    // clamping.
    const float px = u * 4, py = v * 4, fx = px - std::floor(px), fy = py - std::floor(py);
    const int ix = int(px), iy = int(py);
    auto at = [&](int x, int y) { return image[size_t((y * 4 + x) * 4 + 1)] / 255.0f; };
    const float expected = (at(ix, iy) * (1 - fx) + at(ix + 1, iy) * fx) * (1 - fy) +
                           (at(ix, iy + 1) * (1 - fx) + at(ix + 1, iy + 1) * fx) * fy;
    EXPECT_NEAR(mid.g, expected, 1e-5f);
    // With repeat, x = 3.96 mixes column 3 (red 156) at weight 0.04 with column 0 (red 0), leaving
    // a small red of about 6 / 255.
    const ColorRGBA wrapped =
        sampleImageBilinear(image.data(), 4, 4, kTextureFormatR8G8B8A8, false, 0.99f, 0.0f);
    EXPECT_GT(wrapped.r, 0.0f);
    // R5G6B5 can be read pixel by pixel but is not sampled; the result is white.
    const ColorRGBA unsupported =
        sampleImageBilinear(image.data(), 4, 4, kTextureFormatR5G6B5, true, 0.5f, 0.5f);
    EXPECT_FLOAT_EQ(unsupported.r, 1.0f);
    const std::vector<uint8_t> dxt = accessDxt5Image();
    EXPECT_FLOAT_EQ(sampleImageBilinear(dxt.data(), 8, 8, kTextureFormatDxt5, true, 5.0f / 8, 6.0f / 8).a,
                    0.0f);
}

// Covers each branch of the curve: negative input gives 0, small values take the linear part, and
// 0.5 the scaled power. Above 1 a plain power is expected, so 2.0 gives about 1.335 rather than
// the 1.353 of the scaled formula.
TEST(PixelAccessTest, SrgbEncodingFollowsTheStandardCurve) {
    EXPECT_NEAR(encodeSrgbValue(0.5f), 0.7354f, 1e-4f);
    EXPECT_FLOAT_EQ(encodeSrgbValue(-1.0f), 0.0f);
    EXPECT_FLOAT_EQ(encodeSrgbValue(0.002f), 12.92f * 0.002f);
    EXPECT_NEAR(encodeSrgbValue(1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(encodeSrgbValue(2.0f), std::pow(2.0f, 1.0f / 2.4f), 1e-6f);
}

} // namespace
} // namespace vireo
