// The module player on the engine's channels: a note plays on its voice's engine channel under the
// module's group with the linear pan layout, on a real channel of the module's own pool that mixes into
// the music unit; it counts in that pool while it sounds and leaves it when its sample ends. Consecutive
// notes of a voice take its two real channels in turn, the old one stopping. The voices' channels stay out
// of the system's steal order and free list. A host's fixed memory pool bounds a module: one too large
// for it is refused with 43 and leaves the pool as it was, one that fits plays within it.
#include "AudioEngineTestSystem.h"
#include "ModulePlayback.h"
#include "support/TrackerModuleWriter.h"

#include "audio-engine/AudioOutput.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/PoolAllocator.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {
namespace {

using test::ModulePlayback;

// A MOD of one sine sample (looping or not) with notes at the given rows of channel 0.
std::vector<uint8_t> engineVoiceMod(bool looping, std::vector<int32_t> rows) {
    test::ModSample sample;
    sample.data = test::trackerSine8(32, 16);
    if (looping)
        sample.loopLengthWords = uint16_t(sample.data.size() / 2);
    test::ModWriter writer;
    writer.setSample(1, sample);
    for (int32_t row : rows)
        writer.setCell(0, row, 0, test::ModCell{428, 1, 0, 0});
    return writer.bytes();
}

TEST(ModuleEngineVoiceTest, ANotePlaysOnAnEngineChannelOfTheModulesOwnPoolUntilItsSampleEnds) {
    ModulePlayback playback(getModCodecDescription(), engineVoiceMod(false, {0}), kSoundModeStream);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    ModulePlayer* player = playback.player();
    ASSERT_NE(player->channelPool, nullptr);
    EXPECT_EQ(player->channelPool->getCount(), 2 * player->voiceCount);
    EXPECT_EQ(player->channelPool->playingCount, 0);

    const std::vector<int16_t> out = playback.render(test::kTickFrames);
    EXPECT_GT(test::toneAmplitude(out, 0, 100, 800, test::toneOfPeriod(1712)), 0.05);
    const ModuleVoice* voice = player->channels[0].voice;
    ASSERT_NE(voice, nullptr);
    const AudioEngineChannel& channel = voice->channel;
    ASSERT_TRUE(voice->hasEngineVoice());
    EXPECT_EQ(channel.voices[0], player->privateRealChannels[voice->realChannelIndex]);
    EXPECT_EQ(channel.voices[0]->sound, player->samples[0].sound);
    EXPECT_EQ(channel.channelGroup, &player->musicGroup);
    EXPECT_EQ(channel.speakerLayout, kModuleVoiceSpeakerLayout);
    EXPECT_EQ(player->musicGroup.outputUnit, player->musicDsp);
    EXPECT_EQ(player->musicDsp->inputCount, 1);
    EXPECT_EQ(player->channelPool->playingCount, 1);

    // 512 frames at 8363 Hz sound for about 2940 output frames; the reader ends with the block of source
    // frames the sample ended in, and the next tick after that lets the channel go.
    playback.render(2 * test::kRowFrames);
    EXPECT_FALSE(voice->hasEngineVoice());
    EXPECT_EQ(player->channelPool->playingCount, 0);
}

TEST(ModuleEngineVoiceTest, ConsecutiveNotesOfAVoiceTakeItsTwoRealChannelsInTurn) {
    ModulePlayback playback(getModCodecDescription(), engineVoiceMod(true, {0, 1, 2}), kSoundModeStream);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    ModulePlayer* player = playback.player();
    const int32_t count = player->voiceCount;
    std::vector<RealChannel*> taken;
    for (int32_t row = 0; row < 3; ++row) {
        playback.render(test::kRowFrames);
        const ModuleVoice* voice = player->channels[0].voice;
        ASSERT_NE(voice, nullptr);
        taken.push_back(voice->channel.voices[0]);
        // The old note's channel stopped: one channel of the pool sounds.
        EXPECT_EQ(player->channelPool->playingCount, 1) << row;
    }
    const int32_t first = player->channels[0].voice->realChannelIndex;
    EXPECT_EQ(taken[0], player->privateRealChannels[first]);
    EXPECT_EQ(taken[1], player->privateRealChannels[first + count]);
    EXPECT_EQ(taken[2], player->privateRealChannels[first]);
    EXPECT_TRUE(taken[1]->state & kVoiceFlagFree);
}

// The system steals the least audible record of its steal order, and hands out its free list's: a voice's
// channel in either would be taken over by the host's plays.
TEST(ModuleEngineVoiceTest, VoiceChannelsStayOutOfTheSystemsStealOrderAndFreeList) {
    test::AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    ModulePlayback playback(getModCodecDescription(), engineVoiceMod(false, {0, 1}), kSoundModeStream,
                            engine.system);
    ASSERT_EQ(playback.result(), kAudioResultOk);
    ModulePlayer* player = playback.player();
    auto inRing = [&](const AudioEngineListNode& ring) {
        int32_t found = 0;
        for (const AudioEngineListNode* node = ring.next; node != &ring; node = node->next)
            for (const ModuleVoice& voice : player->voices)
                found += node->owner == &voice.channel ? 1 : 0;
        return found;
    };
    // A note sounding, changing level, ending and the next one starting.
    for (int32_t i = 0; i < 14; ++i) {
        playback.render(test::kTickFrames);
        EXPECT_EQ(inRing(engine.system->priorityRing), 0) << i;
        EXPECT_EQ(inRing(engine.system->freeChannels), 0) << i;
    }
}

// ---- memory ----

// The region a host hands the engine: the test system takes about 600 KB of it.
alignas(256) uint8_t g_moduleRegion[4u << 20];

// An extended module of one looping sine sample of frames frames and patterns patterns of 256 empty rows
// on 32 channels (one byte a cell in the file, five once loaded).
std::vector<uint8_t> engineVoiceXm(uint32_t frames, int32_t patterns = 1) {
    test::XmSample sample;
    sample.data = test::trackerSine8(32, frames / 32);
    sample.loopType = 1;
    sample.loopLength = uint32_t(sample.data.size());
    test::XmWriter writer(patterns > 1 ? 32 : 4, patterns > 1 ? 256 : 64);
    writer.setLinear(false);
    writer.addInstrument({sample});
    writer.setCell(0, 0, 0, test::XmCell{49, 1, 0, 0, 0});
    std::vector<uint8_t> orders;
    for (int32_t p = 0; p < patterns; ++p)
        orders.push_back(uint8_t(p));
    writer.setOrders(orders);
    writer.ensurePattern(patterns - 1);
    return writer.bytes();
}

class ModuleMemoryTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(
            audioEngineInitializeMemory(g_moduleRegion, sizeof g_moduleRegion, nullptr, nullptr, nullptr, 0),
            kAudioResultOk);
    }
    void TearDown() override {
        EXPECT_EQ(audioEngineInitializeMemory(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFF),
                  kAudioResultOk);
    }
};

TEST_F(ModuleMemoryTest, AFixedPoolRefusesAModuleTooLargeForItAndPlaysOneThatFits) {
    test::AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    PoolAllocator* heap = audioEngineGlobals().memoryPool->regionHeap;
    ASSERT_NE(heap, nullptr);
    // The first play makes what the system keeps for later plays (its links, its depths' buffers).
    {
        ModulePlayback warm(getXmCodecDescription(), engineVoiceXm(1024), kSoundModeStream, engine.system);
        ASSERT_EQ(warm.result(), kAudioResultOk);
        warm.render(test::kRowFrames);
    }
    const size_t before = heap->freeBytes();
    struct TooLarge {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // Each file fits the pool; what its loader makes of it does not: 8 MB of cells, 4 MB of frames.
    const TooLarge tooLarge[] = {{"patterns", engineVoiceXm(1024, 200)}, {"sample", engineVoiceXm(2u << 20)}};
    for (const TooLarge& c : tooLarge) {
        ASSERT_LT(c.bytes.size(), before) << c.name;
        {
            ModulePlayback large(getXmCodecDescription(), c.bytes, kSoundModeStream, engine.system);
            EXPECT_EQ(large.result(), kAudioResultOutOfMemory) << c.name;
        }
        EXPECT_EQ(heap->freeBytes(), before) << c.name;
    }
    {
        ModulePlayback fits(getXmCodecDescription(), engineVoiceXm(1u << 16), kSoundModeStream,
                            engine.system);
        ASSERT_EQ(fits.result(), kAudioResultOk);
        const std::vector<int16_t> out = fits.render(test::kRowFrames);
        EXPECT_GT(test::toneAmplitude(out, 0, 1000, 4096, test::toneOfPeriod(1712)), 0.05);
        EXPECT_LT(heap->freeBytes(), before);
    }
    EXPECT_EQ(heap->freeBytes(), before);
}

} // namespace
} // namespace vireo
