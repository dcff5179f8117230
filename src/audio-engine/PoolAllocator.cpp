#include "audio-engine/PoolAllocator.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {
constexpr size_t kPoolHeaderBytes = 32;
constexpr size_t kPoolMinimumChunk = 48;
size_t poolRoundUp(size_t value) {
    return (value + 15) & ~size_t{15};
}
} // namespace

PoolAllocator* PoolAllocator::create(void* block, size_t size) {
    uintptr_t start = (reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t{15};
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + size) & ~uintptr_t{15};
    size_t stateBytes = poolRoundUp(sizeof(PoolAllocator));
    if (!block || end <= start || end - start < stateBytes + kPoolMinimumChunk)
        return nullptr;
    PoolAllocator* heap = new (reinterpret_cast<void*>(start)) PoolAllocator();
    heap->m_begin = reinterpret_cast<char*>(start + stateBytes);
    heap->m_end = reinterpret_cast<char*>(end);
    Chunk* first = reinterpret_cast<Chunk*>(heap->m_begin);
    first->size = size_t(heap->m_end - heap->m_begin);
    first->inUse = 0;
    first->nextFree = nullptr;
    heap->m_free = first;
    return heap;
}

PoolAllocator::Chunk* PoolAllocator::chunkOf(const void* pointer) const {
    const char* bytes = static_cast<const char*>(pointer);
    if (bytes < m_begin + kPoolHeaderBytes || bytes >= m_end)
        return nullptr;
    Chunk* chunk = reinterpret_cast<Chunk*>(const_cast<char*>(bytes) - kPoolHeaderBytes);
    return chunk->inUse == 1 ? chunk : nullptr;
}

void* PoolAllocator::allocate(size_t bytes) {
    if (bytes >= 0xFFFFFFC0u)
        return nullptr;
    size_t need = poolRoundUp(bytes + kPoolHeaderBytes);
    if (need < kPoolMinimumChunk)
        need = kPoolMinimumChunk;
    for (Chunk** link = &m_free; *link; link = &(*link)->nextFree) {
        Chunk* chunk = *link;
        if (chunk->size < need)
            continue;
        if (chunk->size - need >= kPoolMinimumChunk) {
            Chunk* rest = reinterpret_cast<Chunk*>(reinterpret_cast<char*>(chunk) + need);
            rest->size = chunk->size - need;
            rest->inUse = 0;
            rest->nextFree = chunk->nextFree;
            chunk->size = need;
            *link = rest;
        } else {
            *link = chunk->nextFree;
        }
        chunk->inUse = 1;
        chunk->nextFree = nullptr;
        return reinterpret_cast<char*>(chunk) + kPoolHeaderBytes;
    }
    return nullptr;
}

void PoolAllocator::insertFree(Chunk* chunk) {
    chunk->inUse = 0;
    Chunk* previous = nullptr;
    Chunk* next = m_free;
    while (next && next < chunk) {
        previous = next;
        next = next->nextFree;
    }
    chunk->nextFree = next;
    if (next && reinterpret_cast<char*>(chunk) + chunk->size == reinterpret_cast<char*>(next)) {
        chunk->size += next->size;
        chunk->nextFree = next->nextFree;
    }
    if (previous) {
        previous->nextFree = chunk;
        if (reinterpret_cast<char*>(previous) + previous->size == reinterpret_cast<char*>(chunk)) {
            previous->size += chunk->size;
            previous->nextFree = chunk->nextFree;
        }
    } else {
        m_free = chunk;
    }
}

void PoolAllocator::free(void* pointer) {
    if (Chunk* chunk = chunkOf(pointer))
        insertFree(chunk);
}

void* PoolAllocator::reallocate(void* pointer, size_t bytes) {
    if (!pointer)
        return allocate(bytes);
    Chunk* chunk = chunkOf(pointer);
    if (!chunk || bytes >= 0xFFFFFFC0u)
        return nullptr;
    size_t usable = chunk->size - kPoolHeaderBytes;
    if (bytes <= usable)
        return pointer;
    void* moved = allocate(bytes);
    if (!moved)
        return nullptr;
    std::memcpy(moved, pointer, usable);
    insertFree(chunk);
    return moved;
}

size_t PoolAllocator::chunkSize(const void* pointer) const {
    Chunk* chunk = chunkOf(pointer);
    return chunk ? chunk->size - kPoolHeaderBytes : 0;
}

size_t PoolAllocator::freeBytes() const {
    size_t total = 0;
    for (Chunk* chunk = m_free; chunk; chunk = chunk->nextFree)
        total += chunk->size;
    return total;
}

} // namespace vireo
