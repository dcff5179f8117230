/*
 * Implements the engine's sound object: filling it from samples or compressed data, describing a
 * stream, its markers, child sounds and playlist, the unit conversions and the teardown. Handle
 * functions other than release and getUserData first pass audioSoundValidateReady, which refuses
 * null and sounds that are not ready. A parent owns the sounds in its slots; a playlist lists slot
 * numbers with cached lengths that add up to the parent's length, so changing a slot or the list
 * recomputes them under the DSP lock. Releasing a sound stops its voices, leaves the parent,
 * deletes the stream and then runs the destructor, which releases the children.
 */
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioStreamVoice.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineChannel.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSoundSet.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioOutput.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioSoundStream.h"
#include "audio-engine/AudioUsage.h"
#include "audio-engine/MixKernels.h"
#include "audio-engine/RealChannel.h"
#include "audio-engine/VorbisPacketCodec.h"

#include <cstring>

namespace vireo {

AudioEngineResult AudioEngineObject::validateHandle(void* object, void** out) {
    if (!out)
        return kAudioResultInvalidParameter;
    if (!object)
        return kAudioResultInvalidHandle;
    *out = object;
    return kAudioResultOk;
}

// Two loading states pass, one of them for streams; any other gives kAudioResultNotReady and
// leaves out untouched. release and getUserData use validateHandle instead, because they must also
// accept a sound that is not ready.
AudioEngineResult audioSoundValidateReady(AudioEngineSound* sound, AudioEngineSound** out) {
    void* object = nullptr;
    AudioEngineResult result = AudioEngineObject::validateHandle(sound, &object);
    if (result != kAudioResultOk)
        return result;
    AudioEngineSound* resolved = static_cast<AudioEngineSound*>(object);
    if (resolved->loadingState != kSoundLoadingReady && resolved->loadingState != kSoundLoadingStreamReady)
        return kAudioResultNotReady;
    *out = resolved;
    return kAudioResultOk;
}

// Takes the sound apart in order: out of its sound set's ring, then markers, children, sample
// data, name and tags. It neither stops voices nor deletes the stream, so a sound has to be ended
// through release, which does both before it gets here. The Vorbis setup is given back before the
// data is freed, because that call is handed the packets.
AudioEngineSound::~AudioEngineSound() {
    {
        AudioLockScope scope(audioEngineGlobals().soundSetLock);
        groupNode.unlink();
        soundSet = nullptr;
    }
    freeMarkers();
    releaseChildren();
    // A sound kept compressed in Vorbis packets held a use of its setup.
    if (data && format == kSampleFormatCompressed15 && (mode & kSoundModeKeepCompressed))
        vorbisPacketSampleReleaseSetup(data, dataBytes);
    if (data)
        VIREO_AUDIO_FREE(data);
    if (name)
        VIREO_AUDIO_FREE(name);
    audioDelete(tags);
}

// Indexes follow ring order, 0 for the earliest position, and are rewritten after each insertion
// or removal. Taking out index 1 of 0, 1, 2 turns the old 2 into 1, so an index is no lasting name
// for a marker.
void AudioEngineSound::renumberMarkers() {
    uint16_t next = 0;
    for (AudioEngineListNode* node = markers.next; node != &markers; node = node->next)
        node->ownerAs<AudioSoundMarker>()->index = next++;
}

// Markers the engine made are deleted, while records supplied by the caller are only detached.
// Their sound pointer must be cleared, because addMarker refuses a record that still names a
// sound. Channel cursors are not corrected here, so the sound's plays must have ended first, which
// release sees to.
void AudioEngineSound::freeMarkers() {
    while (!markers.isAlone()) {
        AudioSoundMarker* marker = markers.next->ownerAs<AudioSoundMarker>();
        marker->node.unlinkAndResetKey();
        marker->node.owner = marker;
        marker->sound = nullptr;
        if (!marker->callerStorage)
            audioDelete(marker);
        --markerCount;
    }
}

// point works both ways: if it refers to null a marker is allocated, otherwise the caller's record
// is linked and stays the caller's memory. The checks and the conversion to frames are done before
// anything is allocated or linked. The index passed in is stored but then replaced by
// renumberMarkers at the end.
AudioEngineResult AudioEngineSound::addMarker(AudioEngineSound* handle, uint32_t offset, uint32_t unit,
                                              const char* name, AudioSoundMarker** point,
                                              int32_t playlistEntry, int32_t index) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!point)
        return kAudioResultInvalidParameter;
    if (*point && (*point)->sound)
        return kAudioResultInvalidParameter; // the caller's record is in a list already
    uint32_t position = 0;
    if (unit != kPositionUnitMilliseconds && unit != kPositionUnitSamples && unit != kPositionUnitBytes)
        return kAudioResultUnsupportedFormat;
    result = sound->toFrames(offset, unit, &position);
    if (result != kAudioResultOk)
        return result;
    AudioSoundMarker* marker = *point;
    const bool given = marker != nullptr;
    if (!marker) {
        marker = VIREO_AUDIO_NEW(AudioSoundMarker);
        if (!marker)
            return kAudioResultOutOfMemory;
    }
    marker->node.owner = marker;
    marker->callerStorage = given;
    marker->sound = sound;
    marker->position = position;
    marker->playlistEntry = uint16_t(playlistEntry);
    marker->index = uint16_t(index);
    marker->name = nullptr;
    if (name) {
        std::strncpy(marker->nameArea, name, sizeof marker->nameArea - 1);
        marker->nameArea[sizeof marker->nameArea - 1] = '\0';
        marker->name = marker->nameArea;
    }
    // After every marker at the same position; the last possible position goes at the end.
    marker->node.insertSorted(sound->markers.next, &sound->markers, position);
    // The node is still alone only for position 0xFFFFFFFF, which is not below the sentinel's key
    // either, so insertSorted gives up. Other positions stop at the first larger key: 200 put into
    // 100, 200, 300 lands between 200 and 300.
    if (marker->node.isAlone()) {
        marker->node.key = position;
        marker->node.insertBefore(&sound->markers);
    }
    ++sound->markerCount;
    sound->renumberMarkers();
    *point = marker;
    return kAudioResultOk;
}

// point must belong to this very sound. A marker the engine allocated is deleted here and the
// caller's pointer is dead afterwards; a caller's own record is left detached and can be added
// again.
AudioEngineResult AudioEngineSound::removeMarker(AudioEngineSound* handle, AudioSoundMarker* point) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!point)
        return kAudioResultInvalidParameter;
    if (point->sound != sound)
        return kAudioResultMarkerMismatch;
    // A play whose next marker this was moves on to the one after it.
    if (handle->system)
        for (int32_t i = 0; i < handle->system->channelCount; ++i) {
            // This runs before the unlink, because an unlinked node points at itself and its
            // successor would be lost. With markers at 100, 200 and 300, a cursor on 200 moves to
            // 300; a cursor on 300 finds the sentinel next and becomes null.
            AudioEngineChannel& channel = handle->system->channels[i];
            if (channel.markerCursor == point) {
                AudioEngineListNode* next = point->node.next;
                channel.markerCursor = next == &handle->markers ? nullptr : next->ownerAs<AudioSoundMarker>();
            }
        }
    point->node.unlinkAndResetKey();
    point->node.owner = point;
    point->sound = nullptr;
    if (!point->callerStorage)
        audioDelete(point);
    --sound->markerCount;
    sound->renumberMarkers();
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::countMarkers(AudioEngineSound* handle, int32_t* out) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!out)
        return kAudioResultInvalidParameter;
    *out = sound->markerCount;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::getMarker(AudioEngineSound* handle, int32_t index,
                                              AudioSoundMarker** out) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // markerCount bounds the walk below, so it has to match the ring exactly, or the loop could
    // step onto the sentinel, whose owner is not a marker.
    if (!out || index < 0 || index >= sound->markerCount)
        return kAudioResultInvalidParameter;
    AudioEngineListNode* node = sound->markers.next;
    for (int32_t i = 0; i < index; ++i)
        node = node->next;
    *out = node->ownerAs<AudioSoundMarker>();
    return kAudioResultOk;
}

// Either output may be null, but not both. The name is copied before the unit is looked at, so an
// unsupported unit can return an error with the name already filled in. The offset comes in frames
// or bytes only, although addMarker also takes milliseconds.
AudioEngineResult AudioEngineSound::describeMarker(AudioEngineSound* handle, AudioSoundMarker* point,
                                                   char* name, int32_t length, uint32_t* offset,
                                                   uint32_t unit) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!point || (!name && !offset))
        return kAudioResultInvalidParameter;
    // A length of 8 takes at most 7 characters and the terminator, and a marker without a name
    // gives an empty text. A length of 0 or less writes nothing, which keeps length - 1 from going
    // negative.
    if (name && length > 0) {
        std::strncpy(name, point->name ? point->name : "", size_t(length) - 1);
        name[length - 1] = '\0';
    }
    if (offset) {
        if (unit == kPositionUnitSamples)
            *offset = point->position;
        else if (unit == kPositionUnitBytes)
            audioBytesFromFrames(sound->format, sound->channels, point->position, offset);
        else
            return kAudioResultUnsupportedFormat;
    }
    return kAudioResultOk;
}

uint32_t AudioEngineSound::frameBytes() const {
    return audioFrameBytes(format, channels);
}

// Copies raw samples into a buffer of the sound's own, so the caller may drop source afterwards.
// Only whole frames are kept: with 4-byte frames, 1003 bytes become 250 frames and 1000 bytes, and
// less than one frame is refused. With a null source the buffer stays zeroed.
AudioEngineResult AudioEngineSound::initializeSample(AudioEngineSystem* owner, uint32_t soundMode,
                                                     int32_t sampleFormat, int32_t channelCount,
                                                     float frequency, const void* source, uint32_t bytes) {
    if (sampleFormat < kSampleFormatPcm8 || sampleFormat > kSampleFormatFloat)
        return kAudioResultUnsupportedFormat;
    if (channelCount < 1 || channelCount > kDspMaxChannels)
        return kAudioResultInvalidParameter;
    system = owner;
    format = sampleFormat;
    channels = channelCount;
    defaultFrequency = frequency > 0.0f ? frequency : kDefaultFrequency;
    lengthFrames = bytes / frameBytes();
    dataBytes = lengthFrames * frameBytes();
    if (dataBytes == 0)
        return kAudioResultInvalidParameter;
    if (AudioEngineResult result = allocateSamples(dataBytes); result != kAudioResultOk)
        return result;
    if (source)
        std::memcpy(data, source, dataBytes);
    setSampleMode(soundMode);
    loopChanged();
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::allocateSamples(uint32_t bytes) {
    data = VIREO_AUDIO_ALLOC(bytes, 0x2);
    return data ? kAudioResultOk : kAudioResultOutOfMemory;
}

AudioEngineResult AudioEngineSound::initializeStream(AudioEngineSystem* owner, uint32_t soundMode,
                                                     int32_t sampleFormat, int32_t channelCount,
                                                     float frequency, uint32_t frames) {
    if (sampleFormat < kSampleFormatPcm8 || sampleFormat > kSampleFormatFloat)
        return kAudioResultUnsupportedFormat;
    if (channelCount < 1 || channelCount > kDspMaxChannels)
        return kAudioResultInvalidParameter;
    system = owner;
    format = sampleFormat;
    channels = channelCount;
    defaultFrequency = frequency > 0.0f ? frequency : kDefaultFrequency;
    lengthFrames = frames;
    setSampleMode(soundMode);
    return kAudioResultOk;
}

// Keeps the source in its compressed form, so the length in frames has to come from the caller and
// is not worked out from the bytes. The format, the one or two channels and the non-empty input
// are checked before any member changes.
AudioEngineResult AudioEngineSound::initializeCompressedSample(
    AudioEngineSystem* owner, uint32_t soundMode, int32_t sampleFormat, int32_t channelCount, float frequency,
    const void* source, uint32_t bytes, uint32_t frames, uint32_t blockAlign, uint32_t samplesPerBlock) {
    if (sampleFormat != kSampleFormatImaAdpcm && sampleFormat != kSampleFormatMpeg &&
        sampleFormat != kSampleFormatCompressed15)
        return kAudioResultUnsupportedFormat;
    if (channelCount < 1 || channelCount > 2 || bytes == 0 || frames == 0 || !source)
        return kAudioResultInvalidParameter;
    system = owner;
    format = sampleFormat;
    channels = channelCount;
    defaultFrequency = frequency > 0.0f ? frequency : kDefaultFrequency;
    lengthFrames = frames;
    dataBytes = bytes;
    compressedBlockAlign = blockAlign;
    compressedSamplesPerBlock = samplesPerBlock;
    data = VIREO_AUDIO_ALLOC(dataBytes, 0x2);
    if (!data)
        return kAudioResultOutOfMemory;
    std::memcpy(data, source, dataBytes);
    // Vorbis packets decode with a setup of the registry, which the sound holds while it lives.
    if (sampleFormat == kSampleFormatCompressed15) {
        AudioEngineResult result = vorbisPacketSampleHoldSetup(data, dataBytes);
        if (result != kAudioResultOk) {
            // The pointer is cleared along with the memory, or the destructor would free it a
            // second time.
            VIREO_AUDIO_FREE(data);
            data = nullptr;
            dataBytes = 0;
            return result;
        }
    }
    // The keep-compressed bit goes in only after the setup is held, since the destructor takes
    // that bit as its sign to release one.
    setSampleMode(soundMode | kSoundModeKeepCompressed);
    return kAudioResultOk;
}

// Reduces the flags to one loop kind and one dimension. Normal looping wins over bidirectional,
// neither means off, and a 3D bit or one of its sub-kinds wins over 2D. The loop range is reset to
// the whole sound, so lengthFrames must be set before this call and custom loop points after it.
void AudioEngineSound::setSampleMode(uint32_t soundMode) {
    loopStart = 0;
    loopLength = lengthFrames;
    uint32_t loopKind = (soundMode & kSoundModeLoopNormal)          ? kSoundModeLoopNormal
                        : (soundMode & kSoundModeLoopBidirectional) ? kSoundModeLoopBidirectional
                                                                    : kSoundModeLoopOff;
    uint32_t dimension = (soundMode & (kSoundMode3d | kSoundMode3dSubKinds)) ? kSoundMode3d : kSoundMode2d;
    mode = (soundMode &
            ~(kSoundModeLoopOff | kSoundModeLoopNormal | kSoundModeLoopBidirectional | kSoundMode2d)) |
           loopKind | dimension | kSoundModeSoftware;
}

// Adds this sound's own memory and then recurses into the children, so a parent's report covers
// its whole tree. Marker records in caller storage are left out, as the engine did not allocate
// them. The first failing child ends the walk with its error.
AudioEngineResult AudioEngineSound::reportMemory(AudioMemoryUsage* report) const {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategorySound, uint32_t(sizeof(*this)));
    // The data's allocation carries 16 bytes beyond the samples.
    if (data)
        AudioMemoryUsage::add(report, 0, kAudioMemoryCategorySound, dataBytes + 16u);
    for (const AudioEngineListNode* node = markers.next; node != &markers; node = node->next)
        if (!node->ownerAs<AudioSoundMarker>()->callerStorage)
            AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryMarker, uint32_t(sizeof(AudioSoundMarker)));
    // The child slots (4 bytes each), the playlist (8 bytes an entry) and every child sound in a slot.
    if (children)
        AudioMemoryUsage::add(report, 0, kAudioMemoryCategorySound, uint32_t(childCount) * 4u);
    if (playlist)
        AudioMemoryUsage::add(report, 0, kAudioMemoryCategorySound, uint32_t(playlistLength) * 8u);
    for (int32_t i = 0; i < childCount; ++i)
        if (children[i])
            if (AudioEngineResult result = children[i]->reportMemory(report); result != kAudioResultOk)
                return result;
    // A stream's record and the codec instance it reads (counted once however many sounds share it).
    return stream ? stream->reportMemory(report) : kAudioResultOk;
}

AudioEngineResult AudioEngineSound::summariseMemory(AudioEngineSound* handle, uint32_t mask,
                                                    uint32_t secondaryMask, uint32_t* total,
                                                    AudioMemoryUsage* detail) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!total)
        return kAudioResultInvalidParameter;
    AudioMemoryUsage report;
    result = sound->reportMemory(nullptr);
    if (result == kAudioResultOk)
        result = sound->reportMemory(&report);
    if (result != kAudioResultOk)
        return result;
    *total = AudioMemoryUsage::sumCategories(&report, mask, secondaryMask);
    if (detail)
        *detail = report;
    return kAudioResultOk;
}

// Converts a position to frames, rounding down: 1500 ms at 44100 Hz give 66150 frames. The product
// needs 64 bits, as 100000 ms at 48000 Hz make 4800000000 before the division. A frequency with a
// fraction loses it first.
AudioEngineResult AudioEngineSound::toFrames(uint32_t value, uint32_t unit, uint32_t* frames) const {
    switch (unit) {
    case kPositionUnitMilliseconds:
        *frames = uint32_t(uint64_t(value) * uint64_t(defaultFrequency) / 1000u);
        return 0;
    case kPositionUnitSamples:
        *frames = value;
        return kAudioResultOk;
    case kPositionUnitBytes:
        if (channels <= 0)
            return kAudioResultInvalidParameter;
        return audioFramesFromBytes(format, channels, value, frames);
    default:
        return kAudioResultUnsupportedFormat;
    }
}

// The reverse of toFrames, also rounding milliseconds down, so a round trip may lose time: 1 ms at
// 44100 Hz is 44 frames, and 44 frames come back as 0 ms. A frequency of 0 or below gives 0 ms.
AudioEngineResult AudioEngineSound::fromFrames(uint32_t frames, uint32_t unit, uint32_t* value) const {
    switch (unit) {
    case kPositionUnitMilliseconds:
        *value = defaultFrequency > 0 ? uint32_t(uint64_t(frames) * 1000u / uint64_t(defaultFrequency)) : 0;
        return kAudioResultOk;
    case kPositionUnitSamples:
        *value = frames;
        return kAudioResultOk;
    case kPositionUnitBytes:
        audioBytesFromFrames(format, channels, frames, value);
        return kAudioResultOk;
    default:
        return kAudioResultUnsupportedFormat;
    }
}

// The format number picks the ratio. For 1 to 4 a sample has as many bytes as the number says, and
// 5 has 32 bits: 1000 bytes of format 2 in stereo are 8000 bits / 16 / 2 = 250 frames. An unknown
// format is refused with frames untouched.
AudioEngineResult audioFramesFromBytes(int32_t format, int32_t channels, uint32_t bytes, uint32_t* frames) {
    const uint64_t b = bytes;
    const uint64_t c = channels > 0 ? uint64_t(channels) : 0;
    uint64_t result = 0;
    switch (format) {
    case 0:
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        const uint64_t bits = format == 5 ? 32u : uint64_t(format) * 8u;
        result = c ? b * 8u / bits / c : 0;
        break;
    }
    // From here on the ratio is by block: 8 bytes hold 14 frames of a channel, in the next case 36
    // bytes hold 64, and after that 16 bytes hold 28. So 16 mono bytes of format 6 give 28 frames.
    case 6:
        result = c ? (b * 14u / 8u) / c : 0;
        break;
    case 7:
        result = c ? (b * 64u / 36u) / c : 0;
        break;
    case 8:
    case 9:
        result = c ? (b * 28u / 16u) / c : 0;
        break;
    case 10:
    case 11:
    case 12:
    case 15:
        result = b;
        break;
    default:
        return kAudioResultInvalidParameter;
    }
    *frames = uint32_t(result);
    return kAudioResultOk;
}

bool audioBytesFromFrames(int32_t format, int32_t channels, uint32_t frames, uint32_t* bytes) {
    const uint64_t p = frames;
    const uint64_t c = channels > 0 ? uint64_t(channels) : 0;
    // Rounds up to whole blocks, because a part of a block still takes a full one. 15 frames of
    // format 6 need 2 blocks, or 16 bytes a channel; converted back those are 28 frames, so the
    // round trip is not exact for block formats.
    auto blocks = [&](uint64_t framesPerBlock, uint64_t bytesPerBlock) {
        return (p + framesPerBlock - 1) / framesPerBlock * bytesPerBlock * c;
    };
    uint64_t result = 0;
    switch (format) {
    case 0:
        break;
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: {
        const uint64_t bits = format == 5 ? 32u : uint64_t(format) * 8u;
        result = (p * bits >> 3) * c;
        break;
    }
    case 6:
        result = blocks(14, 8);
        break;
    case 7:
        result = blocks(64, 36);
        break;
    case 8:
    case 9:
        result = blocks(28, 16);
        break;
    case 10:
    case 11:
    case 12:
    case 15:
        result = p;
        break;
    default:
        return false;
    }
    *bytes = uint32_t(result);
    return true;
}

// Takes no lock itself, so the caller must hold soundSetLock as setSoundSet does. The owner has to
// be written again before inserting because unlink clears it. A null set leaves the sound in no
// ring.
void AudioEngineSound::joinSoundSet(AudioEngineSoundSet* set) {
    groupNode.unlink();
    soundSet = set;
    if (set) {
        groupNode.owner = this;
        groupNode.insertBefore(&set->sounds);
    }
}

AudioEngineResult AudioEngineSound::setSoundSet(AudioEngineSound* handle, AudioEngineSoundSet* set) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // A null set stands for the system's root set, so a sound leaves a set by falling back to the
    // root; without a system it ends up in none.
    if (!set)
        set = sound->system ? sound->system->rootSoundSet : nullptr;
    {
        AudioLockScope scope(audioEngineGlobals().soundSetLock);
        sound->joinSoundSet(set);
    }
    if (set)
        set->activate();
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::getSoundSet(AudioEngineSound* handle, AudioEngineSoundSet** out) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!out)
        return kAudioResultInvalidParameter;
    *out = sound->soundSet;
    return kAudioResultOk;
}

// Deletes the sound after shutting off what could still read it. The refusals come first and
// change nothing, so a caller told kAudioResultNotReady can try again later. Once the releasing
// flag is set no step turns back, and the pointer is invalid when Ok returns.
AudioEngineResult AudioEngineSound::release(AudioEngineSound* sound) {
    void* object = nullptr;
    AudioEngineResult result = AudioEngineObject::validateHandle(sound, &object);
    if (result != kAudioResultOk)
        return result;
    // A seek the loader thread has yet to finish goes first: the loader holds the stream until then.
    if (sound->stream)
        while (static_cast<AudioSoundStream*>(sound->stream)->seekWaiting())
            AudioPlatform::sleep(2);
    // A sound still queued for its loader thread is the loader's until it is finished.
    if (sound->loadingState == 1)
        return kAudioResultNotReady;
    // A second release while the first runs (on another thread) finds the sound going already.
    if (sound->stateFlags & kSoundStateReleasing)
        return kAudioResultInvalidHandle;
    sound->stateFlags |= kSoundStateReleasing;
    // No voice may keep reading the samples once they are freed.
    if (sound->system)
        sound->system->stopSound(sound);
    // A child sound leaves its parent's slot (and playlist) before its samples go.
    if (sound->parent)
        setChildSound(sound->parent, sound->parentIndex, nullptr);
    // The stream leaves the stream ring (waiting out an update that runs) before its samples go.
    audioDelete(sound->stream);
    sound->stream = nullptr;
    audioDelete(sound);
    return kAudioResultOk;
}

// ---- child sounds and the playlist ----

AudioEngineResult AudioEngineSound::createChildSlots(int32_t count) {
    if (count <= 0)
        return kAudioResultInvalidParameter;
    // Slots start out null, which the rest of the code reads as empty. childCount is the number of
    // slots, while childrenSet counts the filled ones. The count is raised only once the array
    // exists, so loops over childCount do not meet a null array.
    children =
        static_cast<AudioEngineSound**>(VIREO_AUDIO_ALLOC(sizeof(AudioEngineSound*) * size_t(count), 0));
    if (!children)
        return kAudioResultOutOfMemory;
    std::memset(children, 0, sizeof(AudioEngineSound*) * size_t(count));
    childCount = count;
    childrenSet = 0;
    return kAudioResultOk;
}

void AudioEngineSound::releaseChildren() {
    for (int32_t i = 0; i < childCount; ++i) {
        AudioEngineSound* child = children[i];
        if (!child)
            continue;
        // The slot is cleared first, so the child's release does not come back into this sound.
        children[i] = nullptr;
        child->parent = nullptr;
        release(child);
    }
    childrenSet = 0;
    if (children)
        VIREO_AUDIO_FREE(children);
    children = nullptr;
    childCount = 0;
    if (playlist)
        VIREO_AUDIO_FREE(playlist);
    playlist = nullptr;
    playlistLength = 0;
}

AudioEngineResult AudioEngineSound::countChildSounds(AudioEngineSound* handle, int32_t* out) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!out)
        return kAudioResultInvalidParameter;
    *out = sound->childCount;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::getChildSound(AudioEngineSound* handle, int32_t index,
                                                  AudioEngineSound** out) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!out)
        return kAudioResultInvalidParameter;
    *out = nullptr;
    // An index out of range returns an error with out set to null, while an empty slot returns Ok
    // with null, so callers need to test both.
    if (index < 0 || index >= sound->childCount)
        return kAudioResultInvalidParameter;
    *out = sound->children[index];
    return kAudioResultOk;
}

namespace {

// Whether a child sound is of the playlist's kind: a stream among streams, a sample among samples, kept
// compressed or not as the parent is (74), and a sample that may be mixed in software (49).
AudioEngineResult playlistKindFits(uint32_t parentMode, const AudioEngineSound* child) {
    // The exclusive or leaves a bit set where the two modes differ, so a sample under a stream
    // parent, or a compressed sound under an uncompressed one, is refused.
    if ((child->mode ^ parentMode) & (kSoundModeStream | kSoundModeKeepCompressed))
        return kAudioResultChildMismatch;
    if (!(child->mode & kSoundModeStream) && !(child->mode & kSoundModeSoftware))
        return kAudioResultInvalidForMode;
    return kAudioResultOk;
}

// A stream's slots hold only the parts of its own file (74), each of a known length (25).
AudioEngineResult streamPartFits(const AudioEngineSound* stream, const AudioEngineSound* child) {
    if (!stream->stream)
        return kAudioResultOk;
    if (child->streamOwner != stream)
        return kAudioResultChildMismatch;
    return child->lengthFrames == kPcmLengthUnknown ? kAudioResultUnsupportedFormat : kAudioResultOk;
}

// Tells a stream that its playlist or the parts in its slots changed.
void streamFollowPlaylist(AudioEngineSound* sound) {
    if (sound->stream)
        static_cast<AudioSoundStream*>(sound->stream)->takePlaylist();
}

} // namespace

// playlistFrames steps through each child's data with the parent's frame size, so format and
// channel count must be equal, or the pointer could land inside a frame.
AudioEngineResult AudioEngineSound::playlistFits(const AudioEngineSound* child) const {
    if (AudioEngineResult kind = playlistKindFits(mode, child); kind != kAudioResultOk)
        return kind;
    if (child->format != format || child->channels != channels)
        return kAudioResultUnsupportedFormat;
    return kAudioResultOk;
}

// Finds the entry that holds a frame of the joined playlist; run receives the frames left in that
// entry. With entries of 100 and 50 frames, position 120 gives the second child's data at frame 20
// and a run of 30. An empty slot has length 0 and never matches, so its null child is not touched.
// Past the end the result is null with a run of 0.
const uint8_t* AudioEngineSound::playlistFrames(uint32_t position, uint32_t* run) const {
    uint32_t start = 0;
    for (int32_t i = 0; i < playlistLength; ++i) {
        const uint32_t length = playlist[i].length;
        if (position < start + length) {
            const AudioEngineSound* child = children[playlist[i].childIndex];
            *run = start + length - position;
            return static_cast<const uint8_t*>(child->data) + size_t(position - start) * frameBytes();
        }
        start += length;
    }
    *run = 0;
    return nullptr;
}

// Rereads the children's lengths into the entries, rebuilds the total and the loop, and moves
// voices playing this sound to the matching place. Its callers hold the DSP lock, as the mixer
// must not see a half-changed list. If the two scratch arrays cannot be had, the lengths are still
// updated but the voices are not moved.
void AudioEngineSound::refreshPlaylistLengths() {
    // The old layout, to find where each play stands in the new one.
    uint32_t* oldStarts =
        static_cast<uint32_t*>(VIREO_AUDIO_ALLOC(sizeof(uint32_t) * size_t(playlistLength), 0));
    uint32_t* oldLengths =
        static_cast<uint32_t*>(VIREO_AUDIO_ALLOC(sizeof(uint32_t) * size_t(playlistLength), 0));
    // Taken before the length changes, so that a loop over the whole sound goes on covering the
    // whole of it.
    const bool wholeLoop = loopStart == 0 && loopLength == lengthFrames;
    uint32_t total = 0;
    for (int32_t i = 0; i < playlistLength; ++i) {
        AudioPlaylistEntry& entry = playlist[i];
        if (oldStarts && oldLengths) {
            oldStarts[i] = total;
            oldLengths[i] = entry.length;
        }
        total += entry.length;
        const AudioEngineSound* child = children[entry.childIndex];
        entry.length = child ? child->lengthFrames : 0;
    }
    const uint32_t oldTotal = total;
    lengthFrames = 0;
    for (int32_t i = 0; i < playlistLength; ++i)
        lengthFrames += playlist[i].length;
    // A partial loop survives only if it still fits: start 50 and length 100 would end at 150 in a
    // list that shrank to 120 frames, so the loop falls back to the whole.
    if (wholeLoop || loopStart + loopLength > lengthFrames) {
        loopStart = 0;
        loopLength = lengthFrames;
    }
    if (oldStarts && oldLengths && system && system->softwareMixer && system->softwareMixer->voicePool) {
        AudioVoicePool* pool = system->softwareMixer->voicePool;
        for (int32_t v = 0; v < pool->count; ++v) {
            auto* voice = static_cast<SoftwareChannel*>(pool->voices[v]);
            if (voice->sourceSound != this)
                continue;
            // Say the lengths go from 100 and 50 to 80 and 50. Position 120 was 20 frames into the
            // second entry and becomes 80 + 20 = 100. Position 90 lies beyond the new first entry,
            // is held to 80 and so begins the second. A position at or past the old end goes to
            // the new end.
            uint32_t position = voice->sourceFrame();
            uint32_t moved = lengthFrames;
            uint32_t newStart = 0;
            for (int32_t i = 0; i < playlistLength && position < oldTotal; ++i) {
                if (position < oldStarts[i] + oldLengths[i]) {
                    moved = newStart + std::min(position - oldStarts[i], playlist[i].length);
                    break;
                }
                newStart += playlist[i].length;
            }
            voice->followPlaylist(moved);
        }
    }
    if (oldStarts)
        VIREO_AUDIO_FREE(oldStarts);
    if (oldLengths)
        VIREO_AUDIO_FREE(oldLengths);
}

AudioEngineResult AudioEngineSound::setChildSound(AudioEngineSound* handle, int32_t index,
                                                  AudioEngineSound* child) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (index < 0 || index >= sound->childCount)
        return kAudioResultInvalidParameter;
    if (child) {
        // A sound may not hold itself or one of its parents: the chain would never end.
        for (const AudioEngineSound* up = sound; up; up = up->parent)
            if (up == child)
                return kAudioResultInvalidParameter;
        if (child->parent)
            return kAudioResultAlreadyChild;
    }
    if (sound->parent && (sound->parent->mode & kSoundModeStream))
        return kAudioResultIsChild;
    if (child)
        if (AudioEngineResult fits = streamPartFits(sound, child); fits != kAudioResultOk)
            return fits;
    if (sound->playlist && child)
        if (AudioEngineResult fits = sound->playlistFits(child); fits != kAudioResultOk)
            return fits;
    {
        // The mixer reads the slots of a sound it plays under the DSP lock.
        AudioCriticalSection* lock = sound->system ? sound->system->dspLock : nullptr;
        AudioLockScope scope(lock);
        // The sound that was in the slot is detached but not released, so it belongs to the caller
        // again. Replacing takes one off childrenSet here and adds one below, which leaves the
        // count unchanged.
        if (AudioEngineSound* old = sound->children[index]) {
            old->parent = nullptr;
            old->parentIndex = 0;
            --sound->childrenSet;
        }
        sound->children[index] = child;
        if (child) {
            child->parent = sound;
            child->parentIndex = index;
            ++sound->childrenSet;
        }
        if (sound->playlist)
            sound->refreshPlaylistLengths();
    }
    // A stream takes its changed list under its update lock, which comes before the DSP lock.
    streamFollowPlaylist(sound);
    return kAudioResultOk;
}

// Entries are slot numbers and may repeat, so 0, 1, 0 lists slot 0 twice. An empty slot is allowed
// and counts as 0 frames until setChildSound fills it. A count of 0 removes the list and leaves a
// length of 0 frames. The sound is stopped before the entries are checked, so a refused call may
// have stopped it too.
AudioEngineResult AudioEngineSound::setPlaylist(AudioEngineSound* handle, const int32_t* indexes,
                                                int32_t count) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (sound->childCount == 0)
        return kAudioResultNoChildSounds;
    if (count < 0 || (!indexes && count > 0))
        return kAudioResultInvalidParameter;
    if (sound->system)
        sound->system->stopSound(sound);
    // Every entry is checked before the old list goes; the first child sound fixes the format.
    const AudioEngineSound* first = nullptr;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t slot = indexes ? indexes[i] : i;
        if (slot < 0 || slot >= sound->childCount)
            return kAudioResultInvalidParameter;
        const AudioEngineSound* child = sound->children[slot];
        if (!child)
            continue;
        if (AudioEngineResult kind = playlistKindFits(sound->mode, child); kind != kAudioResultOk)
            return kind;
        if (AudioEngineResult fits = streamPartFits(sound, child); fits != kAudioResultOk)
            return fits;
        if (!first)
            first = child;
        else if (child->format != first->format || child->channels != first->channels)
            return kAudioResultUnsupportedFormat;
    }
    AudioPlaylistEntry* entries = nullptr;
    // Allocated before the lock is taken, so running out of memory leaves the old list in use. The
    // lengths start at 0 and are filled in by refreshPlaylistLengths.
    if (count > 0) {
        entries = static_cast<AudioPlaylistEntry*>(
            VIREO_AUDIO_ALLOC(sizeof(AudioPlaylistEntry) * size_t(count), 0));
        if (!entries)
            return kAudioResultOutOfMemory;
        for (int32_t i = 0; i < count; ++i)
            entries[i] = {indexes ? indexes[i] : i, 0};
    }
    {
        AudioCriticalSection* lock = sound->system ? sound->system->dspLock : nullptr;
        AudioLockScope scope(lock);
        if (sound->playlist)
            VIREO_AUDIO_FREE(sound->playlist);
        sound->playlist = entries;
        sound->playlistLength = count;
        // The parent takes over the format of the first child, because frameBytes works from the
        // parent's. With empty slots only, the old format stays and setChildSound checks later
        // children against it.
        if (first) {
            sound->format = first->format;
            sound->channels = first->channels;
        }
        sound->refreshPlaylistLengths();
        sound->loopStart = 0;
        sound->loopLength = sound->lengthFrames;
    }
    streamFollowPlaylist(sound);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::lockData(AudioEngineSound* handle, uint32_t offset, uint32_t length,
                                             void** pointer1, void** pointer2, uint32_t* length1,
                                             uint32_t* length2) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    return sound->lockSamples(offset, length, pointer1, pointer2, length1, length2);
}

AudioEngineResult AudioEngineSound::unlockData(AudioEngineSound* handle, void* pointer1, void* pointer2,
                                               uint32_t length1, uint32_t length2) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    return sound->unlockSamples(pointer1, pointer2, length1, length2);
}

AudioEngineResult AudioEngineSound::getPlaybackDefaults(AudioEngineSound* handle, float* frequency,
                                                        float* volume, float* pan, int32_t* priority) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (frequency)
        *frequency = sound->defaultFrequency;
    if (volume)
        *volume = sound->defaultVolume;
    if (pan)
        *pan = sound->defaultPan;
    if (priority)
        *priority = sound->defaultPriority;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::setPlaybackDefaults(AudioEngineSound* handle, float frequency,
                                                        float volume, float pan, int32_t priority) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // NaN has to be refused here, since it compares false with both limits and would pass through
    // the clamps below. A priority outside 0 to 256 is an error, while volume and pan are pulled
    // into range: a pan of 1.5 becomes 1.
    if (priority < 0 || priority > 256 || !audioIsFinite(frequency) || !audioIsFinite(volume) ||
        !audioIsFinite(pan))
        return kAudioResultInvalidParameter;
    sound->defaultFrequency = frequency;
    sound->defaultVolume = volume < 0.0f ? 0.0f : (volume > kMaxVolume ? kMaxVolume : volume);
    sound->defaultPan = pan < -1.0f ? -1.0f : (pan > 1.0f ? 1.0f : pan);
    sound->defaultPriority = priority;
    return kAudioResultOk;
}

namespace {
// The length of a stream whose codec does not know it, in every unit.
constexpr uint32_t kStreamLengthUnknown = 0xFFFFFFFF;
} // namespace

// The length is kept in frames: 66150 of them at 44100 Hz are 1500 ms. For a stream of unknown
// length 0xFFFFFFFF is passed on in bytes and milliseconds too, instead of being converted into a
// number that looks real. A plain sample's byte length is its stored size, which for compressed
// data is the compressed size.
AudioEngineResult AudioEngineSound::getLength(AudioEngineSound* handle, uint32_t* length, uint32_t unit) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!length)
        return kAudioResultInvalidParameter;
    switch (unit) {
    case kPositionUnitSamples:
        *length = sound->lengthFrames;
        return kAudioResultOk;
    case kPositionUnitBytes:
        // A playlist's parent and a stream hold no samples: their bytes are those of the frames they play.
        if (sound->lengthFrames == kStreamLengthUnknown && sound->stream)
            *length = kStreamLengthUnknown;
        else if (sound->playlist || sound->stream)
            audioBytesFromFrames(sound->format, sound->channels, sound->lengthFrames, length);
        else
            *length = sound->dataBytes;
        return kAudioResultOk;
    case kPositionUnitMilliseconds:
        if (sound->lengthFrames == kStreamLengthUnknown && sound->stream)
            *length = kStreamLengthUnknown;
        else
            *length = uint32_t(uint64_t(sound->lengthFrames) * 1000u / uint64_t(sound->defaultFrequency));
        return kAudioResultOk;
    case kLengthUnitPlaylistEntries:
        *length = uint32_t(sound->playlistLength);
        return kAudioResultOk;
    default:
        return kAudioResultUnsupportedFormat;
    }
}

AudioEngineResult AudioEngineSound::describeFormat(AudioEngineSound* handle, int32_t* type,
                                                   int32_t* sampleFormat, int32_t* channelCount,
                                                   int32_t* bits) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (type)
        *type = 0;
    if (sampleFormat)
        *sampleFormat = sound->format;
    if (channelCount)
        *channelCount = sound->channels;
    if (bits)
        *bits = audioSampleFormatBits(sound->format);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::setMode(AudioEngineSound* handle, uint32_t newMode) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // Only these bits are taken from the caller. Others, such as the stream, keep-compressed and
    // software bits, stay as they are whatever newMode says, because the rest of the code relies
    // on them to tell what the sound holds.
    const uint32_t changeable = kSoundModeLoopOff | kSoundModeLoopNormal | kSoundModeLoopBidirectional |
                                kSoundMode2d | kSoundMode3d | kSoundModeHeadRelative |
                                kSoundModeAttenuationBits;
    if ((newMode & kSoundModeLoopNormal) || (newMode & kSoundModeLoopBidirectional))
        newMode &= ~kSoundModeLoopOff;
    if (newMode & kSoundMode3d)
        newMode &= ~kSoundMode2d;
    sound->mode = (sound->mode & ~changeable) | (newMode & changeable);
    if (!(sound->mode & (kSoundMode2d | kSoundMode3d)))
        sound->mode |= kSoundMode2d;
    // A stream turns its codec at its end from now on (or plays to it), its play included.
    if (sound->stream)
        static_cast<AudioSoundStream*>(sound->stream)->followLoopMode(newMode);
    sound->loopChanged();
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::getMode(AudioEngineSound* handle, uint32_t* outMode) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!outMode)
        return kAudioResultInvalidParameter;
    *outMode = sound->mode;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::setLoopPoints(AudioEngineSound* handle, uint32_t start, uint32_t end) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // end is the last frame of the loop, not the one after it: 100 to 199 gives a length of 100.
    // In a sound of 200 frames 199 is the highest end accepted, and the shortest loop has 2
    // frames.
    if (start >= end || end >= sound->lengthFrames)
        return kAudioResultInvalidParameter;
    sound->loopStart = start;
    sound->loopLength = end - start + 1;
    sound->loopChanged();
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::setLoopRepeat(AudioEngineSound* handle, int32_t count) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (count < -1)
        return kAudioResultInvalidParameter;
    sound->loopCount = count;
    // The stream is handed the number as well, so a change reaches one that is already set up.
    if (sound->stream)
        static_cast<AudioSoundStream*>(sound->stream)->setLoopsLeft(count);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::getLoopRepeat(AudioEngineSound* handle, int32_t* count) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    if (!count)
        return kAudioResultInvalidParameter;
    *count = sound->loopCount;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::setDistanceRange(AudioEngineSound* handle, float minimum, float maximum) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    // The finite checks are needed because NaN would slip through both comparisons. Equal
    // distances are accepted.
    if (!audioIsFinite(minimum) || !audioIsFinite(maximum) || minimum < 0.0f || minimum > maximum)
        return kAudioResultInvalidParameter;
    sound->minDistance = minimum;
    sound->maxDistance = maximum;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::setUserData(AudioEngineSound* handle, void* value) {
    AudioEngineSound* sound = nullptr;
    AudioEngineResult result = audioSoundValidateReady(handle, &sound);
    if (result != kAudioResultOk)
        return result;
    sound->userData = value;
    return kAudioResultOk;
}

// Needs no ready sound, so the value can be read while the sound is still loading, whereas
// setUserData refuses such a sound.
AudioEngineResult AudioEngineSound::getUserData(AudioEngineSound* handle, void** value) {
    void* object = nullptr;
    AudioEngineResult result = AudioEngineObject::validateHandle(handle, &object);
    if (result != kAudioResultOk)
        return result;
    if (!value)
        return kAudioResultInvalidParameter;
    *value = handle->userData;
    return kAudioResultOk;
}

} // namespace vireo
