/*
 * Keeps bytes in one contiguous block with two independent positions: stores append at the written
 * size, and reads advance a cursor that never passes it. The typed reads and stores all funnel
 * into readBuffer and storeBuffer, and storeBuffer asks reserveForWrite for room before it copies.
 * Values are copied as they lie in memory, so a stream carries the byte order of the machine that
 * wrote it.
 */
#include "physics/sdk/MemoryStream.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"

#include <cstring>
#include <limits>

namespace vireo {

namespace {

constexpr char kMemoryStreamTooLarge[] = "A cooked mesh stream cannot grow past 4 GB: the write is dropped";
constexpr char kMemoryStreamWrappingRead[] =
    "A read from a cooked mesh stream asks for more bytes than 4 GB less its position: nothing is read";
constexpr char kMemoryStreamNoMemory[] = "A cooked mesh stream could not grow: the write is dropped";

uint8_t* memoryStreamAllocate(uint64_t bytes) {
    // Zero bytes give null without asking the memory manager, so a stream built with size 0 has no
    // block until its first store.
    if (bytes == 0) {
        return nullptr;
    }
    return static_cast<uint8_t*>(allocateLabeled(static_cast<size_t>(bytes), kDefaultMemoryAlignment,
                                                 kMemLabelCookedStream, kAllocMayFail, __FILE__, __LINE__));
}

template <typename T> T memoryStreamRead(MemoryStream& stream) {
    // Zeroed first because readBuffer can return without touching its destination; the typed reads
    // then yield 0, not an indeterminate value.
    T value{};
    stream.readBuffer(&value, sizeof(T));
    return value;
}

} // namespace

MemoryStream::MemoryStream(void* wrapped, uint32_t bytes) {
    if (wrapped != nullptr) {
        buffer = static_cast<uint8_t*>(wrapped);
        capacity = bytes;
        size = bytes;
        return;
    }
    buffer = memoryStreamAllocate(bytes);
    // Set even when the allocation gave null: capacity is then 0, so the next store takes the
    // growth path and tries again.
    ownsBuffer = 1;
    capacity = buffer != nullptr ? bytes : 0;
}

MemoryStream::~MemoryStream() {
    if (ownsBuffer != 0 && buffer != nullptr) {
        freeLabeled(buffer, kMemLabelCookedStream);
    }
}

void MemoryStream::rewind() {
    readPosition = 0;
    clearReadFailed();
}

uint8_t MemoryStream::readByte() {
    return memoryStreamRead<uint8_t>(*this);
}

uint16_t MemoryStream::readWord() {
    return memoryStreamRead<uint16_t>(*this);
}

uint32_t MemoryStream::readDword() {
    return memoryStreamRead<uint32_t>(*this);
}

float MemoryStream::readFloat() {
    return memoryStreamRead<float>(*this);
}

double MemoryStream::readDouble() {
    return memoryStreamRead<double>(*this);
}

void MemoryStream::readBuffer(void* destination, uint32_t byteCount) {
    if (byteCount == 0) {
        return;
    }
    // Only written bytes are handed out; the comparison is on what is left, so no sum can wrap.
    if (byteCount <= size - readPosition) {
        std::memcpy(destination, buffer + readPosition, byteCount);
        readPosition += byteCount;
        return;
    }
    // With 10 bytes written and the cursor at 8, a read of 4 ends here: the 2 bytes left are not
    // handed out and the cursor stays at 8.
    markReadFailed();
    // A request whose end lies past 4 GB names no destination a stream could fill: it is refused as it
    // stands, the destination untouched.
    if (byteCount > std::numeric_limits<uint32_t>::max() - readPosition) {
        VIREO_REPORT_ERROR(kMemoryStreamWrappingRead);
        return;
    }
    std::memset(destination, 0, byteCount);
}

bool MemoryStream::reserveForWrite(uint32_t byteCount) {
    const uint64_t needed = static_cast<uint64_t>(size) + byteCount;
    // Strictly less, so a write that exactly fills the block still grows it: 4095 bytes held,
    // capacity 4096 and 1 more byte lead to capacity 8192.
    if (needed < capacity) {
        return true;
    }
    // The growth is never smaller than byteCount and is added to the capacity, so one step is
    // enough: 5000 bytes onto a full 4096 give 4096 + 10000 = 14096.
    const uint64_t growth = byteCount <= kMemoryStreamGrowthStep ? kMemoryStreamGrowthStep
                                                                 : 2ull * static_cast<uint64_t>(byteCount);
    const uint64_t grown = static_cast<uint64_t>(capacity) + growth;
    if (grown > std::numeric_limits<uint32_t>::max()) {
        VIREO_REPORT_ERROR(kMemoryStreamTooLarge);
        return false;
    }
    uint8_t* fresh = memoryStreamAllocate(grown);
    if (fresh == nullptr) {
        VIREO_REPORT_ERROR(kMemoryStreamNoMemory);
        return false;
    }
    if (size != 0) {
        std::memcpy(fresh, buffer, size);
    }
    // The old block goes only after its bytes are copied. A wrapped buffer stays with the caller,
    // and pointers taken earlier from data() no longer follow the stream.
    if (ownsBuffer != 0 && buffer != nullptr) {
        freeLabeled(buffer, kMemLabelCookedStream);
    }
    buffer = fresh;
    ownsBuffer = 1;
    capacity = static_cast<uint32_t>(grown);
    return true;
}

// The source must not lie inside this stream's own buffer, since growth may free that block before
// the copy.
physicssdk::PhysicsStream& MemoryStream::storeBuffer(const void* source, uint32_t byteCount) {
    if (!reserveForWrite(byteCount)) {
        return *this;
    }
    if (byteCount != 0) {
        std::memcpy(buffer + size, source, byteCount);
    }
    size += byteCount;
    return *this;
}

physicssdk::PhysicsStream& MemoryStream::storeByte(uint8_t value) {
    return storeBuffer(&value, sizeof(value));
}

physicssdk::PhysicsStream& MemoryStream::storeWord(uint16_t value) {
    return storeBuffer(&value, sizeof(value));
}

physicssdk::PhysicsStream& MemoryStream::storeDword(uint32_t value) {
    return storeBuffer(&value, sizeof(value));
}

physicssdk::PhysicsStream& MemoryStream::storeFloat(float value) {
    return storeBuffer(&value, sizeof(value));
}

physicssdk::PhysicsStream& MemoryStream::storeDouble(double value) {
    return storeBuffer(&value, sizeof(value));
}

} // namespace vireo
