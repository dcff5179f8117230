/*
 * Moves object references between memory and a stored form of two 32-bit words, for plain
 * references, lazy ones and lists, in each transfer kind. On the stream paths an instance id
 * becomes words in writeObjectReferenceInstanceId, and words become an id again in
 * instanceIdFromStoredReference. Both obey kTransferRemapReferences, so reader and writer must
 * agree on that flag or the words are misread. The field and list overloads in the second half
 * pick the path by the static type of the transfer object. Resident lists are the exception: they
 * hold one word per element, which is taken as the instance id without any mapping.
 */
#include "serialize/ObjectReferenceTransfers.h"

#include "core/objects/PersistentObjectProvider.h"

#include "serialize/ByteSwap.h"
#include "serialize/ConvertingReader.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"

#include <cstring>

namespace vireo {

namespace {

// The file index comes first and the local id second. Each word is swapped on its own, so the
// order of the two words is the same in both byte orders.
inline void objectReferenceReadWords(StreamReader& reader, int32_t words[2], bool swap) {
    reader.cursor.readInline<4>(&words[0]);
    reader.cursor.readInline<4>(&words[1]);
    if (swap) {
        byteSwapValue(words[0]);
        byteSwapValue(words[1]);
    }
}

// Both words are consumed even when the flags make the second one irrelevant, so the cursor moves
// on by 8 bytes in either case.
inline int32_t objectReferenceReadId(StreamReader& reader, bool swap) {
    int32_t words[2];
    objectReferenceReadWords(reader, words, swap);
    return instanceIdFromStoredReference(reader.getFlags(), words[0], words[1]);
}

// Converting read of the two words inside the open field; absent words count as 0.
int32_t objectReferenceConvertingReadId(ConvertingReader& reader) {
    // The words land in locals, so the id the reference held before has no part in the result: if
    // only a file index of 3 is stored, the pair resolved is (3, 0).
    int32_t fileIndex = 0;
    int32_t localId = 0;
    reader.transferInt32(&fileIndex, kFileIndexFieldName);
    reader.transferInt32(&localId, kLocalIdFieldName);
    return instanceIdFromStoredReference(reader.getFlags(), fileIndex, localId);
}

// Resident-reference mode: the stream holds (count, offset) and the instance ids stand in resident memory,
// 32 bits each. Without resident data the cursor reports and the list stays as it was.
void referenceListReadResident(StreamReader& reader, DynamicArray<ObjectReference>& list, bool swap) {
    uint32_t count = 0;
    const uint8_t* data = readResidentArray(reader, kResidentObjectReferenceBytes, swap, count);
    if (data == nullptr) {
        return;
    }
    // The list is emptied only once the data is known to be there; clearing earlier would lose the
    // old elements when the lookup fails.
    list.clear();
    list.reserve(count);
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t word;
        // Copying bytes avoids assuming that the data is aligned for a 32-bit load. The index is
        // widened before the multiplication because the product can pass 32 bits: element
        // 0x40000000 at 4 bytes each starts at 2^32, which would wrap to 0.
        std::memcpy(&word, data + static_cast<size_t>(k) * kResidentObjectReferenceBytes, sizeof(word));
        if (swap) {
            word = byteSwap32(word);
        }
        ObjectReference reference;
        reference.instanceId = static_cast<int32_t>(word);
        list.pushBack(reference);
    }
}

template <typename Reader> void referenceListStreamRead(Reader& reader, DynamicArray<ObjectReference>& list) {
    // This test has to come before the count is read, because in resident mode an offset follows
    // the count where the elements would otherwise stand.
    if (reader.residentReference) {
        referenceListReadResident(reader, list, Reader::kSwapsBytes);
        return;
    }
    uint32_t count = 0;
    // The count is checked against the bytes present before the list grows.
    reader.transferElementCount(count, kStoredObjectReferenceBytes);
    // The length becomes the stored count, so a count of 0 empties the list. The loop then
    // overwrites the id of every element, whether it was kept or newly added.
    list.resize(count);
    for (ObjectReference& reference : list) {
        // Both functions accept a plain StreamReader, so calling the wrong one would still compile
        // and yield ids in the wrong byte order.
        if constexpr (Reader::kSwapsBytes) {
            transferObjectReferenceStreamReadSwapped(reader, reference);
        } else {
            transferObjectReferenceStreamRead(reader, reference);
        }
    }
}

// The count goes first, then 8 bytes for each reference: three references add 24 bytes after the
// count.
void referenceListStreamWrite(StreamWriter& writer, DynamicArray<ObjectReference>& list) {
    uint32_t count = static_cast<uint32_t>(list.size());
    writer.transferElementCount(count, kStoredObjectReferenceBytes);
    for (const ObjectReference& reference : list) {
        transferObjectReferenceStreamWrite(writer, reference);
    }
}

void referenceListTypeTree(TypeTreeBuilder& builder, DynamicArray<ObjectReference>& list,
                           const char* fieldName, const char* elementTypeName) {
    builder.beginNode(fieldName, kVectorTypeName, &list, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    // One sample element describes them all, so the tree has the same shape for an empty list as
    // for a long one.
    ObjectReference element;
    transferObjectReferenceField(builder, element, kArrayElementName, elementTypeName);
    builder.endNodeVariableSize();
    builder.endNode();
}

// The list field by name: the same stored type is read element by element, another type goes through
// the converter registered for it, an absent field leaves the list unchanged.
void referenceListConvertingRead(ConvertingReader& reader, DynamicArray<ObjectReference>& list,
                                 const char* fieldName, const char* elementTypeName) {
    // A false result leaves no field open for this function, so endField below is reached only
    // after true.
    if (!reader.beginFieldOrConvert(&list, fieldName, kVectorTypeName)) {
        return;
    }
    // The first callback sizes the list and must run before the other two, which index into it.
    // They look up list[k] on each call instead of keeping a pointer, since resizing may move the
    // storage.
    transferArrayConvertingRead(
        reader, elementTypeName, true, [&](uint32_t n) { list.resize(n); },
        [&](uint32_t k) { transferObjectReferenceConvertingRead(reader, list[k]); },
        [&](uint32_t k, TypeConverterFn converter) { converter(&list[k], reader); });
    reader.endField();
}

} // namespace

// The caller has already opened the reference's node. The leaves follow the order in which the
// stream functions handle the words. The address is null for lazy references, whose id is reached
// through accessors.
void transferObjectReferenceTypeTree(TypeTreeBuilder& builder, const void* referenceAddress) {
    // In memory a reference is the instance id alone: the local id has no address.
    builder.addLeaf(kFileIndexFieldName, kIntTypeName, referenceAddress, 4, kObjectReferenceMemberFlags);
    builder.addLeaf(kLocalIdFieldName, kIntTypeName, nullptr, 4, kObjectReferenceMemberFlags);
}

// With the remap flag, words (2, 15) are resolved as file index 2 and local id 15. Without it,
// words (1204, 0) simply give instance id 1204 and the second word is ignored.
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

// The swap is fixed by the choice of function and not looked up in the reader, so the caller must
// know the byte order of the stream.
void transferObjectReferenceStreamReadSwapped(StreamReader& reader, ObjectReference& reference) {
    reference.instanceId = objectReferenceReadId(reader, true);
}

void transferObjectReferenceStreamReadSwapped(StreamReader& reader, LazyObjectReference& reference) {
    reference.setInstanceId(objectReferenceReadId(reader, true));
}

void writeObjectReferenceInstanceId(StreamWriter& writer, int32_t instanceId) {
    // Without remapping the id travels in the first word, and the zero only fills the second,
    // keeping the stored size at 8 bytes.
    int32_t words[2] = {instanceId, 0};
    if (writer.hasFlag(kTransferRemapReferences)) {
        const FileReference stored = getFileReferenceOfInstance(instanceId);
        words[0] = stored.fileIndex;
        words[1] = stored.localId;
    }
    // Swapping comes last, because the lookup above needs the id in native order.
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

// The names are ignored because the stream carries none: a field is identified by its position
// alone, so reads must follow the order of the writes.
void transferObjectReferenceField(StreamReader& reader, ObjectReference& reference, const char*, const char*,
                                  uint32_t) {
    transferObjectReferenceStreamRead(reader, reference);
}

// This overload is needed because a SwappedStreamReader also converts to StreamReader&; without it
// the call would pick the overload above and read the words unswapped.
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

namespace {

// Names the field for the remapper's functor while one of its references is remapped.
class ObjectReferenceRemapFieldScope {
public:
    // The former names are saved before the body replaces them, so scopes can nest. Only the
    // pointers are kept, so the strings must outlive the scope.
    ObjectReferenceRemapFieldScope(ReferenceRemapper& remapper, const char* fieldName, const char* typeName)
        : target(remapper), previousField(remapper.currentFieldName), previousType(remapper.currentTypeName) {
        remapper.currentFieldName = fieldName;
        remapper.currentTypeName = typeName;
    }
    ~ObjectReferenceRemapFieldScope() {
        target.currentFieldName = previousField;
        target.currentTypeName = previousType;
    }
    // A copy would put the former names back a second time, possibly while another scope is
    // active.
    ObjectReferenceRemapFieldScope(const ObjectReferenceRemapFieldScope&) = delete;
    ObjectReferenceRemapFieldScope& operator=(const ObjectReferenceRemapFieldScope&) = delete;

private:
    ReferenceRemapper& target;
    const char* previousField;
    const char* previousType;
};

} // namespace

void transferObjectReferenceField(ReferenceRemapper& remapper, ObjectReference& reference,
                                  const char* fieldName, const char* typeName, uint32_t metaFlags) {
    // The scope must be a named local: an unnamed temporary would be destroyed at the end of its
    // own statement, before remapReference runs.
    ObjectReferenceRemapFieldScope named(remapper, fieldName, typeName);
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
    // Three outcomes follow: a missing field returns with nothing to close, a positive result
    // reads the two words directly, and anything else needs a converter. With no converter the
    // reference keeps its id, but the field was opened and must still be closed.
    TypeConverterFn converter = nullptr;
    const int32_t found = reader.beginField(fieldName, typeName, &converter, false);
    if (found == kFieldMissing) {
        return;
    }
    if (found > 0) {
        transferObjectReferenceConvertingRead(reader, reference);
    } else if (converter != nullptr) {
        // The temporary starts with the current id, so a converter that writes nothing leaves the
        // reference with the id it had.
        converter(&plain.instanceId, reader);
        reference.setInstanceId(plain.instanceId);
    }
    reader.endField();
}

void transferObjectReferenceField(ReferenceRemapper& remapper, LazyObjectReference& reference,
                                  const char* fieldName, const char* typeName, uint32_t metaFlags) {
    ObjectReferenceRemapFieldScope named(remapper, fieldName, typeName);
    remapper.remapReference(reference, metaFlags);
}

void transferObjectReferenceList(TypeTreeBuilder& builder, DynamicArray<ObjectReference>& list,
                                 const char* fieldName, const char* elementTypeName) {
    referenceListTypeTree(builder, list, fieldName, elementTypeName);
}

void transferObjectReferenceList(StreamReader& reader, DynamicArray<ObjectReference>& list, const char*,
                                 const char*) {
    referenceListStreamRead(reader, list);
}

void transferObjectReferenceList(SwappedStreamReader& reader, DynamicArray<ObjectReference>& list,
                                 const char*, const char*) {
    referenceListStreamRead(reader, list);
}

void transferObjectReferenceList(StreamWriter& writer, DynamicArray<ObjectReference>& list, const char*,
                                 const char*) {
    referenceListStreamWrite(writer, list);
}

void transferObjectReferenceList(ConvertingReader& reader, DynamicArray<ObjectReference>& list,
                                 const char* fieldName, const char* elementTypeName) {
    referenceListConvertingRead(reader, list, fieldName, elementTypeName);
}

void transferObjectReferenceList(ReferenceRemapper& remapper, DynamicArray<ObjectReference>& list,
                                 const char* fieldName, const char* elementTypeName) {
    // One scope covers the whole loop, so every element is remapped under the list's field name
    // and its element type name.
    ObjectReferenceRemapFieldScope named(remapper, fieldName, elementTypeName);
    for (ObjectReference& reference : list) {
        // This overload has no meta flags parameter, so they come from the remapper itself. Ids
        // are replaced in place and the list keeps its length.
        remapper.remapReference(reference, remapper.getCurrentMetaFlags());
    }
}

} // namespace vireo
