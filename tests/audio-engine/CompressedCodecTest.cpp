// The Ogg Vorbis and MPEG audio codecs against files made by oggenc and ffmpeg (LAME): decoded samples
// against oggdec's (the same libvorbisfile, so exact) and ffmpeg's own MPEG decoder (a stated error),
// seeks by frame, tags, chained links and a stream whose links break their order, and broken streams.

#include "AudioCodecSupport.h"
#include "AudioEngineTestSystem.h"
#include "support/OutsideAudioMedia.h"

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioSoundStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vireo::test {
namespace {

// Largest difference between the samples of ffmpeg's MPEG decoder and libmpg123's (16-bit units).
constexpr int kMpegDecoderTolerance = 4;

// One encoder paired with its own decoder. The commands run in the order kSource, make, reference,
// and each depends on the file names the one before it wrote: s.wav, then the encoded file, then
// r.raw. Renaming a file in one string means renaming it in the others.
struct LossyCase {
    const char* label;
    const char* make;      // makes "f" from "s.wav"
    const char* reference; // r.raw: 16-bit little-endian samples of the tool's own decoder
    const char* file;
    // 0 demands identical samples; any other value is the largest difference allowed for a single
    // 16-bit sample.
    int tolerance;
};

// Two seconds at 44100 Hz make 88200 frames, or 352800 bytes of 16-bit stereo. The seek test below
// reads 64 frames from frame 70001, so a shorter source would leave the reference without those
// bytes.
const char kSource[] = "sox -n -r 44100 -c 2 -b 16 -e signed s.wav synth 2 sine 440 sine 660 vol 0.6";

// Compares sample by sample and returns the worst absolute difference. Both vectors must hold at
// least the given number of bytes, which is why the callers pass the smaller size; an odd last
// byte is ignored.
int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, size_t bytes) {
    int largest = 0;
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        // The cast to int16_t restores the sign: bytes FF FF are 65535 as unsigned but -1 as a
        // sample, so against 0 the difference is 1 and not 65535.
        int x = int16_t(uint16_t(a[i] | a[i + 1] << 8));
        int y = int16_t(uint16_t(b[i] | b[i + 1] << 8));
        largest = std::max(largest, std::abs(x - y));
    }
    return largest;
}

class LossyFiles : public ::testing::TestWithParam<LossyCase> {};

TEST_P(LossyFiles, DecodeWithinTheStatedErrorOfTheToolsOwnDecoder) {
    const LossyCase& c = GetParam();
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(kSource));
    ASSERT_TRUE(media.run(c.make)) << c.make;
    ASSERT_TRUE(media.run(c.reference)) << c.reference;
    std::vector<uint8_t> reference = media.bytes("r.raw");
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, media.path(c.file).c_str(), 0, &info, &sound),
              kAudioResultOk);
    EXPECT_EQ(sound->channels, 2);
    EXPECT_EQ(sound->defaultFrequency, 44100.0f);
    std::vector<uint8_t> decoded = soundBytes(sound);
    // A wrong length is reported without ending the test, so the part both sides share is still
    // compared below.
    EXPECT_EQ(decoded.size(), reference.size());
    size_t common = std::min(decoded.size(), reference.size());
    EXPECT_LE(largestDifference(decoded, reference, common), c.tolerance) << c.label;
    AudioEngineSound::release(sound);

    // Seeks land on the frame the reference holds there.
    const CodecDescription* description =
        std::strstr(c.file, ".ogg") ? getVorbisCodecDescription() : getMpegCodecDescription();
    // Opens the same file again, this time with the codec itself and no sound around it, so that
    // positions can be set and small pieces read back. Only the Vorbis row has .ogg in its name;
    // f.mp3 and f.mp2 take the MPEG codec.
    OpenedCodec opened(description, media.path(c.file));
    ASSERT_EQ(opened.result, kAudioResultOk);
    // An MPEG-1 Layer II or III frame holds 1152 samples per channel. 1, 44100 and 70001 are not
    // multiples of that, so the codec has to land inside an encoded frame and not just at its
    // start.
    for (uint32_t frame : {0u, 1u, 1152u, 44100u, 70001u}) {
        ASSERT_EQ(opened.codec->setPosition(0, frame, kPositionUnitSamples), kAudioResultOk) << frame;
        std::vector<uint8_t> got = opened.read(256);
        ASSERT_EQ(got.size(), 256u);
        // A stereo 16-bit frame takes 4 bytes, so frame 70001 starts at byte 280004 of the
        // reference and the 256 bytes compared are 64 frames.
        std::vector<uint8_t> want(reference.begin() + frame * 4, reference.begin() + frame * 4 + 256);
        EXPECT_LE(largestDifference(got, want, 256), c.tolerance) << c.label << " frame " << frame;
    }
}

const LossyCase kLossy[] = {
    {"vorbis", "oggenc -Q -q 4 s.wav -o f.ogg", "oggdec -Q -R f.ogg -o r.raw", "f.ogg", 0},
    {"mpeg layer 3", "ffmpeg -i s.wav -c:a libmp3lame -b:a 128k f.mp3", "ffmpeg -i f.mp3 -f s16le r.raw",
     "f.mp3", kMpegDecoderTolerance},
    {"mpeg layer 2", "ffmpeg -i s.wav -c:a mp2 -b:a 192k f.mp2", "ffmpeg -i f.mp2 -f s16le r.raw", "f.mp2",
     kMpegDecoderTolerance},
};

// Googletest accepts only letters, digits and underscores in a parameter's name, so "mpeg layer 3"
// becomes "mpeg_layer_3".
INSTANTIATE_TEST_SUITE_P(Files, LossyFiles, ::testing::ValuesIn(kLossy), [](const auto& info) {
    std::string name = info.param.label;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST(VorbisCodec, CommentsBecomeTags) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(kSource));
    ASSERT_TRUE(media.run("oggenc -Q -t Bells -a Ringer s.wav -o f.ogg"));
    OpenedCodec opened(getVorbisCodecDescription(), media.path("f.ogg"));
    ASSERT_EQ(opened.result, kAudioResultOk);
    ASSERT_NE(opened.codec->tags, nullptr);
    AudioTagView view{};
    ASSERT_EQ(opened.codec->tags->get("title", 0, &view), kAudioResultOk);
    // The string comparison relies on the tag's data ending in a zero byte.
    EXPECT_STREQ(static_cast<const char*>(view.data), "Bells");
    ASSERT_EQ(opened.codec->tags->get("artist", 0, &view), kAudioResultOk);
    EXPECT_STREQ(static_cast<const char*>(view.data), "Ringer");
}

// ---- the order of a stream's links ----

// The bytes of each Ogg page of a file, in order (a partial page at the end is left out).
std::vector<std::vector<uint8_t>> oggPages(const std::vector<uint8_t>& bytes) {
    std::vector<std::vector<uint8_t>> pages;
    size_t at = 0;
    // An Ogg page has 27 fixed bytes, the last of which counts its segments, then one length byte
    // per segment, then the body. Neither the capture pattern nor the checksum is examined, so the
    // input must start on a page and have no gaps between pages.
    while (at + 27 <= bytes.size()) {
        size_t header = 27 + size_t(bytes[at + 26]);
        if (at + header > bytes.size())
            break;
        // The body length is the sum of the segment lengths. Two segments of 255 and 10 give a
        // header of 29 bytes, a body of 265 and a page of 294.
        size_t body = 0;
        for (size_t i = 27; i < header; ++i)
            body += bytes[at + i];
        if (at + header + body > bytes.size())
            break;
        pages.emplace_back(bytes.begin() + long(at), bytes.begin() + long(at + header + body));
        at += header + body;
    }
    return pages;
}

// Opens the bytes with the Vorbis codec and reads them from their start to their end, as a sound does; a
// read that gives nothing (the hole where one link meets the next) is read past.
std::vector<uint8_t> vorbisCodecDecodeAll(const std::vector<uint8_t>& bytes, AudioEngineResult* result) {
    // The result is first that of opening, then that of the seek to frame 0, so a refusal at
    // either step reaches the caller. A read that fails later only ends the loop and leaves the
    // result at success.
    OpenedCodec opened(getVorbisCodecDescription(), bytes);
    *result = opened.result;
    std::vector<uint8_t> decoded;
    if (opened.result != kAudioResultOk)
        return decoded;
    *result = opened.codec->setPosition(0, 0, kPositionUnitSamples);
    if (*result != kAudioResultOk)
        return decoded;
    std::vector<uint8_t> buffer(16384);
    // Four empty reads in a row count as the end, since a single one may be just the gap between
    // links. The 16 MiB limit stops a stream that never ends; ten seconds of 44100 Hz stereo need
    // only about 1.8 MB.
    for (int emptyReads = 0; emptyReads < 4 && decoded.size() < (1u << 24);) {
        uint32_t got = 0;
        if (opened.codec->read(buffer.data(), uint32_t(buffer.size()), &got) != kAudioResultOk)
            break;
        emptyReads = got ? 0 : emptyReads + 1;
        // Only the bytes this read delivered are appended, because the rest of the buffer still
        // holds data from earlier reads.
        decoded.insert(decoded.end(), buffer.begin(), buffer.begin() + got);
    }
    return decoded;
}

// Two Ogg files set end to end form a chained stream, in which each link needs its own serial
// number; the -s option gives 1 and 2.
TEST(VorbisCodec, ChainedLinksDecodeOneAfterTheOther) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 22050 -c 2 -b 16 -e signed s.wav synth 0.5 sine 440"));
    ASSERT_TRUE(media.run("oggenc -Q -s 1 s.wav -o a.ogg && oggenc -Q -s 2 s.wav -o b.ogg"));
    std::vector<uint8_t> first = media.bytes("a.ogg");
    std::vector<uint8_t> chained = first;
    std::vector<uint8_t> second = media.bytes("b.ogg");
    chained.insert(chained.end(), second.begin(), second.end());
    AudioEngineResult result = kAudioResultOk;
    std::vector<uint8_t> alone = vorbisCodecDecodeAll(first, &result);
    ASSERT_EQ(result, kAudioResultOk);
    std::vector<uint8_t> both = vorbisCodecDecodeAll(chained, &result);
    ASSERT_EQ(result, kAudioResultOk);
    // Both links come from the same half second of sound, so the chain must yield twice the bytes
    // of one link: 11025 frames or 44100 bytes each, 88200 together.
    EXPECT_EQ(both.size(), alone.size() * 2);
}

// With a file a of five pages the order built here is a0 a1 a2 a3 b0 a4 b1 and so on. The pages
// themselves stay unchanged, so their order is the only thing that can be refused.
TEST(VorbisCodec, AStreamWhosePageComesBackAfterTheNextLinkBeganIsRefused) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run("sox -n -r 44100 -c 2 -b 16 -e signed s.wav synth 10 sine 440 pinknoise vol 0.5"));
    ASSERT_TRUE(media.run("oggenc -Q -s 1 s.wav -o a.ogg && oggenc -Q -s 2 s.wav -o b.ogg"));
    std::vector<std::vector<uint8_t>> first = oggPages(media.bytes("a.ogg"));
    std::vector<std::vector<uint8_t>> second = oggPages(media.bytes("b.ogg"));
    ASSERT_GE(first.size(), 4u);
    ASSERT_GE(second.size(), 1u);
    // The first link's last page moves behind the second link's start page.
    std::vector<uint8_t> bytes;
    // Stopping one short leaves out the last page, which is inserted after the second link's first
    // page instead.
    for (size_t i = 0; i + 1 < first.size(); ++i)
        bytes.insert(bytes.end(), first[i].begin(), first[i].end());
    bytes.insert(bytes.end(), second[0].begin(), second[0].end());
    bytes.insert(bytes.end(), first.back().begin(), first.back().end());
    for (size_t i = 1; i < second.size(); ++i)
        bytes.insert(bytes.end(), second[i].begin(), second[i].end());
    AudioEngineResult result = kAudioResultOk;
    // The decoded bytes are dropped, since only the result of opening and seeking matters here.
    vorbisCodecDecodeAll(bytes, &result);
    EXPECT_EQ(result, kAudioResultUnsupportedFormat);
}

// Fuzz findings, each a damaged stream that also holds pages of a stream libvorbisfile does not decode:
// sought and read, libvorbisfile handed libogg a page whose segment table belonged to another page than its
// body, and libogg then moved a negative number of bytes; and a damaged chain of links, whose records
// libvorbisfile loses while it maps the chain (the leak checker fails the test). The engine refuses them, as
// a sample and as a stream.
class VorbisFindings : public ::testing::TestWithParam<const char*> {};

TEST_P(VorbisFindings, AreRefusedAsASampleAndAsAStream) {
    std::ifstream in(std::string(VIREO_FUZZ_SEEDS_PATH "/vorbis_codec/") + GetParam(), std::ios::binary);
    // The braces keep this a variable. With parentheses around the two iterators the line would
    // declare a function.
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // A seed file that cannot be opened also gives no bytes. Stopping here keeps a missing seed
    // from passing as a refused one.
    ASSERT_FALSE(bytes.empty());
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    for (uint32_t mode : {0u, uint32_t(kSoundModeStream)}) {
        AudioSoundCreateInfo info;
        // A memory block is passed as a bare pointer, so its size has to travel in the create
        // info.
        info.length = uint32_t(bytes.size());
        AudioEngineSound* sound = nullptr;
        EXPECT_EQ(AudioEngineSystem::createSound(test.system, bytes.data(), kSoundModeMemoryBlock | mode,
                                                 &info, &sound),
                  kAudioResultUnsupportedFormat)
            << mode;
        // A sound that was created against expectation is still released, so that the failed check
        // is not followed by a leak report as well.
        if (sound)
            AudioEngineSound::release(sound);
    }
    AudioEngineResult result = kAudioResultOk;
    // The third route goes straight to the Vorbis codec, which shows that the refusal comes from
    // opening or seeking in that codec and not from sound creation around it.
    vorbisCodecDecodeAll(bytes, &result);
    EXPECT_EQ(result, kAudioResultUnsupportedFormat);
}

INSTANTIATE_TEST_SUITE_P(
    Seeds, VorbisFindings,
    ::testing::Values(
        // The first link's last page again after two start pages of another stream, amid damaged pages.
        "finding-negative-memmove-in-ogg-stream-pagein",
        // A page of a stream that never started, amid damaged pages.
        "finding-negative-memmove-after-a-page-of-an-undecoded-stream",
        "finding-refused-chain-keeps-link-records"),
    [](const auto& info) {
        // The names go by position in the list above, so reordering or adding seeds means changing
        // this choice too. The seeds' own names contain hyphens, which test names do not allow.
        return info.index == 0   ? std::string("AfterAnotherStreamsStart")
               : info.index == 1 ? std::string("AfterAPageOfAnUndecodedStream")
                                 : std::string("ADamagedChainOfLinks");
    });

// ---- broken streams ----

struct BrokenCase {
    const char* label;
    const char* make; // f from s.wav, then broken by the edit
    const char* file;
    // Changes the encoded bytes in memory and may also change their number. The lambdas in the
    // table capture nothing, which is what lets them convert to this plain function pointer.
    void (*edit)(std::vector<uint8_t>&);
    // Extra mode bits, combined with the memory block mode when the sound is created.
    uint32_t mode;
    // The result of creating the sound. Success means that the stream opened and loaded; the
    // samples are not compared.
    AudioEngineResult expected;
};

class BrokenStreams : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenStreams, GiveTheirResultCodeOrDecodeWhatIsLeft) {
    const BrokenCase& c = GetParam();
    OutsideAudioMedia media;
    // Ten seconds, so that the stream's pages outweigh its headers.
    ASSERT_TRUE(media.run("sox -n -r 44100 -c 2 -b 16 -e signed s.wav synth 10 sine 440 pinknoise vol 0.5"));
    ASSERT_TRUE(media.run(c.make));
    std::vector<uint8_t> bytes = media.bytes(c.file);
    ASSERT_FALSE(bytes.empty());
    c.edit(bytes);
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    // Taken after the edit, because the edit may shorten the data or, as with 5000 bytes of
    // garbage in front, lengthen it.
    info.length = uint32_t(bytes.size());
    AudioEngineSound* sound = nullptr;
    EXPECT_EQ(AudioEngineSystem::createSound(test.system, bytes.data(), kSoundModeMemoryBlock | c.mode, &info,
                                             &sound),
              c.expected)
        << c.label;
    if (sound)
        AudioEngineSound::release(sound);
}

// The two rows with garbage in front of the MPEG data make the same bytes and differ only in their
// mode, which turns the expected refusal into a success.
const BrokenCase kBroken[] = {
    {"ogg cut after its first page", "oggenc -Q s.wav -o f.ogg", "f.ogg",
     [](std::vector<uint8_t>& b) { b.resize(100); }, 0, kAudioResultUnsupportedFormat},
    // The page's random serial number may read as an MPEG frame header, whose frame runs past the end.
    {"ogg cut after its first page whose serial reads as an mpeg frame header", "oggenc -Q s.wav -o f.ogg",
     "f.ogg",
     [](std::vector<uint8_t>& b) {
         b.resize(100);
         // Reads as MPEG-1 Layer III at 128 kbit/s and 44100 Hz, a frame of 417 bytes. Placed at
         // byte 14 of 100, it has only 86 bytes left.
         const uint8_t header[] = {0xFF, 0xFB, 0x90, 0x64};
         // The serial number fills bytes 14 to 17 of an Ogg page header.
         std::copy(header, header + 4, b.begin() + 14);
     },
     0, kAudioResultUnsupportedFormat},
    {"ogg pages with corrupted bodies", "oggenc -Q s.wav -o f.ogg", "f.ogg",
     [](std::vector<uint8_t>& b) {
         // The damage starts a third of the way in, so the Vorbis headers at the front stay whole
         // and the stream can still be opened.
         for (size_t i = b.size() / 3; i < b.size() / 2; i += 7)
             b[i] ^= 0x5A;
     },
     0, kAudioResultOk},
    {"ogg truncated in the middle", "oggenc -Q s.wav -o f.ogg", "f.ogg",
     [](std::vector<uint8_t>& b) { b.resize(b.size() / 2); }, 0, kAudioResultOk},
    {"mpeg after 5000 bytes of garbage", "ffmpeg -i s.wav -c:a libmp3lame f.mp3", "f.mp3",
     [](std::vector<uint8_t>& b) { b.insert(b.begin(), 5000, 0x11); }, 0, kAudioResultUnsupportedFormat},
    {"mpeg after 5000 bytes of garbage with a full search", "ffmpeg -i s.wav -c:a libmp3lame f.mp3", "f.mp3",
     [](std::vector<uint8_t>& b) { b.insert(b.begin(), 5000, 0x11); }, 0x8000, kAudioResultOk},
    {"mpeg frames with bad headers", "ffmpeg -i s.wav -c:a libmp3lame f.mp3", "f.mp3",
     [](std::vector<uint8_t>& b) {
         // 0xE8 keeps the three sync bits and sets the version bits to 01, so every sync pattern
         // is still found but none gives a valid header. Matching pairs inside frame bodies are
         // changed as well, which leaves no chance match.
         for (size_t i = 0; i + 1 < b.size(); ++i)
             if (b[i] == 0xFF && (b[i + 1] & 0xE0) == 0xE0)
                 b[i + 1] = 0xE8; // reserved version bits
     },
     0, kAudioResultUnsupportedFormat},
    {"mpeg frames with corrupted bodies", "ffmpeg -i s.wav -c:a libmp3lame f.mp3", "f.mp3",
     [](std::vector<uint8_t>& b) {
         // The first 2000 bytes stay as encoded, so the start of the stream can still be
         // recognised.
         for (size_t i = 2000; i < b.size(); i += 13)
             b[i] ^= 0xA5;
     },
     0, kAudioResultOk},
};

// The names come from the labels, so two rows must not share a label: googletest rejects duplicate
// parameter names.
INSTANTIATE_TEST_SUITE_P(Streams, BrokenStreams, ::testing::ValuesIn(kBroken), [](const auto& info) {
    std::string name = info.param.label;
    std::replace(name.begin(), name.end(), ' ', '_');
    return name;
});

TEST(MpegFrameHeaders, ParseTheirLayerRateAndSize) {
    struct Case {
        // The four header bytes with the first byte of the stream in the highest place: FF FB 90
        // 64 is 0xFFFB9064.
        uint32_t word;
        bool valid;
        int32_t layer;
        int32_t frequency;
        int32_t channels;
        // The whole frame including its 4 header bytes, rounded down. For 128 kbit/s at 44100 Hz,
        // 144 * 128000 / 44100 = 417.96 gives 417, and the padding bit adds one. MPEG-2 Layer III
        // uses 72 in place of 144: 72 * 80000 / 22050 gives 261.
        uint32_t frameBytes;
    } cases[] = {
        {0xFFFB9064, true, 3, 44100, 2, 417}, // MPEG-1 Layer III 128 kbps
        {0xFFFB9264, true, 3, 44100, 2, 418}, // padded
        {0xFFFDA4C4, true, 2, 48000, 1, 576}, // MPEG-1 Layer II 192 kbps mono
        {0xFFF39064, true, 3, 22050, 2, 261}, // MPEG-2 Layer III 80 kbps
        {0xFFFF9064, false, 0, 0, 0, 0},      // Layer I
        {0xFFEB9064, false, 0, 0, 0, 0},      // reserved version
        {0xFFFBF064, false, 0, 0, 0, 0},      // bitrate index 15
        {0xFFFB0C64, false, 0, 0, 0, 0},      // free format, reserved rate
        {0x7FFB9064, false, 0, 0, 0, 0},      // no sync
    };
    for (const Case& c : cases) {
        MpegFrameHeader header{};
        ASSERT_EQ(parseMpegFrameHeader(c.word, &header), c.valid) << std::hex << c.word;
        // For a refused header only the return value counts; the zeros in those rows are never
        // compared.
        if (!c.valid)
            continue;
        EXPECT_EQ(header.layer, c.layer);
        EXPECT_EQ(header.frequency, c.frequency);
        EXPECT_EQ(header.channels, c.channels);
        EXPECT_EQ(header.frameBytes, c.frameBytes) << std::hex << c.word;
    }
}

} // namespace
} // namespace vireo::test

namespace vireo::test {
namespace {

// Checks what the parser adds when it is given bank flags, a stream state and a channel count. The
// same word can be refused as a plain file's header and accepted in a bank, as the mono 256 kbit/s
// and stereo 56 kbit/s rows show, while a mode extension outside joint stereo is refused even
// there.
TEST(MpegFrameHeaders, FollowTheLayerTwoModeBodyLengthAndLayerRules) {
    struct Case {
        const char* label;
        uint32_t word;
        uint32_t bankFlags;
        int32_t interleaved;
        // Size carried over from the stream's preceding frame, put into the state before parsing.
        // Only the interleaved row gives one; the others pass -1.
        int32_t previous;
        bool valid;
        // The frame without its 4 header bytes: 417 - 4 = 413. The row past the limit is Layer II
        // at 160 kbit/s and 8000 Hz, where 144 * 160000 / 8000 - 4 = 2876 exceeds 1792.
        int32_t body;
        // The space the body takes in the data, padding included. With six interleaved channels
        // the whole frame of 417 bytes rounds up to 432, which leaves 428 after the header;
        // padding to even gives 414 and padding to four gives 416.
        int32_t stored;
    } cases[] = {
        {"MPEG-1 Layer III 128 kbit/s", 0xFFFB9064, 0, 0, -1, true, 413, 413},
        {"padded", 0xFFFB9264, 0, 0, -1, true, 414, 414},
        {"MPEG-2 Layer III 8 kbit/s 22050 Hz", 0xFFF31064, 0, 0, -1, true, 22, 22},
        {"MPEG-2.5 Layer III 8 kbit/s 8000 Hz", 0xFFE31864, 0, 0, -1, true, 68, 68},
        {"mono Layer II 256 kbit/s", 0xFFFDC0C0, 0, 0, -1, false, 0, 0},
        {"mono Layer II 256 kbit/s in a bank", 0xFFFDC0C0, kMpegBankData, 0, -1, true, 831, 831},
        {"stereo Layer II 56 kbit/s", 0xFFFD3000, 0, 0, -1, false, 0, 0},
        {"stereo Layer II 56 kbit/s in a bank", 0xFFFD3000, kMpegBankData, 0, -1, true, 178, 178},
        {"Layer II mode extension outside joint stereo", 0xFFFD8010, kMpegBankData, 0, -1, false, 0, 0},
        {"Layer II mode extension in joint stereo", 0xFFFD8050, 0, 0, -1, true, 413, 413},
        {"a body past 1792 bytes", 0xFFE5E800, 0, 0, -1, false, 0, 0},
        {"six interleaved channels round to 16", 0xFFFB9064, kMpegBankData, 6, 417, true, 413, 428},
        {"bank Layer III padded even", 0xFFFB9064, kMpegBankData | kMpegBankPadEven, 0, -1, true, 413, 414},
        {"bank Layer III padded to four", 0xFFFB9064, kMpegBankData | kMpegBankPadFour, 0, -1, true, 413,
         416},
    };
    for (const Case& c : cases) {
        // Each row needs a new state, because the rows mix Layer II and Layer III and a state that
        // has seen one layer refuses the other.
        MpegStreamState stream;
        stream.previousBodyBytes = c.previous;
        MpegFrameHeader header{};
        ASSERT_EQ(parseMpegFrameHeader(c.word, &header, c.bankFlags, &stream, c.interleaved), c.valid)
            << c.label;
        if (!c.valid)
            continue;
        EXPECT_EQ(header.bodyBytes, c.body) << c.label;
        EXPECT_EQ(header.storedBodyBytes, c.stored) << c.label;
    }
    // A stream keeps the layer it started with until it is reset.
    MpegStreamState stream;
    MpegFrameHeader header{};
    ASSERT_TRUE(parseMpegFrameHeader(0xFFFB9064, &header, 0, &stream));
    EXPECT_FALSE(parseMpegFrameHeader(0xFFFD8050, &header, 0, &stream));
    stream = MpegStreamState{};
    // The very word refused two lines earlier now passes, so it was the remembered layer that
    // refused it and not the header itself.
    EXPECT_TRUE(parseMpegFrameHeader(0xFFFD8050, &header, 0, &stream));
    EXPECT_EQ(header.layer, 2);
}

TEST(TagReader, ReadsBothEndsTagsAndHandsThemToTheCodecThatAccepts) {
    OutsideAudioMedia media;
    ASSERT_TRUE(media.run(kSource));
    ASSERT_TRUE(
        media.run("ffmpeg -i s.wav -c:a libmp3lame -id3v2_version 3 -write_id3v1 1 -metadata title=Bells "
                  "-metadata artist=Ringer f.mp3"));
    std::vector<uint8_t> bytes = media.bytes("f.mp3");
    ASSERT_GT(bytes.size(), 20u);
    ASSERT_EQ(std::memcmp(bytes.data(), "ID3", 3), 0);
    // An ID3v2 size is stored in four bytes of 7 bits each and does not count the 10-byte tag
    // header. Size bytes 0, 0, 2, 1 mean 2 * 128 + 1 = 257, so the audio would start at byte 267.
    uint32_t leading = 10 + ((bytes[6] & 0x7Fu) << 21 | (bytes[7] & 0x7Fu) << 14 | (bytes[8] & 0x7Fu) << 7 |
                             (bytes[9] & 0x7Fu));
    {
        OpenedCodec reader(getTagReaderCodecDescription(), media.path("f.mp3"));
        // The reader never plays anything: it reports an unsupported format even after reading
        // tags successfully. What it leaves behind is the tags and a file window that now starts
        // after the leading tag.
        EXPECT_EQ(reader.result, kAudioResultUnsupportedFormat);
        uint32_t start = 0;
        reader.codec->file->getWindowStart(&start);
        EXPECT_EQ(start, leading);
        ASSERT_NE(reader.codec->tags, nullptr);
        AudioTagView view{};
        ASSERT_EQ(reader.codec->tags->get("TIT2", 0, &view), kAudioResultOk);
        EXPECT_STREQ(static_cast<const char*>(view.data), "Bells");
        // Kind 2 marks the tag from the ID3v2 block at the front and kind 1 the one from the ID3v1
        // block at the end. The same title is therefore found twice, under TIT2 and under TITLE.
        EXPECT_EQ(view.kind, 2);
        ASSERT_EQ(reader.codec->tags->get("TITLE", 0, &view), kAudioResultOk);
        EXPECT_STREQ(static_cast<const char*>(view.data), "Bells");
        EXPECT_EQ(view.kind, 1);
        ASSERT_EQ(reader.codec->tags->get("ARTIST", 0, &view), kAudioResultOk);
        EXPECT_STREQ(static_cast<const char*>(view.data), "Ringer");
    }
    // Through sound creation the MPEG codec gets the reader's tags.
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, media.path("f.mp3").c_str(), kSoundModeStream,
                                             &info, &sound),
              kAudioResultOk);
    // The cast below reads the codec through this pointer, so the test must stop here if the sound
    // has no stream.
    ASSERT_NE(sound->stream, nullptr);
    CodecInstance* codec = static_cast<AudioSoundStream*>(sound->stream)->codec;
    EXPECT_EQ(codec->soundType, kCodecTypeMpeg);
    ASSERT_NE(codec->tags, nullptr);
    AudioTagView view{};
    // TPE1 is the ID3v2 frame for the artist. Finding it on the MPEG codec shows that the tags
    // were handed over from the reader.
    EXPECT_EQ(codec->tags->get("TPE1", 0, &view), kAudioResultOk);
    AudioEngineSound::release(sound);
}

TEST(TagReader, HostileSizesEndTheScanWithoutAnOverRead) {
    struct Case {
        const char* label;
        // Whole files of a few bytes whose size fields claim far more. Four size bytes of 0x7F
        // mean 268435455 bytes in a file of 23, and an ID3v1 tag needs 128 bytes where the last
        // row has 4.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"frame size past the tag",
         {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 30, 'T', 'I', 'T', '2', 0x7F, 0xFF, 0xFF, 0xFF, 0, 0}},
        {"tag size past the file",
         {'I', 'D', '3', 3, 0, 0, 0x7F, 0x7F, 0x7F, 0x7F, 'T', 'I', 'T', '2', 0, 0, 0, 4, 0, 0, 0, 'a', 'b'}},
        {"footer size past the file", {0, 0, 0, 0, '3', 'D', 'I', 4, 0, 0x10, 0x7F, 0x7F, 0x7F, 0x7F}},
        {"short v1 tag", {'T', 'A', 'G', 'x'}},
    };
    for (const Case& c : cases) {
        OpenedCodec reader(getTagReaderCodecDescription(), c.bytes);
        // Either code is accepted, since a scan may end by finding no sound format or by failing
        // to read. What must not happen is success.
        EXPECT_TRUE(reader.result == kAudioResultUnsupportedFormat || reader.result == kAudioResultFileError)
            << c.label << " " << reader.result;
    }
}

} // namespace
} // namespace vireo::test
