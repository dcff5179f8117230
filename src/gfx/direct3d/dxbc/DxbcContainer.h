#pragma once
// The DXBC shader container: a header with a checksum, a table of chunk offsets and tagged chunks (tag,
// payload size, payload). Direct3D 11 takes shaders only in this form, and refuses a container whose
// checksum is wrong, so the checksum is bit-exact. Containers also arrive as stored program text, so every
// reader takes the byte size and refuses a chunk count, offset or size that does not fit in it.

#include "core/containers/DynamicArray.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

// "DXBC" as a little-endian word.
inline constexpr uint32_t kDxbcMagic = 0x43425844u;
inline constexpr uint32_t kDxbcVersion = 1;
// Header: magic, 16 checksum bytes, version, total size, chunk count; then the offset table.
inline constexpr uint32_t kDxbcHeaderBytes = 32;
inline constexpr uint32_t kDxbcChecksumOffset = 4;
inline constexpr uint32_t kDxbcChecksumBytes = 16;
// The checksum covers the bytes from the version field to the end.
inline constexpr uint32_t kDxbcChecksummedFrom = 20;
inline constexpr uint32_t kDxbcTotalSizeOffset = 24;
inline constexpr uint32_t kDxbcChunkCountOffset = 28;
// A chunk's tag and payload-size words.
inline constexpr uint32_t kDxbcChunkHeaderBytes = 8;

// Four characters as the little-endian tag word.
constexpr uint32_t makeDxbcTag(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
inline constexpr uint32_t kDxbcTagInputSignature = makeDxbcTag('I', 'S', 'G', 'N');
inline constexpr uint32_t kDxbcTagOutputSignature = makeDxbcTag('O', 'S', 'G', 'N');
inline constexpr uint32_t kDxbcTagShaderModel4 = makeDxbcTag('S', 'H', 'D', 'R');
inline constexpr uint32_t kDxbcTagShaderModel5 = makeDxbcTag('S', 'H', 'E', 'X');
inline constexpr uint32_t kDxbcTagLevel9 = makeDxbcTag('A', 'o', 'n', '9');

// Little-endian words of a byte buffer (no alignment assumed).
uint32_t readDxbcWord(const uint8_t* bytes);
void writeDxbcWord(uint8_t* bytes, uint32_t value);

// A chunk's payload size from its header (the tag word's address).
inline uint32_t getDxbcChunkPayloadSize(const uint8_t* chunk) {
    return readDxbcWord(chunk + 4);
}

// The container's checksum: MD5's state, block function and buffering with a final block of its own (the
// bit length first and 2L + 1 last). result receives the four state words, little-endian.
void computeDxbcChecksum(const uint8_t* data, size_t length, uint8_t result[kDxbcChecksumBytes]);

// Writes header, offset table and chunks (each tag, size and payload, contiguous) into destination, which
// holds at least totalSize = 32 + sum(payload + 12) bytes, then the checksum.
void writeDxbcContainer(uint32_t chunkCount, uint8_t* destination, const uint8_t* const* chunks,
                        uint32_t totalSize);
// The byte size of a container of these chunks.
uint32_t computeDxbcContainerSize(const uint8_t* const* chunks, uint32_t chunkCount);
// Sizes buffer to the container of the chunks and writes it there.
void buildDxbcContainer(const uint8_t* const* chunks, uint32_t chunkCount, DynamicArray<uint8_t>& buffer);

// Checks the container's structure against the size bytes present: the header fits, the total-size field
// is at most size, the offset table and every chunk (header and payload) lie within the total size. False,
// with a report, when one does not; false without one when the bytes do not start with the magic.
bool validateDxbcContainer(const uint8_t* container, size_t size);

// The first chunk with the tag in table order (the address of its tag word), or null when the container is
// not one (see validateDxbcContainer) or holds no such chunk.
const uint8_t* findDxbcChunk(const uint8_t* container, size_t size, uint32_t tag);

// A container split into its chunks; it views the container's bytes, which must outlive it.
class DxbcContainerReader {
public:
    // Null when validateDxbcContainer refuses the bytes (nothing kept).
    static DxbcContainerReader* create(const uint8_t* container, size_t size);
    // Frees the list and the reader; null is ignored.
    static void destroy(DxbcContainerReader* reader);

    uint32_t getChunkCount() const { return static_cast<uint32_t>(chunks.size()); }
    const uint8_t* getChunk(uint32_t index) const { return chunks[index]; }
    uint32_t getChunkTag(uint32_t index) const { return readDxbcWord(chunks[index]); }
    // -1 when no chunk has the tag.
    int32_t findChunkIndex(uint32_t tag) const;

    const uint8_t* container = nullptr;
    size_t containerSize = 0;
    // The chunk headers in table order.
    DynamicArray<const uint8_t*> chunks;

    DxbcContainerReader();
};

} // namespace vireo
