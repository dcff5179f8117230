// Covers the layout and format conversion kernels: linear import and export of both working formats against
// a per-pixel model (values halved on import and doubled on export, 65535 back as 65534, 4-byte pixels back
// byte for byte), the same when run as work items by block rows and columns, and the block format converter
// for every pair of plain formats (converted, copied, or nothing written) with the rounding cases.

#include "proctex/kernels/ConversionKernels.h"

#include "support/TexgenKernelImages.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

// Halving drops the lowest bit, so the round trip cannot be exact: 12345 is stored as 6172 and
// comes back as 12344. The export reads the tiled image that the import made, so its loop means
// something only once the first loop has passed; ASSERT_EQ ends the test there otherwise.
TEST(ConversionKernelsTest, GreyImportHalvesAndExportDoublesEveryValue) {
    // The sides are given as powers of two: 6 and 5 make the 64 x 32 pixels that the loops visit.
    KernelTestImage linear(6, 5, kTexFormatHostGrey16);
    linear.fillRandom(7);
    // Set after the random fill, which would otherwise overwrite them: the largest value, and the
    // smallest non-zero one, which halving turns into 0.
    linear.setGrey(0, 0, 65535);
    linear.setGrey(1, 0, 1);
    KernelTestImage tiled(6, 5, kTexFormatGrey16);
    KernelTestJob importJob(0x601, importLinearGrey16, &tiled.image, &linear.image);
    runKernelTestJob(&importJob.job, false);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            ASSERT_EQ(tiled.grey(x, y), linear.grey(x, y) >> 1) << x << "," << y;
        }
    }
    KernelTestImage back(6, 5, kTexFormatHostGrey16);
    KernelTestJob exportJob(0x605, exportLinearGrey16, &back.image, &tiled.image);
    runKernelTestJob(&exportJob.job, false);
    for (uint32_t y = 0; y < 32; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            ASSERT_EQ(back.grey(x, y), linear.grey(x, y) & 0xFFFE) << x << "," << y;
        }
    }
    EXPECT_EQ(back.grey(0, 0), 65534);
    EXPECT_EQ(back.grey(1, 0), 0);
}

TEST(ConversionKernelsTest, ColourImportPlacesPixelsInTilesAndExportGivesTheBytesBack) {
    KernelTestImage linear(5, 6, kTexFormatHostRgba8);
    linear.fillRandom(11);
    KernelTestImage tiled(5, 6, kTexFormatRgba8);
    KernelTestJob importJob(0x602, importLinearRgba8, &tiled.image, &linear.image);
    runKernelTestJob(&importJob.job, false);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 32; ++x) {
            // The linear side is addressed by hand as plain rows of 32 pixels, the tiled side
            // through its accessor. This pins the placement itself; the round trip below would
            // also pass if import and export shared the same wrong layout.
            ASSERT_EQ(std::memcmp(tiled.rgba(x, y), linear.data() + (y * 32 + x) * 4, 4), 0) << x << "," << y;
        }
    }
    KernelTestImage back(5, 6, kTexFormatHostRgba8);
    KernelTestJob exportJob(0x606, exportLinearRgba8, &back.image, &tiled.image);
    runKernelTestJob(&exportJob.job, false);
    EXPECT_EQ(std::memcmp(back.data(), linear.data(), linear.bytes()), 0);
}

TEST(ConversionKernelsTest, WorkItemsByRowsOrColumnsGiveTheWholeImage) {
    for (bool byRows : {false, true}) {
        KernelTestImage linear(7, 6, kTexFormatHostRgba8);
        linear.fillRandom(3);
        KernelTestImage whole(7, 6, kTexFormatRgba8);
        KernelTestJob wholeJob(0x602, importLinearRgba8, &whole.image, &linear.image);
        runKernelTestJob(&wholeJob.job, false);
        KernelTestImage parts(7, 6, kTexFormatRgba8);
        KernelTestJob partsJob(0x602, importLinearRgba8, &parts.image, &linear.image);
        runKernelTestJobInParts(&partsJob.job, byRows);
        EXPECT_EQ(std::memcmp(whole.data(), parts.data(), whole.bytes()), 0) << byRows;
        // The set-up phase alone touches nothing.
        KernelTestImage untouched(7, 6, kTexFormatRgba8);
        KernelTestJob setupJob(0x602, importLinearRgba8, &untouched.image, &linear.image);
        // The end values name 8 block columns and 4 block rows, which for this 128 x 64 image is
        // all of it at 16 x 16 pixels a block. The call thus has a full range to work on, and only
        // its phase can keep it from writing.
        TexgenKernelCall call;
        call.job = &setupJob.job;
        call.phase = kPhaseSetup;
        call.endBlockColumn = 8;
        call.endBlockRow = 4;
        importLinearRgba8(&call);
        for (size_t i = 0; i < untouched.bytes(); ++i) {
            ASSERT_EQ(untouched.data()[i], 0);
        }
    }
}

// The converted value of one pixel, or false when the pair has no conversion.
bool conversionModel(uint32_t to, const KernelTestImage& source, uint32_t x, uint32_t y, uint16_t out[4]) {
    // The mask removes the host-form bit, so both kinds of 16-bit grey share one code and differ
    // only in fullRange.
    uint32_t from = source.image.format & kTexFormatVariantKeyMask;
    bool fullRange = (source.image.format & kTexFormatHostForm) != 0;
    const uint8_t* p = source.data() + source.offset(x, y);
    auto word = [&](int i) {
        uint16_t v;
        std::memcpy(&v, p + 2 * i, 2);
        return v;
    };
    // Nothing is written to out here, so the caller must handle equal formats before it reads the
    // expected values.
    if (to == from) {
        return true; // a copy: the caller compares the bytes
    }
    // Adding 1 before dividing by 3 rounds to the nearest value: a sum of 61 gives 62 / 3 = 20, a
    // sum of 62 gives 63 / 3 = 21. Alpha takes no part.
    uint32_t rgbGrey = from == 2 ? (p[0] + p[1] + p[2] + 1u) / 3u : 0;
    // Both codes are below 4, so to * 4 + from is different for each pair.
    switch (to * 4 + from) {
    case 0 * 4 + 1:
        // The high byte is taken whatever fullRange says, unlike in the grey to colour case below:
        // 32767 gives 127 here.
        out[0] = static_cast<uint16_t>(word(0) >> 8);
        return true;
    case 0 * 4 + 2:
        out[0] = static_cast<uint16_t>(rgbGrey);
        return true;
    case 1 * 4 + 2:
        // Multiplying by 257 repeats the byte in both halves of the word, so 255 becomes 65535 and
        // 0 stays 0.
        out[0] = static_cast<uint16_t>(rgbGrey * 257);
        return true;
    case 2 * 4 + 0:
        out[0] = out[1] = out[2] = p[0], out[3] = 255;
        return true;
    case 2 * 4 + 1: {
        // Working grey ends at 32767, so it is shifted by 7 to reach 255, while full-range 65535
        // needs 8. A working value above 32767 would not fit a byte: 32768 >> 7 is 256.
        auto g = static_cast<uint16_t>(fullRange ? word(0) >> 8 : word(0) >> 7);
        out[0] = out[1] = out[2] = g;
        out[3] = 255;
        return true;
    }
    case 3 * 4 + 1:
        out[0] = out[1] = out[2] = word(0), out[3] = 0xFFFF;
        return true;
    case 3 * 4 + 2:
        for (int c = 0; c < 4; ++c) {
            out[c] = static_cast<uint16_t>(p[c] * 257);
        }
        return true;
    // Left over are grey 8-bit to either 16-bit format, and everything out of 16-bit colour except
    // its own copy.
    default:
        return false;
    }
}

uint16_t conversionReadChannel(const KernelTestImage& image, uint32_t x, uint32_t y, uint32_t channel) {
    uint32_t key = image.image.format & kTexFormatVariantKeyMask;
    const uint8_t* p = image.data() + image.offset(x, y);
    if (key == kTexFormatGrey8 || key == kTexFormatRgba8) {
        return p[channel];
    }
    uint16_t v;
    std::memcpy(&v, p + 2 * channel, 2);
    return v;
}

TEST(ConversionKernelsTest, TheBlockConverterHandlesEveryPairOfPlainFormats) {
    const TexPixelFormat sources[] = {kTexFormatGrey8, kTexFormatGrey16, kTexFormatRgba8, kTexFormatRgba16,
                                      static_cast<TexPixelFormat>(kTexFormatGrey16 | kTexFormatHostForm)};
    for (TexPixelFormat to = 0; to < 4; ++to) {
        for (TexPixelFormat from : sources) {
            SCOPED_TRACE(testing::Message() << "to " << int(to) << " from " << int(from));
            // The converter's source is tiled; the host-form bit only says its 16-bit values are full range.
            KernelTestImage source(5, 5, static_cast<TexPixelFormat>(from & kTexFormatVariantKeyMask));
            source.fillRandom(to * 16 + from);
            // The bit is added only after the image has been built and filled under its plain
            // format.
            source.image.format = from;
            if (from == (kTexFormatGrey16 | kTexFormatHostForm)) {
                // Full-range values, and the extremes of both ranges.
                source.setGrey(0, 0, 65535);
            } else if (from == kTexFormatGrey16) {
                source.setGrey(0, 0, 32767);
            }
            KernelTestImage destination(5, 5, to);
            // A known pattern in every byte makes a pair that writes nothing visible: each channel
            // must still read 0xA5, or 0xA5A5 where channels are 16 bits wide.
            std::memset(destination.data(), 0xA5, destination.bytes());
            KernelTestJob job(0x608, convertBlockFormat, &destination.image, &source.image);
            runKernelTestJob(&job.job, true);
            for (uint32_t y = 0; y < 32; ++y) {
                for (uint32_t x = 0; x < 32; ++x) {
                    // Stays unset for copies and for pairs without conversion; the checks below
                    // keep it from being read in both cases.
                    uint16_t expected[4];
                    bool converts = conversionModel(to, source, x, y, expected);
                    // Same-format copies compare bytes; a format pair without conversion writes nothing.
                    uint32_t channels = (to & 2) != 0 ? 4 : 1;
                    // The host-form bit is masked off here too, so full-range grey into 16-bit
                    // grey counts as a copy and its values are not halved.
                    if (converts && to == (from & kTexFormatVariantKeyMask)) {
                        // A pixel takes 1, 2, 4 or 8 bytes for the codes 0 to 3, which is 1 << to.
                        ASSERT_EQ(std::memcmp(destination.data() + destination.offset(x, y),
                                              source.data() + source.offset(x, y), size_t(1) << to),
                                  0);
                        continue;
                    }
                    for (uint32_t c = 0; c < channels; ++c) {
                        uint16_t got = conversionReadChannel(destination, x, y, c);
                        uint16_t want = converts ? expected[c] : ((to & 1) != 0 ? 0xA5A5 : 0xA5);
                        ASSERT_EQ(got, want) << x << "," << y << " channel " << c;
                    }
                }
            }
        }
    }
}

// The expected numbers are worked out by hand, independent of conversionModel. The first takes 10
// + 20 + 31 = 61, and (61 + 1) / 3 = 20; the alpha of 77 would change the result if it were
// counted.
TEST(ConversionKernelsTest, RoundingCasesOfTheBlockConverter) {
    KernelTestImage colour(4, 4, kTexFormatRgba8);
    uint8_t pixel[4] = {10, 20, 31, 77};
    std::memcpy(colour.rgba(3, 5), pixel, 4);
    KernelTestImage grey8(4, 4, kTexFormatGrey8);
    KernelTestJob toGrey(0x608, convertBlockFormat, &grey8.image, &colour.image);
    runKernelTestJob(&toGrey.job, true);
    EXPECT_EQ(grey8.byte(3, 5), 20);

    // The result of the first job becomes the source of the second, so this write has to follow
    // the first run.
    grey8.data()[grey8.offset(1, 1)] = 200;
    KernelTestImage fromGrey(4, 4, kTexFormatRgba8);
    KernelTestJob toColour(0x608, convertBlockFormat, &fromGrey.image, &grey8.image);
    runKernelTestJob(&toColour.job, true);
    EXPECT_EQ(fromGrey.rgba(1, 1)[0], 200);
    EXPECT_EQ(fromGrey.rgba(1, 1)[1], 200);
    EXPECT_EQ(fromGrey.rgba(1, 1)[2], 200);
    EXPECT_EQ(fromGrey.rgba(1, 1)[3], 255);

    KernelTestImage working(4, 4, kTexFormatGrey16);
    working.setGrey(2, 2, 32767);
    KernelTestImage fromWorking(4, 4, kTexFormatRgba8);
    KernelTestJob workingJob(0x608, convertBlockFormat, &fromWorking.image, &working.image);
    runKernelTestJob(&workingJob.job, true);
    EXPECT_EQ(fromWorking.rgba(2, 2)[0], 255);

    KernelTestImage fullRange(4, 4, kTexFormatGrey16);
    fullRange.image.format |= kTexFormatHostForm;
    // Fills every pixel with 65535, so any position can be checked. Shifted by 7 like a working
    // value it would give 511, not 255.
    std::memset(fullRange.data(), 0xFF, fullRange.bytes());
    KernelTestImage fromFull(4, 4, kTexFormatRgba8);
    KernelTestJob fullJob(0x608, convertBlockFormat, &fromFull.image, &fullRange.image);
    runKernelTestJob(&fullJob.job, true);
    EXPECT_EQ(fromFull.rgba(9, 9)[0], 255);
}

} // namespace
} // namespace vireo
