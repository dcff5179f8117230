/*
 * Keeps a PCM sample in guarded storage and overwrites the few frames after its loop end with
 * copies of what the loop plays next. Creation fills the fields and then goes through setMode,
 * which leads to updatePadding; new loop points, unlocking and loopChanged end there too. The
 * shared state is padOffset with paddingSave: while padOffset is not negative, the bytes at that
 * offset are copies and the sample's own sit in paddingSave. So lock restores them before it hands
 * out a range that reaches them, and unlock pads again.
 */
#include "audio-engine/SampleSound.h"

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioCodecUnitPool.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioUsage.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// A background load of the sound is queued or running.
constexpr int32_t kSampleLoadingInBackground = 1;
// Pause between two looks at loadingState while release waits.
constexpr uint32_t kSampleReleaseWaitMs = 2;
// Frames of PCM the padding holds.
constexpr uint32_t kSamplePaddingFrames = 4;

// A range test is enough because the PCM formats have consecutive values with float as the last.
bool samplePcmFormat(int32_t format) {
    return format >= kSampleFormatPcm8 && format <= kSampleFormatFloat;
}

} // namespace

bool SampleSound::paddingBytes(int32_t format, int32_t channels, uint32_t* bytes) {
    // Four frames: of PCM as they are, one block of the block formats, 4 bytes of the compressed ones.
    uint64_t size = 0;
    // On failure the out value is left as it was, so callers must test the result before using it.
    if (!audioFramesToBytes(format, kSamplePaddingFrames, channels, &size))
        return false;
    *bytes = uint32_t(size);
    return true;
}

// Gives 0 without storage, which updatePadding takes as nothing to pad. With 16-bit stereo a frame
// is 4 bytes, so four frames make 16 bytes if the guard is that large.
uint32_t SampleSound::paddingSize() const {
    uint32_t bytes = 0;
    if (!paddingBytes(format, channels, &bytes) || !storage)
        return 0;
    // Never more than the guard the storage keeps after the data.
    return std::min(bytes, storage->guardBytes);
}

AudioEngineResult SampleSound::create(AudioEngineSystem* system, int32_t format, int32_t channels,
                                      float frequency, uint32_t frames, uint32_t soundMode,
                                      SampleSound** out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = nullptr;
    if (channels < 1 || channels > kChannelSplitMaxChildren)
        return kAudioResultInvalidParameter;
    if (!samplePcmFormat(format))
        return kAudioResultUnsupportedFormat;
    WaveFormat description{};
    description.format = format;
    description.channels = channels;
    // The storage description takes whole hertz; the fraction survives only in defaultFrequency
    // below.
    description.frequency = int32_t(frequency);
    description.lengthPcm = frames;
    AudioSampleStorage* storage = nullptr;
    AudioEngineResult result = audioOutputCreateSample(0, &description, &storage);
    if (result != kAudioResultOk)
        return result;
    auto* sound = VIREO_AUDIO_NEW(SampleSound);
    if (!sound) {
        // Nothing owns the storage until it is assigned to the sound, so this path has to free it
        // by hand.
        audioOutputFreeSample(storage);
        return kAudioResultOutOfMemory;
    }
    sound->system = system;
    sound->storage = storage;
    sound->paddingSave = storage->guard;
    sound->setData(storage->data);
    sound->dataBytes = storage->byteLength;
    std::memset(storage->data, 0, storage->byteLength);
    // Format, channels, length and loop must be in place before setMode, because updatePadding
    // works out its offsets from them. With the loop covering the whole sample, the padding starts
    // at the end of the data and lies in the guard.
    sound->format = format;
    sound->channels = channels;
    sound->defaultFrequency = frequency;
    sound->lengthFrames = frames;
    sound->loopStart = 0;
    sound->loopLength = frames;
    sound->mode = kSoundModeLoopOff | kSoundMode2d | kSoundModeSoftware;
    result = sound->setMode(soundMode);
    if (result != kAudioResultOk) {
        release(sound);
        return result;
    }
    *out = sound;
    return kAudioResultOk;
}

// After release the storage is already null and this returns at once. Otherwise the pointers into
// the storage are cleared before it is freed, so the base destructor, which runs next, finds no
// stale data pointer.
SampleSound::~SampleSound() {
    if (!storage)
        return;
    data = nullptr;
    paddingSave = nullptr;
    audioOutputFreeSample(storage);
    storage = nullptr;
}

// Formats without plain PCM frames go to the base allocator and get no guarded storage here, so
// they are never padded.
AudioEngineResult SampleSound::allocateSamples(uint32_t bytes) {
    const uint32_t frame = frameBytes();
    if (!samplePcmFormat(format) || frame == 0)
        return AudioEngineSound::allocateSamples(bytes);
    WaveFormat description{};
    description.format = format;
    description.channels = channels;
    description.frequency = int32_t(defaultFrequency);
    // The division rounds down: 10 bytes of 4-byte frames ask for 2 frames. The byteLength test
    // below turns a storage smaller than the request into an error instead of a short buffer.
    description.lengthPcm = bytes / frame;
    AudioSampleStorage* made = nullptr;
    AudioEngineResult result = audioOutputCreateSample(0, &description, &made);
    if (result != kAudioResultOk)
        return result;
    if (made->byteLength < bytes) {
        audioOutputFreeSample(made);
        return kAudioResultOutOfMemory;
    }
    storage = made;
    paddingSave = made->guard;
    // The new memory holds no padding yet; an old offset would make restorePadding write saved
    // bytes of the previous data into it.
    padOffset = -1;
    data = made->data;
    return kAudioResultOk;
}

AudioEngineResult SampleSound::lockSamples(uint32_t offset, uint32_t length, void** pointer1, void** pointer2,
                                           uint32_t* length1, uint32_t* length2) {
    return lock(offset, length, pointer1, pointer2, length1, length2);
}

AudioEngineResult SampleSound::unlockSamples(void* pointer1, void* pointer2, uint32_t length1,
                                             uint32_t length2) {
    return unlock(pointer1, pointer2, length1, length2);
}

void SampleSound::loopChanged() {
    AudioLockScope scope(system ? system->dspLock : nullptr);
    updatePadding();
}

AudioEngineResult SampleSound::release(SampleSound* sound) {
    if (!sound)
        return kAudioResultInvalidHandle;
    // Checked before anything is touched, so a busy sound comes back whole and can be released
    // later.
    if (AudioEngineResult busy = sound->busyResult(); busy != kAudioResultOk)
        return busy;
    // Blocks the caller until the background load ends, since the storage must not go while a load
    // may still write to it.
    while (sound->loadingState == kSampleLoadingInBackground)
        AudioPlatform::sleep(kSampleReleaseWaitMs);
    // The data belongs to the storage, which goes first.
    sound->data = nullptr;
    // The saved bytes are dropped, not copied back, because the data they belong to is freed next.
    sound->paddingSave = nullptr;
    sound->padOffset = -1;
    audioOutputFreeSample(sound->storage);
    sound->storage = nullptr;
    return ChannelSplitSound::release(sound);
}

// Calling it twice is harmless, since the first call resets padOffset. The format, channel count
// and guard must not change while padding is in place, or paddingSize would differ from the number
// of bytes saved.
AudioEngineResult SampleSound::restorePadding() {
    uint32_t bytes = 0;
    if (!paddingBytes(format, channels, &bytes))
        return kAudioResultUnsupportedFormat;
    if (padOffset >= 0 && data && paddingSave)
        std::memcpy(static_cast<uint8_t*>(data) + padOffset, paddingSave, paddingSize());
    padOffset = -1;
    return kAudioResultOk;
}

AudioEngineResult SampleSound::updatePadding() {
    if (!samplePcmFormat(format) || !paddingSave || !data)
        return kAudioResultOk;
    // Whatever was padded before goes back first, so the saved bytes are always the sample's own.
    AudioEngineResult result = restorePadding();
    if (result != kAudioResultOk)
        return result;
    const uint32_t p = paddingSize();
    const uint32_t frame = frameBytes();
    // The bidirectional flag wins when both loop flags are set.
    const bool bounces = (mode & kSoundModeLoopBidirectional) != 0;
    const bool loops = bounces || (mode & kSoundModeLoopNormal);
    if (!loops || p == 0 || frame == 0 || loopLength == 0)
        return kAudioResultOk;
    // Summed in 64 bits so that large loop points cannot wrap round and pass the range check. From
    // here on each early return leaves the sample unpadded, as the old padding is already
    // restored.
    const uint64_t loopEnd = uint64_t(loopStart) + loopLength;
    if (loopEnd > lengthFrames || loopEnd * frame > dataBytes)
        return kAudioResultOk;
    if (keepsFramesAfterLoop && loopEnd < lengthFrames)
        return kAudioResultOk;
    auto* bytes = static_cast<uint8_t*>(data);
    const size_t end = size_t(loopEnd) * frame;
    // Saving must come before the copy loop. The range may run past dataBytes, but p is at most
    // the guard size, so it stays inside the storage.
    std::memcpy(paddingSave, bytes + end, p);
    padOffset = int64_t(end);
    // A bidirectional loop runs back from its end (the end frame first); a normal one goes on at its start.
    for (uint32_t k = 0; k < p / frame; ++k) {
        // For a loop of frames 10 to 12 the end is 13: a normal loop writes 10, 11, 12, 10 and a
        // bidirectional one 12, 11, 10, 10, held at the loop start. The sources all lie before the
        // end, so no copy reads padding just written.
        const int64_t back = std::max<int64_t>(int64_t(loopEnd) - 1 - int64_t(k), int64_t(loopStart));
        const uint64_t from = bounces ? uint64_t(back) : uint64_t(loopStart) + k % loopLength;
        std::memcpy(bytes + end + size_t(k) * frame, bytes + size_t(from) * frame, frame);
    }
    return kAudioResultOk;
}

AudioEngineResult SampleSound::setMode(uint32_t soundMode) {
    // The base goes first because updatePadding reads the new mode bits; if it refuses, the
    // present padding stays.
    AudioEngineResult result = ChannelSplitSound::setMode(soundMode);
    return result == kAudioResultOk ? updatePadding() : result;
}

AudioEngineResult SampleSound::setLoopPoints(uint32_t start, uint32_t end) {
    AudioEngineResult result = ChannelSplitSound::setLoopPoints(start, end);
    return result == kAudioResultOk ? updatePadding() : result;
}

AudioEngineResult SampleSound::lock(uint32_t offset, uint32_t length, void** pointer1, void** pointer2,
                                    uint32_t* length1, uint32_t* length2) {
    auto clear = [&] {
        if (pointer1)
            *pointer1 = nullptr;
        if (pointer2)
            *pointer2 = nullptr;
        if (length1)
            *length1 = 0;
        if (length2)
            *length2 = 0;
    };
    clear();
    if (!data)
        return kAudioResultNoSampleMemory;
    // Offset and length are checked apart, as their sum may pass the end and wrap. Because length
    // is at most dataBytes, the wrapped part cannot overlap the first.
    if (!pointer1 || !length1 || offset >= dataBytes || length > dataBytes)
        return kAudioResultInvalidParameter;
    // With 100 data bytes, offset 90 and length 30, the first part is 10 bytes and the second 20
    // bytes from the start.
    const uint32_t first = std::min(length, dataBytes - offset);
    const uint32_t second = length - first;
    // The padding goes back when either part of the range reaches into it.
    if (padOffset >= 0) {
        const uint64_t padStart = uint64_t(padOffset);
        const uint64_t padEnd = padStart + paddingSize();
        const bool firstTouches = offset < padEnd && uint64_t(offset) + first > padStart;
        // The second part begins at byte 0, so only its length matters. Padding that starts at
        // dataBytes lies in the guard and meets neither test.
        const bool secondTouches = second > 0 && padStart < second;
        if (firstTouches || secondTouches)
            restorePadding();
    }
    *pointer1 = static_cast<uint8_t*>(data) + offset;
    *length1 = first;
    if (pointer2)
        *pointer2 = second ? data : nullptr;
    if (length2)
        *length2 = second;
    return kAudioResultOk;
}

// The arguments are not needed: the padding is rebuilt whole from the present data, even if lock
// had left it in place.
AudioEngineResult SampleSound::unlock(void*, void*, uint32_t, uint32_t) {
    return data ? updatePadding() : kAudioResultNoSampleMemory;
}

AudioEngineResult SampleSound::reportMemory(AudioMemoryUsage* report) const {
    // The base counts its own record and the data plus 16; the rest of this record, the guards on both
    // sides of the data and a save area kept apart from the storage are added here.
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategorySound,
                          uint32_t(sizeof(SampleSound) - sizeof(AudioEngineSound)));
    if (storage) {
        if (data)
            AudioMemoryUsage::add(report, 0, kAudioMemoryCategorySound, 2 * storage->guardBytes);
        if (storage->guard && storage->guard != storage->inlineGuard)
            AudioMemoryUsage::add(report, 0, kAudioMemoryCategorySound, storage->guardBytes);
    }
    return AudioEngineSound::reportMemory(report);
}

AudioEngineResult SampleSound::reportMemoryOnce(AudioMemoryUsage* report) {
    // The vireo:: prefix is needed, because inside the class the plain name would find this member
    // instead of the free function.
    return vireo::reportMemoryOnce(&forwardedFlag, report,
                                   [this](AudioMemoryUsage* into) { return reportMemory(into); });
}

} // namespace vireo
