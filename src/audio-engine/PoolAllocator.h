#pragma once
// The region heap: every engine allocation served from one block the host owns, after Doug Lea's
// general-purpose allocator in its single-space form. Chunks carry boundary tags (their size word with a
// "previous in use" and an "in use" bit, free chunks their size at their end too); free chunks below 256
// bytes wait in 32 exact-size lists, larger ones in 32 bitwise tries of size ranges, so a request finds its
// chunk in a few steps instead of a walk over every free chunk. The remainder of the last split is kept
// aside as the designated victim (small requests take it first), and what was never handed out is the top
// chunk, which the heap cannot grow. The state lies at the block's start; links are 32-bit offsets from
// it, so the layout is that of the design whatever the width of a pointer (a pool is below 4 GB). The
// engine's memory pool serialises every call under its own lock.

#include <cstddef>
#include <cstdint>

namespace vireo {

class PoolAllocator {
public:
    // Null when the block is below 505 bytes (the state, the end footer and one byte) or not below the
    // address-space limit (4 GB less a page and 504 bytes).
    static PoolAllocator* create(void* block, size_t size);
    // Null when no free chunk fits (the heap never grows) or for 0xFFFFFFC0 bytes or more.
    void* allocate(size_t bytes);
    // Ignores null, pointers outside the heap and chunks not in use.
    void free(void* pointer);
    // Null behaves as allocate; null when no room is found, the old allocation left as it was.
    void* reallocate(void* pointer, size_t bytes);
    // Bytes of the chunk that holds an allocation (the request rounded as allocate rounds it); 0 for a
    // pointer that is none.
    size_t chunkSize(const void* pointer) const;
    // Bytes of the free chunks, the designated victim and the top chunk.
    size_t freeBytes() const;

private:
    struct Chunk;
    struct TreeChunk;

    PoolAllocator() = default;
    // Offsets from the state and back (0 is null: the state lies at offset 0).
    Chunk* chunkAt(uint32_t offset) const;
    TreeChunk* treeAt(uint32_t offset) const;
    uint32_t offsetOf(const void* chunk) const;
    uint32_t smallBinOffset(uint32_t index) const;
    uint32_t* treeBinRoot(uint32_t index) { return &m_treeBins[index]; }

    void insertSmall(uint32_t chunk, uint32_t size);
    void unlinkSmall(uint32_t chunk, uint32_t size);
    void insertLarge(uint32_t chunk, uint32_t size);
    void unlinkLarge(uint32_t chunk);
    void insertChunk(uint32_t chunk, uint32_t size);
    void unlinkChunk(uint32_t chunk, uint32_t size);
    // The designated victim becomes the chunk, the old one is binned.
    void replaceVictim(uint32_t chunk, uint32_t size);
    // Hands out size bytes of a free chunk of taken bytes: a remainder of a chunk or more becomes the
    // designated victim or goes to its bin, a smaller one stays with the allocation.
    void splitTaken(uint32_t chunk, uint32_t taken, uint32_t size, bool restIsVictim);
    // Serving a request of a chunk size from the bins, the victim and the top.
    uint32_t takeSmallFromTrees(uint32_t size);
    uint32_t takeLargeFromTrees(uint32_t size);
    uint32_t allocateChunk(uint32_t size);
    void freeChunk(uint32_t chunk);
    // The chunk of an allocation in use, or 0.
    uint32_t chunkOfPointer(const void* pointer) const;

    // The state's words in their order (464 bytes).
    uint32_t m_smallMap = 0;
    uint32_t m_treeMap = 0;
    uint32_t m_victimSize = 0;
    uint32_t m_topSize = 0;
    uint32_t m_leastAddress = 0;
    uint32_t m_victim = 0;
    uint32_t m_top = 0;
    uint32_t m_trimCheck = 0;
    uint32_t m_magic = 0;
    // 33 list heads of two words each, laid out so that the head of list i reads as a chunk whose links
    // are words 2i + 2 and 2i + 3.
    uint32_t m_smallBins[66] = {};
    uint32_t m_treeBins[32] = {};
    uint32_t m_footprint = 0;
    uint32_t m_maxFootprint = 0;
    uint32_t m_flags = 0;
    uint32_t m_segmentBase = 0;
    uint32_t m_segmentSize = 0;
    uint32_t m_segmentNext = 0;
    uint32_t m_segmentFlags = 0;
    uint32_t m_extension = 0;
    uint32_t m_extensionSize = 0;
};

} // namespace vireo
