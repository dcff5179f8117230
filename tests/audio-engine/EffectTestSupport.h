#pragma once
// Shared by the effect tests: a built-in effect unit of a float-format test system, driven block by block
// as the mixer drives it (queued commands flushed before each block, then the unit's read callback), test
// signals, and the measurements the tests make on what comes out (the amplitude of one frequency by a
// DFT over whole periods, the strongest frequency of a band).

#include "AudioEngineTestSystem.h"

#include "audio-engine/DspUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace vireo::test {

struct EffectUnit {
    AudioTestSystem engine{kOutputTypeSilentUpdate, 4, nullptr, 2, kSampleFormatFloat};
    DspUnit* unit = nullptr;
    AudioEngineResult createResult = kAudioResultNotInitialized;

    explicit EffectUnit(int32_t type) {
        if (engine.initResult == kAudioResultOk)
            createResult = AudioEngineSystem::createBuiltinUnit(engine.system, type, &unit);
    }
    ~EffectUnit() {
        if (unit)
            unit->release(true);
    }
    EffectUnit(const EffectUnit&) = delete;
    EffectUnit& operator=(const EffectUnit&) = delete;

    AudioEngineResult set(int32_t index, float value) { return unit->setParameterValue(index, value); }
    // The value after the mixer has applied what was queued.
    float get(int32_t index) {
        flush();
        float value = 0.0f;
        char text[32] = {};
        unit->getParameterValue(index, &value, text, sizeof text);
        return value;
    }
    void flush() { engine.system->flushUnitCommands(true, nullptr); }
    void setMask(uint16_t mask) { unit->callbackContext.activeChannelMask = mask; }

    // Runs the interleaved signal through the unit in mix blocks.
    std::vector<float> process(const std::vector<float>& in, int32_t channels, uint32_t block = kTestBlock) {
        std::vector<float> out(in.size(), 0.0f);
        const uint32_t frames = uint32_t(in.size() / size_t(channels));
        std::vector<float> input(size_t(block) * size_t(channels));
        std::vector<float> output(size_t(block) * size_t(channels));
        for (uint32_t start = 0; start < frames; start += block) {
            const uint32_t count = frames - start < block ? frames - start : block;
            const size_t offset = size_t(start) * size_t(channels);
            std::copy(in.begin() + long(offset), in.begin() + long(offset + size_t(count) * size_t(channels)),
                      input.begin());
            flush();
            unit->callbackContext.unit = unit;
            unit->pluginRecord.read(&unit->callbackContext, input.data(), output.data(), count, channels,
                                    channels);
            std::copy(output.begin(), output.begin() + long(size_t(count) * size_t(channels)),
                      out.begin() + long(offset));
        }
        return out;
    }
};

inline std::vector<float> effectSine(double frequency, double amplitude, uint32_t frames,
                                     int32_t channels = 1) {
    std::vector<float> out(size_t(frames) * size_t(channels));
    for (uint32_t i = 0; i < frames; ++i)
        for (int32_t c = 0; c < channels; ++c)
            out[size_t(i) * size_t(channels) + size_t(c)] =
                float(amplitude * std::sin(2.0 * M_PI * frequency * double(i) / kTestRate));
    return out;
}

inline std::vector<float> effectImpulse(uint32_t frames, int32_t channels = 1) {
    std::vector<float> out(size_t(frames) * size_t(channels), 0.0f);
    for (int32_t c = 0; c < channels; ++c)
        out[size_t(c)] = 1.0f;
    return out;
}

// The amplitude of one frequency in channel c over frames [start, start + count), by a DFT with a Hann
// window (so that a frequency off the bins leaks little); a sine of amplitude A measures A.
inline double effectAmplitudeAt(const std::vector<float>& signal, int32_t channels, int32_t c, uint32_t start,
                                uint32_t count, double frequency) {
    std::complex<double> sum = 0.0;
    double windowSum = 0.0;
    for (uint32_t i = 0; i < count; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(count));
        const double x = signal[size_t(start + i) * size_t(channels) + size_t(c)];
        sum += w * x * std::polar(1.0, -2.0 * M_PI * frequency * double(i) / kTestRate);
        windowSum += w;
    }
    return 2.0 * std::abs(sum) / windowSum;
}

// The strongest frequency of [low, high] in steps of step hertz.
inline double effectPeakFrequency(const std::vector<float>& signal, int32_t channels, int32_t c,
                                  uint32_t start, uint32_t count, double low, double high,
                                  double step = 1.0) {
    double best = low, bestAmplitude = -1.0;
    for (double f = low; f <= high; f += step) {
        const double a = effectAmplitudeAt(signal, channels, c, start, count, f);
        if (a > bestAmplitude) {
            bestAmplitude = a;
            best = f;
        }
    }
    return best;
}

inline double effectDecibels(double ratio) {
    return 20.0 * std::log10(ratio);
}

} // namespace vireo::test
