#pragma once
// Shared pieces of the clip's stored forms in the stream kinds: a writer whose flags hold kTransferSwapBytes
// writes every multi-byte number in the opposite order (so that the swapped readers can be given the data
// of a platform of the other byte order), and arrays of plain 32-bit words are read whole, swapped word by
// word where needed, or taken from the reader's resident block.

#include "core/containers/DynamicArray.h"
#include "serialize/ByteSwap.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TransferFlags.h"

#include <cstdint>
#include <cstring>

namespace vireo {

template <typename Kind, typename T> inline void clipTransferValue(Kind& kind, T& value) {
    if constexpr (Kind::kIsWriting && sizeof(T) > 1) {
        if (kind.hasFlag(kTransferSwapBytes)) {
            T copy = value;
            byteSwapValue(copy);
            kind.writeValue(copy);
            return;
        }
    }
    kind.transfer(value);
}

// Swaps n consecutive 32-bit words in place.
inline void clipSwapWords(void* words, size_t n) {
    uint8_t* bytes = static_cast<uint8_t*>(words);
    for (size_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, bytes + 4 * i, 4);
        w = byteSwap32(w);
        std::memcpy(bytes + 4 * i, &w, 4);
    }
}

// Writes n 32-bit words, each swapped when the writer swaps.
inline void clipWriteWords(StreamWriter& writer, const void* words, size_t n) {
    if (!writer.hasFlag(kTransferSwapBytes)) {
        writer.writeRawBytes(words, static_cast<uint32_t>(4 * n));
        return;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(words);
    for (size_t i = 0; i < n; ++i) {
        uint32_t w;
        std::memcpy(&w, bytes + 4 * i, 4);
        writer.writeValue(byteSwap32(w));
    }
}

// An array of T made of 32-bit words, stored as its count and the elements as they lie in memory. The
// count is checked against the bytes present before the array is sized; in the resident mode the elements
// are borrowed from the resident block (copied and swapped into owned storage for a swapped reader).
// Storage the array does not own is replaced without being freed.
template <typename T> void clipReadWordArray(StreamReader& reader, DynamicArray<T>& array, bool swapped) {
    static_assert(sizeof(T) % 4 == 0, "elements of whole words");
    constexpr size_t kWords = sizeof(T) / 4;
    if (reader.residentReference) {
        uint32_t count = 0;
        const uint8_t* resident = readResidentArray(reader, sizeof(T), swapped, count);
        array.freeStorage();
        if (resident == nullptr || count == 0) {
            return;
        }
        if (!swapped) {
            array.assignBorrowed(reinterpret_cast<T*>(const_cast<uint8_t*>(resident)), count, count);
            return;
        }
        array.resizeUninitialized(count);
        std::memcpy(array.data(), resident, static_cast<size_t>(count) * sizeof(T));
        clipSwapWords(array.data(), kWords * count);
        return;
    }
    uint32_t count = 0;
    reader.readValue(count);
    if (swapped) {
        count = byteSwap32(count);
    }
    if (count != 0 && !reader.cursor.requireBytes(static_cast<uint64_t>(count) * sizeof(T))) {
        count = 0;
    }
    array.freeStorage();
    array.resizeUninitialized(count);
    if (count != 0) {
        reader.readRawBytes(array.data(), static_cast<uint32_t>(count * sizeof(T)));
        if (swapped) {
            clipSwapWords(array.data(), kWords * count);
        }
    }
}

template <typename T> void clipWriteWordArray(StreamWriter& writer, const DynamicArray<T>& array) {
    uint32_t count = static_cast<uint32_t>(array.size());
    clipTransferValue(writer, count);
    if (count != 0) {
        clipWriteWords(writer, array.data(), (sizeof(T) / 4) * count);
    }
}

} // namespace vireo
