#pragma once
// Relocatable pieces of a package image. Every record the linker's back end writes (a node record, a
// program, a table, the header) goes into its own ImageChunk inside one growable ImageArena; records refer
// to each other through ImageRelocations instead of offsets. At the end the chunks the root reaches are
// laid out behind it depth first, their references patched, and the root's bytes are the image. Every 16-
// and 32-bit value a ChunkWriter writes is in the target's byte order (reference placeholders excepted).

#include "proctex/linker/LinkerTypes.h"

#include <cstdint>

namespace vireo {

// What a relocation's placeholder refers to.
inline constexpr uint32_t kRelocChunk = 0;           // u32: another chunk; becomes its final offset
inline constexpr uint32_t kRelocNodeIndex = 1;       // u32: a node index; becomes the node's final index
inline constexpr uint32_t kRelocParamSlot = 2;       // u16: an input id; the input's slot is added
inline constexpr uint32_t kRelocFirstLocalSlot = 3;  // u16: a number; first local region + number
inline constexpr uint32_t kRelocSecondLocalSlot = 4; // u16: second local region + number
inline constexpr uint32_t kRelocThirdLocalSlot = 5;  // u16: third local region (and scratch) + number
inline constexpr uint32_t kRelocJumpTarget = 6;      // u16: a jump's position; becomes instructions to skip
inline constexpr uint32_t kRelocSharedIndex = 7;     // u16: an image-input index; its number of first use

class ImageArena;
struct ImageChunk;

// The most bytes one chunk, and the whole image, can hold: final offsets are signed 32-bit.
inline constexpr uint64_t kChunkMaxBytes = 0x7FFFFFFFull;

struct ImageRelocation {
    uint32_t position = 0; // inside the chunk that holds it
    uint32_t kind = 0;
    uint64_t value = 0; // a chunk pointer for kRelocChunk, otherwise a number

    ImageChunk* chunk() const { return reinterpret_cast<ImageChunk*>(static_cast<uintptr_t>(value)); }
};

struct ImageChunk {
    int32_t ownerNode = -1;
    ImageArena* arena = nullptr; // null: the chunk refers to bytes outside the arena
    size_t offset = 0;           // in the arena storage
    const uint8_t* external = nullptr;
    uint32_t size = 0;
    uint32_t capacity = 0; // bytes reserved for the chunk in the arena: no writer writes past them
    LinkVector<ImageRelocation> relocations;
    ImageChunk* canonical = nullptr;
    int32_t finalOffset = -1;

    const uint8_t* data() const;
    void setExternal(const uint8_t* address, uint32_t bytes) {
        arena = nullptr;
        external = address;
        size = bytes;
    }
};

class ChunkWriter;

class ImageArena {
public:
    explicit ImageArena(bool bigEndian);
    ImageArena(const ImageArena&) = delete;
    ImageArena& operator=(const ImageArena&) = delete;

    void reserve(size_t n);
    void placeChunk(ImageChunk& chunk);
    bool bigEndian() const { return m_bigEndian; }
    uint8_t* storage() { return m_storage.data(); }
    size_t storageSize() const { return m_storage.size(); }
    size_t used() const { return m_used; }

private:
    friend class ChunkWriter;
    LinkBytes m_storage;
    size_t m_used = 0;
    bool m_bigEndian = false;
    ChunkWriter* m_openWriters = nullptr;
};

// Chunks in slabs that double in size; a chunk never moves and is freed only with the pool.
class ChunkPool {
public:
    explicit ChunkPool(size_t firstSlabSize);
    ImageChunk& newChunk();
    template <typename Fn> void forEachChunk(Fn&& fn) {
        for (LinkVector<ImageChunk>& slab : m_slabs) {
            for (ImageChunk& chunk : slab) {
                fn(chunk);
            }
        }
    }

private:
    LinkVector<LinkVector<ImageChunk>> m_slabs;
};

class ChunkWriter {
public:
    ChunkWriter() = default;
    ChunkWriter(const ChunkWriter&) = delete;
    ChunkWriter& operator=(const ChunkWriter&) = delete;
    ~ChunkWriter() { unlink(); }

    // Places the chunk at the arena's end and attaches to it.
    void open(ImageChunk& chunk, ImageArena& arena);
    // Attaches to a chunk already written, to patch it in place (set the length to the position first);
    // writes stay inside the chunk's size.
    void attach(ImageChunk& chunk);
    // Reserves room for n more bytes behind the write position; must be done before another writer is
    // opened on the same arena. A chunk past kChunkMaxBytes raises the container length error, which
    // abandons the link.
    void reserve(uint64_t n);
    void close();
    void detach() { unlink(); }

    void writeU8(uint8_t v);
    void writeU16(uint16_t v);
    void writeU32(uint32_t v);
    void writeFloat(float v) { writeU32(linkFloatToBits(v)); }
    void writeBytes(const uint8_t* bytes, uint32_t count);
    void writeReference32(uint32_t kind, uint64_t value, uint32_t placeholder);
    void writeReference16(uint32_t kind, uint64_t value, uint16_t placeholder);
    void writeChunkReference(ImageChunk* target) {
        writeReference32(kRelocChunk, reinterpret_cast<uintptr_t>(target), 0);
    }
    // Patches: writes at a position without moving the write position for later writes.
    void patchU8(uint32_t position, uint8_t v);
    uint16_t readU16Host(uint32_t position) const;

    ImageChunk* chunk() const { return m_chunk; }
    uint32_t length() const { return m_length; }
    void setLength(uint32_t length) { m_length = length; }
    bool swap() const { return m_swap; }
    uint8_t* base() const { return m_base; }

private:
    friend class ImageArena;
    void link();
    void unlink();
    void refreshBase();
    // Every write lands inside what the writer reserved (or, attached, inside the chunk), in every
    // build: a write past it raises the container length error instead of reaching the next chunk.
    void writeRaw(const void* bytes, uint32_t count);

    ImageChunk* m_chunk = nullptr;
    uint32_t m_length = 0;
    bool m_swap = false;
    uint8_t* m_base = nullptr;
    ChunkWriter* m_next = nullptr;
    ChunkWriter* m_previous = nullptr;
    bool m_linked = false;
    uint32_t m_reserved = 0;
};

// Lays out every chunk the root reaches behind it (depth first, pre-order, each 4-byte aligned), moves
// their relocations to the root and resolves the chunk references. The root writer stays open.
void layoutImage(ChunkPool& pool, ChunkWriter& rootWriter);

// Resolves the relocations of one kind in the writer's chunk: value(relocation, writer) gives the number
// written (width 2 or 4 bytes, image byte order); resolved entries leave the list.
template <typename KindTest, typename ValueFn>
void resolveRelocations(ImageChunk& chunk, KindTest&& kindTest, ValueFn&& value, uint32_t width) {
    ChunkWriter writer;
    writer.attach(chunk);
    LinkVector<ImageRelocation>& list = chunk.relocations;
    for (size_t i = 0; i < list.size();) {
        if (!kindTest(list[i].kind)) {
            ++i;
            continue;
        }
        writer.setLength(list[i].position);
        uint32_t v = value(list[i], writer);
        if (width == 2) {
            writer.writeU16(static_cast<uint16_t>(v));
        } else {
            writer.writeU32(v);
        }
        list[i] = list.back();
        list.pop_back();
    }
    writer.detach();
}

void copyImageOut(LinkBytes& output, const ImageChunk& root);

uint32_t hashCombine(uint32_t seed, uint32_t v);
uint32_t hashRelocation(const ImageRelocation& r);
uint32_t hashChunk(const ImageChunk& c);
bool chunksEqual(const ImageChunk& a, const ImageChunk& b);

} // namespace vireo
