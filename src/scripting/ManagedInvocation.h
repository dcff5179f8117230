#pragma once
// Calls from the engine into script code: a fixed-size list of up to ten typed arguments, an invocation
// that binds one managed method to a target object and runs it through the runtime, and free operations
// that run static methods and list the methods of a class. Nothing here raises: an exception thrown by the
// called method comes back as an object, is reported against an engine object when asked, and the call
// then has no result.

#include "core/containers/DynamicArray.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptMethods.h"

#include <cstdint>

namespace vireo {

// Kind codes of the arguments.
enum ScriptArgumentKind : int32_t {
    kScriptArgumentBool = 0,
    kScriptArgumentInt = 1,
    kScriptArgumentFloat = 2,
    kScriptArgumentString = 3,
    kScriptArgumentObject = 4, // checked against the parameter's class
    kScriptArgumentValueAddress = 5,
    kScriptArgumentManagedObject = 6,
};

inline constexpr int32_t kScriptArgumentCapacity = 10;
inline constexpr int32_t kScriptArgumentValueCells = 20;

// By-value arguments live in the value cells and their pointer slot points at the cell; other arguments
// are passed as the pointer itself. The add operations do not check the count: callers add at most ten.
class ScriptArgumentList {
public:
    ScriptArgumentList();
    ScriptArgumentList(const ScriptArgumentList&) = delete;
    ScriptArgumentList& operator=(const ScriptArgumentList&) = delete;

    // Any non-zero value is passed as 1.
    int32_t addBool(bool value);
    void addInt(int32_t value);
    int32_t addFloat(float value);
    // A new managed string made from the UTF-8 text (the empty string for text the runtime refuses).
    void addString(const char* text);
    int32_t addObject(ManagedObject* object);
    // The address of unboxed value data (for a boxed value, the address after its header).
    void addValueAddress(void* address);
    void addManagedObject(ManagedObject* object);

    void** argumentPointers() { return pointers; }
    int32_t count() const { return argumentCount; }
    // Drops the arguments past the method's parameter count; never raises the count.
    void limitToParameterCount(ManagedMethod* method);
    // Same count as the method's parameters, and every object argument's class derives from its
    // parameter's class (a null object matches any parameter).
    bool matchesParameters(ManagedMethod* method) const;

    uint32_t values[kScriptArgumentValueCells];
    void* pointers[kScriptArgumentCapacity];
    int32_t kinds[kScriptArgumentCapacity];
    int32_t argumentCount;

private:
    void append(int32_t kind, void* pointer);
};

class ScriptInvocation {
public:
    ScriptInvocation();
    explicit ScriptInvocation(const ScriptMethodHandle& handle);
    virtual ~ScriptInvocation() = default;

    // Runs the method (no validation) and returns its result object; null for a void method and when it
    // threw, in which case the exception is stored and, with logExceptions, reported.
    virtual ManagedObject* run(ManagedObject** exceptionOut);
    // A method is set, and it is an instance method exactly when there is a target; failures are reported.
    virtual bool isValid();

    ManagedObject* invokeNoArgs();
    ManagedObject* invokeIfValid();
    // The unboxed bool result; false when the method threw.
    bool invokeReturningBool(ManagedObject** exceptionOut);
    bool invokeReturningBoolQuietly();

    ScriptMethodHandle method;
    ManagedObject* target;
    int32_t contextInstanceId;
    bool logExceptions;
    ManagedObject* exception;

protected:
    ManagedObject* runWithArguments(void** arguments, ManagedObject** exceptionOut);
};

class ScriptInvocationWithArguments : public ScriptInvocation {
public:
    ScriptInvocationWithArguments();
    explicit ScriptInvocationWithArguments(const ScriptMethodHandle& handle);
    // The method of that name (any parameter count) in the class the script manager finds; the handle
    // stays empty when the class or the method is missing.
    ScriptInvocationWithArguments(const char* assemblyName, const char* namespaceText, const char* className,
                                  const char* methodName);

    ManagedObject* run(ManagedObject** exceptionOut) override;
    // The base checks, then the arguments against the parameters (a mismatch is not reported).
    bool isValid() override;

    ManagedObject* invoke(ManagedObject** exceptionOut);
    void dropSurplusArguments();

    ScriptArgumentList arguments;
};

// Runs a static method on the calling thread's domain; a thrown exception is reported and gives null.
ManagedObject* invokeStaticManagedMethod(ManagedMethod* method, void** arguments,
                                         ManagedObject** exceptionOut);
// The same for a method found by name (any parameter count); a missing method is reported.
ManagedObject* invokeStaticManagedMethodByName(ManagedClass* managedClass, const char* methodName,
                                               void** arguments, ManagedObject** exceptionOut);
ManagedObject* invokeStaticManagedMethodByNameQuietly(ManagedClass* managedClass, const char* methodName,
                                                      void** arguments);

// Method look-up for callers outside the bridge; the receiver carries no state.
class ScriptMethodLookup {
public:
    void findMethod(ScriptMethodHandle& out, const char* assemblyName, const char* namespaceText,
                    const char* className, const char* methodName, uint32_t flags);
    // The methods of the class and (unless kMethodFilterNoBaseClasses) of its bases after them, that pass
    // the filter, in the runtime's order.
    void collectMethods(ManagedClass* managedClass, DynamicArray<ScriptMethodHandle>& out, uint32_t flags);
};
ScriptMethodLookup& scriptMethodLookup();

// Class queries for callers outside the bridge; the receiver carries no state.
class ScriptObjectHelper {
public:
    int32_t parameterCount(ManagedMethod* method);
    ManagedType* parameterType(ManagedMethod* method, int32_t index);
    ManagedClass* objectClass(ManagedObject* object);
    ManagedClass* classOfTypeObject(ManagedObject* typeObject);
};
ScriptObjectHelper& scriptObjectHelper();

} // namespace vireo
