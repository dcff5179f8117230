// Launching plays: stealing the least important record when every one plays, and DSP units played on a
// channel record like sounds, read through a resampling reader that follows the channel's frequency and
// loop.
#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioOutput.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/RealChannel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

// Two records and two looping plays leave none free, so the third play has to take one. A larger
// priority number means less important: 200 is given up before 10.
TEST(LaunchTest, WithEveryRecordPlayingTheLeastImportantIsStolen) {
    AudioTestSystem engine(kOutputTypeSilentUpdate, 2);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* sound = engine.makeLoopingSine(1000.0, 0.25);
    AudioEngineChannelHandle important = engine.play(sound);
    AudioEngineChannelHandle minor = engine.play(sound);
    ASSERT_EQ(AudioEngineChannel::setPriority(important, 10), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::setPriority(minor, 200), kAudioResultOk);
    engine.updates(1);
    AudioEngineChannelHandle newest = engine.play(sound);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    uint8_t playing = 0;
    // A handle whose record was taken answers with its own code, unlike a stopped play's, which
    // reads as an invalid handle.
    EXPECT_EQ(AudioEngineChannel::isPlaying(minor, &playing), kAudioResultChannelStolen);
    EXPECT_EQ(AudioEngineChannel::isPlaying(important, &playing), kAudioResultOk);
    EXPECT_EQ(playing, 1);
    EXPECT_EQ(AudioEngineChannel::isPlaying(newest, &playing), kAudioResultOk);
    AudioEngineSound::release(sound);
}

constexpr float kUnitLevel = 0.25f;

// Fills frames x outChannels interleaved samples with one level and counts its calls through
// userData, which must therefore point at an int32_t. The count shows whether the mix still pulls
// from the unit.
AudioEngineResult launchTestConstant(DspCallbackContext* context, float*, void* output, uint32_t frames,
                                     int32_t, int32_t outChannels) {
    float* out = static_cast<float*>(output);
    for (uint32_t i = 0; i < frames * uint32_t(outChannels); ++i)
        out[i] = kUnitLevel;
    ++*static_cast<int32_t*>(context->unit->pluginRecord.userData);
    return kAudioResultOk;
}

// Drives the output by hand into an interleaved stereo float block, so the system is opened with
// float samples and block holds two per frame. The callbacks count into reads, which has to
// outlive the unit.
struct UnitLaunch : testing::Test {
    AudioTestSystem engine{kOutputTypeSilentUpdate, 4, nullptr, 2, kSampleFormatFloat};
    DspUnit* unit = nullptr;
    int32_t reads = 0;
    std::vector<float> block = std::vector<float>(test::kTestBlock * 2);

    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        DspPluginRecord record;
        record.read = launchTestConstant;
        record.userData = &reads;
        ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &record, &unit), kAudioResultOk);
    }
    void TearDown() override {
        // Teardown also runs after a failed SetUp, when the unit may not have been made.
        if (unit)
            unit->release(true);
    }
    // Each pass overwrites block, so after several passes it holds the newest one alone.
    void mix(int32_t blocks) {
        for (int32_t i = 0; i < blocks; ++i)
            engine.system->output->mix(block.data(), test::kTestBlock);
    }
};

TEST_F(UnitLaunch, APlayedUnitIsHeardThroughTheChannelAndLetGoOfWhenItStops) {
    AudioEngineChannelHandle handle = 0;
    ASSERT_EQ(AudioEngineSystem::launchUnit(engine.system, -1, unit, false, &handle), kAudioResultOk);
    ASSERT_NE(handle, 0u);
    ASSERT_EQ(AudioEngineChannel::setVolume(handle, 0.5f), kAudioResultOk);
    mix(3);
    // Past the ramp-in: the unit's two channels at half volume, centred (balance 1 on each side).
    EXPECT_FLOAT_EQ(block[test::kTestBlock * 2 - 2], kUnitLevel * 0.5f);
    EXPECT_FLOAT_EQ(block[test::kTestBlock * 2 - 1], kUnitLevel * 0.5f);
    uint8_t playing = 0;
    EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultOk);
    EXPECT_EQ(playing, 1);
    ASSERT_EQ(AudioEngineChannel::stop(handle), kAudioResultOk);
    mix(2);
    // The two blocks mixed since the stop may still read the unit while the play winds down; from
    // here on the count must stand still.
    const int32_t readsAfterStop = reads;
    mix(2);
    EXPECT_EQ(reads, readsAfterStop);
    for (float sample : block)
        ASSERT_EQ(sample, 0.0f);
    // Stopping cuts the unit's connection but does not free the unit, which stays the fixture's to
    // release.
    EXPECT_EQ(unit->outputCount, 0);
    EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultInvalidHandle);
}

TEST_F(UnitLaunch, ARunningPlaysHandleRelaunchesOnItsRecordAndBadArgumentsAre37) {
    AudioEngineChannelHandle handle = 0;
    ASSERT_EQ(AudioEngineSystem::launchUnit(engine.system, -1, unit, false, &handle), kAudioResultOk);
    AudioEngineChannelHandle again = handle;
    // Index -2 takes the handle passed in as the play to reuse, so again has to hold a live handle
    // beforehand.
    ASSERT_EQ(AudioEngineSystem::launchUnit(engine.system, -2, unit, false, &again), kAudioResultOk);
    EXPECT_EQ(again, handle);
    // A non-zero marker tells a handle left alone from one cleared to 0.
    AudioEngineChannelHandle untouched = 1234;
    EXPECT_EQ(AudioEngineSystem::launchUnit(engine.system, -1, nullptr, false, &untouched),
              kAudioResultInvalidParameter);
    EXPECT_EQ(untouched, 1234u);
    AudioEngineChannelHandle out = 0;
    // With four records the indices run from 0 to 3, so 4 is the first one refused.
    EXPECT_EQ(AudioEngineSystem::launchUnit(engine.system, 4, unit, false, &out),
              kAudioResultInvalidParameter);
    EXPECT_EQ(out, 0u);
    mix(3);
    // The relaunch replaced the first play: two plays mixed together would give 0.5 here, not
    // 0.25.
    EXPECT_FLOAT_EQ(block[0], kUnitLevel);
}

// A unit whose frames count up: frame n of its output is n x kRampStep on every channel; a position sets
// the next frame's number.
constexpr float kRampStep = 1.0e-4f;
// The frame number carries over from one read to the next, so the ramp has no jump at a block's
// edge.
struct RampSource {
    uint32_t next = 0;
};
AudioEngineResult launchTestRamp(DspCallbackContext* context, float*, void* output, uint32_t frames, int32_t,
                                 int32_t outChannels) {
    auto* ramp = static_cast<RampSource*>(context->unit->pluginRecord.userData);
    float* out = static_cast<float*>(output);
    // The number advances once per frame, not per sample, so the channels of a frame agree: frame
    // 300 writes 0.03 to each.
    for (uint32_t f = 0; f < frames; ++f, ++ramp->next)
        for (int32_t c = 0; c < outChannels; ++c)
            *out++ = float(ramp->next) * kRampStep;
    return kAudioResultOk;
}
AudioEngineResult launchTestRampPosition(DspCallbackContext* context, uint32_t position) {
    static_cast<RampSource*>(context->unit->pluginRecord.userData)->next = position;
    return kAudioResultOk;
}

// Starts each test with the ramp unit already playing. The base's constant unit is created too but
// not launched, so block carries the ramp by itself.
struct RampLaunch : UnitLaunch {
    RampSource ramp;
    DspUnit* rampUnit = nullptr;
    AudioEngineChannelHandle handle = 0;

    void SetUp() override {
        UnitLaunch::SetUp();
        DspPluginRecord record;
        record.channels = 2;
        record.read = launchTestRamp;
        record.setPosition = launchTestRampPosition;
        record.userData = &ramp;
        ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &record, &rampUnit), kAudioResultOk);
        ASSERT_EQ(AudioEngineSystem::launchUnit(engine.system, -1, rampUnit, false, &handle), kAudioResultOk);
    }
    void TearDown() override {
        // The stop and two mixed blocks come before the release so that the channel can let go of
        // the unit first.
        AudioEngineChannel::stop(handle);
        mix(2);
        rampUnit->release(true);
        UnitLaunch::TearDown();
    }
    // The left channel's step from frame to frame over the last block mixed.
    float step() const {
        // Left samples sit at even indices, so these are frames 100 and 900. At the unit's own
        // rate they differ by 800 x 0.0001 = 0.08, which gives 0.0001 per frame; the long span
        // evens out rounding. The block must be longer than 900 frames and hold no loop jump
        // between them.
        const float first = block[2 * 100], last = block[2 * 900];
        return (last - first) / 800.0f;
    }
};

TEST_F(RampLaunch, APlayedUnitFollowsTheChannelsFrequency) {
    mix(3);
    EXPECT_NEAR(step(), kRampStep, 1e-7f);
    // Twice the output rate reads two of the unit's frames per frame mixed.
    ASSERT_EQ(AudioEngineChannel::setFrequency(handle, float(test::kTestRate) * 2.0f), kAudioResultOk);
    mix(3);
    EXPECT_NEAR(step(), 2.0f * kRampStep, 1e-7f);
    // At half rate 800 mixed frames cover 400 of the unit's, a rise of 0.04, or 0.00005 per frame.
    ASSERT_EQ(AudioEngineChannel::setFrequency(handle, float(test::kTestRate) / 2.0f), kAudioResultOk);
    mix(3);
    EXPECT_NEAR(step(), 0.5f * kRampStep, 1e-7f);
}

TEST_F(RampLaunch, APlayedUnitGoesBackToItsLoopStartWhileTheChannelLoops) {
    AudioEngineChannel* channel = nullptr;
    ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
    ASSERT_NE(channel->voices[0], nullptr);
    // Frames 300 to 499 of the unit, over and over.
    ASSERT_EQ(channel->voices[0]->setLoopPoints(300, 200), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::setMode(handle, kSoundModeLoopNormal), kAudioResultOk);
    // The unit begins at frame 0, so early output lies below the loop. By the sixth block a ramp
    // that had not looped would be far beyond frame 499.
    mix(6);
    for (uint32_t f = 0; f < test::kTestBlock; ++f) {
        const float value = block[2 * f];
        // Half a frame of slack at both ends, 0.02995 to 0.04995, absorbs float rounding yet still
        // catches a neighbouring frame, 299 or 500.
        ASSERT_GE(value, 299.5f * kRampStep) << f;
        ASSERT_LE(value, 499.5f * kRampStep) << f;
    }
}

} // namespace
} // namespace vireo
