// Covers the normal map, sharpen and channel merge kernels on random images against the test's own model of
// each formula: the normal map for a table of factors with wrapped and clamped axes (within one unit, the
// kernel's reciprocal square root against a double one), run whole and by block rows and columns; grey
// sharpening bit for bit and colour sharpening from the node's mantissas and shifts bit for bit, for a table
// of amounts and edges; merges of colour and grey sources for a table of selectors; the edge cases: a flat
// height giving (127, 127, 255) with the height as alpha, a one-unit step with factors 0 the same, a
// constant image sharpening to itself, a lone white grey pixel staying white without darkening its
// neighbours below 0, selectors 0-3 and 4-7 copying a source, a grey source with selectors 0, 0, 0, 3;
// not-a-number amounts and factors converting to 0; a merge source of another size writing nothing; the
// normal map's four-pixel SSE2 form writing the bytes of its pixel-by-pixel form for random heights, large,
// infinite and not-a-number factors, every edge mode and several sizes, and grey sharpening's likewise.

#include "proctex/kernels/NeighbourKernels.h"

#include "support/TexgenKernelModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {
namespace {

// Job parameters are 32-bit words, so a float travels as its bit pattern. Copying the bytes keeps
// infinities and not-a-number values as they are, where a numeric cast would convert the value.
uint32_t neighbourBits(float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

// Brings a coordinate that may lie outside the image back inside. The size must not be 0. In C++
// the remainder of a negative number is negative or zero, hence the added size: for c = -1 and
// size 32, wrapping gives (-1 + 32) % 32 = 31, while clamping gives 0.
int64_t neighbourCoordinate(int64_t c, uint32_t size, bool clamp) {
    return clamp ? std::clamp<int64_t>(c, 0, size - 1) : ((c % size) + size) % size;
}

// ---- normal map ----

void modelNormal(const ModelImage& h, float fx, float fy, bool clampX, bool clampY, uint32_t x, uint32_t y,
                 double* out) {
    // The slope is taken against the left and upper neighbours alone. On a clamped first column or
    // row the neighbour is the pixel itself, so that difference is 0; on a wrapped one it comes
    // from the opposite edge.
    const int32_t v = h.at(x, y, 0);
    const int32_t left = h.at(uint32_t(neighbourCoordinate(int64_t(x) - 1, h.width, clampX)), y, 0);
    const int32_t up = h.at(x, uint32_t(neighbourCoordinate(int64_t(y) - 1, h.height, clampY)), 0);
    const double nx = double(v - left) * fx;
    const double ny = double(v - up) * fy;
    // The added 1 keeps the root at 1 or more, so there is no division by zero and r stays within
    // 0..1 for finite slopes. For nx = 1 and ny = 0, r is about 0.7071, which gives x = trunc(89.8
    // + 127) = 216 and z = trunc(89.8 + 128.5) = 218.
    const double r = 1.0 / std::sqrt(nx * nx + ny * ny + 1.0);
    out[0] = std::clamp(std::trunc(nx * r * 127.0 + 127.0), 0.0, 255.0);
    out[1] = std::clamp(std::trunc(ny * r * 127.0 + 127.0), 0.0, 255.0);
    out[2] = std::clamp(std::trunc(r * 127.0 + 128.5), 0.0, 255.0);
    // Heights run from 0 to 32767, so dropping 7 bits gives a byte: 20000 becomes 156.
    out[3] = v >> 7;
}

// Runs a normal map kernel over a height image and returns the result. With parts 0 the job runs
// whole, with 1 in parts by block rows, with another value by block columns.
KernelTestImage runNormalMap(const KernelTestImage& height, float fx, float fy, uint32_t hint, int parts,
                             TexgenKernel kernel = buildNormalMap) {
    KernelTestImage destination(height.image.log2Width, height.image.log2Height, kTexFormatRgba8);
    KernelTestJob job(kKernelFamilyNormalMap, kernel, &destination.image,
                      const_cast<TexgenImage*>(&height.image));
    job.job.params[0] = neighbourBits(fx);
    job.job.params[1] = neighbourBits(fy);
    // These two words carry the offset 128.5 and the scale 127 that the model has as constants, so
    // a change here needs the same change in modelNormal.
    job.job.params[2] = neighbourBits(128.5f);
    job.job.params[3] = neighbourBits(127.0f);
    job.job.hint = hint;
    if (parts == 0) {
        runKernelTestJob(&job.job, false);
    } else {
        runKernelTestJobInParts(&job.job, parts == 1);
    }
    return destination;
}

TEST(NeighbourKernelsTest, NormalMapsMatchTheModelForEveryFactorAndEdge) {
    const float factors[][2] = {
        {-0.01f, -0.01f}, {0.002f, -0.03f}, {-1.0f, 0.5f}, {0.0f, 0.0f}, {-40.0f, 40.0f}};
    uint32_t seed = 3;
    for (const auto& f : factors) {
        for (uint32_t hint = 0; hint < 4; ++hint) {
            SCOPED_TRACE(testing::Message() << f[0] << ", " << f[1] << " hint " << hint);
            // Width and height differ (32 x 64), so a mix-up of the two axes shows as a mismatch.
            KernelTestImage height(5, 6, kTexFormatGrey16);
            height.fillRandom(seed++);
            const KernelTestImage whole = runNormalMap(height, f[0], f[1], hint, 0);
            const ModelImage h = modelOf(height);
            for (uint32_t y = 0; y < h.height; ++y) {
                for (uint32_t x = 0; x < h.width; ++x) {
                    double want[4];
                    // Bit 0 of the hint clamps x and bit 1 clamps y; a clear bit wraps. Hints 0 to
                    // 3 therefore cover the four combinations.
                    modelNormal(h, f[0], f[1], (hint & 1) != 0, (hint & 2) != 0, x, y, want);
                    for (int c = 0; c < 4; ++c) {
                        // Truncation turns a tiny error in the root into a whole unit when the
                        // value lies next to an integer, so the three normal channels may be off
                        // by 1. The fourth is a plain shift of the height and has to be exact.
                        ASSERT_LE(std::fabs(whole.rgba(x, y)[c] - want[c]), c == 3 ? 0.0 : 1.0)
                            << x << ", " << y << " channel " << c;
                    }
                }
            }
            // The split runs are held to the bytes of the whole run and get no tolerance: a pixel
            // on the edge of a part must see the same neighbours as it does in the whole run.
            for (int parts : {1, 2}) {
                const KernelTestImage split = runNormalMap(height, f[0], f[1], hint, parts);
                EXPECT_EQ(std::memcmp(split.data(), whole.data(), whole.bytes()), 0);
            }
        }
    }
}

// Random heights (and runs of the extremes 0 and 0x7FFF) under factors small, large, infinite and not a
// number, at several sizes and every edge mode.
TEST(NeighbourKernelsTest, TheFourPixelNormalMapWritesTheBytesOfThePixelByPixelOne) {
    const float inf = INFINITY;
    // The large entries leave the range of ordinary float results: the square of 1e20 times a
    // difference overflows to infinity, and an infinite factor times a difference of 0 is not a
    // number. The two kernels are compared with each other here, so both must turn such values
    // into the same bytes.
    const float factors[][2] = {{-0.01f, 0.02f}, {-3.5f, 7.25f}, {1e20f, -1e20f}, {inf, 0.5f},
                                {NAN, -1.0f},    {0.0f, -inf},   {1e-30f, 3e-3f}};
    const uint32_t sizes[][2] = {{4, 4}, {5, 6}, {7, 4}};
    uint32_t seed = 11;
    for (const auto& size : sizes) {
        KernelTestImage height(size[0], size[1], kTexFormatGrey16);
        height.fillRandom(seed++);
        // Every third pixel of row 5 becomes an extreme, 0 at even x and 0x7FFF at odd x: x = 0,
        // 3, 6 get 0, 0x7FFF, 0. The pixels between keep their random heights, so steep steps of
        // either sign are likely on both sides.
        for (uint32_t x = 0; x < (1u << size[0]); x += 3) {
            height.setGrey(x, 5, x % 2 != 0 ? 0x7FFF : 0);
        }
        for (const auto& f : factors) {
            for (uint32_t hint = 0; hint < 4; ++hint) {
                SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1] << ", " << f[0] << ", " << f[1]
                                                << " hint " << hint);
                const KernelTestImage four = runNormalMap(height, f[0], f[1], hint, 0);
                const KernelTestImage one =
                    runNormalMap(height, f[0], f[1], hint, 0, buildNormalMapPixelByPixel);
                ASSERT_EQ(std::memcmp(four.data(), one.data(), one.bytes()), 0);
            }
        }
    }
}

TEST(NeighbourKernelsTest, AFlatHeightAndAStepWithoutFactorsPointStraightUp) {
    KernelTestImage flat(4, 4, kTexFormatGrey16);
    KernelTestImage step(4, 4, kTexFormatGrey16);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            flat.setGrey(x, y, 20000);
            step.setGrey(x, y, static_cast<uint16_t>(x < 8 ? 100 : 101));
        }
    }
    const KernelTestImage flatOut = runNormalMap(flat, -3.0f, 2.0f, 0, 0);
    // The step has a difference of 1 at x = 8, but factors of 0 cancel it. Clamping both axes
    // keeps the wrap from 101 back to 100 at the first column out of this case.
    const KernelTestImage stepOut = runNormalMap(step, 0.0f, 0.0f, 3, 0);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // An exact comparison is possible despite the approximate root: x and y are 0 times
            // the root plus 127, and z lies near 255.5, half a unit away from the next byte before
            // truncation.
            const uint8_t flatWant[4] = {127, 127, 255, static_cast<uint8_t>(20000 >> 7)};
            ASSERT_EQ(std::memcmp(flatOut.rgba(x, y), flatWant, 4), 0);
            const uint8_t stepWant[4] = {127, 127, 255, 0};
            ASSERT_EQ(std::memcmp(stepOut.rgba(x, y), stepWant, 4), 0);
        }
    }
}

// ---- sharpen ----

// The node's colour words of an amount: amount 65536 + 0.5 split into a 15-bit mantissa and a shift.
void colourAmountWords(float amount, int32_t* mantissa, uint32_t* shift) {
    // The value is rounded half away from zero, then shifted right until its top set bit is at
    // most bit 14, so that it fits a signed 16-bit mantissa. 2.0 gives 131072, top bit 17, shift 3
    // and mantissa 16384; -0.75 gives -49152, shift 1 and mantissa -24576. An amount of 0 leaves
    // highest at -1 and both words 0. The amount must be finite, since the conversion to an
    // integer is undefined otherwise.
    const double scaled = double(amount) * 65536.0;
    const int64_t value = int64_t(scaled + (scaled >= 0 ? 0.5 : -0.5));
    const uint64_t magnitude = uint64_t(value < 0 ? -value : value);
    int32_t highest = -1;
    for (uint64_t m = magnitude; m != 0; m >>= 1) {
        ++highest;
    }
    *shift = highest > 14 ? uint32_t(highest - 14) : 0;
    *mantissa = int16_t(uint16_t(uint64_t(value >> *shift) & 0xFFFF));
}

// Computes the expected sharpening: each pixel moves away from the mean of its two neighbours on
// each axis, by that axis's amount. Grey uses the float amounts directly, colour the mantissa and
// shift pairs. The comparison with the kernel is exact, so the rounding of each step below
// matters.
ModelImage modelSharpen(const ModelImage& s, const float* amounts, bool clampX, bool clampY) {
    ModelImage d(s.width, s.height, s.channels);
    int32_t mantissa[2];
    uint32_t shift[2];
    for (int i = 0; i < 2; ++i) {
        colourAmountWords(amounts[i], &mantissa[i], &shift[i]);
    }
    for (uint32_t y = 0; y < s.height; ++y) {
        for (uint32_t x = 0; x < s.width; ++x) {
            auto at = [&](int64_t px, int64_t py, uint32_t c) {
                return s.at(uint32_t(neighbourCoordinate(px, s.width, clampX)),
                            uint32_t(neighbourCoordinate(py, s.height, clampY)), c);
            };
            for (uint32_t c = 0; c < s.channels; ++c) {
                const int32_t v = s.at(x, y, c);
                // The mean of two neighbours rounds halves up: 10 and 13 give (10 + 13 + 1) >> 1 =
                // 12.
                const int32_t mx = (at(int64_t(x) - 1, y, c) + at(int64_t(x) + 1, y, c) + 1) >> 1;
                const int32_t my = (at(x, int64_t(y) - 1, c) + at(x, int64_t(y) + 1, c) + 1) >> 1;
                if (s.channels == 1) {
                    const float change = float(v - mx) * amounts[0] + float(v - my) * amounts[1];
                    // The change is cut toward zero before it is added to the pixel, so a change
                    // of -0.9 leaves the value as it was. The result is then held to the grey
                    // range 0..0x7FFF.
                    d.at(x, y, c) = int32_t(std::clamp<int64_t>(v + int64_t(change), 0, 0x7FFF));
                } else {
                    // The difference can be negative, so it is multiplied by a power of two
                    // instead of being shifted left. With amount 2.0 a difference of 10 gives 10 *
                    // 8 * 16384 >> 16 = 20. The final shift rounds down, on each axis by itself:
                    // with amount 0.5 a difference of 1 gives 0, but -1 gives -1.
                    const int64_t across = (int64_t(v - mx) * (int64_t(1) << shift[0]) * mantissa[0]) >> 16;
                    const int64_t down = (int64_t(v - my) * (int64_t(1) << shift[1]) * mantissa[1]) >> 16;
                    d.at(x, y, c) = int32_t(std::clamp<int64_t>(v + across + down, 0, 255));
                }
            }
        }
    }
    return d;
}

// Sharpens a copy of the source and picks the kernel by its format. The greyKernel argument has no
// effect on a colour source.
KernelTestImage runSharpen(const KernelTestImage& source, const float* amounts, uint32_t hint,
                           TexgenKernel greyKernel = sharpenGrey) {
    const bool colour = source.image.format == kTexFormatRgba8;
    KernelTestImage destination(source.image.log2Width, source.image.log2Height, source.image.format);
    KernelTestJob job(kKernelFamilySharpen + (colour ? 2 : 1), colour ? sharpenColour : greyKernel,
                      &destination.image, const_cast<TexgenImage*>(&source.image));
    if (colour) {
        int32_t mantissa[2];
        uint32_t shift[2];
        for (int i = 0; i < 2; ++i) {
            colourAmountWords(amounts[i], &mantissa[i], &shift[i]);
        }
        // Both mantissas share one word, x in the low half and y in the high half. The mask cuts
        // off the sign extension: -24576 is stored as 0xA000, and without the mask a negative x
        // mantissa would overwrite the y half with ones.
        job.job.params[0] = (uint32_t(mantissa[0]) & 0xFFFF) | (uint32_t(mantissa[1]) & 0xFFFF) << 16;
        job.job.params[1] = shift[0] | shift[1] << 16;
    } else {
        job.job.params[0] = neighbourBits(amounts[0]);
        job.job.params[1] = neighbourBits(amounts[1]);
    }
    job.job.hint = hint;
    runKernelTestJob(&job.job, true);
    return destination;
}

TEST(NeighbourKernelsTest, SharpeningMatchesTheModelForEveryAmountFormatAndEdge) {
    // For colour these amounts give shifts from 0 (0.25, 0.01) through 1 (0.5) and 2 (1.5) to 3
    // (2.0, 3.0), along with a negative mantissa and a zero one.
    const float amounts[][2] = {{0.5f, 0.5f}, {2.0f, 0.25f}, {-0.75f, 1.5f}, {0.0f, 3.0f}, {0.01f, 0.02f}};
    uint32_t seed = 50;
    for (const auto& a : amounts) {
        for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
            for (uint32_t hint = 0; hint < 4; ++hint) {
                SCOPED_TRACE(testing::Message()
                             << a[0] << ", " << a[1] << " format " << int(format) << " hint " << hint);
                KernelTestImage source(5, 4, format);
                source.fillRandom(seed++);
                const KernelTestImage out = runSharpen(source, a, hint);
                EXPECT_TRUE(imageEqualsModel(
                    out, modelSharpen(modelOf(source), a, (hint & 1) != 0, (hint & 2) != 0)));
            }
        }
    }
}

// Random greys (and runs of the extremes) under amounts small, large, infinite and not a number, at several
// sizes and every edge mode.
TEST(NeighbourKernelsTest, TheFourPixelGreySharpeningWritesTheValuesOfThePixelByPixelOne) {
    const float inf = INFINITY;
    // Amounts such as 1e30 or infinity can give a change outside the integer range, and opposite
    // infinities can add up to not a number. The model's conversion to int64_t would be undefined
    // for these, so the pixel-by-pixel kernel is the reference instead.
    const float amounts[][2] = {{0.5f, -0.25f}, {3.0f, 7.5f}, {-1e6f, 2.0f}, {1e30f, 1e30f},
                                {inf, 0.5f},    {NAN, 1.0f},  {-inf, inf},   {65535.9f, -0.001f}};
    const uint32_t sizes[][2] = {{4, 4}, {5, 6}, {7, 4}};
    uint32_t seed = 77;
    for (const auto& size : sizes) {
        KernelTestImage source(size[0], size[1], kTexFormatGrey16);
        source.fillRandom(seed++);
        for (uint32_t x = 0; x < (1u << size[0]); x += 3) {
            source.setGrey(x, 9, x % 2 != 0 ? 0x7FFF : 0);
        }
        for (const auto& a : amounts) {
            for (uint32_t hint = 0; hint < 4; ++hint) {
                SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1] << ", " << a[0] << ", " << a[1]
                                                << " hint " << hint);
                const KernelTestImage four = runSharpen(source, a, hint);
                const KernelTestImage one = runSharpen(source, a, hint, sharpenGreyPixelByPixel);
                ASSERT_EQ(std::memcmp(four.data(), one.data(), one.bytes()), 0);
            }
        }
    }
}

TEST(NeighbourKernelsTest, SharpeningKeepsAConstantAndALoneWhitePixelWithoutDarkeningBelowZero) {
    const float amounts[2] = {1.5f, 1.5f};
    KernelTestImage constant(4, 4, kTexFormatRgba8);
    // With every byte 77 the neighbour mean is (77 + 77 + 1) >> 1 = 77. The differences are 0, and
    // the amounts have nothing to scale.
    std::memset(constant.data(), 77, constant.bytes());
    const KernelTestImage same = runSharpen(constant, amounts, 0);
    EXPECT_EQ(std::memcmp(same.data(), constant.data(), constant.bytes()), 0);
    // The other pixels are not set here, so the test relies on a new image starting out as zeros.
    KernelTestImage lone(4, 4, kTexFormatGrey16);
    lone.setGrey(5, 5, 0x7FFF);
    const KernelTestImage sharpened = runSharpen(lone, amounts, 0);
    // The white pixel differs from its neighbours by +32767 and is held at 0x7FFF. Each direct
    // neighbour sees a mean of (32767 + 0 + 1) >> 1 = 16384, so its change is -24576 and it is
    // held at 0.
    EXPECT_EQ(sharpened.grey(5, 5), 0x7FFF);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            if (x != 5 || y != 5) {
                ASSERT_EQ(sharpened.grey(x, y), 0) << x << ", " << y;
            }
        }
    }
}

// Amounts and factors come from package floats: not-a-number converts to 0 rather than to an undefined
// integer.
TEST(NeighbourKernelsTest, NotANumberAmountsSharpenNothingAndNotANumberFactorsGiveZeroNormals) {
    const float nan = std::nanf("");
    const float amounts[2] = {nan, nan};
    KernelTestImage grey(4, 4, kTexFormatGrey16);
    grey.fillRandom(9);
    // A change that converts to 0 leaves each pixel as it was, so the output must equal the source
    // byte for byte.
    const KernelTestImage same = runSharpen(grey, amounts, 0);
    EXPECT_EQ(std::memcmp(same.data(), grey.data(), grey.bytes()), 0);
    const KernelTestImage normals = runNormalMap(grey, nan, nan, 0, 0);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            // Not a number also reaches the root that scales all three normal channels, so z
            // becomes 0 along with x and y. The height byte does not depend on the factors and
            // survives.
            const uint8_t want[4] = {0, 0, 0, static_cast<uint8_t>(grey.grey(x, y) >> 7)};
            ASSERT_EQ(std::memcmp(normals.rgba(x, y), want, 4), 0) << x << ", " << y;
        }
    }
}

// ---- merge ----

KernelTestImage runMerge(const KernelTestImage& first, const KernelTestImage& second,
                         const uint32_t* selectors) {
    KernelTestImage destination(first.image.log2Width, first.image.log2Height, kTexFormatRgba8);
    KernelTestJob job(kKernelFamilyMerge, mergeChannels, &destination.image,
                      const_cast<TexgenImage*>(&first.image), const_cast<TexgenImage*>(&second.image));
    // The four selectors fill the first four parameter words, one for each destination channel in
    // order.
    std::copy(selectors, selectors + 4, job.job.params);
    runKernelTestJob(&job.job, true);
    return destination;
}

// Channel c of a source pixel as the merge sees it.
uint8_t mergeChannel(const KernelTestImage& image, uint32_t x, uint32_t y, uint32_t c) {
    // A grey source has a single value, so c is ignored and selectors 0 to 3 all give the same
    // byte, the fourth channel included.
    return image.image.format == kTexFormatGrey16 ? uint8_t(image.grey(x, y) >> 7) : image.rgba(x, y)[c];
}

TEST(NeighbourKernelsTest, MergesTakeEachChannelFromItsSelectedSourceChannel) {
    const uint32_t selectorSets[][4] = {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 0, 0, 3}, {7, 2, 4, 1}, {6, 6, 3, 0}};
    uint32_t seed = 70;
    for (TexPixelFormat firstFormat : {kTexFormatRgba8, kTexFormatGrey16}) {
        for (TexPixelFormat secondFormat : {kTexFormatRgba8, kTexFormatGrey16}) {
            for (const auto& selectors : selectorSets) {
                KernelTestImage first(5, 5, firstFormat);
                KernelTestImage second(5, 5, secondFormat);
                first.fillRandom(seed++);
                second.fillRandom(seed++);
                const KernelTestImage out = runMerge(first, second, selectors);
                for (uint32_t y = 0; y < 32; ++y) {
                    for (uint32_t x = 0; x < 32; ++x) {
                        for (uint32_t c = 0; c < 4; ++c) {
                            const uint32_t s = selectors[c];
                            // Selectors below 4 read the first source and the others the second;
                            // the low two bits name the channel. Selector 6 is channel 2 of the
                            // second source.
                            const uint8_t want = mergeChannel(s < 4 ? first : second, x, y, s & 3);
                            ASSERT_EQ(out.rgba(x, y)[c], want) << x << ", " << y << " channel " << c;
                        }
                    }
                }
                // Among the sets above, this condition matches only {0, 1, 2, 3}, the plain copy
                // of the first source; {0, 0, 0, 3} fails on its second entry. The check for a
                // first selector of 4 below likewise matches only {4, 5, 6, 7}.
                if (firstFormat == kTexFormatRgba8 && selectors[0] == 0 && selectors[1] == 1) {
                    EXPECT_EQ(std::memcmp(out.data(), first.data(), first.bytes()), 0);
                }
                if (secondFormat == kTexFormatRgba8 && selectors[0] == 4) {
                    EXPECT_EQ(std::memcmp(out.data(), second.data(), second.bytes()), 0);
                }
            }
        }
    }
}

TEST(NeighbourKernelsTest, AMergeFromASourceOfAnotherSizeWritesNothing) {
    KernelTestImage first(5, 5, kTexFormatRgba8);
    KernelTestImage small(4, 4, kTexFormatRgba8);
    first.fillRandom(1);
    small.fillRandom(2);
    KernelTestImage destination(5, 5, kTexFormatRgba8);
    // The job is built by hand because runMerge makes its own destination, while this test needs
    // one filled beforehand so that a written pixel shows.
    std::memset(destination.data(), 0x3C, destination.bytes());
    // The first two channels come from the source of the right size and the last two from the
    // smaller one. Even the channels that could be filled must stay untouched.
    const uint32_t selectors[4] = {0, 1, 6, 7};
    KernelTestJob job(kKernelFamilyMerge, mergeChannels, &destination.image, &first.image, &small.image);
    std::copy(selectors, selectors + 4, job.job.params);
    runKernelTestJob(&job.job, true);
    for (size_t i = 0; i < destination.bytes(); ++i) {
        ASSERT_EQ(destination.data()[i], 0x3C);
    }
}

} // namespace
} // namespace vireo
