// Clips fed by a download from a loopback server, through the audio module's clip-from-request operation:
// a clip made once the download is done plays its tone, one streamed while it downloads plays it too, the
// type comes from the address's extension (a query after it included), unknown, refused and streamed
// tracker types are refused with a report, and a download without a length does not make its reader
// divide by a progress of 0.
#include "AudioTestWorld.h"

#include "../support/LoopbackHttpServer.h"
#include "../support/ReportCapture.h"

#include "audio/AudioModuleInterface.h"
#include "network/WebRequest.h"

namespace vireo::test {
namespace {

class AudioClipDownloadTest : public AudioTestWorld {
protected:
    void SetUp() override {
        // The program's audio module, made once (its module entry is only listed, never run, here).
        static const bool installed = [] {
            registerAudioModule();
            return true;
        }();
        (void)installed;
        AudioTestWorld::SetUp();
        ASSERT_TRUE(server.start());
        const std::vector<uint8_t> image = sineWavImage(440.0, 0.5, 1.0);
        tone.body.assign(reinterpret_cast<const char*>(image.data()), image.size());
    }
    void TearDown() override {
        for (WebRequest* request : requests) {
            request->release();
        }
        AudioTestWorld::TearDown();
        server.stop();
    }
    WebRequest* download(const std::string& path) {
        WebRequest* request = createWebRequest(server.url(path).c_str(), nullptr, -1, nullptr, false, 0, 0);
        requests.push_back(request);
        return request;
    }
    // Plays the clip looping for a phase, then stops it; the phase's first frame.
    uint32_t play(AudioClipAsset* clip) {
        AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 1.0f});
        frames(4);
        const uint32_t phase = frames(24);
        source->stop(true);
        frames(2);
        return phase;
    }
    // The engine closed, the tone of a phase.
    WaveMeasure toneOf(uint32_t phase) const {
        return waveMeasure(outputPath, phase, 9600, 0, 440.0, 400, 480);
    }

    LoopbackHttpServer server;
    LoopbackHttpRoute tone;
    std::vector<WebRequest*> requests;
};

TEST_F(AudioClipDownloadTest, AClipMadeFromAFinishedDownloadPlaysItsTone) {
    // The extension is read before the query.
    server.setRoute("/tone.wav?version=3", tone);
    startAudio();
    addListener();
    WebRequest* request = download("/tone.wav?version=3");
    auto* clip = static_cast<AudioClipAsset*>(getAudioModule()->createClipFromRequest(request));
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->soundType, kSoundTypeWav);
    EXPECT_EQ(clip->download, request);
    EXPECT_EQ(request->streamingReader, clip);
    request->waitForCompletion();
    // The sound is made once the download is done.
    EXPECT_TRUE(clip->pollReady());
    ASSERT_NE(clip->sound, nullptr);
    const uint32_t phase = play(clip);
    finish();
    const WaveMeasure measured = toneOf(phase);
    EXPECT_NEAR(measured.peakFrequency, 440.0, 1.0);
    EXPECT_GT(measured.amplitude, 0.2);
    destroyObject(clip);
    EXPECT_EQ(request->streamingReader, nullptr);
}

TEST_F(AudioClipDownloadTest, AClipStreamedWhileItDownloadsPlaysItsToneAlsoWithoutAnAnnouncedLength) {
    LoopbackHttpRoute unannounced = tone;
    unannounced.sendLength = false;
    server.setRoute("/stream.wav", tone);
    server.setRoute("/unannounced.wav", unannounced);
    startAudio();
    addListener();
    std::vector<uint32_t> phases;
    for (const char* path : {"/stream.wav", "/unannounced.wav"}) {
        SCOPED_TRACE(path);
        WebRequest* request = download(path);
        request->waitForCompletion();
        auto* clip = static_cast<AudioClipAsset*>(getAudioModule()->createClipFromRequestWithSettings(
            request, false, true, false, kSoundTypeUnknown));
        ASSERT_NE(clip, nullptr);
        ASSERT_NE(clip->sound, nullptr);
        EXPECT_TRUE(clip->isStream());
        phases.push_back(play(clip));
    }
    finish();
    for (const uint32_t phase : phases) {
        const WaveMeasure measured = toneOf(phase);
        EXPECT_NEAR(measured.peakFrequency, 440.0, 1.0) << phase;
        EXPECT_GT(measured.amplitude, 0.2) << phase;
    }
}

TEST_F(AudioClipDownloadTest, UnknownRefusedAndStreamedTrackerTypesAreRefusedWithAReport) {
    server.setRoute("/noise", tone);
    server.setRoute("/song.mp3", tone);
    server.setRoute("/song.xm", tone);
    startAudio();
    struct Case {
        const char* path;
        bool stream;
        const char* report;
    };
    for (const Case& c : {Case{"/noise", false, "is not known"}, Case{"/song.mp3", false, "not supported"},
                          Case{"/song.xm", true, "cannot play while it downloads"}}) {
        SCOPED_TRACE(c.path);
        ReportCapture reports;
        WebRequest* request = download(c.path);
        EXPECT_EQ(getAudioModule()->createClipFromRequestWithSettings(request, false, c.stream, false,
                                                                      kSoundTypeUnknown),
                  nullptr);
        EXPECT_TRUE(reports.contains(c.report));
    }
    // A type named by the caller stands for the extension.
    WebRequest* named = download("/noise");
    named->waitForCompletion();
    auto* clip = static_cast<AudioClipAsset*>(
        getAudioModule()->createClipFromRequestWithSettings(named, false, false, false, kSoundTypeWav));
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->pollReady());
    EXPECT_NE(clip->sound, nullptr);
}

} // namespace
} // namespace vireo::test
