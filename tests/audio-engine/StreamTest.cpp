// Streamed sounds: the mix of a stream, refilled from its codec while it plays, equals the mix of the same
// file loaded whole, sample for sample, so no refill leaves a gap or repeats frames; a one-shot stream's
// play ends once it has played its last frame, and a stream played again starts from its start. Seeks move
// the codec: a stream seeked in milliseconds, frames or bytes mixes like the whole sample seeked alike and
// reports the same position; a seek past the end is refused. A codec failure while refilling ends the play
// and leaves the sound failed. On outputs whose voices take fewer channels than a stream has, the ring is
// split and each channel plays on a sub-channel of its own (two sub-channels, or stereo pairs, full left and
// right) and mixes like the whole file; a loop kind changed on the sound or the channel reaches a stream
// played whole from its ring; a stream of a sample bank plays a playlist of its sub-sounds like the
// sub-sounds loaded whole, reports its place within the entries and seeks to an entry, and its parts play
// only there. Files are made by outside encoders; sample banks wrap their MPEG frames or Vorbis packets.

#include "AudioEngineTestSystem.h"
#include "LoaderReports.h"
#include "SampleBankWriter.h"
#include "support/OutsideAudioMedia.h"
#include "support/VorbisPackets.h"

#include "audio-engine/AudioBackgroundLoader.h"
#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/AudioSoundStream.h"
#include "audio-engine/ChannelSplitSound.h"
#include "audio-engine/RealChannel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace vireo::test {
namespace {

// A case's label as a test name (spaces become underscores).
std::string streamCaseName(const char* label) {
    std::string name = label;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
}

// The first byte from which a and b differ, between from and to (to when they agree).
size_t streamFirstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t from,
                             size_t to) {
    while (from < to && a[from] == b[from])
        ++from;
    return from;
}

// Called before each update with its number; the last call (number updates) comes after the last update.
using StreamScenario = std::function<void(AudioEngineSystem* system, AudioEngineSound* sound,
                                          AudioEngineChannelHandle handle, int32_t update)>;

// A loop count, and the loop's first and last frame (none: the whole sound).
struct StreamLoop {
    int32_t repeat = -1;
    uint32_t first = 0;
    uint32_t last = 0;
};

// Output kinds of WAV writers whose voices play at most one, or two, channels of a sound: a stream of
// more channels keeps its ring split, one sub-channel per channel.
constexpr int32_t kMonoVoiceWavWriter = 61;
constexpr int32_t kStereoVoiceWavWriter = 62;

AudioEngineResult oneChannelPerVoice(OutputDriverState*, int32_t, int32_t, int32_t* limit) {
    *limit = 1;
    return kAudioResultOk;
}

AudioEngineResult twoChannelsPerVoice(OutputDriverState*, int32_t, int32_t, int32_t* limit) {
    *limit = 2;
    return kAudioResultOk;
}

// Selects the output kind, registering the limited WAV writers first (the built-in outputs are
// registered by the first selection).
void selectStreamOutput(AudioEngineSystem* system, int32_t kind) {
    EXPECT_EQ(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeWavWriter), kAudioResultOk);
    if (kind == kOutputTypeWavWriter)
        return;
    for (int32_t limited : {kMonoVoiceWavWriter, kStereoVoiceWavWriter}) {
        AudioOutputDescription description = *getWavWriterOutputDescription();
        description.outputType = limited;
        description.getVoiceChannelLimit =
            limited == kMonoVoiceWavWriter ? oneChannelPerVoice : twoChannelsPerVoice;
        EXPECT_EQ(system->pluginRegistry->registerOutput(&description, nullptr), kAudioResultOk);
    }
    EXPECT_EQ(AudioEngineSystem::selectOutputPlugin(system, kind), kAudioResultOk);
}

// How a mix is set up: the output kind, the sound (null: the file opened in the mode) and what is done to
// the sound before it plays.
struct StreamMixSetup {
    int32_t output = kOutputTypeWavWriter;
    std::function<AudioEngineSound*(AudioEngineSystem* system)> open;
    std::function<void(AudioEngineSound* sound)> prepare;
};

// Plays the file (with the loop) on a system that writes its mix to wavPath (the update runs the streams),
// for updates mix blocks, and gives back the file written.
std::vector<uint8_t> mixOfFile(const OutsideAudioMedia& media, const std::string& file, uint32_t mode,
                               int32_t updates, const char* out, const StreamScenario& scenario = {},
                               const StreamLoop& loop = {}, const StreamMixSetup& setup = {}) {
    AudioEngineSystem* system = nullptr;
    EXPECT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    selectStreamOutput(system, setup.output);
    AudioEngineSystem::setSpeakerLayout(system, 2);
    AudioEngineSystem::setMixFormat(system, kTestRate, kSampleFormatPcm16, 0, 0, 1);
    AudioEngineSystem::setMixBlock(system, kTestBlock, 4);
    std::string wavPath = media.path(out);
    EXPECT_EQ(
        AudioEngineSystem::init(system, 8, kSystemInitNoStreamThread, const_cast<char*>(wavPath.c_str())),
        kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* sound = nullptr;
    if (setup.open) {
        sound = setup.open(system);
    } else {
        EXPECT_EQ(AudioEngineSystem::createSound(system, media.path(file).c_str(), mode, &info, &sound),
                  kAudioResultOk);
    }
    if (sound) {
        if (!setup.open) {
            EXPECT_EQ(sound->stream != nullptr, (mode & kSoundModeStream) != 0);
        }
        if (setup.prepare)
            setup.prepare(sound);
        EXPECT_EQ(AudioEngineSound::setLoopRepeat(sound, loop.repeat), kAudioResultOk);
        if (loop.last > 0) {
            EXPECT_EQ(AudioEngineSound::setLoopPoints(sound, loop.first, loop.last), kAudioResultOk);
        }
        AudioEngineChannelHandle handle = 0;
        EXPECT_EQ(AudioEngineSystem::launchSound(system, -1, sound, false, &handle), kAudioResultOk);
        for (int32_t i = 0; i < updates; ++i) {
            if (scenario)
                scenario(system, sound, handle, i);
            AudioEngineSystem::update(system);
        }
        if (scenario)
            scenario(system, sound, handle, updates);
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
    // A looping stream plays on; a one-shot one's play has ended.
    auto playsOn = [&](AudioEngineSystem*, AudioEngineSound*, AudioEngineChannelHandle handle, int32_t at) {
        if (at < kUpdates)
            return;
        uint8_t playing = 0;
        EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing),
                  c.loopMode ? kAudioResultOk : kAudioResultInvalidHandle)
            << c.label;
    };
    std::vector<uint8_t> streamed =
        mixOfFile(media, c.file, c.loopMode | kSoundModeStream, kUpdates, "streamed.wav", playsOn);
    ASSERT_GT(whole.size(), size_t(kUpdates) * kTestBlock * 4);
    ASSERT_EQ(whole.size(), streamed.size());
    // A looping stream mixes like the looping sample throughout. A one-shot one up to its last two blocks
    // (the whole sample's voice ramps out as it reaches its end; the stream's plays on in silence), and
    // silence from two blocks after its end.
    constexpr size_t kWavHeader = 44;
    constexpr size_t kFrameBytes = 4;
    size_t compared = c.loopMode ? whole.size() : kWavHeader + (frames - 2 * kTestBlock) * kFrameBytes;
    const size_t firstDifference = streamFirstDifference(whole, streamed, 0, compared);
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
    // Short enough to lie whole in the ring: decoded once, then played (and looped) from the ring.
    {"short wav", "sox -n -r 48000 -c 1 -b 16 -e signed f.wav synth 0.1 sine 440 sawtooth 37 vol 0.5",
     "f.wav", 0, 4800},
    {"short wav looping", "sox -n -r 48000 -c 2 -b 16 -e signed f.wav synth 0.1 sine 440 sine 330 vol 0.5",
     "f.wav", kSoundModeLoopNormal, 4800},
    {"short vorbis looping",
     "sox -n -r 48000 -c 2 -b 16 -e signed m.wav synth 0.12 sine 440 vol 0.5 && oggenc -Q m.wav -o f.ogg",
     "f.ogg", kSoundModeLoopNormal, 5760},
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

INSTANTIATE_TEST_SUITE_P(Files, StreamedSounds, ::testing::ValuesIn(kStreams),
                         [](const auto& info) { return streamCaseName(info.param.label); });

// The offset of a RIFF file's data chunk (0 when it has none).
size_t streamDataChunk(const std::vector<uint8_t>& file) {
    for (size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = uint32_t(file[at + 4]) | uint32_t(file[at + 5]) << 8 |
                              uint32_t(file[at + 6]) << 16 | uint32_t(file[at + 7]) << 24;
        if (std::equal(file.begin() + long(at), file.begin() + long(at) + 4, "data"))
            return at + 8;
        at += 8 + size + (size & 1);
    }
    return 0;
}

// ---- seeks ----

struct StreamSeekCase {
    const char* label;
    uint32_t loopMode;
    uint32_t position;
    uint32_t unit;
    uint32_t frame; // where the seek lands
};

// Of a 44100 Hz mono stream, 1500 ms is frame 66150, as are its bytes; the looping stream turns after its
// seek.
const StreamSeekCase kStreamSeeks[] = {
    {"milliseconds", 0, 1500, kPositionUnitMilliseconds, 66150},
    {"frames", 0, 100000, kPositionUnitSamples, 100000},
    {"bytes", 0, 2 * 66150, kPositionUnitBytes, 66150},
    {"looping", kSoundModeLoopNormal, 100000, kPositionUnitSamples, 100000},
};

class StreamSeeks : public ::testing::TestWithParam<StreamSeekCase> {};

TEST_P(StreamSeeks, MoveTheCodecAndMixLikeTheWholeSampleSoughtAlike) {
    const StreamSeekCase& c = GetParam();
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 44100 -c 1 -b 16 -e signed f.wav synth 3 sine 440 sawtooth 37 vol 0.5"));
    constexpr int32_t kUpdates = 160;
    constexpr int32_t kSeekAt = 40;
    std::vector<uint32_t> told[2];
    auto seekAndTell = [&](int which) {
        return
            [&, which](AudioEngineSystem*, AudioEngineSound*, AudioEngineChannelHandle handle, int32_t at) {
                if (at == kSeekAt) {
                    ASSERT_EQ(AudioEngineChannel::seek(handle, c.position, c.unit), kAudioResultOk);
                    uint32_t frame = 0;
                    ASSERT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitSamples), kAudioResultOk);
                    EXPECT_EQ(frame, c.frame);
                }
                uint32_t ms = 0;
                if (at % 8 == 0 &&
                    AudioEngineChannel::tell(handle, &ms, kPositionUnitMilliseconds) == kAudioResultOk)
                    told[which].push_back(ms);
            };
    };
    std::vector<uint8_t> whole = mixOfFile(media, "f.wav", c.loopMode, kUpdates, "whole.wav", seekAndTell(0));
    std::vector<uint8_t> streamed =
        mixOfFile(media, "f.wav", c.loopMode | kSoundModeStream, kUpdates, "streamed.wav", seekAndTell(1));
    ASSERT_EQ(whole.size(), streamed.size());
    // The whole sample's voice ramps out at its end where the stream plays its last frames: the mixes are
    // compared up to two blocks before that.
    const uint32_t frames = 132300;
    const size_t data = streamDataChunk(whole);
    ASSERT_GT(data, 0u);
    const size_t end =
        c.loopMode ? whole.size()
                   : data + (size_t(kSeekAt) * kTestBlock + size_t(frames - c.frame) * kTestRate / 44100) * 4;
    const size_t compared = std::min(end, whole.size()) - 2 * kTestBlock * 4;
    const size_t firstDifference = streamFirstDifference(whole, streamed, data, compared);
    EXPECT_EQ(firstDifference, compared) << c.label;
    EXPECT_EQ(told[0], told[1]) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Units, StreamSeeks, ::testing::ValuesIn(kStreamSeeks),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(StreamSeek, PastTheEndOrInAnUnknownOrPlaylistUnitIsRefusedAndTheStreamPlaysOn) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 44100 -c 1 -b 16 -e signed f.wav synth 1 sine 440 vol 0.5"));
    mixOfFile(media, "f.wav", kSoundModeStream, 8, "streamed.wav",
              [](AudioEngineSystem*, AudioEngineSound*, AudioEngineChannelHandle handle, int32_t at) {
                  if (at != 4)
                      return;
                  EXPECT_EQ(AudioEngineChannel::seek(handle, 44100, kPositionUnitSamples),
                            kAudioResultPositionOutOfRange);
                  EXPECT_EQ(AudioEngineChannel::seek(handle, 0, kPositionUnitRawBytes),
                            kAudioResultUnsupportedFormat);
                  uint32_t frame = 0;
                  EXPECT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitRawBytes),
                            kAudioResultUnsupportedFormat);
                  // A stream plays no playlist: the units within an entry are refused both ways.
                  for (uint32_t unit : {0x10000u, 0x20000u, 0x40000u, 0x80000u, 0x100000u}) {
                      EXPECT_EQ(AudioEngineChannel::seek(handle, 0, unit), kAudioResultInvalidParameter)
                          << unit;
                      EXPECT_EQ(AudioEngineChannel::tell(handle, &frame, unit), kAudioResultInvalidParameter)
                          << unit;
                  }
                  ASSERT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitSamples), kAudioResultOk);
                  EXPECT_GT(frame, 0u);
                  uint8_t playing = 0;
                  EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultOk);
                  EXPECT_EQ(playing, 1);
              });
}

TEST(StreamReplay, AStreamPlayedAgainAfterItsEndPlaysFromItsStart) {
    OutsideAudioMedia media;
    ASSERT_TRUE(
        media.run("sox -n -r 48000 -c 1 -b 16 -e signed f.wav synth 0.5 sine 440 sawtooth 37 vol 0.5"));
    // 24000 frames: the first play has ended long before the second starts at block 40.
    constexpr int32_t kSecondAt = 40;
    std::vector<uint8_t> mix = mixOfFile(
        media, "f.wav", kSoundModeStream, 80, "streamed.wav",
        [](AudioEngineSystem* system, AudioEngineSound* sound, AudioEngineChannelHandle, int32_t at) {
            if (at != kSecondAt)
                return;
            AudioEngineChannelHandle again = 0;
            EXPECT_EQ(AudioEngineSystem::launchSound(system, -1, sound, false, &again), kAudioResultOk);
        });
    const size_t data = streamDataChunk(mix);
    ASSERT_GT(data, 0u);
    const size_t played = size_t(24000 - 2 * kTestBlock) * 4;
    const size_t second = data + size_t(kSecondAt) * kTestBlock * 4;
    ASSERT_LT(second + played, mix.size());
    size_t firstDifference = 0;
    while (firstDifference < played && mix[data + firstDifference] == mix[second + firstDifference])
        ++firstDifference;
    EXPECT_EQ(firstDifference, played) << "the plays part at frame " << firstDifference / 4;
    EXPECT_TRUE(std::any_of(mix.begin() + long(second), mix.begin() + long(second + played),
                            [](uint8_t b) { return b != 0; }));
}

// A system whose updates run the streams (no stream thread), and a stream of the file f.wav that make
// made; the sound goes with the fixture.
struct StreamOnSystem {
    OutsideAudioMedia media;
    AudioTestSystem test{kOutputTypeSilentUpdate,  8, nullptr, 2, kSampleFormatPcm16,
                         kSystemInitNoStreamThread};
    AudioEngineSound* sound = nullptr;

    ~StreamOnSystem() {
        if (sound)
            AudioEngineSound::release(sound);
    }
    // False (the test fails) when the file or the sound cannot be made.
    bool open(const char* make, uint32_t mode, const AudioSoundCreateInfo& info = {}) {
        EXPECT_EQ(test.initResult, kAudioResultOk);
        EXPECT_TRUE(media.run(make)) << make;
        EXPECT_EQ(
            AudioEngineSystem::createSound(test.system, media.path("f.wav").c_str(), mode, &info, &sound),
            kAudioResultOk);
        return test.initResult == kAudioResultOk && sound;
    }
    AudioEngineChannelHandle play() {
        AudioEngineChannelHandle handle = 0;
        EXPECT_EQ(AudioEngineSystem::launchSound(test.system, -1, sound, false, &handle), kAudioResultOk);
        return handle;
    }
};

// ---- loop counts ----

struct StreamLoopCountCase {
    const char* label;
    const char* make;
    uint32_t frames; // of the file, at 48000 Hz
    StreamLoop loop;
};

constexpr const char* kLoopSecond =
    "sox -n -r 48000 -c 1 -b 16 -e signed f.wav synth 1 sine 440 sawtooth 37 vol 0.5";
constexpr const char* kLoopTenth =
    "sox -n -r 48000 -c 1 -b 16 -e signed f.wav synth 0.1 sine 440 sawtooth 37 vol 0.5";

// Refilled from the codec (a second of sound against a ring of 16384 frames), or looped in the ring; over
// the whole sound or a loop inside it, forever or a number of times.
const StreamLoopCountCase kStreamLoopCounts[] = {
    {"refilled", kLoopSecond, 48000, {2, 0, 0}},
    {"refilled once", kLoopSecond, 48000, {0, 0, 0}},
    {"refilled inner loop", kLoopSecond, 48000, {2, 12000, 35999}},
    {"refilled inner loop forever", kLoopSecond, 48000, {-1, 12000, 35999}},
    {"in the ring", kLoopTenth, 4800, {2, 0, 0}},
    {"in the ring inner loop", kLoopTenth, 4800, {2, 1200, 3599}},
};

class StreamLoopCounts : public ::testing::TestWithParam<StreamLoopCountCase> {};

TEST_P(StreamLoopCounts, PlayTheLoopOnceMoreThanTheCountThenEndLikeTheWholeSample) {
    const StreamLoopCountCase& c = GetParam();
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(c.make));
    constexpr int32_t kUpdates = 200;
    const uint32_t mode = kSoundModeLoopNormal;
    // The loop plays count + 1 times in all, then the rest of the sound.
    const uint32_t loopLength = c.loop.last > 0 ? c.loop.last - c.loop.first + 1 : c.frames;
    const size_t played = c.loop.repeat < 0 ? size_t(kUpdates) * kTestBlock
                                            : size_t(c.frames) + size_t(loopLength) * size_t(c.loop.repeat);
    // Positions are compared up to the last turn (past it the whole sample's reader still reports its
    // place as if inside the loop).
    const size_t lastTurn = c.loop.repeat < 0 ? played
                                              : size_t(c.loop.last > 0 ? c.loop.last + 1 : c.frames) +
                                                    size_t(loopLength) * size_t(c.loop.repeat);
    std::vector<uint32_t> told[2];
    auto tellAndEnd = [&](int which) {
        return
            [&, which](AudioEngineSystem*, AudioEngineSound*, AudioEngineChannelHandle handle, int32_t at) {
                uint32_t frame = 0;
                if ((size_t(at) + 2) * kTestBlock < lastTurn && at % 4 == 0) {
                    EXPECT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitSamples), kAudioResultOk);
                    told[which].push_back(frame);
                }
                uint8_t playing = 0;
                if (at == kUpdates) {
                    EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing),
                              c.loop.repeat < 0 ? kAudioResultOk : kAudioResultInvalidHandle)
                        << c.label;
                }
            };
    };
    std::vector<uint8_t> whole =
        mixOfFile(media, "f.wav", mode, kUpdates, "whole.wav", tellAndEnd(0), c.loop);
    std::vector<uint8_t> streamed =
        mixOfFile(media, "f.wav", mode | kSoundModeStream, kUpdates, "streamed.wav", tellAndEnd(1), c.loop);
    ASSERT_EQ(whole.size(), streamed.size());
    const size_t data = streamDataChunk(streamed);
    ASSERT_GT(data, 0u);
    // The stream is where the whole sample is whenever it is asked.
    EXPECT_EQ(told[0], told[1]) << c.label;
    if (c.loop.repeat < 0) {
        EXPECT_EQ(streamFirstDifference(whole, streamed, data, whole.size()), whole.size()) << c.label;
        return;
    }
    // The mixes agree up to two blocks before the end, and the stream is silent from two blocks after it.
    const size_t compared = data + (played - 2 * kTestBlock) * 4;
    ASSERT_LT(data + (played + 2 * kTestBlock) * 4, streamed.size());
    const size_t firstDifference = streamFirstDifference(whole, streamed, data, compared);
    EXPECT_EQ(firstDifference, compared)
        << c.label << ": the mixes part at frame " << (firstDifference - data) / 4;
    EXPECT_TRUE(std::all_of(streamed.begin() + long(data + (played + 2 * kTestBlock) * 4), streamed.end(),
                            [](uint8_t b) { return b == 0; }))
        << c.label;
}

INSTANTIATE_TEST_SUITE_P(Counts, StreamLoopCounts, ::testing::ValuesIn(kStreamLoopCounts),
                         [](const auto& info) { return streamCaseName(info.param.label); });

TEST(StreamLoopCount, BelowForeverIsRefused) {
    StreamOnSystem on;
    ASSERT_TRUE(
        on.open("sox -n -r 48000 -c 1 -b 16 -e signed f.wav synth 1 sine 440 vol 0.5", kSoundModeStream));
    AudioEngineSound* sound = on.sound;
    EXPECT_EQ(AudioEngineSound::setLoopRepeat(sound, -2), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSound::setLoopRepeat(sound, 3), kAudioResultOk);
    int32_t count = 0;
    EXPECT_EQ(AudioEngineSound::getLoopRepeat(sound, &count), kAudioResultOk);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(AudioEngineSound::getLoopRepeat(sound, nullptr), kAudioResultInvalidParameter);
}

// ---- the whole stream in its ring ----

AudioSoundStream* streamOf(AudioEngineSound* sound) {
    return static_cast<AudioSoundStream*>(sound->stream);
}

struct ResidentSeekCase {
    const char* label;
    uint32_t position;
    uint32_t unit;
    AudioEngineResult result;
    uint32_t frame; // where a seek that is taken lands
};

// A 44100 Hz mono stream of 11025 frames (its ring holds 16384).
const ResidentSeekCase kResidentSeeks[] = {
    {"milliseconds", 100, kPositionUnitMilliseconds, kAudioResultOk, 4410},
    {"frames", 5000, kPositionUnitSamples, kAudioResultOk, 5000},
    {"bytes", 6000, kPositionUnitBytes, kAudioResultOk, 3000},
    {"the last frame", 11024, kPositionUnitSamples, kAudioResultOk, 11024},
    {"past the end", 11025, kPositionUnitSamples, kAudioResultPositionOutOfRange, 0},
    {"an unknown unit", 0, kPositionUnitRawBytes, kAudioResultUnsupportedFormat, 0},
};

class ResidentStreams : public ::testing::TestWithParam<ResidentSeekCase> {};

TEST_P(ResidentStreams, LoopFromTheRingWithoutDecodingAgainAndSeekThere) {
    const ResidentSeekCase& c = GetParam();
    StreamOnSystem on;
    ASSERT_TRUE(on.open("sox -n -r 44100 -c 1 -b 16 -e signed f.wav synth 0.25 sine 440 vol 0.5",
                        kSoundModeStream | kSoundModeLoopNormal));
    AudioEngineSound* sound = on.sound;
    AudioTestSystem& test = on.test;
    AudioEngineChannelHandle handle = on.play();
    const uint64_t decodedAtStart = streamOf(sound)->decoded;
    test.updates(3);
    EXPECT_EQ(AudioEngineChannel::seek(handle, c.position, c.unit), c.result) << c.label;
    uint32_t frame = 0;
    ASSERT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitSamples), kAudioResultOk);
    if (c.result == kAudioResultOk) {
        EXPECT_EQ(frame, c.frame) << c.label;
    }
    // Four seconds of mix: the quarter-second loop turns many times, in the ring.
    for (int32_t i = 0; i < 200; ++i) {
        test.updates(1);
        ASSERT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitSamples), kAudioResultOk);
        ASSERT_LT(frame, 11025u);
    }
    EXPECT_EQ(streamOf(sound)->decoded, decodedAtStart) << c.label;
    uint8_t playing = 0;
    EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultOk);
    EXPECT_EQ(playing, 1);
}

INSTANTIATE_TEST_SUITE_P(Units, ResidentStreams, ::testing::ValuesIn(kResidentSeeks),
                         [](const auto& info) { return streamCaseName(info.param.label); });

TEST(StreamLength, IsTheStreamsOwnInEveryUnitNotItsRings) {
    StreamOnSystem on;
    ASSERT_TRUE(
        on.open("sox -n -r 44100 -c 1 -b 16 -e signed f.wav synth 3 sine 440 vol 0.5", kSoundModeStream));
    const struct {
        uint32_t unit;
        uint32_t length;
    } lengths[] = {
        {kPositionUnitSamples, 132300}, {kPositionUnitMilliseconds, 3000}, {kPositionUnitBytes, 264600}};
    for (const auto& l : lengths) {
        uint32_t length = 0;
        ASSERT_EQ(AudioEngineSound::getLength(on.sound, &length, l.unit), kAudioResultOk);
        EXPECT_EQ(length, l.length) << "unit " << l.unit;
    }
}

TEST(StreamReplay, PlayingAStreamAgainWhileItPlaysEndsTheEarlierPlay) {
    StreamOnSystem on;
    ASSERT_TRUE(
        on.open("sox -n -r 48000 -c 1 -b 16 -e signed f.wav synth 2 sine 440 vol 0.5", kSoundModeStream));
    AudioEngineChannelHandle first = on.play();
    on.test.updates(20);
    AudioEngineChannelHandle second = on.play();
    uint8_t playing = 0;
    // The new play took the record the earlier one left.
    EXPECT_EQ(AudioEngineChannel::isPlaying(first, &playing), kAudioResultChannelStolen);
    uint32_t frame = 1;
    ASSERT_EQ(AudioEngineChannel::tell(second, &frame, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(frame, 0u);
    on.test.updates(10);
    ASSERT_EQ(AudioEngineChannel::tell(second, &frame, kPositionUnitSamples), kAudioResultOk);
    EXPECT_GT(frame, 0u);
}

// ---- seeks of streams opened non-blocking ----

struct DeferredSeekCase {
    const char* label;
    uint32_t position;
    uint32_t unit;
    uint32_t frame;
    // While the seek waits: the host pauses the play, or stops it.
    bool pauseMeanwhile;
    bool stopMeanwhile;
};

// Of a 44100 Hz mono stream of three seconds.
const DeferredSeekCase kDeferredSeeks[] = {
    {"milliseconds", 1500, kPositionUnitMilliseconds, 66150, false, false},
    {"frames", 100000, kPositionUnitSamples, 100000, false, false},
    {"bytes", 2 * 66150, kPositionUnitBytes, 66150, false, false},
    {"paused meanwhile", 20000, kPositionUnitSamples, 20000, true, false},
    {"stopped meanwhile", 20000, kPositionUnitSamples, 20000, false, true},
};

class DeferredSeeks : public ::testing::TestWithParam<DeferredSeekCase> {};

TEST_P(DeferredSeeks, WaitForTheLoaderThreadWhichLandsThemAndPutsTheChannelsPauseBack) {
    const DeferredSeekCase& c = GetParam();
    StreamOnSystem on;
    AudioSoundCreateInfo info;
    info.nonBlockingCallback = LoaderReports::record;
    info.loaderIndex = 1;
    ASSERT_TRUE(on.open("sox -n -r 44100 -c 1 -b 16 -e signed f.wav synth 3 sine 440 sawtooth 37 vol 0.5",
                        kSoundModeStream | kSoundModeNonBlocking, info));
    AudioEngineSound* sound = on.sound;
    AudioTestSystem& test = on.test;
    LoaderReports& reports = LoaderReports::get();
    ASSERT_EQ(reports.waitFor(sound, 1), kAudioResultOk);
    AudioEngineChannelHandle handle = on.play();
    test.updates(4);
    AudioSoundStream* stream = streamOf(sound);
    // A seek past the end is refused at once, and nothing waits.
    EXPECT_EQ(AudioEngineChannel::seek(handle, 132300, kPositionUnitSamples), kAudioResultPositionOutOfRange);
    {
        // Holding the stream-update lock keeps the loader from landing the seek until the block ends.
        AudioLockScope hold(test.system->streamUpdateLock);
        ASSERT_EQ(AudioEngineChannel::seek(handle, c.position, c.unit), kAudioResultOk) << c.label;
        EXPECT_EQ(sound->loadingState, kSoundLoadingSeekPending);
        EXPECT_EQ(AudioEngineChannel::seek(handle, 0, kPositionUnitSamples), kAudioResultNotReady);
        ASSERT_EQ(stream->channel.subChannelCount, 1);
        bool paused = false;
        stream->channel.subChannels[0]->getPaused(&paused);
        EXPECT_TRUE(paused) << "the sub-channel waits paused";
        // The host's pause of the play is only noted while the seek waits.
        EXPECT_EQ(AudioEngineChannel::setPaused(handle, !c.pauseMeanwhile), kAudioResultOk);
        EXPECT_EQ(AudioEngineChannel::setPaused(handle, c.pauseMeanwhile), kAudioResultOk);
        stream->channel.subChannels[0]->getPaused(&paused);
        EXPECT_TRUE(paused);
        if (c.stopMeanwhile) {
            EXPECT_EQ(AudioEngineChannel::stop(handle), kAudioResultOk);
        }
    }
    EXPECT_EQ(reports.waitFor(sound, 2), kAudioResultOk) << c.label;
    {
        AudioLockScope hold(test.system->streamUpdateLock);
        EXPECT_EQ(sound->loadingState, kSoundLoadingReady);
    }
    if (!c.stopMeanwhile) {
        uint32_t frame = 0;
        ASSERT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitSamples), kAudioResultOk);
        EXPECT_EQ(frame, c.frame) << c.label;
        bool paused = !c.pauseMeanwhile;
        stream->channel.subChannels[0]->getPaused(&paused);
        EXPECT_EQ(paused, c.pauseMeanwhile) << c.label;
        test.updates(4);
        ASSERT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitSamples), kAudioResultOk);
        if (c.pauseMeanwhile) {
            EXPECT_EQ(frame, c.frame) << c.label;
        } else {
            EXPECT_GT(frame, c.frame) << c.label;
        }
    }
    EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultOk);
    on.sound = nullptr;
    reports.forget(sound);
}

INSTANTIATE_TEST_SUITE_P(Units, DeferredSeeks, ::testing::ValuesIn(kDeferredSeeks),
                         [](const auto& info) { return streamCaseName(info.param.label); });

// ---- split rings ----

// The largest difference between two 16-bit mixes from byte from to byte to.
int32_t streamLargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t from,
                                size_t to) {
    int32_t largest = 0;
    for (size_t at = from; at + 1 < to; at += 2) {
        const int32_t x = int16_t(uint16_t(a[at] | a[at + 1] << 8));
        const int32_t y = int16_t(uint16_t(b[at] | b[at + 1] << 8));
        largest = std::max(largest, std::abs(x - y));
    }
    return largest;
}

// Whether a 16-bit mix holds sound between the two bytes.
bool streamSounds(const std::vector<uint8_t>& mix, size_t from, size_t to) {
    return std::any_of(mix.begin() + long(from), mix.begin() + long(to), [](uint8_t b) { return b != 0; });
}

// A one-shot stream of frames frames, whose mix's samples start at byte data, is silent from two blocks
// after its end.
void expectSilentAfterTheEnd(const std::vector<uint8_t>& streamed, size_t data, uint32_t frames,
                             const char* label) {
    const size_t silentFrom = data + (size_t(frames) + 2 * kTestBlock) * 4;
    ASSERT_LT(silentFrom, streamed.size()) << label;
    EXPECT_FALSE(streamSounds(streamed, silentFrom, streamed.size())) << label;
}

struct SplitStreamCase {
    const char* label;
    // Makes f.wav, the stream, and w.wav, what the stream's mix must sound like when loaded whole.
    const char* make;
    int32_t output;
    uint32_t loopMode;
    uint32_t frames; // of f.wav
    // Given to the stream before it plays (0x20000000: its channels are left-right pairs).
    uint32_t speakerMask;
    // The pan each sub-channel plays at, in order.
    std::vector<float> pans;
};

constexpr const char* kFourTones =
    "sox -n -r 48000 -c 4 -b 16 -e signed f.wav synth 1.3 sine 440 sine 330 sawtooth 220 sine 550 vol 0.2";

// Split rings played through the voices of outputs that take one or two channels each: a stereo stream
// refilled, looping and lying whole in its ring; four channels in stereo pairs (they mix like the stereo
// file of the pairs' sums) and four channels each in the middle (like the mono file of their sum).
const SplitStreamCase kSplitStreams[] = {
    {"stereo",
     "sox -n -r 48000 -c 2 -b 16 -e signed f.wav synth 1.3 sine 440 sine 330 vol 0.5 && cp f.wav w.wav",
     kMonoVoiceWavWriter,
     0,
     62400,
     0,
     {kPanMin, 1.0f}},
    {"stereo looping",
     "sox -n -r 48000 -c 2 -b 16 -e signed f.wav synth 1.3 sine 440 sine 330 vol 0.5 && cp f.wav w.wav",
     kMonoVoiceWavWriter,
     kSoundModeLoopNormal,
     62400,
     0,
     {kPanMin, 1.0f}},
    {"stereo in the ring",
     "sox -n -r 48000 -c 2 -b 16 -e signed f.wav synth 0.1 sine 440 sine 330 vol 0.5 && cp f.wav w.wav",
     kMonoVoiceWavWriter,
     kSoundModeLoopNormal,
     4800,
     0,
     {kPanMin, 1.0f}},
    {"four channels in stereo pairs",
     "sox f.wav w.wav remix -m 1,3 2,4",
     kMonoVoiceWavWriter,
     0,
     62400,
     kSpeakerMaskStereoPairs,
     {kPanMin, 1.0f, kPanMin, 1.0f}},
    {"four channels in stereo pairs on voices of two channels",
     "sox f.wav w.wav remix -m 1,3 2,4",
     kStereoVoiceWavWriter,
     kSoundModeLoopNormal,
     62400,
     kSpeakerMaskStereoPairs,
     {kPanMin, 1.0f, kPanMin, 1.0f}},
    {"four channels in the middle",
     "sox f.wav w.wav remix -m 1,2,3,4",
     kMonoVoiceWavWriter,
     0,
     62400,
     0,
     {0.0f, 0.0f, 0.0f, 0.0f}},
};

class SplitStreams : public ::testing::TestWithParam<SplitStreamCase> {};

TEST_P(SplitStreams, PlayEachChannelOnASubChannelOfItsOwnAndMixLikeTheWholeFile) {
    const SplitStreamCase& c = GetParam();
    OutsideAudioMedia media;
    if (c.pans.size() == 4) {
        ASSERT_TRUE(media.run(kFourTones));
    }
    ASSERT_TRUE(media.run(c.make)) << c.make;
    constexpr int32_t kUpdates = 100;
    StreamMixSetup limited;
    limited.output = c.output;
    std::vector<uint8_t> whole =
        mixOfFile(media, "w.wav", c.loopMode, kUpdates, "whole.wav", {}, {}, limited);
    // The stream fans out over one sub-channel per channel of its split ring, each at its pan.
    StreamMixSetup split = limited;
    split.prepare = [&](AudioEngineSound* sound) { sound->speakerMask = c.speakerMask; };
    auto fansOut = [&](AudioEngineSystem*, AudioEngineSound* sound, AudioEngineChannelHandle, int32_t at) {
        if (at != 1)
            return;
        AudioSoundStream* stream = static_cast<AudioSoundStream*>(sound->stream);
        ASSERT_NE(stream->split, nullptr);
        ASSERT_EQ(stream->split->childCount, int32_t(c.pans.size()));
        ASSERT_EQ(stream->channel.subChannelCount, int32_t(c.pans.size()));
        EXPECT_EQ(stream->resident, c.frames < 16384) << c.label;
        for (int32_t i = 0; i < stream->channel.subChannelCount; ++i) {
            auto* sub = static_cast<SoftwareChannel*>(stream->channel.subChannels[i]);
            EXPECT_EQ(sub->sound, stream->split->children[i]) << c.label;
            EXPECT_EQ(sub->pan, c.pans[size_t(i)]) << c.label << ", sub-channel " << i;
        }
    };
    std::vector<uint8_t> streamed = mixOfFile(media, "f.wav", c.loopMode | kSoundModeStream, kUpdates,
                                              "streamed.wav", fansOut, {}, split);
    ASSERT_EQ(whole.size(), streamed.size());
    const size_t data = streamDataChunk(streamed);
    ASSERT_GT(data, 0u);
    // The channels mixed one by one round differently from the frames mixed together, by one step at
    // most; a one-shot stream is compared up to two blocks before its end, and is silent from two after.
    const size_t compared = c.loopMode ? whole.size() : data + (c.frames - 2 * kTestBlock) * 4;
    EXPECT_LE(streamLargestDifference(whole, streamed, data, compared), 1) << c.label;
    EXPECT_TRUE(streamSounds(streamed, data, compared)) << c.label;
    if (!c.loopMode) {
        expectSilentAfterTheEnd(streamed, data, c.frames, c.label);
    }
}

INSTANTIATE_TEST_SUITE_P(Outputs, SplitStreams, ::testing::ValuesIn(kSplitStreams),
                         [](const auto& info) { return streamCaseName(info.param.label); });

TEST(SplitStreamPan, TwoSubChannelsOrStereoPairsStayFullLeftAndRightWhateverThePanOthersTakeIt) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(kFourTones));
    ASSERT_TRUE(media.run("sox -n -r 48000 -c 2 -b 16 -e signed s.wav synth 0.5 sine 440 vol 0.5"));
    const struct {
        const char* file;
        uint32_t speakerMask;
        std::vector<float> pans; // after the play's pan is set to 0.4
    } cases[] = {
        {"s.wav", 0, {kPanMin, 1.0f}},
        {"f.wav", kSpeakerMaskStereoPairs, {kPanMin, 1.0f, kPanMin, 1.0f}},
        {"f.wav", 0, {0.4f, 0.4f, 0.4f, 0.4f}},
    };
    for (const auto& c : cases) {
        StreamMixSetup split;
        split.output = kMonoVoiceWavWriter;
        split.prepare = [&](AudioEngineSound* sound) { sound->speakerMask = c.speakerMask; };
        mixOfFile(
            media, c.file, kSoundModeStream, 4, "streamed.wav",
            [&](AudioEngineSystem*, AudioEngineSound* sound, AudioEngineChannelHandle handle, int32_t at) {
                if (at != 2)
                    return;
                ASSERT_EQ(AudioEngineChannel::setPan(handle, 0.4f), kAudioResultOk);
                StreamChannel& channel = static_cast<AudioSoundStream*>(sound->stream)->channel;
                ASSERT_EQ(channel.subChannelCount, int32_t(c.pans.size()));
                for (int32_t i = 0; i < channel.subChannelCount; ++i) {
                    EXPECT_EQ(static_cast<SoftwareChannel*>(channel.subChannels[i])->pan, c.pans[size_t(i)])
                        << c.file << " " << c.speakerMask << ", sub-channel " << i;
                }
            },
            {}, split);
    }
}

// ---- loop kinds changed while the whole stream plays from its ring ----

struct LoopChangeCase {
    const char* label;
    uint32_t created; // the stream's loop kind when it is made (the whole sample's is the new one)
    uint32_t changed;
    bool onTheSound; // through the sound's mode, else the channel's
    int32_t output;
};

const LoopChangeCase kLoopChanges[] = {
    {"channel starts looping", kSoundModeLoopOff, kSoundModeLoopNormal, false, kOutputTypeWavWriter},
    {"channel stops looping", kSoundModeLoopNormal, kSoundModeLoopOff, false, kOutputTypeWavWriter},
    {"sound starts looping", kSoundModeLoopOff, kSoundModeLoopNormal, true, kOutputTypeWavWriter},
    {"sound stops looping", kSoundModeLoopNormal, kSoundModeLoopOff, true, kOutputTypeWavWriter},
    {"split ring starts looping", kSoundModeLoopOff, kSoundModeLoopNormal, false, kMonoVoiceWavWriter},
    {"split ring stops looping", kSoundModeLoopNormal, kSoundModeLoopOff, true, kMonoVoiceWavWriter},
};

class ResidentLoopChanges : public ::testing::TestWithParam<LoopChangeCase> {};

TEST_P(ResidentLoopChanges, ReachTheStreamPlayingFromItsRingLikeTheWholeSampleMadeThatWay) {
    const LoopChangeCase& c = GetParam();
    OutsideAudioMedia media;
    // 4800 frames: the whole stream lies in its ring of 16384.
    ASSERT_TRUE(
        media.run("sox -n -r 48000 -c 2 -b 16 -e signed f.wav synth 0.1 sine 440 sawtooth 37 vol 0.5"));
    constexpr uint32_t kFrames = 4800;
    constexpr int32_t kUpdates = 40;
    StreamMixSetup setup;
    setup.output = c.output;
    std::vector<uint8_t> whole = mixOfFile(media, "f.wav", c.changed, kUpdates, "whole.wav", {}, {}, setup);
    const bool loops = c.changed == kSoundModeLoopNormal;
    uint64_t decodedAtChange = 0;
    auto change = [&](AudioEngineSystem*, AudioEngineSound* sound, AudioEngineChannelHandle handle,
                      int32_t at) {
        if (at == 1) {
            // A block into the play, before its first end.
            ASSERT_TRUE(static_cast<AudioSoundStream*>(sound->stream)->resident) << c.label;
            decodedAtChange = static_cast<AudioSoundStream*>(sound->stream)->decoded;
            if (c.onTheSound) {
                EXPECT_EQ(AudioEngineSound::setMode(sound, c.changed), kAudioResultOk);
            } else {
                EXPECT_EQ(AudioEngineChannel::setMode(handle, c.changed), kAudioResultOk);
            }
        }
        if (at == kUpdates) {
            uint8_t playing = 0;
            EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing),
                      loops ? kAudioResultOk : kAudioResultInvalidHandle)
                << c.label;
            EXPECT_EQ(static_cast<AudioSoundStream*>(sound->stream)->decoded, decodedAtChange)
                << "nothing decoded after the change";
        }
    };
    std::vector<uint8_t> streamed =
        mixOfFile(media, "f.wav", c.created | kSoundModeStream, kUpdates, "streamed.wav", change, {}, setup);
    ASSERT_EQ(whole.size(), streamed.size());
    const size_t data = streamDataChunk(streamed);
    ASSERT_GT(data, 0u);
    const size_t compared = loops ? whole.size() : data + (kFrames - 2 * kTestBlock) * 4;
    // Played split, the channels round apart by a step at most; unsplit the mixes are the same.
    EXPECT_LE(streamLargestDifference(whole, streamed, data, compared),
              c.output == kOutputTypeWavWriter ? 0 : 1)
        << c.label;
    EXPECT_TRUE(streamSounds(streamed, data + kFrames * 4 * size_t(loops ? 7 : 0), compared)) << c.label;
    if (!loops) {
        EXPECT_FALSE(streamSounds(streamed, data + (kFrames + 2 * kTestBlock) * 4, streamed.size()))
            << c.label;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ResidentLoopChanges, ::testing::ValuesIn(kLoopChanges),
                         [](const auto& info) { return streamCaseName(info.param.label); });

// ---- playlists of streams ----

// Three tones of different lengths (frames below), as WAV files and as the sub-sounds of the 48000 Hz
// sample bank f.bank.
constexpr const char* kThreeTones =
    "sox -n -r 48000 -c 1 -b 16 -e signed t0.wav synth 0.7 sine 440 vol 0.5 && sox t0.wav -t raw t0.raw && "
    "sox -n -r 48000 -c 1 -b 16 -e signed t1.wav synth 0.45 sawtooth 220 vol 0.5 && sox t1.wav -t raw t1.raw "
    "&& "
    "sox -n -r 48000 -c 1 -b 16 -e signed t2.wav synth 0.9 sine 660 sine 37 vol 0.5 && sox t2.wav -t raw "
    "t2.raw";
constexpr uint32_t kToneFrames[3] = {33600, 21600, 43200};

void writeToneBank(const OutsideAudioMedia& media) {
    NewBankSpec spec;
    for (int32_t i = 0; i < 3; ++i) {
        NewBankSubsound s;
        s.rateCode = 9;
        s.data = media.bytes("t" + std::to_string(i) + ".raw");
        s.lengthPcm = uint32_t(s.data.size() / 2);
        spec.subsounds.push_back(s);
    }
    media.write("f.bank", writeNewBank(spec));
}

// A parent whose three slots hold the tones loaded whole (slot 0 left empty when asked), playing the list.
AudioEngineSound* wholeTonesPlaylist(AudioEngineSystem* system, const OutsideAudioMedia& media,
                                     const std::vector<int32_t>& list, bool emptyFirst, uint32_t loopMode) {
    AudioSoundCreateInfo info;
    info.length = 2;
    info.channels = 1;
    info.defaultFrequency = kTestRate;
    info.format = kSampleFormatPcm16;
    info.subsoundCount = 3;
    AudioEngineSound* parent = nullptr;
    EXPECT_EQ(AudioEngineSystem::createSound(system, nullptr, kSoundModeHostDefined, &info, &parent),
              kAudioResultOk);
    if (!parent)
        return nullptr;
    for (int32_t i = 0; i < 3; ++i) {
        AudioEngineSound* old = nullptr;
        EXPECT_EQ(AudioEngineSound::getChildSound(parent, i, &old), kAudioResultOk);
        EXPECT_EQ(AudioEngineSound::setChildSound(parent, i, nullptr), kAudioResultOk);
        AudioEngineSound::release(old);
        if (i == 0 && emptyFirst)
            continue;
        AudioSoundCreateInfo plain;
        AudioEngineSound* tone = nullptr;
        EXPECT_EQ(AudioEngineSystem::createSound(system, media.path("t" + std::to_string(i) + ".wav").c_str(),
                                                 0, &plain, &tone),
                  kAudioResultOk);
        EXPECT_EQ(AudioEngineSound::setChildSound(parent, i, tone), kAudioResultOk);
    }
    EXPECT_EQ(AudioEngineSound::setMode(parent, loopMode), kAudioResultOk);
    EXPECT_EQ(AudioEngineSound::setPlaylist(parent, list.data(), int32_t(list.size())), kAudioResultOk);
    return parent;
}

// Empties slot 0 of a stream (its part goes) and gives it the list.
void streamTonesPlaylist(AudioEngineSound* stream, const std::vector<int32_t>& list, bool emptyFirst) {
    int32_t slots = 0;
    ASSERT_EQ(AudioEngineSound::countChildSounds(stream, &slots), kAudioResultOk);
    ASSERT_EQ(slots, 3);
    if (emptyFirst) {
        AudioEngineSound* part = nullptr;
        ASSERT_EQ(AudioEngineSound::getChildSound(stream, 0, &part), kAudioResultOk);
        ASSERT_EQ(AudioEngineSound::release(part), kAudioResultOk);
    }
    ASSERT_EQ(AudioEngineSound::setPlaylist(stream, list.data(), int32_t(list.size())), kAudioResultOk);
}

struct StreamPlaylistCase {
    const char* label;
    std::vector<int32_t> list;
    bool emptyFirst;
    uint32_t loopMode;
};

const StreamPlaylistCase kStreamPlaylists[] = {
    {"in order", {0, 1, 2}, false, 0},
    {"reordered with a repeat", {2, 0, 2, 1}, false, 0},
    {"with an empty slot", {1, 0, 2}, true, 0},
    {"looping", {2, 0, 1}, false, kSoundModeLoopNormal},
};

class StreamPlaylists : public ::testing::TestWithParam<StreamPlaylistCase> {};

TEST_P(StreamPlaylists, PlayTheSubSoundsInTheListsOrderLikeThemLoadedWhole) {
    const StreamPlaylistCase& c = GetParam();
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(kThreeTones));
    writeToneBank(media);
    uint32_t frames = 0;
    for (int32_t slot : c.list)
        frames += slot == 0 && c.emptyFirst ? 0 : kToneFrames[slot];
    // The list runs past the ring of 16384 frames many times over, and the mix goes on past its end.
    const int32_t updates = int32_t(frames / kTestBlock) + 12;
    StreamMixSetup whole;
    whole.open = [&](AudioEngineSystem* system) {
        return wholeTonesPlaylist(system, media, c.list, c.emptyFirst,
                                  c.loopMode ? c.loopMode : kSoundModeLoopOff);
    };
    std::vector<uint8_t> expected = mixOfFile(media, "", 0, updates, "whole.wav", {}, {}, whole);
    StreamMixSetup listed;
    listed.prepare = [&](AudioEngineSound* sound) { streamTonesPlaylist(sound, c.list, c.emptyFirst); };
    std::vector<uint8_t> streamed =
        mixOfFile(media, "f.bank", kSoundModeStream | c.loopMode, updates, "streamed.wav", {}, {}, listed);
    ASSERT_EQ(expected.size(), streamed.size());
    const size_t data = streamDataChunk(streamed);
    ASSERT_GT(data, 0u);
    const size_t compared = c.loopMode ? expected.size() : data + (frames - 2 * kTestBlock) * 4;
    const size_t firstDifference = streamFirstDifference(expected, streamed, data, compared);
    EXPECT_EQ(firstDifference, compared)
        << c.label << ": the mixes part at frame " << (firstDifference - data) / 4;
    EXPECT_TRUE(streamSounds(streamed, data, compared));
    if (!c.loopMode) {
        expectSilentAfterTheEnd(streamed, data, frames, c.label);
    }
}

INSTANTIATE_TEST_SUITE_P(Lists, StreamPlaylists, ::testing::ValuesIn(kStreamPlaylists),
                         [](const auto& info) { return streamCaseName(info.param.label); });

TEST(StreamPlaylist, PositionsWithinEntriesAndSeeksToAnEntryFollowTheList) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(kThreeTones));
    writeToneBank(media);
    AudioTestSystem test{kOutputTypeSilentUpdate,  8, nullptr, 2, kSampleFormatPcm16,
                         kSystemInitNoStreamThread};
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, media.path("f.bank").c_str(), kSoundModeStream,
                                             &info, &sound),
              kAudioResultOk);
    const int32_t list[] = {2, 0, 1};
    ASSERT_EQ(AudioEngineSound::setPlaylist(sound, list, 3), kAudioResultOk);
    uint32_t length = 0;
    ASSERT_EQ(AudioEngineSound::getLength(sound, &length, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(length, kToneFrames[0] + kToneFrames[1] + kToneFrames[2]);
    AudioEngineChannelHandle handle = 0;
    ASSERT_EQ(AudioEngineSystem::launchSound(test.system, -1, sound, false, &handle), kAudioResultOk);
    // Where the play stands: the list's frame, and within the entry its frame, milliseconds and bytes, the
    // entry's index and its slot.
    auto expectAt = [&](uint32_t entry, uint32_t entryStart, const char* when) {
        uint32_t frame = 0, within = 0, ms = 0, bytes = 0, index = 9, slot = 9;
        ASSERT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitSamples), kAudioResultOk) << when;
        ASSERT_EQ(AudioEngineChannel::tell(handle, &within, kPositionUnitEntrySamples), kAudioResultOk)
            << when;
        ASSERT_EQ(AudioEngineChannel::tell(handle, &ms, kPositionUnitEntryMilliseconds), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::tell(handle, &bytes, kPositionUnitEntryBytes), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::tell(handle, &index, kPositionUnitEntryIndex), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::tell(handle, &slot, kPositionUnitEntrySlot), kAudioResultOk);
        EXPECT_EQ(index, entry) << when;
        EXPECT_EQ(slot, uint32_t(list[entry])) << when;
        ASSERT_GE(frame, entryStart) << when;
        EXPECT_EQ(within, frame - entryStart) << when;
        EXPECT_EQ(ms, within * 1000 / kTestRate) << when;
        EXPECT_EQ(bytes, within * 2) << when;
    };
    test.updates(4);
    expectAt(0, 0, "in the first entry");
    // To the third entry's start, then into it.
    const uint32_t thirdStart = kToneFrames[2] + kToneFrames[0];
    ASSERT_EQ(AudioEngineChannel::seek(handle, 2, kPositionUnitEntryIndex), kAudioResultOk);
    uint32_t frame = 0;
    ASSERT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(frame, thirdStart);
    test.updates(5);
    expectAt(2, thirdStart, "in the third entry");
    // A seek in frames across the list lands in the entry it names.
    ASSERT_EQ(AudioEngineChannel::seek(handle, kToneFrames[2] + 1000, kPositionUnitSamples), kAudioResultOk);
    expectAt(1, kToneFrames[2], "after a seek in frames");
    // No fourth entry; seeks within an entry are not taken.
    EXPECT_EQ(AudioEngineChannel::seek(handle, 3, kPositionUnitEntryIndex), kAudioResultPositionOutOfRange);
    for (uint32_t unit : {kPositionUnitEntryMilliseconds, kPositionUnitEntrySamples, kPositionUnitEntrySlot})
        EXPECT_EQ(AudioEngineChannel::seek(handle, 0, unit), kAudioResultInvalidParameter) << unit;
    AudioEngineSound::release(sound);
}

TEST(StreamPlaylist, PartsPlayOnlyInTheirStreamsListAndAListOfEmptySlotsDoesNotPlay) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(kThreeTones));
    writeToneBank(media);
    AudioTestSystem test{kOutputTypeSilentUpdate,  8, nullptr, 2, kSampleFormatPcm16,
                         kSystemInitNoStreamThread};
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* sound = nullptr;
    AudioEngineSound* other = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, media.path("f.bank").c_str(), kSoundModeStream,
                                             &info, &sound),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, media.path("t0.wav").c_str(), kSoundModeStream,
                                             &info, &other),
              kAudioResultOk);
    AudioEngineSound* part = nullptr;
    ASSERT_EQ(AudioEngineSound::getChildSound(sound, 1, &part), kAudioResultOk);
    ASSERT_NE(part, nullptr);
    uint32_t length = 0;
    ASSERT_EQ(AudioEngineSound::getLength(part, &length, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(length, kToneFrames[1]);
    AudioEngineChannelHandle handle = 0;
    EXPECT_EQ(AudioEngineSystem::launchSound(test.system, -1, part, false, &handle), kAudioResultIsChild);
    // A stream's slots take only its own parts: another stream is refused, the part goes back.
    EXPECT_EQ(AudioEngineSound::setChildSound(sound, 1, nullptr), kAudioResultOk);
    EXPECT_EQ(AudioEngineSound::setChildSound(sound, 1, other), kAudioResultChildMismatch);
    EXPECT_EQ(AudioEngineSound::setChildSound(sound, 1, part), kAudioResultOk);
    // Every slot emptied: the list plays nothing, and its play is refused.
    for (int32_t i = 0; i < 3; ++i) {
        ASSERT_EQ(AudioEngineSound::getChildSound(sound, i, &part), kAudioResultOk);
        ASSERT_EQ(AudioEngineSound::release(part), kAudioResultOk);
    }
    const int32_t list[] = {0, 1, 2};
    ASSERT_EQ(AudioEngineSound::setPlaylist(sound, list, 3), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::launchSound(test.system, -1, sound, false, &handle),
              kAudioResultNoChildSounds);
    // Without the list the stream plays its first sub-sound again.
    ASSERT_EQ(AudioEngineSound::setPlaylist(sound, nullptr, 0), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::launchSound(test.system, -1, sound, false, &handle), kAudioResultOk);
    test.updates(3);
    uint32_t frame = 0;
    ASSERT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitSamples), kAudioResultOk);
    EXPECT_GT(frame, 0u);
    ASSERT_EQ(AudioEngineSound::getLength(sound, &length, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(length, kToneFrames[0]);
    AudioEngineSound::release(other);
    AudioEngineSound::release(sound);
}

// ---- failures ----

TEST(StreamFailure, ACodecFailureWhileRefillingEndsThePlayAndLeavesTheSoundFailed) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 48000 -c 1 -b 16 -e signed m.wav synth 3 sine 440 vol 0.5 && "
                          "sox m.wav -e ima-adpcm f.wav"));
    // Block 80 (sox writes 256-byte blocks of 505 frames) names a step index no block may have: it lies
    // past the first ring's frames, so a refill meets it.
    std::vector<uint8_t> file = media.bytes("f.wav");
    const size_t data = streamDataChunk(file);
    ASSERT_GT(data, 0u);
    ASSERT_LT(data + 80 * 256 + 2, file.size());
    file[data + 80 * 256 + 2] = 0xFF;
    media.write("f.wav", file);
    constexpr int32_t kUpdates = 120;
    std::vector<uint8_t> streamed = mixOfFile(
        media, "f.wav", kSoundModeStream, kUpdates, "streamed.wav",
        [](AudioEngineSystem*, AudioEngineSound* sound, AudioEngineChannelHandle handle, int32_t at) {
            if (at < kUpdates)
                return;
            EXPECT_EQ(sound->loadingState, kSoundLoadingFailed);
            ASSERT_NE(sound->stream, nullptr);
            EXPECT_TRUE(sound->stream->finished.load());
            uint8_t playing = 1;
            EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultInvalidHandle);
        });
    // The frames before the damaged block sound; from a block after it on, the mix is silent.
    const size_t mixed = streamDataChunk(streamed);
    ASSERT_GT(mixed, 0u);
    const size_t silentFrom = mixed + (size_t(80) * 505 + 2 * kTestBlock) * 4;
    ASSERT_LT(silentFrom, streamed.size());
    EXPECT_TRUE(std::any_of(streamed.begin() + long(mixed), streamed.begin() + long(silentFrom) - 4096,
                            [](uint8_t b) { return b != 0; }));
    EXPECT_TRUE(
        std::all_of(streamed.begin() + long(silentFrom), streamed.end(), [](uint8_t b) { return b == 0; }));
}

} // namespace
} // namespace vireo::test
