#include "system/CrashFilter.h"

#include "core/log/Log.h"
#include "host/ErrorDialog.h"
#include "host/HostErrors.h"
#include "host/Window.h"
#include "system/CrashCallStack.h"
#include "system/CrashText.h"
#include "system/ShellState.h"

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace vireo {

namespace {

String g_startupErrors;
const char* g_startupErrorHeading = nullptr;
bool g_batchMode = false;
// How often the crash path was entered (it stops counting at 2), the thread that entered it first, and
// whether that thread's report is written. A fault of the handling thread itself only writes a line; a
// fault of another thread meanwhile waits until the report is written.
std::atomic<int8_t> g_crashCount{0};
std::atomic<pid_t> g_crashHandlingThread{0};
std::atomic<bool> g_crashHandled{false};
CrashReportFunction g_crashReport = nullptr;
UnhandledExceptionFilter g_unhandledExceptionFilter = nullptr;

constexpr int kCrashSignalCount = static_cast<int>(sizeof(kCrashSignals) / sizeof(kCrashSignals[0]));
bool g_crashSignalsInstalled = false;
bool g_crashFilterInstalled = false;
struct sigaction g_previousCrashActions[kCrashSignalCount];
stack_t g_previousCrashStack;
alignas(16) uint8_t g_crashStack[kCrashStackBytes];

// The header line: its start, the signal's number, its name in brackets, the address, its end.
constexpr char kCrashHeaderStart[] = "========== Crash: signal ";
constexpr char kCrashHeaderAddress[] = ") at address ";
constexpr char kCrashHeaderEnd[] = " ==========\n";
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

// How long a second thread's fault waits between looks at the first one's report.
constexpr long kCrashWaitNanoseconds = 10 * 1000 * 1000;
constexpr char kCrashNullAddressText[] = "(nil)";

// ---- the crash path's log lines: fixed buffers, write(2), no lock ----

void crashLog(const char* text, size_t length) {
    writeLogTextFromSignalHandler(text, length);
}

void crashLog(const char* text) {
    crashLog(text, std::strlen(text));
}

// The header line: the signal, its name and the address, as printf's %p writes it.
void crashLogHeader(const CrashContext& context) {
    static char line[256];
    CrashText header(line);
    const void* faulting = context.info != nullptr ? context.info->si_addr : nullptr;
    // The signal's fixed description, not strsignal's, which may translate and allocate.
    const char* name = ::sigdescr_np(context.signalNumber);
    header.text(kCrashHeaderStart)
        .decimal(context.signalNumber)
        .text(" (")
        .text(name != nullptr ? name : "?");
    header.text(kCrashHeaderAddress);
    if (faulting == nullptr) {
        header.text(kCrashNullAddressText);
    } else {
        header.text("0x").hex(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(faulting)));
    }
    header.text(kCrashHeaderEnd);
    crashLog(header.c_str(), header.size());
}

// The thread's id as the kernel knows it (the C library's gettid wrapper is not in every list of calls a
// signal handler may make).
pid_t crashThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// Whether this entry handles the crash. A second fault of the handling thread writes its line and gives
// up; a fault of another thread waits until the first report is written, then gives up too.
bool crashFilterEnter() {
    int8_t count = g_crashCount.load(std::memory_order_acquire);
    while (count < 2 && !g_crashCount.compare_exchange_weak(count, static_cast<int8_t>(count + 1),
                                                            std::memory_order_acq_rel)) {
    }
    if (count == 0) {
        g_crashHandled.store(false, std::memory_order_release);
        g_crashHandlingThread.store(crashThreadId(), std::memory_order_release);
        return true;
    }
    const bool sameThread = g_crashHandlingThread.load(std::memory_order_acquire) == crashThreadId();
    if (!sameThread) {
        const timespec pause{0, kCrashWaitNanoseconds};
        while (!g_crashHandled.load(std::memory_order_acquire)) {
            ::nanosleep(&pause, nullptr);
        }
    }
    if (count == 1) {
        crashLog(kCrashInCrashLine);
    }
    return false;
}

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
    // Whatever the crash path loads is loaded now, outside any handler.
    prepareCrashCallStacks();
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
    if (!crashFilterEnter()) {
        return 0;
    }
    crashLogHeader(context);
    const CrashCallStackText& stack = describeCrashCallStack(context.machineContext);
    crashLog(stack.symbols, stack.symbolsLength);
    crashLog(kCrashTracerReadyLine);
    crashLog(kCrashTraceLine);
    crashLog(stack.frames, stack.framesLength);
    crashLog(kCrashTraceEndLine);
    int result = 0;
    if (allowReport && g_crashReport != nullptr) {
        result = g_crashReport(context) ? 1 : 0;
    }
    g_crashHandled.store(true, std::memory_order_release);
    return result;
}

bool copyFileInSignalHandler(const char* source, const char* target) {
    static char buffer[64 * 1024];
    const int in = ::open(source, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (in < 0) {
        return false;
    }
    const int out = ::open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    bool copied = out >= 0;
    while (copied) {
        const ssize_t got = ::read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        for (ssize_t done = 0; copied && done < got;) {
            const ssize_t written = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (written < 0 && errno == EINTR) {
                continue;
            }
            copied = written > 0;
            done += written > 0 ? written : 0;
        }
    }
    if (out >= 0) {
        ::close(out);
    }
    ::close(in);
    return copied;
}

int8_t getCrashCount() {
    return g_crashCount.load(std::memory_order_acquire);
}

void resetCrashCount() {
    g_crashCount.store(0, std::memory_order_release);
    g_crashHandlingThread.store(0, std::memory_order_release);
    g_crashHandled.store(false, std::memory_order_release);
}

} // namespace vireo
