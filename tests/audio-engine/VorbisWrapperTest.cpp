// The Ogg Vorbis codec beyond plain Ogg files: a RIFF/WAVE file with format tag 0x6750 decodes like the
// Ogg stream in its data chunk (also as a sound made through the system), while RIFF files of another tag,
// without a format chunk or cut short are refused with 25 and leave the file whole for the next codec; the
// decoder's memory counted in the instance; a chain whose later link has another channel count described
// anew at that link, the sound ending before frames it cannot hold. The codecs' allocation functions and
// the shared scratch buffer.

#include "AudioCodecSupport.h"
#include "AudioEngineTestSystem.h"
#include "support/OutsideAudioMedia.h"

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioUsage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

void vorbisPut32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

void vorbisPutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& body) {
    out.insert(out.end(), id, id + 4);
    vorbisPut32(out, uint32_t(body.size()));
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1)
        out.push_back(0);
}

// A RIFF/WAVE file of the format tag with an odd-sized chunk before the format and the Ogg bytes as data.
std::vector<uint8_t> vorbisWrapped(const std::vector<uint8_t>& ogg, uint16_t tag, bool withFormat = true) {
    std::vector<uint8_t> chunks;
    vorbisPutChunk(chunks, "junk", std::vector<uint8_t>(5, 0xEE));
    if (withFormat) {
        std::vector<uint8_t> format = {uint8_t(tag), uint8_t(tag >> 8), 1, 0};
        format.resize(18, 0);
        vorbisPutChunk(chunks, "fmt ", format);
    }
    vorbisPutChunk(chunks, "data", ogg);
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    vorbisPut32(out, uint32_t(chunks.size() + 4));
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    out.insert(out.end(), chunks.begin(), chunks.end());
    return out;
}

struct VorbisWrapper : testing::Test {
    test::OutsideAudioMedia media;
    std::vector<uint8_t> ogg;
    void SetUp() override {
        ASSERT_TRUE(media.run("sox -n -r 22050 -c 1 -b 16 t.wav synth 0.5 sine 440 vol 0.5"));
        ASSERT_TRUE(media.run("oggenc -Q -q 2 -o t.ogg t.wav"));
        ogg = media.bytes("t.ogg");
        ASSERT_GT(ogg.size(), 100u);
    }
};

TEST_F(VorbisWrapper, AWrappedStreamDecodesLikeTheOggFileAndCountsItsDecoder) {
    test::OpenedCodec plain(getVorbisCodecDescription(), ogg);
    test::OpenedCodec wrapped(getVorbisCodecDescription(), vorbisWrapped(ogg, 0x6750));
    ASSERT_EQ(plain.result, kAudioResultOk);
    ASSERT_EQ(wrapped.result, kAudioResultOk);
    EXPECT_EQ(wrapped.format().lengthPcm, plain.format().lengthPcm);
    EXPECT_EQ(wrapped.format().lengthBytes, uint32_t(ogg.size()));
    EXPECT_TRUE(wrapped.read(1 << 20) == plain.read(1 << 20));
    // The decoder's buffers are in the instance's count (its synthesis buffers alone are kilobytes).
    uint64_t bytes = 0;
    ASSERT_EQ(wrapped.codec->getMemoryUsed(&bytes), kAudioResultOk);
    EXPECT_GT(bytes, uint64_t(getVorbisCodecDescription()->instanceSize) + 4096);
}

TEST_F(VorbisWrapper, OtherRiffFilesAreRefusedAndLeftWholeForTheNextCodec) {
    std::vector<uint8_t> cut = vorbisWrapped(ogg, 0x6750);
    cut.resize(30);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {{"pcm tag", vorbisWrapped(ogg, 1)},
                 {"no format chunk", vorbisWrapped(ogg, 0x6750, false)},
                 {"cut in its chunks", cut},
                 {"not a wave form", [&] {
                      std::vector<uint8_t> bytes = vorbisWrapped(ogg, 0x6750);
                      std::memcpy(bytes.data() + 8, "AVI ", 4);
                      return bytes;
                  }()}};
    for (const auto& c : cases) {
        test::OpenedCodec opened(getVorbisCodecDescription(), c.bytes);
        EXPECT_EQ(opened.result, kAudioResultUnsupportedFormat) << c.name;
        ASSERT_NE(opened.codec, nullptr);
        ASSERT_NE(opened.codec->file, nullptr);
        EXPECT_EQ(opened.codec->file->startOffset, 0u) << c.name;
        EXPECT_EQ(opened.codec->file->length, int32_t(c.bytes.size())) << c.name;
    }
}

TEST_F(VorbisWrapper, AWrappedFileMakesTheSameSoundAsTheOggFile) {
    test::AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    std::vector<uint8_t> wrapped = vorbisWrapped(ogg, 0x6750);
    std::vector<uint8_t> decoded[2];
    const std::vector<uint8_t>* sources[2] = {&ogg, &wrapped};
    for (int i = 0; i < 2; ++i) {
        AudioSoundCreateInfo info;
        info.length = uint32_t(sources[i]->size());
        AudioEngineSound* sound = nullptr;
        ASSERT_EQ(AudioEngineSystem::createSound(engine.system, sources[i]->data(), kSoundModeMemoryBlock,
                                                 &info, &sound),
                  kAudioResultOk);
        decoded[i] = test::soundBytes(sound);
        AudioEngineSound::release(sound);
    }
    EXPECT_FALSE(decoded[0].empty());
    EXPECT_TRUE(decoded[0] == decoded[1]);
}

TEST_F(VorbisWrapper, ALaterLinkOfAnotherChannelCountIsDescribedAnewAndEndsTheSound) {
    ASSERT_TRUE(media.run("sox -n -r 22050 -c 2 -b 16 s.wav synth 0.3 sine 440 vol 0.5"));
    ASSERT_TRUE(media.run("oggenc -Q -q 2 -s 101 -o s.ogg s.wav && oggenc -Q -q 2 -s 202 -o m.ogg t.wav"));
    std::vector<uint8_t> stereo = media.bytes("s.ogg");
    std::vector<uint8_t> chain = stereo;
    std::vector<uint8_t> mono = media.bytes("m.ogg");
    chain.insert(chain.end(), mono.begin(), mono.end());
    test::OpenedCodec chained(getVorbisCodecDescription(), chain);
    test::OpenedCodec first(getVorbisCodecDescription(), stereo);
    ASSERT_EQ(chained.result, kAudioResultOk);
    EXPECT_EQ(chained.format().channels, 2);
    // The first link's frames exactly, none of the mono link's read as stereo frames.
    EXPECT_TRUE(chained.read(1 << 22) == first.read(1 << 22));
    EXPECT_EQ(chained.format().channels, 1);
    // Back at the start, the sound's own layout again.
    ASSERT_EQ(chained.codec->setPosition(0, 0, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(chained.format().channels, 2);
    EXPECT_FALSE(chained.read(4096).empty());
}

TEST(CodecAllocation, EveryRequestedByteCountsAndFreeingLeavesTheCount) {
    CodecInstance* instance = nullptr;
    ASSERT_EQ(createCodecInstance(nullptr, getVorbisCodecDescription(), &instance), kAudioResultOk);
    void* a = codecAllocate(instance, 100);
    void* b = codecAllocateZeroed(instance, 10, 30);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(instance->memoryUsed, 400u);
    const std::vector<uint8_t> zeros(300, 0);
    EXPECT_EQ(std::memcmp(b, zeros.data(), zeros.size()), 0);
    std::memset(a, 0x5A, 100);
    a = codecReallocate(instance, a, 500);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(a)[99], 0x5A);
    EXPECT_EQ(instance->memoryUsed, 900u);
    codecFree(instance, a);
    codecFree(instance, b);
    EXPECT_EQ(instance->memoryUsed, 900u);
    // Without an instance nothing is counted; a count of elements past 32 bits is refused.
    void* loose = codecAllocate(nullptr, 16);
    EXPECT_NE(loose, nullptr);
    codecFree(nullptr, loose);
    EXPECT_EQ(codecAllocateZeroed(instance, 0x10000, 0x10001), nullptr);
    CodecInstance::release(instance);
}

TEST(SharedScratch, NestedUsersShareTheFirstSizeAndTheLastReleaseFreesIt) {
    SharedScratchBuffer shared;
    void* first = shared.acquire(64, __FILE__, __LINE__);
    void* second = shared.acquire(4096, __FILE__, __LINE__);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(shared.useCount, 2);
    shared.release(__FILE__, __LINE__);
    EXPECT_EQ(shared.pointer, first);
    shared.release(__FILE__, __LINE__);
    EXPECT_EQ(shared.pointer, nullptr);
    EXPECT_EQ(shared.useCount, 0);
    // A release too many changes nothing.
    shared.release(__FILE__, __LINE__);
    EXPECT_EQ(shared.useCount, 0);
}

} // namespace
} // namespace vireo
