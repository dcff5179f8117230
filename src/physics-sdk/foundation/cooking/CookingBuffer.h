#pragma once
// The in-memory byte stream that cooking writes into: a chain of blocks, each twice as large as the one
// before, so it grows without copying; values never straddle two blocks. Bytes, 16-bit and 32-bit values
// in machine byte order, and single bits packed most significant first.
//
// Reading runs within the current block, from its used position, up to the bytes it holds: a read past
// them yields zeros and marks the stream failed (PhysicsStream::readFailed).

#include "physics-sdk/foundation/PhysicsStream.h"

#include <cstdint>
#include <cstdio>

namespace vireo::physicssdk {

// Secondary allocator flags of the buffer's records and data.
inline constexpr uint32_t kCookingBlockRecordFlags = 36;
inline constexpr uint32_t kCookingBlockDataFlags = 65;
// The first block of a buffer opened from a file whose size cannot be found.
inline constexpr uint32_t kCookingBufferFallbackSize = 4096;
// The largest file openFile takes: block capacities double, so they stay within 32 bits.
inline constexpr uint32_t kCookingBufferMaxFileSize = 0x40000000;

struct CookingBlock {
    uint8_t* data;
    uint32_t used;     // bytes written, also the read position
    uint32_t capacity; // bytes
    CookingBlock* next;
    uint32_t filled; // bytes holding data (the end for reading)
};

class CookingBuffer final : public PhysicsStream {
public:
    // A first block of size bytes; with a source, size bytes copied in and marked used (seek to 0 before
    // reading them).
    CookingBuffer(uint32_t size, const void* source);
    CookingBuffer() = default;
    ~CookingBuffer() override { release(); }
    CookingBuffer(const CookingBuffer&) = delete;
    CookingBuffer& operator=(const CookingBuffer&) = delete;

    // Clears the buffer and loads the file into its first block, position 0. An empty file opens as an
    // empty block (nothing to read). False, with a report, when the file cannot be opened, is not a regular
    // file or is too large; the buffer is then left without blocks.
    bool openFile(const char* path);
    bool appendBlock(CookingBlock* previous, uint32_t size);

    void writeByte(uint8_t value);
    void writeWord(uint16_t value);
    void writeDword(uint32_t value);
    void writeBytes(const void* data, uint32_t length);
    void writeBit(bool bit);
    void flushBits();
    bool readBit();
    // Sets the current block's used position when it is below its capacity.
    void seek(uint32_t position);
    uint32_t totalSize() const;
    // The used bytes of every block in chain order, into destination, or into the buffer's own copy when
    // destination is null (none for an empty buffer). Returns where they went.
    void* contiguousCopy(void* destination);
    bool writeTo(std::FILE* file);
    bool saveToFile(const char* path, const char* mode = "wb");
    void release();
    // True when a block could not be allocated and a value was dropped.
    bool writeFailed() const { return m_writeFailed; }
    const CookingBlock* firstBlock() const { return m_first; }
    const uint8_t* cursor() const { return m_cursor; }

    uint8_t readByte() override;
    uint16_t readWord() override;
    uint32_t readDword() override;
    float readFloat() override;
    double readDouble() override;
    void readBuffer(void* destination, uint32_t byteCount) override;
    PhysicsStream& storeByte(uint8_t value) override;
    PhysicsStream& storeWord(uint16_t value) override;
    PhysicsStream& storeDword(uint32_t value) override;
    PhysicsStream& storeFloat(float value) override;
    PhysicsStream& storeDouble(double value) override;
    PhysicsStream& storeBuffer(const void* source, uint32_t byteCount) override;
    // What the current block holds past its read position.
    uint64_t bytesLeft() const override;

private:
    bool initBlock(uint32_t size, const void* source, std::FILE* file, uint32_t used);
    void writeValue(const void* value, uint32_t size);
    bool readValue(void* out, uint32_t size);

    CookingBlock* m_current = nullptr;
    CookingBlock* m_first = nullptr;
    uint8_t* m_contiguous = nullptr;
    uint8_t* m_ownedBlock = nullptr;
    uint8_t* m_cursor = nullptr;
    uint16_t m_word0 = 0;
    uint16_t m_word1 = 0;
    uint32_t m_bitCount = 0; // writing: pending bits; reading: the mask of the next bit (0: fetch a byte)
    uint32_t m_pendingBits = 0;
    bool m_writeFailed = false;
};

} // namespace vireo::physicssdk
