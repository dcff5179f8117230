/*
 * Gathers native values into an argument array, runs a managed method with it through the
 * runtime's function table, and turns a thrown exception into a null result. A call is built in
 * steps: bind a method handle, set the target, add arguments, check with isValid, then run, which
 * checks nothing itself. The helpers of ScriptInvocation go through the virtual run and isValid,
 * so they also serve the derived class with its stored arguments. The free functions need no
 * invocation object and meet in one static call that first looks for a domain on the thread.
 */
#include "scripting/ManagedInvocation.h"

#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"

#include <cstring>

namespace vireo {

namespace {

// The reports of a failed check: a missing method, an instance method without a target, a static method
// with one, no domain on the calling thread and a static method missing by name.
void invocationReport(const String& text, int32_t contextInstanceId, DiagnosticFlags flags, int line) {
    // __FILE__ names this source file for every report, so the line handed in by the caller is
    // what tells one failed check from another.
    reportDiagnostic(text.c_str(), nullptr, __FILE__, line, flags, contextInstanceId, 0);
}

// Used by one report only, the static call on a thread without a domain; the other failed checks
// use kDiagnosticError.
constexpr DiagnosticFlags kInvocationNoDomainFlags = static_cast<DiagnosticFlags>(0x40001);

} // namespace

// ---- ScriptArgumentList ---------------------------------------------------------------------------------

ScriptArgumentList::ScriptArgumentList() : argumentCount(0) {
    // Slots that are not filled stay null. ScriptInvocation::run depends on this, since it hands
    // the pointer array of a fresh list to the runtime.
    std::memset(values, 0, sizeof(values));
    std::memset(pointers, 0, sizeof(pointers));
    std::memset(kinds, 0, sizeof(kinds));
}

// The index is the count before the increment, so the kind, the pointer and the value cell of one
// argument share an index. Pointers to cells lead back into this same object, so the list has to
// outlive the call that reads them.
void ScriptArgumentList::append(int32_t kind, void* pointer) {
    kinds[argumentCount] = kind;
    pointers[argumentCount] = pointer;
    ++argumentCount;
}

int32_t ScriptArgumentList::addBool(bool value) {
    const int32_t index = argumentCount;
    // The byte may hold any non-zero value when it comes from outside; the runtime reads 1 or 0.
    unsigned char byte;
    std::memcpy(&byte, &value, 1);
    // Reading the byte instead of testing the bool makes the result certain: a byte of 0xFF
    // becomes 1, and 0 stays 0.
    values[index] = byte != 0 ? 1u : 0u;
    append(kScriptArgumentBool, &values[index]);
    return index;
}

void ScriptArgumentList::addInt(int32_t value) {
    // The bits go into the cell with the argument's own index. For example, -1 added as the third
    // argument fills cell 2 with 0xFFFFFFFF, and pointer slot 2 then points at that cell.
    std::memcpy(&values[argumentCount], &value, sizeof(value));
    append(kScriptArgumentInt, &values[argumentCount]);
}

int32_t ScriptArgumentList::addFloat(float value) {
    const int32_t index = argumentCount;
    // A byte copy keeps the float's bit pattern; assigning to the unsigned cell would convert the
    // number, turning 1.5f into 1.
    std::memcpy(&values[index], &value, sizeof(value));
    append(kScriptArgumentFloat, &values[index]);
    return index;
}

void ScriptArgumentList::addString(const char* text) {
    append(kScriptArgumentString, newManagedString(text != nullptr ? text : ""));
}

int32_t ScriptArgumentList::addObject(ManagedObject* object) {
    const int32_t index = argumentCount;
    append(kScriptArgumentObject, object);
    return index;
}

void ScriptArgumentList::addValueAddress(void* address) {
    append(kScriptArgumentValueAddress, address);
}

// Passed to the runtime just as addObject passes it, but under a kind that matchesParameters
// skips, so isValid does not notice an object of the wrong class.
void ScriptArgumentList::addManagedObject(ManagedObject* object) {
    append(kScriptArgumentManagedObject, object);
}

void ScriptArgumentList::limitToParameterCount(ManagedMethod* method) {
    const int32_t parameters = managedMethodParameterCount(method);
    // With three arguments and a method that takes one, the count becomes 1 and slots 1 and 2 keep
    // their pointers. The runtime gets the pointer array without a count, so the trimming matters
    // to matchesParameters and to the next add, which would write slot 1.
    if (parameters < argumentCount) {
        argumentCount = parameters;
    }
}

bool ScriptArgumentList::matchesParameters(ManagedMethod* method) const {
    if (managedMethodParameterCount(method) != argumentCount) {
        return false;
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedSignature* signature = api.getMethodSignature(method);
    void* iterator = nullptr;
    for (int32_t i = 0; i < argumentCount; ++i) {
        // The iterator has to advance for every argument, including those skipped just below;
        // otherwise a later object would be compared with the type of an earlier parameter.
        ManagedType* parameterType = api.nextParameterType(signature, &iterator);
        if (kinds[i] != kScriptArgumentObject || pointers[i] == nullptr) {
            continue;
        }
        ManagedClass* argumentClass = api.getObjectClass(static_cast<ManagedObject*>(pointers[i]));
        ManagedClass* parameterClass = parameterType != nullptr ? api.getTypeClass(parameterType) : nullptr;
        // A parameter whose class cannot be determined counts as a mismatch for a non-null object.
        if (parameterClass == nullptr || api.isSubclassOf(argumentClass, parameterClass, 0) == 0) {
            return false;
        }
    }
    return true;
}

// ---- ScriptInvocation -----------------------------------------------------------------------------------

ScriptInvocation::ScriptInvocation() : ScriptInvocation(g_emptyScriptMethodHandle) {}

// A new invocation has no target, which suits a static method; for an instance method the caller
// sets target before isValid or run. Exceptions are logged unless the caller turns that off.
ScriptInvocation::ScriptInvocation(const ScriptMethodHandle& handle)
    : method(handle), target(nullptr), contextInstanceId(0), logExceptions(true), exception(nullptr) {}

ManagedObject* ScriptInvocation::runWithArguments(void** arguments, ManagedObject** exceptionOut) {
    *exceptionOut = nullptr;
    // exceptionOut is written unconditionally, so callers must pass a real address. It is cleared
    // beforehand because the test after the call reads it to decide whether the method threw.
    ManagedObject* result =
        getManagedRuntimeApi().invokeMethod(method.method, target, arguments, exceptionOut);
    if (*exceptionOut == nullptr) {
        return result;
    }
    // The member keeps the latest exception across runs and a successful run does not reset it, so
    // exceptionOut is the one that tells how this run ended.
    exception = *exceptionOut;
    if (logExceptions) {
        logManagedException(exception, contextInstanceId, "");
    }
    return nullptr;
}

ManagedObject* ScriptInvocation::run(ManagedObject** exceptionOut) {
    ScriptArgumentList none;
    return runWithArguments(none.argumentPointers(), exceptionOut);
}

bool ScriptInvocation::isValid() {
    if (method.method == nullptr) {
        invocationReport(String("There is no script method to call"), 0, kDiagnosticError, __LINE__);
        return false;
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedSignature* signature = api.getMethodSignature(method.method);
    // A method without a signature is treated as static here, so it passes only when no target is
    // set.
    const bool hasThis = signature != nullptr && api.signatureHasThis(signature) != 0;
    String text;
    if (hasThis && target == nullptr) {
        formatString(text, "The script method %s needs an instance to be called on",
                     managedMethodName(method.method));
        invocationReport(text, contextInstanceId, kDiagnosticError, __LINE__);
        return false;
    }
    if (!hasThis && target != nullptr) {
        formatString(text, "The script method %s is static and cannot be called on an instance",
                     managedMethodName(method.method));
        invocationReport(text, contextInstanceId, kDiagnosticError, __LINE__);
        return false;
    }
    return true;
}

ManagedObject* ScriptInvocation::invokeNoArgs() {
    ManagedObject* thrown = nullptr;
    // run is virtual: on a ScriptInvocationWithArguments this call sends the stored arguments. The
    // thrown object is still available afterwards in the exception member.
    return run(&thrown);
}

ManagedObject* ScriptInvocation::invokeIfValid() {
    if (!isValid()) {
        return nullptr;
    }
    return invokeNoArgs();
}

bool ScriptInvocation::invokeReturningBool(ManagedObject** exceptionOut) {
    ManagedObject* result = run(exceptionOut);
    // False stands for three outcomes: the method threw, it returned no object, or it returned
    // false. Only exceptionOut separates the first from the others.
    if (*exceptionOut != nullptr || result == nullptr) {
        return false;
    }
    unsigned char byte;
    // The result is a boxed value whose data starts right after the object header. Its type is not
    // checked, so the method has to be one that returns a bool.
    std::memcpy(&byte, reinterpret_cast<const char*>(result) + kManagedObjectHeaderSize, 1);
    return byte != 0;
}

bool ScriptInvocation::invokeReturningBoolQuietly() {
    ManagedObject* thrown = nullptr;
    return invokeReturningBool(&thrown);
}

// ---- ScriptInvocationWithArguments ----------------------------------------------------------------------

ScriptInvocationWithArguments::ScriptInvocationWithArguments() = default;

ScriptInvocationWithArguments::ScriptInvocationWithArguments(const ScriptMethodHandle& handle)
    : ScriptInvocation(handle) {}

ScriptInvocationWithArguments::ScriptInvocationWithArguments(const char* assemblyName,
                                                             const char* namespaceText, const char* className,
                                                             const char* methodName) {
    // The base constructor has already bound the empty handle. If the class is not found it stays
    // that way, and isValid later reports that there is no method to call.
    ManagedClass* managedClass = findManagedClass(assemblyName, namespaceText, className);
    if (managedClass != nullptr) {
        findMethodByName(method, managedClass, methodName, -1);
    }
}

ManagedObject* ScriptInvocationWithArguments::run(ManagedObject** exceptionOut) {
    return runWithArguments(arguments.argumentPointers(), exceptionOut);
}

bool ScriptInvocationWithArguments::isValid() {
    return ScriptInvocation::isValid() && arguments.matchesParameters(method.method);
}

ManagedObject* ScriptInvocationWithArguments::invoke(ManagedObject** exceptionOut) {
    // The qualified name bypasses virtual dispatch, so an override of run in a further derived
    // class is not used by invoke.
    return ScriptInvocationWithArguments::run(exceptionOut);
}

void ScriptInvocationWithArguments::dropSurplusArguments() {
    // Needs a bound method, because the count is read from its signature. Called before isValid,
    // it lets a list with extra trailing arguments pass the count check.
    arguments.limitToParameterCount(method.method);
}

// ---- free operations ------------------------------------------------------------------------------------

ManagedObject* invokeStaticManagedMethod(ManagedMethod* method, void** arguments,
                                         ManagedObject** exceptionOut) {
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    *exceptionOut = nullptr;
    // Returning here leaves exceptionOut null. A null result with no exception can therefore mean
    // a void method, a null return value or a call that never took place.
    if (api.getThreadDomain() == nullptr) {
        invocationReport(String("A static script method was called on a thread with no script domain"), 0,
                         kInvocationNoDomainFlags, __LINE__);
        return nullptr;
    }
    ManagedObject* result = api.invokeMethod(method, nullptr, arguments, exceptionOut);
    if (*exceptionOut != nullptr) {
        logManagedException(*exceptionOut, 0, "");
        return nullptr;
    }
    return result;
}

ManagedObject* invokeStaticManagedMethodByName(ManagedClass* managedClass, const char* methodName,
                                               void** arguments, ManagedObject** exceptionOut) {
    *exceptionOut = nullptr;
    // A null class takes the same path as an unknown name and ends in the report below, where
    // empty text replaces the missing names so that %s never receives null.
    ManagedMethod* method = managedClass != nullptr
                                ? getManagedRuntimeApi().findMethodInClassByName(managedClass, methodName, -1)
                                : nullptr;
    if (method == nullptr) {
        String text;
        formatString(text, "The static script method %s was not found in the class %s",
                     methodName != nullptr ? methodName : "",
                     managedClass != nullptr ? managedClassName(managedClass) : "");
        invocationReport(text, 0, kDiagnosticError, __LINE__);
        return nullptr;
    }
    return invokeStaticManagedMethod(method, arguments, exceptionOut);
}

ManagedObject* invokeStaticManagedMethodByNameQuietly(ManagedClass* managedClass, const char* methodName,
                                                      void** arguments) {
    ManagedObject* thrown = nullptr;
    return invokeStaticManagedMethodByName(managedClass, methodName, arguments, &thrown);
}

void ScriptMethodLookup::findMethod(ScriptMethodHandle& out, const char* assemblyName,
                                    const char* namespaceText, const char* className, const char* methodName,
                                    uint32_t flags) {
    ManagedClass* managedClass = findManagedClass(assemblyName, namespaceText, className);
    if (managedClass == nullptr) {
        // Overwriting the handle keeps a method from an earlier look-up from being mistaken for
        // the result of this one.
        out = g_emptyScriptMethodHandle;
        return;
    }
    findMethodInClass(out, managedClass, methodName, -1, flags);
}

void ScriptMethodLookup::collectMethods(ManagedClass* managedClass, DynamicArray<ScriptMethodHandle>& out,
                                        uint32_t flags) {
    // Scratch list reused for each class on the way up the parent chain. Accepted handles are
    // appended to out, which is not cleared first, and no duplicates are removed. A null class
    // adds nothing.
    DynamicArray<ScriptMethodHandle> declared(kMemLabelTemp);
    for (ManagedClass* current = managedClass; current != nullptr;) {
        declared.clear();
        collectClassMethods(current, declared);
        for (const ScriptMethodHandle& handle : declared) {
            if (methodFilterAccepts(flags, handle.isInstance, managedMethodParameterCount(handle.method))) {
                out.pushBack(handle);
            }
        }
        if ((flags & kMethodFilterNoBaseClasses) != 0) {
            break;
        }
        current = managedClassParent(current);
    }
}

ScriptMethodLookup& scriptMethodLookup() {
    // Constructed on the first call; the language guarantees that this happens once even when
    // several threads arrive together.
    static ScriptMethodLookup lookup;
    return lookup;
}

int32_t ScriptObjectHelper::parameterCount(ManagedMethod* method) {
    return managedMethodParameterCount(method);
}

// The index counts from 0, and the method's parameters are walked from the first one on each call.
ManagedType* ScriptObjectHelper::parameterType(ManagedMethod* method, int32_t index) {
    return managedMethodParameterType(method, index);
}

ManagedClass* ScriptObjectHelper::objectClass(ManagedObject* object) {
    return managedObjectClass(object);
}

ManagedClass* ScriptObjectHelper::classOfTypeObject(ManagedObject* typeObject) {
    return classFromTypeObject(typeObject);
}

ScriptObjectHelper& scriptObjectHelper() {
    static ScriptObjectHelper helper;
    return helper;
}

} // namespace vireo
