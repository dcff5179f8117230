// Covers the affine sampler: nearest and bilinear sampling of random grey and colour images, wrapping and
// clamping per axis, against the test's model (source u = m00 (x + 1/2) + m01 (y + 1/2) + tx at each
// destination pixel centre, bilinear half a pixel lower, weights from the top 16 bits of the fraction), the
// edge cases (identity, every second pixel at scale 2, translation by -1 with wrap and clamp, constant images
// under bilinear filtering), and matrices of not-a-number and infinities staying inside the source.

#include "proctex/kernels/AffineKernels.h"

#include "support/TexgenKernelModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vireo {
namespace {

// The fields stand in the order the tests' brace lists use: the first three give u, the last three
// give v. The matrix image has another layout, so a job gets its matrix through affineWriteMatrix.
struct AffineMatrix {
    float m00, m01, tx, m10, m11, ty;
};

// The matrix image: an 8 x 8 colour image whose first eight floats are the matrix words.
void affineWriteMatrix(KernelTestImage* image, const AffineMatrix& m) {
    image->reset(3, 3, kTexFormatRgba8);
    // The translation goes to words 3 and 7 while words 2 and 6 stay 0, so each row takes four
    // floats. The 32 bytes fill exactly the first row of the image, 8 pixels of 4 bytes.
    float words[8] = {m.m00, m.m01, 0.0f, m.tx, m.m10, m.m11, 0.0f, m.ty};
    std::memcpy(image->data(), words, sizeof(words));
}

// Brings a texel position of either sign into 0 to size - 1. With size 32, position 33 becomes 31
// when clamped and 1 when wrapped.
int64_t affineModelIndex(int64_t position, uint32_t size, bool clamp) {
    if (clamp) {
        return position < 0 ? 0 : (position >= int64_t(size) ? size - 1 : position);
    }
    // The mask works as a modulo only because sizes are powers of two, and it also handles
    // negative positions: -1 & 31 is 31, the last texel.
    return position & (size - 1);
}

// Rounds down for falling as well as rising values: from 10 to 9 at w = 32768 the step is
// floor(-0.5) = -1, giving 9, where truncation would give 10. As w stays below 65536, b itself may
// not be reached: 0 to 255 at w = 65535 gives 254.
int32_t affineModelLerp(int32_t a, int32_t b, int64_t w) {
    return a + int32_t(std::floor((b - a) * w / 65536.0));
}

// Computes the expected image pixel by pixel, straight from the formula, so that affineRun's
// result has something independent to be compared with. The hint bits select the filter and the
// edge rule of each axis separately.
ModelImage affineModel(const ModelImage& s, uint32_t width, uint32_t height, const AffineMatrix& m,
                       uint32_t hint) {
    ModelImage d(width, height, s.channels);
    bool clampX = (hint & kTileClampX) != 0;
    bool clampY = (hint & kTileClampY) != 0;
    bool bilinear = (hint & kAffineBilinear) != 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            double u = double(m.m00) * (x + 0.5) + double(m.m01) * (y + 0.5) + m.tx;
            double v = double(m.m10) * (x + 0.5) + double(m.m11) * (y + 0.5) + m.ty;
            if (bilinear) {
                u -= 0.5;
                v -= 0.5;
            }
            // The floor matters left of the source: a plain cast would turn -0.25 into 0, while
            // the texel to read there is -1, which then wraps or clamps.
            auto iu = int64_t(std::floor(u));
            auto iv = int64_t(std::floor(v));
            // The difference lies in 0 to 1 with 1 excluded, so the weight is 0 to 65535. Position
            // 2.75 gives 49152.
            auto fu = int64_t(std::floor((u - iu) * 65536.0));
            auto fv = int64_t(std::floor((v - iv) * 65536.0));
            // The right neighbour is wrapped or clamped on its own, not derived from x0. At iu =
            // 31 in a source 32 wide it is column 0 when wrapping and column 31 when clamping.
            int64_t x0 = affineModelIndex(iu, s.width, clampX),
                    x1 = affineModelIndex(iu + 1, s.width, clampX);
            int64_t y0 = affineModelIndex(iv, s.height, clampY),
                    y1 = affineModelIndex(iv + 1, s.height, clampY);
            for (uint32_t c = 0; c < s.channels; ++c) {
                if (!bilinear) {
                    d.at(x, y, c) = s.at(uint32_t(x0), uint32_t(y0), c);
                    continue;
                }
                // Rows are blended first, then the two results vertically. Each blend rounds down,
                // so swapping the order could change the last unit.
                int32_t top = affineModelLerp(s.at(uint32_t(x0), uint32_t(y0), c),
                                              s.at(uint32_t(x1), uint32_t(y0), c), fu);
                int32_t bottom = affineModelLerp(s.at(uint32_t(x0), uint32_t(y1), c),
                                                 s.at(uint32_t(x1), uint32_t(y1), c), fu);
                d.at(x, y, c) = affineModelLerp(top, bottom, fv);
            }
        }
    }
    return d;
}

// Runs the sampler that fits the source's format; the callers create the destination in the same
// format. The matrix image is a local that the job points to, so the run has to end before this
// function returns.
void affineRun(KernelTestImage* destination, KernelTestImage* source, const AffineMatrix& m, uint32_t hint) {
    bool grey = (source->image.format & kTexFormatSizeMask) == kTexFormatGrey16;
    KernelTestImage matrix;
    affineWriteMatrix(&matrix, m);
    // The matrix is the fourth image. The third place takes a null pointer so that the matrix does
    // not move up into it.
    KernelTestJob job(grey ? kKernelSampleAffineGrey : kKernelSampleAffineColour,
                      grey ? sampleAffineGrey : sampleAffineColour, &destination->image, &source->image,
                      nullptr, &matrix.image);
    job.job.hint = hint;
    runKernelTestJob(&job.job, true);
}

// Dyadic entries, so the model's doubles and the kernel's 32.32 words hold the same positions.
const AffineMatrix kAffineMatrices[] = {
    {1, 0, 0, 0, 1, 0},
    {2, 0, 0, 0, 2, 0},
    {1, 0, -1, 0, 1, 0},
    {0.5f, 0, 3.25f, 0, 0.5f, -7.75f},
    {0.75f, -0.375f, 5, 0.3125f, 0.875f, -2.5f},
    {1, 0.5f, 0, 0, 1, 0},
    {-1.25f, 0, 0, 0, 1.5f, 40.125f},
    {0.0625f, 1.0f, -20, -1.0f, 0.0625f, 100},
};

TEST(AffineKernelsTest, RandomImagesMatchTheModelForEveryRoutine) {
    uint32_t seed = 40;
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        // Hints 0 to 7 go through every combination of the low three bits, and each combination
        // meets each matrix.
        for (uint32_t hint = 0; hint < 8; ++hint) {
            for (const AffineMatrix& m : kAffineMatrices) {
                SCOPED_TRACE(testing::Message()
                             << "format " << int(format) << " hint " << hint << " matrix " << m.m00 << " "
                             << m.m01 << " " << m.tx << " " << m.m10 << " " << m.m11 << " " << m.ty);
                // The source is 32 x 64 and the destination 64 x 32, so mixing up width and
                // height, or source and destination size, would show.
                KernelTestImage source(5, 6, format);
                source.fillRandom(seed++);
                KernelTestImage destination(6, 5, format);
                affineRun(&destination, &source, m, hint);
                EXPECT_TRUE(imageEqualsModel(destination, affineModel(modelOf(source), 64, 32, m, hint)));
            }
        }
    }
}

// Nearest sampling reads floor(x + 0.5) = x. Bilinear lands on x exactly, with both weights 0, so
// the neighbour past the last column adds nothing whichever edge rule applies.
TEST(AffineKernelsTest, TheIdentityReproducesTheSourceWithEitherFilter) {
    for (uint32_t hint : {0u, kAffineBilinear, kAffineBilinear | kTileClampX | kTileClampY}) {
        KernelTestImage source(5, 5, kTexFormatRgba8);
        source.fillRandom(hint + 1);
        KernelTestImage destination(5, 5, kTexFormatRgba8);
        affineRun(&destination, &source, {1, 0, 0, 0, 1, 0}, hint);
        EXPECT_EQ(std::memcmp(destination.data(), source.data(), source.bytes()), 0) << hint;
    }
}

TEST(AffineKernelsTest, ScaleTwoTakesEverySecondPixel) {
    KernelTestImage source(6, 6, kTexFormatGrey16);
    source.fillRandom(3);
    KernelTestImage destination(5, 5, kTexFormatGrey16);
    affineRun(&destination, &source, {2, 0, 0, 0, 2, 0}, 0);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            // u = 2 (x + 0.5) = 2x + 1, hence the odd columns. The last one, x = 31, reads column
            // 63, so no position leaves the source.
            ASSERT_EQ(destination.grey(x, y), source.grey(2 * x + 1, 2 * y + 1));
        }
    }
}

TEST(AffineKernelsTest, TranslationByMinusOneWrapsTheLastColumnOrRepeatsTheFirst) {
    KernelTestImage source(4, 4, kTexFormatGrey16);
    source.fillRandom(4);
    KernelTestImage wrapped(4, 4, kTexFormatGrey16);
    affineRun(&wrapped, &source, {1, 0, -1, 0, 1, 0}, 0);
    KernelTestImage clamped(4, 4, kTexFormatGrey16);
    affineRun(&clamped, &source, {1, 0, -1, 0, 1, 0}, kTileClampX);
    for (uint32_t y = 0; y < 16; ++y) {
        // At x = 0, u is -0.5 and its floor -1, which wraps to column 15 or clamps to 0. From x =
        // 1 on the position is inside and both images agree.
        EXPECT_EQ(wrapped.grey(0, y), source.grey(15, y));
        EXPECT_EQ(clamped.grey(0, y), source.grey(0, y));
        for (uint32_t x = 1; x < 16; ++x) {
            EXPECT_EQ(wrapped.grey(x, y), source.grey(x - 1, y));
            EXPECT_EQ(clamped.grey(x, y), source.grey(x - 1, y));
        }
    }
}

TEST(AffineKernelsTest, BilinearFilteringKeepsAConstantImageConstant) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        KernelTestImage source(5, 5, format);
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                if (format == kTexFormatGrey16) {
                    source.setGrey(x, y, 32767);
                } else {
                    std::memset(source.rgba(x, y), 255, 4);
                }
            }
        }
        KernelTestImage destination(5, 5, format);
        // These entries are not exact in binary, but that does not matter here: whatever position
        // is sampled, all four texels are equal.
        affineRun(&destination, &source, {0.7f, 0.3f, 0.123f, -0.2f, 1.3f, 5.55f}, kAffineBilinear);
        ModelImage got = modelOf(destination);
        for (int32_t value : got.values) {
            // One unit may be lost to rounding in the weights, no more.
            ASSERT_GE(value, format == kTexFormatGrey16 ? 32766 : 254);
        }
    }
}

TEST(AffineKernelsTest, MatricesOfNotANumberAndInfinitiesStayInsideTheSource) {
    float nan = std::numeric_limits<float>::quiet_NaN();
    float inf = std::numeric_limits<float>::infinity();
    for (uint32_t hint = 0; hint < 8; ++hint) {
        KernelTestImage source(4, 4, kTexFormatRgba8);
        source.fillRandom(hint);
        KernelTestImage destination(4, 4, kTexFormatRgba8);
        // 3e38 is close to the largest float, so multiplying it by a pixel position of 1.5 already
        // overflows. No pixel of this result is compared.
        affineRun(&destination, &source, {nan, inf, -inf, 3e38f, -3e38f, nan}, hint);
        // Not a number is 0: with m00 = NaN, every sample lies on the same source column.
        KernelTestImage nanOnly(4, 4, kTexFormatRgba8);
        // Hints with the bilinear bit run with 0 instead, so this part checks nearest sampling
        // only.
        affineRun(&nanOnly, &source, {nan, 0, 0, 0, 1, 0}, hint & kAffineBilinear ? 0 : hint);
        for (uint32_t y = 0; y < 16; ++y) {
            ASSERT_EQ(std::memcmp(nanOnly.rgba(5, y), nanOnly.rgba(0, y), 4), 0);
        }
    }
}

TEST(AffineKernelsTest, AJobWithoutMatrixPixelsWritesNothing) {
    KernelTestImage source(4, 4, kTexFormatRgba8);
    source.fillRandom(2);
    KernelTestImage destination(4, 4, kTexFormatRgba8);
    // The fill gives each byte a known value, so a write anywhere in the destination shows up in
    // the loop below.
    std::memset(destination.data(), 0x3C, destination.bytes());
    KernelTestJob job(kKernelSampleAffineColour, sampleAffineColour, &destination.image, &source.image);
    runKernelTestJob(&job.job, true);
    for (size_t i = 0; i < destination.bytes(); ++i) {
        ASSERT_EQ(destination.data()[i], 0x3C);
    }
}

} // namespace
} // namespace vireo
