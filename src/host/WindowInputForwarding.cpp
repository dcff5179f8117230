// The back end's input events into the host's window core: keys, mouse buttons (with double clicks), the
// wheel and motion become the input messages of the window's thread.

#include "core/threads/Mutex.h"
#include "host/Window.h"
#include "host/WindowBackend.h"
#include "host/WindowSystemInternal.h"

namespace vireo::host::windowcore {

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
    uint32_t base = 0;
    WParam wParam = keys;
    switch (button) {
    case 1:
        base = WM_LBUTTONDOWN;
        break;
    case 2:
        base = WM_MBUTTONDOWN;
        break;
    case 3:
        base = WM_RBUTTONDOWN;
        break;
    case 8:
    case 9:
        base = WM_XBUTTONDOWN;
        wParam = makeWParam(keys, button == 8 ? XBUTTON1 : XBUTTON2);
        break;
    default:
        return;
    }
    uint32_t message = down ? base : base + 1;
    if (down) {
        const WindowClassRecord& cls = ws->classes[record->classAtom];
        int32_t dx = x - record->lastClickX;
        int32_t dy = y - record->lastClickY;
        bool again = record->lastClickButton == button && !record->lastClickWasDouble &&
                     timeMilliseconds - record->lastClickTime <= kDoubleClickMilliseconds &&
                     dx <= kDoubleClickDistance && dx >= -kDoubleClickDistance &&
                     dy <= kDoubleClickDistance && dy >= -kDoubleClickDistance;
        if (again && (cls.style & CS_DBLCLKS) != 0) {
            message = base + 2;
        }
        record->lastClickWasDouble = again;
        record->lastClickButton = button;
        record->lastClickTime = timeMilliseconds;
        record->lastClickX = x;
        record->lastClickY = y;
    }
    Message posted{record->handle,
                   message,
                   wParam,
                   makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y)),
                   windowNowMilliseconds(),
                   ws->cursor,
                   0};
    windowPostLocked(*ws, record->thread, posted);
}

void nativeMouseWheel(unsigned long native, bool vertical, int32_t notches, uint32_t keys, int32_t screenX,
                      int32_t screenY, uint32_t timeMilliseconds) {
    (void)timeMilliseconds;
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
    int32_t delta = notches * WHEEL_DELTA;
    Message posted{record->handle,
                   vertical ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL,
                   makeWParam(keys, static_cast<uint32_t>(delta)),
                   makeLParam(static_cast<uint32_t>(screenX), static_cast<uint32_t>(screenY)),
                   windowNowMilliseconds(),
                   ws->cursor,
                   0};
    windowPostLocked(*ws, record->thread, posted);
}

void nativeMouseMove(unsigned long native, int32_t x, int32_t y, uint32_t keys, uint32_t timeMilliseconds,
                     int32_t screenX, int32_t screenY) {
    (void)timeMilliseconds;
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
    Message posted{record->handle,
                   WM_MOUSEMOVE,
                   keys,
                   makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y)),
                   windowNowMilliseconds(),
                   ws->cursor,
                   0};
    windowPostLocked(*ws, record->thread, posted);
}

} // namespace vireo::host::windowcore
