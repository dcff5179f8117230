#pragma once
// The IT module format's compressed sample data: blocks of variable-width delta codes (least significant
// bit first, in 32-bit little-endian words), decoded into 8- or 16-bit PCM with one running sum (single
// delta) or two (double delta). The block buffer is the decoder's; bits are taken by shifting its words
// in place.

#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

// Samples one block holds at most.
constexpr uint32_t kItBlockSamples8 = 0x8000;
constexpr uint32_t kItBlockSamples16 = 0x4000;

class ItSampleDecoder {
public:
    ItSampleDecoder() = default;
    ~ItSampleDecoder();
    ItSampleDecoder(const ItSampleDecoder&) = delete;
    ItSampleDecoder& operator=(const ItSampleDecoder&) = delete;

    // Reads the 2-byte block length at the cursor and copies the block into the buffer (zero words after
    // it, so a code that runs past the data reads zero bits, never past the buffer); the cursor moves past
    // the block. 22 when the length or the data pass end, 43 without memory.
    AudioEngineResult readBlock(const uint8_t** cursor, const uint8_t* end);
    // The next n bits (1-17) of the block.
    uint32_t readBits(uint32_t n);

    // One channel of count samples: sample k goes to destination[k * stride]. 37 for a missing cursor or
    // destination, 25 for a code of a width the format has not, 22 or 43 as readBlock.
    AudioEngineResult decode8(const uint8_t** cursor, const uint8_t* end, int8_t* destination, uint32_t count,
                              bool doubleDelta, uint32_t stride);
    AudioEngineResult decode16(const uint8_t** cursor, const uint8_t* end, int16_t* destination,
                               uint32_t count, bool doubleDelta, uint32_t stride);

private:
    void freeBlock();

    uint32_t* block_ = nullptr;
    uint32_t blockWords_ = 0;
    uint32_t word_ = 0;
    uint32_t bitsLeft_ = 0;
};

} // namespace vireo
