#pragma once
// Small routines between the engine and the managed runtime used by the bridge and the bindings: managed
// strings from engine texts, ASCII checks of UTF-16 units, objects of a type object, the liveness of an
// engine-object wrapper, script class look-ups, method calls from threads that may run managed code, the
// call of a script object's fixed parameterless method, and the script source location of a stack text.
// (Strings from C texts, the string conversion back, array lengths and multi-dimensional arrays are in
// ManagedObjects.h.)

#include "core/containers/String.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptMethods.h"

#include <cstdint>

namespace vireo {

// The parameterless method invokeFixedNamedMethod looks for, and the marker before a source location in a
// processed stack text.
inline constexpr char kFixedScriptMethodName[] = "OnScriptEvent";
inline constexpr char kStackLocationMarker[] = "(at ";
static_assert(sizeof(kStackLocationMarker) - 1 == 4);
// The report flags of a managed call from a thread that may not run managed code.
inline constexpr uint32_t kManagedCallThreadReportFlags = 0x40001;

// ---- strings ----
ManagedString* newManagedStringFromString(const String& text);
// The runtime's string from a zero-terminated UTF-16 text; the empty string when it yields nothing.
ManagedString* newManagedStringFromSlot61(const uint16_t* zeroTerminatedText);
bool isAsciiUtf16(const uint16_t* units, int32_t count);
// Copies each unit's low byte; false at the first unit above 127 (what was copied stays).
bool copyAsciiUtf16(char* destination, const uint16_t* units, int32_t count);

// ---- objects ----
// Null for a null type object or one that names no class; else a new object (no constructor runs).
ManagedObject* newManagedObjectOfType(ManagedObject* typeObject);
inline bool isTypeCode6(int32_t code) {
    return (code & 15) == 6;
}
// A non-null object whose class the runtime counts as kind 2, that is a wrapper (its class derives from the
// engine root class) and whose wrapper names a native object.
bool isLiveEngineObjectWrapper(ManagedObject* object);
// The runtime's unboxed data of a boxed value, and a value boxed in the class of a type object.
void* unboxManagedValue(ManagedObject* object);
ManagedObject* boxManagedValueOfType(ManagedObject* typeObject, void* value);

// ---- classes and methods ----
// The class in the engine assembly (the engine namespace for the first form); reported unless quiet.
ManagedClass* findScriptClass(const char* name, bool quiet);
ManagedClass* findScriptClassIn(const char* name, const char* namespaceText, bool quiet);
// Runs the method when the calling thread may run managed code; otherwise reports and answers null.
ManagedObject* invokeManagedMethod(ManagedMethod* method, void* object, void** arguments,
                                   ManagedObject** exceptionOut);
// Calls the object's own parameterless kFixedScriptMethodName; exceptionOut is null when none is found.
void invokeFixedNamedMethod(ManagedObject* object, ManagedObject** exceptionOut);
// The same, logging a thrown exception.
void invokeFixedNamedMethodAndLog(ManagedObject* object);
bool isMethodNamed(const ScriptMethodHandle& record, const char* name);
bool sameHandle(const ScriptMethodHandle& record, const ManagedMethod* const* handle);
void setHandlerPair(ScriptMethodHandle& record, ManagedMethod* method, bool isInstance);

// ---- stack texts ----
// The project's folder: a location whose path begins with it is not a script's own (empty: none is).
void setProjectFolderText(const String& folder);
const String& getProjectFolderText();
// The location after position: path (with '/' separators, a drive letter's colon kept) and line;
// position ends at the colon before the line.
bool parseStackLocation(const String& text, size_t& position, int32_t& line, String& path);
// The first location, or, when it is an absolute path outside the project folder, the first later one
// with a relative path.
bool findScriptFrameLocation(const String& stackText, int32_t& line, String& path);

} // namespace vireo
