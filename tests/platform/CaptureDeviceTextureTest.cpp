// The capture-device texture over the stand-in device layer (no camera exists here), with a recording
// device: the device list with repeated names made unique, the name look-up (empty: device 0; unknown:
// reported), the camera permission, opening at the device's size (the video texture's buffer and black
// device texture, a power of two where the device needs one), a frame copied into the buffer and uploaded
// with its padding row and column, pause and resume, a device that fails to restart stopping the
// texture, and the frame rate handed on only when one was asked for.

#include "audio/CaptureDeviceTexture.h"

#include "audio/AudioModule.h"
#include "audio/AudioModuleInterface.h"
#include "audio/CaptureDeviceManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/startup/Modules.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/TextureClasses.h"
#include "scripting/bindings/ContentRequests.h"
#include "support/CaptureTestLayer.h"
#include "support/ReportCapture.h"
#include "support/TextureTestWorld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vireo {

struct RecordedSubRectUpload {
    TextureId texture;
    int32_t width, height, format;
    std::vector<uint8_t> pixels;
};

// The texture recording device, also keeping the sub-rectangle uploads the video texture makes per frame.
class CaptureTextureDevice : public TextureRecordingDevice {
public:
    void uploadTextureSubRect(TextureId texture, const void* data, int32_t dataSize, int32_t, int32_t,
                              int32_t, int32_t width, int32_t height, int32_t format, int32_t) override {
        const auto* bytes = static_cast<const uint8_t*>(data);
        subRects.push_back({texture, width, height, format, std::vector<uint8_t>(bytes, bytes + dataSize)});
    }
    std::vector<RecordedSubRectUpload> subRects;
};

namespace {

void captureTextureRegisterClasses() {
    registerTextureClasses();
    registerCaptureDeviceTextureClass();
}

// A 32-bit RGB frame (bytes blue, green, red, unused) whose pixel (x, y) is red x, green y, blue x + y.
std::vector<uint8_t> captureTextureFrame(int32_t w, int32_t h) {
    std::vector<uint8_t> frame(static_cast<size_t>(w) * h * 4);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = &frame[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = static_cast<uint8_t>(x + y);
            p[1] = static_cast<uint8_t>(y);
            p[2] = static_cast<uint8_t>(x);
            p[3] = 0;
        }
    }
    return frame;
}

} // namespace

class CaptureTextureTestWorld : public testing::Test {
protected:
    void SetUp() override {
        CaptureTestDevice first;
        first.name = "Desk Camera";
        first.capabilities = {captureTestSize(6, 5), captureTestSize(640, 480)};
        first.current = CaptureFormat{6, 5, host::kCapturePixelRgb32, kCaptureTestThirtyFps};
        CaptureTestDevice second = first;
        CaptureTestDevice third = first;
        third.name = "Desk Camera #1";
        layer.devices = {first, second, third};
        host::setCaptureDeviceLayer(&layer);
        getGraphicsCaps().reset();
        device = VIREO_NEW(CaptureTextureDevice, kMemLabelGfxDevice);
        setGraphicsDevice(device);
        startEntityTestWorld(captureTextureRegisterClasses, nullptr);
        runClassInitCallbacks();
        getContentLoadState().loadedMask |= kCameraPermissionBit;
        setCameraPermissionQuery(
            [] { return (getContentLoadState().loadedMask & kCameraPermissionBit) != 0; });
    }
    void TearDown() override {
        getContentLoadState().loadedMask = 0;
        if (texture != nullptr) {
            deleteObject(texture);
            texture = nullptr;
        }
        runClassCleanupCallbacks();
        stopEntityTestWorld(nullptr);
        resetTextureProcessState();
        destroyGraphicsDevice();
        getGraphicsCaps().reset();
        host::setCaptureDeviceLayer(nullptr);
    }

    CaptureDeviceTexture* makeTexture(const char* name) {
        texture = VIREO_NEW(CaptureDeviceTexture, kMemLabelTexture, kMemLabelTexture, kCreateRegistered);
        texture->deviceName = name;
        return texture;
    }
    void deliver(int32_t index, const std::vector<uint8_t>& frame) {
        ASSERT_NE(layer.devices[static_cast<size_t>(index)].sink, nullptr);
        layer.devices[static_cast<size_t>(index)].sink->takeSample(frame.data(), frame.size());
    }

    CaptureTestLayer layer;
    CaptureTextureDevice* device = nullptr;
    CaptureDeviceTexture* texture = nullptr;
};

TEST_F(CaptureTextureTestWorld, RepeatedNamesAreListedWithTheNumberFormatAppendedUntilUnique) {
    DynamicArray<CaptureDeviceListEntry> list;
    listCaptureDevices(list, true);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].name.c_str(), "Desk Camera");
    EXPECT_STREQ(list[1].name.c_str(), "Desk Camera #1");
    // The third device's own name is now taken: " #1" is appended to it.
    EXPECT_STREQ(list[2].name.c_str(), "Desk Camera #1 #1");
    for (const CaptureDeviceListEntry& entry : list) {
        EXPECT_EQ(entry.flag, 1);
    }
    EXPECT_EQ(CaptureDeviceTexture::findDeviceIndex(String("")), 0);
    EXPECT_EQ(CaptureDeviceTexture::findDeviceIndex(String("Desk Camera #1")), 1);
    ReportCapture reports;
    EXPECT_EQ(CaptureDeviceTexture::findDeviceIndex(String("Back Camera")), -1);
    EXPECT_TRUE(reports.contains("No capture device called 'Back Camera'"));
}

TEST_F(CaptureTextureTestWorld, PlayingOpensAtTheDeviceSizeAndEachNewFrameIsCopiedAndUploadedWithItsPadding) {
    getGraphicsCaps().nonPowerOfTwoLevel = 0;
    makeTexture("");
    texture->requestedWidth = 6;
    texture->requestedHeight = 5;
    texture->play();
    ASSERT_TRUE(texture->deviceOpen);
    EXPECT_TRUE(texture->isPlaying);
    EXPECT_EQ(*texture->deviceIndex, 0);
    ASSERT_EQ(layer.devices[0].applied.size(), 1u);
    EXPECT_EQ(layer.devices[0].applied[0].width, 6);
    EXPECT_EQ(layer.devices[0].applied[0].height, 5);
    EXPECT_EQ(getCaptureDeviceManager()->device(0)->frameInterval, -1)
        << "no frame rate asked for: untouched";
    EXPECT_EQ(texture->width, 6);
    EXPECT_EQ(texture->height, 5);
    EXPECT_EQ(texture->textureWidth, 8);
    EXPECT_EQ(texture->textureHeight, 8);
    EXPECT_EQ(texture->bufferWidth, 7);
    EXPECT_EQ(texture->bufferHeight, 6);
    ASSERT_FALSE(device->uploads.empty());
    const RecordedTextureUpload& black = device->uploads.back();
    EXPECT_EQ(black.width, 8);
    EXPECT_EQ(black.height, 8);
    EXPECT_EQ(black.format, kTextureFormatA8R8G8B8);
    for (size_t i = 0; i < black.pixels.size(); i += 4) {
        ASSERT_EQ(black.pixels[i], 0xFF) << "opaque black, alpha first";
        ASSERT_EQ(black.pixels[i + 1] | black.pixels[i + 2] | black.pixels[i + 3], 0);
    }
    EXPECT_FLOAT_EQ(texture->uvScale.x, 6.0f / 8.0f);
    EXPECT_FLOAT_EQ(texture->uvScale.y, 5.0f / 8.0f);

    updateAllVideoTextures();
    EXPECT_TRUE(device->subRects.empty()) << "no frame yet";
    deliver(0, captureTextureFrame(6, 5));
    updateAllVideoTextures();
    ASSERT_EQ(device->subRects.size(), 1u);
    EXPECT_TRUE(texture->uploaded);
    const RecordedSubRectUpload& frame = device->subRects[0];
    EXPECT_EQ(frame.width, 7);
    EXPECT_EQ(frame.height, 6);
    ASSERT_EQ(frame.pixels.size(), 7u * 6u * 4u);
    for (int32_t y = 0; y < 6; ++y) {
        for (int32_t x = 0; x < 7; ++x) {
            // The padding repeats the last row and column.
            const int32_t sx = x < 6 ? x : 5;
            const int32_t sy = y < 5 ? y : 4;
            const uint8_t* p = &frame.pixels[(static_cast<size_t>(y) * 7 + x) * 4];
            ASSERT_EQ(p[1], static_cast<uint8_t>(sx)) << x << "," << y;
            ASSERT_EQ(p[2], static_cast<uint8_t>(sy)) << x << "," << y;
            ASSERT_EQ(p[3], static_cast<uint8_t>(sx + sy)) << x << "," << y;
        }
    }

    // Paused: no update runs; resumed, the next frame arrives again; stopped, the buffer is gone.
    texture->pause();
    deliver(0, captureTextureFrame(6, 5));
    updateAllVideoTextures();
    EXPECT_EQ(device->subRects.size(), 1u);
    EXPECT_FALSE(texture->uploaded);
    texture->resume();
    updateAllVideoTextures();
    EXPECT_EQ(device->subRects.size(), 2u);
    texture->stop();
    EXPECT_FALSE(texture->deviceOpen);
    EXPECT_FALSE(texture->isPlaying);
    EXPECT_EQ(texture->pixels, nullptr);
}

TEST_F(CaptureTextureTestWorld, WithoutPermissionOrAKnownDeviceTheTextureStaysClosedWithAReport) {
    getContentLoadState().loadedMask = 0;
    ReportCapture reports;
    makeTexture("");
    texture->play();
    EXPECT_FALSE(texture->deviceOpen);
    EXPECT_FALSE(texture->isPlaying);
    EXPECT_TRUE(reports.contains("permission"));
    EXPECT_EQ(layer.devices[0].opens, 0);

    getContentLoadState().loadedMask |= kCameraPermissionBit;
    texture->deviceName = "Nobody's Camera";
    texture->play();
    EXPECT_FALSE(texture->deviceOpen);
    ASSERT_NE(texture->deviceIndex, nullptr);
    EXPECT_EQ(*texture->deviceIndex, -1);
    texture->stop(); // nothing to stop

    layer.refuseOpens = true;
    texture->deviceName = "";
    texture->play();
    EXPECT_FALSE(texture->deviceOpen) << "the set-up failed";
    EXPECT_EQ(*texture->deviceIndex, -1);
}

TEST_F(CaptureTextureTestWorld, AFrameRateIsHandedOnAndPlayingAnOpenTextureOnlySetsItRunning) {
    makeTexture("Desk Camera");
    texture->requestedFrameRate = 15.9f;
    texture->play();
    ASSERT_TRUE(texture->deviceOpen);
    CaptureDeviceManager* manager = getCaptureDeviceManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->device(0)->frameInterval,
              static_cast<int32_t>(host::kCaptureIntervalUnitsPerSecond / 15));
    const int opens = layer.devices[0].opens;
    texture->pause();
    texture->play();
    EXPECT_TRUE(texture->isPlaying);
    EXPECT_EQ(layer.devices[0].opens, opens) << "not opened again";
}

} // namespace vireo

namespace vireo {

TEST_F(CaptureTextureTestWorld, ADeviceThatStopsAndCannotBeRestartedClosesTheTexture) {
    makeTexture("");
    texture->play();
    ASSERT_TRUE(texture->deviceOpen);
    deliver(0, captureTextureFrame(6, 5));
    updateAllVideoTextures();
    ASSERT_EQ(device->subRects.size(), 1u);
    // The camera is unplugged: no more frames, and it cannot be opened again.
    layer.refuseOpens = true;
    ReportCapture reports;
    for (int32_t poll = 0;
         poll < kCaptureSettlingPolls + 2 * kCaptureDefaultRestartPolls && texture->isPlaying; ++poll) {
        updateAllVideoTextures();
    }
    EXPECT_FALSE(texture->isPlaying);
    EXPECT_FALSE(texture->deviceOpen);
    EXPECT_EQ(texture->pixels, nullptr);
    EXPECT_TRUE(reports.contains("could not be restarted"));
}

} // namespace vireo

namespace vireo {

// The audio module's video hooks, which the program runs when the application pauses (pause) and when a
// scene is replaced (stop and reload): a playing camera pauses and keeps its device; stopped and reloaded,
// its device is closed, its buffer gone and its device texture made again.
TEST_F(CaptureTextureTestWorld, TheAudioModulesVideoHooksPauseAndStopAndReloadAPlayingCamera) {
    registerAudioModule();
    clearRegisteredModules();
    AudioModuleInterface* audio = getAudioModule();
    ASSERT_NE(audio, nullptr);
    makeTexture("");
    texture->play();
    ASSERT_TRUE(texture->isPlaying);
    audio->pauseVideoTextures();
    EXPECT_FALSE(texture->isPlaying);
    EXPECT_TRUE(texture->deviceOpen);
    texture->play();
    ASSERT_TRUE(texture->isPlaying);
    const size_t uploads = device->uploads.size();
    audio->stopAndReloadVideoTextures();
    EXPECT_FALSE(texture->isPlaying);
    EXPECT_FALSE(texture->deviceOpen);
    EXPECT_EQ(texture->pixels, nullptr);
    EXPECT_EQ(layer.devices[0].sink, nullptr) << "the stream stopped";
    EXPECT_GT(device->uploads.size(), uploads) << "the device texture was made again";
}

} // namespace vireo
