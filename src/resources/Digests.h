#pragma once
// The two digests of the resource code and the disk cache: the standard CRC-32 (reflected polynomial
// 0x04C11DB7, as zlib and PNG use it) that checks archived files, and SHA-1 as 40 hexadecimal digits that
// names disk-cache entries.

#include "core/containers/String.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

inline constexpr uint32_t kCrc32TableSize = 256;

// Allocates and fills a 256-entry CRC-32 table (1024 bytes, label 0); the caller owns it. crc32Update
// builds the process-wide table with it on first use and keeps that one for the life of the process.
uint32_t* makeCrc32Table();

// crc32End(crc32Update(crc32Begin(), data, n)) is the CRC-32 of n bytes; the running value may be carried
// from one crc32Update to the next to cover several blocks.
inline uint32_t crc32Begin() {
    return 0xFFFFFFFFu;
}
uint32_t crc32Update(uint32_t crc, const void* data, size_t length);
inline uint32_t crc32End(uint32_t crc) {
    return ~crc;
}

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits, two per digest byte in digest order.
String computeSha1(const void* data, size_t length);

} // namespace vireo
