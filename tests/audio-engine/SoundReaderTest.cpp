// Reading a sound's data through its codec: the reader's result codes without a codec, a file or a
// buffer; seeks and reads in whole frames that move the read position and tell the host's callbacks;
// loading into and clearing the sample memory in pieces (a range past the end wraps to the start, a codec
// that ends early leaves the rest alone); the samples the openers make (sample sounds read through their
// codec, their padding never over the frames after an inner loop end); a file of several sub-sounds
// opened as a sample: a parent of one child sample per exposed sub-sound, which it owns; and a stream of
// such a file told to play another one (its decoding and seeks told to the host as a sample's are).

#include "AudioCodecSupport.h"
#include "AudioEngineTestSystem.h"
#include "SampleBankWriter.h"

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioSoundStream.h"
#include "audio-engine/SampleSound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace vireo {
namespace {

using test::OpenedCodec;

constexpr uint32_t kReaderFrames = 10000;

// Frame f of the stereo test data holds (f, -f - 1), truncated to 16 bits.
std::vector<uint8_t> readerStereoFrames(uint32_t frames) {
    std::vector<int16_t> samples;
    for (uint32_t f = 0; f < frames; ++f) {
        samples.push_back(int16_t(f));
        samples.push_back(int16_t(-int32_t(f) - 1));
    }
    return test::pcm16Bytes(samples);
}

AudioSoundCreateInfo readerRawInfo() {
    AudioSoundCreateInfo info;
    info.channels = 2;
    info.defaultFrequency = 44100;
    info.format = kSampleFormatPcm16;
    return info;
}

// What the host's callbacks were told.
struct ReaderCalls {
    std::vector<uint32_t> reads;
    uint32_t readBytes = 0;
    std::vector<uint32_t> seekPositions;
    std::vector<int32_t> seekSubsounds;
    AudioEngineSound* lastSound = nullptr;
};
ReaderCalls g_readerCalls;

AudioEngineResult readerOnRead(AudioEngineSound* sound, const void*, uint32_t bytes) {
    g_readerCalls.reads.push_back(bytes);
    g_readerCalls.readBytes += bytes;
    g_readerCalls.lastSound = sound;
    return kAudioResultOk;
}

AudioEngineResult readerOnSeek(AudioEngineSound* sound, int32_t subsound, uint32_t position, uint32_t unit) {
    EXPECT_EQ(unit, kPositionUnitSamples);
    g_readerCalls.seekSubsounds.push_back(subsound);
    g_readerCalls.seekPositions.push_back(position);
    g_readerCalls.lastSound = sound;
    return kAudioResultOk;
}

int32_t readerLeft(const AudioEngineSound* sound, uint32_t frame) {
    return static_cast<const int16_t*>(sound->data)[frame * 2];
}

// A stereo 16-bit sample sound of sampleFrames frames read through a raw codec over codecFrames frames
// of the test data.
struct ReaderFixture : testing::Test {
    void make(uint32_t sampleFrames, uint32_t codecFrames) {
        g_readerCalls = {};
        info = readerRawInfo();
        opened = std::make_unique<OpenedCodec>(getRawFileCodecDescription(), readerStereoFrames(codecFrames),
                                               kSoundModeRawData, &info);
        ASSERT_EQ(opened->result, kAudioResultOk);
        sound = audioNewOpenedSound(0);
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(sound->initializeSample(nullptr, kSoundModeLoopOff, kSampleFormatPcm16, 2, 44100.0f,
                                          nullptr, sampleFrames * 4),
                  kAudioResultOk);
        std::memset(sound->data, 0x55, sound->dataBytes);
        sound->codec = opened->codec;
        sound->hostReadCallback = readerOnRead;
        sound->hostSeekCallback = readerOnSeek;
        sound->callbackSound = sound;
    }
    void TearDown() override {
        if (sound) {
            sound->codec = nullptr;
            EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultOk);
        }
    }

    AudioSoundCreateInfo info;
    std::unique_ptr<OpenedCodec> opened;
    AudioEngineSound* sound = nullptr;
};

TEST_F(ReaderFixture, TheReaderAnswersItsCodesWithoutACodecAFileABufferOrAByteRule) {
    make(100, 100);
    uint8_t buffer[64] = {};
    uint32_t got = 7;
    EXPECT_EQ(sound->readDecoded(nullptr, 16, &got), kAudioResultInvalidParameter);
    EXPECT_EQ(got, 0u);
    sound->format = 13;
    EXPECT_EQ(sound->readDecoded(buffer, 16, &got), kAudioResultUnsupportedFormat);
    sound->format = kSampleFormatPcm16;
    AudioEngineFile* file = sound->codec->file;
    sound->codec->file = nullptr;
    EXPECT_EQ(sound->readDecoded(buffer, 16, &got), kAudioResultUnsupported);
    EXPECT_EQ(sound->seekReader(0, 0), kAudioResultCannotSeek);
    sound->codec->file = file;
    sound->codec = nullptr;
    EXPECT_EQ(sound->readDecoded(buffer, 16, &got), kAudioResultPluginMissing);
    EXPECT_EQ(sound->seekReader(0, 0), kAudioResultPluginMissing);
    EXPECT_EQ(sound->restartReader(0), kAudioResultPluginMissing);
    EXPECT_EQ(sound->loadData(0, 10), kAudioResultPluginMissing);
    // The read ends with its wait for data over, whatever it answered.
    sound->codec = opened->codec;
    sound->stateFlags |= kSoundStateWaitsForData;
    EXPECT_EQ(sound->readDecoded(buffer, 16, &got), kAudioResultOk);
    EXPECT_EQ(sound->stateFlags & kSoundStateWaitsForData, 0u);
    EXPECT_TRUE(g_readerCalls.seekPositions.empty());
}

TEST_F(ReaderFixture, SeeksAndReadsInWholeFramesMoveTheReadPositionAndTellTheHost) {
    make(1000, 1000);
    ASSERT_EQ(sound->seekReader(0, 100), kAudioResultOk);
    EXPECT_EQ(sound->readPosition.load(), 100u);
    ASSERT_EQ(g_readerCalls.seekPositions, std::vector<uint32_t>{100});
    std::vector<uint8_t> buffer(64, 0);
    uint32_t got = 0;
    // 43 bytes are ten whole stereo frames and three bytes of the next.
    ASSERT_EQ(sound->readDecoded(buffer.data(), 43, &got), kAudioResultOk);
    EXPECT_EQ(got, 40u);
    const auto* samples = reinterpret_cast<const int16_t*>(buffer.data());
    for (int f = 0; f < 10; ++f) {
        EXPECT_EQ(samples[f * 2], 100 + f);
        EXPECT_EQ(samples[f * 2 + 1], -101 - f);
    }
    EXPECT_EQ(g_readerCalls.readBytes, 40u);
    EXPECT_EQ(g_readerCalls.lastSound, sound);
    EXPECT_EQ(sound->readPosition.load(), 110u);
    // A restart empties the read block and goes back into the sound's own sub-sound.
    ASSERT_EQ(sound->restartReader(5), kAudioResultOk);
    EXPECT_EQ(sound->readPosition.load(), 5u);
    ASSERT_EQ(sound->readDecoded(buffer.data(), 4, &got), kAudioResultOk);
    EXPECT_EQ(samples[0], 5);
}

TEST_F(ReaderFixture, LoadingFillsTheSampleMemoryInPiecesAndClearingZeroesARangeThatWraps) {
    make(kReaderFrames, kReaderFrames);
    ASSERT_EQ(sound->seekReader(0, 0), kAudioResultOk);
    ASSERT_EQ(sound->loadData(0, kReaderFrames), kAudioResultOk);
    for (uint32_t f : {0u, 1u, 4095u, 4096u, 9999u})
        EXPECT_EQ(readerLeft(sound, f), int16_t(f)) << f;
    EXPECT_EQ(g_readerCalls.readBytes, kReaderFrames * 4);
    ASSERT_GE(g_readerCalls.reads.size(), 3u);
    for (uint32_t bytes : g_readerCalls.reads)
        EXPECT_LE(bytes, 16384u);
    EXPECT_EQ(sound->readPosition.load(), kReaderFrames);
    // Twenty frames from frame 9990: ten to the end, ten more from the start.
    ASSERT_EQ(sound->clearData(kReaderFrames - 10, 20), kAudioResultOk);
    EXPECT_EQ(readerLeft(sound, kReaderFrames - 11), int16_t(kReaderFrames - 11));
    for (uint32_t f = kReaderFrames - 10; f < kReaderFrames; ++f)
        EXPECT_EQ(readerLeft(sound, f), 0) << f;
    for (uint32_t f = 0; f < 10; ++f)
        EXPECT_EQ(readerLeft(sound, f), 0) << f;
    EXPECT_EQ(readerLeft(sound, 10), 10);
}

TEST_F(ReaderFixture, ALoadPastTheCodecsEndEndsThereAndLeavesTheRestAlone) {
    make(kReaderFrames, 6000);
    ASSERT_EQ(sound->seekReader(0, 0), kAudioResultOk);
    EXPECT_EQ(sound->loadData(0, kReaderFrames), kAudioResultEndOfFile);
    EXPECT_EQ(readerLeft(sound, 5999), 5999);
    EXPECT_EQ(static_cast<const uint16_t*>(sound->data)[6000 * 2], 0x5555);
    EXPECT_EQ(sound->readPosition.load(), 6000u);
    // A load from a place inside the data goes there.
    ASSERT_EQ(sound->seekReader(0, 10), kAudioResultOk);
    ASSERT_EQ(sound->loadData(7000, 5), kAudioResultOk);
    EXPECT_EQ(readerLeft(sound, 7000), 10);
    EXPECT_EQ(readerLeft(sound, 7004), 14);
    EXPECT_EQ(static_cast<const uint16_t*>(sound->data)[7005 * 2], 0x5555);
}

// ---- the samples openers make ----

std::vector<uint8_t> readerBank(std::vector<uint32_t> lengths) {
    test::NewBankSpec spec;
    int16_t base = 0;
    for (uint32_t length : lengths) {
        test::NewBankSubsound sub;
        sub.lengthPcm = length;
        std::vector<int16_t> samples(length);
        for (uint32_t i = 0; i < length; ++i)
            samples[i] = int16_t(base + int16_t(i % 1000));
        sub.data = test::pcm16Bytes(samples);
        spec.subsounds.push_back(sub);
        base = int16_t(base + 10000);
    }
    return test::writeNewBank(spec);
}

TEST(SoundReaderTest, ASampleOpenedFromAFileIsASampleSoundReadThroughItsCodec) {
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    g_readerCalls = {};
    std::vector<uint8_t> bank = readerBank({5000});
    AudioSoundCreateInfo info;
    info.length = uint32_t(bank.size());
    info.readCallback = readerOnRead;
    info.seekCallback = readerOnSeek;
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, bank.data(), kSoundModeMemoryBlock, &info, &sound),
              kAudioResultOk);
    EXPECT_NE(dynamic_cast<SampleSound*>(sound), nullptr);
    EXPECT_EQ(sound->lengthFrames, 5000u);
    EXPECT_EQ(static_cast<const int16_t*>(sound->data)[4321], 321);
    EXPECT_EQ(g_readerCalls.readBytes, 10000u);
    EXPECT_EQ(g_readerCalls.seekPositions, std::vector<uint32_t>{0});
    EXPECT_EQ(g_readerCalls.lastSound, sound);
    // The codec went once the data was in: the reader has none left.
    EXPECT_EQ(sound->codec, nullptr);
    EXPECT_EQ(sound->readPosition.load(), 5000u);
    EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultOk);
}

TEST(SoundReaderTest, HostDefinedAndRawSamplesAreSampleSoundsAndStreamsAreNot) {
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioEngineSound* raw = test.makeSine(440.0, 0.5, 1000, kSoundModeMemoryBlock | kSoundModeRawData);
    ASSERT_NE(raw, nullptr);
    EXPECT_NE(dynamic_cast<SampleSound*>(raw), nullptr);
    AudioSoundCreateInfo info = readerRawInfo();
    info.length = 4000;
    AudioEngineSound* hostDefined = nullptr;
    ASSERT_EQ(
        AudioEngineSystem::createSound(test.system, nullptr, kSoundModeHostDefined, &info, &hostDefined),
        kAudioResultOk);
    EXPECT_NE(dynamic_cast<SampleSound*>(hostDefined), nullptr);
    std::vector<uint8_t> bank = readerBank({5000});
    AudioSoundCreateInfo bankInfo;
    bankInfo.length = uint32_t(bank.size());
    AudioEngineSound* stream = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, bank.data(),
                                             kSoundModeMemoryBlock | kSoundModeStream, &bankInfo, &stream),
              kAudioResultOk);
    EXPECT_EQ(dynamic_cast<SampleSound*>(stream), nullptr);
    for (AudioEngineSound* sound : {raw, hostDefined, stream})
        EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultOk);
}

TEST(SoundReaderTest, AnOpenedSampleKeepsTheFramesAfterAnInnerLoopEndAndSeesItsOwnBytesLocked) {
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioEngineSound* sound = test.makeSound(300, 44100.0f, [](uint32_t i) { return double(i) / 32767.0; });
    ASSERT_NE(sound, nullptr);
    auto* sample = dynamic_cast<SampleSound*>(sound);
    ASSERT_NE(sample, nullptr);
    const auto* frames = static_cast<const int16_t*>(sound->data);
    // An inner loop: its last turn plays on through frames 200-203, which stay the sound's own.
    ASSERT_EQ(AudioEngineSound::setLoopPoints(sound, 100, 199), kAudioResultOk);
    ASSERT_EQ(AudioEngineSound::setMode(sound, kSoundModeLoopNormal), kAudioResultOk);
    for (int f = 200; f < 204; ++f)
        EXPECT_EQ(frames[f], f);
    // A loop to the sample's end pads past it, in the guard: the next frames a resampler reads are the
    // loop's first ones.
    ASSERT_EQ(AudioEngineSound::setLoopPoints(sound, 100, 299), kAudioResultOk);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(frames[300 + k], 100 + k);
    // The host writes the loop's first frame through a lock; the unlock pads again from what it wrote.
    void* first = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(AudioEngineSound::lockData(sound, 200, 2, &first, nullptr, &length, nullptr), kAudioResultOk);
    ASSERT_EQ(length, 2u);
    *static_cast<int16_t*>(first) = 7777;
    ASSERT_EQ(AudioEngineSound::unlockData(sound, first, nullptr, length, 0), kAudioResultOk);
    EXPECT_EQ(frames[300], 7777);
    EXPECT_EQ(sample->padOffset, 600);
    EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultOk);
}

// ---- parents of the sub-sounds ----

std::vector<uint8_t> readerNamedBank(std::vector<uint32_t> lengths) {
    test::NewBankSpec spec;
    spec.names = true;
    int16_t base = 0;
    for (uint32_t length : lengths) {
        test::NewBankSubsound sub;
        sub.lengthPcm = length;
        sub.name = "part" + std::to_string(spec.subsounds.size());
        std::vector<int16_t> samples(length);
        for (uint32_t i = 0; i < length; ++i)
            samples[i] = int16_t(base + int16_t(i % 1000));
        sub.data = test::pcm16Bytes(samples);
        spec.subsounds.push_back(sub);
        base = int16_t(base + 10000);
    }
    return test::writeNewBank(spec);
}

TEST(SoundParentTest, AFileOfSeveralSubsoundsOpensAsTheParentOfOneChildSamplePerSubsound) {
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    g_readerCalls = {};
    std::vector<uint8_t> bank = readerNamedBank({5000, 3000, 2000});
    AudioSoundCreateInfo info;
    info.length = uint32_t(bank.size());
    info.readCallback = readerOnRead;
    info.seekCallback = readerOnSeek;
    AudioEngineSound* parent = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, bank.data(), kSoundModeMemoryBlock, &info, &parent),
              kAudioResultOk);
    int32_t count = 0;
    ASSERT_EQ(AudioEngineSound::countChildSounds(parent, &count), kAudioResultOk);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(parent->data, nullptr);
    EXPECT_EQ(parent->lengthFrames, 0u);
    const uint32_t lengths[] = {5000, 3000, 2000};
    for (int32_t i = 0; i < count; ++i) {
        AudioEngineSound* child = nullptr;
        ASSERT_EQ(AudioEngineSound::getChildSound(parent, i, &child), kAudioResultOk);
        ASSERT_NE(dynamic_cast<SampleSound*>(child), nullptr) << i;
        EXPECT_EQ(child->parent, parent);
        EXPECT_EQ(child->parentIndex, i);
        EXPECT_EQ(child->lengthFrames, lengths[i]);
        EXPECT_EQ(static_cast<const int16_t*>(child->data)[123], int16_t(10000 * i + 123)) << i;
        char name[16] = {};
        ASSERT_EQ(AudioEngineSound::getName(child, name, sizeof name), kAudioResultOk);
        EXPECT_STREQ(name, ("part" + std::to_string(i)).c_str());
        EXPECT_EQ(child->codec, nullptr);
    }
    // Every child was read through the codec they shared, and the host told of it for each (of the
    // alignment bytes after a sub-sound's data too).
    EXPECT_GE(g_readerCalls.readBytes, 2u * (5000 + 3000 + 2000));
    EXPECT_EQ(g_readerCalls.seekPositions, (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(g_readerCalls.seekSubsounds, (std::vector<int32_t>{0, 1, 2}));
    // A child plays as any sample does.
    AudioEngineSound* second = parent->children[1];
    EXPECT_NE(test.play(second), 0u);
    EXPECT_EQ(test.lastResult, kAudioResultOk);
    // Released on its own, a child leaves its slot; the parent takes the others with it.
    ASSERT_EQ(AudioEngineSound::release(second), kAudioResultOk);
    EXPECT_EQ(parent->children[1], nullptr);
    EXPECT_EQ(parent->childrenSet, 2);
    EXPECT_EQ(AudioEngineSound::release(parent), kAudioResultOk);
}

TEST(SoundParentTest, TheInclusionListChoosesTheChildrenAndAFileOfOneSubsoundStaysOneSample) {
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    std::vector<uint8_t> bank = readerNamedBank({5000, 3000, 2000});
    const int32_t listed[] = {2, 0};
    AudioSoundCreateInfo info;
    info.length = uint32_t(bank.size());
    info.subsoundCount = 2;
    info.inclusionList = listed;
    info.inclusionListCount = 2;
    AudioEngineSound* parent = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, bank.data(), kSoundModeMemoryBlock, &info, &parent),
              kAudioResultOk);
    // The listed sub-sounds, in the file's order.
    ASSERT_EQ(parent->childCount, 2);
    EXPECT_EQ(parent->children[0]->lengthFrames, 5000u);
    EXPECT_EQ(parent->children[1]->lengthFrames, 2000u);
    EXPECT_EQ(AudioEngineSound::release(parent), kAudioResultOk);
    std::vector<uint8_t> single = readerNamedBank({4000});
    AudioSoundCreateInfo one;
    one.length = uint32_t(single.size());
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, single.data(), kSoundModeMemoryBlock, &one, &sound),
              kAudioResultOk);
    EXPECT_EQ(sound->childCount, 0);
    EXPECT_EQ(sound->lengthFrames, 4000u);
    EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultOk);
}

// ---- the child sound a stream plays ----

// What a stream's callbacks were told (from the opener's thread and the stream thread's refills).
std::atomic<uint32_t> g_streamReadBytes{0};
std::atomic<int32_t> g_streamSeeks{0};
std::atomic<int32_t> g_streamLastSubsound{-1};

AudioEngineResult readerOnStreamRead(AudioEngineSound*, const void*, uint32_t bytes) {
    g_streamReadBytes.fetch_add(bytes);
    return kAudioResultOk;
}

AudioEngineResult readerOnStreamSeek(AudioEngineSound*, int32_t subsound, uint32_t, uint32_t) {
    g_streamSeeks.fetch_add(1);
    g_streamLastSubsound.store(subsound);
    return kAudioResultOk;
}

TEST(SoundReaderTest, AStreamToldToPlayAnotherSubsoundTakesItsLengthAndReadsItFromItsStart) {
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    std::vector<uint8_t> bank = readerBank({6000, 9000});
    AudioSoundCreateInfo info;
    info.length = uint32_t(bank.size());
    info.readCallback = readerOnStreamRead;
    info.seekCallback = readerOnStreamSeek;
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, bank.data(),
                                             kSoundModeMemoryBlock | kSoundModeStream, &info, &sound),
              kAudioResultOk);
    // The stream's first fill was positioned and read as a sample's reads are, and the host told.
    EXPECT_GT(g_streamReadBytes.load(), 0u);
    EXPECT_GE(g_streamSeeks.load(), 1);
    EXPECT_EQ(g_streamLastSubsound.load(), 0);
    uint32_t length = 0;
    ASSERT_EQ(AudioEngineSound::getLength(sound, &length, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(length, 6000u);
    EXPECT_EQ(AudioEngineSound::selectChildSound(sound, 2, false), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSound::selectChildSound(sound, -1, false), kAudioResultInvalidParameter);
    ASSERT_EQ(AudioEngineSound::selectChildSound(sound, 1, false), kAudioResultOk);
    EXPECT_EQ(g_streamLastSubsound.load(), 1);
    ASSERT_EQ(AudioEngineSound::getLength(sound, &length, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(length, 9000u);
    auto* stream = static_cast<AudioSoundStream*>(sound->stream);
    const auto* ring = static_cast<const int16_t*>(stream->ring->data);
    EXPECT_EQ(ring[0], 10000);
    EXPECT_EQ(ring[5], 10005);
    // It plays: the channel reads the new sub-sound.
    EXPECT_NE(test.play(sound), 0u);
    EXPECT_EQ(test.lastResult, kAudioResultOk);
    EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultOk);
}

// The host's filler of a host-defined sound: every float it is handed is its running index / 1000.
std::atomic<uint32_t> g_hostFilled{0};
AudioEngineResult readerHostFill(AudioEngineSound*, const void* data, uint32_t bytes) {
    auto* out = static_cast<float*>(const_cast<void*>(data));
    for (uint32_t i = 0; i < bytes / 4; ++i)
        out[i] = float(g_hostFilled.fetch_add(1) % 1000) / 1000.0f;
    return kAudioResultOk;
}

TEST(SoundReaderTest, AHostDefinedSoundWithAReadCallbackHoldsWhatTheHostWritesAsSampleAndStream) {
    test::AudioTestSystem test;
    ASSERT_EQ(test.initResult, kAudioResultOk);
    AudioSoundCreateInfo info;
    info.channels = 1;
    info.defaultFrequency = 48000;
    info.format = kSampleFormatFloat;
    info.length = 48000 * 4;
    info.readCallback = readerHostFill;
    for (const uint32_t stream : {0u, uint32_t(kSoundModeStream)}) {
        SCOPED_TRACE(stream ? "stream" : "sample");
        g_hostFilled = 0;
        AudioEngineSound* sound = nullptr;
        ASSERT_EQ(AudioEngineSystem::createSound(test.system, "made by the host",
                                                 kSoundModeHostDefined | stream, &info, &sound),
                  kAudioResultOk);
        uint32_t length = 0;
        ASSERT_EQ(AudioEngineSound::getLength(sound, &length, kPositionUnitSamples), kAudioResultOk);
        EXPECT_EQ(length, 48000u);
        // The host was asked for the frames, and they are what the sound holds.
        EXPECT_GT(g_hostFilled.load(), 0u);
        const float* frames =
            stream ? static_cast<const float*>(static_cast<AudioSoundStream*>(sound->stream)->ring->data)
                   : static_cast<const float*>(sound->data);
        ASSERT_NE(frames, nullptr);
        EXPECT_FLOAT_EQ(frames[0], 0.0f);
        EXPECT_FLOAT_EQ(frames[123], 0.123f);
        EXPECT_NE(test.play(sound), 0u);
        EXPECT_EQ(test.lastResult, kAudioResultOk);
        EXPECT_EQ(AudioEngineSound::release(sound), kAudioResultOk);
    }
    // Without a callback a host-defined sample is still one the host writes through locks.
    info.readCallback = nullptr;
    AudioEngineSound* locked = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(test.system, nullptr, kSoundModeHostDefined, &info, &locked),
              kAudioResultOk);
    EXPECT_NE(dynamic_cast<SampleSound*>(locked), nullptr);
    EXPECT_EQ(AudioEngineSound::release(locked), kAudioResultOk);
}

} // namespace
} // namespace vireo
