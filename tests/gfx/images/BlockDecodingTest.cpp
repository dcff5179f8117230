// Block decoding: DXT colour palettes in both colour modes, DXT3 and DXT5 alpha, ETC2 blocks in the
// individual, differential, T, punch-through and EAC alpha forms with hand-computed colours, and the
// image walk: blocks clipped to the destination (DXT as ETC2), unknown formats and short data refused.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gfx/images/BlockDecoding.h"

namespace vireo {
namespace {

using Texel = std::array<uint8_t, 4>;
using Block = std::vector<uint8_t>;

// Decodes one 4 x 4 block into 16 texels, row by row.
std::vector<Texel> decodeBlock(TextureFormat format, const Block& block) {
    // The 64 bytes are 16 texels of four bytes, preset to 0xCD so that a texel the decoder skips
    // does not pass for a decoded black or transparent one.
    std::vector<uint8_t> pixels(64, 0xCD);
    EXPECT_TRUE(decompressDxtImage(format, 4, 4, block.data(), 4, 4, pixels.data()));
    std::vector<Texel> texels(16);
    for (int i = 0; i < 16; ++i)
        texels[size_t(i)] = Texel{pixels[size_t(i * 4)], pixels[size_t(i * 4 + 1)], pixels[size_t(i * 4 + 2)],
                                  pixels[size_t(i * 4 + 3)]};
    return texels;
}

// Texels are stored row by row, so x and y must both lie in 0..3; nothing here checks them.
Texel texelAt(const std::vector<Texel>& texels, int x, int y) {
    return texels[size_t(y * 4 + x)];
}

// The endpoints are little-endian: 0xF800 (red) is greater than 0x001F (blue), which selects the
// four-colour palette. Index byte 0xAA puts index 2 on all four texels of a row, two thirds red
// and one third blue: 2 x 255 / 3 = 170 and 255 / 3 = 85.
TEST(BlockDecodingTest, FourColourDxt1BlocksInterpolateInThirds) {
    const std::vector<Texel> texels =
        decodeBlock(kTextureFormatDxt1, {0x00, 0xF8, 0x1F, 0x00, 0xAA, 0xAA, 0xAA, 0xAA});
    for (const Texel& t : texels)
        EXPECT_EQ(t, (Texel{170, 0, 85, 255}));
}

// With the endpoints swapped the first is the smaller, which selects the three-colour palette.
// Each index byte covers one row: 0xAA is the average (255 / 2 = 127), 0xFF the transparent entry,
// 0x00 the first endpoint (blue) and 0x55 the second (red).
TEST(BlockDecodingTest, ThreeColourDxt1BlocksAverageAndHaveATransparentEntry) {
    const std::vector<Texel> texels =
        decodeBlock(kTextureFormatDxt1, {0x1F, 0x00, 0x00, 0xF8, 0xAA, 0xFF, 0x00, 0x55});
    EXPECT_EQ(texelAt(texels, 0, 0), (Texel{127, 0, 127, 255}));
    EXPECT_EQ(texelAt(texels, 2, 1), (Texel{0, 0, 0, 0}));
    EXPECT_EQ(texelAt(texels, 1, 2), (Texel{0, 0, 255, 255}));
    EXPECT_EQ(texelAt(texels, 3, 3), (Texel{255, 0, 0, 255}));
}

// Alpha comes first, four bits a texel with the low nibble leftmost: 0x1F gives 15 then 1, so 255
// and 17, and 0xF0 gives 0 then 15. The colour half has white endpoints and index 0 throughout.
TEST(BlockDecodingTest, Dxt3AlphaNibblesScaleBySeventeen) {
    Block block = {0x1F, 0xF0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
    const std::vector<Texel> texels = decodeBlock(kTextureFormatDxt3, block);
    EXPECT_EQ(texelAt(texels, 0, 0)[3], 255);
    EXPECT_EQ(texelAt(texels, 1, 0)[3], 17);
    EXPECT_EQ(texelAt(texels, 3, 0)[3], 255);
    EXPECT_EQ(texelAt(texels, 0, 1)[3], 0);
    EXPECT_EQ(texelAt(texels, 0, 0)[0], 255);
}

// A DXT5 block with the given alpha endpoints and every texel on one alpha index.
Block dxt5Block(uint8_t a0, uint8_t a1, uint64_t index) {
    // Sixteen 3-bit indices fill 48 bits, with texel k at bit 3k. They are stored low byte first,
    // unlike the EAC indices further down.
    uint64_t bits = 0;
    for (int k = 0; k < 16; ++k)
        bits |= index << (3 * k);
    Block block = {a0, a1};
    for (int b = 0; b < 6; ++b)
        block.push_back(uint8_t(bits >> (8 * b)));
    // A white colour block with all indices 0, so that only alpha varies between cases.
    for (uint8_t byte : {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0})
        block.push_back(byte);
    return block;
}

// A first endpoint above the second gives eight interpolated levels: index 2 of (255, 0) is (6 x
// 255 + 3) / 7 = 219. Otherwise there are six levels plus fixed 0 and 255 at indices 6 and 7:
// index 3 of (0, 255) is 512 / 5 = 102. Texel 5 stands for the block, since all texels share one
// index.
TEST(BlockDecodingTest, Dxt5AlphaPalettesFollowTheEndpointOrder) {
    EXPECT_EQ(decodeBlock(kTextureFormatDxt5, dxt5Block(255, 0, 1))[5][3], 0);
    EXPECT_EQ(decodeBlock(kTextureFormatDxt5, dxt5Block(0, 255, 7))[5][3], 255);
    EXPECT_EQ(decodeBlock(kTextureFormatDxt5, dxt5Block(0, 255, 6))[5][3], 0);
    EXPECT_EQ(decodeBlock(kTextureFormatDxt5, dxt5Block(255, 0, 2))[5][3], (6 * 255 + 3) / 7);
    EXPECT_EQ(decodeBlock(kTextureFormatDxt5, dxt5Block(0, 255, 3))[5][3], (3 * 0 + 2 * 255 + 2) / 5);
}

// The colour bytes hold a nibble per half, scaled by 17: (8, 4, 2) is (136, 68, 34) on the left
// and (1, 2, 3) is (17, 34, 51) on the right. Byte 0x1C picks table 0 (2, 8) and table 7 (47,
// 183), with no flip. Index bits run down the columns, so bit 12 is texel (3, 0); set in both
// planes it means minus the large modifier. The other texels add the small one.
TEST(BlockDecodingTest, Etc2IndividualBlocksAddTheirSubBlockModifiers) {
    const std::vector<Texel> texels =
        decodeBlock(kTextureFormatEtc2Rgb, {0x81, 0x42, 0x23, 0x1C, 0x10, 0x00, 0x10, 0x00});
    EXPECT_EQ(texelAt(texels, 0, 0), (Texel{138, 70, 36, 255}));
    EXPECT_EQ(texelAt(texels, 1, 3), (Texel{138, 70, 36, 255}));
    EXPECT_EQ(texelAt(texels, 2, 1), (Texel{64, 81, 98, 255}));
    EXPECT_EQ(texelAt(texels, 3, 0), (Texel{0, 0, 0, 255})); // 17 - 183 clamps to 0
}

// Byte 0x81 is base 16 with delta +1, and 0x47 is base 8 with delta -1. Widened to eight bits the
// top half is (132, 66, 0) and the bottom half (140, 57, 0). Index 1 everywhere adds the large
// modifier, 17 from table 1 above and 29 from table 2 below.
TEST(BlockDecodingTest, Etc2DifferentialFlippedBlocksSplitTopAndBottom) {
    const std::vector<Texel> texels =
        decodeBlock(kTextureFormatEtc2Rgb, {0x81, 0x47, 0x00, 0x2B, 0x00, 0x00, 0xFF, 0xFF});
    EXPECT_EQ(texelAt(texels, 3, 1), (Texel{149, 83, 17, 255}));
    EXPECT_EQ(texelAt(texels, 0, 2), (Texel{169, 86, 29, 255}));
}

// Red 31 with delta +1 leaves the 5-bit range, and that overflow is what selects T mode. The
// paints are (221, 0, 0), then grey 136 plus 11, plain, and minus 11. The first column uses
// indices 0 to 3 from top to bottom.
TEST(BlockDecodingTest, Etc2TModeBlocksPaintFourColours) {
    const std::vector<Texel> texels =
        decodeBlock(kTextureFormatEtc2Rgb, {0xF9, 0x00, 0x88, 0x86, 0x00, 0x0C, 0x00, 0x0A});
    EXPECT_EQ(texelAt(texels, 0, 0), (Texel{221, 0, 0, 255}));
    EXPECT_EQ(texelAt(texels, 0, 1), (Texel{147, 147, 147, 255}));
    EXPECT_EQ(texelAt(texels, 0, 2), (Texel{136, 136, 136, 255}));
    EXPECT_EQ(texelAt(texels, 0, 3), (Texel{125, 125, 125, 255}));
}

// Bit 1 of the fourth byte is the opaque bit, so 0x2B becomes 0x29. Texel (1, 1) has index 2:
// minus the small modifier 5 while the bit is set, transparent black once it is clear. Index 1 at
// (0, 0) still adds 17.
TEST(BlockDecodingTest, Etc2PunchThroughBlocksWithoutTheOpaqueBitHaveTransparentTexels) {
    const Block opaque = {0x81, 0x47, 0x00, 0x2B, 0x00, 0x20, 0xFF, 0xCF};
    const std::vector<Texel> solid = decodeBlock(kTextureFormatEtc2RgbA1, opaque);
    EXPECT_EQ(texelAt(solid, 1, 1), (Texel{132 - 5, 66 - 5, 0, 255}));
    Block clear = opaque;
    clear[3] = 0x29;
    const std::vector<Texel> texels = decodeBlock(kTextureFormatEtc2RgbA1, clear);
    EXPECT_EQ(texelAt(texels, 1, 1), (Texel{0, 0, 0, 0}));
    EXPECT_EQ(texelAt(texels, 1, 0), (Texel{132, 66, 0, 255})); // the small modifier is zero
    EXPECT_EQ(texelAt(texels, 0, 0), (Texel{149, 83, 17, 255}));
}

TEST(BlockDecodingTest, Etc2AlphaBlocksApplyTheEacModifiers) {
    // EAC indices are packed from the top: texel 0 sits at bits 45 to 47, and the bytes go out
    // high byte first. It gets index 3, the other texels index 7.
    uint64_t bits = uint64_t(3) << 45;
    for (int k = 1; k < 16; ++k)
        bits |= uint64_t(7) << (45 - 3 * k);
    // Base 100, multiplier 2 and table 13: index 3 gives 100 - 10 x 2 = 80 and index 7 gives 100 +
    // 9 x 2 = 118.
    Block block = {100, 0x2D};
    for (int b = 5; b >= 0; --b)
        block.push_back(uint8_t(bits >> (8 * b)));
    for (uint8_t byte : {0x81, 0x47, 0x00, 0x2B, 0x00, 0x00, 0xFF, 0xFF})
        block.push_back(byte);
    const std::vector<Texel> texels = decodeBlock(kTextureFormatEtc2Rgba, block);
    EXPECT_EQ(texelAt(texels, 0, 0)[3], 80);
    EXPECT_EQ(texelAt(texels, 0, 1)[3], 118);
    EXPECT_EQ(texelAt(texels, 3, 3)[3], 118);
    EXPECT_EQ(texelAt(texels, 3, 1)[0], 149);
}

class BlockClippingTest : public ::testing::TestWithParam<TextureFormat> {};

TEST_P(BlockClippingTest, BlocksAreClippedToTheDestination) {
    const TextureFormat format = GetParam();
    // Six pixels need two 4 x 4 blocks each way, so the right and bottom blocks reach two pixels
    // beyond the image.
    const Block source(computeImageStorageSize(6, 6, format), 0x5A);
    // Exactly 6 x 6 pixels: a write past them is caught by the sanitizer and by the canary row.
    std::vector<uint8_t> pixels(6 * 6 * 4 + 4 * 6 * 4, 0xCD);
    ASSERT_TRUE(decompressDxtImage(format, 6, 6, source.data(), 6, 6, pixels.data()));
    size_t written = 0;
    for (size_t i = 0; i < 36; ++i)
        written += !(pixels[i * 4] == 0xCD && pixels[i * 4 + 1] == 0xCD && pixels[i * 4 + 2] == 0xCD);
    // Without this count a decoder that returned true but wrote nothing would pass the checks
    // below.
    EXPECT_GT(written, 0u);
    for (size_t i = 36 * 4; i < pixels.size(); ++i)
        ASSERT_EQ(pixels[i], 0xCD) << i;
    // A destination of whole blocks (6 x 6 into 8 x 8) holds the same pixels at the same places.
    std::vector<uint8_t> whole(8 * 8 * 4, 0xCD);
    ASSERT_TRUE(decompressDxtImage(format, 6, 6, source.data(), 8, 8, whole.data()));
    for (size_t y = 0; y < 6; ++y)
        for (size_t x = 0; x < 6 * 4; ++x)
            ASSERT_EQ(whole[y * 32 + x], pixels[y * 24 + x]) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Formats, BlockClippingTest,
                         ::testing::Values(kTextureFormatDxt1, kTextureFormatDxt3, kTextureFormatDxt5,
                                           kTextureFormatEtc2Rgb, kTextureFormatEtc2RgbA1,
                                           kTextureFormatEtc2Rgba));

// A 16 x 16 DXT5 image is 16 blocks of 16 bytes, so 255 bytes are one too few and the last call
// succeeds with exactly 256. A zero source or destination width is refused as well. The 0xCD check
// sits before that last call, which does write.
TEST(BlockDecodingTest, FormatsWithoutADecoderAndShortDataAreRefused) {
    std::vector<uint8_t> source(256, 0), pixels(16 * 16 * 4, 0xCD);
    EXPECT_FALSE(decompressDxtImage(kTextureFormatBlock8Rgb, 4, 4, source.data(), 4, 4, pixels.data()));
    EXPECT_FALSE(decompressBlockImage(kTextureFormatDxt5, 16, 16, source.data(), 255, 16, 16, pixels.data()));
    EXPECT_FALSE(decompressBlockImage(kTextureFormatDxt1, 0, 16, source.data(), 256, 16, 16, pixels.data()));
    EXPECT_FALSE(decompressBlockImage(kTextureFormatEtc2Rgb, 4, 4, source.data(), 256, 0, 4, pixels.data()));
    for (uint8_t byte : pixels)
        ASSERT_EQ(byte, 0xCD);
    EXPECT_TRUE(decompressBlockImage(kTextureFormatDxt5, 16, 16, source.data(), 256, 16, 16, pixels.data()));
}

} // namespace
} // namespace vireo
