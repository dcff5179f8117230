#pragma once
// Managed method look-up, exception reports and thread attachment: methods found by name in a class and
// its bases, the methods and fields of a class, the parameterless constructor, the report of an exception
// that escaped script code, and the attachment of other threads to the runtime for the length of a call.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/threads/ThreadId.h"
#include "scripting/ManagedRuntimeApi.h"

#include <cstdint>

namespace vireo {

// A method and whether its signature takes an instance; the empty handle (no method) is both zero.
struct ScriptMethodHandle {
    ManagedMethod* method;
    bool isInstance;

    bool isEmpty() const { return method == nullptr; }
};

// The handle that every failed look-up answers.
extern const ScriptMethodHandle g_emptyScriptMethodHandle;

// Method filter flags.
inline constexpr uint32_t kMethodFilterInstanceOnly = 1;
inline constexpr uint32_t kMethodFilterStaticOnly = 2;
inline constexpr uint32_t kMethodFilterNoParameters = 4;
inline constexpr uint32_t kMethodFilterNoBaseClasses = 8;

// The runtime's name of constructors.
inline constexpr char kManagedConstructorName[] = ".ctor";

struct ExceptionDetails {
    String message;
    String processedStack;
    String rawStack;
    int32_t reserved; // always 0
    String file;
    int32_t line; // -1 when unknown
};

void makeScriptMethodHandle(ScriptMethodHandle& out, ManagedMethod* method);
void resolveVirtualMethodHandle(ScriptMethodHandle& out, ManagedObject* object, ManagedMethod* method);
inline bool methodFilterActive(uint32_t flags) {
    return (flags & 7u) != 0;
}
bool methodFilterAccepts(uint32_t flags, bool hasThis, int32_t parameterCount);

// parameterCount -1 accepts any count.
void findMethodInClass(ScriptMethodHandle& out, ManagedClass* managedClass, const char* name,
                       int32_t parameterCount, uint32_t flags);
void findMethodByName(ScriptMethodHandle& out, ManagedClass* managedClass, const char* name,
                      int32_t parameterCount);
void findMethodInClassChain(ScriptMethodHandle& out, ManagedClass* managedClass, const char* name,
                            uint32_t flags);
void findMethodInNamedClass(ScriptMethodHandle& out, const char* assemblyName, const char* namespaceText,
                            const char* className, const char* methodName);
void findMethodInNamedClassWithFlags(ScriptMethodHandle& out, const char* assemblyName,
                                     const char* namespaceText, const char* className, const char* methodName,
                                     uint32_t flags);

// The class's own methods (empty handles skipped) and fields, appended. Vectors of the per-thread
// temporary allocator grow through the two reserve functions.
void collectClassMethods(ManagedClass* managedClass, DynamicArray<ScriptMethodHandle>& out);
void collectClassFields(ManagedClass* managedClass, DynamicArray<ManagedField*>& out);
// A negative count is a length error; a sufficient capacity is kept; otherwise the elements move into a
// block of exactly count.
void reserveTempPairVector(DynamicArray<ScriptMethodHandle>& vector, int64_t count);
void reserveTempWordVector(DynamicArray<ManagedField*>& vector, int64_t count);

// Runs the object's parameterless constructor, which object creation does not run. The first form reports
// a thrown exception; the second hands it back (null when none was thrown or there is no constructor).
void runDefaultConstructor(ManagedObject* scriptObject);
void runDefaultConstructorReturningException(ManagedObject* scriptObject, ManagedObject** exceptionOut);

// Reports an exception that escaped script code: message (after the prefix), stack texts and source
// position, as an exception report against the context object.
void logManagedException(ManagedObject* exception, int32_t contextInstanceId, const char* prefix);
void extractExceptionDetails(ManagedObject* exception, ExceptionDetails& details);
// The engine's processed form of a raw managed stack text; the output stays as it was when the engine's
// formatting method is missing or throws.
void formatManagedStackTrace(const String& text, String& out);
// The first source file and line of a processed stack text ("(at file:line)"); line -1 and an empty file
// when there is none.
void parseStackPosition(const String& processedStack, int32_t& line, String& file);

// Attachment of threads other than the main thread: at most four at a time, counted per thread.
inline constexpr int kMaxAttachedRuntimeThreads = 4;
// The calling thread's id, or 0 when all entries are taken by other threads.
ThreadId attachThreadToRuntime(ManagedDomain* domain);
// False when the calling thread is not attached.
bool detachThreadFromRuntime();

void collectManagedGarbage(int32_t level);
int32_t maxManagedGcGeneration();

} // namespace vireo
