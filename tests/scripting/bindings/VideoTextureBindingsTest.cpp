// The movie and camera texture bindings through the real managed runtime: a script plays a test movie
// (ffmpeg makes it at test time: one second of red, then one of green) with the loop set, reads the
// pictured colour as a pixel, a block and the 32-bit picture at known times, pauses and stops it; the pixel
// reads' edge cases (an empty block, a block whose size overflows, an array of the wrong length); a dead
// movie raises the null-reference error; and the camera textures: the device list with the program's own
// devices after the system's (a name the system has is not listed twice), a camera made without a name
// taking the first device's (the fixed text without any) and a camera's frame read back by a script; a
// requested frame rate outside 32 bits kept within them and NaN refused.
#include "scripting/bindings/VideoTextureBindings.h"
#include "audio/AudioModule.h"
#include "audio/CaptureDeviceTexture.h"
#include "audio/MovieTextureAsset.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ContentRequests.h"

#include "../../support/CaptureTestLayer.h"
#include "../../support/OutsideAudioMedia.h"
#include "../../support/ReportCapture.h"
#include "scripting/ScriptComponentTestWorld.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace vireo {

namespace {

constexpr int32_t kVideoBindingsWidth = 64;
constexpr int32_t kVideoBindingsHeight = 48;

CaptureDeviceTexture* videoBindingsRegisteredCamera() {
    return static_cast<CaptureDeviceTexture*>(
        produceObject(CaptureDeviceTexture::kClassId, 0, kMemLabelDefault, kCreateRegistered));
}

} // namespace

// A clock the test moves by hand: the movie's clock follows it.
class VideoBindingsClock final : public TimeSource {
public:
    double readRealtimeSeconds() override { return now; }
    void sleep(double) override {}
    double now = 50.0;
};

class VideoTextureBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        setTimeSource(&clock);
        registerScriptAssets = [] {
            registerScriptAssetClass();
            static const bool recorded = [] {
                registerAudioClasses(nullptr);
                return true;
            }();
            (void)recorded;
        };
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        registerAllScriptBindings();
        runClassInitCallbacks();
    }
    void TearDown() override {
        clearRegisteredCaptureDevices();
        host::setCaptureDeviceLayer(nullptr);
        getContentLoadState().loadedMask = 0;
        // The class callbacks stay (they are recorded once per process); the camera's device manager with
        // them.
        ScriptComponentTestWorld::TearDown();
        setTimeSource(nullptr);
    }

    static std::string probe(const char* method, void** arguments, int32_t count) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("VideoTextureBindingProbes", method, count), arguments));
    }
    MovieTextureAsset* makeMovie() {
        const std::string line =
            "ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=red:s=64x48:r=25:d=1 -f lavfi -i "
            "color=c=lime:s=64x48:r=25:d=1 -filter_complex "
            "\"[0:v][1:v]concat=n=2:v=1:a=0,format=yuv420p[v]\" "
            "-map \"[v]\" -c:v libtheora -q:v 8 -metadata DURATION=2.0 m.ogv";
        EXPECT_TRUE(media.run(line));
        const std::vector<uint8_t> bytes = media.bytes("m.ogv");
        auto* movie = static_cast<MovieTextureAsset*>(
            produceObject(MovieTextureAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        movie->reset();
        movie->movieData.resize(bytes.size());
        std::memcpy(movie->movieData.data(), bytes.data(), bytes.size());
        movie->awake(0);
        return movie;
    }
    // Moves the clock by one 25th of a second, count times, updating the video textures each time.
    void frames(int count) {
        for (int i = 0; i < count; ++i) {
            clock.now += 0.04;
            updateAllVideoTextures();
        }
    }

    VideoBindingsClock clock;
    test::OutsideAudioMedia media;
};

TEST_F(VideoTextureBindingsTest, AScriptPlaysAMovieAndReadsItsColoursAtTheirTimes) {
    MovieTextureAsset* movie = makeMovie();
    ASSERT_TRUE(movie->hasStream());
    int32_t width = kVideoBindingsWidth;
    int32_t height = kVideoBindingsHeight;
    void* arguments[] = {bindingWrapperResult(movie), &width, &height};
    EXPECT_EQ(probe("StartMovie", arguments, 1), "True True 2 True True");
    EXPECT_TRUE(movie->player.loop);
    // The lossy coding and the conversion's rounding keep each colour within a few steps of its value.
    const auto expectColour = [&](const char* when, int red, int green) {
        SCOPED_TRACE(when);
        const std::string text = probe("Centre", arguments, 3);
        int r[3], g[3], b[3];
        int blockLength = 0, pictureLength = 0;
        ASSERT_EQ(std::sscanf(text.c_str(), "%d,%d,%d|%d,%d,%d|%d,%d,%d %d %d", &r[0], &g[0], &b[0], &r[1],
                              &g[1], &b[1], &r[2], &g[2], &b[2], &blockLength, &pictureLength),
                  11)
            << text;
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(r[k], red, 16) << text;
            EXPECT_NEAR(g[k], green, 16) << text;
            EXPECT_NEAR(b[k], 0, 16) << text;
        }
        EXPECT_EQ(blockLength, 6);
        EXPECT_EQ(pictureLength, width * height);
    };
    frames(12);
    expectColour("half a second: red", 255, 0);
    frames(25);
    expectColour("one and a half seconds: green", 0, 255);
    EXPECT_EQ(probe("PauseMovie", arguments, 1), "False");
    frames(20);
    expectColour("paused: still green", 0, 255);
    EXPECT_EQ(probe("StopMovie", arguments, 1), "False");
    {
        ReportCapture reports;
        EXPECT_EQ(probe("PixelEdges", arguments, 3), "0 null null same");
        EXPECT_TRUE(reports.contains("the array holds 3 colours, the picture 64 x 48")) << reports.count();
    }
    ManagedObject* wrapper = bindingWrapperResult(movie);
    destroyObject(movie);
    void* dead[] = {wrapper};
    EXPECT_EQ(probe("DeadMovie", dead, 1), "null reference");
}

TEST_F(VideoTextureBindingsTest, CamerasListTheProgramsDevicesAfterTheSystemsAndShowTheirFrames) {
    // Without any device a camera made without a name takes the fixed text.
    EXPECT_EQ(probe("DefaultCamera", nullptr, 0), std::string(kNoCaptureDeviceName) + " 320 240 15");

    CaptureTestLayer layer;
    CaptureTestDevice desk;
    desk.name = "Desk Camera";
    desk.capabilities = {captureTestSize(6, 5)};
    desk.current = CaptureFormat{6, 5, host::kCapturePixelRgb32, kCaptureTestThirtyFps};
    layer.devices = {desk};
    host::setCaptureDeviceLayer(&layer);
    addRegisteredCaptureDevice({String("Desk Camera"), false, videoBindingsRegisteredCamera});
    addRegisteredCaptureDevice({String("Script Camera"), true, videoBindingsRegisteredCamera});
    addRegisteredCaptureDevice({String("Quiet Camera"), false, videoBindingsRegisteredCamera});
    EXPECT_EQ(probe("Devices", nullptr, 0), "Desk Camera:1;Script Camera:1;Quiet Camera:0;");
    EXPECT_EQ(probe("DefaultCamera", nullptr, 0), "Desk Camera 320 240 15");

    // A camera of the system's device: before it plays its reads report and give zero colours and an
    // untouched picture of the texture's first 16 x 16.
    ManagedString* name = newManagedString("Desk Camera");
    void* nameArgument[] = {name};
    ManagedObject* camera =
        scriptingTestInvoke(scriptingTestMethod("VideoTextureBindingProbes", "Camera", 1), nameArgument);
    ASSERT_NE(camera, nullptr);
    void* cameraArgument[] = {camera};
    {
        ReportCapture reports;
        EXPECT_EQ(probe("ReadCamera", cameraArgument, 1), "False 0,0,0 256");
        EXPECT_GE(reports.count(), 1u);
    }
    getContentLoadState().loadedMask |= kCameraPermissionBit;
    EXPECT_EQ(probe("PlayCamera", cameraArgument, 1), "True 6x5");
    // One frame of blue, green, red bytes (x, y, x + y as the bytes of red, green, blue).
    std::vector<uint8_t> frame(6 * 5 * 4);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 6; ++x) {
            uint8_t* p = &frame[static_cast<size_t>(y * 6 + x) * 4];
            p[0] = static_cast<uint8_t>(40 * (x + y));
            p[1] = static_cast<uint8_t>(40 * y);
            p[2] = static_cast<uint8_t>(40 * x);
        }
    }
    ASSERT_NE(layer.devices[0].sink, nullptr);
    layer.devices[0].sink->takeSample(frame.data(), frame.size());
    updateAllVideoTextures();
    const std::string read = probe("ReadCamera", cameraArgument, 1);
    // Updated this frame; pixel (1, 1) holds red 40, green 40, blue 80; the picture's 6 x 5 colours.
    EXPECT_EQ(read, "True 40,40,80 30");
    auto* texture = static_cast<CaptureDeviceTexture*>(resolveInstanceAs(
        getScriptWrapperInstanceId(asScriptWrapper(camera)), CaptureDeviceTexture::kClassId));
    ASSERT_NE(texture, nullptr);
    texture->stop();
}

// The requested frame rate reaches the device as a 32-bit integer: a script's rate beyond that range is
// kept within it, NaN refused (the rate stays).
TEST_F(VideoTextureBindingsTest, ACamerasRequestedFrameRateIsKeptWithin32BitsAndNaNIsRefused) {
    ManagedString* name = newManagedString("");
    void* nameArgument[] = {name};
    ManagedObject* camera =
        scriptingTestInvoke(scriptingTestMethod("VideoTextureBindingProbes", "Camera", 1), nameArgument);
    ASSERT_NE(camera, nullptr);
    auto* texture = static_cast<CaptureDeviceTexture*>(resolveInstanceAs(
        getScriptWrapperInstanceId(asScriptWrapper(camera)), CaptureDeviceTexture::kClassId));
    ASSERT_NE(texture, nullptr);
    // The largest float below 2^31 and its negative: the ends of what converts to int32.
    const float largest = std::nextafter(2147483648.0f, 0.0f);
    struct Case {
        float value;
        bool refused;
        float expected;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    const Case cases[] = {{25.0f, false, 25.0f},
                          {infinity, false, largest},
                          {1e30f, false, largest},
                          {-infinity, false, -largest},
                          {std::nanf(""), true, 30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        texture->requestedFrameRate = 30.0f;
        ReportCapture reports;
        float value = c.value;
        void* arguments[] = {camera, newManagedString("RequestedFrameRate"), &value};
        scriptingTestInvoke(scriptingTestMethod("FloatPropertyProbe", "Set", 3), arguments);
        EXPECT_EQ(texture->requestedFrameRate, c.expected);
        EXPECT_EQ(reports.contains("CameraTexture.RequestedFrameRate"), c.refused);
    }
}

} // namespace vireo
