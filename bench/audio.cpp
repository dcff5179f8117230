// The audio components' per-frame work for 256 playing 3D sources around a listener (the mixer excluded):
// each frame the listener's hand-off and every source's update (position, velocity, cone, the curves'
// values for the listener's distance handed to its engine channel) and the source's distance attenuation
// as the engine's rolloff callback asks for it; against a hand-written loop over plain arrays that
// computes the same attenuation (logarithmic, near distance over distance) and the same pan (the direction
// to the source on the listener's right axis) in the same run. Counters: "engine_ns" and "reference_ns"
// per source and frame, "ratio" = engine / reference.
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

double audioBenchSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

Vector3 audioBenchPosition(int32_t index) {
    const float angle = 0.0245437f * static_cast<float>(index);
    const float radius = 2.0f + static_cast<float>(index % 16);
    return Vector3{radius * std::cos(angle), static_cast<float>(index % 5) - 2.0f, radius * std::sin(angle)};
}

float audioBenchRolloff(AudioEngineChannel*, AudioEngineChannelHandle handle, float distance) {
    return sourceAttenuationCallback(handle, distance);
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
            nullptr);
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        time->activeClock.deltaTime = kAudioBenchStep;
        setGameRunning(true);
        manager = static_cast<AudioManager*>(
            produceObject(AudioManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        setManagerInTable(kManagerSlotAudio, manager);
        startEngine();
        Entity* listenerEntity = makeEntity(Vector3{0.0f, 0.0f, 0.0f});
        listener = produceComponent<AudioListenerComponent>(listenerEntity);
        std::vector<uint8_t> image(kWavHeaderBytes + 4800 * 2, 0);
        buildWavHeader(image.data(), 4800 * 2, 1, 48000, 16);
        clip = static_cast<AudioClipAsset*>(
            produceObject(AudioClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        clip->reset();
        clip->setFromMemory(image.data(), static_cast<uint32_t>(image.size()), true, false,
                            kClipLoadDecompress, false, kSoundTypeWav, kSampleFormatPcm16);
        for (int32_t i = 0; i < kAudioBenchSources; ++i) {
            auto* source = produceComponent<AudioSourceComponent>(makeEntity(audioBenchPosition(i)));
            source->setStartOnEnable(false);
            source->setClip(clip);
            source->setLooping(true);
            source->play(0.0);
            sources.push_back(source);
        }
        manager->update();
    }
    ~AudioBenchWorld() {
        manager->closeEngine();
        setGameRunning(false);
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotAudio, nullptr);
        });
    }

    // One frame of the components' work; the sum of the attenuations keeps it from being optimised away.
    float frame() {
        listener->frameUpdate();
        float sum = 0.0f;
        const Vector3 listenerPosition = listener->lastPosition;
        for (AudioSourceComponent* source : sources) {
            source->frameUpdate();
            const float distance = lengthVector3(source->lastPosition - listenerPosition);
            sum += audioBenchRolloff(nullptr, source->channel, distance);
        }
        return sum;
    }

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
    static Entity* makeEntity(const Vector3& position) {
        auto* entity =
            static_cast<Entity*>(produceObject(Entity::kClassId, 0, kMemLabelObject, kCreateRegistered));
        entity->reset();
        auto* transform = static_cast<Transform*>(
            produceObject(Transform::kClassId, 0, kMemLabelObject, kCreateRegistered));
        transform->reset();
        entity->attachComponent(transform);
        transform->setWorldPosition(position);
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
};

// The same positions in plain arrays: per source its position and last position, the listener's position
// and right axis; per frame the velocity, the distance, the logarithmic attenuation and the pan.
struct AudioBenchReference {
    AudioBenchReference() {
        for (int32_t i = 0; i < kAudioBenchSources; ++i) {
            const Vector3 p = audioBenchPosition(i);
            x.push_back(p.x);
            y.push_back(p.y);
            z.push_back(p.z);
        }
        lastX = x;
        lastY = y;
        lastZ = z;
        velocity.assign(static_cast<size_t>(kAudioBenchSources) * 3, 0.0f);
        gain.assign(kAudioBenchSources, 0.0f);
        pan.assign(kAudioBenchSources, 0.0f);
    }
    float frame() {
        const float inverseStep = 1.0f / kAudioBenchStep;
        float sum = 0.0f;
        for (size_t i = 0; i < x.size(); ++i) {
            velocity[3 * i] = (x[i] - lastX[i]) * inverseStep;
            velocity[3 * i + 1] = (y[i] - lastY[i]) * inverseStep;
            velocity[3 * i + 2] = (z[i] - lastZ[i]) * inverseStep;
            lastX[i] = x[i];
            lastY[i] = y[i];
            lastZ[i] = z[i];
            const float dx = x[i] - listenerX, dy = y[i] - listenerY, dz = z[i] - listenerZ;
            const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
            gain[i] = nearDistance / std::max(distance, nearDistance);
            pan[i] = distance > 0.0f ? (dx * rightX + dy * rightY + dz * rightZ) / distance : 0.0f;
            sum += gain[i] + pan[i];
        }
        return sum;
    }
    std::vector<float> x, y, z, lastX, lastY, lastZ, velocity, gain, pan;
    float listenerX = 0.0f, listenerY = 0.0f, listenerZ = 0.0f;
    float rightX = 1.0f, rightY = 0.0f, rightZ = 0.0f;
    float nearDistance = 1.0f;
};

} // namespace

void BM_AudioSourcesPerFrameAgainstPlainLoop(benchmark::State& state) {
    AudioBenchWorld world;
    AudioBenchReference reference;
    if (world.playingCount() != kAudioBenchSources) {
        state.SkipWithError("not every source has a channel");
        return;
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
}
BENCHMARK(BM_AudioSourcesPerFrameAgainstPlainLoop)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace vireo

BENCHMARK_MAIN();
