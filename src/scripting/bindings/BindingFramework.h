#pragma once
// The frame that every script binding follows. A binding unit is one table of managed method names and
// native functions (two parallel arrays, the names ended by a null name) and one registration function
// that hands the table to the managed runtime. Each native function (a thunk) converts the managed values
// it receives, resolves the receiver's wrapper to a live engine object, calls one engine operation and
// converts the result back. A null or dead receiver raises the managed null-reference exception, which
// never returns into the thunk: thunks hold nothing that needs a destructor when they raise.
//
// Managed method names follow the runtime's form "Namespace.Class::Method"; the engine assembly declares
// each as an internal call under the same name.

#include "core/containers/DynamicArray.h"
#include "core/objects/Object.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptWrappers.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class StringVector;

// One registered call: the managed method name and the native function.
struct BindingEntry {
    const char* name;
    const void* function;
};

// Registers the rows of the parallel arrays from index 0 until the first null name; each row's name and
// function go to the runtime's register-internal-call entry point in that order. Checks nothing.
void registerBindingTable(const char* const* names, const void* const* functions);

// Registers a unit's table kept as rows of name and function: copies them once into a pair of parallel
// arrays ended by a null name (a pair of its own for each table, as the template is instantiated per
// table) and hands those to registerBindingTable.
template <const auto& Rows> void registerBindingRows() {
    constexpr size_t kCount = sizeof(Rows) / sizeof(Rows[0]);
    static const char* names[kCount + 1] = {};
    static const void* functions[kCount + 1] = {};
    for (size_t i = 0; i < kCount; ++i) {
        names[i] = Rows[i].name;
        functions[i] = Rows[i].function;
    }
    registerBindingTable(names, functions);
}

// Every name registered through registerBindingTable in this process (the coverage check reads it).
bool isBindingNameRegistered(const char* name);
uint32_t getRegisteredBindingCount();
// Calls visit with each registered name, in name order.
void forEachRegisteredBindingName(void (*visit)(const char* name, void* context), void* context);

// The bindings' one registration entry point: runs every binding unit's registration function (the list
// of BindingUnits.h, in order), once per process; later calls do nothing. The runtime start calls it
// (setScriptBindingRegistration) once the runtime library is bound.
void registerAllScriptBindings();
// Installs registerAllScriptBindings as the runtime start's registration step.
void installScriptBindingRegistration();

// The live engine object of class classId (or of a class derived from it) that the instance id names:
// the id resolved as a stored reference (loaded when it names a stored object), then the class tested
// against the class-derivation matrix. Null for id 0, a dead id or an unrelated class.
Object* resolveInstanceAs(int32_t instanceId, int32_t classId);
template <typename T> T* resolveInstanceAs(int32_t instanceId) {
    return static_cast<T*>(resolveInstanceAs(instanceId, T::kClassId));
}

// The receiver of an instance call: a null wrapper or one with instance id 0 raises the null-reference
// exception; a set cached pointer is the receiver without a class test; otherwise the id is resolved with
// resolveInstanceAs and a null result raises.
Object* resolveBindingReceiver(ManagedObject* wrapper, int32_t classId);
template <typename T> T* resolveBindingReceiver(ManagedObject* wrapper) {
    return static_cast<T*>(resolveBindingReceiver(wrapper, T::kClassId));
}

// An object argument: null for a null wrapper, instance id 0 or a failed resolution; a set cached pointer
// is taken without checks.
Object* resolveBindingArgument(ManagedObject* wrapper, int32_t classId);
template <typename T> T* resolveBindingArgument(ManagedObject* wrapper) {
    return static_cast<T*>(resolveBindingArgument(wrapper, T::kClassId));
}

// A wrapper result: the object's wrapper (made and bound when it has none) as a managed object; null for
// null, for a script component without a wrapper and for a class with no script class.
inline ManagedObject* bindingWrapperResult(Object* object) {
    return asManagedObject(getOrCreateScriptWrapper(object));
}

// String results are made by newManagedString / newManagedStringUtf8, which give the empty managed
// string when the runtime cannot make one; string arguments are read by managedStringToString.

// A bool result as the runtime expects it: one byte, 1 for true.
inline uint8_t bindingBoolResult(bool value) {
    return value ? 1 : 0;
}
// A bool argument: only the lowest byte of the argument word counts.
inline bool bindingBoolArgument(uint32_t word) {
    return (word & 0xffu) != 0;
}

// The shared array fills. Both write from startIndex on, element by element in list order, then set every
// remaining element up to the array's length to null, and return the number of list entries.
uint32_t fillWrapperArrayFromObjects(ManagedArray* array, const DynamicArray<Object*>& objects,
                                     uint32_t startIndex);
uint32_t fillWrapperArrayFromIds(ManagedArray* array, const int32_t* instanceIds, uint32_t count,
                                 uint32_t startIndex);

// A new array of the engine-object script class of classId (getCachedScriptClass) holding the objects'
// wrappers; null when the class has no script class or the runtime cannot make the array.
ManagedArray* newWrapperArray(int32_t classId, const DynamicArray<Object*>& objects);

// A new managed array of the script manager's string class holding a managed string (from its UTF-8
// bytes) for each text of the list, in order; null without a script manager.
ManagedArray* stringVectorToManagedArray(const StringVector& texts);

// The engine's own exception that scripts see for misuse the engine defines (an undefined tag, a missing
// owner entity); and the operation error for an object whose state refuses the call.
[[noreturn]] void raiseScriptException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void raiseOperationError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The index error of the bindings' tables is the bridge's raiseIndexOutOfRangeError.

} // namespace vireo
