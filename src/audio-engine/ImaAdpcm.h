#pragma once
// Block decoders of 4-bit IMA ADPCM in the block layout of WAVE files: every channel's block starts with
// a 4-byte header (first sample, step index), so blocks decode on their own and a codec may seek to any.

#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

// The largest samples per channel a block of blockSize bytes for channels channels can carry.
uint32_t imaAdpcmSamplesPerBlockLimit(uint32_t blockSize, int32_t channels);

// One channel: block k at source + k * blockSize; outputs stride samples apart. A step index above 88
// answers 19 (the blocks before stay written).
AudioEngineResult decodeImaAdpcmMono(const uint8_t* source, int16_t* destination, uint32_t blockCount,
                                     uint32_t blockSize, uint32_t samplesPerBlock, uint32_t stride);
// Two channels: both headers, then groups of 4 left bytes and 4 right bytes; interleaved output.
AudioEngineResult decodeImaAdpcmStereo(const uint8_t* source, int16_t* destination, uint32_t blockCount,
                                       uint32_t blockSize, uint32_t samplesPerBlock);
// Any channel count in the published multi-channel layout: the channels' headers in order, then groups of
// one 32-bit word (8 samples) per channel in channel order; interleaved output. The block must hold
// samplesPerBlock (see the limit above).
AudioEngineResult decodeImaAdpcmInterleaved(const uint8_t* source, int16_t* destination, uint32_t blockSize,
                                            uint32_t samplesPerBlock, int32_t channels);

} // namespace vireo
