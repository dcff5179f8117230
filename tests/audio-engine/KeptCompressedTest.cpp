// Sounds kept compressed in memory (mode 0x200): IMA ADPCM WAV files made by sox, MPEG audio made by ffmpeg
// (as a file, and as the sub-sound of a bank of either layout), IMA ADPCM blocks in banks of either layout
// and oggenc's Vorbis packets in a bank keep their stored bytes and play through the system's pooled
// decoder units. What they mix is what the same file decoded at load mixes, to
// the sample: whole plays at a resampled rate, loop counts and seeks. A pool whose units are all held refuses
// a further play with its result, a unit a stopped voice let go of serves the next play, and a sound released
// during a fade-out is read no more. The unit alone: loop passes by the count, a seek performed once, silence
// while stopped.

#include "AudioEngineTestSystem.h"
#include "SampleBankWriter.h"
#include "support/OutsideAudioMedia.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioCodecUnitPool.h"
#include "audio-engine/CompressedDecoderUnit.h"
#include "audio-engine/VorbisSetupRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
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

class KeptCompressed : public ::testing::TestWithParam<KeptCase> {
protected:
    void SetUp() override {
        ASSERT_TRUE(media.run(GetParam().make)) << GetParam().make;
        if (GetParam().bank)
            GetParam().bank(media);
    }

    // The bytes the WAV writer received while the scenario played the file made with the mode.
    std::vector<uint8_t> mix(uint32_t mode, const Scenario& scenario) {
        const std::string path = testing::TempDir() + "vireo_kept_" + std::to_string(getpid()) + "_" +
                                 std::to_string(mode) + ".wav";
        {
            AudioTestSystem engine(kOutputTypeWavWriter, 8, path.c_str());
            EXPECT_EQ(engine.initResult, kAudioResultOk);
            AudioSoundCreateInfo info;
            AudioEngineSound* sound = nullptr;
            EXPECT_EQ(AudioEngineSystem::createSound(engine.system, media.path(GetParam().file).c_str(), mode,
                                                     &info, &sound),
                      kAudioResultOk);
            if (!sound)
                return {};
            const bool kept = (mode & kSoundModeKeepCompressed) != 0;
            EXPECT_EQ(sound->format, kept ? GetParam().format : kSampleFormatPcm16);
            EXPECT_EQ(sound->channels, GetParam().channels);
            if (kept) {
                EXPECT_LT(sound->dataBytes, sound->lengthFrames * uint32_t(sound->channels) * 2u);
            }
            lengths.push_back(sound->lengthFrames);
            scenario(engine, sound);
            AudioEngineSound::release(sound);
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

    // Mixes the scenario with the file decoded at load and kept compressed, and compares the two.
    void expectSameMix(uint32_t mode, const Scenario& scenario) {
        std::vector<uint8_t> decoded = mix(mode, scenario);
        std::vector<uint8_t> kept = mix(mode | kSoundModeKeepCompressed, scenario);
        ASSERT_EQ(lengths.size(), 2u);
        EXPECT_EQ(lengths[0], lengths[1]);
        ASSERT_GE(decoded.size(), size_t(kPlayBlocks) * kTestBlock * 4u);
        ASSERT_EQ(decoded.size(), kept.size());
        size_t firstDifference = 0;
        while (firstDifference < decoded.size() && decoded[firstDifference] == kept[firstDifference])
            ++firstDifference;
        EXPECT_EQ(firstDifference, decoded.size()) << GetParam().label;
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

TEST_P(KeptCompressed, LoopCountsAndSeeksLandWhereTheDecodedSoundsDo) {
    expectSameMix(kSoundModeLoopNormal, [](AudioTestSystem& engine, AudioEngineSound* sound) {
        // Two more passes of a loop of 5000 frames after the first, then the end.
        ASSERT_EQ(AudioEngineSound::setLoopPoints(sound, 3000, 7999), kAudioResultOk);
        sound->loopCount = 2;
        AudioEngineChannelHandle handle = engine.play(sound);
        ASSERT_EQ(engine.lastResult, kAudioResultOk);
        engine.updates(6);
        ASSERT_EQ(AudioEngineChannel::seek(handle, 1500, kPositionUnitSamples), kAudioResultOk);
        // The seek plays frames 1500 to 7999 again: more than the whole play's blocks end the sound.
        engine.updates(kPlayBlocks + 2);
        // The play has ended: its handle answers as an ended play's.
        uint8_t playing = 1;
        EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultInvalidHandle);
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
    ASSERT_EQ(decoder->bindSound(kept, 1000, 1000, 2, kSoundModeLoopNormal), kAudioResultOk);
    // Frames 0-1999, the loop 1000-1999 twice more, the rest of the sound, then silence.
    std::vector<int16_t> want(pcm, pcm + 2000);
    for (int pass = 0; pass < 2; ++pass)
        want.insert(want.end(), pcm + 1000, pcm + 2000);
    want.insert(want.end(), pcm + 2000, pcm + length);
    std::vector<int16_t> got;
    AudioEngineResult result = kAudioResultOk;
    std::vector<int16_t> block(1024);
    while (result == kAudioResultOk && got.size() < want.size() + 4096) {
        result = decoder->decode(reinterpret_cast<uint8_t*>(block.data()), uint32_t(block.size()));
        got.insert(got.end(), block.begin(), block.end());
    }
    EXPECT_EQ(result, kAudioResultEndOfFile);
    ASSERT_GE(got.size(), want.size());
    EXPECT_TRUE(std::equal(want.begin(), want.end(), got.begin()));
    EXPECT_TRUE(
        std::all_of(got.begin() + std::ptrdiff_t(want.size()), got.end(), [](int16_t v) { return v == 0; }));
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
