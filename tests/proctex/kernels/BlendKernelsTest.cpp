// Covers the blend kernels: every mode in both formats, with and without a mask, a clip rectangle and the
// all-channels flag, at opacities 0, full and between, on random images against the test's model of the
// formulas (coverage per pixel and per block, the weighted change with bias 1, clamping); full opacity
// against the full-coverage results computed directly; and the edge cases (opacity 0 in place, a rectangle
// that misses a block or is empty, foreground alpha 0, add-sub at 128 and 127, copy-all on grey running
// copy).

#include "proctex/kernels/BlendKernels.h"

#include "support/TexgenKernelModel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vireo {
namespace {

// One blend case, read by both blendRun and blendModel so that kernel and model get the same
// input. The rectangle is left, top, right, bottom, with right and bottom excluded.
struct BlendSetup {
    uint32_t mode;
    TexPixelFormat format;
    uint32_t opacity; // 16-bit fraction
    uint32_t flags;
    int32_t rect[4];
};

// The full-coverage result of a mode for one channel.
int32_t blendModelFull(uint32_t mode, bool grey, int32_t a, int32_t b) {
    int32_t one = grey ? 0x7FFF : 255;
    switch (mode) {
    case kBlendCopy:
    case kBlendCopyAll:
        return b;
    case kBlendAdd:
        return std::min(a + b, one);
    case kBlendSubtract:
        return std::max(a - b, 0);
    case kBlendMultiply:
        // The + 1 makes full grey neutral: with a = 0x7FFF the result is 65536 * b >> 16 = b. The
        // largest product, 65536 * 32767, just fits 32 bits. Bytes are widened to 16 bits by 257,
        // and their product needs 64 bits: 65535 * 65535 >> 24 is 255.
        return grey ? ((a + 1) * 2 * b) >> 16 : int32_t((int64_t(a) * 257 * b * 257) >> 24);
    case kBlendAddSub:
        // The foreground is an offset around the middle of the range. The range has an odd top, so
        // no value of b leaves a unchanged: in bytes the smallest offsets are +1 and -1.
        return std::clamp(a + 2 * b - one, 0, one);
    case kBlendMax:
        return std::max(a, b);
    default:
        return std::min(a, b);
    }
}

// Moves a towards the mode's result by coverage c, from 0 to 0x7FFF. Add, subtract and add-sub
// weight the raw change and clamp afterwards. For 200 + 100 at c = 16383 that gives 200 + 50 =
// 250; weighting the already clamped change of 55 would give 227.
int32_t blendModelWeighted(uint32_t mode, bool grey, int32_t a, int32_t b, int64_t c) {
    int32_t one = grey ? 0x7FFF : 255;
    int32_t delta;
    switch (mode) {
    case kBlendAdd:
        delta = b;
        break;
    case kBlendSubtract:
        delta = -b;
        break;
    case kBlendAddSub:
        delta = 2 * b - one;
        break;
    default:
        delta = blendModelFull(mode, grey, a, b) - a;
        break;
    }
    // Weighting the absolute value rounds towards a for both signs. With the bias, c = 0x7FFF
    // multiplies by 65536 / 65536 and gives the change exactly, while at c = 0 even a change of
    // 32767 gives 65534 >> 16 = 0.
    auto magnitude = int32_t(((c + 1) * 2 * std::abs(delta)) >> 16);
    int32_t out = a + (delta < 0 ? -magnitude : magnitude);
    // The other modes move between a and a result already in range, so they cannot leave it.
    if (mode == kBlendAdd || mode == kBlendSubtract || mode == kBlendAddSub) {
        out = std::clamp(out, 0, one);
    }
    return out;
}

ModelImage blendModel(const BlendSetup& s, const ModelImage& a, const ModelImage& b, const ModelImage& mask) {
    bool grey = s.format == kTexFormatGrey16;
    // Starting from the background keeps its alpha wherever only three channels are written below.
    ModelImage d = a;
    // Coverage has 15 bits: 0xFFFF becomes 0x7FFF and 0x8001 becomes 0x4000.
    int32_t halved = int32_t((s.opacity & 0xFFFF) >> 1);
    bool masked = (s.flags & kBlendMaskPresent) != 0;
    bool clipped = (s.flags & kBlendClipPresent) != 0;
    auto inRect = [&](uint32_t x, uint32_t y) {
        return !clipped || (int64_t(x) >= s.rect[0] && int64_t(x) < s.rect[2] && int64_t(y) >= s.rect[1] &&
                            int64_t(y) < s.rect[3]);
    };
    auto maskOrOpacity = [&](uint32_t x, uint32_t y) {
        // A mask replaces the opacity; the two are not multiplied. Mask words above 0x7FFF count
        // as full.
        return masked ? std::min(mask.at(x, y, 0), 0x7FFF) : halved;
    };
    // Coverage rules are chosen per 16 x 16 block, so both flags are gathered over the whole block
    // before any of its pixels is computed. Width and height have to be multiples of 16.
    for (uint32_t by = 0; by < a.height; by += 16) {
        for (uint32_t bx = 0; bx < a.width; bx += 16) {
            // The per-block coverage rules of RGBA: m full everywhere, alpha coverage full everywhere.
            bool mFull = true, alphaFull = true;
            for (uint32_t y = by; y < by + 16; ++y) {
                for (uint32_t x = bx; x < bx + 16; ++x) {
                    mFull = mFull && maskOrOpacity(x, y) == 0x7FFF;
                    alphaFull = alphaFull && !grey && inRect(x, y) && b.at(x, y, 3) == 255;
                }
            }
            for (uint32_t y = by; y < by + 16; ++y) {
                for (uint32_t x = bx; x < bx + 16; ++x) {
                    int64_t c;
                    if (grey) {
                        c = inRect(x, y) ? maskOrOpacity(x, y) : 0;
                    } else {
                        int64_t alpha = inRect(x, y) ? b.at(x, y, 3) : 0;
                        int64_t m = maskOrOpacity(x, y);
                        // The block rules exist because the product loses a unit: alpha 255 with m
                        // = 0x7FFF gives 65535 * 32767 >> 16 = 32766, while either full case gives
                        // 32767. An opaque pixel can therefore come out one unit different
                        // depending on the rest of its block.
                        c = mFull ? (alpha * 257) >> 1 : (alphaFull ? m : (alpha * 257 * m) >> 16);
                    }
                    uint32_t channels =
                        grey ? 1 : ((s.flags & kBlendAllChannels) != 0 || s.mode == kBlendCopyAll ? 4 : 3);
                    for (uint32_t ch = 0; ch < channels; ++ch) {
                        d.at(x, y, ch) = blendModelWeighted(s.mode, grey, a.at(x, y, ch), b.at(x, y, ch), c);
                    }
                }
            }
        }
    }
    return d;
}

struct BlendImages {
    KernelTestImage background, foreground, mask, destination;
};

// Runs one setup on the images. Passing a destination redirects the output, which is how the
// in-place test writes onto the background.
void blendRun(const BlendSetup& s, BlendImages* images, TexgenImage* destination = nullptr) {
    uint32_t variant = blendKernelVariant(s.mode, s.format);
    TexgenKernel kernel = blendKernelForVariant(variant);
    TexgenImage* mask = (s.flags & kBlendMaskPresent) != 0 ? &images->mask.image : nullptr;
    KernelTestJob job(kKernelFamilyBlend + variant, kernel,
                      destination ? destination : &images->destination.image, &images->background.image,
                      &images->foreground.image, mask);
    // The 16-bit opacity is repeated in both halves of the word: 0x8001 becomes 0x80018001, and
    // 0xFFFF fills all 32 bits without overflow.
    job.job.params[kBlendParamOpacity] = (s.opacity & 0xFFFF) * 0x10001;
    job.job.params[kBlendParamFlags] = s.flags;
    for (int i = 0; i < 4; ++i) {
        job.job.params[kBlendParamClipRect + i] = uint32_t(s.rect[i]);
    }
    runKernelTestJob(&job.job, true);
}

void blendMakeImages(BlendImages* images, TexPixelFormat format, uint32_t seed) {
    images->background.reset(6, 5, format);
    images->foreground.reset(6, 5, format);
    images->mask.reset(6, 5, kTexFormatGrey16);
    images->destination.reset(6, 5, format);
    images->background.fillRandom(seed);
    images->foreground.fillRandom(seed + 1);
    images->mask.fillRandom(seed + 2);
    if (format == kTexFormatRgba8) {
        // Some blocks of opaque foreground and some of full mask, so the per-block rules are reached.
        for (uint32_t y = 0; y < 16; ++y) {
            // Each special case gets its own block: opaque foreground in the first, a full mask in
            // the second, and alpha 0 in the third of the lower row. The remaining blocks stay
            // random and take the general product.
            for (uint32_t x = 0; x < 16; ++x) {
                images->foreground.rgba(x, y)[3] = 255;
                images->mask.setGrey(x + 16, y, 0x7FFF);
                images->foreground.rgba(x + 32, y + 16)[3] = 0;
            }
        }
    }
}

TEST(BlendKernelsTest, EveryModeMatchesTheModelOnRandomImages) {
    const uint32_t opacities[] = {0, 0xFFFF, 0x8001, 0x1234};
    // The rectangle covers no block completely and misses the last block column, x from 48 on, so
    // clipped runs meet partly covered and untouched blocks.
    const int32_t rect[4] = {5, 3, 41, 30};
    uint32_t seed = 100;
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        // Grey leaves out the eighth mode, because copy-all there maps to copy; the last test
        // checks that.
        uint32_t modes = format == kTexFormatGrey16 ? 7 : 8;
        for (uint32_t mode = 0; mode < modes; ++mode) {
            for (uint32_t flags = 0; flags < 8; ++flags) {
                for (uint32_t opacity : opacities) {
                    BlendSetup s{mode, format, opacity, flags, {rect[0], rect[1], rect[2], rect[3]}};
                    if ((flags & kBlendClipPresent) == 0) {
                        s.rect[0] = s.rect[1] = 0, s.rect[2] = 64, s.rect[3] = 32;
                    }
                    SCOPED_TRACE(testing::Message() << "format " << int(format) << " mode " << mode
                                                    << " flags " << flags << " opacity " << opacity);
                    BlendImages images;
                    blendMakeImages(&images, format, seed++);
                    blendRun(s, &images);
                    ModelImage expected = blendModel(s, modelOf(images.background),
                                                     modelOf(images.foreground), modelOf(images.mask));
                    ASSERT_TRUE(imageEqualsModel(images.destination, expected));
                }
            }
        }
    }
}

TEST(BlendKernelsTest, FullOpacityGivesTheFullCoverageResultExactly) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        bool grey = format == kTexFormatGrey16;
        for (uint32_t mode = 0; mode < (grey ? 7u : 8u); ++mode) {
            BlendImages images;
            blendMakeImages(&images, format, 7 + mode);
            if (!grey) {
                // Without opaque alpha the coverage would be the foreground's random alpha, and
                // the full result would not be reached.
                for (uint32_t y = 0; y < 32; ++y)
                    for (uint32_t x = 0; x < 64; ++x)
                        images.foreground.rgba(x, y)[3] = 255;
            }
            blendRun({mode, format, 0xFFFF, kBlendAllChannels, {0, 0, 64, 32}}, &images);
            ModelImage a = modelOf(images.background), b = modelOf(images.foreground);
            // The expected image uses blendModelFull alone, so this test does not depend on the
            // weighting formula.
            ModelImage expected = a;
            for (uint32_t y = 0; y < 32; ++y)
                for (uint32_t x = 0; x < 64; ++x)
                    for (uint32_t c = 0; c < a.channels; ++c)
                        expected.at(x, y, c) = blendModelFull(mode, grey, a.at(x, y, c), b.at(x, y, c));
            EXPECT_TRUE(imageEqualsModel(images.destination, expected))
                << "format " << int(format) << " mode " << mode;
        }
    }
}

TEST(BlendKernelsTest, OpacityZeroLeavesTheBackgroundAlsoInPlace) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        BlendImages images;
        blendMakeImages(&images, format, 3);
        // The bytes are copied first, because the second run writes onto the background and would
        // leave nothing to compare with.
        std::vector<uint8_t> before(images.background.data(),
                                    images.background.data() + images.background.bytes());
        blendRun({kBlendAdd, format, 0, 0, {0, 0, 64, 32}}, &images);
        EXPECT_EQ(std::memcmp(images.destination.data(), before.data(), before.size()), 0);
        blendRun({kBlendAdd, format, 0, 0, {0, 0, 64, 32}}, &images, &images.background.image);
        EXPECT_EQ(std::memcmp(images.background.data(), before.data(), before.size()), 0);
    }
}

TEST(BlendKernelsTest, ARectangleThatMissesABlockOrIsEmptyKeepsTheBackground) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        BlendImages images;
        blendMakeImages(&images, format, 5);
        // Inside the first block column only: the other three columns stay the background.
        blendRun({kBlendCopy, format, 0xFFFF, kBlendClipPresent, {2, 0, 14, 32}}, &images);
        ModelImage got = modelOf(images.destination), a = modelOf(images.background);
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 16; x < 64; ++x)
                for (uint32_t c = 0; c < a.channels; ++c)
                    ASSERT_EQ(got.at(x, y, c), a.at(x, y, c));
        // Left equals right, so the rectangle is empty although column 40 lies inside the image.
        blendRun({kBlendCopy, format, 0xFFFF, kBlendClipPresent, {40, 0, 40, 32}}, &images);
        EXPECT_EQ(std::memcmp(images.destination.data(), images.background.data(), images.background.bytes()),
                  0);
        // The rows overlap the image but the columns lie far to the left of it. With bounds at the
        // smallest int32, subtracting a block position from them would overflow 32 bits.
        blendRun({kBlendCopy, format, 0xFFFF, kBlendClipPresent, {INT32_MIN, INT32_MIN, INT32_MIN + 1, 5}},
                 &images);
        EXPECT_EQ(std::memcmp(images.destination.data(), images.background.data(), images.background.bytes()),
                  0);
    }
}

TEST(BlendKernelsTest, AForegroundWithAlphaZeroKeepsTheBackgroundInEveryMode) {
    for (uint32_t mode = 0; mode < kBlendModeCount; ++mode) {
        BlendImages images;
        blendMakeImages(&images, kTexFormatRgba8, 9);
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 64; ++x)
                images.foreground.rgba(x, y)[3] = 0;
        // The all-channels flag brings alpha into the comparison too: zero coverage must leave all
        // four channels alone, even in a plain copy.
        blendRun({mode, kTexFormatRgba8, 0xFFFF, kBlendAllChannels, {0, 0, 64, 32}}, &images);
        EXPECT_EQ(std::memcmp(images.destination.data(), images.background.data(), images.background.bytes()),
                  0)
            << mode;
    }
}

TEST(BlendKernelsTest, AddSubAddsOneAt128AndSubtractsOneAt127) {
    BlendImages images;
    blendMakeImages(&images, kTexFormatRgba8, 1);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            uint8_t* a = images.background.rgba(x, y);
            uint8_t* b = images.foreground.rgba(x, y);
            a[0] = a[1] = a[2] = 100;
            // 100 + 2 * 128 - 255 is 101 and 100 + 2 * 127 - 255 is 99. The opaque alpha is needed
            // for the change to arrive in full.
            b[0] = 128, b[1] = 127, b[2] = 128, b[3] = 255;
        }
    }
    blendRun({kBlendAddSub, kTexFormatRgba8, 0xFFFF, 0, {0, 0, 64, 32}}, &images);
    EXPECT_EQ(images.destination.rgba(7, 9)[0], 101);
    EXPECT_EQ(images.destination.rgba(7, 9)[1], 99);
    // Without the all-channels flag the background's alpha stays.
    EXPECT_EQ(images.destination.rgba(7, 9)[3], images.background.rgba(7, 9)[3]);
}

TEST(BlendKernelsTest, CopyAllOnAGreyDestinationRunsCopy) {
    EXPECT_EQ(blendKernelVariant(kBlendCopyAll, kTexFormatGrey16),
              blendKernelVariant(kBlendCopy, kTexFormatGrey16));
    EXPECT_EQ(blendKernelVariant(kBlendCopyAll, kTexFormatRgba8), 30u);
    // Variants 25 and 26 are the grey and RGBA minimum. Copy-all lies four further on, with RGBA
    // at 30, and the grey place at 29 holds the empty kernel because grey copy-all was already
    // sent to copy.
    EXPECT_EQ(blendKernelForVariant(29), &texgenEmptyKernel);
    EXPECT_EQ(blendKernelForVariant(26), &blendRgbaMin);
    EXPECT_EQ(blendKernelForVariant(25), &blendGreyMin);
}

} // namespace
} // namespace vireo
