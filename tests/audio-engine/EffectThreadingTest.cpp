// Built-in effects changed from the host while a mixer thread mixes: effects attached into the network and
// detached again, bypassed and re-enabled, their parameters set (deferred effects reallocate their lines
// on the mixer thread, immediate ones under the mixer lock), created and released. In the first run every
// effect passes its input exactly (dry only), so any block that is not one whole multiple of the source
// level in every sample shows a half-applied change. In the second the effects mix their wet paths too
// (the delay lines that the changes rebuild are read every block): each effect's gains hold a constant
// input within known bounds, so a sample outside them (or not a number) was read from a torn line, and the
// sanitizers see any read of a freed one.
#include "EffectTestSupport.h"

#include "audio-engine/AudioEngineThread.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/effects/BuiltinEffects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <vector>

namespace vireo {
namespace {

constexpr float kEffectThreadLevel = 0.125f;

AudioEngineResult effectThreadConstant(DspCallbackContext*, float*, void* output, uint32_t frames, int32_t,
                                       int32_t outChannels) {
    float* out = static_cast<float*>(output);
    for (uint32_t i = 0; i < frames * uint32_t(outChannels); ++i)
        out[i] = kEffectThreadLevel;
    return kAudioResultOk;
}

struct EffectMixer : test::WholeLevelMixer<EffectMixer> {
    void inspect(const std::vector<float>& block) { inspectLevel(block, kEffectThreadLevel); }
};

// The wet chain's gains: the echo adds its one echo to the input (at most twice it), every other effect
// mixes at most the input's level, so no sample leaves 0 .. twice the source level.
constexpr float kEffectThreadWetBound = 2.0f * kEffectThreadLevel;

struct WetEffectMixer : test::BackgroundMixer<WetEffectMixer> {
    std::atomic<int32_t> torn{0};
    void inspect(const std::vector<float>& block) {
        for (float sample : block)
            if (!(sample >= -1e-6f && sample <= kEffectThreadWetBound + 1e-5f)) {
                torn.fetch_add(1);
                break;
            }
    }
};

// An effect of the type set to pass its input exactly.
DspUnit* effectThreadPassing(AudioEngineSystem* system, int32_t type) {
    DspUnit* unit = nullptr;
    if (AudioEngineSystem::createBuiltinUnit(system, type, &unit) != kAudioResultOk)
        return nullptr;
    switch (type) {
    case kDspTypeEcho:
        unit->setParameterValue(4, 0.0f);
        break;
    case kDspTypeTwoChannelEcho:
        unit->setParameterValue(0, 0.0f);
        break;
    case kDspTypeFlange:
        unit->setParameterValue(0, 1.0f);
        unit->setParameterValue(1, 0.0f);
        break;
    case kDspTypeChorus:
        unit->setParameterValue(0, 1.0f);
        for (int32_t tap = 1; tap <= 3; ++tap)
            unit->setParameterValue(tap, 0.0f);
        break;
    case kDspTypeNormalizer:
        unit->setParameterValue(1, 1.0f);
        unit->setParameterValue(2, 1.0f);
        break;
    default:
        break;
    }
    return unit;
}

// An effect of the type mixing its wet path at the gains that keep the wet bound.
DspUnit* effectThreadWet(AudioEngineSystem* system, int32_t type) {
    DspUnit* unit = nullptr;
    if (AudioEngineSystem::createBuiltinUnit(system, type, &unit) != kAudioResultOk)
        return nullptr;
    switch (type) {
    case kDspTypeEcho:
        unit->setParameterValue(1, 0.0f); // a single echo
        unit->setParameterValue(3, 1.0f);
        unit->setParameterValue(4, 1.0f);
        break;
    case kDspTypeTwoChannelEcho:
        unit->setParameterValue(0, 50.0f);
        unit->setParameterValue(1, 0.0f);
        break;
    case kDspTypeChannelDelay:
        unit->setParameterValue(0, 10.0f);
        break;
    case kDspTypeFlange:
        unit->setParameterValue(0, 0.5f);
        unit->setParameterValue(1, 0.5f);
        break;
    case kDspTypeChorus:
        unit->setParameterValue(0, 0.25f);
        for (int32_t tap = 1; tap <= 3; ++tap)
            unit->setParameterValue(tap, 0.25f);
        break;
    case kDspTypeNormalizer:
        unit->setParameterValue(1, 1.0f);
        unit->setParameterValue(2, 1.0f);
        break;
    default:
        break;
    }
    return unit;
}

using EffectThreadMaker = DspUnit* (*)(AudioEngineSystem*, int32_t);

// 200 rounds of changes to a chain of the six effects made by make while the mixer mixes; the blocks the
// mixer saw, through its inspect.
template <class Mixer> void effectThreadRounds(EffectThreadMaker make, Mixer& mixer) {
    test::AudioTestSystem engine(kOutputTypeSilentUpdate, 4, nullptr, 2, kSampleFormatFloat);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    DspPluginRecord generator;
    generator.read = effectThreadConstant;
    generator.channels = 2;
    DspUnit* source = nullptr;
    ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &generator, &source), kAudioResultOk);
    DspPluginRecord plain;
    DspUnit* hub = nullptr;
    ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &plain, &hub), kAudioResultOk);
    ASSERT_EQ(engine.system->groupTargetUnit->queueAttachInput(hub, true, nullptr, nullptr), kAudioResultOk);

    const int32_t types[] = {kDspTypeEcho,   kDspTypeTwoChannelEcho, kDspTypeChannelDelay,
                             kDspTypeFlange, kDspTypeChorus,         kDspTypeNormalizer};
    std::vector<DspUnit*> effects;
    for (int32_t type : types) {
        DspUnit* unit = make(engine.system, type);
        ASSERT_NE(unit, nullptr) << type;
        effects.push_back(unit);
    }

    mixer.system = engine.system;
    AudioEngineThread thread;
    ASSERT_EQ(thread.start("mixer", Mixer::run, &mixer, 0, 0, 0, false, 0, engine.system), kAudioResultOk);
    for (int32_t round = 0; round < 200; ++round) {
        // A chain hub <- effects... <- source, then torn down again.
        DspUnit* below = hub;
        for (DspUnit* unit : effects) {
            ASSERT_EQ(below->queueAttachInput(unit, true, nullptr, nullptr), kAudioResultOk);
            below = unit;
        }
        ASSERT_EQ(below->queueAttachInput(source, true, nullptr, nullptr), kAudioResultOk);
        // Each effect in turn is bypassed, and taken back in on its next turn.
        DspUnit* changed = effects[size_t(round) % effects.size()];
        ASSERT_EQ(DspUnit::setPassThrough(changed, (size_t(round) / effects.size()) % 2 == 0),
                  kAudioResultOk);
        // Delay changes: the echo's line is rebuilt on the mixer thread, the two-channel echo's lines
        // under the mixer lock.
        ASSERT_EQ(effects[0]->setParameterValue(0, float(20 + round % 7 * 10)), kAudioResultOk);
        ASSERT_EQ(effects[1]->setParameterValue(2 + round % 2, float(30 + round % 5 * 10)), kAudioResultOk);
        // The per-channel delay's ring is rebuilt at its next read.
        ASSERT_EQ(effects[2]->setParameterValue(16, float(50 + round % 3 * 10)), kAudioResultOk);
        // The flange's and the chorus's sweep rates are taken over at their next reads.
        ASSERT_EQ(effects[3]->setParameterValue(3, float(1 + round % 4)), kAudioResultOk);
        ASSERT_EQ(effects[4]->setParameterValue(5, float(1 + round % 3)), kAudioResultOk);
        if (round % 20 == 10) {
            // One effect is replaced by a new one of its kind while the chain plays.
            DspUnit* fresh = make(engine.system, types[3]);
            ASSERT_NE(fresh, nullptr);
            ASSERT_EQ(effects[3]->queueDetachAll(true, true), kAudioResultOk);
            ASSERT_EQ(effects[3]->release(true), kAudioResultOk);
            effects[3] = fresh;
        }
        // The chain plays long enough for the mixer to read through it and for the echoes to come back.
        const int32_t played = mixer.blocks.load();
        while (mixer.blocks.load() < played + 4)
            AudioPlatform::sleep(1);
        for (DspUnit* unit : effects)
            ASSERT_EQ(unit->queueDetachAll(true, false), kAudioResultOk);
        ASSERT_EQ(hub->queueDetachAll(true, false), kAudioResultOk);
    }
    const int32_t seen = mixer.blocks.load();
    while (mixer.blocks.load() < seen + 4)
        AudioPlatform::sleep(1);
    mixer.stop.store(true);
    ASSERT_EQ(thread.stop(), kAudioResultOk);
    EXPECT_GT(mixer.blocks.load(), 4);
    EXPECT_EQ(mixer.failures.load(), 0);
    for (DspUnit* unit : effects)
        unit->release(true);
    source->release(true);
    hub->release(true);
}

TEST(ThreadedEffectTest, EffectsAddedBypassedChangedAndRemovedWhileTheMixerRunsNeverTearABlock) {
    EffectMixer mixer;
    effectThreadRounds(effectThreadPassing, mixer);
    EXPECT_EQ(mixer.torn.load(), 0);
}

TEST(ThreadedEffectTest, WetEffectsChangedWhileTheMixerRunsKeepEverySampleWithinTheirGains) {
    WetEffectMixer mixer;
    effectThreadRounds(effectThreadWet, mixer);
    EXPECT_EQ(mixer.torn.load(), 0);
}

} // namespace
} // namespace vireo
