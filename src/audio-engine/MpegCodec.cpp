// The MPEG audio codec: the first valid Layer II or III frame is found by our own header parser (a frame
// followed by a matching one, within 4096 bytes unless the caller asks for a full search), optionally
// inside a RIFF/WAVE wrapper of format tag 0x50 or 0x55; libmpg123 then decodes from there over the
// engine's file to 16-bit PCM and seeks by sample.

#include "audio-engine/AudioCodecUnitPool.h"
#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/WavCodec.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace vireo {

namespace {

constexpr uint32_t kMpegSearchWindow = 4096;
constexpr uint32_t kSoundModeMpegFullSearch = 0x8000;
constexpr uint32_t kSoundModeMpegFrameIndex = 0x4000;

constexpr int32_t kMpegMostChannels = 16;
constexpr uint32_t kMpegMostFrameSamples = 1152;

// One stream of a region whose streams are interleaved frame by frame: a decoder of its own, fed one
// frame at a time (so a Layer III stream's reservoir comes from its own previous frames), and its header
// state.
struct MpegInterleavedStream {
    mpg123_handle* decoder = nullptr;
    MpegStreamState header;
};

class MpegCodec : public CodecInstance {
public:
    mpg123_handle* decoder = nullptr;
    uint32_t lengthBytes = 0;
    // The absolute end of the frames a bank's region holds (reads stop there), or 0 for the file's end.
    uint32_t regionEnd = 0;
    // A region of more than two channels: one stream per first channel it may start at, the frames of
    // all streams decoded last (interleaved over the channels) and the bytes of them handed out so far.
    int32_t interleavedChannels = 0;
    MpegInterleavedStream* streams = nullptr;
    int16_t* group = nullptr;
    uint32_t groupBytes = 0;
    uint32_t groupSent = 0;
    uint8_t frame[4 + 1792] = {};
};

CodecInstance* constructMpeg(void* storage) {
    return new (storage) MpegCodec;
}

uint32_t mpegBe32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

} // namespace

namespace {

// Bitrates in kbit/s by table (MPEG-1 Layer II, MPEG-1 Layer III, MPEG-2 and 2.5 both layers) and index.
constexpr uint16_t kMpegBitrates[3][15] = {
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},
};
constexpr uint32_t kMpegRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
constexpr uint32_t kMpegModeJointStereo = 1;
constexpr uint32_t kMpegModeMono = 3;
constexpr int32_t kMpegShortestBody = 16;
constexpr int32_t kMpegLongestBody = 1792;

// The Layer II bitrates a frame's mode may not have (outside bank data).
bool mpegLayerTwoBitrateRefused(uint32_t kbps, uint32_t mode) {
    if (mode == kMpegModeMono)
        return kbps >= 224;
    return kbps == 32 || kbps == 48 || kbps == 56 || kbps == 80;
}

// The body as a bank stores it: interleaved streams round whole frames (the longer of this and the
// stream's previous one) up to 16 bytes; Layer III frames follow the bank's padding rule.
int32_t mpegStoredBody(int32_t body, int32_t layer, uint32_t bankFlags, const MpegStreamState* stream,
                       int32_t interleavedChannels) {
    if (!(bankFlags & kMpegBankData))
        return body;
    if (interleavedChannels > 2) {
        const int32_t longer = stream && stream->previousBodyBytes > body ? stream->previousBodyBytes : body;
        return ((longer + 19) & ~15) - 4;
    }
    if (layer != 3)
        return body;
    if (bankFlags & kMpegBankPadEven)
        return ((body + 5) & ~1) - 4;
    if (bankFlags & kMpegBankPadFour)
        return ((body + 7) & ~3) - 4;
    return body;
}

} // namespace

bool parseMpegFrameHeader(uint32_t word, MpegFrameHeader* out, uint32_t bankFlags, MpegStreamState* stream,
                          int32_t interleavedChannels) {
    if ((word & 0xFFE00000u) != 0xFFE00000u)
        return false;
    const bool notMpeg25 = (word >> 20) & 1;
    const bool mpeg1 = (word >> 19) & 1;
    if (!notMpeg25 && mpeg1)
        return false; // the reserved version
    const uint32_t lowFrequency = mpeg1 ? 0 : 1;
    const int32_t layer = 4 - int32_t((word >> 17) & 3);
    if (layer != 2 && layer != 3)
        return false;
    if (stream && stream->firstLayer != 0 && stream->firstLayer != layer)
        return false;
    const uint32_t rateBits = (word >> 10) & 3;
    const uint32_t bitrateIndex = (word >> 12) & 15;
    if (rateBits == 3 || bitrateIndex == 0 || bitrateIndex == 15)
        return false;
    const uint32_t rate = kMpegRates[!notMpeg25 ? 2 : lowFrequency][rateBits];
    const uint32_t padding = (word >> 9) & 1;
    const uint32_t mode = (word >> 6) & 3;
    const uint32_t modeExtension = (word >> 4) & 3;
    const uint32_t kbps = kMpegBitrates[mpeg1 ? uint32_t(layer - 2) : 2][bitrateIndex];
    if (layer == 2) {
        if (!(bankFlags & kMpegBankData) && mpegLayerTwoBitrateRefused(kbps, mode))
            return false;
        if (mode != kMpegModeJointStereo && modeExtension != 0)
            return false;
    }
    int32_t body =
        layer == 3 ? int32_t(kbps * 144000 / (rate << lowFrequency)) : int32_t(kbps * 144000 / rate);
    body = body + int32_t(padding) - 4;
    if (body < kMpegShortestBody || body > kMpegLongestBody)
        return false;
    if (stream && stream->firstLayer == 0)
        stream->firstLayer = layer;
    out->layer = layer;
    out->frequency = int32_t(rate);
    out->channels = mode == kMpegModeMono ? 1 : 2;
    out->frameBytes = uint32_t(body) + 4;
    out->samplesPerFrame = (layer == 3 && !mpeg1) ? 576 : 1152;
    out->bodyBytes = body;
    out->storedBodyBytes = mpegStoredBody(body, layer, bankFlags, stream, interleavedChannels);
    return true;
}

namespace {

ssize_t mpegFileRead(void* handle, void* buffer, size_t bytes) {
    auto* codec = static_cast<MpegCodec*>(handle);
    uint32_t want = uint32_t(bytes > 0x40000000 ? 0x40000000 : bytes);
    if (codec->regionEnd) {
        uint32_t at = 0;
        if (codec->file->tell(&at) != kAudioResultOk)
            return -1;
        want = at >= codec->regionEnd ? 0 : std::min(want, codec->regionEnd - at);
        if (want == 0)
            return 0;
    }
    uint32_t got = 0;
    AudioEngineResult result = codec->file->read(buffer, 1, want, &got);
    if (result != kAudioResultOk && result != kAudioResultEndOfFile)
        return -1;
    return ssize_t(got);
}

off_t mpegFileSeek(void* handle, off_t offset, int origin) {
    auto* codec = static_cast<MpegCodec*>(handle);
    AudioEngineFile* file = codec->file;
    int64_t target = offset;
    if (origin == SEEK_SET)
        target += codec->dataStart;
    // A region's end is its file's end.
    if (origin == SEEK_END && codec->regionEnd) {
        target += codec->regionEnd;
        origin = SEEK_SET;
    }
    int32_t from = origin == SEEK_SET   ? kAudioSeekStart
                   : origin == SEEK_CUR ? kAudioSeekCurrent
                                        : kAudioSeekEnd;
    if (target > 0x7FFFFFFF || target < -0x7FFFFFFF || file->seek(int32_t(target), from) != kAudioResultOk)
        return -1;
    uint32_t at = 0;
    file->tell(&at);
    return off_t(at) - off_t(codec->dataStart);
}

void mpegStartLibrary() {
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

// The data start and length of a RIFF/WAVE wrapper; 25 when the wrapper holds another format, 0 with
// found false for data that is no RIFF/WAVE file.
AudioEngineResult mpegUnwrapRiff(MpegCodec* codec, bool* found) {
    *found = false;
    uint8_t header[12];
    AudioEngineFile* file = codec->file;
    if (file->seek(0, kAudioSeekStart) != kAudioResultOk ||
        file->read(header, 1, 12, nullptr) != kAudioResultOk)
        return kAudioResultOk;
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "WAVE", 4) != 0)
        return kAudioResultOk;
    *found = true;
    WavCodec parse;
    parse.file = file;
    WaveFormat format{};
    parse.state.waveFormats = &format;
    parse.dataStart = 0xFFFFFFFF;
    uint32_t riffSize = uint32_t(header[4]) | uint32_t(header[5]) << 8 | uint32_t(header[6]) << 16 |
                        uint32_t(header[7]) << 24;
    AudioEngineResult result = walkRiffChunks(&parse, riffSize);
    uint16_t tag = parse.formatChunk ? uint16_t(parse.formatChunk[0] | parse.formatChunk[1] << 8) : 0;
    parse.state.waveFormats = nullptr;
    getWavCodecDescription()->close(&parse.state);
    parse.file = nullptr;
    if (result != kAudioResultOk)
        return result;
    if (parse.dataStart == 0xFFFFFFFF || (tag != 0x50 && tag != 0x55))
        return kAudioResultUnsupportedFormat;
    codec->dataStart = parse.dataStart;
    codec->lengthBytes = format.lengthBytes;
    codec->loopStart = parse.loopStart;
    codec->loopEnd = parse.loopEnd;
    return kAudioResultOk;
}

// Whether the file holds the frame's last byte.
bool mpegFrameFits(AudioEngineFile* file, uint32_t at, uint32_t frameBytes) {
    uint8_t last = 0;
    return frameBytes > 0 && file->seek(int32_t(at + frameBytes - 1), kAudioSeekStart) == kAudioResultOk &&
           file->read(&last, 1, 1, nullptr) == kAudioResultOk;
}

// Finds a frame whose successor (or the end of the file, where the frame ends) confirms it.
AudioEngineResult mpegFindFirstFrame(MpegCodec* codec, uint32_t window, MpegFrameHeader* first) {
    AudioEngineFile* file = codec->file;
    for (uint32_t candidate = 0; candidate < window; ++candidate) {
        uint32_t at = codec->dataStart + candidate;
        AudioEngineResult result = file->seek(int32_t(at), kAudioSeekStart);
        if (result == kAudioResultCannotSeek)
            continue;
        if (result != kAudioResultOk)
            return result;
        uint8_t bytes[4];
        result = file->read(bytes, 1, 4, nullptr);
        if (result == kAudioResultEndOfFile)
            return kAudioResultUnsupportedFormat;
        if (result != kAudioResultOk)
            return result;
        // A candidate and its successor are one stream: they agree on the layer.
        MpegStreamState candidateStream;
        MpegFrameHeader header{};
        if (!parseMpegFrameHeader(mpegBe32(bytes), &header, 0, &candidateStream))
            continue;
        if (file->seek(int32_t(at + header.frameBytes), kAudioSeekStart) != kAudioResultOk)
            continue;
        result = file->read(bytes, 1, 4, nullptr);
        MpegFrameHeader next{};
        // The end of the file confirms only a frame that ends there: four bytes that look like a header
        // in other data (an Ogg page's serial number) name a frame that runs past a short file's end.
        if ((result == kAudioResultEndOfFile && mpegFrameFits(file, at, header.frameBytes)) ||
            (result == kAudioResultOk && parseMpegFrameHeader(mpegBe32(bytes), &next, 0, &candidateStream) &&
             next.frequency == header.frequency && next.channels == header.channels)) {
            codec->dataStart = at;
            *first = header;
            return kAudioResultOk;
        }
    }
    return kAudioResultUnsupportedFormat;
}

void mpegStopDecoder(MpegCodec* codec) {
    if (codec->decoder) {
        mpg123_close(codec->decoder);
        mpg123_delete(codec->decoder);
        codec->decoder = nullptr;
    }
}

// A fresh libmpg123 decoder over the codec's file from its data start, for 16-bit PCM of that rate and
// channel count.
AudioEngineResult mpegStartDecoder(MpegCodec* codec, int32_t frequency, int32_t channels) {
    mpegStopDecoder(codec);
    mpegStartLibrary();
    AudioEngineFile* file = codec->file;
    int error = MPG123_OK;
    codec->decoder = mpg123_new(nullptr, &error);
    if (!codec->decoder)
        return kAudioResultOutOfMemory;
    mpg123_param(codec->decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_format_none(codec->decoder);
    mpg123_format(codec->decoder, frequency, channels == 1 ? MPG123_MONO : MPG123_STEREO,
                  MPG123_ENC_SIGNED_16);
    if (mpg123_replace_reader_handle(codec->decoder, mpegFileRead, file->canSeek() ? mpegFileSeek : nullptr,
                                     nullptr) != MPG123_OK)
        return kAudioResultUnsupportedFormat;
    AudioEngineResult result = file->seek(int32_t(codec->dataStart), kAudioSeekStart);
    if (result != kAudioResultOk)
        return result;
    if (mpg123_open_handle(codec->decoder, codec) != MPG123_OK)
        return kAudioResultUnsupportedFormat;
    return kAudioResultOk;
}

// ---- interleaved streams ----

void mpegResetStreams(MpegCodec* codec) {
    for (int32_t i = 0; i < codec->interleavedChannels; ++i) {
        MpegInterleavedStream& stream = codec->streams[i];
        if (stream.decoder) {
            mpg123_delete(stream.decoder);
            stream.decoder = nullptr;
        }
        stream.header = MpegStreamState{};
    }
    codec->groupBytes = codec->groupSent = 0;
}

void mpegReleaseStreams(MpegCodec* codec) {
    mpegResetStreams(codec);
    VIREO_AUDIO_FREE(codec->streams);
    VIREO_AUDIO_FREE(codec->group);
    codec->streams = nullptr;
    codec->group = nullptr;
    codec->interleavedChannels = 0;
}

// Reads exactly count bytes of the region; 22 at its end.
AudioEngineResult mpegRegionRead(MpegCodec* codec, void* buffer, uint32_t count) {
    uint32_t at = 0;
    AudioEngineResult result = codec->file->tell(&at);
    if (result != kAudioResultOk)
        return result;
    if (codec->regionEnd && uint64_t(at) + count > codec->regionEnd)
        return kAudioResultEndOfFile;
    uint32_t got = 0;
    result = codec->file->read(buffer, 1, count, &got);
    if (result == kAudioResultOk && got < count)
        return kAudioResultEndOfFile;
    return result;
}

// The next frame header of the stream at its channel: a word that does not parse moves one byte on (a
// 128-byte ID3v1 tag is stepped over whole).
AudioEngineResult mpegNextHeader(MpegCodec* codec, MpegInterleavedStream& stream, MpegFrameHeader* header) {
    for (;;) {
        AudioEngineResult result = mpegRegionRead(codec, codec->frame, 4);
        if (result != kAudioResultOk)
            return result;
        if (parseMpegFrameHeader(mpegBe32(codec->frame), header, codec->flags | kMpegBankData, &stream.header,
                                 codec->interleavedChannels))
            return kAudioResultOk;
        const bool tag = std::memcmp(codec->frame, "TAG", 3) == 0;
        result = codec->file->seek(tag ? 124 : -3, kAudioSeekCurrent);
        if (result != kAudioResultOk)
            return result;
    }
}

// A decoder of the frame's rate and channels for the stream, fed frames by the codec.
AudioEngineResult mpegStartStreamDecoder(MpegInterleavedStream& stream, const MpegFrameHeader& header) {
    int error = MPG123_OK;
    stream.decoder = mpg123_new(nullptr, &error);
    if (!stream.decoder)
        return kAudioResultOutOfMemory;
    // Without read-ahead each frame fed decodes at once, without waiting for the next one's header.
    mpg123_param(stream.decoder, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_NO_READAHEAD, 0.0);
    mpg123_format_none(stream.decoder);
    mpg123_format(stream.decoder, header.frequency, header.channels == 1 ? MPG123_MONO : MPG123_STEREO,
                  MPG123_ENC_SIGNED_16);
    return mpg123_open_feed(stream.decoder) == MPG123_OK ? kAudioResultOk : kAudioResultUnsupportedFormat;
}

// Decodes one frame of the stream into its channels of the group; the samples per channel it gave.
AudioEngineResult mpegDecodeStreamFrame(MpegCodec* codec, int32_t firstChannel, const MpegFrameHeader& header,
                                        uint32_t* samples) {
    MpegInterleavedStream& stream = codec->streams[firstChannel];
    *samples = 0;
    AudioEngineResult result = mpegRegionRead(codec, codec->frame + 4, uint32_t(header.bodyBytes));
    if (result == kAudioResultOk && header.storedBodyBytes > header.bodyBytes)
        result = codec->file->seek(header.storedBodyBytes - header.bodyBytes, kAudioSeekCurrent);
    if (result != kAudioResultOk)
        return result;
    stream.header.previousBodyBytes = header.bodyBytes;
    if (!stream.decoder && (result = mpegStartStreamDecoder(stream, header)) != kAudioResultOk)
        return result;
    if (mpg123_feed(stream.decoder, codec->frame, size_t(header.bodyBytes) + 4) != MPG123_OK)
        return kAudioResultOk;
    off_t number = 0;
    unsigned char* audio = nullptr;
    size_t bytes = 0;
    int decoded = mpg123_decode_frame(stream.decoder, &number, &audio, &bytes);
    if (decoded == MPG123_NEW_FORMAT)
        decoded = mpg123_decode_frame(stream.decoder, &number, &audio, &bytes);
    // A frame that does not decode leaves its channels silent.
    if (decoded != MPG123_OK || !audio)
        return kAudioResultOk;
    const int32_t channels = header.channels;
    const int32_t total = codec->interleavedChannels;
    uint32_t count = uint32_t(bytes / 2 / size_t(channels));
    count = count < kMpegMostFrameSamples ? count : kMpegMostFrameSamples;
    const auto* pcm = reinterpret_cast<const int16_t*>(audio);
    for (uint32_t k = 0; k < count; ++k)
        for (int32_t c = 0; c < channels && firstChannel + c < total; ++c)
            codec->group[size_t(k) * size_t(total) + size_t(firstChannel + c)] =
                pcm[size_t(k) * size_t(channels) + size_t(c)];
    *samples = count;
    return kAudioResultOk;
}

// One frame of every stream, in turn, into the group: each frame's channels follow the channels decoded
// so far. 22 when the region ends before the first stream's frame.
AudioEngineResult mpegDecodeGroup(MpegCodec* codec) {
    const int32_t total = codec->interleavedChannels;
    std::memset(codec->group, 0, size_t(kMpegMostFrameSamples) * size_t(total) * sizeof(int16_t));
    codec->groupBytes = codec->groupSent = 0;
    uint32_t samples = 0;
    int32_t done = 0;
    while (done < total) {
        MpegFrameHeader header{};
        AudioEngineResult result = mpegNextHeader(codec, codec->streams[done], &header);
        if (result == kAudioResultEndOfFile && done > 0)
            break;
        if (result != kAudioResultOk)
            return result;
        uint32_t got = 0;
        result = mpegDecodeStreamFrame(codec, done, header, &got);
        if (result == kAudioResultEndOfFile && done > 0)
            break;
        if (result != kAudioResultOk)
            return result;
        samples = samples > got ? samples : got;
        done += header.channels;
    }
    codec->groupBytes = samples * uint32_t(total) * 2;
    return kAudioResultOk;
}

AudioEngineResult mpegReadInterleaved(MpegCodec* codec, uint8_t* buffer, uint32_t size, uint32_t* bytesRead) {
    *bytesRead = 0;
    while (*bytesRead < size) {
        if (codec->groupSent == codec->groupBytes) {
            AudioEngineResult result = mpegDecodeGroup(codec);
            if (result != kAudioResultOk || codec->groupBytes == 0)
                return *bytesRead ? kAudioResultOk
                                  : (result != kAudioResultOk ? result : kAudioResultEndOfFile);
        }
        uint32_t n = std::min(size - *bytesRead, codec->groupBytes - codec->groupSent);
        if (buffer)
            std::memcpy(buffer + *bytesRead, reinterpret_cast<uint8_t*>(codec->group) + codec->groupSent, n);
        codec->groupSent += n;
        *bytesRead += n;
    }
    return kAudioResultOk;
}

// Starts every stream again at the region's start, then decodes and drops position samples.
AudioEngineResult mpegSeekInterleaved(MpegCodec* codec, uint32_t position) {
    mpegResetStreams(codec);
    AudioEngineResult result = codec->file->seek(int32_t(codec->dataStart), kAudioSeekStart);
    uint64_t skip = uint64_t(position) * uint64_t(codec->interleavedChannels) * 2;
    while (result == kAudioResultOk && skip > 0) {
        uint32_t got = 0;
        result = mpegReadInterleaved(codec, nullptr, uint32_t(std::min<uint64_t>(skip, 1u << 20)), &got);
        skip -= got;
        if (got == 0)
            break;
    }
    return result == kAudioResultEndOfFile ? kAudioResultOk : result;
}

AudioEngineResult mpegStartInterleaved(MpegCodec* codec, int32_t channels) {
    mpegReleaseStreams(codec);
    codec->streams = static_cast<MpegInterleavedStream*>(
        VIREO_AUDIO_ALLOC(size_t(channels) * sizeof(MpegInterleavedStream), 0));
    codec->group = static_cast<int16_t*>(
        VIREO_AUDIO_ALLOC(size_t(kMpegMostFrameSamples) * size_t(channels) * sizeof(int16_t), 0));
    if (!codec->streams || !codec->group) {
        mpegReleaseStreams(codec);
        return kAudioResultOutOfMemory;
    }
    for (int32_t i = 0; i < channels; ++i)
        new (&codec->streams[i]) MpegInterleavedStream;
    codec->interleavedChannels = channels;
    mpegStartLibrary();
    return codec->file->seek(int32_t(codec->dataStart), kAudioSeekStart);
}

AudioEngineResult mpegClose(CodecState* state) {
    mpegReleaseStreams(CodecInstance::fromStateAs<MpegCodec>(state));
    mpegStopDecoder(CodecInstance::fromStateAs<MpegCodec>(state));
    state->waveFormats = nullptr;
    return kAudioResultOk;
}

AudioEngineResult mpegOpen(CodecState* state, uint32_t mode, const AudioSoundCreateInfo*) {
    MpegCodec* codec = CodecInstance::fromStateAs<MpegCodec>(state);
    codec->enterMemoryContext();
    codec->soundType = kCodecTypeMpeg;
    state->subsoundCount = 0;
    state->waveFormats = nullptr;
    codec->dataStart = 0;
    AudioEngineFile* file = codec->file;
    bool wrapped = false;
    AudioEngineResult result = mpegUnwrapRiff(codec, &wrapped);
    if (result != kAudioResultOk)
        return result;
    if (!wrapped) {
        uint32_t size = 0;
        file->getSize(&size);
        codec->lengthBytes = size;
    }
    uint32_t window = (mode & kSoundModeMpegFullSearch) || codec->lengthBytes < kMpegSearchWindow
                          ? codec->lengthBytes
                          : kMpegSearchWindow;
    MpegFrameHeader first{};
    result = mpegFindFirstFrame(codec, window, &first);
    if (result != kAudioResultOk)
        return result;
    if (!wrapped && codec->lengthBytes != 0xFFFFFFFF)
        codec->lengthBytes -= codec->dataStart;
    result = mpegStartDecoder(codec, first.frequency, first.channels);
    if (result != kAudioResultOk)
        return result;
    const bool keepCompressed = (mode & kSoundModeKeepCompressed) != 0;
    // A sound kept compressed needs its exact length: its voices decode no further than it.
    if (((mode & kSoundModeMpegFrameIndex) || keepCompressed) && file->canSeek())
        mpg123_scan(codec->decoder);
    WaveFormat& format = codec->embeddedFormat;
    format = WaveFormat{};
    format.format = keepCompressed ? kSampleFormatMpeg : kSampleFormatPcm16;
    format.channels = first.channels;
    format.frequency = first.frequency;
    format.lengthBytes = codec->lengthBytes;
    format.blockAlign = uint32_t(first.channels) * 2304;
    format.loopStart = codec->loopStart;
    format.loopEnd = codec->loopEnd;
    off_t length = file->canSeek() ? mpg123_length(codec->decoder) : off_t(-1);
    format.lengthPcm = length > 0 && length < 0xFFFFFFFF ? uint32_t(length) : kPcmLengthUnknown;
    state->waveFormats = &format;
    if (!keepCompressed)
        return kAudioResultOk;
    // The frames are read as stored; the system's pooled decoders decode them as the voices mix.
    mpegStopDecoder(codec);
    result = file->seek(int32_t(codec->dataStart), kAudioSeekStart);
    if (result == kAudioResultOk && codec->system)
        result = codec->system->createCompressedDecoderPool(kCodecUnitPoolMpeg, kMpegDecoderPoolBlock, 0);
    return result;
}

AudioEngineResult mpegRead(CodecState* state, void* buffer, uint32_t size, uint32_t* bytesRead) {
    MpegCodec* codec = CodecInstance::fromStateAs<MpegCodec>(state);
    *bytesRead = 0;
    if (codec->embeddedFormat.format == kSampleFormatMpeg && state->waveFormats == &codec->embeddedFormat)
        return codec->file->readBefore(uint64_t(codec->dataStart) + codec->lengthBytes, buffer, size,
                                       bytesRead);
    if (codec->interleavedChannels > 2)
        return mpegReadInterleaved(codec, static_cast<uint8_t*>(buffer), size, bytesRead);
    // An inner instance reads nothing until it is pointed at its frames.
    if (!codec->decoder)
        return kAudioResultEndOfFile;
    size_t done = 0;
    int result = MPG123_NEW_FORMAT;
    // The first read after opening announces the output format and decodes nothing.
    while (result == MPG123_NEW_FORMAT && done == 0)
        result = mpg123_read(codec->decoder, static_cast<unsigned char*>(buffer), size, &done);
    *bytesRead = uint32_t(done);
    if (result == MPG123_OK || result == MPG123_NEW_FORMAT)
        return kAudioResultOk;
    if (result == MPG123_DONE)
        return kAudioResultEndOfFile;
    return done ? kAudioResultOk : kAudioResultEndOfFile;
}

AudioEngineResult mpegSetPosition(CodecState* state, int32_t, uint32_t position, uint32_t unit) {
    MpegCodec* codec = CodecInstance::fromStateAs<MpegCodec>(state);
    if (unit == kPositionUnitRawBytes) {
        if (uint64_t(codec->dataStart) + position > 0x7FFFFFFF)
            return kAudioResultCannotSeek;
        return codec->file->seek(int32_t(codec->dataStart + position), kAudioSeekStart);
    }
    if (codec->interleavedChannels > 2)
        return codec->file->canSeek() ? mpegSeekInterleaved(codec, position) : kAudioResultCannotSeek;
    if (!codec->file->canSeek() || !codec->decoder)
        return position == 0 ? kAudioResultOk : kAudioResultCannotSeek;
    return mpg123_seek(codec->decoder, off_t(position), SEEK_SET) < 0 ? kAudioResultCannotSeek
                                                                      : kAudioResultOk;
}

CodecDescription mpegDescription;

} // namespace

AudioEngineResult mpegOpenRegion(CodecInstance* instance, uint32_t dataStart, uint32_t lengthBytes,
                                 int32_t channels, int32_t frequency) {
    if (!instance || instance->description.construct != constructMpeg || !instance->file)
        return kAudioResultInvalidParameter;
    if (channels < 1 || channels > kMpegMostChannels || frequency <= 0)
        return kAudioResultTooManyChannels;
    auto* codec = static_cast<MpegCodec*>(instance);
    codec->dataStart = dataStart;
    codec->lengthBytes = lengthBytes;
    uint64_t end = uint64_t(dataStart) + lengthBytes;
    codec->regionEnd = uint32_t(std::min<uint64_t>(end, 0x7FFFFFFF));
    if (channels > 2) {
        mpegStopDecoder(codec);
        return mpegStartInterleaved(codec, channels);
    }
    mpegReleaseStreams(codec);
    return mpegStartDecoder(codec, frequency, channels);
}

const CodecDescription* getMpegCodecDescription() {
    mpegDescription = CodecDescription{};
    mpegDescription.name = "MPEG audio";
    mpegDescription.version = kCodecInterfaceVersion;
    mpegDescription.timeUnits = kPositionUnitSamples | kPositionUnitRawBytes;
    mpegDescription.open = mpegOpen;
    mpegDescription.close = mpegClose;
    mpegDescription.read = mpegRead;
    mpegDescription.setPosition = mpegSetPosition;
    mpegDescription.soundType = kCodecTypeMpeg;
    mpegDescription.instanceSize = sizeof(MpegCodec);
    mpegDescription.construct = constructMpeg;
    return &mpegDescription;
}

} // namespace vireo
