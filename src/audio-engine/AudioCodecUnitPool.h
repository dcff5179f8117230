#pragma once
// Two services the system uses when it prepares sounds for playing: a pool of decoder units for one
// compressed format (stream DSP units, each with a codec instance of the kind, made once and handed to
// voices as they start), and the storage of a sample's data, sized from its format with guard bytes
// around the data for the resamplers.

#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

class AudioEngineSound;
class AudioEngineSystem;
class CodecInstance;
class DspUnit;
struct WaveFormat;

// Pool kinds: the DSP kind of the stream units (CompressedDecoderUnit) and the codec they carry.
constexpr int32_t kCodecUnitPoolMpeg = 1;
constexpr int32_t kCodecUnitPoolImaAdpcm = 2;
constexpr int32_t kCodecUnitPoolVorbisPackets = 5;
constexpr int32_t kCodecUnitPoolRaw = 6;
constexpr int32_t kCodecUnitPoolMostUnits = 255;
// The raw kind's block parameter.
constexpr uint32_t kCodecUnitPoolRawBlock = 256;
// The block parameters of the system's decoder pools for sounds kept compressed, and their size when the
// system is given none.
constexpr uint32_t kImaDecoderPoolBlock = 64;
constexpr uint32_t kMpegDecoderPoolBlock = 1152;
constexpr int32_t kDecoderPoolDefaultUnits = 32;

class AudioCodecUnitPool {
public:
    explicit AudioCodecUnitPool(AudioEngineSystem* owner) : system(owner) {}
    ~AudioCodecUnitPool() { release(); }
    AudioCodecUnitPool(const AudioCodecUnitPool&) = delete;
    AudioCodecUnitPool& operator=(const AudioCodecUnitPool&) = delete;

    // 49 without a software mixer, 37 for a count outside 1-255, 25 for an unknown kind, 33 for a pool
    // already made with another count (the same count
    // leaves it as it is), 43 without memory; a failure releases what was built.
    AudioEngineResult initialize(int32_t kind, uint32_t parameter, int32_t count);
    // The first unit not in use that reports itself stopped, marked in use; 10 when none.
    AudioEngineResult acquire(DspUnit** out, CodecInstance** codec);
    // 0 when acquire would succeed, else 10.
    AudioEngineResult hasFreeUnit() const;
    int32_t unitsInUse() const;
    // Every unit reading the sound stops reading it (a unit a stopped voice let go of may still be playing
    // its fade-out from it).
    void forgetSound(const AudioEngineSound* going);
    // The voice holding the unit lets it go (nothing for a unit of another pool).
    void giveBack(const DspUnit* unit);
    // Every unit and codec released, the arrays and the extra block freed.
    void release();

    AudioEngineSystem* system = nullptr;
    DspUnit** units = nullptr;
    CodecInstance** codecs = nullptr;
    int32_t count = 0;
    uint8_t* inUse = nullptr;
    void* extra = nullptr;
    int32_t kind = 0;
    uint32_t parameter = 0;

private:
    // Not in use, and reporting itself stopped.
    bool unitFree(int32_t slot) const;
};

// Releases every non-null unit of the array (freeing it) and clears the slots.
void releaseUnitArray(DspUnit** array, int32_t count);

// ---- sample storage ----

// Create flags.
constexpr uint32_t kSampleStorageHostMemory = 0x10000000;
constexpr uint32_t kSampleStorageSecondary = 0x20000000;
constexpr uint32_t kSampleStorageStreamed = 0x80;
// Memory types of the data, and the engine's mask bit that allows secondary memory.
constexpr uint32_t kSampleMemoryStream = 0x2;
constexpr uint32_t kSampleMemoryStatic = 0x4;
constexpr uint32_t kSampleMemorySecondary = 0x400000;
constexpr uint32_t kSampleStorageInlineGuard = 8;

struct AudioSampleStorage {
    int32_t format = 0;
    uint32_t lengthFrames = 0;
    uint32_t byteLength = 0;
    uint32_t guardBytes = 0;
    uint8_t inlineGuard[kSampleStorageInlineGuard] = {};
    // The inline area, or an allocated one for a guard above 8 bytes.
    uint8_t* guard = nullptr;
    void* allocation = nullptr;
    uint32_t allocationBytes = 0;
    uint32_t memoryType = 0;
    // The 16-byte aligned start of the data (null with host memory).
    uint8_t* data = nullptr;
};

// Guard bytes per channel of a format (0 for formats without).
uint32_t audioSampleGuardBytes(int32_t format);
// 37 for a null slot, 25 for a description whose format is not 0-5, 7, 11 or 15, 43 without memory. An
// empty slot gets a new storage record (returned as it is without a description); the data is sized
// from the description's format, channels and frames (its byte length for the block and compressed
// formats) with a guard on each side.
AudioEngineResult audioOutputCreateSample(uint32_t flags, const WaveFormat* description,
                                          AudioSampleStorage** inOut);
void audioOutputFreeSample(AudioSampleStorage* sample);

} // namespace vireo
