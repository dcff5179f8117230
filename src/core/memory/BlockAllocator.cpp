/*
 * Carves blocks front to back out of the newest chunk and takes another chunk when that one can't
 * hold the request. The chunks form a list, newest first, which contains walks and the destructor
 * frees. allocate writes a block's size into the word just before it, and blockSize reads it back
 * for reallocate.
 */
#include "core/memory/BlockAllocator.h"

#include "core/memory/MemoryManager.h"

#include <cstdint>
#include <cstring>

namespace vireo {

// A chunk's header; its payload follows. Every block starts with its size, so reallocate can copy it.
struct BlockAllocator::Chunk {
    Chunk* next;
    size_t capacity;
    // Offset from the chunk's start to the end of its last block, this header included.
    size_t used;
};

namespace {

constexpr size_t kBlockAllocatorHeader = 16;

size_t blockAllocatorAlignUp(size_t value, size_t align) {
    return (value + align - 1) & ~(align - 1);
}

} // namespace

BlockAllocator::BlockAllocator(size_t chunkSize, const char* name, MemoryLabel label)
    : Allocator(name), m_chunkSize(chunkSize), m_label(label) {}

BlockAllocator::~BlockAllocator() {
    while (m_chunks != nullptr) {
        Chunk* next = m_chunks->next;
        VIREO_FREE(m_label, m_chunks);
        m_chunks = next;
    }
}

void* BlockAllocator::allocate(size_t size, size_t align) {
    align = normalizeAlignment(align < kBlockAllocatorHeader ? kBlockAllocatorHeader : align);
    const size_t payload = sizeof(Chunk) > kBlockAllocatorHeader ? sizeof(Chunk) : kBlockAllocatorHeader;
    if (m_chunks != nullptr) {
        // The 16 bytes added leave room for the size word. With a 24-byte Chunk and align 16, the
        // first block starts at 48 (24 + 16 = 40, rounded up) with its size at 40; if it takes 10
        // bytes, used becomes 58 and the next block starts at 80.
        const size_t start = blockAllocatorAlignUp(m_chunks->used + kBlockAllocatorHeader, align);
        if (start <= m_chunks->capacity && size <= m_chunks->capacity - start) {
            char* base = reinterpret_cast<char*>(m_chunks);
            std::memcpy(base + start - sizeof(size_t), &size, sizeof(size_t));
            m_chunks->used = start + size;
            noteAllocated(size, 0);
            return base + start;
        }
    }
    // Counts align in full because rounding the start up can add as many as align - 1 bytes; the
    // retry below then finds room in the new chunk.
    const size_t needed = payload + kBlockAllocatorHeader + align + size;
    const size_t capacity = needed > m_chunkSize ? needed : m_chunkSize;
    auto* chunk = static_cast<Chunk*>(
        allocateLabeled(capacity, kDefaultMemoryAlignment, m_label, kAllocMayFail, __FILE__, __LINE__));
    if (chunk == nullptr) {
        return nullptr;
    }
    chunk->capacity = capacity;
    chunk->used = payload;
    chunk->next = m_chunks;
    m_chunks = chunk;
    m_reservedBytes += capacity;
    return allocate(size, align);
}

void* BlockAllocator::reallocate(void* ptr, size_t size, size_t align) {
    void* block = allocate(size, align);
    if (block != nullptr && ptr != nullptr) {
        const size_t old = blockSize(ptr);
        std::memcpy(block, ptr, old < size ? old : size);
    }
    return block;
}

bool BlockAllocator::contains(const void* ptr) const {
    const auto* p = static_cast<const char*>(ptr);
    for (const Chunk* chunk = m_chunks; chunk != nullptr; chunk = chunk->next) {
        const auto* base = reinterpret_cast<const char*>(chunk);
        if (p >= base && p < base + chunk->capacity) {
            return true;
        }
    }
    return false;
}

size_t BlockAllocator::blockSize(const void* ptr) const {
    size_t size = 0;
    std::memcpy(&size, static_cast<const char*>(ptr) - sizeof(size_t), sizeof(size_t));
    return size;
}

} // namespace vireo
