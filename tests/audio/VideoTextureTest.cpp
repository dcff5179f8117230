// The video texture base over a recording device: sizing of the device texture and the pixel buffer with
// and without non-power-of-two support, sizes whose buffer or device texture does not fit 32 bits refused
// with a report, the 4:2:0 conversion (its tables against the BT.601 formula, the picture written upside
// down, odd sizes), the padding row and column after upload, and the pixel reads scripts use.

#include "audio/VideoTextureBase.h"

#include "gfx/images/ImageView.h"
#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo {

namespace {

// A video texture with no frame source of its own: the tests fill its buffer.
class PlainVideoTexture : public VideoTextureBase {
public:
    PlainVideoTexture() : VideoTextureBase(kMemLabelTexture, kCreateRegistered) {}
    int32_t getClassId() const override { return Texture::kClassId; }
    void update() override { ++updates; }
    void play() override { isPlaying = true; }
    void pause() override { isPlaying = false; }
    void stop() override { isPlaying = false; }
    int32_t updates = 0;
};

// Planes of a w x h 4:2:0 picture (stride = width, chroma stride = width / 2) filled from functions.
struct TestYuvPicture {
    int32_t width, height;
    std::vector<uint8_t> y, u, v;
    YuvFrame frame() const {
        YuvFrame f;
        f.y = y.data();
        f.u = u.data();
        f.v = v.data();
        f.width = width;
        f.height = height;
        f.yStride = width;
        f.chromaStride = (width + 1) / 2;
        return f;
    }
};

TestYuvPicture videoTestPicture(int32_t w, int32_t h, uint8_t (*luma)(int32_t, int32_t), uint8_t u,
                                uint8_t v) {
    TestYuvPicture picture{w, h, {}, {}, {}};
    const int32_t cw = (w + 1) / 2;
    const int32_t ch = (h + 1) / 2;
    picture.y.resize(static_cast<size_t>(w + 1) * (h + 1));
    for (int32_t row = 0; row < h + 1; ++row) {
        for (int32_t x = 0; x < w + 1; ++x) {
            picture.y[static_cast<size_t>(row) * w + x] = luma(x, row);
        }
    }
    picture.u.assign(static_cast<size_t>(cw) * (ch + 1), u);
    picture.v.assign(static_cast<size_t>(cw) * (ch + 1), v);
    return picture;
}

// Red, green, blue of a buffer pixel (bytes 1 to 3).
std::vector<int> videoTestRgb(const VideoTextureBase& texture, int32_t x, int32_t row) {
    const auto* pixel = reinterpret_cast<const uint8_t*>(texture.pixels + row * texture.bufferWidth + x);
    return {pixel[1], pixel[2], pixel[3]};
}

} // namespace

class VideoTextureTest : public TextureTestWorld {};

TEST_F(VideoTextureTest, TheDeviceTextureAndBufferAreSizedForThePicture) {
    struct Case {
        const char* name;
        int32_t nonPowerOfTwoLevel, width, height;
        int32_t textureWidth, textureHeight, bufferWidth, bufferHeight;
    };
    const Case cases[] = {
        {"a power of two needed", 0, 320, 240, 512, 256, 321, 241},
        {"already a power of two", 0, 256, 256, 256, 256, 256, 256},
        {"already a power of two with any size", 1, 256, 256, 256, 256, 256, 256},
        {"any size", 1, 320, 240, 320, 240, 320, 240},
        {"an empty picture", 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getGraphicsCaps().hasNonPowerOfTwoTextures = c.nonPowerOfTwoLevel > 0;
        getGraphicsCaps().nonPowerOfTwoLevel = c.nonPowerOfTwoLevel;
        PlainVideoTexture texture;
        texture.allocatePixelBuffer(c.width, c.height);
        EXPECT_EQ(texture.textureWidth, c.textureWidth);
        EXPECT_EQ(texture.textureHeight, c.textureHeight);
        EXPECT_EQ(texture.bufferWidth, c.bufferWidth);
        EXPECT_EQ(texture.bufferHeight, c.bufferHeight);
        if (c.width > 0) {
            ASSERT_NE(texture.pixels, nullptr);
            EXPECT_EQ(texture.pixels[0], kVideoTextureBlack);
            EXPECT_FLOAT_EQ(texture.uvScale.x,
                            static_cast<float>(c.width) / static_cast<float>(c.textureWidth));
            EXPECT_FLOAT_EQ(texture.uvScale.y,
                            static_cast<float>(c.height) / static_cast<float>(c.textureHeight));
            ASSERT_FALSE(device->uploads.empty());
            EXPECT_EQ(device->uploads.back().width, c.textureWidth);
            EXPECT_EQ(device->uploads.back().dataSize, c.textureWidth * c.textureHeight * 4);
        }
    }
}

// 33000 x 30000 has a buffer of under 4 GB, but its power-of-two device texture (65536 x 32768 x 4) does not
// fit 32 bits: it is refused before anything is allocated or handed to the device.
TEST_F(VideoTextureTest, SizesWhoseBufferOrDeviceTextureDoNotFit32BitsAreRefused) {
    struct Case {
        const char* name;
        int32_t nonPowerOfTwoLevel, width, height;
        const char* report;
    };
    const Case cases[] = {
        {"the device texture", 0, 33000, 30000, "too large for the device"},
        {"the buffer", 0, 65536, 65536, "too large for its pixel buffer"},
        {"the largest height", 1, 1, INT32_MAX, "height is too large"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getGraphicsCaps().hasNonPowerOfTwoTextures = c.nonPowerOfTwoLevel > 0;
        getGraphicsCaps().nonPowerOfTwoLevel = c.nonPowerOfTwoLevel;
        PlainVideoTexture texture;
        device->clearTextureRecords();
        ReportCapture reports;
        texture.allocatePixelBuffer(c.width, c.height);
        EXPECT_TRUE(reports.contains(c.report));
        EXPECT_EQ(texture.pixels, nullptr);
        EXPECT_TRUE(device->uploads.empty());
        EXPECT_FALSE(texture.uploadPixelBuffer());
    }
}

// The tables against the BT.601 studio-range formula in floating point (within one step of rounding), and
// the fixed points of the range.
TEST(VideoTextureYuvTest, TheTablesFollowTheStudioRangeFormula) {
    const YuvTables& tables = getYuvTables();
    const uint8_t* clamp = tables.clamp();
    auto convert = [&](int y, int u, int v) {
        const int l = tables.luma[y];
        return std::vector<int>{clamp[l + tables.redFromV[v]],
                                clamp[l - tables.greenFromU[u] - tables.greenFromV[v]],
                                clamp[l + tables.blueFromU[u]]};
    };
    EXPECT_EQ(convert(16, 128, 128), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(convert(235, 128, 128), (std::vector<int>{254, 254, 254}));
    EXPECT_EQ(convert(255, 128, 128), (std::vector<int>{255, 255, 255}));
    for (int y = 16; y <= 235; y += 17) {
        for (int u = 16; u <= 240; u += 28) {
            for (int v = 16; v <= 240; v += 28) {
                const double l = 1.164 * (y - 16);
                const double expected[3] = {l + 1.596 * (v - 128), l - 0.391 * (u - 128) - 0.813 * (v - 128),
                                            l + 2.018 * (u - 128)};
                const std::vector<int> got = convert(y, u, v);
                for (int k = 0; k < 3; ++k) {
                    EXPECT_NEAR(got[k], std::clamp(expected[k], 0.0, 255.0), 2.0)
                        << y << " " << u << " " << v;
                }
            }
        }
    }
}

// Picture row 0 lands in buffer row height - 1; an odd height writes its stray row before the buffer and an
// odd width into the padding column; after upload the padding row and column copy the picture's edge.
TEST_F(VideoTextureTest, FramesAreWrittenUpsideDownAndTheirEdgesPadTheBuffer) {
    getGraphicsCaps().nonPowerOfTwoLevel = 0;
    for (const int32_t size : {6, 5}) {
        SCOPED_TRACE(size);
        PlainVideoTexture texture;
        texture.allocatePixelBuffer(size, size);
        // Luma 16 + 20 per picture row and + 4 per column, grey chroma.
        const TestYuvPicture picture = videoTestPicture(
            size, size, [](int32_t x, int32_t row) { return static_cast<uint8_t>(16 + 20 * row + 4 * x); },
            128, 128);
        EXPECT_EQ(texture.convertYuv420ToRgb(picture.frame()), texture.bufferWidth * 4);
        const YuvTables& tables = getYuvTables();
        for (int32_t row = 0; row < size; ++row) {
            for (int32_t x = 0; x < size; ++x) {
                const int grey = tables.clamp()[tables.luma[16 + 20 * row + 4 * x]];
                EXPECT_EQ(videoTestRgb(texture, x, size - 1 - row), (std::vector<int>{grey, grey, grey}))
                    << x << ", " << row;
            }
        }
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(texture.pixels)[0], 0xFF) << "alpha is left as it is";
        ASSERT_TRUE(texture.uploadPixelBuffer());
        EXPECT_EQ(texture.pixels[size * texture.bufferWidth + 2],
                  texture.pixels[(size - 1) * texture.bufferWidth + 2])
            << "the padding row copies the picture's top row";
        EXPECT_EQ(texture.pixels[3 * texture.bufferWidth + size],
                  texture.pixels[3 * texture.bufferWidth + size - 1])
            << "the padding column copies the last column";
    }
}

TEST_F(VideoTextureTest, PixelReadsNeedABufferAndADestinationLargeEnough) {
    getGraphicsCaps().nonPowerOfTwoLevel = 1;
    getGraphicsCaps().hasNonPowerOfTwoTextures = true;
    PlainVideoTexture texture;
    {
        ReportCapture reports;
        EXPECT_EQ(texture.getPixel(0, 0).a, 0.0f);
        EXPECT_TRUE(reports.contains("no image to read"));
        ImageView view;
        EXPECT_FALSE(texture.readPixels(view));
    }
    texture.allocatePixelBuffer(4, 2);
    auto* bytes = reinterpret_cast<uint8_t*>(texture.pixels);
    // Pixel (1, 1): alpha 255, red 10, green 20, blue 30.
    uint8_t* pixel = bytes + (1 * texture.bufferWidth + 1) * 4;
    pixel[0] = 255;
    pixel[1] = 10;
    pixel[2] = 20;
    pixel[3] = 30;
    const ColorRGBA colour = texture.getPixel(1, 1);
    EXPECT_NEAR(colour.r, 10 / 255.0f, 1e-6f);
    EXPECT_NEAR(colour.g, 20 / 255.0f, 1e-6f);
    EXPECT_NEAR(colour.b, 30 / 255.0f, 1e-6f);
    EXPECT_EQ(colour.a, 1.0f);
    ColorRGBA block[8];
    EXPECT_TRUE(texture.readPixelBlock(0, 0, 0, 5, nullptr)) << "an empty rectangle reads nothing";
    ASSERT_TRUE(texture.readPixelBlock(0, 0, 4, 2, block));
    EXPECT_NEAR(block[5].g, 20 / 255.0f, 1e-6f);

    std::vector<uint8_t> rgba(4 * 2 * 4, 0);
    {
        ReportCapture reports;
        EXPECT_FALSE(texture.copyPixelsTo(kTextureFormatR8G8B8A8, rgba.data(), 4 * 2 * 4 - 1));
        EXPECT_TRUE(reports.contains("too small"));
    }
    ASSERT_TRUE(texture.copyPixelsTo(kTextureFormatR8G8B8A8, rgba.data(), 4 * 2 * 4));
    const uint8_t* copied = &rgba[(1 * 4 + 1) * 4];
    EXPECT_EQ((std::vector<int>{copied[0], copied[1], copied[2], copied[3]}),
              (std::vector<int>{10, 20, 30, 255}));

    texture.usesPixelBuffer = false;
    ReportCapture reports;
    EXPECT_FALSE(texture.checkPixelAccess());
    EXPECT_TRUE(reports.contains("keeps no pixels"));
    texture.usesPixelBuffer = true;
}

TEST_F(VideoTextureTest, TheFrameHookUpdatesOnlyPlayingTexturesAndClearsTheirUploadFlag) {
    PlainVideoTexture playing;
    PlainVideoTexture idle;
    playing.play();
    playing.uploaded = true;
    idle.uploaded = true;
    updateAllVideoTextures();
    EXPECT_EQ(playing.updates, 1);
    EXPECT_EQ(idle.updates, 0);
    EXPECT_FALSE(playing.uploaded);
    EXPECT_FALSE(idle.uploaded);
    pauseAllVideoTextures();
    EXPECT_FALSE(playing.isPlaying);
}

} // namespace vireo
