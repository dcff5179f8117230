// PNG images: files made outside the code (written byte by byte with Python's zlib and struct: an RGB
// image, a palette image with a tRNS chunk, 16-bit grey) decode to their known pixels bottom row first;
// views of each format round-trip through the writer; truncated, corrupted and oversized data is refused
// with no image and a report that carries libpng's message.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/images/PngImage.h"
#include "support/ReportCapture.h"

namespace vireo {
namespace {

// 3 x 2 RGB: top row red, green, blue; bottom row (10, 20, 30), (40, 50, 60), (70, 80, 90).
const uint8_t kPythonRgbPng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
    0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0x12, 0x16, 0xF1,
    0x4D, 0x00, 0x00, 0x00, 0x17, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0xF8, 0xCF, 0xC0, 0xC0,
    0x00, 0xC1, 0x5C, 0x22, 0x72, 0x1A, 0x46, 0x36, 0x6E, 0x01, 0x51, 0x00, 0x33, 0x59, 0x04, 0xC0,
    0xE4, 0x24, 0x98, 0xCB, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
// 2 x 2 palette: entries (200, 100, 50) with tRNS alpha 128 and (1, 2, 3) opaque; rows 0 1 and 1 0.
const uint8_t kPythonPalettePng[] = {
    0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52, 0x00,
    0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x03, 0x00, 0x00, 0x00, 0x45, 0x68, 0xFD, 0x16, 0x00,
    0x00, 0x00, 0x06, 0x50, 0x4C, 0x54, 0x45, 0xC8, 0x64, 0x32, 0x01, 0x02, 0x03, 0xC4, 0xB1, 0x9D, 0xBE,
    0x00, 0x00, 0x00, 0x01, 0x74, 0x52, 0x4E, 0x53, 0x80, 0xAD, 0x5E, 0x5B, 0x46, 0x00, 0x00, 0x00, 0x0C,
    0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x60, 0x60, 0x04, 0x42, 0x00, 0x00, 0x0C, 0x00, 0x03, 0x2B,
    0x63, 0xCB, 0x50, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
// 2 x 1 grey, 16 bits: 0x1234 and 0xABCD.
const uint8_t kPythonGrey16Png[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                    0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,
                                    0x10, 0x00, 0x00, 0x00, 0x00, 0x81, 0xD9, 0xFC, 0x15, 0x00, 0x00, 0x00,
                                    0x0D, 0x49, 0x44, 0x41, 0x54, 0x78, 0x9C, 0x63, 0x10, 0x32, 0x59, 0x7D,
                                    0x16, 0x00, 0x03, 0x0C, 0x01, 0xBF, 0x6E, 0xB9, 0xC6, 0x5D, 0x00, 0x00,
                                    0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
// Only a header of 65535 x 65535 RGBA (17 GB of pixels) and the end chunk.
const uint8_t kHugePngHeader[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D,
                                  0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF,
                                  0x08, 0x06, 0x00, 0x00, 0x00, 0xB6, 0x05, 0xD9, 0x50, 0x00, 0x00, 0x00,
                                  0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// An owned decoded image, released at the end of the test.
struct DecodedPng {
    // Starts empty and is filled by readPngImage. After a refused read its data is expected to be
    // null, and the destructor still releases it, so releasing an empty view has to be harmless.
    ImageView view;
    bool ok;
    // The flag picks the byte order of the result: true gives R8G8B8A8, false gives A8R8G8B8.
    DecodedPng(const uint8_t* bytes, size_t size, bool rgbaOrder) {
        ok = readPngImage(bytes, size, rgbaOrder, view);
    }
    ~DecodedPng() { view.releaseStorage(); }
    // A copied view would point at the same storage, and both destructors would release it.
    DecodedPng(const DecodedPng&) = delete;
    DecodedPng& operator=(const DecodedPng&) = delete;
    // Call this only after ok has been checked, since a refused read leaves no data. Both output
    // formats take four bytes per pixel, and y counts from the bottom row of the picture.
    std::vector<uint8_t> pixel(int32_t x, int32_t y) const {
        const uint8_t* p = view.data + y * view.pitch + x * 4;
        return std::vector<uint8_t>(p, p + 4);
    }
};

// The file stores its top row first, so that row is found at y = 1: red reads as {255, 255, 0, 0}
// with alpha in front, and (40, 50, 60) from the file's second row is at y = 0. The RGB file has
// no alpha, so 255 is filled in for both byte orders.
TEST(PngImageTest, AnOutsideRgbFileDecodesBottomRowFirstWithAlphaFirst) {
    const DecodedPng png(kPythonRgbPng, sizeof(kPythonRgbPng), false);
    ASSERT_TRUE(png.ok);
    EXPECT_EQ(png.view.format, kTextureFormatA8R8G8B8);
    EXPECT_EQ(png.view.width, 3);
    EXPECT_EQ(png.view.height, 2);
    EXPECT_EQ(png.pixel(0, 1), (std::vector<uint8_t>{255, 255, 0, 0}));
    EXPECT_EQ(png.pixel(2, 1), (std::vector<uint8_t>{255, 0, 0, 255}));
    EXPECT_EQ(png.pixel(1, 0), (std::vector<uint8_t>{255, 40, 50, 60}));
    const DecodedPng rgba(kPythonRgbPng, sizeof(kPythonRgbPng), true);
    ASSERT_TRUE(rgba.ok);
    EXPECT_EQ(rgba.view.format, kTextureFormatR8G8B8A8);
    EXPECT_EQ(rgba.pixel(2, 0), (std::vector<uint8_t>{70, 80, 90, 255}));
}

// The tRNS chunk holds one alpha for two palette entries; entry 0 gets 128 and the entry without a
// value becomes opaque. The 16-bit grey samples come down to their high bytes, 0x1234 to 0x12, and
// are repeated in red, green and blue.
TEST(PngImageTest, PaletteTransparencyAndSixteenBitSamplesBecomeBytes) {
    const DecodedPng palette(kPythonPalettePng, sizeof(kPythonPalettePng), true);
    ASSERT_TRUE(palette.ok);
    EXPECT_EQ(palette.pixel(0, 1), (std::vector<uint8_t>{200, 100, 50, 128}));
    EXPECT_EQ(palette.pixel(1, 1), (std::vector<uint8_t>{1, 2, 3, 255}));
    EXPECT_EQ(palette.pixel(0, 0), (std::vector<uint8_t>{1, 2, 3, 255}));
    const DecodedPng grey(kPythonGrey16Png, sizeof(kPythonGrey16Png), true);
    ASSERT_TRUE(grey.ok);
    EXPECT_EQ(grey.pixel(0, 0), (std::vector<uint8_t>{0x12, 0x12, 0x12, 255}));
    EXPECT_EQ(grey.pixel(1, 0), (std::vector<uint8_t>{0xAB, 0xAB, 0xAB, 255}));
}

class PngRoundTripTest : public ::testing::TestWithParam<TextureFormat> {};

// The expected pixels come from the converter and not from a table, so the writer and reader
// together must agree with what copyFrom makes of the same source. For A8 this means black pixels
// carrying the source's alpha.
TEST_P(PngRoundTripTest, AViewWrittenAndReadBackKeepsItsPixels) {
    const TextureFormat format = GetParam();
    ImageView source;
    source.initWithStorage(5, 3, format);
    ASSERT_NE(source.data, nullptr);
    // Fills whole rows by pitch, including any padding, so padding that slipped into the written
    // file would show up as wrong pixels.
    for (int32_t i = 0; i < source.pitch * source.height; ++i)
        source.data[i] = uint8_t(i * 29 + 3);
    DynamicArray<uint8_t> bytes;
    ASSERT_TRUE(writePngImage(source, bytes));
    DecodedPng decoded(bytes.data(), bytes.size(), true);
    ASSERT_TRUE(decoded.ok);
    // Both sides through the converter's RGBA form: the writer's layout must be exact for these formats.
    ImageView expected;
    expected.initWithStorage(5, 3, kTextureFormatR8G8B8A8);
    expected.copyFrom(source, kPixelScaleNone);
    // These two formats have no alpha to store, so the file must read back opaque. Their alpha
    // bytes are checked against 255 directly rather than against the converter's output.
    const bool rgb = format == kTextureFormatR8G8B8 || format == kTextureFormatR5G6B5;
    // One running index covers both views, which relies on rows of 5 x 4 = 20 bytes with no
    // padding between them.
    for (int32_t i = 0; i < 5 * 3 * 4; ++i) {
        if (rgb && i % 4 == 3)
            EXPECT_EQ(decoded.view.data[i], 255);
        else
            EXPECT_EQ(decoded.view.data[i], expected.data[i]) << i;
    }
    // ImageView does not free its storage by itself here; the decoded image is released by its
    // wrapper, these two by hand.
    expected.releaseStorage();
    source.releaseStorage();
}

INSTANTIATE_TEST_SUITE_P(Formats, PngRoundTripTest,
                         ::testing::Values(kTextureFormatA8, kTextureFormatR8G8B8, kTextureFormatR8G8B8A8,
                                           kTextureFormatA8R8G8B8, kTextureFormatB8G8R8A8,
                                           kTextureFormatR5G6B5, kTextureFormatA4R4G4B4));

TEST(PngImageTest, TruncatedDataIsRefusedAtEveryLengthWithAReport) {
    // Runs from no data at all up to a file short of its last byte. In the longest cases all pixel
    // data is present and only the end chunk is cut, and the file must still be refused.
    for (size_t length = 0; length < sizeof(kPythonRgbPng); ++length) {
        // Made anew for each length, so the count covers a single read, and exactly one report is
        // allowed for it.
        ReportCapture reports;
        DecodedPng png(kPythonRgbPng, length, false);
        EXPECT_FALSE(png.ok) << length;
        EXPECT_EQ(png.view.data, nullptr);
        ASSERT_EQ(reports.count(), 1u) << length;
        // Finding the prefix at position 0 means that the message begins with it, not merely that
        // it contains it.
        EXPECT_EQ(reports.messages[0].find("PNG image: "), 0u) << reports.messages[0];
    }
}

TEST(PngImageTest, CorruptedDataNeverCrashesAndEveryRefusalIsReported) {
    // Starts after the eight signature bytes, so the damage lands in the chunks: lengths, names,
    // contents and checksums in turn.
    for (size_t at = 8; at < sizeof(kPythonRgbPng); ++at) {
        std::vector<uint8_t> bytes(kPythonRgbPng, kPythonRgbPng + sizeof(kPythonRgbPng));
        // An exclusive or with a value other than 0 changes the byte whatever it held, so no round
        // tests an intact file by accident.
        bytes[at] ^= 0x5A;
        ReportCapture reports;
        DecodedPng png(bytes.data(), bytes.size(), false);
        // A read that still succeeds is accepted, because the test does not insist that all damage
        // is noticed. A refusal must leave no data and make exactly one report.
        if (!png.ok) {
            EXPECT_EQ(png.view.data, nullptr);
            EXPECT_EQ(reports.count(), 1u) << at;
        }
    }
}

TEST(PngImageTest, TheLibrarysOwnMessageIsReported) {
    // A damaged header checksum: libpng names the chunk and the fault.
    std::vector<uint8_t> bytes(kPythonRgbPng, kPythonRgbPng + sizeof(kPythonRgbPng));
    // The signature takes 8 bytes, then the header chunk has 4 for its length, 4 for its name and
    // 13 of content, so byte 29 is the first of its checksum. The header fields stay intact, and
    // only the comparison of checksums can fail.
    bytes[29] ^= 0x01;
    ReportCapture reports;
    DecodedPng png(bytes.data(), bytes.size(), false);
    EXPECT_FALSE(png.ok);
    EXPECT_TRUE(reports.contains("PNG image: IHDR: CRC error"))
        << (reports.count() ? reports.messages[0] : "");
}

// The header asks for 65535 x 65535 x 4 bytes, about 17 GB, in a file with no pixel data, so the
// refusal has to come from the dimensions alone.
TEST(PngImageTest, SizesOverTheLimitAreRefusedBeforeAllocation) {
    ReportCapture reports;
    DecodedPng png(kHugePngHeader, sizeof(kHugePngHeader), false);
    EXPECT_FALSE(png.ok);
    EXPECT_EQ(png.view.data, nullptr);
    // Counted before the second read below, whose refusal would otherwise be able to add to the
    // same capture.
    EXPECT_EQ(reports.count(), 1u);
    // 8192 x 8192 pixels of four bytes are 2^28 bytes and pass, while twice that is refused. The
    // near-maximum width has a single row, yet its size in bytes would overflow 32 bits, so
    // checking the pixel count alone would not be enough.
    EXPECT_TRUE(isImageSizeRepresentable(8192, 8192));
    EXPECT_FALSE(isImageSizeRepresentable(16384, 8192));
    EXPECT_FALSE(isImageSizeRepresentable(INT32_MAX - 2, 1));
    EXPECT_FALSE(isImageSizeRepresentable(-1, 1));
    // A GIF signature followed by zeros: the data is long enough to hold a PNG signature but does
    // not match it.
    const uint8_t notPng[16] = {'G', 'I', 'F', '8', '9', 'a'};
    DecodedPng other(notPng, sizeof(notPng), false);
    EXPECT_FALSE(other.ok);
}

} // namespace
} // namespace vireo
