// The file codecs against files made by outside encoders: decoded samples equal those tools' own decoded
// samples, seeks in every time unit land where they should, and truncated, corrupted and hostile
// containers give result codes without a crash, a hang or an allocation sized from an unchecked field.

#include "AudioCodecSupport.h"
#include "AudioEngineTestSystem.h"
#include "LoaderReports.h"
#include "support/OutsideAudioMedia.h"

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/WavCodec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::test {
namespace {

// One row of the encoder comparison: two shell commands that run one after the other in the same
// scratch folder, then what the opened sound must report. The format is the one the engine decodes
// to, not the one in the file, so the IMA ADPCM rows expect 16-bit PCM.
struct OutsideFileCase {
    const char* label;
    const char* make;      // makes "f" in the scratch folder
    const char* reference; // decodes "f" to r.raw with the tool's own decoder
    const char* file;
    int32_t format;
    int32_t channels;
};

class OutsideEncodedFiles : public ::testing::TestWithParam<OutsideFileCase> {};

// Runs the row's two commands, opens the file through the engine by its path and compares the
// decoded bytes with r.raw. No codec is named, so the engine's own choice of codec is under test
// too.
TEST_P(OutsideEncodedFiles, DecodeToTheSamplesOfTheToolsOwnDecoder) {
    const OutsideFileCase& c = GetParam();
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(c.make)) << c.make;
    ASSERT_TRUE(media.run(c.reference)) << c.reference;
    std::vector<uint8_t> reference = media.bytes("r.raw");
    // An empty reference would equal an empty decode, and the comparison below would then prove
    // nothing.
    ASSERT_FALSE(reference.empty());
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioEngineSound* sound = nullptr;
    AudioSoundCreateInfo info;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, media.path(c.file).c_str(), 0, &info, &sound),
              kAudioResultOk);
    EXPECT_EQ(sound->format, c.format);
    EXPECT_EQ(sound->channels, c.channels);
    std::vector<uint8_t> decoded = soundBytes(sound);
    // The reference may run on to the end of the last coded block; the sound ends at the file's count.
    ASSERT_LE(decoded.size(), reference.size());
    // Allows one coded block of surplus in the reference: a mono IMA block here holds 505 frames.
    // For 10000 mono 16-bit frames the sound has 20000 bytes, so the reference may have up to
    // 21010; 20 whole blocks come to 20200.
    EXPECT_GE(decoded.size() + size_t(sound->frameBytes()) * 505, reference.size());
    // Drops the tail of the last block so that equal lengths are compared. The size check above
    // has to come first, or this could lengthen the reference with zeros.
    reference.resize(decoded.size());
    EXPECT_TRUE(decoded == reference) << c.label;
    AudioEngineSound::release(sound);
}

// Labels become test names, so they must stay distinct once punctuation is replaced. The 8-bit WAV
// row asks for signed output although the file holds unsigned samples, because the engine's 8-bit
// PCM is compared as signed. The AIFF rows pass -L since the file is big-endian and the decoded
// samples are expected little-endian.
const OutsideFileCase kOutsideFiles[] = {
    {"pcm16 stereo", "sox -n -r 22050 -c 2 -b 16 -e signed f.wav synth 0.5 sine 440 sine 660 vol 0.7",
     "sox f.wav -t raw -e signed -b 16 r.raw", "f.wav", kSampleFormatPcm16, 2},
    {"pcm8 mono", "sox -n -r 8000 -c 1 -b 8 -e unsigned f.wav synth 0.5 sine 300",
     "sox f.wav -t raw -e signed -b 8 r.raw", "f.wav", kSampleFormatPcm8, 1},
    {"pcm24 extensible", "sox -n -r 8000 -c 1 -b 24 -e signed f.wav synth 0.3 sine 440",
     "sox f.wav -t raw -e signed -b 24 r.raw", "f.wav", kSampleFormatPcm24, 1},
    {"pcm32", "sox -n -r 8000 -c 2 -b 32 -e signed f.wav synth 0.3 sine 440 sine 100",
     "sox f.wav -t raw -e signed -b 32 r.raw", "f.wav", kSampleFormatPcm32, 2},
    {"float", "sox -n -r 8000 -c 1 -b 32 -e floating-point f.wav synth 0.3 sine 440 vol 0.5",
     "sox f.wav -t raw -e floating-point -b 32 r.raw", "f.wav", kSampleFormatFloat, 1},
    {"pcm16 four channels",
     "sox -n -r 8000 -c 4 -b 16 -e signed f.wav synth 0.3 sine 300 sine 500 sine 700 sine 900",
     "sox f.wav -t raw -e signed -b 16 r.raw", "f.wav", kSampleFormatPcm16, 4},
    {"ima mono",
     "sox -n -r 8000 -c 1 -b 16 -e signed m.wav synth 1.25 sine 440 vol 0.8 && sox m.wav -e ima-adpcm f.wav",
     "sox f.wav -t raw -e signed -b 16 r.raw", "f.wav", kSampleFormatPcm16, 1},
    {"ima stereo",
     "sox -n -r 11025 -c 2 -b 16 -e signed m.wav synth 0.7 sine 440 square 97 vol 0.6 && sox m.wav -e "
     "ima-adpcm f.wav",
     "sox f.wav -t raw -e signed -b 16 r.raw", "f.wav", kSampleFormatPcm16, 2},
    {"ima four channels",
     "sox -n -r 8000 -c 4 -b 16 -e signed m.wav synth 0.5 sine 300 sine 500 sawtooth 700 sine 900 && sox "
     "m.wav -e ima-adpcm f.wav",
     "sox f.wav -t raw -e signed -b 16 r.raw", "f.wav", kSampleFormatPcm16, 4},
    {"aiff 16", "sox -n -r 8000 -c 2 -b 16 -e signed f.aiff synth 0.4 sine 440 sine 220",
     "sox f.aiff -t raw -e signed -b 16 -L r.raw", "f.aiff", kSampleFormatPcm16, 2},
    {"aiff 24", "sox -n -r 8000 -c 1 -b 24 -e signed f.aiff synth 0.4 sine 440",
     "sox f.aiff -t raw -e signed -b 24 -L r.raw", "f.aiff", kSampleFormatPcm24, 1},
    {"aiff 8", "sox -n -r 8000 -c 1 -b 8 -e signed f.aiff synth 0.4 sine 440",
     "sox f.aiff -t raw -e signed -b 8 r.raw", "f.aiff", kSampleFormatPcm8, 1},
    {"aifc little-endian",
     "sox -n -r 8000 -c 1 -b 16 -e signed m.wav synth 0.4 sine 440 && ffmpeg -i m.wav -c:a pcm_s16le -f aiff "
     "f.aif",
     "ffmpeg -i f.aif -f s16le r.raw", "f.aif", kSampleFormatPcm16, 1},
};

INSTANTIATE_TEST_SUITE_P(Files, OutsideEncodedFiles, ::testing::ValuesIn(kOutsideFiles),
                         [](const auto& info) {
                             std::string name = info.param.label;
                             // GoogleTest takes just letters, digits and underscores in a
                             // parameter name, so "aifc little-endian" becomes
                             // "aifc_little_endian". The cast is needed because isalnum is
                             // undefined for negative char values.
                             for (char& ch : name)
                                 if (!std::isalnum(static_cast<unsigned char>(ch)))
                                     ch = '_';
                             return name;
                         });

// ---- seeking ----

struct SeekCase {
    // Names the test and is printed on a mismatch.
    const char* label;
    bool ima;
    // Counted in the unit below, so 250 means 250 ms in one row and 4004 means bytes in another.
    uint32_t position;
    uint32_t unit;
    // The frame whose samples must come out first after the seek, worked out by hand for mono
    // 16-bit audio at 8000 Hz: 250 ms is 250 * 8000 / 1000 = 2000, and byte 4004 is 4004 / 2 =
    // 2002.
    uint32_t expectedFrame;
};

// The parameterised cases register as Units/WavSeeks, so the plain TESTs named WavSeeks further
// down form a separate suite and do not clash with this fixture.
class WavSeeks : public ::testing::TestWithParam<SeekCase> {};

// Seeks in a freshly opened codec, reads a short run and looks for the same run at the expected
// frame of a full decode by sox. A seek that is off by even one frame shows up as different
// samples.
TEST_P(WavSeeks, LandOnTheFrameTheUnitNames) {
    const SeekCase& c = GetParam();
    OutsideAudioMedia media;
    // Mono 8000 Hz, 10000 frames; the IMA file's fact count (10000) is kept, 100 below its 20 whole blocks.
    ASSERT_TRUE(
        media.run("sox -n -r 8000 -c 1 -b 16 -e signed m.wav synth 1.25 sine 440 sawtooth 31 vol 0.8"));
    // Both branches decode f.wav itself, not m.wav. IMA ADPCM loses detail, so samples taken from
    // the PCM source would not match the codec's output.
    if (c.ima)
        ASSERT_TRUE(media.run("sox m.wav -e ima-adpcm f.wav && sox f.wav -t raw -e signed -b 16 r.raw"));
    else
        ASSERT_TRUE(media.run("cp m.wav f.wav && sox f.wav -t raw -e signed -b 16 r.raw"));
    std::vector<uint8_t> reference = media.bytes("r.raw");
    OpenedCodec opened(getWavCodecDescription(), media.path("f.wav"));
    ASSERT_EQ(opened.result, kAudioResultOk);
    // Holds for both encodings. For IMA it shows that the fact count wins over the block
    // arithmetic, which would give 20 * 505 = 10100.
    EXPECT_EQ(opened.format().lengthPcm, 10000u);
    ASSERT_EQ(opened.codec->setPosition(0, c.position, c.unit), kAudioResultOk);
    // 64 bytes are 32 mono 16-bit frames.
    std::vector<uint8_t> got = opened.read(64);
    ASSERT_EQ(got.size(), 64u);
    // Keeps the iterators below inside the reference. The furthest row needs 9930 * 2 + 64 = 19924
    // bytes.
    ASSERT_LE(size_t(c.expectedFrame) * 2 + 64, reference.size());
    std::vector<uint8_t> want(reference.begin() + c.expectedFrame * 2,
                              reference.begin() + c.expectedFrame * 2 + 64);
    EXPECT_TRUE(got == want) << c.label;
}

// The IMA rows cover a block's first frame and frames inside a block, where the codec has to
// decode its way in: frame 1000 is 495 frames into the second block, and 9930 is 335 into the
// twentieth (19 * 505 = 9595). Plain byte positions count decoded bytes, so byte 3000 of the IMA
// file is frame 1500.
const SeekCase kSeeks[] = {
    {"pcm frames", false, 1001, kPositionUnitSamples, 1001},
    {"pcm milliseconds", false, 250, kPositionUnitMilliseconds, 2000},
    {"pcm bytes", false, 4004, kPositionUnitBytes, 2002},
    {"pcm raw bytes", false, 4004, kPositionUnitRawBytes, 2002},
    {"ima frame 1000 with a kept fact count", true, 1000, kPositionUnitSamples, 1000},
    {"ima block start", true, 505, kPositionUnitSamples, 505},
    {"ima last frames", true, 9930, kPositionUnitSamples, 9930},
    {"ima milliseconds", true, 125, kPositionUnitMilliseconds, 1000},
    {"ima pcm bytes", true, 3000, kPositionUnitBytes, 1500},
};

// Labels turn into test names by the same replacement as in the encoder table.
INSTANTIATE_TEST_SUITE_P(Units, WavSeeks, ::testing::ValuesIn(kSeeks), [](const auto& info) {
    std::string name = info.param.label;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// Checks the file position straight after the seek, before any read. With stereo 16-bit frames of
// 4 bytes, frame 1001 must put the file at byte 1001 * 4 = 4004 of the data.
TEST(WavSeeks, PcmFrameLandsOnItsByteWithoutDecoding) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 8000 -c 2 -b 16 -e signed f.wav synth 0.5 sine 440"));
    OpenedCodec opened(getWavCodecDescription(), media.path("f.wav"));
    ASSERT_EQ(opened.result, kAudioResultOk);
    ASSERT_EQ(opened.codec->setPosition(0, 1001, kPositionUnitSamples), kAudioResultOk);
    uint32_t at = 0;
    opened.codec->file->tell(&at);
    // Measured from the codec's own data start, because sox decides how long the header is.
    EXPECT_EQ(at, opened.codec->dataStart + 4004);
}

// Data of 512 MiB and more: lengths and seek offsets are products past 32 bits.
TEST(WavSeeks, LargeDataKeepsItsLengthAndSeekOffsets) {
    OutsideAudioMedia media;
    // 600 MiB fits in 32 bits as a byte count, but not as a bit count: 629145600 * 8 = 5033164800.
    // Wrapped to 32 bits that is 738197504, which would give a length of 23068672 frames instead
    // of 157286400.
    constexpr uint32_t kDataBytes = 600u << 20;
    // Writes just the 44-byte header and extends the file with truncate, so no sample data has to
    // be produced; the extended part reads as zeros.
    ASSERT_TRUE(media.run("python3 -c \"import struct\n"
                          "f=open('big.wav','wb')\n"
                          "n=" +
                          std::to_string(kDataBytes) +
                          "\n"
                          "f.write(b'RIFF'+struct.pack('<I',36+n)+b'WAVEfmt "
                          "'+struct.pack('<IHHIIHH',16,1,2,8000,32000,4,16)+b'data'+struct.pack('<I',n))\n"
                          "f.truncate(44+n)\""));
    OpenedCodec opened(getWavCodecDescription(), media.path("big.wav"));
    ASSERT_EQ(opened.result, kAudioResultOk);
    EXPECT_EQ(opened.format().lengthPcm, kDataBytes / 4);
    // Ten frames before the end, which is 40 bytes at 4 bytes a frame.
    ASSERT_EQ(opened.codec->setPosition(0, kDataBytes / 4 - 10, kPositionUnitSamples), kAudioResultOk);
    uint32_t at = 0;
    opened.codec->file->tell(&at);
    EXPECT_EQ(at, 44 + kDataBytes - 40);
}

// ---- corrupt and hostile containers ----

std::vector<uint8_t> riffWith(const std::vector<uint8_t>& chunks) {
    std::vector<uint8_t> out;
    appendText(out, "RIFF");
    // The RIFF size counts what follows it: the four bytes of "WAVE" and the chunks, but not the
    // eight bytes of "RIFF" and the size itself.
    appendLe32(out, uint32_t(chunks.size() + 4));
    appendText(out, "WAVE");
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

// Appends a format chunk whose fields the caller may set to values that contradict each other. A
// block align of 0 means "derive it", so a caller whose channels or bits are 0 passes its own. A
// chunk size above 16 adds zero bytes for the extension, which the IMA cases then patch from the
// end of the vector.
void appendFormat(std::vector<uint8_t>& out, uint16_t tag, uint16_t channels, uint32_t rate, uint16_t bits,
                  uint16_t blockAlign = 0, uint32_t chunkSize = 16) {
    appendText(out, "fmt ");
    appendLe32(out, chunkSize);
    appendLe16(out, tag);
    appendLe16(out, channels);
    appendLe32(out, rate);
    appendLe32(out, rate * channels * bits / 8);
    appendLe16(out, blockAlign ? blockAlign : uint16_t(channels * bits / 8));
    appendLe16(out, bits);
    for (uint32_t i = 16; i < chunkSize; ++i)
        out.push_back(0);
}

// Writes a data chunk whose stated size and real size are separate, so that a file can claim more
// than it holds. No pad byte is added; callers pass even counts.
void appendData(std::vector<uint8_t>& out, uint32_t claimed, uint32_t present) {
    appendText(out, "data");
    appendLe32(out, claimed);
    for (uint32_t i = 0; i < present; ++i)
        out.push_back(uint8_t(i * 7));
}

// One malformed or borderline container and the result that opening it must give. The builder is a
// plain function pointer, so the lambdas in the table must stay free of captures.
struct HostileCase {
    const char* label;
    std::vector<uint8_t> (*make)();
    AudioEngineResult expected;
    uint32_t frames; // of a sound that opens
};

class HostileFiles : public ::testing::TestWithParam<HostileCase> {};

// Opens the built bytes as a memory block. A refusal must also leave the sound pointer null, so a
// caller has nothing to release.
TEST_P(HostileFiles, GiveTheirResultCode) {
    const HostileCase& c = GetParam();
    // Declared before the system, so the buffer outlives it: locals are destroyed in reverse
    // order.
    std::vector<uint8_t> bytes = c.make();
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    // A bare pointer carries no size, so the length has to come from here.
    info.length = uint32_t(bytes.size());
    AudioEngineSound* sound = nullptr;
    EXPECT_EQ(AudioEngineSystem::createSound(test.system, bytes.data(), kSoundModeMemoryBlock, &info, &sound),
              c.expected)
        << c.label;
    if (c.expected == kAudioResultOk) {
        // Stops the test before the null pointer would be followed below.
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->lengthFrames, c.frames);
        AudioEngineSound::release(sound);
    } else {
        EXPECT_EQ(sound, nullptr);
    }
}

// The rows aim at one broken field apiece and keep the rest plausible, so that the result code
// belongs to that field. The builders run inside the test, not when the table is initialised.
const HostileCase kHostile[] = {
    {"chunk size 0xFFFFFFF8 ends the walk",
     [] {
         std::vector<uint8_t> c;
         appendFormat(c, 1, 1, 8000, 16);
         appendText(c, "junk");
         // In 32 bits, the 8-byte chunk header plus this size wraps to 0, so a walk that just
         // added them would stay on this chunk for good.
         appendLe32(c, 0xFFFFFFF8);
         // A playable data chunk after the bad one: a walk that carried on past the junk would
         // find it and open the file.
         appendData(c, 100, 100);
         return riffWith(c);
     },
     kAudioResultUnsupportedFormat, 0},
    {"cue count whose table size wraps",
     [] {
         std::vector<uint8_t> c;
         appendFormat(c, 1, 1, 8000, 16);
         appendText(c, "cue ");
         appendLe32(c, 4 + 24);
         // The wrapped 260 bytes would not hold even one 292-byte entry. In the file the points
         // would need 14708793 * 24 = 353011032 bytes, far more than there are.
         appendLe32(c, 14708793); // x 292 wraps to 260 in 32 bits
         for (int i = 0; i < 24; ++i)
             c.push_back(0);
         appendData(c, 100, 100);
         return riffWith(c);
     },
     kAudioResultFileError, 0},
    {"format chunk past the file",
     [] {
         std::vector<uint8_t> c;
         appendFormat(c, 1, 1, 8000, 16);
         appendText(c, "fmt ");
         // The first format chunk is complete, so the error has to come from this second one,
         // which states about 2 GiB with no byte behind it.
         appendLe32(c, 0x7FFFFF00);
         return riffWith(c);
     },
     kAudioResultFileError, 0},
    {"zero channels",
     [] {
         std::vector<uint8_t> c;
         // The block align is passed as 2 because the derived value would be zero as well.
         appendFormat(c, 1, 0, 8000, 16, 2);
         appendData(c, 100, 100);
         return riffWith(c);
     },
     kAudioResultUnsupportedFormat, 0},
    {"zero rate",
     [] {
         std::vector<uint8_t> c;
         appendFormat(c, 1, 1, 0, 16);
         appendData(c, 100, 100);
         return riffWith(c);
     },
     kAudioResultUnsupportedFormat, 0},
    {"truncated header",
     [] {
         std::vector<uint8_t> b = riffWith({});
         // An empty RIFF file is 12 bytes; 7 ends it in the middle of the size field.
         b.resize(7);
         return b;
     },
     kAudioResultUnsupportedFormat, 0},
    {"no data chunk",
     [] {
         std::vector<uint8_t> c;
         appendFormat(c, 1, 1, 8000, 16);
         return riffWith(c);
     },
     kAudioResultUnsupportedFormat, 0},
    {"64-bit float",
     [] {
         std::vector<uint8_t> c;
         // Tag 3 is IEEE float, a supported encoding at 32 bits, so the sample width is what must
         // cause the refusal.
         appendFormat(c, 3, 1, 8000, 64);
         appendData(c, 64, 64);
         return riffWith(c);
     },
     kAudioResultUnsupportedFormat, 0},
    {"mpeg in a wave wrapper",
     [] {
         std::vector<uint8_t> c;
         // Tag 0x55 marks MPEG Layer III. Its bits per sample are 0, so the block align is given
         // explicitly.
         appendFormat(c, 0x55, 1, 8000, 0, 1);
         appendData(c, 64, 64);
         return riffWith(c);
     },
     kAudioResultUnsupportedFormat, 0},
    {"ima samples per block beyond the block",
     [] {
         std::vector<uint8_t> c;
         appendFormat(c, 0x11, 1, 8000, 4, 36, 20);
         // The last four bytes of the 20-byte format chunk are the extension's size (2) and the
         // samples per block, both little-endian. They are reached from the end of the vector, so
         // this must happen before the data chunk is appended.
         c[c.size() - 4] = 2;
         // A mono block of 36 bytes has a 4-byte header with the first sample and 32 bytes of two
         // samples each, so it holds 1 + 64 = 65 samples. Trusting 505 would read past the block.
         c[c.size() - 2] = 0xF9; // 505 samples in a 36-byte block
         c[c.size() - 1] = 0x01;
         appendData(c, 72, 72);
         return riffWith(c);
     },
     kAudioResultUnsupportedFormat, 0},
    {"ima step index out of range",
     [] {
         std::vector<uint8_t> c;
         appendFormat(c, 0x11, 1, 8000, 4, 36, 20);
         c[c.size() - 4] = 2;
         // 65 is the count that fits a 36-byte mono block, so the header passes and the failure
         // comes from the block's contents.
         c[c.size() - 2] = 65;
         c[c.size() - 1] = 0;
         appendText(c, "data");
         appendLe32(c, 36);
         for (int i = 0; i < 36; ++i)
             c.push_back(i == 2 ? 89 : 0);
         return riffWith(c);
     },
     kAudioResultFileError, 0},
    {"data size past the file plays what is there",
     [] {
         std::vector<uint8_t> c;
         appendFormat(c, 1, 1, 8000, 16);
         // 200 bytes present at 2 bytes a frame give the 100 frames expected, whatever the chunk
         // claims.
         appendData(c, 0x7FFFFFF0, 200);
         return riffWith(c);
     },
     kAudioResultOk, 100},
    {"aiff with zero channels",
     [] {
         std::vector<uint8_t> b;
         // AIFF fields are big-endian. COMM holds the channels (0 here), 10 frames, 16 bits and
         // the rate as an 80-bit float: 0x400B is exponent 12 and 0xFA00 is 1.953125, so 4096 *
         // 1.953125 = 8000 Hz.
         const uint8_t form[] = {'F',  'O',  'R',  'M', 0, 0,  0, 56, 'A', 'I', 'F', 'F', 'C', 'O',
                                 'M',  'M',  0,    0,   0, 18, 0, 0,  0,   0,   0,   10,  0,   16,
                                 0x40, 0x0B, 0xFA, 0,   0, 0,  0, 0,  0,   0,   'S', 'S', 'N', 'D',
                                 0,    0,    0,    28,  0, 0,  0, 0,  0,   0,   0,   0};
         b.assign(form, form + sizeof form);
         // Adds 20 zero bytes of sound. With the 8 bytes of offset and block size they fill the 28
         // bytes that SSND states.
         b.resize(b.size() + 20);
         return b;
     },
     kAudioResultInvalidParameter, 0},
    {"aiff without sound data",
     [] {
         // A well-formed COMM chunk and then the end of the file, so the missing SSND chunk is the
         // one thing to object to.
         const uint8_t form[] = {'F', 'O', 'R',  'M',  0,    0, 0,  30, 'A', 'I', 'F', 'F', 'C',
                                 'O', 'M', 'M',  0,    0,    0, 18, 0,  1,   0,   0,   0,   10,
                                 0,   16,  0x40, 0x0B, 0xFA, 0, 0,  0,  0,   0,   0,   0};
         return std::vector<uint8_t>(form, form + sizeof form);
     },
     kAudioResultFileError, 0},
    {"aiff with a 12-bit sample size",
     [] {
         std::vector<uint8_t> b;
         // One channel at 8000 Hz with a sample size of 12 bits, which matches none of the 8, 16
         // and 24-bit sizes that the outside AIFF files use.
         const uint8_t form[] = {'F',  'O',  'R',  'M', 0, 0,  0, 56, 'A', 'I', 'F', 'F', 'C', 'O',
                                 'M',  'M',  0,    0,   0, 18, 0, 1,  0,   0,   0,   10,  0,   12,
                                 0x40, 0x0B, 0xFA, 0,   0, 0,  0, 0,  0,   0,   'S', 'S', 'N', 'D',
                                 0,    0,    0,    28,  0, 0,  0, 0,  0,   0,   0,   0};
         b.assign(form, form + sizeof form);
         b.resize(b.size() + 20);
         return b;
     },
     kAudioResultUnsupportedFormat, 0},
    {"aiff with a sample rate past every frequency",
     [] {
         std::vector<uint8_t> b;
         // Exponent 0x7FF0 puts the rate near 2^16369, far beyond the range of a double, so it
         // cannot be converted to a usable frequency.
         const uint8_t form[] = {'F',  'O',  'R',  'M', 0, 0,  0, 56, 'A', 'I', 'F', 'F', 'C', 'O',
                                 'M',  'M',  0,    0,   0, 18, 0, 1,  0,   0,   0,   10,  0,   16,
                                 0x7F, 0xF0, 0xFA, 0,   0, 0,  0, 0,  0,   0,   'S', 'S', 'N', 'D',
                                 0,    0,    0,    28,  0, 0,  0, 0,  0,   0,   0,   0};
         b.assign(form, form + sizeof form);
         b.resize(b.size() + 20);
         return b;
     },
     kAudioResultUnsupportedFormat, 0},
    {"aiff chunk size near 2^32 ends the walk",
     [] {
         const uint8_t form[] = {'F', 'O', 'R', 'M', 0x7F, 0xFF, 0xFF, 0xFF, 'A', 'I', 'F', 'F',
                                 'j', 'u', 'n', 'k', 0x7F, 0xFF, 0xFF, 0xF8, 0,   0,   0,   0};
         return std::vector<uint8_t>(form, form + sizeof form);
     },
     kAudioResultFileError, 0},
};

INSTANTIATE_TEST_SUITE_P(Containers, HostileFiles, ::testing::ValuesIn(kHostile), [](const auto& info) {
    std::string name = info.param.label;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// Lists inside lists, depth levels of 12 bytes each, after a playable format and data chunk.
std::vector<uint8_t> nestedListFile(uint32_t depth) {
    std::vector<uint8_t> c;
    appendFormat(c, 1, 1, 8000, 16);
    appendData(c, 200, 200);
    for (uint32_t level = 0; level < depth; ++level) {
        appendText(c, "LIST");
        // The size covers the level's own "adtl" and all levels inside it, without its 8-byte
        // header. At depth 3 the sizes are 28, 16 and 4.
        appendLe32(c, (depth - level) * 12 - 8);
        appendText(c, "adtl");
    }
    return riffWith(c);
}

// Loads both files without blocking, so the chunk walk runs on a loader thread. The create call
// succeeds in both cases, and the real result arrives through the callback.
TEST(NestedListTest, ListsNestedTenThousandDeepAreRefusedOnALoaderThreadAndShallowOnesOpen) {
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    struct Case {
        uint32_t depth;
        AudioEngineResult expected;
    } cases[] = {{10000, kAudioResultMalformedData}, {3, kAudioResultOk}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        // The loader threads run on small stacks: a walk of one call a level would overflow there.
        std::vector<uint8_t> bytes = nestedListFile(c.depth);
        AudioSoundCreateInfo info;
        info.length = uint32_t(bytes.size());
        info.nonBlockingCallback = LoaderReports::record;
        AudioEngineSound* sound = nullptr;
        ASSERT_EQ(AudioEngineSystem::createSound(test.system, bytes.data(),
                                                 kSoundModeMemoryBlock | kSoundModeNonBlocking, &info,
                                                 &sound),
                  kAudioResultOk);
        ASSERT_NE(sound, nullptr);
        // Waiting here also keeps the buffer valid: bytes belongs to this loop pass and must not
        // go away while the loader reads it. The sound's length is looked at only after this.
        EXPECT_EQ(LoaderReports::get().waitFor(sound), c.expected);
        if (c.expected == kAudioResultOk) {
            EXPECT_EQ(sound->lengthFrames, 100u);
        }
        // A sound whose load failed still exists and must be released like a good one.
        EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultOk);
        // Drops the stored result, since a later sound may be given the same address.
        LoaderReports::get().forget(sound);
    }
}

// ---- stated sizes past the bytes there are ----

// The data chunk's length is the size it states: the length in frames and seek offsets follow it, and a
// read ends with the bytes that are really there.
TEST(WavStatedSizes, ADataSizePastTheFileIsTheLengthAndReadsEndWithTheBytesThere) {
    std::vector<uint8_t> c;
    appendFormat(c, 1, 2, 8000, 16);
    // The stated size is 805306368 bytes, or 201326592 frames of 4 bytes. As a bit count it passes
    // 32 bits, so this covers the length arithmetic too.
    appendData(c, 0x30000000, 8000);
    OpenedCodec opened(getWavCodecDescription(), riffWith(c));
    ASSERT_EQ(opened.result, kAudioResultOk);
    auto* wav = static_cast<WavCodec*>(opened.codec);
    // 12 bytes of RIFF header, 24 of format chunk and 8 of data header.
    EXPECT_EQ(wav->dataStart, 44u);
    EXPECT_EQ(opened.format().lengthBytes, 805306368u);
    EXPECT_EQ(opened.format().lengthPcm, 201326592u);
    ASSERT_EQ(opened.codec->setPosition(0, 1001, kPositionUnitSamples), kAudioResultOk);
    uint32_t at = 0;
    opened.codec->file->tell(&at);
    // 44 + 1001 * 4 = 4048.
    EXPECT_EQ(at, 4048u);
    // Asks for 1 MiB, far more than remains: of the 8000 bytes present, 4004 lie before the seek
    // position, so 3996 come back.
    EXPECT_EQ(opened.read(1u << 20).size(), 8000u - 4004u);
}

// A cue table is read on from its count whatever its chunk's size says, and the next chunk is found by
// position; only a table that would pass the end of the file is refused.
TEST(WavStatedSizes, ACueCountPastItsChunkReadsThePointsFromTheNextBytes) {
    auto make = [](uint32_t count) {
        std::vector<uint8_t> c;
        appendFormat(c, 1, 1, 8000, 16);
        appendText(c, "cue ");
        // The size stays that of one point, whatever count is written after it; that mismatch is
        // what the test is about.
        appendLe32(c, 4 + 24);
        appendLe32(c, count);
        appendLe32(c, 7); // identifier
        for (int i = 0; i < 4; ++i)
            appendLe32(c, 0);
        appendLe32(c, 100); // sample offset
        appendData(c, 400, 400);
        return riffWith(c);
    };
    {
        std::vector<uint8_t> bytes = make(2);
        // Where the data chunk starts: 8 header bytes and 400 sample bytes before the end. It has
        // to be worked out before the buffer is moved away.
        const uint32_t dataChunk = uint32_t(bytes.size()) - 408;
        OpenedCodec opened(getWavCodecDescription(), std::move(bytes));
        ASSERT_EQ(opened.result, kAudioResultOk);
        auto* wav = static_cast<WavCodec*>(opened.codec);
        ASSERT_EQ(wav->cueCount, 2);
        EXPECT_EQ(wav->cuePoints[0].sampleOffset, 100);
        // The second point is the data chunk's header and the first 16 sample bytes.
        EXPECT_EQ(wav->cuePoints[1].identifier, uint16_t(0x6164)); // "da"
        // Reading the second point ran 24 bytes into the data chunk, yet the chunk is still found
        // where the cue chunk's stated size ends.
        EXPECT_EQ(wav->dataStart, dataChunk + 8);
        EXPECT_EQ(opened.format().lengthBytes, 400u);
    }
    // 1000 points need 24000 bytes in a file of 480.
    OpenedCodec pastTheFile(getWavCodecDescription(), make(1000));
    EXPECT_EQ(pastTheFile.result, kAudioResultFileError);
}

// ---- cue points ----

std::vector<uint8_t> cueFile(bool cueFirst, const std::string& label) {
    std::vector<uint8_t> cue;
    appendText(cue, "cue ");
    appendLe32(cue, 4 + 24);
    appendLe32(cue, 1);
    appendLe32(cue, 7); // identifier
    appendLe32(cue, 0);
    appendText(cue, "data");
    appendLe32(cue, 0);
    appendLe32(cue, 0);
    appendLe32(cue, 100); // sample offset
    std::vector<uint8_t> list;
    // The cue identifier, the text and its closing zero. "intro" gives 10; the 300-character label
    // gives 305, which is odd and so needs a pad byte.
    uint32_t lablSize = uint32_t(4 + label.size() + 1);
    appendText(list, "LIST");
    // Counts "adtl", the labl header, its contents and the pad byte: 4 + 8 + 10 = 22 for "intro",
    // 4 + 8 + 305 + 1 = 318 for the long label.
    appendLe32(list, 4 + 8 + lablSize + (lablSize & 1));
    appendText(list, "adtl");
    appendText(list, "labl");
    appendLe32(list, lablSize);
    // The same identifier as in the cue table; it ties the label to its point.
    appendLe32(list, 7);
    appendText(list, label.c_str());
    list.push_back(0);
    if (lablSize & 1)
        list.push_back(0);
    std::vector<uint8_t> c;
    appendFormat(c, 1, 1, 8000, 16);
    if (cueFirst) {
        c.insert(c.end(), cue.begin(), cue.end());
        c.insert(c.end(), list.begin(), list.end());
    } else {
        c.insert(c.end(), list.begin(), list.end());
        c.insert(c.end(), cue.begin(), cue.end());
    }
    appendData(c, 400, 400);
    return riffWith(c);
}

// A label is attached to a cue point that has already been read. With the list first there is no
// point yet, so the marker still appears but with an empty name. Names are cut to 255 characters.
TEST(WavCuePoints, BecomeMarkersWithTheirLabelsWhenTheCueTableComesFirst) {
    const std::string longLabel(300, 'x');
    struct Case {
        bool cueFirst;
        std::string label;
        std::string expected;
    } cases[] = {{true, "intro", "intro"}, {false, "intro", ""}, {true, longLabel, std::string(255, 'x')}};
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = cueFile(c.cueFirst, c.label);
        AudioSoundCreateInfo info;
        info.length = uint32_t(bytes.size());
        AudioEngineSound* sound = nullptr;
        ASSERT_EQ(
            AudioEngineSystem::createSound(test.system, bytes.data(), kSoundModeMemoryBlock, &info, &sound),
            kAudioResultOk);
        int32_t count = 0;
        AudioEngineSound::countMarkers(sound, &count);
        ASSERT_EQ(count, 1);
        AudioSoundMarker* marker = nullptr;
        AudioEngineSound::getMarker(sound, 0, &marker);
        // Larger than 255 characters and a terminator, so the cut seen in the long case is the
        // engine's and not this buffer's.
        char name[512] = {};
        uint32_t offset = 0;
        AudioEngineSound::describeMarker(sound, marker, name, sizeof name, &offset, kPositionUnitSamples);
        EXPECT_EQ(offset, 100u);
        EXPECT_EQ(std::string(name), c.expected);
        AudioEngineSound::release(sound);
    }
}

// ---- the other codecs' edges ----

TEST(AiffCodec, ExtendedRatesConvert) {
    // Exponent 0x400E less the bias 0x3FFF is 15, which makes the top 16 mantissa bits a whole
    // number: 0xAC44 = 44100.
    const uint8_t rate44100[10] = {0x40, 0x0E, 0xAC, 0x44, 0, 0, 0, 0, 0, 0};
    // An exponent with all bits set means infinity; the conversion gives 0 for it, so no infinite
    // rate gets through.
    const uint8_t infinite[10] = {0x7F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(aiffExtendedToDouble(rate44100), 44100.0);
    EXPECT_EQ(aiffExtendedToDouble(infinite), 0.0);
}

// A raw file has no header, so format, channels and rate come from the create info. 1000 bytes are
// 250 stereo 16-bit frames or 1000 mono 8-bit ones. The 8-bit row expects a block align of 2
// although its frame is a single byte.
TEST(RawFileCodec, LengthsAndSeeksFollowTheCreateInfo) {
    struct Case {
        int32_t format;
        int32_t channels;
        uint32_t mode;
        AudioEngineResult open;
        uint32_t frames;
        uint32_t blockAlign;
    } cases[] = {
        {kSampleFormatPcm16, 2, kSoundModeRawData, kAudioResultOk, 250, 4},
        {kSampleFormatPcm8, 1, kSoundModeRawData, kAudioResultOk, 1000, 2},
        {kSampleFormatImaAdpcm, 4, kSoundModeRawData | kSoundModeKeepCompressed, kAudioResultTooManyChannels,
         0, 0},
        {6, 1, kSoundModeRawData, kAudioResultUnsupportedFormat, 0, 0},
    };
    for (const Case& c : cases) {
        AudioSoundCreateInfo info;
        info.format = c.format;
        info.channels = c.channels;
        info.defaultFrequency = 8000;
        OpenedCodec opened(getRawFileCodecDescription(), std::vector<uint8_t>(1000, 1), c.mode, &info);
        ASSERT_EQ(opened.result, c.open);
        // A refused row has no format or position to check.
        if (c.open != kAudioResultOk)
            continue;
        EXPECT_EQ(opened.format().lengthPcm, c.frames);
        EXPECT_EQ(opened.format().blockAlign, c.blockAlign);
        ASSERT_EQ(opened.codec->setPosition(0, 3, kPositionUnitRawBytes), kAudioResultOk);
        uint32_t at = 0;
        opened.codec->file->tell(&at);
        // Raw byte positions are not rounded to a frame: byte 3 lies inside the first 4-byte
        // stereo frame.
        EXPECT_EQ(at, 3u);
    }
}

TEST(UserDataCodec, RefusesFormatsOutsidePcm) {
    // One value below and one above the PCM formats; the raw file codec test refuses 6 as well.
    for (int32_t format : {0, 6}) {
        AudioSoundCreateInfo info;
        info.format = format;
        info.channels = 1;
        info.length = 100;
        OpenedCodec opened(getUserDataCodecDescription(), std::vector<uint8_t>(4, 0), 0, &info);
        EXPECT_EQ(opened.result, kAudioResultUnsupportedFormat) << format;
    }
}

TEST(CodecRegistry, OffersAFileToTheCodecsInPriorityOrder) {
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioPluginRegistry* registry = test.system->pluginRegistry;
    std::vector<int32_t> types;
    // The list is circular and its head carries no entry, so the loop ends on coming back to the
    // head.
    for (AudioEngineListNode* n = registry->codecs.next; n != &registry->codecs; n = n->next)
        types.push_back(n->ownerAs<AudioPluginEntry<AudioCodecDescription>>()->description.soundType);
    ASSERT_GE(types.size(), 4u);
    // Gives the index of a type's first entry; a smaller index means the codec is asked earlier.
    auto where = [&](int32_t type) { return std::find(types.begin(), types.end(), type) - types.begin(); };
    EXPECT_LT(where(kCodecTypeWav), where(kCodecTypeAiff));
    EXPECT_LT(where(kCodecTypeAiff), where(kCodecTypeRaw));
    EXPECT_LT(where(kCodecTypeRaw), where(kCodecTypeUserData));
}

} // namespace
} // namespace vireo::test

namespace vireo::test {
namespace {

// A VAG file of seeded blocks written by Python (no encoder is packaged); ffmpeg's decoder of the
// format keeps integer history, ours float history, so they differ by the rounding the filters carry
// (49 at most for these blocks, whose peak is 2772).
constexpr int kVagDecoderTolerance = 64;

// Compares a whole decode with ffmpeg's sample by sample, then checks a seek on the codec itself.
// The script writes 300 blocks of 16 bytes, each with a filter and shift byte, a zero flag byte
// and 14 bytes of samples, behind a 48-byte header.
TEST(VagCodec, DecodesBlocksAsFfmpegsDecoderDoesWithinItsRounding) {
    OutsideAudioMedia media;
    ASSERT_TRUE(
        media.run("python3 -c \"import random,struct\n"
                  "r=random.Random(7)\n"
                  "blocks=b''.join(bytes([r.randrange(5)<<4|r.randrange(8,13),0])+bytes(r.randrange(256) for "
                  "_ in range(14)) for _ in range(300))\n"
                  "h=b'VAGp'+struct.pack('>III',0x20,0,len(blocks))+struct.pack('>I',22050)+bytes(28)\n"
                  "open('f.vag','wb').write(h+blocks)\""));
    ASSERT_TRUE(media.run("ffmpeg -i f.vag -f s16le r.raw"));
    std::vector<uint8_t> reference = media.bytes("r.raw");
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, media.path("f.vag").c_str(), 0, &info, &sound),
              kAudioResultOk);
    // 14 bytes of two 4-bit samples make 28 frames a block, 8400 in all.
    EXPECT_EQ(sound->lengthFrames, 300u * 28u);
    EXPECT_EQ(sound->defaultFrequency, 22050.0f);
    std::vector<uint8_t> decoded = soundBytes(sound);
    ASSERT_EQ(decoded.size(), reference.size());
    int largest = 0;
    for (size_t i = 0; i + 1 < decoded.size(); i += 2) {
        // Joins two little-endian bytes and takes the sign from the top bit, so FF FF becomes -1
        // and not 65535.
        int x = int16_t(uint16_t(decoded[i] | decoded[i + 1] << 8));
        int y = int16_t(uint16_t(reference[i] | reference[i + 1] << 8));
        largest = std::max(largest, std::abs(x - y));
    }
    EXPECT_LE(largest, kVagDecoderTolerance);
    AudioEngineSound::release(sound);

    // A seek rounds up to the next block and starts with clear history.
    OpenedCodec opened(getVagCodecDescription(), media.path("f.vag"));
    ASSERT_EQ(opened.result, kAudioResultOk);
    ASSERT_EQ(opened.codec->setPosition(0, 29, kPositionUnitSamples), kAudioResultOk);
    uint32_t at = 0;
    opened.codec->file->tell(&at);
    // Frame 29 is past the first block's 28 frames, so the seek goes to the third block: 48 header
    // bytes plus 2 * 16.
    EXPECT_EQ(at, 48u + 32u);
}

TEST(VagCodec, SeeksOnlyForTheFormatsItDefinesThemFor) {
    std::vector<uint8_t> bytes;
    appendText(bytes, "VAGp");
    // VAG header fields are big-endian but are written here with a little-endian helper, so the
    // constants are byte-swapped: 0x30000000 reads back as 48 bytes of blocks, 0x44AC0000 as 44100
    // Hz.
    for (uint32_t word : {0x20000000u, 0u, 0x30000000u, 0x44AC0000u})
        appendLe32(bytes, word);
    bytes.resize(48 + 16 * 3, 0);
    for (int32_t format = 0; format <= 20; ++format) {
        // A new codec for each format, so that the overwritten format and the moved file position
        // do not carry over.
        OpenedCodec opened(getVagCodecDescription(), bytes);
        ASSERT_EQ(opened.result, kAudioResultOk);
        // Overwritten after the open, since the file alone would give one format and the seek has
        // to be tried with all 21.
        opened.codec->state.waveFormats->format = format;
        // Formats 13, 14 and 16 to 20 must be refused.
        const bool seeks = format <= 12 || format == 15;
        EXPECT_EQ(opened.codec->setPosition(0, 29, kPositionUnitSamples),
                  seeks ? kAudioResultOk : kAudioResultUnsupportedFormat)
            << format;
        uint32_t at = 0;
        opened.codec->file->tell(&at);
        // A refused seek leaves the file after the header.
        EXPECT_EQ(at, seeks ? 48u + 32u : 48u) << format;
    }
}

TEST(VagCodec, AHeaderSizePastTheFileIsCutToTheBlocksPresent) {
    std::vector<uint8_t> bytes;
    appendText(bytes, "VAGp");
    // 0xF0FFFFFF reads back as a size of 0xFFFFFFF0 bytes. At 28 frames for 16 bytes that would be
    // 7516192740 frames, more than 32 bits hold.
    for (uint32_t word : {0x20000000u, 0u, 0xF0FFFFFFu, 0x44AC0000u})
        appendLe32(bytes, word);
    bytes.resize(48 + 16 * 3, 0);
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    info.length = uint32_t(bytes.size());
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, bytes.data(), kSoundModeMemoryBlock, &info, &sound),
              kAudioResultOk);
    // The three blocks present, 84 frames.
    EXPECT_EQ(sound->lengthFrames, 3u * 28u);
    AudioEngineSound::release(sound);
}

} // namespace
} // namespace vireo::test
