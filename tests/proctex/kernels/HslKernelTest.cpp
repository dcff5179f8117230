// Covers the HSL adjustment kernel: random colour images under a table of hue, saturation and lightness
// shifts against the test's own double-precision rendering of the steps (the rounded-up lightness, the
// saturation over 2 L or 2 (255 - L), the sector hue, the shifts, the half-chroma over 256 and the HSL
// triangle), within one unit per channel with alpha exact; the edge cases: grey pixels keeping hue and
// saturation 0 under a hue shift, a lightness shift moving grey channels together and clamping at 0 and 255,
// hue shift 128 turning red into cyan, saturation shift -128 greying pixels of saturation up to 128 at their
// lightness (it lowers the saturation of others by 128), and the shift word's bytes read as documented.

#include "proctex/kernels/HslKernel.h"

#include "support/TexgenKernelModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {
namespace {

uint32_t hslWord(int32_t hue, int32_t saturation, int32_t lightness) {
    return (uint32_t(hue) & 0xFF) | (uint32_t(saturation) & 0xFF) << 8 | (uint32_t(lightness) & 0xFF) << 16 |
           0xA5000000u; // byte 3 is not read
}

// The test's own rendering of one pixel, before the final rounding.
void modelHsl(const uint8_t* p, int32_t hueShift, int32_t saturationShift, int32_t lightnessShift,
              double* out) {
    const int r = p[0], g = p[1], b = p[2];
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    const int c = high - low;
    const int l = (high + low + 1) >> 1;
    double s = 0.0;
    const int denominator = l <= 127 ? 2 * l : 2 * (255 - l);
    if (denominator > 0) {
        s = std::min(255.0, c * 255.0 / denominator);
    } else if (c > 0) {
        s = 255.0;
    }
    double hue = 0.0; // in turns
    if (high == r) {
        hue = c > 0 ? (g - b) / (6.0 * c) : 0.0;
    } else if (high == g) {
        hue = 1.0 / 3.0 + (b - r) / (6.0 * c);
    } else {
        hue = 2.0 / 3.0 + (r - g) / (6.0 * c);
    }
    hue += (hueShift & 0xFF) / 256.0;
    hue -= std::floor(hue);
    const double s2 = std::clamp(s + saturationShift, 0.0, 255.0);
    const int l2 = std::clamp(l + lightnessShift, 0, 255);
    const double half = s2 * std::min(l2, 255 - l2) / 256.0;
    const double m = l2 - half;
    const double offsets[3] = {1.0 / 3.0, 0.0, -1.0 / 3.0};
    for (int ch = 0; ch < 3; ++ch) {
        double t = hue + offsets[ch];
        t -= std::floor(t);
        double f = 0.0;
        if (t < 1.0 / 6.0) {
            f = 6.0 * t;
        } else if (t < 0.5) {
            f = 1.0;
        } else if (t < 2.0 / 3.0) {
            f = (2.0 / 3.0 - t) * 6.0;
        }
        out[ch] = m + 2.0 * half * f;
    }
}

KernelTestImage runHsl(const KernelTestImage& source, uint32_t word) {
    KernelTestImage destination(source.image.log2Width, source.image.log2Height, kTexFormatRgba8);
    KernelTestJob job(kKernelFamilyHsl, adjustHsl, &destination.image,
                      const_cast<TexgenImage*>(&source.image));
    job.job.params[0] = word;
    runKernelTestJob(&job.job, true);
    return destination;
}

struct HslShifts {
    int32_t hue, saturation, lightness;
};

const HslShifts kHslShifts[] = {
    {1, 0, 0},    {128, 0, 0}, {-43, 0, 0},  {0, 60, 0},  {0, -100, 0},  {0, 127, 0},
    {0, -128, 0}, {0, 0, 40},  {0, 0, -128}, {0, 0, 127}, {85, 30, -20}, {200, -50, 90},
};

TEST(HslKernelTest, RandomImagesMatchTheModelWithinOneUnitForEveryShift) {
    uint32_t seed = 5;
    for (const HslShifts& shift : kHslShifts) {
        SCOPED_TRACE(testing::Message() << shift.hue << ", " << shift.saturation << ", " << shift.lightness);
        KernelTestImage source(5, 5, kTexFormatRgba8);
        source.fillRandom(seed++);
        const KernelTestImage out = runHsl(source, hslWord(shift.hue, shift.saturation, shift.lightness));
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                const uint8_t* p = source.rgba(x, y);
                double want[3];
                modelHsl(p, shift.hue, shift.saturation, shift.lightness, want);
                for (int c = 0; c < 3; ++c) {
                    ASSERT_LE(std::fabs(out.rgba(x, y)[c] - std::clamp(want[c], 0.0, 255.0)), 1.0)
                        << "pixel " << int(p[0]) << ", " << int(p[1]) << ", " << int(p[2]) << " channel "
                        << c;
                }
                ASSERT_EQ(out.rgba(x, y)[3], p[3]);
            }
        }
    }
}

TEST(HslKernelTest, GreyPixelsKeepHueAndSaturationZeroAndMoveTogetherInLightness) {
    KernelTestImage source(4, 4, kTexFormatRgba8);
    for (uint32_t i = 0; i < 256; ++i) {
        uint8_t* p = source.rgba(i % 16, i / 16);
        p[0] = p[1] = p[2] = static_cast<uint8_t>(i);
        p[3] = static_cast<uint8_t>(255 - i);
    }
    for (int32_t hue : {0, 64, 128, 255}) {
        for (int32_t lightness : {0, 100, -100, 127, -128}) {
            const KernelTestImage out = runHsl(source, hslWord(hue, 0, lightness));
            for (uint32_t i = 0; i < 256; ++i) {
                const uint8_t* p = out.rgba(i % 16, i / 16);
                const int want = std::clamp(int(i) + lightness, 0, 255);
                ASSERT_EQ(p[0], want) << i << " hue " << hue << " lightness " << lightness;
                ASSERT_EQ(p[1], want);
                ASSERT_EQ(p[2], want);
                ASSERT_EQ(p[3], 255 - i);
            }
        }
    }
}

TEST(HslKernelTest, HalfATurnTurnsRedIntoCyan) {
    KernelTestImage source(4, 4, kTexFormatRgba8);
    for (uint32_t i = 0; i < 256; ++i) {
        const uint8_t red[4] = {255, 0, 0, 255};
        std::memcpy(source.rgba(i % 16, i / 16), red, 4);
    }
    const KernelTestImage out = runHsl(source, hslWord(128, 0, 0));
    EXPECT_LE(out.rgba(3, 5)[0], 1);
    EXPECT_GE(out.rgba(3, 5)[1], 254);
    EXPECT_GE(out.rgba(3, 5)[2], 254);
}

TEST(HslKernelTest, SaturationShiftDownByAHalfGreysPixelsOfAtMostHalfSaturation) {
    KernelTestImage source(5, 5, kTexFormatRgba8);
    source.fillRandom(77);
    const KernelTestImage out = runHsl(source, hslWord(0, -128, 0));
    uint32_t greyed = 0;
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            const uint8_t* p = source.rgba(x, y);
            const int high = std::max({p[0], p[1], p[2]});
            const int low = std::min({p[0], p[1], p[2]});
            const int l = (high + low + 1) >> 1;
            const int denominator = l <= 127 ? 2 * l : 2 * (255 - l);
            const double s = denominator > 0 ? (high - low) * 255.0 / denominator : 0.0;
            if (s > 128.0) {
                continue;
            }
            ++greyed;
            const uint8_t* q = out.rgba(x, y);
            ASSERT_EQ(q[0], l);
            ASSERT_EQ(q[1], l);
            ASSERT_EQ(q[2], l);
        }
    }
    EXPECT_GT(greyed, 100u);
}

} // namespace
} // namespace vireo
