// Start-up errors (collection, cutting, batch mode and the exit code), the crash filter's counting and its
// signal handling, the system error texts and the centring of windows.
#include "system/CrashFilter.h"
#include "system/CrashCallStack.h"

#include "core/log/Log.h"

#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "system/ShellState.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace vireo {

namespace {

std::string crashFilterTestReadFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Lines of a written call stack: one per frame, each starting with its address.
int crashFilterTestFrameLines(const std::string& text) {
    int lines = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("0x", 0) == 0) {
            ++lines;
        }
    }
    return lines;
}

// A frame line that names this file and a line of it.
constexpr char kCrashFilterTestSourceFrame[] = "CrashFilterTest.cpp(";

int g_crashFilterTestReports = 0;
bool crashFilterTestReport(const CrashContext& context) {
    ++g_crashFilterTestReports;
    return context.signalNumber == SIGSEGV;
}

} // namespace

class CrashFilterTestFixture : public testing::Test {
protected:
    void SetUp() override {
        clearStartupErrors();
        setBatchMode(false);
        resetCrashCount();
        setCrashReportFunction(nullptr);
        g_crashFilterTestReports = 0;
    }
    void TearDown() override {
        clearStartupErrors();
        setBatchMode(false);
        resetCrashCount();
        setCrashReportFunction(nullptr);
    }

    HostTestScratch m_scratch;
};

TEST_F(CrashFilterTestFixture, StartupErrorsAreLoggedAndJoinedWithTheSeparatorOnlyBetweenThem) {
    HostTestCapture capture;
    addStartupError("first %d", 1);
    EXPECT_EQ(std::string(getStartupErrors().c_str()), "first 1");
    addStartupError("second %s", "two");
    EXPECT_EQ(std::string(getStartupErrors().c_str()),
              std::string("first 1") + kStartupErrorSeparator + "second two");
    EXPECT_TRUE(capture.logged("Start-up error: first 1"));
    EXPECT_TRUE(capture.logged("Start-up error: second two"));
}

TEST_F(CrashFilterTestFixture, AStartupErrorLongerThanItsBufferIsCutTo2047Bytes) {
    HostTestCapture capture;
    const std::string longText(5000, 'x');
    addStartupError("%s", longText.c_str());
    EXPECT_EQ(getStartupErrors().size(), kStartupErrorMessageCapacity - 1);
}

TEST_F(CrashFilterTestFixture, ShowingTheErrorsEndsTheProcessWithCode1InBatchModeAndOtherwise) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Batch mode: no window; the heading and the errors reach standard error, also while the log file has
    // taken over descriptors 1 and 2.
    // The threadsafe death test runs the test again in its child, which must write where this process
    // reads: the path is this process's own and reaches the child through the environment, so that runs of
    // the test in other processes never share the file.
    const char* inheritedPath = std::getenv("VIREO_CRASH_FILTER_TEST_LOG");
    const std::string logPath = inheritedPath != nullptr ? std::string(inheritedPath)
                                                         : testing::TempDir() + "vireo_crash_filter_batch_" +
                                                               std::to_string(::getpid()) + ".log";
    HostTestEnvironment logVariable("VIREO_CRASH_FILTER_TEST_LOG", logPath.c_str());
    std::remove(logPath.c_str());
    EXPECT_EXIT(
        {
            setLogFilePath(String(logPath.c_str()));
            openLogFile();
            setBatchMode(true);
            addStartupError("first failure");
            addStartupError("second failure");
            showStartupErrorsAndExit("Heading of the batch run");
        },
        testing::ExitedWithCode(1), "Heading of the batch run\nfirst failure\n\nsecond failure\n");
    std::ifstream in(logPath);
    std::stringstream log;
    log << in.rdbuf();
    EXPECT_NE(log.str().find("Start-up error: first failure"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("Heading of the batch run\nfirst failure\n\nsecond failure"), std::string::npos)
        << log.str();
    std::remove(logPath.c_str());
    // Headless without batch mode: the heading and the text go to standard error, no window is tried.
    EXPECT_EXIT(
        {
            HostTestEnvironment display("DISPLAY", nullptr);
            g_shellState.headless = true;
            addStartupError("the data is missing");
            addStartupError("and more");
            showStartupErrorsAndExit("The game could not start");
        },
        testing::ExitedWithCode(1), "The game could not start(.|\n)*the data is missing(.|\n)*and more");
}

TEST_F(CrashFilterTestFixture, TheCrashPathRunsOnceThenLogsOneLineThenNothing) {
    // The filter's installation loads the unwinder; called directly, the crash path needs it loaded.
    prepareCrashCallStacks();
    setCrashReportFunction(crashFilterTestReport);
    const CrashContext context{SIGSEGV, nullptr, nullptr};
    int first = -1;
    int second = -1;
    int third = -1;
    {
        HostTestCapture capture;
        first = handleCrash(context, true);
        EXPECT_TRUE(capture.logged("Crash: signal 11"));
        EXPECT_TRUE(capture.logged("End of the call stack"));
        // Without a signal's context the walk starts at the caller: this test's own frame is named.
        EXPECT_TRUE(capture.logged(kCrashFilterTestSourceFrame))
            << "the call stack names the test's source line";
    }
    EXPECT_EQ(first, 1) << "the crash report wrote its report";
    EXPECT_EQ(g_crashFilterTestReports, 1);
    {
        HostTestCapture capture;
        second = handleCrash(context, true);
        EXPECT_TRUE(capture.logged("while the crash was being handled"));
    }
    {
        HostTestCapture capture;
        third = handleCrash(context, true);
        EXPECT_FALSE(capture.logged("crash"));
    }
    EXPECT_EQ(second, 0);
    EXPECT_EQ(third, 0);
    EXPECT_EQ(getCrashCount(), 2);
    EXPECT_EQ(g_crashFilterTestReports, 1) << "the report is asked once per process";
}

TEST_F(CrashFilterTestFixture, WithoutReportTheFilterAnswersZero) {
    setCrashReportFunction(crashFilterTestReport);
    HostTestCapture capture;
    const CrashContext context{SIGSEGV, nullptr, nullptr};
    EXPECT_EQ(handleCrash(context, false), 0);
    EXPECT_TRUE(capture.logged("Call stack of the crashed thread")) << "the trace is written all the same";
    EXPECT_EQ(g_crashFilterTestReports, 0);
}

TEST_F(CrashFilterTestFixture, AFatalSignalWritesTheCallStackToTheLogAndEndsTheProcessWithThatSignal) {
    // The child is forked: it writes where the parent then reads.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const int signalNumber : {SIGSEGV, SIGABRT, SIGFPE}) {
        SCOPED_TRACE(signalNumber);
        const std::string path = m_scratch / ("crash" + std::to_string(signalNumber) + ".log");
        EXPECT_EXIT(
            {
                const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                ::dup2(file, 1);
                installUnhandledExceptionFilter();
                installUnhandledExceptionFilter();
                // The handler runs on its own stack; the signal's default action ends the process.
                std::raise(signalNumber);
            },
            testing::KilledBySignal(signalNumber), "");
        const std::string log = crashFilterTestReadFile(path);
        EXPECT_NE(log.find("Crash: signal " + std::to_string(signalNumber)), std::string::npos) << log;
        EXPECT_NE(log.find("End of the call stack"), std::string::npos) << log;
        EXPECT_GE(crashFilterTestFrameLines(log), 3) << log;
        EXPECT_NE(log.find(kCrashFilterTestSourceFrame), std::string::npos) << log;
    }
}

TEST_F(CrashFilterTestFixture, SystemErrorCodesHaveTheirTextAndUnknownCodesTheFallbackWithTheNumber) {
    EXPECT_EQ(std::string(formatSystemErrorMessage(2).c_str()), "The system cannot find the file specified.");
    EXPECT_EQ(std::string(formatSystemErrorMessage(1407).c_str()), "Cannot find window class.");
    const String unknown = formatSystemErrorMessage(987654);
    EXPECT_NE(std::string(unknown.c_str()).find("987654"), std::string::npos);
    EXPECT_LT(unknown.size(), kSystemErrorFallbackCapacity);
}

TEST_F(CrashFilterTestFixture, AWindowIsCentredOnTheDesktopRoundingTowardZero) {
    HostTestEnvironment display("DISPLAY", nullptr);
    ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
    host::WindowClass windowClass{};
    windowClass.wndProc = host::defWindowProc;
    windowClass.lpszClassName = u"CrashFilterTestWindow";
    ASSERT_NE(host::registerClass(windowClass), 0);
    host::WindowRect desktop{};
    ASSERT_TRUE(host::getWindowRect(host::getDesktopWindow(), &desktop));
    const int32_t desktopWidth = desktop.right - desktop.left;
    const int32_t desktopHeight = desktop.bottom - desktop.top;
    struct Case {
        int32_t width;
        int32_t height;
    };
    // A window wider by one and taller by three than the desktop: -0.5 and -1.5 become 0 and -1.
    for (const Case c : {Case{200, 100}, Case{desktopWidth + 1, desktopHeight + 3}}) {
        host::WindowHandle window = host::createWindow(0, u"CrashFilterTestWindow", u"", 0, 5, 7, c.width,
                                                       c.height, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        centerWindowOnParent(window);
        host::WindowRect rect{};
        ASSERT_TRUE(host::getWindowRect(window, &rect));
        EXPECT_EQ(rect.left, desktop.left + (desktopWidth - c.width) / 2);
        EXPECT_EQ(rect.top, desktop.top + (desktopHeight - c.height) / 2);
        EXPECT_EQ(rect.right - rect.left, c.width) << "the size stays";
        host::destroyWindow(window);
    }
    host::closeWindowSystem();
}

} // namespace vireo
