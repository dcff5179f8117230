// libFuzzer entry point for the movie texture's opening of downloaded bytes: the input is an Ogg stream
// (Theora video, Vorbis sound or both), stored in a movie texture that opens it and plays it for a few
// seconds of a clock the target moves by hand. Whatever the bytes, the movie is refused with a report or
// opens with a pixel buffer that holds its picture, and every frame decoded and converted while it plays
// stays inside that buffer (the sanitizers see any write past it), with and without non-power-of-two
// textures. The first byte selects: bit 0 a device with non-power-of-two textures. The seeds are small
// movies ffmpeg makes in seeding mode (odd and even sizes, with and without sound).
#include "AudioCodecFuzz.h"
#include "FuzzSupport.h"

#include "audio/MovieTextureAsset.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "world/TimeManager.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace vireo {
namespace {

constexpr uint8_t kMovieFuzzAnySize = 0x01;
// The clock moves by a 20th of a second per step, for three seconds of the movie at most.
constexpr double kMovieFuzzStep = 0.05;
constexpr int kMovieFuzzSteps = 60;

class MovieFuzzClock final : public TimeSource {
public:
    double readRealtimeSeconds() override { return now; }
    void sleep(double) override {}
    double now = 10.0;
};

MovieFuzzClock g_movieFuzzClock;

void movieFuzzCheck(const MovieTextureAsset& texture) {
    if (texture.pixels == nullptr) {
        return;
    }
    // The buffer holds the picture (or the picture plus its padding row and column).
    if (texture.bufferWidth < texture.width && texture.bufferWidth != texture.textureWidth) {
        std::abort();
    }
    if (texture.bufferHeight < texture.height && texture.bufferHeight != texture.textureHeight) {
        std::abort();
    }
}

void movieFuzzWriteSeeds(FuzzSeeds& seeds) {
    const std::string video = "-f lavfi -i testsrc=s=64x48:r=10:d=0.4";
    const std::string tone = "-f lavfi -i sine=f=440:r=22050:d=0.4";
    struct Seed {
        const char* name;
        std::string command;
    };
    const Seed made[] = {
        {"theora", "ffmpeg -y " + video + " -vf format=yuv420p -c:v libtheora -q:v 2 m.ogv"},
        {"theora-odd", "ffmpeg -y " + video + " -vf scale=17:9,format=yuv420p -c:v libtheora -q:v 2 m.ogv"},
        {"theora-vorbis", "ffmpeg -y " + video + " " + tone +
                              " -vf scale=32:16,format=yuv420p -c:v libtheora -q:v 2 -c:a libvorbis m.ogv"},
        {"vorbis", "ffmpeg -y " + tone + " -c:a libvorbis m.ogv"},
    };
    for (const Seed& seed : made) {
        for (const uint8_t selector : {uint8_t{0}, kMovieFuzzAnySize}) {
            const std::string name = std::string(seed.name) + (selector != 0 ? "-any-size" : "-power-of-two");
            audioFuzzToolSeed(seeds, name.c_str(), seed.command, "m.ogv", selector);
        }
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::setGraphicsDevice(vireo::createNullGraphicsDevice());
    vireo::setTimeSource(&vireo::g_movieFuzzClock);
    vireo::fuzzWriteSeedsWhenAsked(vireo::movieFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 2 || size > (1u << 20)) {
        return 0;
    }
    const bool anySize = (data[0] & kMovieFuzzAnySize) != 0;
    getGraphicsCaps().hasNonPowerOfTwoTextures = anySize;
    getGraphicsCaps().nonPowerOfTwoLevel = anySize ? 1 : 0;
    MovieTextureAsset texture(kMemLabelTexture, kCreateRegistered);
    texture.movieData.resize(size - 1);
    std::memcpy(texture.movieData.data(), data + 1, size - 1);
    texture.awake(0);
    movieFuzzCheck(texture);
    if (!texture.hasStream()) {
        return 0;
    }
    texture.play();
    for (int step = 0; step < kMovieFuzzSteps && texture.isPlayingNow(); ++step) {
        g_movieFuzzClock.now += kMovieFuzzStep;
        texture.update();
        movieFuzzCheck(texture);
    }
    texture.stop();
    return 0;
}
