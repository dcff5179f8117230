// The engine end to end: a system on the WAV writer plays generated in-memory sounds (a sine and noise) on
// several channels with volume, pan, pitch, channel groups and 3D positions, mixes a fixed number of
// blocks, and the file is checked by sox and by a Python DFT: the tone's frequency, each speaker's level
// against the pan's mix matrix, silence after stop, and no clicks at the 64-frame ramps. Also the WAV
// header, emulated channels, and the sound-card stand-in's fall-back. And the sound device's output thread
// when the device is lost: a failed write is followed by a reopen and a block's wait (never a spin), a
// device that comes back is written again, and one that does not is given up after three failures: the
// output then mixes silently at the device's pace and the system's update reports the loss once.
#include "AudioEngineTestSystem.h"
#include "WavAnalysis.h"

#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/DeviceOutputPump.h"
#include "audio-engine/RealChannel.h"
#include "host/AudioPcmDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;
using test::kTestBlock;

std::string wavScratchPath(const char* name) {
    return testing::TempDir() + "vireo_" + name + "_" + std::to_string(getpid()) + ".wav";
}

// Blocks per phase (about a second) and the window each phase is measured over: after two blocks (the ramp)
// and before the next phase.
constexpr int32_t kPhaseBlocks = 40;
constexpr uint32_t kMeasureFrames = 32768;
uint32_t phaseStart(int32_t phase) {
    return uint32_t(phase * kPhaseBlocks) * kTestBlock + 2 * kTestBlock;
}

const double kToneAmplitude = 0.5;
const double kToneRms = kToneAmplitude / std::sqrt(2.0);

TEST(WavOutputTest, ToneLevelsFollowPanVolumeAndPitchAndStopLeavesSilence) {
    std::string path = wavScratchPath("tone");
    {
        AudioTestSystem engine(kOutputTypeWavWriter, 16, path.c_str());
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        AudioEngineSound* tone = engine.makeLoopingSine(1000.0, kToneAmplitude);
        ASSERT_NE(tone, nullptr);
        AudioEngineChannelHandle channel = engine.play(tone, true);
        ASSERT_EQ(engine.lastResult, kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setPan(channel, -1.0f), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setPaused(channel, false), kAudioResultOk);
        engine.updates(kPhaseBlocks);
        ASSERT_EQ(AudioEngineChannel::setPan(channel, 0.0f), kAudioResultOk);
        engine.updates(kPhaseBlocks);
        ASSERT_EQ(AudioEngineChannel::setFrequency(channel, 2.0f * test::kTestRate), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setVolume(channel, 0.5f), kAudioResultOk);
        engine.updates(kPhaseBlocks);
        ASSERT_EQ(AudioEngineChannel::stop(channel), kAudioResultOk);
        engine.updates(kPhaseBlocks);
        AudioEngineSound::release(tone);
    }
    // Phase 0: hard left. The mono sound's pan -1 puts sqrt(1) on the left and sqrt(0) on the right.
    test::SoxStat left = test::soxStat(path, phaseStart(0), kMeasureFrames, 1);
    test::SoxStat right = test::soxStat(path, phaseStart(0), kMeasureFrames, 2);
    EXPECT_NEAR(left.rms, kToneRms, 0.005);
    EXPECT_LT(right.rms, 0.0005);
    EXPECT_NEAR(left.roughFrequency, 1000.0, 20.0);
    test::WaveMeasure tone = test::waveMeasure(path, phaseStart(0), 9600, 0, 1000.0, 950, 1050);
    EXPECT_NEAR(tone.peakFrequency, 1000.0, 1.0);
    EXPECT_NEAR(tone.amplitude, kToneAmplitude, 0.01);
    // Phase 1: centred, sqrt(0.5) on each side.
    for (int channel : {1, 2})
        EXPECT_NEAR(test::soxStat(path, phaseStart(1), kMeasureFrames, channel).rms,
                    kToneRms * std::sqrt(0.5), 0.004);
    // Phase 2: twice the rate plays an octave up at half the volume.
    test::WaveMeasure octave = test::waveMeasure(path, phaseStart(2), 9600, 1, 2000.0, 1950, 2050);
    EXPECT_NEAR(octave.peakFrequency, 2000.0, 1.0);
    EXPECT_NEAR(octave.amplitude, kToneAmplitude * std::sqrt(0.5) * 0.5, 0.01);
    // Phase 3: after the stop's fade block, silence on both sides.
    for (int channel : {1, 2})
        EXPECT_EQ(test::soxStat(path, phaseStart(3), kMeasureFrames, channel).maximum, 0.0);
    // No clicks anywhere, in particular at the ramps of start, pan, volume, pitch and stop: the largest step
    // stays near the steepest slope of the loudest tone (2000 Hz at 0.354: 0.093 per frame).
    uint32_t allFrames = uint32_t(4 * kPhaseBlocks) * kTestBlock;
    for (int channel : {0, 1})
        EXPECT_LT(test::waveMeasure(path, 0, allFrames, channel, 1000.0, 1, 0).maxStep, 0.1);
    std::remove(path.c_str());
}

TEST(WavOutputTest, GroupsScaleAndMuteTheirChannelsWhileNoisePlaysAlongside) {
    std::string path = wavScratchPath("groups");
    {
        AudioTestSystem engine(kOutputTypeWavWriter, 16, path.c_str());
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        AudioEngineSound* tone = engine.makeLoopingSine(1000.0, kToneAmplitude);
        AudioEngineSound* noise = engine.makeNoise(0.2, 48000, 7);
        AudioEngineChannelGroup* music = nullptr;
        ASSERT_EQ(AudioEngineSystem::createMixGroup(engine.system, "music", &music), kAudioResultOk);
        AudioEngineChannelHandle toneChannel = engine.play(tone, true);
        ASSERT_EQ(AudioEngineChannel::assignGroup(toneChannel, music), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setPaused(toneChannel, false), kAudioResultOk);
        engine.play(noise);
        ASSERT_EQ(AudioEngineChannelGroup::setVolume(music, 0.5f), kAudioResultOk);
        engine.updates(kPhaseBlocks);
        ASSERT_EQ(AudioEngineChannelGroup::setMute(music, true), kAudioResultOk);
        engine.updates(kPhaseBlocks);
        AudioEngineSound::release(tone);
        AudioEngineSound::release(noise);
    }
    // The tone at half volume, centred; the noise beside it does not reach the tone's bin.
    test::WaveMeasure grouped = test::waveMeasure(path, phaseStart(0), 19200, 0, 1000.0, 1, 0);
    EXPECT_NEAR(grouped.amplitude, kToneAmplitude * std::sqrt(0.5) * 0.5, 0.012);
    test::WaveMeasure muted = test::waveMeasure(path, phaseStart(1), 19200, 0, 1000.0, 1, 0);
    EXPECT_LT(muted.amplitude, 0.01);
    // The noise alone: uniform in +-0.2 (RMS 0.2 / sqrt 3), centred.
    EXPECT_NEAR(test::soxStat(path, phaseStart(1), kMeasureFrames, 1).rms,
                0.2 / std::sqrt(3.0) * std::sqrt(0.5), 0.006);
    std::remove(path.c_str());
}

TEST(WavOutputTest, APositionedSoundIsAttenuatedByDistanceAndPlacedTowardsItsSide) {
    std::string path = wavScratchPath("spatial");
    {
        AudioTestSystem engine(kOutputTypeWavWriter, 16, path.c_str());
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        AudioEngineSound* tone =
            engine.makeSine(1000.0, kToneAmplitude, 48000,
                            kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal | kSoundMode3d |
                                kSoundModeLinearAttenuation);
        ASSERT_EQ(AudioEngineSound::setDistanceRange(tone, 1.0f, 11.0f), kAudioResultOk);
        const float origin[3] = {0, 0, 0}, forward[3] = {0, 0, 1}, up[3] = {0, 1, 0};
        AudioEngineSystem::setListenerPlacement(engine.system, 0, origin, origin, forward, up);
        AudioEngineChannelHandle channel = engine.play(tone, true);
        const float right[3] = {5, 0, 0};
        ASSERT_EQ(AudioEngineChannel::setPlacement(channel, right, origin), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::setPaused(channel, false), kAudioResultOk);
        engine.updates(kPhaseBlocks);
        const float ahead[3] = {0, 0, 6};
        ASSERT_EQ(AudioEngineChannel::setPlacement(channel, ahead, origin), kAudioResultOk);
        engine.updates(kPhaseBlocks);
        EXPECT_EQ(AudioEngineChannel::setPlacement(channel, nullptr, nullptr), kAudioResultOk);
        AudioEngineSound::release(tone);
    }
    // Distance 5 of the range 1..11: linear gain 0.6, all on the right.
    EXPECT_LT(test::soxStat(path, phaseStart(0), kMeasureFrames, 1).rms, 0.001);
    EXPECT_NEAR(test::soxStat(path, phaseStart(0), kMeasureFrames, 2).rms, kToneRms * 0.6, 0.005);
    // Distance 6 straight ahead: gain 0.5, centred.
    for (int channel : {1, 2})
        EXPECT_NEAR(test::soxStat(path, phaseStart(1), kMeasureFrames, channel).rms,
                    kToneRms * 0.5 * std::sqrt(0.5), 0.004);
    std::remove(path.c_str());
}

TEST(WavOutputTest, TheHeaderCarriesTheFinalSizes) {
    std::string path = wavScratchPath("header");
    {
        AudioTestSystem engine(kOutputTypeWavWriter, 4, path.c_str());
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        engine.updates(10);
    }
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 68u + 10u * kTestBlock * 4u);
    auto word = [&](size_t at) {
        return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24;
    };
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(word(4), 10u * kTestBlock * 4u + 60u);
    EXPECT_EQ(word(16), 40u);
    EXPECT_EQ(word(24), uint32_t(test::kTestRate));
    EXPECT_EQ(word(64), 10u * kTestBlock * 4u);
    std::remove(path.c_str());
}

TEST(EmulatedChannelTest, APlayBeyondTheRealVoicesRunsEmulatedAndTakesAVoiceWhenOneFrees) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate);
    system->softwareChannelCount = 2;
    ASSERT_EQ(AudioEngineSystem::init(system, 8, 0, nullptr), kAudioResultOk);
    test::AudioTestSystem helper(kOutputTypeSilentUpdate, 1);
    std::vector<int16_t> samples(4800);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(10000.0 * std::sin(2.0 * M_PI * double(i) / 48.0));
    AudioSoundCreateInfo info;
    info.length = uint32_t(samples.size() * 2);
    info.channels = 1;
    info.defaultFrequency = 48000;
    info.format = kSampleFormatPcm16;
    AudioEngineSound* sound = nullptr;
    ASSERT_EQ(AudioEngineSystem::createSound(system, samples.data(),
                                             kSoundModeMemoryBlock | kSoundModeRawData | kSoundModeLoopNormal,
                                             &info, &sound),
              kAudioResultOk);
    AudioEngineChannelHandle handles[3] = {};
    for (AudioEngineChannelHandle& handle : handles)
        ASSERT_EQ(AudioEngineSystem::launchSound(system, -1, sound, false, &handle), kAudioResultOk);
    uint8_t emulated = 9, playing = 0;
    EXPECT_EQ(AudioEngineChannel::isEmulated(handles[0], &emulated), kAudioResultOk);
    EXPECT_EQ(emulated, 0);
    EXPECT_EQ(AudioEngineChannel::isEmulated(handles[2], &emulated), kAudioResultOk);
    EXPECT_EQ(emulated, 1);
    EXPECT_EQ(AudioEngineChannel::isPlaying(handles[2], &playing), kAudioResultOk);
    EXPECT_EQ(playing, 1);
    ASSERT_EQ(AudioEngineChannel::stop(handles[0]), kAudioResultOk);
    for (int32_t i = 0; i < 4; ++i)
        AudioEngineSystem::update(system);
    EXPECT_EQ(AudioEngineChannel::isEmulated(handles[2], &emulated), kAudioResultOk);
    EXPECT_EQ(emulated, 0);
    // Inaudible plays move to emulated voices when the system asks for it, and come back when audible.
    system->voiceFlags |= kSystemFlagEmulateInaudible;
    system->emulationThreshold = 0.001f;
    ASSERT_EQ(AudioEngineChannel::setVolume(handles[1], 0.0f), kAudioResultOk);
    EXPECT_EQ(AudioEngineChannel::isEmulated(handles[1], &emulated), kAudioResultOk);
    EXPECT_EQ(emulated, 1);
    ASSERT_EQ(AudioEngineChannel::setVolume(handles[1], 1.0f), kAudioResultOk);
    for (int32_t i = 0; i < 4; ++i)
        AudioEngineSystem::update(system);
    EXPECT_EQ(AudioEngineChannel::isEmulated(handles[1], &emulated), kAudioResultOk);
    EXPECT_EQ(emulated, 0);
    AudioEngineSound::release(sound);
    EXPECT_EQ(AudioEngineSystem::release(system), kAudioResultOk);
}

TEST(EmulatedChannelTest, AnAudiblePlayTakesTheVoiceOfALessImportantOneWhichPlaysOnEmulated) {
    test::AudioTestSystem engine(kOutputTypeSilentUpdate, 0);
    AudioEngineSystem* system = engine.system;
    ASSERT_EQ(AudioEngineSystem::close(system), kAudioResultOk);
    system->softwareChannelCount = 1;
    ASSERT_EQ(AudioEngineSystem::init(system, 8, 0, nullptr), kAudioResultOk);
    AudioEngineSound* sound = engine.makeLoopingSine(1000.0, 0.25);
    AudioEngineChannelHandle first = engine.play(sound), second = engine.play(sound),
                             third = engine.play(sound);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    AudioEngineChannel::setPriority(first, 10);
    AudioEngineChannel::setPriority(second, 100);
    AudioEngineChannel::setPriority(third, 200);
    auto emulated = [](AudioEngineChannelHandle handle) {
        uint8_t value = 9;
        EXPECT_EQ(AudioEngineChannel::isEmulated(handle, &value), kAudioResultOk);
        return value;
    };
    // Only records below a candidate give voices: the first, above the second, keeps its own.
    engine.updates(3);
    EXPECT_EQ(emulated(first), 0);
    EXPECT_EQ(emulated(second), 1);
    EXPECT_EQ(emulated(third), 1);
    // The first falls below the others: the second takes its voice, the third stays emulated.
    AudioEngineChannel::setPriority(first, 250);
    uint32_t before = 0, after = 0;
    AudioEngineChannel::tell(first, &before, kPositionUnitSamples);
    // The donor moves at once; its voice is free after its stop ramp and the silence after it are mixed.
    engine.updates(1);
    EXPECT_EQ(emulated(first), 1);
    EXPECT_EQ(emulated(second), 1);
    engine.updates(2);
    EXPECT_EQ(emulated(second), 0);
    EXPECT_EQ(emulated(first), 1);
    EXPECT_EQ(emulated(third), 1);
    uint8_t playing = 0;
    EXPECT_EQ(AudioEngineChannel::isPlaying(first, &playing), kAudioResultOk);
    EXPECT_EQ(playing, 1);
    AudioEngineChannel::tell(first, &after, kPositionUnitSamples);
    EXPECT_GE(after, before);
    AudioEngineSound::release(sound);
}

TEST(OutputSelectionTest, WithoutASoundCardTheDeviceOutputsReportNoneAndAutomaticFallsBack) {
    if (host::countAudioPcmDevices(host::AudioPcmDirection::Playback) > 0)
        GTEST_SKIP() << "this machine has a sound card";
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    int32_t count = -1;
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeDirectSound), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::countOutputDevices(system, &count), kAudioResultOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(AudioEngineSystem::init(system, 4, 0, nullptr), kAudioResultFileError);
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeAutomatic), kAudioResultOk);
    EXPECT_EQ(system->output->description.outputType, kOutputTypeSilentClock);
    EXPECT_EQ(AudioEngineSystem::release(system), kAudioResultOk);
}

TEST(AudioPlatformTest, FilesReportMissingShortReadsAndTheDeviceListPollStartsQuiet) {
    intptr_t handle = AudioPlatform::kInvalidFile;
    uint32_t size = 0;
    EXPECT_EQ(AudioPlatform::openFile("/nonexistent/file.wav", &size, &handle), kAudioResultFileNotFound);
    EXPECT_EQ(AudioPlatform::openFile("/", &size, &handle), kAudioResultFileError);
    std::string path = wavScratchPath("platform");
    std::ofstream(path) << std::string(40, 'x');
    ASSERT_EQ(AudioPlatform::openFile(path.c_str(), &size, &handle), kAudioResultOk);
    EXPECT_EQ(size, 40u);
    char buffer[100];
    uint32_t read = 0;
    EXPECT_EQ(AudioPlatform::readFile(handle, buffer, 100, &read), kAudioResultEndOfFile);
    EXPECT_EQ(read, 40u);
    EXPECT_EQ(AudioPlatform::readFile(handle, buffer, 100, &read), kAudioResultEndOfFile);
    EXPECT_EQ(read, 0u);
    EXPECT_EQ(AudioPlatform::closeFile(handle), kAudioResultOk);
    EXPECT_EQ(AudioPlatform::closeFile(AudioPlatform::kInvalidFile), kAudioResultFileError);
    std::remove(path.c_str());
    AudioPlatform::resetDeviceListMemory();
    uint8_t changed = 1;
    AudioPlatform::checkDeviceListChanged(&changed);
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(AudioPlatform::waitSemaphore(audioInvalidSemaphore()), kAudioResultInvalidParameter);
    EXPECT_EQ(audioSemaphoreCreate(2, 1, nullptr), nullptr);
    EXPECT_EQ(audioSemaphoreCreate(0, 0, nullptr), nullptr);
    EXPECT_EQ(audioSemaphoreLastError(), kAudioResultInvalidParameter);
}

// A device of the test's: its writes fail while it is lost, its reopens succeed once it is back.
struct FakeDevice {
    int32_t writes = 0;
    int32_t reopens = 0;
    int32_t failingWrites = 0; // writes that fail from now on (-1: all)
    bool reopenWorks = false;
    std::vector<uint32_t> sleeps;
};
FakeDevice* g_fakeDevice = nullptr;

DeviceOutputCalls fakeDeviceCalls(FakeDevice* device) {
    g_fakeDevice = device;
    DeviceOutputCalls calls;
    calls.context = device;
    calls.write = [](void* context, const void*, uint32_t) {
        FakeDevice* d = static_cast<FakeDevice*>(context);
        ++d->writes;
        if (d->failingWrites == 0)
            return true;
        if (d->failingWrites > 0)
            --d->failingWrites;
        return false;
    };
    calls.reopen = [](void* context) {
        FakeDevice* d = static_cast<FakeDevice*>(context);
        ++d->reopens;
        return d->reopenWorks;
    };
    calls.sleep = [](uint32_t ms) { g_fakeDevice->sleeps.push_back(ms); };
    return calls;
}

TEST(DeviceOutputPumpTest, ADeviceThatComesBackIsWrittenAgainAfterOneBlocksWait) {
    FakeDevice device;
    device.failingWrites = 1;
    device.reopenWorks = true;
    std::atomic<bool> lost{false};
    DeviceOutputPump pump;
    pump.configure(fakeDeviceCalls(&device), 21, &lost);
    const int16_t block[4] = {};
    EXPECT_EQ(pump.pass(true, block, 2), DeviceOutputPump::Pass::Retrying);
    EXPECT_EQ(device.reopens, 1);
    EXPECT_EQ(device.sleeps, std::vector<uint32_t>{21});
    EXPECT_EQ(pump.pass(true, block, 2), DeviceOutputPump::Pass::Written);
    EXPECT_EQ(pump.failures(), 0);
    EXPECT_FALSE(lost.load());
    // A failed mix is no reason to spin either.
    EXPECT_EQ(pump.pass(false, block, 2), DeviceOutputPump::Pass::Retrying);
    EXPECT_EQ(device.sleeps.size(), 2u);
}

TEST(DeviceOutputPumpTest, ADeviceLostForGoodFallsBackToSilenceAtTheDevicesPaceAndIsReported) {
    FakeDevice device;
    device.failingWrites = -1;
    std::atomic<bool> lost{false};
    DeviceOutputPump pump;
    pump.configure(fakeDeviceCalls(&device), 21, &lost);
    const int16_t block[4] = {};
    for (int32_t i = 1; i < kDeviceOutputMostFailures; ++i)
        EXPECT_EQ(pump.pass(true, block, 2), DeviceOutputPump::Pass::Retrying) << i;
    EXPECT_EQ(pump.pass(true, block, 2), DeviceOutputPump::Pass::Silent);
    EXPECT_TRUE(pump.silent());
    EXPECT_TRUE(lost.load());
    const int32_t writes = device.writes;
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(pump.pass(true, block, 2), DeviceOutputPump::Pass::Silent);
    EXPECT_EQ(device.writes, writes);
    // Every pass waited a block's time: none spun.
    EXPECT_EQ(device.sleeps.size(), size_t(kDeviceOutputMostFailures + 5));
    for (uint32_t ms : device.sleeps)
        EXPECT_EQ(ms, 21u);

    // The system's update reports the loss to the host once.
    test::AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    static int32_t reports = 0;
    reports = 0;
    ASSERT_EQ(
        AudioEngineSystem::setNotifyCallback(engine.system,
                                             [](AudioEngineSystem*, int32_t kind, const void*, uintptr_t) {
                                                 reports += kind == kAudioErrorKindOutputLost ? 1 : 0;
                                                 return kAudioResultOk;
                                             }),
        kAudioResultOk);
    engine.system->outputLost.store(true);
    engine.updates(3);
    EXPECT_EQ(reports, 1);
    AudioEngineSystem::setNotifyCallback(engine.system, nullptr);
}

} // namespace
} // namespace vireo
