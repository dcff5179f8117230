#pragma once
// Record pools of an instance: fixed-size records handed out from chunks, each chunk one allocation of
// the instance (alignment 16) with its records behind a chunk header. A record comes from the first chunk
// with a free one, else from a new chunk placed at the front; a chunk whose last record goes back is
// freed unless it is the pool's only chunk.

#include <cstddef>
#include <cstdint>

namespace vireo {

struct TexgenInstance;
struct TexgenPoolChunk;

struct TexgenRecordPool {
    TexgenInstance* instance = nullptr;
    TexgenPoolChunk* chunks = nullptr;
    uint32_t recordSize = 0; // payload bytes
    uint32_t recordsPerChunk = 0;

    void init(TexgenInstance* owner, uint32_t payloadSize, uint32_t perChunk);
    // A zeroed record, or null when a new chunk could not be allocated.
    void* take();
    void give(void* record);
    // Frees every chunk.
    void destroy();
    // Records in use over all chunks.
    uint32_t countInUse() const;
};

} // namespace vireo
