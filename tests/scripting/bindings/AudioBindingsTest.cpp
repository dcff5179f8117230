// The audio bindings through the real managed runtime, with the audio engine writing into a WAV file: a
// script plays, pauses, seeks and stops a source and sets its volume and pitch (the tone in the file is
// at the pitch's frequency and the volume's level); a script's audio-filter method scales the samples that
// pass; a dead source raises the null-reference error; the clip's SetData raises its argument errors; a
// script reads and writes every parameter of the reverb filter and its unsent level (each stored as given
// and sent to its engine parameter, the unsent level to none); a scripted filter destroyed while the mixing
// thread runs it.
#include "../../audio-engine/WavAnalysis.h"

#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/DspUnit.h"
#include "audio/AudioClipAsset.h"
#include "audio/AudioFilterComponents.h"
#include "audio/AudioListenerComponent.h"
#include "audio/AudioManager.h"
#include "audio/AudioModule.h"
#include "audio/AudioSourceComponent.h"
#include "audio/ReverbZoneComponent.h"
#include "core/cmdline/CommandLine.h"
#include "core/threads/Thread.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ContentRequests.h"
#include "support/ReportCapture.h"
#include "support/TestAlsaCapture.h"
#include "world/components/ObjectDestruction.h"

#include "scripting/ScriptComponentTestWorld.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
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
        arguments = {"audio-bindings-test"};
        if (writeOutputFile) {
            arguments.push_back("-audio-output-file");
            arguments.push_back(outputPath.c_str());
        }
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
    // A float property of the object written by a script, and read back as the script sees it.
    static float setFloatProperty(Object* target, const char* name, float value) {
        void* arguments[] = {bindingWrapperResult(target),
                             newManagedStringUtf8(name, static_cast<uint32_t>(std::strlen(name))), &value};
        return std::stof(scriptingTestText(
            scriptingTestInvoke(scriptingTestMethod("FloatPropertyProbe", "Set", 3), arguments)));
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
    // The engine mixes into a WAV file when the test updates it; without the file it mixes silently on its
    // own thread.
    bool writeOutputFile = true;
};

class ScriptFilterThreadTest : public AudioBindingsTest {
protected:
    ScriptFilterThreadTest() { writeOutputFile = false; }
    static bool filterInside() {
        return scriptingTestText(
                   scriptingTestInvoke(scriptingTestMethod("SlowFilter", "Inside", 0), nullptr)) == "1";
    }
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

// The mixing thread runs the script's filter method while the main thread destroys the script, through the
// component rules (which disable it first) and by the destroyed event alone (as a batch destruction raises
// it, with no disable before it):
// the destruction waits for the callback's use of the behaviour and the record lives on until the engine
// has freed its unit.
TEST_F(ScriptFilterThreadTest, AScriptFilterIsDestroyedWhileTheMixingThreadRunsIt) {
    ASSERT_EQ(manager->system->output->description.outputType, kOutputTypeSilentClock);
    addComponent<AudioListenerComponent>(makeEntity());
    Entity* entity = makeEntity();
    auto* source = addComponent<AudioSourceComponent>(entity);
    source->setStartOnEnable(false);
    source->setClip(makeClip(400.0));
    source->setLooping(true);
    for (const bool alone : {false, true}) {
        for (int32_t round = 0; round < 6; ++round) {
            SCOPED_TRACE(std::string(alone ? "alone " : "by the rules ") + std::to_string(round));
            ScriptComponent* filter = addScript(entity, "SlowFilter");
            source->play(0.0);
            // The mixing thread is inside the script's method (which takes 20 ms over each block).
            while (!filterInside()) {
                manager->update();
                sleepSeconds(0.001);
            }
            if (alone) {
                // The event a batch destruction raises under the object table's lock, with no disable before
                // it; the component goes afterwards.
                filter->invokeEventCallbacks(kObjectEventDestroyed);
                filter->clearEventCallbacks();
                destroyObjectImmediately(filter, false);
            } else {
                destroyObjectImmediately(filter, false);
            }
            manager->update();
        }
    }
    // The sound goes on without the script; the units freed meanwhile took their records with them.
    const uint64_t clock = manager->readDspClock();
    while (manager->readDspClock() == clock) {
        manager->update();
        sleepSeconds(0.001);
    }
    EXPECT_TRUE(source->isPlaying());
}

// Each row: the managed property, the field it stands for, the engine parameter it is sent to (-1: none).
TEST_F(AudioBindingsTest, AScriptWritesAndReadsEveryReverbFilterParameterAndTheUnsentLevel) {
    Entity* entity = makeEntity();
    auto* filter = addComponent<ReverbFilterComponent>(entity);
    ASSERT_EQ(filter->preset, kReverbFilterCustomPreset) << "the custom preset keeps the fields as written";
    DspUnit* unit = filter->getDspUnit();
    ASSERT_NE(unit, nullptr);
    // The unit takes its parameters as the mixer runs its commands.
    mix(1);
    struct Row {
        std::string name;
        float* field;
        int32_t engineParameter;
    };
    std::vector<Row> rows;
    for (int32_t i = 0; i < 14; ++i) {
        rows.push_back({"Parameter" + std::to_string(i), &filter->parameters[i], i});
    }
    rows.push_back({"UnsentLevel", &filter->unsentLevel, -1});
    auto engineValues = [unit] {
        std::vector<float> values(14);
        for (int32_t i = 0; i < 14; ++i) {
            EXPECT_EQ(unit->getParameterValue(i, &values[i], nullptr, 0), kAudioResultOk) << i;
        }
        return values;
    };
    for (size_t k = 0; k < rows.size(); ++k) {
        const Row& row = rows[k];
        SCOPED_TRACE(row.name);
        // Whole numbers: some of the unit's parameters hold whole numbers only.
        const float value = -50.0f + 3.0f * static_cast<float>(k);
        std::vector<float> expectedEngine = engineValues();
        if (row.engineParameter >= 0) {
            float minimum = 0.0f, maximum = 0.0f;
            ASSERT_EQ(unit->describeParameter(row.engineParameter, nullptr, nullptr, nullptr, 0, &minimum,
                                              &maximum),
                      kAudioResultOk);
            expectedEngine[row.engineParameter] = std::clamp(value, minimum, maximum);
        }
        EXPECT_EQ(setFloatProperty(filter, row.name.c_str(), value), value);
        EXPECT_EQ(*row.field, value) << "stored as given, without a clamp";
        mix(1);
        EXPECT_EQ(engineValues(), expectedEngine);
    }
}

} // namespace vireo

namespace vireo {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// A script's float for a property that becomes an integer: either the value the property then holds, or
// refused (an error naming the property, the old value kept).
struct ScriptFloatCase {
    float value;
    bool refused;
    int64_t expected; // when not refused
};

} // namespace

// The source's time becomes a start position in frames: kept within 0 and the clip's end, NaN refused.
TEST_F(AudioBindingsTest, AScriptsTimeOutsideTheClipIsKeptWithinItAndNaNIsRefused) {
    auto* source = addComponent<AudioSourceComponent>(makeEntity());
    source->setStartOnEnable(false);
    AudioClipAsset* clip = makeClip(400.0);
    source->setClip(clip);
    const auto end = static_cast<int64_t>(std::llround(clip->getLengthSeconds() * clip->frequency));
    ASSERT_EQ(end, 48000);
    const ScriptFloatCase cases[] = {
        {0.25f, false, 12000}, {-5.0f, false, 0},       {-kInfinity, false, 0},
        {1e30f, false, end},   {kInfinity, false, end}, {kNaN, true, 0},
    };
    for (const ScriptFloatCase& c : cases) {
        SCOPED_TRACE(c.value);
        source->setTimeSamples(7);
        ReportCapture reports;
        setFloatProperty(source, "Time", c.value);
        EXPECT_EQ(source->startSample, c.refused ? 7u : static_cast<uint32_t>(c.expected));
        EXPECT_EQ(reports.contains("AudioSource.Time"), c.refused);
    }
}

// The echo's delay: truncated to 64 bits and its low 32 bits stored; a value with no 64-bit form refused.
TEST_F(AudioBindingsTest, AScriptsEchoDelayWithoutAWholeNumberFormIsRefused) {
    auto* echo = addComponent<EchoFilterComponent>(makeEntity());
    const ScriptFloatCase cases[] = {
        {1500.9f, false, 1500}, {-1.0f, false, 4294967295}, {kNaN, true, 0},
        {1e30f, true, 0},       {-kInfinity, true, 0},      {kInfinity, true, 0},
    };
    for (const ScriptFloatCase& c : cases) {
        SCOPED_TRACE(c.value);
        echo->delay = 250;
        ReportCapture reports;
        setFloatProperty(echo, "Delay", c.value);
        EXPECT_EQ(echo->delay, c.refused ? 250u : static_cast<uint32_t>(c.expected));
        EXPECT_EQ(reports.contains("EchoFilter.Delay"), c.refused);
    }
}

// Samples beyond full scale are written at full scale, NaN as silence, in each integer width; the clip's
// float reading of them is the test's own arithmetic: the kept value times the width's scale, truncated and
// held within the width, divided by the scale.
TEST_F(AudioBindingsTest, SamplesOutsideFullScaleOrNaNAreWrittenAtFullScaleOrAsSilence) {
    struct Width {
        int32_t bits, format;
        double scale, largest;
    };
    const Width widths[] = {{8, kSampleFormatPcm8, 127.0, 127.0},
                            {16, kSampleFormatPcm16, 32767.0, 32767.0},
                            {32, kSampleFormatPcm32, 2147483648.0, 2147483647.0}};
    const std::vector<float> written = {2.0f, -3.0f, kNaN, 0.5f, kInfinity, -kInfinity, 1.0f, -1.0f};
    for (const Width& width : widths) {
        SCOPED_TRACE(width.bits);
        const uint32_t frames = 64;
        std::vector<uint8_t> image(kWavHeaderBytes + frames * static_cast<uint32_t>(width.bits) / 8);
        buildWavHeader(image.data(), frames * static_cast<uint32_t>(width.bits) / 8, 1, 48000, width.bits);
        if (width.bits == 8) {
            std::fill(image.begin() + kWavHeaderBytes, image.end(), 0x80);
        }
        auto* clip = static_cast<AudioClipAsset*>(
            produceObject(AudioClipAsset::kClassId, 0, kMemLabelObject, kCreateRegistered));
        clip->reset();
        ASSERT_TRUE(clip->setFromMemory(image.data(), static_cast<uint32_t>(image.size()), false, false,
                                        kClipLoadDecompress, false, kSoundTypeWav, width.format));
        ASSERT_EQ(clip->format, width.format);
        ManagedArray* samples = newManagedArray(
            findManagedClassInImage(coreLibraryImage(), "System", "Single"), sizeof(float), written.size());
        std::memcpy(managedArrayElementAddress(samples, 0, sizeof(float)), written.data(),
                    written.size() * sizeof(float));
        void* arguments[] = {bindingWrapperResult(clip), samples};
        audioProbe("WriteSamples", arguments, 2);
        std::vector<float> read(written.size());
        clip->getData(read.data(), static_cast<uint32_t>(read.size()), 0);
        for (size_t i = 0; i < written.size(); ++i) {
            const double kept = std::isnan(written[i]) ? 0.0 : std::clamp<double>(written[i], -1.0, 1.0);
            const double stored =
                std::clamp(std::trunc(kept * width.scale), -width.largest - 1.0, width.largest);
            EXPECT_EQ(read[i], static_cast<float>(stored / width.scale)) << i;
        }
    }
}

// A clip the script makes: a channel count outside 1..16, a negative length or a byte size past 32 bits is
// refused before it sizes the sound (the clip stays empty).
TEST_F(AudioBindingsTest, AScriptsClipWithABadLengthOrChannelCountIsRefused) {
    struct Case {
        int32_t length, channels;
        bool refused;
    };
    const Case cases[] = {{4800, 2, false},     {-1, 1, true},      {48000, -2, true},    {48000, 0, true},
                          {1000, 100000, true}, {1 << 29, 4, true}, {INT32_MAX, 16, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.length) + " x " + std::to_string(c.channels));
        ReportCapture reports;
        int32_t length = c.length;
        int32_t channels = c.channels;
        void* arguments[] = {&length, &channels};
        const std::string expected =
            c.refused ? "0 0" : std::to_string(c.length) + " " + std::to_string(c.channels);
        EXPECT_EQ(audioProbe("CreateClip", arguments, 2), expected);
        EXPECT_EQ(reports.contains("AudioClip.Create"), c.refused);
    }
}

// A recording whose byte size would pass 32 bits at the device's widest samples is refused before the
// sound is made; lengths and rates below 1 stay the manager's errors.
TEST_F(AudioBindingsTest, ARecordingTooLongForASoundIsRefused) {
    test::TestAlsaCapture alsa(std::vector<uint8_t>(44100 * 2, 0));
    getContentLoadState().loadedMask |= kAudioRecordingLoadBit;
    struct Case {
        int32_t seconds, frequency;
        const char* error;
    };
    const Case cases[] = {{1 << 20, 192000, "Recording.Start"},
                          {INT32_MAX, INT32_MAX, "Recording.Start"},
                          {0, 44100, "length"},
                          {2, -1, "frequency"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s at " + std::to_string(c.frequency));
        ReportCapture reports;
        int32_t seconds = c.seconds;
        int32_t frequency = c.frequency;
        void* arguments[] = {&seconds, &frequency};
        EXPECT_EQ(audioProbe("Record", arguments, 2), "null");
        EXPECT_TRUE(reports.contains(c.error));
    }
    getContentLoadState().loadedMask &= ~kAudioRecordingLoadBit;
}

} // namespace vireo
