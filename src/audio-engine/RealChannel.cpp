/*
 * Plays sounds and DSP units for the engine's channels through three kinds of voice: a base that
 * keeps plain play state, a software voice that feeds the DSP network, and an emulated voice that
 * moves a position along with elapsed time. In the software voice, frames run from a reader
 * through the optional distance and occlusion filters into the head unit and on to the channel
 * group's output unit, while the same reader also feeds the reverb instances directly. A play goes
 * through initialize, then setupForSound or setupForUnit, then start; levels set before the start
 * are kept and replayed by it. Control calls change the reading state under the system's dspLock,
 * because the read callbacks use the same cursor and loop fields. Changes to the network's links
 * are queued, and new links begin at gain 0 so that they ramp in.
 */
#include "audio-engine/RealChannel.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioCodecUnitPool.h"
#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineChannelGroup.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/CompressedDecoderUnit.h"
#include "audio-engine/MixKernels.h"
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

// Bridges the reader's read callback to the voice stored in pluginData. With no voice it answers
// 1, the value readSource gives when the source has run out.
AudioEngineResult voiceReadSource(DspCallbackContext* context, float*, void* output, uint32_t frames, int32_t,
                                  int32_t) {
    SoftwareChannel* voice = static_cast<SoftwareChannel*>(context->pluginData);
    return voice ? voice->readSource(output, frames) : 1;
}

// The output may be treated as floats because prepareSourceReader declares the float format on the
// reader that carries this callback.
AudioEngineResult voiceReadUnitSource(DspCallbackContext* context, float*, void* output, uint32_t frames,
                                      int32_t, int32_t) {
    SoftwareChannel* voice = static_cast<SoftwareChannel*>(context->pluginData);
    return voice ? voice->readUnitSource(static_cast<float*>(output), frames) : 1;
}

// A null answer means that the frames cannot be lent from where they lie, and a context without a
// voice gives the same answer.
const void* voiceReadSourceInPlace(DspCallbackContext* context, uint32_t frames) {
    SoftwareChannel* voice = static_cast<SoftwareChannel*>(context->pluginData);
    return voice ? voice->readSourceInPlace(frames) : nullptr;
}

// Null stands for "no reverb to send to", both without a system and before its reverbs exist; the
// callers then succeed without doing anything.
AudioEngineReverb* systemReverbOf(const AudioEngineSystem* system) {
    return system && system->reverbs ? &system->reverbs->systemReverb : nullptr;
}

// The reverb instances a software voice sends into: the system reverb's four, then the zone reverb (its
// slot 0), which plays the blend of the reverb zones around the listener.
constexpr int32_t kVoiceReverbTargetCount = kReverbSlotCount + 1;
// Targets are numbered straight through, so with four system instances 0 to 3 are theirs and 4 is
// the zone reverb. The same number is the bit position in a voice's reverbSendSlots.
constexpr int32_t kVoiceReverbTargetZone = kReverbSlotCount;

// A default-built target has a null reverb and means that there is nothing to send into; slot
// counts within that reverb, not across all targets.
struct VoiceReverbTarget {
    AudioEngineReverb* reverb = nullptr;
    int32_t slot = 0;
};

// Turns a target number into a reverb and its slot: 2 gives slot 2 of the system reverb, and
// kVoiceReverbTargetZone gives slot 0 of the zone reverb. The number is not checked, so callers
// stay below kVoiceReverbTargetCount.
VoiceReverbTarget voiceReverbTarget(const AudioEngineSystem* system, int32_t target) {
    if (!system || !system->reverbs)
        return {};
    if (target == kVoiceReverbTargetZone)
        return {&system->reverbs->zoneReverb, 0};
    return {&system->reverbs->systemReverb, target};
}

// Replaces the send level (the first word) of a channel's send into one instance; an instance without a
// table is left alone.
void voiceTakeSendLevel(AudioEngineReverb& reverb, int32_t slot, int32_t channel, uint32_t level) {
    // The record is read, changed in its first word and written back, so that the other words and
    // the flags of the channel's send survive.
    AudioReverbSendRecord current{};
    if (reverb.getChannelSend(slot, channel, &current, nullptr) == kAudioResultOk) {
        current.words[0] = level;
        reverb.setChannelSend(slot, channel, &current, nullptr);
    }
}

// The engine's millibel-to-gain conversion.
float millibelGain(int32_t millibels) {
    // A hundred millibels are one decibel and twenty decibels are a factor of ten in amplitude,
    // hence the 2000: 0 gives 1.0 and -2000 gives 0.1.
    return std::pow(10.0f, float(millibels) / 2000.0f);
}

} // namespace

// Stores a send record in the reverbs' tables under the parent channel's index. Bits 0x10 to 0x80
// of the flags select system instances, which take the whole record; the remaining instances and
// the zone reverb take just its level. SoftwareChannel calls this first and then brings its live
// links into line with the tables.
AudioEngineResult RealChannel::setReverbSends(const AudioReverbSendRecord* record) {
    if (!record)
        return kAudioResultInvalidParameter;
    AudioEngineReverb* reverb = systemReverbOf(system);
    // The tables are indexed by the parent channel, so a voice without one has nowhere to store a
    // send. That counts as success, not as an error.
    if (!parentChannel || !reverb)
        return kAudioResultOk;
    const uint32_t selected = record->flags & 0xF0u;
    const int32_t selectedCount = std::popcount(selected);
    for (int32_t slot = 0; slot < kReverbSlotCount; ++slot) {
        // Shifting 16 by the slot gives 0x10 for slot 0 up to 0x80 for slot 3. A record that
        // selects nothing is meant for slot 0.
        if ((selected & (16u << uint32_t(slot))) || (selected == 0 && slot == 0)) {
            AudioEngineResult result = reverb->setChannelSend(slot, parentChannel->index, record, nullptr);
            // A failure is reported when the caller aimed at one instance, named or by default.
            // With flags 0x30 two instances are selected, and a failure in one of them does not
            // keep the other from being set.
            if (result != kAudioResultOk && selectedCount <= 1)
                return result;
            continue;
        }
        // The other instances take the send level only.
        voiceTakeSendLevel(*reverb, slot, parentChannel->index, record->words[0]);
    }
    // So does the zone reverb: a send turned off (a source that skips the reverb zones) reaches no zone.
    voiceTakeSendLevel(system->reverbs->zoneReverb, 0, parentChannel->index, record->words[0]);
    return kAudioResultOk;
}

// The record is both input and output: its flags choose the instance on entry, and the stored send
// replaces its contents. Without a parent channel or a system reverb the call succeeds and leaves
// the record as it was.
AudioEngineResult RealChannel::getReverbSends(AudioReverbSendRecord* record) {
    if (!record)
        return kAudioResultInvalidParameter;
    AudioEngineReverb* reverb = systemReverbOf(system);
    if (!parentChannel || !reverb)
        return kAudioResultOk;
    // The flags are taken out before the lookup below writes over the record that holds them.
    const uint32_t flags = record->flags;
    // One instance is read even if several bits are set, the first match in the order 0x20, 0x40,
    // 0x80. Flags 0x50 read slot 2; 0x10 alone or no bit at all reads slot 0.
    const int32_t slot = (flags & 0x20u) ? 1 : (flags & 0x40u) ? 2 : (flags & 0x80u) ? 3 : 0;
    return reverb->getChannelSend(slot, parentChannel->index, record, nullptr);
}

AudioEngineResult RealChannel::initialize(int32_t voiceIndex, AudioEngineSystem* ownerSystem,
                                          AudioOutput* from) {
    sound = nullptr;
    state = 0;
    mode = 0;
    position = 0;
    output = from;
    index = voiceIndex;
    system = ownerSystem;
    // A negative count means looping without end: the loop walks decrement positive counts and
    // stop looping at 0.
    loopCount = -1;
    return kAudioResultOk;
}

// The countedInPool mark makes the count follow voices, not calls: two starts in a row raise
// playingCount once, and the next stop takes that one off again.
AudioEngineResult RealChannel::start() {
    position = 0;
    if (pool && !countedInPool) {
        ++pool->playingCount;
        countedInPool = true;
    }
    return kAudioResultOk;
}

AudioEngineResult RealChannel::stop() {
    // A channel stopped twice is counted off once, so the pool's count never runs below its players.
    if (pool && countedInPool) {
        --pool->playingCount;
        countedInPool = false;
    }
    // Dropping the in-use and started bits is what makes the base isPlaying answer false. The
    // paused bit goes with them, so that a later play does not inherit it.
    state = (state & ~(kVoiceFlagInUse | kVoiceFlagPaused | kVoiceFlagStarted)) | kVoiceFlagStopped;
    return kAudioResultOk;
}

// Only the state bit changes here. EmulatedChannel::update looks at it to hold its clock, while
// SoftwareChannel also has to stop its head unit.
AudioEngineResult RealChannel::setPaused(bool paused) {
    if (paused)
        state |= kVoiceFlagPaused;
    else
        state &= ~kVoiceFlagPaused;
    return kAudioResultOk;
}

AudioEngineResult RealChannel::getPaused(bool* paused) const {
    if (!paused)
        return kAudioResultInvalidParameter;
    *paused = (state & kVoiceFlagPaused) != 0;
    return kAudioResultOk;
}

// A paused voice still counts as playing, since the paused bit is not consulted.
AudioEngineResult RealChannel::isPlaying(bool* playing) {
    if (!playing)
        return kAudioResultInvalidParameter;
    *playing = (state & (kVoiceFlagInUse | kVoiceFlagStarted)) != 0;
    return kAudioResultOk;
}

AudioEngineResult RealChannel::queryFlagDefault(bool* out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = false;
    return kAudioResultOk;
}

// Sends the parent's present volume through setVolume again, so that the factors a voice derives
// on top of it are worked out afresh. A voice without a parent has nothing to send.
AudioEngineResult RealChannel::refreshVolume() {
    return parentChannel ? setVolume(parentChannel->volume) : kAudioResultOk;
}

// Merges a mode word group by group. A loop, relative-position or attenuation group with no bit in
// newMode keeps its present choice; a group with several bits is reduced to one by a fixed
// priority, so that mode never holds two rival bits. LoopOff together with LoopNormal, for
// example, gives LoopOff.
AudioEngineResult RealChannel::setMode(uint32_t newMode) {
    constexpr uint32_t loopBits = kSoundModeLoopOff | kSoundModeLoopNormal | kSoundModeLoopBidirectional;
    if (newMode & loopBits) {
        const uint32_t chosen = (newMode & kSoundModeLoopOff)      ? kSoundModeLoopOff
                                : (newMode & kSoundModeLoopNormal) ? kSoundModeLoopNormal
                                                                   : kSoundModeLoopBidirectional;
        mode = (mode & ~loopBits) | chosen;
    }
    // Head-relative wins if both bits are given, and setting either one clears the other.
    if (newMode & kSoundModeHeadRelative)
        mode = (mode & ~kSoundModeWorldRelative) | kSoundModeHeadRelative;
    else if (newMode & kSoundModeWorldRelative)
        mode = (mode & ~kSoundModeHeadRelative) | kSoundModeWorldRelative;
    if (newMode & kSoundModeAttenuationBits) {
        const uint32_t chosen = (newMode & kSoundModeInverseAttenuation)  ? kSoundModeInverseAttenuation
                                : (newMode & kSoundModeLinearAttenuation) ? kSoundModeLinearAttenuation
                                : (newMode & kSoundModeLinearSquaredAttenuation)
                                    ? kSoundModeLinearSquaredAttenuation
                                    : kSoundModeCustomAttenuation;
        mode = (mode & ~kSoundModeAttenuationBits) | chosen;
    }
    // Unlike the groups above, these bits are copied even when they are clear in newMode, so a
    // caller who wants to keep one has to pass it every time.
    mode = (mode & ~kSoundModeAlwaysWrittenBits) | (newMode & kSoundModeAlwaysWrittenBits);
    // 2D takes precedence when both dimension bits are set. Without a parent channel that request
    // leaves the voice's dimension bits as they are.
    if (newMode & kSoundMode2d) {
        if (parentChannel) {
            mode = (mode & ~kSoundMode3d) | kSoundMode2d;
            // The factors the 3D update derived no longer apply to a 2D play.
            parentChannel->extraGain = parentChannel->distanceGain = parentChannel->coneGain =
                parentChannel->dopplerFactor = 1.0f;
            parentChannel->distance = 0.0f;
        }
    } else if (newMode & kSoundMode3d) {
        mode = (mode & ~kSoundMode2d) | kSoundMode3d;
    }
    return kAudioResultOk;
}

// Accepts a loop that lies wholly inside the sound. In a sound of 1000 frames, start 900 with
// length 100 is accepted and length 101 is refused; start 1000 is refused even with length 0. The
// sum is formed in 64 bits, so a huge length cannot wrap round and pass.
AudioEngineResult RealChannel::setLoopPoints(uint32_t start, uint32_t lengthFrames) {
    if (!sound || start >= sound->lengthFrames ||
        uint64_t(start) + uint64_t(lengthFrames) > uint64_t(sound->lengthFrames))
        return kAudioResultInvalidParameter;
    loopStart = start;
    loopLength = lengthFrames;
    return kAudioResultOk;
}

// Copies the sound's loop kind, loop range and length into the voice, leaving the other mode bits
// alone. Code that changes a sound while it plays needs this, because the voice works from its own
// copies.
AudioEngineResult RealChannel::followSoundLoop() {
    if (!sound)
        return kAudioResultOk;
    constexpr uint32_t loopBits = kSoundModeLoopOff | kSoundModeLoopNormal | kSoundModeLoopBidirectional;
    mode = (mode & ~loopBits) | (sound->mode & loopBits);
    loopStart = sound->loopStart;
    loopLength = sound->loopLength;
    length = sound->lengthFrames;
    return kAudioResultOk;
}

// A positive count is the number of loops still to take, 0 means none are left and a negative
// count loops without end.
AudioEngineResult RealChannel::setLoopCount(int32_t count) {
    loopCount = count;
    return kAudioResultOk;
}

AudioEngineResult RealChannel::getLoopCount(int32_t* count) {
    if (!count)
        return kAudioResultInvalidParameter;
    *count = loopCount;
    return kAudioResultOk;
}

// Moves the stored position, clamping it to the sound's length, whereas SoftwareChannel refuses a
// position past the end. The unit is checked before the sound, so an unknown unit fails even on a
// voice that has no sound.
AudioEngineResult RealChannel::setPosition(uint32_t value, uint32_t unit) {
    if (unit != kPositionUnitMilliseconds && unit != kPositionUnitSamples && unit != kPositionUnitBytes)
        return kAudioResultUnsupportedFormat;
    if (!sound)
        return kAudioResultOk;
    const uint32_t soundLength = sound->lengthFrames;
    uint32_t frames = value;
    if (unit == kPositionUnitMilliseconds) {
        // Converted with the sound's own default frequency, not with the voice's current one, and
        // rounded down: 250 ms at 48000 Hz is frame 12000.
        frames = uint32_t(double(value) * 0.001 * double(sound->defaultFrequency));
    } else if (unit == kPositionUnitBytes) {
        // Zero is set first, so that a byte position in a sound without channels falls back to the
        // beginning and not to the raw byte value.
        frames = 0;
        if (sound->channels > 0)
            audioFramesFromBytes(sound->format, sound->channels, value, &frames);
    }
    // The length itself is a valid result here and means "at the end".
    position = std::min(frames, soundLength);
    return kAudioResultOk;
}

// Reports the stored frame position in the unit asked for, using the same default frequency as
// setPosition so that the two agree: frame 12000 at 48000 Hz reads as 250 ms.
AudioEngineResult RealChannel::getPosition(uint32_t* out, uint32_t unit) {
    if (!out || !sound)
        return kAudioResultInvalidParameter;
    // This flag has no effect on the answer and must go before the switch, which compares whole
    // unit values.
    unit &= ~kPositionUnitIgnoredFlag;
    // The play-list units measure within the current entry of the sound's play list; in-memory sounds
    // here carry none.
    if (unit & kPositionUnitPlayListBits)
        return kAudioResultInvalidParameter;
    const uint32_t p = position;
    switch (unit) {
    case kPositionUnitSamples:
        *out = p;
        return kAudioResultOk;
    // The test keeps a sound without a frequency from dividing by zero; its time reads as 0.
    case kPositionUnitMilliseconds:
        *out = sound->defaultFrequency > 0.0f ? uint32_t(double(p) / double(sound->defaultFrequency) * 1000.0)
                                              : 0;
        return kAudioResultOk;
    case kPositionUnitBytes: {
        uint32_t bytes = 0;
        if (audioBytesFromFrames(sound->format, sound->channels, p, &bytes))
            *out = bytes;
        return kAudioResultOk;
    }
    default:
        return kAudioResultUnsupportedFormat;
    }
}

// Classifies a speaker mask for the gain matrix. The tests run in order and the first group that
// shares a bit with the mask decides, so a centre bit outweighs pair bits; a mask of 0 gives the
// standard order.
int32_t speakerMaskInputOrder(uint32_t mask) {
    if (mask & kSpeakerMaskAllCentre)
        return kInputOrderAlike;
    if (mask & kSpeakerMaskStereoPairs)
        return kInputOrderPairs;
    if (mask & kSpeakerMaskSixAlternate)
        return kInputOrderSixAlternate;
    return kInputOrderStandard;
}

// Tells how many channels the source delivers, which sets the width of the gain matrices. A sound
// comes before a played unit, and a voice with neither counts as mono.
int32_t RealChannel::sourceChannelCount() const {
    if (sound)
        return sound->channels;
    // A unit without a fixed channel count produces the channels it is asked for: the output's.
    if (dspSource)
        return dspSource->pluginRecord.channels > 0 ? dspSource->pluginRecord.channels
                                                    : system->outputChannels;
    return 1;
}

namespace {

// The pan place of each of the eight speakers: front left, front right, centre, low frequency, rear left,
// rear right, side left, side right.
constexpr float kSpeakerPanPlaces[kSpeakerCount][2] = {
    {kPanMin, 1}, {1, 1}, {0, 1}, {0, 0}, {kPanMin, kPanMin}, {1, kPanMin}, {kPanMin, 0}, {1, 0}};

// Limits a pan component to the pan range; an unordered value passes unchanged.
float clampPan(float value) {
    if (value < kPanMin)
        return kPanMin;
    if (value > 1.0f)
        return 1.0f;
    return value;
}

// Channels one voice of the output plays for a sound: the output's declared limit, else one.
int32_t outputChannelsPerVoice(const AudioEngineSystem* system, const AudioEngineSound* sound) {
    const int32_t limit = audioVoiceChannelLimit(system, sound->format, sound->channels);
    return limit > 0 ? limit : 1;
}

} // namespace

// Used when a sound has more channels than one voice of the output plays, so that each voice
// carries one channel. It picks that channel's level by subChannelIndex and gives the voice a
// fixed place instead of a mix of all eight levels.
AudioEngineResult RealChannel::placeOneChannel(const float* levels, uint32_t order) {
    const float v = parentChannel ? parentChannel->volume : 1.0f;
    float x = 0.0f, y = 0.0f, level = 0.0f;
    if (order & kSpeakerMaskAllCentre) {
        // Every channel of such a sound goes to the centre, so each voice takes the centre level
        // whatever its index.
        x = 0.0f, y = 1.0f, level = levels[2];
    } else if (order & kSpeakerMaskStereoPairs) {
        // Even indexes are left and odd ones right: index 3 gives side 1, pan x of 1 and
        // levels[1]. The remainder of a negative odd index is negative in C++, which the test
        // below catches before it is used as an array index.
        const int32_t side = subChannelIndex % 2;
        if (side < 0)
            return kAudioResultOk;
        x = side == 0 ? kPanMin : 1.0f, y = 1.0f, level = levels[side];
    } else {
        if (subChannelIndex < 0 || subChannelIndex >= kSpeakerCount)
            return kAudioResultOk;
        // Index 4, for example, takes the fifth place, rear left, with both coordinates at
        // kPanMin, and levels[4] as its volume.
        x = kSpeakerPanPlaces[subChannelIndex][0], y = kSpeakerPanPlaces[subChannelIndex][1];
        level = levels[subChannelIndex];
    }
    setPan(x, y);
    setVolume(level * v);
    return kAudioResultOk;
}

// Folds eight speaker levels into one volume and a two-axis pan, for voices that cannot play a
// full matrix. A played unit is left alone. SoftwareChannel replaces this with a real gain matrix.
AudioEngineResult RealChannel::setSpeakerMix(const float* levels) {
    if (dspSource || !levels)
        return kAudioResultOk;
    const float v = parentChannel ? parentChannel->volume : 1.0f;
    const int32_t n = sound ? sound->channels : 0;
    // A sound that is spread over several voices is placed channel by channel instead of being
    // folded.
    if (n > 1 && n > outputChannelsPerVoice(system, sound))
        return placeOneChannel(levels, sound->speakerMask);
    float sum = 0.0f;
    for (int32_t i = 0; i < kSpeakerCount; ++i)
        sum += levels[i];
    // x is right minus left and y is front minus rear. The side pair counts in x alone, and the
    // low-frequency level enters neither, just the sum. With levels[0] at 0.5 and the rest 0, the
    // pan is x -0.5, y 0.5.
    const float x = (levels[1] + levels[5] + levels[7]) - (levels[0] + levels[4] + levels[6]);
    const float y = (levels[0] + levels[1] + levels[2]) - (levels[4] + levels[5]);
    // The sum is capped before the channel's volume is applied, so the volume scales the capped
    // value.
    setVolume((sum > kMaxVolume ? kMaxVolume : sum) * v);
    setPan(clampPan(x), clampPan(y));
    return kAudioResultOk;
}

// Writes one speaker's row of the parent channel's level matrix and then derives this voice's
// volume and pan from its own column. The caller keeps speaker within the matrix's rows and count
// within system->maxSourceChannels, the width of a row. The matrix belongs to the parent, so the
// voices of one channel share it.
AudioEngineResult RealChannel::setInputLevels(int32_t speaker, const float* levels, int32_t count) {
    if (!parentChannel)
        return kAudioResultOk;
    // The matrix is made on first use; without memory for it nothing is stored and the voice keeps
    // its levels.
    if (!parentChannel->ensureLevelMatrix())
        return kAudioResultOutOfMemory;
    float* row = parentChannel->levelMatrix + size_t(speaker) * size_t(system->maxSourceChannels);
    for (int32_t i = 0; i < count; ++i) {
        const float level = levels[i];
        row[i] = level < 0.0f ? 0.0f : level > kMaxVolume ? kMaxVolume : level;
    }
    return applyLevels(parentChannel->volume);
}

AudioEngineResult RealChannel::applyLevels(float volume) {
    if (!parentChannel || !parentChannel->levelMatrix)
        return kAudioResultOk;
    const float* matrix = parentChannel->levelMatrix;
    const size_t stride = size_t(system->maxSourceChannels);
    const size_t c = size_t(subChannelIndex);
    const int32_t rows = std::min(system->outputChannels, kSpeakerCount);
    float sum = 0.0f;
    for (int32_t i = 0; i < rows; ++i) {
        // Centre and low frequency have no left or right side and stay out of the norm.
        if (i == 2 || i == 3)
            continue;
        const float l = matrix[size_t(i) * stride + c];
        sum += l * l;
    }
    const float norm = std::sqrt(sum);
    float x = 0.0f, y = 0.0f;
    for (int32_t i = 0; i < rows; ++i) {
        // Each level becomes its share of the norm, so the pan depends on the proportions between
        // speakers and not on loudness. For a silent column the test avoids a division by zero and
        // the pan ends in the middle.
        const float l = norm > 0.0f ? std::fabs(matrix[size_t(i) * stride + c]) / norm : 0.0f;
        if (i == 0 || i == 4 || i == 6)
            x -= l;
        else if (i == 1 || i == 5 || i == 7)
            x += l;
        // The side speakers, rows 6 and 7, lie neither in front nor behind and so leave y
        // untouched.
        if (i == 0 || i == 1)
            y += l;
        else if (i == 4 || i == 5)
            y -= l;
    }
    setVolume(std::min(kMaxVolume, norm) * volume);
    setPan(clampPan(x), clampPan(y));
    return kAudioResultOk;
}

AudioEngineResult RealChannel::reportMemory(AudioMemoryUsage* report) {
    // sizeof sees the static type, which is RealChannel here. The software and emulated voices
    // therefore add their own size instead of calling this.
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryVoice, uint32_t(sizeof(*this)));
    return kAudioResultOk;
}

// ---- software channel ----

SoftwareChannel::SoftwareChannel() = default;

// Frees none of the units; releaseVoice does that and has to run before the voice goes away.
SoftwareChannel::~SoftwareChannel() = default;

namespace {

// Makes unit a plain mixing point of the system (the internal description of kind 5) under the name.
AudioEngineResult realChannelInitMixPoint(DspUnit* unit, AudioEngineSystem* system, const char* name) {
    DspPluginRecord record;
    std::strncpy(record.name, name, sizeof record.name - 1);
    record.category = kDspCategoryMixPoint;
    record.type = 5;
    unit->system = system;
    return unit->initialize(&record);
}

} // namespace

// Builds the units that live as long as the voice: the head, a reader that pulls from readSource,
// and the filters the system's init flags ask for. A failure returns at once and leaves the units
// made so far in their members, where releaseVoice finds and frees them.
AudioEngineResult SoftwareChannel::initialize(int32_t voiceIndex, AudioEngineSystem* ownerSystem,
                                              AudioOutput* from) {
    RealChannel::initialize(voiceIndex, ownerSystem, from);
    headUnit = VIREO_AUDIO_NEW(DspUnit);
    readerUnit = VIREO_AUDIO_NEW(ResamplerDsp);
    if (!headUnit || !readerUnit)
        return kAudioResultOutOfMemory;
    AudioEngineResult result = realChannelInitMixPoint(headUnit, ownerSystem, "Channel head");
    if (result != kAudioResultOk)
        return result;
    DspPluginRecord reader;
    std::strncpy(reader.name, "Sample reader", sizeof reader.name - 1);
    reader.category = kDspCategoryResampler;
    // One channel is a starting value. setupForSound initializes the reader again when a sound has
    // another channel count or sample format.
    reader.channels = 1;
    reader.read = voiceReadSource;
    readerUnit->system = ownerSystem;
    result = readerUnit->initialize(&reader);
    // This is how both read callbacks find the voice; without it they would report an ended
    // source.
    readerUnit->callbackContext.pluginData = this;
    readerUnit->readInPlace = voiceReadSourceInPlace;
    if (result != kAudioResultOk)
        return result;
    // The distance option asks for this low-pass too, so with that flag alone both filters are
    // built.
    if (ownerSystem->initFlags &
        (kSystemInitOcclusionFilter | kSystemInitRearFilter | kSystemInitDistanceFilter)) {
        result = ownerSystem->makeBuiltinUnit(kDspTypeSimpleLowPass, &occlusionFilterUnit);
        if (result != kAudioResultOk)
            return result;
        // The filter stays in the chain but lets the signal through until updateOcclusionFilter
        // finds something to filter. Switching this way needs no change to the network.
        DspUnit::setPassThrough(occlusionFilterUnit, true);
    }
    if (ownerSystem->initFlags & kSystemInitDistanceFilter) {
        result = ownerSystem->makeBuiltinUnit(kDspTypeSimpleHighPass, &distanceFilterUnit);
        if (result != kAudioResultOk)
            return result;
        DspUnit::setPassThrough(distanceFilterUnit, true);
    }
    return kAudioResultOk;
}

// Lists the existing filters from the head downwards, the order in which start links them, and
// returns how many there are. The array must have room for two.
int32_t SoftwareChannel::filterChain(DspUnit** out) const {
    int32_t count = 0;
    for (DspUnit* unit : {occlusionFilterUnit, distanceFilterUnit})
        if (unit)
            out[count++] = unit;
    return count;
}

// Makes sure that a reader with the wanted channel count exists for playing a unit. One that
// already fits is reused; with another count, say 6 after 2, the old reader is freed and a new one
// built.
AudioEngineResult SoftwareChannel::prepareSourceReader(int32_t channels) {
    if (sourceReaderUnit && sourceReaderUnit->pluginRecord.channels == channels)
        return kAudioResultOk;
    if (sourceReaderUnit) {
        sourceReaderUnit->releaseNow(false, true);
        audioDelete(sourceReaderUnit);
        sourceReaderUnit = nullptr;
    }
    sourceReaderUnit = VIREO_AUDIO_NEW(ResamplerDsp);
    if (!sourceReaderUnit)
        return kAudioResultOutOfMemory;
    DspPluginRecord reader;
    std::strncpy(reader.name, "Unit reader", sizeof reader.name - 1);
    reader.category = kDspCategoryResampler;
    // Float matches what readUnitSource writes; that method converts the blocks it pulls to this
    // reader's channel count.
    reader.sampleFormat = kSampleFormatFloat;
    reader.channels = channels;
    reader.read = voiceReadUnitSource;
    sourceReaderUnit->system = system;
    sourceReaderUnit->callbackContext.pluginData = this;
    return sourceReaderUnit->initialize(&reader);
}

// Fills a buffer by pulling blocks from the played unit and does the looping itself. With a loop
// from 100 to 500, the cursor at 450 and 200 frames wanted, it pulls 50, sends the unit back to
// 100 and pulls 150 more. It reports success even when the unit delivers too little, so a unit
// that falls silent does not end the voice.
AudioEngineResult SoftwareChannel::readUnitSource(float* destination, uint32_t frames) {
    const int32_t channels = sourceReaderUnit ? sourceReaderUnit->pluginRecord.channels : 1;
    const bool loops = (mode & kSoundModeLoopNormal) && sourceLoopLength > 0;
    uint32_t done = 0;
    while (done < frames && sourceUnit) {
        uint32_t n = frames - done;
        const uint32_t loopEnd = sourceLoopStart + sourceLoopLength;
        // Cuts the pull at the loop's end so that the cursor lands exactly on it. A cursor already
        // at or beyond that end does not loop and plays on.
        if (loops && sourceLoopsLeft != 0 && unitSourceCursor < loopEnd && n > loopEnd - unitSourceCursor)
            n = loopEnd - unitSourceCursor;
        float* block = nullptr;
        int32_t blockChannels = 0;
        // Every pull is a tick of its own: the unit hands out new frames for each.
        if (sourceUnit->read(&block, &blockChannels, &n, system->speakerLayout, channels, ++unitSourceTick) !=
                kAudioResultOk ||
            n == 0)
            break;
        float* to = destination + size_t(done) * size_t(channels);
        // A successful read without a block stands for silence: it still counts as n frames and
        // moves the cursor.
        if (block)
            convertSampleFrames(to, block, kSampleFormatFloat, kSampleFormatFloat, n, channels, blockChannels,
                                1.0f);
        else
            std::memset(to, 0, size_t(n) * size_t(channels) * sizeof(float));
        done += n;
        unitSourceCursor += n;
        // Equality is enough, because the cut above keeps the cursor from stepping over the end.
        if (loops && sourceLoopsLeft != 0 && unitSourceCursor == loopEnd) {
            sourceUnit->setPosition(sourceLoopStart, true);
            unitSourceCursor = sourceLoopStart;
            if (sourceLoopsLeft > 0)
                --sourceLoopsLeft;
        }
    }
    // Whatever the unit did not deliver is zeroed, so the reader never gets stale memory.
    if (done < frames)
        std::memset(destination + size_t(done) * size_t(channels), 0,
                    size_t(frames - done) * size_t(channels) * sizeof(float));
    return kAudioResultOk;
}

// The base voice has no unit in the network whose signal could be examined; SoftwareChannel
// answers from its head unit.
AudioEngineResult RealChannel::analyseSpectrum(float*, int32_t, int32_t, int32_t) {
    return kAudioResultNotConnected;
}

AudioEngineResult RealChannel::getOutputData(float*, int32_t, int32_t) {
    return kAudioResultNotConnected;
}

// Reads the voice's signal at the head unit, behind the filters and with the source's channel
// count. A voice without a head gives the same answer as the base.
AudioEngineResult SoftwareChannel::analyseSpectrum(float* out, int32_t count, int32_t channelOffset,
                                                   int32_t windowKind) {
    if (!headUnit)
        return kAudioResultNotConnected;
    return headUnit->analyseSpectrum(out, count, channelOffset, sourceChannelCount(), windowKind);
}

AudioEngineResult SoftwareChannel::getOutputData(float* out, int32_t count, int32_t channelOffset) {
    if (!headUnit)
        return kAudioResultNotConnected;
    return headUnit->getOutputData(out, count, channelOffset, sourceChannelCount());
}

// Undoes initialize and the setups. The decoder belongs to its pool and is handed back, while the
// voice's own units are released and deleted. All pointers end up null and each is tested first,
// so a second call finds nothing to release.
AudioEngineResult SoftwareChannel::releaseVoice() {
    if (system) {
        // Giving the decoder back touches its stop tick and the reader choice, both of which are
        // otherwise changed under this lock.
        AudioLockScope scope(system->dspLock);
        giveBackDecoderUnit();
    }
    if (headUnit) {
        headUnit->releaseNow(false, true);
        audioDelete(headUnit);
    }
    if (readerUnit) {
        readerUnit->releaseNow(false, true);
        audioDelete(readerUnit);
    }
    if (sourceReaderUnit) {
        sourceReaderUnit->releaseNow(false, true);
        audioDelete(sourceReaderUnit);
    }
    for (DspUnit* filter : {occlusionFilterUnit, distanceFilterUnit})
        if (filter) {
            // The filters came from the system's own factory. They leave the system's list first
            // and are then released with other arguments than the voice's units, and without an
            // audioDelete here.
            filter->systemNode.unlinkAndResetKey();
            filter->releaseNow(true, true);
        }
    headUnit = nullptr;
    readerUnit = nullptr;
    sourceReaderUnit = nullptr;
    occlusionFilterUnit = nullptr;
    distanceFilterUnit = nullptr;
    return kAudioResultOk;
}

// Falls back to the root group, so that a voice without a channel or group still finds a mixing
// target. The answer can be null, and callers test it.
AudioEngineChannelGroup* RealChannel::currentGroup() const {
    if (parentChannel && parentChannel->channelGroup)
        return parentChannel->channelGroup;
    return system ? system->rootGroup : nullptr;
}

// Chooses the unit that supplies the current play: the source reader for a played unit, else the
// pooled decoder, else the voice's own reader. The answer changes as soon as sourceUnit or
// decoderUnit does, so stop finishes with the old reader before it clears them.
ResamplerDsp* SoftwareChannel::activeReader() const {
    if (sourceUnit && sourceReaderUnit)
        return sourceReaderUnit;
    return decoderUnit ? static_cast<ResamplerDsp*>(decoderUnit) : readerUnit;
}

// Returns the decoder to its pool and forgets it; without one it does nothing. Its callers hold
// dspLock.
void SoftwareChannel::giveBackDecoderUnit() {
    if (!decoderUnit)
        return;
    // A unit let go of without a stop's fade-out stops at once, so that the pool can hand it out again.
    if (decoderUnit->schedule->stopTick == kResamplerNeverStop)
        decoderUnit->schedule->stopTick = 0;
    // The pool is looked up by the format noted on the decoder when it was taken, since the voice
    // may have been given another sound since then.
    if (AudioCodecUnitPool* pool = system->decoderPoolOfFormat(decoderUnit->sourceFormat))
        pool->giveBack(decoderUnit);
    decoderUnit = nullptr;
}

// Takes a decoder from the pool for a sound that is kept compressed. For any other sound it
// succeeds and leaves decoderUnit null, which makes activeReader choose the voice's own reader.
AudioEngineResult SoftwareChannel::takeDecoderUnit() {
    // The previous decoder goes back first, so that it is not held while another one is requested.
    giveBackDecoderUnit();
    if (!(sound->mode & kSoundModeKeepCompressed))
        return kAudioResultOk;
    AudioCodecUnitPool* pool = system->decoderPoolOfFormat(sound->format);
    if (!pool)
        return kAudioResultNoWaveFormat;
    DspUnit* unit = nullptr;
    AudioEngineResult result = pool->acquire(&unit, nullptr);
    if (result != kAudioResultOk)
        return result;
    auto* decoder = static_cast<CompressedDecoderUnit*>(unit);
    // Binding uses the voice's loop fields and count, so these must be up to date before
    // setupForSound runs.
    result = decoder->bindSound(sound, loopStart, loopLength, loopCount, sound->mode);
    if (result != kAudioResultOk) {
        pool->giveBack(decoder);
        return result;
    }
    // giveBackDecoderUnit needs this format to find the right pool again.
    decoder->sourceFormat = sound->format;
    decoderUnit = decoder;
    return kAudioResultOk;
}

// Adds this voice and the units it owns. A pooled decoder is not counted here, since it is on
// loan.
AudioEngineResult SoftwareChannel::reportMemory(AudioMemoryUsage* report) {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryVoice, uint32_t(sizeof(*this)));
    for (const DspUnit* unit :
         {headUnit, static_cast<DspUnit*>(readerUnit), static_cast<DspUnit*>(sourceReaderUnit),
          occlusionFilterUnit, distanceFilterUnit})
        if (unit)
            if (AudioEngineResult result = unit->reportBaseMemory(report); result != kAudioResultOk)
                return result;
    return kAudioResultOk;
}

// Answers whether the voice can still be heard, which lasts longer than isPlaying: after a stop
// the fade-out must finish before the voice counts as silent.
bool SoftwareChannel::stillSounding() {
    bool stopped = true;
    AudioLockScope scope(system->dspLock);
    activeReader()->isStopped(&stopped);
    // A decoder given back at the stop still plays the fade-out through the head until its stop tick.
    const bool fading = fadeClock && fadeUntilTick > fadeClock->lastTick;
    // stop records the tick at which the fade ends: with a last tick of 10 it stores 12, so the
    // voice counts as fading at ticks 10 and 11 but no longer at 12.
    return !stopped || fading || (headUnit->outputCount > 0 && started);
}

bool SoftwareChannel::playsBackwards() const {
    AudioLockScope scope(system->dspLock);
    return activeReader()->reverse != 0;
}

// The direction is kept in two places, the reader's own flag and the side that fetches samples
// ahead of it, which is either the decoder or sourceReversed. Both are set under one lock so that
// a mix block never sees them differ.
void SoftwareChannel::setPlaysBackwards(bool backwards) {
    AudioLockScope scope(system->dspLock);
    activeReader()->reverse = backwards ? 1 : 0;
    if (decoderUnit)
        decoderUnit->setReadsBackwards(backwards);
    else
        sourceReversed = backwards;
}

// Cuts the voice off from a sound that is about to disappear. A voice that reads another sound, or
// none, is not touched. With sourceSound cleared, readSource delivers silence from then on.
void SoftwareChannel::forgetSound(const AudioEngineSound* going) {
    AudioLockScope scope(system->dspLock);
    if (sourceSound == going) {
        sourceSound = nullptr;
        // The reader may hold pointers into the sound's memory from readSourceInPlace. They have
        // to become copies before that memory goes.
        readerUnit->copyInPlaceBlocks();
        readerUnit->schedule->stopTick = 0;
        // A decoder reads the sound's data itself: it plays silence from now on.
        if (decoderUnit) {
            decoderUnit->forgetSound(going);
            giveBackDecoderUnit();
        }
    }
}

namespace {

// The source's frames from frame position on that lie in one piece of memory: their address and count (0
// and null past the end).
const uint8_t* sourceRun(const AudioEngineSound* playing, uint32_t position, uint32_t frameBytes,
                         uint32_t* run) {
    // A playlist spans several entries, so it looks up the one that holds the position and reports
    // the run itself.
    if (playing->playlist)
        return playing->playlistFrames(position, run);
    if (!playing->data || position >= playing->lengthFrames) {
        *run = 0;
        return nullptr;
    }
    *run = playing->lengthFrames - position;
    return static_cast<const uint8_t*>(playing->data) + size_t(position) * frameBytes;
}

// Only a sample held whole in memory is read where it lies: a stream's ring (and a channel of it) is
// refilled behind the reader, and a playlist's entries may be swapped or released while they play.
bool sourceHeldWhole(const AudioEngineSound* sound) {
    const auto streamed = [](const AudioEngineSound* s) { return s->stream || (s->mode & kSoundModeStream); };
    return sound->data && !sound->playlist && !streamed(sound) && !(sound->parent && streamed(sound->parent));
}

} // namespace

// Copies frames from the sound for the reader, walking the loop as it goes. With a normal loop
// from 100 to 400, the cursor at 350 and 200 frames wanted, it copies 50, jumps back to 100,
// copies 150 and leaves the cursor at 250. At the end of the source the rest of the buffer is
// zeroed and 1 is returned.
AudioEngineResult SoftwareChannel::readSource(void* destination, uint32_t frames) {
    const AudioEngineSound* playing = sourceSound;
    // The frame size comes from the reader's format, which setupForSound has matched to the sound.
    const uint32_t bytes =
        readerUnit ? audioFrameBytes(readerUnit->pluginRecord.sampleFormat, readerUnit->pluginRecord.channels)
                   : 0;
    uint8_t* target = static_cast<uint8_t*>(destination);
    if (!playing || (!playing->data && !playing->playlist)) {
        std::memset(target, 0, size_t(frames) * bytes);
        return 1;
    }
    const bool bounces = (playing->mode & kSoundModeLoopBidirectional) != 0;
    const bool loopKind = bounces || (playing->mode & kSoundModeLoopNormal);
    uint32_t done = 0;
    while (done < frames) {
        // Worked out again on every pass, because a turn may use up the last loop and the next
        // boundary is then the sound's end.
        const bool looping = sourceLoopsLeft != 0 && loopKind && sourceLoopLength > 0;
        const uint32_t loopEnd = sourceLoopStart + sourceLoopLength;
        // The boundary ahead in the reading direction: the loop's end or start while loops are left, else
        // the sound's end or its first frame.
        const uint32_t bound =
            sourceReversed ? (looping ? sourceLoopStart : 0) : (looping ? loopEnd : playing->lengthFrames);
        // Forwards the cursor is the next frame to read, backwards it is one past that frame.
        // Either way, reaching the bound means that nothing is left before it.
        if (sourceReversed ? sourceCursor <= bound : sourceCursor >= bound) {
            if (!looping) {
                std::memset(target + size_t(done) * bytes, 0, size_t(frames - done) * bytes);
                return 1;
            }
            // A bidirectional loop turns at its ends (the turning frame is read twice, mirrored); a normal
            // loop jumps by its length.
            if (bounces)
                sourceReversed = !sourceReversed;
            // In a loop from 100 to 400 the forward pass ends with frame 399. A bounce leaves the
            // cursor at 400, where the backward pass reads 399 first. A normal loop moves to the
            // opposite end, which backwards is loopEnd.
            sourceCursor = bounces ? bound : (sourceReversed ? loopEnd : sourceLoopStart);
            // Each turn uses up one loop, so going there and back in a bidirectional loop costs
            // two. A negative count is never decremented.
            if (sourceLoopsLeft > 0)
                --sourceLoopsLeft;
            continue;
        }
        if (!sourceReversed) {
            uint32_t run = 0;
            const uint8_t* from = sourceRun(playing, sourceCursor, bytes, &run);
            if (run == 0) {
                // The data ends before the bound (a playlist that shrank under the play): it ends here.
                std::memset(target + size_t(done) * bytes, 0, size_t(frames - done) * bytes);
                return 1;
            }
            // Takes the least of three limits: the frames before the boundary, the room left in
            // the buffer and the frames that lie in one piece. At a playlist entry's end the third
            // is the smallest, and the next pass goes on in the following entry.
            uint32_t take = std::min({bound - sourceCursor, frames - done, run});
            std::memcpy(target + size_t(done) * bytes, from, size_t(take) * bytes);
            sourceCursor += take;
            done += take;
            continue;
        }
        // Backwards the cursor stands after the next frame to read.
        if (sourceCursor > playing->lengthFrames)
            sourceCursor = playing->lengthFrames;
        // Unsigned subtraction is fine here, since the test at the top of the loop has sent
        // cursors at or below the bound elsewhere.
        uint32_t take = std::min(sourceCursor - bound, frames - done);
        // Frames are copied singly, since their order is reversed while the samples inside a frame
        // keep theirs. Each one is looked up anew, which also carries the reading across playlist
        // entries. With the cursor at 50, frames 49, 48 and so on are written.
        for (uint32_t i = 0; i < take; ++i) {
            uint32_t run = 0;
            const uint8_t* from = sourceRun(playing, sourceCursor - 1 - i, bytes, &run);
            if (from)
                std::memcpy(target + size_t(done + i) * bytes, from, bytes);
            else
                std::memset(target + size_t(done + i) * bytes, 0, bytes);
        }
        sourceCursor -= take;
        done += take;
    }
    return kAudioResultOk;
}

// Lends the reader a pointer into the sound's memory instead of copying. This works for a whole
// in-memory sound read forwards, when the request does not reach beyond the loop's end or the
// sound's end. Null leaves the cursor where it is, so the same frames can still be fetched with
// readSource. forgetSound turns lent blocks into copies before the memory goes.
const void* SoftwareChannel::readSourceInPlace(uint32_t frames) {
    const AudioEngineSound* playing = sourceSound;
    if (!playing || sourceReversed || !sourceHeldWhole(playing))
        return nullptr;
    const bool loopKind = (playing->mode & (kSoundModeLoopBidirectional | kSoundModeLoopNormal)) != 0;
    const bool looping = sourceLoopsLeft != 0 && loopKind && sourceLoopLength > 0;
    // The loop's end is limited to the sound's length, so that a loop range left over from a
    // longer sound cannot lead past the data. With a bound of 1000 and the cursor at 900, 100
    // frames are lent and 101 are not.
    const uint64_t bound =
        looping ? std::min<uint64_t>(uint64_t(sourceLoopStart) + sourceLoopLength, playing->lengthFrames)
                : playing->lengthFrames;
    // The frames must come before the loop's turn or the end, as the read callback would copy them.
    if (uint64_t(sourceCursor) + frames > bound)
        return nullptr;
    const uint32_t bytes =
        audioFrameBytes(readerUnit->pluginRecord.sampleFormat, readerUnit->pluginRecord.channels);
    if (bytes == 0)
        return nullptr;
    const uint8_t* from = static_cast<const uint8_t*>(playing->data) + size_t(sourceCursor) * bytes;
    // Lending counts as reading: the cursor moves on just as after a copy.
    sourceCursor += frames;
    return from;
}

uint32_t SoftwareChannel::sourceFrame() const {
    return activeReader()->positionFrame();
}

// Brings the voice into line after its playlist has changed and puts it at the given frame.
// Length, loop range and position each have copies in the voice and in the unit that reads, and
// all of them must move together. A decoder gets the change as requests and handles the rest
// itself.
void SoftwareChannel::followPlaylist(uint32_t frame) {
    if (!sourceSound)
        return;
    length = sourceSound->lengthFrames;
    if (decoderUnit) {
        loopStart = sourceSound->loopStart;
        loopLength = sourceSound->loopLength;
        decoderUnit->requestLoop(loopStart, loopLength, sourceSound->mode);
        decoderUnit->followPlaylist(frame);
        return;
    }
    // The loop range is held by the voice, by the cursor that reads ahead and by the reader's
    // schedule. If one lagged behind, the reported position would drift away from the samples
    // being read.
    loopStart = sourceLoopStart = readerUnit->schedule->loopStart = sourceSound->loopStart;
    loopLength = sourceLoopLength = readerUnit->schedule->loopLength = sourceSound->loopLength;
    readerUnit->sourceLength = sourceSound->lengthFrames;
    // The extra one follows from the backwards rule, by which the cursor stands just after the
    // frame that is read next.
    sourceCursor = sourceReversed ? frame + 1 : frame;
    // The qualified name calls ResamplerDsp's own version without virtual dispatch.
    readerUnit->ResamplerDsp::setPosition(frame, false);
}

// Prepares the voice to play its sound from the first frame. A compressed sound gets a pooled
// decoder and needs no more; any other is read by readerUnit, whose format, loop and position are
// set here. The network is not touched until start.
AudioEngineResult SoftwareChannel::setupForSound() {
    if (!sound)
        return kAudioResultInvalidParameter;
    AudioLockScope scope(system->dspLock);
    AudioEngineResult taken = takeDecoderUnit();
    if (taken != kAudioResultOk)
        return taken;
    sourceSound = sound;
    // Clearing the unit makes activeReader stop choosing the source reader of an earlier play.
    sourceUnit = nullptr;
    if (decoderUnit)
        return kAudioResultOk;
    DspPluginRecord record = readerUnit->pluginRecord;
    record.channels = sound->channels;
    record.sampleFormat = sound->format;
    // The reader is initialized again when its format changes and is otherwise kept. The
    // callback's voice pointer is set once more afterwards, since readSource depends on it.
    if (record.channels != readerUnit->pluginRecord.channels ||
        record.sampleFormat != readerUnit->pluginRecord.sampleFormat) {
        AudioEngineResult result = readerUnit->initialize(&record);
        if (result != kAudioResultOk)
            return result;
        readerUnit->callbackContext.pluginData = this;
    }
    sourceSound = sound;
    sourceUnit = nullptr;
    sourceCursor = 0;
    sourceReversed = false;
    sourceLoopStart = loopStart;
    sourceLoopLength = loopLength;
    // The count is copied because reading uses it up, while loopCount keeps the value that was
    // set.
    sourceLoopsLeft = loopCount;
    readerUnit->sourceLength = sound->lengthFrames;
    readerUnit->reverse = 0;
    // Both loop kinds enable looping in the reader; the bounce flag below tells them apart. The
    // reader follows the loop for its own position while readSource follows it for the samples, so
    // both need the same settings.
    readerUnit->loopEnabled = (sound->mode & (kSoundModeLoopNormal | kSoundModeLoopBidirectional)) ? 1 : 0;
    readerUnit->schedule->flags = readerUnit->loopEnabled ? kScheduleLoops : 0;
    if (sound->mode & kSoundModeLoopBidirectional)
        readerUnit->schedule->flags |= kScheduleBounces;
    readerUnit->schedule->loopStart = loopStart;
    readerUnit->schedule->loopLength = loopLength;
    readerUnit->setPosition(0, false);
    return kAudioResultOk;
}

// Prepares the voice to play a DSP unit instead of a sound. The source reader is made to fit the
// unit, then the voice switches over under the lock. The caller keeps ownership of the unit.
AudioEngineResult SoftwareChannel::setupForUnit(DspUnit* source) {
    if (!source)
        return kAudioResultInvalidParameter;
    // A unit without a fixed channel count is asked for as many channels as the output has,
    // matching sourceChannelCount.
    AudioEngineResult result = prepareSourceReader(
        source->pluginRecord.channels > 0 ? source->pluginRecord.channels : system->outputChannels);
    if (result != kAudioResultOk)
        return result;
    AudioLockScope scope(system->dspLock);
    giveBackDecoderUnit();
    sourceSound = nullptr;
    sourceUnit = source;
    // The voice's own reader has no part in this play and is stopped, so it does not carry on with
    // an earlier sound.
    readerUnit->schedule->stopTick = 0;
    // The reader plays the unit's frames at the output rate until the channel's frequency says otherwise,
    // from the unit's present frame, with the channel's loop.
    sourceReaderUnit->outputRate = system->outputRate;
    sourceReaderUnit->setFrequency(float(system->outputRate));
    sourceReaderUnit->setPosition(0, false);
    unitSourceCursor = 0;
    DspSchedule* schedule = sourceReaderUnit->schedule;
    // The reader must not loop by its schedule, because readUnitSource already sends the unit back
    // to the loop's start.
    schedule->flags &= ~(kScheduleLoops | kScheduleBounces);
    return kAudioResultOk;
}

// Links the voice into its group and lets it run. All links are queued first, then the units are
// set running under the lock, and finally the sends, volume and speaker mix are applied. The order
// matters: those last calls change nothing on the links until mixConnection is set and started is
// true.
AudioEngineResult SoftwareChannel::start() {
    AudioEngineChannelGroup* group = currentGroup();
    SpatialRealChannel::start();
    if (!group || !group->outputUnit)
        return kAudioResultNotInitialized;
    // Network changes go through the command queue; the new link is reset and carries this voice's levels
    // from its first block, ramping in from silence.
    AudioEngineResult result = headUnit->queueDetachAll(true, true);
    if (result != kAudioResultOk)
        return result;
    DspLink* link = nullptr;
    result = group->outputUnit->queueAttachInput(headUnit, false, nullptr, &link);
    if (result != kAudioResultOk)
        return result;
    // The head reads the sound's reader, or the unit the voice plays, through the occlusion filter if any.
    // A pooled decoder may still be an input of the voice that held it before.
    // A unit played as the source is read through the source reader.
    DspUnit* source = activeReader();
    if (decoderUnit) {
        result = decoderUnit->queueDetachAll(false, true);
        if (result != kAudioResultOk)
            return result;
    }
    if (sourceUnit) {
        result = sourceReaderUnit->queueDetachAll(true, true);
        if (result == kAudioResultOk)
            result = sourceReaderUnit->queueAttachInput(sourceUnit, false, nullptr, nullptr);
        if (result != kAudioResultOk)
            return result;
    }
    // head <- occlusion filter <- distance filter <- source, the filters there are.
    DspUnit* filters[2] = {};
    const int32_t filterCount = filterChain(filters);
    // above walks down the chain: with both filters it goes from the head to the occlusion filter
    // and on to the distance filter, which then receives the source. Without filters the source is
    // linked to the head directly.
    DspUnit* above = headUnit;
    for (int32_t i = 0; i < filterCount && result == kAudioResultOk; ++i) {
        result = filters[i]->queueDetachAll(true, false);
        if (result == kAudioResultOk)
            result = above->queueAttachInput(filters[i], false, nullptr, nullptr);
        above = filters[i];
    }
    if (result == kAudioResultOk)
        result = above->queueAttachInput(source, false, nullptr, nullptr);
    if (result != kAudioResultOk)
        return result;
    {
        AudioLockScope scope(system->dspLock);
        mixConnection = link;
        // The link starts silent, so that setVolume below makes it ramp up to its level instead of
        // jumping there.
        mixConnection->gain = 0.0f;
        headUnit->flags |= kDspFlagRunning;
        for (int32_t i = 0; i < filterCount; ++i)
            filters[i]->flags |= kDspFlagRunning;
        activeReader()->flags |= kDspFlagRunning;
        activeReader()->setStopTick(false, false);
        applySchedule();
        started = true;
        // Ends any fade remembered from the previous play, so that stillSounding judges the new
        // one alone.
        fadeClock = nullptr;
    }
    // The reverb sends branch off at the reader, ahead of both filters, so obstruction reaches
    // them through their gain and not through the low-pass.
    reverbSource = source;
    connectReverbSends();
    // Volume and speaker levels set before the start were just remembered; here they reach the
    // link.
    setVolume(lastVolume);
    return setSpeakerMix(gains);
}

// Copies the channel's start and end clocks into the active reader, with 0 for a voice without a
// channel. It takes no lock itself; start and refreshSchedule call it under dspLock.
void SoftwareChannel::applySchedule() {
    DspSchedule* schedule = activeReader()->schedule;
    schedule->startClock = parentChannel ? parentChannel->startClock : 0;
    schedule->endClock = parentChannel ? parentChannel->endClock : 0;
}

AudioEngineResult SoftwareChannel::refreshSchedule() {
    AudioLockScope scope(system->dspLock);
    applySchedule();
    return kAudioResultOk;
}

// Passes a changed sound loop on to the samples being read and to the reader's schedule. The
// cursor is left alone, so the play goes on from where it is and meets the new boundaries when it
// gets there.
AudioEngineResult SoftwareChannel::followSoundLoop() {
    AudioLockScope scope(system->dspLock);
    RealChannel::followSoundLoop();
    // A pooled decoder or a unit played as the source reads by its own loop.
    if (!sound || decoderUnit || sourceSound != sound)
        return kAudioResultOk;
    sourceLoopStart = loopStart;
    sourceLoopLength = loopLength;
    readerUnit->sourceLength = sound->lengthFrames;
    readerUnit->loopEnabled = (sound->mode & (kSoundModeLoopNormal | kSoundModeLoopBidirectional)) ? 1 : 0;
    DspSchedule* schedule = readerUnit->schedule;
    // Both loop flags are cleared before they are set again, so that a change from bidirectional
    // to normal leaves no bounce behind.
    schedule->flags &= ~(kScheduleLoops | kScheduleBounces);
    if (readerUnit->loopEnabled)
        schedule->flags |= kScheduleLoops;
    if (sound->mode & kSoundModeLoopBidirectional)
        schedule->flags |= kScheduleBounces;
    schedule->loopStart = loopStart;
    schedule->loopLength = loopLength;
    return kAudioResultOk;
}

// Ends the play with a short fade-out, not a cut. The link ramps to zero while the reader runs on
// for a moment, and by then the voice has already let go of its decoder, its unit and its sends.
AudioEngineResult SoftwareChannel::stop() {
    RealChannel::stop();
    DspUnit* going = nullptr;
    {
        AudioLockScope scope(system->dspLock);
        if (mixConnection) {
            // Fade out over the next block instead of cutting the wave: the link ramps to silence, then the
            // reader stops.
            mixConnection->setGain(0.0f);
            ResamplerDsp* reader = activeReader();
            // The reader runs on past the present block so that there is still signal to ramp
            // down: with its clock at tick 10 it stops at 12. Without a clock there is nothing to
            // wait for, and it stops at once.
            reader->schedule->stopTick = reader->clockUnit ? reader->clockUnit->lastTick + 2 : 0;
        } else {
            activeReader()->schedule->stopTick = 0;
        }
        // The fade-out reads on without looping; the pool hands the decoder out again once it is mixed (it
        // reports itself stopped).
        sourceLoopsLeft = 0;
        fadeClock = nullptr;
        if (decoderUnit) {
            decoderUnit->requestLoopCount(0);
            // The fade's clock and end are noted while the decoder is still at hand. stillSounding
            // needs them after the decoder has gone back to the pool.
            fadeClock = decoderUnit->clockUnit;
            fadeUntilTick = decoderUnit->schedule->stopTick;
        }
        // The stop tick is already set, so handing the decoder back does not shorten its fade.
        giveBackDecoderUnit();
        // With started false, a later setVolume just remembers its value and cannot raise the
        // fading link again.
        started = false;
        // The unit is remembered, so that its detaching can be queued after the lock has been
        // released.
        going = sourceUnit;
        sourceUnit = nullptr;
    }
    disconnectReverbSends();
    // A played unit stays the caller's; the source reader lets go of it (the voice's next start detaches
    // the rest), and reads silence while it fades out.
    return going && sourceReaderUnit ? sourceReaderUnit->queueDetachInput(going, nullptr) : kAudioResultOk;
}

// Nothing to do: this voice's position advances as the mixer reads, whereas the emulated voice has
// to be moved by elapsed time.
AudioEngineResult SoftwareChannel::update(uint32_t) {
    return kAudioResultOk;
}

// Stopping the head unit is enough to hold the voice, and the links and reading position stay as
// they are. On resuming, the head runs again only if the voice was started, since start is what
// sets it running in the first place.
AudioEngineResult SoftwareChannel::setPaused(bool paused) {
    RealChannel::setPaused(paused);
    AudioLockScope scope(system->dspLock);
    if (paused)
        headUnit->flags &= ~kDspFlagRunning;
    else if (started)
        headUnit->flags |= kDspFlagRunning;
    return kAudioResultOk;
}

// Works out the gain of the direct path from the given volume, the channel's fade and level scale,
// distance and cone, the group and the obstruction. For a 2D voice p is 0, which turns the
// distance and cone factors into 1.
float SoftwareChannel::directGain(float value) const {
    float gain = value;
    if (parentChannel) {
        float p = (mode & kSoundMode3d) ? parentChannel->positionalShare : 0.0f;
        // Each factor is blended in by the positional share: with p at 0.5 and a distance gain of
        // 0.2 the result is 0.6.
        gain *= parentChannel->fadeLevel * parentChannel->levelScale *
                (1.0f - p + parentChannel->distanceGain * p) * (1.0f - p + parentChannel->coneGain * p);
    }
    // The group's direct gain is left out when there is a filter, because occlusionFilterValue
    // already includes it; taking it twice would damp the voice twice.
    if (AudioEngineChannelGroup* group = currentGroup())
        gain *= group->effectiveVolume * (occlusionFilterUnit ? 1.0f : group->directGain);
    // With a filter the obstruction narrows the band instead of lowering the level.
    return occlusionFilterUnit ? gain : gain * (1.0f - occlusionDirect) * (1.0f - occlusionReverb);
}

// Tells how open the low-pass should be, where kVoiceFilterFullBand means no filtering.
// Obstruction, the group's direct gain and, if enabled, the angle of the source behind the
// listener all lower it.
float SoftwareChannel::occlusionFilterValue() const {
    AudioEngineChannelGroup* group = currentGroup();
    const float occlusion =
        (1.0f - occlusionDirect) * (1.0f - occlusionReverb) * (group ? group->directGain : 1.0f);
    const float share = (parentChannel && (mode & kSoundMode3d)) ? parentChannel->positionalShare : 0.0f;
    float rear = kVoiceFilterFullBand;
    if (system->initFlags & kSystemInitRearFilter) {
        // remainder folds the angle into -180 to 180, so that the absolute value is the distance
        // from straight ahead: 350 becomes 10 and 270 becomes 90.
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

// Turns the filter value into a cut-off, or bypasses the filter at full band. Squaring spends more
// of the range on low cut-offs: a value of 0.5 lies a quarter of the way from the minimum to the
// maximum.
AudioEngineResult SoftwareChannel::updateOcclusionFilter() {
    if (!occlusionFilterUnit)
        return kAudioResultOk;
    const float f = occlusionFilterValue();
    if (f >= kVoiceFilterFullBand)
        return DspUnit::setPassThrough(occlusionFilterUnit, true);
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
    // The bypass is lifted after the new cut-off is in place, so the filter does not start with an
    // outdated one.
    return DspUnit::setPassThrough(occlusionFilterUnit, false);
}

// Sending the last volume again brings the direct gain, the filters and the reverb sends up to
// date together, as all of them depend on the obstruction.
AudioEngineResult SoftwareChannel::setOcclusion(float direct, float reverb) {
    RealChannel::setOcclusion(direct, reverb);
    return setVolume(lastVolume);
}

// The common refresh for everything that depends on level. The raw value is remembered even before
// the start, and then the link's gain, both filters and the sends are derived from it. Callers use
// setVolume(lastVolume) when some other factor has changed.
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
    // The lock has been released by now; the filter and send updates take the locks they need
    // themselves.
    AudioEngineResult result = updateOcclusionFilter();
    if (result == kAudioResultOk)
        result = updateDistanceFilter();
    return result != kAudioResultOk ? result : updateReverbSends(value);
}

// Raises the high-pass cut-off with distance, so that far sources lose their low end. With
// distances from 10 to 110, a source at 35 has t at 0.25 and lies a sixteenth of the way up the
// range.
AudioEngineResult SoftwareChannel::updateDistanceFilter() {
    if (!distanceFilterUnit || !parentChannel)
        return kAudioResultOk;
    // The share of the way from the minimum to the maximum distance; none is no filtering.
    const float span = parentChannel->maxDistance - parentChannel->minDistance;
    // A range of no width counts as no distance, which avoids dividing by zero.
    const float t = span > 0.0f ? (parentChannel->distance - parentChannel->minDistance) / span : 0.0f;
    // Written as a negated comparison so that a value that is not a number also ends in bypass. A
    // 2D voice is never filtered by distance.
    if (!(t > 0.0f) || !(mode & kSoundMode3d))
        return DspUnit::setPassThrough(distanceFilterUnit, true);
    const float cutoff =
        std::clamp(t * t * (kVoiceFilterMaxCutoff - kVoiceFilterMinCutoff) + kVoiceFilterMinCutoff,
                   kVoiceFilterMinCutoff, kVoiceFilterMaxCutoff);
    AudioEngineResult result;
    {
        AudioLockScope scope(system->dspConnectionLock);
        result = distanceFilterUnit->setParameterValue(0, cutoff);
    }
    if (result != kAudioResultOk)
        return result;
    return DspUnit::setPassThrough(distanceFilterUnit, false);
}

// Finds the live link of one of this voice's sends, or null if this voice did not connect that
// target. The flags are handed out without the bits that select instances; what remains is 0 for a
// send that follows the channel. On a null answer flags is not written.
DspLink* SoftwareChannel::reverbSendLink(int32_t target, uint32_t* flags) const {
    const VoiceReverbTarget to = voiceReverbTarget(system, target);
    if (!to.reverb || !parentChannel || !(reverbSendSlots & (1u << uint32_t(target))))
        return nullptr;
    AudioReverbSendRecord record{};
    void* object = nullptr;
    if (to.reverb->getChannelSend(to.slot, parentChannel->index, &record, &object) != kAudioResultOk)
        return nullptr;
    if (flags)
        *flags = record.flags & ~0xF0u;
    return static_cast<DspLink*>(object);
}

// Links the reader into every reverb instance that has a unit and no link yet for this channel.
// The links are kept in the reverbs' tables and the voice marks its own in reverbSendSlots. start
// calls this once the voice is running.
AudioEngineResult SoftwareChannel::connectReverbSends() {
    if (!system || !system->reverbs || !parentChannel || !started || !reverbSource)
        return kAudioResultOk;
    for (int32_t target = 0; target < kVoiceReverbTargetCount; ++target) {
        const VoiceReverbTarget to = voiceReverbTarget(system, target);
        DspUnit* unit = to.reverb->slots[to.slot].unit;
        void* object = nullptr;
        // An entry that already has a link is left alone, so that an existing link is not replaced
        // and lost.
        if (!unit ||
            to.reverb->getChannelSend(to.slot, parentChannel->index, nullptr, &object) != kAudioResultOk ||
            object)
            continue;
        DspLink* link = nullptr;
        AudioEngineResult result = unit->queueAttachInput(reverbSource, false, nullptr, &link);
        if (result != kAudioResultOk)
            return result;
        {
            // Not in the network until the queue runs: the send ramps in from silence like the direct path.
            AudioLockScope scope(system->dspLock);
            link->gain = 0.0f;
        }
        to.reverb->setChannelSend(to.slot, parentChannel->index, nullptr, link);
        // The bit marks the link as made by this voice. The other send methods act on marked
        // targets alone, so they leave foreign links alone.
        reverbSendSlots |= 1u << uint32_t(target);
    }
    shareMatrixWithSends();
    return updateReverbSends(lastVolume);
}

// Copies the direct link's speaker levels to the sends that follow the channel, so that their
// signal is spread over the speakers in the same way. Before the direct link has levels there is
// nothing to copy.
void SoftwareChannel::shareMatrixWithSends() {
    AudioLockScope scope(system->dspLock);
    if (!mixConnection || !mixConnection->levelsSet)
        return;
    for (int32_t target = 0; target < kVoiceReverbTargetCount; ++target) {
        uint32_t sendFlags = 0;
        DspLink* send = reverbSendLink(target, &sendFlags);
        for (int32_t row = 0; send && sendFlags == 0 && row < mixConnection->outputChannels; ++row)
            send->setRowLevels(row, mixConnection->targetLevels[row], mixConnection->inputChannels);
    }
}

// Queues the removal of each send this voice made and clears its table entry, so that the
// channel's next voice can connect. It relies on reverbSource, which still names the reader after
// stop has cleared the unit and the decoder.
void SoftwareChannel::disconnectReverbSends() {
    for (int32_t target = 0; target < kVoiceReverbTargetCount; ++target) {
        if (DspLink* link = reverbSendLink(target, nullptr)) {
            const VoiceReverbTarget to = voiceReverbTarget(system, target);
            to.reverb->slots[to.slot].unit->queueDetachInput(reverbSource, link);
            to.reverb->clearChannelSendObject(to.slot, parentChannel->index);
        }
    }
    reverbSendSlots = 0;
}

// Works out one send's gain from its level and the channel, group and obstruction factors. It
// mixes a flat part, which ignores distance, with a positional part according to the positional
// share. The parent channel must exist.
float SoftwareChannel::reverbSendLevel(int32_t target, const AudioReverbSendRecord& record,
                                       float value) const {
    AudioEngineChannelGroup* group = currentGroup();
    const float groupVolume = group ? group->effectiveVolume : 1.0f;
    // The reverb path is damped by the reverb side of the obstruction alone; the direct side
    // belongs to the direct path.
    const float reverbPath = (1.0f - occlusionReverb) * (group ? group->reverbGain : 1.0f);
    const float channelVolume = parentChannel->fadeLevel * parentChannel->levelScale;
    const bool positional = (mode & kSoundMode3d) != 0;
    const float share = positional ? parentChannel->positionalShare : 0.0f;
    const float roomGain = millibelGain(int32_t(record.words[0]));
    // A send flagged apart from the channel keeps its own level; 0 follows the channel's levels.
    const bool follows = (record.flags & ~0xF0u) == 0;
    const float flat = roomGain * groupVolume * channelVolume * value;
    // The zone reverb has no positional part for a 2D sound, and while it is on the system's instances
    // leave the positional part of a 3D sound to it.
    const bool zoneOn = system->reverbs && system->reverbs->zoneReverbActive;
    // This keeps a 3D sound from sending its positional part twice: the zone reverb takes it while
    // active, and the system's instances keep theirs at 0.
    const bool takesPositional = target == kVoiceReverbTargetZone ? positional : !(positional && zoneOn);
    float positionalPart = 0.0f;
    if (takesPositional) {
        positionalPart = roomGain;
        if (follows)
            positionalPart *=
                positional ? reverbPath * channelVolume * parentChannel->distanceGain * groupVolume * value
                           : groupVolume * value;
    }
    // A share of 0 gives the flat part and a share of 1 the positional part. With flat at 0.4,
    // positional at 0.2 and a share of 0.75, the level is 0.25.
    return positionalPart + (flat - positionalPart) * (1.0f - share);
}

// Recomputes the gain of each send this voice has connected. The level is worked out first, and
// the lock is held just while the link takes it.
AudioEngineResult SoftwareChannel::updateReverbSends(float value) {
    if (!system || !system->reverbs || !parentChannel || !reverbSendSlots)
        return kAudioResultOk;
    for (int32_t target = 0; target < kVoiceReverbTargetCount; ++target) {
        const VoiceReverbTarget to = voiceReverbTarget(system, target);
        AudioReverbSendRecord record{};
        void* object = nullptr;
        if (!(reverbSendSlots & (1u << uint32_t(target))) ||
            to.reverb->getChannelSend(to.slot, parentChannel->index, &record, &object) != kAudioResultOk ||
            !object)
            continue;
        const float level = reverbSendLevel(target, record, value);
        AudioLockScope scope(system->dspLock);
        AudioEngineResult result = static_cast<DspLink*>(object)->setGain(level);
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

// The tables are written first, because the two calls after it read flags and levels back from
// them. The matrix is copied again since the new flags may make a send follow the channel that did
// not before.
AudioEngineResult SoftwareChannel::setReverbSends(const AudioReverbSendRecord* record) {
    AudioEngineResult result = RealChannel::setReverbSends(record);
    if (result != kAudioResultOk)
        return result;
    shareMatrixWithSends();
    return updateReverbSends(lastVolume);
}

// The speed is the channel's frequency times the group's pitch and, for a 3D voice, the doppler
// factor: 44100 with a group pitch of 0.5 is read at 22050. A negative result plays backwards.
AudioEngineResult SoftwareChannel::setFrequency(float value) {
    float pitch = 1.0f;
    if (AudioEngineChannelGroup* group = currentGroup())
        pitch = group->effectivePitch;
    if (parentChannel && (mode & kSoundMode3d))
        pitch *= parentChannel->dopplerFactor;
    AudioLockScope scope(system->dspLock);
    ResamplerDsp* reader = activeReader();
    // The samples are read by the reader's rule: backwards for a negative frequency, forwards for a positive
    // one unless a bidirectional loop runs back (the reading runs ahead of the reader's own position, so
    // the direction is not copied from it).
    const bool backwards = value * pitch < 0.0f;
    // A positive speed on a bouncing loop does not say which way the loop is running at the
    // moment, so the direction is then left as it is.
    if (backwards || !(reader->schedule->flags & kScheduleBounces)) {
        if (decoderUnit)
            decoderUnit->setReadsBackwards(backwards);
        else
            sourceReversed = backwards;
    }
    return reader->setFrequency(value * pitch);
}

// Turns a left-right pan into eight speaker levels and applies them through setSpeakerMix. The
// second component is not used here. The rule depends on the channel count: mono is spread over
// two speakers, stereo is balanced, and wider sources have the opposite side turned down.
AudioEngineResult SoftwareChannel::setPan(float value, float) {
    pan = value;
    float levels[8] = {};
    float d = (value + 1.0f) * kPanScale, e = 1.0f - d;
    int32_t inputs = sourceChannelCount();
    int32_t layout = parentChannel ? parentChannel->speakerLayout : 2;
    // A sound whose channels all go to the centre pans as a sound of many channels.
    if (sound && (sound->speakerMask & kSpeakerMaskAllCentre))
        inputs = 0;
    if (inputs == 1) {
        // e and d add up to 1, so their square roots keep the total power the same across the
        // range. Layout 1000 takes them as they are, which keeps the sum of the levels constant
        // instead.
        levels[0] = layout == 1000 ? e : std::sqrt(e);
        levels[1] = layout == 1000 ? d : std::sqrt(d);
    } else if (inputs == 2) {
        // Stereo works as a balance: a pan of 0 makes d equal to kPanScale, and moving away from
        // there lowers the side left behind while the other stays at 1.
        levels[0] = d <= kPanScale ? 1.0f : 2.0f * e;
        levels[1] = d <= kPanScale ? 2.0f * d : 1.0f;
    } else {
        // A pan of 0.25 leaves the right speakers at 1 and lowers the left ones to 0.75; centre
        // and low frequency are unaffected.
        float left = std::fmin(1.0f, 1.0f - value), right = std::fmin(1.0f, 1.0f + value);
        float all[8] = {left, right, 1, 1, left, right, left, right};
        std::memcpy(levels, all, sizeof levels);
    }
    return setSpeakerMix(levels);
}

AudioEngineResult SoftwareChannel::refreshVolume() {
    // The record sends its effective volume (0 while muted); the last one sent stands.
    return setVolume(lastVolume);
}

// Builds the gain matrix from source channels to speakers and gives it to the direct link and to
// the sends that follow the channel. The levels are stored before any early return, which is how
// start can apply a mix that was set earlier.
AudioEngineResult SoftwareChannel::setSpeakerMix(const float* levels) {
    std::memcpy(gains, levels, sizeof gains);
    // A voice that is not the first of its sound's channels mixes nothing of its own; a voice playing a
    // child of a split ring is the only channel of its sound.
    if ((subChannelIndex >= 1 && !playsSplitChild) || !mixConnection || !started)
        return kAudioResultOk;
    int32_t inputs = sourceChannelCount();
    const uint32_t mask = sound ? sound->speakerMask : 0;
    // Front and rear pairs mix as four channels; a file claiming them for fewer channels keeps its own.
    if (sound && mask == kSpeakerMaskQuad && inputs > 4)
        inputs = 4;
    int32_t layout = parentChannel ? parentChannel->speakerLayout : system->speakerLayout;
    float matrix[8 * kDspMaxChannels];
    int32_t columns = 0;
    AudioEngineResult result =
        buildSpeakerGainMatrix(levels[0], levels[1], levels[2], levels[3], levels[4], levels[5], levels[6],
                               levels[7], layout, inputs, speakerMaskInputOrder(mask), matrix, &columns);
    // A matrix without columns is not an error, but there is nothing to apply and the links keep
    // their levels.
    if (result != kAudioResultOk || columns == 0)
        return result;
    AudioLockScope scope(system->dspLock);
    result = mixConnection->setLevels(matrix, columns);
    for (int32_t target = 0; target < kVoiceReverbTargetCount && result == kAudioResultOk; ++target) {
        uint32_t sendFlags = 0;
        if (DspLink* send = reverbSendLink(target, &sendFlags); send && sendFlags == 0)
            result = send->setLevels(matrix, columns);
    }
    return result;
}

// Passes one speaker's row straight to the direct link and the following sends. Unlike the base
// version it does not go through the parent's level matrix, since the link can hold every source
// channel.
AudioEngineResult SoftwareChannel::setInputLevels(int32_t speaker, const float* levels, int32_t count) {
    AudioLockScope scope(system->dspLock);
    if (!mixConnection)
        return kAudioResultOk;
    AudioEngineResult result = mixConnection->setRowLevels(speaker, levels, count);
    for (int32_t target = 0; target < kVoiceReverbTargetCount && result == kAudioResultOk; ++target) {
        uint32_t sendFlags = 0;
        if (DspLink* send = reverbSendLink(target, &sendFlags); send && sendFlags == 0)
            result = send->setRowLevels(speaker, levels, count);
    }
    return result;
}

// Seeks to a position, refusing one at or past the end: in a sound of 1000 frames, 999 is accepted
// and 1000 is not. A voice without a sound takes the value as frames whatever the unit.
AudioEngineResult SoftwareChannel::setPosition(uint32_t position, uint32_t unit) {
    uint32_t frames = position;
    if (sound) {
        AudioEngineResult result = sound->toFrames(position, unit, &frames);
        if (result != kAudioResultOk)
            return result;
        if (frames >= sound->lengthFrames)
            return kAudioResultPositionOutOfRange;
    }
    AudioLockScope scope(system->dspLock);
    // Read backwards, the frame at the position is the next one read.
    sourceCursor = sourceReversed ? frames + 1 : frames;
    // A decoder keeps its own place in the compressed data and is asked to seek as well. The
    // reader's position is set in either case, so that getPosition reports the new place at once.
    if (decoderUnit)
        decoderUnit->requestSeek(frames);
    return activeReader()->ResamplerDsp::setPosition(frames, false);
}

// Reports the position of the unit that is reading, not the position field, which belongs to the
// base and the emulated voice. Without a sound just the sample unit has an answer; time and bytes
// read as 0.
AudioEngineResult SoftwareChannel::getPosition(uint32_t* position, uint32_t unit) {
    if (!position)
        return kAudioResultInvalidParameter;
    uint32_t frames;
    {
        AudioLockScope scope(system->dspLock);
        frames = activeReader()->positionFrame();
    }
    if (sound)
        return sound->fromFrames(frames, unit, position);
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

AudioEngineResult SoftwareChannel::setLoopPoints(uint32_t start, uint32_t lengthFrames) {
    // A unit played as the source has no sound to check the range against: the reader keeps it as given.
    if (sound) {
        AudioEngineResult result = RealChannel::setLoopPoints(start, lengthFrames);
        if (result != kAudioResultOk)
            return result;
    }
    AudioLockScope scope(system->dspLock);
    // All three copies of the loop range change under one lock, so that the samples read and the
    // reader's own position turn at the same frame.
    loopStart = sourceLoopStart = readerUnit->schedule->loopStart = start;
    loopLength = sourceLoopLength = readerUnit->schedule->loopLength = lengthFrames;
    if (decoderUnit)
        decoderUnit->requestLoop(start, lengthFrames, sound ? sound->mode : 0);
    return kAudioResultOk;
}

AudioEngineResult SoftwareChannel::setLoopCount(int32_t count) {
    AudioLockScope scope(system->dspLock);
    // Sets the remaining loops as well as the stored count, so the change applies to the play in
    // progress.
    loopCount = sourceLoopsLeft = count;
    if (decoderUnit)
        decoderUnit->requestLoopCount(count);
    return kAudioResultOk;
}

// Reports the loops still to come, which shrink during the play, and not the number that was set.
AudioEngineResult SoftwareChannel::getLoopCount(int32_t* count) {
    if (!count)
        return kAudioResultInvalidParameter;
    AudioLockScope scope(system->dspLock);
    *count = decoderUnit ? decoderUnit->loopCountLeft() : sourceLoopsLeft;
    return kAudioResultOk;
}

AudioEngineResult SoftwareChannel::isPlaying(bool* playing) {
    if (!playing)
        return kAudioResultInvalidParameter;
    bool stopped = true;
    {
        AudioLockScope scope(system->dspLock);
        activeReader()->isStopped(&stopped);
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

// Moves a running voice under another group's output unit without interrupting it. A voice that is
// not started needs nothing, since start looks up the group at that time.
AudioEngineResult SoftwareChannel::moveToGroup(AudioEngineChannelGroup* oldGroup,
                                               AudioEngineChannelGroup* newGroup, bool forced) {
    if (oldGroup == newGroup && !forced)
        return kAudioResultOk;
    if (!started || !newGroup || !newGroup->outputUnit)
        return kAudioResultOk;
    AudioEngineResult result = headUnit->queueDetachAll(false, true);
    if (result != kAudioResultOk)
        return result;
    DspLink* link = nullptr;
    // Command lock before DSP lock, as every path that takes both.
    AudioLockScope commandScope(system->dspCommandLock);
    AudioLockScope scope(system->dspLock);
    // The present link is passed along, and the link that comes back takes its place in
    // mixConnection, so that later volume and mix changes reach the new connection.
    result = newGroup->outputUnit->queueAttachInput(headUnit, false, mixConnection, &link);
    if (result == kAudioResultOk)
        mixConnection = link;
    return result;
}

// Before the start there is no link to take gains, so the work is skipped.
AudioEngineResult SoftwareChannel::update3D() {
    return started ? SpatialRealChannel::update3D() : kAudioResultOk;
}

// ---- spatial real channel ----

AudioEngineResult SpatialRealChannel::start() {
    // Forgets the angle of the previous play, which would otherwise darken the new sound through
    // the rear filter until the first 3D update.
    sourceAngle = 0.0f;
    return RealChannel::start();
}

// Recomputes a 3D voice's direction, speaker gains, speed and volume from the channel and the
// listener. It gathers the inputs into one record, has the gains computed and applies them through
// the voice's own setters. 2D voices and voices without a channel are skipped.
AudioEngineResult SpatialRealChannel::update3D() {
    if (!(mode & kSoundMode3d) || !parentChannel)
        return kAudioResultOk;
    if (!sound && !dspSource)
        return kAudioResultInvalidHandle;
    SpatialSource source;
    source.channels = sourceChannelCount();
    // A direction is worked out for a single listener only; with any other number hasDirection is
    // left at its default.
    if (system->listenerCount == 1) {
        const AudioListener& listener = system->listeners[0];
        AudioEngineResult result =
            spatialDirection(parentChannel->position3d, listener.position, listener.forward, listener.right,
                             (mode & kSoundModeHeadRelative) != 0,
                             (system->initFlags & kSystemInitMirrorListener) != 0, &source.x, &source.y);
        if (result != kAudioResultOk)
            return result;
        source.hasDirection = true;
    }
    source.spread = parentChannel->spread;
    source.panLevel = parentChannel->positionalShare;
    source.speakerMode = parentChannel->speakerLayout;
    source.levelMode = parentChannel->levelMode;
    source.pan = parentChannel->pan;
    source.channelOrder = speakerMaskInputOrder(sound ? sound->speakerMask : 0);
    std::memcpy(source.speakerMix, parentChannel->speakerGains, sizeof source.speakerMix);
    SpatialGains placed;
    AudioEngineResult result = computeSpatialGains(system->speakerSet, source, &placed);
    if (result != kAudioResultOk)
        return result;
    // Stored before the volume refresh below, because the occlusion filter reads the angle during
    // that refresh.
    sourceAngle = placed.sourceAngle;
    // The doppler factor may have changed even if the channel's frequency has not, so the speed is
    // worked out again.
    setFrequency(parentChannel->frequency);
    if (placed.rows > 0) {
        // In this case the first column holds plain speaker levels, which go through
        // setSpeakerMix; otherwise each row carries a gain for every source channel.
        if (placed.speakerMixOnly) {
            float levels[kSpeakerCount];
            for (int32_t r = 0; r < kSpeakerCount; ++r)
                levels[r] = placed.gains[r][0];
            result = setSpeakerMix(levels);
        } else {
            for (int32_t r = 0; r < placed.rows && result == kAudioResultOk; ++r)
                result = setInputLevels(r, placed.gains[r], placed.channels);
        }
    }
    // The volume is refreshed even if the gains failed, so that distance and cone still take
    // effect. The earlier error is the one reported.
    AudioEngineResult volumeResult = refreshVolume();
    return result != kAudioResultOk ? result : volumeResult;
}

// ---- emulated channel ----

AudioEngineResult EmulatedChannel::initialize(int32_t voiceIndex, AudioEngineSystem* ownerSystem,
                                              AudioOutput* from) {
    AudioEngineResult result = RealChannel::initialize(voiceIndex, ownerSystem, from);
    reversed = false;
    if (result != kAudioResultOk || !ownerSystem || (ownerSystem->initFlags & kSystemInitNoSoftwareMixer))
        return result;
    if (!unit) {
        unit = VIREO_AUDIO_NEW(DspUnit);
        if (!unit)
            return kAudioResultOutOfMemory;
        if ((result = realChannelInitMixPoint(unit, ownerSystem, "Emulated channel")) != kAudioResultOk)
            return result;
    }
    // It can keep the time of a sound playing backwards.
    minFrequency = -maxFrequency;
    return kAudioResultOk;
}

AudioEngineResult EmulatedChannel::releaseVoice() {
    if (unit) {
        // Queued connections of the unit run before it goes.
        if (system)
            system->flushUnitCommands(true, unit);
        unit->releaseNow(false, true);
        audioDelete(unit);
        unit = nullptr;
    }
    return kAudioResultOk;
}

// Moves the voice's unit beneath the given group's output, dropping its old links first so that it
// does not hang under two groups. Without a unit or an output it succeeds and changes nothing.
AudioEngineResult EmulatedChannel::attachUnitUnder(AudioEngineChannelGroup* group) {
    if (!unit || !group || !group->outputUnit)
        return kAudioResultOk;
    AudioEngineResult result = unit->queueDetachAll(false, true);
    if (result != kAudioResultOk)
        return result;
    return group->outputUnit->queueAttachInput(unit, false, nullptr, nullptr);
}

AudioEngineResult EmulatedChannel::start() {
    RealChannel::start();
    return attachUnitUnder(currentGroup());
}

AudioEngineResult EmulatedChannel::stop() {
    if (unit)
        unit->queueDetachAll(false, true);
    return RealChannel::stop();
}

// A voice that is not started is not linked, and start will pick the group that is current then.
AudioEngineResult EmulatedChannel::moveToGroup(AudioEngineChannelGroup* oldGroup,
                                               AudioEngineChannelGroup* newGroup, bool forced) {
    if ((oldGroup == newGroup && !forced) || !(state & kVoiceFlagStarted))
        return kAudioResultOk;
    return attachUnitUnder(newGroup);
}

AudioEngineResult EmulatedChannel::reportMemory(AudioMemoryUsage* report) {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryVoice, uint32_t(sizeof(*this)));
    return unit ? unit->reportBaseMemory(report) : kAudioResultOk;
}

// No data is read here, so rewinding to the first frame and facing forwards is all the preparation
// there is.
AudioEngineResult EmulatedChannel::setupForSound() {
    position = 0;
    reversed = false;
    return kAudioResultOk;
}

AudioEngineResult EmulatedChannel::setupForUnit(DspUnit*) {
    position = 0;
    reversed = false;
    return kAudioResultOk;
}

namespace {

// The record holds the clock while its start is pending on an emulated voice it was not sent to on
// purpose, and until its scheduled start.
bool emulatedRecordHoldsClock(const RealChannel* channel) {
    const AudioEngineChannel* record = channel->parentChannel;
    if (!record)
        return false;
    // Either reason is enough: the channel carries the emulated flag without the virtual one, or
    // its scheduled start still lies ahead.
    if ((record->flags & kChannelFlagEmulatedVoice) && !(record->flags & kChannelFlagVirtual))
        return true;
    // A start clock of 0 means none is set. With a start at 48000 the position stands still while
    // the mix clock reads 47999 and moves from 48000 on.
    return record->startClock && channel->system && channel->system->mixClockNow() < record->startClock;
}

} // namespace

// Advances the position by the frames that would have played in the elapsed time and applies loops
// and the end of the sound. This keeps an unheard sound in step with time. The position does not
// move while the voice is paused, not started, held by its mode or waiting for its start.
AudioEngineResult EmulatedChannel::update(uint32_t elapsedMs) {
    if ((state & kVoiceFlagPaused) || !(state & kVoiceFlagStarted) || (mode & kSoundModeTimeHeld) ||
        emulatedRecordHoldsClock(this))
        return kAudioResultOk;
    const int64_t rate = int64_t(frequency);
    // At 48000 Hz, 20 ms are 960 frames. The product is formed in 64 bits so that it does not
    // overflow, and what is left over from the division is dropped.
    int64_t d = rate * int64_t(elapsedMs) / 1000;
    if (reversed)
        d = -d;
    int64_t next = int64_t(position) + d;
    // Clamped at both ends, so that running backwards past the start or far beyond the range does
    // not wrap the unsigned position.
    position = next < 0 ? 0 : uint32_t(std::min<int64_t>(next, UINT32_MAX));
    if (!sound)
        return kAudioResultOk;
    const bool bidirectional = (mode & kSoundModeLoopBidirectional) != 0;
    const bool looping = (mode & kSoundModeLoopNormal) || (bidirectional && loopCount != 0);
    if (!looping) {
        // Without a loop the play ends at the sound's last boundary, and clearing the started bit
        // makes later updates return early.
        if (position >= sound->lengthFrames) {
            position = sound->lengthFrames;
            state &= ~kVoiceFlagStarted;
        }
        return kAudioResultOk;
    }
    // A bidirectional loop running back turns at its start as it turns at its end.
    const bool forwards = (frequency > 0.0f) != reversed;
    const uint32_t loopEnd = loopStart + loopLength;
    // One long step may pass the loop several times. With a loop from 100 to 400 and a step that
    // ends at 710, the position goes to 410 and then to 110, using two loops.
    while ((forwards && position >= loopEnd) || (!forwards && position <= loopStart)) {
        // A loop of no length cannot be walked round: the play ends at it as when no loops are left.
        if (loopCount == 0 || loopLength == 0) {
            position = forwards ? loopEnd : loopStart;
            state &= ~kVoiceFlagStarted;
            return kAudioResultOk;
        }
        if (loopCount > 0)
            --loopCount;
        if (bidirectional) {
            // The bounce turns the direction; the next update walks back into the loop.
            reversed = !reversed;
            // Steps back to where this update began: from 390 a step of 20 gives 410, past an end
            // at 400, and the position returns to 390. The next update then moves on to 370.
            next = int64_t(position) - d;
            position = next < 0 ? 0 : uint32_t(next);
            break;
        }
        if (forwards)
            position -= loopLength;
        else
            position += loopLength;
    }
    return kAudioResultOk;
}

// Takes the value as it is; update multiplies it by the elapsed time, and a negative one runs the
// position backwards.
AudioEngineResult EmulatedChannel::setFrequency(float value) {
    frequency = value;
    return kAudioResultOk;
}

AudioEngineResult EmulatedChannel::isEmulated(bool* emulated) {
    if (!emulated)
        return kAudioResultInvalidParameter;
    *emulated = true;
    return kAudioResultOk;
}

AudioEngineResult EmulatedChannel::getHeadUnit(DspUnit** out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = unit;
    return kAudioResultOk;
}

} // namespace vireo
