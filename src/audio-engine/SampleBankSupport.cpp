/*
 * Reads sub-sounds out of a sample bank's single file and shares parsed bank tables between
 * openers. A bank is prepared once for its stored format, which makes the block buffers and at
 * most one inner decoder; each select then makes one sub-sound current and positions the file or
 * decoder, and reads follow from there. Reads return either decoded frames, widened to the bank's
 * largest channel count, or the stored bytes of a sub-sound that is kept compressed. Inner
 * decoders work on the bank's own file object, so they are detached from it before release. The
 * table cache is independent of this path and has one process-wide lock for its lists and user
 * counts.
 */
#include "audio-engine/SampleBankSupport.h"

#include "audio-engine/AudioCodecUnitPool.h"
#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/AudioEngineMemory.h"
#include "audio-engine/AudioEngineSound.h"
#include "audio-engine/AudioEngineSystem.h"
#include "audio-engine/ImaAdpcm.h"
#include "audio-engine/VorbisPacketCodec.h"
#include "audio-engine/VorbisSetupRegistry.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

namespace vireo {

namespace {

// Guards both caches' lists and user counts (the engine-wide lock of the banks).
std::mutex& bankCacheLock() {
    // A function-local static is constructed on the first call, and the language makes that
    // construction thread-safe, so a cache used during static initialisation still finds a ready
    // mutex.
    static std::mutex lock;
    return lock;
}

constexpr auto kBankLoadingPoll = std::chrono::milliseconds(5);

// The entry owns its block and its pointer tables, so they go with it. It must already be
// unlinked, because this runs without the lock.
void bankFreeEntry(SampleBankCacheEntry* entry) {
    VIREO_AUDIO_FREE(entry->block);
    for (void*& table : entry->tables) {
        VIREO_AUDIO_FREE(table);
        table = nullptr;
    }
    audioDelete(entry);
}

} // namespace

AudioEngineResult sampleBankHasInnerDecoder(CodecState* state) {
    auto* bank = CodecInstance::fromStateAs<SampleBankInstanceBase>(state);
    // The VAG and Vorbis inner decoders do not count here, and a state that yields no bank
    // instance gives kAudioResultOk as well.
    return bank && (bank->imaDecoder || bank->mpegDecoder) ? kAudioResultNoInPlaceRead : kAudioResultOk;
}

// ---- shared sub-sound tables ----

AudioEngineResult sampleBankCacheAcquire(SampleBankCache* cache, const uint8_t* key,
                                         SampleBankCacheEntry** out, bool* found) {
    *out = nullptr;
    *found = false;
    // Under the lock the entry is either found and counted or linked in as new, so two openers
    // with the same key cannot both become its creator. The waiting comes after the lock is
    // dropped, so other openers and releases go on while a bank loads.
    SampleBankCacheEntry* entry = nullptr;
    {
        std::lock_guard<std::mutex> guard(bankCacheLock());
        // The list is circular with head as its sentinel, so an empty list ends at once. Failed
        // entries are passed over: a later opener makes a fresh entry even while earlier waiters
        // still hold the failed one.
        for (SampleBankCacheEntry* e = cache->head.next; e != &cache->head; e = e->next)
            if (std::memcmp(e->key, key, cache->keyBytes) == 0 && !e->failed.load()) {
                entry = e;
                // Counted before the lock is released, so the entry cannot be freed while this
                // opener waits for it. The creator itself is not counted: extraUsers is 0 with one
                // holder and 2 with three.
                ++entry->extraUsers;
                break;
            }
        if (!entry) {
            entry = VIREO_AUDIO_NEW(SampleBankCacheEntry);
            if (!entry)
                return kAudioResultOutOfMemory;
            // keyBytes must not exceed kBankCacheKeyBytes, the size of the entry's key array.
            std::memcpy(entry->key, key, cache->keyBytes);
            // Set before the lock is released. Otherwise another opener could find the entry and
            // take its unfilled block for a loaded one.
            entry->loading.store(1);
            entry->previous = cache->head.previous;
            entry->next = &cache->head;
            cache->head.previous->next = entry;
            cache->head.previous = entry;
            *out = entry;
            return kAudioResultOk;
        }
    }
    // The creator has to clear loading on every path, and must set failed before it does: a waiter
    // tests failed once, right after this loop ends.
    while (entry->loading.load() == 1)
        std::this_thread::sleep_for(kBankLoadingPoll);
    if (entry->failed.load()) {
        // Gives back the user counted above. Whichever holder releases last, waiter or creator,
        // frees the failed entry.
        sampleBankCacheRelease(cache, entry);
        return kAudioResultFileError;
    }
    *found = true;
    *out = entry;
    return kAudioResultOk;
}

void sampleBankCacheRelease(SampleBankCache*, SampleBankCacheEntry* entry) {
    if (!entry)
        return;
    {
        std::lock_guard<std::mutex> guard(bankCacheLock());
        // While others remain only the count drops, so the creator may leave first and the entry
        // lives on. With extraUsers at 0 the caller is the last holder and the entry is unlinked.
        if (entry->extraUsers > 0) {
            --entry->extraUsers;
            return;
        }
        entry->previous->next = entry->next;
        entry->next->previous = entry->previous;
    }
    // Once unlinked, no lookup can reach the entry, so freeing it needs no lock.
    bankFreeEntry(entry);
}

int32_t sampleBankCacheCount(SampleBankCache* cache) {
    std::lock_guard<std::mutex> guard(bankCacheLock());
    int32_t count = 0;
    for (SampleBankCacheEntry* e = cache->head.next; e != &cache->head; e = e->next)
        ++count;
    return count;
}

// ---- inclusion list ----

int32_t sampleBankRequestedCount(const AudioSoundCreateInfo* info, int32_t headerCount, bool* useList) {
    *useList = info && info->inclusionList && info->inclusionListCount > 0 &&
               info->inclusionListCount == info->subsoundCount;
    // A list of 3 with a subsoundCount of 3 exposes 3 sub-sounds. The same list with a
    // subsoundCount of 5 is ignored, and the header's count stands.
    return *useList ? info->inclusionListCount : headerCount;
}

// Requires a non-null info with a valid list. bad is only ever set here, so the caller clears it
// beforehand.
bool sampleBankListed(const AudioSoundCreateInfo* info, int32_t index, int32_t fileCount, bool* bad) {
    bool listed = false;
    for (int32_t i = 0; i < info->inclusionListCount; ++i) {
        int32_t entry = info->inclusionList[i];
        if (entry < 0 || entry >= fileCount)
            *bad = true;
        // The loop does not stop at a match, so that the range check above still covers the
        // entries after it.
        listed = listed || entry == index;
    }
    return listed;
}

// ---- data ----

AudioEngineResult sampleBankDecodeImaBlock(const uint8_t* in, int16_t* out, int32_t channels) {
    // A block is 36 bytes per channel and gives 64 samples per channel, so a stereo block is 72
    // bytes in and 256 bytes of 16-bit PCM out.
    if (channels == 1)
        return decodeImaAdpcmMono(in, out, 1, kBankImaBlockBytes, kBankImaBlockSamples, 1);
    // Two or more channels keep the published layout: the channels' headers, then one 32-bit word of
    // eight samples per channel in turn.
    return decodeImaAdpcmInterleaved(in, out, kBankImaBlockBytes * uint32_t(channels), kBankImaBlockSamples,
                                     channels);
}

// Works in place and is its own inverse, so it must run exactly once over each byte read. A
// trailing partial sample of a multi-byte format is left as it is.
void sampleBankFixPcm(int32_t format, bool bigEndian, uint8_t* data, uint32_t bytes) {
    if (format == kSampleFormatPcm8) {
        // Flipping the top bit turns unsigned samples into signed ones: 0x80 becomes 0 and 0x00
        // becomes -128. This happens for either byte order, as single bytes have none.
        for (uint32_t i = 0; i < bytes; ++i)
            data[i] ^= 0x80;
        return;
    }
    if (!bigEndian)
        return;
    if (format == kSampleFormatPcm16)
        for (uint32_t i = 0; i + 1 < bytes; i += 2)
            std::swap(data[i], data[i + 1]);
    else if (format == kSampleFormatPcm24)
        for (uint32_t i = 0; i + 2 < bytes; i += 3)
            std::swap(data[i], data[i + 2]);
    else if (format == kSampleFormatPcm32 || format == kSampleFormatFloat)
        for (uint32_t i = 0; i + 3 < bytes; i += 4) {
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
}

uint32_t sampleBankWiden(uint8_t* data, uint32_t bytes, int32_t fromChannels, int32_t toChannels,
                         uint32_t unit) {
    // With nothing to widen the data and its size come back unchanged, including any partial frame
    // at the end. Past this point a trailing partial frame is dropped.
    if (fromChannels <= 0 || toChannels <= fromChannels || unit == 0)
        return bytes;
    const uint32_t inFrame = unit * uint32_t(fromChannels);
    const uint32_t outFrame = unit * uint32_t(toChannels);
    const uint32_t frames = bytes / inFrame;
    // Going from the last frame to the first keeps unread input intact: frame f is written at f *
    // outFrame, which is never below f * inFrame, where the earlier input frames end. Three mono
    // 16-bit frames (6 bytes) widened to stereo are written at 8, 4 and 0, and 12 is returned.
    for (uint32_t f = frames; f-- > 0;) {
        const uint8_t* in = data + size_t(f) * inFrame;
        // The copy is needed because input and output of the first frames overlap; for frame 0
        // they start at the same address. It holds 16 channels of up to 16 bytes each, which
        // bounds fromChannels and unit.
        uint8_t frame[kBankMaxChannels * 16];
        std::memcpy(frame, in, inFrame);
        uint8_t* out = data + size_t(f) * outFrame;
        for (int32_t c = 0; c < toChannels; ++c) {
            uint8_t* slot = out + size_t(c) * unit;
            if (fromChannels == 1)
                std::memcpy(slot, frame, unit);
            else if (c < fromChannels)
                std::memcpy(slot, frame + size_t(c) * unit, unit);
            else
                std::memset(slot, 0, unit);
        }
    }
    return frames * outFrame;
}

// ---- inner decoders ----

namespace {

constexpr uint32_t kBankScratchBytes = 1000;

// An inner decoder of another codec reading the bank's file, with a wave format of its own.
AudioEngineResult bankCreateInnerDecoder(SampleBankInstanceBase* bank, const CodecDescription* description,
                                         CodecInstance** out) {
    // The decoder is handed out only when complete, so a failure leaves the caller's pointer as it
    // was.
    CodecInstance* inner = nullptr;
    AudioEngineResult result = createCodecInstance(bank->system, description, &inner);
    if (result != kAudioResultOk)
        return result;
    inner->description.getWaveFormat = defaultGetWaveFormat;
    // The file is borrowed: the bank keeps ownership, and decoder and bank share one file
    // position. That is why both file pointers are cleared before any release of the decoder.
    inner->file = bank->file;
    inner->state.file = bank->file;
    inner->state.fileSize = bank->state.fileSize;
    if (codecAllocateOneFormat(&inner->state) != kAudioResultOk) {
        inner->file = nullptr;
        inner->state.file = nullptr;
        CodecInstance::release(inner);
        return kAudioResultOutOfMemory;
    }
    *inner->state.waveFormats = WaveFormat{};
    // Channels and frequency are not known yet; selecting a sub-sound supplies them.
    inner->state.waveFormats->format = kSampleFormatPcm16;
    *out = inner;
    return kAudioResultOk;
}

void bankReleaseInner(CodecInstance** decoder) {
    if (!*decoder)
        return;
    (*decoder)->file = nullptr;
    (*decoder)->state.file = nullptr;
    (*decoder)->blockBuffer = nullptr;
    (*decoder)->bytesPerBlock = 0;
    // The wave format the bank gave it (not every codec's close frees one).
    codecFreeOwnedFormats(&(*decoder)->state);
    CodecInstance::release(*decoder);
    *decoder = nullptr;
}

// Decoded bytes per channel of one block of the inner decoder, or of the in-codec IMA decode.
uint32_t bankDecodedBlockBytes(const SampleBankInstanceBase* bank) {
    // The last case stands for the in-codec IMA decode. PCM and Vorbis banks have no block buffer,
    // and the select asks for this size only when there is one.
    return bank->vagDecoder    ? kBankVagDecodedBytes
           : bank->mpegDecoder ? kBankMpegDecodedBytes
                               : kBankImaDecodedBytes;
}

bool bankDecodesIma(const SampleBankInstanceBase* bank) {
    // An IMA bank decodes only when the sub-sound is delivered as 16-bit PCM. If the delivered
    // format is IMA too, its blocks are passed on as stored.
    return bank->storedFormat == kSampleFormatImaAdpcm && bank->current.format == kSampleFormatPcm16;
}

// Bytes left of the current sub-sound's data.
uint32_t bankRemaining(SampleBankInstanceBase* bank) {
    uint32_t at = 0;
    // A failed tell counts as no data left, so the readers report the end of the file instead of
    // reading from an unknown position.
    if (bank->file->tell(&at) != kAudioResultOk || at >= bank->readEnd)
        return 0;
    return bank->readEnd - at;
}

AudioEngineResult bankReadIma(SampleBankInstanceBase* bank, uint8_t* buffer, uint32_t size,
                              uint32_t* bytesRead) {
    const int32_t channels = bank->current.channels;
    const uint32_t inBytes = kBankImaBlockBytes * uint32_t(channels);
    const uint32_t outBytes = kBankImaDecodedBytes * uint32_t(channels);
    const uint32_t widened = kBankImaDecodedBytes * uint32_t(bank->maxChannels);
    uint32_t done = 0;
    // Only whole blocks are decoded, and each needs room for its widened size. With 2 channels in
    // a 4-channel bank that is 512 bytes, so a request of 1000 gives one block and a request of
    // 500 succeeds with no bytes.
    while (size - done >= widened) {
        // The end can be reported after some blocks were decoded. bytesRead then already counts
        // them, so a caller has to look at it whatever the result.
        if (bankRemaining(bank) < inBytes)
            return kAudioResultEndOfFile;
        AudioEngineResult result = bank->file->read(bank->compressedBlock, 1, inBytes, nullptr);
        if (result != kAudioResultOk)
            return result;
        result = sampleBankDecodeImaBlock(bank->compressedBlock, reinterpret_cast<int16_t*>(buffer + done),
                                          channels);
        if (result != kAudioResultOk)
            return result;
        done += sampleBankWiden(buffer + done, outBytes, channels, bank->maxChannels, 2);
        *bytesRead = done;
    }
    return kAudioResultOk;
}

AudioEngineResult bankReadVag(SampleBankInstanceBase* bank, uint8_t* buffer, uint32_t size,
                              uint32_t* bytesRead) {
    const int32_t channels = bank->current.channels;
    const uint32_t frameBlock = kBankVagDecodedBytes * uint32_t(bank->maxChannels);
    // Both limits count whole blocks, one by output room and one by data left. A mono sub-sound in
    // a stereo bank with 4096 bytes of room gets at most 4096 / 112 = 36 blocks: 2016 decoded
    // bytes, 4032 after widening.
    uint32_t blocks =
        std::min(size / frameBlock, bankRemaining(bank) / (kBankVagBlockBytes * uint32_t(channels)));
    // No block means the end of the data only if the request had room for one; a request that is
    // too small succeeds with no bytes.
    if (blocks == 0)
        return size >= frameBlock ? kAudioResultEndOfFile : kAudioResultOk;
    uint32_t got = 0;
    AudioEngineResult result = bank->vagDecoder->description.read(
        &bank->vagDecoder->state, buffer, blocks * kBankVagDecodedBytes * uint32_t(channels), &got);
    *bytesRead = sampleBankWiden(buffer, got, channels, bank->maxChannels, 2);
    return result;
}

// MPEG and Vorbis packets: the inner decoder fills the sub-sound's share of the request, then it is
// widened.
AudioEngineResult bankReadDecoded(SampleBankInstanceBase* bank, CodecInstance* decoder, uint8_t* buffer,
                                  uint32_t size, uint32_t* bytesRead) {
    const int32_t channels = bank->current.channels;
    const uint32_t frameBytes = 2 * uint32_t(channels);
    // The request is counted in widened frames and then turned into the sub-sound's own bytes, so
    // the widened result always fits. For 4096 bytes, 4 bank channels and a mono sub-sound that is
    // 512 frames, or 1024 bytes to decode.
    const uint32_t want = size / (2 * uint32_t(bank->maxChannels)) * frameBytes;
    uint32_t done = 0;
    AudioEngineResult result = kAudioResultOk;
    while (done < want) {
        uint32_t got = 0;
        result = decoder->description.read(&decoder->state, buffer + done, want - done, &got);
        done += std::min(got, want - done);
        // Stopping on an empty result keeps a decoder that succeeds without output from looping
        // here for ever.
        if (result != kAudioResultOk || got == 0)
            break;
    }
    done -= done % frameBytes;
    *bytesRead = sampleBankWiden(buffer, done, channels, bank->maxChannels, 2);
    // A decoder that succeeds with no output at all is reported as the end of the file.
    if (result == kAudioResultOk && done == 0 && want > 0)
        return kAudioResultEndOfFile;
    return result;
}

AudioEngineResult bankReadRaw(SampleBankInstanceBase* bank, uint8_t* buffer, uint32_t size,
                              uint32_t* bytesRead) {
    const int32_t channels = bank->current.channels;
    const uint32_t unit = uint32_t(audioSampleFormatBits(bank->current.format) / 8);
    // A format without a whole number of bytes per sample cannot be split into frames, and the
    // divisions below would be by zero.
    if (unit == 0)
        return kAudioResultUnsupportedFormat;
    const uint32_t frame = unit * uint32_t(channels);
    const uint32_t frames = size / (unit * uint32_t(bank->maxChannels));
    // With 1000 bytes of room, 16-bit samples, 4 bank channels and a stereo sub-sound, 125 frames
    // fit: 500 bytes are read and widen to 1000. Data left can lower this further, and is cut to
    // whole frames.
    uint32_t want = std::min(frames * frame, bankRemaining(bank));
    want -= want % frame;
    if (want == 0)
        return frames ? kAudioResultEndOfFile : kAudioResultOk;
    uint32_t got = 0;
    AudioEngineResult result = bank->file->read(buffer, 1, want, &got);
    got -= got % frame;
    // The byte fix-up comes before the widening, so that each stored sample is converted once and
    // its copies in other channels are already right.
    sampleBankFixPcm(bank->current.format, bank->bigEndian, buffer, got);
    *bytesRead = sampleBankWiden(buffer, got, channels, bank->maxChannels, unit);
    return result;
}

// The sub-sound's bytes as stored, up to its data's end.
AudioEngineResult bankReadStored(SampleBankInstanceBase* bank, uint8_t* buffer, uint32_t size,
                                 uint32_t* bytesRead) {
    const uint32_t want = std::min(size, bankRemaining(bank));
    if (want == 0)
        return size ? kAudioResultEndOfFile : kAudioResultOk;
    return bank->file->read(buffer, 1, want, bytesRead);
}

// Decodes and drops count bytes of output through the codec's own read path (the block buffer).
AudioEngineResult bankDiscard(SampleBankInstanceBase* bank, uint32_t count) {
    static uint8_t scratch[kBankScratchBytes];
    // Goes through the instance's read because sampleBankRead gives nothing for a request smaller
    // than a whole widened block, and the scratch area can be smaller than one. A skip of 63
    // frames at 16 channels is 2016 bytes, which takes requests of 1000, 1000 and 16.
    while (count > 0) {
        uint32_t got = 0;
        AudioEngineResult result = bank->read(scratch, std::min(count, kBankScratchBytes), &got);
        if (result != kAudioResultOk)
            return result;
        if (got == 0)
            return kAudioResultEndOfFile;
        count -= std::min(got, count);
    }
    return kAudioResultOk;
}

// Data kept as stored plays through the system's pooled decoders of its kind, made by the first such open.
AudioEngineResult bankMakeDecoderPool(SampleBankInstanceBase* bank, int32_t kind, uint32_t block) {
    if (!bank->keepsStored || !bank->system)
        return kAudioResultOk;
    return bank->system->createCompressedDecoderPool(kind, block, 0);
}

// The record ahead of a kept Vorbis sub-sound's packets, from its setup, framing and seek table (set by
// the layout's codec).
AudioEngineResult bankPrepareStoredVorbis(SampleBankInstanceBase* bank) {
    const uint32_t entries = bank->vorbisSeekEntries;
    // Computed in 64 bits so that a large entry count cannot wrap the product.
    const uint64_t bytes = kVorbisPacketSampleRecordBytes + uint64_t(entries) * sizeof(VorbisPacketSeekEntry);
    if (bytes > bank->storedPrefixCapacity) {
        VIREO_AUDIO_FREE(bank->storedPrefix);
        // The buffer only grows and is reused between selects. Clearing the capacity first keeps
        // it in step with the null pointer if the allocation fails.
        bank->storedPrefixCapacity = 0;
        bank->storedPrefix = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(size_t(bytes), 0));
        if (!bank->storedPrefix)
            return kAudioResultOutOfMemory;
        bank->storedPrefixCapacity = uint32_t(bytes);
    }
    VorbisPacketSampleRecord record{};
    record.setupId = bank->vorbisSetupId;
    record.lengthFieldBytes = uint8_t(bank->vorbisLengthBytes);
    record.packetHeaderBytes = uint8_t(bank->vorbisHeaderBytes);
    record.seekEntries = entries;
    // The packets follow directly after the record and its seek table, so their offset is the size
    // of the whole prefix.
    record.packetsOffset = uint32_t(bytes);
    std::memcpy(bank->storedPrefix, &record, sizeof(record));
    // The bank's table holds the same pairs of 32-bit words.
    if (entries)
        std::memcpy(bank->storedPrefix + kVorbisPacketSampleRecordBytes, bank->vorbisSeekTable,
                    size_t(entries) * sizeof(VorbisPacketSeekEntry));
    bank->storedPrefixBytes = uint32_t(bytes);
    // Each select starts the delivery of the record from its first byte again.
    bank->storedPrefixSent = 0;
    return kAudioResultOk;
}

// A kept Vorbis sub-sound: its record, then its packets as stored.
AudioEngineResult bankReadStoredVorbis(SampleBankInstanceBase* bank, uint8_t* buffer, uint32_t size,
                                       uint32_t* bytesRead) {
    // The prefix may be spread over several reads. With 30 prefix bytes left and a request of 50,
    // this read delivers those 30 and then 20 bytes of packets.
    const uint32_t head = std::min(size, bank->storedPrefixBytes - bank->storedPrefixSent);
    if (head > 0)
        std::memcpy(buffer, bank->storedPrefix + bank->storedPrefixSent, head);
    bank->storedPrefixSent += head;
    if (head == size && size > 0) {
        *bytesRead = head;
        return kAudioResultOk;
    }
    uint32_t got = 0;
    AudioEngineResult result = bankReadStored(bank, buffer + head, size - head, &got);
    *bytesRead = head + got;
    // The end of the file is held back when prefix bytes were delivered; the next read, with no
    // prefix left, reports it.
    return head > 0 && result == kAudioResultEndOfFile ? kAudioResultOk : result;
}

// Opens the Vorbis decoder on the sub-sound's packets (its setup and seek table were set by the layout's
// codec) and seeks position samples into them.
AudioEngineResult bankSelectVorbis(SampleBankInstanceBase* bank, const WaveFormat& format,
                                   uint32_t dataOffset, uint32_t position) {
    CodecInstance* decoder = bank->vorbisDecoder;
    *decoder->state.waveFormats = format;
    decoder->state.waveFormats->format = kSampleFormatPcm16;
    // The table lies unaligned in the loaded block: the decoder reads a copy the bank keeps.
    const uint32_t entries = bank->vorbisSeekEntries;
    // The capacity counts entries, not bytes. The copy stays with the bank because the opened
    // stream is given a pointer to it.
    if (entries > bank->vorbisSeekCapacity) {
        VIREO_AUDIO_FREE(bank->vorbisSeekCopy);
        bank->vorbisSeekCapacity = 0;
        bank->vorbisSeekCopy = VIREO_AUDIO_ALLOC(size_t(entries) * sizeof(VorbisPacketSeekEntry), 0);
        if (!bank->vorbisSeekCopy)
            return kAudioResultOutOfMemory;
        bank->vorbisSeekCapacity = entries;
    }
    auto* table = static_cast<VorbisPacketSeekEntry*>(bank->vorbisSeekCopy);
    for (uint32_t i = 0; i < entries; ++i) {
        // Each entry is 8 bytes: entry 3 has its frame at byte 24 and its offset at byte 28.
        // Copying byte by byte avoids unaligned 32-bit loads.
        std::memcpy(&table[i].frame, bank->vorbisSeekTable + 8 * i, 4);
        std::memcpy(&table[i].offset, bank->vorbisSeekTable + 8 * i + 4, 4);
    }
    AudioEngineResult result = vorbisPacketOpenStream(
        decoder, format.channels, format.frequency, bank->vorbisSetupId, dataOffset, bank->vorbisLengthBytes,
        bank->vorbisHeaderBytes, entries ? table : nullptr, entries, bank->readEnd);
    if (result != kAudioResultOk || position == 0)
        return result;
    return decoder->description.setPosition(&decoder->state, 0, position, kPositionUnitSamples);
}

} // namespace

// Needs storedFormat, maxChannels and keepsStored to be set. A failure returns at once and keeps
// what was already made, which sampleBankReleaseDecoding then frees.
AudioEngineResult sampleBankPrepareDecoding(SampleBankInstanceBase* bank) {
    // Sizes IMA and MPEG buffers for at least two channels, even in a mono bank. With a width of
    // 2, IMA gets 72 bytes in and 256 out, and MPEG 4608 out.
    const uint32_t width = uint32_t(std::max(bank->maxChannels, 2));
    switch (bank->storedFormat) {
    case kSampleFormatPcm8:
    case kSampleFormatPcm16:
    case kSampleFormatPcm24:
    case kSampleFormatPcm32:
    case kSampleFormatFloat:
        break;
    case kSampleFormatImaAdpcm: {
        bank->compressedBlockSize = width * kBankImaBlockBytes;
        bank->samplesPerBlock = kBankImaBlockSamples;
        bank->bytesPerBlock = width * kBankImaDecodedBytes;
        AudioEngineResult result = bankMakeDecoderPool(bank, kCodecUnitPoolImaAdpcm, kImaDecoderPoolBlock);
        if (result != kAudioResultOk)
            return result;
        break;
    }
    case kSampleFormatAdpcm28: {
        // Unlike the IMA and MPEG cases this counts the samples of all channels together: 56 for a
        // stereo bank, which are 112 decoded bytes.
        bank->samplesPerBlock = 28 * uint32_t(bank->maxChannels);
        bank->bytesPerBlock = kBankVagDecodedBytes * uint32_t(bank->maxChannels);
        AudioEngineResult result = bankCreateInnerDecoder(bank, getVagCodecDescription(), &bank->vagDecoder);
        if (result != kAudioResultOk)
            return result;
        break;
    }
    case kSampleFormatMpeg: {
        bank->samplesPerBlock = kBankMpegBlockSamples;
        bank->bytesPerBlock = width * kBankMpegDecodedBytes;
        AudioEngineResult result =
            bankCreateInnerDecoder(bank, getMpegCodecDescription(), &bank->mpegDecoder);
        if (result != kAudioResultOk)
            return result;
        bank->mpegDecoder->flags |= kSampleBankCodecFlags;
        result = bankMakeDecoderPool(bank, kCodecUnitPoolMpeg, kMpegDecoderPoolBlock);
        if (result != kAudioResultOk)
            return result;
        break;
    }
    case kSampleFormatCompressed15: {
        // Packets decode straight into the caller's buffer: no block buffer.
        AudioEngineResult result =
            bankCreateInnerDecoder(bank, getVorbisPacketCodecDescription(), &bank->vorbisDecoder);
        if (result == kAudioResultOk)
            result = bankMakeDecoderPool(bank, kCodecUnitPoolVorbisPackets, kVorbisPacketLongBlock);
        if (result != kAudioResultOk)
            return result;
        break;
    }
    default:
        return kAudioResultUnsupportedFormat;
    }
    if (bank->compressedBlockSize) {
        bank->compressedBlock = static_cast<uint8_t*>(VIREO_AUDIO_ALLOC(bank->compressedBlockSize, 0));
        if (!bank->compressedBlock)
            return kAudioResultOutOfMemory;
    }
    if (bank->bytesPerBlock) {
        // The extra 16 bytes leave room to round the start up to a multiple of 16: an allocation
        // at 0x1008 gives a buffer at 0x1010. The original pointer is kept because that is the one
        // to free.
        bank->blockBufferAllocation = VIREO_AUDIO_ALLOC(size_t(bank->bytesPerBlock) + 16, 0);
        if (!bank->blockBufferAllocation)
            return kAudioResultOutOfMemory;
        auto at = reinterpret_cast<uintptr_t>(bank->blockBufferAllocation);
        bank->blockBuffer = reinterpret_cast<uint8_t*>((at + 15) & ~uintptr_t(15));
    }
    return kAudioResultOk;
}

AudioEngineResult sampleBankSelect(SampleBankInstanceBase* bank, const WaveFormat& format,
                                   uint32_t dataOffset, uint32_t position, uint32_t unit, bool keepWidest) {
    if (format.channels <= 0 || format.channels > kBankMaxChannels)
        return kAudioResultInvalidParameter;
    // The format, widest count, data end and block size are set before any positioning, since the
    // discard and the later reads depend on them.
    bank->current = format;
    // With keepWidest set the count can only grow, so the output frame size stays the same when a
    // narrower sub-sound is selected.
    if (!keepWidest || bank->maxChannels < format.channels)
        bank->maxChannels = format.channels;
    uint64_t end = uint64_t(dataOffset) + format.lengthBytes;
    // The sum is made in 64 bits so it cannot wrap, then held to the largest offset the file's
    // signed 32-bit seek can take.
    bank->readEnd = uint32_t(std::min<uint64_t>(end, 0x7FFFFFFF));
    if (bank->blockBuffer)
        bank->bytesPerBlock = bankDecodedBlockBytes(bank) * uint32_t(bank->maxChannels);
    const int32_t channels = format.channels;
    // The decoders start at the sub-sound's data whether or not the file seeks (a file that cannot
    // reaches it by reading on).
    if (bank->mpegDecoder && unit != kPositionUnitRawBytes) {
        AudioEngineResult result =
            mpegOpenRegion(bank->mpegDecoder, dataOffset, format.lengthBytes, channels, format.frequency);
        if (result != kAudioResultOk || position == 0)
            return result;
        return bank->mpegDecoder->description.setPosition(&bank->mpegDecoder->state, 0, position,
                                                          kPositionUnitSamples);
    }
    // A kept Vorbis sub-sound delivers its record and stored packets, from their start only.
    if (format.format == kSampleFormatCompressed15) {
        // Makes the prefix empty first, so that a failure below leaves no record of an earlier
        // sub-sound to be delivered.
        bank->storedPrefixBytes = bank->storedPrefixSent = 0;
        if (position != 0)
            return kAudioResultUnsupportedFormat;
        // Treating the unit as raw bytes passes over the Vorbis decoder below and seeks the file
        // to the first stored packet.
        unit = kPositionUnitRawBytes;
        AudioEngineResult result = bankPrepareStoredVorbis(bank);
        if (result != kAudioResultOk)
            return result;
    }
    if (bank->vorbisDecoder && unit != kPositionUnitRawBytes)
        return bankSelectVorbis(bank, format, dataOffset, position);
    if (unit == kPositionUnitRawBytes && format.format == kSampleFormatImaAdpcm)
        bank->compressedBlockSize = kBankImaBlockBytes * uint32_t(channels);
    if (!bank->file->canSeek())
        return kAudioResultOk;
    if (unit == kPositionUnitRawBytes)
        return bank->file->seek(int32_t(std::min<uint64_t>(uint64_t(dataOffset) + position, bank->readEnd)),
                                kAudioSeekStart);
    if (bankDecodesIma(bank)) {
        // Seeks to the block that holds the position, then decodes and drops the frames ahead of
        // it. Stereo position 100 lies in block 1, so the seek goes 72 bytes into the data and 36
        // frames are dropped, 144 bytes at two bank channels.
        uint64_t at =
            dataOffset + uint64_t(channels) * (position / kBankImaBlockSamples) * kBankImaBlockBytes;
        if (at > bank->readEnd)
            return kAudioResultPositionOutOfRange;
        AudioEngineResult result = bank->file->seek(int32_t(at), kAudioSeekStart);
        if (result != kAudioResultOk)
            return result;
        return bankDiscard(bank, position % kBankImaBlockSamples * 2 * uint32_t(bank->maxChannels));
    }
    if (bank->vagDecoder) {
        // The inner decoder was made with an empty wave format, so it gets this sub-sound's start,
        // channels and rate before it is positioned.
        bank->vagDecoder->dataStart = dataOffset;
        bank->vagDecoder->state.waveFormats->channels = channels;
        bank->vagDecoder->state.waveFormats->frequency = format.frequency;
        return bank->vagDecoder->description.setPosition(&bank->vagDecoder->state, 0, position,
                                                         kPositionUnitSamples);
    }

    uint64_t bytes = position;
    audioFramesToBytes(format.format, position, channels, &bytes);
    // A position exactly at the end is accepted, and the next read then reports the end of the
    // file. For stereo 16-bit PCM, position 1000 is 4000 bytes into the data.
    if (dataOffset + bytes > bank->readEnd)
        return kAudioResultPositionOutOfRange;
    return bank->file->seek(int32_t(dataOffset + bytes), kAudioSeekStart);
}

bool sampleBankKeepsFrames(const SampleBankInstanceBase* bank, int32_t channels) {
    return bank->keepsStored && channels >= 1 && channels <= 2;
}

AudioEngineResult sampleBankRead(SampleBankInstanceBase* bank, uint8_t* buffer, uint32_t size,
                                 uint32_t* bytesRead) {
    *bytesRead = 0;
    // The readers divide by the widest count and widen up to it, so it has to be positive and no
    // smaller than the sub-sound's own.
    if (bank->current.channels <= 0 || bank->maxChannels < bank->current.channels)
        return kAudioResultInvalidParameter;
    // The delivered format is tested before the decoders. A bank that keeps data as stored still
    // has its MPEG or Vorbis decoder, and testing that first would decode sub-sounds meant to stay
    // compressed.
    if (bank->current.format == kSampleFormatMpeg || bank->current.format == kSampleFormatImaAdpcm)
        return bankReadStored(bank, buffer, size, bytesRead);
    if (bank->current.format == kSampleFormatCompressed15)
        return bankReadStoredVorbis(bank, buffer, size, bytesRead);
    if (bankDecodesIma(bank))
        return bankReadIma(bank, buffer, size, bytesRead);
    if (bank->vagDecoder)
        return bankReadVag(bank, buffer, size, bytesRead);
    if (bank->mpegDecoder)
        return bankReadDecoded(bank, bank->mpegDecoder, buffer, size, bytesRead);
    if (bank->vorbisDecoder)
        return bankReadDecoded(bank, bank->vorbisDecoder, buffer, size, bytesRead);
    return bankReadRaw(bank, buffer, size, bytesRead);
}

void sampleBankReleaseDecoding(SampleBankInstanceBase* bank) {
    VIREO_AUDIO_FREE(bank->compressedBlock);
    // blockBuffer points inside this allocation, so it is only cleared and never freed itself.
    VIREO_AUDIO_FREE(bank->blockBufferAllocation);
    bank->compressedBlock = nullptr;
    bank->blockBufferAllocation = nullptr;
    bank->blockBuffer = nullptr;
    bank->bytesPerBlock = 0;
    bankReleaseInner(&bank->vagDecoder);
    bankReleaseInner(&bank->mpegDecoder);
    bankReleaseInner(&bank->vorbisDecoder);
    // Freed after the Vorbis decoder is released, because the stream it had open was given a
    // pointer into this table.
    VIREO_AUDIO_FREE(bank->vorbisSeekCopy);
    bank->vorbisSeekCopy = nullptr;
    bank->vorbisSeekCapacity = 0;
    VIREO_AUDIO_FREE(bank->storedPrefix);
    bank->storedPrefix = nullptr;
    bank->storedPrefixCapacity = 0;
    bank->storedPrefixBytes = 0;
}

} // namespace vireo
