/*
 * Packs numbers into a continuous bit stream, unpacks them again and moves the packed arrays
 * through the serializer. The packing methods settle the bit widths, size the byte vector and
 * write through BitWriter; the unpacking methods first check that count and width fit the bytes,
 * then read through BitReader in the same order. Nothing in the stream marks where a value starts,
 * so both sides must agree on order and widths. The transfer templates give writing, reading and
 * swapped reading one field order, and the declare functions describe that same order to the type
 * tree, so the two must change together.
 */
#include "gfx/mesh/BitPackedArrays.h"

#include "core/log/Log.h"
#include "gfx/mesh/MeshStreamValues.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Bits are ORed into the target, so its bytes must be zero beforehand. There is no bounds check:
// the caller sizes the buffer for all the writes to come.
class BitWriter {
public:
    explicit BitWriter(uint8_t* bytes) : out(bytes) {}
    // The value must fit in width bits, because higher bits would spill into the place of the next
    // value. Writing 22 in 5 bits at offset 6 puts its low 2 bits into the top of the current byte
    // (0x80) and the remaining 3 bits, 5, into the bottom of the next, leaving offset 3. A width
    // of 0 writes nothing.
    void write(uint32_t value, uint32_t width) {
        uint32_t written = 0;
        while (written < width) {
            const uint32_t n = std::min(8 - offset, width - written);
            out[position] |= static_cast<uint8_t>(((value >> written) << offset) & 0xFFu);
            offset += n;
            written += n;
            if (offset == 8) {
                ++position;
                offset = 0;
            }
        }
    }

private:
    uint8_t* out;
    size_t position = 0;
    uint32_t offset = 0;
};

// The counterpart of BitWriter, also without a bounds check: callers test isConsistent before the
// first read.
class BitReader {
public:
    explicit BitReader(const uint8_t* bytes) : in(bytes) {}
    // Collects the value from its lowest bits upward. The 22 written at offset 6 comes back as
    // 0x80 >> 6 = 2, then 5 << 2 = 20 is ORed in.
    uint32_t read(uint32_t width) {
        uint64_t result = 0;
        uint32_t done = 0;
        while (done < width) {
            const uint32_t n = std::min(8 - offset, width - done);
            // The sum is 64 bits wide because a byte's bits may be shifted past bit 31 when a
            // 32-bit value starts inside a byte.
            result |= static_cast<uint64_t>(in[position] >> offset) << done;
            offset += n;
            done += n;
            if (offset == 8) {
                ++position;
                offset = 0;
            }
        }
        // The last byte may bring along bits of the following value; the mask drops them.
        return static_cast<uint32_t>(result & largestQuantizedValue(width));
    }

private:
    const uint8_t* in;
    size_t position = 0;
    uint32_t offset = 0;
};

// Rounds up to whole bytes: 5 values of 3 bits are 15 bits and take 2 bytes. The 64-bit count
// keeps the product from wrapping for a large 32-bit count.
size_t packedByteCount(uint64_t count, uint32_t bits) {
    return static_cast<size_t>((count * bits + 7) / 8);
}

// Spare bytes are accepted. A width of 0 needs no bytes, so any count passes with it and each
// value reads as 0.
bool packedBytesHold(uint32_t count, uint32_t bits, size_t byteCount) {
    return bits <= 32 && packedByteCount(count, bits) <= byteCount;
}

// 0 gives 0, 5 gives 3 and 4294967295 gives 32.
uint32_t significantBits(uint32_t value) {
    uint32_t bits = 0;
    while (bits < 32 && (static_cast<uint64_t>(value) >> bits) != 0) {
        ++bits;
    }
    return bits;
}

// The first pass finds the largest value, whose bit length becomes the common width; the second
// writes. For 3, 9, 4 the largest is 9, so each takes 4 bits and the bytes are 0x93, 0x04. An
// empty or all-zero input gets width 0 and no bytes.
template <typename T> void packIntegers(BitPackedIntArray& array, const T* values, uint32_t count) {
    uint32_t largest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        largest = std::max<uint32_t>(largest, values[i]);
    }
    array.count = count;
    array.bitsPerValue = static_cast<uint8_t>(significantBits(largest));
    // Clearing before the resize keeps bytes of an earlier pack from staying under the writer,
    // which ORs into what is there.
    array.bytes.clear();
    array.bytes.resize(packedByteCount(count, array.bitsPerValue));
    BitWriter writer(array.bytes.data());
    for (uint32_t i = 0; i < count; ++i) {
        writer.write(values[i], array.bitsPerValue);
    }
}

// The check comes before any write, so a failure leaves out untouched. The caller provides room
// for count values, and the cast keeps only the low bits when T is narrower than the stored width.
template <typename T> bool unpackIntegers(const BitPackedIntArray& array, T* out) {
    if (!array.isConsistent()) {
        VIREO_REPORT_ERROR(
            "Bit-packed integers: the stored count and width need more bytes than are present");
        return false;
    }
    BitReader reader(array.bytes.data());
    for (uint32_t i = 0; i < array.count; ++i) {
        out[i] = static_cast<T>(reader.read(array.bitsPerValue));
    }
    return true;
}

} // namespace

// A shift by 64 is undefined, hence the separate case. 10 bits give 1023 and 0 bits give 0.
uint64_t largestQuantizedValue(uint32_t bits) {
    return bits >= 64 ? ~0ull : (1ull << bits) - 1ull;
}

// ---- integers ----

void BitPackedIntArray::packU16(const uint16_t* values, uint32_t n) {
    packIntegers(*this, values, n);
}

void BitPackedIntArray::packU32(const uint32_t* values, uint32_t n) {
    packIntegers(*this, values, n);
}

bool BitPackedIntArray::unpackU16(uint16_t* out) const {
    return unpackIntegers(*this, out);
}

bool BitPackedIntArray::unpackU32(uint32_t* out) const {
    return unpackIntegers(*this, out);
}

bool BitPackedIntArray::isConsistent() const {
    return packedBytesHold(count, bitsPerValue, bytes.size());
}

// ---- floats ----

void QuantizedFloatArray::pack(const float* data, int32_t componentsPerItem, int32_t strideBytes,
                               int32_t itemCount, int32_t bits, bool adaptive) {
    // The stride is in bytes, so addressing goes through a byte pointer: with stride 24, component
    // 1 of item 2 lies at byte 52. The memcpy makes no demand on alignment.
    const auto* base = reinterpret_cast<const uint8_t*>(data);
    auto valueAt = [&](int32_t item, int32_t component) {
        float v;
        std::memcpy(&v, base + static_cast<size_t>(item) * strideBytes + 4u * component, 4);
        return v;
    };
    float smallest = 0.0f;
    float largest = 0.0f;
    bool first = true;
    for (int32_t i = 0; i < itemCount; ++i) {
        for (int32_t c = 0; c < componentsPerItem; ++c) {
            const float v = valueAt(i, c);
            // The first value seeds both bounds. Starting from 0 instead would stretch a range
            // such as 5 to 7 into 0 to 7 and waste precision.
            if (first) {
                smallest = largest = v;
                first = false;
            } else {
                smallest = v < smallest ? v : smallest;
                largest = v > largest ? v : largest;
            }
        }
    }
    range = largest - smallest;
    start = smallest;
    count = static_cast<uint32_t>(std::max(componentsPerItem, 0) * std::max(itemCount, 0));
    int32_t width = bits;
    // In adaptive mode bits is the precision for a range of 1, and the width follows log2 of the
    // range so the step size stays similar. With bits 10, a range of 6 adds 3 and gives 13 bits; a
    // range of 0.2 adds -2 and gives 8. A zero range has no logarithm and is left out.
    if (adaptive && range != 0.0f) {
        const float logRange = static_cast<float>(std::log(range));
        const float quotient = logRange / static_cast<float>(std::log(2.0));
        width += static_cast<int32_t>(std::ceil(quotient));
    }
    // A non-empty array keeps at least 1 bit: a tiny adaptive range must not give a zero or negative width.
    width = std::clamp(width, count != 0 ? 1 : 0, 32);
    if (count == 0) {
        width = std::clamp(bits, 0, 32);
    }
    bitsPerValue = static_cast<uint8_t>(width);
    bytes.clear();
    bytes.resize(packedByteCount(count, bitsPerValue));
    BitWriter writer(bytes.data());
    // The scale in double precision: 2^32 - 1 is not a single-precision number, and its float product
    // would overflow the 32-bit quantized value.
    const double largestValue = static_cast<double>(largestQuantizedValue(bitsPerValue));
    const float inverseRange = range != 0.0f ? 1.0f / range : 0.0f;
    for (int32_t i = 0; i < itemCount; ++i) {
        for (int32_t c = 0; c < componentsPerItem; ++c) {
            // With a zero range a 0 is still written for each value, so the byte length keeps
            // matching count and width; start alone carries the value.
            uint32_t q = 0;
            if (range != 0.0f) {
                const double t =
                    std::clamp(static_cast<double>((valueAt(i, c) - start) * inverseRange), 0.0, 1.0);
                // The cast truncates, so values round toward start. With 8 bits, start -1 and
                // range 2, the value 0.5 gives t = 0.75 and 191.25, stored as 191; unpack returns
                // 191 / 127.5 - 1, about 0.498.
                q = static_cast<uint32_t>(std::min(largestValue * t, largestValue));
            }
            writer.write(q, bitsPerValue);
        }
    }
}

bool QuantizedFloatArray::isConsistent() const {
    return packedBytesHold(count, bitsPerValue, bytes.size());
}

// firstValue counts single values, not items. A negative itemCount is taken from the whole array:
// count 12 with 3 components becomes 4 items, and combined with firstValue 3 the end is 15, past
// 12, so the call fails.
bool QuantizedFloatArray::unpack(float* out, int32_t componentsPerItem, int32_t strideBytes,
                                 int32_t firstValue, int32_t itemCount) const {
    // componentsPerItem is a divisor below, so it must be positive. This exit makes no report.
    if (componentsPerItem <= 0 || firstValue < 0) {
        return false;
    }
    if (itemCount < 0) {
        itemCount = static_cast<int32_t>(count / static_cast<uint32_t>(componentsPerItem));
    }
    // Computed in 64 bits so that a large request cannot wrap around to an end below count.
    const uint64_t end = static_cast<uint64_t>(firstValue) +
                         static_cast<uint64_t>(itemCount) * static_cast<uint64_t>(componentsPerItem);
    if (!isConsistent() || end > count) {
        VIREO_REPORT_ERROR(
            "Quantized floats: the requested values or the stored width need more bytes than are "
            "present");
        return false;
    }
    BitReader reader(bytes.data());
    // The reader cannot seek, so the leading values are read and dropped; the cost grows with
    // firstValue.
    for (int32_t skip = 0; skip < firstValue; ++skip) {
        reader.read(bitsPerValue);
    }
    // Single precision throughout, as the stored data was made to be read: the divisor (1 / range) x
    // (2^bits - 1) and the quotient are each rounded to float (2^32 - 1 itself rounds to 2^32).
    const float largestValue = static_cast<float>(largestQuantizedValue(bitsPerValue));
    const float divisor = range != 0.0f ? (1.0f / range) * largestValue : 0.0f;
    auto* base = reinterpret_cast<uint8_t*>(out);
    for (int32_t i = 0; i < itemCount; ++i) {
        for (int32_t c = 0; c < componentsPerItem; ++c) {
            const uint32_t q = reader.read(bitsPerValue);
            float v = start;
            // The divisor is 0 for a zero range and for a zero width; start is then the result,
            // and no division by zero happens.
            if (divisor != 0.0f) {
                v = static_cast<float>(q) / divisor + start;
            }
            // Only the 4 bytes of each component are written, so other data interleaved within the
            // stride survives.
            std::memcpy(base + static_cast<size_t>(i) * strideBytes + 4u * c, &v, 4);
        }
    }
    return true;
}

// ---- quaternions ----

void CompressedQuaternionArray::pack(const Quaternion* values, uint32_t n) {
    // Each quaternion takes 3 + 9 + 10 + 10 = 32 bits. The component of largest magnitude is left
    // out and later rebuilt from the unit length, so the input must be normalized.
    count = n;
    bytes.clear();
    bytes.resize(4ull * n);
    BitWriter writer(bytes.data());
    for (uint32_t i = 0; i < n; ++i) {
        const float components[4] = {values[i].x, values[i].y, values[i].z, values[i].w};
        int omitted = 0;
        for (int k = 1; k < 4; ++k) {
            if (std::fabs(components[k]) > std::fabs(components[omitted])) {
                omitted = k;
            }
        }
        // Bits 0 and 1 hold the omitted index and bit 2 its sign: a negative w gives 3 | 4 = 7.
        writer.write(static_cast<uint32_t>(omitted) | (components[omitted] < 0.0f ? 4u : 0u), 3);
        for (int k = 0; k < 4; ++k) {
            if (k == omitted) {
                continue;
            }
            // 29 bits remain for three components, so the one cyclically after the omitted one
            // gets 9. The components still go out in x, y, z, w order, and unpack must choose the
            // same widths.
            const uint32_t bits = k == (omitted + 1) % 4 ? 9 : 10;
            const float t = std::clamp((components[k] + 1.0f) / 2.0f, 0.0f, 1.0f);
            // Maps -1..1 onto the width and truncates: 0 in 10 bits becomes 511, which reads back
            // as about -0.001.
            writer.write(static_cast<uint32_t>(static_cast<float>(largestQuantizedValue(bits)) * t), bits);
        }
    }
}

bool CompressedQuaternionArray::isConsistent() const {
    return 4ull * count <= bytes.size();
}

// The caller provides room for count quaternions; a failed check leaves them untouched.
bool CompressedQuaternionArray::unpack(Quaternion* out) const {
    if (!isConsistent()) {
        VIREO_REPORT_ERROR("Compressed quaternions: the stored count needs more bytes than are present");
        return false;
    }
    BitReader reader(bytes.data());
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t header = reader.read(3);
        const int omitted = static_cast<int>(header & 3u);
        float components[4] = {};
        float sum = 0.0f;
        for (int k = 0; k < 4; ++k) {
            if (k == omitted) {
                continue;
            }
            const uint32_t bits = k == (omitted + 1) % 4 ? 9 : 10;
            const float c = 2.0f * static_cast<float>(reader.read(bits)) /
                                static_cast<float>(largestQuantizedValue(bits)) -
                            1.0f;
            components[k] = c;
            sum += c * c;
        }
        // Rounded or damaged components can have squares summing above 1; the clamp keeps the
        // square root from giving NaN.
        const float last = std::sqrt(std::max(1.0f - sum, 0.0f));
        components[omitted] = (header & 4u) != 0 ? -last : last;
        out[i] = Quaternion{components[0], components[1], components[2], components[3]};
    }
    return true;
}

// ---- stored forms ----

namespace {

// When writing, the size comes from the vector. When reading, it must arrive from the stream
// first, so that the vector has its full length before the block is copied into it.
template <typename Kind> void transferPackedBytes(Kind& kind, DynamicArray<uint8_t>& bytes) {
    uint32_t size = static_cast<uint32_t>(bytes.size());
    meshTransferBlockSize(kind, size);
    if constexpr (!Kind::kIsWriting) {
        bytes.clear();
        bytes.resize(size);
    }
    kind.transferDataBlockBytes(size, bytes.data());
}

// The width follows the bytes, and nothing here compares it with count; that is left to the unpack
// methods. The align closes the gap after the single width byte.
template <typename Kind> void transferIntArray(Kind& kind, BitPackedIntArray& array) {
    meshTransferValue(kind, array.count);
    transferPackedBytes(kind, array.bytes);
    meshTransferValue(kind, array.bitsPerValue);
    kind.align();
}

template <typename Kind> void transferFloatArray(Kind& kind, QuantizedFloatArray& array) {
    meshTransferValue(kind, array.count);
    meshTransferValue(kind, array.range);
    meshTransferValue(kind, array.start);
    transferPackedBytes(kind, array.bytes);
    meshTransferValue(kind, array.bitsPerValue);
    kind.align();
}

// The width is fixed, so none is stored, and no lone byte follows the block that would need an
// align.
template <typename Kind> void transferQuaternionArray(Kind& kind, CompressedQuaternionArray& array) {
    meshTransferValue(kind, array.count);
    transferPackedBytes(kind, array.bytes);
}

} // namespace

// These overloads instantiate the templates for each stream kind and array type, so callers need
// only the header's forward declarations.
void transferBitPackedArray(StreamWriter& writer, BitPackedIntArray& array) {
    transferIntArray(writer, array);
}
void transferBitPackedArray(StreamReader& reader, BitPackedIntArray& array) {
    transferIntArray(reader, array);
}
void transferBitPackedArray(SwappedStreamReader& reader, BitPackedIntArray& array) {
    transferIntArray(reader, array);
}
void transferBitPackedArray(StreamWriter& writer, QuantizedFloatArray& array) {
    transferFloatArray(writer, array);
}
void transferBitPackedArray(StreamReader& reader, QuantizedFloatArray& array) {
    transferFloatArray(reader, array);
}
void transferBitPackedArray(SwappedStreamReader& reader, QuantizedFloatArray& array) {
    transferFloatArray(reader, array);
}
void transferBitPackedArray(StreamWriter& writer, CompressedQuaternionArray& array) {
    transferQuaternionArray(writer, array);
}
void transferBitPackedArray(StreamReader& reader, CompressedQuaternionArray& array) {
    transferQuaternionArray(reader, array);
}
void transferBitPackedArray(SwappedStreamReader& reader, CompressedQuaternionArray& array) {
    transferQuaternionArray(reader, array);
}

// The leaves must keep the order and sizes of transferIntArray.
void declareBitPackedIntArray(TypeTreeBuilder& builder, const char* fieldName) {
    builder.beginNode(fieldName, "PackedBitVector", nullptr, 0);
    builder.addLeaf("numItems", kTypeNameUInt32, nullptr, 4, 0);
    // The tree describes the layout, not the contents, so the block length is given as zero.
    uint32_t zero = 0;
    builder.transferDataBlockSize(zero, "data");
    builder.addLeaf("bitSize", kTypeNameUInt8, nullptr, 1, 0);
    builder.align();
    builder.endNode();
}

// Mirrors transferFloatArray, with range and start between the count and the bytes.
void declareQuantizedFloatArray(TypeTreeBuilder& builder, const char* fieldName) {
    builder.beginNode(fieldName, "PackedFloatVector", nullptr, 0);
    builder.addLeaf("numItems", kTypeNameUInt32, nullptr, 4, 0);
    builder.addLeaf("range", kTypeNameFloat, nullptr, 4, 0);
    builder.addLeaf("start", kTypeNameFloat, nullptr, 4, 0);
    uint32_t zero = 0;
    builder.transferDataBlockSize(zero, "data");
    builder.addLeaf("bitSize", kTypeNameUInt8, nullptr, 1, 0);
    builder.align();
    builder.endNode();
}

// Mirrors transferQuaternionArray: no width leaf and no closing align.
void declareCompressedQuaternionArray(TypeTreeBuilder& builder, const char* fieldName) {
    builder.beginNode(fieldName, "PackedQuatVector", nullptr, 0);
    builder.addLeaf("numItems", kTypeNameUInt32, nullptr, 4, 0);
    uint32_t zero = 0;
    builder.transferDataBlockSize(zero, "data");
    builder.endNode();
}

} // namespace vireo
