// The AIFF and AIFC codec: big-endian chunks in a FORM container; integer PCM delivered in the engine's
// little-endian layout (AIFC's byte-swapped PCM type passes unchanged).

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>

namespace vireo {

namespace {

// Both flags are cleared and then set while aiffOpen runs: isAifc from the form type in the file
// header, littleEndianSamples from the compression type in the common chunk. aiffRead later relies
// on the second one to decide whether samples need swapping.
class AiffCodec : public CodecInstance {
public:
    bool isAifc = false;
    bool littleEndianSamples = false;
};

// The storage must hold at least sizeof(AiffCodec) bytes, which is the instanceSize the
// description reports.
CodecInstance* constructAiff(void* storage) {
    return new (storage) AiffCodec;
}

uint32_t be32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}
uint16_t be16(const uint8_t* b) {
    return uint16_t(b[0] << 8 | b[1]);
}

// The first size is the least an AIFF common chunk may have; the second caps how much of an AIFC
// one is read and is the buffer's size. An AIFC chunk needs 22 bytes, the 18 plus its four-byte
// compression type.
constexpr uint32_t kCommonChunkAiff = 18;
constexpr uint32_t kCommonChunkAifc = 279;

AudioEngineResult aiffClose(CodecState* state) {
    codecFreeOwnedFormats(state);
    return kAudioResultOk;
}

// Expects the file to stand at the body of the common chunk. Bytes left unread do no harm, because
// aiffOpen seeks to every chunk from its own running offset.
AudioEngineResult readCommon(AiffCodec* codec, WaveFormat* format, uint32_t chunkSize) {
    uint8_t common[kCommonChunkAifc] = {};
    uint32_t want = codec->isAifc ? kCommonChunkAifc : kCommonChunkAiff;
    if (chunkSize < (codec->isAifc ? kCommonChunkAiff + 4 : kCommonChunkAiff))
        return kAudioResultUnsupportedFormat;
    uint32_t got = 0;
    // A chunk shorter than the buffer is not read past its end: a 24-byte AIFC chunk reads 24
    // bytes. End of file is let through because the check on the count below decides whether
    // enough arrived.
    AudioEngineResult result = codec->file->read(common, 1, std::min(want, chunkSize), &got);
    if (result != kAudioResultOk && result != kAudioResultEndOfFile)
        return result;
    if (got < (codec->isAifc ? kCommonChunkAiff + 4 : kCommonChunkAiff))
        return kAudioResultUnsupportedFormat;
    if (codec->isAifc) {
        if (std::memcmp(common + 18, "sowt", 4) == 0)
            codec->littleEndianSamples = true;
        else if (std::memcmp(common + 18, "NONE", 4) != 0)
            return kAudioResultUnsupportedFormat;
    }
    format->channels = be16(common);
    // This count is provisional: aiffOpen replaces it with one derived from the sample bytes
    // really present.
    format->lengthPcm = be32(common + 2);
    int32_t bits = be16(common + 6);
    // A rate no frequency can hold (huge, negative) is declined before the truncation.
    const double rate = aiffExtendedToDouble(common + 8);
    if (!(rate >= 0.0 && rate <= double(INT32_MAX)))
        return kAudioResultUnsupportedFormat;
    // The fraction is dropped, so a rate below 1 becomes 0, which aiffOpen declines after the
    // walk.
    format->frequency = int32_t(rate);
    switch (bits) {
    case 8:
        format->format = kSampleFormatPcm8;
        break;
    case 16:
        format->format = kSampleFormatPcm16;
        break;
    case 24:
        format->format = kSampleFormatPcm24;
        break;
    case 32:
        format->format = kSampleFormatPcm32;
        break;
    default:
        return kAudioResultUnsupportedFormat;
    }
    return kAudioResultOk;
}

// Leaves the file at the first sample byte on success, since aiffRead continues from wherever the
// file stands. In a seekable file the common chunk and the sound data may come in either order.
AudioEngineResult aiffOpen(CodecState* state, uint32_t, const AudioSoundCreateInfo*) {
    AiffCodec* codec = CodecInstance::fromStateAs<AiffCodec>(state);
    codec->enterMemoryContext();
    codec->isAifc = codec->littleEndianSamples = false;
    codec->soundType = kCodecTypeAiff;
    state->subsoundCount = 0;
    state->waveFormats = nullptr;
    AudioEngineFile* file = codec->file;
    AudioEngineResult result = file->seek(0, kAudioSeekStart);
    if (result != kAudioResultOk)
        return result;
    uint8_t header[12];
    result = file->read(header, 1, sizeof header, nullptr);
    if (result != kAudioResultOk)
        return result == kAudioResultEndOfFile ? result : kAudioResultUnsupportedFormat;
    if (std::memcmp(header, "FORM", 4) != 0)
        return kAudioResultUnsupportedFormat;
    uint64_t formSize = be32(header + 4);
    if (std::memcmp(header + 8, "AIFC", 4) == 0)
        codec->isAifc = true;
    else if (std::memcmp(header + 8, "AIFF", 4) != 0)
        return kAudioResultUnsupportedFormat;
    result = codecAllocateOneFormat(state);
    if (result != kAudioResultOk)
        return result;
    WaveFormat* format = state->waveFormats;
    uint32_t size = 0;
    result = file->getSize(&size);
    if (result != kAudioResultOk)
        return result;
    format->lengthBytes = size;
    bool haveData = false;
    bool haveCommon = false;
    // Offsets in 64 bits: a chunk size near 2^32 ends the walk instead of wrapping it back.
    uint64_t offset = 12;
    // The form size excludes its own 8-byte header, hence the 8 added. The second test stops the
    // walk when a form claims more than the file holds, or when no whole chunk header is left.
    while (offset < formSize + 8 && offset + 8 <= size) {
        result = file->seek(int32_t(offset), kAudioSeekStart);
        if (result != kAudioResultOk)
            return result;
        uint8_t chunk[8];
        result = file->read(chunk, 1, 8, nullptr);
        // A failed header read only ends the walk; the open can still succeed if both needed
        // chunks were already found.
        if (result != kAudioResultOk)
            break;
        uint32_t chunkSize = be32(chunk + 4);
        if (int32_t(chunkSize) < 0)
            break;
        if (std::memcmp(chunk, "SSND", 4) == 0 && !haveData) {
            if (chunkSize < 8)
                return kAudioResultUnsupportedFormat;
            // The samples start 16 bytes into the chunk, after its header and 8 further bytes, and
            // the length is cut to what the file holds. With the chunk at 54 and a size of 1008,
            // data starts at 70 and is 1000 bytes long; in a file of 570 bytes it is 500.
            uint64_t present = size > offset + 16 ? size - (offset + 16) : 0;
            format->lengthBytes = uint32_t(std::min<uint64_t>(chunkSize - 8u, present));
            codec->dataStart = uint32_t(offset + 16);
            haveData = true;
            // Without seeking, the walk can't go past the samples and come back, so the common
            // chunk must have come earlier or the open fails below.
            if (!file->canSeek())
                break;
        } else if (std::memcmp(chunk, "COMM", 4) == 0) {
            result = readCommon(codec, format, chunkSize);
            if (result != kAudioResultOk)
                return result;
            haveCommon = true;
        }
        // Chunks are padded to an even length that their size doesn't count: a chunk of size 5 at
        // offset 12 is followed by one at 26.
        offset += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    if (!haveData) {
        codec->dataStart = 0;
        return kAudioResultFileError;
    }
    if (!haveCommon || format->channels <= 0)
        return kAudioResultInvalidParameter;
    if (format->frequency <= 0)
        return kAudioResultUnsupportedFormat;
    int32_t bits = audioSampleFormatBits(format->format);
    // Multiplied in 64 bits, as the bit count of a large file exceeds 32. For example, 1000 bytes
    // of 16-bit stereo give 8000 / 16 / 2 = 250 frames of 4 bytes.
    format->lengthPcm =
        uint32_t(uint64_t(format->lengthBytes) * 8u / uint32_t(bits) / uint32_t(format->channels));
    format->blockAlign = uint32_t(format->channels * bits / 8);
    state->subsoundCount = 0;
    return file->seek(int32_t(codec->dataStart), kAudioSeekStart);
}

// Reads from the current file position and converts the samples in place in the caller's buffer.
AudioEngineResult aiffRead(CodecState* state, void* buffer, uint32_t size, uint32_t* bytesRead) {
    AiffCodec* codec = CodecInstance::fromStateAs<AiffCodec>(state);
    int32_t format = state->waveFormats->format;
    // Whole 3-byte samples only, so that the swap below never meets a split one and the next read
    // starts on a sample boundary.
    if (format == kSampleFormatPcm24 && size >= 3)
        size -= size % 3;
    uint32_t at = 0;
    codec->file->tell(&at);
    uint64_t end = uint64_t(codec->dataStart) + state->waveFormats->lengthBytes;
    bool crosses = at + uint64_t(size) > end;
    if (at >= end)
        return kAudioResultEndOfFile;
    if (crosses) {
        // Keeps chunks that follow the samples out of the audio. With data ending at 1070 and the
        // file at 1000, a request for 200 bytes shrinks to 70, or to 69 for 24-bit samples.
        size = uint32_t(end - at);
        if (format == kSampleFormatPcm24)
            size -= size % 3;
    }
    AudioEngineResult result = codec->file->read(buffer, 1, size, bytesRead);
    if (result != kAudioResultOk && result != kAudioResultEndOfFile)
        return result;
    auto* bytes = static_cast<uint8_t*>(buffer);
    uint32_t count = *bytesRead;
    // Each loop stops before an incomplete trailing sample, and 8-bit samples have no byte order
    // to change.
    if (!codec->littleEndianSamples) {
        if (format == kSampleFormatPcm16)
            for (uint32_t i = 0; i + 1 < count; i += 2)
                std::swap(bytes[i], bytes[i + 1]);
        else if (format == kSampleFormatPcm24)
            for (uint32_t i = 0; i + 2 < count; i += 3)
                std::swap(bytes[i], bytes[i + 2]);
        else if (format == kSampleFormatPcm32)
            for (uint32_t i = 0; i + 3 < count; i += 4) {
                std::swap(bytes[i], bytes[i + 3]);
                std::swap(bytes[i + 1], bytes[i + 2]);
            }
    }
    // The shortened read itself succeeds, so the end is reported here, together with the bytes
    // delivered. A read that stops exactly at the end returns ok, and the next one reports the
    // end.
    return crosses && result == kAudioResultOk ? kAudioResultEndOfFile : result;
}

// The position counts frames: frame 100 of 16-bit stereo lies 400 bytes past dataStart. A position
// exactly at the end is accepted, and the following read then reports end of file.
AudioEngineResult aiffSetPosition(CodecState* state, int32_t, uint32_t position, uint32_t) {
    AiffCodec* codec = CodecInstance::fromStateAs<AiffCodec>(state);
    const WaveFormat* format = state->waveFormats;
    uint64_t bytes = 0;
    if (!audioFramesToBytes(format->format, position, format->channels, &bytes))
        return kAudioResultUnsupportedFormat;
    if (bytes > format->lengthBytes)
        return kAudioResultPositionOutOfRange;
    return codec->file->seek(int32_t(codec->dataStart + bytes), kAudioSeekStart);
}

CodecDescription aiffDescription;

} // namespace

// Decodes the 80-bit extended float of the sample rate: a sign bit, 15 exponent bits and a 64-bit
// mantissa with an explicit integer bit. Infinities and NaNs come back as 0, so such a rate ends
// up declined.
double aiffExtendedToDouble(const uint8_t* bytes) {
    int32_t exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
    uint32_t high = be32(bytes + 2);
    uint32_t low = be32(bytes + 6);
    if ((exponent == 0 && high == 0 && low == 0) || exponent == 0x7FFF)
        return 0.0;
    // The mantissa is scaled in two halves, the low one 32 binary places further down. For 44100
    // the exponent is 16398 and the high half 0xAC440000, so the shift is 16398 - 16383 - 31 = -16
    // and the result 44100.
    double value =
        std::ldexp(double(high), exponent - 16383 - 31) + std::ldexp(double(low), exponent - 16383 - 63);
    return (bytes[0] & 0x80) ? -value : value;
}

// Refills and returns the same file-level object on every call, so the caller doesn't own the
// pointer.
const CodecDescription* getAiffCodecDescription() {
    aiffDescription = CodecDescription{};
    aiffDescription.name = "AIFF";
    aiffDescription.version = kCodecInterfaceVersion;
    aiffDescription.timeUnits = kPositionUnitSamples;
    aiffDescription.open = aiffOpen;
    aiffDescription.close = aiffClose;
    aiffDescription.read = aiffRead;
    aiffDescription.setPosition = aiffSetPosition;
    aiffDescription.soundType = kCodecTypeAiff;
    aiffDescription.instanceSize = sizeof(AiffCodec);
    aiffDescription.construct = constructAiff;
    return &aiffDescription;
}

} // namespace vireo
