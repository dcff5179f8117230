#pragma once
// What the targets for an object's stored form share. An input is a selector byte and then the object's
// stream: bit 0 of the selector picks the byte-swapped reader, bits 4-7 the page size (16 * (1 + n)
// bytes) of the block list the stream is read through, so that reads cross page ends at every offset;
// the other bits are the target's own. Seeds are written the same way.

#include "core/containers/DynamicArray.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "support/ObjectStreams.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vireo {

// The seed for a stream: the selector byte, then the stream's bytes.
inline DynamicArray<uint8_t> fuzzStoredSeed(uint8_t selector, const DynamicArray<uint8_t>& stream) {
    DynamicArray<uint8_t> out;
    out.pushBack(selector);
    for (uint8_t byte : stream) {
        out.pushBack(byte);
    }
    return out;
}

// The seed for an object: its stream written with writerFlags, behind the selector byte.
inline DynamicArray<uint8_t> fuzzStoredObjectSeed(Object& object, uint8_t selector, uint32_t writerFlags) {
    return fuzzStoredSeed(selector, writeObjectStream(object, writerFlags));
}

// Reads an input of at least two bytes into object: the swapped reader or a plain one made with
// plainReaderFlags, as the selector says, over the stream split into the selector's pages.
template <typename T>
void fuzzReadStoredObject(T& object, const uint8_t* data, size_t size, uint32_t plainReaderFlags = 0) {
    const uint8_t selector = data[0];
    const uint32_t pageSize = 16u * (1u + (selector >> 4));
    const uint32_t total = static_cast<uint32_t>(size - 1);
    std::vector<const uint8_t*> blocks;
    for (uint32_t p = 0; p < total; p += pageSize) {
        blocks.push_back(data + 1 + p);
    }
    BlockListPagedInput source(blocks.data(), total, pageSize);
    if ((selector & 1u) != 0) {
        SwappedStreamReader reader;
        reader.cursor.open(&source, 0, total);
        object.transferStreamReadSwapped(reader);
        reader.cursor.close();
    } else {
        StreamReader reader(plainReaderFlags);
        reader.cursor.open(&source, 0, total);
        object.transferStreamRead(reader);
        reader.cursor.close();
    }
}

} // namespace vireo
