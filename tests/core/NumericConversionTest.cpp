// The checked truncations to integers. truncateToInt, whole range and held to a range: NaN, the infinities,
// +-2^31 and their float neighbours, +-0.5, the int limits, and the range ends (with the float steps around
// them) of every range its callers hold values to: the texture kernels' 8-bit, 15-bit and 16-bit channels,
// the neighbour kernel's +-(2^31 - 1) change and the whole range of the input texts, generation passes,
// package linking, shader grammar and the warp and polygon kernels. truncateToInt64, a double held to a
// 64-bit range: the same kinds of values on the texture evaluators' and pattern walk's ranges. Each
// expected value comes from a second model: the truncation taken in a wider type, then held to the range;
// NaN gives 0.

#include "core/containers/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

struct ConversionRange {
    int32_t low;
    int32_t high;
};

// The model: trunc in double (exact for every float), then clamped to [low, high].
int32_t modelTruncate(float x, ConversionRange range) {
    if (std::isnan(x)) {
        return 0;
    }
    const double t = std::trunc(static_cast<double>(x));
    if (t <= static_cast<double>(range.low)) {
        return range.low;
    }
    if (t >= static_cast<double>(range.high)) {
        return range.high;
    }
    return static_cast<int32_t>(t);
}

// The float steps at and around v: v itself and its two neighbours on each side.
void addNeighbourhood(std::vector<float>& values, float v) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const float below = std::nextafter(v, -kInf);
    const float above = std::nextafter(v, kInf);
    values.insert(values.end(), {std::nextafter(below, -kInf), below, v, above, std::nextafter(above, kInf)});
}

std::vector<float> conversionTable(const std::vector<ConversionRange>& ranges) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {std::nanf(""),
                                 -std::nanf(""),
                                 kInf,
                                 -kInf,
                                 0.0f,
                                 -0.0f,
                                 0.5f,
                                 -0.5f,
                                 0.99999994f,
                                 -0.99999994f,
                                 1.0f,
                                 -1.0f,
                                 1.5f,
                                 -1.5f,
                                 1.0e20f,
                                 -1.0e20f,
                                 std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::lowest(),
                                 std::numeric_limits<float>::denorm_min(),
                                 -std::numeric_limits<float>::denorm_min()};
    addNeighbourhood(values, 2147483648.0f);
    addNeighbourhood(values, -2147483648.0f);
    addNeighbourhood(values, static_cast<float>(INT32_MAX));
    addNeighbourhood(values, static_cast<float>(INT32_MIN));
    for (const ConversionRange& range : ranges) {
        addNeighbourhood(values, static_cast<float>(range.low));
        addNeighbourhood(values, static_cast<float>(range.high));
        values.insert(values.end(),
                      {static_cast<float>(range.low) - 0.5f, static_cast<float>(range.high) + 0.5f,
                       static_cast<float>(range.high) - 0.5f});
    }
    return values;
}

const std::vector<ConversionRange> kCallerRanges = {
    {INT32_MIN, INT32_MAX}, {0, 255}, {0, 0x7FFF}, {-32768, 32767}, {-0x7FFFFFFF, 0x7FFFFFFF}};

TEST(NumericConversionTest, TheWholeRangeTruncatesTowardZeroSaturatesAtTwoToTheThirtyOneAndTakesNanAsZero) {
    for (float x : conversionTable(kCallerRanges)) {
        EXPECT_EQ(vireo::truncateToInt(x), modelTruncate(x, {INT32_MIN, INT32_MAX})) << x;
    }
    EXPECT_EQ(vireo::truncateToInt(2147483520.0f), 2147483520); // the largest float below 2^31 stays
    EXPECT_EQ(vireo::truncateToInt(-2147483520.0f), -2147483520);
    EXPECT_EQ(vireo::truncateToInt(2147483648.0f), INT32_MAX);
    EXPECT_EQ(vireo::truncateToInt(-2147483648.0f), INT32_MIN);
    EXPECT_EQ(vireo::truncateToInt(-0.5f), 0);
    EXPECT_EQ(vireo::truncateToInt(std::nanf("")), 0);
}

TEST(NumericConversionTest, EachCallersRangeHoldsTheTruncationToItsEndsAndTakesNanAsZero) {
    const std::vector<float> table = conversionTable(kCallerRanges);
    for (const ConversionRange& range : kCallerRanges) {
        for (float x : table) {
            const int32_t got = vireo::truncateToInt(x, range.low, range.high);
            EXPECT_EQ(got, modelTruncate(x, range)) << x << " in [" << range.low << ", " << range.high << "]";
            EXPECT_TRUE(got >= range.low && got <= range.high) << x;
        }
    }
}

// The 64-bit form against truncation in long double (exact for every double), then clamping, on the ranges
// of the texture evaluators and the pattern walk: NaN, the infinities, +-2^63 and +-2^53 with their
// neighbours, +-0.5, and each range's ends with their neighbours.
TEST(NumericConversionTest, TheSixtyFourBitFormHoldsADoubleToItsRangeAndTakesNanAsZero) {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    struct WideRange {
        int64_t low;
        int64_t high;
    };
    const std::vector<WideRange> ranges = {{INT64_MIN, INT64_MAX},
                                           {0, 255},
                                           {0, 65535},
                                           {-32768, 32767},
                                           {-256, 256},
                                           {-1, 1024},
                                           {0, int64_t(1) << 24},
                                           {-(int64_t(1) << 40), int64_t(1) << 40}};
    std::vector<double> values = {std::nan(""),
                                  -std::nan(""),
                                  kInf,
                                  -kInf,
                                  0.0,
                                  -0.0,
                                  0.5,
                                  -0.5,
                                  1.5,
                                  -1.5,
                                  9.2233720368547758e18,
                                  -9.2233720368547758e18,
                                  9007199254740992.0,
                                  -9007199254740992.0,
                                  std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::lowest()};
    auto around = [&](double v) {
        values.insert(values.end(), {std::nextafter(v, -kInf), v, std::nextafter(v, kInf), v - 0.5, v + 0.5});
    };
    for (const WideRange& range : ranges) {
        around(static_cast<double>(range.low));
        around(static_cast<double>(range.high));
    }
    around(9.2233720368547758e18);
    around(-9.2233720368547758e18);
    for (const WideRange& range : ranges) {
        for (double x : values) {
            int64_t expected = 0;
            if (!std::isnan(x)) {
                const long double t = std::trunc(static_cast<long double>(x));
                expected = t <= static_cast<long double>(range.low)    ? range.low
                           : t >= static_cast<long double>(range.high) ? range.high
                                                                       : static_cast<int64_t>(t);
            }
            EXPECT_EQ(vireo::truncateToInt64(x, range.low, range.high), expected)
                << x << " in [" << range.low << ", " << range.high << "]";
        }
    }
}

} // namespace
