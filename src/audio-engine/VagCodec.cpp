// The VAG codec: a 48-byte big-endian header, then 16-byte blocks of 28 four-bit ADPCM samples (a filter
// index and a shift per block) decoded to 16-bit PCM through float predictor history.

#include "audio-engine/AudioCodecs.h"
#include "audio-engine/AudioEngineFile.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {

// Decodes mono VAG data block by block, with each sample predicted from the two before it. vagOpen
// checks the header, describes the format and leaves the file at the first block, so vagRead can
// follow without a seek. The predictor history lives in the codec instance and carries over from
// one vagRead to the next, which makes decoding depend on reading blocks in order. vagSetPosition
// therefore clears it whenever it moves to another block.
constexpr uint32_t kVagHeaderBytes = 48;
constexpr uint32_t kVagBlockBytes = 16;
constexpr uint32_t kVagBlockSamples = 28;
constexpr uint32_t kVagDecodedBlockBytes = kVagBlockSamples * 2;
// Added before the truncation toward zero.
constexpr float kVagRounding = 0.5f;
constexpr float kVagFilters[5][2] = {{0.0f, 0.0f},
                                     {60.0f / 64.0f, 0.0f},
                                     {115.0f / 64.0f, -52.0f / 64.0f},
                                     {98.0f / 64.0f, -55.0f / 64.0f},
                                     {122.0f / 64.0f, -60.0f / 64.0f}};

class VagCodec : public CodecInstance {
public:
    // Written as 16-bit samples: aligned for them wherever the base's members end.
    alignas(int16_t) uint8_t decodedBlock[kVagDecodedBlockBytes] = {};
    // One pair per channel, the latest output first and the one before it second. The values are
    // kept as floats before rounding, so rounding errors do not feed back into the prediction. The
    // 16 rows match the channel limit in vagRead.
    float filterHistory[16][2] = {};
};

// Builds the codec in storage the caller provides, which must hold at least the instanceSize given
// in the description.
CodecInstance* constructVag(void* storage) {
    return new (storage) VagCodec;
}

uint32_t vagBe32(const uint8_t* b) {
    return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
}

AudioEngineResult vagClose(CodecState* state) {
    codecFreeOwnedFormats(state);
    state->waveFormats = nullptr;
    return kAudioResultOk;
}

AudioEngineResult vagOpen(CodecState* state, uint32_t, const AudioSoundCreateInfo*) {
    VagCodec* codec = CodecInstance::fromStateAs<VagCodec>(state);
    codec->enterMemoryContext();
    codec->soundType = kCodecTypeVag;
    state->subsoundCount = 0;
    state->waveFormats = nullptr;
    AudioEngineResult result = codec->file->seek(0, kAudioSeekStart);
    if (result != kAudioResultOk)
        return result;
    uint8_t header[kVagHeaderBytes];
    result = codec->file->read(header, 1, kVagHeaderBytes, nullptr);
    if (result != kAudioResultOk)
        return result;
    if (std::memcmp(header, "VAG", 3) != 0)
        return kAudioResultUnsupportedFormat;
    uint32_t rate = vagBe32(header + 16);
    // The rate is stored as a signed 32-bit number, so larger values are refused along with zero.
    if (rate == 0 || rate > 0x7FFFFFFF)
        return kAudioResultUnsupportedFormat;
    codec->dataStart = kVagHeaderBytes;
    WaveFormat& format = codec->embeddedFormat;
    format = WaveFormat{};
    format.format = kSampleFormatPcm16;
    format.channels = 1;
    format.frequency = int32_t(rate);
    // The header's size is believed only as far as the file holds blocks.
    uint32_t dataSize = vagBe32(header + 12);
    uint32_t present = uint32_t(codec->file->fileSize) > kVagHeaderBytes
                           ? uint32_t(codec->file->fileSize) - kVagHeaderBytes
                           : 0;
    // Taking the smaller size keeps a header that claims too much from stretching the sound past
    // the file's data.
    format.lengthBytes = dataSize < present ? dataSize : present;
    // Each 16 bytes give 28 samples, so 16000 bytes make 28000. The product is taken in 64 bits
    // because it can exceed 32 before the division.
    format.lengthPcm = uint32_t(uint64_t(format.lengthBytes) * kVagBlockSamples / kVagBlockBytes);
    format.blockAlign = kVagBlockBytes;
    state->waveFormats = &format;
    // The base gets a buffer for exactly one decoded block: 28 samples, 56 bytes.
    codec->blockBuffer = codec->decodedBlock;
    codec->samplesPerBlock = kVagBlockSamples;
    codec->bytesPerBlock = kVagDecodedBlockBytes;
    return kAudioResultOk;
}

// Decodes whole blocks only: a request for 100 bytes yields 56, and one below 56 yields none and
// still returns ok. bytesRead is added to and not set, so the caller must zero it first. When a
// read fails, it still counts the blocks decoded before.
AudioEngineResult vagRead(CodecState* state, void* buffer, uint32_t size, uint32_t* bytesRead) {
    VagCodec* codec = CodecInstance::fromStateAs<VagCodec>(state);
    int32_t channels = state->waveFormats->channels > 0 && state->waveFormats->channels <= 16
                           ? state->waveFormats->channels
                           : 1;
    auto* base = static_cast<uint8_t*>(buffer);
    int32_t channel = 0;
    while (size >= kVagDecodedBlockBytes) {
        uint8_t block[kVagBlockBytes];
        AudioEngineResult result = codec->file->read(block, 1, kVagBlockBytes, nullptr);
        if (result != kAudioResultOk)
            return result;
        uint32_t filter = block[0] >> 4;
        uint32_t shift = block[0] & 15;
        // Filter indexes past the table are the last pair's (the table has five).
        const float* k = kVagFilters[filter < 5 ? filter : 4];
        float* history = codec->filterHistory[channel];
        // Blocks hold one channel each, so samples are written with a stride of the channel count,
        // and base moves on only after every channel has had its block.
        auto* out = reinterpret_cast<int16_t*>(base) + channel;
        for (uint32_t i = 0; i < kVagBlockSamples; ++i) {
            // Samples start at byte 2, low nibble first: sample 2 is the low half of block[3] and
            // sample 3 its high half. Byte 1 is not used here.
            uint32_t nibble = (i & 1) ? block[2 + i / 2] >> 4 : block[2 + i / 2] & 15;
            // Moving the nibble to the top of 16 bits gives it a sign: 15 becomes 0xF000, or
            // -4096, and a shift of 4 makes that -256.
            int32_t raw = int32_t(int16_t(uint16_t(nibble << 12))) >> shift;
            // With filter 1, a raw value of 256 and a last output of 100, y is 256 + 100 * 60 / 64
            // = 349.75, which is stored as 350.
            float y = float(raw) + history[0] * k[0] + history[1] * k[1];
            history[1] = history[0];
            history[0] = y;
            // The low 16 bits are kept, as the format's own players do.
            float rounded = y + kVagRounding;
            // Converting a float outside the int32_t range is undefined in C++, so the value is
            // limited first. This does not clip to 16 bits: 40000 is stored as -25536.
            rounded = rounded > 2.0e9f ? 2.0e9f : rounded < -2.0e9f ? -2.0e9f : rounded;
            auto sample = int16_t(uint16_t(uint32_t(int32_t(rounded))));
            out[size_t(i) * size_t(channels)] = sample;
        }
        *bytesRead += kVagDecodedBlockBytes;
        size -= kVagDecodedBlockBytes;
        if (++channel == channels) {
            channel = 0;
            base += size_t(channels) * kVagDecodedBlockBytes;
        }
    }
    return kAudioResultOk;
}

// The sample formats a seek is defined for: 0-12 and 15.
bool vagSeekableFormat(int32_t format) {
    return (format >= 0 && format <= 12) || format == 15;
}

AudioEngineResult vagSetPosition(CodecState* state, int32_t, uint32_t position, uint32_t) {
    VagCodec* codec = CodecInstance::fromStateAs<VagCodec>(state);
    const WaveFormat* format = state->waveFormats;
    if (!vagSeekableFormat(format->format))
        return kAudioResultUnsupportedFormat;
    // Positions round up to a block start: 28 gives block 1 at file byte 64, and 29 gives block 2
    // at byte 80. The 64-bit arithmetic lets the range check below see the true offset.
    uint64_t offset = uint64_t(format->channels) *
                      ((uint64_t(position) + kVagBlockSamples - 1) / kVagBlockSamples) * kVagBlockBytes;
    // The old history belongs to the samples before the jump. It is cleared ahead of the range
    // check, so a refused position resets it too.
    for (float* pair : codec->filterHistory)
        pair[0] = pair[1] = 0.0f;
    if (offset + codec->dataStart > 0x7FFFFFFF)
        return kAudioResultPositionOutOfRange;
    return codec->file->seek(int32_t(codec->dataStart + offset), kAudioSeekStart);
}

CodecDescription vagDescription;

} // namespace

const CodecDescription* getVagCodecDescription() {
    vagDescription = CodecDescription{};
    vagDescription.name = "VAG ADPCM";
    vagDescription.version = kCodecInterfaceVersion;
    vagDescription.timeUnits = kPositionUnitSamples;
    vagDescription.open = vagOpen;
    vagDescription.close = vagClose;
    vagDescription.read = vagRead;
    vagDescription.setPosition = vagSetPosition;
    vagDescription.soundType = kCodecTypeVag;
    // Must be the size of the class constructVag builds, since the callbacks cast the state back
    // to VagCodec and use its own members.
    vagDescription.instanceSize = sizeof(VagCodec);
    vagDescription.construct = constructVag;
    return &vagDescription;
}

} // namespace vireo
