/*
 * Plays one channel in one of two ways: SoftwareChannel feeds samples through the mixing network,
 * while EmulatedChannel makes no sound and only counts its position by elapsed time. A software
 * voice makes its units in initialize, is given a sound or a unit by setupForSound or
 * setupForUnit, and is then wired by start as source, optional low-pass, head, group. The network
 * pulls samples through voiceReadSource into readSource; the cursor, loop values and sound pointer
 * it uses are set by the control methods under dspLock. Changes of volume, obstruction and 3D
 * placement end in setVolume, which updates the direct link, then the filter, then the reverb
 * sends. Those steps do nothing until start has set the link and the started flag.
 */
#include "audio-engine/AudioEngineVoice.h"

#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/ResamplerDsp.h"
#include "audio-engine/SpeakerGainMatrix.h"
#include "audio-engine/effects/AudioEngineReverb.h"
#include "audio-engine/effects/BuiltinEffects.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Read callback of the reader unit; the voice travels in pluginData. The result 1 says the source
// has run out, the same answer readSource gives after padding with silence. With no voice the
// output is left untouched.
AudioEngineResult voiceReadSource(DspCallbackContext* context, float*, void* output, uint32_t frames, int32_t,
                                  int32_t) {
    SoftwareChannel* voice = static_cast<SoftwareChannel*>(context->pluginData);
    return voice ? voice->readSource(output, frames) : 1;
}

// Null when there is no system or it has no reverbs; the callers take that as nothing to do and
// not as an error.
AudioEngineReverb* systemReverbOf(const AudioEngineSystem* system) {
    return system && system->reverbs ? &system->reverbs->systemReverb : nullptr;
}

// The engine's millibel-to-gain conversion.
float millibelGain(int32_t millibels) {
    // 2000 millibels are a factor of ten in amplitude: 0 gives 1.0, -2000 gives 0.1 and -600 about
    // 0.5.
    return std::pow(10.0f, float(millibels) / 2000.0f);
}

} // namespace

// Bits 4-7 of the flags choose the slots that take the whole record, and with none set slot 0
// takes it. Flags of 0x20 match 16 << 1, so slot 1 gets the full record and the others just the
// level in words[0].
AudioEngineResult AudioEngineVoice::setReverbSends(const AudioReverbSendRecord* record) {
    if (!record)
        return kAudioResultInvalidParameter;
    AudioEngineReverb* reverb = systemReverbOf(system);
    if (!owner || !reverb)
        return kAudioResultOk;
    const uint32_t selected = record->flags & 0xF0u;
    const int32_t selectedCount = std::popcount(selected);
    for (int32_t slot = 0; slot < kReverbSlotCount; ++slot) {
        if ((selected & (16u << uint32_t(slot))) || (selected == 0 && slot == 0)) {
            // A refusal is returned only when at most one slot was selected. With 0x30, an error
            // from slot 0 is dropped so that slot 1 still gets its record.
            AudioEngineResult result = reverb->setChannelSend(slot, owner->index, record, nullptr);
            if (result != kAudioResultOk && selectedCount <= 1)
                return result;
            continue;
        }
        // The other instances take the send level only; an instance without a table is left alone.
        AudioReverbSendRecord current{};
        if (reverb->getChannelSend(slot, owner->index, &current, nullptr) == kAudioResultOk) {
            current.words[0] = record->words[0];
            reverb->setChannelSend(slot, owner->index, &current, nullptr);
        }
    }
    return kAudioResultOk;
}

// The record is both input and output: its flags say which slot to read. Bits are tested from 0x20
// upwards, so 0x60 reads slot 1, and 0x10 or no bit reads slot 0. Without an owner or a reverb the
// record stays as it was and the call succeeds.
AudioEngineResult AudioEngineVoice::getReverbSends(AudioReverbSendRecord* record) {
    if (!record)
        return kAudioResultInvalidParameter;
    AudioEngineReverb* reverb = systemReverbOf(system);
    if (!owner || !reverb)
        return kAudioResultOk;
    const uint32_t flags = record->flags;
    const int32_t slot = (flags & 0x20u) ? 1 : (flags & 0x40u) ? 2 : (flags & 0x80u) ? 3 : 0;
    return reverb->getChannelSend(slot, owner->index, record, nullptr);
}

AudioEngineResult AudioEngineVoice::initialize(int32_t voiceIndex, AudioEngineSystem* owner,
                                               AudioOutput* from) {
    index = voiceIndex;
    system = owner;
    output = from;
    voiceFlags = kVoiceFlagFree;
    return kAudioResultOk;
}

// ---- software channel ----

SoftwareChannel::SoftwareChannel() = default;

SoftwareChannel::~SoftwareChannel() = default;

// On an error the units made so far stay in their members; releaseVoice tests each pointer
// separately, so it can clear a half-built voice.
AudioEngineResult SoftwareChannel::initialize(int32_t voiceIndex, AudioEngineSystem* owner,
                                              AudioOutput* from) {
    AudioEngineVoice::initialize(voiceIndex, owner, from);
    headUnit = VIREO_AUDIO_NEW(DspUnit);
    readerUnit = VIREO_AUDIO_NEW(ResamplerDsp);
    if (!headUnit || !readerUnit)
        return kAudioResultOutOfMemory;
    DspPluginRecord head;
    std::strncpy(head.name, "Channel head", sizeof head.name - 1);
    head.category = kDspCategoryMixPoint;
    head.type = 5;
    headUnit->system = owner;
    AudioEngineResult result = headUnit->initialize(&head);
    if (result != kAudioResultOk)
        return result;
    DspPluginRecord reader;
    std::strncpy(reader.name, "Sample reader", sizeof reader.name - 1);
    reader.category = kDspCategoryResampler;
    // A starting format only: setupForSound initializes the reader again when the sound's channel
    // count or sample format differs.
    reader.channels = 1;
    reader.read = voiceReadSource;
    readerUnit->system = owner;
    result = readerUnit->initialize(&reader);
    // voiceReadSource finds the voice through this pointer, so it is set after each initialize of
    // the reader, here and in setupForSound.
    readerUnit->callbackContext.pluginData = this;
    if (result != kAudioResultOk)
        return result;
    // One low-pass serves all three options. Its presence also changes the level path: directGain
    // then leaves the obstruction out, and occlusionFilterValue turns it into a cut-off instead.
    // It passes the signal through until a value below the full band arrives.
    if (owner->initFlags & (kSystemInitOcclusionFilter | kSystemInitRearFilter | kSystemInitDistanceFilter)) {
        result = owner->makeBuiltinUnit(kDspTypeSimpleLowPass, &occlusionFilterUnit);
        if (result != kAudioResultOk)
            return result;
        DspUnit::setPassThrough(occlusionFilterUnit, true);
    }
    return kAudioResultOk;
}

// The base voice has no unit to take data from; SoftwareChannel answers from its head unit
// instead.
AudioEngineResult AudioEngineVoice::analyseSpectrum(float*, int32_t, int32_t, int32_t) {
    return kAudioResultNotConnected;
}

AudioEngineResult AudioEngineVoice::getOutputData(float*, int32_t, int32_t) {
    return kAudioResultNotConnected;
}

AudioEngineResult SoftwareChannel::analyseSpectrum(float* out, int32_t count, int32_t channelOffset,
                                                   int32_t windowKind) {
    if (!headUnit)
        return kAudioResultNotConnected;
    return headUnit->analyseSpectrum(out, count, channelOffset, sourceChannels(), windowKind);
}

AudioEngineResult SoftwareChannel::getOutputData(float* out, int32_t count, int32_t channelOffset) {
    if (!headUnit)
        return kAudioResultNotConnected;
    return headUnit->getOutputData(out, count, channelOffset, sourceChannels());
}

// The head and reader were allocated by initialize and are deleted here. The filter came from the
// system's makeBuiltinUnit, so it is unlinked through its systemNode and released, without a
// delete here. Clearing the pointers makes a second call do nothing.
AudioEngineResult SoftwareChannel::releaseVoice() {
    if (headUnit) {
        headUnit->releaseNow(false, true);
        audioDelete(headUnit);
    }
    if (readerUnit) {
        readerUnit->releaseNow(false, true);
        audioDelete(readerUnit);
    }
    if (occlusionFilterUnit) {
        occlusionFilterUnit->systemNode.unlinkAndResetKey();
        occlusionFilterUnit->releaseNow(true, true);
    }
    headUnit = nullptr;
    readerUnit = nullptr;
    occlusionFilterUnit = nullptr;
    return kAudioResultOk;
}

// A channel without a group of its own plays into the root group. The result can be null, so
// callers test it.
AudioEngineChannelGroup* SoftwareChannel::currentGroup() const {
    if (owner && owner->channelGroup)
        return owner->channelGroup;
    return system ? system->rootGroup : nullptr;
}

// Stays true through the fade after stop: started is already false then, but the reader has not
// yet reached its stop tick. A started voice also counts while its head has an output link, which
// covers a played unit that does not use the reader.
bool SoftwareChannel::stillSounding() {
    bool stopped = true;
    AudioLockScope scope(system->dspLock);
    readerUnit->isStopped(&stopped);
    return !stopped || (headUnit->outputCount > 0 && started);
}

// To be called before the sound's data goes away. With sourceSound cleared, readSource writes
// silence instead of copying from that data. A voice that reads another sound is left alone.
void SoftwareChannel::forgetSound(const AudioEngineSound* going) {
    AudioLockScope scope(system->dspLock);
    if (sourceSound == going) {
        sourceSound = nullptr;
        readerUnit->schedule->stopTick = 0;
    }
}

// Fills exactly the requested frames, in runs that end at the loop end or the sound's end, and
// pads the rest with silence. With length 100, cursor 90, no loop and 32 frames asked, it copies
// 10, clears 22 and returns 1.
AudioEngineResult SoftwareChannel::readSource(void* destination, uint32_t frames) {
    const AudioEngineSound* playing = sourceSound;
    const uint32_t bytes =
        readerUnit ? audioFrameBytes(readerUnit->pluginRecord.sampleFormat, readerUnit->pluginRecord.channels)
                   : 0;
    uint8_t* target = static_cast<uint8_t*>(destination);
    if (!playing || !playing->data) {
        std::memset(target, 0, size_t(frames) * bytes);
        return 1;
    }
    const uint8_t* data = static_cast<const uint8_t*>(playing->data);
    uint32_t done = 0;
    while (done < frames) {
        uint32_t end = playing->lengthFrames;
        // Worked out again on each pass, because the last wrap turns looping off and moves the end
        // from the loop's end to the sound's. Loop 20 to 70, one repeat left, cursor 60, 32 frames
        // asked: 10 frames are copied, the cursor wraps to 20 with no repeats left, and 22 more
        // follow. A loop of length 0 is excluded because it would wrap forever without copying.
        bool looping = sourceLoopsLeft != 0 && (playing->mode & kSoundModeLoopNormal) && sourceLoopLength > 0;
        if (looping)
            end = sourceLoopStart + sourceLoopLength;
        // Also true when seek or setLoopRange has left the cursor beyond the loop's end; the
        // cursor then jumps to the loop start.
        if (sourceCursor >= end) {
            if (!looping) {
                std::memset(target + size_t(done) * bytes, 0, size_t(frames - done) * bytes);
                return 1;
            }
            sourceCursor = sourceLoopStart;
            // A negative count is not reduced, so such a loop repeats until something else stops
            // it.
            if (sourceLoopsLeft > 0)
                --sourceLoopsLeft;
            continue;
        }
        uint32_t take = end - sourceCursor < frames - done ? end - sourceCursor : frames - done;
        std::memcpy(target + size_t(done) * bytes, data + size_t(sourceCursor) * bytes, size_t(take) * bytes);
        sourceCursor += take;
        done += take;
    }
    return kAudioResultOk;
}

// Hands the sound and loop settings to the side that reads samples, all under one lock so that the
// reader's format, the cursor and the loop range change together. The reader is initialized again
// only when the format differs.
AudioEngineResult SoftwareChannel::setupForSound() {
    if (!sound)
        return kAudioResultInvalidParameter;
    AudioLockScope scope(system->dspLock);
    DspPluginRecord record = readerUnit->pluginRecord;
    record.channels = sound->channels;
    record.sampleFormat = sound->format;
    if (record.channels != readerUnit->pluginRecord.channels ||
        record.sampleFormat != readerUnit->pluginRecord.sampleFormat) {
        AudioEngineResult result = readerUnit->initialize(&record);
        if (result != kAudioResultOk)
            return result;
        readerUnit->callbackContext.pluginData = this;
    }
    sourceSound = sound;
    // start prefers sourceUnit to the reader, so a unit left from an earlier play would be heard
    // instead of this sound.
    sourceUnit = nullptr;
    sourceCursor = 0;
    sourceLoopStart = loopStart;
    sourceLoopLength = loopLength;
    // readSource counts this copy down, while loopCount keeps the requested number for the next
    // setup.
    sourceLoopsLeft = loopCount;
    readerUnit->sourceLength = sound->lengthFrames;
    readerUnit->loopEnabled = (sound->mode & kSoundModeLoopNormal) ? 1 : 0;
    readerUnit->schedule->flags = readerUnit->loopEnabled ? kScheduleLoops : 0;
    readerUnit->schedule->loopStart = loopStart;
    readerUnit->schedule->loopLength = loopLength;
    readerUnit->setPosition(0, false);
    return kAudioResultOk;
}

// The unit will feed the head in place of the reader, so sourceSound is cleared; setupForSound
// does the reverse. The voice keeps just the pointer, and stop lets go of it.
AudioEngineResult SoftwareChannel::setupForUnit(DspUnit* source) {
    if (!source)
        return kAudioResultInvalidParameter;
    AudioLockScope scope(system->dspLock);
    sourceSound = nullptr;
    sourceUnit = source;
    readerUnit->schedule->stopTick = 0;
    return kAudioResultOk;
}

// Decides how many input columns the speaker matrix gets and which pan law setPan uses. A voice
// with neither sound nor unit answers 1 and is treated as mono.
int32_t SoftwareChannel::sourceChannels() const {
    if (sound)
        return sound->channels;
    // A unit without a fixed channel count produces the channels it is asked for: the output's.
    if (sourceUnit)
        return sourceUnit->pluginRecord.channels > 0 ? sourceUnit->pluginRecord.channels
                                                     : system->outputChannels;
    return 1;
}

// Wires the voice from its output end to its source: old links off, head into the group, source
// into the head. Running flags and levels follow only once every link has been queued, so an error
// on the way returns with started unchanged.
AudioEngineResult SoftwareChannel::start() {
    AudioEngineChannelGroup* group = currentGroup();
    if (!group || !group->hasHeadUnit)
        return kAudioResultNotInitialized;
    // Network changes go through the command queue; the new link is reset and carries this voice's levels
    // from its first block, ramping in from silence.
    AudioEngineResult result = headUnit->queueDetachAll(true, true);
    if (result != kAudioResultOk)
        return result;
    DspLink* link = nullptr;
    result = group->headUnit.queueAttachInput(headUnit, false, nullptr, &link);
    if (result != kAudioResultOk)
        return result;
    // The head reads the sound's reader, or the unit the voice plays, through the occlusion filter if any.
    DspUnit* source = sourceUnit ? sourceUnit : readerUnit;
    if (occlusionFilterUnit) {
        result = occlusionFilterUnit->queueDetachAll(true, false);
        if (result == kAudioResultOk)
            result = headUnit->queueAttachInput(occlusionFilterUnit, false, nullptr, nullptr);
        if (result == kAudioResultOk)
            result = occlusionFilterUnit->queueAttachInput(source, false, nullptr, nullptr);
    } else {
        result = headUnit->queueAttachInput(source, false, nullptr, nullptr);
    }
    if (result != kAudioResultOk)
        return result;
    {
        AudioLockScope scope(system->dspLock);
        mixConnection = link;
        // The current gain is written directly, not through setGain, so the link begins at 0;
        // setVolume below then gives it the level to ramp to.
        mixConnection->gain = 0.0f;
        headUnit->flags |= kDspFlagRunning;
        if (occlusionFilterUnit)
            occlusionFilterUnit->flags |= kDspFlagRunning;
        // A played unit is not the voice's own, so its running flag is not touched; the reader is
        // set running only when it is the source.
        if (!sourceUnit) {
            readerUnit->flags |= kDspFlagRunning;
            readerUnit->setStopTick(false, false);
        }
        started = true;
    }
    // From here the order matters: the sends, the volume and the speaker mix each return early
    // unless started and their link or source are set. The volume and gains asked for before the
    // start were kept in lastVolume and gains and take effect now.
    reverbSource = sourceUnit ? sourceUnit : readerUnit;
    connectReverbSends();
    setVolume(lastVolume);
    return applySpeakerMix(gains);
}

AudioEngineResult SoftwareChannel::stop() {
    DspUnit* going = nullptr;
    {
        AudioLockScope scope(system->dspLock);
        if (mixConnection) {
            // Fade out over the next block instead of cutting the wave: the link ramps to silence, then the
            // reader stops.
            mixConnection->setGain(0.0f);
            // Two ticks past the last one leave room for the fading block: with lastTick at 100
            // the reader stops at 102.
            readerUnit->schedule->stopTick = readerUnit->clockUnit ? readerUnit->clockUnit->lastTick + 2 : 0;
        } else {
            readerUnit->schedule->stopTick = 0;
        }
        // Keeps a looping sound from wrapping again during the fade.
        sourceLoopsLeft = 0;
        started = false;
        going = sourceUnit;
        sourceUnit = nullptr;
    }
    // Works from reverbSource and not sourceUnit, so the sends can still be found after sourceUnit
    // was cleared above.
    disconnectReverbSends();
    // A played unit stays the caller's; the head lets go of it (the voice's next start detaches the rest).
    return going ? headUnit->queueDetachInput(going, nullptr) : kAudioResultOk;
}

// The network moves this voice along by reading it, so elapsed time is not needed;
// EmulatedChannel::update is the one that counts it.
AudioEngineResult SoftwareChannel::update(uint32_t) {
    return kAudioResultOk;
}

// Pausing takes the running flag off the head and leaves the links in place. Resuming sets it only
// on a started voice, so a stopped one does not come back to life. start sets the flag itself, so
// a pause made earlier does not outlast it.
AudioEngineResult SoftwareChannel::setPaused(bool paused) {
    AudioLockScope scope(system->dspLock);
    if (paused)
        headUnit->flags &= ~kDspFlagRunning;
    else if (started)
        headUnit->flags |= kDspFlagRunning;
    return kAudioResultOk;
}

// Turns the channel's volume into the gain of the direct link. The share p blends each positional
// gain with 1: a distance gain of 0.25 counts as 0.25 at p = 1, as 0.625 at p = 0.5 and not at all
// for a 2D voice. The group's directGain is left out when a filter exists, since
// occlusionFilterValue already includes it.
float SoftwareChannel::directGain(float value) const {
    float gain = value;
    if (owner) {
        float p = (mode & kSoundMode3d) ? owner->positionalShare : 0.0f;
        gain *= owner->fadeLevel * owner->levelScale * (1.0f - p + owner->distanceGain * p) *
                (1.0f - p + owner->coneGain * p);
    }
    if (AudioEngineChannelGroup* group = currentGroup())
        gain *= group->effectiveVolume * (occlusionFilterUnit ? 1.0f : group->directGain);
    // With a filter the obstruction narrows the band instead of lowering the level.
    return occlusionFilterUnit ? gain : gain * (1.0f - occlusionDirect) * (1.0f - occlusionReverb);
}

// How much of the band stays open, as the product of the obstruction and the rear factor. A 2D
// voice has a share of 0, so the source's angle does not affect it.
float SoftwareChannel::occlusionFilterValue() const {
    AudioEngineChannelGroup* group = currentGroup();
    const float occlusion =
        (1.0f - occlusionDirect) * (1.0f - occlusionReverb) * (group ? group->directGain : 1.0f);
    const float share = (owner && (mode & kSoundMode3d)) ? owner->positionalShare : 0.0f;
    float rear = kVoiceFilterFullBand;
    if (system->initFlags & kSystemInitRearFilter) {
        // Folds the angle to 0..180 so that left and right behave alike: 270 becomes -90, then 90.
        // Between the inner and outer angles the factor falls in a straight line, so halfway
        // between them it is halfway to kRearFilterFactor.
        float angle = std::fabs(std::remainder(sourceAngle, 360.0f));
        if (angle >= kRearFilterOuterAngle)
            rear = kRearFilterFactor;
        else if (angle > kRearFilterInnerAngle)
            rear = kVoiceFilterFullBand + (kRearFilterFactor - kVoiceFilterFullBand) *
                                              (angle - kRearFilterInnerAngle) /
                                              (kRearFilterOuterAngle - kRearFilterInnerAngle);
    }
    // The positional share blends the rear factor in; the obstruction narrows both parts.
    return occlusion * ((1.0f - share) + share * rear);
}

// Turns the open share of the band into a cut-off. At the full band the filter is bypassed instead
// of being set to its highest cut-off.
AudioEngineResult SoftwareChannel::updateOcclusionFilter() {
    if (!occlusionFilterUnit)
        return kAudioResultOk;
    const float f = occlusionFilterValue();
    if (f >= kVoiceFilterFullBand)
        return DspUnit::setPassThrough(occlusionFilterUnit, true);
    // The square makes the cut-off fall faster than the value: 0.5 lands a quarter of the way from
    // the lowest to the highest cut-off.
    const float cutoff =
        std::clamp(f * f * (kVoiceFilterMaxCutoff - kVoiceFilterMinCutoff) + kVoiceFilterMinCutoff,
                   kVoiceFilterMinCutoff, kVoiceFilterMaxCutoff);
    AudioEngineResult result;
    {
        // The low-pass takes its cut-off at once: the mixer may not be reading it meanwhile.
        AudioLockScope scope(system->dspConnectionLock);
        result = occlusionFilterUnit->setParameterValue(0, cutoff);
    }
    if (result != kAudioResultOk)
        return result;
    // Switched in after the new cut-off is set, so the filter does not come in with an old one.
    return DspUnit::setPassThrough(occlusionFilterUnit, false);
}

// The obstruction enters the direct gain, the filter and the sends, so the last volume is applied
// again to recompute all three.
AudioEngineResult SoftwareChannel::setOcclusion(float direct, float reverb) {
    AudioEngineVoice::setOcclusion(direct, reverb);
    return setVolume(lastVolume);
}

// The value is kept before the voice looks at its state, so a volume set before start is applied
// by start. It is the level without fade, group or 3D factors, which lets other methods pass
// lastVolume again whenever one of those factors changes.
AudioEngineResult SoftwareChannel::setVolume(float value) {
    lastVolume = value;
    {
        AudioLockScope scope(system->dspLock);
        if (!mixConnection || !started)
            return kAudioResultOk;
        AudioEngineResult result = mixConnection->setGain(directGain(value));
        if (result != kAudioResultOk)
            return result;
    }
    AudioEngineResult result = updateOcclusionFilter();
    return result != kAudioResultOk ? result : updateReverbSends(value);
}

// Finds the link of this voice's send in a slot, or null. reverbSendSlots limits the search to
// links this voice attached itself. The flags come back without the slot bits 4-7, and 0 then
// means the send follows the channel; on null they are not written, so callers test the link as
// well.
DspLink* SoftwareChannel::reverbSendLink(int32_t slot, uint32_t* flags) const {
    const AudioEngineReverb* reverb = systemReverbOf(system);
    if (!reverb || !owner || !(reverbSendSlots & (1u << uint32_t(slot))))
        return nullptr;
    AudioReverbSendRecord record{};
    void* object = nullptr;
    if (reverb->getChannelSend(slot, owner->index, &record, &object) != kAudioResultOk)
        return nullptr;
    if (flags)
        *flags = record.flags & ~0xF0u;
    return static_cast<DspLink*>(object);
}

// The sends branch off the source itself, ahead of the low-pass and the head, so obstruction
// reaches them through the level set in updateReverbSends. Slots without a unit or already holding
// a link are skipped, which makes a repeated call harmless to existing sends.
AudioEngineResult SoftwareChannel::connectReverbSends() {
    AudioEngineReverb* reverb = systemReverbOf(system);
    if (!reverb || !owner || !started || !reverbSource)
        return kAudioResultOk;
    for (int32_t slot = 0; slot < kReverbSlotCount; ++slot) {
        DspUnit* target = reverb->slots[slot].unit;
        const uint32_t bit = 1u << uint32_t(slot);
        void* object = nullptr;
        if (!target || reverb->getChannelSend(slot, owner->index, nullptr, &object) != kAudioResultOk ||
            object)
            continue;
        DspLink* link = nullptr;
        AudioEngineResult result = target->queueAttachInput(reverbSource, false, nullptr, &link);
        if (result != kAudioResultOk)
            return result;
        {
            // Not in the network until the queue runs: the send ramps in from silence like the direct path.
            AudioLockScope scope(system->dspLock);
            link->gain = 0.0f;
        }
        // Recorded with the channel so that reverbSendLink can find the link later for levels and
        // for detaching.
        reverb->setChannelSend(slot, owner->index, nullptr, link);
        reverbSendSlots |= bit;
    }
    shareMatrixWithSends();
    return updateReverbSends(lastVolume);
}

// Gives the sends that follow the channel the same speaker levels as the direct link. It copies
// the target levels, not the ones reached so far in a ramp. Before the direct link has levels
// there is nothing to copy, and applySpeakerMix later sets both.
void SoftwareChannel::shareMatrixWithSends() {
    AudioLockScope scope(system->dspLock);
    if (!mixConnection || !mixConnection->levelsSet)
        return;
    for (int32_t slot = 0; slot < kReverbSlotCount; ++slot) {
        uint32_t sendFlags = 0;
        DspLink* send = reverbSendLink(slot, &sendFlags);
        for (int32_t row = 0; send && sendFlags == 0 && row < mixConnection->outputChannels; ++row)
            send->setRowLevels(row, mixConnection->targetLevels[row], mixConnection->inputChannels);
    }
}

// Needs reverbSource to be still the unit the links were made from. The slot bits are cleared
// after the loop because reverbSendLink reads them to find each link.
void SoftwareChannel::disconnectReverbSends() {
    AudioEngineReverb* reverb = systemReverbOf(system);
    for (int32_t slot = 0; reverb && slot < kReverbSlotCount; ++slot) {
        if (DspLink* link = reverbSendLink(slot, nullptr)) {
            reverb->slots[slot].unit->queueDetachInput(reverbSource, link);
            reverb->clearChannelSendObject(slot, owner->index);
        }
    }
    reverbSendSlots = 0;
}

// Each send's level is a blend between a positional part and a flat part without distance or
// obstruction. With room gain and volumes at 1, no obstruction, a distance gain of 0.25 and a
// share of 0.5, it is 0.25 + (1 - 0.25) * 0.5 = 0.625. A 2D voice has a share of 0 and so gets the
// flat part.
AudioEngineResult SoftwareChannel::updateReverbSends(float value) {
    AudioEngineReverb* reverb = systemReverbOf(system);
    if (!reverb || !owner || !reverbSendSlots)
        return kAudioResultOk;
    AudioEngineChannelGroup* group = currentGroup();
    const float groupVolume = group ? group->effectiveVolume : 1.0f;
    const float reverbPath = (1.0f - occlusionReverb) * (group ? group->reverbGain : 1.0f);
    const float channelVolume = owner->fadeLevel * owner->levelScale;
    const bool positional = (mode & kSoundMode3d) != 0;
    const float share = positional ? owner->positionalShare : 0.0f;
    for (int32_t slot = 0; slot < kReverbSlotCount; ++slot) {
        AudioReverbSendRecord record{};
        void* object = nullptr;
        if (!(reverbSendSlots & (1u << uint32_t(slot))) ||
            reverb->getChannelSend(slot, owner->index, &record, &object) != kAudioResultOk || !object)
            continue;
        // The word is read as a signed number, since levels below full are negative millibels.
        const float roomGain = millibelGain(int32_t(record.words[0]));
        // A send flagged apart from the channel keeps its own level; 0 follows the channel's levels.
        const bool follows = (record.flags & ~0xF0u) == 0;
        const float flat = roomGain * groupVolume * channelVolume * value;
        float positionalPart = roomGain;
        if (follows)
            positionalPart *= positional
                                  ? reverbPath * channelVolume * owner->distanceGain * groupVolume * value
                                  : groupVolume * value;
        const float level = positionalPart + (flat - positionalPart) * (1.0f - share);
        AudioLockScope scope(system->dspLock);
        AudioEngineResult result = static_cast<DspLink*>(object)->setGain(level);
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

// A new record can change a send's level and also whether it follows the channel, so both the
// speaker levels and the gains are passed on again.
AudioEngineResult SoftwareChannel::setReverbSends(const AudioReverbSendRecord* record) {
    AudioEngineResult result = AudioEngineVoice::setReverbSends(record);
    if (result != kAudioResultOk)
        return result;
    shareMatrixWithSends();
    return updateReverbSends(lastVolume);
}

// The group's pitch and, for 3D, the Doppler factor multiply the channel's own rate: 48000 with
// pitch 0.5 and Doppler 1.1 reads at 26400. The value is not kept here, so update3d passes the
// owner's frequency each time.
AudioEngineResult SoftwareChannel::setFrequency(float value) {
    float pitch = 1.0f;
    if (AudioEngineChannelGroup* group = currentGroup())
        pitch = group->effectivePitch;
    if (owner && (mode & kSoundMode3d))
        pitch *= owner->dopplerFactor;
    AudioLockScope scope(system->dspLock);
    return readerUnit->setFrequency(value * pitch);
}

AudioEngineResult SoftwareChannel::setPan(float value, bool) {
    pan = value;
    float levels[8] = {};
    float d = (value + 1.0f) * kPanScale, e = 1.0f - d;
    int32_t inputs = sourceChannels();
    int32_t layout = owner ? owner->speakerLayout : 2;
    // d and e add up to 1. Their square roots keep the summed power constant while a mono sound
    // moves across; layout 1000 uses the plain values, which keep the summed amplitude constant.
    // At -1, d is 0 and the sound is fully left.
    if (inputs == 1) {
        levels[0] = layout == 1000 ? e : std::sqrt(e);
        levels[1] = layout == 1000 ? d : std::sqrt(d);
    } else if (inputs == 2) {
        // Stereo acts as a balance: one side stays at full level while the other is lowered. At -1
        // the levels are 1 and 0.
        levels[0] = d <= kPanScale ? 1.0f : 2.0f * e;
        levels[1] = d <= kPanScale ? 2.0f * d : 1.0f;
    } else {
        // With more channels, entries 2 and 3 keep full level and the others follow their side: a
        // pan of 0.5 gives 0.5 on the left and 1 on the right.
        float left = std::fmin(1.0f, 1.0f - value), right = std::fmin(1.0f, 1.0f + value);
        float all[8] = {left, right, 1, 1, left, right, left, right};
        std::memcpy(levels, all, sizeof levels);
    }
    return applySpeakerMix(levels);
}

AudioEngineResult SoftwareChannel::setSpeakerGains(const float* levels) {
    return applySpeakerMix(levels);
}

// The gains are stored first, so a mix set on a voice that is not started is applied by start. The
// levels must hold as many floats as gains does.
AudioEngineResult SoftwareChannel::applySpeakerMix(const float* levels) {
    std::memcpy(gains, levels, sizeof gains);
    if (index >= 1 || !mixConnection || !started)
        return kAudioResultOk;
    int32_t inputs = sourceChannels();
    int32_t layout = owner ? owner->speakerLayout : system->speakerLayout;
    float matrix[8 * kDspMaxChannels];
    int32_t columns = 0;
    AudioEngineResult result =
        buildSpeakerGainMatrix(levels[0], levels[1], levels[2], levels[3], levels[4], levels[5], levels[6],
                               levels[7], layout, inputs, kInputOrderStandard, matrix, &columns);
    // No columns means no matrix was made, and the links keep the levels they have.
    if (result != kAudioResultOk || columns == 0)
        return result;
    AudioLockScope scope(system->dspLock);
    result = mixConnection->setLevels(matrix, columns);
    for (int32_t slot = 0; slot < kReverbSlotCount && result == kAudioResultOk; ++slot) {
        uint32_t sendFlags = 0;
        if (DspLink* send = reverbSendLink(slot, &sendFlags); send && sendFlags == 0)
            result = send->setLevels(matrix, columns);
    }
    return result;
}

// Sets the levels of one speaker on the direct link and on the sends that follow it. The row is
// not stored in gains, so a later start begins from the last full mix instead.
AudioEngineResult SoftwareChannel::setOutputRow(int32_t speaker, const float* levels, int32_t count) {
    AudioLockScope scope(system->dspLock);
    if (!mixConnection)
        return kAudioResultOk;
    AudioEngineResult result = mixConnection->setRowLevels(speaker, levels, count);
    for (int32_t slot = 0; slot < kReverbSlotCount && result == kAudioResultOk; ++slot) {
        uint32_t sendFlags = 0;
        if (DspLink* send = reverbSendLink(slot, &sendFlags); send && sendFlags == 0)
            result = send->setRowLevels(speaker, levels, count);
    }
    return result;
}

// With a sound the valid frames end one before its length: for 1000 frames, 999 is accepted and
// 1000 is refused. Without a sound the position is taken as frames, whatever the unit.
AudioEngineResult SoftwareChannel::seek(uint32_t position, uint32_t unit) {
    uint32_t frames = position;
    if (sound) {
        AudioEngineResult result = sound->toFrames(position, unit, &frames);
        if (result != kAudioResultOk)
            return result;
        if (frames >= sound->lengthFrames)
            return kAudioResultPositionOutOfRange;
    }
    AudioLockScope scope(system->dspLock);
    // Two positions move together under the lock: the cursor readSource copies from and the
    // reader's own, which tell reports.
    sourceCursor = frames;
    return readerUnit->setPosition(frames, false);
}

AudioEngineResult SoftwareChannel::tell(uint32_t* position, uint32_t unit) {
    if (!position)
        return kAudioResultInvalidParameter;
    uint32_t frames;
    {
        AudioLockScope scope(system->dspLock);
        // Taken from the reader and not from sourceCursor, which jumps ahead by whole runs as
        // readSource copies them.
        frames = readerUnit->positionFrame();
    }
    if (sound)
        return sound->fromFrames(frames, unit, position);
    // Without a sound there is no rate or frame size to convert with, so milliseconds and bytes
    // report 0.
    switch (unit) {
    case kPositionUnitSamples:
        *position = frames;
        return kAudioResultOk;
    case kPositionUnitMilliseconds:
    case kPositionUnitBytes:
        *position = 0;
        return kAudioResultOk;
    default:
        return kAudioResultUnsupportedFormat;
    }
}

AudioEngineResult SoftwareChannel::setLoopRange(uint32_t start, uint32_t lengthFrames) {
    AudioLockScope scope(system->dspLock);
    // The range lives in three places that must agree: the voice's own for the next setup, the one
    // readSource wraps by, and the reader's schedule.
    loopStart = sourceLoopStart = readerUnit->schedule->loopStart = start;
    loopLength = sourceLoopLength = readerUnit->schedule->loopLength = lengthFrames;
    return kAudioResultOk;
}

AudioEngineResult SoftwareChannel::setLoopRepeat(int32_t count) {
    AudioLockScope scope(system->dspLock);
    loopCount = sourceLoopsLeft = count;
    return kAudioResultOk;
}

// Reports the repeats still to come, not the number asked for: after a count of 3 and two wraps it
// gives 1.
AudioEngineResult SoftwareChannel::getLoopRepeat(int32_t* count) {
    AudioLockScope scope(system->dspLock);
    *count = sourceLoopsLeft;
    return kAudioResultOk;
}

// False as soon as stop is called, even though the fade is still heard; stillSounding covers that
// time. A played unit has no end the voice can see, so it counts as playing until the stop.
AudioEngineResult SoftwareChannel::isPlaying(bool* playing) {
    if (!playing)
        return kAudioResultInvalidParameter;
    bool stopped = true;
    {
        AudioLockScope scope(system->dspLock);
        readerUnit->isStopped(&stopped);
    }
    *playing = started && (!stopped || sourceUnit != nullptr);
    return kAudioResultOk;
}

AudioEngineResult SoftwareChannel::isEmulated(bool* emulated) {
    *emulated = false;
    return kAudioResultOk;
}

AudioEngineResult SoftwareChannel::getHeadUnit(DspUnit** out) {
    *out = headUnit;
    return kAudioResultOk;
}

// A voice that is not started has nothing to move, since start looks up the current group itself.
// Forced repeats the move even when both groups are the same.
AudioEngineResult SoftwareChannel::moveToGroup(AudioEngineChannelGroup* oldGroup,
                                               AudioEngineChannelGroup* newGroup, bool forced) {
    if (oldGroup == newGroup && !forced)
        return kAudioResultOk;
    if (!started || !newGroup || !newGroup->hasHeadUnit)
        return kAudioResultOk;
    AudioEngineResult result = headUnit->queueDetachAll(false, true);
    if (result != kAudioResultOk)
        return result;
    DspLink* link = nullptr;
    // Command lock before DSP lock, as every path that takes both.
    AudioLockScope commandScope(system->dspCommandLock);
    AudioLockScope scope(system->dspLock);
    result = newGroup->headUnit.queueAttachInput(headUnit, false, mixConnection, &link);
    if (result == kAudioResultOk)
        mixConnection = link;
    return result;
}

// A simplified speaker placement for stereo: the source's side against the listener's right axis turns into
// a pan, blended with the 2D pan by the positional share; the distance and cone gains reach the volume.
AudioEngineResult SoftwareChannel::update3d() {
    if (!(mode & kSoundMode3d) || !owner || !started)
        return kAudioResultOk;
    if (!sound && !sourceUnit)
        return kAudioResultInvalidHandle;
    SpatialSource source;
    source.channels = sourceChannels();
    // A direction is worked out only for exactly one listener; otherwise the source is placed
    // without one.
    if (system->listenerCount == 1) {
        const AudioListener& listener = system->listeners[0];
        AudioEngineResult result =
            spatialDirection(owner->position3d, listener.position, listener.forward, listener.right,
                             (mode & kSoundModeHeadRelative) != 0,
                             (system->initFlags & kSystemInitMirrorListener) != 0, &source.x, &source.y);
        if (result != kAudioResultOk)
            return result;
        source.hasDirection = true;
    }
    source.spread = owner->spread;
    source.panLevel = owner->positionalShare;
    source.speakerMode = owner->speakerLayout;
    source.levelMode = owner->levelMode;
    source.pan = owner->pan;
    std::memcpy(source.speakerMix, owner->speakerGains, sizeof source.speakerMix);
    SpatialGains placed;
    AudioEngineResult result = computeSpatialGains(system->speakerSet, source, &placed);
    if (result != kAudioResultOk)
        return result;
    // Stored before setVolume at the end, which uses the angle for the rear filter.
    sourceAngle = placed.sourceAngle;
    setFrequency(owner->frequency);
    if (placed.rows > 0) {
        // When the result is a speaker mix, the first column holds one gain per speaker and goes
        // through the matrix builder. Otherwise each row already has a level per input channel and
        // is set directly.
        if (placed.speakerMixOnly) {
            float levels[kSpeakerCount];
            for (int32_t r = 0; r < kSpeakerCount; ++r)
                levels[r] = placed.gains[r][0];
            result = applySpeakerMix(levels);
        } else {
            for (int32_t r = 0; r < placed.rows && result == kAudioResultOk; ++r)
                result = setOutputRow(r, placed.gains[r], placed.channels);
        }
    }
    // Applied even when the mix failed, so the distance and cone gains still take effect; the
    // mix's error is the one returned first.
    AudioEngineResult volumeResult = setVolume(lastVolume);
    return result != kAudioResultOk ? result : volumeResult;
}

// ---- emulated channel ----

AudioEngineResult EmulatedChannel::setupForSound() {
    positionFrames = 0.0;
    ended = false;
    return kAudioResultOk;
}

AudioEngineResult EmulatedChannel::setupForUnit(DspUnit*) {
    positionFrames = 0.0;
    ended = false;
    return kAudioResultOk;
}

// Leaves the position alone; setup or seek is what moves it.
AudioEngineResult EmulatedChannel::start() {
    started = true;
    ended = false;
    return kAudioResultOk;
}

// Moves the position by elapsed time and the frequency's size, so a negative frequency also counts
// forward: 48000 over 20 ms adds 960 frames. The double keeps fractions, so 44.1 frames a
// millisecond add up without loss from rounding down.
AudioEngineResult EmulatedChannel::update(uint32_t elapsedMs) {
    if (!started || paused || ended || !sound)
        return kAudioResultOk;
    positionFrames += double(std::fabs(frequency)) * double(elapsedMs) / 1000.0;
    double end = double(sound->lengthFrames);
    bool looping = (mode & kSoundModeLoopNormal) && loopCount != 0 && loopLength > 0;
    if (looping) {
        double loopEnd = double(loopStart) + double(loopLength);
        // A long step can pass several repeats, hence a loop. With start 100, length 50, one
        // repeat and position 160, it goes back to 110 and the count becomes 0, after which the
        // sound runs to its end. The test for a length above 0 keeps an endless count from
        // spinning here.
        while (positionFrames >= loopEnd && loopCount != 0) {
            positionFrames -= double(loopLength);
            if (loopCount > 0)
                --loopCount;
        }
    }
    // Held at the end so that tell reports the full length. Updates then do nothing until a start,
    // seek or setup clears the flag.
    if (positionFrames >= end) {
        positionFrames = end;
        ended = true;
    }
    return kAudioResultOk;
}

AudioEngineResult EmulatedChannel::stop() {
    started = false;
    ended = true;
    return kAudioResultOk;
}

AudioEngineResult EmulatedChannel::setPaused(bool value) {
    paused = value;
    return kAudioResultOk;
}

AudioEngineResult EmulatedChannel::setFrequency(float value) {
    frequency = value;
    return kAudioResultOk;
}

// Clearing ended lets a play that had run out go on from the new position. A position beyond the
// end is pulled back to it by the next update that runs.
AudioEngineResult EmulatedChannel::seek(uint32_t position, uint32_t unit) {
    uint32_t frames = position;
    if (sound) {
        AudioEngineResult result = sound->toFrames(position, unit, &frames);
        if (result != kAudioResultOk)
            return result;
    }
    positionFrames = double(frames);
    ended = false;
    return kAudioResultOk;
}

AudioEngineResult EmulatedChannel::tell(uint32_t* position, uint32_t unit) {
    if (!position)
        return kAudioResultInvalidParameter;
    // Drops the fraction, so 959.9 reports as 959. Without a sound the unit is ignored and frames
    // are returned.
    uint32_t frames = uint32_t(positionFrames);
    if (!sound) {
        *position = frames;
        return kAudioResultOk;
    }
    return sound->fromFrames(frames, unit, position);
}

AudioEngineResult EmulatedChannel::setLoopRange(uint32_t start, uint32_t lengthFrames) {
    loopStart = start;
    loopLength = lengthFrames;
    return kAudioResultOk;
}

AudioEngineResult EmulatedChannel::setLoopRepeat(int32_t count) {
    loopCount = count;
    return kAudioResultOk;
}

// update counts loopCount itself down, so this is the number of repeats left.
AudioEngineResult EmulatedChannel::getLoopRepeat(int32_t* count) {
    *count = loopCount;
    return kAudioResultOk;
}

// A paused voice still counts as playing.
AudioEngineResult EmulatedChannel::isPlaying(bool* playing) {
    *playing = started && !ended;
    return kAudioResultOk;
}

} // namespace vireo
