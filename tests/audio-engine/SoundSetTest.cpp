// Sound sets: the audible limit at launch (refuse, start silent, steal), the fades that keep only the most
// audible plays of a set sounding, the playing count and the release that hands sounds to the master set.

#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioEngineSoundSet.h"

#include <gtest/gtest.h>

namespace vireo {
namespace {

using test::AudioTestSystem;

// Every test starts with one looping sound already moved into a set of its own. The tests write
// the set's limit, behaviour and fade time straight into its fields, then start plays and run the
// fade passes by hand, so elapsed time is the argument they pass and not the clock.
struct SoundSets : testing::Test {
    AudioTestSystem engine;
    AudioEngineSoundSet* set = nullptr;
    AudioEngineSound* sound = nullptr;

    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        ASSERT_EQ(AudioEngineSystem::createSoundSet(engine.system, "voices", &set), kAudioResultOk);
        // A looping sound does not run out, so a play counts against the limit until a test stops
        // it or it is stolen.
        sound = engine.makeLoopingSine(1000.0, 0.25);
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(AudioEngineSound::setSoundSet(sound, set), kAudioResultOk);
    }
    // The engine is a member of the fixture, so the system still exists when the sound is released
    // here.
    void TearDown() override { AudioEngineSound::release(sound); }

    // A failed check does not stop the test, and callers use the returned pointer at once, so pass
    // only a handle that is still valid.
    AudioEngineChannel* record(AudioEngineChannelHandle handle) {
        AudioEngineChannel* channel = nullptr;
        EXPECT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
        return channel;
    }
    // The volume is set after the play has started, so the set's limit is applied at launch before
    // this volume is known.
    AudioEngineChannelHandle playAt(float volume) {
        AudioEngineChannelHandle handle = engine.play(sound);
        EXPECT_EQ(engine.lastResult, kAudioResultOk);
        EXPECT_EQ(AudioEngineChannel::setVolume(handle, volume), kAudioResultOk);
        return handle;
    }
};

TEST_F(SoundSets, ANewSoundJoinsTheMasterSetAndAPlayMovesItsSetToTheActiveRing) {
    AudioEngineSound* other = engine.makeLoopingSine(500.0, 0.25);
    AudioEngineSoundSet* joined = nullptr;
    ASSERT_EQ(AudioEngineSound::getSoundSet(other, &joined), kAudioResultOk);
    EXPECT_EQ(joined, engine.system->rootSoundSet);
    EXPECT_EQ(AudioEngineSound::getSoundSet(other, nullptr), kAudioResultInvalidParameter);
    // A set without the mute behaviour leaves the active ring at the next fade pass.
    engine.system->updateSoundSetFades(0);
    EXPECT_TRUE(engine.system->activeSoundSets.isAlone());
    engine.play(sound);
    EXPECT_EQ(engine.system->activeSoundSets.next, &set->node);
    engine.system->updateSoundSetFades(0);
    EXPECT_TRUE(engine.system->activeSoundSets.isAlone());
    AudioEngineSound::release(other);
}

TEST_F(SoundSets, TheLimitRefusesAThirdPlayOrStartsItSilentOrStealsTheQuietestPlay) {
    set->maxAudible = 2;
    AudioEngineChannelHandle loud = playAt(1.0f);
    AudioEngineChannelHandle quiet = playAt(0.3f);
    AudioEngineChannelHandle refused = engine.play(sound);
    EXPECT_EQ(engine.lastResult, kAudioResultMaxPlaybacksReached);
    EXPECT_EQ(refused, 0u);

    // The behaviour is looked up at each launch, so changing it here affects the next play while
    // the two earlier ones go on.
    set->behaviour = kSoundSetBehaviourMute;
    AudioEngineChannelHandle silent = engine.play(sound);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    EXPECT_FLOAT_EQ(record(silent)->fadeLevel, 0.0f);
    // Left playing, this silent play would be the quietest of the set, and the steal below could
    // take it in place of the 0.3 one.
    AudioEngineChannel::stop(silent);

    set->behaviour = kSoundSetBehaviourSteal;
    // Read this before the steal, because afterwards the old handle only answers that its channel
    // was stolen.
    const int32_t quietIndex = record(quiet)->index;
    AudioEngineChannelHandle thief = engine.play(sound);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    EXPECT_EQ(record(thief)->index, quietIndex);
    uint8_t playing = 0;
    // A handle stands for one play, not for the channel: the thief now runs on the same index, yet
    // the old handle does not report the thief's state.
    EXPECT_EQ(AudioEngineChannel::isPlaying(quiet, &playing), kAudioResultChannelStolen);
    EXPECT_EQ(AudioEngineChannel::isPlaying(loud, &playing), kAudioResultOk);
    EXPECT_EQ(playing, 1);
}

TEST_F(SoundSets, OnlyTheMostAudiblePlaysSoundAndAFadedPlayComesBackWhenAnotherEnds) {
    set->maxAudible = 2;
    set->behaviour = kSoundSetBehaviourMute;
    // The fade time is in seconds and the passes take milliseconds, so a pass of 50 moves a level
    // by 50 / 100 = 0.5.
    set->fadeTime = 0.1f;
    AudioEngineChannelHandle first = playAt(1.0f);
    AudioEngineChannelHandle second = playAt(0.8f);
    AudioEngineChannelHandle third = playAt(0.5f);
    EXPECT_FLOAT_EQ(record(third)->fadeLevel, 0.0f);
    // The third grows louder than the second: they cross over in a tenth of a second.
    ASSERT_EQ(AudioEngineChannel::setVolume(third, 0.9f), kAudioResultOk);
    engine.system->updateSoundSetFades(50);
    EXPECT_FLOAT_EQ(record(third)->fadeLevel, 0.5f);
    EXPECT_FLOAT_EQ(record(second)->fadeLevel, 0.5f);
    EXPECT_TRUE(record(second)->fading);
    // 80 ms would move each level by 0.8, from 0.5 to 1.3 and -0.3; they stop at 1 and 0, and the
    // fading flag is cleared.
    engine.system->updateSoundSetFades(80);
    EXPECT_FLOAT_EQ(record(third)->fadeLevel, 1.0f);
    EXPECT_FLOAT_EQ(record(second)->fadeLevel, 0.0f);
    EXPECT_FALSE(record(second)->fading);
    float gain = -1.0f;
    // The gain is 0 although the volume is still 0.8, because the fade level scales it.
    ASSERT_EQ(record(second)->getAudibleGain(&gain, true), kAudioResultOk);
    EXPECT_FLOAT_EQ(gain, 0.0f);
    EXPECT_FLOAT_EQ(record(first)->fadeLevel, 1.0f);

    ASSERT_EQ(AudioEngineChannel::stop(first), kAudioResultOk);
    // With two plays left for a limit of two, the second fits again, and 100 ms is one whole fade
    // from 0 to 1.
    engine.system->updateSoundSetFades(100);
    EXPECT_FLOAT_EQ(record(second)->fadeLevel, 1.0f);
    EXPECT_FLOAT_EQ(record(third)->fadeLevel, 1.0f);
}

TEST_F(SoundSets, ThePlayingCountAddsThePlaysOfTheSetsSounds) {
    AudioEngineSound* other = engine.makeLoopingSine(500.0, 0.25);
    ASSERT_EQ(AudioEngineSound::setSoundSet(other, set), kAudioResultOk);
    engine.play(sound);
    engine.play(sound);
    engine.play(other);
    int32_t count = 0;
    // Two plays of one sound and one of the other make 3: the count covers the whole set, not a
    // single sound.
    ASSERT_EQ(set->getPlayingCount(&count), kAudioResultOk);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(set->getPlayingCount(nullptr), kAudioResultInvalidParameter);
    AudioEngineSound::release(other);
}

TEST_F(SoundSets, AReleasedSetHandsItsSoundsToTheMasterSetAndItsPlaysSoundAgain) {
    // The master set cannot be released, since it takes in the sounds of the sets that are.
    EXPECT_EQ(AudioEngineSoundSet::release(engine.system->rootSoundSet), kAudioResultInvalidHandle);
    set->maxAudible = 1;
    set->behaviour = kSoundSetBehaviourMute;
    playAt(1.0f);
    AudioEngineChannelHandle muted = playAt(0.5f);
    ASSERT_FLOAT_EQ(record(muted)->fadeLevel, 0.0f);
    ASSERT_EQ(AudioEngineSoundSet::release(set), kAudioResultOk);
    // The pointer must not be used after the release; TearDown needs only the sound.
    set = nullptr;
    AudioEngineSoundSet* joined = nullptr;
    AudioEngineSound::getSoundSet(sound, &joined);
    EXPECT_EQ(joined, engine.system->rootSoundSet);
    // No fade pass has run since the release, so the release itself restored the level; the gain
    // is then the volume alone, 0.5 * 1.
    EXPECT_FLOAT_EQ(record(muted)->fadeLevel, 1.0f);
    float gain = 0.0f;
    record(muted)->getAudibleGain(&gain, true);
    EXPECT_FLOAT_EQ(gain, 0.5f);
    // The master set has no limit: more plays start at full level.
    AudioEngineChannelHandle more = playAt(0.7f);
    EXPECT_FLOAT_EQ(record(more)->fadeLevel, 1.0f);
}

} // namespace
} // namespace vireo
