#pragma once
// GUIDs as the system makes them: random (version 4) values, and their registry text form
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (38 characters, upper-case digits).

#include <cstdint>

namespace vireo::host {

struct Guid {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};

inline constexpr int kGuidTextLength = 38;

// False (reported by the core, guid zeroed) when the system has no random source.
bool coCreateGuid(Guid& guid);
// Writes the text and its terminator; returns the characters written including the terminator (39), or
// 0 when capacity is below 39.
int stringFromGuid(const Guid& guid, char16_t* buffer, int capacity);

} // namespace vireo::host
