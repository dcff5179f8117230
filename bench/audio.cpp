// The audio components' per-frame work for 256 playing 3D sources around a listener (the mixer excluded):
// each frame the listener's hand-off and the manager's update of every source (position, velocity, the
// cone's axis from the entity's rotation, the curves' values for the listener's distance, read from the
// sources' packed frame state and handed to the engine's channels in one batch), then every channel's 3D
// values as the engine's update computes them: the distance attenuation through the rolloff callback, the
// cone's gain and the Doppler factor. Against a hand-written loop over plain arrays that does the same work
// in the same run: each source's play state, the velocity, the cone axis (the rotation applied to the forward
// axis, made when the rotation is set, as the engine's frame state takes it from the transform's change
// notice: no rotation changes in the run), the curves' values (single keys, read as they are), the
// logarithmic attenuation with the rolloff scale, the cone's gain from the cosine between the axis and the
// listener's direction (an angle only between the inner and outer cones), the Doppler factor, all written to
// one record per source. Counters: "engine_ns" and "reference_ns" per source and frame, "ratio" = engine /
// reference, and beside it "aim" (at most 2).
#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio/AudioClipAsset.h"
#include "audio/AudioListenerComponent.h"
#include "audio/AudioManager.h"
#include "audio/AudioModule.h"
#include "audio/AudioSourceComponent.h"
#include "core/objects/ClassRegistry.h"
#include "support/EntityTestWorld.h"
#include "world/TimeManager.h"
#include "world/Transform.h"
#include "world/entities/ManagerTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace vireo {
namespace {

constexpr int32_t kAudioBenchSources = 256;
constexpr int32_t kAudioBenchFramesPerPhase = 50;
constexpr float kAudioBenchStep = 0.02f;
constexpr float kRadiansPerDegree = 0.017453292f;
constexpr float kDegreesPerRadian = 57.29578f;

double audioBenchSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

constexpr float kAudioBenchRolloffScale = 1.5f;
// Every source's cone: full level within 90 degrees, a quarter beyond 240, so that the sources around the
// listener fall inside, between and outside.
constexpr float kAudioBenchConeInside = 90.0f;
constexpr float kAudioBenchConeOutside = 240.0f;
constexpr float kAudioBenchConeOutsideVolume = 0.25f;

Vector3 audioBenchPosition(int32_t index) {
    const float angle = 0.0245437f * static_cast<float>(index);
    const float radius = 2.0f + static_cast<float>(index % 16);
    return Vector3{radius * std::cos(angle), static_cast<float>(index % 5) - 2.0f, radius * std::sin(angle)};
}

// Each source turned about the vertical axis by its own angle, so that every cone axis differs.
Quaternion audioBenchRotation(int32_t index) {
    const float half = 0.5f * 0.0491f * static_cast<float>(index);
    return Quaternion{0.0f, std::sin(half), 0.0f, std::cos(half)};
}

float audioBenchRolloff(AudioEngineChannel* record, AudioEngineChannelHandle handle, float distance) {
    return sourceAttenuationOfChannel(record, handle, distance);
}

// The entity world with the audio classes, an audio manager over an engine of 256 channels on the silent
// output (the manager's own start-up opens 100), a listener at the origin and the playing sources.
class AudioBenchWorld {
public:
    AudioBenchWorld() {
        startEntityTestWorld(
            [] {
                registerTimeManagerClass();
                // The class callback rows outlive the registry: recorded once for every run.
                static const bool recorded = [] {
                    registerAudioClasses(nullptr);
                    return true;
                }();
                (void)recorded;
            },
            // The transforms' change notices reach the sources' frame state, as in the program.
            [] {
                registerAudioSourceMessageHandler();
                registerAudioListenerMessageHandler();
            });
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        time->activeClock.deltaTime = kAudioBenchStep;
        setGameRunning(true);
        manager = static_cast<AudioManager*>(
            produceObject(AudioManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        manager->rolloffScale = kAudioBenchRolloffScale;
        setManagerInTable(kManagerSlotAudio, manager);
        startEngine();
        Entity* listenerEntity = makeEntity(Vector3{0.0f, 0.0f, 0.0f}, kQuaternionIdentity);
        listener = produceComponent<AudioListenerComponent>(listenerEntity);
        std::vector<uint8_t> image(kWavHeaderBytes + 4800 * 2, 0);
        buildWavHeader(image.data(), 4800 * 2, 1, 48000, 16);
        clip = static_cast<AudioClipAsset*>(
            produceObject(AudioClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        clip->reset();
        clip->setFromMemory(image.data(), static_cast<uint32_t>(image.size()), true, false,
                            kClipLoadDecompress, false, kSoundTypeWav, kSampleFormatPcm16);
        for (int32_t i = 0; i < kAudioBenchSources; ++i) {
            auto* source = produceComponent<AudioSourceComponent>(
                makeEntity(audioBenchPosition(i), audioBenchRotation(i)));
            source->setStartOnEnable(false);
            source->setClip(clip);
            source->setLooping(true);
            source->setConeInsideAngle(kAudioBenchConeInside);
            source->setConeOutsideAngle(kAudioBenchConeOutside);
            source->setConeOutsideVolume(kAudioBenchConeOutsideVolume);
            source->play(0.0);
            sources.push_back(source);
        }
        manager->update();
        for (AudioSourceComponent* source : sources) {
            AudioEngineChannel* record = nullptr;
            AudioEngineChannel::validateHandle(source->channel, &record);
            records.push_back(record);
        }
    }
    ~AudioBenchWorld() {
        manager->closeEngine();
        setGameRunning(false);
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotAudio, nullptr);
        });
    }

    // One frame of the components' work, then each channel's 3D values as the engine's update computes
    // them (the attenuation through the rolloff callback, the cone and the Doppler factor); the sum keeps
    // it from being optimised away.
    float frame() {
        listener->frameUpdate();
        manager->updateSources(kAudioUpdateModeFrame);
        float sum = 0.0f;
        for (AudioEngineChannel* record : records) {
            record->compute3d();
            sum += record->distanceGain + record->coneGain + record->dopplerFactor;
        }
        return sum;
    }

    AudioSourceComponent* source(int32_t i) const { return sources[static_cast<size_t>(i)]; }
    AudioEngineChannel* record(int32_t i) const { return records[static_cast<size_t>(i)]; }
    int32_t playingCount() const {
        return static_cast<int32_t>(std::count_if(
            sources.begin(), sources.end(), [](const AudioSourceComponent* s) { return s->channel != 0; }));
    }

private:
    void startEngine() {
        AudioEngineSystem* system = nullptr;
        audioEngineCreateSystem(&system);
        AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentClock);
        AudioEngineSystem::init(system, kAudioBenchSources + 16, 0, nullptr);
        AudioEngineSystem::setAttenuationCallback(system, audioBenchRolloff);
        manager->system = system;
        manager->engineOpen = true;
        AudioEngineSystem::getRootGroup(system, &manager->masterGroup);
        AudioEngineSystem::createMixGroup(system, "effects", &manager->effectsGroup);
        AudioEngineSystem::createMixGroup(system, "effects volume", &manager->effectsVolumeGroup);
        AudioEngineSystem::createMixGroup(system, "bypass", &manager->bypassGroup);
        AudioEngineSystem::createMixGroup(system, "bypass volume", &manager->bypassVolumeGroup);
        AudioEngineChannelGroup::attachChild(manager->masterGroup, manager->effectsGroup);
        AudioEngineChannelGroup::attachChild(manager->effectsGroup, manager->effectsVolumeGroup);
        AudioEngineChannelGroup::attachChild(manager->masterGroup, manager->bypassGroup);
        AudioEngineChannelGroup::attachChild(manager->bypassGroup, manager->bypassVolumeGroup);
    }
    static Entity* makeEntity(const Vector3& position, const Quaternion& rotation) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        transform->setWorldPositionAndRotation(position, rotation);
        entity->activate();
        return entity;
    }
    template <typename T> static T* produceComponent(Entity* entity) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        return component;
    }

    TimeManager* time = nullptr;
    AudioManager* manager = nullptr;
    AudioListenerComponent* listener = nullptr;
    AudioClipAsset* clip = nullptr;
    std::vector<AudioSourceComponent*> sources;
    std::vector<AudioEngineChannel*> records;
};

// The same sources in plain arrays: per source its position, last position, cone axis, near and far
// distances, its curves' single keys, its cone (the cosines of the half angles kept beside the angles) and
// its play state; per frame, for a source that plays, the velocity, the distance, the curves' values, the
// logarithmic attenuation with the rolloff scale, the cone's gain and the Doppler factor, written to one
// record each with the position and the cone axis.
struct AudioBenchReference {
    struct Source {
        float position[3];
        float lastPosition[3];
        // The cone axis, made from the rotation when the rotation is set (as the engine's frame slot takes
        // it from the transform's change notice): none changes while the benchmark runs.
        float cone[3];
        float nearDistance, farDistance, levelKey, spreadKey;
        float coneInside, coneOutside, coneOutsideVolume, coneInsideCosine, coneOutsideCosine;
        // Whether the source's voice still plays (the engine asks every channel's play state).
        bool playing;
    };
    // The forward axis (0, 0, 1) rotated: v + 2w (u x v) + 2 u x (u x v), normalised.
    static void coneAxisOf(const Quaternion& q, float out[3]) {
        const float tx = 2.0f * q.y, ty = -2.0f * q.x;
        float cx = tx * q.w + q.y * 0.0f - q.z * ty;
        float cy = ty * q.w + q.z * tx - q.x * 0.0f;
        float cz = 1.0f + q.x * ty - q.y * tx;
        const float coneLength = std::sqrt(cx * cx + cy * cy + cz * cz);
        if (coneLength > 1.0e-5f) {
            cx /= coneLength, cy /= coneLength, cz /= coneLength;
        } else {
            cx = 0.0f, cy = 0.0f, cz = 1.0f;
        }
        out[0] = cx, out[1] = cy, out[2] = cz;
    }
    struct HandOff {
        float position[3], velocity[3], cone[3];
        float level, spread, gain, coneGain, doppler;
    };
    AudioBenchReference() {
        for (int32_t i = 0; i < kAudioBenchSources; ++i) {
            const Vector3 p = audioBenchPosition(i);
            const Quaternion q = audioBenchRotation(i);
            float cone[3];
            coneAxisOf(q, cone);
            sources.push_back(Source{{p.x, p.y, p.z},
                                     {p.x, p.y, p.z},
                                     {cone[0], cone[1], cone[2]},
                                     1.0f,
                                     kDefaultFarDistance,
                                     1.0f,
                                     0.0f,
                                     kAudioBenchConeInside,
                                     kAudioBenchConeOutside,
                                     kAudioBenchConeOutsideVolume,
                                     std::cos(kAudioBenchConeInside * 0.5f * kRadiansPerDegree),
                                     std::cos(kAudioBenchConeOutside * 0.5f * kRadiansPerDegree),
                                     true});
        }
        handOff.resize(sources.size());
    }
    float frame() {
        const float inverseStep = 1.0f / kAudioBenchStep;
        float sum = 0.0f;
        for (size_t i = 0; i < sources.size(); ++i) {
            Source& s = sources[i];
            if (!s.playing) {
                continue;
            }
            HandOff& out = handOff[i];
            for (int k = 0; k < 3; ++k) {
                out.position[k] = s.position[k];
                out.velocity[k] = (s.position[k] - s.lastPosition[k]) * inverseStep;
                s.lastPosition[k] = s.position[k];
            }
            const float cx = s.cone[0], cy = s.cone[1], cz = s.cone[2];
            out.cone[0] = cx, out.cone[1] = cy, out.cone[2] = cz;
            const float dx = s.position[0] - listenerX, dy = s.position[1] - listenerY,
                        dz = s.position[2] - listenerZ;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            out.level = s.levelKey;
            out.spread = s.spreadKey * 360.0f;
            float scaled = distance;
            if (scaled > s.nearDistance) {
                scaled = s.nearDistance + (scaled - s.nearDistance) * rolloffScale;
            }
            out.gain = std::clamp(s.nearDistance / std::max(scaled, 1.0e-6f), 0.0f, 1.0f);
            // The listener's direction seen from the source against the cone's axis.
            const float cosine = distance > 0.0f ? -(dx * cx + dy * cy + dz * cz) / distance : 1.0f;
            if (cosine > s.coneInsideCosine) {
                out.coneGain = 1.0f;
            } else if (cosine > s.coneOutsideCosine) {
                const float angle = 2.0f * std::acos(std::clamp(cosine, -1.0f, 1.0f)) * kDegreesPerRadian;
                const float t = (angle - s.coneInside) / (s.coneOutside - s.coneInside);
                out.coneGain = t * s.coneOutsideVolume + (1.0f - t);
            } else {
                out.coneGain = s.coneOutsideVolume;
            }
            // The speed towards the listener against the speed of sound.
            const float radial =
                distance > 0.0f
                    ? (dx * out.velocity[0] + dy * out.velocity[1] + dz * out.velocity[2]) / distance
                    : 0.0f;
            out.doppler = std::max((kSpeedOfSound - radial) / kSpeedOfSound, kMinDopplerFactor);
            sum += out.gain + out.coneGain + out.doppler + out.level + out.spread + out.cone[0];
        }
        return sum;
    }
    std::vector<Source> sources;
    std::vector<HandOff> handOff;
    float listenerX = 0.0f, listenerY = 0.0f, listenerZ = 0.0f;
    float rolloffScale = kAudioBenchRolloffScale;
};

} // namespace

void BM_AudioSourcesPerFrameAgainstPlainLoop(benchmark::State& state) {
    AudioBenchWorld world;
    AudioBenchReference reference;
    if (world.playingCount() != kAudioBenchSources) {
        state.SkipWithError("not every source has a channel");
        return;
    }
    // The same results before timing: the cone axis, the positional level, the attenuation, the cone's
    // gain and the Doppler factor.
    world.frame();
    reference.frame();
    for (int32_t i = 0; i < kAudioBenchSources; ++i) {
        const AudioEngineChannel* record = world.record(i);
        const AudioBenchReference::HandOff& expected = reference.handOff[static_cast<size_t>(i)];
        float error = std::fabs(record->distanceGain - expected.gain) +
                      std::fabs(record->coneGain - expected.coneGain) +
                      std::fabs(record->dopplerFactor - expected.doppler) +
                      std::fabs(record->positionalShare - expected.level);
        for (int k = 0; k < 3; ++k) {
            error += std::fabs(record->coneOrientation[k] - expected.cone[k]);
        }
        if (!(error < 1.0e-4f)) {
            state.SkipWithError("the engine's values differ from the reference's");
            return;
        }
    }
    double engineSeconds = 0.0, referenceSeconds = 0.0;
    float sink = 0.0f;
    for (auto _ : state) {
        double start = audioBenchSeconds();
        for (int32_t f = 0; f < kAudioBenchFramesPerPhase; ++f) {
            sink += world.frame();
        }
        engineSeconds += audioBenchSeconds() - start;
        start = audioBenchSeconds();
        for (int32_t f = 0; f < kAudioBenchFramesPerPhase; ++f) {
            sink += reference.frame();
        }
        referenceSeconds += audioBenchSeconds() - start;
    }
    benchmark::DoNotOptimize(sink);
    const double count =
        static_cast<double>(state.iterations()) * kAudioBenchFramesPerPhase * kAudioBenchSources;
    const double engineNs = engineSeconds * 1e9 / count;
    const double referenceNs = referenceSeconds * 1e9 / count;
    state.counters["engine_ns"] = engineNs;
    state.counters["reference_ns"] = referenceNs;
    state.counters["ratio"] = engineNs / referenceNs;
    // The most the engine's time over the loop's aims at.
    state.counters["aim"] = 2.0;
    state.SetLabel("reference: hand-written loop over plain arrays, the same rolloff, cone and Doppler");
}
BENCHMARK(BM_AudioSourcesPerFrameAgainstPlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace vireo

BENCHMARK_MAIN();
