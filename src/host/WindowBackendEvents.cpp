// The back end's window events into the host's window core: a native window moved or resized, gained or
// lost the focus, was minimised or restored, needs painting or is asked to close. Each becomes the
// messages a window procedure expects, queued for the window's thread.

#include "core/threads/Mutex.h"
#include "host/Window.h"
#include "host/WindowBackend.h"
#include "host/WindowSystemInternal.h"

namespace vireo::host::windowcore {

// The event is compared with the record, so a report of the place and size already stored posts
// nothing. With 640 x 480 at (0, 0) on record, an event for 640 x 480 at (10, 20) posts WM_MOVE
// alone.
void nativeWindowConfigured(unsigned long native, int32_t x, int32_t y, int32_t width, int32_t height) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr) {
        return;
    }
    if (record->x != x || record->y != y) {
        record->x = x;
        record->y = y;
        windowPostToWindow(*ws, *record, WM_MOVE, 0,
                           makeLParam(static_cast<uint32_t>(x), static_cast<uint32_t>(y)));
    }
    if (record->width != width || record->height != height) {
        record->width = width;
        record->height = height;
        // The lookup relies on the class outliving its windows, which unregisterClass ensures by
        // refusing while windows of the class exist.
        WindowClassRecord& cls = ws->classes[record->classAtom];
        if ((cls.style & (CS_HREDRAW | CS_VREDRAW)) != 0) {
            // WM_PAINT is served after posted messages, so the procedure hears of the new size
            // before it paints.
            record->invalid = true;
        }
        windowPostToWindow(*ws, *record, WM_SIZE, record->minimized ? SIZE_MINIMIZED : SIZE_RESTORED,
                           makeLParam(static_cast<uint32_t>(width), static_cast<uint32_t>(height)));
    }
}

void nativeWindowFocus(unsigned long native, bool focused) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr) {
        return;
    }
    // Activation is kept per top-level window: an event on a child counts for the window at the
    // top of its parent chain.
    WindowHandle top = windowTopLevelOf(*ws, record->handle);
    WindowRecord* topRecord = windowFind(*ws, top);
    if (topRecord == nullptr) {
        return;
    }
    if (focused) {
        // Focus that arrives for the window already in front must not activate it a second time.
        if (ws->foreground == top) {
            return;
        }
        WindowHandle previous = ws->foreground;
        // When the earlier foreground window is gone or there was none, the lookup finds nothing
        // and the new window alone gets messages.
        if (WindowRecord* old = windowFind(*ws, previous)) {
            windowPostToWindow(*ws, *old, WM_ACTIVATE, makeWParam(WA_INACTIVE, old->minimized ? 1 : 0),
                               static_cast<LParam>(top));
            windowPostToWindow(*ws, *old, WM_KILLFOCUS, top, 0);
        }
        ws->foreground = top;
        windowPostToWindow(*ws, *topRecord, WM_ACTIVATE, makeWParam(WA_ACTIVE, topRecord->minimized ? 1 : 0),
                           static_cast<LParam>(previous));
        windowPostToWindow(*ws, *topRecord, WM_SETFOCUS, previous, 0);
    } else if (ws->foreground == top) {
        // Losing focus counts just while this window is still the foreground one. If B's gain is
        // read before A's loss, B's gain has already deactivated A, and A's late event changes
        // nothing.
        ws->foreground = 0;
        windowPostToWindow(*ws, *topRecord, WM_ACTIVATE,
                           makeWParam(WA_INACTIVE, topRecord->minimized ? 1 : 0), 0);
        windowPostToWindow(*ws, *topRecord, WM_KILLFOCUS, 0, 0);
    }
}

void nativeWindowMinimized(unsigned long native, bool minimized) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr || record->minimized == minimized) {
        return;
    }
    record->minimized = minimized;
    if (minimized) {
        // The recorded width and height stay as they were, so that the restore below can report
        // them.
        windowPostToWindow(*ws, *record, WM_SIZE, SIZE_MINIMIZED, 0);
    } else {
        windowPostToWindow(
            *ws, *record, WM_SIZE, SIZE_RESTORED,
            makeLParam(static_cast<uint32_t>(record->width), static_cast<uint32_t>(record->height)));
    }
}

void nativeWindowExposed(unsigned long native) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    WindowRecord* record = windowFindNative(*ws, native);
    if (record == nullptr) {
        return;
    }
    record->invalid = true;
    // No message is queued: WM_PAINT comes from the invalid flag, so several exposures before a
    // paint fold into one. The wake makes a waiting thread look at the flag.
    windowWake(windowQueueFor(*ws, record->thread));
}

void nativeWindowCloseRequested(unsigned long native) {
    WindowSystemState* ws = windowSystemIfOpen();
    if (ws == nullptr) {
        return;
    }
    MutexLock hold(ws->mutex);
    if (WindowRecord* record = windowFindNative(*ws, native)) {
        // Nothing is destroyed here; the procedure decides, and defWindowProc destroys the window
        // if the message reaches it.
        windowPostToWindow(*ws, *record, WM_CLOSE, 0, 0);
    }
}

} // namespace vireo::host::windowcore
