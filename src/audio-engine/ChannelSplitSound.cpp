/*
 * Keeps a many-channel sound as one mono child per channel and shows their data to callers as a
 * single interleaved stream. create builds the parent, takes a reference on the shared interleave
 * buffer and makes the children; release undoes this in reverse. lock gathers a range from the
 * children into the buffer and unlock scatters the buffer back, with a process-wide lock held in
 * between, so a successful lock on a sound with children needs its unlock before another split
 * sound can be locked. Setters pass on to the children only what was accepted for the parent.
 */
#include "audio-engine/ChannelSplitSound.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineMemory.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace vireo {

namespace {

// The interleave buffer every split sound shares (made by the first, freed by the last), and the
// sample-data lock held from a lock to its unlock, since all of them write into that one buffer.
struct SplitShared {
    // Guards only the taking and dropping of the buffer, so creating or releasing a sound does not
    // wait for a range locked elsewhere.
    std::mutex bufferLock;
    // Locked in one call and unlocked in another, so no scope guard fits; a std::mutex must be
    // unlocked by the thread that locked it, which ties lock and unlock to one thread.
    std::mutex sampleDataLock;
    SharedScratchBuffer buffer;
};

SplitShared& splitShared() {
    static SplitShared shared;
    return shared;
}

uint8_t* splitTakeBuffer() {
    SplitShared& shared = splitShared();
    std::lock_guard<std::mutex> guard(shared.bufferLock);
    auto* buffer =
        static_cast<uint8_t*>(shared.buffer.acquire(kChannelSplitInterleaveBytes, __FILE__, __LINE__));
    // A use without a buffer is given back at once: the sound fails and never releases it.
    if (!buffer)
        shared.buffer.release(__FILE__, __LINE__);
    return buffer;
}

void splitDropBuffer() {
    SplitShared& shared = splitShared();
    std::lock_guard<std::mutex> guard(shared.bufferLock);
    shared.buffer.release(__FILE__, __LINE__);
}

// A single-channel child of frames frames, its data zeroed.
AudioEngineSound* splitMakeChild(AudioEngineSystem* system, int32_t format, float frequency, uint32_t frames,
                                 uint32_t soundMode) {
    auto* child = VIREO_AUDIO_NEW(AudioEngineSound);
    if (!child)
        return nullptr;
    uint64_t bytes = 0;
    audioFramesToBytes(format, frames, 1, &bytes);
    // PCM and float children go through the ordinary sample setup; the other formats are filled in
    // by hand below, with a size that must fit a signed 32-bit count.
    if (format >= kSampleFormatPcm8 && format <= kSampleFormatFloat) {
        if (child->initializeSample(system, soundMode, format, 1, frequency, nullptr, uint32_t(bytes)) ==
            kAudioResultOk)
            return child;
    } else if (bytes > 0 && bytes <= 0x7FFFFFFF && (child->data = VIREO_AUDIO_ALLOC(bytes, 0x2))) {
        // Block formats keep their bytes as they are; only the split sound's lock reads them.
        child->system = system;
        child->format = format;
        child->channels = 1;
        child->defaultFrequency = frequency;
        child->lengthFrames = frames;
        child->dataBytes = uint32_t(bytes);
        child->loopLength = frames;
        return child;
    }
    audioDelete(child);
    return nullptr;
}

// Copies between one child's bytes and its channel of the interleaved buffer: count units of unit
// bytes, channel position index of stride children.
void splitCopy(uint8_t* interleaved, uint8_t* child, uint32_t units, uint32_t unit, int32_t index,
               int32_t stride, bool toChild) {
    for (uint32_t k = 0; k < units; ++k) {
        // With 6 children and 2-byte units, unit 2 of child 1 sits at byte (2 * 6 + 1) * 2 = 26 of
        // the buffer and at byte 4 of the child.
        uint8_t* slot = interleaved + (size_t(k) * size_t(stride) + size_t(index)) * unit;
        uint8_t* own = child + size_t(k) * unit;
        if (toChild)
            std::memcpy(own, slot, unit);
        else
            std::memcpy(slot, own, unit);
    }
}

} // namespace

bool ChannelSplitSound::interleaveUnit(int32_t format, int32_t children, uint32_t* unit) {
    switch (format) {
    case kSampleFormatPcm8:
    case kSampleFormatCompressed10:
        *unit = 1;
        return true;
    case kSampleFormatPcm16:
    case kSampleFormatAdpcm14:
        *unit = 2;
        return true;
    case kSampleFormatPcm24:
        *unit = 3;
        return true;
    case kSampleFormatPcm32:
    case kSampleFormatFloat:
        *unit = 4;
        return true;
    case kSampleFormatImaAdpcm:
        // Two channels interleave in 32-bit words, as a stereo block does; more in whole blocks.
        *unit = children == 2 ? 4 : 36;
        // With two children, each 36-byte block of a child is therefore dealt out as nine separate
        // 4-byte pieces.
        return true;
    case kSampleFormatAdpcm28:
    case kSampleFormatAdpcm28B:
        *unit = 16;
        return true;
    default:
        return false;
    }
}

AudioEngineResult ChannelSplitSound::create(AudioEngineSystem* system, int32_t format, int32_t channels,
                                            float frequency, uint32_t frames, uint32_t soundMode,
                                            ChannelSplitSound** out) {
    // The checks come before out is written, so a refused argument leaves the caller's pointer as
    // it was, while later failures leave it null.
    if (!out || channels < 1 || channels > kChannelSplitMaxChildren || frames == 0)
        return kAudioResultInvalidParameter;
    *out = nullptr;
    uint32_t unit = 0;
    if (!interleaveUnit(format, channels, &unit))
        return kAudioResultUnsupportedFormat;
    auto* sound = VIREO_AUDIO_NEW(ChannelSplitSound);
    if (!sound)
        return kAudioResultOutOfMemory;
    sound->system = system;
    sound->format = format;
    sound->channels = channels;
    sound->defaultFrequency = frequency;
    sound->lengthFrames = frames;
    sound->loopLength = frames;
    sound->mode = soundMode | kSoundModeSoftware;
    sound->interleaveBuffer = splitTakeBuffer();
    AudioEngineResult result = sound->interleaveBuffer ? kAudioResultOk : kAudioResultOutOfMemory;
    // childCount grows only after a child exists, so a failure at the fifth child leaves 4 and
    // release frees just those. Without a buffer the loop makes none.
    for (int32_t i = 0; i < channels && result == kAudioResultOk; ++i) {
        sound->children[i] = splitMakeChild(system, format, frequency, frames, soundMode);
        if (!sound->children[i])
            result = kAudioResultOutOfMemory;
        else
            sound->childCount = i + 1;
    }
    if (result != kAudioResultOk) {
        release(sound);
        return result;
    }
    *out = sound;
    return kAudioResultOk;
}

AudioEngineResult ChannelSplitSound::release(ChannelSplitSound* sound) {
    if (!sound)
        return kAudioResultInvalidHandle;
    // Asked before anything is freed, so a refused release leaves the sound whole and can be tried
    // again.
    if (AudioEngineResult busy = sound->busyResult(); busy != kAudioResultOk)
        return busy;
    for (int32_t i = 0; i < sound->childCount; ++i) {
        AudioEngineSound::release(sound->children[i]);
        sound->children[i] = nullptr;
    }
    sound->childCount = 0;
    if (sound->interleaveBuffer)
        splitDropBuffer();
    sound->interleaveBuffer = nullptr;
    return AudioEngineSound::release(sound);
}

AudioEngineResult ChannelSplitSound::busyResult() const {
    if (stateFlags & kSoundStateSplitBusyA)
        return kAudioResultSoundBusyA;
    if (stateFlags & kSoundStateSplitBusyB)
        return kAudioResultSoundBusyB;
    return kAudioResultOk;
}

AudioEngineResult ChannelSplitSound::lock(uint32_t offset, uint32_t length, void** pointer1, void** pointer2,
                                          uint32_t* length1, uint32_t* length2) {
    if (!pointer1 || !length1)
        return kAudioResultInvalidParameter;
    if (childCount == 0)
        return AudioEngineSound::lockData(this, offset, length, pointer1, pointer2, length1, length2);
    if (mode & kSoundModeKeepCompressed)
        return kAudioResultUnsupportedFormat;
    uint32_t unit = 0;
    uint64_t total = 0;
    if (!interleaveUnit(format, childCount, &unit) ||
        !audioFramesToBytes(format, lengthFrames, channels, &total))
        return kAudioResultUnsupportedFormat;
    if (offset >= total)
        return kAudioResultInvalidParameter;
    // With 48000 bytes of data, offset 40000 and length 20000, the caller gets 8000; from offset 0
    // it would get at most 16384 and must lock again for the rest.
    length = uint32_t(std::min<uint64_t>({length, total - offset, kChannelSplitInterleaveBytes}));
    // Everything that can refuse the call lies above, so an error return from here down does not
    // occur and none leaves the lock held, even when a child cannot be read.
    splitShared().sampleDataLock.lock();
    *pointer1 = interleaveBuffer;
    *length1 = length;
    if (pointer2)
        *pointer2 = nullptr;
    if (length2)
        *length2 = 0;
    // unlock works from these stored values, not from the lengths it is passed, so the same range
    // of every child is written back.
    lockedLength = length;
    lockedOffset = offset;
    const uint32_t count = uint32_t(childCount);
    for (int32_t i = 0; i < childCount; ++i) {
        void* data = nullptr;
        uint32_t got = 0;
        uint8_t* slotBase = interleaveBuffer;
        // Each child holds 1/count of the range: for 6 children, offset 1200 and length 2400
        // become 200 and 400. The divisions round down, so offset and length line up with the
        // channels only as multiples of count * unit.
        if (AudioEngineSound::lockData(children[i], offset / count, length / count, &data, nullptr, &got,
                                       nullptr) != kAudioResultOk) {
            // An unreadable child leaves its channel silent.
            uint8_t zeros[36] = {};
            // 36 bytes is the largest unit interleaveUnit gives, so zeros covers each format. The
            // buffer is shared and may still hold another sound's data, hence the explicit
            // clearing.
            for (uint32_t k = 0; k < length / count / unit; ++k)
                std::memcpy(slotBase + (size_t(k) * count + size_t(i)) * unit, zeros, unit);
            continue;
        }
        splitCopy(interleaveBuffer, static_cast<uint8_t*>(data), got / unit, unit, i, childCount, false);
        AudioEngineSound::unlockData(children[i], data, nullptr, got, 0);
    }
    return kAudioResultOk;
}

AudioEngineResult ChannelSplitSound::unlock(void* pointer1, void* pointer2, uint32_t length1,
                                            uint32_t length2) {
    if (!pointer1 || !length1)
        return kAudioResultInvalidParameter;
    if (childCount == 0)
        return AudioEngineSound::unlockData(this, pointer1, pointer2, length1, length2);
    uint32_t unit = 0;
    // Even this early way out has to let the shared lock go, or the next lock of a split sound
    // would wait forever.
    if (!interleaveUnit(format, childCount, &unit)) {
        splitShared().sampleDataLock.unlock();
        return kAudioResultUnsupportedFormat;
    }
    const uint32_t count = uint32_t(childCount);
    for (int32_t i = 0; i < childCount; ++i) {
        void* data = nullptr;
        uint32_t got = 0;
        // A child that cannot be locked is skipped and keeps its old data; the others are still
        // written.
        if (AudioEngineSound::lockData(children[i], lockedOffset / count, lockedLength / count, &data,
                                       nullptr, &got, nullptr) != kAudioResultOk)
            continue;
        splitCopy(interleaveBuffer, static_cast<uint8_t*>(data), got / unit, unit, i, childCount, true);
        AudioEngineSound::unlockData(children[i], data, nullptr, got, 0);
    }
    splitShared().sampleDataLock.unlock();
    return kAudioResultOk;
}

AudioEngineResult ChannelSplitSound::setMode(uint32_t soundMode) {
    AudioEngineResult result = AudioEngineSound::setMode(this, soundMode);
    if (result == kAudioResultOk)
        for (int32_t i = 0; i < childCount; ++i)
            AudioEngineSound::setMode(children[i], soundMode);
    return result;
}

AudioEngineResult ChannelSplitSound::setPlaybackDefaults(float frequency, float volume, float pan,
                                                         int32_t priority) {
    AudioEngineResult result = AudioEngineSound::setPlaybackDefaults(this, frequency, volume, pan, priority);
    if (result == kAudioResultOk)
        for (int32_t i = 0; i < childCount; ++i)
            AudioEngineSound::setPlaybackDefaults(children[i], frequency, volume, pan, priority);
    return result;
}

AudioEngineResult ChannelSplitSound::set3dDistances(float minimum, float maximum) {
    AudioEngineResult result = AudioEngineSound::setDistanceRange(this, minimum, maximum);
    if (result == kAudioResultOk)
        for (int32_t i = 0; i < childCount; ++i)
            AudioEngineSound::setDistanceRange(children[i], minimum, maximum);
    return result;
}

// Frame numbers need no conversion for the children: each is made with the parent's length in
// frames.
AudioEngineResult ChannelSplitSound::setLoopPoints(uint32_t start, uint32_t end) {
    AudioEngineResult result = AudioEngineSound::setLoopPoints(this, start, end);
    if (result == kAudioResultOk)
        for (int32_t i = 0; i < childCount; ++i)
            AudioEngineSound::setLoopPoints(children[i], start, end);
    return result;
}

// Sets the fields directly, with its own range check in place of a base call: -1 is the lowest
// count taken.
AudioEngineResult ChannelSplitSound::setLoopCount(int32_t count) {
    if (count < -1)
        return kAudioResultInvalidParameter;
    loopCount = count;
    for (int32_t i = 0; i < childCount; ++i)
        children[i]->loopCount = count;
    return kAudioResultOk;
}

} // namespace vireo
