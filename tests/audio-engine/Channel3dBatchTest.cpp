// The batched 3D hand-off of many channels (AudioEngineChannel::apply3dBatch): each entry's values land on
// its play as the four setters would put them, a value a setter refuses (not finite, out of range; a share
// or spread angle not a number or infinite as well as one out of range) is left as it was while the entry's
// others still land, a paused play is left alone when the entry asks it, a stopped play answers 36 without
// touching the others, entries of two systems mixed in one batch (and a handle of no system) each reach
// their own system's play, and the call refuses null entries.

#include "AudioEngineTestSystem.h"

#include <gtest/gtest.h>

#include <limits>

namespace vireo {
namespace {

using test::AudioTestSystem;

// Each test gets a new fixture object, so engine, sound and plays are not shared between tests.
// The sound is 3D, the kind of play these values are for, and it loops, so a play doesn't run out
// by itself: the only play that has ended is one a test stops.
class Channel3dBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        sound =
            engine.makeSine(1000.0, 0.5, 48000,
                            kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal | kSoundMode3d);
        ASSERT_NE(sound, nullptr);
    }
    // Runs before the fixture's members are destroyed, so the sound is released while its engine
    // still exists.
    void TearDown() override { EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultOk); }

    // Fills an entry with numbers that tell entry, field and axis apart: base 5 gives position 5,
    // 6, 7 and velocity 50, 51, 52, so a swapped axis or a neighbour's value shows up. The numbers
    // used are exact in a float, which lets the tests compare with EXPECT_EQ. Cone axis, share and
    // spread angle are the same for every base.
    static AudioChannel3dValues valuesFor(AudioEngineChannelHandle handle, float base) {
        AudioChannel3dValues values;
        values.handle = handle;
        for (int k = 0; k < 3; ++k) {
            values.position[k] = base + static_cast<float>(k);
            values.velocity[k] = 10.0f * base + static_cast<float>(k);
        }
        values.coneAxis[0] = 1.0f, values.coneAxis[1] = 0.0f, values.coneAxis[2] = 0.0f;
        values.positionalShare = 0.25f;
        values.spreadAngle = 90.0f;
        values.sendPositionalShare = true;
        values.sendSpreadAngle = true;
        return values;
    }
    // Looks the play's record up through its handle, so the tests read what was stored in the
    // channel and not what the entry says. EXPECT and not ASSERT, because ASSERT can't be used in
    // a function that returns a value; a caller that goes on with the pointer in several checks
    // tests it for null first.
    static AudioEngineChannel* record(AudioEngineChannelHandle handle) {
        AudioEngineChannel* channel = nullptr;
        EXPECT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
        return channel;
    }

    AudioTestSystem engine;
    AudioEngineSound* sound = nullptr;
};

TEST_F(Channel3dBatchTest, EveryEntrysValuesLandOnItsOwnPlay) {
    const AudioEngineChannelHandle first = engine.play(sound);
    const AudioEngineChannelHandle second = engine.play(sound);
    AudioChannel3dValues values[2] = {valuesFor(first, 1.0f), valuesFor(second, 5.0f)};
    // The entry still carries 90 as its spread angle, but without the flag it must not be sent:
    // the second play stays at 0 while the first takes 90.
    values[1].sendSpreadAngle = false;
    ASSERT_EQ(AudioEngineChannel::apply3dBatch(values, 2), kAudioResultOk);
    for (int i = 0; i < 2; ++i) {
        const AudioEngineChannel* channel = record(values[i].handle);
        ASSERT_NE(channel, nullptr);
        // The array is output as well: the call writes result, applied and playing back into each
        // entry.
        EXPECT_EQ(values[i].result, kAudioResultOk);
        EXPECT_TRUE(values[i].applied);
        EXPECT_TRUE(values[i].playing);
        const float base = i == 0 ? 1.0f : 5.0f;
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(channel->position3d[k], base + static_cast<float>(k));
            EXPECT_EQ(channel->velocity3d[k], 10.0f * base + static_cast<float>(k));
        }
        EXPECT_EQ(channel->coneOrientation[0], 1.0f);
        EXPECT_EQ(channel->coneOrientation[2], 0.0f);
        EXPECT_EQ(channel->positionalShare, 0.25f);
    }
    EXPECT_EQ(record(first)->spread, 90.0f);
    EXPECT_EQ(record(second)->spread, 0.0f);
}

// The name has two uses: it becomes the test's name, so it must be unique and made of letters and
// digits, and the test body picks from it which value should have been kept.
struct RefusedValue {
    const char* name;
    void (*spoil)(AudioChannel3dValues&);
};

class Channel3dBatchRefusalTest : public Channel3dBatchTest,
                                  public ::testing::WithParamInterface<RefusedValue> {};

// The first batch gives the play known values that differ from those of the second, so a kept
// value can be told from one that landed.
TEST_P(Channel3dBatchRefusalTest, ARefusedValueIsKeptAndTheEntrysOthersStillLand) {
    const AudioEngineChannelHandle handle = engine.play(sound);
    AudioChannel3dValues before = valuesFor(handle, 1.0f);
    ASSERT_EQ(AudioEngineChannel::apply3dBatch(&before, 1), kAudioResultOk);
    AudioChannel3dValues values = valuesFor(handle, 2.0f);
    // Axis, share and angle have to be changed by hand, since valuesFor gives them alike for both
    // bases; otherwise keeping 0.25 and taking 0.25 would look the same.
    values.coneAxis[0] = 0.0f, values.coneAxis[2] = 1.0f;
    values.positionalShare = 0.75f;
    values.spreadAngle = 180.0f;
    // Copied before the spoiling, so that the expected values hold no NaN, which compares unequal
    // even to itself.
    AudioChannel3dValues expected = values;
    GetParam().spoil(values);
    ASSERT_EQ(AudioEngineChannel::apply3dBatch(&values, 1), kAudioResultOk);
    // A refused value does not fail its entry: the result is still OK.
    EXPECT_EQ(values.result, kAudioResultOk);
    const AudioEngineChannel* channel = record(handle);
    ASSERT_NE(channel, nullptr);
    // What was spoiled stays at the first batch's value; the rest is the second batch's.
    const std::string name = GetParam().name;
    // Position and velocity stand or fall together: a NaN in position[1] alone also keeps the old
    // velocity 10, 11, 12 instead of 20, 21, 22.
    const bool placementSpoiled = name == "Position" || name == "Velocity";
    const AudioChannel3dValues& position = placementSpoiled ? before : expected;
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(channel->position3d[k], position.position[k]);
        EXPECT_EQ(channel->velocity3d[k], position.velocity[k]);
        EXPECT_EQ(channel->coneOrientation[k], (name == "ConeAxis" ? before : expected).coneAxis[k]);
    }
    // rfind from position 0 is a prefix test, so "Share", "ShareNotANumber" and "ShareInfinite"
    // all count as the share's cases. A new case must start with the name of the value it spoils.
    const bool shareSpoiled = name.rfind("Share", 0) == 0;
    const bool spreadSpoiled = name.rfind("Spread", 0) == 0;
    EXPECT_EQ(channel->positionalShare, (shareSpoiled ? before : expected).positionalShare);
    EXPECT_EQ(channel->spread, (spreadSpoiled ? before : expected).spreadAngle);
}

INSTANTIATE_TEST_SUITE_P(
    Values, Channel3dBatchRefusalTest,
    ::testing::Values(RefusedValue{"Position",
                                   [](AudioChannel3dValues& v) {
                                       // One component is enough to refuse the whole vector, so x
                                       // and z must keep their old values too.
                                       v.position[1] = std::numeric_limits<float>::quiet_NaN();
                                   }},
                      RefusedValue{"Velocity",
                                   [](AudioChannel3dValues& v) {
                                       v.velocity[2] = std::numeric_limits<float>::infinity();
                                   }},
                      RefusedValue{"ConeAxis",
                                   [](AudioChannel3dValues& v) {
                                       v.coneAxis[0] = std::numeric_limits<float>::quiet_NaN();
                                   }},
                      RefusedValue{"Share", [](AudioChannel3dValues& v) { v.positionalShare = 1.5f; }},
                      RefusedValue{"ShareNotANumber",
                                   [](AudioChannel3dValues& v) {
                                       // NaN needs its own case beside 1.5: every ordered
                                       // comparison with it is false, so a check written as "below
                                       // 0 or above 1" would let it through.
                                       v.positionalShare = std::numeric_limits<float>::quiet_NaN();
                                   }},
                      RefusedValue{"ShareInfinite",
                                   [](AudioChannel3dValues& v) {
                                       v.positionalShare = std::numeric_limits<float>::infinity();
                                   }},
                      RefusedValue{"Spread", [](AudioChannel3dValues& v) { v.spreadAngle = 400.0f; }},
                      RefusedValue{"SpreadNotANumber",
                                   [](AudioChannel3dValues& v) {
                                       v.spreadAngle = std::numeric_limits<float>::quiet_NaN();
                                   }},
                      RefusedValue{"SpreadInfinite",
                                   [](AudioChannel3dValues& v) {
                                       v.spreadAngle = std::numeric_limits<float>::infinity();
                                   }}),
    [](const ::testing::TestParamInfo<RefusedValue>& info) { return std::string(info.param.name); });

TEST_F(Channel3dBatchTest, PausedAndStoppedPlaysAreToldApartFromThePlayingOnes) {
    const AudioEngineChannelHandle paused = engine.play(sound);
    const AudioEngineChannelHandle stopped = engine.play(sound);
    const AudioEngineChannelHandle playing = engine.play(sound);
    ASSERT_EQ(AudioEngineChannel::setPaused(paused, true), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::stop(stopped), kAudioResultOk);
    // The stopped play sits between the other two, so the entry after it shows that the batch goes
    // on past a bad handle.
    AudioChannel3dValues values[3] = {valuesFor(paused, 3.0f), valuesFor(stopped, 3.0f),
                                      valuesFor(playing, 3.0f)};
    values[0].skipPaused = true;
    ASSERT_EQ(AudioEngineChannel::apply3dBatch(values, 3), kAudioResultOk);
    EXPECT_EQ(values[0].result, kAudioResultOk);
    EXPECT_FALSE(values[0].applied);
    EXPECT_EQ(record(paused)->position3d[0], 0.0f);
    EXPECT_EQ(values[1].result, kAudioResultInvalidHandle);
    EXPECT_FALSE(values[1].applied);
    EXPECT_EQ(values[2].result, kAudioResultOk);
    EXPECT_TRUE(values[2].applied);
    EXPECT_EQ(record(playing)->position3d[0], 3.0f);
    // Asked without skipPaused, the paused play takes the values.
    values[0].skipPaused = false;
    // A count of 1 hands over the first entry alone.
    ASSERT_EQ(AudioEngineChannel::apply3dBatch(values, 1), kAudioResultOk);
    EXPECT_TRUE(values[0].applied);
    EXPECT_EQ(record(paused)->position3d[0], 3.0f);
}

TEST_F(Channel3dBatchTest, EntriesOfTwoSystemsEachReachTheirOwnSystemsPlay) {
    AudioTestSystem other;
    ASSERT_EQ(other.initResult, kAudioResultOk);
    AudioEngineSound* otherSound = other.makeSine(
        1000.0, 0.5, 48000, kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal | kSoundMode3d);
    ASSERT_NE(otherSound, nullptr);
    // The first play of each system takes the same record index: only the system tells them apart.
    const AudioEngineChannelHandle handles[] = {engine.play(sound), other.play(otherSound),
                                                engine.play(sound), other.play(otherSound)};
    ASSERT_EQ(channelHandleIndex(handles[0]), channelHandleIndex(handles[1]));
    AudioChannel3dValues values[5];
    for (int i = 0; i < 4; ++i) {
        values[i] = valuesFor(handles[i], static_cast<float>(i + 1));
    }
    // A handle whose system index names no system, after one of the other system's.
    constexpr uint32_t kNoSystem = 15;
    ASSERT_NE(channelHandleSystemIndex(handles[0]), kNoSystem);
    ASSERT_NE(channelHandleSystemIndex(handles[1]), kNoSystem);
    // Borrows the record index of the entry before it: a batch that went on using that entry's
    // system could reach handles[3]'s record, where position 4 is expected and not 9.
    values[4] = valuesFor(makeChannelHandle(kNoSystem, channelHandleIndex(handles[3]), 1), 9.0f);
    ASSERT_EQ(AudioEngineChannel::apply3dBatch(values, 5), kAudioResultOk);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(values[i].result, kAudioResultOk);
        EXPECT_TRUE(values[i].applied);
        const AudioEngineChannel* channel = record(handles[i]);
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->position3d[0], static_cast<float>(i + 1));
    }
    EXPECT_EQ(values[4].result, kAudioResultInvalidHandle);
    EXPECT_FALSE(values[4].applied);
    // Has to come before the end of the test, where the second system is destroyed.
    EXPECT_EQ(AudioEngineSound::release(otherSound), kAudioResultOk);
}

// Each refused call has one bad argument, so neither check can hide behind the other. With a count
// of 0 there is nothing to read, and null is accepted.
TEST_F(Channel3dBatchTest, NullEntriesOrANegativeCountAreRefused) {
    EXPECT_EQ(AudioEngineChannel::apply3dBatch(nullptr, 1), kAudioResultInvalidParameter);
    AudioChannel3dValues values;
    EXPECT_EQ(AudioEngineChannel::apply3dBatch(&values, -1), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineChannel::apply3dBatch(nullptr, 0), kAudioResultOk);
}

} // namespace
} // namespace vireo
