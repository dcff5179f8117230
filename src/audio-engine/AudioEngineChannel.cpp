/*
 * Runs the play of a sound or a DSP unit on a channel record that drives one or more voices. Entry
 * points check a handle, find its record and call a member that stores the setting on the record
 * and passes it to the voices, so that a play can be moved to other voices and set up again from
 * the record. A play is built paused with a start-pending flag, which holds back updates until its
 * first unpause. update then recomputes distance, cone and Doppler values, moves the marker cursor
 * and re-sorts the record by audibility when the 3D state changed.
 */
#include "audio-engine/AudioEngineChannel.h"

#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSoundSet.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioStreamVoice.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/effects/AudioEngineReverb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace vireo {

namespace {

// A value that is not a number fails both comparisons and comes back unchanged; the setters reject
// it before they clamp.
float channelClamp(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

// Cyclic distance from a handle's generation to the record's, in the generation space 1..65535: 1 means
// the play ended and nothing started since. A plain subtraction breaks across the wrap from 65535 to 1.
uint32_t channelGenerationDistance(uint32_t recordGeneration, uint32_t handleGeneration) {
    // With the record at 1 and the handle at 65535 the difference is -65534, and adding the 65535
    // generations gives 1, the same as for two neighbouring generations.
    int32_t difference = int32_t(recordGeneration) - int32_t(handleGeneration);
    if (difference < 0)
        difference += int32_t(kChannelGenerationCount);
    return uint32_t(difference);
}

// The validated record of an entry point; clear runs first on failure to reset the outputs.
template <typename Action> AudioEngineResult channelEntry(AudioEngineChannelHandle handle, Action action) {
    // A handle that passes can still name a record without voices, so an action that needs a voice
    // tests voices[0] itself or calls a member that does.
    AudioEngineChannel* channel = nullptr;
    AudioEngineResult result = AudioEngineChannel::validateHandle(handle, &channel);
    if (result != kAudioResultOk)
        return result;
    return action(channel);
}

// channelEntry for the 3D setters: a play without a voice is an invalid handle, a 2D play refuses them.
template <typename Action> AudioEngineResult channel3dEntry(AudioEngineChannelHandle handle, Action action) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) {
        // is3d() is false without a voice too, so the voice is tested first to keep the two
        // results apart.
        if (!channel->voices[0])
            return kAudioResultInvalidHandle;
        if (!channel->is3d())
            return kAudioResultNeeds3d;
        return action(channel);
    });
}

// channelEntry for the getters of a playing channel: a null out is an invalid parameter, a play without a
// voice an invalid handle, else out gets what read returns.
template <typename T, typename Read>
AudioEngineResult channelGetter(AudioEngineChannelHandle handle, T* out, Read read) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) {
        // Tested after the handle, so a stale handle together with a null out reports the handle.
        if (!out)
            return kAudioResultInvalidParameter;
        if (!channel->voices[0])
            return kAudioResultInvalidHandle;
        *out = read(channel);
        return kAudioResultOk;
    });
}

} // namespace

// Linear between the points, which have to be sorted by rising distance, and flat at the end
// points' gains outside them. With points at distance 10 with gain 1.0 and 20 with gain 0.5,
// distance 14 gives t = 0.4 and a gain of 0.8. No curve gives full gain.
float audioCurveAttenuation(const AudioAttenuationPoint* points, int32_t count, float distance) {
    if (!points || count <= 0)
        return 1.0f;
    if (distance >= points[count - 1].distance)
        return points[count - 1].gain;
    if (distance < points[0].distance)
        return points[0].gain;
    // At least two points are left here, since the two tests above answer for a single one. The
    // loop stops at the first point beyond the distance, so b lies above a and the division has no
    // zero divisor; two points at one distance make a step.
    int32_t i = 1;
    while (i < count - 1 && !(distance < points[i].distance))
        ++i;
    const AudioAttenuationPoint& a = points[i - 1];
    const AudioAttenuationPoint& b = points[i];
    const float t = (distance - a.distance) / (b.distance - a.distance);
    return a.gain + (b.gain - a.gain) * t;
}

// Full gain up to minimum, and no further fall beyond maximum. With a range of 10 to 110, distance
// 60 gives 0.5 for the linear kind, 0.25 for the squared one and 10 / 60 = 0.167 for the inverse
// one. An attenuationScale of 2 stretches the inverse case to 10 + 2 * 50 = 110, which gives
// 0.091.
float audioDistanceAttenuation(float d, float minimum, float maximum, uint32_t kind, float attenuationScale) {
    if (d <= minimum)
        return 1.0f;
    if (d > maximum)
        d = maximum;
    if (kind == kSoundModeLinearAttenuation || kind == kSoundModeLinearSquaredAttenuation) {
        // An empty or reversed range would make the divisor below zero or negative.
        if (minimum >= maximum)
            return 1.0f;
        float g = (maximum - d) / (maximum - minimum);
        return kind == kSoundModeLinearAttenuation ? g : g * g;
    }
    // The custom kind ends at full gain here; its curve is evaluated by audioCurveAttenuation,
    // which distanceGainAt chooses before it comes to this function.
    if (kind != kSoundModeCustomAttenuation && d > 0.0f) {
        float scaled = attenuationScale == 1.0f ? d : minimum + attenuationScale * (d - minimum);
        return minimum / scaled;
    }
    return 1.0f;
}

AudioEngineChannel::AudioEngineChannel() {
    // A list node leads back to its record through owner, so it must be set before a node is read
    // from a list. soundSetNode gets its owner when it is linked.
    freeNode.owner = this;
    priorityNode.owner = this;
    groupNode.owner = this;
    speakerGains[0] = speakerGains[1] = 1.0f;
}

// Goes on after a voice fails, so that the voices of one play do not drift apart in their
// settings, and returns the first failure. voices[0] stands for the whole play: without it no
// other voice is looked at.
template <typename Visit> AudioEngineResult AudioEngineChannel::forEachVoice(Visit visit) {
    if (!voices[0])
        return kAudioResultInvalidHandle;
    AudioEngineResult first = kAudioResultOk;
    for (int32_t i = 0; i < voiceCount; ++i)
        if (voices[i]) {
            AudioEngineResult result = visit(voices[i], i);
            if (result != kAudioResultOk && first == kAudioResultOk)
                first = result;
        }
    return first;
}

AudioEngineResult AudioEngineChannel::validateHandle(AudioEngineChannelHandle handle,
                                                     AudioEngineChannel** out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = nullptr;
    AudioEngineSystem* system = nullptr;
    if (AudioEngineSystem::findByIndex(int32_t(channelHandleSystemIndex(handle)), &system) != kAudioResultOk)
        return kAudioResultInvalidHandle;
    return validateHandleOfSystem(system, handle, out);
}

AudioEngineResult AudioEngineChannel::validateHandleOfSystem(AudioEngineSystem* system,
                                                             AudioEngineChannelHandle handle,
                                                             AudioEngineChannel** out) {
    *out = nullptr;
    if (!system->channels)
        return kAudioResultNotInitialized;
    int32_t index = int32_t(channelHandleIndex(handle));
    if (index >= system->channelCount)
        return kAudioResultInvalidHandle;
    AudioEngineChannel* record = &system->channels[index];
    uint32_t generation = channelHandleGeneration(handle);
    // Generation 0 skips the comparison. Generations run from 1, so such a handle names the
    // record, whatever play it holds.
    if (generation != 0 && record->handle != handle) {
        uint32_t distance =
            channelGenerationDistance(record->handle & kChannelHandleGenerationMask, generation);
        // A distance of 1 means that the play ended and the record has rested since; from 2 on a
        // later play has taken the record, which is reported as stolen.
        return distance < 2 ? kAudioResultInvalidHandle : kAudioResultChannelStolen;
    }
    *out = record;
    return kAudioResultOk;
}

// The end of a play counts from baseHandle and a new play from handle. With base 7, an end gives
// 8, a second end still gives 8, and the next play gets 9 and becomes the base. A handle of
// generation 7 is then 2 behind, which validateHandleOfSystem reports as stolen.
AudioEngineResult AudioEngineChannel::advanceGeneration(bool newPlay) {
    uint32_t from = (newPlay ? handle : baseHandle) & kChannelHandleGenerationMask;
    // Wraps to 1 and not to 0, because a handle with generation 0 is accepted for any play.
    uint32_t generation = from >= kChannelGenerationCount ? 1 : from + 1;
    handle = (handle & ~kChannelHandleGenerationMask) | generation;
    if (newPlay)
        baseHandle = handle;
    return kAudioResultOk;
}

// The first voice answers for the play, since startSound, startDsp and setMode give the voices of
// a record the same mode. A record without voices counts as not 3D.
bool AudioEngineChannel::is3d() const {
    return voices[0] && (voices[0]->mode & kSoundMode3d);
}

AudioEngineSound* AudioEngineChannel::currentSound() const {
    return voices[0] ? voices[0]->sound : nullptr;
}

namespace {

// The sound at the top of a child sound's parents (play counts are kept there).
AudioEngineSound* channelTopLevelSound(AudioEngineSound* sound) {
    while (sound && sound->parent)
        sound = sound->parent;
    return sound;
}

// The next draw of the engine-wide generator of the playback variations, 0..32767.
uint32_t channelVariationDraw() {
    uint32_t& seed = audioEngineGlobals().randomSeed;
    // A linear congruential step, whose unsigned product wraps modulo 2 to the 32nd. The low bits
    // of such a generator repeat after short periods, so the result is taken from bits 16 to 30.
    seed = seed * 214013u + 2531011u;
    return (seed >> 16) & 0x7FFFu;
}

} // namespace

AudioEngineSound* AudioEngineChannel::hostSound() const {
    return channelTopLevelSound(currentSound());
}

AudioEngineResult AudioEngineChannel::getVoices(RealChannel* const** outVoices, int32_t* outCount) const {
    RealChannel* const* list = voices;
    int32_t count = voiceCount;
    // A compound first voice has a list of its own, which replaces the record's list and count.
    // The caller gets a pointer into the record or the voice, not a copy.
    if (voices[0] && voices[0]->isCompound())
        list = voices[0]->compoundVoices(&count);
    if (outVoices)
        *outVoices = list;
    if (outCount)
        *outCount = count;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannel::getCurrentUnit(DspUnit** out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = nullptr;
    if (!voices[0])
        return kAudioResultInvalidHandle;
    *out = voices[0]->dspSource;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannel::attachUnit(DspUnit* unit, DspUnit** outConnection) {
    if (!unit)
        return kAudioResultInvalidParameter;
    if (!voices[0])
        return kAudioResultInvalidHandle;
    DspUnit* head = nullptr;
    AudioEngineResult result = voices[0]->getHeadUnit(&head);
    if (result != kAudioResultOk)
        return result;
    if (!head)
        return kAudioResultNotConnected;
    result = head->queueInsert(unit, 0, false, outConnection);
    // Remembered so that restoreState can insert the unit again when the play moves to other
    // voices. One unit is kept: a later attach replaces the earlier one here.
    if (result == kAudioResultOk)
        dspHeadSink = unit;
    return result;
}

AudioEngineResult AudioEngineChannel::setLoopRange(uint32_t start, uint32_t startUnit, uint32_t end,
                                                   uint32_t endUnit) {
    if (!voices[0])
        return kAudioResultInvalidHandle;
    auto known = [](uint32_t unit) {
        return unit == kPositionUnitMilliseconds || unit == kPositionUnitSamples ||
               unit == kPositionUnitBytes;
    };
    if (!known(startUnit) || !known(endUnit))
        return kAudioResultUnsupportedFormat;
    // The play of a DSP unit has no sound to convert positions with, so it cannot take a loop
    // range.
    AudioEngineSound* playing = voices[0]->sound;
    if (!playing)
        return kAudioResultInvalidParameter;
    // A position that cannot be converted and a start that is not before the end both come out as
    // an invalid parameter, whatever the conversion returned.
    uint32_t first = 0, last = 0;
    if (playing->toFrames(start, startUnit, &first) != kAudioResultOk ||
        playing->toFrames(end, endUnit, &last) != kAudioResultOk || first >= last)
        return kAudioResultInvalidParameter;
    // The end frame belongs to the loop, hence the 1: from frame 100 to frame 199 the length is
    // 100.
    return forEachVoice(
        [&](RealChannel* voice, int32_t) { return voice->setLoopPoints(first, last - first + 1); });
}

AudioEngineResult AudioEngineChannel::setLoopRepeat(int32_t count) {
    if (!voices[0])
        return kAudioResultInvalidHandle;
    if (count < -1)
        return kAudioResultInvalidParameter;
    return forEachVoice([&](RealChannel* voice, int32_t) { return voice->setLoopCount(count); });
}

// ---- play life cycle ----

AudioEngineResult AudioEngineChannel::startSound(AudioEngineSound* playing, bool startPaused, bool resetState,
                                                 bool startSilent) {
    // The voices must be on the record already. resetState tells a new play from a move to other
    // voices: with it the record takes the sound's defaults, and without it the record keeps its
    // settings, which swapToVoices then sends on through restoreState.
    if (!playing)
        return kAudioResultInvalidParameter;
    if (!voices[0])
        return kAudioResultInvalidHandle;
    // A parent of child sounds plays its playlist; without one (or with nothing in it) it has nothing to
    // play. A stream without a playlist plays the sub-sound it was made from (its stream tells an empty
    // list itself).
    if (playing->childCount > 0 && !playing->stream &&
        (playing->playlistLength == 0 || playing->lengthFrames == 0))
        return kAudioResultNoChildSounds;
    if (resetState) {
        // The levels are not applied with the move, because the voices have not been set up for
        // this sound yet.
        moveToGroup(system->rootGroup, false, false);
        speakerLayout = system->speakerLayout;
        flags &= ~(kChannelFlagPaused | kChannelFlagMuted | kChannelFlagEffectivelyMuted |
                   kChannelFlagVirtual | kChannelFlagSchedule3);
        levelScale = 1.0f;
        startClock = system->mixClockNow();
        endClock = schedule3 = 0;
        endDelay = 0;
        minDistance = playing->minDistance;
        maxDistance = playing->maxDistance;
        coneInsideAngle = playing->coneInsideAngle;
        coneOutsideAngle = playing->coneOutsideAngle;
        coneOutsideVolume = playing->coneOutsideVolume;
        // The curve is borrowed from the sound and not copied, so its points have to stay in place
        // while the play uses them.
        attenuationPoints = playing->attenuationPoints;
        attenuationPointCount = playing->attenuationPointCount;
        coneOrientation[0] = coneOrientation[1] = 0.0f;
        coneOrientation[2] = 1.0f;
        distanceGain = coneGain = dopplerFactor = extraGain = 1.0f;
        std::memset(occlusion, 0, sizeof occlusion);
        resetReverbSends();
    }
    for (int32_t i = 0; i < voiceCount; ++i) {
        RealChannel* voice = voices[i];
        if (!voice)
            return kAudioResultInvalidHandle;
        voice->subChannelIndex = i;
        voice->playsSplitChild = false;
        voice->parentChannel = this;
        voice->sound = playing;
        // A play has either a sound or a unit as its source. saveState and applySoundSettings look
        // at sound first and take dspSource only when it is null.
        voice->dspSource = nullptr;
        voice->mode = playing->mode;
        voice->loopStart = playing->loopStart;
        voice->loopLength = playing->loopLength;
        voice->loopCount = playing->loopCount;
        voice->length = playing->lengthFrames;
        voice->state |= kVoiceFlagOwnedByRecord;
        voice->occlusionDirect = occlusion[0];
        voice->occlusionReverb = occlusion[1];
        // Called without arguments, so it can only work from the fields filled in above.
        AudioEngineResult result = voice->setupForSound();
        if (result != kAudioResultOk)
            return result;
    }
    playing->stateFlags |= kSoundStateInUse;
    // While this flag is set, update and updateAudibility return at once, so the settings made
    // below do not sort or emulate a play that is half set up.
    flags |= kChannelFlagStartPending;
    // The voices are started paused, so nothing is heard before position and levels are in place.
    setPaused(true);
    if (resetState) {
        fadeLevel = fadeTarget = startSilent ? 0.0f : 1.0f;
        applySoundSettings();
        seek(0, kPositionUnitSamples);
    }
    AudioEngineResult result = forEachVoice([](RealChannel* voice, int32_t) {
        AudioEngineResult started = voice->start();
        // Clearing the stopped bit matters to stopInternal, which does nothing when the first
        // voice still carries it.
        voice->state = (voice->state & ~(kVoiceFlagStopped | kVoiceFlagInUse)) | kVoiceFlagStarted;
        return started;
    });
    if (result != kAudioResultOk)
        return result;
    flags &= ~kChannelFlagEndDelayRunning;
    // Counted on the topmost parent, as in stopInternal. A move to other voices stops and starts
    // the play once each, so the count comes out even.
    ++channelTopLevelSound(playing)->playCount;
    if (resetState) {
        // The sound's own markers node is the head of a ring, so its next node is the first
        // marker.
        markerCursor =
            playing->markerCount > 0 ? playing->markers.next->ownerAs<AudioSoundMarker>() : nullptr;
        markerLastPosition = 0;
    }
    if (playing->soundSet && system)
        playing->soundSet->activate();
    // Until the host places it, a new 3D play stands where the first listener is, without
    // velocity.
    if (resetState && (playing->mode & kSoundMode3d)) {
        const float zero[3] = {0, 0, 0};
        setPlacement(system->listeners[0].position, zero);
    }
    // The move to the root group above sent no levels, so a muted root group has to reach the
    // voices here. Passing the play's own mute bit leaves that setting as it is.
    if (resetState && system->rootGroup && system->rootGroup->muted)
        setMute((flags & kChannelFlagMuted) != 0);
    // setPaused(false) also ends the pending start. A play started paused stays pending until the
    // host unpauses it.
    return startPaused ? kAudioResultOk : setPaused(false);
}

AudioEngineResult AudioEngineChannel::startDsp(DspUnit* source, bool startPaused, bool resetState,
                                               bool startSilent) {
    // The counterpart of startSound for a unit as the source. It has no sound to take ranges,
    // cones, loops or markers from, keeps no play count and does not seek.
    if (!voices[0])
        return kAudioResultInvalidHandle;
    if (resetState) {
        moveToGroup(system->rootGroup, false, false);
        speakerLayout = system->speakerLayout;
        flags &=
            ~(kChannelFlagPaused | kChannelFlagMuted | kChannelFlagEffectivelyMuted | kChannelFlagVirtual);
        levelScale = 1.0f;
        startClock = system->mixClockNow();
        endClock = schedule3 = 0;
        endDelay = 0;
        minDistance = 1.0f;
        maxDistance = kDefaultMaxDistance;
        attenuationPoints = nullptr;
        attenuationPointCount = 0;
        // Two full angles make channelPassOf see no cone, so the play sounds alike in all
        // directions.
        coneInsideAngle = coneOutsideAngle = kFullConeAngle;
        coneOutsideVolume = 1.0f;
        coneOrientation[0] = coneOrientation[1] = 0.0f;
        coneOrientation[2] = 1.0f;
        distanceGain = coneGain = dopplerFactor = extraGain = 1.0f;
        std::memset(occlusion, 0, sizeof occlusion);
        resetReverbSends();
    }
    AudioEngineResult result = forEachVoice([&](RealChannel* voice, int32_t i) {
        voice->subChannelIndex = i;
        voice->playsSplitChild = false;
        voice->parentChannel = this;
        voice->sound = nullptr;
        voice->dspSource = source;
        voice->mode = 72;
        voice->state |= kVoiceFlagOwnedByRecord;
        voice->occlusionDirect = occlusion[0];
        voice->occlusionReverb = occlusion[1];
        return voice->setupForUnit(source);
    });
    // forEachVoice has visited the other voices too when one failed, so the start is given up only
    // after the whole loop.
    if (result != kAudioResultOk)
        return result;
    flags |= kChannelFlagStartPending;
    setPaused(true);
    if (resetState) {
        fadeLevel = fadeTarget = startSilent ? 0.0f : 1.0f;
        applySoundSettings();
    }
    result = forEachVoice([](RealChannel* voice, int32_t) {
        AudioEngineResult started = voice->start();
        voice->state = (voice->state & ~(kVoiceFlagStopped | kVoiceFlagInUse)) | kVoiceFlagStarted;
        return started;
    });
    if (result != kAudioResultOk)
        return result;
    flags &= ~kChannelFlagEndDelayRunning;
    if (resetState && system->rootGroup && system->rootGroup->muted)
        setMute((flags & kChannelFlagMuted) != 0);
    return startPaused ? kAudioResultOk : setPaused(false);
}

// Takes a play down, with the steps chosen by stopFlags: a stop from the host passes kStopFull,
// while swapToVoices only detaches the group and keeps the matrix, so that the record and its
// handle live on.
AudioEngineResult AudioEngineChannel::stopInternal(uint32_t stopFlags) {
    if (!voices[0])
        return kAudioResultInvalidHandle;
    // A second stop of the same play does nothing, so its play count is not taken down twice.
    if (voices[0]->state & kVoiceFlagStopped)
        return kAudioResultOk;
    // A play with an end delay is not stopped yet: the flag makes update count the delay down.
    if ((stopFlags & kStopHonourEndDelay) && endDelay != 0) {
        flags |= kChannelFlagEndDelayRunning;
        return kAudioResultOk;
    }
    for (int32_t i = 0; i < voiceCount; ++i)
        if (voices[i])
            voices[i]->state =
                (voices[i]->state & ~(kVoiceFlagClaimed | 0x10u | kVoiceFlagStarted | kVoiceFlagPaused)) |
                kVoiceFlagStopped;
    // Done before the voices stop, because updateMarkers reads the position from the first voice.
    if (stopFlags & kStopFlushMarkers)
        updateMarkers(false);
    if (stopFlags & kStopDetachFromGroup)
        moveToGroup(nullptr, false, false);
    AudioEngineSound* played = voices[0]->sound;
    AudioEngineResult result = kAudioResultOk;
    for (int32_t i = 0; i < voiceCount; ++i)
        if (voices[i]) {
            AudioEngineResult stopped = voices[i]->stop();
            if (stopped != kAudioResultOk && result == kAudioResultOk)
                result = stopped;
        }
    // The count is kept from falling below 0. When the last play of the sound ends, the time is
    // noted on the topmost parent.
    if (AudioEngineSound* top = channelTopLevelSound(played); top && --top->playCount <= 0) {
        top->playCount = 0;
        top->lastPlayedClock = system->mixClockNow();
    }
    // Plays are counted on the topmost sound, so a child sound that a voice played, with a count
    // of 0 of its own, gets its clock here.
    for (int32_t i = 0; i < voiceCount; ++i)
        if (AudioEngineSound* voiceSound = voices[i] ? voices[i]->sound : nullptr;
            voiceSound && voiceSound->playCount == 0)
            voiceSound->lastPlayedClock = system->mixClockNow();
    if (stopFlags & kStopReturnToFreeList) {
        startClock = endClock = schedule3 = 0;
        returnToFreeList();
        flags &= ~kChannelFlagEmulatedVoice;
        // The unlinked key is also what the end of this method tests before it clears the voices
        // and advances the generation.
        audibilityKey = kAudioListKeyUnlinked;
        dspHeadSink = nullptr;
    }
    flags &= ~(0x80u | kChannelFlagStartPending);
    // The voices go back to their pools; the record forgets them.
    for (int32_t i = 0; i < voiceCount; ++i)
        if (RealChannel* voice = voices[i]) {
            // The links are cut before the pool gets the voice back, so that its next user finds
            // no trace of this record in it.
            voice->sound = nullptr;
            voice->dspSource = nullptr;
            voice->parentChannel = nullptr;
            voice->state &= ~kVoiceFlagOwnedByRecord;
            if (voice->pool)
                voice->pool->giveBack(voice);
        }
    // Also true when isPlaying found the voices silent earlier, since endPlayOfSilentVoices sets
    // the same key.
    if (audibilityKey == kAudioListKeyUnlinked) {
        for (RealChannel*& voice : voices)
            voice = nullptr;
        voiceCount = 0;
        if (stopFlags & kStopClearMarkers)
            markerCursor = nullptr;
        // From here the host's handle is one generation behind and is answered as invalid.
        if (stopFlags & kStopAdvanceGeneration)
            advanceGeneration(false);
    }
    // swapToVoices holds the matrix by pointer in its saved state, so it asks to keep the block.
    if (!(stopFlags & kStopKeepMatrix))
        releaseLevelMatrix();
    return result;
}

// Moves markerCursor to the next marker that play will reach in its current direction. The sound's
// markers node is the head of the ring and carries no marker, so arriving there means that none is
// left and the cursor becomes null. The walk relies on markers sorted by position.
AudioEngineResult AudioEngineChannel::updateMarkers(bool forced) {
    AudioEngineSound* playing = voices[0] ? voices[0]->sound : nullptr;
    if (!playing || playing->markerCount == 0)
        return kAudioResultOk;
    AudioEngineListNode* const end = &playing->markers;
    if (!markerCursor)
        markerCursor = end->next->ownerAs<AudioSoundMarker>();
    uint32_t position = 0;
    // The first voice gives the position for the whole play.
    AudioEngineResult result = voices[0]->getPosition(&position, kPositionUnitSamples);
    if (result != kAudioResultOk)
        return result;
    const bool forward = frequency >= 0.0f;
    AudioEngineListNode* cursor = &markerCursor->node;
    // The comparisons are strict, so a marker exactly at the position is still ahead. With markers
    // at 100, 500 and 900, forward play at 500 keeps the second one, and at 501 it moves to the
    // third.
    auto step = [&] {
        if (forward)
            while (cursor != end && cursor->ownerAs<AudioSoundMarker>()->position < position)
                cursor = cursor->next;
        else
            while (cursor != end && position < cursor->ownerAs<AudioSoundMarker>()->position)
                cursor = cursor->prev;
    };
    // After a seek or a change of direction the last position says nothing about what was passed,
    // so the walk starts at the end of the list that play comes from.
    if (forced) {
        cursor = forward ? end->next : end->prev;
    } else if (forward ? position < markerLastPosition : position > markerLastPosition) {
        // The play looped: the markers up to the end are passed, then the walk starts from the other end.
        cursor = forward ? end->next : end->prev;
    }
    step();
    markerCursor = cursor == end ? nullptr : cursor->ownerAs<AudioSoundMarker>();
    markerLastPosition = position;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannel::returnToFreeList() {
    if (!system)
        return kAudioResultInvalidParameter;
    // A record with private voices is not kept in the shared lists, so it is left out of the free
    // list too.
    if (flags & kChannelFlagPrivateVoices)
        return kAudioResultOk;
    priorityNode.unlinkAndResetKey();
    priorityNode.owner = this;
    soundSetNode.unlinkAndResetKey();
    soundSetKey = kAudioListKeyUnlinked;
    // Unlinked first, so that a record which is in the list already is not linked into it twice.
    freeNode.unlink();
    freeNode.owner = this;
    freeNode.insertAfter(&system->freeChannels);
    return kAudioResultOk;
}

// Asking can change the record: when no voice plays any more, endPlayOfSilentVoices starts the end
// delay or moves the record to the tail of its rings. One playing voice is enough for a yes.
AudioEngineResult AudioEngineChannel::isPlaying(uint8_t* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = 0;
    if (!voices[0])
        return kAudioResultInvalidHandle;
    if (voices[0]->state & kVoiceFlagStopped)
        return kAudioResultOk;
    for (int32_t i = 0; i < voiceCount; ++i) {
        bool playing = false;
        if (voices[i] && voices[i]->isPlaying(&playing) == kAudioResultOk && playing) {
            *out = 1;
            return kAudioResultOk;
        }
    }
    return endPlayOfSilentVoices(out);
}

// Reached when no voice of the play sounds any more. The voices stay on the record and the
// generation does not change, so the handle remains good until the play is stopped.
AudioEngineResult AudioEngineChannel::endPlayOfSilentVoices(uint8_t* out) {
    if (endDelay != 0) {
        // The first question after the sound ended starts the countdown. With a delay of 500 and
        // updates of 20 ms the play still counts as playing for 25 updates.
        flags |= kChannelFlagEndDelayRunning;
        *out = 1;
        return kAudioResultOk;
    }
    audibilityKey = kAudioListKeyUnlinked;
    if (flags & kChannelFlagPrivateVoices)
        return kAudioResultOk;
    priorityNode.unlink();
    priorityNode.owner = this;
    priorityNode.key = kAudioListKeyUnlinked;
    // Before the head of a ring is its tail. The key set above no longer matches a real
    // audibility, so a later updateAudibility sorts the record in again.
    priorityNode.insertBefore(&system->priorityRing);
    if (AudioEngineSoundSet* set = voices[0]->sound ? voices[0]->sound->soundSet : nullptr) {
        soundSetKey = kAudioListKeyUnlinked;
        soundSetNode.unlink();
        soundSetNode.owner = this;
        soundSetNode.key = kAudioListKeyUnlinked;
        soundSetNode.insertBefore(&set->channels);
    }
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannel::isEmulated(uint8_t* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = 0;
    if (!voices[0])
        return kAudioResultInvalidHandle;
    bool emulated = false;
    // The voice is asked and not the virtual flag, which setEmulated can set while it leaves the
    // voices as they are.
    voices[0]->isEmulated(&emulated);
    *out = emulated ? 1 : 0;
    return kAudioResultOk;
}

// Works out how loud the play is, moves it to an emulated voice when it cannot be heard, and sorts
// the record into the system's ring and that of its sound set by keys made from priority and
// loudness. Pending starts and records with private voices are left out.
AudioEngineResult AudioEngineChannel::updateAudibility() {
    if (flags & (kChannelFlagStartPending | kChannelFlagPrivateVoices))
        return kAudioResultOk;
    if (!system || !voices[0])
        return kAudioResultInvalidHandle;
    float audibility = 0.0f;
    getAudibleGain(&audibility, true);
    // Two obstructions lie on each path, entries 0 and 4 on the direct one and 1 and 5 on the
    // reverb's. With 0.5 and 0.5 on the direct path and no group, 0.25 gets through.
    float direct =
        (1.0f - occlusion[0]) * (1.0f - occlusion[4]) * (channelGroup ? channelGroup->directGain : 1.0f);
    float reverbPath =
        (1.0f - occlusion[1]) * (1.0f - occlusion[5]) * (channelGroup ? channelGroup->reverbGain : 1.0f);
    bool emulated =
        audibility <= system->emulationThreshold && (system->voiceFlags & kSystemFlagEmulateInaudible);
    // A play whose direct path is fully blocked can still be heard through the reverb, so it keeps
    // its real voices.
    if (direct == 0.0f && reverbPath > 0.0f)
        emulated = false;
    setEmulated(emulated);
    // Priorities lie 1001 apart, which leaves room between them for the scaled audibility.
    // Priority 128 starts from 128 * 1001 + 1000 = 129128 and priority 129 from 130129. The sum is
    // taken in 64 bits before it is cut to the ring's 32-bit key.
    int64_t key = int64_t(priority) * 1001 + 1000 + int64_t(std::trunc(audibility * kAudibilityKeyScale));
    uint32_t newKey = uint32_t(key);
    // An unchanged key keeps its place without a walk through the ring; a record that is in no
    // ring is linked even then.
    if (newKey != audibilityKey || priorityNode.isAlone()) {
        audibilityKey = newKey;
        priorityNode.unlink();
        priorityNode.owner = this;
        priorityNode.insertSorted(system->priorityRing.next, &system->priorityRing, newKey);
    }
    if (AudioEngineSoundSet* set = voices[0]->sound ? voices[0]->sound->soundSet : nullptr) {
        float unfaded = 0.0f;
        // The set's ring leaves the fade out, so a play that fades in or out does not change its
        // rank among the plays of its set.
        getAudibleGain(&unfaded, false);
        int64_t setKey = int64_t(priority) * 1001 + 1000 + int64_t(std::trunc(unfaded * kAudibilityKeyScale));
        if (uint32_t(setKey) != soundSetKey || soundSetNode.isAlone()) {
            soundSetKey = uint32_t(setKey);
            soundSetNode.unlink();
            soundSetNode.owner = this;
            soundSetNode.insertSorted(set->channels.next, &set->channels, soundSetKey);
        }
    }
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannel::setEmulated(bool emulated) {
    if (!emulated) {
        // Clears the flag alone. The record goes on with the voices it has; no real voice is
        // claimed here.
        flags &= ~kChannelFlagVirtual;
        return kAudioResultOk;
    }
    if (flags & (kChannelFlagVirtual | kChannelFlagPrivateVoices))
        return kAudioResultOk;
    if (!voices[0])
        return kAudioResultInvalidHandle;
    // A stream's record keeps its stream channel (whose sub-channels the stream refills behind).
    if (AudioEngineSound* playing = currentSound(); playing && playing->stream)
        return kAudioResultOk;
    bool already = false;
    voices[0]->isEmulated(&already);
    // Set before the swap, so later calls that still find the play inaudible return at the test
    // above and do not claim another voice each time.
    flags |= kChannelFlagVirtual;
    if (already || !system->voicePool)
        return kAudioResultOk;
    RealChannel* emulatedVoice = nullptr;
    int32_t got = 0;
    // One emulated voice replaces the play's voices, however many there were. If none can be
    // claimed, the play stays on those it has.
    AudioEngineResult result = system->voicePool->claimVoices(&emulatedVoice, 1, &got, false);
    if (result != kAudioResultOk)
        return result;
    return swapToVoices(&emulatedVoice, 1, true);
}

// Moves a running play to other voices under the same handle. The state is saved, the old voices
// are stopped, the new ones start paused without a reset, and group, settings and position follow.
// The pause state comes last, so that nothing is heard from a wrong position.
AudioEngineResult AudioEngineChannel::swapToVoices(RealChannel** newVoices, int32_t count, bool emulated) {
    AudioEngineChannelSavedState saved;
    saveState(&saved);
    // Read before stopInternal, which clears the flag.
    bool pending = (flags & kChannelFlagStartPending) != 0;
    // Kept because stopInternal moves the record to the root group.
    AudioEngineChannelGroup* group = channelGroup;
    uint32_t keptKey = audibilityKey;
    stopInternal(kStopDetachFromGroup | kStopKeepMatrix);
    audibilityKey = keptKey;
    // stopInternal forgets the voices only when the key is unlinked, which need not be so here.
    for (RealChannel*& voice : voices)
        voice = nullptr;
    voiceCount = count;
    for (int32_t i = 0; i < count; ++i)
        voices[i] = newVoices[i];
    AudioEngineResult result = kAudioResultOk;
    if (saved.sound)
        result = startSound(saved.sound, true, false, false);
    else if (saved.unit)
        result = startDsp(saved.unit, true, false, false);
    if (result != kAudioResultOk)
        return result;
    moveToGroup(group, true, false);
    result = restoreState(saved);
    // Cleared before setPaused, so the unpause does not go through the first-start path with its
    // own audibility and 3D updates.
    flags &= ~kChannelFlagStartPending;
    AudioEngineResult paused = setPaused(saved.paused);
    if (emulated && pending)
        flags |= kChannelFlagEmulatedVoice;
    return result != kAudioResultOk ? result : paused;
}

// Keeps what the new voices cannot learn from the record itself: position, loop, mode and
// direction come from the first voice. Volume, frequency and pan are not saved, since they live on
// the record. Without a voice only the matrix and the mute are filled in.
AudioEngineResult AudioEngineChannel::saveState(AudioEngineChannelSavedState* out) {
    *out = AudioEngineChannelSavedState{};
    // The pointer and not the contents, so the block must outlive the stop that follows.
    out->levelMatrix = levelMatrix;
    out->muted = (flags & kChannelFlagMuted) != 0;
    RealChannel* first = voices[0];
    if (!first)
        return kAudioResultOk;
    first->getPosition(&out->position, kPositionUnitSamples);
    if (first->sound) {
        out->loopStart = first->loopStart;
        // The end is inclusive: start 100 and length 50 give 149, and restoreState gets 50 back
        // from 149 - 100 + 1.
        out->loopEnd = first->loopStart + first->loopLength - 1;
        out->sound = first->sound;
    } else {
        out->unit = first->dspSource;
    }
    first->getLoopCount(&out->loopRepeat);
    out->paused = (flags & kChannelFlagPaused) != 0;
    out->mode = first->mode;
    out->reversed = first->playsBackwards();
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannel::restoreState(const AudioEngineChannelSavedState& saved) {
    // The mode goes first because it decides whether the levels sent below are those of a 2D or a
    // 3D play.
    if (voices[0] && voices[0]->mode != saved.mode)
        setMode(saved.mode);
    // Sets the record to values it already has, for the sake of the voices, which have not seen
    // them yet.
    setVolume(volume, false);
    setFrequency(frequency);
    if (levelMode == 2 && levelMatrix != saved.levelMatrix) {
        releaseLevelMatrix();
        levelMatrix = saved.levelMatrix;
    }
    applyLevelSetting();
    if (is3d())
        setPlacement(position3d, velocity3d);
    // The direction first: read backwards, the seek makes the frame at the position the next one read.
    forEachVoice([&](RealChannel* voice, int32_t) {
        voice->setPlaysBackwards(saved.reversed);
        return kAudioResultOk;
    });
    seek(saved.position, kPositionUnitSamples);
    if (voices[0] && voices[0]->sound && saved.loopStart < saved.loopEnd)
        forEachVoice([&](RealChannel* voice, int32_t) {
            return voice->setLoopPoints(saved.loopStart, saved.loopEnd - saved.loopStart + 1);
        });
    setLoopRepeat(saved.loopRepeat);
    setMute(saved.muted);
    // The sends stay in the reverb's tables by record; the new voices take them up.
    for (int32_t slot = 0; slot < kReverbSlotCount; ++slot) {
        AudioReverbSendRecord send{};
        // Asks for one slot at a time, with a bit that starts at 16 for slot 0 and doubles for
        // each further slot.
        send.flags = 16u << uint32_t(slot);
        bool every = true;
        for (int32_t i = 0; i < voiceCount && every; ++i)
            every = !voices[i] || voices[i]->getReverbSends(&send) == kAudioResultOk;
        // The send is passed on only if each of the voices could be read, so a half-filled record
        // does not reach them.
        if (every)
            forEachVoice([&](RealChannel* voice, int32_t) { return voice->setReverbSends(&send); });
    }
    // The unit the host attached below the play's head goes below the new voices' head.
    DspUnit* head = nullptr;
    if (dspHeadSink && voices[0] && voices[0]->getHeadUnit(&head) == kAudioResultOk && head)
        head->queueInsert(dspHeadSink, 0, true, nullptr);
    update(0);
    return kAudioResultOk;
}

// levelMode names the setter that ran last: 0 for the pan, 1 for the speaker gains, 2 for the
// output matrix. Only that one is sent again, so the three settings do not overwrite each other.
AudioEngineResult AudioEngineChannel::applyLevelSetting() {
    if (levelMode == 1)
        return setSpeakerGains(speakerGains, true);
    if (levelMode == 2) {
        if (!levelMatrix)
            return kAudioResultOk;
        AudioEngineResult first = kAudioResultOk;
        const int32_t columns = system->maxSourceChannels;
        for (int32_t row = 0; row < system->outputChannels; ++row) {
            AudioEngineResult result =
                setOutputRow(row, levelMatrix + size_t(row) * size_t(columns), columns, true);
            // A speaker that the layout lacks is no failure here, since the loop offers a row for
            // every output channel.
            if (result != kAudioResultOk && result != kAudioResultInvalidSpeaker && first == kAudioResultOk)
                first = result;
        }
        return first;
    }
    return setPan(pan, true);
}

// Allocated on first use with a row for each output and a column for each source channel: 6
// outputs and 16 source channels take 96 floats, 384 bytes. It is cleared, so rows that were not
// set are silent.
bool AudioEngineChannel::ensureLevelMatrix() {
    if (!levelMatrix) {
        const size_t bytes =
            sizeof(float) * size_t(system->outputChannels) * size_t(system->maxSourceChannels);
        levelMatrix = static_cast<float*>(VIREO_AUDIO_ALLOC(bytes, kAudioMemoryTypeAlways));
        if (levelMatrix)
            std::memset(levelMatrix, 0, bytes);
    }
    return levelMatrix != nullptr;
}

void AudioEngineChannel::releaseLevelMatrix() {
    if (levelMatrix)
        VIREO_AUDIO_FREE(levelMatrix);
    levelMatrix = nullptr;
}

// Stores one speaker's levels for the source channels and sends them to the voices. The matrix
// keeps the clamped values, so applyLevelSetting can send them again after the play has moved to
// other voices.
AudioEngineResult AudioEngineChannel::setOutputRow(int32_t speaker, const float* levels, int32_t count,
                                                   bool apply) {
    if (!voices[0])
        return kAudioResultInvalidHandle;
    if (!levels)
        return kAudioResultInvalidParameter;
    const int32_t columns = system->maxSourceChannels;
    if (count > columns)
        return kAudioResultTooManyChannels;
    if (speaker < 0 || speaker >= system->outputChannels || !audioAreFinite(levels, count))
        return kAudioResultInvalidParameter;
    int32_t row = speaker;
    // Refuses the speakers that a layout does not have, before the matrix is made or written.
    switch (speakerLayout) {
    case 1:
        if (speaker != 0)
            return kAudioResultInvalidSpeaker;
        break;
    case 2:
        if (speaker > 1)
            return kAudioResultInvalidSpeaker;
        break;
    case 3:
        // Quad: the rear pair sits in rows 2 and 3.
        if (speaker == 2 || speaker == 3 || speaker > 5)
            return kAudioResultInvalidSpeaker;
        // Speaker 4 goes to row 2 and speaker 5 to row 3; the front speakers 0 and 1 keep their
        // own rows.
        row = speaker >= 4 ? speaker - 2 : speaker;
        break;
    case 4:
        if (speaker == 3 || speaker > 5)
            return kAudioResultInvalidSpeaker;
        break;
    case 5:
    case 7:
        if (speaker > 5)
            return kAudioResultInvalidSpeaker;
        break;
    case 6:
    case 8:
        if (speaker > 7)
            return kAudioResultInvalidSpeaker;
        break;
    default:
        break;
    }
    if (!ensureLevelMatrix())
        return kAudioResultOutOfMemory;
    float local[kDspMaxChannels] = {};
    float* matrixRow = levelMatrix + size_t(row) * size_t(columns);
    for (int32_t i = 0; i < count; ++i) {
        matrixRow[i] = channelClamp(levels[i], 0.0f, kMaxVolume);
        // The voices take at most kDspMaxChannels levels, while the matrix keeps the whole row.
        if (i < kDspMaxChannels)
            local[i] = matrixRow[i];
    }
    levelMode = 2;
    // A 3D play keeps the row on the record without sending it, as its levels come from its
    // placement.
    if (is3d() || !apply)
        return kAudioResultOk;
    const int32_t sent = count < kDspMaxChannels ? count : kDspMaxChannels;
    return forEachVoice([&](RealChannel* voice, int32_t) { return voice->setInputLevels(row, local, sent); });
}

AudioEngineResult AudioEngineChannel::moveToGroup(AudioEngineChannelGroup* group, bool applyLevels,
                                                  bool forced) {
    AudioEngineChannelGroup* oldGroup = channelGroup;
    if (channelGroup) {
        if (groupNode.isAlone())
            return kAudioResultOk;
        --channelGroup->channelCount;
        groupNode.unlink();
        groupNode.owner = this;
    }
    // No group means the root group, so detaching a record puts it back there.
    if (!group)
        group = system->rootGroup;
    channelGroup = group;
    if (group) {
        groupNode.insertAfter(&group->channels);
        ++group->channelCount;
    }
    // The record has changed groups by now even when this returns an error; only the sending below
    // needs voices.
    if (!voices[0])
        return kAudioResultInvalidHandle;
    if (!applyLevels)
        return kAudioResultOk;
    // The voices need both groups to move their connection, which is why the old one was read
    // before the links changed.
    forEachVoice([&](RealChannel* voice, int32_t) { return voice->moveToGroup(oldGroup, group, forced); });
    // Mute, pause and volume combine the record's own setting with its group's, so they are worked
    // out again under the new group.
    setMute((flags & kChannelFlagMuted) != 0);
    setPaused((flags & kChannelFlagPaused) != 0);
    setVolume(volume, true);
    applyLevelSetting();
    return setFrequency(frequency);
}

// One step of a play. The 3D values are computed first, since the voices' update3D comes right
// after to use them, then the markers, then the voices' own update. A failure ends the step there,
// which leaves the changed flag set for the next one.
AudioEngineResult AudioEngineChannel::update(uint32_t elapsedMs) {
    if (!voices[0])
        return kAudioResultInvalidHandle;
    if (flags & kChannelFlagStartPending)
        return kAudioResultOk;
    // Compared before the subtraction because the values are unsigned: with 10 left and 16 elapsed
    // the delay ends at 0 and does not wrap.
    if (flags & kChannelFlagEndDelayRunning)
        endDelay = endDelay > elapsedMs ? endDelay - elapsedMs : 0;
    AudioEngineResult result = compute3d();
    if (result != kAudioResultOk)
        return result;
    result = forEachVoice([](RealChannel* voice, int32_t) { return voice->update3D(); });
    if (result != kAudioResultOk)
        return result;
    result = updateMarkers(false);
    if (result != kAudioResultOk)
        return result;
    if (voices[0]->state & kVoiceFlagStopped)
        return kAudioResultOk;
    result = forEachVoice([&](RealChannel* voice, int32_t) { return voice->update(elapsedMs); });
    if (result != kAudioResultOk)
        return result;
    // The flag goes only when the audibility was updated, so a failed attempt is made again in the
    // next step. compute3d reads the same flag, so it may not be cleared any earlier.
    if ((flags & kChannelFlag3dChanged) || system->listenerChanged)
        if (updateAudibility() == kAudioResultOk)
            flags &= ~kChannelFlag3dChanged;
    return kAudioResultOk;
}

// ---- mixing properties ----

AudioEngineResult AudioEngineChannel::setVolume(float value, bool force) {
    // The value is stored on the record before the voices are tested, so a record without voices
    // keeps it although the call reports an invalid handle.
    if (!audioIsFinite(value))
        return kAudioResultInvalidParameter;
    value = channelClamp(value, 0.0f, kMaxVolume);
    bool changed = value != volume;
    volume = value;
    if (!voices[0])
        return kAudioResultInvalidHandle;
    // A muted play remembers its volume and sends 0; setMute sends the stored value when the mute
    // ends.
    float sent = (flags & kChannelFlagEffectivelyMuted) ? 0.0f : value;
    AudioEngineResult result =
        forEachVoice([&](RealChannel* voice, int32_t) { return voice->setVolume(sent); });
    // The sort key depends on the volume. force recomputes it when something else has changed,
    // such as the group or the 3D mode.
    if (changed || force)
        return updateAudibility();
    return result;
}

// The play's own mute and the mute in effect are two flags. A muted group sets only the second, so
// the play's own setting is still there when the group is heard again.
AudioEngineResult AudioEngineChannel::setMute(bool value) {
    if (value)
        flags |= kChannelFlagMuted;
    else
        flags &= ~kChannelFlagMuted;
    if (!voices[0])
        return kAudioResultInvalidHandle;
    // Unmuting a play inside a muted group clears its own flag but leaves its voices silent.
    bool effective = value || (channelGroup && channelGroup->effectivelyMuted());
    if (effective) {
        flags |= kChannelFlagEffectivelyMuted;
        AudioEngineResult result =
            forEachVoice([](RealChannel* voice, int32_t) { return voice->setVolume(0.0f); });
        AudioEngineResult audible = updateAudibility();
        return result != kAudioResultOk ? result : audible;
    }
    flags &= ~kChannelFlagEffectivelyMuted;
    return setVolume(volume, false);
}

AudioEngineResult AudioEngineChannel::setPaused(bool value) {
    if (value)
        flags |= kChannelFlagPaused;
    else
        flags &= ~kChannelFlagPaused;
    if (!voices[0])
        return kAudioResultInvalidHandle;
    if (!value && (flags & kChannelFlagStartPending)) {
        // Cleared first, because updateAudibility and update return at once while the start is
        // pending. The play is sorted and placed here before its voices run.
        flags &= ~(kChannelFlagStartPending | kChannelFlagPaused);
        updateAudibility();
        if (is3d())
            update(0);
    }
    // As with the mute, the play's own flag is kept apart from the pause that its group puts on
    // the voices.
    bool effective = value || (channelGroup && channelGroup->effectivelyPaused());
    return forEachVoice([&](RealChannel* voice, int32_t) {
        if (effective)
            voice->state |= kVoiceFlagPaused;
        else
            voice->state &= ~kVoiceFlagPaused;
        return voice->setPaused(effective);
    });
}

AudioEngineResult AudioEngineChannel::setFrequency(float value) {
    if (!voices[0])
        return kAudioResultInvalidHandle;
    if (!audioIsFinite(value))
        return kAudioResultInvalidParameter;
    // The first voice's limits hold for the play. They can let a negative frequency through, which
    // means playing backwards.
    value = channelClamp(value, voices[0]->minFrequency, voices[0]->maxFrequency);
    // Only a change of sign needs a new search for the next marker. It compares with the old
    // frequency, so it has to come before the assignment, while updateMarkers relies on the new
    // one.
    const bool turned = (value < 0.0f) != (frequency < 0.0f);
    frequency = value;
    AudioEngineResult result =
        forEachVoice([&](RealChannel* voice, int32_t) { return voice->setFrequency(value); });
    if (result == kAudioResultOk && markerCursor && turned)
        result = updateMarkers(true);
    return result;
}

AudioEngineResult AudioEngineChannel::setPan(float value, bool apply) {
    if (!audioIsFinite(value))
        return kAudioResultInvalidParameter;
    pan = channelClamp(value, -1.0f, 1.0f);
    levelMode = 0;
    // A 3D play, or a caller that passes apply as false, gets the pan stored for later but not
    // sent.
    if (!voices[0] || !apply || (voices[0]->mode & kSoundMode3d))
        return voices[0] ? kAudioResultOk : kAudioResultInvalidHandle;
    // A sound's channels split over the voices: two voices, or more of a sound of stereo pairs.
    const AudioEngineSound* playing = voices[0]->sound;
    // Voices that each carry one side of a stereo sound are set hard left and right in turn: four
    // voices get -1, 1, -1, 1. The host's pan is stored but does not move them.
    const bool split =
        voiceCount == 2 || (voiceCount > 2 && playing && playing->speakerMask == kSpeakerMaskStereoPairs);
    return forEachVoice([&](RealChannel* voice, int32_t i) {
        return voice->setPan(split ? (i % 2 == 0 ? -1.0f : 1.0f) : pan, 0.0f);
    });
}

// Reads eight levels whatever the number of speakers. levels may be speakerGains itself, as
// applyLevelSetting passes it, since each value is clamped in place.
AudioEngineResult AudioEngineChannel::setSpeakerGains(const float* levels, bool apply) {
    if (!audioAreFinite(levels, 8))
        return kAudioResultInvalidParameter;
    for (int32_t i = 0; i < 8; ++i)
        speakerGains[i] = channelClamp(levels[i], 0.0f, kMaxLevel);
    levelMode = 1;
    if (!voices[0])
        return kAudioResultInvalidHandle;
    if ((voices[0]->mode & kSoundMode3d) || !apply)
        return kAudioResultOk;
    return forEachVoice([&](RealChannel* voice, int32_t) { return voice->setSpeakerMix(speakerGains); });
}

AudioEngineResult AudioEngineChannel::seek(uint32_t position, uint32_t unit) {
    if (!voices[0])
        return kAudioResultInvalidHandle;
    if (AudioEngineSound* playing = voices[0]->sound) {
        // A stream moves its codec; its voices only play the ring it refills.
        if (playing->stream)
            return playing->stream->setPosition(position, unit, false);
        uint32_t frames = 0;
        AudioEngineResult result = playing->toFrames(position, unit, &frames);
        if (result != kAudioResultOk)
            return result;
        // The first frame past the end is refused already: a sound of 1000 frames takes 0 to 999.
        // The play of a unit has no length to test against and goes straight to its voices.
        if (frames >= playing->lengthFrames)
            return kAudioResultPositionOutOfRange;
    }
    AudioEngineResult result = forEachVoice([&](RealChannel* voice, int32_t) {
        // A position that a voice alone finds out of range does not fail the seek, since the range
        // of the whole sound was tested above.
        AudioEngineResult moved = voice->setPosition(position, unit);
        return moved == kAudioResultPositionOutOfRange ? kAudioResultOk : moved;
    });
    // A jump is not a play through the markers between, so the cursor is searched afresh.
    return result != kAudioResultOk ? result : updateMarkers(true);
}

AudioEngineResult AudioEngineChannel::setMode(uint32_t newMode) {
    if (!voices[0])
        return kAudioResultInvalidHandle;
    uint32_t oldMode = voices[0]->mode;
    // When both bits are given, 3D wins.
    if (newMode & kSoundMode3d)
        newMode &= ~kSoundMode2d;
    else if (newMode & kSoundMode2d)
        newMode &= ~kSoundMode3d;
    // The bits named here are replaced by those of newMode. Other bits of the old mode stay, and
    // newMode can add to them but not clear them.
    uint32_t merged = (oldMode & ~(kSoundMode2d | kSoundMode3d | kSoundModeLoopOff | kSoundModeLoopNormal |
                                   kSoundModeHeadRelative | kSoundModeAttenuationBits)) |
                      newMode;
    // A mode that names neither dimension, such as a mere loop change, keeps the one the play has.
    if (!(merged & (kSoundMode2d | kSoundMode3d)))
        merged |= oldMode & (kSoundMode2d | kSoundMode3d);
    AudioEngineResult result =
        forEachVoice([&](RealChannel* voice, int32_t) { return voice->setMode(merged); });
    if (result != kAudioResultOk)
        return result;
    if ((merged & kSoundMode2d) && !(oldMode & kSoundMode2d)) {
        // A 2D play has no distance or cone, so their gains go back to 1. The forced volume renews
        // the sort key, and setPan brings back the pan that was not sent during the 3D time.
        distanceGain = coneGain = 1.0f;
        setVolume(volume, true);
        setPan(pan, true);
    } else if ((merged & kSoundMode3d) && !(oldMode & kSoundMode3d)) {
        flags |= kChannelFlag3dChanged;
        // An elapsed time of 0 computes the new 3D values at once without running down an end
        // delay.
        update(0);
        setVolume(volume, true);
    }
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannel::setPriority(int32_t value) {
    // The unsigned comparison refuses negative values too: -1 becomes 4294967295. The accepted
    // range is 0 to 256.
    if (uint32_t(value) > 256u)
        return kAudioResultInvalidParameter;
    priority = value;
    return updateAudibility();
}

// Loads the defaults of the sound or unit into the record and its voices through the ordinary
// setters, so they are clamped as the host's own values would be. A sound also adds a random part
// to frequency, volume and pan, drawn anew for each play.
AudioEngineResult AudioEngineChannel::applySoundSettings() {
    if (!voices[0])
        return kAudioResultInvalidHandle;
    float defaultFrequencyValue, defaultVolumeValue, defaultPanValue;
    float frequencyVariation = 0.0f, volumeVariation = 0.0f, panVariation = 0.0f;
    int32_t defaultPriorityValue;
    uint32_t mask = 0;
    int32_t mixChannels = 1;
    if (AudioEngineSound* playing = voices[0]->sound) {
        defaultFrequencyValue = playing->defaultFrequency;
        defaultVolumeValue = playing->defaultVolume;
        defaultPanValue = playing->defaultPan;
        defaultPriorityValue = playing->defaultPriority;
        frequencyVariation = playing->frequencyVariation;
        volumeVariation = playing->volumeVariation;
        panVariation = playing->panVariation;
        mask = playing->speakerMask;
        // A single voice carries all the sound's channels; several voices carry one each.
        mixChannels = voiceCount <= 1 ? playing->channels : voiceCount;
    } else if (DspUnit* source = voices[0]->dspSource) {
        source->getPlaybackDefaults(&defaultFrequencyValue, &defaultVolumeValue, &defaultPanValue,
                                    &defaultPriorityValue);
    } else {
        return kAudioResultNotFound;
    }
    priority = defaultPriorityValue;
    std::memset(occlusion, 0, sizeof occlusion);
    // Tested before the draw, so a sound without variation does not advance the generator that all
    // plays share.
    if (frequencyVariation > 0.0f)
        defaultFrequencyValue +=
            frequencyVariation * (float(channelVariationDraw()) * kVariationScale - kVariationOffset);
    if (volumeVariation > 0.0f)
        defaultVolumeValue +=
            volumeVariation * (float(channelVariationDraw()) * kVariationScale - kVariationOffset);
    if (panVariation > 0.0f)
        defaultPanValue +=
            panVariation * (float(channelVariationDraw()) * kPanVariationScale - kPanVariationOffset);
    setFrequency(defaultFrequencyValue);
    setVolume(defaultVolumeValue, false);
    // Only the channel-order bits (no speaker of its own for any channel): the sound takes its pan.
    if (!(mask & kSpeakerMaskSpeakerBits))
        return setPan(defaultPanValue, true);
    float levels[8] = {};
    int32_t next = 0;
    // The gains are packed, one for each set bit among the first mixChannels bits: mask 0b101 with
    // three channels gives 1, 1 and then zeros. The limit on next keeps the writes within the
    // eight entries.
    for (int32_t i = 0; i < mixChannels && i < 20 && next < 8; ++i)
        if (mask & (1u << i))
            levels[next++] = 1.0f;
    return setSpeakerGains(levels, true);
}

// ---- 3D ----

AudioEngineResult AudioEngineChannel::setPlacement(const float* position, const float* velocity) {
    if (!voices[0])
        return kAudioResultInvalidHandle;
    if (!is3d())
        return kAudioResultNeeds3d;
    if ((position && !audioAreFinite(position, 3)) || (velocity && !audioAreFinite(velocity, 3)))
        return kAudioResultInvalidParameter;
    // A null argument keeps the old value. An equal one leaves the changed flag alone, which lets
    // compute3d skip a play that stands still.
    if (position && std::memcmp(position, position3d, sizeof position3d) != 0) {
        std::memcpy(position3d, position, sizeof position3d);
        flags |= kChannelFlag3dChanged;
    }
    if (velocity && std::memcmp(velocity, velocity3d, sizeof velocity3d) != 0) {
        std::memcpy(velocity3d, velocity, sizeof velocity3d);
        flags |= kChannelFlag3dChanged;
    }
    // Sent even when nothing changed, because the voices may be new ones that have not seen the
    // placement; restoreState depends on this.
    return forEachVoice([](RealChannel* voice, int32_t) { return voice->refreshPlacement(); });
}

namespace {

// Whether the three values are finite, with one test: a product with zero is zero for a finite value and
// not a number for an infinite one or not a number, and so is the sum.
inline bool channelAreFinite3(const float* values) {
    // Holds only under IEEE rules: compiler options that assume finite maths can fold the test to
    // true.
    return 0.0f * values[0] + 0.0f * values[1] + 0.0f * values[2] == 0.0f;
}

} // namespace

// In line in apply3dBatch, its only caller: the call and the registers it saves cost about a tenth of
// the entry's work.
[[gnu::always_inline]] inline void AudioEngineChannel::apply3dValues(const AudioChannel3dValues& values) {
    // Takes the valid parts of an entry and passes over the others without an error. Position and
    // velocity count as one part, so a bad value in either drops both. The new gains come with the
    // next update, which the changed flag asks for.
    if (!is3d())
        return;
    if (channelAreFinite3(values.coneAxis)) {
        std::memcpy(coneOrientation, values.coneAxis, sizeof coneOrientation);
        flags |= kChannelFlag3dChanged;
    }
    // setPlacement's work for a record known to have a 3D voice.
    if (channelAreFinite3(values.position) && channelAreFinite3(values.velocity)) {
        if (std::memcmp(values.position, position3d, sizeof position3d) != 0) {
            std::memcpy(position3d, values.position, sizeof position3d);
            flags |= kChannelFlag3dChanged;
        }
        if (std::memcmp(values.velocity, velocity3d, sizeof velocity3d) != 0) {
            std::memcpy(velocity3d, values.velocity, sizeof velocity3d);
            flags |= kChannelFlag3dChanged;
        }
        (void)forEachVoice([](RealChannel* voice, int32_t) { return voice->refreshPlacement(); });
    }
    // The range tests alone: a value that is not a number fails both comparisons and an infinite one
    // lies outside the range, so they reject what the setters' finite checks reject.
    const float share = values.positionalShare;
    if (values.sendPositionalShare && share >= 0.0f && share <= 1.0f) {
        positionalShare = share;
        flags |= kChannelFlag3dChanged;
    }
    const float angle = values.spreadAngle;
    // No changed flag, since the distance, cone and Doppler values do not depend on the spread.
    if (values.sendSpreadAngle && angle >= 0.0f && angle <= kFullConeAngle)
        spread = angle;
}

namespace {

// The odd series of the arc sine about 0 in z = x * x, good on [0, 0.5].
inline float channelArcSineSeries(float z, float x) {
    return ((((4.2163199048e-2f * z + 2.4181311049e-2f) * z + 4.5470025998e-2f) * z + 7.4953002686e-2f) * z +
            1.6666752422e-1f) *
               z * x +
           x;
}

// The arc cosine of a cosine in [-1, 1] within 3.0e-7 radians: the series about 0 for |x| up to 0.5, else
// acos(|x|) = 2 asin(sqrt((1 - |x|) / 2)). Inline, so that the cone's band costs a square root and a few
// products instead of a library call.
inline float channelArcCosine(float x) {
    constexpr float kPi = 3.14159265358979f;
    constexpr float kHalfPi = 1.57079632679490f;
    const float magnitude = std::fabs(x);
    if (magnitude > 0.5f) {
        // z is below 0.25 here, so the series gets an argument of at most 0.5. For a cosine of
        // 0.8, z is 0.1, the arc sine of its root 0.3218, and twice that is the angle, 0.6435; for
        // -0.8 it is taken from pi and gives 2.4981.
        const float z = 0.5f * (1.0f - magnitude);
        const float half = channelArcSineSeries(z, std::sqrt(z));
        return x > 0.0f ? 2.0f * half : kPi - 2.0f * half;
    }
    return kHalfPi - channelArcSineSeries(x * x, x);
}

// The cosine of half a cone's full angle in degrees, which a listener's direction must exceed to be
// within the cone: above 1 for no angle (nothing within), below -1 beyond a full turn (everything within).
float coneHalfAngleCosine(float angle) {
    // Written as a negated test so that an angle that is not a number also ends here.
    if (!(angle > 0.0f))
        return 2.0f;
    if (angle > kFullConeAngle)
        return -2.0f;
    // A cone of 90 degrees reaches 45 to each side, so its limit is the cosine 0.7071.
    return std::cos(0.5f * angle / kDegreesPerRadian);
}

// The cone's gain for the cosine between its axis and the listener's direction (the cosines of the half
// angles brought up to date): full inside the inner cone, the outer level outside the outer one, and
// between the two linear in the full angle.
inline float channelConeGain(const AudioEngineChannel& channel, float cosine) {
    // Cosines fall as angles grow, so greater means nearer the axis. With cones of 60 and 120
    // degrees and an outer volume of 0.2, a listener 45 degrees off the axis has the full angle
    // 90, so t is 0.5 and the gain 0.5 * 0.2 + 0.5 = 0.6.
    if (cosine > channel.coneInsideCosine)
        return 1.0f;
    if (!(cosine > channel.coneOutsideCosine))
        return channel.coneOutsideVolume;
    const float angle = 2.0f * kDegreesPerRadian * channelArcCosine(cosine);
    const float t = channelClamp((angle - channel.coneInsideAngle) * channel.coneBandInverse, 0.0f, 1.0f);
    return t * channel.coneOutsideVolume + (1.0f - t);
}

// Takes the place of the listener's position and velocity for a head-relative play, so one formula
// serves both cases.
constexpr float kChannelNoOffset[3] = {0.0f, 0.0f, 0.0f};

} // namespace

namespace {

// What one pass of compute3d holds for every voice and listener of a record.
struct Channel3dPass {
    float axis[3];
    float dopplerScale;
    bool flipZ;
    bool hasCone;
    bool oneListener;
};

// One listener's distance, cone gain and Doppler factor for a voice of the record (headRelative: the
// voice's position is the listener's offset already).
struct Channel3dView {
    float distance;
    float cone;
    float doppler;
};

// r runs from the listener to the voice. With a mirrored z both r and the cone's axis change sign
// there, so their product stays the same.
[[gnu::always_inline]] inline Channel3dView channelListenerView(const AudioEngineChannel& channel,
                                                                const Channel3dPass& pass,
                                                                const AudioListener& listener,
                                                                bool headRelative) {
    // A head-relative play is placed relative to the listener already.
    const float* origin = headRelative ? kChannelNoOffset : listener.position;
    const float* position = channel.position3d;
    const float r[3] = {position[0] - origin[0], position[1] - origin[1],
                        pass.flipZ ? origin[2] - position[2] : position[2] - origin[2]};
    Channel3dView view{std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]), 1.0f, 1.0f};
    // 0 for a voice right at the listener, so nothing is divided by zero.
    const float inverse = view.distance > 0.0f ? 1.0f / view.distance : 0.0f;
    if (pass.hasCone) {
        // The cosine between the axis and the listener's direction, against the cosines of the cones' half
        // angles; an angle only between the two cones.
        const float cosine =
            view.distance > 0.0f
                ? channelClamp(-(r[0] * pass.axis[0] + r[1] * pass.axis[1] + r[2] * pass.axis[2]) * inverse,
                               -1.0f, 1.0f)
                : 1.0f;
        view.cone = channelConeGain(channel, cosine);
    }
    if (pass.dopplerScale > 0.0f && pass.oneListener) {
        // The radial speed along r, whose length is the distance.
        const float* originVelocity = headRelative ? kChannelNoOffset : listener.velocity;
        const float* velocity = channel.velocity3d;
        const float dot = r[0] * (velocity[0] - originVelocity[0]) +
                          r[1] * (velocity[1] - originVelocity[1]) + r[2] * (velocity[2] - originVelocity[2]);
        const float radial = view.distance > 0.0f ? dot * inverse : 0.0f;
        // The inverse speed of sound does not wait for the distance: the product ends the chain.
        const float speed = channel.system->distanceUnit * kSpeedOfSound;
        // radial is positive for a voice moving away, which lowers the pitch. With a speed of
        // sound of 340, a voice leaving at 34 and a scale of 1, the factor is 0.9; approaching at
        // 34 gives 1.1.
        view.doppler = (speed - radial * pass.dopplerScale) * (1.0f / speed);
    }
    // A voice that leaves faster than sound would otherwise bring the factor to zero or below.
    if (view.doppler < kMinDopplerFactor)
        view.doppler = kMinDopplerFactor;
    return view;
}

// A voice that takes the 3D values: neither 2D nor without the 3D bit.
inline bool channelVoiceIs3d(const RealChannel* voice) {
    return voice && !(voice->mode & kSoundMode2d) && (voice->mode & kSoundMode3d);
}

} // namespace

// The host's callback comes before the other rules, then the custom curve, then the built-in
// formulas. Callback and curve may return gains outside the range, so the clamp holds the result
// to 0 to 1.
[[gnu::always_inline]] inline float AudioEngineChannel::distanceGainAt(uint32_t mode, float dist) {
    const AudioEngineSystem* owner = system;
    float gain = 1.0f;
    if (AudioAttenuationCallback rolloff = owner->attenuationCallback)
        gain = rolloff(this, handle, dist);
    else if ((mode & kSoundModeAttenuationBits) == kSoundModeCustomAttenuation)
        gain = audioCurveAttenuation(attenuationPoints, attenuationPointCount, dist);
    else
        gain = audioDistanceAttenuation(dist, minDistance, maxDistance, mode & kSoundModeAttenuationBits,
                                        owner->attenuationScale);
    return channelClamp(gain, 0.0f, 1.0f);
}

namespace {

// What the record's pass holds for every voice and listener: the cone's axis (mirrored with the system's
// z), whether a cone narrows the play and the Doppler's scale.
[[gnu::always_inline]] inline Channel3dPass channelPassOf(AudioEngineChannel& channel) {
    const AudioEngineSystem* owner = channel.system;
    Channel3dPass pass;
    pass.flipZ = (owner->distanceFlags & kDistanceFlagFlipZ) != 0;
    // One angle below the full turn is enough. Without a cone the view keeps its gain of 1 and the
    // cosines are not needed.
    pass.hasCone = channel.coneOutsideAngle < kFullConeAngle || channel.coneInsideAngle < kFullConeAngle;
    // The cosines are cached with the angles they were made from and are renewed here before use,
    // so setting an angle needs no trigonometry of its own.
    if (pass.hasCone && (channel.coneCosineInsideAngle != channel.coneInsideAngle ||
                         channel.coneCosineOutsideAngle != channel.coneOutsideAngle))
        channel.refreshConeCosines();
    pass.axis[0] = channel.coneOrientation[0];
    pass.axis[1] = channel.coneOrientation[1];
    pass.axis[2] = pass.flipZ ? -channel.coneOrientation[2] : channel.coneOrientation[2];
    // Either factor at 0 switches the Doppler shift off.
    pass.dopplerScale = owner->dopplerScale * channel.dopplerAmount;
    pass.oneListener = owner->listenerCount == 1;
    return pass;
}

} // namespace

AudioEngineResult AudioEngineChannel::compute3d() {
    AudioEngineSystem* const owner = system;
    // The common play, one voice heard by one listener, here; the loops over voices and listeners out of
    // line, so that this path keeps its values in registers.
    if (voiceCount != 1 || owner->listenerCount != 1)
        return compute3dOfEveryVoice();
    const Channel3dPass pass = channelPassOf(*this);
    const RealChannel* voice = voices[0];
    if (channelVoiceIs3d(voice)) {
        const AudioListener& listener = owner->listeners[0];
        // With neither play nor listener changed, the values of the last pass still hold.
        if (!(flags & kChannelFlag3dChanged) && !listener.moved && !listener.turned)
            return kAudioResultOk;
        const uint32_t mode = voice->mode;
        const Channel3dView view =
            channelListenerView(*this, pass, listener, (mode & kSoundModeHeadRelative) != 0);
        // A distance that is not below the start value falls through to the neutral gains, as in
        // compute3dOfEveryVoice, where such a listener is not taken either.
        if (view.distance < kNearestDistanceStart) {
            distance = view.distance;
            // The rolloff callback last: nothing of the view outlives it but its two results.
            coneGain = view.cone;
            dopplerFactor = view.doppler;
            distanceGain = distanceGainAt(mode, view.distance);
            return kAudioResultOk;
        }
    }
    // Reached by a 2D voice too, which is neither dimmed nor shifted.
    distanceGain = 1.0f;
    coneGain = 1.0f;
    dopplerFactor = 1.0f;
    return kAudioResultOk;
}

// The record has one set of 3D values, so the nearest pair of voice and listener provides them
// all.
AudioEngineResult AudioEngineChannel::compute3dOfEveryVoice() {
    AudioEngineSystem* const owner = system;
    const int32_t listeners = owner->listenerCount;
    const bool changed = (flags & kChannelFlag3dChanged) != 0;
    const Channel3dPass pass = channelPassOf(*this);
    float gain = 1.0f, cone = 1.0f, doppler = 1.0f;
    for (int32_t i = 0; i < voiceCount; ++i) {
        RealChannel* voice = voices[i];
        if (!channelVoiceIs3d(voice))
            continue;
        const uint32_t mode = voice->mode;
        float nearest = kNearestDistanceStart;
        for (int32_t j = 0; j < listeners; ++j) {
            const AudioListener& listener = owner->listeners[j];
            if (!changed && !listener.moved && !listener.turned)
                return kAudioResultOk;
            const Channel3dView view =
                channelListenerView(*this, pass, listener, (mode & kSoundModeHeadRelative) != 0);
            // Only a strictly nearer listener replaces the values found so far; at equal distances
            // the first one stays. With listeners at 12 and then 5, the second provides gain and
            // cone.
            if (!(view.distance < nearest))
                continue;
            nearest = view.distance;
            distance = view.distance;
            cone = view.cone;
            doppler = view.doppler;
            gain = distanceGainAt(mode, view.distance);
        }
    }
    distanceGain = gain;
    coneGain = cone;
    dopplerFactor = doppler;
    return kAudioResultOk;
}

void AudioEngineChannel::refreshConeCosines() {
    // Exact comparisons are right here, since the kept angles are copies of the ones they are
    // compared with.
    if (coneCosineInsideAngle == coneInsideAngle && coneCosineOutsideAngle == coneOutsideAngle)
        return;
    coneCosineInsideAngle = coneInsideAngle;
    coneCosineOutsideAngle = coneOutsideAngle;
    coneInsideCosine = coneHalfAngleCosine(coneInsideAngle);
    coneOutsideCosine = coneHalfAngleCosine(coneOutsideAngle);
    // Only the band between the two cones reads it, where the outer angle is above the inner one.
    const float band = coneOutsideAngle - coneInsideAngle;
    // With angles of 60 and 120 degrees this is 1 / 60, which channelConeGain multiplies by
    // instead of dividing for each voice.
    coneBandInverse = band > 0.0f ? 1.0f / band : 0.0f;
}

// An estimate for sorting and emulation; it does not set a voice's level. includeFade as false
// leaves the current fade out.
AudioEngineResult AudioEngineChannel::getAudibleGain(float* out, bool includeFade) const {
    if (!out)
        return kAudioResultInvalidParameter;
    if (!voices[0])
        return kAudioResultInvalidHandle;
    if (flags & kChannelFlagMuted) {
        *out = 0.0f;
        return kAudioResultOk;
    }
    float fade = includeFade ? fadeLevel : 1.0f;
    float groupVolume = channelGroup ? channelGroup->effectiveVolume : 1.0f;
    float groupDirect = channelGroup ? channelGroup->directGain : 1.0f;
    if (!is3d()) {
        *out = fade * volume * groupVolume;
        return kAudioResultOk;
    }
    // Each 3D factor is blended with 1 by the positional share: with a share of 0.25, a distance
    // gain of 0.5 counts as 0.75 + 0.125 = 0.875. At a share of 0 distance, cone and obstruction
    // have no effect here.
    float p = positionalShare, c = 1.0f - p;
    *out = groupVolume * extraGain * fade * volume * (c + p * distanceGain) * (c + p * coneGain) *
           (c + p * (1.0f - occlusion[0])) * (c + p * (1.0f - occlusion[4])) * (c + p * groupDirect);
    return kAudioResultOk;
}

// ---- entry points ----

AudioEngineResult AudioEngineChannel::stop(AudioEngineChannelHandle handle) {
    return channelEntry(handle, [](AudioEngineChannel* channel) { return channel->stopInternal(kStopFull); });
}

AudioEngineResult AudioEngineChannel::setPaused(AudioEngineChannelHandle handle, bool paused) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) { return channel->setPaused(paused); });
}

AudioEngineResult AudioEngineChannel::getPaused(AudioEngineChannelHandle handle, uint8_t* out) {
    if (out)
        *out = 0;
    return channelGetter(handle, out, [](AudioEngineChannel* channel) {
        // The play's own flag: a play that is silent only because its group is paused reads 0.
        return (channel->flags & kChannelFlagPaused) ? 1 : 0;
    });
}

AudioEngineResult AudioEngineChannel::setVolume(AudioEngineChannelHandle handle, float value) {
    return channelEntry(handle,
                        [&](AudioEngineChannel* channel) { return channel->setVolume(value, false); });
}

AudioEngineResult AudioEngineChannel::getVolume(AudioEngineChannelHandle handle, float* out) {
    // The volume as set and clamped, which a muted play reports too.
    return channelGetter(handle, out, [](AudioEngineChannel* channel) { return channel->volume; });
}

AudioEngineResult AudioEngineChannel::setFrequency(AudioEngineChannelHandle handle, float value) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) { return channel->setFrequency(value); });
}

AudioEngineResult AudioEngineChannel::getFrequency(AudioEngineChannelHandle handle, float* out) {
    return channelGetter(handle, out, [](AudioEngineChannel* channel) { return channel->frequency; });
}

AudioEngineResult AudioEngineChannel::setPan(AudioEngineChannelHandle handle, float value) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) { return channel->setPan(value, true); });
}

AudioEngineResult AudioEngineChannel::setSpeakerGains(AudioEngineChannelHandle handle, const float* gains) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) {
        // The member reads eight values from the pointer, so null is stopped here.
        return gains ? channel->setSpeakerGains(gains, true) : kAudioResultInvalidParameter;
    });
}

AudioEngineResult AudioEngineChannel::setOutputRow(AudioEngineChannelHandle handle, int32_t speaker,
                                                   const float* levels, int32_t count) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) {
        return channel->setOutputRow(speaker, levels, count, true);
    });
}

AudioEngineResult AudioEngineChannel::getOutputRow(AudioEngineChannelHandle handle, int32_t speaker,
                                                   float* out, int32_t count) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) {
        if (!out || count <= 0 || speaker < 0 || speaker >= channel->system->outputChannels)
            return kAudioResultInvalidParameter;
        if (!channel->voices[0])
            return kAudioResultInvalidHandle;
        const int32_t columns = channel->system->maxSourceChannels;
        // Reads zeros when no matrix was made yet and for columns beyond the last source channel,
        // so a large count does not run past the row.
        for (int32_t i = 0; i < count; ++i)
            out[i] = channel->levelMatrix && i < columns
                         ? channel->levelMatrix[size_t(speaker) * size_t(columns) + size_t(i)]
                         : 0.0f;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineChannel::setSchedule(AudioEngineChannelHandle handle, int32_t kind,
                                                  uint32_t high, uint32_t low) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) {
        // high is widened before the shift, so its bits land in the upper half of the clock.
        uint64_t clock = uint64_t(high) << 32 | low;
        switch (kind) {
        case 0:
            // Kind 0 is a plain duration and takes high alone; low is ignored.
            channel->endDelay = high;
            return kAudioResultOk;
        case 1:
        case 2:
            (kind == 1 ? channel->startClock : channel->endClock) = clock;
            // Every voice takes the clocks (the play's result does not depend on them).
            channel->forEachVoice([](RealChannel* voice, int32_t) { return voice->refreshSchedule(); });
            return kAudioResultOk;
        case 3:
            channel->schedule3 = clock;
            channel->flags |= kChannelFlagSchedule3;
            return kAudioResultOk;
        default:
            return kAudioResultInvalidParameter;
        }
    });
}

AudioEngineResult AudioEngineChannel::getSchedule(AudioEngineChannelHandle handle, int32_t kind,
                                                  uint32_t* high, uint32_t* low) {
    if (high)
        *high = 0;
    if (low)
        *low = 0;
    return channelEntry(handle, [&](AudioEngineChannel* channel) {
        uint64_t clock = 0;
        switch (kind) {
        // Mirrors setSchedule: the delay comes back in high, and low keeps the 0 written above.
        case 0:
            if (high)
                *high = channel->endDelay;
            return kAudioResultOk;
        case 1:
            clock = channel->startClock;
            break;
        case 2:
            clock = channel->endClock;
            break;
        case 3:
            clock = channel->schedule3;
            break;
        default:
            return kAudioResultInvalidParameter;
        }
        if (high)
            *high = uint32_t(clock >> 32);
        if (low)
            *low = uint32_t(clock);
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineChannel::setMute(AudioEngineChannelHandle handle, bool muted) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) { return channel->setMute(muted); });
}

AudioEngineResult AudioEngineChannel::setPriority(AudioEngineChannelHandle handle, int32_t value) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) { return channel->setPriority(value); });
}

AudioEngineResult AudioEngineChannel::seek(AudioEngineChannelHandle handle, uint32_t position,
                                           uint32_t unit) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) { return channel->seek(position, unit); });
}

AudioEngineResult AudioEngineChannel::tell(AudioEngineChannelHandle handle, uint32_t* out, uint32_t unit) {
    if (out)
        *out = 0;
    return channelEntry(handle, [&](AudioEngineChannel* channel) {
        if (!out)
            return kAudioResultInvalidParameter;
        if (!channel->voices[0])
            return kAudioResultInvalidHandle;
        // The voices of a stream play a ring that is refilled behind them, so the position in the
        // sound comes from the stream itself.
        if (AudioEngineSound* playing = channel->voices[0]->sound; playing && playing->stream)
            return playing->stream->getPosition(out, unit);
        return channel->voices[0]->getPosition(out, unit);
    });
}

AudioEngineResult AudioEngineChannel::assignGroup(AudioEngineChannelHandle handle,
                                                  AudioEngineChannelGroup* group) {
    return channelEntry(
        handle, [&](AudioEngineChannel* channel) { return channel->moveToGroup(group, true, false); });
}

AudioEngineResult AudioEngineChannel::setPlacement(AudioEngineChannelHandle handle, const float* position,
                                                   const float* velocity) {
    return channelEntry(
        handle, [&](AudioEngineChannel* channel) { return channel->setPlacement(position, velocity); });
}

AudioEngineResult AudioEngineChannel::setDistanceRange(AudioEngineChannelHandle handle, float minimum,
                                                       float maximum) {
    return channel3dEntry(handle, [&](AudioEngineChannel* channel) {
        // Equal distances are accepted; audioDistanceAttenuation handles an empty range itself.
        if (!audioIsFinite(minimum) || !audioIsFinite(maximum) || minimum < 0.0f || minimum > maximum)
            return kAudioResultInvalidParameter;
        channel->minDistance = minimum;
        channel->maxDistance = maximum;
        channel->flags |= kChannelFlag3dChanged;
        // Applies the new range at once, and the volume after it goes to the voices again.
        channel->update(0);
        return channel->setVolume(channel->volume, false);
    });
}

AudioEngineResult AudioEngineChannel::setConeShape(AudioEngineChannelHandle handle, float inside,
                                                   float outside, float outsideVolume) {
    return channel3dEntry(handle, [&](AudioEngineChannel* channel) {
        if (!audioIsFinite(inside) || !audioIsFinite(outside) || !audioIsFinite(outsideVolume) ||
            inside > outside)
            return kAudioResultInvalidParameter;
        channel->coneInsideAngle = inside;
        channel->coneOutsideAngle = outside;
        // The outer volume is clamped where the angles are refused. The new shape counts from the
        // next update, when channelPassOf sees that the cached cosines belong to other angles.
        channel->coneOutsideVolume = channelClamp(outsideVolume, 0.0f, kMaxVolume);
        channel->flags |= kChannelFlag3dChanged;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineChannel::setConeAxis(AudioEngineChannelHandle handle, const float* orientation) {
    return channel3dEntry(handle, [&](AudioEngineChannel* channel) {
        if (!orientation || !audioAreFinite(orientation, 3))
            return kAudioResultInvalidParameter;
        // Stored as given, without normalising. channelListenerView takes its product with a unit
        // direction as a cosine, so the axis should have length 1.
        std::memcpy(channel->coneOrientation, orientation, sizeof channel->coneOrientation);
        channel->flags |= kChannelFlag3dChanged;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineChannel::setSpreadAngle(AudioEngineChannelHandle handle, float angle) {
    return channel3dEntry(handle, [&](AudioEngineChannel* channel) {
        if (!audioIsFinite(angle) || angle < 0.0f || angle > kFullConeAngle)
            return kAudioResultInvalidParameter;
        channel->spread = angle;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineChannel::setPositionalShare(AudioEngineChannelHandle handle, float level) {
    return channel3dEntry(handle, [&](AudioEngineChannel* channel) {
        if (!audioIsFinite(level) || level < 0.0f || level > 1.0f)
            return kAudioResultInvalidParameter;
        channel->positionalShare = level;
        channel->flags |= kChannelFlag3dChanged;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineChannel::setDopplerAmount(AudioEngineChannelHandle handle, float level) {
    return channel3dEntry(handle, [&](AudioEngineChannel* channel) {
        if (!audioIsFinite(level) || level < 0.0f || level > kMaxLevel)
            return kAudioResultInvalidParameter;
        channel->dopplerAmount = level;
        return kAudioResultOk;
    });
}

void AudioEngineChannel::resetReverbSends() {
    if (!system || !system->reverbs)
        return;
    for (AudioEngineReverb* reverb : {&system->reverbs->systemReverb, &system->reverbs->zoneReverb}) {
        for (int32_t slot = 0; slot < kReverbSlotCount; ++slot) {
            void* object = nullptr;
            // A connection still listed belongs to a voice of the previous play, which takes it down itself.
            if (reverb->getChannelSend(slot, index, nullptr, &object) == kAudioResultOk && !object)
                reverb->resetChannelSend(slot, index);
        }
    }
}

AudioEngineResult AudioEngineChannel::setReverbSends(AudioEngineChannelHandle handle,
                                                     const AudioReverbSendRecord* properties) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) {
        return channel->forEachVoice(
            [&](RealChannel* voice, int32_t) { return voice->setReverbSends(properties); });
    });
}

AudioEngineResult AudioEngineChannel::getReverbSends(AudioEngineChannelHandle handle,
                                                     AudioReverbSendRecord* properties) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) {
        return channel->forEachVoice(
            [&](RealChannel* voice, int32_t) { return voice->getReverbSends(properties); });
    });
}

AudioEngineResult AudioEngineChannel::setObstruction(AudioEngineChannelHandle handle, float direct,
                                                     float reverb) {
    return channel3dEntry(handle, [&](AudioEngineChannel* channel) {
        if (!audioIsFinite(direct) || !audioIsFinite(reverb))
            return kAudioResultInvalidParameter;
        return channel->setObstruction(direct, reverb, true);
    });
}

AudioEngineResult AudioEngineChannel::setObstruction(float direct, float reverb, bool remember) {
    // NaN counts as no obstruction.
    direct = direct > 0.0f ? (direct < 1.0f ? direct : 1.0f) : 0.0f;
    // The same range rule as for the direct value: 1.5 becomes 1 and -0.2 becomes 0.
    reverb = reverb > 0.0f ? (reverb < 1.0f ? reverb : 1.0f) : 0.0f;
    // Entries 0 and 1 are the values in force, which the audibility sums read; entries 2 and 3
    // keep what was set with remember, so a temporary value does not overwrite it.
    occlusion[0] = direct;
    occlusion[1] = reverb;
    if (remember) {
        occlusion[2] = direct;
        occlusion[3] = reverb;
    }
    AudioEngineResult result =
        forEachVoice([&](RealChannel* voice, int32_t) { return voice->setOcclusion(direct, reverb); });
    if (result != kAudioResultOk)
        return result;
    return updateAudibility();
}

AudioEngineResult AudioEngineChannel::isPlaying(AudioEngineChannelHandle handle, uint8_t* out) {
    if (out)
        *out = 0;
    return channelEntry(handle, [&](AudioEngineChannel* channel) { return channel->isPlaying(out); });
}

namespace {

// The entries of a batch checked under one hold of the mixer's lock before their values go out.
constexpr int32_t kBatchChunk = 64;

// Holds one system's mixer lock over consecutive entries of the same system (every voice's play state
// takes it otherwise, once per entry); the lock is recursive, so the voices' own holds still pass.
class BatchDspHold {
public:
    BatchDspHold() = default;
    BatchDspHold(const BatchDspHold&) = delete;
    BatchDspHold& operator=(const BatchDspHold&) = delete;
    ~BatchDspHold() { release(); }
    void holdFor(AudioEngineSystem* system) {
        AudioCriticalSection* section = system ? system->dspLock : nullptr;
        // The same lock as for the last entry is kept, so a run of entries from one system enters
        // it once. A null section simply ends the hold.
        if (section == held)
            return;
        // The old lock is left before the new one is entered, so two systems' mixer locks are not
        // held together and their order cannot cause a deadlock.
        release();
        held = section;
        if (held)
            AudioPlatform::enterCriticalSection(held);
    }
    void release() {
        if (held)
            AudioPlatform::leaveCriticalSection(held);
        held = nullptr;
    }

private:
    AudioCriticalSection* held = nullptr;
};

// The system of the batch's last entry: consecutive entries of one system look it up once.
struct BatchSystem {
    uint32_t index = ~0u;
    AudioEngineSystem* system = nullptr;
};

// The entry's record through validateHandle's checks, the system found once for a run of entries.
AudioEngineResult validateBatchHandle(AudioEngineChannelHandle handle, BatchSystem& found,
                                      AudioEngineChannel** out) {
    const uint32_t index = channelHandleSystemIndex(handle);
    if (index != found.index) {
        found.index = index;
        AudioEngineSystem::findByIndex(int32_t(index), &found.system);
    }
    if (!found.system) {
        *out = nullptr;
        return kAudioResultInvalidHandle;
    }
    // The common case, a handle of the record's current play, without the call; the rest the checked way.
    AudioEngineSystem* system = found.system;
    const int32_t slot = int32_t(channelHandleIndex(handle));
    // Comparing the whole handle covers system, index and generation in one test.
    if (system->channels && slot < system->channelCount && system->channels[slot].handle == handle) {
        *out = &system->channels[slot];
        return kAudioResultOk;
    }
    return AudioEngineChannel::validateHandleOfSystem(system, handle, out);
}

// One batch entry's checks (the handle, a voice, the pause and the play state, asked under the hold's
// lock): the record to take the entry's values, or null.
AudioEngineChannel* checkBatchEntry(AudioChannel3dValues& entry, BatchSystem& system, BatchDspHold& hold) {
    // Both flags are cleared first, so an entry that ends early reads as neither playing nor
    // applied, with result telling whether that was an error. A paused play that is to be skipped
    // gives an ok result without being asked for its state.
    entry.playing = false;
    entry.applied = false;
    AudioEngineChannel* channel = nullptr;
    entry.result = validateBatchHandle(entry.handle, system, &channel);
    if (entry.result != kAudioResultOk)
        return nullptr;
    if (!channel->voices[0]) {
        entry.result = kAudioResultInvalidHandle;
        return nullptr;
    }
    if (entry.skipPaused && (channel->flags & kChannelFlagPaused))
        return nullptr;
    // Taken just before the voices are asked; the record checks above run without asking for this
    // system's lock.
    hold.holdFor(channel->system);
    // isPlaying's answer for the usual record, one voice that is not stopped and plays, without the call;
    // any other the full way (a silent voice may end the play).
    RealChannel* voice = channel->voices[0];
    bool voicePlaying = false;
    if (channel->voiceCount == 1 && !(voice->state & kVoiceFlagStopped) &&
        voice->isPlaying(&voicePlaying) == kAudioResultOk && voicePlaying) {
        entry.result = kAudioResultOk;
        entry.playing = true;
        // An entry that wants only the play state gets it without its values being applied.
        return entry.sendValues ? channel : nullptr;
    }
    uint8_t playing = 0;
    entry.result = channel->isPlaying(&playing);
    entry.playing = playing != 0;
    // The first voice is tested again because isPlaying can change the record.
    if (entry.result != kAudioResultOk || !channel->voices[0] || !entry.sendValues ||
        (entry.skipStopped && !entry.playing))
        return nullptr;
    return channel;
}

} // namespace

// Works through the batch in chunks of 64, so 150 entries go as 64, 64 and 22. Each entry carries
// its own result; the call itself fails only for bad arguments.
AudioEngineResult AudioEngineChannel::apply3dBatch(AudioChannel3dValues* values, int32_t count) {
    if (count < 0 || (count > 0 && !values))
        return kAudioResultInvalidParameter;
    AudioEngineChannel* targets[kBatchChunk];
    for (int32_t first = 0; first < count; first += kBatchChunk) {
        const int32_t chunk = std::min(kBatchChunk, count - first);
        // The handles and the play states, the mixer's lock held once for the chunk.
        {
            // The braces end the hold before the second loop, so the setters there run without the
            // mixer's lock held by this method.
            BatchSystem system;
            BatchDspHold hold;
            for (int32_t i = 0; i < chunk; ++i)
                targets[i] = checkBatchEntry(values[first + i], system, hold);
        }
        // The values, each with the locks its setters take.
        for (int32_t i = 0; i < chunk; ++i) {
            if (targets[i]) {
                targets[i]->apply3dValues(values[first + i]);
                values[first + i].applied = true;
            }
        }
    }
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannel::isEmulated(AudioEngineChannelHandle handle, uint8_t* out) {
    if (out)
        *out = 0;
    return channelEntry(handle, [&](AudioEngineChannel* channel) { return channel->isEmulated(out); });
}

AudioEngineResult AudioEngineChannel::getCurrentSound(AudioEngineChannelHandle handle,
                                                      AudioEngineSound** out) {
    if (out)
        *out = nullptr;
    // A play of a child sound reports its topmost parent, and the play of a unit reports null with
    // an ok result.
    return channelGetter(handle, out, [](AudioEngineChannel* channel) { return channel->hostSound(); });
}

AudioEngineResult AudioEngineChannel::getCurrentUnit(AudioEngineChannelHandle handle, DspUnit** out) {
    if (out)
        *out = nullptr;
    return channelEntry(handle, [&](AudioEngineChannel* channel) { return channel->getCurrentUnit(out); });
}

AudioEngineResult AudioEngineChannel::setMode(AudioEngineChannelHandle handle, uint32_t mode) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) { return channel->setMode(mode); });
}

AudioEngineResult AudioEngineChannel::getMode(AudioEngineChannelHandle handle, uint32_t* out) {
    if (out)
        *out = 0;
    return channelGetter(handle, out, [](AudioEngineChannel* channel) { return channel->voices[0]->mode; });
}

AudioEngineResult AudioEngineChannel::reportMemory(AudioMemoryUsage* report) {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryVoice, uint32_t(sizeof(*this)));
    for (int32_t i = 0; i < voiceCount; ++i)
        if (voices[i])
            if (AudioEngineResult result = voices[i]->reportMemory(report); result != kAudioResultOk)
                return result;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineChannel::readVoiceHistory(float* out, int32_t count, int32_t channelOffset,
                                                       int32_t windowKind) {
    RealChannel* voice = voices[0];
    if (!voice)
        return kAudioResultInvalidHandle;
    // With several voices each stands for one channel, so the offset selects the voice and then
    // counts from 0 inside it: offset 1 of a two-voice play reads the first channel of the second
    // voice. A single voice takes the offset as it is.
    if (voiceCount >= 2) {
        if (channelOffset < 0 || channelOffset >= voiceCount)
            return kAudioResultInvalidParameter;
        voice = voices[channelOffset];
        channelOffset = 0;
    }
    // A negative window kind asks for plain samples, and any other for a spectrum with that
    // window.
    return windowKind < 0 ? voice->getOutputData(out, count, channelOffset)
                          : voice->analyseSpectrum(out, count, channelOffset, windowKind);
}

AudioEngineResult AudioEngineChannel::analyseSpectrum(AudioEngineChannelHandle handle, float* out,
                                                      int32_t count, int32_t channelOffset,
                                                      int32_t windowKind) {
    if (!out)
        return kAudioResultInvalidParameter;
    AudioEngineResult result = channelEntry(handle, [&](AudioEngineChannel* channel) {
        // A negative kind from the host becomes 0, since readVoiceHistory would take it as a
        // request for samples.
        return channel->readVoiceHistory(out, count, channelOffset, windowKind < 0 ? 0 : windowKind);
    });
    // Only the first value is cleared on failure; what the rest of the buffer holds is not defined
    // by this method.
    if (result != kAudioResultOk)
        out[0] = 0.0f;
    return result;
}

AudioEngineResult AudioEngineChannel::getOutputData(AudioEngineChannelHandle handle, float* out,
                                                    int32_t count, int32_t channelOffset) {
    if (!out)
        return kAudioResultInvalidParameter;
    AudioEngineResult result = channelEntry(handle, [&](AudioEngineChannel* channel) {
        // The -1 is what selects samples over a spectrum.
        return channel->readVoiceHistory(out, count, channelOffset, -1);
    });
    if (result != kAudioResultOk)
        out[0] = 0.0f;
    return result;
}

AudioEngineResult AudioEngineChannel::setUserData(AudioEngineChannelHandle handle, uint32_t value) {
    return channelEntry(handle, [&](AudioEngineChannel* channel) {
        // Kept on the record and not on a voice, so it needs no voice, survives a move to other
        // voices and is not reset when a new play starts.
        channel->userData = value;
        return kAudioResultOk;
    });
}

AudioEngineResult AudioEngineChannel::getUserData(AudioEngineChannelHandle handle, uint32_t* out) {
    if (out)
        *out = 0;
    return channelEntry(handle, [&](AudioEngineChannel* channel) {
        if (!out)
            return kAudioResultInvalidParameter;
        *out = channel->userData;
        return kAudioResultOk;
    });
}

} // namespace vireo
