// Recording through the output's recording side: the queries and their codes without a recording device
// (these machines have no sound card), and the capture nodes an output with a device of the test's own
// keeps (a resampler when the device's rate is not the sound's, one node per device, stop).

#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/ResamplerDsp.h"
#include "host/AudioPcmDevice.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {
namespace {

using test::AudioTestSystem;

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

} // namespace
} // namespace vireo
