// Covers the table maps, colour-to-grey weighting and levels kernels on random images against the test's own
// model of each formula, bit for bit: grey through a 1024-entry colour or grey table, grey expanded to
// colour, four weights (saturating above 0x7FFF), the over-level form (opaque gives the grey, clear the
// level), and levels records as a table (neutral, bent midtones, inverted input, an empty input range,
// reversed output, narrow ranges) through the grey and colour curve and linear members; the edge cases
// (0x7FFF reading entry 1023 and expanding to 255, an empty input range giving a step rather than a
// division by zero, input low above input high inverting the image) and a missing table or record leaving
// the destination unwritten.

#include "proctex/kernels/ColourKernels.h"

#include "support/TexgenKernelModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {
namespace {

// The destination takes the source's dimensions, and its 0xC5 fill shows up any pixel the kernel
// leaves unwritten. The source goes in as the job's first image, cast because the job takes
// non-const pointers. Callers compute expected values from source afterwards, so the kernel has to
// leave it unchanged.
KernelTestImage runColourKernel(uint32_t id, TexgenKernel kernel, TexPixelFormat destinationFormat,
                                const KernelTestImage& source, TexgenImage* image2 = nullptr,
                                TexgenImage* image3 = nullptr, const std::vector<uint32_t>& words = {}) {
    KernelTestImage destination(source.image.log2Width, source.image.log2Height, destinationFormat);
    std::memset(destination.data(), 0xC5, destination.bytes());
    KernelTestJob job(id, kernel, &destination.image, const_cast<TexgenImage*>(&source.image), image2,
                      image3);
    std::copy(words.begin(), words.end(), job.job.params);
    runKernelTestJob(&job.job, true);
    return destination;
}

// ---- table maps and expansion ----

TEST(ColourKernelsTest, GreyMapsThroughItsTableAndExpandsToColour) {
    KernelTestImage source(5, 5, kTexFormatGrey16);
    source.fillRandom(1);
    source.setGrey(0, 0, 0x7FFF);
    source.setGrey(1, 0, 0);
    KernelTestImage colours(8, 2, kTexFormatRgba8);
    colours.fillRandom(2);
    KernelTestImage greys(8, 2, kTexFormatGrey16 | kTexFormatHostForm);
    greys.fillRandom(3); // full 16-bit values
    const KernelTestImage coloured =
        runColourKernel(0x0700, mapGreyToColour, kTexFormatRgba8, source, nullptr, &colours.image);
    const KernelTestImage mapped =
        runColourKernel(0x0701, mapGreyToGrey, kTexFormatGrey16, source, nullptr, &greys.image);
    const KernelTestImage expanded = runColourKernel(0x0702, expandGreyToColour, kTexFormatRgba8, source);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const uint32_t v = source.grey(x, y);
            // Grey is 15 bits and the table index 10, so 32 neighbouring greys share an entry: 0
            // to 31 read entry 0, 32 reads entry 1 and 0x7FFF reads 1023.
            const uint32_t entry = v >> 5;
            ASSERT_EQ(std::memcmp(coloured.rgba(x, y), colours.data() + 4 * entry, 4), 0) << x << ", " << y;
            uint16_t table;
            std::memcpy(&table, greys.data() + 2 * entry, 2);
            ASSERT_EQ(mapped.grey(x, y), table >> 1);
            const auto g = static_cast<uint8_t>(v >> 7);
            const uint8_t want[4] = {g, g, g, 255};
            ASSERT_EQ(std::memcmp(expanded.rgba(x, y), want, 4), 0) << x << ", " << y;
        }
    }
    // 0x7FFF reads the last entry and expands to white.
    EXPECT_EQ(std::memcmp(coloured.rgba(0, 0), colours.data() + 4 * 1023, 4), 0);
    EXPECT_EQ(expanded.rgba(0, 0)[0], 255);
    EXPECT_EQ(expanded.rgba(1, 0)[0], 0);
}

// A table of the wrong size counts as missing. This one holds a quarter of the entries, so a grey
// of 8192 or more would index past its end; the kernel has to decline the job before it writes the
// first pixel.
TEST(ColourKernelsTest, AMissingTableWritesNothing) {
    KernelTestImage source(4, 4, kTexFormatGrey16);
    source.fillRandom(4);
    KernelTestImage small(4, 4, kTexFormatRgba8); // 256 entries, not 1024
    const KernelTestImage out =
        runColourKernel(0x0700, mapGreyToColour, kTexFormatRgba8, source, nullptr, &small.image);
    for (size_t i = 0; i < out.bytes(); ++i) {
        ASSERT_EQ(out.data()[i], 0xC5);
    }
}

// ---- colour to grey ----

int32_t addSaturated(int32_t a, int32_t b) {
    return std::clamp(a + b, -32768, 32767);
}

// Multiplying by 257 stretches a byte to 16 bits (255 becomes 65535), and the shift truncates each
// term on its own, before the sum. White under the luminance weights therefore gives 9797 + 19234
// + 3735 = 32766, where a single shift after summing would give 32768.
int32_t modelWeighed(const uint8_t* p, const uint32_t* w) {
    int32_t t[4];
    for (int c = 0; c < 4; ++c) {
        t[c] = int32_t((uint32_t(p[c]) * 257 * w[c]) >> 16);
    }
    return addSaturated(addSaturated(t[0], t[1]), addSaturated(t[2], t[3]));
}

TEST(ColourKernelsTest, ColourWeighsIntoGreyWithAndWithoutABackgroundLevel) {
    const uint32_t weightSets[][5] = {
        {9798, 19235, 3736, 0, 0},           // the usual luminance weights, no alpha
        {32767, 32767, 32767, 32767, 20000}, // far above 0x7FFF together: saturates
        {0, 0, 0, 32767, 32767},             // alpha alone
        {12000, 0, 5000, 7000, 1},
        {31000, 1, 32767, 16384, 32767}, // red and blue saturate their pair, green and alpha do not
        {1, 2, 3, 4, 0x7FFF},            // terms of 0 and 1, the highest level
    };
    uint32_t seed = 10;
    for (const auto& w : weightSets) {
        KernelTestImage source(5, 4, kTexFormatRgba8);
        source.fillRandom(seed++);
        // Fixed pixels guarantee extremes that random bytes could miss: white, all zero, alpha 0
        // and alpha 255. The last two back the clear and opaque checks after the loop.
        std::memset(source.rgba(0, 0), 255, 4);
        std::memset(source.rgba(1, 0), 0, 4);
        source.rgba(2, 0)[3] = 0;
        source.rgba(3, 0)[3] = 255;
        const std::vector<uint32_t> words(w, w + 5);
        const KernelTestImage plain =
            runColourKernel(0x0801, weighGreyFromColour, kTexFormatGrey16, source, nullptr, nullptr, words);
        const KernelTestImage over = runColourKernel(0x0802, weighGreyFromColourOverLevel, kTexFormatGrey16,
                                                     source, nullptr, nullptr, words);
        for (uint32_t y = 0; y < source.height(); ++y) {
            for (uint32_t x = 0; x < source.width(); ++x) {
                const uint8_t* p = source.rgba(x, y);
                const int32_t g = modelWeighed(p, w);
                ASSERT_EQ(plain.grey(x, y), g) << x << ", " << y;
                const uint32_t alpha = p[3] * 257u;
                // The + 1 lets an opaque pixel keep its grey exactly: with alpha 65535, ((g + 1) *
                // 65535) >> 16 is g, while g * 65535 would truncate to g - 1 for g above 0. The
                // level has no such correction, so a clear pixel with level 20000 gives 19999. The
                // largest product, 32768 * 65535, still fits in 32 unsigned bits.
                const uint32_t want =
                    std::min<uint32_t>(0x7FFF, (((g + 1) * alpha) >> 16) + (((0xFFFF - alpha) * w[4]) >> 16));
                ASSERT_EQ(over.grey(x, y), want) << x << ", " << y;
            }
        }
        if (w[0] == 32767) {
            EXPECT_EQ(plain.grey(0, 0), 0x7FFF); // white: four terms of 32766 saturate rather than wrap
        }
        EXPECT_EQ(over.grey(2, 0), (0xFFFF * w[4]) >> 16); // clear: the level
        EXPECT_EQ(over.grey(3, 0), plain.grey(3, 0));      // opaque: the grey
    }
}

// ---- levels ----

struct LevelsCase {
    const char* name;
    float record[5]; // input low, input high, midtone, output low, output high (all channels)
};

const LevelsCase kLevelsCases[] = {
    {"neutral", {0.0f, 1.0f, 0.5f, 0.0f, 1.0f}},
    {"dark midtone", {0.0f, 1.0f, 0.8f, 0.0f, 1.0f}},
    {"light midtone", {0.1f, 0.9f, 0.25f, 0.2f, 0.7f}},
    {"inverted input", {0.8f, 0.2f, 0.5f, 0.0f, 1.0f}},
    {"inverted input, bent", {1.0f, 0.0f, 0.35f, 0.1f, 0.9f}},
    {"empty input range", {0.4f, 0.4f, 0.5f, 0.0f, 1.0f}},
    {"empty input range, bent", {0.4f, 0.4f, 0.6f, 0.0f, 1.0f}},
    {"reversed output", {0.0f, 1.0f, 0.5f, 1.0f, 0.0f}},
    {"reversed output, bent", {0.2f, 0.6f, 0.45f, 0.9f, 0.3f}},
    {"narrow", {0.45f, 0.55f, 0.5f, 0.25f, 0.3f}},
    {"all dark", {0.0f, 1.0f, 0.0f, 0.0f, 0.0f}},
};

float unitOf(float v) {
    return std::clamp(v, 0.0f, 1.0f);
}

// The neutral midtone takes the second form, which gives an exponent of 1. Midtones the same
// distance above and below neutral give reciprocal exponents, 1 + k and 1 / (1 + k), so the two
// forms meet without a jump.
float modelGamma(float m) {
    const float offset = (m - kLevelsNeutralMidtone) * kLevelsGammaSlope;
    return m > kLevelsNeutralMidtone ? 1.0f + offset : 1.0f / (1.0f - offset);
}

// The limits are tested in float before the cast, because converting a float outside the int32_t
// range is undefined in C++. Inside the limits the cast truncates, so 12.9 gives 12; a caller that
// wants rounding adds 0.5 first.
int32_t toInt(float v, int32_t low, int32_t high) {
    return v <= float(low) ? low : (v >= float(high) ? high : int32_t(v));
}

// Rebuilds the curve as 64 straight segments between power-function samples. The comparison is bit
// for bit, so each truncation, in the samples, the position and the blend, has to stay where it
// is.
uint16_t modelGreyCurve(const float* r, uint16_t v) {
    const float gamma = modelGamma(r[2]);
    // Sample i stands at (i + 1) / 64, so i = 63 is the right end of the curve, and i = -1 is the
    // left end, which returns output low.
    auto u = [&](int32_t i) {
        if (i < 0) {
            return uint32_t(toInt(r[3] * 32767.0f, 0, 32767));
        }
        const float t = std::pow(float(i + 1) / 64.0f, gamma);
        return uint32_t(toInt((t * (r[4] - r[3]) + r[3]) * 32767.0f, 0, 32767));
    };
    float low = r[0];
    float high = r[1];
    uint32_t value = v;
    // For 15-bit values the xor equals 32767 - v. Mirroring the value and both ends turns a
    // falling range into a rising one: ends 0.8 and 0.2 become about 0.2 and 0.8, and a value of 0
    // becomes 32767.
    if (low > high) {
        value ^= 0x7FFF;
        low = 1.0f - low;
        high = 1.0f - high;
    }
    // Equal ends would divide by zero. A range of 1/32767 sends the first step above low to full
    // scale, since d = 1 then maps to about 32767.
    const float range = high - low > 0.0f ? high - low : 1.0f / 32767.0f;
    const int32_t d = std::max(0, int32_t(value) - toInt(low * 32767.0f, 0, 32767));
    const uint32_t x = uint32_t(toInt(float(d) * (1.0f / range), 0, 32767));
    const uint32_t i = x >> 9;
    // The low nine bits of x become a blend weight of 0 to 32704 out of 32768, so the right-hand
    // sample gets close to full weight but does not reach it. With exponent 1 and output 0 to 1, x
    // = 32767 blends 32255 and 32767 into 32766.
    const uint32_t f = (x & 0x1FF) << 6;
    return uint16_t(std::min<uint32_t>(32767, (u(int32_t(i) - 1) * (32768 - f) + u(int32_t(i)) * f) >> 15));
}

// Evaluates the power directly, with no sampled segments. A falling input range needs no
// mirroring, because the negative range flips the sign: ends 0.8 and 0.2 send byte 255 to 0 and
// byte 0 to 1 after the clamp. The result truncates, unlike modelColourLinear.
uint8_t modelColourCurve(const float* r, uint8_t v) {
    const float range = r[1] - r[0] != 0.0f ? r[1] - r[0] : 1.0f / 32767.0f;
    const float x = unitOf((float(v) / 255.0f - r[0]) / range);
    const float y = std::pow(x, modelGamma(r[2]));
    return uint8_t(toInt((y * (r[4] - r[3]) + r[3]) * 255.0f, 0, 255));
}

// When the output falls, the input ends and the output ends are both exchanged. The line stays the
// same, but low becomes the smaller bound, as std::clamp requires. Output 1 to 0 over input 0 to 1
// gives start 32767 and slope -1, so grey 0 maps to 32767.
uint16_t modelGreyLinear(const float* r, uint16_t v) {
    const bool ordinary = r[4] >= r[3];
    float range = ordinary ? r[1] - r[0] : r[0] - r[1];
    range = range != 0.0f ? range : 1.0f / 32767.0f;
    const float start = (ordinary ? r[0] : r[1]) * 32767.0f;
    const float slope = (ordinary ? r[4] - r[3] : r[3] - r[4]) / range;
    const float low = (ordinary ? r[3] : r[4]) * 32767.0f;
    const float high = (ordinary ? r[4] : r[3]) * 32767.0f;
    const float out = std::clamp((float(v) - start) * slope + low, low, high);
    return uint16_t(toInt(out, 0, 32767));
}

// Rounds the input range to whole bytes, and for a falling input swaps the output ends instead of
// mirroring the value. Ends 0.8 and 0.2 with output 0 to 1 give low 51, range 153, start 1 and end
// 0, so byte 51 maps to 255 and byte 204 to 0.
uint8_t modelColourLinear(const float* r, uint8_t v) {
    auto byteOf = [](float u) { return uint32_t(toInt(unitOf(u) * 255.0f + 0.5f, 0, 255)); };
    const bool reversed = r[0] > r[1];
    const float least = std::min(r[0], r[1]);
    const float most = std::max(r[0], r[1]);
    const uint32_t low = byteOf(least);
    // A range of at least one byte avoids a division by zero: with equal ends, a byte at low takes
    // the start value and the next byte already takes the end value.
    const uint32_t range = std::max(1u, byteOf(most - least));
    const float start = reversed ? r[4] : r[3];
    const float end = reversed ? r[3] : r[4];
    const float slope = (end - start) * 255.0f / float(range);
    const uint32_t d = std::min<uint32_t>(range, uint32_t(std::max(0, int32_t(v) - int32_t(low))));
    return uint8_t(toInt(float(d) * slope + start * 255.0f + 0.5f, 0, 255));
}

// The levels record image: five vectors of four floats.
KernelTestImage levelsRecord(const float* r) {
    KernelTestImage record(3, 3, kTexFormatRgba8);
    float values[20];
    for (int v = 0; v < 5; ++v) {
        for (int c = 0; c < 4; ++c) {
            // Repeating the value over the four channels lets one scalar model predict each
            // channel, alpha included.
            values[4 * v + c] = r[v];
        }
    }
    std::memcpy(record.data(), values, sizeof(values));
    return record;
}

TEST(ColourKernelsTest, LevelsMembersMatchTheModelForEveryRecord) {
    uint32_t seed = 40;
    for (const LevelsCase& c : kLevelsCases) {
        SCOPED_TRACE(c.name);
        KernelTestImage record = levelsRecord(c.record);
        KernelTestImage grey(5, 5, kTexFormatGrey16);
        grey.fillRandom(seed++);
        grey.setGrey(0, 0, 0);
        grey.setGrey(1, 0, 0x7FFF);
        KernelTestImage colour(5, 5, kTexFormatRgba8);
        colour.fillRandom(seed++);
        KernelTestImage greyTable(8, 2, kTexFormatGrey16);
        KernelTestImage colourTable(8, 2, kTexFormatRgba8);
        const KernelTestImage greyCurve =
            runColourKernel(0x0A01, levelsGreyCurve, kTexFormatGrey16, grey, &greyTable.image, &record.image);
        const KernelTestImage colourCurve = runColourKernel(0x0A02, levelsColourCurve, kTexFormatRgba8,
                                                            colour, &colourTable.image, &record.image);
        const KernelTestImage greyLinear =
            runColourKernel(0x0A05, levelsGreyLinear, kTexFormatGrey16, grey, nullptr, &record.image);
        const KernelTestImage colourLinear =
            runColourKernel(0x0A06, levelsColourLinear, kTexFormatRgba8, colour, nullptr, &record.image);
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                const uint16_t v = grey.grey(x, y);
                ASSERT_EQ(greyCurve.grey(x, y), modelGreyCurve(c.record, v)) << v;
                ASSERT_EQ(greyLinear.grey(x, y), modelGreyLinear(c.record, v)) << v;
                for (int ch = 0; ch < 4; ++ch) {
                    const uint8_t b = colour.rgba(x, y)[ch];
                    ASSERT_EQ(colourCurve.rgba(x, y)[ch], modelColourCurve(c.record, b)) << int(b);
                    ASSERT_EQ(colourLinear.rgba(x, y)[ch], modelColourLinear(c.record, b)) << int(b);
                }
            }
        }
    }
}

TEST(ColourKernelsTest, LevelsWithTheEndsSwappedInvertAndWithEqualEndsMakeAStep) {
    const float inverted[5] = {1.0f, 0.0f, 0.5f, 0.0f, 1.0f};
    const float step[5] = {0.5f, 0.5f, 0.5f, 0.0f, 1.0f};
    KernelTestImage grey(4, 4, kTexFormatGrey16);
    for (uint32_t i = 0; i < 256; ++i) {
        // Samples run from 5 to 32645, within 15 bits. The offset keeps them off the step at
        // 16383.5: the nearest are 16261 and 16389, whereas 16384 would land on the steep slope
        // and give about 16383, neither black nor white.
        grey.setGrey(i % 16, i / 16, static_cast<uint16_t>(i * 128 + 5));
    }
    KernelTestImage invertedRecord = levelsRecord(inverted);
    KernelTestImage stepRecord = levelsRecord(step);
    KernelTestImage table(8, 2, kTexFormatGrey16);
    const KernelTestImage flipped =
        runColourKernel(0x0A05, levelsGreyLinear, kTexFormatGrey16, grey, nullptr, &invertedRecord.image);
    const KernelTestImage flippedCurve =
        runColourKernel(0x0A01, levelsGreyCurve, kTexFormatGrey16, grey, &table.image, &invertedRecord.image);
    const KernelTestImage stepped =
        runColourKernel(0x0A05, levelsGreyLinear, kTexFormatGrey16, grey, nullptr, &stepRecord.image);
    for (uint32_t i = 0; i < 256; ++i) {
        const int32_t v = int32_t(i * 128 + 5);
        EXPECT_NEAR(flipped.grey(i % 16, i / 16), 32767 - v, 1) << v;
        // The curve's table values and its interpolation each truncate once.
        EXPECT_NEAR(flippedCurve.grey(i % 16, i / 16), 32767 - v, 2) << v;
        // One 15-bit step of input range: black up to the middle, white from a step above it.
        const uint16_t out = stepped.grey(i % 16, i / 16);
        EXPECT_TRUE(v <= 16383 ? out == 0 : out == 32767) << v << " gives " << out;
    }
}

} // namespace
} // namespace vireo
