#include "system/CrashFilter.h"

#include "core/log/Log.h"
#include "host/ErrorDialog.h"
#include "host/HostErrors.h"
#include "host/Window.h"
#include "system/CallStackTracer.h"
#include "system/ShellState.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace vireo {

namespace {

String g_startupErrors;
const char* g_startupErrorHeading = nullptr;
bool g_batchMode = false;
// A plain byte, as the filter may run on any thread: a second fault while the first is handled only
// writes a line.
int8_t g_crashCount = 0;
CrashReportFunction g_crashReport = nullptr;
UnhandledExceptionFilter g_unhandledExceptionFilter = nullptr;

constexpr int kCrashSignalCount = static_cast<int>(sizeof(kCrashSignals) / sizeof(kCrashSignals[0]));
bool g_crashSignalsInstalled = false;
bool g_crashFilterInstalled = false;
struct sigaction g_previousCrashActions[kCrashSignalCount];
stack_t g_previousCrashStack;
alignas(16) uint8_t g_crashStack[kCrashStackBytes];

constexpr char kCrashHeaderFormat[] = "========== Crash: signal %d (%s) at address %p ==========\n";
constexpr char kCrashTracerReadyLine[] = "Symbols of the crashed process loaded\n";
constexpr char kCrashTraceLine[] = "Call stack of the crashed thread:\n";
constexpr char kCrashTraceEndLine[] = "========== End of the call stack ==========\n";
constexpr char kCrashInCrashLine[] = "A crash happened while the crash was being handled\n";
constexpr char kSystemErrorFallbackFormat[] = "Unknown system error (code %d)";

// The host layer's system message table.
struct SystemErrorText {
    int32_t code;
    const char* text;
};
constexpr SystemErrorText kSystemErrorTexts[] = {
    {host::ERROR_SUCCESS, "The operation completed successfully."},
    {host::ERROR_FILE_NOT_FOUND, "The system cannot find the file specified."},
    {host::ERROR_PATH_NOT_FOUND, "The system cannot find the path specified."},
    {host::ERROR_ACCESS_DENIED, "Access is denied."},
    {host::ERROR_INVALID_HANDLE, "The handle is invalid."},
    {host::ERROR_NOT_ENOUGH_MEMORY, "Not enough memory resources are available to process this command."},
    {host::ERROR_NOT_SUPPORTED, "The request is not supported."},
    {host::ERROR_INVALID_PARAMETER, "The parameter is incorrect."},
    {host::ERROR_INSUFFICIENT_BUFFER, "The data area passed to a system call is too small."},
    {host::ERROR_ALREADY_EXISTS, "Cannot create a file when that file already exists."},
    {host::ERROR_FILENAME_EXCED_RANGE, "The filename or extension is too long."},
    {host::ERROR_MORE_DATA, "More data is available."},
    {host::ERROR_INVALID_FLAGS, "Invalid flags."},
    {host::ERROR_BADDB, "The configuration registry database is corrupt."},
    {host::ERROR_CANTREAD, "The configuration registry key could not be read."},
    {host::ERROR_CANTWRITE, "The configuration registry key could not be written."},
    {host::ERROR_KEY_DELETED,
     "Illegal operation attempted on a registry key that has been marked for deletion."},
    {host::ERROR_NO_UNICODE_TRANSLATION,
     "No mapping for the Unicode character exists in the target multi-byte code page."},
    {host::ERROR_INVALID_WINDOW_HANDLE, "Invalid window handle."},
    {host::ERROR_TLW_WITH_WSCHILD, "Cannot create a top-level child window."},
    {host::ERROR_CANNOT_FIND_WND_CLASS, "Cannot find window class."},
    {host::ERROR_CLASS_ALREADY_EXISTS, "Class already exists."},
    {host::ERROR_CLASS_DOES_NOT_EXIST, "Class does not exist."},
    {host::ERROR_CLASS_HAS_WINDOWS, "Class still has open windows."},
    {host::ERROR_INVALID_INDEX, "Invalid index."},
    {host::ERROR_CLIPBOARD_NOT_OPEN, "Thread does not have a clipboard open."},
    {host::ERROR_TIMEOUT, "This operation returned because the timeout period expired."},
};

// The tracer of the crash path: every line goes to the log as it stands, never as a format.
class LogCallStackTracer : public CallStackTracer {
public:
    LogCallStackTracer()
        : CallStackTracer(kCallStackCrashOptions, nullptr, static_cast<int32_t>(::getpid())) {}
    void onOutput(const char* text) override { logPrintf("%s", text); }
};

// Ends the process as the signal would have without the filter. Crash handling that does not finish
// within its time is ended by the alarm's default action.
void crashFilterSignalHandler(int signalNumber, siginfo_t* info, void* machineContext) {
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(kCrashHandlingSeconds);
    const CrashContext context{signalNumber, info, machineContext};
    if (UnhandledExceptionFilter filter = g_unhandledExceptionFilter) {
        filter(context);
    }
    struct sigaction defaultAction;
    std::memset(&defaultAction, 0, sizeof(defaultAction));
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    ::sigaction(signalNumber, &defaultAction, nullptr);
    // Delivered once the handler returns (a fault also recurs at the faulting instruction).
    ::raise(signalNumber);
}

void crashFilterInstallSignals() {
    if (g_crashSignalsInstalled) {
        return;
    }
    stack_t stack;
    std::memset(&stack, 0, sizeof(stack));
    stack.ss_sp = g_crashStack;
    stack.ss_size = sizeof(g_crashStack);
    stack.ss_flags = 0;
    if (::sigaltstack(&stack, &g_previousCrashStack) != 0) {
        VIREO_REPORT_ERROR("The alternate stack of the crash filter could not be installed");
        g_previousCrashStack.ss_flags = SS_DISABLE;
    }
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = crashFilterSignalHandler;
    // Not deferred: a fault inside crash handling enters the handler again, which then only logs a line
    // and ends the process, instead of the kernel ending it without a word.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kCrashSignalCount; ++i) {
        ::sigaction(kCrashSignals[i], &action, &g_previousCrashActions[i]);
    }
    g_crashSignalsInstalled = true;
}

} // namespace

void setBatchMode(bool batch) {
    g_batchMode = batch;
}

bool isBatchMode() {
    return g_batchMode;
}

void addStartupError(const char* format, ...) {
    char message[kStartupErrorMessageCapacity];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof(message), format, args);
    va_end(args);
    logPrintf(kStartupErrorLogFormat, message);
    if (!g_startupErrors.empty()) {
        g_startupErrors += kStartupErrorSeparator;
    }
    g_startupErrors += message;
}

const String& getStartupErrors() {
    return g_startupErrors;
}

const char* getStartupErrorHeading() {
    return g_startupErrorHeading;
}

void clearStartupErrors() {
    g_startupErrors.clear();
    g_startupErrorHeading = nullptr;
}

void showStartupErrorsAndExit(const char* heading) {
    g_startupErrorHeading = heading;
    if (g_batchMode) {
        // No dialog: the heading and the collected errors go to the log and to the standard error the
        // process was started with, so an unattended run still says why it failed.
        const char* safeHeading = heading != nullptr ? heading : "";
        logPrintf(kBatchStartupErrorsLogFormat, safeHeading, g_startupErrors.c_str());
        String text(safeHeading);
        text += "\n";
        text += g_startupErrors;
        text += "\n";
        writeToOriginalStandardError(text.c_str());
        std::exit(1);
    }
    const bool windowAllowed = !g_shellState.headless;
    host::presentStartupErrors(kStartupErrorWindowTitle, heading != nullptr ? heading : "",
                               g_startupErrors.c_str(), windowAllowed);
    std::exit(1);
}

void centerWindowOnParent(host::WindowHandle window) {
    host::WindowRect rect{};
    if (!host::getWindowRect(window, &rect)) {
        return;
    }
    host::WindowHandle parent = host::getParent(window);
    if (parent == 0) {
        parent = host::getDesktopWindow();
    }
    host::WindowRect parentRect{};
    if (!host::getWindowRect(parent, &parentRect)) {
        return;
    }
    const int32_t width = rect.right - rect.left;
    const int32_t height = rect.bottom - rect.top;
    const int32_t parentWidth = parentRect.right - parentRect.left;
    const int32_t parentHeight = parentRect.bottom - parentRect.top;
    // Integer division rounds toward zero, also for a parent smaller than the window.
    const int32_t x = parentRect.left + (parentWidth - width) / 2;
    const int32_t y = parentRect.top + (parentHeight - height) / 2;
    host::setWindowPos(window, host::HWND_TOP, x, y, 0, 0, host::SWP_NOSIZE);
}

String formatSystemErrorMessage(int32_t code) {
    for (const SystemErrorText& entry : kSystemErrorTexts) {
        if (entry.code == code) {
            return String(entry.text);
        }
    }
    char buffer[kSystemErrorFallbackCapacity];
    std::snprintf(buffer, sizeof(buffer), kSystemErrorFallbackFormat, static_cast<int>(code));
    return String(buffer);
}

// ---- the crash filter ------------------------------------------------------------------------------------

void setCrashReportFunction(CrashReportFunction report) {
    g_crashReport = report;
}

CrashReportFunction getCrashReportFunction() {
    return g_crashReport;
}

UnhandledExceptionFilter setUnhandledExceptionFilter(UnhandledExceptionFilter filter) {
    crashFilterInstallSignals();
    const UnhandledExceptionFilter previous = g_unhandledExceptionFilter;
    g_unhandledExceptionFilter = filter;
    return previous;
}

UnhandledExceptionFilter getUnhandledExceptionFilter() {
    return g_unhandledExceptionFilter;
}

void installUnhandledExceptionFilter() {
    if (g_crashFilterInstalled) {
        return;
    }
    setUnhandledExceptionFilter(&handleUnhandledException);
    g_crashFilterInstalled = true;
}

void uninstallUnhandledExceptionFilter() {
    if (g_crashSignalsInstalled) {
        for (int i = 0; i < kCrashSignalCount; ++i) {
            ::sigaction(kCrashSignals[i], &g_previousCrashActions[i], nullptr);
        }
        ::sigaltstack(&g_previousCrashStack, nullptr);
    }
    g_crashSignalsInstalled = false;
    g_crashFilterInstalled = false;
    g_unhandledExceptionFilter = nullptr;
}

bool isUnhandledExceptionFilterInstalled() {
    return g_crashFilterInstalled;
}

int handleUnhandledException(const CrashContext& context) {
    return handleCrash(context, true);
}

int handleCrash(const CrashContext& context, bool allowReport) {
    switch (g_crashCount) {
    case 0:
        ++g_crashCount;
        break;
    case 1:
        ++g_crashCount;
        logPrintf(kCrashInCrashLine);
        return 0;
    default:
        return 0;
    }
    const char* name = ::strsignal(context.signalNumber);
    void* address = context.info != nullptr ? context.info->si_addr : nullptr;
    logPrintf(kCrashHeaderFormat, context.signalNumber, name != nullptr ? name : "?", address);
    int result = 0;
    {
        LogCallStackTracer tracer;
        tracer.buildSymbolSearchPath();
        logPrintf(kCrashTracerReadyLine);
        logPrintf(kCrashTraceLine);
        tracer.captureThreadStackTrace(context.machineContext);
        logPrintf(kCrashTraceEndLine);
        if (allowReport && g_crashReport != nullptr) {
            result = g_crashReport(context) ? 1 : 0;
        }
    }
    return result;
}

int8_t getCrashCount() {
    return g_crashCount;
}

void resetCrashCount() {
    g_crashCount = 0;
}

} // namespace vireo
