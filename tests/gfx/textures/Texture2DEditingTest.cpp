// Editing 2D textures on the CPU: the readability and index checks with their neutral results, the wrap
// rule of single pixels, whole levels as 32-bit pixels (block formats decoded to exactly the level's size),
// resizing, DXT compression, PNG encoding that decodes back to the pixels, and apply dropping the CPU copy.
#include "gfx/textures/Texture2D.h"

#include "gfx/images/PngImage.h"
#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {

namespace {

// Makes a one-image texture; the null last argument leaves its bytes as the 0xCD fill. Flags of 0
// give level 0 alone, and kTextureInitMipMaps adds the smaller levels. A failed init is recorded
// with EXPECT, since ASSERT cannot be used in a function that returns a value.
Texture2D* editingTexture(int32_t width, int32_t height, TextureFormat format, int32_t flags = 0) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    EXPECT_TRUE(texture->initTexture(width, height, format, flags, 1, nullptr));
    return texture;
}

// The tolerance is one 8-bit step, so a channel stored as a byte and read back as a float passes
// in spite of rounding.
void expectColour(const ColorRGBA& got, const ColorRGBA& want) {
    EXPECT_NEAR(got.r, want.r, 1.0f / 255.0f);
    EXPECT_NEAR(got.g, want.g, 1.0f / 255.0f);
    EXPECT_NEAR(got.b, want.b, 1.0f / 255.0f);
    EXPECT_NEAR(got.a, want.a, 1.0f / 255.0f);
}

constexpr ColorRGBA kWhite = {1.0f, 1.0f, 1.0f, 1.0f};
constexpr ColorRGBA kRed = {1.0f, 0.0f, 0.0f, 1.0f};

} // namespace

TEST_F(TextureTestWorld, PixelsOfATextureWithoutItsCpuCopyReadWhiteAndAreReported) {
    Texture2D* texture = editingTexture(4, 4, kTextureFormatR8G8B8A8);
    texture->setPixel(0, 1, 1, kRed);
    // The second argument is what drops the CPU copy; the pixel is set first, while there still is
    // one.
    texture->apply(false, true);
    EXPECT_EQ(texture->pixelData, nullptr);
    ReportCapture reports;
    expectColour(texture->getPixel(0, 1, 1), kWhite);
    ASSERT_EQ(reports.count(), 1u);
    EXPECT_NE(reports.messages[0].find("not readable"), std::string::npos);
    std::vector<ColorRGBA32> level(16);
    EXPECT_FALSE(texture->getPixels32(0, level.data()));
}

TEST_F(TextureTestWorld, AnImageIndexEqualToTheImageCountIsRefused) {
    Texture2D* texture = editingTexture(4, 4, kTextureFormatR8G8B8A8);
    ReportCapture reports;
    // With one image the valid indices run from 0 to 0, so 1 is the first one past the end. The
    // write and the read report once each, which makes the count 2.
    texture->setPixel(1, 0, 0, kRed);
    expectColour(texture->getPixel(1, 0, 0), kWhite);
    EXPECT_EQ(reports.count(), 2u);
    EXPECT_NE(reports.messages[0].find("0 to 0"), std::string::npos);
    // 0xCD is the fill of a new texture, so finding it at byte 0 shows that the refused write did
    // not land in image 0.
    EXPECT_EQ(texture->pixelData[0], 0xCD);
}

TEST_F(TextureTestWorld, APixelLeftOfTheImageLandsOnTheEdgeWhenClampedAndWrapsWhenRepeated) {
    Texture2D* texture = editingTexture(4, 2, kTextureFormatR8G8B8A8);
    texture->settings.wrapMode = kTextureWrapClamp;
    // x = -1 clamps to column 0. The fill is 0xCD, so the 255 and the 0 both have to come from
    // this write.
    texture->setPixel(0, -1, 0, kRed);
    EXPECT_EQ(texture->pixelData[0], 255);
    EXPECT_EQ(texture->pixelData[1], 0);
    texture->settings.wrapMode = kTextureWrapRepeat;
    texture->setPixel(0, -1, 1, kRed);
    // Repeating takes x modulo the width: -1 becomes 3, and pixel (3, 1) starts at byte (4 + 3) *
    // 4 = 28.
    const uint8_t* lastOfRow1 = texture->pixelData + (1 * 4 + 3) * 4;
    EXPECT_EQ(lastOfRow1[0], 255);
    EXPECT_EQ(lastOfRow1[1], 0);
    // 7 modulo 4 is 3 as well, so the read wraps onto the pixel just written.
    expectColour(texture->getPixel(0, 7, 1), kRed);
}

TEST_F(TextureTestWorld, WholeLevelsGoInAndOutAs32BitPixels) {
    Texture2D* texture = editingTexture(4, 4, kTextureFormatA8R8G8B8, kTextureInitMipMaps);
    std::vector<ColorRGBA32> level1(4);
    for (size_t i = 0; i < level1.size(); ++i) {
        // Red and alpha change with i, for example (30, 20, 30, 203) for i = 3, so pixels that
        // changed places would show.
        level1[i] = ColorRGBA32{static_cast<uint8_t>(10 * i), 20, 30, static_cast<uint8_t>(200 + i)};
    }
    texture->setPixels32(1, level1.data(), 4);
    std::vector<ColorRGBA32> back(4);
    ASSERT_TRUE(texture->getPixels32(1, back.data()));
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].toWord(), level1[i].toWord()) << i;
    }
    // The wrong count changes nothing, without a report.
    ReportCapture reports;
    const std::vector<ColorRGBA32> wrong(5, ColorRGBA32{1, 2, 3, 4});
    texture->setPixels32(1, wrong.data(), 5);
    EXPECT_EQ(reports.count(), 0u);
    ASSERT_TRUE(texture->getPixels32(1, back.data()));
    EXPECT_EQ(back[0].toWord(), level1[0].toWord());
}

TEST_F(TextureTestWorld, ABlockLevelSmallerThanABlockDecodesToExactlyItsPixels) {
    // Level 2 of a 8 x 8 DXT1 texture is 2 x 2: the decode writes 4 pixels, not a 4 x 4 block.
    Texture2D* texture = editingTexture(8, 8, kTextureFormatDxt1, kTextureInitMipMaps);
    // The fifth entry is a guard behind the four pixels; a decode of the whole 4 x 4 block would
    // write 16 entries and overwrite it.
    std::vector<ColorRGBA32> buffer(5, ColorRGBA32{9, 9, 9, 9});
    ASSERT_TRUE(texture->getPixels32(2, buffer.data()));
    EXPECT_EQ(buffer[4].toWord(), (ColorRGBA32{9, 9, 9, 9}).toWord());
}

TEST_F(TextureTestWorld, CompressionPicksDxt5ForAlphaAndDxt1Otherwise) {
    Texture2D* withAlpha = editingTexture(8, 8, kTextureFormatR8G8B8A8);
    withAlpha->compress(false);
    EXPECT_EQ(withAlpha->format, kTextureFormatDxt5);
    Texture2D* opaque = editingTexture(8, 8, kTextureFormatR8G8B8);
    opaque->compress(false);
    EXPECT_EQ(opaque->format, kTextureFormatDxt1);
    // Cleared after the first two compressions, which need it. Without DXT support compress leaves
    // the format as it was.
    getGraphicsCaps().hasCompressedTextures = 0;
    Texture2D* unsupported = editingTexture(8, 8, kTextureFormatR8G8B8A8);
    unsupported->compress(false);
    EXPECT_EQ(unsupported->format, kTextureFormatR8G8B8A8);
}

TEST_F(TextureTestWorld, ResizingRefusesBlockFormatsAndMakesOneImageOfTheNewSize) {
    Texture2D* texture = editingTexture(4, 4, kTextureFormatR8G8B8A8);
    ReportCapture reports;
    EXPECT_FALSE(texture->resize(8, 8, kTextureFormatDxt5, false));
    EXPECT_EQ(reports.count(), 1u);
    // The same texture is resized after the refusal. The longer side sets the level count: 16 x 2,
    // 8 x 1, 4 x 1, 2 x 1 and 1 x 1 make 5.
    ASSERT_TRUE(texture->resize(16, 2, kTextureFormatA8R8G8B8, true));
    EXPECT_EQ(texture->width, 16);
    EXPECT_EQ(texture->height, 2);
    EXPECT_EQ(texture->getImageMipCount(), 5);
    EXPECT_EQ(texture->imageCount, 1);
}

TEST_F(TextureTestWorld, APngEncodingDecodesBackToTheTexturesPixels) {
    Texture2D* texture = editingTexture(3, 2, kTextureFormatR8G8B8A8);
    for (int32_t i = 0; i < 6; ++i) {
        // The values stay within a byte, from (0, 200, 77, 255) for i = 0 to (200, 50, 77, 250)
        // for i = 5.
        const uint8_t rgba[4] = {static_cast<uint8_t>(40 * i), static_cast<uint8_t>(200 - 30 * i), 77,
                                 static_cast<uint8_t>(255 - i)};
        std::memcpy(texture->pixelData + i * 4, rgba, 4);
    }
    DynamicArray<uint8_t> png;
    ASSERT_TRUE(texture->encodeToPng(png));
    ImageView decoded;
    ASSERT_TRUE(readPngImage(png.data(), png.size(), true, decoded));
    ASSERT_EQ(decoded.width, 3);
    ASSERT_EQ(decoded.height, 2);
    for (int32_t y = 0; y < 2; ++y) {
        // Compared row by row because the decoded view has its own pitch, while the texture's rows
        // of 3 pixels are packed at 12 bytes.
        EXPECT_EQ(std::memcmp(decoded.data + y * decoded.pitch, texture->pixelData + y * 12, 12), 0) << y;
    }
    decoded.releaseStorage();
    Texture2D* blocks = editingTexture(4, 4, kTextureFormatDxt1);
    ReportCapture reports;
    DynamicArray<uint8_t> none;
    EXPECT_FALSE(blocks->encodeToPng(none));
    EXPECT_EQ(reports.count(), 1u);
}

} // namespace vireo
