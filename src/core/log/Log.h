#pragma once
// Logging and diagnostic reports: one log core and one report path for the whole process.

#include "core/memory/MemoryLabel.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>

namespace vireo {

template <MemoryLabel Label> class BasicString;
using String = BasicString<kMemLabelString>;

// Mode word of a report.
using DiagnosticFlags = uint32_t;
inline constexpr DiagnosticFlags kDiagnosticError = 0x1;
inline constexpr DiagnosticFlags kDiagnosticAssert = 0x2;
inline constexpr DiagnosticFlags kDiagnosticLog = 0x4;
inline constexpr DiagnosticFlags kDiagnosticWarning = 0x200;
inline constexpr DiagnosticFlags kDiagnosticException = 0x20000;
// Bits that only select a class: listener and callback level, then the entry point of the log line.
inline constexpr DiagnosticFlags kDiagnosticErrorClass = 0x102951;
inline constexpr DiagnosticFlags kDiagnosticWarningClass = 0x1280;
inline constexpr DiagnosticFlags kDiagnosticLogLineInfoClass = 0x404;
inline constexpr DiagnosticFlags kDiagnosticLogLineWarningClass = 0x280;

// Level of a log line: 0 error, 1 assert, 2 warning, 3 log, 5 plain print.
enum LogLevel : int { kLogError = 0, kLogAssert = 1, kLogWarning = 2, kLogInfo = 3, kLogPrint = 5 };

// Level that listeners and the diagnostic log callback receive.
enum DiagnosticLevel : int {
    kDiagnosticLevelError = 0,
    kDiagnosticLevelAssert = 1,
    kDiagnosticLevelWarning = 2,
    kDiagnosticLevelLog = 3,
    kDiagnosticLevelException = 4,
};

// Sees every log line before it is written; returning false swallows the line.
using LogHook = bool (*)(int level, const char* format, va_list args);
// Receives every report with its raw message (and detail); the result is ignored.
using LogListener = bool (*)(int level, const char* format, va_list args);
// The script side's view of reports.
using DiagnosticLogCallback = void (*)(const String& message, const String& stackText, DiagnosticLevel level);
// Runs before a report is emitted; may fill the stack and log texts and replace the file and the line.
using DiagnosticPreReportHook = void (*)(const String& message, String& stackText, String& logText,
                                         const char* detail, String& file, int* line, DiagnosticFlags flags,
                                         int32_t instanceId);
// Runs after a report was emitted, with the message and the stack text joined into the full text.
using DiagnosticPostReportHook = void (*)(const String& fullText, const char* detail, const char* file,
                                          int line, DiagnosticFlags flags, int32_t instanceId,
                                          int32_t identifier);
using ScriptReloadHook = void (*)(int32_t value);

// Whether the application settings exist yet and, once they do, whether they enable the log file. The
// settings object sets it; until then every line goes to standard output and no stream is chosen.
enum class LogFileSetting { NoSettings, Disabled, Enabled };
void setLogFileSetting(LogFileSetting setting);
LogFileSetting getLogFileSetting();

// The log core and its entry points. writeLog allocates nothing: it formats straight into the stream.
void writeLog(int level, const char* format, va_list args);
void logPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logInfoPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logWarningPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logAssertPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logErrorPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The crash path's log write, safe inside a signal handler: the text goes to the installed log hook (tests)
// or straight to the descriptor of the log's stream (standard output until a stream is chosen) with
// write(2), taking no lock and allocating nothing, also while another thread holds the log's locks.
void writeLogTextFromSignalHandler(const char* text, size_t length);

// Logs a text line by line; lines longer than maxLineLength (-1: 1023) are cut into pieces.
void logMultilineText(const char* text, int maxLineLength);

// Listeners: called in registration order; registered until removeAllLogListeners (the last step of the
// engine's shutdown) or the end of the process.
void addLogListener(LogListener listener);
// Unregisters and frees every listener and forgets the listener file; later reports reach no listener.
void removeAllLogListeners();
void dispatchToLogListeners(int level, const char* format, ...);
// Registers the built-in listener that writes every report into the stream.
void addLogFileListener(FILE* stream);
bool writeLogListenerFile(int level, const char* format, va_list args);
// The copy of the log in a second file: the stream (open for writing) receives every later report through
// the built-in file listener, flushed at once. A second call only moves the copy to the new stream.
void addLogFileCopy(FILE* stream);

// The log file. The environment variable VIREO_LOG_FILE, when set and not empty, replaces a non-empty path.
String setLogFilePath(const String& path);
String getLogFilePath();
// Redirects standard output and standard error into the log file; any failure stays on standard output.
void openLogFile();
// Puts standard output and standard error back and forgets the path.
void closeLogFile();
// Writes the text to the standard error the process was started with, also while the log file has taken
// over descriptors 1 and 2 (then the saved one); unbuffered.
void writeToOriginalStandardError(const char* text);

// The single report function: errors, assertions, warnings and informational reports.
void reportDiagnostic(const char* message, const char* detail, const char* file, int line,
                      DiagnosticFlags flags, int32_t instanceId, int32_t identifier);
// The sink behind reportDiagnostic. A report raised while the same thread is inside it is dropped. Null
// texts count as empty.
void emitDiagnostic(const char* message, const char* stackText, const char* logText, const char* detail,
                    const char* file, int line, DiagnosticFlags flags, int32_t instanceId,
                    int32_t identifier);
// How many error reports the process has emitted so far: those whose level (diagnosticLevelForFlags) is
// error, assert or exception, from any thread; a report dropped as re-entrant is not counted. The count only
// grows: the errors of a span of work are the difference of two readings.
uint64_t getErrorReportCount();
// The two levels of a report's flags, each taken by its own first-match rule.
DiagnosticLevel diagnosticLevelForFlags(DiagnosticFlags flags);
LogLevel logLineLevelForFlags(DiagnosticFlags flags);

// Installers of the hooks; null removes one.
void setLogHook(LogHook hook);
void setDiagnosticLogCallback(DiagnosticLogCallback callback, bool anyThread);
void setDiagnosticPreReportHook(DiagnosticPreReportHook hook);
void setDiagnosticPostReportHook(DiagnosticPostReportHook hook);
void setScriptReloadHook(ScriptReloadHook hook);
void invokeScriptReloadHook(int32_t value);

// Returns the whole log state to that of process start: log file closed, no hooks, no listeners, no
// settings. For tests, which must not leak one case's state into the next.
void resetLogState();

} // namespace vireo

// Reports from the place of the call: reportDiagnostic with this file and line and identifier 0. The
// instance id names the object the report is about (0: none); the detail (null: none) is the text that the
// log line shows in brackets after the message.
#define VIREO_REPORT_DETAIL(message, detail, flags, instanceId)                                              \
    ::vireo::reportDiagnostic((message), (detail), __FILE__, __LINE__, (flags), (instanceId), 0)
#define VIREO_REPORT(message, flags, instanceId)                                                             \
    VIREO_REPORT_DETAIL((message), nullptr, (flags), (instanceId))
#define VIREO_REPORT_ERROR(message) VIREO_REPORT((message), ::vireo::kDiagnosticError, 0)
#define VIREO_REPORT_WARNING(message) VIREO_REPORT((message), ::vireo::kDiagnosticWarning, 0)
