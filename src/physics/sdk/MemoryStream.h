#pragma once
// MemoryStream: the in-memory byte stream that mesh cooking writes into and the SDK's mesh loaders read
// from. It either wraps a caller's buffer (never freed by the stream) or owns one it allocates under
// kMemLabelCookedStream. Writes append at the end of what was written, growing the buffer first whenever
// the write would reach its capacity: by 4096 bytes for a write of at most 4096 bytes, else by twice the
// write. Reads take from a cursor and never hand out bytes past what was written: a read that the written
// bytes cannot satisfy whole copies nothing, zero-fills its destination and marks the stream failed; one
// whose end would lie past 4 GB (its size wraps) is reported and leaves the destination as it was.
//
// Sizes are 32-bit words; every sum is formed so that it cannot wrap. A write that would take the stream
// past 4 GB is reported and stores nothing.

#include "core/memory/MemoryLabel.h"
#include "physics-sdk/foundation/PhysicsStream.h"

#include <cstdint>

namespace vireo {

// The owned buffers of cooked streams.
inline constexpr MemoryLabel kMemLabelCookedStream = 58;
// A write of at most this many bytes grows a full stream by this much; a larger one by twice its size.
inline constexpr uint32_t kMemoryStreamGrowthStep = 4096;

class MemoryStream final : public physicssdk::PhysicsStream {
public:
    // With a buffer: wraps its size bytes for reading (ownsBuffer 0, capacity = size, all of it counted as
    // written). Without: allocates size bytes and owns them, nothing written yet. Both cursors at 0.
    MemoryStream(void* buffer, uint32_t size);
    ~MemoryStream() override;
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    uint8_t readByte() override;
    uint16_t readWord() override;
    uint32_t readDword() override;
    float readFloat() override;
    double readDouble() override;
    void readBuffer(void* destination, uint32_t byteCount) override;
    physicssdk::PhysicsStream& storeByte(uint8_t value) override;
    physicssdk::PhysicsStream& storeWord(uint16_t value) override;
    physicssdk::PhysicsStream& storeDword(uint32_t value) override;
    physicssdk::PhysicsStream& storeFloat(float value) override;
    physicssdk::PhysicsStream& storeDouble(double value) override;
    physicssdk::PhysicsStream& storeBuffer(const void* source, uint32_t byteCount) override;
    uint64_t bytesLeft() const override { return size - readPosition; }

    const uint8_t* data() const { return buffer; }
    uint32_t getSize() const { return size; }
    uint32_t getCapacity() const { return capacity; }
    uint32_t getReadPosition() const { return readPosition; }
    bool ownsItsBuffer() const { return ownsBuffer != 0; }
    // Moves the read cursor back to the first byte and clears the failure mark.
    void rewind();

private:
    // Room for byteCount more bytes, grown by the rule above; false (reported) past 4 GB or when the
    // memory cannot be had.
    bool reserveForWrite(uint32_t byteCount);

    uint8_t ownsBuffer = 0;
    uint32_t readPosition = 0;
    uint32_t size = 0;
    uint32_t capacity = 0;
    uint8_t* buffer = nullptr;
};

} // namespace vireo
