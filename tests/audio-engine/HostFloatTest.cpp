// Floats from the host: every setter that takes one refuses NaN and both infinities with 37 and keeps the
// value it had (a NaN passes every clamp and would reach the mixer as a volume, a resampling step or a
// level). The table runs each setter with the three values on a 3D play, its group, a link, a DSP unit,
// a sound, a reverb zone and the system; the play then still mixes finite samples.

#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/DspLink.h"
#include "audio-engine/effects/AudioEngineReverb.h"
#include "audio-engine/effects/BuiltinEffects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

// Everything a table row can reach. The pointers are plain and own nothing: the test fills them
// in, then releases the unit, zone and sound itself. `group` is the system's root group and `link`
// is handed out by `insertUnit`, so neither has a release of its own.
struct HostFloatTargets {
    AudioEngineSystem* system = nullptr;
    AudioEngineChannelHandle handle = 0;
    AudioEngineChannelGroup* group = nullptr;
    DspLink* link = nullptr;
    DspUnit* unit = nullptr;
    AudioEngineSound* sound = nullptr;
    AudioEngineReverb* zone = nullptr;
};

// One table row, run as a test of its own. `good` falls back to 0.5 when a row leaves it out; a
// row whose setter can't take 0.5 has to give its own, such as 50 for a maximum distance paired
// with a minimum of 1.
struct HostFloatSetter {
    const char* name;
    // Any other argument a row passes has to be valid, so that a refusal can only come from the
    // float under test and the later call with `good` can succeed.
    std::function<AudioEngineResult(const HostFloatTargets&, float)> set;
    // A value the setter takes.
    float good = 0.5f;
};

// Puts the value in the middle component between two finite ones, so a setter that checks only the
// first component is caught. With `good` at 0.5 the vector is {1, 0.5, 2}. The array lives only
// until `set` returns.
AudioEngineResult hostFloatVector(const HostFloatTargets&, float bad,
                                  const std::function<AudioEngineResult(const float*)>& set) {
    const float vector[3] = {1.0f, bad, 2.0f};
    return set(vector);
}

// To cover another setter, add a row; the test body needs no change as long as the target is in
// `HostFloatTargets`.
const HostFloatSetter kHostFloatSetters[] = {
    {"ChannelVolume", [](auto& t, float v) { return AudioEngineChannel::setVolume(t.handle, v); }},
    {"ChannelFrequency", [](auto& t, float v) { return AudioEngineChannel::setFrequency(t.handle, v); }},
    {"ChannelPan", [](auto& t, float v) { return AudioEngineChannel::setPan(t.handle, v); }},
    {"ChannelSpeakerGains",
     [](auto& t, float v) {
         // The value sits in the second of eight gains, so the setter has to look past the first
         // entry to refuse it.
         const float gains[8] = {1, v, 1, 1, 1, 1, 1, 1};
         return AudioEngineChannel::setSpeakerGains(t.handle, gains);
     }},
    {"ChannelOutputRow",
     [](auto& t, float v) {
         const float levels[2] = {v, 1.0f};
         return AudioEngineChannel::setOutputRow(t.handle, 0, levels, 2);
     }},
    {"ChannelPosition",
     [](auto& t, float v) {
         // Velocity is passed as null here and position in the next row, so each row tests one
         // vector alone.
         return hostFloatVector(
             t, v, [&](const float* p) { return AudioEngineChannel::setPlacement(t.handle, p, nullptr); });
     }},
    {"ChannelVelocity",
     [](auto& t, float v) {
         return hostFloatVector(
             t, v, [&](const float* p) { return AudioEngineChannel::setPlacement(t.handle, nullptr, p); });
     }},
    {"ChannelDistanceMinimum",
     [](auto& t, float v) { return AudioEngineChannel::setDistanceRange(t.handle, v, 100.0f); }},
    {"ChannelDistanceMaximum",
     [](auto& t, float v) { return AudioEngineChannel::setDistanceRange(t.handle, 1.0f, v); }, 50.0f},
    {"ChannelConeInside",
     [](auto& t, float v) { return AudioEngineChannel::setConeShape(t.handle, v, 360.0f, 1.0f); }},
    {"ChannelConeOutsideVolume",
     [](auto& t, float v) { return AudioEngineChannel::setConeShape(t.handle, 90.0f, 180.0f, v); }},
    {"ChannelConeAxis",
     [](auto& t, float v) {
         // The accepted axis {1, 0.5, 2} is not of unit length, and the setter is still expected
         // to take it.
         return hostFloatVector(t, v,
                                [&](const float* p) { return AudioEngineChannel::setConeAxis(t.handle, p); });
     }},
    {"ChannelSpread", [](auto& t, float v) { return AudioEngineChannel::setSpreadAngle(t.handle, v); }},
    {"ChannelPositionalShare",
     [](auto& t, float v) { return AudioEngineChannel::setPositionalShare(t.handle, v); }},
    {"ChannelDoppler", [](auto& t, float v) { return AudioEngineChannel::setDopplerAmount(t.handle, v); }},
    {"ChannelObstruction",
     [](auto& t, float v) { return AudioEngineChannel::setObstruction(t.handle, v, 0.0f); }},
    {"GroupVolume", [](auto& t, float v) { return AudioEngineChannelGroup::setVolume(t.group, v); }},
    {"GroupPitch", [](auto& t, float v) { return AudioEngineChannelGroup::setPitch(t.group, v); }},
    {"LinkGain", [](auto& t, float v) { return t.link->setGain(v); }},
    {"LinkPan", [](auto& t, float v) { return t.link->setPanLevels(v, 2, 2, 2); }},
    {"LinkRow",
     [](auto& t, float v) {
         const float row[2] = {v, 0.0f};
         return t.link->setRowLevels(0, row, 2);
     }},
    {"UnitParameter", [](auto& t, float v) { return t.unit->setParameterValue(0, v); }},
    {"UnitDefaults", [](auto& t, float v) { return t.unit->setPlaybackDefaults(48000.0f, v, 0.0f, 128); }},
    {"SoundDefaults",
     [](auto& t, float v) { return AudioEngineSound::setPlaybackDefaults(t.sound, v, 1.0f, 0.0f, 128); }},
    {"SoundDistances", [](auto& t, float v) { return AudioEngineSound::setDistanceRange(t.sound, 1.0f, v); },
     50.0f},
    {"ZonePlacement", [](auto& t, float v) { return t.zone->setPlacement(nullptr, 1.0f, v); }},
    {"ZonePosition",
     [](auto& t, float v) {
         return hostFloatVector(t, v, [&](const float* p) { return t.zone->setPlacement(p, 1.0f, 10.0f); });
     }},
    {"ZoneSettings",
     [](auto& t, float v) {
         // Starting from the defaults leaves `decayTime` as the only field that can cause a
         // refusal.
         AudioReverbSettings settings = audioReverbDefaultSettings();
         settings.decayTime = v;
         return t.zone->setSettings(&settings);
     }},
    {"DistanceModel",
     [](auto& t, float v) { return AudioEngineSystem::setDistanceModel(t.system, 1.0f, v, 1.0f); }},
    {"ListenerForward",
     [](auto& t, float v) {
         return hostFloatVector(t, v, [&](const float* p) {
             return AudioEngineSystem::setListenerPlacement(t.system, 0, nullptr, nullptr, p, nullptr);
         });
     }},
    {"SpeakerPosition",
     [](auto& t, float v) { return AudioEngineSystem::setSpeakerPosition(t.system, 0, v, 1.0f, true); }},
};

// Holds no state: each row builds its own engine in the test body, so a value set by one row can't
// affect another.
class HostFloatTest : public ::testing::TestWithParam<HostFloatSetter> {};

TEST_P(HostFloatTest, NotANumberAndInfinitiesAreRefusedAndThePlayKeepsMixingNumbers) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    HostFloatTargets t;
    t.system = engine.system;
    // The loop flag keeps the play from running out before the mix is read, and the 3D flag is
    // there for the position, cone and distance rows.
    t.sound = engine.makeSine(
        1000.0, 0.5, 48000, kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal | kSoundMode3d);
    ASSERT_NE(t.sound, nullptr);
    t.handle = engine.play(t.sound);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::getRootGroup(engine.system, &t.group), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::createBuiltinUnit(engine.system, kDspTypeLowPass, &t.unit), kAudioResultOk);
    // Needs the group and unit from the steps above, and fills in the link that the link rows call
    // through.
    ASSERT_EQ(AudioEngineChannelGroup::insertUnit(t.group, t.unit, &t.link), kAudioResultOk);
    ASSERT_NE(t.link, nullptr);
    ASSERT_EQ(AudioEngineSystem::createReverbZone(engine.system, &t.zone), kAudioResultOk);
    // Read from the play instead of assumed, so the later comparison holds whatever values it
    // starts with.
    float volumeBefore = 0.0f, frequencyBefore = 0.0f;
    ASSERT_EQ(AudioEngineChannel::getVolume(t.handle, &volumeBefore), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::getFrequency(t.handle, &frequencyBefore), kAudioResultOk);
    // NaN compares false with both bounds, so a check like `v < lo || v > hi` lets it through;
    // positive infinity passes a check that has only a lower bound. A failed expectation doesn't
    // stop the loop, and the printed value tells which of the three was taken.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                      -std::numeric_limits<float>::infinity()})
        EXPECT_EQ(GetParam().set(t, bad), kAudioResultInvalidParameter) << bad;
    float volume = 0.0f, frequency = 0.0f;
    ASSERT_EQ(AudioEngineChannel::getVolume(t.handle, &volume), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::getFrequency(t.handle, &frequency), kAudioResultOk);
    // Exact comparison is right because nothing may have changed, and a stored NaN would fail it
    // too, as NaN equals nothing. These checks run for every row; for setters of other values, the
    // finite mix below is what would show a bad one.
    EXPECT_EQ(volume, volumeBefore);
    EXPECT_EQ(frequency, frequencyBefore);
    // The test never sets the gain before this point, so 1 is what the link got on insertion.
    EXPECT_EQ(t.link->gain, 1.0f);
    // Comes after the refused calls and before the `good` one, so the samples read next reflect
    // the refusals alone.
    engine.updates(3);
    std::vector<float> wave(1024);
    ASSERT_EQ(AudioEngineChannelGroup::getOutputData(t.group, wave.data(), 1024, 0), kAudioResultOk);
    // Only finiteness is asked for, so silence passes as well. The assertion ends the test at the
    // first bad sample.
    for (float sample : wave)
        ASSERT_TRUE(std::isfinite(sample));
    // A finite value still goes through.
    EXPECT_EQ(GetParam().set(t, GetParam().good), kAudioResultOk);
    // The `good` call above has to come after the comparisons, since it changes state: the
    // `ChannelVolume` row would leave 0.5. The releases run while `engine` is still in scope, and
    // `t.link` isn't used once its unit is released.
    EXPECT_EQ(DspUnit::release(t.unit), kAudioResultOk);
    EXPECT_EQ(AudioEngineReverb::release(t.zone), kAudioResultOk);
    EXPECT_EQ(AudioEngineSound::release(t.sound), kAudioResultOk);
}

INSTANTIATE_TEST_SUITE_P(Setters, HostFloatTest, ::testing::ValuesIn(kHostFloatSetters),
                         [](const ::testing::TestParamInfo<HostFloatSetter>& info) {
                             // The row's name becomes the end of the test name, as in
                             // `/ChannelVolume`. GoogleTest needs these names to be unique and
                             // made of letters, digits and underscores only.
                             return info.param.name;
                         });

} // namespace
} // namespace vireo
