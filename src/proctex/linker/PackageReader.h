#pragma once
// The container of a stored procedural texture package as the linker reads it: a 28-byte header with
// optional words, then a chain of blocks, each a table of entries and a payload. Entries of kind 1 are pieces
// of 512 KiB of the package's shared data (the document), entries of kind 2 are graphs. Everything is
// little-endian. The reader checks the header and walks the chain once on construction; a block, table or
// entry that points outside the package bytes refuses the container (message 1001) instead of being read.

#include "proctex/linker/LinkerTypes.h"

#include <algorithm>
#include <cstdint>
#include <memory>

namespace vireo {

inline constexpr uint32_t kPackageHeaderSize = 28;
inline constexpr uint32_t kPackagePieceSize = 524288;

inline constexpr uint32_t kPackageEntryIgnored = 0;
inline constexpr uint32_t kPackageEntryDataPiece = 1;
inline constexpr uint32_t kPackageEntryGraph = 2;
inline constexpr uint32_t kPackageEntryUnused = 3;

// Header flag bits.
inline constexpr uint32_t kPackageFlagWordA = 1u << 0;
inline constexpr uint32_t kPackageFlagWordB = 1u << 1;
inline constexpr uint32_t kPackageFlagExtraCount = 1u << 6;
// Block word bits.
inline constexpr uint32_t kPackageBlockLast = 1u << 16;

struct PackageEntry {
    uint32_t kind = 0;   // 1 data piece, 2 graph, 3 unused; anything else 0
    uint32_t info = 0;   // the entry info with its low 8 bits cleared
    uint32_t offset = 0; // from the start of the payload
    uint32_t size = 0;   // unknown (0) for the last entry of an encoded block

    // The index of a data piece: where it belongs in the document, in 512 KiB units.
    uint32_t pieceIndex() const { return (info >> 8) & 0x1FFFu; }
};

struct PackageBlock {
    bool plain = false;
    uint32_t payloadSize = 0;
    bool last = false;
    const uint8_t* payload = nullptr;
    LinkVector<PackageEntry> entries;

    // The bytes of an entry: in place for a plain block, null for an encoded one.
    const uint8_t* entryData(const PackageEntry& entry) const {
        return plain ? payload + entry.offset : nullptr;
    }
};

class PackageReader {
public:
    PackageReader(LinkEnvironment& environment, const uint8_t* container, uint32_t length);

    bool ok() const { return m_ok; }
    uint32_t packageValue() const { return m_packageValue; }
    const LinkVector<PackageBlock>& blocks() const { return m_blocks; }
    uint32_t length() const { return m_length; }
    uint32_t wordA() const { return m_wordA; }
    uint32_t wordB() const { return m_wordB; }
    const LinkVector<uint32_t>& nWords() const { return m_nWords; }
    uint32_t extraCount() const { return m_extraCount; }
    uint32_t extraPosition() const { return m_extraPosition; }

private:
    bool readHeader();
    bool readBlocks(uint32_t firstBlockOffset);
    bool refuse(int32_t code, const char* text);

    LinkEnvironment& m_environment;
    bool m_ok = false;
    uint32_t m_length = 0;
    const uint8_t* m_container = nullptr;
    uint32_t m_wordA = 0;
    uint32_t m_wordB = 0xFFFFFFFFu;
    LinkVector<uint32_t> m_nWords;
    uint32_t m_extraPosition = 0;
    uint32_t m_extraCount = 0;
    uint32_t m_packageValue = 0;
    LinkVector<PackageBlock> m_blocks;
};

// The largest document: its offsets are 32-bit.
inline constexpr uint64_t kPackageDocumentMaxBytes = 0x100000000ull;
// What the embedded data of one document's nodes (tables, key lists, blobs, bitmaps) may read in all: this
// many times the bytes its pieces hold, and at least the floor. A document's gaps read as zeros, so
// without it a small package could make its nodes read, copy and convert gigabytes of them.
inline constexpr uint64_t kDocumentEmbeddedReadFactor = 8;
inline constexpr uint64_t kDocumentEmbeddedReadFloor = 1ull << 20;

// The data the graphs of one package share: a single piece of index 0 is used in place, otherwise the
// pieces are assembled into a buffer (gaps read as zeros). Shared by every graph of the package.
//
// A document may be far larger than its package (a small piece of index 8191 lies near 4 GiB): the buffer
// is address space made usable whole, whose pages take memory only where a piece is copied, so the memory a
// package costs stays a multiple of its own size.
class PackageDocument {
public:
    PackageDocument() = default;
    PackageDocument(const PackageDocument&) = delete;
    PackageDocument& operator=(const PackageDocument&) = delete;
    ~PackageDocument();

    // Null, with message 1001, when a piece would end past kPackageDocumentMaxBytes or the buffer's address
    // space cannot be had.
    static std::shared_ptr<PackageDocument> assemble(LinkEnvironment& environment,
                                                     const PackageReader& reader);

    const uint8_t* data() const { return m_data; }
    uint64_t size() const { return m_size; }
    // The bytes the pieces hold (the document without its gaps).
    uint64_t presentBytes() const { return m_present; }
    // Counts an embedded read of the given size; false when it would pass the document's budget (see
    // kDocumentEmbeddedReadFactor).
    bool takeEmbeddedRead(uint64_t bytes) const {
        const uint64_t budget = std::max(kDocumentEmbeddedReadFloor, kDocumentEmbeddedReadFactor * m_present);
        if (bytes > budget - m_embeddedRead) {
            return false;
        }
        m_embeddedRead += bytes;
        return true;
    }
    // True when [offset, offset + bytes) lies inside the document.
    bool contains(uint64_t offset, uint64_t bytes) const {
        return offset <= m_size && bytes <= m_size - offset;
    }

private:
    bool reserveBuffer(uint64_t size);

    const uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_present = 0;
    mutable uint64_t m_embeddedRead = 0; // by takeEmbeddedRead, never past the budget
    uint8_t* m_buffer = nullptr;         // the assembled pieces, m_size bytes usable
};

} // namespace vireo
