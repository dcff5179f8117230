/*
 * Hands out zeroed fixed-size records from linked chunks and takes them back by pointer alone. The
 * header in front of a payload names its chunk, so give() needs no search for the owner, while
 * take() walks the chunks until one has a free record. Both keep the chunk's inUse count, which
 * decides when a chunk is freed. Nothing here locks, so calls on one pool must not overlap.
 */
#include "proctex/runtime/TexgenRecordPool.h"

#include "core/log/Assert.h"
#include "proctex/runtime/TexgenInstance.h"

#include <cstring>

namespace vireo {

struct TexgenRecordHeader {
    TexgenRecordHeader* nextFree;
    TexgenPoolChunk* chunk;
    uint32_t inUse;
    uint32_t padding[3];
};
static_assert(sizeof(TexgenRecordHeader) % 16 == 0, "records stay 16-byte aligned");

struct TexgenPoolChunk {
    TexgenPoolChunk* next;
    uint8_t* firstRecord;
    TexgenRecordHeader* freeList;
    uint32_t stride;
    uint32_t recordCount;
    uint32_t inUse;
    uint32_t padding[3];
};
static_assert(sizeof(TexgenPoolChunk) % 16 == 0, "records stay 16-byte aligned");

void TexgenRecordPool::init(TexgenInstance* owner, uint32_t payloadSize, uint32_t perChunk) {
    instance = owner;
    // Forgets the chunks without freeing them, so the pool must be new or destroyed at this point.
    chunks = nullptr;
    // Rounds up to a multiple of 16, so 20 payload bytes become 32 and the next header stays
    // aligned.
    recordSize = (payloadSize + 15u) & ~15u;
    recordsPerChunk = perChunk;
}

namespace {

TexgenPoolChunk* recordPoolNewChunk(TexgenRecordPool& pool) {
    const uint32_t stride = static_cast<uint32_t>(sizeof(TexgenRecordHeader)) + pool.recordSize;
    const size_t bytes = sizeof(TexgenPoolChunk) + static_cast<size_t>(stride) * pool.recordsPerChunk;
    auto* chunk = static_cast<TexgenPoolChunk*>(texgenAllocate(pool.instance, bytes, 16));
    if (chunk == nullptr) {
        return nullptr;
    }
    chunk->firstRecord = reinterpret_cast<uint8_t*>(chunk + 1);
    chunk->stride = stride;
    chunk->recordCount = pool.recordsPerChunk;
    chunk->inUse = 0;
    chunk->freeList = nullptr;
    // Runs from the last record to the first, which leaves record 0 at the head of the free list.
    for (uint32_t i = pool.recordsPerChunk; i-- > 0;) {
        auto* header =
            reinterpret_cast<TexgenRecordHeader*>(chunk->firstRecord + static_cast<size_t>(i) * stride);
        header->chunk = chunk;
        header->inUse = 0;
        header->nextFree = chunk->freeList;
        chunk->freeList = header;
    }
    chunk->next = pool.chunks;
    pool.chunks = chunk;
    return chunk;
}

} // namespace

void* TexgenRecordPool::take() {
    TexgenPoolChunk* chunk = chunks;
    while (chunk != nullptr && chunk->freeList == nullptr) {
        chunk = chunk->next;
    }
    if (chunk == nullptr) {
        chunk = recordPoolNewChunk(*this);
        if (chunk == nullptr) {
            return nullptr;
        }
    }
    TexgenRecordHeader* header = chunk->freeList;
    chunk->freeList = header->nextFree;
    header->inUse = 1;
    ++chunk->inUse;
    void* payload = header + 1;
    std::memset(payload, 0, recordSize);
    return payload;
}

void TexgenRecordPool::give(void* record) {
    if (record == nullptr) {
        return;
    }
    // Steps back over the header, so only the exact pointer that take() returned may come in.
    auto* header = static_cast<TexgenRecordHeader*>(record) - 1;
    VIREO_ASSERT(header->inUse == 1, "a pool record goes back once");
    TexgenPoolChunk* chunk = header->chunk;
    header->inUse = 0;
    header->nextFree = chunk->freeList;
    chunk->freeList = header;
    --chunk->inUse;
    if (chunk->inUse == 0 && !(chunks == chunk && chunk->next == nullptr)) {
        // Ends on the pointer that leads to this chunk, either the pool's own or a neighbour's.
        // The unlinking reads chunk->next and so has to come before the free.
        TexgenPoolChunk** link = &chunks;
        while (*link != chunk) {
            link = &(*link)->next;
        }
        *link = chunk->next;
        texgenFree(instance, chunk);
    }
}

// Records still handed out become invalid. The sizes stay set, so a later take() would start a new
// chunk.
void TexgenRecordPool::destroy() {
    while (chunks != nullptr) {
        TexgenPoolChunk* next = chunks->next;
        texgenFree(instance, chunks);
        chunks = next;
    }
}

uint32_t TexgenRecordPool::countInUse() const {
    uint32_t total = 0;
    for (const TexgenPoolChunk* chunk = chunks; chunk != nullptr; chunk = chunk->next) {
        total += chunk->inUse;
    }
    return total;
}

} // namespace vireo
