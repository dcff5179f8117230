// Covers the block copy, transpose, translation, skew and 2x resampling kernels: every member on random grey
// and colour images against the test's per-pixel formula (rounded-up pair means, the 3:1 upsampling filter
// with wrap and clamp edges, multiply-high skew mixing), and the edge cases (constant images, a stripe
// spreading a quarter to the far edge, 0x00FF with 0x0100, transposing twice, whole-image translation,
// skew factor 0, overlapping block copies); the block transpose gives the affine sampler's axis swap to the
// bit under every edge and filtering hint (the blur node's transposes take either).

#include "proctex/kernels/ResampleKernels.h"

#include "proctex/kernels/AffineKernels.h"

#include "support/TexgenKernelModel.h"

#include <gtest/gtest.h>

#include <functional>

namespace vireo {
namespace {

// A half is rounded up: 0x00FF and 0x0100 give 0x0200 >> 1 = 0x0100. The sum is 32-bit, so two
// 16-bit channel values cannot overflow it.
int32_t resampleMean(int32_t a, int32_t b) {
    return (a + b + 1) >> 1;
}

// The 3:1 filter along one axis of a model: destination 2k from s_k and s_k-1, 2k + 1 from s_k and s_k+1.
ModelImage modelUpsample(const ModelImage& s, bool alongX, bool clamp) {
    ModelImage d(alongX ? s.width * 2 : s.width, alongX ? s.height : s.height * 2, s.channels);
    uint32_t size = alongX ? s.width : s.height;
    for (uint32_t y = 0; y < d.height; ++y) {
        for (uint32_t x = 0; x < d.width; ++x) {
            uint32_t along = alongX ? x : y;
            int64_t k = along / 2;
            // Destination 0 asks for source -1 and the last destination for source size; both lie
            // outside and are resolved below. The signed 64-bit type keeps -1 negative until then.
            int64_t n = (along & 1) != 0 ? k + 1 : k - 1;
            if (clamp) {
                n = n < 0 ? 0 : (n >= int64_t(size) ? size - 1 : n);
            } else {
                // Adding size first keeps the remainder non-negative: with size 16, -1 becomes 15
                // and 16 becomes 0.
                n = (n + size) % size;
            }
            for (uint32_t c = 0; c < s.channels; ++c) {
                int32_t centre = alongX ? s.at(uint32_t(k), y, c) : s.at(x, uint32_t(k), c);
                int32_t neighbour = alongX ? s.at(uint32_t(n), y, c) : s.at(x, uint32_t(n), c);
                // Two rounded means build the 3:1 weighting, and their rounding is part of the
                // expected result. A centre of 32764 beside 0 gives 16382 and then 24573; a centre
                // of 0 beside 32764 gives 16382 and then 8191.
                d.at(x, y, c) = resampleMean(centre, resampleMean(centre, neighbour));
            }
        }
    }
    return d;
}

ModelImage modelDownsample(const ModelImage& s, bool halveX, bool halveY) {
    ModelImage d(halveX ? s.width / 2 : s.width, halveY ? s.height / 2 : s.height, s.channels);
    for (uint32_t y = 0; y < d.height; ++y) {
        for (uint32_t x = 0; x < d.width; ++x) {
            for (uint32_t c = 0; c < s.channels; ++c) {
                uint32_t sx = halveX ? 2 * x : x;
                uint32_t sy = halveY ? 2 * y : y;
                int32_t upper = halveX ? resampleMean(s.at(sx, sy, c), s.at(sx + 1, sy, c)) : s.at(sx, sy, c);
                if (!halveY) {
                    d.at(x, y, c) = upper;
                    continue;
                }
                int32_t lower =
                    halveX ? resampleMean(s.at(sx, sy + 1, c), s.at(sx + 1, sy + 1, c)) : s.at(sx, sy + 1, c);
                // With both axes halved the rounding happens twice, so this is not the rounded
                // mean of four pixels: 0, 1 over 0, 0 gives an upper 1, a lower 0 and a result of
                // 1, although the true mean is a quarter.
                d.at(x, y, c) = resampleMean(upper, lower);
            }
        }
    }
    return d;
}

// Shifts row y sideways by factor * y, or with columns set column x vertically by factor * x, and
// mixes the two source pixels around the fractional position. factor is signed 16.16, so 0x4000
// moves a quarter pixel per line. Positions outside the image wrap.
ModelImage modelSkew(const ModelImage& s, int32_t factor, bool columns) {
    ModelImage d(s.width, s.height, s.channels);
    for (uint32_t y = 0; y < d.height; ++y) {
        for (uint32_t x = 0; x < d.width; ++x) {
            int64_t displacement = int64_t(factor) * (columns ? x : y);
            int64_t offset = displacement >> 16; // floor
            int64_t f = displacement - offset * 65536;
            for (uint32_t c = 0; c < s.channels; ++c) {
                int32_t a = columns ? s.wrapped(x, y + offset, c) : s.wrapped(x + offset, y, c);
                int32_t b = columns ? s.wrapped(x, y + offset + 1, c) : s.wrapped(x + offset + 1, y, c);
                // The weights add up to 0xFFFF, not 0x10000, and each product is truncated by
                // itself. Even a whole-pixel move therefore loses one: with f = 0, a value a above
                // 0 becomes a - 1. Adding the products before the shift can change the lowest bit.
                d.at(x, y, c) = int32_t((a * (0xFFFF - f)) >> 16) + int32_t((b * f) >> 16);
            }
        }
    }
    return d;
}

// Pairs a kernel run with the formula that predicts its output. Sizes are log2 values, and the
// destination size has to equal the size of the image that model returns.
struct ResampleCase {
    const char* name;
    uint32_t kernelId;
    TexgenKernel kernel;
    TexPixelFormat format;
    uint32_t sourceLog2Width, sourceLog2Height;
    uint32_t destLog2Width, destLog2Height;
    // Signed arguments such as a translation or a skew factor are stored as their unsigned bit
    // pattern, so -32 is held as 0xFFFFFFE0.
    uint32_t params[2];
    std::function<ModelImage(const ModelImage&)> model;
};

// Lists the runs for both pixel formats, then the one-pixel skew for grey alone. The lambdas
// capture by value because they are called after these loops have ended; a reference to clampX or
// dx would dangle by then.
std::vector<ResampleCase> resampleCases() {
    std::vector<ResampleCase> cases;
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        bool grey = format == kTexFormatGrey16;
        uint32_t odd = grey ? 0 : 1;
        for (uint32_t edges = 0; edges < 4; ++edges) {
            bool clampX = (edges & kTileClampX) != 0;
            bool clampY = (edges & kTileClampY) != 0;
            // The model doubles x first and then y. Each pass rounds, so the other order can
            // differ in the low bits.
            cases.push_back({"upsample both",
                             kKernelUpsample2xGrey + odd,
                             grey ? upsample2xGrey : upsample2xColour,
                             format,
                             5,
                             4,
                             6,
                             5,
                             {edges | 4, 0},
                             [=](const ModelImage& s) {
                                 return modelUpsample(modelUpsample(s, true, clampX), false, clampY);
                             }});
            // The y clamp flag is set in half of these runs, but the model looks at clampX alone,
            // so a kernel that reacted to the y flag would fail here.
            cases.push_back({"upsample x",
                             kKernelUpsample2xHorizontal + odd,
                             upsample2xHorizontal,
                             format,
                             4,
                             5,
                             5,
                             5,
                             {edges, 0},
                             [=](const ModelImage& s) { return modelUpsample(s, true, clampX); }});
            cases.push_back({"upsample y",
                             kKernelUpsample2xVertical + odd,
                             upsample2xVertical,
                             format,
                             5,
                             4,
                             5,
                             5,
                             {edges, 0},
                             [=](const ModelImage& s) { return modelUpsample(s, false, clampY); }});
        }
        cases.push_back({"downsample both",
                         kKernelDownsample2xGrey + odd,
                         grey ? downsample2xGrey : downsample2xColour,
                         format,
                         6,
                         5,
                         5,
                         4,
                         {4, 0},
                         [](const ModelImage& s) { return modelDownsample(s, true, true); }});
        cases.push_back({"downsample x",
                         kKernelDownsample2xHorizontalGrey + odd,
                         grey ? downsample2xHorizontalGrey : downsample2xHorizontalColour,
                         format,
                         6,
                         5,
                         5,
                         5,
                         {4, 0},
                         [](const ModelImage& s) { return modelDownsample(s, true, false); }});
        cases.push_back({"downsample y",
                         kKernelDownsample2xVerticalGrey + odd,
                         grey ? downsample2xVerticalGrey : downsample2xVerticalColour,
                         format,
                         5,
                         6,
                         5,
                         5,
                         {4, 0},
                         [](const ModelImage& s) { return modelDownsample(s, false, true); }});
        cases.push_back({"transpose",
                         kKernelTransposeBlockGrey + odd,
                         grey ? transposeBlockGrey : transposeBlockColour,
                         format,
                         6,
                         5,
                         5,
                         6,
                         {0, 0},
                         [](const ModelImage& s) {
                             ModelImage d(s.height, s.width, s.channels);
                             for (uint32_t y = 0; y < d.height; ++y)
                                 for (uint32_t x = 0; x < d.width; ++x)
                                     for (uint32_t c = 0; c < s.channels; ++c)
                                         d.at(x, y, c) = s.at(y, x, c);
                             return d;
                         }});
        cases.push_back({"copy",
                         kKernelCopyBlockGrey + odd,
                         grey ? copyBlockGrey : copyBlockColour,
                         format,
                         5,
                         5,
                         5,
                         5,
                         {0, 0},
                         [](const ModelImage& s) { return s; }});
        // Displacements are multiples of 16, so whole blocks move. On the 64 x 32 image they wrap:
        // with dx = 48, x = 20 reads column 68, which is column 4, and dy = 16 and dy = -16
        // describe the same move.
        for (int32_t dx : {16, -32, 48}) {
            for (int32_t dy : {0, 16, -16}) {
                cases.push_back({"translate",
                                 kKernelTranslateBlockGrey + odd,
                                 grey ? translateBlockGrey : translateBlockColour,
                                 format,
                                 6,
                                 5,
                                 6,
                                 5,
                                 {uint32_t(dx), uint32_t(dy)},
                                 [=](const ModelImage& s) {
                                     ModelImage d(s.width, s.height, s.channels);
                                     for (uint32_t y = 0; y < d.height; ++y)
                                         for (uint32_t x = 0; x < d.width; ++x)
                                             for (uint32_t c = 0; c < s.channels; ++c)
                                                 d.at(x, y, c) =
                                                     s.wrapped(int64_t(x) + dx, int64_t(y) + dy, c);
                                     return d;
                                 }});
            }
        }
        for (int32_t factor : {0, 0x4000, -0x2C000, 0x18001}) {
            for (uint32_t columns : {0u, 1u}) {
                cases.push_back({"skew",
                                 kKernelSkewGrey + odd,
                                 grey ? skewGrey : skewColour,
                                 format,
                                 5,
                                 6,
                                 5,
                                 6,
                                 {uint32_t(factor), columns},
                                 [=](const ModelImage& s) { return modelSkew(s, factor, columns != 0); }});
            }
        }
    }
    for (uint32_t forward : {0u, 1u}) {
        cases.push_back({"one-pixel skew",
                         kKernelSkewOnePixelGrey,
                         skewOnePixelGrey,
                         kTexFormatGrey16,
                         5,
                         5,
                         5,
                         5,
                         {forward, 0},
                         [=](const ModelImage& s) {
                             ModelImage d(s.width, s.height, 1);
                             for (uint32_t y = 0; y < d.height; ++y)
                                 for (uint32_t x = 0; x < d.width; ++x)
                                     d.at(x, y, 0) =
                                         s.wrapped(forward != 0 ? int64_t(x) + y : int64_t(x) - y, y, 0);
                             return d;
                         }});
    }
    return cases;
}

TEST(ResampleKernelsTest, EveryMemberMatchesItsFormulaOnRandomImages) {
    uint32_t seed = 1;
    for (const ResampleCase& c : resampleCases()) {
        // Many cases share a name, so the trace adds the id and parameters. The first parameter is
        // printed signed because it may be a negative displacement or factor.
        SCOPED_TRACE(testing::Message() << c.name << " 0x" << std::hex << c.kernelId << std::dec << " params "
                                        << int32_t(c.params[0]) << ", " << c.params[1]);
        KernelTestImage source(c.sourceLog2Width, c.sourceLog2Height, c.format);
        // Seeds follow table order, so a failure repeats with the same pixels, while inserting a
        // case changes the images of those after it.
        source.fillRandom(seed++);
        KernelTestImage destination(c.destLog2Width, c.destLog2Height, c.format);
        KernelTestJob job(c.kernelId, c.kernel, &destination.image, &source.image);
        job.job.params[0] = c.params[0];
        job.job.params[1] = c.params[1];
        runKernelTestJob(&job.job, true);
        EXPECT_TRUE(imageEqualsModel(destination, c.model(modelOf(source))));
    }
}

TEST(ResampleKernelsTest, UpsamplingKeepsAConstantAndSpreadsAStripeAQuarterAcrossTheWrap) {
    KernelTestImage constant(4, 4, kTexFormatRgba8);
    // One repeated byte sets all four channels alike. The rounded mean of 0x9B with itself is 311
    // >> 1 = 0x9B, so neither pass may drift from it.
    std::memset(constant.data(), 0x9B, constant.bytes());
    KernelTestImage doubled(5, 5, kTexFormatRgba8);
    KernelTestJob constantJob(kKernelUpsample2xColour, upsample2xColour, &doubled.image, &constant.image);
    runKernelTestJob(&constantJob.job, true);
    for (size_t i = 0; i < doubled.bytes(); ++i) {
        ASSERT_EQ(doubled.data()[i], 0x9B);
    }
    KernelTestImage stripe(4, 4, kTexFormatGrey16);
    for (uint32_t y = 0; y < 16; ++y) {
        // 32764 is four times 8191, so its quarter and three quarters are whole numbers and
        // rounding plays no part. The expectations rely on the other columns being 0.
        stripe.setGrey(0, y, 32764);
    }
    KernelTestImage wide(5, 4, kTexFormatGrey16);
    KernelTestJob stripeJob(kKernelUpsample2xHorizontal, upsample2xHorizontal, &wide.image, &stripe.image);
    runKernelTestJob(&stripeJob.job, true);
    // Destination 31 belongs to source 15 and looks on to 16, which wraps to the stripe in column
    // 0. Destination 30 looks back to column 14 and stays 0.
    EXPECT_EQ(wide.grey(31, 3), 32764 / 4);
    EXPECT_EQ(wide.grey(30, 3), 0);
    EXPECT_EQ(wide.grey(0, 3), 24573); // three quarters: the wrapped neighbour is 0
    // With the x edge clamped nothing crosses to the far side and the edge repeats itself.
    stripeJob.job.params[0] = kTileClampX;
    runKernelTestJob(&stripeJob.job, true);
    EXPECT_EQ(wide.grey(31, 3), 0);
    EXPECT_EQ(wide.grey(0, 3), 32764);
}

TEST(ResampleKernelsTest, DownsamplingRoundsTheSixteenBitMeanUp) {
    KernelTestImage source(5, 4, kTexFormatGrey16);
    // Neither a truncating nor a bytewise mean passes with this pair: truncation gives 0x00FF, and
    // averaging the bytes separately gives 0x0180.
    source.setGrey(0, 0, 0x00FF);
    source.setGrey(1, 0, 0x0100);
    KernelTestImage half(4, 4, kTexFormatGrey16);
    KernelTestJob job(kKernelDownsample2xHorizontalGrey, downsample2xHorizontalGrey, &half.image,
                      &source.image);
    runKernelTestJob(&job.job, true);
    EXPECT_EQ(half.grey(0, 0), 0x0100);
}

TEST(ResampleKernelsTest, TransposingTwiceGivesTheSourceBack) {
    KernelTestImage source(6, 4, kTexFormatRgba8);
    source.fillRandom(99);
    // The intermediate image has the two sizes exchanged. The second job reads it, so the first
    // must have run.
    KernelTestImage once(4, 6, kTexFormatRgba8);
    KernelTestImage twice(6, 4, kTexFormatRgba8);
    KernelTestJob first(kKernelTransposeBlockColour, transposeBlockColour, &once.image, &source.image);
    runKernelTestJob(&first.job, true);
    KernelTestJob second(kKernelTransposeBlockColour, transposeBlockColour, &twice.image, &once.image);
    runKernelTestJob(&second.job, true);
    EXPECT_EQ(std::memcmp(twice.data(), source.data(), source.bytes()), 0);
}

TEST(ResampleKernelsTest, TheBlockTransposeGivesTheAffineSamplersAxisSwap) {
    // Read as two rows of four, the coefficients take the source x from the destination y and the
    // source y from the destination x, with no offset.
    const float swap[8] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};
    KernelTestImage matrix(3, 3, kTexFormatRgba8);
    std::memcpy(matrix.data(), swap, sizeof(swap));
    const uint32_t sizes[][2] = {{4, 4}, {6, 4}, {4, 7}, {8, 8}};
    for (const TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        const bool grey = format == kTexFormatGrey16;
        for (const auto& size : sizes) {
            KernelTestImage source(size[0], size[1], format);
            source.fillRandom(size[0] * 31 + size[1]);
            KernelTestImage transposed(size[1], size[0], format);
            KernelTestJob block(grey ? kKernelTransposeBlockGrey : kKernelTransposeBlockColour,
                                grey ? transposeBlockGrey : transposeBlockColour, &transposed.image,
                                &source.image);
            runKernelTestJob(&block.job, true);
            // The swap has to land each destination pixel exactly on a source pixel inside the
            // image, so no hint may change a byte. One block transpose is the reference for all
            // eight values.
            for (uint32_t hint = 0; hint < 8; ++hint) {
                KernelTestImage sampled(size[1], size[0], format);
                KernelTestJob affine(grey ? kKernelSampleAffineGrey : kKernelSampleAffineColour,
                                     grey ? sampleAffineGrey : sampleAffineColour, &sampled.image,
                                     &source.image, nullptr, &matrix.image);
                affine.job.hint = hint;
                runKernelTestJob(&affine.job, true);
                EXPECT_EQ(std::memcmp(sampled.data(), transposed.data(), transposed.bytes()), 0)
                    << int(format) << " " << size[0] << "x" << size[1] << " hint " << hint;
            }
        }
    }
}

TEST(ResampleKernelsTest, TranslatingBySixteenInASixteenWideImageReproducesIt) {
    KernelTestImage source(4, 5, kTexFormatGrey16);
    source.fillRandom(5);
    KernelTestImage moved(4, 5, kTexFormatGrey16);
    KernelTestJob job(kKernelTranslateBlockGrey, translateBlockGrey, &moved.image, &source.image);
    job.job.params[0] = 16;
    runKernelTestJob(&job.job, true);
    EXPECT_EQ(std::memcmp(moved.data(), source.data(), source.bytes()), 0);
}

TEST(ResampleKernelsTest, SkewFactorZeroGivesOneLessForEveryNonZeroValue) {
    KernelTestImage source(4, 4, kTexFormatGrey16);
    source.fillRandom(8);
    // Random pixels need not contain a 0, so one is planted after the fill; it is the value that
    // must not drop below zero.
    source.setGrey(2, 2, 0);
    KernelTestImage skewed(4, 4, kTexFormatGrey16);
    KernelTestJob job(kKernelSkewGrey, skewGrey, &skewed.image, &source.image);
    job.job.params[1] = 1;
    runKernelTestJob(&job.job, true);
    for (uint32_t y = 0; y < 16; ++y) {
        for (uint32_t x = 0; x < 16; ++x) {
            uint16_t s = source.grey(x, y);
            // A zero factor leaves f = 0, and s * 0xFFFF >> 16 is s - 1 for s from 1 to 0xFFFF: 1
            // gives 0 and 0x8000 gives 0x7FFF.
            ASSERT_EQ(skewed.grey(x, y), s == 0 ? 0 : s - 1);
        }
    }
}

TEST(ResampleKernelsTest, BlockCopiesMoveOverlappingBlocksIntact) {
    alignas(16) uint8_t buffer[1024 + 512];
    for (size_t i = 0; i < sizeof(buffer); ++i) {
        // Bytes 16 apart differ by 208 modulo 256, so a copy that reread its own output and
        // repeated the first 16 bytes would be noticed.
        buffer[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    uint8_t original[1024];
    // The copy overwrites most of its source, so the expected bytes are saved beforehand. A colour
    // block is 256 pixels of 4 bytes, 1024 in all.
    std::memcpy(original, buffer, 1024);
    KernelTestImage any(4, 4, kTexFormatRgba8);
    KernelTestJob job(kKernelCopyBlockColour, copyBlockColour, &any.image, &any.image);
    // The call is filled in by hand so that the block addresses can overlap; the image named any
    // only fills the job's slots.
    TexgenKernelCall call;
    call.job = &job.job;
    call.phase = kPhaseBlock;
    call.blockData[0] = buffer + 16; // the destination overlaps the source one tile row further on
    call.blockData[1] = buffer;
    copyBlockColour(&call);
    EXPECT_EQ(std::memcmp(buffer + 16, original, 1024), 0);
}

} // namespace
} // namespace vireo
