// Obstruction of a 3D play: the direct and reverb values, clamped to 0..1, lower the voice's level into its
// group by (1 - direct) x (1 - reverb) (measured on the group's mix), count in the play's audibility, reach
// a later play on the record only through the record, and are refused for 2D plays. On a system with the
// voice filter the obstruction narrows the band instead: the tones' levels follow the two-stage first-order
// low-pass at the cut-off the filter value gives (computed here), and no obstruction bypasses it. With the
// distance filter the voice's built-in high-pass opens with the source's share of the way from the
// channel's minimum to its maximum distance.
#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/effects/BuiltinEffects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

struct ObstructionCase {
    float direct;
    float reverb;
    float level; // of the unobstructed mix
    const char* name;
};

struct ObstructionFixture {
    AudioTestSystem engine;
    AudioEngineSound* sound = nullptr;
    AudioEngineChannelGroup* root = nullptr;

    ObstructionFixture() {
        AudioEngineSystem::getRootGroup(engine.system, &root);
        sound =
            engine.makeSine(1000.0, 0.5, 48000,
                            kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal | kSoundMode3d);
        std::vector<float> warm(512);
        AudioEngineChannelGroup::getOutputData(root, warm.data(), 512, 0);
    }
    ~ObstructionFixture() { AudioEngineSound::release(sound); }

    // The left speaker's peak over the newest 512 frames, once the level's ramp is behind.
    float peak() {
        engine.updates(2);
        std::vector<float> wave(512);
        AudioEngineChannelGroup::getOutputData(root, wave.data(), 512, 0);
        float most = 0.0f;
        for (float sample : wave)
            most = std::max(most, std::fabs(sample));
        return most;
    }
};

class ObstructionLevelTest : public ::testing::TestWithParam<ObstructionCase> {};

TEST_P(ObstructionLevelTest, TheMixCarriesTheShareBothPathsLetThrough) {
    ObstructionFixture fixture;
    ASSERT_EQ(fixture.engine.initResult, kAudioResultOk);
    AudioEngineChannelHandle handle = fixture.engine.play(fixture.sound);
    ASSERT_EQ(fixture.engine.lastResult, kAudioResultOk);
    const float open = fixture.peak();
    ASSERT_GT(open, 0.1f);
    ASSERT_EQ(AudioEngineChannel::setObstruction(handle, GetParam().direct, GetParam().reverb),
              kAudioResultOk);
    EXPECT_NEAR(fixture.peak(), open * GetParam().level, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Pairs, ObstructionLevelTest,
                         ::testing::Values(ObstructionCase{0.0f, 0.0f, 1.0f, "None"},
                                           ObstructionCase{0.5f, 0.0f, 0.5f, "HalfDirect"},
                                           ObstructionCase{0.5f, 0.5f, 0.25f, "HalfOfBoth"},
                                           ObstructionCase{2.0f, 0.0f, 0.0f, "AboveOneIsOne"},
                                           ObstructionCase{-3.0f, 0.0f, 1.0f, "BelowZeroIsZero"}),
                         [](const ::testing::TestParamInfo<ObstructionCase>& info) {
                             return info.param.name;
                         });

TEST(ObstructionTest, AFullyObstructedPlayIsInaudibleAndTheNextPlayOnItsVoiceIsNot) {
    ObstructionFixture fixture;
    ASSERT_EQ(fixture.engine.initResult, kAudioResultOk);
    AudioEngineChannelHandle handle = fixture.engine.play(fixture.sound);
    const float open = fixture.peak();
    ASSERT_EQ(AudioEngineChannel::setObstruction(handle, 1.0f, 0.0f), kAudioResultOk);
    AudioEngineChannel* channel = nullptr;
    ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
    float audible = -1.0f;
    ASSERT_EQ(channel->getAudibleGain(&audible, true), kAudioResultOk);
    EXPECT_EQ(audible, 0.0f);
    EXPECT_LT(fixture.peak(), 1e-4f);
    ASSERT_EQ(AudioEngineChannel::stop(handle), kAudioResultOk);
    fixture.engine.updates(2);
    // The voice is claimed again by a new play, which starts unobstructed.
    AudioEngineChannelHandle next = fixture.engine.play(fixture.sound);
    ASSERT_EQ(fixture.engine.lastResult, kAudioResultOk);
    EXPECT_NEAR(fixture.peak(), open, 0.01f);
    AudioEngineChannel::stop(next);
}

TEST(ObstructionTest, A2dPlayRefusesObstructionAndAStaleHandleIsInvalid) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* flat = engine.makeLoopingSine(1000.0, 0.5);
    AudioEngineChannelHandle handle = engine.play(flat);
    EXPECT_EQ(AudioEngineChannel::setObstruction(handle, 0.5f, 0.5f), kAudioResultNeeds3d);
    AudioEngineChannel::stop(handle);
    EXPECT_EQ(AudioEngineChannel::setObstruction(handle, 0.5f, 0.5f), kAudioResultInvalidHandle);
    AudioEngineSound::release(flat);
}

// Two stages of y += c (x - y), c = dt / (dt + RC), at a frequency: |c / (1 - (1 - c) e^-jw)|^2.
double twoStageLowPassGain(double cutoff, double frequency) {
    const double rc = 1.0 / (2.0 * M_PI * cutoff), dt = 1.0 / test::kTestRate;
    const double c = dt / (dt + rc);
    const double w = 2.0 * M_PI * frequency / test::kTestRate;
    const double stage = c / std::abs(1.0 - (1.0 - c) * std::polar(1.0, -w));
    return stage * stage;
}

TEST(OcclusionFilterTest, AnObstructionNarrowsTheBandInsteadOfLoweringTheLevel) {
    for (double frequency : {500.0, 8000.0}) {
        AudioTestSystem engine(kOutputTypeSilentUpdate, 8, nullptr, 2, kSampleFormatFloat,
                               kSystemInitOcclusionFilter);
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        AudioEngineChannelGroup* root = nullptr;
        AudioEngineSystem::getRootGroup(engine.system, &root);
        AudioEngineSound* sound =
            engine.makeSine(frequency, 0.5, 48000,
                            kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal | kSoundMode3d);
        // 480 frames hold whole periods of both tones.
        std::vector<float> wave(480);
        AudioEngineChannelGroup::getOutputData(root, wave.data(), 480, 0);
        auto rms = [&] {
            engine.updates(3);
            AudioEngineChannelGroup::getOutputData(root, wave.data(), 480, 0);
            double sum = 0.0;
            for (float sample : wave)
                sum += double(sample) * sample;
            return std::sqrt(sum / double(wave.size()));
        };
        AudioEngineChannelHandle handle = engine.play(sound);
        ASSERT_EQ(engine.lastResult, kAudioResultOk);
        const double open = rms();
        ASSERT_GT(open, 0.1);
        ASSERT_EQ(AudioEngineChannel::setObstruction(handle, 0.5f, 0.0f), kAudioResultOk);
        // Filter value 0.5: cut-off 0.25 x (maximum - minimum) + minimum.
        const double cutoff = 0.25 * (kVoiceFilterMaxCutoff - kVoiceFilterMinCutoff) + kVoiceFilterMinCutoff;
        EXPECT_NEAR(rms() / open, twoStageLowPassGain(cutoff, frequency), 0.01) << frequency << " Hz";
        ASSERT_EQ(AudioEngineChannel::setObstruction(handle, 0.0f, 0.0f), kAudioResultOk);
        EXPECT_NEAR(rms() / open, 1.0, 0.002) << frequency << " Hz, unobstructed";
        AudioEngineSound::release(sound);
    }
}

struct DistanceFilterCase {
    float distance;
    bool bypassed;
    float share; // of the way from the minimum to the maximum distance
};

TEST(DistanceFilterTest, TheHighPassFollowsTheShareOfTheWayBetweenTheChannelsDistances) {
    AudioTestSystem engine(kOutputTypeSilentUpdate, 8, nullptr, 2, kSampleFormatFloat,
                           kSystemInitDistanceFilter);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* sound = engine.makeSine(
        1000.0, 0.5, 48000, kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal | kSoundMode3d);
    AudioEngineChannelHandle handle = engine.play(sound);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::setDistanceRange(handle, 2.0f, 12.0f), kAudioResultOk);
    AudioEngineChannel* channel = nullptr;
    ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
    auto* voice = static_cast<SoftwareChannel*>(channel->voices[0]);
    ASSERT_NE(voice, nullptr);
    ASSERT_NE(voice->distanceFilterUnit, nullptr);
    EXPECT_EQ(voice->distanceFilterUnit->pluginRecord.type, kDspTypeSimpleHighPass);
    const DistanceFilterCase cases[] = {{1.0f, true, 0.0f},
                                        {2.0f, true, 0.0f},
                                        {7.0f, false, 0.5f},
                                        {9.5f, false, 0.75f},
                                        {40.0f, false, 1.0f}};
    for (const DistanceFilterCase& c : cases) {
        const float position[3] = {0.0f, 0.0f, c.distance};
        const float velocity[3] = {};
        ASSERT_EQ(AudioEngineChannel::setPlacement(handle, position, velocity), kAudioResultOk);
        engine.updates(1);
        const bool bypassed = (voice->distanceFilterUnit->flags & kDspFlagPassThrough) != 0;
        EXPECT_EQ(bypassed, c.bypassed) << c.distance;
        if (c.bypassed)
            continue;
        float cutoff = 0.0f;
        ASSERT_EQ(voice->distanceFilterUnit->getParameterValue(0, &cutoff, nullptr, 0), kAudioResultOk);
        const float expected = std::min(c.share * c.share * (kVoiceFilterMaxCutoff - kVoiceFilterMinCutoff) +
                                            kVoiceFilterMinCutoff,
                                        kVoiceFilterMaxCutoff);
        EXPECT_NEAR(cutoff, expected, expected * 1e-4f) << c.distance;
    }
    AudioEngineChannel::stop(handle);
    AudioEngineSound::release(sound);
}

} // namespace
} // namespace vireo
