#pragma once
// The byte format of streamed archives: a big-endian header (signature, version, two texts, a word, the
// header size, the part table and, by version, the total size and the file-table size), then the payload,
// LZMA-compressed or stored. The decoded payload starts with a big-endian file table of (path, offset,
// size) entries. The header parser works on the bytes received so far and may be called again as more
// arrive; the file-table parser works on the decoded payload.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"

#include <cstdint>

namespace vireo {

// The two signatures: 8 characters each, stored with a terminating NUL.
inline constexpr char kArchiveSignatureLzma[] = "VireoLzm";
inline constexpr char kArchiveSignatureRaw[] = "VireoRaw";
inline constexpr uint32_t kArchiveSignatureLength = 8;

// The size of the LZMA stream header at the start of an LZMA payload: 5 property bytes and the decoded
// size as a little-endian 64-bit value.
inline constexpr uint32_t kArchiveLzmaStreamHeaderSize = 13;

// The text a file table that is cut off or invalid leaves in its parser's error text (46 characters).
inline constexpr char kArchiveFileTableErrorText[] = "The archive's file table is cut off or invalid";

// One row of the part table.
struct ArchivePart {
    // Payload bytes (after the header; compressed bytes for the LZMA form) whose processing is this part's
    // full progress.
    uint32_t payloadBytes = 0;
    // Decoded payload bytes that must exist for the part to count as complete.
    uint32_t decodedBytes = 0;
};

struct StreamedArchiveHeader {
    uint32_t formatVersion = 0;
    String text1;
    String text2;
    uint32_t word1 = 0;
    // Offset of the payload from the start of the archive.
    uint32_t headerSize = 0;
    // Size of the whole archive; 0 before format version 2.
    uint32_t totalSize = 0;
    uint32_t minimumParts = 0;
    DynamicArray<ArchivePart> parts;
    bool isComplete = false;
    bool isLzma = false;
};

// Results of parseStreamedArchiveHeader.
inline constexpr int kArchiveHeaderComplete = 0;
inline constexpr int kArchiveHeaderNeedsMoreBytes = 1;
inline constexpr int kArchiveHeaderNotAnArchive = 2;

// Parses the header from the bytes [begin, end) received so far into header (reset first): 0 complete
// (isComplete set), 1 more bytes are needed, 2 not a streamed archive (wrong signature, minimumParts above
// partCount, or a stored payload whose size the header cannot give: format version below 2, or a total
// size below the header size). No count read from the bytes is allocated for before its rows are present.
// fileTableSize, when not null, receives the file-table size of a version-3 header (0 before).
int parseStreamedArchiveHeader(StreamedArchiveHeader& header, const uint8_t* begin, const uint8_t* end,
                               uint32_t* fileTableSize = nullptr);

// Appends the bytes up to the next NUL to out and moves the cursor past the NUL; false, cursor and out
// unchanged, when no NUL lies before end.
bool readCString(const uint8_t*& cursor, const uint8_t* end, String& out);
// Reads four bytes as a big-endian value and advances; false when fewer than four remain.
bool readUInt32BigEndian(const uint8_t*& cursor, const uint8_t* end, uint32_t& out);

// Receives one parsed file-table entry: the file's bytes are [start, end) of the decoded payload.
using ArchiveFileEntryCallback = void (*)(void* context, const String& path, uint32_t start, uint32_t end);

// Parses the file table at the start of the first length bytes of a decoded payload and hands every entry
// to onEntry, in table order. With normalizePaths each path is normalised and confined to the archive's
// root first ('..' segments cancel the segment before them, doubled separators collapse); otherwise paths
// are given as stored. A table that is cut off, or an entry whose offset plus size passes 2^32, stores
// kArchiveFileTableErrorText in errorText and answers false (the entries before it were handed on).
bool parseArchiveFileTable(const uint8_t* data, uint32_t length, bool normalizePaths,
                           ArchiveFileEntryCallback onEntry, void* context, String& errorText);

} // namespace vireo
