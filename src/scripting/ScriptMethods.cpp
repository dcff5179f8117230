/*
 * Resolves script methods and fields through the managed runtime's function table, runs default
 * constructors, reports escaped exceptions and attaches threads to the runtime. Searches by name
 * end in findMethodInClass, which passes its match to makeScriptMethodHandle; failure is an empty
 * handle, so callers test isEmpty(). An exception goes from logManagedException to
 * extractExceptionDetails, which gets message and raw stack from managed code, then through
 * formatManagedStackTrace and parseStackPosition before one diagnostic is emitted. Thread
 * attachments share a fixed table guarded by a mutex, and a successful attach must be paired with
 * a detach on the same thread.
 */
#include "scripting/ScriptMethods.h"

#include "core/log/Log.h"
#include "core/memory/MemoryLabel.h"
#include "core/strings/StringUtilities.h"
#include "core/threads/Mutex.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"

#include <cstring>

namespace vireo {

const ScriptMethodHandle g_emptyScriptMethodHandle = {nullptr, false};

namespace {

ManagedRuntimeApi& methodsRuntimeApi() {
    return getManagedRuntimeApi();
}

// The texts of the report made when the exception-detail method itself throws.
constexpr char kDetailFailureMiddle[] = " was thrown while the details of a script exception were read";
constexpr char kDetailFailureEnd[] = "; the exception is reported without them";

// The marker before a source position in a processed stack text.
constexpr char kStackPositionMarker[] = "(at ";

struct RuntimeThreadAttachment {
    ThreadId threadId; // 0: free
    ManagedThread* registration;
    int32_t count;
};

RuntimeThreadAttachment g_runtimeThreadAttachments[kMaxAttachedRuntimeThreads] = {};

Mutex& runtimeThreadAttachmentMutex() {
    static Mutex mutex;
    return mutex;
}

bool methodPassesFilters(ManagedMethod* method, const char* name, int32_t parameterCount, uint32_t flags) {
    const char* methodName = methodsRuntimeApi().getMethodName(method);
    if (methodName == nullptr || std::strcmp(methodName, name) != 0) {
        return false;
    }
    ManagedSignature* signature = methodsRuntimeApi().getMethodSignature(method);
    const int32_t count = static_cast<int32_t>(methodsRuntimeApi().getParameterCount(signature));
    if (parameterCount != -1 && count != parameterCount) {
        return false;
    }
    if (methodsRuntimeApi().methodPropertyExcludes(method) != 0 &&
        methodsRuntimeApi().methodPropertyReadmits(method) == 0) {
        return false;
    }
    // Flag 8 alone does not activate this filter, because it concerns the walk over base classes
    // and is handled in findMethodInClass. A method without a signature counts as static here.
    if (methodFilterActive(flags) &&
        !methodFilterAccepts(
            flags, signature != nullptr && methodsRuntimeApi().signatureHasThis(signature) != 0, count)) {
        return false;
    }
    return true;
}

// Copies the elements into a second vector with the same label and swaps the two, so the old block
// goes away with the local one. Indices stay valid after growth, pointers into the vector do not.
template <typename T> void reserveTempVector(DynamicArray<T>& vector, int64_t count) {
    if (count < 0) {
        throwDynamicArrayLengthError();
    }
    if (static_cast<uint64_t>(count) <= vector.capacity()) {
        return;
    }
    DynamicArray<T> moved(vector.label());
    moved.reserve(static_cast<size_t>(count));
    for (T& element : vector) {
        moved.pushBack(element);
    }
    vector.swap(moved);
}

// Doubles the capacity of a full vector, starting at 8: 0 becomes 8, then 16, then 32. The value
// must not be an element of the same vector, since growing replaces the block before the value is
// read.
template <typename T>
void appendGrowing(DynamicArray<T>& vector, const T& value, void (*reserve)(DynamicArray<T>&, int64_t)) {
    if (vector.size() == vector.capacity()) {
        reserve(vector, static_cast<int64_t>(vector.capacity() < 8 ? 8 : vector.capacity() * 2));
    }
    vector.pushBack(value);
}

} // namespace

// This is where a method that cannot be loaded is noticed: a missing signature has its loader
// error taken, converted and logged, and gives the empty handle. A null method gives the empty
// handle silently, so look-up results can be passed in unchecked.
void makeScriptMethodHandle(ScriptMethodHandle& out, ManagedMethod* method) {
    if (method == nullptr) {
        out = g_emptyScriptMethodHandle;
        return;
    }
    ManagedSignature* signature = methodsRuntimeApi().getMethodSignature(method);
    if (signature != nullptr) {
        out = {method, methodsRuntimeApi().signatureHasThis(signature) != 0};
        return;
    }
    ManagedLoaderError* error = nullptr;
    methodsRuntimeApi().takeLoaderError(0, &error);
    ManagedObject* exception = methodsRuntimeApi().loaderErrorToException(error);
    logManagedException(exception, 0, "");
    out = g_emptyScriptMethodHandle;
}

void resolveVirtualMethodHandle(ScriptMethodHandle& out, ManagedObject* object, ManagedMethod* method) {
    makeScriptMethodHandle(out, methodsRuntimeApi().resolveVirtualMethod(object, method));
}

// Flags add up as restrictions, so instance-only and static-only together accept nothing. Flags 5
// (1 + 4) accept an instance method with 0 parameters and reject one with 1.
bool methodFilterAccepts(uint32_t flags, bool hasThis, int32_t parameterCount) {
    if ((flags & kMethodFilterStaticOnly) != 0 && hasThis) {
        return false;
    }
    if ((flags & kMethodFilterInstanceOnly) != 0 && !hasThis) {
        return false;
    }
    if ((flags & kMethodFilterNoParameters) != 0 && parameterCount > 0) {
        return false;
    }
    return true;
}

// Searches from the class towards its bases, so an override is met before the method it overrides.
// The first match ends the search even when it cannot be loaded and out becomes empty; the bases
// are then not tried. Among overloads with parameterCount -1, the one the runtime lists first
// wins.
void findMethodInClass(ScriptMethodHandle& out, ManagedClass* managedClass, const char* name,
                       int32_t parameterCount, uint32_t flags) {
    for (ManagedClass* current = managedClass; current != nullptr;) {
        void* iterator = nullptr;
        while (ManagedMethod* method = methodsRuntimeApi().nextMethod(current, &iterator)) {
            if (methodPassesFilters(method, name, parameterCount, flags)) {
                makeScriptMethodHandle(out, method);
                return;
            }
        }
        if ((flags & kMethodFilterNoBaseClasses) != 0) {
            break;
        }
        current = methodsRuntimeApi().getClassParent(current);
    }
    out = g_emptyScriptMethodHandle;
}

void findMethodByName(ScriptMethodHandle& out, ManagedClass* managedClass, const char* name,
                      int32_t parameterCount) {
    findMethodInClass(out, managedClass, name, parameterCount, 0);
}

void findMethodInClassChain(ScriptMethodHandle& out, ManagedClass* managedClass, const char* name,
                            uint32_t flags) {
    if (managedClass == nullptr) {
        out = g_emptyScriptMethodHandle;
        return;
    }
    // findMethodInClass walks the bases itself unless flag 8 forbids it, which is the chain search.
    findMethodInClass(out, managedClass, name, -1, flags);
}

void findMethodInNamedClass(ScriptMethodHandle& out, const char* assemblyName, const char* namespaceText,
                            const char* className, const char* methodName) {
    ManagedClass* managedClass = findManagedClass(assemblyName, namespaceText, className);
    if (managedClass == nullptr) {
        out = g_emptyScriptMethodHandle;
        return;
    }
    findMethodByName(out, managedClass, methodName, -1);
}

void findMethodInNamedClassWithFlags(ScriptMethodHandle& out, const char* assemblyName,
                                     const char* namespaceText, const char* className, const char* methodName,
                                     uint32_t flags) {
    findMethodInClassChain(out, findManagedClass(assemblyName, namespaceText, className), methodName, flags);
}

void reserveTempPairVector(DynamicArray<ScriptMethodHandle>& vector, int64_t count) {
    reserveTempVector(vector, count);
}

void reserveTempWordVector(DynamicArray<ManagedField*>& vector, int64_t count) {
    reserveTempVector(vector, count);
}

// Visits this class alone, so inherited methods need a further call per parent. A method that
// fails to load has already been logged by makeScriptMethodHandle when it is skipped.
void collectClassMethods(ManagedClass* managedClass, DynamicArray<ScriptMethodHandle>& out) {
    void* iterator = nullptr;
    while (ManagedMethod* method = methodsRuntimeApi().nextMethod(managedClass, &iterator)) {
        ScriptMethodHandle handle;
        makeScriptMethodHandle(handle, method);
        if (!handle.isEmpty()) {
            appendGrowing(out, handle, &reserveTempPairVector);
        }
    }
}

void collectClassFields(ManagedClass* managedClass, DynamicArray<ManagedField*>& out) {
    void* iterator = nullptr;
    while (ManagedField* field = methodsRuntimeApi().nextField(managedClass, &iterator)) {
        appendGrowing(out, field, &reserveTempWordVector);
    }
}

// Walks the methods of the object's own class, without its bases, and stops at the first
// parameterless constructor. A method that cannot be loaded is reported and passed over, so it
// does not hide a constructor listed after it.
void runDefaultConstructorReturningException(ManagedObject* scriptObject, ManagedObject** exceptionOut) {
    ManagedObject* exception = nullptr;
    ManagedClass* managedClass =
        scriptObject != nullptr ? methodsRuntimeApi().getObjectClass(scriptObject) : nullptr;
    void* iterator = nullptr;
    while (ManagedMethod* method = methodsRuntimeApi().nextMethod(managedClass, &iterator)) {
        ManagedSignature* signature = methodsRuntimeApi().getMethodSignature(method);
        if (signature == nullptr) {
            // Drop the runtime's pending error of this method; the report names it.
            ManagedLoaderError* error = nullptr;
            methodsRuntimeApi().takeLoaderError(0, &error);
            methodsRuntimeApi().loaderErrorToException(error);
            String message;
            formatString(message, "The method '%s' of the script class '%s' could not be loaded",
                         methodsRuntimeApi().getMethodName(method),
                         methodsRuntimeApi().getClassNameText(managedClass));
            VIREO_REPORT_ERROR(message.c_str());
            continue;
        }
        const char* name = methodsRuntimeApi().getMethodName(method);
        if (name == nullptr || std::strcmp(name, kManagedConstructorName) != 0 ||
            methodsRuntimeApi().getParameterCount(signature) != 0) {
            continue;
        }
        // Breaking here leaves the exception null, so the caller gets the same result as for a
        // class without such a constructor; the error report is the one sign that nothing ran.
        if (methodsRuntimeApi().getThreadDomain() == nullptr) {
            VIREO_REPORT_ERROR(
                "A script constructor cannot run on a thread that is not attached to the runtime");
            break;
        }
        methodsRuntimeApi().invokeMethod(method, scriptObject, nullptr, &exception);
        break;
    }
    if (exceptionOut != nullptr) {
        *exceptionOut = exception;
    }
}

void runDefaultConstructor(ManagedObject* scriptObject) {
    ManagedObject* exception = nullptr;
    runDefaultConstructorReturningException(scriptObject, &exception);
    if (exception != nullptr) {
        logManagedException(exception, 0, "");
    }
}

void parseStackPosition(const String& processedStack, int32_t& line, String& file) {
    line = -1;
    file.assign("", 0);
    const std::string_view text = processedStack.view();
    size_t marker = text.find(kStackPositionMarker);
    while (marker != std::string_view::npos) {
        const size_t start = marker + sizeof(kStackPositionMarker) - 1;
        const size_t close = text.find(')', start);
        if (close == std::string_view::npos) {
            return;
        }
        const std::string_view position = text.substr(start, close - start);
        // The last colon is the separator because a path may contain one itself: "C:/a.cs:7"
        // splits into "C:/a.cs" and 7. Both sides must be non-empty.
        const size_t colon = position.rfind(':');
        if (colon != std::string_view::npos && colon > 0 && colon + 1 < position.size()) {
            int32_t value = 0;
            bool digits = true;
            for (size_t i = colon + 1; i < position.size(); ++i) {
                // The bound is tested before multiplying: value is at most 100000000 when the next
                // digit is added, so the result is at most 1000000009 and fits an int32_t.
                if (position[i] < '0' || position[i] > '9' || value > 100000000) {
                    digits = false;
                    break;
                }
                value = value * 10 + (position[i] - '0');
            }
            if (digits) {
                file.assign(position.data(), colon);
                line = value;
                return;
            }
        }
        marker = text.find(kStackPositionMarker, close);
    }
}

void formatManagedStackTrace(const String& text, String& out) {
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    if (holder == nullptr || holder->commonClasses().formatStackTraceMethod.isEmpty()) {
        return;
    }
    if (methodsRuntimeApi().getThreadDomain() == nullptr) {
        VIREO_REPORT(
            "A script stack text cannot be formatted on a thread that is not attached to the runtime",
            kDiagnosticError | 0x40000u, 0);
        return;
    }
    bool stripEngineFrames = true;
    // The string is passed as an object reference but the flag by its address, so the flag has to
    // stay alive until the invocation returns.
    void* arguments[2] = {newManagedString(text.c_str()), &stripEngineFrames};
    ManagedObject* exception = nullptr;
    ManagedObject* result = methodsRuntimeApi().invokeMethod(
        holder->commonClasses().formatStackTraceMethod.method, nullptr, arguments, &exception);
    if (exception != nullptr) {
        logPrintf("The script stack text could not be formatted\n");
        return;
    }
    managedStringToString(out, reinterpret_cast<ManagedString*>(result));
}

// All fields are reset before the first exit, so a caller that reuses the struct does not see
// details of an earlier exception.
void extractExceptionDetails(ManagedObject* exception, ExceptionDetails& details) {
    details.message.assign("", 0);
    details.processedStack.assign("", 0);
    details.rawStack.assign("", 0);
    details.reserved = 0;
    details.file.assign("", 0);
    details.line = -1;
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    if (holder == nullptr || holder->commonClasses().exceptionDetailsMethod.isEmpty()) {
        return;
    }
    ManagedString* message = nullptr;
    ManagedString* stack = nullptr;
    void* arguments[3] = {exception, &message, &stack};
    ManagedObject* thrown = nullptr;
    methodsRuntimeApi().invokeMethod(holder->commonClasses().exceptionDetailsMethod.method, nullptr,
                                     arguments, &thrown);
    if (thrown != nullptr) {
        const char* className =
            methodsRuntimeApi().getClassNameText(methodsRuntimeApi().getObjectClass(thrown));
        String text;
        formatString(text, "%s%s%s", className != nullptr ? className : "", kDetailFailureMiddle,
                     kDetailFailureEnd);
        // Reported as plain text on purpose: handing the new exception to logManagedException
        // would come back here, and a detail method that keeps throwing would recurse without end.
        VIREO_REPORT_ERROR(text.c_str());
        return;
    }
    managedStringToString(details.message, message);
    managedStringToString(details.rawStack, stack);
    // If formatting fails, processedStack is still empty from the reset above, and
    // parseStackPosition then yields line -1 and no file; the raw stack is kept either way.
    if (!details.rawStack.empty()) {
        formatManagedStackTrace(details.rawStack, details.processedStack);
        parseStackPosition(details.processedStack, details.line, details.file);
    }
}

void logManagedException(ManagedObject* exception, int32_t contextInstanceId, const char* prefix) {
    ExceptionDetails details;
    extractExceptionDetails(exception, details);
    if (prefix != nullptr && prefix[0] != '\0') {
        String prefixed(prefix);
        prefixed += details.message;
        details.message = prefixed;
    }
    emitDiagnostic(details.message.c_str(), details.processedStack.c_str(), details.rawStack.c_str(), nullptr,
                   details.file.c_str(), details.line, kDiagnosticException | 0x100u | kDiagnosticLog,
                   contextInstanceId, 0);
}

// Nested attaches of one thread share an entry: the first registers it with count 1, a second
// raises the count to 2, and two detaches are then needed. A thread that already has an entry
// succeeds even when the table is full. After a result of 0 nothing was registered, so no detach
// is due.
ThreadId attachThreadToRuntime(ManagedDomain* domain) {
    const ThreadId caller = currentThreadId();
    MutexLock lock(runtimeThreadAttachmentMutex());
    // The caller's own entry wins over an earlier free one: a second entry for the same thread would make
    // its inner detach drop the registration that the outer attach still relies on.
    RuntimeThreadAttachment* freeEntry = nullptr;
    for (RuntimeThreadAttachment& entry : g_runtimeThreadAttachments) {
        if (entry.threadId == caller) {
            ++entry.count;
            return caller;
        }
        if (entry.threadId == 0 && freeEntry == nullptr) {
            freeEntry = &entry;
        }
    }
    if (freeEntry == nullptr) {
        return 0;
    }
    freeEntry->threadId = caller;
    freeEntry->registration = methodsRuntimeApi().attachThread(domain);
    freeEntry->count = 1;
    return caller;
}

bool detachThreadFromRuntime() {
    const ThreadId caller = currentThreadId();
    MutexLock lock(runtimeThreadAttachmentMutex());
    for (RuntimeThreadAttachment& entry : g_runtimeThreadAttachments) {
        if (entry.threadId != caller) {
            continue;
        }
        // An inner detach just lowers the count and still returns true. At 0 the registration is
        // released before the entry is cleared, because clearing loses the pointer; the cleared
        // threadId of 0 frees the slot.
        if (--entry.count == 0) {
            methodsRuntimeApi().detachThread(entry.registration);
            entry = RuntimeThreadAttachment{};
        }
        return true;
    }
    return false;
}

void collectManagedGarbage(int32_t level) {
    methodsRuntimeApi().collectGarbage(level);
}

int32_t maxManagedGcGeneration() {
    return methodsRuntimeApi().getMaxGcGeneration();
}

} // namespace vireo
