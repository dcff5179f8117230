// The capture device manager over a stand-in device layer that the test installs (no camera exists here):
// the format choice (a table: the largest size for 0 x 0, exact sizes, distances, ties, unusable and
// unreadable capabilities, the clamped frame interval), the device list with its name limit, indices of 20
// and more refused everywhere, set-up with the chosen format and frame rate, frames from a streaming
// thread (dropped while one waits, reported when their size is wrong) converted from 32-bit RGB, YUYV and
// Motion-JPEG into pixels the test works out itself, and the restart of a device whose frames stop.
#include "audio/CaptureDeviceManager.h"

#include "core/threads/Thread.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/JpegImage.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/images/TextureFormat.h"
#include "support/CaptureTestLayer.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace vireo {

using host::CaptureCapability;
using host::CaptureFormat;

namespace {

// A stream holding only the capabilities of a format-choice case.
CaptureTestDevice captureTestDeviceWith(std::vector<CaptureCapability> capabilities,
                                        std::vector<bool> unreadable = {}) {
    CaptureTestDevice device;
    device.name = "Choice";
    device.capabilities = std::move(capabilities);
    device.unreadable = std::move(unreadable);
    return device;
}

// A 32-bit RGB frame whose pixel (x, y) is blue x, green y, red x + y, unused 7.
std::vector<uint8_t> captureTestRgbFrame(int32_t w, int32_t h, int32_t seed) {
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &frame[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x + seed);
            p[1] = static_cast<uint8_t>(y * 3 + seed);
            p[2] = static_cast<uint8_t>(x + y + seed);
            p[3] = 7;
        }
    }
    return frame;
}

} // namespace

TEST(CaptureFormatChoice, TheNearestSizeWinsAndTheIntervalIsClampedToItsCapability) {
    struct Case {
        const char* name;
        CaptureTestDevice device;
        int32_t width;
        int32_t height;
        int32_t interval;
        bool found;
        int32_t chosenWidth;
        int32_t chosenHeight;
        uint32_t chosenFormat;
        int32_t chosenInterval;
    };
    const uint32_t rgb = host::kCapturePixelRgb32;
    const uint32_t yuyv = host::kCapturePixelYuyv;
    Case cases[] = {
        {"0 x 0 takes the first readable capability's largest size",
         captureTestDeviceWith(
             {captureTestSize(320, 240), captureTestRange(160, 1280, 16, 120, 720, 8, yuyv)}, {true}),
         0, 0, -1, true, 1280, 720, yuyv, -1},
        {"an exact size in a later capability beats a near one",
         captureTestDeviceWith({captureTestSize(640, 482), captureTestSize(640, 480, yuyv)}), 640, 480, -1,
         true, 640, 480, yuyv, -1},
        {"an exact width with the wrong height competes by distance only",
         captureTestDeviceWith({captureTestSize(640, 480), captureTestSize(600, 360, yuyv)}), 640, 360, -1,
         true, 600, 360, yuyv, -1},
        {"equal distances keep the earlier capability",
         captureTestDeviceWith({captureTestSize(630, 480), captureTestSize(650, 480, yuyv)}), 640, 480, -1,
         true, 630, 480, rgb, -1},
        {"a range gives its nearest step",
         captureTestDeviceWith({captureTestRange(160, 1280, 16, 120, 720, 8)}), 650, 397, -1, true, 656, 400,
         rgb, -1},
        {"a size above the range gives its largest step",
         captureTestDeviceWith({captureTestRange(160, 1000, 16, 120, 720, 8)}), 4000, 4000, -1, true, 992,
         720, rgb, -1},
        {"capabilities without a granularity are passed over",
         captureTestDeviceWith({captureTestRange(640, 640, 0, 480, 480, 1), captureTestSize(320, 240)}), 640,
         480, -1, true, 320, 240, rgb, -1},
        {"a faster rate than offered is clamped to the fastest",
         captureTestDeviceWith({captureTestSize(320, 240)}), 320, 240, 100000, true, 320, 240, rgb,
         static_cast<int32_t>(kCaptureTestThirtyFps)},
        {"a slower rate than offered is clamped to the slowest",
         captureTestDeviceWith({captureTestSize(320, 240)}), 320, 240, 9000000, true, 320, 240, rgb, 2000000},
        {"nothing readable chooses nothing", captureTestDeviceWith({captureTestSize(320, 240)}, {true}), 320,
         240, -1, false, 0, 0, 0, -1},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        CaptureTestStream stream(c.device);
        int32_t interval = c.interval;
        const CaptureFormatChoice choice = chooseCaptureFormat(stream, c.width, c.height, interval);
        EXPECT_EQ(choice.found, c.found);
        if (c.found) {
            EXPECT_EQ(choice.format.width, c.chosenWidth);
            EXPECT_EQ(choice.format.height, c.chosenHeight);
            EXPECT_EQ(choice.format.pixelFormat, c.chosenFormat);
        }
        EXPECT_EQ(interval, c.chosenInterval);
    }
}

class CaptureDeviceTestWorld : public testing::Test {
protected:
    void SetUp() override {
        CaptureTestDevice first;
        first.name = "Front Camera";
        first.capabilities = {captureTestSize(320, 240), captureTestSize(640, 480)};
        CaptureTestDevice second = first;
        second.name = std::string(300, 'n');
        layer.devices = {first, second};
        host::setCaptureDeviceLayer(&layer);
        manager = std::make_unique<CaptureDeviceManager>();
    }
    void TearDown() override {
        manager.reset();
        host::setCaptureDeviceLayer(nullptr);
    }

    // Hands the device's sink one frame, as its streaming thread would.
    void deliver(int32_t index, const std::vector<uint8_t>& frame) {
        ASSERT_NE(layer.devices[index].sink, nullptr);
        layer.devices[index].sink->takeSample(frame.data(), frame.size());
    }

    CaptureTestLayer layer;
    std::unique_ptr<CaptureDeviceManager> manager;
};

TEST_F(CaptureDeviceTestWorld, DevicesAreListedWithNamesCutAtTheirLimitAndHighIndicesAreRefused) {
    EXPECT_EQ(manager->listDeviceNames(), 2);
    EXPECT_STREQ(manager->deviceName(0), "Front Camera");
    EXPECT_EQ(std::string(manager->deviceName(1)), std::string(kCaptureDeviceNameLimit, 'n'));
    EXPECT_STREQ(manager->deviceName(2), "");

    uint8_t pixel[4] = {};
    EXPECT_EQ(manager->deviceName(kCaptureDeviceSlots), nullptr);
    EXPECT_FALSE(manager->setupDevice(kCaptureDeviceSlots, 320, 240));
    EXPECT_FALSE(manager->setupDevice(kCaptureDeviceSlots, 320, 240, 1));
    EXPECT_EQ(manager->isFrameNew(kCaptureDeviceSlots), 0);
    EXPECT_FALSE(manager->copyPixels(kCaptureDeviceSlots, pixel, 4));
    EXPECT_EQ(manager->width(kCaptureDeviceSlots), 0);
    EXPECT_EQ(manager->height(kCaptureDeviceSlots), 0);
    EXPECT_FALSE(manager->restartDevice(kCaptureDeviceSlots));
    EXPECT_FALSE(manager->setVideoStandard(kCaptureDeviceSlots, 0));
    manager->setIdealFrameRate(kCaptureDeviceSlots, 30);
    manager->stopDevice(kCaptureDeviceSlots);
    EXPECT_EQ(layer.devices[0].opens + layer.devices[1].opens, 0);

    // A device past those present is reported; nothing is opened.
    ReportCapture reports;
    EXPECT_FALSE(manager->setupDevice(5, 320, 240));
    EXPECT_TRUE(reports.contains("no such device"));
}

TEST_F(CaptureDeviceTestWorld, SetUpAppliesTheNearestFormatWithTheIdealRateAndFramesComeOutAsPixels) {
    manager->setIdealFrameRate(0, 60);
    EXPECT_EQ(manager->device(0)->frameInterval, 166666);
    ASSERT_TRUE(manager->setupDevice(0, 330, 250));
    ASSERT_EQ(layer.devices[0].applied.size(), 1u);
    EXPECT_EQ(layer.devices[0].applied[0].width, 320);
    EXPECT_EQ(layer.devices[0].applied[0].height, 240);
    EXPECT_EQ(layer.devices[0].applied[0].frameInterval, kCaptureTestThirtyFps) << "clamped to the fastest";
    EXPECT_EQ(manager->width(0), 320);
    EXPECT_EQ(manager->height(0), 240);
    EXPECT_FALSE(manager->setupDevice(0, 320, 240)) << "already set up";
    EXPECT_EQ(manager->isFrameNew(0), 0);

    const int32_t w = 320;
    const int32_t h = 240;
    const std::vector<uint8_t> frame = captureTestRgbFrame(w, h, 0);
    deliver(0, frame);
    deliver(0, captureTestRgbFrame(w, h, 50)); // dropped: the first has not been taken
    EXPECT_EQ(manager->isFrameNew(0), 1);
    const int32_t stride = w * 4 + 12;
    std::vector<uint8_t> out(static_cast<size_t>(stride) * h, 0xAB);
    ASSERT_TRUE(manager->copyPixels(0, out.data(), stride));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = &out[static_cast<size_t>(y) * stride + x * 4];
            ASSERT_EQ(p[0], 0xAB) << "the first byte is not written";
            ASSERT_EQ(p[1], static_cast<uint8_t>(x + y)) << x << "," << y;
            ASSERT_EQ(p[2], static_cast<uint8_t>(y * 3));
            ASSERT_EQ(p[3], static_cast<uint8_t>(x));
        }
        ASSERT_EQ(out[static_cast<size_t>(y) * stride + w * 4], 0xAB) << "the row's padding stays";
    }
    EXPECT_EQ(manager->isFrameNew(0), 0) << "taken";

    // A frame of another size is reported and dropped; the one before stays in the buffer.
    ReportCapture reports;
    deliver(0, captureTestRgbFrame(w, h - 1, 90));
    EXPECT_TRUE(reports.contains("does not fit the frame buffer"));
    EXPECT_EQ(manager->isFrameNew(0), 0);

    manager->stopDevice(0);
    EXPECT_EQ(layer.devices[0].sink, nullptr) << "the stream stopped";
    EXPECT_EQ(manager->width(0), 0);
}

TEST_F(CaptureDeviceTestWorld, YuyvAndMotionJpegFramesBecomeTheColoursTheyEncode) {
    const int32_t w = 16;
    const int32_t h = 8;
    layer.devices[0].capabilities = {captureTestSize(w, h, host::kCapturePixelYuyv)};
    layer.devices[1].capabilities = {captureTestSize(w, h, host::kCapturePixelMjpeg)};
    ASSERT_TRUE(manager->setupDevice(0, w, h));
    ASSERT_TRUE(manager->setupDevice(1, w, h));

    // YUYV: each pair of pixels shares its colour difference; the test turns them to RGB with the BT.601
    // formulas in floating point.
    std::vector<uint8_t> yuyv(static_cast<size_t>(w) * h * 2);
    for (size_t i = 0; i < yuyv.size(); i += 4) {
        yuyv[i] = static_cast<uint8_t>(16 + (i * 7) % 220);
        yuyv[i + 1] = static_cast<uint8_t>((i * 13) % 256);
        yuyv[i + 2] = static_cast<uint8_t>(16 + (i * 11) % 220);
        yuyv[i + 3] = static_cast<uint8_t>(255 - (i * 5) % 256);
    }
    deliver(0, yuyv);
    std::vector<uint8_t> out(static_cast<size_t>(w) * h * 4);
    ASSERT_TRUE(manager->copyPixels(0, out.data(), w * 4));
    auto clampTo = [](double v) { return std::min(255.0, std::max(0.0, v)); };
    for (int32_t i = 0; i < w * h; ++i) {
        const double y = yuyv[(i / 2) * 4 + (i % 2) * 2] - 16.0;
        const double u = yuyv[(i / 2) * 4 + 1] - 128.0;
        const double v = yuyv[(i / 2) * 4 + 3] - 128.0;
        const double red = clampTo(1.164 * y + 1.596 * v);
        const double green = clampTo(1.164 * y - 0.391 * u - 0.813 * v);
        const double blue = clampTo(1.164 * y + 2.018 * u);
        EXPECT_NEAR(out[i * 4 + 1], red, 1.5) << i;
        EXPECT_NEAR(out[i * 4 + 2], green, 1.5) << i;
        EXPECT_NEAR(out[i * 4 + 3], blue, 1.5) << i;
    }

    // Motion-JPEG: a flat colour survives the compression within a few steps.
    ImageView flat;
    flat.initWithStorage(w, h, kTextureFormatR8G8B8);
    const uint8_t colour[4] = {200, 40, 90, 255};
    flat.fill(colour, kPixelFillColour);
    DynamicArray<uint8_t> jpeg;
    ASSERT_TRUE(writeJpegImage(flat, jpeg, 95));
    flat.releaseStorage();
    deliver(1, std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
    ASSERT_TRUE(manager->copyPixels(1, out.data(), w * 4));
    for (int32_t i = 0; i < w * h; ++i) {
        EXPECT_NEAR(out[i * 4 + 1], 200, 4) << i;
        EXPECT_NEAR(out[i * 4 + 2], 40, 4) << i;
        EXPECT_NEAR(out[i * 4 + 3], 90, 4) << i;
    }
    // A frame that is no JPEG is reported and dropped.
    ReportCapture reports;
    const std::vector<uint8_t> garbage(100, 0x55);
    deliver(1, garbage);
    EXPECT_TRUE(reports.contains("does not fit the frame buffer"));
    EXPECT_EQ(manager->isFrameNew(1), 0);
}

TEST_F(CaptureDeviceTestWorld, ADeviceIsRestartedOnlyWhenItsFramesStopAfterItSettled) {
    ASSERT_TRUE(manager->setupDevice(0, 640, 480));
    const std::vector<uint8_t> frame = captureTestRgbFrame(640, 480, 3);
    std::vector<uint8_t> out(frame.size());
    for (int poll = 0; poll < kCaptureSettlingPolls + 5; ++poll) {
        deliver(0, frame);
        ASSERT_EQ(manager->isFrameNew(0), 1) << poll;
        ASSERT_TRUE(manager->copyPixels(0, out.data(), 640 * 4));
    }
    EXPECT_EQ(layer.devices[0].opens, 1) << "frames kept coming";

    ReportCapture reports;
    int restartedAt = -1;
    for (int poll = 0; poll < kCaptureDefaultRestartPolls + 5 && restartedAt < 0; ++poll) {
        EXPECT_EQ(manager->isFrameNew(0), 0);
        if (layer.devices[0].opens == 2) {
            restartedAt = poll;
        }
    }
    // The last frame's poll left the counter at 2 and every poll adds one: the 60th poll without a frame
    // finds it above the limit.
    EXPECT_EQ(restartedAt, kCaptureDefaultRestartPolls - 1);
    EXPECT_EQ(manager->width(0), 640);
    EXPECT_EQ(manager->height(0), 480);
    EXPECT_TRUE(manager->device(0)->autoRestart);

    // A restart that fails makes the poll answer -1.
    layer.refuseOpens = true;
    CaptureDevice* device = manager->device(0);
    device->polls = kCaptureSettlingPolls + 1;
    device->grabberCallback->pollsSinceFrame = kCaptureDefaultRestartPolls + 1;
    EXPECT_EQ(manager->isFrameNew(0), -1);
    EXPECT_TRUE(reports.contains("could not open the device"));
    EXPECT_EQ(manager->width(0), 0);
}

namespace {

struct CaptureStreamingRun {
    host::CaptureFrameSink* sink = nullptr;
    std::vector<uint8_t> frame;
    std::atomic<bool> stop{false};
    std::atomic<int> delivered{0};
};

uint32_t captureTestStreamMain(void* userData) {
    auto* run = static_cast<CaptureStreamingRun*>(userData);
    while (!run->stop.load()) {
        run->sink->takeSample(run->frame.data(), run->frame.size());
        run->delivered.fetch_add(1);
    }
    return 0;
}

} // namespace

class CaptureDeviceStreamingTest : public CaptureDeviceTestWorld {};

// Frames from another thread while the main thread polls and copies: every copied frame is whole.
TEST_F(CaptureDeviceStreamingTest, FramesFromTheStreamingThreadArriveWholeWhileTheMainThreadCopies) {
    ASSERT_TRUE(manager->setupDevice(0, 320, 240));
    // The main thread polls far more often than frames come here; no restart may pull the stream away.
    manager->device(0)->autoRestart = false;
    CaptureStreamingRun run;
    run.sink = layer.devices[0].sink;
    run.frame = captureTestRgbFrame(320, 240, 9);
    Thread streaming;
    streaming.run(captureTestStreamMain, &run, 0, -1);
    std::vector<uint8_t> out(run.frame.size());
    int copies = 0;
    while (copies < 3) {
        if (manager->isFrameNew(0) != 1) {
            continue;
        }
        ASSERT_TRUE(manager->copyPixels(0, out.data(), 320 * 4));
        ++copies;
        for (size_t i = 0; i < out.size(); i += 4) {
            ASSERT_EQ(out[i + 1], run.frame[i + 2]);
            ASSERT_EQ(out[i + 2], run.frame[i + 1]);
            ASSERT_EQ(out[i + 3], run.frame[i]);
        }
    }
    run.stop.store(true);
    streaming.waitForExit(false);
    EXPECT_GE(run.delivered.load(), copies);
}

} // namespace vireo
