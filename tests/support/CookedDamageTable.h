#pragma once
// Damaged variants of a good cooked chunk, for the damaged-input tables of the cooked-data loaders (MESH,
// CVXM, CLTH, PMAP): the header rows (wrong magic, right magic with a wrong tag, the byte-order byte with
// only its upper bits changed, which must still load, and with bit 0 flipped, versions 0, below the oldest
// and above the newest), a cut at every item boundary the caller lists (and one byte short of it), and
// single values overwritten in the chunk's own byte order (counts of all ones, counts whose byte size wraps
// 32 bits, counts past the bytes left, indices, non-finite floats). Each case says whether the loader
// must accept it. Header only; the expected outcomes come from the layout the caller states, never from
// the loader.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace vireo::physicssdk {

struct CookedDamageCase {
    std::string name;
    std::vector<uint8_t> bytes;
    bool loads = false; // the loader must accept it (and load what the good chunk holds)
};

struct CookedChunkFacts {
    bool swapped = false; // the good chunk was written byte-swapped
    uint32_t oldestVersion = 1;
    uint32_t newestVersion = 1;
    size_t headerOffset = 0; // where the chunk's twelve-byte header starts in the bytes
};

inline void cookedDamagePut(std::vector<uint8_t>& bytes, size_t offset, const void* value, size_t size,
                            bool swapped) {
    uint8_t raw[8];
    std::memcpy(raw, value, size);
    for (size_t i = 0; i < size; ++i) {
        bytes[offset + i] = swapped ? raw[size - 1 - i] : raw[i];
    }
}

inline uint32_t cookedDamageGetU32(const std::vector<uint8_t>& bytes, size_t offset, bool swapped) {
    uint32_t value = 0;
    for (size_t i = 0; i < 4; ++i) {
        const uint32_t b = bytes[offset + i];
        value |= swapped ? b << (8 * (3 - i)) : b << (8 * i);
    }
    return value;
}

inline CookedDamageCase cookedWithU32(const std::vector<uint8_t>& good, size_t offset, uint32_t value,
                                      bool swapped, const std::string& name) {
    CookedDamageCase c{name, good, false};
    cookedDamagePut(c.bytes, offset, &value, 4, swapped);
    return c;
}

inline CookedDamageCase cookedWithU16(const std::vector<uint8_t>& good, size_t offset, uint16_t value,
                                      bool swapped, const std::string& name) {
    CookedDamageCase c{name, good, false};
    cookedDamagePut(c.bytes, offset, &value, 2, swapped);
    return c;
}

inline CookedDamageCase cookedWithF32(const std::vector<uint8_t>& good, size_t offset, float value,
                                      bool swapped, const std::string& name) {
    CookedDamageCase c{name, good, false};
    cookedDamagePut(c.bytes, offset, &value, 4, swapped);
    return c;
}

inline CookedDamageCase cookedWithByte(const std::vector<uint8_t>& good, size_t offset, uint8_t value,
                                       const std::string& name) {
    CookedDamageCase c{name, good, false};
    c.bytes[offset] = value;
    return c;
}

// The header rows. The good chunk's byte-order byte is 1 (native) or 0 (swapped).
inline std::vector<CookedDamageCase> cookedHeaderDamage(const std::vector<uint8_t>& good,
                                                        const CookedChunkFacts& facts) {
    const size_t h = facts.headerOffset;
    std::vector<CookedDamageCase> cases;
    cases.push_back(cookedWithByte(good, h + 0, 'Y', "wrong magic"));
    cases.push_back(cookedWithByte(good, h + 7, static_cast<uint8_t>(good[h + 7] ^ 0x20), "wrong tag"));
    CookedDamageCase upperBits = cookedWithByte(good, h + 3, static_cast<uint8_t>(good[h + 3] | 0x02),
                                                "byte-order byte with bit 1 set");
    upperBits.loads = true;
    cases.push_back(upperBits);
    cases.push_back(cookedWithByte(good, h + 3, static_cast<uint8_t>((good[h + 3] ^ 0x01) | 0x02),
                                   "byte-order byte with bit 0 flipped"));
    cases.push_back(cookedWithU32(good, h + 8, 0, facts.swapped, "version 0"));
    if (facts.oldestVersion > 1) {
        cases.push_back(
            cookedWithU32(good, h + 8, facts.oldestVersion - 1, facts.swapped, "version below the oldest"));
    }
    cases.push_back(
        cookedWithU32(good, h + 8, facts.newestVersion + 1, facts.swapped, "version above the newest"));
    cases.push_back(cookedWithU32(good, h + 8, 0xFFFFFFFFu, facts.swapped, "version all ones"));
    return cases;
}

// The chunk cut at every boundary (the bytes before it) and one byte short of it. A boundary at the
// chunk's full length is skipped: that is the good chunk.
inline std::vector<CookedDamageCase> cookedCuts(const std::vector<uint8_t>& good,
                                                const std::vector<size_t>& boundaries) {
    std::vector<CookedDamageCase> cases;
    for (const size_t b : boundaries) {
        if (b >= good.size()) {
            continue;
        }
        cases.push_back(
            {"cut at " + std::to_string(b), std::vector<uint8_t>(good.begin(), good.begin() + b), false});
        if (b > 0) {
            cases.push_back({"cut at " + std::to_string(b - 1),
                             std::vector<uint8_t>(good.begin(), good.begin() + (b - 1)), false});
        }
    }
    return cases;
}

// A stored count at offset, of elements elementSize bytes each, replaced by all ones, by the smallest
// count whose byte size wraps 32 bits (when elementSize > 1), and by one element more than the bytes after
// the count could hold.
inline std::vector<CookedDamageCase> cookedCountDamage(const std::vector<uint8_t>& good, size_t offset,
                                                       uint32_t elementSize, bool swapped,
                                                       const std::string& name) {
    std::vector<CookedDamageCase> cases;
    cases.push_back(cookedWithU32(good, offset, 0xFFFFFFFFu, swapped, name + " all ones"));
    if (elementSize > 1) {
        const uint64_t wrap = ((uint64_t{1} << 32) + elementSize - 1) / elementSize;
        cases.push_back(
            cookedWithU32(good, offset, static_cast<uint32_t>(wrap), swapped, name + " wrapping 32 bits"));
    }
    const uint64_t after = good.size() - (offset + 4);
    const uint64_t tooMany = after / elementSize + 1;
    if (tooMany <= 0xFFFFFFFFu) {
        cases.push_back(cookedWithU32(good, offset, static_cast<uint32_t>(tooMany), swapped,
                                      name + " past the bytes left"));
    }
    return cases;
}

// A stored float at offset replaced by NaN, +infinity and -infinity.
inline std::vector<CookedDamageCase> cookedNonFiniteDamage(const std::vector<uint8_t>& good, size_t offset,
                                                           bool swapped, const std::string& name) {
    return {cookedWithF32(good, offset, std::numeric_limits<float>::quiet_NaN(), swapped, name + " NaN"),
            cookedWithF32(good, offset, std::numeric_limits<float>::infinity(), swapped, name + " +inf"),
            cookedWithF32(good, offset, -std::numeric_limits<float>::infinity(), swapped, name + " -inf")};
}

} // namespace vireo::physicssdk
