// Window-message input: key codes, message routing, input events, game pixels and mouse capture.

#include "input/WindowMessageInput.h"

#include "core/log/Log.h"
#include "host/HidDevices.h"
#include "host/HostErrors.h"
#include "host/InputMessages.h"
#include "host/PointerInput.h"
#include "host/RawInput.h"
#include "host/Window.h"
#include "input/InputDeviceManager.h"
#include "input/InputEvent.h"
#include "input/InputManager.h"
#include "input/TextInput.h"
#include "math/Rounding.h"
#include "system/CrashFilter.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo {

namespace {

// Applies window messages to the input manager's state and builds input events from the same
// messages. handleInputWindowMessage updates keys, pointer, typed text and mouse capture;
// dispatchInputEvent builds an event with makeInputEvent and passes it to the shell's
// pushInputEvent. The event takes its position from the input manager, so a message's state change
// has to come before its event. Pointer conversions in both directions and event positions share
// one game view, and buildKeyCodeTable has to run before key events can carry a code.
InputShellServices g_inputShellServices{};
int32_t g_keyCodeTable[kKeyCodeTableSize] = {};
bool g_keyCodeTableBuilt = false;
host::WindowHandle g_capturedWindow = 0;
int32_t g_captureCount = 0;
Vector2 g_lastMouseEventPosition = {0, 0};

// The game view, or the whole client area of the window at scale 1.
GameViewPlacement windowInputGameView(host::WindowHandle window) {
    GameViewPlacement view{0, 0, 1.0f, 1.0f, 0};
    if (g_inputShellServices.getGameView != nullptr && g_inputShellServices.getGameView(&view)) {
        return view;
    }
    // The callback may have written part of the view before it answered false, so the defaults are
    // set again. Without a window the height stays 0.
    view = GameViewPlacement{0, 0, 1.0f, 1.0f, 0};
    host::WindowRect client{};
    if (window != 0 && host::getClientRect(window, &client)) {
        view.height = client.bottom - client.top;
    }
    return view;
}

bool windowInputKeyHeld(uint32_t virtualKey) {
    // The high bit of the key state means the key is down; the low bit, the toggle state, is
    // masked off.
    return (static_cast<uint16_t>(host::getKeyState(virtualKey)) & 0x8000) != 0;
}

bool windowInputIsHidBroadcast(host::LParam lParam) {
    const auto* broadcast = reinterpret_cast<const host::DevBroadcastDeviceInterface*>(lParam);
    // The type and size are checked before the class is read: the block has to be a device
    // interface and reach at least to its name. A null lParam is refused first.
    if (broadcast == nullptr || broadcast->dbcc_devicetype != host::DBT_DEVTYP_DEVICEINTERFACE ||
        broadcast->dbcc_size < offsetof(host::DevBroadcastDeviceInterface, dbcc_name)) {
        return false;
    }
    host::Guid hid = host::getHidGuid();
    return std::memcmp(&broadcast->dbcc_classguid, &hid, sizeof(hid)) == 0;
}

} // namespace

void setInputShellServices(const InputShellServices* services) {
    // The services are copied, so the caller's structure need not outlive the call. Null puts back
    // the default set.
    g_inputShellServices = services != nullptr ? *services : InputShellServices{};
}

const InputShellServices& getInputShellServices() {
    return g_inputShellServices;
}

String formatInputSystemError(int32_t code) {
    return formatSystemErrorMessage(code);
}

// Fills the table from virtual key to key code once; later calls return at once. An entry left at
// 0 means that the key has no code, and before the first call that holds for every key, so
// makeInputEvent would mark key presses as ignored.
void buildKeyCodeTable() {
    if (g_keyCodeTableBuilt) {
        return;
    }
    g_keyCodeTableBuilt = true;
    int32_t* t = g_keyCodeTable;
    std::memset(g_keyCodeTable, 0, sizeof(g_keyCodeTable));
    t[0x08] = 8;
    t[0x09] = 9;
    t[0x0D] = 13;
    t[0x11] = 306;
    t[0x13] = 19;
    t[0x14] = 301;
    t[0x1B] = 27;
    t[0x20] = 32;
    t[0x21] = 280;
    t[0x22] = 281;
    t[0x23] = 279;
    t[0x24] = 278;
    t[0x25] = 276;
    t[0x26] = 273;
    t[0x27] = 275;
    t[0x28] = 274;
    t[0x2C] = 317;
    t[0x2D] = 277;
    t[0x2E] = 127;
    for (int32_t i = 0; i <= 9; ++i) {
        // Two runs share the loop: 0x30 to 0x39 give 48 to 57, and 0x60 to 0x69 give 256 to 265.
        t[0x30 + i] = 48 + i;
        t[0x60 + i] = 256 + i;
    }
    for (int32_t i = 0; i < 26; ++i) {
        t[0x41 + i] = 97 + i;
    }
    t[0x5B] = 310;
    t[0x5C] = 309;
    t[0x5D] = 319;
    t[0x6A] = 268;
    t[0x6B] = 270;
    t[0x6D] = 269;
    t[0x6E] = 266;
    t[0x6F] = 267;
    for (int32_t i = 0; i < 15; ++i) {
        t[0x70 + i] = 282 + i;
    }
    t[0x90] = 300;
    t[0x91] = 302;
    t[0xA0] = 304;
    t[0xA1] = 303;
    // 306 is also the code of 0x11. A search from the code back to a key, as replayed input does
    // it, finds the lower virtual key first, so the order of the virtual keys matters for codes
    // given twice.
    t[0xA2] = 306;
    t[0xA3] = 305;
    t[0xA4] = 308;
    t[0xA5] = 307;
    t[0xBA] = 59;
    t[0xBB] = 61;
    t[0xBC] = 44;
    t[0xBD] = 45;
    t[0xBE] = 46;
    t[0xBF] = 47;
    t[0xC0] = 96;
    t[0xDB] = 91;
    t[0xDC] = 92;
    t[0xDD] = 93;
    t[0xDE] = 39;
    t[0xDF] = 96;
    t[0xE2] = 92;
}

KeyCode keyCodeFromVirtualKey(int32_t virtualKey) {
    if (virtualKey < 0 || virtualKey >= kKeyCodeTableSize) {
        return 0;
    }
    return g_keyCodeTable[virtualKey];
}

// Counts the buttons held over one window, so that the capture lasts until the last one is
// released. Left down, right down, left up, right up takes the count through 1, 2, 1, 0, and the
// capture ends at 0.
void captureMouse(host::WindowHandle window) {
    if (window != g_capturedWindow) {
        // Releasing can send WM_CAPTURECHANGED straight back into handleInputWindowMessage, which
        // zeroes the window and the count. Both are therefore set after this call; set before it,
        // they would be lost.
        host::releaseCapture();
        g_capturedWindow = window;
        g_captureCount = 1;
        host::setCapture(window);
    } else if (g_captureCount > 0) {
        ++g_captureCount;
    } else {
        g_captureCount = 1;
        host::setCapture(window);
    }
}

// A release without a matching capture takes the count below zero and leaves the host's capture
// alone. The next captureMouse for a window starts again at 1, because no captured window is
// recorded then.
void releaseMouseCapture() {
    --g_captureCount;
    if (g_captureCount == 0) {
        host::releaseCapture();
        g_capturedWindow = 0;
        g_captureCount = 0;
    }
}

host::WindowHandle getCapturedWindow() {
    return g_capturedWindow;
}

int32_t getMouseCaptureCount() {
    return g_captureCount;
}

// The result is 0 for each message, and *handled is set for the vertical wheel alone; other
// messages are left for the caller to process further. The caller has to clear *handled
// beforehand.
host::LResult handleInputWindowMessage(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                       host::LParam lParam, bool* handled) {
    InputDeviceManager* devices = getInputDeviceManager();
    auto setKey = [](KeyCode code, bool held) {
        if (InputManager* input = getInputManager()) {
            input->setKeyState(code, held);
        }
    };
    switch (message) {
    case host::WM_INPUT:
        if (devices != nullptr) {
            devices->onRawInput(window, message, wParam, lParam);
        }
        break;
    case host::WM_KEYDOWN:
    case host::WM_KEYUP:
    case host::WM_SYSKEYDOWN:
    case host::WM_SYSKEYUP:
        if (devices != nullptr) {
            devices->onKeyMessage(window, message, wParam, lParam);
        }
        break;
    case host::WM_CHAR: {
        uint16_t unit = static_cast<uint16_t>(wParam & 0xFFFF);
        // Control characters stay out of the input string except backspace (8), line feed (10) and
        // return (13). Tab is dropped here, though makeInputEvent keeps it as an event character.
        if (unit < 0x20 && unit != 8 && unit != 10 && unit != 13) {
            break;
        }
        appendUtf16CharToInputString(unit);
        break;
    }
    case host::WM_DEADCHAR:
        break;
    case host::WM_MOUSEMOVE: {
        // The coordinates are signed: while the mouse is captured, a pointer left of or above the
        // client area gives negative values.
        host::WindowPoint point{host::getXLParam(lParam), host::getYLParam(lParam)};
        if (!host::clientToScreen(window, &point)) {
            break;
        }
        Vector2 game{0, 0};
        if (screenPointToGamePixels(window, point.x, point.y, &game)) {
            if (InputManager* input = getInputManager()) {
                input->setMousePosition(game);
            }
        }
        break;
    }
    case host::WM_LBUTTONDOWN:
    // Windows sends the double-click message in place of the second press, so it has to press the
    // key and take the capture too; otherwise the release that follows would have no match.
    case host::WM_LBUTTONDBLCLK:
        captureMouse(window);
        setKey(kMouseButtonKeyBase + 0, true);
        break;
    case host::WM_RBUTTONDOWN:
    case host::WM_RBUTTONDBLCLK:
        captureMouse(window);
        setKey(kMouseButtonKeyBase + 1, true);
        break;
    case host::WM_MBUTTONDOWN:
    case host::WM_MBUTTONDBLCLK:
        captureMouse(window);
        setKey(kMouseButtonKeyBase + 2, true);
        break;
    case host::WM_XBUTTONDOWN:
    case host::WM_XBUTTONDBLCLK: {
        uint32_t which = host::hiWord(wParam);
        // Press and release use the same test, so an unknown button changes neither the key state
        // nor the capture count.
        if (which == host::XBUTTON1 || which == host::XBUTTON2) {
            captureMouse(window);
            setKey(which == host::XBUTTON1 ? kMouseButtonKeyBase + 3 : kMouseButtonKeyBase + 4, true);
        }
        break;
    }
    case host::WM_LBUTTONUP:
    case host::WM_RBUTTONUP:
    case host::WM_MBUTTONUP: {
        KeyCode code = message == host::WM_LBUTTONUP   ? kMouseButtonKeyBase + 0
                       : message == host::WM_RBUTTONUP ? kMouseButtonKeyBase + 1
                                                       : kMouseButtonKeyBase + 2;
        setKey(code, false);
        releaseMouseCapture();
        break;
    }
    case host::WM_XBUTTONUP: {
        uint32_t which = host::hiWord(wParam);
        if (which == host::XBUTTON1 || which == host::XBUTTON2) {
            setKey(which == host::XBUTTON1 ? kMouseButtonKeyBase + 3 : kMouseButtonKeyBase + 4, false);
            releaseMouseCapture();
        }
        break;
    }
    case host::WM_MOUSEWHEEL:
        if (handled != nullptr) {
            *handled = true;
        }
        break;
    case host::WM_MOUSEHWHEEL:
        break;
    case host::WM_CAPTURECHANGED:
        // The capture has already gone elsewhere, so the state is forgotten without calling
        // releaseCapture, which could take it from its new owner.
        g_capturedWindow = 0;
        g_captureCount = 0;
        break;
    case host::WM_DEVICECHANGE:
        // lParam is read as a device block just for arrival and removal, because other device
        // events may carry something else there.
        if (devices != nullptr &&
            (wParam == host::DBT_DEVICEARRIVAL || wParam == host::DBT_DEVICEREMOVECOMPLETE) &&
            windowInputIsHidBroadcast(lParam)) {
            const auto* broadcast = reinterpret_cast<const host::DevBroadcastDeviceInterface*>(lParam);
            devices->onDeviceChange(broadcast->dbcc_name, wParam == host::DBT_DEVICEARRIVAL);
        }
        break;
    default:
        break;
    }
    return 0;
}

// Gives whole game pixels with y counted upward from the bottom row. The result is not clamped, so
// a point outside the view gives values below 0 or past the height. A null out merely tests
// whether the conversion works; on failure out is left untouched.
bool screenPointToGamePixels(host::WindowHandle window, int32_t screenX, int32_t screenY, Vector2* out) {
    if (!host::isWindow(window)) {
        return false;
    }
    host::WindowPoint point{screenX, screenY};
    if (!host::screenToClient(window, &point)) {
        String text = formatInputSystemError(host::getLastError());
        String message;
        message.append("The mouse position could not be converted into the window's coordinates: ");
        message.append(text.c_str());
        VIREO_REPORT_ERROR(message.c_str());
        return false;
    }
    GameViewPlacement view = windowInputGameView(window);
    // The scale is game pixels per client pixel. Client (100, 50) with offset (10, 20), scale 2
    // and height 600 gives gx = 180 and gy = 60, and y becomes 600 - 60 - 1 = 539.
    int32_t gx = roundToInt(static_cast<float>(point.x - view.offsetX) * view.scaleX);
    int32_t gy = roundToInt(static_cast<float>(point.y - view.offsetY) * view.scaleY);
    if (out != nullptr) {
        out->x = static_cast<float>(gx);
        out->y = static_cast<float>(view.height - gy - 1);
    }
    return true;
}

// The inverse of screenPointToGamePixels, but ending at client rather than screen coordinates.
// Game (180, 539) with offset (10, 20), scale 2 and height 600 is row 60 from the top and gives
// client (100, 50). Here out must not be null.
bool gamePixelsToClientPoint(host::WindowHandle window, Vector2 game, host::WindowPoint* out) {
    if (!host::isWindow(window)) {
        return false;
    }
    GameViewPlacement view = windowInputGameView(window);
    // A scale of 0 would divide by zero below, so it is taken as 1.
    const float scaleX = view.scaleX != 0.0f ? view.scaleX : 1.0f;
    const float scaleY = view.scaleY != 0.0f ? view.scaleY : 1.0f;
    const float rowFromTop = static_cast<float>(view.height) - 1.0f - game.y;
    out->x = roundToInt(game.x / scaleX) + view.offsetX;
    out->y = roundToInt(rowFromTop / scaleY) + view.offsetY;
    return true;
}

// Besides filling the event, this moves g_lastMouseEventPosition on for mouse messages other than
// the wheel, so it should run once per message: a second call for the same move would see no
// movement and mark the event ignored.
void makeInputEvent(InputEvent& event, uint32_t message, host::WParam wParam, host::LParam lParam,
                    host::WindowHandle window) {
    event.position = {0, 0};
    event.delta = {0, 0};
    event.commandText = nullptr;
    event.kind = kInputEventIgnore;
    event.button = 0;
    event.clickCount = 0;
    bool mouse = false;
    bool key = false;
    uint32_t lWord = static_cast<uint32_t>(lParam);
    switch (message) {
    case host::WM_KEYDOWN:
    case host::WM_SYSKEYDOWN:
        event.kind = kInputEventKeyDown;
        key = true;
        break;
    case host::WM_KEYUP:
    case host::WM_SYSKEYUP:
        event.kind = kInputEventKeyUp;
        key = true;
        break;
    case host::WM_CHAR:
        if ((lWord & host::kKeyTransitionBit) == 0) {
            event.kind = kInputEventKeyDown;
            key = true;
        }
        break;
    case host::WM_MOUSEMOVE:
        mouse = true;
        event.kind = kInputEventMouseMove;
        if ((wParam & host::MK_LBUTTON) != 0) {
            event.kind = kInputEventMouseDrag;
            event.button = 0;
        }
        if ((wParam & host::MK_RBUTTON) != 0) {
            event.kind = kInputEventMouseDrag;
            event.button = 1;
        }
        if ((wParam & host::MK_MBUTTON) != 0) {
            event.kind = kInputEventMouseDrag;
            event.button |= 2;
        }
        break;
    case host::WM_LBUTTONDOWN:
    case host::WM_LBUTTONUP:
    case host::WM_LBUTTONDBLCLK:
    case host::WM_RBUTTONDOWN:
    case host::WM_RBUTTONUP:
    case host::WM_RBUTTONDBLCLK:
    case host::WM_MBUTTONDOWN:
    case host::WM_MBUTTONUP:
    case host::WM_MBUTTONDBLCLK: {
        mouse = true;
        // The nine button messages are numbered in a row, three to a button. WM_MBUTTONUP lies 7
        // after WM_LBUTTONDOWN: 7 % 3 = 1 is a release and 7 / 3 = 2 is the middle button.
        uint32_t step = (message - host::WM_LBUTTONDOWN) % 3; // down, up, double click
        event.button = static_cast<int32_t>((message - host::WM_LBUTTONDOWN) / 3);
        event.kind = step == 1 ? kInputEventMouseUp : kInputEventMouseDown;
        event.clickCount = step == 2 ? 2 : 1;
        break;
    }
    case host::WM_MOUSEWHEEL:
        mouse = true;
        event.kind = kInputEventScrollWheel;
        // The vertical sign is turned because event y runs downward: rolling the wheel forward, a
        // positive wheel delta, gives a negative delta.y. The horizontal wheel keeps its sign.
        event.delta.y = -static_cast<float>(host::getWheelDeltaWParam(wParam)) / kWheelStep * kScrollScale;
        break;
    case host::WM_MOUSEHWHEEL:
        mouse = true;
        event.kind = kInputEventScrollWheel;
        event.delta.x = static_cast<float>(host::getWheelDeltaWParam(wParam)) / kWheelStep * kScrollScale;
        break;
    default:
        break;
    }

    event.modifiers = 0;
    if (event.kind != kInputEventIgnore) {
        if (windowInputKeyHeld(host::VK_SHIFT)) {
            event.modifiers |= kInputModifierShift;
        }
        if (windowInputKeyHeld(host::VK_CONTROL)) {
            event.modifiers |= kInputModifierControl;
        }
        if (windowInputKeyHeld(host::VK_MENU)) {
            event.modifiers |= kInputModifierAlt;
        }
        if (windowInputKeyHeld(host::VK_LWIN) || windowInputKeyHeld(host::VK_RWIN)) {
            event.modifiers |= kInputModifierCommand;
        }
        if (windowInputKeyHeld(host::VK_CAPITAL)) {
            event.modifiers |= kInputModifierCapsLock;
        }
    }

    Vector2 mousePosition{0, 0};
    if (InputManager* input = getInputManager()) {
        // The position comes from the input manager and not from lParam, so the event sees what
        // the state update stored. Without a manager the pointer counts as (0, 0).
        mousePosition = input->mousePosition;
    }
    GameViewPlacement view = windowInputGameView(window);
    event.position.x = mousePosition.x;
    event.position.y = static_cast<float>(view.height) - mousePosition.y;

    if (mouse) {
        event.pressure = 1.0f;
        // A wheel event keeps the scroll amount in delta. For the other mouse events delta is the
        // way from the previous one, button events included.
        if (event.kind != kInputEventScrollWheel) {
            event.delta = {event.position.x - g_lastMouseEventPosition.x,
                           event.position.y - g_lastMouseEventPosition.y};
            g_lastMouseEventPosition = event.position;
            // Windows can send a move although the pointer stayed where it was; such a move or
            // drag is marked ignored. Presses and releases are kept even with a zero delta.
            if ((event.kind == kInputEventMouseMove || event.kind == kInputEventMouseDrag) &&
                event.delta.x == 0 && event.delta.y == 0) {
                event.kind = kInputEventIgnore;
            }
        }
    } else {
        event.pressure = 0.0f;
        event.button = 0;
        event.delta = {0, 0};
        event.clickCount = 0;
    }

    event.character = 0;
    event.keyCode = 0;
    if (key) {
        if (message == host::WM_CHAR) {
            uint16_t unit = static_cast<uint16_t>(wParam & 0xFFFF);
            event.character = unit;
            // Tab, line feed and return pass as characters; other control characters and 0x7F make
            // the event ignored. Backspace thus reaches the queue through its key message.
            if (unit == 0x7F || (unit < 0x20 && unit != 9 && unit != 10 && unit != 13)) {
                event.kind = kInputEventIgnore;
            }
        } else {
            uint32_t virtualKey = static_cast<uint32_t>(wParam);
            bool extended = (lWord & host::kKeyExtendedBit) != 0;
            // Key messages give the same virtual key for the left and right Control or Alt, and
            // the extended bit tells them apart. Control with the bit set becomes VK_RCONTROL,
            // whose code in the table is 305 instead of 306.
            if (virtualKey == host::VK_CONTROL) {
                virtualKey = extended ? host::VK_RCONTROL : host::VK_LCONTROL;
            } else if (virtualKey == host::VK_MENU) {
                virtualKey = extended ? host::VK_RMENU : host::VK_LMENU;
            }
            KeyCode code = virtualKey < static_cast<uint32_t>(kKeyCodeTableSize)
                               ? keyCodeFromVirtualKey(static_cast<int32_t>(virtualKey))
                               : 0;
            event.keyCode = static_cast<uint16_t>(code);
            if (code == 0) {
                event.kind = kInputEventIgnore;
            }
            // Marks keys outside the text ranges. 0x25 and 0x70 get the flag; 0x41 and 0xBA do
            // not. The side-specific Control and Alt keys chosen above lie past 0x70 and get it
            // too.
            if ((virtualKey >= 0x21 && virtualKey <= 0x2F) ||
                (virtualKey >= 0x70 && !(virtualKey >= 0xBA && virtualKey <= 0xDF))) {
                event.modifiers |= kInputModifierFunctionKey;
            }
        }
        if (event.keyCode == kKeyBackspace) {
            event.modifiers |= kInputModifierFunctionKey;
        }
        // Return arrives as 13 and is passed on as 10, so the queue sees one line-end character.
        if (event.character == 13) {
            event.character = 10;
        }
    }
}

void dispatchInputEvent(host::WindowHandle window, uint32_t message, host::WParam wParam,
                        host::LParam lParam) {
    InputEvent event;
    makeInputEvent(event, message, wParam, lParam, window);
    // Events marked ignored are pushed as well, so the receiver has to look at the kind. Without
    // the service the event is dropped, but the last mouse position has still moved on.
    if (g_inputShellServices.pushInputEvent != nullptr) {
        g_inputShellServices.pushInputEvent(event);
    }
    // The event's destructor frees its text.
}

// Clears the bookkeeping without calling releaseCapture, so a capture the host still holds is not
// ended here. The shell services and the key code table stay as they are.
void resetWindowMessageInput() {
    g_capturedWindow = 0;
    g_captureCount = 0;
    g_lastMouseEventPosition = {0, 0};
}

} // namespace vireo
