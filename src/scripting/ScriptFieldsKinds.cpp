// The script-field handlers of the converting read, the type tree and the reference remap. They cover the
// categories of the stream kinds: primitives, strings, the engine value types, references to engine
// objects, arrays and lists of these, and nested serializable records (single and in arrays).

#include "scripting/ScriptFieldsInternal.h"

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/memory/MemoryLabel.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptMethods.h"
#include "serialize/ConvertingReader.h"
#include "serialize/ObjectReferenceTransfers.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/ReferenceRemapper.h"
#include "serialize/StringTransfers.h"
#include "serialize/TypeTree.h"
#include "serialize/ValueTypeTransfers.h"

#include <cstring>

namespace vireo {

// A null class, or one without a name, gives "Link<$>". The type-tree handlers use the text to
// name reference nodes and the converting read uses it to look them up, so both must get it from
// here. The caller's buffer must hold kReferenceTypeNameCapacity bytes, because the length is not
// passed in.
const char* buildReferenceTypeName(char* buffer, ManagedClass* managedClass) {
    static constexpr char kPrefix[] = "Link<$";
    const char* name = managedClass != nullptr ? managedClassName(managedClass) : nullptr;
    size_t length = name != nullptr ? std::strlen(name) : 0;
    // With the 6-character prefix, room is 128 - 6 - 2 = 120. A name of 120 characters puts ">" at
    // index 126 and the terminator at 127, the last byte of the buffer.
    const size_t room = kReferenceTypeNameCapacity - (sizeof(kPrefix) - 1) - 2; // ">" and the terminator
    if (length > room) {
        length = room;
    }
    std::memcpy(buffer, kPrefix, sizeof(kPrefix) - 1);
    if (length != 0) {
        std::memcpy(buffer + sizeof(kPrefix) - 1, name, length);
    }
    buffer[sizeof(kPrefix) - 1 + length] = '>';
    // sizeof(kPrefix) counts the prefix's own terminator, so this index is one past the ">"
    // written above.
    buffer[sizeof(kPrefix) + length] = '\0';
    return buffer;
}

namespace {

// ---- Shared pieces ----

// The primitive type name of a scalar category (the element's own type code tells signed from unsigned).
const char* scriptFieldsKindsScalarTypeName(const ManagedFieldInfo& info) {
    // Callers also use the null answer as the test for "not a scalar", so a category added here
    // moves from the member-by-member paths to the raw-byte paths and needs a size of 1, 2, 4 or 8
    // in scriptFieldsShape.
    switch (info.category) {
    case ScriptFieldCategory::kByte:
        return kTypeNameUInt8;
    case ScriptFieldCategory::kInt8:
        return kTypeNameSInt8;
    case ScriptFieldCategory::kInt16:
        // A char shares this category and has its own type code, so it takes the unsigned name
        // along with UInt16.
        return info.valueTypeCode == kManagedTypeInt16 ? kTypeNameSInt16 : kTypeNameUInt16;
    case ScriptFieldCategory::kInt32:
        // The test is for the unsigned code, so that an enumeration over int32, whatever code it
        // carries, gets the signed name.
        return info.valueTypeCode == kManagedTypeUInt32 ? kTypeNameUInt32 : kTypeNameSInt32;
    case ScriptFieldCategory::kInt64:
        return info.valueTypeCode == kManagedTypeUInt64 ? kTypeNameUInt64 : kTypeNameSInt64;
    case ScriptFieldCategory::kFloat:
        return kTypeNameFloat;
    case ScriptFieldCategory::kDouble:
        return kTypeNameDouble;
    default:
        return nullptr;
    }
}

// Calls fn with a default value of the engine value type behind the category (the four-word category is
// told apart by its class); false for the other categories.
template <typename Fn> bool scriptFieldsKindsVisitValueType(const ManagedFieldInfo& info, Fn&& fn) {
    // The value handed to fn mainly carries a type: callers pass a generic lambda and use decltype
    // of its argument to pick the matching transfer, traits or storage.
    const ScriptFieldClasses& classes = getScriptFieldClasses();
    switch (info.category) {
    case ScriptFieldCategory::kVector2:
        fn(Vector2{});
        return true;
    case ScriptFieldCategory::kVector3:
        fn(Vector3{});
        return true;
    case ScriptFieldCategory::kVector4:
        // The null tests matter because the class table is all null without a class handle holder:
        // a null valueClass would otherwise equal the null quaternionClass and be taken for a
        // rotation. A class that matches none of the three is treated as Vector4.
        if (info.valueClass != nullptr && info.valueClass == classes.quaternionClass) {
            fn(Quaternion{});
        } else if (info.valueClass != nullptr && info.valueClass == classes.rectClass) {
            fn(Rect{});
        } else if (info.valueClass != nullptr && info.valueClass == classes.colorClass) {
            fn(ColorRGBA{});
        } else {
            fn(Vector4{});
        }
        return true;
    case ScriptFieldCategory::kMatrix4x4:
        fn(Matrix4x4{});
        return true;
    case ScriptFieldCategory::kBox:
        fn(CenterExtentBox{});
        return true;
    case ScriptFieldCategory::kColor32:
        fn(ColorRGBA32{});
        return true;
    default:
        // The layer mask also ends here, since it has no native value type in this switch; callers
        // that support it test for it before or after this call.
        return false;
    }
}

// Values are copied with memcpy between managed memory and these types, with sizeof of the native
// type as the length. A type that grew would read and write past the field, or into the next
// element of an array buffer.
static_assert(sizeof(Vector2) == 8 && sizeof(Vector3) == 12 && sizeof(Vector4) == 16 &&
                  sizeof(Quaternion) == 16 && sizeof(Rect) == 16 && sizeof(ColorRGBA) == 16 &&
                  sizeof(Matrix4x4) == 64 && sizeof(CenterExtentBox) == 24 && sizeof(ColorRGBA32) == 4,
              "the engine value types have the layout of their script mirrors");

// The element handlers of an array of records follow the array entry: the first of them, with the
// cursor moved past them.
const ManagedFieldHandler* scriptFieldsKindsTakeNested(const ManagedFieldInfo& info,
                                                       ManagedHandlerFrame& frame) {
    // Array handlers call this before their first early return. If the cursor stayed put, the
    // element handlers would next be run as if they were fields of the outer object. With 5
    // entries left and a nestedCount of 3, the cursor ends up with 2 remaining.
    const ManagedFieldHandler* first = frame.cursor.current;
    if (info.nestedCount != 0) {
        frame.cursor.current = first + info.nestedCount;
        frame.cursor.remaining = static_cast<size_t>(frame.cursor.end - frame.cursor.current);
    }
    return first;
}

// Makes the slot hold an array of exactly count elements. An array whose slot count already
// matches is kept with its elements, so a read of 4 records into 4 existing ones fills the same
// objects; a count of 3 or 5 gets a new array. The comparison uses the slot's count, not the
// length of the array behind it. A null slot gets a new array even for count 0.
ManagedArray* scriptFieldsKindsArrayOfCount(const ManagedFieldInfo& info, ManagedArraySlot& slot,
                                            uint32_t count) {
    if (slot.array == nullptr || slot.count < 0 || static_cast<uint32_t>(slot.count) != count) {
        slot.array = newManagedArray(info.valueClass, scriptFieldsElementSize(info), count);
        // A failed allocation leaves -1, the mark for "no array", which keeps callers from storing
        // the slot back into the field.
        slot.count = slot.array != nullptr ? static_cast<int32_t>(count) : -1;
    }
    return slot.array;
}

// Serialization callbacks: the converting read runs the after-load method; the remap runs the
// before-store method always and the after-load method only when it writes references back; the type
// tree runs neither.
void scriptFieldsKindsInvokeCallback(const ManagedFieldInfo& info, const ManagedHandlerFrame& frame) {
    // There is no method to call when the class lacks an implementation, and no target when the
    // handlers run without an instance, as they do for the element record of a type tree.
    if (info.callbackMethod == nullptr || frame.location.data == nullptr) {
        return;
    }
    ScriptInvocation invocation(ScriptMethodHandle{info.callbackMethod, info.callbackIsInstance != 0});
    invocation.target = reinterpret_cast<ManagedObject*>(frame.location.data);
    invocation.logExceptions = true;
    invocation.invokeNoArgs();
}

// Entries for the before-store method reach this handler too and do nothing, because a read stores
// nothing.
void scriptFieldsKindsCallbackConverting(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    if (info.callbackAfter != 0) {
        scriptFieldsKindsInvokeCallback(info, frame);
    }
}

// An empty function rather than null, because a null handler from the chooser below means that the
// kind is not served here.
void scriptFieldsKindsCallbackTypeTree(const ManagedFieldInfo&, ManagedHandlerFrame&) {}

void scriptFieldsKindsCallbackRemap(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    const ReferenceRemapper& remapper = *static_cast<ReferenceRemapper*>(frame.context);
    if (info.callbackBefore != 0 || (info.callbackAfter != 0 && remapper.isWritingBack())) {
        scriptFieldsKindsInvokeCallback(info, frame);
    }
}

// ---- Type tree ----

// The node of one value of the info's category named fieldName. Booleans, bytes and 16-bit values are
// followed by alignment when alignSmall is set (single fields; arrays align after the whole field). A
// scalar leaf records the value's address in the managed instance (null for array elements), so that
// code finding a field by its path can write it.
void scriptFieldsKindsValueNode(TypeTreeBuilder& builder, const ManagedFieldInfo& info,
                                ManagedClass* valueClass, const char* fieldName, uint32_t metaFlags,
                                bool alignSmall, const void* scalarAddress) {
    // The class comes in as valueClass because the caller knows which one applies: a single field
    // passes its own class, an array the class of its elements. Categories that match none of the
    // branches below add no node.
    if (const char* scalar = scriptFieldsKindsScalarTypeName(info)) {
        const int32_t size = static_cast<int32_t>(scriptFieldsShape(info.category).size);
        builder.addLeaf(fieldName, scalar, scalarAddress, size, metaFlags);
        // Sizes 1 and 2 leave the position off a four-byte boundary, so a single boolean or char
        // is followed by alignment, while a 4- or 8-byte value needs none.
        if (alignSmall && size < 4) {
            builder.align();
        }
        return;
    }
    switch (info.category) {
    case ScriptFieldCategory::kString:
        transferStringTypeTree(builder, nullptr, fieldName, metaFlags);
        if (alignSmall) {
            builder.align();
        }
        return;
    case ScriptFieldCategory::kVector2:
        addVector2Field(builder, nullptr, fieldName, metaFlags);
        return;
    case ScriptFieldCategory::kLayerMask:
        // The type name and the member name are the ones the converting read asks for, so they
        // must change together with scriptFieldsKindsConvertMembers and
        // scriptFieldsKindsStructTypeName.
        builder.beginNode(fieldName, kLayerMaskTypeName, nullptr, metaFlags);
        builder.setVersion(2);
        builder.addLeaf(kLayerMaskBitsFieldName, kTypeNameUInt32, nullptr, 4, 0x400001);
        builder.endNode();
        return;
    case ScriptFieldCategory::kReference: {
        char typeName[kReferenceTypeNameCapacity];
        builder.beginNode(fieldName, buildReferenceTypeName(typeName, valueClass), nullptr, metaFlags);
        transferObjectReferenceTypeTree(builder, nullptr);
        builder.endNode();
        return;
    }
    default:
        break;
    }
    // The nodes describe the managed field, not this value: a value that outlives the tree keeps the
    // addresses the nodes record valid. The type-tree transfers never write it.
    scriptFieldsKindsVisitValueType(info, [&](auto prototype) {
        // The lambda is instantiated once per value type, so there is one static value per type,
        // and two Vector3 fields record addresses inside the same one. Code that looks up a
        // field's address through the tree cannot reach the managed field this way; the scalar
        // leaves above do record it.
        static decltype(prototype) value{};
        transferValueField(builder, value, fieldName, metaFlags);
    });
}

// Without instance data the address is null and the node is added all the same, so the tree can be
// built from the class alone.
void scriptFieldsKindsTypeTreeValue(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    scriptFieldsKindsValueNode(*static_cast<TypeTreeBuilder*>(frame.context), info, info.fieldClass,
                               info.fieldName, info.metaFlags, true,
                               scriptFieldsAddress(frame.location, info));
}

void scriptFieldsKindsTypeTreeNested(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    // The entries of the nested record directly follow this one. The outer cursor is moved past
    // them first, and they are then run here against the nested location, so that the outer run
    // resumes at the next field of the outer object.
    const ManagedFieldHandler* first = frame.cursor.current;
    const ManagedFieldHandler* end = first + info.nestedCount;
    frame.cursor.current = end;
    frame.cursor.remaining = static_cast<size_t>(frame.cursor.end - end);
    TypeTreeBuilder& builder = *static_cast<TypeTreeBuilder*>(frame.context);
    builder.beginNode(info.fieldName, info.typeName, nullptr, info.metaFlags);
    // Unlike the converting read and the remap, this runs the handlers even when the location has
    // no data, since the nodes are wanted either way. With an instance, a null class field
    // receives a new object as part of finding the location.
    runManagedFieldHandlers(first, end, frame.context, scriptFieldsNestedLocation(info, frame.location));
    builder.endNode();
}

// A field node typed as a vector (or with the element class name for records), the array node with its
// count, one element node; small elements align after the field.
void scriptFieldsKindsTypeTreeArray(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    // Taken first so that the cursor is past the element handlers; the array's own data is not
    // looked at, because the tree has the same shape for an empty, null or filled array.
    const ManagedFieldHandler* nestedFirst = scriptFieldsKindsTakeNested(info, frame);
    TypeTreeBuilder& builder = *static_cast<TypeTreeBuilder*>(frame.context);
    const bool nested = info.category == ScriptFieldCategory::kNested;
    builder.beginNode(info.fieldName, nested ? info.typeName : kVectorTypeName, nullptr, info.metaFlags);
    builder.beginArrayNode(kArrayNodeName, kArrayNodeName, nullptr, 0);
    if (nested) {
        builder.beginNode(kArrayElementName, info.typeName, nullptr, 0);
        // One element node stands for all elements. The location has null data, so the addresses
        // recorded below it are null and a serialization callback in the list has no target.
        runManagedFieldHandlers(nestedFirst, nestedFirst + info.nestedCount, frame.context,
                                ManagedValueLocation{true, nullptr, info.valueClass});
        builder.endNode();
    } else {
        // Element nodes carry no meta flags, no address and no alignment: the flags sit on the
        // field node and the padding comes once, after the last element.
        scriptFieldsKindsValueNode(builder, info, info.valueClass, kArrayElementName, 0, false, nullptr);
    }
    // Closes the array node, whose size depends on its count; the endNode after it closes the
    // field node opened first.
    builder.endNodeVariableSize();
    builder.endNode();
    // Three elements of 1 byte or of 2 bytes end at 3 or 6 bytes, off a four-byte boundary, hence
    // one alignment after the field. Strings, references and records have shape size 0 and add
    // none here.
    const uint32_t size = scriptFieldsShape(info.category).size;
    if (size != 0 && size < 4) {
        builder.align();
    }
}

// ---- Converting read ----

// A scalar of size N read by name into bytes (kept when the field is absent).
template <size_t N>
void scriptFieldsKindsConvertScalar(ConvertingReader& reader, const char* fieldName, const char* typeName,
                                    void* bytes) {
    // The last argument of beginField is false, which asks for a type comparison. A positive
    // answer means the stored type matches and the bytes are read as they are; otherwise a
    // converter, if one was found, reads the stored type and writes the wanted one. With neither,
    // the bytes keep their value.
    TypeConverterFn converter = nullptr;
    const int32_t found = reader.beginField(fieldName, typeName, &converter, false);
    if (found == kFieldMissing) {
        // A missing field was not opened, so endField must be skipped; each other path has to
        // reach it.
        return;
    }
    if (found > 0) {
        reader.readFieldBytes<N>(bytes);
    } else if (converter != nullptr) {
        converter(bytes, reader);
    }
    reader.endField();
}

void scriptFieldsKindsConvertScalarBytes(ConvertingReader& reader, const ManagedFieldInfo& info,
                                         const char* fieldName, void* bytes) {
    const char* typeName = scriptFieldsKindsScalarTypeName(info);
    // The byte count is a template argument, so the run-time size is turned into one of four
    // instantiations here. The pointer goes straight to the field's bytes, which is why an absent
    // field keeps its value.
    switch (scriptFieldsShape(info.category).size) {
    case 1:
        scriptFieldsKindsConvertScalar<1>(reader, fieldName, typeName, bytes);
        // A stored boolean other than 0 is true.
        if (info.valueTypeCode == kManagedTypeBoolean && *static_cast<uint8_t*>(bytes) != 0) {
            *static_cast<uint8_t*>(bytes) = 1;
        }
        break;
    case 2:
        scriptFieldsKindsConvertScalar<2>(reader, fieldName, typeName, bytes);
        break;
    case 4:
        scriptFieldsKindsConvertScalar<4>(reader, fieldName, typeName, bytes);
        break;
    case 8:
        scriptFieldsKindsConvertScalar<8>(reader, fieldName, typeName, bytes);
        break;
    default:
        break;
    }
}

// The members of a structured value (value types, layer mask) inside the node the caller opened.
void scriptFieldsKindsConvertMembers(ConvertingReader& reader, const ManagedFieldInfo& info, void* bytes) {
    // Both branches load the current value, let the reader overwrite the members it finds and copy
    // the result back. A member absent from the stored node therefore keeps what the field held,
    // or zero in an array buffer. The copies go through memcpy because bytes is untyped memory.
    if (info.category == ScriptFieldCategory::kLayerMask) {
        uint32_t bits;
        std::memcpy(&bits, bytes, 4);
        reader.transferUInt32(&bits, kLayerMaskBitsFieldName);
        std::memcpy(bytes, &bits, 4);
        return;
    }
    scriptFieldsKindsVisitValueType(info, [&](auto prototype) {
        // The prototype supplies the type; its default contents are replaced at once by the bytes
        // of the field.
        auto value = prototype;
        std::memcpy(&value, bytes, sizeof(value));
        transferValueConvertingRead(reader, value);
        std::memcpy(bytes, &value, sizeof(value));
    });
}

// Returns null for categories that are not structured values, which the single-value handler takes
// as "nothing to read".
const char* scriptFieldsKindsStructTypeName(const ManagedFieldInfo& info) {
    if (info.category == ScriptFieldCategory::kLayerMask) {
        return kLayerMaskTypeName;
    }
    const char* name = nullptr;
    scriptFieldsKindsVisitValueType(
        info, [&](auto prototype) { name = ValueTypeTraits<decltype(prototype)>::kTypeName; });
    return name;
}

void scriptFieldsKindsConvertValue(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    // Checked before a field is opened, so that returning leaves the reader's node stack balanced.
    char* address = scriptFieldsAddress(frame.location, info);
    if (address == nullptr) {
        return;
    }
    ConvertingReader& reader = *static_cast<ConvertingReader*>(frame.context);
    if (scriptFieldsKindsScalarTypeName(info) != nullptr) {
        // Numbers are type-checked: a stored number of another type goes through its converter.
        scriptFieldsKindsConvertScalarBytes(reader, info, info.fieldName, address);
        return;
    }
    switch (info.category) {
    case ScriptFieldCategory::kString: {
        // A string is type-checked like a number: a matching node is read directly and another
        // type goes through its converter, which receives a String to fill.
        TypeConverterFn converter = nullptr;
        const int32_t found = reader.beginField(info.fieldName, kStringTypeName, &converter, false);
        if (found == kFieldMissing) {
            return;
        }
        String text;
        if (found > 0) {
            transferStringConvertingRead(reader, text);
        } else if (converter != nullptr) {
            converter(&text, reader);
        }
        reader.endField();
        // The managed string is made and stored after endField, and only if the reader reports
        // that the field was read. A stored field of a type without a converter thus leaves the
        // old string in place instead of replacing it with an empty one.
        if (reader.wasFieldRead()) {
            scriptFieldsStoreReference(address, reinterpret_cast<ManagedObject*>(newManagedStringUtf8(
                                                    text.data(), static_cast<uint32_t>(text.size()))));
        }
        return;
    }
    case ScriptFieldCategory::kReference: {
        char typeName[kReferenceTypeNameCapacity];
        // References to different classes share their members: matched by name, not by type.
        if (reader.beginField(info.fieldName, buildReferenceTypeName(typeName, info.fieldClass), nullptr,
                              true) == kFieldMissing) {
            return;
        }
        ObjectReference reference;
        transferObjectReferenceConvertingRead(reader, reference);
        reader.endField();
        // A stored id of 0 counts as read and gives a null wrapper, so a stored null reference
        // clears the field, whereas an absent field returned earlier and kept its reference.
        if (reader.wasFieldRead()) {
            scriptFieldsStoreReference(address, scriptFieldWrapperForInstanceId(reference.instanceId));
        }
        return;
    }
    default:
        break;
    }
    // Structured values: the members are matched by name.
    const char* typeName = scriptFieldsKindsStructTypeName(info);
    // The name is tested first, so that a category without a struct name opens no field.
    if (typeName == nullptr || reader.beginField(info.fieldName, typeName, nullptr, true) == kFieldMissing) {
        return;
    }
    // Writes directly into the managed field, so stored data that has x and y but no z changes x
    // and y and keeps z.
    scriptFieldsKindsConvertMembers(reader, info, address);
    reader.endField();
}

void scriptFieldsKindsConvertNested(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    // The cursor is moved before the field is looked up: when the record is absent from the stored
    // data, its entries must still be skipped, or they would be run as fields of the outer object.
    const ManagedFieldHandler* first = frame.cursor.current;
    const ManagedFieldHandler* end = first + info.nestedCount;
    frame.cursor.current = end;
    frame.cursor.remaining = static_cast<size_t>(frame.cursor.end - end);
    ConvertingReader& reader = *static_cast<ConvertingReader*>(frame.context);
    if (reader.beginField(info.fieldName, info.typeName, nullptr, true) == kFieldMissing) {
        return;
    }
    // Finding the location can create an object for a null class field and store it, so this waits
    // until the record is known to be present; an absent record leaves a null field null.
    const ManagedValueLocation nested = scriptFieldsNestedLocation(info, frame.location);
    if (nested.data != nullptr) {
        // The nested handlers look up their names inside the node opened above, so they must run
        // before endField.
        runManagedFieldHandlers(first, end, frame.context, nested);
    }
    reader.endField();
}

// Reads the stored array inside the field the caller opened into the slot; false when the array is absent
// (the slot is then unchanged).
bool scriptFieldsKindsConvertElements(ConvertingReader& reader, const ManagedFieldInfo& info,
                                      ManagedArraySlot& slot, const ManagedFieldHandler* nestedFirst,
                                      void* context) {
    // A nonzero size marks categories whose values are plain bytes of fixed length. Strings,
    // references and records have size 0 and take the second half of the method, which needs the
    // managed array before the first element is read.
    const uint32_t size = scriptFieldsShape(info.category).size;
    if (size != 0) {
        // Fixed-size values go through a native buffer that is copied into the array once.
        DynamicArray<uint8_t> buffer(kMemLabelTemp);
        const bool leaf = scriptFieldsKindsScalarTypeName(info) != nullptr;
        const char* typeName =
            leaf ? scriptFieldsKindsScalarTypeName(info) : scriptFieldsKindsStructTypeName(info);
        // The address is computed at each call because resize may move the buffer. Element 3 of a
        // Vector3 array starts at byte 3 * 12 = 36.
        auto element = [&](uint32_t k) { return buffer.data() + static_cast<size_t>(k) * size; };
        const bool found = transferArrayConvertingRead(
            reader, typeName, !leaf,
            [&](uint32_t count) {
                // The buffer is cleared so that elements whose type has no converter, and members
                // missing from the stored record, come out as zero rather than leftover memory.
                buffer.resize(static_cast<size_t>(count) * size);
                if (!buffer.empty()) {
                    std::memset(buffer.data(), 0, buffer.size());
                }
            },
            [&](uint32_t k) {
                // Structured elements are matched member by member; scalar ones arrive here when
                // their stored type matches, and go to the converter callback further down when it
                // does not.
                if (!leaf) {
                    scriptFieldsKindsConvertMembers(reader, info, element(k));
                    return;
                }
                switch (size) {
                case 1:
                    reader.readFieldBytes<1>(element(k));
                    break;
                case 2:
                    reader.readFieldBytes<2>(element(k));
                    break;
                case 4:
                    reader.readFieldBytes<4>(element(k));
                    break;
                // Scalars have sizes 1, 2, 4 or 8, so what is left here is 8.
                default:
                    reader.readFieldBytes<8>(element(k));
                    break;
                }
            },
            [&](uint32_t k, TypeConverterFn converter) { converter(element(k), reader); });
        if (!found) {
            return false;
        }
        // The count is recovered from the buffer: 36 bytes of 12-byte values are 3 elements. A
        // stored array with no elements gives 0, and the field then gets an empty array, not null.
        const uint32_t count = static_cast<uint32_t>(buffer.size() / size);
        ManagedArray* array = scriptFieldsKindsArrayOfCount(info, slot, count);
        if (array != nullptr && count != 0) {
            // A raw copy is enough because the fixed-size categories hold no managed references;
            // strings and wrappers are stored through setManagedArrayElementRef instead.
            std::memcpy(managedArrayElementAddress(array, 0, size), buffer.data(), buffer.size());
        }
        return true;
    }
    // Computed once for the whole array, since the record elements below need it to find their
    // locations.
    const int32_t elementSize = scriptFieldsElementSize(info);
    char referenceTypeName[kReferenceTypeNameCapacity];
    const char* typeName = info.category == ScriptFieldCategory::kString ? kStringTypeName
                           : info.category == ScriptFieldCategory::kReference
                               ? buildReferenceTypeName(referenceTypeName, info.valueClass)
                               : info.typeName;
    ManagedArray* array = nullptr;
    // The count callback runs before the elements and sets array, which the element callbacks
    // test: if the allocation failed they store nothing. Strings alone ask for the type
    // comparison; references and records are matched by name.
    return transferArrayConvertingRead(
        reader, typeName, info.category != ScriptFieldCategory::kString,
        [&](uint32_t count) { array = scriptFieldsKindsArrayOfCount(info, slot, count); },
        [&](uint32_t k) {
            if (array == nullptr) {
                return;
            }
            switch (info.category) {
            case ScriptFieldCategory::kString: {
                String text;
                transferStringConvertingRead(reader, text);
                setManagedArrayElementRef(array, k,
                                          reinterpret_cast<ManagedObject*>(newManagedStringUtf8(
                                              text.data(), static_cast<uint32_t>(text.size()))));
                break;
            }
            case ScriptFieldCategory::kReference: {
                ObjectReference reference;
                transferObjectReferenceConvertingRead(reader, reference);
                setManagedArrayElementRef(array, k, scriptFieldWrapperForInstanceId(reference.instanceId));
                break;
            }
            case ScriptFieldCategory::kNested:
                // The same run of handlers is applied to each element in turn. Null class
                // elements, as in a newly made array, become new objects when their location is
                // taken.
                runManagedFieldHandlers(nestedFirst, nestedFirst + info.nestedCount, context,
                                        scriptFieldsElementLocation(info, array, k, elementSize));
                break;
            default:
                break;
            }
        },
        [&](uint32_t k, TypeConverterFn converter) {
            // Strings are the one category here that is type-checked, so a converter matters for
            // them only. If the converter writes nothing, the element becomes an empty string.
            if (array != nullptr && info.category == ScriptFieldCategory::kString) {
                String text;
                converter(&text, reader);
                setManagedArrayElementRef(array, k,
                                          reinterpret_cast<ManagedObject*>(newManagedStringUtf8(
                                              text.data(), static_cast<uint32_t>(text.size()))));
            }
        });
}

void scriptFieldsKindsConvertArray(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    // Comes before the returns below, so the element handlers are skipped even when the field has
    // no data or its list layout is unknown.
    const ManagedFieldHandler* nestedFirst = scriptFieldsKindsTakeNested(info, frame);
    ScriptFieldsArrayAccess access;
    if (!scriptFieldsGetArray(info, frame.location, access)) {
        return;
    }
    ConvertingReader& reader = *static_cast<ConvertingReader*>(frame.context);
    const bool nested = info.category == ScriptFieldCategory::kNested;
    // The array field itself is not type-checked: its elements are.
    if (reader.beginField(info.fieldName, nested ? info.typeName : kVectorTypeName, nullptr, true) ==
        kFieldMissing) {
        return;
    }
    // A working copy: access keeps the original array and count until the read is known to have
    // succeeded. An existing array of the same count is still shared with the copy and is filled
    // in place.
    ManagedArraySlot slot = access.slot;
    const bool found = scriptFieldsKindsConvertElements(reader, info, slot, nestedFirst, frame.context);
    reader.endField();
    // Three cases leave the field's array word alone: no stored array inside the node, a field the
    // reader did not count as read, and a failed allocation, marked by -1. For a null list field
    // this also means that the new list made by scriptFieldsGetArray is dropped.
    if (found && reader.wasFieldRead() && slot.count != -1) {
        access.slot = slot;
        scriptFieldsSetArray(access);
    }
}

// ---- Reference remap ----

// The id the remapper gives for the wrapper's object under the field's meta flags.
int32_t scriptFieldsKindsRemapId(ReferenceRemapper& remapper, ManagedObject* wrapper) {
    // Without a functor the id comes back unchanged. The flags are read from the remapper, not
    // from the field, so callers must push the field's flags before this call and pop them after
    // it.
    const int32_t id = scriptFieldWrapperInstanceId(wrapper);
    return remapper.functor != nullptr ? remapper.functor->remap(id, remapper.getCurrentMetaFlags()) : id;
}

// Only a remap that writes back changes the field: a remap that only looks leaves every field as it was
// (storing the wrapper of the id it held would lose wrappers that stand for no engine object).
void scriptFieldsKindsRemapReference(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    char* address = scriptFieldsAddress(frame.location, info);
    if (address == nullptr) {
        return;
    }
    ReferenceRemapper& remapper = *static_cast<ReferenceRemapper*>(frame.context);
    ManagedObject* wrapper;
    std::memcpy(&wrapper, address, sizeof(wrapper));
    // Zero flags are not pushed, and the pop below tests the same condition; the two must stay
    // alike or the remapper's flag stack goes out of balance.
    if (info.metaFlags != 0) {
        remapper.pushMetaFlags(info.metaFlags);
    }
    const int32_t id = scriptFieldsKindsRemapId(remapper, wrapper);
    if (info.metaFlags != 0) {
        remapper.popMetaFlags();
    }
    if (remapper.isWritingBack()) {
        // The answer is turned back into a wrapper, so an id remapped to 0, or to one that names
        // nothing, stores null.
        scriptFieldsStoreReference(address, scriptFieldWrapperForInstanceId(id));
    }
}

// Categories that hold no reference: nothing to visit (such entries are left out of the remap list).
void scriptFieldsKindsRemapNothing(const ManagedFieldInfo&, ManagedHandlerFrame&) {}

// Its entries are skipped in the outer cursor before the data check, and the flags are pushed
// after it, so the early return neither replays the record's handlers nor leaves flags behind. The
// flags stay pushed while the whole record is visited and so cover the references inside it.
void scriptFieldsKindsRemapNested(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    const ManagedFieldHandler* first = frame.cursor.current;
    const ManagedFieldHandler* end = first + info.nestedCount;
    frame.cursor.current = end;
    frame.cursor.remaining = static_cast<size_t>(frame.cursor.end - end);
    const ManagedValueLocation nested = scriptFieldsNestedLocation(info, frame.location);
    if (nested.data == nullptr) {
        return;
    }
    ReferenceRemapper& remapper = *static_cast<ReferenceRemapper*>(frame.context);
    if (info.metaFlags != 0) {
        remapper.pushMetaFlags(info.metaFlags);
    }
    runManagedFieldHandlers(first, end, frame.context, nested);
    if (info.metaFlags != 0) {
        remapper.popMetaFlags();
    }
}

void scriptFieldsKindsRemapArray(const ManagedFieldInfo& info, ManagedHandlerFrame& frame) {
    // Skips the element handlers before the first return, as the other array handlers do.
    const ManagedFieldHandler* nestedFirst = scriptFieldsKindsTakeNested(info, frame);
    ScriptFieldsArrayAccess access;
    if (!scriptFieldsGetArray(info, frame.location, access)) {
        return;
    }
    ReferenceRemapper& remapper = *static_cast<ReferenceRemapper*>(frame.context);
    if (access.slot.array == nullptr) {
        // A field without an array receives an empty one when references are written back.
        access.slot.array = newManagedArray(info.valueClass, scriptFieldsElementSize(info), 0);
        // The new array exists in the local access until the end of the method; a pass that does
        // not write back lets it go, and the field stays null.
        access.slot.count = access.slot.array != nullptr ? 0 : -1;
    }
    ManagedArray* array = access.slot.array;
    // The slot count is -1 without an array, and cast to unsigned that would be 4294967295, so
    // negative counts become 0 before the loop.
    const uint32_t count =
        array != nullptr && access.slot.count > 0 ? static_cast<uint32_t>(access.slot.count) : 0;
    const int32_t elementSize = scriptFieldsElementSize(info);
    if (info.metaFlags != 0) {
        remapper.pushMetaFlags(info.metaFlags);
    }
    // Elements of other categories are passed over: the handler is chosen before the element
    // category is known, so the choice between reference and record is made here from the entry.
    for (uint32_t i = 0; i < count; ++i) {
        if (info.category == ScriptFieldCategory::kReference) {
            const int32_t id = scriptFieldsKindsRemapId(remapper, getManagedArrayElementRef(array, i));
            if (remapper.isWritingBack()) {
                setManagedArrayElementRef(array, i, scriptFieldWrapperForInstanceId(id));
            }
        } else if (info.category == ScriptFieldCategory::kNested) {
            runManagedFieldHandlers(nestedFirst, nestedFirst + info.nestedCount, frame.context,
                                    scriptFieldsElementLocation(info, array, i, elementSize));
        }
    }
    if (info.metaFlags != 0) {
        remapper.popMetaFlags();
    }
    // Reference elements were already replaced in the array itself. Storing the slot matters for
    // what the field does not hold yet: an empty array made above, or a new list for a null list
    // field.
    if (remapper.isWritingBack() && access.slot.count != -1) {
        scriptFieldsSetArray(access);
    }
}

} // namespace

// ---- Handler choice ----

ManagedFieldHandlerFunction scriptFieldsOtherKindHandlerFor(ManagedTransferKindCode kind,
                                                            ScriptFieldCategory category, bool array) {
    // An array entry's handler is chosen before its element category is known (records are found later).
    if (!array && category == ScriptFieldCategory::kNone) {
        // A null answer tells the caller that there is no handler for such a field.
        return nullptr;
    }
    // Single records have their own handlers, because these must step the cursor over the entries
    // that follow; array handlers do that themselves.
    if (!array && category == ScriptFieldCategory::kNested) {
        return scriptFieldsOtherKindNestedHandler(kind);
    }
    switch (kind) {
    case kManagedKindConvertingRead:
        return array ? &scriptFieldsKindsConvertArray : &scriptFieldsKindsConvertValue;
    case kManagedKindTypeTree:
        return array ? &scriptFieldsKindsTypeTreeArray : &scriptFieldsKindsTypeTreeValue;
    // The full code 0x107 is compared, the 0x100 bit included, so a bare 7 would fall to the
    // default and get no handler.
    case kManagedKindRemapReferences:
        if (array) {
            return &scriptFieldsKindsRemapArray;
        }
        // Values without references get the empty handler instead of null, which keeps "nothing to
        // visit" apart from "kind not served here".
        return category == ScriptFieldCategory::kReference ? &scriptFieldsKindsRemapReference
                                                           : &scriptFieldsKindsRemapNothing;
    default:
        return nullptr;
    }
}

// The stream kinds get null here, as they do from the other two choosers. A kind added to this
// source needs a case in each of the three, or its nested records or callbacks are left without a
// handler.
ManagedFieldHandlerFunction scriptFieldsOtherKindNestedHandler(ManagedTransferKindCode kind) {
    switch (kind) {
    case kManagedKindConvertingRead:
        return &scriptFieldsKindsConvertNested;
    case kManagedKindTypeTree:
        return &scriptFieldsKindsTypeTreeNested;
    case kManagedKindRemapReferences:
        return &scriptFieldsKindsRemapNested;
    default:
        return nullptr;
    }
}

// One handler per kind serves both callback entries; the handler itself looks at callbackBefore
// and callbackAfter to decide whether the method runs.
ManagedFieldHandlerFunction scriptFieldsOtherKindCallbackHandler(ManagedTransferKindCode kind) {
    switch (kind) {
    case kManagedKindConvertingRead:
        return &scriptFieldsKindsCallbackConverting;
    case kManagedKindTypeTree:
        return &scriptFieldsKindsCallbackTypeTree;
    case kManagedKindRemapReferences:
        return &scriptFieldsKindsCallbackRemap;
    default:
        return nullptr;
    }
}

} // namespace vireo
