// Sounds kept compressed in memory (mode 0x200): IMA ADPCM WAV files made by sox, MPEG audio made by ffmpeg
// (as a file, and as the sub-sound of a bank of either layout), IMA ADPCM blocks in banks of either layout
// and oggenc's Vorbis packets in a bank keep their stored bytes and play through the system's pooled
// decoder units. What they mix is what the same file decoded at load mixes, to
// the sample: whole plays at a resampled rate, loop counts and seeks, bidirectional loops, plays backwards,
// and plays moved onto an emulated voice and back mid-loop (keeping their place and direction). A pool whose
// units are all held refuses a further play with its result, a unit a stopped voice let go of serves the
// next play, and a sound released during a fade-out is read no more. Playlists of children kept compressed
// play through one unit as the same playlist of the children decoded at load plays. The unit alone: loop
// passes by the count, a seek performed once, silence while stopped, and the pass modes.

#include "AudioEngineTestSystem.h"
#include "SampleBankWriter.h"
#include "support/OutsideAudioMedia.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioCodecUnitPool.h"
#include "audio-engine/AudioEngineThread.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/CompressedDecoderUnit.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/VorbisSetupRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace vireo::test {
namespace {

struct KeptCase {
    const char* label;
    const char* make; // makes "f" + extension in the media folder
    const char* file;
    int32_t format;
    int32_t channels;
    // When set, wraps what make made into the bank "f.bank".
    void (*bank)(const OutsideAudioMedia& media) = nullptr;
};

// "f.bank": a bank of either layout whose one stereo sub-sound holds data in format at the rate (the newer
// layout's rate code for it) and is frames long.
struct KeptBankSubsound {
    int32_t format;
    uint32_t rate;
    uint32_t rateCode;
    uint32_t legacyFlags;
    uint32_t frames;
    std::vector<uint8_t> data;
};
void keptWriteBank(const OutsideAudioMedia& media, const KeptBankSubsound& sub, bool older) {
    if (older) {
        LegacyBankSubsound s;
        s.flags = sub.legacyFlags;
        s.frequency = sub.rate;
        s.channels = 2;
        s.lengthPcm = sub.frames;
        s.data = sub.data;
        LegacyBankSpec spec;
        spec.subsounds = {s};
        media.write("f.bank", writeLegacyBank(spec));
        return;
    }
    NewBankSubsound s;
    s.rateCode = sub.rateCode;
    s.channelCode = 1;
    s.lengthPcm = sub.frames;
    s.data = sub.data;
    NewBankSpec spec;
    spec.format = sub.format;
    spec.subsounds = {s};
    media.write("f.bank", writeNewBank(spec));
}

// The stereo 48000 Hz MPEG frames of f.mp3, as long as ffmpeg's decoding r.raw.
KeptBankSubsound keptMpegFrames(const OutsideAudioMedia& media) {
    return {kSampleFormatMpeg,   48000, 9, kLegacyFlagMpeg, uint32_t(media.bytes("r.raw").size() / 4),
            media.bytes("f.mp3")};
}
void keptNewerBank(const OutsideAudioMedia& media) {
    keptWriteBank(media, keptMpegFrames(media), false);
}
void keptOlderBank(const OutsideAudioMedia& media) {
    keptWriteBank(media, keptMpegFrames(media), true);
}

// Two channels of seeded IMA ADPCM blocks (36 bytes per channel, 64 frames each) of a little over a second.
constexpr uint32_t kKeptImaBlocks = 700;
KeptBankSubsound keptImaBlocks() {
    return {kSampleFormatImaAdpcm,
            44100,
            8,
            kLegacyFlagIma,
            kKeptImaBlocks * 64,
            seededImaBlocks(kKeptImaBlocks, 2, 7)};
}
void keptImaNewerBank(const OutsideAudioMedia& media) {
    keptWriteBank(media, keptImaBlocks(), false);
}
void keptImaOlderBank(const OutsideAudioMedia& media) {
    keptWriteBank(media, keptImaBlocks(), true);
}

constexpr uint32_t kKeptVorbisSetupId = 0x6B3E0A17;
void keptVorbisBank(const OutsideAudioMedia& media) {
    media.write("f.bank", writeVorbisPacketBank(media, kKeptVorbisSetupId));
}

constexpr char kKeptBankMake[] =
    "sox -n -r 48000 -c 2 -b 16 -e signed s.wav synth 1 sine 440 sine 660 vol 0.6 && "
    "ffmpeg -v error -i s.wav -c:a libmp3lame -write_xing 0 -id3v2_version 0 f.mp3 && "
    "ffmpeg -v error -i f.mp3 -f s16le r.raw";

const KeptCase kKeptCases[] = {
    {"ima adpcm mono", "sox -n -r 44100 -c 1 -e ima-adpcm f.wav synth 1 sine 440 vol 0.7", "f.wav",
     kSampleFormatImaAdpcm, 1},
    {"ima adpcm stereo", "sox -n -r 44100 -c 2 -e ima-adpcm f.wav synth 1 sine 440 sine 660 vol 0.7", "f.wav",
     kSampleFormatImaAdpcm, 2},
    {"mpeg layer 3",
     "sox -n -r 44100 -c 2 -b 16 -e signed s.wav synth 1 sine 440 sine 660 vol 0.6 && "
     "ffmpeg -i s.wav -c:a libmp3lame -b:a 128k f.mp3",
     "f.mp3", kSampleFormatMpeg, 2},
    {"mpeg bank", kKeptBankMake, "f.bank", kSampleFormatMpeg, 2, keptNewerBank},
    {"mpeg older bank", kKeptBankMake, "f.bank", kSampleFormatMpeg, 2, keptOlderBank},
    {"ima adpcm bank", "true", "f.bank", kSampleFormatImaAdpcm, 2, keptImaNewerBank},
    {"ima adpcm older bank", "true", "f.bank", kSampleFormatImaAdpcm, 2, keptImaOlderBank},
    {"vorbis packet bank",
     "sox -n -r 44100 -c 2 -b 16 -e signed s.wav synth 1 sine 440 sine 660 vol 0.6 && "
     "oggenc -Q -q 4 s.wav -o f.ogg && oggdec -Q -R f.ogg -o r.raw",
     "f.bank", kSampleFormatCompressed15, 2, keptVorbisBank},
};

// Blocks mixed per play: more than the one second of sound and the loops below.
constexpr int32_t kPlayBlocks = 64;

using Scenario = std::function<void(AudioTestSystem&, AudioEngineSound*)>;

// The bytes the WAV writer received while play ran on a system mixing into it.
std::vector<uint8_t> mixedBytes(const std::function<void(AudioTestSystem&)>& play) {
    static int mixes = 0;
    const std::string path = testing::TempDir() + "vireo_kept_" + std::to_string(getpid()) + "_" +
                             std::to_string(++mixes) + ".wav";
    {
        AudioTestSystem engine(kOutputTypeWavWriter, 8, path.c_str());
        EXPECT_EQ(engine.initResult, kAudioResultOk);
        play(engine);
    }
    std::FILE* in = std::fopen(path.c_str(), "rb");
    std::vector<uint8_t> bytes;
    if (in) {
        int c;
        while ((c = std::fgetc(in)) != EOF)
            bytes.push_back(uint8_t(c));
        std::fclose(in);
    }
    std::remove(path.c_str());
    return bytes;
}

// The index of the first byte where the two mixes differ (the size of the shorter when none does).
size_t firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        ++i;
    return i;
}

class KeptCompressed : public ::testing::TestWithParam<KeptCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(media.run(GetParam().make)) << GetParam().make;
        if (GetParam().bank)
            GetParam().bank(media);
    }

    // The bytes the WAV writer received while the scenario played the file made with the mode.
    std::vector<uint8_t> mix(uint32_t mode, const Scenario& scenario) {
        return mixedBytes([&](AudioTestSystem& engine) {
            AudioSoundCreateInfo info;
            AudioEngineSound* sound = nullptr;
            EXPECT_EQ(AudioEngineSystem::createSound(engine.system, media.path(GetParam().file).c_str(), mode,
                                                     &info, &sound),
                      kAudioResultOk);
            if (!sound)
                return;
            const bool kept = (mode & kSoundModeKeepCompressed) != 0;
            EXPECT_EQ(sound->format, kept ? GetParam().format : kSampleFormatPcm16);
            EXPECT_EQ(sound->channels, GetParam().channels);
            if (kept) {
                EXPECT_LT(sound->dataBytes, sound->lengthFrames * uint32_t(sound->channels) * 2u);
            }
            lengths.push_back(sound->lengthFrames);
            scenario(engine, sound);
            AudioEngineSound::release(sound);
        });
    }

    // Mixes the scenario with the file decoded at load and kept compressed, and compares the two.
    void expectSameMix(uint32_t mode, const Scenario& scenario) {
        lengths.clear();
        std::vector<uint8_t> decoded = mix(mode, scenario);
        std::vector<uint8_t> kept = mix(mode | kSoundModeKeepCompressed, scenario);
        ASSERT_EQ(lengths.size(), 2u);
        EXPECT_EQ(lengths[0], lengths[1]);
        ASSERT_GE(decoded.size(), size_t(kPlayBlocks) * kTestBlock * 4u);
        ASSERT_EQ(decoded.size(), kept.size());
        EXPECT_EQ(firstDifference(decoded, kept), decoded.size()) << GetParam().label;
        // The mix is not silence, and it ends in silence.
        bool sounded = false;
        for (size_t i = 44; i < decoded.size() && !sounded; ++i)
            sounded = decoded[i] != 0;
        EXPECT_TRUE(sounded);
        for (size_t i = decoded.size() - kTestBlock * 4u; i < decoded.size(); ++i)
            ASSERT_EQ(decoded[i], 0) << "byte " << i;
    }

    OutsideAudioMedia media;
    std::vector<uint32_t> lengths;
};

TEST_P(KeptCompressed, MixesWhatTheSoundDecodedAtLoadMixes) {
    expectSameMix(0, [](AudioTestSystem& engine, AudioEngineSound* sound) {
        engine.play(sound);
        EXPECT_EQ(engine.lastResult, kAudioResultOk);
        engine.updates(kPlayBlocks);
    });
}

// Plays the sound with the loop 3000-7999 (5000 frames) and the loop count.
AudioEngineChannelHandle playWithLoop(AudioTestSystem& engine, AudioEngineSound* sound, int32_t count) {
    EXPECT_EQ(AudioEngineSound::setLoopPoints(sound, 3000, 7999), kAudioResultOk);
    sound->loopCount = count;
    AudioEngineChannelHandle handle = engine.play(sound);
    EXPECT_EQ(engine.lastResult, kAudioResultOk);
    return handle;
}

TEST_P(KeptCompressed, LoopCountsAndSeeksLandWhereTheDecodedSoundsDo) {
    expectSameMix(kSoundModeLoopNormal, [](AudioTestSystem& engine, AudioEngineSound* sound) {
        // Two more passes of a loop of 5000 frames after the first, then the end.
        AudioEngineChannelHandle handle = playWithLoop(engine, sound, 2);
        engine.updates(6);
        ASSERT_EQ(AudioEngineChannel::seek(handle, 1500, kPositionUnitSamples), kAudioResultOk);
        // The seek plays frames 1500 to 7999 again: more than the whole play's blocks end the sound.
        engine.updates(kPlayBlocks + 2);
        // The play has ended: its handle answers as an ended play's.
        uint8_t playing = 1;
        EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultInvalidHandle);
    });
}

// The loop 3000-7999 runs forwards, then back from 7999 to 3000, and so on; the turning frames are read
// twice, as the sound decoded at load reads them.
TEST_P(KeptCompressed, BidirectionalLoopsAndBackwardsPlaysReadWhatTheDecodedSoundReads) {
    struct DirectionCase {
        const char* label;
        uint32_t mode;
        Scenario scenario;
    };
    const DirectionCase cases[] = {
        {"three bounces, then back to the first frame", kSoundModeLoopBidirectional,
         [](AudioTestSystem& engine, AudioEngineSound* sound) {
             playWithLoop(engine, sound, 3);
             engine.updates(kPlayBlocks);
         }},
        {"a seek while the loop runs back", kSoundModeLoopBidirectional,
         [](AudioTestSystem& engine, AudioEngineSound* sound) {
             AudioEngineChannelHandle handle = playWithLoop(engine, sound, 3);
             engine.updates(10);
             ASSERT_EQ(AudioEngineChannel::seek(handle, 6000, kPositionUnitSamples), kAudioResultOk);
             engine.updates(kPlayBlocks - 10);
         }},
        {"a negative frequency from a seek", kSoundModeLoopOff,
         [](AudioTestSystem& engine, AudioEngineSound* sound) {
             AudioEngineChannelHandle handle = engine.play(sound);
             ASSERT_EQ(engine.lastResult, kAudioResultOk);
             ASSERT_EQ(AudioEngineChannel::setFrequency(handle, -sound->defaultFrequency), kAudioResultOk);
             ASSERT_EQ(AudioEngineChannel::seek(handle, 30000, kPositionUnitSamples), kAudioResultOk);
             engine.updates(kPlayBlocks);
         }},
    };
    for (const DirectionCase& c : cases) {
        SCOPED_TRACE(c.label);
        expectSameMix(c.mode, c.scenario);
    }
}

// The play runs back through its bidirectional loop when it moves onto an emulated voice, whose clock walks
// it further back, then onto a real voice again and back to an emulated one: each voice takes the place and
// the direction the last one left, and the real voice reads backwards from there.
TEST_P(KeptCompressed, AVoiceSwappedToEmulatedAndBackMidLoopKeepsItsPlaceAndDirection) {
    expectSameMix(kSoundModeLoopBidirectional, [](AudioTestSystem& engine, AudioEngineSound* sound) {
        // An odd count ends the loops at the loop's end, running back: the play ends at the first frame.
        AudioEngineChannelHandle handle = playWithLoop(engine, sound, 5);
        // Past the loop's end and on the way back.
        engine.updates(10);
        AudioEngineChannel* record = nullptr;
        ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &record), kAudioResultOk);
        auto place = [&] {
            uint32_t frame = 0;
            EXPECT_EQ(AudioEngineChannel::tell(handle, &frame, kPositionUnitSamples), kAudioResultOk);
            return frame;
        };
        const uint32_t backOnReal = place();
        ASSERT_TRUE(record->voices[0]->playsBackwards());
        ASSERT_GT(backOnReal, 3000u);
        ASSERT_LT(backOnReal, 7999u);
        auto toEmulated = [&] {
            RealChannel* emulated = nullptr;
            int32_t got = 0;
            ASSERT_EQ(engine.system->voicePool->claimVoices(&emulated, 1, &got, false), kAudioResultOk);
            ASSERT_EQ(record->swapToVoices(&emulated, 1, true), kAudioResultOk);
            bool isEmulated = false;
            ASSERT_EQ(record->voices[0]->isEmulated(&isEmulated), kAudioResultOk);
            ASSERT_TRUE(isEmulated);
        };
        toEmulated();
        EXPECT_EQ(place(), backOnReal);
        EXPECT_TRUE(record->voices[0]->playsBackwards());
        // The emulated clock, driven here rather than by the wall clock of the updates.
        auto* emulated = static_cast<EmulatedChannel*>(record->voices[0]);
        const uint32_t walked = uint32_t(int64_t(emulated->frequency) * 30 / 1000);
        ASSERT_EQ(emulated->update(30), kAudioResultOk);
        const uint32_t backOnEmulated = place();
        EXPECT_EQ(backOnEmulated, backOnReal - walked);
        EXPECT_TRUE(record->voices[0]->playsBackwards());
        RealChannel* real = nullptr;
        int32_t got = 0;
        ASSERT_EQ(engine.system->softwareMixer->claimVoices(&real, 1, &got, false), kAudioResultOk);
        ASSERT_EQ(record->swapToVoices(&real, 1, false), kAudioResultOk);
        EXPECT_EQ(place(), backOnEmulated);
        EXPECT_TRUE(record->voices[0]->playsBackwards());
        engine.updates(1);
        const uint32_t backAgain = place();
        EXPECT_LT(backAgain, backOnEmulated);
        toEmulated();
        EXPECT_EQ(place(), backAgain);
        EXPECT_TRUE(record->voices[0]->playsBackwards());
        // Back on a real voice for the rest of the loops.
        ASSERT_EQ(engine.system->softwareMixer->claimVoices(&real, 1, &got, false), kAudioResultOk);
        ASSERT_EQ(record->swapToVoices(&real, 1, false), kAudioResultOk);
        engine.updates(kPlayBlocks);
    });
}

INSTANTIATE_TEST_SUITE_P(Files, KeptCompressed, ::testing::ValuesIn(kKeptCases),
                         [](const ::testing::TestParamInfo<KeptCase>& info) {
                             std::string name = info.param.label;
                             for (char& c : name)
                                 if (c == ' ')
                                     c = '_';
                             return name;
                         });

constexpr char kPlaylistMake[] = "sox -n -r 44100 -c 1 -e ima-adpcm a.wav synth 0.3 sine 440 vol 0.7 && "
                                 "sox -n -r 44100 -c 1 -e ima-adpcm b.wav synth 0.2 square 660 vol 0.4 && "
                                 "sox -n -r 44100 -c 1 -e ima-adpcm c.wav synth 0.25 sawtooth 880 vol 0.5";

// A host-defined parent whose slots hold a.wav, nothing, b.wav and c.wav (the files decoded at load, or
// kept compressed) and whose playlist plays the slots in order and a.wav again: entries of 0.3 s, none,
// 0.2 s, 0.25 s and 0.3 s at 44100 Hz.
AudioEngineSound* makePlaylistParent(AudioEngineSystem* system, const OutsideAudioMedia& media, bool kept) {
    const uint32_t keep = kept ? kSoundModeKeepCompressed : 0;
    AudioSoundCreateInfo info;
    info.length = 64;
    info.channels = 1;
    info.defaultFrequency = 44100;
    info.format = kSampleFormatPcm16;
    info.subsoundCount = 4;
    AudioEngineSound* parent = nullptr;
    EXPECT_EQ(AudioEngineSystem::createSound(system, nullptr, kSoundModeHostDefined | keep, &info, &parent),
              kAudioResultOk);
    if (!parent)
        return nullptr;
    const char* files[] = {"a.wav", nullptr, "b.wav", "c.wav"};
    for (int32_t slot = 0; slot < 4; ++slot) {
        AudioEngineSound* placeholder = nullptr;
        EXPECT_EQ(AudioEngineSound::getChildSound(parent, slot, &placeholder), kAudioResultOk);
        EXPECT_EQ(AudioEngineSound::setChildSound(parent, slot, nullptr), kAudioResultOk);
        AudioEngineSound::release(placeholder);
        if (!files[slot])
            continue;
        AudioSoundCreateInfo fileInfo;
        AudioEngineSound* child = nullptr;
        EXPECT_EQ(
            AudioEngineSystem::createSound(system, media.path(files[slot]).c_str(), keep, &fileInfo, &child),
            kAudioResultOk);
        EXPECT_EQ(child->format, kept ? kSampleFormatImaAdpcm : kSampleFormatPcm16);
        EXPECT_EQ(AudioEngineSound::setChildSound(parent, slot, child), kAudioResultOk);
    }
    const int32_t order[] = {0, 1, 2, 3, 0};
    EXPECT_EQ(AudioEngineSound::setPlaylist(parent, order, 5), kAudioResultOk);
    return parent;
}

// What a playlist of children kept compressed mixes, through one decoder unit, is what the same playlist of
// the children decoded at load mixes: the entries in order (the empty one skipped), loops and turns across
// entries, a backwards play from a seek into the last entry, and a child released under the play.
TEST(KeptCompressedPlaylist, PlaysAsTheSamePlaylistOfTheChildrenDecodedAtLoad) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(kPlaylistMake));
    // Each sets the parent up, plays it, changes the play and mixes the blocks.
    struct PlaylistCase {
        const char* label;
        int32_t blocks;
        std::function<void(AudioEngineSound*)> setUp;
        std::function<void(AudioEngineChannelHandle)> during;
    };
    auto loop = [](uint32_t kind, int32_t count) {
        return [kind, count](AudioEngineSound* parent) {
            ASSERT_EQ(AudioEngineSound::setMode(parent, kind), kAudioResultOk);
            ASSERT_EQ(AudioEngineSound::setLoopPoints(parent, 10000, 25000), kAudioResultOk);
            parent->loopCount = count;
        };
    };
    const PlaylistCase cases[] = {
        {"the entries in order", kPlayBlocks, nullptr, nullptr},
        {"a normal loop across entries", kPlayBlocks + 20, loop(kSoundModeLoopNormal, 1), nullptr},
        {"a bidirectional loop across entries", kPlayBlocks + 30, loop(kSoundModeLoopBidirectional, 2),
         nullptr},
        {"backwards from a seek into the last entry", kPlayBlocks, nullptr,
         [](AudioEngineChannelHandle handle) {
             ASSERT_EQ(AudioEngineChannel::setFrequency(handle, -44100.0f), kAudioResultOk);
             ASSERT_EQ(AudioEngineChannel::seek(handle, 44000, kPositionUnitSamples), kAudioResultOk);
         }},
    };
    for (const PlaylistCase& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<uint32_t> lengths;
        auto mixOf = [&](bool kept) {
            return mixedBytes([&](AudioTestSystem& engine) {
                AudioEngineSound* parent = makePlaylistParent(engine.system, media, kept);
                ASSERT_NE(parent, nullptr);
                lengths.push_back(parent->lengthFrames);
                if (c.setUp)
                    c.setUp(parent);
                AudioEngineChannelHandle handle = engine.play(parent);
                EXPECT_EQ(engine.lastResult, kAudioResultOk);
                if (c.during)
                    c.during(handle);
                engine.updates(c.blocks);
                AudioEngineSound::release(parent);
            });
        };
        const std::vector<uint8_t> decoded = mixOf(false), kept = mixOf(true);
        ASSERT_EQ(lengths.size(), 2u);
        EXPECT_EQ(lengths[0], 13230u + 8820u + 11025u + 13230u);
        EXPECT_EQ(lengths[1], lengths[0]);
        ASSERT_GE(decoded.size(), size_t(c.blocks) * kTestBlock * 4u);
        ASSERT_EQ(decoded.size(), kept.size());
        EXPECT_EQ(firstDifference(decoded, kept), decoded.size());
        EXPECT_TRUE(std::any_of(decoded.begin() + 44, decoded.end(), [](uint8_t b) { return b != 0; }));
        EXPECT_TRUE(
            std::all_of(decoded.end() - kTestBlock * 4, decoded.end(), [](uint8_t b) { return b == 0; }));
    }
}

// A child released while the decoder reads it leaves the list at once: the play goes on with the entries
// left, as the same playlist decoded at load does, and the released child's data is read no more.
TEST(KeptCompressedPlaylist, AChildReleasedWhileItIsReadLeavesThePlayOnTheRestOfTheList) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(kPlaylistMake));
    auto mixOf = [&](bool kept) {
        return mixedBytes([&](AudioTestSystem& engine) {
            AudioEngineSound* parent = makePlaylistParent(engine.system, media, kept);
            ASSERT_NE(parent, nullptr);
            engine.play(parent);
            ASSERT_EQ(engine.lastResult, kAudioResultOk);
            engine.updates(5);
            AudioEngineSound* first = nullptr;
            ASSERT_EQ(AudioEngineSound::getChildSound(parent, 0, &first), kAudioResultOk);
            ASSERT_EQ(AudioEngineSound::release(first), kAudioResultOk);
            EXPECT_EQ(parent->lengthFrames, 8820u + 11025u);
            engine.updates(kPlayBlocks);
            AudioEngineSound::release(parent);
        });
    };
    const std::vector<uint8_t> decoded = mixOf(false), kept = mixOf(true);
    ASSERT_GE(decoded.size(), size_t(kPlayBlocks) * kTestBlock * 4u);
    ASSERT_EQ(decoded.size(), kept.size());
    EXPECT_EQ(firstDifference(decoded, kept), decoded.size());
}

// The unit switched between the entries of a playlist: an entry without a sound and a child not kept
// compressed are refused, and a parent whose entries hold nothing cannot be bound.
TEST(KeptCompressedPlaylist, TheUnitSelectsOnlyEntriesHoldingAChildKeptCompressed) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(kPlaylistMake));
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* kept = makePlaylistParent(engine.system, media, true);
    AudioEngineSound* decoded = makePlaylistParent(engine.system, media, false);
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(decoded, nullptr);
    ASSERT_NE(engine.system->imaDecoderPool, nullptr);
    DspUnit* unit = nullptr;
    ASSERT_EQ(engine.system->imaDecoderPool->acquire(&unit, nullptr), kAudioResultOk);
    auto* decoder = static_cast<CompressedDecoderUnit*>(unit);
    ASSERT_EQ(decoder->bindSound(kept, 0, kept->lengthFrames, 0, kSoundModeLoopOff), kAudioResultOk);
    EXPECT_EQ(decoder->subsoundCount, 5);
    EXPECT_EQ(decoder->subsoundEntry, 0);
    struct SelectCase {
        const char* label;
        const AudioEngineSound* list;
        int32_t entry;
        AudioEngineResult result;
    };
    const SelectCase cases[] = {
        {"a child kept compressed", kept, 3, kAudioResultOk},
        {"the empty slot", kept, 1, kAudioResultNoWaveFormat},
        {"an entry past the list", kept, 5, kAudioResultNoWaveFormat},
        {"a child decoded at load", decoded, 0, kAudioResultUnsupportedFormat},
    };
    for (const SelectCase& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(decoder->selectSubsound(c.list, c.entry), c.result);
    }
    // A list whose last entry is empty ends after the entry before it (it does not start over).
    const int32_t order[] = {0, 1};
    ASSERT_EQ(AudioEngineSound::setPlaylist(kept, order, 2), kAudioResultOk);
    ASSERT_EQ(decoder->bindSound(kept, 0, kept->lengthFrames, 0, kSoundModeLoopOff), kAudioResultOk);
    std::vector<int16_t> block(4096);
    uint32_t sounding = 0;
    AudioEngineResult result = kAudioResultOk;
    for (int32_t reads = 0; result == kAudioResultOk && reads < 8; ++reads) {
        result = decoder->decode(reinterpret_cast<uint8_t*>(block.data()), uint32_t(block.size()));
        sounding += result == kAudioResultOk ? uint32_t(block.size()) : 0;
    }
    EXPECT_EQ(result, kAudioResultEndOfFile);
    EXPECT_EQ(sounding, 13230u / 4096u * 4096u);
    // Every slot emptied: the list is entries without frames.
    for (int32_t slot = 0; slot < 4; ++slot) {
        AudioEngineSound* child = nullptr;
        ASSERT_EQ(AudioEngineSound::getChildSound(kept, slot, &child), kAudioResultOk);
        if (child)
            AudioEngineSound::release(child);
    }
    EXPECT_EQ(kept->lengthFrames, 0u);
    EXPECT_EQ(decoder->bindSound(kept, 0, 0, 0, kSoundModeLoopOff), kAudioResultNoWaveFormat);
    engine.system->imaDecoderPool->giveBack(unit);
    AudioEngineSound::release(kept);
    AudioEngineSound::release(decoded);
}

// Mixes blocks on its own thread, counting the mixes that fail.
struct KeptPlaylistMixer : test::BackgroundMixer<KeptPlaylistMixer> {};

// The host changes the slots of a looping playlist of children kept compressed and releases the child of
// two entries while a mixer thread plays the list through its decoder unit.
TEST(ChildSoundThreadTest, KeptCompressedSlotChangesAndAReleasedChildWhileAMixerThreadPlaysThePlaylist) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(std::string(kPlaylistMake) + " && cp b.wav s.wav"));
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* parent = makePlaylistParent(engine.system, media, true);
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(AudioEngineSound::setMode(parent, kSoundModeLoopNormal), kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* spare = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, media.path("s.wav").c_str(),
                                             kSoundModeKeepCompressed, &info, &spare),
              kAudioResultOk);
    AudioEngineSound* second = nullptr;
    ASSERT_EQ(AudioEngineSound::getChildSound(parent, 2, &second), kAudioResultOk);
    engine.play(parent);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    KeptPlaylistMixer mixer;
    mixer.system = engine.system;
    AudioEngineThread thread;
    ASSERT_EQ(thread.start("mixer", KeptPlaylistMixer::run, &mixer, 0, 0, 0, false, 0, engine.system),
              kAudioResultOk);
    for (int32_t round = 0; round < 100; ++round) {
        ASSERT_EQ(AudioEngineSound::setChildSound(parent, 1, spare), kAudioResultOk);
        ASSERT_EQ(AudioEngineSound::setChildSound(parent, 2, nullptr), kAudioResultOk);
        ASSERT_EQ(AudioEngineSound::setChildSound(parent, 1, nullptr), kAudioResultOk);
        ASSERT_EQ(AudioEngineSound::setChildSound(parent, 2, second), kAudioResultOk);
    }
    AudioEngineSound* first = nullptr;
    ASSERT_EQ(AudioEngineSound::getChildSound(parent, 0, &first), kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::release(first), kAudioResultOk);
    const int32_t seen = mixer.blocks.load();
    while (mixer.blocks.load() < seen + 4)
        AudioPlatform::sleep(1);
    mixer.stop.store(true);
    ASSERT_EQ(thread.stop(), kAudioResultOk);
    EXPECT_EQ(mixer.failures.load(), 0);
    EXPECT_EQ(parent->lengthFrames, 8820u + 11025u);
    AudioEngineSound::release(parent);
    AudioEngineSound::release(spare);
}

TEST(KeptCompressedPool, AFullPoolRefusesAPlayAndAStoppedVoicesUnitServesTheNext) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(kKeptCases[0].make));
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    engine.system->imaDecoderCount = 2;
    AudioSoundCreateInfo info;
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, media.path("f.wav").c_str(),
                                             kSoundModeKeepCompressed, &info, &sound),
              kAudioResultOk);
    ASSERT_NE(engine.system->imaDecoderPool, nullptr);
    EXPECT_EQ(engine.system->imaDecoderPool->count, 2);
    AudioEngineChannelHandle first = engine.play(sound);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    engine.play(sound);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    engine.play(sound);
    EXPECT_EQ(engine.lastResult, kAudioResultChannelUnavailable);
    engine.updates(2);
    // The stopped voice's unit is handed out again once its fade-out is mixed.
    ASSERT_EQ(AudioEngineChannel::stop(first), kAudioResultOk);
    engine.updates(3);
    AudioEngineChannelHandle last = engine.play(sound);
    EXPECT_EQ(engine.lastResult, kAudioResultOk);
    engine.updates(2);
    // A sound released while a stopped voice's unit still fades out from it is read no more.
    ASSERT_EQ(AudioEngineChannel::stop(last), kAudioResultOk);
    AudioEngineSound::release(sound);
    engine.updates(3);
}

TEST(KeptCompressedVorbis, ASoundHoldsItsSetupPastItsBankUntilItIsReleased) {
    const KeptCase& vorbis = kKeptCases[std::size(kKeptCases) - 1];
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(vorbis.make));
    vorbis.bank(media);
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, media.path("f.bank").c_str(),
                                             kSoundModeKeepCompressed, &info, &sound),
              kAudioResultOk);
    ASSERT_EQ(sound->format, kSampleFormatCompressed15);
    int32_t uses = 0;
    ASSERT_NE(findVorbisSetup(kKeptVorbisSetupId, &uses), nullptr);
    EXPECT_EQ(uses, 1);
    ASSERT_NE(engine.system->vorbisDecoderPool, nullptr);
    AudioEngineSound::release(sound);
    EXPECT_EQ(findVorbisSetup(kKeptVorbisSetupId), nullptr);
}

// The unit itself, bound to an IMA ADPCM sound, against the same file decoded at load.
TEST(CompressedDecoderUnitTest, PlaysTheLoopOncePerCountThenEndsSeeksOnceAndStoppedGivesSilence) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(kKeptCases[0].make));
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* decoded = nullptr;
    AudioEngineSound* kept = nullptr;
    const std::string file = media.path("f.wav");
    ASSERT_EQ(AudioEngineSystem::createSound(engine.system, file.c_str(), 0, &info, &decoded),
              kAudioResultOk);
    ASSERT_EQ(
        AudioEngineSystem::createSound(engine.system, file.c_str(), kSoundModeKeepCompressed, &info, &kept),
        kAudioResultOk);
    const auto* pcm = static_cast<const int16_t*>(decoded->data);
    const uint32_t length = decoded->lengthFrames;
    DspUnit* unit = nullptr;
    ASSERT_EQ(engine.system->imaDecoderPool->acquire(&unit, nullptr), kAudioResultOk);
    auto* decoder = static_cast<CompressedDecoderUnit*>(unit);
    std::vector<int16_t> block(1024);
    // Everything the unit gives until it ends (a little more than want).
    auto drain = [&](size_t want) {
        std::vector<int16_t> got;
        AudioEngineResult result = kAudioResultOk;
        while (result == kAudioResultOk && got.size() < want + 4096) {
            result = decoder->decode(reinterpret_cast<uint8_t*>(block.data()), uint32_t(block.size()));
            got.insert(got.end(), block.begin(), block.end());
        }
        EXPECT_EQ(result, kAudioResultEndOfFile);
        return got;
    };
    struct LoopCase {
        const char* label;
        uint32_t mode;
        int32_t count;
        std::vector<int16_t> want;
    };
    // Normal: frames 0-1999, the loop 1000-1999 twice more, the rest of the sound. Bidirectional with one
    // loop: frames 0-1999, one bounce back through the loop, then on backwards to the first frame.
    std::vector<int16_t> normal(pcm, pcm + 2000);
    for (int pass = 0; pass < 2; ++pass)
        normal.insert(normal.end(), pcm + 1000, pcm + 2000);
    normal.insert(normal.end(), pcm + 2000, pcm + length);
    std::vector<int16_t> bounce(pcm, pcm + 2000);
    bounce.insert(bounce.end(), std::reverse_iterator(pcm + 2000), std::reverse_iterator(pcm));
    const LoopCase loops[] = {{"normal", kSoundModeLoopNormal, 2, normal},
                              {"bidirectional", kSoundModeLoopBidirectional, 1, bounce}};
    for (const LoopCase& c : loops) {
        SCOPED_TRACE(c.label);
        ASSERT_EQ(decoder->bindSound(kept, 1000, 1000, c.count, c.mode), kAudioResultOk);
        std::vector<int16_t> got = drain(c.want.size());
        ASSERT_GE(got.size(), c.want.size());
        EXPECT_TRUE(std::equal(c.want.begin(), c.want.end(), got.begin()));
        EXPECT_TRUE(std::all_of(got.begin() + std::ptrdiff_t(c.want.size()), got.end(),
                                [](int16_t v) { return v == 0; }));
    }
    // Walking, a read from the first frame is part of the pass; as a single read it is the whole pass.
    struct PassCase {
        int32_t mode;
        AudioEngineResult result;
    };
    for (const PassCase& c : {PassCase{kDecoderPassWalksPlaylist, kAudioResultOk},
                              PassCase{kDecoderPassSingleRead, kAudioResultEndOfFile}}) {
        SCOPED_TRACE(c.mode);
        ASSERT_EQ(decoder->bindSound(kept, 0, length, 0, kSoundModeLoopOff), kAudioResultOk);
        decoder->passMode = c.mode;
        EXPECT_EQ(decoder->decode(reinterpret_cast<uint8_t*>(block.data()), uint32_t(block.size())),
                  c.result);
        EXPECT_TRUE(std::equal(block.begin(), block.end(), pcm));
    }
    decoder->passMode = kDecoderPassWalksPlaylist;
    // A seek is performed by the next read, once.
    decoder->requestSeek(500);
    ASSERT_EQ(decoder->decode(reinterpret_cast<uint8_t*>(block.data()), 100), kAudioResultOk);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 100, pcm + 500));
    ASSERT_EQ(decoder->decode(reinterpret_cast<uint8_t*>(block.data()), 100), kAudioResultOk);
    EXPECT_TRUE(std::equal(block.begin(), block.begin() + 100, pcm + 600));
    // A stopped unit gives silence.
    decoder->flags |= kDecoderFlagStopped;
    std::fill(block.begin(), block.end(), int16_t(1));
    ASSERT_EQ(decoder->decode(reinterpret_cast<uint8_t*>(block.data()), 64), kAudioResultOk);
    EXPECT_TRUE(std::all_of(block.begin(), block.begin() + 64, [](int16_t v) { return v == 0; }));
    engine.system->imaDecoderPool->giveBack(unit);
    AudioEngineSound::release(kept);
    AudioEngineSound::release(decoded);
}

} // namespace
} // namespace vireo::test
