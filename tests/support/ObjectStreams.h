#pragma once
// Stream writes and reads of one object held in memory, and its converting read against a type tree, for
// tests of stored forms.

#include "core/objects/Object.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"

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

// The object's converting read of bytes stored as the tree describes.
inline void readObjectConverting(Object& object, const TypeTreeNode& tree,
                                 const DynamicArray<uint8_t>& bytes) {
    ByteArrayPagedInput source(&bytes);
    ConvertingReader reader;
    const uint32_t size = static_cast<uint32_t>(bytes.size());
    reader.initialize(&tree, 0, size, 0).open(&source, 0, size);
    object.transferConvertingRead(reader);
    reader.cursor.close();
}

} // namespace vireo
