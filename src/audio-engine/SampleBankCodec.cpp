// The sample-bank codec of the newer layout: a 60-byte header (64 in some version-0 files), a table of
// packed sub-sound words each followed by its chunks, an optional name table, then the sample data. Every
// sub-sound has its own channels, rate, length, loop and sync points, all in the bank's one format: PCM
// is read as it stands, IMA ADPCM is decoded here block by block, VAG ADPCM through an inner VAG decoder.
// Every size and offset of the table is checked against the loaded table and the file before it is used.

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/SampleBankSupport.h"
#include "audio-engine/VorbisSetupRegistry.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vireo {

namespace {

constexpr uint8_t kBankMagic[4] = {'V', 'S', 'B', '5'};
constexpr uint32_t kBankHeaderBytes = 60;
constexpr uint32_t kBankLongHeaderBytes = 64;
constexpr uint32_t kBankFlagBigEndian = 0x1;
constexpr uint32_t kBankFlagOutputCheck = 0x2;
constexpr uint32_t kBankDataOffsetUnit = 32;
constexpr uint32_t kBankSyncNameBytes = 256;
constexpr uint32_t kBankNamedSyncBytes = 4 + kBankSyncNameBytes;
constexpr uint32_t kBankLoopAlignMpeg = 576;
// The largest table and name area a bank may have (a streamed bank's size is not known up front).
constexpr uint64_t kBankMostTableBytes = 1u << 24;
constexpr int32_t kBankRates[11] = {4000,  8000,  11000, 12000, 16000, 22050,
                                    24000, 32000, 44100, 48000, 96000};
constexpr int32_t kBankChannels[4] = {1, 2, 6, 8};

// Chunk types of a sub-sound.
enum BankChunk : uint32_t {
    kChunkIgnored = 0,
    kChunkChannels = 1,
    kChunkRate = 2,
    kChunkLoop = 3,
    kChunkNamedSync = 4,
    kChunkSync = 5,
    kChunkLayout = 8,
    kChunkVorbisSetup = 11,
};

struct BankHeader {
    uint8_t magic[4];
    uint32_t version;
    int32_t subsoundCount;
    uint32_t tableSize;
    uint32_t namesSize;
    uint32_t dataSize;
    int32_t format;
    uint32_t vorbisSetupMode;
    uint32_t flags;
    uint8_t identifier[8];
    uint8_t sharingKey[16];
};
static_assert(sizeof(BankHeader) == kBankHeaderBytes);

uint32_t bankLe32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
uint64_t bankLe64(const uint8_t* b) {
    return uint64_t(bankLe32(b)) | uint64_t(bankLe32(b + 4)) << 32;
}

// One sub-sound's packed word.
struct BankWord {
    bool hasChunks;
    uint32_t rateCode;
    uint32_t channelCode;
    uint32_t dataOffset; // in bytes from the data start
    uint32_t lengthPcm;
};
BankWord bankDecodeWord(const uint8_t* p) {
    uint64_t w = bankLe64(p);
    return {(w & 1) != 0, uint32_t(w >> 1) & 15, uint32_t(w >> 5) & 3,
            uint32_t((w >> 7) & 0x7FFFFFF) * kBankDataOffsetUnit, uint32_t(w >> 34)};
}

struct BankChunkView {
    uint32_t type;
    uint32_t size;
    const uint8_t* payload;
};

// Walks a sub-sound's chunks from p (just past its word) inside [p, end): calls visit on each and gives
// the place after the last. 33 for a chunk running past end.
template <typename Visit>
AudioEngineResult bankWalkChunks(const uint8_t* word, const uint8_t* end, Visit visit,
                                 const uint8_t** after) {
    const uint8_t* p = word + 8;
    if (bankDecodeWord(word).hasChunks) {
        for (;;) {
            if (end - p < 4)
                return kAudioResultNoWaveFormat;
            uint32_t h = bankLe32(p);
            BankChunkView chunk{h >> 25, (h >> 1) & 0xFFFFFF, p + 4};
            if (uint64_t(end - chunk.payload) < chunk.size)
                return kAudioResultNoWaveFormat;
            AudioEngineResult result = visit(chunk);
            if (result != kAudioResultOk)
                return result;
            p = chunk.payload + chunk.size;
            if (!(h & 1))
                break;
        }
    }
    if (after)
        *after = p;
    return kAudioResultOk;
}

AudioEngineResult bankCheckChunk(const BankChunkView& chunk) {
    switch (chunk.type) {
    case kChunkIgnored:
    case kChunkRate:
        return chunk.size == 4 ? kAudioResultOk : kAudioResultNoWaveFormat;
    case kChunkChannels:
        return chunk.size == 1 && chunk.payload[0] >= 1 && chunk.payload[0] <= kBankMaxChannels
                   ? kAudioResultOk
                   : kAudioResultNoWaveFormat;
    case kChunkLayout:
        return chunk.size == 1 ? kAudioResultOk : kAudioResultNoWaveFormat;
    case kChunkLoop:
        return chunk.size == 8 ? kAudioResultOk : kAudioResultNoWaveFormat;
    case kChunkNamedSync:
    case kChunkSync:
    case kChunkVorbisSetup:
        return kAudioResultOk;
    default:
        return kAudioResultUnsupportedFormat;
    }
}

class SampleBankCodec : public SampleBankInstanceBase {
public:
    BankHeader header{};
    const uint8_t** subsoundHeaders = nullptr;
    const uint8_t* lastSubsoundHeader = nullptr;
    int32_t readSubsound = 0;
    SampleBankCacheEntry* sharedEntry = nullptr;
    const uint8_t** syncChunks = nullptr;
    const uint8_t* nameTable = nullptr;
    uint32_t openMode = 0;
    int32_t* nameIndexMap = nullptr;
    // Where the loaded table and names end, and the exposed count the arrays were made for.
    const uint8_t* blockEnd = nullptr;
    uint32_t namesSize = 0;
    int32_t exposedCount = 0;
    int32_t fileCount = 0;
    bool ownsHeaderArray = true;
    // Clear when the header array came filled from the shared entry: other openers read it at the same
    // time, so this one only reads it.
    bool fillsHeaderArray = true;
    // Exposed sub-sounds (from the first) whose Vorbis setup this instance registered.
    int32_t vorbisRegistered = 0;
};

// A sub-sound's Vorbis setup chunk: the setup's identifier, its bytes (null when the chunk names it
// only), the seek table and the packet framing.
struct BankVorbisSetup {
    uint32_t setupId = 0;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    const uint8_t* seekTable = nullptr;
    uint32_t seekEntries = 0;
    int32_t lengthBytes = 2;
    int32_t headerBytes = 2;
};

// With the header's setup mode set the chunk is the identifier, a reserved word and the seek table;
// otherwise a record: a word, the identifier, the offset of the setup bytes from payload + 16 (the seek
// table fills the space before them) and their size. 33 for a record that does not fit its chunk.
AudioEngineResult bankParseVorbisSetup(uint32_t setupMode, const BankChunkView& c, BankVorbisSetup* out) {
    *out = BankVorbisSetup{};
    if (setupMode) {
        if (c.size < 4)
            return kAudioResultNotFound;
        out->setupId = bankLe32(c.payload);
        if (c.size > 8) {
            out->seekTable = c.payload + 8;
            out->seekEntries = (c.size - 8) / 8;
        }
        return kAudioResultOk;
    }
    if (c.size < 16)
        return kAudioResultNotFound;
    out->setupId = bankLe32(c.payload + 4);
    const uint64_t offset = bankLe32(c.payload + 8);
    out->size = bankLe32(c.payload + 12);
    if (16 + offset + out->size > c.size)
        return kAudioResultNotFound;
    out->data = out->size ? c.payload + 16 + offset : nullptr;
    out->seekTable = offset >= 8 ? c.payload + 16 : nullptr;
    out->seekEntries = uint32_t(offset / 8);
    out->lengthBytes = 4;
    out->headerBytes = 20;
    return kAudioResultOk;
}

SampleBankCache& bankCache() {
    static SampleBankCache cache(kBankHeaderBytes);
    return cache;
}

CodecInstance* bankConstruct(void* storage) {
    return new (storage) SampleBankCodec;
}

AudioEngineResult bankReadHeader(SampleBankCodec* bank, uint32_t* headerBytes) {
    AudioEngineFile* file = bank->file;
    AudioEngineResult result = file->seek(0, kAudioSeekStart);
    if (result == kAudioResultOk)
        result = file->read(&bank->header, 1, kBankHeaderBytes, nullptr);
    if (result != kAudioResultOk)
        return result == kAudioResultEndOfFile ? kAudioResultUnsupportedFormat : result;
    BankHeader& h = bank->header;
    if (std::memcmp(h.magic, kBankMagic, 4) != 0 || h.version > 1)
        return kAudioResultUnsupportedFormat;
    *headerBytes = kBankHeaderBytes;
    uint32_t size = 0;
    if (h.version == 0 && file->getSize(&size) == kAudioResultOk &&
        int64_t(size) - int64_t(h.dataSize) - int64_t(h.namesSize) - int64_t(h.tableSize) ==
            int64_t(kBankLongHeaderBytes)) {
        uint8_t raw[kBankLongHeaderBytes];
        result = file->seek(0, kAudioSeekStart);
        if (result == kAudioResultOk)
            result = file->read(raw, 1, kBankLongHeaderBytes, nullptr);
        if (result != kAudioResultOk)
            return result;
        std::memcpy(&h, raw, 36);
        std::memcpy(reinterpret_cast<uint8_t*>(&h) + 36, raw + 40, 24);
        *headerBytes = kBankLongHeaderBytes;
    }
    if (h.subsoundCount < 1)
        return kAudioResultFileError;
    return kAudioResultOk;
}

// The table, names and data must lie in the file, and every sub-sound needs at least its 8-byte word, so
// no allocation is sized from a field the file cannot back.
AudioEngineResult bankCheckSizes(SampleBankCodec* bank, uint32_t headerBytes) {
    const BankHeader& h = bank->header;
    uint64_t end = uint64_t(headerBytes) + h.tableSize + h.namesSize + h.dataSize;
    uint32_t size = 0;
    if (bank->file->getSize(&size) == kAudioResultOk && size != 0xFFFFFFFFu && end > size)
        return kAudioResultFileError;
    if (end > 0x7FFFFFFF || uint64_t(h.tableSize) + h.namesSize > kBankMostTableBytes ||
        uint64_t(h.subsoundCount) * 8 > h.tableSize)
        return kAudioResultNoWaveFormat;
    if (h.namesSize && uint64_t(h.subsoundCount) * 4 > h.namesSize)
        return kAudioResultNoWaveFormat;
    bank->dataStart = uint32_t(headerBytes + h.tableSize + h.namesSize);
    return kAudioResultOk;
}

// The name of a file sub-sound, or null when the bank has none or its offset points outside the names.
const char* bankName(const SampleBankCodec* bank, int32_t fileIndex) {
    if (!bank->nameTable)
        return nullptr;
    uint32_t offset = bankLe32(bank->nameTable + size_t(fileIndex) * 4);
    if (offset >= bank->namesSize)
        return nullptr;
    return reinterpret_cast<const char*>(bank->nameTable + offset);
}

int32_t bankFileIndex(const SampleBankCodec* bank, int32_t exposed) {
    if (bank->nameIndexMap)
        return bank->nameIndexMap[exposed];
    return exposed;
}

// The delivered format of an exposed sub-sound (skipLength leaves the byte length 0).
AudioEngineResult bankGetFormat(SampleBankCodec* bank, int32_t index, WaveFormat* out, bool skipLength) {
    if (index < 0 || index >= bank->exposedCount || !bank->subsoundHeaders[index])
        return kAudioResultInvalidParameter;
    const uint8_t* word = bank->subsoundHeaders[index];
    BankWord w = bankDecodeWord(word);
    *out = WaveFormat{};
    out->mode = kSoundModeSoftware;
    if (!(bank->mode & kBankOpenSkipNames))
        if (const char* name = bankName(bank, bankFileIndex(bank, index))) {
            size_t room = size_t(bank->nameTable + bank->namesSize - reinterpret_cast<const uint8_t*>(name));
            size_t length = strnlen(name, std::min<size_t>(room, sizeof(out->name) - 1));
            std::memcpy(out->name, name, length);
        }
    if (w.rateCode > 10)
        return kAudioResultNoWaveFormat;
    out->channels = kBankChannels[w.channelCode];
    out->frequency = kBankRates[w.rateCode];
    out->lengthPcm = w.lengthPcm;
    const int32_t headerFormat = bank->storedFormat;
    auto apply = [&](const BankChunkView& c) {
        if (c.type == kChunkChannels && c.size == 1)
            out->channels = c.payload[0];
        else if (c.type == kChunkRate && c.size == 4)
            out->frequency = int32_t(bankLe32(c.payload));
        else if (c.type == kChunkLoop && c.size == 8) {
            out->loopStart = bankLe32(c.payload);
            out->loopEnd = bankLe32(c.payload + 4);
            if ((bank->mode & kSoundModeKeepCompressed) && headerFormat == kSampleFormatMpeg)
                out->loopStart -= out->loopStart % kBankLoopAlignMpeg;
        } else if (c.type == kChunkLayout && c.size == 1)
            out->channelMask = c.payload[0] == 0   ? kBankChannelMaskLayout0
                               : c.payload[0] == 1 ? kBankChannelMaskStereoPairs
                               : c.payload[0] == 2 ? kBankChannelMaskLayout2
                                                   : 0;
        return kAudioResultOk;
    };
    AudioEngineResult result =
        bankWalkChunks(word, bank->blockEnd, apply, static_cast<const uint8_t**>(nullptr));
    if (result != kAudioResultOk)
        return result;
    if (out->frequency <= 0)
        return kAudioResultNoWaveFormat;
    if (!skipLength) {
        // The file's next sub-sound (the walk at open checked that its word lies in the table).
        const uint8_t* after = nullptr;
        bankWalkChunks(
            word, bank->blockEnd, [](const BankChunkView&) { return kAudioResultOk; }, &after);
        uint32_t next = bank->header.dataSize;
        if (word != bank->lastSubsoundHeader && bank->blockEnd - after >= 8)
            next = bankDecodeWord(after).dataOffset;
        out->lengthBytes = next > w.dataOffset ? next - w.dataOffset : 0;
    }
    switch (headerFormat) {
    case kSampleFormatImaAdpcm:
        out->format = sampleBankKeepsFrames(bank, out->channels) ? kSampleFormatImaAdpcm : kSampleFormatPcm16;
        break;
    case kSampleFormatAdpcm28:
        out->format = bank->vagDecoder ? kSampleFormatPcm16 : kSampleFormatAdpcm28;
        if (bank->vagDecoder)
            out->blockAlign = kBankVagDecodedBytes * uint32_t(out->channels);
        break;
    case kSampleFormatMpeg:
        out->format = sampleBankKeepsFrames(bank, out->channels) ? kSampleFormatMpeg : kSampleFormatPcm16;
        break;
    case kSampleFormatCompressed15:
        // Vorbis packets decode when they load (the inner decoder delivers 16-bit PCM), unless kept.
        out->format =
            sampleBankKeepsFrames(bank, out->channels) ? kSampleFormatCompressed15 : kSampleFormatPcm16;
        break;
    default:
        out->format = headerFormat;
        break;
    }
    if (out->blockAlign == 0 && out->format >= kSampleFormatPcm8 && out->format <= kSampleFormatFloat)
        out->blockAlign = uint32_t(audioSampleFormatBits(out->format) / 8 * out->channels);
    if (out->format == kSampleFormatImaAdpcm)
        out->blockAlign = kBankImaBlockBytes * uint32_t(out->channels);
    if (out->loopStart >= out->loopEnd) {
        out->loopStart = 0;
        out->loopEnd = out->lengthPcm ? out->lengthPcm - 1 : 0;
    }
    if (out->channelMask == 0)
        out->channelMask = out->channels == 4 ? 0x33u : out->channels == 6 ? 0x3Fu : 0u;
    return kAudioResultOk;
}

// The next sub-sound's data offset in the file's order must not be below this one's, and the last one's
// must lie inside the data: a table pointing outside the data is refused.
AudioEngineResult bankCheckDataOffsets(const BankWord& w, const BankWord* previous, uint32_t dataSize) {
    if (w.dataOffset > dataSize)
        return kAudioResultNoWaveFormat;
    if (previous && previous->dataOffset > w.dataOffset)
        return kAudioResultNoWaveFormat;
    return kAudioResultOk;
}

AudioEngineResult bankRememberSync(SampleBankCodec* bank, int32_t exposed, const uint8_t* chunkHeader) {
    if (!bank->syncChunks) {
        bank->syncChunks =
            static_cast<const uint8_t**>(VIREO_AUDIO_ALLOC(size_t(bank->exposedCount) * sizeof(uint8_t*), 0));
        if (!bank->syncChunks)
            return kAudioResultOutOfMemory;
    }
    bank->syncChunks[exposed] = chunkHeader;
    return kAudioResultOk;
}

BankChunkView bankChunkAt(const uint8_t* chunkHeader) {
    uint32_t h = bankLe32(chunkHeader);
    return {h >> 25, (h >> 1) & 0xFFFFFF, chunkHeader + 4};
}

// Registers the setup a Vorbis sub-sound's chunk names or carries; 25 for a sub-sound without one.
AudioEngineResult bankRegisterVorbisSetup(SampleBankCodec* bank, const uint8_t* chunkHeader,
                                          const WaveFormat& format) {
    if (!chunkHeader)
        return kAudioResultUnsupportedFormat;
    BankVorbisSetup setup;
    AudioEngineResult result =
        bankParseVorbisSetup(bank->header.vorbisSetupMode, bankChunkAt(chunkHeader), &setup);
    if (result != kAudioResultOk)
        return result;
    // A record without setup bytes registers nothing: its setup must be known already.
    if (!bank->header.vorbisSetupMode && !setup.data)
        return findVorbisSetup(setup.setupId) ? kAudioResultOk : kAudioResultNotFound;
    return registerVorbisSetup(format.channels, format.frequency, setup.setupId, setup.data, setup.size);
}

// The Vorbis setup of an exposed sub-sound (its chunk was checked at open).
bool bankFindVorbisSetup(SampleBankCodec* bank, int32_t subsound, BankVorbisSetup* out) {
    const uint8_t* found = nullptr;
    bankWalkChunks(
        bank->subsoundHeaders[subsound], bank->blockEnd,
        [&](const BankChunkView& c) {
            if (c.type == kChunkVorbisSetup && !found)
                found = c.payload - 4;
            return kAudioResultOk;
        },
        static_cast<const uint8_t**>(nullptr));
    return found &&
           bankParseVorbisSetup(bank->header.vorbisSetupMode, bankChunkAt(found), out) == kAudioResultOk;
}

void bankReleaseVorbisSetups(SampleBankCodec* bank) {
    for (int32_t i = 0; i < bank->vorbisRegistered; ++i) {
        BankVorbisSetup setup;
        if (bankFindVorbisSetup(bank, i, &setup) && (bank->header.vorbisSetupMode || setup.data))
            releaseVorbisSetup(setup.setupId);
    }
    bank->vorbisRegistered = 0;
}

// Walks the file's sub-sounds: validates every word and chunk, records the exposed ones and the largest
// channel count among them.
AudioEngineResult bankWalkTable(SampleBankCodec* bank, const AudioSoundCreateInfo* info, bool useList) {
    const uint8_t* p = bank->sharedEntry->block;
    const uint8_t* tableEnd = p + bank->header.tableSize;
    bank->blockEnd = tableEnd;
    BankWord previous{};
    int32_t exposed = 0;
    for (int32_t i = 0; i < bank->fileCount; ++i) {
        if (tableEnd - p < 8)
            return kAudioResultNoWaveFormat;
        const uint8_t* word = p;
        BankWord w = bankDecodeWord(word);
        AudioEngineResult result = bankCheckDataOffsets(w, i ? &previous : nullptr, bank->header.dataSize);
        if (result != kAudioResultOk)
            return result;
        previous = w;
        bool bad = false;
        bool shown = !useList || sampleBankListed(info, i, bank->fileCount, &bad);
        if (bad)
            return kAudioResultInvalidParameter;
        const uint8_t* sync = nullptr;
        const uint8_t* vorbis = nullptr;
        auto check = [&](const BankChunkView& c) {
            if (c.type == kChunkNamedSync || c.type == kChunkSync)
                sync = c.payload - 4;
            if (c.type == kChunkVorbisSetup && !vorbis)
                vorbis = c.payload - 4;
            return bankCheckChunk(c);
        };
        result = bankWalkChunks(word, tableEnd, check, &p);
        if (result != kAudioResultOk)
            return result;
        bank->lastSubsoundHeader = word;
        if (!shown)
            continue;
        if (exposed >= bank->exposedCount)
            return kAudioResultInvalidParameter;
        if (bank->fillsHeaderArray)
            bank->subsoundHeaders[exposed] = word;
        else if (bank->subsoundHeaders[exposed] != word)
            return kAudioResultNoWaveFormat;
        if (bank->nameIndexMap)
            bank->nameIndexMap[exposed] = i;
        WaveFormat format{};
        result = bankGetFormat(bank, exposed, &format, true);
        if (result != kAudioResultOk)
            return result;
        if (format.channels > 2 && !(bank->openMode & kSoundModeStream) &&
            (bank->header.format == kSampleFormatMpeg || bank->header.format == kSampleFormatCompressed12))
            return kAudioResultTooManyChannels;
        if (sync && (result = bankRememberSync(bank, exposed, sync)) != kAudioResultOk)
            return result;
        if (bank->header.format == kSampleFormatCompressed15) {
            if ((result = bankRegisterVorbisSetup(bank, vorbis, format)) != kAudioResultOk)
                return result;
            bank->vorbisRegistered = exposed + 1;
        }
        bank->maxChannels = std::max(bank->maxChannels, format.channels);
        ++exposed;
    }
    // A list naming the same index twice leaves slots unfilled.
    return exposed == bank->exposedCount ? kAudioResultOk : kAudioResultInvalidParameter;
}

// The sub-sound table (and the names unless they are skipped), loaded or taken from the shared entry.
AudioEngineResult bankLoadTable(SampleBankCodec* bank, bool found, bool wholeBank) {
    SampleBankCacheEntry* entry = bank->sharedEntry;
    if (found) {
        AudioEngineResult result = bank->file->seek(int32_t(bank->header.tableSize), kAudioSeekCurrent);
        if (result != kAudioResultOk)
            return result;
        if (entry->tables[0]) {
            bank->subsoundHeaders = static_cast<const uint8_t**>(entry->tables[0]);
            bank->ownsHeaderArray = false;
            bank->fillsHeaderArray = false;
        }
    } else {
        uint32_t size =
            bank->header.tableSize + ((bank->mode & kBankOpenSkipNames) ? 0 : bank->header.namesSize);
        entry->block = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(std::max<uint32_t>(size, 1), 0));
        if (!entry->block)
            return kAudioResultOutOfMemory;
        entry->blockSize = size;
        AudioEngineResult result = bank->file->read(entry->block, 1, size, nullptr);
        if (result != kAudioResultOk)
            return result == kAudioResultEndOfFile ? kAudioResultFileError : result;
        if (size > bank->header.tableSize && bank->header.namesSize)
            entry->nameTable = entry->block + bank->header.tableSize;
    }
    if (entry->blockSize < bank->header.tableSize)
        return kAudioResultNoWaveFormat;
    if (!bank->subsoundHeaders) {
        bank->subsoundHeaders =
            static_cast<const uint8_t**>(VIREO_AUDIO_ALLOC(size_t(bank->exposedCount) * sizeof(uint8_t*), 0));
        if (!bank->subsoundHeaders)
            return kAudioResultOutOfMemory;
        if (!found && wholeBank) {
            entry->tables[0] = bank->subsoundHeaders;
            bank->ownsHeaderArray = false;
        }
    }
    bank->nameTable = entry->nameTable;
    bank->namesSize = entry->nameTable ? entry->blockSize - bank->header.tableSize : 0;
    return kAudioResultOk;
}

AudioEngineResult bankOpenTables(SampleBankCodec* bank, const AudioSoundCreateInfo* info) {
    bool useList = false;
    bank->fileCount = bank->header.subsoundCount;
    bank->exposedCount = sampleBankRequestedCount(info, bank->fileCount, &useList);
    uint8_t key[kBankHeaderBytes];
    std::memcpy(key, &bank->header, kBankHeaderBytes);
    std::memcpy(key + 8, &bank->exposedCount, 4);
    static const uint8_t kNoKey[16] = {};
    bool found = false;
    AudioEngineResult result = kAudioResultOk;
    if (std::memcmp(bank->header.sharingKey, kNoKey, 16) != 0) {
        result = sampleBankCacheAcquire(&bankCache(), key, &bank->sharedEntry, &found);
    } else {
        bank->sharedEntry = VIREO_AUDIO_NEW(SampleBankCacheEntry);
        result = bank->sharedEntry ? kAudioResultOk : kAudioResultOutOfMemory;
        // An unshared table lives in an entry of no list.
        if (bank->sharedEntry)
            bank->sharedEntry->previous = bank->sharedEntry->next = bank->sharedEntry;
    }
    if (result != kAudioResultOk) {
        bank->sharedEntry = nullptr;
        return result;
    }
    result = bankLoadTable(bank, found, !useList);
    if (result == kAudioResultOk && bank->nameTable && useList) {
        bank->nameIndexMap =
            static_cast<int32_t*>(VIREO_AUDIO_ALLOC(size_t(bank->exposedCount) * sizeof(int32_t), 0));
        if (!bank->nameIndexMap)
            result = kAudioResultOutOfMemory;
    }
    if (result == kAudioResultOk)
        result = bankWalkTable(bank, info, useList);
    if (!found) {
        bank->sharedEntry->failed.store(result != kAudioResultOk);
        bank->sharedEntry->loading.store(0);
    }
    return result;
}

AudioEngineResult bankSetPosition(CodecState* state, int32_t subsound, uint32_t position, uint32_t unit);

AudioEngineResult bankOpen(CodecState* state, uint32_t mode, const AudioSoundCreateInfo* info) {
    auto* bank = CodecInstance::fromStateAs<SampleBankCodec>(state);
    bank->enterMemoryContext();
    bank->soundType = kCodecTypeSampleBank;
    state->subsoundCount = 0;
    state->waveFormats = nullptr;
    uint32_t headerBytes = 0;
    AudioEngineResult result = bankReadHeader(bank, &headerBytes);
    if (result != kAudioResultOk)
        return result;
    bank->flags |= kSampleBankCodecFlags;
    bank->usesOutputFormatCheck = bank->header.flags & kBankFlagOutputCheck;
    if (bank->usesOutputFormatCheck && (mode & (kSoundModeStream | kSoundModeSoftware)))
        return kAudioResultUnsupportedFormat;
    const int32_t format = bank->header.format;
    if ((mode & kSoundModeReadInPlace) && (bank->header.flags & kBankFlagBigEndian) &&
        format >= kSampleFormatPcm16 && format <= kSampleFormatFloat)
        return kAudioResultNoInPlaceRead;
    if ((result = bankCheckSizes(bank, headerBytes)) != kAudioResultOk)
        return result;
    if ((result = bank->file->seek(int32_t(headerBytes), kAudioSeekStart)) != kAudioResultOk)
        return result;
    bank->openMode = mode;
    bank->storedFormat = format;
    bank->bigEndian = (bank->header.flags & kBankFlagBigEndian) != 0;
    bank->keepsStored = (mode & kSoundModeKeepCompressed) &&
                        (format == kSampleFormatImaAdpcm || format == kSampleFormatMpeg ||
                         format == kSampleFormatCompressed15);
    if ((result = bankOpenTables(bank, info)) != kAudioResultOk)
        return result;
    if ((bank->mode & kSoundModeSoftware) && bank->system &&
        bank->maxChannels > bank->system->maxSourceChannels)
        return kAudioResultTooManyChannels;
    if ((result = sampleBankPrepareDecoding(bank)) != kAudioResultOk)
        return result;
    state->subsoundCount = bank->exposedCount;
    if (bank->exposedCount != bank->fileCount)
        bank->header.subsoundCount = bank->exposedCount;
    // Reads start at the first sub-sound's data.
    return bankSetPosition(state, 0, 0, kPositionUnitSamples);
}

AudioEngineResult bankClose(CodecState* state) {
    auto* bank = CodecInstance::fromStateAs<SampleBankCodec>(state);
    // The decoder stops before the setups it decodes with go, and they are found through the table, so
    // they go before the shared entry.
    if (bank->vorbisDecoder)
        bank->vorbisDecoder->description.close(&bank->vorbisDecoder->state);
    bankReleaseVorbisSetups(bank);
    // An unshared entry is linked to itself, so its release frees it at once.
    sampleBankCacheRelease(&bankCache(), bank->sharedEntry);
    bank->sharedEntry = nullptr;
    if (bank->ownsHeaderArray)
        VIREO_AUDIO_FREE(bank->subsoundHeaders);
    bank->subsoundHeaders = nullptr;
    VIREO_AUDIO_FREE(bank->nameIndexMap);
    VIREO_AUDIO_FREE(bank->syncChunks);
    bank->nameIndexMap = nullptr;
    bank->syncChunks = nullptr;
    sampleBankReleaseDecoding(bank);
    return kAudioResultOk;
}

AudioEngineResult bankRead(CodecState* state, void* buffer, uint32_t size, uint32_t* bytesRead) {
    return sampleBankRead(CodecInstance::fromStateAs<SampleBankCodec>(state), static_cast<uint8_t*>(buffer),
                          size, bytesRead);
}

AudioEngineResult bankSetPosition(CodecState* state, int32_t subsound, uint32_t position, uint32_t unit) {
    auto* bank = CodecInstance::fromStateAs<SampleBankCodec>(state);
    if (subsound < 0 || subsound >= bank->exposedCount)
        return kAudioResultPositionOutOfRange;
    bank->readSubsound = subsound;
    WaveFormat format{};
    AudioEngineResult result = bankGetFormat(bank, subsound, &format, false);
    if (result != kAudioResultOk)
        return result;
    uint32_t dataOffset = bank->dataStart + bankDecodeWord(bank->subsoundHeaders[subsound]).dataOffset;
    if (bank->vorbisDecoder) {
        BankVorbisSetup setup;
        if (!bankFindVorbisSetup(bank, subsound, &setup))
            return kAudioResultUnsupportedFormat;
        bank->vorbisSetupId = setup.setupId;
        bank->vorbisLengthBytes = setup.lengthBytes;
        bank->vorbisHeaderBytes = setup.headerBytes;
        bank->vorbisSeekTable = setup.seekTable;
        bank->vorbisSeekEntries = setup.seekEntries;
    }
    return sampleBankSelect(bank, format, dataOffset, position, unit,
                            (bank->openMode & kBankOpenMaxChannelsKept) != 0);
}

AudioEngineResult bankGetPosition(CodecState*, uint32_t*, uint32_t) {
    // The engine counts the position of every format this codec delivers itself.
    return kAudioResultInvalidParameter;
}

// A stream of a bank delivers every sub-sound at the bank's widest channel count, and says so.
AudioEngineResult bankSubsoundFormat(CodecState* state, int32_t index, WaveFormat* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    auto* bank = CodecInstance::fromStateAs<SampleBankCodec>(state);
    AudioEngineResult result = bankGetFormat(bank, index, out, false);
    if (result == kAudioResultOk && (bank->openMode & kBankOpenMaxChannelsKept) &&
        out->channels < bank->maxChannels && out->channels > 0) {
        out->blockAlign = out->blockAlign / uint32_t(out->channels) * uint32_t(bank->maxChannels);
        out->channels = bank->maxChannels;
    }
    return result;
}

AudioEngineResult bankPrepareSubsound(CodecState* state, int32_t subsound, AudioEngineSound* sound) {
    auto* bank = CodecInstance::fromStateAs<SampleBankCodec>(state);
    WaveFormat format{};
    if (bankGetFormat(bank, subsound, &format, true) != kAudioResultOk)
        return kAudioResultOk;
    if (!(bank->openMode & kBankOpenMaxChannelsKept))
        bank->maxChannels = format.channels;
    if (!bank->syncChunks || !bank->syncChunks[subsound] || !sound)
        return kAudioResultOk;
    const uint8_t* chunk = bank->syncChunks[subsound];
    uint32_t h = bankLe32(chunk);
    uint32_t type = h >> 25;
    uint32_t size = (h >> 1) & 0xFFFFFF;
    const uint32_t entry = type == kChunkNamedSync ? kBankNamedSyncBytes : 4;
    for (uint32_t at = 0; at + entry <= size; at += entry) {
        const uint8_t* p = chunk + 4 + at;
        char name[kBankSyncNameBytes] = {};
        if (type == kChunkNamedSync)
            std::memcpy(name, p + 4, strnlen(reinterpret_cast<const char*>(p + 4), kBankSyncNameBytes - 1));
        AudioSoundMarker* marker = nullptr;
        AudioEngineSound::addMarker(sound, bankLe32(p), kPositionUnitSamples,
                                    type == kChunkNamedSync ? name : nullptr, &marker, 0, subsound);
    }
    return kAudioResultOk;
}

AudioEngineResult bankResetDecoders(CodecState* state) {
    auto* bank = CodecInstance::fromStateAs<SampleBankCodec>(state);
    for (CodecInstance* decoder : {bank->vagDecoder, bank->mpegDecoder, bank->vorbisDecoder})
        if (decoder)
            decoder->resetBlock();
    return kAudioResultOk;
}

AudioEngineResult bankReportMemory(CodecState* state, uint64_t* bytes) {
    auto* bank = CodecInstance::fromStateAs<SampleBankCodec>(state);
    if (!bytes) {
        bank->memoryCounted = false;
        return kAudioResultOk;
    }
    if (bank->memoryCounted)
        return kAudioResultOk;
    bank->memoryCounted = true;
    *bytes += uint64_t(bank->exposedCount) * sizeof(void*) * (bank->syncChunks ? 2 : 1);
    if (bank->sharedEntry)
        *bytes += bank->sharedEntry->blockSize;
    *bytes += bank->compressedBlockSize + bank->bytesPerBlock;
    for (CodecInstance* decoder : {bank->vagDecoder, bank->mpegDecoder, bank->vorbisDecoder})
        if (decoder)
            *bytes += decoder->description.instanceSize + sizeof(WaveFormat);
    *bytes += uint64_t(bank->vorbisSeekCapacity) * 8 + bank->storedPrefixCapacity;
    *bytes += uint64_t(sampleBankCacheCount(&bankCache())) * sizeof(SampleBankCacheEntry);
    return kAudioResultOk;
}

CodecDescription bankDescription;

} // namespace

// The bank's identifier (header bytes 36-43) of an opened instance.
uint64_t sampleBankIdentifier(CodecState* state) {
    auto* bank = CodecInstance::fromStateAs<SampleBankCodec>(state);
    return bank ? bankLe64(bank->header.identifier) : 0;
}

// The first setup chunk (types 6, 7, 9, 10 and 11) of an exposed sub-sound; 25 when it has none.
AudioEngineResult sampleBankSetupChunk(CodecState* state, int32_t subsound, const uint8_t** payload,
                                       uint32_t* size) {
    auto* bank = CodecInstance::fromStateAs<SampleBankCodec>(state);
    if (!bank || subsound < 0 || subsound >= bank->exposedCount || !payload || !size)
        return kAudioResultInvalidParameter;
    const uint8_t* word = bank->subsoundHeaders[subsound];
    if (!bankDecodeWord(word).hasChunks)
        return kAudioResultUnsupportedFormat;
    AudioEngineResult found = kAudioResultUnsupportedFormat;
    bankWalkChunks(
        word, bank->blockEnd,
        [&](const BankChunkView& c) {
            if (found == kAudioResultOk ||
                !(c.type == 6 || c.type == 7 || c.type == 9 || c.type == 10 || c.type == kChunkVorbisSetup))
                return kAudioResultOk;
            *payload = c.payload;
            *size = c.size;
            found = kAudioResultOk;
            return kAudioResultOk;
        },
        nullptr);
    return found;
}

const CodecDescription* getSampleBankCodecDescription() {
    bankDescription = CodecDescription{};
    bankDescription.name = "Sample bank";
    bankDescription.version = kCodecInterfaceVersion;
    bankDescription.timeUnits = kPositionUnitSamples | kPositionUnitRawBytes;
    bankDescription.open = bankOpen;
    bankDescription.close = bankClose;
    bankDescription.read = bankRead;
    bankDescription.setPosition = bankSetPosition;
    bankDescription.getPosition = bankGetPosition;
    bankDescription.soundCreated = bankPrepareSubsound;
    bankDescription.getWaveFormat = bankSubsoundFormat;
    bankDescription.resetDecoder = bankResetDecoders;
    bankDescription.checkReadInPlace = sampleBankHasInnerDecoder;
    bankDescription.getMemoryUsed = bankReportMemory;
    bankDescription.containerSpecific[0] = reinterpret_cast<void*>(&sampleBankIdentifier);
    bankDescription.containerSpecific[1] = reinterpret_cast<void*>(&sampleBankSetupChunk);
    bankDescription.soundType = kCodecTypeSampleBank;
    bankDescription.instanceSize = sizeof(SampleBankCodec);
    bankDescription.construct = bankConstruct;
    return &bankDescription;
}

} // namespace vireo
