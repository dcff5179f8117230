/*
 * Plays one stream through up to sixteen voices by passing settings on to them, while the stream
 * itself answers for position, seeking and whether play goes on. A play runs attachSubChannels,
 * setupForSound, start and stop in that order; stop empties the voice list, so the next play has
 * to attach again. Most setters go through forEachSubChannel, and queries that can have only one
 * answer take it from sub-channel 0. The methods here that change the voice list or the running,
 * seekDeferred and ownPaused flags hold the system's stream-update lock, which the plain
 * forwarding setters do not take.
 */
#include "audio-engine/StreamChannel.h"

#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioSoundStream.h"
#include "audio-engine/AudioUsage.h"

namespace vireo {

namespace {

// The bits in which a voice follows its ring instead of the stream: setupSubChannel takes them
// from the ring, and setMode strips them from what it passes on.
constexpr uint32_t kStreamChannelLoopBits =
    kSoundModeLoopOff | kSoundModeLoopNormal | kSoundModeLoopBidirectional;
// The pan of the even sub-channels of a stereo-paired stream (the odd ones play full right, 1).
constexpr float kStreamChannelFullLeft = kPanMin;

AudioCriticalSection* streamChannelUpdateLock(const AudioEngineSystem* system) {
    return system ? system->streamUpdateLock : nullptr;
}

} // namespace

// A failing voice does not end the loop, so the others still get the setting; an error from voice
// 0 followed by OK from voice 1 returns OK, and so does an empty list.
template <typename Call> AudioEngineResult StreamChannel::forEachSubChannel(Call call) {
    AudioEngineResult result = kAudioResultOk;
    for (int32_t i = 0; i < subChannelCount; ++i)
        result = call(subChannels[i], i);
    return result;
}

// Voices already held are not given back here, so this is for a channel that stop() has emptied.
AudioEngineResult StreamChannel::attachSubChannels(RealChannel* const* voices, int32_t count) {
    if (!voices || count < 1 || count > kStreamChannelMostSubChannels)
        return kAudioResultInvalidParameter;
    AudioLockScope scope(streamChannelUpdateLock(system));
    for (int32_t i = 0; i < count; ++i)
        subChannels[i] = voices[i];
    subChannelCount = count;
    return kAudioResultOk;
}

AudioEngineResult StreamChannel::setupSubChannel(int32_t i) {
    RealChannel* sub = subChannels[i];
    // Sub-channel i plays child i of a split ring, or the whole ring.
    AudioEngineSound* ring = stream->ringPart(i);
    sub->sound = ring;
    sub->subChannelIndex = i;
    sub->playsSplitChild = stream->split != nullptr;
    sub->dspSource = nullptr;
    // Wipes the marks of the voice's earlier use, so that start() can raise kVoiceFlagStarted
    // afresh, and marks it as held by this channel until stop() clears that flag.
    sub->state =
        (sub->state & ~(kVoiceFlagInUse | kVoiceFlagStarted | kVoiceFlagStopped | kVoiceFlagPaused)) |
        kVoiceFlagOwnedByRecord;
    sub->position = 0;
    sub->parentChannel = parentChannel;
    // Looping comes from the ring, the rest from the stream's mode, because a stream played once
    // may still need its ring to go round many times.
    sub->mode = (mode & ~kStreamChannelLoopBits) | (ring->mode & kStreamChannelLoopBits);
    sub->loopStart = ring->loopStart;
    sub->loopLength = ring->loopLength;
    sub->length = ring->lengthFrames;
    // A ring loops for as long as the stream plays; the whole stream in the ring takes the play's count.
    sub->loopCount = stream->resident ? loopCount : -1;
    sub->occlusionDirect = occlusionDirect;
    sub->occlusionReverb = occlusionReverb;
    return sub->setupForSound();
}

AudioEngineResult StreamChannel::setupForSound() {
    if (!stream || subChannelCount == 0)
        return kAudioResultInvalidHandle;
    AudioLockScope scope(streamChannelUpdateLock(system));
    state &= ~kVoiceFlagStopped;
    seekDeferred = false;
    // Reopens the stream for this play: isPlaying() reports true from this store on, and the last
    // play's failure and loop count are replaced before the ring is prepared.
    stream->finished.store(false, std::memory_order_release);
    stream->failure = kAudioResultOk;
    stream->loopsLeft = loopCount;
    // The ring comes before the voices, since setupSubChannel copies its mode, loop and length.
    AudioEngineResult result = stream->prepareRing(mode);
    if (result != kAudioResultOk)
        return result;
    // The channel's frequency range is sub-channel 0's.
    maxFrequency = subChannels[0]->maxFrequency;
    minFrequency = subChannels[0]->minFrequency;
    for (int32_t i = 0; i < subChannelCount; ++i)
        if ((result = setupSubChannel(i)) != kAudioResultOk)
            return result;
    return kAudioResultOk;
}

AudioEngineResult StreamChannel::setupForUnit(DspUnit*) {
    return kAudioResultUnsupportedFormat;
}

AudioEngineResult StreamChannel::start() {
    if (subChannelCount == 0 || !subChannels[0])
        return kAudioResultInvalidHandle;
    AudioLockScope scope(streamChannelUpdateLock(system));
    RealChannel::start();
    for (int32_t i = 0; i < subChannelCount; ++i) {
        AudioEngineResult result = subChannels[i]->start();
        subChannels[i]->state =
            (subChannels[i]->state & ~(kVoiceFlagStopped | kVoiceFlagInUse)) | kVoiceFlagStarted;
        if (result != kAudioResultOk)
            return result;
    }
    // Raised only after every voice has started, so a start that fails part-way does not raise it.
    running = true;
    return kAudioResultOk;
}

AudioEngineResult StreamChannel::stop() {
    AudioLockScope scope(streamChannelUpdateLock(system));
    // running drops and finished rises before the voices are taken down, so isPlaying(), which
    // reads finished without the lock, already reports false meanwhile.
    running = false;
    seekDeferred = false;
    if (stream)
        stream->finished.store(true, std::memory_order_release);
    AudioEngineResult result = kAudioResultOk;
    for (int32_t i = 0; i < subChannelCount; ++i) {
        RealChannel* sub = subChannels[i];
        sub->state =
            (sub->state & ~(kVoiceFlagClaimed | kVoiceFlagInUse | kVoiceFlagStarted | kVoiceFlagPaused)) |
            kVoiceFlagStopped;
        result = sub->stop();
        // The voice is cut loose from sound and record, and its owned flag cleared, before
        // giveBack(): from then on the pool may hand it to another play, so nothing here touches
        // it afterwards.
        sub->sound = nullptr;
        sub->position = 0;
        sub->parentChannel = nullptr;
        sub->playsSplitChild = false;
        sub->state &= ~kVoiceFlagOwnedByRecord;
        if (sub->pool)
            sub->pool->giveBack(sub);
        subChannels[i] = nullptr;
    }
    // With the count at 0 the forwarding setters reach no voice, and setupForSound() and start()
    // return kAudioResultInvalidHandle until voices are attached again.
    subChannelCount = 0;
    RealChannel::stop();
    return result;
}

AudioEngineResult StreamChannel::update(uint32_t elapsedMs) {
    return forEachSubChannel([&](RealChannel* sub, int32_t) { return sub->update(elapsedMs); });
}

AudioEngineResult StreamChannel::update3D() {
    return forEachSubChannel([](RealChannel* sub, int32_t) { return sub->update3D(); });
}

AudioEngineResult StreamChannel::isPlaying(bool* playing) {
    if (!playing)
        return kAudioResultInvalidParameter;
    *playing = stream && !stream->finished.load(std::memory_order_acquire);
    return kAudioResultOk;
}

AudioEngineResult StreamChannel::isEmulated(bool* emulated) {
    if (!emulated)
        return kAudioResultInvalidParameter;
    if (subChannelCount == 0) {
        *emulated = false;
        return kAudioResultOk;
    }
    return subChannels[0]->isEmulated(emulated);
}

AudioEngineResult StreamChannel::getHeadUnit(DspUnit** unit) {
    if (!unit)
        return kAudioResultInvalidParameter;
    *unit = nullptr;
    return subChannelCount > 0 ? subChannels[0]->getHeadUnit(unit) : kAudioResultInvalidHandle;
}

AudioEngineResult StreamChannel::setPaused(bool paused) {
    AudioLockScope scope(streamChannelUpdateLock(system));
    // Recorded before the deferred-seek test, so a pause asked for during the seek is not lost:
    // the voices stay as they are and ownPaused alone holds the request.
    ownPaused = paused;
    // The loader thread puts the channel's own pause back on the sub-channels once its seek is done.
    if (seekDeferred)
        return kAudioResultOk;
    RealChannel::setPaused(paused);
    return forEachSubChannel([&](RealChannel* sub, int32_t) { return sub->setPaused(paused); });
}

// The value is not kept on this channel, and the same holds for frequency and pan: a call made
// before voices are attached changes nothing and returns OK.
AudioEngineResult StreamChannel::setVolume(float volume) {
    return forEachSubChannel([&](RealChannel* sub, int32_t) { return sub->setVolume(volume); });
}

AudioEngineResult StreamChannel::setFrequency(float frequency) {
    return forEachSubChannel([&](RealChannel* sub, int32_t) { return sub->setFrequency(frequency); });
}

AudioEngineResult StreamChannel::setPan(float x, float y) {
    // A lone voice is never paired. With more than two, the stereo-pairs mask decides: four such
    // voices get full left, 1, full left, 1 in place of x, while y is passed on unchanged.
    const bool paired =
        subChannelCount > 1 &&
        (subChannelCount == 2 || (stream && stream->sound->speakerMask == kSpeakerMaskStereoPairs));
    return forEachSubChannel([&](RealChannel* sub, int32_t i) {
        return sub->setPan(paired ? (i % 2 == 0 ? kStreamChannelFullLeft : 1.0f) : x, y);
    });
}

AudioEngineResult StreamChannel::setSpeakerMix(const float* levels) {
    // Each child of a split ring is one channel of the stream and plays from that channel's place.
    if (stream && stream->split && levels)
        return forEachSubChannel([&](RealChannel* sub, int32_t) {
            return sub->placeOneChannel(levels, stream->sound->speakerMask);
        });
    return forEachSubChannel([&](RealChannel* sub, int32_t) { return sub->setSpeakerMix(levels); });
}

AudioEngineResult StreamChannel::setInputLevels(int32_t speaker, const float* levels, int32_t count) {
    return forEachSubChannel(
        [&](RealChannel* sub, int32_t) { return sub->setInputLevels(speaker, levels, count); });
}

AudioEngineResult StreamChannel::applyLevels(float volume) {
    return forEachSubChannel([&](RealChannel* sub, int32_t) { return sub->applyLevels(volume); });
}

AudioEngineResult StreamChannel::refreshVolume() {
    return forEachSubChannel([](RealChannel* sub, int32_t) { return sub->refreshVolume(); });
}

AudioEngineResult StreamChannel::setOcclusion(float direct, float reverb) {
    RealChannel::setOcclusion(direct, reverb);
    return forEachSubChannel([&](RealChannel* sub, int32_t) { return sub->setOcclusion(direct, reverb); });
}

// There is no undo: when voice 2 fails, voices 0 and 1 have already been moved.
AudioEngineResult StreamChannel::moveToGroup(AudioEngineChannelGroup* oldGroup,
                                             AudioEngineChannelGroup* newGroup, bool forced) {
    // Two of the settings stop at the first sub-channel that fails: the group move is one.
    for (int32_t i = 0; i < subChannelCount; ++i)
        if (AudioEngineResult result = subChannels[i]->moveToGroup(oldGroup, newGroup, forced);
            result != kAudioResultOk)
            return result;
    return kAudioResultOk;
}

AudioEngineResult StreamChannel::setPosition(uint32_t position, uint32_t unit) {
    return stream ? stream->setPosition(position, unit, false) : kAudioResultInvalidParameter;
}

AudioEngineResult StreamChannel::getPosition(uint32_t* position, uint32_t unit) {
    if (!position || !stream)
        return kAudioResultInvalidParameter;
    return stream->getPosition(position, unit);
}

AudioEngineResult StreamChannel::setMode(uint32_t newMode) {
    AudioEngineResult result = RealChannel::setMode(newMode);
    if (result != kAudioResultOk || !stream)
        return result;
    stream->followLoopMode(newMode);
    return forEachSubChannel(
        [&](RealChannel* sub, int32_t) { return sub->setMode(newMode & ~kStreamChannelLoopBits); });
}

AudioEngineResult StreamChannel::setLoopPoints(uint32_t start, uint32_t length) {
    AudioEngineResult result = RealChannel::setLoopPoints(start, length);
    if (result != kAudioResultOk || !stream)
        return result;
    // The loop goes onto the sound too, not just this channel. Start and length are places in the
    // stream, so a voice takes them only when its ring holds the whole stream; otherwise it keeps
    // the ring's own loop.
    sound->loopStart = start;
    sound->loopLength = length;
    // The whole stream in the ring loops there as well.
    if (stream->resident)
        return forEachSubChannel(
            [&](RealChannel* sub, int32_t) { return sub->setLoopPoints(start, length); });
    return kAudioResultOk;
}

AudioEngineResult StreamChannel::setLoopCount(int32_t count) {
    AudioEngineResult result = RealChannel::setLoopCount(count);
    if (result != kAudioResultOk || !stream)
        return result;
    sound->loopCount = count;
    // The stream does the counting for a play under way. Voices of a refilled ring keep the -1
    // from setupSubChannel, since a finite count there would limit passes over the ring, not over
    // the stream.
    stream->setLoopsLeft(count);
    if (stream->resident)
        return forEachSubChannel([&](RealChannel* sub, int32_t) { return sub->setLoopCount(count); });
    return kAudioResultOk;
}

// With a split ring, sub-channel 0 plays just child 0, so the result covers that part of the
// stream alone.
AudioEngineResult StreamChannel::analyseSpectrum(float* out, int32_t count, int32_t channelOffset,
                                                 int32_t windowKind) {
    return subChannelCount > 0 ? subChannels[0]->analyseSpectrum(out, count, channelOffset, windowKind)
                               : RealChannel::analyseSpectrum(out, count, channelOffset, windowKind);
}

AudioEngineResult StreamChannel::getOutputData(float* out, int32_t count, int32_t channelOffset) {
    return subChannelCount > 0 ? subChannels[0]->getOutputData(out, count, channelOffset)
                               : RealChannel::getOutputData(out, count, channelOffset);
}

AudioEngineResult StreamChannel::setReverbSends(const AudioReverbSendRecord* record) {
    for (int32_t i = 0; i < subChannelCount; ++i)
        if (AudioEngineResult result = subChannels[i]->setReverbSends(record); result != kAudioResultOk)
            return result;
    return kAudioResultOk;
}

// Sub-channel 0 can speak for the others because setReverbSends() hands every voice the same
// record.
AudioEngineResult StreamChannel::getReverbSends(AudioReverbSendRecord* record) {
    return subChannelCount > 0 ? subChannels[0]->getReverbSends(record) : RealChannel::getReverbSends(record);
}

AudioEngineResult StreamChannel::connectReverbSends() {
    return forEachSubChannel([](RealChannel* sub, int32_t) { return sub->connectReverbSends(); });
}

bool StreamChannel::stillSounding() {
    bool sounding = false;
    forEachSubChannel([&](RealChannel* sub, int32_t) {
        // Once one voice is found sounding, the rest are not asked.
        sounding = sounding || sub->stillSounding();
        return kAudioResultOk;
    });
    return sounding;
}

AudioEngineResult StreamChannel::refreshSchedule() {
    return forEachSubChannel([](RealChannel* sub, int32_t) { return sub->refreshSchedule(); });
}

// The channel's own report comes first, and the first failure ends the walk, unlike in
// forEachSubChannel.
AudioEngineResult StreamChannel::reportMemory(AudioMemoryUsage* report) {
    AudioEngineResult result = RealChannel::reportMemory(report);
    for (int32_t i = 0; i < subChannelCount && result == kAudioResultOk; ++i)
        result = subChannels[i]->reportMemory(report);
    return result;
}

} // namespace vireo
