/*
 * Turns length-prefixed Vorbis packets read through the instance's file into interleaved 16-bit
 * PCM, using libvorbis for the decoding. An open checks the framing and the setup, starts the
 * decoder and leaves the file at the first packet. Reads then drain finished frames and feed in
 * one packet at a time. A seek restarts the decoder, measures packets without decoding them, and
 * then decodes and drops frames up to the target. Reading and seeking share the file's position
 * and the decoder state, so after a seek the next read continues exactly where it stopped.
 */
#include "audio-engine/VorbisPacketCodec.h"

#include "audio-engine/AudioEngineFile.h"
#include "audio-engine/VorbisSetupRegistry.h"

#include <vorbis/codec.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vireo {

namespace {

// Bounds the header buffer in readPacketHeader; vorbisPacketOpenStream refuses longer headers, so
// that read can't overrun it.
constexpr int32_t kVorbisPacketMostHeaderBytes = 20;
// Enough of a packet's first bytes for its mode number (the block size).
constexpr uint32_t kVorbisPacketModeBytes = 4;
// Full scale maps to 32768: a sample of 0.5 becomes 16384, while 1.0 lands one past the 16-bit
// range and is clamped to 32767.
constexpr float kVorbisPacketPcmScale = 32768.0f;

// One open packet stream. The descriptor's construct builds it in place, vorbisPacketOpenStream
// fills its fields, and the static callbacks below reach it through the codec state.
class VorbisPacketCodec : public CodecInstance {
public:
    ~VorbisPacketCodec() override { stopDecoder(); }

    AudioEngineResult startDecoder();
    void stopDecoder();
    AudioEngineResult seekTo(uint32_t offset);
    // The next packet's length from its header; 22 at the end of the data.
    AudioEngineResult readPacketHeader(uint32_t* length);
    // Reads the packet (33 when it is longer than a packet may be) and decodes it.
    AudioEngineResult readAndDecodePacket(uint32_t length);
    // The block size of the packet of length bytes whose first bytes are read; the rest is skipped.
    AudioEngineResult scanPacket(uint32_t length, int32_t* blockSize);
    AudioEngineResult read(int16_t* out, uint32_t frames, uint32_t* delivered);
    AudioEngineResult seekFrame(uint32_t target);

    // dsp and block hold live libvorbis state only while decoderReady is true; stopDecoder relies
    // on that flag to avoid clearing them twice.
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    bool decoderReady = false;
    // Borrowed from the setup registry, not freed here. It also tells vorbisPacketSetPosition that
    // the stream was opened.
    const vorbis_info* setup = nullptr;
    uint32_t setupId = 0;
    int32_t channels = 0;
    int32_t rate = 0;
    uint32_t dataStart = 0;
    // Where the packets end (absolute): a header or packet passing it is the end of the stream.
    uint32_t dataEnd = 0xFFFFFFFF;
    // The length occupies the first lengthFieldBytes of a header of packetHeaderBytes; the
    // remaining header bytes are read but ignored.
    int32_t lengthFieldBytes = 2;
    int32_t packetHeaderBytes = 2;
    // Borrowed too: the caller's table is used in place and must outlive the stream.
    const VorbisPacketSeekEntry* seekTable = nullptr;
    uint32_t seekEntries = 0;
    // Restarts at 0 with the decoder; libvorbis uses consecutive numbers to notice gaps between
    // packets.
    int64_t packetNumber = 0;
    // Shared by decoding and scanning. After a scan it holds at most the packet's first
    // kVorbisPacketModeBytes, so it can't be decoded from then.
    uint8_t packet[kVorbisPacketMostBytes] = {};
};

// Discards the overlap left by earlier packets, so the first packet decoded afterwards yields no
// frames. On failure decoderReady stays false and vorbisPacketRead refuses to run.
AudioEngineResult VorbisPacketCodec::startDecoder() {
    stopDecoder();
    AudioEngineResult result = vorbisSetupStartDecoder(setupId, &dsp, &block);
    if (result != kAudioResultOk)
        return result;
    decoderReady = true;
    packetNumber = 0;
    return kAudioResultOk;
}

void VorbisPacketCodec::stopDecoder() {
    if (!decoderReady)
        return;
    // The block was initialised against the dsp state, so it is cleared first.
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    decoderReady = false;
}

AudioEngineResult VorbisPacketCodec::seekTo(uint32_t offset) {
    return state.file ? state.file->seek(int32_t(offset), kAudioSeekStart) : kAudioResultInvalidParameter;
}

AudioEngineResult VorbisPacketCodec::readPacketHeader(uint32_t* length) {
    uint32_t at = 0;
    // With a known end, the whole header must fit before it. The sum is 64-bit so that an offset
    // near the top of the range can't wrap and pass the test. A failing tell also counts as the
    // end.
    if (dataEnd != 0xFFFFFFFF &&
        (state.file->tell(&at) != kAudioResultOk || uint64_t(at) + uint32_t(packetHeaderBytes) > dataEnd))
        return kAudioResultEndOfFile;
    uint8_t header[kVorbisPacketMostHeaderBytes] = {};
    uint32_t got = 0;
    AudioEngineResult result = state.file->read(header, 1, uint32_t(packetHeaderBytes), &got);
    // A header cut short ends the stream unless the file reported an error of its own.
    if (got < uint32_t(packetHeaderBytes))
        return result == kAudioResultOk ? kAudioResultEndOfFile : result;
    uint32_t value = 0;
    // The length is little-endian: bytes 0x34 0x12 give 0x1234, or 4660.
    for (int32_t i = 0; i < lengthFieldBytes; ++i)
        value |= uint32_t(header[i]) << (8 * i);
    *length = value;
    // Tells a truncated stream from bad framing. With dataEnd 1000 and a 2-byte header at 990, a
    // length of 20 would reach 1012 and means the end, while a length of 7000 exceeds what any
    // packet may hold and is an error.
    if (dataEnd != 0xFFFFFFFF && uint64_t(at) + uint32_t(packetHeaderBytes) + value > dataEnd)
        return value > kVorbisPacketMostBytes ? kAudioResultNotFound : kAudioResultEndOfFile;
    return kAudioResultOk;
}

AudioEngineResult VorbisPacketCodec::readAndDecodePacket(uint32_t length) {
    // Must precede the read, since packet has a fixed size.
    if (length > kVorbisPacketMostBytes)
        return kAudioResultNotFound;
    uint32_t got = 0;
    AudioEngineResult result = state.file->read(packet, 1, length, &got);
    if (got < length)
        return result == kAudioResultOk ? kAudioResultEndOfFile : result;
    // An empty packet holds no audio.
    if (length == 0)
        return kAudioResultOk;
    ogg_packet op{};
    op.packet = packet;
    op.bytes = long(length);
    op.packetno = packetNumber++;
    // The first call decodes the packet into block, the second overlaps it with the previous one
    // in dsp. libvorbis refuses a new block while finished frames are still unread, so callers
    // drain the output first.
    if (vorbis_synthesis(&block, &op) != 0 || vorbis_synthesis_blockin(&dsp, &block) != 0)
        return kAudioResultFileError;
    return kAudioResultOk;
}

// Leaves the file at the next header, as a full read would, but without touching the decoder.
AudioEngineResult VorbisPacketCodec::scanPacket(uint32_t length, int32_t* blockSize) {
    if (length > kVorbisPacketMostBytes)
        return kAudioResultNotFound;
    const uint32_t head = std::min(length, kVorbisPacketModeBytes);
    uint32_t got = 0;
    AudioEngineResult result = state.file->read(packet, 1, head, &got);
    if (got < head)
        return result == kAudioResultOk ? kAudioResultEndOfFile : result;
    if (length > head) {
        result = state.file->seek(int32_t(length - head), kAudioSeekCurrent);
        if (result != kAudioResultOk)
            return result;
    }
    ogg_packet op{};
    op.packet = packet;
    op.bytes = long(head);
    // An empty packet reports size 0 and isn't an error. The cast is needed because libvorbis
    // takes a non-const pointer.
    const long size = head ? vorbis_packet_blocksize(const_cast<vorbis_info*>(setup), &op) : 0;
    if (head && size <= 0)
        return kAudioResultFileError;
    *blockSize = int32_t(size);
    return kAudioResultOk;
}

// Frames delivered before a failure still count: if the stream ends midway through the buffer, the
// caller gets both a non-zero count and the end-of-file result.
AudioEngineResult VorbisPacketCodec::read(int16_t* out, uint32_t frames, uint32_t* delivered) {
    uint32_t done = 0;
    AudioEngineResult result = kAudioResultOk;
    while (done < frames) {
        float** pcm = nullptr;
        // Asked before reading a packet, because an earlier call may have left frames behind. A
        // packet can also yield none, as the first after a restart does, and the loop then reads
        // another.
        const int available = vorbis_synthesis_pcmout(&dsp, &pcm);
        if (available > 0) {
            const uint32_t n = std::min(uint32_t(available), frames - done);
            for (uint32_t i = 0; i < n; ++i)
                for (int32_t c = 0; c < channels; ++c) {
                    // libvorbis gives one float array per channel, and the output interleaves
                    // them: frame 3, channel 1 of a stereo stream goes to index 7.
                    const long value = std::lrint(double(pcm[c][i] * kVorbisPacketPcmScale));
                    out[size_t(done + i) * size_t(channels) + size_t(c)] =
                        int16_t(std::clamp<long>(value, -32768, 32767));
                }
            // Marks the frames as consumed; without it the next pcmout would return the same ones.
            vorbis_synthesis_read(&dsp, int(n));
            done += n;
            continue;
        }
        uint32_t length = 0;
        result = readPacketHeader(&length);
        if (result == kAudioResultOk)
            result = readAndDecodePacket(length);
        if (result != kAudioResultOk)
            break;
    }
    *delivered = done;
    return result;
}

// Throughout, known is a frame position in the stream. It begins at the table entry's frame count,
// or 0 at the data start, and ends at the target unless the stream ends first.
AudioEngineResult VorbisPacketCodec::seekFrame(uint32_t target) {
    AudioEngineResult result = startDecoder();
    if (result != kAudioResultOk)
        return result;
    int64_t known = 0;
    uint32_t at = dataStart;
    // A target above rate makes the division below at least 1, so k starts at 0 or more. Earlier
    // targets are walked from the data start.
    if (target > uint32_t(rate) && seekTable && seekEntries > 0) {
        // The entry of the target's second, or an earlier one when that entry's packet completes frames
        // past the target (a packet can begin after its second starts).
        int64_t k = std::min<int64_t>(target / uint32_t(rate) - 1, int64_t(seekEntries) - 1);
        while (k >= 0 && seekTable[k].frame > target)
            --k;
        // If no entry lies at or before the target, k reaches -1 and the walk keeps the data
        // start.
        if (k >= 0) {
            known = seekTable[k].frame;
            at = dataStart + seekTable[k].offset;
        }
    }
    result = seekTo(at);
    if (result != kAudioResultOk)
        return result;
    // Walk the packets by their block sizes to the one whose output holds the target.
    const int64_t longBlock = kVorbisPacketLongBlock;
    int32_t previous = 0;
    uint32_t previousAt = at, currentAt = at;
    while (true) {
        uint32_t length = 0;
        result = readPacketHeader(&length);
        if (result == kAudioResultEndOfFile)
            break;
        if (result != kAudioResultOk)
            return result;
        int32_t current = 0;
        result = scanPacket(length, &current);
        if (result != kAudioResultOk)
            return result;
        // Two neighbouring blocks complete a quarter of their combined size: 256 and 2048 give 576
        // frames. The first packet walked adds nothing, as its frames are already in known or
        // don't exist.
        if (previous)
            known += (previous + current) / 4;
        // Stops one packet early, when the next one, taken as a long block, could reach the
        // target. The next size isn't read yet, so this may stop sooner than necessary; the
        // dropping loop below makes up the difference.
        if (known + (current + longBlock) / 4 >= int64_t(target)) {
            // The packet before this one is decoded too: its overlap completes this packet's first frames.
            if (previous)
                known -= (previous + current) / 4;
            break;
        }
        previous = current;
        previousAt = currentAt;
        // Tracks header offsets by arithmetic, so the walk can return to the previous packet
        // without asking the file.
        currentAt += uint32_t(packetHeaderBytes) + length;
    }
    // With a known of 4096 after two 2048 blocks, the step back gives 3072. The previous packet
    // primes the overlap, and the current one then yields frames 3072 to 4096.
    result = seekTo(previous ? previousAt : currentAt);
    if (result != kAudioResultOk)
        return result;
    if (previous) {
        uint32_t length = 0;
        result = readPacketHeader(&length);
        if (result == kAudioResultOk)
            result = readAndDecodePacket(length);
        if (result != kAudioResultOk)
            return result;
        // The priming packet gives no frames after a restart; any it gives are before the target.
        float** pcm = nullptr;
        vorbis_synthesis_read(&dsp, vorbis_synthesis_pcmout(&dsp, &pcm));
    }
    // With known at 3072, a target of 3500 and 1024 frames available, 428 are dropped and 596 stay
    // in the decoder for the next read.
    while (known < int64_t(target)) {
        float** pcm = nullptr;
        const int available = vorbis_synthesis_pcmout(&dsp, &pcm);
        if (available > 0) {
            const int drop = int(std::min<int64_t>(available, int64_t(target) - known));
            vorbis_synthesis_read(&dsp, drop);
            known += drop;
            continue;
        }
        uint32_t length = 0;
        result = readPacketHeader(&length);
        // A target past the end isn't an error: the seek succeeds, and the next read reports the
        // end.
        if (result == kAudioResultEndOfFile)
            return kAudioResultOk;
        if (result == kAudioResultOk)
            result = readAndDecodePacket(length);
        if (result != kAudioResultOk)
            return result;
    }
    return kAudioResultOk;
}

AudioEngineResult vorbisPacketRead(CodecState* state, void* buffer, uint32_t size, uint32_t* bytesRead) {
    auto* codec = CodecInstance::fromStateAs<VorbisPacketCodec>(state);
    if (bytesRead)
        *bytesRead = 0;
    if (!codec || !codec->decoderReady)
        return kAudioResultInvalidParameter;
    // Can't be zero here, because opening rejects fewer than one channel before the decoder
    // starts.
    const uint32_t frameBytes = uint32_t(codec->channels) * 2;
    // Rounds down to whole frames: 4097 bytes of stereo hold 1024 frames and fill 4096 bytes. A
    // buffer smaller than one frame succeeds with nothing read.
    const uint32_t frames = size / frameBytes;
    if (frames == 0)
        return kAudioResultOk;
    uint32_t delivered = 0;
    AudioEngineResult result = codec->read(static_cast<int16_t*>(buffer), frames, &delivered);
    if (bytesRead)
        *bytesRead = delivered * frameBytes;
    return result;
}

AudioEngineResult vorbisPacketSetPosition(CodecState* state, int32_t, uint32_t position, uint32_t unit) {
    auto* codec = CodecInstance::fromStateAs<VorbisPacketCodec>(state);
    // Tests setup, not decoderReady, because seekFrame starts the decoder anew anyway.
    if (!codec || !codec->setup)
        return kAudioResultInvalidParameter;
    if (unit != kPositionUnitSamples)
        return kAudioResultUnsupportedFormat;
    return codec->seekFrame(position);
}

// Releases just the decoder. The destructor's later stopDecoder then finds decoderReady false and
// does nothing.
AudioEngineResult vorbisPacketClose(CodecState* state) {
    if (auto* codec = CodecInstance::fromStateAs<VorbisPacketCodec>(state))
        codec->stopDecoder();
    return kAudioResultOk;
}

} // namespace

const CodecDescription* getVorbisPacketCodecDescription() {
    // Built once on first use and kept for the life of the program, so the returned pointer stays
    // valid.
    static const CodecDescription description = [] {
        CodecDescription d{};
        d.name = "Vorbis packets";
        d.version = kCodecInterfaceVersion;
        d.timeUnits = kPositionUnitSamples;
        // Never chosen for a file: only a sample bank opens it, on a sub-sound's data.
        d.open = [](CodecState*, uint32_t, const AudioSoundCreateInfo*) {
            return kAudioResultUnsupportedFormat;
        };
        d.close = vorbisPacketClose;
        d.read = vorbisPacketRead;
        d.setPosition = vorbisPacketSetPosition;
        // Nothing to do here, since seekFrame already restarts the decoder.
        d.resetDecoder = [](CodecState*) { return kAudioResultOk; };
        d.soundType = kCodecTypeVorbisPacket;
        d.instanceSize = uint32_t(sizeof(VorbisPacketCodec));
        // Builds into storage supplied by the caller, which must hold instanceSize bytes. This
        // function pointer also serves as the type check in vorbisPacketOpenStream.
        d.construct = [](void* storage) -> CodecInstance* { return new (storage) VorbisPacketCodec; };
        return d;
    }();
    return &description;
}

AudioEngineResult vorbisPacketOpenStream(CodecInstance* instance, int32_t channels, int32_t rate,
                                         uint32_t setupId, uint32_t dataStart, int32_t lengthFieldBytes,
                                         int32_t packetHeaderBytes, const VorbisPacketSeekEntry* seekTable,
                                         uint32_t seekEntries, uint32_t dataEnd) {
    // Matching construct pointers prove that the instance is a VorbisPacketCodec, which the
    // static_cast below depends on.
    if (!instance || instance->description.construct != getVorbisPacketCodecDescription()->construct ||
        !instance->state.file)
        return kAudioResultInvalidParameter;
    auto* codec = static_cast<VorbisPacketCodec*>(instance);
    if (lengthFieldBytes < 1 || lengthFieldBytes > 4 || packetHeaderBytes < lengthFieldBytes ||
        packetHeaderBytes > kVorbisPacketMostHeaderBytes)
        return kAudioResultNotFound;
    const vorbis_info* setup = findVorbisSetup(setupId);
    if (!setup)
        return kAudioResultNotFound;
    // The stream's format must agree with the setup, because read indexes libvorbis's channel
    // arrays by channels and seekFrame converts frames to seconds by rate.
    if (setup->channels != channels || setup->rate != rate || channels < 1)
        return kAudioResultFileError;
    codec->setup = setup;
    codec->setupId = setupId;
    codec->channels = channels;
    codec->rate = rate;
    codec->dataStart = dataStart;
    codec->dataEnd = dataEnd;
    codec->lengthFieldBytes = lengthFieldBytes;
    codec->packetHeaderBytes = packetHeaderBytes;
    codec->seekTable = seekTable;
    codec->seekEntries = seekTable ? seekEntries : 0;
    // Runs after the fields are set, since startDecoder looks the setup up by setupId.
    AudioEngineResult result = codec->startDecoder();
    if (result != kAudioResultOk)
        return result;
    return codec->seekTo(dataStart);
}

// ---- sounds kept compressed ----

AudioEngineResult vorbisPacketSampleRecord(const void* data, uint32_t bytes, VorbisPacketSampleRecord* out) {
    // The alignment matters for the seek table, which is read in place right after the 16-byte
    // record.
    if (!data || !out || bytes < kVorbisPacketSampleRecordBytes ||
        reinterpret_cast<uintptr_t>(data) % alignof(VorbisPacketSeekEntry) != 0)
        return kAudioResultNotFound;
    std::memcpy(out, data, sizeof(*out));
    // Computed in 64 bits: 0x20000000 entries of 8 bytes would wrap to 0 in 32 bits and pass as an
    // empty table.
    const uint64_t tableEnd =
        uint64_t(kVorbisPacketSampleRecordBytes) + uint64_t(out->seekEntries) * sizeof(VorbisPacketSeekEntry);
    // Requires record, table and packets in that order: 10 entries end at byte 96, so
    // packetsOffset must be at least 96. It may equal bytes, which leaves no packets. A failed
    // check still leaves out filled.
    if (tableEnd > out->packetsOffset || out->packetsOffset > bytes || out->lengthFieldBytes < 1 ||
        out->lengthFieldBytes > 4 || out->packetHeaderBytes < out->lengthFieldBytes ||
        out->packetHeaderBytes > kVorbisPacketMostHeaderBytes)
        return kAudioResultNotFound;
    return kAudioResultOk;
}

AudioEngineResult vorbisPacketSampleHoldSetup(const void* data, uint32_t bytes) {
    VorbisPacketSampleRecord record{};
    AudioEngineResult result = vorbisPacketSampleRecord(data, bytes, &record);
    if (result != kAudioResultOk)
        return result;
    // The record stores no channel count or rate, so both come from the registered setup.
    const vorbis_info* setup = findVorbisSetup(record.setupId);
    if (!setup)
        return kAudioResultNotFound;
    // Known already: the registration only adds a use.
    return registerVorbisSetup(setup->channels, int32_t(setup->rate), record.setupId, nullptr, 0);
}

// Pair it with one successful vorbisPacketSampleHoldSetup on the same bytes; it doesn't check that
// a use was taken.
void vorbisPacketSampleReleaseSetup(const void* data, uint32_t bytes) {
    VorbisPacketSampleRecord record{};
    if (vorbisPacketSampleRecord(data, bytes, &record) == kAudioResultOk)
        releaseVorbisSetup(record.setupId);
}

AudioEngineResult vorbisPacketOpenSample(CodecInstance* instance, const void* data, uint32_t bytes,
                                         int32_t channels, int32_t rate) {
    VorbisPacketSampleRecord record{};
    AudioEngineResult result = vorbisPacketSampleRecord(data, bytes, &record);
    if (result != kAudioResultOk)
        return result;
    const auto* table = reinterpret_cast<const VorbisPacketSeekEntry*>(static_cast<const uint8_t*>(data) +
                                                                       kVorbisPacketSampleRecordBytes);
    // File offsets match offsets in data, so packetsOffset is passed as the start and bytes as the
    // absolute end.
    return vorbisPacketOpenStream(instance, channels, rate, record.setupId, record.packetsOffset,
                                  record.lengthFieldBytes, record.packetHeaderBytes,
                                  record.seekEntries ? table : nullptr, record.seekEntries, bytes);
}

} // namespace vireo
