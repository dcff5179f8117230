// The reverb network's block processing: processor time per second of 48 kHz stereo audio through the
// engine's reverb core, against a straightforward scalar implementation of the same structure (the same
// filters, predelay taps, diffusers, early line, eight damped lines and rotation, written the obvious way:
// rings of their exact lengths whose indices wrap by a compare, one frame at a time; a setting that changed
// since the last block ramped over the block, as the core does, the others read as they are) in the same
// run; its output is checked to agree with the core's before timing. Counters: "ratio" = reference time /
// core time, "core_cpu_per_second" and "reference_cpu_per_second" (processor seconds per second of audio).
// BM_ReverbAgainstOpenAlReverb runs the same input through OpenAL Soft's reverb effect, the reverb a user
// would pick: its loopback device rendering float stereo at 48 kHz on the calling thread, one looping
// stereo source of the same input block sent to one effect slot holding the standard reverb (its decay and
// gains set near the core's: a 1.5 s decay, the core's early and late gains), the source's direct path kept
// at the core's dry gain; no distance model, limiter or HRTF. OpenAL Soft's time also holds the mix of the
// one source into the output and its send, a small share beside the reverb. Counter "ratio_vs_openal" =
// OpenAL Soft's time / the core's. It is built where OpenAL Soft is installed (./build.sh bench installs it).
// Both ratios aim at least 1 (the core no slower than either reference; counter aim_at_least).
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/effects/ReverbCore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <random>
#include <vector>

#if VIREO_BENCH_OPENAL
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <AL/efx.h>
#endif

namespace vireo {
namespace {

constexpr float kReverbBenchRate = 48000.0f;
constexpr uint32_t kReverbBenchBlock = 1024;
constexpr int32_t kReverbBenchChannels = 2;

double reverbBenchCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The settings both implementations run with.
struct ReverbBenchSettings {
    float inputSmoothing = 0.8f;
    float earlyGain = 0.3f;
    float lateGain = 0.2f;
    float rotation = 1.0f;
    float loopGain = 0.35355339f;
    float feedback[kReverbLineCount] = {0.82f, 0.8f, 0.78f, 0.76f, 0.74f, 0.72f, 0.7f, 0.68f};
    float damping = 0.7f;
    float shelf[5] = {0.98f, -1.9f, 0.93f, 1.9f, -0.91f}; // b0 b1 b2 a1 a2
    float dryGain = 0.5f;
};

// ---- the straightforward implementation ----

struct ScalarRing {
    std::vector<float> samples;
    uint32_t size = 1;
    uint32_t write = 0;
    explicit ScalarRing(uint32_t length = 1) : samples(length, 0.0f), size(length) {}
    void push(float value) {
        if (++write == size)
            write = 0;
        samples[write] = value;
    }
    // The sample written delay frames before the last push (delay below the ring's length).
    float tap(uint32_t delay) const { return samples[write >= delay ? write - delay : write + size - delay]; }
};

// A setting as the block sees it: its value at the last block and now, ramped over the block when they
// differ.
struct ScalarSetting {
    float old = 0.0f;
    float current = 0.0f;
    void set(float value) { old = current = value; }
    void latch(float value) {
        old = current;
        current = value;
    }
    bool changed() const { return old != current; }
    float at(uint32_t k, uint32_t n) const { return (float(n - k) * old + float(k) * current) / float(n); }
};

struct ScalarReverb {
    ReverbBenchSettings s;
    ScalarSetting inputSmoothing, earlyGain, lateGain, rotation, loopGain, damping;
    ScalarSetting feedback[kReverbLineCount];
    float filter1 = 0, filter2 = 0, shelf1 = 0, shelf2 = 0;
    ScalarRing predelay, early, allpass[2], lines[kReverbLineCount];
    uint32_t predelayTaps[kReverbPredelayTaps];
    uint32_t earlyTaps[kReverbEarlyTaps];
    uint32_t allpassDelays[2];
    uint32_t lineDelays[kReverbLineCount];
    uint32_t outputTaps[kReverbLineCount];
    float lineInputs[kReverbLineCount] = {};

    explicit ScalarReverb(const ReverbCore& core) {
        predelay = ScalarRing(uint32_t(kReverbBenchRate));
        for (int32_t t = 0; t < kReverbPredelayTaps; ++t)
            predelayTaps[t] = uint32_t(core.predelayTaps[t].length - 1);
        early = ScalarRing(uint32_t(core.earlyLengths[kReverbEarlyTaps - 1]) + 1);
        for (int32_t j = 0; j < kReverbEarlyTaps; ++j)
            earlyTaps[j] = uint32_t(core.earlyLengths[j] - 1);
        // A diffuser or line of length n gives back the sample written n - 1 frames before the frame that
        // reads it (it is read before that frame writes).
        for (int32_t k = 0; k < 2; ++k) {
            allpassDelays[k] = uint32_t(core.allpass[k].length - 1);
            allpass[k] = ScalarRing(allpassDelays[k] + 1);
        }
        for (int32_t i = 0; i < kReverbLineCount; ++i) {
            lineDelays[i] = uint32_t(core.lines[i].length - 1);
            outputTaps[i] = uint32_t(core.lines[i].tapLength - 1);
            lines[i] = ScalarRing(lineDelays[i] + 1);
        }
        inputSmoothing.set(s.inputSmoothing);
        earlyGain.set(s.earlyGain);
        lateGain.set(s.lateGain);
        rotation.set(s.rotation);
        loopGain.set(s.loopGain);
        damping.set(s.damping);
        for (int32_t i = 0; i < kReverbLineCount; ++i)
            feedback[i].set(s.feedback[i]);
    }

    // Takes the settings for this block; true when one of them changed since the last.
    bool latchSettings() {
        inputSmoothing.latch(s.inputSmoothing);
        earlyGain.latch(s.earlyGain);
        lateGain.latch(s.lateGain);
        rotation.latch(s.rotation);
        loopGain.latch(s.loopGain);
        damping.latch(s.damping);
        bool changed = inputSmoothing.changed() || earlyGain.changed() || lateGain.changed() ||
                       rotation.changed() || loopGain.changed() || damping.changed();
        for (int32_t i = 0; i < kReverbLineCount; ++i) {
            feedback[i].latch(s.feedback[i]);
            changed = changed || feedback[i].changed();
        }
        return changed;
    }

    void process(const float* input, float* output, int32_t channels, uint32_t frames) {
        if (latchSettings())
            processFrames<true>(input, output, channels, frames);
        else
            processFrames<false>(input, output, channels, frames);
    }

    template <bool Ramping> static float value(const ScalarSetting& setting, uint32_t k, uint32_t n) {
        if constexpr (Ramping)
            return setting.changed() ? setting.at(k, n) : setting.current;
        else
            return setting.current;
    }

    template <bool Ramping>
    void processFrames(const float* input, float* output, int32_t channels, uint32_t frames) {
        const int32_t linesPerChannel = kReverbLineCount / channels;
        for (uint32_t k = 0; k < frames; ++k) {
            float x = 0.0f;
            for (int32_t c = 0; c < channels; ++c)
                x += input[k * uint32_t(channels) + uint32_t(c)] + ((k & 1) ? -1e-18f : 1e-18f);
            const float w = value<Ramping>(inputSmoothing, k, frames);
            const float v = value<Ramping>(rotation, k, frames);
            const float loop = value<Ramping>(loopGain, k, frames);
            filter1 = (1 - w) * filter1 + w * x;
            filter2 = (1 - w) * filter2 + w * filter1;
            const float y = s.shelf[0] * filter2 + shelf1;
            shelf1 = s.shelf[1] * filter2 + s.shelf[3] * y + shelf2;
            shelf2 = s.shelf[2] * filter2 + s.shelf[4] * y;
            predelay.push(y);
            float e = predelay.tap(predelayTaps[0]) * value<Ramping>(earlyGain, k, frames);
            for (int32_t a = 0; a < 2; ++a) {
                const float r = allpass[a].tap(allpassDelays[a] - 1) - 0.5f * e;
                allpass[a].push(e + 0.5f * r);
                e = r;
            }
            early.push(e);
            float earlySet[kReverbLineCount];
            earlySet[0] = e;
            for (int32_t j = 0; j < kReverbEarlyTaps; ++j)
                earlySet[j + 1] = early.tap(earlyTaps[j]);
            const float late = value<Ramping>(lateGain, k, frames);
            const float b = value<Ramping>(damping, k, frames);
            for (int32_t i = 0; i < kReverbLineCount; ++i) {
                const float q = predelay.tap(predelayTaps[i + 1]) * late;
                const float f = lines[i].tap(lineDelays[i] - 1) * value<Ramping>(feedback[i], k, frames);
                lineInputs[i] = b * loop * (q + f) + (1 - b) * lineInputs[i];
            }
            float y1[8], y2[8], y3[8];
            for (int32_t p = 0; p < 8; p += 2) {
                y1[p] = lineInputs[p] + v * lineInputs[p + 1];
                y1[p + 1] = lineInputs[p + 1] - v * lineInputs[p];
            }
            const int32_t pairs[4][2] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}};
            for (const auto& pair : pairs) {
                y2[pair[0]] = y1[pair[0]] + v * y1[pair[1]];
                y2[pair[1]] = y1[pair[1]] - v * y1[pair[0]];
            }
            for (int32_t p = 0; p < 4; ++p) {
                y3[p] = y2[p] + v * y2[p + 4];
                y3[p + 4] = y2[p + 4] - v * y2[p];
            }
            float lateSet[kReverbLineCount];
            for (int32_t i = 0; i < kReverbLineCount; ++i) {
                lines[i].push(y3[(i + 1) % 8]);
                lateSet[i] = lines[i].tap(outputTaps[i]);
            }
            for (int32_t c = 0; c < channels; ++c) {
                float sum = 0.0f;
                for (int32_t j = 0; j < linesPerChannel; ++j)
                    sum += lateSet[c + j * channels] + earlySet[c + j * channels];
                output[k * uint32_t(channels) + uint32_t(c)] =
                    sum + s.dryGain * input[k * uint32_t(channels) + uint32_t(c)];
            }
        }
    }
};

void reverbBenchConfigure(ReverbCore& core, const ReverbBenchSettings& s) {
    core.inputSmoothing.target = s.inputSmoothing;
    core.earlyGain.target = s.earlyGain;
    core.lateGain.target = s.lateGain;
    core.rotation.target = s.rotation;
    core.loopGain.target = s.loopGain;
    for (int32_t i = 0; i < kReverbLineCount; ++i) {
        core.feedbackGain[i].target = s.feedback[i];
        core.damping[i].target = s.damping;
    }
    core.shelfB0 = s.shelf[0];
    core.shelfB1 = s.shelf[1];
    core.shelfB2 = s.shelf[2];
    core.shelfA1 = s.shelf[3];
    core.shelfA2 = s.shelf[4];
    core.shelfActive = -6.0f;
}

// Whether the straightforward implementation computes the core's output, within float rounding: a core whose
// settings have ramped in, its lines then cleared, against a fresh reference over the same blocks (long
// enough for every line to feed back several times).
bool reverbBenchReferenceAgrees(const ReverbBenchSettings& settings, const std::vector<float>& input) {
    ReverbCore core;
    if (core.init(kReverbBenchRate) != 0 || core.setBlockCapacity(kReverbBenchBlock) != 0)
        return false;
    reverbBenchConfigure(core, settings);
    std::vector<float> coreOut(input.size()), referenceOut(input.size());
    for (int32_t i = 0; i < 64; ++i)
        core.process(input.data(), coreOut.data(), kReverbBenchChannels, kReverbBenchBlock, settings.dryGain,
                     0x3);
    core.clear();
    ScalarReverb reference(core);
    for (int32_t block = 0; block < 32; ++block) {
        core.process(input.data(), coreOut.data(), kReverbBenchChannels, kReverbBenchBlock, settings.dryGain,
                     0x3);
        reference.process(input.data(), referenceOut.data(), kReverbBenchChannels, kReverbBenchBlock);
        for (size_t i = 0; i < input.size(); ++i)
            if (!(std::fabs(coreOut[i] - referenceOut[i]) <= 1e-5f))
                return false;
    }
    return true;
}

void BM_ReverbBlockProcessing(benchmark::State& state) {
    ReverbCore core;
    if (core.init(kReverbBenchRate) != 0 || core.setBlockCapacity(kReverbBenchBlock) != 0) {
        state.SkipWithError("the reverb core could not allocate its lines");
        return;
    }
    const ReverbBenchSettings settings;
    reverbBenchConfigure(core, settings);
    ScalarReverb reference(core);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> input(kReverbBenchBlock * kReverbBenchChannels);
    for (float& sample : input)
        sample = noise(random);
    if (!reverbBenchReferenceAgrees(settings, input)) {
        state.SkipWithError("the straightforward reverb's output differs from the core's");
        return;
    }
    std::vector<float> coreOut(input.size()), referenceOut(input.size());
    // The first blocks ramp the settings in.
    for (int32_t i = 0; i < 4; ++i)
        core.process(input.data(), coreOut.data(), kReverbBenchChannels, kReverbBenchBlock, settings.dryGain,
                     0x3);
    double coreSeconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state) {
        const double t0 = reverbBenchCpuSeconds();
        core.process(input.data(), coreOut.data(), kReverbBenchChannels, kReverbBenchBlock, settings.dryGain,
                     0x3);
        const double t1 = reverbBenchCpuSeconds();
        reference.process(input.data(), referenceOut.data(), kReverbBenchChannels, kReverbBenchBlock);
        const double t2 = reverbBenchCpuSeconds();
        coreSeconds += t1 - t0;
        referenceSeconds += t2 - t1;
        benchmark::DoNotOptimize(coreOut.data());
        benchmark::DoNotOptimize(referenceOut.data());
    }
    const double audioSeconds = double(state.iterations()) * kReverbBenchBlock / kReverbBenchRate;
    state.counters["ratio"] = referenceSeconds / coreSeconds;
    state.counters["core_cpu_per_second"] = coreSeconds / audioSeconds;
    state.counters["reference_cpu_per_second"] = referenceSeconds / audioSeconds;
    state.counters["aim_at_least"] = 1.0;
    state.SetLabel("reference: scalar reverb of the same structure; aim: ratio at least 1");
}
BENCHMARK(BM_ReverbBlockProcessing)->Unit(benchmark::kMicrosecond);

#if VIREO_BENCH_OPENAL
// OpenAL Soft's loopback device with one looping stereo source of the input sent through its reverb.
struct OpenAlReverb {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    ALuint buffer = 0, source = 0, effect = 0, slot = 0;
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    LPALGENEFFECTS genEffects = nullptr;
    LPALDELETEEFFECTS deleteEffects = nullptr;
    LPALEFFECTI effecti = nullptr;
    LPALEFFECTF effectf = nullptr;
    LPALGENAUXILIARYEFFECTSLOTS genSlots = nullptr;
    LPALDELETEAUXILIARYEFFECTSLOTS deleteSlots = nullptr;
    LPALAUXILIARYEFFECTSLOTI sloti = nullptr;
    const char* failure = nullptr;

    bool open(const std::vector<float>& input, const ReverbBenchSettings& settings) {
        auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(
            alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        renderSamples =
            reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (!openLoopback || !renderSamples || !(device = openLoopback(nullptr))) {
            failure = "OpenAL Soft's loopback device is not there";
            return false;
        }
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT,
                                     ALC_STEREO_SOFT,
                                     ALC_FORMAT_TYPE_SOFT,
                                     ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY,
                                     ALCint(kReverbBenchRate),
                                     ALC_MONO_SOURCES,
                                     0,
                                     ALC_STEREO_SOURCES,
                                     1,
                                     ALC_MAX_AUXILIARY_SENDS,
                                     1,
                                     ALC_HRTF_SOFT,
                                     ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT,
                                     ALC_FALSE,
                                     0};
        context = alcCreateContext(device, attributes);
        if (!context || !alcMakeContextCurrent(context) || !alcIsExtensionPresent(device, "ALC_EXT_EFX") ||
            !alIsExtensionPresent("AL_EXT_FLOAT32")) {
            failure = "OpenAL Soft's loopback context has no effects or float buffers";
            return false;
        }
        genEffects = reinterpret_cast<LPALGENEFFECTS>(alGetProcAddress("alGenEffects"));
        deleteEffects = reinterpret_cast<LPALDELETEEFFECTS>(alGetProcAddress("alDeleteEffects"));
        effecti = reinterpret_cast<LPALEFFECTI>(alGetProcAddress("alEffecti"));
        effectf = reinterpret_cast<LPALEFFECTF>(alGetProcAddress("alEffectf"));
        genSlots =
            reinterpret_cast<LPALGENAUXILIARYEFFECTSLOTS>(alGetProcAddress("alGenAuxiliaryEffectSlots"));
        deleteSlots = reinterpret_cast<LPALDELETEAUXILIARYEFFECTSLOTS>(
            alGetProcAddress("alDeleteAuxiliaryEffectSlots"));
        sloti = reinterpret_cast<LPALAUXILIARYEFFECTSLOTI>(alGetProcAddress("alAuxiliaryEffectSloti"));
        if (!genEffects || !deleteEffects || !effecti || !effectf || !genSlots || !deleteSlots || !sloti) {
            failure = "OpenAL Soft's effect functions are missing";
            return false;
        }
        alDistanceModel(AL_NONE);
        genEffects(1, &effect);
        effecti(effect, AL_EFFECT_TYPE, AL_EFFECT_REVERB);
        effectf(effect, AL_REVERB_DECAY_TIME, 1.5f);
        effectf(effect, AL_REVERB_REFLECTIONS_GAIN, settings.earlyGain);
        effectf(effect, AL_REVERB_LATE_REVERB_GAIN, settings.lateGain);
        genSlots(1, &slot);
        sloti(slot, AL_EFFECTSLOT_EFFECT, ALint(effect));
        alGenBuffers(1, &buffer);
        alBufferData(buffer, AL_FORMAT_STEREO_FLOAT32, input.data(), ALsizei(input.size() * sizeof(float)),
                     ALsizei(kReverbBenchRate));
        alGenSources(1, &source);
        alSourcei(source, AL_BUFFER, ALint(buffer));
        alSourcei(source, AL_LOOPING, AL_TRUE);
        alSourcef(source, AL_GAIN, settings.dryGain);
        alSource3i(source, AL_AUXILIARY_SEND_FILTER, ALint(slot), 0, AL_FILTER_NULL);
        alSourcePlay(source);
        if (alGetError() != AL_NO_ERROR) {
            failure = "OpenAL Soft could not set up the reverb and its source";
            return false;
        }
        return true;
    }

    ~OpenAlReverb() {
        if (context) {
            if (source) {
                alSourceStop(source);
                alDeleteSources(1, &source);
            }
            if (buffer)
                alDeleteBuffers(1, &buffer);
            if (slot)
                deleteSlots(1, &slot);
            if (effect)
                deleteEffects(1, &effect);
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device)
            alcCloseDevice(device);
    }

    void process(float* output) { renderSamples(device, output, ALCsizei(kReverbBenchBlock)); }
};

void BM_ReverbAgainstOpenAlReverb(benchmark::State& state) {
    ReverbCore core;
    if (core.init(kReverbBenchRate) != 0 || core.setBlockCapacity(kReverbBenchBlock) != 0) {
        state.SkipWithError("the reverb core could not allocate its lines");
        return;
    }
    const ReverbBenchSettings settings;
    reverbBenchConfigure(core, settings);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> input(kReverbBenchBlock * kReverbBenchChannels);
    for (float& sample : input)
        sample = noise(random);
    OpenAlReverb reference;
    if (!reference.open(input, settings)) {
        state.SkipWithError(reference.failure);
        return;
    }
    std::vector<float> coreOut(input.size()), referenceOut(input.size());
    // The first blocks ramp the settings in on both sides.
    for (int32_t i = 0; i < 4; ++i) {
        core.process(input.data(), coreOut.data(), kReverbBenchChannels, kReverbBenchBlock, settings.dryGain,
                     0x3);
        reference.process(referenceOut.data());
    }
    double coreSeconds = 0.0, referenceSeconds = 0.0;
    for (auto _ : state) {
        const double t0 = reverbBenchCpuSeconds();
        core.process(input.data(), coreOut.data(), kReverbBenchChannels, kReverbBenchBlock, settings.dryGain,
                     0x3);
        const double t1 = reverbBenchCpuSeconds();
        reference.process(referenceOut.data());
        const double t2 = reverbBenchCpuSeconds();
        coreSeconds += t1 - t0;
        referenceSeconds += t2 - t1;
        benchmark::DoNotOptimize(coreOut.data());
        benchmark::DoNotOptimize(referenceOut.data());
    }
    const double audioSeconds = double(state.iterations()) * kReverbBenchBlock / kReverbBenchRate;
    state.counters["ratio_vs_openal"] = referenceSeconds / coreSeconds;
    state.counters["core_cpu_per_second"] = coreSeconds / audioSeconds;
    state.counters["openal_cpu_per_second"] = referenceSeconds / audioSeconds;
    state.counters["aim_at_least"] = 1.0;
    state.SetLabel("reference: OpenAL Soft's reverb effect on the same input; aim: ratio at least 1");
}
BENCHMARK(BM_ReverbAgainstOpenAlReverb)->Unit(benchmark::kMicrosecond);
#endif

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
