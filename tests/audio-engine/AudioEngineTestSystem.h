#pragma once
// Shared by the audio-engine tests: a system on an update-driven output (silent or the WAV writer), so
// every update mixes exactly one block on the test's own clock, generated in-memory sounds, and mixers that
// mix on a thread of their own.

#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace vireo::test {

constexpr int32_t kTestRate = 48000;
constexpr uint32_t kTestBlock = 1024;

// A system on the given output, initialised with channel records; fails the test when it cannot start.
struct AudioTestSystem {
    AudioEngineSystem* system = nullptr;

    explicit AudioTestSystem(int32_t outputType = kOutputTypeSilentUpdate, int32_t channels = 32,
                             const char* wavPath = nullptr, int32_t layout = 2,
                             int32_t format = kSampleFormatPcm16, uint32_t initFlags = 0) {
        if (audioEngineCreateSystem(&system) != kAudioResultOk)
            return;
        AudioEngineSystem::selectOutputPlugin(system, outputType);
        AudioEngineSystem::setSpeakerLayout(system, layout);
        AudioEngineSystem::setMixFormat(system, kTestRate, format, 0, 0, 1);
        AudioEngineSystem::setMixBlock(system, kTestBlock, 4);
        initResult = AudioEngineSystem::init(system, channels, initFlags, const_cast<char*>(wavPath));
    }
    ~AudioTestSystem() {
        if (system)
            AudioEngineSystem::release(system);
    }
    AudioTestSystem(const AudioTestSystem&) = delete;
    AudioTestSystem& operator=(const AudioTestSystem&) = delete;

    void updates(int32_t count) {
        for (int32_t i = 0; i < count; ++i)
            AudioEngineSystem::update(system);
    }

    // A mono 16-bit sound of frames samples from the generator.
    template <typename Generate>
    AudioEngineSound* makeSound(uint32_t frames, float rate, Generate generate,
                                uint32_t mode = kSoundModeMemoryBlock | kSoundModeRawData) {
        std::vector<int16_t> samples(frames);
        for (uint32_t i = 0; i < frames; ++i)
            samples[i] = int16_t(std::lrint(generate(i) * 32767.0));
        AudioSoundCreateInfo info;
        info.length = frames * 2;
        info.channels = 1;
        info.defaultFrequency = int32_t(rate);
        info.format = kSampleFormatPcm16;
        AudioEngineSound* sound = nullptr;
        AudioEngineSystem::createSound(system, samples.data(), mode, &info, &sound);
        return sound;
    }
    AudioEngineSound* makeSine(double frequency, double amplitude, uint32_t frames, uint32_t mode) {
        return makeSound(
            frames, float(kTestRate),
            [&](uint32_t i) { return amplitude * std::sin(2.0 * M_PI * frequency * double(i) / kTestRate); },
            mode);
    }
    // A looping sine whose loop holds whole periods (frequency must divide the rate).
    AudioEngineSound* makeLoopingSine(double frequency, double amplitude) {
        uint32_t period = uint32_t(kTestRate / frequency);
        return makeSine(frequency, amplitude, period * uint32_t(frequency),
                        kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal);
    }
    AudioEngineSound* makeNoise(double amplitude, uint32_t frames, uint32_t seed) {
        std::mt19937 random(seed);
        std::uniform_real_distribution<double> uniform(-amplitude, amplitude);
        return makeSound(
            frames, float(kTestRate), [&](uint32_t) { return uniform(random); },
            kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal);
    }

    AudioEngineChannelHandle play(AudioEngineSound* sound, bool paused = false) {
        AudioEngineChannelHandle handle = 0;
        lastResult = AudioEngineSystem::launchSound(system, -1, sound, paused, &handle);
        return handle;
    }

    AudioEngineResult initResult = kAudioResultNotInitialized;
    AudioEngineResult lastResult = kAudioResultOk;
};

// Mixes one block after another on a thread of its own (start it with run and the mixer as its data) until
// stop is set, counting the blocks and the failed mixes. A test's mixer derives from it as Self and may
// define inspect(block) to look at every mixed block (stereo floats, room for any output format).
template <class Self> struct BackgroundMixer {
    AudioEngineSystem* system = nullptr;
    std::atomic<bool> stop{false};
    std::atomic<int32_t> blocks{0};
    std::atomic<int32_t> failures{0};

    void inspect(const std::vector<float>&) {}

    static void run(void* data) {
        Self* mixer = static_cast<Self*>(data);
        std::vector<float> block(kTestBlock * 2);
        while (!mixer->stop.load()) {
            if (mixer->system->output->mix(block.data(), kTestBlock) != kAudioResultOk)
                mixer->failures.fetch_add(1);
            mixer->inspect(block);
            mixer->blocks.fetch_add(1);
        }
    }
};

// A mixer of blocks that must each be a whole multiple of level in every sample: any other block was torn
// by a change made while it mixed.
template <class Self> struct WholeLevelMixer : BackgroundMixer<Self> {
    std::atomic<int32_t> torn{0};

    void inspectLevel(const std::vector<float>& block, float level) {
        const float first = block[0];
        const double multiple = double(first) / level;
        const bool whole = std::fabs(multiple - std::round(multiple)) < 1e-4;
        for (float sample : block)
            if (sample != first || !whole) {
                torn.fetch_add(1);
                break;
            }
    }
};

} // namespace vireo::test
