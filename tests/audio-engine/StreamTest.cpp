// Streamed sounds: the mix of a stream, refilled from its codec while it plays, equals the mix of the same
// file loaded whole, sample for sample, so no refill leaves a gap or repeats frames.

#include "AudioEngineTestSystem.h"
#include "support/OutsideAudioMedia.h"

#include "audio-engine/AudioSoundStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace vireo::test {
namespace {

// Plays the file on a system that writes its mix to wavPath (the update runs the streams), for updates
// mix blocks, and gives back the file written.
std::vector<uint8_t> mixOfFile(const OutsideAudioMedia& media, const std::string& file, uint32_t mode,
                               int32_t updates, const char* out) {
    AudioEngineSystem* system = nullptr;
    EXPECT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    AudioEngineSystem::selectOutputPlugin(system, kOutputTypeWavWriter);
    AudioEngineSystem::setSpeakerLayout(system, 2);
    AudioEngineSystem::setMixFormat(system, kTestRate, kSampleFormatPcm16, 0, 0, 1);
    AudioEngineSystem::setMixBlock(system, kTestBlock, 4);
    std::string wavPath = media.path(out);
    EXPECT_EQ(
        AudioEngineSystem::init(system, 8, kSystemInitNoStreamThread, const_cast<char*>(wavPath.c_str())),
        kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* sound = nullptr;
    EXPECT_EQ(AudioEngineSystem::createSound(system, media.path(file).c_str(), mode, &info, &sound),
              kAudioResultOk);
    if (sound) {
        EXPECT_EQ(sound->stream != nullptr, (mode & kSoundModeStream) != 0);
        AudioEngineChannelHandle handle = 0;
        EXPECT_EQ(AudioEngineSystem::launchSound(system, -1, sound, false, &handle), kAudioResultOk);
        for (int32_t i = 0; i < updates; ++i)
            AudioEngineSystem::update(system);
        AudioEngineSound::release(sound);
    }
    AudioEngineSystem::release(system);
    return media.bytes(out);
}

struct StreamCase {
    const char* label;
    const char* make;
    const char* file;
    uint32_t loopMode;
    uint32_t frames; // of the file
};

class StreamedSounds : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamedSounds, MixLikeTheWholeSampleAcrossRefills) {
    const StreamCase& c = GetParam();
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(c.make)) << c.make;
    // Three seconds of sound against a ring of 16384 frames: the stream refills many times, and the
    // mix runs on past the end (or through the loop's turn).
    constexpr int32_t kUpdates = 180;
    std::vector<uint8_t> whole = mixOfFile(media, c.file, c.loopMode, kUpdates, "whole.wav");
    std::vector<uint8_t> streamed =
        mixOfFile(media, c.file, c.loopMode | kSoundModeStream, kUpdates, "streamed.wav");
    ASSERT_GT(whole.size(), size_t(kUpdates) * kTestBlock * 4);
    ASSERT_EQ(whole.size(), streamed.size());
    // A looping stream mixes like the looping sample throughout. A one-shot one up to its last two blocks
    // (the whole sample's voice ramps out as it reaches its end; the stream's plays on in silence), and
    // silence from two blocks after its end.
    constexpr size_t kWavHeader = 44;
    constexpr size_t kFrameBytes = 4;
    size_t compared = c.loopMode ? whole.size() : kWavHeader + (c.frames - 2 * kTestBlock) * kFrameBytes;
    size_t firstDifference = 0;
    while (firstDifference < compared && whole[firstDifference] == streamed[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, compared) << c.label << ": the mixes part at byte " << firstDifference;
    if (!c.loopMode) {
        size_t silentFrom = kWavHeader + (c.frames + 2 * kTestBlock) * kFrameBytes;
        ASSERT_LT(silentFrom, streamed.size());
        EXPECT_TRUE(std::all_of(streamed.begin() + long(silentFrom), streamed.end(), [](uint8_t b) {
            return b == 0;
        })) << c.label;
    }
}

const StreamCase kStreams[] = {
    {"wav", "sox -n -r 48000 -c 1 -b 16 -e signed f.wav synth 3 sine 440 sawtooth 37 vol 0.5", "f.wav", 0,
     144000},
    {"wav looping", "sox -n -r 48000 -c 2 -b 16 -e signed f.wav synth 1.3 sine 440 sine 330 vol 0.5", "f.wav",
     kSoundModeLoopNormal, 62400},
    {"ima adpcm",
     "sox -n -r 48000 -c 1 -b 16 -e signed m.wav synth 3 sine 440 vol 0.5 && sox m.wav -e ima-adpcm f.wav",
     "f.wav", 0, 144000},
    {"vorbis",
     "sox -n -r 48000 -c 2 -b 16 -e signed m.wav synth 3 sine 440 sine 220 vol 0.5 && oggenc -Q m.wav -o "
     "f.ogg",
     "f.ogg", 0, 144000},
    {"vorbis looping",
     "sox -n -r 48000 -c 2 -b 16 -e signed m.wav synth 1.1 sine 440 vol 0.5 && oggenc -Q m.wav -o f.ogg",
     "f.ogg", kSoundModeLoopNormal, 52800},
};

INSTANTIATE_TEST_SUITE_P(Files, StreamedSounds, ::testing::ValuesIn(kStreams), [](const auto& info) {
    std::string name = info.param.label;
    for (char& ch : name)
        if (ch == ' ')
            ch = '_';
    return name;
});

} // namespace
} // namespace vireo::test
