// The audio bindings through the real managed runtime, with the audio engine writing into a WAV file: a
// script plays, pauses, seeks and stops a source and sets its volume and pitch (the tone in the file is
// at the pitch's frequency and the volume's level); a script's audio-filter method scales the samples that
// pass; a dead source raises the null-reference error; the clip's SetData raises its argument errors.
#include "../../audio-engine/WavAnalysis.h"

#include "audio/AudioClipAsset.h"
#include "audio/AudioFilterComponents.h"
#include "audio/AudioListenerComponent.h"
#include "audio/AudioManager.h"
#include "audio/AudioModule.h"
#include "audio/AudioSourceComponent.h"
#include "audio/ReverbZoneComponent.h"
#include "core/cmdline/CommandLine.h"
#include "scripting/bindings/BindingFramework.h"

#include "scripting/ScriptComponentTestWorld.h"

#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

namespace vireo {

namespace {

std::vector<uint8_t> audioBindingsSine(double frequency, double amplitude, uint32_t frames) {
    std::vector<uint8_t> image(kWavHeaderBytes + frames * 2);
    buildWavHeader(image.data(), frames * 2, 1, 48000, 16);
    for (uint32_t i = 0; i < frames; ++i) {
        const auto value = static_cast<int16_t>(
            std::lround(amplitude * 32767.0 * std::sin(2.0 * M_PI * frequency * i / 48000.0)));
        image[kWavHeaderBytes + 2 * i] = static_cast<uint8_t>(value & 0xff);
        image[kWavHeaderBytes + 2 * i + 1] = static_cast<uint8_t>((value >> 8) & 0xff);
    }
    return image;
}

} // namespace

class AudioBindingsTest : public ScriptComponentTestWorld {
protected:
    void SetUp() override {
        outputPath = testing::TempDir() + "vireo_audio_bindings_" + std::to_string(getpid()) + "_" +
                     testing::UnitTest::GetInstance()->current_test_info()->name() + ".wav";
        arguments = {"audio-bindings-test", "-audio-output-file", outputPath.c_str()};
        parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
        registerScriptAssets = [] {
            registerScriptAssetClass();
            static const bool recorded = [] {
                registerAudioClasses(nullptr);
                return true;
            }();
            (void)recorded;
        };
        ScriptComponentTestWorld::SetUp();
        registerScriptAssets = registerScriptAssetClass;
        registerAllScriptBindings();
        manager = static_cast<AudioManager*>(
            produceObject(AudioManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        manager->reset();
        setManagerInTable(kManagerSlotAudio, manager);
        manager->awake(0);
        ASSERT_NE(manager->system, nullptr);
    }
    void TearDown() override {
        manager->closeEngine();
        ScriptComponentTestWorld::TearDown();
        setManagerInTable(kManagerSlotAudio, nullptr);
        parseCommandLine(0, nullptr);
        std::remove(outputPath.c_str());
    }

    static std::string audioProbe(const char* method, void** arguments, int32_t count) {
        return scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("AudioBindingProbes", method, count), arguments));
    }

    template <typename T> T* addComponent(Entity* entity) {
        auto* component = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        component->reset();
        entity->attachComponent(component);
        return component;
    }
    AudioClipAsset* makeClip(double frequency) {
        const std::vector<uint8_t> image = audioBindingsSine(frequency, 0.5, 48000);
        auto* clip = static_cast<AudioClipAsset*>(
            produceObject(AudioClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        clip->reset();
        clip->setFromMemory(image.data(), static_cast<uint32_t>(image.size()), false, false,
                            kClipLoadDecompress, false, kSoundTypeWav, kSampleFormatPcm16);
        return clip;
    }
    // Mixes count blocks; the first frame of the first.
    uint32_t mix(int32_t count) {
        const uint32_t first = static_cast<uint32_t>(manager->readDspClock());
        for (int32_t i = 0; i < count; ++i) {
            manager->update();
        }
        return first;
    }

    std::string outputPath;
    std::vector<const char*> arguments;
    AudioManager* manager = nullptr;
};

TEST_F(AudioBindingsTest, AScriptPlaysPausesSeeksAndStopsASourceWithItsVolumeAndPitch) {
    Entity* listenerEntity = makeEntity();
    addComponent<AudioListenerComponent>(listenerEntity);
    Entity* entity = makeEntity();
    auto* source = addComponent<AudioSourceComponent>(entity);
    source->setStartOnEnable(false);
    AudioClipAsset* clip = makeClip(300.0);
    void* probeArguments[] = {bindingWrapperResult(source), bindingWrapperResult(clip)};
    // The volume setter keeps 7 at 1; the pitch stays 2.
    EXPECT_EQ(audioProbe("Playback", probeArguments, 2), "True False 12000 True 1 2 48000");
    EXPECT_EQ(source->getClip(), clip);
    source->setVolume(0.5f);
    mix(4);
    const uint32_t playing = mix(20);
    void* sourceArgument[] = {bindingWrapperResult(source)};
    audioProbe("Stop", sourceArgument, 1);
    EXPECT_EQ(audioProbe("IsPlaying", sourceArgument, 1), "False");
    mix(4);
    const uint32_t stopped = mix(10);
    manager->closeEngine();
    // Pitch 2 plays the 300 Hz clip at 600 Hz; volume 0.5 halves its 0.5 amplitude (less the pan law).
    const test::WaveMeasure tone = test::waveMeasure(outputPath, playing, 9600, 0, 600.0, 500, 700);
    EXPECT_NEAR(tone.peakFrequency, 600.0, 1.0);
    EXPECT_GT(tone.amplitude, 0.1);
    EXPECT_LT(tone.amplitude, 0.26);
    EXPECT_LT(test::soxStat(outputPath, stopped, 8192, 1).maximum, 1e-6);
}

TEST_F(AudioBindingsTest, AScriptsAudioFilterMethodChangesTheSamples) {
    addComponent<AudioListenerComponent>(makeEntity());
    Entity* plainEntity = makeEntity();
    auto* plain = addComponent<AudioSourceComponent>(plainEntity);
    plain->setStartOnEnable(false);
    plain->setClip(makeClip(400.0));
    plain->setLooping(true);
    plain->play(0.0);
    mix(4);
    const uint32_t unfiltered = mix(20);
    plain->stop(true);

    Entity* filteredEntity = makeEntity();
    auto* filtered = addComponent<AudioSourceComponent>(filteredEntity);
    filtered->setStartOnEnable(false);
    addScript(filteredEntity, "QuarterVolumeFilter");
    filtered->setClip(makeClip(400.0));
    filtered->setLooping(true);
    filtered->play(0.0);
    mix(4);
    const uint32_t quartered = mix(20);
    manager->closeEngine();
    EXPECT_NE(scriptingTestText(
                  scriptingTestInvoke(scriptingTestMethod("QuarterVolumeFilter", "BlockCount", 0), nullptr)),
              "0");
    const double before = test::waveMeasure(outputPath, unfiltered, 9600, 0, 400.0, 1, 0).amplitude;
    const double after = test::waveMeasure(outputPath, quartered, 9600, 0, 400.0, 1, 0).amplitude;
    ASSERT_GT(before, 0.1);
    EXPECT_NEAR(after / before, 0.25, 0.02);
}

TEST_F(AudioBindingsTest, AClipTheScriptMakesPlaysTheScriptsSamplesAsAStreamAndAsASample) {
    addComponent<AudioListenerComponent>(makeEntity());
    std::vector<uint32_t> phases;
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(stream ? "stream" : "sample");
        auto* source = addComponent<AudioSourceComponent>(makeEntity());
        source->setStartOnEnable(false);
        uint8_t streamArgument = stream ? 1 : 0;
        void* arguments[] = {bindingWrapperResult(source), &streamArgument};
        EXPECT_EQ(audioProbe("PlayScriptTone", arguments, 2), "1 48000 48000");
        auto* clip = static_cast<AudioClipAsset*>(source->getClip());
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->isScriptGenerated);
        EXPECT_EQ(clip->isStream(), stream);
        ASSERT_NE(clip->sound, nullptr);
        mix(4);
        phases.push_back(mix(20));
        source->stop(true);
        mix(2);
    }
    manager->closeEngine();
    // The engine's file holds the script's tone from both clips.
    for (const uint32_t phase : phases) {
        const test::WaveMeasure tone = test::waveMeasure(outputPath, phase, 9600, 0, 500.0, 400, 600);
        EXPECT_NEAR(tone.peakFrequency, 500.0, 1.0) << phase;
        EXPECT_GT(tone.amplitude, 0.2) << phase;
    }
}

TEST_F(AudioBindingsTest, ADeadSourceRaisesAndSetDataRaisesItsArgumentErrors) {
    Entity* entity = makeEntity();
    auto* source = addComponent<AudioSourceComponent>(entity);
    ManagedObject* wrapper = bindingWrapperResult(source);
    destroyObject(source);
    void* deadArgument[] = {wrapper};
    EXPECT_EQ(audioProbe("DeadSource", deadArgument, 1), "null reference");
    AudioClipAsset* clip = makeClip(400.0);
    void* clipArgument[] = {bindingWrapperResult(clip)};
    EXPECT_EQ(audioProbe("SetDataErrors", clipArgument, 1), "argument argument argument");
}

TEST_F(AudioBindingsTest, SettingsAreClampedConvertedOrStoredAsTheirThunksSay) {
    Entity* entity = makeEntity();
    auto* zone = addComponent<ReverbZoneComponent>(entity);
    auto* echo = addComponent<EchoFilterComponent>(entity);
    auto* source = addComponent<AudioSourceComponent>(entity);
    void* probeArguments[] = {bindingWrapperResult(zone), bindingWrapperResult(echo),
                              bindingWrapperResult(source)};
    // The block length is kept within 64..4096 (the engine restarts with it); the zone's reflections delay
    // passes through a whole number both ways, its reverb delay only when read; the room level is clamped
    // to 0; the echo's delay is truncated; the update mode is stored as given; the spread reads back.
    EXPECT_EQ(audioProbe("Settings", probeArguments, 3), "64 4096 0 0 0 250 7 90");
    EXPECT_EQ(zone->reverbDelay, 0.05f);
    EXPECT_EQ(echo->delay, 250u);
    EXPECT_TRUE(manager->engineOpen);
}

} // namespace vireo
