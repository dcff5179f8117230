// The container reader: header checks, the walk over the block chain and the assembly of the document.
#include "proctex/linker/PackageReader.h"

#include "core/memory/MemoryManager.h"

#include <algorithm>

namespace vireo {
namespace {

// Takes a package container apart and builds the flat document its graphs refer to. The
// PackageReader constructor checks the header and walks the block chain only if that passed.
// Blocks hold pointers into the container, not copies, so the bytes must outlive the reader.
// PackageDocument::assemble then places the data pieces of plain blocks at multiples of the piece
// size, or borrows the container's bytes when a lone piece of index 0 makes up the document.
constexpr uint8_t kPackageMagic[4] = {'Z', 'E', 'K', 'T'};
constexpr uint32_t kPackageOffsetVersion = 4;
constexpr uint32_t kPackageOffsetValue = 12;
constexpr uint32_t kPackageOffsetDeclaredSize = 16;
constexpr uint32_t kPackageOffsetFirstBlock = 20;
constexpr uint32_t kPackageOffsetFlags = 24;
constexpr uint32_t kPackageBlockHeaderSize = 8;
constexpr uint32_t kPackageEntrySize = 8;

} // namespace

PackageReader::PackageReader(LinkEnvironment& environment, const uint8_t* container, uint32_t length)
    : m_environment(environment), m_length(length), m_container(container) {
    if (readHeader()) {
        m_ok = readBlocks(linkReadU32(m_container + kPackageOffsetFirstBlock));
    }
}

// Returns false so that a check can report and fail in one statement.
bool PackageReader::refuse(int32_t code, const char* text) {
    m_environment.report(kLinkLevelError, code, text);
    return false;
}

bool PackageReader::readHeader() {
    // Every field of the header is read from the bytes given, so an empty package is as short as any.
    if (m_container == nullptr || m_length < kPackageHeaderSize) {
        return refuse(kLinkMessageShortData, "package data is shorter than its header");
    }
    // Bytes beyond the declared size are accepted, and the later bounds use the given length, not
    // the declared one.
    if (m_length < linkReadU32(m_container + kPackageOffsetDeclaredSize)) {
        return refuse(kLinkMessageShortData, "package data is shorter than its declared size");
    }
    if (std::memcmp(m_container, kPackageMagic, 4) != 0) {
        return refuse(kLinkMessageNoMagic, "package data does not start with the package magic");
    }
    // The major version is the high half of the word; 0, 2 and 3 pass.
    uint32_t major = linkReadU32(m_container + kPackageOffsetVersion) >> 16;
    if (major > 3) {
        return refuse(kLinkMessageBadVersion, "package version is newer than this linker reads");
    }
    if (major == 1) {
        return refuse(kLinkMessageBadVersion, "package version 1 is not supported");
    }
    m_packageValue = linkReadU32(m_container + kPackageOffsetValue);
    uint32_t flags = linkReadU32(m_container + kPackageOffsetFlags);
    uint32_t position = kPackageHeaderSize;
    auto readOptional = [&](uint32_t& word) {
        // position starts at the header size, which m_length was checked to cover, and moves only
        // after this test, so the subtraction cannot wrap.
        if (m_length - position < 4) {
            return false;
        }
        word = linkReadU32(m_container + position);
        position += 4;
        return true;
    };
    bool fits = true;
    // The optional words have no offsets of their own: each one present shifts those after it, so
    // they must be read in this order. After the first that does not fit, the remaining reads are
    // skipped.
    if ((flags & kPackageFlagWordA) != 0) {
        fits = fits && readOptional(m_wordA);
    }
    if ((flags & kPackageFlagWordB) != 0) {
        fits = fits && readOptional(m_wordB);
    }
    // Bits 3 to 6 hold a count of 0 to 15; flags of 0x28 announce five words.
    uint32_t n = (flags >> 3) & 0xFu;
    for (uint32_t i = 0; fits && i < n; ++i) {
        uint32_t word = 0;
        fits = readOptional(word);
        m_nWords.push_back(word);
    }
    if (fits && (flags & kPackageFlagExtraCount) != 0) {
        fits = readOptional(m_extraCount);
        if (fits && m_extraCount != 0) {
            m_extraPosition = position;
        }
    }
    if (!fits) {
        return refuse(kLinkMessageShortData, "package header words run past the package data");
    }
    return true;
}

bool PackageReader::readBlocks(uint32_t firstBlockOffset) {
    uint64_t position = firstBlockOffset;
    // A size below 8 is refused further down, so each turn moves forward and the walk must end. A
    // first block offset equal to the length gives a package with no blocks.
    while (position != m_length) {
        // The chain ends at the last-block bit or at the end of the data, whichever comes first.
        if (position > m_length || m_length - position < kPackageBlockHeaderSize) {
            return refuse(kLinkMessageShortData, "package block lies outside the package data");
        }
        const uint8_t* start = m_container + position;
        uint32_t size = linkReadU32(start);
        uint32_t word = linkReadU32(start + 4);
        uint32_t count = word & 0xFFFFu;
        // Three entries put the table's end at 8 + 24 = 32, so a block of 100 bytes has a payload
        // of 68.
        uint64_t tableEnd = kPackageBlockHeaderSize + static_cast<uint64_t>(kPackageEntrySize) * count;
        if (size < tableEnd) {
            return refuse(kLinkMessageShortData, "package block is smaller than its entry table");
        }
        if (size > m_length - position) {
            return refuse(kLinkMessageShortData, "package block runs past the package data");
        }
        PackageBlock block;
        block.plain = ((word >> 17) & 0xFFu) == 0;
        block.last = (word & kPackageBlockLast) != 0;
        block.payloadSize = size - static_cast<uint32_t>(tableEnd);
        block.payload = start + tableEnd;
        block.entries.resize(count);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t* e = start + kPackageBlockHeaderSize + kPackageEntrySize * i;
            PackageEntry& entry = block.entries[i];
            entry.offset = linkReadU32(e);
            uint32_t info = linkReadU32(e + 4);
            uint32_t kind = info & 0xFFu;
            entry.kind =
                (kind >= kPackageEntryDataPiece && kind <= kPackageEntryUnused) ? kind : kPackageEntryIgnored;
            // The kind byte is cleared as it is held separately; the other bits keep their places,
            // and parseGraphEntry takes its variant count from bits 8 to 15.
            entry.info = info & ~0xFFu;
            // An offset equal to the payload size is allowed and describes an empty entry at the
            // end.
            if (entry.offset > block.payloadSize) {
                return refuse(kLinkMessageShortData, "package entry lies past its block's payload");
            }
            if (i > 0) {
                PackageEntry& previous = block.entries[i - 1];
                if (entry.offset < previous.offset) {
                    return refuse(kLinkMessageShortData, "package entries are not in payload order");
                }
                // Entries store no size, so each is measured when its successor is read. Offsets
                // 0, 16 and 40 in a payload of 50 give sizes 16, 24 and 10. The order check above
                // keeps this from wrapping.
                previous.size = entry.offset - previous.offset;
            }
        }
        // The last entry has no successor and runs to the end of the payload.
        if (count > 0 && block.plain) {
            block.entries[count - 1].size = block.payloadSize - block.entries[count - 1].offset;
        }
        bool last = block.last;
        m_blocks.push_back(std::move(block));
        if (last) {
            break;
        }
        position += size;
    }
    return true;
}

PackageDocument::~PackageDocument() {
    // m_buffer is set only for memory this document reserved; a borrowed piece leaves it null and
    // is not freed here.
    if (m_buffer != nullptr) {
        releaseGrowableBlock(m_buffer, static_cast<size_t>(m_size), static_cast<size_t>(m_size));
    }
}

bool PackageDocument::reserveBuffer(uint64_t size) {
    void* block = reserveGrowableBlock(static_cast<size_t>(size));
    if (block == nullptr) {
        return false;
    }
    if (!commitGrowableBlock(block, static_cast<size_t>(size), 0, static_cast<size_t>(size))) {
        releaseGrowableBlock(block, static_cast<size_t>(size), 0);
        return false;
    }
    // Set only after both steps succeeded, so the destructor never releases a block that was
    // already given back.
    m_buffer = static_cast<uint8_t*>(block);
    m_size = size;
    return true;
}

namespace {

bool documentTakesPiece(const PackageBlock& block, const PackageEntry& entry) {
    return block.plain && entry.kind == kPackageEntryDataPiece;
}

uint64_t documentPieceEnd(const PackageEntry& entry) {
    return static_cast<uint64_t>(entry.pieceIndex()) * kPackagePieceSize + entry.size;
}

} // namespace

std::shared_ptr<PackageDocument> PackageDocument::assemble(LinkEnvironment& environment,
                                                           const PackageReader& reader) {
    std::shared_ptr<PackageDocument> document =
        std::allocate_shared<PackageDocument>(LinkAllocator<PackageDocument>());
    // A single piece of index 0 is used in place; otherwise the buffer ends where the furthest piece does
    // (the first piece's own size when it was held in place and another piece follows).
    const uint8_t* held = nullptr;
    uint32_t heldSize = 0;
    uint32_t pieces = 0;
    uint64_t end = 0;
    for (const PackageBlock& block : reader.blocks()) {
        for (const PackageEntry& entry : block.entries) {
            if (!documentTakesPiece(block, entry)) {
                continue;
            }
            // Every piece is counted, but only the first can be held, and only with index 0. A
            // lone piece of a higher index goes through the buffer because its bytes must land at
            // its own offset.
            if (pieces++ == 0 && entry.pieceIndex() == 0) {
                held = block.entryData(entry);
                heldSize = entry.size;
            }
            end = std::max(end, documentPieceEnd(entry));
            // Counts stored bytes: overlapping pieces are added each time, and gaps between pieces
            // not at all.
            document->m_present += entry.size;
        }
    }
    if (pieces == 1 && held != nullptr) {
        // The document now borrows the container's bytes, which must stay alive as long as it
        // does.
        document->m_data = held;
        document->m_size = heldSize;
        return document;
    }
    // One short entry with a high piece index can call for a huge document, so the end is capped
    // before memory is reserved.
    if (end > kPackageDocumentMaxBytes) {
        environment.report(kLinkLevelError, kLinkMessageShortData,
                           "package data piece lies past the largest package document");
        return nullptr;
    }
    // With no data pieces the end is 0, and the result is an empty document, not a refusal.
    if (end > 0 && !document->reserveBuffer(end)) {
        environment.report(kLinkLevelError, kLinkMessageShortData,
                           "package document is larger than the linker could make room for");
        return nullptr;
    }
    // In container order, later pieces overwriting earlier ones where they overlap.
    for (const PackageBlock& block : reader.blocks()) {
        for (const PackageEntry& entry : block.entries) {
            if (!documentTakesPiece(block, entry)) {
                continue;
            }
            const uint8_t* bytes = block.entryData(entry);
            const uint64_t destination = static_cast<uint64_t>(entry.pieceIndex()) * kPackagePieceSize;
            // The copy fits because the first pass measured the same entries with the same
            // documentTakesPiece test; both loops must keep choosing alike.
            std::copy(bytes, bytes + entry.size, document->m_buffer + destination);
        }
    }
    document->m_data = document->m_buffer;
    return document;
}

} // namespace vireo
