#include "scripting/ManagedRuntimeLibrary.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/paths/FileKind.h"
#include "core/strings/StringUtilities.h"
#include "scripting/ManagedRuntimeApi.h"
#include "scripting/ScriptRuntime.h"
#include "scripting/TextAsset.h"
#include "system/UnicodeConversion.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <unistd.h>

namespace vireo {
namespace {

// The one handle of the loaded runtime library; null when none is loaded.
void* g_runtimeLibraryModule = nullptr;
StartupErrorSink g_startupErrorSink = nullptr;

// The largest runtime library the loader is given; a file beyond it is no library of ours.
constexpr uint64_t kRuntimeLibraryMaxBytes = 256u << 20;

// Each argument is converted into a buffer of this size; a longer one is cut so that it still ends in NUL.
constexpr size_t kRuntimeArgumentBufferSize = 999;

void releaseRuntimeLibraryModule() {
    clearManagedRuntimeApi();
    if (g_runtimeLibraryModule != nullptr) {
        dlclose(g_runtimeLibraryModule);
        g_runtimeLibraryModule = nullptr;
    }
}

} // namespace

void setStartupErrorSink(StartupErrorSink sink) {
    g_startupErrorSink = sink;
}

void addScriptRuntimeStartupError(const char* message) {
    if (g_startupErrorSink != nullptr) {
        g_startupErrorSink(message);
        return;
    }
    VIREO_REPORT_ERROR(message);
}

StringVector readProcessArguments() {
    StringVector arguments;
    String commandLine;
    if (FILE* file = std::fopen("/proc/self/cmdline", "rb")) {
        char chunk[4096];
        size_t count = 0;
        while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
            commandLine.append(chunk, count);
        }
        std::fclose(file);
    }
    size_t start = 0;
    while (start < commandLine.size()) {
        const char* text = commandLine.data() + start;
        const size_t length = strnlen(text, commandLine.size() - start);
        char buffer[kRuntimeArgumentBufferSize];
        buffer[0] = '\0';
        const size_t kept = length < sizeof(buffer) - 1 ? length : sizeof(buffer) - 1;
        std::memcpy(buffer, text, kept);
        buffer[kept] = '\0';
        arguments.pushBack(String(buffer, kept));
        start += length + 1;
    }
    return arguments;
}

namespace {

// The runtime reads the process's working folder itself (Directory.GetCurrentDirectory, relative paths) and
// ends the process with an assertion when its path is not UTF-8 text. Such a start is refused before the
// runtime starts, naming the folder with its bad bytes escaped. (Paths the program hands the runtime may
// hold any bytes: the runtime takes them as they are.)
bool runtimeLibraryWorkingFolderIsUtf8() {
    char buffer[PATH_MAX];
    if (::getcwd(buffer, sizeof(buffer)) == nullptr) {
        return true; // nothing the runtime could read either
    }
    const std::string_view folder(buffer);
    const String escaped = escapeIllFormedUtf8(folder);
    if (escaped.view() == folder) {
        return true;
    }
    String message;
    formatString(
        message,
        "The working folder '%s' is not UTF-8 text, which the script runtime cannot take (it would end "
        "the process); start the program from a folder whose path is UTF-8",
        escaped.c_str());
    addScriptRuntimeStartupError(message.c_str());
    return false;
}

} // namespace

bool loadScriptRuntimeLibrary(const StringVector& searchPaths, const String& configurationFolder,
                              const String& libraryPath, const char* unusedText, int startFlag) {
    (void)unusedText;
    if (g_runtimeLibraryModule != nullptr) {
        // A second library would leave the first one's handle behind: keep the bound one.
        addScriptRuntimeStartupError("The script runtime library is already loaded");
        return false;
    }
    if (!runtimeLibraryWorkingFolderIsUtf8()) {
        return false;
    }
    // From now on script texts are checked by the runtime's UTF-8 rules.
    setTextAssetUtf8Check(isScriptTextValidUtf8);
    // The dynamic loader opens the path as it is and would wait for ever on a named pipe in its place.
    if (const String problem = checkRegularFile(libraryPath.c_str(), kRuntimeLibraryMaxBytes);
        !problem.empty()) {
        String message;
        formatString(message, "Could not load the script runtime library '%s': it %s", libraryPath.c_str(),
                     problem.c_str());
        addScriptRuntimeStartupError(message.c_str());
        return false;
    }
    dlerror();
    g_runtimeLibraryModule = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (g_runtimeLibraryModule == nullptr) {
        const char* reason = dlerror();
        String message;
        formatString(message, "Could not load the script runtime library '%s' (%s)", libraryPath.c_str(),
                     reason != nullptr ? reason : "unknown error");
        addScriptRuntimeStartupError(message.c_str());
        return false;
    }

    bool anyMissing = false;
    for (int slot = 0; slot < kManagedRuntimeEntryPointCount; ++slot) {
        char exportName[128];
        std::snprintf(exportName, sizeof(exportName), "%s%s", kManagedRuntimeExportPrefix,
                      kManagedRuntimeEntryPoints[slot].name);
        void* function = dlsym(g_runtimeLibraryModule, exportName);
        setManagedRuntimeSlot(slot, function);
        if (function == nullptr) {
            String message;
            formatString(message, "The script runtime library lacks the entry point '%s'", exportName);
            addScriptRuntimeStartupError(message.c_str());
            anyMissing = true;
        }
    }
    if (anyMissing) {
        releaseRuntimeLibraryModule();
        return false;
    }

    // The runtime takes its own copies of the arguments; these live only across the start.
    const StringVector arguments = readProcessArguments();
    const int argumentCount = static_cast<int>(arguments.size());
    auto** argumentTexts = static_cast<char**>(VIREO_MALLOC(
        kMemLabelScripting, sizeof(char*) * static_cast<size_t>(argumentCount > 0 ? argumentCount : 1)));
    for (int i = 0; i < argumentCount; ++i) {
        const String& argument = arguments[static_cast<size_t>(i)];
        argumentTexts[i] = static_cast<char*>(VIREO_MALLOC(kMemLabelScripting, argument.size() + 1));
        std::memcpy(argumentTexts[i], argument.c_str(), argument.size() + 1);
    }
    const String configurationCopy(configurationFolder);
    const bool started =
        startScriptRuntime(searchPaths, configurationCopy, argumentCount, argumentTexts, startFlag);
    for (int i = 0; i < argumentCount; ++i) {
        VIREO_FREE(kMemLabelScripting, argumentTexts[i]);
    }
    VIREO_FREE(kMemLabelScripting, argumentTexts);

    if (!started) {
        addScriptRuntimeStartupError("The script runtime could not be started");
        releaseRuntimeLibraryModule();
        return false;
    }
    return true;
}

void unloadScriptRuntimeLibrary() {
    releaseRuntimeLibraryModule();
}

bool isScriptRuntimeLibraryLoaded() {
    return g_runtimeLibraryModule != nullptr;
}

} // namespace vireo
