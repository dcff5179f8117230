/*
 * Sends reports and log lines through the log code and compares what arrives at each exit:
 * listeners, the log hook, the hooks before and after a report, the diagnostic callback, stdout
 * and the log file. The listener and the hook copy what they receive into one global capture,
 * which the fixture renews around every case, so a case reads just what its own calls produced.
 * The log state belongs to the whole process: the fixture resets it before adding its listener,
 * and a case that lends the log a stream resets it again before closing that stream. While the
 * hook answers false, lines end in the capture instead of being written.
 */
#include "core/log/Log.h"
#include "core/containers/String.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Thread.h"
#include "host/HostTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace vireo;

namespace {

// Holds the finished text, since the format arguments a listener or hook is given are usable only
// during its call.
struct LogTestLine {
    int level;
    std::string text;
};

// What the test listener and the test hook saw.
struct LogTestCapture {
    // False outside a case, so the listener records nothing before SetUp is done or after
    // TearDown.
    bool active = false;
    std::vector<LogTestLine> listenerLines;
    std::vector<LogTestLine> hookLines;
    // Handed back by the hook as its result; with false a line goes no further than the hook.
    bool hookKeepsLines = false;
    // When set, the listener raises a report of its own (which must be dropped).
    bool listenerReportsAgain = false;
};
LogTestCapture g_logTestCapture;

// Cuts text at 4095 characters plus the terminator; the longest line the cases expect, 2000
// characters and a newline, fits. Formatting uses up args, so a caller can do this once per call.
std::string logTestFormat(const char* format, va_list args) {
    char buffer[4096];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    return buffer;
}

bool logTestListener(int level, const char* format, va_list args) {
    if (!g_logTestCapture.active) {
        return true;
    }
    g_logTestCapture.listenerLines.push_back({level, logTestFormat(format, args)});
    // The outer line is already stored here. The flag stays set during the inner report, so if
    // that one reached the listeners, this function would call itself without end.
    if (g_logTestCapture.listenerReportsAgain) {
        reportDiagnostic("inner report", nullptr, "inner.cpp", 1, kDiagnosticError, 0, 0);
    }
    return true;
}

bool logTestHook(int level, const char* format, va_list args) {
    g_logTestCapture.hookLines.push_back({level, logTestFormat(format, args)});
    return g_logTestCapture.hookKeepsLines;
}

// Reads in binary, so line endings are compared exactly as written. A file that cannot be opened
// gives an empty string just as an empty file does; logTestFileExists tells the two apart.
std::string logTestReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool logTestFileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Sends descriptor 1 into a file for the lifetime of the object.
class LogTestStdoutCapture {
public:
    // Works on the descriptor and not on the stream, so it catches output however it reaches
    // descriptor 1. The flush comes first, or text printed earlier and still buffered would end up
    // in the capture file.
    explicit LogTestStdoutCapture(std::string file) : path(std::move(file)) {
        std::fflush(stdout);
        saved = ::dup(1);
        // Opens by the member because the parameter has been moved from. Truncating lets the cases
        // use the name stdout.txt again and again, each capture starting empty.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(fd, 1);
        ::close(fd);
    }
    // Puts stdout back even when an assertion leaves the case early; after an explicit finish() it
    // merely reads the file again.
    ~LogTestStdoutCapture() { finish(); }
    std::string finish() {
        if (saved != -1) {
            // Flushed while descriptor 1 still leads to the file; after the switch back, the
            // buffered text would go to the real stdout and be absent from the result.
            std::fflush(stdout);
            ::dup2(saved, 1);
            ::close(saved);
            // Marks the restoring as done. A second pass would otherwise copy from a closed
            // number, which the process may by then have given to another file.
            saved = -1;
        }
        return logTestReadFile(path);
    }

private:
    std::string path;
    int saved = -1;
};

} // namespace

// Every case starts and ends with the log state of process start, plus the capturing listener, and has a
// scratch folder of its own that is removed after it (a folder named by the process id alone could hold a
// log file of an earlier run whose process had the same id).
class LogCoreTest : public testing::Test {
protected:
    void SetUp() override {
        // The reset drops listeners and hooks, so the listener has to be added after it. The
        // variable is removed because it would replace the path a case hands to setLogFilePath.
        resetLogState();
        ::unsetenv("VIREO_LOG_FILE");
        addLogListener(logTestListener);
        g_logTestCapture = LogTestCapture();
        g_logTestCapture.active = true;
        scratch = m_scratch.path();
    }
    void TearDown() override {
        // Takes out the case's hooks and listeners before the capture they write to is renewed.
        resetLogState();
        ::unsetenv("VIREO_LOG_FILE");
        g_logTestCapture = LogTestCapture();
    }
    // As a member it is destroyed after TearDown, so the log state is reset before the folder
    // goes.
    HostTestScratch m_scratch;
    std::string scratch;
};

namespace {

// One flag value with the level listeners are given and the level the log line carries.
struct LogLevelCase {
    DiagnosticFlags flags;
    int listenerLevel;
    int lineLevel;
};

} // namespace

TEST_F(LogCoreTest, ListenerLevelAndLogLineLevelAreClassifiedIndependently) {
    const LogLevelCase cases[] = {
        {0x1, 0, 0},    {0x2, 1, 1},    {0x4, 3, 3},    {0x200, 2, 2},   {0x20000, 4, 0},  {0x20104, 4, 3},
        {0x804, 0, 3},  {0x1000, 2, 0}, {0x8011, 0, 0}, {0x40001, 0, 0}, {0x44, 0, 3},     {0x4400, 3, 3},
        {0x4200, 2, 2}, {0x4100, 0, 0}, {0x80, 2, 2},   {0x0, 3, 0},     {0x100000, 0, 0}, {0x202, 1, 2},
    };
    setLogHook(logTestHook);
    for (const LogLevelCase& c : cases) {
        // Emptied for each row, so the size checks below prove that one report makes exactly one
        // listener call and one line.
        g_logTestCapture.listenerLines.clear();
        g_logTestCapture.hookLines.clear();
        reportDiagnostic("classified", nullptr, "file.cpp", 7, c.flags, 0, 0);
        ASSERT_EQ(g_logTestCapture.listenerLines.size(), 1u) << std::hex << c.flags;
        ASSERT_EQ(g_logTestCapture.hookLines.size(), 1u) << std::hex << c.flags;
        EXPECT_EQ(g_logTestCapture.listenerLines[0].level, c.listenerLevel) << std::hex << c.flags;
        EXPECT_EQ(g_logTestCapture.hookLines[0].level, c.lineLevel) << std::hex << c.flags;
    }
}

// The error count follows the listener level: error, assert and exception reports count, warnings and
// logs do not, and neither does a report dropped as re-entrant.
TEST_F(LogCoreTest, ErrorReportsOfEveryErrorLevelAreCountedAndOthersAreNot) {
    setLogHook(logTestHook);
    // The last row has no named constant; the classification case above shows it at listener level
    // 3, so it must leave the count alone.
    const std::pair<DiagnosticFlags, uint64_t> cases[] = {
        {kDiagnosticError, 1},   {kDiagnosticAssert, 1}, {kDiagnosticException, 1},
        {kDiagnosticWarning, 0}, {kDiagnosticLog, 0},    {0x4400, 0},
    };
    for (const auto& [flags, counted] : cases) {
        // Taken as a difference, so reports made earlier in the process do not matter.
        const uint64_t before = getErrorReportCount();
        reportDiagnostic("counted", nullptr, "file.cpp", 7, flags, 0, 0);
        EXPECT_EQ(getErrorReportCount() - before, counted) << std::hex << flags;
    }
    // Switched on only after the table, where an inner report would have blurred what each row
    // counts.
    g_logTestCapture.listenerReportsAgain = true;
    const uint64_t before = getErrorReportCount();
    reportDiagnostic("outer report", nullptr, "outer.cpp", 1, kDiagnosticError, 0, 0);
    EXPECT_EQ(getErrorReportCount() - before, 1u) << "the inner report is dropped, not counted";
}

TEST_F(LogCoreTest, ListenersGetTheRawMessageAndDetailAndTheLineNamesFileAndLine) {
    setLogHook(logTestHook);
    // Writes through its references and pointer, so its file and line take the place of native.cpp
    // and 14 in the log line.
    auto preHook = [](const String&, String& stack, String& logText, const char*, String& file, int* line,
                      DiagnosticFlags, int32_t) {
        stack = "stack text";
        logText = "first\nsecond";
        file = "script.cs";
        *line = 99;
    };
    reportDiagnostic("plain", nullptr, "plain.cpp", 12, kDiagnosticError, 0, 0);
    reportDiagnostic("with detail", "the detail", "detail.cpp", 13, kDiagnosticWarning, 0, 0);
    // Installed after two reports, which therefore show the form without a hook: message, detail
    // in brackets, then position.
    setDiagnosticPreReportHook(preHook);
    reportDiagnostic("hooked", nullptr, "native.cpp", 14, kDiagnosticLog, 0, 0);

    ASSERT_EQ(g_logTestCapture.listenerLines.size(), 3u);
    EXPECT_EQ(g_logTestCapture.listenerLines[0].text, "plain\n");
    EXPECT_EQ(g_logTestCapture.listenerLines[1].text, "with detail\nthe detail\n");
    EXPECT_EQ(g_logTestCapture.listenerLines[2].text, "hooked\n");
    ASSERT_EQ(g_logTestCapture.hookLines.size(), 3u);
    EXPECT_EQ(g_logTestCapture.hookLines[0].text, "plain (plain.cpp:12)\n");
    EXPECT_EQ(g_logTestCapture.hookLines[1].text, "with detail [the detail] (detail.cpp:13)\n");
    // The hook's log text stands between message and position and is closed with a newline, which
    // puts the position on a line of its own. The stack text appears neither here nor at the
    // listener.
    EXPECT_EQ(g_logTestCapture.hookLines[2].text, "hooked first\nsecond\n(script.cs:99)\n");
}

namespace {

// A report's file as given and the position its log line shows: a path names the source tree from its last
// top folder on, whatever folder the tree was built in; no file, no position.
struct LogSourceCase {
    // Null and empty mean the same: the line ends without a position.
    const char* file;
    const char* detail;
    const char* line;
};

// The last top folder in the path decides. /build/src/games/vireo/src/core/log/Log.cpp has src
// twice and is cut at the second, and /x/src/clone/tests/core/LogTest.cpp is cut at tests because
// that comes after src. A path with no top folder, such as Script.cs, stays whole. The 7 in each
// expected line is the line number the case passes.
constexpr LogSourceCase kLogSourceCases[] = {
    {"/home/someone/vireo/src/physics/MemoryStream.cpp", nullptr, "m (src/physics/MemoryStream.cpp:7)\n"},
    {"/build/src/games/vireo/src/core/log/Log.cpp", nullptr, "m (src/core/log/Log.cpp:7)\n"},
    {"/x/src/clone/tests/core/LogTest.cpp", nullptr, "m (tests/core/LogTest.cpp:7)\n"},
    {"/x/tools/builder/SampleText.cpp", "d", "m [d] (tools/builder/SampleText.cpp:7)\n"},
    {"../../src/world/Transform.cpp", nullptr, "m (src/world/Transform.cpp:7)\n"},
    {"src/world/Transform.cpp", nullptr, "m (src/world/Transform.cpp:7)\n"},
    {"Script.cs", nullptr, "m (Script.cs:7)\n"},
    {"", nullptr, "m\n"},
    {"", "d", "m [d]\n"},
    {nullptr, nullptr, "m\n"},
};

} // namespace

TEST_F(LogCoreTest, ALogLineNamesTheSourceFromTheTreesTopFolderAndNoPositionForNoFile) {
    setLogHook(logTestHook);
    for (const LogSourceCase& row : kLogSourceCases) {
        g_logTestCapture.hookLines.clear();
        reportDiagnostic("m", row.detail, row.file, 7, kDiagnosticLog, 0, 0);
        // A null character pointer must not be streamed, so the failure text puts a word in its
        // place.
        ASSERT_EQ(g_logTestCapture.hookLines.size(), 1u) << (row.file != nullptr ? row.file : "null");
        EXPECT_EQ(g_logTestCapture.hookLines[0].text, row.line) << (row.file != nullptr ? row.file : "null");
    }
}

TEST_F(LogCoreTest, PostReportHookGetsMessageJoinedToStackText) {
    // Static because the hooks below capture nothing and need somewhere to leave what they saw.
    static std::string s_fullText;
    static std::string s_file;
    static int s_line = 0;
    static int32_t s_instanceId = 0;
    static int32_t s_identifier = 0;
    setLogHook(logTestHook);
    setDiagnosticPreReportHook([](const String&, String& stack, String&, const char*, String&, int*,
                                  DiagnosticFlags, int32_t) { stack = "at Script.Update()"; });
    setDiagnosticPostReportHook([](const String& full, const char*, const char* file, int line,
                                   DiagnosticFlags, int32_t instanceId, int32_t identifier) {
        s_fullText = full.c_str();
        s_file = file;
        s_line = line;
        s_instanceId = instanceId;
        s_identifier = identifier;
    });
    reportDiagnostic("Boom", nullptr, "boom.cpp", 5, kDiagnosticError, 1234, 77);
    // Message and stack text are joined with one space. File and line arrive as reported, since
    // this hook before the report changes only the stack.
    EXPECT_EQ(s_fullText, "Boom at Script.Update()");
    EXPECT_EQ(s_file, "boom.cpp");
    EXPECT_EQ(s_line, 5);
    EXPECT_EQ(s_instanceId, 1234);
    EXPECT_EQ(s_identifier, 77);
}

namespace {

struct LogTestMacroReport {
    std::string detail;
    std::string file;
    int line;
    DiagnosticFlags flags;
    int32_t instanceId;
};
std::vector<LogTestMacroReport> g_logTestMacroReports;

void logTestRecordMacroReport(const String&, const char* detail, const char* file, int line,
                              DiagnosticFlags flags, int32_t instanceId, int32_t) {
    // A null detail is stored as a visible word: a std::string cannot be built from null, and an
    // empty string would look like a detail that was given but empty.
    g_logTestMacroReports.push_back({detail != nullptr ? detail : "(none)", file, line, flags, instanceId});
}

} // namespace

TEST_F(LogCoreTest, ReportMacrosNameTheCallersFileAndLineWithTheirFlagsInstanceAndDetail) {
    g_logTestMacroReports.clear();
    setLogHook(logTestHook);
    setDiagnosticPostReportHook(logTestRecordMacroReport);
    // The four macro calls must stay on the four lines directly below, in this order, with nothing
    // put between them: the expected numbers are first, first + 1, first + 2 and first + 3.
    const int first = __LINE__ + 1;
    VIREO_REPORT_ERROR("error");
    VIREO_REPORT_WARNING("warning");
    VIREO_REPORT("log", kDiagnosticLog, 42);
    VIREO_REPORT_DETAIL("detailed", "the detail", kDiagnosticError, -7);

    // This file, named from the source tree's top folder on.
    const std::string self = __FILE__;
    // Searches from the end, as the folder the tree was built in may contain the same names. If
    // this source is moved or renamed, the search finds nothing and substr throws, so the text has
    // to change with it.
    const std::string file = self.substr(self.rfind("tests/core/LogTest.cpp"));
    const LogTestMacroReport expected[] = {
        {"(none)", file, first, kDiagnosticError, 0},
        {"(none)", file, first + 1, kDiagnosticWarning, 0},
        {"(none)", file, first + 2, kDiagnosticLog, 42},
        {"the detail", file, first + 3, kDiagnosticError, -7},
    };
    // Stops the case on a different count, since the loop indexes the recorded reports by the
    // expected ones.
    ASSERT_EQ(g_logTestMacroReports.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(g_logTestMacroReports[i].detail, expected[i].detail) << i;
        EXPECT_EQ(g_logTestMacroReports[i].file, expected[i].file) << i;
        EXPECT_EQ(g_logTestMacroReports[i].line, expected[i].line) << i;
        EXPECT_EQ(g_logTestMacroReports[i].flags, expected[i].flags) << i;
        EXPECT_EQ(g_logTestMacroReports[i].instanceId, expected[i].instanceId) << i;
    }
}

TEST_F(LogCoreTest, ReportRaisedWhileReportingOnTheSameThreadIsDropped) {
    setLogHook(logTestHook);
    g_logTestCapture.listenerReportsAgain = true;
    reportDiagnostic("outer report", nullptr, "outer.cpp", 1, kDiagnosticError, 0, 0);
    // A dropped report leaves no trace at either exit, so one entry in each list is the outer
    // report alone.
    ASSERT_EQ(g_logTestCapture.listenerLines.size(), 1u);
    EXPECT_EQ(g_logTestCapture.listenerLines[0].text, "outer report\n");
    ASSERT_EQ(g_logTestCapture.hookLines.size(), 1u);
    EXPECT_NE(g_logTestCapture.hookLines[0].text.find("outer report"), std::string::npos);

    // The flag is cleared afterwards: the next report is emitted again.
    g_logTestCapture.listenerReportsAgain = false;
    reportDiagnostic("next report", nullptr, "next.cpp", 2, kDiagnosticError, 0, 0);
    // Nothing was cleared in between: one entry from the outer report and one from this one.
    EXPECT_EQ(g_logTestCapture.listenerLines.size(), 2u);
    EXPECT_EQ(g_logTestCapture.hookLines.size(), 2u);
}

TEST_F(LogCoreTest, ReportRaisedByThePreReportHookIsDroppedInsteadOfRecursing) {
    static int s_hookCalls = 0;
    // Set again here because a static keeps its value when the tests are repeated in one process.
    s_hookCalls = 0;
    setLogHook(logTestHook);
    setDiagnosticPreReportHook(
        [](const String&, String&, String&, const char*, String&, int*, DiagnosticFlags, int32_t) {
            ++s_hookCalls;
            // Raised on every call without a condition, so only the dropping keeps the hook from
            // calling itself until the stack runs out.
            reportDiagnostic("from the hook", nullptr, "hook.cpp", 1, kDiagnosticError, 0, 0);
        });
    reportDiagnostic("outer", nullptr, "outer.cpp", 1, kDiagnosticError, 0, 0);
    EXPECT_EQ(s_hookCalls, 1);
    ASSERT_EQ(g_logTestCapture.listenerLines.size(), 1u);
    EXPECT_EQ(g_logTestCapture.listenerLines[0].text, "outer\n");
}

TEST_F(LogCoreTest, ReportWithoutHooksAllocatesNothing) {
    resetLogState(); // no listener, no hooks: the plain path
    // Not logTestHook, which builds strings and grows a vector and so could add allocations of its
    // own to the measurement. Answering false keeps the lines out of the output.
    setLogHook([](int, const char*, va_list) { return false; });
    // Read directly before the report and the printed line and compared directly after them, so a
    // difference can come only from those two calls.
    uint64_t before = MemoryManager::threadAllocationCallCount();
    reportDiagnostic("a report whose file name is longer than fifteen characters", "detail",
                     "/a/rather/long/path/to/some/source/File.cpp", 10, kDiagnosticError, 0, 0);
    logPrintf("a line %d\n", 1);
    EXPECT_EQ(MemoryManager::threadAllocationCallCount(), before);
}

TEST_F(LogCoreTest, LogHookReturningFalseSwallowsTheLineButListenersStillRun) {
    static int s_postHookCalls = 0;
    s_postHookCalls = 0;
    setLogHook(logTestHook);
    setDiagnosticPostReportHook([](const String&, const char*, const char*, int, DiagnosticFlags, int32_t,
                                   int32_t) { ++s_postHookCalls; });
    g_logTestCapture.hookKeepsLines = false;
    LogTestStdoutCapture capture(scratch + "/stdout.txt");
    reportDiagnostic("swallowed", nullptr, "hook.cpp", 3, kDiagnosticError, 0, 0);
    logPrintf("also swallowed\n");
    // Ends the redirection before the checks, so a failure message reaches the real stdout and not
    // the capture file.
    std::string out = capture.finish();
    EXPECT_EQ(out, "");
    ASSERT_EQ(g_logTestCapture.listenerLines.size(), 1u);
    EXPECT_EQ(g_logTestCapture.listenerLines[0].text, "swallowed\n");
    // Two lines for one listener call: logPrintf passes the hook but is no report, so listeners do
    // not see it.
    EXPECT_EQ(g_logTestCapture.hookLines.size(), 2u);
    EXPECT_EQ(s_postHookCalls, 1);
}

TEST_F(LogCoreTest, LinesBeforeSettingsGoToStdoutAndTheFirstLineAfterOpensTheFile) {
    std::string path = scratch + "/vireo.log";
    // Naming a path opens nothing yet; the early line below goes to stdout although the path is
    // known.
    String effective = setLogFilePath(String(path.c_str()));
    std::string early;
    bool existedEarly = true;
    {
        LogTestStdoutCapture capture(scratch + "/stdout.txt");
        logPrintf("early line\n");
        // Checked between the early line and the setting, the one moment that shows the early line
        // did not create the file.
        existedEarly = logTestFileExists(path);
        early = capture.finish();
    }
    setLogFileSetting(LogFileSetting::Enabled);
    logPrintf("first line %d\n", 1);
    // Once the file is open, stdout and stderr lead into it as well, so direct writes to either
    // are expected there in the order they were made.
    std::fprintf(stderr, "from stderr\n");
    std::printf("from stdout\n");
    String pathWhileOpen = getLogFilePath();
    // Closed before any check runs, as failure messages would otherwise go into the log file, and
    // before the file is read back. Closing also forgets the path, so the path is fetched once on
    // each side of it.
    closeLogFile();
    String pathAfterClose = getLogFilePath();

    EXPECT_EQ(std::string(effective.c_str()), path);
    EXPECT_EQ(early, "early line\n");
    EXPECT_FALSE(existedEarly);
    EXPECT_EQ(logTestReadFile(path), "first line 1\nfrom stderr\nfrom stdout\n");
    EXPECT_EQ(std::string(pathWhileOpen.c_str()), path);
    EXPECT_TRUE(pathAfterClose.empty());
}

TEST_F(LogCoreTest, LogFileSettingOffOrEmptyPathWritesToStdout) {
    for (LogFileSetting setting : {LogFileSetting::Disabled, LogFileSetting::Enabled}) {
        // The second round must not start with a file or path left by the first.
        closeLogFile();
        setLogFileSetting(setting);
        std::string path = scratch + "/unused.log";
        // Each round lacks one of the two conditions for a file: Disabled gets a usable path,
        // Enabled gets an empty one.
        setLogFilePath(setting == LogFileSetting::Enabled ? String() : String(path.c_str()));
        LogTestStdoutCapture capture(scratch + "/stdout.txt");
        logPrintf("to stdout\n");
        std::string out = capture.finish();
        EXPECT_EQ(out, "to stdout\n");
        EXPECT_FALSE(logTestFileExists(path));
    }
}

TEST_F(LogCoreTest, LogFileThatCannotBeOpenedFallsBackToStdoutAndForgetsThePath) {
    // The parent folders do not exist, and the log does not create them, so opening fails on the
    // first line.
    setLogFilePath(String((scratch + "/no/such/folder/vireo.log").c_str()));
    setLogFileSetting(LogFileSetting::Enabled);
    LogTestStdoutCapture capture(scratch + "/stdout.txt");
    logPrintf("still visible\n");
    std::string out = capture.finish();
    EXPECT_EQ(out, "still visible\n");
    EXPECT_TRUE(getLogFilePath().empty());
}

TEST_F(LogCoreTest, EnvironmentVariableReplacesOnlyANonEmptyPath) {
    std::string overridePath = scratch + "/override.log";
    ::setenv("VIREO_LOG_FILE", overridePath.c_str(), 1);
    // The variable wins only when both it and the given path are non-empty: an empty path stays
    // empty with the variable set, and an empty variable leaves given.log as it is. No line is
    // logged here, so none of these files is opened.
    EXPECT_EQ(std::string(setLogFilePath(String("given.log")).c_str()), overridePath);
    EXPECT_TRUE(setLogFilePath(String()).empty());
    ::setenv("VIREO_LOG_FILE", "", 1);
    EXPECT_EQ(std::string(setLogFilePath(String("given.log")).c_str()), "given.log");
}

TEST_F(LogCoreTest, MultilineTextIsLoggedInPiecesCutAtTheMaximumLength) {
    struct MultilineCase {
        std::string text;
        int maxLength;
        std::vector<std::string> pieces;
    };
    // A maximum of -1 stands for the default of 1023, so 2500 characters become 1023, 1023 and
    // 454. That is a default and not a ceiling: 3000 characters with a maximum of 2000 become 2000
    // and 1000. Line breaks of either kind end a piece, blank lines yield none, and a line of
    // exactly the maximum length is not followed by an empty piece.
    const std::vector<MultilineCase> cases = {
        {"a\r\n\r\nb", -1, {"a", "b"}},
        {std::string(2500, 'x'), -1, {std::string(1023, 'x'), std::string(1023, 'x'), std::string(454, 'x')}},
        {"\n\r\nlead\n", -1, {"lead"}},
        {"abcdefg\nhi", 3, {"abc", "def", "g", "hi"}},
        {"abc\ndef", 3, {"abc", "def"}},
        {"", -1, {}},
        {"\r\n\r\n", -1, {}},
        {std::string(3000, 'y'), 2000, {std::string(2000, 'y'), std::string(1000, 'y')}},
    };
    setLogHook(logTestHook);
    for (const MultilineCase& c : cases) {
        g_logTestCapture.hookLines.clear();
        logMultilineText(c.text.c_str(), c.maxLength);
        std::vector<std::string> pieces;
        for (const LogTestLine& line : g_logTestCapture.hookLines) {
            EXPECT_EQ(line.level, kLogPrint);
            // Has to stop the case here, because back() on an empty string is undefined.
            ASSERT_FALSE(line.text.empty());
            EXPECT_EQ(line.text.back(), '\n');
            // Takes off the newline that ends each logged piece, so the expected pieces can be
            // written without it.
            pieces.push_back(line.text.substr(0, line.text.size() - 1));
        }
        EXPECT_EQ(pieces, c.pieces) << "text of " << c.text.size() << " characters";
    }
}

TEST_F(LogCoreTest, MultilineTextWithAnInvalidMaximumIsReportedNotLogged) {
    setLogHook(logTestHook);
    logMultilineText("text", 0);
    // The single line is the error about the maximum. It reaches the listener too, which a plain
    // log line would not, so it was raised as a report.
    ASSERT_EQ(g_logTestCapture.hookLines.size(), 1u);
    EXPECT_EQ(g_logTestCapture.hookLines[0].level, kLogError);
    EXPECT_EQ(g_logTestCapture.listenerLines.size(), 1u);
}

namespace {
// Keeps the last call's values and the number of calls; a level of -1 means no call has come yet.
struct LogTestCallbackRecord {
    int calls = 0;
    std::string message;
    std::string stack;
    int level = -1;
};
LogTestCallbackRecord g_logTestCallbackRecord;

void logTestDiagnosticCallback(const String& message, const String& stack, DiagnosticLevel level) {
    ++g_logTestCallbackRecord.calls;
    g_logTestCallbackRecord.message = message.c_str();
    g_logTestCallbackRecord.stack = stack.c_str();
    g_logTestCallbackRecord.level = level;
}

// Thread entry point, so that the report is raised away from the main thread.
uint32_t logTestWorkerReport(void*) {
    reportDiagnostic("from worker", nullptr, "worker.cpp", 1, kDiagnosticWarning, 0, 0);
    return 0;
}
} // namespace

TEST_F(LogCoreTest, DiagnosticCallbackRunsForWorkerReportsOnlyWithTheAnyThreadFlag) {
    setLogHook(logTestHook);
    for (bool anyThread : {false, true}) {
        g_logTestCallbackRecord = LogTestCallbackRecord();
        setDiagnosticLogCallback(logTestDiagnosticCallback, anyThread);
        Thread worker;
        worker.run(logTestWorkerReport, nullptr, 0, -1);
        // The callback may write the record from the worker without a lock, so the record is read
        // only after the thread has ended.
        worker.waitForExit(false);
        EXPECT_EQ(g_logTestCallbackRecord.calls, anyThread ? 1 : 0) << "anyThread " << anyThread;
    }
    // The main thread always reaches it.
    g_logTestCallbackRecord = LogTestCallbackRecord();
    setDiagnosticLogCallback(logTestDiagnosticCallback, false);
    reportDiagnostic("script exception", nullptr, "main.cpp", 2, 0x20104, 0, 0);
    EXPECT_EQ(g_logTestCallbackRecord.calls, 1);
    EXPECT_EQ(g_logTestCallbackRecord.message, "script exception");
    // Empty because no hook before the report is installed to supply a stack.
    EXPECT_EQ(g_logTestCallbackRecord.stack, "");
    EXPECT_EQ(g_logTestCallbackRecord.level, kDiagnosticLevelException);
    // The worker's reports still reached the listeners.
    int workerLines = 0;
    for (const LogTestLine& line : g_logTestCapture.listenerLines) {
        workerLines += line.text == "from worker\n";
    }
    // One from each round: the flag limits the callback alone, not the listeners.
    EXPECT_EQ(workerLines, 2);
}

TEST_F(LogCoreTest, FileListenerWritesEveryReportIntoItsStream) {
    FILE* stream = std::tmpfile();
    ASSERT_NE(stream, nullptr);
    setLogHook(logTestHook);
    addLogFileListener(stream);
    reportDiagnostic("to the listener file", "and its detail", "listener.cpp", 4, kDiagnosticError, 0, 0);
    // Besides going back to the start, this is the repositioning the C library requires between
    // writing and reading on one stream.
    std::rewind(stream);
    char buffer[256] = {};
    size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, stream);
    EXPECT_EQ(std::string(buffer, n), "to the listener file\nand its detail\n");
    // Must come before the close: the file listener still holds the stream, and the reset in
    // TearDown would be too late.
    resetLogState();
    std::fclose(stream);
}

TEST_F(LogCoreTest, TheLogCopyGetsEveryReportOnceAndRemovingTheListenersStopsEveryOne) {
    FILE* first = std::tmpfile();
    FILE* second = std::tmpfile();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    setLogHook(logTestHook);
    addLogFileCopy(first);
    reportDiagnostic("into the first copy", nullptr, "copy.cpp", 1, kDiagnosticError, 0, 0);
    // A second copy moves the copy to its stream; the listener is not registered twice.
    addLogFileCopy(second);
    reportDiagnostic("into the second copy", nullptr, "copy.cpp", 2, kDiagnosticError, 0, 0);
    // Counts the test listener's calls, one per report; that each copy got its text once is
    // checked on the streams at the end.
    EXPECT_EQ(g_logTestCapture.listenerLines.size(), 2u);

    // After the shutdown's removal no listener runs, and new ones can be registered again.
    removeAllLogListeners();
    reportDiagnostic("after the removal", nullptr, "copy.cpp", 3, kDiagnosticError, 0, 0);
    EXPECT_EQ(g_logTestCapture.listenerLines.size(), 2u);
    // Brings back only the test listener. The copy stays off, so the last report must not appear
    // in the second stream.
    addLogListener(logTestListener);
    reportDiagnostic("a listener again", nullptr, "copy.cpp", 4, kDiagnosticError, 0, 0);
    EXPECT_EQ(g_logTestCapture.listenerLines.size(), 3u);

    // Reads a stream from its start; used after all reports, so the exact comparison also shows
    // that nothing was added after the removal.
    const auto contents = [](FILE* stream) {
        std::rewind(stream);
        char buffer[256] = {};
        const size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, stream);
        return std::string(buffer, n);
    };
    EXPECT_EQ(contents(first), "into the first copy\n");
    EXPECT_EQ(contents(second), "into the second copy\n");
    resetLogState();
    std::fclose(first);
    std::fclose(second);
}

TEST_F(LogCoreTest, ScriptReloadHookGetsTheValueWhenInstalled) {
    static int32_t s_value = 0;
    // With no hook installed the call does nothing.
    invokeScriptReloadHook(5);
    EXPECT_EQ(s_value, 0);
    setScriptReloadHook([](int32_t value) { s_value = value; });
    invokeScriptReloadHook(42);
    EXPECT_EQ(s_value, 42);
}
