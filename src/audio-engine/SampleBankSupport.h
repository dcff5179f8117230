#pragma once
// What the two sample-bank codecs share: the instance fields both layouts have (inner decoders, the
// keep-compressed switch), the process-wide caches of parsed sub-sound tables that openers of the same
// bank share, the inclusion list, the in-codec IMA ADPCM block decode, the PCM fix-ups of bank data and
// the widening of a sub-sound's frames to the bank's largest channel count.

#include "audio-engine/AudioCodec.h"

#include <atomic>
#include <cstdint>

namespace vireo {

// Codec mode bits a bank ORs into the instance's flags word.
constexpr uint32_t kSampleBankCodecFlags = 0x82;
// Open-mode bits a bank reads.
constexpr uint32_t kBankOpenSkipNames = 0x8000000;
constexpr uint32_t kBankOpenMaxChannelsKept = kSoundModeStream;
// A sub-sound's channel-layout masks.
constexpr uint32_t kBankChannelMaskLayout0 = 0x10000000;
constexpr uint32_t kBankChannelMaskStereoPairs = 0x20000000;
constexpr uint32_t kBankChannelMaskLayout2 = 0x40000000;
// Frames of one IMA ADPCM block of a bank (36 bytes per channel) and its sizes.
constexpr uint32_t kBankImaBlockSamples = 64;
constexpr uint32_t kBankImaBlockBytes = 36;
constexpr uint32_t kBankImaDecodedBytes = kBankImaBlockSamples * 2;
// VAG ADPCM: 16-byte blocks of 28 samples per channel.
constexpr uint32_t kBankVagBlockBytes = 16;
constexpr uint32_t kBankVagDecodedBytes = 56;
// MPEG audio: frames of 1152 samples, 2304 decoded bytes per channel.
constexpr uint32_t kBankMpegBlockSamples = 1152;
constexpr uint32_t kBankMpegDecodedBytes = 2304;
constexpr int32_t kBankMaxChannels = 16;

// Fields both bank layouts have, ahead of their own.
class SampleBankInstanceBase : public CodecInstance {
public:
    uint32_t usesOutputFormatCheck = 0;
    CodecInstance* imaDecoder = nullptr;
    // Opened to keep sounds compressed (mode 0x200) with a stored format the pooled decoders read (IMA
    // ADPCM, MPEG audio, and Vorbis packets in the newer layout): see sampleBankKeepsFrames.
    bool keepsStored = false;
    CodecInstance* mpegDecoder = nullptr;
    CodecInstance* vagDecoder = nullptr;
    CodecInstance* vorbisDecoder = nullptr;
    bool memoryCounted = false;
    int32_t maxChannels = 0;
    // The bank's stored format and byte order.
    int32_t storedFormat = 0;
    bool bigEndian = false;
    // The sub-sound reads serve: its delivered format and where its data end (absolute).
    WaveFormat current{};
    uint32_t readEnd = 0;
    // The Vorbis packet stream of the sub-sound being selected: its setup, the framing of its packets
    // (length bytes and header bytes) and its seek table inside the loaded table (set before a select).
    uint32_t vorbisSetupId = 0;
    int32_t vorbisLengthBytes = 2;
    int32_t vorbisHeaderBytes = 2;
    const uint8_t* vorbisSeekTable = nullptr;
    uint32_t vorbisSeekEntries = 0;
    // The decoder's aligned copy of that table.
    void* vorbisSeekCopy = nullptr;
    uint32_t vorbisSeekCapacity = 0;
    // The record that goes ahead of a kept Vorbis sub-sound's stored packets (VorbisPacketSampleRecord and
    // its seek table), and how much of it the reads have delivered.
    uint8_t* storedPrefix = nullptr;
    uint32_t storedPrefixBytes = 0;
    uint32_t storedPrefixCapacity = 0;
    uint32_t storedPrefixSent = 0;
};

// ---- reading the current sub-sound ----

// Block sizes and the inner decoder the stored format needs (25 for formats this build cannot decode);
// then the block buffers. 43 without memory.
AudioEngineResult sampleBankPrepareDecoding(SampleBankInstanceBase* bank);
// Makes format (delivered, with its byte length) current at dataOffset and seeks position (samples, or
// raw bytes for unit 8) into it; with keepWidest clear the bank's widest count becomes the sub-sound's.
AudioEngineResult sampleBankSelect(SampleBankInstanceBase* bank, const WaveFormat& format,
                                   uint32_t dataOffset, uint32_t position, uint32_t unit, bool keepWidest);
// Whether a sub-sound of channels channels keeps its data as stored (IMA ADPCM blocks, format 7; MPEG
// frames, 11; Vorbis packets behind their record, 15): the bank was opened with keepsStored, and the pooled
// decoders that play it read one or two channels. Other sub-sounds decode at load.
bool sampleBankKeepsFrames(const SampleBankInstanceBase* bank, int32_t channels);
// Reads the current sub-sound (at the widest channel count; the stored bytes of a kept sub-sound, a kept
// Vorbis sub-sound's record first); 22 at its data's end.
AudioEngineResult sampleBankRead(SampleBankInstanceBase* bank, uint8_t* buffer, uint32_t size,
                                 uint32_t* bytesRead);
// Frees the block buffers and the inner decoders.
void sampleBankReleaseDecoding(SampleBankInstanceBase* bank);

// 44 when the instance has an IMA or MPEG inner decoder, else 0.
AudioEngineResult sampleBankHasInnerDecoder(CodecState* state);

// ---- shared sub-sound tables ----

constexpr uint32_t kBankCacheKeyBytes = 60;

// One parsed bank shared by every opener whose key (the header with its count replaced by the count the
// opener asked for) matches byte for byte. The creator fills it while loading is set; a creator that
// fails sets failed and clears loading, so waiters give up instead of waiting for ever.
struct SampleBankCacheEntry {
    SampleBankCacheEntry* previous = nullptr;
    SampleBankCacheEntry* next = nullptr;
    uint8_t key[kBankCacheKeyBytes] = {};
    // The loaded header area (the sub-sound table, and the names when they were read) and its size.
    uint8_t* block = nullptr;
    uint32_t blockSize = 0;
    // Pointer tables the layouts may share (only when the whole bank was asked for), or null.
    void* tables[3] = {};
    const uint8_t* nameTable = nullptr;
    int32_t extraUsers = 0;
    std::atomic<uint8_t> loading{0};
    std::atomic<bool> failed{false};
    // Set once the creator has normalised the records of a block kept in place.
    bool normalised = false;
};

// A process-wide list of entries (one per layout).
struct SampleBankCache {
    SampleBankCacheEntry head;
    // Set once at construction: every opener reads it without the lock.
    const uint32_t keyBytes;
    explicit SampleBankCache(uint32_t keyLength) : keyBytes(keyLength) { head.previous = head.next = &head; }
};

// Finds the entry of key or makes a new one (loading set, the caller fills it). found tells which; a
// found entry has one more user and is waited for until its creator is done. 43 without memory, 19 when
// the creator failed (the caller's user is dropped again).
AudioEngineResult sampleBankCacheAcquire(SampleBankCache* cache, const uint8_t* key,
                                         SampleBankCacheEntry** out, bool* found);
// Drops one user; the last one frees the block, the tables and the entry (an entry linked to itself,
// of no list, is freed at once).
void sampleBankCacheRelease(SampleBankCache* cache, SampleBankCacheEntry* entry);
// Entries of the cache (for the memory report).
int32_t sampleBankCacheCount(SampleBankCache* cache);

// ---- inclusion list ----

// The count of exposed sub-sounds: the header's, or the list's when info gives a non-empty list whose
// count equals its requested sub-sound count (then useList is set).
int32_t sampleBankRequestedCount(const AudioSoundCreateInfo* info, int32_t headerCount, bool* useList);
// Whether the file's sub-sound index is on the list (37 in bad when an entry is not below fileCount).
bool sampleBankListed(const AudioSoundCreateInfo* info, int32_t index, int32_t fileCount, bool* bad);

// ---- data ----

// One IMA ADPCM block of channels channels (36 bytes each) into 64 interleaved frames of 16-bit PCM.
AudioEngineResult sampleBankDecodeImaBlock(const uint8_t* in, int16_t* out, int32_t channels);
// 8-bit data is stored unsigned; big-endian 16-bit and float data are swapped to the machine's order.
void sampleBankFixPcm(int32_t format, bool bigEndian, uint8_t* data, uint32_t bytes);
// Spreads bytes of frames of fromChannels channels, unit bytes per channel, in place to toChannels
// channels (last frame first): one channel goes to every output channel, more fill the first ones and
// the rest are zero. The buffer must hold the widened size; that size is returned.
uint32_t sampleBankWiden(uint8_t* data, uint32_t bytes, int32_t fromChannels, int32_t toChannels,
                         uint32_t unit);

} // namespace vireo
