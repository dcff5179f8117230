// The window system's X11 back end against a real X server: each test starts Xvfb on a free display,
// opens real windows, sends them synthetic X events from a second connection and checks the messages the
// window procedures receive. The error dialog and the main window run there too, and a made cursor is
// read back from the server as the pointer over the window shows it.

#include "core/cmdline/CommandLine.h"
#include "core/threads/Thread.h"
#include "host/Cursors.h"
#include "host/ErrorDialog.h"
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "platform/MainWindow.h"
#include "support/XvfbServer.h"
#include "system/ShellState.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace vireo {

namespace {

// Real windows are driven by synthetic X events, and the window procedure records each message it
// gets in a global log that the tests search. Most tests call makeWindow first, which sets the X
// window that sendAndReceive targets; that helper clears the log, sends one event over m_peer and
// pumps messages through waitFor until the expected one is logged. Pumping and logging happen on
// the test's own thread, so the log needs no lock. The main window test records service calls
// instead, the dialog test runs the dialog on a second thread, and the cursor test polls the
// server's pointer image.
struct X11TestMessage {
    host::WindowHandle window;
    uint32_t message;
    host::WParam wParam;
    host::LParam lParam;
};

// Global because the window procedure is a plain function with no access to the fixture. It is
// cleared in SetUp and again before each event that sendAndReceive sends, so a search sees only
// what came since.
std::vector<X11TestMessage> g_x11TestLog;

// The message is logged before it is handled, so even one whose default handling destroys the
// window can be found afterwards.
host::LResult x11TestProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                          host::LParam lParam) {
    g_x11TestLog.push_back({window, message, wParam, lParam});
    switch (message) {
    case host::WM_GETMINMAXINFO:
        // This minimum is what the size hints test expects to read back from the X server as 128 x
        // 128.
        reinterpret_cast<host::MinMaxInfo*>(lParam)->ptMinTrackSize = host::WindowPoint{128, 128};
        return 0;
    case host::WM_DESTROY:
        // The quit message posted here is what waitFor turns into m_quit, so a test can tell that
        // the window was really destroyed.
        host::postQuitMessage(0);
        return 0;
    default:
        return host::defWindowProc(window, message, wParam, lParam);
    }
}

// Xlib's default handler ends the process on a protocol error. With this one, a request on a
// window that is gone simply fails, which the close test relies on.
int x11TestIgnoreErrors(Display*, XErrorEvent*) {
    return 0;
}

} // namespace

class X11WindowTestFixture : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_server.start()) << "Xvfb could not be started";
        m_displayVariable.emplace("DISPLAY", m_server.name().c_str());
        m_runtime.emplace("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::X11));
        EXPECT_EQ(host::getWindowSystemKind(), host::WindowSystemKind::X11);
        // The test's own connection, which plays the user and the window manager.
        m_peer = XOpenDisplay(m_server.name().c_str());
        ASSERT_NE(m_peer, nullptr);
        // The handler is one per process, not per connection, so it also covers the host's own X
        // connection until TearDown restores the old one.
        m_previousHandler = XSetErrorHandler(&x11TestIgnoreErrors);
        g_x11TestLog.clear();
    }
    void TearDown() override {
        // Both connections are closed while the server still runs; stopping it first would break
        // them under Xlib.
        host::closeWindowSystem();
        if (m_peer != nullptr) {
            XCloseDisplay(m_peer);
        }
        // If SetUp stopped early the saved pointer is still null, and Xlib takes null as a request
        // for its default handler.
        XSetErrorHandler(m_previousHandler);
        m_server.stop();
    }

    // Registers the logging procedure, creates a 320 x 240 window at (30, 40) and pumps until it
    // has been activated. The default style asks for double-click messages, which the mouse test
    // needs.
    host::WindowHandle makeWindow(uint32_t classStyle = host::CS_DBLCLKS) {
        host::WindowClass windowClass{};
        windowClass.style = classStyle;
        windowClass.wndProc = &x11TestProc;
        windowClass.lpszClassName = u"X11TestClass";
        EXPECT_NE(host::registerClass(windowClass), 0);
        host::WindowHandle window = host::createWindow(0, u"X11TestClass", u"Vireo X11 \u00e9t\u00e9",
                                                       host::WS_OVERLAPPEDWINDOW | host::WS_VISIBLE, 30, 40,
                                                       320, 240, 0, 0, 0, nullptr);
        EXPECT_NE(window, 0u);
        // sendAndReceive and the hand-built events address the window by this X id, so it must be
        // set before any event is sent.
        m_native = host::getNativeWindow(window);
        EXPECT_NE(m_native, 0u);
        // Mapped, exposed and focused.
        EXPECT_TRUE(waitFor([&] { return seen(window, host::WM_ACTIVATE); }));
        return window;
    }

    // Retrieves and dispatches messages (translating keys) until the condition holds or the time passes.
    bool waitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds limit = std::chrono::milliseconds(3000)) {
        // Each round empties the message queue and only then tests the condition, so the condition
        // sees the effect of everything already delivered. With a limit of zero the loop is never
        // entered and the result is false.
        auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            host::Message message;
            while (host::peekMessage(&message, 0, 0, 0, host::PM_REMOVE)) {
                if (message.message == host::WM_QUIT) {
                    m_quit = true;
                    // Leaves only the inner loop: the condition is still tested in this round,
                    // which lets a test wait for m_quit itself.
                    break;
                }
                // Translation is what produces character messages from key messages; without it
                // the WM_CHAR check could not pass.
                host::translateMessage(message);
                host::dispatchMessage(message);
            }
            if (condition()) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    // Looks back only as far as the last clearing of the log, so after sendAndReceive it speaks of
    // that one event's messages.
    bool seen(host::WindowHandle window, uint32_t message) {
        for (const X11TestMessage& entry : g_x11TestLog) {
            if (entry.window == window && entry.message == message) {
                return true;
            }
        }
        return false;
    }
    // The first message of the kind that arrives after the event is sent.
    X11TestMessage sendAndReceive(XEvent event, uint32_t message) {
        // Without this a message left from an earlier event, such as a first WM_KEYDOWN, would be
        // taken for the answer to this one.
        g_x11TestLog.clear();
        event.xany.display = m_peer;
        event.xany.window = m_native;
        // With an empty event mask the server delivers the event to the client that created the
        // window, whatever events that client selected.
        XSendEvent(m_peer, m_native, False, 0, &event);
        // Xlib buffers requests, and waitFor makes none on this connection, so the event could
        // otherwise stay unsent until the time is up.
        XFlush(m_peer);
        // Stays all zero when nothing arrives. The failure is reported without ending the test, so
        // callers then compare against zeros.
        X11TestMessage found{0, 0, 0, 0};
        bool arrived = waitFor([&] {
            for (const X11TestMessage& entry : g_x11TestLog) {
                if (entry.message == message) {
                    found = entry;
                    return true;
                }
            }
            return false;
        });
        EXPECT_TRUE(arrived) << "message 0x" << std::hex << message << " did not arrive";
        return found;
    }
    // The keycode is looked up in the server's own keymap, so tests name keys by symbol. Display
    // and window stay unset here; sendAndReceive or the caller fills them in.
    XEvent keyEvent(int type, KeySym symbol, unsigned int state) {
        XEvent event{};
        event.xkey.type = type;
        event.xkey.root = DefaultRootWindow(m_peer);
        event.xkey.keycode = XKeysymToKeycode(m_peer, symbol);
        event.xkey.state = state;
        event.xkey.same_screen = True;
        event.xkey.time = 1000;
        return event;
    }
    // The state holds the buttons and modifiers from before the event, as X defines it, so a first
    // press passes 0 and its release passes Button1Mask.
    XEvent buttonEvent(int type, unsigned int button, int x, int y, unsigned int state, Time time) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.root = DefaultRootWindow(m_peer);
        event.xbutton.button = button;
        event.xbutton.x = x;
        event.xbutton.y = y;
        // The root position assumes the window's origin at (30, 40), where makeWindow puts it: a
        // point (50, 60) in the window becomes (80, 100) on the screen.
        event.xbutton.x_root = x + 30;
        event.xbutton.y_root = y + 40;
        event.xbutton.state = state;
        event.xbutton.same_screen = True;
        event.xbutton.time = time;
        return event;
    }
    XEvent focusEvent(int type) {
        XEvent event{};
        event.xfocus.type = type;
        // Normal mode marks a real change of focus, as opposed to one caused by a keyboard grab.
        event.xfocus.mode = NotifyNormal;
        event.xfocus.detail = NotifyNonlinear;
        return event;
    }

    XvfbServer m_server;
    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_displayVariable;
    std::optional<HostTestEnvironment> m_runtime;
    Display* m_peer = nullptr;
    int (*m_previousHandler)(Display*, XErrorEvent*) = nullptr;
    unsigned long m_native = 0;
    // Set by waitFor when it retrieves WM_QUIT and never reset; each test gets a new fixture and
    // so starts with false.
    bool m_quit = false;
};

TEST_F(X11WindowTestFixture, WindowIsARealXWindowWithTitleCloseProtocolAndMinimumSize) {
    host::WindowHandle window = makeWindow();
    EXPECT_EQ(host::getForegroundWindow(), window) << "shown and focused";
    EXPECT_TRUE(seen(window, host::WM_PAINT)) << "exposure asks for a paint";
    Window native = static_cast<Window>(m_native);

    Atom netWmName = XInternAtom(m_peer, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(m_peer, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // The length is counted in 32-bit units, so 256 allows up to 1024 bytes of title.
    ASSERT_EQ(XGetWindowProperty(m_peer, native, netWmName, 0, 256, False, utf8, &type, &format, &count,
                                 &after, &data),
              Success);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), count), "Vireo X11 \xc3\xa9t\xc3\xa9");
    XFree(data);

    Atom* protocols = nullptr;
    int protocolCount = 0;
    ASSERT_NE(XGetWMProtocols(m_peer, native, &protocols, &protocolCount), 0);
    Atom deleteWindow = XInternAtom(m_peer, "WM_DELETE_WINDOW", False);
    EXPECT_TRUE(protocolCount >= 1 && protocols[0] == deleteWindow);
    XFree(protocols);

    XSizeHints hints{};
    long supplied = 0;
    ASSERT_NE(XGetWMNormalHints(m_peer, native, &hints, &supplied), 0);
    EXPECT_NE(hints.flags & PMinSize, 0) << "the window manager keeps the window at 128 x 128 or more";
    EXPECT_EQ(hints.min_width, 128);
    EXPECT_EQ(hints.min_height, 128);

    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(m_peer, native, &attributes), 0);
    EXPECT_EQ(attributes.width, 320);
    EXPECT_EQ(attributes.map_state, IsViewable);
    // SWP_NOMOVE makes the two zeros for the position irrelevant. The new size is above the 128 x
    // 128 minimum, so it should be taken unchanged.
    host::setWindowPos(window, host::HWND_TOP, 0, 0, 500, 260, host::SWP_NOMOVE | host::SWP_NOZORDER);
    XSync(m_peer, False);
    ASSERT_NE(XGetWindowAttributes(m_peer, native, &attributes), 0);
    EXPECT_EQ(attributes.width, 500);
    EXPECT_EQ(attributes.height, 260);
}

// The steps share one keyboard state: a key pressed in one step stays down for the next until a
// release is sent, so their order matters.
TEST_F(X11WindowTestFixture, KeysBecomeKeyMessagesWithTheirBitsAndCharacters) {
    host::WindowHandle window = makeWindow();
    X11TestMessage down = sendAndReceive(keyEvent(KeyPress, XK_a, 0), host::WM_KEYDOWN);
    EXPECT_EQ(down.window, window);
    EXPECT_EQ(down.wParam, static_cast<host::WParam>('A'));
    // The low word is the repeat count and bits 16 to 23 hold the scan code: 0x1E << 16 | 1 gives
    // 0x001E0001.
    EXPECT_EQ(static_cast<uint32_t>(down.lParam), 0x001E0001u) << "repeat 1, scan code 0x1E";
    X11TestMessage character = sendAndReceive(keyEvent(KeyPress, XK_b, ShiftMask), host::WM_CHAR);
    EXPECT_EQ(character.wParam, static_cast<host::WParam>('B'))
        << "the character as the server's keymap gives it";
    X11TestMessage up = sendAndReceive(keyEvent(KeyRelease, XK_a, 0), host::WM_KEYUP);
    // The same value as for the press with bits 30 and 31 added: 0xC0000000 | 0x001E0001.
    EXPECT_EQ(static_cast<uint32_t>(up.lParam), 0xC01E0001u) << "released: previous state and transition set";

    X11TestMessage altEnter = sendAndReceive(keyEvent(KeyPress, XK_Return, Mod1Mask), host::WM_SYSKEYDOWN);
    EXPECT_EQ(altEnter.wParam, host::VK_RETURN);
    // The context bit is set because Alt is down, and the previous bit is clear because this is
    // the first press of Return.
    EXPECT_EQ(static_cast<uint32_t>(altEnter.lParam) & (host::kKeyContextBit | host::kKeyPreviousBit),
              host::kKeyContextBit);
    // No release of Return was sent in between, so an identical event must now count as a repeat.
    X11TestMessage repeat = sendAndReceive(keyEvent(KeyPress, XK_Return, Mod1Mask), host::WM_SYSKEYDOWN);
    EXPECT_NE(static_cast<uint32_t>(repeat.lParam) & host::kKeyPreviousBit, 0u) << "held down: a repeat";
    X11TestMessage arrow = sendAndReceive(keyEvent(KeyPress, XK_Left, 0), host::WM_KEYDOWN);
    EXPECT_EQ(arrow.wParam, host::VK_LEFT);
    EXPECT_NE(static_cast<uint32_t>(arrow.lParam) & host::kKeyExtendedBit, 0u);
    // The log was cleared before the arrow's event, so the characters of the earlier keys don't
    // disturb this check.
    EXPECT_FALSE(seen(window, host::WM_CHAR)) << "an arrow has no character";
}

TEST_F(X11WindowTestFixture, MouseEventsBecomeMouseMessages) {
    host::WindowHandle window = makeWindow();
    X11TestMessage press =
        sendAndReceive(buttonEvent(ButtonPress, Button1, 10, 20, 0, 5000), host::WM_LBUTTONDOWN);
    EXPECT_EQ(press.window, window);
    EXPECT_EQ(press.wParam, host::MK_LBUTTON) << "the buttons held after the press";
    EXPECT_EQ(press.lParam, host::makeLParam(10, 20));
    // A second press of the same button 200 ms later and one pixel away is expected as a double
    // click, which arrives in place of a second WM_LBUTTONDOWN.
    X11TestMessage twice =
        sendAndReceive(buttonEvent(ButtonPress, Button1, 11, 21, Button1Mask, 5200), host::WM_LBUTTONDBLCLK);
    EXPECT_EQ(twice.lParam, host::makeLParam(11, 21));
    X11TestMessage release =
        sendAndReceive(buttonEvent(ButtonRelease, Button1, 11, 21, Button1Mask, 5300), host::WM_LBUTTONUP);
    // The event's state still names button 1, as X reports the state before the release, but the
    // message must show the buttons left afterwards: none.
    EXPECT_EQ(release.wParam, 0u);
    X11TestMessage late =
        sendAndReceive(buttonEvent(ButtonPress, Button3, 11, 21, 0, 9000), host::WM_RBUTTONDOWN);
    EXPECT_EQ(late.wParam, host::MK_RBUTTON);
    // X has no wheel events of its own: button 5 stands for one notch down, hence the negative
    // delta.
    X11TestMessage wheel =
        sendAndReceive(buttonEvent(ButtonPress, Button5, 50, 60, ControlMask, 9100), host::WM_MOUSEWHEEL);
    EXPECT_EQ(host::getWheelDeltaWParam(wheel.wParam), -host::WHEEL_DELTA);
    EXPECT_EQ(host::loWord(wheel.wParam), host::MK_CONTROL);
    EXPECT_EQ(wheel.lParam, host::makeLParam(80, 100)) << "wheel positions are in the screen";
    // Its release is never sent, and the motion check below depends on that.
    X11TestMessage side = sendAndReceive(buttonEvent(ButtonPress, 8, 5, 5, 0, 9200), host::WM_XBUTTONDOWN);
    EXPECT_EQ(host::hiWord(side.wParam), host::XBUTTON1);

    XEvent motion{};
    motion.xmotion.type = MotionNotify;
    motion.xmotion.x = 30;
    motion.xmotion.y = 40;
    // Only Shift is given, since X state masks cover buttons 1 to 5. The MK_XBUTTON1 expected
    // below must therefore come from the host remembering the earlier press.
    motion.xmotion.state = ShiftMask;
    motion.xmotion.same_screen = True;
    X11TestMessage move = sendAndReceive(motion, host::WM_MOUSEMOVE);
    EXPECT_EQ(move.wParam, host::MK_SHIFT | host::MK_XBUTTON1) << "the extra button is still held";
    EXPECT_EQ(move.lParam, host::makeLParam(30, 40));
}

TEST_F(X11WindowTestFixture, FocusConfigureExposeAndCloseReachTheProcedure) {
    host::WindowHandle window = makeWindow();
    X11TestMessage lost = sendAndReceive(focusEvent(FocusOut), host::WM_ACTIVATE);
    EXPECT_EQ(host::loWord(lost.wParam), host::WA_INACTIVE);
    EXPECT_EQ(host::getForegroundWindow(), 0u);
    X11TestMessage regained = sendAndReceive(focusEvent(FocusIn), host::WM_ACTIVATE);
    EXPECT_EQ(host::loWord(regained.wParam), host::WA_ACTIVE);
    EXPECT_EQ(host::getForegroundWindow(), window);

    XEvent configure{};
    configure.xconfigure.type = ConfigureNotify;
    // A ConfigureNotify names its window twice: sendAndReceive fills in the event window, while
    // the window that was configured has to be set here.
    configure.xconfigure.event = m_native;
    configure.xconfigure.window = m_native;
    configure.xconfigure.x = 30;
    configure.xconfigure.y = 40;
    configure.xconfigure.width = 400;
    configure.xconfigure.height = 300;
    X11TestMessage size = sendAndReceive(configure, host::WM_SIZE);
    EXPECT_EQ(size.wParam, host::SIZE_RESTORED);
    EXPECT_EQ(size.lParam, host::makeLParam(400, 300));
    host::WindowRect client{};
    host::getClientRect(window, &client);
    EXPECT_EQ(client.right, 400);

    XEvent expose{};
    // The count field stays 0, which in X means that no further Expose events follow for this
    // exposure.
    expose.xexpose.type = Expose;
    expose.xexpose.width = 10;
    expose.xexpose.height = 10;
    sendAndReceive(expose, host::WM_PAINT);

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.message_type = XInternAtom(m_peer, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    // A window manager's close request is a WM_PROTOCOLS message of 32-bit items whose first item
    // is the WM_DELETE_WINDOW atom.
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(m_peer, "WM_DELETE_WINDOW", False));
    close.xclient.data.l[1] = CurrentTime;
    sendAndReceive(close, host::WM_CLOSE);
    // WM_CLOSE goes to the default procedure, which destroys the window; WM_DESTROY then posts the
    // quit message that sets m_quit.
    EXPECT_TRUE(waitFor([&] { return m_quit; })) << "the default procedure destroyed the window";
    EXPECT_FALSE(host::isWindow(window));
    XWindowAttributes attributes{};
    XSync(m_peer, False);
    // The request fails with a protocol error that the fixture's handler swallows, so the call
    // returns 0 instead of ending the process.
    EXPECT_EQ(XGetWindowAttributes(m_peer, static_cast<Window>(m_native), &attributes), 0)
        << "the X window is gone";
}

namespace {

// Records the service calls in order, so one comparison checks both which calls came and how
// often.
std::vector<std::string> g_x11MainWindowCalls;

} // namespace

TEST_F(X11WindowTestFixture, MainWindowClosesThroughTheQuitProtocolAndTogglesFullScreen) {
    static const char* const kArguments[] = {"vireo"};
    parseCommandLine(1, kArguments);
    MainWindowServices services{};
    services.requestQuitFromWindow = [](bool) {
        g_x11MainWindowCalls.emplace_back("quit");
        return true;
    };
    services.setFullScreen = [](bool on) { g_x11MainWindowCalls.emplace_back(on ? "full 1" : "full 0"); };
    setMainWindowServices(&services);
    g_shellState = ShellState{};
    g_x11MainWindowCalls.clear();
    ASSERT_NE(registerMainWindowClass(kMainWindowClassName, &mainWindowProc, kMainWindowClassStyle), 0);
    createMainWindow();
    host::WindowHandle window = g_shellState.mainWindow;
    ASSERT_NE(window, 0u);
    // This test doesn't use makeWindow, so it has to set the target of its events itself.
    m_native = host::getNativeWindow(window);
    host::showWindow(window, host::SW_SHOWNORMAL);
    g_shellState.playerActive = true;
    EXPECT_TRUE(waitFor([&] { return g_shellState.windowFocused; })) << "focus arrives through the X server";

    // Two presses with no release between them look like a key held down. The second is a repeat
    // and must not toggle full screen back, which would add "full 0" to the record.
    for (int i = 0; i < 2; ++i) {
        XEvent event = keyEvent(KeyPress, XK_Return, Mod1Mask);
        event.xany.display = m_peer;
        event.xany.window = m_native;
        XSendEvent(m_peer, m_native, False, 0, &event);
    }
    XFlush(m_peer);
    // The condition never holds, so messages are pumped for the full 300 ms. Proving that a second
    // toggle does not come needs a fixed wait, and the result is ignored on purpose.
    waitFor([] { return false; }, std::chrono::milliseconds(300)); // everything that arrives meanwhile
    EXPECT_EQ(g_x11MainWindowCalls, std::vector<std::string>{"full 1"}) << "once for a held Alt+Enter";

    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.display = m_peer;
    close.xclient.window = m_native;
    close.xclient.message_type = XInternAtom(m_peer, "WM_PROTOCOLS", False);
    close.xclient.format = 32;
    close.xclient.data.l[0] = static_cast<long>(XInternAtom(m_peer, "WM_DELETE_WINDOW", False));
    XSendEvent(m_peer, m_native, False, 0, &close);
    XFlush(m_peer);
    EXPECT_TRUE(waitFor([&] { return m_quit; }));
    // The earlier entry is still there, as the record is not cleared in between: closing must add
    // exactly one "quit".
    EXPECT_EQ(g_x11MainWindowCalls, (std::vector<std::string>{"full 1", "quit"}));
    EXPECT_EQ(g_shellState.mainWindow, 0u);
    EXPECT_TRUE(g_shellState.quitAccepted);
    // The services, command line and shell state are global, so they are put back to empty for the
    // tests that follow.
    setMainWindowServices(nullptr);
    parseCommandLine(0, nullptr);
    g_shellState = ShellState{};
}

namespace {

// Passed between the test and the dialog's thread, hence atomic. It stays -1 until the dialog
// returns, which lets the test see that the call is still blocking.
struct X11DialogRun {
    std::atomic<int> result{-1};
};

// The top-level window with this name, or 0.
Window x11TestFindWindow(Display* display, const char* name) {
    // Only direct children of the root are searched, which is enough where no window manager puts
    // windows into frames. The query writes the root back into the same variable.
    Window root = DefaultRootWindow(display);
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(display, root, &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            char* title = nullptr;
            if (XFetchName(display, children[i], &title) != 0 && title != nullptr) {
                if (std::string(title) == name) {
                    found = children[i];
                }
                // Freed for each child whether its name matched or not; the loop then ends by its
                // condition, so the child list below is freed as well.
                XFree(title);
            }
        }
        if (children != nullptr) {
            XFree(children);
        }
    }
    return found;
}

} // namespace

TEST_F(X11WindowTestFixture, ErrorDialogShowsItsTextAndReturnsWhenClosed) {
    // Return and Escape must both close the dialog with the same result, so each gets a dialog and
    // a thread of its own.
    for (KeySym closer : {XK_Return, XK_Escape}) {
        X11DialogRun run;
        Thread thread;
        // The dialog blocks its caller until it is closed, so it needs its own thread while this
        // one plays the user.
        thread.run(
            [](void* data) -> uint32_t {
                static_cast<X11DialogRun*>(data)->result =
                    host::showErrorMessageWindow("Vireo start-up", "The game could not start",
                                                 "The data folder is missing.\nReinstall the game.");
                return 0;
            },
            &run, 0, -1);
        Window dialog = 0;
        // Polls for up to 4 seconds (200 x 20 ms), as the other thread creates the window at a
        // time the test can't know.
        for (int i = 0; i < 200 && dialog == 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            dialog = x11TestFindWindow(m_peer, "Vireo start-up");
        }
        ASSERT_NE(dialog, 0u) << "the dialog did not appear";
        XWindowAttributes attributes{};
        // The window can be found by name before it is mapped, so the key is held back until it is
        // viewable, for up to 2 seconds.
        for (int i = 0; i < 200 && (XGetWindowAttributes(m_peer, dialog, &attributes) == 0 ||
                                    attributes.map_state != IsViewable);
             ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(run.result.load(), -1) << "modal: it waits for the user";
        XEvent event = keyEvent(KeyPress, closer, 0);
        // sendAndReceive would aim at m_native and pump this thread's messages, but the dialog is
        // another window with its own loop, so the event is addressed by hand.
        event.xkey.display = m_peer;
        event.xkey.window = dialog;
        XSendEvent(m_peer, dialog, False, 0, &event);
        XFlush(m_peer);
        // The result is final only once the thread has ended, and run must outlive the thread that
        // writes to it.
        thread.waitForExit(false);
        EXPECT_EQ(run.result.load(), host::IDOK);
    }
}

} // namespace vireo

namespace vireo {

namespace {

// The cursor the server shows at the pointer, as 0xAARRGGBB words top-down (empty when it cannot tell).
struct X11ShownCursor {
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint32_t> argb;
};

X11ShownCursor x11ShownCursor(Display* display) {
    X11ShownCursor shown;
    XFixesCursorImage* image = XFixesGetCursorImage(display);
    if (image == nullptr) {
        return shown;
    }
    shown.width = image->width;
    shown.height = image->height;
    shown.hotX = image->xhot;
    shown.hotY = image->yhot;
    for (int i = 0; i < image->width * image->height; ++i) {
        // XFixes hands out each pixel in an unsigned long, which is 64 bits wide on many systems;
        // the colour is in the low 32.
        shown.argb.push_back(static_cast<uint32_t>(image->pixels[i]));
    }
    XFree(image);
    return shown;
}

} // namespace

TEST_F(X11WindowTestFixture, AMadeCursorIsWhatThePointerShowsOverTheWindowAndNoneHidesIt) {
    int eventBase = 0;
    int errorBase = 0;
    // XFixes must be present on the server before any cursor image can be asked for.
    ASSERT_TRUE(XFixesQueryExtension(m_peer, &eventBase, &errorBase));
    makeWindow();
    // Opaque pixels B, G, R, A with the rows bottom-up: stored row r, column c.
    constexpr int kSide = 8;
    std::vector<uint8_t> pixels;
    for (int row = 0; row < kSide; ++row) {
        for (int column = 0; column < kSide; ++column) {
            // Blue grows with the column and green with the row, up to 7 x 30 = 210, so each pixel
            // is unique and a flip in either direction would be noticed. Full alpha keeps the
            // colours unchanged by the premultiplied form in which XFixes returns them.
            pixels.insert(pixels.end(),
                          {static_cast<uint8_t>(column * 30), static_cast<uint8_t>(row * 30), 100, 255});
        }
    }
    const host::CursorHandle cursor = host::createCursorFromPixels(pixels.data(), kSide, kSide, 2, 3);
    ASSERT_NE(cursor, 0u);
    host::setCursor(cursor);
    // The server shows a window's cursor only while the pointer is over it. Screen point (100,
    // 100) lies inside the window, which starts at (30, 40) and is 320 x 240.
    XWarpPointer(m_peer, 0, DefaultRootWindow(m_peer), 0, 0, 0, 0, 100, 100);
    XSync(m_peer, False);
    X11ShownCursor shown;
    // The new cursor takes effect at the server at some later moment, so the image is read again
    // in each round until its width is the made cursor's.
    EXPECT_TRUE(waitFor([&] {
        shown = x11ShownCursor(m_peer);
        return shown.width == kSide;
    }));
    ASSERT_EQ(shown.width, kSide);
    ASSERT_EQ(shown.height, kSide);
    EXPECT_EQ(shown.hotX, 2);
    // The hot spot is counted from the top although the pixel rows are stored bottom-up: 3 comes
    // back as 3, not as 4.
    EXPECT_EQ(shown.hotY, 3);
    for (int y = 0; y < kSide; ++y) {
        // The server's top line is the last stored row. For y = 0 and x = 1 the row is 7, so the
        // expected word is 0xFF64D21E.
        const int row = kSide - 1 - y;
        for (int x = 0; x < kSide; ++x) {
            const uint32_t expected = 0xFF000000u | 100u << 16 | uint32_t(row * 30) << 8 | uint32_t(x * 30);
            EXPECT_EQ(shown.argb[static_cast<size_t>(y * kSide + x)], expected) << x << ", " << y;
        }
    }
    // None: an empty pointer.
    host::setCursor(0);
    EXPECT_TRUE(waitFor([&] {
        shown = x11ShownCursor(m_peer);
        return shown.width != kSide;
    }));
    // A failed read also has a width other than 8 and would end the wait above; with no pixels the
    // loop below would then pass without checking anything.
    ASSERT_FALSE(shown.argb.empty());
    for (uint32_t word : shown.argb) {
        // The top byte is alpha, so the pointer counts as hidden when every pixel is fully
        // transparent, whatever size the server reports.
        EXPECT_EQ(word >> 24, 0u);
    }
    host::setCursor(host::loadCursor(host::IDC_ARROW));
    EXPECT_TRUE(host::destroyCursor(cursor));
}

} // namespace vireo
