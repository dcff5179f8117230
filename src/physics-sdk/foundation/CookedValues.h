#pragma once
// One value or one array at a time between memory and a PhysicsStream, optionally byte-swapped (a loader
// learns the swap from the chunk header; a saver chooses it for the target platform), and the twelve-byte
// chunk header. These functions test no stream result: a short read shows in the stream's failure mark
// (PhysicsStream.h), which the loader tests.

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsStream;

// The byte-order byte of a header written without swapping; swapping writes the other value.
inline constexpr uint8_t kCookedByteOrderNative = 1;
inline constexpr uint8_t kCookedByteOrderSwapped = 0;
inline constexpr uint32_t kCookedHeaderSize = 12;

void readCookedBytes4(uint8_t& a, uint8_t& b, uint8_t& c, uint8_t& d, PhysicsStream& stream);
uint16_t readCookedU16(bool swap, PhysicsStream& stream);
uint32_t readCookedU32(bool swap, PhysicsStream& stream);
// Read as a dword, never through readFloat.
float readCookedF32(bool swap, PhysicsStream& stream);
void writeCookedU16(uint16_t value, bool swap, PhysicsStream& stream);
void writeCookedU32(uint32_t value, bool swap, PhysicsStream& stream);
// Written as a 4-byte block, never through storeFloat.
void writeCookedF32(float value, bool swap, PhysicsStream& stream);
// One block of count x 4 bytes, then the words swapped in place when asked.
void readCookedU32Array(uint32_t* destination, uint32_t count, bool swap, PhysicsStream& stream);
void writeCookedU16Array(const uint16_t* source, uint32_t count, bool swap, PhysicsStream& stream);
// A 4-byte block per element (floats and 32-bit integers alike).
void writeCookedF32Array(const void* source, uint32_t count, bool swap, PhysicsStream& stream);
// 'Z', 'E', 'B', the byte-order byte, the four tag bytes, the version: 12 bytes. True.
bool writeCookedHeader(uint8_t t0, uint8_t t1, uint8_t t2, uint8_t t3, uint32_t version, bool swap,
                       PhysicsStream& stream);
// The largest value; 0 for an empty array.
uint32_t maxIndexValue(const uint32_t* values, uint32_t count);
// The bytes per index that a maximum selects: 1 below 256, 2 up to 0xFFFF, else 4.
uint32_t cookedIndexWidth(uint32_t maximum);
void writeCookedIndexArray(uint32_t maximum, uint32_t count, const uint32_t* source, PhysicsStream& stream,
                           bool swap);
void readCookedIndexArray(uint32_t maximum, uint32_t count, uint32_t* destination, PhysicsStream& stream,
                          bool swap);

inline uint16_t cookedSwap16(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}
inline uint32_t cookedSwap32(uint32_t v) {
    return __builtin_bswap32(v);
}

} // namespace vireo::physicssdk
