// Sample banks (both layouts) of MPEG audio and (newer layout) of Vorbis packets, made from what ffmpeg and
// oggenc encode: each sub-sound decodes at load to the samples the encoder's own decoder gives (ffmpeg's MPEG
// decoder within a stated error, oggdec exactly), reads stop at a sub-sound's own data, seeks land on the
// reference's frames, a Vorbis setup carried in a bank is registered while the bank is open and one named
// only must be registered already, and damaged setup records and packet streams are refused or end the sound.

#include "AudioCodecSupport.h"
#include "AudioEngineTestSystem.h"
#include "SampleBankWriter.h"
#include "support/VorbisPackets.h"

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/VorbisSetupRegistry.h"

#include <gtest/gtest.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::test {
namespace {

// Largest difference between ffmpeg's MPEG decoder and libmpg123 (16-bit units), as for MPEG files.
constexpr int kBankMpegTolerance = 4;
constexpr uint32_t kBankVorbisSetupId = 0x5E7A0B01;
// The chunk type of a sub-sound's Vorbis setup.
constexpr uint32_t kBankChunkVorbisSetup = 11;

int bankLargestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t bytes) {
    int largest = 0;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        int x = int16_t(uint16_t(a[i] | a[i + 1] << 8));
        int y = int16_t(uint16_t(b[i] | b[i + 1] << 8));
        largest = std::max(largest, std::abs(x - y));
    }
    return largest;
}

// The sample of sub-sound index of a bank in memory (a child of the bank's sound when it holds several).
struct BankSoundOf {
    AudioTestSystem test;
    AudioEngineSound* opened = nullptr;
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = kAudioResultOk;

    BankSoundOf(const std::vector<uint8_t>& bank, int32_t index) {
        AudioSoundCreateInfo info;
        info.length = uint32_t(bank.size());
        info.initialSubsound = index;
        result =
            AudioEngineSystem::createSound(test.system, bank.data(), kSoundModeMemoryBlock, &info, &opened);
        sound = subsoundSample(opened, index);
    }
    ~BankSoundOf() {
        if (opened)
            AudioEngineSound::release(opened);
    }
};

// ---- MPEG audio ----

class MpegBank : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OutsideAudioMedia::have("ffmpeg") && OutsideAudioMedia::have("sox"));
        // Bare frames: no tags and no Xing frame, as a bank stores them.
        ASSERT_TRUE(
            media.run("sox -n -r 44100 -c 2 -b 16 -e signed s.wav synth 1.5 sine 440 sine 660 vol 0.6"));
        ASSERT_TRUE(media.run("sox -n -r 22050 -c 1 -b 16 -e signed m.wav synth 1 sine 1000 vol 0.5"));
        ASSERT_TRUE(media.run("ffmpeg -v error -i s.wav -c:a libmp3lame -b:a 128k -write_xing 0 "
                              "-id3v2_version 0 s.mp3"));
        ASSERT_TRUE(media.run("ffmpeg -v error -i m.wav -c:a mp2 -b:a 64k -f mp2 m.mp2"));
        ASSERT_TRUE(media.run("ffmpeg -v error -i s.mp3 -f s16le s.raw"));
        ASSERT_TRUE(media.run("ffmpeg -v error -i m.mp2 -f s16le m.raw"));
        stereo = media.bytes("s.raw");
        mono = media.bytes("m.raw");
        NewBankSpec spec;
        spec.format = kSampleFormatMpeg;
        NewBankSubsound first;
        first.rateCode = 5; // the code of 22050 Hz
        first.data = media.bytes("m.mp2");
        first.lengthPcm = uint32_t(mono.size() / 2);
        NewBankSubsound second;
        second.channelCode = 1;
        second.data = media.bytes("s.mp3");
        second.lengthPcm = uint32_t(stereo.size() / 4);
        spec.subsounds = {first, second};
        bank = writeNewBank(spec);
    }

    // Sub-sound 0 decodes to mono's samples and 1 to stereo's as 16-bit PCM within the MPEG tolerance (and at
    // their rates when checkRates).
    void expectSubsoundsMatchTheReferences(const std::vector<uint8_t>& bytes, bool checkRates) {
        const std::vector<uint8_t>* references[2] = {&mono, &stereo};
        for (int32_t i = 0; i < 2; ++i) {
            BankSoundOf made(bytes, i);
            ASSERT_EQ(made.result, kAudioResultOk) << i;
            EXPECT_EQ(made.sound->format, kSampleFormatPcm16);
            EXPECT_EQ(made.sound->channels, i + 1);
            if (checkRates) {
                EXPECT_EQ(made.sound->defaultFrequency, i ? 44100.0f : 22050.0f);
            }
            std::vector<uint8_t> decoded = soundBytes(made.sound);
            const std::vector<uint8_t>& reference = *references[i];
            EXPECT_EQ(decoded.size(), reference.size()) << i;
            EXPECT_LE(bankLargestDifference(decoded, reference, std::min(decoded.size(), reference.size())),
                      kBankMpegTolerance)
                << i;
        }
    }

    OutsideAudioMedia media;
    std::vector<uint8_t> stereo, mono, bank;
};

TEST_F(MpegBank, SubsoundsDecodeWithinTheStatedErrorOfFfmpegsDecoder) {
    expectSubsoundsMatchTheReferences(bank, true);
}

TEST_F(MpegBank, AnOlderLayoutBankDecodesItsMpegRecordsTheSameWay) {
    LegacyBankSpec spec;
    LegacyBankSubsound first;
    first.name = "mono";
    first.flags = kLegacyFlagMpeg;
    first.frequency = 22050;
    first.data = media.bytes("m.mp2");
    first.lengthPcm = uint32_t(mono.size() / 2);
    LegacyBankSubsound second = first;
    second.name = "stereo";
    second.frequency = 44100;
    second.channels = 2;
    second.data = media.bytes("s.mp3");
    second.lengthPcm = uint32_t(stereo.size() / 4);
    spec.subsounds = {first, second};
    const std::vector<uint8_t> legacy = writeLegacyBank(spec);
    expectSubsoundsMatchTheReferences(legacy, false);
}

TEST_F(MpegBank, ReadsEndAtTheSubsoundsFramesAndSeeksLandOnTheReferencesFrames) {
    OpenedCodec opened(getSampleBankCodecDescription(), bank);
    ASSERT_EQ(opened.result, kAudioResultOk);
    // The first sub-sound's reads stop at its own frames, not at the next sub-sound's.
    ASSERT_EQ(opened.codec->setPosition(0, 0, kPositionUnitSamples), kAudioResultOk);
    std::vector<uint8_t> first = opened.read(uint32_t(mono.size()) * 2);
    EXPECT_EQ(first.size(), mono.size());
    for (uint32_t frame : {0u, 1u, 1152u, 30001u, 60000u}) {
        ASSERT_EQ(opened.codec->setPosition(1, frame, kPositionUnitSamples), kAudioResultOk) << frame;
        std::vector<uint8_t> got = opened.read(256);
        ASSERT_EQ(got.size(), 256u) << frame;
        std::vector<uint8_t> want(stereo.begin() + frame * 4, stereo.begin() + frame * 4 + 256);
        EXPECT_LE(bankLargestDifference(got, want, 256), kBankMpegTolerance) << frame;
    }
}

TEST_F(MpegBank, ASubsoundOfDamagedFramesEndsWithoutReadingPastItsData) {
    // The stereo sub-sound's frames are garbage after its first kilobyte.
    NewBankSpec spec;
    spec.format = kSampleFormatMpeg;
    NewBankSubsound s;
    s.channelCode = 1;
    s.data = media.bytes("s.mp3");
    for (size_t i = 1024; i < s.data.size(); ++i)
        s.data[i] = uint8_t(i * 7919u >> 3);
    s.lengthPcm = uint32_t(stereo.size() / 4);
    spec.subsounds = {s};
    OpenedCodec opened(getSampleBankCodecDescription(), writeNewBank(spec));
    ASSERT_EQ(opened.result, kAudioResultOk);
    std::vector<uint8_t> got = opened.read(uint32_t(stereo.size()));
    EXPECT_LT(got.size(), stereo.size());
    // Three channels are refused for MPEG data.
    spec.subsounds[0].chunks = {BankChunkSpec{1, {3}}};
    OpenedCodec three(getSampleBankCodecDescription(), writeNewBank(spec));
    EXPECT_EQ(three.result, kAudioResultTooManyChannels);
}

// The frames of a bare MPEG stream (after the frame search rules: sync, a valid header, its length).
std::vector<std::vector<uint8_t>> mpegFrames(const std::vector<uint8_t>& stream) {
    std::vector<std::vector<uint8_t>> frames;
    size_t at = 0;
    while (at + 4 <= stream.size()) {
        const uint32_t word = uint32_t(stream[at]) << 24 | uint32_t(stream[at + 1]) << 16 |
                              uint32_t(stream[at + 2]) << 8 | stream[at + 3];
        MpegFrameHeader header{};
        if (!parseMpegFrameHeader(word, &header) || at + header.frameBytes > stream.size()) {
            ++at;
            continue;
        }
        frames.emplace_back(stream.begin() + long(at), stream.begin() + long(at + header.frameBytes));
        at += header.frameBytes;
    }
    return frames;
}

TEST_F(MpegBank, AFourChannelStreamOfTwoInterleavedStereoStreamsDecodesEachIntoItsChannels) {
    ASSERT_TRUE(media.run("sox -n -r 44100 -c 2 -b 16 -e signed t.wav synth 1.5 sine 300 sine 1200 vol 0.5"));
    ASSERT_TRUE(media.run("ffmpeg -v error -i t.wav -c:a libmp3lame -b:a 128k -write_xing 0 "
                          "-id3v2_version 0 t.mp3"));
    ASSERT_TRUE(media.run("ffmpeg -v error -i t.mp3 -f s16le t.raw"));
    const std::vector<uint8_t> second = media.bytes("t.raw");
    const auto framesA = mpegFrames(media.bytes("s.mp3"));
    const auto framesB = mpegFrames(media.bytes("t.mp3"));
    ASSERT_EQ(framesA.size(), framesB.size());
    // The frames in turn, each stored as its whole frame rounded up to 16 bytes (taking the longer of it
    // and its stream's previous frame).
    std::vector<uint8_t> data;
    size_t previous[2] = {0, 0};
    for (size_t f = 0; f < framesA.size(); ++f)
        for (int32_t s = 0; s < 2; ++s) {
            const std::vector<uint8_t>& frame = s ? framesB[f] : framesA[f];
            const size_t longer = std::max(frame.size(), previous[s]);
            previous[s] = frame.size();
            data.insert(data.end(), frame.begin(), frame.end());
            data.resize(data.size() + ((longer + 15) & ~size_t(15)) - frame.size(), 0);
        }
    NewBankSpec spec;
    spec.format = kSampleFormatMpeg;
    NewBankSubsound sub;
    sub.chunks = {BankChunkSpec{1, {4}}};
    sub.data = data;
    sub.lengthPcm = uint32_t(stereo.size() / 4);
    spec.subsounds = {sub};
    const std::vector<uint8_t> fourChannels = writeNewBank(spec);
    // Decoded at load, more than two channels are refused; as a stream they decode.
    OpenedCodec sample(getSampleBankCodecDescription(), fourChannels);
    EXPECT_EQ(sample.result, kAudioResultTooManyChannels);
    OpenedCodec opened(getSampleBankCodecDescription(), fourChannels, kSoundModeStream);
    ASSERT_EQ(opened.result, kAudioResultOk);
    EXPECT_EQ(opened.format().channels, 4);
    const uint32_t frames = uint32_t(std::min(stereo.size(), second.size()) / 4);
    std::vector<uint8_t> got = opened.read(frames * 8);
    ASSERT_EQ(got.size(), size_t(frames) * 8);
    std::vector<uint8_t> left(size_t(frames) * 4), right(size_t(frames) * 4);
    for (uint32_t k = 0; k < frames; ++k) {
        std::memcpy(&left[size_t(k) * 4], &got[size_t(k) * 8], 4);
        std::memcpy(&right[size_t(k) * 4], &got[size_t(k) * 8 + 4], 4);
    }
    EXPECT_LE(bankLargestDifference(left, stereo, left.size()), kBankMpegTolerance);
    EXPECT_LE(bankLargestDifference(right, second, right.size()), kBankMpegTolerance);
    // A seek decodes again from the sub-sound's start and lands on the same frames.
    ASSERT_EQ(opened.codec->setPosition(0, 5000, kPositionUnitSamples), kAudioResultOk);
    std::vector<uint8_t> again = opened.read(64 * 8);
    ASSERT_EQ(again.size(), 64u * 8u);
    EXPECT_EQ(again, std::vector<uint8_t>(got.begin() + 5000 * 8, got.begin() + 5064 * 8));
}

// ---- Vorbis packets ----

class VorbisBank : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(OutsideAudioMedia::have("oggenc") && OutsideAudioMedia::have("sox"));
        ASSERT_TRUE(
            media.run("sox -n -r 44100 -c 2 -b 16 -e signed s.wav synth 2.5 sine 440 sine 660 vol 0.6"));
        ASSERT_TRUE(media.run("oggenc -Q -q 4 s.wav -o f.ogg"));
        ASSERT_TRUE(media.run("oggdec -Q -R f.ogg -o r.raw"));
        std::vector<std::vector<uint8_t>> packets = oggVorbisPackets(media.bytes("f.ogg"));
        ASSERT_GT(packets.size(), 3u);
        setup = packets[2];
        audio.assign(packets.begin() + 3, packets.end());
        reference = media.bytes("r.raw");
    }

    // The packets in the framing of the setup mode (two length bytes, or four in a 20-byte header), and
    // their seek table: one entry per second with the frames completed and the header's offset.
    std::vector<uint8_t> packetStream(bool namedOnly, std::vector<uint8_t>* table) const {
        ogg_packet first{};
        vorbis_info info;
        vorbis_info_init(&info);
        vorbis_comment comment;
        vorbis_comment_init(&comment);
        std::vector<std::vector<uint8_t>> headers = oggVorbisPackets(media.bytes("f.ogg"));
        for (int i = 0; i < 3; ++i) {
            first.packet = headers[size_t(i)].data();
            first.bytes = long(headers[size_t(i)].size());
            first.b_o_s = i == 0;
            first.packetno = i;
            vorbis_synthesis_headerin(&info, &comment, &first);
        }
        std::vector<uint8_t> out;
        long previous = 0;
        uint64_t completed = 0;
        uint32_t entries = 0;
        for (const std::vector<uint8_t>& packet : audio) {
            ogg_packet op{};
            op.packet = const_cast<uint8_t*>(packet.data());
            op.bytes = long(packet.size());
            const long size = vorbis_packet_blocksize(&info, &op);
            if (previous)
                completed += uint64_t(previous + size) / 4;
            previous = size;
            if (completed >= uint64_t(entries + 1) * 44100) {
                appendLe32(*table, uint32_t(completed));
                appendLe32(*table, uint32_t(out.size()));
                ++entries;
            }
            if (namedOnly) {
                appendVorbisPacket(out, packet);
            } else {
                appendLe32(out, uint32_t(packet.size()));
                out.resize(out.size() + 16, 0);
                out.insert(out.end(), packet.begin(), packet.end());
            }
        }
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
        return out;
    }

    // A bank of one stereo sub-sound (after a short PCM-less filler sub-sound of the same setup).
    std::vector<uint8_t> makeBank(bool namedOnly, uint32_t setupId = kBankVorbisSetupId) const {
        std::vector<uint8_t> table;
        NewBankSubsound s;
        s.channelCode = 1;
        s.data = packetStream(namedOnly, &table);
        s.lengthPcm = uint32_t(reference.size() / 4);
        BankChunkSpec chunk{kBankChunkVorbisSetup, {}};
        if (namedOnly) {
            appendLe32(chunk.payload, setupId);
            appendLe32(chunk.payload, 0);
            chunk.payload.insert(chunk.payload.end(), table.begin(), table.end());
        } else {
            appendLe32(chunk.payload, 0);
            appendLe32(chunk.payload, setupId);
            appendLe32(chunk.payload, uint32_t(table.size()));
            appendLe32(chunk.payload, uint32_t(setup.size()));
            chunk.payload.insert(chunk.payload.end(), table.begin(), table.end());
            chunk.payload.insert(chunk.payload.end(), setup.begin(), setup.end());
        }
        s.chunks = {chunk};
        // The first sub-sound is the stream's first packets only: its reads must stop at its own data.
        NewBankSubsound head = s;
        std::vector<uint8_t> unused;
        std::vector<uint8_t> all = packetStream(namedOnly, &unused);
        const size_t perPacket = namedOnly ? 2 : 20;
        size_t cut = 0;
        for (size_t i = 0; i < 8; ++i)
            cut += perPacket + audio[i].size();
        head.data.assign(all.begin(), all.begin() + long(cut));
        head.lengthPcm = 4096;
        // Its seek table would point past its data: it has none.
        head.chunks[0].payload.resize(namedOnly ? 8 : 16);
        if (!namedOnly) {
            std::fill(head.chunks[0].payload.begin() + 8, head.chunks[0].payload.begin() + 12, 0);
            head.chunks[0].payload.insert(head.chunks[0].payload.end(), setup.begin(), setup.end());
        }
        NewBankSpec spec;
        spec.format = kSampleFormatCompressed15;
        spec.vorbisSetupMode = namedOnly ? 1 : 0;
        spec.subsounds = {head, s};
        return writeNewBank(spec);
    }

    OutsideAudioMedia media;
    std::vector<uint8_t> setup;
    std::vector<std::vector<uint8_t>> audio;
    std::vector<uint8_t> reference;
};

TEST_F(VorbisBank, ASetupRecordBankDecodesExactlyAsOggdecAndSeeksToItsFrames) {
    const std::vector<uint8_t> bytes = makeBank(false);
    {
        BankSoundOf made(bytes, 1);
        ASSERT_EQ(made.result, kAudioResultOk);
        EXPECT_EQ(made.sound->format, kSampleFormatPcm16);
        EXPECT_EQ(made.sound->channels, 2);
        EXPECT_EQ(made.sound->defaultFrequency, 44100.0f);
        EXPECT_TRUE(soundBytes(made.sound) == reference);
    }
    // The bank's setup is registered while it is open, and only then.
    EXPECT_EQ(findVorbisSetup(kBankVorbisSetupId), nullptr);
    OpenedCodec opened(getSampleBankCodecDescription(), bytes);
    ASSERT_EQ(opened.result, kAudioResultOk);
    int32_t uses = 0;
    ASSERT_NE(findVorbisSetup(kBankVorbisSetupId, &uses), nullptr);
    EXPECT_EQ(uses, 2); // once per sub-sound carrying it
    // The first sub-sound's reads stop at its own packets.
    ASSERT_EQ(opened.codec->setPosition(0, 0, kPositionUnitSamples), kAudioResultOk);
    std::vector<uint8_t> head = opened.read(uint32_t(reference.size()));
    EXPECT_GT(head.size(), 0u);
    EXPECT_LT(head.size(), 8u * 2048u * 4u);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), reference.begin()));
    for (uint32_t frame : {0u, 1u, 577u, 44099u, 44101u, 70001u, 100000u}) {
        ASSERT_EQ(opened.codec->setPosition(1, frame, kPositionUnitSamples), kAudioResultOk) << frame;
        std::vector<uint8_t> got = opened.read(256);
        ASSERT_EQ(got.size(), 256u) << frame;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), reference.begin() + long(frame) * 4)) << frame;
    }
}

TEST_F(VorbisBank, ABankNamingItsSetupNeedsItRegisteredAndDropsOnlyItsOwnUses) {
    const std::vector<uint8_t> bytes = makeBank(true);
    {
        // No setup is built in: an identifier nobody registered is refused.
        OpenedCodec refused(getSampleBankCodecDescription(), bytes);
        EXPECT_EQ(refused.result, kAudioResultNotFound);
    }
    EXPECT_EQ(findVorbisSetup(kBankVorbisSetupId), nullptr);
    ASSERT_EQ(registerVorbisSetup(2, 44100, kBankVorbisSetupId, setup.data(), uint32_t(setup.size())),
              kAudioResultOk);
    {
        BankSoundOf made(bytes, 1);
        ASSERT_EQ(made.result, kAudioResultOk);
        EXPECT_TRUE(soundBytes(made.sound) == reference);
    }
    int32_t uses = 0;
    ASSERT_NE(findVorbisSetup(kBankVorbisSetupId, &uses), nullptr);
    EXPECT_EQ(uses, 1);
    EXPECT_EQ(releaseVorbisSetup(kBankVorbisSetupId), kAudioResultOk);
}

struct DamagedVorbisBankCase {
    const char* name;
    void (*damage)(std::vector<uint8_t>& chunkPayload, std::vector<uint8_t>& data);
    AudioEngineResult open;
};

// Payload words of a setup record: a word, the identifier, the setup's offset and its size.
void vorbisBankSetWord(std::vector<uint8_t>& payload, size_t word, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        payload[word * 4 + size_t(i)] = uint8_t(value >> (8 * i));
}

const DamagedVorbisBankCase kDamagedVorbisBanks[] = {
    {"setup_size_past_the_chunk",
     [](std::vector<uint8_t>& p, std::vector<uint8_t>&) { vorbisBankSetWord(p, 3, 0xFFFFFFF0u); },
     kAudioResultNotFound},
    {"setup_offset_past_the_chunk",
     [](std::vector<uint8_t>& p, std::vector<uint8_t>&) { vorbisBankSetWord(p, 2, 0x7FFFFFF0u); },
     kAudioResultNotFound},
    {"record_shorter_than_its_words", [](std::vector<uint8_t>& p, std::vector<uint8_t>&) { p.resize(12); },
     kAudioResultNotFound},
    {"setup_bytes_that_are_no_setup", [](std::vector<uint8_t>& p, std::vector<uint8_t>&) { p[16] = 1; },
     kAudioResultUnsupportedFormat},
    {"no_setup_chunk", [](std::vector<uint8_t>& p, std::vector<uint8_t>&) { p.clear(); },
     kAudioResultUnsupportedFormat},
    // Damaged packets open and end the sound early.
    {"packet_longer_than_a_packet", [](std::vector<uint8_t>&, std::vector<uint8_t>& d) { d[2] = 0xFF; },
     kAudioResultOk},
    {"data_cut_inside_the_last_packet",
     [](std::vector<uint8_t>&, std::vector<uint8_t>& d) { d.erase(d.end() - 100, d.end()); }, kAudioResultOk},
    {"garbage_packets",
     [](std::vector<uint8_t>&, std::vector<uint8_t>& d) {
         for (size_t i = 3000; i < d.size(); ++i)
             d[i] = uint8_t(i * 2654435761u >> 13);
     },
     kAudioResultOk},
};

class DamagedVorbisBanks : public VorbisBank, public testing::WithParamInterface<DamagedVorbisBankCase> {};

TEST_P(DamagedVorbisBanks, AreRefusedOrEndWithoutReadingOutside) {
    const DamagedVorbisBankCase& c = GetParam();
    std::vector<uint8_t> table;
    NewBankSubsound s;
    s.channelCode = 1;
    s.data = packetStream(false, &table);
    s.lengthPcm = uint32_t(reference.size() / 4);
    BankChunkSpec chunk{kBankChunkVorbisSetup, {}};
    appendLe32(chunk.payload, 0);
    appendLe32(chunk.payload, kBankVorbisSetupId);
    appendLe32(chunk.payload, 0);
    appendLe32(chunk.payload, uint32_t(setup.size()));
    chunk.payload.insert(chunk.payload.end(), setup.begin(), setup.end());
    c.damage(chunk.payload, s.data);
    if (!chunk.payload.empty())
        s.chunks = {chunk};
    NewBankSpec spec;
    spec.format = kSampleFormatCompressed15;
    spec.subsounds = {s};
    {
        OpenedCodec opened(getSampleBankCodecDescription(), writeNewBank(spec));
        ASSERT_EQ(opened.result, c.open) << c.name;
        if (c.open == kAudioResultOk) {
            std::vector<uint8_t> got = opened.read(uint32_t(reference.size()) + 65536);
            EXPECT_LT(got.size(), reference.size()) << c.name;
        }
    }
    // Nothing stays registered once the bank is closed.
    EXPECT_EQ(findVorbisSetup(kBankVorbisSetupId), nullptr) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Banks, DamagedVorbisBanks, testing::ValuesIn(kDamagedVorbisBanks),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo::test
