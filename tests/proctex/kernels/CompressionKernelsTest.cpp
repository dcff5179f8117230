// Covers the block compression kernels through the tests' block decoder: solid blocks through the solid
// tables (decoded as well as the best endpoint pair allows, every 8-bit value), block order in the
// destination, corners that quantise to one 5:6:5 value (indices 0), black and white (0xFFFF first, white
// index 0, black 1), BC2 nibbles, BC3 and two-channel alpha levels (each value decodes to its nearest
// level; all 128 stays 128), colour error on a test picture within 1.1 times that of the tests' exhaustive
// diagonal encoder, and work items by block rows or columns writing the same bytes.

#include "proctex/kernels/CompressionKernels.h"

#include "support/TexgenBlockDecoder.h"
#include "support/TexgenKernelImages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo {
namespace {

struct CompressCase {
    uint32_t kernelId;
    TexgenKernel kernel;
    TexPixelFormat format;
    BlockModelFormat model;
};
// Tests pick formats by position, 0 for BC1, 1 for BC2, 2 for BC3 and 3 for two-channel, so a new
// row belongs at the end.
const CompressCase kCompressCases[] = {
    {kKernelCompressBc1, compressBlocksBc1, kTexFormatBc1, BlockModelFormat::kBc1},
    {kKernelCompressBc2, compressBlocksBc2, kTexFormatBc2, BlockModelFormat::kBc2},
    {kKernelCompressBc3, compressBlocksBc3, kTexFormatBc3, BlockModelFormat::kBc3},
    {kKernelCompressTwoChannel, compressBlocksTwoChannel, kTexFormatTwoChannel,
     BlockModelFormat::kTwoChannel},
};

size_t compressBlockBytes(const CompressCase& c) {
    return c.model == BlockModelFormat::kBc1 ? 8 : 16;
}

// Resets the destination to the source's size in the case's format, so callers may pass a
// default-constructed image. A negative split runs the job whole; 1 divides it into work items by
// block rows and 0 by block columns.
void compressRun(const CompressCase& c, KernelTestImage* source, KernelTestImage* destination,
                 int split = -1) {
    destination->reset(source->image.log2Width, source->image.log2Height, c.format);
    KernelTestJob job(c.kernelId, c.kernel, &destination->image, &source->image);
    if (split < 0) {
        runKernelTestJob(&job.job, false);
    } else {
        runKernelTestJobInParts(&job.job, split != 0);
    }
}

// The decoded image as linear RGBA rows.
std::vector<uint8_t> compressDecode(const CompressCase& c, const KernelTestImage& compressed) {
    uint32_t width = compressed.width(), height = compressed.height();
    std::vector<uint8_t> out(size_t(width) * height * 4);
    for (uint32_t by = 0; by < height / 4; ++by) {
        for (uint32_t bx = 0; bx < width / 4; ++bx) {
            uint8_t pixels[64];
            // Blocks are stored row by row. In an image 64 pixels wide, block (3, 2) is number 2 *
            // 16 + 3 = 35, which for BC1 starts at byte 280.
            blockModelDecode(c.model, compressed.data() + (by * (width / 4) + bx) * compressBlockBytes(c),
                             pixels);
            for (uint32_t n = 0; n < 16; ++n) {
                std::memcpy(&out[((by * 4 + n / 4) * width + bx * 4 + n % 4) * 4], pixels + n * 4, 4);
            }
        }
    }
    return out;
}

// The top bits are repeated at the bottom, so the ends of the range stay exact: 5-bit 31 gives 248
// | 7 = 255 and 0 gives 0, while 16 gives 132.
uint32_t compressExpandModel(uint32_t q, uint32_t bits) {
    return bits == 5 ? (q << 3 | q >> 2) : (q << 2 | q >> 4);
}

// The smallest error of the decoder's one-third interpolant over every endpoint pair of a bit depth.
uint32_t compressBestSolidError(uint32_t v, uint32_t bits) {
    uint32_t best = 255;
    for (uint32_t q0 = 0; q0 < (1u << bits); ++q0) {
        for (uint32_t q1 = 0; q1 < (1u << bits); ++q1) {
            uint32_t e0 = compressExpandModel(q0, bits), e1 = compressExpandModel(q1, bits);
            uint32_t lo = std::min(e0, e1), hi = std::max(e0, e1), k = blockModelTwoThirds(hi - lo);
            // The interpolant lies two thirds of the way towards e0, whichever endpoint is larger.
            // Both orders have to be tried, because a single channel may be larger in either
            // endpoint, whatever the order of the packed colours.
            uint32_t value = e0 >= e1 ? lo + k : hi - k;
            best = std::min(best, value > v ? value - v : v - value);
        }
    }
    return best;
}

TEST(CompressionKernelsTest, TheTestDecoderFollowsTheDecodingRules) {
    uint8_t white[8] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    uint8_t palette[4][4];
    blockModelColourPalette(white, palette);
    // The decoder model gives 168 for index 2, not the exact 170, and 255 - 168 = 87 for index 3.
    // Tests that compare decoded colours depend on these values.
    EXPECT_EQ(palette[2][0], 168);
    EXPECT_EQ(palette[3][1], 87);
    uint8_t alpha[8] = {10, 0};
    uint8_t levels[16];
    // Codes take three bits each, from the lowest bit up. The first end (10) is above the second
    // (0), which selects eight levels: code 2 is 6/7 of 10 and code 7 is 1/7, about 8.57 and 1.43,
    // for which the model gives 9 and 2.
    alpha[2] = 2 | 7 << 3; // pixel 0 code 2, pixel 1 code 7
    blockModelDecodeAlpha(alpha, levels, 1);
    EXPECT_EQ(levels[0], 9);
    EXPECT_EQ(levels[1], 2);
    // A first end that is not above the second selects six levels: code 2 is 255 / 5 = 51, and
    // codes 6 and 7 are the constants 0 and 255. Pixel 2's code straddles two bytes, two bits in
    // one and its top bit in the next.
    uint8_t sixLevel[8] = {0, 255, 2 | 6 << 3 | (7 & 3) << 6, 7 >> 2};
    blockModelDecodeAlpha(sixLevel, levels, 1);
    EXPECT_EQ(levels[0], 51);
    EXPECT_EQ(levels[1], 0);
    EXPECT_EQ(levels[2], 255);
}

TEST(CompressionKernelsTest, SolidBlocksDecodeAsWellAsTheBestEndpointPairAllowsInBlockOrder) {
    // 256 solid 4 x 4 blocks, block n of colour (n, 255 - n, 7n mod 256), so every value meets every table.
    KernelTestImage source(6, 6, kTexFormatRgba8);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            uint32_t n = (y / 4) * 16 + x / 4;
            uint8_t* p = source.rgba(x, y);
            p[0] = uint8_t(n), p[1] = uint8_t(255 - n), p[2] = uint8_t(n * 7), p[3] = 255;
        }
    }
    KernelTestImage compressed;
    compressRun(kCompressCases[0], &source, &compressed);
    std::vector<uint8_t> decoded = compressDecode(kCompressCases[0], compressed);
    for (uint32_t y = 0; y < 64; ++y) {
        for (uint32_t x = 0; x < 64; ++x) {
            const uint8_t* want = source.rgba(x, y);
            const uint8_t* got = &decoded[(y * 64 + x) * 4];
            for (int c = 0; c < 3; ++c) {
                uint32_t error = uint32_t(std::abs(int(got[c]) - int(want[c])));
                // Equality holds the tables to the optimum for each channel, with six bits for
                // green and five for red and blue. It also checks block order, as neighbouring
                // blocks differ in colour.
                ASSERT_EQ(error, compressBestSolidError(want[c], c == 1 ? 6 : 5))
                    << x << "," << y << " " << c;
            }
        }
    }
}

TEST(CompressionKernelsTest, CornersOfOneQuantisedValueGetIndicesZero) {
    // One colour whose 5:6:5 form is exact; only alpha differs, so the block is not solid.
    uint8_t pixels[64];
    for (uint32_t n = 0; n < 16; ++n) {
        // The three bytes survive the trip through 5:6:5: 0x84 gives code 16 and expands to 132
        // again, 0x82 gives 32 and 130, and 0x21 gives 4 and 33. Both box corners therefore pack
        // to one value.
        pixels[n * 4 + 0] = 0x84, pixels[n * 4 + 1] = 0x82, pixels[n * 4 + 2] = 0x21,
                       pixels[n * 4 + 3] = uint8_t(n);
    }
    uint8_t block[8];
    compressColourBlockBc1(pixels, block);
    uint16_t c0, c1;
    uint32_t indices;
    std::memcpy(&c0, block, 2), std::memcpy(&c1, block + 2, 2), std::memcpy(&indices, block + 4, 4);
    EXPECT_EQ(c0, c1);
    EXPECT_EQ(c0, (0x84 >> 3) << 11 | (0x82 >> 2) << 5 | (0x21 >> 3));
    // Equal endpoints put a BC1 block in its three-colour mode, where index 3 decodes to black, so
    // stray index bits could change the picture.
    EXPECT_EQ(indices, 0u);
}

TEST(CompressionKernelsTest, BlackAndWhiteEncodeWhiteFirstWithIndexZero) {
    uint8_t pixels[64];
    uint32_t expected = 0;
    for (uint32_t n = 0; n < 16; ++n) {
        // White falls where n is a multiple of 3, so the first four pixels have indices 0, 1, 1,
        // 0, which pack into the byte 0x14.
        bool white = (n * 5) % 3 == 0;
        std::memset(pixels + n * 4, white ? 255 : 0, 3);
        pixels[n * 4 + 3] = 255;
        expected |= uint32_t(white ? 0 : 1) << (2 * n);
    }
    uint8_t block[8];
    compressColourBlockBc1(pixels, block);
    uint16_t c0, c1;
    uint32_t indices;
    std::memcpy(&c0, block, 2), std::memcpy(&c1, block + 2, 2), std::memcpy(&indices, block + 4, 4);
    EXPECT_EQ(c0, 0xFFFF);
    EXPECT_EQ(c1, 0x0000);
    EXPECT_EQ(indices, expected);
}

TEST(CompressionKernelsTest, BlockTwoKeepsTheTopFourBitsOfEachAlpha) {
    KernelTestImage source(4, 4, kTexFormatRgba8);
    source.fillRandom(12);
    source.rgba(0, 0)[3] = 0x9F;
    source.rgba(1, 0)[3] = 0x3A;
    KernelTestImage compressed;
    compressRun(kCompressCases[1], &source, &compressed);
    // Pixel 0 takes the low nibble and pixel 1 the high one: 0x9F keeps 9, 0x3A keeps 3, and the
    // byte is 0x39.
    EXPECT_EQ(compressed.data()[0], 0x39);
    std::vector<uint8_t> decoded = compressDecode(kCompressCases[1], compressed);
    // Truncation is expected rather than the nearest level: alpha 0x0F becomes 0 although 17 is
    // closer. Multiplying by 17 repeats the nibble, so 9 decodes to 0x99.
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            ASSERT_EQ(decoded[(y * 16 + x) * 4 + 3], (source.rgba(x, y)[3] >> 4) * 17);
}

// Every value of the channel decodes to the level of its block nearest to it.
void compressExpectNearestLevels(const CompressCase& c, const KernelTestImage& source, uint32_t channel,
                                 uint32_t blockChannelOffset) {
    KernelTestImage compressed;
    compressRun(c, const_cast<KernelTestImage*>(&source), &compressed);
    uint32_t width = source.width();
    for (uint32_t by = 0; by < source.height() / 4; ++by) {
        for (uint32_t bx = 0; bx < width / 4; ++bx) {
            const uint8_t* block = compressed.data() + (by * (width / 4) + bx) * 16 + blockChannelOffset;
            // The block's eight levels: pixel 0 of a block whose first index is each code.
            int levels[8];
            // The end values also select the six- or eight-level mode, so copying both and
            // changing just the code of pixel 0 makes the decoder list the exact levels this block
            // can reach.
            for (uint32_t code = 0; code < 8; ++code) {
                uint8_t codes[8] = {block[0], block[1], uint8_t(code), 0, 0, 0, 0, 0};
                uint8_t values[16];
                blockModelDecodeAlpha(codes, values, 1);
                levels[code] = values[0];
            }
            uint8_t decoded[16];
            blockModelDecodeAlpha(block, decoded, 1);
            for (uint32_t n = 0; n < 16; ++n) {
                int want = source.rgba(bx * 4 + n % 4, by * 4 + n / 4)[channel];
                int best = 255;
                for (int level : levels) {
                    best = std::min(best, std::abs(level - want));
                }
                // Distances are compared rather than codes, so either of two equally near levels
                // passes. The check judges the choice of codes, not of end values.
                ASSERT_EQ(std::abs(decoded[n] - want), best) << bx << "," << by << " pixel " << n;
            }
        }
    }
}

TEST(CompressionKernelsTest, AlphaAndTwoChannelValuesDecodeToTheirNearestLevels) {
    KernelTestImage source(5, 5, kTexFormatRgba8);
    source.fillRandom(31);
    for (uint32_t x = 0; x < 4; ++x) {
        for (uint32_t y = 0; y < 4; ++y) {
            source.rgba(x, y)[3] = 128;                  // one block of one alpha
            source.rgba(x + 4, y)[0] = uint8_t(100 + x); // one of a narrow range
        }
    }
    compressExpectNearestLevels(kCompressCases[2], source, 3, 0);
    compressExpectNearestLevels(kCompressCases[3], source, 0, 0);
    compressExpectNearestLevels(kCompressCases[3], source, 1, 8);
    KernelTestImage compressed;
    // The nearest-level check would accept 128 decoding to another value if the block's ends were
    // poorly chosen, so the uniform block is also held to an exact result.
    compressRun(kCompressCases[2], &source, &compressed);
    std::vector<uint8_t> decoded = compressDecode(kCompressCases[2], compressed);
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            ASSERT_EQ(decoded[(y * 32 + x) * 4 + 3], 128);
}

// A test picture: smooth gradients, texture noise and hard edges.
void compressTestPicture(KernelTestImage* image) {
    // The C++ standard fixes the output sequence of std::mt19937, so this seed gives the same
    // noise on each run.
    std::mt19937 random(77);
    for (uint32_t y = 0; y < image->height(); ++y) {
        for (uint32_t x = 0; x < image->width(); ++x) {
            double r = 128 + 100 * std::sin(x / 9.0) * std::cos(y / 13.0);
            double g = 90 + 80 * std::sin((x + y) / 17.0);
            double b = 60 + 50 * std::cos(x / 5.0 + y / 23.0);
            // One draw of -8 to 8 serves all three channels: added to red, subtracted from green
            // and doubled in blue, so the noise moves green against the other two.
            int noise = int(random() % 17) - 8;
            bool edge = ((x / 24) + (y / 20)) % 3 == 0;
            uint8_t* p = image->rgba(x, y);
            p[0] = uint8_t(std::clamp(int(r) + noise + (edge ? 60 : 0), 0, 255));
            p[1] = uint8_t(std::clamp(int(g) - noise, 0, 255));
            p[2] = uint8_t(std::clamp(int(b) + 2 * noise - (edge ? 40 : 0), 0, 255));
            p[3] = uint8_t((x * 3 + y * 5) & 255);
        }
    }
}

double compressColourSquaredError(const uint8_t* a, const uint8_t* b) {
    double e = 0;
    for (int c = 0; c < 3; ++c) {
        e += double(a[c] - b[c]) * (a[c] - b[c]);
    }
    return e;
}

// The tests' reference encoder: the box corners on each of the four diagonals, endpoints at their nearest
// 5:6:5 codes, each pixel at the decoded palette colour of least squared error; the best diagonal wins.
double compressReferenceBlockError(const uint8_t* pixels) {
    uint32_t lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (uint32_t n = 0; n < 16; ++n)
        for (int c = 0; c < 3; ++c)
            lo[c] = std::min<uint32_t>(lo[c], pixels[n * 4 + c]),
            hi[c] = std::max<uint32_t>(hi[c], pixels[n * 4 + c]);
    // Trying each code finds the nearest one after expansion, which a plain shift can miss: byte 7
    // shifts to 5-bit code 0, but code 1 expands to 8 and is closer. On a tie the strict
    // comparison keeps the lower code.
    auto code = [](uint32_t v, uint32_t bits) {
        uint32_t best = 0;
        for (uint32_t q = 0; q < (1u << bits); ++q)
            if (std::abs(int(compressExpandModel(q, bits)) - int(v)) <
                std::abs(int(compressExpandModel(best, bits)) - int(v)))
                best = q;
        return best;
    };
    double bestError = 1e30;
    for (int diagonal = 0; diagonal < 4; ++diagonal) {
        // Bits 0 and 1 of diagonal flip red and green while blue stays put, because flipping all
        // three only swaps the ends of the same line. Diagonal 1 joins high red, low green and low
        // blue to the opposite corner.
        uint32_t first[3] = {diagonal & 1 ? hi[0] : lo[0], diagonal & 2 ? hi[1] : lo[1], lo[2]};
        uint32_t second[3] = {diagonal & 1 ? lo[0] : hi[0], diagonal & 2 ? lo[1] : hi[1], hi[2]};
        auto c0 = uint16_t(code(first[0], 5) << 11 | code(first[1], 6) << 5 | code(first[2], 5));
        auto c1 = uint16_t(code(second[0], 5) << 11 | code(second[1], 6) << 5 | code(second[2], 5));
        // The larger code first selects the four-colour mode. When the codes are equal the block
        // is in three-colour mode, and the loop below leaves out entry 3, which is black there.
        if (c0 < c1) {
            std::swap(c0, c1);
        }
        uint8_t block[8] = {};
        std::memcpy(block, &c0, 2), std::memcpy(block + 2, &c1, 2);
        uint8_t palette[4][4];
        blockModelColourPalette(block, palette);
        double error = 0;
        for (uint32_t n = 0; n < 16; ++n) {
            double e = 1e30;
            for (int i = 0; i < (c0 > c1 ? 4 : 3); ++i)
                e = std::min(e, compressColourSquaredError(pixels + n * 4, palette[i]));
            error += e;
        }
        bestError = std::min(bestError, error);
    }
    return bestError;
}

TEST(CompressionKernelsTest, ColourErrorStaysWithinATenthOfTheExhaustiveDiagonalEncoder) {
    KernelTestImage source(7, 7, kTexFormatRgba8);
    compressTestPicture(&source);
    for (int formatIndex : {0, 2}) {
        const CompressCase& c = kCompressCases[formatIndex];
        KernelTestImage compressed;
        compressRun(c, &source, &compressed);
        std::vector<uint8_t> decoded = compressDecode(c, compressed);
        double error = 0, reference = 0;
        for (uint32_t by = 0; by < 32; ++by) {
            for (uint32_t bx = 0; bx < 32; ++bx) {
                uint8_t pixels[64];
                for (uint32_t n = 0; n < 16; ++n) {
                    uint32_t x = bx * 4 + n % 4, y = by * 4 + n / 4;
                    std::memcpy(pixels + n * 4, source.rgba(x, y), 4);
                    error += compressColourSquaredError(&decoded[(y * 128 + x) * 4], source.rgba(x, y));
                }
                reference += compressReferenceBlockError(pixels);
            }
        }
        // The sums cover 128 * 128 pixels of three channels, without alpha. A factor of 1.1 on the
        // root allows a summed squared error of up to 1.21 times the reference.
        double rmse = std::sqrt(error / (128 * 128 * 3));
        double referenceRmse = std::sqrt(reference / (128 * 128 * 3));
        EXPECT_LE(rmse, 1.1 * referenceRmse) << "format " << formatIndex;
    }
}

TEST(CompressionKernelsTest, WorkItemsByRowsOrColumnsWriteTheSameBytes) {
    // 64 by 32 pixels make 16 by 8 blocks. With unequal counts, a split that mixes up rows and
    // columns can show as different bytes.
    KernelTestImage source(6, 5, kTexFormatRgba8);
    compressTestPicture(&source);
    for (const CompressCase& c : kCompressCases) {
        KernelTestImage whole, byRows, byColumns;
        compressRun(c, &source, &whole);
        compressRun(c, &source, &byRows, 1);
        compressRun(c, &source, &byColumns, 0);
        EXPECT_EQ(std::memcmp(whole.data(), byRows.data(), whole.bytes()), 0);
        EXPECT_EQ(std::memcmp(whole.data(), byColumns.data(), whole.bytes()), 0);
    }
}

} // namespace
} // namespace vireo
