// Screenshots of frames the desktop OpenGL device drew: the PNG file the writer thread leaves is decoded
// and compared with the frame read back from the device (window size for factors 0, 1 and below), or with
// the tiles a super-sized capture renders, interleaved pixel by pixel; a second request in a frame
// replaces the first; captures in consecutive frames are both written; an unwritable path is reported by
// the writer and the request is still consumed.

#include "OpenGLDeviceFixture.h"

#include "core/containers/DynamicArray.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/PngImage.h"
#include "host/HostTestSupport.h"
#include "platform/Screenshot.h"
#include "platform/ShellServices.h"
#include "render/lighting/QueuedRenderableRegistry.h"
#include "support/ReportCapture.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace vireo {
namespace {

// The colour the k-th extra render of a super-sized capture clears to.
ColorRGBA screenshotTestTileColour(int32_t k) {
    return ColorRGBA{static_cast<float>(k * 40 % 256) / 255.0f,
                     static_cast<float>((255 - k * 9) % 256) / 255.0f,
                     static_cast<float>(k * 17 % 256) / 255.0f, 1.0f};
}

constexpr uint32_t kScreenshotTestClearAll = kClearColor | kClearDepth | kClearStencil;

int32_t g_screenshotTestRenders = 0;
GraphicsDevice* g_screenshotTestDevice = nullptr;

void screenshotTestRenderAllCameras() {
    g_screenshotTestDevice->clear(kScreenshotTestClearAll, screenshotTestTileColour(g_screenshotTestRenders),
                                  1.0f, 0);
    ++g_screenshotTestRenders;
}

std::vector<uint8_t> screenshotTestReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The decoded pixel (x, y) of a view stored bottom row first, as R, G, B.
Rgba screenshotTestDecodedPixel(const ImageView& view, int32_t x, int32_t y) {
    // readPngImage gives A8R8G8B8 pixels.
    const uint8_t* p = view.data + static_cast<size_t>(y) * view.pitch + static_cast<size_t>(x) * 4;
    return Rgba{p[1], p[2], p[3], 255};
}

class OpenGLScreenshotTest : public OpenGLDeviceFixture {
protected:
    void SetUp() override {
        OpenGLDeviceFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // setGraphicsDevice answers the device it installs, not the one before it.
        previousDevice = getGraphicsDevice();
        setGraphicsDevice(device);
        createQueuedRenderableRegistry();
        ShellServices services;
        services.renderAllCameras = screenshotTestRenderAllCameras;
        setShellServices(&services);
        g_screenshotTestDevice = device;
        g_screenshotTestRenders = 0;
    }
    void TearDown() override {
        waitForImageWriter();
        setShellServices(nullptr);
        destroyQueuedRenderableRegistry();
        setGraphicsDevice(previousDevice);
        g_screenshotTestDevice = nullptr;
        OpenGLDeviceFixture::TearDown();
    }

    // A frame whose every pixel differs from its neighbours: a quad with four corner colours.
    void drawGradientFrame() {
        device->clear(kScreenshotTestClearAll, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
        device->immediateBegin(2);
        const float corners[4][2] = {{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}};
        const ColorRGBA colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
        for (int i = 0; i < 4; ++i) {
            device->immediateColor(colours[i].r, colours[i].g, colours[i].b, colours[i].a);
            device->immediateVertex(corners[i][0], corners[i][1], 0.0f);
        }
        device->immediateEnd();
    }

    bool decode(const std::string& path, ImageView& out) {
        const std::vector<uint8_t> bytes = screenshotTestReadFile(path);
        return !bytes.empty() && readPngImage(bytes.data(), bytes.size(), false, out);
    }

    HostTestScratch scratch;
    GraphicsDevice* previousDevice = nullptr;
};

TEST_F(OpenGLScreenshotTest, FactorsOfOneAndBelowWriteTheReadBackFrameAtWindowSize) {
    for (const int32_t factor : {1, 0, -3}) {
        drawGradientFrame();
        const std::vector<Rgba> frame = readBack();
        const std::string path = scratch / ("frame" + std::to_string(factor + 10) + ".png");
        requestScreenshot(path.c_str(), factor);
        processPendingScreenshot();
        EXPECT_FALSE(isScreenshotPending());
        // The shutdown's wait: the write in progress is finished when it returns.
        waitForImageWriter();
        ImageView decoded;
        ASSERT_TRUE(decode(path, decoded)) << factor;
        ASSERT_EQ(decoded.width, kWidth);
        ASSERT_EQ(decoded.height, kHeight);
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                const Rgba expected = pixelAt(frame, x, y);
                const Rgba got = screenshotTestDecodedPixel(decoded, x, y);
                ASSERT_TRUE(got.r == expected.r && got.g == expected.g && got.b == expected.b)
                    << "factor " << factor << " pixel " << x << "," << y;
            }
        }
        decoded.releaseStorage();
        // Nothing was rendered again for the capture.
        EXPECT_EQ(g_screenshotTestRenders, 0);
    }
}

TEST_F(OpenGLScreenshotTest, ASuperSizedCaptureInterleavesOneRenderedTilePerSubPixelOffset) {
    for (const int32_t factor : {2, 3}) {
        g_screenshotTestRenders = 0;
        const std::string path = scratch / ("super" + std::to_string(factor) + ".png");
        requestScreenshot(path.c_str(), factor);
        processPendingScreenshot();
        waitForImageWriter();
        EXPECT_EQ(g_screenshotTestRenders, factor * factor);
        ImageView decoded;
        ASSERT_TRUE(decode(path, decoded)) << factor;
        ASSERT_EQ(decoded.width, kWidth * factor);
        ASSERT_EQ(decoded.height, kHeight * factor);
        for (int32_t y = 0; y < decoded.height; ++y) {
            for (int32_t x = 0; x < decoded.width; ++x) {
                // Row i, column j of the tiles: rendered as number i * factor + j.
                const ColorRGBA c = screenshotTestTileColour((y % factor) * factor + x % factor);
                const Rgba got = screenshotTestDecodedPixel(decoded, x, y);
                ASSERT_TRUE(got.r == unorm8(c.r) && got.g == unorm8(c.g) && got.b == unorm8(c.b))
                    << "factor " << factor << " pixel " << x << "," << y;
            }
        }
        decoded.releaseStorage();
    }
}

TEST_F(OpenGLScreenshotTest, AFactorAboveSixteenIsSixteen) {
    const std::string path = scratch / "limit.png";
    requestScreenshot(path.c_str(), 20);
    processPendingScreenshot();
    waitForImageWriter();
    EXPECT_EQ(g_screenshotTestRenders, 16 * 16);
    ImageView decoded;
    ASSERT_TRUE(decode(path, decoded));
    EXPECT_EQ(decoded.width, kWidth * 16);
    EXPECT_EQ(decoded.height, kHeight * 16);
    decoded.releaseStorage();
}

TEST_F(OpenGLScreenshotTest, ASecondRequestInOneFrameReplacesTheFirst) {
    drawGradientFrame();
    const std::string first = scratch / "first.png";
    const std::string second = scratch / "second.png";
    requestScreenshot(first.c_str(), 1);
    requestScreenshot(second.c_str(), 1);
    processPendingScreenshot();
    waitForImageWriter();
    EXPECT_FALSE(std::filesystem::exists(first));
    ImageView decoded;
    EXPECT_TRUE(decode(second, decoded));
    decoded.releaseStorage();
}

TEST_F(OpenGLScreenshotTest, CapturesInConsecutiveFramesAreBothWritten) {
    const ColorRGBA colours[2] = {{1, 0, 0, 1}, {0, 0, 1, 1}};
    for (int frame = 0; frame < 2; ++frame) {
        device->clear(kScreenshotTestClearAll, colours[frame], 1.0f, 0);
        const std::string path = scratch / ("consecutive" + std::to_string(frame) + ".png");
        requestScreenshot(path.c_str(), 1);
        // The second capture waits for the first write before it starts its own.
        processPendingScreenshot();
    }
    waitForImageWriter();
    for (int frame = 0; frame < 2; ++frame) {
        ImageView decoded;
        ASSERT_TRUE(decode(scratch / ("consecutive" + std::to_string(frame) + ".png"), decoded)) << frame;
        const Rgba got = screenshotTestDecodedPixel(decoded, 5, 7);
        EXPECT_EQ(got.r, unorm8(colours[frame].r)) << frame;
        EXPECT_EQ(got.b, unorm8(colours[frame].b)) << frame;
        decoded.releaseStorage();
    }
}

TEST_F(OpenGLScreenshotTest, AnUnwritablePathIsReportedByTheWriterAndTheRequestIsConsumed) {
    ReportCapture reports;
    const std::string path = scratch / "no-such-folder/shot.png";
    requestScreenshot(path.c_str(), 1);
    processPendingScreenshot();
    waitForImageWriter();
    EXPECT_FALSE(isScreenshotPending());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(reports.contains("Screenshot: the image could not be written")) << reports.count();
}

TEST_F(OpenGLScreenshotTest, WithoutAReadableFrameTheCaptureIsReportedAndDropped) {
    ReportCapture reports;
    destroyQueuedRenderableRegistry();
    const std::string path = scratch / "none.png";
    requestScreenshot(path.c_str(), 1);
    processPendingScreenshot();
    waitForImageWriter();
    EXPECT_FALSE(isScreenshotPending());
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_TRUE(reports.contains(kScreenshotCaptureFailedText));
    createQueuedRenderableRegistry();
}

} // namespace
} // namespace vireo
