// The Ogg Vorbis codec: libvorbisfile decodes over the engine's file (our read, seek and tell), to 16-bit
// PCM with six- and eight-channel frames put into the engine's speaker order; the stream's comments are
// the sound's tags. A file it can seek in is walked page by page at open (see VorbisPageWalk).

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"

#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

namespace vireo {

namespace {

class VorbisCodec : public CodecInstance {
public:
    OggVorbis_File decoder{};
    bool decoderOpen = false;
    int currentLink = -1;
    // Set once a later link of the chain has another channel count or rate: the stream ends there. The
    // sound's own layout (the first link's) is kept to go back to.
    bool layoutChanged = false;
    int32_t soundChannels = 0;
    int32_t soundFrequency = 0;
};

CodecInstance* constructVorbis(void* storage) {
    return new (storage) VorbisCodec;
}

// The name of a comment that has no equals sign.
constexpr char kVorbisDefaultTagName[] = "COMMENT";
constexpr int32_t kVorbisTagKind = 3;

size_t vorbisFileRead(void* buffer, size_t size, size_t count, void* source) {
    auto* file = static_cast<AudioEngineFile*>(source);
    uint64_t bytes = uint64_t(size) * count;
    if (bytes == 0)
        return 0;
    uint32_t got = 0;
    AudioEngineResult result = file->read(buffer, 1, uint32_t(bytes > 0x40000000 ? 0x40000000 : bytes), &got);
    if (result != kAudioResultOk && result != kAudioResultEndOfFile) {
        errno = EIO;
        return 0;
    }
    return size ? got / size : 0;
}

int vorbisFileSeek(void* source, ogg_int64_t offset, int origin) {
    auto* file = static_cast<AudioEngineFile*>(source);
    if (!file->canSeek() || offset > 0x7FFFFFFF || offset < -0x7FFFFFFF)
        return -1;
    int32_t from = origin == SEEK_SET   ? kAudioSeekStart
                   : origin == SEEK_CUR ? kAudioSeekCurrent
                                        : kAudioSeekEnd;
    return file->seek(int32_t(offset), from) == kAudioResultOk ? 0 : -1;
}

long vorbisFileTell(void* source) {
    uint32_t at = 0;
    static_cast<AudioEngineFile*>(source)->tell(&at);
    return long(at);
}

// ---- the pages of a file ----

// An Ogg file is a chain of links; each begins with the start pages of its logical streams, and a stream's
// pages all lie within its own link. libvorbisfile, seeking in a damaged file (bytes its page sync skips)
// that also holds pages of a stream it does not decode, has handed libogg a page whose segment table
// belongs to another page than its body, after which libogg moves a negative number of bytes. A file it
// will seek in is therefore walked once before it opens: refused when the order of its links is broken (a
// page of a link again after the next link began, a second start page of a stream within one link), and
// once it opened, when it is damaged and holds pages of a stream libvorbisfile does not decode. Damage in a
// file of only the decoded streams (a page whose checksum fails, a cut end) is left to libvorbisfile, which
// steps over it.

// The most streams the links of one file may start between them (the walk's tables are bounded).
constexpr uint32_t kVorbisMostStreams = 4096;
// A walk table's first size, in streams.
constexpr uint32_t kVorbisFirstStreamCapacity = 16;
// Bytes the walk reads at a time.
constexpr uint32_t kVorbisWalkChunk = 65536;

// One stream of a walk table: its serial number and the link it started in.
struct VorbisStreamStart {
    uint32_t serial;
    uint32_t link;
};

// Streams kept sorted by serial number, in the engine's memory.
class VorbisStreamTable {
public:
    VorbisStreamTable() = default;
    ~VorbisStreamTable() { VIREO_AUDIO_FREE(m_starts); }
    VorbisStreamTable(const VorbisStreamTable&) = delete;
    VorbisStreamTable& operator=(const VorbisStreamTable&) = delete;

    uint32_t count() const { return m_count; }
    const VorbisStreamStart& at(uint32_t index) const { return m_starts[index]; }
    // Null when the serial number is not in the table.
    VorbisStreamStart* find(uint32_t serial) {
        const uint32_t at = lowerBound(serial);
        return at < m_count && m_starts[at].serial == serial ? m_starts + at : nullptr;
    }
    // Adds a serial number not in the table: 25 past the bound, 43 without memory.
    AudioEngineResult add(uint32_t serial, uint32_t link) {
        if (m_count == kVorbisMostStreams)
            return kAudioResultUnsupportedFormat;
        if (m_count == m_capacity && !grow())
            return kAudioResultOutOfMemory;
        const uint32_t at = lowerBound(serial);
        std::memmove(m_starts + at + 1, m_starts + at, sizeof(VorbisStreamStart) * (m_count - at));
        m_starts[at] = VorbisStreamStart{serial, link};
        ++m_count;
        return kAudioResultOk;
    }

private:
    uint32_t lowerBound(uint32_t serial) const {
        uint32_t low = 0;
        uint32_t high = m_count;
        while (low < high) {
            const uint32_t middle = low + (high - low) / 2;
            if (m_starts[middle].serial < serial)
                low = middle + 1;
            else
                high = middle;
        }
        return low;
    }

    bool grow() {
        const uint32_t capacity = m_capacity ? m_capacity * 2 : kVorbisFirstStreamCapacity;
        auto* starts =
            static_cast<VorbisStreamStart*>(VIREO_AUDIO_ALLOC(sizeof(VorbisStreamStart) * capacity, 0));
        if (!starts)
            return false;
        if (m_count)
            std::memcpy(starts, m_starts, sizeof(VorbisStreamStart) * m_count);
        VIREO_AUDIO_FREE(m_starts);
        m_starts = starts;
        m_capacity = capacity;
        return true;
    }

    VorbisStreamStart* m_starts = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

// Takes the pages of a file in order and tells whether each keeps to the order of links; keeps the serial
// numbers of all pages and whether the file was damaged.
class VorbisPageWalk {
public:
    // 25 for a page out of order or a stream past the bound, 43 without memory.
    AudioEngineResult take(const ogg_page& page) {
        const uint32_t serial = uint32_t(ogg_page_serialno(&page));
        if (!m_seen.find(serial)) {
            AudioEngineResult result = m_seen.add(serial, 0);
            if (result != kAudioResultOk)
                return result;
        }
        VorbisStreamStart* known = m_started.find(serial);
        if (!ogg_page_bos(&page)) {
            m_linkHasData = true;
            // A stream whose link has ended.
            return known && known->link != m_link ? kAudioResultUnsupportedFormat : kAudioResultOk;
        }
        if (m_linkHasData) {
            ++m_link;
            m_linkHasData = false;
        }
        if (!known)
            return m_started.add(serial, m_link);
        if (known->link == m_link)
            return kAudioResultUnsupportedFormat;
        known->link = m_link;
        return kAudioResultOk;
    }

    // Bytes the page sync skipped or left over at the end.
    void noteDamage() { m_sawDamage = true; }

    // A chain of links with damage in it. libvorbisfile, mapping such a chain at open, loses the records of
    // the links it cannot read whole (kilobytes a link, never freed), so a damaged file would cost memory
    // on every try: it is refused before the decoder opens. A damaged file of one link still plays.
    bool damagedChain() const { return m_sawDamage && m_link > 0; }

    // Once the decoder opened: 25 when the file was damaged and some page belongs to none of its links.
    AudioEngineResult checkDecoded(OggVorbis_File* decoder) {
        if (!m_sawDamage)
            return kAudioResultOk;
        VorbisStreamTable decoded;
        const long links = ov_streams(decoder);
        for (long link = 0; link < links; ++link) {
            const uint32_t serial = uint32_t(ov_serialnumber(decoder, int(link)));
            AudioEngineResult result = decoded.find(serial) ? kAudioResultOk : decoded.add(serial, 0);
            if (result != kAudioResultOk)
                return result;
        }
        for (uint32_t i = 0; i < m_seen.count(); ++i)
            if (!decoded.find(m_seen.at(i).serial))
                return kAudioResultUnsupportedFormat;
        return kAudioResultOk;
    }

private:
    VorbisStreamTable m_started;
    VorbisStreamTable m_seen;
    uint32_t m_link = 0;
    bool m_linkHasData = false;
    bool m_sawDamage = false;
};

// Feeds every page of the file from its start to the walk, found as libvorbisfile finds them (libogg's page
// sync, whose checksums they pass): 25 for a page out of order, the file's failures as they come.
AudioEngineResult vorbisWalkPages(AudioEngineFile* file, VorbisPageWalk* walk) {
    AudioEngineResult result = file->seek(0, kAudioSeekStart);
    if (result != kAudioResultOk)
        return result;
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    bool ended = false;
    while (result == kAudioResultOk) {
        ogg_page page;
        const long found = ogg_sync_pageseek(&sync, &page);
        if (found > 0) {
            result = walk->take(page);
            continue;
        }
        if (found < 0) {
            walk->noteDamage();
            continue;
        }
        if (ended) {
            if (sync.fill > sync.returned)
                walk->noteDamage();
            break;
        }
        char* into = ogg_sync_buffer(&sync, long(kVorbisWalkChunk));
        if (!into) {
            result = kAudioResultOutOfMemory;
            break;
        }
        uint32_t got = 0;
        const AudioEngineResult read = file->read(into, 1, kVorbisWalkChunk, &got);
        ogg_sync_wrote(&sync, long(got));
        if (read == kAudioResultEndOfFile || got == 0)
            ended = true;
        else if (read != kAudioResultOk)
            result = read;
    }
    ogg_sync_clear(&sync);
    return result;
}

// Adds every comment of the link as a tag; at open comments without an equals sign are skipped, later
// links name them with the default name.
AudioEngineResult addComments(VorbisCodec* codec, vorbis_comment* comments, bool atOpen) {
    if (!comments)
        return kAudioResultOk;
    for (int i = 0; i < comments->comments; ++i) {
        const char* text = comments->user_comments[i];
        int length = comments->comment_lengths[i];
        if (!text || length <= 0)
            continue;
        const char* equals = static_cast<const char*>(std::memchr(text, '=', size_t(length)));
        AudioEngineResult result = kAudioResultOk;
        if (equals) {
            std::string name(text, size_t(equals - text));
            const char* value = equals + 1;
            uint32_t valueLength = uint32_t(length - (equals + 1 - text));
            result = codec->addTag(kVorbisTagKind, name.c_str(), value, valueLength, kTagDataText, !atOpen);
        } else if (!atOpen) {
            result = codec->addTag(kVorbisTagKind, kVorbisDefaultTagName, text, uint32_t(length),
                                   kTagDataText, true);
        }
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

AudioEngineResult vorbisClose(CodecState* state) {
    VorbisCodec* codec = CodecInstance::fromStateAs<VorbisCodec>(state);
    if (codec->decoderOpen) {
        codec->decoder.datasource = nullptr;
        ov_clear(&codec->decoder);
        codec->decoderOpen = false;
    }
    state->waveFormats = nullptr;
    return kAudioResultOk;
}

// ---- the RIFF/WAVE wrapper ----

// The format tag of Ogg Vorbis data in a RIFF/WAVE file.
constexpr uint16_t kVorbisRiffFormatTag = 0x6750;
// The most chunks looked at before the data chunk.
constexpr uint32_t kVorbisMostRiffChunks = 1024;

// In a RIFF/WAVE file whose format chunk has tag 0x6750, the data chunk's place and length (cut to the
// file). 25 for any other RIFF file: another tag, no format chunk before the data, no data chunk.
AudioEngineResult vorbisFindWrappedStream(AudioEngineFile* file, uint32_t* dataStart, uint32_t* dataLength) {
    char form[4] = {};
    if (file->seek(8, kAudioSeekStart) != kAudioResultOk ||
        file->read(form, 1, 4, nullptr) != kAudioResultOk || std::memcmp(form, "WAVE", 4) != 0)
        return kAudioResultUnsupportedFormat;
    bool vorbisFormat = false;
    for (uint32_t chunk = 0; chunk < kVorbisMostRiffChunks; ++chunk) {
        char id[4] = {};
        uint32_t size = 0;
        if (file->read(id, 1, 4, nullptr) != kAudioResultOk || file->readInt(&size) != kAudioResultOk)
            return kAudioResultUnsupportedFormat;
        uint32_t at = 0;
        file->tell(&at);
        if (std::memcmp(id, "fmt ", 4) == 0) {
            uint16_t tag = 0;
            if (size < 2 || file->readShort(&tag) != kAudioResultOk || tag != kVorbisRiffFormatTag)
                return kAudioResultUnsupportedFormat;
            vorbisFormat = true;
        } else if (std::memcmp(id, "data", 4) == 0) {
            if (!vorbisFormat)
                return kAudioResultUnsupportedFormat;
            *dataStart = at;
            *dataLength = file->length >= 0 ? std::min<uint32_t>(size, uint32_t(file->length) - at) : size;
            return kAudioResultOk;
        }
        // Chunks are padded to an even length.
        const uint64_t next = uint64_t(at) + size + (size & 1);
        if (next > 0x7FFFFFFF || file->seek(int32_t(next), kAudioSeekStart) != kAudioResultOk)
            return kAudioResultUnsupportedFormat;
        if (file->length >= 0 && next >= uint64_t(file->length))
            return kAudioResultUnsupportedFormat;
    }
    return kAudioResultUnsupportedFormat;
}

// Bytes of the decoder's buffers as libvorbisfile's open records show them: the page sync buffer, the
// stream's body and lacing storage, the synthesis buffers of every channel, the block's work area and the
// tables of the links.
uint64_t vorbisDecoderBytes(const OggVorbis_File& decoder) {
    uint64_t bytes = uint64_t(decoder.oy.storage) + uint64_t(decoder.os.body_storage) +
                     uint64_t(decoder.os.lacing_storage) * (sizeof(int) + sizeof(ogg_int64_t));
    const vorbis_info* info = decoder.vi;
    if (info && info->channels > 0) {
        const uint64_t channels = uint64_t(info->channels);
        bytes += channels * uint64_t(decoder.vd.pcm_storage > 0 ? decoder.vd.pcm_storage : 0) * sizeof(float);
        bytes += channels * 2 * sizeof(float*);
    }
    bytes += uint64_t(decoder.vb.localalloc > 0 ? decoder.vb.localalloc : 0);
    const uint64_t links = uint64_t(decoder.links > 0 ? decoder.links : 1);
    bytes += links * (sizeof(vorbis_info) + sizeof(vorbis_comment) + 2 * sizeof(ogg_int64_t) + sizeof(long) +
                      2 * sizeof(ogg_int64_t));
    return bytes;
}

AudioEngineResult vorbisOpenStream(VorbisCodec* codec);

AudioEngineResult vorbisOpen(CodecState* state, uint32_t, const AudioSoundCreateInfo*) {
    VorbisCodec* codec = CodecInstance::fromStateAs<VorbisCodec>(state);
    codec->enterMemoryContext();
    codec->soundType = kCodecTypeOggVorbis;
    state->subsoundCount = 0;
    state->waveFormats = nullptr;
    AudioEngineFile* file = codec->file;
    AudioEngineResult result = file->seek(0, kAudioSeekStart);
    if (result != kAudioResultOk)
        return result;
    codec->dataStart = 0;
    char capture[4] = {};
    result = file->read(capture, 1, 4, nullptr);
    if (result != kAudioResultOk)
        return result == kAudioResultEndOfFile ? result : kAudioResultUnsupportedFormat;
    if (std::memcmp(capture, "RIFF", 4) != 0)
        return vorbisOpenStream(codec);
    // A RIFF/WAVE wrapper: the decoder reads a window over its data chunk. The file goes back to the
    // whole source when this codec refuses it, for the next codec.
    uint32_t dataStart = 0, dataLength = 0;
    result = vorbisFindWrappedStream(file, &dataStart, &dataLength);
    if (result == kAudioResultOk) {
        file->setWindow(dataStart);
        if (file->length >= 0 && uint32_t(file->length) > dataLength)
            file->length = int32_t(dataLength);
        result = vorbisOpenStream(codec);
    }
    if (result != kAudioResultOk) {
        vorbisClose(state);
        file->setWindow(0);
    }
    return result;
}

// Opens the decoder on the Ogg stream at the start of the file's window.
AudioEngineResult vorbisOpenStream(VorbisCodec* codec) {
    CodecState* state = &codec->state;
    AudioEngineFile* file = codec->file;
    AudioEngineResult result = file->seek(0, kAudioSeekStart);
    if (result != kAudioResultOk)
        return result;
    char capture[4] = {};
    result = file->read(capture, 1, 4, nullptr);
    if (result != kAudioResultOk)
        return result == kAudioResultEndOfFile ? result : kAudioResultUnsupportedFormat;
    if (std::memcmp(capture, "OggS", 4) != 0)
        return kAudioResultUnsupportedFormat;
    VorbisPageWalk walk;
    if (file->canSeek()) {
        result = vorbisWalkPages(file, &walk);
        if (result != kAudioResultOk)
            return result;
        if (walk.damagedChain())
            return kAudioResultUnsupportedFormat;
    }
    file->seek(0, kAudioSeekStart);
    ov_callbacks callbacks{vorbisFileRead, file->canSeek() ? vorbisFileSeek : nullptr, nullptr,
                           file->canSeek() ? vorbisFileTell : nullptr};
    std::memset(&codec->decoder, 0, sizeof codec->decoder);
    int opened = ov_open_callbacks(file, &codec->decoder, nullptr, 0, callbacks);
    if (opened < 0)
        return opened == OV_EFAULT ? kAudioResultOutOfMemory : kAudioResultUnsupportedFormat;
    codec->decoderOpen = true;
    if (file->canSeek()) {
        result = walk.checkDecoded(&codec->decoder);
        if (result != kAudioResultOk)
            return result;
    }
    // libvorbisfile leaves a chain it scanned at open positioned in a later link, whose frames its first
    // read returns: the decoder starts at the chain's first frame.
    if (file->canSeek() && ov_streams(&codec->decoder) > 1 && ov_pcm_seek(&codec->decoder, 0) != 0)
        return kAudioResultUnsupportedFormat;
    vorbis_info* info = ov_info(&codec->decoder, -1);
    if (!info || info->channels <= 0 || info->rate <= 0)
        return kAudioResultUnsupportedFormat;
    result = addComments(codec, ov_comment(&codec->decoder, -1), true);
    if (result != kAudioResultOk)
        return result;
    WaveFormat& format = codec->embeddedFormat;
    format = WaveFormat{};
    format.format = kSampleFormatPcm16;
    format.channels = info->channels;
    format.frequency = int32_t(info->rate);
    format.blockAlign = uint32_t(info->channels) * 2;
    format.lengthBytes = file->length >= 0 ? uint32_t(file->length) : uint32_t(file->fileSize);
    if (file->canSeek()) {
        ogg_int64_t total = ov_pcm_total(&codec->decoder, -1);
        if (total <= 0)
            return kAudioResultUnsupportedFormat;
        format.lengthPcm = uint32_t(total > 0xFFFFFFFE ? 0xFFFFFFFE : total);
    } else {
        format.lengthPcm = 0x7FFFFFFF;
    }
    state->waveFormats = &format;
    codec->currentLink = -1;
    codec->soundChannels = format.channels;
    codec->soundFrequency = format.frequency;
    codec->layoutChanged = false;
    // libvorbisfile allocates from the C heap and takes no allocator: its buffers count in the instance's
    // memory counter as its records show them.
    codec->memoryUsed += vorbisDecoderBytes(codec->decoder);
    return kAudioResultOk;
}

// Six- and eight-channel frames into the engine's speaker order (slot <- decoded index).
void reorderFrames(int16_t* samples, uint32_t frames, int32_t channels) {
    static const int kSix[6] = {0, 2, 1, 5, 3, 4};
    static const int kEight[8] = {0, 2, 1, 7, 5, 6, 3, 4};
    const int* order = channels == 6 ? kSix : channels == 8 ? kEight : nullptr;
    if (!order)
        return;
    int16_t frame[8];
    for (uint32_t f = 0; f < frames; ++f) {
        int16_t* at = samples + uint64_t(f) * uint32_t(channels);
        std::memcpy(frame, at, sizeof(int16_t) * size_t(channels));
        for (int c = 0; c < channels; ++c)
            at[c] = frame[order[c]];
    }
}

// The link of a chain that holds a PCM frame (the last one past the end), or -1 when the lengths of the
// links are not known (a stream that cannot seek). libvorbisfile's own link number is not the data's on
// the first read of a file it scanned to its end at open.
int vorbisLinkAt(OggVorbis_File* decoder, ogg_int64_t frame) {
    const long links = ov_streams(decoder);
    if (frame < 0 || links <= 0 || !ov_seekable(decoder))
        return -1;
    ogg_int64_t end = 0;
    for (long i = 0; i < links; ++i) {
        const ogg_int64_t length = ov_pcm_total(decoder, int(i));
        if (length < 0)
            return -1;
        end += length;
        if (frame < end)
            return int(i);
    }
    return int(links - 1);
}

// A link of the chain whose frames have another channel count or rate than the sound's: the codec's
// format is described anew from it, and the stream ends before it (its frames cannot be read as the
// sound's frames).
bool vorbisLinkChangesLayout(VorbisCodec* codec, int link) {
    const vorbis_info* info = ov_info(&codec->decoder, link);
    WaveFormat& format = codec->embeddedFormat;
    if (!info || (info->channels == codec->soundChannels && int32_t(info->rate) == codec->soundFrequency))
        return false;
    format.channels = info->channels;
    format.frequency = int32_t(info->rate);
    format.blockAlign = uint32_t(info->channels) * 2;
    codec->layoutChanged = true;
    return true;
}

AudioEngineResult vorbisRead(CodecState* state, void* buffer, uint32_t size, uint32_t* bytesRead) {
    VorbisCodec* codec = CodecInstance::fromStateAs<VorbisCodec>(state);
    *bytesRead = 0;
    if (codec->layoutChanged)
        return kAudioResultEndOfFile;
    // A read never spans two links: the link its first frame lies in is the link of all of it.
    const int startLink = vorbisLinkAt(&codec->decoder, ov_pcm_tell(&codec->decoder));
    int link = 0;
    long got = ov_read(&codec->decoder, static_cast<char*>(buffer),
                       int(size > 0x40000000 ? 0x40000000 : size), 0, 2, 1, &link);
    if (got > 0 && vorbisLinkChangesLayout(codec, startLink >= 0 ? startLink : link))
        return kAudioResultEndOfFile;
    if (got == OV_EINVAL)
        return kAudioResultInvalidParameter;
    if (got == OV_EFAULT)
        return kAudioResultOutOfMemory;
    if (got == OV_HOLE)
        return kAudioResultOk;
    if (got <= 0)
        return kAudioResultEndOfFile;
    *bytesRead = uint32_t(got);
    int32_t channels = state->waveFormats->channels;
    reorderFrames(static_cast<int16_t*>(buffer), uint32_t(got) / 2u / uint32_t(channels), channels);
    if (link != codec->currentLink) {
        // A new link's comments are reported once, as updated tags.
        if (codec->currentLink >= 0)
            addComments(codec, ov_comment(&codec->decoder, link), false);
        codec->currentLink = link;
    }
    return kAudioResultOk;
}

AudioEngineResult vorbisSetPosition(CodecState* state, int32_t, uint32_t position, uint32_t) {
    VorbisCodec* codec = CodecInstance::fromStateAs<VorbisCodec>(state);
    if (!codec->file->canSeek())
        return position == 0 ? kAudioResultOk : kAudioResultCannotSeek;
    int result = ov_pcm_seek(&codec->decoder, ogg_int64_t(position));
    if (result == 0) {
        // A seek back into the links of the sound's layout reads on from there, described as before.
        if (codec->layoutChanged) {
            codec->layoutChanged = false;
            codec->embeddedFormat.channels = codec->soundChannels;
            codec->embeddedFormat.frequency = codec->soundFrequency;
            codec->embeddedFormat.blockAlign = uint32_t(codec->soundChannels) * 2;
        }
        return kAudioResultOk;
    }
    return result == OV_EFAULT ? kAudioResultOutOfMemory : kAudioResultCannotSeek;
}

CodecDescription vorbisDescription;

} // namespace

const CodecDescription* getVorbisCodecDescription() {
    vorbisDescription = CodecDescription{};
    vorbisDescription.name = "Ogg Vorbis";
    vorbisDescription.version = kCodecInterfaceVersion;
    vorbisDescription.timeUnits = kPositionUnitSamples;
    vorbisDescription.open = vorbisOpen;
    vorbisDescription.close = vorbisClose;
    vorbisDescription.read = vorbisRead;
    vorbisDescription.setPosition = vorbisSetPosition;
    vorbisDescription.soundType = kCodecTypeOggVorbis;
    vorbisDescription.instanceSize = sizeof(VorbisCodec);
    vorbisDescription.construct = constructVorbis;
    return &vorbisDescription;
}

} // namespace vireo
