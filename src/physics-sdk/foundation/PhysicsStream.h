#pragma once
// The byte stream that cooking writes into and loaders read from. The SDK moves floats as 32-bit patterns
// (readDword, storeBuffer) and never calls the float and double operations.
//
// A read that the stream cannot satisfy whole (its data ends inside the value, or the source failed) marks
// the stream failed and yields zero bytes for what is missing; the mark stays until cleared, so a loader
// tests it once after reading a chunk instead of after every value.
//
// bytesLeft tells a loader how much the stream can still give, so that a stored count is refused before
// it sizes an allocation or drives a loop when the bytes behind it cannot be there.

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsStream {
public:
    virtual ~PhysicsStream() = default;
    virtual uint8_t readByte() = 0;
    virtual uint16_t readWord() = 0;
    virtual uint32_t readDword() = 0;
    virtual float readFloat() = 0;
    virtual double readDouble() = 0;
    virtual void readBuffer(void* destination, uint32_t byteCount) = 0;
    virtual PhysicsStream& storeByte(uint8_t value) = 0;
    virtual PhysicsStream& storeWord(uint16_t value) = 0;
    virtual PhysicsStream& storeDword(uint32_t value) = 0;
    virtual PhysicsStream& storeFloat(float value) = 0;
    virtual PhysicsStream& storeDouble(double value) = 0;
    virtual PhysicsStream& storeBuffer(const void* source, uint32_t byteCount) = 0;
    // The bytes that reads can still take before the stream runs out.
    virtual uint64_t bytesLeft() const = 0;

    bool readFailed() const { return m_readFailed; }
    void markReadFailed() { m_readFailed = true; }
    void clearReadFailed() { m_readFailed = false; }

private:
    bool m_readFailed = false;
};

} // namespace vireo::physicssdk
