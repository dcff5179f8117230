#pragma once
// What the handlers of the script-field transfer kinds share: field addresses, nested locations, the
// array behind an array or list field, and the handler choice of the kinds built in
// ScriptFieldsKinds.cpp (converting read, type tree, reference remap). Not for use outside the script-field
// sources.

#include "scripting/ScriptFields.h"

#include <cstdint>

namespace vireo {

struct ScriptFieldsValueShape {
    uint32_t size; // bytes of one value, in the object and in the stream
    uint32_t unit; // bytes swapped together in a byte-swapped stream (1: none)
};

// Stored shape of the fixed-size categories; size 0 for the others.
ScriptFieldsValueShape scriptFieldsShape(ScriptFieldCategory category);

// The field's address in the location (the object header taken off for unboxed data); null without data.
char* scriptFieldsAddress(const ManagedValueLocation& location, const ManagedFieldInfo& info);
void scriptFieldsStoreReference(void* address, ManagedObject* value);
// A new object of the class with its parameterless constructor run.
ManagedObject* scriptFieldsNewInitialisedObject(ManagedClass* managedClass);
// The location of the record held by a nested field: the field's own bytes for a value type, else the
// object in the field (a new initialised object, stored into the field, when it is null); no data without
// outer data.
ManagedValueLocation scriptFieldsNestedLocation(const ManagedFieldInfo& info,
                                                const ManagedValueLocation& outer);

// The array behind an array or list field: the holder of the array word and, for lists, the list object.
struct ScriptFieldsArrayAccess {
    char* fieldAddress = nullptr;
    ManagedObject* list = nullptr;
    uint32_t itemsOffset = 0;
    uint32_t sizeOffset = 0;
    ManagedArraySlot slot{nullptr, -1};
};

// Fills the access of the field (a null list field gets a new list, not stored until the slot is stored
// back); false without data or when the list's layout is unknown.
bool scriptFieldsGetArray(const ManagedFieldInfo& info, const ManagedValueLocation& location,
                          ScriptFieldsArrayAccess& access);
// Stores the slot back into the field (and the count into the list).
void scriptFieldsSetArray(ScriptFieldsArrayAccess& access);
// The location of element i of an array of nested records (null class elements become new objects).
ManagedValueLocation scriptFieldsElementLocation(const ManagedFieldInfo& info, ManagedArray* array,
                                                 uint32_t index, int32_t elementSize);
// Bytes of one element in the managed array.
int32_t scriptFieldsElementSize(const ManagedFieldInfo& info);

// Handlers of the converting read, type tree and remap kinds: the value (or whole-array) handler of a
// category, the nested-record handler and the serialization-callback handler; null for other kinds.
ManagedFieldHandlerFunction scriptFieldsOtherKindHandlerFor(ManagedTransferKindCode kind,
                                                            ScriptFieldCategory category, bool array);
ManagedFieldHandlerFunction scriptFieldsOtherKindNestedHandler(ManagedTransferKindCode kind);
ManagedFieldHandlerFunction scriptFieldsOtherKindCallbackHandler(ManagedTransferKindCode kind);

// The wrapping classes' categories (ScriptFieldsWrapped.cpp): the fewest stored bytes of one record, and
// the value or whole-array handler of a kind (null for the remap kind when the records hold no reference).
// The side offsets and control styles are records of the UI, above the bridge: their handlers are those
// the bindings installed (none: no stored bytes and no handler, so such a field is left alone).
bool isScriptFieldsWrappedCategory(ScriptFieldCategory category);
uint32_t scriptFieldsWrappedMinimumBytes(ScriptFieldCategory category);
ManagedFieldHandlerFunction scriptFieldsWrappedHandlerFor(ManagedTransferKindCode kind,
                                                          ScriptFieldCategory category, bool array);

} // namespace vireo
