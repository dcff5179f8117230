/*
 * Computes the CRC-32 and SHA-1 digests. CRC-32 runs over a 256-entry table that is built on first
 * use and then shared by later calls, while the running value stays with the caller, so one
 * checksum can span several blocks. SHA-1 works in one pass: whole 64-byte blocks are compressed
 * straight from the input, the rest is padded in a local buffer, and the 20 result bytes are
 * turned into hexadecimal text.
 */
#include "resources/Digests.h"

#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {

constexpr size_t kDigestsSha1Bytes = 20;

// The reflected form of the CRC-32 polynomial 0x04C11DB7.
constexpr uint32_t kDigestsCrc32ReflectedPolynomial = 0xEDB88320u;

// Built once, completely, before it is published: the initialisation of a function-local static is
// guarded, so threads that arrive together wait for the first one.
const uint32_t* digestsCrc32Table() {
    static const uint32_t* const table = makeCrc32Table();
    return table;
}

// bits must lie in 1 to 31, because a shift by 32 is undefined. Rotating 0x80000001 by 1 gives
// 0x00000003.
inline uint32_t digestsRotateLeft(uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

// The casts come before the shifts: a byte of 0x80 or more, promoted to signed int, would not fit
// after a shift by 24.
inline uint32_t digestsLoadBigEndian(const uint8_t* bytes) {
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | static_cast<uint32_t>(bytes[3]);
}

// One 64-byte block of the SHA-1 compression function (FIPS 180-4, 6.1.2).
void digestsSha1Block(uint32_t state[5], const uint8_t* block) {
    uint32_t w[80];
    for (int t = 0; t < 16; ++t) {
        w[t] = digestsLoadBigEndian(block + 4 * t);
    }
    for (int t = 16; t < 80; ++t) {
        w[t] = digestsRotateLeft(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
    }
    uint32_t a = state[0];
    uint32_t b = state[1];
    uint32_t c = state[2];
    uint32_t d = state[3];
    uint32_t e = state[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f;
        uint32_t k;
        if (t < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        // Uses the old a and e, so it is computed before the variables move along; the sum wraps
        // modulo 2^32 as SHA-1 requires.
        const uint32_t temp = digestsRotateLeft(a, 5) + f + e + k + w[t];
        e = d;
        d = c;
        c = digestsRotateLeft(b, 30);
        b = a;
        a = temp;
    }
    // Adding to the incoming state, not replacing it, chains each block to those before it.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

void digestsSha1(const void* data, size_t length, uint8_t digest[kDigestsSha1Bytes]) {
    uint32_t state[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    size_t remaining = length;
    while (remaining >= 64) {
        digestsSha1Block(state, bytes);
        bytes += 64;
        remaining -= 64;
    }
    // Padding: a 1 bit, zeros up to 56 bytes modulo 64, then the message length in bits, big-endian.
    uint8_t tail[128] = {};
    // With nothing left over, bytes may be null (empty input), and memcpy must not be given a null
    // pointer.
    if (remaining > 0) {
        std::memcpy(tail, bytes, remaining);
    }
    tail[remaining] = 0x80;
    // The marker and the length take 9 bytes: 55 leftover bytes still fit one block, 56 need a
    // second.
    const size_t tailLength = remaining < 56 ? 64 : 128;
    const uint64_t bitLength = static_cast<uint64_t>(length) * 8u;
    for (int i = 0; i < 8; ++i) {
        // The lowest byte goes last: a 3-byte message has 24 bits, so tail[63] becomes 0x18.
        tail[tailLength - 1 - i] = static_cast<uint8_t>(bitLength >> (8 * i));
    }
    digestsSha1Block(state, tail);
    if (tailLength == 128) {
        digestsSha1Block(state, tail + 64);
    }
    for (int i = 0; i < 5; ++i) {
        digest[4 * i] = static_cast<uint8_t>(state[i] >> 24);
        digest[4 * i + 1] = static_cast<uint8_t>(state[i] >> 16);
        digest[4 * i + 2] = static_cast<uint8_t>(state[i] >> 8);
        digest[4 * i + 3] = static_cast<uint8_t>(state[i]);
    }
}

} // namespace

uint32_t* makeCrc32Table() {
    void* block = allocateLabeled(kCrc32TableSize * sizeof(uint32_t), alignof(uint32_t), kMemLabelDefault,
                                  kAllocNoFlags, __FILE__, __LINE__);
    if (block == nullptr) {
        // A throw here leaves the shared static uninitialised, so the next call tries to build the
        // table again.
        throw std::bad_alloc();
    }
    uint32_t* table = static_cast<uint32_t*>(block);
    for (uint32_t i = 0; i < kCrc32TableSize; ++i) {
        // Eight shift steps per index: 128 moves down to 1 in seven, and the eighth yields
        // 0xEDB88320.
        uint32_t remainder = i;
        for (int bit = 0; bit < 8; ++bit) {
            remainder =
                (remainder & 1u) != 0 ? (remainder >> 1) ^ kDigestsCrc32ReflectedPolynomial : remainder >> 1;
        }
        table[i] = remainder;
    }
    return table;
}

uint32_t crc32Update(uint32_t crc, const void* data, size_t length) {
    const uint32_t* table = digestsCrc32Table();
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i) {
        // Both index operands are at most 255, so their XOR stays inside the table.
        crc = (crc >> 8) ^ table[(crc & 0xFFu) ^ bytes[i]];
    }
    return crc;
}

String computeSha1(const void* data, size_t length) {
    uint8_t digest[kDigestsSha1Bytes];
    digestsSha1(data, length, digest);
    return bytesToHexString(digest, static_cast<int>(kDigestsSha1Bytes));
}

} // namespace vireo
