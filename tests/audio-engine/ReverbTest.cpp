// The reverb: the core's ring sizes; the effect's tail decaying at the rate its decay time asks
// (measured on the energy envelope of an impulse response), the tail cleared when every channel is turned
// off and on again, and two channels fed from different lines. The system's reverb settings (clamps,
// instance checks) and reverb zones blending by the first listener's position with the ambient settings
// (the settings the zone reverb and its unit receive). Channels' reverb sends: the tail a played burst
// leaves in the output (measured by sox on the WAV writer's file) follows the send level and the channel's
// volume, whether the reverb existed before the play or was made while it played, and the send records
// read back as stored.
#include "AudioEngineTestSystem.h"
#include "EffectTestSupport.h"
#include "WavAnalysis.h"

#include "audio-engine/effects/AudioEngineReverb.h"
#include "audio-engine/effects/BuiltinEffects.h"
#include "audio-engine/effects/ReverbCore.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace vireo {
namespace {

using test::EffectUnit;
using test::kTestRate;

TEST(ReverbCoreTest, RingsAreThePowerOfTwoAboveTheirFrames) {
    // trunc(d x rate) + 1 of exactly 1024 takes the next power of two.
    EXPECT_EQ(reverbRingSize(1023.0f / 1024.0f, 1024.0f), 2048u);
    EXPECT_EQ(reverbRingSize(1000.0f / 1024.0f, 1024.0f), 1024u);
    EXPECT_EQ(reverbRingSize(0.0f, 48000.0f), 2u);
}

TEST(ReverbCoreTest, SettingTheSameLineLengthsAgainMarksNoLineChanged) {
    ReverbCore core;
    ASSERT_EQ(core.init(48000.0f), 0);
    ASSERT_EQ(core.setBlockCapacity(256), 0);
    std::vector<float> in(256, 0.0f), out(256);
    core.process(in.data(), out.data(), 1, 256, 0.0f, 0x1);
    core.setLineLengths(ReverbGeometry::kLineBase, ReverbGeometry::kLineRatio, ReverbGeometry::kOutputTapBase,
                        ReverbGeometry::kOutputTapRatio, 48000.0f);
    core.process(in.data(), out.data(), 1, 256, 0.0f, 0x1);
    for (const ReverbLateLine& line : core.lines)
        EXPECT_FALSE(line.changed);
    // The same capacity keeps the buffer.
    float* work = core.work;
    ASSERT_EQ(core.setBlockCapacity(256), 0);
    EXPECT_EQ(core.work, work);
}

// A core with steady settings (nothing ramps in), fed blocks of blockFrames frames.
std::vector<float> reverbSteadyOutput(uint32_t blockFrames, int32_t channels, uint16_t mask, float dryGain) {
    ReverbCore core;
    EXPECT_EQ(core.init(48000.0f), 0);
    EXPECT_EQ(core.setBlockCapacity(1024), 0);
    core.inputSmoothing.setAll(0.8f);
    core.earlyGain.setAll(0.3f);
    core.lateGain.setAll(0.2f);
    core.rotation.setAll(0.9f);
    core.loopGain.setAll(0.35f);
    for (int32_t i = 0; i < kReverbLineCount; ++i) {
        core.feedbackGain[i].setAll(0.8f - 0.02f * float(i));
        core.damping[i].setAll(0.7f);
    }
    core.shelfB0 = 0.98f, core.shelfB1 = -1.9f, core.shelfB2 = 0.93f, core.shelfA1 = 1.9f,
    core.shelfA2 = -0.91f;
    core.shelfActive = -6.0f;
    const uint32_t total = 48000;
    std::vector<float> in(size_t(total) * size_t(channels)), out(in.size());
    uint32_t seed = 5;
    for (float& sample : in) {
        seed = seed * 1664525u + 1013904223u;
        sample = float(int32_t(seed >> 8) - (1 << 23)) / float(1 << 24);
    }
    for (uint32_t k = 0; k < total; k += blockFrames) {
        const uint32_t n = std::min(blockFrames, total - k);
        core.process(in.data() + size_t(k) * size_t(channels), out.data() + size_t(k) * size_t(channels),
                     channels, n, dryGain, mask);
    }
    core.release();
    return out;
}

TEST(ReverbCoreTest, LongBlocksRunTheNetworkAsFrameByFrameBlocksDo) {
    // Blocks of 1024 (whole chunks), 7 (a chunk of 4 and three frames) and 1 (frame by frame): the same
    // output but for the alternating denormal guard.
    struct Case {
        int32_t channels;
        uint16_t mask;
        float dryGain;
    };
    for (const Case& c : {Case{1, 0x1, 0.0f}, Case{2, 0x3, 0.5f}, Case{2, 0x2, 0.0f}, Case{3, 0x5, 0.25f}}) {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, mask " << c.mask);
        const std::vector<float> reference = reverbSteadyOutput(1, c.channels, c.mask, c.dryGain);
        for (uint32_t block : {1024u, 7u}) {
            const std::vector<float> out = reverbSteadyOutput(block, c.channels, c.mask, c.dryGain);
            size_t worst = 0;
            float worstDifference = 0.0f;
            for (size_t i = 0; i < out.size(); ++i)
                if (float d = std::fabs(out[i] - reference[i]); d > worstDifference)
                    worstDifference = d, worst = i;
            EXPECT_LE(worstDifference, 1e-5f) << "block " << block << ", sample " << worst;
        }
    }
}

// The decay of the tail's energy in decibels per second, fitted over [from, to) seconds in 20 ms windows.
double reverbDecayRate(const std::vector<float>& out, int32_t channels, double from, double to) {
    const uint32_t window = kTestRate / 50;
    double sumT = 0, sumE = 0, sumTT = 0, sumTE = 0;
    int32_t n = 0;
    for (uint32_t start = uint32_t(from * kTestRate); start + window <= uint32_t(to * kTestRate);
         start += window) {
        double energy = 0.0;
        for (uint32_t f = start; f < start + window; ++f)
            for (int32_t c = 0; c < channels; ++c)
                energy += double(out[size_t(f) * size_t(channels) + size_t(c)]) *
                          out[size_t(f) * size_t(channels) + size_t(c)];
        const double t = double(start) / kTestRate, e = 10.0 * std::log10(energy + 1e-30);
        sumT += t, sumE += e, sumTT += t * t, sumTE += t * e;
        ++n;
    }
    return (n * sumTE - sumT * sumE) / (n * sumTT - sumT * sumT);
}

EffectUnit* makePlainReverb(EffectUnit& effect, float decayTime) {
    // No dry signal, no high-frequency loss, full diffusion and density.
    EXPECT_EQ(effect.set(0, -10000.0f), kAudioResultOk);
    EXPECT_EQ(effect.set(1, 0.0f), kAudioResultOk);
    EXPECT_EQ(effect.set(2, 0.0f), kAudioResultOk);
    EXPECT_EQ(effect.set(3, decayTime), kAudioResultOk);
    EXPECT_EQ(effect.set(4, 1.0f), kAudioResultOk);
    return &effect;
}

class ReverbDecayTest : public ::testing::TestWithParam<float> {};

TEST_P(ReverbDecayTest, TheTailLosesSixtyDecibelsPerDecayTime) {
    const float decayTime = GetParam();
    EffectUnit effect(kDspTypeReverb);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    makePlainReverb(effect, decayTime);
    const std::vector<float> out =
        effect.process(test::effectImpulse(uint32_t(kTestRate * 1.2 * decayTime), 1), 1);
    const double rate = reverbDecayRate(out, 1, 0.2 * decayTime, 0.8 * decayTime);
    EXPECT_NEAR(rate, -60.0 / decayTime, 0.15 * 60.0 / decayTime);
}

INSTANTIATE_TEST_SUITE_P(DecayTimes, ReverbDecayTest, ::testing::Values(0.5f, 1.0f, 2.0f));

TEST(ReverbEffectTest, TurningEveryChannelOffAndOnAgainClearsTheTail) {
    EffectUnit effect(kDspTypeReverb);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    makePlainReverb(effect, 5.0f);
    effect.process(test::effectImpulse(4096, 2), 2);
    effect.setMask(0);
    effect.process(std::vector<float>(2 * 1024, 0.0f), 2);
    effect.setMask(0x3);
    const std::vector<float> out = effect.process(std::vector<float>(2 * 8192, 0.0f), 2);
    float largest = 0.0f;
    for (float s : out)
        largest = std::fmax(largest, std::fabs(s));
    EXPECT_LT(largest, 1e-9f);
}

TEST(ReverbEffectTest, TwoChannelsHearDifferentLinesOfTheSameTail) {
    EffectUnit effect(kDspTypeReverb);
    ASSERT_EQ(effect.createResult, kAudioResultOk);
    makePlainReverb(effect, 1.0f);
    std::vector<float> in = test::effectImpulse(kTestRate / 2, 2);
    const std::vector<float> out = effect.process(in, 2);
    double left = 0, right = 0, cross = 0;
    for (size_t f = kTestRate / 20; f < size_t(kTestRate / 2); ++f) {
        left += double(out[f * 2]) * out[f * 2];
        right += double(out[f * 2 + 1]) * out[f * 2 + 1];
        cross += double(out[f * 2]) * out[f * 2 + 1];
    }
    EXPECT_GT(left, 1e-4);
    EXPECT_GT(right, 1e-4);
    EXPECT_LT(std::fabs(cross) / std::sqrt(left * right), 0.9);
}

// ---- system reverb and zones ----

TEST(SystemReverbTest, SettingsAreCheckedAndClampedWhenSet) {
    test::AudioTestSystem engine(kOutputTypeSilentUpdate, 4, nullptr, 2, kSampleFormatFloat);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioReverbSettings settings = audioReverbDefaultSettings();
    EXPECT_EQ(AudioEngineSystem::setReverbSettings(engine.system, nullptr, false),
              kAudioResultInvalidParameter);
    settings.instance = 4;
    EXPECT_EQ(AudioEngineSystem::setReverbSettings(engine.system, &settings, false),
              kAudioResultInvalidReverbInstance);
    settings.instance = 1;
    settings.environment = 0;
    settings.room = -20000;
    settings.reverb = 3000;
    settings.decayTime = 50.0f;
    ASSERT_EQ(AudioEngineSystem::setReverbSettings(engine.system, &settings, false), kAudioResultOk);
    AudioReverbSettings stored{};
    stored.instance = 1;
    ASSERT_EQ(engine.system->reverbs->systemReverb.getSettings(&stored), kAudioResultOk);
    EXPECT_EQ(stored.room, -10000);
    EXPECT_EQ(stored.reverb, 2000);
    EXPECT_EQ(stored.decayTime, 20.0f);
    // The instance got its reverb unit, which received the clamped values.
    DspUnit* unit = engine.system->reverbs->systemReverb.slots[1].unit;
    ASSERT_NE(unit, nullptr);
    float value = 0.0f;
    engine.system->flushUnitCommands(true, nullptr);
    ASSERT_EQ(unit->getParameterValue(7, &value, nullptr, 0), kAudioResultOk);
    EXPECT_EQ(value, 2000.0f);
    engine.updates(2);
}

struct ZoneFixture {
    test::AudioTestSystem engine{kOutputTypeSilentUpdate, 4, nullptr, 2, kSampleFormatFloat};
    AudioEngineReverb* near = nullptr;
    AudioEngineReverb* far = nullptr;
    AudioReverbSettings nearSettings = audioReverbDefaultSettings();
    AudioReverbSettings farSettings = audioReverbDefaultSettings();

    ZoneFixture() {
        EXPECT_EQ(engine.initResult, kAudioResultOk);
        EXPECT_EQ(AudioEngineSystem::createReverbZone(engine.system, &near), kAudioResultOk);
        EXPECT_EQ(AudioEngineSystem::createReverbZone(engine.system, &far), kAudioResultOk);
        nearSettings.room = -1000;
        nearSettings.reverb = -500;
        nearSettings.decayTime = 1.0f;
        nearSettings.diffusion = 100.0f;
        farSettings.room = -3000;
        farSettings.reverb = 1000;
        farSettings.decayTime = 4.0f;
        farSettings.diffusion = 20.0f;
        near->setSettings(&nearSettings);
        far->setSettings(&farSettings);
        const float nearAt[3] = {0, 0, 0}, farAt[3] = {100, 0, 0};
        near->setPlacement(nearAt, 10.0f, 50.0f);
        far->setPlacement(farAt, 10.0f, 50.0f);
    }
    ~ZoneFixture() {
        if (near)
            near->release(true);
        if (far)
            far->release(true);
    }
    AudioReverbSettings blendedAt(float x) {
        const float position[3] = {x, 0, 0};
        AudioEngineSystem::setListenerPlacement(engine.system, 0, position, nullptr, nullptr, nullptr);
        engine.updates(1);
        AudioReverbSettings out{};
        EXPECT_EQ(engine.system->reverbs->zoneReverb.getSettings(&out), kAudioResultOk);
        return out;
    }
};

double blendLevel(double a, double wa, double b, double wb) {
    const double k = std::log(10.0) / 2000.0;
    return std::floor(std::log(wa * std::exp(a * k) + wb * std::exp(b * k)) / k + 0.5);
}

TEST(ReverbZoneTest, AListenerInsideAZoneGetsItsSettingsAndBetweenTwoZonesTheirBlend) {
    ZoneFixture zones;
    const AudioReverbSettings inside = zones.blendedAt(5.0f);
    EXPECT_EQ(inside.room, zones.nearSettings.room);
    EXPECT_EQ(inside.reverb, zones.nearSettings.reverb);
    EXPECT_FLOAT_EQ(inside.decayTime, zones.nearSettings.decayTime);
    EXPECT_FLOAT_EQ(inside.diffusion, zones.nearSettings.diffusion);
    EXPECT_NEAR(inside.hfReference, zones.nearSettings.hfReference, 0.01f);
    // The zone reverb's unit plays the blend.
    DspUnit* unit = zones.engine.system->reverbs->zoneReverb.slots[0].unit;
    ASSERT_NE(unit, nullptr);
    zones.engine.system->flushUnitCommands(true, nullptr);
    float room = 0.0f;
    ASSERT_EQ(unit->getParameterValue(1, &room, nullptr, 0), kAudioResultOk);
    EXPECT_EQ(room, float(zones.nearSettings.room));

    const AudioReverbSettings between = zones.blendedAt(20.0f);
    // Near zone at distance 20: x = 0.25, weight 0.75; the far zone at 80 is out of reach, so the
    // ambient settings take the remaining 0.25.
    const double ambientRoom = -10000.0;
    EXPECT_EQ(between.room, int32_t(blendLevel(zones.nearSettings.room, 0.75, ambientRoom, 0.25)));
    EXPECT_NEAR(between.decayTime, 0.75 * zones.nearSettings.decayTime, 1e-5);

    const AudioReverbSettings overlap = [&] {
        // Bring the far zone close: both in reach at x = 40 (near at 40: x = 0.75, weight 0.25; far at 20:
        // x = 0.25, weight 0.75), together weight 1, so no ambient.
        const float farAt[3] = {60, 0, 0};
        zones.far->setPlacement(farAt, 10.0f, 50.0f);
        return zones.blendedAt(40.0f);
    }();
    EXPECT_EQ(overlap.room, int32_t(blendLevel(zones.nearSettings.room, 0.25, zones.farSettings.room, 0.75)));
    EXPECT_EQ(overlap.reverb,
              int32_t(blendLevel(zones.nearSettings.reverb, 0.25, zones.farSettings.reverb, 0.75)));
    EXPECT_NEAR(overlap.decayTime, 0.25 * 1.0 + 0.75 * 4.0, 1e-5);
    EXPECT_NEAR(overlap.diffusion, 0.25 * 100.0 + 0.75 * 20.0, 1e-4);
}

TEST(ReverbZoneTest, WithNoZoneInReachTheAmbientSettingsApply) {
    ZoneFixture zones;
    const AudioReverbSettings outside = zones.blendedAt(-500.0f);
    // The ambient environment is off: only its room level, -10000, is blended.
    EXPECT_EQ(outside.room, -10000);
    EXPECT_EQ(AudioEngineSystem::countReverbsOfKind2(zones.engine.system), 2);
    zones.near->release(true);
    zones.near = nullptr;
    zones.far->release(true);
    zones.far = nullptr;
    uint8_t active = 1;
    ASSERT_EQ(AudioEngineSystem::getZoneReverbActive(zones.engine.system, &active), kAudioResultOk);
    EXPECT_EQ(active, 0);
}

// ---- channel sends ----

struct SendCase {
    const char* name;
    int32_t sendLevel;       // mB, the send record's first word
    float volume;            // the channel's volume
    bool reverbWhilePlaying; // the instance's unit is made after the play started
};

class ReverbSendTest : public testing::TestWithParam<SendCase> {};

// Plays a 0.1 s noise burst on a system whose reverb instance 0 is on (wet only at unit level), and answers
// the RMS of the output after the burst has gone (the reverb's tail alone), measured by sox.
double tailRms(const SendCase& c, const std::string& path) {
    {
        test::AudioTestSystem engine(kOutputTypeWavWriter, 8, path.c_str(), 2, kSampleFormatFloat);
        EXPECT_EQ(engine.initResult, kAudioResultOk);
        AudioReverbSettings settings = audioReverbDefaultSettings();
        settings.environment = 0;
        settings.room = 0;
        settings.reverb = 0;
        settings.decayTime = 2.0f;
        auto reverbOn = [&] {
            EXPECT_EQ(AudioEngineSystem::setReverbSettings(engine.system, &settings, true), kAudioResultOk);
        };
        if (!c.reverbWhilePlaying)
            reverbOn();
        std::mt19937 random(7);
        std::uniform_real_distribution<double> uniform(-0.5, 0.5);
        AudioEngineSound* burst =
            engine.makeSound(4800, float(test::kTestRate), [&](uint32_t) { return uniform(random); });
        AudioEngineChannelHandle channel = engine.play(burst, true);
        EXPECT_EQ(engine.lastResult, kAudioResultOk);
        if (c.reverbWhilePlaying)
            reverbOn();
        AudioReverbSendRecord send{};
        send.words[0] = uint32_t(c.sendLevel);
        EXPECT_EQ(AudioEngineChannel::setReverbSends(channel, &send), kAudioResultOk);
        EXPECT_EQ(AudioEngineChannel::setVolume(channel, c.volume), kAudioResultOk);
        EXPECT_EQ(AudioEngineChannel::setPaused(channel, false), kAudioResultOk);
        engine.updates(32);
        AudioEngineSound::release(burst);
    }
    // The burst and its stop ramp end before frame 6000; the tail is measured from 8192 on.
    return test::soxStat(path, 8192, 16384, 1).rms;
}

TEST_P(ReverbSendTest, TheTailFollowsTheSendLevelAndTheChannelVolume) {
    const SendCase& c = GetParam();
    const std::string base = testing::TempDir() + "vireo_send_" + std::to_string(getpid());
    const SendCase reference{"reference", 0, 1.0f, false};
    const double full = tailRms(reference, base + "_full.wav");
    ASSERT_GT(full, 1e-3) << "a send at 0 mB leaves a tail";
    const double measured = tailRms(c, base + "_" + c.name + ".wav");
    // The reverb is linear in its input: the tail scales with the send's gain 10^(mB / 2000) x volume.
    const double expected = std::pow(10.0, c.sendLevel / 2000.0) * c.volume;
    EXPECT_NEAR(measured / full, expected, 0.02 + 0.02 * expected) << c.name;
    std::remove((base + "_full.wav").c_str());
    std::remove((base + "_" + c.name + ".wav").c_str());
}

INSTANTIATE_TEST_SUITE_P(
    Sends, ReverbSendTest,
    testing::Values(SendCase{"unity", 0, 1.0f, false}, SendCase{"minus20dB", -2000, 1.0f, false},
                    SendCase{"halfVolume", 0, 0.5f, false}, SendCase{"off", -10000, 1.0f, false},
                    SendCase{"reverbMadeWhilePlaying", -1000, 1.0f, true}),
    [](const testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

TEST(ReverbSendRecordTest, SendsReadBackPerInstanceAndAnInstanceWithoutTableAnswers71) {
    test::AudioTestSystem engine(kOutputTypeSilentUpdate, 4, nullptr, 2, kSampleFormatFloat);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* tone = engine.makeLoopingSine(1000.0, 0.5);
    AudioEngineChannelHandle channel = engine.play(tone);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    EXPECT_EQ(AudioEngineChannel::setReverbSends(channel, nullptr), kAudioResultInvalidParameter);
    AudioReverbSendRecord read{};
    read.flags = 0x20;
    // Only instance 0 has a send table until an instance gets its unit or a send of its own.
    EXPECT_EQ(AudioEngineChannel::getReverbSends(channel, &read), kAudioResultInvalidReverbInstance);
    AudioReverbSendRecord send{};
    send.words[0] = uint32_t(-500);
    send.words[1] = 9;
    send.flags = 0x20;
    ASSERT_EQ(AudioEngineChannel::setReverbSends(channel, &send), kAudioResultOk);
    read = AudioReverbSendRecord{};
    read.flags = 0x20;
    ASSERT_EQ(AudioEngineChannel::getReverbSends(channel, &read), kAudioResultOk);
    EXPECT_EQ(int32_t(read.words[0]), -500);
    EXPECT_EQ(read.words[1], 9u);
    EXPECT_EQ(read.flags, 0x20u);
    // Instance 0 took the send level only, and keeps its own flag.
    read = AudioReverbSendRecord{};
    ASSERT_EQ(AudioEngineChannel::getReverbSends(channel, &read), kAudioResultOk);
    EXPECT_EQ(int32_t(read.words[0]), -500);
    EXPECT_EQ(read.words[1], 0u);
    EXPECT_EQ(read.flags, 0x10u);
    // A new play of the record starts from the default send again.
    AudioEngineChannel::stop(channel);
    channel = engine.play(tone);
    read = AudioReverbSendRecord{};
    ASSERT_EQ(AudioEngineChannel::getReverbSends(channel, &read), kAudioResultOk);
    EXPECT_EQ(read.words[0], 0u);
    AudioEngineSound::release(tone);
}

} // namespace
} // namespace vireo
