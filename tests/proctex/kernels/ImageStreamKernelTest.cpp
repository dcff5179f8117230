// Covers the JPEG stream decoder kernel on streams that libjpeg-turbo encodes (grey, 4:4:4, 4:2:2 and 4:2:0,
// quality 50 and 90, with and without restart markers, sizes that are not multiples of the coding unit):
// probe mode reports the frame's size and writes nothing; decoding matches libjpeg-turbo's accurate-DCT
// decode with chroma replication within 2 per sample and leaves pixels outside the frame alone; work items
// of any row split write the same image as one call (restart streams in parallel, others in the row-0 item
// alone), also with more restart markers than the index holds; damaged streams as a table (over-full
// Huffman counts, table classes and identifiers above 1, sampling factors outside 1 and 2, unknown table or
// component selectors, other frame kinds, cut headers, cut data, a frame larger than the destination): the
// refused ones write and probe nothing, the others decode what they can without leaving the destination,
// a broken code ending only its restart interval, and one call writes what work items write; restart
// streams decoded by block-row items on four threads at once write what one call writes; a DC prediction
// held at its bound times a 16-bit quantiser saturates rather than overflowing; the inverse DCT's butterfly
// and weight-matrix forms both give the test's model of the factored transform to the bit, for every extent
// of coefficients and values up to and past 16 bits.

#include "proctex/kernels/ImageStreamKernel.h"

#include "proctex/kernels/KernelLookup.h"

#include "core/threads/Thread.h"
#include "support/TexgenJpegStreams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

namespace vireo {
namespace {

constexpr uint8_t kUntouched = 0xA5;

uint32_t ceilLog2(uint32_t v) {
    uint32_t l = 0;
    while ((1u << l) < v) {
        ++l;
    }
    return std::max(l, kLog2MinImageSize);
}

struct StreamCase {
    const char* name;
    TestJpegForm form;
    uint32_t width, height;
};

const StreamCase kStreamCases[] = {
    {"GreyQuality90", {1, 1, 1, 90, 0}, 100, 60},
    {"GreyQuality50Restart3", {1, 1, 1, 50, 3}, 130, 70},
    {"Yuv444Quality90", {3, 1, 1, 90, 0}, 128, 96},
    {"Yuv444Quality50Restart16", {3, 1, 1, 50, 16}, 200, 100},
    {"Yuv444Quality90RestartTwoUnitRows", {3, 1, 1, 90, 32}, 256, 64},
    {"Yuv420Quality90", {3, 2, 2, 90, 0}, 100, 60},
    {"Yuv420Quality50Restart5", {3, 2, 2, 50, 5}, 144, 120},
    {"Yuv420Quality90RestartOneBlockRow", {3, 2, 2, 90, 8}, 128, 64},
    {"Yuv422Quality90Restart7", {3, 2, 1, 90, 7}, 90, 50},
    {"Yuv444Restart1With511Markers", {3, 1, 1, 90, 1}, 256, 128},
    {"Yuv444Restart1WithMoreMarkersThanTheIndexHolds", {3, 1, 1, 50, 1}, 256, 256},
};

std::vector<uint8_t> streamOf(const StreamCase& c) {
    std::vector<uint8_t> picture = testJpegPicture(c.width, c.height, c.form.components);
    return encodeTestJpeg(picture.data(), c.width, c.height, c.form);
}

KernelTestImage untouchedDestination(uint32_t log2Width, uint32_t log2Height) {
    KernelTestImage image(log2Width, log2Height, kTexFormatRgba8);
    std::memset(image.data(), kUntouched, image.bytes());
    return image;
}

bool pixelUntouched(const KernelTestImage& image, uint32_t x, uint32_t y) {
    const uint8_t* p = image.rgba(x, y);
    return p[0] == kUntouched && p[1] == kUntouched && p[2] == kUntouched && p[3] == kUntouched;
}

bool allUntouched(const KernelTestImage& image) {
    return std::all_of(image.data(), image.data() + image.bytes(), [](uint8_t b) { return b == kUntouched; });
}

struct ReferenceDifference {
    int worst = 0;
    size_t beyondTwo = 0; // samples more than 2 away
    size_t samples = 0;
    bool opaque = true;
};

// The differences from the reference over rows [0, rows) of the visible frame.
ReferenceDifference differenceFrom(const KernelTestImage& image, const std::vector<uint8_t>& reference,
                                   uint32_t width, uint32_t rows) {
    uint32_t visibleWidth = std::min(width, image.width());
    ReferenceDifference d;
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < visibleWidth; ++x) {
            const uint8_t* p = image.rgba(x, y);
            const uint8_t* r = &reference[(size_t(y) * width + x) * 4];
            d.opaque = d.opaque && p[3] == 255;
            for (int c = 0; c < 3; ++c) {
                int difference = std::abs(int(p[c]) - int(r[c]));
                d.worst = std::max(d.worst, difference);
                d.beyondTwo += difference > 2 ? 1 : 0;
                ++d.samples;
            }
        }
    }
    return d;
}

// Every sample, grey or colour, lies within 2 of the reference.
void expectNearReference(const ReferenceDifference& d) {
    EXPECT_TRUE(d.opaque);
    EXPECT_GT(d.samples, 0u);
    EXPECT_LE(d.worst, 2);
    EXPECT_EQ(d.beyondTwo, 0u);
}

class ImageStreamTest : public ::testing::TestWithParam<StreamCase> {};

TEST_P(ImageStreamTest, ProbeReportsTheFrameSizeAndWritesNothing) {
    const StreamCase& c = GetParam();
    std::vector<uint8_t> stream = streamOf(c);
    KernelTestImage destination = untouchedDestination(4, 4);
    ImageStreamTestJob job(stream.data(), uint32_t(stream.size()), &destination.image, true);
    job.run();
    EXPECT_EQ(job.width, c.width);
    EXPECT_EQ(job.height, c.height);
    EXPECT_TRUE(allUntouched(destination));
}

TEST_P(ImageStreamTest, DecodesWithinTwoOfTheReferenceAndLeavesTheRestAlone) {
    const StreamCase& c = GetParam();
    std::vector<uint8_t> stream = streamOf(c);
    uint32_t refWidth, refHeight;
    std::vector<uint8_t> reference = referenceDecodeJpeg(stream, &refWidth, &refHeight);
    ASSERT_EQ(refWidth, c.width);
    ASSERT_EQ(reference.size(), size_t(c.width) * c.height * 4);
    KernelTestImage destination = untouchedDestination(ceilLog2(c.width), ceilLog2(c.height));
    ImageStreamTestJob job(stream.data(), uint32_t(stream.size()), &destination.image);
    job.run();
    expectNearReference(differenceFrom(destination, reference, c.width, c.height));
    for (uint32_t y = 0; y < destination.height(); ++y) {
        for (uint32_t x = 0; x < destination.width(); ++x) {
            if (x >= c.width || y >= c.height) {
                ASSERT_TRUE(pixelUntouched(destination, x, y)) << x << ", " << y;
            }
        }
    }
}

TEST_P(ImageStreamTest, WorkItemsOfAnyRowSplitWriteTheSameImage) {
    const StreamCase& c = GetParam();
    std::vector<uint8_t> stream = streamOf(c);
    KernelTestImage whole = untouchedDestination(ceilLog2(c.width), ceilLog2(c.height));
    ImageStreamTestJob one(stream.data(), uint32_t(stream.size()), &whole.image);
    one.run();
    for (const std::vector<uint32_t>& split : {std::vector<uint32_t>{1}, {2, 1, 3}, {3}}) {
        KernelTestImage parts = untouchedDestination(ceilLog2(c.width), ceilLog2(c.height));
        ImageStreamTestJob several(stream.data(), uint32_t(stream.size()), &parts.image);
        several.run(split);
        ASSERT_EQ(0, std::memcmp(whole.data(), parts.data(), whole.bytes())) << "split of " << split[0];
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, ImageStreamTest, ::testing::ValuesIn(kStreamCases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.name; });

TEST(ImageStreamKernel, StreamsCarryStuffedBytesAndTheKernelIdReachesTheDecoder) {
    std::vector<uint8_t> stream = streamOf(kStreamCases[2]);
    bool stuffed = false;
    for (size_t i = 0; i + 1 < stream.size(); ++i) {
        stuffed = stuffed || (stream[i] == 0xFF && stream[i + 1] == 0x00);
    }
    EXPECT_TRUE(stuffed) << "the test picture should make the encoder stuff a zero after 0xFF";
    EXPECT_EQ(lookupKernel(kKernelDecodeImageStream), &decodeImageStream);
    EXPECT_EQ(lookupKernel(kKernelDecodeImageStream + 1), &texgenEmptyKernel);
}

// A grey stream built bit by bit: a 16-bit quantisation table of 65535 everywhere, a DC table whose one
// code (a single 0 bit) is category 11, an AC table whose one code is the end of block, and blocks that
// each add 2047 to the DC prediction, which the decoder holds at 65536.
std::vector<uint8_t> heldPredictionStream(uint32_t blocks) {
    std::vector<uint8_t> out = {0xFF, 0xD8};
    auto segment = [&out](uint8_t marker, const std::vector<uint8_t>& body) {
        out.push_back(0xFF);
        out.push_back(marker);
        out.push_back(uint8_t((body.size() + 2) >> 8));
        out.push_back(uint8_t(body.size() + 2));
        out.insert(out.end(), body.begin(), body.end());
    };
    std::vector<uint8_t> quant = {0x10};
    quant.resize(1 + 128, 0xFF);
    segment(0xDB, quant);
    segment(0xC1, {8, 0, 8, uint8_t((8 * blocks) >> 8), uint8_t(8 * blocks), 1, 1, 0x11, 0});
    std::vector<uint8_t> dc = {0x00, 1};
    dc.resize(17, 0);
    dc.push_back(11);
    segment(0xC4, dc);
    std::vector<uint8_t> ac = {0x10, 1};
    ac.resize(17, 0);
    ac.push_back(0x00);
    segment(0xC4, ac);
    segment(0xDA, {1, 1, 0x00, 0, 63, 0});
    // Per block: the DC code 0, eleven 1 bits (+2047), the AC code 0 (end of block); 0xFF bytes stuffed.
    uint32_t buffer = 0, used = 0;
    auto putBit = [&](uint32_t bit) {
        buffer = buffer << 1 | bit;
        if (++used == 8) {
            out.push_back(uint8_t(buffer));
            if (uint8_t(buffer) == 0xFF) {
                out.push_back(0x00);
            }
            buffer = used = 0;
        }
    };
    for (uint32_t b = 0; b < blocks; ++b) {
        putBit(0);
        for (int i = 0; i < 11; ++i) {
            putBit(1);
        }
        putBit(0);
    }
    while (used != 0) {
        putBit(1);
    }
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

TEST(ImageStreamKernel, AHeldDcPredictionTimesASixteenBitQuantiserSaturatesToWhite) {
    // 40 blocks of 8 x 8 side by side (a frame 320 wide and 8 high): from the 33rd on the prediction is held
    // at 65536, whose product with 65535 leaves 32 bits; every DC saturates, so every sample is white.
    const std::vector<uint8_t> stream = heldPredictionStream(40);
    KernelTestImage destination = untouchedDestination(9, 4);
    ImageStreamTestJob job(stream.data(), uint32_t(stream.size()), &destination.image);
    job.run();
    for (uint32_t y = 0; y < 8; ++y) {
        for (uint32_t x = 0; x < 8 * 40; ++x) {
            const uint8_t* p = destination.rgba(x, y);
            ASSERT_TRUE(p[0] == 255 && p[1] == 255 && p[2] == 255 && p[3] == 255) << x << ", " << y;
        }
    }
}

// ---- damaged streams ----

// Offset of the first marker 0xFF m of the headers (before the entropy-coded data).
size_t findMarker(const std::vector<uint8_t>& stream, uint8_t marker) {
    size_t at = 2;
    while (at + 3 < stream.size() && stream[at] == 0xFF) {
        if (stream[at + 1] == marker) {
            return at;
        }
        if (stream[at + 1] == 0xDA) {
            break;
        }
        at += 2 + (size_t(stream[at + 2]) << 8 | stream[at + 3]);
    }
    ADD_FAILURE() << "no marker " << int(marker);
    return 0;
}

enum class DamageResult {
    kRefused,            // probe reports nothing, decoding writes nothing
    kTablesRefused,      // probe reports the size (it reads only the frame), decoding writes nothing
    kTopRowsMatch,       // the first 16 rows match the undamaged reference, the last row is untouched
    kVisiblePartMatches, // decodes within 2 of the reference where the destination holds the frame
    kLaterIntervalsMatch // the last 16 rows of the frame match the reference
};

struct DamageCase {
    const char* name;
    StreamCase base;
    std::function<void(std::vector<uint8_t>&)> damage;
    DamageResult result;
    uint32_t log2Width = 0, log2Height = 0; // destination; 0 to fit the frame
};

const StreamCase kGrey{"grey", {1, 1, 1, 90, 0}, 64, 48};
const StreamCase kColour{"colour", {3, 2, 2, 90, 0}, 96, 64};
const StreamCase kLarge{"large", {3, 2, 2, 50, 4}, 256, 256};

const DamageCase kDamageCases[] = {
    {"HuffmanCountsThatLeaveTheCodeSpace", kGrey,
     [](std::vector<uint8_t>& s) {
         uint8_t* counts = &s[findMarker(s, 0xC4) + 5];
         uint32_t total = 0;
         for (int l = 0; l < 16; ++l) {
             total += counts[l];
             counts[l] = 0;
         }
         counts[0] = 2;                  // both codes of length 1 ...
         counts[1] = uint8_t(total - 2); // ... and more codes after them
     },
     DamageResult::kTablesRefused},
    {"HuffmanTableClass2", kGrey, [](std::vector<uint8_t>& s) { s[findMarker(s, 0xC4) + 4] |= 0x20; },
     DamageResult::kTablesRefused},
    {"HuffmanTableId2", kGrey, [](std::vector<uint8_t>& s) { s[findMarker(s, 0xC4) + 4] |= 0x02; },
     DamageResult::kTablesRefused},
    {"QuantisationTableId4", kColour, [](std::vector<uint8_t>& s) { s[findMarker(s, 0xDB) + 4] = 0x04; },
     DamageResult::kTablesRefused},
    {"SamplingFactor3", kColour, [](std::vector<uint8_t>& s) { s[findMarker(s, 0xC0) + 11] = 0x32; },
     DamageResult::kRefused},
    {"SamplingFactor0", kColour, [](std::vector<uint8_t>& s) { s[findMarker(s, 0xC0) + 14] = 0x01; },
     DamageResult::kRefused},
    {"TwelveBitSamples", kGrey, [](std::vector<uint8_t>& s) { s[findMarker(s, 0xC0) + 4] = 12; },
     DamageResult::kRefused},
    {"ProgressiveFrame", kColour, [](std::vector<uint8_t>& s) { s[findMarker(s, 0xC0) + 1] = 0xC2; },
     DamageResult::kRefused},
    {"ArithmeticFrame", kGrey, [](std::vector<uint8_t>& s) { s[findMarker(s, 0xC0) + 1] = 0xC9; },
     DamageResult::kRefused},
    {"ScanSelectsUndefinedTables", kGrey, [](std::vector<uint8_t>& s) { s[findMarker(s, 0xDA) + 6] = 0x11; },
     DamageResult::kTablesRefused},
    {"ScanNamesAComponentTheFrameLacks", kGrey,
     [](std::vector<uint8_t>& s) { s[findMarker(s, 0xDA) + 5] = 9; }, DamageResult::kTablesRefused},
    {"NoStartOfImage", kGrey, [](std::vector<uint8_t>& s) { s[1] = 0xD9; }, DamageResult::kRefused},
    {"OneByte", kGrey, [](std::vector<uint8_t>& s) { s.resize(1); }, DamageResult::kRefused},
    {"EmptyStream", kGrey, [](std::vector<uint8_t>& s) { s.clear(); }, DamageResult::kRefused},
    {"CutInsideTheFrameHeader", kColour, [](std::vector<uint8_t>& s) { s.resize(findMarker(s, 0xC0) + 9); },
     DamageResult::kRefused},
    {"CutInsideTheScanHeader", kColour, [](std::vector<uint8_t>& s) { s.resize(findMarker(s, 0xDA) + 6); },
     DamageResult::kTablesRefused},
    {"CutInTheEntropyCodedData", kColour, [](std::vector<uint8_t>& s) { s.resize(s.size() * 6 / 10); },
     DamageResult::kTopRowsMatch},
    {"CutInTheEntropyCodedDataWithRestarts", kLarge, [](std::vector<uint8_t>& s) { s.resize(s.size() / 2); },
     DamageResult::kTopRowsMatch},
    {"BrokenCodeInsideARestartInterval", kLarge,
     [](std::vector<uint8_t>& s) {
         size_t at = findMarker(s, 0xDA);
         while (!(s[at] == 0xFF && s[at + 1] == 0xD0)) {
             ++at;
         }
         std::fill(s.begin() + long(at) + 2, s.begin() + long(at) + 40, uint8_t(0xFE)); // codes of all ones
     },
     DamageResult::kLaterIntervalsMatch},
    {"FrameLargerThanTheDestination", kLarge, [](std::vector<uint8_t>&) {}, DamageResult::kVisiblePartMatches,
     6, 5},
    {"FrameWiderThanTheDestination", kColour, [](std::vector<uint8_t>&) {}, DamageResult::kVisiblePartMatches,
     4, 6},
};

class ImageStreamDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ImageStreamDamageTest, GivesTheSoundResultAndStaysInsideTheDestination) {
    const DamageCase& c = GetParam();
    const std::vector<uint8_t> clean = streamOf(c.base);
    uint32_t refWidth, refHeight;
    const std::vector<uint8_t> reference = referenceDecodeJpeg(clean, &refWidth, &refHeight);
    ASSERT_FALSE(reference.empty());
    std::vector<uint8_t> stream = clean;
    c.damage(stream);
    // A copy of exactly the damaged size, so that reading past it is a sanitizer fault.
    std::unique_ptr<uint8_t[]> bytes(new uint8_t[std::max<size_t>(stream.size(), 1)]);
    std::memcpy(bytes.get(), stream.data(), stream.size());

    KernelTestImage probeTarget = untouchedDestination(4, 4);
    ImageStreamTestJob probe(bytes.get(), uint32_t(stream.size()), &probeTarget.image, true);
    probe.run();
    bool probed = probe.width != 0 || probe.height != 0;
    EXPECT_EQ(probed, c.result != DamageResult::kRefused);
    if (probed) {
        EXPECT_EQ(probe.width, c.base.width);
        EXPECT_EQ(probe.height, c.base.height);
    }

    uint32_t log2Width = c.log2Width != 0 ? c.log2Width : ceilLog2(c.base.width);
    uint32_t log2Height = c.log2Height != 0 ? c.log2Height : ceilLog2(c.base.height);
    KernelTestImage destination = untouchedDestination(log2Width, log2Height);
    ImageStreamTestJob job(bytes.get(), uint32_t(stream.size()), &destination.image);
    job.run({2});
    KernelTestImage whole = untouchedDestination(log2Width, log2Height);
    ImageStreamTestJob one(bytes.get(), uint32_t(stream.size()), &whole.image);
    one.run();
    EXPECT_EQ(0, std::memcmp(whole.data(), destination.data(), whole.bytes()))
        << "one call and work items differ";
    switch (c.result) {
    case DamageResult::kRefused:
    case DamageResult::kTablesRefused:
        EXPECT_TRUE(allUntouched(destination));
        break;
    case DamageResult::kTopRowsMatch:
        expectNearReference(differenceFrom(destination, reference, c.base.width, 16));
        EXPECT_TRUE(pixelUntouched(destination, 0, c.base.height - 1));
        break;
    case DamageResult::kLaterIntervalsMatch: {
        KernelTestImage bottom(8, 4, kTexFormatRgba8);
        for (uint32_t y = 0; y < 16; ++y) {
            for (uint32_t x = 0; x < c.base.width; ++x) {
                std::memcpy(bottom.rgba(x, y), destination.rgba(x, c.base.height - 16 + y), 4);
            }
        }
        std::vector<uint8_t> bottomReference(reference.end() - ptrdiff_t(c.base.width) * 16 * 4,
                                             reference.end());
        expectNearReference(differenceFrom(bottom, bottomReference, c.base.width, 16));
        break;
    }
    case DamageResult::kVisiblePartMatches: {
        uint32_t rows = std::min(c.base.height, destination.height());
        expectNearReference(differenceFrom(destination, reference, c.base.width, rows));
        break;
    }
    }
}

INSTANTIATE_TEST_SUITE_P(Damage, ImageStreamDamageTest, ::testing::ValuesIn(kDamageCases),
                         [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

// ---- the inverse DCT ----

// The test's model of the accurate integer inverse DCT: the Loeffler-Ligtenberg-Moschytz butterflies with
// the twelve constants at 13 fraction bits, in 32-bit lanes that wrap as the processor's do; inputs held
// to 16 bits; columns first (rounded, 11 bits off), then rows (rounded, 18 bits off, plus the level shift
// of 128), each pass's results held to 16 bits and the samples to 0..255.
uint32_t idctModelMultiply(int32_t a, int32_t b) {
    return uint32_t(a) * uint32_t(b);
}

void idctModelPass(const int32_t* in, int32_t* out, int shift, uint32_t bias) {
    const auto m = idctModelMultiply;
    const uint32_t z1 = m(in[2] + in[6], 4433);
    const uint32_t even2 = z1 - m(in[6], 15137), even3 = z1 + m(in[2], 6270);
    const uint32_t even0 = m(in[0] + in[4], 8192) + bias, even1 = m(in[0] - in[4], 8192) + bias;
    const uint32_t t10 = even0 + even3, t13 = even0 - even3, t11 = even1 + even2, t12 = even1 - even2;
    const uint32_t z5 = m(in[7] + in[3] + in[5] + in[1], 9633);
    const uint32_t o1 = -m(in[7] + in[1], 7373), o2 = -m(in[5] + in[3], 20995);
    const uint32_t o3 = -m(in[7] + in[3], 16069) + z5, o4 = -m(in[5] + in[1], 3196) + z5;
    const uint32_t odd0 = m(in[7], 2446) + o1 + o3, odd1 = m(in[5], 16819) + o2 + o4;
    const uint32_t odd2 = m(in[3], 25172) + o2 + o3, odd3 = m(in[1], 12299) + o1 + o4;
    const uint32_t sums[8] = {t10 + odd3, t11 + odd2, t12 + odd1, t13 + odd0,
                              t13 - odd0, t12 - odd1, t11 - odd2, t10 - odd3};
    for (int n = 0; n < 8; ++n) {
        out[n] = std::clamp(int32_t(sums[n]) >> shift, -32768, 32767);
    }
}

void idctModel(const int32_t* block, uint8_t* samples) {
    int32_t columns[8][8], passed[8][8];
    for (int j = 0; j < 8; ++j) {
        int32_t in[8], out[8];
        for (int k = 0; k < 8; ++k) {
            in[k] = std::clamp(block[8 * k + j], -32768, 32767);
        }
        idctModelPass(in, out, 11, 1u << 10);
        for (int n = 0; n < 8; ++n) {
            columns[n][j] = out[n];
        }
    }
    for (int y = 0; y < 8; ++y) {
        idctModelPass(columns[y], passed[y], 18, (1u << 17) + (128u << 18));
        for (int x = 0; x < 8; ++x) {
            samples[8 * y + x] = uint8_t(std::clamp(passed[y][x], 0, 255));
        }
    }
}

// Blocks with their coefficients set up to a zig-zag index, of small, mid, full 16-bit and wider values.
TEST(ImageStreamIdct, TheButterflyAndTheMatrixFormsGiveTheModelsSamplesForEveryExtent) {
    constexpr uint8_t kZigZagNatural[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,
                                            12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28,
                                            35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
                                            58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};
    const int32_t magnitudes[4] = {64, 1024, 32767, 1 << 22};
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    for (int round = 0; round < 4000; ++round) {
        alignas(16) int32_t block[64] = {};
        const uint32_t last = round < 64 * 4 ? uint32_t(round % 64) : next() % 64;
        const int32_t magnitude = magnitudes[(round / 64) % 4];
        for (uint32_t k = 0; k <= last; ++k) {
            const int32_t value = int32_t(next() % uint32_t(2 * magnitude + 1)) - magnitude;
            // The decoder holds the DC term to 16 bits as it predicts it.
            block[kZigZagNatural[k]] = k == 0 ? std::clamp(value, -32768, 32767) : value;
        }
        uint8_t expected[64], butterflies[64], matrix[64];
        idctModel(block, expected);
        inverseDctBlock(block, last, butterflies, 8, true);
        inverseDctBlock(block, last, matrix, 8, false);
        ASSERT_EQ(std::memcmp(butterflies, expected, 64), 0) << "round " << round << " last " << last;
        ASSERT_EQ(std::memcmp(matrix, expected, 64), 0) << "round " << round << " last " << last;
    }
}

// ---- work items on threads ----

struct StreamThreadShare {
    TexgenKernelJob* job;
    uint32_t first;
    uint32_t stride;
};

uint32_t streamThreadRun(void* userData) {
    auto* share = static_cast<StreamThreadShare*>(userData);
    TexgenKernelCall call;
    call.job = share->job;
    call.phase = kPhaseRange;
    call.endBlockColumn = tiledBlockColumns(share->job->images[0]->log2Width);
    const uint32_t rows = tiledBlockRows(share->job->images[0]->log2Height);
    for (uint32_t row = share->first; row < rows; row += share->stride) {
        call.firstBlockRow = row;
        call.endBlockRow = row + 1;
        share->job->kernel(&call);
    }
    return 0;
}

TEST(KernelThreadsTest, JpegRestartItemsOnFourThreadsWriteWhatOneCallWrites) {
    for (const StreamCase& c : {kStreamCases[6], kStreamCases[9]}) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> stream = streamOf(c);
        KernelTestImage alone = untouchedDestination(ceilLog2(c.width), ceilLog2(c.height));
        ImageStreamTestJob one(stream.data(), uint32_t(stream.size()), &alone.image);
        one.run();
        KernelTestImage threaded = untouchedDestination(ceilLog2(c.width), ceilLog2(c.height));
        ImageStreamTestJob items(stream.data(), uint32_t(stream.size()), &threaded.image);
        TexgenKernelCall setup;
        setup.job = &items.job.job;
        setup.phase = kPhaseSetup;
        items.job.job.kernel(&setup);
        items.job.job.splitMode = kSplitBlockRows;
        constexpr uint32_t kWorkers = 4;
        Thread threads[kWorkers];
        StreamThreadShare shares[kWorkers];
        for (uint32_t i = 0; i < kWorkers; ++i) {
            shares[i] = {&items.job.job, i, kWorkers};
            threads[i].run(streamThreadRun, &shares[i], 0, -1);
        }
        for (Thread& thread : threads) {
            thread.waitForExit(false);
        }
        EXPECT_EQ(std::memcmp(threaded.data(), alone.data(), alone.bytes()), 0);
    }
}

} // namespace
} // namespace vireo
