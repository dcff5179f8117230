#pragma once
// The stream bytes of a record, as the stream writer writes them: the seed writers of the fuzz targets
// make their streams, and the data of the objects in their packages, with it.

#include "core/containers/DynamicArray.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamWriter.h"

#include <cstdint>

namespace vireo {

template <typename Record> DynamicArray<uint8_t> fuzzStreamBytes(Record& record) {
    DynamicArray<uint8_t> bytes;
    ByteArrayPagedOutput sink(&bytes);
    StreamWriter writer;
    writer.cursor.open(&sink);
    record.transfer(writer);
    writer.cursor.finish();
    return bytes;
}

} // namespace vireo
