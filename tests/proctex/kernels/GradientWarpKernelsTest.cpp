// Covers the gradient warp kernels, plain and turned: random sources and maps with random intensities and
// angles, wrap and clamp per axis, in both formats and on a 4096-pixel-wide image, against the test's model
// (backward differences of the map, displacements trunc(g i) in 1/16 pixel, positions wrapped modulo 16 x
// the side or held inside it, four bisection steps per axis), run whole and in parts by block rows and
// columns; the edge cases: a constant map reproducing the source, a ramp of slope 1 with intensity 16
// moving the image by one pixel, fractions 0 and 8/16, a clamped move past the right edge repeating the
// last column, the turned form at angle 0 matching the plain one, and intensities that are not numbers or
// are infinite.

#include "proctex/kernels/GradientWarpKernels.h"

#include "support/TexgenKernelModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace vireo {
namespace {

// Several tests fill this by position in braces, so the order of the fields matters. Leaving out
// the last three selects the plain kernels.
struct GradientWarpParameters {
    float intensityX;
    float intensityY;
    bool rotated = false;
    float cosine = 1.0f;
    float sine = 0.0f;
};

// The clamp comes before the cast because converting a float outside the integer's range is
// undefined. Infinities and large values end at the 32-bit limits: 3e9 becomes 2147483647. The
// comparison is done in double, as a float cannot hold 2147483647 exactly.
int64_t gradientModelTruncate(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    return int64_t(std::clamp(std::trunc(double(value)), -2147483648.0, 2147483647.0));
}

// The value a quarter of the way... of a 4-bit fraction: the interval [lo, hi] halved four times with the
// upper half kept where the bit is set, midpoints rounded up.
int32_t gradientModelBisect(int32_t lo, int32_t hi, uint32_t fraction) {
    // The highest bit decides first. For 0, 160 and fraction 4 (binary 0100) the midpoints are 80,
    // 40, 60 and 50; only the second is kept as the lower end, so the result is 40.
    for (int bit = 3; bit >= 0; --bit) {
        // The added 1 rounds a half up in either direction, since the pixel values are not
        // negative: 100 and 201 give 151, and so do 201 and 100.
        int32_t mid = (lo + hi + 1) / 2;
        if ((fraction >> bit) & 1) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    // Fraction 0 gives the first value exactly, while 15 stops short of the second: from 0 to
    // 32767 the lower end climbs through 16384, 24576 and 28672 to 30720. Two equal ends give that
    // same value for any fraction.
    return lo;
}

struct GradientModelAxis {
    uint32_t pixel, next, fraction;
};

// Turns a position in 1/16 pixel into a pixel, its neighbour and a fraction from 0 to 15. Clamped,
// the largest position is 16 x side - 1, where the neighbour is the last pixel itself, so the
// blend yields that pixel unchanged.
GradientModelAxis gradientModelAxis(int64_t u, uint32_t side, bool clamp) {
    int64_t span = int64_t(side) * 16;
    // The second modulo is needed because % keeps the sign of a negative position. With side 32
    // the span is 512, and -5 becomes 507: pixel 31, fraction 11, with pixel 0 as the wrapped
    // neighbour.
    u = clamp ? std::clamp<int64_t>(u, 0, span - 1) : ((u % span) + span) % span;
    GradientModelAxis axis{uint32_t(u / 16), 0, uint32_t(u % 16)};
    axis.next = clamp ? std::min(axis.pixel + 1, side - 1) : (axis.pixel + 1) % side;
    return axis;
}

// Expects a map of the same size as the source, since one pair of coordinates serves both. The
// hint governs the map as well as the source: it decides what the first column and row are
// compared with.
ModelImage gradientWarpModel(const ModelImage& source, const ModelImage& map, const GradientWarpParameters& p,
                             uint32_t hint) {
    bool clampX = (hint & kTileClampX) != 0, clampY = (hint & kTileClampY) != 0;
    ModelImage out(source.width, source.height, source.channels);
    for (uint32_t y = 0; y < source.height; ++y) {
        for (uint32_t x = 0; x < source.width; ++x) {
            int32_t m = map.wrapped(x, y, 0);
            // In the first column, clamping compares the pixel with itself and gives slope 0,
            // while wrapping compares it with the last column. The next line does the same for
            // rows.
            float gx = float(m - (x == 0 && clampX ? m : map.wrapped(int64_t(x) - 1, y, 0)));
            float gy = float(m - (y == 0 && clampY ? m : map.wrapped(x, int64_t(y) - 1, 0)));
            float vx = p.rotated ? p.cosine * gx - p.sine * gy : gx;
            float vy = p.rotated ? p.sine * gx + p.cosine * gy : gy;
            // The cut is towards zero, so a product of -1.5 moves by -1. Slope and intensity are
            // multiplied as floats, so 0 times infinity is not a number and counts as no move.
            int64_t dx = gradientModelTruncate(vx * p.intensityX);
            int64_t dy = gradientModelTruncate(vy * p.intensityY);
            // The sum needs 64 bits: a move already held at 2147483647 would overflow 32 bits once
            // 16 x is added.
            GradientModelAxis ax = gradientModelAxis(16 * int64_t(x) + dx, source.width, clampX);
            GradientModelAxis ay = gradientModelAxis(16 * int64_t(y) + dy, source.height, clampY);
            for (uint32_t c = 0; c < source.channels; ++c) {
                // Rows are blended before columns, and the order shows in the result because every
                // step rounds up. With 1, 0 above 1, 2 and both fractions at a half, the rows give
                // 1 and 2, then 2; columns first would give 1 and 1, then 1.
                int32_t top = gradientModelBisect(source.at(ax.pixel, ay.pixel, c),
                                                  source.at(ax.next, ay.pixel, c), ax.fraction);
                int32_t bottom = gradientModelBisect(source.at(ax.pixel, ay.next, c),
                                                     source.at(ax.next, ay.next, c), ax.fraction);
                out.at(x, y, c) = gradientModelBisect(top, bottom, ay.fraction);
            }
        }
    }
    return out;
}

// The job's parameters are 32-bit words that carry a float's bit pattern, so the bits are copied
// instead of the value being converted.
uint32_t gradientFloatBits(float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

enum class GradientRun { Whole, ByRows, ByColumns };

// Picks one of four kernels from the source's format and p.rotated, and the job number has to
// follow the same choice: family + 1 for grey, + 2 for colour. The map is passed as the second
// input, after the source.
void gradientWarpRun(KernelTestImage* destination, KernelTestImage* source, KernelTestImage* map,
                     const GradientWarpParameters& p, uint32_t hint, GradientRun how = GradientRun::Whole) {
    bool grey = (source->image.format & kTexFormatSizeMask) == kTexFormatGrey16;
    TexgenKernel kernel = p.rotated ? (grey ? warpByRotatedGradientGrey : warpByRotatedGradientColour)
                                    : (grey ? warpByGradientGrey : warpByGradientColour);
    uint32_t family = p.rotated ? kKernelFamilyRotatedGradientWarp : kKernelFamilyGradientWarp;
    KernelTestJob job(family + (grey ? 1 : 2), kernel, &destination->image, &source->image, &map->image);
    job.job.params[kGradientWarpIntensityX] = gradientFloatBits(p.intensityX);
    job.job.params[kGradientWarpIntensityY] = gradientFloatBits(p.intensityY);
    // Only the turned kernels are given the cosine and sine; a plain job leaves those parameters
    // as KernelTestJob set them up.
    if (p.rotated) {
        job.job.params[kGradientWarpCosine] = gradientFloatBits(p.cosine);
        job.job.params[kGradientWarpSine] = gradientFloatBits(p.sine);
    }
    job.job.hint = hint;
    if (how == GradientRun::Whole) {
        runKernelTestJob(&job.job, false);
    } else {
        runKernelTestJobInParts(&job.job, how == GradientRun::ByRows);
    }
}

// All cases draw from one generator with a fixed seed, so the data repeats from run to run, but
// adding, removing or reordering a case changes the data of those after it. Skipped combinations
// draw nothing.
TEST(GradientWarpKernelsTest, RandomImagesMatchTheModelForEveryMemberAndAddressing) {
    std::mt19937 random(136);
    struct Size {
        uint32_t w, h;
    };
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        for (bool rotated : {false, true}) {
            for (uint32_t hint = 0; hint < 4; ++hint) {
                for (Size size : {Size{6, 5}, Size{5, 6}, Size{12, 4}}) {
                    for (GradientRun how :
                         {GradientRun::Whole, GradientRun::ByRows, GradientRun::ByColumns}) {
                        if (size.w == 12 && how != GradientRun::Whole) {
                            continue;
                        }
                        SCOPED_TRACE(testing::Message()
                                     << "format " << int(format) << " rotated " << rotated << " hint " << hint
                                     << " size " << size.w << "x" << size.h << " run " << int(how));
                        KernelTestImage source(size.w, size.h, format), map(size.w, size.h, kTexFormatGrey16);
                        KernelTestImage destination(size.w, size.h, format);
                        source.fillRandom(random());
                        map.fillRandom(random());
                        // Intensities of up to about 30 pixels at the largest slopes.
                        GradientWarpParameters p{float(int(random() % 2001) - 1000) / 1000.0f * 0.015f,
                                                 float(int(random() % 2001) - 1000) / 1000.0f * 0.015f};
                        if (rotated) {
                            // An angle from 0 to 6.282 in steps of 0.001, close to a full turn.
                            // Kernel and model both receive the cosine and sine already rounded to
                            // float, so that rounding cannot make them differ.
                            double angle = double(random() % 6283) / 1000.0;
                            p.rotated = true;
                            p.cosine = float(std::cos(angle));
                            p.sine = float(std::sin(angle));
                        }
                        gradientWarpRun(&destination, &source, &map, p, hint, how);
                        EXPECT_TRUE(imageEqualsModel(
                            destination, gradientWarpModel(modelOf(source), modelOf(map), p, hint)));
                    }
                }
            }
        }
    }
}

// Takes a plain function pointer, so the lambdas passed in must not capture anything.
void gradientFillMap(KernelTestImage* map, int32_t (*value)(uint32_t, uint32_t)) {
    for (uint32_t y = 0; y < map->height(); ++y) {
        for (uint32_t x = 0; x < map->width(); ++x) {
            map->setGrey(x, y, uint16_t(value(x, y)));
        }
    }
}

TEST(GradientWarpKernelsTest, AConstantMapReproducesTheSource) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        for (bool rotated : {false, true}) {
            KernelTestImage source(5, 5, format), map(5, 5, kTexFormatGrey16), destination(5, 5, format);
            source.fillRandom(11);
            gradientFillMap(&map, [](uint32_t, uint32_t) { return int32_t(777); });
            // Every difference in the map is 0, including those across the wrapped edges, so even
            // an intensity of a million moves nothing, turned or not.
            gradientWarpRun(&destination, &source, &map, {1e6f, -1e6f, rotated, 0.6f, 0.8f}, 0);
            EXPECT_EQ(std::memcmp(destination.data(), source.data(), source.bytes()), 0) << rotated;
        }
    }
}

TEST(GradientWarpKernelsTest, ARampOfSlopeOneWithIntensitySixteenMovesOnePixel) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        KernelTestImage source(5, 5, format), map(5, 5, kTexFormatGrey16), destination(5, 5, format);
        source.fillRandom(12);
        gradientFillMap(&map, [](uint32_t x, uint32_t) { return int32_t(x); });
        // The slope of 1 times 16 is 16 sixteenths, one pixel to the right. The y intensity has no
        // effect because the map is the same in every row. Without clamping, the first column
        // would see a slope of 0 - 31 = -31.
        gradientWarpRun(&destination, &source, &map, {16.0f, 16.0f}, kTileClampX);
        ModelImage s = modelOf(source), d = modelOf(destination);
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t k = 0; k < s.channels; ++k) {
                EXPECT_EQ(d.at(0, y, k), s.at(0, y, k)); // clamped: no slope left of the first column
                for (uint32_t x = 1; x < 32; ++x) {
                    ASSERT_EQ(d.at(x, y, k), s.at(std::min(x + 1, 31u), y, k)) << x << " " << y;
                }
            }
        }
    }
}

// Each expected value is worked out by hand and checked against both the kernel and
// gradientModelBisect, which the random tests rely on as their reference.
TEST(GradientWarpKernelsTest, FractionsZeroAndAHalfGiveThePixelAndTheRoundedUpMean) {
    struct FractionCase {
        float intensity; // displacement of slope 1 in 1/16 pixel
        int32_t a, b;
        int32_t expected;
    };
    const FractionCase kCases[] = {
        {0.0f, 100, 201, 100}, {8.0f, 100, 201, 151}, {8.0f, 100, 200, 150},
        {8.0f, 201, 100, 151}, {4.0f, 0, 160, 40},    {15.0f, 0, 32767, 30720},
    };
    for (const FractionCase& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.intensity << " " << c.a << " " << c.b);
        KernelTestImage source(4, 4, kTexFormatGrey16), map(4, 4, kTexFormatGrey16),
            destination(4, 4, kTexFormatGrey16);
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < 16; ++x) {
                // Even columns hold a and odd ones b, so the pixel read at column 4 blends a with
                // its right neighbour b.
                source.setGrey(x, y, uint16_t(x % 2 == 0 ? c.a : c.b));
            }
        }
        // With a slope of 1 the move equals the intensity itself, and all cases stay below 16, so
        // column 4 never leaves its own pixel.
        gradientFillMap(&map, [](uint32_t x, uint32_t) { return int32_t(x); });
        gradientWarpRun(&destination, &source, &map, {c.intensity, 0.0f}, kTileClampX);
        EXPECT_EQ(destination.grey(4, 3), c.expected);
        EXPECT_EQ(gradientModelBisect(c.a, c.b, uint32_t(c.intensity)), c.expected);
    }
}

TEST(GradientWarpKernelsTest, AClampedMovePastTheRightEdgeRepeatsTheLastColumn) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        KernelTestImage source(5, 5, format), map(5, 5, kTexFormatGrey16), destination(5, 5, format);
        source.fillRandom(13);
        gradientFillMap(&map, [](uint32_t x, uint32_t) { return int32_t(1000 * x); });
        // A slope of 1000 moves by 1000 / 16 = 62.5 pixels, more than the width of 32, so even
        // column 1 ends up past the edge. Column 0 has slope 0 under clamping and is left out of
        // the check.
        gradientWarpRun(&destination, &source, &map, {1.0f, 0.0f}, kTileClampX);
        ModelImage s = modelOf(source), d = modelOf(destination);
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 1; x < 32; ++x) {
                for (uint32_t k = 0; k < s.channels; ++k) {
                    ASSERT_EQ(d.at(x, y, k), s.at(31, y, k)) << x;
                }
            }
        }
    }
}

TEST(GradientWarpKernelsTest, TheTurnedFormAtAngleZeroMatchesThePlainForm) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        KernelTestImage source(5, 5, format), map(5, 5, kTexFormatGrey16);
        KernelTestImage plain(5, 5, format), turned(5, 5, format);
        source.fillRandom(14);
        map.fillRandom(15);
        gradientWarpRun(&plain, &source, &map, {0.004f, -0.003f}, 0);
        // With cosine 1 and sine 0 the turned slopes are exactly the plain ones, so the outputs
        // can be compared byte for byte instead of within a tolerance.
        gradientWarpRun(&turned, &source, &map, {0.004f, -0.003f, true, 1.0f, 0.0f}, 0);
        EXPECT_EQ(std::memcmp(plain.data(), turned.data(), plain.bytes()), 0);
    }
}

TEST(GradientWarpKernelsTest, IntensitiesThatAreNotNumbersOrInfiniteStayInsideTheSource) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        for (uint32_t hint = 0; hint < 4; ++hint) {
            // The first set moves nothing. In the second, a non-zero slope runs to a 32-bit limit:
            // wrapped on 32 pixels, 2147483647 at column 0 leaves 511, which is pixel 31 with
            // fraction 15. In the third, the cosine makes both turned slopes not a number, so
            // again nothing moves.
            for (GradientWarpParameters p :
                 {GradientWarpParameters{nan, nan}, GradientWarpParameters{inf, -inf},
                  GradientWarpParameters{3e38f, -3e38f, true, nan, inf}}) {
                KernelTestImage source(5, 5, format), map(5, 5, kTexFormatGrey16), destination(5, 5, format);
                source.fillRandom(hint + 50);
                map.fillRandom(hint + 51);
                gradientWarpRun(&destination, &source, &map, p, hint);
                EXPECT_TRUE(
                    imageEqualsModel(destination, gradientWarpModel(modelOf(source), modelOf(map), p, hint)))
                    << int(format) << " " << hint;
            }
        }
    }
}

} // namespace
} // namespace vireo
