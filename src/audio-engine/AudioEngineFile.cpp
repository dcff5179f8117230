#include "audio-engine/AudioEngineFile.h"

#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioUsage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

uint8_t mirrorByte(uint8_t value) {
    value = uint8_t((value & 0xF0) >> 4 | (value & 0x0F) << 4);
    value = uint8_t((value & 0xCC) >> 2 | (value & 0x33) << 2);
    return uint8_t((value & 0xAA) >> 1 | (value & 0x55) << 1);
}

} // namespace

AudioEngineFile::~AudioEngineFile() {
    VIREO_AUDIO_FREE(replay);
}

void AudioEngineFile::initialize(AudioEngineSystem* owner, int32_t windowLength) {
    system = owner;
    length = openedLength = fileSize = windowLength;
    position = startOffset = 0;
    keyLength = keyPosition = 0;
    lastResult = 0;
    cancelled = false;
    name[0] = 0;
}

AudioEngineResult AudioEngineFile::open(const char* source, int32_t windowLength, bool wide,
                                        const uint8_t* keyBytes, int32_t keyBytesLength) {
    position = 0;
    if (wide)
        flags |= kAudioFileWideName;
    if (keyBytes && keyBytesLength > 0) {
        keyLength = std::min(keyBytesLength, kAudioFileKeyCapacity);
        std::memcpy(key, keyBytes, size_t(keyLength));
    }
    uint32_t size = 0;
    AudioEngineResult result = openKind(source, &size);
    if (result != kAudioResultOk)
        return result;
    opened = true;
    fileSize = int32_t(size);
    if ((flags & kAudioFileKeepName) && source && !wide && (flags & kAudioFileCanSeek) && size != 0xFFFFFFFF)
        setName(source);
    length = windowLength != 0 ? windowLength : fileSize;
    openedLength = length;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineFile::readBefore(uint64_t end, void* buffer, uint32_t size,
                                              uint32_t* bytesRead) {
    *bytesRead = 0;
    uint32_t at = 0;
    AudioEngineResult result = tell(&at);
    if (result != kAudioResultOk)
        return result;
    if (at >= end)
        return kAudioResultEndOfFile;
    const bool reachesEnd = at + uint64_t(size) >= end;
    if (reachesEnd)
        size = uint32_t(end - at);
    result = read(buffer, 1, size, bytesRead);
    if (result != kAudioResultOk)
        return result;
    return reachesEnd || *bytesRead < size ? kAudioResultEndOfFile : kAudioResultOk;
}

AudioEngineResult AudioEngineFile::close() {
    if (!opened)
        return kAudioResultOk;
    cancel();
    opened = false;
    VIREO_AUDIO_FREE(replay);
    replay = nullptr;
    replayFill = fetched = 0;
    return closeKind();
}

void AudioEngineFile::cancel() {
    cancelled = true;
    cancelKind();
}

void AudioEngineFile::decrypt(uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t k = key[keyPosition];
        bytes[i] = (flags & kAudioFileKeyBeforeReverse) ? mirrorByte(uint8_t(bytes[i] ^ k))
                                                        : uint8_t(mirrorByte(bytes[i]) ^ k);
        if (++keyPosition >= keyLength)
            keyPosition = 0;
    }
}

AudioEngineResult AudioEngineFile::read(void* buffer, uint32_t elementSize, uint32_t count,
                                        uint32_t* elementsRead) {
    if (elementsRead)
        *elementsRead = 0;
    uint64_t wanted = uint64_t(elementSize) * count;
    if (!buffer || wanted > 0x7FFFFFFF)
        return kAudioResultInvalidParameter;
    cancelled = false;
    uint32_t bytes = uint32_t(wanted);
    bool clipped = false;
    if (length >= 0) {
        uint64_t end = uint64_t(startOffset) + uint32_t(length);
        if (uint64_t(position) + bytes > end) {
            if (position > end)
                return kAudioResultFileError;
            bytes = uint32_t(end - position);
            clipped = true;
        }
    }
    uint32_t done = 0;
    AudioEngineResult result = kAudioResultOk;
    if (bytes)
        result = canSeek() ? readAt(position, buffer, bytes, &done)
                           : readSequential(position, static_cast<uint8_t*>(buffer), bytes, &done);
    if (done > bytes)
        done = bytes;
    position += done;
    if (result == kAudioResultOk && done < bytes)
        result = kAudioResultEndOfFile;
    if (result == kAudioResultOk && clipped)
        result = kAudioResultEndOfFile;
    auto* out = static_cast<uint8_t*>(buffer);
    if (flags & kAudioFileBigEndian) {
        if (elementSize == 2)
            for (uint32_t i = 0; i + 1 < done; i += 2)
                std::swap(out[i], out[i + 1]);
        else if (elementSize == 4)
            for (uint32_t i = 0; i + 3 < done; i += 4) {
                std::swap(out[i], out[i + 3]);
                std::swap(out[i + 1], out[i + 2]);
            }
    }
    if (keyLength > 0)
        decrypt(out, done);
    if (elementsRead)
        *elementsRead = elementSize ? done / elementSize : 0;
    lastResult = result;
    return result;
}

template <typename T> AudioEngineResult AudioEngineFile::readValue(T* out) {
    T value{};
    AudioEngineResult result = read(&value, sizeof(T), 1, nullptr);
    if (out)
        *out = value;
    return result;
}

AudioEngineResult AudioEngineFile::readByte(uint8_t* out) {
    return readValue(out);
}
AudioEngineResult AudioEngineFile::readShort(uint16_t* out) {
    return readValue(out);
}
AudioEngineResult AudioEngineFile::readInt(uint32_t* out) {
    return readValue(out);
}

AudioEngineResult AudioEngineFile::readByteAsShort(uint16_t* out) {
    uint8_t value = 0;
    AudioEngineResult result = readValue(&value);
    if (out)
        *out = value;
    return result;
}

AudioEngineResult AudioEngineFile::readByteAsInt(uint32_t* out) {
    uint8_t value = 0;
    AudioEngineResult result = readValue(&value);
    if (out)
        *out = value;
    return result;
}

AudioEngineResult AudioEngineFile::readSignedByteAsInt(int32_t* out) {
    int8_t value = 0;
    AudioEngineResult result = readValue(&value);
    if (out)
        *out = value;
    return result;
}

AudioEngineResult AudioEngineFile::readShortAsU32(uint32_t* out) {
    uint16_t value = 0;
    AudioEngineResult result = readValue(&value);
    if (out)
        *out = value;
    return result;
}

AudioEngineResult AudioEngineFile::readShortAsInt(int32_t* out) {
    int16_t value = 0;
    AudioEngineResult result = readValue(&value);
    if (out)
        *out = value;
    return result;
}

AudioEngineResult AudioEngineFile::seek(int32_t offset, int32_t origin) {
    int64_t target = 0;
    switch (origin) {
    case kAudioSeekStart:
        target = int64_t(startOffset) + offset;
        break;
    case kAudioSeekCurrent:
        target = int64_t(position) + offset;
        break;
    case kAudioSeekEnd:
        if (length < 0)
            return kAudioResultCannotSeek;
        target = int64_t(startOffset) + length + offset;
        break;
    default:
        return kAudioResultInvalidParameter;
    }
    if (target < int64_t(startOffset))
        target = startOffset;
    if (length >= 0 && target > int64_t(startOffset) + length)
        target = int64_t(startOffset) + length;
    // Without seeking, a place behind the replay bytes and the source's read point is gone; one ahead of
    // it is reached by reading on.
    if (!canSeek() && uint32_t(target) < fetched && uint32_t(target) > replayFill)
        return kAudioResultCannotSeek;
    position = uint32_t(target);
    if (keyLength > 0)
        keyPosition = int32_t(position % uint32_t(keyLength));
    return seekKind(position);
}

AudioEngineResult AudioEngineFile::tell(uint32_t* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = position - startOffset;
    cancelled = false;
    return kAudioResultOk;
}

void AudioEngineFile::setWindow(uint32_t start) {
    startOffset = start;
    length = openedLength;
    if (fileSize >= 0 && length >= 0 && uint64_t(start) + uint32_t(length) > uint32_t(fileSize))
        length = start > uint32_t(fileSize) ? 0 : int32_t(uint32_t(fileSize) - start);
}

AudioEngineResult AudioEngineFile::getWindowStart(uint32_t* out) const {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = startOffset;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineFile::setName(const char* text) {
    if (!text)
        return kAudioResultInvalidParameter;
    std::strncpy(name, text, kAudioFileNameCapacity - 1);
    name[kAudioFileNameCapacity - 1] = 0;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineFile::getSize(uint32_t* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    *out = length < 0 ? 0xFFFFFFFF : uint32_t(length);
    return kAudioResultOk;
}

AudioEngineResult AudioEngineFile::takeTags(AudioTagList** out) {
    if (out)
        *out = nullptr;
    return kAudioResultNoTags;
}

AudioEngineResult AudioEngineFile::readSequential(uint32_t offset, uint8_t* buffer, uint32_t size,
                                                  uint32_t* done) {
    *done = 0;
    uint8_t scratch[4096];
    while (*done < size) {
        uint32_t at = offset + *done;
        if (at < replayFill) {
            uint32_t take = std::min(size - *done, replayFill - at);
            std::memcpy(buffer + *done, replay + at, take);
            *done += take;
            continue;
        }
        if (at < fetched)
            return kAudioResultCannotSeek;
        bool skipping = at > fetched;
        uint8_t* into = skipping ? scratch : buffer + *done;
        uint32_t want = skipping ? std::min<uint32_t>(at - fetched, sizeof scratch) : size - *done;
        uint32_t got = 0;
        AudioEngineResult result = readAt(fetched, into, want, &got);
        if (got && fetched == replayFill && fetched < kReplayBytes) {
            if (!replay)
                replay = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(kReplayBytes, 0));
            if (replay) {
                uint32_t keep = std::min(got, kReplayBytes - fetched);
                std::memcpy(replay + fetched, into, keep);
                replayFill += keep;
            }
        }
        fetched += got;
        if (!skipping)
            *done += got;
        if (result != kAudioResultOk || got == 0)
            return result == kAudioResultOk ? kAudioResultEndOfFile : result;
    }
    return kAudioResultOk;
}

// ---- disk file ----

AudioDiskFile::~AudioDiskFile() {
    closeKind();
}

AudioEngineResult AudioDiskFile::openKind(const char* source, uint32_t* sizeOut) {
    if (!source)
        return kAudioResultInvalidParameter;
    // Opened without waiting: a named pipe or a device in a sound file's place would block the open, and
    // is refused below as any file that is not a regular one.
    descriptor = ::open(source, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0)
        return errno == ENOENT ? kAudioResultFileNotFound : kAudioResultFileError;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 0x7FFFFFFF) {
        ::close(descriptor);
        descriptor = -1;
        return kAudioResultFileError;
    }
    *sizeOut = uint32_t(info.st_size);
    return kAudioResultOk;
}

AudioEngineResult AudioDiskFile::closeKind() {
    if (descriptor >= 0)
        ::close(descriptor);
    descriptor = -1;
    return kAudioResultOk;
}

AudioEngineResult AudioDiskFile::readAt(uint32_t offset, void* buffer, uint32_t size, uint32_t* done) {
    // Reads from other threads than the owning system's (loaders, streams) never reach the disk at once.
    uint64_t thread = 0;
    AudioPlatform::getCurrentThreadId(&thread);
    const bool foreign = system && thread != system->ownerThreadId;
    if (foreign)
        AudioPlatform::lockFileAccess(true);
    AudioEngineResult result = readDescriptor(offset, buffer, size, done);
    if (foreign)
        AudioPlatform::lockFileAccess(false);
    return result;
}

AudioEngineResult AudioDiskFile::readDescriptor(uint32_t offset, void* buffer, uint32_t size,
                                                uint32_t* done) {
    uint32_t total = 0;
    while (total < size) {
        ssize_t got =
            ::pread(descriptor, static_cast<uint8_t*>(buffer) + total, size - total, off_t(offset) + total);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            *done = total;
            return kAudioResultFileError;
        }
        if (got == 0)
            break;
        total += uint32_t(got);
    }
    *done = total;
    return total < size ? kAudioResultEndOfFile : kAudioResultOk;
}

// ---- memory file ----

AudioEngineResult AudioMemoryFile::openKind(const char*, uint32_t* sizeOut) {
    if (!data)
        return kAudioResultInvalidParameter;
    *sizeOut = dataSize;
    return kAudioResultOk;
}

AudioEngineResult AudioMemoryFile::readAt(uint32_t offset, void* buffer, uint32_t size, uint32_t* done) {
    uint32_t available = offset < dataSize ? dataSize - offset : 0;
    uint32_t count = std::min(size, available);
    if (count)
        std::memcpy(buffer, data + offset, count);
    *done = count;
    return count < size ? kAudioResultEndOfFile : kAudioResultOk;
}

AudioEngineResult AudioEngineFile::reportMemory(AudioMemoryUsage* report) {
    return reportMemoryOnce(&reported, report, [this](AudioMemoryUsage* into) {
        reportKindMemory(into);
        if (replay)
            AudioMemoryUsage::add(into, 0, kAudioMemoryCategoryFile, kReplayBytes);
        return kAudioResultOk;
    });
}

void AudioEngineFile::reportKindMemory(AudioMemoryUsage* report) const {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryFile, uint32_t(sizeof(AudioEngineFile)));
}

void AudioDiskFile::reportKindMemory(AudioMemoryUsage* report) const {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryFile, uint32_t(sizeof(AudioDiskFile)));
}

void AudioMemoryFile::reportKindMemory(AudioMemoryUsage* report) const {
    AudioMemoryUsage::add(report, 0, kAudioMemoryCategoryFile, uint32_t(sizeof(AudioMemoryFile)));
}

} // namespace vireo
