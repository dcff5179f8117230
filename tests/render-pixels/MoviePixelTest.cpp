// A movie texture on desktop OpenGL on Mesa: ffmpeg makes a test movie at test time (64 x 48, one second
// of red, one of green, one of blue), a screen texture element draws the movie texture over the whole
// window, and the read-back pixels show each second's colour at its time after the YUV conversion and
// the upload (within the stated tolerance), hold the colour while paused, and show the first second's
// colour again once the stopped movie plays anew.
#include "render-pixels/RenderPixelWorld.h"

#include "../support/OutsideAudioMedia.h"

#include "audio/MovieTextureAsset.h"
#include "audio/VideoTextureBase.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/textures/TextureSettings.h"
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
    registerTimeManagerClass();
}

// How far a decoded, converted and drawn colour may lie from the movie's own (lossy coding, the
// conversion's rounding).
constexpr int kMoviePixelTolerance = 16;

} // namespace

// A clock the test moves by hand: the movie's clock follows it.
class MoviePixelClock final : public TimeSource {
public:
    double readRealtimeSeconds() override { return now; }
    void sleep(double) override {}
    double now = 20.0;
};

class MoviePixelTest : public RenderPixelWorld {
protected:
    MoviePixelTest() { registerClasses = moviePixelRegisterClasses; }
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

TEST_F(MoviePixelTest, AMovieOnAQuadShowsItsColoursAtTheirTimesPausesAndStartsAgainAfterAStop) {
    Camera* camera = makeCamera();
    camera->setClearMode(kClearToColor);
    camera->setBackgroundColor({0.0f, 0.0f, 0.0f, 1.0f});
    camera->getEntity()->attachComponent(makeObject<ScreenGuiLayer>());
    MovieTextureAsset* movie = makeMovie();
    ASSERT_TRUE(movie->hasStream());
    movie->setFilterMode(kTextureFilterPoint);
    // A zero scale: the inset alone, the whole window.
    Entity* entity = makeEntity("movie", {0.0f, 0.0f, 0.0f});
    auto* element = makeObject<ScreenTextureElement>();
    entity->attachComponent(element);
    static_cast<Transform*>(entity->getTransform())->setLocalScale({0.0f, 0.0f, 0.0f});
    element->setTexture(movie);
    element->setColor(ColorRGBA{1.0f, 1.0f, 1.0f, 1.0f});
    element->pixelInset = Rect{0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight)};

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

} // namespace vireo
