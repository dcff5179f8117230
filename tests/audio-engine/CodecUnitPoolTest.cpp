// Codec unit pools and sample storage: a pool hands out each free, stopped unit once and answers 10
// when all are held; unknown kinds, bad counts and a second size are refused; a system without a
// software mixer has no pools. Sample storage is sized from the format with its guard bytes (inline up
// to 8 bytes), aligned to 16 bytes, and host memory allocates no data.

#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioCodecUnitPool.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/VorbisPacketCodec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace vireo::test {
namespace {

TEST(CodecUnitPool, HandsOutEachFreeUnitOnceAndAnswersTenWhenAllAreHeld) {
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioCodecUnitPool pool(test.system);
    ASSERT_EQ(pool.initialize(kCodecUnitPoolImaAdpcm, 64, 4), kAudioResultOk);
    std::set<DspUnit*> seen;
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(pool.hasFreeUnit(), kAudioResultOk);
        DspUnit* unit = nullptr;
        CodecInstance* codec = nullptr;
        ASSERT_EQ(pool.acquire(&unit, &codec), kAudioResultOk);
        ASSERT_NE(codec, nullptr);
        EXPECT_TRUE(seen.insert(unit).second);
    }
    DspUnit* unit = nullptr;
    EXPECT_EQ(pool.acquire(&unit, nullptr), kAudioResultChannelUnavailable);
    EXPECT_EQ(pool.hasFreeUnit(), kAudioResultChannelUnavailable);
    // A voice that lets its unit go makes it the next one handed out.
    pool.inUse[2] = 0;
    ASSERT_EQ(pool.acquire(&unit, nullptr), kAudioResultOk);
    EXPECT_EQ(unit, pool.units[2]);
    // The same count again leaves the pool as it is; another count is refused.
    EXPECT_EQ(pool.initialize(kCodecUnitPoolImaAdpcm, 64, 4), kAudioResultOk);
    EXPECT_EQ(pool.initialize(kCodecUnitPoolImaAdpcm, 64, 5), kAudioResultNoWaveFormat);
    pool.release();
    EXPECT_EQ(pool.count, 0);
}

TEST(CodecUnitPool, RefusesUnknownKindsBadCountsAndASystemWithoutASoftwareMixer) {
    AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioCodecUnitPool pool(test.system);
    EXPECT_EQ(pool.initialize(3, 0, 4), kAudioResultUnsupportedFormat);
    EXPECT_EQ(pool.initialize(kCodecUnitPoolMpeg, 1152, 256), kAudioResultInvalidParameter);
    EXPECT_EQ(pool.initialize(kCodecUnitPoolMpeg, 1152, 0), kAudioResultInvalidParameter);
    ASSERT_EQ(pool.initialize(kCodecUnitPoolRaw, 0, 2), kAudioResultOk);
    EXPECT_EQ(pool.parameter, kCodecUnitPoolRawBlock);
    // The Vorbis packet kind carries the packet codec.
    AudioCodecUnitPool vorbis(test.system);
    ASSERT_EQ(vorbis.initialize(kCodecUnitPoolVorbisPackets, 2048, 2), kAudioResultOk);
    EXPECT_EQ(vorbis.codecs[0]->description.soundType, kCodecTypeVorbisPacket);
    AudioCodecUnitPool orphan(nullptr);
    EXPECT_EQ(orphan.initialize(kCodecUnitPoolMpeg, 1152, 2), kAudioResultInvalidForMode);
}

struct StorageCase {
    const char* label;
    int32_t format;
    int32_t channels;
    uint32_t frames;
    uint32_t lengthBytes;
    uint32_t bytes;
    uint32_t guard;
};

class SampleStorage : public ::testing::TestWithParam<StorageCase> {};

TEST_P(SampleStorage, IsSizedFromTheFormatWithItsGuardsAndAlignedData) {
    const StorageCase& c = GetParam();
    WaveFormat format{};
    format.format = c.format;
    format.channels = c.channels;
    format.lengthPcm = c.frames;
    format.lengthBytes = c.lengthBytes;
    AudioSampleStorage* sample = nullptr;
    ASSERT_EQ(audioOutputCreateSample(0, &format, &sample), kAudioResultOk);
    EXPECT_EQ(sample->byteLength, c.bytes) << c.label;
    EXPECT_EQ(sample->guardBytes, c.guard) << c.label;
    EXPECT_EQ(sample->allocationBytes, c.bytes + 2 * c.guard + 16) << c.label;
    EXPECT_EQ(sample->guard == sample->inlineGuard, c.guard <= kSampleStorageInlineGuard) << c.label;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sample->data) % 16, 0u);
    EXPECT_GE(sample->data, static_cast<uint8_t*>(sample->allocation) + c.guard);
    EXPECT_LE(sample->data + c.bytes + c.guard,
              static_cast<uint8_t*>(sample->allocation) + sample->allocationBytes);
    EXPECT_EQ(sample->lengthFrames, c.frames);
    EXPECT_EQ(sample->memoryType, kSampleMemoryStatic);
    audioOutputFreeSample(sample);
}

const StorageCase kStorage[] = {
    {"pcm16_stereo", kSampleFormatPcm16, 2, 1000, 0, 4000, 16},
    {"pcm8_mono", kSampleFormatPcm8, 1, 100, 0, 100, 4},
    {"pcm24_mono", kSampleFormatPcm24, 1, 10, 0, 30, 12},
    {"float_six_channels", kSampleFormatFloat, 6, 64, 0, 1536, 96},
    {"ima_keeps_its_byte_length", kSampleFormatImaAdpcm, 2, 640, 720, 720, 0},
    {"mpeg_keeps_its_byte_length", kSampleFormatMpeg, 2, 1152, 4000, 4000, 0},
};
INSTANTIATE_TEST_SUITE_P(Formats, SampleStorage, ::testing::ValuesIn(kStorage),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(SampleStorage, HostMemoryAllocatesNoDataAndOtherFormatsOrNoSlotAreRefused) {
    WaveFormat format{};
    format.format = kSampleFormatPcm16;
    format.channels = 1;
    format.lengthPcm = 50;
    AudioSampleStorage* sample = nullptr;
    ASSERT_EQ(audioOutputCreateSample(kSampleStorageHostMemory | kSampleStorageStreamed, &format, &sample),
              kAudioResultOk);
    EXPECT_EQ(sample->allocation, nullptr);
    EXPECT_EQ(sample->data, nullptr);
    EXPECT_EQ(sample->byteLength, 100u);
    audioOutputFreeSample(sample);
    sample = nullptr;
    ASSERT_EQ(audioOutputCreateSample(kSampleStorageStreamed, &format, &sample), kAudioResultOk);
    EXPECT_EQ(sample->memoryType, kSampleMemoryStream);
    audioOutputFreeSample(sample);
    sample = nullptr;
    format.format = kSampleFormatAdpcm28;
    EXPECT_EQ(audioOutputCreateSample(0, &format, &sample), kAudioResultUnsupportedFormat);
    EXPECT_EQ(sample, nullptr);
    EXPECT_EQ(audioOutputCreateSample(0, &format, nullptr), kAudioResultInvalidParameter);
    // Without a description the slot gets an empty record.
    ASSERT_EQ(audioOutputCreateSample(0, nullptr, &sample), kAudioResultOk);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->allocation, nullptr);
    audioOutputFreeSample(sample);
}

} // namespace
} // namespace vireo::test
