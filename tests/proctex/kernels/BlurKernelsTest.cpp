// Covers the vertical box blurs and the slanted blurs: every kernel, driven with the parameter words a blur
// node writes for a radius, against the test's own model of the formulas (window sums over wrapped or
// clamped rows, the end taps, the 16-bit and single-precision weights, the 3-tap forms, interpolated
// slanted samples), bit for bit, for both formats, wrap and clamp, radii 0, 256, 257, 511, 640 and 127
// and 128 pixels, run whole and by column spans on images of one to 128 block columns; the edge cases: a
// radius of 0 giving v - 1 in grey and v in colour, a constant staying constant (radius 256, 640 and 511 with
// the end-tap weight held at 65535), a bright row spreading only downwards under clamp and across the wrap
// otherwise, 127 and 128 pixels agreeing, the slanted forms with slope 0 agreeing with the vertical blur, the
// small form's radius-0 brightening, the wrapped box form's sheared segment, and clamped lines that leave the
// image reading its edge column and leaving unreached columns unwritten.

#include "proctex/kernels/BlurKernels.h"

#include "support/TexgenKernelModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {
namespace {

uint32_t blurFloatBits(float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

// The words a blur node writes for radius a (1/256 pixel); the slope goes in word 3 for the slanted forms.
struct BlurWords {
    uint32_t words[4] = {};
    bool box = false;
};

BlurWords blurWordsFor(uint32_t a, bool colour, bool slanted) {
    BlurWords w;
    const uint32_t n = 0xFFFF00u / (2 * a + 256);
    w.box = slanted ? a >= 256 : a > 256;
    if (!w.box && !slanted) {
        w.words[0] = a;
        w.words[1] = n;
        w.words[2] = (a * n + 128) >> 8;
        return w;
    }
    w.words[0] = a >> 8;
    if (colour) {
        w.words[1] = n;
        w.words[2] = std::min(65535u, 256 * (a % 256) + 256);
    } else {
        w.words[1] = blurFloatBits(1.0f / (1.0f + 2.0f * static_cast<float>(a) / 256.0f));
        w.words[2] = blurFloatBits(static_cast<float>(a % 256) / 256.0f);
    }
    return w;
}

float wordFloat(uint32_t word) {
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}

int32_t truncated(float v, int32_t low, int32_t high) {
    if (!(v > static_cast<float>(low))) {
        return low;
    }
    return v >= static_cast<float>(high) ? high : static_cast<int32_t>(v);
}

int64_t rowOf(int64_t y, uint32_t height, bool clamp) {
    if (clamp) {
        return std::clamp<int64_t>(y, 0, height - 1);
    }
    return ((y % height) + height) % height;
}

// ---- the model of the vertical blur ----

ModelImage modelColumnBlur(const ModelImage& s, const BlurWords& w, bool clampY) {
    ModelImage d(s.width, s.height, s.channels);
    const bool colour = s.channels == 4;
    auto at = [&](uint32_t x, int64_t y, uint32_t c) {
        return s.at(x, static_cast<uint32_t>(rowOf(y, s.height, clampY)), c);
    };
    for (uint32_t x = 0; x < s.width; ++x) {
        for (int64_t y = 0; y < s.height; ++y) {
            for (uint32_t c = 0; c < s.channels; ++c) {
                int32_t out = 0;
                if (!w.box) {
                    const uint32_t centre = w.words[1];
                    const uint32_t side = w.words[2];
                    if (colour) {
                        auto widened = [&](int64_t row) { return uint32_t(at(x, row, c)) * 256 + 255; };
                        uint32_t sum = std::min(65535u, ((widened(y - 1) * side) >> 16) +
                                                            ((widened(y + 1) * side) >> 16));
                        sum = std::min(65535u, sum + ((widened(y) * centre) >> 16));
                        out = std::min<int32_t>(255, sum >> 8);
                    } else {
                        int32_t sides =
                            std::min<int32_t>(32767, ((uint32_t(at(x, y - 1, c)) * side) >> 16) +
                                                         ((uint32_t(at(x, y + 1, c)) * side) >> 16));
                        out = std::min<int32_t>(32767, sides + ((uint32_t(at(x, y, c)) * centre) >> 16));
                    }
                } else {
                    const int64_t r = w.words[0];
                    int32_t sum = 0;
                    for (int64_t k = int64_t(y) - r; k <= int64_t(y) + r; ++k) {
                        sum += at(x, k, c);
                    }
                    const int32_t ends = at(x, int64_t(y) - r - 1, c) + at(x, int64_t(y) + r + 1, c);
                    if (!colour) {
                        const float value =
                            (static_cast<float>(sum) + static_cast<float>(ends) * wordFloat(w.words[2])) *
                            wordFloat(w.words[1]);
                        out = truncated(value, -32768, 32767);
                    } else {
                        const uint32_t taps = (uint32_t(ends) * w.words[2]) >> 16;
                        if (r <= 127) {
                            out = std::min<int32_t>(255, ((uint32_t(sum) + taps) * w.words[1]) >> 16);
                        } else {
                            const float value = (static_cast<float>(sum) + static_cast<float>(taps)) *
                                                (static_cast<float>(w.words[1]) / 65536.0f);
                            out = truncated(value, 0, 255);
                        }
                    }
                }
                d.at(x, uint32_t(y), c) = out;
            }
        }
    }
    return d;
}

TexgenKernel columnKernel(bool box, bool colour) {
    if (box) {
        return colour ? blurColumnsBoxRgba8 : blurColumnsBoxGrey16;
    }
    return colour ? blurColumns3TapRgba8 : blurColumns3TapGrey16;
}

// Runs a vertical blur of radius a over the image and returns the result.
KernelTestImage runColumnBlur(const KernelTestImage& source, uint32_t a, bool clampY, bool inParts = false) {
    const bool colour = source.image.format == kTexFormatRgba8;
    const BlurWords w = blurWordsFor(a, colour, false);
    KernelTestImage destination(source.image.log2Width, source.image.log2Height, source.image.format);
    const uint32_t id = kKernelFamilyColumnBlur + (w.box ? 4 : 8) + source.image.format;
    KernelTestJob job(id, columnKernel(w.box, colour), &destination.image,
                      const_cast<TexgenImage*>(&source.image));
    std::copy(w.words, w.words + 4, job.job.params);
    job.job.hint = clampY ? kTileClampY : 0;
    if (inParts) {
        runKernelTestJobInParts(&job.job, false);
    } else {
        runKernelTestJob(&job.job, false);
    }
    return destination;
}

struct ColumnBlurCase {
    uint32_t a;
    uint32_t log2Width, log2Height;
};

const ColumnBlurCase kColumnBlurCases[] = {
    {0, 5, 6},
    {100, 5, 6},
    {256, 5, 6},
    {257, 5, 6},
    {511, 5, 6},
    {640, 5, 6},
    {5000, 5, 6},
    {127 * 256, 4, 8},
    {127 * 256 + 255, 4, 9},
    {128 * 256, 4, 8},
    {128 * 256 + 77, 4, 9},
    // Several block columns walked band by band: one band, a few, and rows in more than one group of
    // block columns (2,048 pixels wide).
    {256, 7, 4},
    {5000, 7, 6},
    {100, 11, 4},
    {640, 11, 4},
    {127 * 256, 5, 8},
};

TEST(BlurKernelsTest, VerticalBlursMatchTheModelForEveryRadiusFormatAndEdge) {
    uint32_t seed = 11;
    for (const ColumnBlurCase& c : kColumnBlurCases) {
        for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
            for (bool clampY : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << "a " << c.a << " format " << int(format) << " clamp " << clampY);
                KernelTestImage source(c.log2Width, c.log2Height, format);
                source.fillRandom(seed++);
                const BlurWords w = blurWordsFor(c.a, format == kTexFormatRgba8, false);
                const KernelTestImage whole = runColumnBlur(source, c.a, clampY);
                EXPECT_TRUE(imageEqualsModel(whole, modelColumnBlur(modelOf(source), w, clampY)));
                const KernelTestImage parts = runColumnBlur(source, c.a, clampY, true);
                EXPECT_EQ(std::memcmp(whole.data(), parts.data(), whole.bytes()), 0);
            }
        }
    }
}

TEST(BlurKernelsTest, RadiusZeroGivesOneLessInGreyAndTheSameInColour) {
    KernelTestImage grey(4, 5, kTexFormatGrey16);
    grey.fillRandom(3);
    grey.setGrey(0, 0, 0);
    grey.setGrey(1, 0, 32767);
    const KernelTestImage greyOut = runColumnBlur(grey, 0, false);
    for (uint32_t y = 0; y < grey.height(); ++y) {
        for (uint32_t x = 0; x < grey.width(); ++x) {
            const uint16_t v = grey.grey(x, y);
            ASSERT_EQ(greyOut.grey(x, y), v == 0 ? 0 : v - 1) << x << ", " << y;
        }
    }
    KernelTestImage colour(4, 5, kTexFormatRgba8);
    colour.fillRandom(4);
    const KernelTestImage colourOut = runColumnBlur(colour, 0, true);
    EXPECT_EQ(std::memcmp(colour.data(), colourOut.data(), colour.bytes()), 0);
}

// A constant image comes back within the truncation of the last step; at a = 511 only because the end-tap
// weight is held at 65535 (65536 would read as 0 and darken the image by two fifths).
TEST(BlurKernelsTest, AConstantColourImageStaysConstantAtRadii256And511And640) {
    for (uint32_t a : {256u, 511u, 640u, 767u}) {
        for (uint8_t v : {uint8_t(200), uint8_t(255), uint8_t(1)}) {
            KernelTestImage source(4, 5, kTexFormatRgba8);
            std::memset(source.data(), v, source.bytes());
            const KernelTestImage out = runColumnBlur(source, a, false);
            for (size_t i = 0; i < out.bytes(); ++i) {
                ASSERT_LE(std::abs(int(out.data()[i]) - int(v)), 1) << "a " << a << " v " << int(v);
            }
        }
    }
}

TEST(BlurKernelsTest, ABrightRowSpreadsOnlyDownwardsUnderClampAndAcrossTheWrapOtherwise) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        for (bool clampY : {false, true}) {
            KernelTestImage source(4, 6, format);
            for (uint32_t x = 0; x < 16; ++x) {
                if (format == kTexFormatGrey16) {
                    source.setGrey(x, 0, 30000);
                } else {
                    std::memset(source.rgba(x, 0), 250, 4);
                }
            }
            const KernelTestImage out = runColumnBlur(source, 3 * 256, clampY);
            auto value = [&](uint32_t y) {
                return format == kTexFormatGrey16 ? out.grey(5, y) : out.rgba(5, y)[0];
            };
            EXPECT_GT(value(3), 0);
            EXPECT_EQ(value(4), 0);
            EXPECT_EQ(value(63) > 0, !clampY);
            EXPECT_EQ(value(61) > 0, !clampY);
            EXPECT_EQ(value(60), 0);
        }
    }
}

TEST(BlurKernelsTest, RadiiOf127And128PixelsAgreeWithinOneOnColour) {
    // Constant down each column, random across: both windows average the same column values.
    KernelTestImage source(4, 8, kTexFormatRgba8);
    std::mt19937 random(17);
    uint8_t column[16][4];
    for (auto& pixel : column) {
        for (uint8_t& channel : pixel) {
            channel = static_cast<uint8_t>(random());
        }
    }
    for (uint32_t y = 0; y < source.height(); ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            std::memcpy(source.rgba(x, y), column[x], 4);
        }
    }
    const KernelTestImage narrow = runColumnBlur(source, 127 * 256, false);
    const KernelTestImage wide = runColumnBlur(source, 128 * 256, false);
    for (size_t i = 0; i < narrow.bytes(); ++i) {
        ASSERT_LE(std::abs(int(narrow.data()[i]) - int(wide.data()[i])), 1) << i;
        ASSERT_LE(std::abs(int(narrow.data()[i]) - int(source.data()[i])), 1) << i;
    }
}

// ---- the model of the slanted blur ----

struct SlantedSetting {
    bool colour;
    bool clampX;
    bool clampY;
    int32_t slope;
};

// One interpolated sample of the model at 16.16 position u in row y.
void modelSample(const ModelImage& s, const SlantedSetting& set, int64_t u, int64_t y, uint32_t* out) {
    const int64_t row = rowOf(y, s.height, set.clampY);
    int64_t x0 = u >> 16;
    int64_t x1 = x0 + 1;
    const auto f = static_cast<uint32_t>(u & 0xFFFF);
    if (set.clampX) {
        x0 = std::clamp<int64_t>(x0, 0, s.width - 1);
        x1 = std::clamp<int64_t>(x1, 0, s.width - 1);
    } else {
        x0 = ((x0 % s.width) + s.width) % s.width;
        x1 = ((x1 % s.width) + s.width) % s.width;
    }
    for (uint32_t c = 0; c < s.channels; ++c) {
        const uint32_t p0 = s.at(uint32_t(x0), uint32_t(row), c);
        const uint32_t p1 = s.at(uint32_t(x1), uint32_t(row), c);
        // Exact for equal neighbours: widened values, two high-half products.
        if (set.colour) {
            out[c] = (((p0 * 256 + 255) * (65535 - f) >> 16) + ((p1 * 256 + 255) * f >> 16)) >> 8;
        } else {
            out[c] = (((p0 * 2 + 1) * (65535 - f) >> 16) + ((p1 * 2 + 1) * f >> 16) + 1) >> 1;
        }
    }
}

ModelImage modelSlantedSmall(const ModelImage& s, const BlurWords& w, const SlantedSetting& set) {
    ModelImage d(s.width, s.height, s.channels);
    for (uint32_t y = 0; y < s.height; ++y) {
        for (uint32_t x = 0; x < s.width; ++x) {
            uint32_t a[4];
            uint32_t b[4];
            modelSample(s, set, (int64_t(x) << 16) - set.slope, int64_t(y) - 1, a);
            modelSample(s, set, (int64_t(x) << 16) + set.slope, int64_t(y) + 1, b);
            for (uint32_t c = 0; c < s.channels; ++c) {
                const uint32_t centre = s.at(x, y, c);
                if (set.colour) {
                    const uint32_t value =
                        ((centre + (((a[c] + b[c]) * w.words[2]) >> 16)) * w.words[1]) >> 16;
                    d.at(x, y, c) = std::min<int32_t>(255, value);
                } else {
                    const float value = (static_cast<float>(centre) +
                                         static_cast<float>(a[c] + b[c]) * wordFloat(w.words[2])) *
                                        wordFloat(w.words[1]);
                    d.at(x, y, c) = truncated(value, -32768, 32767);
                }
            }
        }
    }
    return d;
}

// The box form: every written column's line, summed directly over its window; columns the clamped lines do
// not reach are -1 (unwritten).
ModelImage modelSlantedBox(const ModelImage& s, const BlurWords& w, const SlantedSetting& set) {
    const uint32_t width = set.clampX ? 2 * s.width : s.width;
    ModelImage d(width, s.height, s.channels);
    const int64_t r = w.words[0];
    int64_t first = 0;
    int64_t end = width;
    if (set.clampX) {
        const double reach = std::ceil(std::fabs(set.slope / 65536.0) * s.height);
        if (set.slope > 0) {
            first = std::max<int64_t>(0, int64_t(s.width) - ((int64_t(reach) + 3) / 4 * 4));
        } else {
            end = std::min<int64_t>(width, s.width + int64_t(reach));
        }
    }
    for (uint32_t x = 0; x < width; ++x) {
        const int64_t start = (int64_t(x) - (set.clampX && set.slope > 0 ? s.width : 0)) << 16;
        for (uint32_t y = 0; y < s.height; ++y) {
            for (uint32_t c = 0; c < s.channels; ++c) {
                if (x < first || x >= end) {
                    d.at(x, y, c) = -1;
                    continue;
                }
                auto line = [&](int64_t row) {
                    uint32_t v[4];
                    modelSample(s, set, start + row * set.slope, row, v);
                    return v[c];
                };
                int32_t sum = 0;
                for (int64_t k = int64_t(y) - r; k <= int64_t(y) + r; ++k) {
                    sum += int32_t(line(k));
                }
                const uint32_t ends = line(int64_t(y) - r - 1) + line(int64_t(y) + r + 1);
                if (set.colour) {
                    const float value = static_cast<float>(sum + int32_t((ends * w.words[2]) >> 16)) *
                                        (static_cast<float>(w.words[1]) / 65536.0f);
                    d.at(x, y, c) = truncated(value, 0, 255);
                } else {
                    const float value =
                        (static_cast<float>(sum) + static_cast<float>(ends) * wordFloat(w.words[2])) *
                        wordFloat(w.words[1]);
                    d.at(x, y, c) = truncated(value, 0, 32767);
                }
            }
        }
    }
    return d;
}

TexgenKernel slantedKernel(bool box, bool colour) {
    if (box) {
        return colour ? blurSlantedBoxRgba8 : blurSlantedBoxGrey16;
    }
    return colour ? blurSlanted3TapRgba8 : blurSlanted3TapGrey16;
}

// Runs a slanted blur; the destination starts filled with a marker (0xEE bytes) so unwritten pixels show.
KernelTestImage runSlantedBlur(const KernelTestImage& source, uint32_t a, const SlantedSetting& set,
                               bool inParts = false) {
    BlurWords w = blurWordsFor(a, set.colour, true);
    w.words[3] = static_cast<uint32_t>(set.slope);
    const bool wide = w.box && set.clampX;
    KernelTestImage destination(source.image.log2Width + (wide ? 1 : 0), source.image.log2Height,
                                source.image.format);
    std::memset(destination.data(), 0xEE, destination.bytes());
    const uint32_t id = kKernelFamilySlantedBlur + (w.box ? 0 : 3) + source.image.format;
    KernelTestJob job(id, slantedKernel(w.box, set.colour), &destination.image,
                      const_cast<TexgenImage*>(&source.image));
    std::copy(w.words, w.words + 4, job.job.params);
    job.job.hint = (set.clampX ? kTileClampX : 0) | (set.clampY ? kTileClampY : 0);
    if (inParts) {
        runKernelTestJobInParts(&job.job, false);
    } else {
        runKernelTestJob(&job.job, false);
    }
    return destination;
}

// Compares a slanted result with the model; a model value of -1 expects the marker.
::testing::AssertionResult slantedEqualsModel(const KernelTestImage& image, const ModelImage& expected) {
    const ModelImage got = modelOf(image);
    const int32_t marker = image.image.format == kTexFormatGrey16 ? 0xEEEE : 0xEE;
    for (uint32_t y = 0; y < got.height; ++y) {
        for (uint32_t x = 0; x < got.width; ++x) {
            for (uint32_t c = 0; c < got.channels; ++c) {
                const int32_t want = expected.at(x, y, c) < 0 ? marker : expected.at(x, y, c);
                if (got.at(x, y, c) != want) {
                    return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") channel " << c
                                                         << ": " << got.at(x, y, c) << ", expected " << want;
                }
            }
        }
    }
    return ::testing::AssertionSuccess();
}

TEST(BlurKernelsTest, SlantedBlursMatchTheModelForEverySlopeRadiusFormatAndEdge) {
    uint32_t seed = 100;
    for (bool colour : {false, true}) {
        for (uint32_t edges = 0; edges < 4; ++edges) {
            for (int32_t slope : {0x10000, -0x10000, 0x8000, -0x5555, 0x1234, 0}) {
                for (uint32_t a : {0u, 128u, 255u, 256u, 511u, 900u, 2048u + 33u}) {
                    const SlantedSetting set{colour, (edges & 1) != 0, (edges & 2) != 0, slope};
                    SCOPED_TRACE(testing::Message()
                                 << "colour " << colour << " edges " << edges << " slope 0x" << std::hex
                                 << slope << std::dec << " a " << a);
                    KernelTestImage source(5, 5, colour ? kTexFormatRgba8 : kTexFormatGrey16);
                    source.fillRandom(seed++);
                    BlurWords w = blurWordsFor(a, colour, true);
                    const KernelTestImage whole = runSlantedBlur(source, a, set);
                    const ModelImage model = w.box ? modelSlantedBox(modelOf(source), w, set)
                                                   : modelSlantedSmall(modelOf(source), w, set);
                    EXPECT_TRUE(slantedEqualsModel(whole, model));
                    const KernelTestImage parts = runSlantedBlur(source, a, set, true);
                    EXPECT_EQ(std::memcmp(whole.data(), parts.data(), whole.bytes()), 0);
                }
            }
        }
    }
}

TEST(BlurKernelsTest, ASlopeOfZeroGivesTheVerticalBlur) {
    for (bool colour : {false, true}) {
        for (bool clampY : {false, true}) {
            KernelTestImage source(5, 6, colour ? kTexFormatRgba8 : kTexFormatGrey16);
            source.fillRandom(colour ? 7 : 8);
            const uint32_t a = 3 * 256 + 100;
            const KernelTestImage slanted = runSlantedBlur(source, a, {colour, false, clampY, 0});
            const KernelTestImage vertical = runColumnBlur(source, a, clampY);
            const ModelImage s = modelOf(slanted);
            const ModelImage v = modelOf(vertical);
            for (size_t i = 0; i < s.values.size(); ++i) {
                // Grey shares every step; colour weighs with n / 65536 in single precision instead of the
                // integer high half.
                ASSERT_LE(std::abs(s.values[i] - v.values[i]), colour ? 1 : 0) << i;
            }
        }
    }
}

TEST(BlurKernelsTest, TheSmallFormAtRadiusZeroBrightensAConstantByAboutTwoTwoHundredFiftySixths) {
    for (uint8_t v : {uint8_t(10), uint8_t(128), uint8_t(250), uint8_t(255)}) {
        KernelTestImage source(4, 4, kTexFormatRgba8);
        std::memset(source.data(), v, source.bytes());
        const KernelTestImage out = runSlantedBlur(source, 0, {true, false, false, 0x6000});
        const double expected = std::min(255.0, v * (1.0 + 2.0 / 256.0));
        for (size_t i = 0; i < out.bytes(); ++i) {
            // Within the truncation of the two 16-bit products (each of up to one unit).
            ASSERT_LT(std::fabs(out.data()[i] - expected), 2.0) << int(v);
        }
    }
}

TEST(BlurKernelsTest, TheWrappedBoxFormShearsAVerticalLineIntoCentredSegments) {
    const uint32_t r = 3;
    const uint32_t c = 20;
    KernelTestImage source(5, 5, kTexFormatRgba8);
    for (uint32_t y = 0; y < 32; ++y) {
        std::memset(source.rgba(c, y), 255, 4);
    }
    const KernelTestImage out = runSlantedBlur(source, r * 256, {true, false, false, 0x10000});
    for (uint32_t y = 0; y < 32; ++y) {
        const uint8_t lit = out.rgba((c - y) & 31, y)[0];
        EXPECT_GT(lit, 0);
        for (uint32_t x = 0; x < 32; ++x) {
            const int32_t distance = ((int32_t(x) - int32_t(c - y)) % 32 + 48) % 32 - 16;
            EXPECT_EQ(out.rgba(x, y)[0], std::abs(distance) <= int32_t(r) ? lit : 0) << x << ", " << y;
        }
    }
}

TEST(BlurKernelsTest, ClampedLinesPastTheEdgeReadTheEdgeColumn) {
    // Rows differ, columns differ; the last destination column's line starts at the source's last column and
    // runs right of it, so below the first r + 1 rows (whose windows reach up and left into the image) it is
    // the vertical blur of that column.
    KernelTestImage source(4, 5, kTexFormatGrey16);
    source.fillRandom(21);
    const uint32_t a = 2 * 256;
    const KernelTestImage slanted = runSlantedBlur(source, a, {false, true, true, 0xC000});
    KernelTestImage edge(4, 5, kTexFormatGrey16);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            edge.setGrey(x, y, source.grey(15, y));
        }
    }
    const KernelTestImage vertical = runColumnBlur(edge, a, true);
    for (uint32_t y = 3; y < 32; ++y) {
        ASSERT_EQ(slanted.grey(31, y), vertical.grey(0, y)) << y;
    }
    // s H = 24 pixels: columns from 16 - 24 (so 0) on are reached; with s < 0 only up to 16 + 24 of 32.
    const KernelTestImage leftward = runSlantedBlur(source, a, {false, true, true, -0x3000});
    EXPECT_NE(leftward.grey(21, 0), 0xEEEE);
    EXPECT_EQ(leftward.grey(22, 0), 0xEEEE);
}

} // namespace
} // namespace vireo
