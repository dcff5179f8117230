#include "physics-sdk/objects/GrowableWriteBuffer.h"

#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsInterfaces.h"
#include "physics-sdk/foundation/PhysicsServices.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

PhysicsAllocator* writeBufferAllocator() {
    PhysicsServices* services = findPhysicsServices();
    return services != nullptr ? services->getAllocator() : nullptr;
}

void* writeBufferAllocate(uint32_t bytes) {
    PhysicsAllocator* allocator = writeBufferAllocator();
    return allocator != nullptr ? allocator->allocate(bytes, kPhysicsTagWriteBuffer) : nullptr;
}

void writeBufferFree(void* block) {
    if (PhysicsAllocator* allocator = writeBufferAllocator(); allocator != nullptr && block != nullptr) {
        allocator->free(block);
    }
}

} // namespace

GrowableWriteBuffer::~GrowableWriteBuffer() {
    releaseBlock();
}

void* GrowableWriteBuffer::startOwnedBlock() {
    releaseBlock();
    m_external = 0;
    m_data = static_cast<uint8_t*>(writeBufferAllocate(kWriteBufferFirstBlock));
    m_capacity = m_data != nullptr ? kWriteBufferFirstBlock : 0;
    return m_data;
}

void GrowableWriteBuffer::useExternalBlock(void* block, uint32_t capacity, uint32_t used) {
    releaseBlock();
    m_external = 1;
    m_data = static_cast<uint8_t*>(block);
    m_capacity = block != nullptr ? capacity : 0;
    m_used = used <= m_capacity ? used : m_capacity;
}

void GrowableWriteBuffer::releaseBlock() {
    if (m_external == 0 && m_data != nullptr) {
        writeBufferFree(m_data);
    }
    m_data = nullptr;
    m_used = 0;
    m_capacity = 0;
}

bool GrowableWriteBuffer::canWrite() const {
    if (m_external != 0) {
        return m_data != nullptr && m_used < m_capacity;
    }
    return m_data != nullptr;
}

bool GrowableWriteBuffer::growOwnedBlock(uint32_t count) {
    // Doubling a 32-bit capacity could wrap to 0 and never end: the sizes are worked out in 64 bits.
    const uint64_t needed = uint64_t{m_used} + count;
    uint64_t capacity = m_capacity;
    while (capacity < needed) {
        capacity *= 2;
    }
    void* grown = capacity <= UINT32_MAX ? writeBufferAllocate(static_cast<uint32_t>(capacity)) : nullptr;
    if (grown == nullptr) {
        reportPhysicsError(kPhysicsErrorInternal, __FILE__, __LINE__, nullptr,
                           "GrowableWriteBuffer::write: a block of %llu bytes cannot be had",
                           static_cast<unsigned long long>(capacity));
        return false;
    }
    std::memcpy(grown, m_data, m_used);
    writeBufferFree(m_data);
    m_data = static_cast<uint8_t*>(grown);
    m_capacity = static_cast<uint32_t>(capacity);
    return true;
}

uint32_t GrowableWriteBuffer::write(const void* source, uint32_t count) {
    if (m_data == nullptr || m_capacity == 0) {
        return 0;
    }
    if (count > m_capacity - m_used) {
        if (m_external != 0) {
            count = m_capacity - m_used;
        } else if (!growOwnedBlock(count)) {
            return 0;
        }
    }
    if (count != 0) {
        std::memcpy(m_data + m_used, source, count);
    }
    m_used += count;
    return count;
}

} // namespace vireo::physicssdk
