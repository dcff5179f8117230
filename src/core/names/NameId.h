#pragma once
// Interned names: a NameId is a 32-bit handle for a name text, so that property names, shader keywords
// and similar keys compare and hash as integers. Each distinct text gets one id for the life of the name
// map. Names of the built-in tables 2, 3 and 4 get the table in the top two bits (01, 10, 11) and their
// value below; every other name gets the next value of a counter (top bits 00); -1 is no name.
// Interning takes no lock: it belongs to the main thread.

#include <cstddef>
#include <cstdint>

namespace vireo {

inline constexpr int32_t kNameIdNone = -1;
inline constexpr uint32_t kNameIdTagMask = 0xC0000000u;
inline constexpr uint32_t kNameIdIndexMask = 0x3FFFFFFFu;
inline constexpr uint32_t kNameIdTagPropertyTable = 0x40000000u; // table 2
inline constexpr uint32_t kNameIdTagTableThree = 0x80000000u;    // table 3
inline constexpr uint32_t kNameIdTagTableFour = 0xC0000000u;     // table 4
// The value of the first run-time name.
inline constexpr int32_t kFirstRuntimeNameId = 1;

class NameId {
public:
    NameId() noexcept = default;
    // Interns text (null gives no name).
    explicit NameId(const char* text);

    // The name's text: the empty text for no name and for an id that was never issued.
    const char* getText() const;

    // Sets the id to the interned name whose nameHash28 equals hash (the last in text order when several
    // do), or to -1 when none does.
    void findByNameHash(uint32_t hash);

    bool isBuiltin() const { return id != kNameIdNone && (static_cast<uint32_t>(id) & kNameIdTagMask) != 0; }

    friend bool operator==(NameId a, NameId b) { return a.id == b.id; }

    int32_t id = kNameIdNone;
};

// CRC-32 (reflected polynomial 0x04C11DB7, initial value all ones, final complement) of the text's bytes,
// masked to its low 28 bits.
uint32_t nameHash28(const char* text);

// Frees every interned copy and the name map, and tears the built-in tables down. Ids issued before are
// not valid afterwards; the counter keeps counting.
void shutdownNameIds();

// The number of texts in the name map (0 when it does not exist).
size_t internedNameCount();

} // namespace vireo
