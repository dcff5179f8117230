// Textures from media on desktop OpenGL on Mesa, each drawn over the whole window by a screen texture
// element:
// - a movie texture: ffmpeg makes a test movie at test time (64 x 48, one second of red, one of green, one
//   of blue); the read-back pixels show each second's colour at its time after the YUV conversion and the
//   upload (within the stated tolerance), hold the colour while paused, and show the first second's colour
//   again once the stopped movie plays anew;
// - a PNG picture (left half red, right half blue, made by ffmpeg) downloaded by a web request from a
//   loopback server and loaded into a 2D texture shows its two halves.
#include "render-pixels/RenderPixelWorld.h"

#include "../support/LoopbackHttpServer.h"
#include "../support/OutsideAudioMedia.h"

#include "audio/MovieTextureAsset.h"
#include "audio/VideoTextureBase.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureImageLoading.h"
#include "gfx/textures/TextureSettings.h"
#include "network/WebRequest.h"
#include "ui/screen/ScreenElements.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace vireo {

namespace {

void moviePixelRegisterClasses() {
    renderPixelRegisterClasses();
    registerScreenElementCallbacks();
    registerMovieTextureClass();
    registerTexture2DClass();
    registerTimeManagerClass();
}

// How far a decoded, converted and drawn colour may lie from the movie's own (lossy coding, the
// conversion's rounding).
constexpr int kMoviePixelTolerance = 16;
constexpr int kPicturePixelTolerance = 4;

} // namespace

// A clock the test moves by hand: the movie's clock follows it.
class MoviePixelClock final : public TimeSource {
public:
    double readRealtimeSeconds() override { return now; }
    void sleep(double) override {}
    double now = 20.0;
};

class MediaPixelTest : public RenderPixelWorld {
protected:
    MediaPixelTest() { registerClasses = moviePixelRegisterClasses; }
    void SetUp() override {
        setTimeSource(&clock);
        RenderPixelWorld::SetUp();
        createScreenGuiRegistry();
        // The movie's clock reads the time manager's real time, which follows the test's clock.
        setManagerInTable(kManagerSlotTime,
                          produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
    }
    void TearDown() override {
        setManagerInTable(kManagerSlotTime, nullptr);
        RenderPixelWorld::TearDown();
        destroyScreenGuiRegistry();
        setTimeSource(nullptr);
    }

    template <typename T> static T* makeObject() {
        auto* object = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        return object;
    }
    MovieTextureAsset* makeMovie() {
        const std::string line =
            "ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=red:s=64x48:r=25:d=1 -f lavfi -i "
            "color=c=lime:s=64x48:r=25:d=1 -f lavfi -i color=c=blue:s=64x48:r=25:d=1 -filter_complex "
            "\"[0:v][1:v][2:v]concat=n=3:v=1:a=0,format=yuv420p[v]\" -map \"[v]\" -c:v libtheora -q:v 8 "
            "m.ogv";
        EXPECT_TRUE(media.run(line));
        const std::vector<uint8_t> bytes = media.bytes("m.ogv");
        auto* movie = makeObject<MovieTextureAsset>();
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
    std::vector<Rgba> draw(Camera& camera) {
        device->clear(kClearColor | kClearDepth, {0.5f, 0.5f, 0.5f, 1.0f}, 1.0f, 0);
        camera.render(kCameraRenderActivateTarget, nullptr, nullptr);
        device->finishRendering();
        return readBack();
    }
    // A camera that clears to black with a screen GUI layer, and an element drawing texture over the
    // whole window.
    Camera* showOverTheWindow(Texture* texture) {
        Camera* camera = makeCamera();
        camera->setClearMode(kClearToColor);
        camera->setBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
        camera->getEntity()->attachComponent(makeObject<ScreenGuiLayer>());
        texture->setFilterMode(kTextureFilterPoint);
        // A zero scale: the inset alone.
        Entity* entity = makeEntity("picture", {0.0f, 0.0f, 0.0f});
        auto* element = makeObject<ScreenTextureElement>();
        entity->attachComponent(element);
        static_cast<Transform*>(entity->getTransform())->setLocalScale({0.0f, 0.0f, 0.0f});
        element->setTexture(texture);
        element->setColor(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
        element->pixelInset = Rect{0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)};
        return camera;
    }
    // Every pixel of the inner window (a 4-pixel margin) within the tolerance of the colour.
    void expectWindow(Camera& camera, const char* when, int red, int green, int blue) {
        SCOPED_TRACE(when);
        const std::vector<Rgba> pixels = draw(camera);
        for (int32_t y = 4; y < kHeight - 4; ++y) {
            for (int32_t x = 4; x < kWidth - 4; ++x) {
                const Rgba got = pixelAt(pixels, x, y);
                ASSERT_LE(std::abs(int(got.r) - red), kMoviePixelTolerance) << x << ", " << y;
                ASSERT_LE(std::abs(int(got.g) - green), kMoviePixelTolerance) << x << ", " << y;
                ASSERT_LE(std::abs(int(got.b) - blue), kMoviePixelTolerance) << x << ", " << y;
            }
        }
    }

    MoviePixelClock clock;
    test::OutsideAudioMedia media;
};

TEST_F(MediaPixelTest, AMovieOnAQuadShowsItsColoursAtTheirTimesPausesAndStartsAgainAfterAStop) {
    MovieTextureAsset* movie = makeMovie();
    ASSERT_TRUE(movie->hasStream());
    Camera* camera = showOverTheWindow(movie);

    movie->play();
    frames(12);
    expectWindow(*camera, "half a second: red", 255, 0, 0);
    frames(25);
    expectWindow(*camera, "one and a half seconds: green", 0, 255, 0);
    movie->pause();
    frames(25);
    expectWindow(*camera, "paused for a second: still green", 0, 255, 0);
    movie->play();
    frames(25);
    expectWindow(*camera, "two and a half seconds of playing: blue", 0, 0, 255);
    movie->stop();
    movie->play();
    frames(12);
    expectWindow(*camera, "half a second after the stop: red again", 255, 0, 0);
}

TEST_F(MediaPixelTest, APictureDownloadedFromALoopbackServerShowsItsTwoHalves) {
    ASSERT_TRUE(media.run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=red:s=32x24 -vf "
                          "pad=64:24:0:0:blue -frames:v 1 p.png"));
    const std::vector<uint8_t> png = media.bytes("p.png");
    ASSERT_FALSE(png.empty());
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    LoopbackHttpRoute route;
    route.headerLines = {"Content-Type: image/png"};
    route.body.assign(png.begin(), png.end());
    server.setRoute("/picture.png", route);
    WebRequest* request =
        createWebRequest(server.url("/picture.png").c_str(), nullptr, -1, nullptr, false, 0, 0);
    ASSERT_NE(request, nullptr);
    request->waitForCompletion();
    EXPECT_EQ(request->getResult(), 0);
    ASSERT_EQ(request->size(), png.size());
    auto* texture = makeObject<Texture2D>();
    ASSERT_TRUE(texture->initTexture(2, 2, kTextureFormatR8G8B8A8, 0, 1, nullptr));
    loadImageIntoTexture(*texture, request->data(), request->size(), 0, false);
    request->release();
    server.stop();
    EXPECT_EQ(texture->getDataWidth(), 64);
    EXPECT_EQ(texture->getDataHeight(), 24);
    Camera* camera = showOverTheWindow(texture);
    const std::vector<Rgba> pixels = draw(*camera);
    for (int32_t y = 0; y < kHeight; ++y) {
        for (int32_t x = 0; x < kWidth; ++x) {
            const Rgba got = pixelAt(pixels, x, y);
            const bool left = x < kWidth / 2;
            // ffmpeg's colours pass through its own YUV source: within a few steps of pure red and blue.
            ASSERT_LE(std::abs(int(got.r) - (left ? 255 : 0)), kPicturePixelTolerance) << x << ", " << y;
            ASSERT_LE(int(got.g), kPicturePixelTolerance) << x << ", " << y;
            ASSERT_LE(std::abs(int(got.b) - (left ? 0 : 255)), kPicturePixelTolerance) << x << ", " << y;
        }
    }
}

} // namespace vireo
