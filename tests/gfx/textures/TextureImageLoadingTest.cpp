// PNG and JPEG bytes into 2D textures: a PNG's pixels reach level 0 in the texture's byte order and the
// texture is uploaded; compression gives DXT5 for PNG and DXT1 for JPEG, or the plain format on a device
// without DXT; bytes that are neither become the 8 x 8 fallback picture without a report; and a view
// written as a PNG file decodes back to itself.
#include "gfx/textures/TextureImageLoading.h"

#include "gfx/images/JpegImage.h"
#include "gfx/images/PngImage.h"
#include "gfx/textures/Texture2D.h"
#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"
#include "system/FileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace vireo {

namespace {

// A 5 x 3 picture of R, G, B, A bytes, all different, as PNG bytes.
DynamicArray<uint8_t> imageLoadingPng(ImageView& picture) {
    // The view owns this storage, and callers have to release it with releaseStorage when they are
    // done.
    picture.initWithStorage(5, 3, kTextureFormatR8G8B8A8);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            uint8_t* p = picture.data + y * picture.pitch + x * 4;
            // The values stay inside a byte: red goes up to 170, green up to 145, blue down to 80
            // and alpha down to 215, so rows 1 and 2 carry an alpha below 255.
            p[0] = static_cast<uint8_t>(40 * x + 10);
            p[1] = static_cast<uint8_t>(70 * y + 5);
            p[2] = static_cast<uint8_t>(200 - 30 * x);
            p[3] = static_cast<uint8_t>(255 - 20 * y);
        }
    }
    DynamicArray<uint8_t> png;
    EXPECT_TRUE(writePngImage(picture, png));
    return png;
}

} // namespace

TEST_F(TextureTestWorld, APngReachesLevelZeroInTheTexturesByteOrderAndIsUploaded) {
    ImageView picture;
    const DynamicArray<uint8_t> png = imageLoadingPng(picture);
    Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
    // The last argument drops the CPU copy when true; false keeps the pixels that the loop below
    // reads.
    ASSERT_TRUE(loadImageIntoTexture(*texture, png.data(), png.size(), kImageLoadUncompressed, false));
    ASSERT_EQ(texture->width, 5);
    ASSERT_EQ(texture->height, 3);
    ASSERT_EQ(texture->format, kTextureFormatA8R8G8B8);
    for (int32_t y = 0; y < 3; ++y) {
        for (int32_t x = 0; x < 5; ++x) {
            const uint8_t* want = picture.data + y * picture.pitch + x * 4;
            // Texture rows are packed, 5 * 4 = 20 bytes apart, while the picture goes by its own
            // pitch.
            const uint8_t* got = texture->pixelData + (y * 5 + x) * 4;
            // A8R8G8B8 has alpha at byte 0 and then red, green and blue, so the source's byte 3
            // comes first.
            EXPECT_EQ(got[0], want[3]) << x << "," << y;
            EXPECT_EQ(got[1], want[0]) << x << "," << y;
            EXPECT_EQ(got[2], want[1]) << x << "," << y;
            EXPECT_EQ(got[3], want[2]) << x << "," << y;
        }
    }
    ASSERT_EQ(device->uploads.size(), 1u);
    EXPECT_EQ(device->uploads[0].width, 5);
    picture.releaseStorage();
}

TEST_F(TextureTestWorld, CompressionGivesDxtWhereTheDeviceSamplesItAndThePlainFormatElsewhere) {
    ImageView picture;
    const DynamicArray<uint8_t> png = imageLoadingPng(picture);
    DynamicArray<uint8_t> jpeg;
    // A JPEG has no alpha, which is why the same picture ends as DXT5 from the PNG and as DXT1
    // from the JPEG.
    ASSERT_TRUE(writeJpegImage(picture, jpeg, 90));
    Texture2D* fromPng = createRuntimeTexture2D(kMemLabelTexture);
    loadImageIntoTexture(*fromPng, png.data(), png.size(), kImageLoadCompressed, true);
    EXPECT_EQ(fromPng->format, kTextureFormatDxt5);
    EXPECT_EQ(fromPng->pixelData, nullptr);
    Texture2D* fromJpeg = createRuntimeTexture2D(kMemLabelTexture);
    loadImageIntoTexture(*fromJpeg, jpeg.data(), jpeg.size(), kImageLoadCompressedDithered, false);
    EXPECT_EQ(fromJpeg->format, kTextureFormatDxt1);
    // Cleared after the two compressed loads. Compression is still asked for below, and the plain
    // three-channel format is the result.
    getGraphicsCaps().hasCompressedTextures = 0;
    Texture2D* plain = createRuntimeTexture2D(kMemLabelTexture);
    loadImageIntoTexture(*plain, jpeg.data(), jpeg.size(), kImageLoadCompressed, false);
    EXPECT_EQ(plain->format, kTextureFormatR8G8B8);
    picture.releaseStorage();
}

TEST_F(TextureTestWorld, BytesThatAreNeitherJpegNorPngBecomeTheFallbackPictureWithoutAReport) {
    const uint8_t garbage[] = {0xFF, 0xD8, 0x00, 0x01, 'n', 'o', 't', ' ',
                               'a',  'n',  ' ',  'i',  'm', 'a', 'g', 'e'};
    for (size_t size : {size_t{0}, size_t{5}, sizeof(garbage)}) {
        Texture2D* texture = createRuntimeTexture2D(kMemLabelTexture);
        ReportCapture reports;
        // The loader gets 0, 1 and 12 bytes, starting at the letter n. Size 0 is handled apart
        // because 0 - 4 would wrap around in an unsigned size. The result is true although nothing
        // could be decoded, since the fallback picture counts as loaded.
        EXPECT_TRUE(loadImageIntoTexture(*texture, garbage + 4, size == 0 ? 0 : size - 4,
                                         kImageLoadUncompressed, false));
        EXPECT_EQ(reports.count(), 0u);
        ASSERT_EQ(texture->width, kFallbackPictureSide);
        ASSERT_EQ(texture->format, kTextureFormatR8G8B8);
        EXPECT_EQ(std::memcmp(texture->pixelData, getFallbackPicture(), kFallbackPictureBytes), 0);
    }
}

TEST(TextureImageFileTest, AViewWrittenAsAPngFileDecodesBackToItself) {
    ImageView picture;
    const DynamicArray<uint8_t> png = imageLoadingPng(picture);
    // mkdtemp replaces the X's in place, so the path has to be a writable array and not a string
    // literal.
    char folder[] = "/tmp/vireo-texture-png-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/picture.png";
    ASSERT_TRUE(writePngImageToFile(picture, path));
    String bytes;
    ASSERT_TRUE(readWholeFile(bytes, path));
    ImageView decoded;
    // The length comes from size(), since PNG bytes contain zeros and a C string would end at the
    // first one.
    ASSERT_TRUE(readPngImage(reinterpret_cast<const uint8_t*>(bytes.c_str()), bytes.size(), true, decoded));
    ASSERT_EQ(decoded.width, 5);
    for (int32_t y = 0; y < 3; ++y) {
        EXPECT_EQ(std::memcmp(decoded.data + y * decoded.pitch, picture.data + y * picture.pitch, 20), 0)
            << y;
    }
    // The subfolder does not exist, so the file cannot be created and the write answers false.
    EXPECT_FALSE(writePngImageToFile(picture, std::string(folder) + "/missing/picture.png"));
    decoded.releaseStorage();
    picture.releaseStorage();
    // rmdir removes just an empty folder, so the file has to go first.
    std::remove(path.c_str());
    rmdir(folder);
}

} // namespace vireo
