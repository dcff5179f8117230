// The system's periodic work and settings: the stream walk (on the update without a stream thread, and on
// the stream thread), the listeners and the nearest-listener distance, the stream block, and the built-in
// DSP kinds found through the registry.

#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/AudioStreamVoice.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

// Counts its updates; may take another stream out of the ring from inside its own update.
struct CountingStream : AudioStreamVoice {
    std::atomic<int32_t> updates{0};
    AudioStreamVoice* removeOnUpdate = nullptr;
    AudioSemaphore* updated = nullptr;
    AudioEngineResult update() override {
        ++updates;
        if (removeOnUpdate)
            removeOnUpdate->unlink();
        if (updated)
            AudioPlatform::signalSemaphore(updated);
        return kAudioResultOk;
    }
};

struct StreamWalk : testing::Test {
    AudioEngineSystem* system = nullptr;
    void SetUp() override {
        ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
        ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate), kAudioResultOk);
        ASSERT_EQ(AudioEngineSystem::init(system, 4, kSystemInitNoStreamThread, nullptr), kAudioResultOk);
    }
    void TearDown() override { AudioEngineSystem::release(system); }
};

TEST_F(StreamWalk, WithoutAStreamThreadEachUpdateWalksTheStreamsAndPassesFinishedOnesOver) {
    CountingStream first, second, third;
    for (CountingStream* stream : {&first, &second, &third})
        ASSERT_EQ(stream->linkInto(system), kAudioResultOk);
    EXPECT_FALSE(system->streamThread.isRunning());
    ASSERT_EQ(AudioEngineSystem::update(system), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::update(system), kAudioResultOk);
    second.finished = true;
    ASSERT_EQ(AudioEngineSystem::update(system), kAudioResultOk);
    EXPECT_EQ(first.updates, 3);
    EXPECT_EQ(second.updates, 2);
    EXPECT_EQ(third.updates, 3);
}

TEST_F(StreamWalk, AStreamTakenOutDuringTheWalkIsNotVisitedAndTheWalkGoesOn) {
    CountingStream first, second, third;
    first.removeOnUpdate = &second;
    for (CountingStream* stream : {&first, &second, &third})
        stream->linkInto(system);
    ASSERT_EQ(system->updateStreams(), kAudioResultOk);
    EXPECT_EQ(second.updates, 0);
    EXPECT_EQ(third.updates, 1);
    EXPECT_FALSE(second.isLinked());
    // A stream that goes away leaves the ring by itself.
    {
        CountingStream shortLived;
        shortLived.linkInto(system);
    }
    EXPECT_EQ(audioListCount(system->streams), 2);
}

TEST(AudioEngineThreadTest, TheStreamThreadUpdatesTheLinkedStreamsUntilTheyLeave) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::init(system, 4, 0, nullptr), kAudioResultOk);
    EXPECT_TRUE(system->streamThread.isRunning());
    AudioSemaphore* updated = nullptr;
    ASSERT_EQ(AudioPlatform::createSemaphore(&updated), kAudioResultOk);
    {
        CountingStream stream;
        stream.updated = updated;
        ASSERT_EQ(stream.linkInto(system), kAudioResultOk);
        // Three updates on the thread's own period, then the stream leaves while the thread runs on.
        for (int32_t i = 0; i < 3; ++i)
            ASSERT_EQ(AudioPlatform::waitSemaphore(updated), kAudioResultOk);
        stream.unlink();
        EXPECT_GE(stream.updates, 3);
    }
    EXPECT_EQ(AudioEngineSystem::release(system), kAudioResultOk);
    AudioPlatform::destroySemaphore(updated);
}

// ---- listeners ----

TEST(ListenerTest, TheNearestOfSeveralListenersSetsTheDistanceAndDopplerNeedsASingleListener) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::setListenerCount(engine.system, 0), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::setListenerCount(engine.system, 5), kAudioResultInvalidParameter);
    AudioListener* listener = nullptr;
    EXPECT_EQ(AudioEngineSystem::getListener(engine.system, 1, &listener), kAudioResultInvalidParameter);
    ASSERT_EQ(AudioEngineSystem::setListenerCount(engine.system, 2), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::getListener(engine.system, 1, &listener), kAudioResultOk);
    EXPECT_EQ(listener, &engine.system->listeners[1]);
    int32_t count = 0;
    AudioEngineSystem::getListenerCount(engine.system, &count);
    EXPECT_EQ(count, 2);

    AudioEngineSound* sound = engine.makeLoopingSine(1000.0, 0.25);
    AudioEngineSound::setMode(sound, kSoundMode3d | kSoundModeLinearAttenuation | kSoundModeLoopNormal);
    AudioEngineChannelHandle handle = engine.play(sound);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::setDistanceRange(handle, 1.0f, 11.0f), kAudioResultOk);
    const float place[3] = {10, 0, 0}, still[3] = {0, 0, 0}, closing[3] = {-50, 0, 0};
    const float near[3] = {4, 0, 0}, far[3] = {-30, 0, 0};
    ASSERT_EQ(AudioEngineChannel::setPlacement(handle, place, closing), kAudioResultOk);
    AudioEngineSystem::setListenerPlacement(engine.system, 0, far, still, nullptr, nullptr);
    AudioEngineSystem::setListenerPlacement(engine.system, 1, near, still, nullptr, nullptr);
    engine.updates(1);
    AudioEngineChannel* channel = nullptr;
    ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
    EXPECT_FLOAT_EQ(channel->distance, 6.0f);
    EXPECT_FLOAT_EQ(channel->distanceGain, 0.5f);
    EXPECT_FLOAT_EQ(channel->dopplerFactor, 1.0f);
    // One listener again: the far one alone, and the closing source is heard higher.
    ASSERT_EQ(AudioEngineSystem::setListenerCount(engine.system, 1), kAudioResultOk);
    AudioEngineSystem::setListenerPlacement(engine.system, 0, far, still, nullptr, nullptr);
    AudioEngineChannel::setPlacement(handle, place, closing);
    engine.updates(1);
    EXPECT_FLOAT_EQ(channel->distance, 40.0f);
    EXPECT_FLOAT_EQ(channel->distanceGain, 0.0f);
    EXPECT_GT(channel->dopplerFactor, 1.0f);
    AudioEngineSound::release(sound);
}

TEST(ListenerTest, PlacingAListenerWhereItIsMovesNothingAndItsRightAxisFollowsUpAndForward) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    const float position[3] = {1, 2, 3}, forward[3] = {1, 0, 0}, up[3] = {0, 1, 0};
    ASSERT_EQ(AudioEngineSystem::setListenerPlacement(engine.system, 0, position, nullptr, forward, up),
              kAudioResultOk);
    engine.updates(1);
    AudioListener& listener = engine.system->listeners[0];
    EXPECT_FALSE(listener.moved);
    ASSERT_EQ(AudioEngineSystem::setListenerPlacement(engine.system, 0, position, nullptr, nullptr, nullptr),
              kAudioResultOk);
    EXPECT_FALSE(listener.moved);
    const float other[3] = {1, 2, 4};
    AudioEngineSystem::setListenerPlacement(engine.system, 0, other, nullptr, nullptr, nullptr);
    EXPECT_TRUE(listener.moved);
    // Facing +x with +y up, the right hand points to -z.
    EXPECT_FLOAT_EQ(listener.right[0], 0.0f);
    EXPECT_FLOAT_EQ(listener.right[2], -1.0f);
    EXPECT_EQ(AudioEngineSystem::setListenerPlacement(engine.system, 4, position, nullptr, nullptr, nullptr),
              kAudioResultInvalidParameter);
}

// ---- settings and built-in units ----

TEST(SystemSettingsTest, TheStreamBlockTakesASizeAndOneOfFourUnits) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    EXPECT_EQ(system->streamBlockSize, 16384u);
    EXPECT_EQ(system->streamBlockUnit, 8u);
    for (uint32_t unit : {1u, 2u, 4u, 8u})
        EXPECT_EQ(AudioEngineSystem::setStreamBlock(system, 4096, unit), kAudioResultOk) << unit;
    for (uint32_t unit : {0u, 3u, 16u})
        EXPECT_EQ(AudioEngineSystem::setStreamBlock(system, 4096, unit), kAudioResultInvalidParameter)
            << unit;
    EXPECT_EQ(AudioEngineSystem::setStreamBlock(system, 0, 2), kAudioResultInvalidParameter);
    EXPECT_EQ(system->streamBlockUnit, 8u);
    AudioEngineSystem::release(system);
}

TEST(SystemSettingsTest, ABuiltInUnitIsMadeFromTheRegisteredKindOfItsTypeAndFlagsSwitchIt) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    // A type no built-in effect or filter has.
    constexpr int32_t kUnusedType = 99;
    DspUnit* unit = nullptr;
    EXPECT_EQ(AudioEngineSystem::createBuiltinUnit(engine.system, kUnusedType, &unit),
              kAudioResultPluginMissing);
    EXPECT_EQ(AudioEngineSystem::createBuiltinUnit(engine.system, kUnusedType, nullptr),
              kAudioResultInvalidParameter);
    DspPluginRecord kind;
    kind.type = kUnusedType;
    kind.channels = 1;
    ASSERT_EQ(engine.system->pluginRegistry->registerDsp(&kind, nullptr), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::createBuiltinUnit(engine.system, kUnusedType, &unit), kAudioResultOk);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->system, engine.system);
    EXPECT_EQ(unit->pluginRecord.type, kUnusedType);
    EXPECT_TRUE(unit->flags & kDspFlagRunning);
    EXPECT_EQ(DspUnit::setRunning(unit, false), kAudioResultOk);
    EXPECT_FALSE(unit->flags & kDspFlagRunning);
    EXPECT_EQ(DspUnit::setPassThrough(unit, true), kAudioResultOk);
    EXPECT_TRUE(unit->flags & kDspFlagPassThrough);
    EXPECT_EQ(DspUnit::setRunning(nullptr, true), kAudioResultInvalidHandle);
    unit->release(true);
}

} // namespace
} // namespace vireo
