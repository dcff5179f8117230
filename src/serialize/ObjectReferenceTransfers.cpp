#include "serialize/ObjectReferenceTransfers.h"

#include "core/objects/PersistentObjectProvider.h"

#include "serialize/ByteSwap.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TypeTree.h"

namespace vireo {

namespace {

inline void objectReferenceReadWords(StreamReader& reader, int32_t words[2], bool swap) {
    reader.cursor.readInline<4>(&words[0]);
    reader.cursor.readInline<4>(&words[1]);
    if (swap) {
        byteSwapValue(words[0]);
        byteSwapValue(words[1]);
    }
}

inline int32_t objectReferenceReadId(StreamReader& reader, bool swap) {
    int32_t words[2];
    objectReferenceReadWords(reader, words, swap);
    return instanceIdFromStoredReference(reader.getFlags(), words[0], words[1]);
}

// Converting read of the two words inside the open field; absent words count as 0.
int32_t objectReferenceConvertingReadId(ConvertingReader& reader) {
    int32_t fileIndex = 0;
    int32_t localId = 0;
    reader.transferInt32(&fileIndex, kFileIndexFieldName);
    reader.transferInt32(&localId, kLocalIdFieldName);
    return instanceIdFromStoredReference(reader.getFlags(), fileIndex, localId);
}

} // namespace

void transferObjectReferenceTypeTree(TypeTreeBuilder& builder, const void* referenceAddress) {
    // In memory a reference is the instance id alone: the local id has no address.
    builder.addLeaf(kFileIndexFieldName, kIntTypeName, referenceAddress, 4, 0);
    builder.addLeaf(kLocalIdFieldName, kIntTypeName, nullptr, 4, 0);
}

int32_t instanceIdFromStoredReference(uint32_t transferFlags, int32_t fileIndex, int32_t localId) {
    if ((transferFlags & kTransferRemapReferences) != 0) {
        return instanceIdFromFileReference(fileIndex, localId);
    }
    return fileIndex;
}

void transferObjectReferenceStreamRead(StreamReader& reader, ObjectReference& reference) {
    reference.instanceId = objectReferenceReadId(reader, false);
}

void transferObjectReferenceStreamRead(StreamReader& reader, LazyObjectReference& reference) {
    reference.setInstanceId(objectReferenceReadId(reader, false));
}

void transferObjectReferenceStreamReadSwapped(StreamReader& reader, ObjectReference& reference) {
    reference.instanceId = objectReferenceReadId(reader, true);
}

void transferObjectReferenceStreamReadSwapped(StreamReader& reader, LazyObjectReference& reference) {
    reference.setInstanceId(objectReferenceReadId(reader, true));
}

void writeObjectReferenceInstanceId(StreamWriter& writer, int32_t instanceId) {
    int32_t words[2] = {instanceId, 0};
    if (writer.hasFlag(kTransferRemapReferences)) {
        const FileReference stored = getFileReferenceOfInstance(instanceId);
        words[0] = stored.fileIndex;
        words[1] = stored.localId;
    }
    if (writer.hasFlag(kTransferSwapBytes)) {
        byteSwapValue(words[0]);
        byteSwapValue(words[1]);
    }
    writer.cursor.writeInline<4>(&words[0]);
    writer.cursor.writeInline<4>(&words[1]);
}

void transferObjectReferenceStreamWrite(StreamWriter& writer, const ObjectReference& reference) {
    writeObjectReferenceInstanceId(writer, reference.instanceId);
}

void transferObjectReferenceStreamWrite(StreamWriter& writer, const LazyObjectReference& reference) {
    writeObjectReferenceInstanceId(writer, reference.getInstanceId());
}

void transferObjectReferenceConvertingRead(ConvertingReader& reader, ObjectReference& reference) {
    reference.instanceId = objectReferenceConvertingReadId(reader);
}

void transferObjectReferenceConvertingRead(ConvertingReader& reader, LazyObjectReference& reference) {
    reference.setInstanceId(objectReferenceConvertingReadId(reader));
}

// ---- whole fields ---------------------------------------------------------------------------------------

void transferObjectReferenceField(TypeTreeBuilder& builder, ObjectReference& reference, const char* fieldName,
                                  const char* typeName, uint32_t metaFlags) {
    builder.beginNode(fieldName, typeName, &reference, metaFlags);
    transferObjectReferenceTypeTree(builder, &reference);
    builder.endNode();
}

void transferObjectReferenceField(StreamReader& reader, ObjectReference& reference, const char*, const char*,
                                  uint32_t) {
    transferObjectReferenceStreamRead(reader, reference);
}

void transferObjectReferenceField(SwappedStreamReader& reader, ObjectReference& reference, const char*,
                                  const char*, uint32_t) {
    transferObjectReferenceStreamReadSwapped(reader, reference);
}

void transferObjectReferenceField(StreamWriter& writer, ObjectReference& reference, const char*, const char*,
                                  uint32_t) {
    transferObjectReferenceStreamWrite(writer, reference);
}

void transferObjectReferenceField(ConvertingReader& reader, ObjectReference& reference, const char* fieldName,
                                  const char* typeName, uint32_t) {
    if (reader.beginFieldOrConvert(&reference, fieldName, typeName)) {
        transferObjectReferenceConvertingRead(reader, reference);
        reader.endField();
    }
}

void transferObjectReferenceField(ReferenceRemapper& remapper, ObjectReference& reference, const char*,
                                  const char*, uint32_t metaFlags) {
    remapper.remapReference(reference, metaFlags);
}

void transferObjectReferenceField(TypeTreeBuilder& builder, LazyObjectReference& reference,
                                  const char* fieldName, const char* typeName, uint32_t metaFlags) {
    builder.beginNode(fieldName, typeName, &reference, metaFlags);
    transferObjectReferenceTypeTree(builder, nullptr);
    builder.endNode();
}

void transferObjectReferenceField(StreamReader& reader, LazyObjectReference& reference, const char*,
                                  const char*, uint32_t) {
    transferObjectReferenceStreamRead(reader, reference);
}

void transferObjectReferenceField(SwappedStreamReader& reader, LazyObjectReference& reference, const char*,
                                  const char*, uint32_t) {
    transferObjectReferenceStreamReadSwapped(reader, reference);
}

void transferObjectReferenceField(StreamWriter& writer, LazyObjectReference& reference, const char*,
                                  const char*, uint32_t) {
    transferObjectReferenceStreamWrite(writer, reference);
}

void transferObjectReferenceField(ConvertingReader& reader, LazyObjectReference& reference,
                                  const char* fieldName, const char* typeName, uint32_t) {
    // A converter writes a plain instance id; the lazy form is made from it afterwards.
    ObjectReference plain{reference.getInstanceId()};
    TypeConverterFn converter = nullptr;
    const int32_t found = reader.beginField(fieldName, typeName, &converter, false);
    if (found == kFieldMissing) {
        return;
    }
    if (found > 0) {
        transferObjectReferenceConvertingRead(reader, reference);
    } else if (converter != nullptr) {
        converter(&plain.instanceId, reader);
        reference.setInstanceId(plain.instanceId);
    }
    reader.endField();
}

void transferObjectReferenceField(ReferenceRemapper& remapper, LazyObjectReference& reference, const char*,
                                  const char*, uint32_t metaFlags) {
    remapper.remapReference(reference, metaFlags);
}

} // namespace vireo
