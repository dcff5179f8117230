// The DSP unit base: construction and plug-in facing operations, the network's connections with their
// depths and buffers, and the pull read that mixes a unit's inputs through their links.

#include "audio-engine/DspUnit.h"

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioSpectrum.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/DspLink.h"
#include "audio-engine/MixKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Works because the DspLink constructor points the node's owner at its link. The same cast serves
// nodes of an output ring.
DspLink* unitLinkOfInput(const AudioEngineListNode* node) {
    return static_cast<DspLink*>(node->owner);
}

// Asks for an object's lines ahead of its use (at most the first kMostLines).
template <typename T> void unitPrefetchObject(const T* object) {
    constexpr size_t kLine = 64;
    constexpr size_t kMostLines = 12;
    const auto* bytes = reinterpret_cast<const char*>(object);
    for (size_t at = 0; at < sizeof(T) && at < kMostLines * kLine; at += kLine)
        __builtin_prefetch(bytes + at, 0, 3);
}

// While one input of a mix is read, the records of the inputs after it are asked for in stages, each stage
// reading only records asked for one turn before: the link five inputs on, the unit four on, the link to
// that unit's own first input three on, the unit behind that link (a channel's resampler) two on, and for
// the next input the source samples its block will read. With many voices neither these records nor the
// voices' samples are in the cache by the time their turn comes, and asked for only as a voice is read
// (the kernel asks for its own samples as it starts) each voice would wait for memory once more.
void unitPrefetchInputsAhead(const AudioEngineListNode* node, const AudioEngineListNode* end,
                             uint32_t frames) {
    const AudioEngineListNode* ahead[5] = {};
    const AudioEngineListNode* at = node;
    // Stops at the ring's head, so entries past the last input stay null and their stages are
    // skipped. With three inputs left after node, only ahead[0] to ahead[2] are filled.
    for (int32_t i = 0; i < 5 && at->next != end; ++i)
        ahead[i] = at = at->next;
    if (ahead[0])
        unitLinkOfInput(ahead[0])->inputUnit->prefetchBlockSource(frames);
    if (ahead[1]) {
        const DspUnit* unit = unitLinkOfInput(ahead[1])->inputUnit;
        if (unit->inputs.next != &unit->inputs)
            unitPrefetchObject(unitLinkOfInput(unit->inputs.next)->inputUnit);
    }
    if (ahead[2]) {
        const DspUnit* unit = unitLinkOfInput(ahead[2])->inputUnit;
        if (unit->inputs.next != &unit->inputs)
            unitPrefetchObject(unitLinkOfInput(unit->inputs.next));
    }
    if (ahead[3])
        unitPrefetchObject(unitLinkOfInput(ahead[3])->inputUnit);
    if (ahead[4])
        unitPrefetchObject(unitLinkOfInput(ahead[4]));
}

// Flags the mixer reads change under the DSP lock (after the command lock the callers hold).
void unitSetFlags(DspUnit* unit, uint32_t bits) {
    AudioLockScope scope(unit->system ? unit->system->dspLock : nullptr);
    unit->flags |= bits;
}

// Packs a peak into five bits: 0 is silence, 31 is above full scale, and 1 to 30 count down from
// full scale in steps of two decibels. A peak of 0.5 is 6.02 dB down, rounds to 6 and halves to 3;
// 1.0 gives 0, raised to 1; 0.001 gives 30, as does anything quieter that still counts as sound.
// The negated comparison also turns a NaN into 0.
int32_t unitPeakToCode(float peak) {
    if (!(peak > kMixSilenceThreshold))
        return 0;
    if (peak > 1.0f)
        return 31;
    int32_t decibels = int32_t(uint16_t(int32_t(0.5f - 20.0f * std::log10(peak)))) >> 1;
    return decibels < 1 ? 1 : (decibels > 30 ? 30 : decibels);
}

// A power of two has a single bit set, which count & (count - 1) clears to zero. The upper bound
// is half the largest transform because analyseSpectrum uses a window of twice count.
bool dspSpectrumCountValid(int32_t count) {
    return count >= 64 && count <= int32_t(kFftMaxPoints / 2) && (count & (count - 1)) == 0;
}

} // namespace

// The node's owner leads from a list back to this unit, and the context's unit pointer lets a
// plug-in callback, which receives only the context, find the unit it runs for.
DspUnit::DspUnit() {
    systemNode.owner = this;
    callbackContext.unit = this;
}

DspUnit::~DspUnit() = default;

// The wider of the source and output channel counts, because a block may carry either. Without a
// system the fixed maximum of 16 stands in.
int32_t DspUnit::bufferChannels() const {
    if (!system)
        return kDspMaxChannels;
    return system->maxSourceChannels > system->outputChannels ? system->maxSourceChannels
                                                              : system->outputChannels;
}

// ---- base and plug-in facing operations ----

AudioEngineResult DspUnit::initialize(const DspPluginRecord* record) {
    if (!record || record->channels < 0)
        return kAudioResultInvalidParameter;
    // The limit on source channels applies only to the general category, and only once system is
    // set, so the system has to be assigned before this call for the check to happen. Categories 1
    // to 6 must name a channel count; elsewhere 0 is accepted, and read then takes the width from
    // the incoming block.
    int32_t category = record->category;
    if (category == kDspCategoryGeneral && system && record->channels > system->maxSourceChannels)
        return kAudioResultTooManyChannels;
    // A resampling unit (category 9) carries its source's channel count, so no count is refused for it.
    if ((category >= 1 && category <= 6 && record->channels == 0) || category < 0 ||
        category > kDspCategoryMaximum)
        return kAudioResultInvalidParameter;
    pluginRecord = *record;
    // A unit starts stopped and outside any inserted chain, so setRunning must follow before
    // readInputs will pull from it.
    flags &= ~(kDspFlagRunning | kDspFlagInserted);
    lastTick = 0;
    callbackContext.activeChannelMask = 0xFFFF;
    peakChannelCount = 0;
    return kAudioResultOk;
}

namespace {

// The validated unit of an entry point (object handles: a null unit is 36).
template <typename Action> AudioEngineResult unitEntry(DspUnit* handle, Action action) {
    // A handle that fails validation returns its error unchanged and the action never runs. The
    // action gets the object that validation delivered, not the handle.
    void* object = nullptr;
    AudioEngineResult result = AudioEngineObject::validateHandle(handle, &object);
    if (result != kAudioResultOk)
        return result;
    return action(static_cast<DspUnit*>(object));
}

AudioEngineResult dspSetFlag(DspUnit* handle, uint32_t flag, bool on) {
    return unitEntry(handle, [&](DspUnit* unit) {
        // Changing one bit reads and rewrites the whole flag word, and the mixer changes other
        // bits of it while reading. Without the DSP lock one of the two updates could be lost.
        AudioLockScope scope(unit->system ? unit->system->dspLock : nullptr);
        unit->flags = on ? (unit->flags | flag) : (unit->flags & ~flag);
        return kAudioResultOk;
    });
}

// Copies a text of at most capacity bytes, always terminated.
void unitCopyText(char* out, const char* text, size_t capacity) {
    if (!out || capacity == 0)
        return;
    // At most capacity - 1 bytes are taken so the terminator always fits: a 20-character text with
    // capacity 16 yields 15 characters and the zero. A null text becomes an empty one.
    size_t length = text ? strnlen(text, capacity - 1) : 0;
    if (length)
        std::memcpy(out, text, length);
    out[length] = 0;
}

} // namespace

// Passes true, so the unit's memory is given up as well. The handle must not be used after
// success, even though the actual work may still be waiting in the queue.
AudioEngineResult DspUnit::release(DspUnit* handle) {
    return unitEntry(handle, [](DspUnit* unit) { return unit->release(true); });
}

AudioEngineResult DspUnit::remove(DspUnit* handle) {
    return unitEntry(handle, [](DspUnit* unit) { return unit->remove(); });
}

// A stopped unit stays connected: readInputs marks it silent for the tick and goes on to the next
// input, so neither it nor anything behind it is read through that link.
AudioEngineResult DspUnit::setRunning(DspUnit* unit, bool running) {
    return dspSetFlag(unit, kDspFlagRunning, running);
}

// Only the unit's own read callback is skipped. Its inputs are still pulled and mixed, and their
// block is handed on, so the signal goes on flowing through the unit.
AudioEngineResult DspUnit::setPassThrough(DspUnit* unit, bool passThrough) {
    return dspSetFlag(unit, kDspFlagPassThrough, passThrough);
}

AudioEngineResult DspUnit::setParameterValue(DspUnit* handle, int32_t index, float value) {
    return unitEntry(handle, [&](DspUnit* unit) { return unit->setParameterValue(index, value); });
}

AudioEngineResult DspUnit::getUserData(DspUnit* handle, void** out) {
    return unitEntry(handle, [&](DspUnit* unit) { return unit->getUserData(out); });
}

AudioEngineResult DspUnit::getSystem(AudioEngineSystem** out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = system;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::describeParameter(int32_t index, char* name, char* label, char* description,
                                             int32_t descriptionLength, float* minimum,
                                             float* maximum) const {
    if (index < 0 || index >= pluginRecord.parameterCount || !pluginRecord.parameters)
        return kAudioResultInvalidParameter;
    const DspParameterRecord& parameter = pluginRecord.parameters[index];
    // Name and label are copied at their full fixed size, so the caller's buffers must be at least
    // that large. Only the description takes a length, and it is cut and terminated to fit.
    if (name)
        std::memcpy(name, parameter.name, sizeof parameter.name);
    if (label)
        std::memcpy(label, parameter.label, sizeof parameter.label);
    if (description && descriptionLength > 0)
        unitCopyText(description, parameter.description, size_t(descriptionLength));
    if (minimum)
        *minimum = parameter.minimum;
    if (maximum)
        *maximum = parameter.maximum;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::describe(char* name, uint32_t* version, int32_t* channels, int32_t* dialogWidth,
                                    int32_t* dialogHeight) const {
    // Copies the whole fixed-size field without asking for a length; the caller's buffer has to
    // hold all of it. The other outputs are optional as well.
    if (name)
        std::memcpy(name, pluginRecord.name, sizeof pluginRecord.name);
    if (version)
        *version = pluginRecord.version;
    if (channels)
        *channels = pluginRecord.channels;
    if (dialogWidth)
        *dialogWidth = pluginRecord.dialogWidth;
    if (dialogHeight)
        *dialogHeight = pluginRecord.dialogHeight;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::getKind(int32_t* out) const {
    if (out)
        *out = pluginRecord.type;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::setUserData(void* value) {
    pluginRecord.userData = value;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::getUserData(void** out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = pluginRecord.userData;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::setUserValue(uint32_t value) {
    userValue = value;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::getUserValue(uint32_t* out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = userValue;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::allocateBlocks(void** out, int32_t count) {
    if (!system)
        return kAudioResultNotInitialized;
    // Draws on the same block store as the history rings. allocateHistory passes a channel count
    // in this place, so count is a width in channels there, not a number of bytes.
    return system->historyBlocks.allocate(out, count);
}

AudioEngineResult DspUnit::freeBlocks(void* blocks) {
    if (!system)
        return kAudioResultNotInitialized;
    return system->historyBlocks.free(blocks);
}

AudioEngineResult DspUnit::reportBaseMemory(AudioMemoryUsage* report) const {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryDsp, uint32_t(sizeof(*this)));
    // Counts only a buffer the unit owns; a buffer shared by depth is not added here. The size is
    // channels x frames x 4 bytes plus 16 for alignment: 8 channels and 1024 frames give 32784.
    if (bufferAllocation && system)
        AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryDsp,
                              uint32_t(std::max(system->maxSourceChannels, system->outputChannels)) *
                                      system->mixBlockLength * 4u +
                                  16u);
    if (!pluginRecord.reportMemory)
        return kAudioResultOk;
    return pluginRecord.reportMemory(const_cast<DspCallbackContext*>(&callbackContext), report);
}

AudioEngineResult DspUnit::reset() {
    // A unit without a reset callback reports that it is unsupported, whereas setPosition treats a
    // missing callback as success.
    return pluginRecord.reset ? pluginRecord.reset(&callbackContext) : kAudioResultUnsupported;
}

AudioEngineResult DspUnit::setParameterValue(int32_t index, float value) {
    if (!pluginRecord.setParameter)
        return kAudioResultUnsupported;
    // A NaN would pass both bounds and poison the effect's recursions.
    if (index < 0 || index >= pluginRecord.parameterCount || !pluginRecord.parameters ||
        !audioIsFinite(value))
        return kAudioResultInvalidParameter;
    const DspParameterRecord& parameter = pluginRecord.parameters[index];
    // Values out of range are pulled to the nearest bound and not refused, so the callback sees
    // only values between minimum and maximum. With bounds 0 and 1, a value of 3 arrives as 1.
    value = value < parameter.minimum ? parameter.minimum
                                      : (value > parameter.maximum ? parameter.maximum : value);
    return pluginRecord.setParameter(&callbackContext, index, value);
}

AudioEngineResult DspUnit::getParameterValue(int32_t index, float* value, char* text, int32_t textLength) {
    if (!pluginRecord.getParameter)
        return kAudioResultUnsupported;
    if (index < 0 || index >= pluginRecord.parameterCount)
        return kAudioResultInvalidParameter;
    // Both locals start at zero, so a callback that writes nothing yields 0 and an empty text.
    // They are copied out whatever the callback returned, and at most 16 bytes of text go to the
    // caller.
    float got = 0.0f;
    char gotText[32] = {};
    AudioEngineResult result = pluginRecord.getParameter(&callbackContext, index, &got, gotText);
    if (value)
        *value = got;
    if (text && textLength > 0) {
        int32_t bytes = textLength < 16 ? textLength : 16;
        std::memcpy(text, gotText, size_t(bytes));
    }
    return result;
}

AudioEngineResult DspUnit::countParameters(int32_t* out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = pluginRecord.parameterCount;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::setPlaybackDefaults(float frequency, float volume, float pan, int32_t priority) {
    // All three are checked before the first is stored, so a refused call changes nothing.
    // Afterwards volume, pan and priority are clamped, while the frequency is kept as given,
    // negative values included.
    if (!audioIsFinite(frequency) || !audioIsFinite(volume) || !audioIsFinite(pan))
        return kAudioResultInvalidParameter;
    defaultFrequency = frequency;
    defaultVolume = volume < 0.0f ? 0.0f : (volume > kMaxVolume ? kMaxVolume : volume);
    defaultPan = pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
    defaultPriority = priority < 0 ? 0 : (priority > 256 ? 256 : priority);
    return kAudioResultOk;
}

AudioEngineResult DspUnit::getPlaybackDefaults(float* frequency, float* volume, float* pan,
                                               int32_t* priority) const {
    if (frequency)
        *frequency = defaultFrequency;
    if (volume)
        *volume = defaultVolume;
    if (pan)
        *pan = defaultPan;
    if (priority)
        *priority = defaultPriority;
    return kAudioResultOk;
}

// Inputs are moved before the unit itself, depth first. Their results are dropped; the caller
// learns only how this unit's own callback fared.
AudioEngineResult DspUnit::setPosition(uint32_t position, bool recursive) {
    if (recursive)
        for (AudioEngineListNode* node = inputs.next; node != &inputs; node = node->next)
            unitLinkOfInput(node)->inputUnit->setPosition(position, true);
    return pluginRecord.setPosition ? pluginRecord.setPosition(&callbackContext, position) : kAudioResultOk;
}

AudioEngineResult DspUnit::meterPeaks(const float* samples, uint32_t frames, int32_t channels,
                                      DspUnit* target) {
    DspUnit* unit = target ? target : this;
    // The codes are built by setting single bits, so the old ones must be cleared first. This also
    // makes a null block read back as silence on every channel.
    std::memset(unit->peakCodes, 0, sizeof unit->peakCodes);
    if (!samples) {
        unit->peakChannelCount = 0;
        return kAudioResultOk;
    }
    channels = channels > kDspMaxChannels ? kDspMaxChannels : channels;
    for (int32_t c = 0; c < channels; ++c) {
        float peak = 0.0f;
        // fmax returns the other operand when one is NaN, so a bad sample does not spoil the peak
        // of its channel.
        for (uint32_t f = 0; f < frames; ++f)
            peak = std::fmax(peak, std::fabs(samples[size_t(f) * size_t(channels) + size_t(c)]));
        uint32_t code = uint32_t(unitPeakToCode(peak));
        // One 80-bit big-endian number: channel c in bits 5c..5c+4 from the least significant end.
        for (int32_t bit = 0; bit < 5; ++bit)
            if (code & (1u << bit)) {
                // Sixteen channels of five bits fill the ten bytes exactly. Channel 1 with code 3
                // sets positions 5 and 6, both in byte 9. Channel 3 uses positions 15 to 19 and so
                // crosses a boundary: bit 7 of byte 8, then bits 0 to 3 of byte 7.
                int32_t position = 5 * c + bit;
                unit->peakCodes[9 - position / 8] |= uint8_t(1u << (position % 8));
            }
    }
    unit->peakChannelCount = uint16_t(channels);
    return kAudioResultOk;
}

// Gathers the five bits from the positions where meterPeaks put them, and must change together
// with it. The channel has to lie between 0 and 15 to stay inside the ten bytes.
int32_t DspUnit::peakCode(int32_t channel) const {
    int32_t code = 0;
    for (int32_t bit = 0; bit < 5; ++bit) {
        int32_t position = 5 * channel + bit;
        if (peakCodes[9 - position / 8] & (1u << (position % 8)))
            code |= 1 << bit;
    }
    return code;
}

// Gives the unit and everything behind it the tick of a finished read. A read with that same tick
// then returns the stored result and pulls nothing. A unit reached over two paths is simply marked
// twice.
AudioEngineResult DspUnit::markWithInputs(uint32_t value) {
    lastTick = value;
    for (AudioEngineListNode* node = inputs.next; node != &inputs; node = node->next)
        unitLinkOfInput(node)->inputUnit->markWithInputs(value);
    return kAudioResultOk;
}

AudioEngineResult DspUnit::release(bool free) {
    // Users of the unit are stopped first, while its connections are still whole, and it leaves
    // the system's ring before the release is queued.
    if (system)
        system->stopUnitUsers(this);
    systemNode.unlinkAndResetKey();
    systemNode.owner = this;
    if (free && system) {
        // The mixer may run the release (and free this unit) as soon as it is queued: the flag is set
        // before any flush can run it.
        AudioLockScope scope(system->dspCommandLock);
        AudioEngineResult result = queueCommand(kDspCommandRelease, nullptr, nullptr, 0);
        if (result == kAudioResultOk) {
            unitSetFlags(this, kDspFlagCommandPending);
            return result;
        }
        // Out of the system's ring already, the unit would be lost unless it goes now (the flush cannot
        // run it: it is not queued). Under both network locks the mixer is kept out while it goes.
        return releaseNow(true, true);
    }
    // Without free the caller keeps the storage, so the teardown must be complete when this
    // returns and cannot be left to the queue.
    if (system)
        system->flushUnitCommands(true, nullptr);
    return releaseNow(free, true);
}

AudioEngineResult DspUnit::releaseNow(bool free, bool lock) {
    // removeNow bridges an inserted unit's neighbours where it can. If that fails, the call with
    // two nulls drops the connections on both sides, so the release goes on with as few links as
    // possible.
    if (removeNow(lock) != kAudioResultOk)
        detachInputNow(nullptr, nullptr, lock);
    // Outputs too: a released unit must not stay in anyone's input ring.
    detachAllNow(false, true, lock);
    freeOwnBuffer();
    freeHistory();
    // The plug-in is told only after the connections are gone, so the mixer no longer reaches the
    // unit through them, and before the memory is given back, since its context lies inside this
    // object. After audioDelete no member may be touched.
    if (pluginRecord.release)
        pluginRecord.release(&callbackContext);
    if (free)
        audioDelete(this);
    return kAudioResultOk;
}

AudioEngineResult DspUnit::remove() {
    return removeNow(true);
}

// ---- deferred operations ----

AudioEngineResult DspUnit::queueCommand(uint32_t type, DspUnit* second, void* third, intptr_t fourth) {
    if (!system)
        return kAudioResultNotInitialized;
    // The unit itself is the first operand. Attach and insert send a link as third, and insert and
    // splice send an input or output index as fourth.
    return system->queueDspCommand(type, this, second, third, fourth);
}

// The connection is made only when the queued command runs, but the link is handed out now. Until
// then its inputUnit is null, so setPanLevels on it reports not found, while setLevels and setGain
// already work.
AudioEngineResult DspUnit::attachInput(DspUnit* input, DspLink** outConnection) {
    if (!system)
        return kAudioResultNotInitialized;
    return queueAttachInput(input, true, nullptr, outConnection);
}

AudioEngineResult DspUnit::queueAttachInput(DspUnit* input, bool checkCycles, const DspLink* levelsSource,
                                            DspLink** outConnection) {
    if (!input)
        return kAudioResultInvalidParameter;
    if (!system)
        return kAudioResultNotInitialized;
    // The counts change inside the queue's flush, under the command lock.
    AudioLockScope scope(system->dspCommandLock);
    // A resampler reads an input that feeds nothing else. A detach of the input still in the queue (a voice
    // stopped and its unit played again before the mixer ran) frees it: the queue is run first.
    if (pluginRecord.category == kDspCategoryResampler && input->outputCount > 0)
        system->flushUnitCommands(true, input);
    if ((pluginRecord.category == kDspCategoryResampler && input->outputCount > 0) ||
        input->pluginRecord.category == kDspCategoryOutput)
        return kAudioResultDspConnectionRefused;
    DspLink* link = nullptr;
    // The command lock is already held, hence the false. From here on the link belongs to this
    // function until the queue accepts it, so the failure path below must give it back to the
    // pool.
    AudioEngineResult result = system->linkPool.allocate(&link, false);
    if (result != kAudioResultOk)
        return result;
    if (levelsSource)
        link->copyFrom(*levelsSource);
    else
        link->reset();
    result = queueCommand(checkCycles ? kDspCommandAttachChecked : kDspCommandAttach, input, link, 0);
    if (result != kAudioResultOk) {
        system->linkPool.free(link, false);
        return result;
    }
    if (outConnection)
        *outConnection = link;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::queueDetachInput(DspUnit* input, DspLink* connection) {
    AudioLockScope scope(system ? system->dspCommandLock : nullptr);
    AudioEngineResult result = queueCommand(kDspCommandDetach, input, connection, 0);
    // The flag makes readInputs skip the input at once, although the link stays in the rings until
    // the command runs. It goes on the unit being detached; with no input named, that is this
    // unit.
    if (result == kAudioResultOk)
        unitSetFlags(input ? input : this, kDspFlagCommandPending);
    return result;
}

AudioEngineResult DspUnit::queueDetachAll(bool detachInputs, bool detachOutputs) {
    if (!detachInputs && !detachOutputs)
        return kAudioResultOk;
    AudioLockScope scope(system ? system->dspCommandLock : nullptr);
    // Outputs alone and both sides together each have a command, and both flag the unit so its
    // consumers stop reading it. Detaching only the inputs sets no flag, because the unit goes on
    // feeding its outputs.
    if (!detachInputs || detachOutputs) {
        AudioEngineResult result =
            queueCommand(detachInputs ? kDspCommandDetachAll : kDspCommandDetachOutputs, nullptr, nullptr, 0);
        if (result == kAudioResultOk)
            unitSetFlags(this, kDspFlagCommandPending);
        return result;
    }
    return queueCommand(kDspCommandDetachInputs, nullptr, nullptr, 0);
}

AudioEngineResult DspUnit::queueInsert(DspUnit* unit, int32_t index, bool replace, DspUnit** outUnit) {
    if (!unit)
        return kAudioResultInvalidParameter;
    if (!system)
        return kAudioResultNotInitialized;
    AudioLockScope scope(system->dspCommandLock);
    DspLink* link = nullptr;
    AudioEngineResult result = system->linkPool.allocate(&link, false);
    if (result != kAudioResultOk)
        return result;
    link->reset();
    // The index travels in the command and is looked up when the command runs, so it refers to the
    // inputs as they are then.
    result = queueCommand(replace ? kDspCommandInsertReplacing : kDspCommandInsert, unit, link, index);
    if (result != kAudioResultOk) {
        system->linkPool.free(link, false);
        return result;
    }
    // Still under the command lock, so the flag is in place before the command can run. insertNow
    // reads it to recognise a chain of inserted units, and removeNow to know that the neighbours
    // must be joined again.
    unitSetFlags(unit, kDspFlagInserted);
    if (outUnit)
        *outUnit = this;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::queueSplice(DspUnit* unit, int32_t index) {
    AudioLockScope scope(system ? system->dspCommandLock : nullptr);
    // Places the unit between this one and its output at index. No link travels with the command:
    // spliceNow has both new ones taken from the pool.
    return queueCommand(kDspCommandSplice, unit, nullptr, index);
}

AudioEngineResult DspUnit::countInputs(int32_t* out, bool flush) {
    if (!out)
        return kAudioResultInvalidParameter;
    if (flush && system) {
        // Commands still waiting are run first, so the count includes connections requested
        // earlier. With flush false the count is returned as it stands and may lag behind the
        // queue.
        system->flushUnitCommands(true, this);
        AudioLockScope scope(system->dspCommandLock);
        *out = inputCount;
        return kAudioResultOk;
    }
    *out = inputCount;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::countOutputs(int32_t* out, bool flush) {
    if (!out)
        return kAudioResultInvalidParameter;
    if (flush && system) {
        system->flushUnitCommands(true, this);
        AudioLockScope scope(system->dspCommandLock);
        *out = outputCount;
        return kAudioResultOk;
    }
    *out = outputCount;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::inputAt(int32_t index, DspUnit** outUnit, DspLink** outConnection, bool flush) {
    if (flush && system)
        system->flushUnitCommands(true, this);
    AudioLockScope scope(flush && system ? system->dspCommandLock : nullptr);
    // The index follows the order in which inputs were attached, because attachInputNow appends to
    // the ring. The count is checked before the walk, which would otherwise run past the head,
    // whose owner is not a link.
    if (index < 0 || index >= inputCount)
        return kAudioResultInvalidParameter;
    if (inputs.isAlone())
        return kAudioResultNotFound;
    AudioEngineListNode* node = inputs.next;
    for (int32_t i = 0; i < index; ++i)
        node = node->next;
    DspLink* link = unitLinkOfInput(node);
    if (outUnit)
        *outUnit = link->inputUnit;
    if (outConnection)
        *outConnection = link;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::outputAt(int32_t index, DspUnit** outUnit, DspLink** outConnection, bool flush) {
    if (flush && system)
        system->flushUnitCommands(true, this);
    // Code that already runs inside a command, such as spliceNow, passes flush false: it needs the
    // outputs as they are at that moment, without running further commands.
    AudioLockScope scope(flush && system ? system->dspCommandLock : nullptr);
    if (index < 0 || index >= outputCount)
        return kAudioResultInvalidParameter;
    if (outputs.isAlone())
        return kAudioResultNotFound;
    AudioEngineListNode* node = outputs.next;
    for (int32_t i = 0; i < index; ++i)
        node = node->next;
    DspLink* link = static_cast<DspLink*>(node->owner);
    if (outUnit)
        *outUnit = link->outputUnit;
    if (outConnection)
        *outConnection = link;
    return kAudioResultOk;
}

// ---- immediate operations ----

void DspUnit::enterNetworkLocks(bool lock) const {
    // The command lock comes first and the DSP lock second, the same order in which the queueing
    // functions reach unitSetFlags. Taking them the other way round on another thread could leave
    // each waiting for the other.
    if (lock && system) {
        AudioPlatform::enterCriticalSection(system->dspCommandLock);
        AudioPlatform::enterCriticalSection(system->dspLock);
    }
}

void DspUnit::leaveNetworkLocks(bool lock) const {
    if (lock && system) {
        AudioPlatform::leaveCriticalSection(system->dspLock);
        AudioPlatform::leaveCriticalSection(system->dspCommandLock);
    }
}

// True when unit is this one or is found anywhere behind its inputs. attachInputNow asks it of the
// new input: if that input already reads from this unit, the link would close a loop and a read
// would never end. The recursion itself relies on the network having no loop yet.
bool DspUnit::feeds(const DspUnit* unit) const {
    if (this == unit)
        return true;
    for (const AudioEngineListNode* node = inputs.next; node != &inputs; node = node->next)
        if (unitLinkOfInput(node)->inputUnit->feeds(unit))
            return true;
    return false;
}

void DspUnit::useDepthBuffer() {
    // Units of one depth share a buffer. That works because a consumer mixes each input's block
    // before it reads the next input, which may overwrite it. A unit with its own buffer keeps it,
    // and a negative depth gets none.
    if (bufferAllocation || !system || depth < 0)
        return;
    if (float* shared = system->depthBuffer(depth))
        buffer = shared;
}

AudioEngineResult DspUnit::ensureOwnBuffer() {
    if (bufferAllocation)
        return kAudioResultOk;
    // Needed once a unit has more than one output: its block must last until the later consumers
    // of the tick fetch it, and the shared buffer would be overwritten by then. The raw pointer is
    // kept for freeing, the aligned one is used for mixing. system must be set.
    bufferAllocation = VIREO_AUDIO_ALLOC(system->dspBufferBytes(), 8);
    if (!bufferAllocation)
        return kAudioResultOutOfMemory;
    buffer = audioAlign16(bufferAllocation);
    return kAudioResultOk;
}

void DspUnit::freeOwnBuffer() {
    if (!bufferAllocation)
        return;
    VIREO_AUDIO_FREE(bufferAllocation);
    bufferAllocation = nullptr;
    // Leaves the unit without any buffer, so while it stays in the network the caller must follow
    // with useDepthBuffer or setDepth.
    buffer = nullptr;
}

AudioEngineResult DspUnit::setDepth(int32_t newDepth) {
    // A unit with several outputs keeps its greatest depth. Feeding consumers at depths 1 and 4 it
    // needs 5; a later walk from the first consumer asks for 2 and is ignored, otherwise it would
    // share a depth with units on the longer path.
    if (outputCount >= 2 && newDepth < depth)
        return kAudioResultOk;
    if (newDepth > kMaxDspDepth) {
        if (system && system->errorCallback)
            system->errorCallback(system, kAudioErrorKindDspDepth, this, 0);
        return kAudioResultDspConnectionRefused;
    }
    depth = int16_t(newDepth);
    // The shared buffer of the new depth must exist before the walk goes deeper, so a lack of
    // memory is reported before the inputs are changed.
    if (!bufferAllocation && system && !system->depthBuffer(depth))
        return kAudioResultOutOfMemory;
    for (AudioEngineListNode* node = inputs.next; node != &inputs; node = node->next) {
        AudioEngineResult result = unitLinkOfInput(node)->inputUnit->setDepth(newDepth + 1);
        if (result != kAudioResultOk)
            return result;
    }
    useDepthBuffer();
    return kAudioResultOk;
}

AudioEngineResult DspUnit::attachInputNow(DspUnit* input, bool checkCycles, DspLink* connection,
                                          DspLink** outConnection, bool lock) {
    if (!input)
        return kAudioResultInvalidParameter;
    if ((pluginRecord.category == kDspCategoryResampler && input->outputCount > 0) ||
        input->pluginRecord.category == kDspCategoryOutput)
        return kAudioResultDspConnectionRefused;
    // Searched before the locks are taken and before a ring is changed, so a refusal leaves the
    // network as it was. The error callback gets the input's address as its last argument.
    if (checkCycles && input->feeds(this)) {
        if (system && system->errorCallback)
            system->errorCallback(system, kAudioErrorKindDspCycle, this, reinterpret_cast<uintptr_t>(input));
        return kAudioResultDspConnectionRefused;
    }
    enterNetworkLocks(lock);
    DspLink* link = connection;
    if (!link) {
        AudioEngineResult result = system->linkPool.allocate(&link, false);
        if (result != kAudioResultOk) {
            leaveNetworkLocks(lock);
            return result;
        }
        link->reset();
    }
    // Inserting before the ring's head appends, so inputs are mixed in the order of attachment.
    // Rings, counts and both unit pointers change together under the locks, since the mixer walks
    // them.
    link->inputListNode.insertBefore(&inputs);
    ++inputCount;
    link->outputListNode.insertBefore(&input->outputs);
    ++input->outputCount;
    link->inputUnit = input;
    link->outputUnit = this;
    // A unit that is not part of the network yet has a negative depth, and its inputs get theirs
    // later, when setDepth reaches it.
    if (depth >= 0) {
        AudioEngineResult result = input->setDepth(depth + 1);
        if (result != kAudioResultOk) {
            // detachInputNow takes the locks itself and also returns the link to the pool, so a
            // failed attach leaves no link behind, even one supplied by the caller.
            leaveNetworkLocks(lock);
            detachInputNow(input, link, lock);
            return result;
        }
    }
    useDepthBuffer();
    // The second consumer is what makes the shared buffer unusable for the input, so the private
    // one is made right here, before the locks are released and the mixer can read.
    if (input->outputCount > 1 && input->ensureOwnBuffer() != kAudioResultOk) {
        leaveNetworkLocks(lock);
        return kAudioResultOutOfMemory;
    }
    leaveNetworkLocks(lock);
    if (outConnection)
        *outConnection = link;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::detachInputNow(DspUnit* input, DspLink* connection, bool lock) {
    if (!input && !connection) {
        AudioEngineResult first = kAudioResultOk;
        // Each call below removes one link, which is what lets the loop end. After a failure the
        // ring may not have become shorter, so the loop stops there and does not try the same link
        // forever. The outputs are still attempted afterwards.
        while (inputCount > 0 && !inputs.isAlone()) {
            DspLink* link = unitLinkOfInput(inputs.next);
            AudioEngineResult result = detachInputNow(link->inputUnit, link, lock);
            if (result != kAudioResultOk && first == kAudioResultOk)
                first = result;
            if (result != kAudioResultOk)
                break;
        }
        while (outputCount > 0 && !outputs.isAlone()) {
            DspLink* link = static_cast<DspLink*>(outputs.next->owner);
            AudioEngineResult result = link->outputUnit->detachInputNow(this, link, lock);
            if (result != kAudioResultOk) {
                if (first == kAudioResultOk)
                    first = result;
                break;
            }
        }
        return first;
    }
    enterNetworkLocks(lock);
    DspLink* link = connection;
    if (!link) {
        // Without a link the first one from this input is taken. Two links between the same units
        // can be told apart only by passing the connection.
        for (AudioEngineListNode* node = inputs.next; node != &inputs; node = node->next)
            if (unitLinkOfInput(node)->inputUnit == input) {
                link = unitLinkOfInput(node);
                break;
            }
        if (!link) {
            leaveNetworkLocks(lock);
            return kAudioResultNotConnected;
        }
    }
    DspUnit* source = link->inputUnit;
    // A link that was never attached has neither unit and sits in no ring; it only goes back to
    // the pool and no count may change.
    if (source || link->outputUnit) {
        link->inputListNode.unlink();
        --inputCount;
        if (bufferAllocation && outputCount <= 1) {
            freeOwnBuffer();
            useDepthBuffer();
        }
        link->outputListNode.unlink();
        if (source) {
            --source->outputCount;
            // With one consumer left the source no longer needs a private buffer. setDepth is
            // called with the depth it already has, for the sake of its last step, which points
            // the unit at the shared buffer again.
            if (source->bufferAllocation && source->outputCount <= 1) {
                source->freeOwnBuffer();
                source->setDepth(source->depth);
            }
        }
    }
    AudioEngineResult result = system->linkPool.free(link, false);
    leaveNetworkLocks(lock);
    return result;
}

AudioEngineResult DspUnit::detachAllNow(bool detachInputs, bool detachOutputs, bool lock) {
    AudioEngineResult first = kAudioResultOk;
    // The loops always take the first link, because each detach unlinks it and hands it to the
    // pool; stepping on from a detached node would leave the ring. Outputs are detached through
    // their consumer, whose input count must go down.
    if (detachInputs)
        while (inputCount > 0 && !inputs.isAlone()) {
            DspLink* link = unitLinkOfInput(inputs.next);
            AudioEngineResult result = detachInputNow(link->inputUnit, link, lock);
            if (result != kAudioResultOk)
                return result;
        }
    if (detachOutputs)
        while (outputCount > 0 && !outputs.isAlone()) {
            DspLink* link = static_cast<DspLink*>(outputs.next->owner);
            AudioEngineResult result = link->outputUnit->detachInputNow(this, link, lock);
            if (result != kAudioResultOk)
                return result;
        }
    return first;
}

AudioEngineResult DspUnit::insertNow(DspUnit* unit, int32_t index, bool replace, DspLink* connection,
                                     bool lock) {
    if (unit->flags & kDspFlagInserted) {
        // An inserted unit may head a chain of inserted units. Only the top's outputs and the
        // inputs of the lowest one are cut, so the chain moves as a whole; a unit without the flag
        // loses all its links.
        unit->detachAllNow(false, true, lock);
        DspUnit* bottom = unit;
        while (bottom->inputCount > 0) {
            DspUnit* below = unitLinkOfInput(bottom->inputs.next)->inputUnit;
            if (!(below->flags & kDspFlagInserted))
                break;
            bottom = below;
        }
        bottom->detachAllNow(true, false, lock);
    } else {
        AudioEngineResult result = unit->detachAllNow(true, true, lock);
        if (result != kAudioResultOk)
            return result;
    }
    DspUnit* oldInput = nullptr;
    if (index >= 0 && index < inputCount) {
        AudioEngineListNode* node = inputs.next;
        for (int32_t i = 0; i < index; ++i)
            node = node->next;
        DspLink* link = unitLinkOfInput(node);
        // Noted before the detach, which clears the link's unit pointers and frees it. An index
        // outside the inputs leaves oldInput null, and the unit then simply becomes one more
        // input.
        oldInput = link->inputUnit;
        detachInputNow(oldInput, link, lock);
    }
    // Attaching appends, so the unit joins at the end of the ring whatever the index was. The
    // displaced input is linked below with a fresh link, and its former levels are not carried
    // over.
    AudioEngineResult result = attachInputNow(unit, false, connection, nullptr, lock);
    if (result != kAudioResultOk)
        return result;
    DspUnit* bottom = unit;
    // Without replace the displaced input goes below the lowest unit of the chain: this reads
    // unit, unit reads bottom, bottom reads oldInput. With replace it is attached to unit
    // directly.
    if (!replace)
        while (bottom->inputCount > 0) {
            DspUnit* below = unitLinkOfInput(bottom->inputs.next)->inputUnit;
            if (!(below->flags & kDspFlagInserted))
                break;
            bottom = below;
        }
    if (oldInput)
        return bottom->attachInputNow(oldInput, false, nullptr, nullptr, lock);
    return kAudioResultOk;
}

AudioEngineResult DspUnit::spliceNow(DspUnit* unit, int32_t index, bool lock) {
    DspUnit* output = nullptr;
    DspLink* link = nullptr;
    AudioEngineResult result = outputAt(index, &output, &link, false);
    if (result != kAudioResultOk)
        return result;
    // Turns this -> output into this -> unit -> output. The output side is attached first, so when
    // output is at depth 2, unit gets 3 and this unit then gets 4 from it. The old link returns to
    // the pool with its levels.
    output->detachInputNow(this, link, lock);
    result = output->attachInputNow(unit, false, nullptr, nullptr, lock);
    if (result != kAudioResultOk)
        return result;
    return unit->attachInputNow(this, false, nullptr, nullptr, lock);
}

AudioEngineResult DspUnit::removeNow(bool lock) {
    // The mixer thread marks the units it reads in the same flag word (under the DSP lock): without the
    // caller's locks the word is read and changed under that lock here too.
    AudioCriticalSection* flagLock = lock && system ? system->dspLock : nullptr;
    const auto clearFlags = [&](uint32_t bits) {
        AudioLockScope scope(flagLock);
        flags &= ~bits;
    };
    bool inserted = false;
    {
        AudioLockScope scope(flagLock);
        inserted = (flags & kDspFlagInserted) != 0;
    }
    if (inserted) {
        if (inputCount == 1 && outputCount == 1) {
            // Stopped first, because each step below takes and leaves the locks on its own and the
            // mixer may read in between.
            clearFlags(kDspFlagRunning);
            // Both neighbours are read out before detachAllNow, which clears these pointers, and
            // are then linked to each other so the signal path stays closed around the removed
            // unit.
            DspUnit* input = unitLinkOfInput(inputs.next)->inputUnit;
            DspUnit* output = static_cast<DspLink*>(outputs.next->owner)->outputUnit;
            detachAllNow(true, true, lock);
            AudioEngineResult result = output->attachInputNow(input, false, nullptr, nullptr, lock);
            if (result == kAudioResultOk)
                clearFlags(kDspFlagInserted);
            return result;
        }
        if (inputCount == 0 && outputCount == 0)
            return kAudioResultOk;
        clearFlags(kDspFlagInserted);
    }
    // Reached by units that are not inserted, or whose connections are not one to one. Only the
    // inputs go; releaseNow cuts the outputs itself.
    return detachAllNow(true, false, lock);
}

// ---- pull read ----

int32_t DspUnit::directMixChannels(int32_t wantChannels, uint32_t tick) const {
    // A unit that keeps a history must see its block.
    if (history || pluginRecord.read || inputCount != 1 || outputCount != 1 || tick == lastTick ||
        pluginRecord.category == kDspCategoryOutput)
        return 0;
    // The answer comes up from the far end of a chain of single inputs. Each unit on the way can
    // only pass the channel count on or turn it to 0, which means the block has to be read the
    // usual way. A read callback or a second output needs the finished block, hence the refusals
    // above.
    const DspLink* link = unitLinkOfInput(inputs.next);
    const DspUnit* input = link->inputUnit;
    const int32_t channels = input->directMixChannels(wantChannels, tick);
    if (channels == 0)
        return 0;
    // The input's block must pass through this unit unchanged.
    const int32_t target = wantChannels ? wantChannels : channels;
    if (link->gain != 1.0f || (link->levelsSet && link->isIdentity(channels, target) != kAudioResultOk))
        return 0;
    return channels;
}

void DspUnit::readMixedInto(const DspDirectMix& mix, uint32_t frames, int32_t speakerLayout,
                            int32_t wantChannels, uint32_t tick) {
    // Does the bookkeeping of read without producing a block: the samples go straight to mix.out,
    // and only the silent flag, channel count and tick are kept. Call it only after
    // directMixChannels gave a nonzero answer for the same tick, which guarantees the single input
    // used here.
    flags |= kDspFlagSilent;
    DspLink* link = unitLinkOfInput(inputs.next);
    DspUnit* input = link->inputUnit;
    input->readMixedInto(mix, frames, speakerLayout, wantChannels, tick);
    input->lastTick = tick;
    if (!(input->flags & kDspFlagSilent)) {
        flags &= ~kDspFlagSilent;
        if (link->rampFrames > 0)
            link->finishRamp();
    }
    cachedChannels = input->pluginRecord.channels;
    lastTick = tick;
}

void DspUnit::prefetchBlockSource(uint32_t frames) const {
    // Hands the request down a chain of single inputs. A unit with several inputs or none does
    // nothing here.
    if (inputCount == 1)
        unitLinkOfInput(inputs.next)->inputUnit->prefetchBlockSource(frames);
}

// Lets a source add its samples to this unit's buffer in one pass, with no block in between. False
// means nothing was read and the caller must use read; true means the input is done for this tick,
// even if it was silent.
bool DspUnit::mixInputDirectly(DspLink* link, DspUnit* input, uint32_t frames, int32_t speakerLayout,
                               int32_t wantChannels, uint32_t tick, bool* mixedAny, int32_t* passChannels) {
    // The pass carries one fixed level per output, so a link in a ramp, or one whose levels are
    // still to be chosen, takes the ordinary way.
    if (audioCpuHasSse() != 1 || !link->levelsSet || link->rampFrames > 0 ||
        std::fabs(link->gain) < kMixSilenceThreshold)
        return false;
    const int32_t channels = input->directMixChannels(wantChannels, tick);
    const int32_t target = wantChannels ? wantChannels : channels;
    if (channels == 0 || target != 2 || link->outputChannels < 2 || link->inputChannels < channels)
        return false;
    // Only blocks the link mixes (rather than passes through) go this way.
    const bool mustMix =
        inputCount > 1 || link->gain != 1.0f ||
        (pluginRecord.category == kDspCategoryOutput && wantChannels != channels) ||
        link->isIdentity(channels, target) != kAudioResultOk ||
        (pluginRecord.read && pluginRecord.channels != 0 && pluginRecord.channels != channels);
    if (!mustMix)
        return false;
    DspDirectMix mix;
    mix.out = buffer;
    // The current levels are used, with the gain already in them. A mono source has its two levels
    // in column 0; otherwise they lie on the diagonal, and a level that crosses left and right
    // cannot be expressed, so the method backs out before anything is read.
    if (channels == 1) {
        mix.level0 = link->currentLevels[0][0];
        mix.level1 = link->currentLevels[1][0];
    } else {
        if (std::fabs(link->currentLevels[0][1]) >= kMixSilenceThreshold ||
            std::fabs(link->currentLevels[1][0]) >= kMixSilenceThreshold)
            return false;
        mix.level0 = link->currentLevels[0][0];
        mix.level1 = link->currentLevels[1][1];
    }
    // Both ways of mixing share the buffer and the mixedAny flag, so whichever input comes first
    // clears it and the others add to it. After a silent input the flag stays false and the buffer
    // may be cleared again.
    if (!*mixedAny)
        std::memset(buffer, 0, sizeof(float) * size_t(target) * frames);
    input->readMixedInto(mix, frames, speakerLayout, wantChannels, tick);
    input->lastTick = tick;
    if (input->flags & kDspFlagSilent)
        return true;
    flags &= ~kDspFlagSilent;
    *mixedAny = true;
    *passChannels = target;
    return true;
}

AudioEngineResult DspUnit::readInputs(float** out, int32_t* outChannels, uint32_t frames,
                                      int32_t speakerLayout, int32_t wantChannels, uint32_t tick) {
    AudioEngineResult loopResult = kAudioResultOk;
    bool mixedAny = false;
    float* passOut = nullptr;
    int32_t passChannels = 0;
    for (AudioEngineListNode* node = inputs.next; node != &inputs; node = node->next) {
        DspLink* link = unitLinkOfInput(node);
        DspUnit* input = link->inputUnit;
        unitPrefetchInputsAhead(node, &inputs, frames);
        // A skipped input is still marked with the tick and as silent, so another consumer asking
        // in the same tick gets silence instead of an older block.
        if (!(input->flags & kDspFlagRunning) || (input->flags & (kDspFlagEnded | kDspFlagCommandPending))) {
            input->flags |= kDspFlagSilent;
            input->lastTick = tick;
            continue;
        }
        if (mixInputDirectly(link, input, frames, speakerLayout, wantChannels, tick, &mixedAny,
                             &passChannels))
            continue;
        float* block = nullptr;
        int32_t blockChannels = 0;
        uint32_t blockFrames = frames;
        AudioEngineResult result =
            input->read(&block, &blockChannels, &blockFrames, speakerLayout, wantChannels, tick);
        // Stops at the first failing input, but what was mixed before it is still delivered below
        // along with the error.
        if (result != kAudioResultOk) {
            loopResult = result;
            break;
        }
        input->lastTick = tick;
        if (input->flags & kDspFlagSilent)
            continue;
        flags &= ~kDspFlagSilent;
        int32_t target = wantChannels ? wantChannels : blockChannels;
        // An input that needs no change is handed on by pointer and not copied. This is possible
        // only for a lone input at unit gain whose levels, if set, are the identity, and whose
        // channel count suits the output or a callback with a fixed count.
        bool mustMix =
            inputCount > 1 || link->gain != 1.0f ||
            (pluginRecord.category == kDspCategoryOutput && wantChannels != blockChannels) ||
            (link->levelsSet && link->isIdentity(blockChannels, target) != kAudioResultOk) ||
            (pluginRecord.read && pluginRecord.channels != 0 && pluginRecord.channels != blockChannels);
        if (!mustMix) {
            // A block passed by pointer never goes through mix, so a leftover ramp would otherwise
            // stay pending and play later.
            if (link->rampFrames > 0)
                link->finishRamp();
            passOut = block;
            passChannels = blockChannels;
            continue;
        }
        // Levels nobody has set are chosen at the first mix. A mono block into two channels of
        // layout 2 gets the centre pan, 0.7071 on each side, and fades in from the cleared levels;
        // equal counts at unit gain get the identity at once. setIdentity leaves levelsSet alone,
        // so it is set here.
        if (!link->levelsSet) {
            if ((blockChannels != target && blockChannels != 0) || link->gain != 1.0f)
                link->setPanLevels(0.0f, target, blockChannels, speakerLayout);
            else
                link->setIdentity();
            link->levelsSet = 1;
        }
        // Cleared only when the first audible block arrives, since mix adds to what is there and a
        // fully silent unit needs no clearing.
        if (!mixedAny) {
            std::memset(buffer, 0, sizeof(float) * size_t(target) * frames);
            mixedAny = true;
        }
        link->mix(buffer, block, target, blockChannels, frames);
        passChannels = target;
    }
    if (mixedAny) {
        *out = buffer;
        *outChannels = passChannels;
    } else if (passOut) {
        *out = passOut;
        *outChannels = passChannels;
    }
    return loopResult;
}

AudioEngineResult DspUnit::read(float** out, int32_t* outChannels, uint32_t* frames, int32_t speakerLayout,
                                int32_t wantChannels, uint32_t tick) {
    // The shortened count is written back, so the caller knows how many frames it really gets.
    if (system && *frames > system->mixBlockLength)
        *frames = system->mixBlockLength;
    const uint32_t n = *frames;
    *out = nullptr;
    *outChannels = 0;
    // A later consumer in the same tick gets the stored block and must not pull the inputs again,
    // which would advance the sources twice. For a silent unit out stays null.
    if (tick == lastTick) {
        if (!(flags & kDspFlagSilent)) {
            *out = buffer;
            *outChannels = cachedChannels;
        }
        return kAudioResultOk;
    }
    // Silence is assumed until an input delivers: readInputs clears the flag, and so does a read
    // callback further down.
    flags |= kDspFlagSilent;
    AudioEngineResult result = readInputs(out, outChannels, n, speakerLayout, wantChannels, tick);
    if (pluginRecord.read && !(flags & kDspFlagPassThrough) && system) {
        float* input = *out;
        int32_t channels = *outChannels;
        // The callback writes into buffer, so its input must lie elsewhere: a mix made in buffer
        // is moved to the scratch buffer first. With no input block at all, the scratch buffer
        // stands in for one.
        if (!input || input == buffer) {
            if (input)
                std::memcpy(system->scratchBuffer, input, sizeof(float) * size_t(channels) * n);
            input = system->scratchBuffer;
        }
        if (pluginRecord.channels != 0) {
            channels = pluginRecord.channels;
            std::memset(input, 0, sizeof(float) * size_t(channels) * n);
        } else if (channels == 0) {
            channels = wantChannels;
        }
        if (flags & kDspFlagSilent)
            std::memset(input, 0, sizeof(float) * size_t(channels) * n);
        pluginRecord.read(&callbackContext, input, buffer, n, channels, channels);
        *out = buffer;
        *outChannels = channels;
        // An effect may sound on after its input has ended, such as the tail of an echo, so its
        // output is never treated as silent.
        flags &= ~kDspFlagSilent;
    }
    // Fan-out and the tick cache: later consumers of this tick get the same block.
    if (outputCount > 1 && pluginRecord.category != kDspCategoryResampler && !(flags & kDspFlagSilent) &&
        *out != buffer) {
        if (*out)
            std::memcpy(buffer, *out, sizeof(float) * size_t(*outChannels) * n);
        else
            std::memset(buffer, 0, sizeof(float) * size_t(wantChannels) * n);
        *out = buffer;
    }
    cachedChannels = *outChannels;
    // Silent blocks are recorded too: a null block is written as zeros, so the ring keeps moving
    // with time and old sound does not linger in it.
    if (history)
        writeHistory(*out, *outChannels ? *outChannels : wantChannels, n);
    lastTick = tick;
    return result;
}

// ---- history ring ----

int32_t DspUnit::historyChannelCapacity() const {
    // The widest frame the ring must hold. allocateHistory sizes the block by it and writeHistory
    // clears and checks against it, so the two have to agree.
    if (!system)
        return 0;
    return system->outputChannels > system->maxSourceChannels ? system->outputChannels
                                                              : system->maxSourceChannels;
}

AudioEngineResult DspUnit::allocateHistory() {
    if (history)
        return kAudioResultOk;
    if (!system)
        return kAudioResultNoSystem;
    // The mixer tests history while it reads, so the ring appears only under the DSP lock.
    // historyChannels at 0 marks it as empty: the first block differs from it, and writeHistory
    // then clears the storage, which is not done here.
    AudioLockScope scope(system->dspLock);
    void* block = nullptr;
    AudioEngineResult result = system->historyBlocks.allocate(&block, historyChannelCapacity());
    if (result != kAudioResultOk)
        return result;
    historyWrite = 0;
    historyChannels = 0;
    history = static_cast<float*>(block);
    return kAudioResultOk;
}

AudioEngineResult DspUnit::freeHistory() {
    if (!history || !system)
        return kAudioResultOk;
    // Keeps the mixer from writing to the ring while it is handed back. releaseNow calls this
    // after cutting the connections.
    AudioLockScope scope(system->dspLock);
    system->historyBlocks.free(history);
    history = nullptr;
    return kAudioResultOk;
}

AudioEngineResult DspUnit::getHistory(float** outBuffer, uint32_t* writePosition, uint32_t* length) const {
    // Gives the live ring, not a copy, and null if none was made. writePosition is the frame to be
    // written next, which in a full ring is the oldest one.
    if (outBuffer)
        *outBuffer = history;
    if (writePosition)
        *writePosition = historyWrite;
    if (length)
        *length = kDspHistoryFrames;
    return kAudioResultOk;
}

void DspUnit::writeHistory(const float* block, int32_t channels, uint32_t frames) {
    const int32_t capacity = historyChannelCapacity();
    // A block without channels or wider than the storage is left out, and the ring keeps its
    // contents and position.
    if (channels <= 0 || channels > capacity)
        return;
    if (channels != historyChannels) {
        // A new frame width starts the ring over, so no frame mixes two layouts.
        std::memset(history, 0, sizeof(float) * size_t(capacity) * kDspHistoryFrames);
        historyWrite = 0;
        historyChannels = channels;
    }
    uint32_t done = 0;
    while (done < frames) {
        // A block that reaches the end is written in two parts: with 100 frames of room and 256 to
        // store, 100 go to the end and 156 to the start, and historyWrite ends at 156.
        const uint32_t room = kDspHistoryFrames - historyWrite;
        const uint32_t part = frames - done < room ? frames - done : room;
        float* target = history + size_t(historyWrite) * size_t(channels);
        const size_t floats = size_t(part) * size_t(channels);
        if (block)
            std::memcpy(target, block + size_t(done) * size_t(channels), sizeof(float) * floats);
        else
            std::memset(target, 0, sizeof(float) * floats);
        done += part;
        historyWrite = (historyWrite + part) % kDspHistoryFrames;
    }
}

AudioEngineResult DspUnit::copyHistory(float* out, uint32_t count, int32_t channelOffset) const {
    if (!system)
        return kAudioResultNoSystem;
    AudioLockScope scope(system->dspLock);
    if (!history || count > kDspHistoryFrames)
        return kAudioResultInvalidParameter;
    if (historyChannels == 0) {
        // Nothing mixed since the ring was made: the newest frames are silence.
        std::memset(out, 0, sizeof(float) * count);
        return kAudioResultOk;
    }
    if (channelOffset < 0 || channelOffset >= historyChannels)
        return kAudioResultInvalidParameter;
    // The ring length is added before count is taken away, because the unsigned difference would
    // otherwise drop below zero. With the write position at 10 and 64 frames wanted, the copy
    // starts 54 frames before the end, wraps once and finishes with the newest frame.
    const uint32_t start = (historyWrite + kDspHistoryFrames - count) % kDspHistoryFrames;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t frame = (start + i) % kDspHistoryFrames;
        out[i] = history[size_t(frame) * size_t(historyChannels) + size_t(channelOffset)];
    }
    return kAudioResultOk;
}

AudioEngineResult DspUnit::analyseSpectrum(float* out, int32_t count, int32_t channelOffset,
                                           int32_t channelLimit, int32_t windowKind) {
    if (!out)
        return kAudioResultInvalidParameter;
    AudioFftState* state = nullptr;
    AudioEngineResult result = getSharedFftState(&state);
    if (result != kAudioResultOk)
        return result;
    // channelLimit bounds the offset only as far as the caller knows the channels; copyHistory
    // checks it again against the channels really recorded.
    if (!dspSpectrumCountValid(count) || channelOffset < 0 || channelOffset >= channelLimit)
        return kAudioResultInvalidParameter;
    // The ring is made on first use, so the first analysis of a unit usually sees silence until
    // blocks have been read. From then on the unit also answers 0 in directMixChannels, since its
    // block must be built to be recorded.
    result = allocateHistory();
    if (result != kAudioResultOk)
        return result;
    // A spectrum of count values needs twice as many samples: 512 values take a window of 1024. A
    // window longer than the ring is refused by copyHistory.
    const uint32_t window = uint32_t(count) * 2;
    float* samples = static_cast<float*>(VIREO_AUDIO_ALLOC(sizeof(float) * window, 0));
    if (!samples)
        return kAudioResultOutOfMemory;
    // The samples are copied out under the DSP lock and transformed after it is released, so the
    // mixer waits only for the copy.
    result = copyHistory(samples, window, channelOffset);
    if (result == kAudioResultOk) {
        system->spectrumTimer.start();
        result = computeSpectrum(state, samples, 0, window, out, window, 0, 1, windowKind);
        system->spectrumTimer.stop(kCpuTimerWeight);
    }
    VIREO_AUDIO_FREE(samples);
    return result;
}

AudioEngineResult DspUnit::getOutputData(float* out, int32_t count, int32_t channelOffset,
                                         int32_t channelLimit) {
    if (!out || count <= 0 || channelOffset < 0 || channelOffset >= channelLimit)
        return kAudioResultInvalidParameter;
    // Shares the ring with analyseSpectrum, and the first call likewise creates it and gives
    // silence if nothing has been recorded. The samples of one channel come out in time order, the
    // newest last.
    AudioEngineResult result = allocateHistory();
    if (result != kAudioResultOk)
        return result;
    return copyHistory(out, uint32_t(count), channelOffset);
}

} // namespace vireo
