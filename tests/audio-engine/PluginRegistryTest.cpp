// The plug-in registry (codec priorities, handles shared by the three lists, look-ups and removal, the
// creation of DSP units by category; host units from a host's record and units from a whole description), the
// output selection through it (built-in order, a registered output of the test's own, a device change after
// init), and the speaker layouts and mix format checks.

#include "AudioEngineTestSystem.h"

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/ResamplerDsp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vireo {
namespace {

using test::AudioTestSystem;

// Checks how plug-ins are registered and looked up, how a record becomes a DspUnit, and how an
// output, its device and the mix format are chosen. The tests on RegistryFixture use a bare
// registry without an engine. The unit tests start an AudioTestSystem and build through its
// registry or through the system's creation calls, releasing what they get. The output and layout
// tests create a system of their own, and a two-device driver steered by one global takes the
// place of hardware there.
struct RegistryFixture : testing::Test {
    AudioPluginRegistry* registry = VIREO_AUDIO_NEW(AudioPluginRegistry);
    // The fixture owns the registry, so a test must not release it.
    ~RegistryFixture() override { AudioPluginRegistry::release(registry); }

    // Walks the codec list by index, turning each index into a handle and the handle into its
    // priority, so the result shows the list's own order. The checks are EXPECT ones because a
    // function that returns a value cannot use ASSERT.
    std::vector<uint32_t> codecPriorities() const {
        std::vector<uint32_t> order;
        int32_t count = 0;
        registry->countCodecs(&count);
        for (int32_t i = 0; i < count; ++i) {
            AudioPluginHandle handle = 0;
            uint32_t priority = 0;
            EXPECT_EQ(registry->getCodec(i, &handle), kAudioResultOk);
            EXPECT_EQ(registry->getCodecPriority(handle, &priority), kAudioResultOk);
            order.push_back(priority);
        }
        return order;
    }
};

TEST_F(RegistryFixture, CodecsAreKeptInAscendingPriorityWithEqualPrioritiesInRegistrationOrder) {
    AudioCodecDescription codec{};
    AudioPluginHandle handles[4] = {};
    // The two equal priorities are registered first and third. Sorted, the list holds handles[1],
    // handles[3], handles[0], handles[2]: the later 300 goes behind the earlier one.
    const uint32_t priorities[4] = {300, 100, 300, 200};
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_EQ(registry->registerCodec(&codec, &handles[i], priorities[i]), kAudioResultOk);
    EXPECT_EQ(codecPriorities(), (std::vector<uint32_t>{100, 200, 300, 300}));
    AudioPluginHandle third = 0, fourth = 0;
    registry->getCodec(2, &third);
    registry->getCodec(3, &fourth);
    EXPECT_EQ(third, handles[0]);
    EXPECT_EQ(fourth, handles[2]);
}

TEST_F(RegistryFixture, HandlesGrowAcrossTheThreeListsAndAHandleIsUnregisteredOnce) {
    AudioCodecDescription codec{};
    codec.soundType = 14;
    DspPluginRecord dsp;
    AudioPluginHandle output = 0, codecHandle = 0, dspHandle = 0;
    ASSERT_EQ(registry->registerOutput(getWavWriterOutputDescription(), &output), kAudioResultOk);
    ASSERT_EQ(registry->registerCodec(&codec, &codecHandle, 800), kAudioResultOk);
    ASSERT_EQ(registry->registerDsp(&dsp, &dspHandle), kAudioResultOk);
    // The three plug-ins sit in three lists, yet their handles are 1, 2 and 3: one running number
    // serves all the lists, so a handle belongs to one plug-in whatever its kind.
    EXPECT_EQ(output, 1u);
    EXPECT_EQ(codecHandle, 2u);
    EXPECT_EQ(dspHandle, 3u);

    // Each copy is the registry's own: a change to the original does not reach it.
    codec.soundType = 99;
    AudioCodecDescription* found = nullptr;
    ASSERT_EQ(registry->findCodec(codecHandle, &found), kAudioResultOk);
    EXPECT_EQ(found->soundType, 14);
    // A handle of one list is not found in another.
    AudioOutputDescription* outputFound = nullptr;
    EXPECT_EQ(registry->findOutput(codecHandle, &outputFound), kAudioResultPluginMissing);

    // Removal takes out this codec alone. The second call with the same handle and the look-up
    // after it both miss, and the output registered earlier is still counted.
    EXPECT_EQ(registry->unregister(codecHandle), kAudioResultOk);
    EXPECT_EQ(registry->unregister(codecHandle), kAudioResultPluginMissing);
    EXPECT_EQ(registry->findCodec(codecHandle, &found), kAudioResultPluginMissing);
    // Starts at -1, so the 0 expected below must have been written by the call.
    int32_t count = -1;
    registry->countCodecs(&count);
    EXPECT_EQ(count, 0);
    registry->countOutputs(&count);
    EXPECT_EQ(count, 1);
}

TEST_F(RegistryFixture, BadArgumentsAreRefusedWith37) {
    AudioPluginHandle handle = 0;
    DspPluginRecord* dsp = nullptr;
    int32_t count = 0;
    EXPECT_EQ(registry->registerCodec(nullptr, &handle, 1), kAudioResultInvalidParameter);
    EXPECT_EQ(registry->registerDsp(nullptr, &handle), kAudioResultInvalidParameter);
    EXPECT_EQ(registry->registerOutput(nullptr, &handle), kAudioResultInvalidParameter);
    EXPECT_EQ(registry->countDsps(nullptr), kAudioResultInvalidParameter);
    EXPECT_EQ(registry->findDsp(1, nullptr), kAudioResultInvalidParameter);
    // The index checks need a filled list. It holds two entries now, so -1 and 2 are the nearest
    // indices outside it, and index 1 is valid and refused only for its null handle pointer.
    ASSERT_EQ(registry->registerBuiltinOutputs(), kAudioResultOk);
    registry->countOutputs(&count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(registry->getOutput(-1, &handle), kAudioResultInvalidParameter);
    EXPECT_EQ(registry->getOutput(2, &handle), kAudioResultInvalidParameter);
    EXPECT_EQ(registry->getOutput(1, nullptr), kAudioResultInvalidParameter);
    // No DSP plug-in is registered, so index 0 is already out of range. An unknown handle is a
    // different failure from a bad index and gives kAudioResultPluginMissing.
    EXPECT_EQ(registry->getDsp(0, &handle), kAudioResultInvalidParameter);
    EXPECT_EQ(registry->findDsp(1, &dsp), kAudioResultPluginMissing);
    // This number is not the length of the list: it is 6 while the list holds 2 outputs.
    EXPECT_EQ(registry->getBuiltinOutputCount(&count), kAudioResultOk);
    EXPECT_EQ(count, 6);

    // The longest path is 255 characters, 256 bytes with the terminator. One character more is
    // refused, and the stored path stays empty instead of being cut short.
    EXPECT_EQ(registry->setSearchPath(std::string(256, 'p').c_str()), kAudioResultInvalidParameter);
    EXPECT_STREQ(registry->searchPath, "");
    EXPECT_EQ(registry->setSearchPath(std::string(255, 'p').c_str()), kAudioResultOk);
    EXPECT_EQ(std::string(registry->searchPath).size(), 255u);
}

// ---- DSP units by category ----

struct DspCategoryCase {
    int32_t category;
    AudioEngineResult expected;
    // Whether the unit must be a ResamplerDsp; not looked at when the category is refused.
    bool resampling;
};

class RegistryDspCategoryTest : public testing::TestWithParam<DspCategoryCase> {};

TEST_P(RegistryDspCategoryTest, AUnitIsBuiltForTheCategoryOrTheCategoryIsRefused) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    // The registry is taken from an engine because the unit made must belong to that system, which
    // is checked below.
    AudioPluginRegistry* registry = engine.system->pluginRegistry;
    ASSERT_NE(registry, nullptr);
    DspPluginRecord record;
    record.category = GetParam().category;
    record.channels = 2;
    DspUnit* unit = nullptr;
    ASSERT_EQ(registry->createDsp(&record, &unit), GetParam().expected);
    // A refusal must leave the slot null, and the return keeps the checks below from following it.
    if (GetParam().expected != kAudioResultOk) {
        EXPECT_EQ(unit, nullptr);
        return;
    }
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->system, engine.system);
    EXPECT_EQ(unit->pluginRecord.category, GetParam().category);
    // The class is checked besides the stored category, since the category decides which class is
    // built.
    EXPECT_EQ(dynamic_cast<ResamplerDsp*>(unit) != nullptr, GetParam().resampling);
    unit->releaseNow(true, true);
}

// Categories 0 to 9 are known. 0, 7 and 8 give a unit that is no resampler, 1, 2, 5, 6 and 9 a
// resampler. 3 and 4 are refused as an unsupported format, while -1 and 10 lie outside the range
// and count as invalid parameters.
INSTANTIATE_TEST_SUITE_P(
    Categories, RegistryDspCategoryTest,
    testing::Values(DspCategoryCase{0, kAudioResultOk, false}, DspCategoryCase{7, kAudioResultOk, false},
                    DspCategoryCase{8, kAudioResultOk, false}, DspCategoryCase{9, kAudioResultOk, true},
                    DspCategoryCase{1, kAudioResultOk, true}, DspCategoryCase{2, kAudioResultOk, true},
                    DspCategoryCase{5, kAudioResultOk, true}, DspCategoryCase{6, kAudioResultOk, true},
                    DspCategoryCase{3, kAudioResultUnsupportedFormat, false},
                    DspCategoryCase{4, kAudioResultUnsupportedFormat, false},
                    DspCategoryCase{10, kAudioResultInvalidParameter, false},
                    DspCategoryCase{-1, kAudioResultInvalidParameter, false}));

namespace {

// Accepts the creation and does nothing else, so a record can carry a create callback without
// changing the outcome.
AudioEngineResult countingCreate(DspCallbackContext*) {
    return kAudioResultOk;
}

// Serves as a non-null pointer: the tests check that a unit made from the record has no apply
// callback.
AudioEngineResult neverApplied(DspCallbackContext*) {
    return kAudioResultOk;
}

// A record that asks for everything a whole description may carry.
DspPluginRecord askingRecord(DspUnit* clock) {
    DspPluginRecord record;
    std::strncpy(record.name, "Host unit", sizeof record.name - 1);
    record.channels = 2;
    record.create = countingCreate;
    record.userData = &record;
    record.sampleFormat = kSampleFormatPcm16;
    // The type, block length, size and apply callback are all set to something other than zero, so
    // a unit that shows 0 or null there has not taken them from the record.
    record.type = 7;
    record.category = kDspCategoryResampler;
    record.blockLength = 64;
    record.instanceSize = 100000;
    record.clockUnit = clock;
    record.apply = neverApplied;
    return record;
}

} // namespace

TEST(SystemUnitCreationTest, AHostUnitKeepsOnlyTheHostsPartOfItsRecord) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    // The record names no clock, so the master unit found in the result was put there by the
    // system.
    DspPluginRecord record = askingRecord(nullptr);
    DspUnit* unit = nullptr;
    ASSERT_EQ(AudioEngineSystem::createUnit(engine.system, &record, &unit), kAudioResultOk);
    ASSERT_NE(unit, nullptr);
    EXPECT_STREQ(unit->pluginRecord.name, "Host unit");
    EXPECT_EQ(unit->pluginRecord.channels, 2);
    EXPECT_EQ(unit->pluginRecord.userData, &record);
    // Its kind, format, size and the engine's callbacks are the system's choice: a plain float unit on the
    // master output's clock.
    EXPECT_EQ(unit->pluginRecord.sampleFormat, kSampleFormatFloat);
    EXPECT_EQ(unit->pluginRecord.type, 0);
    EXPECT_EQ(unit->pluginRecord.category, kDspCategoryGeneral);
    EXPECT_EQ(unit->pluginRecord.blockLength, 0);
    EXPECT_EQ(unit->pluginRecord.instanceSize, 0u);
    EXPECT_EQ(unit->pluginRecord.apply, nullptr);
    EXPECT_EQ(unit->pluginRecord.clockUnit, engine.system->masterUnit);
    // The record asked for the resampler category. A unit of another class shows that the request
    // did not choose the class either.
    EXPECT_EQ(dynamic_cast<ResamplerDsp*>(unit), nullptr);
    EXPECT_EQ(unit->system, engine.system);
    unit->release(true);
}

TEST(SystemUnitCreationTest, AWholeDescriptionChoosesTheKindAndCanBuildInTheCallersStorage) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    DspUnit* clock = engine.system->masterUnit;
    DspPluginRecord record = askingRecord(clock);
    record.instanceSize = 0;

    // With the slot cleared first, whatever it held, a unit of the described kind is made.
    DspUnit* unit = reinterpret_cast<DspUnit*>(&record);
    ASSERT_EQ(AudioEngineSystem::createUnitFromFullDescription(engine.system, &record, &unit, true),
              kAudioResultOk);
    ASSERT_NE(unit, nullptr);
    EXPECT_NE(dynamic_cast<ResamplerDsp*>(unit), nullptr);
    EXPECT_EQ(unit->pluginRecord.category, kDspCategoryResampler);
    EXPECT_EQ(unit->pluginRecord.type, 7);
    EXPECT_EQ(unit->pluginRecord.sampleFormat, kSampleFormatPcm16);
    EXPECT_EQ(unit->pluginRecord.blockLength, 64);
    EXPECT_EQ(unit->pluginRecord.clockUnit, clock);
    // The category, type, format, block length and clock come through from the record, but the
    // apply callback does not, just as for a host unit.
    EXPECT_EQ(unit->pluginRecord.apply, nullptr);
    unit->release(true);

    // A slot that holds storage is built in.
    record.category = kDspCategoryGeneral;
    // The storage is a plain DspUnit, so the category was set back to the general one first: a
    // ResamplerDsp is a class of its own and could not be built in it.
    DspUnit storage;
    DspUnit* inPlace = &storage;
    ASSERT_EQ(AudioEngineSystem::createUnitFromFullDescription(engine.system, &record, &inPlace, false),
              kAudioResultOk);
    EXPECT_EQ(inPlace, &storage);
    EXPECT_STREQ(storage.pluginRecord.name, "Host unit");
    EXPECT_EQ(storage.system, engine.system);
    // The unit is a local of this test, so the first argument is false here, where the test by
    // category passes true for a unit the registry made.
    storage.releaseNow(false, true);
}

TEST(SystemUnitCreationTest, RefusalsLeaveNoUnit) {
    struct Case {
        const char* name;
        bool nullRecord;
        bool nullOut;
        uint32_t initFlags;
        AudioEngineResult result;
    } cases[] = {
        {"no record", true, false, 0, kAudioResultInvalidParameter},
        {"no out", false, true, 0, kAudioResultInvalidParameter},
        {"no software mixer", false, false, kSystemInitNoSoftwareMixer, kAudioResultInvalidForMode},
    };
    // The first two rows pass one null pointer each. In the third both pointers are good, and it
    // is the engine, started without its software mixer, that cannot make units. Each row goes
    // through both creation calls, which must give the same code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AudioTestSystem engine(kOutputTypeSilentUpdate, 8, nullptr, 2, kSampleFormatPcm16, c.initFlags);
        ASSERT_EQ(engine.initResult, kAudioResultOk);
        DspPluginRecord record = askingRecord(nullptr);
        // Filled with a non-null value so that a null found afterwards shows that the refused call
        // cleared the slot. It is filled again before the second call for the same reason.
        DspUnit* unit = reinterpret_cast<DspUnit*>(&record);
        EXPECT_EQ(AudioEngineSystem::createUnit(engine.system, c.nullRecord ? nullptr : &record,
                                                c.nullOut ? nullptr : &unit),
                  c.result);
        // In the row without an out pointer the call never saw this slot, which still holds its
        // filler.
        if (!c.nullOut) {
            EXPECT_EQ(unit, nullptr);
        }
        unit = reinterpret_cast<DspUnit*>(&record);
        EXPECT_EQ(AudioEngineSystem::createUnitFromFullDescription(
                      engine.system, c.nullRecord ? nullptr : &record, c.nullOut ? nullptr : &unit, true),
                  c.result);
        if (!c.nullOut) {
            EXPECT_EQ(unit, nullptr);
        }
    }
}

AudioEngineResult refuseCreation(DspCallbackContext*) {
    return kAudioResultUnsupported;
}
// The unit that noteCreation last saw, kept to be compared with the one createDsp hands out.
DspUnit* g_createdFor = nullptr;
AudioEngineResult noteCreation(DspCallbackContext* context) {
    g_createdFor = context->unit;
    return kAudioResultOk;
}

TEST(RegistryDspTest, TheCreateCallbackSeesItsUnitAndItsFailureFreesTheNewUnit) {
    AudioTestSystem engine;
    ASSERT_EQ(engine.initResult, kAudioResultOk);
    DspPluginRecord record;
    // unit is null going in, so the registry makes a new one. When the callback refuses, the
    // caller gets null back and has nothing to release.
    record.create = refuseCreation;
    DspUnit* unit = nullptr;
    EXPECT_EQ(engine.system->pluginRegistry->createDsp(&record, &unit), kAudioResultUnsupported);
    EXPECT_EQ(unit, nullptr);
    record.create = noteCreation;
    ASSERT_EQ(engine.system->pluginRegistry->createDsp(&record, &unit), kAudioResultOk);
    EXPECT_EQ(g_createdFor, unit);
    // A given unit is initialised in place and not freed when its initialisation fails.
    DspPluginRecord bad;
    // The negative channel count is what makes the initialisation fail. The unit stays the
    // caller's, which is why it can still be released at the end.
    bad.channels = -1;
    DspUnit* given = unit;
    EXPECT_EQ(engine.system->pluginRegistry->createDsp(&bad, &given), kAudioResultInvalidParameter);
    EXPECT_EQ(given, unit);
    unit->release(true);
}

// ---- output selection through the registry ----

int32_t g_driverRateOnDeviceOne = 0;
// Two devices make 0 and 1 the valid indices.
AudioEngineResult reportTwoDevices(OutputDriverState*, int32_t* count) {
    *count = 2;
    return kAudioResultOk;
}
// The rate comes in as the wanted one and goes out as the driver's. It is left alone except on
// device 1 with a non-zero g_driverRateOnDeviceOne. The driver itself accepts each device, so a
// refused change is the engine's decision.
AudioEngineResult initChangingRate(OutputDriverState*, int32_t device, uint32_t, int32_t* rate, int32_t,
                                   int32_t*, uint32_t, int32_t, void*) {
    if (device == 1 && g_driverRateOnDeviceOne)
        *rate = g_driverRateOnDeviceOne;
    return kAudioResultOk;
}
AudioEngineResult updateNothing(OutputDriverState*) {
    return kAudioResultOk;
}
// selectOutputPlugin finds the output by this kind, so it must differ from the kinds of the
// built-in outputs.
constexpr int32_t kTestOutputKind = 42;
// The entries follow the order of the description's fields. Device count, init and update have
// callbacks and the remaining pointers are null, so the engine has to run an output that lacks
// them.
const AudioOutputDescription kTwoDeviceOutput = {"Two-device test output",
                                                 0x10100,
                                                 0,
                                                 reportTwoDevices,
                                                 nullptr,
                                                 nullptr,
                                                 initChangingRate,
                                                 nullptr,
                                                 updateNothing,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 kTestOutputKind,
                                                 nullptr,
                                                 nullptr};

TEST(OutputSelectionTest, TheBuiltInOutputsAreRegisteredInOrderAndAnUnknownKindIs66) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    // No output has the kind 99, yet the failed selection leaves the system with a registry that
    // already holds the built-in outputs listed below.
    EXPECT_EQ(AudioEngineSystem::selectOutputPlugin(system, 99), kAudioResultPluginMissing);
    ASSERT_NE(system->pluginRegistry, nullptr);
    std::vector<int32_t> kinds;
    int32_t count = 0;
    system->pluginRegistry->countOutputs(&count);
    // registerOutput takes no priority, unlike registerCodec, so the order read here is the order
    // of registration.
    for (int32_t i = 0; i < count; ++i) {
        AudioPluginHandle handle = 0;
        AudioOutputDescription* description = nullptr;
        system->pluginRegistry->getOutput(i, &handle);
        ASSERT_EQ(system->pluginRegistry->findOutput(handle, &description), kAudioResultOk);
        kinds.push_back(description->outputType);
    }
    EXPECT_EQ(kinds,
              (std::vector<int32_t>{kOutputTypeDirectSound, kOutputTypeWaveDevice, kOutputTypeWavWriter,
                                    kOutputTypeSilentClock, kOutputTypeSilentUpdate}));

    // Selecting the current kind again keeps the output; automatic takes the registry's default.
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate), kAudioResultOk);
    // The pointer is kept to show that the second selection leaves the same object in place and
    // does not build another of the same kind.
    AudioOutput* first = system->output;
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate), kAudioResultOk);
    EXPECT_EQ(system->output, first);
    int32_t automatic = 0;
    // The expected kind is asked from the registry, so the test holds whichever output is the
    // default.
    system->pluginRegistry->getDefaultOutputKind(&automatic);
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeAutomatic), kAudioResultOk);
    EXPECT_EQ(system->output->description.outputType, automatic);
    EXPECT_EQ(AudioEngineSystem::release(system), kAudioResultOk);
}

TEST(OutputSelectionTest, ARegisteredOutputIsSelectableAndItsDeviceChangesAfterInit) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    // After a selection the system has its registry, which the next line goes through.
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentUpdate), kAudioResultOk);
    // The handle pointer may be null; the output is selected by its kind, so its handle is not
    // needed.
    ASSERT_EQ(system->pluginRegistry->registerOutput(&kTwoDeviceOutput, nullptr), kAudioResultOk);
    ASSERT_EQ(AudioEngineSystem::selectOutputPlugin(system, kTestOutputKind), kAudioResultOk);
    int32_t devices = 0;
    ASSERT_EQ(AudioEngineSystem::countOutputDevices(system, &devices), kAudioResultOk);
    EXPECT_EQ(devices, 2);
    // With two devices the accepted range is -1 to 1. 2 and -2 are the nearest values outside it,
    // and -1 reads back as device 0.
    EXPECT_EQ(AudioEngineSystem::selectOutputDevice(system, 2), kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::selectOutputDevice(system, -2), kAudioResultInvalidParameter);
    int32_t device = -5;
    ASSERT_EQ(AudioEngineSystem::selectOutputDevice(system, -1), kAudioResultOk);
    AudioEngineSystem::getOutputDevice(system, &device);
    EXPECT_EQ(device, 0);
    ASSERT_EQ(AudioEngineSystem::init(system, 8, 0, nullptr), kAudioResultOk);

    // Once the system is initialised a device can no longer be described, though it can still be
    // changed, as the calls below do.
    uint32_t caps = 0;
    int32_t rate = 0, layout = 0;
    EXPECT_EQ(AudioEngineSystem::describeOutputDevice(system, 0, &caps, &rate, &layout),
              kAudioResultAlreadyInitialized);
    // The same rate on device 1: the output reopens there and mixes on.
    g_driverRateOnDeviceOne = 0;
    ASSERT_EQ(AudioEngineSystem::selectOutputDevice(system, 1), kAudioResultOk);
    AudioEngineSystem::getOutputDevice(system, &device);
    EXPECT_EQ(device, 1);
    EXPECT_EQ(AudioEngineSystem::update(system), kAudioResultOk);
    // A device that would change the mix rate is refused and the device stays.
    g_driverRateOnDeviceOne = 22050;
    // The rate change applies to device 1 alone, so the move to device 0 succeeds. Going back to
    // device 1 then offers 22050 against a mix rate of 48000 and is refused, with device 0 and the
    // mix rate left as they were.
    ASSERT_EQ(AudioEngineSystem::selectOutputDevice(system, 0), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::selectOutputDevice(system, 1), kAudioResultOutputFormatMismatch);
    AudioEngineSystem::getOutputDevice(system, &device);
    EXPECT_EQ(device, 0);
    int32_t mixRate = 0;
    AudioEngineSystem::getOutputFormat(system, &mixRate, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(mixRate, 48000);
    // The global outlives the test, so it goes back to 0 for whatever uses the driver next in this
    // process.
    g_driverRateOnDeviceOne = 0;
    EXPECT_EQ(AudioEngineSystem::release(system), kAudioResultOk);
}

// ---- speaker layouts and the mix format ----

struct LayoutCase {
    int32_t layout;
    AudioEngineResult expected;
    // The layout and channel count read back after the call, whether it succeeded or not: the
    // refused rows expect 2 and 2.
    int32_t storedLayout;
    int32_t channels;
};

class SpeakerLayoutTest : public testing::TestWithParam<LayoutCase> {};

TEST_P(SpeakerLayoutTest, AKnownLayoutSetsItsChannelsAndAnUnknownOneFallsBackToStereoWith80) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    // A new system already has layout 2 and two channels, so a fall-back to stereo would not show.
    // From layout 5 a refused layout has to change the stored values to pass: unlike a refused mix
    // format, it does not leave the old ones.
    ASSERT_EQ(AudioEngineSystem::setSpeakerLayout(system, 5), kAudioResultOk);
    EXPECT_EQ(AudioEngineSystem::setSpeakerLayout(system, GetParam().layout), GetParam().expected);
    EXPECT_EQ(system->speakerLayout, GetParam().storedLayout);
    int32_t channels = 0;
    AudioEngineSystem::getOutputFormat(system, nullptr, nullptr, &channels, nullptr, nullptr, nullptr);
    EXPECT_EQ(channels, GetParam().channels);
    AudioEngineSystem::release(system);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, SpeakerLayoutTest,
    testing::Values(LayoutCase{0, kAudioResultOk, 0, 6}, LayoutCase{1, kAudioResultOk, 1, 1},
                    LayoutCase{2, kAudioResultOk, 2, 2}, LayoutCase{3, kAudioResultOk, 3, 4},
                    LayoutCase{4, kAudioResultOk, 4, 5}, LayoutCase{6, kAudioResultOk, 6, 8},
                    LayoutCase{7, kAudioResultUnsupported, 2, 2},
                    LayoutCase{-1, kAudioResultUnsupported, 2, 2},
                    LayoutCase{1000, kAudioResultUnsupported, 2, 2}));

TEST(MixFormatTest, ARawChannelCountClearsTheLayoutAndBadValuesStoreNothing) {
    AudioEngineSystem* system = nullptr;
    ASSERT_EQ(audioEngineCreateSystem(&system), kAudioResultOk);
    // The rate limits are inclusive: 7999 and 192001 are refused here, while 8000 and 192000 are
    // accepted below.
    EXPECT_EQ(AudioEngineSystem::setMixFormat(system, 7999, kSampleFormatPcm16, 0, 0, 1),
              kAudioResultInvalidParameter);
    EXPECT_EQ(AudioEngineSystem::setMixFormat(system, 192001, kSampleFormatPcm16, 0, 0, 1),
              kAudioResultInvalidParameter);
    // The rate of 44100 would be accepted by itself, but the 17 channels are not. The rate still
    // reads 48000 afterwards, so a refused call does not store its good values either.
    EXPECT_EQ(AudioEngineSystem::setMixFormat(system, 44100, kSampleFormatPcm16, 17, 0, 1),
              kAudioResultTooManyChannels);
    int32_t rate = 0, channels = 0;
    AudioEngineSystem::getOutputFormat(system, &rate, nullptr, &channels, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 48000);
    EXPECT_EQ(channels, 2);
    EXPECT_EQ(system->speakerLayout, 2);
    // Zero keeps the count and the layout; a count makes the layout raw.
    ASSERT_EQ(AudioEngineSystem::setMixFormat(system, 8000, kSampleFormatPcm16, 0, 0, 1), kAudioResultOk);
    EXPECT_EQ(system->speakerLayout, 2);
    ASSERT_EQ(AudioEngineSystem::setMixFormat(system, 192000, kSampleFormatPcm16, 3, 0, 1), kAudioResultOk);
    AudioEngineSystem::getOutputFormat(system, &rate, nullptr, &channels, nullptr, nullptr, nullptr);
    EXPECT_EQ(rate, 192000);
    EXPECT_EQ(channels, 3);
    EXPECT_EQ(system->speakerLayout, 0);
    int32_t layoutChannels = 0;
    // Layout 8 is not a known one. The answer is 2, the stereo count, and not the three channels
    // the system has at this point.
    AudioEngineSystem::getSpeakerLayoutChannels(system, 8, &layoutChannels);
    EXPECT_EQ(layoutChannels, 2);
    AudioEngineSystem::getSpeakerLayoutChannels(system, 5, &layoutChannels);
    EXPECT_EQ(layoutChannels, 3);
    AudioEngineSystem::release(system);
}

} // namespace
} // namespace vireo
