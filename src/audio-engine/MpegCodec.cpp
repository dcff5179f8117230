// The MPEG audio codec: the first valid Layer II or III frame is found by our own header parser (a frame
// followed by a matching one, within 4096 bytes unless the caller asks for a full search), optionally
// inside a RIFF/WAVE wrapper of format tag 0x50 or 0x55; libmpg123 then decodes from there over the
// engine's file to 16-bit PCM and seeks by sample.

#include "audio-engine/AudioCodecUnitPool.h"
#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"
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

class MpegCodec : public CodecInstance {
public:
    mpg123_handle* decoder = nullptr;
    uint32_t lengthBytes = 0;
    // The absolute end of the frames a bank's region holds (reads stop there), or 0 for the file's end.
    uint32_t regionEnd = 0;
};

CodecInstance* constructMpeg(void* storage) {
    return new (storage) MpegCodec;
}

uint32_t mpegBe32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

} // namespace

bool parseMpegFrameHeader(uint32_t word, MpegFrameHeader* out) {
    static const uint16_t kBitrates[3][15] = {
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384}, // MPEG-1 Layer II
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},  // MPEG-1 Layer III
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},      // MPEG-2 and 2.5, Layers II, III
    };
    static const uint32_t kRates[3][3] = {{44100, 48000, 32000}, {22050, 24000, 16000}, {11025, 12000, 8000}};
    if ((word & 0xFFE00000u) != 0xFFE00000u)
        return false;
    uint32_t version = (word >> 19) & 3;   // version 2.5 is 0, 2 is 2, 1 is 3
    uint32_t layerBits = (word >> 17) & 3; // layer III is 1, layer II is 2
    uint32_t bitrateIndex = (word >> 12) & 15;
    uint32_t rateIndex = (word >> 10) & 3;
    if (version == 1 || (layerBits != 1 && layerBits != 2) || bitrateIndex == 0 || bitrateIndex == 15 ||
        rateIndex == 3)
        return false;
    bool mpeg1 = version == 3;
    int layer = layerBits == 1 ? 3 : 2;
    uint32_t kbps = kBitrates[mpeg1 ? (layer == 2 ? 0 : 1) : 2][bitrateIndex];
    uint32_t rate = kRates[version == 3 ? 0 : version == 2 ? 1 : 2][rateIndex];
    uint32_t padding = (word >> 9) & 1;
    uint32_t coefficient = (layer == 3 && !mpeg1) ? 72 : 144;
    out->layer = layer;
    out->frequency = int32_t(rate);
    out->channels = ((word >> 6) & 3) == 3 ? 1 : 2;
    out->frameBytes = coefficient * kbps * 1000 / rate + padding;
    out->samplesPerFrame = (layer == 3 && !mpeg1) ? 576 : 1152;
    return out->frameBytes > 4;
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

// Finds a frame whose successor (or the end of the file) confirms it.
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
        MpegFrameHeader header{};
        if (!parseMpegFrameHeader(mpegBe32(bytes), &header))
            continue;
        if (file->seek(int32_t(at + header.frameBytes), kAudioSeekStart) != kAudioResultOk)
            continue;
        result = file->read(bytes, 1, 4, nullptr);
        MpegFrameHeader next{};
        if (result == kAudioResultEndOfFile ||
            (result == kAudioResultOk && parseMpegFrameHeader(mpegBe32(bytes), &next) &&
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

AudioEngineResult mpegClose(CodecState* state) {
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
    if (channels < 1 || channels > 2 || frequency <= 0)
        return kAudioResultTooManyChannels;
    auto* codec = static_cast<MpegCodec*>(instance);
    codec->dataStart = dataStart;
    codec->lengthBytes = lengthBytes;
    uint64_t end = uint64_t(dataStart) + lengthBytes;
    codec->regionEnd = uint32_t(std::min<uint64_t>(end, 0x7FFFFFFF));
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
