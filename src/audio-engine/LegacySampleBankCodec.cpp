// The sample-bank codec of the older layout: a 48-byte header (24 bytes before version 4), fixed 80-byte
// sub-sound records with flag words (or one full record and 8-byte short records that reuse it), each
// sub-sound's data on a 32-byte boundary after the last, and optional deciphering with the opener's key.
// Every record size, extra-data block and data range is checked against the loaded area and the file.

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/SampleBankSupport.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vireo {

namespace {

constexpr uint8_t kLegacyMagic[4] = {'V', 'S', 'B', '4'};
// A bank of the newer layout is plain too: it is never deciphered.
constexpr uint8_t kLegacyPlainMagicNewer[4] = {'V', 'S', 'B', '5'};
constexpr uint8_t kLegacySyncMagic[4] = {'S', 'Y', 'N', 'C'};
constexpr uint32_t kLegacyHeaderBytes = 48;
constexpr uint32_t kLegacyShortHeaderBytes = 24;
constexpr uint32_t kLegacyRecordBytes = 80;
constexpr uint32_t kLegacyShortRecordBytes = 8;
// A 16-bit size field holding this value sends legacyRecordSize to the 32-bit field at
// kFieldExtendedSize.
constexpr uint32_t kLegacyExtendedSize = 0xFFFF;
constexpr uint32_t kLegacyFirstVersion = 0x30001;
constexpr uint32_t kLegacyLongHeaderVersion = 0x40000;
constexpr uint32_t kLegacyDataAlign = 32;
constexpr uint32_t kLegacyNameBytes = 30;
constexpr uint32_t kLegacySyncNameBytes = 256;
constexpr uint32_t kLegacyLoopAlignMpeg = 576;
// Upper bound on the header area a bank may ask to have loaded, 16 MB, checked before anything is
// allocated.
constexpr uint64_t kLegacyMostAreaBytes = 1u << 24;
// The version the codec cannot read.
constexpr AudioEngineResult kAudioResultOldBankVersion = 82;
// An extended record size below the 16-bit limit.
constexpr AudioEngineResult kAudioResultBadRecordSize = kAudioResultUnsupported;

// Header flags.
constexpr uint32_t kLegacyHeaderRefused = 0x1;
constexpr uint32_t kLegacyHeaderShortRecords = 0x2;
constexpr uint32_t kLegacyHeaderBigEndian = 0x8;
constexpr uint32_t kLegacyHeaderOutputCheck = 0x10;
constexpr uint32_t kLegacyHeaderCodecBit8 = 0x20;
constexpr uint32_t kLegacyHeaderCodecBit80 = 0x40;
// Record flags.
constexpr uint32_t kLegacyLoopNormal = 0x2;
constexpr uint32_t kLegacyLoopBidirectional = 0x4;
constexpr uint32_t kLegacyPcm8 = 0x8;
constexpr uint32_t kLegacyPcm16 = 0x10;
constexpr uint32_t kLegacyMpeg = 0x200;
constexpr uint32_t kLegacyLayout0 = 0x400;
constexpr uint32_t kLegacyLayoutPairs = 0x800;
constexpr uint32_t kLegacySyncUnnamed = 0x4000;
constexpr uint32_t kLegacyVag = 0x8000;
constexpr uint32_t kLegacyLayout2 = 0x10000;
constexpr uint32_t kLegacyFloat = 0x200000;
constexpr uint32_t kLegacyIma = 0x400000;
constexpr uint32_t kLegacyVagAlternate = 0x800000;
constexpr uint32_t kLegacyNeedsOutputVoices = 0x1000000;
constexpr uint32_t kLegacyRefusedCodec = 0x2000000;
constexpr uint32_t kLegacyRefusedFirstCodec = 0x8000000;
constexpr uint32_t kLegacyExtraData = 0x80000000;
// Playback defaults: volume and pan bytes over 255, centre pan 128.
constexpr float kLegacyVolumeScale = 1.0f / 255.0f;
constexpr float kLegacyFullLeft = -1.0f;
constexpr float kLegacyPanOffset = 1.0f;

// Assembled byte by byte, so it reads little-endian fields at any alignment; records may start at
// odd addresses because their sizes are free.
uint32_t legacyLe32(const uint8_t* b) {
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}
uint16_t legacyLe16(const uint8_t* b) {
    return uint16_t(b[0] | b[1] << 8);
}
void legacyPut16(uint8_t* b, uint32_t v) {
    b[0] = uint8_t(v);
    b[1] = uint8_t(v >> 8);
}
float legacyFloat(const uint8_t* b) {
    uint32_t bits = legacyLe32(b);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

// Field offsets of an 80-byte record.
enum LegacyField : uint32_t {
    kFieldSize = 0,
    // 30 bytes, not necessarily terminated. A first byte of 0 also has a meaning: the record
    // brings no data of its own and shares that of the record before it (see legacyWalk).
    kFieldName = 2,
    kFieldLengthPcm = 32,
    kFieldLengthBytes = 36,
    kFieldLoopStart = 40,
    kFieldLoopEnd = 44,
    kFieldFlags = 48,
    kFieldFrequency = 52,
    kFieldVolume = 56,
    kFieldPan = 58,
    kFieldPriority = 60,
    kFieldChannels = 62,
    kFieldMinDistance = 64,
    kFieldMaxDistance = 68,
    kFieldExtendedSize = 72,
    kFieldScaled1 = 76,
    kFieldScaled2 = 78,
};

// One opened bank. The record pointers it holds lead into the block of sharedEntry, which other
// openers of the same bank may be reading too, so records are only written during the creator's
// walk and stay valid until legacyClose gives the entry back.
class LegacySampleBankCodec : public SampleBankInstanceBase {
public:
    uint8_t header[kLegacyHeaderBytes] = {};
    // Indexed by exposed sub-sound, not by position in the file. Only one of the two tables is in
    // use: fullHeaders in full mode, shortHeaders in short mode, where a null slot stands for the
    // file's first record, which has no short record.
    const uint8_t** fullHeaders = nullptr;
    const uint8_t** shortHeaders = nullptr;
    const uint8_t* firstHeader = nullptr;
    // Absolute file offsets of the exposed sub-sounds' data, already including the header and the
    // header area.
    uint32_t* dataOffsets = nullptr;
    int32_t readSubsound = 0;
    SampleBankCacheEntry* sharedEntry = nullptr;
    // Null until legacyFindSync meets a first sync block, so a bank without markers needs no
    // table.
    const uint8_t** syncData = nullptr;
    uint32_t openMode = 0;
    // Own bookkeeping: counts, the header-area bounds and whether the pointer tables are the entry's.
    int32_t exposedCount = 0;
    // Records in the file. legacyWalk has to step through all of them, even when a list exposes
    // fewer.
    int32_t fileCount = 0;
    bool shortMode = false;
    const uint8_t* areaEnd = nullptr;
    // Tells legacyClose whether to free the three tables; clear once they belong to the shared
    // entry.
    bool ownsTables = true;
    // Clear when the pointer tables came filled from the shared entry: other openers read them at the
    // same time, so this one only reads them.
    bool fillsTables = true;
};

// One cache for all banks of this layout, built on first use. Its keys are header-sized, as
// legacyOpenArea makes them.
SampleBankCache& legacyCache() {
    static SampleBankCache cache(kLegacyHeaderBytes);
    return cache;
}

CodecInstance* legacyConstruct(void* storage) {
    return new (storage) LegacySampleBankCodec;
}

// The count is unsigned in the file; one with the top bit set turns negative here and fails the
// test for at least one sub-sound in legacyOpenBank.
int32_t legacyCount(const LegacySampleBankCodec* bank) {
    return int32_t(legacyLe32(bank->header + 4));
}
uint32_t legacyAreaSize(const LegacySampleBankCodec* bank) {
    return legacyLe32(bank->header + 8);
}
uint32_t legacyVersion(const LegacySampleBankCodec* bank) {
    return legacyLe32(bank->header + 16);
}
uint32_t legacyHeaderFlags(const LegacySampleBankCodec* bank) {
    return legacyLe32(bank->header + 20);
}
uint32_t legacyHeaderBytes(const LegacySampleBankCodec* bank) {
    return legacyVersion(bank) < kLegacyLongHeaderVersion ? kLegacyShortHeaderBytes : kLegacyHeaderBytes;
}

// Reads the header, deciphering it (and every later read, through the file) with the opener's key when
// it does not start with a plain magic.
AudioEngineResult legacyReadHeader(LegacySampleBankCodec* bank, const AudioSoundCreateInfo* info) {
    AudioEngineFile* file = bank->file;
    AudioEngineResult result = file->seek(0, kAudioSeekStart);
    uint32_t got = 0;
    if (result == kAudioResultOk)
        result = file->read(bank->header, 1, kLegacyHeaderBytes, &got);
    // A short file is another codec's unless it begins as a bank.
    if (result == kAudioResultEndOfFile)
        return got >= 4 && std::memcmp(bank->header, kLegacyMagic, 4) == 0 ? kAudioResultFileError
                                                                           : kAudioResultUnsupportedFormat;
    if (result != kAudioResultOk)
        return result;
    const char* key = info ? info->decryptionKey : nullptr;
    if (key && *key && std::memcmp(bank->header, kLegacyMagic, 4) != 0 &&
        std::memcmp(bank->header, kLegacyPlainMagicNewer, 4) != 0) {
        // A key longer than the file's key buffer is cut to its capacity.
        size_t length = std::min<size_t>(std::strlen(key), kAudioFileKeyCapacity);
        std::memcpy(file->key, key, length);
        file->keyLength = int32_t(length);
        // The first read was made without the key, so the header has to be read again from the
        // start to be deciphered.
        if ((result = file->seek(0, kAudioSeekStart)) == kAudioResultOk)
            result = file->read(bank->header, 1, kLegacyHeaderBytes, nullptr);
        if (result != kAudioResultOk)
            return result == kAudioResultEndOfFile ? kAudioResultFileError : result;
    }
    // Also catches a wrong or missing key: the bytes then do not begin with the magic, and the
    // bank is answered as an unknown format.
    if (std::memcmp(bank->header, kLegacyMagic, 4) != 0)
        return kAudioResultUnsupportedFormat;
    if (legacyVersion(bank) < kLegacyFirstVersion)
        return kAudioResultOldBankVersion;
    // 48 bytes were read whatever the version. With the 24-byte header the rest already belongs to
    // the first record, and without this clearing legacySampleBankIdentifier would return record
    // bytes.
    if (legacyVersion(bank) < kLegacyLongHeaderVersion)
        std::memset(bank->header + kLegacyShortHeaderBytes, 0, kLegacyHeaderBytes - kLegacyShortHeaderBytes);
    return kAudioResultOk;
}

// The size of the record at p inside [p, end), or 0 for one running past the area.
AudioEngineResult legacyRecordSize(const uint8_t* p, const uint8_t* end, uint32_t* size) {
    // Has to come before the field reads: with 80 bytes left, each fixed field up to offset 79
    // lies inside the area.
    if (end - p < int64_t(kLegacyRecordBytes))
        return kAudioResultFileError;
    uint32_t s = legacyLe16(p + kFieldSize);
    if (s == kLegacyExtendedSize) {
        s = legacyLe32(p + kFieldExtendedSize);
        if (s < kLegacyExtendedSize)
            return kAudioResultBadRecordSize;
    }
    // A size below 80 would make the walk step into the middle of the record, and a size of 0
    // would keep it on the same one. A larger size is valid: the extra bytes can hold a sync
    // block.
    if (s < kLegacyRecordBytes || uint64_t(end - p) < s)
        return kAudioResultFileError;
    *size = s;
    return kAudioResultOk;
}

// The exposed sub-sound's full record (the first one in short mode).
const uint8_t* legacyRecord(const LegacySampleBankCodec* bank, int32_t index) {
    return bank->shortMode ? bank->firstHeader : bank->fullHeaders[index];
}

// Builds the format the reader will see, which is not always the stored one: with an inner decoder
// at work the answer is 16-bit PCM. legacySetPosition uses it unchanged, while
// legacySubsoundFormat may widen it afterwards.
AudioEngineResult legacyGetFormat(LegacySampleBankCodec* bank, int32_t index, WaveFormat* out) {
    if (index < 0 || index >= bank->exposedCount)
        return kAudioResultInvalidParameter;
    const uint8_t* record = legacyRecord(bank, index);
    if (!record)
        return kAudioResultInvalidParameter;
    const uint32_t flags = legacyLe32(record + kFieldFlags);
    *out = WaveFormat{};
    // strnlen bounds the copy, since a name that fills its 30 bytes has no terminator.
    std::memcpy(out->name, record + kFieldName,
                strnlen(reinterpret_cast<const char*>(record + kFieldName), kLegacyNameBytes));
    out->channels = legacyLe16(record + kFieldChannels);
    out->frequency = int32_t(legacyLe32(record + kFieldFrequency));
    if (bank->shortMode) {
        out->mode = kSoundModeSoftware;
        // A short record holds just two words, the length in samples and then in bytes. The file's
        // first sub-sound has a null slot and takes both from the full record. No loop points are
        // read in this mode, so the loop below covers the whole sound.
        const uint8_t* own = bank->shortHeaders[index];
        out->lengthPcm = legacyLe32(own ? own : record + kFieldLengthPcm);
        out->lengthBytes = legacyLe32(own ? own + 4 : record + kFieldLengthBytes);
    } else {
        // The normal loop wins when both loop flags are set.
        out->mode = kSoundModeSoftware | ((flags & kLegacyLoopNormal)          ? kSoundModeLoopNormal
                                          : (flags & kLegacyLoopBidirectional) ? kSoundModeLoopBidirectional
                                                                               : 0);
        out->lengthPcm = legacyLe32(record + kFieldLengthPcm);
        out->lengthBytes = legacyLe32(record + kFieldLengthBytes);
        out->loopStart = legacyLe32(record + kFieldLoopStart);
        out->loopEnd = legacyLe32(record + kFieldLoopEnd);
    }
    // The field is unsigned in the file, so a rate of 0x80000000 or more is negative here and
    // refused along with 0.
    if (out->frequency <= 0)
        return kAudioResultNoWaveFormat;
    if (flags & kLegacyPcm8)
        out->format = kSampleFormatPcm8;
    else if (flags & kLegacyPcm16)
        out->format = kSampleFormatPcm16;
    else if (flags & kLegacyFloat)
        out->format = kSampleFormatFloat;
    else if (flags & kLegacyIma)
        out->format = sampleBankKeepsFrames(bank, out->channels) ? kSampleFormatImaAdpcm : kSampleFormatPcm16;
    else if (flags & (kLegacyVag | kLegacyVagAlternate)) {
        // With the inner decoder the caller gets 16-bit PCM and the block is one decoded unit per
        // channel; without it the stored frames are passed on.
        out->format = bank->vagDecoder ? kSampleFormatPcm16 : kSampleFormatAdpcm28;
        if (bank->vagDecoder)
            out->blockAlign = kBankVagDecodedBytes * uint32_t(out->channels);
    } else if (flags & kLegacyMpeg)
        out->format = bank->mpegDecoder && !sampleBankKeepsFrames(bank, out->channels) ? kSampleFormatPcm16
                                                                                       : kSampleFormatMpeg;
    else
        out->format = kSampleFormatNone;
    // A block align set for the decoder above is kept. For plain samples it is one frame: 16-bit
    // stereo gives 16 / 8 * 2 = 4 bytes.
    if (out->blockAlign == 0 && out->format >= kSampleFormatPcm8 && out->format <= kSampleFormatFloat)
        out->blockAlign = uint32_t(audioSampleFormatBits(out->format) / 8 * out->channels);
    // An empty or reversed loop range becomes the whole sound, so 1000 samples loop from 0 to 999.
    // The test on the length keeps an empty sound from wrapping to the largest value.
    if (out->loopStart >= out->loopEnd) {
        out->loopStart = 0;
        out->loopEnd = out->lengthPcm ? out->lengthPcm - 1 : 0;
    }
    out->channelMask = (flags & kLegacyLayout0)       ? kBankChannelMaskLayout0
                       : (flags & kLegacyLayoutPairs) ? kBankChannelMaskStereoPairs
                       : (flags & kLegacyLayout2)     ? kBankChannelMaskLayout2
                                                      : 0;
    // Without a layout flag only 4 and 6 channels get a default mask; other counts keep 0.
    if (out->channelMask == 0)
        out->channelMask = out->channels == 4 ? 0x33u : out->channels == 6 ? 0x3Fu : 0u;
    return kAudioResultOk;
}

// The stored format of the bank: the first record's codec choice.
AudioEngineResult legacyStoredFormat(uint32_t flags, int32_t* out) {
    // Tests the codec flags in the same order as legacyGetFormat, so both settle on the same codec
    // when a record has several set. This one names what the file stores, not what a read
    // delivers.
    if (flags & kLegacyRefusedFirstCodec)
        return kAudioResultUnsupportedFormat;
    *out = (flags & kLegacyPcm8)                          ? kSampleFormatPcm8
           : (flags & kLegacyPcm16)                       ? kSampleFormatPcm16
           : (flags & kLegacyFloat)                       ? kSampleFormatFloat
           : (flags & kLegacyIma)                         ? kSampleFormatImaAdpcm
           : (flags & (kLegacyVag | kLegacyVagAlternate)) ? kSampleFormatAdpcm28
           : (flags & kLegacyMpeg)                        ? kSampleFormatMpeg
                                                          : kSampleFormatNone;
    return kAudioResultOk;
}

// The checks every sub-sound passes (its record is the first one's in short mode).
AudioEngineResult legacyCheckRecord(LegacySampleBankCodec* bank, const uint8_t* record) {
    const uint32_t flags = legacyLe32(record + kFieldFlags);
    const int32_t channels = legacyLe16(record + kFieldChannels);
    if (channels == 0)
        return kAudioResultFileError;
    if (channels > kBankMaxChannels)
        return kAudioResultTooManyChannels;
    // The walk checks hidden sub-sounds too, so this ends as the widest channel count of the whole
    // file, not just of the exposed part.
    bank->maxChannels = std::max(bank->maxChannels, channels);
    if ((bank->mode & kSoundModeSoftware) && bank->system && channels > bank->system->maxSourceChannels)
        return kAudioResultTooManyChannels;
    if (flags & kLegacyRefusedCodec)
        return kAudioResultUnsupportedFormat;
    if ((flags & kLegacyNeedsOutputVoices) && !(bank->openMode & kSoundModeOutputVoices))
        return kAudioResultUnsupportedFormat;
    // Banks that are not streamed take these codecs with at most two channels.
    if ((flags & (kLegacyMpeg | kLegacyRefusedFirstCodec)) && channels > 2 &&
        !(bank->openMode & kSoundModeStream))
        return kAudioResultTooManyChannels;
    return kAudioResultOk;
}

// Normalises a record the creator of the area loaded (once per area, not once per opener).
void legacyNormalise(LegacySampleBankCodec* bank, uint8_t* record) {
    // Not repeatable: a second pass would scale by 16 instead of 4. That is why legacyOpenArea
    // lets only the creator of an area normalise it, and only once.
    legacyPut16(record + kFieldScaled1, uint32_t(legacyLe16(record + kFieldScaled1)) * 4);
    legacyPut16(record + kFieldScaled2, uint32_t(legacyLe16(record + kFieldScaled2)) * 4);
    // Equal distances, such as 0 and 0, leave no range to fade over; they are replaced by 1 and
    // the default maximum. The comparison is on the raw bits.
    if (legacyLe32(record + kFieldMinDistance) == legacyLe32(record + kFieldMaxDistance)) {
        const float one = 1.0f;
        const float most = kDefaultMaxDistance;
        std::memcpy(record + kFieldMinDistance, &one, 4);
        std::memcpy(record + kFieldMaxDistance, &most, 4);
    }
    uint32_t flags = legacyLe32(record + kFieldFlags);
    if ((bank->openMode & kSoundModeKeepCompressed) && (flags & kLegacyMpeg)) {
        uint32_t start = legacyLe32(record + kFieldLoopStart);
        // Rounds the loop start down to a multiple of 576, so 1000 becomes 576 and anything below
        // 576 becomes 0.
        start -= start % kLegacyLoopAlignMpeg;
        std::memcpy(record + kFieldLoopStart, &start, 4);
    }
}

// Advances the data position by a sub-sound's bytes rounded up to 32; its data must lie in the file.
AudioEngineResult legacyTakeData(uint64_t* position, uint32_t bytes, uint64_t fileSize, uint32_t* offset) {
    // Added in 64 bits, so a huge length cannot wrap past the test. From position 1000, 100 bytes
    // give offset 1000 and move the position to 1128. The padding itself may pass the end of the
    // file; only the next sub-sound's data would then fail here.
    if (*position + bytes > fileSize)
        return kAudioResultFileError;
    *offset = uint32_t(*position);
    *position += (uint64_t(bytes) + kLegacyDataAlign - 1) / kLegacyDataAlign * kLegacyDataAlign;
    return kAudioResultOk;
}

// What a walk needs besides the bank. normalise may be true only for the opener that created the
// area, because it makes the walk write to the records.
struct LegacyWalk {
    const AudioSoundCreateInfo* info;
    bool useList;
    bool normalise;
    uint64_t fileSize;
};

// Walks every record of the file, fills the exposed slots and their data offsets.
AudioEngineResult legacyWalk(LegacySampleBankCodec* bank, const LegacyWalk& walk) {
    uint8_t* p = bank->sharedEntry->block;
    const uint8_t* end = bank->areaEnd;
    uint64_t position = bank->dataStart;
    int32_t exposed = 0;
    // Carried from record to record so that several nameless ones in a row all share the data of
    // the last named one.
    uint32_t previousOffset = 0;
    for (int32_t i = 0; i < bank->fileCount; ++i) {
        bool bad = false;
        bool shown = !walk.useList || sampleBankListed(walk.info, i, bank->fileCount, &bad);
        if (bad)
            return kAudioResultInvalidParameter;
        uint32_t offset = 0;
        AudioEngineResult result = kAudioResultOk;
        // p moves past the record below, so its start is kept for the checks and the tables.
        const uint8_t* slot = p;
        if (bank->shortMode && i > 0) {
            if (end - p < int64_t(kLegacyShortRecordBytes))
                return kAudioResultFileError;
            // The result is not tested here but after both branches, together with that of the
            // full records.
            result = legacyTakeData(&position, legacyLe32(p + 4), walk.fileSize, &offset);
            p += kLegacyShortRecordBytes;
        } else {
            uint32_t size = 0;
            if ((result = legacyRecordSize(p, end, &size)) != kAudioResultOk)
                return result;
            if (i == 0)
                bank->firstHeader = p;
            if (walk.normalise)
                legacyNormalise(bank, p);
            // A nameless record takes the offset of the one before and does not move the position,
            // since it adds no data to the file. The first record has nothing to share, so it must
            // have a name.
            if (p[kFieldName] != 0) {
                result = legacyTakeData(&position, legacyLe32(p + kFieldLengthBytes), walk.fileSize, &offset);
            } else {
                if (i == 0)
                    return kAudioResultFileError;
                offset = previousOffset;
            }
            p += size;
        }
        if (result != kAudioResultOk)
            return result;
        previousOffset = offset;
        // Runs before hidden sub-sounds are skipped, so one record this codec refuses makes the
        // whole bank fail to open, even if the list leaves it out.
        if ((result = legacyCheckRecord(bank, bank->shortMode ? bank->firstHeader : slot)) != kAudioResultOk)
            return result;
        // Skipping comes this late because offsets are stored nowhere: each is the sum of the
        // lengths before it, and a hidden sub-sound's data still takes up room.
        if (!shown)
            continue;
        // The tables have exposedCount slots; this keeps a further match from being written behind
        // them.
        if (exposed >= bank->exposedCount)
            return kAudioResultInvalidParameter;
        const uint8_t* header = (bank->shortMode && i == 0) ? nullptr : slot;
        const uint8_t** headers = bank->shortMode ? bank->shortHeaders : bank->fullHeaders;
        // Tables taken from the shared entry are compared instead of written. A difference means
        // that the bank being opened does not match the one that filled them.
        if (bank->fillsTables) {
            headers[exposed] = header;
            bank->dataOffsets[exposed] = offset;
        } else if (headers[exposed] != header || bank->dataOffsets[exposed] != offset) {
            return kAudioResultFileError;
        }
        ++exposed;
    }
    // Fewer matches than slots would leave table entries that were never filled, so that counts as
    // a failure too.
    return exposed == bank->exposedCount ? kAudioResultOk : kAudioResultInvalidParameter;
}

// The header area, loaded or taken from the shared entry, and the exposed tables.
AudioEngineResult legacyLoadArea(LegacySampleBankCodec* bank, bool found, bool wholeBank) {
    SampleBankCacheEntry* entry = bank->sharedEntry;
    const uint32_t area = legacyAreaSize(bank);
    if (found) {
        // The area is in memory already, but the file still has to stand behind it, just as the
        // reading branch leaves it. The seek is relative and relies on legacyOpenBank having
        // placed the file at the end of the header.
        AudioEngineResult result = bank->file->seek(int32_t(area), kAudioSeekCurrent);
        if (result != kAudioResultOk)
            return result;
        // The entry has tables only if its creator exposed the whole bank. Otherwise this opener
        // goes on below and makes its own, over the shared block.
        if (entry->tables[0] || entry->tables[1]) {
            bank->fullHeaders = static_cast<const uint8_t**>(entry->tables[0]);
            bank->shortHeaders = static_cast<const uint8_t**>(entry->tables[1]);
            bank->dataOffsets = static_cast<uint32_t*>(entry->tables[2]);
            bank->ownsTables = false;
            bank->fillsTables = false;
        }
    } else {
        entry->block = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(std::max<uint32_t>(area, 1), 0));
        if (!entry->block)
            return kAudioResultOutOfMemory;
        entry->blockSize = area;
        AudioEngineResult result = bank->file->read(entry->block, 1, area, nullptr);
        if (result != kAudioResultOk)
            return result == kAudioResultEndOfFile ? kAudioResultFileError : result;
    }
    // The smaller of the loaded size and the size this header states, so a walk stays inside the
    // block even if the two differ.
    bank->areaEnd = entry->block + std::min(entry->blockSize, area);
    if (bank->dataOffsets)
        return kAudioResultOk;
    const size_t count = size_t(bank->exposedCount);
    auto** table = static_cast<const uint8_t**>(VIREO_AUDIO_ALLOC(count * sizeof(uint8_t*), 0));
    // Both tables are stored in the bank before the test for null, so legacyClose finds and frees
    // the one that was allocated if the other was not.
    bank->dataOffsets = static_cast<uint32_t*>(VIREO_AUDIO_ALLOC(count * sizeof(uint32_t), 0));
    (bank->shortMode ? bank->shortHeaders : bank->fullHeaders) = table;
    if (!table || !bank->dataOffsets)
        return kAudioResultOutOfMemory;
    // The tables go to the entry only from its creator and only for a whole bank: the cache key
    // holds the number of exposed sub-sounds but not which ones a list picked. A private entry
    // links to itself and is left out. From here on the entry owns the tables.
    if (!found && wholeBank && bank->sharedEntry->next != bank->sharedEntry) {
        entry->tables[0] = bank->fullHeaders;
        entry->tables[1] = bank->shortHeaders;
        entry->tables[2] = bank->dataOffsets;
        bank->ownsTables = false;
    }
    return kAudioResultOk;
}

// The sync block of a full record: extra data that begins with the sync magic and fits the record.
const uint8_t* legacySyncBlock(const uint8_t* record, const uint8_t* end) {
    uint32_t size = 0;
    // 80 + 8 bytes are the least that hold the magic and the marker count behind the record, so
    // later reads of the count need no test of their own.
    if (!(legacyLe32(record + kFieldFlags) & kLegacyExtraData) ||
        legacyRecordSize(record, end, &size) != kAudioResultOk || size < kLegacyRecordBytes + 8 ||
        std::memcmp(record + kLegacyRecordBytes, kLegacySyncMagic, 4) != 0)
        return nullptr;
    return record + kLegacyRecordBytes;
}

AudioEngineResult legacyFindSync(LegacySampleBankCodec* bank) {
    // Short records have no extra data, so no markers are looked for.
    if (bank->shortMode)
        return kAudioResultOk;
    for (int32_t i = 0; i < bank->exposedCount; ++i) {
        const uint8_t* sync =
            bank->fullHeaders[i] ? legacySyncBlock(bank->fullHeaders[i], bank->areaEnd) : nullptr;
        if (!sync)
            continue;
        if (!bank->syncData) {
            bank->syncData = static_cast<const uint8_t**>(
                VIREO_AUDIO_ALLOC(size_t(bank->exposedCount) * sizeof(uint8_t*), 0));
            if (!bank->syncData)
                return kAudioResultOutOfMemory;
        }
        bank->syncData[i] = sync;
    }
    return kAudioResultOk;
}

AudioEngineResult legacyOpenArea(LegacySampleBankCodec* bank, const AudioSoundCreateInfo* info) {
    bool useList = false;
    bank->fileCount = legacyCount(bank);
    bank->exposedCount = sampleBankRequestedCount(info, bank->fileCount, &useList);
    uint8_t key[kLegacyHeaderBytes];
    std::memcpy(key, bank->header, kLegacyHeaderBytes);
    // The file's count is replaced by the exposed count, so opening 10 and opening 50 sub-sounds
    // of the same bank lead to different entries.
    std::memcpy(key + 4, &bank->exposedCount, 4);
    static const uint8_t kNoKey[16] = {};
    // Only banks with the long header whose bytes 32 to 47 differ from kNoKey are shared. The
    // others get a private entry, used in the same way by the rest of the code.
    const bool shared =
        legacyVersion(bank) >= kLegacyLongHeaderVersion && std::memcmp(bank->header + 32, kNoKey, 16) != 0;
    bool found = false;
    AudioEngineResult result = kAudioResultOk;
    if (shared) {
        result = sampleBankCacheAcquire(&legacyCache(), key, &bank->sharedEntry, &found);
    } else {
        bank->sharedEntry = VIREO_AUDIO_NEW(SampleBankCacheEntry);
        result = bank->sharedEntry ? kAudioResultOk : kAudioResultOutOfMemory;
        // Linked to itself, which is how legacyLoadArea recognises an entry that is not in the
        // cache.
        if (bank->sharedEntry)
            bank->sharedEntry->previous = bank->sharedEntry->next = bank->sharedEntry;
    }
    if (result != kAudioResultOk) {
        // Cleared so that legacyClose does not release an entry this bank never got.
        bank->sharedEntry = nullptr;
        return result;
    }
    result = legacyLoadArea(bank, found, !useList);
    uint32_t fileSize = 0;
    if (result == kAudioResultOk)
        result = bank->file->getSize(&fileSize);
    if (result == kAudioResultOk) {
        LegacyWalk walk{info, useList, !found && !bank->sharedEntry->normalised, fileSize};
        result = legacyWalk(bank, walk);
        // Only the creator writes the entry; the openers that found it read it at the same time.
        if (!found)
            bank->sharedEntry->normalised = true;
    }
    // Done on failure as well, otherwise the entry would stay marked as loading. failed is stored
    // first, so an opener that sees loading at 0 also sees how the load ended.
    if (!found) {
        bank->sharedEntry->failed.store(result != kAudioResultOk);
        bank->sharedEntry->loading.store(0);
    }
    // The sync table belongs to each opener and is not part of the entry, so it can be built after
    // the entry is released to others.
    if (result == kAudioResultOk)
        result = legacyFindSync(bank);
    return result;
}

AudioEngineResult legacySetPosition(CodecState* state, int32_t subsound, uint32_t position, uint32_t unit);

// Opens in fixed steps: header, flag checks, size checks, area and walk, stored format, decoders,
// first sub-sound. On an early return it frees nothing; what was allocated stays in the bank for
// legacyClose.
AudioEngineResult legacyOpenBank(CodecState* state, uint32_t mode, const AudioSoundCreateInfo* info) {
    auto* bank = CodecInstance::fromStateAs<LegacySampleBankCodec>(state);
    bank->enterMemoryContext();
    bank->soundType = kCodecTypeSampleBank;
    state->subsoundCount = 0;
    state->waveFormats = nullptr;
    AudioEngineResult result = legacyReadHeader(bank, info);
    if (result != kAudioResultOk)
        return result;
    const uint32_t headerFlags = legacyHeaderFlags(bank);
    bank->flags |= 0x2;
    if (headerFlags & kLegacyHeaderCodecBit8)
        bank->flags |= 0x8;
    else if (headerFlags & kLegacyHeaderCodecBit80)
        bank->flags |= 0x80;
    if (legacyCount(bank) < 1)
        return kAudioResultFileError;
    if (headerFlags & kLegacyHeaderRefused)
        return kAudioResultUnsupportedFormat;
    // Banks with this flag are refused for streaming and for software mixing.
    bank->usesOutputFormatCheck = headerFlags & kLegacyHeaderOutputCheck;
    if (bank->usesOutputFormatCheck && (mode & (kSoundModeStream | kSoundModeSoftware)))
        return kAudioResultUnsupportedFormat;
    bank->shortMode = (headerFlags & kLegacyHeaderShortRecords) != 0;
    bank->bigEndian = (headerFlags & kLegacyHeaderBigEndian) != 0;
    // Has to be set before legacyOpenArea, because the record checks and the normalising read it
    // during the walk.
    bank->openMode = mode;
    const uint32_t area = legacyAreaSize(bank);
    // The fewest bytes the records can take: 100 sub-sounds need 80 + 99 * 8 = 872 in short mode
    // and 8000 in full mode. Computed in 64 bits so a large count cannot overflow.
    const int64_t least = bank->shortMode ? int64_t(kLegacyRecordBytes) +
                                                int64_t(legacyCount(bank) - 1) * kLegacyShortRecordBytes
                                          : int64_t(legacyCount(bank)) * kLegacyRecordBytes;
    uint32_t fileSize = 0;
    if ((result = bank->file->getSize(&fileSize)) != kAudioResultOk)
        return result;
    const uint64_t dataStart = uint64_t(legacyHeaderBytes(bank)) + area;
    // The area must hold every record and lie in the file, so no table is sized from an unbacked count.
    if (area > kLegacyMostAreaBytes || least > int64_t(area) || dataStart > fileSize)
        return kAudioResultFileError;
    bank->dataStart = uint32_t(dataStart);
    // The header read went 48 bytes in even when the header has 24, so the file is placed again
    // where the area begins.
    if ((result = bank->file->seek(int32_t(legacyHeaderBytes(bank)), kAudioSeekStart)) != kAudioResultOk)
        return result;
    if ((result = legacyOpenArea(bank, info)) != kAudioResultOk)
        return result;
    // The walk has set firstHeader by now, since a bank has at least one record and the first is
    // always a full one. Its codec counts for the whole bank.
    if ((result = legacyStoredFormat(legacyLe32(bank->firstHeader + kFieldFlags), &bank->storedFormat)) !=
        kAudioResultOk)
        return result;
    // Compressed data is passed on undecoded for IMA ADPCM and MPEG only; for other formats the
    // request has no effect here.
    bank->keepsStored = (mode & kSoundModeKeepCompressed) && (bank->storedFormat == kSampleFormatImaAdpcm ||
                                                              bank->storedFormat == kSampleFormatMpeg);
    if ((result = sampleBankPrepareDecoding(bank)) != kAudioResultOk)
        return result;
    state->subsoundCount = bank->exposedCount;
    // Selects the first sub-sound, so a read straight after opening has a position.
    return legacySetPosition(state, 0, 0, kPositionUnitSamples);
}

// A bank that is refused leaves the file as it found it for the next codec: without the key.
AudioEngineResult legacyOpen(CodecState* state, uint32_t mode, const AudioSoundCreateInfo* info) {
    AudioEngineResult result = legacyOpenBank(state, mode, info);
    AudioEngineFile* file = CodecInstance::fromState(state)->file;
    if (result != kAudioResultOk && file) {
        file->keyLength = 0;
        file->keyPosition = 0;
    }
    return result;
}

AudioEngineResult legacyClose(CodecState* state) {
    auto* bank = CodecInstance::fromStateAs<LegacySampleBankCodec>(state);
    // Tables handed to the entry may still be in use by other openers, so only the bank's own are
    // freed.
    if (bank->ownsTables) {
        VIREO_AUDIO_FREE(bank->fullHeaders);
        VIREO_AUDIO_FREE(bank->shortHeaders);
        VIREO_AUDIO_FREE(bank->dataOffsets);
    }
    bank->fullHeaders = bank->shortHeaders = nullptr;
    bank->dataOffsets = nullptr;
    VIREO_AUDIO_FREE(bank->syncData);
    bank->syncData = nullptr;
    // The entry's block may go with this, so no record pointer, firstHeader and areaEnd included,
    // may be followed afterwards.
    sampleBankCacheRelease(&legacyCache(), bank->sharedEntry);
    bank->sharedEntry = nullptr;
    sampleBankReleaseDecoding(bank);
    return kAudioResultOk;
}

// Reads on from the sub-sound and position that legacySetPosition selected last.
AudioEngineResult legacyRead(CodecState* state, void* buffer, uint32_t size, uint32_t* bytesRead) {
    return sampleBankRead(CodecInstance::fromStateAs<LegacySampleBankCodec>(state),
                          static_cast<uint8_t*>(buffer), size, bytesRead);
}

AudioEngineResult legacySetPosition(CodecState* state, int32_t subsound, uint32_t position, uint32_t unit) {
    auto* bank = CodecInstance::fromStateAs<LegacySampleBankCodec>(state);
    if (subsound < 0 || subsound >= bank->exposedCount)
        return kAudioResultPositionOutOfRange;
    bank->readSubsound = subsound;
    WaveFormat format{};
    AudioEngineResult result = legacyGetFormat(bank, subsound, &format);
    if (result != kAudioResultOk)
        return result;
    // The position is relative to the sub-sound; the offset from the table places it in the file.
    return sampleBankSelect(bank, format, bank->dataOffsets[subsound], position, unit,
                            (bank->openMode & kBankOpenMaxChannelsKept) != 0);
}

// The bank does not report a position: the answer is the same error for every unit.
AudioEngineResult legacyGetPosition(CodecState*, uint32_t*, uint32_t) {
    return kAudioResultInvalidParameter;
}

AudioEngineResult legacySubsoundFormat(CodecState* state, int32_t index, WaveFormat* out) {
    if (!out)
        return kAudioResultInvalidParameter;
    auto* bank = CodecInstance::fromStateAs<LegacySampleBankCodec>(state);
    AudioEngineResult result = legacyGetFormat(bank, index, out);
    if (result == kAudioResultOk && (bank->openMode & kBankOpenMaxChannelsKept) && out->channels > 0 &&
        out->channels < bank->maxChannels) {
        // In this open mode each sub-sound is presented as wide as the widest one: 16-bit mono in
        // a bank with 6 channels goes from 2 / 1 * 6 to 12 bytes per frame. The align has to be
        // computed before channels is overwritten, as it divides by the old count.
        out->blockAlign = out->blockAlign / uint32_t(out->channels) * uint32_t(bank->maxChannels);
        out->channels = bank->maxChannels;
    }
    return result;
}

// Maps 0 to 255 onto -1 to 1; 64 gives about -0.5. The three fixed answers make the ends and the
// centre exact: by the formula 128 would come out near 0.004, slightly right of centre.
float legacyPan(uint32_t value) {
    if (value == 0)
        return kLegacyFullLeft;
    if (value == 255)
        return 1.0f;
    if (value == 128)
        return 0.0f;
    return float(value) * kLegacyVolumeScale * 2.0f - kLegacyPanOffset;
}

void legacyAddSyncPoints(LegacySampleBankCodec* bank, int32_t subsound, AudioEngineSound* sound) {
    const uint8_t* sync = bank->syncData ? bank->syncData[subsound] : nullptr;
    if (!sync)
        return;
    const uint8_t* record = bank->fullHeaders[subsound];
    uint32_t recordSize = 0;
    // The result can be ignored: legacySyncBlock accepted this record through the same call, so
    // the size is valid and at least 88, and the subtraction for room cannot wrap.
    legacyRecordSize(record, bank->areaEnd, &recordSize);
    const bool unnamed = (legacyLe32(record + kFieldFlags) & kLegacySyncUnnamed) != 0;
    const uint32_t entry = unnamed ? 4 : 4 + kLegacySyncNameBytes;
    const uint64_t room = recordSize - kLegacyRecordBytes - 8;
    // The stored count is limited to what the record holds. A record of 608 bytes has room for
    // 520, which is two named entries of 260 bytes, even if the count says 10.
    const uint64_t count = std::min<uint64_t>(legacyLe32(sync + 4), room / entry);
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* p = sync + 8 + i * entry;
        char name[kLegacySyncNameBytes] = {};
        // At most 255 bytes are copied into the zeroed buffer, so the name is always terminated.
        if (!unnamed)
            std::memcpy(name, p + 4, strnlen(reinterpret_cast<const char*>(p + 4), kLegacySyncNameBytes - 1));
        AudioSoundMarker* marker = nullptr;
        // The result is not looked at, so a marker that cannot be added does not keep the others
        // or the sound from being set up.
        AudioEngineSound::addMarker(sound, legacyLe32(p), kPositionUnitSamples, unnamed ? nullptr : name,
                                    &marker, 0, subsound);
    }
}

AudioEngineResult legacyPrepareSubsound(CodecState* state, int32_t subsound, AudioEngineSound* sound) {
    auto* bank = CodecInstance::fromStateAs<LegacySampleBankCodec>(state);
    // An index outside the bank or a missing sound is no error here; there is just nothing to set.
    if (subsound < 0 || subsound >= bank->exposedCount || !sound)
        return kAudioResultOk;
    const uint8_t* record = legacyRecord(bank, subsound);
    // Unless the open mode keeps the widest count, the bank's count becomes that of the sub-sound
    // being prepared, replacing the maximum gathered by the walk.
    if (!(bank->openMode & kBankOpenMaxChannelsKept))
        bank->maxChannels = legacyLe16(record + kFieldChannels);
    // These come from the full record, so in short mode all sub-sounds start with the first one's
    // defaults. A volume of 255 gives 1.0.
    AudioEngineSound::setPlaybackDefaults(sound, float(legacyLe32(record + kFieldFrequency)),
                                          float(legacyLe16(record + kFieldVolume)) * kLegacyVolumeScale,
                                          legacyPan(legacyLe16(record + kFieldPan)),
                                          int32_t(legacyLe16(record + kFieldPriority)));
    AudioEngineSound::setDistanceRange(sound, legacyFloat(record + kFieldMinDistance),
                                       legacyFloat(record + kFieldMaxDistance));
    if (!bank->shortMode)
        legacyAddSyncPoints(bank, subsound, sound);
    return kAudioResultOk;
}

AudioEngineResult legacyResetDecoders(CodecState* state) {
    auto* bank = CodecInstance::fromStateAs<LegacySampleBankCodec>(state);
    // Either decoder may be absent, depending on the codec of the bank.
    for (CodecInstance* decoder : {bank->vagDecoder, bank->mpegDecoder})
        if (decoder)
            decoder->resetBlock();
    return kAudioResultOk;
}

AudioEngineResult legacyReportMemory(CodecState* state, uint64_t* bytes) {
    auto* bank = CodecInstance::fromStateAs<LegacySampleBankCodec>(state);
    // A report takes two passes: a call without bytes clears the mark, then the first call with
    // bytes adds the sizes and later ones add nothing until the mark is cleared again.
    if (!bytes) {
        bank->memoryCounted = false;
        return kAudioResultOk;
    }
    if (bank->memoryCounted)
        return kAudioResultOk;
    bank->memoryCounted = true;
    *bytes += uint64_t(bank->exposedCount) *
              (sizeof(void*) + sizeof(uint32_t) + (bank->syncData ? sizeof(void*) : 0));
    if (bank->sharedEntry)
        *bytes += bank->sharedEntry->blockSize;
    *bytes += bank->compressedBlockSize + bank->bytesPerBlock;
    for (CodecInstance* decoder : {bank->vagDecoder, bank->mpegDecoder})
        if (decoder)
            *bytes += decoder->description.instanceSize + sizeof(WaveFormat);
    *bytes += uint64_t(sampleBankCacheCount(&legacyCache())) * sizeof(SampleBankCacheEntry);
    return kAudioResultOk;
}

CodecDescription legacyDescription;

} // namespace

// Header bytes 24-31 of an opened instance as one value.
uint64_t legacySampleBankIdentifier(CodecState* state) {
    // For a header of the older 24-byte kind these bytes were cleared on reading, so the answer is
    // 0.
    auto* bank = CodecInstance::fromStateAs<LegacySampleBankCodec>(state);
    return bank ? uint64_t(legacyLe32(bank->header + 24)) | uint64_t(legacyLe32(bank->header + 28)) << 32 : 0;
}

const CodecDescription* getLegacySampleBankCodecDescription() {
    // The one static object is reset and filled again on every call, and each caller gets the same
    // address.
    legacyDescription = CodecDescription{};
    legacyDescription.name = "Sample bank (older layout)";
    legacyDescription.version = kCodecInterfaceVersion;
    legacyDescription.timeUnits = kPositionUnitSamples | kPositionUnitRawBytes;
    legacyDescription.open = legacyOpen;
    legacyDescription.close = legacyClose;
    legacyDescription.read = legacyRead;
    legacyDescription.setPosition = legacySetPosition;
    legacyDescription.getPosition = legacyGetPosition;
    legacyDescription.soundCreated = legacyPrepareSubsound;
    legacyDescription.getWaveFormat = legacySubsoundFormat;
    legacyDescription.resetDecoder = legacyResetDecoders;
    legacyDescription.checkReadInPlace = sampleBankHasInnerDecoder;
    legacyDescription.getMemoryUsed = legacyReportMemory;
    // Stored as an untyped pointer; whoever calls it has to cast it back to exactly the signature
    // of legacySampleBankIdentifier.
    legacyDescription.containerSpecific[0] = reinterpret_cast<void*>(&legacySampleBankIdentifier);
    legacyDescription.soundType = kCodecTypeSampleBank;
    // Goes together with legacyConstruct, which builds the instance in storage it is given: that
    // storage must have at least this size.
    legacyDescription.instanceSize = sizeof(LegacySampleBankCodec);
    legacyDescription.construct = legacyConstruct;
    return &legacyDescription;
}

} // namespace vireo
