/*
 * Turns the raw bytes of a streamed archive into a header record and into file-table entries. Both
 * parsers step a cursor through readCString and readUInt32BigEndian, which check the range first
 * and move the cursor only when they succeed. The header parser rebuilds the caller's record from
 * the first byte on every call and tells input that is merely short from input that can never
 * become valid. The file-table parser works apart from it on decoded bytes and reports entries
 * through a callback. Nothing is kept between calls.
 */
#include "resources/StreamedArchive.h"

#include "core/paths/PathUtilities.h"

#include <cstring>
#include <string_view>

namespace vireo {

namespace {

// A part-table row: two big-endian words.
constexpr uint32_t kStreamedArchivePartRowBytes = 8;
// The first format version that stores the total size, and the first that stores the file-table size.
constexpr uint32_t kStreamedArchiveTotalSizeVersion = 2;
constexpr uint32_t kStreamedArchiveFileTableSizeVersion = 3;

} // namespace

bool readCString(const uint8_t*& cursor, const uint8_t* end, String& out) {
    if (cursor == nullptr || end == nullptr || end <= cursor) {
        return false;
    }
    const void* terminator = std::memchr(cursor, 0, static_cast<size_t>(end - cursor));
    if (terminator == nullptr) {
        return false;
    }
    // With the bytes 'a', 'b', 0, 'c' the length is 2: "ab" is appended and the cursor moves 3
    // bytes, to 'c'.
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(terminator) - cursor);
    out.append(reinterpret_cast<const char*>(cursor), length);
    cursor += length + 1;
    return true;
}

bool readUInt32BigEndian(const uint8_t*& cursor, const uint8_t* end, uint32_t& out) {
    if (cursor == nullptr || end == nullptr || end < cursor || end - cursor < 4) {
        return false;
    }
    // Each byte is widened before its shift, because a byte of 0x80 or more shifted by 24 would
    // not fit a signed int. The bytes 00 01 02 03 give 0x00010203, which is 66051.
    out = (static_cast<uint32_t>(cursor[0]) << 24) | (static_cast<uint32_t>(cursor[1]) << 16) |
          (static_cast<uint32_t>(cursor[2]) << 8) | static_cast<uint32_t>(cursor[3]);
    cursor += 4;
    return true;
}

int parseStreamedArchiveHeader(StreamedArchiveHeader& header, const uint8_t* begin, const uint8_t* end,
                               uint32_t* fileTableSize) {
    // Every call starts afresh from begin.
    header.formatVersion = 0;
    // The texts must be emptied because readCString appends; a second call with more bytes would
    // otherwise double them.
    header.text1.clear();
    header.text2.clear();
    header.word1 = 0;
    header.headerSize = 0;
    header.totalSize = 0;
    header.minimumParts = 0;
    header.parts.clear();
    header.isComplete = false;
    header.isLzma = false;
    if (fileTableSize != nullptr) {
        *fileTableSize = 0;
    }
    if (begin == nullptr || end == nullptr || end < begin) {
        return kArchiveHeaderNeedsMoreBytes;
    }

    const uint8_t* cursor = begin;
    String signature;
    if (!readCString(cursor, end, signature)) {
        return kArchiveHeaderNeedsMoreBytes;
    }
    // The length is settled first so that both memcmp calls below have eight characters to read.
    if (signature.size() != kArchiveSignatureLength) {
        return kArchiveHeaderNotAnArchive;
    }
    const bool isLzma = std::memcmp(signature.data(), kArchiveSignatureLzma, kArchiveSignatureLength) == 0;
    if (!isLzma && std::memcmp(signature.data(), kArchiveSignatureRaw, kArchiveSignatureLength) != 0) {
        return kArchiveHeaderNotAnArchive;
    }
    header.isLzma = isLzma;

    // The reads run left to right in file order, and the first one that comes up short ends the
    // chain.
    if (!readUInt32BigEndian(cursor, end, header.formatVersion) || !readCString(cursor, end, header.text1) ||
        !readCString(cursor, end, header.text2) || !readUInt32BigEndian(cursor, end, header.word1) ||
        !readUInt32BigEndian(cursor, end, header.headerSize)) {
        return kArchiveHeaderNeedsMoreBytes;
    }
    if (header.headerSize > static_cast<size_t>(end - begin)) {
        return kArchiveHeaderNeedsMoreBytes;
    }
    uint32_t partCount = 0;
    if (!readUInt32BigEndian(cursor, end, header.minimumParts) ||
        !readUInt32BigEndian(cursor, end, partCount)) {
        return kArchiveHeaderNeedsMoreBytes;
    }
    // More input cannot cure this contradiction, so the answer is final rather than a request for
    // more bytes.
    if (header.minimumParts > partCount) {
        return kArchiveHeaderNotAnArchive;
    }
    // The rows must be present before the table is sized for them: the count comes from outside.
    if (partCount > static_cast<size_t>(end - cursor) / kStreamedArchivePartRowBytes) {
        // Dividing the remaining bytes avoids a product that could overflow. With 20 bytes left
        // there is room for 20 / 8 = 2 rows, so a count of 3 ends here.
        return kArchiveHeaderNeedsMoreBytes;
    }
    header.parts.resize(partCount);
    for (ArchivePart& part : header.parts) {
        // The results can be ignored: the check above made sure that 8 bytes remain for each row.
        readUInt32BigEndian(cursor, end, part.payloadBytes);
        readUInt32BigEndian(cursor, end, part.decodedBytes);
    }
    if (header.formatVersion >= kStreamedArchiveTotalSizeVersion &&
        !readUInt32BigEndian(cursor, end, header.totalSize)) {
        return kArchiveHeaderNeedsMoreBytes;
    }
    if (header.formatVersion >= kStreamedArchiveFileTableSizeVersion) {
        uint32_t tableSize = 0;
        // The word is read even when the caller passes no fileTableSize, so a header cut off here
        // is not reported as complete.
        if (!readUInt32BigEndian(cursor, end, tableSize)) {
            return kArchiveHeaderNeedsMoreBytes;
        }
        if (fileTableSize != nullptr) {
            *fileTableSize = tableSize;
        }
    }
    // A stored payload is totalSize - headerSize bytes long; without a total size, or with one below the
    // header size, that length would wrap.
    if (!header.isLzma &&
        (header.formatVersion < kStreamedArchiveTotalSizeVersion || header.totalSize < header.headerSize)) {
        return kArchiveHeaderNotAnArchive;
    }
    // Set only here; after an early return the record may be partly filled, but isComplete stays
    // false.
    header.isComplete = true;
    return kArchiveHeaderComplete;
}

bool parseArchiveFileTable(const uint8_t* data, uint32_t length, bool normalizePaths,
                           ArchiveFileEntryCallback onEntry, void* context, String& errorText) {
    const uint8_t* cursor = data;
    // Null data gives an empty range, so the first read fails and the error text is set.
    const uint8_t* end = data != nullptr ? data + length : nullptr;
    uint32_t fileCount = 0;
    if (!readUInt32BigEndian(cursor, end, fileCount)) {
        errorText = kArchiveFileTableErrorText;
        return false;
    }
    // Entries are handed on one by one, so a count larger than the table allocates nothing for it.
    for (uint32_t i = 0; i < fileCount; ++i) {
        const void* terminator =
            cursor < end ? std::memchr(cursor, 0, static_cast<size_t>(end - cursor)) : nullptr;
        if (terminator == nullptr) {
            errorText = kArchiveFileTableErrorText;
            return false;
        }
        const uint8_t* pathEnd = static_cast<const uint8_t*>(terminator);
        const uint8_t* fields = pathEnd + 1;
        uint32_t offset = 0;
        uint32_t size = 0;
        // The subtraction tests for overflow without causing it: offset 4294967000 leaves 295, so
        // a size of 300 is refused. After this, offset + size cannot wrap.
        if (end - fields < 8 || !readUInt32BigEndian(fields, end, offset) ||
            !readUInt32BigEndian(fields, end, size) || size > UINT32_MAX - offset) {
            errorText = kArchiveFileTableErrorText;
            return false;
        }
        const std::string_view stored(reinterpret_cast<const char*>(cursor),
                                      static_cast<size_t>(pathEnd - cursor));
        cursor = fields;
        // Without a callback the table is still checked entry by entry.
        if (onEntry != nullptr) {
            if (normalizePaths) {
                onEntry(context, normalizePath(stored, true), offset, offset + size);
            } else {
                onEntry(context, String(stored), offset, offset + size);
            }
        }
    }
    return true;
}

} // namespace vireo
