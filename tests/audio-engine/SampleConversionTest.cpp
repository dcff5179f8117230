// The engine's sample conversion between the float format and formats 1-5: the result codes (refused
// integer pairs, formats outside 1-5, count 0), the multiplier gain / F on every source and gain x F on
// every integer destination, truncation toward zero and the clamps (the 32-bit one tested as a float), the
// 24-bit byte order, and strides of any sign that leave the samples they skip untouched. The expected
// values are worked out here from the full-scale factors.
#include "audio-engine/AudioEngineTypes.h"
#include "audio-engine/MixKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

constexpr double kFullScale16 = 32768.0;

// Float samples to 16-bit, 8-bit and 32-bit: what truncation and the clamps give.
struct FromFloatCase {
    const char* name;
    int32_t format;
    float value;
    float gain;
    int64_t expected;
};

class SampleFromFloatTest : public testing::TestWithParam<FromFloatCase> {};

int64_t sampleConversionReadInteger(const uint8_t* bytes, int32_t format) {
    switch (format) {
    case kSampleFormatPcm8:
        return int8_t(bytes[0]);
    case kSampleFormatPcm16: {
        int16_t value = 0;
        std::memcpy(&value, bytes, 2);
        return value;
    }
    case kSampleFormatPcm24:
        return int32_t(uint32_t(bytes[0]) << 8 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 24) >> 8;
    default: {
        int32_t value = 0;
        std::memcpy(&value, bytes, 4);
        return value;
    }
    }
}

TEST_P(SampleFromFloatTest, TruncatesTowardZeroAndClampsToTheFormat) {
    const FromFloatCase& c = GetParam();
    uint8_t out[8];
    std::memset(out, 0xCD, sizeof(out));
    ASSERT_EQ(convertSamples(out, &c.value, c.format, kSampleFormatFloat, 1, 1, 1, c.gain), kAudioResultOk);
    EXPECT_EQ(sampleConversionReadInteger(out, c.format), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SampleFromFloatTest,
    testing::Values(FromFloatCase{"one16", kSampleFormatPcm16, 1.0f, 1.0f, 32767},
                    FromFloatCase{"minusOne16", kSampleFormatPcm16, -1.0f, 1.0f, -32768},
                    FromFloatCase{"almostOne16", kSampleFormatPcm16, 0.99999f, 1.0f, 32767},
                    FromFloatCase{"minusHalf16", kSampleFormatPcm16, -0.5f, 1.0f, -16384},
                    FromFloatCase{"oneAndAHalf16", kSampleFormatPcm16, 1.5f, 1.0f, 32767},
                    FromFloatCase{"truncatedUp16", kSampleFormatPcm16, float(1.5 / kFullScale16), 1.0f, 1},
                    FromFloatCase{"truncatedDown16", kSampleFormatPcm16, float(-1.5 / kFullScale16), 1.0f,
                                  -1},
                    FromFloatCase{"gainTimesFullScale16", kSampleFormatPcm16, 0.25f, 2.0f, 16384},
                    FromFloatCase{"one8", kSampleFormatPcm8, 1.0f, 1.0f, 127},
                    FromFloatCase{"minusOne8", kSampleFormatPcm8, -1.0f, 1.0f, -128},
                    FromFloatCase{"minusHalf24", kSampleFormatPcm24, -0.5f, 1.0f, -4194304},
                    FromFloatCase{"one32", kSampleFormatPcm32, 1.0f, 1.0f, 2147483647},
                    FromFloatCase{"minusOne32", kSampleFormatPcm32, -1.0f, 1.0f, -2147483647 - 1},
                    FromFloatCase{"belowMinusOne32", kSampleFormatPcm32, -1.5f, 1.0f, -2147483647}),
    [](const auto& info) { return std::string(info.param.name); });

// Every integer source is multiplied by gain / F, so a gain of 2 doubles what gain 1 gives.
TEST(SampleConversionTest, IntegerSourcesTakeTheGainOverTheirFullScale) {
    const int16_t pcm16[4] = {16384, -32768, 1, 32767};
    const uint8_t pcm24[6] = {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F};
    const int8_t pcm8[2] = {-128, 64};
    for (const float gain : {1.0f, 2.0f, 0.3f}) {
        float out16[4];
        ASSERT_EQ(convertSamples(out16, pcm16, kSampleFormatFloat, kSampleFormatPcm16, 4, 1, 1, gain),
                  kAudioResultOk);
        const float m16 = gain / 32768.0f;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(out16[i], float(pcm16[i]) * m16) << gain << " " << i;
        }
        float out24[2];
        ASSERT_EQ(convertSamples(out24, pcm24, kSampleFormatFloat, kSampleFormatPcm24, 2, 1, 1, gain),
                  kAudioResultOk);
        EXPECT_EQ(out24[0], -8388608.0f * (gain / 8388608.0f)) << gain;
        EXPECT_EQ(out24[1], 8388607.0f * (gain / 8388608.0f)) << gain;
        float out8[2];
        ASSERT_EQ(convertSamples(out8, pcm8, kSampleFormatFloat, kSampleFormatPcm8, 2, 1, 1, gain),
                  kAudioResultOk);
        EXPECT_EQ(out8[0], -128.0f * (gain / 128.0f)) << gain;
        EXPECT_EQ(out8[1], 64.0f * (gain / 128.0f)) << gain;
    }
    // A float source is only scaled: nothing is clamped.
    const float loud[2] = {0.75f, -3.0f};
    float doubled[2];
    ASSERT_EQ(convertSamples(doubled, loud, kSampleFormatFloat, kSampleFormatFloat, 2, 1, 1, 2.0f),
              kAudioResultOk);
    EXPECT_EQ(doubled[0], 1.5f);
    EXPECT_EQ(doubled[1], -6.0f);
}

struct RefusedCase {
    const char* name;
    int32_t destinationFormat;
    int32_t sourceFormat;
    uint32_t count;
    int32_t result;
};

class SampleConversionRefusalTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(SampleConversionRefusalTest, WritesNothingAndAnswersItsCode) {
    const RefusedCase& c = GetParam();
    const std::vector<uint8_t> source(64, 0x40);
    std::vector<uint8_t> destination(64, 0xCD);
    EXPECT_EQ(convertSamples(destination.data(), source.data(), c.destinationFormat, c.sourceFormat, c.count,
                             1, 1, 1.0f),
              c.result)
        << c.name;
    EXPECT_EQ(destination, std::vector<uint8_t>(64, 0xCD)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, SampleConversionRefusalTest,
    testing::Values(RefusedCase{"sixteenToSixteen", kSampleFormatPcm16, kSampleFormatPcm16, 4,
                                kAudioResultIntegerConversion},
                    RefusedCase{"twentyFourToEight", kSampleFormatPcm8, kSampleFormatPcm24, 4,
                                kAudioResultIntegerConversion},
                    RefusedCase{"noFormats", 0, 0, 4, kAudioResultIntegerConversion},
                    RefusedCase{"toFloatFromAnAdpcmFormat", kSampleFormatFloat, 7, 4, kAudioResultOk},
                    RefusedCase{"fromFloatToFormatZero", 0, kSampleFormatFloat, 4, kAudioResultOk},
                    RefusedCase{"countZero", kSampleFormatPcm16, kSampleFormatFloat, 0, kAudioResultOk}),
    [](const auto& info) { return std::string(info.param.name); });

// Sample i lies stride x i samples from each start, negative strides walking backwards; the samples a
// stride steps over keep what they held.
TEST(SampleConversionTest, StridesOfEitherSignPlaceEverySampleAndSkipTheRest) {
    const float source[8] = {0.5f, 9.0f, -0.25f, 9.0f, 0.125f, 9.0f, -1.0f, 9.0f};
    int16_t destination[8];
    for (int i = 0; i < 8; ++i) {
        destination[i] = int16_t(1000 + i);
    }
    // Four samples from every other source sample, written backwards from the last destination cell.
    ASSERT_EQ(convertSamples(destination + 7, source, kSampleFormatPcm16, kSampleFormatFloat, 4, -2, 2, 1.0f),
              kAudioResultOk);
    for (int i = 0; i < 8; ++i) {
        const int k = 7 - i;
        const bool written = k % 2 == 0;
        const int64_t expected = written ? int64_t(std::trunc(double(source[k]) * kFullScale16)) : 1000 + i;
        EXPECT_EQ(destination[i], std::max<int64_t>(expected, -32768)) << i;
    }
    // Backwards through the source, forwards into the destination, 24-bit samples of three bytes.
    const int16_t pcm[3] = {-2, 100, 3000};
    float out[3];
    ASSERT_EQ(convertSamples(out, pcm + 2, kSampleFormatFloat, kSampleFormatPcm16, 3, 1, -1, 1.0f),
              kAudioResultOk);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i], float(pcm[2 - i]) / 32768.0f) << i;
    }
    uint8_t packed[9];
    std::memset(packed, 0xEE, sizeof(packed));
    const float values[2] = {-0.5f, 0.25f};
    ASSERT_EQ(convertSamples(packed, values, kSampleFormatPcm24, kSampleFormatFloat, 2, 2, 1, 1.0f),
              kAudioResultOk);
    EXPECT_EQ(sampleConversionReadInteger(packed, kSampleFormatPcm24), -4194304);
    EXPECT_EQ(packed[3], 0xEE);
    EXPECT_EQ(packed[4], 0xEE);
    EXPECT_EQ(packed[5], 0xEE);
    EXPECT_EQ(sampleConversionReadInteger(packed + 6, kSampleFormatPcm24), 2097152);
}

} // namespace
} // namespace vireo
