#pragma once
// The script-field handlers of the wrapping classes, for any record type: a field holds a managed object
// whose first field points to the native record, and the record is what is stored. Reads fill a local
// record, then take the object in the field (a new constructed one when the field is null), copy the record
// into it and store the object; writes store the record of the object in the field (of a new constructed
// object, not stored, when it is null); the type tree describes a default record. Arrays and lists hold
// such objects element by element; a null element reads as a new constructed object. Records that hold
// references have them visited by the remap, and objects that keep state made from their record are told to
// refresh after every read and every remap that writes back.
//
// The bridge instantiates them for the records of the math library (curves, gradients,
// ScriptFieldsWrapped.cpp); the bindings for the records of the subsystems above it (the UI's side offsets
// and control styles) and install those through setScriptFieldsRecordHandlers. Not for use outside the
// script-field sources.
//
// Each record's traits: Record, its stored type name kTypeName, the fewest stored bytes of one record
// kMinimumBytes, a default record make() and its transfers read, write, convert and tree; kHoldsReferences
// with remap() for records that hold references, and kRefreshesObjects with refresh() (the managed object
// told that its record changed) for those whose objects keep state made from the record.

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptFieldsInternal.h"
#include "scripting/ScriptWrappedRecords.h"
#include "serialize/ByteSwap.h"
#include "serialize/ConvertingReader.h"
#include "serialize/CurveTransfers.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"

#include <cstring>

namespace vireo {

// Records whose objects keep nothing made from the record.
struct ScriptFieldsPlainRecord {
    static constexpr bool kHoldsReferences = false;
    static constexpr bool kRefreshesObjects = false;
    static void refresh(ManagedObject*) {}
};

// The type tree records the address of what it describes: a default record that outlives every tree.
template <typename Traits> typename Traits::Record& scriptFieldsWrappedPrototype() {
    static typename Traits::Record prototype = Traits::make();
    return prototype;
}

// ---- the objects ----

inline ManagedObject* scriptFieldsWrappedLoad(const void* address) {
    ManagedObject* object;
    std::memcpy(&object, address, sizeof(object));
    return object;
}

// The object's record receives a copy of the record; a null object becomes a new constructed one. The
// object is the result (null when the runtime cannot make one).
template <typename Traits>
ManagedObject* scriptFieldsWrappedAssign(ManagedObject* object, ManagedClass* managedClass,
                                         const typename Traits::Record& record) {
    if (object == nullptr) {
        object = scriptFieldsNewInitialisedObject(managedClass);
    }
    if (auto* native = getWrappedRecord<typename Traits::Record>(object)) {
        *native = record;
    }
    return object;
}

// The record an object stores: its own, or (null object, or one without a record) a default one.
template <typename Traits>
void scriptFieldsWrappedWriteObject(StreamWriter& writer, ManagedObject* object, ManagedClass* managedClass) {
    if (object == nullptr) {
        // A new constructed object stands in; the field is left as it was.
        object = scriptFieldsNewInitialisedObject(managedClass);
    }
    if (const auto* native = getWrappedRecord<typename Traits::Record>(object)) {
        Traits::write(writer, *native);
    } else {
        Traits::write(writer, Traits::make());
    }
}

inline uint32_t scriptFieldsWrappedReadCount(StreamReader& reader, bool swapped) {
    uint32_t count = 0;
    reader.readValue(count);
    return swapped ? byteSwap32(count) : count;
}

inline void scriptFieldsWrappedWriteCount(StreamWriter& writer, uint32_t count) {
    writer.writeValue(writer.hasFlag(kTransferSwapBytes) ? byteSwap32(count) : count);
}

// The managed array of the slot, made anew when its length is not count.
inline ManagedArray* scriptFieldsWrappedArrayOfCount(const ManagedFieldInfo& info, ManagedArraySlot& slot,
                                                     uint32_t count) {
    if (slot.array == nullptr || slot.count < 0 || static_cast<uint32_t>(slot.count) != count) {
        slot.array = newManagedArray(info.valueClass, static_cast<int32_t>(sizeof(void*)), count);
        slot.count = slot.array != nullptr ? static_cast<int32_t>(count) : -1;
    }
    return slot.array;
}

// ---- single fields ----

template <typename Traits, bool Swapped>
void scriptFieldsWrappedRead(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    char* address = scriptFieldsAddress(frame.location, info);
    if (address == nullptr) {
        return;
    }
    typename Traits::Record record = Traits::make();
    Traits::read(*static_cast<StreamReader*>(frame.context), record, Swapped);
    ManagedObject* object =
        scriptFieldsWrappedAssign<Traits>(scriptFieldsWrappedLoad(address), info.fieldClass, record);
    scriptFieldsStoreReference(address, object);
    Traits::refresh(object);
}

template <typename Traits>
void scriptFieldsWrappedWrite(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    char* address = scriptFieldsAddress(frame.location, info);
    StreamWriter& writer = *static_cast<StreamWriter*>(frame.context);
    scriptFieldsWrappedWriteObject<Traits>(
        writer, address != nullptr ? scriptFieldsWrappedLoad(address) : nullptr, info.fieldClass);
}

template <typename Traits>
void scriptFieldsWrappedConvert(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    char* address = scriptFieldsAddress(frame.location, info);
    if (address == nullptr) {
        return;
    }
    ConvertingReader& reader = *static_cast<ConvertingReader*>(frame.context);
    // The members are matched by name.
    if (reader.beginField(info.fieldName, Traits::kTypeName, nullptr, true) == kFieldMissing) {
        return;
    }
    typename Traits::Record record = Traits::make();
    Traits::convert(reader, record);
    reader.endField();
    if (reader.wasFieldRead()) {
        ManagedObject* object =
            scriptFieldsWrappedAssign<Traits>(scriptFieldsWrappedLoad(address), info.fieldClass, record);
        scriptFieldsStoreReference(address, object);
        Traits::refresh(object);
    }
}

template <typename Traits>
void scriptFieldsWrappedTypeTree(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    TypeTreeBuilder& builder = *static_cast<TypeTreeBuilder*>(frame.context);
    builder.beginNode(info.fieldName, Traits::kTypeName, nullptr, info.metaFlags);
    Traits::tree(builder, scriptFieldsWrappedPrototype<Traits>());
    builder.endNode();
}

// The record's references in place, under the field's meta flags; the object is told when they were
// written back. A null field holds no reference.
template <typename Traits>
void scriptFieldsWrappedRemapObject(ReferenceRemapper& remapper, ManagedObject* object) {
    if (auto* native = object != nullptr ? getWrappedRecord<typename Traits::Record>(object) : nullptr) {
        Traits::remap(remapper, *native);
        if (remapper.isWritingBack()) {
            Traits::refresh(object);
        }
    }
}

template <typename Traits>
void scriptFieldsWrappedRemap(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    char* address = scriptFieldsAddress(frame.location, info);
    if (address == nullptr) {
        return;
    }
    ReferenceRemapper& remapper = *static_cast<ReferenceRemapper*>(frame.context);
    remapper.pushMetaFlags(info.metaFlags);
    scriptFieldsWrappedRemapObject<Traits>(remapper, scriptFieldsWrappedLoad(address));
    remapper.popMetaFlags();
}

// ---- arrays and lists ----

template <typename Traits> void scriptFieldsWrappedRefreshElements(const ManagedArraySlot& slot) {
    if constexpr (Traits::kRefreshesObjects) {
        const uint32_t count =
            slot.array != nullptr && slot.count > 0 ? static_cast<uint32_t>(slot.count) : 0;
        for (uint32_t i = 0; i < count; ++i) {
            Traits::refresh(getManagedArrayElementRef(slot.array, i));
        }
    }
}

template <typename Traits, bool Swapped>
void scriptFieldsWrappedReadElements(const ManagedFieldInfo& info, StreamReader& reader,
                                     ManagedArraySlot& slot) {
    if (reader.residentReference) {
        // (count, offset) stand in the stream and the data lies in resident stream memory: the cursor is
        // asked for it (the records have no fixed size), and the array receives no elements.
        uint32_t storedCount = 0;
        readResidentArray(reader, 0, Swapped, storedCount);
        scriptFieldsWrappedArrayOfCount(info, slot, 0);
        return;
    }
    uint32_t count = scriptFieldsWrappedReadCount(reader, Swapped);
    // Every element takes at least this many stored bytes: a count that cannot fit is refused before the
    // array is made.
    if (count != 0 && !reader.cursor.requireBytes(static_cast<uint64_t>(count) * Traits::kMinimumBytes)) {
        count = 0;
    }
    ManagedArray* array = scriptFieldsWrappedArrayOfCount(info, slot, count);
    typename Traits::Record record = Traits::make();
    for (uint32_t i = 0; i < count; ++i) {
        Traits::read(reader, record, Swapped);
        if (array != nullptr) {
            setManagedArrayElementRef(array, i,
                                      scriptFieldsWrappedAssign<Traits>(getManagedArrayElementRef(array, i),
                                                                        info.valueClass, record));
        }
    }
}

template <typename Traits, bool Swapped>
void scriptFieldsWrappedReadArray(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    ScriptFieldsArrayAccess access;
    if (!scriptFieldsGetArray(info, frame.location, access)) {
        return;
    }
    scriptFieldsWrappedReadElements<Traits, Swapped>(info, *static_cast<StreamReader*>(frame.context),
                                                     access.slot);
    if (access.slot.count != -1) {
        scriptFieldsSetArray(access);
        scriptFieldsWrappedRefreshElements<Traits>(access.slot);
    }
}

template <typename Traits>
void scriptFieldsWrappedWriteArray(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    StreamWriter& writer = *static_cast<StreamWriter*>(frame.context);
    ScriptFieldsArrayAccess access;
    if (!scriptFieldsGetArray(info, frame.location, access)) {
        scriptFieldsWrappedWriteCount(writer, 0);
        return;
    }
    ManagedArray* array = access.slot.array;
    const uint32_t count =
        array != nullptr && access.slot.count > 0 ? static_cast<uint32_t>(access.slot.count) : 0;
    scriptFieldsWrappedWriteCount(writer, count);
    for (uint32_t i = 0; i < count; ++i) {
        scriptFieldsWrappedWriteObject<Traits>(writer, getManagedArrayElementRef(array, i), info.valueClass);
    }
}

// The stored array is read into native records first: the managed array changes only when the field was
// read.
template <typename Traits>
void scriptFieldsWrappedConvertArray(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    ScriptFieldsArrayAccess access;
    if (!scriptFieldsGetArray(info, frame.location, access)) {
        return;
    }
    ConvertingReader& reader = *static_cast<ConvertingReader*>(frame.context);
    if (reader.beginField(info.fieldName, kVectorTypeName, nullptr, true) == kFieldMissing) {
        return;
    }
    DynamicArray<typename Traits::Record> records(kMemLabelTemp);
    const bool found = transferArrayConvertingRead(
        reader, Traits::kTypeName, true,
        [&](uint32_t count) {
            records.clear();
            records.reserve(count);
            for (uint32_t k = 0; k < count; ++k) {
                records.pushBack(Traits::make());
            }
        },
        [&](uint32_t k) { Traits::convert(reader, records[k]); },
        [&](uint32_t k, TypeConverterFn converter) { converter(&records[k], reader); });
    reader.endField();
    if (!found || !reader.wasFieldRead()) {
        return;
    }
    const uint32_t count = static_cast<uint32_t>(records.size());
    ManagedArray* array = scriptFieldsWrappedArrayOfCount(info, access.slot, count);
    if (array == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        setManagedArrayElementRef(array, i,
                                  scriptFieldsWrappedAssign<Traits>(getManagedArrayElementRef(array, i),
                                                                    info.valueClass, records[i]));
    }
    scriptFieldsSetArray(access);
    scriptFieldsWrappedRefreshElements<Traits>(access.slot);
}

template <typename Traits>
void scriptFieldsWrappedTypeTreeArray(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    TypeTreeBuilder& builder = *static_cast<TypeTreeBuilder*>(frame.context);
    builder.beginNode(info.fieldName, kVectorTypeName, nullptr, info.metaFlags);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    builder.beginNode(kArrayElementName, Traits::kTypeName, nullptr, 0);
    Traits::tree(builder, scriptFieldsWrappedPrototype<Traits>());
    builder.endNode();
    builder.endNodeVariableSize();
    builder.endNode();
}

template <typename Traits>
void scriptFieldsWrappedRemapArray(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    ScriptFieldsArrayAccess access;
    if (!scriptFieldsGetArray(info, frame.location, access) || access.slot.array == nullptr) {
        return;
    }
    ReferenceRemapper& remapper = *static_cast<ReferenceRemapper*>(frame.context);
    const uint32_t count = access.slot.count > 0 ? static_cast<uint32_t>(access.slot.count) : 0;
    remapper.pushMetaFlags(info.metaFlags);
    for (uint32_t i = 0; i < count; ++i) {
        scriptFieldsWrappedRemapObject<Traits>(remapper, getManagedArrayElementRef(access.slot.array, i));
    }
    remapper.popMetaFlags();
}

// ---- choice ----

template <typename Traits>
ManagedFieldHandlerFunction scriptFieldsWrappedChoose(ManagedTransferKindCode kind, bool array) {
    switch (kind) {
    case kManagedKindStreamRead:
        return array ? &scriptFieldsWrappedReadArray<Traits, false> : &scriptFieldsWrappedRead<Traits, false>;
    case kManagedKindStreamReadSwapped:
        return array ? &scriptFieldsWrappedReadArray<Traits, true> : &scriptFieldsWrappedRead<Traits, true>;
    case kManagedKindStreamWrite:
        return array ? &scriptFieldsWrappedWriteArray<Traits> : &scriptFieldsWrappedWrite<Traits>;
    case kManagedKindConvertingRead:
        return array ? &scriptFieldsWrappedConvertArray<Traits> : &scriptFieldsWrappedConvert<Traits>;
    case kManagedKindTypeTree:
        return array ? &scriptFieldsWrappedTypeTreeArray<Traits> : &scriptFieldsWrappedTypeTree<Traits>;
    case kManagedKindRemapReferences:
        if constexpr (Traits::kHoldsReferences) {
            return array ? &scriptFieldsWrappedRemapArray<Traits> : &scriptFieldsWrappedRemap<Traits>;
        }
        return nullptr;
    default:
        // Records without references: a references-only list leaves them out.
        return nullptr;
    }
}

} // namespace vireo
