// Replayed input: pointer moves, mouse buttons and keys posted as the main window's input messages.

#include "input/ReplayedInput.h"

#include "core/log/Log.h"
#include "host/PointerInput.h"
#include "host/Window.h"
#include "input/InputDeviceManager.h"
#include "input/InputManager.h"
#include "input/WindowMessageInput.h"

#include <cstdio>

namespace vireo {

namespace {

// A key message for one press, not repeated: a repeat count of 1, no scan code.
constexpr uint32_t kReplayedKeyRepeatCount = 1;

struct ReplayedMouseButton {
    uint32_t downMessage;
    uint32_t upMessage;
    uint32_t heldFlag;
};
constexpr ReplayedMouseButton kReplayedMouseButtons[kReplayedMouseButtonCount] = {
    {host::WM_LBUTTONDOWN, host::WM_LBUTTONUP, host::MK_LBUTTON},
    {host::WM_RBUTTONDOWN, host::WM_RBUTTONUP, host::MK_RBUTTON},
    {host::WM_MBUTTONDOWN, host::WM_MBUTTONUP, host::MK_MBUTTON},
};

// The MK_ flags of the replayed buttons held, and the client point the pointer was last moved to.
uint32_t g_replayedButtonsHeld = 0;
host::WindowPoint g_replayedPointer{0, 0};

// Input replayed while no window takes input, kept for the next input update: the message a window would
// have had, and what it changes in the input manager.
struct PendingReplayedInput {
    uint32_t message;
    host::WParam wParam;
    host::LParam lParam;
    Vector2 pointer;
    KeyCode key;
    bool down;
};
PendingReplayedInput g_pendingReplayedInput[kReplayedInputPendingCapacity];
int32_t g_pendingReplayedInputCount = 0;

void replayedInputReport(const char* format, const char* what) {
    char message[160];
    std::snprintf(message, sizeof(message), format, what);
    VIREO_REPORT_ERROR(message);
}

// The window the input devices read; 0 when none runs (a run without graphics).
host::WindowHandle replayedInputWindow() {
    const InputDeviceManager* devices = getInputDeviceManager();
    const host::WindowHandle window = devices != nullptr ? devices->window : 0;
    return window != 0 && host::isWindow(window) ? window : 0;
}

// Without a window: kept for the next input update. False, with a report, without an input manager or
// when a frame replays more than the pending list holds.
bool replayedInputKeep(const char* what, const PendingReplayedInput& input) {
    if (getInputManager() == nullptr) {
        replayedInputReport("Replayed input: no input manager, the %s is dropped", what);
        return false;
    }
    if (g_pendingReplayedInputCount >= kReplayedInputPendingCapacity) {
        replayedInputReport("Replayed input: too much input for one frame, the %s is dropped", what);
        return false;
    }
    g_pendingReplayedInput[g_pendingReplayedInputCount++] = input;
    return true;
}

host::LParam replayedPointerParameter() {
    return host::makeLParam(static_cast<uint32_t>(g_replayedPointer.x),
                            static_cast<uint32_t>(g_replayedPointer.y));
}

// The first virtual key whose key code is the code: the key a keyboard sends for it; 0 for none.
uint32_t replayedVirtualKey(KeyCode code) {
    buildKeyCodeTable();
    for (int32_t virtualKey = 1; virtualKey < kKeyCodeTableSize; ++virtualKey) {
        if (keyCodeFromVirtualKey(virtualKey) == code) {
            return static_cast<uint32_t>(virtualKey);
        }
    }
    return 0;
}

} // namespace

bool postReplayedPointerMove(Vector2 gamePixels) {
    const host::WindowHandle window = replayedInputWindow();
    if (window == 0) {
        return replayedInputKeep("pointer move",
                                 {host::WM_MOUSEMOVE, g_replayedButtonsHeld, 0, gamePixels, kKeyNone, false});
    }
    host::WindowPoint client{0, 0};
    if (!gamePixelsToClientPoint(window, gamePixels, &client)) {
        return false;
    }
    g_replayedPointer = client;
    host::WindowPoint screen = client;
    if (host::clientToScreen(window, &screen)) {
        host::setCursorPos(screen.x, screen.y);
    }
    return host::postMessage(window, host::WM_MOUSEMOVE, g_replayedButtonsHeld, replayedPointerParameter());
}

bool postReplayedMouseButton(int32_t button, bool down) {
    if (button < 0 || button >= kReplayedMouseButtonCount) {
        char message[96];
        std::snprintf(message, sizeof(message),
                      "Replayed input: no mouse button %d (0 left, 1 right, 2 middle)",
                      static_cast<int>(button));
        VIREO_REPORT_ERROR(message);
        return false;
    }
    const ReplayedMouseButton& kind = kReplayedMouseButtons[button];
    const uint32_t held =
        down ? g_replayedButtonsHeld | kind.heldFlag : g_replayedButtonsHeld & ~kind.heldFlag;
    const uint32_t message = down ? kind.downMessage : kind.upMessage;
    const host::WindowHandle window = replayedInputWindow();
    const bool posted =
        window != 0 ? host::postMessage(window, message, held, replayedPointerParameter())
                    : replayedInputKeep("mouse button",
                                        {message, held, 0, {0, 0}, kMouseButtonKeyBase + button, down});
    if (posted) {
        g_replayedButtonsHeld = held;
    }
    return posted;
}

bool postReplayedKey(KeyCode code, bool down) {
    const uint32_t virtualKey = replayedVirtualKey(code);
    if (virtualKey == 0) {
        char message[96];
        std::snprintf(message, sizeof(message), "Replayed input: no keyboard key gives the key code %d",
                      static_cast<int>(code));
        VIREO_REPORT_ERROR(message);
        return false;
    }
    const uint32_t bits = down ? kReplayedKeyRepeatCount
                               : kReplayedKeyRepeatCount | host::kKeyPreviousBit | host::kKeyTransitionBit;
    const uint32_t message = down ? host::WM_KEYDOWN : host::WM_KEYUP;
    const auto lParam = static_cast<host::LParam>(static_cast<int32_t>(bits));
    const host::WindowHandle window = replayedInputWindow();
    if (window == 0) {
        return replayedInputKeep("key", {message, virtualKey, lParam, {0, 0}, code, down});
    }
    return host::postMessage(window, message, virtualKey, lParam);
}

void deliverPendingReplayedInput() {
    InputManager* input = getInputManager();
    for (int32_t i = 0; i < g_pendingReplayedInputCount; ++i) {
        const PendingReplayedInput& pending = g_pendingReplayedInput[i];
        if (input != nullptr) {
            if (pending.message == host::WM_MOUSEMOVE) {
                input->setMousePosition(pending.pointer);
            } else {
                input->setKeyState(pending.key, pending.down);
            }
        }
        // The event reads the pointer from the input manager, as a window's would.
        dispatchInputEvent(0, pending.message, pending.wParam, pending.lParam);
    }
    g_pendingReplayedInputCount = 0;
}

void resetReplayedInput() {
    g_replayedButtonsHeld = 0;
    g_replayedPointer = {0, 0};
    g_pendingReplayedInputCount = 0;
}

} // namespace vireo
