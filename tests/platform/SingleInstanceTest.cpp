// The single-instance guard between two processes: the first holds the lock and answers through its main
// window; the second finds that window, restores it and hands it a text.

#include "platform/SingleInstance.h"
#include "core/memory/MemoryManager.h"
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "platform/MainWindow.h"
#include "system/ShellState.h"

#include <gtest/gtest.h>

#include <cstring>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vireo {

namespace {

// What the first instance saw of the copy-data message, written to the pipe for the test.
struct SingleInstanceTestReport {
    // Fixed storage, because the struct crosses the pipe as raw bytes; "hello" with its terminator
    // takes 6 of the 32.
    char text[32];
    uint8_t received;
    uint8_t iconicWhenReceived;
    uint8_t foregroundWhenReceived;
};

// Global because the input callback has no parameter for it; set in the child process before its
// message loop runs.
int g_singleInstanceReportFd = -1;

void singleInstanceTestInput(host::WindowHandle window, uint32_t message, host::WParam, host::LParam lParam) {
    if (message != host::WM_COPYDATA) {
        return;
    }
    const host::CopyDataStruct* copy = reinterpret_cast<const host::CopyDataStruct*>(lParam);
    SingleInstanceTestReport report{};
    // A text of more than 32 bytes is not copied: the report then goes out with an empty text but
    // still counts as received.
    if (copy != nullptr && copy->cbData <= sizeof(report.text) && copy->lpData != nullptr) {
        std::memcpy(report.text, copy->lpData, copy->cbData);
        // A text that fills all 32 bytes is cut to 31 and a terminator.
        report.text[sizeof(report.text) - 1] = '\0';
    }
    report.received = 1;
    // Sampled while the message is being handled, since the test is about what happened before the
    // text arrived; a later look could not tell the order.
    report.iconicWhenReceived = host::isIconic(window) ? 1 : 0;
    report.foregroundWhenReceived = host::getForegroundWindow() == window ? 1 : 0;
    // The 35 bytes are far below the size up to which POSIX keeps a pipe write whole, so the
    // parent can read the report in one call.
    ssize_t written = ::write(g_singleInstanceReportFd, &report, sizeof(report));
    (void)written;
    // Makes getMessage() return 0, which ends the child's loop and lets it exit with code 0.
    host::postQuitMessage(0);
}

// The first instance: takes the lock, makes its main window (minimised) when asked, tells the parent it
// is ready and runs its message loop until the hand-off arrives.
int singleInstanceFirstInstance(const char* name, bool withWindow, int readyFd, int reportFd) {
    // Opened after the fork, and the parent opens its own later, so the two processes share no
    // window system state.
    host::openWindowSystem(host::WindowSystemKind::Headless);
    SingleInstanceGuard* guard = VIREO_NEW(SingleInstanceGuard, kSingleInstanceGuardLabel, String(name));
    if (guard->isAnotherInstanceRunning()) {
        // The result becomes the child's exit code: 2 when the name is already taken, 3 when the
        // window class cannot be registered, 0 for a normal end.
        return 2;
    }
    keepSingleInstanceGuard(guard);
    g_singleInstanceReportFd = reportFd;
    char ready = 'r';
    if (!withWindow) {
        // Written once the lock has been asked for, so the parent cannot get to it first.
        ssize_t written = ::write(readyFd, &ready, 1);
        (void)written;
        ::pause(); // the parent ends this process
        return 0;
    }
    // A local is enough, because the message loop that uses it runs inside this same function.
    MainWindowServices services{};
    services.dispatchInputEvent = &singleInstanceTestInput;
    setMainWindowServices(&services);
    g_shellState.playerActive = true;
    if (registerMainWindowClass(kMainWindowClassName, &mainWindowProc, kMainWindowClassStyle) == 0) {
        return 3;
    }
    createMainWindow();
    // Minimised so that the restore can be seen: iconic when the second instance finds it, no
    // longer iconic when the text arrives.
    host::showWindow(g_shellState.mainWindow, host::SW_MINIMIZE);
    // Sent after the window exists and is minimised; any earlier and the parent could search for
    // it too soon.
    ssize_t written = ::write(readyFd, &ready, 1);
    (void)written;
    host::Message message;
    while (host::getMessage(&message, 0, 0, 0) > 0) {
        host::translateMessage(message);
        host::dispatchMessage(message);
    }
    return 0;
}

} // namespace

class SingleInstanceTestFixture : public testing::Test {
protected:
    void SetUp() override {
        // Set before the fork, so the child inherits it and both processes use the same runtime
        // folder.
        m_runtime.emplace("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        // With no display named, the lock name ends in "Default", which the first test checks.
        m_display.emplace("DISPLAY", nullptr);
        ASSERT_EQ(::pipe(m_ready), 0);
        ASSERT_EQ(::pipe(m_report), 0);
    }
    void TearDown() override {
        // Zero means no child or one already waited for, whose id may since belong to another
        // process. Minus one, from a failed fork, must not reach kill() either, where it would
        // address every process it may signal.
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
        for (int fd : {m_ready[0], m_ready[1], m_report[0], m_report[1]}) {
            ::close(fd);
        }
        keepSingleInstanceGuard(nullptr);
        host::closeWindowSystem();
    }

    // Starts the first instance and waits until it is ready.
    void startFirstInstance(const char* name, bool withWindow) {
        m_child = ::fork();
        // The child leaves through _exit, so the test runner and the fixture's destructors do not
        // run a second time in the copy.
        if (m_child == 0) {
            ::_exit(singleInstanceFirstInstance(name, withWindow, m_ready[1], m_report[1]));
        }
        // The limit of 10 seconds is needed: the parent holds the write end open too, so a child
        // that died early would never show up as end of file and a plain read would block.
        pollfd entry{m_ready[0], POLLIN, 0};
        ASSERT_EQ(::poll(&entry, 1, 10000), 1) << "the first instance did not start";
        char ready = 0;
        ASSERT_EQ(::read(m_ready[0], &ready, 1), 1);
    }
    // Blocks until the child ends, so it suits the child with a window, which quits after the
    // text; the one without a window pauses until it is killed. A child ended by a signal gives
    // -1.
    int waitForFirstInstance() {
        int status = 0;
        ::waitpid(m_child, &status, 0);
        // Tells TearDown that there is nothing left to kill.
        m_child = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_runtime;
    std::optional<HostTestEnvironment> m_display;
    int m_ready[2] = {-1, -1};
    int m_report[2] = {-1, -1};
    pid_t m_child = 0;
};

TEST_F(SingleInstanceTestFixture, SecondStartFindsRestoresAndMessagesTheFirst) {
    startFirstInstance("vireo-game-1", true);
    ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
    SingleInstanceGuard guard{String("vireo-game-1")};
    EXPECT_NE(guard.identifyMessage, 0u);
    // Has to be asked before the window search, which finds nothing on a guard that has not tried
    // the lock.
    EXPECT_TRUE(guard.isAnotherInstanceRunning());
    EXPECT_NE(guard.lock, 0u) << "the lock is kept even when the name was taken";
    EXPECT_STREQ(guard.lockName.c_str(), "vireo-game-1-VireoInstanceLockDefault") << "per desktop";
    ASSERT_TRUE(guard.findOtherInstanceWindow());
    EXPECT_NE(guard.otherWindow, 0u);
    EXPECT_TRUE(host::isIconic(guard.otherWindow));
    guard.activateOtherInstance(String("hello"));

    pollfd entry{m_report[0], POLLIN, 0};
    ASSERT_EQ(::poll(&entry, 1, 10000), 1);
    SingleInstanceTestReport report{};
    ASSERT_EQ(::read(m_report[0], &report, sizeof(report)), static_cast<ssize_t>(sizeof(report)));
    EXPECT_EQ(report.received, 1);
    EXPECT_STREQ(report.text, "hello") << "the text arrives with its terminator";
    EXPECT_EQ(report.iconicWhenReceived, 0) << "restored before the text arrives";
    EXPECT_EQ(report.foregroundWhenReceived, 1) << "and brought to the front";
    EXPECT_EQ(waitForFirstInstance(), 0);
}

TEST_F(SingleInstanceTestFixture, FirstInstanceWithoutWindowCountsAsRunningButIsNotFound) {
    startFirstInstance("vireo-game-2", false);
    ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
    SingleInstanceGuard guard{String("vireo-game-2")};
    // Running is decided by the lock and found by the window, so the two answers can differ.
    EXPECT_TRUE(guard.isAnotherInstanceRunning());
    EXPECT_FALSE(guard.findOtherInstanceWindow());
    EXPECT_EQ(guard.otherWindow, 0u);
}

TEST_F(SingleInstanceTestFixture, OtherNamesAndOtherDesktopsAreNotRunning) {
    startFirstInstance("vireo-game-3", false);
    ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
    SingleInstanceGuard otherName{String("vireo-game-4")};
    EXPECT_FALSE(otherName.isAnotherInstanceRunning());
    EXPECT_FALSE(otherName.findOtherInstanceWindow()) << "nothing to look for";
    {
        // The display is part of the lock name, so the same game name gives a different lock
        // inside this block.
        HostTestEnvironment display("DISPLAY", ":55");
        SingleInstanceGuard otherDesktop{String("vireo-game-3")};
        EXPECT_FALSE(otherDesktop.isAnotherInstanceRunning()) << "another desktop, another lock";
    }
    // Shows that the first instance still holds its lock, so the refusals above came from the
    // differing name and display, not from a child that had ended.
    SingleInstanceGuard same{String("vireo-game-3")};
    EXPECT_TRUE(same.isAnotherInstanceRunning());
}

TEST_F(SingleInstanceTestFixture, IdentificationIsAnsweredOnlyForItsOwnMessage) {
    ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
    SingleInstanceGuard guard{String("vireo-game-5")};
    ASSERT_NE(guard.identifyMessage, 0u);
    // The answer is the message's own number, which is not zero, so it can be told from the 0
    // given for other messages.
    EXPECT_EQ(guard.answerIdentifyMessage(guard.identifyMessage, 0, 0), guard.identifyMessage);
    for (uint32_t message : {host::WM_NULL, host::WM_PAINT, host::WM_COPYDATA, guard.identifyMessage + 1}) {
        EXPECT_EQ(guard.answerIdentifyMessage(message, 0, 0), 0u);
    }
    EXPECT_FALSE(guard.findOtherInstanceWindow()) << "not before the lock was asked";
}

} // namespace vireo
