// The audio engine's mixer: voices mixed per second of processor time at 48 kHz stereo with resampling
// (44.1 kHz mono 16-bit sources, linear interpolation, each voice panned), through the engine's own units,
// links and SSE kernels, against a plain scalar mix-and-resample loop over the same sources in the same
// run (counter "ratio" = engine voices per second / scalar voices per second); and the number of voices one
// core sustains in real time (counter "realtime_voices": voice-seconds mixed per processor second, which is
// also the voices mixed per second of processor time). Argument "wide" 0 keeps the engine to its SSE
// kernels, 1 lets it take the AVX2 ones where the processor has them. BM_MixKernel times the engine's
// resample-and-mix kernel alone on the same sources (read where they lie, as the engine reads an in-memory
// sound) against the same scalar loop, which shows what the per-voice work around the kernel costs.
// BM_MixerVoicesOpenAl mixes the same voices on OpenAL Soft's loopback device as the reference a user would
// pick (float stereo at 48 kHz rendered on the calling thread, its linear resampler chosen for every
// source, each source placed at its voice's pan, no distance model, limiter, HRTF or effect sends); it is
// built where OpenAL Soft is installed (./build.sh bench installs it). The plain scalar rows are plain rows
// and carry no aim; the OpenAL Soft rows aim at mixing at least as many voices in real time as OpenAL Soft
// (ratio at least 1, counter aim_at_least); each label says which. BM_MixerVoiceGrowth prints the SSE path's
// time per voice at 64, 256 and 1,024 voices, its growth over the sizes (aim at most 1.3) and OpenAL Soft's.
// Both sides are built with the release build's flags (CMAKE_CXX_FLAGS_RELEASE in cmake/Toolchain.cmake:
// -O2 with no -march, so the baseline x86-64 instruction set; the engine's kernels choose their own SSE
// and AVX2 forms at run time).
#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/MixKernels.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <memory>
#include <vector>

#if VIREO_BENCH_OPENAL
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstring>
#endif

namespace vireo {
namespace {

constexpr int32_t kMixerBenchRate = 48000;
constexpr int32_t kMixerBenchSourceRate = 44100;
constexpr uint32_t kMixerBenchBlock = 1024;
constexpr uint32_t kMixerBenchSourceFrames = 44100;

double mixerBenchCpuSeconds() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

std::vector<int16_t> mixerBenchSource(int32_t voice) {
    std::vector<int16_t> samples(kMixerBenchSourceFrames);
    double frequency = 220.0 + 7.0 * voice;
    for (uint32_t i = 0; i < kMixerBenchSourceFrames; ++i)
        samples[i] = int16_t(3000.0 * std::sin(2.0 * M_PI * frequency * i / kMixerBenchSourceRate));
    return samples;
}

// The voices and the output block of the two plain mixers below.
struct MixerBenchVoiceSet {
    struct Voice {
        const int16_t* samples;
        uint64_t position;
        float left, right;
    };
    std::vector<Voice> voices;
    std::vector<float> out = std::vector<float>(kMixerBenchBlock * 2);
    uint64_t step = uint64_t(double(kMixerBenchSourceRate) / kMixerBenchRate * 4294967296.0);
};

// The reference: for every voice and frame, linear interpolation of the source and a multiply-add into
// both channels; the loop's own position in 32.32 fixed point, wrapped back by the loop's length when it
// passes the last frame (as the engine's loop does, once per loop rather than a division per frame), as
// plain as it can be written. It is compiled with the release build's own flags (-O2, no vector flags):
// the compiler leaves this loop scalar (the gathered source frames and the wrap test are beyond its cheap
// vectoriser; the disassembly holds single-lane multiply-adds only), so it is what a plain loop gives.
struct ScalarMixer : MixerBenchVoiceSet {
    void mixBlock() {
        std::fill(out.begin(), out.end(), 0.0f);
        for (Voice& voice : voices) {
            for (uint32_t f = 0; f < kMixerBenchBlock; ++f) {
                uint32_t frame = uint32_t(voice.position >> 32);
                float t = float(uint32_t(voice.position)) * (1.0f / 4294967296.0f);
                float a = voice.samples[frame] * (1.0f / 32768.0f);
                float b = voice.samples[frame + 1] * (1.0f / 32768.0f);
                float value = a + (b - a) * t;
                out[f * 2] += value * voice.left;
                out[f * 2 + 1] += value * voice.right;
                voice.position += step;
                if ((voice.position >> 32) >= kMixerBenchSourceFrames - 1)
                    voice.position -= uint64_t(kMixerBenchSourceFrames - 1) << 32;
            }
        }
    }
};

struct EngineMixer {
    AudioEngineSystem* system = nullptr;
    std::vector<AudioEngineSound*> sounds;
    std::vector<float> out = std::vector<float>(kMixerBenchBlock * 2);

    explicit EngineMixer(int32_t voices, const std::vector<std::vector<int16_t>>& sources) {
        audioEngineCreateSystem(&system);
        AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate);
        AudioEngineSystem::setMixFormat(system, kMixerBenchRate, kSampleFormatFloat, 2, 2, 1);
        AudioEngineSystem::setMixBlock(system, kMixerBenchBlock, 4);
        system->softwareChannelCount = voices;
        AudioEngineSystem::init(system, voices, 0, nullptr);
        for (int32_t v = 0; v < voices; ++v) {
            AudioSoundCreateInfo info;
            info.length = kMixerBenchSourceFrames * 2;
            info.channels = 1;
            info.defaultFrequency = kMixerBenchSourceRate;
            info.format = kSampleFormatPcm16;
            AudioEngineSound* sound = nullptr;
            AudioEngineSystem::createSound(system, sources[size_t(v)].data(),
                                           kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal,
                                           &info, &sound);
            sounds.push_back(sound);
            AudioEngineChannelHandle handle = 0;
            AudioEngineSystem::launchSound(system, -1, sound, false, &handle);
            AudioEngineChannel::setPan(handle, float(v % 5) * 0.5f - 1.0f);
        }
        // The first blocks run the queued connections and the level ramps.
        for (int32_t i = 0; i < 4; ++i)
            mixBlock();
    }
    ~EngineMixer() {
        for (AudioEngineSound* sound : sounds)
            AudioEngineSound::release(sound);
        AudioEngineSystem::release(system);
    }
    void mixBlock() { system->output->mix(out.data(), kMixerBenchBlock); }
};

// Each voice's block through the engine's kernel, straight from its source's samples.
struct KernelMixer : MixerBenchVoiceSet {
    void mixBlock() {
        std::fill(out.begin(), out.end(), 0.0f);
        for (Voice& voice : voices) {
            resampleLinearMixStereo(out.data(), kMixerBenchBlock, voice.samples, kSampleFormatPcm16, 1,
                                    &voice.position, step, voice.left, voice.right);
            // A block reads fewer source frames than it makes (the step is below one), so a voice goes
            // back by this loop's length before its next block could pass the source's last frame.
            constexpr uint32_t kLoopFrames = kMixerBenchSourceFrames - 1 - kMixerBenchBlock;
            if ((voice.position >> 32) >= kLoopFrames)
                voice.position -= uint64_t(kLoopFrames) << 32;
        }
    }
};

// The scalar loop's voices and the levels the engine's pan gives them.
void mixerBenchScalarVoices(ScalarMixer& scalar, const std::vector<std::vector<int16_t>>& sources) {
    for (size_t v = 0; v < sources.size(); ++v) {
        float pan = float(v % 5) * 0.5f - 1.0f, b = (pan + 1.0f) * 0.5f;
        scalar.voices.push_back({sources[v].data(), 0, std::sqrt(1.0f - b), std::sqrt(b)});
    }
}

std::vector<std::vector<int16_t>> mixerBenchSources(int32_t voices) {
    std::vector<std::vector<int16_t>> sources;
    for (int32_t v = 0; v < voices; ++v)
        sources.push_back(mixerBenchSource(v));
    return sources;
}

// Mixes a block on each side per iteration, timing each in processor seconds: "ratio" is the reference's
// time over the mixer's, "realtime_voices" and "<reference>_realtime_voices" the voice-seconds each mixes
// per processor second.
template <typename Mixer, typename Reference>
void mixerBenchCompare(benchmark::State& state, int32_t voices, Mixer& mixer, Reference& scalar,
                       const char* referenceCounter = "scalar_realtime_voices") {
    double mixerSeconds = 0.0, scalarSeconds = 0.0;
    for (auto _ : state) {
        double t0 = mixerBenchCpuSeconds();
        mixer.mixBlock();
        double t1 = mixerBenchCpuSeconds();
        scalar.mixBlock();
        double t2 = mixerBenchCpuSeconds();
        mixerSeconds += t1 - t0;
        scalarSeconds += t2 - t1;
        benchmark::DoNotOptimize(mixer.out.data());
        benchmark::DoNotOptimize(scalar.out.data());
    }
    const double voiceSeconds = double(state.iterations()) * voices * kMixerBenchBlock / kMixerBenchRate;
    state.counters["ratio"] = scalarSeconds / mixerSeconds;
    state.counters["realtime_voices"] = voiceSeconds / mixerSeconds;
    state.counters[referenceCounter] = voiceSeconds / scalarSeconds;
}

void BM_MixKernel(benchmark::State& state) {
    const int32_t voices = int32_t(state.range(0));
    audioSetAvx2Override(state.range(1) ? -1 : 0);
    const std::vector<std::vector<int16_t>> sources = mixerBenchSources(voices);
    ScalarMixer scalar;
    mixerBenchScalarVoices(scalar, sources);
    KernelMixer kernel;
    kernel.voices = scalar.voices;
    mixerBenchCompare(state, voices, kernel, scalar);
    state.SetLabel("reference: plain scalar mix and resample loop; a plain row, no aim");
    audioSetAvx2Override(-1);
}
BENCHMARK(BM_MixKernel)
    ->ArgNames({"voices", "wide"})
    ->ArgsProduct({{256}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

void BM_MixerVoices(benchmark::State& state) {
    const int32_t voices = int32_t(state.range(0));
    audioSetAvx2Override(state.range(1) ? -1 : 0);
    const std::vector<std::vector<int16_t>> sources = mixerBenchSources(voices);
    EngineMixer engine(voices, sources);
    ScalarMixer scalar;
    mixerBenchScalarVoices(scalar, sources);
    mixerBenchCompare(state, voices, engine, scalar);
    state.SetLabel("reference: plain scalar mix and resample loop; a plain row, no aim");
    audioSetAvx2Override(-1);
}
BENCHMARK(BM_MixerVoices)
    ->ArgNames({"voices", "wide"})
    ->ArgsProduct({{64, 256, 1024}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

#if VIREO_BENCH_OPENAL
// OpenAL Soft's loopback device with one looping source per voice over a buffer of the voice's samples.
struct OpenAlMixer {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::vector<ALuint> buffers, alSources;
    std::vector<float> out = std::vector<float>(kMixerBenchBlock * 2);
    LPALCRENDERSAMPLESSOFT renderSamples = nullptr;
    const char* failure = nullptr;

    // The resampler named "Linear" among the ones the library lists, or -1.
    static ALint linearResampler() {
        auto getStringi = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
        if (!getStringi)
            return -1;
        const ALint count = alGetInteger(AL_NUM_RESAMPLERS_SOFT);
        for (ALint i = 0; i < count; ++i)
            if (const ALchar* name = getStringi(AL_RESAMPLER_NAME_SOFT, i);
                name && std::strcmp(name, "Linear") == 0)
                return i;
        return -1;
    }

    bool open(int32_t voices, const std::vector<std::vector<int16_t>>& sources) {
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
                                     kMixerBenchRate,
                                     ALC_MONO_SOURCES,
                                     voices,
                                     ALC_STEREO_SOURCES,
                                     0,
                                     ALC_MAX_AUXILIARY_SENDS,
                                     0,
                                     ALC_HRTF_SOFT,
                                     ALC_FALSE,
                                     ALC_OUTPUT_LIMITER_SOFT,
                                     ALC_FALSE,
                                     0};
        context = alcCreateContext(device, attributes);
        if (!context || !alcMakeContextCurrent(context)) {
            failure = "OpenAL Soft's loopback context could not be made";
            return false;
        }
        if (!alIsExtensionPresent("AL_SOFT_source_resampler")) {
            failure = "OpenAL Soft cannot choose a source's resampler";
            return false;
        }
        const ALint linear = linearResampler();
        if (linear < 0) {
            failure = "OpenAL Soft has no linear resampler";
            return false;
        }
        alDistanceModel(AL_NONE);
        return addVoices(voices, linear, sources);
    }

    bool addVoices(int32_t voices, ALint linear, const std::vector<std::vector<int16_t>>& sources) {
        buffers.resize(size_t(voices));
        alSources.resize(size_t(voices));
        alGenBuffers(voices, buffers.data());
        alGenSources(voices, alSources.data());
        if (alGetError() != AL_NO_ERROR) {
            failure = "OpenAL Soft would not make a source for every voice";
            return false;
        }
        for (int32_t v = 0; v < voices; ++v) {
            const ALuint buffer = buffers[size_t(v)], source = alSources[size_t(v)];
            alBufferData(buffer, AL_FORMAT_MONO16, sources[size_t(v)].data(),
                         ALsizei(kMixerBenchSourceFrames * sizeof(int16_t)), kMixerBenchSourceRate);
            alSourcei(source, AL_BUFFER, ALint(buffer));
            alSourcei(source, AL_LOOPING, AL_TRUE);
            alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, linear);
            // The voice's pan as a direction in the listener's front half: x the pan, at unit distance.
            const float pan = float(v % 5) * 0.5f - 1.0f;
            alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
            alSource3f(source, AL_POSITION, pan, 0.0f, -std::sqrt(1.0f - pan * pan));
        }
        alSourcePlayv(voices, alSources.data());
        if (alGetError() != AL_NO_ERROR) {
            failure = "OpenAL Soft could not play the voices";
            return false;
        }
        // The first blocks take the sources' settings in and ramp their gains.
        for (int32_t i = 0; i < 4; ++i)
            mixBlock();
        return true;
    }

    ~OpenAlMixer() {
        if (context) {
            if (!alSources.empty()) {
                alSourceStopv(ALsizei(alSources.size()), alSources.data());
                alDeleteSources(ALsizei(alSources.size()), alSources.data());
                alDeleteBuffers(ALsizei(buffers.size()), buffers.data());
            }
            alcMakeContextCurrent(nullptr);
            alcDestroyContext(context);
        }
        if (device)
            alcCloseDevice(device);
    }

    void mixBlock() { renderSamples(device, out.data(), ALCsizei(kMixerBenchBlock)); }
};

void BM_MixerVoicesOpenAl(benchmark::State& state) {
    const int32_t voices = int32_t(state.range(0));
    audioSetAvx2Override(state.range(1) ? -1 : 0);
    const std::vector<std::vector<int16_t>> sources = mixerBenchSources(voices);
    OpenAlMixer reference;
    if (!reference.open(voices, sources)) {
        state.SkipWithError(reference.failure);
        audioSetAvx2Override(-1);
        return;
    }
    EngineMixer engine(voices, sources);
    mixerBenchCompare(state, voices, engine, reference, "openal_realtime_voices");
    state.counters["aim_at_least"] = 1.0;
    state.SetLabel("reference: OpenAL Soft's loopback device, linear resampler; aim: at least its voices");
    audioSetAvx2Override(-1);
}
BENCHMARK(BM_MixerVoicesOpenAl)
    ->ArgNames({"voices", "wide"})
    ->ArgsProduct({{64, 256, 1024}, {1, 0}})
    ->Unit(benchmark::kMicrosecond);

// The most the engine's time per voice may grow from 64 voices to 1,024.
constexpr double kMixerBenchAimGrowth = 1.3;
constexpr int32_t kMixerBenchGrowthVoices[3] = {64, 256, 1024};
constexpr int kMixerBenchGrowthTurns = 3;

// Processor nanoseconds per voice and block over blocks mixed for at least 50 ms (after one block).
template <typename Mixer> double mixerBenchNsPerVoiceBlock(Mixer& mixer, int32_t voices) {
    mixer.mixBlock();
    const double start = mixerBenchCpuSeconds();
    int64_t blocks = 0;
    double elapsed = 0.0;
    do {
        mixer.mixBlock();
        benchmark::DoNotOptimize(mixer.out.data());
        ++blocks;
        elapsed = mixerBenchCpuSeconds() - start;
    } while (elapsed < 0.05);
    return elapsed * 1e9 / (double(blocks) * voices);
}

// The SSE path at 64, 256 and 1,024 voices and OpenAL Soft at the same, the sizes and sides taking turns:
// each one's median turn gives its time per voice, and the growth is the time per voice at 1,024 voices
// over that at 64.
void BM_MixerVoiceGrowth(benchmark::State& state) {
    audioSetAvx2Override(0);
    std::vector<std::vector<int16_t>> sources[3];
    std::vector<std::unique_ptr<EngineMixer>> engines;
    std::vector<std::unique_ptr<OpenAlMixer>> references;
    for (int k = 0; k < 3; ++k) {
        sources[k] = mixerBenchSources(kMixerBenchGrowthVoices[k]);
        references.push_back(std::make_unique<OpenAlMixer>());
        if (!references.back()->open(kMixerBenchGrowthVoices[k], sources[k])) {
            state.SkipWithError(references.back()->failure);
            audioSetAvx2Override(-1);
            return;
        }
        engines.push_back(std::make_unique<EngineMixer>(kMixerBenchGrowthVoices[k], sources[k]));
    }
    std::vector<double> engineNs[3], referenceNs[3];
    for (auto _ : state) {
        for (int turn = 0; turn < kMixerBenchGrowthTurns; ++turn) {
            for (int k = 0; k < 3; ++k) {
                engineNs[k].push_back(
                    mixerBenchNsPerVoiceBlock(*engines[size_t(k)], kMixerBenchGrowthVoices[k]));
                alcMakeContextCurrent(references[size_t(k)]->context);
                referenceNs[k].push_back(
                    mixerBenchNsPerVoiceBlock(*references[size_t(k)], kMixerBenchGrowthVoices[k]));
            }
        }
    }
    double engine[3], reference[3];
    for (int k = 0; k < 3; ++k) {
        std::sort(engineNs[k].begin(), engineNs[k].end());
        std::sort(referenceNs[k].begin(), referenceNs[k].end());
        engine[k] = engineNs[k][engineNs[k].size() / 2];
        reference[k] = referenceNs[k][referenceNs[k].size() / 2];
    }
    state.counters["ns_per_voice_block_64"] = engine[0];
    state.counters["ns_per_voice_block_256"] = engine[1];
    state.counters["ns_per_voice_block_1024"] = engine[2];
    state.counters["growth"] = engine[2] / engine[0];
    state.counters["openal_growth"] = reference[2] / reference[0];
    state.counters["ratio_vs_openal_1024"] = reference[2] / engine[2];
    state.counters["aim_growth"] = kMixerBenchAimGrowth;
    state.SetLabel("SSE path; ratio: OpenAL Soft's time over ours; aim: growth at most 1.3");
    audioSetAvx2Override(-1);
}
BENCHMARK(BM_MixerVoiceGrowth)->Iterations(1)->Unit(benchmark::kMillisecond);
#endif

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
