#pragma once
// The two non-cryptographic hashes of the engine: MurmurHash2A (32-bit) for keys built from texts and
// property data, MurmurHash64A (64-bit) for the spatial cell cache. Both read their input as little-endian
// words from any alignment and give the published algorithms' results.

#include <cstddef>
#include <cstdint>

namespace vireo {

uint32_t murmurHash2A(const void* bytes, size_t length, uint32_t seed);
uint64_t murmurHash64A(const void* bytes, size_t length, uint64_t seed);

} // namespace vireo
