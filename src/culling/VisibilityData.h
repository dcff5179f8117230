#pragma once
// VisibilityData: the block of precomputed visibility data a scene carries, read in place as 32-bit words.
// Every section is reached through a byte offset in the header, counted from the block's first byte (0: the
// section is absent). This file holds the container: loading from bytes into a 16-byte aligned allocation,
// bringing the byte order to the machine's, the checks, release, size and the header accessors.
//
// The header's words are listed below (byte offsets); the sections they point to are decoded by the parts
// of the runtime that walk them (VisibilityLayout.h names their records).

#include <cstddef>
#include <cstdint>

namespace vireo {

inline constexpr uint32_t kVisibilityDataMagic = 0xD600u;
inline constexpr uint32_t kVisibilityDataVersion = 18u;
// The whole first word of an emptied block.
inline constexpr uint32_t kVisibilityDataDeadMarker = 0xBAADC0DEu;

// The result of the checks.
enum VisibilityDataStatus : int32_t {
    kVisibilityDataOk = 0,
    kVisibilityDataMissing = 1,
    kVisibilityDataBadMagic = 2,
    kVisibilityDataTooOld = 3,
    kVisibilityDataTooNew = 4,
    kVisibilityDataSwapped = 5,
    kVisibilityDataMisaligned = 6,
};

// Header offsets.
inline constexpr uint32_t kVisibilityHeaderTotalSize = 0x08;
inline constexpr uint32_t kVisibilityHeaderBaseDistance = 0x0c;
inline constexpr uint32_t kVisibilityHeaderBoundsMin = 0x14;
inline constexpr uint32_t kVisibilityHeaderBoundsMax = 0x20;
inline constexpr uint32_t kVisibilityHeaderTopTree = 0x2c;
inline constexpr uint32_t kVisibilityHeaderTopTreeKinds = 0x30;
// The offset of the top tree's split array (every node has a stored split; 0: all split at the midpoint).
inline constexpr uint32_t kVisibilityHeaderTopTreeSplits = 0x3c;
inline constexpr uint32_t kVisibilityHeaderObjectCount = 0x40;
inline constexpr uint32_t kVisibilityHeaderObjectBoxes = 0x44;
inline constexpr uint32_t kVisibilityHeaderObjectRanges = 0x48;
inline constexpr uint32_t kVisibilityHeaderObjectsUnmapped = 0x4c;
inline constexpr uint32_t kVisibilityHeaderObjectSlots = 0x50;
inline constexpr uint32_t kVisibilityHeaderRunWidths = 0x54;
inline constexpr uint32_t kVisibilityHeaderObjectRuns = 0x58;
inline constexpr uint32_t kVisibilityHeaderObjectRunCount = 0x5c;
inline constexpr uint32_t kVisibilityHeaderAreaRuns = 0x60;
inline constexpr uint32_t kVisibilityHeaderAreaRunCount = 0x64;
inline constexpr uint32_t kVisibilityHeaderPortalCount = 0x68;
inline constexpr uint32_t kVisibilityHeaderPortalSlots = 0x6c;
inline constexpr uint32_t kVisibilityHeaderPolygons = 0x70;
inline constexpr uint32_t kVisibilityHeaderGates = 0x78;
inline constexpr uint32_t kVisibilityHeaderAreaCount = 0x7c;
inline constexpr uint32_t kVisibilityHeaderAreas = 0x80;
inline constexpr uint32_t kVisibilityHeaderAreaPortals = 0x84;
inline constexpr uint32_t kVisibilityHeaderFirstCells = 0x88;
inline constexpr uint32_t kVisibilityHeaderZoneSlotCount = 0x90;
inline constexpr uint32_t kVisibilityHeaderZonePathWidth = 0x94;
inline constexpr uint32_t kVisibilityHeaderZonePaths = 0x98;
inline constexpr uint32_t kVisibilityHeaderNodeReach = 0x9c;
inline constexpr uint32_t kVisibilityHeaderZoneTable = 0xa0;
inline constexpr uint32_t kVisibilityHeaderTileAreaBases = 0xb4;
inline constexpr uint32_t kVisibilityHeaderTileRemapStarts = 0xb8;
// The smallest block that holds every header word above.
inline constexpr uint32_t kVisibilityHeaderBytes = 0xbc;

// The 32-bit words of a bitset of one bit per counted thing; counted in 64 bits, so that a count near 2^32
// from a stored block gives its true 2^27 words rather than wrapping to none.
inline uint32_t visibilityBitsetWords(uint32_t bits) {
    return static_cast<uint32_t>((uint64_t{bits} + 31u) >> 5);
}

// The block itself; only ever used through a pointer to its first word.
struct VisibilityData {
    // The word at a byte offset (the offset must lie inside the block).
    uint32_t word(uint32_t offset) const;
    float floatAt(uint32_t offset) const;
    const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(this); }
    // A pointer to the section at the offset a header word holds; null when that word is 0.
    const void* section(uint32_t headerOffset) const;

    uint32_t objectCount() const { return word(kVisibilityHeaderObjectCount); }
    // -1 when the word at 0x4c is non-zero; otherwise entry index of the object slot table.
    int32_t objectSlot(uint32_t index) const;
    uint32_t portalCount() const { return word(kVisibilityHeaderPortalCount); }
    // The bytes of a bitset with one bit per portal, in whole 32-bit words.
    uint32_t portalMaskBytes() const { return visibilityBitsetWords(portalCount()) * 4u; }
    // Entry index of the portal slot table.
    int32_t portalSlot(uint32_t index) const;
};

// 0, 2, 3, 4 or 5 for a first word.
VisibilityDataStatus classifyVisibilityHeaderWord(uint32_t word);
// 1 for null; the classification of the first word; 6 for a version-18 block off a 16-byte boundary.
VisibilityDataStatus checkVisibilityData(const VisibilityData* block);
// The word at 0x08; 0 for a dead-marked block.
uint32_t visibilityDataSize(const VisibilityData* block);
// Reverses the bytes of each whole word; trailing bytes stay.
void swapVisibilityDataWords(void* bytes, size_t byteCount);
// Brings a block to native order and accepts it (the block) or refuses it (null).
VisibilityData* prepareVisibilityData(VisibilityData* block, size_t byteCount);

// The loader's source of bytes.
class ByteReader {
public:
    virtual ~ByteReader() = default;
    // Copies up to count bytes to destination (skips them when it is null); the number delivered.
    virtual size_t read(void* destination, size_t count) = 0;
    // The bytes the reader can still deliver: the loader refuses a block that claims more before it
    // allocates for it.
    virtual size_t available() const = 0;
};

// A ByteReader over a byte range: a read cursor and the bytes remaining.
class MemoryByteReader final : public ByteReader {
public:
    MemoryByteReader(const void* bytes, size_t byteCount)
        : m_cursor(static_cast<const uint8_t*>(bytes)), m_remaining(bytes != nullptr ? byteCount : 0) {}
    // min(count, remaining) bytes, copied or skipped; the cursor moves past them.
    size_t read(void* destination, size_t count) override;
    size_t available() const override { return m_remaining; }

private:
    const uint8_t* m_cursor;
    size_t m_remaining;
};

// Where a loaded block's allocation comes from when the caller supplies it.
class VisibilityAllocator {
public:
    virtual ~VisibilityAllocator() = default;
    // A block of size bytes (the loader passes flags 0), or null.
    virtual void* allocate(size_t size, uint32_t flags) = 0;
    virtual void release(void* block) = 0;
};

// A fresh 16-byte aligned block in native order read from the reader, placed in an allocation from the
// allocator (null: the engine's heap); null for a short read, no magic, a block that claims more bytes
// than the reader holds, a refused block or no memory, leaving no allocation behind. Nothing is reported
// here, the caller reports.
VisibilityData* loadVisibilityData(ByteReader& reader, VisibilityAllocator* allocator);
// loadVisibilityData over a MemoryByteReader of the bytes.
VisibilityData* loadVisibilityDataFromMemory(const void* bytes, size_t byteCount,
                                             VisibilityAllocator* allocator = nullptr);
// Frees a block loaded with the same allocator (null: the engine's heap); nothing for a null block.
void releaseVisibilityData(VisibilityData* block, VisibilityAllocator* allocator = nullptr);

} // namespace vireo
