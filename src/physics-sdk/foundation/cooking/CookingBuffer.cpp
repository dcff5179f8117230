/*
 * Collects cooked bytes in a linked chain of scratch blocks and hands them on as one contiguous
 * copy or as a file; it can also load a file and read it back. Writes end in writeValue, which
 * fills the current block and calls appendBlock when a value does not fit, while reads go through
 * readValue on that same block. Both directions share one position, so written data needs a seek
 * before it can be read. They also share the bit counter with different meanings: whole-value
 * writes pad an unfinished byte, and reads drop one.
 */
#include "physics-sdk/foundation/cooking/CookingBuffer.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cstring>
#include <sys/stat.h>

namespace vireo::physicssdk {

namespace {

// The smallest block appendBlock makes, so that a buffer created empty can still take a 32-bit value.
constexpr uint32_t kCookingMinimumBlock = 4;

// Without physics services no report is made, and the false result of openFile is the only sign of
// the failure.
void cookingReportOpenFailure(const char* path, const char* why) {
    if (findPhysicsServices() != nullptr) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr, "%s: %s", path, why);
    }
}

// The size of an open regular file, or -1 when it is not one.
long cookingFileSize(std::FILE* file) {
    struct stat info {};
    // A failed fstat also gives -1. Directories and pipes are turned away because their st_size
    // does not say how many bytes can be read.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    return static_cast<long>(info.st_size);
}

} // namespace

CookingBuffer::CookingBuffer(uint32_t size, const void* source) {
    initBlock(size, source, nullptr, source != nullptr ? size : 0);
}

// Replaces the whole content with one block. The used argument sets the position: the constructor
// passes the full size so that later writes append, and openFile passes 0 so that reading starts
// at the front.
bool CookingBuffer::initBlock(uint32_t size, const void* source, std::FILE* file, uint32_t used) {
    release();
    if (!appendBlock(nullptr, size)) {
        return false;
    }
    if (source != nullptr) {
        std::memcpy(m_current->data, source, size);
        m_current->filled = size;
    } else if (file != nullptr) {
        // The count fread returns is kept as the end for reading, so a short read does not expose
        // bytes that were never loaded.
        m_current->filled = static_cast<uint32_t>(std::fread(m_current->data, 1, size, file));
    }
    m_current->used = used;
    m_cursor = m_current->data + used;
    return true;
}

bool CookingBuffer::openFile(const char* path) {
    release();
    std::FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        cookingReportOpenFailure(path, "cannot be opened");
        return false;
    }
    const long size = cookingFileSize(file);
    if (size < 0 || size > static_cast<long>(kCookingBufferMaxFileSize)) {
        std::fclose(file);
        cookingReportOpenFailure(path, size < 0 ? "is not a regular file" : "is too large");
        return false;
    }
    // An empty file gets an empty block of the fallback size: nothing in it to read.
    const bool loaded = initBlock(size == 0 ? kCookingBufferFallbackSize : static_cast<uint32_t>(size),
                                  nullptr, size == 0 ? nullptr : file, 0);
    std::fclose(file);
    return loaded;
}

// A null previous starts a chain and is only for an empty buffer, since it overwrites m_first;
// otherwise previous must be the last block, because its next link is replaced. On failure the
// chain and m_current stay as they were.
bool CookingBuffer::appendBlock(CookingBlock* previous, uint32_t size) {
    uint32_t capacity = previous != nullptr ? 2 * previous->capacity : size;
    // With a previous capacity of 0 and a 4-byte value, doubling gives 0, so the block gets 4 + 4
    // = 8 bytes. After a 4096-byte block, doubling gives 8192 and this does not apply.
    if (previous != nullptr && capacity < kCookingMinimumBlock + size) {
        capacity = kCookingMinimumBlock + size; // only a buffer created (nearly) empty gets here
    }
    auto* block = static_cast<CookingBlock*>(allocateScratch(sizeof(CookingBlock), kCookingBlockRecordFlags));
    if (block == nullptr) {
        m_writeFailed = true;
        return false;
    }
    block->data =
        capacity != 0 ? static_cast<uint8_t*>(allocateScratch(capacity, kCookingBlockDataFlags)) : nullptr;
    if (capacity != 0 && block->data == nullptr) {
        freeScratch(block);
        m_writeFailed = true;
        return false;
    }
    block->used = 0;
    block->filled = 0;
    block->capacity = capacity;
    block->next = nullptr;
    if (previous != nullptr) {
        previous->next = block;
    } else {
        m_first = block;
    }
    m_current = block;
    return true;
}

void CookingBuffer::writeValue(const void* value, uint32_t size) {
    if (m_current == nullptr && !appendBlock(nullptr, kCookingBufferFallbackSize)) {
        return;
    }
    // A value that does not fit goes whole into the next block, and the tail stays unused: with
    // capacity 6 and 4 bytes used, a 4-byte write opens a 12-byte block and totalSize is 8.
    // Comparing by subtraction cannot overflow, since used never exceeds capacity.
    if (m_current->capacity - m_current->used < size && !appendBlock(m_current, size)) {
        return;
    }
    std::memcpy(m_current->data + m_current->used, value, size);
    m_current->used += size;
    // Overwriting after a seek back must not shorten the readable data: with 10 bytes filled, a
    // seek to 2 and a 4-byte write leave used at 6 and filled at 10.
    if (m_current->used > m_current->filled) {
        m_current->filled = m_current->used;
    }
    m_cursor = m_current->data + m_current->used;
}

void CookingBuffer::writeByte(uint8_t value) {
    flushBits();
    writeValue(&value, 1);
}

void CookingBuffer::writeWord(uint16_t value) {
    flushBits();
    writeValue(&value, 2);
}

void CookingBuffer::writeDword(uint32_t value) {
    flushBits();
    writeValue(&value, 4);
}

void CookingBuffer::writeBytes(const void* data, uint32_t length) {
    if (data == nullptr) {
        return;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Going byte by byte lets a long array run across blocks, so it need not fit into one.
    for (uint32_t i = 0; i < length; ++i) {
        writeByte(bytes[i]);
    }
}

void CookingBuffer::writeBit(bool bit) {
    m_pendingBits = m_pendingBits * 2 + (bit ? 1u : 0u);
    if (++m_bitCount == 8) {
        const auto byte = static_cast<uint8_t>(m_pendingBits);
        m_bitCount = 0;
        m_pendingBits = 0;
        writeValue(&byte, 1);
    }
}

// Pads with zero bits up to the byte boundary: pending bits 101 become 10100000. It relies on the
// counter holding a write count from 0 to 7, not the mask that readBit leaves there.
void CookingBuffer::flushBits() {
    while (m_bitCount != 0) {
        writeBit(false);
    }
}

bool CookingBuffer::readValue(void* out, uint32_t size) {
    m_bitCount = 0;
    // Nothing to read (an empty array, whose destination may be null) never fails.
    if (size == 0) {
        return true;
    }
    // seek can place the position past the filled bytes, so that case is tested first; the
    // unsigned subtraction would wrap otherwise. A failed read does not move the position, so with
    // 2 bytes left a readDword gives 0 and a following readWord still gets them.
    if (m_current == nullptr || m_current->filled < m_current->used ||
        m_current->filled - m_current->used < size) {
        std::memset(out, 0, size);
        markReadFailed();
        return false;
    }
    std::memcpy(out, m_current->data + m_current->used, size);
    m_current->used += size;
    m_cursor = m_current->data + m_current->used;
    return true;
}

uint8_t CookingBuffer::readByte() {
    // Needs no initial value, because readValue fills it on success and zeroes it on failure; the
    // other typed reads rely on the same.
    uint8_t v;
    readValue(&v, 1);
    return v;
}

uint16_t CookingBuffer::readWord() {
    uint16_t v;
    readValue(&v, 2);
    return v;
}

uint32_t CookingBuffer::readDword() {
    uint32_t v;
    readValue(&v, 4);
    return v;
}

float CookingBuffer::readFloat() {
    float v;
    readValue(&v, 4);
    return v;
}

double CookingBuffer::readDouble() {
    double v;
    readValue(&v, 8);
    return v;
}

void CookingBuffer::readBuffer(void* destination, uint32_t byteCount) {
    readValue(destination, byteCount);
}

uint64_t CookingBuffer::bytesLeft() const {
    if (m_current == nullptr || m_current->filled < m_current->used) {
        return 0;
    }
    return m_current->filled - m_current->used;
}

bool CookingBuffer::readBit() {
    if (m_bitCount == 0) {
        m_pendingBits = readByte();
        // The mask is set after readByte, which resets the counter to 0. It then moves from 128
        // down to 1 and reaches 0 after eight bits, which triggers the next fetch.
        m_bitCount = 128;
    }
    const bool bit = (m_pendingBits & m_bitCount) != 0;
    m_bitCount >>= 1;
    return bit;
}

void CookingBuffer::seek(uint32_t position) {
    // A position equal to the capacity is ignored as well, so the end of a full block cannot be
    // reached this way.
    if (m_current != nullptr && position < m_current->capacity) {
        m_current->used = position;
        m_cursor = m_current->data + position;
    }
}

// Counts used bytes, not capacity or filled bytes, so a seek back lowers the total. Bits still
// pending are left out until flushBits has run.
uint32_t CookingBuffer::totalSize() const {
    uint32_t total = 0;
    for (const CookingBlock* block = m_first; block != nullptr; block = block->next) {
        total += block->used;
    }
    return total;
}

// A given destination must have room for totalSize bytes, counted after the flush. The buffer's
// own copy stays valid until the next call with null or until release, and null comes back when
// its allocation fails.
void* CookingBuffer::contiguousCopy(void* destination) {
    flushBits();
    if (destination == nullptr) {
        freeScratch(m_contiguous);
        m_contiguous = nullptr;
        const uint32_t total = totalSize();
        if (total != 0) {
            m_contiguous = static_cast<uint8_t*>(allocateScratch(total, kCookingBlockDataFlags));
        }
        destination = m_contiguous;
    }
    if (destination != nullptr) {
        auto* to = static_cast<uint8_t*>(destination);
        for (const CookingBlock* block = m_first; block != nullptr; block = block->next) {
            if (block->used != 0) {
                std::memcpy(to, block->data, block->used);
                to += block->used;
            }
        }
    }
    m_word0 = 0;
    return destination;
}

bool CookingBuffer::writeTo(std::FILE* file) {
    flushBits();
    for (const CookingBlock* block = m_first; block != nullptr; block = block->next) {
        if (block->used != 0 && std::fwrite(block->data, 1, block->used, file) != block->used) {
            return false;
        }
    }
    return true;
}

bool CookingBuffer::saveToFile(const char* path, const char* mode) {
    std::FILE* file = std::fopen(path, mode != nullptr ? mode : "wb");
    if (file == nullptr) {
        return false;
    }
    const bool written = writeTo(file);
    // fclose stands first so that the file is closed even after a failed write, and because
    // buffered data may only fail to reach the disk at that point.
    return std::fclose(file) == 0 && written;
}

// Leaves the buffer empty and ready for use, and can be called repeatedly. Pointers obtained from
// contiguousCopy(nullptr), cursor or firstBlock are dangling afterwards.
void CookingBuffer::release() {
    freeScratch(m_contiguous);
    freeScratch(m_ownedBlock);
    m_contiguous = m_ownedBlock = nullptr;
    CookingBlock* block = m_first;
    while (block != nullptr) {
        CookingBlock* next = block->next;
        freeScratch(block->data);
        freeScratch(block);
        block = next;
    }
    m_first = m_current = nullptr;
    m_cursor = nullptr;
    m_bitCount = m_pendingBits = 0;
    m_word0 = m_word1 = 0;
}

// The store methods return the stream for chaining and cannot signal a dropped value; writeFailed
// tells afterwards whether an allocation failed.
PhysicsStream& CookingBuffer::storeByte(uint8_t value) {
    writeByte(value);
    return *this;
}

PhysicsStream& CookingBuffer::storeWord(uint16_t value) {
    writeWord(value);
    return *this;
}

PhysicsStream& CookingBuffer::storeDword(uint32_t value) {
    writeDword(value);
    return *this;
}

PhysicsStream& CookingBuffer::storeFloat(float value) {
    flushBits();
    writeValue(&value, 4);
    return *this;
}

PhysicsStream& CookingBuffer::storeDouble(double value) {
    flushBits();
    writeValue(&value, 8);
    return *this;
}

PhysicsStream& CookingBuffer::storeBuffer(const void* source, uint32_t byteCount) {
    writeBytes(source, byteCount);
    return *this;
}

} // namespace vireo::physicssdk
