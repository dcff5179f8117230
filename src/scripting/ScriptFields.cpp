/*
 * Stores and restores the fields of managed script objects by running flat lists of handler
 * functions over their memory. A walk over a class's reflected fields picks those to store, gives
 * them a category and a handler for the transfer kind, and puts a nested record's entries straight
 * after its own entry. Running a list moves a cursor along the entries; a nested entry runs its
 * range on another location and moves the cursor past it. Lists are cached per class in an atomic
 * cell. The stream handlers write no field names, so writing and reading depend on the same order
 * and alignment.
 */
#include "scripting/ScriptFields.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "core/threads/Mutex.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptFieldsInternal.h"
#include "scripting/ScriptMethods.h"
#include "scripting/ScriptWrappers.h"
#include "serialize/ByteSwap.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/StringTransfers.h"

#include <cstring>

namespace vireo {

namespace {

// ---- Recognised classes ----

ScriptFieldClasses g_scriptFieldClasses{};
// Lists are built on the loading thread as well as the main thread: the table is filled once under the lock.
std::atomic<bool> g_scriptFieldClassesLoaded{false};

// A function-local static is constructed on first use, and the language makes that construction
// thread-safe, so the lock works however early the first caller comes.
Mutex& scriptFieldClassesMutex() {
    static Mutex mutex;
    return mutex;
}

ManagedClass* scriptFieldsEngineClass(ScriptClassHandleHolder& holder, const char* name) {
    return holder.findClass(name, kEngineScriptNamespace, kEngineScriptAssemblyName);
}

// A parameterless method of the class or of one of its base classes; null when none has it.
ManagedMethod* scriptFieldsFindInClassOrBases(ManagedClass* managedClass, const char* methodName) {
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    // The search starts at the class itself and climbs, so the most derived method of that name
    // wins.
    for (ManagedClass* c = managedClass; c != nullptr; c = managedClassParent(c)) {
        if (ManagedMethod* method = api.findMethodInClassByName(c, methodName, 0)) {
            return method;
        }
    }
    return nullptr;
}

} // namespace

// Shared with the handlers of the other kinds (ScriptFieldsInternal.h).

// Mode of the stream handlers: the writer, the native reader and the byte-swapped reader.
enum ScriptFieldsMode { kScriptFieldsWrite = 0, kScriptFieldsRead = 1, kScriptFieldsReadSwapped = 2 };

// Stored shape of the fixed-size categories; size 0 for the others.
ScriptFieldsValueShape scriptFieldsShape(ScriptFieldCategory category) {
    // The first number is the stored size in bytes, the second the unit that is reversed when byte
    // orders differ. A Vector3 is {12, 4}, three 4-byte numbers swapped one by one; a Color32 is
    // {4, 1}, four single bytes that are never swapped. Callers treat size 0 as "not a plain block
    // of bytes", so a new fixed-size category has to be added here to be stored.
    switch (category) {
    case ScriptFieldCategory::kByte:
    case ScriptFieldCategory::kInt8:
        return {1, 1};
    case ScriptFieldCategory::kInt16:
        return {2, 2};
    case ScriptFieldCategory::kInt32:
    case ScriptFieldCategory::kFloat:
    case ScriptFieldCategory::kLayerMask:
        return {4, 4};
    case ScriptFieldCategory::kInt64:
    case ScriptFieldCategory::kDouble:
        return {8, 8};
    case ScriptFieldCategory::kVector2:
        return {8, 4};
    case ScriptFieldCategory::kVector3:
        return {12, 4};
    case ScriptFieldCategory::kVector4:
        return {16, 4};
    case ScriptFieldCategory::kMatrix4x4:
        return {64, 4};
    case ScriptFieldCategory::kBox:
        return {24, 4};
    case ScriptFieldCategory::kColor32:
        return {4, 1};
    default:
        return {0, 0};
    }
}

// Writes count bytes made of units, in the writer's byte order.
void scriptFieldsWriteUnits(StreamWriter& writer, const void* bytes, uint32_t count, uint32_t unit) {
    if (count == 0) {
        return;
    }
    // Single bytes have no order, so they take the direct path even when the writer swaps.
    if (unit <= 1 || !writer.hasFlag(kTransferSwapBytes)) {
        writer.writeRawBytes(bytes, count);
        return;
    }
    // Swapping happens in this copy, since the source is the live managed object and must keep its
    // native order. 256 is a multiple of the units 2, 4 and 8, so no chunk ends inside a number:
    // 600 bytes go out as 256, 256 and 88.
    uint8_t buffer[256];
    const uint8_t* source = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
        const uint32_t chunk = count < sizeof(buffer) ? count : sizeof(buffer);
        std::memcpy(buffer, source, chunk);
        byteSwapUnits(buffer, chunk, unit);
        writer.writeRawBytes(buffer, chunk);
        source += chunk;
        count -= chunk;
    }
}

void scriptFieldsReadUnits(StreamReader& reader, void* bytes, uint32_t count, uint32_t unit, bool swapped) {
    if (count == 0) {
        return;
    }
    // The bytes land in their final place first and are swapped there; unlike the writer, the
    // reader owns the destination and needs no copy.
    reader.readRawBytes(bytes, count);
    if (swapped && unit > 1) {
        byteSwapUnits(bytes, count, unit);
    }
}

// The count that precedes arrays and strings: 4 bytes in the writer's byte order, read back by
// scriptFieldsReadCount.
void scriptFieldsWriteCount(StreamWriter& writer, uint32_t count) {
    if (writer.hasFlag(kTransferSwapBytes)) {
        count = byteSwap32(count);
    }
    writer.writeValue(count);
}

uint32_t scriptFieldsReadCount(StreamReader& reader, bool swapped) {
    uint32_t count = 0;
    reader.readValue(count);
    return swapped ? byteSwap32(count) : count;
}

char* scriptFieldsAddress(const ManagedValueLocation& location, const ManagedFieldInfo& info) {
    if (location.data == nullptr) {
        return nullptr;
    }
    // Field offsets are counted from the start of an object and so include its header. An object
    // location points at the header; a value-type location points at the bare value, so the header
    // size is taken off. With a 16-byte header, a field at offset 24 lies at data + 24 in an
    // object and at data + 8 in a bare value.
    return location.data + info.offset - (location.isObject ? 0 : kManagedObjectHeaderSize);
}

// References go into managed memory through the runtime's write barrier, so that the garbage
// collector learns of them; a plain memcpy would bypass it. Reading a reference out needs no
// barrier.
void scriptFieldsStoreReference(void* address, ManagedObject* value) {
    getManagedRuntimeApi().writeBarrierStore(address, value);
}

// Runs the default constructor as well, so fields that the stream does not set start with the
// values the class gives them. Returns null when the object cannot be made.
ManagedObject* scriptFieldsNewInitialisedObject(ManagedClass* managedClass) {
    ManagedObject* object = newManagedObject(managedClass);
    if (object != nullptr) {
        runDefaultConstructor(object);
    }
    return object;
}

// Layout: byte count, the bytes without a terminator, then alignment. An empty string is just its
// count.
void scriptFieldsWriteString(StreamWriter& writer, const ManagedString* managedString) {
    String text;
    managedStringToString(text, managedString);
    scriptFieldsWriteCount(writer, static_cast<uint32_t>(text.size()));
    if (!text.empty()) {
        writer.writeRawBytes(text.data(), static_cast<uint32_t>(text.size()));
    }
    writer.align();
}

ManagedString* scriptFieldsReadString(StreamReader& reader, bool swapped) {
    String text;
    if (swapped) {
        transferStringStreamReadSwapped(reader, text);
    } else {
        transferStringStreamRead(reader, text);
    }
    // Matches the align at the end of scriptFieldsWriteString; without it the next field would be
    // read from the padding.
    reader.align();
    return newManagedStringUtf8(text.data(), static_cast<uint32_t>(text.size()));
}

// Returns just the instance id; the callers turn it into a wrapper.
int32_t scriptFieldsReadReference(StreamReader& reader, bool swapped) {
    ObjectReference reference;
    if (swapped) {
        transferObjectReferenceStreamReadSwapped(reader, reference);
    } else {
        transferObjectReferenceStreamRead(reader, reference);
    }
    return reference.instanceId;
}

// ---- Handlers ----

template <int Mode> void scriptFieldsValueHandler(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    char* address = scriptFieldsAddress(frame.location, info);
    if (address == nullptr) {
        return;
    }
    const ScriptFieldsValueShape shape = scriptFieldsShape(info.category);
    // The mode is a template argument, so the untaken branch is left out and the context is cast
    // only to the type that belongs to the mode.
    if constexpr (Mode == kScriptFieldsWrite) {
        StreamWriter& writer = *static_cast<StreamWriter*>(frame.context);
        scriptFieldsWriteUnits(writer, address, shape.size, shape.unit);
        // Values of 1 or 2 bytes are followed by an alignment, so a byte field takes its byte plus
        // padding. The read branch has the same test, and the two must change together.
        if (shape.size < 4) {
            writer.align();
        }
    } else {
        StreamReader& reader = *static_cast<StreamReader*>(frame.context);
        scriptFieldsReadUnits(reader, address, shape.size, shape.unit, Mode == kScriptFieldsReadSwapped);
        if (shape.size < 4) {
            reader.align();
        }
    }
}

template <int Mode> void scriptFieldsStringHandler(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    char* address = scriptFieldsAddress(frame.location, info);
    if (address == nullptr) {
        return;
    }
    if constexpr (Mode == kScriptFieldsWrite) {
        ManagedString* value;
        // The field holds a managed reference, reached here through a raw address; memcpy fetches
        // it without assuming a type for that address.
        std::memcpy(&value, address, sizeof(value));
        scriptFieldsWriteString(*static_cast<StreamWriter*>(frame.context), value);
    } else {
        ManagedString* value = scriptFieldsReadString(*static_cast<StreamReader*>(frame.context),
                                                      Mode == kScriptFieldsReadSwapped);
        scriptFieldsStoreReference(address, reinterpret_cast<ManagedObject*>(value));
    }
}

template <int Mode>
void scriptFieldsReferenceHandler(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    char* address = scriptFieldsAddress(frame.location, info);
    if (address == nullptr) {
        return;
    }
    if constexpr (Mode == kScriptFieldsWrite) {
        ManagedObject* wrapper;
        std::memcpy(&wrapper, address, sizeof(wrapper));
        // A managed pointer means nothing outside this run, so the instance id is written in its
        // place and turned back into a wrapper on reading.
        writeObjectReferenceInstanceId(*static_cast<StreamWriter*>(frame.context),
                                       scriptFieldWrapperInstanceId(wrapper));
    } else {
        const int32_t id = scriptFieldsReadReference(*static_cast<StreamReader*>(frame.context),
                                                     Mode == kScriptFieldsReadSwapped);
        scriptFieldsStoreReference(address, scriptFieldWrapperForInstanceId(id));
    }
}

// The location of the record held by a nested field: the field's own bytes for a value type, else the
// object in the field (a new initialised object, stored into the field, when it is null).
ManagedValueLocation scriptFieldsNestedLocation(const ManagedFieldInfo& info,
                                                const ManagedValueLocation& outer) {
    char* address = scriptFieldsAddress(outer, info);
    // Null data tells the callers to skip the record.
    if (address == nullptr) {
        return {true, nullptr, info.fieldClass};
    }
    // A value type lies inside its owner, so the location is the field's own address, marked as
    // having no object header.
    if (info.typeCode == kManagedTypeValueType) {
        return {false, address, info.fieldClass};
    }
    ManagedObject* object;
    std::memcpy(&object, address, sizeof(object));
    // This applies to writing too: a null record is replaced by a new object in the script's
    // field, so its handlers still run and the stream holds the full record that a reader expects.
    if (object == nullptr) {
        object = scriptFieldsNewInitialisedObject(info.fieldClass);
        scriptFieldsStoreReference(address, object);
    }
    return {true, reinterpret_cast<char*>(object), info.fieldClass};
}

// Shared by the three stream kinds: the record itself stores nothing.
void scriptFieldsNestedHandler(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    // runManagedFieldHandlers has already stepped past this entry, so the cursor stands on the
    // record's first handler. It is moved past the whole range before the early return below: left
    // where it is, the outer loop would run the nested handlers on the outer object. With a
    // nestedCount of 3, entries i+1 to i+3 run here and the outer loop goes on at i+4.
    const ManagedFieldHandler* first = frame.cursor.current;
    const ManagedFieldHandler* end = first + info.nestedCount;
    frame.cursor.current = end;
    frame.cursor.remaining = static_cast<size_t>(frame.cursor.end - end);
    const ManagedValueLocation nested = scriptFieldsNestedLocation(info, frame.location);
    if (nested.data == nullptr) {
        return;
    }
    runManagedFieldHandlers(first, end, frame.context, nested);
}

// Serialization callbacks: the write runs the before-store method, the reads the after-load method.
template <int Mode>
void scriptFieldsCallbackHandler(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    // A list can hold a before-store and an after-load entry for one class, whatever its
    // direction. The mode picks the one that acts: a write skips the after-load entry, and a read
    // skips the before-store entry.
    const bool runs = Mode == kScriptFieldsWrite ? info.callbackBefore != 0 : info.callbackAfter != 0;
    if (!runs || info.callbackMethod == nullptr || frame.location.data == nullptr) {
        return;
    }
    ScriptInvocation invocation(ScriptMethodHandle{info.callbackMethod, info.callbackIsInstance != 0});
    invocation.target = reinterpret_cast<ManagedObject*>(frame.location.data);
    // An exception thrown by the script's callback is logged.
    invocation.logExceptions = true;
    invocation.invokeNoArgs();
}

// Finds the two fields of the core list class that hold its state: the backing array and the
// number of elements in use. False when either is missing, and the array handler then treats the
// field as having no array.
bool scriptFieldsListLayout(ManagedClass* listClass, uint32_t& itemsOffset, uint32_t& sizeOffset) {
    ManagedField* items = coreListItemsField(listClass);
    ManagedField* size = findManagedField(listClass, "_size");
    if (items == nullptr || size == nullptr) {
        return false;
    }
    itemsOffset = managedFieldOffset(items);
    sizeOffset = managedFieldOffset(size);
    return true;
}

bool scriptFieldsGetArray(const ManagedFieldInfo& info, const ManagedValueLocation& location,
                          ScriptFieldsArrayAccess& access) {
    access.fieldAddress = scriptFieldsAddress(location, info);
    if (access.fieldAddress == nullptr) {
        return false;
    }
    // A plain array is its own slot. The count -1 marks a null array, which keeps it apart from an
    // array of length 0.
    if (info.isList == 0) {
        std::memcpy(&access.slot.array, access.fieldAddress, sizeof(ManagedArray*));
        access.slot.count =
            access.slot.array != nullptr ? static_cast<int32_t>(managedArrayLength(access.slot.array)) : -1;
        return true;
    }
    // The offsets are kept in the access record, so scriptFieldsSetArray writes to the same places
    // without looking them up again.
    if (!scriptFieldsListLayout(info.fieldClass, access.itemsOffset, access.sizeOffset)) {
        return false;
    }
    std::memcpy(&access.list, access.fieldAddress, sizeof(ManagedObject*));
    if (access.list == nullptr) {
        // Not stored until the slot is stored back.
        access.list = scriptFieldsNewInitialisedObject(info.fieldClass);
        if (access.list == nullptr) {
            return false;
        }
    }
    char* listBytes = reinterpret_cast<char*>(access.list);
    std::memcpy(&access.slot.array, listBytes + access.itemsOffset, sizeof(ManagedArray*));
    // For a list the count is the number of elements in use, not the length of the backing array,
    // which may be longer.
    if (access.slot.array != nullptr) {
        std::memcpy(&access.slot.count, listBytes + access.sizeOffset, sizeof(int32_t));
    }
    return true;
}

void scriptFieldsSetArray(ScriptFieldsArrayAccess& access) {
    // A null list means that the field is a plain array, whose reference goes straight into the
    // field.
    if (access.list == nullptr) {
        scriptFieldsStoreReference(access.fieldAddress, reinterpret_cast<ManagedObject*>(access.slot.array));
        return;
    }
    char* listBytes = reinterpret_cast<char*>(access.list);
    scriptFieldsStoreReference(listBytes + access.itemsOffset,
                               reinterpret_cast<ManagedObject*>(access.slot.array));
    // The size is a plain integer and needs no write barrier. The list itself is stored last,
    // which is what puts a list newly made by scriptFieldsGetArray into the script's field.
    std::memcpy(listBytes + access.sizeOffset, &access.slot.count, sizeof(int32_t));
    scriptFieldsStoreReference(access.fieldAddress, access.list);
}

// The location of element i of an array of nested records (null class elements become new objects).
ManagedValueLocation scriptFieldsElementLocation(const ManagedFieldInfo& info, ManagedArray* array,
                                                 uint32_t index, int32_t elementSize) {
    // Value-type elements lie side by side in the array, so the location points into it and
    // carries no header.
    if (info.valueTypeCode == kManagedTypeValueType) {
        return {false, managedArrayElementAddress(array, index, static_cast<size_t>(elementSize)),
                info.valueClass};
    }
    ManagedObject* element = getManagedArrayElementRef(array, index);
    // As with nested fields, this happens on writing as well: the null slot is filled in the
    // script's array, so that the element has a record to store.
    if (element == nullptr) {
        element = scriptFieldsNewInitialisedObject(info.valueClass);
        setManagedArrayElementRef(array, index, element);
    }
    return {true, reinterpret_cast<char*>(element), info.valueClass};
}

int32_t scriptFieldsElementSize(const ManagedFieldInfo& info) {
    const ScriptFieldsValueShape shape = scriptFieldsShape(info.category);
    // For fixed-size categories the stored size doubles as the element size in managed memory.
    // That is what lets whole arrays be copied as one block.
    if (shape.size != 0) {
        return static_cast<int32_t>(shape.size);
    }
    if (info.category == ScriptFieldCategory::kNested && info.valueTypeCode == kManagedTypeValueType) {
        return managedArrayElementSize(info.valueClass);
    }
    // What remains are strings, references and class records, whose array slots hold one pointer.
    return static_cast<int32_t>(sizeof(void*));
}

void scriptFieldsWriteElements(const ManagedFieldInfo& info, ManagedHandlerFrame& frame,
                               const ManagedFieldHandler* nestedFirst) {
    StreamWriter& writer = *static_cast<StreamWriter*>(frame.context);
    ManagedArray* array = frame.array.array;
    // A null array is written as count 0, so after a read it can no longer be told from an empty
    // one.
    const uint32_t count =
        array != nullptr && frame.array.count > 0 ? static_cast<uint32_t>(frame.array.count) : 0;
    scriptFieldsWriteCount(writer, count);
    const ScriptFieldsValueShape shape = scriptFieldsShape(info.category);
    // Fixed-size elements lie next to each other and go out as one block, aligned once at the end
    // rather than per element. Three 2-byte values make a 4-byte count, 6 bytes of data and then
    // the padding.
    if (shape.size != 0) {
        if (count != 0) {
            scriptFieldsWriteUnits(writer, managedArrayElementAddress(array, 0, shape.size),
                                   count * shape.size, shape.unit);
        }
        if (shape.size < 4) {
            writer.align();
        }
        return;
    }
    const int32_t elementSize = scriptFieldsElementSize(info);
    for (uint32_t i = 0; i < count; ++i) {
        switch (info.category) {
        case ScriptFieldCategory::kString:
            scriptFieldsWriteString(
                writer, reinterpret_cast<const ManagedString*>(getManagedArrayElementRef(array, i)));
            break;
        case ScriptFieldCategory::kReference:
            writeObjectReferenceInstanceId(writer,
                                           scriptFieldWrapperInstanceId(getManagedArrayElementRef(array, i)));
            break;
        case ScriptFieldCategory::kNested:
            // The same handlers run once for each element, with the element as their location.
            // Callbacks of the element class are part of that range and so also run per element.
            runManagedFieldHandlers(nestedFirst, nestedFirst + info.nestedCount, frame.context,
                                    scriptFieldsElementLocation(info, array, i, elementSize));
            break;
        default:
            break;
        }
    }
}

// The fewest stream bytes one record of these handlers takes: its values, strings (a length), references
// and arrays (a count; their elements may be none). A record that stores nothing still counts one byte,
// so that a stored element count is always bounded by the bytes present.
uint32_t scriptFieldsRecordMinimumBytes(const ManagedFieldHandler* first, const ManagedFieldHandler* end) {
    // The sum is kept in 64 bits and clamped at the end, so a very long list cannot wrap to a
    // small number. A record with an int, a string and a reference needs at least 4 + 4 + 8 = 16
    // bytes.
    uint64_t bytes = 0;
    for (const ManagedFieldHandler* entry = first; entry < end; ++entry) {
        const ManagedFieldInfo& info = entry->info;
        if (info.typeCode == kManagedTypeArray || info.isList != 0) {
            // Just the count: the array may be empty. The addition below skips the element
            // handlers, and the loop's own increment then moves to the next field, so a
            // nestedCount of 2 continues three entries on.
            bytes += 4;
            // The element handlers of an inner array of records run once per element: none at least.
            entry += info.nestedCount;
            continue;
        }
        switch (info.category) {
        case ScriptFieldCategory::kString:
            bytes += 4;
            break;
        case ScriptFieldCategory::kReference:
            bytes += 8;
            break;
        case ScriptFieldCategory::kNone:
        case ScriptFieldCategory::kNested:
            // Callbacks store nothing; a nested record's own handlers follow it and are counted there.
            break;
        default:
            // Without the alignment after small values: the record may start anywhere.
            bytes += isScriptFieldsWrappedCategory(info.category)
                         ? scriptFieldsWrappedMinimumBytes(info.category)
                         : scriptFieldsShape(info.category).size;
            break;
        }
    }
    if (bytes == 0) {
        return 1;
    }
    return bytes > 0xffffffffu ? 0xffffffffu : static_cast<uint32_t>(bytes);
}

template <int Mode>
void scriptFieldsReadElements(const ManagedFieldInfo& info, ManagedHandlerFrame& frame,
                              const ManagedFieldHandler* nestedFirst) {
    constexpr bool kSwapped = Mode == kScriptFieldsReadSwapped;
    StreamReader& reader = *static_cast<StreamReader*>(frame.context);
    uint32_t count = 0;
    bool readElements = true;
    if (reader.residentReference) {
        // (count, offset) stand in the stream and the data lies in resident stream memory: the cursor is
        // asked for it (and reports a stream that is not resident), and the array receives no elements.
        uint32_t storedCount = 0;
        readResidentArray(reader, static_cast<uint32_t>(scriptFieldsElementSize(info)), kSwapped,
                          storedCount);
        // The count stays 0 on this path, so the code below makes or keeps an empty array and then
        // returns.
        readElements = false;
    } else {
        count = scriptFieldsReadCount(reader, kSwapped);
        const ScriptFieldsValueShape shape = scriptFieldsShape(info.category);
        // Every element takes at least this many stored bytes; a count that cannot fit is refused before the
        // array is made.
        uint32_t minimumBytes = shape.size;
        if (info.category == ScriptFieldCategory::kString) {
            minimumBytes = 4;
        } else if (info.category == ScriptFieldCategory::kReference) {
            minimumBytes = 8;
        } else if (info.category == ScriptFieldCategory::kNested) {
            minimumBytes = scriptFieldsRecordMinimumBytes(nestedFirst, nestedFirst + info.nestedCount);
        }
        // The product is formed in 64 bits: 0x40000001 elements of 4 bytes would come out as 4 in
        // 32 bits and pass. When the bytes are not there, the count becomes 0, so no huge array is
        // requested on the word of the stream.
        if (count != 0 && minimumBytes != 0 &&
            !reader.cursor.requireBytes(static_cast<uint64_t>(count) * minimumBytes)) {
            count = 0;
        }
    }
    const int32_t elementSize = scriptFieldsElementSize(info);
    // An array that already has the right count is filled in place, which also keeps its class
    // elements: scriptFieldsElementLocation hands out the existing objects. Otherwise a new array
    // of exactly the stored length replaces it.
    if (frame.array.array == nullptr || frame.array.count < 0 ||
        static_cast<uint32_t>(frame.array.count) != count) {
        frame.array.array = newManagedArray(info.valueClass, elementSize, count);
        if (frame.array.array == nullptr) {
            // The count -1 tells scriptFieldsArrayHandler that there is nothing to store, so the
            // script's field keeps its old value.
            frame.array.count = -1;
            return;
        }
    }
    frame.array.count = static_cast<int32_t>(count);
    ManagedArray* array = frame.array.array;
    if (!readElements) {
        return;
    }
    const ScriptFieldsValueShape shape = scriptFieldsShape(info.category);
    if (shape.size != 0) {
        if (count != 0) {
            // The whole block is read straight into the array's memory. The zero test above
            // matters because an empty array has no element 0 to take the address of.
            scriptFieldsReadUnits(reader, managedArrayElementAddress(array, 0, shape.size),
                                  count * shape.size, shape.unit, kSwapped);
        }
        // Follows the writer, which aligns once after small elements, for an empty array too.
        if (shape.size < 4) {
            reader.align();
        }
        return;
    }
    for (uint32_t i = 0; i < count; ++i) {
        switch (info.category) {
        case ScriptFieldCategory::kString:
            // Strings bring their own count and alignment, so nothing is aligned between the
            // elements here.
            setManagedArrayElementRef(
                array, i, reinterpret_cast<ManagedObject*>(scriptFieldsReadString(reader, kSwapped)));
            break;
        case ScriptFieldCategory::kReference:
            setManagedArrayElementRef(
                array, i, scriptFieldWrapperForInstanceId(scriptFieldsReadReference(reader, kSwapped)));
            break;
        case ScriptFieldCategory::kNested:
            runManagedFieldHandlers(nestedFirst, nestedFirst + info.nestedCount, frame.context,
                                    scriptFieldsElementLocation(info, array, i, elementSize));
            break;
        default:
            break;
        }
    }
}

// The array-field entry: gets the field's array, runs the elements and (reads) stores the array back.
template <int Mode> void scriptFieldsArrayHandler(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    // The element handlers of an array of records follow the entry.
    const ManagedFieldHandler* nestedFirst = frame.cursor.current;
    // The element handlers must be skipped before anything can return, for the reason given in
    // scriptFieldsNestedHandler; nestedFirst keeps their start for the element loops.
    if (info.nestedCount != 0) {
        frame.cursor.current = nestedFirst + info.nestedCount;
        frame.cursor.remaining = static_cast<size_t>(frame.cursor.end - frame.cursor.current);
    }
    ScriptFieldsArrayAccess access;
    if (!scriptFieldsGetArray(info, frame.location, access)) {
        if constexpr (Mode == kScriptFieldsWrite) {
            // Even without a reachable array, the count has to be written: a missing count would
            // make a reader take the next field's bytes for it.
            scriptFieldsWriteCount(*static_cast<StreamWriter*>(frame.context), 0);
        }
        return;
    }
    // The elements work on a copy of the frame, so the array slot they use does not leak into the
    // outer frame.
    ManagedHandlerFrame elementFrame = frame;
    elementFrame.array = access.slot;
    if constexpr (Mode == kScriptFieldsWrite) {
        scriptFieldsWriteElements(info, elementFrame, nestedFirst);
    } else {
        scriptFieldsReadElements<Mode>(info, elementFrame, nestedFirst);
        // The array is stored back only after a read. On a write, a list that scriptFieldsGetArray
        // made for a null field is dropped again, and the field stays null.
        if (elementFrame.array.count != -1) {
            access.slot = elementFrame.array;
            scriptFieldsSetArray(access);
        }
    }
}

namespace {

// ---- Building the lists ----

bool scriptFieldsIsStreamKind(ManagedTransferKindCode kind) {
    return kind == kManagedKindStreamRead || kind == kManagedKindStreamReadSwapped ||
           kind == kManagedKindStreamWrite;
}

// Values that can reach an engine object: references, and styles with their backgrounds and font.
bool scriptFieldsCategoryHoldsReferences(ScriptFieldCategory category) {
    return category == ScriptFieldCategory::kReference || category == ScriptFieldCategory::kControlStyle;
}

// The kind is tested as a set of bits here, while scriptFieldsIsStreamKind compares whole values.
bool scriptFieldsIsReferencesOnly(ManagedTransferKindCode kind) {
    return (kind & kManagedKindReferencesOnly) != 0;
}

ManagedFieldHandlerFunction scriptFieldsValueHandlerFor(ManagedTransferKindCode kind,
                                                        ScriptFieldCategory category, bool array) {
    // Wrapped categories come first because their handlers are supplied elsewhere for stream and
    // other kinds alike.
    if (isScriptFieldsWrappedCategory(category)) {
        return scriptFieldsWrappedHandlerFor(kind, category, array);
    }
    if (!scriptFieldsIsStreamKind(kind)) {
        return scriptFieldsOtherKindHandlerFor(kind, category, array);
    }
    // The result indexes the tables below, so their order must stay that of ScriptFieldsMode:
    // write, read, swapped read.
    const int mode = kind == kManagedKindStreamWrite         ? kScriptFieldsWrite
                     : kind == kManagedKindStreamReadSwapped ? kScriptFieldsReadSwapped
                                                             : kScriptFieldsRead;
    static constexpr ManagedFieldHandlerFunction kArray[3] = {
        &scriptFieldsArrayHandler<0>, &scriptFieldsArrayHandler<1>, &scriptFieldsArrayHandler<2>};
    static constexpr ManagedFieldHandlerFunction kValue[3] = {
        &scriptFieldsValueHandler<0>, &scriptFieldsValueHandler<1>, &scriptFieldsValueHandler<2>};
    static constexpr ManagedFieldHandlerFunction kString[3] = {
        &scriptFieldsStringHandler<0>, &scriptFieldsStringHandler<1>, &scriptFieldsStringHandler<2>};
    static constexpr ManagedFieldHandlerFunction kReference[3] = {
        &scriptFieldsReferenceHandler<0>, &scriptFieldsReferenceHandler<1>, &scriptFieldsReferenceHandler<2>};
    // One array handler serves the categories, since it looks at the entry's category when it
    // runs. It is returned for kNone too, which scriptFieldsAddArrayField relies on for arrays of
    // records.
    if (array) {
        return kArray[mode];
    }
    switch (category) {
    case ScriptFieldCategory::kString:
        return kString[mode];
    case ScriptFieldCategory::kReference:
        return kReference[mode];
    case ScriptFieldCategory::kNested:
        return &scriptFieldsNestedHandler;
    case ScriptFieldCategory::kNone:
        return nullptr;
    default:
        return kValue[mode];
    }
}

ManagedFieldHandlerFunction scriptFieldsNestedHandlerFor(ManagedTransferKindCode kind) {
    return scriptFieldsIsStreamKind(kind) ? &scriptFieldsNestedHandler
                                          : scriptFieldsOtherKindNestedHandler(kind);
}

// A list for any other kind stays empty, and running it does nothing.
bool scriptFieldsKindSupported(ManagedTransferKindCode kind) {
    return scriptFieldsIsStreamKind(kind) || kind == kManagedKindConvertingRead ||
           kind == kManagedKindTypeTree || kind == kManagedKindRemapReferences;
}

bool scriptFieldsIsStopClass(const ScriptFieldClasses& classes, ManagedClass* managedClass) {
    for (ManagedClass* stop : classes.stopClasses) {
        // An entry is null when its class was not found; it must not match anything.
        if (stop != nullptr && stop == managedClass) {
            return true;
        }
    }
    return false;
}

bool scriptFieldsIsArrayOrList(int32_t typeCode, ManagedClass* fieldClass) {
    return typeCode == kManagedTypeArray || isCoreListClass(fieldClass);
}

// The element class of an array or list class.
ManagedClass* scriptFieldsElementClass(ManagedClass* fieldClass, int32_t typeCode) {
    if (typeCode == kManagedTypeArray) {
        return managedElementClass(fieldClass);
    }
    // The element type of a list is read from its backing array: for a list of int the items field
    // is an int[], whose element class is int.
    ManagedField* items = coreListItemsField(fieldClass);
    ManagedClass* itemsClass = items != nullptr ? managedTypeClass(managedFieldType(items)) : nullptr;
    return itemsClass != nullptr ? managedElementClass(itemsClass) : nullptr;
}

int32_t scriptFieldsClassTypeCode(ManagedClass* managedClass) {
    ManagedType* type = managedClass != nullptr ? managedClassType(managedClass) : nullptr;
    return type != nullptr ? managedTypeCode(type) : 0;
}

void scriptFieldsReportNestingTooDeep(ManagedClass* managedClass) {
    const char* name = managedClassName(managedClass);
    const char* space = managedClassNamespace(managedClass);
    String message;
    // The dotted form is used only when there is a namespace, so the message never shows a name
    // with a leading dot.
    if (space != nullptr && space[0] != '\0') {
        formatString(message,
                     "Serialization depth limit %d exceeded at '%s.%s'. There may be an object "
                     "composition cycle in one or more of your serialized classes.",
                     kManagedMaxNestingDepth, space, name != nullptr ? name : "");
    } else {
        formatString(message,
                     "Serialization depth limit %d exceeded at '%s'. There may be an object "
                     "composition cycle in one or more of your serialized classes.",
                     kManagedMaxNestingDepth, name != nullptr ? name : "");
    }
    VIREO_REPORT_ERROR(message.c_str());
}

// What reflection tells about one field, gathered once in scriptFieldsWalkFields and passed along
// while the field is judged and added. A field without a type has a null class and type code 0.
struct ScriptFieldsRecord {
    ManagedField* field;
    ManagedClass* fieldClass;
    int32_t typeCode;
    uint32_t attributes;
    const char* name;
};

bool scriptFieldsIsSerialized(ManagedFieldHandlerList& list, ManagedClass* declaringClass, int32_t depth,
                              const ScriptFieldsRecord& record, uint32_t& metaFlags) {
    const ScriptFieldClasses& classes = getScriptFieldClasses();
    metaFlags = kScriptFieldMetaFlags;
    // Any one of these attribute bits rules the field out. The test comes before those for public
    // access and the storage attribute, so neither can bring the field back.
    if ((record.attributes & (0x10u | 0x20u | 0x80u)) != 0) {
        return false;
    }
    auto isDroppedCode = [](int32_t code) {
        return code == kManagedTypeChar || code == kManagedTypeInt16 || code == kManagedTypeUInt16 ||
               code == kManagedTypeUInt32 || code == kManagedTypeInt64 || code == kManagedTypeUInt64;
    };
    if (isDroppedCode(record.typeCode)) {
        return false;
    }
    // The elements of an array are held to the same rule as single values: a long[] is left out
    // like a long.
    if (record.typeCode == kManagedTypeArray &&
        isDroppedCode(scriptFieldsClassTypeCode(managedElementClass(record.fieldClass)))) {
        return false;
    }
    if (record.typeCode == kManagedTypeClass) {
        if (classes.delegateClass != nullptr &&
            isManagedSubclassOf(record.fieldClass, classes.delegateClass)) {
            return false;
        }
        // A class with a field of its own type, such as a node with a next node, would nest
        // without end, since null records are filled with new objects. Engine objects are exempt
        // because they are stored as a reference and not walked into.
        if (record.fieldClass == declaringClass &&
            (classes.engineObjectClass == nullptr ||
             !isManagedSubclassOf(record.fieldClass, classes.engineObjectClass))) {
            return false;
        }
    }
    // Catches the cycles the test above misses, such as A holding B and B holding A. Past the
    // limit, class, array and list fields are left out, while plain values at that level are still
    // stored.
    if (depth > kManagedMaxNestingDepth && (record.typeCode == kManagedTypeClass ||
                                            scriptFieldsIsArrayOrList(record.typeCode, record.fieldClass))) {
        // The flag is carried from list to list, so a cycle met along many paths is reported once
        // and not per path.
        if (!list.depthLimitReported) {
            scriptFieldsReportNestingTooDeep(declaringClass);
            list.depthLimitReported = true;
        }
        return false;
    }
    if (record.name == nullptr || std::strstr(record.name, kCompilerGeneratedFieldMarker) != nullptr) {
        return false;
    }
    // Public fields need no mark; others need the storage attribute. If the attribute's class was
    // not found, only public fields are stored.
    if (isPublicFieldFlags(record.attributes)) {
        return true;
    }
    // Classes of script assemblies mark private fields for storage with the field-level attribute.
    return classes.serializeFieldAttribute != nullptr &&
           fieldHasAttribute(declaringClass, record.field, classes.serializeFieldAttribute);
}

// The category of a value of that class and type code; a boolean also sets the boolean meta flag.
ScriptFieldCategory scriptFieldsChooseCategory(ManagedField* field, ManagedClass* valueClass,
                                               int32_t typeCode, uint32_t& metaFlags) {
    // The type code settles the simple types by itself. Engine structures, enumerations and
    // classes fall through to the comparisons below.
    switch (typeCode) {
    case kManagedTypeBoolean:
        // Booleans are stored as bytes; the flag is what still tells them from true byte fields.
        metaFlags |= kScriptFieldBooleanMetaFlag;
        return ScriptFieldCategory::kByte;
    case kManagedTypeUInt8:
        return ScriptFieldCategory::kByte;
    case kManagedTypeInt8:
        return ScriptFieldCategory::kInt8;
    case kManagedTypeChar:
    case kManagedTypeInt16:
    case kManagedTypeUInt16:
        return ScriptFieldCategory::kInt16;
    case kManagedTypeInt32:
    case kManagedTypeUInt32:
        return ScriptFieldCategory::kInt32;
    case kManagedTypeInt64:
    case kManagedTypeUInt64:
        return ScriptFieldCategory::kInt64;
    case kManagedTypeFloat:
        return ScriptFieldCategory::kFloat;
    case kManagedTypeDouble:
        return ScriptFieldCategory::kDouble;
    case kManagedTypeString:
        return ScriptFieldCategory::kString;
    default:
        break;
    }
    const ScriptFieldClasses& classes = getScriptFieldClasses();
    if (valueClass == nullptr) {
        return ScriptFieldCategory::kNone;
    }
    // Engine types are recognised by identity of the class pointer, so a script's own type called
    // Vector3 is not mistaken for the engine's.
    if (valueClass == classes.vector3Class) {
        return ScriptFieldCategory::kVector3;
    }
    if (valueClass == classes.vector2Class) {
        return ScriptFieldCategory::kVector2;
    }
    // These four share one stored form: 16 bytes, swapped in units of 4.
    if (valueClass == classes.vector4Class || valueClass == classes.rectClass ||
        valueClass == classes.quaternionClass || valueClass == classes.colorClass) {
        return ScriptFieldCategory::kVector4;
    }
    if (valueClass == classes.matrixClass) {
        return ScriptFieldCategory::kMatrix4x4;
    }
    if (valueClass == classes.boundsClass) {
        return ScriptFieldCategory::kBox;
    }
    if (valueClass == classes.color32Class) {
        return ScriptFieldCategory::kColor32;
    }
    if (valueClass == classes.layerMaskClass) {
        return ScriptFieldCategory::kLayerMask;
    }
    // An enumeration is stored as its base type. One based on a byte or an int takes the category
    // of that type; any other base is reported by field name and gets no category.
    if (isManagedEnum(valueClass)) {
        ManagedType* base = managedEnumBaseType(valueClass);
        const int32_t baseCode = base != nullptr ? managedTypeCode(base) : 0;
        if (baseCode == kManagedTypeUInt8) {
            return ScriptFieldCategory::kByte;
        }
        if (baseCode == kManagedTypeInt32) {
            return ScriptFieldCategory::kInt32;
        }
        String description;
        describeManagedField(description, field);
        String message;
        formatString(message,
                     "The enumeration field %s cannot be serialized: only byte and int enumerations "
                     "are supported",
                     description.c_str());
        VIREO_REPORT_ERROR(message.c_str());
        return ScriptFieldCategory::kNone;
    }
    if (valueClass == classes.curveClass) {
        return ScriptFieldCategory::kCurve;
    }
    if (valueClass == classes.gradientClass) {
        return ScriptFieldCategory::kGradient;
    }
    if (valueClass == classes.edgeInsetsClass) {
        return ScriptFieldCategory::kEdgeInsets;
    }
    if (valueClass == classes.widgetStyleClass) {
        return ScriptFieldCategory::kControlStyle;
    }
    // Comes after the exact matches above, so a recognised class keeps its own category and is not
    // taken for a reference.
    if (typeCode == kManagedTypeClass && classes.engineObjectClass != nullptr &&
        isManagedSubclassOf(valueClass, classes.engineObjectClass)) {
        return ScriptFieldCategory::kReference;
    }
    // Not yet a refusal: the callers go on to test whether the class can be stored as a nested
    // record.
    return ScriptFieldCategory::kNone;
}

bool scriptFieldsIsSerializableNestedClass(ManagedClass* managedClass) {
    if (managedClass == nullptr || (managedClassFlags(managedClass) & 0x2000u) == 0) {
        return false;
    }
    // Abstract and generic classes cannot be made from stored data.
    if (managedClassShapeOne(managedClass) || managedClassShapeTwo(managedClass)) {
        return false;
    }
    // Classes of the core library are never walked as records, so the runtime's private fields do
    // not end up in the stream.
    ManagedImage* image = managedClassImage(managedClass);
    return image != nullptr && image != coreLibraryImage();
}

// Declared ahead because the walk is recursive: it adds fields, and a field that holds a record
// walks that record's class.
void scriptFieldsWalk(ManagedClass* managedClass, ManagedTransferKindCode kind, int32_t depth,
                      ManagedFieldHandlerList& list);

void scriptFieldsFillInfo(ManagedFieldInfo& info, const ScriptFieldsRecord& record, uint32_t metaFlags) {
    // Zeroing matters beyond tidiness: the running code reads nestedCount, isList and the callback
    // members of entries that never set them.
    std::memset(&info, 0, sizeof(info));
    info.field = record.field;
    info.fieldName = record.name;
    info.typeName = managedClassName(record.fieldClass);
    info.fieldClass = record.fieldClass;
    info.typeCode = record.typeCode;
    info.offset = managedFieldOffset(record.field);
    info.metaFlags = metaFlags;
    // For a single value, the value and the field are the same type. scriptFieldsAddArrayField
    // then replaces these two with the element's class and code, while fieldClass remains the
    // array or list.
    info.valueClass = record.fieldClass;
    info.valueTypeCode = record.typeCode;
}

void scriptFieldsAddArrayField(const ScriptFieldsRecord& record, uint32_t metaFlags,
                               ManagedTransferKindCode kind, int32_t depth, ManagedFieldHandlerList& list) {
    ManagedClass* elementClass = scriptFieldsElementClass(record.fieldClass, record.typeCode);
    if (elementClass == nullptr) {
        return;
    }
    ManagedFieldHandler entry;
    scriptFieldsFillInfo(entry.info, record, metaFlags);
    entry.info.valueClass = elementClass;
    entry.info.valueTypeCode = scriptFieldsClassTypeCode(elementClass);
    entry.info.isList = record.typeCode == kManagedTypeArray ? 0 : 1;
    // The category describes the element, not the array; for a bool[] the boolean flag is
    // therefore set on the array's entry.
    entry.info.category = scriptFieldsChooseCategory(record.field, elementClass, entry.info.valueTypeCode,
                                                     entry.info.metaFlags);
    // The handler is chosen before it is known whether the elements are records. It stays valid
    // when the category is changed to kNested further down, because array handlers do not depend
    // on the category at this point.
    entry.handler = scriptFieldsValueHandlerFor(kind, entry.info.category, true);
    if (entry.info.category != ScriptFieldCategory::kNone) {
        // A references-only list keeps only arrays whose elements can be references.
        if (!scriptFieldsIsReferencesOnly(kind) || scriptFieldsCategoryHoldsReferences(entry.info.category)) {
            list.append(entry);
        }
        return;
    }
    // Arrays of arrays end here: the element of an int[][] has the array type code, is neither a
    // class nor a value type, and the field is left out without an entry.
    if ((entry.info.valueTypeCode != kManagedTypeClass &&
         entry.info.valueTypeCode != kManagedTypeValueType) ||
        !scriptFieldsIsSerializableNestedClass(elementClass)) {
        return;
    }
    // The element level is one deeper than the field already.
    ManagedFieldHandlerList nested(list.depthLimitReported);
    scriptFieldsWalk(elementClass, kind, depth, nested);
    list.depthLimitReported = list.depthLimitReported || nested.depthLimitReported;
    // With no reference anywhere inside the element class, a references-only list has no use for
    // the array, and the entry is never added.
    if (scriptFieldsIsReferencesOnly(kind) && nested.handlers.empty()) {
        return;
    }
    entry.info.category = ScriptFieldCategory::kNested;
    entry.info.typeName = managedClassName(elementClass);
    // The nested list is already flat, so this counts deeper records as well, and one jump passes
    // the whole subtree. The entry must be appended directly before its handlers, because the
    // running code looks for them right after it.
    entry.info.nestedCount = static_cast<uint32_t>(nested.handlers.size());
    list.append(entry);
    list.appendAll(nested);
}

void scriptFieldsAddField(const ScriptFieldsRecord& record, uint32_t metaFlags, ManagedTransferKindCode kind,
                          int32_t depth, ManagedFieldHandlerList& list) {
    if (scriptFieldsIsArrayOrList(record.typeCode, record.fieldClass)) {
        // An array counts as a level of its own, so the class of its elements is walked at depth +
        // 1, just like a directly nested record.
        scriptFieldsAddArrayField(record, metaFlags, kind, depth + 1, list);
        return;
    }
    ManagedFieldHandler entry;
    scriptFieldsFillInfo(entry.info, record, metaFlags);
    entry.info.category =
        scriptFieldsChooseCategory(record.field, record.fieldClass, record.typeCode, entry.info.metaFlags);
    if (entry.info.category != ScriptFieldCategory::kNone) {
        // Of the single values only references and styles can reach an object.
        if (scriptFieldsIsReferencesOnly(kind) && !scriptFieldsCategoryHoldsReferences(entry.info.category)) {
            return;
        }
        entry.handler = scriptFieldsValueHandlerFor(kind, entry.info.category, false);
        list.append(entry);
        return;
    }
    if ((record.typeCode != kManagedTypeClass && record.typeCode != kManagedTypeValueType) ||
        !scriptFieldsIsSerializableNestedClass(record.fieldClass)) {
        return;
    }
    // Takes over the report flag, so that the inner walk stays silent if the limit was already
    // reported. The flag is handed back to the outer list on both ways out below.
    ManagedFieldHandlerList nested(list.depthLimitReported);
    scriptFieldsWalk(record.fieldClass, kind, depth + 1, nested);
    if (scriptFieldsIsReferencesOnly(kind) && nested.handlers.empty()) {
        list.depthLimitReported = list.depthLimitReported || nested.depthLimitReported;
        return;
    }
    // The category was kNone up to here. The entry and its nested handlers are then laid out in
    // the same order as for arrays of records.
    entry.info.category = ScriptFieldCategory::kNested;
    entry.info.nestedCount = static_cast<uint32_t>(nested.handlers.size());
    entry.handler = scriptFieldsNestedHandlerFor(kind);
    list.append(entry);
    list.appendAll(nested);
    list.depthLimitReported = list.depthLimitReported || nested.depthLimitReported;
}

// Appends the callback entry of the class's implementation of the method, when it has one.
void scriptFieldsAddCallback(ManagedClass* managedClass, ManagedMethod* interfaceMethod, bool before,
                             ManagedTransferKindCode kind, ManagedFieldHandlerList& list) {
    const ScriptFieldClasses& classes = getScriptFieldClasses();
    // A method is in the table only if the interface was found, so the null test on the method
    // also covers a null interface in the second half.
    if (interfaceMethod == nullptr || !isManagedSubclassOf(managedClass, classes.callbackInterface)) {
        return;
    }
    // The runtime resolves an implementation on an instance; it is made without running a constructor.
    ManagedObject* probe = newManagedObject(managedClass);
    // The interface's own method has no body to run; this yields the class's implementation,
    // including one inherited from a base class.
    ManagedMethod* method =
        probe != nullptr ? getManagedRuntimeApi().resolveVirtualMethod(probe, interfaceMethod) : nullptr;
    if (method == nullptr) {
        return;
    }
    ManagedFieldHandler entry;
    // A callback entry belongs to no field, so its field members stay zero. With a nestedCount of
    // 0, nothing after it is skipped.
    std::memset(&entry, 0, sizeof(entry));
    if (scriptFieldsIsStreamKind(kind)) {
        const int mode = kind == kManagedKindStreamWrite         ? kScriptFieldsWrite
                         : kind == kManagedKindStreamReadSwapped ? kScriptFieldsReadSwapped
                                                                 : kScriptFieldsRead;
        static constexpr ManagedFieldHandlerFunction kCallback[3] = {&scriptFieldsCallbackHandler<0>,
                                                                     &scriptFieldsCallbackHandler<1>,
                                                                     &scriptFieldsCallbackHandler<2>};
        entry.handler = kCallback[mode];
    } else {
        entry.handler = scriptFieldsOtherKindCallbackHandler(kind);
    }
    ScriptMethodHandle handle;
    makeScriptMethodHandle(handle, method);
    entry.info.callbackMethod = handle.method;
    entry.info.callbackIsInstance = handle.isInstance ? 1 : 0;
    // One of the two flags is set and the other cleared; scriptFieldsCallbackHandler compares them
    // with its direction.
    entry.info.callbackBefore = before ? 1 : 0;
    entry.info.callbackAfter = before ? 0 : 1;
    list.append(entry);
}

void scriptFieldsWalkFields(ManagedClass* managedClass, ManagedTransferKindCode kind, int32_t depth,
                            ManagedFieldHandlerList& list) {
    const ScriptFieldClasses& classes = getScriptFieldClasses();
    ManagedClass* parent = managedClassParent(managedClass);
    // Base classes go first, so with C derived from B derived from ScriptComponent, B's fields are
    // stored before C's. The climb ends below a stop class, whose own fields are not stored.
    // Changing this order would change the layout of stored data.
    if (parent != nullptr && !scriptFieldsIsStopClass(classes, parent)) {
        scriptFieldsWalkFields(parent, kind, depth, list);
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    // The iterator belongs to the runtime: it starts as null, is updated by each call, and the
    // loop ends when no field is returned.
    void* iterator = nullptr;
    while (ManagedField* field = api.nextField(managedClass, &iterator)) {
        ManagedType* type = managedFieldType(field);
        ScriptFieldsRecord record{field, type != nullptr ? managedTypeClass(type) : nullptr,
                                  type != nullptr ? managedTypeCode(type) : 0, managedFieldFlags(field),
                                  managedFieldName(field)};
        uint32_t metaFlags = 0;
        if (scriptFieldsIsSerialized(list, managedClass, depth, record, metaFlags)) {
            scriptFieldsAddField(record, metaFlags, kind, depth, list);
        }
    }
}

// The walk of a top-level class or a nested record: its before-store callback, the fields of its bases
// (outermost first) and its own, then its after-load callback.
void scriptFieldsWalk(ManagedClass* managedClass, ManagedTransferKindCode kind, int32_t depth,
                      ManagedFieldHandlerList& list) {
    if (managedClass == nullptr) {
        return;
    }
    const ScriptFieldClasses& classes = getScriptFieldClasses();
    // The position in the list is what gives the callbacks their timing: the first entry runs
    // before any field is written, the last after the fields, nested records included, have been
    // read. A nested record's callbacks likewise enclose its own fields.
    scriptFieldsAddCallback(managedClass, classes.beforeStoreMethod, true, kind, list);
    scriptFieldsWalkFields(managedClass, kind, depth, list);
    scriptFieldsAddCallback(managedClass, classes.afterLoadMethod, false, kind, list);
}

} // namespace

// ---- Recognised classes ----

const ScriptFieldClasses& getScriptFieldClasses() {
    // The acquire load pairs with the release store at the end of the fill, so a thread that sees
    // true also sees the finished table and needs no lock.
    if (g_scriptFieldClassesLoaded.load(std::memory_order_acquire)) {
        return g_scriptFieldClasses;
    }
    MutexLock lock(scriptFieldClassesMutex());
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    // Tested again under the lock, since another thread may have filled the table while this one
    // waited; the mutex gives the ordering, so a relaxed load is enough. Without a holder the
    // table is returned empty and not marked as loaded, so a later call tries again.
    if (holder == nullptr || g_scriptFieldClassesLoaded.load(std::memory_order_relaxed)) {
        return g_scriptFieldClasses;
    }
    ScriptFieldClasses& c = g_scriptFieldClasses;
    c.vector2Class = scriptFieldsEngineClass(*holder, "Vector2");
    c.vector3Class = scriptFieldsEngineClass(*holder, "Vector3");
    c.vector4Class = scriptFieldsEngineClass(*holder, "Vector4");
    c.quaternionClass = scriptFieldsEngineClass(*holder, "Quaternion");
    c.rectClass = scriptFieldsEngineClass(*holder, "Rect");
    c.colorClass = scriptFieldsEngineClass(*holder, "Color");
    c.color32Class = scriptFieldsEngineClass(*holder, "Color32");
    c.matrixClass = scriptFieldsEngineClass(*holder, "Matrix4x4");
    c.boundsClass = scriptFieldsEngineClass(*holder, "Bounds");
    c.layerMaskClass = scriptFieldsEngineClass(*holder, "LayerMask");
    c.gradientClass = scriptFieldsEngineClass(*holder, "Gradient");
    c.curveClass = scriptFieldsEngineClass(*holder, "AnimationCurve");
    c.edgeInsetsClass = scriptFieldsEngineClass(*holder, "SideOffsets");
    c.widgetStyleClass = scriptFieldsEngineClass(*holder, "ControlStyle");
    c.styleRefreshMethod = scriptFieldsFindInClassOrBases(c.widgetStyleClass, kStyleRefreshMethodName);
    c.engineObjectClass = scriptFieldsEngineClass(*holder, "Object");
    c.serializeFieldAttribute = scriptFieldsEngineClass(*holder, "SavedField");
    c.delegateClass = holder->findClass("Delegate", kCoreLibraryMainNamespace, kCoreLibraryAssemblyName);
    // The walk up the base classes ends at any of these three.
    c.stopClasses[0] = scriptFieldsEngineClass(*holder, "ScriptComponent");
    c.stopClasses[1] = scriptFieldsEngineClass(*holder, "ScriptDataAsset");
    c.stopClasses[2] = c.engineObjectClass;
    c.callbackInterface = scriptFieldsEngineClass(*holder, kSerializationHooksInterfaceName);
    // Without the interface both methods stay null, and scriptFieldsAddCallback then adds no
    // entries.
    if (c.callbackInterface != nullptr) {
        ManagedRuntimeApi& api = getManagedRuntimeApi();
        c.beforeStoreMethod = api.findMethodInClassByName(c.callbackInterface, kBeforeStoreMethodName, 0);
        c.afterLoadMethod = api.findMethodInClassByName(c.callbackInterface, kAfterLoadMethodName, 0);
    }
    // Must stay the last step: once this is true, other threads read the table without taking the
    // lock.
    g_scriptFieldClassesLoaded.store(true, std::memory_order_release);
    return g_scriptFieldClasses;
}

// Empties the table so that the next getScriptFieldClasses looks the classes up again. Earlier
// callers hold a reference to the same table and would see it emptied, so no list may be under
// construction at this time.
void resetScriptFieldClasses() {
    MutexLock lock(scriptFieldClassesMutex());
    g_scriptFieldClasses = ScriptFieldClasses{};
    g_scriptFieldClassesLoaded.store(false, std::memory_order_release);
}

// ---- References ----

int32_t scriptFieldWrapperInstanceId(ManagedObject* wrapper) {
    return getScriptWrapperInstanceId(asScriptWrapper(wrapper));
}

ManagedObject* scriptFieldWrapperForInstanceId(int32_t instanceId) {
    // Id 0 stands for a null reference and yields no wrapper.
    return instanceId != 0 ? asManagedObject(getOrCreateScriptWrapperForReference(instanceId)) : nullptr;
}

// ---- Lists and the cache ----

const ManagedFieldHandlerList* ManagedClassHandlerCache::find(ManagedTransferKindCode kind) const {
    // Only the filled slots are searched. Null means that the kind is not cached, and the caller
    // then builds a list of its own.
    for (uint32_t i = 0; i < count; ++i) {
        if (slots[i].kind == kind) {
            return &slots[i].list;
        }
    }
    return nullptr;
}

void buildManagedFieldHandlers(ManagedClass* managedClass, ManagedTransferKindCode kind,
                               ManagedFieldHandlerList& list) {
    if (!scriptFieldsKindSupported(kind)) {
        return;
    }
    scriptFieldsWalk(managedClass, kind, 0, list);
}

ManagedClassHandlerCache* buildManagedClassHandlerCache(ManagedClass* managedClass, bool& depthReported) {
    ManagedClassHandlerCache* cache = VIREO_NEW(ManagedClassHandlerCache, kMemLabelScripting);
    // The byte-swapped read is not among the cached kinds; scriptFieldsTransfer builds that list
    // anew for each transfer.
    for (ManagedTransferKindCode kind :
         {kManagedKindStreamRead, kManagedKindStreamWrite, kManagedKindTypeTree, kManagedKindRemapReferences,
          kManagedKindConvertingRead}) {
        ManagedClassHandlerCache::Slot& slot = cache->slots[cache->count++];
        slot.kind = kind;
        // The flag runs through the kinds in turn, so a class that nests too deeply is reported
        // for the first kind and not again for the other four.
        slot.list.depthLimitReported = depthReported;
        buildManagedFieldHandlers(managedClass, kind, slot.list);
        depthReported = depthReported || slot.list.depthLimitReported;
    }
    return cache;
}

void destroyManagedClassHandlerCache(ManagedClassHandlerCache* cache) {
    VIREO_DELETE(cache, kMemLabelScripting);
}

const ManagedFieldHandlerList* findManagedFieldHandlers(ManagedHandlerCacheCell* cell,
                                                        ManagedClass* managedClass,
                                                        ManagedTransferKindCode kind, bool& depthReported) {
    // Without a cell there is nowhere to keep a cache, and the caller falls back to a temporary
    // list.
    if (cell == nullptr) {
        return nullptr;
    }
    ManagedClassHandlerCache* cache = cell->load(std::memory_order_acquire);
    if (cache == nullptr) {
        // The cache is built completely before it is published, and without a lock, so two threads
        // may both do the work; the exchange below lets one of the results stay.
        ManagedClassHandlerCache* built = buildManagedClassHandlerCache(managedClass, depthReported);
        ManagedClassHandlerCache* expected = nullptr;
        if (cell->compare_exchange_strong(expected, built, std::memory_order_acq_rel)) {
            cache = built;
        } else {
            // Another thread installed its cache first.
            destroyManagedClassHandlerCache(built);
            // A failed exchange has put the winner's pointer into expected. The acquire part of
            // the ordering makes the contents of that cache visible here as well.
            cache = expected;
        }
    }
    return cache->find(kind);
}

void runManagedFieldHandlers(const ManagedFieldHandler* first, const ManagedFieldHandler* end, void* context,
                             const ManagedValueLocation& location) {
    // Each run has a frame of its own, so a nested run cannot disturb the cursor of the outer one.
    // The array slot starts as null with count -1, the mark for no array.
    ManagedHandlerFrame frame{
        location, {first, first, end, static_cast<size_t>(end - first)}, context, {nullptr, -1}};
    while (frame.cursor.current != frame.cursor.end) {
        // The cursor moves on before the handler is called, so a handler finds its nested entries
        // at the cursor and may move it further. The loop ends on equality, so nested counts must
        // be exact: a jump past the end would not stop it. The handler is called without a null
        // test.
        const ManagedFieldHandler* entry = frame.cursor.current++;
        frame.cursor.remaining = static_cast<size_t>(frame.cursor.end - frame.cursor.current);
        entry->handler(entry->info, frame);
    }
}

namespace {

void scriptFieldsTransfer(void* context, ManagedObject* object, ManagedClass* managedClass,
                          ManagedHandlerCacheCell* cell, ManagedTransferKindCode kind) {
    if (object == nullptr || managedClass == nullptr) {
        return;
    }
    // Starts as false for each transfer; findManagedFieldHandlers passes it on only when it has to
    // build the cache.
    bool depthReported = false;
    // The top-level value is a whole object, so field offsets are used with the header included.
    const ManagedValueLocation location{true, reinterpret_cast<char*>(object), managedClass};
    if (const ManagedFieldHandlerList* cached =
            findManagedFieldHandlers(cell, managedClass, kind, depthReported)) {
        runManagedFieldHandlers(cached->handlers.begin(), cached->handlers.end(), context, location);
        return;
    }
    // Reached without a cell or for a kind that is not cached. The list lives only for this call,
    // and the class's fields are walked again next time.
    ManagedFieldHandlerList list;
    buildManagedFieldHandlers(managedClass, kind, list);
    runManagedFieldHandlers(list.handlers.begin(), list.handlers.end(), context, location);
}

} // namespace

// The context travels as an untyped pointer that handlers cast back according to the kind. These
// entry functions pair the two, so a stream read is always given a StreamReader.
void transferManagedFieldsStreamRead(StreamReader& reader, ManagedObject* object, ManagedClass* managedClass,
                                     ManagedHandlerCacheCell* cell) {
    scriptFieldsTransfer(&reader, object, managedClass, cell, kManagedKindStreamRead);
}

// The swapped read has its own kind because its handlers are separate template instances; the byte
// order is not tested per field.
void transferManagedFieldsStreamReadSwapped(StreamReader& reader, ManagedObject* object,
                                            ManagedClass* managedClass, ManagedHandlerCacheCell* cell) {
    scriptFieldsTransfer(&reader, object, managedClass, cell, kManagedKindStreamReadSwapped);
}

// Writing can change the object: null nested records and null record elements are replaced by new
// objects before their fields are stored.
void transferManagedFieldsStreamWrite(StreamWriter& writer, ManagedObject* object, ManagedClass* managedClass,
                                      ManagedHandlerCacheCell* cell) {
    scriptFieldsTransfer(&writer, object, managedClass, cell, kManagedKindStreamWrite);
}

void transferManagedFieldsConvertingRead(ConvertingReader& reader, ManagedObject* object,
                                         ManagedClass* managedClass, ManagedHandlerCacheCell* cell) {
    scriptFieldsTransfer(&reader, object, managedClass, cell, kManagedKindConvertingRead);
}

// Needs a live object although it deals with the class's layout: with a null object the shared
// function returns before running a handler.
void transferManagedFieldsTypeTree(TypeTreeBuilder& builder, ManagedObject* object,
                                   ManagedClass* managedClass, ManagedHandlerCacheCell* cell) {
    scriptFieldsTransfer(&builder, object, managedClass, cell, kManagedKindTypeTree);
}

void transferManagedFieldsRemapReferences(ReferenceRemapper& remapper, ManagedObject* object,
                                          ManagedClass* managedClass, ManagedHandlerCacheCell* cell) {
    scriptFieldsTransfer(&remapper, object, managedClass, cell, kManagedKindRemapReferences);
}

} // namespace vireo
