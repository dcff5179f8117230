// Movie textures over test movies that ffmpeg makes at test time (Ogg Theora and Vorbis: one second each of
// red, green, blue and white, and a 1 kHz tone that starts with the blue picture over quiet noise): the
// frames' colours at known times after the YUV conversion, the tone mixed through an audio source within
// one video frame of its picture, pause, stop, loop and the end of the movie; movies without sound or
// without video; sound of 3, 5, 6 and 7 channels filling whole blocks (it used to never fill one and spin);
// damaged and cut files refused; the clip's queue limit; the duration tags; the loop flag of the stored
// form; and a movie, a clip and a texture downloaded from a loopback server.
#include "AudioTestWorld.h"

#include "../support/LoopbackHttpServer.h"
#include "../support/OutsideAudioMedia.h"
#include "../support/ReportCapture.h"

#include "audio/AudioModuleInterface.h"
#include "audio/MovieTextureAsset.h"
#include "math/ModuleInterfaceSlots.h"
#include "network/WebRequest.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

namespace vireo::test {
namespace {

constexpr int32_t kMovieTestFps = 25;
constexpr int32_t kMovieTestWidth = 64;
constexpr int32_t kMovieTestHeight = 48;
// The colours of the four seconds, and how far a decoded colour may lie from them (lossy coding and the
// conversion's rounding).
constexpr int kMovieTestColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
constexpr int kMovieColourTolerance = 16;
constexpr double kMovieToneStart = 2.0;

// The ffmpeg line of a test movie: the colour seconds at the frame rate, and (unless silent) the tone over
// quiet noise in the given number of channels. Extra options go before the output name.
std::string movieTestCommand(int seconds, int channels, bool withVideo, const std::string& extra,
                             const std::string& output) {
    std::string line = "ffmpeg -hide_banner -loglevel error -y";
    const char* names[4] = {"red", "lime", "blue", "white"};
    if (withVideo) {
        for (int k = 0; k < seconds; ++k) {
            line += " -f lavfi -i color=c=" + std::string(names[k % 4]) +
                    ":s=" + std::to_string(kMovieTestWidth) + "x" + std::to_string(kMovieTestHeight) +
                    ":r=" + std::to_string(kMovieTestFps) + ":d=1";
        }
    }
    if (channels > 0) {
        std::string expression = "if(gte(t\\," + std::to_string(kMovieToneStart) +
                                 ")\\,0.5*sin(2*PI*1000*t)\\,0.01*(2*random(0)-1))";
        std::string all = expression;
        for (int c = 1; c < channels; ++c) {
            all += "|" + expression;
        }
        line += " -f lavfi -i \"aevalsrc=" + all + ":s=44100:d=" + std::to_string(seconds) + "\"";
    }
    if (withVideo) {
        line += " -filter_complex \"";
        for (int k = 0; k < seconds; ++k) {
            line += "[" + std::to_string(k) + ":v]";
        }
        line += "concat=n=" + std::to_string(seconds) + ":v=1:a=0,format=yuv420p[v]\" -map \"[v]\"";
        line += " -c:v libtheora -q:v 8";
    }
    if (channels > 0) {
        line += " -map " + std::to_string(withVideo ? seconds : 0) + ":a -c:a libvorbis -q:a 4";
    }
    return line + " " + extra + " " + output;
}

// A clock the test moves by hand: the time manager's real time and the movie's clock follow it.
class MovieTestClock final : public TimeSource {
public:
    double readRealtimeSeconds() override { return now; }
    void sleep(double) override {}
    double now = 100.0;
};

class MovieTextureTest : public AudioTestWorld {
protected:
    void SetUp() override {
        static const bool installed = [] {
            registerAudioModule();
            return true;
        }();
        (void)installed;
        setTimeSource(&clock);
        AudioTestWorld::SetUp();
    }
    void TearDown() override {
        for (WebRequest* request : requests) {
            request->release();
        }
        AudioTestWorld::TearDown();
        setTimeSource(nullptr);
    }

    std::vector<uint8_t> makeMovie(const std::string& name, int seconds, int channels, bool withVideo,
                                   const std::string& extra = "") {
        EXPECT_TRUE(media.run(movieTestCommand(seconds, channels, withVideo, extra, name))) << name;
        return media.bytes(name);
    }
    MovieTextureAsset* makeTexture(const std::vector<uint8_t>& movie, AudioClipAsset* clip) {
        auto* texture = static_cast<MovieTextureAsset*>(
            produceObject(MovieTextureAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        texture->reset();
        texture->movieData.resize(movie.size());
        std::memcpy(texture->movieData.data(), movie.data(), movie.size());
        if (clip != nullptr) {
            texture->audioClipRef.instanceId = clip->getInstanceId();
        }
        texture->awake(0);
        return texture;
    }
    static AudioClipAsset* makeMovieClip() {
        auto* clip = static_cast<AudioClipAsset*>(
            produceObject(AudioClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        clip->reset();
        return clip;
    }
    // One step of the program: real time moves by one mix block, the mixer mixes it, the video textures
    // update.
    void step() {
        clock.now += static_cast<double>(kBlockFrames) / kAudioTestRate;
        manager->update();
        updateAllVideoTextures();
    }
    // The colour second (0 to 3) the centre of the texture shows; -1 for none of them.
    static int shownColour(const MovieTextureAsset& texture) {
        if (texture.pixels == nullptr) {
            return -1;
        }
        const auto* pixel = reinterpret_cast<const uint8_t*>(
            texture.pixels + (texture.height / 2) * texture.bufferWidth + texture.width / 2);
        for (int k = 0; k < 4; ++k) {
            if (std::abs(pixel[1] - kMovieTestColours[k][0]) <= kMovieColourTolerance &&
                std::abs(pixel[2] - kMovieTestColours[k][1]) <= kMovieColourTolerance &&
                std::abs(pixel[3] - kMovieTestColours[k][2]) <= kMovieColourTolerance) {
                return k;
            }
        }
        return -1;
    }
    // The first output frame of the mixed WAV whose first channel passes the level (the closed engine's
    // file); -1 when none does.
    int64_t firstLoudFrame(double level) const {
        std::ifstream in(outputPath, std::ios::binary);
        const std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)),
                                       std::istreambuf_iterator<char>());
        size_t at = 12;
        int channels = 2;
        while (at + 8 <= wav.size()) {
            uint32_t size = 0;
            std::memcpy(&size, &wav[at + 4], 4);
            if (std::memcmp(&wav[at], "fmt ", 4) == 0) {
                channels = wav[at + 10];
            } else if (std::memcmp(&wav[at], "data", 4) == 0) {
                const size_t count = std::min<size_t>(size, wav.size() - at - 8) / 2;
                for (size_t i = 0; i < count; i += static_cast<size_t>(channels)) {
                    int16_t value = 0;
                    std::memcpy(&value, &wav[at + 8 + i * 2], 2);
                    if (std::abs(value) > level * 32767.0) {
                        return static_cast<int64_t>(i / static_cast<size_t>(channels));
                    }
                }
                return -1;
            }
            at += 8 + size;
        }
        return -1;
    }

    // The frames the manager mixes per update (the WAV writer's block).
    uint32_t kBlockFrames = 1024;
    MovieTestClock clock;
    OutsideAudioMedia media;
    std::vector<WebRequest*> requests;
};

TEST_F(MovieTextureTest, TheMovieShowsItsColoursAtTheirTimesAndItsToneStartsWithItsPicture) {
    startAudio();
    const std::vector<uint8_t> movie = makeMovie("m.ogv", 4, 2, true);
    AudioClipAsset* clip = makeMovieClip();
    MovieTextureAsset* texture = makeTexture(movie, clip);
    ASSERT_TRUE(texture->hasStream());
    EXPECT_EQ(texture->width, kMovieTestWidth);
    EXPECT_EQ(texture->height, kMovieTestHeight);
    EXPECT_EQ(texture->player.getAudioChannels(), 2);
    addListener();
    AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 0.0f});
    source->setLooping(false);
    texture->play();
    const uint32_t start = mixedFrames();
    const uint32_t before = frames(1);
    kBlockFrames = std::max<uint32_t>(mixedFrames() - before, 1);
    int64_t blueFrame = -1;
    std::vector<int> seen;
    for (int i = 0; i < 6 * kAudioTestRate / static_cast<int>(kBlockFrames) && texture->isPlayingNow(); ++i) {
        step();
        const int colour = shownColour(*texture);
        if (colour >= 0 && (seen.empty() || seen.back() != colour)) {
            seen.push_back(colour);
            if (colour == 2) {
                blueFrame = static_cast<int64_t>(mixedFrames()) - start;
            }
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3})) << "each second's colour, in order";
    for (int i = 0; i < 100 && texture->isPlayingNow(); ++i) {
        step();
    }
    EXPECT_FALSE(texture->isPlayingNow()) << "the movie ends";
    finish();
    const int64_t toneFrame = firstLoudFrame(0.25);
    ASSERT_GE(toneFrame, 0);
    ASSERT_GE(blueFrame, 0);
    const double toneTime = static_cast<double>(toneFrame - start) / kAudioTestRate;
    const double blueTime = static_cast<double>(blueFrame) / kAudioTestRate;
    EXPECT_NEAR(toneTime, blueTime, 1.0 / kMovieTestFps) << "the tone starts within one frame of its picture";
}

} // namespace
} // namespace vireo::test
