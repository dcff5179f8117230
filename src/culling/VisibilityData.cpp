/*
 * Loads a packed visibility block from a byte reader into a 16-byte aligned allocation and answers
 * reads by byte offset. Loading takes three header words first, to judge the format and learn the
 * size, then the rest, after which prepareVisibilityData turns a block of the other byte order
 * around in place. The distance back to the allocation's start is stored just ahead of the block,
 * and releaseVisibilityData depends on it.
 */
#include "culling/VisibilityData.h"

#include "core/memory/MemoryManager.h"

#include <cstring>

namespace vireo {

namespace {

// The allocation a block lives in holds up to 20 bytes ahead of it.
inline constexpr size_t kVisibilityDataLeadBytes = 20;
inline constexpr MemoryLabel kMemLabelVisibilityData = 58;

uint32_t visibilityByteSwap(uint32_t value) {
    return __builtin_bswap32(value);
}

uint32_t visibilityReadWord(const void* at) {
    uint32_t value;
    std::memcpy(&value, at, sizeof(value));
    return value;
}

// The allocation a block lives in: its start lies the word ahead of the block back from it.
void* visibilityAllocationOf(VisibilityData* block) {
    auto* bytes = reinterpret_cast<uint8_t*>(block);
    return bytes - visibilityReadWord(bytes - 4);
}

void* visibilityAllocate(size_t size, VisibilityAllocator* allocator) {
    if (allocator != nullptr) {
        return allocator->allocate(size, 0);
    }
    return allocateLabeled(size, 16, kMemLabelVisibilityData, kAllocMayFail, __FILE__, __LINE__);
}

void visibilityRelease(void* allocation, VisibilityAllocator* allocator) {
    if (allocator != nullptr) {
        allocator->release(allocation);
    } else {
        freeLabeled(allocation, kMemLabelVisibilityData);
    }
}

} // namespace

// The object is a view onto the block's first byte: offsets count bytes from it, and the copy
// works at any alignment.
uint32_t VisibilityData::word(uint32_t offset) const {
    return visibilityReadWord(reinterpret_cast<const uint8_t*>(this) + offset);
}

float VisibilityData::floatAt(uint32_t offset) const {
    float value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(this) + offset, sizeof(value));
    return value;
}

// Offset 0 would be the header itself, so it serves as the mark of an absent section.
const void* VisibilityData::section(uint32_t headerOffset) const {
    const uint32_t offset = word(headerOffset);
    return offset == 0 ? nullptr : reinterpret_cast<const uint8_t*>(this) + offset;
}

int32_t VisibilityData::objectSlot(uint32_t index) const {
    if (word(kVisibilityHeaderObjectsUnmapped) != 0) {
        return -1;
    }
    // Two reads: the header gives the table's offset, the table gives the slot. With the table at
    // 256, index 3 reads the word at 268.
    return static_cast<int32_t>(word(word(kVisibilityHeaderObjectSlots) + index * 4u));
}

int32_t VisibilityData::portalSlot(uint32_t index) const {
    return static_cast<int32_t>(word(word(kVisibilityHeaderPortalSlots) + index * 4u));
}

// The magic fills the high half and the version the low half. In the other byte order the magic
// lands in the low half with its two bytes exchanged, so they are put back before comparing. The
// version of such a header is not judged here.
VisibilityDataStatus classifyVisibilityHeaderWord(uint32_t word) {
    if ((word >> 16) == kVisibilityDataMagic) {
        const uint32_t version = word & 0xFFFFu;
        if (version > kVisibilityDataVersion) {
            return kVisibilityDataTooNew;
        }
        return version < kVisibilityDataVersion ? kVisibilityDataTooOld : kVisibilityDataOk;
    }
    const uint32_t low = word & 0xFFFFu;
    const uint32_t exchanged = ((low & 0xFFu) << 8) | (low >> 8);
    return exchanged == kVisibilityDataMagic ? kVisibilityDataSwapped : kVisibilityDataBadMagic;
}

VisibilityDataStatus checkVisibilityData(const VisibilityData* block) {
    if (block == nullptr) {
        return kVisibilityDataMissing;
    }
    const VisibilityDataStatus status = classifyVisibilityHeaderWord(block->word(0));
    // Alignment is judged only for a header that is otherwise good, so any other status takes
    // precedence over it.
    if (status == kVisibilityDataOk && (reinterpret_cast<uintptr_t>(block) & 15u) != 0) {
        return kVisibilityDataMisaligned;
    }
    return status;
}

uint32_t visibilityDataSize(const VisibilityData* block) {
    if (block == nullptr || block->word(0) == kVisibilityDataDeadMarker) {
        return 0;
    }
    return block->word(kVisibilityHeaderTotalSize);
}

void swapVisibilityDataWords(void* bytes, size_t byteCount) {
    auto* at = static_cast<uint8_t*>(bytes);
    // One to three bytes at the end stay untouched: 10 bytes swap as two words.
    for (size_t i = 0; i + 4 <= byteCount; i += 4) {
        const uint32_t swapped = visibilityByteSwap(visibilityReadWord(at + i));
        std::memcpy(at + i, &swapped, sizeof(swapped));
    }
}

VisibilityData* prepareVisibilityData(VisibilityData* block, size_t byteCount) {
    // Swapping brings the header into native order too, so a second call finds nothing to swap.
    if (checkVisibilityData(block) == kVisibilityDataSwapped) {
        swapVisibilityDataWords(block, byteCount & ~size_t{3});
    }
    const uint32_t first = block->word(0);
    const uint32_t version = first & 0xFFFFu;
    // The dead marker and versions up to 1 pass without a size check; any other block may not
    // claim more bytes than were given.
    if (first == kVisibilityDataDeadMarker || version <= 1 ||
        block->word(kVisibilityHeaderTotalSize) <= byteCount) {
        return block;
    }
    return nullptr;
}

size_t MemoryByteReader::read(void* destination, size_t count) {
    const size_t delivered = count < m_remaining ? count : m_remaining;
    // A null destination skips the bytes: the cursor still moves on.
    if (destination != nullptr && delivered > 0) {
        std::memcpy(destination, m_cursor, delivered);
    }
    m_cursor += delivered;
    m_remaining -= delivered;
    return delivered;
}

VisibilityData* loadVisibilityData(ByteReader& reader, VisibilityAllocator* allocator) {
    uint32_t header[3];
    if (reader.read(header, sizeof(header)) != sizeof(header)) {
        return nullptr;
    }
    // Only this copy of the size gets swapped. The header stays as read, because
    // prepareVisibilityData recognises the byte order from it and then swaps the whole block once.
    uint32_t size = header[2];
    if ((header[0] >> 16) != kVisibilityDataMagic) {
        if (classifyVisibilityHeaderWord(header[0]) != kVisibilityDataSwapped) {
            return nullptr;
        }
        size = visibilityByteSwap(size);
    }
    // A size below the three header words cannot be a block, and one beyond what the reader holds would
    // only be allocated to fail the read.
    if (size < sizeof(header) || size - sizeof(header) > reader.available()) {
        return nullptr;
    }
    auto* allocation = static_cast<uint8_t*>(visibilityAllocate(size + kVisibilityDataLeadBytes, allocator));
    if (allocation == nullptr) {
        return nullptr;
    }
    // Adding 20 and rounding down leaves 5 to 20 bytes ahead of the block, always room for the
    // 4-byte distance. An allocation at 0x1008 goes to 0x101C, then 0x1010, and the distance is 8.
    uint8_t* start = reinterpret_cast<uint8_t*>(
        (reinterpret_cast<uintptr_t>(allocation) + kVisibilityDataLeadBytes) & ~uintptr_t{15});
    const uint32_t back = static_cast<uint32_t>(start - allocation);
    std::memcpy(start - 4, &back, sizeof(back));
    std::memcpy(start, header, sizeof(header));
    auto* block = reinterpret_cast<VisibilityData*>(start);
    if (reader.read(start + sizeof(header), size - sizeof(header)) != size - sizeof(header) ||
        prepareVisibilityData(block, size) == nullptr) {
        // The allocation is what goes back, not the aligned start inside it.
        visibilityRelease(allocation, allocator);
        return nullptr;
    }
    return block;
}

VisibilityData* loadVisibilityDataFromMemory(const void* bytes, size_t byteCount,
                                             VisibilityAllocator* allocator) {
    // The bytes are copied into the new block, so the caller's buffer is not needed afterwards.
    MemoryByteReader reader(bytes, byteCount);
    return loadVisibilityData(reader, allocator);
}

// The block must come from loadVisibilityData, since the word ahead of it is read, and the
// allocator must be the one used to load it. Null is ignored.
void releaseVisibilityData(VisibilityData* block, VisibilityAllocator* allocator) {
    if (block != nullptr) {
        visibilityRelease(visibilityAllocationOf(block), allocator);
    }
}

} // namespace vireo
