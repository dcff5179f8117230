// The system object: the live-system registry, construction, init and shut-down, the output selection,
// the per-frame update with the emulated-voice swaps, and the launching of sounds on channel records.

#include "audio-engine/AudioEngineSystem.h"

#include "audio-engine/AudioBackgroundLoader.h"
#include "audio-engine/AudioCodecUnitPool.h"
#include "audio-engine/AudioCodecs.h"

#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSoundSet.h"
#include "audio-engine/AudioFileThread.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioPluginRegistry.h"
#include "audio-engine/AudioProfileModules.h"
#include "audio-engine/AudioSoundStream.h"
#include "audio-engine/AudioSpectrum.h"
#include "audio-engine/AudioStreamVoice.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/ResamplerDsp.h"
#include "audio-engine/effects/AudioEngineReverb.h"
#include "audio-engine/effects/BuiltinEffects.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

namespace vireo {

namespace {

constexpr char kSystemRootGroupName[] = "master";
constexpr char kSystemRootSoundSetName[] = "master sounds";
constexpr char kSystemStreamThreadName[] = "Audio engine streams";
constexpr int32_t kStreamThreadPeriodMs = 10;

AudioEngineSystem* systemOfNode(AudioEngineListNode* node) {
    return static_cast<AudioEngineSystem*>(node->owner);
}

// Every static entry point that takes a handle goes through here: the handle is looked up in the
// live registry first, and the action runs only on a system found there. A failed lookup returns
// its own code and leaves the caller's out parameters as they were, since they are only touched
// inside the action.
template <typename Action> AudioEngineResult systemEntry(AudioEngineSystem* handle, Action action) {
    AudioEngineSystem* system = nullptr;
    AudioEngineResult result = AudioEngineSystem::validateHandle(handle, &system);
    if (result != kAudioResultOk)
        return result;
    return action(system);
}

// The profiling server and its four data modules, in order.
AudioEngineResult systemStartProfiling(uint16_t port, uint32_t address) {
    // Each step runs only if the one before it succeeded, so the first failing code is what comes
    // back. Whatever had started by then stays running; init() decides whether the server has to
    // be stopped again.
    AudioEngineResult result = startProfileServer(port, address);
    if (result == kAudioResultOk)
        result = startDecoderPoolModule();
    if (result == kAudioResultOk)
        result = startCounterModule();
    if (result == kAudioResultOk)
        result = startCpuUsageModule();
    if (result == kAudioResultOk)
        result = startDspGraphModule();
    return result;
}

// The outputs of this build in registration order after the registry's two sound-device outputs. The
// codec and effect kinds register here as they are built.
AudioEngineResult systemRegisterBuiltinPlugins(AudioEngineSystem* system) {
    AudioPluginRegistry* registry = VIREO_AUDIO_NEW(AudioPluginRegistry);
    if (!registry)
        return kAudioResultOutOfMemory;
    // The registry is stored in the system before it is filled, so a failure further down has to
    // both release it and clear the pointer, or shutDown() would release it a second time.
    system->pluginRegistry = registry;
    registry->setSystem(system);
    AudioEngineResult result = registry->setSearchPath(system->pluginPath);
    if (result == kAudioResultOk)
        result = registry->registerBuiltinOutputs();
    if (result == kAudioResultOk)
        result = registerBuiltinCodecs(registry);
    if (result == kAudioResultOk)
        result = registerBuiltinEffects(registry);
    const AudioOutputDescription* outputs[] = {getWavWriterOutputDescription(),
                                               getSilentClockOutputDescription(),
                                               getSilentUpdateOutputDescription()};
    // The result is tested inside the loop, so after one failed registration the remaining outputs
    // are skipped and the first error survives to the check below.
    for (const AudioOutputDescription* description : outputs)
        if (result == kAudioResultOk)
            result = registry->registerOutput(description, nullptr);
    if (result != kAudioResultOk) {
        AudioPluginRegistry::release(registry);
        system->pluginRegistry = nullptr;
        return result;
    }
    // Set only once everything is registered. selectOutputPlugin() tests this flag, so after a
    // failed attempt the next call builds a new registry from the start.
    system->pluginsRegistered = true;
    return kAudioResultOk;
}

// Can be called twice in a row: shutDown() calls it and releaseSystem() calls it again, and the
// second call finds a null registry and only clears the flag.
void systemReleasePlugins(AudioEngineSystem* system) {
    if (system->pluginRegistry)
        AudioPluginRegistry::release(system->pluginRegistry);
    system->pluginRegistry = nullptr;
    system->pluginsRegistered = false;
}

// Builds the end of the mixing network: the group target unit feeds the master unit. Nothing is
// undone here on failure; both units stay in their system fields, and the shutDown() that init()
// runs on failure releases whichever of them exist.
AudioEngineResult systemCreateMasterUnits(AudioEngineSystem* system) {
    system->masterUnit = VIREO_AUDIO_NEW(DspUnit);
    system->groupTargetUnit = VIREO_AUDIO_NEW(DspUnit);
    if (!system->masterUnit || !system->groupTargetUnit)
        return kAudioResultOutOfMemory;
    DspPluginRecord master;
    std::strncpy(master.name, "Output", sizeof master.name - 1);
    master.category = kDspCategoryOutput;
    master.channels = 0;
    system->masterUnit->system = system;
    AudioEngineResult result = system->masterUnit->initialize(&master);
    if (result != kAudioResultOk)
        return result;
    DspPluginRecord target;
    std::strncpy(target.name, "Group target", sizeof target.name - 1);
    target.category = kDspCategoryMixPoint;
    system->groupTargetUnit->system = system;
    result = system->groupTargetUnit->initialize(&target);
    if (result != kAudioResultOk)
        return result;
    // The output rate read here is the one the driver settled on, because init() opens the output
    // before it creates these units.
    system->groupTargetUnit->setPlaybackDefaults(float(system->outputRate), 1.0f, 0.0f, 0);
    system->masterUnit->flags |= kDspFlagRunning;
    system->groupTargetUnit->flags |= kDspFlagRunning;
    // The master is given depth 0 before its input is attached, so the connection is made to a
    // unit whose place in the network is already set.
    result = system->masterUnit->setDepth(0);
    if (result != kAudioResultOk)
        return result;
    return system->masterUnit->attachInputNow(system->groupTargetUnit, false, nullptr, nullptr, true);
}

// Opens the driver with the system's current device, rate, format and block sizes. Both init() and
// changeOutputDevice() use it, so the system's fields must hold the wanted values before the call;
// the device index in particular is read from outputDevice and is not passed in.
AudioEngineResult systemInitOutput(AudioEngineSystem* system, void* driverData) {
    AudioOutput* output = system->output;
    // The back pointers and the mix function are filled in before the driver's init callback runs,
    // because that callback receives the state and may keep or use it at once.
    output->system = system;
    output->state.system = system;
    output->state.mix = AudioOutput::mixThunk;
    // The rate and format are passed as local copies the driver may change. They are written back
    // only after success, so a failed open leaves the system's own values alone.
    int32_t rate = system->outputRate;
    int32_t format = system->sampleFormat;
    // An output without an init callback counts as opened. The driver is told the block length and
    // the number of blocks, which is the stored total divided by the length: 4096 frames in all
    // with blocks of 1024 gives 4.
    AudioEngineResult result =
        output->description.init
            ? output->description.init(&output->state, system->outputDevice, system->initFlags, &rate,
                                       system->outputChannelsForLayout(), &format, system->mixBlockLength,
                                       int32_t(system->mixBlockTotal / system->mixBlockLength), driverData)
            : kAudioResultOk;
    if (result != kAudioResultOk)
        return result;
    // Marks that the driver itself was opened, which is a separate fact from the output object
    // existing. It is set only on the success path.
    output->initializedDriver = true;
    system->outputRate = rate;
    system->sampleFormat = format;
    return kAudioResultOk;
}

// Frees the mixing buffers through the pointers the allocator returned. mixBuffer and
// scratchBuffer point at aligned places inside those allocations, so they are only cleared and
// never freed themselves.
void systemFreeDsp(AudioEngineSystem* system) {
    for (void*& allocation : system->depthAllocations) {
        VIREO_AUDIO_FREE(allocation);
        allocation = nullptr;
    }
    VIREO_AUDIO_FREE(system->mixBufferAllocation);
    VIREO_AUDIO_FREE(system->scratchAllocation);
    system->mixBufferAllocation = system->scratchAllocation = nullptr;
    system->historyBlocks.release();
    system->scratchBuffers.release();
    system->mixBuffer = system->scratchBuffer = nullptr;
}

// Null entries are skipped because init() may have failed part of the way through creating the
// locks, or may have created none when the software mixer is off. Clearing each pointer lets a
// later init() create them afresh and makes lockMixer() do nothing in between.
void systemDeleteLocks(AudioEngineSystem* system) {
    AudioCriticalSection** locks[] = {&system->dspLock, &system->dspConnectionLock, &system->thirdLock,
                                      &system->dspCommandLock};
    for (AudioCriticalSection** lock : locks) {
        if (*lock)
            AudioPlatform::deleteCriticalSection(*lock, false);
        *lock = nullptr;
    }
}

constexpr char kSystemOutputLostText[] = "the sound device was lost; the output goes on silently";

} // namespace

AudioEngineSystem::AudioEngineSystem() {
    // The registry walks nodes and gets back to the system through the node's owner, so the owner
    // has to be set before the node is put in a ring.
    liveNode.owner = this;
}

AudioEngineSystem::~AudioEngineSystem() = default;

// Turns the speaker layout into a channel count; layout 5, for example, gives 6 channels. A layout
// not listed keeps the present outputChannels, which is how a count set directly with
// setMixFormat() can survive the recalculations in setSpeakerLayout() and init().
int32_t AudioEngineSystem::outputChannelsForLayout() const {
    switch (speakerLayout) {
    case 1:
        return 1;
    case 2:
    case 1000:
        return 2;
    case 3:
        return 4;
    case 4:
        return 5;
    case 5:
    case 7:
        return 6;
    case 6:
    case 8:
        return 8;
    default:
        return outputChannels;
    }
}

// Size of one mix buffer: four bytes for each sample of the wider of source and output channel
// counts, plus 16 bytes so the start can be moved up to a 16-byte boundary. With 6 channels and
// blocks of 1024 frames that is 6 * 1024 * 4 + 16 = 24592 bytes.
uint32_t AudioEngineSystem::dspBufferBytes() const {
    int32_t channels = maxSourceChannels > outputChannels ? maxSourceChannels : outputChannels;
    return uint32_t(channels) * mixBlockLength * 4u + 16u;
}

// Gives the scratch buffer for one depth of the network, allocated the first time that depth is
// asked for and kept until systemFreeDsp(). The result is null for a depth out of range and also
// when the allocation fails, so callers have to check it.
float* AudioEngineSystem::depthBuffer(int32_t depth) {
    if (depth < 0 || depth >= kMaxDspDepthBuffers)
        return nullptr;
    // The size is worked out at the first request for a depth and not again, so the block length
    // and channel counts must not change while these buffers exist. The setters for them refuse
    // once the system is initialized.
    if (!depthAllocations[depth])
        depthAllocations[depth] = VIREO_AUDIO_ALLOC(dspBufferBytes(), kAudioMemoryTypeLocks);
    return depthAllocations[depth] ? audioAlign16(depthAllocations[depth]) : nullptr;
}

// ---- registry ----

AudioEngineResult audioEngineCreateSystem(AudioEngineSystem** outSystem) {
    if (!outSystem)
        return kAudioResultInvalidParameter;
    *outSystem = nullptr;
    AudioEngineGlobals& globals = audioEngineGlobals();
    AudioEngineSystem* system = VIREO_AUDIO_NEW(AudioEngineSystem);
    if (!system)
        return kAudioResultOutOfMemory;
    // Finds the lowest index no live system uses. If systems 0 and 2 are live, the new one gets 1.
    // The index must stay below kAudioEngineMaxSystems because it indexes this array and is built
    // into every channel handle in init().
    bool used[kAudioEngineMaxSystems] = {};
    for (AudioEngineListNode* node = globals.systems.next; node != &globals.systems; node = node->next)
        used[systemOfNode(node)->systemIndex] = true;
    int32_t index = 0;
    while (index < kAudioEngineMaxSystems && used[index])
        ++index;
    // All indices are taken. The object was never put in the registry, so it can simply be
    // deleted.
    if (index == kAudioEngineMaxSystems) {
        audioDelete(system);
        return kAudioResultOutOfMemory;
    }
    system->systemIndex = index;
    // From this point validateHandle() accepts the pointer. The index is set beforehand because
    // the scan above and findByIndex() read it from every node in the ring.
    system->liveNode.insertAfter(&globals.systems);
    system->liveNode.owner = system;
    *outSystem = system;
    return kAudioResultOk;
}

AudioEngineResult audioEngineUnsupportedEntry(uint32_t) {
    return kAudioResultUnsupported;
}

// Checks a caller's pointer against the ring of live systems. Only the address of its liveNode is
// compared, so nothing is read through the pointer before a match is found, and a pointer to a
// released system is answered with an invalid-handle code.
AudioEngineResult AudioEngineSystem::validateHandle(AudioEngineSystem* system, AudioEngineSystem** out) {
    if (!system)
        return kAudioResultInvalidHandle;
    if (!out)
        return kAudioResultInvalidParameter;
    AudioEngineGlobals& globals = audioEngineGlobals();
    for (AudioEngineListNode* node = globals.systems.next; node != &globals.systems; node = node->next)
        if (node == &system->liveNode) {
            *out = system;
            return kAudioResultOk;
        }
    return kAudioResultInvalidHandle;
}

// The out pointer is optional here: with null the call just tells whether a system with that index
// is live. No match gives the invalid-parameter code and a null result.
AudioEngineResult AudioEngineSystem::findByIndex(int32_t index, AudioEngineSystem** out) {
    if (out)
        *out = nullptr;
    AudioEngineGlobals& globals = audioEngineGlobals();
    for (AudioEngineListNode* node = globals.systems.next; node != &globals.systems; node = node->next)
        if (systemOfNode(node)->systemIndex == index) {
            if (out)
                *out = systemOfNode(node);
            return kAudioResultOk;
        }
    return kAudioResultInvalidParameter;
}

// ---- output selection ----

AudioEngineResult AudioEngineSystem::selectOutputPlugin(int32_t kind) {
    // The output can only be swapped while the system is not initialized; after that the mixer and
    // the driver depend on the object chosen.
    if (initialized)
        return kAudioResultAlreadyInitialized;
    if (!pluginsRegistered) {
        AudioEngineResult result = systemRegisterBuiltinPlugins(this);
        if (result != kAudioResultOk)
            return result;
    }
    // The automatic kind is resolved to a real one for the search, while outputKind later stores
    // the kind as asked. A repeated call with the automatic kind therefore asks the registry for
    // its default again.
    int32_t wanted = kind;
    if (kind == kOutputTypeAutomatic)
        pluginRegistry->getDefaultOutputKind(&wanted);
    // An output of the wanted kind is kept as it is, so calling this again from init() after a
    // device count costs nothing. One of another kind is closed and deleted before the search, so
    // if the search then fails the system is left with no output.
    if (output) {
        if (output->description.outputType == wanted)
            return kAudioResultOk;
        output->closeOutput();
        audioDelete(output);
        output = nullptr;
    }
    AudioOutputDescription* found = nullptr;
    int32_t count = 0;
    pluginRegistry->countOutputs(&count);
    // The first registered output with the wanted type wins. An entry whose handle or description
    // cannot be fetched is passed over and does not end the search.
    for (int32_t i = 0; i < count && !found; ++i) {
        AudioPluginHandle handle = 0;
        AudioOutputDescription* description = nullptr;
        if (pluginRegistry->getOutput(i, &handle) == kAudioResultOk &&
            pluginRegistry->findOutput(handle, &description) == kAudioResultOk &&
            description->outputType == wanted)
            found = description;
    }
    if (!found)
        return kAudioResultPluginMissing;
    AudioEngineResult result = pluginRegistry->createOutput(found, &output);
    if (result != kAudioResultOk)
        return result;
    // Recorded only after the output exists, so a failed choice does not change which kind init()
    // and the device counts will select.
    outputKind = kind;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSystem::countOutputDevices(int32_t* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = 0;
    // Devices may be listed before init(), so the output is created on demand here from the stored
    // kind. This is why an output can exist in a system that was never initialized, a case
    // releaseSystem() allows for.
    if (!initialized) {
        AudioEngineResult result = selectOutputPlugin(outputKind);
        if (result != kAudioResultOk)
            return result;
    }
    uint8_t changed = 0;
    // Counting also polls for device changes. A change is only noted here; the host hears of it
    // from the next update() that finds a callback set.
    AudioPlatform::getMilliseconds(&lastDevicePollMs);
    AudioPlatform::checkDeviceListChanged(&changed);
    if (changed)
        pendingNotification = true;
    if (output && output->description.getDriverCount)
        return output->description.getDriverCount(&output->state, out);
    return kAudioResultOk;
}

// Switches the device of a running system: the driver is stopped and closed, opened again on the
// new index, and started only if it accepts the same rate and format. selectOutputDevice() calls
// it, and only when the system is initialized.
AudioEngineResult AudioEngineSystem::changeOutputDevice(int32_t device) {
    // An output marked as used for sounds cannot be reopened underneath them, so the switch is
    // refused before anything is stopped.
    if (output->usedForSounds)
        return kAudioResultInvalidForMode;
    AudioEngineResult result = output->stopOutput();
    if (result != kAudioResultOk)
        return result;
    output->closeOutput();
    // The old rate and format are kept for the comparison below, because systemInitOutput()
    // overwrites both with what the new device chose.
    const int32_t oldRate = outputRate, oldFormat = sampleFormat;
    const int32_t oldDevice = outputDevice;
    // Has to be set before the open, since systemInitOutput() takes the device index from this
    // field. Both failure paths below put the old index back.
    outputDevice = device;
    result = systemInitOutput(this, nullptr);
    if (result != kAudioResultOk) {
        outputDevice = oldDevice;
        return result;
    }
    if (outputRate != oldRate || sampleFormat != oldFormat) {
        // The mix is built for the old format: the new device cannot take it.
        output->closeOutput();
        outputRate = oldRate;
        sampleFormat = oldFormat;
        outputDevice = oldDevice;
        return kAudioResultOutputFormatMismatch;
    }
    return output->startOutput();
}

AudioEngineResult AudioEngineSystem::getHardwareVoiceCount(int32_t* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = 0;
    if (!initialized) {
        AudioEngineResult result = selectOutputPlugin(outputKind);
        if (result != kAudioResultOk)
            return result;
    }
    // Stays at 0 for an output that has no voice pool of its own, which is a successful answer and
    // not an error.
    if (output && output->voicePool)
        *out = output->voicePool->getCount();
    return kAudioResultOk;
}

// Unlike the output-device count, this does not create an output on demand: without one chosen it
// answers that the system is not initialized.
AudioEngineResult AudioEngineSystem::countInputDevices(int32_t* out) {
    if (!output)
        return kAudioResultNotInitialized;
    if (!out)
        return kAudioResultInvalidParameter;
    *out = 0;
    uint8_t changed = 0;
    AudioPlatform::getMilliseconds(&lastDevicePollMs);
    AudioPlatform::checkDeviceListChanged(&changed);
    if (changed)
        pendingNotification = true;
    return output->description.getInputCount ? output->description.getInputCount(&output->state, out)
                                             : kAudioResultOk;
}

// Shared check for the capture entry points. It counts the devices anew on every call, so an index
// that was valid earlier is refused once its device is gone. With needInit false it serves the
// queries that are allowed before init(), provided an output has been selected.
AudioEngineResult AudioEngineSystem::checkInputDevice(int32_t index, bool needInit) {
    if (!output || (needInit && !initialized))
        return kAudioResultNotInitialized;
    int32_t count = 0;
    AudioEngineResult result = countInputDevices(&count);
    if (result != kAudioResultOk)
        return result;
    return index < 0 || index >= count ? kAudioResultInvalidParameter : kAudioResultOk;
}

namespace {
// The capture's block length: a fiftieth of a second of the device's rate, in whole multiples of 16.
constexpr float kCaptureBlockSeconds = 0.02f;

// The capture resampler's source: the device frames of its capture, while the capture service has it
// read them (silence otherwise).
AudioEngineResult captureReadBlock(DspCallbackContext* context, float*, void* output, uint32_t frames,
                                   int32_t, int32_t outChannels) {
    // startCapture() stores the capture node as the unit's user data, which is how this callback
    // finds the device it reads from.
    auto* node = static_cast<AudioCaptureNode*>(context->unit->pluginRecord.userData);
    AudioEngineSystem* system = context->unit->system;
    // Real frames are handed out only while the output has marked this node as the one being
    // served. A read at another moment gets silence and a success code, so the resampler never
    // stalls on it.
    if (system && system->output && system->output->currentCapture == node)
        return system->output->readCapturedFrames(node, static_cast<float*>(output), frames);
    std::memset(output, 0, size_t(frames) * size_t(outChannels) * sizeof(float));
    return kAudioResultOk;
}
} // namespace

// Sets up a recording from an input device into a sound. The node is built completely first
// (driver, block buffer, then a resampler if the rates differ) and joins the output's ring of
// captures as the very last step.
AudioEngineResult AudioEngineSystem::startCapture(int32_t index, AudioEngineSound* sound, uint8_t loop) {
    if (!initialized)
        return kAudioResultNotInitialized;
    // The capture writes into the sound's own sample memory, so a stream is refused.
    if (!sound || (sound->mode & kSoundModeStream))
        return kAudioResultInvalidParameter;
    AudioEngineResult result = checkInputDevice(index, true);
    if (result != kAudioResultOk)
        return result;
    // One device feeds one capture at a time: a capture already running on this index is stopped
    // before the new one is built.
    AudioCaptureNode* running = nullptr;
    if (output->findCaptureNode(index, &running) == kAudioResultOk && running)
        output->stopCaptureNode(running);
    AudioCaptureNode* node = VIREO_AUDIO_NEW(AudioCaptureNode);
    if (!node)
        return kAudioResultOutOfMemory;
    node->loop = loop;
    node->deviceIndex = index;
    node->sound = sound;
    // Starts out as the sound's own rate. The driver's startCapture callback gets the node and can
    // replace this with the rate the device really delivers, which the comparison further down
    // then notices.
    node->rate = int32_t(sound->defaultFrequency);
    bool driverStarted = false;
    // Undoes exactly what has been built so far. driverStarted keeps it from stopping a capture
    // the driver never began, and the node can be deleted outright because it is not yet in the
    // captures ring.
    auto fail = [&](AudioEngineResult code) {
        if (driverStarted && output->description.stopCapture)
            output->description.stopCapture(&output->state, node);
        if (node->blockBuffer)
            VIREO_AUDIO_FREE(node->blockBuffer);
        if (node->resampler)
            node->resampler->releaseNow(true, true);
        audioDelete(node);
        return code;
    };
    if (output->description.describeInput) {
        // Only the device identifier is wanted from this call, so the name goes into a tiny
        // throwaway buffer whose size is passed along.
        char name[4];
        result =
            output->description.describeInput(&output->state, index, name, sizeof name, node->identifier);
        if (result != kAudioResultOk)
            return fail(result);
    }
    if (output->description.startCapture) {
        result = output->description.startCapture(&output->state, node, sound, loop);
        if (result != kAudioResultOk)
            return fail(result);
        driverStarted = true;
    }
    node->blockBuffer = static_cast<float*>(
        VIREO_AUDIO_ALLOC(size_t(sound->channels) * kCaptureBlockFrames * sizeof(float), 0x20000));
    if (!node->blockBuffer)
        return fail(kAudioResultOutOfMemory);
    // A resampler is needed only when the driver changed the node's rate. With equal rates
    // node->resampler stays as it is and the frames need no conversion.
    if (node->rate != int32_t(sound->defaultFrequency)) {
        DspPluginRecord record;
        std::strncpy(record.name, "Capture resampler", sizeof record.name - 1);
        record.sampleFormat = kSampleFormatFloat;
        record.channels = sound->channels;
        record.category = kDspCategoryResampler;
        record.read = captureReadBlock;
        record.userData = node;
        // A fiftieth of a second rounded down to a multiple of 16: a device at 44100 Hz gives 882
        // frames, and clearing the low four bits leaves 880.
        record.blockLength = int32_t(float(node->rate) * kCaptureBlockSeconds) & ~15;
        // Very low rates would round down to nothing: 700 Hz gives 14 frames, which the mask turns
        // into 0. The floor keeps the resampler with a block it can work on.
        if (record.blockLength < 16)
            record.blockLength = 16;
        node->resampler = VIREO_AUDIO_NEW(ResamplerDsp);
        if (!node->resampler)
            return fail(kAudioResultOutOfMemory);
        node->resampler->system = this;
        result = node->resampler->initialize(&record);
        // The unit is read by the capture service alone, outside the network: its block is its own.
        if (result == kAudioResultOk)
            result = node->resampler->ensureOwnBuffer();
        if (result != kAudioResultOk)
            return fail(result);
        // Input comes at the device's rate and output is asked for at the sound's rate, so the
        // frames land in the sound at the speed it will be played.
        node->resampler->outputRate = int32_t(sound->defaultFrequency);
        node->resampler->setFrequency(float(node->rate));
        node->resampler->setStopTick(false, false);
    }
    // The ring and its count change together under the capture lock, and the node is complete by
    // now, so whoever walks the ring under that lock sees either no node or a finished one.
    AudioLockScope scope(output->captureLock);
    node->node.owner = node;
    node->node.insertBefore(&output->captures);
    ++output->captureCount;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSystem::setSpeakerLayout(int32_t layout) {
    if (initialized)
        return kAudioResultAlreadyInitialized;
    // An unknown layout leaves the system in stereo.
    const bool known = layout >= kSpeakerLayoutRaw && layout <= kSpeakerLayoutSevenPointOne;
    // An unknown layout is applied as stereo and still reported as unsupported, so a caller that
    // ignores the code gets a working two-channel system. The layout must be stored before the
    // next line, because outputChannelsForLayout() reads it from the field.
    speakerLayout = known ? layout : kSpeakerLayoutStereo;
    outputChannels = outputChannelsForLayout();
    speakerSet.applyLayout(speakerLayout, outputChannels);
    return known ? kAudioResultOk : kAudioResultUnsupported;
}

// Not the same table as outputChannelsForLayout(): layouts 7 and 8 answer 2 here although their
// outputs have 6 and 8 channels. For a layout not listed the answer is the system's present output
// channel count, whichever layout was asked about.
AudioEngineResult AudioEngineSystem::getSpeakerLayoutChannels(int32_t layout, int32_t* out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = layout == 2 || layout == 7 || layout == 8 || layout == 1000 ? 2 : outputChannels;
    return kAudioResultOk;
}

// ---- life cycle ----

AudioEngineResult AudioEngineSystem::init(int32_t maxChannels, uint32_t flags, void* driverData) {
    // Zero records is allowed: the system then has no channel array and no emulated voices, and
    // every launch answers that no channel is available.
    if (maxChannels < 0 || maxChannels > kAudioEngineMaxChannels - 1)
        return kAudioResultInvalidParameter;
    if (initialized)
        return kAudioResultAlreadyInitialized;
    // The driver may replace the rate and format while it opens. The values from before are kept
    // so that a failed init() can put them back and a second attempt asks for the same settings as
    // the first.
    const int32_t savedLayout = speakerLayout, savedFormat = sampleFormat, savedRate = outputRate;
    // The one way out after a failure from here on. shutDown() copes with a half-built system
    // because it tests each part before taking it down; the channel count is recalculated last,
    // since it depends on the restored layout.
    auto fail = [&](AudioEngineResult code) {
        shutDown(false);
        speakerLayout = savedLayout;
        sampleFormat = savedFormat;
        outputRate = savedRate;
        outputChannels = outputChannelsForLayout();
        return code;
    };
    initFlags = flags;
    AudioPlatform::getCurrentThreadId(&ownerThreadId);
    // Usually a no-op when a device query has already created the output; otherwise this registers
    // the plugins and creates it.
    AudioEngineResult result = selectOutputPlugin(outputKind);
    if (result != kAudioResultOk)
        return fail(result);
    outputChannels = outputChannelsForLayout();
    // The driver is opened before any buffers or units are made, because the output rate they are
    // set up with is only final once it has answered.
    result = systemInitOutput(this, driverData);
    if (result != kAudioResultOk)
        return fail(result);
    // Without the software mixer there are no network locks, mix buffers, command nodes or master
    // units. Code that needs them tests this flag or a null softwareMixer.
    if (!(flags & kSystemInitNoSoftwareMixer)) {
        AudioCriticalSection** locks[] = {&dspLock, &dspConnectionLock, &thirdLock, &dspCommandLock};
        for (AudioCriticalSection** lock : locks)
            if (AudioPlatform::createCriticalSection(lock, false) != kAudioResultOk)
                return fail(kAudioResultOutOfMemory);
        // All command nodes start out in the free ring. shutDown() resets that ring to empty so
        // that this loop can link the same nodes again at the next init().
        for (DspCommandNode& node : commandNodes) {
            node.node.owner = &node;
            node.node.insertBefore(&freeCommands);
        }
        // Raised before the buffers are allocated, so every source-sized buffer can also hold a
        // full output frame.
        if (maxSourceChannels < outputChannels)
            maxSourceChannels = outputChannels;
        mixBufferAllocation = VIREO_AUDIO_ALLOC(dspBufferBytes(), 0);
        scratchAllocation = VIREO_AUDIO_ALLOC(dspBufferBytes(), 0);
        if (!mixBufferAllocation || !scratchAllocation)
            return fail(kAudioResultOutOfMemory);
        // The aligned pointers are used for mixing, while the allocations they lie in are kept for
        // freeing. dspBufferBytes() leaves room for the shift.
        mixBuffer = audioAlign16(mixBufferAllocation);
        scratchBuffer = audioAlign16(scratchAllocation);
        if (historyBlocks.initialize(historyBlockCount, maxSourceChannels) != kAudioResultOk)
            return fail(kAudioResultOutOfMemory);
        scratchBuffers.initialize(kScratchBufferSlots, int32_t(mixBlockLength), maxSourceChannels);
        // The pool is sized at two links per software voice plus one: 64 software voices give 129.
        // The channel count passed is never below 2, even for a mono output.
        result = linkPool.initialize(this, softwareChannelCount * 2 + 1,
                                     outputChannels > 2 ? outputChannels : 2, maxSourceChannels);
        if (result != kAudioResultOk)
            return fail(result);
        result = systemCreateMasterUnits(this);
        if (result != kAudioResultOk)
            return fail(result);
    }
    // The root group must exist before the channel records, which all join it as they are
    // constructed below.
    result = AudioEngineChannelGroup::create(this, kSystemRootGroupName, &rootGroup,
                                             !(flags & kSystemInitNoSoftwareMixer));
    if (result != kAudioResultOk)
        return fail(result);
    // These three locks are shared by all systems, so the first init() creates them and later ones
    // find them there. The sound-set lock has to exist before createSoundSet() runs, because that
    // takes it to link the new set.
    if (!audioEngineGlobals().soundSetLock &&
        AudioPlatform::createCriticalSection(&audioEngineGlobals().soundSetLock, false) != kAudioResultOk)
        return fail(kAudioResultOutOfMemory);
    if (!audioEngineGlobals().fileAccessLock &&
        AudioPlatform::createCriticalSection(&audioEngineGlobals().fileAccessLock, false) != kAudioResultOk)
        return fail(kAudioResultOutOfMemory);
    if (!audioEngineGlobals().fileThreadLock &&
        AudioPlatform::createCriticalSection(&audioEngineGlobals().fileThreadLock, false) != kAudioResultOk)
        return fail(kAudioResultOutOfMemory);
    // The set that receives every sound created without one of its own. It is an ordinary set made
    // the same way as the host's; what protects it from release is the comparison with
    // rootSoundSet.
    result = createSoundSet(kSystemRootSoundSetName, &rootSoundSet);
    if (result != kAudioResultOk)
        return fail(result);
    // Created even when there is no stream thread, and before the thread is started, since streams
    // are worked on from update() in the one case and from the thread in the other.
    for (AudioCriticalSection** lock : {&streamListLock, &streamUpdateLock})
        if (AudioPlatform::createCriticalSection(lock, false) != kAudioResultOk)
            return fail(kAudioResultOutOfMemory);
    // Without this thread update() services the streams itself, so with that flag the host must
    // call update() often enough to keep them filled.
    if (!(flags & kSystemInitNoStreamThread)) {
        result = streamThread.start(kSystemStreamThreadName, nullptr, nullptr, kAudioThreadPriorityHighest, 0,
                                    kAudioCallbackThreadStackBytes, false, kStreamThreadPeriodMs, this);
        if (result != kAudioResultOk)
            return fail(result);
    }
    if (!(flags & kSystemInitNoSoftwareMixer)) {
        // Holds the voices that are really mixed. There can be fewer of these than channel
        // records; the records beyond them play on emulated voices from the pool below.
        softwareMixer = VIREO_AUDIO_NEW(AudioOutput);
        if (!softwareMixer)
            return fail(kAudioResultOutOfMemory);
        softwareMixer->system = this;
        softwareMixer->typeWord = -2;
        result = softwareMixer->createVoices(softwareChannelCount, AudioVoiceKind::Software);
        if (result != kAudioResultOk)
            return fail(result);
    }
    if (maxChannels >= 1) {
        // One emulated voice is made for each channel record, so a record that gets no mixer voice
        // can still be given one of these.
        voicePool = VIREO_AUDIO_NEW(AudioOutput);
        if (!voicePool)
            return fail(kAudioResultOutOfMemory);
        voicePool->system = this;
        result = voicePool->createVoices(maxChannels, AudioVoiceKind::Emulated);
        if (result != kAudioResultOk)
            return fail(result);
        // Raw memory for all records, constructed in place one by one below. For that reason
        // shutDown() has to run the destructors itself before it frees the block.
        channels = static_cast<AudioEngineChannel*>(
            VIREO_AUDIO_ALLOC(sizeof(AudioEngineChannel) * size_t(maxChannels), 0));
        if (!channels)
            return fail(kAudioResultOutOfMemory);
        channelCount = maxChannels;
        for (int32_t i = 0; i < maxChannels; ++i) {
            AudioEngineChannel* channel = new (&channels[i]) AudioEngineChannel();
            channel->index = i;
            channel->system = this;
            // The handle combines the system index, the record index and a generation that starts
            // at 0. Later plays on the record advance the generation, which makes handles from
            // earlier plays distinguishable.
            channel->handle = makeChannelHandle(uint32_t(systemIndex), uint32_t(i), 0);
            channel->baseHandle = channel->handle;
            // Appending keeps the free ring in index order, and claimRecord() takes from its
            // front, so the first plays use the lowest records.
            channel->freeNode.insertBefore(&freeChannels);
            channel->moveToGroup(rootGroup, false, false);
        }
    }
    result = audioSystemCreateReverbs(this);
    if (result != kAudioResultOk)
        return fail(result);
    // Set before the output starts, and taken back before fail() if the start fails. shutDown()
    // lowers userCount for an initialized system, and this system has not been counted yet at that
    // point.
    initialized = true;
    result = output->startOutput();
    if (result != kAudioResultOk) {
        initialized = false;
        return fail(result);
    }
    // Counted only now that the system runs. When shutDown() brings the count back to zero it also
    // takes down what all systems share: loader threads, transform state, profiling server, file
    // threads and locks.
    ++audioEngineGlobals().userCount;
    if (flags & kSystemInitProfile) {
        // Notes whether the server was already up for another system. If the start fails, only a
        // server that began here is stopped, and the other system keeps its own.
        const bool startsServer = audioProfileServer() == nullptr;
        result = systemStartProfiling(profilePort, profileAddress);
        if (result != kAudioResultOk) {
            if (startsServer)
                stopProfileServer();
            return fail(result);
        }
    }
    return kAudioResultOk;
}

// Takes the system apart from any state, whether running, never initialized or left half-built by
// init(). The order is the point: threads and output stop first, then the sounds, sets and groups
// go, then the network, and the buffers and locks those parts use go last. With keepOutput the
// output object and the plugin registry survive for another init().
AudioEngineResult AudioEngineSystem::shutDown(bool keepOutput) {
    // No loader thread may go on building a sound of this system.
    AudioBackgroundLoader::forgetSystem(this);
    // The stream thread goes before anything it reads; the streams that still play leave the ring.
    streamThread.stop();
    // The loop relies on unlink() taking the voice out of this ring, so each pass looks at a new
    // front node.
    while (!streams.isAlone())
        static_cast<AudioStreamVoice*>(streams.next->owner)->unlink();
    // Voices are stopped while the mixer, the groups and the locks they use still exist.
    for (int32_t i = 0; i < channelCount; ++i)
        if (channels[i].hasVoice())
            channels[i].stopInternal(kStopFull);
    // Stops the driver asking for mixes before anything the mix reads is freed. Closing the device
    // waits until the network is gone.
    if (output)
        output->stopOutput();
    // Only a system that was counted gives up its count, so shutting down twice, or after a failed
    // init(), does not lower it wrongly.
    if (initialized) {
        --audioEngineGlobals().userCount;
        initialized = false;
    }
    // Every set goes; the sounds that outlive the system belong to none and to no system (their release
    // then has nothing of the system to stop).
    for (AudioEngineListNode* ring : {&activeSoundSets, &inactiveSoundSets})
        while (!ring->isAlone()) {
            AudioEngineSoundSet* set = static_cast<AudioEngineSoundSet*>(ring->next->owner);
            // This has to come before destroy(), because destroy() empties the set's ring and its
            // sounds could no longer be reached from here.
            for (AudioEngineListNode* node = set->sounds.next; node != &set->sounds; node = node->next)
                static_cast<AudioEngineSound*>(node->owner)->system = nullptr;
            set->destroy();
        }
    rootSoundSet = nullptr;
    // Tested after this system's own count was given up, so this is true only when no other
    // initialized system is left to use the shared parts.
    if (audioEngineGlobals().userCount == 0) {
        AudioBackgroundLoader::shutdownAll();
        releaseSharedFftState();
        stopProfileServer();
    }
    // The lock can go only after the loops above, since every set's destroy() takes it to unlink
    // the set.
    if (audioEngineGlobals().userCount == 0 && audioEngineGlobals().soundSetLock) {
        AudioPlatform::deleteCriticalSection(audioEngineGlobals().soundSetLock, false);
        audioEngineGlobals().soundSetLock = nullptr;
    }
    // The file service threads go, and with them the file-access lock.
    if (audioEngineGlobals().userCount == 0)
        releaseAllFileThreads();
    audioSystemReleaseReverbs(this);
    // The network is changed no more by anyone: run what is queued, then take it apart.
    flushUnitCommands(true, nullptr);
    for (AudioCodecUnitPool** pool : {&mpegDecoderPool, &imaDecoderPool, &vorbisDecoderPool}) {
        audioDelete(*pool);
        *pool = nullptr;
    }
    if (rootGroup) {
        // The root's sub-groups go with it; groups never attached anywhere go on their own.
        AudioEngineChannelGroup* root = rootGroup;
        root->destroy(true);
        rootGroup = nullptr;
    }
    // The loop relies on destroy() removing the group from this ring, and reads the front again
    // each time for that reason.
    while (!groups.isAlone())
        static_cast<AudioEngineChannelGroup*>(groups.next->owner)->destroy(true);
    if (output) {
        output->closeOutput();
        if (!keepOutput) {
            audioDelete(output);
            output = nullptr;
        }
    }
    if (softwareMixer)
        audioDelete(softwareMixer);
    softwareMixer = nullptr;
    if (voicePool)
        audioDelete(voicePool);
    voicePool = nullptr;
    if (channels) {
        // The counterpart of the placement construction in init(): each record gives back its
        // level matrix, then its destructor runs, and only then is the shared block freed.
        for (int32_t i = 0; i < channelCount; ++i) {
            channels[i].releaseLevelMatrix();
            channels[i].~AudioEngineChannel();
        }
        VIREO_AUDIO_FREE(channels);
    }
    channels = nullptr;
    channelCount = 0;
    // The records are gone: their rings are empty again.
    for (AudioEngineListNode* ring : {&freeChannels, &usedChannels, &priorityRing})
        ring->next = ring->prev = ring;
    // Taking down the groups and records can itself queue network commands. They are run here
    // while the master units, the link pool and the locks still exist.
    flushUnitCommands(true, nullptr);
    if (groupTargetUnit) {
        groupTargetUnit->releaseNow(true, true);
        groupTargetUnit = nullptr;
    }
    if (masterUnit) {
        masterUnit->releaseNow(true, true);
        masterUnit = nullptr;
    }
    // The command nodes are members of the system and outlive this call. Emptying the rings by
    // hand lets init() link every node again without leaving old neighbours behind.
    for (AudioEngineListNode* ring : {&freeCommands, &pendingCommands})
        ring->next = ring->prev = ring;
    // Comes after both master units have been released, because a released unit still has to undo
    // its connections.
    linkPool.release();
    systemFreeDsp(this);
    systemDeleteLocks(this);
    for (AudioCriticalSection** lock : {&streamListLock, &streamUpdateLock}) {
        if (*lock)
            AudioPlatform::deleteCriticalSection(*lock, false);
        *lock = nullptr;
    }
    // The output was created from a description held by the registry, so a kept output needs its
    // registry kept too.
    if (!keepOutput)
        systemReleasePlugins(this);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSystem::releaseSystem() {
    // The output is part of the test because a device query can create one without init() ever
    // having run.
    if (initialized || channels || output)
        shutDown(false);
    systemReleasePlugins(this);
    // From here on validateHandle() no longer finds the system, so the caller's pointer is refused
    // by every entry point.
    liveNode.unlink();
    audioDelete(this);
    return kAudioResultOk;
}

// ---- update ----

AudioEngineResult AudioEngineSystem::update() {
    if (!initialized)
        return kAudioResultNotInitialized;
    uint32_t now = 0;
    AudioPlatform::getMilliseconds(&now);
    // Zero stands for no update so far, which makes the first update see an elapsed time of 0 and
    // not the whole running time of the clock.
    if (lastUpdateMs == 0)
        lastUpdateMs = now;
    // If the millisecond clock has wrapped around and reads less than before, the time since the
    // wrap is used. After 4294967290 a reading of 30 counts as 30 ms, where the plain rule would
    // take the earlier reading away.
    uint32_t elapsed = now >= lastUpdateMs ? now - lastUpdateMs : now;
    lastUpdateMs = now;
    // Stops the update timer in its destructor, so every early return below is measured as well.
    struct UpdateTimed {
        AudioCpuTimer& timer;
        explicit UpdateTimed(AudioCpuTimer& t) : timer(t) { timer.start(); }
        ~UpdateTimed() { timer.stop(kCpuTimerWeight); }
        UpdateTimed(const UpdateTimed&) = delete;
        UpdateTimed& operator=(const UpdateTimed&) = delete;
    } updateTimed(updateTimer);
    // Records are brought up to date before the set fades, so plays that just ended no longer take
    // a place in their set's ranking.
    AudioEngineResult result = updateChannelsAndEmulatedVoices(elapsed);
    if (result == kAudioResultOk)
        result = updateSoundSetFades(elapsed);
    if (result != kAudioResultOk)
        return result;
    applyReverbZones();
    if (output && output->description.update) {
        // An update-driven output mixes here: that time is the mix's, not the update's.
        updateTimer.pause(true);
        result = output->description.update(&output->state);
        updateTimer.pause(false);
        if (result != kAudioResultOk)
            return result;
    }
    // The notice waits until a callback is there to receive it. It is cleared before the call, so
    // a change noted from inside the callback is kept for the next update.
    if (errorCallback && pendingNotification) {
        pendingNotification = false;
        errorCallback(this, 0, nullptr, 0);
    }
    // An atomic flag, since the loss is not reported by the update itself. Like the notice above
    // it stays raised while no callback is set and is lowered before the call.
    if (outputLost.load(std::memory_order_acquire) && errorCallback) {
        outputLost.store(false, std::memory_order_release);
        errorCallback(this, kAudioErrorKindOutputLost, kSystemOutputLostText, 0);
    }
    // The listener flags say what changed since the last update. They are cleared only here, after
    // the channels and the reverb zones have had their turn with them.
    for (AudioListener& listener : listeners)
        listener.moved = listener.turned = false;
    listenerChanged = false;
    if (initFlags & kSystemInitNoStreamThread)
        updateStreams();
    // A client of the profiling server never fails the update: the server drops it and goes on.
    if (initFlags & kSystemInitProfile)
        updateProfileServer(now, elapsed);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSystem::updateChannelsAndEmulatedVoices(uint32_t elapsedMs) {
    // The successor is read before the record is handled, because stopping a play can move its
    // record out of this ring and the walk would go on in another one.
    for (AudioEngineListNode* node = usedChannels.next; node != &usedChannels;) {
        AudioEngineListNode* next = node->next;
        AudioEngineChannel* channel = static_cast<AudioEngineChannel*>(node->owner);
        uint8_t playing = 0;
        // A stream that has played its last frame, or failed, ends its play.
        AudioEngineSound* sound = channel->hasVoice() ? channel->currentSound() : nullptr;
        if (sound && sound->stream && sound->stream->finished.load(std::memory_order_acquire)) {
            // A stream that ended through a failure marks its sound as failed, and launchSound()
            // then refuses the sound because it is no longer in the ready state.
            if (sound->stream->failure != kAudioResultOk)
                sound->loadingState = kSoundLoadingFailed;
            channel->stopInternal(0x7F);
        } else if (channel->hasVoice() && channel->isPlaying(&playing) == kAudioResultOk && playing) {
            // Asked again after the update, since the update itself can bring the play to its end.
            // The record is then released in this pass and not one update later.
            channel->update(elapsedMs);
            channel->isPlaying(&playing);
            if (!playing)
                channel->stopInternal(0x7F);
        } else if (channel->hasVoice()) {
            channel->stopInternal(0x7F);
        }
        node = next;
    }
    // Records that play on emulated voices although they are audible again get real voices when free.
    if (!softwareMixer)
        return kAudioResultOk;
    // Goes from the front of the priority ring, where the important records are, so a free mixer
    // voice goes to the most important record waiting for one.
    for (AudioEngineListNode* node = priorityRing.next; node != &priorityRing;) {
        AudioEngineListNode* next = node->next;
        AudioEngineChannel* channel = static_cast<AudioEngineChannel*>(node->owner);
        uint8_t emulated = 0;
        // Only a play that holds an emulated voice and is not marked virtual qualifies, and only
        // for a plain sound: a stream, or a unit played without a sound, is left where it is.
        if (channel->hasVoice() && !(channel->flags & kChannelFlagVirtual) &&
            channel->isEmulated(&emulated) == kAudioResultOk && emulated && channel->currentSound() &&
            !channel->currentSound()->stream) {
            RealChannel* real = nullptr;
            int32_t got = 0;
            // Only one voice is needed per record here. When none is free, freeVoiceBelow() moves
            // a less important play off its voice, and this record tries again at the next update.
            if (softwareMixer->claimVoices(&real, 1, &got, false) == kAudioResultOk) {
                channel->flags &= ~kChannelFlagEmulatedVoice;
                channel->swapToVoices(&real, 1, false);
            } else {
                freeVoiceBelow(channel);
            }
        }
        node = next;
    }
    return kAudioResultOk;
}

// Looks for a play less important than the candidate and moves it to an emulated voice. It walks
// from the tail of the priority ring upwards and stops on reaching the candidate, so nothing more
// important is displaced. The candidate must hold a voice, because its first voice's mode is read
// at once. True means that a donor was moved, not that the candidate already has its voice.
bool AudioEngineSystem::freeVoiceBelow(AudioEngineChannel* candidate) {
    if (!voicePool)
        return false;
    const uint32_t kind = candidate->voices[0]->mode & (kSoundModeOutputVoices | kSoundModeSoftware);
    for (AudioEngineListNode* node = priorityRing.prev;
         node != &priorityRing && node != &candidate->priorityNode; node = node->prev) {
        AudioEngineChannel* donor = static_cast<AudioEngineChannel*>(node->owner);
        // A stream's record keeps its stream channel.
        if (!donor->hasVoice() || (donor->currentSound() && donor->currentSound()->stream))
            continue;
        uint8_t emulated = 0;
        donor->isEmulated(&emulated);
        if (emulated) {
            donor->flags &= ~kChannelFlagEmulatedVoice;
            continue;
        }
        // The voice would be of no use to the candidate if the donor played on another kind, so
        // output voices and software voices are only exchanged with their own kind.
        if ((donor->voices[0]->mode & (kSoundModeOutputVoices | kSoundModeSoftware)) != kind)
            continue;
        RealChannel* stand = nullptr;
        int32_t got = 0;
        // Without an emulated voice for the donor to continue on, it keeps its real one, and
        // trying further donors would meet the same empty pool.
        if (voicePool->claimVoices(&stand, 1, &got, false) != kAudioResultOk)
            return false;
        // The donor plays on from where it was on an emulated voice; its own voice is free once its stop
        // ramp has been mixed, and the candidate takes it at the next update.
        donor->swapToVoices(&stand, 1, true);
        return true;
    }
    candidate->flags &= ~kChannelFlagEmulatedVoice;
    return false;
}

// Runs the mute behaviour: in each active set the first maxAudible records of its sorted ring head
// for full level and the others for silence, a step per update. Sets that need no fading are moved
// to the inactive ring and cost nothing until a play activates them again.
AudioEngineResult AudioEngineSystem::updateSoundSetFades(uint32_t elapsedMs) {
    AudioLockScope scope(audioEngineGlobals().soundSetLock);
    for (AudioEngineListNode* node = activeSoundSets.next; node != &activeSoundSets;) {
        // Read in advance because deactivate() relinks the set's node into the inactive ring,
        // where its next pointer would lead the walk astray.
        AudioEngineListNode* next = node->next;
        AudioEngineSoundSet* set = static_cast<AudioEngineSoundSet*>(node->owner);
        int32_t playing = 0;
        set->getPlayingCount(&playing);
        if (set->behaviour != kSoundSetBehaviourMute || playing == 0) {
            set->deactivate();
            node = next;
            continue;
        }
        // The most audible maxAudible plays sound; the rest fade out.
        int32_t rank = 0;
        for (AudioEngineListNode* entry = set->channels.next; entry != &set->channels; entry = entry->next) {
            AudioEngineChannel* channel = static_cast<AudioEngineChannel*>(entry->owner);
            // With maxAudible 2 and four plays, ranks 0 and 1 get target 1 and ranks 2 and 3 get
            // target 0. A negative limit means none, so every record gets 1.
            channel->fadeTarget = set->maxAudible < 0 || rank < set->maxAudible ? 1.0f : 0.0f;
            ++rank;
        }
        for (AudioEngineListNode* entry = set->channels.next; entry != &set->channels;) {
            AudioEngineListNode* following = entry->next;
            AudioEngineChannel* channel = static_cast<AudioEngineChannel*>(entry->owner);
            if (channel->fadeLevel != channel->fadeTarget) {
                if (set->fadeTime < kSoundSetFadeJumpTime) {
                    channel->fadeLevel = channel->fadeTarget;
                } else {
                    // The fade time is in seconds for the whole way between silent and full. With
                    // 2 seconds and 50 ms since the last update the step is 50 / 2000 = 0.025, so
                    // a full fade takes 40 such updates. The clamp below keeps the level from
                    // overshooting its target.
                    float delta = float(elapsedMs) / (1000.0f * set->fadeTime);
                    channel->fadeLevel = channel->fadeLevel < channel->fadeTarget
                                             ? std::min(channel->fadeTarget, channel->fadeLevel + delta)
                                             : std::max(channel->fadeTarget, channel->fadeLevel - delta);
                }
                // Cleared once the target is reached exactly, which the clamp guarantees.
                // AudioEngineSoundSet::release() reads this flag to decide which records get their
                // volume set again.
                channel->fading = channel->fadeLevel != channel->fadeTarget;
                // Sets the volume to its own present value, which makes the channel work out its
                // level again with the new fade level included.
                if (channel->hasVoice())
                    channel->setVolume(channel->volume, true);
            }
            entry = following;
        }
        node = next;
    }
    return kAudioResultOk;
}

// Makes a set and links it into the inactive ring, since nothing in it plays yet. The name is
// optional and is copied into memory the set owns and frees in its destructor.
AudioEngineResult AudioEngineSystem::createSoundSet(const char* name, AudioEngineSoundSet** out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = nullptr;
    AudioEngineSoundSet* set = VIREO_AUDIO_NEW(AudioEngineSoundSet);
    if (!set)
        return kAudioResultOutOfMemory;
    // Has to be set before the set can be destroyed or activated, because both the choice of ring
    // and the release to the master set go through it.
    set->system = this;
    {
        AudioLockScope scope(audioEngineGlobals().soundSetLock);
        set->node.insertAfter(&inactiveSoundSets);
    }
    if (name) {
        size_t length = std::strlen(name);
        set->name = static_cast<char*>(VIREO_AUDIO_ALLOC(length + 1, 0));
        if (!set->name) {
            // The set is already linked at this point, so it goes through destroy(), which unlinks
            // it under the lock, and not through a plain delete.
            set->destroy();
            return kAudioResultOutOfMemory;
        }
        std::memcpy(set->name, name, length + 1);
    }
    *out = set;
    return kAudioResultOk;
}

// Puts a unit in the system's ring of units and marks it running. Used for built-in units; units
// made from a description get the same treatment in buildUnit().
void AudioEngineSystem::adoptUnit(DspUnit* unit) {
    unit->systemNode.insertBefore(&units);
    unit->systemNode.owner = unit;
    unit->flags |= kDspFlagRunning;
}

// ---- sounds and launching ----

AudioEngineResult AudioEngineSystem::createSound(const void* nameOrData, uint32_t mode,
                                                 const AudioSoundCreateInfo* info, AudioEngineSound** out) {
    if (!initialized)
        return kAudioResultNotInitialized;
    // A missing name or data pointer is accepted only for a host-defined sound, which has no
    // source to open.
    if (!out || (!nameOrData && !(mode & kSoundModeHostDefined)))
        return kAudioResultInvalidParameter;
    *out = nullptr;
    if (!softwareMixer)
        return kAudioResultNoOutputSelected;
    // Everything that has to be opened or decoded goes to openSound(). What remains below is a
    // host-defined sound or raw samples in memory, both of which need the creation info to
    // describe their format.
    if (!(mode & kSoundModeHostDefined) && !((mode & kSoundModeMemoryBlock) && (mode & kSoundModeRawData)))
        return openSound(nameOrData, mode, info, out);
    if (!info || info->size < 24 || info->channels < 1 || info->length == 0)
        return kAudioResultInvalidParameter;
    // A host-defined sound the host fills as it is read (a stream, or a sample with a read callback) opens
    // through the user-data codec, whose reads the host's callback fills; other host-defined sounds are
    // samples the host writes through locks.
    if ((mode & kSoundModeHostDefined) && info->subsoundCount <= 0 &&
        ((mode & kSoundModeStream) || info->readCallback))
        return openSound(nameOrData, mode & ~kSoundModeRawData, info, out);
    // A parent of child slots holds no samples of its own.
    const bool parentOfSlots = (mode & kSoundModeHostDefined) && info->subsoundCount > 0;
    AudioEngineSound* sound = parentOfSlots ? VIREO_AUDIO_NEW(AudioEngineSound) : audioNewOpenedSound(mode);
    if (!sound)
        return kAudioResultOutOfMemory;
    // Raw data starts after the given offset in the caller's block; a host-defined sound has no
    // data yet and is passed null.
    const void* data =
        (mode & kSoundModeHostDefined) ? nullptr : static_cast<const uint8_t*>(nameOrData) + info->fileOffset;
    uint32_t bytes = info->length;
    // The length covers the whole block including the offset: 1000 bytes with an offset of 200
    // leave 800 bytes of samples. An offset at or beyond the end is refused because the unsigned
    // subtraction below would wrap to a huge size.
    if (!(mode & kSoundModeHostDefined) && info->fileOffset >= bytes) {
        audioDelete(sound);
        return kAudioResultInvalidParameter;
    }
    if (!(mode & kSoundModeHostDefined))
        bytes -= info->fileOffset;
    // Both paths report through one result, so a failure deletes the sound in a single place,
    // together with any children already hung on it.
    AudioEngineResult result = ((mode & kSoundModeHostDefined) && info->subsoundCount > 0)
                                   ? buildHostChildSounds(mode, *info, sound)
                                   : sound->initializeSample(this, mode, info->format, info->channels,
                                                             float(info->defaultFrequency), data, bytes);
    if (result != kAudioResultOk) {
        audioDelete(sound);
        return result;
    }
    sound->userData = info->userData;
    sound->speakerMask = audioSpeakerMapMask(info, 0);
    {
        // Joining a set changes rings that other threads can walk, hence the lock. The sound is
        // fully built by now and is handed to the caller only afterwards.
        AudioLockScope scope(audioEngineGlobals().soundSetLock);
        sound->joinSoundSet(info->soundSet ? info->soundSet : rootSoundSet);
    }
    *out = sound;
    return kAudioResultOk;
}

// Makes one sample per child slot, each with the full length and format from the info, and then
// gives the parent the first child's format. The caller guarantees at least one child, since it
// comes here only for a positive subsound count.
AudioEngineResult AudioEngineSystem::buildHostChildSounds(uint32_t mode, const AudioSoundCreateInfo& info,
                                                          AudioEngineSound* parent) {
    AudioEngineResult result = parent->createChildSlots(info.subsoundCount);
    for (int32_t i = 0; result == kAudioResultOk && i < info.subsoundCount; ++i) {
        AudioEngineSound* child = audioNewOpenedSound(mode & ~kSoundModeStream);
        if (!child)
            return kAudioResultOutOfMemory;
        result = child->initializeSample(this, mode, info.format, info.channels, float(info.defaultFrequency),
                                         nullptr, info.length);
        // The child is deleted here because the parent does not hold it yet. Children finished
        // earlier are already in the parent's slots and are left to the caller, which deletes the
        // parent.
        if (result != kAudioResultOk) {
            audioDelete(child);
            return result;
        }
        child->userData = info.userData;
        child->parent = parent;
        child->parentIndex = i;
        parent->children[i] = child;
        ++parent->childrenSet;
    }
    if (result != kAudioResultOk)
        return result;
    // The parent holds no samples of its own: its format is its children's, its length its playlist's.
    const AudioEngineSound* first = parent->children[0];
    parent->system = this;
    parent->mode = first->mode;
    parent->format = first->format;
    parent->channels = first->channels;
    parent->defaultFrequency = first->defaultFrequency;
    parent->lengthFrames = parent->loopStart = parent->loopLength = 0;
    return kAudioResultOk;
}

// Detaches a sound from everything in the system that may still refer to it: records playing it,
// software voices that keep a pointer to it, pooled decoders and running captures. Records are
// stopped first, so the voices and decoders are no longer playing the sound when they are told to
// forget it.
AudioEngineResult AudioEngineSystem::stopSound(AudioEngineSound* sound) {
    for (AudioEngineListNode* node = usedChannels.next; node != &usedChannels;) {
        AudioEngineListNode* next = node->next;
        AudioEngineChannel* channel = static_cast<AudioEngineChannel*>(node->owner);
        if (channel->currentSound() == sound)
            channel->stopInternal(0x57);
        node = next;
    }
    if (softwareMixer && softwareMixer->voicePool)
        for (int32_t i = 0; i < softwareMixer->voicePool->count; ++i)
            static_cast<SoftwareChannel*>(softwareMixer->voicePool->voices[i])->forgetSound(sound);
    {
        // The decoders are used during the mix, so they are made to forget the sound under the
        // network lock. A pool that was never created is skipped.
        AudioLockScope scope(dspLock);
        for (AudioCodecUnitPool* pool : {mpegDecoderPool, imaDecoderPool, vorbisDecoderPool})
            if (pool)
                pool->forgetSound(sound);
    }
    // A capture into the sound ends with it.
    if (output)
        for (AudioEngineListNode* node = output->captures.next; node != &output->captures;) {
            // Stopping a capture removes its node from this ring, so the successor is fetched
            // first.
            AudioEngineListNode* next = node->next;
            AudioCaptureNode* capture = node->ownerAs<AudioCaptureNode>();
            if (capture->sound == sound)
                output->stopCaptureNode(capture);
            node = next;
        }
    return kAudioResultOk;
}

// Stops every record whose first voice plays the given unit, so that the unit can be released
// without a voice still reading from it.
AudioEngineResult AudioEngineSystem::stopUnitUsers(DspUnit* unit) {
    for (AudioEngineListNode* node = usedChannels.next; node != &usedChannels;) {
        AudioEngineListNode* next = node->next;
        AudioEngineChannel* channel = static_cast<AudioEngineChannel*>(node->owner);
        if (channel->hasVoice() && channel->voices[0]->dspSource == unit)
            channel->stopInternal(kStopFull);
        node = next;
    }
    return kAudioResultOk;
}

namespace {

// The part of a description that a host gives: the name and the fields from the version through the user
// data. The system fills the rest.
void copyHostDescription(const DspPluginRecord& from, DspPluginRecord* to) {
    // Copies the whole fixed-size name field. The fields left out keep the defaults of a new
    // record until createUnit() or createUnitFromFullDescription() sets them, each in its own way.
    std::memcpy(to->name, from.name, sizeof to->name);
    to->version = from.version;
    to->channels = from.channels;
    to->create = from.create;
    to->release = from.release;
    to->reset = from.reset;
    to->read = from.read;
    to->setPosition = from.setPosition;
    to->parameterCount = from.parameterCount;
    to->parameters = from.parameters;
    to->setParameter = from.setParameter;
    to->getParameter = from.getParameter;
    to->configDialog = from.configDialog;
    to->dialogWidth = from.dialogWidth;
    to->dialogHeight = from.dialogHeight;
    to->userData = from.userData;
}

} // namespace

AudioEngineResult AudioEngineSystem::createUnit(const DspPluginRecord* record, DspUnit** out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = nullptr;
    if (!record)
        return kAudioResultInvalidParameter;
    if (!initialized || !pluginRegistry)
        return kAudioResultNotInitialized;
    if (initFlags & kSystemInitNoSoftwareMixer)
        return kAudioResultInvalidForMode;
    // A host's unit is a plain float unit on the master clock whatever else its record says: its kind,
    // size and callbacks of the engine's own are not the host's to choose.
    DspPluginRecord full;
    // The caller's record is only read; the system's choices go into this copy, so a host can use
    // one record for several units.
    copyHostDescription(*record, &full);
    full.sampleFormat = kSampleFormatFloat;
    full.type = 0;
    full.category = kDspCategoryGeneral;
    full.blockLength = 0;
    full.instanceSize = 0;
    full.apply = nullptr;
    full.reportMemory = nullptr;
    full.clockUnit = masterUnit;
    return buildUnit(&full, out);
}

AudioEngineResult AudioEngineSystem::createUnitFromFullDescription(const DspPluginRecord* record,
                                                                   DspUnit** slot, bool clearOut) {
    if (!slot)
        return kAudioResultInvalidParameter;
    // With clearOut false the slot's present value is kept and passed on, which is how a caller
    // offers its own storage for the unit. buildUnit() tells the two cases apart by that value.
    if (clearOut)
        *slot = nullptr;
    if (!record)
        return kAudioResultInvalidParameter;
    if (initFlags & kSystemInitNoSoftwareMixer)
        return kAudioResultInvalidForMode;
    if (!pluginRegistry)
        return kAudioResultNotInitialized;
    DspPluginRecord full;
    // Takes the host fields first and then the ones createUnit() would have fixed itself, so this
    // route allows a type, category, block length and instance size of the caller's choice. Only
    // apply is still forced to null.
    copyHostDescription(*record, &full);
    full.sampleFormat = record->sampleFormat;
    full.type = record->type;
    full.instanceSize = record->instanceSize;
    full.category = record->category;
    full.blockLength = record->blockLength;
    full.clockUnit = record->clockUnit;
    full.reportMemory = record->reportMemory;
    full.apply = nullptr;
    return buildUnit(&full, slot);
}

AudioEngineResult AudioEngineSystem::buildUnit(const DspPluginRecord* full, DspUnit** slot) {
    // Has to be read before createDsp(), which fills the slot; afterwards the two cases would look
    // the same.
    const bool made = *slot == nullptr;
    AudioEngineResult result = pluginRegistry->createDsp(full, slot);
    if (result != kAudioResultOk)
        return result;
    DspUnit* unit = *slot;
    unit->system = this;
    // Units built here are the system's to release; a unit built in the caller's storage stays the
    // caller's.
    if (made) {
        unit->systemNode.insertBefore(&units);
        unit->systemNode.owner = unit;
    }
    unit->flags |= kDspFlagRunning;
    return kAudioResultOk;
}

// Finds the record for a launch and puts it at the end of the in-use ring. Index -2 reuses the
// record named by the passed handle, -1 takes any, and 0 or more names one record exactly. The
// record comes back without a voice; a caller that fails afterwards has to return it to the free
// list.
AudioEngineResult AudioEngineSystem::claimRecord(int32_t channelIndex, AudioEngineChannelHandle passed,
                                                 uint32_t reuseStopFlags, AudioEngineChannel** out) {
    AudioEngineChannel* channel = nullptr;
    if (channelIndex == -2) {
        AudioEngineChannel* named = nullptr;
        // A handle that no longer validates is not an error: the index becomes -1 and the launch
        // takes any record.
        if (AudioEngineChannel::validateHandle(passed, &named) == kAudioResultOk)
            channel = named;
        // Stopped with the caller's own flags and not a full stop, because the launches leave out
        // advancing the generation here so the handle can stay valid across the reuse.
        if (channel && channel->hasVoice())
            channel->stopInternal(reuseStopFlags);
        channelIndex = -1;
    }
    if (!channel && channelIndex == -1) {
        if (!freeChannels.isAlone()) {
            channel = static_cast<AudioEngineChannel*>(freeChannels.next->owner);
        } else {
            // Every record plays: the least important one (the sorted ring's tail) is stolen.
            if (priorityRing.isAlone())
                return kAudioResultChannelUnavailable;
            // The tail of the priority ring is the least important play. Stealing happens only
            // when no record is free, so nothing is cut off while an unused record exists.
            channel = static_cast<AudioEngineChannel*>(priorityRing.prev->owner);
            channel->stopInternal(0x1F);
        }
    } else if (!channel) {
        if (channelIndex < 0 || channelIndex >= channelCount)
            return kAudioResultInvalidParameter;
        channel = &channels[channelIndex];
        if (channel->hasVoice())
            channel->stopInternal(kStopFull);
    }
    // Whatever ring the node was in, free or in use, it is taken out and appended to the in-use
    // ring, so a reused record ends up last there.
    channel->freeNode.unlink();
    channel->freeNode.owner = channel;
    channel->freeNode.insertBefore(&usedChannels);
    *out = channel;
    return kAudioResultOk;
}

// Gives the record a mixer voice if one is free and otherwise an emulated one, which keeps a play
// going without being heard. If both fail, the record goes back to the free list here, so callers
// just return the error. The emulated pool exists whenever the channel array does, which the
// launches check first.
AudioEngineResult AudioEngineSystem::claimOneVoice(AudioEngineChannel* channel) {
    RealChannel* voice = nullptr;
    int32_t got = 0;
    bool emulated = false;
    if (!softwareMixer || softwareMixer->claimVoices(&voice, 1, &got, false) != kAudioResultOk) {
        AudioEngineResult result = voicePool->claimVoices(&voice, 1, &got, false);
        if (result != kAudioResultOk) {
            channel->returnToFreeList();
            return result;
        }
        emulated = true;
    }
    channel->voiceCount = 1;
    channel->voices[0] = voice;
    // The flag is set only for the fallback, so updateChannelsAndEmulatedVoices() can clear it
    // again when it swaps in a real voice.
    if (emulated)
        channel->flags |= kChannelFlagEmulatedVoice;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSystem::claimStreamVoices(AudioEngineChannel* channel,
                                                       AudioSoundStream* stream) {
    RealChannel* voices[kStreamChannelMostSubChannels] = {};
    int32_t got = 0;
    // The record drives the stream channel, whose sub-channels play the ring (one per child of a split
    // ring); without mixer voices for all of them the record plays the stream on an emulated voice, which
    // keeps its time only.
    const int32_t wanted = stream->ringPartCount();
    if (!softwareMixer || softwareMixer->claimVoices(voices, wanted, &got, false) != kAudioResultOk)
        return claimOneVoice(channel);
    // From here the stream channel holds the mixer voices. If it cannot take them, all of them go
    // back to the pool and the record to the free list, so a failed launch keeps nothing.
    AudioEngineResult result = stream->channel.attachSubChannels(voices, wanted);
    if (result != kAudioResultOk) {
        for (int32_t i = 0; i < got; ++i)
            softwareMixer->voicePool->giveBack(voices[i]);
        channel->returnToFreeList();
        return result;
    }
    // The record sees a single voice, the stream channel, however many sub-channels that one
    // drives.
    channel->voiceCount = 1;
    channel->voices[0] = &stream->channel;
    return kAudioResultOk;
}

// Common end of both launches, given the result of the start itself. A failed start stops the
// record, which frees its voice; a successful one is ranked, gets its handle settled and reports
// that handle to the caller.
AudioEngineResult AudioEngineSystem::finishLaunch(AudioEngineChannel* channel, AudioEngineResult started,
                                                  AudioEngineChannelHandle passed,
                                                  AudioEngineChannelHandle* inOutHandle) {
    if (started != kAudioResultOk) {
        channel->stopInternal(0x56);
        return started;
    }
    AudioEngineResult result = channel->updateAudibility();
    if (result != kAudioResultOk)
        return result;
    // A record reused through its own handle keeps its generation, so the caller's handle goes on
    // working for the new play. In all other cases, including a passed handle of 0, the generation
    // moves on and older handles stop matching.
    if (!(passed != 0 && channel->baseHandle == passed))
        channel->advanceGeneration(true);
    if (inOutHandle)
        *inOutHandle = channel->handle;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSystem::launchSound(int32_t channelIndex, AudioEngineSound* sound,
                                                 bool startPaused, AudioEngineChannelHandle* inOutHandle) {
    // The handle is both input and output: it is read before being cleared, so a launch that fails
    // leaves the caller with 0 and not with a handle to something else.
    AudioEngineChannelHandle passed = inOutHandle ? *inOutHandle : 0;
    if (inOutHandle)
        *inOutHandle = 0;
    if (!sound)
        return kAudioResultInvalidParameter;
    // Covers sounds still being loaded and sounds whose loading or streaming failed; neither has
    // samples that can be played.
    if (sound->loadingState != kSoundLoadingReady)
        return kAudioResultNotReady;
    // A part of a stream holds no samples: it plays only within its stream's playlist.
    if (sound->streamOwner)
        return kAudioResultIsChild;
    if (!channels)
        return kAudioResultChannelUnavailable;
    bool startSilent = false;
    // Checked before any record or voice is claimed, so a launch refused by the set disturbs
    // nothing. In a stealing set this can replace the channel index with that of the play to be
    // ended.
    AudioEngineResult result = applySoundSetLimit(sound, &channelIndex, &startSilent);
    if (result != kAudioResultOk)
        return result;
    // A stream has one stream channel: a play of it that still runs ends before the new one starts.
    if (sound->stream)
        if (StreamChannel& streamChannel = static_cast<AudioSoundStream*>(sound->stream)->channel;
            streamChannel.inUse())
            streamChannel.parentChannel->stopInternal(0x57);
    AudioEngineChannel* channel = nullptr;
    // If the set's limit chose a victim, its index arrives here as an exact record, and claiming
    // it is what stops the old play.
    result = claimRecord(channelIndex, passed, kStopFull & ~kStopAdvanceGeneration, &channel);
    if (result != kAudioResultOk)
        return result;
    // A stream plays from its start each time it is played.
    if (sound->stream && (result = sound->stream->restart()) != kAudioResultOk) {
        // The record is already in the in-use ring but has no voice yet, so giving it back is all
        // the cleanup needed.
        channel->returnToFreeList();
        return result;
    }
    result = sound->stream ? claimStreamVoices(channel, static_cast<AudioSoundStream*>(sound->stream))
                           : claimOneVoice(channel);
    if (result != kAudioResultOk)
        return result;
    return finishLaunch(channel, channel->startSound(sound, startPaused, true, startSilent), passed,
                        inOutHandle);
}

// Decides what happens when a set is full. Below the limit, or with a negative limit, the launch
// goes on unchanged. At the limit it is refused, started silent, or given the record of the set's
// quietest play. With a limit of 2 the third play is the first one affected.
AudioEngineResult AudioEngineSystem::applySoundSetLimit(AudioEngineSound* sound, int32_t* channelIndex,
                                                        bool* startSilent) {
    AudioEngineSoundSet* set = sound->soundSet;
    if (!set || set->maxAudible < 0)
        return kAudioResultOk;
    int32_t playing = 0;
    set->getPlayingCount(&playing);
    if (playing < set->maxAudible)
        return kAudioResultOk;
    if (set->behaviour == kSoundSetBehaviourFail)
        return kAudioResultMaxPlaybacksReached;
    if (set->behaviour == kSoundSetBehaviourMute) {
        *startSilent = true;
        return kAudioResultOk;
    }
    // Steal: the set's least audible play (the first of equals in the in-use ring) gives its record.
    float quietest = kNearestDistanceStart;
    for (AudioEngineListNode* node = usedChannels.next; node != &usedChannels; node = node->next) {
        AudioEngineChannel* channel = static_cast<AudioEngineChannel*>(node->owner);
        AudioEngineSound* played = channel->currentSound();
        float gain = 0.0f;
        // Records without a voice, playing a unit or playing a sound of another set are passed
        // over, as are those whose gain cannot be determined.
        if (!channel->hasVoice() || !played || played->soundSet != set ||
            channel->getAudibleGain(&gain, true) != kAudioResultOk)
            continue;
        if (gain < quietest) {
            quietest = gain;
            *channelIndex = channel->index;
        }
    }
    return kAudioResultOk;
}

// Plays a unit in place of a sound. It takes the same path as launchSound() through record, voice
// and finish, but there is no sound set to limit it and no stream to restart.
AudioEngineResult AudioEngineSystem::launchUnit(int32_t channelIndex, DspUnit* unit, bool startPaused,
                                                AudioEngineChannelHandle* inOutHandle) {
    if (!unit)
        return kAudioResultInvalidParameter;
    AudioEngineChannelHandle passed = inOutHandle ? *inOutHandle : 0;
    if (inOutHandle)
        *inOutHandle = 0;
    if (!softwareMixer)
        return kAudioResultInvalidForMode;
    if (!channels)
        return kAudioResultChannelUnavailable;
    AudioEngineChannel* channel = nullptr;
    AudioEngineResult result =
        claimRecord(channelIndex, passed, kStopFull & ~kStopAdvanceGeneration, &channel);
    if (result != kAudioResultOk)
        return result;
    // On failure the record has already been returned to the free list inside claimOneVoice().
    result = claimOneVoice(channel);
    if (result != kAudioResultOk)
        return result;
    return finishLaunch(channel, channel->startDsp(unit, startPaused, true, false), passed, inOutHandle);
}

// ---- entry points ----

AudioEngineResult AudioEngineSystem::release(AudioEngineSystem* handle) {
    return systemEntry(handle, [](AudioEngineSystem* system) { return system->releaseSystem(); });
}

AudioEngineResult AudioEngineSystem::selectOutputPlugin(AudioEngineSystem* handle, int32_t outputType) {
    return systemEntry(handle,
                       [&](AudioEngineSystem* system) { return system->selectOutputPlugin(outputType); });
}

AudioEngineResult AudioEngineSystem::countOutputDevices(AudioEngineSystem* handle, int32_t* out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) { return system->countOutputDevices(out); });
}

AudioEngineResult AudioEngineSystem::describeOutputDevice(AudioEngineSystem* handle, int32_t index,
                                                          uint32_t* caps, int32_t* rate, int32_t* layout) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        // Meant for choosing a device before init(); on a running system it is refused.
        if (system->initialized)
            return kAudioResultAlreadyInitialized;
        int32_t count = 0;
        AudioEngineResult result = system->countOutputDevices(&count);
        if (result != kAudioResultOk)
            return result;
        if (index < 0 || index >= count)
            return kAudioResultInvalidParameter;
        // Stays 0 when the output cannot report its capabilities. The rate and layout below are
        // fixed answers and are not asked of the device.
        uint32_t gotCaps = 0;
        if (system->output->description.getCapsBasic)
            system->output->description.getCapsBasic(&system->output->state, index, &gotCaps);
        if (caps)
            *caps = gotCaps;
        if (rate)
            *rate = 48000;
        if (layout)
            *layout = 2;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::selectOutputDevice(AudioEngineSystem* handle, int32_t index) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        int32_t count = 0;
        AudioEngineResult result = system->countOutputDevices(&count);
        if (result != kAudioResultOk)
            return result;
        // Index -1 stands for the default and is turned into device 0, so with three devices the
        // accepted values are -1 to 2.
        if (index < -1 || index >= count)
            return kAudioResultInvalidParameter;
        const int32_t device = index < 0 ? 0 : index;
        // On a running system the switch has to succeed before the choice is stored. Before init()
        // the index is only remembered, and init() opens that device.
        if (system->initialized) {
            result = system->changeOutputDevice(device);
            if (result != kAudioResultOk)
                return result;
        }
        system->outputDevice = device;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::getHardwareVoiceCount(AudioEngineSystem* handle, int32_t* out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) { return system->getHardwareVoiceCount(out); });
}

AudioEngineResult AudioEngineSystem::countInputDevices(AudioEngineSystem* handle, int32_t* out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) { return system->countInputDevices(out); });
}

AudioEngineResult AudioEngineSystem::describeInputDevice(AudioEngineSystem* handle, int32_t index, char* name,
                                                         int32_t length, uint8_t* identifier) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        AudioEngineResult result = system->checkInputDevice(index, false);
        if (result != kAudioResultOk)
            return result;
        // An output that cannot describe its inputs still answers with success and leaves the name
        // and identifier untouched.
        auto describe = system->output->description.describeInput;
        return describe ? describe(&system->output->state, index, name, length, identifier) : kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::getInputDeviceRange(AudioEngineSystem* handle, int32_t index,
                                                         uint32_t* caps, int32_t* minimumRate,
                                                         int32_t* maximumRate) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        AudioEngineResult result = system->checkInputDevice(index, false);
        if (result != kAudioResultOk)
            return result;
        auto range = system->output->description.getInputRange;
        return range ? range(&system->output->state, index, caps, minimumRate, maximumRate) : kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::getCapturePosition(AudioEngineSystem* handle, int32_t index,
                                                        uint32_t* out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        AudioEngineResult result = system->checkInputDevice(index, true);
        if (result != kAudioResultOk)
            return result;
        if (!out)
            return kAudioResultInvalidParameter;
        // The position is 0 when no capture runs on the device. The lookup's own result is
        // returned beside it, so the caller can tell this from a capture at its start.
        AudioCaptureNode* node = nullptr;
        result = system->output->findCaptureNode(index, &node);
        *out = node ? node->position : 0;
        return result;
    });
}

AudioEngineResult AudioEngineSystem::isCapturing(AudioEngineSystem* handle, int32_t index, uint8_t* out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        AudioEngineResult result = system->checkInputDevice(index, true);
        if (result != kAudioResultOk)
            return result;
        if (!out)
            return kAudioResultInvalidParameter;
        AudioCaptureNode* node = nullptr;
        result = system->output->findCaptureNode(index, &node);
        *out = node ? 1 : 0;
        return result;
    });
}

AudioEngineResult AudioEngineSystem::startCapture(AudioEngineSystem* handle, int32_t index,
                                                  AudioEngineSound* sound, uint8_t loop) {
    return systemEntry(handle,
                       [&](AudioEngineSystem* system) { return system->startCapture(index, sound, loop); });
}

AudioEngineResult AudioEngineSystem::stopCapture(AudioEngineSystem* handle, int32_t index) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        AudioEngineResult result = system->checkInputDevice(index, true);
        if (result != kAudioResultOk)
            return result;
        AudioCaptureNode* node = nullptr;
        result = system->output->findCaptureNode(index, &node);
        // With no capture running on the device there is nothing to stop, and the lookup's result
        // is passed back as it is.
        if (result != kAudioResultOk || !node)
            return result;
        return system->output->stopCaptureNode(node);
    });
}

AudioEngineResult AudioEngineSystem::getOutputDevice(AudioEngineSystem* handle, int32_t* out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (!out)
            return kAudioResultInvalidParameter;
        *out = system->outputDevice;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::setMixFormat(AudioEngineSystem* handle, int32_t rate, int32_t format,
                                                  int32_t outputChannelCount, int32_t maxInputChannels,
                                                  int32_t resampler) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        // The buffers, units and the driver are all built for one format, so it is fixed from
        // init() on. All checks come before the first assignment, so a refused call changes
        // nothing.
        if (system->initialized)
            return kAudioResultAlreadyInitialized;
        if (rate < 8000 || rate > 192000)
            return kAudioResultInvalidParameter;
        if (outputChannelCount > kDspMaxChannels || maxInputChannels > kDspMaxChannels)
            return kAudioResultTooManyChannels;
        // The mixer writes PCM of 8 to 32 bits or floats; any other format would mix nothing.
        if (format < kSampleFormatPcm8 || format > kSampleFormatFloat)
            return kAudioResultUnsupportedFormat;
        system->outputRate = rate;
        system->sampleFormat = format;
        system->resamplerKind = resampler;
        if (outputChannelCount > 0) {
            // A raw channel count: the output has no speaker places.
            system->outputChannels = outputChannelCount;
            system->speakerLayout = kSpeakerLayoutRaw;
        }
        // Zero or less keeps the present source channel count. init() still raises it if the
        // output turns out to have more channels.
        if (maxInputChannels > 0)
            system->maxSourceChannels = maxInputChannels;
        // Applies the layout chosen above, or the previous one if no channel count was given, so
        // that the channel count and speaker places are worked out again together.
        return system->setSpeakerLayout(system->speakerLayout);
    });
}

AudioEngineResult AudioEngineSystem::getOutputFormat(AudioEngineSystem* handle, int32_t* rate,
                                                     int32_t* format, int32_t* outputChannelCount,
                                                     int32_t* maxInputChannels, int32_t* resampler,
                                                     int32_t* bits) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (rate)
            *rate = system->outputRate;
        if (format)
            *format = system->sampleFormat;
        if (outputChannelCount)
            *outputChannelCount = system->outputChannels;
        if (maxInputChannels)
            *maxInputChannels = system->maxSourceChannels;
        if (resampler)
            *resampler = system->resamplerKind;
        if (bits)
            *bits = audioSampleFormatBits(system->sampleFormat);
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::setMixBlock(AudioEngineSystem* handle, uint32_t length, int32_t count) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (system->initialized)
            return kAudioResultAlreadyInitialized;
        // A length of 0 would later be a divisor in getMixBlock() and systemInitOutput(), and
        // fewer than two blocks leave no block to fill while another plays.
        if (length == 0 || count < 2)
            return kAudioResultInvalidParameter;
        system->mixBlockLength = length;
        // Stored as total frames: blocks of 512 with a count of 4 give 2048, and getMixBlock()
        // divides back to 4.
        system->mixBlockTotal = length * uint32_t(count);
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::getMixBlock(AudioEngineSystem* handle, uint32_t* length,
                                                 int32_t* count) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (length)
            *length = system->mixBlockLength;
        if (count)
            *count = int32_t(system->mixBlockTotal / system->mixBlockLength);
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::setSpeakerLayout(AudioEngineSystem* handle, int32_t layout) {
    return systemEntry(handle, [&](AudioEngineSystem* system) { return system->setSpeakerLayout(layout); });
}

AudioEngineResult AudioEngineSystem::getSpeakerLayoutChannels(AudioEngineSystem* handle, int32_t layout,
                                                              int32_t* out) {
    return systemEntry(
        handle, [&](AudioEngineSystem* system) { return system->getSpeakerLayoutChannels(layout, out); });
}

AudioEngineResult AudioEngineSystem::setSpeakerPosition(AudioEngineSystem* handle, int32_t speaker, float x,
                                                        float z, bool active) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (!audioIsFinite(x) || !audioIsFinite(z))
            return kAudioResultInvalidParameter;
        return system->speakerSet.setPosition(speaker, x, z, active);
    });
}

AudioEngineResult AudioEngineSystem::setNotifyCallback(AudioEngineSystem* handle,
                                                       AudioErrorCallback callback) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        // Kept in the system for the notices from update() and also in the shared globals, where
        // the callback of whichever system set it last replaces the earlier one.
        system->errorCallback = callback;
        audioEngineGlobals().errorCallback = callback;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::init(AudioEngineSystem* handle, int32_t maxChannels, uint32_t flags,
                                          void* driverData) {
    return systemEntry(
        handle, [&](AudioEngineSystem* system) { return system->init(maxChannels, flags, driverData); });
}

AudioEngineResult AudioEngineSystem::close(AudioEngineSystem* handle) {
    return systemEntry(handle, [](AudioEngineSystem* system) { return system->shutDown(false); });
}

AudioEngineResult AudioEngineSystem::update(AudioEngineSystem* handle) {
    return systemEntry(handle, [](AudioEngineSystem* system) { return system->update(); });
}

AudioEngineResult AudioEngineSystem::setDistanceModel(AudioEngineSystem* handle, float doppler, float unit,
                                                      float attenuation) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        // The unit is tested as not greater than zero, so 0 is refused along with negative values,
        // while 0 is a valid doppler or attenuation scale.
        if (!audioIsFinite(doppler) || !audioIsFinite(unit) || !audioIsFinite(attenuation) ||
            doppler < 0.0f || attenuation < 0.0f || !(unit > 0.0f))
            return kAudioResultInvalidParameter;
        system->dopplerScale = doppler;
        system->distanceUnit = unit;
        system->attenuationScale = attenuation;
        system->listenerChanged = true;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::getDistanceModel(AudioEngineSystem* handle, float* dopplerScale,
                                                      float* distanceUnit, float* attenuationScale) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (dopplerScale)
            *dopplerScale = system->dopplerScale;
        if (distanceUnit)
            *distanceUnit = system->distanceUnit;
        if (attenuationScale)
            *attenuationScale = system->attenuationScale;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::setListenerPlacement(AudioEngineSystem* handle, int32_t index,
                                                          const float* position, const float* velocity,
                                                          const float* forward, const float* up) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        // Checked against the number of listeners that can exist and not the number in use, so a
        // listener can be placed before setListenerCount() brings it in. getListener() is stricter
        // and accepts only those in use.
        if (index < 0 || index > kMaxListeners - 1)
            return kAudioResultInvalidParameter;
        // All vectors are checked before any is stored, so a single bad value leaves the listener
        // as it was. Null vectors are allowed and keep their present value.
        for (const float* vector : {position, velocity, forward, up})
            if (vector && !audioAreFinite(vector, 3))
                return kAudioResultInvalidParameter;
        AudioListener& listener = system->listeners[index];
        auto differs = [](const float* a, const float* b) {
            return a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
        };
        auto take = [&](const float* value, float* current, float* previous, bool* flag) {
            if (!value)
                return;
            if (differs(value, previous))
                *flag = true;
            // The present value is saved as the previous one before it is overwritten, so the
            // order of these two copies matters.
            std::memcpy(previous, current, 3 * sizeof(float));
            std::memcpy(current, value, 3 * sizeof(float));
        };
        if (position) {
            if (differs(position, listener.positionCopy))
                listener.moved = true;
            std::memcpy(listener.position, position, sizeof listener.position);
            std::memcpy(listener.positionCopy, position, sizeof listener.positionCopy);
        }
        take(velocity, listener.velocity, listener.previousVelocity, &listener.moved);
        take(forward, listener.forward, listener.previousForward, &listener.turned);
        take(up, listener.up, listener.previousUp, &listener.turned);
        // right = up x forward (y up, z forward: x to the right); a mirrored listener takes forward and
        // up with their z turned around.
        const float zSign = (system->initFlags & kSystemInitMirrorListener) ? -1.0f : 1.0f;
        // Forward and up are flipped only in these copies; the stored vectors stay as the host
        // gave them. With up (0, 1, 0) and forward (0, 0, 1) the result is right = (1, 0, 0), and
        // a mirrored listener gets (-1, 0, 0). It is worked out on every call from the stored
        // vectors, so passing only one of them still gives a matching right.
        const float f[3] = {listener.forward[0], listener.forward[1], zSign * listener.forward[2]};
        const float u[3] = {listener.up[0], listener.up[1], zSign * listener.up[2]};
        listener.right[0] = u[1] * f[2] - u[2] * f[1];
        listener.right[1] = u[2] * f[0] - u[0] * f[2];
        listener.right[2] = u[0] * f[1] - u[1] * f[0];
        system->listenerChanged = true;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::setAttenuationCallback(AudioEngineSystem* handle,
                                                            AudioAttenuationCallback callback) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        system->attenuationCallback = callback;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::setFileCallbacks(AudioEngineSystem* handle,
                                                      const AudioFileCallbacks* callbacks) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        // A set of callbacks that is not usable is refused and the previous one stays. Null puts
        // back the default, empty set.
        if (callbacks && !callbacks->usable())
            return kAudioResultInvalidParameter;
        system->fileCallbacks = callbacks ? *callbacks : AudioFileCallbacks{};
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::createSound(AudioEngineSystem* handle, const void* nameOrData,
                                                 uint32_t mode, const AudioSoundCreateInfo* info,
                                                 AudioEngineSound** out) {
    return systemEntry(
        handle, [&](AudioEngineSystem* system) { return system->createSound(nameOrData, mode, info, out); });
}

AudioEngineResult AudioEngineSystem::createUnitFromFullDescription(AudioEngineSystem* handle,
                                                                   const DspPluginRecord* record,
                                                                   DspUnit** slot, bool clearOut) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        return system->createUnitFromFullDescription(record, slot, clearOut);
    });
}

AudioEngineResult AudioEngineSystem::createUnit(AudioEngineSystem* handle, const DspPluginRecord* record,
                                                DspUnit** out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) { return system->createUnit(record, out); });
}

AudioEngineResult AudioEngineSystem::createSoundSet(AudioEngineSystem* handle, const char* name,
                                                    AudioEngineSoundSet** out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) { return system->createSoundSet(name, out); });
}

AudioEngineResult AudioEngineSystem::setStreamBlock(AudioEngineSystem* handle, uint32_t size, uint32_t unit) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        // The unit must be one of 1, 2, 4 or 8 and the size not zero; both are checked before
        // either is stored, so the pair stays consistent.
        if (size == 0 || (unit != 1 && unit != 2 && unit != 4 && unit != 8))
            return kAudioResultInvalidParameter;
        system->streamBlockSize = size;
        system->streamBlockUnit = unit;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::getListener(AudioEngineSystem* handle, int32_t index,
                                                 AudioListener** out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (!out || index < 0 || index >= system->listenerCount)
            return kAudioResultInvalidParameter;
        *out = &system->listeners[index];
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::getListenerCount(AudioEngineSystem* handle, int32_t* out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (!out)
            return kAudioResultInvalidParameter;
        *out = system->listenerCount;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::setListenerCount(AudioEngineSystem* handle, int32_t count) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (count < 1 || count > kMaxListeners)
            return kAudioResultInvalidParameter;
        system->listenerCount = count;
        // Every 3D play measures again from the listeners that now count.
        for (AudioListener& listener : system->listeners)
            listener.moved = true;
        system->listenerChanged = true;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::createBuiltinUnit(AudioEngineSystem* handle, int32_t type,
                                                       DspUnit** out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (!out)
            return kAudioResultInvalidParameter;
        *out = nullptr;
        if (!system->initialized)
            return kAudioResultNotInitialized;
        return system->makeBuiltinUnit(type, out);
    });
}

// Searches the registered effects for the given type and makes a unit from the first match.
// Entries that cannot be looked up are skipped, but a match that cannot be created ends the search
// with its error, since later entries are not alternatives. The new unit joins the system's ring
// through adoptUnit().
AudioEngineResult AudioEngineSystem::makeBuiltinUnit(int32_t type, DspUnit** out) {
    *out = nullptr;
    if (!pluginRegistry)
        return kAudioResultPluginMissing;
    int32_t count = 0;
    pluginRegistry->countDsps(&count);
    for (int32_t i = 0; i < count; ++i) {
        AudioPluginHandle plugin = 0;
        DspPluginRecord* description = nullptr;
        if (pluginRegistry->getDsp(i, &plugin) != kAudioResultOk ||
            pluginRegistry->findDsp(plugin, &description) != kAudioResultOk || description->type != type)
            continue;
        DspUnit* unit = nullptr;
        AudioEngineResult result = pluginRegistry->createDsp(description, &unit);
        if (result != kAudioResultOk)
            return result;
        adoptUnit(unit);
        *out = unit;
        return kAudioResultOk;
    }
    return kAudioResultPluginMissing;
}

AudioEngineResult AudioEngineSystem::createMixGroup(AudioEngineSystem* handle, const char* name,
                                                    AudioEngineChannelGroup** out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (!out)
            return kAudioResultInvalidParameter;
        if (!system->initialized)
            return kAudioResultNotInitialized;
        AudioEngineResult result =
            AudioEngineChannelGroup::create(system, name, out, system->softwareMixer != nullptr);
        // A new group goes under the root group at once, so it is heard and is taken down with the
        // root's sub-groups in shutDown().
        if (result == kAudioResultOk)
            result = AudioEngineChannelGroup::attachChild(system->rootGroup, *out);
        return result;
    });
}

AudioEngineResult AudioEngineSystem::launchSound(AudioEngineSystem* handle, int32_t channelIndex,
                                                 AudioEngineSound* sound, bool startPaused,
                                                 AudioEngineChannelHandle* inOutHandle) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        return system->launchSound(channelIndex, sound, startPaused, inOutHandle);
    });
}

AudioEngineResult AudioEngineSystem::launchUnit(AudioEngineSystem* handle, int32_t channelIndex,
                                                DspUnit* unit, bool startPaused,
                                                AudioEngineChannelHandle* inOutHandle) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        return system->launchUnit(channelIndex, unit, startPaused, inOutHandle);
    });
}

AudioEngineResult AudioEngineSystem::getRootGroup(AudioEngineSystem* handle, AudioEngineChannelGroup** out) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (!out)
            return kAudioResultInvalidParameter;
        *out = system->rootGroup;
        // Before init() and after shutDown() there is no root group; the caller then gets a null
        // pointer together with the error code.
        return system->rootGroup ? kAudioResultOk : kAudioResultNotInitialized;
    });
}

AudioEngineResult AudioEngineSystem::getMixClock(AudioEngineSystem* handle, uint32_t* high, uint32_t* low) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        // The clock is read once and then split, so both halves belong to the same moment. A clock
        // of 4294967301 gives high 1 and low 5.
        uint64_t clock = system->mixClockNow();
        if (high)
            *high = uint32_t(clock >> 32);
        if (low)
            *low = uint32_t(clock);
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineSystem::getCpuUsage(AudioEngineSystem* handle, float* dsp, float* stream,
                                                 float* update, float* total, float* spectrum) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        // Starts at zero, so a timer that reports nothing counts as no load.
        float figures[4] = {};
        {
            // Each timer is read under the lock its own thread stops it under.
            AudioLockScope mixScope(system->dspLock);
            system->mixerTimer.getUsage(&figures[0]);
        }
        {
            AudioLockScope streamScope(system->streamUpdateLock);
            system->streamTimer.getUsage(&figures[1]);
        }
        system->updateTimer.getUsage(&figures[2]);
        system->spectrumTimer.getUsage(&figures[3]);
        // The total adds the mix, the streams and the update. The spectrum figure is given on its
        // own and is not part of the total. Every out pointer may be null.
        for (auto [out, value] :
             {std::pair{dsp, figures[0]}, std::pair{stream, figures[1]}, std::pair{update, figures[2]},
              std::pair{total, figures[0] + figures[1] + figures[2]}, std::pair{spectrum, figures[3]}})
            if (out)
                *out = value;
        return kAudioResultOk;
    });
}

// Holds off changes to the network's connections until unlockMixer(). Without the software mixer
// the lock was never created, and both calls then do nothing. The calls must be paired, since the
// lock is entered here and left there.
void AudioEngineSystem::lockMixer() {
    if (dspConnectionLock)
        AudioPlatform::enterCriticalSection(dspConnectionLock);
}

void AudioEngineSystem::unlockMixer() {
    if (dspConnectionLock)
        AudioPlatform::leaveCriticalSection(dspConnectionLock);
}

AudioEngineResult AudioEngineSystem::analyseSpectrum(AudioEngineSystem* handle, float* out, int32_t count,
                                                     int32_t channelOffset, int32_t windowKind) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        // The spectrum is taken from the root group, through which all groups pass, so it needs an
        // initialized system.
        if (!system->rootGroup)
            return kAudioResultNotInitialized;
        return AudioEngineChannelGroup::analyseSpectrum(system->rootGroup, out, count, channelOffset,
                                                        windowKind);
    });
}

AudioEngineResult AudioEngineSystem::getOutputData(AudioEngineSystem* handle, float* out, int32_t count,
                                                   int32_t channelOffset) {
    return systemEntry(handle, [&](AudioEngineSystem* system) {
        if (!system->rootGroup)
            return kAudioResultNotInitialized;
        return AudioEngineChannelGroup::getOutputData(system->rootGroup, out, count, channelOffset);
    });
}

} // namespace vireo
