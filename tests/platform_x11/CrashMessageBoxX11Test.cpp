// The message box of a crash report that is not silent, on an Xvfb of its own: the crash probe's report is
// whole when the box appears, the crashed process waits while it is open, and once it is closed (Return,
// as a user would press it) the process ends with its own signal and the box's text is not on the log as
// well.

#include "host/HostTestSupport.h"
#include "platform/CrashReporter.h"
#include "support/CrashProbeRun.h"
#include "support/XvfbServer.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>

namespace vireo {

namespace {

constexpr char kCrashBoxCaption[] = "Vireo crash";

bool crashBoxIsTheBox(Display* display, Window window) {
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr) {
        return false;
    }
    const bool matches = std::string(name) == kCrashBoxCaption;
    XFree(name);
    return matches;
}

void crashBoxPressReturn(Display* display, Window window) {
    XEvent press{};
    press.xkey.type = KeyPress;
    press.xkey.display = display;
    press.xkey.window = window;
    press.xkey.root = DefaultRootWindow(display);
    press.xkey.keycode = XKeysymToKeycode(display, XK_Return);
    press.xkey.same_screen = True;
    XSendEvent(display, window, True, KeyPressMask, &press);
    XFlush(display);
}

} // namespace

TEST(CrashMessageBoxX11Test, TheBoxIsShownOnceTheReportIsWrittenAndTheProcessEndsWhenItIsClosed) {
    XvfbServer server;
    ASSERT_TRUE(server.start());
    Display* display = XOpenDisplay(server.name().c_str());
    ASSERT_NE(display, nullptr);
    // Every top-level window mapped on the display is told here.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    HostTestScratch scratch;
    const std::string base = scratch / "crashes";
    ASSERT_EQ(::mkdir(base.c_str(), 0755), 0);
    const std::string logPath = scratch / "probe.log";
    CrashProbeRun run = startCrashProbe("message-box", base, logPath, server.name());
    ASSERT_GT(run.pid, 0);

    bool boxShown = false;
    bool probeEnded = false;
    std::string reportWhenShown;
    while (!boxShown && !probeEnded) {
        pollfd watched[2] = {{ConnectionNumber(display), POLLIN, 0}, {run.endedFd, POLLIN, 0}};
        if (XPending(display) == 0) {
            const int ready = ::poll(watched, 2, kCrashProbeDeadlineMilliseconds);
            ASSERT_GT(ready, 0) << "neither a box nor the probe's end";
            probeEnded = (watched[1].revents & POLLIN) != 0;
        }
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && crashBoxIsTheBox(display, event.xmap.window)) {
                boxShown = true;
                const std::vector<std::string> folders = crashProbeFolders(base);
                reportWhenShown =
                    folders.size() == 1 ? readCrashProbeFile(folders[0] + "/" + kCrashReportFileName) : "";
                // The crashed process waits for the box.
                int status = 0;
                EXPECT_EQ(::waitpid(run.pid, &status, WNOHANG), 0);
                crashBoxPressReturn(display, event.xmap.window);
            }
        }
    }
    finishCrashProbe(run);
    XCloseDisplay(display);

    ASSERT_TRUE(boxShown) << run.output;
    EXPECT_NE(reportWhenShown.find("End of the report"), std::string::npos) << reportWhenShown;
    ASSERT_TRUE(run.finished) << "the crashed process did not end once the box was closed";
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    EXPECT_EQ(run.output.find(kCrashProbeUnsafeCallNote), std::string::npos) << run.output;
    const std::string log = readCrashProbeFile(logPath);
    EXPECT_EQ(log.find("The program crashed. A report of the crash was written"), std::string::npos)
        << "a box that was shown is not told on the log too";
}

} // namespace vireo
