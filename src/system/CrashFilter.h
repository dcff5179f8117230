#pragma once
// Start-up errors, batch mode and the crash filter.
//
// Start-up failures are not thrown: each adds its text to one collected text, and the start-up ends the
// process through showStartupErrorsAndExit, which shows the collected text under a heading (in a window
// when one may be shown, else on the log and standard error) and exits with code 1. Batch mode shows no
// window.
//
// The crash filter: signal handlers for the fatal signals, run on an alternate stack, call the process's
// unhandled-exception filter, then end the process with the signal's default action. The shell's filter
// writes the call stack to the log (CrashCallStack.h), lets the crash report (when one is installed) do
// its work and answers. All of it runs inside the signal handler: it allocates nothing, takes no lock and
// writes with write(2) only, so a crash inside the allocator or while another thread holds a lock still
// ends in a report. The crash report it calls must keep to the same rules.

#include "core/containers/String.h"
#include "host/WindowMessages.h"

#include <csignal>
#include <cstddef>
#include <cstdint>

namespace vireo {

// Separates the collected start-up errors.
inline constexpr char kStartupErrorSeparator[] = "\n\n";
static_assert(sizeof(kStartupErrorSeparator) - 1 == 2);
// The formatting buffer of one start-up error: longer messages are cut to 2047 bytes.
inline constexpr size_t kStartupErrorMessageCapacity = 2048;
// The log line of every start-up error.
inline constexpr char kStartupErrorLogFormat[] = "Start-up error: %s\n";
// The log line of a batch run that ends on start-up errors: the heading, then the collected errors.
inline constexpr char kBatchStartupErrorsLogFormat[] = "Start-up failed: %s\n%s\n";
// The title of the start-up error window.
inline constexpr char kStartupErrorWindowTitle[] = "Vireo";

void setBatchMode(bool batch);
bool isBatchMode();

// Formats the message (printf-style, cut to 2047 bytes), logs it, and appends it to the collected text
// after the separator when the text is not empty.
void addStartupError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The collected text and the heading of the last showStartupErrorsAndExit.
const String& getStartupErrors();
const char* getStartupErrorHeading();
// Forgets the collected text (tests).
void clearStartupErrors();

// Never returns. Stores the heading. Batch mode: no window; the heading and the collected text go to the
// log and to the process's standard error, then exit code 1. Otherwise shows the collected text under it (a
// window when neither batch nor headless and the display opens, else the log and standard error) and then
// exits with code 1 through the C runtime's exit, so the exit-time handlers run.
[[noreturn]] void showStartupErrorsAndExit(const char* heading);

// Places the window, size unchanged, with its centre on the centre of its parent (or of the desktop when
// it has none): parent.left + (parentWidth - width) / 2, parent.top + (parentHeight - height) / 2.
void centerWindowOnParent(host::WindowHandle window);

// The system's text for one of the host layer's error codes; for a code it has no text for, a fixed text
// with the code in decimal, cut to 100 bytes.
String formatSystemErrorMessage(int32_t code);
inline constexpr size_t kSystemErrorFallbackCapacity = 100;

// ---- the crash filter ------------------------------------------------------------------------------------

// What a fatal signal hands the filter.
struct CrashContext {
    int signalNumber;
    const siginfo_t* info;
    void* machineContext;
};

// The crash report: writes its report for the crash and answers whether it did (then the filter answers
// 1). Null: no crash report is installed.
using CrashReportFunction = bool (*)(const CrashContext& context);
void setCrashReportFunction(CrashReportFunction report);
CrashReportFunction getCrashReportFunction();

// The process's unhandled-exception filter: 1 when it handled the crash, 0 when the search goes on. Either
// way the process then ends with the signal.
using UnhandledExceptionFilter = int (*)(const CrashContext& context);

// The signals the filter takes over.
inline constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// The alternate stack the handlers run on (the main thread's; every Thread has one of its own).
inline constexpr size_t kCrashStackBytes = 256 * 1024;
// How long crash handling may take before the process is ended anyway (a lock held by the crashed code,
// say, would otherwise keep it waiting for ever).
inline constexpr unsigned kCrashHandlingSeconds = 60;

// Makes filter (null: none) the process's unhandled-exception filter and answers the one before. The
// first call installs the handlers of every crash signal on an alternate stack of the calling thread;
// they stay until uninstallUnhandledExceptionFilter.
UnhandledExceptionFilter setUnhandledExceptionFilter(UnhandledExceptionFilter filter);
UnhandledExceptionFilter getUnhandledExceptionFilter();
// Makes handleUnhandledException the filter. A second call changes nothing.
void installUnhandledExceptionFilter();
// Puts the previous signal handlers back and clears the filter (tests).
void uninstallUnhandledExceptionFilter();
bool isUnhandledExceptionFilterInstalled();

// handleCrash (context, true). Called other than from the installed handlers, the crash path needs
// prepareCrashCallStacks (CrashCallStack.h) first for its call stack.
int handleUnhandledException(const CrashContext& context);
// The first entry logs a header, the call stack and a closing line, then asks the crash report (when
// allowReport and one is installed): 1 when it wrote one, else 0. The second entry logs one line and
// answers 0; every later one answers 0 at once. An entry on another thread than the first one's waits
// until the first one's report is written before it answers (the process then ends with the first
// signal); the count is atomic.
int handleCrash(const CrashContext& context, bool allowReport);
// Copies the file at source to target (made or replaced) as a pre-report callback may inside the signal
// handler: through one buffer made beforehand, with read(2) and write(2). False when either cannot be
// opened or a write fails.
bool copyFileInSignalHandler(const char* source, const char* target);

// How often handleCrash was entered (0, 1 or 2), and its reset (tests).
int8_t getCrashCount();
void resetCrashCount();

} // namespace vireo
