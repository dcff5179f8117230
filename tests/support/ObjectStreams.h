#pragma once
// Stream writes and reads of one object held in memory, for tests of stored forms.

#include "core/objects/Object.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"

namespace vireo {

inline DynamicArray<uint8_t> writeObjectStream(Object& object, uint32_t flags) {
    DynamicArray<uint8_t> out;
    ByteArrayPagedOutput sink(&out);
    StreamWriter writer(flags);
    writer.cursor.open(&sink);
    object.transferStreamWrite(writer);
    writer.cursor.finish();
    return out;
}

// False when the cursor failed.
inline bool readObjectStream(Object& object, DynamicArray<uint8_t>& bytes) {
    ByteArrayPagedInput source(&bytes);
    StreamReader reader(0);
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    object.transferStreamRead(reader);
    return !reader.cursor.hasFailed();
}

} // namespace vireo
