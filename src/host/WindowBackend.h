#pragma once
// Inside the host's window system: what a native back end does for the window core, and the calls by
// which it hands native events to the core. Only host sources include this.

#include "host/WindowMessages.h"

#include <cstdint>

namespace vireo::host {

// A window as the back end sees it: enough to create and change its native counterpart.
struct NativeWindowRequest {
    WindowHandle handle;
    unsigned long parentNative; // 0: a top-level window
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t minTrackWidth; // from WM_GETMINMAXINFO
    int32_t minTrackHeight;
    const char16_t* title;
};

class WindowBackend {
public:
    virtual ~WindowBackend() = default;

    // The native window's id, 0 on failure.
    virtual unsigned long createNativeWindow(const NativeWindowRequest& request) = 0;
    virtual void destroyNativeWindow(unsigned long native) = 0;
    virtual void setNativeTitle(unsigned long native, const char16_t* title) = 0;
    // activate: give the window the input focus once it is on the screen.
    virtual void showNativeWindow(unsigned long native, bool activate) = 0;
    virtual void hideNativeWindow(unsigned long native) = 0;
    virtual void minimizeNativeWindow(unsigned long native) = 0;
    virtual void moveNativeWindow(unsigned long native, int32_t x, int32_t y, int32_t width,
                                  int32_t height) = 0;
    virtual void setNativeMinimumSize(unsigned long native, int32_t width, int32_t height) = 0;
    virtual void activateNativeWindow(unsigned long native) = 0;
    virtual bool getScreenSize(int32_t& width, int32_t& height) = 0;

    // The descriptor to wait on for native events (-1: none), and the reading of every event that is
    // there, each handed to the core through the calls below. Called on the thread that opened the
    // window system.
    virtual int eventDescriptor() = 0;
    virtual void readEvents() = 0;
    // Sends buffered requests to the server before the caller waits.
    virtual void flush() = 0;
    virtual void* nativeDisplay() = 0;

    // Cursors (host/Cursors.cpp): a server cursor from 0xAARRGGBB words whose rows run top-down, with its
    // hot spot (0 when none can be made); its release; and the cursor the top-level windows show, now and
    // when made later (0 and not hidden: the server's default arrow; hidden: no pointer drawn over them).
    virtual unsigned long createNativeCursor(const uint32_t* argb, int32_t width, int32_t height,
                                             int32_t hotX, int32_t hotY) {
        (void)argb, (void)width, (void)height, (void)hotX, (void)hotY;
        return 0;
    }
    virtual void destroyNativeCursor(unsigned long cursor) { (void)cursor; }
    virtual void setNativeCursor(unsigned long cursor, bool hidden) { (void)cursor, (void)hidden; }
};

// The X11 back end, or null when the display does not open (reported when report is set).
WindowBackend* createX11WindowBackend(bool report);

// Calls of the back end into the window core. Each finds the window by its native id (events of unknown
// windows are dropped) and queues the messages for the window's thread.
namespace windowcore {

// The window's new place (relative to its parent) and size: WM_MOVE and WM_SIZE when they changed.
void nativeWindowConfigured(unsigned long native, int32_t x, int32_t y, int32_t width, int32_t height);
// Focus came or went: the window becomes the active window (WM_ACTIVATE, WM_SETFOCUS) or stops being it
// (WM_ACTIVATE with WA_INACTIVE, WM_KILLFOCUS).
void nativeWindowFocus(unsigned long native, bool focused);
// The window manager minimised or restored the window: WM_SIZE.
void nativeWindowMinimized(unsigned long native, bool minimized);
// Part of the window needs painting again: WM_PAINT follows.
void nativeWindowExposed(unsigned long native);
// The window manager asks to close the window: WM_CLOSE.
void nativeWindowCloseRequested(unsigned long native);
// A key: WM_KEYDOWN / WM_KEYUP, or WM_SYSKEYDOWN / WM_SYSKEYUP for F10, the Alt key itself and keys
// pressed with Alt (but not with Alt and Control). scanCode is the keyboard's set-1 code; character the
// UTF-16 unit the key produces (0: none). A press of a key that is down already is a repeat.
void nativeKey(unsigned long native, bool down, uint32_t virtualKey, uint32_t scanCode, bool extended,
               bool altDown, bool controlDown, uint32_t character, uint32_t timeMilliseconds);
// button 1 left, 2 middle, 3 right, 8 and 9 the extra buttons; keys is the MK_ mask after the event.
// A second press within the double-click time and distance becomes the double-click message when the
// window's class asks for double clicks.
void nativeMouseButton(unsigned long native, int button, bool down, int32_t x, int32_t y, uint32_t keys,
                       uint32_t timeMilliseconds, int32_t screenX, int32_t screenY);
// One notch per call: vertical (WM_MOUSEWHEEL) or horizontal (WM_MOUSEHWHEEL); positions in the screen.
void nativeMouseWheel(unsigned long native, bool vertical, int32_t notches, uint32_t keys, int32_t screenX,
                      int32_t screenY, uint32_t timeMilliseconds);
void nativeMouseMove(unsigned long native, int32_t x, int32_t y, uint32_t keys, uint32_t timeMilliseconds,
                     int32_t screenX, int32_t screenY);

} // namespace windowcore

// The double-click rule.
inline constexpr uint32_t kDoubleClickMilliseconds = 500;
inline constexpr int32_t kDoubleClickDistance = 4;

} // namespace vireo::host
