// The running program's input: the shell's services that the program installs reach the input code, so
// the start-up's steps create the input device manager for the main window, the window's activation
// switches input on and off, and a key message sent to the main window reaches the input manager (and
// its event the input event queue) at the next main-loop iteration; and the system cursor comes back at the
// tear-down.
#include "ShellTestWorld.h"

#include "host/HostTestSupport.h"
#include "host/PointerInput.h"
#include "host/RawInput.h"
#include "host/Window.h"
#include "input/InputDeviceManager.h"
#include "input/InputEventQueue.h"
#include "input/WindowMessageInput.h"
#include "platform/MainWindow.h"
#include "platform/ProgramServices.h"
#include "platform/Startup.h"

#include <optional>

namespace vireo {

class ProgramInputTestWorld : public ShellTestWorld {
protected:
    void SetUp() override {
        ShellTestWorld::SetUp();
        runtime.emplace("XDG_RUNTIME_DIR", scratch.path().c_str());
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        host::resetRawInput();
        installShellServiceTables();
        ASSERT_NE(createScreenManager(), nullptr);
        ASSERT_NE(registerMainWindowClass(kMainWindowClassName, &mainWindowProc, kMainWindowClassStyle), 0);
        createMainWindow();
        ASSERT_NE(g_shellState.mainWindow, 0u);
        g_shellState.playerActive = true;
    }
    void TearDown() override {
        shutdownInputDevices();
        if (g_shellState.mainWindow != 0) {
            host::destroyWindow(g_shellState.mainWindow);
        }
        unregisterWindowClass(kMainWindowClassName);
        destroyInputEventQueue();
        setInputShellServices(nullptr);
        setMainWindowServices(nullptr);
        host::resetRawInput();
        host::releaseCapture();
        resetWindowMessageInput();
        host::closeWindowSystem();
        runtime.reset();
        ShellTestWorld::TearDown();
    }
    void post(uint32_t message, host::WParam wParam, host::LParam lParam) {
        host::postMessage(g_shellState.mainWindow, message, wParam, lParam);
        host::Message m;
        while (host::peekMessage(&m, 0, 0, 0, host::PM_REMOVE)) {
            host::translateMessage(m);
            host::dispatchMessage(m);
        }
    }
    static host::LParam keyBits(uint32_t scan, bool down) {
        uint32_t bits = 1u | (scan << 16);
        if (!down) {
            bits |= host::kKeyPreviousBit | host::kKeyTransitionBit;
        }
        return static_cast<host::LParam>(static_cast<int32_t>(bits));
    }

    HostTestScratch scratch;
    std::optional<HostTestEnvironment> runtime;
};

// The tear-down (and a crash report) releases the cursor's clip and shows the cursor once more, whatever a
// locked cursor left behind.
TEST_F(ProgramInputTestWorld, TheShellsCursorReleaseRemovesTheClipAndShowsTheCursorAgain) {
    const auto release = getShellServices().releaseCursorClip;
    ASSERT_NE(release, nullptr);
    const host::WindowRect point = {40, 30, 41, 31};
    host::clipCursor(&point);
    const int32_t shownBefore = host::showCursor(false);
    EXPECT_FALSE(host::isCursorShown());
    release();
    EXPECT_FALSE(host::getClipCursor(nullptr));
    EXPECT_TRUE(host::isCursorShown());
    EXPECT_EQ(host::showCursor(false), shownBefore);
    host::showCursor(true);
}

TEST_F(ProgramInputTestWorld, TheStartupCreatesTheDeviceManagerAndAKeyToTheMainWindowReachesTheInputManager) {
    const ShellServices& services = getShellServices();
    ASSERT_NE(services.hasInputDeviceManager, nullptr);
    ASSERT_NE(services.createInputDeviceManager, nullptr);
    ASSERT_NE(services.updateInputDevices, nullptr);
    ASSERT_NE(services.destroyInputDeviceManager, nullptr);

    // The start-up's step for the window: create the device manager when there is none, else re-bind it.
    EXPECT_FALSE(services.hasInputDeviceManager());
    services.createInputDeviceManager(g_shellState.mainWindow);
    ASSERT_TRUE(services.hasInputDeviceManager());
    EXPECT_EQ(getInputDeviceManager()->window, g_shellState.mainWindow);
    services.attachInputDeviceManager(g_shellState.mainWindow);
    EXPECT_TRUE(services.hasInputDeviceManager());

    // The window is activated; a key goes down.
    post(host::WM_ACTIVATE, host::WA_ACTIVE, 0);
    EXPECT_TRUE(getInputDeviceManager()->active);
    post(host::WM_KEYDOWN, 'K', keyBits(0x25, true));
    EXPECT_FALSE(input->isKeyHeld(107)) << "key messages wait for the main loop's update";
    services.updateInputDevices(false);
    EXPECT_TRUE(input->isKeyHeld(107));
    EXPECT_TRUE(input->wasKeyPressed(107));
    EXPECT_EQ(std::string(input->typedText.c_str()), "k") << "the translated character is typed";

    // Its events wait in the queue until the frame's end empties it.
    InputEventQueue& queue = getInputEventQueue();
    ASSERT_EQ(queue.count(), 2u);
    EXPECT_EQ(queue.at(0).kind, kInputEventKeyDown);
    EXPECT_EQ(queue.at(0).keyCode, 107);
    EXPECT_EQ(queue.at(1).character, u'k');
    services.clearInputEvents();
    EXPECT_EQ(queue.count(), 0u);

    // Losing the activation stops the transfer and releases the key; the device manager goes with the quit.
    post(host::WM_ACTIVATE, host::WA_INACTIVE, 0);
    EXPECT_FALSE(getInputDeviceManager()->active);
    EXPECT_FALSE(input->isKeyHeld(107));
    services.destroyInputDeviceManager();
    EXPECT_FALSE(services.hasInputDeviceManager());
    post(host::WM_KEYDOWN, 'J', keyBits(0x24, true));
    services.updateInputDevices(false);
    EXPECT_FALSE(input->isKeyHeld(106)) << "without the device manager key messages are dropped";
}

TEST_F(ProgramInputTestWorld, TheInputLayerReadsTheScreenManagerAndTheFrameItsTextEntryFocus) {
    const ShellServices& services = getShellServices();
    const InputShellServices& inputServices = getInputShellServices();
    ASSERT_NE(inputServices.getGameView, nullptr);
    ScreenManager* screen = getScreenManager();
    GameViewPlacement view{};
    // The screen takes the main window's size when the window is attached.
    ASSERT_NE(screen->getWindow(), 0u);
    ASSERT_TRUE(inputServices.getGameView(&view));
    EXPECT_EQ(view.height, screen->getHeight());
    ASSERT_TRUE(screen->resizeToWindowSize(320, 200));
    EXPECT_EQ(screen->getHeight(), 200);
    ASSERT_TRUE(inputServices.getGameView(&view));
    EXPECT_EQ(view.height, screen->getHeight());
    EXPECT_EQ(view.offsetX, 0);
    EXPECT_EQ(view.scaleX, 1.0f);
    EXPECT_EQ(inputServices.isFullScreen(), screen->isFullScreen());

    // The pointer counts rows from the bottom of the screen manager's height.
    post(host::WM_MOUSEMOVE, 0, host::makeLParam(5, 0));
    EXPECT_EQ(input->mousePosition.x, 5.0f);
    EXPECT_EQ(input->mousePosition.y, static_cast<float>(screen->getHeight() - 1));

    EXPECT_FALSE(services.isInputResetPending());
    input->textEntryFocused = true;
    EXPECT_TRUE(services.isInputResetPending());
}

} // namespace vireo
