// The module codecs' music controls as the engine reaches them: which words of the registered MOD, S3M,
// XM and IT descriptions carry them (the registry's copies, and each opened instance's copy of those);
// the channel count, channel level and speed callbacks answered and refused through an opened module's
// words; and the XM song as one channel made through its description's word, whose updates advance the
// song tick by tick unless it is paused, whose stop and start act on the player's voices and whose level
// scales the module's mix.
#include "AudioEngineTestSystem.h"
#include "ModulePlayback.h"
#include "support/TrackerModuleWriter.h"

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioPluginRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace vireo {
namespace {

using test::ModulePlayback;

// The registry's copy of the description of the codec of soundType (null when none is registered).
const CodecDescription* musicRegisteredCodec(AudioEngineSystem* system, int32_t soundType) {
    AudioPluginRegistry* registry = system->pluginRegistry;
    if (!registry)
        return nullptr;
    for (AudioEngineListNode* n = registry->codecs.next; n != &registry->codecs; n = n->next) {
        const CodecDescription* description =
            &n->ownerAs<AudioPluginEntry<AudioCodecDescription>>()->description;
        if (description->soundType == soundType)
            return description;
    }
    return nullptr;
}

// One looping sine note at the first row of channel 0, in each format.
std::vector<uint8_t> musicModBytes() {
    test::ModSample sample;
    sample.data = test::trackerSine8(32, 64);
    sample.volume = 64;
    sample.loopStartWords = 0;
    sample.loopLengthWords = uint16_t(sample.data.size() / 2);
    test::ModWriter writer;
    writer.setSample(1, sample);
    writer.setCell(0, 0, 0, test::ModCell{428, 1, 0, 0});
    return writer.bytes();
}

std::vector<uint8_t> musicS3mBytes() {
    test::S3mSample sample;
    sample.data = test::trackerSine8(32, 64);
    sample.loop = true;
    sample.loopEnd = uint32_t(sample.data.size());
    test::S3mWriter writer;
    writer.addSample(sample);
    test::S3mCell cell;
    cell.note = 0x40;
    cell.hasNote = true;
    cell.instrument = 1;
    writer.setCell(0, 0, 0, cell);
    return writer.bytes();
}

// Amiga periods, so the note plays at the clock over period 1712.
std::vector<uint8_t> musicXmBytes() {
    test::XmSample sample;
    sample.data = test::trackerSine8(32, 64);
    sample.loopType = 1;
    sample.loopLength = uint32_t(sample.data.size());
    test::XmWriter writer;
    writer.setLinear(false);
    writer.addInstrument({sample});
    writer.setCell(0, 0, 0, test::XmCell{49, 1, 0, 0, 0});
    return writer.bytes();
}

std::vector<uint8_t> musicItBytes() {
    test::ItSample sample;
    sample.data = test::trackerSine8(32, 64);
    sample.loop = true;
    sample.loopEnd = uint32_t(sample.data.size());
    test::ItWriter writer;
    writer.addSample(sample);
    writer.setCell(0, 0, 0, test::ItCell{60, 1, -1, 0, 0});
    return writer.bytes();
}

struct MusicFormatCase {
    const char* name;
    int32_t soundType;
    uint32_t priority;
    std::vector<uint8_t> (*bytes)();
    int32_t channels;
    // Only the XM codec offers the song as one channel, with the tick that channel drives.
    bool offersMusicChannel;
};

class ModuleMusicControlTest : public testing::TestWithParam<MusicFormatCase> {
protected:
    test::AudioTestSystem system;
};

TEST_P(ModuleMusicControlTest, RegisteredDescriptionAndEachInstancesCopyCarryTheMusicWords) {
    const MusicFormatCase& c = GetParam();
    ASSERT_EQ(system.initResult, kAudioResultOk);
    const CodecDescription* registered = musicRegisteredCodec(system.system, c.soundType);
    ASSERT_NE(registered, nullptr);
    EXPECT_EQ(registered->priority, c.priority);
    ModulePlayback playback(registered, c.bytes(), kSoundModeStream);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    const CodecDescription* copies[] = {registered, &playback.opened.codec->description};
    for (const CodecDescription* d : copies) {
        EXPECT_EQ(d->getLength, moduleGetLength);
        EXPECT_EQ(d->getPosition, moduleGetPosition);
        EXPECT_EQ(d->getMusicChannelCount, moduleGetChannelCount);
        EXPECT_EQ(d->setMusicChannelVolume, moduleSetChannelVolume);
        EXPECT_EQ(d->getMusicChannelVolume, moduleGetChannelVolume);
        EXPECT_EQ(d->setMusicSpeed, moduleSetSpeed);
        EXPECT_EQ(d->getMusicSpeed, moduleGetSpeed);
        EXPECT_EQ(d->getMusicChannel, c.offersMusicChannel ? moduleGetMusicChannel : nullptr);
        EXPECT_EQ(d->advanceMusicTick != nullptr, c.offersMusicChannel);
    }
}

TEST_P(ModuleMusicControlTest, MusicWordsOfAnOpenedModuleAnswerAndRefuseBadArguments) {
    const MusicFormatCase& c = GetParam();
    ASSERT_EQ(system.initResult, kAudioResultOk);
    const CodecDescription* registered = musicRegisteredCodec(system.system, c.soundType);
    ASSERT_NE(registered, nullptr);
    ModulePlayback playback(registered, c.bytes(), kSoundModeStream);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    const CodecDescription& words = playback.opened.codec->description;
    CodecState* state = &playback.opened.codec->state;

    int32_t count = 0;
    ASSERT_EQ(words.getMusicChannelCount(state, &count), kAudioResultOk);
    EXPECT_EQ(count, c.channels);
    EXPECT_EQ(words.getMusicChannelCount(state, nullptr), kAudioResultInvalidParameter);

    // The last channel and the ends of the level range are accepted.
    const int32_t last = count - 1;
    for (float level : {0.0f, 1.0f, 0.5f}) {
        ASSERT_EQ(words.setMusicChannelVolume(state, last, level), kAudioResultOk) << level;
        float got = -1.0f;
        ASSERT_EQ(words.getMusicChannelVolume(state, last, &got), kAudioResultOk);
        EXPECT_EQ(got, level);
    }
    const std::pair<int32_t, float> refusedSets[] = {{-1, 0.5f}, {count, 0.5f}, {0, -0.01f}, {0, 1.01f}};
    for (const auto& [channel, level] : refusedSets)
        EXPECT_EQ(words.setMusicChannelVolume(state, channel, level), kAudioResultInvalidParameter)
            << channel << " " << level;
    float got = -1.0f;
    EXPECT_EQ(words.getMusicChannelVolume(state, -1, &got), kAudioResultInvalidParameter);
    EXPECT_EQ(words.getMusicChannelVolume(state, count, &got), kAudioResultInvalidParameter);
    EXPECT_EQ(words.getMusicChannelVolume(state, 0, nullptr), kAudioResultInvalidParameter);
    // A refused level leaves the channel's level as it was.
    ASSERT_EQ(words.getMusicChannelVolume(state, last, &got), kAudioResultOk);
    EXPECT_EQ(got, 0.5f);

    // Twice the speed halves the tick.
    const int32_t tickFrames = playback.player()->samplesPerTick;
    ASSERT_EQ(words.setMusicSpeed(state, 2.0f), kAudioResultOk);
    float speed = 0.0f;
    ASSERT_EQ(words.getMusicSpeed(state, &speed), kAudioResultOk);
    EXPECT_EQ(speed, 2.0f);
    EXPECT_EQ(playback.player()->samplesPerTick, tickFrames / 2);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, ModuleMusicControlTest,
    testing::Values(MusicFormatCase{"mod", kCodecTypeMod, kModCodecPriority, musicModBytes, 4, false},
                    MusicFormatCase{"s3m", kCodecTypeS3m, kS3mCodecPriority, musicS3mBytes, 4, false},
                    MusicFormatCase{"xm", kCodecTypeXm, kXmCodecPriority, musicXmBytes, 4, true},
                    MusicFormatCase{"it", kCodecTypeIt, kItCodecPriority, musicItBytes, 64, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the XM song as one channel ----

int32_t musicPlayingVoices(const ModulePlayer& player) {
    int32_t playing = 0;
    for (const ModuleVoice& voice : player.voices)
        playing += voice.playing ? 1 : 0;
    return playing;
}

uint32_t musicSongRow(CodecInstance* codec) {
    uint32_t row = 0;
    EXPECT_EQ(codec->description.getPosition(&codec->state, &row, kPositionUnitModuleRow), kAudioResultOk);
    return row;
}

void musicUpdates(ModuleMusicChannel* music, int32_t times) {
    for (int32_t i = 0; i < times; ++i)
        ASSERT_EQ(music->update(0), kAudioResultOk);
}

TEST(ModuleMusicChannelTest, XmSongPlaysAsOneChannelMadeThroughItsDescription) {
    test::AudioTestSystem system;
    ASSERT_EQ(system.initResult, kAudioResultOk);
    const CodecDescription* registered = musicRegisteredCodec(system.system, kCodecTypeXm);
    ASSERT_NE(registered, nullptr);
    ModulePlayback playback(registered, musicXmBytes(), kSoundModeStream);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    CodecInstance* codec = playback.opened.codec;
    ModulePlayer* player = playback.player();

    EXPECT_EQ(codec->description.getMusicChannel(&codec->state, nullptr), kAudioResultInvalidParameter);
    RealChannel* made = nullptr;
    ASSERT_EQ(codec->description.getMusicChannel(&codec->state, &made), kAudioResultOk);
    ASSERT_EQ(made, &player->musicChannel);
    ModuleMusicChannel* music = &player->musicChannel;
    EXPECT_EQ(music->owner, player);
    EXPECT_TRUE(music->state & kVoiceFlagInUse);

    // The first update plays row 0 and its note; each further one is a tick, six to a row at speed 6.
    ASSERT_EQ(musicPlayingVoices(*player), 0);
    const uint32_t start = player->renderedSamples;
    musicUpdates(music, 1);
    EXPECT_EQ(musicPlayingVoices(*player), 1);
    EXPECT_EQ(player->tick, 1);
    musicUpdates(music, 5);
    EXPECT_EQ(musicSongRow(codec), 0u);
    EXPECT_EQ(player->tick, 0);
    musicUpdates(music, 1);
    EXPECT_EQ(musicSongRow(codec), 1u);
    EXPECT_EQ(player->renderedSamples, start + 7 * uint32_t(player->samplesPerTick));

    // Paused, the voice is held and updates leave the song where it is.
    ASSERT_EQ(music->setPaused(true), kAudioResultOk);
    EXPECT_TRUE(player->voices[0].paused);
    const uint32_t heldAt = player->renderedSamples;
    musicUpdates(music, 12);
    EXPECT_EQ(musicSongRow(codec), 1u);
    EXPECT_EQ(player->tick, 1);
    EXPECT_EQ(player->renderedSamples, heldAt);
    ASSERT_EQ(music->setPaused(false), kAudioResultOk);
    EXPECT_FALSE(player->voices[0].paused);
    musicUpdates(music, 1);
    EXPECT_EQ(player->tick, 2);

    // The level scales the module's whole mix (within what the windows' different phases of the tone give).
    const double tone = test::toneOfPeriod(1712);
    auto level = [&] { return test::toneAmplitude(playback.render(4800), 0, 0, 4800, tone); };
    // Each change of level (the note's start among them) ramps on the voice's link over its first frames:
    // the levels are measured past the ramps.
    auto settledLevel = [&] {
        playback.render(kDspRampFrames);
        return level();
    };
    const double full = settledLevel();
    ASSERT_GT(full, 0.05);
    ASSERT_EQ(music->setVolume(0.5f), kAudioResultOk);
    EXPECT_NEAR(settledLevel() / full, 0.5, 0.01);

    // Stop ends the song and its voices; start plays it from its first row at full level.
    ASSERT_EQ(music->stop(), kAudioResultOk);
    EXPECT_TRUE(player->songEnded);
    EXPECT_EQ(musicPlayingVoices(*player), 0);
    musicUpdates(music, 6);
    EXPECT_EQ(musicPlayingVoices(*player), 0);
    ASSERT_EQ(music->start(), kAudioResultOk);
    EXPECT_FALSE(player->songEnded);
    EXPECT_EQ(player->order, 0);
    EXPECT_EQ(musicSongRow(codec), 0u);
    musicUpdates(music, 1);
    EXPECT_EQ(musicPlayingVoices(*player), 1);
    EXPECT_NEAR(settledLevel() / full, 1.0, 0.01);
}

// Asking again for a channel in use hands out the same channel with what its user attached to it; once
// freed it is made afresh.
TEST(ModuleMusicChannelTest, AChannelInUseIsHandedOutAgainAsItIs) {
    test::AudioTestSystem system;
    ASSERT_EQ(system.initResult, kAudioResultOk);
    const CodecDescription* registered = musicRegisteredCodec(system.system, kCodecTypeXm);
    ASSERT_NE(registered, nullptr);
    ModulePlayback playback(registered, musicXmBytes(), kSoundModeStream);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    CodecInstance* codec = playback.opened.codec;
    RealChannel* first = nullptr;
    ASSERT_EQ(codec->description.getMusicChannel(&codec->state, &first), kAudioResultOk);
    // What the engine sets on a real channel it plays through.
    first->system = system.system;
    first->loopCount = 3;
    first->state |= kVoiceFlagStarted;
    RealChannel* again = nullptr;
    ASSERT_EQ(codec->description.getMusicChannel(&codec->state, &again), kAudioResultOk);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->system, system.system);
    EXPECT_EQ(again->loopCount, 3);
    EXPECT_EQ(again->state & (kVoiceFlagStarted | kVoiceFlagInUse), kVoiceFlagStarted | kVoiceFlagInUse);

    again->state = kVoiceFlagFree;
    RealChannel* fresh = nullptr;
    ASSERT_EQ(codec->description.getMusicChannel(&codec->state, &fresh), kAudioResultOk);
    EXPECT_EQ(fresh, first);
    EXPECT_EQ(fresh->system, nullptr);
    EXPECT_EQ(fresh->loopCount, -1);
    EXPECT_TRUE(fresh->state & kVoiceFlagInUse);
}

} // namespace
} // namespace vireo
