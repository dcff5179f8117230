#pragma once
// ScriptCoroutine: the native record of one run of a script method that returns an enumerator. The
// engine advances the enumerator step by step; what the enumerator yields decides when the next step runs
// (after some seconds, after the next fixed step, at the end of the frame, when another coroutine has
// finished, when a web request or a background operation is done, or in the next frame). Records belong to a
// script component, are resumed through the delayed-call manager, and are reference counted by everything
// that may resume them: the running step, each pending delayed call, the coroutine a record waits for, and
// the creation call until it returns. A managed coroutine object that refers to a record keeps its memory
// (not its run) alive through a flag.

#include "core/containers/ListNode.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptMethods.h"
#include "world/DelayedCallManager.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class LoadRequest;
class Object;
class ScriptComponent;

// Report flags of the coroutine warnings.
inline constexpr uint32_t kScriptCoroutineWarningFlags = 4;
// The delayed-call flags of the resumes: the next frame, after the next fixed step, at the end of the
// frame.
inline constexpr uint32_t kCoroutineResumeNextFrame = 10;
inline constexpr uint32_t kCoroutineResumeFixedStep = 1;
inline constexpr uint32_t kCoroutineResumeEndOfFrame = 32;

struct ScriptCoroutine {
    // Membership in the owner's list (newest first).
    ListNode links;
    ManagedObject* enumerator;
    // Keeps the enumerator alive while the record lives.
    uint32_t enumeratorHandle;
    // The method that produced the enumerator; empty for a coroutine started from an enumerator object.
    ScriptMethodHandle creatorMethod;
    ScriptMethodHandle advanceMethod;
    ScriptMethodHandle currentMethod;
    // Null once stopped.
    ScriptComponent* owner;
    int32_t referenceCount;
    // Non-zero while a managed coroutine object refers to the record.
    int32_t managedObjectFlag;
    // Set when the count reached 0.
    bool done;
    // The coroutine that waits for this one, and the one this one waits for.
    ScriptCoroutine* waiter;
    ScriptCoroutine* awaitedCoroutine;
    // The background operation whose completion resumes this record; the record holds a reference to it.
    LoadRequest* awaitedOperation;

    static ScriptCoroutine* fromLinks(ListNode* node) {
        return reinterpret_cast<ScriptCoroutine*>(reinterpret_cast<char*>(node) -
                                                  offsetof(ScriptCoroutine, links));
    }

    // One advance of the enumerator and the handling of what it yielded.
    void step();
    // Runs the advance method; false when it returned false or threw (exceptionOut set).
    bool advance(ManagedObject** exceptionOut);
    void processCurrent();
    void waitFor(ManagedObject* value);
    void waitForWebRequest(void* request);
    void waitForOperation(LoadRequest* operation);
    void retain() { ++referenceCount; }
    // Count minus 1; the last release ends the record (see the source). The clean-up of delayed calls.
    static void release(void* record);
    // The managed coroutine object went away.
    static void releaseManagedObject(ScriptCoroutine* record);
};

// A managed coroutine object's finalizer runs on the runtime's finalizer thread: it queues the release,
// and the main thread carries the queued releases out (at the next coroutine start, or when drained).
void queueCoroutineManagedRelease(ScriptCoroutine* record);
void drainCoroutineManagedReleases();
// The records alive in the process (diagnostics and tests).
size_t getScriptCoroutineRecordCount();

// Starting; each returns null on failure.
ScriptCoroutine* startScriptCoroutineMethod(ScriptComponent* component, const ScriptMethodHandle& method,
                                            ManagedObject* argument);
ScriptCoroutine* startScriptCoroutineFromEnumerator(ScriptComponent* component,
                                                    const ScriptMethodHandle& method,
                                                    ManagedObject* enumerator);
ScriptCoroutine* createScriptCoroutine(ScriptComponent* component, ManagedObject* enumerator,
                                       const ScriptMethodHandle& creator);
// The delayed call that resumes a record (user data) for its owner.
void resumeScriptCoroutine(Object* component, void* record);
// Runs the method on the component's instance for a coroutine, passing the argument when the parameter
// takes it; the result (the enumerator) or null.
ManagedObject* runScriptMethodForCoroutine(ScriptComponent* component, const ScriptMethodHandle& method,
                                           ManagedObject* argument, ManagedObject** exceptionOut);
// The boxed number converted for a parameter of the element type code, or null when it cannot be passed.
ManagedObject* convertBoxedNumber(ManagedObject* value, int32_t targetCode);
// A new managed coroutine object for the record (its flag set); null when the class is missing.
ManagedObject* newManagedCoroutineObject(ScriptCoroutine* record);

// How the layer that owns web requests waits for one: it polls the request (first argument) for the
// component every frame and, once the request is done, calls resume with (component, record) and cancels
// the poll, whose clean-up runs cleanup on the record. poll is that delayed call's function, so that
// stopping a component's coroutines cancels the polls too. Without a waiter, a yielded web request resumes
// the coroutine in the next frame.
struct ScriptWebRequestWaiter {
    void (*wait)(void* request, DelayedCallFunction resume, Object* component, void* record,
                 DelayedCallCleanup cleanup) = nullptr;
    DelayedCallFunction poll = nullptr;
};
void setScriptWebRequestWaiter(const ScriptWebRequestWaiter& waiter);
const ScriptWebRequestWaiter& getScriptWebRequestWaiter();

// The engine's managed classes a coroutine may yield, in the engine namespace.
inline constexpr char kWaitSecondsClassName[] = "WaitSeconds";
inline constexpr char kWaitFixedStepClassName[] = "WaitFixedStep";
inline constexpr char kWaitFrameEndClassName[] = "WaitFrameEnd";
inline constexpr char kCoroutineClassName[] = "Coroutine";
// Their first field is the native request or operation.
inline constexpr char kWebRequestClassName[] = "WebRequest";
inline constexpr char kBackgroundOperationClassName[] = "BackgroundOperation";
// The static method that runs a coroutine method with an argument it cannot take directly.
inline constexpr char kCoroutineSupportClassName[] = "CoroutineSupport";
inline constexpr char kCoroutineFallbackMethodName[] = "InvokeWithConvertedArgument";

} // namespace vireo
