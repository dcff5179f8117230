#pragma once
// Shared by the module codec tests: a module codec opened on written bytes on a system (the test's, or
// one of its own: the voices play on the system's engine channels), its rendered 16-bit stereo output,
// and measures of one channel of it (amplitude of a frequency, the strongest frequency of a band, where
// the sound ends).

#include "AudioCodecSupport.h"
#include "AudioEngineTestSystem.h"

#include "audio-engine/DspLink.h"
#include "audio-engine/modules/ModulePlayer.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace vireo::test {

// Frames of one tick and one row at the default speed 6 and tempo 125 of a module rendered at 48000 Hz.
constexpr uint32_t kModuleRate = 48000;
constexpr uint32_t kTickFrames = 960;
constexpr uint32_t kRowFrames = 6 * kTickFrames;

struct ModulePlayback {
    std::unique_ptr<AudioTestSystem> ownSystem;
    OpenedCodec opened;

    ModulePlayback(const CodecDescription* description, std::vector<uint8_t> bytes, uint32_t mode = 0,
                   AudioEngineSystem* system = nullptr)
        : ownSystem(system ? nullptr : std::make_unique<AudioTestSystem>()),
          opened(description, std::move(bytes), mode, nullptr, system ? system : ownSystem->system) {}
    ModulePlayback(const ModulePlayback&) = delete;
    ModulePlayback& operator=(const ModulePlayback&) = delete;

    ModulePlayer* player() const { return static_cast<ModulePlayer*>(opened.codec); }
    AudioEngineResult result() const { return opened.result; }

    // frames stereo frames (fewer when a sound decoded whole ends).
    std::vector<int16_t> render(uint32_t frames) {
        std::vector<uint8_t> bytes = opened.read(frames * 4);
        std::vector<int16_t> out(bytes.size() / 2);
        std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }
    // frames stereo float frames of a module opened with the software mode (32-bit float output).
    std::vector<float> renderFloat(uint32_t frames) {
        std::vector<uint8_t> bytes = opened.read(frames * 8);
        std::vector<float> out(bytes.size() / 4);
        std::memcpy(out.data(), bytes.data(), out.size() * 4);
        return out;
    }
    // Frames read in pieces of piece frames until a read reports the end (at most an hour).
    uint32_t framesUntilEnd(uint32_t piece) {
        std::vector<uint8_t> buffer(size_t(piece) * 4);
        uint32_t frames = 0;
        while (frames < 3600 * kModuleRate) {
            uint32_t got = 0;
            AudioEngineResult r = opened.codec->read(buffer.data(), piece * 4, &got);
            frames += got / 4;
            if (r != kAudioResultOk || got == 0)
                break;
        }
        return frames;
    }
};

// The frames of a module's sample as its engine sound holds them (16-bit, interleaved; none without one).
inline std::vector<int16_t> samplePcm(const ModuleSample& sample) {
    if (!sample.sound)
        return {};
    const std::vector<uint8_t> bytes = soundBytes(sample.sound);
    std::vector<int16_t> pcm(bytes.size() / 2);
    std::memcpy(pcm.data(), bytes.data(), pcm.size() * 2);
    return pcm;
}

// Amplitude (full scale 1) of frequency in channel (0 left, 1 right) of frames [start, start + count).
inline double toneAmplitude(const std::vector<int16_t>& stereo, int channel, uint32_t start, uint32_t count,
                            double frequency, double rate = kModuleRate) {
    double k = 2.0 * std::cos(2.0 * M_PI * frequency / rate);
    double s1 = 0.0, s2 = 0.0;
    uint32_t end = std::min<uint32_t>(start + count, uint32_t(stereo.size() / 2));
    if (end <= start)
        return 0.0;
    for (uint32_t i = start; i < end; ++i) {
        double s0 = stereo[size_t(i) * 2 + size_t(channel)] / 32768.0 + k * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    double power = s1 * s1 + s2 * s2 - k * s1 * s2;
    return 2.0 * std::sqrt(std::max(power, 0.0)) / double(end - start);
}

// The strongest frequency of [low, high] in steps of step Hz.
inline double peakFrequency(const std::vector<int16_t>& stereo, int channel, uint32_t start, uint32_t count,
                            double low, double high, double step = 0.25) {
    double best = low, bestAmplitude = -1.0;
    for (double f = low; f <= high; f += step) {
        double a = toneAmplitude(stereo, channel, start, count, f);
        if (a > bestAmplitude) {
            bestAmplitude = a;
            best = f;
        }
    }
    return best;
}

// One past the last frame whose channel is not silent (0 for all silent).
inline uint32_t soundEnd(const std::vector<int16_t>& stereo, int channel) {
    for (size_t i = stereo.size() / 2; i > 0; --i)
        if (stereo[(i - 1) * 2 + size_t(channel)] != 0)
            return uint32_t(i);
    return 0;
}

// The tone of a 32-sample sine sample played at the period's rate: the player's integer clock division.
inline double toneOfPeriod(int32_t period, uint32_t samplesPerCycle = 32) {
    return double(kModulePeriodClock / uint32_t(period)) / double(samplesPerCycle);
}

} // namespace vireo::test
