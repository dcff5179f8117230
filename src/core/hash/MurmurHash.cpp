/*
 * Mixes whole words into a running value, then the leftover bytes, then a closing round of shifts
 * and multiplications. Words are built from single bytes, so neither alignment nor the processor's
 * byte order changes a result. No state outlives a call, and with length 0 no byte is read.
 */
#include "core/hash/MurmurHash.h"

namespace vireo {

namespace {

// Each byte is widened before its shift, since a byte of 0x80 or more shifted by 24 as an int
// would reach the sign bit.
inline uint32_t murmurHashLoad32(const unsigned char* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
           (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

inline uint64_t murmurHashLoad64(const unsigned char* p) {
    return static_cast<uint64_t>(murmurHashLoad32(p)) |
           (static_cast<uint64_t>(murmurHashLoad32(p + 4)) << 32);
}

constexpr uint32_t kMurmur2M = 0x5bd1e995u;
constexpr int kMurmur2R = 24;

inline void murmurHashMix2A(uint32_t& h, uint32_t k) {
    k *= kMurmur2M;
    k ^= k >> kMurmur2R;
    k *= kMurmur2M;
    h *= kMurmur2M;
    h ^= k;
}

} // namespace

uint32_t murmurHash2A(const void* bytes, size_t length, uint32_t seed) {
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    uint32_t h = seed;
    size_t remaining = length;
    while (remaining >= 4) {
        murmurHashMix2A(h, murmurHashLoad32(data));
        data += 4;
        remaining -= 4;
    }
    // The tail (0 to 3 bytes) is always mixed in as one more word, then the length.
    uint32_t tail = 0;
    // The cases fall through on purpose: with 3 bytes left, data[2] lands in bits 16 to 23,
    // data[1] in 8 to 15 and data[0] in 0 to 7.
    switch (remaining) {
    case 3:
        tail ^= static_cast<uint32_t>(data[2]) << 16;
        [[fallthrough]];
    case 2:
        tail ^= static_cast<uint32_t>(data[1]) << 8;
        [[fallthrough]];
    case 1:
        tail ^= data[0];
        break;
    default:
        break;
    }
    murmurHashMix2A(h, tail);
    // Keeps inputs apart that differ only in trailing zero bytes: 61 and 61 00 both give the tail
    // 0x61, but lengths 1 and 2.
    murmurHashMix2A(h, static_cast<uint32_t>(length));
    h ^= h >> 13;
    h *= kMurmur2M;
    h ^= h >> 15;
    return h;
}

uint64_t murmurHash64A(const void* bytes, size_t length, uint64_t seed) {
    constexpr uint64_t m = 0xc6a4a7935bd1e995ull;
    constexpr int r = 47;
    const unsigned char* data = static_cast<const unsigned char*>(bytes);
    uint64_t h = seed ^ (static_cast<uint64_t>(length) * m);
    for (size_t blocks = length / 8; blocks > 0; --blocks) {
        uint64_t k = murmurHashLoad64(data);
        data += 8;
        k *= m;
        k ^= k >> r;
        k *= m;
        h ^= k;
        h *= m;
    }
    const size_t tailLength = length & 7;
    if (tailLength != 0) {
        // A 12-byte input leaves 4 bytes here, which go into the low 32 bits of h.
        for (size_t i = tailLength; i > 0; --i) {
            h ^= static_cast<uint64_t>(data[i - 1]) << (8 * (i - 1));
        }
        h *= m;
    }
    h ^= h >> r;
    h *= m;
    h ^= h >> r;
    return h;
}

} // namespace vireo
