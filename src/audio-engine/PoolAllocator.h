#pragma once
// The region heap: every engine allocation served from one block the host owns. First-fit over an
// address-ordered free list with boundary headers; neighbouring free chunks merge; the heap never grows.

#include <cstddef>
#include <cstdint>

namespace vireo {

class PoolAllocator {
public:
    // Null when the block cannot hold the heap's state and one chunk.
    static PoolAllocator* create(void* block, size_t size);
    void* allocate(size_t bytes);
    void free(void* pointer);
    void* reallocate(void* pointer, size_t bytes);
    // Usable bytes of the chunk that holds an allocation.
    size_t chunkSize(const void* pointer) const;
    size_t freeBytes() const;

private:
    struct Chunk {
        size_t size; // bytes of the chunk with its header
        Chunk* nextFree;
        size_t inUse;
        size_t padding;
    };
    char* m_begin = nullptr;
    char* m_end = nullptr;
    Chunk* m_free = nullptr;

    Chunk* chunkOf(const void* pointer) const;
    void insertFree(Chunk* chunk);
};

} // namespace vireo
