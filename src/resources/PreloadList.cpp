#include "resources/PreloadList.h"

#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "serialize/ByteSwap.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StringTransfers.h"

#include <cstring>
#include <type_traits>

namespace vireo {

namespace {

// Resident-reference mode: the stream holds (count, offset) and the instance ids stand in resident memory,
// 32 bits each. Without resident data the cursor reports and the list stays as it was.
void preloadListReadResident(StreamReader& reader, DynamicArray<ObjectReference>& list, bool swap) {
    uint32_t words[2] = {0, 0};
    reader.cursor.readInline<4>(&words[0]);
    reader.cursor.readInline<4>(&words[1]);
    reader.residentReference = false;
    if (swap) {
        words[0] = byteSwap32(words[0]);
        words[1] = byteSwap32(words[1]);
    }
    const uint64_t bytes = static_cast<uint64_t>(words[0]) * kPreloadListResidentReferenceBytes;
    const uint8_t* data = reader.cursor.residentPointer(
        words[1], bytes > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(bytes));
    if (data == nullptr) {
        return;
    }
    list.clear();
    list.reserve(words[0]);
    for (uint32_t k = 0; k < words[0]; ++k) {
        uint32_t word;
        std::memcpy(&word, data + static_cast<size_t>(k) * kPreloadListResidentReferenceBytes, sizeof(word));
        if (swap) {
            word = byteSwap32(word);
        }
        ObjectReference reference;
        reference.instanceId = static_cast<int32_t>(word);
        list.pushBack(reference);
    }
}

template <typename Reader> void preloadListStreamRead(Reader& reader, DynamicArray<ObjectReference>& list) {
    if (reader.residentReference) {
        preloadListReadResident(reader, list, Reader::kSwapsBytes);
        return;
    }
    uint32_t count = 0;
    // The count is checked against the bytes present before the list grows.
    reader.transferElementCount(count, kPreloadListStoredReferenceBytes);
    list.resize(count);
    for (ObjectReference& reference : list) {
        if constexpr (Reader::kSwapsBytes) {
            transferObjectReferenceStreamReadSwapped(reader, reference);
        } else {
            transferObjectReferenceStreamRead(reader, reference);
        }
    }
}

void preloadListStreamWrite(StreamWriter& writer, DynamicArray<ObjectReference>& list) {
    uint32_t count = static_cast<uint32_t>(list.size());
    writer.transferElementCount(count, kPreloadListStoredReferenceBytes);
    for (const ObjectReference& reference : list) {
        transferObjectReferenceStreamWrite(writer, reference);
    }
}

void preloadListTypeTree(TypeTreeBuilder& builder, DynamicArray<ObjectReference>& list) {
    builder.beginNode(kPreloadListObjectsFieldName, kVectorTypeName, &list, 0);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    ObjectReference element;
    transferObjectReferenceField(builder, element, kArrayElementName, kPreloadListElementTypeName);
    builder.endNodeVariableSize();
    builder.endNode();
}

// The list field by name: the same stored type is read element by element, another type goes through
// the converter registered for it, an absent field leaves the list unchanged.
void preloadListConvertingRead(ConvertingReader& reader, DynamicArray<ObjectReference>& list) {
    if (!reader.beginFieldOrConvert(&list, kPreloadListObjectsFieldName, kVectorTypeName)) {
        return;
    }
    transferArrayConvertingRead(
        reader, kPreloadListElementTypeName, true, [&](uint32_t n) { list.resize(n); },
        [&](uint32_t k) { transferObjectReferenceConvertingRead(reader, list[k]); },
        [&](uint32_t k, TypeConverterFn converter) { converter(&list[k], reader); });
    reader.endField();
}

} // namespace

PreloadList::PreloadList(MemoryLabel label, ObjectCreationMode mode)
    : NamedAsset(label, mode), objectList(label) {}

template <typename Kind> void PreloadList::transfer(Kind& kind) {
    NamedAsset::transfer(kind);
    if constexpr (std::is_same_v<Kind, TypeTreeBuilder>) {
        preloadListTypeTree(kind, objectList);
    } else if constexpr (std::is_same_v<Kind, ConvertingReader>) {
        preloadListConvertingRead(kind, objectList);
    } else if constexpr (std::is_same_v<Kind, ReferenceRemapper>) {
        for (ObjectReference& reference : objectList) {
            kind.remapReference(reference, kind.getCurrentMetaFlags());
        }
    } else if constexpr (std::is_same_v<Kind, StreamWriter>) {
        preloadListStreamWrite(kind, objectList);
    } else {
        preloadListStreamRead(kind, objectList);
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(PreloadList, PreloadList::kClassName);

Object* createPreloadListObject(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(PreloadList, label, label, mode);
}

void registerPreloadListClass() {
    if (findClassRecord(NamedAsset::kClassId) == nullptr) {
        registerNamedAssetClass();
    }
    addClassRecord(PreloadList::kClassId, NamedAsset::kClassId, PreloadList::kClassName,
                   static_cast<int32_t>(sizeof(PreloadList)), createPreloadListObject, false);
}

void registerPreloadListClassCallbacks() {
    registerClassCallbacks(PreloadList::kClassId, registerPreloadListClass, nullptr, nullptr, nullptr);
}

} // namespace vireo
