// The script-field handlers of the wrapping classes (curves, gradients, edge insets): a field holds a
// managed object whose first field points to the native record, and the record is what is stored. Reads
// fill a local record, then take the object in the field (a new constructed one when the field is null),
// copy the record into it and store the object; writes store the record of the object in the field (of a
// new constructed object, not stored, when it is null); the type tree describes a default record. Arrays
// and lists hold such objects element by element; a null element reads as a new constructed object.

#include "scripting/ScriptFieldsInternal.h"

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryLabel.h"
#include "math/AnimationCurve.h"
#include "math/ColorGradient.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptWrappedRecords.h"
#include "serialize/ByteSwap.h"
#include "serialize/ConvertingReader.h"
#include "serialize/CurveTransfers.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "ui/EdgeInsets.h"

#include <cstring>

namespace vireo {

namespace {

// ---- the three records ----

struct ScriptFieldsCurveRecord {
    using Record = KeyframeCurve;
    static constexpr const char* kTypeName = kKeyframeCurveTypeName;
    static constexpr uint32_t kMinimumBytes = kStoredKeyframeCurveMinimumBytes;
    // An empty curve whose keys take the scripting label; both wrap modes clamp.
    static Record make() { return KeyframeCurve(kMemLabelScriptHandlers); }
    static void read(StreamReader& reader, Record& record, bool swapped) {
        swapped ? transferKeyframeCurveStreamReadSwapped(reader, record)
                : transferKeyframeCurveStreamRead(reader, record);
    }
    static void write(StreamWriter& writer, const Record& record) {
        transferKeyframeCurveStreamWrite(writer, record);
    }
    static void convert(ConvertingReader& reader, Record& record) {
        transferKeyframeCurveConvertingRead(reader, record);
    }
    static void tree(TypeTreeBuilder& builder, Record& record) {
        transferKeyframeCurveTypeTree(builder, record);
    }
};

struct ScriptFieldsGradientRecord {
    using Record = ColorGradient;
    static constexpr const char* kTypeName = kColorGradientTypeName;
    static constexpr uint32_t kMinimumBytes = kStoredColorGradientBytes;
    static Record make() { return ColorGradient(); }
    static void read(StreamReader& reader, Record& record, bool swapped) {
        swapped ? transferColorGradientStreamReadSwapped(reader, record)
                : transferColorGradientStreamRead(reader, record);
    }
    static void write(StreamWriter& writer, const Record& record) {
        transferColorGradientStreamWrite(writer, record);
    }
    static void convert(ConvertingReader& reader, Record& record) {
        transferColorGradientConvertingRead(reader, record);
    }
    static void tree(TypeTreeBuilder& builder, Record& record) {
        transferColorGradientTypeTree(builder, record);
    }
};

struct ScriptFieldsEdgeInsetsRecord {
    using Record = EdgeInsets;
    static constexpr const char* kTypeName = kEdgeInsetsTypeName;
    static constexpr uint32_t kMinimumBytes = kStoredEdgeInsetsBytes;
    static Record make() { return EdgeInsets(); }
    static void read(StreamReader& reader, Record& record, bool swapped) {
        swapped ? transferEdgeInsetsStreamReadSwapped(reader, record)
                : transferEdgeInsetsStreamRead(reader, record);
    }
    static void write(StreamWriter& writer, const Record& record) {
        transferEdgeInsetsStreamWrite(writer, record);
    }
    static void convert(ConvertingReader& reader, Record& record) {
        transferEdgeInsetsConvertingRead(reader, record);
    }
    static void tree(TypeTreeBuilder& builder, Record& record) {
        transferEdgeInsetsTypeTree(builder, record);
    }
};

// The type tree records the address of what it describes: a default record that outlives every tree.
template <typename Traits> typename Traits::Record& scriptFieldsWrappedPrototype() {
    static typename Traits::Record prototype = Traits::make();
    return prototype;
}

// ---- the objects ----

ManagedObject* scriptFieldsWrappedLoad(const void* address) {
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

uint32_t scriptFieldsWrappedReadCount(StreamReader& reader, bool swapped) {
    uint32_t count = 0;
    reader.readValue(count);
    return swapped ? byteSwap32(count) : count;
}

void scriptFieldsWrappedWriteCount(StreamWriter& writer, uint32_t count) {
    writer.writeValue(writer.hasFlag(kTransferSwapBytes) ? byteSwap32(count) : count);
}

// The managed array of the slot, made anew when its length is not count.
ManagedArray* scriptFieldsWrappedArrayOfCount(const ManagedFieldInfo& info, ManagedArraySlot& slot,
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
    scriptFieldsStoreReference(address, scriptFieldsWrappedAssign<Traits>(scriptFieldsWrappedLoad(address),
                                                                          info.fieldClass, record));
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
        scriptFieldsStoreReference(address, scriptFieldsWrappedAssign<Traits>(
                                                scriptFieldsWrappedLoad(address), info.fieldClass, record));
    }
}

template <typename Traits>
void scriptFieldsWrappedTypeTree(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    TypeTreeBuilder& builder = *static_cast<TypeTreeBuilder*>(frame.context);
    builder.beginNode(info.fieldName, Traits::kTypeName, nullptr, info.metaFlags);
    Traits::tree(builder, scriptFieldsWrappedPrototype<Traits>());
    builder.endNode();
}

// ---- arrays and lists ----

template <typename Traits, bool Swapped>
void scriptFieldsWrappedReadElements(const ManagedFieldInfo& info, StreamReader& reader,
                                     ManagedArraySlot& slot) {
    uint32_t count = scriptFieldsWrappedReadCount(reader, Swapped);
    if (reader.residentReference) {
        // (count, offset) stand in the stream and the data lies in resident stream memory: the cursor is
        // asked for it, and the array receives no elements.
        const uint32_t offset = scriptFieldsWrappedReadCount(reader, Swapped);
        reader.cursor.residentPointer(offset, 0);
        reader.residentReference = false;
        scriptFieldsWrappedArrayOfCount(info, slot, 0);
        return;
    }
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
    default:
        // The records hold no references: a references-only list leaves them out.
        return nullptr;
    }
}

} // namespace

bool isScriptFieldsWrappedCategory(ScriptFieldCategory category) {
    return category == ScriptFieldCategory::kCurve || category == ScriptFieldCategory::kGradient ||
           category == ScriptFieldCategory::kEdgeInsets;
}

uint32_t scriptFieldsWrappedMinimumBytes(ScriptFieldCategory category) {
    switch (category) {
    case ScriptFieldCategory::kCurve:
        return ScriptFieldsCurveRecord::kMinimumBytes;
    case ScriptFieldCategory::kGradient:
        return ScriptFieldsGradientRecord::kMinimumBytes;
    case ScriptFieldCategory::kEdgeInsets:
        return ScriptFieldsEdgeInsetsRecord::kMinimumBytes;
    default:
        return 0;
    }
}

ManagedFieldHandlerFunction scriptFieldsWrappedHandlerFor(ManagedTransferKindCode kind,
                                                          ScriptFieldCategory category, bool array) {
    switch (category) {
    case ScriptFieldCategory::kCurve:
        return scriptFieldsWrappedChoose<ScriptFieldsCurveRecord>(kind, array);
    case ScriptFieldCategory::kGradient:
        return scriptFieldsWrappedChoose<ScriptFieldsGradientRecord>(kind, array);
    case ScriptFieldCategory::kEdgeInsets:
        return scriptFieldsWrappedChoose<ScriptFieldsEdgeInsetsRecord>(kind, array);
    default:
        return nullptr;
    }
}

} // namespace vireo
