#include "animation/binding/NameHash.h"

namespace vireo {

namespace {

constexpr uint32_t kCrc32Polynomial = 0x04C11DB7u;
constexpr uint32_t kLegacyKeyHashSalt = 4;

uint32_t g_crc32Table[kCrc32TableEntries];
bool g_crc32TableReady = false;

uint32_t nameHashReflect(uint32_t value, int bits) {
    uint32_t out = 0;
    for (int i = 0; i < bits; ++i) {
        if ((value & (1u << i)) != 0) {
            out |= 1u << (bits - 1 - i);
        }
    }
    return out;
}

// The remainder of one byte under the non-reflected polynomial, its bits fed from the top down.
uint32_t nameHashByteRemainder(uint32_t byte) {
    uint32_t c = byte << 24;
    for (int bit = 0; bit < 8; ++bit) {
        const bool top = (c & 0x80000000u) != 0;
        c <<= 1;
        if (top) {
            c ^= kCrc32Polynomial;
        }
    }
    return c;
}

// The legacy text hash: characters widened with their sign, the top nibble folded back into bits 4-7.
uint32_t nameHashLegacyText(const char* text) {
    uint32_t h = 0;
    for (const char* p = text; p != nullptr && *p != 0; ++p) {
        const int32_t c = static_cast<int32_t>(static_cast<signed char>(*p));
        h = (h << 4) + static_cast<uint32_t>(c);
        const uint32_t g = h & 0xF0000000u;
        h = h ^ g ^ (g >> 24);
    }
    return h;
}

} // namespace

void initCrc32Table() {
    // The reflected table: the entry of byte i is the reflected remainder of the reflected byte, stored at
    // index i (storing it at the reflected index instead would shuffle the table).
    for (uint32_t i = 0; i < kCrc32TableEntries; ++i) {
        const uint32_t r = nameHashReflect(i, 8);
        g_crc32Table[i] = nameHashReflect(nameHashByteRemainder(r), 32);
    }
    g_crc32TableReady = true;
}

bool isCrc32TableReady() {
    return g_crc32TableReady;
}

const uint32_t* getCrc32Table() {
    if (!g_crc32TableReady) {
        initCrc32Table();
    }
    return g_crc32Table;
}

uint32_t feedCrc32Byte(uint32_t reg, uint8_t byte) {
    return (reg >> 8) ^ getCrc32Table()[(byte ^ reg) & 0xFFu];
}

uint32_t feedCrc32Text(uint32_t reg, const char* text) {
    const uint32_t* table = getCrc32Table();
    for (const char* p = text; p != nullptr && *p != 0; ++p) {
        reg = (reg >> 8) ^ table[(static_cast<uint8_t>(*p) ^ reg) & 0xFFu];
    }
    return reg;
}

NameHash crc32OfString(const char* text) {
    return pathRegisterHash(feedCrc32Text(kPathRegisterEmpty, text));
}

uint32_t appendPathCrc(uint32_t parent, const char* name) {
    uint32_t q = parent;
    if (parent != kPathRegisterEmpty) {
        q = feedCrc32Byte(q, static_cast<uint8_t>(kTransformPathSeparator));
    }
    return feedCrc32Text(q, name);
}

uint32_t appendFieldPathCrc(uint32_t parent, const char* name) {
    uint32_t q = parent;
    if (parent != kPathRegisterEmpty) {
        q = feedCrc32Byte(q, static_cast<uint8_t>(kFieldPathSeparator));
    }
    return feedCrc32Text(q, name);
}

uint32_t hashLegacyBindingKey(const char* path, const char* attribute) {
    const uint32_t k = nameHashLegacyText(path) ^ nameHashLegacyText(attribute) ^ kLegacyKeyHashSalt;
    if (k == kLegacyKeyHashEmpty || k == kLegacyKeyHashDeleted) {
        return kLegacyKeyHashSubstitute;
    }
    return k;
}

} // namespace vireo
