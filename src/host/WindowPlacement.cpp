// Placement of the host's windows: showing, hiding, minimising and maximising them, the active
// (foreground) window, and their rectangles, place and size.

#include "core/threads/Mutex.h"
#include "host/DesktopChannel.h"
#include "host/HostErrors.h"
#include "host/Window.h"
#include "host/WindowBackend.h"
#include "host/WindowSystemInternal.h"

namespace vireo::host {

namespace {

// Activation without a native window system: the old active window hears that it lost, the new one
// that it won.
void windowActivateLocally(WindowSystemState& ws, WindowHandle window) {
    WindowHandle previous = 0;
    bool minimized = false;
    bool previousMinimized = false;
    {
        MutexLock hold(ws.mutex);
        if (ws.foreground == window) {
            return;
        }
        previous = ws.foreground;
        ws.foreground = window;
        if (WindowRecord* record = windowFind(ws, window)) {
            minimized = record->minimized;
        }
        if (WindowRecord* record = windowFind(ws, previous)) {
            previousMinimized = record->minimized;
        }
    }
    LResult ignored = 0;
    if (previous != 0) {
        windowSend(previous, WM_ACTIVATE, makeWParam(WA_INACTIVE, previousMinimized ? 1 : 0),
                   static_cast<LParam>(window), kInfiniteTimeout, &ignored);
        windowSend(previous, WM_KILLFOCUS, window, 0, kInfiniteTimeout, &ignored);
    }
    if (window != 0) {
        windowSend(window, WM_ACTIVATE, makeWParam(WA_ACTIVE, minimized ? 1 : 0),
                   static_cast<LParam>(previous), kInfiniteTimeout, &ignored);
        windowSend(window, WM_SETFOCUS, previous, 0, kInfiniteTimeout, &ignored);
    }
}

} // namespace

void windowSendSize(WindowHandle window) {
    WindowSystemState& ws = windowSystem();
    uint32_t kind = SIZE_RESTORED;
    int32_t width = 0;
    int32_t height = 0;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            return;
        }
        kind = record->minimized ? SIZE_MINIMIZED : record->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
        if (!record->minimized) {
            width = record->width;
            height = record->height;
        }
    }
    sendMessage(window, WM_SIZE, kind,
                makeLParam(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
}

void windowSendMove(WindowHandle window) {
    WindowSystemState& ws = windowSystem();
    int32_t x = 0;
    int32_t y = 0;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            return;
        }
        x = record->x;
        y = record->y;
    }
    sendMessage(window, WM_MOVE, 0, makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
}

bool showWindow(WindowHandle window, int command) {
    WindowSystemState& ws = windowSystem();
    bool wasVisible = false;
    bool wasMinimized = false;
    unsigned long native = 0;
    bool topLevel = false;
    bool proxy = false;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            proxy = windowFindProxy(ws, window) != nullptr;
            if (!proxy) {
                setLastError(ERROR_INVALID_WINDOW_HANDLE);
                return false;
            }
        } else {
            wasVisible = record->visible;
            wasMinimized = record->minimized;
            native = record->native;
            topLevel = record->parent == 0;
        }
    }
    if (proxy) {
        int64_t answer = 0;
        windowQueryProxy(ws, window, desktop::kQueryShow, command, &answer);
        return answer != 0;
    }
    auto setState = [&](bool visible, bool minimized, bool maximized) {
        MutexLock hold(ws.mutex);
        if (WindowRecord* record = windowFind(ws, window)) {
            record->visible = visible;
            record->minimized = minimized;
            record->maximized = maximized;
            record->style = (record->style & ~(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE)) |
                            (visible ? WS_VISIBLE : 0) | (minimized ? WS_MINIMIZE : 0) |
                            (maximized ? WS_MAXIMIZE : 0);
            if (visible && !wasVisible) {
                record->invalid = true;
            }
        }
    };
    switch (command) {
    case SW_HIDE:
        if (wasVisible) {
            setState(false, wasMinimized, false);
            if (native != 0) {
                ws.backend->hideNativeWindow(native);
            }
            sendMessage(window, WM_SHOWWINDOW, 0, 0);
            WindowHandle foreground = getForegroundWindow();
            if (foreground == window && ws.backend == nullptr) {
                windowActivateLocally(ws, 0);
            }
        }
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE: {
        setState(true, true, false);
        if (!wasVisible) {
            sendMessage(window, WM_SHOWWINDOW, 1, 0);
        }
        if (native != 0) {
            ws.backend->minimizeNativeWindow(native);
        }
        if (!wasMinimized) {
            windowSendSize(window);
        }
        if (getForegroundWindow() == window && ws.backend == nullptr) {
            windowActivateLocally(ws, 0);
        }
        break;
    }
    default: {
        bool activate = command == SW_SHOW || command == SW_SHOWNORMAL || command == SW_RESTORE ||
                        command == SW_SHOWDEFAULT || command == SW_SHOWMAXIMIZED;
        bool restore = command == SW_SHOWNORMAL || command == SW_RESTORE || command == SW_SHOWDEFAULT ||
                       command == SW_SHOWMAXIMIZED || command == SW_SHOWNOACTIVATE;
        bool minimized = wasMinimized && !restore;
        setState(true, minimized, command == SW_SHOWMAXIMIZED);
        if (!wasVisible) {
            sendMessage(window, WM_SHOWWINDOW, 1, 0);
        }
        if (native != 0) {
            ws.backend->showNativeWindow(native, activate && topLevel);
        }
        if (wasMinimized && !minimized) {
            windowSendSize(window);
        }
        if (activate && topLevel && ws.backend == nullptr) {
            windowActivateLocally(ws, window);
        }
        break;
    }
    }
    return wasVisible;
}

bool setForegroundWindow(WindowHandle window) {
    WindowSystemState& ws = windowSystem();
    unsigned long native = 0;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            if (windowFindProxy(ws, window) == nullptr) {
                setLastError(ERROR_INVALID_WINDOW_HANDLE);
                return false;
            }
        } else {
            window = windowTopLevelOf(ws, window);
            if (WindowRecord* top = windowFind(ws, window)) {
                native = top->native;
            }
        }
    }
    {
        bool proxy = false;
        {
            MutexLock hold(ws.mutex);
            proxy = windowFindProxy(ws, window) != nullptr;
        }
        if (proxy) {
            int64_t answer = 0;
            windowQueryProxy(ws, window, desktop::kQueryForeground, 0, &answer);
            return answer != 0;
        }
    }
    if (native != 0 && ws.backend != nullptr) {
        ws.backend->activateNativeWindow(native);
        return true;
    }
    windowActivateLocally(ws, window);
    return true;
}

WindowHandle getForegroundWindow() {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return 0;
    }
    MutexLock hold(ws->mutex);
    return ws->foreground;
}

bool getWindowRect(WindowHandle window, WindowRect* rect) {
    WindowSystemState& ws = windowSystem();
    if (rect == nullptr) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (window == kDesktopWindowHandle) {
        int32_t width = kHeadlessScreenWidth;
        int32_t height = kHeadlessScreenHeight;
        if (ws.backend != nullptr) {
            ws.backend->getScreenSize(width, height);
        }
        *rect = WindowRect{0, 0, width, height};
        return true;
    }
    MutexLock hold(ws.mutex);
    WindowRecord* record = windowFind(ws, window);
    if (record == nullptr) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    *rect = WindowRect{record->x, record->y, record->x + record->width, record->y + record->height};
    return true;
}

bool getClientRect(WindowHandle window, WindowRect* rect) {
    WindowRect outer{};
    if (!getWindowRect(window, &outer)) {
        return false;
    }
    *rect = WindowRect{0, 0, outer.right - outer.left, outer.bottom - outer.top};
    return true;
}

bool setWindowPos(WindowHandle window, WindowHandle insertAfter, int32_t x, int32_t y, int32_t width,
                  int32_t height, uint32_t flags) {
    WindowSystemState& ws = windowSystem();
    WindowPos pos{window, insertAfter, x, y, width, height, flags};
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            setLastError(ERROR_INVALID_WINDOW_HANDLE);
            return false;
        }
        if ((flags & SWP_NOMOVE) != 0) {
            pos.x = record->x;
            pos.y = record->y;
        }
        if ((flags & SWP_NOSIZE) != 0) {
            pos.cx = record->width;
            pos.cy = record->height;
        }
    }
    sendMessage(window, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LParam>(&pos));
    unsigned long native = 0;
    bool moved = false;
    {
        MutexLock hold(ws.mutex);
        WindowRecord* record = windowFind(ws, window);
        if (record == nullptr) {
            return false;
        }
        int32_t newWidth = pos.cx < 0 ? 0 : pos.cx;
        int32_t newHeight = pos.cy < 0 ? 0 : pos.cy;
        moved = record->x != pos.x || record->y != pos.y || record->width != newWidth ||
                record->height != newHeight;
        if (moved && (record->width != newWidth || record->height != newHeight)) {
            const WindowClassRecord& cls = ws.classes[record->classAtom];
            if ((cls.style & (CS_HREDRAW | CS_VREDRAW)) != 0) {
                record->invalid = true;
            }
        }
        record->x = pos.x;
        record->y = pos.y;
        record->width = newWidth;
        record->height = newHeight;
        native = record->native;
    }
    if (moved && native != 0 && ws.backend != nullptr) {
        ws.backend->moveNativeWindow(native, pos.x, pos.y, pos.cx, pos.cy);
    }
    if ((flags & SWP_SHOWWINDOW) != 0) {
        showWindow(window, (flags & SWP_NOACTIVATE) != 0 ? SW_SHOWNA : SW_SHOW);
    } else if ((flags & SWP_HIDEWINDOW) != 0) {
        showWindow(window, SW_HIDE);
    }
    sendMessage(window, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LParam>(&pos));
    return true;
}

} // namespace vireo::host
