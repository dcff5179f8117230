// The resampling reader's in-place reads: the blocks of an in-memory sound that lie between its loop turns
// and its end are read where they lie in the sound's samples instead of being copied into the window. The
// mix must be the copying reader's to the bit through every sample format, loops with counts, bidirectional
// loops, backwards play, fast and slow steps, seeks, a sound released while it plays, the two-pass mix and
// an interpolation that reads more neighbours (which copies).
#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioOutput.h"
#include "audio-engine/MixKernels.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/ResamplerDsp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

// Frames of a few tones in a PCM format, channels interleaved.
std::vector<uint8_t> inPlaceSource(int32_t format, int32_t channels, uint32_t frames) {
    const uint32_t sampleBytes = audioFrameBytes(format, 1);
    std::vector<uint8_t> bytes(size_t(frames) * size_t(channels) * sampleBytes);
    for (uint32_t f = 0; f < frames; ++f)
        for (int32_t c = 0; c < channels; ++c) {
            const double value = 0.6 * std::sin(0.05 * f * (c + 1)) + 0.3 * std::sin(0.31 * f + c);
            uint8_t* at = bytes.data() + (size_t(f) * size_t(channels) + size_t(c)) * sampleBytes;
            if (format == kSampleFormatFloat) {
                const float sample = float(value);
                std::memcpy(at, &sample, 4);
                continue;
            }
            // Integer samples: the value scaled to the width, least significant byte first.
            const int64_t full = int64_t(std::lrint(value * 2147483647.0));
            const int64_t sample = full >> (32 - 8 * sampleBytes);
            for (uint32_t b = 0; b < sampleBytes; ++b)
                at[b] = uint8_t(uint64_t(sample) >> (8 * b));
        }
    return bytes;
}

enum class InPlaceEvent { None, Seek, Backwards, Release };

struct InPlaceCase {
    const char* name;
    int32_t format;
    int32_t channels;
    float pitch;
    uint32_t frames;
    uint32_t loopMode; // 0: plays once to its end
    uint32_t loopStart, loopEnd;
    int32_t loopCount;
    InPlaceEvent event; // at the start of the fourth block
    bool vectors;       // the SSE direct mix (else the two-pass mix)
    int32_t resampler;  // the system's interpolation kind
    bool readsInPlace;  // whether any block is read in place
};

class ResamplerInPlaceTest : public testing::TestWithParam<InPlaceCase> {};

constexpr int32_t kInPlaceVoices = 3;
constexpr int32_t kInPlaceBlocks = 8;

// Mixes the case's three voices for eight blocks with in-place reads on or off; counts the voices' blocks
// read in place.
std::vector<float> renderInPlaceCase(const InPlaceCase& c, bool inPlace, int32_t* blocksInPlace) {
    audioSetSseOverride(c.vectors ? -1 : 0);
    AudioEngineSystem* system = nullptr;
    std::vector<float> out(size_t(test::kTestBlock) * 2 * kInPlaceBlocks);
    EXPECT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate);
    AudioEngineSystem::setMixFormat(system, test::kTestRate, kSampleFormatFloat, 0, 0, c.resampler);
    AudioEngineSystem::setMixBlock(system, test::kTestBlock, 4);
    EXPECT_EQ(AudioEngineSystem::init(system, 8, 0, nullptr), kAudioResultOk);
    AudioVoicePool* pool = system->softwareMixer->voicePool;
    std::vector<ResamplerDsp*> readers;
    for (int32_t i = 0; i < pool->count; ++i) {
        readers.push_back(static_cast<SoftwareChannel*>(pool->voices[i])->readerUnit);
        if (!inPlace)
            readers.back()->readInPlace = nullptr;
    }
    std::vector<uint8_t> source = inPlaceSource(c.format, c.channels, c.frames);
    AudioSoundCreateInfo info;
    info.length = uint32_t(source.size());
    info.channels = c.channels;
    info.defaultFrequency = 44100;
    info.format = c.format;
    AudioEngineSound* sound = nullptr;
    EXPECT_EQ(AudioEngineSystem::createSound(system, source.data(),
                                             kSoundModeMemoryBlock | kSoundModeRawData |
                                                 (c.loopMode ? c.loopMode : kSoundModeLoopOff),
                                             &info, &sound),
              kAudioResultOk);
    if (c.loopMode) {
        EXPECT_EQ(AudioEngineSound::setLoopPoints(sound, c.loopStart, c.loopEnd), kAudioResultOk);
    }
    sound->loopCount = c.loopCount;
    std::vector<AudioEngineChannelHandle> handles;
    for (int32_t v = 0; v < kInPlaceVoices; ++v) {
        AudioEngineChannelHandle handle = 0;
        EXPECT_EQ(AudioEngineSystem::launchSound(system, -1, sound, false, &handle), kAudioResultOk);
        AudioEngineChannel::setPan(handle, -0.8f + 0.7f * float(v));
        AudioEngineChannel::setFrequency(handle, 44100.0f * c.pitch * (1.0f + 0.13f * float(v)));
        handles.push_back(handle);
    }
    for (int32_t b = 0; b < kInPlaceBlocks; ++b) {
        if (b == 3) {
            if (c.event == InPlaceEvent::Seek)
                for (AudioEngineChannelHandle handle : handles)
                    AudioEngineChannel::seek(handle, c.frames / 3, kPositionUnitSamples);
            if (c.event == InPlaceEvent::Backwards)
                AudioEngineChannel::setFrequency(handles[1], -44100.0f * c.pitch);
            if (c.event == InPlaceEvent::Release) {
                AudioEngineSound::release(sound);
                sound = nullptr;
            }
        }
        system->output->mix(out.data() + size_t(b) * test::kTestBlock * 2, test::kTestBlock);
        for (ResamplerDsp* reader : readers)
            *blocksInPlace += (reader->blockInPlace[0] != nullptr) + (reader->blockInPlace[1] != nullptr);
    }
    if (sound)
        AudioEngineSound::release(sound);
    AudioEngineSystem::release(system);
    audioSetSseOverride(-1);
    return out;
}

TEST_P(ResamplerInPlaceTest, MixesWhatTheCopyingReaderMixesToTheBit) {
    const InPlaceCase& c = GetParam();
    int32_t inPlaceBlocks = 0, copiedBlocks = 0;
    const std::vector<float> inPlace = renderInPlaceCase(c, true, &inPlaceBlocks);
    const std::vector<float> copied = renderInPlaceCase(c, false, &copiedBlocks);
    EXPECT_EQ(copiedBlocks, 0);
    EXPECT_EQ(inPlaceBlocks > 0, c.readsInPlace) << inPlaceBlocks;
    float loudest = 0.0f;
    for (size_t i = 0; i < inPlace.size(); ++i) {
        ASSERT_EQ(inPlace[i], copied[i]) << "block " << i / (2 * test::kTestBlock) << " sample " << i;
        loudest = std::max(loudest, std::fabs(inPlace[i]));
    }
    EXPECT_GT(loudest, 0.1f);
}

constexpr uint32_t kInPlaceOnce = 0;
constexpr uint32_t kInPlaceLoops = kSoundModeLoopNormal;
constexpr uint32_t kInPlaceBounces = kSoundModeLoopBidirectional;
constexpr int32_t kInPlaceLinear = 1;

INSTANTIATE_TEST_SUITE_P(
    Sources, ResamplerInPlaceTest,
    testing::Values(InPlaceCase{"mono16Looping", kSampleFormatPcm16, 1, 0.9f, 3000, kInPlaceLoops, 0, 2999,
                                -1, InPlaceEvent::None, true, kInPlaceLinear, true},
                    // Two turns of a loop that ends inside a block, then on to the sound's end.
                    InPlaceCase{"mono16LoopTwiceThenEnd", kSampleFormatPcm16, 1, 1.3f, 5000, kInPlaceLoops,
                                700, 2299, 2, InPlaceEvent::None, true, kInPlaceLinear, true},
                    // Several frames a step: the frames at a block's end interpolate across it.
                    InPlaceCase{"stereo16FastStepEnding", kSampleFormatPcm16, 2, 2.7f, 9000, kInPlaceOnce, 0,
                                0, -1, InPlaceEvent::None, true, kInPlaceLinear, true},
                    InPlaceCase{"monoFloatBounces", kSampleFormatFloat, 1, 0.6f, 4000, kInPlaceBounces, 500,
                                2500, -1, InPlaceEvent::None, true, kInPlaceLinear, true},
                    InPlaceCase{"stereoFloatSeek", kSampleFormatFloat, 2, 1.1f, 6000, kInPlaceLoops, 0, 5999,
                                -1, InPlaceEvent::Seek, true, kInPlaceLinear, true},
                    InPlaceCase{"mono16TurnsBackwards", kSampleFormatPcm16, 1, 0.8f, 12000, kInPlaceOnce, 0,
                                0, -1, InPlaceEvent::Backwards, true, kInPlaceLinear, true},
                    InPlaceCase{"mono16Released", kSampleFormatPcm16, 1, 1.0f, 20000, kInPlaceOnce, 0, 0, -1,
                                InPlaceEvent::Release, true, kInPlaceLinear, true},
                    InPlaceCase{"mono8TwoPass", kSampleFormatPcm8, 1, 1.1f, 4000, kInPlaceLoops, 100, 3100,
                                -1, InPlaceEvent::None, false, kInPlaceLinear, true},
                    InPlaceCase{"stereo24", kSampleFormatPcm24, 2, 0.7f, 3000, kInPlaceLoops, 0, 2999, -1,
                                InPlaceEvent::None, true, kInPlaceLinear, true},
                    InPlaceCase{"stereo16TwoPassSeek", kSampleFormatPcm16, 2, 1.6f, 7000, kInPlaceOnce, 0, 0,
                                -1, InPlaceEvent::Seek, false, kInPlaceLinear, true},
                    // The cubic kernel reads frames before and after its pair: every block is copied.
                    InPlaceCase{"mono16Cubic", kSampleFormatPcm16, 1, 0.9f, 3000, kInPlaceLoops, 0, 2999, -1,
                                InPlaceEvent::None, true, 2, false}),
    [](const testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vireo
