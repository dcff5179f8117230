// The log core (writeLog and its entry points), the log file, the listeners and the diagnostic path.
//
// Nothing on the path of a plain report allocates: the memory manager reports its own allocation failures
// through here, so the log line is formatted straight into the stream from the report's pieces. Strings are
// built only for the hooks that take them.
#include "core/log/Log.h"

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/startup/StartupCallbacks.h"
#include "core/threads/ThreadId.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vireo {

namespace {

// Log lines of reports. Arguments: message, separator, log text, [detail,] file, line; the second form of
// each pair is used when the composed log text (message, separator, log text) holds a line feed.
constexpr const char* kReportLineFormat = "%s%c%s(%s:%d)\n";
constexpr const char* kReportLineFormatMultiline = "%s%c%s\n(%s:%d)\n";
constexpr const char* kReportDetailLineFormat = "%s%c%s[%s] (%s:%d)\n";
constexpr const char* kReportDetailLineFormatMultiline = "%s%c%s\n%s\n(%s:%d)\n";
// The same lines for a report that names no source position (an empty file): the position is left out.
constexpr const char* kReportLineFormatNoSource = "%s%s%s\n";
constexpr const char* kReportDetailLineFormatNoSource = "%s%c%s[%s]\n";
constexpr const char* kReportDetailLineFormatMultilineNoSource = "%s%c%s\n%s\n";
// The top folders of the source tree: a source path is printed from the last of them that it names, so
// that no log line carries the path of the machine that built the program.
constexpr const char* kSourceRootFolders[] = {"/src/",   "/tests/", "/tools/",
                                              "/bench/", "/fuzz/",  "/third_party/"};
// What listeners receive: (message) or (message, detail).
constexpr const char* kListenerFormat = "%s\n";
constexpr const char* kListenerDetailFormat = "%s\n%s\n";
// Joins the message to the log text and to the stack text.
constexpr char kReportTextSeparator = ' ';
// One piece of logMultilineText.
constexpr const char* kMultilinePieceFormat = "%s\n";
constexpr int kDefaultMaxLineLength = 1023;
constexpr const char* kLogFileEnvironmentVariable = "VIREO_LOG_FILE";
// The listener list is freed after every other module's clean-up (clean-ups run in reverse key order).
constexpr int32_t kLogCleanupOrderKey = INT32_MIN;

using LogListenerList = DynamicArray<LogListener>;

// The rightmost start of one of the source tree's top folders in the path, or the path as given.
const char* logSourceRelativePath(const char* file) {
    const char* start = file;
    for (const char* folder : kSourceRootFolders) {
        for (const char* found = std::strstr(file, folder); found != nullptr;
             found = std::strstr(found + 1, folder)) {
            if (found + 1 > start) {
                start = found + 1;
            }
        }
    }
    return start;
}

// Serialises the choice of the stream and the descriptor work of the log file. Constant-initialised, so it
// works in lines logged by static constructors; re-entrant because openLogFile falls back to closeLogFile.
pthread_mutex_t g_logFileLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

struct LogFileLockGuard {
    LogFileLockGuard() { pthread_mutex_lock(&g_logFileLock); }
    ~LogFileLockGuard() { pthread_mutex_unlock(&g_logFileLock); }
    LogFileLockGuard(const LogFileLockGuard&) = delete;
    LogFileLockGuard& operator=(const LogFileLockGuard&) = delete;
};

// The log file path, built on first use in static storage and never destroyed (closeLogFile gives its
// buffer back), so that it is usable from any static constructor and during the process exit.
String& logFilePathStorage() {
    alignas(String) static unsigned char storage[sizeof(String)];
    static String* path = new (storage) String();
    return *path;
}

std::atomic<FILE*> g_logStream{nullptr};
int g_savedStdout = -1;
int g_savedStderr = -1;
// Descriptors 1 and 2 point at the log file: the two standard streams write into it.
FILE* g_logFileStdout = nullptr;
FILE* g_logFileStderr = nullptr;
std::atomic<LogFileSetting> g_logFileSetting{LogFileSetting::NoSettings};
// True while descriptors 1 and 2 point at the log file; its write failures are then the log file's.
std::atomic<bool> g_logFileOpen{false};
// Set once a log file that cannot be written has been named on standard error: said once a process.
std::atomic<bool> g_logFileFailureTold{false};
// Room for the one line that names an unwritable log file, its path and the system's reason.
constexpr size_t kLogFileFailureTextCapacity = 4096 + 256;

std::atomic<LogHook> g_logHook{nullptr};
std::atomic<LogListenerList*> g_listeners{nullptr};
std::atomic<FILE*> g_listenerFile{nullptr};
std::atomic<DiagnosticLogCallback> g_diagnosticLogCallback{nullptr};
std::atomic<bool> g_diagnosticLogCallbackAnyThread{false};
std::atomic<DiagnosticPreReportHook> g_preReportHook{nullptr};
std::atomic<DiagnosticPostReportHook> g_postReportHook{nullptr};
std::atomic<ScriptReloadHook> g_scriptReloadHook{nullptr};

// Error reports emitted so far (getErrorReportCount).
std::atomic<uint64_t> g_errorReportCount{0};

// 1 while this thread is inside the report path.
thread_local int t_reportReentrance = 0;

// Holds the re-entrance flag for a scope; cleared on every way out, also when a hook throws.
struct ReportReentranceScope {
    ReportReentranceScope() { t_reportReentrance = 1; }
    ~ReportReentranceScope() { t_reportReentrance = 0; }
    ReportReentranceScope(const ReportReentranceScope&) = delete;
    ReportReentranceScope& operator=(const ReportReentranceScope&) = delete;
};

void freeLogListeners() {
    LogListenerList* list = g_listeners.exchange(nullptr, std::memory_order_acq_rel);
    VIREO_DELETE(list, kMemLabelDefault);
}

VIREO_REGISTER_STARTUP_CALLBACK(nullptr, freeLogListeners, kLogCleanupOrderKey);

void logAtLevel(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logAtLevel(int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLog(level, format, args);
    va_end(args);
}

// Names the log file that cannot be written on the standard error the process was started with: the log
// is where a user looks for what went wrong, and a missing or cut one would otherwise go unnoticed.
void logTellFileFailure(const char* path, int error, const char* consequence) {
    if (g_logFileFailureTold.exchange(true)) {
        return;
    }
    char text[kLogFileFailureTextCapacity];
    std::snprintf(text, sizeof(text), "Vireo: the log file '%s' cannot be written (%s); %s\n", path,
                  std::strerror(error), consequence);
    writeToOriginalStandardError(text);
}

// After a line was written to stream: a failed write into the log file (a full disk) is told once.
void logCheckStreamWrite(FILE* stream) {
    if (!g_logFileOpen.load(std::memory_order_acquire) || (stream != stdout && stream != stderr) ||
        !std::ferror(stream)) {
        return;
    }
    const int error = errno;
    std::clearerr(stream);
    LogFileLockGuard guard;
    logTellFileFailure(logFilePathStorage().c_str(), error, "lines of this run are missing from it");
}

// Picks the stream of a line: the stored one, or by the settings state. Called without a stored stream.
FILE* chooseLogStream() {
    switch (g_logFileSetting.load(std::memory_order_acquire)) {
    case LogFileSetting::NoSettings:
        // This line only: the first line after the settings exist chooses the stream.
        return stdout;
    case LogFileSetting::Disabled:
        g_logStream.store(stdout, std::memory_order_release);
        return stdout;
    case LogFileSetting::Enabled:
        break;
    }
    LogFileLockGuard guard;
    FILE* stream = g_logStream.load(std::memory_order_acquire);
    if (stream == nullptr) {
        // Always leaves a stream set.
        openLogFile();
        stream = g_logStream.load(std::memory_order_acquire);
    }
    return stream != nullptr ? stream : stdout;
}

} // namespace

void setLogFileSetting(LogFileSetting setting) {
    g_logFileSetting.store(setting, std::memory_order_release);
}

LogFileSetting getLogFileSetting() {
    return g_logFileSetting.load(std::memory_order_acquire);
}

void writeLog(int level, const char* format, va_list args) {
    if (LogHook hook = g_logHook.load(std::memory_order_acquire)) {
        va_list hookArgs;
        va_copy(hookArgs, args);
        bool keep = hook(level, format, hookArgs);
        va_end(hookArgs);
        if (!keep) {
            return;
        }
    }
    FILE* stream = g_logStream.load(std::memory_order_acquire);
    if (stream == nullptr) {
        stream = chooseLogStream();
    }
    std::vfprintf(stream, format, args);
    std::fflush(stream);
    logCheckStreamWrite(stream);
}

namespace {

bool logCallHook(LogHook hook, int level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const bool keep = hook(level, format, args);
    va_end(args);
    return keep;
}

} // namespace

void writeLogTextFromSignalHandler(const char* text, size_t length) {
    if (LogHook hook = g_logHook.load(std::memory_order_acquire)) {
        if (!logCallHook(hook, kLogPrint, "%.*s", static_cast<int>(length), text)) {
            return;
        }
    }
    // Every line is flushed as it is written, so the stream's buffer holds nothing to keep in order.
    FILE* stream = g_logStream.load(std::memory_order_acquire);
    const int file = stream != nullptr ? ::fileno_unlocked(stream) : STDOUT_FILENO;
    while (length > 0) {
        const ssize_t written = ::write(file, text, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        length -= static_cast<size_t>(written);
    }
}

#define VIREO_LOG_FORWARD(name, level)                                                                       \
    void name(const char* format, ...) {                                                                     \
        va_list args;                                                                                        \
        va_start(args, format);                                                                              \
        writeLog(level, format, args);                                                                       \
        va_end(args);                                                                                        \
    }
VIREO_LOG_FORWARD(logPrintf, kLogPrint)
VIREO_LOG_FORWARD(logInfoPrintf, kLogInfo)
VIREO_LOG_FORWARD(logWarningPrintf, kLogWarning)
VIREO_LOG_FORWARD(logAssertPrintf, kLogAssert)
VIREO_LOG_FORWARD(logErrorPrintf, kLogError)
#undef VIREO_LOG_FORWARD

void logMultilineText(const char* text, int maxLineLength) {
    if (text == nullptr) {
        return;
    }
    if (maxLineLength == -1) {
        maxLineLength = kDefaultMaxLineLength;
    }
    if (maxLineLength <= 0) {
        // A limit of 0 would cut empty pieces forever.
        char message[112];
        std::snprintf(message, sizeof(message),
                      "logMultilineText: the maximum line length %d is not positive", maxLineLength);
        VIREO_REPORT_ERROR(message);
        return;
    }
    auto isLineBreak = [](char c) { return c == '\r' || c == '\n'; };
    const char* p = text;
    while (isLineBreak(*p)) {
        ++p;
    }
    // Pieces up to the default limit are copied on the stack; only longer limits need the heap.
    char smallPiece[kDefaultMaxLineLength + 1];
    String largePiece;
    while (*p != '\0') {
        size_t run = std::strcspn(p, "\r\n");
        bool cut = run > static_cast<size_t>(maxLineLength);
        size_t pieceLength = cut ? static_cast<size_t>(maxLineLength) : run;
        const char* piece;
        if (pieceLength < sizeof(smallPiece)) {
            std::memcpy(smallPiece, p, pieceLength);
            smallPiece[pieceLength] = '\0';
            piece = smallPiece;
        } else {
            largePiece.assign(p, pieceLength);
            piece = largePiece.c_str();
        }
        logPrintf(kMultilinePieceFormat, piece);
        p += pieceLength;
        if (!cut) {
            while (isLineBreak(*p)) {
                ++p;
            }
        }
    }
}

void addLogListener(LogListener listener) {
    LogListenerList* list = g_listeners.load(std::memory_order_acquire);
    if (list == nullptr) {
        list = VIREO_NEW(LogListenerList, kMemLabelDefault, kMemLabelDefault);
        if (list == nullptr) {
            throw std::bad_alloc();
        }
        g_listeners.store(list, std::memory_order_release);
    }
    list->pushBack(listener);
}

void dispatchToLogListeners(int level, const char* format, ...) {
    LogListenerList* list = g_listeners.load(std::memory_order_acquire);
    if (list == nullptr) {
        return;
    }
    for (size_t i = 0; i < list->size(); ++i) {
        va_list args;
        va_start(args, format);
        (*list)[i](level, format, args);
        va_end(args);
    }
}

bool writeLogListenerFile(int, const char* format, va_list args) {
    if (FILE* stream = g_listenerFile.load(std::memory_order_acquire)) {
        std::vfprintf(stream, format, args);
        std::fflush(stream);
        logCheckStreamWrite(stream);
    }
    return true;
}

void addLogFileListener(FILE* stream) {
    g_listenerFile.store(stream, std::memory_order_release);
    addLogListener(writeLogListenerFile);
}

void addLogFileCopy(FILE* stream) {
    // The file listener writes into the one listener file; it is registered once, so the copy never
    // receives a line twice.
    bool registered = false;
    if (LogListenerList* list = g_listeners.load(std::memory_order_acquire)) {
        for (size_t i = 0; i < list->size(); ++i) {
            registered = registered || (*list)[i] == writeLogListenerFile;
        }
    }
    if (registered) {
        g_listenerFile.store(stream, std::memory_order_release);
    } else {
        addLogFileListener(stream);
    }
}

void removeAllLogListeners() {
    freeLogListeners();
    g_listenerFile.store(nullptr, std::memory_order_release);
}

String setLogFilePath(const String& path) {
    LogFileLockGuard guard;
    String& stored = logFilePathStorage();
    stored = path;
    if (!stored.empty()) {
        const char* override = std::getenv(kLogFileEnvironmentVariable);
        if (override != nullptr && override[0] != '\0') {
            stored = override;
        }
    }
    return stored;
}

String getLogFilePath() {
    LogFileLockGuard guard;
    return logFilePathStorage();
}

namespace {

// The log file for writing, a fresh one for every run: a regular file is emptied, never deleted and made
// again, since the path may name what the program did not make. What else the system lets the program
// open without waiting (a device such as /dev/null, a named pipe that someone reads) is written as it
// is; a folder, or a named pipe that nobody reads, fails (-1, errno saying why).
int logOpenFileForWriting(const char* path) {
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0644);
    if (fd == -1) {
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // Writes into a pipe wait for its reader as any writer's do.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1) {
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    }
    return fd;
}

} // namespace

void openLogFile() {
    LogFileLockGuard guard;
    const String& path = logFilePathStorage();
    if (path.empty()) {
        g_logStream.store(stdout, std::memory_order_release);
        return;
    }
    if (g_logFileStdout != nullptr) {
        // Already redirected: standard output writes into the file.
        g_logStream.store(stdout, std::memory_order_release);
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    g_savedStdout = ::dup(1);
    g_savedStderr = ::dup(2);
    bool ok = g_savedStdout != -1 && g_savedStderr != -1;
    // The file is opened as a descriptor and put under descriptors 1 and 2 instead of reopening the
    // standard streams with freopen: a failed freopen closes the standard stream for good, and a closed
    // standard output could not take the fallback lines. The standard streams keep their descriptors, so
    // they write into the file either way.
    int fd = -1;
    if (ok) {
        fd = logOpenFileForWriting(path.c_str());
        ok = fd != -1;
        if (!ok) {
            logTellFileFailure(path.c_str(), errno, "the log goes to standard output");
        }
    }
    if (ok) {
        ok = ::dup2(fd, 1) != -1;
    }
    if (ok) {
        g_logFileStdout = stdout;
        ok = ::dup2(fd, 2) != -1;
    }
    if (fd != -1) {
        ::close(fd);
    }
    if (ok) {
        g_logFileStderr = stderr;
        // Descriptor 2 becomes a duplicate of descriptor 1: one file position for both.
        ok = ::dup2(1, 2) != -1;
    }
    if (ok) {
        std::setvbuf(stdout, nullptr, _IONBF, 0);
        std::setvbuf(stderr, nullptr, _IONBF, 0);
        g_logFileOpen.store(true, std::memory_order_release);
        g_logStream.store(stdout, std::memory_order_release);
        return;
    }
    closeLogFile();
    g_logStream.store(stdout, std::memory_order_release);
}

void writeToOriginalStandardError(const char* text) {
    if (text == nullptr) {
        return;
    }
    LogFileLockGuard guard;
    const int fd = g_savedStderr != -1 ? g_savedStderr : 2;
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(fd, text, left);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        left -= static_cast<size_t>(written);
    }
}

void closeLogFile() {
    LogFileLockGuard guard;
    g_logStream.store(nullptr, std::memory_order_release);
    g_logFileOpen.store(false, std::memory_order_release);
    // The standard streams stay open (closing them would end standard output for the process); flushing
    // them and putting the saved descriptors back closes the file.
    if (g_logFileStdout != nullptr) {
        std::fflush(g_logFileStdout);
        g_logFileStdout = nullptr;
    }
    if (g_logFileStderr != nullptr) {
        std::fflush(g_logFileStderr);
        g_logFileStderr = nullptr;
    }
    if (g_savedStdout != -1) {
        ::dup2(g_savedStdout, 1);
        ::close(g_savedStdout);
        g_savedStdout = -1;
    }
    if (g_savedStderr != -1) {
        ::dup2(g_savedStderr, 2);
        ::close(g_savedStderr);
        g_savedStderr = -1;
    }
    logFilePathStorage().releaseBuffer();
}

DiagnosticLevel diagnosticLevelForFlags(DiagnosticFlags flags) {
    if (flags & kDiagnosticException) {
        return kDiagnosticLevelException;
    }
    if (flags & kDiagnosticErrorClass) {
        return kDiagnosticLevelError;
    }
    if (flags & kDiagnosticAssert) {
        return kDiagnosticLevelAssert;
    }
    if (flags & kDiagnosticWarningClass) {
        return kDiagnosticLevelWarning;
    }
    return kDiagnosticLevelLog;
}

LogLevel logLineLevelForFlags(DiagnosticFlags flags) {
    if (flags & kDiagnosticLogLineInfoClass) {
        return kLogInfo;
    }
    if (flags & kDiagnosticLogLineWarningClass) {
        return kLogWarning;
    }
    if (flags & kDiagnosticAssert) {
        return kLogAssert;
    }
    return kLogError;
}

void reportDiagnostic(const char* message, const char* detail, const char* file, int line,
                      DiagnosticFlags flags, int32_t instanceId, int32_t identifier) {
    // A report from inside the report path (a hook, a listener, an allocation failure of a hook's text)
    // would be dropped by emitDiagnostic anyway; stopping here also keeps the pre-report hook from
    // recursing into itself.
    if (t_reportReentrance != 0) {
        return;
    }
    DiagnosticPreReportHook hook = g_preReportHook.load(std::memory_order_acquire);
    if (hook == nullptr) {
        emitDiagnostic(message, "", "", detail, file, line, flags, instanceId, identifier);
        return;
    }
    String messageText(message != nullptr ? message : "");
    String stackText;
    String logText;
    String fileText(file != nullptr ? file : "");
    {
        ReportReentranceScope scope;
        hook(messageText, stackText, logText, detail, fileText, &line, flags, instanceId);
    }
    emitDiagnostic(messageText.c_str(), stackText.c_str(), logText.c_str(), detail, fileText.c_str(), line,
                   flags, instanceId, identifier);
}

uint64_t getErrorReportCount() {
    return g_errorReportCount.load(std::memory_order_relaxed);
}

void emitDiagnostic(const char* message, const char* stackText, const char* logText, const char* detail,
                    const char* file, int line, DiagnosticFlags flags, int32_t instanceId,
                    int32_t identifier) {
    DiagnosticLevel level = diagnosticLevelForFlags(flags);
    if (t_reportReentrance != 0) {
        return;
    }
    ReportReentranceScope scope;
    if (level != kDiagnosticLevelWarning && level != kDiagnosticLevelLog) {
        g_errorReportCount.fetch_add(1, std::memory_order_relaxed);
    }
    message = message != nullptr ? message : "";
    stackText = stackText != nullptr ? stackText : "";
    logText = logText != nullptr ? logText : "";
    file = file != nullptr ? logSourceRelativePath(file) : "";

    if (DiagnosticLogCallback callback = g_diagnosticLogCallback.load(std::memory_order_acquire)) {
        if (g_diagnosticLogCallbackAnyThread.load(std::memory_order_acquire) || isMainThread()) {
            callback(String(message), String(stackText), level);
        }
    }

    if (detail != nullptr) {
        dispatchToLogListeners(level, kListenerDetailFormat, message, detail);
    } else {
        dispatchToLogListeners(level, kListenerFormat, message);
    }

    // The log text is the message, the separator and the log text; it is formatted from those pieces.
    int lineLevel = logLineLevelForFlags(flags);
    static_assert(kReportTextSeparator != '\n', "the separator alone would make every log text multi-line");
    bool multiline = std::strchr(message, '\n') != nullptr || std::strchr(logText, '\n') != nullptr;
    if (file[0] == '\0') {
        if (detail != nullptr) {
            logAtLevel(lineLevel,
                       multiline ? kReportDetailLineFormatMultilineNoSource : kReportDetailLineFormatNoSource,
                       message, kReportTextSeparator, logText, detail);
        } else {
            // No separator before an empty log text: the line ends with the message.
            const char separator[2] = {logText[0] != '\0' ? kReportTextSeparator : '\0', '\0'};
            logAtLevel(lineLevel, kReportLineFormatNoSource, message, separator, logText);
        }
    } else if (detail != nullptr) {
        logAtLevel(lineLevel, multiline ? kReportDetailLineFormatMultiline : kReportDetailLineFormat, message,
                   kReportTextSeparator, logText, detail, file, line);
    } else {
        logAtLevel(lineLevel, multiline ? kReportLineFormatMultiline : kReportLineFormat, message,
                   kReportTextSeparator, logText, file, line);
    }

    if (DiagnosticPostReportHook hook = g_postReportHook.load(std::memory_order_acquire)) {
        String fullText(message);
        fullText.push_back(kReportTextSeparator);
        fullText.append(stackText);
        hook(fullText, detail, file, line, flags, instanceId, identifier);
    }
}

void setLogHook(LogHook hook) {
    g_logHook.store(hook, std::memory_order_release);
}

void setDiagnosticLogCallback(DiagnosticLogCallback callback, bool anyThread) {
    g_diagnosticLogCallbackAnyThread.store(anyThread, std::memory_order_release);
    g_diagnosticLogCallback.store(callback, std::memory_order_release);
}

void setDiagnosticPreReportHook(DiagnosticPreReportHook hook) {
    g_preReportHook.store(hook, std::memory_order_release);
}

void setDiagnosticPostReportHook(DiagnosticPostReportHook hook) {
    g_postReportHook.store(hook, std::memory_order_release);
}

void setScriptReloadHook(ScriptReloadHook hook) {
    g_scriptReloadHook.store(hook, std::memory_order_release);
}

void invokeScriptReloadHook(int32_t value) {
    if (ScriptReloadHook hook = g_scriptReloadHook.load(std::memory_order_acquire)) {
        hook(value);
    }
}

void resetLogState() {
    closeLogFile();
    g_logFileSetting.store(LogFileSetting::NoSettings, std::memory_order_release);
    g_logHook.store(nullptr, std::memory_order_release);
    g_listenerFile.store(nullptr, std::memory_order_release);
    g_diagnosticLogCallback.store(nullptr, std::memory_order_release);
    g_diagnosticLogCallbackAnyThread.store(false, std::memory_order_release);
    g_preReportHook.store(nullptr, std::memory_order_release);
    g_postReportHook.store(nullptr, std::memory_order_release);
    g_scriptReloadHook.store(nullptr, std::memory_order_release);
    freeLogListeners();
}

} // namespace vireo
