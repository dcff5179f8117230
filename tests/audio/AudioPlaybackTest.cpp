// A scene with sources, a listener, a filter and a reverb zone mixed into the WAV writer, the file checked
// by sox and by a Python DFT: the tone's frequency, the level falling with distance as the attenuation mode
// says, the pan following the source's side, the low-pass filter lowering the high band.
#include "AudioTestWorld.h"

#include "../support/OutsideAudioMedia.h"

namespace vireo::test {
namespace {

// Mixes tones through the engine into a WAV file, then measures that file to check frequency,
// distance gain, pan and low-pass filtering. Each test changes the source or filter, lets a few
// blocks pass, and keeps the value frames() returns as the start of a phase. finish() comes before
// any measuring, because the tools read the written file. Levels are compared between phases or
// channels of the same run, or held against loose bounds.
class AudioPlaybackTest : public AudioTestWorld {};

// Blocks mixed before a phase is measured (the engine's ramps and the listener's first placement), and
// the blocks of a phase.
constexpr int32_t kSettleBlocks = 4;
constexpr int32_t kPhaseBlocks = 24;
// Frames measured from a phase's start. With blocks of 1024 frames a phase holds 24 * 1024 =
// 24576, so the window ends well before the next change of the scene.
constexpr uint32_t kWindowFrames = 9600;

TEST_F(AudioPlaybackTest, ASineClipPlaysAtItsFrequencyAndAnOggClipToo) {
    OutsideAudioMedia media;
    // A missing tool fails the test here instead of skipping it.
    ASSERT_TRUE(OutsideAudioMedia::have("oggenc") && OutsideAudioMedia::have("sox"));
    ASSERT_TRUE(media.run("sox -n -r 48000 -c 1 -b 16 tone.wav synth 2 sine 660 vol 0.5"));
    ASSERT_TRUE(media.run("oggenc -Q -q 6 -o tone.ogg tone.wav"));
    const std::vector<uint8_t> ogg = media.bytes("tone.ogg");
    ASSERT_GT(ogg.size(), 100u);

    startAudio();
    addListener();
    AudioClipAsset* sine = makeClip(sineWavImage(440.0, 0.5, 1.0), kSoundTypeWav, false);
    AudioSourceComponent* source = playingSource(sine, {0.0f, 0.0f, 1.0f});
    frames(kSettleBlocks);
    const uint32_t sinePhase = frames(kPhaseBlocks);
    // The sine is stopped before the clip is swapped, and the Ogg tone has another pitch, so a
    // leftover 440 Hz tone could not pass for the second clip.
    source->stop(true);
    AudioClipAsset* oggClip = makeClip(ogg, kSoundTypeOggVorbis, false);
    source->setClip(oggClip);
    source->play(0.0);
    frames(kSettleBlocks);
    const uint32_t oggPhase = frames(kPhaseBlocks);
    finish();

    const WaveMeasure sineTone = waveMeasure(outputPath, sinePhase, kWindowFrames, 0, 440.0, 400, 480);
    EXPECT_NEAR(sineTone.peakFrequency, 440.0, 1.0);
    EXPECT_GT(sineTone.amplitude, 0.2);
    const SoxStat oggStat = soxStat(outputPath, oggPhase, kWindowFrames, 1);
    // sox gives only a rough estimate, hence the margin of 30 Hz; the DFT below narrows it to 1
    // Hz.
    EXPECT_NEAR(oggStat.roughFrequency, 660.0, 30.0);
    const WaveMeasure oggTone = waveMeasure(outputPath, oggPhase, kWindowFrames, 0, 660.0, 620, 700);
    EXPECT_NEAR(oggTone.peakFrequency, 660.0, 1.0);
    EXPECT_GT(oggTone.amplitude, 0.2);
}

} // namespace
} // namespace vireo::test

namespace vireo::test {
namespace {

// The amplitude of the 440 Hz tone in a phase's window of the left channel.
double toneAmplitude(const std::string& path, uint32_t phase, int channel = 0) {
    // Only the amplitude at 440 Hz is wanted, so the search range for a peak is left empty (1 to
    // 0).
    return waveMeasure(path, phase, kWindowFrames, channel, 440.0, 1, 0).amplitude;
}

TEST_F(AudioPlaybackTest, TheLevelFallsWithDistanceAsTheAttenuationModeSays) {
    struct Case {
        int32_t mode;
        float distance;
        // Expected level relative to the first case. Linear at 3.5 gives (11 - 3.5) / (11 - 1) =
        // 0.75; nearer than 1 the gain stays 1, and beyond 11 it stays 0.
        double gain;
    };
    // Near distance 1 and far distance 11: logarithmic is near / distance, linear falls to 0 at far.
    const Case cases[] = {
        {kAttenuationLogarithmic, 1.0f, 1.0},  {kAttenuationLogarithmic, 2.0f, 0.5},
        {kAttenuationLogarithmic, 4.0f, 0.25}, {kAttenuationLogarithmic, 8.0f, 0.125},
        {kAttenuationLogarithmic, 0.5f, 1.0},  {kAttenuationLinear, 1.0f, 1.0},
        {kAttenuationLinear, 3.5f, 0.75},      {kAttenuationLinear, 6.0f, 0.5},
        {kAttenuationLinear, 8.5f, 0.25},      {kAttenuationLinear, 20.0f, 0.0},
    };
    startAudio();
    addListener();
    AudioClipAsset* clip = makeClip(sineWavImage(440.0, 0.5, 1.0), kSoundTypeWav, true);
    AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 1.0f});
    // The source jumps between phases; a Doppler shift would move the tone off the 440 Hz being
    // measured.
    source->setDopplerAmount(0.0f);
    source->setNearDistance(1.0f);
    source->setFarDistance(11.0f);
    std::vector<uint32_t> phases;
    for (const Case& c : cases) {
        source->setAttenuationMode(c.mode);
        moveTo(source, {0.0f, 0.0f, c.distance});
        frames(kSettleBlocks);
        phases.push_back(frames(kPhaseBlocks));
    }
    finish();
    // The first case must keep a gain of 1, since every other phase is divided by it.
    const double reference = toneAmplitude(outputPath, phases[0]);
    ASSERT_GT(reference, 0.1);
    for (size_t i = 0; i < phases.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "mode " << cases[i].mode << " distance " << cases[i].distance);
        EXPECT_NEAR(toneAmplitude(outputPath, phases[i]) / reference, cases[i].gain, 0.02);
    }
}

TEST_F(AudioPlaybackTest, ThePanFollowsTheSourcesSideOfTheListener) {
    startAudio();
    addListener();
    AudioClipAsset* clip = makeClip(sineWavImage(440.0, 0.5, 1.0), kSoundTypeWav, true);
    AudioSourceComponent* source = playingSource(clip, {5.0f, 0.0f, 0.0f});
    source->setDopplerAmount(0.0f);
    // At 5 units the source lies inside the near distance, so attenuation stays out of the pan
    // levels.
    source->setNearDistance(10.0f);
    frames(kSettleBlocks);
    const uint32_t right = frames(kPhaseBlocks);
    moveTo(source, {-5.0f, 0.0f, 0.0f});
    frames(kSettleBlocks);
    const uint32_t left = frames(kPhaseBlocks);
    moveTo(source, {0.0f, 0.0f, 5.0f});
    frames(kSettleBlocks);
    const uint32_t ahead = frames(kPhaseBlocks);
    finish();
    EXPECT_GT(toneAmplitude(outputPath, right, 1), 0.2);
    EXPECT_LT(toneAmplitude(outputPath, right, 0), 0.02);
    EXPECT_GT(toneAmplitude(outputPath, left, 0), 0.2);
    EXPECT_LT(toneAmplitude(outputPath, left, 1), 0.02);
    const double aheadLeft = toneAmplitude(outputPath, ahead, 0);
    // Without this bound, two silent channels would count as balanced.
    EXPECT_GT(aheadLeft, 0.1);
    EXPECT_NEAR(toneAmplitude(outputPath, ahead, 1), aheadLeft, 0.01);
}

TEST_F(AudioPlaybackTest, ALowPassFilterLowersTheHighBand) {
    startAudio();
    addListener();
    AudioClipAsset* clip = makeClip(chordWavImage({300.0, 6000.0}, 0.3, 1.0), kSoundTypeWav, false);
    // A 2D clip at the listener's own position leaves the filter as the only difference between
    // the phases.
    AudioSourceComponent* source = playingSource(clip, {0.0f, 0.0f, 0.0f});
    auto* filter = addComponent<LowPassFilterComponent>(source->getEntity());
    filter->cutoffFrequency = 1000.0f;
    // The cutoff is written straight to the field, so it has to be applied explicitly.
    filter->applyParameters();
    frames(kSettleBlocks);
    const uint32_t filtered = frames(kPhaseBlocks);
    filter->setEnabled(false);
    frames(kSettleBlocks);
    const uint32_t plain = frames(kPhaseBlocks);
    finish();
    const double plainLow = waveMeasure(outputPath, plain, kWindowFrames, 0, 300.0, 1, 0).amplitude;
    const double plainHigh = waveMeasure(outputPath, plain, kWindowFrames, 0, 6000.0, 1, 0).amplitude;
    const double filteredLow = waveMeasure(outputPath, filtered, kWindowFrames, 0, 300.0, 1, 0).amplitude;
    const double filteredHigh = waveMeasure(outputPath, filtered, kWindowFrames, 0, 6000.0, 1, 0).amplitude;
    ASSERT_GT(plainLow, 0.1);
    // Both tones are made equally loud, so a ratio near 1 shows that the disabled filter no longer
    // colours the reference phase.
    EXPECT_NEAR(plainHigh / plainLow, 1.0, 0.1);
    EXPECT_GT(filteredLow / plainLow, 0.8);
    // A first-order roll-off from 1000 Hz would still leave about 0.16 at 6000 Hz, so this limit
    // demands a steeper filter.
    EXPECT_LT(filteredHigh / plainHigh, 0.1);
}

} // namespace
} // namespace vireo::test
