// The script log: a script's message with its log type and an optional context object, a managed
// exception logged against a context object, and two calls that do nothing in the running game.

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "scripting/ScriptMethods.h"
#include "scripting/ScriptRuntime.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/BindingUnits.h"

namespace vireo {

// Mode flags of a script log line by log type: 0 a plain log line, 1 a warning, anything else an error.
inline constexpr DiagnosticFlags kScriptLogFlagsLog = 0x4400;
inline constexpr DiagnosticFlags kScriptLogFlagsWarning = 0x4200;
inline constexpr DiagnosticFlags kScriptLogFlagsError = 0x4100;

namespace {

DiagnosticFlags scriptLogFlagsForType(int32_t logType) {
    switch (logType) {
    case 0:
        return kScriptLogFlagsLog;
    case 1:
        return kScriptLogFlagsWarning;
    default:
        return kScriptLogFlagsError;
    }
}

// The context is any engine-object wrapper or null; a null one reports against instance id 0.
int32_t scriptLogContextId(ManagedObject* context) {
    return getScriptWrapperInstanceId(asScriptWrapper(context));
}

void scriptLogWrite(int32_t logType, ManagedString* message, ManagedObject* context) {
    String text;
    managedStringToString(text, message);
    reportDiagnostic(text.c_str(), nullptr, kScriptLogSourceMarker, kScriptLogSourceLine,
                     scriptLogFlagsForType(logType), scriptLogContextId(context), 0);
}

void scriptLogException(ManagedObject* exception, ManagedObject* context) {
    logManagedException(exception, scriptLogContextId(context), "");
}

// Debugger breaks and debug line drawing have no effect in the running game.
void scriptLogBreak() {}

void scriptLogDrawLine(void* start, void* end, void* color) {
    (void)start;
    (void)end;
    (void)color;
}

const char* const kScriptLogBindingsNames[] = {
    "VireoEngine.ScriptLog::WriteNative",
    "VireoEngine.ScriptLog::WriteExceptionNative",
    "VireoEngine.ScriptLog::Break",
    "VireoEngine.ScriptLog::DrawDebugLineByRef",
    nullptr,
};
const void* const kScriptLogBindingsFunctions[] = {
    reinterpret_cast<const void*>(&scriptLogWrite),
    reinterpret_cast<const void*>(&scriptLogException),
    reinterpret_cast<const void*>(&scriptLogBreak),
    reinterpret_cast<const void*>(&scriptLogDrawLine),
    nullptr,
};

} // namespace

void registerScriptUtilityBindings() {
    registerBindingTable(kScriptLogBindingsNames, kScriptLogBindingsFunctions);
}

} // namespace vireo
