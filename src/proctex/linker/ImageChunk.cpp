// The chunk arena, pool and writer, layout and the hash and equality of chunks.
#include "proctex/linker/ImageChunk.h"

#include "core/log/Assert.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vireo {
namespace {

constexpr size_t kArenaInitialSize = 0x8000;

uint16_t chunkSwap16(uint16_t v) {
    return static_cast<uint16_t>((v >> 8) | (v << 8));
}
uint32_t chunkSwap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

} // namespace

const uint8_t* ImageChunk::data() const {
    if (arena == nullptr) {
        return external;
    }
    VIREO_ASSERT(offset + size <= arena->storageSize(), "chunk bytes lie inside the arena storage");
    return arena->storage() + offset;
}

ImageArena::ImageArena(bool bigEndian) : m_storage(kArenaInitialSize, 0), m_bigEndian(bigEndian) {}

void ImageArena::reserve(size_t n) {
    m_used += n;
    if (m_used <= m_storage.size()) {
        return;
    }
    size_t size = m_storage.size();
    while (size < m_used) {
        size *= 2;
    }
    const uint8_t* before = m_storage.data();
    m_storage.resize(size, 0);
    if (m_storage.data() != before) {
        for (ChunkWriter* w = m_openWriters; w != nullptr; w = w->m_next) {
            w->refreshBase();
        }
    }
}

void ImageArena::placeChunk(ImageChunk& chunk) {
    reserve((4 - (m_used % 4)) % 4);
    chunk.arena = this;
    chunk.offset = m_used;
}

ChunkPool::ChunkPool(size_t firstSlabSize) {
    m_slabs.reserve(8);
    m_slabs.emplace_back();
    m_slabs.back().reserve(firstSlabSize);
}

ImageChunk& ChunkPool::newChunk() {
    LinkVector<ImageChunk>* slab = &m_slabs.back();
    if (slab->size() == slab->capacity()) {
        size_t capacity = slab->capacity() * 2;
        m_slabs.emplace_back();
        slab = &m_slabs.back();
        slab->reserve(capacity);
    }
    return slab->emplace_back();
}

void ChunkWriter::open(ImageChunk& chunk, ImageArena& arena) {
    arena.placeChunk(chunk);
    chunk.capacity = 0;
    attach(chunk);
}

void ChunkWriter::attach(ImageChunk& chunk) {
    VIREO_ASSERT(chunk.arena != nullptr, "a writer attaches only to chunks inside the arena");
    unlink();
    m_chunk = &chunk;
    m_length = 0;
    m_swap = chunk.arena->bigEndian();
    m_reserved = chunk.capacity;
    refreshBase();
    link();
}

void ChunkWriter::refreshBase() {
    m_base = m_chunk->arena->storage() + m_chunk->offset;
}

void ChunkWriter::link() {
    ImageArena* arena = m_chunk->arena;
    m_previous = nullptr;
    m_next = arena->m_openWriters;
    if (m_next != nullptr) {
        m_next->m_previous = this;
    }
    arena->m_openWriters = this;
    m_linked = true;
}

void ChunkWriter::unlink() {
    if (!m_linked) {
        return;
    }
    if (m_previous != nullptr) {
        m_previous->m_next = m_next;
    } else {
        m_chunk->arena->m_openWriters = m_next;
    }
    if (m_next != nullptr) {
        m_next->m_previous = m_previous;
    }
    m_next = m_previous = nullptr;
    m_linked = false;
}

void ChunkWriter::reserve(uint64_t n) {
    const uint64_t wanted = uint64_t{m_length} + n;
    if (wanted > kChunkMaxBytes) {
        throw std::length_error("a package image chunk would pass the largest image size");
    }
    if (wanted > m_reserved) {
        m_chunk->arena->reserve(static_cast<size_t>(wanted - m_reserved));
        m_reserved = static_cast<uint32_t>(wanted);
        m_chunk->capacity = m_reserved;
    }
}

void ChunkWriter::close() {
    m_chunk->size = std::max(m_chunk->size, m_length);
    unlink();
}

void ChunkWriter::writeRaw(const void* bytes, uint32_t count) {
    if (uint64_t{m_length} + count > m_reserved ||
        m_chunk->offset + m_length + uint64_t{count} > m_chunk->arena->storageSize()) {
        throw std::length_error("a package image chunk writer wrote past what it reserved");
    }
    std::memcpy(m_base + m_length, bytes, count);
    m_length += count;
}

void ChunkWriter::writeU8(uint8_t v) {
    writeRaw(&v, 1);
}

void ChunkWriter::writeU16(uint16_t v) {
    uint16_t host = m_swap ? chunkSwap16(v) : v;
    writeRaw(&host, 2);
}

void ChunkWriter::writeU32(uint32_t v) {
    uint32_t host = m_swap ? chunkSwap32(v) : v;
    writeRaw(&host, 4);
}

void ChunkWriter::writeBytes(const uint8_t* bytes, uint32_t count) {
    if (count > 0) {
        writeRaw(bytes, count);
    }
}

void ChunkWriter::writeReference32(uint32_t kind, uint64_t value, uint32_t placeholder) {
    m_chunk->relocations.push_back({m_length, kind, value});
    writeRaw(&placeholder, 4);
}

void ChunkWriter::writeReference16(uint32_t kind, uint64_t value, uint16_t placeholder) {
    m_chunk->relocations.push_back({m_length, kind, value});
    writeRaw(&placeholder, 2);
}

void ChunkWriter::patchU8(uint32_t position, uint8_t v) {
    if (position >= m_reserved) {
        throw std::length_error("a package image chunk writer patched past what it reserved");
    }
    m_base[position] = v;
}

uint16_t ChunkWriter::readU16Host(uint32_t position) const {
    if (uint64_t{position} + 2 > m_reserved) {
        throw std::length_error("a package image chunk writer read past what it reserved");
    }
    uint16_t v;
    std::memcpy(&v, m_base + position, 2);
    return v;
}

namespace {

void layoutAppend(ChunkWriter& root, ImageChunk& chunk) {
    while (root.length() % 4 != 0) {
        root.writeU8(0);
    }
    chunk.finalOffset = static_cast<int32_t>(root.length());
    for (const ImageRelocation& r : chunk.relocations) {
        root.chunk()->relocations.push_back({r.position + root.length(), r.kind, r.value});
    }
    root.writeBytes(chunk.data(), chunk.size);
}

} // namespace

void layoutImage(ChunkPool& pool, ChunkWriter& rootWriter) {
    ImageChunk& root = *rootWriter.chunk();
    size_t total = 0;
    pool.forEachChunk([&](ImageChunk& chunk) {
        if (&chunk != &root) {
            total += (static_cast<size_t>(chunk.size) + 3) & ~size_t{3};
        }
    });
    rootWriter.reserve(uint64_t{total} + 4);
    root.finalOffset = 0;
    // Depth first, pre-order, with an explicit stack: a long chain of references must not exhaust the
    // call stack. Only the root's own relocations are walked, not the copies appended to its list.
    struct Frame {
        ImageChunk* chunk;
        size_t next;
        size_t count;
    };
    LinkVector<Frame> stack;
    stack.push_back({&root, 0, root.relocations.size()});
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.count) {
            stack.pop_back();
            continue;
        }
        const ImageRelocation r = frame.chunk->relocations[frame.next++];
        if (r.kind != kRelocChunk || r.chunk()->finalOffset != -1) {
            continue;
        }
        ImageChunk* target = r.chunk();
        layoutAppend(rootWriter, *target);
        stack.push_back({target, 0, target->relocations.size()});
    }
    resolveRelocations(
        root, [](uint32_t kind) { return kind == kRelocChunk; },
        [](const ImageRelocation& r, ChunkWriter&) { return static_cast<uint32_t>(r.chunk()->finalOffset); },
        4);
    // The size counts what layout appended.
    root.size = std::max(root.size, rootWriter.length());
}

void copyImageOut(LinkBytes& output, const ImageChunk& root) {
    const uint8_t* bytes = root.data();
    output.insert(output.end(), bytes, bytes + root.size);
}

uint32_t hashCombine(uint32_t seed, uint32_t v) {
    return seed ^ (v + 0x9E3779B9u + (seed << 6) + (seed >> 2));
}

uint32_t hashRelocation(const ImageRelocation& r) {
    // A pointer value folds its high half into the 32 bits the hash takes.
    uint32_t value = static_cast<uint32_t>(r.value ^ (r.value >> 32));
    return hashCombine(hashCombine(hashCombine(0, r.position), value), r.kind);
}

uint32_t hashChunk(const ImageChunk& c) {
    uint32_t seed = 0;
    const uint8_t* bytes = c.data();
    for (uint32_t i = 0; i < c.size; ++i) {
        seed = hashCombine(seed, bytes[i]);
    }
    uint32_t relocations = 0;
    for (const ImageRelocation& r : c.relocations) {
        relocations = hashCombine(relocations, hashRelocation(r));
    }
    return hashCombine(seed, relocations);
}

bool chunksEqual(const ImageChunk& a, const ImageChunk& b) {
    if (a.relocations.size() != b.relocations.size() || a.size != b.size) {
        return false;
    }
    for (size_t i = 0; i < a.relocations.size(); ++i) {
        const ImageRelocation& x = a.relocations[i];
        const ImageRelocation& y = b.relocations[i];
        if (x.position != y.position || x.value != y.value || x.kind != y.kind) {
            return false;
        }
    }
    return a.size == 0 || std::memcmp(a.data(), b.data(), a.size) == 0;
}

} // namespace vireo
