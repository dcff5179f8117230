// Sample banks of both layouts: sub-sounds picked by index decode to the samples stored (PCM exactly,
// IMA ADPCM exactly as sox's decoder gives the same blocks in a WAVE file, VAG as the VAG codec gives
// the same blocks), loops, names, sync points and playback defaults come through, narrower sub-sounds
// widen in a stream, inclusion lists expose only the listed sub-sounds, shared tables serve several
// openers (also at the same time, on several threads), and banks whose tables, records or data point outside
// are refused with their result codes.

#include "AudioCodecSupport.h"
#include "AudioEngineTestSystem.h"
#include "SampleBankWriter.h"

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace vireo::test {
namespace {

// Gives count samples in even steps, cut to 16 bits: ramp(8, 390, 2) is 390, 392 and so on up to
// 404. Neighbouring sub-sounds mostly get different starts, so data fetched from the wrong
// sub-sound fails the comparison. A count of zero gives an empty vector.
std::vector<int16_t> ramp(uint32_t count, int32_t start, int32_t step) {
    std::vector<int16_t> out(count);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = int16_t(start + int32_t(i) * step);
    return out;
}

// Packs a single little-endian 32-bit value as a chunk's payload. The callers use it with type 2,
// which carries a sample rate in Hz and takes the place of the record's own rate code.
BankChunkSpec chunk32(uint32_t type, uint32_t value) {
    BankChunkSpec c{type, {}};
    appendLe32(c.payload, value);
    return c;
}

// The sample of sub-sound index of a bank in memory (a child of the bank's sound when the bank holds
// several; a stream is the sound itself).
struct BankSound {
    // Declared first so that the system exists before the constructor body creates a sound in it,
    // and is destroyed after the destructor body has released that sound.
    AudioTestSystem test;
    AudioEngineSound* opened = nullptr;
    // Borrowed: it is either opened itself or a sample reached through opened, so it is never
    // released on its own and must not be used after this object is gone.
    AudioEngineSound* sound = nullptr;
    // Kept instead of asserted, because the tests of refused banks compare it with the code they
    // expect.
    AudioEngineResult result = kAudioResultOk;

    // Creates the sound straight from the bank's bytes. Several tests pass a temporary bank, whose
    // bytes are gone once the declaration ends, so those tests may look only at what the sound
    // holds by then.
    BankSound(const std::vector<uint8_t>& bank, int32_t index, uint32_t mode = 0) {
        AudioSoundCreateInfo info;
        info.length = uint32_t(bank.size());
        // The sub-sound is chosen at creation, so an index outside the bank already shows up in
        // result: with two sub-sounds, 2 and -1 are both refused.
        info.initialSubsound = index;
        result = AudioEngineSystem::createSound(test.system, bank.data(), kSoundModeMemoryBlock | mode, &info,
                                                &opened);
        sound = (mode & kSoundModeStream) ? opened : subsoundSample(opened, index);
    }
    // Releasing opened is enough for both pointers. It may still be null when creation was
    // refused, hence the check.
    ~BankSound() {
        if (opened)
            AudioEngineSound::release(opened);
    }
};

// ---- newer layout: PCM sub-sounds by index ----

struct PcmBankCase {
    const char* label;
    int32_t format;
    // Goes into the bank header as it stands. Bit 0 says that multi-byte samples are stored high
    // byte first, and storeSamples tests the same bit so that header and data agree.
    uint32_t flags;
};

class NewBankPcm : public ::testing::TestWithParam<PcmBankCase> {};

// The stored bytes of the test's samples in the case's format, and what the engine holds for them.
void storeSamples(const PcmBankCase& c, const std::vector<int16_t>& samples, std::vector<uint8_t>* stored,
                  std::vector<uint8_t>* engine) {
    // Both outputs grow in step, one sample at a time, so the stored and the expected bytes stay
    // the same length whatever the format.
    for (int16_t s : samples) {
        if (c.format == kSampleFormatPcm8) {
            // Eight-bit samples are stored unsigned around 128 but held signed by the engine. For
            // s = -3000 the shift gives -12, so the bank stores 116 while the engine is expected
            // to hold 0xF4, which is -12.
            stored->push_back(uint8_t((s >> 8) + 128));
            engine->push_back(uint8_t(s >> 8));
        } else if (c.format == kSampleFormatPcm24 || c.format == kSampleFormatPcm32) {
            // The sample in the top bytes, a pattern of its own below.
            const uint32_t width = c.format == kSampleFormatPcm24 ? 3 : 4;
            // At 24 bits b[1] is overwritten below, leaving s * 7 as the lowest byte; at 32 bits
            // both patterns stay under the two bytes of the sample. Low bytes that are not zero
            // make a decoder that drops or swaps them fail the comparison.
            uint8_t b[4] = {uint8_t(s * 7), uint8_t(s * 13), 0, 0};
            b[width - 2] = uint8_t(s);
            b[width - 1] = uint8_t(uint16_t(s) >> 8);
            // Must come before the reversal: the engine's copy is little-endian whichever order
            // the bank uses, and b is turned round in place afterwards.
            engine->insert(engine->end(), b, b + width);
            if (c.flags & 1)
                std::reverse(b, b + width);
            stored->insert(stored->end(), b, b + width);
        } else if (c.format == kSampleFormatFloat) {
            // Dividing a 16-bit value by a power of two is exact in a float, so the results can be
            // compared byte for byte without a tolerance.
            float f = float(s) / 32768.0f;
            uint8_t b[4];
            std::memcpy(b, &f, 4);
            engine->insert(engine->end(), b, b + 4);
            if (c.flags & 1)
                std::reverse(b, b + 4);
            stored->insert(stored->end(), b, b + 4);
        } else {
            appendLe16(*engine, uint16_t(s));
            if (c.flags & 1) {
                // High byte first for a big-endian bank. The cast to uint16_t before the shift
                // keeps the sign of a negative sample out of the result.
                stored->push_back(uint8_t(uint16_t(s) >> 8));
                stored->push_back(uint8_t(s));
            } else {
                appendLe16(*stored, uint16_t(s));
            }
        }
    }
}

// Writes one bank with a one-, a two- and a three-channel sub-sound, then checks it twice: through
// sounds created by index, and through the codec opened directly, which shows names, the count and
// where a read ends.
TEST_P(NewBankPcm, SubsoundsPickedByIndexHoldTheirOwnSamplesRatesAndLoops) {
    const PcmBankCase& c = GetParam();
    NewBankSpec spec;
    spec.format = c.format;
    spec.flags = c.flags;
    spec.names = true;
    std::vector<std::vector<uint8_t>> expected(3);
    // The lengths are samples, not frames: 2 * 77 samples are 77 interleaved stereo frames and 3 *
    // 40 are 40 frames of three channels, matching the lengthPcm values set below.
    const std::vector<std::vector<int16_t>> samples = {ramp(100, -3000, 61), ramp(2 * 77, 500, -13),
                                                       ramp(3 * 40, 7, 211)};
    for (int i = 0; i < 3; ++i) {
        NewBankSubsound s;
        storeSamples(c, samples[size_t(i)], &s.data, &expected[size_t(i)]);
        s.name = "sound " + std::to_string(i);
        spec.subsounds.push_back(s);
    }
    spec.subsounds[0].rateCode = 1; // the code of 8000 Hz
    spec.subsounds[0].lengthPcm = 100;
    spec.subsounds[1].rateCode = 8;
    // The record holds a code and not a count: code 1 stands for two channels, as the expected
    // channel list below shows.
    spec.subsounds[1].channelCode = 1;
    spec.subsounds[1].lengthPcm = 77;
    // A type 3 chunk holds the loop's first and last frame. The last frame belongs to the loop, so
    // 10 and 60 give a length of 60 - 10 + 1 = 51, which is checked further down.
    BankChunkSpec loop{3, {}};
    appendLe32(loop.payload, 10);
    appendLe32(loop.payload, 60);
    spec.subsounds[1].chunks = {loop};
    // A type 1 chunk is a single byte with the channel count itself. The third sub-sound leaves
    // its channel and rate codes at their defaults, so 3 channels and 12345 Hz can only reach the
    // sound through its two chunks.
    BankChunkSpec three{1, {3}};
    spec.subsounds[2].chunks = {chunk32(2, 12345), three};
    spec.subsounds[2].lengthPcm = 40;
    std::vector<uint8_t> bank = writeNewBank(spec);

    const int32_t channels[3] = {1, 2, 3};
    const float rates[3] = {8000.0f, 44100.0f, 12345.0f};
    const uint32_t frames[3] = {100, 77, 40};
    for (int32_t i = 0; i < 3; ++i) {
        BankSound made(bank, i);
        ASSERT_EQ(made.result, kAudioResultOk) << c.label << " " << i;
        EXPECT_EQ(made.sound->format, c.format == kSampleFormatFloat ? kSampleFormatFloat : c.format);
        EXPECT_EQ(made.sound->channels, channels[i]);
        EXPECT_EQ(made.sound->defaultFrequency, rates[i]);
        EXPECT_EQ(made.sound->lengthFrames, frames[i]);
        EXPECT_EQ(soundBytes(made.sound), expected[size_t(i)]) << c.label << " " << i;
        if (i == 1) {
            EXPECT_EQ(made.sound->loopStart, 10u);
            EXPECT_EQ(made.sound->loopLength, 51u);
        }
    }
    // The codec is opened without a sound around it, so reads return what the codec delivers,
    // including the padding that a created sound does not show.
    OpenedCodec opened(getSampleBankCodecDescription(), bank);
    ASSERT_EQ(opened.result, kAudioResultOk);
    WaveFormat format{};
    ASSERT_EQ(opened.codec->getWaveFormat(2, &format), kAudioResultOk);
    EXPECT_STREQ(format.name, "sound 2");
    EXPECT_EQ(opened.codec->state.subsoundCount, 3);
    // A read stops at the end of the sub-sound's own data (padded to 32 bytes), before the next one's.
    ASSERT_EQ(opened.codec->setPosition(0, 0, kPositionUnitSamples), kAudioResultOk);
    // Asks for far more than the first sub-sound holds, at most 400 bytes here, so that the length
    // returned shows where the codec stops.
    std::vector<uint8_t> first = opened.read(4096);
    // The values of the PCM format constants are used as bytes per sample, so this line holds only
    // while they equal their widths. Float is given its width separately.
    const size_t sampleBytes = c.format == kSampleFormatFloat ? 4 : size_t(c.format);
    // The size is rounded up to 32 bytes, then down to whole samples. For 24-bit data 300 bytes
    // are padded to 320, and 320 / 3 leaves 106 samples or 318 bytes; for 16-bit data 200 become
    // 224.
    ASSERT_EQ(first.size(), (expected[0].size() + 31) / 32 * 32 / sampleBytes * sampleBytes);
    // Cuts off the padding, whose contents are not checked, before the samples are compared.
    first.resize(expected[0].size());
    EXPECT_EQ(first, expected[0]);
}

const PcmBankCase kPcmBanks[] = {
    {"pcm16", kSampleFormatPcm16, 0},
    {"pcm16_big_endian", kSampleFormatPcm16, 1},
    {"pcm8", kSampleFormatPcm8, 0},
    {"float", kSampleFormatFloat, 0},
    {"float_big_endian", kSampleFormatFloat, 1},
    {"pcm24", kSampleFormatPcm24, 0},
    {"pcm24_big_endian", kSampleFormatPcm24, 1},
    {"pcm32", kSampleFormatPcm32, 0},
    {"pcm32_big_endian", kSampleFormatPcm32, 1},
};
// The label becomes part of the test's name, so labels must be unique and made of letters, digits
// and underscores, as GoogleTest demands. The same holds for the other suites here.
INSTANTIATE_TEST_SUITE_P(Formats, NewBankPcm, ::testing::ValuesIn(kPcmBanks),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(NewBank, AnIndexPastTheExposedSubsoundsIsRefused) {
    NewBankSpec spec;
    spec.subsounds.resize(2);
    for (auto& s : spec.subsounds) {
        s.data = pcm16Bytes(ramp(8, 0, 1));
        s.lengthPcm = 8;
    }
    std::vector<uint8_t> bank = writeNewBank(spec);
    // The indices are those just outside the valid range 0 to 1 on either side. Each temporary
    // lives until the end of its statement, so the first sound is released before the second is
    // created.
    EXPECT_EQ(BankSound(bank, 2).result, kAudioResultPositionOutOfRange);
    EXPECT_EQ(BankSound(bank, -1).result, kAudioResultPositionOutOfRange);
}

// ---- IMA ADPCM against sox's decoder ----

// A WAVE file of the same 36-byte-per-channel blocks: sox decodes 65 samples of each (the header's
// and 64 nibbles); a bank block carries 64, the last nibble unused.
std::vector<uint8_t> imaWave(const std::vector<uint8_t>& blocks, int32_t channels, uint32_t rate) {
    std::vector<uint8_t> out;
    // One channel's part of a block is a 4-byte header and 32 bytes of nibbles, 36 bytes for 64
    // nibbles. A stereo block is therefore 72 bytes.
    uint32_t align = 36u * uint32_t(channels);
    appendText(out, "RIFF");
    // The RIFF size leaves out its own first 8 bytes: 4 for the WAVE tag, 28 for the format chunk
    // with its header, 12 for the fact chunk, 8 for the data header, then the blocks.
    appendLe32(out, uint32_t(4 + 28 + 12 + 8 + blocks.size()));
    appendText(out, "WAVEfmt ");
    // Twenty bytes: the 16 common to WAVE formats, a 2-byte size of the extension and the 2-byte
    // extension, which holds the samples per block.
    appendLe32(out, 20);
    // 0x11 is the WAVE format tag of IMA ADPCM.
    appendLe16(out, 0x11);
    appendLe16(out, uint16_t(channels));
    appendLe32(out, rate);
    // Average bytes per second: frames per second times bytes per block over frames per block. One
    // channel at 22050 Hz gives 22050 * 36 / 65 = 12212, rounded down.
    appendLe32(out, rate * align / 65);
    appendLe16(out, uint16_t(align));
    appendLe16(out, 4);
    appendLe16(out, 2);
    appendLe16(out, 65);
    appendText(out, "fact");
    appendLe32(out, 4);
    // Frames per channel, counted in sox's 65 to the block: 40 blocks give 2600, although the
    // bank's sub-sound declares 40 * 64 = 2560.
    appendLe32(out, uint32_t(blocks.size() / align * 65));
    appendText(out, "data");
    appendLe32(out, uint32_t(blocks.size()));
    out.insert(out.end(), blocks.begin(), blocks.end());
    return out;
}

// sox's frames with every block's 65th frame dropped.
std::vector<uint8_t> soxImaFrames(const std::vector<uint8_t>& blocks, int32_t channels) {
    OutsideAudioMedia media;
    media.write("f.wav", imaWave(blocks, channels, 22050));
    // When sox fails the result is empty, which the caller catches by checking the reference's
    // size before using it.
    if (!media.run("sox f.wav -t raw -e signed -b 16 r.raw"))
        return {};
    std::vector<uint8_t> raw = media.bytes("r.raw");
    std::vector<uint8_t> out;
    const size_t frame = 2 * size_t(channels);
    // For one channel a decoded block is 130 bytes, of which the first 128 are kept. The condition
    // asks for a complete block, so a cut-off tail is left out and no iterator passes the end.
    for (size_t block = 0; (block + 1) * 65 * frame <= raw.size(); ++block)
        out.insert(out.end(), raw.begin() + long(block * 65 * frame),
                   raw.begin() + long((block * 65 + 64) * frame));
    return out;
}

std::vector<uint8_t> imaNewBank(const std::vector<uint8_t>& blocks, int32_t channels, uint32_t frames) {
    NewBankSpec spec;
    spec.format = kSampleFormatImaAdpcm;
    NewBankSubsound first;
    first.data = pcm16Bytes(ramp(64, 0, 1)); // a one-channel sub-sound ahead of it: one IMA block
    // The 128 bytes of the ramp are cut to the 36 of one block below. They begin 0, 0, 1, 0, which
    // as an IMA header means a predictor of 0 and a step index of 1.
    first.data.resize(36);
    // Sets the header's step index to 0 as well, so the block starts from the smallest step.
    first.data[2] = 0;
    first.lengthPcm = 64;
    NewBankSubsound s;
    s.data = blocks;
    s.lengthPcm = frames;
    // Channel count and rate travel in chunks here, which also allows the three- and six-channel
    // cases.
    BankChunkSpec count{1, {uint8_t(channels)}};
    s.chunks = {count, chunk32(2, 22050)};
    spec.subsounds = {first, s};
    return writeNewBank(spec);
}

std::vector<uint8_t> imaLegacyBank(const std::vector<uint8_t>& blocks, int32_t channels, uint32_t frames) {
    LegacyBankSpec spec;
    LegacyBankSubsound first;
    first.flags = kLegacyFlagIma;
    // A block of silence ahead of the tested sub-sound, which therefore has index 1 and data that
    // does not start at offset 0. As 36 is not a multiple of 32, finding it also takes the
    // rounding of data starts.
    first.data.assign(36, 0);
    first.lengthPcm = 64;
    LegacyBankSubsound s;
    s.flags = kLegacyFlagIma;
    s.channels = uint16_t(channels);
    s.data = blocks;
    s.lengthPcm = frames;
    spec.subsounds = {first, s};
    return writeLegacyBank(spec);
}

struct ImaCase {
    const char* label;
    int32_t channels;
    bool legacy;
};

class ImaBanks : public ::testing::TestWithParam<ImaCase> {};

// Feeds the same random blocks to sox and to a bank, and compares the whole decoded sub-sound
// first and then a stretch read after a seek.
TEST_P(ImaBanks, DecodeAsSoxsDecoderDoesTheSameBlocks) {
    const ImaCase& c = GetParam();
    if (!OutsideAudioMedia::have("sox"))
        GTEST_SKIP() << "sox is not installed";
    const uint32_t blockCount = 40;
    // The seed depends only on the channel count, so a failing case fails again with the same
    // blocks, and the old and new layouts are tested on equal data.
    std::vector<uint8_t> blocks = seededImaBlocks(blockCount, c.channels, 99u + uint32_t(c.channels));
    std::vector<uint8_t> reference = soxImaFrames(blocks, c.channels);
    // Must hold before the comparisons: it stops the test when sox gave nothing, and it guarantees
    // that the stretch from frame 100 lies inside the reference. For stereo it is 40 * 64 * 2 * 2
    // = 10240 bytes.
    ASSERT_EQ(reference.size(), size_t(blockCount) * 64 * 2 * size_t(c.channels));
    const uint32_t frames = blockCount * 64;
    std::vector<uint8_t> bank =
        c.legacy ? imaLegacyBank(blocks, c.channels, frames) : imaNewBank(blocks, c.channels, frames);
    BankSound made(bank, 1);
    ASSERT_EQ(made.result, kAudioResultOk);
    EXPECT_EQ(made.sound->format, kSampleFormatPcm16);
    EXPECT_EQ(made.sound->channels, c.channels);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing thousands of bytes.
    EXPECT_TRUE(soundBytes(made.sound) == reference);

    // A seek to frame 100 lands in block 1 and drops its first 36 frames.
    OpenedCodec opened(c.legacy ? getLegacySampleBankCodecDescription() : getSampleBankCodecDescription(),
                       bank);
    ASSERT_EQ(opened.result, kAudioResultOk);
    ASSERT_EQ(opened.codec->setPosition(1, 100, kPositionUnitSamples), kAudioResultOk);
    const size_t frame = 2 * size_t(c.channels);
    // After the 36 dropped frames block 1 has 28 left, so 50 frames also take 22 from block 2. The
    // read thus checks that decoding carries on properly over a block boundary after a seek.
    std::vector<uint8_t> after = opened.read(uint32_t(50 * frame));
    ASSERT_EQ(after.size(), 50 * frame);
    EXPECT_TRUE(std::equal(after.begin(), after.end(), reference.begin() + long(100 * frame)));
}

const ImaCase kImaCases[] = {
    {"mono", 1, false},         {"stereo", 2, false},       {"three_channels", 3, false},
    {"six_channels", 6, false}, {"legacy_stereo", 2, true}, {"legacy_three_channels", 3, true},
};
INSTANTIATE_TEST_SUITE_P(Layouts, ImaBanks, ::testing::ValuesIn(kImaCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- VAG ADPCM through the inner decoder ----

TEST(NewBank, VagSubsoundsDecodeAsTheVagCodecDecodesTheSameBlocks) {
    // Sixty blocks of 16 bytes, 960 in all, are wrapped once as a VAG file and once as a bank's
    // second sub-sound. The VAG codec's output is the reference for the bank's.
    std::vector<uint8_t> blocks;
    uint32_t state = 5;
    for (int b = 0; b < 60; ++b) {
        // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same blocks on every
        // run.
        state = state * 1664525u + 1013904223u;
        // The high nibble picks one of the five prediction filters, 0 to 4, and the low nibble a
        // shift from 8 to 12, so the random header stays within values the format defines.
        blocks.push_back(uint8_t((state >> 28) % 5 << 4 | (8 + (state >> 20) % 5)));
        // The block's flag byte. Zero sets no loop or end mark, so decoding runs through to the
        // last block.
        blocks.push_back(0);
        for (int i = 0; i < 14; ++i) {
            state = state * 1664525u + 1013904223u;
            blocks.push_back(uint8_t(state >> 24));
        }
    }
    std::vector<uint8_t> vag;
    appendText(vag, "VAGp");
    // VAG header fields are big-endian, unlike the bank's: version, a zero word, the data size
    // (960) and the rate.
    for (uint32_t v : {0x20u, 0u, uint32_t(blocks.size()), 22050u}) {
        vag.push_back(uint8_t(v >> 24));
        vag.push_back(uint8_t(v >> 16));
        vag.push_back(uint8_t(v >> 8));
        vag.push_back(uint8_t(v));
    }
    // Fills the header up to its 48 bytes, as the blocks begin right after it.
    vag.resize(48, 0);
    vag.insert(vag.end(), blocks.begin(), blocks.end());
    OpenedCodec reference(getVagCodecDescription(), vag);
    ASSERT_EQ(reference.result, kAudioResultOk);
    ASSERT_EQ(reference.codec->setPosition(0, 0, kPositionUnitSamples), kAudioResultOk);
    // A block's 14 data bytes hold 28 nibbles, hence 28 samples or 56 bytes of 16-bit PCM; sixty
    // blocks give 3360 bytes.
    std::vector<uint8_t> expected = reference.read(60 * 56);
    ASSERT_EQ(expected.size(), 60u * 56u);

    NewBankSpec spec;
    spec.format = kSampleFormatAdpcm28;
    NewBankSubsound first;
    // Two blocks of zeros, 56 samples, so that the tested blocks do not lie at the start of the
    // bank's data.
    first.data.assign(32, 0);
    first.lengthPcm = 56;
    NewBankSubsound s;
    s.data = blocks;
    s.lengthPcm = 60 * 28;
    // Code 5 stands for 22050 Hz, as the frequency check below shows.
    s.rateCode = 5;
    spec.subsounds = {first, s};
    BankSound made(writeNewBank(spec), 1);
    ASSERT_EQ(made.result, kAudioResultOk);
    EXPECT_EQ(made.sound->format, kSampleFormatPcm16);
    EXPECT_EQ(made.sound->defaultFrequency, 22050.0f);
    EXPECT_TRUE(soundBytes(made.sound) == expected);
}

// ---- widening, headers, lists, names, sync points, sharing ----

TEST(NewBank, AStreamedBankDeliversAOneChannelSubsoundOnEveryChannelOfTheWidest) {
    // A stream has one output format for the whole bank, so the mono sub-sound has to be reported
    // and delivered with the two channels of its stereo neighbour.
    NewBankSpec spec;
    NewBankSubsound mono;
    mono.data = pcm16Bytes(ramp(16, 100, 3));
    mono.lengthPcm = 16;
    NewBankSubsound stereo;
    stereo.channelCode = 1;
    // Thirty-two samples make 16 stereo frames, hence the same lengthPcm as the mono sub-sound.
    stereo.data = pcm16Bytes(ramp(32, -50, 7));
    stereo.lengthPcm = 16;
    spec.subsounds = {mono, stereo};
    OpenedCodec opened(getSampleBankCodecDescription(), writeNewBank(spec), kSoundModeStream);
    ASSERT_EQ(opened.result, kAudioResultOk);
    WaveFormat format{};
    ASSERT_EQ(opened.codec->getWaveFormat(0, &format), kAudioResultOk);
    EXPECT_EQ(format.channels, 2);
    ASSERT_EQ(opened.codec->setPosition(0, 0, kPositionUnitSamples), kAudioResultOk);
    // Sixteen frames of two 16-bit channels. The 32 bytes stored for the mono sub-sound have to
    // come out as 64.
    std::vector<uint8_t> widened = opened.read(16 * 4);
    ASSERT_EQ(widened.size(), 64u);
    for (size_t f = 0; f < 16; ++f) {
        int16_t left = int16_t(uint16_t(widened[4 * f] | widened[4 * f + 1] << 8));
        int16_t right = int16_t(uint16_t(widened[4 * f + 2] | widened[4 * f + 3] << 8));
        EXPECT_EQ(left, int16_t(100 + 3 * int(f)));
        EXPECT_EQ(right, left);
    }
}

TEST(NewBank, AVersionZeroFileIsReadWithTheLongHeaderOnlyWhenTheRemainderIsSixtyFour) {
    // A version 0 file may have a header of 60 or of 64 bytes, and both must lead to the same
    // samples.
    for (bool longHeader : {false, true}) {
        NewBankSpec spec;
        spec.version = 0;
        spec.longHeader = longHeader;
        NewBankSubsound s;
        s.data = pcm16Bytes(ramp(32, 9, 5));
        s.lengthPcm = 32;
        spec.subsounds = {s};
        BankSound made(writeNewBank(spec), 0);
        ASSERT_EQ(made.result, kAudioResultOk) << longHeader;
        EXPECT_EQ(soundBytes(made.sound), pcm16Bytes(ramp(32, 9, 5))) << longHeader;
    }
    // A version-1 file with four spare bytes is read with the 60-byte header: its table is off by four.
    NewBankSpec spec;
    spec.longHeader = true;
    NewBankSubsound s;
    s.data = pcm16Bytes(ramp(32, 9, 5));
    s.lengthPcm = 32;
    spec.subsounds = {s};
    BankSound made(writeNewBank(spec), 0);
    // Accepts a refused bank as well as a wrong sound, since it does not matter which of them the
    // shifted table leads to. The order matters: the samples are looked at only when the bank
    // opened.
    EXPECT_TRUE(made.result != kAudioResultOk || soundBytes(made.sound) != pcm16Bytes(ramp(32, 9, 5)));
}

TEST(NewBank, AnInclusionListExposesOnlyItsSubsoundsInFileOrderWithTheirNames) {
    NewBankSpec spec;
    spec.names = true;
    for (int i = 0; i < 4; ++i) {
        NewBankSubsound s;
        s.data = pcm16Bytes(ramp(8, 1000 * i, 1));
        s.lengthPcm = 8;
        s.name = "n" + std::to_string(i);
        spec.subsounds.push_back(s);
    }
    std::vector<uint8_t> bank = writeNewBank(spec);
    // Given out of order on purpose. The list only selects, so exposed index 0 is the bank's
    // sub-sound 1 and exposed index 1 is its sub-sound 3.
    const int32_t list[2] = {3, 1};
    AudioSoundCreateInfo info;
    info.inclusionList = list;
    info.inclusionListCount = 2;
    info.subsoundCount = 2;
    {
        // The inner scope closes this opener before info is changed for the next one.
        OpenedCodec opened(getSampleBankCodecDescription(), bank, 0, &info);
        ASSERT_EQ(opened.result, kAudioResultOk);
        EXPECT_EQ(opened.codec->state.subsoundCount, 2);
        WaveFormat format{};
        ASSERT_EQ(opened.codec->getWaveFormat(0, &format), kAudioResultOk);
        EXPECT_STREQ(format.name, "n1");
        ASSERT_EQ(opened.codec->getWaveFormat(1, &format), kAudioResultOk);
        EXPECT_STREQ(format.name, "n3");
        ASSERT_EQ(opened.codec->setPosition(1, 0, kPositionUnitSamples), kAudioResultOk);
        // Exposed index 1 has to reach the data of the bank's sub-sound 3, whose ramp starts at
        // 1000 * 3; an index used without translation would give 1000.
        EXPECT_EQ(opened.read(16), pcm16Bytes(ramp(8, 3000, 1)));
    }
    // A list whose count is not the requested count is ignored.
    info.subsoundCount = 3;
    {
        OpenedCodec opened(getSampleBankCodecDescription(), bank, 0, &info);
        ASSERT_EQ(opened.result, kAudioResultOk);
        EXPECT_EQ(opened.codec->state.subsoundCount, 4);
    }
    // An entry past the bank's sub-sounds is refused.
    const int32_t bad[2] = {1, 4};
    // The bank has sub-sounds 0 to 3, so 4 is the smallest entry that is out of range, and the
    // valid entry before it does not save the list.
    info.inclusionList = bad;
    // Has to match inclusionListCount again. With the 3 left from the case above the list would be
    // ignored and the bank would open.
    info.subsoundCount = 2;
    OpenedCodec refused(getSampleBankCodecDescription(), bank, 0, &info);
    EXPECT_EQ(refused.result, kAudioResultInvalidParameter);
}

TEST(NewBank, SyncPointsBecomeTheSoundsMarkers) {
    NewBankSpec spec;
    NewBankSubsound s;
    s.data = pcm16Bytes(ramp(200, 0, 1));
    s.lengthPcm = 200;
    // A type 4 chunk is a row of 260-byte entries, each a 32-bit frame offset followed by a name
    // field of 256 bytes. Two entries make 520 bytes.
    BankChunkSpec named{4, {}};
    for (uint32_t at : {20u, 150u}) {
        appendLe32(named.payload, at);
        // Starting from zeros leaves the name terminated, as the text is far shorter than the
        // field.
        std::vector<uint8_t> name(256, 0);
        std::string text = "cue " + std::to_string(at);
        std::copy(text.begin(), text.end(), name.begin());
        named.payload.insert(named.payload.end(), name.begin(), name.end());
    }
    s.chunks = {named};
    spec.subsounds = {s};
    BankSound made(writeNewBank(spec), 0);
    ASSERT_EQ(made.result, kAudioResultOk);
    int32_t count = 0;
    ASSERT_EQ(AudioEngineSound::countMarkers(made.sound, &count), kAudioResultOk);
    ASSERT_EQ(count, 2);
    AudioSoundMarker* point = nullptr;
    // Markers are counted from 0, so this is the second entry. Reading it correctly requires
    // stepping over the first entry's whole name field.
    ASSERT_EQ(AudioEngineSound::getMarker(made.sound, 1, &point), kAudioResultOk);
    char name[32] = {};
    uint32_t offset = 0;
    ASSERT_EQ(AudioEngineSound::describeMarker(made.sound, point, name, 32, &offset, kPositionUnitSamples),
              kAudioResultOk);
    EXPECT_STREQ(name, "cue 150");
    EXPECT_EQ(offset, 150u);
}

TEST(NewBank, OpenersOfABankWithASharingKeyShareItsTableAndCloseInAnyOrder) {
    NewBankSpec spec;
    spec.sharingKey[0] = 7;
    for (int i = 0; i < 3; ++i) {
        NewBankSubsound s;
        s.data = pcm16Bytes(ramp(8, 10 * i, 2));
        s.lengthPcm = 8;
        spec.subsounds.push_back(s);
    }
    std::vector<uint8_t> bank = writeNewBank(spec);
    // Allocated separately so that the test decides the order of closing, which scoped objects
    // would fix as the reverse of their creation.
    auto* first = new OpenedCodec(getSampleBankCodecDescription(), bank);
    auto* second = new OpenedCodec(getSampleBankCodecDescription(), bank);
    ASSERT_EQ(first->result, kAudioResultOk);
    ASSERT_EQ(second->result, kAudioResultOk);
    // The opener that came first goes first. The second must still find the table it shares, which
    // the seek and read below check.
    delete first;
    ASSERT_EQ(second->codec->setPosition(2, 0, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(second->read(16), pcm16Bytes(ramp(8, 20, 2)));
    delete second;
    // The entry went with its last user: a bank with the same key but other data is read afresh.
    spec.subsounds[2].data = pcm16Bytes(ramp(8, 500, 1));
    OpenedCodec third(getSampleBankCodecDescription(), writeNewBank(spec));
    ASSERT_EQ(third.result, kAudioResultOk);
    ASSERT_EQ(third.codec->setPosition(2, 0, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(third.read(16), pcm16Bytes(ramp(8, 500, 1)));
}

// ---- newer layout: hostile banks ----

struct HostileNewBank {
    const char* label;
    // Edits the finished bytes in place, so the other fields keep the values the writer gave them.
    // The lambdas in the table capture nothing and therefore convert to this plain function
    // pointer.
    void (*spoil)(std::vector<uint8_t>& bank);
    AudioEngineResult expected;
    uint32_t mode;
};

// A two-sub-sound PCM bank with a chunk on the first (table at 60: word, chunk header, 4-byte rate).
std::vector<uint8_t> plainNewBank() {
    // Each case spoils a fresh copy of this bank. With its 60-byte header the first record's
    // 8-byte word lies at 60, its chunk header at 68 and the chunk's rate value at 72.
    NewBankSpec spec;
    NewBankSubsound a;
    a.data = pcm16Bytes(ramp(20, 0, 1));
    a.lengthPcm = 20;
    a.chunks = {chunk32(2, 16000)};
    NewBankSubsound b;
    b.data = pcm16Bytes(ramp(20, 5, 1));
    b.lengthPcm = 20;
    spec.subsounds = {a, b};
    return writeNewBank(spec);
}

// Overwrites four bytes in place and does not check the range: at + 4 must not exceed the bank's
// size.
void putLe32(std::vector<uint8_t>& bank, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        bank[at + size_t(i)] = uint8_t(v >> (8 * i));
}
uint32_t getLe32(const std::vector<uint8_t>& bank, size_t at) {
    // The casts come before the shifts so that a top byte of 0x80 or more is not shifted into the
    // sign bit of an int.
    return uint32_t(bank[at]) | uint32_t(bank[at + 1]) << 8 | uint32_t(bank[at + 2]) << 16 |
           uint32_t(bank[at + 3]) << 24;
}
// The first sub-sound's chunk header (after its word).
constexpr size_t kFirstChunk = 68;
// Packs a chunk header: the type from bit 25 up, the payload size in bits 1 to 24, and bit 0 clear
// for the last chunk. Type 6 with size 4 gives 0x0C000008. The payload itself is not resized, so a
// size can be made to disagree with the table.
void setChunk(std::vector<uint8_t>& bank, uint32_t type, uint32_t size) {
    putLe32(bank, kFirstChunk, type << 25 | size << 1);
}

class HostileNewBanks : public ::testing::TestWithParam<HostileNewBank> {};

TEST_P(HostileNewBanks, GiveTheirResultCodeWithoutReadingOutside) {
    const HostileNewBank& c = GetParam();
    std::vector<uint8_t> bank = plainNewBank();
    c.spoil(bank);
    // The bytes are copied to a block of their own size, so a read past it shows under the sanitizer.
    OpenedCodec opened(getSampleBankCodecDescription(), std::vector<uint8_t>(bank), c.mode);
    EXPECT_EQ(opened.result, c.expected) << c.label;
    // Opens the same bytes through the whole engine too, so the code must come through sound
    // creation unchanged and not just out of the codec.
    BankSound made(bank, 0, c.mode);
    EXPECT_EQ(made.result, c.expected) << c.label;
}

// Header fields used here are the version at 4, count at 8, table size at 12, data size at 20,
// format at 24 and flags at 32. In rate_code_twelve the mask 0xE1 clears bits 1 to 4, which hold
// the rate code, and leaves the rest of the byte. Setting bits in byte 64, in the upper half of
// the record word, puts the data offset far past the 80 bytes of samples and their padding.
const HostileNewBank kHostileNew[] = {
    {"bad_magic", [](auto& b) { b[0] = 'X'; }, kAudioResultUnsupportedFormat, 0},
    {"version_two", [](auto& b) { putLe32(b, 4, 2); }, kAudioResultUnsupportedFormat, 0},
    {"no_subsounds", [](auto& b) { putLe32(b, 8, 0); }, kAudioResultFileError, 0},
    {"count_past_the_table", [](auto& b) { putLe32(b, 8, 0x7FFFFFFF); }, kAudioResultNoWaveFormat, 0},
    {"table_past_the_file", [](auto& b) { putLe32(b, 12, 0xFFFFFF00u); }, kAudioResultFileError, 0},
    {"data_past_the_file", [](auto& b) { putLe32(b, 20, getLe32(b, 20) + 1); }, kAudioResultFileError, 0},
    {"rate_code_twelve", [](auto& b) { b[60] = uint8_t((b[60] & 0xE1) | 12 << 1); }, kAudioResultNoWaveFormat,
     0},
    {"chunk_type_six", [](auto& b) { setChunk(b, 6, 4); }, kAudioResultUnsupportedFormat, 0},
    {"chunk_type_twelve", [](auto& b) { setChunk(b, 12, 4); }, kAudioResultUnsupportedFormat, 0},
    {"rate_chunk_of_three_bytes", [](auto& b) { setChunk(b, 2, 3); }, kAudioResultNoWaveFormat, 0},
    {"rate_chunk_of_zero_hz", [](auto& b) { putLe32(b, kFirstChunk + 4, 0); }, kAudioResultNoWaveFormat, 0},
    {"chunk_past_the_table", [](auto& b) { setChunk(b, 0, 0xFFFFFF); }, kAudioResultNoWaveFormat, 0},
    {"chained_chunk_past_the_table", [](auto& b) { putLe32(b, kFirstChunk, 2u << 25 | 4u << 1 | 1u); },
     kAudioResultNoWaveFormat, 0},
    {"data_offset_past_the_data", [](auto& b) { b[64] |= 0x3; }, kAudioResultNoWaveFormat, 0},
    {"compressed12_format", [](auto& b) { putLe32(b, 24, 12); }, kAudioResultUnsupportedFormat, 0},
    {"format_six", [](auto& b) { putLe32(b, 24, 6); }, kAudioResultUnsupportedFormat, 0},
    {"output_check_bank_streamed", [](auto& b) { putLe32(b, 32, 2); }, kAudioResultUnsupportedFormat,
     kSoundModeStream},
};
INSTANTIATE_TEST_SUITE_P(Banks, HostileNewBanks, ::testing::ValuesIn(kHostileNew),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(NewBank, ABigEndianBankCannotBeUsedInPlace) {
    std::vector<uint8_t> bank = plainNewBank();
    // Sets bit 0 of the header's flags, the big-endian bit. Such samples need their bytes swapped,
    // which using the caller's memory in place rules out.
    putLe32(bank, 32, 1);
    OpenedCodec opened(getSampleBankCodecDescription(), bank, kSoundModeReadInPlace);
    EXPECT_EQ(opened.result, kAudioResultNoInPlaceRead);
}

TEST(NewBank, ANameOffsetOutsideTheNameTableGivesNoName) {
    NewBankSpec spec;
    spec.names = true;
    NewBankSubsound s;
    s.data = pcm16Bytes(ramp(4, 0, 1));
    s.lengthPcm = 4;
    s.name = "kept";
    spec.subsounds = {s};
    std::vector<uint8_t> bank = writeNewBank(spec);
    // A record without chunks is 8 bytes, so the first name offset follows the table's single
    // record at 60 + 8. A bad name offset costs the name but not the bank: opening still succeeds.
    putLe32(bank, 60 + 8, 0x7FFFFFF0);
    OpenedCodec opened(getSampleBankCodecDescription(), bank);
    ASSERT_EQ(opened.result, kAudioResultOk);
    WaveFormat format{};
    ASSERT_EQ(opened.codec->getWaveFormat(0, &format), kAudioResultOk);
    EXPECT_STREQ(format.name, "");
}

// ---- older layout ----

LegacyBankSubsound legacySound(const std::string& name, uint32_t frames, int32_t start) {
    // One sample per frame, so the data fits a one-channel record. Fields not set here keep the
    // spec's defaults until a test changes them.
    LegacyBankSubsound s;
    s.name = name;
    s.data = pcm16Bytes(ramp(frames, start, 3));
    s.lengthPcm = frames;
    return s;
}

TEST(LegacyBank, SubsoundsStartOnThirtyTwoByteBoundariesAndAnEmptyNamePlaysThePreviousData) {
    LegacyBankSpec spec;
    // The first sub-sound has 11 samples or 22 bytes, so the second can be found only by rounding
    // its start up to 32. The unnamed third repeats the second's length and start value, because
    // it is expected to play the same data.
    spec.subsounds = {legacySound("a", 11, 0), legacySound("b", 23, 400), legacySound("", 23, 400),
                      legacySound("d", 5, -90)};
    spec.subsounds[1].frequency = 32000;
    spec.subsounds[1].flags |= kLegacyFlagLoopNormal;
    spec.subsounds[1].loopStart = 3;
    // The loop's end frame belongs to the loop, so 3 to 12 makes the length 12 - 3 + 1 = 10 that
    // is checked below.
    spec.subsounds[1].loopEnd = 12;
    std::vector<uint8_t> bank = writeLegacyBank(spec);
    const int32_t starts[4] = {0, 400, 400, -90};
    const uint32_t frames[4] = {11, 23, 23, 5};
    for (int32_t i = 0; i < 4; ++i) {
        BankSound made(bank, i);
        ASSERT_EQ(made.result, kAudioResultOk) << i;
        EXPECT_EQ(soundBytes(made.sound), pcm16Bytes(ramp(frames[i], starts[i], 3))) << i;
    }
    // Opened again after the loop, since each sound made there was released at the end of its
    // turn.
    BankSound looped(bank, 1);
    EXPECT_EQ(looped.sound->defaultFrequency, 32000.0f);
    EXPECT_TRUE(looped.sound->mode & kSoundModeLoopNormal);
    EXPECT_EQ(looped.sound->loopStart, 3u);
    EXPECT_EQ(looped.sound->loopLength, 10u);
}

TEST(LegacyBank, ShortRecordsReuseTheFirstSubsoundsChannelsAndRate) {
    LegacyBankSpec spec;
    spec.shortRecords = true;
    spec.subsounds = {legacySound("first", 10, 0), legacySound("", 7, 50), legacySound("", 9, -50)};
    // Gives all the records the values of the first. A sub-sound whose short record has no room
    // for them must still report 11025 Hz and one channel.
    for (auto& s : spec.subsounds) {
        s.channels = 1;
        s.frequency = 11025;
    }
    spec.subsounds[0].channels = 1;
    std::vector<uint8_t> bank = writeLegacyBank(spec);
    const int32_t starts[3] = {0, 50, -50};
    const uint32_t frames[3] = {10, 7, 9};
    for (int32_t i = 0; i < 3; ++i) {
        BankSound made(bank, i);
        ASSERT_EQ(made.result, kAudioResultOk) << i;
        EXPECT_EQ(made.sound->defaultFrequency, 11025.0f);
        EXPECT_EQ(made.sound->channels, 1);
        EXPECT_EQ(soundBytes(made.sound), pcm16Bytes(ramp(frames[i], starts[i], 3))) << i;
    }
}

TEST(LegacyBank, RecordsGiveTheSoundItsDefaultsAndEqualDistancesBecomeTheDefaultRange) {
    LegacyBankSpec spec;
    spec.subsounds = {legacySound("a", 8, 0), legacySound("b", 8, 0)};
    // Equal distances leave no range to fade over, so the 5.0 is not kept: the sound is expected
    // to have 1.0 and the default maximum.
    spec.subsounds[0].minDistance = spec.subsounds[0].maxDistance = 5.0f;
    // Volume is stored from 0 to 255, so 51 becomes 51 / 255 = 0.2. Pan uses the same scale spread
    // over -1 to 1, with 0 at the left end and 255 at the right.
    spec.subsounds[0].volume = 51;
    spec.subsounds[0].pan = 0;
    spec.subsounds[0].priority = 200;
    spec.subsounds[1].minDistance = 2.0f;
    spec.subsounds[1].maxDistance = 40.0f;
    spec.subsounds[1].pan = 255;
    std::vector<uint8_t> bank = writeLegacyBank(spec);
    BankSound equal(bank, 0);
    ASSERT_EQ(equal.result, kAudioResultOk);
    EXPECT_EQ(equal.sound->minDistance, 1.0f);
    EXPECT_EQ(equal.sound->maxDistance, kDefaultMaxDistance);
    // Compared with a tolerance because 0.2 has no exact float value, whereas the distances and
    // pans here are exact.
    EXPECT_FLOAT_EQ(equal.sound->defaultVolume, 0.2f);
    EXPECT_EQ(equal.sound->defaultPan, -1.0f);
    EXPECT_EQ(equal.sound->defaultPriority, 200);
    BankSound ranged(bank, 1);
    ASSERT_EQ(ranged.result, kAudioResultOk);
    EXPECT_EQ(ranged.sound->minDistance, 2.0f);
    EXPECT_EQ(ranged.sound->maxDistance, 40.0f);
    EXPECT_EQ(ranged.sound->defaultPan, 1.0f);
}

TEST(LegacyBank, AVersionThreeBankHasTheShortHeader) {
    LegacyBankSpec spec;
    // The lowest version the tests open: 0x30000, one less, is among the refused banks below.
    spec.version = 0x30001;
    spec.subsounds = {legacySound("a", 12, 70)};
    BankSound made(writeLegacyBank(spec), 0);
    ASSERT_EQ(made.result, kAudioResultOk);
    EXPECT_EQ(soundBytes(made.sound), pcm16Bytes(ramp(12, 70, 3)));
}

TEST(LegacyBank, AnEncipheredBankOpensOnlyWithItsKey) {
    LegacyBankSpec spec;
    spec.subsounds = {legacySound("a", 40, -300)};
    std::vector<uint8_t> plain = writeLegacyBank(spec);
    // The file layer deciphers a byte as its bit mirror XOR the key byte.
    const std::string key = "open sesame";
    std::vector<uint8_t> stored(plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        // Undoes the deciphering in reverse order: XOR first, then mirror the bits. With a plain
        // byte of 0x01 and a key byte of 0x6F the XOR gives 0x6E, stored mirrored as 0x76;
        // deciphering mirrors it back to 0x6E and the XOR restores 0x01. The key repeats when the
        // bank is longer.
        uint8_t v = uint8_t(plain[i] ^ uint8_t(key[i % key.size()]));
        uint8_t mirrored = 0;
        for (int b = 0; b < 8; ++b)
            mirrored = uint8_t(mirrored | ((v >> b) & 1) << (7 - b));
        stored[i] = mirrored;
    }
    // The right key, a wrong one and none at all. The bank must open with the first only.
    for (const char* given : {"open sesame", "wrong key", static_cast<const char*>(nullptr)}) {
        AudioTestSystem test;
        AudioSoundCreateInfo info;
        info.length = uint32_t(stored.size());
        info.decryptionKey = given;
        AudioEngineSound* sound = nullptr;
        AudioEngineResult result =
            AudioEngineSystem::createSound(test.system, stored.data(), kSoundModeMemoryBlock, &info, &sound);
        // The null check comes first because comparing a std::string with a null pointer is
        // undefined.
        if (given && key == given) {
            ASSERT_EQ(result, kAudioResultOk);
            EXPECT_EQ(soundBytes(sound), pcm16Bytes(ramp(40, -300, 3)));
            // Released inside the turn, before this turn's test system is destroyed.
            AudioEngineSound::release(sound);
        } else {
            EXPECT_NE(result, kAudioResultOk) << (given ? given : "no key");
        }
    }
}

struct HostileLegacyBank {
    const char* label;
    // Changes the description before the bank is written, so the writer lays the bank out around
    // the bad value. Null when a case needs no such change.
    void (*spoil)(LegacyBankSpec& spec);
    // Changes the written bytes instead, for header and size fields that have to disagree with
    // what the writer laid out. Null when unused.
    void (*spoilBytes)(std::vector<uint8_t>& bank);
    AudioEngineResult expected;
};

// The records begin here, after the header. A full record takes 80 bytes, so 48 + 80 + 36 in the
// table below is a field of the second record.
constexpr size_t kLegacyArea = 48;

class HostileLegacyBanks : public ::testing::TestWithParam<HostileLegacyBank> {};

TEST_P(HostileLegacyBanks, GiveTheirResultCodeWithoutReadingOutside) {
    const HostileLegacyBank& c = GetParam();
    LegacyBankSpec spec;
    spec.subsounds = {legacySound("a", 10, 0), legacySound("b", 10, 0)};
    // The order is fixed: the spec is spoiled before writing and the bytes after it, and a case
    // may leave either pointer null.
    if (c.spoil)
        c.spoil(spec);
    std::vector<uint8_t> bank = writeLegacyBank(spec);
    if (c.spoilBytes)
        c.spoilBytes(bank);
    OpenedCodec opened(getLegacySampleBankCodecDescription(), bank);
    EXPECT_EQ(opened.result, c.expected) << c.label;
}

// The count lies at byte 4 of the header and the size of the record area at 8. A count of
// 0x40000000 times 80 bytes would wrap to 0 in 32 bits, so that case also catches a check done in
// too narrow a type. A recordSize of 0xFFFF means that the size is taken from extendedSize, which
// is too small in its case.
const HostileLegacyBank kHostileLegacy[] = {
    {"bad_magic", nullptr, [](auto& b) { b[3] = '9'; }, kAudioResultUnsupportedFormat},
    {"old_version", [](auto& s) { s.version = 0x30000; }, nullptr, 82},
    {"no_subsounds", nullptr, [](auto& b) { putLe32(b, 4, 0); }, kAudioResultFileError},
    {"count_past_the_area", nullptr, [](auto& b) { putLe32(b, 4, 0x40000000); }, kAudioResultFileError},
    {"area_past_the_file", nullptr, [](auto& b) { putLe32(b, 8, 0x7FFFFFF0); }, kAudioResultFileError},
    {"refused_header_flag", [](auto& s) { s.flags = 1; }, nullptr, kAudioResultUnsupportedFormat},
    {"zero_channels", [](auto& s) { s.subsounds[1].channels = 0; }, nullptr, kAudioResultFileError},
    {"seventeen_channels", [](auto& s) { s.subsounds[0].channels = 17; }, nullptr,
     kAudioResultTooManyChannels},
    {"zero_rate", [](auto& s) { s.subsounds[0].frequency = 0; }, nullptr, kAudioResultNoWaveFormat},
    {"empty_first_name", [](auto& s) { s.subsounds[0].name = ""; }, nullptr, kAudioResultFileError},
    {"refused_codec_flag", [](auto& s) { s.subsounds[1].flags |= kLegacyFlagRefused; }, nullptr,
     kAudioResultUnsupportedFormat},
    {"extended_size_too_small",
     [](auto& s) {
         s.subsounds[0].recordSize = 0xFFFF;
         s.subsounds[0].extendedSize = 0x100;
     },
     nullptr, kAudioResultUnsupported},
    {"record_past_the_area", [](auto& s) { s.subsounds[1].recordSize = 4000; }, nullptr,
     kAudioResultFileError},
    {"record_below_its_fields", [](auto& s) { s.subsounds[0].recordSize = 40; }, nullptr,
     kAudioResultFileError},
    {"data_past_the_file", nullptr, [](auto& b) { putLe32(b, kLegacyArea + 80 + 36, 0x7FFFFFF0); },
     kAudioResultFileError},
    {"mpeg_data_of_three_channels",
     [](auto& s) {
         s.subsounds[0].flags = 0x200;
         s.subsounds[0].channels = 3;
     },
     nullptr, kAudioResultTooManyChannels},
};
INSTANTIATE_TEST_SUITE_P(Banks, HostileLegacyBanks, ::testing::ValuesIn(kHostileLegacy),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(LegacyBank, SyncDataInARecordsExtraBytesBecomesMarkers) {
    LegacyBankSpec spec;
    spec.subsounds = {legacySound("a", 100, 0)};
    LegacyBankSubsound& s = spec.subsounds[0];
    s.flags |= kLegacyFlagExtra | 0x4000;
    // The extra bytes are a four-letter tag, a 32-bit count and one 32-bit frame offset per point:
    // 4 + 4 + 3 * 4 = 20 bytes here.
    appendText(s.extra, "SYNC");
    appendLe32(s.extra, 3);
    for (uint32_t at : {5u, 50u, 95u})
        appendLe32(s.extra, at);
    BankSound made(writeLegacyBank(spec), 0);
    ASSERT_EQ(made.result, kAudioResultOk);
    int32_t count = 0;
    ASSERT_EQ(AudioEngineSound::countMarkers(made.sound, &count), kAudioResultOk);
    EXPECT_EQ(count, 3);
    // A count past the record's extra bytes adds only the points that are there.
    spec.subsounds[0].extra[4] = 200;
    BankSound clipped(writeLegacyBank(spec), 0);
    ASSERT_EQ(clipped.result, kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::countMarkers(clipped.sound, &count), kAudioResultOk);
    EXPECT_EQ(count, 3);
}

TEST(LegacyBank, SharedAreasAreNormalisedOnceAndServeEveryOpener) {
    LegacyBankSpec spec;
    spec.sharingKey[3] = 1;
    spec.subsounds = {legacySound("a", 10, 0), legacySound("b", 14, 9)};
    // Equal distances are a value that opening replaces, so this bank gives the first opener
    // something to change in the shared area before the second one uses it.
    spec.subsounds[0].minDistance = spec.subsounds[0].maxDistance = 3.0f;
    std::vector<uint8_t> bank = writeLegacyBank(spec);
    OpenedCodec first(getLegacySampleBankCodecDescription(), bank);
    OpenedCodec second(getLegacySampleBankCodecDescription(), bank);
    ASSERT_EQ(first.result, kAudioResultOk);
    ASSERT_EQ(second.result, kAudioResultOk);
    ASSERT_EQ(second.codec->setPosition(1, 0, kPositionUnitSamples), kAudioResultOk);
    // Fourteen 16-bit samples, read through the second opener while the first is still open.
    EXPECT_EQ(second.read(28), pcm16Bytes(ramp(14, 9, 3)));
}

// ---- openers on several threads ----

// Openers of one shared bank on several threads at once, released together, each reading the last
// sub-sound: the first fills the shared entry, the others wait for it and only read it.
void openSharedBankOnThreads(const CodecDescription* description, const std::vector<uint8_t>& bank,
                             int32_t subsound, uint32_t bytes, const std::vector<uint8_t>& expected) {
    constexpr int32_t kOpeners = 6;
    // The engine's memory pool makes its lock at its first allocation, which a system's creation makes on
    // the host's thread before anything opens: so does this opener, alone.
    { OpenedCodec first(description, bank); }
    for (int32_t round = 0; round < 4; ++round) {
        // Counts the threads that have started. They spin until it reaches kOpeners, which brings
        // the openings close enough together to contend for the shared entry.
        std::atomic<int32_t> ready{0};
        std::atomic<int32_t> good{0};
        std::vector<std::thread> threads;
        for (int32_t t = 0; t < kOpeners; ++t)
            threads.emplace_back([&] {
                ready.fetch_add(1);
                while (ready.load() < kOpeners)
                    std::this_thread::yield();
                OpenedCodec opened(description, bank);
                // The order of the conditions matters: the codec is used only after a successful
                // open. Results are counted here and checked on the main thread, once per round.
                // The opener is destroyed before its thread ends, so no user from one round is
                // left when the next begins.
                if (opened.result == kAudioResultOk &&
                    opened.codec->setPosition(subsound, 0, kPositionUnitSamples) == kAudioResultOk &&
                    opened.read(bytes) == expected)
                    good.fetch_add(1);
            });
        // Joining before the counters are read also keeps alive the locals that the threads hold
        // by reference.
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(good.load(), kOpeners) << "round " << round;
    }
}

TEST(SampleBankThreadTest, OpenersOfOneSharedNewBankOnSeveralThreadsReadTheirSubsounds) {
    NewBankSpec spec;
    spec.sharingKey[5] = 9;
    spec.names = true;
    // Forty records make the shared table longer to fill than the small banks above, and the last
    // of them is the one read, starting at 10 * 39 = 390.
    for (int i = 0; i < 40; ++i) {
        NewBankSubsound s;
        s.data = pcm16Bytes(ramp(8, 10 * i, 2));
        s.lengthPcm = 8;
        s.name = "s" + std::to_string(i);
        spec.subsounds.push_back(s);
    }
    openSharedBankOnThreads(getSampleBankCodecDescription(), writeNewBank(spec), 39, 16,
                            pcm16Bytes(ramp(8, 390, 2)));
}

TEST(SampleBankThreadTest, OpenersOfOneSharedLegacyBankOnSeveralThreadsReadTheirSubsounds) {
    LegacyBankSpec spec;
    spec.sharingKey[2] = 4;
    for (int i = 0; i < 40; ++i)
        spec.subsounds.push_back(legacySound("s" + std::to_string(i), 10, 7 * i));
    // Sub-sound 39 has ten samples, 20 bytes, starting at 7 * 39 = 273 and rising by the step of 3
    // that legacySound uses.
    openSharedBankOnThreads(getLegacySampleBankCodecDescription(), writeLegacyBank(spec), 39, 20,
                            pcm16Bytes(ramp(10, 7 * 39, 3)));
}

} // namespace
} // namespace vireo::test
