// Recording through the output's recording side: the queries and their codes without a recording device
// (these machines have no sound card), the capture nodes an output with a device of the test's own
// keeps (a resampler when the device's rate is not the sound's, one node per device, stop), and the data a
// capture delivers: from an ALSA capture PCM that the test's own ALSA configuration defines (ALSA's file
// plugin reading a file of the test's samples) into the sound, one-shot and looping, and through the
// capture resampler from a device of the test's own at another rate.

#include "AudioEngineTestSystem.h"

#include "support/TestAlsaCapture.h"

#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/ResamplerDsp.h"
#include "host/AudioPcmDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;
using test::TestAlsaCapture;

TEST(CaptureTest, WithoutARecordingDeviceTheQueriesAnswerNoneAndBadIndexes) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    int32_t count = -1;
    uint8_t capturing = 9;
    EXPECT_EQ(AudioEngineSystem::countInputDevices(system, &count), kAudioResultNotInitialized);
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeDirectSound), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::countInputDevices(system, &count), kAudioResultOk);
    EXPECT_EQ(count, host::countAudioPcmDevices(host::AudioPcmDirection::Capture));
    EXPECT_EQ(AudioEngineSystem::countInputDevices(system, nullptr), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::isCapturing(system, 0, &capturing), kAudioResultNotInitialized);
    AudioEngineSystem::release(system);

    // The silent output records nothing.
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::countInputDevices(engine.system, &count), kAudioResultOk);
    EXPECT_EQ(count, 0);
    char name[32];
    uint8_t identifier[16];
    uint32_t position = 0;
    AudioEngineSound* sound = engine.makeSine(440.0, 0.5, 4800, kSoundModeMemoryBlock | kSoundModeRawData);
    EXPECT_EQ(AudioEngineSystem::describeInputDevice(engine.system, 0, name, 32, identifier),
              kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::startCapture(engine.system, 0, sound, 0), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::getCapturePosition(engine.system, 0, &position),
              kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::stopCapture(engine.system, -1), kAudioResultInvalidParameter);
    AudioEngineSound::release(sound);
}

int32_t g_captureStops = 0;
AudioEngineResult recorderCount(OutputDriverState*, int32_t* count) {
    *count = 1;
    return kAudioResultOk;
}
AudioEngineResult recorderDescribe(OutputDriverState*, int32_t index, char* name, int32_t length,
                                   uint8_t* identifier) {
    if (name && length > 0)
        std::strncpy(name, "test recorder", size_t(length) - 1), name[length - 1] = 0;
    if (identifier)
        std::memset(identifier, 0x40 + index, 16);
    return kAudioResultOk;
}
AudioEngineResult recorderStart(OutputDriverState*, AudioCaptureNode* node, AudioEngineSound*, uint8_t) {
    node->rate = 22050;
    return kAudioResultOk;
}
AudioEngineResult recorderStop(OutputDriverState*, AudioCaptureNode*) {
    ++g_captureStops;
    return kAudioResultOk;
}
AudioEngineResult recorderUpdate(OutputDriverState*) {
    return kAudioResultOk;
}
constexpr int32_t kRecorderKind = 43;
const AudioOutputDescription kRecorderOutput = {
    "Test recorder", 0x10100,          0,       recorderCount, nullptr,     nullptr,       nullptr, nullptr,
    recorderUpdate,  nullptr,          nullptr, nullptr,       nullptr,     kRecorderKind, nullptr, nullptr,
    recorderCount,   recorderDescribe, nullptr, recorderStart, recorderStop};

TEST(CaptureTest, ACaptureAtAnotherRateResamplesAndEachDeviceHasOneCapture) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate), kAudioResultOk);
    ASSERT_EQ(system->pluginRegistry->registerOutput(&kRecorderOutput, nullptr), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kRecorderKind), kAudioResultOk);
    AudioEngineSound* target = nullptr;
    EXPECT_EQ(AudioEngineSystem::startCapture(system, 0, target, 0), kAudioResultNotInitialized);
    ASSERT_EQ(AudioEngineSystem::init(system, 4, 0, nullptr), kAudioResultOk);

    AudioSoundCreateInfo info;
    info.length = 48000 * 2;
    info.channels = 1;
    info.defaultFrequency = 48000;
    info.format = kSampleFormatPcm16;
    ASSERT_EQ(AudioEngineSystem::createSound(system, nullptr, kSoundModeHostDefined, &info, &target),
              kAudioResultOk);
    char name[8];
    uint8_t identifier[16] = {};
    ASSERT_EQ(AudioEngineSystem::describeInputDevice(system, 0, name, sizeof name, identifier),
              kAudioResultOk);
    EXPECT_STREQ(name, "test re");
    EXPECT_EQ(identifier[15], 0x40);
    EXPECT_EQ(AudioEngineSystem::startCapture(system, 1, target, 0), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::startCapture(system, 0, nullptr, 0), kAudioResultInvalidParameter);

    ASSERT_EQ(AudioEngineSystem::startCapture(system, 0, target, 1), kAudioResultOk);
    uint8_t capturing = 0;
    ASSERT_EQ(AudioEngineSystem::isCapturing(system, 0, &capturing), kAudioResultOk);
    EXPECT_EQ(capturing, 1);
    AudioCaptureNode* node = nullptr;
    ASSERT_EQ(system->output->findCaptureNode(0, &node), kAudioResultOk);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->rate, 22050);
    EXPECT_EQ(node->loop, 1);
    ASSERT_NE(node->resampler, nullptr);
    EXPECT_EQ(node->resampler->outputRate, 48000);
    EXPECT_FLOAT_EQ(node->resampler->frequency, 22050.0f);
    EXPECT_EQ(node->resampler->blockLength % 16, 0);
    // The output's report counts the capture's resampler and its block of 2048 float frames.
    AudioMemoryUsage report;
    ASSERT_EQ(system->output->reportMemory(&report), kAudioResultOk);
    EXPECT_EQ(AudioMemoryUsage::sumCategories(&report, kAudioMemoryCategoryCapture, 0), 2048u * 4u);
    EXPECT_GE(AudioMemoryUsage::sumCategories(&report, kAudioMemoryCategoryDsp, 0),
              uint32_t(sizeof(DspUnit)));
    system->output->reportMemory(nullptr);
    // A second capture of the device replaces the first.
    g_captureStops = 0;
    ASSERT_EQ(AudioEngineSystem::startCapture(system, 0, target, 0), kAudioResultOk);
    EXPECT_EQ(system->output->captureCount, 1);
    EXPECT_EQ(g_captureStops, 1);
    ASSERT_EQ(AudioEngineSystem::stopCapture(system, 0), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::isCapturing(system, 0, &capturing), kAudioResultOk);
    EXPECT_EQ(capturing, 0);
    EXPECT_EQ(g_captureStops, 2);
    // Stopping again finds nothing to stop.
    EXPECT_EQ(AudioEngineSystem::stopCapture(system, 0), kAudioResultOk);
    // A capture ends with its sound, and one still running when the system goes ends with the system.
    ASSERT_EQ(AudioEngineSystem::startCapture(system, 0, target, 0), kAudioResultOk);
    AudioEngineSound::release(target);
    EXPECT_EQ(g_captureStops, 3);
    EXPECT_EQ(system->output->captureCount, 0);
    ASSERT_EQ(AudioEngineSystem::createSound(system, nullptr, kSoundModeHostDefined, &info, &target),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::startCapture(system, 0, target, 0), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::release(system), kAudioResultOk);
    EXPECT_EQ(g_captureStops, 4);
    AudioEngineSound::release(target);
}

// ---- captured data ----

// An update-driven silent output (each update mixes one block on the test's clock) that records through
// the recording side of the sound-device output.
constexpr int32_t kDeviceRecorderKind = 44;
const AudioOutputDescription* deviceRecorderDescription() {
    static const AudioOutputDescription description = [] {
        AudioOutputDescription d = *getSilentUpdateOutputDescription();
        const AudioOutputDescription& device = *getDirectSoundOutputDescription();
        d.name = "Silent output recording from the sound devices";
        d.outputType = kDeviceRecorderKind;
        d.getInputCount = device.getInputCount;
        d.describeInput = device.describeInput;
        d.getInputRange = device.getInputRange;
        d.startCapture = device.startCapture;
        d.stopCapture = device.stopCapture;
        d.getCapturePosition = device.getCapturePosition;
        d.lockCapture = device.lockCapture;
        d.unlockCapture = device.unlockCapture;
        return d;
    }();
    return &description;
}

// A system on an output of the description (registered beside the built-in ones), initialised.
AudioEngineSystem* startRecordingSystem(const AudioOutputDescription* description) {
    AudioEngineSystem* system = nullptr;
    if (audioEngineCreateSystem(&system) != kAudioResultOk)
        return nullptr;
    AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate);
    system->pluginRegistry->registerOutput(description, nullptr);
    AudioEngineSystem::selectOutputPlugin(system, description->outputType);
    AudioEngineSystem::setMixBlock(system, test::kTestBlock, 4);
    if (AudioEngineSystem::init(system, 4, 0, nullptr) != kAudioResultOk) {
        AudioEngineSystem::release(system);
        return nullptr;
    }
    return system;
}

// The index of the input device of that name, or -1.
int32_t inputDeviceNamed(AudioEngineSystem* system, const char* wanted) {
    int32_t count = 0;
    AudioEngineSystem::countInputDevices(system, &count);
    for (int32_t i = 0; i < count; ++i) {
        char name[64] = {};
        uint8_t identifier[16];
        if (AudioEngineSystem::describeInputDevice(system, i, name, sizeof name, identifier) ==
                kAudioResultOk &&
            std::strcmp(name, wanted) == 0)
            return i;
    }
    return -1;
}

AudioEngineSound* makeRecordingTarget(AudioEngineSystem* system, uint32_t frames, int32_t rate) {
    AudioSoundCreateInfo info;
    info.length = frames * 2;
    info.channels = 1;
    info.defaultFrequency = rate;
    info.format = kSampleFormatPcm16;
    AudioEngineSound* sound = nullptr;
    AudioEngineSystem::createSound(system, nullptr, kSoundModeHostDefined, &info, &sound);
    return sound;
}

std::vector<int16_t> soundSamples(AudioEngineSound* sound, uint32_t frames) {
    void* data = nullptr;
    uint32_t length = 0;
    std::vector<int16_t> out(frames);
    if (AudioEngineSound::lockData(sound, 0, frames * 2, &data, nullptr, &length, nullptr) ==
            kAudioResultOk &&
        length == frames * 2)
        std::memcpy(out.data(), data, length);
    AudioEngineSound::unlockData(sound, data, nullptr, length, 0);
    return out;
}

std::vector<int16_t> testRamp(uint32_t frames) {
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = int16_t(int32_t(i * 37 % 60000) - 30000);
    return samples;
}

std::vector<uint8_t> bytesOf(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> out;
    for (int16_t s : samples)
        test::appendLe16(out, uint16_t(s));
    return out;
}

// Updates (one mixed block each) until the capture stands at the frame, at most a bound of them.
bool updateUntilCapturedTo(AudioEngineSystem* system, int32_t device, uint32_t frame) {
    for (int32_t i = 0; i < 64; ++i) {
        AudioEngineSystem::update(system);
        uint32_t position = 0;
        if (AudioEngineSystem::getCapturePosition(system, device, &position) == kAudioResultOk &&
            position == frame)
            return true;
    }
    return false;
}

TEST(CaptureTest, AOneShotCaptureFromAnAlsaDeviceHoldsTheDevicesSamplesThenStops) {
    const std::vector<int16_t> samples = testRamp(3000);
    TestAlsaCapture alsa(bytesOf(samples));
    AudioEngineSystem* system = startRecordingSystem(deviceRecorderDescription());
    ASSERT_NE(system, nullptr);
    const int32_t device = inputDeviceNamed(system, TestAlsaCapture::kDeviceName);
    ASSERT_GE(device, 0);
    // The sound is longer than the file: the device's silence after it is recorded too.
    AudioEngineSound* sound = makeRecordingTarget(system, 4000, 22050);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(AudioEngineSystem::startCapture(system, device, sound, 0), kAudioResultOk);
    ASSERT_TRUE(updateUntilCapturedTo(system, device, 4000));
    std::vector<int16_t> expected = samples;
    expected.resize(4000, 0);
    EXPECT_EQ(soundSamples(sound, 4000), expected);
    // A full one-shot capture takes no more frames.
    std::vector<uint8_t> zero(8000, 0);
    void* data = nullptr;
    uint32_t length = 0;
    ASSERT_EQ(AudioEngineSound::lockData(sound, 0, 8000, &data, nullptr, &length, nullptr), kAudioResultOk);
    std::memset(data, 0x11, length);
    AudioEngineSound::unlockData(sound, data, nullptr, length, 0);
    AudioEngineSystem::update(system);
    AudioEngineSystem::update(system);
    EXPECT_EQ(soundSamples(sound, 1)[0], 0x1111);
    EXPECT_EQ(AudioEngineSystem::stopCapture(system, device), kAudioResultOk);
    AudioEngineSound::release(sound);
    AudioEngineSystem::release(system);
}

// A listed device that refuses the sound's format fails the start with 57 and leaves no capture behind.
TEST(CaptureTest, ACaptureFromADeviceThatRefusesTheSoundFails) {
    TestAlsaCapture alsa(bytesOf(testRamp(100)), true);
    AudioEngineSystem* system = startRecordingSystem(deviceRecorderDescription());
    ASSERT_NE(system, nullptr);
    const int32_t device = inputDeviceNamed(system, TestAlsaCapture::kDeviceName);
    ASSERT_GE(device, 0);
    AudioEngineSound* sound = makeRecordingTarget(system, 4000, 22050);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(AudioEngineSystem::startCapture(system, device, sound, 0), kAudioResultDeviceFailed);
    uint8_t capturing = 1;
    ASSERT_EQ(AudioEngineSystem::isCapturing(system, device, &capturing), kAudioResultOk);
    EXPECT_EQ(capturing, 0);
    EXPECT_EQ(system->output->captureCount, 0);
    AudioEngineSound::release(sound);
    AudioEngineSystem::release(system);
}

TEST(CaptureTest, ALoopingCaptureFromAnAlsaDeviceGoesRoundTheSound) {
    const std::vector<int16_t> samples = testRamp(6000);
    TestAlsaCapture alsa(bytesOf(samples));
    AudioEngineSystem* system = startRecordingSystem(deviceRecorderDescription());
    ASSERT_NE(system, nullptr);
    const int32_t device = inputDeviceNamed(system, TestAlsaCapture::kDeviceName);
    ASSERT_GE(device, 0);
    AudioEngineSound* sound = makeRecordingTarget(system, 3000, 22050);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(AudioEngineSystem::startCapture(system, device, sound, 1), kAudioResultOk);
    // Every pass takes less than the sound's length, so a position lower than the last one went round
    // once more; run until the device's frames have gone past the sound's end once.
    uint32_t captured = 0;
    uint32_t last = 0;
    uint32_t rounds = 0;
    for (int32_t i = 0; i < 64 && captured < 4000; ++i) {
        AudioEngineSystem::update(system);
        uint32_t position = 0;
        ASSERT_EQ(AudioEngineSystem::getCapturePosition(system, device, &position), kAudioResultOk);
        rounds += position < last ? 1 : 0;
        last = position;
        captured = rounds * 3000 + position;
    }
    ASSERT_GE(captured, 4000u);
    ASSERT_LT(captured, 6000u);
    // Each frame of the sound holds the last device frame that came to it.
    const std::vector<int16_t> recorded = soundSamples(sound, 3000);
    for (uint32_t k = 0; k < 3000; ++k) {
        const uint32_t from = k < captured - 3000 ? 3000 + k : k;
        ASSERT_EQ(recorded[k], samples[from]) << "frame " << k;
    }
    uint8_t capturing = 0;
    ASSERT_EQ(AudioEngineSystem::isCapturing(system, device, &capturing), kAudioResultOk);
    EXPECT_EQ(capturing, 1);
    AudioEngineSound::release(sound);
    AudioEngineSystem::release(system);
}

// A device of the test's own at 24000 Hz: a ring of a 500 Hz sine, of which every position query finds
// another 1000 frames captured.
struct SineDevice {
    static constexpr uint32_t kRing = 24000;
    std::vector<int16_t> ring = std::vector<int16_t>(kRing);
    uint32_t written = 0;
    SineDevice() {
        for (uint32_t i = 0; i < kRing; ++i)
            ring[i] = int16_t(std::lrint(16000.0 * std::sin(2.0 * M_PI * 500.0 * double(i) / 24000.0)));
    }
};
SineDevice* g_sineDevice = nullptr;

AudioEngineResult sineStart(OutputDriverState*, AudioCaptureNode* node, AudioEngineSound*, uint8_t) {
    node->rate = 24000;
    node->format = kSampleFormatPcm16;
    node->channels = 1;
    node->ringLength = SineDevice::kRing;
    return kAudioResultOk;
}
AudioEngineResult sinePosition(OutputDriverState*, AudioCaptureNode*, uint32_t* frame) {
    g_sineDevice->written += 1000;
    *frame = g_sineDevice->written % SineDevice::kRing;
    return kAudioResultOk;
}
AudioEngineResult sineLock(OutputDriverState*, AudioCaptureNode*, uint32_t offset, uint32_t length,
                           void** first, void** second, uint32_t* firstLength, uint32_t* secondLength) {
    const uint32_t bytes = SineDevice::kRing * 2;
    *first = reinterpret_cast<uint8_t*>(g_sineDevice->ring.data()) + offset;
    *firstLength = offset + length <= bytes ? length : bytes - offset;
    *second = *firstLength < length ? g_sineDevice->ring.data() : nullptr;
    *secondLength = length - *firstLength;
    return kAudioResultOk;
}
constexpr int32_t kSineDeviceKind = 45;

TEST(CaptureTest, ACaptureAtAnotherRateReachesTheSoundThroughTheResampler) {
    SineDevice device;
    g_sineDevice = &device;
    static const AudioOutputDescription description = [] {
        AudioOutputDescription d = *getSilentUpdateOutputDescription();
        d.name = "Test sine recorder";
        d.outputType = kSineDeviceKind;
        d.getInputCount = recorderCount;
        d.describeInput = recorderDescribe;
        d.startCapture = sineStart;
        d.stopCapture = recorderStop;
        d.getCapturePosition = sinePosition;
        d.lockCapture = sineLock;
        return d;
    }();
    AudioEngineSystem* system = startRecordingSystem(&description);
    ASSERT_NE(system, nullptr);
    AudioEngineSound* sound = makeRecordingTarget(system, 48000, 48000);
    ASSERT_NE(sound, nullptr);
    ASSERT_EQ(AudioEngineSystem::startCapture(system, 0, sound, 0), kAudioResultOk);
    for (int32_t i = 0; i < 20; ++i)
        AudioEngineSystem::update(system);
    uint32_t position = 0;
    ASSERT_EQ(AudioEngineSystem::getCapturePosition(system, 0, &position), kAudioResultOk);
    // 20 x 1000 device frames, less the blocks the resampler keeps back, at twice the rate.
    EXPECT_GT(position, 30000u);
    EXPECT_LE(position, 40000u);
    // A 500 Hz sine at 48000 Hz: a zero crossing every 48 frames, the device's amplitude.
    const std::vector<int16_t> recorded = soundSamples(sound, 48000);
    int32_t crossings = 0;
    int32_t peak = 0;
    for (uint32_t k = 5000; k < 29000; ++k) {
        crossings += (recorded[k - 1] < 0) != (recorded[k] < 0) ? 1 : 0;
        peak = std::max(peak, std::abs(int32_t(recorded[k])));
    }
    EXPECT_NEAR(crossings, 500, 2);
    EXPECT_NEAR(peak, 16000, 400);
    AudioEngineSound::release(sound);
    AudioEngineSystem::release(system);
    g_sineDevice = nullptr;
}

} // namespace
} // namespace vireo
