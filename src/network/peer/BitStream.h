#pragma once
// The growable bit buffer in which every peer message is built and parsed. Bit k of the stream is bit
// 7 - (k mod 8) of byte k / 8: the first bit of every byte is its most significant. Typed values travel
// big-endian; packed integers drop their leading match bytes. Two peers exchange the bytes it produces,
// so its bit order and packing are part of the wire protocol.
//
// Reads return false when too few unread bits remain and never read past the bits written; takeBit and
// the skips make no test (their callers do). Writes do not fail: when memory runs out the allocation hook
// is told and std::bad_alloc is thrown. A viewing stream (over caller memory) is copied into storage of
// its own before its first write, so caller memory is never written.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vireo {

// True on a big-endian host: asks the socket interface's 32-bit conversion whether 12345 stays 12345.
bool hostIsBigEndian();
// Copies n bytes in reverse order (source and destination do not overlap).
void copyReversed(const uint8_t* source, uint8_t* destination, size_t n);
void reverseInPlace(uint8_t* buffer, size_t n);

class BitStream {
public:
    static constexpr uint32_t kInlineBytes = 256;

    BitStream();
    // Inline up to 256 bytes, else a heap block of that many bytes.
    explicit BitStream(uint32_t initialBytes);
    // Views the bytes, or copies them (inline up to 256 bytes, else a heap block of length bytes).
    BitStream(const uint8_t* bytes, uint32_t length, bool copy);
    ~BitStream();
    BitStream(const BitStream&) = delete;
    BitStream& operator=(const BitStream&) = delete;

    void clear() { bitsUsed = readOffset = 0; }
    void rewind() { readOffset = 0; }
    void setBitLength(uint32_t bits) { bitsUsed = bits; }
    void skipBits(uint32_t n) { readOffset += n; }
    void skipBytes(uint32_t n) { readOffset += n * 8; }
    // A block of the used bytes from the allocation hook (the caller frees it through the hook); returns
    // the bits used.
    uint32_t copyOut(uint8_t** out) const;
    // Rounds up to a byte and appends zero bytes until the stream spans the bytes.
    void zeroFillToBytes(uint32_t bytes);
    // Makes room for n more bits (Algorithms of growth: doubling up to 1,048,576 bits, then steps of it).
    void reserveBits(uint32_t n);

    // ---- writing ----
    void appendZeroBit();
    void appendOneBit();
    void appendFlag(bool value) { value ? appendOneBit() : appendZeroBit(); }
    // n bits from source, most significant first; for a final partial byte, alignRight sends its low bits
    // and otherwise its high bits.
    void appendBits(const uint8_t* source, uint32_t n, bool alignRight);
    void appendBytes(const void* source, uint32_t n);
    void alignAndAppendBytes(const void* source, uint32_t n);
    void alignWrite() { bitsUsed = (bitsUsed + 7) & ~7u; }
    // Whole bytes at a byte-aligned write offset, most significant first.
    void putByteAligned(uint8_t value);
    void putUint16Aligned(uint16_t value);
    void putUint32Aligned(uint32_t value);
    // Up to n bits from the other stream's read position (stops when it has no more).
    void appendBitsFrom(BitStream& source, uint32_t n);
    // A typed value: its bytes big-endian.
    template <typename T> void appendValue(T value) {
        static_assert(std::is_arithmetic_v<T> && sizeof(T) >= 2);
        uint8_t bytes[sizeof(T)];
        std::memcpy(bytes, &value, sizeof(T));
        appendReversedBlock(bytes, sizeof(T));
    }
    // A fixed block written as one typed value: reversed end to end on a little-endian host.
    void appendReversedBlock(const uint8_t* bytes, uint32_t n);
    // Compressed integers: the in-memory byte image of bits / 8 bytes, scanned from its last byte.
    void appendPacked(const uint8_t* image, uint32_t bits, bool unsignedData);
    void appendPackedUint32(uint32_t value);

    // ---- reading ----
    bool takeBit() {
        const bool bit = (data[readOffset >> 3] & (0x80u >> (readOffset & 7))) != 0;
        ++readOffset;
        return bit;
    }
    bool takeFlag(bool* out);
    bool takeBits(uint8_t* destination, uint32_t n, bool alignRight);
    bool takeBytes(void* destination, uint32_t n);
    // Rounds the read offset up to a byte first (kept even when the read then fails).
    bool alignAndTakeBytes(void* destination, uint32_t n);
    void alignRead() { readOffset = (readOffset + 7) & ~7u; }
    bool getByteAligned(uint8_t* out);
    bool getUint16Aligned(uint16_t* out);
    bool getUint32Aligned(uint32_t* out);
    template <typename T> bool takeValue(T* out) {
        static_assert(std::is_arithmetic_v<T> && sizeof(T) >= 2);
        uint8_t bytes[sizeof(T)];
        if (!takeReversedBlock(bytes, sizeof(T))) {
            return false;
        }
        std::memcpy(out, bytes, sizeof(T));
        return true;
    }
    bool takeReversedBlock(uint8_t* bytes, uint32_t n);
    bool takePacked(uint8_t* destination, uint32_t bits, bool unsignedData);
    bool takePackedUint32(uint32_t* out);

    // ---- state ----
    uint8_t* getData() { return data; }
    const uint8_t* getData() const { return data; }
    uint32_t getBitsUsed() const { return bitsUsed; }
    uint32_t getBytesUsed() const { return (bitsUsed + 7) >> 3; }
    uint32_t getBitsAllocated() const { return bitsAllocated; }
    uint32_t getReadOffset() const { return readOffset; }
    void setReadOffset(uint32_t offset) { readOffset = offset; }
    // The unread bits; 0 when the read offset is at or past the end.
    uint32_t unreadBits() const { return readOffset < bitsUsed ? bitsUsed - readOffset : 0; }
    bool ownsBytes() const { return ownsData; }
    bool usesInlineBuffer() const { return data == inlineBuffer; }

private:
    bool onHeap() const { return ownsData && data != inlineBuffer && data != nullptr; }
    void takeOwnership();

    uint32_t bitsUsed = 0;
    uint32_t bitsAllocated = 0;
    uint32_t readOffset = 0;
    uint8_t* data = nullptr;
    bool ownsData = true;
    uint8_t inlineBuffer[kInlineBytes];
};

} // namespace vireo
