#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/WavCodec.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

constexpr uint32_t riffId(const char (&text)[5]) {
    return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
           uint32_t(uint8_t(text[3])) << 24;
}

uint32_t readLe32(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Lists nest inside lists; each level is a call of the walker on a loader thread's small stack, and real
// files nest two deep. A deeper file is refused as malformed.
constexpr int32_t kRiffMostListDepth = 16;
// Bytes a "fmt " or cue chunk may claim when the file's size is unknown (a network stream): a hostile
// server must not make the walker allocate gigabytes before a byte of the chunk arrives.
constexpr uint64_t kRiffUnknownSizeChunkCeiling = 1u << 20;

// Whether the whole file is known to be present: a source that can seek and knows its size (a disk file
// or a memory block). A stream still arriving knows neither.
bool riffFileComplete(AudioEngineFile* file, uint32_t* size) {
    return file->canSeek() && file->getSize(size) == kAudioResultOk && *size != 0xFFFFFFFF;
}

// Bytes of the file from offset on, or the fixed ceiling when they are not known: the bound of a chunk
// that is read whole into memory.
uint64_t riffReadableFrom(AudioEngineFile* file, uint64_t offset) {
    uint32_t size = 0;
    if (!riffFileComplete(file, &size))
        return kRiffUnknownSizeChunkCeiling;
    return offset < size ? size - offset : 0;
}

AudioEngineResult readCueTable(WavCodec* codec, AudioEngineFile* file, uint64_t payload) {
    uint32_t count = 0;
    AudioEngineResult result = file->readInt(&count);
    if (result != kAudioResultOk || count == 0)
        return result;
    // The points are read on from the count whatever the chunk's own size says (the next chunk is found
    // by position), but the table must lie inside the file before anything is allocated for it, so that
    // no point is left unfilled.
    uint64_t tableBytes = uint64_t(count) * kCuePointBytes;
    if (tableBytes + 4 > riffReadableFrom(file, payload))
        return kAudioResultFileError;
    VIREO_AUDIO_FREE(codec->cuePoints);
    codec->cueCount = 0;
    codec->cuePoints = static_cast<CuePoint*>(VIREO_AUDIO_ALLOC(uint64_t(count) * sizeof(CuePoint), 0));
    if (!codec->cuePoints)
        return kAudioResultOutOfMemory;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t record[kCuePointBytes];
        result = file->read(record, 1, kCuePointBytes, nullptr);
        if (result != kAudioResultOk)
            return result;
        CuePoint& point = codec->cuePoints[i];
        point.label = point.labelBuffer;
        point.labelBuffer[0] = 0;
        point.identifier = uint16_t(readLe32(record));
        point.sampleOffset = std::max<int32_t>(0, int32_t(readLe32(record + 20)));
        codec->cueCount = int32_t(i + 1);
    }
    return kAudioResultOk;
}

AudioEngineResult readLabel(WavCodec* codec, AudioEngineFile* file, uint32_t chunkSize) {
    if (!codec->cuePoints || chunkSize < 4)
        return kAudioResultOk;
    uint32_t identifier = 0;
    AudioEngineResult result = file->readInt(&identifier);
    if (result != kAudioResultOk)
        return result;
    for (int32_t i = 0; i < codec->cueCount; ++i) {
        CuePoint& point = codec->cuePoints[i];
        if (point.identifier != uint16_t(identifier))
            continue;
        // A longer label is cut to the buffer.
        uint32_t text = std::min<uint32_t>(chunkSize - 4, kCueLabelCapacity - 1);
        uint32_t got = 0;
        result = file->read(point.labelBuffer, 1, text, &got);
        point.labelBuffer[got] = 0;
        return result;
    }
    return kAudioResultOk;
}

} // namespace

namespace {

AudioEngineResult walkRiffList(WavCodec* codec, uint32_t end, int32_t depth) {
    AudioEngineFile* file = codec->file;
    uint32_t at = 0;
    file->tell(&at);
    // Sizes are summed in 64 bits: a chunk size near 2^32 must move the walk past its end, not back to
    // where it was.
    uint64_t chunk = uint64_t(at) - 8;
    uint64_t running = 4;
    bool stop = false;
    AudioEngineResult result = kAudioResultOk;
    while (!stop) {
        if (chunk + 8 > 0x7FFFFFFF)
            break;
        result = file->seek(int32_t(chunk + 8), kAudioSeekStart);
        if (result != kAudioResultOk)
            break;
        uint8_t header[8];
        result = file->read(header, 1, 8, nullptr);
        if (result != kAudioResultOk)
            break;
        uint32_t id = readLe32(header);
        uint32_t size = readLe32(header + 4);
        uint64_t payload = chunk + 16;
        if (id == riffId("fmt ")) {
            if (size > riffReadableFrom(file, payload)) {
                result = kAudioResultFileError;
                break;
            }
            VIREO_AUDIO_FREE(codec->formatChunk);
            codec->formatChunkSize = size;
            codec->formatChunk =
                static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(std::max(size, kWavFormatChunkMinimum), 0));
            if (!codec->formatChunk) {
                result = kAudioResultOutOfMemory;
                break;
            }
            result = file->read(codec->formatChunk, 1, size, nullptr);
        } else if (id == riffId("cue ")) {
            result = readCueTable(codec, file, payload);
        } else if (id == riffId("fact")) {
            uint32_t count = 0;
            result = file->readInt(&count);
            if (codec->state.waveFormats)
                codec->state.waveFormats->lengthPcm = count;
        } else if (id == riffId("LIST")) {
            uint32_t listType = 0;
            result = file->readInt(&listType);
            if (result == kAudioResultOk)
                result = depth < kRiffMostListDepth ? walkRiffList(codec, size, depth + 1)
                                                    : kAudioResultMalformedData;
        } else if (id == riffId("labl")) {
            result = readLabel(codec, file, size);
        } else if (id == riffId("smpl")) {
            uint8_t sampler[60];
            uint32_t got = 0;
            result = file->read(sampler, 1, sizeof sampler, &got);
            if (got == sizeof sampler && readLe32(sampler + 28) != 0) {
                codec->loopStart = readLe32(sampler + 44);
                codec->loopEnd = readLe32(sampler + 48);
            }
        } else if (id == riffId("data")) {
            if (int32_t(codec->dataStart) == -1 && codec->state.waveFormats) {
                // The chunk's stated size is its length, also past the bytes there are: reads past them
                // end at the end of the data.
                codec->state.waveFormats->lengthBytes = size;
                codec->dataStart = uint32_t(payload);
            }
            if (file->canSeek())
                result = file->seek(int32_t(std::min<uint64_t>(payload + size, 0x7FFFFFFF)), kAudioSeekStart);
            else
                stop = true;
        }
        if (result != kAudioResultOk && result != kAudioResultEndOfFile)
            break;
        uint64_t step = 8 + uint64_t(size) + (size & 1);
        running += step;
        chunk += step;
        if (running >= end || running == 0)
            break;
    }
    return result == kAudioResultEndOfFile ? kAudioResultOk : result;
}

} // namespace

AudioEngineResult walkRiffChunks(WavCodec* codec, uint32_t end) {
    return walkRiffList(codec, end, 0);
}

} // namespace vireo
