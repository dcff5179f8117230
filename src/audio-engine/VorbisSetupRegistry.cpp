/*
 * Keeps decoded libvorbis setups in a mutex-guarded linked list, one entry per identifier.
 * Registration raises the count of an entry it finds, or builds a vorbis_info by feeding libvorbis
 * two synthesised headers followed by the caller's setup packet. Decoders then start on that
 * shared vorbis_info and go on pointing at it, so a caller registers first and releases after its
 * decoder is torn down. The release that takes the count to zero unlinks, clears and frees the
 * entry.
 */
#include "audio-engine/VorbisSetupRegistry.h"

#include "audio-engine/AudioEngineMemory.h"

#include <vorbis/codec.h>

#include <cstring>
#include <mutex>

namespace vireo {

namespace {

// The first seven bytes of a setup packet: its packet type and the codec's name.
constexpr uint8_t kVorbisSetupSignature[7] = {5, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr uint8_t kVorbisIdentificationType = 1;
constexpr uint8_t kVorbisCommentType = 3;
constexpr size_t kVorbisIdentificationBytes = 30;
// log2 of the short block in the low nibble, of the long block in the high one.
constexpr uint8_t kVorbisPacketBlockSizes = (11 << 4) | 8;
// The identification header holds the channel count in one byte, so 255 is the largest count that
// survives the cast in vorbisDecodeSetup.
constexpr int32_t kVorbisMostChannels = 255;

struct VorbisSetupEntry {
    VorbisSetupEntry* next = nullptr;
    uint32_t setupId = 0;
    vorbis_info info{};
    int32_t useCount = 1;
};

struct VorbisSetupList {
    std::mutex lock;
    VorbisSetupEntry* head = nullptr;
};

VorbisSetupList& vorbisSetups() {
    static VorbisSetupList list;
    return list;
}

// The caller must hold list.lock. Through link it hands back the pointer that leads to the entry,
// either head or a predecessor's next, so a removal needs no special case for the first entry. On
// a miss that pointer is the terminating null one.
VorbisSetupEntry* vorbisSetupFind(VorbisSetupList& list, uint32_t setupId,
                                  VorbisSetupEntry*** link = nullptr) {
    VorbisSetupEntry** at = &list.head;
    for (; *at; at = &(*at)->next)
        if ((*at)->setupId == setupId)
            break;
    if (link)
        *link = at;
    return *at;
}

void vorbisPutLe32(uint8_t* at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = uint8_t(value >> (8 * i));
}

// Feeds one header packet to the decoder; true when it takes it.
bool vorbisHeaderIn(vorbis_info* info, vorbis_comment* comment, uint8_t* bytes, long size, long number) {
    ogg_packet packet{};
    packet.packet = bytes;
    packet.bytes = size;
    // libvorbis refuses an identification header whose packet is not marked as the beginning of
    // the stream.
    packet.b_o_s = number == 0;
    packet.packetno = number;
    return vorbis_synthesis_headerin(info, comment, &packet) == 0;
}

// The identification and comment headers the streams do not carry, then the setup itself.
AudioEngineResult vorbisDecodeSetup(int32_t channels, int32_t rate, const uint8_t* data, uint32_t size,
                                    vorbis_info* info) {
    // Bytes left at zero are the version (7 to 10) and the three bitrate hints (16 to 27); byte 29
    // is the framing bit, which must be set.
    uint8_t identification[kVorbisIdentificationBytes] = {
        kVorbisIdentificationType, 'v', 'o', 'r', 'b', 'i', 's'};
    identification[11] = uint8_t(channels);
    vorbisPutLe32(identification + 12, uint32_t(rate));
    identification[28] = kVorbisPacketBlockSizes;
    identification[29] = 1;
    uint8_t comment[16] = {kVorbisCommentType, 'v', 'o', 'r', 'b', 'i', 's'};
    comment[15] = 1;
    vorbis_comment comments;
    vorbis_comment_init(&comments);
    vorbis_info_init(info);
    // libvorbis takes the packet bytes as writable; it only reads them.
    auto* setup = const_cast<uint8_t*>(data);
    // The order matters: libvorbis accepts a setup header only after the other two, and && stops
    // at the first refusal.
    const bool decoded = vorbisHeaderIn(info, &comments, identification, sizeof identification, 0) &&
                         vorbisHeaderIn(info, &comments, comment, sizeof comment, 1) &&
                         vorbisHeaderIn(info, &comments, setup, long(size), 2);
    vorbis_comment_clear(&comments);
    if (!decoded) {
        vorbis_info_clear(info);
        return kAudioResultFileError;
    }
    return kAudioResultOk;
}

} // namespace

AudioEngineResult registerVorbisSetup(int32_t channels, int32_t rate, uint32_t setupId, const void* data,
                                      uint32_t size) {
    VorbisSetupList& list = vorbisSetups();
    std::lock_guard<std::mutex> guard(list.lock);
    // For a known identifier the channels, rate and data are not looked at; the first registration
    // decided them.
    if (VorbisSetupEntry* entry = vorbisSetupFind(list, setupId)) {
        entry->useCount += 1;
        return kAudioResultOk;
    }
    // No setups are built in: a bank that names one without carrying it cannot be decoded here.
    if (!data || size == 0)
        return kAudioResultNotFound;
    const auto* bytes = static_cast<const uint8_t*>(data);
    if (size < sizeof kVorbisSetupSignature ||
        std::memcmp(bytes, kVorbisSetupSignature, sizeof kVorbisSetupSignature) != 0)
        return kAudioResultUnsupportedFormat;
    if (channels < 1 || channels > kVorbisMostChannels || rate < 1)
        return kAudioResultFileError;
    auto* entry = VIREO_AUDIO_NEW(VorbisSetupEntry);
    if (!entry)
        return kAudioResultOutOfMemory;
    entry->setupId = setupId;
    AudioEngineResult result = vorbisDecodeSetup(channels, rate, bytes, size, &entry->info);
    if (result != kAudioResultOk) {
        audioDelete(entry);
        return result;
    }
    // Linked only after decoding succeeded, so a lookup never meets a half-built entry.
    entry->next = list.head;
    list.head = entry;
    return kAudioResultOk;
}

AudioEngineResult releaseVorbisSetup(uint32_t setupId) {
    VorbisSetupList& list = vorbisSetups();
    std::lock_guard<std::mutex> guard(list.lock);
    VorbisSetupEntry** link = nullptr;
    VorbisSetupEntry* entry = vorbisSetupFind(list, setupId, &link);
    if (!entry)
        return kAudioResultNotFound;
    if (--entry->useCount > 0)
        return kAudioResultOk;
    *link = entry->next;
    // The info owns the codebook memory, so it is cleared before the entry that holds it goes.
    vorbis_info_clear(&entry->info);
    audioDelete(entry);
    return kAudioResultOk;
}

const vorbis_info* findVorbisSetup(uint32_t setupId, int32_t* useCount) {
    VorbisSetupList& list = vorbisSetups();
    std::lock_guard<std::mutex> guard(list.lock);
    VorbisSetupEntry* entry = vorbisSetupFind(list, setupId);
    if (useCount)
        *useCount = entry ? entry->useCount : 0;
    return entry ? &entry->info : nullptr;
}

AudioEngineResult vorbisSetupStartDecoder(uint32_t setupId, vorbis_dsp_state* dsp, vorbis_block* block) {
    VorbisSetupList& list = vorbisSetups();
    std::lock_guard<std::mutex> guard(list.lock);
    VorbisSetupEntry* entry = vorbisSetupFind(list, setupId);
    if (!entry)
        return kAudioResultNotFound;
    if (vorbis_synthesis_init(dsp, &entry->info) != 0)
        return kAudioResultFileError;
    // Both objects start or neither does: a failed block takes the decoder state down with it.
    if (vorbis_block_init(dsp, block) != 0) {
        vorbis_dsp_clear(dsp);
        return kAudioResultFileError;
    }
    return kAudioResultOk;
}

} // namespace vireo
