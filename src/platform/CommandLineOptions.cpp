#include "platform/CommandLineOptions.h"

#include "core/cmdline/CommandLine.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GlesEntryPoints.h"
#include "host/HostErrors.h"
#include "platform/SingleInstance.h"
#include "system/CrashFilter.h"
#include "system/FileSystem.h"
#include "system/ShellState.h"

#include <cerrno>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

namespace vireo {

namespace {

StartupOptions g_startupOptions;

// The OpenGL ES renderers bind their libraries now, before any device exists; a failed load is logged by
// the binder, and the device start-up then passes over that renderer.
void applyGlesLibraryChoice() {
    const RendererType requested = getGraphicsStartupSettings().requestedRendererType;
    if (requested == kRendererOpenGLES2) {
        loadGLESEntryPointsDefault();
    } else if (requested == kRendererOpenGLES3) {
        loadGLESEntryPointsAlternate();
    }
}

bool commandLineHasFlag(const char* name) {
    return hasCommandLineFlag(String(name));
}

String commandLineValue(const char* name) {
    return getCommandLineOptionValue(String(name));
}

const char* g_commandLineSource = nullptr;

int32_t commandLineErrorFromErrno(int error) {
    switch (error) {
    case ENOENT:
        return host::ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
        return host::ERROR_PATH_NOT_FOUND;
    case EACCES:
    case EPERM:
        return host::ERROR_ACCESS_DENIED;
    case ENOMEM:
        return host::ERROR_NOT_ENOUGH_MEMORY;
    default:
        return host::ERROR_INVALID_HANDLE;
    }
}

bool commandLineIsAsciiAlphanumeric(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

StartupOptions& getStartupOptions() {
    return g_startupOptions;
}

void setProcessCommandLineSource(const char* path) {
    g_commandLineSource = path;
}

bool splitProcessCommandLine(StringVector& arguments) {
    arguments.clear();
    const char* source = g_commandLineSource != nullptr ? g_commandLineSource : kProcessCommandLineSource;
    const int fd = ::open(source, O_RDONLY | O_CLOEXEC);
    if (fd == -1) {
        host::setLastError(commandLineErrorFromErrno(errno));
        return false;
    }
    String text;
    char buffer[4096];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof(buffer));
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            host::setLastError(commandLineErrorFromErrno(error));
            return false;
        }
        if (count == 0) {
            break;
        }
        text.append(std::string_view(buffer, static_cast<size_t>(count)));
    }
    ::close(fd);
    // Each argument ends with a zero byte; a last one without it (a rewritten argument area) still counts.
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\0') {
            arguments.pushBack(String(text.view().substr(start, i - start)));
            start = i + 1;
        }
    }
    if (start < text.size()) {
        arguments.pushBack(String(text.view().substr(start)));
    }
    return true;
}

bool applyCommandLineOptions() {
    ShellState& shell = g_shellState;
    StartupOptions& options = g_startupOptions;
    // The split only proves that the command line can be read: the look-ups use the argument list the
    // core keeps.
    StringVector splitArguments;
    if (!splitProcessCommandLine(splitArguments)) {
        addStartupError(kCommandLineErrorFormat, formatSystemErrorMessage(host::getLastError()).c_str());
        showStartupErrorsAndExit(kCommandLineErrorHeading);
    }
    if (isHeadlessRequested()) {
        shell.headless = true;
    }

    // The three screen values first, then each with its bound (values out of range are ignored).
    const String width = commandLineValue(kOptionWindowWidth);
    const String height = commandLineValue(kOptionWindowHeight);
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
    applyGlesLibraryChoice();

    if (commandLineHasFlag(kOptionNonInteractive) || commandLineHasFlag(kOptionBatchMode)) {
        setBatchMode(true);
    }

    bool result = true;
    if (commandLineHasFlag(kOptionSingleInstance) && handOffToRunningInstance(getExecutablePath())) {
        result = false;
    }

    // The copy is opened once per process (for writing, others may read and write it too) and stays open to
    // its end; a log listener writes into it.
    if (commandLineHasFlag(kOptionLogCopy) && options.logCopyFile == nullptr) {
        const String path = commandLineValue(kOptionLogCopy);
        FILE* file = path.empty() ? nullptr : std::fopen(path.c_str(), "we");
        if (file != nullptr) {
            options.logCopyFile = file;
            addLogFileCopy(file);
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
    splitArguments.clear();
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
