#pragma once
// The binary stream-read transfer kinds: StreamReader reads data in the stream's own byte order,
// SwappedStreamReader data of the opposite order (transfer flag kTransferSwapBytes). Class transfer
// functions are templates over the kind; each kind is its own type so that every instance is
// straight-line code over the embedded cursor, with no virtual call or type test per field.
//
// The interface a class transfer uses with every binary kind (the stream writer offers the same):
//   kind.transfer(value, fieldName, metaFlags)  a primitive (bool, 8- to 64-bit integers, float, double,
//                                               enumerations); names and meta flags are the type-tree's
//   kind.align()                                round the position up to a multiple of 4
//   kind.transferElementCount(count, bytes)     the 32-bit count before the elements of a variable-length
//                                               field; a reader sets it to 0 (after a report) when fewer
//                                               than count * bytes bytes remain, so nothing is allocated
//   kind.transferDataBlockSize / transferDataBlockBytes   a length-prefixed byte buffer, then alignment
//   kind.transferArray(array)                   a DynamicArray of primitives: its element count (as
//                                               transferElementCount with the element's width), then the
//                                               elements in their natural widths (stream kinds only)
//   kind.setVersion(version)                    the class's transfer version (nothing in the stream kinds)
//   kind.getFlags(), kIsReading, kIsWriting, kSwapsBytes
//   transferVector3(kind, words) / transferVector4(kind, words)  three or four 32-bit words

#include "core/containers/DynamicArray.h"

#include "serialize/ByteSwap.h"
#include "serialize/PagedStream.h"
#include "serialize/TransferFlags.h"

#include <cstdint>
#include <type_traits>

namespace vireo {

class StreamReader {
public:
    static constexpr bool kIsReading = true;
    static constexpr bool kIsWriting = false;
    static constexpr bool kSwapsBytes = false;

    // The caller opens cursor over the region to read.
    explicit StreamReader(uint32_t transferFlags = 0) : flags(transferFlags) {}
    StreamReader(const StreamReader&) = delete;
    StreamReader& operator=(const StreamReader&) = delete;

    uint32_t getFlags() const { return flags; }
    bool hasFlag(uint32_t flag) const { return (flags & flag) != 0; }
    void setVersion(int32_t) {}

    // One primitive in stream order. A stored boolean byte other than 0 reads as true.
    template <typename T> void transfer(T& value, const char* fieldName = nullptr, uint32_t metaFlags = 0) {
        (void)fieldName;
        (void)metaFlags;
        readValue(value);
    }
    template <typename T> void readValue(T& value) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "primitives only");
        if constexpr (std::is_same_v<T, bool>) {
            uint8_t byte;
            cursor.readInline<1>(&byte);
            value = byte != 0;
        } else {
            cursor.readInlineValue(value);
        }
    }

    void align() { cursor.align(); }
    // A bulk read through the cursor.
    void readRawBytes(void* destination, uint32_t count) { cursor.readBlock(destination, count); }
    // The count of a variable-length field; 0 when the stream cannot hold count elements of at least
    // minElementBytes bytes each.
    void transferElementCount(uint32_t& count, uint32_t minElementBytes) {
        readValue(count);
        checkElementCount(count, minElementBytes);
    }
    // The length of a data block, checked against the bytes present (0 after a report when they are not).
    void transferDataBlockSize(uint32_t& count, const char* fieldName = nullptr, uint32_t metaFlags = 0) {
        (void)fieldName;
        (void)metaFlags;
        readValue(count);
        checkElementCount(count, 1);
    }
    // count bytes into buffer (skipped when buffer is null), then alignment, an empty block included.
    void transferDataBlockBytes(uint32_t count, void* buffer);
    // The count (checked against count * sizeof(T) bytes present; 0 after a report when they are not,
    // which empties the array), then the elements. Numbers are copied in one block into an array sized
    // without zero-filling: the checked count guarantees the block is present, and a cursor that fails
    // anyway delivers zeros, so every element is written. Other primitives are read one by one.
    template <typename T>
    void transferArray(DynamicArray<T>& array, const char* fieldName = nullptr, uint32_t metaFlags = 0) {
        (void)fieldName;
        (void)metaFlags;
        uint32_t count = 0;
        transferElementCount(count, sizeof(T));
        readArrayElements(array, count);
    }

    // External-data mode: the next bulk field's bytes stay in the package's streamed side file (its third
    // record), and the stream holds their size and offset there instead. The reader offers that file only
    // when the package has one; the field that takes it clears the mode (StreamReadCursor's current record).
    void setExternalDataMode() { cursor.currentSideData = cursor.sideData[kStreamedSideDataRecord]; }
    bool offersExternalSource() const { return cursor.currentSideData != nullptr; }

    static constexpr int kStreamedSideDataRecord = 2;

    uint32_t flags;
    StreamReadCursor cursor;
    // One-shot resident-reference mode: the next string or vector read finds (count, offset) in the stream
    // instead of the elements, takes its data from resident stream memory and clears the flag.
    bool residentReference = false;

protected:
    template <typename T> void readArrayElements(DynamicArray<T>& array, uint32_t count) {
        static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "arrays of primitives only");
        if constexpr (kStreamArrayIsBulk<T>) {
            array.resizeUninitialized(count);
            if (count != 0) {
                cursor.readBlock(array.data(), count * static_cast<uint32_t>(sizeof(T)));
            }
        } else {
            array.resize(count);
            for (T& element : array) {
                StreamReader::readValue(element);
            }
        }
    }

    void checkElementCount(uint32_t& count, uint32_t minElementBytes) {
        if (count != 0 && !cursor.requireBytes(static_cast<uint64_t>(count) * minElementBytes)) {
            count = 0;
        }
    }
};

// The stream reader over data of the opposite byte order: multi-byte values are swapped after reading.
class SwappedStreamReader : public StreamReader {
public:
    static constexpr bool kSwapsBytes = true;

    explicit SwappedStreamReader(uint32_t transferFlags = kTransferSwapBytes)
        : StreamReader(transferFlags | kTransferSwapBytes) {}

    template <typename T> void transfer(T& value, const char* fieldName = nullptr, uint32_t metaFlags = 0) {
        (void)fieldName;
        (void)metaFlags;
        readValue(value);
    }
    template <typename T> void readValue(T& value) {
        StreamReader::readValue(value);
        if constexpr (sizeof(T) > 1) {
            byteSwapValue(value);
        }
    }
    void transferElementCount(uint32_t& count, uint32_t minElementBytes) {
        readValue(count);
        checkElementCount(count, minElementBytes);
    }
    void transferDataBlockSize(uint32_t& count, const char* fieldName = nullptr, uint32_t metaFlags = 0) {
        (void)fieldName;
        (void)metaFlags;
        readValue(count);
        checkElementCount(count, 1);
    }
    // As the unswapped read (the count swapped); numbers are copied in one block, then swapped in place.
    template <typename T>
    void transferArray(DynamicArray<T>& array, const char* fieldName = nullptr, uint32_t metaFlags = 0) {
        (void)fieldName;
        (void)metaFlags;
        uint32_t count = 0;
        transferElementCount(count, sizeof(T));
        readArrayElements(array, count);
        if constexpr (sizeof(T) > 1) {
            for (T& element : array) {
                byteSwapValue(element);
            }
        }
    }
};

// The resident form of an array, read when the reader's resident flag is set: the stream holds the element
// count and the elements' offset in the current side-data record. Reads both words (each byte-swapped when
// swap), clears the flag and sets count; returns the elements, elementBytes bytes each, or null after the
// cursor's report when there is no side-data record.
const uint8_t* readResidentArray(StreamReader& reader, uint32_t elementBytes, bool swap, uint32_t& count);

// Fixed leaves of three or four consecutive 32-bit words (vectors, quaternions, colours, any four-word
// record); the swapped forms swap each word.
void readVector3(StreamReader& reader, void* words);
void readVector3Swapped(StreamReader& reader, void* words);
void readVector4(StreamReader& reader, void* words);
void readVector4Swapped(StreamReader& reader, void* words);

inline void transferVector3(StreamReader& reader, void* words) {
    readVector3(reader, words);
}
inline void transferVector3(SwappedStreamReader& reader, void* words) {
    readVector3Swapped(reader, words);
}
inline void transferVector4(StreamReader& reader, void* words) {
    readVector4(reader, words);
}
inline void transferVector4(SwappedStreamReader& reader, void* words) {
    readVector4Swapped(reader, words);
}

} // namespace vireo
