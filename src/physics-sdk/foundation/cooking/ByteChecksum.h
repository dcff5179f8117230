#pragma once
// A 32-bit table-driven cyclic redundancy checksum of a byte block, in the reflected (least significant
// bit first) form, started at 0 and without final inversion, over the standard CRC-32 polynomial's table.

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

// The 256 entries of the reflected table of polynomial 0xEDB88320.
extern const uint32_t kChecksumTable[256];

// 0 for a length of 0, whatever the pointer.
uint32_t computeByteChecksum(const void* bytes, size_t length);

} // namespace vireo::physicssdk
