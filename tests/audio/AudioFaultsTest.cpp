// Bad input and faults the audio components must survive: a damaged clip (a clear report, a silent clip),
// a read of clip samples that starts past the sound, the load-time sound of a clip kept out of the stream
// pool, the DSP time before the engine runs, and a speaker mode the engine does not know.
#include "AudioTestWorld.h"

#include "../support/OutsideAudioMedia.h"
#include "../support/ReportCapture.h"

#include "core/memory/Allocator.h"
#include "core/memory/MemoryManager.h"

#include <array>

namespace vireo::test {
namespace {

class AudioFaultsTest : public AudioTestWorld {};

TEST_F(AudioFaultsTest, DamagedClipsAreReportedAndPlayAsSilence) {
    startAudio();
    addListener();
    std::vector<uint8_t> truncatedOgg = {'O', 'g', 'g', 'S', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3};
    std::vector<uint8_t> garbage(4000);
    for (size_t i = 0; i < garbage.size(); ++i) {
        garbage[i] = static_cast<uint8_t>((i * 131 + 7) & 0xff);
    }
    std::vector<uint8_t> badWav = sineWavImage(440.0, 0.5, 0.5);
    badWav.resize(30);
    struct Case {
        const char* name;
        const std::vector<uint8_t>* bytes;
        int32_t type;
    };
    const Case cases[] = {{"truncated Ogg", &truncatedOgg, kSoundTypeOggVorbis},
                          {"garbage as Ogg", &garbage, kSoundTypeOggVorbis},
                          {"truncated WAV", &badWav, kSoundTypeWav},
                          {"empty", &truncatedOgg, kSoundTypeWav}};
    std::vector<uint32_t> phases;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReportCapture reports;
        AudioClipAsset* clip = makeClip(*c.bytes, c.type, false);
        EXPECT_GE(reports.count(), 1u);
        EXPECT_EQ(clip->sound, nullptr);
        EXPECT_EQ(clip->getLengthSamples(), 0u);
        AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 1.0f});
        EXPECT_FALSE(source->isPlaying());
        std::array<float, 8> out{};
        out.fill(7.0f);
        clip->getData(out.data(), 2, 0);
        EXPECT_EQ(out[0], 7.0f);
        phases.push_back(frames(8));
    }
    finish();
    for (uint32_t phase : phases) {
        EXPECT_LT(soxStat(outputPath, phase, 8 * 1024, 1).maximum, 1e-6);
    }
}

TEST_F(AudioFaultsTest, AReadOfClipSamplesNeverLeavesTheSound) {
    startAudio();
    AudioClipAsset* clip = makeClip(sineWavImage(440.0, 0.5, 0.01), kSoundTypeWav, false);
    const uint32_t length = clip->getLengthSamples();
    ASSERT_EQ(length, 480u);
    std::array<float, 8> out{};
    {
        // Past the end: nothing is read, and the caller is told.
        ReportCapture reports;
        out.fill(7.0f);
        clip->getData(out.data(), 4, length + 1000);
        EXPECT_TRUE(reports.contains("past the end"));
        for (float value : out) {
            EXPECT_EQ(value, 7.0f);
        }
        clip->getData(out.data(), 4, 0xfffffff0u);
        EXPECT_EQ(out[0], 7.0f);
    }
    {
        // Across the end: the frames that exist, the rest untouched.
        ReportCapture reports;
        out.fill(7.0f);
        clip->getData(out.data(), 4, length - 2);
        EXPECT_GE(reports.count(), 1u);
        EXPECT_NE(out[0], 7.0f);
        EXPECT_LE(std::fabs(out[0]), 0.51f);
        EXPECT_NE(out[1], 7.0f);
        EXPECT_EQ(out[2], 7.0f);
        EXPECT_EQ(out[3], 7.0f);
    }
}

size_t audioBytesInUse() {
    size_t total = 0;
    for (MemoryLabel label : {kMemLabelAudioSamples, kMemLabelAudioStreams, kMemLabelAudioDsp}) {
        if (Allocator* allocator = getMemoryManager()->getAllocatorForLabel(label)) {
            total += allocator->allocatedBytes();
        }
    }
    return total;
}

TEST_F(AudioFaultsTest, AClipKeptOutOfTheStreamPoolLetsGoOfItsLoadTimeSound) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 48000 -c 1 -b 16 tone.wav synth 1 sine 500 vol 0.5"));
    ASSERT_TRUE(media.run("oggenc -Q -o tone.ogg tone.wav"));
    const std::vector<uint8_t> ogg = media.bytes("tone.ogg");
    startAudio();
    addListener();
    frames(2);
    auto* clip = static_cast<AudioClipAsset*>(
        produceObject(AudioClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
    clip->reset();
    AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 1.0f});
    source->stop(true);
    frames(2);
    // The first round fills the engine's own caches (decoder pools); the rounds after it must end where it
    // ended.
    size_t before = 0;
    for (int round = 0; round < 4; ++round) {
        ASSERT_TRUE(clip->setFromMemory(ogg.data(), static_cast<uint32_t>(ogg.size()), false, true,
                                        kClipLoadStream, false, kSoundTypeOggVorbis, kSampleFormatPcm16));
        source->setClip(clip);
        source->play(0.0);
        frames(4);
        EXPECT_TRUE(source->isPlaying());
        source->stop(true);
        frames(2);
        clip->releaseSounds();
        frames(2);
        if (round == 0) {
            before = audioBytesInUse();
        } else {
            EXPECT_EQ(audioBytesInUse(), before) << "round " << round;
        }
    }
}

TEST_F(AudioFaultsTest, TheDspTimeIsZeroBeforeTheEngineRuns) {
    EXPECT_EQ(manager->getOutputRate(), 0);
    EXPECT_EQ(manager->getDspTime(), 0.0);
    startAudio();
    frames(10);
    EXPECT_GT(manager->getDspTime(), 0.0);
    finish();
    EXPECT_EQ(manager->getDspTime(), 0.0);
}

TEST_F(AudioFaultsTest, ASpeakerModeTheEngineDoesNotKnowIsRefusedWithAReport) {
    startAudio();
    const int32_t active = manager->activeSpeakerMode;
    for (int32_t mode : {7, 8, -1, 1000}) {
        SCOPED_TRACE(mode);
        ReportCapture reports;
        manager->setSpeakerMode(mode);
        EXPECT_TRUE(reports.contains("not supported"));
        EXPECT_EQ(manager->activeSpeakerMode, active);
        EXPECT_NE(manager->requestedSpeakerMode, mode);
        EXPECT_NE(manager->system, nullptr);
    }
    // A stored mode 7 (read from settings) is refused when the engine starts: stereo is used.
    finish();
    manager->requestedSpeakerMode = 7;
    ReportCapture reports;
    manager->reinitialize();
    EXPECT_TRUE(reports.contains("not supported"));
    EXPECT_EQ(manager->activeSpeakerMode, kAudioSpeakerModeStereo);
    EXPECT_TRUE(manager->engineOpen);
}

} // namespace
} // namespace vireo::test
