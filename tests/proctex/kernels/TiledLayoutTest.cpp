// Covers the tiled image layout: pixel indices against a model that lays out bands, tiles and rows in
// order, block counts and block addresses, TileAddressMasks for wrap and clamp (the fixed words and
// stepping across the edges of every axis), and the empty kernel leaving its destination alone.

#include "proctex/kernels/KernelCall.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {
namespace {

// Pixel indices of an image 2^b x 2^h found by walking the layout as described: bands top to bottom, the
// tiles of a band left to right, the 16 rows of a tile top to bottom, the 4 pixels of a row left to right.
std::vector<uint32_t> layoutModelIndices(uint32_t b, uint32_t h) {
    // The result is indexed row by row as y * width + x. h must be at least 4: a height below 16
    // gives no band at all and leaves the table at 0.
    uint32_t width = 1u << b;
    std::vector<uint32_t> index(size_t(1) << (b + h));
    uint32_t next = 0;
    for (uint32_t band = 0; band < (1u << h) / 16; ++band) {
        for (uint32_t tile = 0; tile < width / 4; ++tile) {
            for (uint32_t row = 0; row < 16; ++row) {
                for (uint32_t px = 0; px < 4; ++px) {
                    uint32_t x = tile * 4 + px;
                    uint32_t y = band * 16 + row;
                    // Indices are handed out in walking order, so the model shares no bit
                    // arithmetic with the functions it checks.
                    index[y * width + x] = next++;
                }
            }
        }
    }
    return index;
}

struct LayoutSize {
    uint32_t log2Width;
    uint32_t log2Height;
};

class TiledLayoutSizeTest : public ::testing::TestWithParam<LayoutSize> {};

TEST_P(TiledLayoutSizeTest, PixelIndicesFollowBandsTilesAndRows) {
    LayoutSize size = GetParam();
    std::vector<uint32_t> model = layoutModelIndices(size.log2Width, size.log2Height);
    uint32_t width = 1u << size.log2Width;
    for (uint32_t y = 0; y < (1u << size.log2Height); ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            ASSERT_EQ(tiledPixelIndex(x, y, size.log2Width), model[y * width + x]) << x << "," << y;
            // The low 8 bits of a word hold a fraction. Setting 0x7F in one word and 0x80 in the
            // other, together 0xFF, checks that fractions do not spill into the pixel index.
            ASSERT_EQ(tiledWordsPixelIndex(tiledXWord(x) | 0x7F, tiledYWord(y, size.log2Width) | 0x80),
                      model[y * width + x]);
        }
    }
}

TEST_P(TiledLayoutSizeTest, BlocksAreRunsOf256PixelsStartingAtTheirCorner) {
    LayoutSize size = GetParam();
    std::vector<uint32_t> model = layoutModelIndices(size.log2Width, size.log2Height);
    uint32_t width = 1u << size.log2Width;
    EXPECT_EQ(tiledBlockColumns(size.log2Width), width / 16);
    EXPECT_EQ(tiledBlockRows(size.log2Height), (1u << size.log2Height) / 16);
    for (uint32_t row = 0; row < tiledBlockRows(size.log2Height); ++row) {
        for (uint32_t column = 0; column < tiledBlockColumns(size.log2Width); ++column) {
            uint32_t first = tiledBlockPixelIndex(column, row, size.log2Width);
            uint32_t lowest = ~0u;
            uint32_t highest = 0;
            for (uint32_t y = row * 16; y < row * 16 + 16; ++y) {
                for (uint32_t x = column * 16; x < column * 16 + 16; ++x) {
                    lowest = std::min(lowest, model[y * width + x]);
                    highest = std::max(highest, model[y * width + x]);
                }
            }
            // The 256 pixels of a block have distinct indices, so a lowest of first and a highest
            // of first + 255 prove an unbroken run: four neighbouring tiles of 64 pixels.
            EXPECT_EQ(first, lowest);
            EXPECT_EQ(highest, first + 255);
        }
    }
}

// Walks every row and column with the masked steps and checks each position against its own word.
TEST_P(TiledLayoutSizeTest, WrappedStepsVisitEveryPixelAndComeBackToZero) {
    LayoutSize size = GetParam();
    TileAddressMasks masks;
    buildTileAddressMasks(&masks, size.log2Width, size.log2Height, 0);
    uint32_t width = 1u << size.log2Width;
    uint32_t height = 1u << size.log2Height;
    uint32_t xWord = 0x5A; // a fraction rides along unchanged
    // The loop includes width itself, so the final step goes from the last pixel back to 0.
    for (uint32_t x = 1; x <= width; ++x) {
        xWord = tiledStepX(xWord, masks);
        ASSERT_EQ(xWord, tiledXWord(x % width) | 0x5A) << x;
    }
    uint32_t yWord = 0x33;
    for (uint32_t y = 1; y <= height; ++y) {
        yWord = tiledStepY(yWord, masks);
        ASSERT_EQ(yWord, tiledYWord(y % height, size.log2Width) | 0x33) << y;
    }
}

TEST_P(TiledLayoutSizeTest, ClampedStepsRunOnAndHoldAtTheLastPixel) {
    LayoutSize size = GetParam();
    TileAddressMasks masks;
    buildTileAddressMasks(&masks, size.log2Width, size.log2Height, kTileClampX | kTileClampY);
    uint32_t width = 1u << size.log2Width;
    uint32_t height = 1u << size.log2Height;
    uint32_t xWord = 0;
    for (uint32_t x = 1; x < width + 5; ++x) {
        // The unheld word is the one stepped, and it runs on past the edge; the hold goes into a
        // separate value and is not fed back.
        xWord = tiledStepX(xWord, masks);
        uint32_t held = tiledHoldX(xWord, masks);
        // Fractions are shifted out because a word held at the limit takes the limit's fraction of
        // 0xFF instead of its own.
        ASSERT_EQ(held >> 8, tiledXWord(std::min(x, width - 1)) >> 8) << x;
    }
    uint32_t yWord = 0;
    for (uint32_t y = 1; y < height + 5; ++y) {
        yWord = tiledStepY(yWord, masks);
        ASSERT_EQ(tiledHoldY(yWord, masks) >> 8, tiledYWord(std::min(y, height - 1), size.log2Width) >> 8)
            << y;
    }
    // Below zero holds at the first pixel.
    EXPECT_EQ(tiledHoldX(static_cast<uint32_t>(-0x100), masks), 0u);
    // Read as signed, this word is below zero and must be held at 0; an unsigned comparison would
    // put it at the far limit instead.
    EXPECT_EQ(tiledHoldY(static_cast<uint32_t>(-0x100), masks), 0u);
    EXPECT_EQ(masks.xLimit >> 8, tiledXWord(width - 1) >> 8);
    EXPECT_EQ(masks.xLimit & 0xFF, 0xFFu);
    EXPECT_EQ(masks.yLimit >> 8, tiledYWord(height - 1, size.log2Width) >> 8);
}

INSTANTIATE_TEST_SUITE_P(Sizes, TiledLayoutSizeTest,
                         ::testing::Values(LayoutSize{4, 4}, LayoutSize{5, 4}, LayoutSize{4, 6},
                                           LayoutSize{6, 5}, LayoutSize{8, 8}, LayoutSize{10, 4}));

TEST(TiledLayoutTest, ThePixelAtFiveSeventeenOfA64WideImageIs1093) {
    // Band 1 starts at 16 * 64 = 1024, tile 1 adds 64, row 1 of the band adds 4 and pixel 1 of
    // that tile row adds 1.
    EXPECT_EQ(tiledPixelIndex(5, 17, 6), 1093u);
}

TEST(TiledLayoutTest, BlockCountsOfOneBlockAndOfAWideBand) {
    EXPECT_EQ(tiledBlockColumns(4), 1u);
    EXPECT_EQ(tiledBlockRows(4), 1u);
    EXPECT_EQ(tiledBlockColumns(10), 64u);
    EXPECT_EQ(tiledBlockRows(4), 1u);
    // Images below the minimum still count one block.
    EXPECT_EQ(tiledBlockColumns(2), 1u);
}

struct MaskCase {
    uint32_t log2Width;
    uint32_t log2Height;
    uint32_t clampFlags;
    TileAddressMasks expected;
};

// The words written out by hand from the bit positions of the tiled form.
const MaskCase kMaskCases[] = {
    {8, 8, 0, {0xFC3FF, 0xF03CFF, 0x7FFFFFFF, 0x7FFFFFFF, 8, 0, 0x3D00, 0xFC700}},
    {8, 8, 3, {0xFFFFC3FF, 0xFFF03CFF, 0xFC3FF, 0xF03CFF, 8, 3, 0x3D00, 0xFC700}},
    {4, 4, 1, {0xFFFFC3FF, 0x3CFF, 0xC3FF, 0x7FFFFFFF, 4, 1, 0x3D00, 0xC700}},
    {4, 6, 2, {0xC3FF, 0xFFFF3CFF, 0x7FFFFFFF, 0x33CFF, 4, 2, 0x3D00, 0xC700}},
    {11, 11, 0, {0x7FC3FF, 0x3F803CFF, 0x7FFFFFFF, 0x7FFFFFFF, 11, 0, 0x3D00, 0x7FC700}},
};

// A word keeps the pixel within a tile row in bits 8 and 9, the row in bits 10 to 13, the tile
// from bit 14 and the band above the tile bits. A step also fills the other axis's bits so that a
// carry crosses them: 0x300 + 0x3D00 = 0x4000 goes from pixel 3 of one tile to pixel 0 of the
// next. The mask then clears what was filled in.
TEST(TiledLayoutTest, TileAddressMasksMatchTheirWordsForWrapAndClamp) {
    for (const MaskCase& c : kMaskCases) {
        TileAddressMasks masks;
        TexgenImage image;
        image.log2Width = static_cast<uint8_t>(c.log2Width);
        image.log2Height = static_cast<uint8_t>(c.log2Height);
        buildTileAddressMasks(&masks, &image, c.clampFlags);
        SCOPED_TRACE(testing::Message() << c.log2Width << "x" << c.log2Height << " clamp " << c.clampFlags);
        EXPECT_EQ(masks.xMask, c.expected.xMask);
        EXPECT_EQ(masks.yMask, c.expected.yMask);
        // When wrapping, the limit is the largest signed value, so it holds nothing back. When
        // clamping, the mask keeps the high bits so that a word can pass the edge, and the limit
        // is the last pixel with a full fraction: x = 15 is tile 3, pixel 3, or 0xC3FF.
        EXPECT_EQ(masks.xLimit, c.expected.xLimit);
        EXPECT_EQ(masks.yLimit, c.expected.yLimit);
        EXPECT_EQ(masks.log2Width, c.expected.log2Width);
        EXPECT_EQ(masks.clampFlags, c.expected.clampFlags);
        EXPECT_EQ(masks.xStep, c.expected.xStep);
        EXPECT_EQ(masks.yStep, c.expected.yStep);
    }
}

TEST(TiledLayoutTest, BlockAddressesScaleByThePixelSizeAndUseTheDestinationWidth) {
    alignas(16) static uint8_t pixels[64 * 32 * 4];
    TexgenImage image;
    image.pixels = pixels;
    image.log2Width = 6;
    image.log2Height = 5;
    image.format = kTexFormatRgba8;
    // Block (3, 1) starts after one band of 64 * 16 pixels and three blocks of 256: 1792 pixels,
    // or 7168 bytes.
    EXPECT_EQ(texgenBlockAddress(&image, 3, 1, 6), pixels + (3 * 256 + 64 * 16) * 4);
    image.format = kTexFormatGrey16;
    // The width passed in, 32, sets the band length although the image is 64 wide. Grey pixels
    // take 2 bytes, so 768 pixels are 1536 bytes.
    EXPECT_EQ(texgenBlockAddress(&image, 1, 1, 5), pixels + (256 + 32 * 16) * 2);
    TexgenImage empty;
    EXPECT_EQ(texgenBlockAddress(&empty, 1, 1, 5), nullptr);
}

TEST(TiledLayoutTest, TheEmptyKernelLeavesItsDestinationAsItWas) {
    alignas(16) static uint8_t pixels[16 * 16 * 4];
    for (size_t i = 0; i < sizeof(pixels); ++i) {
        pixels[i] = static_cast<uint8_t>(i * 7);
    }
    TexgenImage image;
    image.pixels = pixels;
    image.log2Width = 4;
    image.log2Height = 4;
    image.format = kTexFormatRgba8;
    TexgenKernelJob job;
    // Every slot gets the same image and all three phases are set, so a write through whichever
    // slot would reach the pixels checked below. The loop variable is a reference because the
    // job's own slots have to change.
    for (TexgenImage*& slot : job.images) {
        slot = &image;
    }
    TexgenKernelCall call;
    call.job = &job;
    call.phase = kPhaseSetup | kPhaseRange | kPhaseBlock;
    call.endBlockColumn = 1;
    call.endBlockRow = 1;
    texgenFillBlockCall(&call, 0, 0);
    texgenEmptyKernel(&call);
    for (size_t i = 0; i < sizeof(pixels); ++i) {
        ASSERT_EQ(pixels[i], static_cast<uint8_t>(i * 7));
    }
}

TEST(TiledLayoutTest, KernelIdsSplitIntoFamilyAndVariant) {
    EXPECT_EQ(kernelFamily(0x0F13), 0x0Fu);
    EXPECT_EQ(kernelVariant(0x0F13), 0x13u);
    EXPECT_EQ(kernelFamily(0x8B1E), 0x0Bu); // bit 15 is not part of the family
    // 16 x 16 pixels are 16 compressed blocks of 4 x 4, at 8 bytes each for BC1 and 16 for BC3.
    EXPECT_EQ(texgenImageByteSize(4, 4, kTexFormatBc1), 128u);
    EXPECT_EQ(texgenImageByteSize(4, 4, kTexFormatBc3), 256u);
    EXPECT_EQ(texgenImageByteSize(4, 4, kTexFormatRgba8), 1024u);
}

} // namespace
} // namespace vireo
