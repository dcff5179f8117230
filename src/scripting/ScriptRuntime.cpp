#include "scripting/ScriptRuntime.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/paths/PathUtilities.h"
#include "scripting/ManagedRuntimeApi.h"
#include "system/FileSystem.h"
#include "system/UnicodeConversion.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

namespace vireo {
namespace {

StringVector* g_absoluteSearchDirectories = nullptr;
ScriptBindingRegistration g_scriptBindingRegistration = nullptr;

// Full path names longer than this are stored and compared as empty texts.
constexpr size_t kFullPathNameLimit = 1040;

// The abort signal's handler before the runtime's start: the crash filter's, which writes the crash report.
struct sigaction g_abortActionBeforeScripts;
bool g_abortActionKept = false;

bool scriptAbortActionIsAHandler(const struct sigaction& action) {
    if ((action.sa_flags & SA_SIGINFO) != 0) {
        return action.sa_sigaction != nullptr;
    }
    return action.sa_handler != SIG_DFL && action.sa_handler != SIG_IGN;
}

void logScriptAbortSignal(int signalNumber, siginfo_t* info, void* machineContext) {
    // Only async-signal-safe calls here: the process is about to end.
    static const char kText[] = "The script runtime aborted the process\n";
    ssize_t written = write(STDERR_FILENO, kText, sizeof(kText) - 1);
    (void)written;
    // The handler before this one (the crash filter's) writes the crash report, as for every other fatal
    // signal, and ends the process; the default ends it when there was none or it returned.
    if (g_abortActionKept && scriptAbortActionIsAHandler(g_abortActionBeforeScripts)) {
        if ((g_abortActionBeforeScripts.sa_flags & SA_SIGINFO) != 0) {
            g_abortActionBeforeScripts.sa_sigaction(signalNumber, info, machineContext);
        } else {
            g_abortActionBeforeScripts.sa_handler(signalNumber);
        }
    }
    std::signal(signalNumber, SIG_DFL);
    std::raise(signalNumber);
}

// Puts logScriptAbortSignal in front of the abort signal's handler, keeping the one it replaces (once: a
// second start keeps the first one's).
void installScriptAbortSignal() {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = logScriptAbortSignal;
    // As the crash filter's own: on its alternate stack, and not deferred, so that an abort inside crash
    // handling enters the filter again (which then ends the process) instead of waiting for its alarm.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    struct sigaction before;
    if (::sigaction(SIGABRT, &action, &before) != 0) {
        return;
    }
    const bool isOurs = (before.sa_flags & SA_SIGINFO) != 0 && before.sa_sigaction == logScriptAbortSignal;
    if (!isOurs) {
        g_abortActionBeforeScripts = before;
        g_abortActionKept = true;
    }
}

// A script log line's marker names no file: the line goes out without a source position.
void scriptReportSourcePosition(const String& message, String& stackText, String& logText, const char* detail,
                                String& file, int* line, DiagnosticFlags flags, int32_t instanceId) {
    (void)message;
    (void)stackText;
    (void)logText;
    (void)detail;
    (void)flags;
    (void)instanceId;
    if (file == kScriptLogSourceMarker) {
        file.clear();
        *line = 0;
    }
}

void setScriptSearchPaths(const StringVector& searchPaths, const String& configurationFolder) {
    for (size_t i = 0; i < searchPaths.size(); ++i) {
        logPrintf("Script search path %d: %s\n", static_cast<int>(i),
                  toWorkingFolderRelativePath(searchPaths[i].view()).c_str());
    }
    logPrintf("Script configuration folder: %s\n",
              toWorkingFolderRelativePath(configurationFolder.view()).c_str());
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    String first = searchPaths.empty() ? String() : searchPaths[0];
    toBackslashes(first);
    String configuration(configurationFolder);
    toBackslashes(configuration);
    api.setAssembliesAndConfigDirectories(first.c_str(), configuration.c_str());
    api.setAssemblySearchPath(joinSearchPaths(searchPaths).c_str());
    for (const String& path : searchPaths) {
        g_absoluteSearchDirectories->pushBack(scriptFullPathName(path));
    }
}

} // namespace

// The full absolute form of a path without touching the file system: relative paths are joined to the
// working folder, then "." and ".." parts are resolved.
String scriptFullPathName(const String& path) {
    String text(path);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (text.empty() || text[0] != '/') {
        char folder[kFullPathNameLimit + 1];
        if (getcwd(folder, sizeof(folder)) == nullptr) {
            return String();
        }
        text = joinPath(folder, text);
    }
    StringVector parts = splitText(text.data(), text.size(), '/');
    StringVector kept;
    for (const String& part : parts) {
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            if (!kept.empty()) {
                kept.resize(kept.size() - 1);
            }
            continue;
        }
        kept.pushBack(part);
    }
    String result;
    for (const String& part : kept) {
        result += '/';
        result += part;
    }
    if (result.empty()) {
        result = "/";
    }
    if (result.size() > kFullPathNameLimit) {
        return String();
    }
    return result;
}

void setScriptBindingRegistration(ScriptBindingRegistration registration) {
    g_scriptBindingRegistration = registration;
}

String joinSearchPaths(const StringVector& paths) {
    String joined;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (i > 0) {
            joined += kScriptSearchPathSeparator;
        }
        String path(paths[i]);
        toBackslashes(path);
        joined += path;
    }
    return joined;
}

const StringVector* getAbsoluteScriptSearchDirectories() {
    return g_absoluteSearchDirectories;
}

bool startScriptRuntime(const StringVector& searchPaths, const String& configurationFolder, int argumentCount,
                        char** arguments, int startFlag) {
    (void)startFlag;
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    if (g_absoluteSearchDirectories == nullptr) {
        g_absoluteSearchDirectories = VIREO_NEW(StringVector, kMemLabelScripting);
    } else {
        g_absoluteSearchDirectories->clear();
    }
    setScriptSearchPaths(searchPaths, configurationFolder);

    api.setFirstOption(0);
    installScriptAbortSignal();
    api.setSecondOption(1);
    api.setConfigurationValue(0, api.getConfigurationValue(0));

    const char* fallback[1] = {kScriptRuntimeDefaultArgument};
    if (arguments == nullptr) {
        api.setCommandLine(argumentCount, fallback, 0);
    } else {
        // The runtime ends the process on an argument that is not UTF-8 (the program's own path, a log
        // path): it gets them escaped as the assembly names are.
        StringVector escaped;
        DynamicArray<const char*> pointers(kMemLabelScripting);
        for (int i = 0; i < argumentCount; ++i) {
            escaped.pushBack(escapeIllFormedUtf8(arguments[i] != nullptr ? arguments[i] : ""));
        }
        for (const String& argument : escaped) {
            pointers.pushBack(argument.c_str());
        }
        api.setCommandLine(argumentCount, pointers.data(), 0);
    }

    ManagedDomain* root = api.initializeRootDomain(kScriptDomainName, kScriptRuntimeVersion);
    if (root == nullptr) {
        return false;
    }
    api.setCurrentDomain(api.getThreadDomain());
    api.setConfigurationText(kScriptRuntimeConfigurationText);
    api.finishStartup(0);

    if (g_scriptBindingRegistration != nullptr) {
        g_scriptBindingRegistration();
    }
    setDiagnosticPreReportHook(scriptReportSourcePosition);
    return true;
}

void shutdownScriptRuntime() {
    setDiagnosticPreReportHook(nullptr);
    ManagedRuntimeApi& api = getManagedRuntimeApi();
    api.shutdownFirst();
    api.shutdownSecond();
    api.shutdownThird();
    api.shutdownFourth();
    api.cleanupDomain(api.getRootDomain());
    if (g_absoluteSearchDirectories != nullptr) {
        VIREO_DELETE(g_absoluteSearchDirectories, kMemLabelScripting);
        g_absoluteSearchDirectories = nullptr;
    }
}

} // namespace vireo
