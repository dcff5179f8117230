// The DXBC container's writer, its structure check, the chunk look-up and the chunk reader.

#include "gfx/direct3d/dxbc/DxbcContainer.h"

#include "core/log/Log.h"
#include "core/memory/MemoryLabel.h"

#include <cstring>

namespace vireo {
namespace {

// What each chunk adds to a container: its header and its word of the offset table.
constexpr uint32_t kDxbcPerChunkOverhead = kDxbcChunkHeaderBytes + 4;

void containerReport(const char* message) {
    VIREO_REPORT_ERROR(message);
}

// The declared total size when it fits the bytes present; 0 (with a report) otherwise.
uint32_t containerCheckedTotalSize(const uint8_t* container, size_t size) {
    // The field lies at bytes 24 to 27, so the caller has to make sure first that a whole header
    // is present.
    const uint32_t total = readDxbcWord(container + kDxbcTotalSizeOffset);
    if (total < kDxbcHeaderBytes || total > size) {
        containerReport("The shader container's total size does not fit the bytes present; it is refused");
        return 0;
    }
    return total;
}

bool containerCheckChunks(const uint8_t* container, uint32_t total) {
    const uint32_t count = readDxbcWord(container + kDxbcChunkCountOffset);
    // Dividing instead of multiplying keeps a huge count from wrapping, and it bounds 4 * count
    // below. Each chunk needs at least 12 bytes, so a total of 56 allows (56 - 32) / 12 = 2
    // chunks.
    if (count > (total - kDxbcHeaderBytes) / kDxbcPerChunkOverhead) {
        containerReport("The shader container's chunk count does not fit its size; it is refused");
        return false;
    }
    const uint32_t tableEnd = kDxbcHeaderBytes + 4 * count;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t offset = readDxbcWord(container + kDxbcHeaderBytes + 4 * i);
        // The middle test has to precede the subtraction, which would wrap for an offset beyond
        // total. Eight bytes must remain, or the size word read next would lie outside the
        // container.
        if (offset < tableEnd || offset > total || total - offset < kDxbcChunkHeaderBytes) {
            containerReport("A chunk offset of the shader container lies outside it; it is refused");
            return false;
        }
        const uint32_t payload = getDxbcChunkPayloadSize(container + offset);
        // The payload is compared with the room left, as adding it to the offset could wrap past
        // 2^32.
        if (payload > total - offset - kDxbcChunkHeaderBytes) {
            containerReport("A chunk of the shader container runs past its end; it is refused");
            return false;
        }
    }
    return true;
}

} // namespace

uint32_t readDxbcWord(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

void writeDxbcWord(uint8_t* bytes, uint32_t value) {
    bytes[0] = static_cast<uint8_t>(value);
    bytes[1] = static_cast<uint8_t>(value >> 8);
    bytes[2] = static_cast<uint8_t>(value >> 16);
    bytes[3] = static_cast<uint8_t>(value >> 24);
}

// Each source chunk brings its own tag and size words, so it is copied whole. Payloads of 8 and 20
// bytes give a total of 84: the table takes bytes 32 to 39, the chunks start at 40 and 56, and the
// last one ends at 84. totalSize is taken as given and has to equal computeDxbcContainerSize for
// the same chunks.
void writeDxbcContainer(uint32_t chunkCount, uint8_t* destination, const uint8_t* const* chunks,
                        uint32_t totalSize) {
    writeDxbcWord(destination, kDxbcMagic);
    std::memset(destination + kDxbcChecksumOffset, 0, kDxbcChecksumBytes);
    writeDxbcWord(destination + kDxbcChecksummedFrom, kDxbcVersion);
    writeDxbcWord(destination + kDxbcTotalSizeOffset, totalSize);
    writeDxbcWord(destination + kDxbcChunkCountOffset, chunkCount);
    uint32_t offset = kDxbcHeaderBytes + 4 * chunkCount;
    for (uint32_t i = 0; i < chunkCount; ++i) {
        writeDxbcWord(destination + kDxbcHeaderBytes + 4 * i, offset);
        const uint32_t chunkBytes = getDxbcChunkPayloadSize(chunks[i]) + kDxbcChunkHeaderBytes;
        std::memcpy(destination + offset, chunks[i], chunkBytes);
        offset += chunkBytes;
    }
    // Has to come last, since the range covers the version, the sizes, the table and the chunks;
    // the checksum field itself lies before byte 20 and is left out.
    computeDxbcChecksum(destination + kDxbcChecksummedFrom, totalSize - kDxbcChecksummedFrom,
                        destination + kDxbcChecksumOffset);
}

uint32_t computeDxbcContainerSize(const uint8_t* const* chunks, uint32_t chunkCount) {
    uint32_t total = kDxbcHeaderBytes;
    for (uint32_t i = 0; i < chunkCount; ++i) {
        total += getDxbcChunkPayloadSize(chunks[i]) + kDxbcPerChunkOverhead;
    }
    return total;
}

void buildDxbcContainer(const uint8_t* const* chunks, uint32_t chunkCount, DynamicArray<uint8_t>& buffer) {
    const uint32_t total = computeDxbcContainerSize(chunks, chunkCount);
    // The bytes may start uninitialised because the header, the table and the contiguous chunks
    // together fill all of total.
    buffer.resizeUninitialized(total, true);
    writeDxbcContainer(chunkCount, buffer.data(), chunks, total);
}

bool validateDxbcContainer(const uint8_t* container, size_t size) {
    // The size test guards the four bytes of the magic before they are read.
    if (container == nullptr || size < 4 || readDxbcWord(container) != kDxbcMagic) {
        return false;
    }
    if (size < kDxbcHeaderBytes) {
        containerReport("The shader container is shorter than its header; it is refused");
        return false;
    }
    const uint32_t total = containerCheckedTotalSize(container, size);
    return total != 0 && containerCheckChunks(container, total);
}

const uint8_t* findDxbcChunk(const uint8_t* container, size_t size, uint32_t tag) {
    // The offsets followed below are bounds-checked here, so this has to precede the walk. It is
    // repeated on each call, whereas a DxbcContainerReader checks once in create.
    if (!validateDxbcContainer(container, size)) {
        return nullptr;
    }
    const uint32_t count = readDxbcWord(container + kDxbcChunkCountOffset);
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* chunk = container + readDxbcWord(container + kDxbcHeaderBytes + 4 * i);
        if (readDxbcWord(chunk) == tag) {
            return chunk;
        }
    }
    return nullptr;
}

DxbcContainerReader::DxbcContainerReader() : chunks(kMemLabelScriptHandlers) {}

DxbcContainerReader* DxbcContainerReader::create(const uint8_t* container, size_t size) {
    if (!validateDxbcContainer(container, size)) {
        return nullptr;
    }
    DxbcContainerReader* reader = VIREO_NEW(DxbcContainerReader, kMemLabelScriptHandlers);
    reader->container = container;
    // Taken from the container's own field instead of the size argument, so bytes that follow the
    // container are not counted.
    reader->containerSize = readDxbcWord(container + kDxbcTotalSizeOffset);
    const uint32_t count = readDxbcWord(container + kDxbcChunkCountOffset);
    reader->chunks.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        reader->chunks.pushBack(container + readDxbcWord(container + kDxbcHeaderBytes + 4 * i));
    }
    return reader;
}

void DxbcContainerReader::destroy(DxbcContainerReader* reader) {
    if (reader != nullptr) {
        VIREO_DELETE(reader, kMemLabelScriptHandlers);
    }
}

// Searches in table order, so among chunks with the same tag the lowest index is returned, the
// same chunk findDxbcChunk gives.
int32_t DxbcContainerReader::findChunkIndex(uint32_t tag) const {
    for (uint32_t i = 0; i < getChunkCount(); ++i) {
        if (getChunkTag(i) == tag) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

} // namespace vireo
