// The application state and its messages, the quit protocol with handlers that refuse, the focus message's
// version gate, and the main loop itself on the headless window system: frames, pause, the quit from a
// script's flag and the frame limit of unattended runs; a batch run whose graphics device failed ends
// before its next frame without the quit message (no game result over frames not drawn), a run that is
// not a batch run goes on.
#include "platform/MainLoop.h"

#include "ShellTestWorld.h"
#include "core/cmdline/CommandLine.h"
#include "gfx/device/DeviceGlobals.h"
#include "host/HostTestSupport.h"
#include "host/Window.h"
#include "platform/CommandLineOptions.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace vireo {

namespace {

int g_mainLoopTestFrames = 0;
std::vector<std::string> g_mainLoopTestEvents;

void mainLoopTestCountFrame() {
    ++g_mainLoopTestFrames;
}

} // namespace

class MainLoopTestFixture : public ShellTestWorld {
protected:
    void SetUp() override {
        ShellTestWorld::SetUp();
        m_display.emplace("DISPLAY", nullptr);
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        g_mainLoopTestFrames = 0;
        g_mainLoopTestEvents.clear();
        getStartupOptions() = StartupOptions{};
        listener = makeEntity("Listener", true);
    }
    void TearDown() override {
        getStartupOptions() = StartupOptions{};
        host::closeWindowSystem();
        ShellTestWorld::TearDown();
    }

    std::optional<HostTestEnvironment> m_display;
    Entity* listener = nullptr;
};

TEST_F(MainLoopTestFixture, StateChangesAnnounceThePauseAndAPauseRequestWhilePausedKeepsThePause) {
    struct Step {
        int32_t request;
        int32_t state;
        std::vector<std::string> messages;
    };
    const Step steps[] = {
        {kApplicationRunning, kApplicationRunning, {}},
        {kApplicationPauseRequested, kApplicationPauseRequested, {}},
        {kApplicationPaused, kApplicationPaused, {"pause 1"}},
        {kApplicationPauseRequested, kApplicationPaused, {}},
        {kApplicationRunning, kApplicationRunning, {"pause 0"}},
        {kApplicationPaused, kApplicationPaused, {"pause 1"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.request);
        g_shellTestMessages.clear();
        setApplicationState(step.request);
        EXPECT_EQ(getApplicationState(), step.state);
        EXPECT_EQ(g_shellTestMessages, step.messages);
    }
    // Without runtime options nothing changes.
    setManagerInTable(kManagerSlotRuntimeOptions, nullptr);
    setApplicationState(kApplicationRunning);
    EXPECT_EQ(getApplicationState(), kApplicationPaused);
}

TEST_F(MainLoopTestFixture, ResumingForgetsThePressedKeys) {
    setApplicationState(kApplicationPaused);
    input->setKeyState(97, true);
    ASSERT_TRUE(input->isKeyHeld(97));
    setApplicationState(kApplicationRunning);
    EXPECT_FALSE(input->isKeyHeld(97));
}

TEST_F(MainLoopTestFixture, AHandlerThatRefusesKeepsTheApplicationRunningUnlessTheQuitIsForced) {
    g_shellTestRefusals = 1;
    EXPECT_FALSE(requestQuit(false, false));
    EXPECT_EQ(getApplicationState(), kApplicationRunning);
    EXPECT_EQ(g_shellTestMessages, std::vector<std::string>{"quit"});
    EXPECT_FALSE(input->quitAllowed);

    g_shellTestRefusals = 1;
    EXPECT_TRUE(requestQuit(false, true)) << "a forced quit goes through";
    EXPECT_EQ(getApplicationState(), kApplicationPaused);
}

TEST_F(MainLoopTestFixture, TheWindowsQuitRefusedKeepsThePlayerActiveAndAcceptedPostsTheQuit) {
    g_shellTestRefusals = 1;
    g_shellState.playerActive = true;
    EXPECT_FALSE(requestQuitFromWindow(true));
    EXPECT_TRUE(g_shellState.playerActive);
    EXPECT_FALSE(g_shellState.quitAccepted);

    EXPECT_TRUE(requestQuitFromWindow(true));
    EXPECT_TRUE(g_shellState.quitAccepted);
    EXPECT_FALSE(g_shellState.playerActive);
    host::Message message{};
    ASSERT_TRUE(host::peekMessage(&message, 0, 0, 0, host::PM_REMOVE));
    EXPECT_EQ(message.message, host::WM_QUIT);
    // Once accepted, nothing is asked again.
    g_shellTestMessages.clear();
    EXPECT_TRUE(requestQuitFromWindow(true));
    EXPECT_TRUE(g_shellTestMessages.empty());
}

TEST_F(MainLoopTestFixture, WithoutApplicationSettingsNoHandlerIsAsked) {
    setManagerInTable(kManagerSlotApplicationSettings, nullptr);
    EXPECT_TRUE(askQuitHandlers(false));
    EXPECT_TRUE(g_shellTestMessages.empty());
}

TEST_F(MainLoopTestFixture, TheFocusMessageIsSentOnlyForProjectsNewerThanTheFixedVersion) {
    struct Case {
        const char* version;
        bool sent;
    };
    for (const Case c :
         {Case{kFocusMessageMinimumVersionText, false}, Case{"0.0.9", false}, Case{"2.0.0", true}}) {
        SCOPED_TRACE(c.version);
        resetMainLoopState();
        options->versionText = c.version;
        options->afterRead();
        g_shellTestMessages.clear();
        announceApplicationFocus(true);
        EXPECT_EQ(g_shellTestMessages,
                  c.sent ? std::vector<std::string>{"focus 1"} : std::vector<std::string>{});
    }
    // Losing the focus forgets the pressed keys.
    input->setKeyState(98, true);
    announceApplicationFocus(false);
    EXPECT_FALSE(input->isKeyHeld(98));
}

TEST_F(MainLoopTestFixture, AScriptsQuitIsAskedOnceRefusedFramesGoOnThenTheSecondEndsTheLoop) {
    // Headless, unfocused and without running in the background: the loop must still not wait for messages.
    g_shellState.headless = true;
    g_shellState.playerActive = true;
    g_shellTestRefusals = 1;
    setFrameHook(kFrameHookFirst, [] {
        ++g_mainLoopTestFrames;
        if (g_mainLoopTestFrames == 4) {
            g_mainLoopTestEvents.push_back(std::string("after refusal: state ") +
                                           std::to_string(getApplicationState()) + " player " +
                                           (g_shellState.playerActive ? "1" : "0"));
        }
        if (g_mainLoopTestFrames == 3 || g_mainLoopTestFrames == 6) {
            getInputManager()->quitAllowed = true;
        }
    });
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(g_mainLoopTestFrames, 6);
    EXPECT_EQ(getMainLoopFrameCount(), 6);
    EXPECT_EQ(g_mainLoopTestEvents, std::vector<std::string>{"after refusal: state 0 player 1"});
    EXPECT_TRUE(g_shellState.quitAccepted);
    // The accepted quit shut the engine down inside the loop: the listener is gone.
    EXPECT_EQ(getInputManager(), nullptr);
}

TEST_F(MainLoopTestFixture, AnUnattendedRunQuitsAfterItsFrameLimit) {
    g_shellState.headless = true;
    g_shellState.playerActive = true;
    getStartupOptions().frameLimit = 5;
    setFrameHook(kFrameHookFirst, mainLoopTestCountFrame);
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(g_mainLoopTestFrames, 5);
    EXPECT_EQ(std::count(g_shellTestMessages.begin(), g_shellTestMessages.end(), "quit"), 1);
}

TEST_F(MainLoopTestFixture, APauseRequestPausesAtTheNextPassAndNoFrameRunsUntilTheStateReturns) {
    // A window whose procedure plays the focus coming back and, later, the quit.
    host::WindowClass windowClass{};
    windowClass.lpszClassName = u"MainLoopTestWindow";
    windowClass.wndProc = [](host::WindowHandle window, uint32_t message, host::WParam wParam,
                             host::LParam lParam) -> host::LResult {
        if (message == host::WM_USER) {
            g_mainLoopTestEvents.push_back("resume after " + std::to_string(g_mainLoopTestFrames));
            setApplicationState(kApplicationRunning);
            return 0;
        }
        return host::defWindowProc(window, message, wParam, lParam);
    };
    ASSERT_NE(host::registerClass(windowClass), 0);
    const host::WindowHandle window =
        host::createWindow(0, u"MainLoopTestWindow", u"", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(window, 0u);
    g_shellState.windowFocused = true;
    g_shellState.playerActive = true;
    setFrameHook(kFrameHookFirst, [] {
        ++g_mainLoopTestFrames;
        if (g_mainLoopTestFrames == 2) {
            setApplicationState(kApplicationPauseRequested);
        }
        if (g_mainLoopTestFrames == 5) {
            getInputManager()->quitAllowed = true;
        }
    });
    std::thread waker([window] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        host::postMessage(window, host::WM_USER, 0, 0);
    });
    EXPECT_EQ(runMainLoop(), 0);
    waker.join();
    // Frame 3 ran in the pass that paused; none ran while paused.
    EXPECT_EQ(g_mainLoopTestEvents, std::vector<std::string>{"resume after 3"});
    EXPECT_EQ(g_mainLoopTestFrames, 5);
}

// The device fails at frame 3 (its note comes from the render thread as often as not): a batch run draws no
// frame after it and its scripts hear no quit; an interactive one goes on to its frame limit.
struct DeviceFailureCase {
    const char* name;
    bool batch;
    int framesRun;
    long quitMessages;
};

// A case prints as its name (its bytes hold pointers).
void PrintTo(const DeviceFailureCase& c, std::ostream* out) {
    *out << c.name;
}

class MainLoopDeviceFailureTest : public MainLoopTestFixture,
                                  public testing::WithParamInterface<DeviceFailureCase> {
protected:
    void TearDown() override {
        clearGraphicsDeviceFailure();
        parseCommandLine(0, nullptr);
        MainLoopTestFixture::TearDown();
    }
};

TEST_P(MainLoopDeviceFailureTest, ABatchRunWhoseDeviceFailedEndsBeforeItsNextFrameWithoutTheQuitMessage) {
    const DeviceFailureCase& c = GetParam();
    const char* arguments[] = {"vireo", "-batch-run"};
    parseCommandLine(c.batch ? 2 : 1, const_cast<char**>(arguments));
    clearGraphicsDeviceFailure();
    g_shellState.headless = true;
    g_shellState.playerActive = true;
    getStartupOptions().frameLimit = 8;
    setFrameHook(kFrameHookFirst, [] {
        if (++g_mainLoopTestFrames == 3) {
            std::thread renderThread([] { noteGraphicsDeviceFailure("texture 7 could not be made"); });
            renderThread.join();
        }
    });
    EXPECT_EQ(runMainLoop(), 0);
    EXPECT_EQ(g_mainLoopTestFrames, c.framesRun);
    EXPECT_EQ(std::count(g_shellTestMessages.begin(), g_shellTestMessages.end(), "quit"), c.quitMessages);
    EXPECT_EQ(deviceFailureEndsTheRun(), c.batch);
    EXPECT_EQ(getGraphicsDeviceFailure(), "texture 7 could not be made");
}

INSTANTIATE_TEST_SUITE_P(Runs, MainLoopDeviceFailureTest,
                         testing::Values(DeviceFailureCase{"BatchRun", true, 3, 0},
                                         DeviceFailureCase{"InteractiveRun", false, 8, 1}),
                         [](const testing::TestParamInfo<DeviceFailureCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace vireo
