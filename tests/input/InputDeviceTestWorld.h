#pragma once
// The world of the device-input tests: the input test world (key names, an input manager, a time
// manager), a headless window system with one window whose procedure routes its messages through the
// window-message input, the input device manager and the input-method handling as the main window does,
// a capture of the input events the window-message layer queues, and a game view the tests can place.
#include "host/HidDevices.h"
#include "host/HostTestSupport.h"
#include "host/InputMethod.h"
#include "host/PointerInput.h"
#include "host/RawInput.h"
#include "host/Window.h"
#include "input/InputDeviceManager.h"
#include "input/InputEvent.h"
#include "input/InputTestWorld.h"
#include "input/TextInput.h"
#include "input/WindowMessageInput.h"

#include <optional>
#include <vector>

namespace vireo {

// Events the window-message layer queued, in order (kind 11 is dropped as the queue does).
inline std::vector<InputEvent> g_inputDeviceTestEvents;
inline GameViewPlacement g_inputDeviceTestView{0, 0, 1.0f, 1.0f, 200};
inline bool g_inputDeviceTestFullScreen = false;
inline std::vector<uint32_t> g_inputDeviceTestMessages;

inline bool inputDeviceTestGameView(GameViewPlacement* out) {
    *out = g_inputDeviceTestView;
    return true;
}
inline bool inputDeviceTestIsFullScreen() {
    return g_inputDeviceTestFullScreen;
}
inline void inputDeviceTestPush(const InputEvent& event) {
    if (event.kind != kInputEventIgnore) {
        g_inputDeviceTestEvents.push_back(event);
    }
}

// The main window's input path: input handling, event dispatch, then the input method.
inline host::LResult inputDeviceTestProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                         host::LParam lParam) {
    g_inputDeviceTestMessages.push_back(message);
    bool handled = false;
    host::LResult result = handleInputWindowMessage(window, message, wParam, lParam, &handled);
    dispatchInputEvent(window, message, wParam, lParam);
    if (handled) {
        return result;
    }
    bool imeHandled = false;
    host::LResult imeResult = handleImeComposition(window, message, wParam, lParam, &imeHandled);
    if (imeHandled) {
        return imeResult;
    }
    return host::defWindowProc(window, message, wParam, lParam);
}

class InputDeviceTestWorld : public InputTestWorld {
protected:
    static constexpr int32_t kWindowX = 100;
    static constexpr int32_t kWindowY = 50;
    static constexpr int32_t kWindowWidth = 320;
    static constexpr int32_t kWindowHeight = 200;

    void SetUp() override {
        InputTestWorld::SetUp();
        runtime.emplace("XDG_RUNTIME_DIR", scratch.path().c_str());
        ASSERT_TRUE(host::openWindowSystem(host::WindowSystemKind::Headless));
        host::resetRawInput();
        host::resetInputMethod();
        host::removeAllVirtualHidDevices();
        resetWindowMessageInput();
        resetTypedTextPairing();
        g_inputDeviceTestEvents.clear();
        g_inputDeviceTestMessages.clear();
        g_inputDeviceTestView = GameViewPlacement{0, 0, 1.0f, 1.0f, kWindowHeight};
        g_inputDeviceTestFullScreen = false;
        InputShellServices services{};
        services.getGameView = &inputDeviceTestGameView;
        services.isFullScreen = &inputDeviceTestIsFullScreen;
        services.pushInputEvent = &inputDeviceTestPush;
        setInputShellServices(&services);
        host::WindowClass windowClass{};
        windowClass.style = host::CS_DBLCLKS;
        windowClass.wndProc = &inputDeviceTestProc;
        windowClass.lpszClassName = u"InputDeviceTestWindow";
        ASSERT_NE(host::registerClass(windowClass), 0);
        window = host::createWindow(0, u"InputDeviceTestWindow", u"Input", host::WS_VISIBLE, kWindowX,
                                    kWindowY, kWindowWidth, kWindowHeight, 0, 0, 0, nullptr);
        ASSERT_NE(window, 0u);
        pump();
        buildKeyCodeTable();
    }
    void TearDown() override {
        shutdownInputDevices();
        host::removeAllVirtualHidDevices();
        host::resetRawInput();
        host::resetInputMethod();
        host::releaseCapture();
        resetWindowMessageInput();
        resetTypedTextPairing();
        setInputShellServices(nullptr);
        g_inputDeviceTestEvents.clear();
        host::closeWindowSystem();
        runtime.reset();
        InputTestWorld::TearDown();
    }

    // Retrieves and dispatches every message waiting, as the main loop does.
    void pump() {
        host::Message message;
        while (host::peekMessage(&message, 0, 0, 0, host::PM_REMOVE)) {
            if (message.message == host::WM_PAINT) {
                host::validateRect(message.hwnd, nullptr);
                continue;
            }
            host::translateMessage(message);
            host::dispatchMessage(message);
        }
    }
    // Posts a message to the window and runs the message loop.
    void post(uint32_t message, host::WParam wParam, host::LParam lParam) {
        host::postMessage(window, message, wParam, lParam);
        pump();
    }
    // A key message's lParam: repeat count 1, the scan code and the flag bits.
    static host::LParam keyBits(uint32_t scan, bool down, bool extended = false, bool alt = false) {
        uint32_t bits = 1u | (scan << 16);
        if (extended) {
            bits |= host::kKeyExtendedBit;
        }
        if (alt) {
            bits |= host::kKeyContextBit;
        }
        if (!down) {
            bits |= host::kKeyPreviousBit | host::kKeyTransitionBit;
        }
        return static_cast<host::LParam>(static_cast<int32_t>(bits));
    }
    void startDevices() {
        initializeInputDevices(window);
        ASSERT_TRUE(hasInputDeviceManager());
        activateInputDevices();
    }
    InputDeviceManager& devices() { return *getInputDeviceManager(); }

    HostTestScratch scratch;
    std::optional<HostTestEnvironment> runtime;
    host::WindowHandle window = 0;
};

} // namespace vireo
