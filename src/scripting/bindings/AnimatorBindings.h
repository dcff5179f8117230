#pragma once
// The name hash that animator scripts address parameters and states by.

#include <cstdint>

namespace vireo {

struct ManagedString;

// 0 for null; the CRC-32 of the string's UTF-8 text (taken from the low bytes of the units when every
// unit is ASCII).
uint32_t stringToNameHash(const ManagedString* text);

} // namespace vireo
