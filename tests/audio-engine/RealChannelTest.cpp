// The real channels under every channel record: the base's mode groups, loop points, position units and
// play state with the pool's playing count; the reduction of a speaker mix and of a level-matrix column to
// a volume and a pan; the spatial channel's source angle; the emulated channel's clock, loops and end,
// the conditions of its record that hold the clock, and its unit standing for it in the group.

#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/RealChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace vireo {
namespace {

// A real channel that only records what the base's reductions hand to its volume and pan.
class ProbeChannel : public SpatialRealChannel {
public:
    AudioEngineResult moveToGroup(AudioEngineChannelGroup*, AudioEngineChannelGroup*, bool) override {
        return kAudioResultOk;
    }
    AudioEngineResult setupForUnit(DspUnit*) override { return kAudioResultOk; }
    AudioEngineResult setupForSound() override { return kAudioResultOk; }
    AudioEngineResult update(uint32_t) override { return kAudioResultOk; }
    AudioEngineResult setVolume(float value) override {
        volume = value;
        ++volumeCalls;
        return kAudioResultOk;
    }
    AudioEngineResult setFrequency(float) override { return kAudioResultOk; }
    AudioEngineResult setPan(float x, float y) override {
        panX = x;
        panY = y;
        ++panCalls;
        return kAudioResultOk;
    }
    AudioEngineResult isEmulated(bool* emulated) override {
        *emulated = false;
        return kAudioResultOk;
    }
    AudioEngineResult getHeadUnit(DspUnit** out) override {
        *out = nullptr;
        return kAudioResultNotConnected;
    }

    float volume = -1.0f;
    float panX = -9.0f;
    float panY = -9.0f;
    int32_t volumeCalls = 0;
    int32_t panCalls = 0;
};

// A probe with a parent record and a sound of its own on a real system (for the matrix's row stride).
struct RealChannelFixture : ::testing::Test {
    test::AudioTestSystem engine{kOutputTypeSilentUpdate, 8, nullptr, 6};
    AudioEngineChannel parent;
    AudioEngineSound sound;
    ProbeChannel channel;

    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        parent.system = engine.system;
        parent.volume = 0.5f;
        sound.format = kSampleFormatPcm16;
        sound.channels = 1;
        sound.defaultFrequency = 44100.0f;
        sound.lengthFrames = 88200;
        channel.initialize(0, engine.system, nullptr);
        channel.parentChannel = &parent;
        channel.sound = &sound;
    }
    void TearDown() override { parent.releaseLevelMatrix(); }
};

TEST_F(RealChannelFixture, SetModeChangesOnlyTheGroupsTheArgumentNames) {
    struct Case {
        uint32_t before;
        uint32_t given;
        uint32_t after;
    } cases[] = {
        // The first loop bit given wins: off before normal before bidirectional.
        {kSoundModeLoopBidirectional, 0x3, kSoundModeLoopOff},
        {kSoundModeLoopOff, 0x6, kSoundModeLoopNormal},
        // A group not named keeps its bits.
        {kSoundModeLoopNormal | kSoundModeInverseAttenuation, 0x0,
         kSoundModeLoopNormal | kSoundModeInverseAttenuation},
        // Attenuation: the first of inverse, linear, linear-squared, custom.
        {kSoundModeInverseAttenuation | kSoundModeLinearSquaredAttenuation, 0x200000 | 0x4000000, 0x200000},
        {0, kSoundModeCustomAttenuation, kSoundModeCustomAttenuation},
        // Head-relative before world-relative.
        {kSoundModeWorldRelative, kSoundModeHeadRelative | kSoundModeWorldRelative, kSoundModeHeadRelative},
        {kSoundModeHeadRelative, kSoundModeWorldRelative, kSoundModeWorldRelative},
        // The two top bits are written from every argument.
        {0x40000000u | 0x80000000u, 0x0, 0x0},
        {0x0, 0x80000000u, 0x80000000u},
        // A three-dimensional mode replaces a flat one, and a flat one replaces it again while there is a
        // parent record.
        {kSoundMode2d, kSoundMode3d, kSoundMode3d},
        {kSoundMode3d | kSoundModeLoopOff, kSoundMode2d, kSoundMode2d | kSoundModeLoopOff},
    };
    for (const Case& c : cases) {
        channel.mode = c.before;
        EXPECT_EQ(channel.setMode(c.given), kAudioResultOk);
        EXPECT_EQ(channel.mode, c.after) << std::hex << c.before << " given " << c.given;
    }
}

TEST_F(RealChannelFixture, TheTwoDimensionalSwitchResetsTheParentsPlacementFactorsAndNeedsAParent) {
    parent.distanceGain = parent.coneGain = parent.dopplerFactor = parent.extraGain = 0.25f;
    parent.distance = 7.0f;
    channel.mode = kSoundMode3d;
    channel.setMode(kSoundMode2d);
    EXPECT_EQ(channel.mode, kSoundMode2d);
    EXPECT_EQ(parent.distanceGain, 1.0f);
    EXPECT_EQ(parent.coneGain, 1.0f);
    EXPECT_EQ(parent.dopplerFactor, 1.0f);
    EXPECT_EQ(parent.extraGain, 1.0f);
    EXPECT_EQ(parent.distance, 0.0f);

    channel.parentChannel = nullptr;
    channel.mode = kSoundMode3d;
    channel.setMode(kSoundMode2d);
    EXPECT_EQ(channel.mode, kSoundMode3d);
}

TEST_F(RealChannelFixture, LoopPointsMustLieInsideTheSound) {
    const uint32_t length = sound.lengthFrames;
    struct Case {
        uint32_t start;
        uint32_t frames;
        AudioEngineResult result;
    } cases[] = {
        {length - 1, 1, kAudioResultOk},
        {0, length, kAudioResultOk},
        {length, 0, kAudioResultInvalidParameter},
        {0, length + 1, kAudioResultInvalidParameter},
        // A start and length whose 32-bit sum wraps below the length still lie outside.
        {10, 0xFFFFFFFFu, kAudioResultInvalidParameter},
    };
    for (const Case& c : cases) {
        channel.loopStart = 5;
        channel.loopLength = 6;
        EXPECT_EQ(channel.setLoopPoints(c.start, c.frames), c.result) << c.start << "+" << c.frames;
        EXPECT_EQ(channel.loopStart, c.result == kAudioResultOk ? c.start : 5u);
        EXPECT_EQ(channel.loopLength, c.result == kAudioResultOk ? c.frames : 6u);
    }
    channel.sound = nullptr;
    EXPECT_EQ(channel.setLoopPoints(0, 1), kAudioResultInvalidParameter);
}

TEST_F(RealChannelFixture, PositionsConvertByUnitAndStopAtTheSoundsLength) {
    struct Case {
        int32_t format;
        int32_t channels;
        uint32_t value;
        uint32_t unit;
        AudioEngineResult result;
        uint32_t frames;
    } cases[] = {
        {kSampleFormatPcm16, 1, 1000, kPositionUnitMilliseconds, kAudioResultOk, 44100},
        {kSampleFormatPcm16, 2, 400, kPositionUnitBytes, kAudioResultOk, 100},
        {kSampleFormatPcm16, 1, 500000, kPositionUnitSamples, kAudioResultOk, 88200},
        // 36 bytes of a 64-frame block format are one block.
        {7, 1, 36, kPositionUnitBytes, kAudioResultOk, 64},
        {6, 1, 8, kPositionUnitBytes, kAudioResultOk, 14},
        {0, 1, 400, kPositionUnitBytes, kAudioResultOk, 0},
        {kSampleFormatPcm16, 1, 10, 8, kAudioResultUnsupportedFormat, 77},
        {kSampleFormatPcm16, 1, 10, 0x20000, kAudioResultUnsupportedFormat, 77},
    };
    for (const Case& c : cases) {
        sound.format = c.format;
        sound.channels = c.channels;
        channel.position = 77;
        EXPECT_EQ(channel.setPosition(c.value, c.unit), c.result) << c.value << " unit " << c.unit;
        EXPECT_EQ(channel.position, c.frames) << c.value << " unit " << c.unit;
    }
    channel.sound = nullptr;
    channel.position = 3;
    EXPECT_EQ(channel.setPosition(10, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(channel.position, 3u);
}

TEST_F(RealChannelFixture, PositionsReadBackInEveryUnit) {
    struct Case {
        int32_t format;
        int32_t channels;
        uint32_t position;
        uint32_t unit;
        AudioEngineResult result;
        uint32_t value;
    } cases[] = {
        {kSampleFormatPcm16, 1, 44100, kPositionUnitMilliseconds, kAudioResultOk, 1000},
        {kSampleFormatPcm16, 2, 100, kPositionUnitBytes, kAudioResultOk, 400},
        {kSampleFormatPcm24, 1, 100, kPositionUnitBytes, kAudioResultOk, 300},
        {7, 1, 1, kPositionUnitBytes, kAudioResultOk, 36},
        {8, 2, 29, kPositionUnitBytes, kAudioResultOk, 64},
        {kSampleFormatPcm16, 1, 250, kPositionUnitSamples | kPositionUnitIgnoredFlag, kAudioResultOk, 250},
        // Formats without a byte rule write nothing.
        {13, 1, 250, kPositionUnitBytes, kAudioResultOk, 99},
        {kSampleFormatPcm16, 1, 250, 8, kAudioResultUnsupportedFormat, 99},
        // Units within a play list need one; in-memory sounds carry none.
        {kSampleFormatPcm16, 1, 250, 0x80000, kAudioResultInvalidParameter, 99},
        {kSampleFormatPcm16, 1, 250, 0x20000, kAudioResultInvalidParameter, 99},
    };
    for (const Case& c : cases) {
        sound.format = c.format;
        sound.channels = c.channels;
        channel.position = c.position;
        uint32_t value = 99;
        EXPECT_EQ(channel.getPosition(&value, c.unit), c.result) << c.position << " unit " << c.unit;
        EXPECT_EQ(value, c.value) << c.position << " unit " << c.unit;
    }
    EXPECT_EQ(channel.getPosition(nullptr, kPositionUnitSamples), kAudioResultInvalidParameter);
    channel.sound = nullptr;
    uint32_t value = 0;
    EXPECT_EQ(channel.getPosition(&value, kPositionUnitSamples), kAudioResultInvalidParameter);
}

TEST_F(RealChannelFixture, StartAndStopCountPlayingChannelsInThePoolOnce) {
    AudioVoicePool pool;
    channel.pool = &pool;
    channel.state = kVoiceFlagStarted | kVoiceFlagPaused | kVoiceFlagInUse;
    channel.position = 500;
    EXPECT_EQ(channel.start(), kAudioResultOk);
    EXPECT_EQ(channel.position, 0u);
    EXPECT_EQ(pool.playingCount, 1);
    bool playing = false;
    EXPECT_EQ(channel.isPlaying(&playing), kAudioResultOk);
    EXPECT_TRUE(playing);

    EXPECT_EQ(channel.stop(), kAudioResultOk);
    EXPECT_EQ(channel.state, kVoiceFlagStopped);
    EXPECT_EQ(pool.playingCount, 0);
    EXPECT_EQ(channel.isPlaying(&playing), kAudioResultOk);
    EXPECT_FALSE(playing);
    // A second stop does not count the channel off again.
    channel.stop();
    EXPECT_EQ(pool.playingCount, 0);

    channel.setPaused(true);
    bool paused = false;
    EXPECT_EQ(channel.getPaused(&paused), kAudioResultOk);
    EXPECT_TRUE(paused);
    channel.setPaused(false);
    EXPECT_EQ(channel.getPaused(&paused), kAudioResultOk);
    EXPECT_FALSE(paused);

    int32_t count = 0;
    channel.setLoopCount(3);
    EXPECT_EQ(channel.getLoopCount(&count), kAudioResultOk);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(channel.isPlaying(nullptr), kAudioResultInvalidParameter);
    EXPECT_EQ(channel.getPaused(nullptr), kAudioResultInvalidParameter);
    EXPECT_EQ(channel.getLoopCount(nullptr), kAudioResultInvalidParameter);
    EXPECT_EQ(channel.queryFlagDefault(nullptr), kAudioResultInvalidParameter);
    bool flag = true;
    EXPECT_EQ(channel.queryFlagDefault(&flag), kAudioResultOk);
    EXPECT_FALSE(flag);
}

TEST_F(RealChannelFixture, TheSpatialChannelForgetsItsSourceAngleAtEveryStart) {
    channel.sourceAngle = 120.0f;
    channel.start();
    EXPECT_EQ(channel.sourceAngle, 0.0f);
}

TEST_F(RealChannelFixture, ASpeakerMixReducesToAVolumeAndAPan) {
    constexpr float v = 0.5f;
    struct Case {
        int32_t channels;
        uint32_t speakerMask;
        int32_t subChannel;
        float levels[8];
        bool changes;
        float volume;
        float x;
        float y;
    } cases[] = {
        // A mono sound: the levels' sum and their balance.
        {1, 0, 0, {1, 0, 0, 0, 0, 0, 0, 0}, true, v, kPanMin, 1},
        {1, 0, 0, {1, 1, 0, 0, 0, 0, 0, 0}, true, 2 * v, 0, 1},
        {1, 0, 0, {0, 0, 0, 1, 0, 0, 0, 0}, true, v, 0, 0},
        {1, 0, 0, {0, 0, 0, 0, 0.5f, 0, 0, 0.25f}, true, 0.75f * v, -0.25f, -0.5f},
        // The sum is limited to the largest level; the balance to the pan range.
        {1, 0, 0, {900, 900, 0, 0, 0, 0, 0, 0}, true, 1000 * v, 0, 1},
        {1, 0, 0, {0, 3, 0, 0, 0, 3, 0, 3}, true, 9 * v, 1, 0},
        // One channel of a six-channel sound plays from its own speaker.
        {6, 0, 4, {1, 2, 3, 4, 5, 6, 7, 8}, true, 5 * v, kPanMin, kPanMin},
        {6, 0, 2, {1, 2, 3, 4, 5, 6, 7, 8}, true, 3 * v, 0, 1},
        {6, 0, 9, {1, 2, 3, 4, 5, 6, 7, 8}, false, 0, 0, 0},
        // Channels all to the centre, or in left-right pairs.
        {6, kSpeakerMaskAllCentre, 5, {1, 2, 3, 4, 5, 6, 7, 8}, true, 3 * v, 0, 1},
        {4, kSpeakerMaskStereoPairs, 2, {1, 2, 3, 4, 5, 6, 7, 8}, true, 1 * v, kPanMin, 1},
        {4, kSpeakerMaskStereoPairs, 3, {1, 2, 3, 4, 5, 6, 7, 8}, true, 2 * v, 1, 1},
        {4, kSpeakerMaskStereoPairs, -1, {1, 2, 3, 4, 5, 6, 7, 8}, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        sound.channels = c.channels;
        sound.speakerMask = c.speakerMask;
        channel.subChannelIndex = c.subChannel;
        channel.volumeCalls = channel.panCalls = 0;
        EXPECT_EQ(channel.setSpeakerMix(c.levels), kAudioResultOk);
        SCOPED_TRACE(::testing::Message() << c.channels << " channels, sub-channel " << c.subChannel);
        if (!c.changes) {
            EXPECT_EQ(channel.volumeCalls + channel.panCalls, 0);
            continue;
        }
        EXPECT_FLOAT_EQ(channel.volume, c.volume);
        EXPECT_FLOAT_EQ(channel.panX, c.x);
        EXPECT_FLOAT_EQ(channel.panY, c.y);
    }
    // A channel playing a DSP unit takes no speaker mix.
    channel.volumeCalls = 0;
    channel.dspSource = reinterpret_cast<DspUnit*>(&sound);
    const float levels[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(channel.setSpeakerMix(levels), kAudioResultOk);
    EXPECT_EQ(channel.volumeCalls, 0);
    channel.dspSource = nullptr;
}

TEST_F(RealChannelFixture, InputLevelsAreClampedIntoTheParentsMatrixAndApplyTheChannelsColumn) {
    const int32_t stride = engine.system->maxSourceChannels;
    ASSERT_GE(stride, 2);
    ASSERT_GE(engine.system->outputChannels, 6);
    channel.subChannelIndex = 1;
    const float front[2] = {-0.5f, 5000.0f};
    EXPECT_EQ(channel.setInputLevels(0, front, 2), kAudioResultOk);
    ASSERT_NE(parent.levelMatrix, nullptr);
    EXPECT_EQ(parent.levelMatrix[0], 0.0f);
    EXPECT_EQ(parent.levelMatrix[1], 1000.0f);
    // Column 1 holds only the front left: the full level, all to the front left.
    EXPECT_FLOAT_EQ(channel.volume, 1000.0f * parent.volume);
    EXPECT_FLOAT_EQ(channel.panX, kPanMin);
    EXPECT_FLOAT_EQ(channel.panY, 1.0f);

    // The right rear at 3 and the front left at 4 in column 1: norm 5, the pan their share.
    const float left[2] = {0.0f, 4.0f};
    const float rearRight[2] = {0.0f, 3.0f};
    channel.setInputLevels(0, left, 2);
    channel.setInputLevels(5, rearRight, 2);
    EXPECT_FLOAT_EQ(channel.volume, 5.0f * parent.volume);
    EXPECT_FLOAT_EQ(channel.panX, -0.8f + 0.6f);
    EXPECT_FLOAT_EQ(channel.panY, 0.8f - 0.6f);

    // A column with only the centre set has no norm: silent and in the middle.
    channel.subChannelIndex = 0;
    const float centre[1] = {1.0f};
    std::fill(parent.levelMatrix, parent.levelMatrix + engine.system->outputChannels * stride, 0.0f);
    EXPECT_EQ(channel.setInputLevels(2, centre, 1), kAudioResultOk);
    EXPECT_FLOAT_EQ(channel.volume, 0.0f);
    EXPECT_FLOAT_EQ(channel.panX, 0.0f);
    EXPECT_FLOAT_EQ(channel.panY, 0.0f);

    // Without a parent record nothing is stored or applied.
    channel.parentChannel = nullptr;
    channel.volumeCalls = 0;
    EXPECT_EQ(channel.setInputLevels(0, front, 2), kAudioResultOk);
    EXPECT_EQ(channel.applyLevels(1.0f), kAudioResultOk);
    EXPECT_EQ(channel.volumeCalls, 0);
}

// An emulated channel on a sound of the fixture's system, started as a record starts its channels.
struct EmulatedChannelFixture : ::testing::Test {
    test::AudioTestSystem engine;
    AudioEngineSound sound;
    EmulatedChannel channel;

    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        sound.format = kSampleFormatPcm16;
        sound.channels = 1;
        sound.defaultFrequency = 44100.0f;
        sound.lengthFrames = 44100;
        channel.initialize(0, engine.system, nullptr);
        channel.sound = &sound;
        channel.setFrequency(44100.0f);
    }
    void TearDown() override { channel.releaseVoice(); }
    void play(uint32_t mode, uint32_t loopStart, uint32_t loopLength, int32_t loops) {
        channel.mode = mode;
        channel.loopStart = loopStart;
        channel.loopLength = loopLength;
        channel.loopCount = loops;
        channel.start();
        channel.state |= kVoiceFlagStarted;
    }
    bool playing() {
        bool out = false;
        channel.isPlaying(&out);
        return out;
    }
};

TEST_F(EmulatedChannelFixture, TheClockAdvancesThePositionAndEndsAtTheSoundsLength) {
    play(kSoundModeLoopOff, 0, 0, -1);
    channel.update(10);
    EXPECT_EQ(channel.position, 441u);
    channel.setPaused(true);
    channel.update(10);
    EXPECT_EQ(channel.position, 441u);
    channel.setPaused(false);
    channel.update(990);
    EXPECT_EQ(channel.position, 44100u);
    EXPECT_FALSE(playing());
    channel.update(10);
    EXPECT_EQ(channel.position, 44100u);
    // A play held still by its mode keeps its place.
    play(kSoundModeLoopOff | kSoundModeTimeHeld, 0, 0, -1);
    channel.update(100);
    EXPECT_EQ(channel.position, 0u);
}

TEST_F(EmulatedChannelFixture, LoopsWrapTheClockAndEndWhenNoneAreLeft) {
    struct Step {
        uint32_t elapsedMs;
        uint32_t position;
        bool playing;
    };
    struct Case {
        const char* name;
        uint32_t mode;
        int32_t loops;
        float frequency;
        uint32_t startAt;
        Step steps[4];
    } cases[] = {
        // Frames 1000..1999 loop: 2205 frames in is 205 frames past the loop end, so 1205.
        {"normal, for ever",
         kSoundModeLoopNormal,
         -1,
         44100.0f,
         0,
         {{50, 1205, true}, {50, 1410, true}, {0, 1410, true}, {0, 1410, true}}},
        {"normal, once",
         kSoundModeLoopNormal,
         1,
         44100.0f,
         0,
         {{50, 1205, true}, {50, 2000, false}, {50, 2000, false}, {0, 2000, false}}},
        // Backwards: at the loop start it goes round to the loop end.
        {"normal, backwards",
         kSoundModeLoopNormal,
         -1,
         -44100.0f,
         1441,
         {{10, 2000, true}, {10, 1559, true}, {0, 1559, true}, {0, 1559, true}}},
        // A bounce turns the direction back from where the step began, at either end of the loop; once no
        // bounces are left the play goes on past the loop towards the sound's end.
        {"bidirectional",
         kSoundModeLoopBidirectional,
         2,
         44100.0f,
         1900,
         {{10, 1900, true}, {10, 1459, true}, {20, 1459, true}, {20, 2341, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        channel.setFrequency(c.frequency);
        play(c.mode, 1000, 1000, c.loops);
        channel.position = c.startAt;
        for (const Step& step : c.steps) {
            channel.update(step.elapsedMs);
            EXPECT_EQ(channel.position, step.position);
            EXPECT_EQ(playing(), step.playing);
        }
    }
}

TEST_F(EmulatedChannelFixture, ItReportsItselfEmulatedAndItsUnitIsItsHead) {
    bool emulated = false;
    EXPECT_EQ(channel.isEmulated(&emulated), kAudioResultOk);
    EXPECT_TRUE(emulated);
    EXPECT_EQ(channel.isEmulated(nullptr), kAudioResultInvalidParameter);
    DspUnit* head = nullptr;
    EXPECT_EQ(channel.getHeadUnit(&head), kAudioResultOk);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head, channel.unit);
    EXPECT_EQ(channel.getHeadUnit(nullptr), kAudioResultInvalidParameter);
    EXPECT_EQ(channel.minFrequency, -channel.maxFrequency);
}

TEST_F(EmulatedChannelFixture, ItsUnitJoinsTheGroupWhileItPlays) {
    DspUnit& groupHead = engine.system->rootGroup->headUnit;
    int32_t before = 0;
    ASSERT_EQ(groupHead.countInputs(&before, true), kAudioResultOk);
    play(kSoundModeLoopOff, 0, 0, -1);
    int32_t count = 0;
    ASSERT_EQ(groupHead.countInputs(&count, true), kAudioResultOk);
    EXPECT_EQ(count, before + 1);
    int32_t outputs = 0;
    ASSERT_EQ(channel.unit->countOutputs(&outputs, true), kAudioResultOk);
    EXPECT_EQ(outputs, 1);
    // A second start does not connect it twice.
    play(kSoundModeLoopOff, 0, 0, -1);
    ASSERT_EQ(groupHead.countInputs(&count, true), kAudioResultOk);
    EXPECT_EQ(count, before + 1);
    channel.stop();
    ASSERT_EQ(groupHead.countInputs(&count, true), kAudioResultOk);
    EXPECT_EQ(count, before);
}

TEST_F(EmulatedChannelFixture, ARecordHoldsTheClockWhileItsStartIsPendingOrScheduled) {
    AudioEngineChannel record;
    channel.parentChannel = &record;
    struct Case {
        const char* name;
        uint32_t flags;
        uint64_t startAhead; // frames past the mix clock; 0 for no scheduled start
        uint32_t position;
    } cases[] = {
        {"a plain record", 0, 0, 441},
        {"a pending start on an emulated voice", kChannelFlagEmulatedVoice, 0, 0},
        {"a record sent to an emulated voice", kChannelFlagEmulatedVoice | kChannelFlagVirtual, 0, 441},
        {"a start scheduled ahead", 0, 1000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        record.flags = c.flags;
        record.startClock = c.startAhead ? engine.system->mixClockNow() + c.startAhead : 0;
        play(kSoundModeLoopOff, 0, 0, -1);
        channel.update(10);
        EXPECT_EQ(channel.position, c.position);
        channel.stop();
    }
    channel.parentChannel = nullptr;
}

} // namespace
} // namespace vireo
