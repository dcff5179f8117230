// The plug-in registry: registration into the three lists, look-ups by index and handle, removal, and
// the creation of output and DSP unit instances from the registered copies.

#include "audio-engine/AudioPluginRegistry.h"

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/CompressedDecoderUnit.h"
#include "audio-engine/ResamplerDsp.h"

#include <cstring>

namespace vireo {

namespace {

using CodecEntry = AudioPluginEntry<AudioCodecDescription>;
using DspEntry = AudioPluginEntry<DspPluginRecord>;
using OutputEntry = AudioPluginEntry<AudioOutputDescription>;

// Walks the circular list from the sentinel's next node until it is back at the sentinel, so an
// empty list ends at once. The sentinel is not counted: index 0 is the first real entry. An index
// at or beyond the length, or a negative one, matches nothing and gives null.
template <typename Entry> Entry* registryEntryAt(const AudioEngineListNode& list, int32_t index) {
    int32_t at = 0;
    for (AudioEngineListNode* node = list.next; node != &list; node = node->next, ++at)
        if (at == index)
            return static_cast<Entry*>(node->owner);
    return nullptr;
}

// A linear search by handle. The handle is read through the node's owner pointer, so Entry must be
// the type this list really holds; the cast itself checks nothing.
template <typename Entry> Entry* registryEntryOf(const AudioEngineListNode& list, AudioPluginHandle handle) {
    for (AudioEngineListNode* node = list.next; node != &list; node = node->next)
        if (static_cast<Entry*>(node->owner)->handle == handle)
            return static_cast<Entry*>(node->owner);
    return nullptr;
}

// Builds an entry that is filled in but not yet linked; the caller picks its place in a list and
// raises that list's count.
template <typename Description>
AudioEngineResult registryMakeEntry(const Description* description, int32_t* nextHandle,
                                    AudioPluginEntry<Description>** out) {
    if (!description)
        return kAudioResultInvalidParameter;
    auto* entry = VIREO_AUDIO_NEW(AudioPluginEntry<Description>);
    if (!entry)
        return kAudioResultOutOfMemory;
    entry->description = *description;
    // The counter moves only after the allocation succeeded, so a refused registration uses up no
    // handle. It starts at 1 and serves all three lists: a codec, a DSP and an output registered
    // in that order get 1, 2 and 3. Removing an entry does not give its handle back.
    entry->handle = AudioPluginHandle((*nextHandle)++);
    // List walks see only nodes; this pointer leads them back to the entry, so it must be set
    // before the node is linked.
    entry->node.owner = entry;
    *out = entry;
    return kAudioResultOk;
}

// Turns a position into a handle. Positions shift when an earlier entry is removed or a codec is
// sorted in before it, while the handle stays with its entry.
template <typename Entry>
AudioEngineResult registryHandleAt(const AudioEngineListNode& list, int32_t index, AudioPluginHandle* out) {
    if (!out || index < 0)
        return kAudioResultInvalidParameter;
    Entry* entry = registryEntryAt<Entry>(list, index);
    if (!entry)
        return kAudioResultInvalidParameter;
    *out = entry->handle;
    return kAudioResultOk;
}

// Hands out a pointer into the registry's own entry, not a copy. It stays usable only until that
// handle is unregistered or the registry released, and changes made through it alter what later
// instances are created from.
template <typename Entry, typename Description>
AudioEngineResult registryFind(const AudioEngineListNode& list, AudioPluginHandle handle, Description** out) {
    if (!out)
        return kAudioResultInvalidParameter;
    Entry* entry = registryEntryOf<Entry>(list, handle);
    if (!entry)
        return kAudioResultPluginMissing;
    *out = &entry->description;
    return kAudioResultOk;
}

template <typename Entry>
bool registryRemove(AudioEngineListNode& list, int32_t* count, AudioPluginHandle handle) {
    Entry* entry = registryEntryOf<Entry>(list, handle);
    if (!entry)
        return false;
    // Unlinking comes before the delete so that the neighbouring nodes never point at freed
    // memory.
    entry->node.unlink();
    --*count;
    audioDelete(entry);
    return true;
}

AudioEngineResult registryCount(int32_t count, int32_t* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = count;
    return kAudioResultOk;
}

// A plain unit in a zeroed block of instanceSize bytes, its effect fields behind the base (16-byte aligned).
DspUnit* registryNewEffectUnit(uint32_t instanceSize) {
    void* block = VIREO_AUDIO_ALLOC(instanceSize, 0);
    if (!block)
        return nullptr;
    // The unit is constructed at the very start of the block, so the unit's address is also the
    // block's and the effect fields live and die with the unit.
    DspUnit* unit = new (block) DspUnit();
    unit->callbackContext.pluginData = audioAlign16(static_cast<char*>(block) + sizeof(DspUnit));
    return unit;
}

// The unit a DSP description of this category is built as; 25 / 37 for categories no unit serves.
AudioEngineResult registryNewUnit(int32_t category, uint32_t instanceSize, DspUnit** out) {
    // Only a general description asking for more than the effect fields' offset gets its own sized
    // block. One at or below the offset falls through to the switch and becomes an ordinary unit;
    // for the other categories the instance size plays no part here.
    if (category == kDspCategoryGeneral && instanceSize > kDspEffectFieldsOffset) {
        *out = registryNewEffectUnit(instanceSize);
        return *out ? kAudioResultOk : kAudioResultOutOfMemory;
    }
    switch (category) {
    case kDspCategoryGeneral:
    case kDspCategoryOutput:
    case kDspCategoryMixPoint:
        *out = VIREO_AUDIO_NEW(DspUnit);
        break;
    case kDspCategoryResampler:
        *out = VIREO_AUDIO_NEW(ResamplerDsp);
        break;
    case 1:
    case 2:
    case 5:
    case 6:
        // The stream units decode a compressed sound into a resampling window like every voice's.
        *out = VIREO_AUDIO_NEW(CompressedDecoderUnit);
        break;
    case 3:
    case 4:
        return kAudioResultUnsupportedFormat;
    default:
        return kAudioResultInvalidParameter;
    }
    // The allocating cases share this check: a null result from any of them becomes the
    // out-of-memory code.
    return *out ? kAudioResultOk : kAudioResultOutOfMemory;
}

} // namespace

AudioPluginRegistry::AudioPluginRegistry() {
    // Only the codec list is sorted by key, so only its sentinel is given one; the DSP and output
    // lists are simply appended to.
    codecs.key = kPluginSentinelPriority;
}

AudioPluginRegistry::~AudioPluginRegistry() = default;

AudioEngineResult AudioPluginRegistry::setSearchPath(const char* path) {
    if (!path)
        return kAudioResultInvalidParameter;
    size_t length = std::strlen(path);
    // The terminator needs a place too: 255 characters fit the 256-byte buffer exactly, 256 do
    // not. A refused path leaves the previous one as it was.
    if (length >= size_t(kPluginSearchPathLength))
        return kAudioResultInvalidParameter;
    std::memcpy(searchPath, path, length + 1);
    return kAudioResultOk;
}

// Only the pointer is stored. Outputs and units made by createOutput and createDsp take the value
// current at their creation, so a later change does not reach them.
AudioEngineResult AudioPluginRegistry::setSystem(AudioEngineSystem* owner) {
    system = owner;
    return kAudioResultOk;
}

AudioEngineResult AudioPluginRegistry::registerCodec(const AudioCodecDescription* description,
                                                     AudioPluginHandle* handleOut, uint32_t priority) {
    CodecEntry* entry = nullptr;
    AudioEngineResult result = registryMakeEntry(description, &nextHandle, &entry);
    if (result != kAudioResultOk)
        return result;
    // After every codec of an equal priority; the sentinel's key is above every priority.
    AudioEngineListNode* before = codecs.next;
    // With codecs at 100, 200 and 300, a new 200 passes the first two and stops at 300, so equal
    // priorities keep their registration order. The address test comes first and ends the walk
    // even for priority 0xFFFFFFFF, which equals the sentinel's own key.
    while (before != &codecs && before->key <= priority)
        before = before->next;
    entry->node.key = priority;
    // Priority and handle are overwritten in the copy, so whatever the caller's record held there
    // is ignored. The node's key and the copy's priority start out equal: the key does the
    // sorting, the copy travels with the description.
    entry->description.priority = priority;
    entry->description.handle = entry->handle;
    entry->node.insertBefore(before);
    ++codecCount;
    if (handleOut)
        *handleOut = entry->handle;
    return kAudioResultOk;
}

AudioEngineResult AudioPluginRegistry::registerDsp(const DspPluginRecord* description,
                                                   AudioPluginHandle* handleOut) {
    DspEntry* entry = nullptr;
    AudioEngineResult result = registryMakeEntry(description, &nextHandle, &entry);
    if (result != kAudioResultOk)
        return result;
    // In a circular list, inserting before the sentinel means appending at the tail, so indices
    // follow registration order.
    entry->node.insertBefore(&dsps);
    ++dspCount;
    if (handleOut)
        *handleOut = entry->handle;
    return kAudioResultOk;
}

AudioEngineResult AudioPluginRegistry::registerOutput(const AudioOutputDescription* description,
                                                      AudioPluginHandle* handleOut) {
    OutputEntry* entry = nullptr;
    AudioEngineResult result = registryMakeEntry(description, &nextHandle, &entry);
    if (result != kAudioResultOk)
        return result;
    entry->node.insertBefore(&outputs);
    ++outputCount;
    if (handleOut)
        *handleOut = entry->handle;
    return kAudioResultOk;
}

// The order matters: getDefaultOutputKind takes the first output that reports a device, so
// DirectSound is preferred to the wave device when both have one. If the second registration
// fails, the first stays in place.
AudioEngineResult AudioPluginRegistry::registerBuiltinOutputs() {
    AudioEngineResult result = registerOutput(getDirectSoundOutputDescription(), nullptr);
    if (result != kAudioResultOk)
        return result;
    return registerOutput(getWaveDeviceOutputDescription(), nullptr);
}

AudioEngineResult AudioPluginRegistry::countCodecs(int32_t* out) const {
    return registryCount(codecCount, out);
}
AudioEngineResult AudioPluginRegistry::countOutputs(int32_t* out) const {
    return registryCount(outputCount, out);
}
AudioEngineResult AudioPluginRegistry::countDsps(int32_t* out) const {
    return registryCount(dspCount, out);
}

AudioEngineResult AudioPluginRegistry::getCodec(int32_t index, AudioPluginHandle* out) const {
    return registryHandleAt<CodecEntry>(codecs, index, out);
}
AudioEngineResult AudioPluginRegistry::getOutput(int32_t index, AudioPluginHandle* out) const {
    return registryHandleAt<OutputEntry>(outputs, index, out);
}
AudioEngineResult AudioPluginRegistry::getDsp(int32_t index, AudioPluginHandle* out) const {
    return registryHandleAt<DspEntry>(dsps, index, out);
}

AudioEngineResult AudioPluginRegistry::findCodec(AudioPluginHandle handle,
                                                 AudioCodecDescription** out) const {
    return registryFind<CodecEntry>(codecs, handle, out);
}
AudioEngineResult AudioPluginRegistry::findOutput(AudioPluginHandle handle,
                                                  AudioOutputDescription** out) const {
    return registryFind<OutputEntry>(outputs, handle, out);
}
AudioEngineResult AudioPluginRegistry::findDsp(AudioPluginHandle handle, DspPluginRecord** out) const {
    return registryFind<DspEntry>(dsps, handle, out);
}

// Answers from the node's key, the value the list was sorted by, rather than from the
// description's copy, which callers of findCodec can reach.
AudioEngineResult AudioPluginRegistry::getCodecPriority(AudioPluginHandle handle, uint32_t* out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    CodecEntry* entry = registryEntryOf<CodecEntry>(codecs, handle);
    if (!entry)
        return kAudioResultPluginMissing;
    *out = entry->node.key;
    return kAudioResultOk;
}

AudioEngineResult AudioPluginRegistry::unregister(AudioPluginHandle handle) {
    // Handles are unique across the lists, so at most one of these calls removes anything; the
    // first success stops the chain and each removal lowers its own list's count.
    if (registryRemove<DspEntry>(dsps, &dspCount, handle) ||
        registryRemove<CodecEntry>(codecs, &codecCount, handle) ||
        registryRemove<OutputEntry>(outputs, &outputCount, handle))
        return kAudioResultOk;
    return kAudioResultPluginMissing;
}

AudioEngineResult AudioPluginRegistry::release(AudioPluginRegistry* registry) {
    if (!registry)
        return kAudioResultInvalidParameter;
    AudioEngineResult first = kAudioResultOk;
    // Always takes the head entry, because unregister frees the node and a saved next pointer
    // would add nothing. The owner is cast according to the list being emptied, since each list
    // holds a different entry type.
    for (AudioEngineListNode* list : {&registry->dsps, &registry->codecs, &registry->outputs})
        while (!list->isAlone()) {
            AudioPluginHandle handle = 0;
            if (list == &registry->dsps)
                handle = static_cast<DspEntry*>(list->next->owner)->handle;
            else if (list == &registry->codecs)
                handle = static_cast<CodecEntry*>(list->next->owner)->handle;
            else
                handle = static_cast<OutputEntry*>(list->next->owner)->handle;
            AudioEngineResult result = registry->unregister(handle);
            if (result != kAudioResultOk) {
                if (first == kAudioResultOk)
                    first = result;
                // Leaves this list and goes on with the next; trying again would meet the same
                // head entry and never end.
                break;
            }
        }
    audioDelete(registry);
    return first;
}

AudioEngineResult AudioPluginRegistry::getBuiltinOutputCount(int32_t* out) const {
    return registryCount(kBuiltinOutputCount, out);
}

AudioEngineResult AudioPluginRegistry::getDefaultOutputKind(int32_t* out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = kOutputTypeSilentClock;
    // The silent kind is already stored in the result, so a walk that finds no device needs no
    // further step. Other registered output types are skipped even if they have devices.
    for (AudioEngineListNode* node = outputs.next; node != &outputs; node = node->next) {
        const AudioOutputDescription& description = static_cast<OutputEntry*>(node->owner)->description;
        if (description.outputType != kOutputTypeDirectSound &&
            description.outputType != kOutputTypeWaveDevice)
            continue;
        int32_t count = 0;
        // A fresh driver state with only the system set, so drivers can be counted without
        // creating an output. A missing callback, a failed call and a count of zero all count as
        // no device, and the search moves on.
        OutputDriverState probe;
        probe.system = system;
        if (description.getDriverCount && description.getDriverCount(&probe, &count) == kAudioResultOk &&
            count > 0) {
            *out = description.outputType;
            break;
        }
    }
    return kAudioResultOk;
}

AudioEngineResult AudioPluginRegistry::createOutput(const AudioOutputDescription* description,
                                                    AudioOutput** out) const {
    if (!description || !out)
        return kAudioResultInvalidParameter;
    *out = nullptr;
    // The cast gives both arms of the conditional the same pointer type.
    AudioOutput* output = description->polling ? static_cast<AudioOutput*>(VIREO_AUDIO_NEW(PolledOutput))
                                               : VIREO_AUDIO_NEW(AudioOutput);
    if (!output)
        return kAudioResultOutOfMemory;
    output->description = *description;
    output->system = system;
    // The system is stored twice: on the output itself and in the driver state, the structure the
    // description's callbacks are given.
    output->state.system = system;
    output->state.mix = AudioOutput::mixThunk;
    *out = output;
    return kAudioResultOk;
}

AudioEngineResult AudioPluginRegistry::createDsp(const DspPluginRecord* description, DspUnit** inOut) const {
    return createDspOfSystem(system, description, inOut);
}

AudioEngineResult AudioPluginRegistry::createDspOfSystem(AudioEngineSystem* system,
                                                         const DspPluginRecord* description,
                                                         DspUnit** inOut) {
    if (!description || !inOut)
        return kAudioResultInvalidParameter;
    DspUnit* unit = *inOut;
    // Remembers who supplied the unit, since only a unit made here may be deleted on failure.
    const bool made = unit == nullptr;
    if (made) {
        AudioEngineResult result = registryNewUnit(description->category, description->instanceSize, &unit);
        if (result != kAudioResultOk)
            return result;
    }
    // Used for every failure once a unit exists. The caller's pointer is written only on success,
    // so after a failure it still holds what was passed in: null, or the caller's own unit, which
    // is not freed.
    auto fail = [&](AudioEngineResult code) {
        if (made)
            audioDelete(unit);
        return code;
    };
    unit->system = system;
    AudioEngineResult result = unit->initialize(description);
    if (result != kAudioResultOk)
        return fail(result);
    // The create callback runs after initialize and receives the context with its unit already
    // set, so it can reach the unit it belongs to. A description without the callback is complete
    // after initialize.
    if (description->create) {
        unit->callbackContext.unit = unit;
        result = description->create(&unit->callbackContext);
        if (result != kAudioResultOk) {
            // A create that failed part-way leaves its blocks for release to free.
            if (description->release)
                description->release(&unit->callbackContext);
            return fail(result);
        }
    }
    *inOut = unit;
    return kAudioResultOk;
}

} // namespace vireo
