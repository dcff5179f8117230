// The main window and its procedure, and the headless window, on the host's headless window system with
// the rest of the shell played by recording stand-ins.

#include "platform/MainWindow.h"
#include "core/cmdline/CommandLine.h"
#include "host/HostErrors.h"
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "platform/RegistrySettings.h"
#include "platform/SingleInstance.h"
#include "resources/settings/ApplicationSettings.h"
#include "system/ShellState.h"
#include "world/entities/ManagerTable.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <vector>

namespace vireo {

using namespace host;

namespace {

// Everything the stand-ins were asked, in order, as short texts.
std::vector<std::string> g_mainWindowTestCalls;
int32_t g_mainWindowTestState = 0;
bool g_mainWindowTestAcceptQuit = true;
bool g_mainWindowTestFullScreen = false;
bool g_mainWindowTestHasScreenManager = true;
bool g_mainWindowTestInputHandles = false;
bool g_mainWindowTestDeviceValid = true;
int32_t g_mainWindowTestRenderer = 4;
// The size the screen manager claims to have. SetUp does not restore these two, which holds as
// long as no test changes them; the size test relies on 320 x 240.
int32_t g_mainWindowTestScreenWidth = 320;
int32_t g_mainWindowTestScreenHeight = 240;
// Kept apart from the calls, so that a test can count the errors of one failed step.
std::vector<std::string> g_mainWindowTestStartupErrors;

void mainWindowTestCall(const std::string& text) {
    g_mainWindowTestCalls.push_back(text);
}

// The lambdas capture nothing and work on this file's globals, so a test can change an answer
// after the table has been handed over.
MainWindowServices mainWindowTestServices() {
    MainWindowServices s{};
    s.getApplicationState = [] { return g_mainWindowTestState; };
    s.setApplicationState = [](int32_t state) { mainWindowTestCall("state " + std::to_string(state)); };
    // The text holds shutDown first and force second: "quit 10" is a quit with shutdown that is
    // not forced. A forced quit is granted even while quits are refused.
    s.requestQuit = [](bool shutDown, bool force) {
        mainWindowTestCall(std::string("quit ") + (shutDown ? "1" : "0") + (force ? "1" : "0"));
        return g_mainWindowTestAcceptQuit || force;
    };
    s.requestQuitFromWindow = [](bool post) {
        mainWindowTestCall(std::string("quitFromWindow ") + (post ? "1" : "0"));
        return g_mainWindowTestAcceptQuit;
    };
    // The text depends on whether the main window still exists at the moment of the call, which
    // makes the order of device shutdown and window destruction visible in the list.
    s.shutdownOnExit = [] {
        mainWindowTestCall(isWindow(g_shellState.mainWindow) ? "shutdownOnExit with window"
                                                             : "shutdownOnExit");
    };
    s.announceApplicationFocus = [](bool focused) { mainWindowTestCall(focused ? "focus 1" : "focus 0"); };
    // Stores the message as a string of its own, so it can be read after the caller's buffer is
    // gone.
    s.addStartupError = [](const char* message) { g_mainWindowTestStartupErrors.emplace_back(message); };
    s.hasScreenManager = [] { return g_mainWindowTestHasScreenManager; };
    s.attachWindowToScreenManager = [](WindowHandle) {
        mainWindowTestCall("attach");
        return true;
    };
    // Names the current main window as the screen manager's, so a resize reported for a different
    // handle can be told apart from a real one.
    s.getScreenManagerWindow = [] { return g_shellState.mainWindow; };
    s.isFullScreen = [] { return g_mainWindowTestFullScreen; };
    s.setFullScreen = [](bool on) { mainWindowTestCall(on ? "fullScreen 1" : "fullScreen 0"); };
    s.setCursorActive = [](bool on) { mainWindowTestCall(on ? "cursor 1" : "cursor 0"); };
    s.getScreenWidth = [] { return g_mainWindowTestScreenWidth; };
    s.getScreenHeight = [] { return g_mainWindowTestScreenHeight; };
    // Reads the resizing flag during the call: the suffix shows that it is set while the screen
    // manager resizes, and the size test checks afterwards that it is clear again.
    s.resizeToWindowSize = [](int32_t width, int32_t height) {
        mainWindowTestCall("resize " + std::to_string(width) + "x" + std::to_string(height) +
                           (isResizingFromWindow() ? " from window" : ""));
    };
    // Returns 55 whether or not the message counts as handled. The caller has to look at the
    // handled flag: with false the 55 must be dropped and the default procedure's answer used.
    s.handleInputWindowMessage = [](WindowHandle, uint32_t message, WParam, LParam,
                                    bool* handled) -> LResult {
        mainWindowTestCall("input " + std::to_string(message));
        *handled = g_mainWindowTestInputHandles;
        return 55;
    };
    s.dispatchInputEvent = [](WindowHandle, uint32_t, WParam, LParam) {};
    // Claims the set-cursor message alone and records nothing, so it adds no entry to the counts
    // of calls.
    s.handleCursorMessage = [](uint32_t message) { return message == WM_SETCURSOR; };
    s.setInputCaptureMode = [] { mainWindowTestCall("capture 1"); };
    s.clearInputCaptureMode = [] { mainWindowTestCall("capture 0"); };
    s.hasGraphicsDevice = [] { return true; };
    s.getRendererType = [] { return g_mainWindowTestRenderer; };
    s.beginDeviceFrame = [] { mainWindowTestCall("begin"); };
    // Asked after "begin" in the repaint: when it answers false, the expected list ends right
    // there.
    s.isDeviceValid = [] { return g_mainWindowTestDeviceValid; };
    s.finishQueuedRenderables = [] { mainWindowTestCall("queue 1"); };
    s.releaseQueuedRenderables = [] { mainWindowTestCall("queue 2"); };
    s.repaintGui = [] { mainWindowTestCall("gui"); };
    s.drawSoftwareCursor = [] { mainWindowTestCall("cursorDraw"); };
    s.endDeviceFrame = [] { mainWindowTestCall("end"); };
    s.presentLastFrame = [] { mainWindowTestCall("present"); };
    s.drawSplashScreen = [](bool) { mainWindowTestCall("splash"); };
    return s;
}

// Fixed names for the settings source. They differ from the product name in the application
// settings, which supplies the window title.
bool mainWindowTestProductNames(String& company, String& product) {
    company = "VireoTests";
    product = "MainWindow";
    return true;
}

} // namespace

// Gives each test a fresh headless window system, scratch directories for configuration and
// runtime data, reset globals and a registered main window class. Tests then set the globals and
// settings, send messages to a real window procedure and compare the recorded calls. The window
// itself is not made here, because its style and size depend on settings a test may want to change
// first.
class MainWindowTestFixture : public testing::Test {
protected:
    // The environment is set before the window system opens and before settings are read, so both
    // see the scratch directories. If an assertion in here fails, the test body is skipped but
    // TearDown still runs, so it has to cope with a setup that is half done.
    void SetUp() override {
        m_config.emplace("XDG_CONFIG_HOME", m_scratch.path().c_str());
        m_runtime.emplace("XDG_RUNTIME_DIR", m_scratch.path().c_str());
        m_display.emplace("DISPLAY", nullptr);
        ASSERT_TRUE(openWindowSystem(WindowSystemKind::Headless));
        // The shell state is one global for the whole process; without this reset, handles and
        // flags of the test before would carry over.
        g_shellState = ShellState{};
        g_mainWindowTestCalls.clear();
        g_mainWindowTestStartupErrors.clear();
        g_mainWindowTestState = 0;
        g_mainWindowTestAcceptQuit = true;
        g_mainWindowTestFullScreen = false;
        g_mainWindowTestHasScreenManager = true;
        g_mainWindowTestInputHandles = false;
        g_mainWindowTestDeviceValid = true;
        g_mainWindowTestRenderer = 4;
        MainWindowServices services = mainWindowTestServices();
        setMainWindowServices(&services);
        m_settings.productName = "Vireo Test Game";
        // The table holds the address of a fixture member, so TearDown has to take it out before
        // the fixture is destroyed.
        setManagerInTable(kManagerSlotApplicationSettings, &m_settings);
        setSettingsProductNamesSource(&mainWindowTestProductNames);
        // Parsing just the program name drops options left by another test. The array is static,
        // so its pointers stay good after SetUp returns.
        static const char* const kArguments[] = {"vireo"};
        parseCommandLine(1, kArguments);
        // createMainWindow needs this class to exist; the missing-class test takes it away again
        // to show the failure.
        ASSERT_NE(registerMainWindowClass(kMainWindowClassName, &mainWindowProc, kMainWindowClassStyle), 0);
    }
    void TearDown() override {
        keepSingleInstanceGuard(nullptr);
        closeWindowSystem();
        setMainWindowServices(nullptr);
        // Undoes the library and entry names that the shell library test leaves set after its last
        // case.
        setShellLibrary(nullptr, nullptr);
        setManagerInTable(kManagerSlotApplicationSettings, nullptr);
        setSettingsProductNamesSource(nullptr);
        parseCommandLine(0, nullptr);
        g_shellState = ShellState{};
    }

    // The main window, made and shown as the start-up does, with the calls so far forgotten.
    WindowHandle openMainWindow() {
        createMainWindow();
        // Forgets the "attach" made by the creation, so the lists in the tests begin with their
        // own messages. The creation test calls createMainWindow directly for that reason.
        g_mainWindowTestCalls.clear();
        return g_shellState.mainWindow;
    }
    // Handles what is queued and returns without waiting. A quit message ends the loop, but it has
    // been removed from the queue by then, so tests that need it run their own getMessage loop.
    void pump() {
        Message message;
        while (peekMessage(&message, 0, 0, 0, PM_REMOVE) && message.message != WM_QUIT) {
            dispatchMessage(message);
        }
    }

    // Declared before the environment members and so destroyed after them: the variables are put
    // back before the scratch directory they name goes away.
    HostTestScratch m_scratch;
    std::optional<HostTestEnvironment> m_config;
    std::optional<HostTestEnvironment> m_runtime;
    std::optional<HostTestEnvironment> m_display;
    ApplicationSettings m_settings{kMemLabelObject, kCreateRegistered};
};

// Shows that the title comes from the settings' product name and that the new window is handed
// over once, with no other recorded call during the creation.
TEST_F(MainWindowTestFixture, CreationTitlesTheWindowAndHandsItToTheScreenManager) {
    createMainWindow();
    WindowHandle window = g_shellState.mainWindow;
    ASSERT_NE(window, 0u);
    EXPECT_EQ(g_mainWindowTestCalls, std::vector<std::string>{"attach"});
    char16_t title[64];
    getWindowText(window, title, 64);
    EXPECT_EQ(std::u16string(title), u"Vireo Test Game");
    WindowRect client{};
    getClientRect(window, &client);
    EXPECT_EQ(client.right, kMainWindowInitialWidth);
    EXPECT_EQ(client.bottom, kMainWindowInitialHeight);
    EXPECT_EQ(static_cast<uint32_t>(getWindowLongPtr(window, GWL_STYLE)), kWindowedStyle);
    // The window procedure fills this structure through the pointer in lParam. It starts as zeros,
    // so the 128 must have been written while the message was handled.
    MinMaxInfo limits{};
    sendMessage(window, WM_GETMINMAXINFO, 0, reinterpret_cast<LParam>(&limits));
    EXPECT_EQ(limits.ptMinTrackSize.x, 128) << "the window cannot be dragged below 128 x 128";
    EXPECT_EQ(limits.ptMinTrackSize.y, 128);
}

TEST_F(MainWindowTestFixture, ResizableSettingPicksTheResizableStyle) {
    // Has to be set before the window is opened, since the style under test is the one chosen at
    // creation.
    m_settings.resizableWindow = 1;
    EXPECT_EQ(static_cast<uint32_t>(getWindowLongPtr(openMainWindow(), GWL_STYLE)), kResizableWindowedStyle);
}

// Embedding overrides the saved choices: the child takes the 500 x 400 of its parent, stores that
// as the screen size, leaves full screen and turns the settings dialog off.
TEST_F(MainWindowTestFixture, ChildOfAHostWindowTakesItsSizeAndSkipsTheSettingsDialog) {
    WindowClass hostClass{};
    hostClass.wndProc = &defWindowProc;
    hostClass.lpszClassName = u"MainWindowTestHost";
    ASSERT_NE(registerClass(hostClass), 0);
    WindowHandle hostWindow =
        createWindow(0, u"MainWindowTestHost", u"", 0, 0, 0, 500, 400, 0, 0, 0, nullptr);
    char handle[32];
    // The option is given the handle as hexadecimal text. With a 64-bit long the longest text is 2
    // + 16 digits + the end mark = 19 characters, which fits in 32.
    std::snprintf(handle, sizeof(handle), "0x%lx", static_cast<unsigned long>(hostWindow));
    const char* arguments[] = {"vireo", "-parent-win", handle};
    parseCommandLine(3, arguments);
    // Both values start as the opposite of what is expected below, so the test fails if the
    // creation leaves them as they were.
    m_settings.settingsDialogMode = kSettingsDialogAlways;
    setSettingInt(kFullScreenSettingKey, 1);

    WindowHandle window = openMainWindow();
    ASSERT_NE(window, 0u);
    EXPECT_EQ(getParent(window), hostWindow);
    EXPECT_EQ(static_cast<uint32_t>(getWindowLongPtr(window, GWL_STYLE)), kChildWindowStyle)
        << "a visible child";
    WindowRect client{};
    getClientRect(window, &client);
    EXPECT_EQ(client.right, 500);
    EXPECT_EQ(client.bottom, 400);
    // The fallback values differ from the expected ones (0 against 500 and 400 here, 1 against 0
    // for full screen), so a setting that was not stored cannot pass.
    EXPECT_EQ(getSettingInt(kScreenWidthSettingKey, 0), 500);
    EXPECT_EQ(getSettingInt(kScreenHeightSettingKey, 0), 400);
    EXPECT_EQ(getSettingInt(kFullScreenSettingKey, 1), 0);
    EXPECT_EQ(m_settings.settingsDialogMode, 0);
}

TEST_F(MainWindowTestFixture, MissingClassEndsTheStartUpWithExitCodeOne) {
    unregisterWindowClass(kMainWindowClassName);
    setMainWindowServices(nullptr);
    EXPECT_EXIT(createMainWindow(), testing::ExitedWithCode(1), "game window could not be opened");
}

// One activation message with the situation before it and the result after it. The cases fill the
// fields by position and several neighbours are bools, so swapping two fields or inserting one
// compiles but changes the meaning of every case.
struct ActivationCase {
    const char* name;
    bool focusedBefore;
    bool quitAccepted;
    bool runInBackground;
    bool fullScreen;
    bool visibleInBackground;
    bool hasScreenManager;
    // The low word holds the activation code and the high word tells whether the window is
    // minimised, as in makeWParam(WA_ACTIVE, 1).
    WParam wParam;
    std::vector<std::string> calls;
    // Whether the window ends up as an icon, not the high word of wParam. The case "activated
    // while minimised" therefore has false: its message says minimised, but the window was never
    // made so.
    bool minimised;
    bool focusedAfter;
};

// Found by the test library through the type's namespace, so it has to stay in the same namespace
// as the struct.
void PrintTo(const ActivationCase& c, std::ostream* os) {
    *os << c.name;
}

class MainWindowActivationTest : public MainWindowTestFixture,
                                 public testing::WithParamInterface<ActivationCase> {};

TEST_P(MainWindowActivationTest, ActivationDrivesStateCursorFocusAndCapture) {
    const ActivationCase& c = GetParam();
    WindowHandle window = openMainWindow();
    // SW_SHOWNA shows the window without activating it. The state is set up after this, so that
    // nothing sent while opening and showing can overwrite it.
    showWindow(window, SW_SHOWNA);
    g_shellState.windowFocused = c.focusedBefore;
    g_shellState.quitAccepted = c.quitAccepted;
    m_settings.runInBackground = c.runInBackground ? 1 : 0;
    m_settings.windowSwitch = c.visibleInBackground ? 1 : 0;
    g_mainWindowTestFullScreen = c.fullScreen;
    g_mainWindowTestHasScreenManager = c.hasScreenManager;
    // Cleared last, just before the one message under test; sendMessage returns after the
    // procedure has run, so the list is complete at once.
    g_mainWindowTestCalls.clear();
    sendMessage(window, WM_ACTIVATE, c.wParam, 0);
    std::vector<std::string> calls;
    for (const std::string& call : g_mainWindowTestCalls) {
        // A search limited to position 0 is a test for the beginning of the text, so entries
        // starting with "input" are left out and "capture 0" stays.
        if (call.rfind("input", 0) != 0) {
            calls.push_back(call);
        }
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(isIconic(window), c.minimised);
    EXPECT_EQ(g_shellState.windowFocused, c.focusedAfter);
}

// The cases differ from the first in a few fields. Losing focus: running in the background drops
// "state 1", an accepted quit drops the cursor call too, and full screen minimises unless the
// window stays visible. Gaining focus: "state 0" and "cursor 1" need a window that was unfocused
// and a screen manager, while capture and focus are skipped when the message says minimised. The
// order matters as well: focus goes before capture on loss and after it on gain.
INSTANTIATE_TEST_SUITE_P(Cases, MainWindowActivationTest,
                         testing::Values(ActivationCase{"losing focus pauses",
                                                        true,
                                                        false,
                                                        false,
                                                        false,
                                                        false,
                                                        true,
                                                        WA_INACTIVE,
                                                        {"cursor 0", "state 1", "focus 0", "capture 0"},
                                                        false,
                                                        false},
                                         ActivationCase{"run in background keeps running",
                                                        true,
                                                        false,
                                                        true,
                                                        false,
                                                        false,
                                                        true,
                                                        WA_INACTIVE,
                                                        {"cursor 0", "focus 0", "capture 0"},
                                                        false,
                                                        false},
                                         ActivationCase{"after an accepted quit nothing pauses",
                                                        true,
                                                        true,
                                                        false,
                                                        false,
                                                        false,
                                                        true,
                                                        WA_INACTIVE,
                                                        {"focus 0", "capture 0"},
                                                        false,
                                                        false},
                                         ActivationCase{"full screen minimises",
                                                        true,
                                                        false,
                                                        false,
                                                        true,
                                                        false,
                                                        true,
                                                        WA_INACTIVE,
                                                        {"cursor 0", "state 1", "focus 0", "capture 0"},
                                                        true,
                                                        false},
                                         ActivationCase{"visible in background stays",
                                                        true,
                                                        false,
                                                        false,
                                                        true,
                                                        true,
                                                        true,
                                                        WA_INACTIVE,
                                                        {"cursor 0", "state 1", "focus 0", "capture 0"},
                                                        false,
                                                        false},
                                         ActivationCase{"regaining focus resumes",
                                                        false,
                                                        false,
                                                        false,
                                                        false,
                                                        false,
                                                        true,
                                                        WA_ACTIVE,
                                                        {"state 0", "cursor 1", "capture 1", "focus 1"},
                                                        false,
                                                        true},
                                         ActivationCase{"activated while minimised",
                                                        false,
                                                        false,
                                                        false,
                                                        false,
                                                        false,
                                                        true,
                                                        makeWParam(WA_ACTIVE, 1),
                                                        {"state 0", "cursor 1"},
                                                        false,
                                                        true},
                                         ActivationCase{"no screen manager yet",
                                                        false,
                                                        false,
                                                        false,
                                                        false,
                                                        false,
                                                        false,
                                                        WA_CLICKACTIVE,
                                                        {"capture 1", "focus 1"},
                                                        false,
                                                        true},
                                         ActivationCase{"already focused",
                                                        true,
                                                        false,
                                                        false,
                                                        false,
                                                        false,
                                                        true,
                                                        WA_ACTIVE,
                                                        {"capture 1", "focus 1"},
                                                        false,
                                                        true}),
                         [](const testing::TestParamInfo<ActivationCase>& info) {
                             // Test names may hold letters, digits and underscores, so "full
                             // screen minimises" becomes "full_screen_minimises". Two case names
                             // must not become equal this way.
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 // The cast keeps a negative char away from isalnum, for which
                                 // that would be undefined.
                                 ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             }
                             return name;
                         });

// A device that makes its context sets the shell's suppression byte: focus changes meanwhile (the new
// surface taking the foreground) neither pause the game nor move the focus state.
TEST_F(MainWindowTestFixture, ActivationWhileTheSuppressionByteIsSetChangesNothing) {
    WindowHandle window = openMainWindow();
    showWindow(window, SW_SHOWNA);
    g_mainWindowTestHasScreenManager = true;
    g_shellState.windowFocused = true;
    g_shellState.activationSuppressed = 1;
    g_mainWindowTestCalls.clear();
    sendMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(g_mainWindowTestCalls.empty());
    EXPECT_TRUE(g_shellState.windowFocused);
    // The same message is sent again with the byte cleared. As the window still counts as focused,
    // it now takes effect, which shows that the byte alone held it back.
    g_shellState.activationSuppressed = 0;
    sendMessage(window, WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_FALSE(g_shellState.windowFocused);
    EXPECT_FALSE(g_mainWindowTestCalls.empty());
}

// Runs both answers to a close request through one window: a refusal leaves it untouched, an
// acceptance leads through shutdown and destruction to the quit message.
TEST_F(MainWindowTestFixture, RefusedCloseKeepsTheWindowAndAcceptedCloseTakesItDown) {
    WindowHandle window = openMainWindow();
    g_shellState.playerActive = true;
    g_mainWindowTestAcceptQuit = false;
    EXPECT_EQ(sendMessage(window, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(isWindow(window)) << "a script refused the quit";
    EXPECT_EQ(g_mainWindowTestCalls, std::vector<std::string>{"quitFromWindow 0"});

    g_mainWindowTestAcceptQuit = true;
    // Picks the renderer whose shutdown must come while the window still exists; the recorded
    // "with window" proves that order.
    g_mainWindowTestRenderer = kRendererDesktopOpenGL;
    g_mainWindowTestCalls.clear();
    // Posted rather than sent, so the loop below works like a real message loop: getMessage
    // returns 0 for the quit message, which ends it and leaves that message in the variable.
    postMessage(window, WM_CLOSE, 0, 0);
    Message message;
    std::vector<uint32_t> retrieved;
    while (getMessage(&message, 0, 0, 0) > 0) {
        retrieved.push_back(message.message);
        dispatchMessage(message);
    }
    EXPECT_EQ(message.wParam, 0u) << "the quit message carries code 0";
    EXPECT_EQ(g_mainWindowTestCalls,
              (std::vector<std::string>{"quitFromWindow 0", "shutdownOnExit with window"}))
        << "with desktop OpenGL the device goes before the window";
    EXPECT_FALSE(isWindow(window));
    EXPECT_EQ(g_shellState.mainWindow, 0u);
    EXPECT_TRUE(g_shellState.quitAccepted);
    EXPECT_FALSE(g_shellState.playerActive);
    // Registering the same name again works once the class is gone, so a success here shows that
    // closing removed it.
    EXPECT_NE(registerMainWindowClass(kMainWindowClassName, &mainWindowProc, kMainWindowClassStyle), 0)
        << "the class was unregistered";
}

TEST_F(MainWindowTestFixture, AltEnterTogglesFullScreenOncePerPress) {
    WindowHandle window = openMainWindow();
    g_shellState.playerActive = true;
    // In a key message the context bit is set while Alt is held, the low word is the repeat count
    // (here 1) and bits 16 to 23 are the scan code (here 0x1C).
    LParam press = static_cast<LParam>(kKeyContextBit | 0x001C0001);
    EXPECT_EQ(sendMessage(window, WM_SYSKEYDOWN, VK_RETURN, press), 0);
    g_mainWindowTestFullScreen = true;
    EXPECT_EQ(sendMessage(window, WM_SYSKEYDOWN, VK_RETURN, press), 0);
    // The previous-state bit marks a key that was already down, so this is a repeat and must not
    // toggle again.
    sendMessage(window, WM_SYSKEYDOWN, VK_RETURN, press | static_cast<LParam>(kKeyPreviousBit));
    EXPECT_EQ(g_mainWindowTestCalls, (std::vector<std::string>{"fullScreen 1", "fullScreen 0",
                                                               "input " + std::to_string(WM_SYSKEYDOWN)}))
        << "a repeat of the held key goes on to input handling";
}

TEST_F(MainWindowTestFixture, BlockedSystemCommandsStopAndOthersTakeTheDefaultPath) {
    WindowHandle window = openMainWindow();
    g_shellState.playerActive = true;
    // The system uses the low four bits of a command for itself, so they have to be masked off
    // before comparing: SC_MONITORPOWER | 2 must still count as SC_MONITORPOWER.
    for (WParam command : {WParam{SC_KEYMENU}, WParam{SC_SCREENSAVE}, WParam{SC_MONITORPOWER | 2}}) {
        EXPECT_EQ(sendMessage(window, WM_SYSCOMMAND, command, 0), 0);
    }
    EXPECT_TRUE(g_mainWindowTestCalls.empty());
    // Input handling sees this command first and does not claim it; the default procedure then
    // turns it into a close message, which asks for the quit.
    sendMessage(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(g_mainWindowTestCalls,
              (std::vector<std::string>{"input " + std::to_string(WM_SYSCOMMAND), "quitFromWindow 0"}))
        << "the system's close command reaches the close path";
    EXPECT_FALSE(isWindow(window));
}

// Tries the two gates one after the other: first the player is inactive, then it is active but the
// splash shows. Neither key press may be recorded.
TEST_F(MainWindowTestFixture, InputHandlingOnlyWhileThePlayerIsActiveAndNoSplashShows) {
    WindowHandle window = openMainWindow();
    sendMessage(window, WM_KEYDOWN, 'A', 0);
    g_shellState.playerActive = true;
    g_shellState.splashActive = true;
    sendMessage(window, WM_KEYDOWN, 'A', 0);
    EXPECT_TRUE(g_mainWindowTestCalls.empty()) << "before the player runs and during the splash";
    g_shellState.splashActive = false;
    EXPECT_EQ(sendMessage(window, WM_KEYDOWN, 'A', 0), 0) << "not handled: the default procedure answers";
    g_mainWindowTestInputHandles = true;
    EXPECT_EQ(sendMessage(window, WM_KEYDOWN, 'A', 0), 55) << "handled: the input handler answers";
    EXPECT_EQ(sendMessage(window, WM_SETCURSOR, 0, 0), 1) << "the cursor takes the set-cursor message";
    // Two key presses and the set-cursor message. The last one passes input handling too, and
    // although that claims it with 55, the answer is the cursor's 1.
    EXPECT_EQ(g_mainWindowTestCalls.size(), 3u);
    EXPECT_EQ(sendMessage(window, WM_ERASEBKGND, 0, 0), 1);
    EXPECT_EQ(sendMessage(window, WM_WINDOWPOSCHANGING, 0, 0), 0);
    EXPECT_EQ(g_mainWindowTestCalls.size(), 3u) << "answered without input handling";
}

TEST_F(MainWindowTestFixture, PaintRedrawsTheLastFrameOnlyWhilePaused) {
    WindowHandle window = openMainWindow();
    g_shellState.playerActive = true;
    // Makes the window invalid, handles the paint and returns a copy of the calls. A paint message
    // keeps coming while a part of the window is invalid, so the procedure must validate the
    // window even when it draws nothing; pump returns only after that.
    auto paint = [&] {
        g_mainWindowTestCalls.clear();
        invalidateRect(window, nullptr, false);
        pump();
        Message message;
        EXPECT_FALSE(peekMessage(&message, 0, WM_PAINT, WM_PAINT, PM_NOREMOVE)) << "the window was validated";
        return g_mainWindowTestCalls;
    };
    EXPECT_TRUE(paint().empty()) << "running: the frame paints itself";
    g_mainWindowTestState = kApplicationStatePaused;
    EXPECT_EQ(paint(), (std::vector<std::string>{"begin", "queue 1", "queue 2", "gui", "cursorDraw", "end",
                                                 "present"}));
    // With an invalid device nothing follows "begin", not even "end" or "present".
    g_mainWindowTestDeviceValid = false;
    EXPECT_EQ(paint(), std::vector<std::string>{"begin"});
    // State and device stay as they were, paused and invalid, so the single "splash" shows that
    // the splash check comes before both.
    g_shellState.splashActive = true;
    EXPECT_EQ(paint(), std::vector<std::string>{"splash"});
}

TEST_F(MainWindowTestFixture, SizeChangesReachTheScreenManager) {
    WindowHandle window = openMainWindow();
    // The low word is the width and the high word the height. They equal what the screen manager
    // already reports, so no resize is asked for.
    sendMessage(window, WM_SIZE, SIZE_RESTORED, makeLParam(320, 240));
    EXPECT_TRUE(g_mainWindowTestCalls.empty()) << "the size it has already";
    sendMessage(window, WM_SIZE, SIZE_MINIMIZED, 0);
    EXPECT_TRUE(g_mainWindowTestCalls.empty());
    sendMessage(window, WM_SIZE, SIZE_RESTORED, makeLParam(800, 600));
    // From here on full screen is reported. The next size equals the screen manager's 320 x 240,
    // yet a maximised full-screen window must still pass it on.
    g_mainWindowTestFullScreen = true;
    sendMessage(window, WM_SIZE, SIZE_MAXIMIZED, makeLParam(320, 240));
    // The end of a drag carries no size of its own, so the third 320x240 has to be looked up
    // rather than taken from the message.
    sendMessage(window, WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(g_mainWindowTestCalls,
              (std::vector<std::string>{"resize 800x600 from window", "resize 320x240 from window",
                                        "resize 320x240 from window"}));
    EXPECT_FALSE(isResizingFromWindow());
    g_mainWindowTestCalls.clear();
    // A handle that is not the screen manager's. The size differs from the current one, so an
    // equal size cannot be the reason that nothing is recorded.
    onWindowResized(window + 0x10, 800, 600);
    EXPECT_TRUE(g_mainWindowTestCalls.empty()) << "another window than the screen manager's";
}

TEST_F(MainWindowTestFixture, KeptGuardAnswersItsIdentificationFirst) {
    WindowHandle window = openMainWindow();
    g_shellState.playerActive = true;
    // The guard is handed to keepSingleInstanceGuard and not deleted here; TearDown replaces it
    // with null.
    SingleInstanceGuard* guard =
        VIREO_NEW(SingleInstanceGuard, kSingleInstanceGuardLabel, String("main-window-test"));
    keepSingleInstanceGuard(guard);
    // Zero would mean that no message number was obtained, and the echo checked below would then
    // prove nothing.
    ASSERT_NE(guard->identifyMessage, 0u);
    EXPECT_EQ(static_cast<uint32_t>(sendMessage(window, guard->identifyMessage, 0, 0)),
              guard->identifyMessage);
    EXPECT_TRUE(g_mainWindowTestCalls.empty()) << "never reaches input handling";
    // The counter-check: in the same situation an ordinary message does reach input handling.
    sendMessage(window, WM_USER, 0, 0);
    EXPECT_EQ(g_mainWindowTestCalls.size(), 1u);
}

// The headless window asks through requestQuit with shutdown and without force, where the main
// window uses requestQuitFromWindow. A refusal keeps it; an acceptance destroys it and ends the
// message loop.
TEST_F(MainWindowTestFixture, HeadlessWindowQuitsThroughTheQuitProtocol) {
    HeadlessWindowHolder* holder = createHeadlessWindow(u"Vireo Test Game");
    ASSERT_NE(holder, nullptr);
    ASSERT_NE(holder->window, 0u);
    EXPECT_EQ(getHeadlessWindowHolder(holder->window), holder);
    EXPECT_FALSE(isWindowVisible(holder->window));
    char16_t title[32];
    getWindowText(holder->window, title, 32);
    EXPECT_EQ(std::u16string(title), u"Vireo Test Game");

    g_mainWindowTestAcceptQuit = false;
    postMessage(holder->window, WM_CLOSE, 0, 0);
    pump();
    EXPECT_TRUE(isWindow(holder->window)) << "refused";
    g_mainWindowTestAcceptQuit = true;
    // Copied beforehand, because the holder's own handle is zero once the window is destroyed.
    WindowHandle window = holder->window;
    postMessage(window, WM_CLOSE, 0, 0);
    Message message;
    while (getMessage(&message, 0, 0, 0) > 0) {
        dispatchMessage(message);
    }
    EXPECT_EQ(g_mainWindowTestCalls, (std::vector<std::string>{"quit 10", "quit 10"}));
    EXPECT_FALSE(isWindow(window));
    EXPECT_EQ(holder->window, 0u) << "the holder forgets the destroyed window";
    // The window is already gone at this point, so this must accept a holder whose handle is zero.
    destroyHeadlessWindow(holder);
    EXPECT_NE(registerHeadlessWindowClass(), false) << "the class can be registered afresh";
    // Takes back the registration made by the check above, so that the class is not left behind.
    unregisterHeadlessWindowClass();
}

// The windows share one class: destroying the first must leave it registered for the second, and
// destroying the second removes it.
TEST_F(MainWindowTestFixture, HeadlessClassIsCountedAcrossWindows) {
    HeadlessWindowHolder* first = createHeadlessWindow(u"one");
    HeadlessWindowHolder* second = createHeadlessWindow(u"two");
    ASSERT_NE(second, nullptr);
    destroyHeadlessWindow(first);
    EXPECT_FALSE(unregisterClass(kHeadlessWindowClassName, 0)) << "still in use by the second window";
    destroyHeadlessWindow(second);
    EXPECT_FALSE(unregisterClass(kHeadlessWindowClassName, 0));
    // Both attempts to unregister fail, so the error code has to tell them apart: here the class
    // no longer exists, whereas before it was in use. It is read right after the call, before
    // another call can replace it.
    EXPECT_EQ(getLastError(), ERROR_CLASS_DOES_NOT_EXIST) << "gone with the last window";
}

struct ShellLibraryCase {
    const char* library;
    const char* entry;
    const char* error;
};

TEST_F(MainWindowTestFixture, HeadlessWindowNeedsTheShellLibrary) {
    ASSERT_TRUE(checkShellLibraryVersion()) << "the library every system carries";
    // Each case gets one step further before it fails: loading the library, finding the entry,
    // then comparing the version.
    const ShellLibraryCase cases[] = {
        {"libvireo-no-such-library.so", kShellLibraryVersionEntry, "could not be loaded"},
        {kShellLibraryName, "vireo_no_such_function", "has no version function"},
        {"libc.so.6", "gnu_get_libc_version", "or later is needed"}, // version 2: too old
    };
    for (const ShellLibraryCase& c : cases) {
        // Emptied for each case, so a count of one means exactly one error for this failure. The
        // count is asserted because the first element is read next.
        g_mainWindowTestStartupErrors.clear();
        setShellLibrary(c.library, c.entry);
        EXPECT_EQ(createHeadlessWindow(u"x"), nullptr) << c.library;
        ASSERT_EQ(g_mainWindowTestStartupErrors.size(), 1u) << c.library;
        EXPECT_NE(g_mainWindowTestStartupErrors[0].find(c.error), std::string::npos)
            << g_mainWindowTestStartupErrors[0];
    }
}

} // namespace vireo
