// Streamed sounds: the mix of a stream, refilled from its codec while it plays, equals the mix of the same
// file loaded whole, sample for sample, so no refill leaves a gap or repeats frames. Files are made by
// outside encoders; sample banks wrap their MPEG frames or Vorbis packets.

#include "AudioEngineTestSystem.h"
#include "SampleBankWriter.h"
#include "support/OutsideAudioMedia.h"
#include "support/VorbisPackets.h"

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
    // When set, writes "f.bank" from what make made and gives its frames.
    uint32_t (*bank)(const OutsideAudioMedia& media) = nullptr;
};

// A 48000 Hz bank of one sub-sound of the format with the data, its length that of the decoded
// reference r.raw.
uint32_t streamWriteBank(const OutsideAudioMedia& media, int32_t format, uint32_t channelCode,
                         std::vector<uint8_t> data, std::vector<BankChunkSpec> chunks) {
    NewBankSubsound s;
    s.rateCode = 9;
    s.channelCode = channelCode;
    s.lengthPcm = uint32_t(media.bytes("r.raw").size() / (2 * (channelCode + 1)));
    s.data = std::move(data);
    s.chunks = std::move(chunks);
    NewBankSpec spec;
    spec.format = format;
    spec.subsounds = {s};
    media.write("f.bank", writeNewBank(spec));
    return s.lengthPcm;
}

uint32_t streamMpegBank(const OutsideAudioMedia& media) {
    return streamWriteBank(media, 11, 0, media.bytes("f.mp3"), {});
}

// Packets behind 20-byte headers, and a setup record carrying oggenc's setup.
uint32_t streamVorbisBank(const OutsideAudioMedia& media) {
    std::vector<std::vector<uint8_t>> packets = oggVorbisPackets(media.bytes("f.ogg"));
    if (packets.size() < 4)
        return 0;
    std::vector<uint8_t> data;
    for (size_t p = 3; p < packets.size(); ++p) {
        appendLe32(data, uint32_t(packets[p].size()));
        data.resize(data.size() + 16, 0);
        data.insert(data.end(), packets[p].begin(), packets[p].end());
    }
    BankChunkSpec setup{11, {}};
    for (uint32_t v : {0u, 0x5E7A0B02u, 0u, uint32_t(packets[2].size())})
        appendLe32(setup.payload, v);
    setup.payload.insert(setup.payload.end(), packets[2].begin(), packets[2].end());
    return streamWriteBank(media, 15, 1, data, {setup});
}

class StreamedSounds : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StreamedSounds, MixLikeTheWholeSampleAcrossRefills) {
    const StreamCase& c = GetParam();
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(c.make)) << c.make;
    const uint32_t frames = c.bank ? c.bank(media) : c.frames;
    ASSERT_GT(frames, 0u);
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
    size_t compared = c.loopMode ? whole.size() : kWavHeader + (frames - 2 * kTestBlock) * kFrameBytes;
    size_t firstDifference = 0;
    while (firstDifference < compared && whole[firstDifference] == streamed[firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, compared) << c.label << ": the mixes part at byte " << firstDifference;
    if (!c.loopMode) {
        size_t silentFrom = kWavHeader + (frames + 2 * kTestBlock) * kFrameBytes;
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
    {"mpeg bank",
     "sox -n -r 48000 -c 1 -b 16 -e signed m.wav synth 3 sine 440 sawtooth 37 vol 0.5 && ffmpeg -v error -i "
     "m.wav "
     "-c:a libmp3lame -write_xing 0 -id3v2_version 0 f.mp3 && ffmpeg -v error -i f.mp3 -f s16le r.raw",
     "f.bank", 0, 0, streamMpegBank},
    {"vorbis packet bank",
     "sox -n -r 48000 -c 2 -b 16 -e signed m.wav synth 3 sine 440 sine 220 vol 0.5 && oggenc -Q m.wav -o "
     "f.ogg "
     "&& oggdec -Q -R f.ogg -o r.raw",
     "f.bank", 0, 0, streamVorbisBank},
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
