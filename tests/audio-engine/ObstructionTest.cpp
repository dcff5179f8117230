// Obstruction of a 3D play: the direct and reverb values, clamped to 0..1, lower the voice's level into its
// group by (1 - direct) x (1 - reverb) (measured on the group's mix), count in the play's audibility, reach
// a later play on the record only through the record, and are refused for 2D plays.
#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioEngineChannelGroup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
                                           ObstructionCase{-3.0f, 0.0f, 1.0f, "BelowZeroIsZero"},
                                           ObstructionCase{std::nanf(""), 0.25f, 0.75f, "NotANumberIsZero"}),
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

} // namespace
} // namespace vireo
