// Movie textures over test movies that ffmpeg makes at test time (Ogg Theora and Vorbis: one second each of
// red, green, blue and white, and a 1 kHz tone that starts with the blue picture over quiet noise): the
// frames' colours at known times after the YUV conversion, the tone mixed through an audio source within
// one video frame of its picture, pause, stop, loop and the end of the movie; movies without sound or
// without video; sound of 3, 5, 6 and 7 channels filling whole blocks (it used to never fill one and spin);
// damaged and cut files refused, and files damaged or cut after their headers played as far as they go; the
// clip's queue limit; the duration tags; the loop flag of the stored form; the length of a movie's clip in
// frames; a movie downloaded from a loopback server; and a picture of odd width and height converted whole,
// with and without non-power-of-two textures (as wide as the picture, the buffer has no padding column for a
// pixel pair's second pixel).
#include "AudioTestWorld.h"

#include "../support/LoopbackHttpServer.h"
#include "../support/ObjectStreams.h"
#include "../support/OutsideAudioMedia.h"
#include "../support/ReportCapture.h"

#include "audio-engine/AudioEngineSystem.h"
#include "audio/AudioModuleInterface.h"
#include "audio/MovieTextureAsset.h"
#include "gfx/device/GraphicsCaps.h"
#include "math/ModuleInterfaceSlots.h"
#include "network/WebRequest.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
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
    const std::vector<uint8_t> movie = makeMovie("m.ogv", 4, 2, true, "-metadata DURATION=4.0");
    AudioClipAsset* clip = makeMovieClip();
    MovieTextureAsset* texture = makeTexture(movie, clip);
    ASSERT_TRUE(texture->hasStream());
    EXPECT_EQ(texture->width, kMovieTestWidth);
    EXPECT_EQ(texture->height, kMovieTestHeight);
    EXPECT_EQ(texture->player.getAudioChannels(), 2);
    // Frames, as every clip counts: twice the tagged 4 seconds at 44100 Hz, not samples of both channels.
    EXPECT_EQ(clip->getLengthSamples(), 2u * 4u * 44100u);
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

// Without sound the clock runs on time alone: the colours follow, pause holds the picture, stop rewinds to
// the first frame, the end clears playing, and with the loop the first colour comes back.
TEST_F(MovieTextureTest, AMovieWithoutSoundPlaysOnTimePausesStopsEndsAndLoops) {
    const std::vector<uint8_t> movie = makeMovie("v.ogv", 4, 0, true);
    MovieTextureAsset* texture = makeTexture(movie, nullptr);
    ASSERT_TRUE(texture->player.videoReady);
    EXPECT_FALSE(texture->player.audioReady);
    texture->play();
    auto runFor = [&](double seconds) {
        for (int i = 0; i < static_cast<int>(seconds * kAudioTestRate / kBlockFrames); ++i) {
            step();
        }
    };
    runFor(1.5);
    EXPECT_EQ(shownColour(*texture), 1) << "the second second's colour at 1.5 s";
    texture->pause();
    EXPECT_FALSE(texture->isPlayingNow());
    runFor(2.0);
    EXPECT_EQ(shownColour(*texture), 1) << "a paused movie keeps its picture";
    texture->play();
    runFor(0.25);
    EXPECT_EQ(shownColour(*texture), 1) << "playing on from where it paused, not from a jump";
    texture->stop();
    EXPECT_FALSE(texture->isPlayingNow());
    texture->play();
    runFor(0.3);
    EXPECT_EQ(shownColour(*texture), 0) << "stop rewinds to the start";
    runFor(5.0);
    EXPECT_FALSE(texture->isPlayingNow()) << "the end clears playing";
    EXPECT_EQ(shownColour(*texture), 3);

    texture->player.setLoop(true);
    texture->play();
    runFor(4.5);
    EXPECT_TRUE(texture->isPlayingNow()) << "a looping movie goes on";
    EXPECT_EQ(shownColour(*texture), 0) << "from its first second again";
}

// With a fixed frame step the movie follows the game's frames, not the wall clock: runs whose real time
// passes at other paces than the game's (as fast, faster, far slower) show the same picture at every frame,
// through the loop's restart too. The movie's clock used to start from the real time and read the frame
// time, so its first reading (and the frame shown from then on) depended on the pace of the run.
TEST_F(MovieTextureTest, AFixedFrameStepShowsTheSamePicturesWhateverThePaceOfRealTime) {
    constexpr int kMovingFps = 15;
    constexpr int kCaptureRate = 30;
    constexpr int kFrames = 100;
    // Two seconds of a pattern that moves every frame: each movie frame is a picture of its own.
    ASSERT_TRUE(media.run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i testsrc=s=" +
                          std::to_string(kMovieTestWidth) + "x" + std::to_string(kMovieTestHeight) +
                          ":r=" + std::to_string(kMovingFps) + ":d=2 -c:v libtheora -q:v 8 moving.ogv"));
    const std::vector<uint8_t> movie = media.bytes("moving.ogv");
    // The pictures of one run, one FNV-1a hash of the pixel buffer per game frame.
    auto picturesAtPace = [&](double realSecondsPerFrame) {
        MovieTextureAsset* texture = makeTexture(movie, nullptr);
        texture->player.setLoop(true);
        time->resetTime();
        time->setCaptureFrameRate(kCaptureRate);
        texture->play();
        std::vector<uint64_t> pictures;
        for (int frame = 0; frame < kFrames; ++frame) {
            clock.now += realSecondsPerFrame;
            time->advanceFrame();
            updateAllVideoTextures();
            uint64_t hash = 14695981039346656037ull;
            const auto* bytes = reinterpret_cast<const uint8_t*>(texture->pixels);
            const size_t size = texture->pixels != nullptr
                                    ? static_cast<size_t>(texture->bufferWidth) * texture->height * 4
                                    : 0;
            for (size_t i = 0; i < size; ++i) {
                hash = (hash ^ bytes[i]) * 1099511628211ull;
            }
            pictures.push_back(hash);
        }
        texture->stop();
        return pictures;
    };
    const std::vector<uint64_t> atGamePace = picturesAtPace(1.0 / kCaptureRate);
    const std::vector<uint64_t> faster = picturesAtPace(1.0 / (2 * kCaptureRate));
    const std::vector<uint64_t> slower = picturesAtPace(0.5);
    // 100 frames at 30 a second over a two-second loop of 15 pictures a second: the picture changes all
    // along (more than one second's worth of different pictures).
    EXPECT_GT(std::set<uint64_t>(atGamePace.begin(), atGamePace.end()).size(),
              static_cast<size_t>(kMovingFps));
    EXPECT_EQ(atGamePace, faster);
    EXPECT_EQ(atGamePace, slower);
}

// The sound block holds whole frames: with 3, 5, 6 and 7 channels 16384 bytes are never reached exactly,
// and the block used to never count as full, which spun the frame for ever.
TEST_F(MovieTextureTest, SoundOfThreeFiveSixAndSevenChannelsIsHandedOnInWholeFrames) {
    startAudio();
    // Seven channels are more than the engine's default for one sound.
    manager->system->maxSourceChannels = 8;
    addListener();
    for (const int channels : {3, 5, 6, 7}) {
        SCOPED_TRACE(channels);
        const std::vector<uint8_t> movie =
            makeMovie("c" + std::to_string(channels) + ".ogv", 1, channels, false);
        AudioClipAsset* clip = makeMovieClip();
        MovieTextureAsset* texture = makeTexture(movie, clip);
        ASSERT_TRUE(texture->player.audioReady);
        EXPECT_EQ(texture->player.getAudioChannels(), channels);
        EXPECT_EQ(texture->player.getFrameWidth(), 0) << "no video";
        playingSource(clip, {0.0f, 0.0f, 0.0f});
        texture->play();
        step();
        const uint32_t frameBytes = static_cast<uint32_t>(channels) * 2;
        EXPECT_GT(clip->queuedMoviePcmBytes(), 0u);
        EXPECT_EQ(clip->queuedMoviePcmBytes() % frameBytes, 0u);
        EXPECT_EQ(texture->player.audioBufferFill % static_cast<int32_t>(frameBytes), 0);
        texture->stop();
    }
}

TEST_F(MovieTextureTest, DamagedAndCutMoviesAreRefused) {
    const std::vector<uint8_t> movie = makeMovie("d.ogv", 1, 2, true);
    MoviePlayer player;
    {
        ReportCapture reports;
        EXPECT_FALSE(player.open(nullptr, 0));
        EXPECT_TRUE(reports.contains("no data"));
    }
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> garbage(5000);
    for (size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    std::vector<uint8_t> damaged = movie;
    // The second page (the rest of the headers) overwritten.
    for (size_t i = 200; i < 2000 && i < damaged.size(); ++i) {
        damaged[i] = static_cast<uint8_t>(i);
    }
    const Case cases[] = {
        {"empty", {}},
        {"cut in the first page", std::vector<uint8_t>(movie.begin(), movie.begin() + 40)},
        {"cut in the headers", std::vector<uint8_t>(movie.begin(), movie.begin() + 400)},
        {"not an Ogg file", garbage},
        {"damaged headers", damaged},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint8_t none = 0;
        EXPECT_FALSE(
            player.open(c.bytes.empty() ? &none : c.bytes.data(), static_cast<int32_t>(c.bytes.size())));
        EXPECT_FALSE(player.videoReady || player.audioReady);
        EXPECT_EQ(player.getFrameWidth(), 0);
    }
    EXPECT_TRUE(player.open(movie.data(), static_cast<int32_t>(movie.size())));
    EXPECT_EQ(player.getFrameWidth(), kMovieTestWidth);
    EXPECT_EQ(player.getFrameHeight(), kMovieTestHeight);
    EXPECT_GT(player.getBitrateEstimate(), 0);
}

// A movie whose headers are whole but whose data is cut short or overwritten opens, plays what it can and
// ends where its readable pages end: no frame or sound is taken from bytes it does not have.
TEST_F(MovieTextureTest, AMovieCutOrDamagedAfterItsHeadersPlaysWhatItCanAndEnds) {
    const std::vector<uint8_t> movie = makeMovie("cd.ogv", 4, 0, true);
    // The first page of frames (the first whose granule position is not 0: the headers' pages have 0);
    // the damage starts halfway between it and the end.
    size_t firstData = 0;
    for (size_t at = 0; at + 14 <= movie.size() && firstData == 0; ++at) {
        int64_t granule = 0;
        std::memcpy(&granule, &movie[at + 6], 8);
        if (std::memcmp(&movie[at], "OggS", 4) == 0 && granule > 0) {
            firstData = at;
        }
    }
    ASSERT_GT(firstData, 0u);
    const size_t damageAt = firstData + (movie.size() - firstData) / 2;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> overwritten = movie;
    for (size_t i = damageAt; i < movie.size(); ++i) {
        overwritten[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    const Case cases[] = {
        {"cut in its data",
         std::vector<uint8_t>(movie.begin(), movie.begin() + static_cast<ptrdiff_t>(damageAt))},
        {"overwritten in its data", overwritten},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MovieTextureAsset* texture = makeTexture(c.bytes, nullptr);
        ASSERT_TRUE(texture->player.videoReady);
        texture->play();
        for (int i = 0; i < static_cast<int>(0.5 * kAudioTestRate / kBlockFrames); ++i) {
            step();
        }
        EXPECT_EQ(shownColour(*texture), 0) << "the first second's picture, decoded before the damage";
        for (int i = 0; i < static_cast<int>(5.0 * kAudioTestRate / kBlockFrames); ++i) {
            step();
        }
        EXPECT_FALSE(texture->isPlayingNow()) << "the movie ends where its pages end";
    }
}

// The duration comes from the tag, the Vorbis one winning over the Theora one; tags match case-sensitively.
TEST_F(MovieTextureTest, TheDurationTagOfTheSoundWinsAndTagsMatchByCase) {
    const std::vector<uint8_t> both =
        makeMovie("t.ogv", 1, 2, true, "-metadata:s:v:0 DURATION=7.5 -metadata:s:a:0 DURATION=3.25");
    MoviePlayer player;
    ASSERT_TRUE(player.open(both.data(), static_cast<int32_t>(both.size())));
    EXPECT_FLOAT_EQ(player.duration, 3.25f);
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_comment_add(&comment, "duration=1.0");
    vorbis_comment_add(&comment, "DURATION=2.0");
    vorbis_comment_add(&comment, "DURATIONS=9");
    vorbis_comment_add(&comment, "DURATION=4.0");
    EXPECT_STREQ(MoviePlayer::findVorbisCommentValue(comment, "DURATION", 0), "2.0");
    EXPECT_STREQ(MoviePlayer::findVorbisCommentValue(comment, "DURATION", 1), "4.0");
    EXPECT_EQ(MoviePlayer::findVorbisCommentValue(comment, "DURATION", 2), nullptr);
    EXPECT_EQ(MoviePlayer::findVorbisCommentValue(comment, "Duration", 0), nullptr);
    vorbis_comment_clear(&comment);
}

TEST_F(MovieTextureTest, TheClipsQueueTakes65535BytesAndRefusesTheNext) {
    AudioClipAsset* clip = makeMovieClip();
    std::vector<uint8_t> block(16384, 7);
    for (int k = 0; k < 3; ++k) {
        EXPECT_TRUE(clip->queueMoviePcm(block.data(), 16384));
    }
    EXPECT_TRUE(clip->queueMoviePcm(block.data(), 65535 - 3 * 16384));
    EXPECT_FALSE(clip->queueMoviePcm(block.data(), 1));
    EXPECT_EQ(clip->queuedMoviePcmBytes(), 65535u);
    std::vector<uint8_t> out(65536, 0);
    EXPECT_FALSE(clip->popMoviePcm(out.data(), 65536)) << "not that much is queued";
    EXPECT_TRUE(clip->popMoviePcm(out.data(), 1000));
    EXPECT_EQ(out[999], 7);
    EXPECT_EQ(clip->queuedMoviePcmBytes(), 64535u);
    clip->clearMoviePcm();
    EXPECT_EQ(clip->queuedMoviePcmBytes(), 0u);
}

// The stored form: the loop holds at once when read, before any play; the clip reference and the movie
// come back.
TEST_F(MovieTextureTest, TheStoredLoopFlagHoldsAtOnceAndTheMovieComesBack) {
    const std::vector<uint8_t> movie = makeMovie("s.ogv", 1, 0, true);
    MovieTextureAsset* stored = makeTexture(movie, nullptr);
    stored->player.setLoop(true);
    DynamicArray<uint8_t> bytes = writeObjectStream(*stored, 0);
    auto* read = static_cast<MovieTextureAsset*>(
        produceObject(MovieTextureAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    read->reset();
    ASSERT_TRUE(readObjectStream(*read, bytes));
    EXPECT_TRUE(read->player.loop);
    EXPECT_EQ(read->movieData.size(), movie.size());
    read->awake(0);
    EXPECT_TRUE(read->hasStream());
    EXPECT_EQ(read->width, kMovieTestWidth);
}

// A movie downloaded from the loopback server through the audio module: held at 16383 bytes it is not
// opened and not ready; once all of it arrived it plays its colours.
TEST_F(MovieTextureTest, ADownloadedMovieOpensOnce16384BytesArrivedAndPlays) {
    LoopbackHttpServer server;
    ASSERT_TRUE(server.start());
    LoopbackHttpRoute route;
    const std::vector<uint8_t> movie = makeMovie("w.ogv", 4, 2, true);
    ASSERT_GT(movie.size(), 16384u);
    route.body.assign(reinterpret_cast<const char*>(movie.data()), movie.size());
    route.holdAfterBodyBytes = 16383;
    server.setRoute("/movie.ogv", route);
    WebRequest* request =
        createWebRequest(server.url("/movie.ogv").c_str(), nullptr, -1, nullptr, false, 0, 0);
    requests.push_back(request);
    AudioModuleInterface* audio = getAudioModuleInterface();
    ASSERT_NE(audio, nullptr);
    EXPECT_TRUE(audio->hasCapability(kAudioModuleMovieCapability));
    auto* texture = static_cast<MovieTextureAsset*>(audio->createMovieFromRequest(request));
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(texture->getAudioClip(), nullptr) << "a clip fed by the movie";
    while (request->sizeNoWait() < 16383) {
        std::this_thread::yield();
    }
    EXPECT_FALSE(texture->isReadyToPlay());
    EXPECT_FALSE(texture->hasStream());
    server.releaseHold();
    request->waitForCompletion();
    EXPECT_TRUE(texture->isReadyToPlay());
    EXPECT_TRUE(texture->hasStream());
    texture->play();
    std::vector<int> seen;
    for (int i = 0; i < 6 * kAudioTestRate / static_cast<int>(kBlockFrames) && texture->isPlayingNow(); ++i) {
        step();
        const int colour = shownColour(*texture);
        if (colour >= 0 && (seen.empty() || seen.back() != colour)) {
            seen.push_back(colour);
        }
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
    server.stop();
}

} // namespace
} // namespace vireo::test

namespace vireo::test {
namespace {

// The odd-sized picture: 33 x 17 pixels of one colour (ffmpeg's scaler keeps odd sizes; Theora codes them
// as a picture inside a frame of whole 16-pixel blocks).
constexpr int32_t kOddMovieWidth = 33;
constexpr int32_t kOddMovieHeight = 17;

struct OddMovieCase {
    const char* name;
    int32_t nonPowerOfTwoLevel;
    int32_t textureWidth, textureHeight, bufferWidth, bufferHeight;
};

void PrintTo(const OddMovieCase& c, std::ostream* out) {
    *out << c.name;
}

class OddMovieTextureTest : public MovieTextureTest, public testing::WithParamInterface<OddMovieCase> {
protected:
    void SetUp() override {
        MovieTextureTest::SetUp();
        savedCaps = getGraphicsCaps();
        getGraphicsCaps().nonPowerOfTwoLevel = GetParam().nonPowerOfTwoLevel;
        getGraphicsCaps().hasNonPowerOfTwoTextures = GetParam().nonPowerOfTwoLevel > 0;
    }
    void TearDown() override {
        getGraphicsCaps() = savedCaps;
        MovieTextureTest::TearDown();
    }
    GraphicsCaps savedCaps;
};

// The texture sizes: the picture itself with non-power-of-two support, else the next powers of two with a
// padding row and column in the buffer.
const OddMovieCase kOddMovieCases[] = {
    {"AnySize", 1, kOddMovieWidth, kOddMovieHeight, kOddMovieWidth, kOddMovieHeight},
    {"PowerOfTwo", 0, 64, 32, kOddMovieWidth + 1, kOddMovieHeight + 1},
};

// The picture is red on its left and blue on its right: a pair's second pixel past the last column would
// land on the next row's first pixel (the buffer's rows follow one another), turning it from red.
TEST_P(OddMovieTextureTest, AnOddSizedPictureIsConvertedWholeInsideItsBuffer) {
    const OddMovieCase& c = GetParam();
    ASSERT_TRUE(media.run("ffmpeg -hide_banner -loglevel error -y -f lavfi -i color=c=red:s=64x48:r=25:d=1 "
                          "-vf \"drawbox=x=32:y=0:w=32:h=48:color=blue:t=fill,scale=" +
                          std::to_string(kOddMovieWidth) + ":" + std::to_string(kOddMovieHeight) +
                          ",format=yuv420p\" -c:v libtheora -q:v 8 odd.ogv"));
    MovieTextureAsset* texture = makeTexture(media.bytes("odd.ogv"), nullptr);
    ASSERT_TRUE(texture->player.videoReady);
    texture->play();
    for (int i = 0; i < 4; ++i) {
        step();
    }
    ASSERT_NE(texture->pixels, nullptr);
    EXPECT_EQ(texture->width, kOddMovieWidth);
    EXPECT_EQ(texture->height, kOddMovieHeight);
    EXPECT_EQ(texture->textureWidth, c.textureWidth);
    EXPECT_EQ(texture->textureHeight, c.textureHeight);
    EXPECT_EQ(texture->bufferWidth, c.bufferWidth);
    EXPECT_EQ(texture->bufferHeight, c.bufferHeight);
    // Every row's left columns are red and its right columns, the last included, blue (the scaler blurs
    // the middle).
    auto near = [](const uint8_t* pixel, const int* colour) {
        return std::abs(pixel[1] - colour[0]) <= kMovieColourTolerance &&
               std::abs(pixel[2] - colour[1]) <= kMovieColourTolerance &&
               std::abs(pixel[3] - colour[2]) <= kMovieColourTolerance;
    };
    int wrong = 0;
    for (int32_t row = 0; row < kOddMovieHeight; ++row) {
        for (int32_t x = 0; x < kOddMovieWidth; ++x) {
            const auto* pixel =
                reinterpret_cast<const uint8_t*>(texture->pixels + row * texture->bufferWidth + x);
            if (x < 6) {
                wrong += near(pixel, kMovieTestColours[0]) ? 0 : 1;
            } else if (x >= kOddMovieWidth - 6) {
                wrong += near(pixel, kMovieTestColours[2]) ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
    texture->stop();
}

INSTANTIATE_TEST_SUITE_P(Sizing, OddMovieTextureTest, testing::ValuesIn(kOddMovieCases),
                         [](const testing::TestParamInfo<OddMovieCase>& info) { return info.param.name; });

} // namespace
} // namespace vireo::test
