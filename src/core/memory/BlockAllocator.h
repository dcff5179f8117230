#pragma once
// BlockAllocator: a pool for many small blocks of one short job (the shader compiler's token strings and
// grammar values). It carves blocks from large chunks taken from the memory manager under one label;
// releasing a single block does nothing, and destroying the pool returns every chunk at once.

#include "core/memory/Allocator.h"
#include "core/memory/MemoryLabel.h"

#include <cstddef>

namespace vireo {

class BlockAllocator final : public Allocator {
public:
    // chunkSize: the bytes of each chunk (a larger request gets a chunk of its own); label: the label the
    // chunks are taken under.
    BlockAllocator(size_t chunkSize, const char* name, MemoryLabel label);
    ~BlockAllocator() override;

    // Null when the memory manager has no chunk to give.
    void* allocate(size_t size, size_t align) override;
    // A new block with the old bytes copied; the old block stays until the pool goes.
    void* reallocate(void* ptr, size_t size, size_t align) override;
    // Blocks live until the pool is destroyed.
    void deallocate(void* ptr) override { (void)ptr; }
    bool contains(const void* ptr) const override;
    size_t blockSize(const void* ptr) const override;

private:
    struct Chunk;
    Chunk* m_chunks = nullptr;
    size_t m_chunkSize;
    MemoryLabel m_label;
};

} // namespace vireo
