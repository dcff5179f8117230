// Mouse capture, client and screen coordinates, the cursor position and the mouse-trail setting.

#include "host/PointerInput.h"

#include "core/threads/Mutex.h"
#include "host/HostErrors.h"
#include "host/Window.h"

#include <atomic>

namespace vireo::host {

namespace {

struct PointerInputState {
    Mutex mutex;
    WindowHandle capture = 0;
    WindowPoint cursor = {0, 0};
    // Changed without the lock: a crash report shows the cursor and releases its clip from inside a
    // signal handler, which must not wait for a lock the crashed thread (or another) may hold.
    std::atomic<int32_t> cursorDisplayCount{0};
    std::atomic<bool> cursorClipped{false};
    WindowRect cursorClip = {0, 0, 0, 0};
    uint32_t mouseTrails = 0;
};

PointerInputState& pointerInputState() {
    static PointerInputState state;
    return state;
}

// The screen position of the window's client area.
bool pointerClientOrigin(WindowHandle window, WindowPoint& origin) {
    origin = {0, 0};
    if (!isWindow(window)) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    for (WindowHandle at = window; at != 0; at = getParent(at)) {
        WindowRect rect{};
        if (!getWindowRect(at, &rect)) {
            return false;
        }
        origin.x += rect.left;
        origin.y += rect.top;
        if ((static_cast<uint32_t>(getWindowLongPtr(at, GWL_STYLE)) & WS_CHILD) == 0) {
            break; // an owned window's rectangle is in screen coordinates already
        }
    }
    return true;
}

} // namespace

WindowHandle setCapture(WindowHandle window) {
    if (!isWindow(window)) {
        setLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    WindowHandle previous = 0;
    {
        PointerInputState& state = pointerInputState();
        MutexLock hold(state.mutex);
        previous = state.capture;
        state.capture = window;
    }
    if (previous != 0 && previous != window) {
        sendMessage(previous, WM_CAPTURECHANGED, 0, static_cast<LParam>(window));
    }
    return previous;
}

bool releaseCapture() {
    WindowHandle previous = 0;
    {
        PointerInputState& state = pointerInputState();
        MutexLock hold(state.mutex);
        previous = state.capture;
        state.capture = 0;
    }
    if (previous != 0 && isWindow(previous)) {
        sendMessage(previous, WM_CAPTURECHANGED, 0, 0);
    }
    return true;
}

int32_t showCursor(bool show) {
    const int32_t step = show ? 1 : -1;
    return pointerInputState().cursorDisplayCount.fetch_add(step, std::memory_order_acq_rel) + step;
}

bool isCursorShown() {
    return pointerInputState().cursorDisplayCount.load(std::memory_order_acquire) >= 0;
}

bool clipCursor(const WindowRect* rect) {
    PointerInputState& state = pointerInputState();
    if (rect == nullptr) {
        state.cursorClipped.store(false, std::memory_order_release);
        return true;
    }
    MutexLock hold(state.mutex);
    state.cursorClip = *rect;
    state.cursorClipped.store(true, std::memory_order_release);
    return true;
}

bool getClipCursor(WindowRect* rect) {
    PointerInputState& state = pointerInputState();
    MutexLock hold(state.mutex);
    const bool clipped = state.cursorClipped.load(std::memory_order_acquire);
    if (rect != nullptr) {
        *rect = clipped ? state.cursorClip : WindowRect{0, 0, 0, 0};
    }
    return clipped;
}

WindowHandle getCapture() {
    PointerInputState& state = pointerInputState();
    WindowHandle capture = 0;
    {
        MutexLock hold(state.mutex);
        capture = state.capture;
    }
    // A window that is gone holds no capture (the window system's lock is never taken under this one).
    return capture != 0 && isWindow(capture) ? capture : 0;
}

bool clientToScreen(WindowHandle window, WindowPoint* point) {
    WindowPoint origin;
    if (point == nullptr || !pointerClientOrigin(window, origin)) {
        return false;
    }
    point->x += origin.x;
    point->y += origin.y;
    return true;
}

bool screenToClient(WindowHandle window, WindowPoint* point) {
    WindowPoint origin;
    if (point == nullptr || !pointerClientOrigin(window, origin)) {
        return false;
    }
    point->x -= origin.x;
    point->y -= origin.y;
    return true;
}

bool getCursorPos(WindowPoint* point) {
    if (point == nullptr) {
        setLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    PointerInputState& state = pointerInputState();
    MutexLock hold(state.mutex);
    *point = state.cursor;
    return true;
}

bool setCursorPos(int32_t x, int32_t y) {
    noteNativeCursorPosition(x, y);
    return true;
}

void noteNativeCursorPosition(int32_t x, int32_t y) {
    PointerInputState& state = pointerInputState();
    MutexLock hold(state.mutex);
    state.cursor = {x, y};
}

bool systemParametersInfo(uint32_t action, uint32_t uiParam, void* parameter, uint32_t winIni) {
    (void)winIni; // nothing is written to a user profile here
    PointerInputState& state = pointerInputState();
    MutexLock hold(state.mutex);
    if (action == SPI_GETMOUSETRAILS && parameter != nullptr) {
        *static_cast<uint32_t*>(parameter) = state.mouseTrails;
        return true;
    }
    if (action == SPI_SETMOUSETRAILS) {
        state.mouseTrails = uiParam;
        return true;
    }
    setLastError(ERROR_INVALID_PARAMETER);
    return false;
}

} // namespace vireo::host
