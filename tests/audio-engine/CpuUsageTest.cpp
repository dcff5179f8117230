// Processor-usage figures of a system: the mix, stream and update timers on a clock of the test's, their
// sum, the outs that may be null, and the mixer lock that keeps a mix out.
#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioEngineThread.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

// Every reading moves the clock on by 10 microseconds.
uint32_t g_cpuTestClock = 0;
uint32_t cpuTestClock() {
    return g_cpuTestClock += 10;
}

TEST(CpuUsageTest, TheTimedActivitiesShowUpAndTheTotalIsTheirSum) {
    // Streams updated by the system update, so every timer runs on this thread and the test's clock.
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate);
    for (AudioCpuTimer* timer : {&system->mixerTimer, &system->streamTimer, &system->updateTimer})
        timer->clock = cpuTestClock;
    ASSERT_EQ(AudioEngineSystem::init(system, 8, kSystemInitNoStreamThread, nullptr), kAudioResultOk);
    float dsp = -1, stream = -1, update = -1, total = -1, spectrum = -1;
    ASSERT_EQ(AudioEngineSystem::getCpuUsage(system, &dsp, &stream, &update, &total, &spectrum),
              kAudioResultOk);
    EXPECT_EQ(spectrum, 0.0f);
    for (int32_t i = 0; i < 20; ++i)
        ASSERT_EQ(AudioEngineSystem::update(system), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::getCpuUsage(system, &dsp, &stream, &update, &total, nullptr),
              kAudioResultOk);
    EXPECT_GT(dsp, 0.0f);
    EXPECT_GT(stream, 0.0f);
    EXPECT_GT(update, 0.0f);
    EXPECT_FLOAT_EQ(total, dsp + stream + update);
    EXPECT_EQ(AudioEngineSystem::getCpuUsage(system, nullptr, nullptr, nullptr, nullptr, nullptr),
              kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::getCpuUsage(nullptr, &dsp, nullptr, nullptr, nullptr, nullptr),
              kAudioResultInvalidHandle);
    AudioEngineSystem::release(system);
}

TEST(ThreadedMixerTest, TheMixerLockKeepsAMixOutUntilItIsLeft) {
    AudioTestSystem engine(kOutputTypeSilentUpdate, 4, nullptr, 2, kSampleFormatFloat);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    struct Mixer {
        AudioEngineSystem* system;
        std::atomic<bool> mixed{false};
        static void run(void* data) {
            Mixer* mixer = static_cast<Mixer*>(data);
            std::vector<float> block(test::kTestBlock * 2);
            mixer->system->output->mix(block.data(), test::kTestBlock);
            mixer->mixed.store(true);
        }
    } mixer{engine.system};
    engine.system->lockMixer();
    const uint64_t before = engine.system->mixClockNow();
    AudioThreadHandle thread = nullptr;
    ASSERT_EQ(AudioPlatform::createThread("mix", Mixer::run, &mixer, 0, 0, 0, &thread), kAudioResultOk);
    // The mix cannot begin while the lock is held; the clock the mix advances stays where it was.
    for (int32_t i = 0; i < 20; ++i)
        AudioPlatform::sleep(1);
    EXPECT_FALSE(mixer.mixed.load());
    EXPECT_EQ(engine.system->mixClockNow(), before);
    engine.system->unlockMixer();
    AudioPlatform::closeThread(thread);
    EXPECT_TRUE(mixer.mixed.load());
    EXPECT_EQ(engine.system->mixClockNow(), before + test::kTestBlock);
}

} // namespace
} // namespace vireo
