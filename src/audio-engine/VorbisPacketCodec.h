#pragma once
// The Vorbis packet codec: Vorbis audio stored as bare packets (no Ogg pages), each behind a small header
// whose first bytes hold its length, decoded to 16-bit PCM with a setup from the setup registry. It never
// opens a file on its own: a sample bank makes it as an inner decoder and opens it on a sub-sound's data.

#include "audio-engine/AudioCodec.h"

#include <cstdint>

namespace vireo {

constexpr int32_t kCodecTypeVorbisPacket = 28;
// The most bytes one packet may hold.
constexpr uint32_t kVorbisPacketMostBytes = 6144;

// One entry of a stream's seek table: entry k is the first packet at or after second k + 1, with the
// frames the stream has completed once that packet is decoded and the byte offset of its header from the
// data start.
struct VorbisPacketSeekEntry {
    uint32_t frame;
    uint32_t offset;
};

const CodecDescription* getVorbisPacketCodecDescription();

// Opens the instance (made from getVorbisPacketCodecDescription, its file and wave format set) on a
// packet stream that starts at dataStart: L length bytes in headers of H bytes (2 and 2, or 4 and 20),
// the registered setup setupId, an optional seek table (kept by the caller while the stream is open),
// packets up to dataEnd (absolute; a packet passing it ends the stream). 33 when the setup is not
// registered or the framing is not one the banks use, 19 when the decoder cannot start with the setup.
AudioEngineResult vorbisPacketOpenStream(CodecInstance* instance, int32_t channels, int32_t rate,
                                         uint32_t setupId, uint32_t dataStart, int32_t lengthFieldBytes,
                                         int32_t packetHeaderBytes, const VorbisPacketSeekEntry* seekTable,
                                         uint32_t seekEntries, uint32_t dataEnd = 0xFFFFFFFF);

// ---- sounds kept compressed in Vorbis packets ----

// The bytes of a sound kept compressed in Vorbis packets (format 15): this record, then its seek table
// (seekEntries entries of VorbisPacketSeekEntry), then the packets as the bank stored them,
// from packetsOffset (bytes from the record's start) to the end. The seek table's offsets count from the
// first packet. Everything a decoder needs to play the sound therefore travels with its bytes.
struct VorbisPacketSampleRecord {
    uint32_t setupId;
    uint8_t lengthFieldBytes;
    uint8_t packetHeaderBytes;
    uint16_t reserved;
    uint32_t seekEntries;
    uint32_t packetsOffset;
};
constexpr uint32_t kVorbisPacketSampleRecordBytes = 16;
static_assert(sizeof(VorbisPacketSampleRecord) == kVorbisPacketSampleRecordBytes);

// The record of a sound's bytes, checked: the table and the packets lie inside the bytes and the framing
// is one the banks use. 33 when they do not.
AudioEngineResult vorbisPacketSampleRecord(const void* data, uint32_t bytes, VorbisPacketSampleRecord* out);
// The sound's use of the setup its record names (so the setup outlives the bank the sound came from): a
// registration of the identifier, which must be registered already (33 when not, or for a bad record).
AudioEngineResult vorbisPacketSampleHoldSetup(const void* data, uint32_t bytes);
// Drops the use the sound took (nothing for a bad record).
void vorbisPacketSampleReleaseSetup(const void* data, uint32_t bytes);
// Opens the instance on the packets of a sound's bytes (4-byte aligned, kept while the stream is open),
// read through the instance's file, which reads those bytes from offset 0; the seek table is used where
// it lies. 33 for a bad record, else the failures of vorbisPacketOpenStream.
AudioEngineResult vorbisPacketOpenSample(CodecInstance* instance, const void* data, uint32_t bytes,
                                         int32_t channels, int32_t rate);

} // namespace vireo
