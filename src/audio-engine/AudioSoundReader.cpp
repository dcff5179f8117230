// Reading a sound's data through its codec: decoded reads in whole blocks with the host's read callback
// told of each, the reader's seeks, loading into and clearing the sound's sample memory in pieces of at
// most 16384 bytes, and the choice of the child sound a stream plays.

#include "audio-engine/AudioCodec.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/AudioPlatform.h"
#include "audio-engine/AudioSoundStream.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// The most bytes one read or one locked piece of sample memory takes.
constexpr uint32_t kReaderPieceBytes = 16384;

// The formats the reader has a byte rule for: none, PCM, the block formats and the compressed ones.
bool readerFormatKnown(int32_t format) {
    return (format >= kSampleFormatNone && format <= kSampleFormatCompressed12) ||
           format == kSampleFormatCompressed15;
}

// Clears the sound's waits-for-data flag whichever way a read ends.
struct ReaderWaitClear {
    explicit ReaderWaitClear(AudioEngineSound* sound) : m_sound(sound) {}
    ~ReaderWaitClear() { m_sound->stateFlags &= ~kSoundStateWaitsForData; }
    ReaderWaitClear(const ReaderWaitClear&) = delete;
    ReaderWaitClear& operator=(const ReaderWaitClear&) = delete;

private:
    AudioEngineSound* m_sound;
};

// The block the reads go in: the codec's own for a stream, the published format's for a sample; 0 counts
// as 1.
uint32_t readerBlockBytes(const AudioEngineSound* sound, const WaveFormat& format) {
    const uint32_t block = (sound->mode & kSoundModeStream) ? sound->codec->bytesPerBlock : format.blockAlign;
    return std::max<uint32_t>(block, 1);
}

// The largest run of whole blocks in one piece (one block when a block is larger than a piece).
uint32_t readerChunkBytes(uint32_t block) {
    return block > kReaderPieceBytes ? block : kReaderPieceBytes / block * block;
}

// Bytes of a frame range of the sound (bytes already for a sound kept compressed); false without a rule.
bool readerRangeBytes(const AudioEngineSound* sound, uint32_t start, uint32_t count, uint32_t* offset,
                      uint32_t* bytes) {
    if (sound->mode & kSoundModeKeepCompressed) {
        *offset = start;
        *bytes = count;
        return true;
    }
    return audioBytesFromFrames(sound->format, sound->channels, start, offset) &&
           audioBytesFromFrames(sound->format, sound->channels, count, bytes);
}

// Frames of bytes read for the sound's format (compressed formats count bytes).
uint32_t readerFramesOf(const AudioEngineSound* sound, uint32_t bytes) {
    if (sound->format >= kSampleFormatCompressed10)
        return bytes;
    uint32_t frames = 0;
    audioFramesFromBytes(sound->format, sound->channels, bytes, &frames);
    return frames;
}

// The piece size of loads and clears: one piece for a sound kept compressed, else whole blocks of the
// codec's (33 for a block larger than a piece).
AudioEngineResult readerLoadPiece(const AudioEngineSound* sound, uint32_t total, uint32_t* piece) {
    if (sound->mode & kSoundModeKeepCompressed) {
        *piece = std::max<uint32_t>(total, 1);
        return kAudioResultOk;
    }
    uint32_t block = 1;
    if (sound->codec) {
        WaveFormat format{};
        if (sound->codec->getWaveFormat(sound->codec->currentSubsound, &format) == kAudioResultOk)
            block = readerBlockBytes(sound, format);
    }
    if (block > kReaderPieceBytes)
        return kAudioResultNotFound;
    *piece = readerChunkBytes(block);
    return kAudioResultOk;
}

} // namespace

AudioEngineResult AudioEngineSound::lockSamples(uint32_t offset, uint32_t length, void** pointer1,
                                                void** pointer2, uint32_t* length1, uint32_t* length2) {
    if (!pointer1 || !length1)
        return kAudioResultInvalidParameter;
    if (!data)
        return kAudioResultNoSampleMemory;
    if (offset >= dataBytes)
        return kAudioResultInvalidParameter;
    // A range past the end wraps to the start: the second part.
    uint32_t first = length < dataBytes - offset ? length : dataBytes - offset;
    uint32_t rest = length - first;
    rest = rest < offset ? rest : offset;
    *pointer1 = static_cast<char*>(data) + offset;
    *length1 = first;
    if (pointer2)
        *pointer2 = rest ? data : nullptr;
    if (length2)
        *length2 = rest;
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::unlockSamples(void*, void*, uint32_t, uint32_t) {
    return data ? kAudioResultOk : kAudioResultNoSampleMemory;
}

AudioEngineResult AudioEngineSound::readDecoded(void* buffer, uint32_t length, uint32_t* bytesRead) {
    if (bytesRead)
        *bytesRead = 0;
    if (!codec)
        return kAudioResultPluginMissing;
    if (!buffer)
        return kAudioResultInvalidParameter;
    if (!readerFormatKnown(format))
        return kAudioResultUnsupportedFormat;
    if (!codec->file)
        return kAudioResultUnsupported;
    ReaderWaitClear clearWait(this);
    WaveFormat record{};
    AudioEngineResult result = codec->getWaveFormat(codec->currentSubsound, &record);
    if (result != kAudioResultOk)
        return result;
    // A single-channel child of a wider sub-sound counts one channel of what the codec delivers.
    const uint32_t divisor = channels == 1 && record.channels > 1 ? uint32_t(record.channels) : 1u;
    const bool stored = (mode & kSoundModeKeepCompressed) != 0;
    const uint32_t chunk = stored ? length : readerChunkBytes(readerBlockBytes(this, record));
    if (record.format >= kSampleFormatPcm8 && record.format <= kSampleFormatFloat) {
        const uint32_t frame = uint32_t(audioSampleFormatBits(record.format) / 8 * std::max(channels, 1));
        length -= frame ? length % frame : 0;
    }
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t total = 0;
    while (length != 0) {
        const uint32_t n = std::min(length, std::max<uint32_t>(chunk / divisor, 1));
        uint32_t count = 0;
        if (stored) {
            result = codec->file->read(out + total, 1, n, &count);
        } else {
            result = codec->read(out + total, n, &count);
        }
        count = std::min(count, n);
        if (result != kAudioResultOk && result != kAudioResultEndOfFile)
            return result;
        if (hostReadCallback && count != 0)
            hostReadCallback(callbackSound ? callbackSound : this, out + total, count);
        const uint32_t bytes = count / divisor;
        total += bytes;
        length -= std::min(length, bytes);
        const uint64_t reached =
            uint64_t(readPosition.load(std::memory_order_relaxed)) + readerFramesOf(this, bytes);
        readPosition.store(uint32_t(std::min<uint64_t>(reached, lengthFrames)), std::memory_order_relaxed);
        if (result == kAudioResultEndOfFile || bytes == 0)
            break;
    }
    if (bytesRead)
        *bytesRead = total;
    return result;
}

AudioEngineResult AudioEngineSound::seekReader(int32_t subsound, uint32_t position) {
    if (!codec)
        return kAudioResultPluginMissing;
    if (!codec->file)
        return kAudioResultCannotSeek;
    AudioEngineResult result = codec->setPosition(subsound, position, kPositionUnitSamples);
    uint32_t reached = position;
    if (codec->getPosition(&reached, kPositionUnitSamples) != kAudioResultOk)
        reached = position;
    readPosition.store(reached, std::memory_order_relaxed);
    if (hostSeekCallback)
        hostSeekCallback(this, subsound, reached, kPositionUnitSamples);
    return result;
}

AudioEngineResult AudioEngineSound::restartReader(uint32_t position) {
    if (codec)
        codec->resetBlock();
    return seekReader(parentIndex, position);
}

AudioEngineResult AudioEngineSound::loadData(uint32_t start, uint32_t count) {
    uint32_t offset = 0;
    uint32_t bytes = 0;
    if (!readerRangeBytes(this, start, count, &offset, &bytes))
        return kAudioResultUnsupportedFormat;
    uint32_t piece = 0;
    AudioEngineResult result = readerLoadPiece(this, bytes, &piece);
    if (result != kAudioResultOk)
        return result;
    while (bytes != 0) {
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstLength = 0;
        uint32_t secondLength = 0;
        result = lockSamples(offset, std::min(bytes, piece), &first, &second, &firstLength, &secondLength);
        if (result != kAudioResultOk)
            return result;
        if (!first)
            return kAudioResultFileError;
        uint32_t got = 0;
        result = readDecoded(first, firstLength, &got);
        uint32_t gotSecond = 0;
        if (result == kAudioResultOk && second && got == firstLength)
            result = readDecoded(second, secondLength, &gotSecond);
        unlockSamples(first, second, firstLength, secondLength);
        const uint32_t moved = got + gotSecond;
        if (result != kAudioResultOk || moved == 0)
            return result == kAudioResultOk ? kAudioResultEndOfFile : result;
        offset += moved;
        bytes -= std::min(bytes, moved);
    }
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::clearData(uint32_t start, uint32_t count) {
    uint32_t offset = 0;
    uint32_t bytes = 0;
    if (!readerRangeBytes(this, start, count, &offset, &bytes))
        return kAudioResultUnsupportedFormat;
    uint32_t piece = 0;
    AudioEngineResult result = readerLoadPiece(this, bytes, &piece);
    if (result != kAudioResultOk)
        return result;
    while (bytes != 0) {
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstLength = 0;
        uint32_t secondLength = 0;
        result = lockSamples(offset, std::min(bytes, piece), &first, &second, &firstLength, &secondLength);
        if (result != kAudioResultOk)
            return result;
        if (!first)
            return kAudioResultFileError;
        std::memset(first, 0, firstLength);
        if (second)
            std::memset(second, 0, secondLength);
        unlockSamples(first, second, firstLength, secondLength);
        const uint32_t done = firstLength + secondLength;
        if (done == 0)
            break;
        // A range that wrapped to the start goes on from there.
        offset = second ? secondLength : offset + firstLength;
        bytes -= std::min(bytes, done);
    }
    return kAudioResultOk;
}

AudioEngineResult AudioEngineSound::selectChildSound(AudioEngineSound* handle, int32_t index,
                                                     bool fromStreamThread) {
    void* object = nullptr;
    AudioEngineResult result = AudioEngineObject::validateHandle(handle, &object);
    if (result != kAudioResultOk)
        return result;
    AudioEngineSound* sound = static_cast<AudioEngineSound*>(object);
    if (index < 0 || index >= sound->childCount || !sound->children[index])
        return kAudioResultInvalidParameter;
    if (sound->loadingState == kSoundLoadingSeekPending)
        return kAudioResultNotReady;
    if (!sound->stream)
        return kAudioResultOk; // a sample's child sounds all hold their data already
    auto* stream = static_cast<AudioSoundStream*>(sound->stream);
    // No play of the old sub-sound goes on reading the ring while it changes.
    if (!fromStreamThread && sound->system)
        sound->system->stopSound(sound);
    return stream->selectSubsound(index, fromStreamThread);
}

} // namespace vireo
