// The back end's input events into the host's window core: keys, mouse buttons (with double clicks), the
// wheel and motion become the input messages of the window's thread.

#include "core/threads/Mutex.h"
#include "host/Window.h"
#include "host/WindowBackend.h"
#include "host/WindowSystemInternal.h"

namespace vireo::host::windowcore {

namespace {

// A button's up message follows its down message, and its double-click message the up message.
constexpr uint32_t kButtonUpOffset = 1;
constexpr uint32_t kButtonDoubleClickOffset = 2;

// What a mouse event becomes for its window.
struct InputMouseMessage {
    uint32_t message = 0;
    WParam wParam = 0;
    LParam lParam = 0;
};

// The one way a mouse event reaches a window. Under the window system's lock the cursor moves to the
// event's screen position, makeMessage fills the event's message for the window's record (false: the event
// makes none) and the message is queued for the window's thread, stamped with this process's clock and the
// cursor. Events of unknown windows are dropped.
template <typename MakeMessage>
void inputForwardMouse(unsigned long native, int32_t screenX, int32_t screenY, MakeMessage&& makeMessage) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr) {
        return;
    }
    ws->cursor = WindowPoint{screenX, screenY};
    InputMouseMessage made;
    if (!makeMessage(*ws, *record, made)) {
        return;
    }
    Message posted{
        record->handle, made.message, made.wParam, made.lParam, windowNowMilliseconds(), ws->cursor, 0};
    windowPostLocked(*ws, record->thread, posted);
}

// The down message of a button (1 left, 2 middle, 3 right, 8 and 9 the extra buttons) and its wParam, which
// names the extra button too; false for any other button.
bool inputButtonDownMessage(int button, uint32_t keys, uint32_t& downMessage, WParam& wParam) {
    switch (button) {
    case 1:
        downMessage = WM_LBUTTONDOWN;
        return true;
    case 2:
        downMessage = WM_MBUTTONDOWN;
        return true;
    case 3:
        downMessage = WM_RBUTTONDOWN;
        return true;
    case 8:
    case 9:
        downMessage = WM_XBUTTONDOWN;
        wParam = makeWParam(keys, button == 8 ? XBUTTON1 : XBUTTON2);
        return true;
    default:
        return false;
    }
}

// Notes a press in the window's last-click record. True when it is the second press of a double click:
// the same button again within the double-click time and distance, after a press that was not one.
bool inputNoteClick(WindowRecord& record, int button, int32_t x, int32_t y, uint32_t timeMilliseconds) {
    int32_t dx = x - record.lastClickX;
    int32_t dy = y - record.lastClickY;
    bool again = record.lastClickButton == button && !record.lastClickWasDouble &&
                 timeMilliseconds - record.lastClickTime <= kDoubleClickMilliseconds &&
                 dx <= kDoubleClickDistance && dx >= -kDoubleClickDistance && dy <= kDoubleClickDistance &&
                 dy >= -kDoubleClickDistance;
    record.lastClickWasDouble = again;
    record.lastClickButton = button;
    record.lastClickTime = timeMilliseconds;
    record.lastClickX = x;
    record.lastClickY = y;
    return again;
}

} // namespace

void nativeKey(unsigned long native, bool down, uint32_t virtualKey, uint32_t scanCode, bool extended,
               bool altDown, bool controlDown, uint32_t character, uint32_t timeMilliseconds) {
    (void)timeMilliseconds; // messages carry this process's clock
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr || virtualKey == 0 || virtualKey > 0xFE) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr) {
        return;
    }
    uint8_t& wasDown = ws->nativeKeyDown[virtualKey];
    bool alt = altDown || virtualKey == VK_MENU;
    bool system = virtualKey == VK_F10 || (alt && !controlDown);
    uint32_t bits = 1u | ((scanCode & 0xFF) << 16);
    if (extended) {
        bits |= kKeyExtendedBit;
    }
    if (alt) {
        bits |= kKeyContextBit;
    }
    uint32_t message = 0;
    if (down) {
        if (wasDown != 0) {
            bits |= kKeyPreviousBit;
        }
        wasDown = 1;
        message = system ? WM_SYSKEYDOWN : WM_KEYDOWN;
    } else {
        bits |= kKeyPreviousBit | kKeyTransitionBit;
        wasDown = 0;
        // Releasing Alt itself ends a system key sequence.
        message = system ? WM_SYSKEYUP : WM_KEYUP;
    }
    Message posted{record->handle,
                   message,
                   virtualKey,
                   static_cast<LParam>(static_cast<int32_t>(bits)),
                   windowNowMilliseconds(),
                   ws->cursor,
                   down ? character : 0};
    windowPostLocked(*ws, record->thread, posted);
}

void nativeMouseButton(unsigned long native, int button, bool down, int32_t x, int32_t y, uint32_t keys,
                       uint32_t timeMilliseconds, int32_t screenX, int32_t screenY) {
    inputForwardMouse(native, screenX, screenY,
                      [&](WindowSystemState& ws, WindowRecord& record, InputMouseMessage& made) {
                          uint32_t downMessage = 0;
                          made.wParam = keys;
                          if (!inputButtonDownMessage(button, keys, downMessage, made.wParam)) {
                              return false;
                          }
                          made.message = downMessage + kButtonUpOffset;
                          if (down) {
                              bool doubleClick = inputNoteClick(record, button, x, y, timeMilliseconds);
                              const WindowClassRecord& cls = ws.classes[record.classAtom];
                              made.message = doubleClick && (cls.style & CS_DBLCLKS) != 0
                                                 ? downMessage + kButtonDoubleClickOffset
                                                 : downMessage;
                          }
                          made.lParam = makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                          return true;
                      });
}

void nativeMouseWheel(unsigned long native, bool vertical, int32_t notches, uint32_t keys, int32_t screenX,
                      int32_t screenY, uint32_t timeMilliseconds) {
    (void)timeMilliseconds;
    int32_t delta = notches * WHEEL_DELTA;
    inputForwardMouse(
        native, screenX, screenY, [&](WindowSystemState&, WindowRecord&, InputMouseMessage& made) {
            made.message = vertical ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL;
            made.wParam = makeWParam(keys, static_cast<uint32_t>(delta));
            made.lParam = makeLParam(static_cast<uint32_t>(screenX), static_cast<uint32_t>(screenY));
            return true;
        });
}

void nativeMouseMove(unsigned long native, int32_t x, int32_t y, uint32_t keys, uint32_t timeMilliseconds,
                     int32_t screenX, int32_t screenY) {
    (void)timeMilliseconds;
    inputForwardMouse(native, screenX, screenY,
                      [&](WindowSystemState&, WindowRecord&, InputMouseMessage& made) {
                          made.message = WM_MOUSEMOVE;
                          made.wParam = keys;
                          made.lParam = makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                          return true;
                      });
}

} // namespace vireo::host::windowcore
