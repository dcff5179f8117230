/*
 * Runs managed enumerators as coroutines of script components, with one reference-counted native
 * record for each. A start checks that the object can be advanced, links its record into the
 * component's list and steps it at once. A step advances the enumerator and turns the yielded
 * value into a wait: a delayed call, another coroutine, a web request or a background operation. A
 * wait holds a reference to the record and later resumes it; when the last reference goes, the
 * coroutine is over. The managed object given to scripts keeps the record's memory through a
 * separate flag, and its release passes through a locked queue.
 */
#include "scripting/ScriptCoroutine.h"

#include "core/threads/Mutex.h"

#include <atomic>

#include "core/jobs/LoadRequest.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ManagedInvocation.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptComponent.h"
#include "scripting/ScriptWrappers.h"
#include "world/DelayedCallManager.h"
#include "world/entities/Entity.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// ECMA-335 element type codes of the parameters a coroutine method may take.
constexpr int32_t kCoroutineTypeBoolean = 2;
constexpr int32_t kCoroutineTypeInt32 = 8;
constexpr int32_t kCoroutineTypeSingle = 12;
constexpr int32_t kCoroutineTypeDouble = 13;
constexpr int32_t kCoroutineTypeString = 14;
constexpr int32_t kCoroutineTypeValueType = 17;
constexpr int32_t kCoroutineTypeClass = 18;
constexpr int32_t kCoroutineTypeObject = 28;

constexpr char kCoroutineEnumeratorNamespace[] = "System.Collections";
constexpr char kCoroutineEnumeratorClassName[] = "IEnumerator";
constexpr char kCoroutineAdvanceMethodName[] = "MoveNext";
// A property is read through its getter, which the runtime looks up like an ordinary method
// without parameters.
constexpr char kCoroutineCurrentMethodName[] = "get_Current";

// The classes and methods the coroutines use, looked up again whenever the engine image changes.
struct ScriptCoroutineClasses {
    // Key of the cache: the other members belong to this image only. A class that was not found
    // stays null, and scriptCoroutineDerives then matches nothing against it.
    ManagedImage* image;
    ManagedClass* enumeratorClass;
    ManagedMethod* advanceMethod;
    ManagedMethod* currentMethod;
    ManagedClass* waitSecondsClass;
    ManagedClass* waitFixedStepClass;
    ManagedClass* waitFrameEndClass;
    ManagedClass* coroutineClass;
    ManagedClass* webRequestClass;
    ManagedClass* backgroundOperationClass;
    // Called with three arguments (the instance, the method's name and the argument) when the
    // argument does not fit the parameter of the coroutine method.
    ScriptMethodHandle fallbackMethod;
};

ScriptCoroutineClasses g_scriptCoroutineClasses = {};

// Returns the cached table while the engine image pointer is unchanged. On a change the whole
// table is cleared first, so no pointer of the old image survives even if the new image is null.
// The reference is to the global table, which a later call may refill in place.
const ScriptCoroutineClasses& scriptCoroutineClasses() {
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    ManagedImage* image = holder != nullptr ? holder->engineScriptImage() : nullptr;
    ScriptCoroutineClasses& c = g_scriptCoroutineClasses;
    if (image == c.image) {
        return c;
    }
    c = ScriptCoroutineClasses{};
    c.image = image;
    if (image == nullptr) {
        return c;
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    // The enumerator interface comes from the core library, not from the engine image, but it is
    // refreshed under the same key.
    c.enumeratorClass = findManagedClassInImage(coreLibraryImage(), kCoroutineEnumeratorNamespace,
                                                kCoroutineEnumeratorClassName);
    if (c.enumeratorClass != nullptr) {
        c.advanceMethod = api.findMethodInClassByName(c.enumeratorClass, kCoroutineAdvanceMethodName, 0);
        c.currentMethod = api.findMethodInClassByName(c.enumeratorClass, kCoroutineCurrentMethodName, 0);
    }
    c.waitSecondsClass = findManagedClassInImage(image, kEngineScriptNamespace, kWaitSecondsClassName);
    c.waitFixedStepClass = findManagedClassInImage(image, kEngineScriptNamespace, kWaitFixedStepClassName);
    c.waitFrameEndClass = findManagedClassInImage(image, kEngineScriptNamespace, kWaitFrameEndClassName);
    c.coroutineClass = findManagedClassInImage(image, kEngineScriptNamespace, kCoroutineClassName);
    c.webRequestClass = findManagedClassInImage(image, kEngineScriptNamespace, kWebRequestClassName);
    c.backgroundOperationClass =
        findManagedClassInImage(image, kEngineScriptNamespace, kBackgroundOperationClassName);
    ManagedClass* support =
        findManagedClassInImage(image, kEngineScriptNamespace, kCoroutineSupportClassName);
    c.fallbackMethod = g_emptyScriptMethodHandle;
    if (support != nullptr) {
        findMethodByName(c.fallbackMethod, support, kCoroutineFallbackMethodName, 3);
    }
    return c;
}

// Null on either side gives false, so an object of a yield class that the image lacks falls
// through to the plain next-frame wait.
bool scriptCoroutineDerives(ManagedClass* managedClass, ManagedClass* base) {
    return managedClass != nullptr && base != nullptr &&
           (managedClass == base || isManagedSubclassOf(managedClass, base));
}

// The line is a parameter because __LINE__ written in this function would give the same number for
// every report.
void scriptCoroutineReport(const String& text, DiagnosticFlags flags, int32_t instanceId, int line) {
    reportDiagnostic(text.c_str(), nullptr, __FILE__, line, flags, instanceId, 0);
}

// Gives 0 once the record has been stopped or has finished, since both clear the owner.
int32_t scriptCoroutineOwnerId(const ScriptCoroutine& record) {
    return record.owner != nullptr ? record.owner->getInstanceId() : 0;
}

// The first field of a managed object of one of the engine's yield classes.
template <typename T> T scriptCoroutineFirstField(ManagedObject* object) {
    // Nothing checks the type here: the caller must have matched the object's class first and must
    // pick T to fit the field, such as float for a delay or a pointer for a native object.
    T value;
    std::memcpy(&value, reinterpret_cast<const char*>(object) + kManagedObjectHeaderSize, sizeof(value));
    return value;
}

// A resume of the record after delay in the phases of flags; the call holds one reference.
void scriptCoroutineSchedule(ScriptCoroutine& record, float delay, uint32_t flags) {
    // Taken before the call is registered, because the release function handed over with the call
    // gives it back. The owner's id is the key by which the stop functions cancel the call, so the
    // owner must still be set here.
    record.retain();
    addDelayedCall(resumeScriptCoroutine, scriptCoroutineOwnerId(record), delay, &record, 0.0f,
                   ScriptCoroutine::release, flags);
}

// Counts records in memory, not running coroutines: a finished record that its managed object
// still holds is included. Relaxed order is enough, as no other data is published through this
// number.
std::atomic<size_t> g_scriptCoroutineRecordCount{0};

ScriptWebRequestWaiter g_scriptWebRequestWaiter;

// The completion of an awaited background operation: the record gives its reference to the operation
// back, then resumes.
void resumeScriptCoroutineAfterOperation(Object* component, void* data) {
    ScriptCoroutine* record = static_cast<ScriptCoroutine*>(data);
    if (LoadRequest* operation = record->awaitedOperation) {
        // Cleared before the resume, because the step may wait for another operation and set the
        // field again. Left set, it would also make ScriptCoroutine::release give the same
        // reference back twice.
        record->awaitedOperation = nullptr;
        operation->release();
    }
    resumeScriptCoroutine(component, record);
}

// Stops waiting for the operation: its completion is dropped (whose release gives back the record's
// reference held for it), then the record's reference to the operation goes.
void scriptCoroutineAbandonOperation(ScriptCoroutine* record) {
    LoadRequest* operation = record->awaitedOperation;
    // Cleared before dropCompletion, which may give back the last reference to the record; the
    // record's own release would otherwise release the operation too. After that call only the
    // local pointer may be used.
    record->awaitedOperation = nullptr;
    operation->dropCompletion();
    operation->release();
}

// Frees the memory only. The handle, the list link and the waits must already be gone, and no
// managed object may still need the record.
void scriptCoroutineFree(ScriptCoroutine* record) {
    VIREO_DELETE(record, kMemLabelScripting);
    g_scriptCoroutineRecordCount.fetch_sub(1, std::memory_order_relaxed);
}

// Releases of managed coroutine objects, posted by their finalizers on the runtime's finalizer thread and
// carried out on the main thread.
Mutex g_coroutineManagedReleaseLock;
// Null stands for an empty queue: the first queued release creates the array and a drain takes it
// away whole.
DynamicArray<ScriptCoroutine*>* g_coroutineManagedReleases = nullptr;

// Compares pointers without reading the component, which may already be destroyed when this is
// asked.
bool scriptCoroutineStillBound(const ScriptWrapper* wrapper, const ScriptComponent* component) {
    return wrapper != nullptr && wrapper->cachedObject == component;
}

// Takes a record out of its run: it leaves the owner's list and its wait for another coroutine or for a
// background operation. A record that waits for a delayed call is released by that call's cancellation.
void scriptCoroutineStop(ScriptCoroutine* record) {
    // Unlinking and clearing the owner come first, so a step of this record that is still running
    // finds no owner and sets up no new wait.
    record->links.unlink();
    record->owner = nullptr;
    if (ScriptCoroutine* awaited = record->awaitedCoroutine) {
        // Both ends of the link are cut before the release, which may free the record. A record
        // waits for one thing at a time, so nothing has to be read from it afterwards.
        awaited->waiter = nullptr;
        record->awaitedCoroutine = nullptr;
        ScriptCoroutine::release(record);
    } else if (record->awaitedOperation != nullptr) {
        scriptCoroutineAbandonOperation(record);
    }
}

// A coroutine started directly from an enumerator object has an empty creator handle, so it
// matches no name.
bool scriptCoroutineCreatorNamed(void* userData, void* predicateData) {
    const ScriptCoroutine* record = static_cast<const ScriptCoroutine*>(userData);
    const char* name =
        record->creatorMethod.isEmpty() ? nullptr : managedMethodName(record->creatorMethod.method);
    return name != nullptr && std::strcmp(name, static_cast<const char*>(predicateData)) == 0;
}

bool scriptCoroutineEnumeratorIs(void* userData, void* predicateData) {
    return static_cast<const ScriptCoroutine*>(userData)->enumerator == predicateData;
}

bool scriptCoroutineRecordIs(void* userData, void* predicateData) {
    return userData == predicateData;
}

// The oldest record of the component's list that matches (the list's back is the oldest).
template <typename Match> ScriptCoroutine* scriptCoroutineFindOldest(ListNode& list, Match match) {
    // The list is circular with the component's member as its head. After starting A, B and C it
    // reads C, B, A, so the node before the head is A. The match must not unlink records, as the
    // loop goes on from the current node.
    for (ListNode* node = list.previous; node != &list; node = node->previous) {
        ScriptCoroutine* record = ScriptCoroutine::fromLinks(node);
        if (match(*record)) {
            return record;
        }
    }
    return nullptr;
}

} // namespace

// ---- the record -----------------------------------------------------------------------------------------

bool ScriptCoroutine::advance(ManagedObject** exceptionOut) {
    // The handle was resolved against this enumerator's class when the record was created, so a
    // step needs no method lookup.
    ScriptInvocationWithArguments call(advanceMethod);
    call.target = enumerator;
    call.contextInstanceId = scriptCoroutineOwnerId(*this);
    return call.invokeReturningBool(exceptionOut);
}

void ScriptCoroutine::step() {
    // Keeps the record alive while script code runs, since that code may stop this very coroutine
    // and drop the reference that led here.
    retain();
    ManagedObject* thrown = nullptr;
    const bool more = advance(&thrown);
    // Only this step holds the record: it was stopped while the script ran.
    const bool stopped = referenceCount == 1;
    // This may free the record, so the test below reads the two locals and no member.
    release(this);
    // After an exception nothing is scheduled, so the coroutine ends when the caller's reference
    // goes. ScriptCoroutine::release then lets a waiting coroutine go without stepping it.
    if (stopped || thrown != nullptr) {
        return;
    }
    if (more) {
        // During the first step createScriptCoroutine holds a reference as well, so a stop in that
        // step leaves the count at 2 and shows only as a missing owner.
        if (owner != nullptr) {
            processCurrent();
        }
        return;
    }
    if (ScriptCoroutine* next = waiter) {
        // Both links are cut before the other record is stepped, because its step may start a new
        // wait and set them again. The reference taken in waitFor keeps it alive through that step
        // and is given back last.
        next->awaitedCoroutine = nullptr;
        waiter = nullptr;
        if (next->owner != nullptr) {
            next->step();
        }
        release(next);
    }
}

void ScriptCoroutine::processCurrent() {
    ScriptInvocationWithArguments call(currentMethod);
    call.target = enumerator;
    call.contextInstanceId = scriptCoroutineOwnerId(*this);
    ManagedObject* thrown = nullptr;
    ManagedObject* value = call.invoke(&thrown);
    // An exception from the getter ends the coroutine as one from advance does: no wait is set up.
    if (thrown != nullptr) {
        return;
    }
    if (value != nullptr) {
        waitFor(value);
        return;
    }
    scriptCoroutineSchedule(*this, 0.0f, kCoroutineResumeNextFrame);
}

// The class of the yielded object decides what resumes the record. A branch that sets up no wait
// ends the coroutine, because then nothing holds the record beyond the caller's reference. An
// object of some other class, such as a boxed number, just pauses until the next frame.
void ScriptCoroutine::waitFor(ManagedObject* value) {
    const ScriptCoroutineClasses& classes = scriptCoroutineClasses();
    ManagedClass* valueClass = managedObjectClass(value);
    if (scriptCoroutineDerives(valueClass, classes.waitSecondsClass)) {
        // A field of 2.5 gives a delay of 2.5, with the same flags as a null yield.
        scriptCoroutineSchedule(*this, scriptCoroutineFirstField<float>(value), kCoroutineResumeNextFrame);
    } else if (scriptCoroutineDerives(valueClass, classes.waitFixedStepClass)) {
        scriptCoroutineSchedule(*this, 0.0f, kCoroutineResumeFixedStep);
    } else if (scriptCoroutineDerives(valueClass, classes.waitFrameEndClass)) {
        scriptCoroutineSchedule(*this, kMinimumCallDelay, kCoroutineResumeEndOfFrame);
    } else if (scriptCoroutineDerives(valueClass, classes.coroutineClass)) {
        ScriptCoroutine* other = scriptCoroutineFirstField<ScriptCoroutine*>(value);
        // A finished coroutine costs no frame: the record is stepped again inside this call,
        // nested in the current step. The finished record can still be read because the yielded
        // managed object keeps its memory.
        if (other == nullptr || other->done) {
            resumeScriptCoroutine(static_cast<Object*>(owner), this);
        } else if (other->waiter != nullptr) {
            scriptCoroutineReport(
                String("Another coroutine already waits for this coroutine; this one is dropped"),
                kScriptCoroutineWarningFlags, scriptCoroutineOwnerId(*this), __LINE__);
        } else {
            // This reference goes with the two links below. It is given back when the other
            // coroutine finishes in step, when its record is released, or when this record is
            // stopped.
            retain();
            other->waiter = this;
            awaitedCoroutine = other;
        }
    } else if (scriptCoroutineDerives(valueClass, classes.webRequestClass)) {
        waitForWebRequest(scriptCoroutineFirstField<void*>(value));
    } else if (scriptCoroutineDerives(valueClass, classes.backgroundOperationClass)) {
        waitForOperation(scriptCoroutineFirstField<LoadRequest*>(value));
    } else {
        scriptCoroutineSchedule(*this, 0.0f, kCoroutineResumeNextFrame);
    }
}

void ScriptCoroutine::waitForWebRequest(void* request) {
    // This local is the registered web request layer; it hides the record's own waiter member,
    // which is the coroutine waiting for this one.
    const ScriptWebRequestWaiter& waiter = g_scriptWebRequestWaiter;
    // A released request (or no layer to poll it) cannot keep the coroutine waiting for ever.
    if (request == nullptr || waiter.wait == nullptr) {
        scriptCoroutineSchedule(*this, 0.0f, kCoroutineResumeNextFrame);
        return;
    }
    // Handed to the layer together with ScriptCoroutine::release, which gives it back, as for a
    // delayed call.
    retain();
    waiter.wait(request, resumeScriptCoroutine, static_cast<Object*>(owner), this, ScriptCoroutine::release);
}

void ScriptCoroutine::waitForOperation(LoadRequest* operation) {
    // An operation that is already done still pauses until the next frame, unlike a finished
    // coroutine, which resumes its waiter at once.
    if (operation == nullptr || operation->isDone()) {
        scriptCoroutineSchedule(*this, 0.0f, kCoroutineResumeNextFrame);
        return;
    }
    if (operation->completionCallback != nullptr) {
        scriptCoroutineReport(
            String("The background operation already has a completion callback; the coroutine polls it "
                   "every frame instead"),
            kDiagnosticError, scriptCoroutineOwnerId(*this), __LINE__);
        scriptCoroutineSchedule(*this, 0.0f, kCoroutineResumeNextFrame);
        return;
    }
    // Two references in opposite directions: the completion holds the record, and the record holds
    // the operation, so awaitedOperation stays valid until it is cleared. The field is set before
    // setCompletion so that the callback finds it whenever it runs.
    retain();
    operation->retain();
    awaitedOperation = operation;
    operation->setCompletion(resumeScriptCoroutineAfterOperation, static_cast<Object*>(owner), this,
                             ScriptCoroutine::release);
}

void ScriptCoroutine::release(void* data) {
    ScriptCoroutine* record = static_cast<ScriptCoroutine*>(data);
    if (--record->referenceCount > 0) {
        return;
    }
    // Tells waitFor that there is nothing left to wait for, and releaseManagedObject that it may
    // free the memory.
    record->done = true;
    // A finished record runs for nobody; a managed object that outlives it must not reach the component.
    record->owner = nullptr;
    if (ScriptCoroutine* next = record->waiter) {
        // Reached with a waiter when this coroutine was stopped or threw. The links are cut first,
        // or the nested release would write to this record again. If C waits for B and B for A,
        // releasing A ends B and then C, unless something else holds them.
        record->waiter = nullptr;
        next->awaitedCoroutine = nullptr;
        release(next);
    }
    if (ScriptCoroutine* awaited = record->awaitedCoroutine) {
        // The awaited record must not keep a pointer to this one, which may be freed below.
        awaited->waiter = nullptr;
        record->awaitedCoroutine = nullptr;
    }
    // The operation dropped its completion unperformed (its loader was shut down).
    if (LoadRequest* operation = record->awaitedOperation) {
        record->awaitedOperation = nullptr;
        operation->release();
    }
    record->links.unlink();
    // Freed even if the managed object lives on, so a finished coroutine does not keep its
    // enumerator from being collected.
    if (record->enumeratorHandle != 0) {
        freeGcHandle(record->enumeratorHandle);
        record->enumeratorHandle = 0;
    }
    record->enumerator = nullptr;
    // With the flag set the memory has to stay, because the managed object still points to it;
    // releaseManagedObject frees it later.
    if (record->managedObjectFlag == 0) {
        scriptCoroutineFree(record);
    }
}

void ScriptCoroutine::releaseManagedObject(ScriptCoroutine* record) {
    if (record == nullptr || record->managedObjectFlag == 0) {
        return;
    }
    // The managed object went first while the coroutine still runs. Clearing the flag leaves the
    // freeing to ScriptCoroutine::release at the end of the run.
    if (!record->done) {
        record->managedObjectFlag = 0;
        return;
    }
    if (record->links.isLinked()) {
        scriptCoroutineReport(String("A finished coroutine was still listed by its component"),
                              kDiagnosticError, 0, __LINE__);
        record->links.unlink();
    }
    scriptCoroutineFree(record);
}

// The structure is copied. Later waits use its wait function, and stopAllCoroutines passes its
// poll function to the cancellation.
void setScriptWebRequestWaiter(const ScriptWebRequestWaiter& waiter) {
    g_scriptWebRequestWaiter = waiter;
}

const ScriptWebRequestWaiter& getScriptWebRequestWaiter() {
    return g_scriptWebRequestWaiter;
}

void queueCoroutineManagedRelease(ScriptCoroutine* record) {
    if (record == nullptr) {
        return;
    }
    MutexLock lock(g_coroutineManagedReleaseLock);
    if (g_coroutineManagedReleases == nullptr) {
        g_coroutineManagedReleases =
            VIREO_NEW(DynamicArray<ScriptCoroutine*>, kMemLabelScripting, kMemLabelScripting);
    }
    g_coroutineManagedReleases->pushBack(record);
}

void drainCoroutineManagedReleases() {
    DynamicArray<ScriptCoroutine*>* queued = nullptr;
    {
        // The lock covers only the swap, so the finalizer thread can start a new array while this
        // batch is freed. Whatever it adds meanwhile is left for the next drain.
        MutexLock lock(g_coroutineManagedReleaseLock);
        queued = g_coroutineManagedReleases;
        g_coroutineManagedReleases = nullptr;
    }
    if (queued == nullptr) {
        return;
    }
    for (ScriptCoroutine* record : *queued) {
        ScriptCoroutine::releaseManagedObject(record);
    }
    VIREO_DELETE(queued, kMemLabelScripting);
}

size_t getScriptCoroutineRecordCount() {
    return g_scriptCoroutineRecordCount.load(std::memory_order_relaxed);
}

// ---- starting -------------------------------------------------------------------------------------------

ScriptCoroutine* createScriptCoroutine(ScriptComponent* component, ManagedObject* enumerator,
                                       const ScriptMethodHandle& creator) {
    if (component == nullptr || enumerator == nullptr) {
        return nullptr;
    }
    const ScriptCoroutineClasses& classes = scriptCoroutineClasses();
    // Both handles stay empty for an object that is no enumerator, so that case and a failed
    // resolve share the report below.
    ScriptMethodHandle advanceMethod = g_emptyScriptMethodHandle;
    ScriptMethodHandle currentMethod = g_emptyScriptMethodHandle;
    // Only an object of the enumerator interface has the two methods to resolve.
    if (classes.advanceMethod != nullptr && classes.currentMethod != nullptr &&
        scriptCoroutineDerives(managedObjectClass(enumerator), classes.enumeratorClass)) {
        resolveVirtualMethodHandle(advanceMethod, enumerator, classes.advanceMethod);
        resolveVirtualMethodHandle(currentMethod, enumerator, classes.currentMethod);
    }
    if (advanceMethod.isEmpty() || currentMethod.isEmpty()) {
        String text;
        if (creator.isEmpty()) {
            text = "A coroutine was started with an object that is not an enumerator";
        } else {
            formatString(text, "The coroutine %s did not return an enumerator that can be advanced",
                         managedMethodName(creator.method));
        }
        scriptCoroutineReport(text, kScriptCoroutineWarningFlags, component->getInstanceId(), __LINE__);
        return nullptr;
    }
    // Each start also frees finished records whose managed objects were finalized, which ties this
    // function to the main thread.
    drainCoroutineManagedReleases();
    ScriptCoroutine* record = VIREO_NEW(ScriptCoroutine, kMemLabelScripting);
    g_scriptCoroutineRecordCount.fetch_add(1, std::memory_order_relaxed);
    if (record == nullptr) {
        return nullptr;
    }
    // The record is native memory that the collector does not know, so the strong handle is what
    // keeps the enumerator alive between steps.
    record->enumeratorHandle = newStrongGcHandle(enumerator);
    record->enumerator = enumerator;
    record->creatorMethod = creator;
    record->advanceMethod = advanceMethod;
    record->currentMethod = currentMethod;
    record->owner = component;
    record->referenceCount = 1;
    // Inserted right behind the head, which keeps the newest first. It happens before the first
    // step so that script code run by that step can find this coroutine and stop it.
    record->links.insertAfter(component->coroutines);
    record->step();
    // The count starts at 1 and a wait makes it 2. Releasing the creator's reference then leaves
    // the record to its wait, and the caller gets a pointer without a reference. A count of 1
    // means that the coroutine finished, threw, was stopped or was dropped in its first step, so
    // the release ends it and the result is null.
    if (record->referenceCount > 1) {
        ScriptCoroutine::release(record);
        return record;
    }
    ScriptCoroutine::release(record);
    return nullptr;
}

ScriptCoroutine* startScriptCoroutineFromEnumerator(ScriptComponent* component,
                                                    const ScriptMethodHandle& method,
                                                    ManagedObject* enumerator) {
    if (method.isEmpty()) {
        return nullptr;
    }
    ManagedType* returnType = managedMethodReturnType(method.method);
    ManagedClass* returnClass = returnType != nullptr ? managedTypeClass(returnType) : nullptr;
    // The declared return type must be the interface itself. A method that returns a class
    // implementing it, or anything else, has simply run as a normal method and starts no
    // coroutine.
    if (returnClass == nullptr || returnClass != scriptCoroutineClasses().enumeratorClass) {
        return nullptr;
    }
    return createScriptCoroutine(component, enumerator, method);
}

ScriptCoroutine* startScriptCoroutineMethod(ScriptComponent* component, const ScriptMethodHandle& method,
                                            ManagedObject* argument) {
    if (component == nullptr || method.isEmpty()) {
        return nullptr;
    }
    ScriptWrapper* wrapper = component->getScriptWrapper();
    // Read before the method runs, because the method may destroy the component, and a thrown
    // exception is still logged under this id.
    const int32_t wrapperId = getScriptWrapperInstanceId(wrapper);
    ManagedObject* thrown = nullptr;
    ManagedObject* result = runScriptMethodForCoroutine(component, method, argument, &thrown);
    if (thrown != nullptr) {
        logManagedException(thrown, wrapperId, "");
        return nullptr;
    }
    // A method that destroyed its own component starts nothing.
    if (result == nullptr || !scriptCoroutineStillBound(wrapper, component)) {
        return nullptr;
    }
    return startScriptCoroutineFromEnumerator(component, method, result);
}

void resumeScriptCoroutine(Object* component, void* data) {
    ScriptCoroutine* record = static_cast<ScriptCoroutine*>(data);
    if (record == nullptr) {
        return;
    }
    // A stopped record has no owner, so a late resume is reported instead of stepped. The null
    // test is needed because such a record would otherwise match a null component.
    if (component == nullptr || static_cast<Object*>(record->owner) != component) {
        scriptCoroutineReport(String("A coroutine was resumed for a component that does not run it"),
                              kDiagnosticError, component != nullptr ? component->getInstanceId() : 0,
                              __LINE__);
        return;
    }
    record->step();
}

ManagedObject* newManagedCoroutineObject(ScriptCoroutine* record) {
    ManagedClass* coroutineClass = scriptCoroutineClasses().coroutineClass;
    ManagedObject* object = coroutineClass != nullptr ? newManagedObject(coroutineClass) : nullptr;
    if (object == nullptr || record == nullptr) {
        return nullptr;
    }
    // Set only once the object exists; without one, ScriptCoroutine::release must free the record
    // itself.
    record->managedObjectFlag = 1;
    // Stores the pointer in the slot that waitFor reads when a script yields this object.
    std::memcpy(reinterpret_cast<char*>(object) + kManagedObjectHeaderSize, &record, sizeof(record));
    return object;
}

// ---- running the creating method ------------------------------------------------------------------------

ManagedObject* convertBoxedNumber(ManagedObject* value, int32_t targetCode) {
    if (value == nullptr) {
        return nullptr;
    }
    const int32_t code = managedTypeCode(managedClassType(managedObjectClass(value)));
    if (code == targetCode) {
        return value;
    }
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    if (holder == nullptr) {
        return nullptr;
    }
    const CommonScriptClassTable& common = holder->commonClasses();
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    // Only the three number kinds convert; nothing else is unboxed.
    if (code != kCoroutineTypeInt32 && code != kCoroutineTypeSingle && code != kCoroutineTypeDouble) {
        return nullptr;
    }
    const void* data = api.unboxValue(value);
    // A double holds every 32-bit integer and every float exactly, so nothing is lost at this
    // stage. Rounding comes only with the target: the integer 16777217 becomes 16777216 as a
    // float.
    double number = 0.0;
    if (code == kCoroutineTypeInt32) {
        int32_t v;
        std::memcpy(&v, data, sizeof(v));
        number = v;
    } else if (code == kCoroutineTypeSingle) {
        float v;
        std::memcpy(&v, data, sizeof(v));
        number = v;
    } else {
        std::memcpy(&number, data, sizeof(number));
    }
    if (targetCode == kCoroutineTypeInt32 && (code == kCoroutineTypeSingle || code == kCoroutineTypeDouble)) {
        // A value that no int holds is not passed (the fallback method then reports it).
        const double truncated = std::trunc(number);
        // 3.9 passes as 3 and -3.9 as -3, while 3000000000.0 is refused. The negated form also
        // refuses NaN, which fails both comparisons. The test must precede the cast, since
        // converting a double outside the range of int is undefined.
        if (!(truncated >= -2147483648.0 && truncated <= 2147483647.0)) {
            return nullptr;
        }
        int32_t converted = static_cast<int32_t>(truncated);
        return api.boxValue(getRuntimeDomain(), common.int32Class, &converted);
    }
    if (targetCode == kCoroutineTypeSingle) {
        float converted = static_cast<float>(number);
        return api.boxValue(getRuntimeDomain(), common.singleClass, &converted);
    }
    if (targetCode == kCoroutineTypeDouble) {
        return api.boxValue(getRuntimeDomain(), common.doubleClass, &number);
    }
    // A number meant for a Boolean or for another integer width ends here, for example an int for
    // a 64-bit parameter.
    return nullptr;
}

ManagedObject* runScriptMethodForCoroutine(ScriptComponent* component, const ScriptMethodHandle& method,
                                           ManagedObject* argument, ManagedObject** exceptionOut) {
    *exceptionOut = nullptr;
    ManagedObject* instance = component->instance();
    ScriptInvocationWithArguments call(method);
    call.target = instance;
    call.contextInstanceId = component->getInstanceId();
    // The exception goes to the caller through exceptionOut, and startScriptCoroutineMethod logs
    // it there; logging it here too could record it twice.
    call.logExceptions = false;
    const int32_t parameterCount = managedMethodParameterCount(method.method);
    // An argument given to a method without parameters is dropped without a report.
    if (parameterCount == 0) {
        return call.invoke(exceptionOut);
    }
    String script;
    component->scriptName(script);
    String text;
    if (parameterCount != 1) {
        formatString(text, "The coroutine %s.%s takes %d parameters; a coroutine takes at most one",
                     script.c_str(), managedMethodName(method.method), parameterCount);
        scriptCoroutineReport(text, kDiagnosticError, component->getInstanceId(), __LINE__);
        return nullptr;
    }
    // Null counts as no argument, even if the parameter is of a class type that could hold null.
    if (argument == nullptr) {
        formatString(text, "The coroutine %s.%s takes a parameter, but no argument was given", script.c_str(),
                     managedMethodName(method.method));
        scriptCoroutineReport(text, kDiagnosticError, component->getInstanceId(), __LINE__);
        return nullptr;
    }
    ManagedType* parameterType = managedMethodParameterType(method.method, 0);
    const int32_t code = parameterType != nullptr ? managedTypeCode(parameterType) : -1;
    ManagedClass* parameterClass = parameterType != nullptr ? managedTypeClass(parameterType) : nullptr;
    ManagedClass* argumentClass = managedObjectClass(argument);
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    bool passed = false;
    // The range from Boolean to Double takes in the character and integer codes between them.
    // Those pass only if the argument already has the same code, whereas int, float and double
    // arguments may convert to one another.
    if (code >= kCoroutineTypeBoolean && code <= kCoroutineTypeDouble) {
        if (ManagedObject* converted = convertBoxedNumber(argument, code)) {
            call.arguments.addValueAddress(api.unboxValue(converted));
            passed = true;
        }
    } else if (code == kCoroutineTypeValueType) {
        // The address points into the box and nothing is converted, so the classes must be
        // identical; a class parameter below also accepts derived objects.
        if (argumentClass == parameterClass) {
            call.arguments.addValueAddress(api.unboxValue(argument));
            passed = true;
        }
    } else if (code == kCoroutineTypeClass) {
        if (scriptCoroutineDerives(argumentClass, parameterClass)) {
            call.arguments.addManagedObject(argument);
            passed = true;
        }
    } else if (code == kCoroutineTypeString) {
        if (holder != nullptr && argumentClass == holder->commonClasses().stringClass) {
            call.arguments.addManagedObject(argument);
            passed = true;
        }
    } else if (code == kCoroutineTypeObject) {
        call.arguments.addManagedObject(argument);
        passed = true;
    }
    if (passed) {
        return call.invoke(exceptionOut);
    }
    ScriptInvocationWithArguments fallback(scriptCoroutineClasses().fallbackMethod);
    if (fallback.method.isEmpty()) {
        formatString(text, "The coroutine %s.%s cannot take the argument it was given", script.c_str(),
                     managedMethodName(method.method));
        scriptCoroutineReport(text, kDiagnosticError, component->getInstanceId(), __LINE__);
        return nullptr;
    }
    fallback.contextInstanceId = component->getInstanceId();
    fallback.logExceptions = false;
    // The instance travels as the first argument and no target is set. The order of the three
    // arguments must fit the method found in scriptCoroutineClasses.
    fallback.arguments.addManagedObject(instance);
    fallback.arguments.addString(managedMethodName(method.method));
    fallback.arguments.addManagedObject(argument);
    return fallback.invoke(exceptionOut);
}

// ---- the component's coroutine operations ----------------------------------------------------------------

ScriptCoroutine* ScriptComponent::startCoroutineByName(const char* methodName, ManagedObject* argument) {
    String text;
    if (!isOwnerActive()) {
        formatString(text, "The coroutine %s cannot be started: %s is not active",
                     methodName != nullptr ? methodName : "", getName());
        scriptCoroutineReport(text, kDiagnosticError, getInstanceId(), __LINE__);
        return nullptr;
    }
    const ScriptMethodHandle method = findMethod(methodName);
    if (method.isEmpty()) {
        formatString(text, "The coroutine %s was not found", methodName != nullptr ? methodName : "");
        scriptCoroutineReport(text, kDiagnosticError, getInstanceId(), __LINE__);
        return nullptr;
    }
    return startScriptCoroutineMethod(this, method, argument);
}

ManagedObject* ScriptComponent::startCoroutineByNameForScript(const char* methodName,
                                                              ManagedObject* argument) {
    // The record is also null when the coroutine ended within its first step, so a script gets an
    // object only for a coroutine that still waits.
    ScriptCoroutine* record = startCoroutineByName(methodName, argument);
    return record != nullptr ? newManagedCoroutineObject(record) : nullptr;
}

ManagedObject* ScriptComponent::startCoroutineFromObject(ManagedObject* enumerator) {
    if (!isOwnerActive()) {
        String text;
        formatString(text, "A coroutine cannot be started: %s is not active", getName());
        scriptCoroutineReport(text, kDiagnosticError, getInstanceId(), __LINE__);
        return nullptr;
    }
    ScriptCoroutine* record = createScriptCoroutine(this, enumerator, g_emptyScriptMethodHandle);
    return record != nullptr ? newManagedCoroutineObject(record) : nullptr;
}

void ScriptComponent::stopCoroutineByName(const char* methodName) {
    if (methodName == nullptr) {
        return;
    }
    // The cancellation comes first: it releases records that wait for a delayed call, and these
    // leave the list once their last reference goes. The search then sees what is held in another
    // way, and only the oldest match among those is stopped.
    cancelDelayedCalls(getDelayedCallManager(), getInstanceId(), resumeScriptCoroutine,
                       scriptCoroutineCreatorNamed, const_cast<char*>(methodName));
    ScriptCoroutine* oldest = scriptCoroutineFindOldest(coroutines, [&](ScriptCoroutine& record) {
        return scriptCoroutineCreatorNamed(&record, const_cast<char*>(methodName));
    });
    if (oldest != nullptr) {
        scriptCoroutineStop(oldest);
    }
}

void ScriptComponent::stopCoroutineByEnumerator(ManagedObject* enumerator) {
    if (enumerator == nullptr) {
        return;
    }
    // Works in the same two stages as stopCoroutineByName, but matches the enumerator object by
    // identity.
    cancelDelayedCalls(getDelayedCallManager(), getInstanceId(), resumeScriptCoroutine,
                       scriptCoroutineEnumeratorIs, enumerator);
    ScriptCoroutine* oldest = scriptCoroutineFindOldest(
        coroutines, [&](ScriptCoroutine& record) { return record.enumerator == enumerator; });
    if (oldest != nullptr) {
        scriptCoroutineStop(oldest);
    }
}

void ScriptComponent::stopCoroutine(ScriptCoroutine* record) {
    if (record == nullptr) {
        return;
    }
    // The cancelled call may free the record unless something else still holds it.
    const bool held = record->owner == this;
    record->retain();
    cancelDelayedCalls(getDelayedCallManager(), getInstanceId(), resumeScriptCoroutine,
                       scriptCoroutineRecordIs, record);
    if (held) {
        scriptCoroutineStop(record);
    }
    // For a finished record that its managed object still holds, the count goes from 0 to 1 and
    // back, so the teardown runs again on fields that are already cleared, and the flag keeps the
    // memory.
    ScriptCoroutine::release(record);
}

void ScriptComponent::stopAllCoroutines() {
    if (coroutines.isEmptyList()) {
        return;
    }
    if (DelayedCallManager* manager = getDelayedCallManager()) {
        // Two callbacks are named because a coroutine may wait through a direct resume or through
        // the poll function of the web request layer.
        manager->cancelForObject(getInstanceId(), resumeScriptCoroutine, g_scriptWebRequestWaiter.poll);
    }
    // Reads the back of the list anew each time instead of following nodes, because one stop can
    // release further records that waited for the stopped one. The stop unlinks its record first,
    // so the list shrinks with each pass.
    while (!coroutines.isEmptyList()) {
        scriptCoroutineStop(ScriptCoroutine::fromLinks(coroutines.previous));
    }
}

size_t ScriptComponent::getCoroutineCount() const {
    size_t count = 0;
    // The head is not a record and is not counted. Finished coroutines are absent, since their
    // release unlinks them.
    for (const ListNode* node = coroutines.next; node != &coroutines; node = node->next) {
        ++count;
    }
    return count;
}

} // namespace vireo
