/*
 * Moves fixed runs of three or four words, the body of a length-prefixed data block and the
 * resident form of an array through the cursor embedded in a reader or writer. Since they all
 * advance that one cursor, calls must follow stream order. The block functions expect the length
 * to have been transferred already and leave the position aligned; the word reads do not align.
 */
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"

namespace vireo {

namespace {

// Reads count consecutive 32-bit words, through one copy when they lie inside the mapped page.
inline void streamTransferReadWords(StreamReadCursor& cursor, void* words, uint32_t count) {
    uint8_t* out = static_cast<uint8_t*>(words);
    uint32_t bytes = count * 4;
    // With 8 bytes left in the page, a 12-byte run fails this test and goes word by word, leaving
    // the page change to readInline.
    if (cursor.cursor + bytes <= cursor.pageEnd && cursor.cursor >= cursor.pageBegin) {
        std::memcpy(out, cursor.cursor, bytes);
        cursor.cursor += bytes;
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        cursor.readInline<4>(out + 4 * i);
    }
}

inline void streamTransferSwapWords(void* words, uint32_t count) {
    uint8_t* p = static_cast<uint8_t*>(words);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t w;
        // Copied through a local because the words may be floats or lie at an unaligned address.
        std::memcpy(&w, p + 4 * i, 4);
        w = byteSwap32(w);
        std::memcpy(p + 4 * i, &w, 4);
    }
}

} // namespace

void StreamReader::transferDataBlockBytes(uint32_t count, void* buffer) {
    if (buffer != nullptr) {
        cursor.readBlock(buffer, count);
    } else {
        // The bytes are passed over even without a buffer, so that the next field is still found
        // in its place.
        cursor.skip(count);
    }
    cursor.align();
}

const uint8_t* readResidentArray(StreamReader& reader, uint32_t elementBytes, bool swap, uint32_t& count) {
    uint32_t words[2] = {0, 0};
    reader.cursor.readInline<4>(&words[0]);
    reader.cursor.readInline<4>(&words[1]);
    reader.residentReference = false;
    if (swap) {
        words[0] = byteSwap32(words[0]);
        words[1] = byteSwap32(words[1]);
    }
    count = words[0];
    // A size past 32 bits reaches past any record: the cursor reports it.
    const uint64_t bytes = static_cast<uint64_t>(words[0]) * elementBytes;
    // For example, 0x40000000 elements of 8 bytes make 0x200000000, which a plain cast would turn
    // into 0; the clamp keeps the size too large.
    return reader.cursor.residentPointer(words[1],
                                         bytes > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(bytes));
}

void readVector3(StreamReader& reader, void* words) {
    streamTransferReadWords(reader.cursor, words, 3);
}

void readVector3Swapped(StreamReader& reader, void* words) {
    streamTransferReadWords(reader.cursor, words, 3);
    streamTransferSwapWords(words, 3);
}

void readVector4(StreamReader& reader, void* words) {
    streamTransferReadWords(reader.cursor, words, 4);
}

void readVector4Swapped(StreamReader& reader, void* words) {
    streamTransferReadWords(reader.cursor, words, 4);
    streamTransferSwapWords(words, 4);
}

void StreamWriter::transferDataBlockBytes(uint32_t count, const void* buffer) {
    if (buffer != nullptr) {
        cursor.writeBlock(buffer, count);
    } else {
        // The count is written already: keep the stream readable with zero bytes in place of the data.
        static const uint8_t zeros[256] = {};
        // A count of 600 goes out as 256, 256 and 88 bytes.
        for (uint32_t done = 0; done < count;) {
            uint32_t n = count - done < sizeof(zeros) ? count - done : static_cast<uint32_t>(sizeof(zeros));
            cursor.writeBlock(zeros, n);
            done += n;
        }
    }
    cursor.align();
}

} // namespace vireo
