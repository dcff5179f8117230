#pragma once
// Writes streamed archives for tests: the exact inverse of the streamed-archive header parser and of the
// file-table parser. The stored form is written whole; for the LZMA form the caller supplies the
// compressed payload (a 13-byte LZMA stream header and the stream) and the writer puts the header before it.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "resources/StreamedArchive.h"

#include <cstdint>

namespace vireo {

// One file-table row as stored: the path, then the big-endian offset and size.
struct ArchiveFileTableRow {
    String path;
    uint32_t offset = 0;
    uint32_t size = 0;
};

// The stored file table of rows.
DynamicArray<uint8_t> writeArchiveFileTable(const DynamicArray<ArchiveFileTableRow>& rows);

// The header bytes of header: signature, format version, the texts, word1, headerSize, minimumParts, the
// part table, totalSize from version 2 and fileTableSize from version 3, padded with zeros to
// header.headerSize when that is larger (a smaller headerSize is written as given).
DynamicArray<uint8_t> writeStreamedArchiveHeader(const StreamedArchiveHeader& header, uint32_t fileTableSize);

class StreamedArchiveWriter {
public:
    StreamedArchiveWriter();

    // Appends a file; the decoded payload holds the files in this order, right after the file table.
    void addFile(const char* path, const void* bytes, uint32_t size);

    // The file table followed by the files' bytes.
    DynamicArray<uint8_t> decodedPayload() const;
    // The whole archive: the header, then the payload. Unless header.headerSize is set, it is the header's
    // own length (a larger one pads the header with zeros, a smaller one is written as given); unless
    // header.totalSize is set, it is the header plus the payload (from version 2). The part table is
    // written as given; when it is empty, one part covering the whole payload is written with
    // minimumParts 1. The stored form holds decodedPayload(); the LZMA form holds lzmaPayload.
    DynamicArray<uint8_t> write() const;

    // The header fields to write (isLzma picks the signature; isComplete is ignored). Format version 3 and
    // texts of 12 characters together unless changed.
    StreamedArchiveHeader header;
    DynamicArray<ArchiveFileTableRow> rows;
    DynamicArray<DynamicArray<uint8_t>> files;
    DynamicArray<uint8_t> lzmaPayload;
    // Each file starts at a multiple of this from the payload's start (zeros in between): packages need 4,
    // since their stored objects are aligned from the start of the bytes they are read from.
    uint32_t fileAlignment = 1;
};

} // namespace vireo
