#pragma once
// Direct access to a managed object's fields by name, for the script-field tests: the field's address in
// the object, a value read or written by bytes, and a reference stored through the write barrier.

#include "scripting/ManagedObjects.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptClassHandles.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

inline char* scriptFieldTestAddress(ManagedObject* object, const char* name) {
    ManagedField* field = findManagedField(managedObjectClass(object), name);
    EXPECT_NE(field, nullptr) << name;
    return reinterpret_cast<char*>(object) + managedFieldOffset(field);
}

template <typename T> T scriptFieldTestGet(ManagedObject* object, const char* name) {
    T value;
    std::memcpy(&value, scriptFieldTestAddress(object, name), sizeof(T));
    return value;
}

template <typename T> void scriptFieldTestSet(ManagedObject* object, const char* name, const T& value) {
    std::memcpy(scriptFieldTestAddress(object, name), &value, sizeof(T));
}

inline void scriptFieldTestSetRef(ManagedObject* object, const char* name, void* value) {
    getManagedRuntimeApi().writeBarrierStore(scriptFieldTestAddress(object, name),
                                             static_cast<ManagedObject*>(value));
}

} // namespace vireo
