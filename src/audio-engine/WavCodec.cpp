/*
 * Reads RIFF/WAVE files as a codec whose callbacks are tied together by one shared description.
 * Opening checks the RIFF header, lets the chunk walker fill in the format, data position, cues
 * and loop, then settles the output sample format, the length and the buffers. Reads afterwards
 * follow the format tag: PCM and float come straight from the file up to the end of the data,
 * while IMA ADPCM is either passed on compressed or decoded a whole block at a time. Seeking lands
 * on a block boundary and decodes forward from there. A second entry point skips the chunks and
 * sets an instance up directly on bare IMA blocks.
 */
#include "audio-engine/WavCodec.h"

#include "audio-engine/AudioCodecUnitPool.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/ImaAdpcm.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vireo {

namespace {

constexpr uint16_t kWaveTagPcm = 1;
constexpr uint16_t kWaveTagFloat = 3;
constexpr uint16_t kWaveTagImaAdpcm = 0x11;
constexpr uint16_t kWaveTagImaAdpcmAlt = 0x69;
constexpr uint16_t kWaveTagMpeg = 0x50;
constexpr uint16_t kWaveTagMpegLayer3 = 0x55;
constexpr uint16_t kWaveTagExtensible = 0xFFFE;
// The first bytes of the extensible format's sub-format identifiers (the rest is the shared suffix).
constexpr uint8_t kSubFormatSuffix[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                          0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
// Bytes discarded per read while a seek decodes up to its frame.
constexpr uint32_t kSeekDiscardPiece = 1000;

uint16_t le16(const uint8_t* bytes) {
    return uint16_t(bytes[0] | bytes[1] << 8);
}
// The bytes are widened to uint32_t before shifting, so a top byte of 0x80 or more does not shift
// into the sign bit of an int.
uint32_t le32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

bool isIma(uint16_t tag) {
    return tag == kWaveTagImaAdpcm || tag == kWaveTagImaAdpcmAlt;
}

// Besides building the codec in the given storage, the address of this function serves as a type
// mark: wavOpenImaRegion compares it before casting an instance to WavCodec.
CodecInstance* constructWav(void* storage) {
    return new (storage) WavCodec;
}

int32_t pcmFormatForBits(int32_t bits) {
    switch (bits) {
    case 8:
        return kSampleFormatPcm8;
    case 16:
        return kSampleFormatPcm16;
    case 24:
        return kSampleFormatPcm24;
    case 32:
        return kSampleFormatPcm32;
    default:
        return kSampleFormatNone;
    }
}

AudioEngineResult wavClose(CodecState* state) {
    // A region instance has formatChunk pointing at its own embedded array, which is part of the
    // object and must not reach the allocator.
    WavCodec* codec = CodecInstance::fromStateAs<WavCodec>(state);
    if (codec->formatChunk != codec->embeddedFormatChunk)
        VIREO_AUDIO_FREE(codec->formatChunk);
    codec->formatChunk = nullptr;
    codecFreeOwnedFormats(state);
    VIREO_AUDIO_FREE(codec->compressedBlock);
    codec->compressedBlock = nullptr;
    VIREO_AUDIO_FREE(codec->cuePoints);
    codec->cuePoints = nullptr;
    codec->cueCount = 0;
    VIREO_AUDIO_FREE(codec->blockBufferAllocation);
    codec->blockBufferAllocation = nullptr;
    // An alias of blockBufferAllocation, so it is nulled and not freed a second time.
    codec->blockBuffer = nullptr;
    codec->compressedBlockSize = 0;
    codec->bytesPerBlock = 0;
    return kAudioResultOk;
}

// The PCM (or float) length of lengthBytes: computed in 64 bits, so data of 512 MiB and more keeps its
// length.
uint32_t pcmFrames(uint32_t lengthBytes, int32_t bits, int32_t channels) {
    if (bits <= 0 || channels <= 0)
        return 0;
    // For example, 176400 bytes of 16-bit stereo give 176400 x 8 / 16 / 2 = 44100 frames. A
    // trailing partial frame is dropped by the division.
    return uint32_t(uint64_t(lengthBytes) * 8u / uint32_t(bits) / uint32_t(channels));
}

AudioEngineResult openPcm(WavCodec* codec, WaveFormat* format, bool isFloat) {
    if (isFloat) {
        if (codec->bitsPerSample != 32)
            return kAudioResultUnsupportedFormat;
        format->format = kSampleFormatFloat;
    } else {
        format->format = pcmFormatForBits(codec->bitsPerSample);
        if (format->format == kSampleFormatNone)
            return kAudioResultUnsupportedFormat;
    }
    // Overwrites any count the chunk walk left in lengthPcm, unlike openIma, which may keep it.
    format->lengthPcm = pcmFrames(format->lengthBytes, codec->bitsPerSample, codec->channelCount);
    return kAudioResultOk;
}

AudioEngineResult openIma(WavCodec* codec, WaveFormat* format, uint32_t mode) {
    // The samples per block sit at bytes 18 and 19 of the format chunk, so a shorter chunk cannot
    // supply them.
    if (codec->formatChunkSize < 20)
        return kAudioResultUnsupportedFormat;
    uint32_t perBlock = le16(codec->formatChunk + 18);
    // A block must hold its samples: the decoders read nothing past the block.
    if (perBlock == 0 || codec->blockAlign == 0 ||
        perBlock > imaAdpcmSamplesPerBlockLimit(codec->blockAlign, codec->channelCount))
        return kAudioResultUnsupportedFormat;
    // Counts whole blocks; a partial one at the end adds no frames, which matches readImaBlock,
    // where it reads as the end of the file.
    uint64_t computed = uint64_t(format->lengthBytes / codec->blockAlign) * perBlock;
    uint64_t fact = format->lengthPcm;
    uint64_t gap = computed > fact ? computed - fact : fact - computed;
    // The stored count is kept when it is within one block of the computed one, as it may exclude
    // padding in the last block. With 512-byte blocks of 1017 frames, 10240 bytes compute to
    // 20340: a stored 20000 stays, while a stored 0 is replaced.
    if (gap > perBlock || computed > 0xFFFFFFFFu)
        format->lengthPcm = uint32_t(std::min<uint64_t>(computed, 0xFFFFFFFFu));
    codec->fileSamplesPerBlock = perBlock;
    codec->samplesPerBlock = perBlock;
    // Kept-compressed sounds leave bytesPerBlock at zero, so wavOpen allocates no decode buffer
    // for them. More than two channels are refused because wavOpenImaRegion, which sets up their
    // decoders, takes one or two.
    if (mode & kSoundModeKeepCompressed) {
        if (codec->channelCount > 2)
            return kAudioResultTooManyChannels;
        format->format = kSampleFormatImaAdpcm;
        codec->bytesPerBlock = 0;
        codec->compressedBlockSize = codec->blockAlign;
        // The voices decode the blocks as they mix, through the system's pooled decoders.
        return codec->system ? codec->system->createCompressedDecoderPool(kCodecUnitPoolImaAdpcm,
                                                                          kImaDecoderPoolBlock, 0)
                             : kAudioResultOk;
    }
    format->format = kSampleFormatPcm16;
    // Size of one decoded block at two bytes per sample: 1017 frames in stereo take 1017 x 2 x 2 =
    // 4068 bytes.
    codec->bytesPerBlock = perBlock * 2u * uint32_t(codec->channelCount);
    codec->compressedBlockSize = codec->blockAlign;
    return kAudioResultOk;
}

AudioEngineResult wavOpen(CodecState* state, uint32_t mode, const AudioSoundCreateInfo*) {
    WavCodec* codec = CodecInstance::fromStateAs<WavCodec>(state);
    codec->enterMemoryContext();
    codec->soundType = kCodecTypeWav;
    codec->tags = nullptr;
    state->subsoundCount = 0;
    state->waveFormats = nullptr;
    AudioEngineFile* file = codec->file;
    AudioEngineResult result = file->seek(0, kAudioSeekStart);
    if (result != kAudioResultOk)
        return result;
    uint8_t header[12];
    result = file->read(header, 1, sizeof header, nullptr);
    // A file shorter than the header reports its end of file; other read errors are turned into an
    // unsupported format.
    if (result != kAudioResultOk)
        return result == kAudioResultEndOfFile ? result : kAudioResultUnsupportedFormat;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return kAudioResultUnsupportedFormat;
    result = codecAllocateOneFormat(state);
    if (result != kAudioResultOk)
        return result;
    WaveFormat* format = state->waveFormats;
    // 0xFFFFFFFF stands for "no data chunk found"; the test after the walk relies on it, so it has
    // to be set before walkRiffChunks.
    codec->dataStart = 0xFFFFFFFF;
    codec->cueCount = 0;
    codec->cuePoints = nullptr;
    result = walkRiffChunks(codec, le32(header + 4));
    if (result != kAudioResultOk)
        return result;
    // Sixteen bytes cover the fields read below, the last being the bits per sample at offset 14.
    if (!codec->formatChunk || codec->formatChunkSize < 16)
        return kAudioResultUnsupportedFormat;
    if (codec->dataStart == 0xFFFFFFFF) {
        VIREO_AUDIO_FREE(codec->formatChunk);
        codec->formatChunk = nullptr;
        codec->dataStart = 0;
        return kAudioResultUnsupportedFormat;
    }
    const uint8_t* chunk = codec->formatChunk;
    codec->formatTag = le16(chunk);
    codec->channelCount = le16(chunk + 2);
    format->channels = codec->channelCount;
    format->frequency = int32_t(le32(chunk + 4));
    codec->blockAlign = le16(chunk + 12);
    codec->bitsPerSample = le16(chunk + 14);
    // Later steps divide by the channel count. A stored rate of 0x80000000 or more turns negative
    // in the cast and is refused here too.
    if (codec->channelCount == 0 || format->frequency <= 0)
        return kAudioResultUnsupportedFormat;
    uint16_t tag = codec->formatTag;
    if (tag == kWaveTagExtensible) {
        // The sub-format identifier fills bytes 24 to 39: the first two are an ordinary format
        // tag, the other fourteen must equal the shared suffix. The channel mask lies at byte 20.
        if (codec->formatChunkSize < 40 ||
            std::memcmp(chunk + 26, kSubFormatSuffix, sizeof kSubFormatSuffix) != 0)
            return kAudioResultUnsupportedFormat;
        uint16_t sub = le16(chunk + 24);
        if (sub != kWaveTagPcm && sub != kWaveTagFloat)
            return kAudioResultUnsupportedFormat;
        format->channelMask = le32(chunk + 20);
        result = openPcm(codec, format, sub == kWaveTagFloat);
    } else if (tag == kWaveTagPcm || tag == kWaveTagFloat) {
        result = openPcm(codec, format, tag == kWaveTagFloat);
    } else if (isIma(tag)) {
        result = openIma(codec, format, mode);
    } else {
        // MPEG in a WAVE wrapper is left to the MPEG codec; no other conversion is offered here.
        (void)kWaveTagMpeg;
        (void)kWaveTagMpegLayer3;
        result = kAudioResultUnsupportedFormat;
    }
    if (result != kAudioResultOk)
        return result;
    // For PCM and float the file's value gives way to the computed frame size, such as 2 x 16 / 8
    // = 4 for 16-bit stereo, because wavSetPosition multiplies frames by it. IMA keeps the file's
    // value, which there is the size of a compressed block.
    if (!isIma(tag) &&
        codec->blockAlign != uint32_t(codec->channelCount * audioSampleFormatBits(format->format) / 8))
        codec->blockAlign = uint32_t(codec->channelCount * audioSampleFormatBits(format->format) / 8);
    if (codec->compressedBlockSize) {
        codec->compressedBlock = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(codec->compressedBlockSize, 0));
        if (!codec->compressedBlock)
            return kAudioResultOutOfMemory;
    }
    if (codec->bytesPerBlock) {
        codec->blockBufferAllocation = VIREO_AUDIO_ALLOC(codec->bytesPerBlock, 0);
        if (!codec->blockBufferAllocation)
            return kAudioResultOutOfMemory;
        codec->blockBuffer = static_cast<uint8_t*>(codec->blockBufferAllocation);
    }
    format->blockAlign = codec->blockAlign;
    format->loopStart = codec->loopStart;
    format->loopEnd = codec->loopEnd;
    // Equal points, including both at zero, mean that there is no loop.
    if (codec->loopStart < codec->loopEnd)
        format->mode = kSoundModeLoopNormal;
    state->subsoundCount = 0;
    return kAudioResultOk;
}

// WAVE stores 8-bit samples unsigned with silence at 128, whereas the engine's format is signed: 0
// becomes -128, 128 becomes 0 and 255 becomes 127.
void signedFromUnsigned(uint8_t* bytes, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = uint8_t(bytes[i] - 128);
}

AudioEngineResult readPcm(WavCodec* codec, void* buffer, uint32_t size, uint32_t* bytesRead) {
    AudioEngineFile* file = codec->file;
    uint32_t at = 0;
    AudioEngineResult result = file->tell(&at);
    if (result != kAudioResultOk)
        return result;
    // Added in 64 bits, as the data start plus the length can pass 32 bits.
    uint64_t end = uint64_t(codec->dataStart) + codec->state.waveFormats->lengthBytes;
    if (at >= end)
        return kAudioResultEndOfFile;
    // A read that reaches past the data is shortened and still delivers its bytes along with end
    // of file. With the data ending at 1000, a read of 256 at 900 returns 100 bytes and
    // kAudioResultEndOfFile, so callers must look at bytesRead even then.
    bool crosses = at + uint64_t(size) > end;
    if (crosses)
        size = uint32_t(end - at);
    int32_t format = codec->state.waveFormats->format;
    uint32_t element = format == kSampleFormatPcm16                                     ? 2
                       : (format == kSampleFormatPcm32 || format == kSampleFormatFloat) ? 4
                                                                                        : 1;
    uint32_t elements = 0;
    result = file->read(buffer, element, size / element, &elements);
    *bytesRead = elements * element;
    // Converted before the result is checked, so the bytes of a short or failed read are signed as
    // well.
    if (format == kSampleFormatPcm8)
        signedFromUnsigned(static_cast<uint8_t*>(buffer), *bytesRead);
    if (result != kAudioResultOk)
        return result;
    return crosses ? kAudioResultEndOfFile : kAudioResultOk;
}

AudioEngineResult readImaBlock(WavCodec* codec, void* buffer, uint32_t size, uint32_t* bytesRead) {
    uint32_t perBlock = codec->fileSamplesPerBlock;
    uint32_t channels = uint32_t(codec->channelCount);
    uint64_t need = uint64_t(perBlock) * channels * 2;
    // Decoding works on whole blocks, so the buffer must have room for all frames of one; a
    // smaller one is refused before the file position moves.
    if (size < need)
        return kAudioResultInvalidParameter;
    AudioEngineFile* file = codec->file;
    uint32_t at = 0;
    file->tell(&at);
    uint64_t end = uint64_t(codec->dataStart) + codec->state.waveFormats->lengthBytes;
    if (at + uint64_t(codec->compressedBlockSize) > end)
        return kAudioResultEndOfFile;
    AudioEngineResult result = file->read(codec->compressedBlock, 1, codec->compressedBlockSize, nullptr);
    if (result != kAudioResultOk)
        return result;
    auto* out = static_cast<int16_t*>(buffer);
    if (channels == 1)
        result = decodeImaAdpcmMono(codec->compressedBlock, out, 1, codec->compressedBlockSize, perBlock, 1);
    else if (channels == 2)
        result = decodeImaAdpcmStereo(codec->compressedBlock, out, 1, codec->compressedBlockSize, perBlock);
    else
        result = decodeImaAdpcmInterleaved(codec->compressedBlock, out, codec->compressedBlockSize, perBlock,
                                           int32_t(channels));
    if (result != kAudioResultOk)
        return result;
    *bytesRead = uint32_t(need);
    return kAudioResultOk;
}

AudioEngineResult wavRead(CodecState* state, void* buffer, uint32_t size, uint32_t* bytesRead) {
    WavCodec* codec = CodecInstance::fromStateAs<WavCodec>(state);
    *bytesRead = 0;
    if (!codec->formatChunk || !state->waveFormats)
        return kAudioResultUnsupported;
    // The tag alone does not decide the path: an IMA file opened to stay compressed has the IMA
    // sample format and gets raw bytes, bounded by the end of the data, while any other IMA
    // instance decodes.
    if (isIma(codec->formatTag))
        return state->waveFormats->format == kSampleFormatImaAdpcm
                   ? codec->file->readBefore(uint64_t(codec->dataStart) + state->waveFormats->lengthBytes,
                                             buffer, size, bytesRead)
                   : readImaBlock(codec, buffer, size, bytesRead);
    return readPcm(codec, buffer, size, bytesRead);
}

AudioEngineResult wavSetPosition(CodecState* state, int32_t, uint32_t position, uint32_t unit) {
    WavCodec* codec = CodecInstance::fromStateAs<WavCodec>(state);
    AudioEngineFile* file = codec->file;
    if (unit == kPositionUnitRawBytes)
        return file->seek(int32_t(uint64_t(codec->dataStart) + position), kAudioSeekStart);
    // The start needs no block arithmetic and nothing to discard.
    if (position == 0)
        return file->seek(int32_t(codec->dataStart), kAudioSeekStart);
    const WaveFormat* format = state->waveFormats;
    // The block holding the frame is found by whole blocks, never through the (possibly kept) fact
    // count: a count a little off the block-computed one would move the landing frame.
    uint64_t perBlock = isIma(codec->formatTag) ? codec->fileSamplesPerBlock : 1;
    if (perBlock == 0 || codec->blockAlign == 0)
        return kAudioResultUnsupportedFormat;
    // Example for mono blocks of 512 bytes and 1017 frames decoded to 16 bits: frame 2500 lies in
    // block 2, at byte 1024, which begins with frame 2034. The target is 5000 decoded bytes and
    // the landing 4068, so 932 bytes are left to discard. PCM has one frame per block and lands
    // exactly.
    uint64_t block = position / perBlock;
    uint64_t byteOffset = block * codec->blockAlign;
    uint64_t blockFrame = block * perBlock;
    // An offset equal to the length is allowed: it is the very end of the data.
    if (byteOffset > format->lengthBytes)
        return kAudioResultPositionOutOfRange;
    int32_t decoded = format->format == kSampleFormatImaAdpcm ? kSampleFormatPcm16 : format->format;
    uint64_t targetBytes = 0;
    uint64_t landedBytes = 0;
    if (!audioFramesToBytes(decoded, position, format->channels, &targetBytes) ||
        !audioFramesToBytes(decoded, blockFrame, format->channels, &landedBytes))
        return kAudioResultUnsupportedFormat;
    AudioEngineResult result = file->seek(int32_t(uint64_t(codec->dataStart) + byteOffset), kAudioSeekStart);
    if (result != kAudioResultOk || landedBytes == targetBytes)
        return result;
    uint8_t scratch[kSeekDiscardPiece];
    uint64_t left = targetBytes - landedBytes;
    codec->blockCursor = 0;
    // The discard goes through codec->read and not wavRead, because readImaBlock refuses a buffer
    // smaller than a decoded block, and a piece is at most 1000 bytes.
    while (left > 0) {
        uint32_t piece = uint32_t(std::min<uint64_t>(left, sizeof scratch));
        uint32_t got = 0;
        result = codec->read(scratch, piece, &got);
        if (result != kAudioResultOk && result != kAudioResultEndOfFile)
            return result;
        left -= got;
        // A short read means that no more data is coming; without this exit the loop would not
        // end.
        if (got < piece)
            break;
    }
    return result;
}

AudioEngineResult wavSoundCreated(CodecState* state, int32_t, AudioEngineSound* sound) {
    WavCodec* codec = CodecInstance::fromStateAs<WavCodec>(state);
    for (int32_t i = 0; i < codec->cueCount; ++i) {
        AudioSoundMarker* marker = nullptr;
        const CuePoint& point = codec->cuePoints[i];
        AudioEngineSound::addMarker(sound, uint32_t(point.sampleOffset), kPositionUnitSamples, point.label,
                                    &marker, 0, i);
    }
    // The cue table serves once: with cueCount at zero, another call adds no markers.
    VIREO_AUDIO_FREE(codec->cuePoints);
    codec->cuePoints = nullptr;
    codec->cueCount = 0;
    return kAudioResultOk;
}

AudioEngineResult wavCheckReadInPlace(CodecState* state) {
    WavCodec* codec = CodecInstance::fromStateAs<WavCodec>(state);
    if (!codec->formatChunk || isIma(codec->formatTag))
        return kAudioResultNoInPlaceRead;
    // 8-bit data has to go through signedFromUnsigned, so the file's bytes cannot stand in for the
    // samples.
    return codec->bitsPerSample == 8 ? kAudioResultNoInPlaceRead : kAudioResultOk;
}

CodecDescription wavDescription;

} // namespace

AudioEngineResult wavOpenImaRegion(CodecInstance* instance, uint32_t lengthBytes, int32_t channels,
                                   int32_t frequency, uint32_t blockAlign, uint32_t samplesPerBlock) {
    // The static_cast below is valid only for an object that constructWav made, which the
    // description's construct pointer shows.
    if (!instance || instance->description.construct != constructWav || !instance->file)
        return kAudioResultInvalidParameter;
    if (channels < 1 || channels > 2)
        return kAudioResultTooManyChannels;
    if (samplesPerBlock == 0 || blockAlign == 0 ||
        samplesPerBlock > imaAdpcmSamplesPerBlockLimit(blockAlign, channels))
        return kAudioResultUnsupportedFormat;
    auto* codec = static_cast<WavCodec*>(instance);
    const uint32_t decodedBlock = samplesPerBlock * 2u * uint32_t(channels);
    // Buffers are kept when they are large enough, so an instance can be pointed at one region
    // after another without allocating again. The size drops to zero if the allocation fails, so
    // it never claims memory that is not there.
    if (codec->compressedBlockSize < blockAlign) {
        VIREO_AUDIO_FREE(codec->compressedBlock);
        codec->compressedBlock = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(blockAlign, 0));
        codec->compressedBlockSize = codec->compressedBlock ? blockAlign : 0;
    }
    if (codec->blockBufferAllocation && codec->bytesPerBlock < decodedBlock) {
        VIREO_AUDIO_FREE(codec->blockBufferAllocation);
        codec->blockBufferAllocation = nullptr;
    }
    if (!codec->blockBufferAllocation)
        codec->blockBufferAllocation = VIREO_AUDIO_ALLOC(decodedBlock, 0);
    if (!codec->compressedBlock || !codec->blockBufferAllocation)
        return kAudioResultOutOfMemory;
    std::memset(codec->embeddedFormatChunk, 0, sizeof codec->embeddedFormatChunk);
    // The tag fits in one byte and the rest stays zero. What wavRead needs from the chunk is that
    // the pointer is set; the other values are taken from the fields below.
    codec->embeddedFormatChunk[0] = uint8_t(kWaveTagImaAdpcm);
    codec->formatChunk = codec->embeddedFormatChunk;
    codec->formatChunkSize = sizeof codec->embeddedFormatChunk;
    codec->formatTag = kWaveTagImaAdpcm;
    codec->channelCount = channels;
    codec->blockAlign = blockAlign;
    // From here on this is the size of the block in use, even if the buffer is larger, because
    // readImaBlock reads exactly this many bytes.
    codec->compressedBlockSize = blockAlign;
    codec->fileSamplesPerBlock = samplesPerBlock;
    codec->samplesPerBlock = samplesPerBlock;
    codec->bytesPerBlock = decodedBlock;
    codec->blockBuffer = static_cast<uint8_t*>(codec->blockBufferAllocation);
    codec->blockCursor = 0;
    codec->dataStart = 0;
    WaveFormat& format = codec->embeddedFormat;
    format = WaveFormat{};
    format.format = kSampleFormatPcm16;
    format.channels = channels;
    format.frequency = frequency;
    format.lengthBytes = lengthBytes;
    format.blockAlign = blockAlign;
    // Capped one below kPcmLengthUnknown so that a very long region is not mistaken for one of
    // unknown length.
    format.lengthPcm = uint32_t(
        std::min<uint64_t>(uint64_t(lengthBytes / blockAlign) * samplesPerBlock, kPcmLengthUnknown - 1));
    // The format lives inside the instance, so the state's pointer is good for as long as the
    // instance is.
    codec->state.waveFormats = &format;
    return codec->file->seek(0, kAudioSeekStart);
}

// Refills and returns the same static object at each call, so earlier pointers stay usable and see
// the same values.
const CodecDescription* getWavCodecDescription() {
    wavDescription = CodecDescription{};
    wavDescription.name = "RIFF WAVE";
    wavDescription.version = kCodecInterfaceVersion;
    wavDescription.timeUnits = kPositionUnitSamples | kPositionUnitRawBytes;
    wavDescription.open = wavOpen;
    wavDescription.close = wavClose;
    wavDescription.read = wavRead;
    wavDescription.setPosition = wavSetPosition;
    wavDescription.soundCreated = wavSoundCreated;
    wavDescription.checkReadInPlace = wavCheckReadInPlace;
    wavDescription.soundType = kCodecTypeWav;
    wavDescription.instanceSize = sizeof(WavCodec);
    wavDescription.construct = constructWav;
    return &wavDescription;
}

} // namespace vireo
