// A sound's properties after creation: random ranges kept for negative values, the distance range and
// cone checked and clamped, the custom attenuation curve checked and used by 3D plays, the loop range in
// time units, the name from the data's title tag or the file name, tags counted and read, the loading
// state of samples and streams, the read position (a sample's end, a stream's decoding point) and system, the
// music controls of a module reached through the sound (refused for other sounds), and a second release while
// the first runs.

#include "AudioEngineTestSystem.h"
#include "support/OutsideAudioMedia.h"
#include "support/TrackerModuleWriter.h"

#include "audio-engine/AudioCodec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace vireo {
namespace {

using test::AudioTestSystem;

// Sets a sound's properties through the engine's static calls and reads them back through the
// matching getters, or from the sound and channel records where the effect shows there. The
// fixture supplies one engine and a short in-memory sine of 1000 samples, 16-bit mono at 48 kHz,
// whose length several expected values depend on. Tests that need a title, tags or music controls
// create further sounds from encoded files or a module built in memory. Out variables often start
// with a value the call should not return, so that an out left unwritten is noticed.
struct SoundProperties : testing::Test {
    AudioTestSystem engine;
    AudioEngineSound* sound = nullptr;
    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        sound = engine.makeSine(440.0, 0.5, 1000, kSoundModeMemoryBlock | kSoundModeRawData);
        ASSERT_NE(sound, nullptr);
    }
    // This runs before the engine member is destroyed, so the sound is released while its system
    // still exists.
    void TearDown() override { AudioEngineSound::release(sound); }
};

TEST_F(SoundProperties, RandomRangesKeepTheOldRangeForNegativeValues) {
    ASSERT_EQ(AudioEngineSound::setRandomRanges(sound, 100.0f, 0.5f, 0.25f), kAudioResultOk);
    // Zero counts as a new value and only negatives mean "keep": frequency stays 100, volume drops
    // from 0.5 to 0, and pan stays 0.25.
    ASSERT_EQ(AudioEngineSound::setRandomRanges(sound, -1.0f, 0.0f, -2.0f), kAudioResultOk);
    float frequency = -1, volume = -1, pan = -1;
    ASSERT_EQ(AudioEngineSound::getRandomRanges(sound, &frequency, &volume, &pan), kAudioResultOk);
    EXPECT_EQ(frequency, 100.0f);
    EXPECT_EQ(volume, 0.0f);
    EXPECT_EQ(pan, 0.25f);
}

TEST_F(SoundProperties, TheDistanceRangeIsCheckedAndTheConeClamped) {
    // A minimum above the maximum and a negative minimum are both refused, not swapped or clamped.
    EXPECT_EQ(AudioEngineSound::setDistanceRange(sound, 5.0f, 2.0f), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSound::setDistanceRange(sound, -1.0f, 2.0f), kAudioResultInvalidParameter);
    ASSERT_EQ(AudioEngineSound::setDistanceRange(sound, 2.0f, 30.0f), kAudioResultOk);
    float minimum = 0, maximum = 0;
    ASSERT_EQ(AudioEngineSound::getDistanceRange(sound, &minimum, &maximum), kAudioResultOk);
    EXPECT_EQ(minimum, 2.0f);
    EXPECT_EQ(maximum, 30.0f);
    // Unlike the distance range, values outside the cone's limits are accepted and pulled to the
    // nearest one: -10 becomes 0, 400 the full angle and 5000 the maximum volume.
    ASSERT_EQ(AudioEngineSound::setConeShape(sound, -10.0f, 400.0f, 5000.0f), kAudioResultOk);
    float inside = -1, outside = -1, level = -1;
    ASSERT_EQ(AudioEngineSound::getConeShape(sound, &inside, &outside, &level), kAudioResultOk);
    EXPECT_EQ(inside, 0.0f);
    EXPECT_EQ(outside, kFullConeAngle);
    EXPECT_EQ(level, kMaxVolume);
    // NaN compares false with either limit, so it has no nearest bound to be clamped to and is
    // refused.
    EXPECT_EQ(AudioEngineSound::setConeShape(sound, NAN, 90.0f, 1.0f), kAudioResultInvalidParameter);
}

TEST_F(SoundProperties, AttenuationCurvesAreCheckedBeforeTheyAreKept) {
    // Distance 10 appears twice. Distances have to rise from point to point, as a segment of zero
    // width has no slope to interpolate along.
    const AudioAttenuationPoint repeated[] = {{0, 1, 0}, {10, 0.5f, 0}, {10, 0, 0}};
    // The second point's gain of 1.5 is above full volume.
    const AudioAttenuationPoint loud[] = {{0, 1, 0}, {10, 1.5f, 0}};
    const AudioAttenuationPoint curve[] = {{0, 1, 0}, {10, 0.5f, 0}, {20, 0, 0}};
    EXPECT_EQ(AudioEngineSound::setAttenuationCurve(sound, repeated, 3), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSound::setAttenuationCurve(sound, loud, 2), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSound::setAttenuationCurve(sound, curve, -1), kAudioResultInvalidParameter);
    ASSERT_EQ(AudioEngineSound::setAttenuationCurve(sound, curve, 3), kAudioResultOk);
    const AudioAttenuationPoint* points = nullptr;
    int32_t count = 0;
    ASSERT_EQ(AudioEngineSound::getAttenuationCurve(sound, &points, &count), kAudioResultOk);
    // The getter returns the caller's own address, so the sound keeps a pointer and not a copy.
    // The array has to stay alive and unchanged for as long as the curve is in use.
    EXPECT_EQ(points, curve);
    EXPECT_EQ(count, 3);
}

// The curve (0, 1), (10, 0.5), (20, 0): 0.75 at 5, 0.25 at 15, 0 from 20 on; a play of the sound in 3D
// with custom attenuation gets those gains from its distance to the listener.
TEST_F(SoundProperties, AThreeDimensionalPlayFollowsTheSoundsCustomCurve) {
    const AudioAttenuationPoint curve[] = {{0, 1, 0}, {10, 0.5f, 0}, {20, 0, 0}};
    // The loop matters as much as the 3D flags. The sound has 1000 samples and an update mixes
    // 1024 frames, so without looping the play would run out before the later distances are tried.
    ASSERT_EQ(
        AudioEngineSound::setMode(sound, kSoundMode3d | kSoundModeCustomAttenuation | kSoundModeLoopNormal),
        kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::setAttenuationCurve(sound, curve, 3), kAudioResultOk);
    AudioEngineChannelHandle handle = 0;
    ASSERT_EQ(AudioEngineSystem::launchSound(engine.system, -1, sound, false, &handle), kAudioResultOk);
    AudioEngineChannel* channel = nullptr;
    ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
    const struct {
        float distance;
        float gain;
    } cases[] = {{5, 0.75f}, {15, 0.25f}, {0, 1.0f}, {25, 0.0f}, {20, 0.0f}};
    // The distances do not run in order: going from 15 back to 0 and from 25 to 20 shows that the
    // gain depends on the present distance alone.
    for (const auto& c : cases) {
        const float position[3] = {c.distance, 0, 0};
        ASSERT_EQ(AudioEngineChannel::setPlacement(handle, position, nullptr), kAudioResultOk);
        // The gain is read after an update, which works it out from the new placement.
        engine.updates(1);
        EXPECT_NEAR(channel->distanceGain, c.gain, 1e-5f) << c.distance;
    }
    // The play is stopped while the curve, a local array that the sound only points to, still
    // exists.
    AudioEngineChannel::stop(handle);
}

TEST(AttenuationCurve, GainsBetweenAndBeyondThePoints) {
    // The first point lies at distance 2 and not 0, so there is a stretch before the curve as well
    // as one beyond it.
    const AudioAttenuationPoint curve[] = {{2, 0.8f, 0}, {4, 0.4f, 0}, {8, 0.2f, 0}};
    // Nearer than the first point, its gain holds unchanged, with no extrapolation towards the
    // listener.
    EXPECT_FLOAT_EQ(audioCurveAttenuation(curve, 3, 1.0f), 0.8f);
    // Distance 3 is halfway from 2 to 4, so the gain is halfway from 0.8 to 0.4, which is 0.6.
    // Distance 6 is halfway along the next segment and gives 0.3.
    EXPECT_FLOAT_EQ(audioCurveAttenuation(curve, 3, 3.0f), 0.6f);
    EXPECT_FLOAT_EQ(audioCurveAttenuation(curve, 3, 6.0f), 0.3f);
    // Past the last point its gain of 0.2 holds. The sound does not fade to silence unless the
    // curve itself ends at 0.
    EXPECT_FLOAT_EQ(audioCurveAttenuation(curve, 3, 100.0f), 0.2f);
    // Without a curve there is no attenuation, and the gain is 1.
    EXPECT_FLOAT_EQ(audioCurveAttenuation(nullptr, 0, 3.0f), 1.0f);
}

TEST_F(SoundProperties, TheLoopRangeTakesEveryTimeUnitAndItsEndOfZeroIsTheLastSample) {
    // An end of zero stands for the last sample, 999. Both ends belong to the loop, so its length
    // is 1000.
    ASSERT_EQ(AudioEngineSound::setLoopRange(sound, 0, kPositionUnitSamples, 0, kPositionUnitSamples),
              kAudioResultOk);
    EXPECT_EQ(sound->loopStart, 0u);
    EXPECT_EQ(sound->loopLength, 1000u);
    // 16-bit mono: byte 200 is sample 100; 48 kHz: 10 ms is sample 480.
    ASSERT_EQ(AudioEngineSound::setLoopRange(sound, 200, kPositionUnitBytes, 10, kPositionUnitMilliseconds),
              kAudioResultOk);
    EXPECT_EQ(sound->loopStart, 100u);
    // The length counts both ends: 480 - 100 + 1 = 381.
    EXPECT_EQ(sound->loopLength, 381u);
    uint32_t start = 0, end = 0;
    // Each end is converted by its own unit. Sample 100 at 2 bytes a sample is byte 200, and the
    // end is rebuilt as 100 + 381 - 1 = 480.
    ASSERT_EQ(AudioEngineSound::getLoopRange(sound, &start, kPositionUnitBytes, &end, kPositionUnitSamples),
              kAudioResultOk);
    EXPECT_EQ(start, 200u);
    EXPECT_EQ(end, 480u);
    // A start past the end becomes 0; a start not below the end is refused; units beyond 1, 2, 4 are not.
    ASSERT_EQ(AudioEngineSound::setLoopRange(sound, 5000, kPositionUnitSamples, 500, kPositionUnitSamples),
              kAudioResultOk);
    // Sample 5000 lies beyond the 1000 the sound has, so the loop starts at 0 and the call still
    // succeeds.
    EXPECT_EQ(sound->loopStart, 0u);
    EXPECT_EQ(AudioEngineSound::setLoopRange(sound, 600, kPositionUnitSamples, 500, kPositionUnitSamples),
              kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSound::setLoopRange(sound, 0, kPositionUnitRawBytes, 500, kPositionUnitSamples),
              kAudioResultUnsupportedFormat);
    EXPECT_EQ(AudioEngineSound::getLoopRange(sound, &start, kPositionUnitSamples, &end, 8),
              kAudioResultUnsupportedFormat);
}

TEST_F(SoundProperties, ReadPositionSystemAndTheNameOfASoundWithoutOne) {
    ASSERT_EQ(AudioEngineSound::setReadPosition(sound, 321), kAudioResultOk);
    uint32_t position = 0;
    ASSERT_EQ(AudioEngineSound::getReadPosition(sound, &position), kAudioResultOk);
    EXPECT_EQ(position, 321u);
    AudioEngineSystem* owner = nullptr;
    ASSERT_EQ(AudioEngineSound::getSystem(sound, &owner), kAudioResultOk);
    EXPECT_EQ(owner, engine.system);
    EXPECT_EQ(AudioEngineSound::getSystem(sound, nullptr), kAudioResultInvalidParameter);
    // The buffer starts with text in it, so the empty string expected below proves that a
    // terminator was written for a sound without a name.
    char name[16] = "junk";
    ASSERT_EQ(AudioEngineSound::getName(sound, name, sizeof name), kAudioResultOk);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(AudioEngineSound::getName(sound, nullptr, 16), kAudioResultInvalidParameter);
    int32_t count = -1, updated = -1;
    ASSERT_EQ(AudioEngineSound::countTags(sound, &count, &updated), kAudioResultOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(updated, 0);
    AudioTagView view{};
    // A null tag name with index 0 asks for no tag in particular, and even that finds nothing
    // here.
    EXPECT_EQ(AudioEngineSound::readTag(sound, nullptr, 0, &view), kAudioResultNoTags);
    int32_t state = -1;
    uint32_t percent = 0;
    // Both flags start true because false is the expected answer.
    bool starving = true, busy = true;
    ASSERT_EQ(AudioEngineSound::getLoadingState(sound, &state, &percent, &starving, &busy), kAudioResultOk);
    EXPECT_EQ(state, kSoundLoadingReady);
    EXPECT_FALSE(starving);
    EXPECT_FALSE(busy);
}

TEST_F(SoundProperties, ASecondReleaseWhileTheFirstRunsIsRefused) {
    // The flag is set by hand to stand for a release already under way, which a single thread
    // could not otherwise catch in the middle.
    sound->stateFlags |= kSoundStateReleasing;
    EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultInvalidHandle);
    // Without clearing the flag, the teardown's release would be refused as well and the sound
    // would never be freed.
    sound->stateFlags &= ~kSoundStateReleasing;
}

TEST(SoundNames, TheNameIsTheDataTitleElseTheFileName) {
    test::OutsideAudioMedia media;
    // The test needs the sox and oggenc command-line tools and fails here if one cannot run. The
    // wave file has 0.2 s at 22050 Hz, 4410 samples, and a space in its name.
    ASSERT_TRUE(media.run("sox -n -r 22050 -c 1 -b 16 'ring tone.wav' synth 0.2 sine 440"));
    // The title and artist given here are the values looked up below. The title differs from the
    // file name, so it is clear which of the two a sound reports.
    ASSERT_TRUE(media.run("oggenc -Q -q 3 -t Bells -a Ringer -o titled.ogg 'ring tone.wav'"));
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    struct Case {
        const char* file;
        uint32_t mode;
        const char* name;
    } cases[] = {{"ring tone.wav", 0, "ring tone.wav"},
                 {"titled.ogg", 0, "Bells"},
                 {"titled.ogg", kSoundModeStream, "Bells"}};
    for (const Case& c : cases) {
        AudioSoundCreateInfo info;
        AudioEngineSound* sound = nullptr;
        ASSERT_EQ(
            AudioEngineSystem::createSound(engine.system, media.path(c.file).c_str(), c.mode, &info, &sound),
            kAudioResultOk)
            << c.file;
        char name[64] = {};
        ASSERT_EQ(AudioEngineSound::getName(sound, name, sizeof name), kAudioResultOk);
        EXPECT_STREQ(name, c.name) << c.file;
        // A short buffer takes what fits.
        char shortName[4] = {};
        ASSERT_EQ(AudioEngineSound::getName(sound, shortName, sizeof shortName), kAudioResultOk);
        // Four bytes hold three characters and the terminator, so "Bells" comes back as "Bel" and
        // the call still reports success.
        EXPECT_EQ(std::string(shortName), std::string(c.name).substr(0, 3));
        // A sample was read through to its end as it was made; a stream has decoded its first ring ahead
        // of playing, and its read position stands there.
        uint32_t position = 0, length = 0;
        ASSERT_EQ(AudioEngineSound::getReadPosition(sound, &position), kAudioResultOk);
        ASSERT_EQ(AudioEngineSound::getLength(sound, &length, kPositionUnitSamples), kAudioResultOk);
        if (c.mode & kSoundModeStream) {
            EXPECT_GT(position, 0u) << c.file;
            // The exact position depends on how far ahead the stream decodes, so only its bounds
            // are checked.
            EXPECT_LE(position, length) << c.file;
        } else {
            EXPECT_EQ(position, length) << c.file;
        }
        if (std::strcmp(c.file, "titled.ogg") == 0) {
            int32_t count = 0, updated = 0;
            ASSERT_EQ(AudioEngineSound::countTags(sound, &count, &updated), kAudioResultOk);
            // The title and the artist make two. The encoder may add tags of its own, hence a
            // lower bound.
            EXPECT_GE(count, 2);
            AudioTagView view{};
            ASSERT_EQ(AudioEngineSound::readTag(sound, "artist", 0, &view), kAudioResultOk);
            EXPECT_STREQ(static_cast<const char*>(view.data), "Ringer");
            EXPECT_EQ(AudioEngineSound::readTag(sound, "NOSUCHTAG", 0, &view), kAudioResultNoTags);
        }
        AudioEngineSound::release(sound);
    }
}

// Builds a tracker module in memory with one instrument, one sample and a single pattern cell that
// plays it. The loop length is taken from the generated data, so the loop spans the whole sample
// whatever its size.
std::vector<uint8_t> propertiesXmBytes() {
    test::XmSample sample;
    sample.data = test::trackerSine8(32, 64);
    sample.loopType = 1;
    sample.loopLength = uint32_t(sample.data.size());
    test::XmWriter writer;
    writer.addInstrument({sample});
    writer.setCell(0, 0, 0, test::XmCell{49, 1, 0, 0, 0});
    return writer.bytes();
}

TEST_F(SoundProperties, MusicControlsReachAModulesCodecAndAreRefusedForOtherSounds) {
    int32_t count = -1;
    float value = -1.0f;
    EXPECT_EQ(AudioEngineSound::getModuleChannelCount(sound, &count), kAudioResultUnsupportedFormat);
    // A refused getter still writes its out: the count goes from -1 to 0, and the tempo scale
    // below likewise.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(AudioEngineSound::getModuleTempoScale(sound, &value), kAudioResultUnsupportedFormat);
    EXPECT_EQ(value, 0.0f);
    EXPECT_EQ(AudioEngineSound::setModuleChannelVolume(sound, 0, 0.5f), kAudioResultUnsupportedFormat);

    std::vector<uint8_t> bytes = propertiesXmBytes();
    AudioSoundCreateInfo info;
    // A memory block does not carry its own size, so the length is passed in the create info. The
    // vector lives in the test body and outlasts the module released at its end.
    info.length = uint32_t(bytes.size());
    AudioEngineSound* module = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, bytes.data(),
                                             kSoundModeMemoryBlock | kSoundModeStream, &info, &module),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::getModuleChannelCount(module, &count), kAudioResultOk);
    EXPECT_GT(count, 0);
    ASSERT_EQ(AudioEngineSound::setModuleChannelVolume(module, 0, 0.5f), kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::getModuleChannelVolume(module, 0, &value), kAudioResultOk);
    EXPECT_FLOAT_EQ(value, 0.5f);
    // A scale out of range is clamped and not refused: 1000 reads back as the maximum, and 0
    // further down as the minimum.
    ASSERT_EQ(AudioEngineSound::setModuleTempoScale(module, 1000.0f), kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::getModuleTempoScale(module, &value), kAudioResultOk);
    EXPECT_FLOAT_EQ(value, kMaxModuleTempoScale);
    ASSERT_EQ(AudioEngineSound::setModuleTempoScale(module, 0.0f), kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::getModuleTempoScale(module, &value), kAudioResultOk);
    EXPECT_FLOAT_EQ(value, kMinModuleTempoScale);
    EXPECT_EQ(AudioEngineSound::getModuleTempoScale(module, nullptr), kAudioResultInvalidParameter);
    // A playing stream with its data flowing reports the playing state.
    AudioEngineChannelHandle handle = 0;
    ASSERT_EQ(AudioEngineSystem::launchSound(engine.system, -1, module, false, &handle), kAudioResultOk);
    int32_t state = -1;
    // The three outs that are not needed may be null; only the state is written.
    ASSERT_EQ(AudioEngineSound::getLoadingState(module, &state, nullptr, nullptr, nullptr), kAudioResultOk);
    EXPECT_EQ(state, kSoundLoadingPlaying);
    AudioEngineSound::release(module);
}

} // namespace
} // namespace vireo
