// The 2D texture's storage and upload against the recording device: initialisation and its refusals, the
// pixel layout of images and levels, the images a device that cannot take the size gets (scaled main copy,
// padded copy with repeated edges), the quality level's skipped levels, the CPU copy a non-readable texture
// drops, and unload and reload.
#include "gfx/textures/Texture2D.h"

#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

namespace vireo {

namespace {

// Texel (x, y) of level 0: a value per position so that any misplaced texel shows.
uint8_t texelByte(int32_t x, int32_t y, int32_t channel) {
    // Neighbours differ by 7 along x and by 13 along y, and channels by 61; the sum is cut to a
    // byte, so (99, 59) in channel 0 gives 1460 & 255 = 180.
    return static_cast<uint8_t>((x * 7 + y * 13 + channel * 61) & 0xff);
}

// Writes four bytes a texel through the view's pitch, so it suits 32-bit formats. The smaller
// levels keep their old bytes until the caller runs rebuildMipMaps. A failed ASSERT leaves just
// this helper, not the test that called it.
void fillLevel0(Texture2D& texture) {
    ImageView view;
    ASSERT_TRUE(texture.getImageView(view, 0, 0));
    for (int32_t y = 0; y < view.height; ++y) {
        for (int32_t x = 0; x < view.width; ++x) {
            for (int32_t c = 0; c < 4; ++c) {
                view.data[y * view.pitch + x * 4 + c] = texelByte(x, y, c);
            }
        }
    }
}

} // namespace

// One refused call of initTexture. reported tells whether the refusal also writes a report; name
// becomes the test's suffix, so it must be made of letters, digits or underscores.
struct Texture2DInitCase {
    const char* name;
    int32_t width, height;
    TextureFormat format;
    int32_t flags;
    int32_t images;
    bool reported;
};

// WithParamInterface is mixed in because the fixture TextureTestWorld already brings in
// testing::Test; TestWithParam would bring in a second one.
class Texture2DInitTest : public TextureTestWorld, public testing::WithParamInterface<Texture2DInitCase> {};

TEST_P(Texture2DInitTest, RefusedSizesAndFormatsLeaveTheTextureUnchanged) {
    const Texture2DInitCase& c = GetParam();
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    // A valid texture comes first, so that the refused call has a size and a block of pixels it
    // could damage.
    ASSERT_TRUE(texture->initTexture(8, 4, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    uint8_t* const before = texture->pixelData;
    ReportCapture reports;
    EXPECT_FALSE(texture->initTexture(c.width, c.height, c.format, c.flags, c.images, nullptr));
    EXPECT_EQ(reports.count(), c.reported ? 1u : 0u);
    EXPECT_EQ(texture->pixelData, before);
    EXPECT_EQ(texture->width, 8);
    EXPECT_EQ(texture->height, 4);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Texture2DInitTest,
    testing::Values(Texture2DInitCase{"WidthAboveTheLimit", 10001, 4, kTextureFormatR8G8B8A8, 0, 1, true},
                    Texture2DInitCase{"HeightAboveTheLimit", 4, 10001, kTextureFormatR8G8B8A8, 0, 1, true},
                    Texture2DInitCase{"ZeroWidth", 0, 4, kTextureFormatR8G8B8A8, 0, 1, true},
                    Texture2DInitCase{"NegativeHeight", 4, -2, kTextureFormatR8G8B8A8, 0, 1, true},
                    Texture2DInitCase{"NoImages", 4, 4, kTextureFormatR8G8B8A8, 0, 0, true},
                    Texture2DInitCase{"FormatZero", 4, 4, kTextureFormatNone, 0, 1, true},
                    Texture2DInitCase{"FormatFifteen", 4, 4, 15, 0, 1, true},
                    Texture2DInitCase{"FormatSixty", 4, 4, 60, 0, 1, true},
                    // 10000 x 10000 float pixels with their mips, times six, pass 32 bits.
                    Texture2DInitCase{"BlockPastThirtyTwoBits", 10000, 10000, kTextureFormatA32R32G32B32Float,
                                      1, 6, false}),
    [](const testing::TestParamInfo<Texture2DInitCase>& info) { return std::string(info.param.name); });

TEST_F(TextureTestWorld, ANewTextureHoldsItsImagesAndLevelsBackToBackFilledWithCd) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(texture->initTexture(8, 4, kTextureFormatR8G8B8A8, kTextureInitMipMaps, 2, nullptr));
    // Levels 8 x 4, 4 x 2, 2 x 1 and 1 x 1.
    EXPECT_EQ(texture->bytesPerImage, (32 + 8 + 2 + 1) * 4);
    EXPECT_EQ(texture->getImageMipCount(), 4);
    EXPECT_EQ(texture->pixelData[0], 0xCD);
    // The last byte of the second image, at 2 * 172 - 1 = 343, so the fill reaches the end of the
    // block.
    EXPECT_EQ(texture->pixelData[2 * texture->bytesPerImage - 1], 0xCD);
    ImageView view;
    ASSERT_TRUE(texture->getImageView(view, 1, 2));
    EXPECT_EQ(view.width, 2);
    EXPECT_EQ(view.height, 1);
    // Image 1 starts at byte 172, and its level 2 follows the 32 + 8 texels of levels 0 and 1,
    // which puts it at 172 + 160 = 332.
    EXPECT_EQ(view.data, texture->pixelData + texture->bytesPerImage + (32 + 8) * 4);
    // Both indices equal their counts, two images and four levels, and are the first ones past the
    // end.
    EXPECT_FALSE(texture->getImageView(view, 2, 0));
    EXPECT_FALSE(texture->getImageView(view, 0, 4));
}

TEST_F(TextureTestWorld, ARestrictedDeviceClampsANonPowerOfTwoTextureWithoutMipsAndKeepsItsSize) {
    // Set before initTexture, because the wrap mode and the device size are already settled when
    // that call returns.
    getGraphicsCaps().nonPowerOfTwoLevel = 1;
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(texture->initTexture(100, 60, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    EXPECT_EQ(texture->settings.wrapMode, kTextureWrapClamp);
    EXPECT_EQ(texture->getDeviceWidth(), 100);
    EXPECT_EQ(texture->getDeviceHeight(), 60);
    device->clearTextureRecords();
    texture->upload();
    ASSERT_EQ(device->uploads.size(), 1u);
    EXPECT_EQ(device->uploads[0].width, 100);
    EXPECT_FALSE(texture->hasPaddedDeviceCopy());
    // Without a padded copy the getter answers the main texture's id, so callers can use it either
    // way.
    EXPECT_EQ(texture->getPaddedTextureId(), texture->textureId);
}

TEST_F(TextureTestWorld, WithMipsARestrictedDeviceGetsAScaledCopyAndAPaddedOne) {
    getGraphicsCaps().nonPowerOfTwoLevel = 1;
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(texture->initTexture(100, 60, kTextureFormatR8G8B8A8, kTextureInitMipMaps, 1, nullptr));
    fillLevel0(*texture);
    // fillLevel0 wrote level 0 alone; the other levels have to be made from it before the upload.
    texture->rebuildMipMaps();
    // Each side goes up to the next power of two: 100 to 128 and 60 to 64.
    EXPECT_EQ(texture->getDeviceWidth(), 128);
    EXPECT_EQ(texture->getDeviceHeight(), 64);
    device->clearTextureRecords();
    texture->upload();
    ASSERT_EQ(device->uploads.size(), 2u);
    const RecordedTextureUpload& main = device->uploads[0];
    const RecordedTextureUpload& padded = device->uploads[1];
    EXPECT_EQ(main.texture, texture->textureId);
    EXPECT_EQ(main.width, 128);
    EXPECT_EQ(main.height, 64);
    EXPECT_EQ(main.mipCount, 8);
    EXPECT_EQ(padded.texture, texture->paddedTextureId);
    EXPECT_EQ(padded.width, 128);
    EXPECT_TRUE(texture->hasPaddedDeviceCopy());
    EXPECT_EQ(texture->getPaddedTextureId(), texture->paddedTextureId);
    // The texel size follows the device's 128 x 64 and not the data's 100 x 60.
    EXPECT_FLOAT_EQ(texture->texelSize.x, 1.0f / 128.0f);
    EXPECT_FLOAT_EQ(texture->texelSize.y, 1.0f / 64.0f);
    // The padded copy: the data's pixels 1:1 in its corner, the last column and row repeated beyond.
    const auto paddedAt = [&](int32_t x, int32_t y, int32_t c) {
        return padded.pixels[(y * 128 + x) * 4 + c];
    };
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(paddedAt(0, 0, c), texelByte(0, 0, c));
        // (99, 59) is the last data texel. Column 127 lies past column 99 and row 63 past row 59,
        // so the two checks after this one show the repeated edges.
        EXPECT_EQ(paddedAt(99, 59, c), texelByte(99, 59, c));
        EXPECT_EQ(paddedAt(127, 10, c), texelByte(99, 10, c));
        EXPECT_EQ(paddedAt(10, 63, c), texelByte(10, 59, c));
    }
    // The main copy is scaled: its corners are the data's corners.
    for (int32_t c = 0; c < 4; ++c) {
        EXPECT_EQ(main.pixels[c], texelByte(0, 0, c));
    }
}

TEST_F(TextureTestWorld, ABlockTextureOfThirtyPixelsIsDecodedAndScaledForItsDevice) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    // 30 is neither a power of two nor a multiple of 4, and the capabilities are left as the
    // fixture set them. Even without mips this size is not taken as it is and goes up to 32.
    ASSERT_TRUE(texture->initTexture(30, 30, kTextureFormatDxt1, 0, 1, nullptr));
    EXPECT_EQ(texture->getDeviceWidth(), 32);
    device->clearTextureRecords();
    texture->upload();
    ASSERT_EQ(device->uploads.size(), 2u);
    // Scaling works on single pixels, so the main copy goes up decoded, while the padded copy
    // keeps its block format.
    EXPECT_EQ(device->uploads[0].format, static_cast<int32_t>(kTextureFormatR8G8B8A8));
    EXPECT_EQ(device->uploads[0].width, 32);
    EXPECT_EQ(device->uploads[1].format, static_cast<int32_t>(kTextureFormatDxt1));
}

TEST_F(TextureTestWorld, TheQualityLevelSkipsTopLevelsOnlyOfTexturesWithMips) {
    Texture2D* withMips = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(withMips->initTexture(4, 4, kTextureFormatR8G8B8A8, kTextureInitMipMaps, 1, nullptr));
    Texture2D* without = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(without->initTexture(4, 4, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    // false asks for no reload, so the new level shows in the uploads made by hand below.
    setTextureQualityLevel(2, false);
    device->clearTextureRecords();
    withMips->upload();
    without->upload();
    ASSERT_EQ(device->uploads.size(), 2u);
    // 4 x 4 has three levels, and skipping two leaves the 1 x 1. Level 5 further down is held to
    // the same 2, because one level has to remain.
    EXPECT_EQ(device->uploads[0].skippedMips, 2);
    EXPECT_EQ(device->uploads[1].skippedMips, 0);
    setTextureQualityLevel(5, false);
    device->clearTextureRecords();
    withMips->upload();
    EXPECT_EQ(device->uploads[0].skippedMips, 2);
}

TEST_F(TextureTestWorld, AQualityChangeWithReloadUploadsEveryTextureAgain) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(texture->initTexture(4, 4, kTextureFormatR8G8B8A8, kTextureInitMipMaps, 1, nullptr));
    texture->upload();
    device->clearTextureRecords();
    setTextureQualityLevel(1, true);
    // One delete and one upload: the reload removes the old device copy and sends the texture as a
    // new one, hence the create flag.
    ASSERT_EQ(device->deleted.size(), 1u);
    ASSERT_EQ(device->uploads.size(), 1u);
    EXPECT_EQ(device->uploads[0].flags & kTextureUploadCreate, kTextureUploadCreate);
    EXPECT_EQ(device->uploads[0].skippedMips, 1);
}

TEST_F(TextureTestWorld, ATextureThatIsNotReadableDropsItsPixelsAfterTheUpload) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(texture->initTexture(4, 4, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    // Cleared after initTexture and before the upload, because the upload is the point where the
    // pixels are dropped.
    texture->isReadable = 0;
    texture->upload();
    EXPECT_EQ(texture->pixelData, nullptr);
    EXPECT_EQ(texture->bytesPerImage, 0);
    EXPECT_TRUE(texture->isUploadedToDevice());
    ReportCapture reports;
    // The device still holds the texture, but there are no pixels left to send, so a second upload
    // ends in a report.
    texture->upload();
    EXPECT_EQ(reports.count(), 1u);
}

TEST_F(TextureTestWorld, UnloadingDeletesTheDeviceCopyAndReloadingRecreatesIt) {
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    ASSERT_TRUE(texture->initTexture(4, 4, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    texture->upload();
    device->clearTextureRecords();
    // The texture is still readable and keeps its pixels in memory, which is what the reload
    // further down sends.
    texture->unloadFromDevice(false);
    EXPECT_FALSE(texture->isUploadedToDevice());
    ASSERT_EQ(device->deleted.size(), 1u);
    EXPECT_EQ(device->deleted[0], texture->textureId);
    texture->reloadToDevice();
    ASSERT_EQ(device->uploads.size(), 1u);
    EXPECT_EQ(device->uploads[0].flags & kTextureUploadCreate, kTextureUploadCreate);
    EXPECT_TRUE(texture->isUploadedToDevice());
}

} // namespace vireo
