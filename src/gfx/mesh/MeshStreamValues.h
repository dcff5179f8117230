#pragma once
// Values of the mesh's stored forms in the stream kinds: a writer whose flags hold kTransferSwapBytes
// writes every multi-byte number in the opposite order (as the string transfers do), so that the swapped
// readers can be given the file of a platform of the other byte order.

#include "core/containers/DynamicArray.h"
#include "serialize/ByteSwap.h"
#include "serialize/TransferFlags.h"

#include <cstdint>

namespace vireo {

template <typename Kind> inline bool meshWriterSwaps(const Kind& kind) {
    if constexpr (Kind::kIsWriting) {
        return (kind.getFlags() & kTransferSwapBytes) != 0;
    } else {
        return false;
    }
}

template <typename Kind, typename T> inline void meshTransferValue(Kind& kind, T& value) {
    if constexpr (Kind::kIsWriting && sizeof(T) > 1) {
        if (meshWriterSwaps(kind)) {
            T copy = value;
            byteSwapValue(copy);
            kind.writeValue(copy);
            return;
        }
    }
    kind.transfer(value);
}

template <typename Kind>
inline void meshTransferCount(Kind& kind, uint32_t& count, uint32_t minElementBytes) {
    if constexpr (Kind::kIsWriting) {
        (void)minElementBytes;
        meshTransferValue(kind, count);
    } else {
        kind.transferElementCount(count, minElementBytes);
    }
}

template <typename Kind> inline void meshTransferBlockSize(Kind& kind, uint32_t& size) {
    if constexpr (Kind::kIsWriting) {
        meshTransferValue(kind, size);
    } else {
        kind.transferDataBlockSize(size);
    }
}

template <typename Kind, typename T> inline void meshTransferArray(Kind& kind, DynamicArray<T>& array) {
    if constexpr (Kind::kIsWriting) {
        uint32_t count = static_cast<uint32_t>(array.size());
        meshTransferValue(kind, count);
        for (T& value : array) {
            meshTransferValue(kind, value);
        }
    } else {
        kind.transferArray(array);
    }
}

} // namespace vireo
