// The audio engine's interface: the live-system registry and its indexes, the four validators, channel
// handles that name ended, reused or foreign plays (36, 11) across the generation's wrap, operations on
// released objects, memory set-up and the sorted ring.
#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineMemory.h"

#include <gtest/gtest.h>

#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

TEST(AudioEngineRegistryTest, SixteenSystemsTakeIndexesInOrderAndAFreedIndexIsReused) {
    std::vector<AudioEngineSystem*> systems(16, nullptr);
    for (int32_t i = 0; i < 16; ++i) {
        ASSERT_EQ(audioEngineCreateSystem(&systems[size_t(i)]), kAudioResultOk);
        EXPECT_EQ(systems[size_t(i)]->systemIndex, i);
    }
    AudioEngineSystem* extra = reinterpret_cast<AudioEngineSystem*>(uintptr_t{1});
    EXPECT_EQ(audioEngineCreateSystem(&extra), kAudioResultOutOfMemory);
    EXPECT_EQ(extra, nullptr);
    ASSERT_EQ(AudioEngineSystem::release(systems[3]), kAudioResultOk);
    AudioEngineSystem* again = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&again), kAudioResultOk);
    EXPECT_EQ(again->systemIndex, 3);
    systems[3] = again;
    for (AudioEngineSystem* system : systems)
        EXPECT_EQ(AudioEngineSystem::release(system), kAudioResultOk);
    EXPECT_EQ(audioEngineCreateSystem(nullptr), kAudioResultInvalidParameter);
}

TEST(AudioEngineValidatorTest, EachValidatorTestsItsArgumentsInItsOwnOrder) {
    void* object = nullptr;
    EXPECT_EQ(AudioEngineObject::validateHandle(nullptr, nullptr), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineObject::validateHandle(nullptr, &object), kAudioResultInvalidHandle);
    AudioEngineChannelGroup* group = nullptr;
    EXPECT_EQ(AudioEngineChannelGroup::validateHandle(nullptr, nullptr), kAudioResultInvalidHandle);
    AudioEngineSystem* system = nullptr;
    EXPECT_EQ(AudioEngineSystem::validateHandle(nullptr, nullptr), kAudioResultInvalidHandle);
    AudioEngineSystem stranger;
    EXPECT_EQ(AudioEngineSystem::validateHandle(&stranger, &system), kAudioResultInvalidHandle);
    EXPECT_EQ(
        AudioEngineChannelGroup::validateHandle(reinterpret_cast<AudioEngineChannelGroup*>(&object), &group),
        kAudioResultOk);
    EXPECT_EQ(audioEngineUnsupportedEntry(0), kAudioResultUnsupported);
    EXPECT_EQ(audioEngineUnsupportedEntry(0xFFFFFFFF), kAudioResultUnsupported);
}

class ChannelHandleTest : public testing::Test {
protected:
    AudioTestSystem engine{kOutputTypeSilentUpdate, 8};
    AudioEngineSound* sound = nullptr;

    void SetUp() override {
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        sound = engine.makeLoopingSine(1000.0, 0.5);
        ASSERT_NE(sound, nullptr);
    }
    void TearDown() override {
        if (sound)
            AudioEngineSound::release(sound);
    }
    AudioEngineChannelHandle playOn(int32_t index) {
        AudioEngineChannelHandle handle = 0;
        EXPECT_EQ(AudioEngineSystem::launchSound(engine.system, index, sound, false, &handle),
                  kAudioResultOk);
        return handle;
    }
    AudioEngineChannel& record(int32_t index) { return engine.system->channels[index]; }
};

TEST_F(ChannelHandleTest, AHandleCarriesSystemIndexChannelIndexAndGeneration) {
    AudioEngineChannelHandle handle = playOn(5);
    EXPECT_EQ(channelHandleSystemIndex(handle), uint32_t(engine.system->systemIndex));
    EXPECT_EQ(channelHandleIndex(handle), 5u);
    EXPECT_EQ(channelHandleGeneration(handle), 1u);
}

// Every channel entry point of the table, called with a handle; the result only.
struct ChannelOperation {
    const char* name;
    AudioEngineResult (*call)(AudioEngineChannelHandle);
};

const ChannelOperation kChannelOperations[] = {
    {"stop", [](AudioEngineChannelHandle h) { return AudioEngineChannel::stop(h); }},
    {"setPaused", [](AudioEngineChannelHandle h) { return AudioEngineChannel::setPaused(h, true); }},
    {"getPaused",
     [](AudioEngineChannelHandle h) {
         uint8_t v;
         return AudioEngineChannel::getPaused(h, &v);
     }},
    {"setVolume", [](AudioEngineChannelHandle h) { return AudioEngineChannel::setVolume(h, 0.5f); }},
    {"setFrequency",
     [](AudioEngineChannelHandle h) { return AudioEngineChannel::setFrequency(h, 22050.0f); }},
    {"setPan", [](AudioEngineChannelHandle h) { return AudioEngineChannel::setPan(h, 0.5f); }},
    {"setMute", [](AudioEngineChannelHandle h) { return AudioEngineChannel::setMute(h, true); }},
    {"setPriority", [](AudioEngineChannelHandle h) { return AudioEngineChannel::setPriority(h, 10); }},
    {"seek",
     [](AudioEngineChannelHandle h) { return AudioEngineChannel::seek(h, 10, kPositionUnitSamples); }},
    {"tell",
     [](AudioEngineChannelHandle h) {
         uint32_t v;
         return AudioEngineChannel::tell(h, &v, kPositionUnitSamples);
     }},
    {"assignGroup", [](AudioEngineChannelHandle h) { return AudioEngineChannel::assignGroup(h, nullptr); }},
    {"isPlaying",
     [](AudioEngineChannelHandle h) {
         uint8_t v;
         return AudioEngineChannel::isPlaying(h, &v);
     }},
    {"getCurrentSound",
     [](AudioEngineChannelHandle h) {
         AudioEngineSound* s;
         return AudioEngineChannel::getCurrentSound(h, &s);
     }},
    {"setMode", [](AudioEngineChannelHandle h) { return AudioEngineChannel::setMode(h, kSoundMode2d); }},
    {"getMode",
     [](AudioEngineChannelHandle h) {
         uint32_t v;
         return AudioEngineChannel::getMode(h, &v);
     }},
    {"setUserData", [](AudioEngineChannelHandle h) { return AudioEngineChannel::setUserData(h, 7); }},
    {"getUserData",
     [](AudioEngineChannelHandle h) {
         uint32_t v;
         return AudioEngineChannel::getUserData(h, &v);
     }},
    {"getSchedule",
     [](AudioEngineChannelHandle h) {
         uint32_t a, b;
         return AudioEngineChannel::getSchedule(h, 1, &a, &b);
     }},
};

TEST_F(ChannelHandleTest, EveryOperationAnswers36ForAnEndedPlayAnd11ForAReusedRecord) {
    for (const ChannelOperation& operation : kChannelOperations) {
        SCOPED_TRACE(operation.name);
        AudioEngineChannelHandle first = playOn(2);
        ASSERT_EQ(AudioEngineChannel::stop(first), kAudioResultOk);
        EXPECT_EQ(operation.call(first), kAudioResultInvalidHandle);
        AudioEngineChannelHandle second = playOn(2);
        EXPECT_NE(second, first);
        EXPECT_EQ(operation.call(first), kAudioResultChannelStolen);
        AudioEngineChannel::stop(second);
    }
}

TEST_F(ChannelHandleTest, HandlesOfAnotherSystemIndexOrAnIndexOutOfRangeAreInvalid) {
    AudioEngineChannelHandle handle = playOn(1);
    AudioEngineChannelHandle foreign =
        makeChannelHandle(uint32_t(engine.system->systemIndex + 5) % 16, 1, channelHandleGeneration(handle));
    uint8_t playing = 9;
    EXPECT_EQ(AudioEngineChannel::isPlaying(foreign, &playing), kAudioResultInvalidHandle);
    EXPECT_EQ(playing, 0);
    AudioEngineChannelHandle outOfRange = makeChannelHandle(uint32_t(engine.system->systemIndex), 8, 1);
    EXPECT_EQ(AudioEngineChannel::isPlaying(outOfRange, &playing), kAudioResultInvalidHandle);
    // A wrong-kind value (a system's address taken as a channel handle) names no live play either.
    AudioEngineChannelHandle wrongKind = AudioEngineChannelHandle(reinterpret_cast<uintptr_t>(engine.system));
    AudioEngineResult result = AudioEngineChannel::setVolume(wrongKind, 0.5f);
    EXPECT_TRUE(result == kAudioResultInvalidHandle || result == kAudioResultChannelStolen) << result;
    EXPECT_EQ(AudioEngineChannel::isPlaying(handle, nullptr), kAudioResultInvalidParameter);
}

TEST_F(ChannelHandleTest, GenerationZeroReachesTheRecordWhateverItPlays) {
    AudioEngineChannelHandle handle = playOn(4);
    AudioEngineChannel::stop(handle);
    playOn(4);
    AudioEngineChannelHandle any = makeChannelHandle(uint32_t(engine.system->systemIndex), 4, 0);
    uint8_t playing = 0;
    EXPECT_EQ(AudioEngineChannel::isPlaying(any, &playing), kAudioResultOk);
    EXPECT_EQ(playing, 1);
}

TEST_F(ChannelHandleTest, AnEndedPlayAcrossTheGenerationWrapStillAnswers36) {
    // The record's last play was generation 65535; its stop advances the generation to 1 (never 0).
    AudioEngineChannel& channel = record(3);
    channel.handle = makeChannelHandle(uint32_t(engine.system->systemIndex), 3, 65534);
    channel.baseHandle = channel.handle;
    AudioEngineChannelHandle last = playOn(3);
    ASSERT_EQ(channelHandleGeneration(last), 65535u);
    ASSERT_EQ(AudioEngineChannel::stop(last), kAudioResultOk);
    EXPECT_EQ(channelHandleGeneration(channel.handle), 1u);
    uint8_t playing = 1;
    EXPECT_EQ(AudioEngineChannel::isPlaying(last, &playing), kAudioResultInvalidHandle);
    EXPECT_EQ(AudioEngineChannel::setVolume(last, 0.25f), kAudioResultInvalidHandle);
    AudioEngineChannelHandle next = playOn(3);
    EXPECT_EQ(channelHandleGeneration(next), 2u);
    EXPECT_EQ(AudioEngineChannel::isPlaying(last, &playing), kAudioResultChannelStolen);
}

TEST_F(ChannelHandleTest, AFinishedSoundEndsItsPlayAndTheHandleGoesStale) {
    AudioEngineSound* shortSound =
        engine.makeSine(1000.0, 0.5, 2000, kSoundModeMemoryBlock | kSoundModeRawData);
    AudioEngineChannelHandle handle = engine.play(shortSound);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    uint8_t playing = 0;
    EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultOk);
    EXPECT_EQ(playing, 1);
    engine.updates(6);
    EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultInvalidHandle);
    EXPECT_EQ(AudioEngineSound::release(shortSound), kAudioResultOk);
}

TEST_F(ChannelHandleTest, OperationsOnReleasedObjectsAnswerWithCodes) {
    AudioEngineChannelHandle handle = engine.play(sound);
    AudioEngineChannelGroup* group = nullptr;
    ASSERT_EQ(AudioEngineSystem::createMixGroup(engine.system, "music", &group), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::assignGroup(handle, group), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannelGroup::release(group), kAudioResultOk);
    EXPECT_EQ(AudioEngineChannel::setVolume(handle, 0.3f), kAudioResultOk);
    engine.updates(2);
    // The sound goes while it plays: its play ends, the handle goes stale.
    ASSERT_EQ(AudioEngineSound::release(sound), kAudioResultOk);
    sound = nullptr;
    engine.updates(2);
    EXPECT_EQ(AudioEngineChannel::setVolume(handle, 0.3f), kAudioResultInvalidHandle);
    AudioEngineChannelGroup* root = nullptr;
    ASSERT_EQ(AudioEngineSystem::getRootGroup(engine.system, &root), kAudioResultOk);
    EXPECT_EQ(AudioEngineChannelGroup::release(root), kAudioResultInvalidHandle);
    // A released system is no handle any more, for the system and for its channels.
    AudioEngineSystem* gone = engine.system;
    ASSERT_EQ(AudioEngineSystem::release(gone), kAudioResultOk);
    engine.system = nullptr;
    EXPECT_EQ(AudioEngineSystem::update(gone), kAudioResultInvalidHandle);
    EXPECT_EQ(AudioEngineChannel::stop(handle), kAudioResultInvalidHandle);
}

TEST_F(ChannelHandleTest, ASecondInitIsRefusedAndPriorityAbove256IsInvalid) {
    EXPECT_EQ(AudioEngineSystem::init(engine.system, 8, 0, nullptr), kAudioResultAlreadyInitialized);
    EXPECT_EQ(AudioEngineSystem::setMixBlock(engine.system, 512, 4), kAudioResultAlreadyInitialized);
    AudioEngineChannelHandle handle = engine.play(sound);
    EXPECT_EQ(AudioEngineChannel::setPriority(handle, 257), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineChannel::setPriority(handle, 0), kAudioResultOk);
}

TEST(AudioEngineSystemTest, CloseThenInitWorksAndAnUninitialisedSystemRefusesUpdates) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::close(engine.system), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::update(engine.system), kAudioResultNotInitialized);
    EXPECT_EQ(AudioEngineSystem::init(engine.system, 4, 0, nullptr), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::update(engine.system), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::init(engine.system, 4, 0, nullptr), kAudioResultAlreadyInitialized);
    EXPECT_EQ(AudioEngineSystem::close(engine.system), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::init(engine.system, 4096, 0, nullptr), kAudioResultInvalidParameter);
}

TEST(AudioEngineSystemTest, ASystemWithoutChannelRecordsCannotLaunch) {
    AudioTestSystem engine(kOutputTypeSilentUpdate, 0);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* sound = engine.makeLoopingSine(500.0, 0.5);
    engine.play(sound);
    EXPECT_EQ(engine.lastResult, kAudioResultChannelUnavailable);
    AudioEngineSound::release(sound);
}

TEST(AudioEngineSystemTest, MixFormatAndBlockSettingsAreChecked) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::setMixFormat(system, 7999, 2, 2, 2, 1), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::setMixFormat(system, 48000, 2, 17, 2, 1), kAudioResultTooManyChannels);
    EXPECT_EQ(AudioEngineSystem::setMixBlock(system, 0, 4), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::setMixBlock(system, 256, 1), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::selectOutputPlugin(system, 99), kAudioResultPluginMissing);
    int32_t bits = 0;
    EXPECT_EQ(AudioEngineSystem::getOutputFormat(system, nullptr, nullptr, nullptr, nullptr, nullptr, &bits),
              kAudioResultOk);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(AudioEngineSystem::setListenerPlacement(system, 4, nullptr, nullptr, nullptr, nullptr),
              kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::setDistanceModel(system, 1.0f, 0.0f, 1.0f), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::release(system), kAudioResultOk);
}

TEST(AudioEngineMemoryTest, MemorySetUpChecksItsArgumentsAndIsRefusedWhileASystemLives) {
    alignas(256) static uint8_t region[4096];
    auto allocate = [](uint32_t size, uint32_t, void*) { return std::malloc(size); };
    auto reallocate = [](void* block, uint32_t size, uint32_t, void*) { return std::realloc(block, size); };
    auto release = [](void* block, uint32_t, void*) { std::free(block); };
    EXPECT_EQ(audioEngineInitializeMemory(nullptr, 255, nullptr, nullptr, nullptr, 0),
              kAudioResultInvalidParameter);
    EXPECT_EQ(audioEngineInitializeMemory(nullptr, 0, allocate, reallocate, nullptr, 0),
              kAudioResultInvalidParameter);
    EXPECT_EQ(audioEngineInitializeMemory(nullptr, 256, nullptr, nullptr, nullptr, 0x4),
              kAudioResultInvalidParameter);
    // Refused past the length check: the mask is in place all the same.
    EXPECT_EQ(audioEngineGlobals().memoryTypeMask, 0x4u | kAudioMemoryTypeAlways);
    // A region too small for the region heap's state and footer.
    EXPECT_EQ(audioEngineInitializeMemory(region, 256, nullptr, nullptr, nullptr, 0),
              kAudioResultOutOfMemory);
    EXPECT_EQ(audioEngineInitializeMemory(region, sizeof region, nullptr, nullptr, nullptr, 0),
              kAudioResultOk);
    void* block = audioEngineGlobals().memoryPool->allocate(100, __FILE__, __LINE__, 0, true);
    EXPECT_NE(block, nullptr);
    EXPECT_GE(static_cast<uint8_t*>(block), region);
    EXPECT_LT(static_cast<uint8_t*>(block), region + sizeof region);
    audioEngineGlobals().memoryPool->free(block, __FILE__, __LINE__);
    EXPECT_EQ(audioEngineInitializeMemory(nullptr, 0, allocate, reallocate, release, 0xFFFFFFFF),
              kAudioResultOk);
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    EXPECT_EQ(audioEngineInitializeMemory(nullptr, 0, nullptr, nullptr, nullptr, 0),
              kAudioResultAlreadyInitialized);
    AudioEngineSystem::release(system);
    EXPECT_EQ(audioEngineInitializeMemory(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFF), kAudioResultOk);
}

TEST(AudioEngineListNodeTest, SortedInsertionKeepsEqualKeysInArrivalOrder) {
    AudioEngineListNode sentinel;
    AudioEngineListNode nodes[4];
    const uint32_t keys[4] = {5, 3, 5, 1};
    for (int32_t i = 0; i < 4; ++i)
        nodes[i].insertSorted(sentinel.next, &sentinel, keys[i]);
    const AudioEngineListNode* expected[4] = {&nodes[3], &nodes[1], &nodes[0], &nodes[2]};
    const AudioEngineListNode* node = sentinel.next;
    for (const AudioEngineListNode* want : expected) {
        EXPECT_EQ(node, want);
        node = node->next;
    }
    EXPECT_EQ(node, &sentinel);
    for (AudioEngineListNode& n : nodes)
        n.unlink();
    EXPECT_TRUE(sentinel.isAlone());
}

} // namespace
} // namespace vireo
