#pragma once
// The native records behind the script classes that wrap one (curves, gradients, side offsets, control
// styles): the managed object's first field, right after the object header, holds the record's address.
// The classes' constructors make the record and their finalizers free it (the wrapped-record bindings).

#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"

#include <cstring>

namespace vireo {

// The record the wrapping object holds; null for a null object or one whose constructor never ran.
template <typename Record> Record* getWrappedRecord(ManagedObject* object) {
    if (object == nullptr) {
        return nullptr;
    }
    Record* record = nullptr;
    std::memcpy(&record, reinterpret_cast<const char*>(object) + kManagedObjectHeaderSize, sizeof(record));
    return record;
}

template <typename Record> void setWrappedRecord(ManagedObject* object, Record* record) {
    std::memcpy(reinterpret_cast<char*>(object) + kManagedObjectHeaderSize, &record, sizeof(record));
}

} // namespace vireo
