/*
 * Runs the audio engine for the program: it creates the engine, chooses an output, builds the
 * channel groups, drives everything per frame and closes or rebuilds it when a setting demands
 * that. Components link themselves into the manager's lists, and the frame and fixed-step passes
 * walk those lists. A source waits in the scheduled list, then moves between the playing and the
 * paused one. Teardown goes from the users of the engine down to the engine, and a rebuild goes
 * the opposite way. Times are counted on the mixer's sample clock less the samples spent in the
 * global pause.
 */
#include "audio/AudioManager.h"

#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio/AudioClipAsset.h"
#include "audio/AudioFilterBase.h"
#include "audio/AudioListenerComponent.h"
#include "audio/AudioSourceComponent.h"
#include "audio/ReverbZoneComponent.h"
#include "core/cmdline/CommandLine.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/startup/StartupCallbacks.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ScriptComponent.h"
#include "system/UnicodeConversion.h"

#include "serialize/StreamWriter.h"
#include "world/Transform.h"
#include "world/entities/Entity.h"
#include "world/entities/ManagerTable.h"
#include <cstring>

#include <cstdlib>
#include <type_traits>

namespace vireo {

namespace {

// The names of the four channel groups the manager creates.
constexpr char kEffectsGroupName[] = "listener effects";
constexpr char kEffectsVolumeGroupName[] = "listener effects volume";
constexpr char kBypassGroupName[] = "listener bypass";
constexpr char kBypassVolumeGroupName[] = "listener bypass volume";

// The engine's allocation types that pick a label.
constexpr uint32_t kAudioAllocationTypeMask = 0xFFFF;
constexpr uint32_t kAudioAllocationSampleA = 1;
constexpr uint32_t kAudioAllocationSampleB = 2;
constexpr uint32_t kAudioAllocationStream = 4;
constexpr uint32_t kAudioAllocationDsp = 8;
constexpr size_t kAudioAllocationAlignment = 16;
// The system callback's type for a changed output device list.
constexpr int32_t kAudioSystemCallbackDeviceListChanged = 0;
constexpr uint32_t kAllMemoryTypes = 0xFFFFFFFFu;

// The upper sixteen bits are dropped before the comparison, so 0x00010004 becomes 4 and gives the
// stream label. Only single values match: a combination such as 12 ends at the default.
MemoryLabel audioManagerLabelOfType(uint32_t memoryType) {
    switch (memoryType & kAudioAllocationTypeMask) {
    case kAudioAllocationSampleA:
    case kAudioAllocationSampleB:
        return kMemLabelAudioSamples;
    case kAudioAllocationStream:
        return kMemLabelAudioStreams;
    case kAudioAllocationDsp:
        return kMemLabelAudioDsp;
    default:
        return kMemLabelAudioOther;
    }
}

void* audioManagerAllocate(uint32_t size, uint32_t memoryType, void*) {
    return allocateLabeled(size, kAudioAllocationAlignment, audioManagerLabelOfType(memoryType),
                           kAllocMayFail, __FILE__, __LINE__);
}

void* audioManagerReallocate(void* block, uint32_t size, uint32_t memoryType, void*) {
    return reallocateLabeled(block, size, kAudioAllocationAlignment, audioManagerLabelOfType(memoryType),
                             kAllocMayFail, __FILE__, __LINE__);
}

// The label is worked out from the type again, so it agrees with the one used for the allocation
// only if the engine passes the same type for the same block.
void audioManagerFree(void* block, uint32_t memoryType, void*) {
    freeLabeled(block, audioManagerLabelOfType(memoryType));
}

// Only an output that plays on a sound device follows the device list: moving the WAV file's output
// would start the file anew, and what it held would be lost.
bool audioManagerOutputFollowsDevices(const AudioEngineSystem* system) {
    const int32_t type = system->output != nullptr ? system->output->description.outputType : 0;
    return type != kOutputTypeWavWriter && type != kOutputTypeSilentClock && type != kOutputTypeSilentUpdate;
}

// Moves the output to device 0 after the device list has changed. Other notices, outputs that do
// not follow devices and an empty list return ok and leave the output alone. A failed move is both
// reported and handed back to the engine.
AudioEngineResult audioManagerSystemCallback(AudioEngineSystem* system, int32_t kind, const void*,
                                             uintptr_t) {
    if (kind != kAudioSystemCallbackDeviceListChanged || !audioManagerOutputFollowsDevices(system)) {
        return kAudioResultOk;
    }
    int32_t count = 0;
    if (AudioEngineSystem::countOutputDevices(system, &count) != kAudioResultOk || count < 1) {
        return kAudioResultOk;
    }
    const AudioEngineResult result = AudioEngineSystem::selectOutputDevice(system, 0);
    if (result != kAudioResultOk) {
        String message;
        formatString(message, "The audio output could not move to the new default device: %s",
                     audioResultText(result));
        VIREO_REPORT_ERROR(message.c_str());
    }
    return result;
}

float audioManagerRolloffCallback(AudioEngineChannel* record, AudioEngineChannelHandle handle,
                                  float distance) {
    return sourceAttenuationOfChannel(record, handle, distance);
}

// Reaches objects whether or not they are linked into one of the manager's lists. The loop runs
// over a collected array, so a visit may link or unlink components, but it must not destroy an
// object that is still to come. T has to fit classId, as the cast is unchecked.
template <typename T> void audioManagerForEachLive(int32_t classId, void (*visit)(T*)) {
    DynamicArray<Object*> objects(kMemLabelTemp);
    findObjectsOfClass(classId, &objects, false);
    for (Object* object : objects) {
        visit(static_cast<T*>(object));
    }
}

} // namespace

namespace {

// A process that ends without the frame loop's quit (a start-up that fails after the managers were made)
// still stops the engine's mixer thread before the memory it allocates from goes away.
constexpr int32_t kAudioManagerCleanupOrderKey = 100;

void audioManagerProcessCleanup() {
    if (AudioManager* manager = getAudioManager()) {
        manager->closeEngine();
    }
}

} // namespace

VIREO_REGISTER_STARTUP_CALLBACK(nullptr, audioManagerProcessCleanup, kAudioManagerCleanupOrderKey);

AudioManager* getAudioManager() {
    return static_cast<AudioManager*>(getManagerFromTable(kManagerSlotAudio));
}

// ---- life cycle ----

AudioManager::AudioManager(MemoryLabel label, ObjectCreationMode mode) : GlobalManager(label, mode) {
    // Each head has to be set up before a component links itself in or a pass walks the list.
    playingSources.initAsHead();
    pausedSources.initAsHead();
    listeners.initAsHead();
    scheduledSources.initAsHead();
    reverbZones.initAsHead();
}

// The components give back their engine resources first, while the system still exists. Closing
// leaves the system object allocated, so it is released separately here. Components can outlive
// the manager, and detaching their links keeps them from pointing at list heads inside freed
// memory.
AudioManager::~AudioManager() {
    closeEngine();
    if (system != nullptr) {
        AudioEngineSystem::release(system);
        system = nullptr;
    }
    sourceFrames.clear();
    detachAllAudioLinks(playingSources);
    detachAllAudioLinks(pausedSources);
    detachAllAudioLinks(listeners);
    detachAllAudioLinks(scheduledSources);
    detachAllAudioLinks(reverbZones);
    recordDeviceIndexByName.clear();
}

// Keeps the failure for a later query without reporting it. A later success does not clear it.
void AudioManager::recordFailure(AudioEngineResult result) {
    lastErrorText = audioResultText(result);
    lastErrorCode = result;
}

// Returns a bool so that calls can be chained with && and the first failure stops the steps behind
// it.
bool AudioManager::checkResult(AudioEngineResult result, const char* context) {
    if (result == kAudioResultOk) {
        return true;
    }
    recordFailure(result);
    String message;
    formatString(message, "%s: %s", context, lastErrorText.c_str());
    VIREO_REPORT(message.c_str(), kDiagnosticError, getInstanceId());
    return false;
}

bool AudioManager::createEngine() {
    const String level = getCommandLineOptionValue(kAudioDiagnosticLevelOption);
    // The level is passed on before the system is created. A missing option gives 0, and so does
    // text that does not start with a number.
    audioEngineUnsupportedEntry(level.empty() ? 0u : static_cast<uint32_t>(std::atoi(level.c_str())));
    // A rebuild finds the system object still there, because closeEngine does not release it, and
    // only initialises it again. On the first run the memory callbacks go in before the system is
    // created, so that its own memory comes through them too.
    if (system == nullptr) {
        // The engine's memory may be set up already (a manager before this one); the callbacks stay.
        audioEngineInitializeMemory(nullptr, 0, audioManagerAllocate, audioManagerReallocate,
                                    audioManagerFree, kAllMemoryTypes);
        if (!checkResult(audioEngineCreateSystem(&system), "Creating the audio system")) {
            system = nullptr;
            return false;
        }
    }
    if (!initializeEngine()) {
        return false;
    }
    // Set right after initialisation and before the remaining steps, so that closeEngine also
    // tears down an engine whose set-up stops halfway.
    engineOpen = true;
    if (!checkResult(AudioEngineSystem::setStreamBlock(system, kAudioStreamBlockSize, kAudioStreamBlockUnit),
                     "Setting the audio stream buffer size")) {
        return false;
    }
    if (!checkResult(AudioEngineSystem::setNotifyCallback(system, audioManagerSystemCallback),
                     "Installing the audio system callback") ||
        !checkResult(AudioEngineSystem::setAttenuationCallback(system, audioManagerRolloffCallback),
                     "Installing the audio rolloff callback") ||
        !checkResult(AudioEngineSystem::getRootGroup(system, &masterGroup),
                     "Getting the master channel group") ||
        !createChannelGroups()) {
        return false;
    }
    return true;
}

// Builds two branches below the master group, each an outer group with a volume group inside.
// Listener filters are inserted into the outer effects group, while volume is set on the two inner
// groups. After a failure the groups made so far stay in their members, where closeEngine finds
// them.
bool AudioManager::createChannelGroups() {
    return checkResult(AudioEngineSystem::createMixGroup(system, kEffectsGroupName, &effectsGroup),
                       "Creating the effects channel group") &&
           checkResult(
               AudioEngineSystem::createMixGroup(system, kEffectsVolumeGroupName, &effectsVolumeGroup),
               "Creating the effects volume channel group") &&
           checkResult(AudioEngineSystem::createMixGroup(system, kBypassGroupName, &bypassGroup),
                       "Creating the bypass channel group") &&
           checkResult(AudioEngineSystem::createMixGroup(system, kBypassVolumeGroupName, &bypassVolumeGroup),
                       "Creating the bypass volume channel group") &&
           checkResult(AudioEngineChannelGroup::attachChild(masterGroup, effectsGroup),
                       "Linking the effects channel group") &&
           checkResult(AudioEngineChannelGroup::attachChild(effectsGroup, effectsVolumeGroup),
                       "Linking the effects volume channel group") &&
           checkResult(AudioEngineChannelGroup::attachChild(masterGroup, bypassGroup),
                       "Linking the bypass channel group") &&
           checkResult(AudioEngineChannelGroup::attachChild(bypassGroup, bypassVolumeGroup),
                       "Linking the bypass volume channel group");
}

// The output is chosen first because the device query, the speaker layout and the final init all
// work on the chosen output. Each failed step ends the function before init is reached, except a
// refused speaker mode, which gets a second try in stereo.
bool AudioManager::initializeEngine() {
    int32_t driverCount = 0;
    if (!checkResult(AudioEngineSystem::countOutputDevices(system, &driverCount),
                     "Counting the audio drivers")) {
        return false;
    }
    // The WAV file of the command line takes the place of a sound device.
    outputFilePath = getCommandLineOptionValue(kAudioOutputFileOption);
    // A requested file wins over existing devices, but disabled audio wins over the file. With a
    // path and disableAudio set, the second branch runs and clears the path, which also keeps the
    // file's init flag and driver data from being used further down.
    if (!outputFilePath.empty() && !disableAudio) {
        if (!checkResult(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeWavWriter),
                         "Selecting the WAV file output")) {
            return false;
        }
    } else if (driverCount == 0 || disableAudio) {
        outputFilePath.clear();
        if (!checkResult(AudioEngineSystem::selectOutputPlugin(system, kOutputTypeSilentClock),
                         "Selecting the silent audio output")) {
            return false;
        }
    }
    int32_t driver = 0;
    if (!checkResult(AudioEngineSystem::getOutputDevice(system, &driver), "Getting the audio driver")) {
        return false;
    }
    // An output without devices (a file, silence) reports no capabilities: the defaults stay.
    int32_t selectedCount = 0;
    // Counted again because the output may have changed since the first count. For an output
    // without devices the index 0 is not below the count 0, so the query is skipped.
    AudioEngineSystem::countOutputDevices(system, &selectedCount);
    if (driver < selectedCount) {
        uint32_t caps = 0;
        int32_t rate = 0;
        int32_t layout = kAudioSpeakerModeStereo;
        if (!checkResult(AudioEngineSystem::describeOutputDevice(system, driver, &caps, &rate, &layout),
                         "Getting the audio driver's capabilities")) {
            return false;
        }
        driverCaps = static_cast<int32_t>(caps);
        driverSpeakerMode = layout;
    }
    // Only the active mode is narrowed from here on; the requested one keeps its stored value.
    activeSpeakerMode = requestedSpeakerMode;
    // The engine knows modes 0..6 only: another stored mode is refused here rather than passed on.
    if (activeSpeakerMode < kAudioSpeakerModeRaw || activeSpeakerMode > kAudioSpeakerModeLast) {
        String message;
        formatString(message, "Speaker mode %d is not supported; stereo is used", activeSpeakerMode);
        VIREO_REPORT(message.c_str(), kDiagnosticError, getInstanceId());
        activeSpeakerMode = kAudioSpeakerModeStereo;
    }
    // The lower number wins: a request of 5 on a device that reports 2 becomes 2, while a request
    // of 1 stays 1.
    if (driverSpeakerMode < activeSpeakerMode) {
        activeSpeakerMode = driverSpeakerMode;
    }
    AudioEngineResult result = AudioEngineSystem::setSpeakerLayout(system, activeSpeakerMode);
    if (result != kAudioResultOk) {
        VIREO_REPORT("The audio driver refused the speaker mode; stereo is used", kDiagnosticError,
                     getInstanceId());
        activeSpeakerMode = kAudioSpeakerModeStereo;
        // The result is overwritten by the second attempt, so the check that follows fails only
        // when stereo is refused as well.
        result = AudioEngineSystem::setSpeakerLayout(system, kAudioSpeakerModeStereo);
    }
    if (!checkResult(result, "Setting the speaker mode")) {
        return false;
    }
    uint32_t flags = hasCommandLineFlag(kAudioProfileFlag) ? kAudioInitProfileFlag : 0u;
    // A mix written to a file runs as fast as it is asked for, not at a device's pace: its streams refill
    // in each update, in step with the mixing, instead of on a thread that wakes every few milliseconds
    // (which leaves gaps in a file mixed faster than real time).
    if (!outputFilePath.empty()) {
        flags |= kSystemInitNoStreamThread;
    }
    // The path is held in a member, so the pointer stays valid after this call until the path is
    // assigned again or the manager goes away.
    void* driverData = outputFilePath.empty() ? nullptr : const_cast<char*>(outputFilePath.c_str());
    return checkResult(AudioEngineSystem::init(system, kAudioManagerChannelCount, flags, driverData),
                       "Initialising the audio system");
}

// Closes the engine but keeps the system object for a later initialisation. Clearing engineOpen
// makes a repeated call, as from the destructor or the process cleanup, skip the engine part, and
// makes getOutputRate answer 0 while the components let go.
void AudioManager::closeEngine() {
    if (system != nullptr && engineOpen) {
        engineOpen = false;
        // Sources, listener filters and reverb zones let go first, since what they hold lives in
        // the groups or plays the clips' sounds. The clips release their sounds after that, and
        // the system closes last.
        audioManagerForEachLive<AudioSourceComponent>(
            AudioSourceComponent::kClassId, [](AudioSourceComponent* s) { s->releaseEngineResources(); });
        audioManagerForEachLive<AudioListenerComponent>(
            AudioListenerComponent::kClassId, [](AudioListenerComponent* l) { l->releaseFilterUnits(); });
        audioManagerForEachLive<ReverbZoneComponent>(ReverbZoneComponent::kClassId,
                                                     [](ReverbZoneComponent* z) { z->releaseReverb(); });
        // The table holds the addresses of the members, so that each can be set to null after its
        // release. A group that was never made is skipped.
        AudioEngineChannelGroup** groups[] = {&effectsGroup, &bypassGroup, &effectsVolumeGroup,
                                              &bypassVolumeGroup};
        for (AudioEngineChannelGroup** group : groups) {
            if (*group != nullptr) {
                AudioEngineChannelGroup::release(*group);
                *group = nullptr;
            }
        }
        // This group was fetched from the system and not created here, so the pointer is only
        // forgotten.
        masterGroup = nullptr;
        audioManagerForEachLive<AudioClipAsset>(AudioClipAsset::kClassId,
                                                [](AudioClipAsset* c) { c->releaseSounds(); });
        AudioEngineSystem::close(system);
    }
    // The buffer's length comes from the engine's format, which may differ after a rebuild. It is
    // dropped here, even when the engine was not open, and made anew on the next request.
    if (scriptSampleBuffer != nullptr) {
        VIREO_DELETE(scriptSampleBuffer, kMemLabelAudioComponents);
        scriptSampleBuffer = nullptr;
    }
}

// Restores things in the order they depend on each other: clips load their sounds before the
// sources that play them awake, and the filter chains wait until the new effects group exists.
// Clips, scripts and sources are found by class, but listeners and zones through the manager's
// lists, so those that are not linked stay without engine units.
void AudioManager::reinitialize() {
    closeEngine();
    createEngine();
    audioManagerForEachLive<AudioClipAsset>(AudioClipAsset::kClassId, [](AudioClipAsset* c) { c->reload(); });
    audioManagerForEachLive<ScriptComponent>(ScriptComponent::kClassId,
                                             [](ScriptComponent* b) { refreshScriptFilterBypass(b); });
    audioManagerForEachLive<AudioSourceComponent>(AudioSourceComponent::kClassId,
                                                  [](AudioSourceComponent* s) { s->awake(0); });
    forEachAudioLink<AudioListenerComponent>(listeners,
                                             [](AudioListenerComponent* l) { l->applyFilterChain(); });
    forEachAudioLink<ReverbZoneComponent>(reverbZones, [](ReverbZoneComponent* z) { z->enableReverb(); });
}

void AudioManager::awake(int32_t) {
    // The engine is made on the first call only. Later calls keep it and apply the stored values
    // again.
    if (system == nullptr) {
        createEngine();
        paused = false;
        if (system == nullptr) {
            return;
        }
    }
    // The speaker layout is set before the engine is initialised, so a requested mode that differs
    // from the running one takes a full rebuild.
    if (activeSpeakerMode != requestedSpeakerMode) {
        reinitialize();
        if (system == nullptr) {
            return;
        }
    }
    // Both volume groups get the same value, so a sound is scaled alike in the effects branch and
    // in the bypass branch.
    appliedVolume = volume;
    AudioEngineChannelGroup::setVolume(effectsVolumeGroup, volume);
    AudioEngineChannelGroup::setVolume(bypassVolumeGroup, appliedVolume);
    AudioEngineSystem::setDistanceModel(system, dopplerScale, 1.0f, rolloffScale);
}

// A mode outside the supported range leaves both the stored request and the engine as they are. A
// mode that is already active is stored without a rebuild, as that would close the engine under
// the playing sources.
void AudioManager::setSpeakerMode(int32_t mode) {
    if (mode < kAudioSpeakerModeRaw || mode > kAudioSpeakerModeLast) {
        String message;
        formatString(message, "Speaker mode %d is not supported", mode);
        VIREO_REPORT(message.c_str(), kDiagnosticError, getInstanceId());
        return;
    }
    requestedSpeakerMode = mode;
    if (requestedSpeakerMode != activeSpeakerMode) {
        reinitialize();
    }
}

// The engine is closed before the format is set and opened again afterwards, also when the rate
// was refused. The closeEngine inside reinitialize then finds it closed already.
void AudioManager::setOutputSampleRate(int32_t rate) {
    closeEngine();
    const AudioEngineResult result =
        AudioEngineSystem::setMixFormat(system, rate, kSampleFormatPcm16, 0, 8, 1);
    if (result != kAudioResultOk) {
        String message;
        formatString(message, "The audio output refused the sample rate %d: %s", rate,
                     audioResultText(result));
        VIREO_REPORT(message.c_str(), kDiagnosticError, getInstanceId());
    }
    reinitialize();
}

// Changes the applied volume but not the stored one, so the next awake brings the stored value
// back.
void AudioManager::setVolume(float value) {
    if (system == nullptr) {
        return;
    }
    AudioEngineChannelGroup::setVolume(effectsVolumeGroup, value);
    AudioEngineChannelGroup::setVolume(bypassVolumeGroup, value);
    appliedVolume = value;
}

// ---- clocks and the global pause ----

int32_t AudioManager::getOutputRate() {
    int32_t rate = 0;
    // A closed engine keeps its stored format but mixes nothing: no rate.
    if (system == nullptr || !engineOpen ||
        AudioEngineSystem::getOutputFormat(system, &rate, nullptr, nullptr, nullptr, nullptr, nullptr) !=
            kAudioResultOk) {
        return 0;
    }
    return rate;
}

// Joins the two halves of the clock: high 1 and low 5 give 4294967301. The high half is widened
// first, as shifting a 32-bit value by 32 is undefined. A result of 0 also stands for a clock that
// could not be read.
uint64_t AudioManager::readDspClock() {
    uint32_t high = 0;
    uint32_t low = 0;
    if (system == nullptr || AudioEngineSystem::getMixClock(system, &high, &low) != kAudioResultOk) {
        return 0;
    }
    return (static_cast<uint64_t>(high) << 32) | low;
}

double AudioManager::getDspTime() {
    // Without an engine there is no rate to divide by: the clock stands at 0.
    const int32_t rate = getOutputRate();
    if (rate <= 0) {
        return 0.0;
    }
    // In the global pause the clock stands at the sample where the pause began. At a rate of
    // 48000, a clock of 144000 with 48000 paused samples in total gives 2.0 seconds.
    const uint64_t clock = paused ? pauseClock : readDspClock();
    return static_cast<double>(clock - pausedSampleTotal) / static_cast<double>(rate);
}

void AudioManager::setPaused(bool value) {
    // Pausing twice must not get past this point, as a second pass would move pauseClock forward
    // and lose the part of the pause that has already gone by.
    if (value == paused) {
        return;
    }
    const uint64_t clock = readDspClock();
    paused = value;
    if (paused) {
        pauseClock = clock;
        // A source whose main sound is not playing stays in the playing list, but its additional
        // sounds are paused too. The visit relinks the very source it is given, so the walk has to
        // cope with the current link moving to another list.
        forEachAudioLink<AudioSourceComponent>(playingSources, [this](AudioSourceComponent* source) {
            if (source->isPlaying()) {
                source->pause();
                linkSourceInto(source, pausedSources);
            }
            source->pauseAdditional();
        });
        return;
    }
    // The length of the pause in samples. Adding it to the total makes getDspTime go on from where
    // it stopped. Start clocks that are already set count on the running mixer clock, so each
    // source shifts them by the same amount to keep its remaining wait.
    const uint64_t delta = clock - pauseClock;
    pausedSampleTotal += delta;
    forEachAudioLink<AudioSourceComponent>(pausedSources, [delta](AudioSourceComponent* source) {
        source->play(0.0);
        source->shiftScheduledClocks(delta);
    });
    forEachAudioLink<AudioSourceComponent>(playingSources,
                                           [](AudioSourceComponent* source) { source->resumeAdditional(); });
}

// ---- per frame ----

void AudioManager::update() {
    // Scheduled sources start first, so that they are in the playing list when the sources are
    // collected. The engine's own update comes last and takes in what the components have set
    // during the frame.
    if (system == nullptr) {
        return;
    }
    startScheduledSources();
    forEachAudioLink<AudioListenerComponent>(listeners, [](AudioListenerComponent* l) { l->frameUpdate(); });
    updateSources(kAudioUpdateModeFrame);
    forEachAudioLink<ReverbZoneComponent>(reverbZones, [](ReverbZoneComponent* z) { z->frameUpdate(); });
    AudioEngineSystem::update(system);
}

// Serves the listeners and sources that move with physics. The engine's own update is left to the
// frame pass.
void AudioManager::fixedUpdate() {
    if (system == nullptr) {
        return;
    }
    forEachAudioLink<AudioListenerComponent>(listeners,
                                             [](AudioListenerComponent* l) { l->fixedStepUpdate(); });
    updateSources(kAudioUpdateModeFixedStep);
}

// The frame and the fixed-step pass share one hand-off, so each call begins it afresh and applies
// it before returning. The mode picks which sources are collected.
void AudioManager::updateSources(int32_t mode) {
    sourceHandOff.begin();
    sourceFrames.collect(sourceHandOff, mode);
    sourceHandOff.apply();
}

void AudioManager::startScheduledSources() {
    // Clock and rate are read once for the whole walk, so sources with the same delay get the same
    // start sample and stay in step with each other.
    const uint64_t clock = readDspClock();
    const int32_t rate = getOutputRate();
    forEachAudioLink<AudioSourceComponent>(scheduledSources, [&](AudioSourceComponent* source) {
        const double time = source->scheduledTime;
        if (time != 0.0) {
            const uint64_t samples = static_cast<uint64_t>(std::abs(time) * rate);
            // A positive time lies on the clock that leaves out pauses, so the paused samples are
            // added back; a negative one is a delay from now. At a rate of 48000 with 24000 paused
            // samples, 2.0 gives sample 120000, and -0.5 gives 24000 samples after the current
            // clock. Zero sets no start clock at all.
            const uint64_t start = time > 0.0 ? pausedSampleTotal + samples : clock + samples;
            AudioEngineChannel::setSchedule(source->channel, kChannelDelayStart,
                                            static_cast<uint32_t>(start >> 32), static_cast<uint32_t>(start));
            source->startClockSet = true;
        }
        // A source is held by its own pause, or by the global one unless it plays through it. The
        // start clock is set before the channel may run, as the sound could otherwise begin too
        // early.
        const bool holdPaused = source->ownPause || (paused && !source->playsDuringPause);
        AudioEngineChannel::setPaused(source->channel, holdPaused);
        linkSourceInto(source, holdPaused ? pausedSources : playingSources);
    });
    // The walk moved only playLink, a different node from scheduleLink, so the list is still full
    // here. Left that way, each source would be started again in the next frame.
    detachAllAudioLinks(scheduledSources);
}

// ---- live components ----

void AudioManager::addSource(AudioSourceComponent* source, bool sourcePaused) {
    linkSourceInto(source, sourcePaused ? pausedSources : playingSources);
}

// The source may be scheduled, linked as playing or paused, and held in sourceFrames at the same
// time, so it is taken out of all of them. Otherwise a later pass would reach a source that has
// left.
void AudioManager::removeSource(AudioSourceComponent* source) {
    source->scheduleLink.unlinkFromList();
    source->playLink.unlinkFromList();
    sourceFrames.remove(*source);
}

// Keeps the rule that sourceFrames holds a source just while its playLink is in the playing list.
// Moves between the playing and paused lists have to come through here, or the per-frame pass
// would miss a playing source or work on a paused one. The list is recognised by its address.
void AudioManager::linkSourceInto(AudioSourceComponent* source, ListNode& list) {
    source->playLink.linkInto(list);
    if (&list == &playingSources) {
        sourceFrames.place(*source);
    } else {
        sourceFrames.remove(*source);
    }
}

// Only notes the start; the next update sets the channel going. Scheduling a source again replaces
// its earlier time, and it keeps a single place in the list.
void AudioManager::scheduleSource(AudioSourceComponent* source, double time) {
    source->scheduleLink.unlinkFromList();
    source->scheduledTime = time;
    source->scheduleLink.linkInto(scheduledSources);
}

void AudioManager::addListener(AudioListenerComponent* listener) {
    listener->managerLink.linkInto(listeners);
}

void AudioManager::removeListener(AudioListenerComponent* listener) {
    listener->managerLink.unlinkFromList();
}

void AudioManager::addReverbZone(AudioListLink& zoneLink) {
    zoneLink.linkInto(reverbZones);
}

void AudioManager::removeReverbZone(AudioListLink& zoneLink) {
    zoneLink.unlinkFromList();
}

// ---- services ----

AudioEngineChannelHandle AudioManager::playSound(AudioEngineSound* sound, bool startPaused) {
    if (system == nullptr) {
        return 0;
    }
    AudioEngineChannelHandle handle = 0;
    // In the global pause the sound starts paused whatever the caller asked for. A failure is only
    // recorded, and the handle 0 tells the caller that nothing was started.
    const AudioEngineResult result =
        AudioEngineSystem::launchSound(system, -1, sound, startPaused || paused, &handle);
    if (result != kAudioResultOk) {
        recordFailure(result);
        return 0;
    }
    return handle;
}

namespace {

// A plain (UTF-8) name as the engine takes it by mode bit kClipModeNameIsUtf16: UTF-16 with two zero code
// units after it. False for a name that is no well-formed UTF-8 (a file's name may hold any bytes): that
// one goes to the engine as it is.
bool audioManagerWideName(const char* name, DynamicArray<char16_t>& out) {
    // UTF-8 text has at least as many bytes as it has UTF-16 units, so this length is enough for
    // the conversion, and the two extra units leave room for the zeros. A name made of one
    // three-byte character has length 3, converts to one unit and leaves an array of 3.
    const size_t length = std::strlen(name);
    out.resize(length + 2);
    const auto* source = reinterpret_cast<const uint8_t*>(name);
    char16_t* target = out.data();
    // The conversion moves target forward, which gives the number of units below. After a failure
    // the array may hold part of the text, so the caller must not use it.
    if (convertUtf8ToUtf16(&source, source + length, &target, out.data() + length, false) != kConversionOk) {
        return false;
    }
    const auto units = static_cast<size_t>(target - out.data());
    out.resize(units + 2);
    out[units] = 0;
    out[units + 1] = 0;
    return true;
}

} // namespace

AudioEngineSound* AudioManager::createSound(const void* nameOrData, const AudioSoundCreateInfo& info,
                                            uint32_t mode) {
    if (system == nullptr) {
        recordFailure(kAudioResultNoSystem);
        return nullptr;
    }
    // Declared outside the condition because nameOrData may point into it until createSoundAsGiven
    // has returned.
    DynamicArray<char16_t> wideName(kMemLabelAudioComponents);
    // Only a plain name is converted. The tested mode bits stand for a name in another form or for
    // a pointer that is no name, and measuring such data as a zero-terminated string could read
    // past its end. When the conversion fails, pointer and mode go on unchanged.
    if (nameOrData != nullptr &&
        (mode & (kClipModeUnicodeName | kClipModeNameIsUtf16 | kSoundModeMemoryBlock |
                 kSoundModeHostDefined)) == 0 &&
        audioManagerWideName(static_cast<const char*>(nameOrData), wideName)) {
        nameOrData = wideName.data();
        mode |= kClipModeNameIsUtf16;
    }
    return createSoundAsGiven(nameOrData, info, mode);
}

AudioEngineSound* AudioManager::createSoundAsGiven(const void* nameOrData, const AudioSoundCreateInfo& info,
                                                   uint32_t mode) {
    // Checked here as well, because callers with a name that is already in the right form can come
    // straight to this function.
    if (system == nullptr) {
        recordFailure(kAudioResultNoSystem);
        return nullptr;
    }
    AudioEngineSound* created = nullptr;
    const AudioEngineResult result =
        AudioEngineSystem::createSound(system, nameOrData, mode, &info, &created);
    // An ok result without a sound is treated as a failure too, and is recorded as malformed data
    // so that the stored error does not read as success.
    if (result != kAudioResultOk || created == nullptr) {
        recordFailure(result != kAudioResultOk ? result : kAudioResultMalformedData);
        return nullptr;
    }
    // Each new sound starts with looping off, whatever the mode asked for; a caller that wants a
    // loop has to set it afterwards.
    setSoundModeBits(created, kChannelLoopBits, kChannelModeLoopOff);
    return created;
}

// Made on the first request and shared until closeEngine drops it, so callers must not keep the
// pointer across a rebuild.
ScriptSampleBuffer* AudioManager::getScriptSampleBuffer() {
    if (scriptSampleBuffer == nullptr) {
        int32_t outputChannels = 0;
        int32_t maxInputChannels = 0;
        uint32_t blockLength = 0;
        int32_t blockCount = 0;
        if (system != nullptr) {
            AudioEngineSystem::getOutputFormat(system, nullptr, nullptr, &outputChannels, &maxInputChannels,
                                               nullptr, nullptr);
            AudioEngineSystem::getMixBlock(system, &blockLength, &blockCount);
        }
        // Sized for one mix block with the larger of the two channel counts: 2 output channels, 6
        // input channels and a block of 1024 samples give 6144. Without a system the counts stay 0
        // and so does this length.
        const int32_t channelCount = outputChannels > maxInputChannels ? outputChannels : maxInputChannels;
        scriptSampleBuffer = VIREO_NEW(ScriptSampleBuffer, kMemLabelAudioComponents, kScriptClipArrayLength,
                                       channelCount * static_cast<int32_t>(blockLength));
    }
    return scriptSampleBuffer;
}

AudioListenerComponent* AudioManager::getActiveListener() {
    // The first linked listener counts as the active one. The null test covers a head that has not
    // been set up.
    if (listeners.next == nullptr || listeners.isEmptyList()) {
        return nullptr;
    }
    return static_cast<AudioListenerComponent*>(static_cast<AudioListLink*>(listeners.next)->owner);
}

// Climbs from the entity through its transform's parents, because a body on an ancestor moves the
// children too. The climb ends at the root or at an entity without a transform, and the answer is
// then the frame mode, as it is for a null entity.
int32_t AudioManager::getListenerUpdateMode(Entity* entity) {
    while (entity != nullptr) {
        if (entity->findComponentDerivedFrom(kRigidBodyClassId) != nullptr) {
            return kAudioUpdateModeFixedStep;
        }
        auto* transform = static_cast<Transform*>(entity->getTransform());
        Transform* parent = transform != nullptr ? transform->getParent() : nullptr;
        entity = parent != nullptr ? parent->getEntity() : nullptr;
    }
    return kAudioUpdateModeFrame;
}

// ---- stored form ----

template <typename Kind> void AudioManager::transfer(Kind& kind) {
    GlobalManager::transfer(kind);
    kind.setVersion(kTransferVersion);
    bool reduced = false;
    // The target platform is asked of the writer only, so for every other kind of transfer reduced
    // stays false and the full set of fields is passed.
    if constexpr (std::is_same_v<Kind, StreamWriter>) {
        reduced = kind.targetPlatform == kAudioReducedTargetA || kind.targetPlatform == kAudioReducedTargetB;
    }
    kind.transfer(volume, "volume", kAudioEditorNodeFlag);
    kind.transfer(rolloffScale, "rolloffScale");
    if (!reduced) {
        // The two reserved settings are carried along so that the fields after them keep their
        // places. The order of these calls is part of the stored form.
        kind.transfer(reservedFloatSetting, "reservedSetting");
        kind.transfer(dopplerScale, "dopplerScale");
        kind.transfer(requestedSpeakerMode, "speakerMode");
        kind.transfer(reservedIntSetting, "reservedMode");
    }
    kind.transfer(disableAudio, "disableAudio");
    kind.align();
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(AudioManager, AudioManager::kClassName);

Object* createAudioManagerObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(AudioManager, label, label, mode);
}

void registerAudioManagerClass() {
    // A class record names its parent by id, so the parent is registered first unless it is known
    // already.
    if (findClassRecord(GlobalManager::kClassId) == nullptr) {
        registerGlobalManagerClass();
    }
    addClassRecord(AudioManager::kClassId, GlobalManager::kClassId, AudioManager::kClassName,
                   static_cast<int32_t>(sizeof(AudioManager)), createAudioManagerObject, false);
}

} // namespace vireo
