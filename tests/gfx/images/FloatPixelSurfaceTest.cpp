// Float and half-float surfaces: a sub-surface (pitch wider than its row) walks by the layout's pixel
// size; float channels become bytes clamped (NaN gives 0) for colour and intensity sources; missing
// channels count as full; packed layouts round-trip through float and half surfaces exactly; half and
// float convert into each other, half to half bit for bit; four-float scaling matches a straightforward
// bilinear reference and the refused scalings report and write nothing; fills keep unmasked elements.

#include <gtest/gtest.h>

#include <Imath/half.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gfx/images/FloatPixelSurface.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/PixelConverter.h"
#include "gfx/images/TextureFormat.h"

namespace vireo {
namespace {

// Elements A, R, G, B (texture format 6) and R, G, B, A halves (format 17).
const PixelFormatDescriptor kFloatTestFourFloat =
    pixelFormatDescriptorForTextureFormat(kTextureFormatA32R32G32B32Float);
const PixelFormatDescriptor kFloatTestFourHalf =
    pixelFormatDescriptorForTextureFormat(kTextureFormatR16G16B16A16Half);
// Elements R, G, B; no alpha.
const PixelFormatDescriptor kFloatTestRgbFloat =
    makePixelFormatDescriptor(96, 1, 2, 4, 0, kPixelFloatChannels);
// Elements luminance, alpha.
const PixelFormatDescriptor kFloatTestIntensityFloat =
    makeIntensityPixelFormatDescriptor(64, 1, 2, kPixelFloatChannels);
// For float and half layouts the mask bits number the elements: 1 is element 0, here luminance,
// and 2 is element 1, here alpha.
const PixelFormatDescriptor kFloatTestIntensityHalf =
    makeIntensityPixelFormatDescriptor(32, 1, 2, kPixelHalfChannels);
// Here the masks are bit fields of one 32-bit word, with alpha in the top byte; argb() reads
// pixels back in that form.
const PixelFormatDescriptor kFloatTestArgb8888 =
    makePixelFormatDescriptor(32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, kPixelPackedMasks);
const PixelFormatDescriptor kFloatTestRgb565 =
    makePixelFormatDescriptor(16, 0xF800, 0x07E0, 0x001F, 0, kPixelPackedMasks);
// The only field is the 8-bit luminance. An alpha mask of 0 means the layout has no alpha.
const PixelFormatDescriptor kFloatTestL8 = makeIntensityPixelFormatDescriptor(8, 0xFF, 0, kPixelPackedMasks);

// A surface with storage of its own (tightly packed unless a pitch is given).
struct FloatTestSurface {
    // surface.data points into this vector, so the vector must not be resized, and a copy of the
    // struct would still address the original's bytes.
    std::vector<uint8_t> bytes;
    PixelSurface surface{};
    FloatTestSurface(int32_t width, int32_t height, const PixelFormatDescriptor& format, int32_t pitch = 0) {
        // A pitch of 0 asks for tight packing, which leaves no padding, so tests may compare whole
        // byte vectors.
        if (pitch == 0)
            pitch = width * pixelBytesPerPixel(format);
        // The 0xEE fill marks bytes that no conversion has written.
        bytes.assign(size_t(pitch) * size_t(height), 0xEE);
        initPixelSurface(surface, width, height, pitch, format, bytes.data());
    }
    // Steps by the pixel size of the layout, independent of width and pitch, so that it stays
    // right for surfaces with a wide pitch.
    uint8_t* pixel(int32_t x, int32_t y) {
        return surface.data + y * surface.pitch + x * pixelBytesPerPixel(surface.format);
    }
    // Elements are copied with memcpy because the storage is a byte array, which must not be read
    // through a float pointer. The index e counts 4-byte elements, so this suits float layouts
    // only.
    float element(int32_t x, int32_t y, int e) {
        float v;
        std::memcpy(&v, pixel(x, y) + e * 4, 4);
        return v;
    }
    void setElement(int32_t x, int32_t y, int e, float v) { std::memcpy(pixel(x, y) + e * 4, &v, 4); }
    // Returns the stored bits unchanged, with no rounding on the way.
    Imath::half halfElement(int32_t x, int32_t y, int e) {
        uint16_t bits;
        std::memcpy(&bits, pixel(x, y) + e * 2, 2);
        Imath::half h;
        h.setBits(bits);
        return h;
    }
    // The value is rounded to the nearest half before it is stored; a test that needs exact bits
    // writes them with memcpy instead.
    void setHalfElement(int32_t x, int32_t y, int e, float v) {
        const uint16_t bits = Imath::half(v).bits();
        std::memcpy(pixel(x, y) + e * 2, &bits, 2);
    }
    // Reads a whole 32-bit word, so it is meant for 4-byte layouts such as kFloatTestArgb8888.
    uint32_t argb(int32_t x, int32_t y) {
        uint32_t v;
        std::memcpy(&v, pixel(x, y), 4);
        return v;
    }
};

TEST(FloatPixelSurfaceTest, ASubSurfaceWalksByThePixelSizeNotByPitchOverWidth) {
    // A 3 x 2 part of a 10 x 2 four-float surface: pitch / width would step 53 bytes a pixel.
    FloatTestSurface whole(10, 2, kFloatTestFourFloat);
    // Each element is a whole number over 255, so its byte form is that number again. The largest
    // is 90 + 3 + 3 = 96, well inside a byte.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 10; ++x)
            for (int e = 0; e < 4; ++e)
                whole.setElement(x, y, e, float(x * 10 + y * 3 + e) / 255.0f);
    // The part starts at pixel 4 and keeps the 160-byte pitch of the whole surface, though its own
    // rows are only 48 bytes long.
    PixelSurface part{};
    initPixelSurface(part, 3, 2, whole.surface.pitch, kFloatTestFourFloat, whole.pixel(4, 0));
    FloatTestSurface bytes(3, 2, kFloatTestArgb8888);
    convertPixels(bytes.surface, part, kPixelScaleNone);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            // For x = 0, y = 1 the base is 4 x 10 + 3 = 43, so the expected word is 0x2B2C2D2E.
            const uint32_t base = uint32_t((x + 4) * 10 + y * 3);
            // Element 0 is alpha, 1 red, 2 green, 3 blue.
            EXPECT_EQ(bytes.argb(x, y), base << 24 | (base + 1) << 16 | (base + 2) << 8 | (base + 3))
                << x << y;
        }
    // And back into a part of another surface: the pixels outside the part stay untouched.
    FloatTestSurface target(10, 2, kFloatTestFourFloat);
    // This part covers pixels 5 to 7 of the target, so its pixel x holds what came from pixel x +
    // 4 of the first surface.
    PixelSurface targetPart{};
    initPixelSurface(targetPart, 3, 2, target.surface.pitch, kFloatTestFourFloat, target.pixel(5, 0));
    convertPixels(targetPart, bytes.surface, kPixelScaleNone);
    EXPECT_FLOAT_EQ(target.element(5, 1, 1), float(4 * 10 + 3 + 1) / 255.0f);
    EXPECT_FLOAT_EQ(target.element(7, 1, 3), float(6 * 10 + 3 + 3) / 255.0f);
    const uint8_t untouched[16] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE,
                                   0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    // Pixel 8 is the first after the part and pixel 4 the last before it. A wrong step or row
    // length would overwrite one of them.
    EXPECT_EQ(std::memcmp(target.pixel(8, 0), untouched, 16), 0);
    EXPECT_EQ(std::memcmp(target.pixel(4, 1), untouched, 16), 0);
}

// One input value and the byte it must become in every channel.
struct FloatToByteCase {
    float value;
    uint8_t byte;
};

class FloatToByteTest : public testing::TestWithParam<FloatToByteCase> {};

// The same value goes into all channels, so multiplying the byte by 0x01010101 gives the whole
// expected word: 0.5 becomes 128 and 0x80808080. The intensity surface must give the same word,
// because its luminance is spread over red, green and blue and its alpha is taken from element 1.
TEST_P(FloatToByteTest, ColourAndIntensityChannelsAreClampedAndNanGivesZero) {
    const FloatToByteCase c = GetParam();
    EXPECT_EQ(floatChannelToByte(c.value), c.byte);
    FloatTestSurface colour(1, 1, kFloatTestFourFloat);
    for (int e = 0; e < 4; ++e)
        colour.setElement(0, 0, e, c.value);
    FloatTestSurface out(1, 1, kFloatTestArgb8888);
    convertPixels(out.surface, colour.surface, kPixelScaleNone);
    EXPECT_EQ(out.argb(0, 0), uint32_t(c.byte) * 0x01010101u);
    FloatTestSurface intensity(1, 1, kFloatTestIntensityFloat);
    intensity.setElement(0, 0, 0, c.value);
    intensity.setElement(0, 0, 1, c.value);
    convertPixels(out.surface, intensity.surface, kPixelScaleNone);
    EXPECT_EQ(out.argb(0, 0), uint32_t(c.byte) * 0x01010101u);
}

// 0.5 x 255 is 127.5 and must round up to 128. The huge and infinite values need the clamp before
// the cast, since converting a float that does not fit the integer type is undefined in C++. NaN
// is neither below 0 nor above 1, so plain range comparisons would let it through.
INSTANTIATE_TEST_SUITE_P(Table, FloatToByteTest,
                         testing::Values(FloatToByteCase{0.0f, 0}, FloatToByteCase{0.5f, 128},
                                         FloatToByteCase{1.0f, 255}, FloatToByteCase{-0.25f, 0},
                                         FloatToByteCase{2.0f, 255}, FloatToByteCase{1e30f, 255},
                                         FloatToByteCase{-1e30f, 0},
                                         FloatToByteCase{std::numeric_limits<float>::infinity(), 255},
                                         FloatToByteCase{-std::numeric_limits<float>::infinity(), 0},
                                         FloatToByteCase{std::numeric_limits<float>::quiet_NaN(), 0}));

// The source has three floats and no alpha. 0.2 x 255 is 51, or 0x33, and the alpha byte is filled
// with 0xFF. In the four-float layout alpha is element 0, so the colours move up by one element.
TEST(FloatPixelSurfaceTest, AMissingAlphaCountsAsFull) {
    FloatTestSurface rgb(1, 1, kFloatTestRgbFloat);
    rgb.setElement(0, 0, 0, 1.0f);
    rgb.setElement(0, 0, 1, 0.0f);
    rgb.setElement(0, 0, 2, 0.2f);
    FloatTestSurface bytes(1, 1, kFloatTestArgb8888);
    convertPixels(bytes.surface, rgb.surface, kPixelScaleNone);
    EXPECT_EQ(bytes.argb(0, 0), 0xFFFF0033u);
    FloatTestSurface four(1, 1, kFloatTestFourFloat);
    convertPixels(four.surface, rgb.surface, kPixelScaleNone);
    EXPECT_FLOAT_EQ(four.element(0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(four.element(0, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(four.element(0, 0, 3), 0.2f);
}

// ---- packed layouts through float and half surfaces ----

struct PackedRoundTripCase {
    // Becomes the suffix of the test name, where gtest accepts letters, digits and underscores and
    // wants each name to be different.
    const char* name;
    TextureFormat packed;
    TextureFormat element; // the float or half format in between
};

class PackedRoundTripTest : public testing::TestWithParam<PackedRoundTripCase> {};

// A half keeps 11 significant bits. Its steps just below 1 are 1/2048, much finer than the 1/255
// between neighbouring byte values, so rounding back finds the original byte. The 4-, 5- and 6-bit
// fields are coarser still.
TEST_P(PackedRoundTripTest, BytesComeBackUnchanged) {
    const PackedRoundTripCase c = GetParam();
    ImageView source;
    source.initWithStorage(7, 5, c.packed);
    // 37 is odd, so the pattern takes all 256 byte values before it repeats, and neighbouring
    // channels differ.
    for (int32_t i = 0; i < source.pitch * source.height; ++i)
        source.data[i] = uint8_t(i * 37 + 11);
    ImageView between, back;
    between.initWithStorage(7, 5, c.element);
    back.initWithStorage(7, 5, c.packed);
    between.copyFrom(source, kPixelScaleNone);
    back.copyFrom(between, kPixelScaleNone);
    // Only the pixel bytes of each row are compared, as the pitch may be longer than the row.
    // EXPECT rather than ASSERT lets the test run on to the releases below.
    for (int32_t y = 0; y < 5; ++y)
        EXPECT_EQ(std::memcmp(source.data + y * source.pitch, back.data + y * back.pitch,
                              size_t(rowBytesForFormat(7, c.packed))),
                  0)
            << "row " << y;
    // These are plain ImageView objects whose storage the test gives back by hand.
    source.releaseStorage();
    between.releaseStorage();
    back.releaseStorage();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PackedRoundTripTest,
    testing::Values(
        PackedRoundTripCase{"Argb8888Float", kTextureFormatA8R8G8B8, kTextureFormatA32R32G32B32Float},
        PackedRoundTripCase{"Rgba8888Float", kTextureFormatR8G8B8A8, kTextureFormatA32R32G32B32Float},
        PackedRoundTripCase{"Rgb888Half", kTextureFormatR8G8B8, kTextureFormatR16G16B16A16Half},
        PackedRoundTripCase{"Bgra8888Half", kTextureFormatB8G8R8A8, kTextureFormatR16G16B16A16Half},
        PackedRoundTripCase{"Argb4444Float", kTextureFormatA4R4G4B4, kTextureFormatA32R32G32B32Float},
        PackedRoundTripCase{"Rgb565Half", kTextureFormatR5G6B5, kTextureFormatR16G16B16A16Half}),
    [](const testing::TestParamInfo<PackedRoundTripCase>& info) { return info.param.name; });

// Three directions are checked: packed L8 into colour floats, colour floats into an intensity
// surface, and colour floats into packed L8. Only the second one applies the luminance weights.
TEST(FloatPixelSurfaceTest, IntensityAndColourMeetThroughTheLuminanceWeights) {
    // An L8 source holds only its blue slot: red and green, which it does not hold, read as full.
    FloatTestSurface grey(1, 1, kFloatTestL8);
    grey.pixel(0, 0)[0] = 200;
    FloatTestSurface colour(1, 1, kFloatTestFourFloat);
    convertPixels(colour.surface, grey.surface, kPixelScaleNone);
    EXPECT_FLOAT_EQ(colour.element(0, 0, 0), 1.0f);
    EXPECT_FLOAT_EQ(colour.element(0, 0, 1), 1.0f);
    EXPECT_FLOAT_EQ(colour.element(0, 0, 2), 1.0f);
    EXPECT_FLOAT_EQ(colour.element(0, 0, 3), 200.0f / 255.0f);

    // Alpha 0.5, red 1, green 0.5, blue 0.25. The channels differ so that a swapped weight changes
    // the sum.
    FloatTestSurface four(1, 1, kFloatTestFourFloat);
    four.setElement(0, 0, 0, 0.5f);
    four.setElement(0, 0, 1, 1.0f);
    four.setElement(0, 0, 2, 0.5f);
    four.setElement(0, 0, 3, 0.25f);
    FloatTestSurface intensity(1, 1, kFloatTestIntensityFloat);
    convertPixels(intensity.surface, four.surface, kPixelScaleNone);
    EXPECT_FLOAT_EQ(intensity.element(0, 0, 0),
                    1.0f * kLuminanceWeightRed + 0.5f * kLuminanceWeightGreen + 0.25f * kLuminanceWeightBlue);
    EXPECT_FLOAT_EQ(intensity.element(0, 0, 1), 0.5f);

    // A colour float source into L8 writes the blue byte into the one slot L8 has: pure red gives 0.
    FloatTestSurface red(1, 1, kFloatTestFourFloat);
    red.setElement(0, 0, 0, 1.0f);
    red.setElement(0, 0, 1, 1.0f);
    red.setElement(0, 0, 2, 0.0f);
    red.setElement(0, 0, 3, 0.0f);
    FloatTestSurface l8(1, 1, kFloatTestL8);
    // A value other than 0 goes in first, so the 0 expected below must have been written by the
    // conversion.
    l8.pixel(0, 0)[0] = 99;
    convertPixels(l8.surface, red.surface, kPixelScaleNone);
    EXPECT_EQ(l8.pixel(0, 0)[0], 0);
    // Only blue changes, and the L8 byte follows it: 0.5 gives 128, although red is still 1.
    red.setElement(0, 0, 3, 0.5f);
    convertPixels(l8.surface, red.surface, kPixelScaleNone);
    EXPECT_EQ(l8.pixel(0, 0)[0], 128);
}

TEST(FloatPixelSurfaceTest, HalvesBecomeFloatsExactlyAndHalfToHalfCopiesTheBits) {
    FloatTestSurface halves(2, 1, kFloatTestFourHalf);
    // 1/3 and 0.1 are rounded when stored as halves, 65504 is the largest finite half, and 1e-5
    // lies below the smallest normal half, about 6.1e-5.
    const float values[8] = {0.0f, 1.0f / 3.0f, 65504.0f, -2.5f, 0.1f, 1.0f, 1e-5f, 7.0f};
    for (int i = 0; i < 8; ++i)
        halves.setHalfElement(i / 4, 0, i % 4, values[i]);
    // A NaN with a payload survives a half-to-half copy bit for bit.
    const uint16_t nanBits = 0x7E01;
    // Two bytes into pixel 1 is its element 1, which replaces the 1.0 stored there.
    std::memcpy(halves.pixel(1, 0) + 2, &nanBits, 2);
    // This float layout is in R, G, B, A order like the halves, so element e corresponds to
    // element e.
    FloatTestSurface floats(2, 1, makePixelFormatDescriptor(128, 1, 2, 4, 8, kPixelFloatChannels));
    convertPixels(floats.surface, halves.surface, kPixelScaleNone);
    // The expected value is the rounded half, not 1/3 itself. Exact comparison is right here,
    // since every finite half is also a float.
    EXPECT_EQ(floats.element(0, 0, 1), float(Imath::half(1.0f / 3.0f)));
    EXPECT_EQ(floats.element(0, 0, 2), 65504.0f);
    EXPECT_EQ(floats.element(0, 0, 3), -2.5f);
    FloatTestSurface copy(2, 1, kFloatTestFourHalf);
    convertPixels(copy.surface, halves.surface, kPixelScaleNearest); // same size: no scaling
    // Both pixels are compared as 16 raw bytes. A float comparison would fail on the NaN, which is
    // not equal to itself, and could not tell whether its payload survived.
    EXPECT_EQ(std::memcmp(copy.pixel(0, 0), halves.pixel(0, 0), 16), 0);
    FloatTestSurface intensity(2, 1, kFloatTestIntensityHalf);
    FloatTestSurface intensityCopy(2, 1, kFloatTestIntensityHalf);
    std::memcpy(intensity.pixel(1, 0), &nanBits, 2);
    // Called directly here on the two-element layout; the copy above went through convertPixels
    // with four elements.
    convertHalfToHalf(intensityCopy.surface, intensity.surface);
    EXPECT_EQ(std::memcmp(intensityCopy.pixel(1, 0), &nanBits, 2), 0);
}

// ---- scaling ----

// The bilinear reference: the filtered positions of the converter, each float interpolated in double.
std::vector<float> floatTestReferenceScale(FloatTestSurface& source, int32_t width, int32_t height) {
    // The mapping gives a start and a step in 16.16 fixed point: the high half of a position is
    // the source pixel, the low half the weight of the next one. Since the reference takes its
    // positions from this function, the scale cases compare the filtering, while
    // AMagnifiedRowEndsOnTheLastSource pins the positions with fixed numbers.
    const PixelAxisMapping across = mapPixelAxis(source.surface.width, width, true);
    const PixelAxisMapping down = mapPixelAxis(source.surface.height, height, true);
    std::vector<float> out;
    for (int32_t j = 0; j < height; ++j) {
        const uint32_t y = down.start + uint32_t(j) * down.step;
        // Both rows are clamped to the last one. A position on or past it blends that row with
        // itself and reads nothing beyond the surface; the columns below do the same.
        const int32_t row = std::min(int32_t(y >> 16), source.surface.height - 1);
        const int32_t next = std::min(row + 1, source.surface.height - 1);
        const double fy = (y & 0xFFFF) / 65536.0;
        for (int32_t k = 0; k < width; ++k) {
            const uint32_t x = across.start + uint32_t(k) * across.step;
            const int32_t i = std::min(int32_t(x >> 16), source.surface.width - 1);
            const int32_t right = std::min(i + 1, source.surface.width - 1);
            const double fx = (x & 0xFFFF) / 65536.0;
            // Blends across in both rows first, then down between the two results. Elements are
            // appended pixel by pixel, so element e of (x, y) ends up at (y x width + x) x 4 + e,
            // the index the test uses.
            for (int e = 0; e < 4; ++e) {
                const double top = source.element(i, row, e) * (1 - fx) + source.element(right, row, e) * fx;
                const double bottom =
                    source.element(i, next, e) * (1 - fx) + source.element(right, next, e) * fx;
                out.push_back(float(top * (1 - fy) + bottom * fy));
            }
        }
    }
    return out;
}

// Source size, then destination size, in pixels.
struct FloatScaleCase {
    int32_t sourceWidth, sourceHeight, width, height;
};

class FloatScaleTest : public testing::TestWithParam<FloatScaleCase> {};

TEST_P(FloatScaleTest, FourFloatScalingMatchesTheBilinearReference) {
    const FloatScaleCase c = GetParam();
    FloatTestSurface source(c.sourceWidth, c.sourceHeight, kFloatTestFourFloat);
    // The values are sixteenths from 0 to 1, which floats hold exactly. The steps 7, 13 and 5 are
    // not multiples of 17, so adjacent columns, rows and elements differ and reading the wrong
    // neighbour shows.
    for (int32_t y = 0; y < c.sourceHeight; ++y)
        for (int32_t x = 0; x < c.sourceWidth; ++x)
            for (int e = 0; e < 4; ++e)
                source.setElement(x, y, e, float((x * 7 + y * 13 + e * 5) % 17) / 16.0f);
    FloatTestSurface destination(c.width, c.height, kFloatTestFourFloat);
    convertPixels(destination.surface, source.surface, kPixelScaleFiltered);
    const std::vector<float> expected = floatTestReferenceScale(source, c.width, c.height);
    for (int32_t y = 0; y < c.height; ++y)
        for (int32_t x = 0; x < c.width; ++x)
            for (int e = 0; e < 4; ++e)
                ASSERT_NEAR(destination.element(x, y, e), expected[size_t((y * c.width + x) * 4 + e)], 1e-5f)
                    << x << ", " << y << ", element " << e;
}

// The sizes cover enlarging, shrinking, both at once (5 to 2 across, 2 to 7 down), a single row,
// and a single pixel whose four neighbours are all itself.
INSTANTIATE_TEST_SUITE_P(Table, FloatScaleTest,
                         testing::Values(FloatScaleCase{2, 1, 4, 1}, FloatScaleCase{3, 3, 5, 4},
                                         FloatScaleCase{9, 6, 4, 3}, FloatScaleCase{1, 1, 3, 2},
                                         FloatScaleCase{5, 2, 2, 7}));

// The first and last destination pixels fall on the first and last source pixels, so the step is
// (2 - 1) / (4 - 1) = 1/3 of a source pixel. The looser tolerance allows for 1/3 having no exact
// 16-bit fraction, an error that adds up along the row.
TEST(FloatPixelSurfaceTest, AMagnifiedRowEndsOnTheLastSource) {
    FloatTestSurface source(2, 1, kFloatTestFourFloat);
    for (int e = 0; e < 4; ++e) {
        source.setElement(0, 0, e, 0.0f);
        source.setElement(1, 0, e, 1.0f);
    }
    FloatTestSurface destination(4, 1, kFloatTestFourFloat);
    scaleFloatPixelsBilinear(destination.surface, source.surface);
    EXPECT_FLOAT_EQ(destination.element(0, 0, 2), 0.0f);
    EXPECT_NEAR(destination.element(1, 0, 2), 1.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(destination.element(2, 0, 2), 2.0f / 3.0f, 1e-4f);
    EXPECT_NEAR(destination.element(3, 0, 2), 1.0f, 1e-4f);
}

TEST(FloatPixelSurfaceTest, APackedSourceIsConvertedThenScaledIntoAFloatDestination) {
    FloatTestSurface packed(3, 2, kFloatTestArgb8888);
    // 24 bytes are 3 x 2 pixels of four bytes, and the largest value, 230, does not wrap.
    for (int32_t i = 0; i < 24; ++i)
        packed.bytes[size_t(i)] = uint8_t(i * 10);
    FloatTestSurface floats(3, 2, kFloatTestFourFloat);
    convertPixels(floats.surface, packed.surface, kPixelScaleNone);
    FloatTestSurface expected(5, 5, kFloatTestFourFloat), scaled(5, 5, kFloatTestFourFloat);
    scaleFloatPixelsBilinear(expected.surface, floats.surface);
    convertPixels(scaled.surface, packed.surface, kPixelScaleFiltered);
    // Equality to the byte holds because both routes convert first and then scale the same floats.
    EXPECT_EQ(scaled.bytes, expected.bytes);
    // And a float source scaled into a packed destination: scaled first, then converted.
    FloatTestSurface bytes(5, 5, kFloatTestArgb8888), expectedBytes(5, 5, kFloatTestArgb8888);
    // In this direction the filtering is done in floats and the rounding to bytes comes last.
    // Converting first would round before the blend and could give other bytes.
    convertPixels(bytes.surface, floats.surface, kPixelScaleFiltered);
    convertPixels(expectedBytes.surface, expected.surface, kPixelScaleNone);
    EXPECT_EQ(bytes.bytes, expectedBytes.bytes);
}

// Each call asks for 2 x 2 into 3 x 3, so scaling cannot be avoided. Refused are half to half,
// half to float, float to half, four floats to three, packed to half and half to packed. A
// destination shared by several calls must survive all of them.
TEST(FloatPixelSurfaceTest, RefusedScalingsLeaveTheDestinationUnchanged) {
    FloatTestSurface halfSource(2, 2, kFloatTestFourHalf), halfDestination(3, 3, kFloatTestFourHalf);
    FloatTestSurface floatSource(2, 2, kFloatTestFourFloat), floatDestination(3, 3, kFloatTestFourFloat);
    FloatTestSurface rgbDestination(3, 3, kFloatTestRgbFloat), packed(2, 2, kFloatTestArgb8888),
        packedDestination(3, 3, kFloatTestArgb8888);
    // The snapshots are taken before the first call, so one comparison at the end covers every
    // call on that destination.
    const std::vector<uint8_t> halfBefore = halfDestination.bytes, floatBefore = floatDestination.bytes;
    const std::vector<uint8_t> rgbBefore = rgbDestination.bytes, packedBefore = packedDestination.bytes;
    convertPixels(halfDestination.surface, halfSource.surface, kPixelScaleFiltered);
    convertPixels(floatDestination.surface, halfSource.surface, kPixelScaleFiltered);
    convertPixels(halfDestination.surface, floatSource.surface, kPixelScaleNearest);
    convertPixels(rgbDestination.surface, floatSource.surface, kPixelScaleFiltered);
    convertPixels(halfDestination.surface, packed.surface, kPixelScaleFiltered);
    convertPixels(packedDestination.surface, halfSource.surface, kPixelScaleFiltered);
    EXPECT_EQ(halfDestination.bytes, halfBefore);
    EXPECT_EQ(floatDestination.bytes, floatBefore);
    EXPECT_EQ(rgbDestination.bytes, rgbBefore);
    EXPECT_EQ(packedDestination.bytes, packedBefore);
}

// Rounding to 8 bits and then to 5 or 6 can differ from rounding once, so the direct result must
// equal the two conversions made by hand.
TEST(FloatPixelSurfaceTest, AFloatSurfaceReachesRgb565ThroughArgb8888) {
    FloatTestSurface source(2, 2, kFloatTestFourFloat);
    // Index i unpacks into a pixel and an element: i = 13 is pixel (1, 1), element 1. The values
    // rise evenly from 0 to 1.
    for (int32_t i = 0; i < 16; ++i)
        source.setElement(i / 4 % 2, i / 8, i % 4, float(i) / 15.0f);
    FloatTestSurface direct(2, 2, kFloatTestRgb565), bytes(2, 2, kFloatTestArgb8888),
        expected(2, 2, kFloatTestRgb565);
    convertPixels(direct.surface, source.surface, kPixelScaleNone);
    convertPixels(bytes.surface, source.surface, kPixelScaleNone);
    convertPixels(expected.surface, bytes.surface, kPixelScaleNone);
    EXPECT_EQ(direct.bytes, expected.bytes);
}

// ---- fills ----

TEST(FloatPixelSurfaceTest, FillsWriteOnlyTheMaskedElements) {
    FloatTestSurface four(2, 2, kFloatTestFourFloat);
    // -1 lies outside the range a fill can produce, so an element that still holds it was not
    // written.
    for (int32_t i = 0; i < 16; ++i)
        four.setElement(i / 4 % 2, i / 8, i % 4, -1.0f);
    // Red 255, green 0, blue 51, alpha 102 as ARGB8888.
    fillPixelSurface(four.surface, 0x66FF0033u, kPixelFillColour);
    EXPECT_FLOAT_EQ(four.element(1, 1, 0), -1.0f);
    EXPECT_FLOAT_EQ(four.element(1, 1, 1), 1.0f);
    EXPECT_FLOAT_EQ(four.element(1, 1, 2), 0.0f);
    EXPECT_FLOAT_EQ(four.element(1, 1, 3), 0.2f);
    // 0x66 is 102, and 102 / 255 = 0.4 lands in element 0, the alpha of this layout. Red keeps the
    // 1.0 of the colour fill.
    fillPixelSurface(four.surface, 0x66000000u, kPixelFillAlpha);
    EXPECT_FLOAT_EQ(four.element(0, 1, 0), 0.4f);
    EXPECT_FLOAT_EQ(four.element(0, 1, 1), 1.0f);
    const std::vector<uint8_t> before = four.bytes;
    // With no mask bit set nothing may be written, whatever the colour says.
    fillPixelSurface(four.surface, 0x12345678u, 0);
    EXPECT_EQ(four.bytes, before);

    FloatTestSurface intensity(1, 1, kFloatTestIntensityHalf);
    intensity.setHalfElement(0, 0, 1, 0.75f);
    // The colour has alpha 0, so a fill that ignored the mask would replace the 0.75 by 0. White
    // turns into the sum of the three weights, compared with a tolerance because it is stored as a
    // half. 0.75 is exact in a half.
    fillPixelSurface(intensity.surface, 0x00FFFFFFu, kPixelFillColour);
    EXPECT_NEAR(float(intensity.halfElement(0, 0, 0)),
                kLuminanceWeightRed + kLuminanceWeightGreen + kLuminanceWeightBlue, 1e-3f);
    EXPECT_EQ(float(intensity.halfElement(0, 0, 1)), 0.75f);
}

} // namespace
} // namespace vireo
