#pragma once
// The world the audio component tests run in: the entity world with the audio classes and a time manager,
// an audio manager whose engine writes its mix into a scratch WAV file (the command-line option of a run
// without a sound device), and helpers for entities, clips made from generated WAV images, and frames.
// Each manager update mixes one block into the file; finishing closes the engine, which completes the file.

#include "../audio-engine/WavAnalysis.h"
#include "../support/EntityTestWorld.h"

#include "audio/AudioClipAsset.h"
#include "audio/AudioFilterComponents.h"
#include "audio/AudioListenerComponent.h"
#include "audio/AudioManager.h"
#include "audio/AudioModule.h"
#include "audio/AudioSourceComponent.h"
#include "audio/ReverbZoneComponent.h"
#include "core/cmdline/CommandLine.h"
#include "core/memory/MemoryLabel.h"
#include "world/TimeManager.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <unistd.h>
#include <vector>

namespace vireo::test {

inline constexpr int32_t kAudioTestRate = 48000;
inline constexpr double kPi = 3.14159265358979323846;

// A mono 16-bit WAV image of a sine (amplitude of full scale) of the given length.
inline std::vector<uint8_t> sineWavImage(double frequency, double amplitude, double seconds,
                                         int32_t rate = kAudioTestRate) {
    const uint32_t frames = static_cast<uint32_t>(seconds * rate);
    std::vector<uint8_t> image(kWavHeaderBytes + frames * 2);
    buildWavHeader(image.data(), frames * 2, 1, rate, 16);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto value = static_cast<int16_t>(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * kPi * frequency * i / rate)));
        image[kWavHeaderBytes + 2 * i] = static_cast<uint8_t>(value & 0xff);
        image[kWavHeaderBytes + 2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xff);
    }
    return image;
}

// A mono 16-bit WAV image of the sum of equal sines (each of the amplitude) of the given length.
inline std::vector<uint8_t> chordWavImage(const std::vector<double>& frequencies, double amplitude,
                                          double seconds) {
    const uint32_t frames = static_cast<uint32_t>(seconds * kAudioTestRate);
    std::vector<uint8_t> image(kWavHeaderBytes + frames * 2);
    buildWavHeader(image.data(), frames * 2, 1, kAudioTestRate, 16);
    for (uint32_t i = 0; i < frames; ++i) {
        double sum = 0.0;
        for (double f : frequencies) {
            sum += amplitude * std::sin(2.0 * kPi * f * i / kAudioTestRate);
        }
        const auto value = static_cast<int16_t>(std::lround(sum * 32767.0));
        image[kWavHeaderBytes + 2 * i] = static_cast<uint8_t>(value & 0xff);
        image[kWavHeaderBytes + 2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xff);
    }
    return image;
}

class AudioTestWorld : public testing::Test {
protected:
    void SetUp() override {
        outputPath = testing::TempDir() + "vireo_audio_components_" + std::to_string(getpid()) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
        arguments = {"audio-test", "-audio-output-file", outputPath.c_str()};
        parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
        startEntityTestWorld(
            [] {
                registerTimeManagerClass();
                // The class callback rows outlive the registry: recorded once, they run for every test.
                static const bool recorded = [] {
                    registerAudioClasses(nullptr);
                    return true;
                }();
                (void)recorded;
            },
            [] {
                registerAudioSourceMessageHandler();
                registerAudioListenerMessageHandler();
            });
        time = static_cast<TimeManager*>(
            produceObject(TimeManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        setManagerInTable(kManagerSlotTime, time);
        time->fixedClock.deltaTime = kFrameStep;
        time->activeClock.deltaTime = kFrameStep;
        setGameRunning(true);
        manager = static_cast<AudioManager*>(
            produceObject(AudioManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        setManagerInTable(kManagerSlotAudio, manager);
    }
    void TearDown() override {
        // The engine lets go of the components before they are deleted in no particular order.
        finish();
        setGameRunning(false);
        stopEntityTestWorld([] {
            setManagerInTable(kManagerSlotTime, nullptr);
            setManagerInTable(kManagerSlotAudio, nullptr);
        });
        parseCommandLine(0, nullptr);
        std::remove(outputPath.c_str());
    }

    // Starts the engine on the WAV writer.
    void startAudio() {
        manager->awake(0);
        ASSERT_NE(manager->system, nullptr);
    }

    static Entity* makeEntity(const Vector3& position = {0.0f, 0.0f, 0.0f}) {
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
    template <typename T> static T* addComponent(Entity* entity) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        return component;
    }

    static AudioClipAsset* makeClip(const std::vector<uint8_t>& image, int32_t soundType, bool threeD) {
        auto* clip = static_cast<AudioClipAsset*>(
            produceObject(AudioClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        clip->reset();
        clip->setFromMemory(image.data(), static_cast<uint32_t>(image.size()), threeD, false,
                            kClipLoadDecompress, false, soundType, kSampleFormatPcm16);
        return clip;
    }

    // A listener at the origin facing +z and a playing looping source of the clip at position.
    AudioSourceComponent* playingSource(AudioClipAsset* clip, const Vector3& position) {
        Entity* entity = makeEntity(position);
        auto* source = addComponent<AudioSourceComponent>(entity);
        source->setStartOnEnable(false);
        source->setClip(clip);
        source->setLooping(true);
        source->play(0.0);
        return source;
    }
    AudioListenerComponent* addListener(const Vector3& position = {0.0f, 0.0f, 0.0f}) {
        return addComponent<AudioListenerComponent>(makeEntity(position));
    }

    // Mixes count blocks; returns the first frame of the first block mixed.
    uint32_t frames(int32_t count) {
        const uint32_t first = mixedFrames();
        for (int32_t i = 0; i < count; ++i) {
            manager->update();
        }
        return first;
    }
    static void moveTo(Component* component, const Vector3& position) {
        static_cast<Transform*>(component->getEntity()->getTransform())->setWorldPosition(position);
    }
    uint32_t mixedFrames() { return static_cast<uint32_t>(manager->readDspClock()); }
    // Closes the engine: the WAV file is complete afterwards.
    void finish() { manager->closeEngine(); }

    static constexpr float kFrameStep = 0.02f;
    std::string outputPath;
    std::vector<const char*> arguments;
    TimeManager* time = nullptr;
    AudioManager* manager = nullptr;
};

} // namespace vireo::test
