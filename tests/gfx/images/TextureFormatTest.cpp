// Texture formats: validity and alpha lists, storage sizes of every block family (the ETC2 formats by
// whole blocks), mip counts and mip chain offsets, and the converter layouts of the uncompressed formats.

#include <gtest/gtest.h>

#include "gfx/images/TextureFormat.h"

namespace vireo {
namespace {

// Checks the size and layout arithmetic of texture formats against numbers worked out by hand.
// Storage sizes run as a parameterised suite, one case per image, while mip chains, format lists
// and channel descriptors have tests of their own. The lists are swept over the numbers 0 to 63,
// first as totals, then number by number. The tests share no state, so their order does not
// matter.
struct StorageCase {
    int32_t width, height;
    TextureFormat format;
    uint32_t bytes;
};

class TextureStorageSizeTest : public ::testing::TestWithParam<StorageCase> {};

TEST_P(TextureStorageSizeTest, OneImageTakesTheBytesOfItsBlockFamily) {
    const StorageCase& c = GetParam();
    EXPECT_EQ(computeImageStorageSize(c.width, c.height, c.format), c.bytes);
}

// Block formats round each side up to whole blocks: 5 x 5 in DXT5 is 2 x 2 blocks of 16 bytes, so
// 64. Bits2Rgb and Bits4Rgb take 32 bytes even at 1 x 1, while Bits4BlockRgb at 6 x 6 is just 36 x
// 4 / 8 = 18. A zero side or a reserved format gives 0.
INSTANTIATE_TEST_SUITE_P(
    Families, TextureStorageSizeTest,
    ::testing::Values(
        StorageCase{1, 1, kTextureFormatDxt1, 8}, StorageCase{5, 5, kTextureFormatDxt5, 64},
        StorageCase{1, 1, kTextureFormatBits2Rgb, 32}, StorageCase{1, 1, kTextureFormatBits4Rgb, 32},
        StorageCase{1, 1, kTextureFormatEtc2Rgb, 8}, StorageCase{1, 1, kTextureFormatEtc2Rgba, 16},
        StorageCase{13, 13, kTextureFormatBlock10x10Rgb, 64},
        StorageCase{100, 7, kTextureFormatReserved38, 0}, StorageCase{9, 9, kTextureFormatReserved40, 0},
        // ETC2 by whole blocks: a 6 x 6 image is four blocks, as its decoder reads.
        StorageCase{6, 6, kTextureFormatEtc2Rgb, 32}, StorageCase{6, 6, kTextureFormatEtc2RgbA1, 32},
        StorageCase{6, 6, kTextureFormatEtc2Rgba, 64}, StorageCase{6, 6, kTextureFormatBits4BlockRgb, 18},
        StorageCase{3, 2, kTextureFormatR8G8B8, 18}, StorageCase{3, 2, kTextureFormatA8, 6},
        StorageCase{2, 2, kTextureFormatA32R32G32B32Float, 64}, StorageCase{0, 4, kTextureFormatDxt1, 0}));

TEST(TextureFormatTest, MipCountIsOnePlusTheLogOfTheLargestSide) {
    EXPECT_EQ(computeMipCount(256, 16, 1), 9);
    EXPECT_EQ(computeMipCount(1, 1, 1), 1);
    EXPECT_EQ(computeMipCount(0, 0, 1), 1);
    EXPECT_EQ(computeMipCount(0, 0, 0), 1);
    // The third side counts too: the log of 33 rounds down to 5, so there are 6 levels.
    EXPECT_EQ(computeMipCount(3, 5, 33), 6);
}

TEST(TextureFormatTest, MipChainOffsetSumsTheLevelsBeforeIt) {
    // Four levels of 4-byte pixels come before it: 256 + 64 + 16 + 4 = 340.
    EXPECT_EQ(computeMipChainOffset(8, 8, kTextureFormatR8G8B8A8, 4), 340u);
    EXPECT_EQ(computeMipChainOffset(0, 8, kTextureFormatR8G8B8A8, 4), 0u);
    EXPECT_EQ(computeMipChainOffset(8, 8, kTextureFormatR8G8B8A8, 0), 0u);
    // 8x8 DXT1: 4 blocks, then 1, 1, 1 for 4x4, 2x2 and 1x1.
    EXPECT_EQ(computeMipChainSize(8, 8, kTextureFormatDxt1), 8u * 4 + 8 + 8 + 8);
    // Three-byte pixels count as four here: 4 x 4 = 16 instead of 12.
    EXPECT_EQ(computeStorageSizeWith24As32(2, 2, kTextureFormatB8G8R8), 16u);
}

TEST(TextureFormatTest, ValidCompressedAndAlphaListsHoldTheirNumbers) {
    int valid = 0, compressed = 0, alpha = 0;
    for (TextureFormat f = 0; f < 64; ++f) {
        valid += isValidTextureFormat(f);
        compressed += isCompressedTextureFormat(f);
        alpha += textureFormatHasAlpha(f);
    }
    EXPECT_EQ(valid, 14 + 1 + 7 + 22);
    EXPECT_EQ(compressed, 3 + 7 + 22);
    EXPECT_EQ(alpha, 11 + 6 + 6);
    EXPECT_FALSE(isValidTextureFormat(15));
    EXPECT_FALSE(isValidTextureFormat(37));
    EXPECT_TRUE(textureFormatHasAlpha(kTextureFormatEtc2RgbA1));
    EXPECT_FALSE(textureFormatHasAlpha(kTextureFormatDxt1));
}

// Totals alone would let a wrongly listed number hide a missing one, so each number is compared
// with its range here.
TEST(TextureFormatTest, TheBlockFamilyPredicatesHoldExactlyTheirNumbers) {
    for (TextureFormat f = 0; f < 64; ++f) {
        const bool compressed = (f >= 10 && f <= 12) || (f >= 30 && f <= 36) || (f >= 38 && f <= 59);
        EXPECT_EQ(isCompressedTextureFormat(f), compressed) << f;
        EXPECT_EQ(isTextureFormat35Or36(f), f == 35 || f == 36) << f;
        EXPECT_EQ(isTextureFormat38To40(f), f >= 38 && f <= 40) << f;
    }
    EXPECT_FALSE(isCompressedTextureFormat(37));
    EXPECT_FALSE(isCompressedTextureFormat(kTextureFormatR4G4B4A4));
}

TEST(TextureFormatTest, DescriptorsDescribeTheChannelBytes) {
    const PixelFormatDescriptor a8 = pixelFormatDescriptorForTextureFormat(kTextureFormatA8);
    EXPECT_EQ(a8.layout, 0x88000008u);
    EXPECT_EQ(a8.alphaMask, 0xFFu);
    EXPECT_EQ(a8.blueMask, 0u);
    const PixelFormatDescriptor argb = pixelFormatDescriptorForTextureFormat(kTextureFormatA8R8G8B8);
    EXPECT_EQ(argb.alphaMask, 0xFFu); // alpha is the first byte in memory
    EXPECT_EQ(argb.channelTopBit[kPixelChannelRed] / 8, 1);
    EXPECT_EQ(argb.channelTopBit[kPixelChannelBlue] / 8, 3);
    const PixelFormatDescriptor floats =
        pixelFormatDescriptorForTextureFormat(kTextureFormatA32R32G32B32Float);
    EXPECT_EQ(pixelBitsPerPixel(floats), 128);
    EXPECT_TRUE(floats.layout & kPixelFloatChannels);
    // For float channels this field is the channel's place among the four floats, not a bit
    // number: alpha is first, red second.
    EXPECT_EQ(floats.channelTopBit[kPixelChannelRed], 1);
    EXPECT_EQ(floats.channelTopBit[kPixelChannelAlpha], 0);
    // A zero layout means the format has no channel description; DXT5 stores blocks, not separate
    // pixels.
    const PixelFormatDescriptor none = pixelFormatDescriptorForTextureFormat(kTextureFormatDxt5);
    EXPECT_EQ(none.layout, 0u);
    EXPECT_EQ(pixelFormatDescriptorForTextureFormat(kTextureFormatUnorm16).layout, 0u);
}

} // namespace
} // namespace vireo
