#include "platform/CommandLineOptions.h"

#include "core/cmdline/CommandLine.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "gfx/device/DeviceGlobals.h"
#include "platform/CrashFilter.h"
#include "platform/FileSystem.h"
#include "platform/ShellState.h"
#include "platform/SingleInstance.h"

#include <cstdarg>
#include <cstdlib>

namespace vireo {

namespace {

StartupOptions g_startupOptions;

bool commandLineHasFlag(const char* name) {
    return hasCommandLineFlag(String(name));
}

String commandLineValue(const char* name) {
    return getCommandLineOptionValue(String(name));
}

// Every log line also goes to the copy file, flushed at once.
bool commandLineCopyLogLine(int, const char* format, va_list args) {
    if (FILE* file = g_startupOptions.logCopyFile) {
        std::vfprintf(file, format, args);
        std::fflush(file);
    }
    return true;
}

bool commandLineIsAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

StartupOptions& getStartupOptions() {
    return g_startupOptions;
}

bool applyCommandLineOptions() {
    ShellState& shell = g_shellState;
    StartupOptions& options = g_startupOptions;
    // The core keeps the argument list; the system splits nothing here, so nothing can fail.
    if (isHeadlessRequested()) {
        shell.headless = true;
    }

    // The three screen values first, then each with its bound (values out of range are ignored).
    const String width = commandLineValue(kOptionScreenWidth);
    const String height = commandLineValue(kOptionScreenHeight);
    const String quality = commandLineValue(kOptionQualityLevel);
    if (!width.empty()) {
        const int32_t value = parseInteger(width.c_str());
        if (value >= kMinimumRequestedScreenWidth) {
            shell.requestedScreenWidth = value;
        }
    }
    if (!height.empty()) {
        const int32_t value = parseInteger(height.c_str());
        if (value >= kMinimumRequestedScreenHeight) {
            shell.requestedScreenHeight = value;
        }
    }
    if (!quality.empty()) {
        const int32_t value = parseInteger(quality.c_str());
        if (value >= kMinimumRequestedQualityLevel) {
            shell.requestedQualityLevel = value;
        }
    }

    // The adapter goes to both Direct3D back ends, as given.
    if (commandLineHasFlag(kOptionAdapter)) {
        options.direct3D9AdapterNumber = parseInteger(commandLineValue(kOptionAdapter).c_str());
    }
    if (commandLineHasFlag(kOptionAdapter)) {
        options.direct3D11AdapterNumber = parseInteger(commandLineValue(kOptionAdapter).c_str());
    }
    if (commandLineHasFlag(kOptionMonitor)) {
        options.requestedMonitorIndex = parseInteger(commandLineValue(kOptionMonitor).c_str()) - 1;
    }

    // The renderer options belong to the graphics device (a headless run forces the null renderer there).
    parseGraphicsCommandLine();

    if (commandLineHasFlag(kOptionBatchMode) || commandLineHasFlag(kOptionBatchRun)) {
        setBatchMode(true);
    }

    bool result = true;
    if (commandLineHasFlag(kOptionSingleInstance) && handOffToRunningInstance(getExecutablePath())) {
        result = false;
    }

    // The copy is opened once per process and stays open to its end.
    if (commandLineHasFlag(kOptionLogCopy) && options.logCopyFile == nullptr) {
        const String path = commandLineValue(kOptionLogCopy);
        FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
        if (file != nullptr) {
            options.logCopyFile = file;
            setLogHook(commandLineCopyLogLine);
        } else {
            logPrintf("The log copy file '%s' could not be opened\n", path.c_str());
        }
    }

    if (commandLineHasFlag(kOptionBorderless)) {
        options.borderlessWindow = true;
    }

    if (commandLineHasFlag(kOptionFrames)) {
        const int32_t frames = parseInteger(commandLineValue(kOptionFrames).c_str());
        options.frameLimit = frames > 0 ? frames : 0;
    }
    return result;
}

String makeInstanceName(const String& executablePath) {
    std::string_view path = executablePath.view();
    if (path.size() > kInstanceNameMaxBytes) {
        path = path.substr(path.size() - kInstanceNameMaxBytes);
    }
    String name(path);
    for (size_t i = 0; i < name.size(); ++i) {
        if (!commandLineIsAsciiAlphanumeric(name[i])) {
            name[i] = '-';
        }
    }
    return name;
}

bool handOffToRunningInstance(const String& executablePath) {
    SingleInstanceGuard* guard =
        VIREO_NEW(SingleInstanceGuard, kSingleInstanceGuardLabel, makeInstanceName(executablePath));
    if (guard == nullptr) {
        return false;
    }
    // Kept for the rest of the process: the main window answers the identification message through it.
    keepSingleInstanceGuard(guard);
    if (guard->isAnotherInstanceRunning() && guard->findOtherInstanceWindow()) {
        guard->activateOtherInstance(String(kInstanceActivationText));
        return true;
    }
    return false;
}

} // namespace vireo
