// Covers the slope lighting kernels: random bases and heights (the heights smaller, larger or as large as
// the destination), random weights, gains and colours, wrap and clamp per axis, against the test's model of
// the formula (d from the high halves of the weighted differences; grey base + trunc(d gain) held to
// 0..32767; colour channels moved by (2 |d| x 257 colour) >> 16), run whole and in parts by block rows and
// columns; the edge cases: a flat height image, a rising and a falling ramp on grey, the first column with
// clamp and with wrap, a white shadow that never darkens, a full base that stays full, gains that are not a
// number or infinite, and the strongest shadow (d = -32768) staying the strongest.

#include "proctex/kernels/LightingKernels.h"

#include "support/TexgenKernelModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace vireo {
namespace {

struct LightingParameters {
    int32_t wx = 0;
    int32_t wy = 0;
    float gainUp = 0.0f;    // grey: d >= 0
    float gainDown = 0.0f;  // grey: d < 0
    uint32_t highlight = 0; // colour bytes 0-2
    uint32_t shadow = 0;    // colour bytes 0-2, the stored (inverted) form
};

int32_t lightingModelHeight(const ModelImage& h, int64_t x, int64_t y) {
    return h.wrapped(x, y, 0);
}

int32_t lightingModelSlope(const ModelImage& h, uint32_t x, uint32_t y, const LightingParameters& p,
                           uint32_t hint) {
    int32_t centre = lightingModelHeight(h, x, y);
    int32_t left = (x == 0 && (hint & kTileClampX) != 0) ? centre : lightingModelHeight(h, int64_t(x) - 1, y);
    int32_t upper =
        (y == 0 && (hint & kTileClampY) != 0) ? centre : lightingModelHeight(h, x, int64_t(y) - 1);
    auto high = [](int32_t a, int32_t b) { return int32_t(std::floor(double(a) * double(b) / 65536.0)); };
    return high(centre - left, p.wx) + high(centre - upper, p.wy);
}

int32_t lightingModelTruncate(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    double t = std::trunc(double(value));
    return int32_t(std::clamp(t, -32768.0, 32767.0));
}

ModelImage lightingModel(const ModelImage& base, const ModelImage& heights, const LightingParameters& p,
                         uint32_t hint) {
    ModelImage out(base.width, base.height, base.channels);
    for (uint32_t y = 0; y < base.height; ++y) {
        for (uint32_t x = 0; x < base.width; ++x) {
            int32_t d = lightingModelSlope(heights, x, y, p, hint);
            if (base.channels == 1) {
                float product = float(d) * (d >= 0 ? p.gainUp : p.gainDown);
                out.at(x, y, 0) = std::clamp(base.at(x, y, 0) + lightingModelTruncate(product), 0, 32767);
                continue;
            }
            int64_t m = std::min<int64_t>(2 * std::abs(int64_t(d)), 65535);
            uint32_t colour = d >= 0 ? p.highlight : p.shadow;
            for (uint32_t c = 0; c < 4; ++c) {
                int64_t amount = std::min<int64_t>((m * (((colour >> (8 * c)) & 0xFF) * 257)) / 65536, 255);
                int64_t value = d >= 0 ? base.at(x, y, c) + amount : base.at(x, y, c) - amount;
                out.at(x, y, c) = int32_t(std::clamp<int64_t>(value, 0, 255));
            }
        }
    }
    return out;
}

uint32_t lightingFloatBits(float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

enum class LightingRun { Whole, ByRows, ByColumns };

void lightingRun(KernelTestImage* destination, KernelTestImage* base, KernelTestImage* heights,
                 const LightingParameters& p, uint32_t hint, LightingRun how = LightingRun::Whole) {
    bool grey = (base->image.format & kTexFormatSizeMask) == kTexFormatGrey16;
    KernelTestJob job(kKernelFamilyLighting + (grey ? 1 : 2), grey ? lightSlopesGrey16 : lightSlopesRgba8,
                      &destination->image, &base->image, &heights->image);
    // The weights in the low halves; the high halves hold garbage the kernels must ignore.
    job.job.params[kLightingWeightX] = (uint32_t(p.wx) & 0xFFFF) | 0xABCD0000u;
    job.job.params[kLightingWeightY] = (uint32_t(p.wy) & 0xFFFF) | 0x12340000u;
    job.job.params[kLightingHighlight] = grey ? lightingFloatBits(p.gainUp) : p.highlight;
    job.job.params[kLightingShadow] = grey ? lightingFloatBits(p.gainDown) : p.shadow;
    job.job.hint = hint;
    if (how == LightingRun::Whole) {
        runKernelTestJob(&job.job, false);
    } else {
        runKernelTestJobInParts(&job.job, how == LightingRun::ByRows);
    }
}

TEST(LightingKernelsTest, RandomImagesMatchTheModelInBothFormatsAndEveryAddressing) {
    std::mt19937 random(124);
    struct Sizes {
        uint32_t w, h, hw, hh;
    };
    const Sizes kSizes[] = {{6, 5, 6, 5}, {5, 6, 4, 4}, {4, 5, 6, 6}};
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        for (uint32_t hint = 0; hint < 4; ++hint) {
            for (const Sizes& s : kSizes) {
                for (LightingRun how : {LightingRun::Whole, LightingRun::ByRows, LightingRun::ByColumns}) {
                    SCOPED_TRACE(testing::Message()
                                 << "format " << int(format) << " hint " << hint << " size " << s.w << "x"
                                 << s.h << " heights " << s.hw << "x" << s.hh << " run " << int(how));
                    KernelTestImage base(s.w, s.h, format), heights(s.hw, s.hh, kTexFormatGrey16);
                    KernelTestImage destination(s.w, s.h, format);
                    base.fillRandom(random());
                    heights.fillRandom(random());
                    LightingParameters p;
                    p.wx = int32_t(random() % 65536) - 32768;
                    p.wy = int32_t(random() % 65536) - 32768;
                    p.gainUp = float(random() % 4000) / 1000.0f;
                    p.gainDown = float(random() % 4000) / 1000.0f;
                    p.highlight = random() & 0xFFFFFF;
                    p.shadow = random() & 0xFFFFFF;
                    lightingRun(&destination, &base, &heights, p, hint, how);
                    EXPECT_TRUE(imageEqualsModel(destination,
                                                 lightingModel(modelOf(base), modelOf(heights), p, hint)));
                }
            }
        }
    }
}

// A grey base of one value over heights given per (x, y); returns the lit image.
ModelImage lightingGreyOver(int32_t baseValue, int32_t (*height)(uint32_t, uint32_t),
                            const LightingParameters& p, uint32_t hint) {
    KernelTestImage base(5, 5, kTexFormatGrey16), heights(5, 5, kTexFormatGrey16),
        destination(5, 5, kTexFormatGrey16);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            base.setGrey(x, y, uint16_t(baseValue));
            heights.setGrey(x, y, uint16_t(height(x, y)));
        }
    }
    lightingRun(&destination, &base, &heights, p, hint);
    return modelOf(destination);
}

TEST(LightingKernelsTest, AFlatHeightImageLeavesTheBaseUnchanged) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        for (uint32_t hint = 0; hint < 4; ++hint) {
            KernelTestImage base(5, 5, format), heights(5, 5, kTexFormatGrey16), destination(5, 5, format);
            base.fillRandom(hint + 7);
            for (uint32_t y = 0; y < 32; ++y) {
                for (uint32_t x = 0; x < 32; ++x) {
                    heights.setGrey(x, y, 12345);
                }
            }
            lightingRun(&destination, &base, &heights, {32767, -32768, 3.5f, 2.0f, 0xFFFFFF, 0xFFFFFF}, hint);
            EXPECT_EQ(std::memcmp(destination.data(), base.data(), base.bytes()), 0)
                << int(format) << " " << hint;
        }
    }
}

TEST(LightingKernelsTest, ARampBrightensByTheHighlightGainAndDarkensByTheShadowGainDownToZero) {
    // Heights rising by 256 per pixel to the right: dx = 256 away from the first column (clamped there).
    const LightingParameters p{16384, 0, 1.5f, 3.0f, 0, 0};
    ModelImage rising = lightingGreyOver(
        1000, [](uint32_t x, uint32_t) { return int32_t(256 * x); }, p, kTileClampX);
    ModelImage falling = lightingGreyOver(
        1000, [](uint32_t x, uint32_t) { return int32_t(256 * (31 - x)); }, p, kTileClampX);
    const int32_t d = 256 * 16384 / 65536; // 64
    for (uint32_t y = 0; y < 32; ++y) {
        EXPECT_EQ(rising.at(0, y, 0), 1000); // clamp: no slope left of the first column
        EXPECT_EQ(falling.at(0, y, 0), 1000);
        for (uint32_t x = 1; x < 32; ++x) {
            ASSERT_EQ(rising.at(x, y, 0), 1000 + int32_t(1.5 * d)) << x;
            ASSERT_EQ(falling.at(x, y, 0), 1000 - int32_t(3.0 * d)) << x;
        }
    }
    // A steeper fall would take the base below 0: it stops at 0.
    ModelImage deep = lightingGreyOver(
        100, [](uint32_t x, uint32_t) { return int32_t(1000 * (31 - x)); }, p, kTileClampX);
    EXPECT_EQ(deep.at(5, 5, 0), 0);
    // And a full base brightened further stays full.
    ModelImage full = lightingGreyOver(
        32767, [](uint32_t x, uint32_t) { return int32_t(256 * x); }, p, kTileClampX);
    EXPECT_EQ(full.at(5, 5, 0), 32767);
}

TEST(LightingKernelsTest, TheFirstColumnSeesNoSlopeWhenClampedAndTheLastColumnWhenWrapped) {
    const LightingParameters p{32767, 0, 1.0f, 1.0f, 0, 0};
    auto ramp = [](uint32_t x, uint32_t) { return int32_t(100 * x); };
    ModelImage clamped = lightingGreyOver(20000, ramp, p, kTileClampX | kTileClampY);
    ModelImage wrapped = lightingGreyOver(20000, ramp, p, 0);
    // Wrapped, the first column's left neighbour is the last column: dx = 0 - 3100.
    int32_t d = int32_t(std::floor(-3100.0 * 32767.0 / 65536.0));
    for (uint32_t y = 0; y < 32; ++y) {
        EXPECT_EQ(clamped.at(0, y, 0), 20000);
        EXPECT_EQ(wrapped.at(0, y, 0), 20000 + d);
        EXPECT_EQ(wrapped.at(1, y, 0), clamped.at(1, y, 0));
    }
}

TEST(LightingKernelsTest, AWhiteShadowNeverDarkensAColourBase) {
    KernelTestImage base(5, 5, kTexFormatRgba8), heights(5, 5, kTexFormatGrey16),
        destination(5, 5, kTexFormatRgba8);
    base.fillRandom(3);
    heights.fillRandom(4);
    // Shadow white is stored as 0; the highlight black brightens nothing either.
    lightingRun(&destination, &base, &heights, {-20000, 31000, 0, 0, 0x000000, 0x000000}, 0);
    EXPECT_EQ(std::memcmp(destination.data(), base.data(), base.bytes()), 0);
}

TEST(LightingKernelsTest, GainsThatAreNotNumbersAddNothingAndInfiniteOnesSaturate) {
    auto ramp = [](uint32_t x, uint32_t) { return int32_t(256 * x); };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ModelImage none = lightingGreyOver(5000, ramp, {16384, 0, nan, nan, 0, 0}, kTileClampX);
    ModelImage bright = lightingGreyOver(5000, ramp, {16384, 0, inf, inf, 0, 0}, kTileClampX);
    ModelImage dark = lightingGreyOver(5000, ramp, {16384, 0, -inf, -inf, 0, 0}, kTileClampX);
    EXPECT_EQ(none.at(7, 3, 0), 5000);
    EXPECT_EQ(bright.at(7, 3, 0), 32767);
    EXPECT_EQ(dark.at(7, 3, 0), 0);
}

TEST(LightingKernelsTest, TheSteepestShadowDarkensMostOnColour) {
    // dx = -32767 and dy = -32767 with weights 32767 give d = -32768, the only d whose 2 |d| passes 16 bits.
    KernelTestImage base(4, 4, kTexFormatRgba8), heights(4, 4, kTexFormatGrey16),
        destination(4, 4, kTexFormatRgba8);
    std::memset(base.data(), 200, base.bytes());
    heights.setGrey(0, 0, 0);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            heights.setGrey(x, y, (x == 5 && y == 5) ? 0 : 32767);
        }
    }
    heights.setGrey(5, 5, 32767);
    heights.setGrey(4, 5, 0);
    heights.setGrey(5, 4, 0);
    const LightingParameters p{-32768, -32768, 0, 0, 0, 0x00FFFFFF};
    lightingRun(&destination, &base, &heights, p, kTileClampX | kTileClampY);
    ModelImage expected = lightingModel(modelOf(base), modelOf(heights), p, kTileClampX | kTileClampY);
    EXPECT_TRUE(imageEqualsModel(destination, expected));
    // At (5, 5): dx = dy = 32767, d = 2 x floor(-32767 x 32768 / 65536) = -32768.
    EXPECT_EQ(lightingModelSlope(modelOf(heights), 5, 5, p, kTileClampX | kTileClampY), -32768);
    EXPECT_EQ(destination.rgba(5, 5)[0], 0);
    EXPECT_EQ(destination.rgba(5, 5)[3], 200); // byte 3 of the colours is 0: alpha passes
}

} // namespace
} // namespace vireo
