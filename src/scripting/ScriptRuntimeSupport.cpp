/*
 * Helpers between engine code and the managed runtime: they make strings and objects, look up
 * classes, call script methods and read source positions out of stack texts. Calls by the fixed
 * method name go through invokeManagedMethod, which refuses threads that may not run managed code;
 * the logging form also catches the exception and writes it out. findScriptFrameLocation walks a
 * stack text by calling parseStackLocation repeatedly with one moving position, and compares the
 * first path with the project folder text that setProjectFolderText stored.
 */
#include "scripting/ScriptRuntimeSupport.h"

#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptManager.h"
#include "scripting/ScriptWrappers.h"

#include <cstdint>
#include <cstring>

namespace vireo {
namespace {

String& scriptRuntimeSupportProjectFolder() {
    static String folder;
    return folder;
}

// A path the location rules count as absolute: a drive letter and its colon first.
bool scriptRuntimeSupportIsDrivePath(const String& path) {
    // Looks at the second character alone: "C:/a.cs" counts, "Assets/a.cs" and "/home/a.cs" do
    // not.
    return path.size() > 1 && path[1] == ':';
}

// An empty prefix matches nothing, so an unset project folder does not claim every path. The
// comparison is byte for byte and therefore case-sensitive.
bool scriptRuntimeSupportStartsWith(const String& text, const String& prefix) {
    return !prefix.empty() && text.size() >= prefix.size() &&
           std::memcmp(text.data(), prefix.data(), prefix.size()) == 0;
}

} // namespace

// Only the pointer is handed on, without a length, so the text ends at its first zero byte.
ManagedString* newManagedStringFromString(const String& text) {
    return newManagedString(text.c_str());
}

// A null text and a failed conversion both end in the managed string for "".
ManagedString* newManagedStringFromSlot61(const uint16_t* zeroTerminatedText) {
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedString* string =
        zeroTerminatedText != nullptr ? api.newStringFromUtf16(zeroTerminatedText) : nullptr;
    return string != nullptr ? string : newManagedString("");
}

bool isAsciiUtf16(const uint16_t* units, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (units[i] > 127) {
            return false;
        }
    }
    return true;
}

// Stops at the first unit above 127 with the earlier ones already written: for 'a', 'b', 0x00E9 it
// returns false and destination holds "ab". No terminating zero is added, so the caller provides
// room for count bytes and ends the text itself.
bool copyAsciiUtf16(char* destination, const uint16_t* units, int32_t count) {
    for (int32_t i = 0; i < count; ++i) {
        if (units[i] > 127) {
            return false;
        }
        destination[i] = static_cast<char>(units[i]);
    }
    return true;
}

ManagedObject* newManagedObjectOfType(ManagedObject* typeObject) {
    if (typeObject == nullptr) {
        return nullptr;
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedClass* managedClass = api.getClassOfTypeObject(typeObject);
    if (managedClass == nullptr) {
        return nullptr;
    }
    return api.newObject(api.getDomain(), managedClass);
}

bool isLiveEngineObjectWrapper(ManagedObject* object) {
    if (object == nullptr) {
        return false;
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedClass* managedClass = api.getObjectClass(object);
    if (api.getClassKind(managedClass) != 2) {
        return false;
    }
    // Only a wrapper has the native id after its header: any other object may be smaller than that.
    ScriptClassHandleHolder* holder = getScriptClassHandleHolder();
    // Without the handle holder there is no root class to compare with, and the answer is false.
    ManagedClass* root = holder != nullptr ? holder->commonClasses().engineObjectClass : nullptr;
    if (root == nullptr || (managedClass != root && !isManagedSubclassOf(managedClass, root))) {
        return false;
    }
    // The cast is valid only after the class check above. An instance id of 0 means the wrapper
    // stands for no live object.
    return reinterpret_cast<ScriptWrapper*>(object)->instanceId != 0;
}

void* unboxManagedValue(ManagedObject* object) {
    return getManagedRuntimeApi().unboxValue(object);
}

// The type object goes to the runtime unchecked, unlike in newManagedObjectOfType; value must
// point to data of that type.
ManagedObject* boxManagedValueOfType(ManagedObject* typeObject, void* value) {
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedClass* managedClass = api.getClassOfTypeObject(typeObject);
    return api.boxValue(api.getDomain(), managedClass, value);
}

ManagedClass* findScriptClass(const char* name, bool quiet) {
    return findScriptClassIn(name, kEngineScriptNamespace, quiet);
}

ManagedClass* findScriptClassIn(const char* name, const char* namespaceText, bool quiet) {
    ScriptManager* manager = getScriptManager();
    if (manager != nullptr) {
        return manager->findEngineClass(name, namespaceText, quiet);
    }
    if (!quiet) {
        String message;
        formatString(message, "The script class %s.%s cannot be looked up without a script manager",
                     namespaceText != nullptr ? namespaceText : "", name != nullptr ? name : "");
        VIREO_REPORT_ERROR(message.c_str());
    }
    return nullptr;
}

// When the thread is refused, the result is null and exceptionOut is left unwritten, so callers
// clear their exception variable beforehand, as invokeFixedNamedMethod does.
ManagedObject* invokeManagedMethod(ManagedMethod* method, void* object, void** arguments,
                                   ManagedObject** exceptionOut) {
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    if (api.threadMayRunManagedCode() == 0) {
        VIREO_REPORT("A script method was called from a thread that may not run script code",
                     kManagedCallThreadReportFlags, 0);
        return nullptr;
    }
    return api.invokeMethod(method, object, arguments, exceptionOut);
}

void invokeFixedNamedMethod(ManagedObject* object, ManagedObject** exceptionOut) {
    // Cleared before any return, so a null object or a class without the method reads as "no
    // exception".
    if (exceptionOut != nullptr) {
        *exceptionOut = nullptr;
    }
    if (object == nullptr) {
        return;
    }
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    ManagedClass* managedClass = api.getObjectClass(object);
    // A null cursor starts the enumeration; nextMethod keeps its place in it between calls.
    void* cursor = nullptr;
    while (ManagedMethod* method = api.nextMethod(managedClass, &cursor)) {
        ManagedSignature* signature = api.getMethodSignature(method);
        if (signature == nullptr) {
            String message;
            const char* className = api.getClassNameText(managedClass);
            const char* methodName = api.getMethodName(method);
            formatString(message, "The signature of the script method %s.%s cannot be read",
                         className != nullptr ? className : "", methodName != nullptr ? methodName : "");
            VIREO_REPORT_ERROR(message.c_str());
            // One unreadable signature does not end the search; the remaining methods are still
            // tried.
            continue;
        }
        const char* name = api.getMethodName(method);
        // The parameter count is tested too, so an overload with parameters is passed over. The
        // first match is called and ends the search.
        if (name != nullptr && std::strcmp(name, kFixedScriptMethodName) == 0 &&
            api.getParameterCount(signature) == 0) {
            invokeManagedMethod(method, object, nullptr, exceptionOut);
            return;
        }
    }
}

void invokeFixedNamedMethodAndLog(ManagedObject* object) {
    ManagedObject* exception = nullptr;
    invokeFixedNamedMethod(object, &exception);
    if (exception != nullptr) {
        logManagedException(exception, 0, nullptr);
    }
}

bool isMethodNamed(const ScriptMethodHandle& record, const char* name) {
    if (record.method == nullptr || name == nullptr) {
        return false;
    }
    const char* methodName = managedMethodName(record.method);
    return methodName != nullptr && std::strcmp(methodName, name) == 0;
}

// An empty record equals nothing, not even a handle that holds null.
bool sameHandle(const ScriptMethodHandle& record, const ManagedMethod* const* handle) {
    return record.method != nullptr && handle != nullptr && record.method == *handle;
}

void setHandlerPair(ScriptMethodHandle& record, ManagedMethod* method, bool isInstance) {
    record.method = method;
    record.isInstance = isInstance;
}

void setProjectFolderText(const String& folder) {
    scriptRuntimeSupportProjectFolder() = folder;
}

const String& getProjectFolderText() {
    return scriptRuntimeSupportProjectFolder();
}

// Reads the next "marker, path, colon, line" at or after position. On success position moves to
// the colon, so a repeated call finds the following location; on failure no output is changed.
bool parseStackLocation(const String& text, size_t& position, int32_t& line, String& path) {
    const size_t markerLength = sizeof(kStackLocationMarker) - 1;
    const size_t size = text.size();
    const char* data = text.data();
    size_t marker = size;
    // The i <= size test comes first because size - i is unsigned and would wrap for a position
    // past the end.
    for (size_t i = position; i <= size && size - i >= markerLength; ++i) {
        if (std::memcmp(data + i, kStackLocationMarker, markerLength) == 0) {
            marker = i;
            break;
        }
    }
    if (marker == size) {
        return false;
    }
    const size_t pathStart = marker + markerLength;
    size_t colon = size;
    for (size_t i = pathStart + 2; i < size; ++i) {
        if (data[i] == ':') {
            colon = i;
            break;
        }
    }
    if (colon == size) {
        return false;
    }
    path.assign(data + pathStart, colon - pathStart);
    for (char& c : path) {
        if (c == '\\') {
            c = '/';
        }
    }
    int32_t value = 0;
    for (size_t i = colon + 1; i < size && data[i] >= '0' && data[i] <= '9'; ++i) {
        // Keeps the value within int32_t: up to 214748363 another digit always fits, above that
        // further digits are dropped. "2147483648" gives 214748364, and a colon without digits
        // gives 0.
        if (value <= (INT32_MAX - 9) / 10) {
            value = value * 10 + (data[i] - '0');
        }
    }
    line = value;
    position = colon;
    return true;
}

// The first location must be a drive path outside the project folder, otherwise the answer is
// false, with line and path possibly already overwritten by it.
bool findScriptFrameLocation(const String& stackText, int32_t& line, String& path) {
    size_t position = 0;
    if (!parseStackLocation(stackText, position, line, path)) {
        return false;
    }
    // The parsed path has forward slashes by now, so the stored folder matches only if it is
    // written with them too.
    if (scriptRuntimeSupportStartsWith(path, getProjectFolderText()) ||
        !scriptRuntimeSupportIsDrivePath(path)) {
        return false;
    }
    int32_t laterLine = 0;
    String laterPath;
    // Goes on from the first location to the first path without a drive. With "C:/lib/a.cs:10"
    // followed by "Assets/b.cs:7" the result is "Assets/b.cs" and 7; if no such path follows, the
    // first location stands.
    while (parseStackLocation(stackText, position, laterLine, laterPath)) {
        if (!scriptRuntimeSupportIsDrivePath(laterPath)) {
            path = laterPath;
            line = laterLine;
            break;
        }
    }
    return true;
}

} // namespace vireo
