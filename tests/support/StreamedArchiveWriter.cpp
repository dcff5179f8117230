/*
 * Serialises a streamed archive into one byte array: the header, the file table, then the files'
 * bytes. Small append helpers produce raw bytes, big-endian words and zero-terminated texts, and
 * the table and header functions are built on them. The writer collects files through addFile,
 * decodedPayload lays them out behind the table, and write fills in the header fields left empty
 * or zero before joining header and payload.
 */
#include "support/StreamedArchiveWriter.h"

#include <cstring>

namespace vireo {

namespace {

void archiveWriterAppend(DynamicArray<uint8_t>& out, const void* bytes, size_t count) {
    const size_t at = out.size();
    out.resize(at + count);
    // An empty source may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (count > 0) {
        std::memcpy(out.data() + at, bytes, count);
    }
}

void archiveWriterPutWord(DynamicArray<uint8_t>& out, uint32_t value) {
    // Shifting puts the high byte first whatever the host's byte order: 0x01020304 is stored as 01
    // 02 03 04.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                              static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
    archiveWriterAppend(out, bytes, 4);
}

void archiveWriterPutText(DynamicArray<uint8_t>& out, const String& text) {
    // The extra byte is the terminating zero, which marks where the text ends.
    archiveWriterAppend(out, text.c_str(), std::strlen(text.c_str()) + 1);
}

} // namespace

DynamicArray<uint8_t> writeArchiveFileTable(const DynamicArray<ArchiveFileTableRow>& rows) {
    DynamicArray<uint8_t> out;
    archiveWriterPutWord(out, static_cast<uint32_t>(rows.size()));
    for (const ArchiveFileTableRow& row : rows) {
        archiveWriterPutText(out, row.path);
        archiveWriterPutWord(out, row.offset);
        archiveWriterPutWord(out, row.size);
    }
    return out;
}

DynamicArray<uint8_t> writeStreamedArchiveHeader(const StreamedArchiveHeader& header,
                                                 uint32_t fileTableSize) {
    DynamicArray<uint8_t> out;
    // Copies one byte more than kArchiveSignatureLength, so both signature constants must be at
    // least that long.
    archiveWriterAppend(out, header.isLzma ? kArchiveSignatureLzma : kArchiveSignatureRaw,
                        kArchiveSignatureLength + 1);
    archiveWriterPutWord(out, header.formatVersion);
    archiveWriterPutText(out, header.text1);
    archiveWriterPutText(out, header.text2);
    archiveWriterPutWord(out, header.word1);
    archiveWriterPutWord(out, header.headerSize);
    archiveWriterPutWord(out, header.minimumParts);
    archiveWriterPutWord(out, static_cast<uint32_t>(header.parts.size()));
    for (const ArchivePart& part : header.parts) {
        archiveWriterPutWord(out, part.payloadBytes);
        archiveWriterPutWord(out, part.decodedBytes);
    }
    if (header.formatVersion >= 2) {
        archiveWriterPutWord(out, header.totalSize);
    }
    if (header.formatVersion >= 3) {
        archiveWriterPutWord(out, fileTableSize);
    }
    // Only ever grows the header. A headerSize of 0 therefore yields the natural length, which
    // write uses to measure it.
    if (out.size() < header.headerSize) {
        out.resize(header.headerSize, 0);
    }
    return out;
}

StreamedArchiveWriter::StreamedArchiveWriter() {
    // Texts of 12 characters together: the file-backed bundle loader reads the fields up to the part count
    // as the first 43 bytes of the header.
    header.formatVersion = 3;
    header.text1 = "archive";
    header.text2 = "0.1.0";
}

void StreamedArchiveWriter::addFile(const char* path, const void* bytes, uint32_t size) {
    // rows and files run in parallel: entry i of one belongs to entry i of the other. The row's
    // offset stays 0 until decodedPayload places the file in its own copy.
    ArchiveFileTableRow& row = rows.emplaceBack();
    row.path = path;
    row.size = size;
    DynamicArray<uint8_t>& file = files.emplaceBack();
    file.resize(size);
    if (size > 0) {
        std::memcpy(file.data(), bytes, size);
    }
}

DynamicArray<uint8_t> StreamedArchiveWriter::decodedPayload() const {
    // The table's length does not depend on the offsets, so it is measured first.
    DynamicArray<ArchiveFileTableRow> placed = rows;
    // Treating 0 as 1 keeps the rounding below from dividing by zero.
    const uint32_t alignment = fileAlignment > 0 ? fileAlignment : 1;
    uint32_t offset = static_cast<uint32_t>(writeArchiveFileTable(placed).size());
    for (size_t i = 0; i < placed.size(); ++i) {
        // Rounds up to the next multiple. One file named "a" has a table of 4 + 2 + 8 = 14 bytes,
        // so with alignment 4 it starts at 16.
        offset = (offset + alignment - 1) / alignment * alignment;
        placed[i].offset = offset;
        // Sizes come from the stored bytes, so a size edited in rows has no effect on the payload.
        placed[i].size = static_cast<uint32_t>(files[i].size());
        offset += placed[i].size;
    }
    DynamicArray<uint8_t> out = writeArchiveFileTable(placed);
    for (size_t i = 0; i < files.size(); ++i) {
        const DynamicArray<uint8_t>& file = files[i];
        // Fills the alignment gap with zeros. The offsets were computed in this same order, so
        // this never cuts off bytes already written.
        out.resize(placed[i].offset, 0);
        archiveWriterAppend(out, file.data(), file.size());
    }
    return out;
}

DynamicArray<uint8_t> StreamedArchiveWriter::write() const {
    const DynamicArray<uint8_t> decoded = decodedPayload();
    const DynamicArray<uint8_t>& payload = header.isLzma ? lzmaPayload : decoded;
    const uint32_t tableSize = static_cast<uint32_t>(writeArchiveFileTable(rows).size());

    // The defaults go into a copy, which leaves header as the caller set it. They are filled in
    // order: the part table affects the header's length, and that length affects the total size.
    StreamedArchiveHeader written;
    written.formatVersion = header.formatVersion;
    written.text1 = header.text1;
    written.text2 = header.text2;
    written.word1 = header.word1;
    written.headerSize = header.headerSize;
    written.totalSize = header.totalSize;
    written.minimumParts = header.minimumParts;
    written.parts = header.parts;
    written.isLzma = header.isLzma;
    if (written.parts.empty()) {
        ArchivePart whole;
        whole.payloadBytes = static_cast<uint32_t>(payload.size());
        whole.decodedBytes = static_cast<uint32_t>(decoded.size());
        written.parts.pushBack(whole);
        written.minimumParts = 1;
    }
    if (written.headerSize == 0) {
        // Measured while headerSize is still 0, so no padding is added. The word takes four bytes
        // whatever its value, so the length still holds once it is filled in.
        written.headerSize = static_cast<uint32_t>(writeStreamedArchiveHeader(written, tableSize).size());
    }
    if (written.totalSize == 0 && written.formatVersion >= 2) {
        written.totalSize = written.headerSize + static_cast<uint32_t>(payload.size());
    }
    DynamicArray<uint8_t> out = writeStreamedArchiveHeader(written, tableSize);
    archiveWriterAppend(out, payload.data(), payload.size());
    return out;
}

} // namespace vireo
