#pragma once
// Bit-packed arrays: unsigned integers of a common bit width, floats quantized inside their common range,
// and unit quaternions in 32 bits each. The bit stream is the values' bit groups in value order, each value
// lowest bit first; bit k of the stream is bit (k mod 8) of byte (k div 8).
//
// Unpacking trusts nothing it reads: a count and bit width whose bits the byte vector does not hold (or a
// width above 32) unpacks nothing and reports, so a damaged file never reads past its bytes.
//
// Stored forms: BitPackedIntArray: count (u32), the bytes (u32 length, bytes, aligned to 4), bit width
// (byte), aligned to 4. QuantizedFloatArray: count, range (f32), start (f32), the bytes, bit width, aligned.
// CompressedQuaternionArray: count and the bytes.

#include "core/containers/DynamicArray.h"
#include "math/Quaternion.h"

#include <cstdint>

namespace vireo {

class StreamReader;
class SwappedStreamReader;
class StreamWriter;
class TypeTreeBuilder;

struct BitPackedIntArray {
    void packU16(const uint16_t* values, uint32_t count);
    void packU32(const uint32_t* values, uint32_t count);
    // Write all count values; false (nothing written) after a report when the bytes cannot hold them.
    bool unpackU16(uint16_t* out) const;
    bool unpackU32(uint32_t* out) const;
    // True when the byte vector holds count values of bitsPerValue bits and the width is at most 32.
    bool isConsistent() const;

    uint32_t count = 0;
    uint8_t bitsPerValue = 0;
    DynamicArray<uint8_t> bytes;
};

struct QuantizedFloatArray {
    void pack(const float* data, int32_t componentsPerItem, int32_t strideBytes, int32_t itemCount,
              int32_t bits, bool adaptive);
    // itemCount -1: count / componentsPerItem. False (nothing written) after a report when the requested
    // values lie past count or the bytes cannot hold count values.
    bool unpack(float* out, int32_t componentsPerItem, int32_t strideBytes, int32_t firstValue,
                int32_t itemCount) const;
    bool isConsistent() const;

    uint32_t count = 0;
    float range = 0.0f;
    float start = 0.0f;
    uint8_t bitsPerValue = 0;
    DynamicArray<uint8_t> bytes;
};

struct CompressedQuaternionArray {
    void pack(const Quaternion* values, uint32_t count);
    bool unpack(Quaternion* out) const;
    bool isConsistent() const;

    uint32_t count = 0;
    DynamicArray<uint8_t> bytes;
};

// The largest value a width holds: 2^bits - 1, computed in 64 bits so that 32 bits gives 4294967295.
uint64_t largestQuantizedValue(uint32_t bits);

void transferBitPackedArray(StreamWriter& writer, BitPackedIntArray& array);
void transferBitPackedArray(StreamReader& reader, BitPackedIntArray& array);
void transferBitPackedArray(SwappedStreamReader& reader, BitPackedIntArray& array);
void transferBitPackedArray(StreamWriter& writer, QuantizedFloatArray& array);
void transferBitPackedArray(StreamReader& reader, QuantizedFloatArray& array);
void transferBitPackedArray(SwappedStreamReader& reader, QuantizedFloatArray& array);
void transferBitPackedArray(StreamWriter& writer, CompressedQuaternionArray& array);
void transferBitPackedArray(StreamReader& reader, CompressedQuaternionArray& array);
void transferBitPackedArray(SwappedStreamReader& reader, CompressedQuaternionArray& array);

// The type trees of the stored forms, as fields of the given name.
void declareBitPackedIntArray(TypeTreeBuilder& builder, const char* fieldName);
void declareQuantizedFloatArray(TypeTreeBuilder& builder, const char* fieldName);
void declareCompressedQuaternionArray(TypeTreeBuilder& builder, const char* fieldName);

} // namespace vireo
