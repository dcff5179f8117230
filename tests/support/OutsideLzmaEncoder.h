#pragma once
// LZMA streams made by an encoder that is not ours: `xz --format=lzma`, run at test time. Its streams have
// the 13-byte header with the unknown-size marker and end with an end marker, as standard writers emit.

#include "core/containers/DynamicArray.h"

#include <cstdint>

namespace vireo {

// Compresses bytes with `xz --format=lzma -<preset>` into out (the 13-byte header and the stream); false,
// with out empty, when the encoder cannot be run.
bool encodeLzmaWithOutsideEncoder(const DynamicArray<uint8_t>& bytes, DynamicArray<uint8_t>& out,
                                  int preset = 6);

// Writes size into the stream header's 64-bit little-endian size field (bytes 5 to 12).
void setLzmaStreamHeaderSize(DynamicArray<uint8_t>& stream, uint64_t size);

// Bytes that compress like content: runs of words with some noise, the same for the same seed.
DynamicArray<uint8_t> makeCompressibleTestBytes(uint32_t size, uint32_t seed);

} // namespace vireo
