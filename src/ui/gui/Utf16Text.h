#pragma once
// Utf16Text: the record in which every laid-out and GUI text travels: UTF-16 code units (or null), their
// count, and whether the record owns (and frees) them. Owned buffers use the text system's label.

#include <cstdint>

namespace vireo {

struct ManagedString;

struct Utf16Text {
    const uint16_t* units = nullptr;
    int32_t length = 0;
    uint8_t owned = 0;

    // A NUL-terminated UTF-8 text converted into an owned buffer; an empty (or null) text gives
    // {null, 0, not owned}. Ill-formed UTF-8 is reported and gives the empty record.
    static Utf16Text fromUtf8(const char* text);
    // An owned copy of source's units; an empty source gives {null, 0, not owned}.
    static Utf16Text copyFrom(const uint16_t* units, int32_t length);
    // Frees an owned buffer and empties the record.
    void release();
    // Replaces the text by an owned copy (an owned buffer of its own freed first).
    void assign(const uint16_t* source, int32_t count);
    bool equals(const uint16_t* other, int32_t count) const;
    // Points at a managed string's units without owning them (an owned buffer is freed first); a null or
    // empty string gives {null, 0}. Valid while the managed string is.
    void borrowManaged(const ManagedString* text);
    // A new managed string of the units; null when the text is empty.
    ManagedString* toManagedString() const;
};

} // namespace vireo
