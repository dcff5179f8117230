// JPEG images: files made outside the code (written bit by bit in Python: flat 8 x 8 blocks with only a
// DC coefficient and quantisation 1, so the decoded pixels are known exactly) decode to their pixels
// bottom row first; views of each format round-trip through the encoder within a stated error; data cut
// inside its tables, corrupted, oversized, arithmetic-coded and unsupported data is refused with a report
// and no image; image data that ends early keeps the rows that arrived, fills the rest and warns, and a
// tiny file claiming a huge picture costs no more rows than it holds.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/log/Log.h"
#include "gfx/images/JpegImage.h"

namespace vireo {
namespace {

// 16 x 16 with component ids R, G, B: blocks top-left (200, 30, 90), top-right (0, 255, 128),
// bottom-left (10, 128, 250), bottom-right (77, 1, 254).
const uint8_t kPythonRgbJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0xFF, 0xC0, 0x00, 0x11, 0x08, 0x00, 0x10, 0x00, 0x10, 0x03, 0x52, 0x11, 0x00, 0x47,
    0x11, 0x00, 0x42, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
    0x08, 0x09, 0x0A, 0x0B, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x0C, 0x03, 0x52, 0x00, 0x47,
    0x00, 0x42, 0x00, 0x00, 0x3F, 0x00, 0xA9, 0x01, 0x47, 0x7A, 0x59, 0xEB, 0x37, 0xEB, 0xE1, 0x09, 0x98,
    0x1E, 0x82, 0x80, 0x75, 0x7A, 0x0A, 0x86, 0x14, 0x03, 0x9A, 0x07, 0xFF, 0xD9};
// 16 x 8 grey: left block 17, right block 240.
const uint8_t kPythonGreyJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x08, 0x00, 0x10,
    0x01, 0x01, 0x11, 0x00, 0xFF, 0xC4, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06,
    0x07, 0x08, 0x09, 0x0A, 0x0B, 0xFF, 0xC4, 0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x08, 0x01,
    0x01, 0x00, 0x00, 0x3F, 0x00, 0xA2, 0x1D, 0x7B, 0xE1, 0xFF, 0xD9};
// 8 x 8 with four components (CMYK): not read.
const uint8_t kPythonCmykJpeg[] = {
    0xFF, 0xD8, 0xFF, 0xDB, 0x00, 0x43, 0x00, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01,
    0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0xFF, 0xC0, 0x00, 0x14, 0x08, 0x00, 0x08, 0x00, 0x08,
    0x04, 0x01, 0x11, 0x00, 0x02, 0x11, 0x00, 0x03, 0x11, 0x00, 0x04, 0x11, 0x00, 0xFF, 0xC4, 0x00,
    0x1F, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0xFF, 0xC4,
    0x00, 0x14, 0x10, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0xFF, 0xDA, 0x00, 0x0E, 0x04, 0x01, 0x00, 0x02, 0x00, 0x03, 0x00, 0x04,
    0x00, 0x00, 0x3F, 0x00, 0xA0, 0x1D, 0x40, 0x7A, 0x81, 0x75, 0x03, 0xEF, 0xFF, 0xD9};

// The largest side the tests' decodes allow.
constexpr int32_t kJpegTestMaxSide = 4096;

// The texts of the last error and warning reports.
std::string g_jpegTestLastError;
std::string g_jpegTestLastWarning;

bool jpegTestListener(int level, const char* format, va_list args) {
    char text[512];
    std::vsnprintf(text, sizeof(text), format, args);
    if (level == kDiagnosticLevelError)
        g_jpegTestLastError = text;
    else if (level == kDiagnosticLevelWarning)
        g_jpegTestLastWarning = text;
    return true;
}

class JpegImageTest : public testing::Test {
protected:
    void SetUp() override {
        static bool listenerAdded = false;
        if (!listenerAdded) {
            addLogListener(jpegTestListener);
            listenerAdded = true;
        }
        g_jpegTestLastError.clear();
        g_jpegTestLastWarning.clear();
    }
};

// An owned decoded image, released at the end of the test.
struct DecodedJpeg {
    ImageView view;
    JpegReadResult result;
    bool ok;
    DecodedJpeg(const uint8_t* bytes, size_t size, bool rgbaOrder, int32_t maxSide = kJpegTestMaxSide) {
        ok = readJpegImage(bytes, size, rgbaOrder, maxSide, view, &result);
    }
    ~DecodedJpeg() { view.releaseStorage(); }
    DecodedJpeg(const DecodedJpeg&) = delete;
    DecodedJpeg& operator=(const DecodedJpeg&) = delete;
    std::vector<int> pixel(int32_t x, int32_t y) const {
        const int32_t bytes = view.format == kTextureFormatR8G8B8A8 ? 4 : 3;
        const uint8_t* p = view.data + y * view.pitch + x * bytes;
        return std::vector<int>(p, p + bytes);
    }
};

TEST_F(JpegImageTest, AnOutsideRgbFileDecodesExactlyBottomRowFirst) {
    DecodedJpeg decoded(kPythonRgbJpeg, sizeof(kPythonRgbJpeg), false);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.view.format, kTextureFormatR8G8B8);
    ASSERT_EQ(decoded.view.width, 16);
    ASSERT_EQ(decoded.view.height, 16);
    // Rows 0-7 hold the file's bottom block row.
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            const bool top = y >= 8, right = x >= 8;
            const std::vector<int> expected =
                top ? (right ? std::vector<int>{0, 255, 128} : std::vector<int>{200, 30, 90})
                    : (right ? std::vector<int>{77, 1, 254} : std::vector<int>{10, 128, 250});
            ASSERT_EQ(decoded.pixel(x, y), expected) << x << ", " << y;
        }
}

TEST_F(JpegImageTest, TheRgbaLayoutAddsOpaqueAlphaAfterTheColour) {
    DecodedJpeg decoded(kPythonRgbJpeg, sizeof(kPythonRgbJpeg), true);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.view.format, kTextureFormatR8G8B8A8);
    EXPECT_EQ(decoded.pixel(0, 15), (std::vector<int>{200, 30, 90, 255}));
    EXPECT_EQ(decoded.pixel(15, 0), (std::vector<int>{77, 1, 254, 255}));
}

TEST_F(JpegImageTest, AGreyFileGivesEqualColourChannels) {
    for (bool rgbaOrder : {false, true}) {
        DecodedJpeg decoded(kPythonGreyJpeg, sizeof(kPythonGreyJpeg), rgbaOrder);
        ASSERT_TRUE(decoded.ok);
        ASSERT_EQ(decoded.view.width, 16);
        ASSERT_EQ(decoded.view.height, 8);
        std::vector<int> left{17, 17, 17}, right{240, 240, 240};
        if (rgbaOrder) {
            left.push_back(255);
            right.push_back(255);
        }
        for (int32_t y = 0; y < 8; ++y) {
            EXPECT_EQ(decoded.pixel(0, y), left);
            EXPECT_EQ(decoded.pixel(7, y), left);
            EXPECT_EQ(decoded.pixel(8, y), right);
            EXPECT_EQ(decoded.pixel(15, y), right);
        }
    }
}

// ---- round trips ----

// A smooth pattern (JPEG's error grows at edges) in R, G, B bytes; the top row differs from the bottom.
uint8_t jpegTestChannel(int32_t x, int32_t y, int channel) {
    switch (channel) {
    case 0:
        return uint8_t(40 + x * 4);
    case 1:
        return uint8_t(30 + y * 5);
    default:
        return uint8_t(200 - (x + y) * 2);
    }
}

// The worst and mean error allowed per channel; a 4-bit view's steps of 17 are softened more.
struct JpegRoundTripCase {
    TextureFormat format;
    int worstError;
    double meanError;
};

class JpegRoundTripTest : public testing::TestWithParam<JpegRoundTripCase> {};

// The view is filled in R8G8B8 and converted into the format, encoded at quality 95 and decoded; every
// channel of every pixel is within the case's error of the view's own colour read back as R8G8B8 (a 565
// or 4444 view is compared with its own quantised colour).
TEST_P(JpegRoundTripTest, EncodingThenDecodingKeepsThePictureWithinTheStatedError) {
    constexpr int32_t kWidth = 37, kHeight = 29;
    ImageView pattern;
    pattern.initWithStorage(kWidth, kHeight, kTextureFormatR8G8B8);
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c)
                pattern.data[y * pattern.pitch + x * 3 + c] = jpegTestChannel(x, y, c);
    ImageView view;
    view.initWithStorage(kWidth, kHeight, GetParam().format);
    view.copyFrom(pattern, kPixelScaleNone);
    ImageView expected;
    expected.initWithStorage(kWidth, kHeight, kTextureFormatR8G8B8);
    expected.copyFrom(view, kPixelScaleNone);

    DynamicArray<uint8_t> bytes;
    ASSERT_TRUE(writeJpegImage(view, bytes, 95));
    DecodedJpeg decoded(bytes.data(), bytes.size(), false);
    ASSERT_TRUE(decoded.ok);
    ASSERT_EQ(decoded.view.width, kWidth);
    ASSERT_EQ(decoded.view.height, kHeight);
    int worst = 0;
    long total = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
            for (int c = 0; c < 3; ++c) {
                const int error = std::abs(int(decoded.view.data[y * decoded.view.pitch + x * 3 + c]) -
                                           int(expected.data[y * expected.pitch + x * 3 + c]));
                worst = std::max(worst, error);
                total += error;
            }
    EXPECT_LE(worst, GetParam().worstError);
    EXPECT_LT(double(total) / (kWidth * kHeight * 3), GetParam().meanError);
    pattern.releaseStorage();
    view.releaseStorage();
    expected.releaseStorage();
}

INSTANTIATE_TEST_SUITE_P(EveryViewFormat, JpegRoundTripTest,
                         testing::Values(JpegRoundTripCase{kTextureFormatR8G8B8, 12, 2.0},
                                         JpegRoundTripCase{kTextureFormatR8G8B8A8, 12, 2.0},
                                         JpegRoundTripCase{kTextureFormatA8R8G8B8, 12, 2.0},
                                         JpegRoundTripCase{kTextureFormatB8G8R8, 12, 2.0},
                                         JpegRoundTripCase{kTextureFormatB8G8R8A8, 12, 2.0},
                                         JpegRoundTripCase{kTextureFormatR5G6B5, 12, 2.0},
                                         JpegRoundTripCase{kTextureFormatA4R4G4B4, 20, 3.5},
                                         JpegRoundTripCase{kTextureFormatR4G4B4A4, 20, 3.5}));

TEST_F(JpegImageTest, TheEncoderAppendsAfterWhatTheBufferHolds) {
    DecodedJpeg source(kPythonRgbJpeg, sizeof(kPythonRgbJpeg), false);
    ASSERT_TRUE(source.ok);
    DynamicArray<uint8_t> bytes;
    bytes.push_back(0x5A);
    ASSERT_TRUE(writeJpegImage(source.view, bytes, 90));
    ASSERT_GT(bytes.size(), 3u);
    EXPECT_EQ(bytes[0], 0x5A);
    EXPECT_EQ(bytes[1], 0xFF);
    EXPECT_EQ(bytes[2], 0xD8);
    DecodedJpeg decoded(bytes.data() + 1, bytes.size() - 1, false);
    ASSERT_TRUE(decoded.ok);
    // Flat blocks survive almost unchanged; the top-left block is still on top.
    const std::vector<int> topLeft = decoded.pixel(2, 13);
    EXPECT_NEAR(topLeft[0], 200, 6);
    EXPECT_NEAR(topLeft[1], 30, 6);
    EXPECT_NEAR(topLeft[2], 90, 6);
}

TEST_F(JpegImageTest, AnImageLargerThanOneWorkBufferIsWrittenWhole) {
    // Noise compresses badly, so the output passes the encoder's 65535-byte work buffer several times.
    ImageView view;
    view.initWithStorage(300, 300, kTextureFormatR8G8B8);
    uint32_t state = 12345;
    for (int32_t i = 0; i < view.pitch * view.height; ++i) {
        state = state * 1103515245u + 12345u;
        view.data[i] = uint8_t(state >> 24);
    }
    DynamicArray<uint8_t> bytes;
    ASSERT_TRUE(writeJpegImage(view, bytes, 100));
    EXPECT_GT(bytes.size(), 65535u * 2);
    DecodedJpeg decoded(bytes.data(), bytes.size(), false);
    EXPECT_TRUE(decoded.ok);
    view.releaseStorage();
}

TEST_F(JpegImageTest, AnEmptyViewIsNotWritten) {
    ImageView empty;
    DynamicArray<uint8_t> bytes;
    EXPECT_FALSE(writeJpegImage(empty, bytes, 90));
    EXPECT_EQ(bytes.size(), 0u);
}

// ---- bad data ----

struct BadJpegCase {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reportPart; // a part of the expected report's text
};

std::vector<uint8_t> jpegTestBytes(const uint8_t* bytes, size_t size) {
    return std::vector<uint8_t>(bytes, bytes + size);
}

// The file with its baseline frame header's height and width replaced.
std::vector<uint8_t> jpegTestResized(std::vector<uint8_t> bytes, uint16_t width, uint16_t height) {
    for (size_t i = 0; i + 8 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0) {
            bytes[i + 5] = uint8_t(height >> 8);
            bytes[i + 6] = uint8_t(height);
            bytes[i + 7] = uint8_t(width >> 8);
            bytes[i + 8] = uint8_t(width);
        }
    return bytes;
}

// The RGB file with its frame header's height and width replaced.
std::vector<uint8_t> jpegTestWithSize(uint16_t width, uint16_t height) {
    return jpegTestResized(jpegTestBytes(kPythonRgbJpeg, sizeof(kPythonRgbJpeg)), width, height);
}

// The RGB file with its baseline frame marker replaced (0xC9: arithmetic coding).
std::vector<uint8_t> jpegTestWithFrameMarker(uint8_t marker) {
    std::vector<uint8_t> bytes = jpegTestBytes(kPythonRgbJpeg, sizeof(kPythonRgbJpeg));
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xC0)
            bytes[i + 1] = marker;
    return bytes;
}

// The RGB file with the entropy-coded data after the scan header replaced by a restart marker run.
std::vector<uint8_t> jpegTestWithBrokenScan() {
    std::vector<uint8_t> bytes = jpegTestBytes(kPythonRgbJpeg, sizeof(kPythonRgbJpeg));
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        if (bytes[i] == 0xFF && bytes[i + 1] == 0xDA) {
            const size_t data = i + 2 + (size_t(bytes[i + 2]) << 8 | bytes[i + 3]);
            bytes[data] = 0xFF;
            bytes[data + 1] = 0xD3;
            break;
        }
    return bytes;
}

std::vector<BadJpegCase> badJpegCases() {
    const size_t n = sizeof(kPythonRgbJpeg);
    std::vector<BadJpegCase> cases;
    cases.push_back({"NoBytes", {}, "no data"});
    cases.push_back({"OnlyTheStartMarker", jpegTestBytes(kPythonRgbJpeg, 2), "Premature end"});
    cases.push_back({"CutInTheTables", jpegTestBytes(kPythonRgbJpeg, 40), "Premature end"});
    cases.push_back({"CutInHalf", jpegTestBytes(kPythonRgbJpeg, n / 2), "Premature end"});
    cases.push_back({"NotAJpeg", jpegTestBytes(reinterpret_cast<const uint8_t*>("\x89PNG\r\n\x1a\n...."), 12),
                     "Not a JPEG"});
    cases.push_back({"ZeroWidth", jpegTestWithSize(0, 16), ""});
    cases.push_back({"OverTheImageSizeLimit", jpegTestWithSize(40000, 40000), "larger than"});
    cases.push_back({"TinyButClaimingMoreThanTheCallerAllows", jpegTestWithSize(9472, 4864),
                     "9472 x 4864 pixels is larger than the 4096 allowed here"});
    cases.push_back({"ArithmeticCoded", jpegTestWithFrameMarker(0xC9), "arithmetic-coded"});
    cases.push_back({"ABrokenScan", jpegTestWithBrokenScan(), ""});
    cases.push_back(
        {"FourComponents", jpegTestBytes(kPythonCmykJpeg, sizeof(kPythonCmykJpeg)), "grey and RGB"});
    std::vector<uint8_t> badTable = jpegTestBytes(kPythonRgbJpeg, n);
    badTable[4] = 0x00; // the quantisation table segment's length
    badTable[5] = 0x01;
    cases.push_back({"ABadSegmentLength", badTable, ""});
    return cases;
}

class BadJpegTest : public JpegImageTest, public testing::WithParamInterface<BadJpegCase> {};

TEST_P(BadJpegTest, IsRefusedWithAReportAndNoImage) {
    const BadJpegCase& c = GetParam();
    for (bool rgbaOrder : {false, true}) {
        g_jpegTestLastError.clear();
        ImageView view;
        view.width = 99;
        EXPECT_FALSE(readJpegImage(c.bytes.data(), c.bytes.size(), rgbaOrder, kJpegTestMaxSide, view));
        EXPECT_EQ(view.data, nullptr);
        EXPECT_EQ(view.width, 0);
        EXPECT_NE(g_jpegTestLastError.find("JPEG image: "), std::string::npos) << g_jpegTestLastError;
        EXPECT_NE(g_jpegTestLastError.find(c.reportPart), std::string::npos) << g_jpegTestLastError;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BadJpegTest, testing::ValuesIn(badJpegCases()),
                         [](const testing::TestParamInfo<BadJpegCase>& info) { return info.param.name; });

// ---- image data that ends early ----

// Whether every pixel of the file rows from first on (image rows height-1-first down to 0) is the
// missing-row grey.
bool jpegTestRowsAreMissing(const DecodedJpeg& decoded, int32_t first) {
    for (int32_t fileRow = first; fileRow < decoded.view.height; ++fileRow)
        for (int32_t x = 0; x < decoded.view.width; ++x) {
            const std::vector<int> pixel = decoded.pixel(x, decoded.view.height - 1 - fileRow);
            for (int c = 0; c < 3; ++c)
                if (pixel[size_t(c)] != kJpegMissingRowValue)
                    return false;
        }
    return true;
}

// A picture made by the encoder (4:2:0, so 16 rows to an iMCU row) of a smooth pattern.
std::vector<uint8_t> jpegTestPicture(int32_t width, int32_t height) {
    ImageView view;
    view.initWithStorage(width, height, kTextureFormatR8G8B8);
    for (int32_t y = 0; y < view.height; ++y)
        for (int32_t x = 0; x < view.width; ++x)
            for (int c = 0; c < 3; ++c)
                view.data[y * view.pitch + x * 3 + c] = jpegTestChannel(x, y / 4, c);
    DynamicArray<uint8_t> bytes;
    writeJpegImage(view, bytes, 90);
    view.releaseStorage();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Cut at several points of its image data, the picture keeps its first rows exactly as the whole file
// decodes them (but for the last two iMCU rows kept, whose smoothing reads the rows below), the rows past
// the data are grey, fewer rows are decoded the earlier the cut, and a warning says what happened.
TEST_F(JpegImageTest, ATruncatedPictureKeepsTheRowsThatArrivedAndWarns) {
    const std::vector<uint8_t> whole = jpegTestPicture(64, 512);
    DecodedJpeg complete(whole.data(), whole.size(), false);
    ASSERT_TRUE(complete.ok);
    EXPECT_FALSE(complete.result.truncated);
    EXPECT_EQ(complete.result.decodedRows, 512);
    int32_t previousRows = 0;
    for (double fraction : {0.3, 0.6, 0.9}) {
        SCOPED_TRACE(fraction);
        g_jpegTestLastWarning.clear();
        DecodedJpeg cut(whole.data(), size_t(double(whole.size()) * fraction), false);
        ASSERT_TRUE(cut.ok) << g_jpegTestLastError;
        EXPECT_TRUE(cut.result.truncated);
        EXPECT_GT(cut.result.decodedRows, previousRows + 32);
        EXPECT_LT(cut.result.decodedRows, 512);
        EXPECT_EQ(cut.result.decodedRows % 16, 0);
        previousRows = cut.result.decodedRows;
        EXPECT_NE(g_jpegTestLastWarning.find("Premature end"), std::string::npos) << g_jpegTestLastWarning;
        EXPECT_NE(g_jpegTestLastWarning.find(std::to_string(cut.result.decodedRows) + " of 512 rows arrived"),
                  std::string::npos)
            << g_jpegTestLastWarning;
        for (int32_t fileRow = 0; fileRow < cut.result.decodedRows - 32; ++fileRow)
            for (int32_t x = 0; x < 64; ++x)
                ASSERT_EQ(cut.pixel(x, 511 - fileRow), complete.pixel(x, 511 - fileRow))
                    << x << ", " << fileRow;
        EXPECT_TRUE(jpegTestRowsAreMissing(cut, cut.result.decodedRows));
    }
}

// Image data that stops at a marker before it is complete ends the same way as a cut file: the block row
// that was being read is kept, the rest is grey.
TEST_F(JpegImageTest, AnEndMarkerInsideTheImageDataKeepsTheRowsBeforeIt) {
    std::vector<uint8_t> bytes = jpegTestBytes(kPythonRgbJpeg, sizeof(kPythonRgbJpeg) - 4);
    bytes.push_back(0xFF);
    bytes.push_back(0xD9);
    for (bool rgbaOrder : {false, true}) {
        DecodedJpeg decoded(bytes.data(), bytes.size(), rgbaOrder);
        ASSERT_TRUE(decoded.ok) << g_jpegTestLastError;
        EXPECT_TRUE(decoded.result.truncated);
        ASSERT_EQ(decoded.result.decodedRows, 16);
        EXPECT_NE(g_jpegTestLastWarning.find("premature end of data segment"), std::string::npos)
            << g_jpegTestLastWarning;
        // The top-left block came whole.
        std::vector<int> topLeft{200, 30, 90};
        if (rgbaOrder)
            topLeft.push_back(255);
        EXPECT_EQ(decoded.pixel(0, 15), topLeft);
    }
}

// A small file that claims a large picture: one iMCU row of 2048 x 16, cut before its end and claiming
// 2048 rows. The data runs out in the first iMCU row, so only its rows are decoded and the rest is
// filled, in one decode.
TEST_F(JpegImageTest, ATinyFileClaimingALargePictureDecodesOnlyTheRowsItHolds) {
    std::vector<uint8_t> bytes = jpegTestResized(jpegTestPicture(2048, 16), 2048, 2048);
    bytes.resize(bytes.size() - 16);
    for (bool rgbaOrder : {false, true}) {
        DecodedJpeg decoded(bytes.data(), bytes.size(), rgbaOrder);
        ASSERT_TRUE(decoded.ok) << g_jpegTestLastError;
        EXPECT_TRUE(decoded.result.truncated);
        EXPECT_EQ(decoded.view.width, 2048);
        EXPECT_EQ(decoded.view.height, 2048);
        EXPECT_GT(decoded.result.decodedRows, 0);
        EXPECT_LE(decoded.result.decodedRows, 16);
        EXPECT_TRUE(jpegTestRowsAreMissing(decoded, decoded.result.decodedRows));
    }
}

// The caller's limit applies to each side: a picture at the limit is read, one pixel more is refused.
TEST_F(JpegImageTest, TheCallersLargestSideBoundsEachSide) {
    DecodedJpeg atTheLimit(kPythonRgbJpeg, sizeof(kPythonRgbJpeg), false, 16);
    EXPECT_TRUE(atTheLimit.ok);
    EXPECT_FALSE(atTheLimit.result.truncated);
    for (const std::vector<uint8_t>& bytes : {jpegTestWithSize(17, 16), jpegTestWithSize(16, 17)}) {
        DecodedJpeg over(bytes.data(), bytes.size(), false, 16);
        EXPECT_FALSE(over.ok);
        EXPECT_EQ(over.view.data, nullptr);
        EXPECT_NE(g_jpegTestLastError.find("allowed here"), std::string::npos) << g_jpegTestLastError;
    }
}

} // namespace
} // namespace vireo
