// The audio engine's interface: the live-system registry and its indexes, the four validators, channel
// handles that name ended, reused or foreign plays (36, 11) across the generation's wrap, operations on
// released objects, memory set-up and the sorted ring.
#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineListNode.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/DspUnit.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/effects/AudioEngineReverb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

// The built-in low-pass unit's type.
constexpr int32_t kInterfaceLowPassType = 3;

// The registry holds sixteen live systems and gives out indexes from 0. The check against i relies
// on no other system being alive when the test starts, so a test that leaves one unreleased makes
// this one fail.
TEST(AudioEngineRegistryTest, SixteenSystemsTakeIndexesInOrderAndAFreedIndexIsReused) {
    std::vector<AudioEngineSystem*> systems(16, nullptr);
    for (int32_t i = 0; i < 16; ++i) {
        ASSERT_EQ(audioEngineCreateSystem(&systems[size_t(i)]), kAudioResultOk);
        EXPECT_EQ(systems[size_t(i)]->systemIndex, i);
    }
    // The out pointer starts as a non-null value that is no system. The null check two lines down
    // therefore shows that a refused creation writes null, and does not just leave the caller's
    // pointer alone.
    AudioEngineSystem* extra = reinterpret_cast<AudioEngineSystem*>(uintptr_t{1});
    EXPECT_EQ(audioEngineCreateSystem(&extra), kAudioResultOutOfMemory);
    EXPECT_EQ(extra, nullptr);
    // Releasing index 3 leaves one hole in a full registry, so the next creation can only land
    // there. The new system then takes the old one's place in the vector, and the loop below
    // releases each of the sixteen exactly once.
    ASSERT_EQ(AudioEngineSystem::release(systems[3]), kAudioResultOk);
    AudioEngineSystem* again = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&again), kAudioResultOk);
    EXPECT_EQ(again->systemIndex, 3);
    systems[3] = again;
    for (AudioEngineSystem* system : systems)
        EXPECT_EQ(AudioEngineSystem::release(system), kAudioResultOk);
    // This runs once all sixteen are released, so the code comes from the null argument and not
    // from a full registry.
    EXPECT_EQ(audioEngineCreateSystem(nullptr), kAudioResultInvalidParameter);
}

// Passing null for both arguments shows which one is tested first. The object validator answers
// with the parameter code, so it looks at the out pointer first; the group and system validators
// answer with the handle code, so they look at the handle first.
TEST(AudioEngineValidatorTest, EachValidatorTestsItsArgumentsInItsOwnOrder) {
    void* object = nullptr;
    EXPECT_EQ(AudioEngineObject::validateHandle(nullptr, nullptr), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineObject::validateHandle(nullptr, &object), kAudioResultInvalidHandle);
    AudioEngineChannelGroup* group = nullptr;
    EXPECT_EQ(AudioEngineChannelGroup::validateHandle(nullptr, nullptr), kAudioResultInvalidHandle);
    AudioEngineSystem* system = nullptr;
    EXPECT_EQ(AudioEngineSystem::validateHandle(nullptr, nullptr), kAudioResultInvalidHandle);
    // A properly constructed system is still refused if it was not made through
    // audioEngineCreateSystem. The system validator accepts what the registry knows, not whatever
    // has the right type.
    AudioEngineSystem stranger;
    EXPECT_EQ(AudioEngineSystem::validateHandle(&stranger, &system), kAudioResultInvalidHandle);
    // An Ok from the group validator does not prove that the pointer is a live group: here it gets
    // the address of a local pointer variable and accepts it. Callers must keep group pointers
    // valid themselves.
    EXPECT_EQ(
        AudioEngineChannelGroup::validateHandle(reinterpret_cast<AudioEngineChannelGroup*>(&object), &group),
        kAudioResultOk);
    EXPECT_EQ(audioEngineUnsupportedEntry(0), kAudioResultUnsupported);
    EXPECT_EQ(audioEngineUnsupportedEntry(0xFFFFFFFF), kAudioResultUnsupported);
}

// Each test gets a fresh system with eight channel records and one looping sound, so a play ends
// when the test ends it and not because the sound runs out. TearDown runs before the engine member
// is destroyed, so the sound is released while its system still lives.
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
        // A test may release the sound itself. It must then set the field to null, or the sound
        // would be released a second time here.
        if (sound)
            AudioEngineSound::release(sound);
    }
    // Launching on a named record, and not on one the engine picks, lets a test reuse the same
    // record on purpose and watch its generation move. The check is an EXPECT because ASSERT needs
    // a void function; a failed launch is reported and the test goes on with whatever handle it
    // got, 0 at the start.
    AudioEngineChannelHandle playOn(int32_t index) {
        AudioEngineChannelHandle handle = 0;
        EXPECT_EQ(AudioEngineSystem::launchSound(engine.system, index, sound, false, &handle),
                  kAudioResultOk);
        return handle;
    }
    // This goes straight to the table without validating a handle, so a test can read or set a
    // record's generation even when nothing plays on it. The index must be 0 to 7.
    AudioEngineChannel& record(int32_t index) { return engine.system->channels[index]; }
};

// The first play on an untouched record carries generation 1. Generation 0 is never a play's own:
// it is the value that reaches a record whatever it plays.
TEST_F(ChannelHandleTest, AHandleCarriesSystemIndexChannelIndexAndGeneration) {
    AudioEngineChannelHandle handle = playOn(5);
    EXPECT_EQ(channelHandleSystemIndex(handle), uint32_t(engine.system->systemIndex));
    EXPECT_EQ(channelHandleIndex(handle), 5u);
    EXPECT_EQ(channelHandleGeneration(handle), 1u);
}

// Every channel entry point of the table, called with a handle; the result only.
struct ChannelOperation {
    const char* name;
    // The lambdas in the table capture nothing, so they convert to this plain function pointer.
    // Each one fixes the operation's other arguments and leaves the handle as the only thing that
    // varies.
    AudioEngineResult (*call)(AudioEngineChannelHandle);
};

// Out pointers are real and values are ones the operation takes, so the handle alone decides the
// result. An operation added here is covered by the ended-play and reused-record test without
// further code.
const ChannelOperation kChannelOperations[] = {
    {"stop", [](AudioEngineChannelHandle h) { return AudioEngineChannel::stop(h); }},
    {"setPaused", [](AudioEngineChannelHandle h) { return AudioEngineChannel::setPaused(h, true); }},
    {"getPaused",
     [](AudioEngineChannelHandle h) {
         // The value is never read, here or in the other getters of this table; only the result
         // code counts.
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

// A play and a stop each advance the record's generation by one. On a fresh record the first play
// is 1 and its stop moves the record to 2, one step past the handle: 36. The second play is 3, two
// steps past it: 11. The next operation's first play is then 5, so the rounds do not disturb each
// other.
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
    // Adding 5 modulo 16 gives an index that always differs from the live system's and stays
    // within the registry: 0 becomes 5, 12 becomes 1. Channel index and generation are those of a
    // live play, so only the system index can cause the refusal.
    AudioEngineChannelHandle foreign =
        makeChannelHandle(uint32_t(engine.system->systemIndex + 5) % 16, 1, channelHandleGeneration(handle));
    // The start value 9 is neither true nor false, so the 0 checked below shows that isPlaying
    // writes its out value even when it refuses the handle.
    uint8_t playing = 9;
    EXPECT_EQ(AudioEngineChannel::isPlaying(foreign, &playing), kAudioResultInvalidHandle);
    EXPECT_EQ(playing, 0);
    // The table has eight records, 0 to 7, so 8 is the first index past its end.
    AudioEngineChannelHandle outOfRange = makeChannelHandle(uint32_t(engine.system->systemIndex), 8, 1);
    EXPECT_EQ(AudioEngineChannel::isPlaying(outOfRange, &playing), kAudioResultInvalidHandle);
    // A wrong-kind value (a system's address taken as a channel handle) names no live play either. Its
    // fields decide the code: a system index no live system has, or a channel index past the table, is 36;
    // a record of a live system answers by the distance of its generation to the value's.
    const AudioEngineChannelHandle wrongKind =
        AudioEngineChannelHandle(reinterpret_cast<uintptr_t>(engine.system));
    // The address changes from run to run, so the expected code is worked out from the value's own
    // fields. It stays 36 unless those fields name a record of a live system.
    AudioEngineResult expected = kAudioResultInvalidHandle;
    AudioEngineSystem* named = nullptr;
    // The lookup has to come first: named is null until it succeeds, and the second condition
    // reads through it.
    if (AudioEngineSystem::findByIndex(int32_t(channelHandleSystemIndex(wrongKind)), &named) ==
            kAudioResultOk &&
        int32_t(channelHandleIndex(wrongKind)) < named->channelCount) {
        const uint32_t recordGeneration =
            channelHandleGeneration(named->channels[channelHandleIndex(wrongKind)].handle);
        const uint32_t generation = channelHandleGeneration(wrongKind);
        // Adding the count before subtracting keeps the unsigned difference from going below zero
        // when the value's generation is larger than the record's. The result is how many steps
        // the record has moved on, counted round the wrap.
        const uint32_t distance =
            (recordGeneration + kChannelGenerationCount - generation) % kChannelGenerationCount;
        // Distance only matters for a non-zero generation that differs from the record's.
        // Generation 0 or an exact match reaches the record itself, and the answer then depends on
        // whether a voice is playing there.
        if (generation != 0 && named->channels[channelHandleIndex(wrongKind)].handle != wrongKind)
            expected = distance < 2 ? kAudioResultInvalidHandle : kAudioResultChannelStolen;
        else
            expected = named->channels[channelHandleIndex(wrongKind)].voices[0] ? kAudioResultOk
                                                                                : kAudioResultInvalidHandle;
    }
    EXPECT_EQ(AudioEngineChannel::setVolume(wrongKind, 0.5f), expected);
    // And values whose fields are chosen: a live system's record whose generation the value is far ahead
    // of, one just past it, and a system index no live system has.
    ASSERT_EQ(AudioEngineChannel::stop(playOn(6)), kAudioResultOk);
    const uint32_t live = uint32_t(engine.system->systemIndex);
    const uint32_t current = channelHandleGeneration(record(6).handle);
    // Playing and stopping once on record 6 has moved it past generation 1. Without that, current
    // - 1 below could be 0, which reaches any play and would not be refused as stale.
    ASSERT_GT(current, 1u);
    // With current at 2 the value carries 102. Seen from the value, the record is then almost a
    // full round of generations ahead, far more than one step, so the answer is 11. The next check
    // carries 1, a single step behind, and gets 36.
    EXPECT_EQ(AudioEngineChannel::setVolume(makeChannelHandle(live, 6, current + 100), 0.5f),
              kAudioResultChannelStolen);
    EXPECT_EQ(AudioEngineChannel::setVolume(makeChannelHandle(live, 6, current - 1), 0.5f),
              kAudioResultInvalidHandle);
    // Record and generation match here; the system index alone is wrong.
    EXPECT_EQ(AudioEngineChannel::setVolume(makeChannelHandle((live + 7) % 16, 6, current), 0.5f),
              kAudioResultInvalidHandle);
    // The handle is that of a play still running, so the code can only come from the null out
    // pointer.
    EXPECT_EQ(AudioEngineChannel::isPlaying(handle, nullptr), kAudioResultInvalidParameter);
}

// Play, stop and play again bring the record to generation 3, which no longer matches the first
// handle. The value with generation 0 still reaches it and reports the play that is running now.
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
    // Setting the handle by hand puts the record one play before the wrap. Getting there by
    // playing would take 32767 pairs of play and stop, as each pair uses two generations. Both
    // handle fields get the same value so that they agree when the next play starts.
    channel.handle = makeChannelHandle(uint32_t(engine.system->systemIndex), 3, 65534);
    channel.baseHandle = channel.handle;
    AudioEngineChannelHandle last = playOn(3);
    ASSERT_EQ(channelHandleGeneration(last), 65535u);
    ASSERT_EQ(AudioEngineChannel::stop(last), kAudioResultOk);
    EXPECT_EQ(channelHandleGeneration(channel.handle), 1u);
    uint8_t playing = 1;
    // A plain subtraction of 65535 from 1 would not give one step. The answer is still 36 because
    // the distance is counted round the wrap, with 1 as the direct successor of 65535.
    EXPECT_EQ(AudioEngineChannel::isPlaying(last, &playing), kAudioResultInvalidHandle);
    EXPECT_EQ(AudioEngineChannel::setVolume(last, 0.25f), kAudioResultInvalidHandle);
    AudioEngineChannelHandle next = playOn(3);
    // The new play moves the record to 2, two steps past 65535, and from here the old handle
    // counts as stolen, just as it does away from the wrap.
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
    // No stop is called: six updates are enough for the short sound to run out, and the engine
    // ends the play itself. The handle then gives the same code as after an explicit stop.
    engine.updates(6);
    EXPECT_EQ(AudioEngineChannel::isPlaying(handle, &playing), kAudioResultInvalidHandle);
    EXPECT_EQ(AudioEngineSound::release(shortSound), kAudioResultOk);
}

TEST_F(ChannelHandleTest, OperationsOnReleasedObjectsAnswerWithCodes) {
    AudioEngineChannelHandle handle = engine.play(sound);
    AudioEngineChannelGroup* group = nullptr;
    ASSERT_EQ(AudioEngineSystem::createMixGroup(engine.system, "music", &group), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::assignGroup(handle, group), kAudioResultOk);
    // The group goes while a play is still assigned to it. The play must outlive it, so the handle
    // still answers Ok below, and the two updates run the engine once more without the group.
    ASSERT_EQ(AudioEngineChannelGroup::release(group), kAudioResultOk);
    EXPECT_EQ(AudioEngineChannel::setVolume(handle, 0.3f), kAudioResultOk);
    engine.updates(2);
    // The sound goes while it plays: its play ends, the handle goes stale.
    ASSERT_EQ(AudioEngineSound::release(sound), kAudioResultOk);
    // Clearing the field keeps TearDown from releasing the sound again.
    sound = nullptr;
    engine.updates(2);
    EXPECT_EQ(AudioEngineChannel::setVolume(handle, 0.3f), kAudioResultInvalidHandle);
    AudioEngineChannelGroup* root = nullptr;
    ASSERT_EQ(AudioEngineSystem::getRootGroup(engine.system, &root), kAudioResultOk);
    // The root group belongs to the system, and a host's release of it is refused with the
    // invalid-handle code even though the pointer is a live group.
    EXPECT_EQ(AudioEngineChannelGroup::release(root), kAudioResultInvalidHandle);
    // A released system is no handle any more, for the system and for its channels.
    AudioEngineSystem* gone = engine.system;
    ASSERT_EQ(AudioEngineSystem::release(gone), kAudioResultOk);
    // The fixture must not go on holding a released system. The local copy in gone is kept only as
    // an address to pass in; the calls below have to refuse it without reading through it.
    engine.system = nullptr;
    EXPECT_EQ(AudioEngineSystem::update(gone), kAudioResultInvalidHandle);
    // The handle's system index now belongs to no live system, so the channel table is never
    // reached.
    EXPECT_EQ(AudioEngineChannel::stop(handle), kAudioResultInvalidHandle);
}

TEST_F(ChannelHandleTest, ASecondInitIsRefusedAndPriorityAbove256IsInvalid) {
    // The arguments are the ones the fixture's own init could use, so the refusal comes from the
    // system's state. The mix block is likewise fixed once a system is initialised and must be set
    // before.
    EXPECT_EQ(AudioEngineSystem::init(engine.system, 8, 0, nullptr), kAudioResultAlreadyInitialized);
    EXPECT_EQ(AudioEngineSystem::setMixBlock(engine.system, 512, 4), kAudioResultAlreadyInitialized);
    AudioEngineChannelHandle handle = engine.play(sound);
    // Priorities run from 0 to 256 inclusive, so 257 is the first value refused and 0 is still a
    // legal one.
    EXPECT_EQ(AudioEngineChannel::setPriority(handle, 257), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineChannel::setPriority(handle, 0), kAudioResultOk);
}

TEST(AudioEngineSystemTest, CloseThenInitWorksAndAnUninitialisedSystemRefusesUpdates) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    // Close ends the initialised state but not the system: the same pointer stays valid, refuses
    // updates with its own code and can be initialised again, here with a different channel count.
    EXPECT_EQ(AudioEngineSystem::close(engine.system), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::update(engine.system), kAudioResultNotInitialized);
    EXPECT_EQ(AudioEngineSystem::init(engine.system, 4, 0, nullptr), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::update(engine.system), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::init(engine.system, 4, 0, nullptr), kAudioResultAlreadyInitialized);
    // The system is closed again first, so the refusal of 4096 channels is about the count and not
    // about a second init.
    EXPECT_EQ(AudioEngineSystem::close(engine.system), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::init(engine.system, 4096, 0, nullptr), kAudioResultInvalidParameter);
}

// Zero channel records is a legal set-up: init succeeds and sounds can be made and released. The
// lack shows only at launch, where there is no record to play on.
TEST(AudioEngineSystemTest, ASystemWithoutChannelRecordsCannotLaunch) {
    AudioTestSystem engine(kOutputTypeSilentUpdate, 0);
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    AudioEngineSound* sound = engine.makeLoopingSine(500.0, 0.5);
    engine.play(sound);
    EXPECT_EQ(engine.lastResult, kAudioResultChannelUnavailable);
    AudioEngineSound::release(sound);
}

// The system is created but not initialised, the state in which format and block settings can
// still change. Each call spoils one argument, so its code can be traced to that argument.
TEST(AudioEngineSystemTest, MixFormatAndBlockSettingsAreChecked) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::setMixFormat(system, 7999, 2, 2, 2, 1), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::setMixFormat(system, 48000, 2, 17, 2, 1), kAudioResultTooManyChannels);
    EXPECT_EQ(AudioEngineSystem::setMixBlock(system, 0, 4), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::setMixBlock(system, 256, 1), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::selectOutputPlugin(system, 99), kAudioResultPluginMissing);
    // The other out pointers may be null when only one value is wanted. The 16 is the setting the
    // system starts with, since both format calls above were refused.
    int32_t bits = 0;
    EXPECT_EQ(AudioEngineSystem::getOutputFormat(system, nullptr, nullptr, nullptr, nullptr, nullptr, &bits),
              kAudioResultOk);
    EXPECT_EQ(bits, 16);
    EXPECT_EQ(AudioEngineSystem::setListenerPlacement(system, 4, nullptr, nullptr, nullptr, nullptr),
              kAudioResultInvalidParameter);
    // The second argument is the distance unit, the one value of the three that is zero here, and
    // zero is not accepted for it.
    EXPECT_EQ(AudioEngineSystem::setDistanceModel(system, 1.0f, 0.0f, 1.0f), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::release(system), kAudioResultOk);
}

// Memory set-up is global and refused while any system lives, so the test must start with none
// alive. It has to put the default allocator back at the end for the tests that follow.
TEST(AudioEngineMemoryTest, MemorySetUpChecksItsArgumentsAndIsRefusedWhileASystemLives) {
    // Static storage keeps the region valid for as long as the engine's pool may point into it,
    // whichever way the test ends.
    alignas(256) static uint8_t region[4096];
    auto allocate = [](uint32_t size, uint32_t, void*) { return std::malloc(size); };
    auto reallocate = [](void* block, uint32_t size, uint32_t, void*) { return std::realloc(block, size); };
    auto release = [](void* block, uint32_t, void*) { std::free(block); };
    EXPECT_EQ(audioEngineInitializeMemory(nullptr, 255, nullptr, nullptr, nullptr, 0),
              kAudioResultInvalidParameter);
    // The three callbacks count as one set: with the release function missing, the other two are
    // refused as well.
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
    // The two bounds checked below show that the block was cut from the region and did not come
    // from the C heap.
    void* block = audioEngineGlobals().memoryPool->allocate(100, __FILE__, __LINE__, 0, true);
    EXPECT_NE(block, nullptr);
    EXPECT_GE(static_cast<uint8_t*>(block), region);
    EXPECT_LT(static_cast<uint8_t*>(block), region + sizeof region);
    // The block has to go back before the next set-up call, while the pool that handed it out is
    // still the one in use.
    audioEngineGlobals().memoryPool->free(block, __FILE__, __LINE__);
    EXPECT_EQ(audioEngineInitializeMemory(nullptr, 0, allocate, reallocate, release, 0xFFFFFFFF),
              kAudioResultOk);
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    // All-null arguments are a valid request for the defaults, so the live system is the only
    // reason for the refusal. The same request with the full mask goes through as soon as that
    // system is released.
    EXPECT_EQ(audioEngineInitializeMemory(nullptr, 0, nullptr, nullptr, nullptr, 0),
              kAudioResultAlreadyInitialized);
    AudioEngineSystem::release(system);
    EXPECT_EQ(audioEngineInitializeMemory(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFF), kAudioResultOk);
}

// Blocks the engine holds from the counting callbacks below.
int32_t g_interfaceLiveBlocks = 0;

TEST(AudioEngineDspUnitTest, AUnitReleasedAfterItsSystemClosedIsFreedAtOnce) {
    auto allocate = [](uint32_t size, uint32_t, void*) {
        ++g_interfaceLiveBlocks;
        return std::malloc(size);
    };
    // Reallocating a null block is an allocation and adds one. Resizing an existing block swaps it
    // for another, so the count stays as it is.
    auto reallocate = [](void* block, uint32_t size, uint32_t, void*) {
        g_interfaceLiveBlocks += block ? 0 : 1;
        return std::realloc(block, size);
    };
    // Freeing null is legal and releases nothing, so it must not lower the count.
    auto release = [](void* block, uint32_t, void*) {
        g_interfaceLiveBlocks -= block ? 1 : 0;
        std::free(block);
    };
    ASSERT_EQ(audioEngineInitializeMemory(nullptr, 0, allocate, reallocate, release, 0xFFFFFFFF),
              kAudioResultOk);
    {
        // The inner scope ends the system's life before the default allocator is restored at the
        // bottom, which would be refused while a system lives.
        AudioTestSystem engine;
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        DspUnit* unit = nullptr;
        ASSERT_EQ(AudioEngineSystem::createBuiltinUnit(engine.system, kInterfaceLowPassType, &unit),
                  kAudioResultOk);
        // Closed, the system has no command queue to take the unit's release: the unit goes at once.
        ASSERT_EQ(AudioEngineSystem::close(engine.system), kAudioResultOk);
        // The count is taken after the close, so the drop checked below belongs to the unit's
        // release alone. It is tested as a drop and not as exactly one, because a unit may hold
        // several blocks.
        const int32_t before = g_interfaceLiveBlocks;
        EXPECT_EQ(DspUnit::release(unit), kAudioResultOk);
        EXPECT_LT(g_interfaceLiveBlocks, before);
    }
    EXPECT_EQ(DspUnit::release(nullptr), kAudioResultInvalidHandle);
    EXPECT_EQ(audioEngineInitializeMemory(nullptr, 0, nullptr, nullptr, nullptr, 0xFFFFFFFF), kAudioResultOk);
}

// ---- DSP unit and reverb entry points, the unit base's plug-in facing operations ----

AudioEngineResult interfaceNoRead(DspCallbackContext*, float*, void*, uint32_t, int32_t, int32_t) {
    // The test only asks the unit to describe itself and never puts it into a play, so the
    // callback has nothing to produce.
    return kAudioResultOk;
}

// The first description is longer than the eight-byte buffer the test passes, which forces a cut;
// the second is null, which must read back as an empty string.
const DspParameterRecord kInterfaceParameters[2] = {
    {0.0f, 10.0f, 1.0f, "Gain", "dB", "How loud the unit plays its input, in decibels"},
    {-1.0f, 1.0f, 0.0f, "Tilt", "", nullptr},
};

TEST(AudioEngineDspUnitTest, EntryPointsValidateTheObjectAndTheBaseDescribesItsRecord) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    // Only the address of this variable matters: it goes in as the record's user data and must
    // come back unchanged.
    int32_t marker = 0;
    DspPluginRecord record;
    std::snprintf(record.name, sizeof record.name, "Probe");
    record.version = 0x00020300;
    record.channels = 2;
    record.read = interfaceNoRead;
    record.parameterCount = 2;
    record.parameters = kInterfaceParameters;
    record.dialogWidth = 320;
    record.dialogHeight = 200;
    record.userData = &marker;
    DspUnit* unit = nullptr;
    ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &record, &unit), kAudioResultOk);

    // The object entry points: a null unit is an invalid handle, a null out an invalid parameter.
    void* data = nullptr;
    EXPECT_EQ(DspUnit::getUserData(nullptr, &data), kAudioResultInvalidHandle);
    EXPECT_EQ(DspUnit::getUserData(unit, nullptr), kAudioResultInvalidParameter);
    ASSERT_EQ(DspUnit::getUserData(unit, &data), kAudioResultOk);
    EXPECT_EQ(data, &marker);
    EXPECT_EQ(DspUnit::setRunning(nullptr, true), kAudioResultInvalidHandle);
    EXPECT_EQ(DspUnit::setPassThrough(nullptr, true), kAudioResultInvalidHandle);
    EXPECT_EQ(DspUnit::setParameterValue(nullptr, 0, 1.0f), kAudioResultInvalidHandle);
    EXPECT_EQ(DspUnit::remove(nullptr), kAudioResultInvalidHandle);
    EXPECT_EQ(DspUnit::release(nullptr), kAudioResultInvalidHandle);
    EXPECT_EQ(AudioEngineReverb::release(nullptr), kAudioResultInvalidHandle);
    EXPECT_EQ(AudioEngineReverb::setPlacement(nullptr, nullptr, 1.0f, 2.0f), kAudioResultInvalidHandle);
    EXPECT_EQ(AudioEngineReverb::setSettings(nullptr, nullptr), kAudioResultInvalidHandle);
    EXPECT_EQ(AudioEngineReverb::setActive(nullptr, 1), kAudioResultInvalidHandle);

    char name[16] = {}, label[16] = {}, description[8] = {};
    float minimum = 0.0f, maximum = 0.0f;
    // Eight bytes hold the seven characters of "How lou" and the terminator. Only the description
    // comes with a length; the name and label buffers have none, so the caller must make them
    // large enough.
    ASSERT_EQ(unit->describeParameter(0, name, label, description, sizeof description, &minimum, &maximum),
              kAudioResultOk);
    EXPECT_STREQ(name, "Gain");
    EXPECT_STREQ(label, "dB");
    EXPECT_STREQ(description, "How lou") << "cut to its length with the terminator";
    EXPECT_EQ(minimum, 0.0f);
    EXPECT_EQ(maximum, 10.0f);
    // Filling the buffer with x makes the next check meaningful: it passes only if a null
    // description still writes a terminator. The call also shows that each out pointer passed as
    // null is skipped.
    std::memset(description, 'x', sizeof description);
    ASSERT_EQ(unit->describeParameter(1, nullptr, nullptr, description, sizeof description, nullptr, nullptr),
              kAudioResultOk);
    EXPECT_STREQ(description, "");
    // With two parameters the valid indexes are 0 and 1. The checks take the first value past each
    // end, 2 and -1.
    EXPECT_EQ(unit->describeParameter(2, name, label, nullptr, 0, nullptr, nullptr),
              kAudioResultInvalidParameter);
    EXPECT_EQ(unit->describeParameter(-1, name, label, nullptr, 0, nullptr, nullptr),
              kAudioResultInvalidParameter);
    char unitName[32] = {};
    uint32_t version = 0;
    int32_t channels = 0, width = 0, height = 0, kind = -1;
    ASSERT_EQ(unit->describe(unitName, &version, &channels, &width, &height), kAudioResultOk);
    EXPECT_STREQ(unitName, "Probe");
    EXPECT_EQ(version, 0x00020300u);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(width, 320);
    EXPECT_EQ(height, 200);
    EXPECT_EQ(unit->describe(nullptr, nullptr, nullptr, nullptr, nullptr), kAudioResultOk);
    // The kind starts at -1, so the 0 below must have been written by the call.
    ASSERT_EQ(unit->getKind(&kind), kAudioResultOk);
    EXPECT_EQ(kind, 0) << "a host's unit is of no built-in kind";
    AudioEngineSystem* owner = nullptr;
    EXPECT_EQ(unit->getSystem(nullptr), kAudioResultInvalidParameter);
    ASSERT_EQ(unit->getSystem(&owner), kAudioResultOk);
    EXPECT_EQ(owner, engine.system);
    uint32_t value = 0;
    ASSERT_EQ(unit->setUserValue(77), kAudioResultOk);
    ASSERT_EQ(unit->getUserValue(&value), kAudioResultOk);
    EXPECT_EQ(value, 77u);
    EXPECT_EQ(unit->getUserValue(nullptr), kAudioResultInvalidParameter);
    // The user data in the plug-in record is only the unit's starting value. Setting it here
    // replaces the marker's address, and the static getter returns the new pointer.
    ASSERT_EQ(unit->setUserData(&value), kAudioResultOk);
    ASSERT_EQ(DspUnit::getUserData(unit, &data), kAudioResultOk);
    EXPECT_EQ(data, &value);
    // Blocks of the system's history pool: zeroed, and back.
    void* blocks = nullptr;
    ASSERT_EQ(unit->allocateBlocks(&blocks, 2), kAudioResultOk);
    ASSERT_NE(blocks, nullptr);
    // This is the last byte of the second 65536-byte block, index 131071. Reading it as 0 shows
    // that both blocks are there and that zeroing reaches the very end.
    EXPECT_EQ(static_cast<uint8_t*>(blocks)[2 * 65536 - 1], 0);
    EXPECT_EQ(unit->freeBlocks(blocks), kAudioResultOk);
    EXPECT_EQ(DspUnit::release(unit), kAudioResultOk);
}

TEST(AudioEngineSystemTest, TheDistanceModelReadsBackAndTheMixFormatMustBeOneTheMixerWrites) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    // Three different values are used so that a getter that mixed up two of them would fail.
    ASSERT_EQ(AudioEngineSystem::setDistanceModel(system, 0.5f, 2.0f, 3.0f), kAudioResultOk);
    float doppler = 0.0f, unit = 0.0f, attenuation = 0.0f;
    ASSERT_EQ(AudioEngineSystem::getDistanceModel(system, &doppler, &unit, &attenuation), kAudioResultOk);
    EXPECT_EQ(doppler, 0.5f);
    EXPECT_EQ(unit, 2.0f);
    EXPECT_EQ(attenuation, 3.0f);
    EXPECT_EQ(AudioEngineSystem::getDistanceModel(system, nullptr, nullptr, nullptr), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::getDistanceModel(nullptr, &doppler, nullptr, nullptr),
              kAudioResultInvalidHandle);
    // The list takes the "none" value, values inside the sixteen-entry range that name no writable
    // format, and values outside it on both sides. The rate and the other arguments are the same
    // as in the accepted calls below.
    for (int32_t format : {kSampleFormatNone, 6, 10, 15, -1, 99})
        EXPECT_EQ(AudioEngineSystem::setMixFormat(system, 48000, format, 0, 0, 1),
                  kAudioResultUnsupportedFormat)
            << format;
    int32_t kept = 0;
    ASSERT_EQ(AudioEngineSystem::getOutputFormat(system, nullptr, &kept, nullptr, nullptr, nullptr, nullptr),
              kAudioResultOk);
    EXPECT_EQ(kept, kSampleFormatPcm16) << "a refused format leaves the setting alone";
    // The loop relies on the writable formats having consecutive values from 8-bit PCM to float. A
    // format added between them is picked up here without a change.
    for (int32_t format = kSampleFormatPcm8; format <= kSampleFormatFloat; ++format)
        EXPECT_EQ(AudioEngineSystem::setMixFormat(system, 48000, format, 0, 0, 1), kAudioResultOk) << format;
    EXPECT_EQ(AudioEngineSystem::release(system), kAudioResultOk);
}

TEST(AudioEngineSystemTest, TheOutputFormatsBitsAreThoseOfItsSampleFormatAndZeroForTheRest) {
    // Bits per sample of every format value: 8, 16 and 24 for the three integer formats below 32 bits, 32 for
    // 32-bit integers and floats, none for every other value.
    const int32_t expected[16] = {0, 8, 16, 24, 32, 32, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // The table is indexed by the format value itself. The second loop compares the same table
    // with what a system reports, so the function and getOutputFormat cannot drift apart
    // unnoticed.
    for (int32_t format = 0; format < 16; ++format)
        EXPECT_EQ(audioSampleFormatBits(format), expected[format]) << format;
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    for (int32_t format = kSampleFormatPcm8; format <= kSampleFormatFloat; ++format) {
        ASSERT_EQ(AudioEngineSystem::setMixFormat(system, 48000, format, 0, 0, 1), kAudioResultOk);
        // Starting from -1 makes an out value that was never written fail the comparison.
        int32_t bits = -1;
        ASSERT_EQ(
            AudioEngineSystem::getOutputFormat(system, nullptr, nullptr, nullptr, nullptr, nullptr, &bits),
            kAudioResultOk);
        EXPECT_EQ(bits, expected[format]) << format;
    }
    EXPECT_EQ(AudioEngineSystem::release(system), kAudioResultOk);
}

// ---- the channel record: voices, units, play counts, loops, variations ----

AudioEngineResult interfaceTone(DspCallbackContext*, float*, void* output, uint32_t frames, int32_t,
                                int32_t outChannels) {
    float* out = static_cast<float*>(output);
    // Output is interleaved, so the buffer holds frames times channels values: 256 frames in
    // stereo are 512 floats. The input is ignored, which makes the unit a source of a constant
    // level.
    for (uint32_t i = 0; i < frames * uint32_t(outChannels); ++i)
        out[i] = 0.25f;
    return kAudioResultOk;
}

TEST_F(ChannelHandleTest, AUnitsPlayTellsItsUnitStartsSilentWhenAskedAndTakesAnAttachedUnitAgain) {
    DspPluginRecord tone;
    tone.read = interfaceTone;
    tone.channels = 1;
    DspUnit* source = nullptr;
    ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &tone, &source), kAudioResultOk);
    AudioEngineChannelHandle handle = 0;
    ASSERT_EQ(AudioEngineSystem::launchUnit(engine.system, -1, source, true, &handle), kAudioResultOk);
    DspUnit* current = nullptr;
    ASSERT_EQ(AudioEngineChannel::getCurrentUnit(handle, &current), kAudioResultOk);
    EXPECT_EQ(current, source);
    // The pointer starts at a real sound, so the null below shows that the getter writes it: a
    // unit's play has no sound behind it.
    AudioEngineSound* none = sound;
    ASSERT_EQ(AudioEngineChannel::getCurrentSound(handle, &none), kAudioResultOk);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(AudioEngineChannel::getCurrentUnit(handle, nullptr), kAudioResultInvalidParameter);

    AudioEngineChannel* channel = nullptr;
    // Validation turns the handle into the record itself, needed for the member functions that
    // take no handle. The pointer is to a reused record, so it must be looked up again after the
    // next launch.
    ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
    RealChannel* const* voices = nullptr;
    int32_t count = 0;
    ASSERT_EQ(channel->getVoices(&voices, &count), kAudioResultOk);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(voices[0], channel->voices[0]);
    EXPECT_EQ(channel->getVoices(nullptr, nullptr), kAudioResultOk);

    // A unit attached below the play's head is kept as the record's sink.
    DspPluginRecord plain;
    DspUnit* sink = nullptr;
    ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &plain, &sink), kAudioResultOk);
    EXPECT_EQ(channel->attachUnit(nullptr, nullptr), kAudioResultInvalidParameter);
    // The unit is linked in as input 0 of the first voice's head and remembered in dspHeadSink.
    // The checks below look at both, since the field alone would not prove the connection.
    ASSERT_EQ(channel->attachUnit(sink, nullptr), kAudioResultOk);
    EXPECT_EQ(channel->dspHeadSink, sink);
    DspUnit* head = nullptr;
    ASSERT_EQ(channel->voices[0]->getHeadUnit(&head), kAudioResultOk);
    DspUnit* input = nullptr;
    ASSERT_EQ(head->inputAt(0, &input, nullptr, true), kAudioResultOk);
    EXPECT_EQ(input, sink);
    ASSERT_EQ(AudioEngineChannel::stop(handle), kAudioResultOk);
    // Stopping forgets the attached unit but does not release it; the test still owns it and
    // releases it at the end.
    EXPECT_EQ(channel->dspHeadSink, nullptr);

    // A silent start begins at fade level 0 (the sound-set limit's mute).
    ASSERT_EQ(AudioEngineSystem::launchUnit(engine.system, -1, source, true, &handle), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
    EXPECT_EQ(channel->fadeLevel, 1.0f);
    // A normal launch begins at full level, 1. Calling startDsp directly on the record lets the
    // test ask for the silent start: level and target are both 0, so the play does not fade up by
    // itself.
    ASSERT_EQ(channel->startDsp(source, true, true, true), kAudioResultOk);
    EXPECT_EQ(channel->fadeLevel, 0.0f);
    EXPECT_EQ(channel->fadeTarget, 0.0f);
    // The play is stopped before its units are released, since it is still using the source.
    AudioEngineChannel::stop(handle);
    DspUnit::release(sink);
    DspUnit::release(source);
}

TEST_F(ChannelHandleTest, TheTopLevelSoundCountsThePlaysOfItsChildren) {
    AudioEngineSound* child = engine.makeLoopingSine(500.0, 0.5);
    ASSERT_NE(child, nullptr);
    // The child plays for its parent: the count is the parent's.
    child->parent = sound;
    // The parent link was set by hand just above. The play is counted on the sound at the top, so
    // the parent goes to 1 while the child that is actually heard stays at 0.
    AudioEngineChannelHandle handle = engine.play(child);
    ASSERT_EQ(engine.lastResult, kAudioResultOk);
    EXPECT_EQ(sound->playCount, 1);
    EXPECT_EQ(child->playCount, 0);
    AudioEngineSound* seen = nullptr;
    ASSERT_EQ(AudioEngineChannel::getCurrentSound(handle, &seen), kAudioResultOk);
    EXPECT_EQ(seen, sound) << "the host sees the parent";
    engine.updates(1);
    ASSERT_EQ(AudioEngineChannel::stop(handle), kAudioResultOk);
    EXPECT_EQ(sound->playCount, 0);
    // Both the parent and the child are stamped with the mix clock at the stop. No update runs
    // between the stop and these reads, so the clock can be compared for equality.
    EXPECT_EQ(sound->lastPlayedClock, engine.system->mixClockNow());
    EXPECT_EQ(child->lastPlayedClock, engine.system->mixClockNow());
    // The link is cut before the release, so the child goes as a sound of its own and the parent
    // is left for TearDown.
    child->parent = nullptr;
    AudioEngineSound::release(child);
}

TEST_F(ChannelHandleTest, LoopRangesConvertTheirUnitsAndMustRunForward) {
    AudioEngineChannelHandle handle = engine.play(sound);
    AudioEngineChannel* channel = nullptr;
    ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
    EXPECT_EQ(channel->setLoopRange(100, kPositionUnitMilliseconds, 50, kPositionUnitMilliseconds),
              kAudioResultInvalidParameter);
    EXPECT_EQ(channel->setLoopRange(0, 16, 10, kPositionUnitSamples), kAudioResultUnsupportedFormat);
    // A range needs its end beyond its start after conversion; equal ends are refused just like
    // the backward range of 100 to 50 ms above.
    EXPECT_EQ(channel->setLoopRange(7, kPositionUnitSamples, 7, kPositionUnitSamples),
              kAudioResultInvalidParameter);
    ASSERT_EQ(channel->setLoopRange(0, kPositionUnitSamples, 1000, kPositionUnitSamples), kAudioResultOk);
    EXPECT_EQ(channel->voices[0]->loopStart, 0u);
    // Both ends belong to the loop, so 0 to 1000 is 1001 samples long.
    EXPECT_EQ(channel->voices[0]->loopLength, 1001u);
    // 10 ms of a 48 kHz sound and 4000 bytes of 16-bit mono.
    ASSERT_EQ(channel->setLoopRange(10, kPositionUnitMilliseconds, 4000, kPositionUnitBytes), kAudioResultOk);
    // The two ends may use different units, as each is converted to samples first. 10 ms at 48
    // samples per millisecond is 480, and 4000 bytes at 2 bytes per sample is 2000, which gives a
    // length of 1521.
    EXPECT_EQ(channel->voices[0]->loopStart, 480u);
    EXPECT_EQ(channel->voices[0]->loopLength, 2000u - 480u + 1u);
    EXPECT_EQ(channel->setLoopRepeat(-2), kAudioResultInvalidParameter);
    ASSERT_EQ(channel->setLoopRepeat(3), kAudioResultOk);
    int32_t repeat = 0;
    // The count is read back from the voice, which shows that the record passes the setting on to
    // what is playing.
    ASSERT_EQ(channel->voices[0]->getLoopCount(&repeat), kAudioResultOk);
    EXPECT_EQ(repeat, 3);
    AudioEngineChannel::stop(handle);
}

TEST_F(ChannelHandleTest, RandomVariationsMoveEachPlaysDefaultsWithinTheirRanges) {
    sound->frequencyVariation = 1000.0f;
    sound->volumeVariation = 0.25f;
    sound->panVariation = 0.5f;
    // A fixed seed makes every run draw the same numbers, so the checks below cannot pass or fail
    // by chance.
    audioEngineGlobals().randomSeed = 1;
    std::vector<float> frequencies;
    for (int32_t i = 0; i < 6; ++i) {
        AudioEngineChannelHandle handle = engine.play(sound);
        ASSERT_EQ(engine.lastResult, kAudioResultOk);
        float frequency = 0.0f, volume = 0.0f;
        ASSERT_EQ(AudioEngineChannel::getFrequency(handle, &frequency), kAudioResultOk);
        ASSERT_EQ(AudioEngineChannel::getVolume(handle, &volume), kAudioResultOk);
        AudioEngineChannel* channel = nullptr;
        ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
        // A variation moves the value up or down from the sound's default by at most its full
        // range, so the distance is checked without its sign.
        EXPECT_LE(std::fabs(frequency - sound->defaultFrequency), 1000.0f);
        EXPECT_LE(std::fabs(volume - sound->defaultVolume), 0.25f);
        EXPECT_LE(std::fabs(channel->pan - sound->defaultPan), 0.5f);
        frequencies.push_back(frequency);
        AudioEngineChannel::stop(handle);
    }
    // Sorting puts the lowest and highest frequency at the ends. They differ as soon as two of the
    // six plays differ.
    std::sort(frequencies.begin(), frequencies.end());
    EXPECT_NE(frequencies.front(), frequencies.back()) << "every play drew its own variation";
    // The first draws of the generator from seed 1, as a factor of -1..1 of the range.
    audioEngineGlobals().randomSeed = 1;
    // This repeats the generator's first step by hand: 214013 + 2531011 = 2745024, and shifting
    // right by 16 leaves 41, near the bottom of 0 to 32767. The frequency has to use the first
    // draw of a play; drawing for volume or pan before it would change the result.
    uint32_t seed = 1u * 214013u + 2531011u;
    const float expected = sound->defaultFrequency +
                           1000.0f * (float((seed >> 16) & 0x7FFF) * kVariationScale - kVariationOffset);
    AudioEngineChannelHandle handle = engine.play(sound);
    float frequency = 0.0f;
    ASSERT_EQ(AudioEngineChannel::getFrequency(handle, &frequency), kAudioResultOk);
    EXPECT_FLOAT_EQ(frequency, expected);
    AudioEngineChannel::stop(handle);
}

// ---- channel groups: the own paused flag and the output unit of a group without a unit ----

TEST_F(ChannelHandleTest, AGroupTellsItsOwnPauseAndAGroupWithoutAUnitMixesIntoTheOneItIsGiven) {
    AudioEngineChannelGroup* parent = nullptr;
    AudioEngineChannelGroup* child = nullptr;
    ASSERT_EQ(AudioEngineSystem::createMixGroup(engine.system, "parent", &parent), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::createMixGroup(engine.system, "child", &child), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannelGroup::attachChild(parent, child), kAudioResultOk);
    uint8_t paused = 9;
    EXPECT_EQ(AudioEngineChannelGroup::getPaused(parent, nullptr), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineChannelGroup::getPaused(nullptr, &paused), kAudioResultInvalidHandle);
    ASSERT_EQ(AudioEngineChannelGroup::setPaused(parent, true), kAudioResultOk);
    ASSERT_EQ(AudioEngineChannelGroup::getPaused(parent, &paused), kAudioResultOk);
    EXPECT_EQ(paused, 1);
    ASSERT_EQ(AudioEngineChannelGroup::getPaused(child, &paused), kAudioResultOk);
    // The getter reports only the group's own flag, while effectivelyPaused also takes the parents
    // into account. Code that needs to know whether a group can be heard must ask the latter.
    EXPECT_EQ(paused, 0) << "the child is paused through its parent, not by its own flag";
    EXPECT_TRUE(child->effectivelyPaused());
    ASSERT_EQ(AudioEngineChannelGroup::setPaused(parent, false), kAudioResultOk);
    // A group with a mixing unit of its own keeps it.
    EXPECT_EQ(parent->setOutputUnit(nullptr), kAudioResultOk);
    EXPECT_EQ(parent->outputUnit, &parent->headUnit);

    // A group without a unit: its play's voice joins the unit it is given, as do its sub-groups.
    AudioEngineChannelGroup* plain = nullptr;
    // The last argument, false, makes a group without a mixing unit, unlike createMixGroup above.
    // Such a group starts out pointing at the system's common target unit.
    ASSERT_EQ(AudioEngineChannelGroup::create(engine.system, "plain", &plain, false), kAudioResultOk);
    EXPECT_EQ(plain->outputUnit, engine.system->groupTargetUnit);
    AudioEngineChannelGroup* plainChild = nullptr;
    ASSERT_EQ(AudioEngineChannelGroup::create(engine.system, "plain child", &plainChild, false),
              kAudioResultOk);
    ASSERT_EQ(AudioEngineChannelGroup::attachChild(plain, plainChild), kAudioResultOk);
    AudioEngineChannelHandle handle = engine.play(sound);
    ASSERT_EQ(AudioEngineChannel::assignGroup(handle, plain), kAudioResultOk);
    engine.updates(1);
    DspUnit* head = nullptr;
    AudioEngineChannel* channel = nullptr;
    ASSERT_EQ(AudioEngineChannel::validateHandle(handle, &channel), kAudioResultOk);
    ASSERT_EQ(channel->voices[0]->getHeadUnit(&head), kAudioResultOk);
    // The helper looks for the play's head unit among the inputs of the given unit. It captures
    // head by reference, so head must be set before the first call, and it answers false when
    // there are no inputs.
    auto feeds = [&](DspUnit* unit) {
        int32_t inputs = 0;
        unit->countInputs(&inputs, true);
        for (int32_t i = 0; i < inputs; ++i) {
            DspUnit* input = nullptr;
            if (unit->inputAt(i, &input, nullptr, true) == kAudioResultOk && input == head)
                return true;
        }
        return false;
    };
    EXPECT_TRUE(feeds(engine.system->groupTargetUnit));
    ASSERT_EQ(plain->setOutputUnit(&parent->headUnit), kAudioResultOk);
    // The new unit is passed down to sub-groups too, so plainChild changes although only plain was
    // told.
    EXPECT_EQ(plainChild->outputUnit, &parent->headUnit);
    engine.updates(1);
    EXPECT_TRUE(feeds(&parent->headUnit));
    // The old target is checked as well as the new one: the voice must have moved, since being
    // connected to both would mix it twice.
    EXPECT_FALSE(feeds(engine.system->groupTargetUnit));
    AudioEngineChannel::stop(handle);
    // Sub-groups are released before the groups that hold them. The parent goes last because plain
    // and plainChild mix into its unit.
    for (AudioEngineChannelGroup* group : {plainChild, plain, child, parent})
        EXPECT_EQ(AudioEngineChannelGroup::release(group), kAudioResultOk);
}

// The keys arrive as 5, 3, 5, 1 and the ring grows as 5, then 3 5, then 3 5 5, then 1 3 5 5. The
// second 5 goes behind the first, so the nodes end in the order 3, 1, 0, 2.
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
    // After the last node the ring leads back to the sentinel, which shows that there are exactly
    // four nodes and that the ring is closed.
    EXPECT_EQ(node, &sentinel);
    // Unlinking each node repairs its neighbours, so once all four are out the sentinel is alone
    // again.
    for (AudioEngineListNode& n : nodes)
        n.unlink();
    EXPECT_TRUE(sentinel.isAlone());
}

} // namespace
} // namespace vireo
